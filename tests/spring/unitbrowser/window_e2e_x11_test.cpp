// The unit browser as a person meets it: tarvik_desktop opens "Unit Browser" over a sandboxed
// HOME holding a TechA cache of three factions and one textured model (both Core units use it), on a private Xvfb. The
// same window opened in-process by the window probe on the same drawable size tells where the
// Core list and the model view lie.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "spring/s3oviewerwindow.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "unit_browser_env.h"
#include "widgets/gllistbox.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

constexpr int kWidth = 1400, kHeight = 900;
constexpr double kX1 = -0.95, kY1 = 0.9, kX2 = 0.95, kY2 = -0.95;

tarvik_test::PixelBox UnitE2EPixels(double X1, double YTop, double X2, double YBottom)
{
    return tarvik_test::NdcToPixels(X1, YTop, X2, YBottom, kWidth, kHeight);
}

// The Core list and the model view, in pixels of the drawable, from a window laid out in-process.
bool UnitE2EMeasure(tarvik_test::PixelBox& List, tarvik_test::PixelBox& View)
{
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    auto* Window = dynamic_cast<TechAUnitBrowserWindow*>(Probe.Open(TechAUnitBrowserWindow::kRegistryName));
    if (!Probe.Ok() || !Window)
        return false;
    Window->SetGeometry(kX1, kY1, kX2, kY2);
    Probe.Draw();
    const GLListBox* Core = Window->FactionTabs[0].pList;
    if (!Core)
        return false;
    List = UnitE2EPixels(Core->LX1, Core->LY1, Core->LX2, Core->LY2);
    double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
    Window->GetChildContentRect(CX1, CY1, CX2, CY2);
    using Browser = TechAUnitBrowserWindow;
    View = UnitE2EPixels(CX1, CY1 - Browser::kViewTop * (CY1 - CY2), CX1 + Browser::kViewRight * (CX2 - CX1),
                         CY1 - Browser::kViewBottom * (CY1 - CY2));
    return true;
}

struct UnitE2ECounts
{
    int Clear = 0;   // the view's clear colour, in the whole window
    int Texture = 0; // the model's magenta, inside the view
    int Total = 0;
};

UnitE2ECounts UnitE2ECount(const tarvik_test::RgbImage& Shot, const tarvik_test::PixelBox& View)
{
    UnitE2ECounts Out;
    Out.Total = Shot.Width * Shot.Height;
    // 0.025, 0.03, 0.04 in eight bits.
    const int CR = 6, CG = 8, CB = 10;
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* P = &Shot.Rgb[3 * (std::size_t(Y) * Shot.Width + X)];
            if (std::abs(P[0] - CR) <= 2 && std::abs(P[1] - CG) <= 2 && std::abs(P[2] - CB) <= 2)
                ++Out.Clear;
            const bool bInView = X >= View.Left && X < View.Right && Y >= View.Top && Y < View.Bottom;
            // Lit magenta: red and blue alike and well above green.
            if (bInView && P[0] > 60 && P[2] > 60 && std::abs(P[0] - P[2]) < 40 && P[1] * 3 < P[0])
                ++Out.Texture;
        }
    return Out;
}

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("unit-browser-e2e") {}
};

TEST_F(window_e2e, ListClickAndDownSelectNextUnit)
{
    tarvik_test::TechACacheBuilder Tree(Dir / "home/.local/share/tarvik/TechA");
    unit_browser_test::AddMagentaSquare(Tree, "cora.s3o");
    const auto Unit = [&](const std::string& Key, const std::string& Faction, const std::string& Object) {
        tarvik_test::LuaUnitFile U;
        U.Key = Key;
        U.Faction = Faction;
        U.ObjectName = Object;
        Tree.AddUnit(Key + ".lua", U);
    };
    Unit("cora", "CORE", "cora.s3o");
    Unit("corb", "CORE", "cora.s3o");
    Unit("armx", "ARM", "armx.s3o");
    Unit("tllx", "TLL", "tllx.s3o");

    SavedWindow Entry;
    Entry.Name = TechAUnitBrowserWindow::kRegistryName;
    Entry.X1 = kX1, Entry.Y1 = kY1, Entry.X2 = kX2, Entry.Y2 = kY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-unit-browser.json", {Entry}));
    tarvik_test::PixelBox List, View;
    ASSERT_TRUE(UnitE2EMeasure(List, View));
    ASSERT_GT(List.Bottom - List.Top, 20);
    ASSERT_GT(View.Right - View.Left, 200);

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       tarvik_test::WindowsArgs(TechAUnitBrowserWindow::kRegistryName, kWidth, kHeight));
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    ASSERT_TRUE(Desktop.WaitFor("TechA selected unit='")) << ReadFile(Output);
    const tarvik_test::DesktopWindow Window(Desktop.WaitForWindowId(), Dir);
    ASSERT_TRUE(Window.Ok());
    // The first Core unit in the index's order is selected first; the other one is next.
    const std::string Log = ReadFile(Output);
    const bool bAFirst = Log.find("TechA selected unit='cora'") != std::string::npos;
    const std::string Next = bAFirst ? "corb" : "cora";

    // The model turns: look again until the texture shows, up to a generous deadline.
    UnitE2ECounts Counts;
    const auto Shown = [&](const tarvik_test::RgbImage& Shot) {
        Counts = UnitE2ECount(Shot, View);
        return Counts.Texture > 20 && Counts.Clear * 5 > Counts.Total;
    };
    ASSERT_TRUE(Window.ShotUntil("unit-browser", Shown, 60s));
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/unit-browser.png";
    Window.KeepPng("unit-browser", "unit-browser");
    EXPECT_TRUE(std::filesystem::exists(Png));
    EXPECT_GT(Counts.Clear * 5, Counts.Total) << Counts.Clear << " of " << Counts.Total;
    EXPECT_GT(Counts.Texture, 20);

    // A click on the first row, then Down.
    const int RowX = (List.Left + List.Right) / 2;
    const int RowY = List.Top + 14;
    ASSERT_TRUE(Window.Click(RowX, RowY));
    RunShell("xdotool key --window " + Window.Id() + " Down");
    EXPECT_TRUE(Desktop.WaitFor("TechA selected unit='" + Next + "'", 30s)) << ReadFile(Output);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

} // namespace
