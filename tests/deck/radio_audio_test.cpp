// Internet radio against a scripted ICY station on the loopback and against ffmpeg's own
// HTTP server, played on a private PipeWire session's null sink: states, station metadata,
// reconnects, stop while connecting, decoder failure, refused URLs and redirects.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include "audio_files.h"
#include "build_paths.h"
#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "icy_server.h"
#include "peak_slack.h"
#include "riff_bytes.h"
#include "pipewire_peer.h"
#include "services/media_chunk_sizes.h"
#include "wait_until.h"
#include "temp_dir.h"

using tarvik_test::IcyServer;
using State = DIDuroAudioPlayer::StreamState;
using Clock = std::chrono::steady_clock;
namespace da = DIDuroAudio;

using deck_test::SleepMs;
using deck_test::WaitUntil;

namespace {

// Every state report, in order.
struct Reports
{
    struct Report
    {
        State S;
        DIDuroAudioPlayer::StreamInfo Info;
        std::string Message;
    };
    std::mutex Lock;
    std::vector<Report> All;

    DIDuroAudioPlayer::StreamStatusCallback Callback()
    {
        return [this](State S, const DIDuroAudioPlayer::StreamInfo& Info, const std::string& Message) {
            std::lock_guard<std::mutex> Guard(Lock);
            All.push_back({S, Info, Message});
        };
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> Guard(Lock);
        std::string Out;
        for (const Report& R : All)
            Out += std::to_string(static_cast<int>(R.S)) + " #" + std::to_string(R.Info.ReconnectAttempt) + " " +
                   R.Message + "\n";
        return Out;
    }
    std::vector<Report> Copy()
    {
        std::lock_guard<std::mutex> Guard(Lock);
        return All;
    }
    bool Has(const std::function<bool(const Report&)>& Match)
    {
        std::lock_guard<std::mutex> Guard(Lock);
        for (const Report& R : All)
            if (Match(R))
                return true;
        return false;
    }
    bool Saw(State S)
    {
        return Has([S](const Report& R) { return R.S == S; });
    }
    bool SawMessage(const std::string& Message)
    {
        return Has([&](const Report& R) { return R.Message == Message; });
    }
};

// A stream refused for what its bytes claim ends in Error with the reason after one connection:
// the same bytes would give the same refusal, so it is not retried.
void ExpectRefusedOnce(Reports& Seen, DIDuroAudioPlayer& Player, const IcyServer& Server, const std::string& Refusal)
{
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished() || Seen.Saw(State::Reconnecting); })) << Seen.Text();
    ASSERT_FALSE(Seen.Saw(State::Reconnecting)) << Seen.Text();
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); })) << Seen.Text();
    const auto All = Seen.Copy();
    ASSERT_FALSE(All.empty());
    EXPECT_EQ(All.front().S, State::Connecting);
    EXPECT_EQ(All.back().S, State::Error) << Seen.Text();
    EXPECT_EQ(All.back().Message, Refusal);
    EXPECT_EQ(All.back().Info.ReconnectAttempt, 0);
    EXPECT_EQ(Player.LastError(), Refusal);
    EXPECT_FALSE(Player.IsPlaying());
    EXPECT_EQ(Server.Connections(), 1);
}

// Shortens the 2 s pause between reconnects for one test.
struct QuickRetries
{
    int Saved = da::RadioRetryStepMs.exchange(5);
    ~QuickRetries() { da::RadioRetryStepMs.store(Saved); }
};

std::vector<std::uint8_t> ReadBytes(const std::string& Path)
{
    const std::string Text = tarvik_test::ReadFile(Path);
    return std::vector<std::uint8_t>(Text.begin(), Text.end());
}

