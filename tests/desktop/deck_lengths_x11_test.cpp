// DIDuro's Length column and its heading's total as a person meets them:
// tarvik_desktop
// --windows DIDuro on a private Xvfb, a folder of short OGGs of three lengths
// in ~/Music, picked in the deck's browser and enqueued with its Enqueue
// button, the pointer then left on the button. The lengths and the total show
// once the duration scan ends, with no further input, and do not change when
// the pointer then moves. What the rows read is read in process, where the same
// clicks are sent to the deck as the desktop opens it; the pictures come from
// tarvik_desktop (build/test-artifacts/deck_lengths_*.png).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "desktop_run.h"
#include "shell/desktop_tarvik.h"
#include "temp_dir.h"
#include "widgets/glbutton.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::PixelBox;

constexpr int kDeckScreenW = 1280, kDeckScreenH = 800;
constexpr const char* kAlbum = "album";
// The album's tracks take the three lengths in turn: 300 of them, 2500 s in
// all. So many that the scan outlasts the frames the Enqueue click draws, as a
// large folder's does.
constexpr int kSeconds[] = {5, 8, 12};
constexpr int kTracks = 300;
const std::vector<std::string> kLengthTexts = {"0:05", "0:08", "0:12"};
// The desktop's and the probe's GL round a text's edge apart by a step or two.
constexpr int kEdgeRounding = 8;

// Writes the album's OGGs (a sine each) into Music/<kAlbum> of Home.
bool WriteAlbum(const std::string& Home)
{
    const std::filesystem::path Folder = std::filesystem::path(Home) / "Music" / kAlbum;
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error)
        return false;
    std::vector<std::filesystem::path> Made;
    for (int Seconds : kSeconds) {
        Made.push_back(Folder / ("tone" + std::to_string(Seconds) + ".ogg"));
        if (tarvik_test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i "
                                  "sine=frequency=330:duration=" +
                                  std::to_string(Seconds) + " -c:a libvorbis '" + Made.back().string() + "'") != 0)
            return false;
    }
    for (int Index = 0; Index < kTracks; ++Index) {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "track%03d.ogg", Index + 1);
        if (!std::filesystem::copy_file(Made[size_t(Index) % Made.size()], Folder / Name, Error))
            return false;
    }
    for (const std::filesystem::path& File : Made)
        std::filesystem::remove(File, Error);
    return true;
}

PixelBox RunPixels(const tarvik_test::TextRunBox& Run)
{
    return {int(Run.Left), int(Run.Top), int(Run.Right + 1.0f), int(Run.Bottom + 1.0f)};
}

bool RunInside(const tarvik_test::TextRunBox& Run, const PixelBox& Box)
{
    return Run.Left >= Box.Left && Run.Right <= Box.Right && Run.Top >= Box.Top && Run.Bottom <= Box.Bottom;
}

// The first run of Frame that reads Text and lies inside Box.
const tarvik_test::TextRunBox* FindRun(const tarvik_test::FrameText& Frame, const std::string& Text,
                                       const PixelBox& Box)
{
    for (const tarvik_test::TextRunBox& Run : Frame.Runs)
        if (Run.Text == Text && RunInside(Run, Box))
            return &Run;
    return nullptr;
}

// The last frame of a probe, top row first, as a screenshot holds it.
Image ProbePicture(const tarvik_test::WindowProbe& Probe)
{
    const std::vector<tarvik_test::RGBA8> Pixels = Probe.Pixels();
    Image Out;
    Out.Width = Probe.Width(), Out.Height = Probe.Height();
    Out.Rgb.resize(size_t(Out.Width) * size_t(Out.Height) * 3);
    for (int Y = 0; Y < Out.Height; ++Y)
        for (int X = 0; X < Out.Width; ++X) {
            const tarvik_test::RGBA8& Px = Pixels[size_t(Out.Height - 1 - Y) * size_t(Out.Width) + size_t(X)];
            unsigned char* To = &Out.Rgb[(size_t(Y) * size_t(Out.Width) + size_t(X)) * 3];
            To[0] = Px.R, To[1] = Px.G, To[2] = Px.B;
        }
    return Out;
}

