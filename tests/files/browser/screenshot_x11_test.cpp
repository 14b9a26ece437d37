// The File Browser as a person meets it: tarvik_desktop opens it over a sandboxed HOME on a
// private Xvfb; a click on a fixture folder's node in the tree lists that folder, whose
// subfolders show in the directory colour; a double click on a file hands it to xdg-open.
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
#include "display.h"
#include "fake_opener.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using Image = tarvik_test::RgbImage;

constexpr int kWidth = 1600, kHeight = 1000;
// The tree's selected row and the list's directory text, in bytes.
constexpr int kSelectedRow[3] = {59, 97, 153};
constexpr int kDirectoryText[3] = {250, 237, 140};
// The list's column header.
constexpr int kListHeader[3] = {3, 36, 173};

struct Box
{
    int L, T, R, B, Count;
};
std::optional<Box> Find(const Image& Shot, const int (&C)[3], int Tolerance, int MinCount)
{
    Box Out{Shot.Width, Shot.Height, -1, -1, 0};
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            if (std::abs(Px[0] - C[0]) <= Tolerance && std::abs(Px[1] - C[1]) <= Tolerance &&
                std::abs(Px[2] - C[2]) <= Tolerance) {
                Out.L = std::min(Out.L, X), Out.T = std::min(Out.T, Y);
                Out.R = std::max(Out.R, X), Out.B = std::max(Out.B, Y);
                ++Out.Count;
            }
        }
    if (Out.Count < MinCount)
        return std::nullopt;
    return Out;
}

class screenshot : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        namespace fs = std::filesystem;
        // HOME sits between two fixture folders, so one of them is the tree row next to it.
        for (const char* Folder : {"alpha", "zeta"}) {
            const fs::path Base = fs::path(Dir.Path()) / Folder;
            fs::create_directories(Base / "gold-one");
            fs::create_directories(Base / "gold-two");
            std::ofstream(Base / "notes.txt") << "notes";
        }
        fs::create_directories(Dir / "home");
        fs::create_directories(Dir / "runtime/state");
        fs::create_directories(tarvik_test::BuildPath("artifacts"));
    }
    void Start()
    {
        const std::string Log = Dir / "desktop.log";
        const std::vector<std::string> Args = {"--window-size",
                                               std::to_string(kWidth) + "x" + std::to_string(kHeight), "--windows",
                                               "File Browser"};
        Run.emplace(tarvik_test::BuildPath("desktop"), Log, Args);
    }
    bool WaitForOutput(const std::string& Text, std::chrono::seconds Limit = 60s) { return Run->WaitFor(Text, Limit); }
    std::string WindowId() const { return Run->WindowId(); }
    bool Click(const std::string& Window, int X, int Y)
    {
        return RunShell("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) +
                        " sleep 0.3 click 1 sleep 0.6") == 0;
    }
    std::string Browsing(const std::string& Folder) const
    {
        return "GLFileSystemBrowser: Browsing " + std::filesystem::canonical(Dir / Folder).string() +
               " (3 entries, filter *).";
    }

    ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    TempDir Dir{"file-browser-screenshot"};
    ScopedEnv Home{"HOME", Dir / "home"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
    std::optional<tarvik_test::DesktopRun> Run;
};

TEST_F(screenshot, ClickingAFolderNodeListsIt)
{
    Start();
    ASSERT_TRUE(WaitForOutput("first frame after")) << ReadFile(Dir / "desktop.log");
    const std::string Home = std::filesystem::canonical(Dir / "home").string();
    ASSERT_TRUE(WaitForOutput("GLFileSystemBrowser: Browsing " + Home + " (0 entries, filter *)."))
        << ReadFile(Dir / "desktop.log");
    const std::string Window = WindowId();
    ASSERT_FALSE(Window.empty());
    std::this_thread::sleep_for(500ms);
    const std::optional<Image> First = tarvik_test::ScreenshotWindow(Window, Dir / "first.ppm");
    ASSERT_TRUE(First);
    ASSERT_EQ(First->Width, kWidth);
    // The home node is the selected row; "alpha" is the row above it, "zeta" the row below.
    const auto Selected = Find(*First, kSelectedRow, 3, 200);
    ASSERT_TRUE(Selected) << "no selected tree row";
    const int RowHeight = Selected->B - Selected->T + 1;
    const int X = (Selected->L + Selected->R) / 2;
    ASSERT_TRUE(Click(Window, X, Selected->B + RowHeight / 2 + 1));
    std::string Folder = "zeta";
    if (!WaitForOutput(Browsing(Folder), 10s)) {
        Folder = "alpha";
        ASSERT_TRUE(Click(Window, X, Selected->T - RowHeight / 2 - 1));
        ASSERT_TRUE(WaitForOutput(Browsing(Folder), 30s)) << ReadFile(Dir / "desktop.log");
    }
    RunShell("xdotool mousemove --window " + Window + " 5 5 sleep 0.6");
    const std::string Artifacts = tarvik_test::BuildPath("artifacts");
    const std::optional<Image> Second = tarvik_test::ScreenshotWindow(Window, Dir / "second.ppm");
    ASSERT_TRUE(Second);
    RunShell("convert ppm:" + (Dir / "second.ppm") + " png:" + Artifacts + "/file_browser.png 2>/dev/null");
    // The listed subfolders' names are drawn in the directory colour, right of the tree.
    const auto Gold = Find(*Second, kDirectoryText, 24, 20);
    ASSERT_TRUE(Gold) << "no directory names in the list";
    EXPECT_GT(Gold->L, Selected->R);
}

TEST_F(screenshot, DoubleClickingAFileHandsItToXdgOpen)
{
    std::ofstream(Dir / "home/notes.txt") << "notes";
    const tarvik_test::FakeOpener Opener(Dir / "opener");
    Start();
    ASSERT_TRUE(WaitForOutput("first frame after")) << ReadFile(Dir / "desktop.log");
    const std::string Home = std::filesystem::canonical(Dir / "home").string();
    ASSERT_TRUE(WaitForOutput("GLFileSystemBrowser: Browsing " + Home + " (1 entries, filter *)."))
        << ReadFile(Dir / "desktop.log");
    const std::string Window = WindowId();
    ASSERT_FALSE(Window.empty());
    // The file is the row just below the list's header; a loaded machine may take a while to
    // draw it.
    std::optional<Box> Header;
    for (int Try = 0; Try < 40 && !Header; ++Try) {
        std::this_thread::sleep_for(500ms);
        const std::optional<Image> Shot = tarvik_test::ScreenshotWindow(Window, Dir / "listed.ppm");
        ASSERT_TRUE(Shot);
        Header = Find(*Shot, kListHeader, 3, 2000);
    }
    ASSERT_TRUE(Header) << "no list header";
    const int X = Header->L + 60, Y = Header->B + 10;
    ASSERT_EQ(RunShell("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) +
                       " sleep 0.3 click --repeat 2 --delay 120 1"),
              0);
    EXPECT_EQ(Opener.WaitForRecord(), "1\n" + Home + "/notes.txt\n") << ReadFile(Dir / "desktop.log");
}

} // namespace
