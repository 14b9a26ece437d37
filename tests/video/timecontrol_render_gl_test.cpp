// The time control's drawing on the recording renderer with the real text renderer (the
// widget fixture's 1000 x 500 screen): ruler ticks and the label band, envelope resolution and
// cache, markers, the range status texts, a refused group, and a claimed duration far beyond
// any media that must still draw a bounded ruler.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/ttf.h"
#include "text_match.h"
#include "timecontrol_access.h"
#include "widget_fixture.h"

namespace {

using A = GLTimeControlAccess;
using tarvik_test::RendCall;
using Strings = std::vector<std::string>;

class timecontrol_render : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        T = Add<GLTimeControl>(4, 0.0, 0.0, 1.0, 1.0);
    }
    // Draws with a track TrackPx wide, the control 1 NDC high around y 0.
    void DrawTrack(double TrackPx, double Duration)
    {
        T->SetPlaybackState(0, Duration);
        const double Half = 0.5 * (2.0 * TrackPx / Screen.Width + 2.0 * T->PaddingPx / Screen.Width);
        X1 = -Half, X2 = Half;
        DrawAt(*T, X1, kTop, X2, kBottom);
    }
    // The track's vertical middle for the default sizes.
    double MidY() const
    {
        const double H = Screen.Height;
        const double CellH = Text->GetCellHeight(Rend.FontSmallerPx);
        const double Band = std::max(CellH + T->BorderWidth + 12.0, T->LabelBandPx) / H;
        const double Lift = std::max(0.8 * T->BorderWidth, 4.0) / H;
        const double GY1 = kTop - T->PaddingPx / H, GY2 = kBottom + T->PaddingPx / H + Band + 0.25 * Lift;
        return 0.5 * (GY1 + GY2);
    }
    // Vertical lines in the tick colour centred on the track's middle: the ruler.
    std::vector<RendCall> RulerTicks() const
    {
        std::vector<RendCall> Out;
        const double Mid = MidY();
        for (const RendCall& C : CallsIn("drawLine", *T->pTickColor))
            if (C.Args[0] == C.Args[2] && std::fabs(0.5 * (C.Args[1] + C.Args[3]) - Mid) < 1e-4)
                Out.push_back(C);
        return Out;
    }
    // Tick-coloured vertical lines below the track: the label band.
    std::vector<RendCall> BandTicks() const
    {
        std::vector<RendCall> Out;
        for (const RendCall& C : CallsIn("drawLine", *T->pTickColor))
            if (C.Args[0] == C.Args[2] && std::max(C.Args[1], C.Args[3]) < MidY() - 0.2)
                Out.push_back(C);
        return Out;
    }
    // Which of the candidates each text line in the text colour shows ("?" for none).
    Strings Texts(const Strings& Candidates)
    {
        Strings Out;
        for (const RendCall& Call : TextCalls(*T->pTextColor)) {
            std::string Found = "?";
            for (const std::string& C : Candidates)
                if (video_test::ShowsText(Call, C, *WidgetFixture::Text, Rend.FontSmallerPx)) {
                    Found = C;
                    break;
                }
            Out.push_back(Found);
        }
        return Out;
    }

    static constexpr double kTop = 0.5, kBottom = -0.5;
    GLTimeControl* T = nullptr;
    double X1 = 0.0, X2 = 0.0;
};

TEST_F(timecontrol_render, RulerTicksAndLabelsFollowTheNiceStep)
{
    DrawTrack(900, 600);
    const auto Ticks = RulerTicks();
    EXPECT_EQ(Ticks.size(), 51u) << "a minor tick every 12 s";
    const double GH = (Ticks[0].Args[1] - MidY()) / 0.18; // from the first, major tick
    size_t Majors = 0;
    for (const RendCall& C : Ticks)
        Majors += std::fabs(C.Args[1] - C.Args[3]) > 0.27 * GH;
    EXPECT_EQ(Majors, 11u) << "every whole minute";
    EXPECT_EQ(BandTicks().size(), 11u);
    Strings Want;
    for (int m = 0; m <= 10; ++m)
        Want.push_back((m < 10 ? "0" : "") + std::to_string(m) + ":00");
    EXPECT_EQ(Texts(Want), Want);

    DrawTrack(100, 7);
    EXPECT_EQ(RulerTicks().size(), 8u); // 0 .. 7 s, one per second
    // Two labels do not fit in 100 px: the first stays, inside the track, the other is left out.
    EXPECT_EQ(Texts({"00:00", "00:05"}), (Strings{"00:00"}));
}

