#pragma once
// The map mirror: reading its directory listing into archive names and index rows, and
// downloading map archives into the maps folder, picked from the index or matched to a
// battle's map name. Internal to the content sync module; its tests include this header.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "spring/contentsyncmanager.h"

namespace springlobby {

// [SECTION] Mirror index
// The listing at BaseUrl + "/" through curl (preferred) or wget; empty when nothing usable
// came, a cut or failed read included. Appends its progress lines to Logs. Failure (when
// given) tells why no page was read ("cannot reach <host>: <reason>" for a network cause);
// it stays empty when a page came, with links or without.
std::vector<std::string> FetchMirrorArchiveLinks(const std::string& BaseUrl, const std::string& Curl,
                                                 const std::string& Wget, std::vector<std::string>& Logs,
                                                 std::string* Failure = nullptr);
// The archive names the page's href values end in, unique and in order of appearance. The
// last path segment is decoded once (%XX and the five basic character references); names
// that are not plain file names are dropped.
std::vector<std::string> ExtractMirrorArchiveLinks(const std::string& Html);
// ".sd7", ".sdz", ".sdd", ".sdp" or ".7z", any case.
bool HasKnownArchiveExtension(const std::string& Name);
void AddUnique(std::vector<std::string>& Values, const std::string& Value);
// Sorted by lower-cased file name; each Url is BaseUrl (one trailing "/" dropped), "/" and the
// encoded name.
std::vector<DownloadManager::MapMirrorEntry> BuildMirrorEntries(const std::string& BaseUrl,
                                                                const std::vector<std::string>& Links);

// [SECTION] Map downloads
// Not empty, not "." or "..", without "/", "\" or control bytes: safe to join to the maps
// folder.
bool IsPlainMapFileName(const std::string& Name);
// The curl command when Curl is set, else the wget one; empty with neither.
std::vector<std::string> MapDownloadCommand(const std::string& Curl, const std::string& Wget,
                                            const std::filesystem::path& Destination, const std::string& Url);
// Downloads Url to MapsDir/FileName by way of FileName + ".part", renamed on success and
// removed on failure. A name that is not plain is refused with a log line.
// NetworkFailure (when given) gets "cannot reach <host>: <reason>" for a network cause.
bool DownloadMapArchive(const std::string& Curl, const std::string& Wget, const std::filesystem::path& MapsDir,
                        const std::string& FileName, const std::string& Url, const std::string& Label,
                        std::vector<std::string>& Logs, const std::function<void(const std::string&)>& Progress,
                        std::string* NetworkFailure = nullptr);
// One archive for the battle's map from the mirror: listed matches first, then guessed names.
// NetworkFailure (when given) gets the first "cannot reach <host>: <reason>" met on the way.
bool DownloadMapFromMirror(const BattleInfo& Battle, const Settings& S, const std::string& Curl,
                           const std::string& Wget, std::vector<std::string>& Logs,
                           const std::function<void(const std::string&)>& Progress,
                           std::string* NetworkFailure = nullptr);
std::vector<std::string> MapArchiveCandidates(const std::string& MapName);
bool MirrorArchiveMatchesMap(const std::string& Archive, const std::string& MapName,
                             const std::vector<std::string>& DirectCandidates);
std::string ReplaceChar(std::string Text, char From, char To);
// "v" or "V" right before a digit, as "V" or as "v".
std::string UppercaseVersionMarker(std::string Text);
std::string LowercaseVersionMarker(std::string Text);

} // namespace springlobby