// Where the deck's browser row of the album, its Enqueue button, the playlist's
// heading and rows lie as the desktop opens it; and what the rows and heading
// read (and look like) once the album is enqueued there by pointer and the scan
// has ended with no input after.
struct DeckLayout
{
    PixelBox AlbumRow, Enqueue, Heading, Rows;
    // Every track's length, and the texts of the Length column's cells in view.
    std::vector<std::string> Lengths, Shown;
    std::string HeadingText;
    bool bScanEnded = false;
    Image Picture;
    std::string Error;
};

DeckLayout MeasureDeck()
{
    DeckLayout Out;
    tarvik_test::WindowProbe Probe(kDeckScreenW, kDeckScreenH);
    if (!Probe.Ok() || !WriteAlbum(Probe.Home())) {
        Out.Error = "no probe or no album: " + Probe.ErrorText();
        return Out;
    }
    auto* Deck = dynamic_cast<DIDuroWindow*>(Probe.Open(DIDuroWindow::kRegistryName));
    if (!Deck || !Deck->Panel() || !Deck->Panel()->pEnqueueButton || !Deck->Panel()->pPlaylistList ||
        !Deck->Panel()->pPlaylistHeader) {
        Out.Error = "no deck";
        return Out;
    }
    DIDuroPanel& Panel = *Deck->Panel();
    Probe.Settle(1000);
    const tarvik_test::FrameText Opened = Probe.Draw();
    const tarvik_test::TextRunBox* Album = FindRun(Opened, std::string(kAlbum) + "/", {});
    if (!Album) {
        Out.Error = "the browser shows no album row";
        return Out;
    }
    Out.AlbumRow = RunPixels(*Album);
    Out.Enqueue = tarvik_test::ChildPixels(*Panel.pEnqueueButton, kDeckScreenW, kDeckScreenH);

    using sdl_compat::kMouseButtonLeft;
    for (const PixelBox& At : {Out.AlbumRow, Out.Enqueue}) {
        const int X = At.CentreX(), Y = At.CentreY();
        Probe.Send({tarvik_test::PointerMove(X, Y)});
        Probe.Send({tarvik_test::PointerButton(X, Y, kMouseButtonLeft, true)});
        Probe.Send({tarvik_test::PointerButton(X, Y, kMouseButtonLeft, false)});
        // Two clicks closer than this would be a double click.
        Probe.Settle(800);
    }
    // The scan ends while the desktop's frames run on with no input.
    const auto Ended = [&] {
        const std::vector<DIDuroTrackEntry>& Tracks = Panel.PlaylistManager.ActivePlaylist().Tracks;
        return Tracks.size() == size_t(kTracks) &&
               std::none_of(Tracks.begin(), Tracks.end(),
                            [](const DIDuroTrackEntry& T) { return T.DurationText == "--:--"; }) &&
               Panel.pPlaylistHeader->sText.find("lengths") == std::string::npos;
    };
    const auto Until = std::chrono::steady_clock::now() + 20s;
    while (!Ended() && std::chrono::steady_clock::now() < Until) {
        std::this_thread::sleep_for(20ms);
        Probe.Desktop().Frame({});
    }
    Out.bScanEnded = Ended();
    const tarvik_test::FrameText Frame = Probe.Draw();
    Probe.SavePng("deck_lengths_in_process");
    Out.Picture = ProbePicture(Probe);
    Out.HeadingText = Panel.pPlaylistHeader->sText;
    Out.Heading = tarvik_test::ChildPixels(*Panel.pPlaylistHeader, kDeckScreenW, kDeckScreenH);
    const PixelBox List = tarvik_test::ChildPixels(*Panel.pPlaylistList, kDeckScreenW, kDeckScreenH);
    Out.Rows = {std::min(List.Left, Out.Heading.Left), Out.Heading.Top, std::max(List.Right, Out.Heading.Right),
                List.Bottom};
    for (const DIDuroTrackEntry& Track : Panel.PlaylistManager.ActivePlaylist().Tracks)
        Out.Lengths.push_back(Track.DurationText);
    for (const tarvik_test::TextRunBox& Run : Frame.Runs)
        if ((Run.Text == "--:--" || std::count(kLengthTexts.begin(), kLengthTexts.end(), Run.Text)) &&
            RunInside(Run, List))
            Out.Shown.push_back(Run.Text);
    Probe.Desktop().DestroyAllWindows();
    return Out;
}

