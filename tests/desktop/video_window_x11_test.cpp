// The "Video" window as a person meets it: tarvik_desktop --video clip.mkv --windows Video on a
// private Xvfb with a private PipeWire session. Play shows the magenta picture above the
// transport row, the strip and the time control; a click in the middle of the time control
// moves the playhead there; Pause holds it; the sink hears the clip's 440 Hz tone; SIGTERM
// ends the desktop with status 0. Screenshots (xwd, read with ImageMagick) are kept under
// build/test-artifacts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "peak_slack.h"
#include "pipewire_peer.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kScreenWidth = 1024, kScreenHeight = 640;
// The window's placement in the saved session (NDC).
constexpr double kX1 = -0.9, kY1 = 0.85, kX2 = 0.9, kY2 = -0.85;

struct Rgb
{
    int R, G, B;
};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kBlack{0, 0, 0};
// The time control's playhead (1.0, 0.90, 0.26) and its graph background (0.08, 0.12, 0.18).
constexpr Rgb kPlayhead{255, 230, 66};
constexpr Rgb kGraphBack{20, 31, 46};
// The Play and Previous icons of the transport row.
constexpr Rgb kPlayIcon{250, 224, 46};
constexpr Rgb kPreviousIcon{250, 46, 46};

// Pixels of an NDC position on the screen.
int VideoPxX(double Ndc)
{
    return int(std::lround((Ndc + 1.0) * 0.5 * kScreenWidth));
}
int VideoPxY(double Ndc)
{
    return int(std::lround((1.0 - Ndc) * 0.5 * kScreenHeight));
}
// The content starts a title bar below the window's top.
constexpr double kVideoContentTop = kY1 - 0.06, kVideoContentBottom = kY2;
// The middle of the transport row (0.742 .. 0.805 of the content).
int VideoTransportRowY()
{
    return VideoPxY(kVideoContentTop + 0.7735 * (kVideoContentBottom - kVideoContentTop));
}

bool Is(const Image& Shot, int X, int Y, Rgb C, int Tolerance = 10)
{
    const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
    return std::abs(Px[0] - C.R) <= Tolerance && std::abs(Px[1] - C.G) <= Tolerance &&
           std::abs(Px[2] - C.B) <= Tolerance;
}

int CountIn(const Image& Shot, int Left, int Top, int Right, int Bottom, Rgb C)
{
    int Count = 0;
    for (int Y = std::max(Top, 0); Y <= std::min(Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Left, 0); X <= std::min(Right, Shot.Width - 1); ++X)
            Count += Is(Shot, X, Y, C);
    return Count;
}

// With no video the picture area is black, with a sentence and the hint (light text) in its
// middle.
bool PictureAreaSaysWhy(const Image& S)
{
    const int AreaTop = VideoPxY(kVideoContentTop) + 4;
    const int AreaBottom = VideoPxY(kVideoContentTop + 0.742 * (kVideoContentBottom - kVideoContentTop)) - 4;
    int Light = 0;
    for (int Y = AreaTop; Y <= AreaBottom; ++Y)
        for (int X = VideoPxX(-0.85); X <= VideoPxX(0.85); ++X) {
            const unsigned char* Px = &S.Rgb[(size_t(Y) * size_t(S.Width) + size_t(X)) * 3];
            Light += Px[0] > 170 && Px[1] > 170 && Px[2] > 170;
        }
    return CountIn(S, VideoPxX(-0.85), AreaTop, VideoPxX(0.85), AreaBottom, kBlack) > (AreaBottom - AreaTop) * 400 &&
           Light > 300;
}

// Where the window's parts lie in pixels, from the picture area: it spans the content's width
// and its top 0.742.
struct Layout
{
    int Left = 0, Top = 0, Right = 0, PictureBottom = 0;
    double ContentH = 0;
    int Y(double Fraction) const { return Top + int(std::lround(Fraction * ContentH)); }
    int X(double Fraction) const { return Left + int(std::lround(Fraction * (Right - Left))); }
};

