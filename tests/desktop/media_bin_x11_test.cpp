// The "Media Bin" window as a person meets it: tarvik_desktop --windows "Media Bin,Video" on a
// private Xvfb. A folder typed into the path input seeds "Open...", whose file dialog lists
// the folder; the file chosen there comes back into the path input, "Add Path" lists it, and
// a double click on its row opens it in the video window, which then shows its magenta
// picture. SIGTERM ends the desktop with status 0 and a restart brings the bin back, its
// selection drawn where it was left and acted on by Remove.
// A double click on a row over the video window's time control loads the file at its start.
// An audio file loaded after a video is refused where the user looks: in the bin's status line
// and in the video window, which keeps the video.
// Screenshots are kept under build/test-artifacts (media_bin.png shows the listed row).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "desktop_run.h"
#include "drawn_text.h"
#include "media_bin_env.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "video/glmediabinpanel.h"
#include "video/glvideowindow.h"
#include "video/media_bin_window.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kBinScreenW = 1024, kBinScreenH = 640;

// Pixel spots on the 1024 x 640 screen. The bin lies where its saved placement puts it, its
// rows at their fixed heights; the dialog opens centred over the whole screen.
struct BinSpot
{
    int X, Y;
};
constexpr BinSpot kPathInput{280, 151}, kBrowseButton{518, 151}, kAddPathButton{75, 189};
constexpr BinSpot kBinFirstRow{90, 266};
constexpr int kBinRowTop = 254, kBinRowBottom = 279, kBinLeft = 26, kBinRight = 578, kBinRowPx = 28;
constexpr BinSpot kDialogFirstRow{150, 246}, kDialogOpenButton{736, 170};
// The bottom (NDC) of a video window as wide as the bin whose time control lies under the
// bin's first row.
constexpr double kVideoUnderRowY2 = 0.05;

int CountBinPixels(const Image& Shot, int Left, int Top, int Right, int Bottom, bool (*Test)(const unsigned char*))
{
    int Count = 0;
    for (int Y = std::max(Top, 0); Y <= std::min(Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Left, 0); X <= std::min(Right, Shot.Width - 1); ++X)
            Count += Test(&Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3]);
    return Count;
}

bool IsBinText(const unsigned char* Px)
{
    return Px[0] > 170 && Px[1] > 170 && Px[2] > 170;
}

bool IsBinMagenta(const unsigned char* Px)
{
    return Px[0] > 220 && Px[1] < 40 && Px[2] > 220;
}

// Where the time control's playhead stands across Box, edges included (0 at its left edge, 1
// at its right), found by the playhead's colour; nullopt when it is not drawn there.
std::optional<double> PlayheadIn(const Image& Shot, const tarvik_test::PixelBox& Box)
{
    double Sum = 0;
    int Count = 0;
    for (int Y = std::max(Box.Top, 0); Y <= std::min(Box.Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Box.Left, 0); X <= std::min(Box.Right, Shot.Width - 1); ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            if (std::abs(Px[0] - 255) <= 8 && std::abs(Px[1] - 230) <= 8 && std::abs(Px[2] - 66) <= 8)
                Sum += X, ++Count;
        }
    if (Count < 5)
        return std::nullopt;
    return (Sum / Count - Box.Left) / double(Box.Right - Box.Left);
}

