// The map's "Rotate" toggle where a person meets it: the Viewport window opened as the desktop
// opens it (its default place and size, and maximised), a synthetic map loaded, the toggle
// found by its colour in the drawn frame and pressed and released in the middle of what shows
// of it. The click turns it off at once (its box turns from green to red, the map stops) and
// the next turns it on again; the whole toggle lies inside the view, clear of the status bar.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_desktop_events.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "viewport/glviewport.h"
#include "viewport/glviewportwindow.h"
#include "window_probe.h"

namespace {

struct RtBox
{
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    bool Found() const { return Right >= Left && Bottom >= Top; }
};

// The pixels of the toggle's body in Colour (within a few steps), in the lower right quarter
// of the screen; rows top to bottom.
RtBox RtFind(const tarvik_test::WindowProbe& Probe, int R, int G, int B)
{
    const std::vector<tarvik_test::RGBA8> Pixels = Probe.Pixels();
    const int W = Probe.Width(), H = Probe.Height();
    RtBox Box;
    for (int Y = H / 2; Y < H; ++Y)
        for (int X = W / 2; X < W; ++X) {
            const tarvik_test::RGBA8& P = Pixels[std::size_t(H - 1 - Y) * std::size_t(W) + std::size_t(X)];
            if (std::abs(P.R - R) > 6 || std::abs(P.G - G) > 6 || std::abs(P.B - B) > 6)
                continue;
            Box.Left = std::min(Box.Left, X), Box.Right = std::max(Box.Right, X);
            Box.Top = std::min(Box.Top, Y), Box.Bottom = std::max(Box.Bottom, Y);
        }
    return Box;
}

} // namespace

TEST(rotate_toggle, AClickOnWhatShowsOfItStopsAndRestartsTheTurn)
{
    tarvik_test::TempDir Dir{"tarvik-viewport-rotate"};
    const std::string Map = spring_test::WriteTestMap(Dir.Path(), "turning", spring_test::TestMapSpec{});
    for (const bool bMaximised : {false, true}) {
        SCOPED_TRACE(bMaximised ? "maximised" : "default size");
        tarvik_test::WindowProbe Probe(1280, 800);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        auto* Window = dynamic_cast<GLViewportWindow*>(Probe.Open(GLViewportWindow::kRegistryName));
        ASSERT_NE(Window, nullptr);
        if (bMaximised)
            Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
        GLViewport& View = *Window->Viewport();
        ASSERT_TRUE(Window->OpenPath(Map));
        for (int I = 0; I < 20 && !View.HasSpringMap(); ++I)
            Probe.Settle(200);
        ASSERT_TRUE(View.HasSpringMap());
        ASSERT_TRUE(View.bAutoRotateSpringMap);
        Probe.Draw();

        // The checked body (the pointer is elsewhere, so not the hover shade).
        const RtBox On = RtFind(Probe, 26, 140, 64);
        ASSERT_TRUE(On.Found()) << "no checked toggle drawn";
        double SX1 = 0, SYT = 0, SX2 = 0, SYB = 0;
        ASSERT_TRUE(Window->GetStatusBarRect(SX1, SYT, SX2, SYB));
        const int BarTop = int((1.0 - SYT) * 0.5 * Probe.Height());
        EXPECT_LT(On.Bottom, BarTop) << "the toggle runs under the status bar";
        const int X = (On.Left + On.Right) / 2, Y = (On.Top + On.Bottom) / 2;

        for (const bool bWanted : {false, true}) {
            Probe.Send({tarvik_test::PointerMove(X, Y)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, true)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, false)});
            EXPECT_EQ(View.bAutoRotateSpringMap, bWanted);
            // Away from the toggle, so that its plain colour shows.
            Probe.Send({tarvik_test::PointerMove(X - 400, Y - 300)});
            Probe.Draw();
            const RtBox Shown = bWanted ? RtFind(Probe, 26, 140, 64) : RtFind(Probe, 115, 51, 51);
            EXPECT_TRUE(Shown.Found()) << (bWanted ? "the toggle is not checked again" : "the toggle stays checked");
        }
        if (!bMaximised)
            Probe.SavePng("viewport-rotate-toggle");
    }
}
