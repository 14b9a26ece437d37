#pragma once
// The TechA asset mirror: four folders of the game's source tree copied with rsync into a local
// cache, from a local checkout or from a Git repository cloned (or updated) into the cache's
// ".source" folder first. The job and the window's side of it are members of
// TechAUnitBrowserWindow (s3oviewerwindow_sync.cpp); this header holds the synchronous form
// and the text helpers.

#include <string>
#include <string_view>

class TechAAssetSync
{
public:
    // The GitHub tree address of the game's master branch; its cache key is
    // "techannihilation_TA_master".
    static std::string DefaultSourceRepoPath();
    // HOME/.local/share/tarvik/TechA, or the runtime folder's TechA without HOME.
    static std::string DefaultCachePath();
    // Mirrors a local checkout with every folder optional; the report goes to OutLog.
    static bool Sync(const std::string& SourceRepoPath, const std::string& CachePath, std::string& OutLog);
};

namespace tarvik_spring {

// The web host of GitHub addresses: TARVIK_TECHA_GIT_HOST, "github.com" when unset or empty.
// Read once.
const std::string& TechAGitHost();

std::string StripMatchingQuotes(std::string_view Text);
// "~", "$HOME" and "${HOME}", alone or before "/", become HOME; nothing else is expanded.
std::string ExpandUserPath(std::string_view RawPath);
// One POSIX shell word that reads back as Value, whatever bytes it holds.
std::string ShellQuote(std::string_view Value);
// Letters, digits, "-", "." and "_" kept, every other byte "_"; "" gives "repo".
std::string SanitizePathToken(std::string_view Value);
std::string TrimSyncOutputLine(std::string_view Line);
// Lines over 96 characters: "..." and the last 93.
std::string CompactSyncOutputLine(std::string_view Line);
// A waitpid status as "exit=N", "signal=N", "status=N", or -1 as "process failed to close".
std::string ProcessExitStatusText(int Status);

} // namespace tarvik_spring