class radio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
        ASSERT_TRUE(deck_test::MakeLoopableMp3(Mp3, "sine=f=1000:d=10:sample_rate=44100"));
        Station = std::make_unique<IcyServer>(ReadBytes(Mp3));
        ASSERT_TRUE(Station->Start(&Error)) << Error;
    }

    void TearDown() override
    {
        Player.Stop();
        if (Station)
            Station->Stop();
    }

    void Play(const std::string& Url)
    {
        std::string Message = "untouched";
        ASSERT_TRUE(Player.PlayStream(Url, Log.Callback(), &Message));
        EXPECT_EQ(Message, "");
    }

    tarvik_test::TempDir Temp{"tarvik-radio"};
    const std::string Mp3 = Temp / "station.mp3";
    tarvik_test::PipeWirePeer Peer;
    std::unique_ptr<IcyServer> Station;
    Reports Log;
    DIDuroAudioPlayer Player;
};

} // namespace

TEST_F(radio, ConnectsBuffersAndPlaysWithTheStationsMetadata)
{
    IcyServer::Script Script;
    Script.TitleEveryBlocks = 3;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    ASSERT_TRUE(WaitUntil([&] { return Log.Saw(State::Playing); }));
    // The title changes as the station plays; the change is reported.
    ASSERT_TRUE(WaitUntil([&] {
        return Log.Has([](const Reports::Report& R) { return R.Info.NowPlaying == "Second Song"; });
    }));
    EXPECT_TRUE(Player.IsPlaying());
    EXPECT_EQ(Player.CurrentSeconds(), 0.0); // no length, no position
    EXPECT_EQ(Player.DurationSeconds(), 0.0);
    Player.SeekToSeconds(5); // no effect on a stream
    EXPECT_FALSE(Player.CopySpectrumSamples().empty());
    Player.Stop();

    const auto All = Log.Copy();
    ASSERT_GE(All.size(), 4u);
    EXPECT_EQ(All[0].S, State::Connecting);
    EXPECT_EQ(All[0].Message, "");
    EXPECT_EQ(All[1].S, State::Buffering);
    EXPECT_EQ(All.back().S, State::Stopped);
    EXPECT_EQ(All.back().Message, "");
    // Buffering until Playing, Playing after; never back.
    bool Playing = false;
    for (std::size_t Index = 1; Index + 1 < All.size(); ++Index) {
        if (All[Index].S == State::Playing)
            Playing = true;
        EXPECT_EQ(All[Index].S, Playing ? State::Playing : State::Buffering) << Index;
    }
    const DIDuroAudioPlayer::StreamInfo& Info = All[All.size() - 2].Info;
    EXPECT_EQ(Info.IcyName, "Tarvik Test Radio");
    EXPECT_EQ(Info.IcyGenre, "Test Tones");
    EXPECT_EQ(Info.IcyBitrate, "128");
    EXPECT_EQ(Info.IcyUrl, "http://radio.example/");
    EXPECT_EQ(Info.Codec, "mp3");
    EXPECT_NE(Info.Format.find("MP2/3"), std::string::npos) << Info.Format;
    EXPECT_EQ(Info.SampleRate, 44100);
    EXPECT_EQ(Info.Channels, 2);
    EXPECT_EQ(Info.BitRate, 128000);
    EXPECT_EQ(Info.ReconnectAttempt, 0);
    EXPECT_EQ(Info.MaxReconnectAttempts, 300);
    // The title reports carry the local time of the change.
    const std::regex ClockText("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]");
    bool SawFirst = false;
    for (const auto& R : All) {
        if (R.Info.NowPlaying.empty()) {
            EXPECT_EQ(R.Info.LastMetadataTime, "");
            continue;
        }
        SawFirst |= R.Info.NowPlaying == "First Song";
        EXPECT_TRUE(std::regex_match(R.Info.LastMetadataTime, ClockText)) << R.Info.LastMetadataTime;
    }
    EXPECT_TRUE(SawFirst);
    // The request asked for metadata and named the client.
    const auto Requests = Station->Requests();
    ASSERT_FALSE(Requests.empty());
    EXPECT_NE(Requests[0].find("Icy-MetaData: 1\r\n"), std::string::npos) << Requests[0];
    EXPECT_NE(Requests[0].find("User-Agent: DIDuro/1.0\r\n"), std::string::npos) << Requests[0];
    EXPECT_TRUE(Player.HasFinished());
    EXPECT_FALSE(Player.IsPlaying());
}

