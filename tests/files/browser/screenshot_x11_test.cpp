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
#include "fake_opener.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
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
        ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
        namespace fs = std::filesystem;
        // HOME sits between two fixture folders, so one of them is the tree row next to it.
        for (const char* Folder : {"alpha", "zeta"}) {
            const fs::path Base = fs::path(Dir.Path()) / Folder;
            fs::create_directories(Base / "gold-one");
            fs::create_directories(Base / "gold-two");
            std::ofstream(Base / "notes.txt") << "notes";
        }
    }
    void Start()
    {
        Run.emplace(tarvik_test::BuildPath("desktop"), Dir / "desktop.log",
                    tarvik_test::WindowsArgs("File Browser", kWidth, kHeight));
    }
    bool WaitForOutput(const std::string& Text, std::chrono::seconds Limit = 60s) { return Run->WaitFor(Text, Limit); }
    std::string Browsing(const std::string& Folder) const
    {
        return "GLFileSystemBrowser: Browsing " + std::filesystem::canonical(Dir / Folder).string() +
               " (3 entries, filter *).";
    }

    tarvik_test::DesktopSandbox Sandbox{"file-browser-screenshot", tarvik_test::BuildPath("artifacts")};
    const TempDir& Dir = Sandbox.Dir;
    std::optional<tarvik_test::DesktopRun> Run;
};

TEST_F(screenshot, ClickingAFolderNodeListsIt)
{
    Start();
    ASSERT_TRUE(WaitForOutput("first frame after")) << ReadFile(Dir / "desktop.log");
    const std::string Home = std::filesystem::canonical(Dir / "home").string();
    ASSERT_TRUE(WaitForOutput("GLFileSystemBrowser: Browsing " + Home + " (0 entries, filter *)."))
        << ReadFile(Dir / "desktop.log");
    const tarvik_test::DesktopWindow Window(Run->WaitForWindowId(), Dir);
    ASSERT_TRUE(Window.Ok());
    std::this_thread::sleep_for(500ms);
    const std::optional<Image> First = Window.TryShot("first");
    ASSERT_TRUE(First);
    ASSERT_EQ(First->Width, kWidth);
    // The home node is the selected row; "alpha" is the row above it, "zeta" the row below.
    const auto Selected = Find(*First, kSelectedRow, 3, 200);
    ASSERT_TRUE(Selected) << "no selected tree row";
    const int RowHeight = Selected->B - Selected->T + 1;
    const int X = (Selected->L + Selected->R) / 2;
    ASSERT_TRUE(Window.Click(X, Selected->B + RowHeight / 2 + 1));
    std::string Folder = "zeta";
    if (!WaitForOutput(Browsing(Folder), 10s)) {
        Folder = "alpha";
        ASSERT_TRUE(Window.Click(X, Selected->T - RowHeight / 2 - 1));
        ASSERT_TRUE(WaitForOutput(Browsing(Folder), 30s)) << ReadFile(Dir / "desktop.log");
    }
    Window.MoveTo(5, 5);
    std::this_thread::sleep_for(600ms);
    const std::optional<Image> Second = Window.TryShot("second");
    ASSERT_TRUE(Second);
    Window.KeepPng("second", "file_browser");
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
    const tarvik_test::DesktopWindow Window(Run->WaitForWindowId(), Dir);
    ASSERT_TRUE(Window.Ok());
    // The file is the row just below the list's header; a loaded machine may take a while to
    // draw it.
    std::optional<Box> Header;
    const auto Listed = [&](const Image& Shot) { return (Header = Find(Shot, kListHeader, 3, 2000)).has_value(); };
    ASSERT_TRUE(Window.ShotUntil("listed", Listed, 20s, 500ms));
    ASSERT_TRUE(Header) << "no list header";
    const int X = Header->L + 60, Y = Header->B + 10;
    ASSERT_TRUE(Window.MoveTo(X, Y));
    ASSERT_TRUE(Window.Xdotool("sleep 0.3 click --repeat 2 --delay 120 1"));
    EXPECT_EQ(Opener.WaitForRecord(), "1\n" + Home + "/notes.txt\n") << ReadFile(Dir / "desktop.log");
}

} // namespace
