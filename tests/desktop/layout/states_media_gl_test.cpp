// The media windows in the states a user fills them to: a video paused half way, eight tiles,
// twenty clips and thirty media files of long names, three audio documents with a selection,
// five jobs of long names running and done (the count follows them), and the Streaming Lab
// after a start it refused; each also maximized.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../video/video_files.h"
#include "core/core.h"
#include "core/job_system.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "video/clip_list_window.h"
#include "video/glclipcontrolpanel.h"
#include "video/glmediabinpanel.h"
#include "video/glvideo.h"
#include "video/glvideopane.h"
#include "video/glvideowindow.h"
#include "video/glwaveedit.h"
#include "video/jobs_window.h"
#include "video/media_bin_window.h"
#include "video/wave_editor_window.h"
#include "widgets/glbutton.h"
#include "window_states.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::WindowProbe;

// A ten-second clip in the probe's home, made once per probe.
std::string MediaStateClip(WindowProbe& Probe)
{
    // The clip sits in the probe's own home, so states that ask for it several times share one
    // file.
    const std::string Path = Probe.Home() + "/Harbour at dawn, the long take from the east pier.mp4";
    if (!fs::exists(Path)) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the path. When encoding fails, the caller still gets a path and has to cope with
        // a file that is not there.
        EXPECT_TRUE(video_test::MakeQuadrants(Path, 10.0, false));
    }
    return Path;
}

// Index counts from zero and the name from one: LongName("Harbour", 7) gives "Harbour 8 - the
// version the whole team agreed on". The number comes early, so names that are cut short at the
// end can still be told apart.
std::string LongName(const char* Stem, int Index)
{
    return std::string(Stem) + " " + std::to_string(Index + 1) + " - the version the whole team agreed on";
}

// Each filled state at the window's default size and maximized.
using layout_test::AddStateAndMaximized;

// The constant exists for its initializer, which registers the state while the program's globals
// are set up; the lambda is only stored then and gets its probe and window when the state is run.
// The same holds for the constants below.
const bool kVideoPaused = AddStateAndMaximized("Video", "paused-mid-way", [](WindowProbe& Probe, GLWindow& Window) {
    // A cast to a reference throws std::bad_cast when the window is of another type, so no null
    // check follows it.
    auto& Video = dynamic_cast<GLVideoWindow&>(Window);
    ASSERT_TRUE(Video.LoadVideoFile(MediaStateClip(Probe), false));
    Video.HandleMediaControlClick(2); // Play
    Probe.Settle(300);
    Video.HandleMediaControlClick(1); // Pause
    // An explicit seek puts the picture at 5 s of the ten-second clip, however far the short
    // playback got, so the paused position does not depend on the machine's speed.
    ASSERT_TRUE(Video.SeekToSeconds(5.0, true));
});

// Fills the window through its project state instead of by clicks. The fourth tile names a file
// that is not created here, so a Count of 8 includes one missing source, while a Count of 2 has
// none. The main output uses the existing clip in both cases.
void FillTiles(WindowProbe& Probe, GLWindow& Window, int Count)
{
    auto& Tiling = dynamic_cast<GLPreviewTilingWindow&>(Window);
    const std::string Clip = MediaStateClip(Probe);
    nlohmann::json Tiles = nlohmann::json::array();
    for (int I = 0; I < Count; ++I)
        Tiles.push_back({{"source", "file"}, {"path", I == 3 ? Probe.Home() + "/gone.mp4" : Clip}});
    Tiling.ApplyProjectState({{"preview_count", Count}, {"tiles", Tiles}, {"focused_index", 0},
                              {"main_output_source", "file"}, {"main_output_path", Clip}});
}

const bool kTilingPaused =
    AddStateAndMaximized("Video Tiling", "paused-mid-way", [](WindowProbe& Probe, GLWindow& Window) {
        // The tiles have to be filled first: the main pane's video, sought below, gets its source
        // from that state.
        FillTiles(Probe, Window, 2);
        auto& Tiling = dynamic_cast<GLPreviewTilingWindow&>(Window);
        ASSERT_NE(Tiling.GetMainPane(), nullptr);
        GLVideo* Main = Tiling.GetMainPane()->Video();
        ASSERT_NE(Main, nullptr);
        Main->SeekValue = 5000000;
        Main->Seek(1);
    });

const bool kTilingEight =
    AddStateAndMaximized("Video Tiling", "eight-tiles", [](WindowProbe& Probe, GLWindow& Window) {
        FillTiles(Probe, Window, 8);
    });

