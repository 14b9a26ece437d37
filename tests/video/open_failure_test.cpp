// Files the player cannot open: Init fails with a reason, leaves no decoder behind that FFmpeg
// never opened, and every teardown (Destroy, twice, then the destructor) copes. The crafted
// AVI is a stream that turns into raw video with an invalid pixel format, whose decoder is
// allocated but refuses to open.
#include <filesystem>
#include <string>

extern "C" {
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
