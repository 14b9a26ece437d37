// The timeline track view without drawing, on the window tests' core (1000 x 500 screen):
// viewport and playhead clamps, selection and its signals, clip and marker look-ups, the
// pointer (selection, playhead drag, trim requests every held frame, right-press requests),
// new tracks, and rows too small to hold anything.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trackview_env.h"
#include "window_env.h"

namespace {

using namespace video_test;
using Strings = std::vector<std::string>;
using TV = GLTimelineTrackView;

// Fixture that runs the view without a renderer: input goes in through pointer frames and mouse
// events, and the five connected signals come back as lines of text in Seen, in the order they
// fire. Tests compare those lines, so both a missing signal and an extra one fail.
class trackview : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        V.Init();
        // Nothing is drawn here to place the view, so its rectangle is set by hand. It must match
        // trackview_env.h, or LaneX and the row constants miss their targets.
        V.LX1 = -0.9, V.LY1 = 0.8, V.LX2 = 0.9, V.LY2 = -0.8;
        // This signal carries the clip's ID, while the delete and trim signals carry its index
        // within the track: D is "selected 1 42" but "delete 1 0".
        V.SignalClipSelected.connect([this](int T, int ID) { Log("selected", T, ID); });
        V.SignalClipDeleteRequested.connect([this](int T, int C) { Log("delete", T, C); });
        V.SignalMarkerToggleRequested.connect([this](double Value) { Seen.push_back("marker " + Text(Value)); });
        V.SignalClipTrimRequested.connect([this](int T, int C, double Value, bool bIn) {
            Seen.push_back("trim " + std::to_string(T) + " " + std::to_string(C) + " " + Text(Value) +
                           (bIn ? " in" : " out"));
        });
        V.SignalPlayheadChanged.connect([this](double Value) { Seen.push_back("play " + Text(Value)); });
    }
    void TearDown() override
    {
        // The view goes before the base fixture takes down the core it was initialised on.
        V.Destroy();
        WindowTest::TearDown();
    }
    void Log(const char* What, int A, int B)
    {
        Seen.push_back(std::string(What) + " " + std::to_string(A) + " " + std::to_string(B));
    }
    static std::string Text(double Value)
    {
        // One decimal hides the rounding to whole pixels in Frame: a pixel is 0.002 wide, about
        // 0.039 in the viewport 0..30, so a value is off by at most 0.02.
        char B[32];
        std::snprintf(B, sizeof B, "%.1f", Value);
        return B;
    }
    // A pointer frame at NDC (X, Y) and the view's per-frame processing.
    void Frame(double X, double Y, bool bDown)
    {
        // Inverse of taking a pixel's centre: x -0.599 gives 0.401 * 500 - 0.5 = 200. Y is flipped
        // because pixels count downwards from the top.
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        V.MouseProcessing();
    }
    Strings Take()
    {
        // Swapping empties Seen, so each check sees only the signals since the previous Take.
        Strings Out;
        Out.swap(Seen);
        return Out;
    }

    TV V{21};
    Strings Seen;
};

TEST_F(trackview, ViewportAndPlayheadClamps)
{
    struct Case
    {
        double Min, Max, Start, End, WantStart, WantEnd;
    };
    // An end below its start is put 10 above it (40..20 becomes 40..50). At the top of the range
    // there is no room for that, so the start steps back instead (100..120 becomes 90..100). A
    // range of zero width gives an empty viewport, and a reversed range still ends up with its
    // minimum not above its maximum.
    for (const Case& C : std::vector<Case>{{0, 100, 40, 20, 40, 50},
                                           {0, 100, 100, 120, 90, 100},
                                           {0, 100, -5, 30, 0, 30},
                                           {5, 5, 0, 30, 5, 5},
                                           {100, 0, 10, 20, 10, 20}}) {
        V.SetRange(C.Min, C.Max);
        V.SetViewport(C.Start, C.End);
        EXPECT_EQ(V.ViewStartValue, C.WantStart) << C.Start << ".." << C.End;
        EXPECT_EQ(V.ViewEndValue, C.WantEnd) << C.Start << ".." << C.End;
        EXPECT_LE(V.MinValue, V.MaxValue);
    }
    V.SetRange(0, 100);
    V.SetPlayhead(150, true);
    EXPECT_EQ(V.PlayheadValue, 100);
    // Clamped to 100 again, this changes nothing and sends no signal. The next call does move the
    // playhead but asks for silence, so a single "play" is left.
    V.SetPlayhead(150, true);
    V.SetPlayhead(-1, false);
    EXPECT_EQ(V.PlayheadValue, 0);
    EXPECT_EQ(Take(), Strings{"play 100.0"});
    V.TickCount = 1;
    V.SetViewport(0, 30);
    // Two ticks are the fewest that can mark both ends of the viewport.
    EXPECT_EQ(V.TickCount, 2);
}

