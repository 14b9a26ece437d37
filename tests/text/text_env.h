#pragma once
// Shared set-up of the text tests: a private project root whose "assets" folder links the
// build's fonts (all, or all but some), the core p with a screen and a renderer, and a view
// of the log lines written since.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/core.h"
#include "core/log.h"
#include "core/rend.h"
#include "services/app_paths.h"
#include "services/fallback_fonts.h"
#include "text/ttf.h"
#include "log_watch.h"
#include "temp_dir.h"

namespace text_test {

// The interface font and every fallback.
inline const std::vector<std::string> kAllFonts = [] {
    std::vector<std::string> Fonts = {"JetBrainsMono-Medium.ttf"};
    for (const tarvik_io::FallbackFont& Font : tarvik_io::UnicodeFallbackFonts())
        Fonts.push_back(Font.FileName);
    return Fonts;
}();

inline std::string BuildAssetsDir()
{
    return tarvik_test::BuildPath("assets");
}

// Points AppPaths at a fresh root whose assets hold every font but those in Leave out.
class AssetsRoot
{
public:
    explicit AssetsRoot(const std::vector<std::string>& LeaveOut = {})
    {
        namespace fs = std::filesystem;
        fs::create_directories(Root / "assets");
        for (const std::string& Font : kAllFonts)
            if (std::find(LeaveOut.begin(), LeaveOut.end(), Font) == LeaveOut.end())
                fs::create_symlink(fs::path(BuildAssetsDir()) / Font, Root / ("assets/" + Font));
        AppPaths::SetDefaultRoots(Root.Path(), Root / "assets", Root / "runtime");
    }
    ~AssetsRoot() { AppPaths::SetDefaultRoots("", "", ""); }

    std::string Assets() const { return Root / "assets"; }
    std::string Path(const std::string& Relative) const { return Root / Relative; }

private:
    tarvik_test::TempDir Root{"tarvik-text"};
};

// Installs a core with a screen of Width x Height pixels and the given renderer as p.
class CoreScope
{
public:
    CoreScope(Rend* Renderer, int Width, int Height)
    {
        Screen.Width = Width;
        Screen.Height = Height;
        Root.pCoreSDL = &Screen;
        Root.pRend = Renderer;
        Previous = p;
        p = &Root;
    }
    ~CoreScope() { p = Previous; }

    CoreSDL Screen;
    Core Root;

private:
    Core* Previous = nullptr;
};

// Log lines written after construction.
using LogWatch = tarvik_test::LogWatch;

// The texts the text renderer draws while it lives, in order, and where each run's ink starts
// (pixels from the top left).
class DrawnTexts
{
public:
    struct Placed
    {
        std::string Text;
        float Left = 0, Top = 0;
    };

    DrawnTexts()
    {
        TTF::SetDrawObserver(
            [](void* User, const TTF::DrawnRun& Run) {
                auto* Self = static_cast<DrawnTexts*>(User);
                Self->Texts.push_back(Run.Text ? Run.Text : "");
                Self->Places.push_back(Placed{Self->Texts.back(), Run.Left, Run.Top});
            },
            this);
    }
    ~DrawnTexts() { TTF::SetDrawObserver(nullptr, nullptr); }
    DrawnTexts(const DrawnTexts&) = delete;
    DrawnTexts& operator=(const DrawnTexts&) = delete;

    std::vector<std::string> Texts;
    std::vector<Placed> Places;
};

} // namespace text_test
