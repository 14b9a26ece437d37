// The spectrum analyser widget on the recording renderer with stepped ticks: the 33 ms
// throttle while playing and the analysis of every frame otherwise (an unchanged block
// skipped), the indicator cycle by click and by time, the speed while paused, the extra
// state, the bars of a box too small to show, GL depth state, damage and Destroy.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <nlohmann/json.hpp>

#include "deck_ui/diduro_spectrum_analyzer.h"
#include "deck_ui/diduro_spectrum_analyzer_internal.h"
#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glprogressor_widget.h"
#include "widgets/glscrollbarv.h"

namespace {

using json = nlohmann::json;
using widgets_test::RendCall;

// The clock the widget sees in these tests. It stands still unless a test calls Advance, so limits
// such as 32 against 33 ms can be hit exactly.
std::uint64_t gSpectrumTicks = 0;

// A plain function over a global, because it is handed to SetTickSource as the process-wide tick
// source.
std::uint64_t SpectrumTicks()
{
    return gSpectrumTicks;
}

// Sampled at 48 kHz from phase 0. With 2048 samples a 937.5 Hz tone makes 937.5 * 2048 / 48000 =
// 40 whole cycles, so it falls on one bin and lifts band 26 cleanly.
std::vector<float> SineBlock(double Hz, double Amplitude, std::size_t Count)
{
    std::vector<float> Out(Count);
    for (std::size_t n = 0; n < Count; ++n)
        Out[n] = float(Amplitude * std::sin(6.283185307179586 * Hz * double(n) / 48000.0));
    return Out;
}

// The expected bars for a block, worked out apart from the widget. The plan is new on each call,
// so nothing cached by an earlier block length can enter the result, and tests may compare with
// EXPECT_EQ.
DIDuroSpectrum::Targets TargetsOf(const std::vector<float>& Samples)
{
    DIDuroSpectrum::Plan Cache;
    return DIDuroSpectrum::Analyse(Samples.data(), Samples.size(), Cache);
}

// The tests pick the peak marks out of the other rectangles by this colour, so it has to match the
// one the widget draws with. A drawn frame gives 48 of them, one for each band.
const GLColor kPeakColour(1.0f, 0.92f, 0.18f, 1.0f);

// Puts one analyser in the host window under a stepped clock and collects its status texts. Tests
// feed it samples or clicks, draw, and then read its public fields and the recorded draw calls.
class spectrum_widget : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Reset for each test and installed before the widget is added, so any tick the widget
        // reads starts from 10000 whatever the previous test did.
        gSpectrumTicks = 10000;
        sdl_compat::SetTickSource(SpectrumTicks);
        A = Add<DIDuroSpectrumAnalyzer>(5, 0.1, 0.1, 0.9, 0.6);
        A->SignalStatus.connect([this](const std::string& Text) { Statuses.push_back(Text); });
    }
    void TearDown() override
    {
        // The tick source outlives the fixture, so it is cleared here; otherwise later tests would
        // go on reading this frozen clock.
        sdl_compat::SetTickSource(nullptr);
        WidgetFixture::TearDown();
    }

    // A box 1.2 wide and 0.8 high; expectations about the plot's bottom edge are worked out from
    // these numbers. Drawing also lays out the indicator box, so tests draw before they click.
    void DrawSpectrum() { DrawAt(*A, -0.6, 0.5, 0.6, -0.3); }
    void Advance(std::uint64_t Ms) { gSpectrumTicks += Ms; }
    // Halfway between the box's left edge and ProgressorInnerX1, not between the box's two sides,
    // which keeps the click off the speed control.
    double BoxCentreX() const { return 0.5 * (A->ProgressorBoxX1 + A->ProgressorInnerX1); }
    double BoxCentreY() const { return 0.5 * (A->ProgressorBoxYTop + A->ProgressorBoxYBottom); }
    // Counts only damage reported for animation; invalidations with another reason are passed
    // over.
    size_t AnimationDamage() const
    {
        size_t Count = 0;
        for (const auto& Call : Rend.CallsNamed("invalidateRectNDC"))
            Count += Call.Reason == RenderDamageReason::Animation ? 1 : 0;
        return Count;
    }

    // Borrowed: the host window destroys the widget in its teardown.
    DIDuroSpectrumAnalyzer* A = nullptr;
    std::vector<std::string> Statuses;
};