TEST_F(timecontrol_render, ClaimedHugeDurationDrawsABoundedRuler)
{
    DrawTrack(900, 1e12);
    const size_t Ruler = RulerTicks().size(), Band = BandTicks().size();
    EXPECT_GE(Ruler, 40u);
    EXPECT_LE(Ruler, 5u * 10u + 6u);
    EXPECT_GE(Band, 8u);
    EXPECT_LE(Band, 12u);
    // Labels of hundreds of millions of hours are too wide for every tick: those that would
    // touch a neighbour are left out.
    EXPECT_GE(TextCalls(*T->pTextColor).size(), 2u);
    EXPECT_LT(TextCalls(*T->pTextColor).size(), Band);
}

TEST_F(timecontrol_render, EnvelopeResolutionFollowsTheTrackWidth)
{
    int Calls = 0;
    T->HasAudioEnvelopeProvider = [] { return true; };
    T->AudioEnvelopePeakProvider = [&Calls](double, double) {
        ++Calls;
        return 0.5f;
    };
    // Label steps: 5 s on 1920 px (21 labels), 60 s on 300 and 60 px (2 labels, of which one
    // fits in 60 px).
    struct Case
    {
        double Px;
        int Samples;
        size_t Labels;
    };
    for (const auto& [Px, Samples, Labels] : std::vector<Case>{{1920, 260, 21}, {300, 100, 2}, {60, 40, 1}}) {
        Calls = 0;
        DrawTrack(Px, 100);
        EXPECT_EQ(Calls, Samples) << Px;
        const auto Outlines = CallsIn("drawPolyline", *T->pWaveColor);
        ASSERT_EQ(Outlines.size(), 2u) << Px;
        EXPECT_EQ(Outlines[0].Points.size(), 2u * Samples) << Px;
        const auto Fill = CallsIn("drawTriangles", GLColor(0.28f, 0.84f, 0.98f, 0.18f));
        ASSERT_EQ(Fill.size(), 1u) << Px;
        EXPECT_EQ(Fill[0].Points.size(), 2u * 3u * 2u * (Samples - 1)) << Px;
        EXPECT_TRUE(RulerTicks().empty()) << "no ruler in envelope mode";
        EXPECT_EQ(BandTicks().size(), std::max<size_t>(Labels, 2)) << "but the label band";
        EXPECT_EQ(TextCalls(*T->pTextColor).size(), Labels);
    }
}

TEST_F(timecontrol_render, EnvelopeIsCachedUntilDurationOrWidthChange)
{
    int PeakCalls = 0, LodCalls = 0;
    float Peak = -1.0f; // audio not ready yet
    bool bLod = false;
    T->HasAudioEnvelopeProvider = [] { return true; };
    T->AudioEnvelopePeakProvider = [&](double, double) {
        ++PeakCalls;
        return Peak;
    };
    T->AudioEnvelopeLodProvider = [&](double Start, double End, int Count, std::vector<GLTimeControl::EnvelopeSample>& Out) {
        ++LodCalls;
        EXPECT_TRUE(Out.empty());
        EXPECT_EQ(Start, 0.0);
        EXPECT_EQ(End, 100.0);
        EXPECT_EQ(Count, 100);
        if (!bLod)
            return false;
        for (int i = 0; i < 500; ++i)
            Out.push_back({i * 0.2, 0.9});
        return true;
    };
    DrawTrack(300, 100);
    EXPECT_EQ(LodCalls, 1);
    EXPECT_EQ(PeakCalls, 100) << "the LOD provider failed: spans one by one";
    ASSERT_TRUE(A::CacheValid(*T));
    EXPECT_EQ(A::Cache(*T)[0].Peak, 0.0) << "unknown peaks are flat";
    // Audio ready now, but the flat envelope stays while nothing changes.
    Peak = 0.7f;
    bLod = true;
    DrawTrack(300, 100);
    EXPECT_EQ(LodCalls, 1);
    EXPECT_EQ(PeakCalls, 100);
    EXPECT_EQ(A::Cache(*T)[0].Peak, 0.0);
    // The mode toggle keeps the cache too.
    T->EventMouseClick(2, 0, 0);
    T->EventMouseClick(2, 0, 0);
    DrawTrack(300, 100);
    EXPECT_EQ(LodCalls, 1);
    // A new duration rebuilds it, from the LOD provider, with all its samples.
    T->SetPlaybackState(0, 50);
    DrawTrack(300, 100);
    EXPECT_EQ(LodCalls, 2);
    EXPECT_EQ(A::Cache(*T).size(), 500u);
    EXPECT_EQ(CallsIn("drawPolyline", *T->pWaveColor)[0].Points.size(), 1000u);
}

