// The 3D windows and the unit browser in their states: the Flight Sim in each path mode, the
// Unit Browser with 300 units in each faction tab and a model loaded, Quadrix with every line
// filled, DebugDraw with every category on and ten demos drawn, and the Viewport with a map
// and an OBJ model loaded; each also maximized (of the Flight Sim's paths, the orbit). The Unit
// Browser also after a sync from a local source tree and after a clone that fails.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_draw.h"
#include "spring/aircraftflightwindow.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_sync.h"
#include "spring_test_maps.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "viewport/debugdraw.h"
#include "viewport/glviewportwindow.h"
#include "viewport/quadrix_window.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

void FlyPath(GLWindow& Window, int Index)
{
    auto* Flight = dynamic_cast<AircraftFlightWindow*>(&Window);
    ASSERT_NE(Flight, nullptr);
    ASSERT_NE(Flight->pMovementDropdown, nullptr);
    Flight->pMovementDropdown->SetSelectedIndex(Index, true);
}

const bool kFlightFigureEight =
    layout_test::AddState("Flight Sim", "figure-eight", [](WindowProbe&, GLWindow& W) { FlyPath(W, 0); });
const bool kFlightPatrol = layout_test::AddState("Flight Sim", "patrol", [](WindowProbe&, GLWindow& W) { FlyPath(W, 1); });
const bool kFlightOrbit =
    layout_test::AddStateAndMaximized("Flight Sim", "orbit", [](WindowProbe&, GLWindow& W) { FlyPath(W, 2); });

// 300 units in each of the six faction tabs, under long names, each with a cube model.
const bool kUnitsFilled = layout_test::AddStateAndMaximized(
    "Unit Browser", "many-units",
    [](WindowProbe& Probe, GLWindow& Window) {
        auto* Browser = dynamic_cast<TechAUnitBrowserWindow*>(&Window);
        ASSERT_NE(Browser, nullptr);
        tarvik_test::TechACacheBuilder Tree(Probe.Home() + "/.local/share/tarvik/TechA");
        Tree.AddTexture("cube.dds");
        Tree.AddCubeModel("cube.s3o");
        static const char* const Factions[] = {"CORE", "ARM", "TLL", "TALON", "RUMAD", "GOK"};
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < 300; ++i) {
                tarvik_test::LuaUnitFile U;
                U.Key = std::string(Factions[f]) + "unit" + std::to_string(i);
                U.Faction = Factions[f];
                U.ObjectName = "cube.s3o";
                U.Name = "Heavy assault walker with a rather long name, mark " + std::to_string(i);
                U.Description = "Armoured all-terrain unit";
                Tree.AddUnit(U.Key + ".lua", U);
            }
        Browser->RefreshUnitIndex();
        Browser->RefreshUnitList();
    },
    1200);

// A sync from Source into the browser's cache, run to its end as the window shows it.
void SyncUnitBrowser(WindowProbe& Probe, GLWindow& Window, const std::string& Source)
{
    auto* Browser = dynamic_cast<TechAUnitBrowserWindow*>(&Window);
    ASSERT_NE(Browser, nullptr);
    // As typed into the path fields, which the sync reads.
    Browser->pRepoPathInput->SetText(Source, true);
    Browser->pCachePathInput->SetText(Probe.Home() + "/.local/share/tarvik/TechA", true);
    Browser->SyncTechAAssets();
    for (int i = 0; i < 200 && Browser->pSyncButton->sText != "Sync TechA Assets"; ++i)
        Probe.Settle(50);
    ASSERT_EQ(Browser->pSyncButton->sText, "Sync TechA Assets") << Browser->pSyncInfoBar->sText;
}

// Units whose descriptions and model paths are longer than the stats panel's lines.
const bool kUnitsSynced = layout_test::AddStateAndMaximized(
    "Unit Browser", "synced",
    [](WindowProbe& Probe, GLWindow& Window) {
        const std::string Source = Probe.Home() + "/techa source tree with a rather long folder name";
        tarvik_test::TechACacheBuilder Tree(Source);
        Tree.AddTexture("cube.dds");
        Tree.AddCubeModel("armoured_walker_with_a_long_model_name.s3o");
        for (int i = 0; i < 12; ++i) {
            tarvik_test::LuaUnitFile U;
            U.Key = "armwalker" + std::to_string(i);
            U.Faction = "ARM";
            U.ObjectName = "armoured_walker_with_a_long_model_name.s3o";
            U.Name = "Armoured walker " + std::to_string(i);
            U.Description = "Armoured all-terrain unit whose rear plating is absent, so keep it facing the enemy";
            Tree.AddUnit(U.Key + ".lua", U);
        }
        SyncUnitBrowser(Probe, Window, Source);
    },
    1200);