TEST_F(spectrum_widget, FreshWidgetHoldsTheSixteenIndicatorsInOrder)
{
    ASSERT_EQ(A->ProgressorModes.size(), 16u);
    // Indexed like ProgressorModes. The order matters beyond this test, since the saved state
    // stores the indicator as an index and a reordered table would make old states select another
    // one.
    const double Scales[16] = {0.98, 1.2, 1.15, 0.98, 1.45, 1.15, 1.45, 1.3, 1.3, 1.15, 0.98, 2.0, 1.45, 1.3, 1.3, 0.98};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(A->ProgressorModes[i]->VisualScale, Scales[i]) << i;
        EXPECT_TRUE(A->ProgressorModes[i]->IgnoreGlobalAnimationSpeedMultiplier) << i;
    }
    EXPECT_EQ(A->ActiveProgressorModeIndex, 0);
    // The speed that belongs to the control's starting value 0.3: 10^(2 * 0.3 - 1) = 10^-0.4,
    // about 0.398.
    EXPECT_DOUBLE_EQ(A->ProgressorSpeedMultiplier, 0.3981071705534972);
    ASSERT_NE(A->pSpeedScroll, nullptr);
    EXPECT_DOUBLE_EQ(A->pSpeedScroll->Value, 0.3);
    EXPECT_EQ(A->Bands.size(), 48u);
    EXPECT_EQ(A->ActiveProgressor()->AnimationSpeed, 0.0) << "nothing plays";

    // Sixteen forward clicks walk the table and come back to the first.
    const char* Titles[16] = {"GEAR PULSE", "ORBITALS", "SHARDS", "HEX SCAN", "COMET DIAL", "RING",
                              "MULTI-GEAR", "PULSE",    "RADAR",  "SPIRAL",   "HEX",        "GEAR",
                              "WAVE",       "DNA",      "ARC",    "TRI-ROTOR"};
    DrawSpectrum();
    for (int i = 0; i < 16; ++i)
        A->EventMouseClick(0, BoxCentreX(), BoxCentreY());
    ASSERT_EQ(Statuses.size(), 16u);
    // Titles starts with the indicator at index 1, because the first click leaves index 0 before
    // it announces anything. The last title, TRI-ROTOR, is therefore the one at index 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Statuses[size_t(i)], std::string("Progressor: ") + Titles[i]);
    EXPECT_EQ(A->ActiveProgressorModeIndex, 0);
}

TEST_F(spectrum_widget, PlayingReusesBarsWithin32Ms)
{
    const std::vector<float> First = SineBlock(937.5, 0.1, 2048), Second = SineBlock(3000.0, 0.5, 2048);
    A->SetPlaybackState(true, false, 1.0, 10.0);
    A->SetSamples(First);
    DrawSpectrum();
    EXPECT_EQ(A->AnalysisRuns(), 1u);
    EXPECT_EQ(A->LastAnalysisMs, 10000u);
    EXPECT_NEAR(A->Bands[26], 0.9026, 1e-4);

    struct Step
    {
        std::uint64_t AfterMs;
        bool bAnalyses;
    };
    // 32 ms after the last analysis still reuses the bars; 33 ms analyses the new block.
    A->SetSamples(Second);
    // Each step counts from the one before, giving frames at 10016, 10032 and 10033. The last
    // comes 1 ms after a drawn frame yet analyses, so the limit runs from LastAnalysisMs and not
    // from the previous frame.
    const Step Steps[] = {{16, false}, {16, false}, {1, true}};
    for (const Step& S : Steps) {
        Advance(S.AfterMs);
        const std::uint64_t RunsBefore = A->AnalysisRuns();
        DrawSpectrum();
        EXPECT_EQ(A->AnalysisRuns(), RunsBefore + (S.bAnalyses ? 1 : 0)) << "at " << gSpectrumTicks;
    }
    // Bars and peaks take the new targets at once. A bar that eased down or a peak that held its
    // height would still show the first tone in band 26 and fail the exact comparison.
    const DIDuroSpectrum::Targets Want = TargetsOf(Second);
    for (int b = 0; b < 48; ++b) {
        EXPECT_EQ(A->Bands[size_t(b)], Want[size_t(b)]) << b;
        EXPECT_EQ(A->Peaks[size_t(b)], Want[size_t(b)]) << b;
        EXPECT_EQ(A->Targets[size_t(b)], Want[size_t(b)]) << b;
    }
    // Playing animates: the frame asks for the next one.
    EXPECT_GE(AnimationDamage(), 1u);
}