const bool kClipsTwenty = AddStateAndMaximized("Clip List", "twenty-clips", [](WindowProbe& Probe, GLWindow& Window) {
    auto* Panel = dynamic_cast<ClipListWindow&>(Window).GetPanel();
    ASSERT_NE(Panel, nullptr);
    const std::string Clip = MediaStateClip(Probe);
    nlohmann::json Clips = nlohmann::json::array();
    // Each clip starts 0.25 s after the one before and lasts 3.5 s. The last, with I = 19, runs
    // from 4.75 to 8.25 s, so all the ranges lie inside the ten-second source.
    for (int I = 0; I < 20; ++I)
        Clips.push_back({{"name", LongName("Intro cut", I)},
                         {"source_path", Clip},
                         {"source_label", fs::path(Clip).filename().string()},
                         {"start_sec", 0.25 * I},
                         {"end_sec", 0.25 * I + 3.5}});
    Panel->ApplyProjectState({{"clips", Clips}, {"selected_row", 2}});
});

// 21 clips alike but for their middle: "Clip 01 ... for the columns", "Clip 02 ...".
const bool kClipsAlike = AddStateAndMaximized("Clip List", "alike-21-clips", [](WindowProbe& Probe, GLWindow& Window) {
    auto* Panel = dynamic_cast<ClipListWindow&>(Window).GetPanel();
    ASSERT_NE(Panel, nullptr);
    const std::string Clip = MediaStateClip(Probe);
    nlohmann::json Clips = nlohmann::json::array();
    // Counted from 1 and padded to two digits, so all the names have the same length and differ
    // only in their number. The last range, 5.25 to 8.75 s, still fits the source.
    for (int I = 1; I <= 21; ++I)
        Clips.push_back({{"name", std::string("Clip ") + (I < 10 ? "0" : "") + std::to_string(I) +
                                      " with a long description for the columns"},
                         {"source_path", Clip},
                         {"source_label", fs::path(Clip).filename().string()},
                         {"start_sec", 0.25 * I},
                         {"end_sec", 0.25 * I + 3.5}});
    Panel->ApplyProjectState({{"clips", Clips}, {"selected_row", 2}});
});

const bool kBinThirty = AddStateAndMaximized("Media Bin", "thirty-files", [](WindowProbe& Probe, GLWindow& Window) {
    auto* Panel = dynamic_cast<MediaBinWindow&>(Window).GetPanel();
    ASSERT_NE(Panel, nullptr);
    const std::string Clip = MediaStateClip(Probe);
    // copy_file does not create missing folders, so the whole path has to exist before the loop.
    fs::create_directories(Probe.Home() + "/Videos/Projects/Summer");
    nlohmann::json Assets = nlohmann::json::array();
    for (int I = 0; I < 30; ++I) {
        const std::string Path = Probe.Home() + "/Videos/Projects/Summer/" + LongName("Harbour", I) + ".mp4";
        // The eighth file is not copied, but its path is still added below, so the list has thirty
        // entries of which one has no file on disk. Overwriting lets the state run again in the
        // same home, where copy_file would otherwise throw on an existing target.
        if (I != 7)
            fs::copy_file(Clip, Path, fs::copy_options::overwrite_existing);
        Assets.push_back(Path);
    }
    Panel->ApplyProjectState({{"assets", Assets}, {"selected_row", 4}});
});

const bool kWaveThree =
    AddStateAndMaximized("Wave Editor", "three-documents-selection", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
        for (int I = 0; I < 3; ++I) {
            const std::string Path = Probe.Home() + "/" + LongName("Voice over", I) + ".wav";
            // ffmpeg synthesises the sound, so no sample file is needed: four seconds of a stereo
            // sine at 330, 440 and 550 Hz for the three documents, which makes their waves differ.
            ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i",
                                               "sine=frequency=" + std::to_string(330 + 110 * I) +
                                                   ":sample_rate=48000:duration=4",
                                               "-ac", "2", Path}));
            Editor.OpenFile(Path, {}, 0.0);
        }
        ASSERT_NE(Editor.GetEditor(), nullptr);
        // Set after the last file is opened, and inside the four seconds that each document lasts.
        Editor.GetEditor()->SetHostedSelection(1.0, 2.5);
    });

// A long-named file with a range deleted, and the quit's question over the window.
const bool kWaveQuestion =
    AddStateAndMaximized("Wave Editor", "unsaved-edit-question", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
        const std::string Path = Probe.Home() + "/" + LongName("Interview take", 0) + ".wav";
        ASSERT_TRUE(video_test::RunFfmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2", Path}));
        Editor.OpenFile(Path, {}, 0.0);
        ASSERT_NE(Editor.GetEditor(), nullptr);
        Editor.GetEditor()->SetHostedSelection(1.0, 2.5);
        // The deletion acts on the selection, so the range has to be set first. It leaves the
        // document with an unsaved change, without which there would be nothing to ask about on
        // closing.
        Editor.GetEditor()->RequestDeleteSelection();
        // False means that the close is held back until the question is answered, so the window
        // stays up with the question showing.
        EXPECT_FALSE(Editor.ConfirmUserClose(true));
    });

