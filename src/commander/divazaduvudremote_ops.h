#pragma once
// Routines of the SFTP module that its listing, delete, size and transfer code share: the
// directory walk and its guard, the entry built from one listing record, the recursive
// delete and directory creation. Not for callers outside src/commander.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_session.h"

namespace divazaduvudremote_internal {

// Permissions present and their type bits the directory type. The one directory test of
// every SFTP walk.
bool IsDirectory(const LIBSSH2_SFTP_ATTRIBUTES& Attributes);
// Listing records carry what lstat says. For anything but a link with its type, size, owner
// and times that is also what a stat would say, so walks that follow links can skip asking:
// Output gets Listed then; otherwise (no record, a link, missing fields) a stat of Path.
bool StatUnlessListed(const RemoteSession& Session, const std::string& Path, const LIBSSH2_SFTP_ATTRIBUTES* Listed,
                      LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage);
// Local "%Y-%m-%d %H:%M", or "-" for 0, a time local time cannot show, or an empty result.
std::string FormatRemoteTime(std::uint64_t Seconds);
// False for the names a listing never yields: empty, ".", "..", and names holding "/" or a
// NUL byte (the server would end the path at the NUL, so "..\0x" would name the parent).
bool IsRemoteChildName(const std::string& Name);
// One pane entry from one listing record of Directory; false (Entry untouched) for a name
// IsRemoteChildName refuses.
bool BuildRemoteEntry(const ParsedRemotePath& Parsed, const std::string& Directory, const std::string& Name,
                      const LIBSSH2_SFTP_ATTRIBUTES& Attributes, DIVazaduvudEntry& Entry);

// Called per child with its name and the attributes the listing delivered; false stops
// the walk, leaving the visitor's text in the walk's ErrorMessage.
using RemoteChildVisitor = std::function<bool(const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& Attributes)>;
// Walks one directory's listing; the handle stays open while the visitor runs.
bool VisitRemoteChildren(const RemoteSession& Session, const std::string& Directory,
                         const RemoteChildVisitor& Visitor, std::string& ErrorMessage);
bool ListRemoteDirectory(const RemoteSession& Session, const ParsedRemotePath& Parsed, const std::string& Directory,
                         std::vector<DIVazaduvudEntry>& Entries, std::string& ErrorMessage);
// Depth first; never follows a link (lstat), so a link to a directory loses only the link.
bool DeleteRemoteTree(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage);
// What Attributes describe at Path: a directory tree, or anything else as a file.
bool RemoveRemotePath(const RemoteSession& Session, const std::string& Path,
                      const LIBSSH2_SFTP_ATTRIBUTES& Attributes, std::string& ErrorMessage);
// Path and every missing ancestor, consulting and filling the session's directory cache.
bool MakeRemoteDirectories(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage);

// The guard of every recursive SFTP walk that follows links: a directory whose server-side
// real path is already on the current branch is a loop, and no branch goes deeper than
// kMaxDepth. Costs one real-path request per directory entered.
class RemoteWalkGuard
{
public:
    static constexpr std::size_t kMaxDepth = 256;

    // Fails with "Symbolic link loop at '<Path>'." or "Remote directory tree is too deep:
    // <Path>", or with the real-path request's text. Each successful Enter needs one Leave.
    bool Enter(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage);
    void Leave() { Branch.pop_back(); }

private:
    std::vector<std::string> Branch;
};

// Stats Path and, depth first, everything below it, following links under one guard; Visitor
// sees each path with its attributes before its children, and false from it stops the walk
// (its text in ErrorMessage).
using RemoteTreeVisitor = std::function<bool(const std::string& Path, const LIBSSH2_SFTP_ATTRIBUTES& Attributes)>;
bool WalkRemoteTree(const RemoteSession& Session, const std::string& Path, const RemoteTreeVisitor& Visitor,
                    std::string& ErrorMessage);

} // namespace divazaduvudremote_internal