TEST_F(radio, UpperCaseIcyHeadersAreFound)
{
    IcyServer::Script Script;
    Script.UpperCaseHeaders = true;
    Script.Name = "Capital Radio";
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    ASSERT_TRUE(WaitUntil([&] {
        return Log.Has([](const Reports::Report& R) { return R.S == State::Buffering; });
    }));
    EXPECT_TRUE(Log.Has([](const Reports::Report& R) { return R.Info.IcyName == "Capital Radio"; }));
    EXPECT_TRUE(Log.Has([](const Reports::Report& R) { return R.Info.IcyBitrate == "128"; }));
}

TEST_F(radio, ClosedConnectionIsRetriedAndTheCountGoesOn)
{
    QuickRetries Quick;
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::CloseAfter;
    Script.AfterBytes = 64000; // about 4 s of audio: enough to start playing
    Script.RefuseAfterClose = true;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    // FFmpeg's HTTP layer first reconnects on its own (the "reconnect" options); once the
    // station refuses those too it gives up with an I/O error.
    const std::string Broken = da::AvErrorText(AVERROR(EIO));
    ASSERT_TRUE(WaitUntil([&] { return Log.SawMessage("retry 1/300: " + Broken); }, 120)) << Log.Text();
    // The station is back: the next connection plays and is closed again.
    Station->SetScript(Script);
    ASSERT_TRUE(WaitUntil([&] { return Log.Has([](const Reports::Report& R) {
        return R.S == State::Reconnecting && R.Info.ReconnectAttempt >= 2; }); }, 120)) << Log.Text();
    // A successful connection in between does not reset the count.
    const auto All = Log.Copy();
    int LastAttempt = 0;
    bool Reconnected = false;
    for (const auto& R : All) {
        EXPECT_GE(R.Info.ReconnectAttempt, LastAttempt);
        LastAttempt = R.Info.ReconnectAttempt;
        Reconnected |= R.S == State::Buffering && R.Info.ReconnectAttempt == 1;
    }
    EXPECT_TRUE(Reconnected);
    EXPECT_TRUE(Log.Saw(State::Playing));
    // A broken connection is not a failure of the player.
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_GE(Station->Connections(), 2);
}

TEST_F(radio, RefusedConnectionsAreRetried)
{
    QuickRetries Quick;
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::Refuse;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    const std::string Refused = "Failed to open radio stream: Connection refused";
    ASSERT_TRUE(WaitUntil([&] { return Log.SawMessage("retry 1/300: " + Refused); })) << Log.Text();
    EXPECT_EQ(Player.LastError(), Refused);
    EXPECT_TRUE(Player.IsPlaying());
    EXPECT_FALSE(Log.Saw(State::Buffering));
}

TEST_F(radio, StopWhileConnectingCancelsTheOpen)
{
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::Mute;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    ASSERT_TRUE(WaitUntil([&] { return Log.Saw(State::Connecting) && Station->Connections() > 0; }));
    SleepMs(300);
    const auto Start = Clock::now();
    Player.Stop();
    // Broken off by the interrupt callback, well within the 3 s I/O timeout.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - Start).count(), 2.5);
    EXPECT_EQ(Player.LastError(), "Radio stream open cancelled.");
    const auto All = Log.Copy();
    ASSERT_FALSE(All.empty());
    EXPECT_EQ(All.back().S, State::Stopped);
    EXPECT_TRUE(Player.HasFinished());
}