TEST_F(spectrum_widget, PausedAnalysesEveryFrameButNotAnUnchangedBlock)
{
    // Both flags are set: paused wins over playing, so the throttle is off.
    A->SetPlaybackState(true, true, 1.0, 10.0);
    A->SetSamples(SineBlock(1000.0, 0.3, 2048));
    DrawSpectrum();
    EXPECT_EQ(A->AnalysisRuns(), 1u);
    const std::vector<float> BarsBefore = A->Bands;

    // The same block on the next frames: no new analysis, the same bars, the time moves on.
    for (int Frame = 0; Frame < 3; ++Frame) {
        Advance(1);
        // A newly built vector with equal values. The widget has to recognise the block by its
        // samples, not by being handed the same object.
        A->SetSamples(SineBlock(1000.0, 0.3, 2048));
        DrawSpectrum();
        EXPECT_EQ(A->AnalysisRuns(), 1u);
        // LastAnalysisMs moves on although AnalysisRuns does not: it marks when the block was last
        // looked at, even if the analysis was skipped.
        EXPECT_EQ(A->LastAnalysisMs, gSpectrumTicks);
        EXPECT_EQ(A->Bands, BarsBefore);
        EXPECT_EQ(AnimationDamage(), 0u) << "a paused, unchanged analyser leaves the desktop idle";
    }
    // A changed block 1 ms later is analysed at once: no throttle while paused.
    Advance(1);
    // An empty block is below the 64-sample minimum, so its targets are zeros and the bars drop to
    // 0 in this one frame.
    A->SetSamples({});
    DrawSpectrum();
    EXPECT_EQ(A->AnalysisRuns(), 2u);
    for (float Bar : A->Bands)
        EXPECT_EQ(Bar, 0.0f);
}

TEST_F(spectrum_widget, ChangedBlockReportsDamage)
{
    DrawSpectrum();
    // Drops what the draw itself recorded, so the count below belongs to SetSamples alone.
    Rend.Clear();
    A->SetSamples(SineBlock(500.0, 0.5, 1024));
    EXPECT_EQ(AnimationDamage(), 1u);
    Rend.Clear();
    A->SetSamples(SineBlock(500.0, 0.5, 1024));
    EXPECT_EQ(AnimationDamage(), 0u) << "the same block again";
}

TEST_F(spectrum_widget, ShortBlockShowsMinimumBarsWithPeaksAtTheBottom)
{
    // One sample short of the 64 the analysis needs, so even this loud block gives zeros.
    A->SetSamples(std::vector<float>(63, 0.9f));
    DrawSpectrum();
    const std::vector<RendCall> Peaks = CallsIn("drawRect", kPeakColour);
    ASSERT_EQ(Peaks.size(), 48u);
    // Plot bottom: 0.12 of the height above the bottom edge.
    const float PlotBottom = float(-0.3 + 0.12 * 0.8);
    // The plot's bottom is -0.3 + 0.096 = -0.204. With a zero target each peak mark must end there
    // and not hang below the plot.
    for (const RendCall& Peak : Peaks)
        EXPECT_NEAR(Peak.Args[3], PlotBottom, 1e-6);
}

