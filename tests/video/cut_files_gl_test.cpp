// Files that FFmpeg plays though a chunk runs a few bytes past their end open in every window
// that asks the claim check first, as FFmpeg opens them: an AVI and a WAV whose INFO list
// after the data was cut 60 bytes short, a WAV whose list counts a pad byte it never wrote,
// and files cut inside their samples. The Video window plays what has pictures (a WAV has
// none, and says so), the Media Bin adds each with its streams, the Wave Editor decodes all
// their audio. Beside them the 144-byte WAV and the 60-byte AVI whose INFO claims 1.8 GB are
// refused by all three.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "build_paths.h"
#include "media_bin_env.h"
#include "riff_bytes.h"
#include "services/app_paths.h"
#include "video/glmediabinpanel.h"
#include "video/glvideo.h"
#include "video/glvideowindow.h"
#include "video/glwaveedit.h"
#include "video/glwaveedit_internal.h"
#include "video/wave_editor_window.h"
#include "video_files.h"
#include "video_host.h"
#include "waveedit_access.h"

namespace {

namespace fs = std::filesystem;
using Access = GLMediaBinPanelTestAccess;

using tarvik_test::Le32;
constexpr auto Chunk = tarvik_test::RiffChunk;
constexpr auto Whole = tarvik_test::RiffWhole;

// The RIFF file Bytes with Tail added inside its RIFF chunk, whose size then counts
// Counted more bytes (the tail's, and any the tail leaves unwritten).
std::string Appended(std::string Bytes, const std::string& Tail, std::size_t Counted)
{
    Bytes += Tail;
    const std::uint32_t Size = std::uint32_t(Bytes.size() - 8 + (Counted - Tail.size()));
    Bytes.replace(4, 4, Le32(Size));
    return Bytes;
}

// A title and a comment, as a tagger appends them after the data.
std::string TrailingTags()
{
    return Whole("LIST", "INFO" + Whole("INAM", "Cut Clip") + Whole("ICMT", std::string(90, 'c')));
}

// What libavformat makes of the file: whether it opens, and its title.
struct Opened
{
    bool bOpens = false;
    std::string Title;
};
Opened AsFfmpegOpensIt(const std::string& Path)
{
    Opened Out;
    AVFormatContext* Format = nullptr;
    if (avformat_open_input(&Format, Path.c_str(), nullptr, nullptr) < 0)
        return Out;
    Out.bOpens = avformat_find_stream_info(Format, nullptr) >= 0;
    if (const AVDictionaryEntry* Title = av_dict_get(Format->metadata, "title", nullptr, 0))
        Out.Title = Title->value;
    avformat_close_input(&Format);
    return Out;
}

class cut_files : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-cut-files");
        const std::string Dir = Files->Path();
        // Ten MJPEG frames and a second of sound; a bare second of sound, without tags.
        bMade = video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "mjpeg", "-c:a",
                                       "pcm_s16le", "-metadata", "title=Clip", Dir + "/clip.avi"}) &&
                video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac",
                                       "2", "-c:a", "pcm_s16le", "-fflags", "+bitexact", "-flags:a", "+bitexact",
                                       Dir + "/tone.wav"});
        if (!bMade)
            return;
        const std::string Avi = tarvik_test::ReadFile(Dir + "/clip.avi");
        const std::string Wav = tarvik_test::ReadFile(Dir + "/tone.wav");
        // The AVI's own INFO list, in its header, made junk of the same size: its tags then
        // come after the index only.
        std::string Moved = Avi;
        const std::size_t Info = Moved.find("INFO");
        bMade = Info != std::string::npos && Info >= 8 && Moved.compare(Info - 8, 4, "LIST") == 0 &&
                Wav.find("LIST") == std::string::npos;
        if (!bMade)
            return;
        Moved.replace(Info - 8, 4, "JUNK");
        const std::string Tags = TrailingTags();
        const auto CutBy = [](const std::string& Bytes, std::size_t By) { return Bytes.substr(0, Bytes.size() - By); };
        tarvik_test::WriteFile(Dir + "/tags_cut.avi", CutBy(Appended(Moved, Tags, Tags.size()), 60));
        tarvik_test::WriteFile(Dir + "/tags_cut.wav", CutBy(Appended(Wav, Tags, Tags.size()), 60));
        // An entry of 15 bytes whose list counts its pad byte, which the writer left out.
        const std::string Odd = Chunk("LIST", 4 + 8 + 16, "INFO" + Chunk("INAM", 15, "Fifteen bytes!!"));
        tarvik_test::WriteFile(Dir + "/pad_counted.wav", Appended(Wav, Odd, Odd.size() + 1));
        tarvik_test::WriteFile(Dir + "/frames_cut.avi", Avi.substr(0, Avi.size() * 6 / 10));
        tarvik_test::WriteFile(Dir + "/samples_cut.wav", Wav.substr(0, Wav.size() / 2));
        for (const std::string Name : {"list_info_1800mb.wav", "list_info_1800mb.avi"})
            fs::copy_file(tarvik_test::SourcePath(("fuzz/seeds/video_decode_fuzz/" + Name).c_str()), Dir + "/" + Name);
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(bMade) << "ffmpeg could not make the fixtures";
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Host.Window->bVisible = false;
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Runtime.Path(), "", Runtime / "runtime");
        Video = Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId, GLVideoWindow::kMainWindowId,
                                                      std::string());
        Video->bVisible = false;
        Bin = Host.Window->EmplaceChild<GLMediaBinPanel>(2, 8100);
        Bin->SignalStatusChanged.connect([this](const std::string& Text) { BinStatus = Text; });
        Wave = Host.App.EmplaceWindow<WaveEditorWindow>(50, 50);
        ASSERT_NE(Wave->GetEditor(), nullptr);
    }
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    static std::string File(const std::string& Name) { return Files->Path() + "/" + Name; }

    static inline tarvik_test::TempDir* Files = nullptr;
    static inline bool bMade = false;
    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Runtime{"tarvik-cut-files-runtime"};
    video_test::VideoHost Host{640, 480};
    GLVideoWindow* Video = nullptr;
    GLMediaBinPanel* Bin = nullptr;
    WaveEditorWindow* Wave = nullptr;
    std::string BinStatus;
};

} // namespace

