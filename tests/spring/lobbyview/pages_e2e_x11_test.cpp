// The lobby as a person meets it: the scripted lobby server's runner on 127.0.0.1 and
// tarvik_desktop with the "Vantrel" window on a private Xvfb over a sandboxed HOME whose
// settings name the runner. Keys sent to the window connect ("c"), log in as the default
// user "guest" without a password ("l") and show the Chat page ("3"); the server then says
// channel lines with a link and a mention and opens three battles. The runner's transcript
// must complete, the Chat page's screenshot must show the link's purple, "4" must show the
// Battles page, and SIGTERM must end the desktop with 0.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "lobby_runner.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

// The login, the channel with a link and a mention, and three open battles.
const std::string kPagesE2eTranscript = std::string(R"(S: TASSERVER 0.38 * 8201 0
C: LOGIN guest 1B2M2Y8AsgTpgAmY7PhCfg== 0 * *
S: ACCEPTED guest
C: MYSTATUS 0
C: JOIN main
C: CHANNELS
S: ADDUSER bob DE 0 Vantrel
S: ADDUSER alice DE 0 Vantrel
S: ADDUSER carol DE 0 Vantrel
S: ADDUSER dave DE 0 Vantrel
S: JOIN main
S: CLIENTS main guest bob
S: SAID main bob the rules: https://springrts.com/wiki/Battle_Guide read them guest
S: SAID main bob welcome to the lobby
)") + "S: BATTLEOPENED 101 0 0 alice 10.0.0.5 8452 16 0 0 17\tSpring\t105.1.1\tDune Sea v2\tRoom one\tTechA 1.0\n"
                                       "S: BATTLEOPENED 102 0 0 carol 10.0.0.6 8452 8 1 0 18\tSpring\t105.1.1\tComet Catcher\tTeams\tTechA 1.0\n"
                                       "S: BATTLEOPENED 103 0 0 dave 10.0.0.7 8452 4 0 0 19\tSpring\t104.0\tThrone\tFFA\tBA 12\n"
                                       "N: 300\n";

// Pixels close to the link colour (0.78, 0.38, 1.0).
std::size_t PagesE2eLinkPixels(const tarvik_test::RgbImage& Shot)
{
    std::size_t Count = 0;
    for (std::size_t i = 0; i + 2 < Shot.Rgb.size(); i += 3)
        Count += std::abs(Shot.Rgb[i] - 199) <= 24 && std::abs(Shot.Rgb[i + 1] - 97) <= 24 && Shot.Rgb[i + 2] >= 220;
    return Count;
}

class pages_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"lobby-pages-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
};

TEST_F(pages_e2e, ChatPageShowsTheServersLinesAfterKeyboardLogin)
{
    const std::string Transcript = Dir / "transcript.txt";
    std::ofstream(Transcript) << kPagesE2eTranscript;
    const std::string RunnerOut = Dir / "runner.out";
    lobbyview_test::LobbyRunner Runner(Transcript, RunnerOut);
    ASSERT_GT(Runner.Pid, 0);
    const int Port = Runner.WaitForPort();
    ASSERT_GT(Port, 0) << ReadFile(RunnerOut);

    // The runner's address, no map mirror; the default user "guest" without a password, so
    // the window waits for the keys.
    const std::filesystem::path Settings = std::filesystem::path(Dir / "home") / ".config" / "tarvik" / "vantrel.json";
    std::filesystem::create_directories(Settings.parent_path());
    nlohmann::json Root;
    Root["server_host"] = "127.0.0.1";
    Root["server_port"] = Port;
    Root["map_mirror_url"] = "";
    std::ofstream(Settings) << Root.dump();

    const std::string Output = Dir / "desktop.out";
    tarvik_test::DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                                    {"--window-size", "1600x1000", "--windows", "Vantrel"});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    // A key at a time, with time for the connection and the greeting between them.
    ASSERT_EQ(RunShell("xdotool windowfocus --sync " + Window + " sleep 0.5 key --clearmodifiers c sleep 2"
                       " key --clearmodifiers l sleep 2 key --clearmodifiers 3 sleep 1"),
              0);

    const std::string Shot = Dir / "lobby-chat.ppm";
    std::optional<tarvik_test::RgbImage> Image;
    std::size_t Purple = 0;
    for (const auto End = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < End;) {
        Image = tarvik_test::ScreenshotWindow(Window, Shot);
        ASSERT_TRUE(Image);
        Purple = PagesE2eLinkPixels(*Image);
        if (Purple > 20)
            break;
        std::this_thread::sleep_for(500ms);
    }
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/lobby-chat.png";
    RunShell("convert ppm:" + Shot + " png:" + Png + " 2>/dev/null");
    EXPECT_GT(Purple, 20u) << "the link's colour on the Chat page";
    std::set<unsigned> Colours;
    for (std::size_t i = 0; i + 2 < Image->Rgb.size(); i += 3)
        Colours.insert(unsigned(Image->Rgb[i]) << 16 | unsigned(Image->Rgb[i + 1]) << 8 | Image->Rgb[i + 2]);
    EXPECT_GT(Colours.size(), 16u);
    EXPECT_TRUE(std::filesystem::exists(Png));

    // "4" shows the Battles page with the three battles.
    ASSERT_EQ(RunShell("xdotool windowfocus --sync " + Window + " sleep 0.3 key --clearmodifiers 4 sleep 1.5"), 0);
    const std::string BattlesShot = Dir / "lobby-battles.ppm";
    const std::optional<tarvik_test::RgbImage> Battles = tarvik_test::ScreenshotWindow(Window, BattlesShot);
    ASSERT_TRUE(Battles);
    const std::string BattlesPng = std::string(tarvik_test::BuildPath("artifacts")) + "/lobby-battles-e2e.png";
    RunShell("convert ppm:" + BattlesShot + " png:" + BattlesPng + " 2>/dev/null");
    std::set<unsigned> BattleColours;
    for (std::size_t i = 0; i + 2 < Battles->Rgb.size(); i += 3)
        BattleColours.insert(unsigned(Battles->Rgb[i]) << 16 | unsigned(Battles->Rgb[i + 1]) << 8 | Battles->Rgb[i + 2]);
    EXPECT_GT(BattleColours.size(), 16u);
    EXPECT_LT(PagesE2eLinkPixels(*Battles), Purple) << "the Chat page's link is gone";
    EXPECT_TRUE(std::filesystem::exists(BattlesPng));

    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
    // The client closed the connection: the runner reports its transcript.
    EXPECT_EQ(Runner.Wait(20s), 0) << ReadFile(RunnerOut);
}

} // namespace
