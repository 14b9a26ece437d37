#pragma once
// The battle content sync's parts: the engine's archive names and release metadata, the
// direct engine download with its unpacking, and pr-downloader's environment. Internal to the
// content sync module; its tests include this header.

#include <filesystem>
#include <string>
#include <vector>

#include "spring/battle_info.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

struct GitHubReleaseAsset
{
    std::string Name;
    std::string Url;

    bool operator==(const GitHubReleaseAsset&) const = default;
};

// [SECTION] Engine release resolution
// The archive names that may hold the battle's engine version, best first: six under the
// Linux rules, seven under the Windows ones; none for an empty version.
std::vector<std::string> EngineArchiveCandidates(const BattleInfo& Battle);
// The release metadata address for Version when BaseUrl lies below the release-download
// base (bytes compared), else empty.
std::string GitHubReleaseApiUrl(const std::string& BaseUrl, const std::string& Version);
// The release's assets from its JSON, read strictly; empty with a log line when it is not
// the expected JSON, else the count line. Assets keep the document's order.
std::vector<GitHubReleaseAsset> ParseGitHubReleaseAssets(const std::string& Text, std::vector<std::string>& Logs);
// The metadata through curl (preferred) or wget; empty without either.
std::vector<GitHubReleaseAsset> FetchGitHubReleaseAssets(const std::string& ReleaseApiUrl, const std::string& Curl,
                                                         const std::string& Wget, std::vector<std::string>& Logs);

// [SECTION] Battle sync helpers
// "PRD_RAPID_REPO_MASTER=<index>" for the Brennix rapid source, else nothing.
std::vector<std::string> PrDownloaderEnvironment(const Settings& S);
// WorkingDirectory/"downloads", or the private data folder's "downloads" when it is empty
// (empty when that folder cannot be made). Creates nothing.
std::filesystem::path RuntimeDownloadPath(const Settings& S);
// The battle's engine from its release assets, then the mirror's base/version/name layout,
// unpacked into ContentWritePath/"engine"/version. HTTPS only.
bool DownloadEngineDirect(const BattleInfo& Battle, const Settings& S, const std::string& Curl, const std::string& Wget,
                          const std::string& SevenZip, std::vector<std::string>& Logs);
// tar for ".tar.gz", ".tgz", ".tar.xz" and ".tar", 7-Zip for every other archive.
bool ExtractArchive(const std::filesystem::path& Archive, const std::filesystem::path& Destination,
                    const std::string& SevenZip, std::vector<std::string>& Logs);

} // namespace springlobby