TEST_F(radio, OnlyNetworkUrlsAreOpened)
{
    const std::string Refusal = "Radio stream URL must start with http:// or https://.";
    const std::string Cases[] = {"file://" + Mp3, Mp3, "concat:" + Mp3 + "|" + Mp3, "pipe:0", "data:audio/mpeg;base64,AAAA",
                                 "udp://127.0.0.1:9", "ftp://127.0.0.1/x.mp3", "httpx://host/", "http:/one-slash"};
    for (const std::string& Url : Cases) {
        std::string Message;
        EXPECT_FALSE(Player.PlayStream(Url, Log.Callback(), &Message)) << Url;
        EXPECT_EQ(Message, Refusal) << Url;
        EXPECT_FALSE(Player.IsPlaying());
        EXPECT_FALSE(Player.HasFinished());
    }
    std::string Message;
    EXPECT_FALSE(Player.PlayStream("", Log.Callback(), &Message));
    EXPECT_EQ(Message, "No radio stream URL entered.");
    EXPECT_TRUE(Log.Copy().empty()); // no thread ever reported
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_TRUE(da::IsRadioUrlScheme("HTTP://Example/"));
    EXPECT_TRUE(da::IsRadioUrlScheme("hTtPs://example/"));

    // A station that redirects to a local file opens nothing.
    QuickRetries Quick;
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::Redirect;
    Script.RedirectTo = "file://" + Mp3;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    ASSERT_TRUE(WaitUntil([&] {
        return Log.Has([](const Reports::Report& R) { return R.S == State::Reconnecting && R.Info.ReconnectAttempt >= 2; });
    }));
    Player.Stop();
    EXPECT_FALSE(Log.Saw(State::Buffering));
    EXPECT_FALSE(Log.Saw(State::Playing));
    EXPECT_EQ(Player.LastError().rfind("Failed to open radio stream: ", 0), 0u) << Player.LastError();
    EXPECT_GE(Station->Connections(), 2);
}

TEST_F(radio, ThrowingCallbackDoesNotStopPlayback)
{
    std::atomic<int> Calls{0};
    std::atomic<int> Blocks{0};
    Player.SetAudioPCMCallback([&](const float*, int, int Rate, int Channels, std::int64_t) {
        if (Rate == 48000 && Channels == 2)
            ++Blocks;
    });
    ASSERT_TRUE(Player.PlayStream(
        Station->StreamUrl(),
        [&](State, const DIDuroAudioPlayer::StreamInfo&, const std::string&) {
            ++Calls;
            throw std::runtime_error("consumer failed");
        },
        nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Calls.load() >= 3 && Blocks.load() > 50; }));
    EXPECT_TRUE(Player.IsPlaying());
    EXPECT_FALSE(Player.HasFinished());
    EXPECT_EQ(Player.LastError(), "");
    Player.Stop(); // before the counters the callbacks use go away
}

TEST_F(radio, PlaysFromFfmpegsOwnHttpServer)
{
    QuickRetries Quick;
    // A free port for ffmpeg's single-client server.
    int Port = 0;
    {
        const int Probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
        socklen_t Length = sizeof(Address);
        ::getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Length);
        Port = ntohs(Address.sin_port);
        ::close(Probe);
    }
    const std::string Url = "http://127.0.0.1:" + std::to_string(Port) + "/live.mp3";
    tarvik_test::PeerProcess Server;
    std::string Error;
    ASSERT_TRUE(Server.Start({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-i", Mp3, "-c",
                              "copy", "-f", "mp3", "-headers", "icy-name: Listen Radio\r\n", "-listen", "1", Url},
                             Peer.Environment(), Temp / "ffmpeg-server.log", &Error))
        << Error;
    tarvik_test::SinkRecorder Recorder(Peer, Temp / "sink.wav");
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;
    // Frames handed to the output: a loaded machine may start playing well after "Playing".
    std::atomic<std::int64_t> TappedFrames{0};
    Player.SetAudioPCMCallback(
        [&](const float*, int Frames, int, int, std::int64_t) { TappedFrames += Frames; });

    // Until ffmpeg listens the connection is refused and retried.
    Play(Url);
    ASSERT_TRUE(WaitUntil([&] { return Log.Saw(State::Playing); })) << tarvik_test::ReadFile(Temp / "ffmpeg-server.log");
    EXPECT_TRUE(Log.Has([](const Reports::Report& R) { return R.Info.IcyName == "Listen Radio"; }));
    SleepMs(1500);
    // Two seconds handed over, so the sink holds whole tenths of a second of the tone.
    ASSERT_TRUE(WaitUntil([&] { return TappedFrames.load() >= 2 * 48000; }));
    SleepMs(300);
    Player.Stop();
    ASSERT_TRUE(Recorder.Stop());
    Server.Stop();

    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    double Loudest = 0;
    for (std::size_t First = 0; First + 4800 <= Audio.Frames(); First += 4800)
        Loudest = std::max(Loudest, tarvik_test::ToneAmplitude(Audio, 0, 1000, First, 4800));
    // lavfi's sine has amplitude 1/8.
    EXPECT_GT(Loudest, 0.08);
}