TEST_F(cut_files, OpenInEveryWindowAsFfmpegOpensThemAndClaimsFarBeyondAreRefused)
{
    const std::string NoPictures = "it holds no video stream";
    const std::string Claims = "claims more data than the file holds";
    struct Case
    {
        const char* Name;
        const char* Title;        // what FFmpeg reads of the tags ("" for none)
        std::string VideoFailure; // "" plays in the Video window
        const char* BinLabel;     // the Media Bin's video column
        double Seconds;           // the audio the Wave Editor decodes; < 0 refused
    };
    const Case Cases[] = {
        {"tags_cut.avi", "Cut Clip", "", "64x48 @10", 1.0},
        {"tags_cut.wav", "Cut Clip", NoPictures, "Audio Only", 1.0},
        {"pad_counted.wav", "Fifteen bytes!!", NoPictures, "Audio Only", 1.0},
        {"frames_cut.avi", "Clip", "", "64x48 @10", -2.0},
        {"samples_cut.wav", "", NoPictures, "Audio Only", 0.5},
        {"list_info_1800mb.wav", "", "it " + Claims, "", -1.0},
        {"list_info_1800mb.avi", "", "it " + Claims, "", -1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = File(C.Name);
        const bool bRefused = C.Seconds == -1.0;
        if (!bRefused) {
            const Opened Ffmpeg = AsFfmpegOpensIt(Path);
            EXPECT_TRUE(Ffmpeg.bOpens) << "FFmpeg opens it";
            EXPECT_EQ(Ffmpeg.Title, C.Title);
        }

        // The Video window: plays it, or says why not.
        const bool bPlays = C.VideoFailure.empty();
        EXPECT_EQ(Video->LoadVideoFile(Path, false), bPlays);
        EXPECT_EQ(Video->LoadFailure(),
                  bPlays ? std::string() : "Cannot play \"" + std::string(C.Name) + "\": " + C.VideoFailure + ".");
        if (bPlays) {
            ASSERT_NE(Video->pGLVideo, nullptr);
            EXPECT_EQ(Video->LoadedFilePath(), Path);
            EXPECT_EQ(Video->pGLVideo->codecContext->width, 64);
        }

        // The Media Bin: added with what it holds, or refused with the reason.
        Access::Input(*Bin)->SetText(Path, false);
        Access::AddPath(*Bin);
        if (bRefused) {
            EXPECT_EQ(BinStatus, "Not added: " + std::string(C.Name) + " " + Claims + ".");
        } else {
            EXPECT_EQ(BinStatus, "Added media asset to the project.");
            GLMediaBinPanel::MediaAsset Asset;
            ASSERT_TRUE(Bin->GetSelectedAssetInfo(Asset));
            EXPECT_EQ(Asset.VideoLabel, C.BinLabel);
            EXPECT_TRUE(Asset.Refusal.empty()) << Asset.Refusal;
        }

        // The Wave Editor: every second of the sound, or the refusal.
        Wave->OpenFile(Path, {}, 0.0);
        const GLWaveEdit& Editor = *Wave->GetEditor();
        EXPECT_EQ(Editor.OpenFailed(), bRefused) << Editor.OpenProblem();
        const double Decoded = double(GLWaveEditAccess::Pcm(Editor).size() / 2) / 48000.0;
        std::vector<float> Frames;
        double Seconds = 0.0;
        std::string DecodeError;
        EXPECT_EQ(waveedit_internal::DecodeAudioFileToFloatStereo(Path, Frames, Seconds, &DecodeError), !bRefused);
        if (bRefused) {
            EXPECT_EQ(DecodeError, std::string(C.Name) + " " + Claims + ".");
            EXPECT_EQ(Decoded, 0.0);
        } else if (C.Seconds > 0) {
            EXPECT_NEAR(Decoded, C.Seconds, 0.01);
        } else {
            // Cut inside its frames: the sound up to the cut.
            EXPECT_GT(Decoded, 0.3);
            EXPECT_LT(Decoded, 0.95);
        }
    }
}