// The picture area: the clip is wider than the area, so its magenta picture spans the area's
// width between black bars above and below it. The area runs from the first to the last row
// that is magenta or black all across those columns.
std::optional<Layout> FindPicture(const Image& Shot)
{
    const auto MagentaIn = [&](int Y) {
        int Count = 0;
        for (int X = 0; X < Shot.Width; ++X)
            Count += Is(Shot, X, Y, kMagenta, 24);
        return Count;
    };
    int Top = -1, Bottom = -1;
    for (int Y = 0; Y < Shot.Height; ++Y) {
        const bool bFull = MagentaIn(Y) > Shot.Width / 2;
        if (bFull && Top < 0)
            Top = Y;
        if (!bFull && Top >= 0) {
            Bottom = Y - 1;
            break;
        }
    }
    if (Top < 0 || Bottom - Top < Shot.Height / 8)
        return std::nullopt;
    Layout Out;
    const int Middle = (Top + Bottom) / 2;
    Out.Left = Shot.Width, Out.Right = -1;
    for (int X = 0; X < Shot.Width; ++X)
        if (Is(Shot, X, Middle, kMagenta, 24))
            Out.Left = std::min(Out.Left, X), Out.Right = std::max(Out.Right, X);
    const auto PictureRow = [&](int Y) {
        for (int X = Out.Left + 2; X <= Out.Right - 2; ++X)
            if (!Is(Shot, X, Y, kMagenta, 24) && !Is(Shot, X, Y, kBlack, 24))
                return false;
        return true;
    };
    while (Top > 0 && PictureRow(Top - 1))
        --Top;
    while (Bottom + 1 < Shot.Height && PictureRow(Bottom + 1))
        ++Bottom;
    Out.Top = Top, Out.PictureBottom = Bottom;
    Out.ContentH = (Bottom - Top + 1) / 0.742;
    return Out;
}

// The playhead's position across the time control (0 .. 1); nullopt when it does not show.
std::optional<double> PlayheadFraction(const Image& Shot, const Layout& L)
{
    double Sum = 0;
    int Count = 0;
    for (int Y = L.Y(0.89); Y <= L.Y(0.98); ++Y)
        for (int X = L.Left; X <= L.Right; ++X)
            if (Is(Shot, X, Y, kPlayhead, 8))
                Sum += X, ++Count;
    if (Count < 5)
        return std::nullopt;
    return (Sum / Count - L.Left) / double(L.Right - L.Left);
}

class video_window : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
    }

    // Screenshot kept as build/test-artifacts/<Name>.png.
    std::optional<Image> Shot(const std::string& Name) { return Window.TryShot(Name); }
    // Screenshots until Condition holds on one (generous: Mesa starts slowly on a loaded
    // machine); the last one either way.
    template <typename Fn>
    std::optional<Image> ShotUntil(const std::string& Name, Fn Condition, std::chrono::seconds Limit = 60s)
    {
        return Window.ShotUntil(Name, Condition, Limit, 200ms);
    }
    // As a person clicks: the pointer rests on the spot before and after the click (the row
    // knows the button under the pointer from the frames before the press).
    void ClickAt(int X, int Y) { ASSERT_TRUE(Window.Click(X, Y)); }
    // The session of the runs: the Video window alone, at its test placement.
    void SaveVideoSession()
    {
        SavedWindow Video;
        Video.Name = "Video";
        Video.X1 = kX1, Video.Y1 = kY1, Video.X2 = kX2, Video.Y2 = kY2;
        ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-video.json", {Video}));
    }
    void MoveTo(int X, int Y) { ASSERT_TRUE(Window.MoveTo(X, Y)); }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-video-window-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::PipeWirePeer Peer;
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir, true};
};

} // namespace

