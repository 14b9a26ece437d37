// A refused station in the deck over the real media service, on a private PipeWire session's
// null sink: a loopback ICY station serves the 144-byte WAVE whose INFO list claims 2 GB, and
// the deck shows the refusal as an error, whole on the status bar, without retrying it or
// calling it playing; the next station, an MP3 one, plays.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../deck/audio_files.h"
#include "deck/desktop_media_service.h"
#include "deck_panel_service.h"
#include "icy_server.h"
#include "riff_bytes.h"
#include "temp_dir.h"
#include "widgets/gllabel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using StreamState = DesktopMediaService::RadioStreamState;
using tarvik_test::IcyServer;

class radio_refusal : public deck_panel_test::DeckServiceTest
{
protected:
    // Frames of the deck until Done holds or Seconds pass; false then.
    bool FramesUntil(const std::function<bool()>& Done, std::chrono::seconds Seconds)
    {
        for (const auto Until = std::chrono::steady_clock::now() + Seconds; !Done();) {
            if (std::chrono::steady_clock::now() > Until)
                return false;
            RenderFrame();
            Strips.push_back(Panel->pNowPlayingLabel->sText);
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    StreamState State() { return Service->GetRadioStreamSnapshot().State; }

    std::vector<std::string> Strips; // the strip's state word at every frame
};

std::vector<std::uint8_t> Bytes(const std::string& Text) { return {Text.begin(), Text.end()}; }

} // namespace

TEST_F(radio_refusal, ARefusedStationEndsInErrorAndTheNextStationPlays)
{
    const std::string WavText = tarvik_test::ClaimingInfoWav();
    ASSERT_EQ(WavText.size(), 144u);
    IcyServer Claiming(Bytes(WavText));
    std::string Error;
    ASSERT_TRUE(Claiming.Start(&Error)) << Error;
    const std::string Mp3 = Dir / "station.mp3";
    ASSERT_TRUE(deck_test::MakeLoopableMp3(Mp3, "sine=f=1000:d=10:sample_rate=44100"));
    IcyServer Station(Bytes(tarvik_test::ReadFile(Mp3)));
    ASSERT_TRUE(Station.Start(&Error)) << Error;

    Service = std::make_unique<DesktopMediaService>(nullptr, Dir / "waveform_cache");
    DIDuroPanel& Deck = MakePanel(Service.get());
    std::vector<std::string> Status;
    Deck.SignalStatusChanged.connect([&Status](std::string Text) { Status.push_back(Text); });
    const std::string Url = Claiming.StreamUrl("/stream.wav");
    Deck.RadioStore.Stations = {{Url, Url, "", "", false, ""}, {"Loopback", Station.StreamUrl(), "", "", false, ""}};
    Deck.SelectedRadioStationIndex = 0;
    Deck.SetRadioMode(true);

    Deck.PlaySelectedRadioStation();
    EXPECT_EQ(Status.back(), "Radio connecting: " + Url);
    ASSERT_TRUE(
        FramesUntil([&] { return State() == StreamState::Error || State() == StreamState::Reconnecting; }, 30s));
    const std::string Refusal = "Radio stream refused: its header claims 2048 MB";
    const DesktopMediaService::RadioStreamSnapshot Refused = Service->GetRadioStreamSnapshot();
    EXPECT_EQ(Refused.State, StreamState::Error);
    EXPECT_EQ(Refused.Error, Refusal);
    EXPECT_EQ(Refused.ReconnectAttempt, 0);
    RenderFrame(); // the frame that takes the report over
    // Three seconds more (a retry would come after two): no retry, nothing else said.
    const std::size_t Said = Status.size();
    FramesUntil([] { return false; }, 3s);
    EXPECT_EQ(Claiming.Connections(), 1);
    EXPECT_EQ(State(), StreamState::Error);
    EXPECT_EQ(Status.size(), Said);
    EXPECT_EQ(Status.back(), "Radio error: " + Refusal);
    for (const std::string& Text : Status)
        EXPECT_EQ(Text.find("reconnecting"), std::string::npos) << Text;
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Radio error:");
    EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, Url);
    EXPECT_EQ(Deck.pBrowserHeader->sText, "Radio: Error | retry 0/300 | " + Refusal);

    // The real station after it.
    Deck.SelectedRadioStationIndex = 1;
    Strips.clear();
    Deck.PlaySelectedRadioStation();
    ASSERT_TRUE(FramesUntil([&] { return State() == StreamState::Playing; }, 60s)) << Status.back();
    RenderFrame();
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Now playing:");
    EXPECT_EQ(Status.back(), "Radio playing: Loopback");
    EXPECT_EQ(Service->GetRadioStreamSnapshot().Error, "");
    EXPECT_EQ(std::count(Strips.begin(), Strips.end(), "Radio error:"), 0) << "the last station's error stays behind";
    EXPECT_GE(Station.Connections(), 1);
    Deck.StopRadioPlayback();
    EXPECT_EQ(Status.back(), "Radio stopped.");
}
