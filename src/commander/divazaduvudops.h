#pragma once
// File operations of the file manager: the item an operation acts on, and the one set of
// rules for paths that users type and that the program compares. Paths are byte strings
// without character-set conversion; "/" is the separator. No function here keeps state or
// throws for a file-system error (only std::bad_alloc leaves them).
//
// Sections, in order: [Typed text], [Canonical paths and comparison], [Typed paths],
// [Single-item operations], [Moves], [Trash and delete]

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

// One item an operation acts on, built from a pane's marked or selected entries.
struct DIVazaduvudOperationEntry
{
    std::string Name;  // as shown in the pane
    std::string Path;  // absolute local path, or a cdda:// track path
    bool bDirectory = false;
};

// One trashed item: where it was, where it lies in the home trash and its record there.
struct DIVazaduvudTrashEntry
{
    std::string OriginalPath; // canonical former location; the record's Path line
    std::string TrashPath;    // in Trash/files
    std::string InfoPath;     // in Trash/info: the trash name + ".trashinfo"
    bool bDirectory = false;
};

// ----
// [Typed text]
// ----

// Without leading and trailing "C"-locale white space (" \t\n\v\f\r"); a no-break space or
// any other byte of 128 and above stays.
std::string DIVazaduvudTrimText(const std::string& Text);
// A file action's target as typed (copy, move, rename, new directory): a name's own leading
// and trailing spaces stay, so "/dir/a " and " a" name "a " and " a". Only what cannot be
// part of the name goes: a text of white space only is empty (nothing typed), tabs and line
// breaks at the end (of a pasted line) are dropped, and so is white space at the start that
// is not spaces alone or comes before a path from the root, from home or with a scheme
// ("  /tmp/x" is "/tmp/x").
std::string DIVazaduvudReadTargetText(const std::string& Text);
// Last byte "/" or "\"; false for the empty string.
bool DIVazaduvudEndsWithPathSeparator(const std::string& Text);
// Begins with a URI scheme and "://" (a letter, then letters, digits, "+", "-" or "."), as
// sftp:// folders and cdda:// tracks do: a location, never a relative local path.
bool DIVazaduvudHasUriScheme(const std::string& Text);
// "Not a local path: " + the location, for a file operation that was handed one.
std::string DIVazaduvudNotLocalPathText(const std::string& Text);

// ----
// [Canonical paths and comparison]
// ----

// Absolute (against the working directory), links followed as far as the path exists, the
// rest lexically normal; a missing path keeps its trailing "/". Empty stays empty; "~" is
// not special here.
std::string DIVazaduvudCanonicalizePath(const std::string& Path);
// Canonical HOME, else the canonical home of the user's passwd entry; empty without either.
std::string DIVazaduvudHomeDirectoryPath();
// Same device and inode, else the same canonical text (two empty paths are the same).
bool DIVazaduvudPathsEquivalentOrSame(const std::filesystem::path& A, const std::filesystem::path& B);
// Child strictly below Parent by canonical text: never inside itself, /a does not hold /ab.
bool DIVazaduvudPathIsInside(const std::filesystem::path& Parent, const std::filesystem::path& Child);

// ----
// [Typed paths]
// ----

// Text as typed (trim it first): "~", "~/..." and "~\..." start at the home directory,
// "~alice" is a plain name; a relative text joins BaseDirectory (stays relative when that
// is empty); then canonical as far as it exists. Empty text gives the empty path.
std::filesystem::path DIVazaduvudResolveUserPath(const std::string& Text,
                                                 const std::filesystem::path& BaseDirectory);
// Whether DIVazaduvudResolveUserPath joins Text to its base directory.
bool DIVazaduvudTypedPathJoinsBase(const std::string& Text);

// ----
// [Single-item operations]
// ----
// Each returns false with one sentence in ErrorMessage (left alone on success);
// OutSelectedPath is emptied first and set to the result's canonical path on success. A
// path or target with a URI scheme, or a relative target on a base directory with one, is
// refused before anything is touched.