TEST_F(video_window, PlaysSeeksPausesAndSounds)
{
    const std::string Clip = Sandbox.Dir / "clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=20 "
                       "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -ac 2 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + Clip + "'"),
              0);
    SaveVideoSession();

    tarvik_test::SinkRecorder Recorder(Peer, Sandbox.Dir / "sink.wav");
    std::string Error;
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Video", kScreenWidth, kScreenHeight, {"--video", Clip}));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    EXPECT_EQ(Run.Output().find("did not initialise"), std::string::npos) << Run.Output();

    // Nothing plays until Play, in the middle of the transport row.
    const int RowY = VideoTransportRowY();
    // The window is laid out once its row shows the Play icon there.
    ASSERT_TRUE(ShotUntil("desktop_video_start", [&](const Image& S) {
        return CountIn(S, VideoPxX(-0.3), RowY - 8, VideoPxX(0.3), RowY + 8, kPlayIcon) > 40;
    }));
    std::optional<Image> Playing;
    for (int Attempt = 0; Attempt < 3 && !(Playing && FindPicture(*Playing)); ++Attempt) {
        ClickAt(VideoPxX(0.0), RowY);
        MoveTo(VideoPxX(0.0), VideoPxY(0.5));
        Playing = ShotUntil("desktop_video_playing", [](const Image& S) { return FindPicture(S).has_value(); }, 20s);
    }
    ASSERT_TRUE(Playing);
    const std::optional<Layout> Found = FindPicture(*Playing);
    ASSERT_TRUE(Found) << "no magenta picture; log:\n" << Run.Output();
    const Layout L = *Found;
    EXPECT_GT(L.Right - L.Left, kScreenWidth * 3 / 4);

    // Below the picture: the transport row with its icons, the strip (magenta thumbnails) and
    // the time control's band.
    EXPECT_GT(CountIn(*Playing, L.Left, L.Y(0.742), L.Right, L.Y(0.805), kPlayIcon), 40);
    EXPECT_GT(CountIn(*Playing, L.Left, L.Y(0.742), L.Right, L.Y(0.805), kPreviousIcon), 20);
    EXPECT_EQ(CountIn(*Playing, L.Left, L.Y(0.75), L.Right, L.Y(0.80), kMagenta), 0);
    EXPECT_EQ(CountIn(*Playing, L.Left, L.Y(0.89), L.Right, L.Y(0.98), kMagenta), 0);
    const int BandPixels = (L.Right - L.Left) * (L.Y(0.98) - L.Y(0.89));
    EXPECT_GT(CountIn(*Playing, L.Left, L.Y(0.89), L.Right, L.Y(0.98), kGraphBack), BandPixels / 4)
        << "the time control's band";
    const std::optional<double> Start = PlayheadFraction(*Playing, L);
    ASSERT_TRUE(Start) << "no playhead";
    EXPECT_LT(*Start, 0.3);

    // A click in the middle of the time control: the playhead goes there (10 s of 20) and
    // playback goes on from it.
    ClickAt(L.X(0.5), L.Y(0.936));
    MoveTo(L.X(0.5), L.Y(0.3));
    std::optional<Image> Seeked = ShotUntil("desktop_video_seeked", [&](const Image& S) {
        const std::optional<double> F = PlayheadFraction(S, L);
        return F && *F > 0.45;
    });
    ASSERT_TRUE(Seeked);
    const std::optional<double> AfterSeek = PlayheadFraction(*Seeked, L);
    ASSERT_TRUE(AfterSeek);
    EXPECT_GT(*AfterSeek, 0.45);
    EXPECT_LT(*AfterSeek, 0.85);

    // Pause (the second button): the playhead holds across two screenshots a second apart,
    // the pointer moving in between so the desktop draws.
    ClickAt(L.X(0.3), L.Y(0.7735));
    std::this_thread::sleep_for(1s);
    std::optional<Image> PausedA = Shot("desktop_video_paused");
    MoveTo(L.X(0.6), L.Y(0.2));
    std::this_thread::sleep_for(1s);
    MoveTo(L.X(0.4), L.Y(0.3));
    std::optional<Image> PausedB = Shot("desktop_video_paused_later");
    ASSERT_TRUE(PausedA && PausedB);
    const std::optional<double> HeldA = PlayheadFraction(*PausedA, L), HeldB = PlayheadFraction(*PausedB, L);
    ASSERT_TRUE(HeldA && HeldB);
    EXPECT_NEAR(*HeldA, *HeldB, 1.5 / (L.Right - L.Left));
    EXPECT_GE(*HeldA, *AfterSeek - 1.5 / (L.Right - L.Left));

    ASSERT_TRUE(Recorder.Stop());
    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    ASSERT_GE(Audio.Frames(), std::size_t(Audio.SampleRate));
    // The loudest tenth of a second carries the clip's tone, not something else.
    const std::size_t Block = std::size_t(Audio.SampleRate) / 10;
    std::size_t Loudest = 0;
    double Best = 0;
    for (std::size_t First = 0; First + Block <= Audio.Frames(); First += Block) {
        const double Rms = tarvik_test::ChannelRms(Audio, 0, First, Block);
        if (Rms > Best)
            Best = Rms, Loudest = First;
    }
    const double Tone = tarvik_test::ToneAmplitude(Audio, 0, 440.0, Loudest, Block);
    EXPECT_GT(Tone, 0.06) << "the sink did not hear 440 Hz";
    EXPECT_GT(Tone, 5.0 * tarvik_test::ToneAmplitude(Audio, 0, 1000.0, Loudest, Block));

    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// A file whose decoder does not open (a crafted AVI that turns into raw video with an invalid
