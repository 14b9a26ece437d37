// The time control's state without drawing: time labels and ruler steps, the playback state
// and its drag guard, the In/Out range, markers (toggle, ordinals, palette, order), the
// toasts they show, and the saved "time_control" state read back from outside data.
// Runs on the window tests' core (1000 x 500 screen, no GL).
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "timecontrol_access.h"
#include "window_env.h"

namespace {

using A = GLTimeControlAccess;
using json = nlohmann::json;
// NaN compares false with everything, so an ordinary min/max clamp can let it through. The tests
// feed it to the label, the ruler step and the playback time to pin down that each gives a defined
// result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One control is set up per test and never drawn. Tests either call it directly, go through
// GLTimeControlAccess, or write its public fields to reach a state without mouse events. Toasts go
// to the App of the window test core, which is why that core must outlive the control.
class timecontrol_state : public window_test::WindowTest
{
protected:
    // The bounds are written by hand because no frame is drawn to lay the control out, and the
    // marker tolerance is worked out from the track width in pixels.
    void SetUp() override
    {
        WindowTest::SetUp();
        T.Init();
        // 1000 px across the screen: the track is 500 - 2 x 6 = 488 px wide.
        T.LX1 = -0.5, T.LY1 = 0.2, T.LX2 = 0.5, T.LY2 = -0.2;
    }
    // Reverse order of SetUp: the control goes while the core it was initialised on still exists.
    void TearDown() override
    {
        T.Destroy();
        WindowTest::TearDown();
    }
    // "Title|Text|ms" of every toast since the last call.
    std::vector<std::string> Toasts()
    {
        // Taking the notifications empties the queue, so each check covers only the steps since
        // the previous one. A test that skips a check carries its toasts into the next.
        std::vector<std::string> Out;
        for (const auto& N : App.TakeNotifications())
            Out.push_back(N.Title + "|" + N.Text + "|" + std::to_string(N.DurationMs));
        return Out;
    }
    // Keeps the order of T.Markers, so comparing with a list checks the sorting as well as the
    // names.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> Out;
        for (const auto& M : T.Markers)
            Out.push_back(M.Label);
        return Out;
    }

    GLTimeControl T{3};
};

using Strings = std::vector<std::string>;

TEST_F(timecontrol_state, TimeLabelsAndRulerSteps)
{
    // Times round to the nearest second before they are split, so 59.5 carries into the minutes
    // and 3599.5 into an hour field that has no leading zero. Negative and NaN times read as zero.
    // The 1e300 label is 277777777777 x 3600 + 46 x 60 + 40 = 1e15 seconds, the ceiling such times
    // are cut to.
    const std::vector<std::pair<double, std::string>> Labels = {
        {59.4, "00:59"},   {59.5, "01:00"},    {3599.4, "59:59"}, {3599.5, "1:00:00"},
        {-3.0, "00:00"},   {kNaN, "00:00"},    {0.5, "00:01"},    {12 * 3600 + 34 * 60 + 56, "12:34:56"},
        {1e300, "277777777777:46:40"},
    };
    for (const auto& [Time, Want] : Labels)
        EXPECT_EQ(A::FormatTimeLabel(T, Time), Want) << Time;
    // The ceiling keeps the text short: the label above has 18 characters, however large the time
    // passed in.
    EXPECT_LE(A::FormatTimeLabel(T, 1e300).size(), 31u);

    // The result is the first step not below the rough one: 1 stays 1, 1.01 goes to 2 and 7 to 10.
    // Above the largest step, 14400 s, there is nothing to move up to, so 20000 gets 14400, and so
    // does NaN.
    const std::vector<std::pair<double, double>> Steps = {{0.3, 1},         {1, 1},         {1.01, 2}, {7, 10},
                                                          {14400, 14400}, {20000, 14400}, {kNaN, 14400}};
    for (const auto& [Rough, Want] : Steps)
        EXPECT_EQ(A::NiceTimeStep(T, Rough), Want) << Rough;
}

