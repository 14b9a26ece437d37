// Playback of real files made by ffmpeg: on a private PipeWire session's null sink (the audio
// clock, pause, seek, loop, the five-second step, stop and the heard sine), in a headless GL
// context (the texture's quadrants), and without any PipeWire daemon (the fallback timer).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "log_watch.h"
#include "pipewire_peer.h"
#include "recording_rend.h"
#include "deck/pipewire_player.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "video_files.h"

using deck_test::SleepMs;
using deck_test::WaitUntil;
using tarvik_test::TempDir;

namespace {

bool Contains(const std::vector<std::string>& Lines, const std::string& Line)
{
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

double Seconds(std::int64_t Us)
{
    return static_cast<double>(Us) / 1e6;
}

// Opens Path with no preloads.
void Open(GLVideo& Video, const std::string& Path)
{
    Video.pFilename = Path;
    Video.bAuxiliaryPreloadsEnabled = false;
    ASSERT_TRUE(Video.Init()) << Path;
}

// Calls UpdateTexture, as the drawn frames would, until Condition holds.
bool DrawUntil(GLVideo& Video, const std::function<bool()>& Condition, int TimeoutSeconds = 60)
{
    return WaitUntil(
        [&] {
            Video.UpdateTexture();
            return Condition();
        },
        TimeoutSeconds);
}

} // namespace

class play : public tarvik_test::GLTest
{
protected:
    void StartPeer()
    {
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
    }

    TempDir Temp{"tarvik-video-play"};
    tarvik_test::PipeWirePeer Peer;
};

TEST_F(play, QuadrantFileFollowsTheAudioClock)
{
    StartPeer();
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 8.0));
    tarvik_test::SinkRecorder Recorder(Peer, Temp / "sink.wav");
    std::string Error;
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;
    // The recorder keeps the sink's driver running: its clock stands seconds on before our
    // stream runs its first cycle, and the audio clock must not take that for media time.
    SleepMs(3000);

    GLVideo Video;
    Open(Video, Path);
    ASSERT_NE(Video.AudioPlayer, nullptr);
    Video.bLoop = false;
    // The PCM tap gets every converted block with its format and time.
    std::atomic<int> Blocks{0}, BadFormat{0};
    std::atomic<std::int64_t> LastTapPts{-1};
    Video.SetAudioPCMCallback([&](const float* Samples, int Count, int Rate, int Channels, std::int64_t Pts) {
        if (!Samples || Count < 1 || Rate != 48000 || Channels != 2)
            ++BadFormat;
        ++Blocks;
        LastTapPts = Pts;
    });
    Video.Play();
    EXPECT_TRUE(Video.bPlaying);
    // Once the first audio is heard, the clock follows it.
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.GetAudioClockUs() > 300000 && !Video.UsingFallbackClock; }))
        << "clock " << Video.GetAudioClockUs() << " anchored " << Video.AudioClockValid << " playing "
        << Video.bPlaying;

    // Pause at about 1.5 s: the clock holds there and resumes from there.
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.GetAudioClockUs() >= 1500000; }));
    Video.SetPaused(true);
    const std::int64_t Held = Video.GetAudioClockUs();
    EXPECT_GE(Held, 1500000);
    EXPECT_LT(Held, 2500000);
    SleepMs(300);
    EXPECT_EQ(Video.GetAudioClockUs(), Held);
    EXPECT_EQ(Video.SeekValue, Held);
    Video.SetPaused(false);
    const std::int64_t Resumed = Video.GetAudioClockUs();
    EXPECT_GE(Resumed, Held);
    EXPECT_LT(Resumed, Held + 200000);
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.GetAudioClockUs() > Held + 300000; }));

    EXPECT_GT(Blocks.load(), 10);
    EXPECT_EQ(BadFormat.load(), 0);
    EXPECT_GT(LastTapPts.load(), 1000000);
    Video.SetAudioPCMCallback(nullptr);

    // A seek moves clock and pictures, and the audio takes over again.
    Video.SeekValue = 5000000;
    Video.Seek(4);
    const std::int64_t AfterSeek = Video.GetAudioClockUs();
    EXPECT_GE(AfterSeek, 5000000);
    EXPECT_LT(AfterSeek, 5500000);
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 4500000 && !Video.UsingFallbackClock; }));
    EXPECT_LT(Video.LastUploadedPtsUs, 7000000);

    // Stop rewinds to 0; Play starts there again.
    Video.Stop();
    EXPECT_FALSE(Video.bPlaying);
    EXPECT_EQ(Video.SeekValue, 0);
    EXPECT_EQ(Video.LastUploadedPtsUs, -1);
    EXPECT_EQ(Video.QueuedFrameCount(), 0u);
    EXPECT_EQ(Video.FrameNumber, 0);
    Video.Play();
    const std::int64_t Restart = Video.GetAudioClockUs();
    EXPECT_GE(Restart, 0);
    EXPECT_LT(Restart, 500000);
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 0; }));
    EXPECT_LT(Video.LastUploadedPtsUs, 1000000);
    SleepMs(500);
    Video.Stop();
    Video.Destroy();
    SleepMs(200);
    ASSERT_TRUE(Recorder.Stop());

    // The sink heard the 1 kHz sine: ffmpeg's default amplitude of 1/8, upmixed to stereo at
    // -3 dB.
    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    ASSERT_GT(Audio.Frames(), 4800u);
    double Best = 0;
    for (std::size_t First = 0; First + 4800 <= Audio.Frames(); First += 4800)
        Best = std::max(Best, tarvik_test::ToneAmplitude(Audio, 0, 1000, First, 4800));
    EXPECT_NEAR(Best, 0.125 / std::sqrt(2.0), 0.025);
}

