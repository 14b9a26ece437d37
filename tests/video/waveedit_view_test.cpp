// The wave editor's view without a window: the plot rectangle on a 1000 x 500 screen, the
// view clamp, fit, zoom and playback paging, the time mapping with non-finite inputs, the
// waveform queries from samples, peaks and the host's providers, the hosted selection, the
// seek clamp with the committed-seek display, and the per-frame synchronisation.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "video/glwaveedit.h"
#include "waveedit_access.h"

namespace {

using WaveAccess = GLWaveEditAccess;
using Floats = std::vector<float>;
constexpr double kViewNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kViewInf = std::numeric_limits<double>::infinity();

class waveedit_view : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 1000;
        Screen.Height = 500;
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        p = &Root;
    }
    void TearDown() override { p = nullptr; }
    // A document of Seconds of silence at 10 frames per second, mono.
    void Silence(double Seconds) { WaveAccess::SetPcm(E, Floats(static_cast<std::size_t>(Seconds * 10), 0.0f), 10, 1); }

    CoreSDL Screen;
    Mouse Pointer;
    Core Root;
    GLWaveEdit E;
};

} // namespace

TEST_F(waveedit_view, PlotRectangleFromTheScreen)
{
    E.LX1 = -0.5, E.LY1 = 0.6, E.LX2 = 0.5, E.LY2 = -0.4;
    // No text renderer: text 12 px high, tab bar 26 px, label band max(5 + 12 + 12, 20).
    WaveAccess::UpdatePlotRect(E, true);
    auto R = WaveAccess::PlotRect(E);
    EXPECT_DOUBLE_EQ(R.X1, -0.5 + 8.0 / 1000);
    EXPECT_DOUBLE_EQ(R.X2, 0.5 - 8.0 / 1000);
    EXPECT_DOUBLE_EQ(R.Y1, 0.6 - 8.0 / 500 - 2.0 * 26 / 500);
    EXPECT_DOUBLE_EQ(R.Y2, -0.4 + 8.0 / 500 + 29.0 / 500);
    // A taller label setting wins over the text's band; a screen of no size counts as 1 x 1.
    E.LabelBandPx = 40.0;
    Screen.Width = 0, Screen.Height = -3;
    WaveAccess::UpdatePlotRect(E, false);
    R = WaveAccess::PlotRect(E);
    EXPECT_DOUBLE_EQ(R.X1, -0.5 + 8.0);
    EXPECT_DOUBLE_EQ(R.Y2, -0.4 + 8.0 + 40.0);
}

TEST_F(waveedit_view, ClampViewTable)
{
    struct Case
    {
        double Duration, MinSpan, Start, End;
        double WantStart, WantEnd;
    };
    const Case Cases[] = {
        {10, 0.1, 2, 4, 2, 4},          {10, 0.1, -3, 1, 0, 4},         {10, 0.1, 8, 14, 4, 10},
        {10, 0.1, 9.5, 12, 7.5, 10},    {10, 0.1, 4, 4.05, 4, 4.1},     {10, 0.1, 5, 2, 5, 5.1},
        {10, 0.1, -5, 50, 0, 10},       {0.05, 0.1, 3, 9, 0, 0.1},      {0, 0.1, 3, 9, 0, 0.1},
        {-2, 0.1, 3, 9, 0, 0.1},        {10, 0.001, 1, 1, 1, 1.01},     {10, 0.1, kViewNaN, 3, 0, 0.1},
        {10, 0.1, 2, kViewInf, 0, 0.1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Duration << " " << C.Start << " " << C.End);
        E.DurationSec = C.Duration;
        E.MinViewSpanSec = C.MinSpan;
        E.ViewStartSec = C.Start, E.ViewEndSec = C.End;
        WaveAccess::ClampView(E);
        EXPECT_NEAR(E.ViewStartSec, C.WantStart, 1e-12);
        EXPECT_NEAR(E.ViewEndSec, C.WantEnd, 1e-12);
    }
}

