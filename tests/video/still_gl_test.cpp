// Still frames (the clamps, the nearest frame, the paused state, a stream that changes size)
// and the debug text.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "gl_fixture.h"
#include "video/glvideo.h"
#include "video_files.h"

extern "C" {
#include <libavformat/avformat.h>
}

using deck_test::WaitUntil;
using tarvik_test::TempDir;

class still : public tarvik_test::GLTest
{
protected:
    void Open(GLVideo& Video, const std::string& Path)
    {
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init()) << Path;
    }

    video_test::NoPipeWire Silent;
    TempDir Temp{"tarvik-video-still"};
};

TEST_F(still, ClampsTheTimeAndPausesThere)
{
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 2.0, true));
    GLVideo Video;
    Open(Video, Path);
    ASSERT_NE(Video.formatContext->duration, AV_NOPTS_VALUE);
    const std::int64_t Duration = Video.formatContext->duration;
    const std::int64_t LastFrame = 1960000;

    struct Case
    {
        double Seconds;
        std::int64_t Target;
        std::int64_t Shown;
    };
    const Case Cases[] = {
        {-5.0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
        {1000.0, Duration - 1000, LastFrame},
        {1.0, 1000000, 1000000},
        // 0 and 40 ms lie 20 ms from the target: the earlier one wins.
        {0.02, 20000, 0},
        {0.021, 21000, 40000},
    };
    for (const Case& C : Cases) {
        ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(C.Seconds)) << C.Seconds;
        EXPECT_EQ(Video.SeekValue, C.Target) << C.Seconds;
        EXPECT_EQ(Video.LastUploadedPtsUs, C.Shown) << C.Seconds;
        EXPECT_TRUE(Video.bPaused);
        EXPECT_FALSE(Video.bPlaying);
        EXPECT_EQ(Video.GetAudioClockUs(), C.Target) << C.Seconds;
    }
    // The picture is in the texture and the latest-frame copy.
    EXPECT_TRUE(Video.TextureInitialized);
    {
        std::lock_guard<std::mutex> Lock(Video.FrameMutex);
        EXPECT_TRUE(Video.LatestFrameReady);
        EXPECT_NEAR(Video.LatestFrameBuffer[2], 255, 24); // top-left red, BGRA
    }
    Video.Destroy();
    // Not open: nothing to show.
    EXPECT_FALSE(Video.LoadStaticFrameAtSeconds(0.0));
}

TEST_F(still, StopsPlaybackFirstAndPlayGoesOnFromThere)
{
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 4.0, true));
    GLVideo Video;
    Open(Video, Path);
    Video.Play();
    ASSERT_TRUE(WaitUntil([&] {
        Video.UpdateTexture();
        return Video.LastUploadedPtsUs >= 0;
    }));
    ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(2.5));
    EXPECT_FALSE(Video.bPlaying);
    EXPECT_FALSE(Video.DecodeThread.joinable());
    EXPECT_TRUE(Video.bPaused);
    EXPECT_EQ(Video.LastUploadedPtsUs, 2480000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Video.GetAudioClockUs(), 2500000);
    Video.Play();
    EXPECT_FALSE(Video.bPaused);
    const std::int64_t Clock = Video.GetAudioClockUs();
    EXPECT_GE(Clock, 2500000);
    EXPECT_LT(Clock, 3000000);
    Video.Destroy();
}

TEST_F(still, SizeChangingStreamGivesAStillOfItsSecondPart)
{
    const std::string Path = Temp / "sizes.ts";
    ASSERT_TRUE(video_test::MakeSizeChange(Path, Temp.Path(), 1.0));
    GLVideo Video;
    Open(Video, Path);
    ASSERT_EQ(Video.FrameBufferSize, 320 * 240 * 4);
    // MPEG-TS has no index: the seek lands near the time, and the frame shown is the nearest
    // decodable one of the second part, scaled into the first part's buffer.
    ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(1.5));
    EXPECT_GE(Video.LastUploadedPtsUs, 1000000);
    EXPECT_LT(Video.LastUploadedPtsUs, 2000000);
    {
        std::lock_guard<std::mutex> Lock(Video.FrameMutex);
        EXPECT_EQ(Video.LatestFrameBuffer.size(), 320u * 240 * 4);
    }
    Video.Destroy();
}

TEST_F(still, DebugTextOfAnIdleVideo)
{
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 1.0));
    GLVideo Video;
    Open(Video, Path);
    ASSERT_EQ(Video.AudioPlayer, nullptr); // no daemon
    Video.SetPaused(true);
    Video.SeekValue = 500000;
    Video.Seek(4);
    // A paused seek shows the frame there (the one of 0.48 s holds 0.5 s at 25 fps).
    EXPECT_EQ(Video.DebugOverlayText(), "VIDEO DEBUG\n"
                                        "  audioClock: 0.500 s (fallback)\n"
                                        "  videoQ:     0\n"
                                        "  uploaded:   0.480 s  fps=0.0\n"
                                        "  pwTime:     (unavailable)\n"
                                        "  frameDur:   40 ms\n");
    // With frames queued the queue line tells how far they reach.
    for (std::int64_t T : {400000, 560000})
        ASSERT_TRUE(Video.PushQueuedFrame(T, av_frame_alloc()));
    const std::string Text = Video.DebugOverlayText();
    EXPECT_NE(Text.find("  videoQ:     2  (ahead=0.060s, behind=0.100s)  [0.400..0.560 s]\n"), std::string::npos)
        << Text;
    Video.Destroy();
}