namespace {

// A WAV stream as a station sends it: a head of unknown length (16-bit PCM claiming Rate and
// Channels), then Frames frames of a ramp; the station loops the bytes, head and all.
std::vector<std::uint8_t> WavStream(std::uint32_t Rate, std::uint16_t Channels, std::uint32_t Frames)
{
    using tarvik_test::Le32;
    const std::uint32_t Align = 2u * Channels;
    const std::string Format = Le32(1u | std::uint32_t(Channels) << 16) + Le32(Rate) + Le32(Rate * Align) +
                               Le32(Align | 16u << 16); // PCM, channels, rates, frame bytes, 16 bits
    std::string Samples;
    for (std::uint32_t i = 0; i < Frames * Align; ++i)
        Samples.push_back(static_cast<char>(i * 7));
    const std::string Bytes = "RIFF" + Le32(0xffffffffu) + "WAVE" + tarvik_test::RiffChunk("fmt ", 16, Format) +
                              tarvik_test::RiffChunk("data", 0xffffffffu, Samples);
    return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end());
}

} // namespace

// A station whose stream claims a rate the player does not convert (below 1 kHz or above
// 768 kHz) or too many channels is refused with the reason and not retried, and never plays;
// one at 1 kHz plays. A peer sets nothing the desktop allocates: the 92-byte head at
// 2 Hz took the player to 133 MB before.
TEST_F(radio, AStationsRateOrChannelsOutsideThePlayersAreRefusedWithTheReason)
{
    QuickRetries Quick;
    const long PeakBefore = tarvik_test::PeakResidentKb();
    const auto NotSupported = [](int Rate) {
        return "Audio sample rate " + std::to_string(Rate) + " Hz is not supported (1000 Hz to 768 kHz).";
    };
    struct Case
    {
        const char* Name;
        std::vector<std::uint8_t> Head;
        std::string Expected; // empty: plays
    };
    const Case Cases[] = {
        {"1 Hz", WavStream(1, 1, 349), NotSupported(1)},
        {"2 Hz, the 92-byte head", WavStream(2, 1, 24), NotSupported(2)},
        {"6 Hz stereo", WavStream(6, 2, 600), NotSupported(6)},
        {"999 Hz", WavStream(999, 1, 4000), NotSupported(999)},
        {"768001 Hz", WavStream(768001, 1, 4000), NotSupported(768001)},
        {"255 channels", WavStream(48000, 255, 64), "Too many audio channels: 255 (at most 32)."},
        {"1 kHz", WavStream(1000, 1, 200000), ""},
    };
    ASSERT_EQ(Cases[1].Head.size(), 92u);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        IcyServer Wav(C.Head);
        std::string Error;
        ASSERT_TRUE(Wav.Start(&Error)) << Error;
        Reports Seen;
        std::atomic<std::int64_t> Tapped{0};
        Player.SetAudioPCMCallback([&](const float*, int Frames, int, int, std::int64_t) { Tapped += Frames; });
        ASSERT_TRUE(Player.PlayStream(Wav.StreamUrl(), Seen.Callback(), &Error));
        if (C.Expected.empty()) {
            EXPECT_TRUE(WaitUntil([&] { return Seen.Saw(State::Playing) && Tapped.load() >= 48000; })) << Seen.Text();
            EXPECT_EQ(Player.LastError(), "");
        } else {
            ExpectRefusedOnce(Seen, Player, Wav, C.Expected);
            EXPECT_FALSE(Seen.Saw(State::Buffering));
            EXPECT_EQ(Tapped.load(), 0);
        }
        Player.Stop();
        Player.SetAudioPCMCallback(nullptr);
        Wav.Stop();
    }
    EXPECT_LT(tarvik_test::PeakResidentKb() - PeakBefore, 64L * 1024 + tarvik_test::kSanitizedPeakSlackKb);
}

