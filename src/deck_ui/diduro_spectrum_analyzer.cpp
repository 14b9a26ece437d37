/*
 * Turns the latest sample block into 48 band levels and draws them as bars beside a box with one
 * indicator and its speed control. SetSamples stores a block under a new revision, RunAnalysis
 * copies the result into Bands and Peaks, and DrawBars reads those. The six-argument Render stores
 * the rectangle that layout, hit tests and damage reports all use, so it must run before clicks
 * can land correctly. Input and drawing each call UpdateLayout before they use the box. Speed
 * lives twice, in the control's Value and in ProgressorSpeedMultiplier, and both must change
 * together.
 */
#include "deck_ui/diduro_spectrum_analyzer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/diduro_spectrum_analyzer_internal.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"
#include "widgets/glprogressormultigear.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressorspiral.h"
#include "widgets/glprogressortrirotor.h"
#include "widgets/glprogressorwave.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;
using DIDuroSpectrum::kBandCount;

// The indicator modes in cycling order, each with the drawing scale it is shown at.
struct SpectrumModeRow
{
    const char* Title;
    // Called without a null check by BuildProgressorModes, so a table shorter than kModeCount
    // would crash there.
    std::unique_ptr<GLProgressorWidget> (*Make)();
    // Copied to the indicator's own VisualScale after its Init.
    double VisualScale;
};

// Gives all indicator classes the same function signature, so that one table can hold their
// factories.
template <typename T>
std::unique_ptr<GLProgressorWidget> MakeSpectrumIndicator()
{
    return std::make_unique<T>();
}

// The row number is the value saved as "progressor_mode", so reordering rows changes which
// indicator a saved state brings back. New rows need a matching kModeCount.
const SpectrumModeRow kProgressorTitles[DIDuroSpectrumAnalyzer::kModeCount] = {
    {"TRI-ROTOR", MakeSpectrumIndicator<GLProgressorTriRotor>, 0.98},
    {"GEAR PULSE", MakeSpectrumIndicator<GLProgressorGearPulse>, 1.2},
    {"ORBITALS", MakeSpectrumIndicator<GLProgressorOrbitals>, 1.15},
    {"SHARDS", MakeSpectrumIndicator<GLProgressorShardLoader>, 0.98},
    {"HEX SCAN", MakeSpectrumIndicator<GLProgressorHexScanner>, 1.45},
    {"COMET DIAL", MakeSpectrumIndicator<GLProgressorCometDial>, 1.15},
    {"RING", MakeSpectrumIndicator<GLProgressorRing>, 1.45},
    {"MULTI-GEAR", MakeSpectrumIndicator<GLProgressorMultiGear>, 1.3},
    {"PULSE", MakeSpectrumIndicator<GLProgressorPulse>, 1.3},
    {"RADAR", MakeSpectrumIndicator<GLProgressorRadar>, 1.15},
    {"SPIRAL", MakeSpectrumIndicator<GLProgressorSpiral>, 0.98},
    {"HEX", MakeSpectrumIndicator<GLProgressorHex>, 2.0},
    {"GEAR", MakeSpectrumIndicator<GLProgressorGear>, 1.45},
    {"WAVE", MakeSpectrumIndicator<GLProgressorWave>, 1.3},
    {"DNA", MakeSpectrumIndicator<GLProgressorDNA>, 1.3},
    {"ARC", MakeSpectrumIndicator<GLProgressorArc>, 0.98},
};

// 10^-0.4: the speed a fresh widget starts at (control value 0.3).
constexpr double kSpectrumFreshSpeed = 0.3981071705534972;
// Must map to kSpectrumFreshSpeed through SpectrumSpeedFromControl. If the two drift apart, the
// first MouseProcessing replaces the fresh speed with the one the control stands for.
constexpr double kSpectrumFreshControl = 0.3;
// Indicator phase rate at speed 1 while playing.
constexpr double kSpectrumIndicatorRate = 400.0;
// Playing, an analysis younger than this many ms is reused.
constexpr std::uint64_t kSpectrumThrottleMs = 32;
// Five minutes without a change bring the next indicator.
constexpr std::uint64_t kSpectrumAutoCycleMs = 299999;

