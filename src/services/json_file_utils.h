#pragma once
// Atomic file replacement: a reader, or the next start after a crash or power loss, sees
// either the old content or the complete new content, never a partly written file.
// Safe to call from any thread. Never throws for input or file-system errors, logs nothing.

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <system_error>

#include <nlohmann/json_fwd.hpp>

namespace tarvik_io {

// Writes Size bytes of Data to Path, replacing it. Missing parent directories are created.
// True only once the new content is flushed to disk and renamed over Path.
// A null Data with Size 0 writes an empty file. Temporaries of Path left by earlier writers
// that were killed mid-write (their process is gone, or the file is over an hour old) are
// removed first; those of running writers stay. Mode is the new file's permission (less the
// umask for the default); any other mode is set exactly before the first byte is written, so
// secrets never sit in a file others can read.
bool WriteFileAtomically(const std::string& Path, const void* Data, std::size_t Size, mode_t Mode = 0666);

// Where ReplaceFileThroughTemporary stopped; None on success.
enum class AtomicWriteStep
{
    None,
    Open,   // the temporary file could not be created
    Write,  // writing, flushing or syncing it failed
    Rename, // it could not replace the target
};

struct AtomicWriteResult
{
    AtomicWriteStep failedStep = AtomicWriteStep::None;
    std::error_code code; // the system's reason, when it gave one

    explicit operator bool() const { return failedStep == AtomicWriteStep::None; }
};

// The step under WriteFileAtomically for callers that name the temporary file themselves and
// report each failure on its own: writes Data to TempPath (beside Path, so the rename stays on
// one file system), syncs it and renames it over Path. Creates no directory. On failure the
// temporary file is removed (ignoring errors) and Path is left as it was.
AtomicWriteResult ReplaceFileThroughTemporary(const std::string& Path, const std::string& TempPath,
                                              const void* Data, std::size_t Size, mode_t Mode = 0666);

// The last step of ReplaceFileThroughTemporary for writers that fill TempPath themselves (an
// encoder streaming into it) and have synced it: renames it over Path and syncs the directory.
// On failure TempPath is removed and Path left as it was.
AtomicWriteResult CommitTemporaryFile(const std::string& Path, const std::string& TempPath);

// A fresh temporary file name beside Path, in the form whose leftovers WriteFileAtomically
// removes once their writer is gone.
std::string TemporaryPathBeside(const std::string& Path);

// Removes the temporaries of Path (named by TemporaryPathBeside) whose writers were killed
// mid-write, by IsLeftoverTemporary; WriteFileAtomically runs it first. Writers that name
// their temporary with TemporaryPathBeside and write it themselves run it before theirs.
void RemoveLeftoverTemporaries(const std::string& Path);

// Whether a temporary file that the process Writer wrote, last modified at Modified (seconds
// since the epoch), is left over from a write that can no longer finish: Writer no longer
// runs, or the file is over an hour old (the id may have been reused, and no write goes that
// long without writing). This process's own temporaries never are. The one rule for every
// writer's leftovers, whatever it names them.
bool IsLeftoverTemporary(pid_t Writer, std::time_t Modified);

// The text WriteJsonAtomically writes for Root.
std::string JsonFileText(const nlohmann::json& Root);

// Writes Root as JSON text (two-space indent, UTF-8 kept, invalid UTF-8 replaced by U+FFFD)
// followed by one newline, through WriteFileAtomically with Mode.
bool WriteJsonAtomically(const std::string& Path, const nlohmann::json& Root, mode_t Mode = 0666);

// What ReadExistingFile found.
enum class FileReadResult
{
    Read,
    Missing,    // no file by that name (ENOENT)
    Unreadable, // there, but not a regular file, or opening or reading it failed
};

// Reads the whole file at Path into Text (appended). Open opens it with ::open's contract (a
// descriptor, or -1 and errno); null opens it read-only and non-blocking, so a FIFO in its
// place never hangs the reader. Error holds the system's reason when the file is Unreadable:
// a store that finds its file Unreadable must not write over it, since it never saw what the
// file holds.
FileReadResult ReadExistingFile(const std::string& Path, std::string& Text, std::string& Error,
                                int (*Open)(const char* Path) = nullptr);

// Keeps a damaged file for a person to look at: moves Path to "<Path>.bad", or to the first
// free "<Path>.N.bad" (N from 1) when an earlier one is there, so an earlier copy is never
// replaced. The name taken; empty with Error set to the system's reason when the file could
// not be moved (it then stays where it was).
std::string MoveFileAside(const std::string& Path, std::string& Error);

// The same for a copy of Path's damaged content written to From (beside Path): From takes
// the first free of Path's kept names.
std::string MoveFileAside(const std::string& From, const std::string& Path, std::string& Error);

// Path's kept name number Number: "<Path>.bad" for 0, else "<Path>.<Number>.bad".
std::string AsideFileName(const std::string& Path, int Number);

} // namespace tarvik_io