TEST_F(timecontrol_state, PlaybackStateIsClampedAndHeldDuringADrag)
{
    // A time past the end is cut to the duration, and with no drag running the preview follows the
    // current time.
    T.SetPlaybackState(12, 10);
    EXPECT_EQ(T.CurrentTimeSec, 10);
    EXPECT_EQ(T.PreviewTimeSec, 10);
    T.SetPlaybackState(kNaN, -5);
    EXPECT_EQ(T.DurationSec, 0);
    EXPECT_EQ(T.CurrentTimeSec, 0);
    // An infinite duration counts as no duration rather than as a very long one.
    T.SetPlaybackState(5, std::numeric_limits<double>::infinity());
    EXPECT_EQ(T.DurationSec, 0);

    // Button held and a drag running: the owner's updates leave the preview alone.
    T.SetPlaybackState(4, 100);
    // The guard looks at the pointer as well as at bDragging, so the button has to be down in the
    // core before the flag is set by hand.
    PointerFrame(10, 10, true);
    T.bDragging = true;
    T.PreviewTimeSec = 70;
    T.SetPlaybackState(20, 100);
    EXPECT_EQ(T.PreviewTimeSec, 70);
    EXPECT_EQ(T.DisplayedTimeSec(), 70);
    // Released (the edge still visible as the previous frame): still held.
    PointerFrame(10, 10, false);
    // The first frame after the release still has the button down as its previous state. The drag
    // must survive an owner update here, or the preview would jump from 70 to 21 before the
    // release had been handled.
    T.SetPlaybackState(21, 100);
    EXPECT_EQ(T.PreviewTimeSec, 70);
    EXPECT_TRUE(T.bDragging);
    // The button is gone: the drag ends without a commit and the preview snaps back.
    PointerFrame(10, 10, false);
    // Now the button is up in both the current and the previous frame, so a bDragging still set is
    // stale. The update clears it, and the preview takes the owner's 22 instead of keeping 70.
    T.SetPlaybackState(22, 100);
    EXPECT_FALSE(T.bDragging);
    EXPECT_EQ(T.PreviewTimeSec, 22);
    EXPECT_EQ(T.DisplayedTimeSec(), 22);
}

TEST_F(timecontrol_state, RangeKeepsInBeforeOutWithinTheDuration)
{
    T.SetPlaybackState(0, 100);
    // The ends may come in either order; they are swapped so that In is the smaller.
    T.SetRangeSelection(30, 10, true);
    EXPECT_EQ(T.InPointSec, 10);
    EXPECT_EQ(T.OutPointSec, 30);
    EXPECT_EQ(Toasts(), Strings{"Timeline Range|00:10 -> 00:30|1800"});
    T.SetPlaybackState(0, 20);
    // With the duration now 20, the end at 30 is cut to 20 and the range becomes 10 to 20. The
    // last argument, false, keeps it silent.
    T.SetRangeSelection(30, 10, false);
    EXPECT_EQ(T.InPointSec, 10);
    EXPECT_EQ(T.OutPointSec, 20);
    EXPECT_TRUE(Toasts().empty());

    // 25 is first cut to the 20 s duration, which is why the toast checked below says 00:20 and
    // not 00:25.
    A::SetInPoint(T, 25, true); // after Out: Out follows
    EXPECT_EQ(T.InPointSec, 20);
    EXPECT_EQ(T.OutPointSec, 20);
    A::SetOutPoint(T, 5, true); // before In: In follows
    EXPECT_EQ(T.InPointSec, 5);
    EXPECT_EQ(T.OutPointSec, 5);
    // Negative times are cut to 0. This call is silent, so only the two before it show up in the
    // toasts.
    A::SetInPoint(T, -4, false);
    EXPECT_EQ(T.InPointSec, 0);
    EXPECT_EQ(Toasts(), (Strings{"Timeline Range|In @ 00:20|1700", "Timeline Range|Out @ 00:05|1700"}));

    T.ClearRangeSelection(true);
    EXPECT_FALSE(T.bHasInPoint || T.bHasOutPoint);
    EXPECT_EQ(Toasts(), Strings{"Timeline Range|Cleared In/Out range|1700"});
    T.ClearRangeSelection(true);
    EXPECT_TRUE(Toasts().empty()) << "nothing was set";
}

