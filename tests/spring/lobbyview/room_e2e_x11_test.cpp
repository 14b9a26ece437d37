// The battle room as a person meets it: the scripted lobby server's runner plays
// tests/data/lobby/room.txt on 127.0.0.1, and tarvik_desktop with the "Vantrel" window runs
// on a private Xvfb over a sandboxed HOME whose settings hold the account, the runner's
// address, the content tree of tests/data/lobby/room-content (its map's terrain written here)
// and "Host" as the last room's host. The window logs in and rejoins that host's room by
// itself; xdotool then presses the room page's Ready toggle where the same window state,
// drawn in this process on the recording renderer at the desktop's window size (texts
// measured with the build's fonts, as the desktop measures them), put it. The
// transcript must complete (the ready status after the click), the desktop's output must not
// hold the script password or the account's password, the screenshot must show the players'
// colours as they chose them and a drawn map preview, and SIGTERM must end the desktop with 0.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "lobby_runner.h"
#include "lobbyview_fixture.h"
#include "shell/window_state_file.h"
#include "spring/localcontentscanner.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

constexpr int kRoomE2eWidth = 1600, kRoomE2eHeight = 1000;
// Where the session opens the window, NDC.
constexpr double kRoomE2eX1 = -0.9, kRoomE2eY1 = 0.88, kRoomE2eX2 = 0.9, kRoomE2eY2 = -0.92;
const char* const kRoomE2eUser = "tester";
const char* const kRoomE2ePassword = "room-pass-7";
// What the window logs as it answers the host's request for our status; from then on the
// runner waits 5 s at most for the ready status.
const char* const kRoomE2eAsked = "[Vantrel] assigned free player slot: team=4 ally=3";

// The players' colours as the room's players chose them, 0xRRGGBB; the transcript sends them
// as 0x00BBGGRR.
struct RoomE2ePlayer
{
    const char* Name;
    unsigned Wire;
    unsigned Rgb;
};
const RoomE2ePlayer kRoomE2ePlayers[] = {
    {"ferro", 1334015u, 0xFF5A14u},
    {"mirela", 15255584u, 0x20C8E8u},
    {"oskar", 16728256u, 0xC040FFu},
};

// The map preview's placeholder fills, as 8-bit values: the preview rectangle and the panel
// (alpha 0.92) over it.
const int kRoomE2eFlat[][3] = {{6, 8, 9}, {11, 8, 7}};

struct RoomE2ePixelRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// NDC of the drawable to its pixels, origin top-left.
int RoomE2ePixelX(double X)
{
    return int(std::lround((X + 1.0) * 0.5 * kRoomE2eWidth));
}
int RoomE2ePixelY(double Y)
{
    return int(std::lround((1.0 - Y) * 0.5 * kRoomE2eHeight));
}

// The lines the transcript has the server send before it waits for the client's last line
// (the ready status), in order.
std::vector<std::string> RoomE2eServerLines(const std::string& Transcript)
{
    std::vector<std::string> Lines, Pending;
    std::istringstream In(Transcript);
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("S: ", 0) == 0) {
            Pending.push_back(Line.substr(3));
        } else if (Line.rfind("C: ", 0) == 0) {
            Lines.insert(Lines.end(), Pending.begin(), Pending.end());
            Pending.clear();
        }
    }
    return Lines;
}

// Pixels of Shot inside Box whose colour lies within Tolerance of Rgb on every channel.
std::size_t RoomE2eCountColour(const tarvik_test::RgbImage& Shot, const RoomE2ePixelRect& Box, unsigned Rgb,
                               int Tolerance)
{
    const int R = int(Rgb >> 16 & 0xFF), G = int(Rgb >> 8 & 0xFF), B = int(Rgb & 0xFF);
    std::size_t Count = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X) {
            const unsigned char* P = &Shot.Rgb[3 * (std::size_t(Y) * Shot.Width + X)];
            Count += std::abs(P[0] - R) <= Tolerance && std::abs(P[1] - G) <= Tolerance && std::abs(P[2] - B) <= Tolerance;
        }
    return Count;
}

// The share of Box's pixels that are neither of the placeholder's flat fills.
double RoomE2eDrawnShare(const tarvik_test::RgbImage& Shot, const RoomE2ePixelRect& Box)
{
    std::size_t Drawn = 0, All = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Shot.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Shot.Width); ++X) {
            const unsigned char* P = &Shot.Rgb[3 * (std::size_t(Y) * Shot.Width + X)];
            bool bFlat = false;
            for (const auto& F : kRoomE2eFlat)
                bFlat = bFlat || (std::abs(P[0] - F[0]) <= 6 && std::abs(P[1] - F[1]) <= 6 && std::abs(P[2] - F[2]) <= 6);
            Drawn += !bFlat;
            ++All;
        }
    return All ? double(Drawn) / double(All) : 0.0;
}

