// The video timeline's texts as a user fills them: the "Video" window with an In/Out range at
// the ends of the clip and inside it (the IN and OUT tags and the range line beside the time
// labels), and the "Clip List" with clip names and sources full of descenders; each also
// maximized.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../video/video_files.h"
#include "video/clip_list_window.h"
#include "video/glclipcontrolpanel.h"
#include "video/gltimecontrol.h"
#include "video/glvideowindow.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

// A ten-second clip in the probe's home, made once per probe.
std::string TimelineStateClip(WindowProbe& Probe)
{
    const std::string Path = Probe.Home() + "/Jetty by the quay, a gusty spring morning.mp4";
    if (!std::filesystem::exists(Path)) {
        EXPECT_TRUE(video_test::MakeQuadrants(Path, 10.0, false));
    }
    return Path;
}

struct TimelineRange
{
    const char* State;
    double InSec, OutSec;
};
constexpr TimelineRange kTimelineRanges[] = {
    {"range-whole-clip", 0.0, 10.0},
    {"range-inside", 2.0, 7.5},
};

bool AddTimelineRangeStates()
{
    for (const TimelineRange& Range : kTimelineRanges)
        layout_test::AddStateAndMaximized("Video", Range.State, [Range](WindowProbe& Probe, GLWindow& Window) {
            auto& Video = dynamic_cast<GLVideoWindow&>(Window);
            ASSERT_TRUE(Video.LoadVideoFile(TimelineStateClip(Probe), false));
            // The time control learns the duration when drawn.
            Probe.Settle(200);
            auto* Time = dynamic_cast<GLTimeControl*>(Video.GetChild(0));
            ASSERT_NE(Time, nullptr);
            ASSERT_GT(Time->DurationSec, 9.0);
            Time->SetRangeSelection(Range.InSec, Range.OutSec, false);
        });
    return true;
}
const bool kTimelineRangesAdded = AddTimelineRangeStates();

bool AddDescenderClipStates()
{
    return layout_test::AddStateAndMaximized("Clip List", "descenders", [](WindowProbe& Probe, GLWindow& Window) {
        auto* Panel = dynamic_cast<ClipListWindow&>(Window).GetPanel();
        ASSERT_NE(Panel, nullptr);
        const std::string Clip = TimelineStateClip(Probe);
        const char* const Names[] = {"jpg", "Gypsy jig", "Quay, pygmy puppy", "Spring yoga",
                                     "Jumpy gag", "Quipping guy", "Happy, giddy jog"};
        nlohmann::json Clips = nlohmann::json::array();
        for (int I = 0; I < 7; ++I)
            Clips.push_back({{"name", Names[I]},
                             {"source_path", Clip},
                             {"source_label", std::filesystem::path(Clip).filename().string()},
                             {"start_sec", 0.5 * I},
                             {"end_sec", 0.5 * I + 2.25}});
        Panel->ApplyProjectState({{"clips", Clips}, {"selected_row", 1}});
    });
}
const bool kDescenderClipsAdded = AddDescenderClipStates();

} // namespace