TEST_F(play, NextStepsFromThePlayingPosition)
{
    StartPeer();
    const std::string Path = Temp / "long.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 14.0));
    GLVideo Video;
    Open(Video, Path);
    Video.Play();
    // Three seconds in, Next goes to about 8 s, not to 5 s (the last explicit seek was 0).
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.GetAudioClockUs() >= 3000000; }));
    Video.SeekForward();
    EXPECT_GE(Video.SeekValue, 8000000);
    EXPECT_LT(Video.SeekValue, 9000000);
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 7500000; }));
    EXPECT_LT(Video.LastUploadedPtsUs, 10000000);
    // Previous goes back five seconds from there.
    const std::int64_t Before = Video.GetAudioClockUs();
    Video.SeekBack();
    EXPECT_NEAR(Seconds(Video.SeekValue), Seconds(Before) - 5.0, 0.3);
    Video.Destroy();
}

TEST_F(play, CommittedSeeksLandOnTheirTargetBetweenSparseKeyFrames)
{
    // Key frames at 0 and 10 s only: a target in the last key frame's stretch, where no index
    // entry follows, and one in the first, where the next entry lies seconds after it.
    video_test::NoPipeWire Silent;
    const std::string Path = Temp / "sparse.mkv";
    ASSERT_TRUE(video_test::MakeSparseKeyFrames(Path, 20.0));
    GLVideo Video;
    Open(Video, Path);
    Video.Play();
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 0; }));
    for (const std::int64_t Target : {12000000, 3000000}) {
        Video.SeekValue = Target;
        Video.Seek(GLVideoShared::kSeekFromKeyFrame);
        // The first picture is the one the clock reached from the target (on a busy machine
        // the clock may have run a frame or two on before the first draw), never one before
        // the target or ahead of the clock; the clock has not gone back.
        ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 0; })) << Target;
        const std::int64_t Clock = Video.GetAudioClockUs();
        EXPECT_GE(Video.LastUploadedPtsUs, Target - Video.ApproxVideoFrameDurationUs) << Target;
        EXPECT_LE(Video.LastUploadedPtsUs, std::max<std::int64_t>(Target, Clock) + Video.ApproxVideoFrameDurationUs)
            << Target;
        EXPECT_GE(Clock, Target) << Target;
    }
    Video.Destroy();
}

