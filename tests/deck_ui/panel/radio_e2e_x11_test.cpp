// Internet radio as a person meets it: tarvik_desktop --windows DIDuro on a private Xvfb and a
// private PipeWire session, with a station list of three stations on a loopback ICY server.
// xdotool clicks "Radio" and double-clicks the first station, which connects to the station
// and starts it; the screenshot of the deck in radio mode is
// build/test-artifacts/deck-radio.png.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck/diduro_radio.h"
#include "deck_e2e.h"
#include "desktop_run.h"
#include "icy_server.h"
#include "pipewire_peer.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::RunShell;

class radio_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }
    tarvik_test::DesktopSandbox Sandbox{"tarvik-deck-radio-e2e", tarvik_test::BuildPath("artifacts")};
};

} // namespace

TEST_F(radio_e2e, RadioModePlaysTheFirstStation)
{
    std::string Error;
    tarvik_test::PipeWirePeer Peer;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    const std::string Mp3 = Sandbox.Dir / "station.mp3";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=1000:d=10:sample_rate=44100 -ac 2 -c:a "
                       "libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3 '" + Mp3 + "'"),
              0);
    std::ifstream In(Mp3, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    tarvik_test::IcyServer Station(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()));
    ASSERT_TRUE(Station.Start(&Error)) << Error;

    DIDuroRadioStationStore Store;
    for (const char* Name : {"Loopback One", "Loopback Two", "Loopback Three"})
        Store.Stations.push_back({Name, Station.StreamUrl("/" + std::string(Name).substr(9)), "Test", "", false, ""});
    ASSERT_TRUE(Store.Save(Sandbox.Dir / "runtime/diduro/radio_stations.json", &Error)) << Error;

    ASSERT_TRUE(deck_e2e::PlaceDeckNearlyFullScreen(Sandbox.Dir.Path()));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", deck_e2e::DeckArgs());
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();

    // "Radio" is the rightmost control of the tab row near the deck's top; the row's height
    // follows the theme, so the click walks down the right edge until the deck says so.
    ASSERT_TRUE(deck_e2e::ClickDownUntil(Run, Window, 1200, 50, 160, 8, "DIDuro: Internet Radio mode."))
        << Run.Output();

    // The station list fills the left column below its header: the first row is the first
    // one a double-click walking down from the header reaches.
    ASSERT_TRUE(deck_e2e::DoubleClickDownUntil(Run, Window, 200, 150, 330, 6, "DIDuro: Radio connecting: "))
        << Run.Output();
    EXPECT_TRUE(Run.WaitFor("DIDuro: Radio connecting: Loopback One", 1s)) << Run.Output();
    const auto Deadline = std::chrono::steady_clock::now() + 30s;
    while (Station.Connections() == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_GE(Station.Connections(), 1);
    EXPECT_NE(Station.Requests().front().find("GET /One"), std::string::npos) << Station.Requests().front();

    const auto Drawn = [](const tarvik_test::RgbImage& Shot) { return tarvik_test::DistinctColours(Shot) > 16; };
    const std::optional<tarvik_test::RgbImage> Shot = Window.ShotUntil("deck-radio", Drawn, 20s, 500ms);
    ASSERT_TRUE(Shot) << Run.Output();
    EXPECT_GT(tarvik_test::DistinctColours(*Shot), 16u);
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();

    // Playing stamped the first station, and the list was saved with all three.
    DIDuroRadioStationStore Saved;
    ASSERT_TRUE(Saved.Load(Sandbox.Dir / "runtime/diduro/radio_stations.json", &Error)) << Error;
    ASSERT_EQ(Saved.Stations.size(), 3u);
    EXPECT_FALSE(Saved.Stations[0].LastPlayedTimestamp.empty());
    EXPECT_TRUE(Saved.Stations[1].LastPlayedTimestamp.empty());
}
