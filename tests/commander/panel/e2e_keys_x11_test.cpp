// The Commander's keys end to end: tarvik_desktop on a private Xvfb with a sandboxed HOME,
// driven only with xdotool keys: Tab to the right pane, copy a file into the left pane's
// directory with F5 and Return, make a directory there with F7, and delete it for good with
// Shift+F8 once the lightning effect has played; F4 hands a file to xdg-open.
#include <chrono>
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
#include "poll_until.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik_test::PollUntil;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;

class e2e_keys : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText();
        fs::create_directories(Dir / "a");
        std::string Bytes;
        for (int i = 0; i < 100000; ++i)
            Bytes.push_back(char(i * 13 % 251));
        std::ofstream(Dir / "f.txt", std::ios::binary) << Bytes;
    }
    void Start()
    {
        Desktop.emplace(tarvik_test::BuildPath("desktop"), Sandbox / "desktop.log",
                        tarvik_test::WindowsArgs("Commander", 1600, 1000, {"--project-root", Dir / "a"}));
    }
    // The window as a person sees it, kept for review.
    static void Shot(const tarvik_test::DesktopWindow& Window)
    {
        if (Window.TryShot("keys"))
            Window.KeepPng("keys", "commander_keys");
    }
    // Keys to the window, one after the other with time for a frame between them.
    static int Keys(const tarvik_test::DesktopWindow& Window, const std::vector<std::string>& Names)
    {
        std::string Command;
        for (const std::string& Name : Names)
            Command += " sleep 0.4 key --clearmodifiers " + Name;
        return Window.Xdotool(Command + " sleep 0.4") ? 0 : 1;
    }

    // <dir> holds only "a" and f.txt, as the keys expect; home and runtime lie elsewhere.
    TempDir Dir{"commander-keys"};
    tarvik_test::DesktopSandbox Box{"commander-keys-home", tarvik_test::BuildPath("artifacts")};
    const TempDir& Sandbox = Box.Dir;
    std::optional<tarvik_test::DesktopRun> Desktop;
};

TEST_F(e2e_keys, CopyMakeDirectoryAndDeleteWithKeysOnly)
{
    Start();
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Sandbox);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Sandbox / "desktop.log");
    std::this_thread::sleep_for(500ms);

    // The right pane lists <dir>: "..", "a", "f.txt".
    ASSERT_EQ(Keys(Window, {"Tab", "Down", "Down", "F5", "Return"}), 0);
    Shot(Window);
    ASSERT_TRUE(PollUntil([&] { return fs::exists(Dir / "a/f.txt") && fs::file_size(Dir / "a/f.txt") == 100000; }))
        << ReadFile(Sandbox / "desktop.log");
    EXPECT_TRUE(ReadFile(Dir / "a/f.txt") == ReadFile(Dir / "f.txt"));
    std::this_thread::sleep_for(500ms);
    Shot(Window);

    ASSERT_EQ(Keys(Window, {"Tab", "F7", "Return"}), 0);
    ASSERT_TRUE(PollUntil([&] { return fs::is_directory(Dir / "a/new-directory"); }))
        << ReadFile(Sandbox / "desktop.log");

    ASSERT_EQ(Keys(Window, {"shift+F8", "Return"}), 0);
    EXPECT_TRUE(PollUntil([&] { return !fs::exists(Dir / "a/new-directory"); })) << ReadFile(Sandbox / "desktop.log");
    EXPECT_TRUE(fs::exists(Dir / "a/f.txt"));
    EXPECT_FALSE(fs::exists(Sandbox / "home/.local/share/Trash/files/new-directory"));
}

TEST_F(e2e_keys, F4HandsTheFileToXdgOpen)
{
    const tarvik_test::FakeOpener Opener(Sandbox / "opener");
    Start();
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Sandbox);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Sandbox / "desktop.log");
    std::this_thread::sleep_for(500ms);
    // The right pane lists <dir>: "..", "a", "f.txt"; F4 is the Commander's before the
    // desktop's own F4 (the debug overlay).
    ASSERT_EQ(Keys(Window, {"Tab", "Down", "Down", "F4"}), 0);
    EXPECT_EQ(Opener.WaitForRecord(), "1\n" + fs::canonical(Dir / "f.txt").string() + "\n")
        << ReadFile(Sandbox / "desktop.log");
    EXPECT_EQ(ReadFile(Sandbox / "desktop.log").find("debug draw o"), std::string::npos) << "the overlay took F4";
}

} // namespace
