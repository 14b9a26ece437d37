// The Commander as a person meets it: tarvik_desktop opens it over a small tree on a
// private Xvfb; both panes list their rows, the left title shows the active fill and the
// right the idle one; a click on a row of the right pane swaps the two fills.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;

constexpr int kWidth = 1600, kHeight = 1000;
// Title fills of the active and the idle pane, in bytes.
constexpr int kActive[3] = {5, 56, 209};
constexpr int kIdle[3] = {3, 28, 153};

using Image = tarvik_test::RgbImage;

// Bounding box of the pixels in a colour: left, top, right, bottom; nullopt for none.
struct Box
{
    int L, T, R, B, Count;
};
std::optional<Box> Find(const Image& Shot, const int (&C)[3])
{
    Box Out{Shot.Width, Shot.Height, -1, -1, 0};
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            if (std::abs(Px[0] - C[0]) <= 3 && std::abs(Px[1] - C[1]) <= 3 && std::abs(Px[2] - C[2]) <= 3) {
                Out.L = std::min(Out.L, X), Out.T = std::min(Out.T, Y);
                Out.R = std::max(Out.R, X), Out.B = std::max(Out.B, Y);
                ++Out.Count;
            }
        }
    if (Out.Count < 200)
        return std::nullopt;
    return Out;
}

class screenshot : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
        namespace fs = std::filesystem;
        fs::create_directories(Dir / "root/docs");
        fs::create_directories(Dir / "root/music");
        std::ofstream(Dir / "root/notes.txt") << "notes";
        std::ofstream(Dir / "root/.hidden") << "secret";
        std::ofstream(Dir / "root/medium.bin") << std::string(50 * 1024, 'm');
        {
            std::ofstream Big(Dir / "root/large.bin");
        }
        fs::resize_file(Dir / "root/large.bin", 3u * 1024u * 1024u);
    }
    void Start()
    {
        Run.emplace(tarvik_test::BuildPath("desktop"), Dir / "desktop.log",
                    tarvik_test::WindowsArgs("Commander", kWidth, kHeight, {"--project-root", Dir / "root"}));
    }

    tarvik_test::DesktopSandbox Sandbox{"commander-screenshot", tarvik_test::BuildPath("artifacts")};
    const TempDir& Dir = Sandbox.Dir;
    std::optional<tarvik_test::DesktopRun> Run;
};

TEST_F(screenshot, BothPanesAndTheActiveFillFollowsAClick)
{
    Start();
    const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Dir / "desktop.log");
    std::this_thread::sleep_for(500ms);
    const std::optional<Image> First = Window.TryShot("first");
    ASSERT_TRUE(First);
    Window.KeepPng("first", "commander_panel");
    ASSERT_EQ(First->Width, kWidth);
    const auto Active = Find(*First, kActive), Idle = Find(*First, kIdle);
    ASSERT_TRUE(Active) << "no active title fill";
    ASSERT_TRUE(Idle) << "no idle title fill";
    EXPECT_LT(Active->R, Idle->L) << "the left title is the active one";
    EXPECT_NEAR(Active->T, Idle->T, 2);

    // Second row of the right list: below the title, path, filter and mount rows (34, 40,
    // 40 and 42 px with 6 px gaps) and the list header (24 px), rows 24 px high.
    const int X = (Idle->L + Idle->R) / 2;
    const int Y = Idle->T + 34 + 6 + 40 + 6 + 40 + 6 + 42 + 6 + 24 + 24 + 12;
    ASSERT_TRUE(Window.Click(X, Y));
    // A loaded machine may draw the click's frame later than the click's last pause.
    std::optional<Box> Active2, Idle2;
    const auto Swapped = [&](const Image& Second) {
        Active2 = Find(Second, kActive), Idle2 = Find(Second, kIdle);
        return Active2 && Idle2 && Idle2->R < Active2->L;
    };
    ASSERT_TRUE(Window.ShotUntil("second", Swapped, 30s, 250ms));
    Window.KeepPng("second", "commander_panel_clicked");
    ASSERT_TRUE(Active2 && Idle2);
    EXPECT_LT(Idle2->R, Active2->L) << "after the click the right title is the active one";
}

} // namespace
