// The private-message tone on a private PipeWire session: an unseen private message plays the
// lobby's ring (880 Hz beeps) through SDL's PipeWire driver, and it reaches the null sink.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "lobbychat_fixture.h"
#include "pipewire_peer.h"

namespace {

class chat_send : public lobbychat_test::LobbyChatTest
{
};

TEST_F(chat_send, AnUnseenPrivateMessageRingsOnTheSink)
{
    tarvik_test::PipeWirePeer Peer;
    std::string Error;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    tarvik_test::ScopedEnv Driver("SDL_AUDIODRIVER", "pipewire");
    tarvik_test::SinkRecorder Recorder(Peer, Home / "sink.wav");
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;

    SpringLobbyWindow& W = Offline();
    W.ActiveTab = 3;
    W.ApplyProtocolLine("SAIDPRIVATE bob are you there");
    ASSERT_FALSE(LoggedPrefix("private message sound unavailable")) << LogTexts().back();
    ASSERT_TRUE(W.RingAudio.IsOpen());

    // The recorder writes the sink's silence on and on: a second of it after the ring (about
    // 0.35 s long) means the ring is in the file.
    // Generous: the machine may be loaded; nothing is asserted about time.
    const std::uintmax_t AtStart = std::filesystem::file_size(Recorder.Path());
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(Recorder.Path()) < AtStart + 48000 * 2 * 4 * 3 / 2
           && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Recorder.Stop());

    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    // The loudest twentieth of a second holds a beep.
    const std::size_t Span = static_cast<std::size_t>(Audio.SampleRate) / 20;
    double Loudest = 0.0, Tone = 0.0;
    for (std::size_t First = 0; First + Span <= Audio.Frames(); First += Span / 2) {
        const double Rms = tarvik_test::ChannelRms(Audio, 0, First, Span);
        if (Rms > Loudest) {
            Loudest = Rms;
            Tone = tarvik_test::ToneAmplitude(Audio, 0, 880.0, First, Span);
        }
    }
    EXPECT_GT(Loudest, 0.05);
    EXPECT_GT(Tone, 0.1);
}

} // namespace
