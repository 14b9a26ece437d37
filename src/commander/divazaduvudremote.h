#pragma once
// SFTP locations of the file manager: sftp://[user@]host[:port]/path URIs and the
// process-wide registry of SFTP connections. Every URI the system builds has the canonical
// form sftp://user@host:port/path, with user and port always written.
//
// Pure string functions apart from the registry; the only outside input is the USER
// variable, read when a URI names no user. Nothing here throws except std::bad_alloc.

#include <cstdint>
#include <string>
#include <vector>

#include "commander/divazaduvudmounts.h"

// What a connect asks for. The password stays in memory only: it is never logged or written.
struct DIVazaduvudRemoteConnectionRequest
{
    std::string Host;       // as typed: no brackets, not encoded
    std::string User;       // empty: the USER variable
    std::string Password;   // empty: agent or key-file login only
    std::string RemotePath; // starting directory; empty means "/", "~" or "." the login directory
    std::uint16_t Port = 0; // 0 means 22
    bool TrustUnknownHostKey = false; // record the key of a host not yet in ~/.ssh/known_hosts
};

// The result of a successful connect.
struct DIVazaduvudRemoteConnectionInfo
{
    std::string Label;    // "SSH " + user + "@" + host
    std::string RootPath; // sftp:// URI of the resolved starting directory
};

// --- Paths ------------------------------------------------------------------------------

// Begins with "sftp://" (case-sensitive); nothing else is checked.
bool DIVazaduvudIsRemotePath(const std::string& Path);
// Splits a URI into its percent-decoded user (USER when it names none), host, port (22
// unless given) and remote path (always beginning with "/"). On failure the four outputs
// are untouched and ErrorMessage holds one sentence.
bool DIVazaduvudParseRemotePath(const std::string& Path, std::string& User, std::string& Host, std::uint16_t& Port,
                                std::string& RemotePath, std::string& ErrorMessage);
// The URI of the parent directory in canonical form; empty when Path does not parse.
std::string DIVazaduvudRemoteParentPath(const std::string& Path);

// --- Connections ------------------------------------------------------------------------

// One shortcut per registered connection, in the registry's key order (user, host, then
// the port's decimal text). Empty without connections.
std::vector<DIVazaduvudMountShortcut> DIVazaduvudRemoteMountShortcuts();