TEST_F(waveedit_view, FitZoomAndPaging)
{
    // A document shorter than the least span shows that span.
    WaveAccess::SetPcm(E, Floats(2400, 0.0f), 48000, 1); // 0.05 s
    E.FitViewToData();
    EXPECT_DOUBLE_EQ(E.ViewStartSec, 0.0);
    EXPECT_DOUBLE_EQ(E.ViewEndSec, 0.1);

    Silence(100.0);
    E.FitViewToData();
    EXPECT_DOUBLE_EQ(E.ViewEndSec, 100.0);
    WaveAccess::SetPlot(E, -0.8, 0.5, 0.8, -0.5);
    // The anchor keeps its place in the view.
    struct Zoom
    {
        double Start, End, Anchor, Ratio, WantStart, WantEnd;
    };
    const Zoom Zooms[] = {
        {10, 30, 15, 0.5, 12.5, 22.5}, // anchor a quarter in
        {10, 30, 15, 2.0, 5, 45},
        {10, 30, 25, 1e-6, 24.925, 25.025}, // down to the least span
        {0, 20, 2, 10.0, 0, 100},           // clamped to the document
        {90, 100, 99, 3.0, 70, 100},
        {10, 30, kViewNaN, 0.5, 10, 30}, // ignored
        {10, 30, 15, kViewInf, 10, 30},
    };
    for (const Zoom& Z : Zooms) {
        SCOPED_TRACE(testing::Message() << Z.Anchor << " x " << Z.Ratio);
        E.ViewStartSec = Z.Start, E.ViewEndSec = Z.End;
        const double X = WaveAccess::XForTime(E, Z.Anchor);
        WaveAccess::Zoom(E, Z.Anchor, Z.Ratio);
        EXPECT_NEAR(E.ViewStartSec, Z.WantStart, 1e-9);
        EXPECT_NEAR(E.ViewEndSec, Z.WantEnd, 1e-9);
        if (Z.WantStart > 0 && Z.WantEnd < 100 && std::isfinite(Z.Anchor))
            EXPECT_NEAR(WaveAccess::XForTime(E, Z.Anchor), X, 1e-9);
    }

    // During playback the playhead stays at 70 % of a 10 s view, less near the ends.
    struct Page
    {
        double Time, WantStart;
    };
    const Page Pages[] = {{50, 43}, {7, 0}, {2, 0}, {7.5, 0.5}, {95, 88}, {97, 90}, {99.9, 90}, {150, 90}, {-4, 0}};
    for (const Page& P : Pages) {
        SCOPED_TRACE(P.Time);
        E.ViewStartSec = 30, E.ViewEndSec = 40;
        E.CurrentTimeSec = P.Time;
        WaveAccess::Align(E, false);
        EXPECT_NEAR(E.ViewStartSec, P.WantStart, 1e-9);
        EXPECT_NEAR(E.ViewEndSec, P.WantStart + 10, 1e-9);
    }
    // Nothing to do without a duration.
    E.DurationSec = 0;
    E.ViewStartSec = 30, E.ViewEndSec = 40;
    WaveAccess::Align(E, true);
    EXPECT_EQ(E.ViewStartSec, 30);
}

TEST_F(waveedit_view, TimeMappingWithNonFiniteInputs)
{
    WaveAccess::SetPlot(E, -0.5, 0.5, 0.5, -0.5);
    E.ViewStartSec = 10, E.ViewEndSec = 20;
    struct Case
    {
        double Time, WantX;
    };
    const Case Xs[] = {{10, -0.5}, {15, 0}, {20, 0.5}, {-3, -0.5}, {99, 0.5}, {kViewNaN, -0.5}, {kViewInf, -0.5},
                       {-kViewInf, -0.5}};
    for (const Case& C : Xs)
        EXPECT_DOUBLE_EQ(WaveAccess::XForTime(E, C.Time), C.WantX) << C.Time;
    const Case Times[] = {{-0.5, 10}, {0, 15}, {0.5, 20}, {-2, 10}, {7, 20}, {kViewNaN, 10}, {kViewInf, 10},
                          {-kViewInf, 10}};
    for (const Case& C : Times)
        EXPECT_DOUBLE_EQ(WaveAccess::TimeForMouse(E, C.Time), C.WantX) << C.Time;
    // An empty view maps every time to the plot's left edge.
    E.ViewStartSec = E.ViewEndSec = 5;
    EXPECT_EQ(WaveAccess::XForTime(E, 5), -0.5);
    // A plot of no width.
    WaveAccess::SetPlot(E, 0.2, 0.5, 0.2, -0.5);
    E.ViewEndSec = 6;
    EXPECT_DOUBLE_EQ(WaveAccess::TimeForMouse(E, 0.2), 5);
    EXPECT_DOUBLE_EQ(WaveAccess::TimeForMouse(E, 0.3), 6);
}