// A source of the GitHub form that git reads from an empty folder: the clone fails here, as
// it does for a user whose network is down.
const bool kUnitsSyncFailed = layout_test::AddStateAndMaximized(
    "Unit Browser", "sync-failed",
    [](WindowProbe& Probe, GLWindow& Window) {
        const std::string Prefix = "https://" + tarvik_spring::TechAGitHost() + "/";
        std::vector<std::unique_ptr<tarvik_test::ScopedEnv>> Env;
        for (const std::string& Entry : tarvik_test::TechAGitRedirectEnvironment(Probe.Home() + "/no-remote", Prefix)) {
            const std::size_t Equals = Entry.find('=');
            Env.push_back(std::make_unique<tarvik_test::ScopedEnv>(Entry.substr(0, Equals), Entry.substr(Equals + 1)));
        }
        SyncUnitBrowser(Probe, Window, Prefix + "techannihilation/TA/tree/master/");
    });

const bool kQuadrixFilled = layout_test::AddStateAndMaximized("Quadrix", "filled", [](WindowProbe&, GLWindow& Window) {
    for (int Line = 0; Line < 40; ++Line) {
        std::string Text = "line " + std::to_string(Line) + ": ";
        while (Text.size() < 120)
            Text += "the quick brown fox jumps over the lazy dog ";
        Window.HandleTextInput(Text.c_str());
        Window.HandleGlobalKey(sdl_compat::SDLK_RETURN, false, false, false);
    }
});

// The desktop installs its debug-draw overlay as it starts; the probe does not, so the state
// installs it. When the test ends it is taken out again, its settings back to their defaults:
// later tests in the process see DebugDraw as a probe leaves it.
class DebugDrawUninstaller : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (!DebugDraw::Installed())
            return;
        DebugDraw::Clear();
        DebugDraw::SetEnabled(true);
        for (unsigned Bit = 0; Bit < unsigned(DebugDraw::kCategoryCount); ++Bit)
            DebugDraw::SetCategoryEnabled(DebugDraw::Category(1u << Bit), true);
        DebugDraw::Install(nullptr);
    }
};

void InstallDesktopDebugDraw()
{
    static const bool bListening = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new DebugDrawUninstaller);
        return true;
    }();
    (void)bListening;
    DebugDrawOverlay::InstallShared();
}

const bool kDebugDrawAll =
    layout_test::AddStateAndMaximized("DebugDraw", "every-category", [](WindowProbe&, GLWindow&) {
        InstallDesktopDebugDraw();
        DebugDraw::SetEnabled(true);
        for (unsigned Bit = 0; Bit < unsigned(DebugDraw::kCategoryCount); ++Bit)
            DebugDraw::SetCategoryEnabled(DebugDraw::Category(1u << Bit), true);
        // Ten demos: four-digit line and two-digit text counts in the stats.
        for (int Demo = 0; Demo < 10; ++Demo)
            DebugDraw::SubmitDemo(Vec3D(20.0 * Demo, 0.0, 0.0), 10.0, 600.0f);
    });

const bool kViewportLoaded = layout_test::AddStateAndMaximized(
    "Viewport", "map-and-model",
    [](WindowProbe& Probe, GLWindow& Window) {
        auto* View = dynamic_cast<GLViewportWindow*>(&Window);
        ASSERT_NE(View, nullptr);
        spring_test::TestMapSpec Spec;
        Spec.Sample = [](int Column, int Row) { return std::uint16_t((Column * 521 + Row * 331) % 65536); };
        const std::string Map = spring_test::WriteTestMap(Probe.Home(), "layout_hills", Spec);
        ASSERT_TRUE(View->OpenPath(Map));
        Probe.Settle(1500);
        const std::string Obj = Probe.Home() + "/a-model-with-a-rather-long-file-name-for-the-status-bar.obj";
        std::ofstream(Obj) << "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nf 1 2 3\nf 1 3 4\nf 1 2 4\nf 2 3 4\n";
        ASSERT_TRUE(View->OpenPath(Obj));
    },
    800);

} // namespace