class media_bin : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    std::optional<Image> Shot(const std::string& Name) { return Window.TryShot(Name); }
    template <typename Fn>
    std::optional<Image> ShotUntil(const std::string& Name, Fn Condition, std::chrono::seconds Limit = 30s)
    {
        return Window.ShotUntil(Name, Condition, Limit, 200ms);
    }
    // The pointer rests on the spot before and after the click, so the window knows what
    // lies under it from the frames around the press.
    void ClickAt(BinSpot At) { ASSERT_TRUE(Window.Click(At.X, At.Y)); }
    void Type(const std::string& Text) { ASSERT_TRUE(Window.Type(Text)); }
    // A double click on the bin's first row until Done holds. The table times the two presses
    // as it sees them, and a loaded machine may draw the frames between them too slowly; a
    // missed double click only selects the row again, so a person would simply try once more.
    void DoubleClickFirstRowUntil(const std::function<bool()>& Done, int Row = 0, int X = kBinFirstRow.X)
    {
        const int Y = kBinFirstRow.Y + Row * kBinRowPx;
        for (int Attempt = 0; Attempt < 4 && !Done(); ++Attempt) {
            ASSERT_EQ(RunShell("xdotool mousemove --window " + Window.Id() + " " + std::to_string(X) + " " +
                               std::to_string(Y) + " sleep 0.4 click --repeat 2 --delay 90 1"),
                      0);
            for (int Wait = 0; Wait < 25 && !Done(); ++Wait)
                std::this_thread::sleep_for(200ms);
        }
    }
    // A second click on the spot the pointer rests on: xdotool's synced move waits for a
    // motion, so the pointer leaves the spot first.
    void ClickAgainAt(BinSpot At)
    {
        ASSERT_TRUE(Window.MoveTo(At.X + 30, At.Y + 20));
        ClickAt(At);
    }
    // The saved session of Start: the bin on the left, the video window on the right. The
    // state file's path.
    std::string SaveBinBesideVideo()
    {
        SavedWindow Bin, Video;
        Bin.Name = "Media Bin";
        Bin.X1 = -0.98, Bin.Y1 = 0.88, Bin.X2 = 0.16, Bin.Y2 = -0.92;
        Video.Name = "Video";
        Video.X1 = 0.2, Video.Y1 = 0.88, Video.X2 = 0.98, Video.Y2 = -0.92;
        const std::string StateFile = Sandbox.Dir / "runtime/state/window-state-session-media-bin-video.json";
        EXPECT_TRUE(SaveWindowStateFile(StateFile, {Bin, Video}));
        return StateFile;
    }
    tarvik_test::DesktopRun Start()
    {
        return tarvik_test::DesktopRun(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                       tarvik_test::WindowsArgs("Media Bin,Video", kBinScreenW, kBinScreenH));
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-media-bin-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir, true};
};

} // namespace