TEST_F(trackview, SelectionRules)
{
    V.SetTracks(TwoTracks());
    EXPECT_TRUE(V.SetSelectedClip(1, 0, true));
    EXPECT_EQ(Take(), Strings{"selected 1 42"}) << "the clip's ID, not its index";
    // True means that the clip exists, not that the selection changed.
    EXPECT_TRUE(V.SetSelectedClip(1, 0, true));
    EXPECT_TRUE(Take().empty()) << "already selected";
    int T = -5, C = -5;
    EXPECT_TRUE(V.GetSelectedClipIndices(T, C));
    EXPECT_EQ(T, 1);
    EXPECT_EQ(C, 0);
    ASSERT_NE(V.GetSelectedClip(), nullptr);
    EXPECT_EQ(V.GetSelectedClip()->Label, "D");
    // Track 1 has only clip 0. A failed selection also clears the old one, and does so without a
    // signal although one was asked for.
    EXPECT_FALSE(V.SetSelectedClip(1, 1, true));
    EXPECT_EQ(V.GetSelectedClip(), nullptr);
    T = C = -5;
    EXPECT_FALSE(V.GetSelectedClipIndices(T, C));
    EXPECT_EQ(T, -5) << "untouched";
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(V.GetClip(-1, 0), nullptr);
    EXPECT_EQ(V.GetClip(0, 3), nullptr);

    // New tracks keep a selection that still names a clip, and drop one that does not.
    V.SetSelectedClip(0, 2, false);
    // The selection is a pair of indices, so it lives on because track 0 still has a clip 2.
    V.SetTracks(TwoTracks());
    EXPECT_NE(V.GetSelectedClip(), nullptr);
    auto Fewer = TwoTracks();
    Fewer.pop_back();
    V.SetSelectedClip(1, 0, false);
    V.SetTracks(Fewer);
    EXPECT_EQ(V.GetSelectedClip(), nullptr);
    EXPECT_EQ(V.GetTracks().size(), 1u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(trackview, ClipAndMarkerLookUps)
{
    TV::Track T;
    T.Clips = {MakeClip(1, "A", 0, 10), MakeClip(2, "B", 10, 20)};
    V.SetTracks({T});
    int Track = -1, Clip = -1;
    // A ends where B starts: the end of a clip is left out when another clip begins there.
    ASSERT_NE(V.FindClipAtValue(10, &Track, &Clip), nullptr);
    EXPECT_EQ(Clip, 1) << "B starts at 10";
    ASSERT_NE(V.FindClipAtValue(20, nullptr, &Clip), nullptr);
    EXPECT_EQ(Clip, 1) << "the last clip's end is inclusive";
    T.Clips.push_back(MakeClip(3, "C", 20, 30));
    V.SetTracks({T});
    V.FindClipAtValue(20, &Track, &Clip);
    EXPECT_EQ(Clip, 2) << "C starts at 20";
    Clip = -7;
    EXPECT_EQ(V.FindClipAtValue(30.5, &Track, &Clip), nullptr);
    EXPECT_EQ(Clip, -7);

    V.SetMarkers({{12, "b", {}}, {5, "a", {}}, {5.3, "c", {}}, {10.36, "d", {}}});
    ASSERT_EQ(V.GetMarkers().size(), 4u);
    EXPECT_EQ(V.GetMarkers()[0].Value, 5) << "sorted";
    EXPECT_EQ(V.FindMarkerNearValue(5.15, 0), 1) << "equal distance: the later one";
    // A tolerance of 0 asks for the default, 0.012 of the viewport's width: 0.012 * 30 = 0.36,
    // just the distance to 10.36.
    EXPECT_EQ(V.FindMarkerNearValue(10.0, 0), 2) << "0.36 of the viewport 0..30";
    EXPECT_EQ(V.FindMarkerNearValue(9.6, 0), -1);
    EXPECT_EQ(V.FindMarkerNearValue(11.5, 0.6), 3) << "a tolerance of the caller's";
    V.SetViewport(0, 5);
    // 0.012 * 5 would be only 0.06. The floor of 0.08 lets 5.37 reach the marker at 5.3 (0.07
    // away), but not 5.39 (0.09 away).
    EXPECT_EQ(V.FindMarkerNearValue(5.37, 0), 1) << "0.08 at the least";
    EXPECT_EQ(V.FindMarkerNearValue(5.39, 0), -1);
    V.SetMarkers({});
    EXPECT_EQ(V.FindMarkerNearValue(5, 100), -1);
}

TEST_F(trackview, LeftPressSelectsDragsAndTrims)
{
    V.SetTracks(TwoTracks());
    const double Edge = LaneX(0) + 0.002; // inside A's start handle width (6 px = 0.006)
    // Not selected yet: a press on its edge selects it and starts a playhead drag.
    PointerFrame(0, 0, true);
    // Edge is 0.002 into the lane, a value of about 0.04, hence "play 0.0".
    V.EventMouseClick(0, Edge, kRow0Mid);
    EXPECT_EQ(Take(), (Strings{"selected 0 7", "play 0.0"}));
    Frame(LaneX(6), 0.0, true);
    EXPECT_EQ(Take(), Strings{"play 6.0"}) << "the drag goes on outside the rows";
    V.EventMouseRelease(0, 0, 0);
    // The button is still down in this frame, but a held button alone starts no drag; that takes a
    // click event.
    Frame(LaneX(9), 0.0, true);
    EXPECT_TRUE(Take().empty()) << "released";

    // The selected clip's edge starts a trim, requested every frame the button is held.
    V.EventMouseClick(0, Edge, kRow0Mid);
    EXPECT_EQ(Take(), Strings{"trim 0 0 0.0 in"});
    Frame(LaneX(3), kRow0Mid, true);
    // The same position again: trim requests are repeated every frame, unlike the playhead's
    // signal, which needs a change.
    Frame(LaneX(3), kRow0Mid, true);
    EXPECT_EQ(Take(), (Strings{"trim 0 0 3.0 in", "trim 0 0 3.0 in"}));
    EXPECT_EQ(V.GetClip(0, 0)->StartValue, 0) << "the widget changes no clip";
    // No release event is sent here; a frame with the button up is enough to end the trim.
    Frame(LaneX(3), kRow0Mid, false);
    Frame(LaneX(5), kRow0Mid, true);
    EXPECT_TRUE(Take().empty()) << "the button's release ended it";
    // Its end edge.
    V.EventMouseClick(0, LaneX(10) - 0.001, kRow0Mid);
    EXPECT_EQ(Take(), Strings{"trim 0 0 10.0 out"});
    V.EventMouseRelease(0, 0, 0);

    // A press in the lane off any clip moves the playhead; left of the lane, nothing.
    V.EventMouseClick(0, LaneX(22), kRow0Mid);
    EXPECT_EQ(Take(), Strings{"play 22.0"});
    V.EventMouseRelease(0, 0, 0);
    V.EventMouseClick(0, -0.8, kRow0Mid);
    // Over A, but button 1 does nothing.
    V.EventMouseClick(1, LaneX(5), kRow0Mid);
    EXPECT_TRUE(Take().empty());
    // A clip beyond the viewport is not hit; one cut at the lane's end is, up to that end.
    EXPECT_EQ(V.FindClipAtValue(37, nullptr, nullptr)->ID, 8);
    V.EventMouseClick(0, kLaneX2, kRow0Mid);
    EXPECT_EQ(Take(), (Strings{"selected 0 8", "play 30.0"}));
}

TEST_F(trackview, RightPressRequestsDeleteOrMarker)
{
    V.SetTracks(TwoTracks());
    V.EventMouseClick(2, LaneX(15), kRow1Mid);
    EXPECT_EQ(Take(), Strings{"delete 1 0"}) << "the clip's index, selected without a signal";
    ASSERT_NE(V.GetSelectedClip(), nullptr);
    EXPECT_EQ(V.GetSelectedClip()->ID, 42);
    EXPECT_EQ(V.GetTracks()[1].Clips.size(), 1u) << "nothing deleted by the widget";
    // 0.75 lies between the view's top at 0.8 and the header's lower edge at 0.664, so no row is
    // under the pointer.
    V.EventMouseClick(2, LaneX(15), 0.75); // the header above the lane
    EXPECT_EQ(Take(), Strings{"marker 15.0"});
    V.EventMouseClick(2, -0.85, 0.0); // the label column
    EXPECT_TRUE(Take().empty());
}

TEST_F(trackview, RowsWithoutHeightHoldNothing)
{
    std::vector<TV::Track> Many(70);
    for (auto& T : Many)
        T.Clips = {MakeClip(1, "x", 0, 30)};
    V.SetTracks(Many);
    // Selection checks indices only, while the press below needs a row with some height to hit.
    EXPECT_TRUE(V.SetSelectedClip(0, 0, false)) << "the clips exist, they only have no place";
    V.EventMouseClick(2, LaneX(15), 0.5);
    EXPECT_EQ(Take(), Strings{"marker 15.0"}) << "no clip is hit";
    // With no tracks at all, a right press in the lane still asks for a marker.
    V.SetTracks({});
    V.EventMouseClick(2, LaneX(15), 0.5);
    EXPECT_EQ(Take(), Strings{"marker 15.0"});
}

} // namespace