// The frame count tarvik_desktop gives; 0 when it does not answer.
unsigned long long FramesDrawn(const tarvik_test::DesktopRun& Run, const std::string& Log)
{
    unsigned long long Frames = 0;
    double Ms = 0.0;
    return tarvik_test::AskFrameCount(Run.Id(), Log, "tarvik_desktop", Frames, Ms) ? Frames : 0;
}

} // namespace

TEST(deck_lengths, AnEnqueuedFolderShowsItsLengthsWithoutInput)
{
    tarvik_test::DesktopSandbox Sandbox{"tarvik-deck-lengths-e2e", tarvik_test::BuildPath("artifacts")};
    ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText();
    const DeckLayout Layout = MeasureDeck();
    ASSERT_TRUE(Layout.Error.empty()) << Layout.Error;
    ASSERT_TRUE(Layout.bScanEnded) << "the scan did not end in process; heading " << Layout.HeadingText;
    ASSERT_EQ(Layout.Lengths.size(), size_t(kTracks));
    for (size_t Index = 0; Index < Layout.Lengths.size(); ++Index)
        EXPECT_EQ(Layout.Lengths[Index], kLengthTexts[Index % kLengthTexts.size()]) << "track " << Index + 1;
    // The last rows are in view (the last one enqueued is selected), each with
    // its length.
    ASSERT_GE(Layout.Shown.size(), 3u) << "the Length column shows too few cells";
    for (const std::string& Text : Layout.Shown)
        EXPECT_NE(Text, "--:--") << "a length left unknown";
    // 2500 s in all.
    EXPECT_NE(Layout.HeadingText.find("300 tracks"), std::string::npos) << Layout.HeadingText;
    EXPECT_NE(Layout.HeadingText.find("0.7h"), std::string::npos) << Layout.HeadingText;
    EXPECT_EQ(Layout.HeadingText.find("lengths"), std::string::npos) << Layout.HeadingText;

    ASSERT_TRUE(WriteAlbum(Sandbox.Dir / "home"));
    const std::string Log = Sandbox.Dir / "desktop.log";
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Log,
                                tarvik_test::WindowsArgs("DIDuro", kDeckScreenW, kDeckScreenH));
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();
    ASSERT_TRUE(Window.Click(Layout.AlbumRow.CentreX(), Layout.AlbumRow.CentreY()));
    ASSERT_TRUE(Window.Click(Layout.Enqueue.CentreX(), Layout.Enqueue.CentreY()));
    ASSERT_TRUE(Run.WaitFor("Enqueued " + std::to_string(kTracks) + " track(s)", 20s)) << Run.Output();

    // The pointer rests on Enqueue: the rows and heading come to look as they do
    // in process.
    std::optional<Image> Still = Window.ShotUntil(
        "deck_lengths_still",
        [&](const Image& S) { return tarvik_test::ChangedPixels(S, Layout.Picture, Layout.Rows, kEdgeRounding) == 0; },
        60s, 200ms);
    ASSERT_TRUE(Still);
    ASSERT_EQ(tarvik_test::ChangedPixels(*Still, Layout.Picture, Layout.Rows, kEdgeRounding), 0)
        << "the lengths and total did not show without input "
           "(build/test-artifacts/deck_lengths_still.png, "
           "deck_lengths_in_process.png)\n"
        << Run.Output();

    // Off the deck: the right end of the global status bar.
    const unsigned long long Before = FramesDrawn(Run, Log);
    ASSERT_TRUE(Window.MoveTo(kDeckScreenW - 40, kDeckScreenH - 6));
    // The button's hover ends: a frame is drawn after the move.
    const auto Until = std::chrono::steady_clock::now() + 30s;
    while (FramesDrawn(Run, Log) <= Before && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(50ms);
    const Image Moved = Window.Shot("deck_lengths_moved");
    EXPECT_EQ(tarvik_test::ChangedPixels(*Still, Moved, Layout.Rows), 0) << "the rows changed once the pointer moved "
                                                                            "(build/test-artifacts/deck_lengths_*.png)";
    EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
}