TEST_F(media_bin, BrowseAddLoadAndRestore)
{
    const std::string Folder = Sandbox.Dir / "media";
    std::filesystem::create_directories(Folder);
    const std::string Clip = Folder + "/clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=3 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    // The bin on the left, the video window on the right.
    const std::string StateFile = SaveBinBesideVideo();

    {
        tarvik_test::DesktopRun Run = Start();
        Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        ASSERT_TRUE(ShotUntil("media_bin_start", [](const Image& S) {
            return CountBinPixels(S, kBinLeft, 60, kBinRight, 120, IsBinText) > 200;
        }));

        // A folder typed into the path input is where "Open..." starts.
        ClickAt(kPathInput);
        Type(Folder);
        ClickAt(kBrowseButton);
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(Shot("media_bin_dialog"));
        // The dialog lists the folder's one file: it is chosen with a click and "Open".
        ClickAt(kDialogFirstRow);
        ClickAt(kDialogOpenButton);
        ASSERT_TRUE(Run.WaitFor("Media Bin: Selected clip.mkv", 20s)) << Run.Output();

        ClickAt(kAddPathButton);
        ASSERT_TRUE(Run.WaitFor("Media Bin: Added media asset to the project.", 20s)) << Run.Output();
        const std::optional<Image> Listed = ShotUntil("media_bin", [](const Image& S) {
            return CountBinPixels(S, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText) > 150;
        });
        ASSERT_TRUE(Listed);
        EXPECT_GT(CountBinPixels(*Listed, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText), 150)
            << "the row of clip.mkv";
        EXPECT_LT(CountBinPixels(*Listed, kBinLeft, kBinRowBottom + 4, kBinRight, kBinRowBottom + 26, IsBinText), 10)
            << "one row only";

        // A double click on the row loads it.
        const std::string Loaded = "Media Bin: Loaded clip.mkv into the main video window.";
        DoubleClickFirstRowUntil([&] { return Run.Output().find(Loaded) != std::string::npos; });
        ASSERT_TRUE(Run.WaitFor(Loaded, 20s)) << Run.Output();
        const std::optional<Image> Shown = ShotUntil("media_bin_loaded", [](const Image& S) {
            return CountBinPixels(S, kBinScreenW * 6 / 10, 60, kBinScreenW - 20, kBinScreenH - 40, IsBinMagenta) > 5000;
        });
        ASSERT_TRUE(Shown);
        EXPECT_GT(CountBinPixels(*Shown, kBinScreenW * 6 / 10, 60, kBinScreenW - 20, kBinScreenH - 40, IsBinMagenta), 5000)
            << "the video window shows the clip";
        EXPECT_EQ(CountBinPixels(*Shown, 0, 60, kBinScreenW * 55 / 100, kBinScreenH - 40, IsBinMagenta), 0);

        EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    // The bin went into the window's saved state.
    const WindowStateLoadResult Saved = LoadWindowStateFile(StateFile);
    bool bFound = false;
    for (const SavedWindow& Entry : Saved.Windows)
        if (Entry.Name == "Media Bin" && Entry.Extra->is_object())
            bFound = Entry.Extra->value("/media_bin/assets"_json_pointer, nlohmann::json()) ==
                     nlohmann::json::array({Clip});
    EXPECT_TRUE(bFound) << tarvik_test::ReadFile(StateFile);

    // A restart lists the file again, selected as it was left.
    tarvik_test::DesktopRun Again = Start();
    ASSERT_TRUE(Again.WaitFor("first frame after")) << Again.Output();
    ASSERT_TRUE(Again.WaitFor("Media Bin: " + Clip, 20s)) << Again.Output();
    Window = tarvik_test::DesktopWindow(Again.WaitForWindowId(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Again.Output();
    EXPECT_TRUE(ShotUntil("media_bin_restored", [](const Image& S) {
        return CountBinPixels(S, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText) > 150;
    }));
    EXPECT_EQ(Again.Stop(SIGTERM), 0) << Again.Output();
}

// A file loaded through the bin into a Video window opened without one plays as one given with
// --video: the window shows its transport row from the start (with a line on how to open a
// file), and after "Load" a click on the picture and Space play it, the playhead moving along
// the time control; Space again holds it.
TEST_F(media_bin, LoadedFileGetsTheTransportAndSpacePlaysIt)
{
    const std::string Clip = Sandbox.Dir / "clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=10 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    SaveBinBesideVideo();

    // The video window's columns, and its lower band where the strip and the time control lie.
    const int VideoLeft = int(std::lround(1.2 * 0.5 * kBinScreenW)) + 6, VideoRight = kBinScreenW - 16;
    const int BandTop = int(std::lround((1.0 - (0.88 - 0.06 - 0.80 * 1.74)) * 0.5 * kBinScreenH));
    const int BandBottom = int(std::lround((1.0 + 0.92) * 0.5 * kBinScreenH)) - 2;
    // The Play icon of the transport row, and the time control's playhead.
    const auto IsPlayIcon = [](const unsigned char* Px) {
        return std::abs(Px[0] - 250) <= 10 && std::abs(Px[1] - 224) <= 10 && std::abs(Px[2] - 46) <= 10;
    };
    const auto Playhead = [&](const Image& S) {
        return PlayheadIn(S, {VideoLeft, BandTop, VideoRight, BandBottom});
    };

    tarvik_test::DesktopRun Run = Start();
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    const std::optional<Image> Empty = ShotUntil("media_bin_video_empty", [&](const Image& S) {
        return CountBinPixels(S, VideoLeft, 60, VideoRight, BandBottom, IsPlayIcon) > 40;
    });
    ASSERT_TRUE(Empty);
    EXPECT_GT(CountBinPixels(*Empty, VideoLeft, 60, VideoRight, BandBottom, IsPlayIcon), 40)
        << "the transport row stands before a file is loaded";
    EXPECT_GT(CountBinPixels(*Empty, VideoLeft, 150, VideoRight, 300, IsBinText), 100) << "the line on opening a file";

    // Typed, added with Return, loaded with "Load" (the action row's third button).
    ClickAt(kPathInput);
    Type(Clip);
    ASSERT_EQ(RunShell("xdotool key Return"), 0);
    ASSERT_TRUE(Run.WaitFor("Media Bin: Added media asset to the project.", 20s)) << Run.Output();
    ClickAt({312, 189});
    ASSERT_TRUE(Run.WaitFor("Media Bin: Loaded clip.mkv into the main video window.", 20s)) << Run.Output();
    const std::optional<Image> Loaded = ShotUntil("media_bin_video_loaded", [&](const Image& S) {
        return CountBinPixels(S, VideoLeft, 60, VideoRight, BandBottom, IsBinMagenta) > 5000 && Playhead(S);
    });
    ASSERT_TRUE(Loaded && Playhead(*Loaded)) << Run.Output();
    const double Start = *Playhead(*Loaded);
    EXPECT_LT(Start, 0.1);

    // A click on the picture gives the window the keys; Space plays.
    ClickAt({(VideoLeft + VideoRight) / 2, 200});
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    const std::optional<Image> Playing = ShotUntil("media_bin_video_playing", [&](const Image& S) {
        const std::optional<double> F = Playhead(S);
        return F && *F > Start + 0.15;
    });
    ASSERT_TRUE(Playing && Playhead(*Playing));
    EXPECT_GT(*Playhead(*Playing), Start + 0.15) << "the time moved on";

    // Space again holds it: two screenshots a second apart, the pointer moving between them.
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    std::this_thread::sleep_for(500ms);
    const std::optional<Image> HeldA = Shot("media_bin_video_paused");
    ASSERT_TRUE(Window.MoveTo(700, 300));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Window.MoveTo(720, 320));
    std::this_thread::sleep_for(300ms);
    const std::optional<Image> HeldB = Shot("media_bin_video_paused_later");
    ASSERT_TRUE(HeldA && HeldB && Playhead(*HeldA) && Playhead(*HeldB));
    EXPECT_NEAR(*Playhead(*HeldA), *Playhead(*HeldB), 2.0 / (VideoRight - VideoLeft));
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// With the video window closed, a double click on a row opens it in front of the bin with the
// file loaded and the keyboard focus: Space, typed with no click between, plays the clip
// (magenta, then green). With the bin raised over it again, another double click brings it
// back in front.
TEST_F(media_bin, DoubleClickOpensTheClosedVideoWindowInFrontWithTheKeys)
{
    const std::string Clip = Sandbox.Dir / "clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i 'color=c=magenta:s=640x160:r=25:d=1.5[a];"
                       "color=c=lime:s=640x160:r=25:d=4[b];[a][b]concat=n=2:v=1:a=0' "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    SavedWindow Bin;
    Bin.Name = "Media Bin";
    Bin.X1 = -0.98, Bin.Y1 = 0.88, Bin.X2 = 0.16, Bin.Y2 = -0.92;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-media-bin.json", {Bin}));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Media Bin", kBinScreenW, kBinScreenH));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(ShotUntil("media_bin_alone", [](const Image& S) {
        return CountBinPixels(S, kBinLeft, 60, kBinRight, 120, IsBinText) > 200;
    }));
    ClickAt(kPathInput);
    Type(Clip);
    ASSERT_EQ(RunShell("xdotool key Return"), 0);
    ASSERT_TRUE(Run.WaitFor("Media Bin: Added media asset to the project.", 20s)) << Run.Output();

    // The new window opens centred on the screen, over the bin's right part; the bin shows
    // neither colour of the clip.
    const auto Covered = [](const Image& S, bool (*Test)(const unsigned char*)) {
        return CountBinPixels(S, 300, 60, kBinRight - 20, kBinScreenH - 40, Test);
    };
    const auto IsLime = [](const unsigned char* Px) { return Px[0] < 40 && Px[1] > 220 && Px[2] < 40; };
    const std::string Loaded = "Media Bin: Loaded clip.mkv into the main video window.";
    const auto LoadedCount = [&] {
        std::size_t Count = 0;
        const std::string Out = Run.Output();
        for (std::size_t At = Out.find(Loaded); At != std::string::npos; At = Out.find(Loaded, At + 1))
            ++Count;
        return Count;
    };
    const auto DoubleClickRow = [&](std::size_t Loads) {
        DoubleClickFirstRowUntil([&] { return LoadedCount() >= Loads; });
        ASSERT_GE(LoadedCount(), Loads) << Run.Output();
    };
    DoubleClickRow(1);
    EXPECT_EQ(Run.Output().find("Main video window is not available."), std::string::npos);
    const std::optional<Image> Opened = ShotUntil("media_bin_video_opened", [&](const Image& S) {
        return Covered(S, IsBinMagenta) > 5000;
    });
    ASSERT_TRUE(Opened);
    EXPECT_GT(Covered(*Opened, IsBinMagenta), 5000) << "the video window lies over the bin with the clip";

    // Space goes to the video window: the clip plays on into its green part.
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    const std::optional<Image> Played = ShotUntil("media_bin_video_keys", [&](const Image& S) {
        return Covered(S, IsLime) > 5000;
    });
    ASSERT_TRUE(Played);
    EXPECT_GT(Covered(*Played, IsLime), 5000) << "Space played the clip";

    // A click on the bin brings it back over the video window ...
    ClickAt({90, 100});
    const std::optional<Image> Behind = ShotUntil("media_bin_over_video", [&](const Image& S) {
        return Covered(S, IsBinMagenta) + Covered(S, IsLime) < 100;
    });
    ASSERT_TRUE(Behind);
    EXPECT_LT(Covered(*Behind, IsBinMagenta) + Covered(*Behind, IsLime), 100) << "the bin covers it";
    // ... and a double click on the row brings the video window in front again, the file
    // loaded anew on its first picture.
    DoubleClickRow(2);
    const std::optional<Image> Again = ShotUntil("media_bin_video_in_front", [&](const Image& S) {
        return Covered(S, IsBinMagenta) > 5000;
    });
    ASSERT_TRUE(Again);
    EXPECT_GT(Covered(*Again, IsBinMagenta), 5000) << "in front again";
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// The video window stands where the bin's rows are, its time control right under the first
// row, and the bin lies over it. The double click's second press on the row loads the file and
// brings the video window up under the pointer; neither the rest of that press nor its release
// are the video window's, so the file stands at its start, not where the pointer lies on the
// time control.
TEST_F(media_bin, ADoubleClickThatBringsTheVideoWindowUpUnderThePointerDoesNotSeekIt)
{
    const std::string Clip = Sandbox.Dir / "four3 Ünï.mp4";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=10 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    SavedWindow Bin, Video;
    Bin.Name = "Media Bin";
    Bin.X1 = -0.98, Bin.Y1 = 0.88, Bin.X2 = 0.16, Bin.Y2 = -0.92;
    // The file listed, as the bin kept it.
    *Bin.Extra = {{MediaBinWindow::kStateKey, {{"assets", {Clip}}, {"selected_row", 0}}}};
    Video.Name = "Video";
    Video.X1 = -0.98, Video.Y1 = 0.88, Video.X2 = 0.16, Video.Y2 = kVideoUnderRowY2;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-video-media-bin.json",
                                    {Video, Bin}));
    // The video window first, so the bin opens over it.
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Video,Media Bin", kBinScreenW, kBinScreenH));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(ShotUntil("media_bin_over_video_start", [](const Image& S) {
        return CountBinPixels(S, kBinLeft, kBinRowTop, kBinRight, kBinRowBottom, IsBinText) > 150;
    }));

    // The time control spans the video window's width; the row is pressed well into it.
    const tarvik_test::PixelBox VideoBox = tarvik_test::NdcToPixels(Video.X1, Video.Y1, Video.X2, Video.Y2,
                                                                    kBinScreenW, kBinScreenH);
    const tarvik_test::PixelBox TimeBand{VideoBox.Left + 6, kBinFirstRow.Y - 30, VideoBox.Right - 8,
                                         VideoBox.Bottom - 2};
    constexpr int kPressX = 420;
    const std::string Loaded = "Media Bin: Loaded four3 Ünï.mp4 into the main video window.";
    DoubleClickFirstRowUntil([&] { return Run.Output().find(Loaded) != std::string::npos; }, 0, kPressX);
    ASSERT_TRUE(Run.WaitFor(Loaded, 20s)) << Run.Output();
    // The pointer leaves, so that no hover time is shown in the playhead's colour.
    ASSERT_TRUE(Window.MoveTo(kBinScreenW - 100, kBinScreenH / 2));
    const std::optional<Image> Shown = ShotUntil("media_bin_video_up_under_pointer", [&](const Image& S) {
        return tarvik_test::ColourPixels(S, VideoBox, 255, 0, 255, 40) > 3000 && PlayheadIn(S, TimeBand);
    });
    ASSERT_TRUE(Shown && PlayheadIn(*Shown, TimeBand)) << Run.Output();
    const double PressAt = double(kPressX - TimeBand.Left) / double(TimeBand.Right - TimeBand.Left);
    ASSERT_GT(PressAt, 0.5) << "the press lies far from the start";
    EXPECT_LT(*PlayheadIn(*Shown, TimeBand), 0.05) << "the file starts at 00:00, not at the pointer (" << PressAt
                                                   << " of the time control)";
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}

