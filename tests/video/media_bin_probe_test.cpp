// The media bin's entries without its widgets: the length text, blank trimming, the canonical
// path, probes of real files (made by ffmpeg, and the Ogg Vorbis sounds of
// sound-theme-freedesktop) checked against what ffprobe reads from the same files, and the
// cache label over cache files planted under the names the video player uses.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "media_bin_env.h"
#include "services/app_paths.h"
#include "video/glmediabinpanel.h"
#include "video/glvideocache.h"
#include "video_files.h"

namespace {

namespace fs = std::filesystem;
using Asset = GLMediaBinPanel::MediaAsset;
using media_bin_test::ScopedWorkingDirectory;
using tarvik_test::TempDir;

// One of the freedesktop sound theme's Vorbis files (package sound-theme-freedesktop).
constexpr const char* kOggSound = "/usr/share/sounds/freedesktop/stereo/complete.oga";

std::string Quoted(const std::string& Text)
{
    std::string Out = "'";
    for (char C : Text)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

// What ffprobe says of a file: the first video stream's size and rate (avg_frame_rate, else
// r_frame_rate, as the bin takes them), whether there is an audio stream, the length.
struct FfprobeFacts
{
    bool bVideo = false, bAudio = false;
    int Width = 0, Height = 0;
    double Rate = 0.0;
    double DurationSec = 0.0;
};

double RateOf(const nlohmann::json& Stream, const char* Key)
{
    const std::string Text = Stream.value(Key, std::string("0/0"));
    const std::size_t Slash = Text.find('/');
    if (Slash == std::string::npos)
        return 0.0;
    const double Num = std::stod(Text.substr(0, Slash)), Den = std::stod(Text.substr(Slash + 1));
    return Num >= 1 && Den >= 1 ? Num / Den : 0.0;
}

FfprobeFacts FfprobeOf(const std::string& Path)
{
    const std::string Text = tarvik_test::ShellOutput(
        "ffprobe -v error -show_entries stream=codec_type,width,height,avg_frame_rate,r_frame_rate:format=duration "
        "-of json " +
        Quoted(Path));
    FfprobeFacts Out;
    const nlohmann::json J = nlohmann::json::parse(Text, nullptr, false);
    if (J.is_discarded())
        return Out;
    for (const nlohmann::json& Stream : J.value("streams", nlohmann::json::array())) {
        const std::string Type = Stream.value("codec_type", std::string());
        if (Type == "audio")
            Out.bAudio = true;
        if (Type != "video" || Out.bVideo)
            continue;
        Out.bVideo = true;
        Out.Width = Stream.value("width", 0);
        Out.Height = Stream.value("height", 0);
        Out.Rate = RateOf(Stream, "avg_frame_rate");
        if (Out.Rate <= 0.0)
            Out.Rate = RateOf(Stream, "r_frame_rate");
    }
    if (J.contains("format") && J["format"].contains("duration"))
        Out.DurationSec = std::stod(J["format"]["duration"].get<std::string>());
    return Out;
}

Asset ProbeAsset(const std::string& Path, bool* pAnalysed = nullptr)
{
    Asset A;
    A.Path = Path;
    const bool bAnalysed = GLMediaBinPanel::ProbeMediaMetadata(A);
    if (pAnalysed)
        *pAnalysed = bAnalysed;
    return A;
}

// Fixtures made once for the suite; AppPaths points into a private folder, so the cache
// label looks at this test's cache files only.
class media_bin_probe : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new TempDir("tarvik-media-bin-probe");
        const std::string Dir = Files->Path();
        bMade = video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30000/1001:d=1.2", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", Dir + "/hd.mp4"}) &&
                video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x480:r=25/2:d=2", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-pix_fmt", "yuv420p", Dir + "/slow.mkv"}) &&
                video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=65", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=65", "-c:v", "mpeg4", "-q:v",
                                       "31", "-c:a", "aac", Dir + "/minute.mkv"});
        tarvik_test::WriteFile(Dir + "/notes.txt", "not a media file, only words\n");
        // Header lists whose INFO entry claims 1.8 GB, which the demuxer would allocate.
        for (const std::string Name : {"list_info_1800mb.wav", "list_info_1800mb.avi"})
            fs::copy_file(tarvik_test::SourcePath(("fuzz/seeds/media_probe_fuzz/" + Name).c_str()), Dir + "/" + Name);
        fs::create_directories(Dir + "/folder.mkv");
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(bMade) << "ffmpeg could not make the fixtures";
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Cache.Path(), "", Cache / "runtime");
    }
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    static std::string File(const std::string& Name) { return Files->Path() + "/" + Name; }

    static inline TempDir* Files = nullptr;
    static inline bool bMade = false;
    TempDir Cache{"tarvik-media-bin-cache"};
};

