// Files the player cannot open: Init fails with a reason, leaves no decoder behind that FFmpeg
// never opened, and every teardown (Destroy, twice, then the destructor) copes. The crafted
// AVI is a stream that turns into raw video with an invalid pixel format, whose decoder is
// allocated but refuses to open.
#include <filesystem>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include "build_paths.h"
#include "temp_dir.h"
#include "video/glvideo.h"
#include "video_files.h"

namespace {

struct UnopenableCase
{
    const char* Label;
    // Made in Dir; returns the path.
    std::string (*Make)(const tarvik_test::TempDir& Dir);
    const char* Reason;
};

const UnopenableCase kUnopenable[] = {
    {"crafted raw video with an invalid pixel format",
     [](const tarvik_test::TempDir& Dir) {
         const std::string Path = Dir / "crafted.avi";
         std::filesystem::copy_file(tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/rawvideo_bad_pixel_format.avi"),
                                    Path);
         return Path;
     },
     "its video decoder does not open"},
    {"missing file", [](const tarvik_test::TempDir& Dir) { return std::string(Dir / "missing.mp4"); },
     "the file does not open"},
    {"sound without pictures",
     [](const tarvik_test::TempDir& Dir) {
         const std::string Path = Dir / "tone.flac";
         EXPECT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.5",
                                            "-c:a", "flac", Path}));
         return Path;
     },
     "it holds no video stream"},
};

} // namespace

// A file whose header lists claim more than it holds (a 144-byte WAV and a 60-byte AVI whose
// INFO entry claims 1.8 GB, which the demuxer would allocate and clear before reading) is
// refused before its demuxer opens, with the reason the window shows.
TEST(open_failure, FileClaimingMoreThanItHoldsIsRefusedBeforeItsDemuxer)
{
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Dir("tarvik-video-open-claims");
    for (const std::string Name : {"list_info_1800mb.wav", "list_info_1800mb.avi"}) {
        SCOPED_TRACE(Name);
        const std::string Path = Dir / Name;
        std::filesystem::copy_file(tarvik_test::SourcePath(("fuzz/seeds/video_decode_fuzz/" + Name).c_str()), Path);
        GLVideo Video;
        Video.pFilename = Path;
        EXPECT_FALSE(Video.Init());
        EXPECT_EQ(Video.OpenError, "it claims more data than the file holds");
        EXPECT_EQ(Video.formatContext, nullptr);
        EXPECT_EQ(Video.AudioEnvelopeBuckets.Held(), 0u);
        Video.Destroy();
    }
}

// A picture larger than the player takes is refused before a buffer is sized by it: more than
// 16384 on a side or the pixels of 8192x8192, or beyond 8K UHD from a file of fewer bytes than
// one for every 1024 pixels (a 35-byte GIF claims 8720x28515, a 994 MB frame buffer). 8K
// video, a panorama 16384 wide, an 8192x8192 stereo 360-degree video and a 48 MP still open.
TEST(open_failure, PictureLargerThanThePlayerTakesIsRefused)
{
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Dir("tarvik-video-open-large");
    // A GIF of one black pixel's colour table whose screen and image claim Width x Height.
    const auto Gif = [&Dir](const std::string& Name, int Width, int Height) {
        const auto Le16 = [](int Value) { return std::string{char(Value & 0xFF), char(Value >> 8)}; };
        std::string Bytes = "GIF89a" + Le16(Width) + Le16(Height) + std::string("\x80\0\0\0\0\0\xff\xff\xff", 9);
        Bytes += "," + Le16(0) + Le16(0) + Le16(Width) + Le16(Height) + std::string("\0\2\2\x4c\x01\0;", 7);
        tarvik_test::WriteFile(Dir / Name, Bytes);
        return std::string(Dir / Name);
    };
    struct Case
    {
        std::string Path;
        const char* Reason; // empty: opens
    };
    const std::string Uhd8k = Dir / "8k.mkv", Panorama = Dir / "panorama.mkv", Stereo360 = Dir / "stereo360.mkv",
                      Still = Dir / "still48mp.jpg";
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "color=s=7680x4320:d=0.1:r=10", "-c:v", "mjpeg", Uhd8k}));
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "color=s=16384x1024:d=0.1:r=10", "-c:v", "mjpeg", Panorama}));
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=s=8192x8192:d=0.1:r=10", "-frames:v", "1", "-c:v", "mjpeg", Stereo360}));
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=8000x6000:d=0.1:r=10", "-frames:v", "1", Still}));
    const Case Cases[] = {
        {Gif("tall.gif", 8720, 28515), "its picture is too large"},
        {Gif("wide.gif", 16385, 2), "its picture is too large"},
        {Gif("too_many_pixels.gif", 16384, 8193), "its picture is too large"},
        // Beyond 8K UHD from a few bytes.
        {Gif("square.gif", 6200, 6200), "its picture is too large"},
        {Gif("square8k.gif", 8192, 8192), "its picture is too large"},
        {Stereo360, ""},
        {Still, ""},
        {tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/gif_8720x28515.gif"), "its picture is too large"},
        {Gif("small.gif", 64, 48), ""},
        {Uhd8k, ""},
        {Panorama, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        GLVideo Video;
        Video.pFilename = C.Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        // The decoders' open as Init makes it, without the texture Init then makes.
        ASSERT_GE(avformat_open_input(&Video.formatContext, C.Path.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(Video.OpenDecoders(), *C.Reason == '\0');
        EXPECT_EQ(Video.OpenError, C.Reason);
        if (*C.Reason)
            EXPECT_EQ(Video.buffer, nullptr);
        else
            EXPECT_EQ(Video.FrameBufferSize, Video.codecContext->width * Video.codecContext->height * 4);
        Video.Destroy();
    }
}

TEST(open_failure, InitFailsWithAReasonAndEveryTeardownCopes)
{
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Dir("tarvik-video-open-failure");
    for (const UnopenableCase& Case : kUnopenable) {
        SCOPED_TRACE(Case.Label);
        const std::string Path = Case.Make(Dir);
        {
            GLVideo Video;
            Video.bAuxiliaryPreloadsEnabled = false;
            Video.pFilename = Path;
            EXPECT_FALSE(Video.Init());
            EXPECT_EQ(Video.OpenError, Case.Reason);
            EXPECT_EQ(Video.codecContext, nullptr) << "a decoder that did not open is not kept";
            EXPECT_EQ(Video.audioCodecContext, nullptr);
            // The crafted AVI claims 268,126 hours and has no audio: no envelope is sized for it.
            EXPECT_EQ(Video.AudioEnvelopeBuckets.Held(), 0u);
            // As the windows and the pane do after a failed Init, then once more, then the
            // destructor's own teardown.
            Video.Destroy();
            Video.Destroy();
            EXPECT_EQ(Video.formatContext, nullptr);
        }
        {
            // Init's decoder part over a format context opened by the caller, as the fuzz
            // target drives it.
            GLVideo Video;
            Video.pFilename = Path;
            if (avformat_open_input(&Video.formatContext, Path.c_str(), nullptr, nullptr) >= 0) {
                EXPECT_FALSE(Video.OpenDecoders());
                EXPECT_EQ(Video.OpenError, Case.Reason);
                EXPECT_EQ(Video.AudioEnvelopeBuckets.Held(), 0u);
            }
            Video.Stop();
            Video.Destroy();
        }
    }
}