TEST_F(timecontrol_state, RangeSelectionNeedsTwoPointsApart)
{
    T.SetPlaybackState(0, 100);
    // With a single point set, start and end both return that point, so callers get an empty span
    // and not a stray 0.
    A::SetInPoint(T, 5, false);
    EXPECT_FALSE(T.HasRangeSelection());
    EXPECT_EQ(T.RangeStartSec(), 5);
    EXPECT_EQ(T.RangeEndSec(), 5);
    // Written straight into the fields to get past the setters' ordering. The gap has to be larger
    // than 1e-6 s: exactly 1e-6 is still no range, 2e-6 is one.
    T.InPointSec = 0, T.OutPointSec = 1e-6, T.bHasOutPoint = true;
    EXPECT_FALSE(T.HasRangeSelection());
    T.OutPointSec = 2e-6;
    EXPECT_TRUE(T.HasRangeSelection());
    // Reversed points still give start <= end.
    T.InPointSec = 9, T.OutPointSec = 4;
    EXPECT_EQ(T.RangeStartSec(), 4);
    EXPECT_EQ(T.RangeEndSec(), 9);
    // The flag decides, not the stored value: InPointSec still holds 9, yet the start now comes
    // from Out alone.
    T.bHasInPoint = false;
    EXPECT_EQ(T.RangeStartSec(), 4);
}

TEST_F(timecontrol_state, ZeroDurationRefusesRangeAndMarkersSilently)
{
    // With no duration there is no timeline to place anything on, so each call leaves the state as
    // it was, and no toast appears even where one is asked for.
    T.SetPlaybackState(0, 0);
    A::AddMarker(T, 1);
    A::SetInPoint(T, 1, true);
    A::SetOutPoint(T, 1, true);
    T.SetRangeSelection(1, 2, true);
    EXPECT_TRUE(T.Markers.empty());
    EXPECT_FALSE(T.bHasInPoint || T.bHasOutPoint);
    EXPECT_TRUE(Toasts().empty());
    // A restored range goes again once the duration turns out to be 0.
    T.ApplyExtraState({{"has_in_point", true}, {"in_point_sec", 3}, {"has_out_point", true}, {"out_point_sec", 4}});
    EXPECT_FALSE(T.bHasInPoint || T.bHasOutPoint);
    EXPECT_EQ(T.InPointSec, 0);
}

TEST_F(timecontrol_state, MarkersToggleWithinEightPixels)
{
    T.SetPlaybackState(0, 488);
    // The tolerance is 8 px turned into seconds, 8 x 488 / 488 = 8 s here. It grows with the
    // duration and shrinks as the track gets wider.
    EXPECT_DOUBLE_EQ(A::Tolerance(T), 8.0); // 488 s over 488 px
    T.AddMarkerAtTime(100);
    T.AddMarkerAtTime(200);
    EXPECT_EQ(Labels(), (Strings{"M1", "M2"}));
    EXPECT_EQ(Toasts(), (Strings{"Timeline Marker|M1 @ 01:40|1700", "Timeline Marker|M2 @ 03:20|1700"}));
    // M1 orange, M2 sky blue, the seventh orange again.
    EXPECT_EQ(T.Markers[0].ColorR, 0.98f);
    EXPECT_EQ(T.Markers[0].ColorB, 0.22f);
    EXPECT_EQ(T.Markers[1].ColorG, 0.84f);
    // The palette has six colours and the index wraps, so index 6 gives the same blue channel as
    // M1, and index 5 is the last colour before the wrap.
    EXPECT_EQ(GLTimeControl::MarkerPaletteColor(6).B, 0.22f);
    EXPECT_EQ(GLTimeControl::MarkerPaletteColor(5).R, 0.72f);

    // 207.5 is 7.5 s from M2, so the add turns into a removal. M2's number is not handed out
    // again, and the next marker is M3.
    T.AddMarkerAtTime(207.5); // within 8 s of M2: removes it
    EXPECT_EQ(Labels(), Strings{"M1"});
    EXPECT_EQ(Toasts(), Strings{"Timeline Marker|Removed M2|1500"});
    T.AddMarkerAtTime(300);
    EXPECT_EQ(Labels(), (Strings{"M1", "M3"})) << "ordinals go on after a removal";
    // No marker lies within 8 s of 0, so this one is added, and sorting by time puts it first
    // although it is the newest.
    T.AddMarkerAtTime(-50); // clamped to 0
    EXPECT_EQ(T.Markers.front().TimeSec, 0);
    EXPECT_EQ(T.Markers.front().Label, "M4");

    // Two markers equally far: the later one in sorted order goes.
    T.Markers = {{10, "a"}, {14, "b"}};
    // 12 is 2 s from both markers, and the tie goes to index 1. The add that follows uses the same
    // search, so it removes "b" and adds nothing.
    EXPECT_EQ(A::FindMarkerNearTime(T, 12), 1);
    T.AddMarkerAtTime(12);
    ASSERT_EQ(Labels(), Strings{"a"});
    EXPECT_FALSE(A::RemoveMarkerAtIndex(T, 1));
    EXPECT_FALSE(A::RemoveMarkerAtIndex(T, -1));
    // Nothing within the tolerance.
    EXPECT_EQ(A::FindMarkerNearTime(T, 30), -1);
}