// The selection survives a restart drawn: three files added, the second clicked, the desktop
// stopped and started again. The second row is drawn selected; Remove removes that file and
// draws the next one selected, and a second Remove removes that one.
TEST_F(media_bin, SelectionSurvivesARestartDrawnAndRemoveActsOnIt)
{
    const std::string Folder = Sandbox.Dir / "sounds";
    std::filesystem::create_directories(Folder);
    const std::vector<std::string> Names = {"alpha.wav", "bravo.wav", "charlie.wav"};
    for (const std::string& Name : Names)
        ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=1 '" + Folder + "/" +
                           Name + "'"),
                  0);
    SavedWindow Bin;
    Bin.Name = "Media Bin";
    Bin.X1 = -0.98, Bin.Y1 = 0.88, Bin.X2 = 0.16, Bin.Y2 = -0.92;
    const std::string StateFile = Sandbox.Dir / "runtime/state/window-state-session-media-bin.json";
    ASSERT_TRUE(SaveWindowStateFile(StateFile, {Bin}));
    const auto StartBin = [&] {
        return tarvik_test::DesktopRun(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                       tarvik_test::WindowsArgs("Media Bin", kBinScreenW, kBinScreenH));
    };
    // Rows of the bin's table are kBinRowPx pixels from kBinRowTop; a row is drawn selected
    // when its first cell is mostly in the table's selection colour.
    constexpr int kRowPx = kBinRowPx;
    const auto IsSelected = [](const unsigned char* Px) {
        return std::abs(Px[0] - 77) <= 12 && std::abs(Px[1] - 117) <= 12 && std::abs(Px[2] - 199) <= 12;
    };
    const auto SelectedRows = [&](const Image& S) {
        std::vector<int> Rows;
        for (int Row = 0; Row < 4; ++Row) {
            const int Top = kBinRowTop + Row * kRowPx + 3;
            if (CountBinPixels(S, kBinLeft + 4, Top, kBinLeft + 150, Top + kRowPx - 7, IsSelected) > 1200)
                Rows.push_back(Row);
        }
        return Rows;
    };
    const auto RowsAre = [&](std::vector<int> Want) {
        return [&SelectedRows, Want](const Image& S) { return SelectedRows(S) == Want; };
    };

    {
        tarvik_test::DesktopRun Run = StartBin();
        Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        ASSERT_TRUE(ShotUntil("media_bin_three_start", [](const Image& S) {
            return CountBinPixels(S, kBinLeft, 60, kBinRight, 120, IsBinText) > 200;
        }));
        const std::string Added = "Media Bin: Added media asset to the project.";
        for (std::size_t i = 0; i < Names.size(); ++i) {
            ClickAgainAt(kPathInput);
            ASSERT_TRUE(Window.Key("ctrl+a"));
            Type(Folder + "/" + Names[i]);
            ASSERT_TRUE(Window.Key("Return"));
            ASSERT_TRUE(Run.WaitForMore(Added, i)) << Run.Output();
        }
        ClickAt({kBinFirstRow.X, kBinFirstRow.Y + kRowPx});
        ASSERT_TRUE(Run.WaitFor("Media Bin: " + Folder + "/bravo.wav", 20s)) << Run.Output();
        const std::optional<Image> Clicked = ShotUntil("media_bin_three_clicked", RowsAre({1}));
        ASSERT_TRUE(Clicked);
        ASSERT_EQ(SelectedRows(*Clicked), std::vector<int>{1}) << "the clicked row";
        EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }
    bool bSaved = false;
    for (const SavedWindow& Entry : LoadWindowStateFile(StateFile).Windows)
        if (Entry.Name == "Media Bin" && Entry.Extra->is_object())
            bSaved = Entry.Extra->value("/media_bin/selected_row"_json_pointer, nlohmann::json()) == 1;
    ASSERT_TRUE(bSaved) << tarvik_test::ReadFile(StateFile);

    tarvik_test::DesktopRun Again = StartBin();
    Window = tarvik_test::DesktopWindow(Again.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Again.Output();
    ASSERT_TRUE(Again.WaitFor("Media Bin: " + Folder + "/bravo.wav", 20s)) << Again.Output();
    const std::optional<Image> Restored = ShotUntil("media_bin_three_restored", RowsAre({1}));
    ASSERT_TRUE(Restored);
    EXPECT_EQ(SelectedRows(*Restored), std::vector<int>{1}) << "the saved row, drawn selected";

    // "Remove", the action row's fourth button, removes the row drawn and draws the next one.
    constexpr BinSpot kRemoveButton{418, 189};
    ClickAt(kRemoveButton);
    ASSERT_TRUE(Again.WaitFor("Media Bin: Removed bravo.wav from the media bin.", 20s)) << Again.Output();
    const std::optional<Image> Removed = ShotUntil("media_bin_three_removed", [&](const Image& S) {
        return SelectedRows(S) == std::vector<int>{1} &&
               CountBinPixels(S, kBinLeft, kBinRowTop + 2 * kRowPx + 3, kBinRight, kBinRowTop + 3 * kRowPx - 3,
                              IsBinText) < 10;
    });
    ASSERT_TRUE(Removed);
    EXPECT_EQ(SelectedRows(*Removed), std::vector<int>{1}) << "charlie.wav, now the second row";
    EXPECT_LT(CountBinPixels(*Removed, kBinLeft, kBinRowTop + 2 * kRowPx + 3, kBinRight, kBinRowTop + 3 * kRowPx - 3,
                             IsBinText),
              10)
        << "two rows left";

    ClickAgainAt(kRemoveButton);
    ASSERT_TRUE(Again.WaitFor("Media Bin: Removed charlie.wav from the media bin.", 20s)) << Again.Output();
    const std::optional<Image> Last = ShotUntil("media_bin_three_last", RowsAre({0}));
    ASSERT_TRUE(Last);
    EXPECT_EQ(SelectedRows(*Last), std::vector<int>{0}) << "alpha.wav, the one row left";
    EXPECT_EQ(Again.Output().find("Removed alpha.wav"), std::string::npos);
    EXPECT_EQ(Again.Stop(SIGTERM), 0) << Again.Output();
}