TEST_F(waveedit_view, SampleRangesAlwaysContainZero)
{
    // Stereo at 10 Hz: the mono value is the mean of the channels.
    WaveAccess::SetPcm(E, {0.8f, 0.4f, 0.5f, 0.5f, -0.2f, -0.6f, 3.0f, 3.0f, -0.1f, -0.1f}, 10, 2);
    struct Case
    {
        double A, B;
        double WantMin, WantMax;
    };
    const Case Cases[] = {
        {0.0, 0.0, 0.0, 0.6},   // frame 0 only, positive: 0 is still in
        {0.0, 0.1, 0.0, 0.6},   // frames 0 and 1
        {0.2, 0.2, -0.4, 0.0},  // frame 2 only, negative
        {0.25, 0.25, -0.4, 1.0}, // floor 2, ceil 3: frame 3 is 3.0, clamped to 1
        {0.4, 9.0, -0.1, 0.0},  // past the end: the last frame
        {0.3, 0.1, -0.4, 1.0},  // reversed ends
        {kViewNaN, kViewNaN, 0.0, 0.6},
        {-kViewInf, kViewInf, -0.4, 1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.A << ".." << C.B);
        double Min = 9, Max = 9;
        ASSERT_TRUE(WaveAccess::ExternalRange(E, C.A, C.B, Min, Max));
        EXPECT_NEAR(Min, C.WantMin, 1e-6);
        EXPECT_NEAR(Max, C.WantMax, 1e-6);
        EXPECT_NEAR(WaveAccess::Peak(E, C.A, C.B), std::max(-C.WantMin, C.WantMax), 1e-6);
    }
    EXPECT_TRUE(WaveAccess::HasWaveform(E));
    // Fewer samples than one frame: no range, and nothing else to ask.
    WaveAccess::SetPcm(E, {0.5f}, 10, 2);
    double Min = 0, Max = 0;
    EXPECT_FALSE(WaveAccess::ExternalRange(E, 0, 1, Min, Max));
    EXPECT_EQ(WaveAccess::Peak(E, 0, 1), -1.0);
}

TEST_F(waveedit_view, PeakBuckets)
{
    // Four peaks over 4 s; a bucket reads the peaks from floor to ceil of its ends, inclusive.
    WaveAccess::SetPeaks(E, {0.1f, -0.9f, 0.3f, 0.5f}, 4.0);
    std::vector<GLWaveEdit::WaveSample> Buckets;
    ASSERT_TRUE(WaveAccess::ExternalLod(E, 0.0, 4.0, 4, Buckets));
    const double WantPeak[] = {0.9, 0.9, 0.5, 0.5};
    ASSERT_EQ(Buckets.size(), 4u);
    for (int I = 0; I < 4; ++I) {
        EXPECT_DOUBLE_EQ(Buckets[I].TimeSec, I + 0.5);
        EXPECT_NEAR(Buckets[I].MaxAmp, WantPeak[I], 1e-6);
        EXPECT_NEAR(Buckets[I].MinAmp, -WantPeak[I], 1e-6);
    }
    // Peaks above 1 and NaN: clamped and passed over.
    WaveAccess::SetPeaks(E, {std::numeric_limits<float>::quiet_NaN(), 7.0f}, 2.0);
    double Min = 0, Max = 0;
    ASSERT_TRUE(WaveAccess::ExternalRange(E, 0, 2, Min, Max));
    EXPECT_EQ(Max, 1.0);
    ASSERT_TRUE(WaveAccess::ExternalRange(E, 0, 0, Min, Max));
    EXPECT_EQ(Max, 0.0); // index 0 alone: a NaN peak gives 0
    // Refusals: no duration, no buckets wanted, no peaks.
    WaveAccess::SetPeaks(E, {0.5f}, 0.0);
    EXPECT_FALSE(WaveAccess::ExternalLod(E, 0, 1, 4, Buckets));
    EXPECT_TRUE(Buckets.empty());
    WaveAccess::SetPeaks(E, {0.5f}, 1.0);
    EXPECT_FALSE(WaveAccess::ExternalLod(E, 0, 1, 0, Buckets));
    // With samples as well, the buckets come from the samples.
    WaveAccess::SetPcm(E, Floats(10, 0.25f), 10, 1);
    ASSERT_TRUE(WaveAccess::ExternalLod(E, 0, 1, 2, Buckets));
    ASSERT_EQ(Buckets.size(), 2u);
    EXPECT_NEAR(Buckets[1].MaxAmp, 0.25, 1e-6);
    EXPECT_EQ(Buckets[1].MinAmp, 0.0);
}

