// The timeline range editor without drawing, on the window tests' core (1000 x 500 screen):
// range, selection, playhead and snapping with their signals, the clamps, the saved values
// read back from outside data, and the pointer: handles, playhead, track press and the body
// drag against the upper end.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "video/gltimelinerangeeditor.h"
#include "window_env.h"

namespace {

using json = nlohmann::json;
using Strings = std::vector<std::string>;
using E = GLTimelineRangeEditor;

// The editor at NDC (-0.5, 0.2) .. (0.5, -0.2): its track runs from -0.484 to 0.484 (16 px
// in) and from 0.164 down to -0.152.
constexpr double kTrackX1 = -0.484, kTrackW = 0.968;

class rangeeditor : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        R.Init();
        R.LX1 = -0.5, R.LY1 = 0.2, R.LX2 = 0.5, R.LY2 = -0.2;
        R.SignalRangeChanged.connect([this](double In, double Out) { Seen.push_back("range " + Text(In) + " " + Text(Out)); });
        R.SignalPlayheadChanged.connect([this](double V) { Seen.push_back("play " + Text(V)); });
    }
    void TearDown() override
    {
        R.Destroy();
        WindowTest::TearDown();
    }
    static std::string Text(double V)
    {
        char B[32];
        std::snprintf(B, sizeof B, "%g", V);
        return B;
    }
    static double XOf(double Value) { return kTrackX1 + kTrackW * Value / 100.0; }
    void Frame(double X, double Y, bool bDown)
    {
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        R.MouseProcessing();
    }
    // Press at the value's x, drag to another value, release.
    void Drag(double From, double To, double Y = 0.0)
    {
        Frame(XOf(From), Y, false);
        Frame(XOf(From), Y, true);
        Frame(XOf(To), Y, true);
        Frame(XOf(To), Y, false);
    }
    Strings Take()
    {
        Strings Out;
        Out.swap(Seen);
        return Out;
    }

    E R{12};
    Strings Seen;
};

TEST_F(rangeeditor, RangeSelectionAndSnapping)
{
    R.SetRange(100, 0);
    EXPECT_EQ(R.MinValue, 0);
    EXPECT_EQ(R.MaxValue, 100);
    R.SetSelection(80, 20, true);
    EXPECT_EQ(R.InValue, 20);
    EXPECT_EQ(R.OutValue, 80);
    EXPECT_EQ(Take(), Strings{"range 20 80"});
    R.SetSelection(20, 80, true);
    EXPECT_TRUE(Take().empty()) << "nothing moved";
    R.SetSelection(-5, 500, false);
    EXPECT_EQ(R.InValue, 0);
    EXPECT_EQ(R.OutValue, 100);
    EXPECT_TRUE(Take().empty());

    R.Step = 5;
    for (const auto& [Given, Want] : std::vector<std::pair<double, double>>{{12.4, 10}, {12.5, 15}, {2.5, 5}, {47.4, 45}}) {
        R.SetSelection(Given, 50, false);
        EXPECT_EQ(R.InValue, Want) << Given;
    }
    EXPECT_EQ(R.PlayheadValue, 35) << "snapped by the clamp";
    R.SetPlayhead(33, true);
    EXPECT_EQ(R.PlayheadValue, 35);
    R.SetPlayhead(42.5, true);
    R.SetPlayhead(1e9, true);
    EXPECT_EQ(Take(), (Strings{"play 45", "play 100"}));

    // Snapping counts from the lower end.
    R.SetRange(1, 101);
    R.SetSelection(13.4, 50, false);
    EXPECT_EQ(R.InValue, 11);
}

TEST_F(rangeeditor, ClampsHoldForAnyOwnerValues)
{
    R.HandleWidthPx = 4;
    R.TickCount = 0;
    R.InValue = std::numeric_limits<double>::quiet_NaN();
    R.OutValue = -std::numeric_limits<double>::infinity();
    R.PlayheadValue = std::numeric_limits<double>::infinity();
    R.ClampValues();
    EXPECT_EQ(R.HandleWidthPx, 10);
    EXPECT_EQ(R.TickCount, 2);
    EXPECT_EQ(R.InValue, 0);
    EXPECT_EQ(R.OutValue, 0);
    EXPECT_EQ(R.PlayheadValue, 100);
    // Equal ends: everything sits on one value.
    R.SetRange(5, 5);
    EXPECT_EQ(R.InValue, 5);
    EXPECT_EQ(R.OutValue, 5);
    EXPECT_EQ(R.PlayheadValue, 5);
}