TEST_F(timecontrol_state, MarkersAtEqualTimesSortByLabel)
{
    T.SetPlaybackState(0, 100);
    // Time comes first, so Z at 1 s leads. Equal times fall back to plain text order, where "M10"
    // sorts before "M2" because '1' is less than '2'.
    T.ApplyExtraState({{"markers", json::array({{{"time_sec", 5}, {"label", "M2"}},
                                                {{"time_sec", 5}, {"label", "M10"}},
                                                {{"time_sec", 1}, {"label", "Z"}}})}});
    EXPECT_EQ(Labels(), (Strings{"Z", "M10", "M2"}));
}

TEST_F(timecontrol_state, AppliedStateTakesDefaultsForWrongTypes)
{
    struct Case
    {
        const char* Name;
        json State;
        GLTimeControl::DisplayMode Mode;
        int Ordinal;
        bool bIn;
    };
    // A mode must be an integer: 5 ends at Ruler and -2 at Auto, while 1.0 and "1" give the
    // default. An ordinal may be any number and is held between 1 and INT_MAX, so UINT64_MAX must
    // not wrap to -1. A state that is not an object acts like an empty one.
    const std::vector<Case> Cases = {
        {"float mode", {{"display_mode", 1.0}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"mode 5", {{"display_mode", 5}}, GLTimeControl::DisplayModeRuler, 1, false},
        {"mode -2", {{"display_mode", -2}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"mode string", {{"display_mode", "1"}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"string bool", {{"has_in_point", "true"}, {"in_point_sec", 4}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"ordinal 0", {{"next_marker_ordinal", 0}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"ordinal 7", {{"next_marker_ordinal", 7}}, GLTimeControl::DisplayModeAuto, 7, false},
        {"ordinal 1e300", {{"next_marker_ordinal", 1e300}}, GLTimeControl::DisplayModeAuto, INT_MAX, false},
        {"ordinal -1e300", {{"next_marker_ordinal", -1e300}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"ordinal 2^64-1", {{"next_marker_ordinal", UINT64_MAX}}, GLTimeControl::DisplayModeAuto, INT_MAX, false},
        {"ordinal -2^63", {{"next_marker_ordinal", INT64_MIN}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"ordinal text", {{"next_marker_ordinal", "9"}}, GLTimeControl::DisplayModeAuto, 1, false},
        {"in point", {{"has_in_point", true}, {"in_point_sec", 400}}, GLTimeControl::DisplayModeAuto, 1, true},
        {"not an object", json::array({1, 2}), GLTimeControl::DisplayModeAuto, 1, false},
    };
    for (const Case& C : Cases) {
        GLTimeControl Fresh;
        Fresh.Init();
        // The duration comes before the state, since the in point is clamped to it. The old mode
        // and marker are there to show that keys missing from the state reset to defaults instead
        // of leaving earlier values.
        Fresh.DurationSec = 100;
        Fresh.Mode = GLTimeControl::DisplayModeRuler;
        Fresh.Markers = {{1, "old"}};
        Fresh.ApplyExtraState(C.State);
        EXPECT_EQ(Fresh.Mode, C.Mode) << C.Name;
        EXPECT_EQ(A::NextOrdinal(Fresh), C.Ordinal) << C.Name;
        EXPECT_EQ(Fresh.bHasInPoint, C.bIn) << C.Name;
        if (C.bIn) {
            EXPECT_EQ(Fresh.InPointSec, 100) << C.Name << ": clamped to the duration";
        }
        EXPECT_TRUE(Fresh.Markers.empty()) << C.Name;
        Fresh.Destroy();
    }

    // A saved ordinal at the top of the int range stays there instead of wrapping.
    T.SetPlaybackState(0, 100);
    T.ApplyExtraState({{"next_marker_ordinal", 1e300}});
    // At 100 s over 488 px the tolerance is about 1.6 s, so the markers at 10 and 50 do not cancel
    // each other. Both get the top ordinal as their label.
    T.AddMarkerAtTime(10);
    T.AddMarkerAtTime(50);
    EXPECT_EQ(Labels(), (Strings{"M2147483647", "M2147483647"}));
}

TEST_F(timecontrol_state, AppliedMarkersAreCheckedOneByOne)
{
    T.SetPlaybackState(0, 100);
    // The first three entries have no numeric time and are dropped. Labels are filled in array
    // order before sorting: the marker at 8 s has none and takes M4, the one at 3 s has a number
    // for a label and takes M5. "late" uses no ordinal, so the next is 6.
    const json State = {{"next_marker_ordinal", 4},
                        {"markers", json::array({
                                        {{"label", "no time"}},
                                        {{"time_sec", "5"}, {"label", "text time"}},
                                        42,
                                        {{"time_sec", 8}, {"color_a", 2}, {"color_r", -1}, {"color_g", 1e300}},
                                        {{"time_sec", 3}, {"label", 7}, {"color_b", "x"}},
                                        {{"time_sec", 150}, {"label", "late"}},
                                    })}};
    T.ApplyExtraState(State);
    ASSERT_EQ(Labels(), (Strings{"M5", "M4", "late"}));
    EXPECT_EQ(T.Markers[0].TimeSec, 3);
    EXPECT_EQ(T.Markers[0].ColorB, 0.22f) << "a wrong type keeps the default channel";
    const auto& Clamped = T.Markers[1];
    EXPECT_EQ(Clamped.ColorA, 1.0f);
    EXPECT_EQ(Clamped.ColorR, 0.0f);
    EXPECT_EQ(Clamped.ColorG, 1.0f);
    // Range points are cut to the duration when a state is applied; marker times are not.
    EXPECT_EQ(T.Markers[2].TimeSec, 150) << "kept beyond the duration";
    EXPECT_EQ(A::NextOrdinal(T), 6);
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(timecontrol_state, SavedStateRoundTrips)
{
    T.SetPlaybackState(0, 100);
    T.SetRangeSelection(12.25, 40.5, false);
    T.bLoopRange = true;
    T.Mode = GLTimeControl::DisplayModeRuler;
    T.AddMarkerAtTime(20);
    T.AddMarkerAtTime(70);
    T.Markers[1].Label = "Chorus";
    T.Markers[1].ColorA = 0.3f;
    json Saved = json::object();
    T.SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Saved.value("type", ""), "time_control");
    EXPECT_FALSE(Saved.contains("sx1")) << "only the extra state is saved";
    EXPECT_TRUE(Saved["markers"].is_array());

    GLTimeControl Fresh{3};
    Fresh.Init();
    // Must be set before ApplyState: at a duration of 0 the restored range would be dropped.
    Fresh.DurationSec = 100;
    Fresh.ApplyState(Saved, [](GLChildWindow*, const json&) {});
    EXPECT_EQ(Fresh.Mode, GLTimeControl::DisplayModeRuler);
    EXPECT_TRUE(Fresh.bHasInPoint && Fresh.bHasOutPoint && Fresh.bLoopRange);
    EXPECT_EQ(Fresh.InPointSec, 12.25);
    EXPECT_EQ(Fresh.OutPointSec, 40.5);
    EXPECT_EQ(A::NextOrdinal(Fresh), 3);
    ASSERT_EQ(Fresh.Markers.size(), 2u);
    EXPECT_EQ(Fresh.Markers[1].Label, "Chorus");
    EXPECT_FLOAT_EQ(Fresh.Markers[1].ColorA, 0.3f);
    EXPECT_FLOAT_EQ(Fresh.Markers[0].ColorG, 0.56f);
    // Saving the restored control again compares the whole state at once, which also catches a
    // saved field that the checks above do not name.
    json Again = json::object();
    Fresh.SerializeState(Again, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Again, Saved);
    Fresh.Destroy();

    // No markers: the array is still written.
    GLTimeControl Empty;
    json E = json::object();
    // Works on a control that was never initialised. An empty list has to come out as [] and not
    // as null.
    Empty.SerializeExtraState(E);
    EXPECT_EQ(E["markers"], json::array());
}

} // namespace