TEST_F(waveedit_view, ProviderFallbacksAndClamps)
{
    // Host-driven: no data of its own.
    double Min = 0, Max = 0;
    EXPECT_FALSE(WaveAccess::HasWaveform(E));
    EXPECT_FALSE(WaveAccess::Range(E, 0, 1, Min, Max));
    EXPECT_EQ(WaveAccess::Peak(E, 0, 1), -1.0);

    struct Case
    {
        const char* Name;
        bool bRange;       // range provider set
        bool bRangeAnswer; // what it returns
        float RangeMin, RangeMax;
        bool bPeak;
        float Peak;
        bool bWant;
        double WantMin, WantMax;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const Case Cases[] = {
        {"range", true, true, -0.3f, 0.6f, false, 0, true, -0.3, 0.6},
        {"range swapped and clamped", true, true, 2.0f, -5.0f, false, 0, true, -1.0, 1.0},
        {"range not a number", true, true, NaN, 0.5f, false, 0, true, 0.0, 0.5},
        {"range refused, peak", true, false, 0, 0, true, 0.4f, true, -0.4, 0.4},
        {"peak clamped", false, false, 0, 0, true, 3.0f, true, -1.0, 1.0},
        {"negative peak", false, false, 0, 0, true, -0.5f, true, 0.0, 0.0},
        {"peak not a number", false, false, 0, 0, true, NaN, true, 0.0, 0.0},
        {"range refused, no peak", true, false, 0, 0, false, 0, false, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLWaveEdit H;
        if (C.bRange)
            H.WaveformRangeProvider = [&C](double, double, float& Lo, float& Hi) {
                EXPECT_EQ(Lo, 0.0f); // handed in at 0
                EXPECT_EQ(Hi, 0.0f);
                Lo = C.RangeMin, Hi = C.RangeMax;
                return C.bRangeAnswer;
            };
        if (C.bPeak)
            H.WaveformPeakProvider = [&C](double, double) { return C.Peak; };
        Min = Max = 9;
        EXPECT_EQ(WaveAccess::Range(H, 1, 2, Min, Max), C.bWant);
        if (C.bWant) {
            EXPECT_NEAR(Min, C.WantMin, 1e-6); // the providers answer in float
            EXPECT_NEAR(Max, C.WantMax, 1e-6);
            EXPECT_NEAR(WaveAccess::Peak(H, 1, 2), std::max(-C.WantMin, C.WantMax), 1e-6);
        }
    }
    // Own data wins over the providers.
    GLWaveEdit Own;
    Own.WaveformPeakProvider = [](double, double) { return 0.9f; };
    Own.HasWaveformProvider = [] { return false; };
    WaveAccess::SetPeaks(Own, {0.2f}, 1.0);
    EXPECT_TRUE(WaveAccess::HasWaveform(Own));
    EXPECT_NEAR(WaveAccess::Peak(Own, 0, 1), 0.2, 1e-6);
    GLWaveEdit Hosted;
    Hosted.HasWaveformProvider = [] { return true; };
    EXPECT_TRUE(WaveAccess::HasWaveform(Hosted));

    // The host's duration and time, each frame.
    double HostDuration = 0, HostTime = 0;
    Hosted.DurationProvider = [&] { return HostDuration; };
    Hosted.CurrentTimeProvider = [&] { return HostTime; };
    struct Frame
    {
        double Duration, Time, WantDuration, WantTime;
    };
    const Frame Frames[] = {{30, 12, 30, 12}, {30, 45, 30, 30}, {30, -2, 30, 0}, {-5, 3, 0, 0},
                            {kViewNaN, 3, 0, 0}, {kViewInf, 3, 0, 0}, {8, kViewNaN, 8, 0}};
    for (const Frame& F : Frames) {
        HostDuration = F.Duration, HostTime = F.Time;
        WaveAccess::Sync(Hosted);
        EXPECT_EQ(Hosted.DurationSec, F.WantDuration) << F.Duration;
        EXPECT_EQ(Hosted.CurrentTimeSec, F.WantTime) << F.Time;
        EXPECT_EQ(Hosted.PreviewTimeSec, F.WantTime);
    }
}

TEST_F(waveedit_view, HostedSelectionAndClear)
{
    waveedit_test::SignalLog Signals(E);
    Silence(10);
    WaveAccess::MarkRenderCacheValid(E);
    struct Case
    {
        double A, B, WantA, WantB;
        bool bChanged;
    };
    const Case Cases[] = {{2, 5, 2, 5, true},          {7, 3, 3, 7, true},          {-4, 20, 0, 10, true},
                          {kViewNaN, 4, 0, 10, false}, {1, kViewInf, 0, 10, false}, {12, 15, 10, 10, true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.A << " " << C.B);
        E.SetHostedSelection(C.A, C.B);
        EXPECT_EQ(WaveAccess::SelectionStartValue(E), C.WantA);
        EXPECT_EQ(WaveAccess::SelectionEndValue(E), C.WantB);
        EXPECT_EQ(!WaveAccess::RenderCacheValid(E), C.bChanged);
        WaveAccess::MarkRenderCacheValid(E);
    }
    EXPECT_TRUE(Signals.Take().empty()); // the host's own setting is not echoed
    EXPECT_FALSE(E.HasSelection());      // 10 .. 10
    // Clearing reports only a selection that was there, and only when asked.
    E.ClearSelection(true);
    E.SetHostedSelection(1, 2);
    E.ClearSelection(false);
    E.SetHostedSelection(1, 2);
    E.ClearSelection(true);
    EXPECT_EQ(Signals.Take(), std::vector<std::string>{"selection 0 0"});
    EXPECT_EQ(E.SelectionStartSec(), 0.0);
    // Without a duration everything clamps to 0.
    GLWaveEdit Empty;
    Empty.SetHostedSelection(3, 4);
    EXPECT_FALSE(Empty.HasSelection());
}

TEST_F(waveedit_view, SeekClampAndCommittedSeekDisplay)
{
    Silence(10);
    struct Case
    {
        double Target, Want;
    };
    const Case Cases[] = {{-5, 0}, {4.5, 4.5}, {10, 10}, {25, 10}, {kViewNaN, 0}, {kViewInf, 10}, {-kViewInf, 0}};
    for (const Case& C : Cases) {
        E.SeekPlaybackTo(C.Target);
        EXPECT_EQ(E.CurrentTimeSec, C.Want) << C.Target;
        EXPECT_EQ(E.PreviewTimeSec, C.Want);
        EXPECT_EQ(WaveAccess::CommittedSeekSec(E), C.Want);
        EXPECT_EQ(WaveAccess::CommittedSeekFrames(E), 4);
        EXPECT_EQ(WaveAccess::Displayed(E), C.Want);
    }
    E.SeekPlaybackTo(4);
    E.SeekPlaybackRelative(-1.5);
    EXPECT_EQ(E.CurrentTimeSec, 2.5);
    E.SeekPlaybackRelative(100);
    EXPECT_EQ(E.CurrentTimeSec, 10);
    // A duration of 0 takes every target to 0.
    GLWaveEdit Empty;
    Empty.SeekPlaybackTo(3);
    EXPECT_EQ(Empty.CurrentTimeSec, 0);

    // Host-driven, the time stays where the host has it: the target shows for four frames.
    GLWaveEdit Hosted;
    double HostTime = 1.0;
    Hosted.DurationProvider = [] { return 20.0; };
    Hosted.CurrentTimeProvider = [&] { return HostTime; };
    WaveAccess::Sync(Hosted);
    Hosted.SeekPlaybackTo(8);
    std::vector<double> Shown;
    for (int I = 0; I < 5; ++I) {
        WaveAccess::Sync(Hosted);
        Shown.push_back(WaveAccess::Displayed(Hosted));
    }
    EXPECT_EQ(Shown, (std::vector<double>{8, 8, 8, 1, 1}));
    // Or until the time is within 0.1 s of it.
    Hosted.SeekPlaybackTo(8);
    HostTime = 7.95;
    WaveAccess::Sync(Hosted);
    EXPECT_EQ(WaveAccess::Displayed(Hosted), 7.95);
    EXPECT_EQ(WaveAccess::CommittedSeekSec(Hosted), -1);
    EXPECT_EQ(WaveAccess::CommittedSeekFrames(Hosted), 0);
    // Stopping returns the playhead to the start.
    Hosted.SeekPlaybackTo(5);
    Hosted.StopPlayback();
    EXPECT_EQ(Hosted.CurrentTimeSec, 0);
    EXPECT_EQ(WaveAccess::Displayed(Hosted), 0);
    EXPECT_FALSE(Hosted.IsPlaybackActive());
    EXPECT_FALSE(Hosted.IsPlaybackPaused());
}

TEST_F(waveedit_view, SyncEndsDragsAndFitsTheFirstFrame)
{
    Silence(30);
    EXPECT_FALSE(WaveAccess::ViewInitialized(E));
    // A seek drag keeps its preview time while the button is held, and ends with it.
    WaveAccess::SetDrag(E, GLWaveEdit::DragSeek);
    E.PreviewTimeSec = 7;
    Pointer.pButton[0] = true;
    WaveAccess::Sync(E);
    EXPECT_EQ(WaveAccess::Drag(E), GLWaveEdit::DragSeek);
    EXPECT_EQ(E.PreviewTimeSec, 7);
    EXPECT_EQ(WaveAccess::Displayed(E), 7);
    EXPECT_TRUE(WaveAccess::ViewInitialized(E));
    EXPECT_EQ(E.ViewEndSec, 30);
    // Released this frame: the previous frame still had it down.
    Pointer.BeginFrame();
    Pointer.pButton[0] = false;
    WaveAccess::Sync(E);
    EXPECT_EQ(WaveAccess::Drag(E), GLWaveEdit::DragSeek);
    Pointer.BeginFrame();
    WaveAccess::Sync(E);
    EXPECT_EQ(WaveAccess::Drag(E), GLWaveEdit::DragNone);
    EXPECT_EQ(E.PreviewTimeSec, E.CurrentTimeSec);
    // A pan drag is not the sync's to end.
    WaveAccess::SetDrag(E, GLWaveEdit::DragPan);
    WaveAccess::Sync(E);
    EXPECT_EQ(WaveAccess::Drag(E), GLWaveEdit::DragPan);
    // A selection beyond the data is brought back into it.
    WaveAccess::SetSelection(E, 25, 80);
    E.ViewStartSec = 40, E.ViewEndSec = 50;
    WaveAccess::Sync(E);
    EXPECT_EQ(E.SelectionStartSec(), 25);
    EXPECT_EQ(E.SelectionEndSec(), 30);
    EXPECT_EQ(E.ViewStartSec, 20);
    EXPECT_EQ(E.ViewEndSec, 30);
}