// Logarithmic scale over two decades: 0 gives 0.1, 0.5 gives 1 and 1 gives 10, so equal moves of
// the control change the speed by equal factors.
double SpectrumSpeedFromControl(double V)
{
    return std::pow(10.0, 2.0 * std::clamp(V, 0.0, 1.0) - 1.0);
}

// Inverse of SpectrumSpeedFromControl: 1 gives (0 + 1) / 2 = 0.5. The floor of 0.1 keeps zero and
// negative speeds out of the logarithm.
double SpectrumControlFromSpeed(double M)
{
    return std::clamp((std::log10(std::max(M, 0.1)) + 1.0) / 2.0, 0.0, 1.0);
}

// NaN and both infinities give 0, so positive infinity does not end up at 1.
double SpectrumClamp01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

// Eases 0 .. 1 with a flat slope at both ends; 0.25 gives 0.15625 and 0.5 stays 0.5. The input is
// expected to be in 0 .. 1 already.
double SpectrumSmoothStep(double U)
{
    return U * U * (3.0 - 2.0 * U);
}

// The hue h2 at saturation 0.55, value 1.
GLColor SpectrumHueColour(double H)
{
    // Expects H in 0 .. 1 and splits it into six sectors. H = 0.25 gives X6 = 1.5 and X = 0.45 +
    // 0.55 * 0.5 = 0.725, so sector 1 returns (0.725, 1, 0.45).
    const double X6 = 6.0 * H;
    const float X = float(0.45 + 0.55 * (1.0 - std::fabs(std::fmod(X6, 2.0) - 1.0)));
    // H = 1 gives sector 6, which the clamp folds into 5; X is 0.45 there, the same colour as H =
    // 0.
    switch (std::clamp(int(X6), 0, 5)) {
    case 0: return GLColor(1.0f, X, 0.45f, 1.0f);
    case 1: return GLColor(X, 1.0f, 0.45f, 1.0f);
    case 2: return GLColor(0.45f, 1.0f, X, 1.0f);
    case 3: return GLColor(0.45f, X, 1.0f, 1.0f);
    case 4: return GLColor(X, 0.45f, 1.0f, 1.0f);
    default: return GLColor(1.0f, 0.45f, X, 1.0f);
    }
}

// x, y pairs running top left, top right, bottom right, bottom left; the first corner is not
// repeated.
std::vector<float> SpectrumBoxCorners(double X1, double YTop, double X2, double YBottom)
{
    return {float(X1), float(YTop), float(X2), float(YTop), float(X2), float(YBottom), float(X1), float(YBottom)};
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------

DIDuroSpectrumAnalyzer::DIDuroSpectrumAnalyzer() : DIDuroSpectrumAnalyzer(0) {}

// The indicators are built while bPlaybackActive is still false, so they start with animation
// speed 0.
DIDuroSpectrumAnalyzer::DIDuroSpectrumAnalyzer(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID)), Bands(kBandCount, 0.0f),
      Peaks(kBandCount, 0.0f), Targets(kBandCount, 0.0f),
      pAnalysis(std::make_unique<DIDuroSpectrum::BlockAnalysis>())
{
    BuildProgressorModes();
}

DIDuroSpectrumAnalyzer::~DIDuroSpectrumAnalyzer()
{
    // Harmless after an explicit Destroy, because bDestroyed makes the second call return at once.
    Destroy();
}

void DIDuroSpectrumAnalyzer::DestroyProgressorModes()
{
    // Each indicator gets its Destroy call while the object still exists; clear() then frees them.
    for (std::unique_ptr<GLProgressorWidget>& Mode : ProgressorModes)
        if (Mode)
            Mode->Destroy();
    ProgressorModes.clear();
}

void DIDuroSpectrumAnalyzer::Destroy()
{
    if (bDestroyed)
        return;
    // Set before the teardown, so a nested call returns instead of freeing things twice.
    bDestroyed = true;
    DestroyProgressorModes();
    if (pSpeedScroll) {
        pSpeedScroll->Destroy();
        delete pSpeedScroll;
        // The null pointer is what UpdateLayout, MouseProcessing and DrawProgressorBox test before
        // they touch the control.
        pSpeedScroll = nullptr;
    }
    GLChildWindow::Destroy();
}

