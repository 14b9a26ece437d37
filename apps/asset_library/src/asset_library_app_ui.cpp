// The asset library's 2D interface and its font.
#include "asset_library_app.h"

#include <system_error>

namespace tarvik::asset_library_app {

std::vector<std::filesystem::path> AssetFontCandidates(const std::filesystem::path& executable)
{
    const std::filesystem::path fontName = "JetBrainsMono-Medium.ttf";
    std::vector<std::filesystem::path> candidates;
    // Relative candidates would resolve against the current directory, where any file may
    // lie: without an absolute executable path they are skipped.
    if (executable.is_absolute()) {
        const std::filesystem::path directory = executable.parent_path();
        candidates.push_back(directory / "assets" / fontName);
        candidates.push_back(directory / ".." / "share" / "tarvik" / "assets" / fontName);
    }
    candidates.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    candidates.emplace_back("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
    return candidates;
}

std::string AssetLibraryApp::FindFontPath() const
{
    std::vector<std::filesystem::path> candidates;
    if (fontCandidatesOverride) {
        candidates = *fontCandidatesOverride;
    } else {
        std::error_code error;
        const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        candidates = AssetFontCandidates(error ? std::filesystem::path() : executable);
    }
    for (const std::filesystem::path& candidate : candidates) {
        // A candidate whose status cannot be read (a directory without access) is skipped.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

void AssetLibraryApp::RenderUI()
{
    ui.Begin(width, height);
    ui.End();
}

void AssetLibraryApp::RenderScanProgress() {}

} // namespace tarvik::asset_library_app