namespace {

// What the bin's status line and the video window read, in this process on the same screen
// and placements, after Load on Mp4 and a double click on Wav; and where the status line lies.
struct FailedLoadRead
{
    std::string Status, Video, Title;
    tarvik_test::PixelBox StatusBox;
};

FailedLoadRead ReadFailedLoad(const std::string& Mp4, const std::string& Wav)
{
    using Access = GLMediaBinPanelTestAccess;
    FailedLoadRead Out;
    tarvik_test::WindowProbe Probe(kBinScreenW, kBinScreenH);
    if (!Probe.Ok())
        return Out;
    auto* Video = dynamic_cast<GLVideoWindow*>(Probe.Open(GLVideoWindow::kRegistryName));
    auto* Bin = dynamic_cast<MediaBinWindow*>(Probe.Open(MediaBinWindow::kRegistryName));
    if (!Video || !Bin || !Bin->GetPanel())
        return Out;
    Bin->SetGeometry(-0.98, 0.88, 0.16, -0.92);
    Video->SetGeometry(0.2, 0.88, 0.98, -0.92);
    GLMediaBinPanel& Panel = *Bin->GetPanel();
    Panel.ApplyProjectState({{"assets", {Mp4, Wav}}, {"selected_row", 0}});
    Access::Load(Panel);
    Probe.Settle(300);
    // The double click's handler on the second row.
    Access::Table(Panel)->SelectRow(1);
    Access::Table(Panel)->SignalRowActivated.emit(1);
    Probe.Settle(600);
    const tarvik_test::FrameText Frame = Probe.Draw();
    const GLLabel& Status = *Access::Status(Panel);
    Out.StatusBox = tarvik_test::ChildPixels(Status, kBinScreenW, kBinScreenH);
    Out.Status = desktop_test::DrawnTextIn(
        Frame, {float(Out.StatusBox.Left), float(Out.StatusBox.Top), float(Out.StatusBox.Right),
                float(Out.StatusBox.Bottom)});
    Out.Video = desktop_test::DrawnTextIn(Frame, Probe.WindowRect(*Video));
    Out.Title = Video->sTitleBarText;
    return Out;
}

} // namespace

