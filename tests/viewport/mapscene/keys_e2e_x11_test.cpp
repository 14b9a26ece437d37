// The jet-effect key as a person presses it: tarvik_desktop opens the "Viewport" window over a
// sandboxed HOME on a private Xvfb, a synthetic map is opened through "Open…" (ground and
// air units on), and F6 pressed with xdotool switches the exhaust effects off and, pressed
// again, on: the window's status bar changes with each press, compared on screenshots before,
// between and after. The key is held for a while, as a finger holds it: the scene reads the
// keyboard once per frame, and a press and release inside one frame would read as no press.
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

constexpr const char* kOffText = "Jet exhaust effects off.";
constexpr const char* kOnText = "Jet exhaust effects on.";

class keys_e2e : public tarvik_test::DesktopTest
{
protected:
    keys_e2e() : DesktopTest("viewport-keys-e2e") {}
};

} // namespace

TEST_F(keys_e2e, F6SwitchesTheJetEffectsOffAndOn)
{
    const std::string Map = spring_test::WriteTestMap(Dir / "home", "keys_map", spring_test::TestMapSpec{});
    int OpenX = 0, OpenY = 0;
    viewport_e2e::PixelRect Bar;
    // The two texts as the window draws them, to tell which one the desktop shows.
    std::vector<RgbImage> Expected;
    ASSERT_TRUE(viewport_e2e::WindowLayout(OpenX, OpenY, Bar, {kOffText, kOnText}, &Expected));
    ASSERT_GT(Bar.Right - Bar.Left, 100);
    ASSERT_GT(Bar.Bottom - Bar.Top, 8);
    // The bar's outer rows touch the view above it, which moves with the scene.
    Bar.Left += 2, Bar.Top += 2, Bar.Right -= 2, Bar.Bottom -= 2;
    ASSERT_TRUE(viewport_e2e::PlaceViewportWindow(Dir));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output, viewport_e2e::ViewportDesktopArgs());
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    auto Run = [&](const std::string& Args) { return Window.Xdotool(Args); };
    const std::string Failure = viewport_e2e::OpenMapThroughDialog(Map, Dir / "home", OpenX, OpenY, Window);
    ASSERT_TRUE(Failure.empty()) << Failure;
    ASSERT_TRUE(Desktop.WaitFor("Viewport: map '" + Map + "' loaded", 60s)) << ReadFile(Output);

    auto BarChanged = [&](const RgbImage& A, const RgbImage& B) { return tarvik_test::ChangedPixels(A, B, Bar); };
    // Which of the two texts the bar of a screenshot is nearer to: 0 off, 1 on.
    auto ShownText = [&](const RgbImage& Image, int& OffDistance, int& OnDistance) {
        OffDistance = viewport_e2e::DifferentPixels(Image, Expected[0], Bar, 48);
        OnDistance = viewport_e2e::DifferentPixels(Image, Expected[1], Bar, 48);
        return OffDistance < OnDistance ? kOffText : kOnText;
    };
    int OffDistance = 0, OnDistance = 0;
    // Until the bar shows something other than Reference (a loaded machine may be slow to draw).
    auto ShotOnceChanged = [&](const char* Name, const RgbImage& Reference) {
        return Window.ShotOnceChanged(Name, Reference, Bar, 49);
    };
    // The load's own status text first settles.
    const RgbImage Before = viewport_e2e::ShotOnceBarIsStill(Window, Bar, "keys-before");
    ASSERT_GT(Before.Width, 0) << "the status bar never stood still";
    // Held until the bar changed: the viewport reads the key's state once a frame, and a slow
    // frame of a loaded machine must see it down (the test's display does not repeat a held
    // key). The picture that showed the change.
    auto PressF6 = [&](const char* Name, const RgbImage& Reference) {
        EXPECT_TRUE(Run("keydown F6"));
        RgbImage Shown = ShotOnceChanged(Name, Reference);
        EXPECT_TRUE(Run("keyup F6"));
        return Shown;
    };

    const RgbImage Off = PressF6("keys-off", Before);
    EXPECT_GE(BarChanged(Before, Off), 50) << "no status text after the first press";
    EXPECT_STREQ(ShownText(Off, OffDistance, OnDistance), kOffText) << OffDistance << " / " << OnDistance;
    // A second look shows the same text.
    std::this_thread::sleep_for(500ms);
    const RgbImage Again = Window.Shot("keys-off-again");
    EXPECT_EQ(BarChanged(Off, Again), 0) << "the status bar changed without a press";

    const RgbImage On = PressF6("keys-on", Off);
    EXPECT_GE(BarChanged(Off, On), 50) << "no status text after the second press";
    EXPECT_STREQ(ShownText(On, OffDistance, OnDistance), kOnText) << OffDistance << " / " << OnDistance;
    Window.KeepPng("keys-on", "viewport-keys");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
