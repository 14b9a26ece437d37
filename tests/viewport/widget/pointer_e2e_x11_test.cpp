// Selection and a move order as a person gives them: tarvik_desktop opens the "Viewport" window
// over a sandboxed HOME on a private Xvfb, a synthetic map is opened through "Open…" (the
// roster on it), xdotool drags a rectangle over the whole view and then right-clicks the
// map. The map turns on its own from a start not known outside, so the rectangle covers the
// whole view: it takes in every unit on the map whatever the turn, the twenty raiders among
// them. The status bar is compared with the same window drawn in-process with each text.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../viewport_window_e2e.h"
#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

constexpr const char* kPeOrderedText = "Selected units ordered to waypoint.";
// The map vehicle, two escorts, the Krog, the Pyro, twenty raiders and the aircraft.
constexpr int kPeMostUnits = 26;

std::string PeSelectedText(int Count)
{
    return std::to_string(Count) + " unit(s) selected. Right click to move.";
}

class pointer_e2e : public tarvik_test::DesktopTest
{
protected:
    pointer_e2e() : DesktopTest("viewport-pointer-e2e") {}
};

} // namespace

TEST_F(pointer_e2e, RectangleOverTheMapSelectsTheRaidersAndARightClickOrdersThem)
{
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "pointer_map", spring_test::TestMapSpec{});
    // Texts 0 to kPeMostUnits - 1: "N unit(s) selected…" for N = 1 to kPeMostUnits; then
    // "No units selected." and the order's text.
    std::vector<std::string> Texts;
    for (int N = 1; N <= kPeMostUnits; ++N)
        Texts.push_back(PeSelectedText(N));
    Texts.push_back("No units selected.");
    Texts.push_back(kPeOrderedText);
    int OpenX = 0, OpenY = 0;
    viewport_e2e::PixelRect Bar, View;
    std::vector<RgbImage> Expected;
    ASSERT_TRUE(viewport_e2e::WindowLayout(OpenX, OpenY, Bar, Texts, &Expected, &View));
    ASSERT_EQ(Expected.size(), Texts.size());
    ASSERT_GT(Bar.Right - Bar.Left, 100);
    ASSERT_GT(View.Right - View.Left, 200);
    ASSERT_GT(View.Bottom - View.Top, 200);
    // The bar's outer rows touch the view above it, which moves with the scene.
    Bar.Left += 2, Bar.Top += 2, Bar.Right -= 2, Bar.Bottom -= 2;
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", OpenX, OpenY, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);
    ASSERT_TRUE(Desktop.WaitFor("Spring vehicle initialized")) << ReadFile(Output);

    auto BarChanged = [&](const RgbImage& A, const RgbImage& B) { return tarvik_test::ChangedPixels(A, B, Bar); };
    // The index of the text whose in-process picture the bar of Image is nearest to.
    auto ShownText = [&](const RgbImage& Image, int& Distance) {
        int Best = -1;
        Distance = 1 << 30;
        for (std::size_t I = 0; I < Expected.size(); ++I) {
            const int D =
                viewport_e2e::DifferentPixels(Image, Expected[I], Bar, 48);
            if (D >= 0 && D < Distance)
                Distance = D, Best = int(I);
        }
        return Best;
    };
    auto ShotOnceChanged = [&](const char* Name, const RgbImage& Reference) {
        return Window.ShotOnceChanged(Name, Reference, Bar, 49);
    };
    // The load's own status text first settles.
    const RgbImage Before = viewport_e2e::ShotOnceBarIsStill(Window, Bar, "pointer-before");
    ASSERT_GT(Before.Width, 0) << "the status bar never stood still";

    // A left drag from near the view's top-left corner (clear of the navigation panel on the
    // right) to near its bottom-right one, with pauses so each step is a frame of its own.
    const int W = View.Right - View.Left, H = View.Bottom - View.Top;
    const int X1 = View.Left + W / 20, Y1 = View.Top + H / 20;
    const int X2 = View.Right - W / 20, Y2 = View.Bottom - H / 20;
    ASSERT_TRUE(Window.Drag(X1, Y1, X2, Y2));
    const RgbImage Selected = ShotOnceChanged("pointer-selected", Before);
    EXPECT_GE(BarChanged(Before, Selected), 50) << "no status text after the drag";
    int Distance = 0;
    const int SelectedIndex = ShownText(Selected, Distance);
    ASSERT_GE(SelectedIndex, 0);
    RecordProperty("selection_text", Texts[std::size_t(SelectedIndex)]);
    // Every raider is on the map, so the count is at least twenty, whatever else is.
    EXPECT_GE(SelectedIndex + 1, 20) << Texts[std::size_t(SelectedIndex)] << " (" << Distance << ")";
    EXPECT_LT(SelectedIndex, kPeMostUnits) << Texts[std::size_t(SelectedIndex)] << " (" << Distance << ")";
    // A second look shows the same text.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(BarChanged(Selected, Window.Shot("pointer-selected-again")), 0) << "the status bar changed by itself";

    // A right click (press and release at one point) in the middle of the view.
    const int CX = (View.Left + View.Right) / 2, CY = (View.Top + View.Bottom) / 2;
    ASSERT_TRUE(Window.Click(CX, CY, 3));
    const RgbImage Ordered = ShotOnceChanged("pointer-ordered", Selected);
    EXPECT_GE(BarChanged(Selected, Ordered), 50) << "no status text after the right click";
    const int OrderedIndex = ShownText(Ordered, Distance);
    ASSERT_GE(OrderedIndex, 0);
    EXPECT_EQ(Texts[std::size_t(OrderedIndex)], kPeOrderedText) << Distance;
    for (const char* Name : {"pointer-selected", "pointer-ordered"})
        Window.KeepPng(Name, std::string("viewport-") + Name);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