TEST_F(spectrum_widget, ClicksCycleTheIndicator)
{
    struct Case
    {
        const char* Name;
        int Button;
        bool bOnSpeedControl;
        int WantIndex;
        std::vector<std::string> WantStatus;
    };
    // The primary button steps forward and the secondary back, wrapping from 0 to 15. The middle
    // button does nothing, and clicks on the speed control belong to that control, so they leave
    // the indicator alone.
    const Case Cases[] = {
        {"primary", 0, false, 1, {"Progressor: GEAR PULSE"}},
        {"secondary", 2, false, 15, {"Progressor: ARC"}},
        {"middle", 1, false, 0, {}},
        {"on the speed control", 0, true, 0, {}},
        {"secondary on the speed control", 2, true, 0, {}},
    };
    for (const Case& C : Cases) {
        // Set directly, so each case starts from index 0 without a status text of its own.
        A->ActiveProgressorModeIndex = 0;
        Statuses.clear();
        DrawSpectrum();
        const double X = C.bOnSpeedControl ? 0.5 * (A->SpeedScrollX1 + A->SpeedScrollX2) : BoxCentreX();
        A->EventMouseClick(C.Button, X, BoxCentreY());
        EXPECT_EQ(A->ActiveProgressorModeIndex, C.WantIndex) << C.Name;
        EXPECT_EQ(Statuses, C.WantStatus) << C.Name;
    }
    // Outside the box: nothing.
    Statuses.clear();
    // This point is inside the widget but over the plot, so it shows that clicks count only in the
    // indicator box.
    A->EventMouseClick(0, -0.5, 0.0);
    EXPECT_TRUE(Statuses.empty());
}

TEST_F(spectrum_widget, FiveMinutesBringTheNextIndicator)
{
    DrawSpectrum(); // starts the cycle clock
    Advance(299999);
    DrawSpectrum();
    EXPECT_TRUE(Statuses.empty()) << "299,999 ms is not yet five minutes";
    Advance(1);
    DrawSpectrum();
    ASSERT_EQ(Statuses.size(), 1u);
    EXPECT_EQ(Statuses[0], "Progressor: GEAR PULSE (auto)");
    EXPECT_EQ(A->ActiveProgressorModeIndex, 1);
    // A click restarts the five minutes.
    Advance(200000);
    // The next frame comes 400000 ms after the automatic change but only 200000 ms after this
    // click. Had the click not restarted the clock, a third status would appear.
    A->EventMouseClick(0, BoxCentreX(), BoxCentreY());
    Advance(200000);
    DrawSpectrum();
    EXPECT_EQ(Statuses.size(), 2u);
    EXPECT_EQ(Statuses.back(), "Progressor: ORBITALS");
}

TEST_F(spectrum_widget, PlaybackStateSetsTheIndicatorSpeed)
{
    struct Case
    {
        bool bPlaying, bPaused;
        double Current, Duration;
        double WantSpeed, WantCurrent, WantDuration;
    };
    // The base speed 400 times the starting multiplier, about 159.24. Paused or stopped, the speed
    // is 0 whatever the multiplier.
    const double Playing = 400.0 * 0.3981071705534972;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const Case Cases[] = {
        {true, false, 5.0, 60.0, Playing, 5.0, 60.0},
        {true, true, 5.0, 60.0, 0.0, 5.0, 60.0},
        {false, false, 5.0, 60.0, 0.0, 5.0, 60.0},
        {true, false, -1.0, -60.0, Playing, 0.0, 0.0},
        {true, false, NaN, NaN, Playing, 0.0, 0.0},
    };
    for (const Case& C : Cases) {
        A->SetPlaybackState(C.bPlaying, C.bPaused, C.Current, C.Duration);
        EXPECT_DOUBLE_EQ(A->ActiveProgressor()->AnimationSpeed, C.WantSpeed);
        EXPECT_EQ(A->PlaybackCurrentSeconds, C.WantCurrent);
        EXPECT_EQ(A->PlaybackDurationSeconds, C.WantDuration);
        DrawSpectrum();
        // Negative and NaN times are stored as 0, so the drawing has to cope with a duration of 0,
        // where a division by it would put NaN or infinity into the coordinates.
        for (const RendCall& Call : Rend.Calls())
            for (float V : Call.Args)
                ASSERT_TRUE(std::isfinite(V)) << Call.Name;
    }
}