TEST_F(media_bin_probe, DurationLabel)
{
    const struct
    {
        double Seconds;
        const char* Text;
    } Cases[] = {
        {59.4, "0:59"},     {59.5, "1:00"},        {0.49, "0:00"},        {5.0, "0:05"},
        {754.0, "12:34"},   {3599.4, "59:59"},     {3599.5, "1:00:00"},   {36123.0, "10:02:03"},
        {36000.0, "10:00:00"}, {0.0, "--:--"},     {-3.0, "--:--"},       {std::nan(""), "--:--"},
        {std::numeric_limits<double>::infinity(), "--:--"},
        {-std::numeric_limits<double>::infinity(), "--:--"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(GLMediaBinPanel::FormatDurationLabel(C.Seconds), C.Text) << C.Seconds;
    // Far beyond any real length the text is still hours, minutes and seconds.
    const std::string Huge = GLMediaBinPanel::FormatDurationLabel(1e300);
    EXPECT_EQ(Huge.substr(Huge.size() - 6), ":00:00") << Huge;
}

TEST_F(media_bin_probe, TrimTakesOnlySpacesTabsAndLineEnds)
{
    const struct
    {
        std::string In, Out;
    } Cases[] = {
        {" \t\r\n", ""},
        {"", ""},
        {"  clip.mkv \t\n", "clip.mkv"},
        {"\vclip.mkv\v", "\vclip.mkv\v"},
        {"\f clip.mkv", "\f clip.mkv"},
        {"two  words", "two  words"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(GLMediaBinPanel::TrimCopy(C.In), C.Out) << "[" << C.In << "]";
}

TEST_F(media_bin_probe, CanonicalPaths)
{
    const TempDir Work("tarvik-media-bin-paths");
    const std::string Root = fs::canonical(Work.Path()).string();
    fs::create_directories(Root + "/real/inner");
    tarvik_test::WriteFile(Root + "/real/inner/clip.mkv", "x");
    fs::create_directory_symlink(Root + "/real", Root + "/link");
    ScopedWorkingDirectory InRoot(Root);

    const struct
    {
        std::string In, Out;
    } Cases[] = {
        {"clip.mkv", Root + "/clip.mkv"},
        {"  real/inner/clip.mkv\n", Root + "/real/inner/clip.mkv"},
        {" \t ", ""},
        {Root + "/link/inner/clip.mkv", Root + "/real/inner/clip.mkv"},
        {Root + "/link/inner/../inner/./clip.mkv", Root + "/real/inner/clip.mkv"},
        {Root + "/no/such/../folders/clip.mkv", Root + "/no/folders/clip.mkv"},
        {"gone/./a/../b.mkv", Root + "/gone/b.mkv"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(GLMediaBinPanel::CanonicalizePath(C.In), C.Out) << "[" << C.In << "]";
}

// A folder listed as "<dir>/", "<dir>", "<dir>/x/..", "." and "~/.." (no "~" here: a name like
// any other) is one entry, and what the bin saves restores to the same list.
TEST_F(media_bin_probe, AFolderSpelledFiveWaysIsListedOnce)
{
    const TempDir Work("tarvik-media-bin-folder");
    const std::string Root = fs::canonical(Work.Path()).string();
    fs::create_directories(Root + "/data/x");
    ScopedWorkingDirectory InRoot(Root + "/data");
    GLMediaBinPanel Bin(8100);
    ASSERT_TRUE(Bin.Init());
    const nlohmann::json State = {
        {"assets", {Root + "/data/", Root + "/data", Root + "/data/x/..", ".", "~/..", Root + "/data/x/"}}};
    Bin.ApplyState(State, [](GLChildWindow*, const nlohmann::json&) {});
    std::vector<std::string> Listed;
    for (const Asset& A : Bin.GetAssets())
        Listed.push_back(A.Path);
    EXPECT_EQ(Listed, (std::vector<std::string>{Root + "/data", Root + "/data/x"}));

    nlohmann::json Saved = nlohmann::json::object();
    Bin.SerializeState(Saved, [](const GLChildWindow*) { return nlohmann::json(); });
    GLMediaBinPanel Again(8101);
    ASSERT_TRUE(Again.Init());
    Again.ApplyState(Saved, [](GLChildWindow*, const nlohmann::json&) {});
    std::vector<std::string> Restored;
    for (const Asset& A : Again.GetAssets())
        Restored.push_back(A.Path);
    EXPECT_EQ(Restored, Listed);
    Again.Destroy();
    Bin.Destroy();
}

// Every probe is checked against ffprobe's reading of the same file as well as against the
// label a person expects.
TEST_F(media_bin_probe, MediaFilesAgreeWithFfprobe)
{
    ASSERT_TRUE(fs::exists(kOggSound)) << "install sound-theme-freedesktop";
    const struct
    {
        std::string Path, Video, Duration;
    } Cases[] = {
        {File("hd.mp4"), "1920x1080 @30", "0:01"},
        {File("slow.mkv"), "640x480 @12.50", "0:02"},
        {File("minute.mkv"), "320x240 @25", "1:05"},
        {kOggSound, "Audio Only", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        bool bAnalysed = false;
        const Asset A = ProbeAsset(C.Path, &bAnalysed);
        const FfprobeFacts F = FfprobeOf(C.Path);
        EXPECT_TRUE(bAnalysed);
        EXPECT_TRUE(A.bExists);
        EXPECT_EQ(A.Name, fs::path(C.Path).filename().string());
        EXPECT_EQ(A.VideoLabel, C.Video);
        EXPECT_EQ(A.CacheLabel, "-");
        ASSERT_GT(F.DurationSec, 0.0);
        EXPECT_NEAR(A.DurationSec, F.DurationSec, 0.002);
        EXPECT_EQ(A.DurationLabel, GLMediaBinPanel::FormatDurationLabel(F.DurationSec));
        if (!C.Duration.empty()) {
            EXPECT_EQ(A.DurationLabel, C.Duration);
        }
        if (F.bVideo) {
            EXPECT_EQ(A.VideoLabel.rfind(std::to_string(F.Width) + "x" + std::to_string(F.Height) + " @", 0), 0u);
            const double Shown = std::stod(A.VideoLabel.substr(A.VideoLabel.find('@') + 1));
            EXPECT_NEAR(Shown, F.Rate, 0.05);
        } else {
            EXPECT_TRUE(F.bAudio);
        }
    }
}

TEST_F(media_bin_probe, WhatIsNotMediaGetsALabel)
{
    ASSERT_EQ(::mkfifo((Cache / "pipe.mkv").c_str(), 0600), 0);
    const struct
    {
        std::string Path;
        std::vector<std::string> Video; // any of these
        bool bExists;
        std::string Cache;
        std::string Refusal = "";
    } Cases[] = {
        {File("notes.txt"), {"Unreadable", "Unknown"}, true, "-"},
        {File("folder.mkv"), {"Unreadable", "Unknown"}, true, "-"},
        {File("missing.mkv"), {"Missing"}, false, "Missing"},
        {File("no/such/folder/clip.mkv"), {"Missing"}, false, "Missing"},
        // Opening a pipe without a writer would wait for ever; a device could stream for ever.
        {Cache / "pipe.mkv", {"Unreadable"}, true, "-"},
        {"/dev/zero", {"Unreadable"}, true, "-"},
        {File("list_info_1800mb.wav"), {"Unreadable"}, true, "-",
         "list_info_1800mb.wav claims more data than the file holds"},
        {File("list_info_1800mb.avi"), {"Unreadable"}, true, "-",
         "list_info_1800mb.avi claims more data than the file holds"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        bool bAnalysed = true;
        const Asset A = ProbeAsset(C.Path, &bAnalysed);
        EXPECT_FALSE(bAnalysed);
        EXPECT_EQ(A.bExists, C.bExists);
        EXPECT_EQ(A.Name, fs::path(C.Path).filename().string());
        EXPECT_NE(std::find(C.Video.begin(), C.Video.end(), A.VideoLabel), C.Video.end()) << A.VideoLabel;
        EXPECT_EQ(A.DurationLabel, "--:--");
        EXPECT_EQ(A.DurationSec, 0.0);
        EXPECT_EQ(A.CacheLabel, C.Cache);
        EXPECT_EQ(A.Refusal, C.Refusal);
    }
    // What ffprobe reads of the text file: nothing with a length.
    EXPECT_EQ(FfprobeOf(File("notes.txt")).DurationSec, 0.0);
}

TEST_F(media_bin_probe, CacheLabelFollowsThePlayersCacheFiles)
{
    const std::string Path = File("hd.mp4");
    const std::string Wave = GLVideoCache::AudioEnvelopeCachePathForFile(Path);
    const std::string Thumbs = GLVideoCache::TimelineThumbnailCachePathForFile(Path);
    ASSERT_EQ(fs::path(Wave).parent_path().string(), AppPaths::AudioEnvelopeCacheDir());
    ASSERT_EQ(fs::path(Thumbs).parent_path().string(), AppPaths::VideoThumbnailCacheDir());
    fs::create_directories(fs::path(Wave).parent_path());
    fs::create_directories(fs::path(Thumbs).parent_path());
    const struct
    {
        bool bWave, bThumbs;
        const char* Label;
    } Cases[] = {{true, true, "W+T"}, {false, true, "T"}, {true, false, "W"}, {false, false, "-"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        std::error_code Ignored;
        fs::remove(Wave, Ignored);
        fs::remove(Thumbs, Ignored);
        if (C.bWave)
            tarvik_test::WriteFile(Wave, "");
        if (C.bThumbs)
            fs::create_directory(Thumbs); // any kind of file system object counts
        EXPECT_EQ(GLMediaBinPanel::BuildCacheLabel(Path, true), C.Label);
        EXPECT_EQ(ProbeAsset(Path).CacheLabel, C.Label);
        // The bin stores the canonical path, so a path typed with a trailing blank finds the
        // same cache files.
        EXPECT_EQ(ProbeAsset(GLMediaBinPanel::CanonicalizePath(Path + " \t")).CacheLabel, C.Label);
        EXPECT_EQ(GLMediaBinPanel::BuildCacheLabel(Path, false), "Missing");
    }

    // An empty path is keyed as "unknown", whose hash names the files.
    tarvik_test::WriteFile(AppPaths::AudioEnvelopeCacheDir() + "/7af8c5b4c52e91a3.gaec", "");
    EXPECT_EQ(GLMediaBinPanel::BuildCacheLabel("", true), "W");
}

} // namespace
