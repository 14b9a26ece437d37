// The recorder's capture device for real: a private PipeWire session where pw-loopback makes
// a recording device "Loop Mic" whose sound is a 1 kHz tone played into its other side.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "pipewire_peer.h"
#include "platform/sdl_compat_audio.h"
#include "screenrec_rig.h"
#include "temp_dir.h"

namespace recaudio_pipewire_audio_tests {
using namespace screenrec_test;

namespace {

// This is the node description of the loopback's source side, and it is the name under which the
// recorder lists and opens the device.
constexpr const char* kRecPwMic = "Loop Mic";

// A float WAV of Seconds of a Hz tone at 0.5, stereo 48 kHz.
void RecPwWriteTone(const std::string& Path, double Hz, int Seconds)
{
    const int Rate = 48000, Channels = 2, Frames = Rate * Seconds;
    std::vector<float> Pcm(std::size_t(Frames) * Channels);
    for (int I = 0; I < Frames; ++I)
        Pcm[std::size_t(I) * 2] = Pcm[std::size_t(I) * 2 + 1] = float(0.5 * std::sin(2.0 * M_PI * Hz * I / Rate));
    // Both helpers write the host's own byte order, which matches WAV's little-endian fields only
    // on a little-endian machine.
    const auto U32 = [](std::ofstream& O, std::uint32_t V) { O.write(reinterpret_cast<const char*>(&V), 4); };
    const auto U16 = [](std::ofstream& O, std::uint16_t V) { O.write(reinterpret_cast<const char*>(&V), 2); };
    const std::uint32_t Bytes = std::uint32_t(Pcm.size() * sizeof(float));
    std::ofstream O(Path, std::ios::binary);
    // The RIFF size counts what follows its own eight bytes: 36 more header bytes plus the
    // samples. Thirty seconds give 1440000 frames, so Bytes is 11520000 and the field holds
    // 11520036. Format tag 3 marks IEEE float samples.
    O.write("RIFF", 4), U32(O, 36 + Bytes), O.write("WAVEfmt ", 8), U32(O, 16), U16(O, 3), U16(O, Channels);
    U32(O, Rate), U32(O, Rate * Channels * 4), U16(O, Channels * 4), U16(O, 32), O.write("data", 4), U32(O, Bytes);
    O.write(reinterpret_cast<const char*>(Pcm.data()), Bytes);
}

// Takes a new listing on each call, so it can be polled both for the device to appear and for it
// to vanish.
bool RecPwListed(const std::string& Name)
{
    const std::vector<std::string> Names = Recorder::EnumerateAudioCaptureDeviceNames(nullptr);
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Capture streams of this process that the session still knows.
int RecPwOwnCaptureStreams(tarvik_test::PipeWirePeer& Peer)
{
    std::string Dump;
    // A failed dump gives -1, so a check for zero streams fails instead of passing by accident.
    if (!Peer.RunTool({"pw-dump"}, &Dump))
        return -1;
    const nlohmann::json Objects = nlohmann::json::parse(Dump, nullptr, false);
    int Count = 0;
    for (const nlohmann::json& O : Objects) {
        // Objects without info or props fall back to an empty object and are skipped by the class
        // test below.
        const nlohmann::json Props = O.value("info", nlohmann::json::object()).value("props", nlohmann::json::object());
        if (Props.value("media.class", "") != "Stream/Input/Audio")
            continue;
        const nlohmann::json Pid = Props.value("application.process.id", nlohmann::json());
        // The process id is accepted as a number or as text. Streams of other processes, such as
        // the loopback's own, don't count.
        if ((Pid.is_number() && Pid.get<long>() == long(::getpid())) ||
            (Pid.is_string() && Pid.get<std::string>() == std::to_string(::getpid())))
            ++Count;
    }
    return Count;
}

} // namespace

TEST(recaudio_pipewire, TheLoopMicIsRecordedUntilItGoes)
{
    tarvik_test::PipeWirePeer Peer;
    std::string Error;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    Env E;
    const std::string Tone = E.Dir / "tone.wav";
    RecPwWriteTone(Tone, 1000.0, 30);
    tarvik_test::ScopedEnv Driver{"SDL_AUDIODRIVER", "pipewire"};
    // SDL picks its driver when audio starts, so audio left running by an earlier test has to end
    // before the variable can take effect.
    sdl_compat::ShutdownAudio();
    ASSERT_TRUE(sdl_compat::InitAudio(&Error)) << Error;

    tarvik_test::PeerProcess Loop, Play;
    // The loopback has two sides: the sink rec-loop-in, which pw-play targets by node name, and
    // the source, whose quoted description holds a space.
    ASSERT_TRUE(Loop.Start({"pw-loopback", "--capture-props=media.class=Audio/Sink node.name=rec-loop-in",
                            std::string("--playback-props=media.class=Audio/Source node.name=rec-loop-mic "
                                        "node.description=\"") +
                                kRecPwMic + "\""},
                           Peer.Environment(), E.Dir / "loopback.log", &Error))
        << Error;
    ASSERT_TRUE(WaitFor([] { return RecPwListed(kRecPwMic); })) << "no " << kRecPwMic;
    ASSERT_TRUE(Play.Start({"pw-play", "--target", "rec-loop-in", Tone}, Peer.Environment(), E.Dir / "play.log",
                           &Error))
        << Error;

    Recorder R;
    R.SetAudioSourceMode(Mode::Camera);
    R.SetPreferredAudioCaptureDeviceName(kRecPwMic);
    ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr)) << R.GetStatusSnapshot().LastError;
    // The microphone opens on the capture thread.
    ASSERT_EQ(CaptureOpenOutcome(R), "");
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_EQ(R.ActiveAudioCaptureDeviceName, kRecPwMic);
    }
    EXPECT_TRUE(R.GetStatusSnapshot().bAudioActive);
    int Picture = 0;
    // Two seconds of captured sound, with pictures along.
    ASSERT_TRUE(WaitFor([&] {
        // Each poll queues one more picture, so their number depends on timing and is not checked
        // for this recording.
        R.QueueEncodeJob(VideoJob(64, 48, Picture++));
        std::lock_guard<std::mutex> Lock(R.Mutex);
        return R.AudioCaptureSamplesQueued >= 2 * 48000;
    }));
    ASSERT_TRUE(R.Stop());
    EXPECT_EQ(RecPwOwnCaptureStreams(Peer), 0);
    const RecordingFacts P = ProbeRecording(E.File("capture00000.mkv"));
    EXPECT_EQ(P.Audio.value("codec_name", ""), "opus");
    EXPECT_GT(rec_test::PacketCount(P.Audio), 0);
    const tarvik_test::WavAudio Audio = FirstChannelAudio(E.File("capture00000.mkv"));
    ASSERT_GT(Audio.Frames(), 48000u);
    // Measures near the end, since the tone may start late. With 96000 frames the window runs from
    // 72000 to 91200, and the length check above keeps the unsigned subtraction from wrapping. At
    // 48 kHz its 19200 frames hold whole periods of both tones, 400 and 264.
    const std::size_t From = Audio.Frames() - 24000;
    EXPECT_GT(tarvik_test::ToneAmplitude(Audio, 0, 1000.0, From, 19200), 0.1);
    EXPECT_LT(tarvik_test::ToneAmplitude(Audio, 0, 660.0, From, 19200), 0.05);

    // Once the loopback has gone the next recording runs without sound, and says so once its
    // capture thread has found the device gone.
    Play.Stop();
    Loop.Stop();
    // Starting while the device is still listed could let the second recording open it.
    ASSERT_TRUE(WaitFor([] { return !RecPwListed(kRecPwMic); }));
    // Drops the first recording's toasts, as each call returns only those since the last one.
    E.Toasts();
    ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr));
    const std::vector<Toast> Started = E.Toasts();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].Title, "Recording Started");
    const std::string Gone = "Audio input device is no longer available: Loop Mic";
    EXPECT_EQ(CaptureOpenOutcome(R), Gone);
    // The warning toast comes from this call, so it has to follow the wait for the capture
    // thread's outcome.
    R.HandleAsyncFailure();
    const std::vector<Toast> Said = E.Toasts();
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said[0].Type, Tarvik::NotificationWarning);
    EXPECT_EQ(Said[0].Title, "Recording Without Sound");
    EXPECT_EQ(Said[0].Text, Gone);
    EXPECT_FALSE(R.GetStatusSnapshot().bAudioActive);
    EXPECT_EQ(R.GetStatusSnapshot().AudioProblem, Gone);
    for (int I = 0; I < 5; ++I)
        ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, I)));
    ASSERT_TRUE(R.Stop());
    EXPECT_EQ(RecPwOwnCaptureStreams(Peer), 0);
    // Only the pictures: no audio track that nothing could fill.
    const RecordingFacts Silent = ProbeRecording(E.File("capture00001.mkv"));
    EXPECT_EQ(Silent.Streams, 1u);
    // Matches the five pictures queued above.
    EXPECT_EQ(rec_test::PacketCount(Silent.Video), 5);
    // Ends SDL's audio while the private session and the driver setting still exist; both go when
    // the test returns.
    sdl_compat::ShutdownAudio();
}

} // namespace recaudio_pipewire_audio_tests