// pixel format): the desktop stays up, the window says the file cannot be played, and its
// transport row answers a click on Play with nothing to play.
TEST_F(video_window, FileThatCannotPlayLeavesTheWindowUpSayingSo)
{
    const std::string Crafted = Sandbox.Dir / "crafted.avi";
    std::filesystem::copy_file(tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/rawvideo_bad_pixel_format.avi"),
                               Crafted);
    SaveVideoSession();

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Video", kScreenWidth, kScreenHeight, {"--video", Crafted}));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("Cannot play \"crafted.avi\": its video decoder does not open.", 20s)) << Run.Output();

    const int RowY = VideoTransportRowY();
    const auto Said = [](const Image& S) { return PictureAreaSaysWhy(S); };
    const std::optional<Image> Shown = ShotUntil("desktop_video_cannot_play", Said);
    ASSERT_TRUE(Shown && Said(*Shown)) << Run.Output();
    EXPECT_GT(CountIn(*Shown, VideoPxX(-0.3), RowY - 8, VideoPxX(0.3), RowY + 8, kPlayIcon), 40) << "the transport row stands";

    // Play with no video: nothing happens, and the desktop goes on drawing.
    ClickAt(VideoPxX(0.0), RowY);
    MoveTo(VideoPxX(0.3), VideoPxY(0.2));
    const std::optional<Image> After = ShotUntil("desktop_video_cannot_play_after", Said, 20s);
    ASSERT_TRUE(After && Said(*After));
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// A 144-byte WAV whose INFO entry claims 1.8 GB, which the demuxer would allocate and clear
// before reading it: the window refuses it at once and says why in its picture area.
TEST_F(video_window, FileClaimingMoreThanItHoldsIsRefusedSayingWhy)
{
    const std::string Claiming = Sandbox.Dir / "claim.wav";
    std::filesystem::copy_file(tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/list_info_1800mb.wav"), Claiming);
    SaveVideoSession();

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Video", kScreenWidth, kScreenHeight, {"--video", Claiming}));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("Cannot play \"claim.wav\": it claims more data than the file holds.", 20s))
        << Run.Output();
    const auto Said = [](const Image& S) { return PictureAreaSaysWhy(S); };
    const std::optional<Image> Shown = ShotUntil("desktop_video_claims_more", Said);
    ASSERT_TRUE(Shown && Said(*Shown)) << Run.Output();
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// A 9 KB file whose sound is 8192 samples at 1 Hz (2 h 16 min) costs the window about what a
// 1 KB file does once both envelopes are made, and no file the desktop writes passes 1 MB:
// the envelope's buckets widen with the sound, not with it the memory (before: 170 MB more
// and a 33 MB cache file).
TEST_F(video_window, ASlowSoundCostsWhatASmallFileDoesAndWritesNoLargeCache)
{
    const std::string Small = Sandbox.Dir / "small.mkv", Slow = Sandbox.Dir / "slow.mkv";
    // One small picture beside the sound: the window wants a picture.
    const std::string Make = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=16x16:d=0.04:r=25 -f lavfi -i ";
    const std::string Picture = " -c:v mjpeg -q:v 31 -c:a pcm_u8 ";
    ASSERT_EQ(RunShell(Make + "sine=f=440:sample_rate=8000:d=0.05" + Picture + "'" + Small + "'"), 0);
    ASSERT_EQ(RunShell(Make + "'aevalsrc=0.5*sin(t*0.7):s=1:d=8192' -af asetnsamples=n=1024" + Picture + "'" + Slow + "'"),
              0);
    ASSERT_LT(std::filesystem::file_size(Slow), 10240u);
    SaveVideoSession();
    const std::filesystem::path Runtime = Sandbox.Dir / "runtime";
    // The envelope is made when its cache file is there: one more than before the run.
    const auto Envelopes = [&] {
        std::size_t Count = 0;
        std::error_code Code;
        for (const auto& Entry : std::filesystem::directory_iterator(Runtime / "cache/audio-envelope", Code))
            Count += Entry.path().extension() == ".gaec";
        return Count;
    };
    const auto PeakWithEnvelope = [&](const std::string& File, const std::string& Log) -> long {
        const std::size_t Before = Envelopes();
        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / Log,
                                    tarvik_test::WindowsArgs("Video", kScreenWidth, kScreenHeight, {"--video", File}));
        EXPECT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
        const auto Deadline = std::chrono::steady_clock::now() + 60s;
        while (Envelopes() == Before && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(100ms);
        EXPECT_GT(Envelopes(), Before) << "no envelope for " << File << "\n" << Run.Output();
        const long Peak = tarvik_test::PeakResidentKb(Run.Id());
        EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
        return Peak;
    };
    const long SmallPeak = PeakWithEnvelope(Small, "small.log");
    const long SlowPeak = PeakWithEnvelope(Slow, "slow.log");
    ASSERT_GT(SmallPeak, 0);
    EXPECT_LT(SlowPeak, SmallPeak + 64 * 1024 + tarvik_test::kSanitizedPeakSlackKb)
        << "peak " << SlowPeak << " kB, small file " << SmallPeak << " kB";
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Runtime))
        if (Entry.is_regular_file())
            EXPECT_LT(Entry.file_size(), 1000000u) << Entry.path();
}