TEST_F(radio, GarbageEndsWithADecodeError)
{
    QuickRetries Quick;
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::Garbage;
    Script.AfterBytes = 64000; // plays first, then turns to noise bytes
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    ASSERT_TRUE(WaitUntil([&] { return Player.HasFinished(); }, 120)) << Log.Text();
    const auto All = Log.Copy();
    ASSERT_FALSE(All.empty());
    EXPECT_EQ(All.back().S, State::Error) << Log.Text();
    EXPECT_EQ(All.back().Message.rfind("Radio decode failed: ", 0), 0u) << All.back().Message;
    EXPECT_EQ(Player.LastError(), All.back().Message);
    EXPECT_TRUE(Log.Saw(State::Playing)) << "the good bytes played";
    EXPECT_FALSE(Log.Saw(State::Reconnecting)) << "a decoder error is not retried";
    EXPECT_FALSE(Player.IsPlaying());
}

TEST_F(radio, RetriesRunOutAfterThreeHundred)
{
    // No pause between attempts and one immediate reconnect inside FFmpeg: all 301 attempts
    // in seconds, with the count and the messages of the real path.
    const int SavedStep = da::RadioRetryStepMs.exchange(0);
    const int SavedDelay = da::RadioHttpReconnectDelayMaxS.exchange(0);
    IcyServer::Script Script;
    Script.Behaviour = IcyServer::Mode::Refuse;
    Station->SetScript(Script);
    Play(Station->StreamUrl());
    const bool Finished = WaitUntil([&] { return Player.HasFinished(); }, 300);
    da::RadioRetryStepMs.store(SavedStep);
    da::RadioHttpReconnectDelayMaxS.store(SavedDelay);
    ASSERT_TRUE(Finished) << "attempts made: " << (Log.Copy().empty() ? 0 : Log.Copy().back().Info.ReconnectAttempt);

    const std::string Refused = "Failed to open radio stream: Connection refused";
    const auto All = Log.Copy();
    ASSERT_FALSE(All.empty());
    EXPECT_EQ(All.back().S, State::Error);
    EXPECT_EQ(All.back().Message, Refused);
    EXPECT_EQ(All.back().Info.ReconnectAttempt, 300);
    EXPECT_EQ(All.back().Info.MaxReconnectAttempts, 300);
    EXPECT_TRUE(Log.SawMessage("retry 300/300: " + Refused));
    EXPECT_FALSE(Log.Has([](const Reports::Report& R) { return R.Info.ReconnectAttempt > 300; }));
    int Retries = 0;
    for (const auto& R : All)
        Retries += R.Message.rfind("retry ", 0) == 0;
    EXPECT_EQ(Retries, 300) << "one report per retry";
    EXPECT_EQ(Player.LastError(), Refused);
    EXPECT_FALSE(Player.IsPlaying());
}

