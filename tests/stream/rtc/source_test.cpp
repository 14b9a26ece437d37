// The media source: its sentences for every kind and path, Describe, and the open flag across
// Configure, Open and Close.
#include <string>

#include <gtest/gtest.h>

#include "stream/rtc_media_source.h"

using namespace RTC;

namespace {

MediaSourceConfig SourceOf(MediaSourceKind Kind, const std::string& Camera, const std::string& File)
{
    MediaSourceConfig Config;
    Config.Kind = Kind;
    Config.CameraDevicePath = Camera;
    Config.VideoFilePath = File;
    return Config;
}

} // namespace

TEST(source, AFreshSourceIsAnUnpreparedCameraAtVideo0)
{
    const RTCMediaSource Source;
    EXPECT_EQ(Source.StatusText(), "Media source not prepared.");
    EXPECT_FALSE(Source.IsOpen());
    EXPECT_EQ(Source.Describe(), "Camera: /dev/video0");
    EXPECT_EQ(Source.GetConfig().CameraDevicePath, "/dev/video0");
    EXPECT_TRUE(Source.GetConfig().bLoopFile);
}

TEST(source, OpenChecksOnlyThePathItsKindNeeds)
{
    struct Case
    {
        const char* Name;
        MediaSourceConfig Config;
        bool bOpens;
        const char* Status;
        const char* Description;
    };
    const Case Cases[] = {
        {"file without a path", SourceOf(MediaSourceKind::File, "/dev/video0", ""), false,
         "Video source path is empty.", "File"},
        {"file that does not exist", SourceOf(MediaSourceKind::File, "", "/no/such/clip.mkv"), true,
         "File source ready: /no/such/clip.mkv", "File: /no/such/clip.mkv"},
        {"camera without a device", SourceOf(MediaSourceKind::Camera, "", "/videos/a.mkv"), false,
         "Camera device path is empty.", "Camera"},
        {"camera that does not exist", SourceOf(MediaSourceKind::Camera, "/dev/video99", ""), true,
         "Camera source ready: /dev/video99", "Camera: /dev/video99"},
        {"an unknown kind streams a file", SourceOf(static_cast<MediaSourceKind>(7), "/dev/video0", "/v.mp4"), true,
         "File source ready: /v.mp4", "File: /v.mp4"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        RTCMediaSource Source;
        Source.Configure(C.Config);
        EXPECT_EQ(Source.Describe(), C.Description);
        std::string Error = "untouched";
        EXPECT_EQ(Source.Open(&Error), C.bOpens);
        EXPECT_EQ(Source.IsOpen(), C.bOpens);
        EXPECT_EQ(Source.StatusText(), C.Status);
        EXPECT_EQ(Error, C.bOpens ? std::string("untouched") : std::string(C.Status));
        EXPECT_EQ(Source.Open(nullptr), C.bOpens); // no error text asked for
    }
}

TEST(source, ConfigureNamesTheKindAndKeepsTheOpenFlag)
{
    RTCMediaSource Source;
    Source.Configure(SourceOf(MediaSourceKind::File, "", ""));
    EXPECT_EQ(Source.StatusText(), "Media source configured for File.");
    EXPECT_EQ(Source.GetConfig().Kind, MediaSourceKind::File);

    // A failed Open closes a source that was open; a later one with a path opens it.
    std::string Error;
    EXPECT_FALSE(Source.Open(&Error));
    EXPECT_EQ(Error, "Video source path is empty.");
    MediaSourceConfig WithPath = SourceOf(MediaSourceKind::File, "", "/videos/a.mkv");
    WithPath.bLoopFile = false;
    WithPath.CameraWidth = 1280;
    Source.Configure(WithPath);
    ASSERT_TRUE(Source.Open(&Error));
    EXPECT_EQ(Source.StatusText(), "File source ready: /videos/a.mkv");

    Source.Configure(SourceOf(MediaSourceKind::Camera, "/dev/video2", ""));
    EXPECT_TRUE(Source.IsOpen());
    EXPECT_EQ(Source.StatusText(), "Media source configured for Camera.");
    EXPECT_EQ(Source.Describe(), "Camera: /dev/video2");

    Source.Configure(SourceOf(MediaSourceKind::Camera, "", ""));
    EXPECT_FALSE(Source.Open(nullptr));
    EXPECT_FALSE(Source.IsOpen());
}

TEST(source, CloseSaysClosedInEveryState)
{
    RTCMediaSource Source;
    Source.Close();
    EXPECT_EQ(Source.StatusText(), "Media source closed.");
    EXPECT_FALSE(Source.IsOpen());
    ASSERT_TRUE(Source.Open());
    Source.Close();
    EXPECT_FALSE(Source.IsOpen());
    EXPECT_EQ(Source.StatusText(), "Media source closed.");
    Source.Close();
    EXPECT_EQ(Source.StatusText(), "Media source closed.");
}

TEST(source, TheWholeConfigurationIsKept)
{
    MediaSourceConfig Config;
    Config.Kind = MediaSourceKind::Camera;
    Config.CameraDevicePath = "/dev/video1";
    Config.CameraPixelFormat = 0x47504A4D;
    Config.CameraPixelFormatName = "MJPG";
    Config.CameraWidth = 1920;
    Config.CameraHeight = 1080;
    Config.CameraFpsNumerator = 30000;
    Config.CameraFpsDenominator = 1001;
    Config.CameraModeLabel = "1920x1080 @ 29.97";
    Config.VideoFilePath = "/videos/b.mkv";
    Config.bLoopFile = false;
    RTCMediaSource Source;
    Source.Configure(Config);
    const MediaSourceConfig Kept = Source.GetConfig();
    EXPECT_EQ(Kept.CameraPixelFormat, Config.CameraPixelFormat);
    EXPECT_EQ(Kept.CameraPixelFormatName, "MJPG");
    EXPECT_EQ(Kept.CameraWidth, 1920);
    EXPECT_EQ(Kept.CameraHeight, 1080);
    EXPECT_EQ(Kept.CameraFpsNumerator, 30000);
    EXPECT_EQ(Kept.CameraFpsDenominator, 1001);
    EXPECT_EQ(Kept.CameraModeLabel, "1920x1080 @ 29.97");
    EXPECT_EQ(Kept.VideoFilePath, "/videos/b.mkv");
    EXPECT_FALSE(Kept.bLoopFile);
}
