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
    const tarvik_test::LoudestSpan Loudest =
        tarvik_test::FindLoudestSpan(Audio, 0, 880.0, static_cast<std::size_t>(Audio.SampleRate) / 20);
    EXPECT_GT(Loudest.Rms, 0.05);
    EXPECT_GT(Loudest.Tone, 0.1);
}

} // namespace