void DIDuroSpectrumAnalyzer::BuildProgressorModes()
{
    // Old indicators go first, so a rebuild never leaves more than one set in the list.
    DestroyProgressorModes();
    ProgressorModes.reserve(kModeCount);
    for (const SpectrumModeRow& Row : kProgressorTitles) {
        std::unique_ptr<GLProgressorWidget> Mode = Row.Make();
        Mode->Init();
        Mode->IgnoreGlobalAnimationSpeedMultiplier = true;
        Mode->VisualScale = 0.98;
        Mode->AnimationSpeed = bPlaybackActive ? kSpectrumIndicatorRate * ProgressorSpeedMultiplier : 0.0;
        ProgressorModes.push_back(std::move(Mode));
        ProgressorModes.back()->VisualScale = Row.VisualScale;
    }
    // An index that is still valid survives a rebuild; only one outside the table falls back to
    // the first indicator.
    if (ActiveProgressorModeIndex < 0 || ActiveProgressorModeIndex >= kModeCount)
        ActiveProgressorModeIndex = 0;

    // Created once and kept over rebuilds. It is a raw owning pointer that Destroy deletes.
    if (!pSpeedScroll) {
        pSpeedScroll = new GLScrollBarV();
        pSpeedScroll->Init();
        pSpeedScroll->bResizable = false;
        pSpeedScroll->bDraggable = false;
        // A change of 0.05 in Value multiplies the speed by 10^0.1, about 1.26.
        pSpeedScroll->PageStep = 0.05;
        pSpeedScroll->ThumbRatio = 0.16;
        pSpeedScroll->BorderWidth = 2.0;
        Draw::CopyColour(pSpeedScroll->pTrackColor, GLColor(0.0f, 0.0f, 0.0f, 1.0f));
        Draw::CopyColour(pSpeedScroll->pThumbColor, GLColor(0.2f, 0.75f, 0.95f, 1.0f));
        Draw::CopyColour(pSpeedScroll->pThumbColorHover, GLColor(0.98f, 0.9f, 0.24f, 1.0f));
        Draw::CopyColour(pSpeedScroll->pBorderColor, GLColor(0.2f, 0.42f, 0.58f, 1.0f));
        Draw::CopyColour(pSpeedScroll->pBorderColorFocussed, GLColor(0.98f, 0.88f, 0.24f, 1.0f));
    }
    // Speed and control are reset together, and then the active indicator gets the new speed. The
    // others receive theirs when they become active.
    ProgressorSpeedMultiplier = kSpectrumFreshSpeed;
    pSpeedScroll->Value = kSpectrumFreshControl;
    UpdateActiveProgressorSpeed();
}

// ---- Indicators ------------------------------------------------------------------------

const char* DIDuroSpectrumAnalyzer::ProgressorTitle(int Index)
{
    // The range check keeps an index from reading outside the table.
    return Index >= 0 && Index < kModeCount ? kProgressorTitles[Index].Title : "";
}

GLProgressorWidget* DIDuroSpectrumAnalyzer::ActiveProgressor() const
{
    // The index is a public field and the list is empty after Destroy, so both bounds are checked
    // here. The pointer returned stays owned by ProgressorModes.
    if (ActiveProgressorModeIndex < 0 || size_t(ActiveProgressorModeIndex) >= ProgressorModes.size())
        return nullptr;
    return ProgressorModes[size_t(ActiveProgressorModeIndex)].get();
}

// Touches only the indicator on show, so every change of index must be followed by this call. At
// the fresh speed it sets 400 * 0.398, about 159, while playing and 0 otherwise.
void DIDuroSpectrumAnalyzer::UpdateActiveProgressorSpeed()
{
    if (GLProgressorWidget* Mode = ActiveProgressor()) {
        Mode->IgnoreGlobalAnimationSpeedMultiplier = true;
        Mode->AnimationSpeed = bPlaybackActive ? kSpectrumIndicatorRate * ProgressorSpeedMultiplier : 0.0;
    }
}

// Reads the current index, so it must run after the change; an automatic step to row 1 emits
// "Progressor: GEAR PULSE (auto)".
void DIDuroSpectrumAnalyzer::EmitProgressorStatus(bool bAutomatic)
{
    std::string Text = std::string("Progressor: ") + ProgressorTitle(ActiveProgressorModeIndex);
    if (bAutomatic)
        Text += " (auto)";
    SignalStatus.emit(Text);
}

