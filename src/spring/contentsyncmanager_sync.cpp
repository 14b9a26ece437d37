// The battle content sync worker: the engine (direct download, then pr-downloader), the game
// (pr-downloader only) and the map (the mirror, then pr-downloader), and the engine release
// resolution it uses. Archives land under name.part and engines unpack into a private folder
// beside their final one, so a cut transfer or a failed unpack never looks like content.
#include "spring/contentsyncmanager_sync.h"

#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

#include "spring/contentsyncmanager.h"
#include "spring/contentsyncmanager_discovery.h"
#include "spring/contentsyncmanager_maps.h"
#include "spring/contentsyncmanager_runner.h"
#include "spring/engine_release_source.h"
#include "spring/runtime_platform.h"

namespace springlobby {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSyncListedFailures = 6;

bool SyncEndsWith(const std::string& Text, const char* Ending)
{
    const std::string Tail(Ending);
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Only HTTPS is fetched; the tools keep their own certificate checks.
bool SyncDownloadFile(const std::string& Url, const fs::path& File, const std::string& Curl, const std::string& Wget,
                      std::vector<std::string>& Logs)
{
    if (Lower(Url.substr(0, 8)) != "https://")
        return false;
    const fs::path Partial = File.string() + ".part";
    std::vector<std::string> Args;
    if (!Curl.empty())
        Args = {Curl, "-fL", "--retry", "2", "-o", CommandPathArg(Partial), Url};
    else if (!Wget.empty())
        Args = {Wget, "-O", CommandPathArg(Partial), Url};
    else
        return false;
    std::error_code Error;
    if (RunLogged(Args, Logs)) {
        fs::rename(Partial, File, Error);
        if (!Error)
            return true;
        Logs.push_back("sync: failed to move downloaded archive into place: " + Error.message());
    }
    fs::remove(Partial, Error);
    return false;
}

// Into Engine as it stands when it exists; else into a new private folder beside it that
// becomes Engine only once the unpacker succeeded.
bool SyncUnpackEngine(const fs::path& Archive, const fs::path& Engine, const std::string& SevenZip,
                      std::vector<std::string>& Logs)
{
    std::error_code Error;
    if (fs::exists(Engine, Error))
        return ExtractArchive(Archive, Engine, SevenZip, Logs);
    fs::create_directories(Engine.parent_path(), Error);
    if (Error) {
        Logs.push_back("sync: failed to create engine directory: " + Error.message());
        return false;
    }
    std::string Template = (Engine.parent_path() / ".unpacking-XXXXXX").string();
    if (!::mkdtemp(Template.data())) {
        Logs.push_back("sync: failed to create engine directory: " + std::system_category().message(errno));
        return false;
    }
    const fs::path Staging = Template;
    if (ExtractArchive(Archive, Staging, SevenZip, Logs)) {
        fs::rename(Staging, Engine, Error);
        if (!Error)
            return true;
        Logs.push_back("sync: failed to move unpacked engine into place: " + Error.message());
    }
    fs::remove_all(Staging, Error);
    return false;
}

} // namespace

// [SECTION] Engine release resolution

std::vector<std::string> EngineArchiveCandidates(const BattleInfo& Battle)
{
    const std::string& V = Battle.EngineVersion;
    if (V.empty())
        return {};
    if (ForceWindowsRules())
        return {"recoil_" + V + "_amd64-windows.7z", "recoil_" + V + "_win64.7z",         "recoil_" + V + "_windows64.7z",
                "recoil_" + V + "_windows64.zip",     "recoil_" + V + "_amd64-windows.zip", "spring_" + V + "_windows64.7z",
                "spring_" + V + "_windows64.zip"};
    return {"recoil_" + V + "_amd64-linux.7z",     "recoil_" + V + "_amd64-linux.tar.gz",
            "recoil_" + V + "_linux-amd64.tar.gz", "recoil_" + V + "_linux-amd64.7z",
            "spring_" + V + "_minimal-portable-linux64-static.7z", "spring_" + V + "_linux64.7z"};
}

std::string GitHubReleaseApiUrl(const std::string& BaseUrl, const std::string& Version)
{
    const EngineReleaseSource Source = CurrentEngineReleaseSource();
    if (BaseUrl.compare(0, Source.DownloadBase.size(), Source.DownloadBase) != 0)
        return {};
    return Source.TagQueryBase + UrlEncode(Version);
}

std::vector<GitHubReleaseAsset> ParseGitHubReleaseAssets(const std::string& Text, std::vector<std::string>& Logs)
{
    using nlohmann::json;
    std::vector<GitHubReleaseAsset> Assets;
    try {
        const json Document = json::parse(Text); // strict: no comments, nothing after the value
        if (!Document.is_object())
            throw std::runtime_error("not an object");
        const auto Found = Document.find("assets");
        const json List = Found != Document.end() ? *Found : json::array();
        for (const json& Element : List) {
            if (!Element.is_object() || !Element.contains("name") || !Element.contains("browser_download_url"))
                continue;
            // A member of another type (null included) is a damaged document, not an asset to skip.
            std::string Name = Element.at("name").get<std::string>();
            std::string Url = Element.at("browser_download_url").get<std::string>();
            if (!Name.empty() && !Url.empty())
                Assets.push_back({std::move(Name), std::move(Url)});
        }
    } catch (const std::exception&) {
        Logs.push_back("sync: failed to parse GitHub release metadata");
        return {};
    }
    Logs.push_back("sync: GitHub release has " + std::to_string(Assets.size()) + " assets");
    return Assets;
}

std::vector<GitHubReleaseAsset> FetchGitHubReleaseAssets(const std::string& ReleaseApiUrl, const std::string& Curl,
                                                         const std::string& Wget, std::vector<std::string>& Logs)
{
    std::vector<std::string> Args;
    if (!Curl.empty())
        Args = {CommandPathArg(Curl), "-fsSL", "-H", "Accept: application/vnd.github+json", "-H", "User-Agent: Vantrel",
                ReleaseApiUrl};
    else if (!Wget.empty())
        Args = {CommandPathArg(Wget), "-qO-", "--header=Accept: application/vnd.github+json",
                "--header=User-Agent: Vantrel", ReleaseApiUrl};
    else
        return {};
    Logs.push_back("sync: querying GitHub release metadata for engine");
    const CommandResult Result = RunCommand(Args);
    // Past the output cap the document is unreadable as a whole.
    if (Result.ExitCode != 0 || Result.Output.empty() || Result.OutputCut) {
        Logs.push_back("sync: failed to read GitHub release metadata");
        return {};
    }
    return ParseGitHubReleaseAssets(Result.Output, Logs);
}

// [SECTION] Battle sync helpers

std::vector<std::string> PrDownloaderEnvironment(const Settings& S)
{
    if (S.RapidRepoSource != kBrennixRapidRepoSource)
        return {};
    return {"PRD_RAPID_REPO_MASTER=" + (S.RapidRepoMasterUrl.empty() ? std::string(kBrennixRapidMasterUrl) : S.RapidRepoMasterUrl)};
}

fs::path RuntimeDownloadPath(const Settings& S)
{
    if (!S.WorkingDirectory.empty())
        return S.WorkingDirectory / "downloads";
    // The private data folder, never a fixed name in the shared temporary folder, where
    // another user could swap an archive before it is unpacked.
    const fs::path Private = SettingsDataDir();
    return Private.empty() ? fs::path() : Private / "downloads";
}

bool DownloadEngineDirect(const BattleInfo& Battle, const Settings& S, const std::string& Curl, const std::string& Wget,
                          const std::string& SevenZip, std::vector<std::string>& Logs)
{
    const std::string& V = Battle.EngineVersion;
    if (S.EngineMirrorUrl.empty() || V.empty() || V.find_first_of("/\\") != std::string::npos || V == "." || V == "..")
        return false;
    const fs::path D = RuntimeDownloadPath(S);
    if (D.empty())
        return false;
    const fs::path E = ContentWritePath(S) / "engine" / V;
    std::error_code Ignored;
    fs::create_directories(D, Ignored);
    std::string Base = S.EngineMirrorUrl;
    if (!Base.empty() && Base.back() == '/')
        Base.pop_back();
    const std::vector<std::string> Candidates = EngineArchiveCandidates(Battle);
    const std::string CurlArg = CommandPathArg(Curl);
    const std::string WgetArg = CommandPathArg(Wget);
    const std::string SevenZipArg = CommandPathArg(SevenZip);
    const auto FetchAndUnpack = [&](const std::string& Url, const std::string& FileName) {
        const fs::path File = D / FileName;
        return SyncDownloadFile(Url, File, CurlArg, WgetArg, Logs) && SyncUnpackEngine(File, E, SevenZipArg, Logs);
    };
    if (const std::string ApiUrl = GitHubReleaseApiUrl(Base, V); !ApiUrl.empty()) {
        std::vector<std::string> Lines;
        const std::vector<GitHubReleaseAsset> Assets = FetchGitHubReleaseAssets(ApiUrl, Curl, Wget, Lines);
        Logs.insert(Logs.end(), Lines.begin(), Lines.end());
        for (const std::string& Candidate : Candidates) {
            const std::string Wanted = Lower(Candidate);
            for (const GitHubReleaseAsset& Asset : Assets) {
                if (Lower(Asset.Name) != Wanted)
                    continue;
                // The name comes from the metadata: one that is not a plain file name is
                // treated as no match, so nothing lands outside D.
                if (IsPlainMapFileName(Asset.Name) && FetchAndUnpack(Asset.Url, Asset.Name))
                    return true;
                break;
            }
        }
    }
    for (const std::string& Candidate : Candidates)
        if (FetchAndUnpack(Base + "/" + UrlEncode(V) + "/" + UrlEncode(Candidate), Candidate))
            return true;
    return false;
}

bool ExtractArchive(const fs::path& Archive, const fs::path& Destination, const std::string& SevenZip,
                    std::vector<std::string>& Logs)
{
    std::error_code Error;
    fs::create_directories(Destination, Error);
    if (Error) {
        Logs.push_back("sync: failed to create engine directory: " + Error.message());
        return false;
    }
    const std::string Name = Lower(Archive.string());
    if (SyncEndsWith(Name, ".tar.gz") || SyncEndsWith(Name, ".tgz") || SyncEndsWith(Name, ".tar.xz") ||
        SyncEndsWith(Name, ".tar")) {
        const std::string Tar = FindHostExecutable("", {"tar"});
        if (Tar.empty()) {
            Logs.push_back("sync: cannot extract " + Archive.string() + " because tar is unavailable");
            return false;
        }
        return RunLogged({CommandPathArg(Tar), "-xf", CommandPathArg(Archive), "-C", CommandPathArg(Destination)}, Logs);
    }
    if (SevenZip.empty()) {
        Logs.push_back("sync: cannot extract " + Archive.string() + " because 7z is unavailable");
        return false;
    }
    return RunLogged({SevenZip, "x", "-y", "-o" + CommandPathArg(Destination), CommandPathArg(Archive)}, Logs);
}

// [SECTION] The worker

void DownloadManager::RunBattleSync(BattleInfo Battle, Settings S)
{
    const std::string Pr = FindExecutableNearEngine(S, {"pr-downloader", "pr-downloader-static"});
    const std::vector<std::string> PrEnv = PrDownloaderEnvironment(S);
    const std::string Curl = FindHostExecutable(S.CurlExecutable, {"curl"});
    const std::string Wget = FindHostExecutable(S.WgetExecutable, {"wget"});
    const std::string SevenZip = FindHostExecutable("", {"7z", "7za", "7zr"});
    const fs::path WritePath = ContentWritePath(S);
    const std::string PrArg = CommandPathArg(Pr);
    const std::string WritePathArg = CommandPathArg(WritePath);
    std::error_code Ignored;
    fs::create_directories(WritePath, Ignored);
    std::vector<std::string> Logs;
    bool bOk = true;
    const auto Push = [&](State Status, std::string Text) { PushEvent({Status, std::move(Text), false}); };
    const auto RunPr = [&](const char* Option, const std::string& Value) {
        return RunLogged({PrArg, "--filesystem-writepath", WritePathArg, Option, Value}, Logs, PrEnv);
    };

    Push(State::Queued, "sync started for battle " + std::to_string(Battle.BattleID));
    if (Pr.empty()) {
        Logs.push_back("sync: direct download mode active for missing content");
    } else {
        Logs.push_back("sync: using pr-downloader at " + PrArg);
        Logs.push_back(PrEnv.empty() ? std::string("sync: rapid repo source SpringRTS/default")
                                     : "sync: rapid repo source Brennix (" + PrEnv.front() + ")");
    }

    bool bEngineSyncComplete = Battle.HasEngine;
    if (!Battle.HasEngine) {
        const std::string& V = Battle.EngineVersion;
        bool bDone = false;
        if (V.empty()) {
            Logs.push_back("sync: failed to download engine because the battle did not provide an engine version");
            Push(State::Queued, "engine sync blocked: battle engine version is unknown");
        } else {
            Push(State::Queued, "engine download " + V + ": 0%");
            bDone = DownloadEngineDirect(Battle, S, Curl, Wget, SevenZip, Logs);
            if (!bDone && !Pr.empty()) {
                Push(State::Queued, "engine download " + V + ": pr-downloader");
                bDone = RunPr("--download-engine", V);
            }
            if (bDone) {
                Push(State::Queued, "engine download " + V + ": 100%");
                Push(State::Queued, "engine sync complete; continuing with game/mod sync");
                bEngineSyncComplete = true;
            }
        }
        if (!bDone) {
            Push(State::Queued, "engine download " + (V.empty() ? std::string("requested engine") : V) +
                                    ": failed; game/mod sync skipped");
            if (!V.empty())
                Logs.push_back("sync: failed to download engine " + V);
            bOk = false;
        }
    }

    if (!Battle.HasGame && !Battle.GameName.empty()) {
        const std::string& G = Battle.GameName;
        if (!bEngineSyncComplete) {
            Logs.push_back("sync: skipped game/mod " + G + " because engine sync did not complete");
            bOk = false;
        } else {
            Push(State::Queued, "game download " + G + ": 0%");
            bool bDone = false;
            if (!Pr.empty()) {
                Push(State::Queued, "game download " + G + ": pr-downloader");
                bDone = RunPr("--download-game", G);
            }
            if (bDone) {
                Push(State::Queued, "game download " + G + ": 100%");
            } else {
                Push(State::Failed, "game download " + G + ": failed");
                Logs.push_back("sync: failed to download game/mod " + G + "; configure pr-downloader/Rapid for this game");
                bOk = false;
            }
        }
    }

    if (!Battle.HasMap && !Battle.MapName.empty()) {
        const std::string& M = Battle.MapName;
        Push(State::Queued, "map download " + M + ": 0%");
        std::string Unreachable;
        bool bDone = DownloadMapFromMirror(
            Battle, S, Curl, Wget, Logs, [&](const std::string& Text) { Push(State::Queued, Text); }, &Unreachable);
        if (!bDone && !Pr.empty()) {
            Push(State::Queued, "map download " + M + ": pr-downloader");
            bDone = RunPr("--download-map", M);
        }
        if (bDone) {
            Push(State::Queued, "map download " + M + ": 100%");
        } else {
            Push(State::Failed, "map download " + M + ": failed" + (Unreachable.empty() ? "" : ": " + Unreachable));
            // Unreachable mirror: the map may well be there.
            Logs.push_back(Unreachable.empty() ? "map not found on server, cannot download: " + M
                                               : "map download failed: " + M + ": " + Unreachable);
            bOk = false;
        }
    }

    for (const std::string& Line : Logs)
        Push(State::Queued, Line);
    std::string Message = "sync complete; rescanning local content";
    if (!bOk) {
        Message = "sync failed";
        std::size_t Listed = 0;
        for (const std::string& Line : Logs) {
            if (Listed == kSyncListedFailures)
                break;
            if (Line.find("failed") != std::string::npos || Line.find("not found") != std::string::npos ||
                Line.find("unavailable") != std::string::npos) {
                Message += "\n" + Line;
                ++Listed;
            }
        }
    }
    PushEvent({bOk ? State::Complete : State::Failed, Message, bOk});
    FinishJob(bOk ? State::Complete : State::Failed);
}

} // namespace springlobby
