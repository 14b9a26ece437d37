// Release metadata is outside JSON: whatever the text, reading it never throws, and every
// asset it gives has a name and a URL.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "spring/contentsyncmanager_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::vector<std::string> Logs;
    const std::vector<springlobby::GitHubReleaseAsset> Assets = springlobby::ParseGitHubReleaseAssets(Text, Logs);
    for (const springlobby::GitHubReleaseAsset& Asset : Assets)
        if (Asset.Name.empty() || Asset.Url.empty())
            std::abort();
    // One line: the count, or the parse failure with nothing returned.
    if (Logs.size() != 1)
        std::abort();
    if (Logs[0] == "sync: failed to parse GitHub release metadata" ? !Assets.empty()
                                                                  : Logs[0] != "sync: GitHub release has " +
                                                                                   std::to_string(Assets.size()) + " assets")
        std::abort();
    return 0;
}
