#pragma once
// Pieces of the file operations shared with their tests; not for callers outside
// src/commander.

#include <filesystem>
#include <string>

#include "commander/divazaduvudops.h"

namespace divazaduvudops_internal {

// Moves one item: rename (never over an existing entry), else across file systems a copy
// that keeps links as links and permission bits, then the removal of Source. A Source that
// is a symbolic link is moved as the link whatever bDirectory says.
bool MovePathPreservingType(const std::filesystem::path& Source, const std::filesystem::path& Destination,
                            bool bDirectory, std::string& ErrorMessage);

// rename(2) that never replaces an entry at Destination: 0, or the errno of the failure
// (EEXIST when something is there). File systems without RENAME_NOREPLACE get a plain rename
// after a test.
int RenameNoReplace(const std::filesystem::path& Source, const std::filesystem::path& Destination);

// RequestedPath when nothing is there (tested without following links: a dangling link or a
// status error takes the name), else "name copy.ext", "name copy 2.ext" ... 9999, then
// "name copy <timestamp>.ext".
std::filesystem::path MakeConflictFreePath(const std::filesystem::path& RequestedPath);
std::string TimestampSuffix();              // "%Y%m%d-%H%M%S", local time now
std::string TrashDeletionDate();            // "%Y-%m-%dT%H:%M:%S", local time now
std::string PercentEncodeTrashInfoPath(const std::string& Text);
// The three-line record at Entry.InfoPath, created new (an existing file is never
// overwritten). ErrorMessage may be null.
bool WriteTrashInfo(const DIVazaduvudTrashEntry& Entry, std::string* ErrorMessage);
// The trash root of the home directory: HOME/.local/share/Trash; empty without a home.
std::string TrashRoot();

} // namespace divazaduvudops_internal