TEST_F(spectrum_widget, ExtraStateTable)
{
    struct Case
    {
        const char* Name;
        json State;
        int StartIndex;
        int WantIndex;
        double WantSpeed;
    };
    // Numbers out of range are clamped, while an index of the wrong type is ignored. The unsigned
    // 2^63 must end at 15: read as a signed 64-bit value it would turn negative and clamp to 0.
    const Case Cases[] = {
        {"index beyond the last", {{"progressor_mode", 99}}, 0, 15, 1.0},
        {"negative index", {{"progressor_mode", -3}}, 4, 0, 1.0},
        {"string index keeps the index", {{"progressor_mode", "7"}, {"progressor_speed", 2.0}}, 4, 4, 2.0},
        {"fractional index keeps the index", {{"progressor_mode", 2.5}}, 4, 4, 1.0},
        {"huge unsigned index", {{"progressor_mode", std::uint64_t(1) << 63}}, 0, 15, 1.0},
        {"huge negative index", {{"progressor_mode", std::numeric_limits<std::int64_t>::min()}}, 3, 0, 1.0},
        {"both", {{"progressor_mode", 3}, {"progressor_speed", 0.5}}, 0, 3, 0.5},
        {"speed above 10", {{"progressor_speed", 50}}, 0, 0, 10.0},
        {"speed below 0.1", {{"progressor_speed", -2.0}}, 0, 0, 0.1},
        {"speed as a string", {{"progressor_speed", "fast"}}, 0, 0, 1.0},
        {"no keys", json::object(), 2, 2, 1.0},
        {"an array", json::array({1, 2}), 2, 2, 1.0},
        {"null", json(), 2, 2, 1.0},
    };
    for (const Case& C : Cases) {
        A->ActiveProgressorModeIndex = C.StartIndex;
        // Differs from each expected speed, which shows that the two keys behave differently: a
        // missing or unusable speed goes back to 1.0, but a missing or unusable index keeps the
        // current one.
        A->ProgressorSpeedMultiplier = 3.0;
        EXPECT_NO_THROW(A->ApplyExtraState(C.State)) << C.Name;
        EXPECT_EQ(A->ActiveProgressorModeIndex, C.WantIndex) << C.Name;
        EXPECT_DOUBLE_EQ(A->ProgressorSpeedMultiplier, C.WantSpeed) << C.Name;
        // The control has to follow the loaded speed on its logarithmic scale: 0.1 sits at 0, 1 at
        // 0.5 and 10 at 1.
        EXPECT_NEAR(A->pSpeedScroll->Value, (std::log10(C.WantSpeed) + 1.0) / 2.0, 1e-12) << C.Name;
    }
    // What it writes reads back the same.
    A->ApplyExtraState({{"progressor_mode", 9}, {"progressor_speed", 4.25}});
    json Saved = json::object();
    A->SerializeExtraState(Saved);
    EXPECT_EQ(Saved["progressor_mode"], 9);
    EXPECT_TRUE(Saved["progressor_speed"].is_number_float());
    // Stands outside the host window, so the test has to destroy it itself.
    DIDuroSpectrumAnalyzer Other;
    Other.ApplyExtraState(Saved);
    EXPECT_EQ(Other.ActiveProgressorModeIndex, 9);
    EXPECT_DOUBLE_EQ(Other.ProgressorSpeedMultiplier, 4.25);
    Other.Destroy();
}