void DIDuroSpectrumAnalyzer::CycleProgressorMode(bool bAutomatic)
{
    if (ProgressorModes.empty())
        return;
    const int Count = int(ProgressorModes.size());
    // Wraps from the last indicator to the first: (15 + 1) % 16 = 0.
    ActiveProgressorModeIndex = (ActiveProgressorModeIndex + 1) % Count;
    // Restarts the five minutes, so a manual change also puts off the automatic one.
    LastProgressorCycleMs = sdl_compat::SDL_GetTicks();
    UpdateActiveProgressorSpeed();
    EmitProgressorStatus(bAutomatic);
}

void DIDuroSpectrumAnalyzer::CycleProgressorModeReverse()
{
    if (ProgressorModes.empty())
        return;
    const int Count = int(ProgressorModes.size());
    // Adding Count - 1 steps back without a negative remainder: 0 becomes 15 % 16 = 15, whereas (0
    // - 1) % 16 would be -1 in C++.
    ActiveProgressorModeIndex = (ActiveProgressorModeIndex + Count - 1) % Count;
    LastProgressorCycleMs = sdl_compat::SDL_GetTicks();
    UpdateActiveProgressorSpeed();
    EmitProgressorStatus(false);
}

// Runs only from Render, so the change comes with the first frame drawn after the time is up.
// After a long hidden spell it still moves one step, since the cycle restarts the timer.
void DIDuroSpectrumAnalyzer::UpdateAutomaticProgressorCycle()
{
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // The first call only starts the timer. The Now > LastProgressorCycleMs test below keeps the
    // unsigned difference from wrapping to a huge value.
    if (LastProgressorCycleMs == 0)
        LastProgressorCycleMs = Now;
    else if (Now > LastProgressorCycleMs && Now - LastProgressorCycleMs > kSpectrumAutoCycleMs)
        CycleProgressorMode(true);
}

// ---- Input and state -------------------------------------------------------------------

void DIDuroSpectrumAnalyzer::SetSamples(const std::vector<float>& NewSamples)
{
    // Equal blocks keep the revision, so a paused deck analyses nothing twice.
    if (NewSamples.size() == Samples.size() &&
        std::equal(NewSamples.begin(), NewSamples.end(), Samples.begin(),
                   [](float A, float B) { return A == B || (std::isnan(A) && std::isnan(B)); }))
        return;
    Samples = NewSamples;
    // The analysis is handed this number with the block, so any new way of changing Samples must
    // bump it too.
    ++SamplesRevision;
    ReportDamage(0.0, 0.0);
}

void DIDuroSpectrumAnalyzer::SetPlaybackState(bool bPlaying, bool bPaused, double CurrentSeconds,
                                              double DurationSeconds)
{
    const bool bWasActive = bPlaybackActive;
    bPlaybackActive = bPlaying && !bPaused;
    PlaybackCurrentSeconds = CurrentSeconds > 0.0 ? CurrentSeconds : 0.0;
    PlaybackDurationSeconds = DurationSeconds > 0.0 ? DurationSeconds : 0.0;
    // Needed on pause and resume, because the indicator's speed is 0 unless playback is active.
    UpdateActiveProgressorSpeed();
    // Starting needs this report to get the first frame, after which Render keeps asking for more.
    // Stopping needs it for a last frame in the idle look.
    if (bWasActive != bPlaybackActive)
        ReportDamage(0.0, 0.0);
}

std::uint64_t DIDuroSpectrumAnalyzer::AnalysisRuns() const
{
    return pAnalysis ? pAnalysis->Runs : 0;
}

void DIDuroSpectrumAnalyzer::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // Moves the control to the current rectangle before it looks at the mouse.
    UpdateLayout();
    if (!pSpeedScroll)
        return;
    pSpeedScroll->MouseProcessing();
    const double Speed = SpectrumSpeedFromControl(SpectrumClamp01(pSpeedScroll->Value));
    // The control leads here: a multiplier changed without its Value is overwritten on the next
    // call. The tolerance lets a restored speed survive the rounding of its trip through log10 and
    // pow.
    if (std::fabs(Speed - ProgressorSpeedMultiplier) > 1e-6) {
        ProgressorSpeedMultiplier = Speed;
        UpdateActiveProgressorSpeed();
    }
}

