// The screen recorder's focused-video source with a real pane: a playing file drawn through
// the shell's GL renderer and recorded with its own sound, and a pane showing the in-memory
// camera, whose recording takes the capture device (SDL's disk driver) instead.
#include <cmath>
#include <fstream>
#include <optional>

#include "fake_camera.h"
#include "platform/sdl_compat_audio.h"
#include "screencap_rig.h"
#include "video/glvideopane.h"
#include "video_files.h"

namespace recaudio_sources_gl_tests {
using namespace screenrec_test;
using screencap_test::CaptureRig;

namespace {

constexpr int kRecSrcGlWidth = 160, kRecSrcGlHeight = 120;

// Four seconds at 30 fps: black and silent for two, then white with a 440 Hz tone.
bool RecSrcGlMakeFlash(const std::string& Path)
{
    const std::string Size = ":s=" + std::to_string(kRecSrcGlWidth) + "x" + std::to_string(kRecSrcGlHeight);
    return video_test::RunFfmpeg({"-f", "lavfi", "-i",
                                  "color=c=black" + Size + ":r=30:d=2[a];color=c=white" + Size +
                                      ":r=30:d=2[b];[a][b]concat=n=2:v=1:a=0",
                                  "-f", "lavfi", "-i",
                                  "aevalsrc=0:s=48000:d=2[s];sine=frequency=440:sample_rate=48000:duration=2,"
                                  "volume=4[t];[s][t]concat=n=2:v=0:a=1",
                                  "-ac", "2", "-c:a", "aac", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                  "yuv420p", "-g", "30", Path});
}

// When the recording's picture first turns bright (its centre, decoded small), in seconds.
double RecSrcGlFirstBrightPicture(const std::string& File, const std::string& Scratch)
{
    const std::string Out = Scratch + "/luma.raw";
    if (!video_test::RunFfmpeg({"-i", File, "-fps_mode", "passthrough", "-vf", "scale=8:6", "-f", "rawvideo",
                                "-pix_fmt", "gray", Out}))
        return -1.0;
    const std::string Luma = tarvik_test::ReadFile(Out);
    const std::vector<double> Times = screencap_test::VideoPacketTimes(File);
    for (std::size_t Frame = 0; Frame * 48 + 47 < Luma.size() && Frame < Times.size(); ++Frame)
        if (std::uint8_t(Luma[Frame * 48 + 3 * 8 + 4]) > 128)
            return Times[Frame];
    return -1.0;
}

// When the recording's sound first carries the tone, in seconds.
double RecSrcGlFirstLoudSound(const std::string& File)
{
    for (const Level& L : AudioLevels(File))
        if (L.Rms > 0.1)
            return L.Seconds;
    return -1.0;
}

} // namespace

TEST(recaudio_sources, FocusedVideoSoundMeetsItsPicture)
{
    video_test::NoPipeWire Silent;
    CaptureRig Rig(kRecSrcGlWidth, kRecSrcGlHeight);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    const std::string Clip = Rig.Env.Dir / "flash.mp4";
    ASSERT_TRUE(RecSrcGlMakeFlash(Clip));

    GLVideoPane Pane(1);
    ASSERT_TRUE(Pane.LoadVideoFile(Clip, true));
    GLVideo* Video = Pane.Video();
    ASSERT_NE(Video, nullptr);
    // The desktop's frames: each draws what the player shows now.
    using Clock = std::chrono::steady_clock;
    const auto DrawFor = [&](std::chrono::milliseconds Span) {
        const Clock::time_point Start = Clock::now();
        Clock::time_point Next = Start;
        while (Clock::now() - Start < Span) {
            if (Rig.Renderer.BeginScreenFrame(kRecSrcGlWidth, kRecSrcGlHeight)) {
                Video->Render(0.0, 0.0);
                Rig.Renderer.EndScreenFrame();
            }
            Next += std::chrono::milliseconds(33);
            std::this_thread::sleep_until(Next);
        }
    };
    // Started while the file plays, when the decoder is well ahead of what is shown.
    DrawFor(std::chrono::milliseconds(800));
    Rig.Recorder.SetAudioSourceMode(Mode::FocusedVideo);
    ASSERT_TRUE(Rig.Recorder.Start(30, 60, kRecSrcGlWidth, kRecSrcGlHeight, &Pane))
        << Rig.Recorder.GetStatusSnapshot().LastError;
    EXPECT_TRUE(Rig.Recorder.GetStatusSnapshot().bAudioActive);
    DrawFor(std::chrono::milliseconds(2200));
    ASSERT_TRUE(Rig.Recorder.Stop());
    Pane.CloseSource();

    const std::string File = Rig.OnlyRecording();
    // The recording times its pictures by the capture count, so it holds them at their
    // moment only while the loop keeps its 30 frames a second (not under a sanitizer).
    const std::size_t Pictures = screencap_test::VideoPacketTimes(File).size();
    if (Pictures < std::size_t(2.2 * 30 * 0.9))
        GTEST_SKIP() << "the loop drew " << Pictures << " frames in 2.2 s";
    const double Picture = RecSrcGlFirstBrightPicture(File, Rig.Env.Dir.Path());
    const double Sound = RecSrcGlFirstLoudSound(File);
    ASSERT_GT(Picture, 0.3);
    ASSERT_GT(Sound, 0.0);
    // The decoder runs up to a second ahead of what is shown; the tone starts with the white.
    EXPECT_NEAR(Sound, Picture, 0.1);
    const tarvik_test::WavAudio Audio = FirstChannelAudio(File);
    ASSERT_GT(Audio.Frames(), std::size_t(Sound * 48000) + 9600);
    EXPECT_GT(tarvik_test::ToneAmplitude(Audio, 0, 440.0, std::size_t(Sound * 48000) + 2400, 4800), 0.2);
}

TEST(recaudio_sources, AFocusedPaneShowingTheCameraRecordsTheCaptureDevice)
{
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Dir{"recaudio-cam"};
    // The capture device: SDL's disk driver reading a tone.
    const std::vector<float> Tone = TonePcm(48000, 2, 48000 * 2);
    std::ofstream(Dir / "tone.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(Tone.data()), std::streamsize(Tone.size() * sizeof(float)));
    sdl_compat::ShutdownAudio();
    tarvik_test::ScopedEnv Driver("SDL_AUDIODRIVER", "disk"), Input("SDL_DISKAUDIOFILEIN", Dir / "tone.raw"),
        Output("SDL_DISKAUDIOFILE", Dir / "out.raw"), Delay("SDL_DISKAUDIODELAY", "1");
    ASSERT_TRUE(sdl_compat::InitAudio());

    tarvik_test::FakeCamera Camera;
    Camera.AddNode("/dev/video0", tarvik_test::FakeCamera::StandardWebcam());
    CaptureRig Rig(kRecSrcGlWidth, kRecSrcGlHeight);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    GLVideoPane Pane(1);
    ASSERT_TRUE(Pane.LoadCameraDevice("/dev/video0"));
    ASSERT_EQ(Pane.CurrentSourceKind(), GLVideoPane::SourceCamera);

    Rig.Recorder.SetAudioSourceMode(Mode::FocusedVideo);
    ASSERT_TRUE(Rig.Recorder.Start(30, 60, kRecSrcGlWidth, kRecSrcGlHeight, &Pane));
    // The device opens on the capture thread.
    ASSERT_EQ(CaptureOpenOutcome(Rig.Recorder), "");
    {
        std::lock_guard<std::mutex> Lock(Rig.Recorder.Mutex);
        EXPECT_EQ(Rig.Recorder.ActiveAudioSource, Mode::Camera);
        EXPECT_EQ(Rig.Recorder.ActiveAudioCaptureDeviceName, "Default Input");
        EXPECT_EQ(Rig.Recorder.BoundAudioVideo, nullptr);
    }
    EXPECT_TRUE(Rig.Recorder.GetStatusSnapshot().bAudioActive);
    // The configured mode stays the focused video's for the next recording.
    EXPECT_EQ(Rig.Recorder.GetAudioSourceMode(), Mode::FocusedVideo);
    Rig.BandsFor(0.6, 30.0, kRecSrcGlWidth, kRecSrcGlHeight);
    ASSERT_TRUE(Rig.Recorder.Stop());
    Pane.CloseSource();

    const RecordingFacts P = ProbeRecording(Rig.OnlyRecording());
    ASSERT_EQ(P.Streams, 2u);
    EXPECT_EQ(P.Audio.value("codec_name", ""), "opus");
    sdl_compat::ShutdownAudio();
}

} // namespace recaudio_sources_gl_tests