TEST_F(play, LoopStaysWithinTheDuration)
{
    StartPeer();
    const std::string Path = Temp / "short.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 2.0));
    GLVideo Video;
    Open(Video, Path);
    ASSERT_TRUE(Video.bLoop);
    Video.Play();
    std::int64_t Highest = 0, Previous = 0;
    bool bWrapped = false, bAudioAfterWrap = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < End || !bAudioAfterWrap) {
        Video.UpdateTexture();
        const std::int64_t Clock = Video.GetAudioClockUs();
        Highest = std::max(Highest, Clock);
        if (Clock + 500000 < Previous)
            bWrapped = true;
        if (bWrapped && !Video.UsingFallbackClock && Clock > 100000)
            bAudioAfterWrap = true;
        Previous = Clock;
        ASSERT_LT(std::chrono::steady_clock::now(), End + std::chrono::seconds(60));
        SleepMs(10);
    }
    EXPECT_TRUE(Video.bPlaying);
    EXPECT_TRUE(bWrapped);
    EXPECT_TRUE(bAudioAfterWrap);
    EXPECT_LE(Highest, 2100000);
    Video.Destroy();
}

TEST_F(play, TextureShowsTheQuadrantsUpright)
{
    video_test::NoPipeWire Silent;
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 1.0, true));
    tarvik_test::RecordingRend Rend;
    // A 4:3 drawable: the 4:3 picture fills the whole screen.
    CoreSDL Screen;
    Screen.Width = 640, Screen.Height = 480;
    Core Root;
    Root.pRend = &Rend;
    Root.pCoreSDL = &Screen;
    Core* Saved = p;
    p = &Root;

    GLVideo Video;
    Open(Video, Path);
    Video.Play();
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 0; }));
    Video.Render(0.0, 0.0);

    // The raw upload sits between a flush and a state-cache invalidation.
    const auto Names = Rend.Names();
    const auto Flush = std::find(Names.begin(), Names.end(), "flushFrame");
    ASSERT_NE(Flush, Names.end());
    EXPECT_NE(std::find(Flush, Names.end(), "invalidateGLStateCache"), Names.end());
    // The quad's first corner is the top left and samples the texture's first row.
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), 1u);
    EXPECT_EQ(Quads[0].Texture, Video.TexID);
    EXPECT_EQ(Quads[0].Args, (std::vector<float>{-1, 1, 1, -1, 0, 0, 1, 1, 0}));
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    // The texture's first row is the picture's top: red, green over blue, white.
    const int W = 160, H = 120;
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(W) * H * 4);
    glBindTexture(GL_TEXTURE_2D, Video.TexID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const int Xs[4] = {W / 4, 3 * W / 4, W / 4, 3 * W / 4}, Ys[4] = {H / 4, H / 4, 3 * H / 4, 3 * H / 4};
    for (int Q = 0; Q < 4; ++Q) {
        const std::uint8_t* Texel = &Pixels[(static_cast<std::size_t>(Ys[Q]) * W + Xs[Q]) * 4];
        EXPECT_NEAR(Texel[0], video_test::kQuadrants[Q].R, 24) << "quadrant " << Q;
        EXPECT_NEAR(Texel[1], video_test::kQuadrants[Q].G, 24) << "quadrant " << Q;
        EXPECT_NEAR(Texel[2], video_test::kQuadrants[Q].B, 24) << "quadrant " << Q;
    }
    // The latest-frame copy holds the same picture as BGRA.
    {
        std::lock_guard<std::mutex> Lock(Video.FrameMutex);
        ASSERT_TRUE(Video.LatestFrameReady);
        ASSERT_EQ(Video.LatestFrameBuffer.size(), Pixels.size());
        const std::uint8_t* Copy = &Video.LatestFrameBuffer[(static_cast<std::size_t>(Ys[1]) * W + Xs[1]) * 4];
        EXPECT_NEAR(Copy[1], 255, 24);
        EXPECT_NEAR(Copy[2], 0, 24);
    }
    Video.Destroy();
    p = Saved;
}