void DIDuroSpectrumAnalyzer::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0 && ButtonID != 2)
        return;
    // The hit test below uses the box without render deltas, refreshed from the last stored
    // rectangle. Y grows upwards, so the bottom is the smaller bound.
    UpdateLayout();
    const bool bInBox =
        x >= ProgressorBoxX1 && x <= ProgressorBoxX2 && y >= ProgressorBoxYBottom && y <= ProgressorBoxYTop;
    // A point in both areas belongs to the speed control and cycles nothing.
    const bool bOnSpeed = x >= SpeedScrollX1 && x <= SpeedScrollX2 && y >= SpeedScrollYBottom && y <= SpeedScrollYTop;
    if (!bInBox || bOnSpeed)
        return;
    if (ButtonID == 2)
        CycleProgressorModeReverse();
    else
        CycleProgressorMode(false);
}

void DIDuroSpectrumAnalyzer::SerializeExtraState(json& j) const
{
    j["progressor_mode"] = ActiveProgressorModeIndex;
    j["progressor_speed"] = ProgressorSpeedMultiplier;
}

void DIDuroSpectrumAnalyzer::ApplyExtraState(const json& j)
{
    // Stays 1 unless a finite number is found, and is applied even when j is not an object.
    double Speed = 1.0;
    if (j.is_object()) {
        const auto Mode = j.find("progressor_mode");
        if (Mode != j.end() && Mode->is_number_integer()) {
            const int Last = std::max(0, int(ProgressorModes.size()) - 1);
            // Wide integers saturate before the 32-bit cut, so a huge index still means the last.
            const std::int64_t Wide = Mode->is_number_unsigned()
                                          ? std::int64_t(std::min<std::uint64_t>(Mode->get<std::uint64_t>(), 1u << 30))
                                          : Mode->get<std::int64_t>();
            // With sixteen indicators, 40 becomes 15 and -3 becomes 0.
            ActiveProgressorModeIndex = std::int32_t(std::clamp<std::int64_t>(Wide, 0, Last));
        }
        const auto Saved = j.find("progressor_speed");
        if (Saved != j.end() && Saved->is_number()) {
            const double Value = Saved->get<double>();
            if (std::isfinite(Value))
                Speed = std::clamp(Value, 0.1, 10.0);
        }
    }
    ProgressorSpeedMultiplier = Speed;
    if (pSpeedScroll) {
        // Set along with the multiplier, or the next MouseProcessing would put the control's old
        // speed back.
        pSpeedScroll->Value = SpectrumControlFromSpeed(Speed);
        pSpeedScroll->ClampValue();
    }
    // Gives the restored indicator its speed. Restoring emits no status and leaves the cycle timer
    // alone.
    UpdateActiveProgressorSpeed();
}

// ---- Layout ----------------------------------------------------------------------------

void DIDuroSpectrumAnalyzer::UpdateLayout()
{
    // The tiny floors keep an empty or inverted rectangle from giving zero or negative sizes.
    const double W = std::max(LX2 - LX1, 1e-9), H = std::max(LY1 - LY2, 1e-9);
    // S is the width set aside at the right for box, gap and control. Render repeats this formula
    // to end the plot, so both must change together.
    double S = std::min(0.4 * W, 0.92 * H);
    double T = 0.012, M = 0.004;
    if (S > 0.0) {
        T = std::max(0.1 * S, 0.012);
        M = std::max(0.02 * S, 0.004);
    } else {
        S = 0.0;
    }
    const double SW = std::min(0.026, T), G = std::min(0.01, M);
    const double Top = LY1 - 0.05 * H, Bottom = LY2 + 0.05 * H, Centre = 0.5 * (Top + Bottom);
    // The box is square and limited by width or height. For a rectangle from -1 to 1 and 1 high, S
    // = 0.8, SW = 0.026 and G = 0.01, so B = 0.764 and the box runs from 0.2 to 0.964.
    const double B = std::min(std::max(S - SW - G, 0.0), Top - Bottom);
    const double L = std::max(LX2 - S, LX1 + 0.01 * W);

    ProgressorBoxX1 = L;
    ProgressorBoxX2 = L + B;
    ProgressorBoxYTop = Centre + 0.5 * B;
    ProgressorBoxYBottom = Centre - 0.5 * B;
    const double Inset = 0.04 * B;
    ProgressorInnerX1 = ProgressorBoxX1 + Inset;
    ProgressorInnerX2 = ProgressorBoxX2 - Inset;
    ProgressorInnerYTop = ProgressorBoxYTop - Inset;
    ProgressorInnerYBottom = ProgressorBoxYBottom + Inset;

    // In the same example the control runs from 0.968 to 0.994, just right of the box.
    SpeedScrollX2 = LX2 - 0.003 * W;
    SpeedScrollX1 = std::max(SpeedScrollX2 - SW, L + 0.01 * W);
    SpeedScrollYTop = Top;
    SpeedScrollYBottom = Bottom;
    // The control gets its rectangle without deltas, for mouse input; drawing passes the shifted
    // one.
    if (pSpeedScroll) {
        pSpeedScroll->LX1 = SpeedScrollX1;
        pSpeedScroll->LY1 = SpeedScrollYTop;
        pSpeedScroll->LX2 = SpeedScrollX2;
        pSpeedScroll->LY2 = SpeedScrollYBottom;
    }
}