std::size_t RoomE2eDistinctColours(const tarvik_test::RgbImage& Shot)
{
    std::set<unsigned> Colours;
    for (std::size_t i = 0; i + 2 < Shot.Rgb.size(); i += 3)
        Colours.insert(unsigned(Shot.Rgb[i]) << 16 | unsigned(Shot.Rgb[i + 1]) << 8 | Shot.Rgb[i + 2]);
    return Colours.size();
}

class room_e2e : public lobbyview_test::LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        if (HasFatalFailure())
            return;
        // The tree as committed, and the small fixture map's terrain in its map folder.
        std::error_code Error;
        fs::copy(tarvik_test::SourcePath("tests/data/lobby/room-content"), Content,
                 fs::copy_options::recursive, Error);
        ASSERT_FALSE(Error) << Error.message();
        for (const spring_test::MapArchiveEntry& Entry : spring_test::SmallMapArchiveEntries("glass_flats", false))
            if (Entry.Name.rfind("maps/", 0) == 0) {
                const fs::path Path = fs::path(Content) / "maps/glass_flats.sdd" / Entry.Name;
                fs::create_directories(Path.parent_path());
                tarvik_test::WriteFile(Path.string(), Entry.Data);
            }
        Transcript = ReadFile(tarvik_test::SourcePath("tests/data/lobby/room.txt"));
        ASSERT_FALSE(Transcript.empty());
    }

    // The room as the desktop's window will hold it: the content tree scanned, the
    // transcript's server lines applied, the view drawn over the window's content rectangle at
    // the desktop's drawable size. Where its Ready toggle and its map preview lie, in pixels.
    void MeasureRoom(int& ReadyX, int& ReadyY, RoomE2ePixelRect& Preview)
    {
        SpringLobbyWindow& W = *Window;
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        while (W.LocalScanQueued && std::chrono::steady_clock::now() < Deadline) {
            W.PollLocalContentScan();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(W.LocalScanQueued) << "the scan Init started did not end";
        W.Settings.Username = kRoomE2eUser;
        W.Settings.ContentPaths = {Content};
        W.ContentDb = springlobby::LocalContentScanner().Scan(W.Settings);
        ++W.LocalScanGeneration;
        for (const std::string& Line : RoomE2eServerLines(Transcript))
            W.ApplyProtocolLine(Line);
        ASSERT_EQ(W.CurrentBattleID, 12);
        ASSERT_EQ(W.ActiveTab, 4);
        const springlobby::BattleInfo* Battle = W.GetCurrentBattle();
        ASSERT_NE(Battle, nullptr);
        ASSERT_EQ(Battle->SyncStatus, springlobby::BattleSyncStatus::Ready) << "the content tree names the battle's "
                                                                              "engine, game and map";

        Screen.Width = kRoomE2eWidth;
        Screen.Height = kRoomE2eHeight;
        W.SetGeometry(kRoomE2eX1, kRoomE2eY1, kRoomE2eX2, kRoomE2eY2);
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        W.GetChildRectScaling(View, X1, Y1, X2, Y2);
        Draw(X1, Y1, X2, Y2);
        const std::vector<lobbyview_test::Hit> Ready = HitsOf(lobbyview_test::Action::LocalReady);
        ASSERT_FALSE(Ready.empty()) << "the room page draws the local Ready toggle";
        const lobbyview_test::Hit& Toggle = Ready.front();
        ReadyX = RoomE2ePixelX((Toggle.X1 + Toggle.X2) * 0.5);
        ReadyY = RoomE2ePixelY((Toggle.YTop + Toggle.YBottom) * 0.5);
        ASSERT_LT(View->MapViewerX1, View->MapViewerX2) << "the room page places the map preview";
        // Inside its frame lines.
        Preview.Left = RoomE2ePixelX(View->MapViewerX1) + 3;
        Preview.Right = RoomE2ePixelX(View->MapViewerX2) - 3;
        Preview.Top = RoomE2ePixelY(View->MapViewerYTop) + 3;
        Preview.Bottom = RoomE2ePixelY(View->MapViewerYBottom) - 3;
    }

    // The whole-program settings: the account, the runner, the content tree, no map mirror
    // and the last room's host.
    void WriteDesktopSettings(const std::string& Home, int Port) const
    {
        const fs::path Path = fs::path(Home) / ".config" / "tarvik" / "vantrel.json";
        fs::create_directories(Path.parent_path());
        nlohmann::json Root;
        Root["server_host"] = "127.0.0.1";
        Root["server_port"] = Port;
        Root["username"] = kRoomE2eUser;
        Root["password"] = kRoomE2ePassword;
        Root["content_paths"] = nlohmann::json::array({Content});
        Root["map_mirror_url"] = "";
        Root["last_battle_host"] = "Host";
        std::ofstream(Path) << Root.dump();
    }

    tarvik_test::TempDir ContentDir{"tarvik-room-e2e-content"};
    const std::string Content = ContentDir / "content";
    std::string Transcript;
};