TEST_F(spectrum_widget, SpeedControlSetsTheMultiplier)
{
    // Without playback the indicator's speed would stay 0 and the second check below could not see
    // the multiplier.
    A->SetPlaybackState(true, false, 0.0, 0.0);
    DrawSpectrum();
    struct Case
    {
        double Value, WantSpeed;
    };
    // The multiplier is 10^(2 * Value - 1), so 0.5 gives 1. The value 2.0 would give 1000 but is
    // held at 10.
    for (const Case& C : {Case{1.0, 10.0}, Case{0.0, 0.1}, Case{0.5, 1.0}, Case{2.0, 10.0}}) {
        A->pSpeedScroll->Value = C.Value;
        // Writing Value changes nothing else by itself; this call is where the widget takes it
        // over into the multiplier and the indicator's speed.
        A->MouseProcessing();
        EXPECT_NEAR(A->ProgressorSpeedMultiplier, C.WantSpeed, 1e-9) << C.Value;
        EXPECT_NEAR(A->ActiveProgressor()->AnimationSpeed, 400.0 * C.WantSpeed, 1e-6) << C.Value;
    }
}

TEST_F(spectrum_widget, BoxOfSizeZeroStillDrawsTheBars)
{
    // 0.03 wide: the box size leaves nothing after the speed control and its gap.
    A->SetSamples(SineBlock(1000.0, 0.5, 2048));
    DrawAt(*A, 0.5, 0.5, 0.53, -0.3);
    // The size stops at 0 instead of going negative, which would swap the box's edges.
    EXPECT_DOUBLE_EQ(A->ProgressorBoxX2 - A->ProgressorBoxX1, 0.0);
    EXPECT_EQ(CallsIn("drawRect", kPeakColour).size(), 48u);
    // The margin scales with the width: 0.003 * 0.03 = 0.00009, so the control ends at 0.52991.
    EXPECT_NEAR(A->SpeedScrollX2, 0.53 - 0.003 * 0.03, 1e-12) << "the speed control keeps the right edge";
    EXPECT_DOUBLE_EQ(A->pSpeedScroll->LX2, A->SpeedScrollX2);
}

TEST_F(spectrum_widget, DepthTestComesBackAsItWas)
{
    // Both starting states are needed: a widget that simply left the test on, or off, after
    // drawing would pass one of them.
    for (const bool bDepth : {true, false}) {
        bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        DrawSpectrum();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
    }
    // GL state outlasts the test, so it is left off for the tests that follow.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(spectrum_widget, NonFiniteSamplesNeverReachTheBars)
{
    std::vector<float> Block = SineBlock(2000.0, 0.5, 2048);
    Block[10] = std::numeric_limits<float>::quiet_NaN();
    Block[20] = std::numeric_limits<float>::infinity();
    Block[30] = -std::numeric_limits<float>::infinity();
    A->SetSamples(Block);
    DrawSpectrum();
    // These bounds catch NaN as well, since a comparison with NaN is false.
    for (float Bar : A->Bands) {
        EXPECT_GE(Bar, 0.0f);
        EXPECT_LE(Bar, 1.0f);
    }
    for (const RendCall& Call : Rend.CallsNamed("drawRect"))
        for (float V : Call.Args)
            ASSERT_TRUE(std::isfinite(V));
}

TEST_F(spectrum_widget, DestroyTwiceIsHarmless)
{
    DrawSpectrum();
    A->Destroy();
    EXPECT_TRUE(A->bDestroyed);
    EXPECT_TRUE(A->ProgressorModes.empty());
    EXPECT_EQ(A->pSpeedScroll, nullptr);
    EXPECT_EQ(A->ActiveProgressor(), nullptr);
    A->Destroy();
    // Still drawable and clickable without indicators.
    DrawSpectrum();
    // The box coordinates from the draw are still there, so the click lands in the box with no
    // indicators left. It must neither step the index, where wrapping by a count of 0 would divide
    // by zero, nor announce a title.
    A->EventMouseClick(0, BoxCentreX(), BoxCentreY());
    EXPECT_TRUE(Statuses.empty());
    // The host window's teardown destroys it a third time.
}

} // namespace