// Renames or relocates Entry.Path to the typed target (relative to BaseDirectory) within one
// file system. A renamed symbolic link is selected at its own new place.
bool DIVazaduvudRenameEntry(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText,
                            const std::filesystem::path& BaseDirectory, std::string& OutSelectedPath,
                            std::string& ErrorMessage);
// Creates the typed directory with its missing parents; an existing directory is success.
bool DIVazaduvudCreateDirectory(const std::string& TargetText, const std::filesystem::path& BaseDirectory,
                                std::string& OutSelectedPath, std::string& ErrorMessage);
// Sum of the regular files below Root (a link to a file counts its target; links to
// directories are not entered). ShouldCancel (may be empty) is asked before every entry;
// a cancelled or failed walk returns the partial total; a Root with a URI scheme gives 0.
std::uintmax_t DIVazaduvudCalculateDirectorySize(const std::filesystem::path& Root,
                                                 const std::function<bool()>& ShouldCancel);

// Copies Source to Destination without following any link: links are recreated as links
// (dangling ones too), regular files are created with the source's permission bits (never
// wider at any moment), directories recursively when bTree is set (existing directories are
// reused). A regular file is written under a temporary name beside its place and renamed
// there once whole, with its holes; what is created gets the source's times. A file or link
// already at its place, or a device, FIFO or socket, fails. What was copied before a failure
// stays at Destination, but never part of a file.
bool DIVazaduvudCopyPathNoFollow(const std::filesystem::path& Source, const std::filesystem::path& Destination,
                                 bool bTree, std::error_code& Error);

// ----
// [Moves]
// ----
// The two moves every other one is built on (the file manager's transfers and trash, the
// deck's trash and its file moves); they keep the namespace they were first written in.

namespace divazaduvudops_internal {

// rename(2) that never replaces an entry at Destination: 0, or the errno of the failure
// (EEXIST when something is there). Where the file system refuses RENAME_NOREPLACE, a
// non-directory is linked to Destination (which fails when the name is taken) and then
// unlinked from Source; a directory, which cannot be linked, gets a plain rename after a
// test.
int RenameNoReplace(const std::filesystem::path& Source, const std::filesystem::path& Destination);

// Moves one item: rename (never over an existing entry), else across file systems a copy
// that keeps links as links and permission bits, then the removal of Source. A Source that
// is a symbolic link is moved as the link whatever bDirectory says. A regular file whose
// original cannot be removed after the copy loses the copy again (one copy stays); a tree
// stays in both places, and bCopiedSourceLeft (when given) is set then.
bool MovePathPreservingType(const std::filesystem::path& Source, const std::filesystem::path& Destination,
                            bool bDirectory, std::string& ErrorMessage, bool* bCopiedSourceLeft = nullptr);

} // namespace divazaduvudops_internal

// ----
// [Trash and delete]
// ----
// The home trash: HOME/.local/share/Trash with "files" and "info", one record per item.

// Trash (all or nothing: earlier items go back when one fails) or delete permanently (stops
// at the first failure). Audio-CD tracks, and any other path with a URI scheme, are refused
// before anything changes; so are they by trashing and by planning trash names.
bool DIVazaduvudDeleteEntries(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash,
                              std::string& ErrorMessage);
bool DIVazaduvudTrashEntries(const std::vector<DIVazaduvudOperationEntry>& Entries,
                             std::vector<DIVazaduvudTrashEntry>& OutTrashEntries, std::string& ErrorMessage);
// Puts every item back and deletes its record; checks all before moving any.
bool DIVazaduvudRestoreTrashEntries(const std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage);
// Trashes the items at the records' original places again; Entries gets the new records.
bool DIVazaduvudReapplyTrashEntries(std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage);
// The records trashing would produce, without moving anything or writing a record.
bool DIVazaduvudPrepareTrashEntries(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                    std::vector<DIVazaduvudTrashEntry>& OutTrashEntries, std::string& ErrorMessage);
// Writes every record (never over an existing file); removes the written ones on failure.
bool DIVazaduvudWriteTrashInfoEntries(const std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage);
void DIVazaduvudRemoveTrashInfoEntries(const std::vector<DIVazaduvudTrashEntry>& Entries);