// Five jobs of long names; each ends by itself so the probe's job system can stop.
void EnqueueLongJobs(std::chrono::milliseconds Each)
{
    ASSERT_NE(p->pJobSystem, nullptr);
    // Each is captured by value because a job may start after this function has returned, when a
    // reference to the parameter would dangle.
    for (int I = 0; I < 5; ++I)
        ASSERT_TRUE(p->pJobSystem->Enqueue([Each] { std::this_thread::sleep_for(Each); },
                                           LongName("Thumbnail cache for the harbour footage", I)));
}

const bool kJobsRunning = AddStateAndMaximized("Jobs", "five-running", [](WindowProbe& Probe, GLWindow& Window) {
    (void)Probe;
    // Each job sleeps far longer than the 300 ms settle below, so none should have ended when the
    // status bar is read.
    EnqueueLongJobs(std::chrono::milliseconds(2500));
    Probe.Settle(300);
    // Running or queued, all five are counted; the job system's own line is not.
    EXPECT_EQ(Window.sStatusBarText, "5 active jobs.");
});

const bool kJobsDone = AddStateAndMaximized("Jobs", "five-done", [](WindowProbe& Probe, GLWindow& Window) {
    EnqueueLongJobs(std::chrono::milliseconds(20));
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the fifth completion instead of a fixed time. The deadline stops a stuck job from
    // hanging the test; the loop reports nothing itself and leaves the verdict to the status
    // check.
    while (p->pJobSystem->GetSnapshot().TotalCompleted < 5 && std::chrono::steady_clock::now() < End)
        Probe.Settle(50);
    // The jobs may finish between two updates of the window, so it gets time to show the new count
    // before its text is read.
    Probe.Settle(300);
    EXPECT_EQ(Window.sStatusBarText, "Idle.") << "finished jobs are listed, not counted";
});

const bool kStreamRefused =
    AddStateAndMaximized("Streaming Lab", "failed-start", [](WindowProbe& Probe, GLWindow& Window) {
        (void)Probe;
        auto& Stream = dynamic_cast<GLStreamWindow&>(Window);
        ASSERT_NE(Stream.GetStartButton(), nullptr);
        // Emitting the signal runs the button's connected handlers without needing its position on
        // screen. Nothing is filled in beforehand, so the start is tried with the window's initial
        // settings.
        Stream.GetStartButton()->SignalButtonClick.emit();
    });

} // namespace

namespace {

// Kept apart from the hovering, with the signature of a state function, so that ThenMaximized can
// wrap it below.
void OpenHoverWave(WindowProbe& Probe, GLWindow& Window)
{
    const std::string Path = Probe.Home() + "/hover.wav";
    ASSERT_TRUE(video_test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2", Path}));
    dynamic_cast<WaveEditorWindow&>(Window).OpenFile(Path, {}, 0.0);
}

// The pointer over the plot near its top, where the hover box shows; the window opened, or
// maximized first (the box follows the pointer, not the window).
void HoverOverWave(WindowProbe& Probe, GLWindow& Window)
{
    // The plot's bounds are read after the window has settled, because the pointer's position is
    // worked out from them.
    Probe.Settle(200);
    const GLWaveEdit* Wave = dynamic_cast<WaveEditorWindow&>(Window).GetEditor();
    ASSERT_NE(Wave, nullptr);
    // Turns NDC, from -1 to 1 with Y upwards, into window pixels with Y downwards. In a window of
    // 1000 by 800, the point (0.5, 0.5) becomes (750, 200).
    const auto Px = [&](double X, double Y) {
        return std::pair<int, int>{int((X + 1.0) * 0.5 * Probe.Width()), int((1.0 - Y) * 0.5 * Probe.Height())};
    };
    // 30% of the way across the plot and 12% down from its top edge LY1. With LY1 = 0.8 and LY2 =
    // -0.2 the height is 1.0 and Y becomes 0.68.
    const auto [X, Y] = Px(Wave->LX1 + 0.3 * (Wave->LX2 - Wave->LX1), Wave->LY1 - 0.12 * (Wave->LY1 - Wave->LY2));
    Probe.Send({tarvik_test::PointerMove(X, Y)});
    // A second, slightly shifted move, so that the last motion both starts and ends near the same
    // spot in the plot.
    Probe.Send({tarvik_test::PointerMove(X + 2, Y)});
}

const bool kWaveHover = layout_test::AddState("Wave Editor", "hover", [](WindowProbe& Probe, GLWindow& Window) {
    OpenHoverWave(Probe, Window);
    HoverOverWave(Probe, Window);
});
// Registered separately because the order matters: open, maximize, then hover. Maximizing after
// the hover would move the plot under a pointer placed for the old size.
const bool kWaveHoverMaximized =
    layout_test::AddState("Wave Editor", "hover-maximized", [](WindowProbe& Probe, GLWindow& Window) {
        layout_test::ThenMaximized(OpenHoverWave)(Probe, Window);
        HoverOverWave(Probe, Window);
    });

} // namespace