TEST_F(room_e2e, TheRejoinedRoomShowsItsPlayersAndItsMapAndTheReadyToggleSendsTheStatus)
{
    int ReadyX = 0, ReadyY = 0;
    RoomE2ePixelRect Preview;
    MeasureRoom(ReadyX, ReadyY, Preview);
    if (HasFatalFailure())
        return;

    const std::string Artifacts = tarvik_test::BuildPath("artifacts");
    tarvik_test::DesktopSandbox Box("lobby-room-e2e", Artifacts);
    ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText();
    const tarvik_test::TempDir& Dir = Box.Dir;
    SavedWindow Entry;
    Entry.Name = "Vantrel";
    Entry.X1 = kRoomE2eX1, Entry.Y1 = kRoomE2eY1, Entry.X2 = kRoomE2eX2, Entry.Y2 = kRoomE2eY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-vantrel.json", {Entry}));

    const std::string TranscriptPath = Dir / "room.txt";
    std::ofstream(TranscriptPath) << Transcript;
    const std::string RunnerOut = Dir / "runner.out";
    lobbyview_test::LobbyRunner Runner(TranscriptPath, RunnerOut);
    ASSERT_GT(Runner.Pid, 0);
    const int Port = Runner.WaitForPort();
    ASSERT_GT(Port, 0) << Runner.Text();
    WriteDesktopSettings(Dir / "home", Port);

    const std::string Output = Dir / "desktop.out";
    tarvik_test::DesktopRun Desktop(
        tarvik_test::BuildPath("desktop"), Output,
        {"--window-size", std::to_string(kRoomE2eWidth) + "x" + std::to_string(kRoomE2eHeight), "--windows", "Vantrel"});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());

    // Logged in, back in the host's room, asked for our status: the toggle, at once, as the
    // runner waits a bounded time for the status.
    ASSERT_TRUE(Desktop.WaitFor(kRoomE2eAsked, 30s)) << ReadFile(Output) << Runner.Text();
    ASSERT_TRUE(tarvik_test::ClickInWindow(Window, ReadyX, ReadyY));

    // The preview is prepared on a worker: look again until a generous deadline.
    const std::string Shot = Dir / "lobby-room.ppm";
    std::optional<tarvik_test::RgbImage> Image;
    double Drawn = 0.0;
    for (const auto End = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < End;) {
        Image = tarvik_test::ScreenshotWindow(Window, Shot);
        ASSERT_TRUE(Image);
        Drawn = RoomE2eDrawnShare(*Image, Preview);
        if (Drawn > 0.2)
            break;
        std::this_thread::sleep_for(500ms);
    }
    const std::string Png = Artifacts + "/lobby-room.png";
    RunShell("convert ppm:" + Shot + " png:" + Png + " 2>/dev/null");
    EXPECT_TRUE(fs::exists(Png));
    EXPECT_GT(RoomE2eDistinctColours(*Image), 16u);
    EXPECT_GT(Drawn, 0.2) << "share of the map preview not in the placeholder's fills";
    const RoomE2ePixelRect Whole{0, 0, Image->Width, Image->Height};
    for (const RoomE2ePlayer& P : kRoomE2ePlayers)
        EXPECT_GE(RoomE2eCountColour(*Image, Whole, P.Rgb, 2), 20u)
            << P.Name << "'s swatch: wire " << P.Wire << " shown as 0x" << std::hex << P.Rgb;

    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
    // The client closed the connection: the runner reports its transcript.
    EXPECT_EQ(Runner.Wait(20s), 0) << Runner.Text();

    // The password the window made for the room, kept in its settings, went to the server only.
    const nlohmann::json Saved =
        nlohmann::json::parse(ReadFile(Dir / "home/.config/tarvik/vantrel.json"), nullptr, false);
    ASSERT_TRUE(Saved.is_object());
    const std::string ScriptPassword = Saved.value("last_script_password", "");
    ASSERT_FALSE(ScriptPassword.empty());
    std::vector<std::string> Logs = {Output};
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Dir / "runtime", Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file())
            Logs.push_back(It->path().string());
    for (const std::string& Path : Logs) {
        const std::string Text = ReadFile(Path);
        EXPECT_EQ(Text.find(ScriptPassword), std::string::npos) << "the script password in " << Path;
        EXPECT_EQ(Text.find(kRoomE2ePassword), std::string::npos) << "the account's password in " << Path;
    }
    EXPECT_TRUE(Saved.value("last_ready", false));
}

} // namespace