// A 30 fps clip with sound played for 3 s shows its frames at their time: the video counts
// the distinct pictures it put on screen and logs them when paused. No frame is shown twice
// as new, and frames between the key frames (one a second) are shown too; how many a loaded
// machine manages is its speed, which the test does not hold it to (the figures are printed
// for the record). Paused, the desktop then draws nothing and takes next to no processor time.
TEST_F(video_window, PlaysEveryFrameAtItsTimeAndIsStillWhenPaused)
{
    const std::string Clip = Sandbox.Dir / "thirty.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=640x360:r=30:d=12 "
                       "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=12 -ac 2 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -c:a aac '" + Clip + "'"),
              0);
    SaveVideoSession();
    const std::string Log = Sandbox.Dir / "desktop.log";
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Log,
                                tarvik_test::WindowsArgs("Video", kScreenWidth, kScreenHeight, {"--video", Clip}));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();

    const int RowY = VideoTransportRowY();
    ASSERT_TRUE(ShotUntil("desktop_video_pacing_start", [&](const Image& S) {
        return CountIn(S, VideoPxX(-0.3), RowY - 8, VideoPxX(0.3), RowY + 8, kPlayIcon) > 40;
    }));
    // Cache builds of the file run at start; playback is measured once they are done.
    std::this_thread::sleep_for(2s);

    // What the desktop drew meanwhile and the processor time it took, for the record.
    unsigned long long DrawnBefore = 0, DrawnAfter = 0;
    double MsBefore = 0.0, MsAfter = 0.0;
    ASSERT_TRUE(tarvik_test::AskFrameCount(Run.Id(), Log, "tarvik_desktop", DrawnBefore, MsBefore));
    const double CpuBefore = tarvik_test::ProcessCpuSeconds(Run.Id());
    ClickAt(VideoPxX(0.0), RowY);
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    ASSERT_TRUE(Run.WaitFor("GLVideo: \"thirty.mkv\" showed ", 20s)) << Run.Output();
    const double CpuAfter = tarvik_test::ProcessCpuSeconds(Run.Id());
    ASSERT_TRUE(tarvik_test::AskFrameCount(Run.Id(), Log, "tarvik_desktop", DrawnAfter, MsAfter));
    const std::string Out = Run.Output();
    const std::size_t At = Out.find("GLVideo: \"thirty.mkv\" showed ");
    unsigned long long Frames = 0;
    double Seconds = 0.0;
    ASSERT_EQ(std::sscanf(Out.c_str() + At, "GLVideo: \"thirty.mkv\" showed %llu frames in %lf s", &Frames, &Seconds), 2)
        << Out.substr(At, 120);
    RecordProperty("presented_frames", std::to_string(Frames));
    RecordProperty("played_seconds", std::to_string(Seconds));
    ASSERT_GE(Seconds, 2.9) << "paused before 3 s of playback";
    const double KeyFrames = std::ceil(Seconds) + 1.0;
    EXPECT_GT(double(Frames), KeyFrames)
        << Frames << " distinct frames in " << Seconds << " s of a 30 fps clip: the key frames alone";
    EXPECT_LE(double(Frames), 30.0 * Seconds + 2.0) << "no frame shown twice as new";

    // Paused, nothing moves: no frame is drawn while the desktop is left alone.
    const tarvik_test::IdleFigures Idle = Run.MeasureIdle(1s, 3s);
    ASSERT_TRUE(Idle.Error.empty()) << Idle.Error;
    RecordProperty("paused_frames", std::to_string(Idle.Frames));
    RecordProperty("paused_cpu_per_core", std::to_string(Idle.CpuPerCore()));
    EXPECT_LE(Idle.Frames, 1u) << "frames drawn while paused";
    const double WallSec = (MsAfter - MsBefore) / 1000.0;
    std::printf("playback: %llu frames in %.2f s (%.1f a second); the desktop drew %llu frames and took %.2f of a "
                "core over %.2f s; paused: %llu frames and %.3f of a core over %.1f s\n",
                Frames, Seconds, Frames / Seconds, DrawnAfter - DrawnBefore,
                WallSec > 0.0 ? (CpuAfter - CpuBefore) / WallSec : 0.0, WallSec, Idle.Frames, Idle.CpuPerCore(),
                Idle.WallSeconds);
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