// ---- Drawing ---------------------------------------------------------------------------

void DIDuroSpectrumAnalyzer::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (bVisible && GLProgressorWidget::PlacementInHost(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void DIDuroSpectrumAnalyzer::RunAnalysis(std::uint64_t NowMs)
{
    // Last must hold kBandCount values: Render fixes the list sizes before this call, and DrawBars
    // indexes them unchecked.
    pAnalysis->Update(Samples.data(), Samples.size(), SamplesRevision);
    Targets.assign(pAnalysis->Last.begin(), pAnalysis->Last.end());
    Bands = Targets;
    Peaks = Targets;
    // Stamped even when the block was unchanged, since it times the throttle in Render.
    LastAnalysisMs = NowMs;
}

void DIDuroSpectrumAnalyzer::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                    double DeltaX, double DeltaY)
{
    // Stored before the early return, so hit tests and damage reports follow the latest placement
    // even when nothing is drawn.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    // The negated comparisons also turn away NaN coordinates.
    if (!bVisible || !(OffsetX1 < OffsetX2) || !(OffsetY1 > OffsetY2))
        return;
    // Comes before any drawing, so a newly chosen indicator shows in this same frame.
    UpdateAutomaticProgressorCycle();
    UpdateLayout();
    // The lists are public and may have been resized; DrawBars reads kBandCount entries from them.
    for (std::vector<float>* List : {&Bands, &Peaks, &Targets})
        if (List->size() != size_t(kBandCount))
            List->resize(size_t(kBandCount), 0.0f);

    // Raw GL state only with a renderer, which implies a context; its batch goes out first.
    Rend* R = p ? p->pRend : nullptr;
    bool bDepthWasOn = false;
    if (R) {
        R->flushFrame();
        bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        if (bDepthWasOn) {
            glDisable(GL_DEPTH_TEST);
            // The direct GL call bypasses the renderer, whose cached state would otherwise still
            // say that depth testing is on.
            R->invalidateGLStateCache();
        }
    }

    const double XL = LX1 + DeltaX, XR = LX2 + DeltaX, YT = LY1 + DeltaY, YB = LY2 + DeltaY;
    const double W = std::max(LX2 - LX1, 1e-9), H = std::max(LY1 - LY2, 1e-9);
    const double U = 0.018 * W;
    const double PL = XL + U, PB = YB + 0.12 * H, PT = YT - 0.12 * H;
    const double S = std::min(0.4 * W, 0.92 * H);
    // Ends the plot 0.85 U left of the space kept for the box. With W = 2, H = 1 and XR = 1, that
    // is 1 - 0.8 - 0.0306, about 0.169.
    const double AE = std::max((S > 0.0 ? XR - S : XR) - 0.85 * U, PL);
    const double PR = std::max(AE, XL + 2.0 * U);

    // Advances per frame, not per unit of time, so pulse and hue run faster at higher frame rates.
    // One full pulse takes about 126 frames.
    if (bPlaybackActive)
        Phase += 0.05;

    Draw::DrawRect(XL, YT, XR, YB, GLColor(0.005f, 0.012f, 0.01f, 1.0f));
    for (int i = 0; i <= 6; ++i) {
        const double T = i / 6.0, Y = PB + T * (PT - PB);
        Draw::DrawLine(PL, Y, PR, Y, GLColor(0.0f, float(0.22 + 0.16 * T), 0.08f, 1.0f), 1.0);
    }
    for (int j = 0; j <= 12; ++j) {
        const double X = PL + (j / 12.0) * (PR - PL);
        Draw::DrawLine(X, PT, X, PB, GLColor(0.14f, 0.08f, 0.0f, 1.0f), 1.0);
    }

    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // With the last analysis at 1000 ms, a frame at 1032 reuses it and one at 1033 runs a new one.
    // The Now >= LastAnalysisMs test guards the unsigned subtraction.
    const bool bFresh = bPlaybackActive && LastAnalysisMs != 0 && Now >= LastAnalysisMs &&
                        Now - LastAnalysisMs <= kSpectrumThrottleMs;
    if (!bFresh)
        RunAnalysis(Now);

    // With depth testing off, call order decides what lies on top: background, grid, bars, axes,
    // then the box.
    DrawBars(PL, PB, PT, PR, H);

    const GLColor Axis(0.0f, 0.95f, 0.22f, 1.0f);
    Draw::DrawLine(XL, YT, XL, YB, Axis, 2.0);
    Draw::DrawLine(XL, YT, AE, YT, Axis, 2.0);
    Draw::DrawLine(XL, YB, AE, YB, Axis, 2.0);

    DrawProgressorBox(DeltaX, DeltaY);

    if (R) {
        // The queued shapes must go out while depth testing is still off; only then is it
        // restored.
        R->flushFrame();
        if (bDepthWasOn) {
            glEnable(GL_DEPTH_TEST);
            R->invalidateGLStateCache();
        }
    }
    // Asks for the next frame, which keeps the animation going while playing and lets it rest
    // otherwise.
    if (bPlaybackActive)
        ReportDamage(DeltaX, DeltaY);
}

void DIDuroSpectrumAnalyzer::DrawBars(double PL, double PB, double PT, double PR, double H) const
{
    const double PW = std::max(PR - PL, 1e-9);
    const double GP = 0.0045 * PW;
    // What the 47 gaps leave is shared by 48 bars: for PW = 1 the gaps take 0.2115, so each bar is
    // about 0.0164 wide.
    const double BW = std::max((PW - double(kBandCount - 1) * GP) / double(kBandCount), 1e-6);
    for (int b = 0; b < kBandCount; ++b) {
        const double X0 = PL + b * (GP + BW), X1 = X0 + BW;
        const double Z = SpectrumClamp01(Bands[size_t(b)]);
        // A silent band still shows a stub of 3.5 % of the plot height, and a full one reaches
        // exactly PT.
        const double BH = (0.035 + 0.965 * Z) * (PT - PB);
        const double BT = PB + BH;
        const double K = 0.18 + 0.22 * Z;
        // Brightness swings between 0.44 and 1. The shift of 0.12 per bar makes it travel across
        // the plot as a wave.
        const double Pulse = 0.72 + 0.28 * std::sin(0.12 * b + Phase);

        const double Pos = double(b) / double(kBandCount - 1);
        double Cr = 0.0, Cg = 0.0, Cb = 0.0;
        // Runs from red through violet to blue. Both halves give (0.72, 0.1, 0.88) at the middle,
        // so there is no colour step there.
        if (Pos < 0.5) {
            const double E = SpectrumSmoothStep(2.0 * Pos);
            Cr = 1.0 - 0.28 * E, Cg = 0.1, Cb = 0.12 + 0.76 * E;
        } else {
            const double E = std::clamp(SpectrumSmoothStep(std::min(2.0 * (Pos - 0.5), 1.0)), 0.0, 1.0);
            Cr = 0.72 - 0.62 * E, Cg = 0.1 + 0.15 * E, Cb = 0.88 + 0.12 * E;
        }
        const float Rr = float(std::clamp(Cr * Pulse, 0.0, 1.0));
        const float Rg = float(std::clamp(Cg * Pulse, 0.0, 1.0));
        const float Rb = float(std::clamp(Cb * Pulse, 0.0, 1.0));

        const GLColor Glow(std::min(0.42f * Rr + float(0.22 * K), 1.0f), std::min(0.42f * Rg + float(0.1 * K), 1.0f),
                           std::min(0.42f * Rb + float(0.2 * K), 1.0f), 1.0f);
        // Drawn before the bar, which covers all but a rim at the top and sides. The rim takes
        // 0.55 of a gap per side, so it stays clear of the neighbouring bars.
        Draw::DrawRect(X0 - 0.55 * GP, BT + 0.035 * H, X1 + 0.55 * GP, PB, Glow);
        Draw::DrawRect(X0, BT, X1, PB, GLColor(Rr, Rg, Rb, 1.0f));
        const GLColor Cap(std::min(Rr + 0.26f, 1.0f), std::min(Rg + 0.18f, 1.0f), std::min(Rb + 0.28f, 1.0f), 1.0f);
        // The limit of 28 % of the bar's height keeps the cap from swallowing a short bar.
        Draw::DrawRect(X0, BT, X1, BT - std::min(0.045 * H, 0.28 * BH), Cap);
        const double PeakY = PB + SpectrumClamp01(Peaks[size_t(b)]) * (PT - PB);
        Draw::DrawRect(X0, PeakY + 0.006 * H, X1, PeakY, GLColor(1.0f, 0.92f, 0.18f, 1.0f));
    }
}

void DIDuroSpectrumAnalyzer::DrawProgressorBox(double DeltaX, double DeltaY) const
{
    const double BX1 = ProgressorBoxX1 + DeltaX, BX2 = ProgressorBoxX2 + DeltaX;
    const double BYT = ProgressorBoxYTop + DeltaY, BYB = ProgressorBoxYBottom + DeltaY;
    // Without a known duration the progress is 0, which also avoids dividing by zero.
    const double Progress =
        PlaybackDurationSeconds > 0.0 ? SpectrumClamp01(PlaybackCurrentSeconds / PlaybackDurationSeconds) : 0.0;
    const double Hue = std::fmod(0.06 * Phase + (bPlaybackActive ? 0.72 * Progress : 0.0), 1.0);

    Draw::DrawRect(BX1, BYT, BX2, BYB, GLColor(0.0f, 0.0f, 0.0f, 1.0f));
    const std::vector<float> Corners = SpectrumBoxCorners(BX1, BYT, BX2, BYB);
    Draw::DrawPolyline(Corners, GLColor(0.28f, 0.6f, 0.82f, 1.0f), 3.0, true);
    // Set about half a turn from Hue: 0.7 gives 1.22 and wraps to 0.22. fmod keeps the sign of its
    // input, so a negative Phase needs the added 1.
    double Hue2 = std::fmod(Hue + 0.52, 1.0);
    if (Hue2 < 0.0)
        Hue2 += 1.0;
    // Narrower than the fixed outline below it, so that one still shows along the edges.
    Draw::DrawPolyline(Corners, SpectrumHueColour(Hue2), 2.0, true);
    Draw::DrawLine(ProgressorInnerX2 + DeltaX, BYT, ProgressorInnerX2 + DeltaX, BYB, GLColor(0.0f, 0.0f, 0.0f, 1.0f),
                   1.0);

    // The indicators and the control touch GL state themselves: only with a renderer.
    if (!p || !p->pRend)
        return;
    if (GLProgressorWidget* Mode = ActiveProgressor()) {
        Mode->IgnoreGlobalAnimationSpeedMultiplier = true;
        Mode->AnimationSpeed = bPlaybackActive ? kSpectrumIndicatorRate * ProgressorSpeedMultiplier : 0.0;
        // The deltas are already in the coordinates, so zeros are passed to avoid shifting twice.
        Mode->Render(ProgressorInnerX1 + DeltaX, ProgressorInnerYTop + DeltaY, ProgressorInnerX2 + DeltaX,
                     ProgressorInnerYBottom + DeltaY, 0.0, 0.0);
    }
    if (pSpeedScroll)
        pSpeedScroll->Render(SpeedScrollX1 + DeltaX, SpeedScrollYTop + DeltaY, SpeedScrollX2 + DeltaX,
                             SpeedScrollYBottom + DeltaY, 0.0, 0.0);
}

void DIDuroSpectrumAnalyzer::ReportDamage(double DeltaX, double DeltaY) const
{
    Rend* R = p ? p->pRend : nullptr;
    // Without a renderer or with an empty rectangle there is nothing to redraw, so the call does
    // nothing.
    if (R && LX1 < LX2 && LY2 < LY1)
        R->invalidateRectNDC(float(LX1 + DeltaX), float(LY1 + DeltaY), float(LX2 + DeltaX), float(LY2 + DeltaY),
                             RenderDamageReason::Animation);
}