namespace {

// Stream heads whose headers claim far more than the bytes carry, as a station could send them
// after its HTTP headers.
std::vector<std::uint8_t> Bytes(const std::string& Text) { return std::vector<std::uint8_t>(Text.begin(), Text.end()); }

std::string Be32(std::uint32_t Value)
{
    return {char(Value >> 24), char(Value >> 16), char(Value >> 8), char(Value)};
}

std::string Syncsafe(std::uint32_t Value)
{
    return {char(Value >> 21 & 0x7F), char(Value >> 14 & 0x7F), char(Value >> 7 & 0x7F), char(Value & 0x7F)};
}

// Chunks of the bound each, read through ahead of the audio: a header that runs past twice it.
std::string LongWav()
{
    using tarvik_test::Le32;
    using tarvik_test::RiffWhole;
    const std::string Junk = RiffWhole("JUNK", std::string(std::size_t(MediaChunks::kStreamClaimBound), '\0'));
    return "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + RiffWhole("fmt ", std::string(16, '\0')) + Junk + Junk +
           tarvik_test::RiffChunk("data", 0xFFFFFFFF, std::string(64, '\0'));
}

std::string ClaimingAvi()
{
    using tarvik_test::Le32;
    return "RIFF" + Le32(0x34) + "AVI " + tarvik_test::RiffChunk("LIST", 4, "hdrl") + tarvik_test::ClaimingInfoList();
}

} // namespace

// A station whose header claims more than a stream may carry is refused before the demuxer
// allocates what it claims, with the reason, and not retried; the deck plays the next station
// as before. The 144-byte WAV took the player to 1.87 GB before.
TEST_F(radio, AHeaderThatClaimsMoreThanTheStreamCarriesIsRefusedAndTheNextStationPlays)
{
    QuickRetries Quick;
    const long PeakBefore = tarvik_test::PeakResidentKb();
    const std::string Ebml = "\x1A\x45\xDF\xA3\x8F\x42\x82\x88matroska\x42\x87\x81\x04\x42\x85\x81\x02";
    const std::string Unknown = "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    const std::string StreamInfo = std::string("\x10\x00\x10\x00", 4) + std::string(6, '\0') + std::string("\x0B\xB8\x00\xF0", 4) +
                                   std::string(20, '\0');
    struct Case
    {
        const char* Name;
        std::string Head;
        int ClaimedMb;
        bool bAfterTheOpen = false;
    };
    const Case Cases[] = {
        {"WAV, a LIST/INFO title", tarvik_test::ClaimingInfoWav(), 2048},
        {"AVI, a LIST/INFO title", ClaimingAvi(), 2048},
        {"MP3, an ID3v2 tag with a picture",
         "ID3\x03" + std::string(2, '\0') + Syncsafe(0x0FFFFFFF) + "APIC" + Be32(0x0FFFFF00) + std::string(3, '\0') +
             std::string("image/png\0\x03\0\x89PNG", 16),
         256},
        {"FLAC, a picture block", "fLaC" + std::string("\0\0\0\x22", 4) + StreamInfo + "\x86\xFF\xFF\xFF" + Be32(3),
         16},
        {"Matroska, a track's codec data",
         Ebml + "\x18\x53\x80\x67" + Unknown + "\x16\x54\xAE\x6B" + Unknown + "\xAE" + Unknown +
             "\x86\x86" "A_FLAC" "\x63\xA2\x01" + std::string("\x00\x00\x00\x0F\xFF\xFF\xF0", 7) + "private",
         256},
        {"MP4, a track's extradata box",
         Be32(20) + "ftypisom" + Be32(0) + "isom" + Be32(0x7FFFFFF0) + "moov" + Be32(0x7FFFFF00) + "trak" +
             Be32(0x3FFFFFF0) + "glbl" + std::string(16, '\0'),
         1024},
        {"WAV, chunks read through past twice the bound", LongWav(), 16},
        {"Matroska, a block of frames after the header",
         tarvik_test::ReadFile(tarvik_test::SourcePath("fuzz/seeds/radio_stream_fuzz/mkv_block_256mb.mkv")), 256,
         true},
    };
    ASSERT_EQ(Cases[0].Head.size(), 144u);
    ASSERT_EQ(Cases[1].Head.size(), 60u);
    std::atomic<std::int64_t> Tapped{0};
    Player.SetAudioPCMCallback([&](const float*, int Frames, int, int, std::int64_t) { Tapped += Frames; });
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        IcyServer Claiming(Bytes(C.Head));
        std::string Error;
        ASSERT_TRUE(Claiming.Start(&Error)) << Error;
        Reports Seen;
        ASSERT_TRUE(Player.PlayStream(Claiming.StreamUrl(), Seen.Callback(), &Error));
        const std::string Refusal = "Radio stream refused: its header claims " + std::to_string(C.ClaimedMb) + " MB";
        ExpectRefusedOnce(Seen, Player, Claiming, Refusal);
        EXPECT_EQ(Seen.Saw(State::Buffering), C.bAfterTheOpen) << "a block is met once the stream is open";
        Player.Stop();
        Claiming.Stop();
        EXPECT_EQ(Tapped.load(), 0);

        // The real station after it.
        Reports Next;
        ASSERT_TRUE(Player.PlayStream(Station->StreamUrl(), Next.Callback(), &Error));
        EXPECT_TRUE(WaitUntil([&] { return Next.Saw(State::Playing) && Tapped.load() >= 48000; })) << Next.Text();
        EXPECT_EQ(Player.LastError(), "");
        Player.Stop();
        Tapped.store(0);
    }
    Player.SetAudioPCMCallback(nullptr);
    // Eight refused openings, each followed by a real station playing, cost tens of MB on a loaded
    // machine; a claim honoured costs a gigabyte or more.
    EXPECT_LT(tarvik_test::PeakResidentKb() - PeakBefore, 256L * 1024 + tarvik_test::kSanitizedPeakSlackKb);
}

