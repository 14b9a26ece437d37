#pragma once
// Shared data of the track view tests: the widget at NDC (-0.9, 0.8) .. (0.9, -0.8) of the
// 1000 x 500 screen has its header down to 0.664 (2 x 34 px), its lane from -0.65
// (2 x 120 + 10 px in) to 0.89 and down to -0.78; two tracks make rows from 0.64 to -0.058
// and from -0.082 to -0.78 (gaps of 2 x 6 px).
#include <string>
#include <vector>

#include "video/gltimelinetrackview.h"

namespace video_test {

constexpr double kLaneX1 = -0.65, kLaneX2 = 0.89, kHeaderBottom = 0.664, kLaneBottom = -0.78;
constexpr double kRow0Mid = 0.5 * (0.64 + -0.058), kRow1Mid = 0.5 * (-0.082 + -0.78);

inline GLTimelineTrackView::Clip MakeClip(int ID, const std::string& Label, double Start, double End)
{
    GLTimelineTrackView::Clip C;
    C.ID = ID;
    C.Label = Label;
    C.StartValue = Start;
    C.EndValue = End;
    C.Color = GLColor(0.2f, 0.4f, 0.6f, 0.1f);
    return C;
}

// Track 0: A (0..10, ID 7), B (25..40, ID 8), C (35..40 beyond the viewport, ID 9); track 1:
// D (12..20, ID 42).
inline std::vector<GLTimelineTrackView::Track> TwoTracks()
{
    GLTimelineTrackView::Track T0, T1;
    T0.Label = "Video";
    T0.Clips = {MakeClip(7, "A", 0, 10), MakeClip(8, "B", 25, 40), MakeClip(9, "C", 35, 40)};
    T1.Label = "Audio";
    T1.Clips = {MakeClip(42, "D", 12, 20)};
    return {T0, T1};
}

// x of a value in the default viewport 0..30.
inline double LaneX(double Value)
{
    return kLaneX1 + (kLaneX2 - kLaneX1) * Value / 30.0;
}

} // namespace video_test
