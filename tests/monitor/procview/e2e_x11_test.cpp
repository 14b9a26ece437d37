// The process viewer as a person meets it: tarvik_desktop opens "DOZaz" over a sandboxed
// HOME on a private Xvfb, with the real sampler on the real /proc and the real renderer,
// placed through its window-state entry so that the test knows its area. The charts move;
// Space freezes the picture; M re-sorts the frozen list by memory. The last picture is kept
// as build/test-artifacts/process-viewer.png.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;
using tarvik_test::RunShell;
using tarvik_test::TempDir;

constexpr int kWidth = 1400, kHeight = 900;
// At least the window's minimum size (1100 x 720 pixels).
constexpr double kX1 = -0.9, kY1 = 0.85, kX2 = 0.9, kY2 = -0.92;

struct Area
{
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The window's rectangle in pixels, a few pixels inside its border.
Area WindowArea()
{
    const int Left = int(std::lround((kX1 + 1.0) * 0.5 * kWidth)) + 4;
    const int Top = int(std::lround((1.0 - kY1) * 0.5 * kHeight)) + 4;
    const int Right = int(std::lround((kX2 + 1.0) * 0.5 * kWidth)) - 4;
    const int Bottom = int(std::lround((1.0 - kY2) * 0.5 * kHeight)) - 4;
    return {Left, Top, Right - Left, Bottom - Top};
}

// The area's pixels, row by row.
std::string Crop(const RgbImage& Image, const Area& Where)
{
    std::string Out;
    for (int Y = Where.Y; Y < Where.Y + Where.Height && Y < Image.Height; ++Y) {
        const std::size_t Start = (std::size_t(Y) * Image.Width + Where.X) * 3;
        Out.append(reinterpret_cast<const char*>(Image.Rgb.data()) + Start, std::size_t(Where.Width) * 3);
    }
    return Out;
}

// Pixels within Tolerance of a colour given in 0..1.
int CountNear(const std::string& Pixels, double R, double G, double B, int Tolerance = 24)
{
    const int TR = int(std::lround(R * 255)), TG = int(std::lround(G * 255)), TB = int(std::lround(B * 255));
    int Count = 0;
    for (std::size_t I = 0; I + 2 < Pixels.size(); I += 3) {
        const int PR = static_cast<unsigned char>(Pixels[I]), PG = static_cast<unsigned char>(Pixels[I + 1]),
                  PB = static_cast<unsigned char>(Pixels[I + 2]);
        if (std::abs(PR - TR) <= Tolerance && std::abs(PG - TG) <= Tolerance && std::abs(PB - TB) <= Tolerance)
            ++Count;
    }
    return Count;
}

class e2e : public tarvik_test::DesktopTest
{
protected:
    e2e() : DesktopTest("procview-e2e") {}
    std::unique_ptr<DesktopRun> Start() const { return StartDesktop(tarvik_test::WindowsArgs("DOZaz", kWidth, kHeight)); }
    // The window's area now; empty when the capture failed.
    std::string Capture(const tarvik_test::DesktopWindow& Window)
    {
        const auto Shot = Window.TryShot("shot");
        if (!Shot || Shot->Width < kWidth || Shot->Height < kHeight)
            return std::string();
        return Crop(*Shot, WindowArea());
    }
    // Two captures apart; whether they are equal is asked of Wanted, tried a few times, since
    // a loaded machine may still be drawing an earlier change. A change is waited for by frames
    // drawn (each sample draws one; a loaded machine may draw none in a second), stillness by
    // a second of the clock (a still window draws no frame to count).
    bool CapturesAreEqual(const DesktopRun& Desktop, const tarvik_test::DesktopWindow& Window, bool bWanted)
    {
        for (int Attempt = 0; Attempt < 4; ++Attempt) {
            const std::string First = Capture(Window);
            if (bWanted)
                std::this_thread::sleep_for(1s);
            else if (!Desktop.WaitForFrames(2))
                return false;
            const std::string Second = Capture(Window);
            if (!First.empty() && !Second.empty() && (First == Second) == bWanted)
                return true;
        }
        return false;
    }
    std::string Log() const { return ReadFile(Output); }
};

TEST_F(e2e, ChartsMoveSpaceFreezesAndMSortsByMemory)
{
    SavedWindow Viewer;
    Viewer.Name = "DOZaz";
    Viewer.X1 = kX1, Viewer.Y1 = kY1, Viewer.X2 = kX2, Viewer.Y2 = kY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-dozaz.json", {Viewer}));

    auto Desktop = Start();
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << Log();
    // Focus, then a click on the CPU panel (left column, nowhere near a process button) so the
    // viewer is the desktop's active window; the pointer then leaves the viewer.
    const Area Where = WindowArea();
    const std::string CpuPanel = std::to_string(Where.X + 60) + " " + std::to_string(Where.Y + 80);
    ASSERT_TRUE(Window.Xdotool("sleep 0.5 mousemove --sync --window " + Window.Id() + " " + CpuPanel +
                               " sleep 0.3 click 1 sleep 0.3 mousemove --window " + Window.Id() + " 2 2 sleep 0.5"));

    EXPECT_TRUE(CapturesAreEqual(*Desktop, Window, false)) << "the charts move while sampling";

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " space sleep 1.5"), 0);
    EXPECT_TRUE(CapturesAreEqual(*Desktop, Window, true)) << "paused sampling freezes the picture";
    const std::string Paused = Capture(Window);

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " m sleep 1.5"), 0);
    std::string Sorted = Capture(Window);
    for (int Attempt = 0; Attempt < 5 && (Sorted.empty() || Sorted == Paused); ++Attempt) {
        std::this_thread::sleep_for(1s);
        Sorted = Capture(Window);
    }
    EXPECT_FALSE(Sorted.empty());
    EXPECT_NE(Sorted, Paused) << "M sorts the frozen list by memory";

    // The picture for review, and what it must show: many colours, panel titles, labels and
    // values in their colours.
    RunShell("convert ppm:" + (Dir / "shot.ppm") + " -crop " + std::to_string(Where.Width) + "x" +
             std::to_string(Where.Height) + "+" + std::to_string(Where.X) + "+" + std::to_string(Where.Y) +
             " +repage png:" + std::string(tarvik_test::BuildPath("artifacts")) + "/process-viewer.png 2>/dev/null");
    std::set<unsigned> Colours;
    for (std::size_t I = 0; I + 2 < Sorted.size(); I += 3)
        Colours.insert(unsigned(static_cast<unsigned char>(Sorted[I])) << 16 |
                       unsigned(static_cast<unsigned char>(Sorted[I + 1])) << 8 |
                       static_cast<unsigned char>(Sorted[I + 2]));
    EXPECT_GT(Colours.size(), 16u);
    EXPECT_GT(CountNear(Sorted, 1.0, 0.05, 0.04), 50) << "panel titles";
    EXPECT_GT(CountNear(Sorted, 1.0, 0.95, 0.02), 50) << "values";
    EXPECT_GT(CountNear(Sorted, 0.08, 1.0, 0.2), 50) << "labels";
    EXPECT_GT(CountNear(Sorted, 0.38, 1.0, 0.08), 10) << "the first process row";

    // Every process is still there: the click on the CPU panel sent no signal.
    EXPECT_EQ(Log().find("Sent SIG"), std::string::npos);
    EXPECT_EQ(Desktop->Stop(), 0) << Log();
}

} // namespace