// What stations send, headers and tags and all, still plays through the weighing: the first
// pass of each file (the station loops it).
TEST_F(radio, StationsOfEveryFormatPlayWithTheirHeadersAndTags)
{
    const std::string Cover = Temp / "cover.png";
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v", "1", Cover}));
    const std::string Tone = "sine=f=440:d=4:sample_rate=44100";
    const std::vector<std::string> WithCover = {"-i", Cover, "-map", "0:a", "-map", "1:v", "-disposition:v",
                                                "attached_pic"};
    struct Case
    {
        const char* Name;
        std::vector<std::string> Output;
        bool bCover;
    };
    const Case Cases[] = {
        {"station.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3", "-c:v", "png"}, true},
        {"station.ogg", {"-c:a", "libvorbis"}, false},
        {"station.aac", {"-c:a", "aac", "-f", "adts"}, false},
        {"station.wav", {"-c:a", "pcm_s16le"}, false},
        {"station.flac", {"-c:a", "flac", "-c:v", "png"}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / C.Name;
        std::vector<std::string> Args = {"-f", "lavfi", "-i", Tone};
        if (C.bCover)
            Args.insert(Args.end(), WithCover.begin(), WithCover.end());
        Args.insert(Args.end(), {"-metadata", "title=A Song Title"});
        Args.insert(Args.end(), C.Output.begin(), C.Output.end());
        Args.push_back(Path);
        ASSERT_TRUE(deck_test::RunFfmpeg(Args));
        IcyServer Served(ReadBytes(Path));
        std::string Error;
        ASSERT_TRUE(Served.Start(&Error)) << Error;
        Reports Seen;
        std::atomic<std::int64_t> Tapped{0};
        Player.SetAudioPCMCallback([&](const float*, int Frames, int, int, std::int64_t) { Tapped += Frames; });
        ASSERT_TRUE(Player.PlayStream(Served.StreamUrl(), Seen.Callback(), &Error));
        EXPECT_TRUE(WaitUntil([&] { return Seen.Saw(State::Playing) && Tapped.load() >= 96000; })) << Seen.Text();
        EXPECT_EQ(Player.LastError(), "");
        Player.Stop();
        Player.SetAudioPCMCallback(nullptr);
        Served.Stop();
    }
}