// The bin holds clip.mp4 and tone.wav (audio only); Load plays the video, a double click on
// the audio file then fails. The video window keeps the video, its title and picture, and a
// band above the picture says which file did not open and why; the bin's status line says it
// too. What is drawn is read in process; tarvik_desktop on Xvfb shows the band over the kept
// picture and the status line changing, and logs both sentences.
TEST_F(media_bin, AnAudioFileAfterAVideoIsRefusedInTheBinAndTheVideoWindow)
{
    const std::string Clip = Sandbox.Dir / "clip.mp4", Tone = Sandbox.Dir / "tone.wav";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=magenta:s=640x160:r=25:d=10 "
                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + Clip + "'"),
              0);
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=1 '" + Tone + "'"), 0);
    const std::string Reason = "Cannot play \"tone.wav\": it holds no video stream.";
    const std::string Failed = "Failed to load selected media asset. " + Reason;

    const FailedLoadRead Read = ReadFailedLoad(Clip, Tone);
    EXPECT_NE(Read.Status.find(Failed), std::string::npos) << "the bin's status line reads: " << Read.Status;
    EXPECT_NE(Read.Video.find("Could not open \"tone.wav\": it holds no video stream. Still showing clip.mp4."),
              std::string::npos)
        << "the video window reads: " << Read.Video;
    EXPECT_EQ(Read.Title, "Video Analysis: clip.mp4");
    ASSERT_GT(Read.StatusBox.Bottom, Read.StatusBox.Top);

    SaveBinBesideVideo();
    tarvik_test::DesktopRun Run = Start();
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(ShotUntil("media_bin_refuse_start", [](const Image& S) {
        return CountBinPixels(S, kBinLeft, 60, kBinRight, 120, IsBinText) > 200;
    }));
    const std::string Added = "Media Bin: Added media asset to the project.";
    const std::vector<std::string> Files = {Clip, Tone};
    for (std::size_t I = 0; I < Files.size(); ++I) {
        ClickAgainAt(kPathInput);
        ASSERT_TRUE(Window.Key("ctrl+a"));
        Type(Files[I]);
        ASSERT_TRUE(Window.Key("Return"));
        ASSERT_TRUE(Run.WaitForMore(Added, I)) << Run.Output();
    }
    // The video's row, then "Load" (the action row's third button).
    ClickAt(kBinFirstRow);
    ASSERT_TRUE(Run.WaitFor("Media Bin: " + Clip, 20s)) << Run.Output();
    ClickAt({312, 189});
    ASSERT_TRUE(Run.WaitFor("Media Bin: Loaded clip.mp4 into the main video window.", 20s)) << Run.Output();
    const tarvik_test::PixelBox VideoBox{kBinScreenW * 6 / 10, 50, kBinScreenW - 20, kBinScreenH - 40};
    const auto Magenta = [&](const Image& S) { return tarvik_test::ColourPixels(S, VideoBox, 255, 0, 255, 40); };
    const auto Band = [&](const Image& S) { return tarvik_test::ColourPixels(S, VideoBox, 56, 31, 8, 6); };
    const std::optional<Image> Playing = ShotUntil("media_bin_refuse_loaded", [&](const Image& S) {
        return Magenta(S) > 5000;
    });
    ASSERT_TRUE(Playing);
    EXPECT_EQ(Band(*Playing), 0);

    const std::string Said = "Media Bin: " + Failed;
    DoubleClickFirstRowUntil([&] { return Run.Output().find(Said) != std::string::npos; }, 1);
    ASSERT_TRUE(Run.WaitFor(Said, 20s)) << Run.Output();
    EXPECT_TRUE(Run.WaitFor("GLVideoWindow: " + Reason, 5s)) << Run.Output();
    const std::optional<Image> Refused = ShotUntil("media_bin_refused", [&](const Image& S) {
        return Band(S) > 3000 && tarvik_test::ChangedPixels(*Playing, S, Read.StatusBox, 40) > 300;
    });
    ASSERT_TRUE(Refused);
    EXPECT_GT(Band(*Refused), 3000) << "the band above the picture";
    EXPECT_GT(Magenta(*Refused), 3000) << "the kept picture";
    EXPECT_GT(tarvik_test::ChangedPixels(*Playing, *Refused, Read.StatusBox, 40), 300) << "the status line";
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
