#pragma once
// DIDuroSpectrumAnalyzer: the deck's live spectrum. 48 glowing bars over a grid, one per
// band from 24 Hz to 18 kHz (the analysis of diduro_spectrum_analyzer_internal.h), and on
// the right a square box showing one of the sixteen indicators with a vertical speed
// control beside it. A primary click in the box shows the next indicator, a secondary click
// the previous; after five minutes without a change the next comes up by itself. Every
// change is reported through SignalStatus. The indicator and its speed are the extra state
// ("progressor_mode", "progressor_speed").
//
// The deck feeds it a sample block about every 33 ms while a track plays and an empty one
// when playback stops. While playing, an analysis runs at most every 33 ms; otherwise on
// every frame, but a block that did not change since the last analysis is not analysed
// again. Bars jump to each analysis (no smoothing). Times are sdl_compat's tick.
//
// Redraw: a changed block and every frame while playing report Animation damage for the
// widget. The indicators are owned here, not children of any panel. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLProgressorWidget;
class GLScrollBarV;
namespace DIDuroSpectrum {
struct BlockAnalysis;
}

class DIDuroSpectrumAnalyzer : public GLChildWindow
{
public:
    static constexpr int kModeCount = 16;

    DIDuroSpectrumAnalyzer();
    explicit DIDuroSpectrumAnalyzer(int iChildWindowID);
    ~DIDuroSpectrumAnalyzer() override;

    // Runs once: the indicators and the speed control go, then the base.
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Placed in the host window like the indicators, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Primary and secondary clicks in the box (not on the speed control) cycle the indicator.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // The speed control; only while active and visible.
    void MouseProcessing() override;
    void SerializeExtraState(json& j) const override;
    // Never throws: an index that is not an integer stays, a missing or non-numeric speed
    // gives 1 (unlike a fresh widget's 0.398).
    void ApplyExtraState(const json& j) override;

    void SetSamples(const std::vector<float>& NewSamples);
    // Negative or NaN times are stored as 0.
    void SetPlaybackState(bool bPlaying, bool bPaused, double CurrentSeconds, double DurationSeconds);

    // The indicator shown, or null.
    GLProgressorWidget* ActiveProgressor() const;
    // Analyses run so far (a block analysed once is not analysed again).
    std::uint64_t AnalysisRuns() const;
    static const char* ProgressorTitle(int Index);

    // ---- Fields --------------------------------------------------------------------------
    Signal<std::string> SignalStatus;
    std::vector<float> Samples;
    // 0 .. 1 each, 48 entries.
    std::vector<float> Bands;
    std::vector<float> Peaks;
    std::vector<float> Targets;
    // In the order of the titles; owned.
    std::vector<std::unique_ptr<GLProgressorWidget>> ProgressorModes;
    // Owned; created by the constructor, gone after Destroy.
    GLScrollBarV* pSpeedScroll = nullptr;
    std::int32_t ActiveProgressorModeIndex = 0;
    // 0.1 .. 10; the control's value v maps to 10^(2v - 1).
    double ProgressorSpeedMultiplier = 0.3981071705534972;
    bool bPlaybackActive = false;
    double PlaybackCurrentSeconds = 0.0;
    double PlaybackDurationSeconds = 0.0;
    double Phase = 0.0;
    // Ticks in ms; 0: never.
    std::uint64_t LastAnalysisMs = 0;
    std::uint64_t LastProgressorCycleMs = 0;
    bool bDestroyed = false;
    // NDC without the render deltas.
    double ProgressorBoxX1 = 0.0, ProgressorBoxYTop = 0.0, ProgressorBoxX2 = 0.0, ProgressorBoxYBottom = 0.0;
    double ProgressorInnerX1 = 0.0, ProgressorInnerYTop = 0.0, ProgressorInnerX2 = 0.0, ProgressorInnerYBottom = 0.0;
    double SpeedScrollX1 = 0.0, SpeedScrollYTop = 0.0, SpeedScrollX2 = 0.0, SpeedScrollYBottom = 0.0;

private:
    void BuildProgressorModes();
    void DestroyProgressorModes();
    void UpdateLayout();
    void UpdateActiveProgressorSpeed();
    void UpdateAutomaticProgressorCycle();
    void CycleProgressorMode(bool bAutomatic);
    void CycleProgressorModeReverse();
    void EmitProgressorStatus(bool bAutomatic);
    void RunAnalysis(std::uint64_t NowMs);
    void DrawBars(double PL, double PB, double PT, double PR, double H) const;
    void DrawProgressorBox(double DeltaX, double DeltaY) const;
    // Animation damage over the last drawn rectangle.
    void ReportDamage(double DeltaX, double DeltaY) const;

    std::unique_ptr<DIDuroSpectrum::BlockAnalysis> pAnalysis;
    // Bumped by SetSamples whenever the block changes.
    std::uint64_t SamplesRevision = 0;
};