TEST_F(play, WithoutPipeWireRunsOnTheTimer)
{
    video_test::NoPipeWire Silent;
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 2.0));
    tarvik_test::LogWatch Log;
    GLVideo Video;
    Open(Video, Path);
    EXPECT_TRUE(Contains(Log.Lines(), "PipeWire audio init failed (continuing without audio)"));
    EXPECT_EQ(Video.AudioPlayer, nullptr);
    EXPECT_GE(Video.audioStreamIndex, 0);
    // Opened, not playing: the timer already runs from 0.
    const std::int64_t Idle = Video.GetAudioClockUs();
    EXPECT_GE(Idle, 0);
    Video.Play();
    ASSERT_TRUE(DrawUntil(Video, [&] { return Video.LastUploadedPtsUs >= 500000; }));
    EXPECT_TRUE(Video.UsingFallbackClock);
    Video.Destroy();
    Video.Destroy();
}

TEST_F(play, MissingFileIsLogged)
{
    tarvik_test::LogWatch Log;
    GLVideo Video;
    Video.pFilename = Temp / "missing.mp4";
    EXPECT_FALSE(Video.Init());
    EXPECT_TRUE(Contains(Log.Lines(), "Could not open video file \"" + Video.pFilename + "\""));
    Video.Destroy();
    Video.Destroy();
    // Bytes that are no media fail the same way.
    tarvik_test::WriteFile(Temp / "notes.mp4", "These are not the frames you are looking for.\n");
    Video.pFilename = Temp / "notes.mp4";
    EXPECT_FALSE(Video.Init());
    Video.Destroy();
}

TEST_F(play, VideoOnlyFilePlaysSilently)
{
    StartPeer();
    const std::string Path = Temp / "silent.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 1.0, true));
    GLVideo Video;
    Open(Video, Path);
    EXPECT_EQ(Video.audioStreamIndex, -1);
    EXPECT_EQ(Video.AudioPlayer, nullptr);
    Video.bLoop = false;
    Video.SetAudioOutputEnabled(false);
    Video.SetAudioOutputEnabled(true);
    Video.Play();
    ASSERT_TRUE(DrawUntil(Video, [&] { return !Video.bPlaying && Video.QueuedFrameCount() <= 1; }));
    EXPECT_GE(Video.LastUploadedPtsUs, 900000);
    // A later Play ends at once: the demuxer is still at the end.
    Video.Play();
    ASSERT_TRUE(WaitUntil([&] { return !Video.bPlaying; }));
    Video.Destroy();
}

TEST_F(play, SizeChangingStreamPlaysClean)
{
    video_test::NoPipeWire Silent;
    const std::string Path = Temp / "sizes.ts";
    ASSERT_TRUE(video_test::MakeSizeChange(Path, Temp.Path(), 1.0));
    GLVideo Video;
    Open(Video, Path);
    ASSERT_EQ(Video.FrameBufferSize, 320 * 240 * 4);
    Video.bLoop = false;
    Video.Play();
    // Frames of the second, smaller part are scaled into the first part's buffer.
    ASSERT_TRUE(DrawUntil(Video, [&] { return !Video.bPlaying && Video.QueuedFrameCount() <= 1; }));
    EXPECT_GE(Video.LastUploadedPtsUs, 1500000);
    EXPECT_GE(Video.FrameNumber, 2);
    std::vector<std::uint8_t> Pixels(320 * 240 * 4);
    glBindTexture(GL_TEXTURE_2D, Video.TexID);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Video.Destroy();
}
