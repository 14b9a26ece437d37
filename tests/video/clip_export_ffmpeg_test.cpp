// The clip export with the real ffmpeg found on PATH, on a worker of the job pool: 12.5 s to
// 20.25 s of a 30 s H.264/AAC file whose name a shell or ffmpeg would misread, read back by
// ffprobe (length, video re-encoded as H.264 4:2:0, audio copied), and no child left behind.
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "clip_export_env.h"
#include "services/tool_runner.h"
#include "video_files.h"

namespace {

using clip_export_test::NamesIn;
namespace fs = std::filesystem;

struct Probed
{
    double DurationSec = 0.0;
    std::string VideoCodec, PixelFormat, AudioCodec;
    int AudioRate = 0, AudioChannels = 0;
};

Probed ProbeClip(const std::string& Path)
{
    const std::atomic<bool> Never{false};
    const CommandResult Run = RunCommand({"ffprobe", "-v", "error", "-show_entries",
                                          "format=duration:stream=codec_type,codec_name,pix_fmt,sample_rate,channels",
                                          "-of", "json", "file:" + Path},
                                         Never, CommandErrorStream::Inherited);
    Probed Out;
    const nlohmann::json Info = nlohmann::json::parse(Run.Output, nullptr, false);
    if (Run.ExitCode != 0 || !Info.is_object())
        return Out;
    Out.DurationSec = std::stod(Info["format"].value("duration", std::string("0")));
    for (const nlohmann::json& Stream : Info.value("streams", nlohmann::json::array())) {
        if (Stream.value("codec_type", "") == "video") {
            Out.VideoCodec = Stream.value("codec_name", "");
            Out.PixelFormat = Stream.value("pix_fmt", "");
        } else if (Stream.value("codec_type", "") == "audio") {
            Out.AudioCodec = Stream.value("codec_name", "");
            Out.AudioRate = std::stoi(Stream.value("sample_rate", std::string("0")));
            Out.AudioChannels = Stream.value("channels", 0);
        }
    }
    return Out;
}

class clip_export_ffmpeg : public clip_export_test::ClipExportTest
{
};

} // namespace

TEST_F(clip_export_ffmpeg, TheRangeOfAThirtySecondFileBecomesAnH264ClipWithItsAudioCopied)
{
    const std::string Source = Scratch / "videos/-odd name's|take.mp4";
    fs::create_directories(Scratch / "videos");
    ASSERT_TRUE(video_test::MakeQuadrants(Scratch / "videos/plain.mp4", 30.0));
    fs::rename(Scratch / "videos/plain.mp4", Source);
    ASSERT_TRUE(Jobs.Start());
    p->pJobSystem = &Jobs;

    LoadClip(*Clip, "My clip.final", Source, 12.5, 20.25);
    Clip->ExportSelectedClip();
    ASSERT_TRUE(FinishJobs(1));
    Clip->MouseProcessing();
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Exporting My clip.final to clip_00000_My_clip_final.mkv...",
                                                       "Exported clip_00000_My_clip_final.mkv"}));

    const Probed Clipped = ProbeClip(ClipsFolder() + "/clip_00000_My_clip_final.mkv");
    EXPECT_NEAR(Clipped.DurationSec, 7.75, 0.1);
    EXPECT_EQ(Clipped.VideoCodec, "h264");
    EXPECT_EQ(Clipped.PixelFormat, "yuv420p");
    // Copied as it was: AAC, 48 kHz stereo.
    EXPECT_EQ(Clipped.AudioCodec, "aac");
    EXPECT_EQ(Clipped.AudioRate, 48000);
    EXPECT_EQ(Clipped.AudioChannels, 2);
    EXPECT_TRUE(NamesIn(TempFolder()).empty());

    // Every child this program started has been reaped.
    int Status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &Status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