TEST_F(timecontrol_render, MarkersRangeFlagsAndStatusTexts)
{
    T->SetPlaybackState(0, 100);
    T->Markers = {{10, "M1", 1.0f, 0.0f, 0.0f, 1.0f}, {150, "late", 0.0f, 0.0f, 1.0f, 1.0f}};
    DrawTrack(900, 100);
    const auto Lines = CallsIn("drawLine", GLColor(1, 0, 0, 1));
    ASSERT_EQ(Lines.size(), 1u) << "the marker beyond the duration is not drawn";
    EXPECT_EQ(Lines[0].Args[4], 2.0f);
    EXPECT_NEAR(Lines[0].Args[0], A::CursorXForTime(*T, 10), 1e-6);
    EXPECT_TRUE(CallsIn("drawLine", GLColor(0, 0, 1, 1)).empty());
    A::SetHover(*T, 10, 0);
    DrawTrack(900, 100);
    const auto Hovered = CallsIn("drawLine", GLColor(1.0f, 0.16f, 0.10f, 1.0f));
    ASSERT_EQ(Hovered.size(), 1u) << "brighter";
    EXPECT_EQ(Hovered[0].Args[4], 3.0f) << "and wider";
    const Strings Tooltip = Texts({"M1  00:10"});
    EXPECT_EQ(std::count(Tooltip.begin(), Tooltip.end(), "M1  00:10"), 1) << "its tooltip";
    A::SetHover(*T, 0, -1);

    struct Case
    {
        bool bIn, bOut, bLoop;
        std::string Status;
    };
    for (const Case& C : std::vector<Case>{{true, false, false, "IN 00:10"},
                                           {true, true, true, "IN 00:10   OUT 00:30   LEN 00:20   LOOP"},
                                           {false, true, false, "OUT 00:30"}}) {
        T->bHasInPoint = C.bIn, T->bHasOutPoint = C.bOut, T->bLoopRange = C.bLoop;
        T->InPointSec = 10, T->OutPointSec = 30;
        DrawTrack(900, 100);
        const Strings Shown = Texts({C.Status, "IN", "OUT"});
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), C.Status), 1) << C.Status;
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), "IN"), C.bIn ? 1 : 0) << C.Status;
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), "OUT"), C.bOut ? 1 : 0) << C.Status;
        EXPECT_EQ(CallsIn("drawRect", *T->pRangeFillColor).size(), C.bIn && C.bOut ? 1u : 0u) << C.Status;
        EXPECT_EQ(CallsIn("drawLine", *T->pRangeInColor).size(), C.bIn ? 1u : 0u) << C.Status;
    }
}

