// The "Video Tiling" window as a person meets it: tarvik_desktop --video clip.mkv --windows
// "Video Tiling" on a private Xvfb, the clip 40 s of magenta. The main output and the tiles
// (their still frame at 30 s) show it; a right click on tile A opens the tile menu over the
// tile; SIGTERM ends the desktop with status 0. Screenshots (xwd, read with ImageMagick) are
// kept under build/test-artifacts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kScreenWidth = 1024, kScreenHeight = 640;

bool IsMagenta(const Image& Shot, int X, int Y)
{
    const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
    return Px[0] > 220 && Px[1] < 40 && Px[2] > 220;
}

int MagentaPixels(const Image& Shot)
{
    int Count = 0;
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X)
            Count += IsMagenta(Shot, X, Y);
    return Count;
}

struct Box
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Tile A's picture: the first wide magenta run of the topmost row that has one, down to where
// its middle column stops being magenta.
std::optional<Box> FindTileA(const Image& Shot)
{
    for (int Y = 0; Y < Shot.Height / 2; ++Y) {
        int X = 0;
        while (X < Shot.Width && !IsMagenta(Shot, X, Y))
            ++X;
        if (X == Shot.Width)
            continue;
        Box B;
        B.Top = Y, B.Left = X;
        while (X < Shot.Width && IsMagenta(Shot, X, Y))
            ++X;
        B.Right = X - 1;
        const int Middle = (B.Left + B.Right) / 2;
        int Bottom = Y;
        while (Bottom + 1 < Shot.Height && IsMagenta(Shot, Middle, Bottom + 1))
            ++Bottom;
        B.Bottom = Bottom;
        // A stray pixel (an edge blended with magenta) is no picture.
        if (B.Right - B.Left >= 20 && B.Bottom - B.Top >= 10)
            return B;
    }
    return std::nullopt;
}

int DifferingPixels(const Image& A, const Image& B, const Box& In)
{
    int Count = 0;
    for (int Y = In.Top; Y <= In.Bottom; ++Y)
        for (int X = In.Left; X <= In.Right; ++X) {
            const size_t I = (size_t(Y) * size_t(A.Width) + size_t(X)) * 3;
            Count += std::abs(A.Rgb[I] - B.Rgb[I]) + std::abs(A.Rgb[I + 1] - B.Rgb[I + 1]) +
                         std::abs(A.Rgb[I + 2] - B.Rgb[I + 2]) >
                     60;
        }
    return Count;
}

class e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    // Screenshots until Condition holds on one (generous: Mesa starts slowly on a loaded
    // machine), each kept as build/test-artifacts/<Name>.png; the last one either way.
    template <typename Fn>
    std::optional<Image> ShotUntil(const std::string& Name, Fn Condition, std::chrono::seconds Limit = 60s)
    {
        return Window.ShotUntil(Name, Condition, Limit, 200ms);
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-tiling-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir, true};
};

} // namespace

TEST_F(e2e, ShowsTheVideoInTilesAndOpensTheTileMenu)
{
    const std::string Clip = Sandbox.Dir / "clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=320x180:r=25:d=40 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 '" + Clip + "'"),
              0);
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Video Tiling", kScreenWidth, kScreenHeight, {"--video", Clip}));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();

    // The main output and the five tiles: magenta over at least a twentieth of the screen,
    // and tile A's picture in the top strip.
    const auto Shown = [](const Image& S) {
        return MagentaPixels(S) * 20 >= S.Width * S.Height && FindTileA(S).has_value();
    };
    const std::optional<Image> Before = ShotUntil("video-tiling", Shown);
    ASSERT_TRUE(Before);
    ASSERT_TRUE(Shown(*Before)) << "magenta pixels: " << MagentaPixels(*Before) << "; log:\n" << Run.Output();
    const Box TileA = *FindTileA(*Before);
    EXPECT_LT(TileA.Right, kScreenWidth / 3) << "tile A sits at the left of the strip";
    EXPECT_LT(TileA.Bottom, kScreenHeight / 3);

    // A right click in the tile's upper left opens the menu there, over the tile.
    const int ClickX = TileA.Left + (TileA.Right - TileA.Left) / 4;
    const int ClickY = TileA.Top + (TileA.Bottom - TileA.Top) / 4;
    std::optional<Image> Menu;
    const auto MenuShown = [&](const Image& S) { return DifferingPixels(*Before, S, TileA) > 200; };
    for (int Attempt = 0; Attempt < 3 && !(Menu && MenuShown(*Menu)); ++Attempt) {
        ASSERT_TRUE(Window.Click(ClickX, ClickY, 3));
        Menu = ShotUntil("video-tiling-menu", MenuShown, 20s);
    }
    ASSERT_TRUE(Menu);
    EXPECT_GT(DifferingPixels(*Before, *Menu, TileA), 200) << "no menu over tile A; log:\n" << Run.Output();

    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