TEST_F(rangeeditor, SavedValuesAreCheckedAndClamped)
{
    EXPECT_EQ(R.GetStatePersistenceFlags(), 16u);
    EXPECT_STREQ(R.GetStateType(), "widget");
    json Saved = json::object();
    R.SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Saved["in_value"], 18.0);
    EXPECT_EQ(Saved["out_value"], 72.0);
    EXPECT_EQ(Saved["playhead_value"], 36.0);
    EXPECT_FALSE(Saved.contains("sx1"));

    struct Case
    {
        json State;
        double In, Out, Play;
    };
    for (const Case& C : std::vector<Case>{
             {{{"in_value", "40"}, {"out_value", 150}, {"playhead_value", -3}}, 18, 100, 0},
             {{{"in_value", 90}, {"out_value", 10}}, 10, 90, 36},
             {{{"in_value", true}, {"out_value", nullptr}, {"playhead_value", json::array()}}, 18, 72, 36},
             {{{"in_value", 5u}, {"out_value", -1e300}, {"playhead_value", 1e300}}, 0, 5, 100},
             {json::array({1, 2}), 18, 72, 36},
         }) {
        E Fresh;
        Fresh.Init();
        Fresh.ApplyExtraState(C.State);
        EXPECT_EQ(Fresh.InValue, C.In) << C.State.dump();
        EXPECT_EQ(Fresh.OutValue, C.Out) << C.State.dump();
        EXPECT_EQ(Fresh.PlayheadValue, C.Play) << C.State.dump();
        Fresh.Destroy();
    }
    // Round trip.
    R.SetSelection(12.5, 61.25, false);
    R.SetPlayhead(40.5, false);
    json Out = json::object();
    R.SerializeExtraState(Out);
    E Fresh;
    Fresh.Init();
    Fresh.ApplyState(Out, [](GLChildWindow*, const json&) {});
    EXPECT_EQ(Fresh.InValue, 12.5);
    EXPECT_EQ(Fresh.OutValue, 61.25);
    EXPECT_EQ(Fresh.PlayheadValue, 40.5);
    Fresh.Destroy();
    EXPECT_TRUE(Take().empty()) << "restoring emits nothing";
}

TEST_F(rangeeditor, HandlesPlayheadAndTrackPress)
{
    R.Step = 1;
    // In handle from 18 to 30; it cannot pass Out.
    Drag(18, 30);
    EXPECT_EQ(R.InValue, 30);
    EXPECT_EQ(Take(), Strings{"range 30 72"});
    Drag(30, 90);
    EXPECT_EQ(R.InValue, 72);
    Drag(72, 60);
    EXPECT_EQ(R.InValue, 60);
    Take();
    // Out handle.
    Drag(72.5, 80);
    EXPECT_EQ(R.OutValue, 80);
    EXPECT_EQ(R.InValue, 60);
    EXPECT_EQ(Take(), Strings{"range 60 80"});
    // A press on the track away from everything moves the playhead there.
    Frame(XOf(10), 0.0, false);
    Frame(XOf(10), 0.0, true);
    EXPECT_EQ(R.PlayheadValue, 10);
    Frame(XOf(10), 0.0, false);
    EXPECT_EQ(Take(), Strings{"play 10"});
    // The playhead drags.
    Drag(10, 50);
    EXPECT_EQ(R.PlayheadValue, 50);
    EXPECT_EQ(Take(), Strings{"play 50"});
    // A press outside the track does nothing.
    Frame(XOf(5), 0.19, false);
    Frame(XOf(5), 0.19, true);
    Frame(XOf(5), 0.19, false);
    EXPECT_TRUE(Take().empty());

    // In = Out: the press grabs the In handle, which then cannot move right.
    R.SetSelection(60, 60, false);
    Drag(60, 70);
    EXPECT_EQ(R.InValue, 60);
    EXPECT_EQ(R.OutValue, 60);
    Drag(60, 40);
    EXPECT_EQ(R.InValue, 40);
    EXPECT_EQ(R.OutValue, 60);
}

TEST_F(rangeeditor, BodyDragKeepsItsSpanAndCarriesThePlayhead)
{
    R.Step = 1;
    R.SetSelection(20, 40, false);
    R.SetPlayhead(30, false);
    Frame(XOf(25), 0.0, false);
    Frame(XOf(25), 0.0, true);
    Frame(XOf(35), 0.0, true);
    EXPECT_EQ(R.InValue, 30);
    EXPECT_EQ(R.OutValue, 50);
    EXPECT_EQ(R.PlayheadValue, 40);
    // Against the upper end: In stops at Max - span.
    Frame(XOf(99), 0.0, true);
    Frame(0.9, 0.0, true);
    EXPECT_EQ(R.InValue, 80);
    EXPECT_EQ(R.OutValue, 100);
    EXPECT_EQ(R.PlayheadValue, 90) << "the playhead keeps its offset from In";
    Frame(0.9, 0.0, false);
    EXPECT_EQ(Take(), (Strings{"range 30 50", "play 40", "range 80 100", "play 90"}));
    // Released: moving on changes nothing.
    Frame(XOf(10), 0.0, false);
    EXPECT_TRUE(Take().empty());
}

} // namespace