// The IN and OUT tags never lie over each other: far apart each is centred on its line; so
// close that their boxes would touch, they move apart around the middle of the two lines (and
// stay inside the track at its end); on a track too narrow for both side by side they become
// one tag over the middle of the two lines.
TEST_F(timecontrol_render, InAndOutTagsNeverOverlap)
{
    const GLColor TagFill(0.03f, 0.05f, 0.08f, 0.92f);
    struct Case
    {
        const char* What;
        double TrackPx, In, Out;
        std::size_t Tags;
    } const Cases[] = {
        {"far apart", 900, 10, 30, 2},
        {"0.6 s apart", 900, 50, 50.6, 2},
        {"at the same time", 900, 50, 50, 2},
        {"out before in", 900, 50.6, 50, 2},
        {"at the end", 900, 99.4, 100, 2},
        {"a narrow track", 40, 50, 50.6, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        T->bHasInPoint = T->bHasOutPoint = true;
        T->InPointSec = C.In, T->OutPointSec = C.Out;
        DrawTrack(C.TrackPx, 100);
        const auto Boxes = CallsIn("drawRect", TagFill);
        ASSERT_EQ(Boxes.size(), C.Tags);
        if (C.Tags == 1) {
            // One tag over the middle of the two lines, within a pixel (its dash comes from a
            // fallback font, so its text is not matched here).
            EXPECT_NEAR(0.5 * (Boxes[0].Args[0] + Boxes[0].Args[2]),
                        0.5 * (A::CursorXForTime(*T, C.In) + A::CursorXForTime(*T, C.Out)), 2.0 / Screen.Width);
            continue;
        }
        const Strings Shown = Texts({"IN", "OUT"});
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), "IN"), 1);
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), "OUT"), 1);
        const float L0 = std::min(Boxes[0].Args[0], Boxes[0].Args[2]), R0 = std::max(Boxes[0].Args[0], Boxes[0].Args[2]);
        const float L1 = std::min(Boxes[1].Args[0], Boxes[1].Args[2]), R1 = std::max(Boxes[1].Args[0], Boxes[1].Args[2]);
        EXPECT_TRUE(R0 <= L1 || R1 <= L0) << L0 << ".." << R0 << " and " << L1 << ".." << R1;
        for (const float Edge : {L0, R0, L1, R1}) {
            EXPECT_GE(Edge, X1 - 1e-5);
            EXPECT_LE(Edge, X2 + 1e-5);
        }
        if (C.Out - C.In > 10) {
            // Far apart: each centred on its line.
            EXPECT_NEAR(0.5 * (L0 + R0), A::CursorXForTime(*T, C.In), 1e-4);
            EXPECT_NEAR(0.5 * (L1 + R1), A::CursorXForTime(*T, C.Out), 1e-4);
        }
    }
}

TEST_F(timecontrol_render, RefusedGroupSkipsOnlyItsShape)
{
    T->SetPlaybackState(20, 100);
    T->LX1 = -0.9, T->LY1 = 0.5, T->LX2 = 0.9, T->LY2 = -0.5;
    Rend.Clear();
    Rend.FailNextBeginFrames(1);
    T->Render(-0.9, 0.5, 0.9, -0.5, 0.0, 0.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_TRUE(CallsIn("drawRect", *T->pBackColor).empty());
    EXPECT_EQ(CallsIn("drawRect", *T->pGraphBackColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *T->pPlayedColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *T->pCursorColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawLine", *T->pBorderColor).size(), 4u);

    // The focus outline, and the preview colour while dragging.
    T->bHasFocus = true;
    T->bDragging = true;
    T->PreviewTimeSec = 60;
    DrawAt(*T, -0.9, 0.5, 0.9, -0.5);
    EXPECT_EQ(CallsIn("drawLine", *T->pBorderFocusColor).size(), 4u);
    const auto Playhead = CallsIn("drawRect", *T->pCursorPreviewColor);
    ASSERT_EQ(Playhead.size(), 1u);
    EXPECT_NEAR(0.5 * (Playhead[0].Args[0] + Playhead[0].Args[2]), A::CursorXForTime(*T, 60), 1e-6);
    const Strings Tip = Texts({"01:00 / 01:40"});
    EXPECT_EQ(std::count(Tip.begin(), Tip.end(), "01:00 / 01:40"), 1) << "the drag tip";

    // Without a renderer nothing is drawn and nothing breaks.
    Root.pRend = nullptr;
    Rend.Clear();
    T->Render(-0.9, 0.5, 0.9, -0.5, 0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
    Root.pRend = &Rend;
}

TEST_F(timecontrol_render, DepthTestIsOffWhileDrawingAndRestored)
{
    glEnable(GL_DEPTH_TEST);
    DrawTrack(300, 100);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE) << "restored";
    const auto Names = Rend.Names();
    // The batch is flushed before each switch and the renderer's state cache dropped after it:
    // once at the start, once at the end.
    const auto First = std::find(Names.begin(), Names.end(), "flushFrame");
    const auto Last = std::find(Names.rbegin(), Names.rend(), "flushFrame");
    ASSERT_NE(First, Names.end());
    ASSERT_NE(Last, Names.rend());
    EXPECT_EQ(*(First + 1), "invalidateGLStateCache");
    EXPECT_EQ(*(Last - 1), "invalidateGLStateCache");
    EXPECT_GT(Names.rend() - Last, First - Names.begin()) << "two switches";
    EXPECT_GT(Rend.Count("drawRect"), 0u);
    glDisable(GL_DEPTH_TEST);
    DrawTrack(300, 100);
    EXPECT_EQ(Rend.Count("flushFrame"), 0u) << "nothing to switch";
}

} // namespace
