// The wave editor's view and playback: the plot rectangle and the visible time window, the
// waveform queries of input and drawing, the selection operations, and playback through the
// editor's own deck player with the per-frame synchronisation of the playhead.
//
// Sections, in order: [View], [Waveform queries], [Selection], [Playback]
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "deck/diduro_audio_player.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "video/glwaveedit.h"

namespace {

// Frames after SeekPlaybackTo during which the target is drawn until the player reaches it.
constexpr int kSeekDisplayFrames = 4;
constexpr double kSeekDisplayReachedSec = 0.1;
// The playhead's place in the view while the view follows it.
constexpr double kPlaybackPageFraction = 0.7;

// Index of sample position X clamped to [0, Last]; 0 for NaN.
long long WaveClampedIndex(double X, long long Last)
{
    if (!(X > 0.0))
        return 0;
    if (X >= static_cast<double>(Last))
        return Last;
    return static_cast<long long>(X);
}

double WaveUnitFraction(double F)
{
    return std::isfinite(F) ? std::clamp(F, 0.0, 1.0) : 0.0;
}

float WaveClampedAmplitude(float A)
{
    return std::isnan(A) ? 0.0f : std::clamp(A, -1.0f, 1.0f);
}

} // namespace

// ----
// [View]
// ----

void GLWaveEdit::UpdatePlotRect(bool bApplyActiveWindowDelta)
{
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    int TextH = 12;
    if (p && p->pRend && p->pRend->pTTF) {
        const int Px = FontPx > 0 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : p->pRend->FontSmallerPx;
        TextH = std::max(p->pRend->pTTF->GetCellHeight(Px), 1);
    }
    const double PadX = PaddingPx / W;
    const double PadY = PaddingPx / H;
    const double TabPx = std::max(TextH + 12.0, 26.0);
    const double LabelBand = std::max(BorderWidth + TextH + 12.0, LabelBandPx) / H;
    PlotX1 = LX1 + PadX;
    PlotX2 = LX2 - PadX;
    PlotY1 = LY1 - PadY - 2.0 * TabPx / H;
    PlotY2 = LY2 + PadY + LabelBand;
    if (bApplyActiveWindowDelta) {
        double DeltaX = 0.0, DeltaY = 0.0;
        GetActiveWindowPreviewDelta(DeltaX, DeltaY);
        PlotX1 += DeltaX;
        PlotX2 += DeltaX;
        PlotY1 += DeltaY;
        PlotY2 += DeltaY;
    }
}

void GLWaveEdit::ClampView()
{
    const double D = DurationSec > 0.0 && std::isfinite(DurationSec) ? DurationSec : 0.0;
    const double M = std::max(MinViewSpanSec, 0.01);
    // A view that is not a number (never from the editor itself) starts over at the beginning.
    if (!std::isfinite(ViewStartSec) || !std::isfinite(ViewEndSec))
        ViewStartSec = 0.0, ViewEndSec = M;
    if (M >= D) {
        ViewStartSec = 0.0;
        ViewEndSec = M;
        return;
    }
    const double Span = std::min(D, std::max(ViewEndSec - ViewStartSec, M));
    const double Start = std::min(D - Span, std::max(ViewStartSec, 0.0));
    ViewStartSec = Start;
    ViewEndSec = Start + Span;
}

void GLWaveEdit::FitViewToData()
{
    ViewStartSec = 0.0;
    ViewEndSec = std::max(DurationSec, MinViewSpanSec);
    ClampView();
}

void GLWaveEdit::ZoomAroundTime(double AnchorSec, double Ratio)
{
    if (!std::isfinite(AnchorSec) || !std::isfinite(Ratio))
        return;
    const double Span = std::max(ViewEndSec - ViewStartSec, MinViewSpanSec);
    const double NewSpan = std::max(Ratio * Span, MinViewSpanSec);
    const double F = Span > 1e-9 ? (AnchorSec - ViewStartSec) / Span : 0.5;
    ViewStartSec = AnchorSec - F * NewSpan;
    ViewEndSec = ViewStartSec + NewSpan;
    ClampView();
}

void GLWaveEdit::AlignViewToPlaybackPage(bool bForceSnapToPage)
{
    const double D = std::max(DurationSec, 0.0);
    if (!(D > 0.0))
        return;
    const double Span = std::min(std::max(ViewEndSec - ViewStartSec, MinViewSpanSec), D);
    if (!(Span > 0.0))
        return;
    const double T = std::isfinite(CurrentTimeSec) ? std::clamp(CurrentTimeSec, 0.0, D) : 0.0;
    const double Start = std::min(std::max(D - Span, 0.0), std::max(T - kPlaybackPageFraction * Span, 0.0));
    if (!bForceSnapToPage && std::abs(Start - ViewStartSec) <= 1e-9)
        return;
    ViewStartSec = Start;
    ViewEndSec = Start + Span;
}

double GLWaveEdit::XForTime(double TimeSec) const
{
    if (!(ViewStartSec < ViewEndSec))
        return PlotX1;
    const double F = (TimeSec - ViewStartSec) / std::max(ViewEndSec - ViewStartSec, 1e-9);
    return PlotX1 + (PlotX2 - PlotX1) * WaveUnitFraction(F);
}

double GLWaveEdit::TimeForMouse(double MouseX) const
{
    const double F = (MouseX - PlotX1) / std::max(PlotX2 - PlotX1, 1e-9);
    return ViewStartSec + WaveUnitFraction(F) * (ViewEndSec - ViewStartSec);
}

double GLWaveEdit::DisplayedTimeSec() const
{
    if (CommittedSeekDisplayFrames > 0 && CommittedSeekDisplaySec >= 0.0)
        return CommittedSeekDisplaySec;
    if (ActiveDrag == DragSeek)
        return PreviewTimeSec;
    return CurrentTimeSec;
}

// ----
// [Waveform queries]
// ----

bool GLWaveEdit::HasWaveform() const
{
    if ((bUsePcmFrames && !PcmFrames.empty()) || (bUseExternalPeaks && !ExternalPeaks.empty()))
        return true;
    return HasWaveformProvider ? HasWaveformProvider() : false;
}

bool GLWaveEdit::ExternalRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const
{
    if (bUsePcmFrames && !PcmFrames.empty() && PcmChannels > 0 && PcmSampleRate > 0) {
        const auto Channels = static_cast<std::size_t>(PcmChannels);
        if (PcmFrames.size() < Channels)
            return false;
        const auto Last = static_cast<long long>(PcmFrames.size() / Channels) - 1;
        long long I0 = WaveClampedIndex(std::floor(StartSec * PcmSampleRate), Last);
        long long I1 = WaveClampedIndex(std::ceil(EndSec * PcmSampleRate), Last);
        if (I0 > I1)
            std::swap(I0, I1);
        float Min = 0.0f, Max = 0.0f;
        for (long long I = I0; I <= I1; ++I) {
            const float* Frame = PcmFrames.data() + static_cast<std::size_t>(I) * Channels;
            float Sum = 0.0f;
            for (std::size_t C = 0; C < Channels; ++C)
                Sum += Frame[C];
            const float Mono = Sum / static_cast<float>(Channels);
            Min = std::min(Min, Mono);
            Max = std::max(Max, Mono);
        }
        MinOut = WaveClampedAmplitude(Min);
        MaxOut = WaveClampedAmplitude(Max);
        return true;
    }
    if (bUseExternalPeaks) {
        if (ExternalPeaks.empty() || !(DurationSec > 0.0))
            return false;
        const auto N = static_cast<long long>(ExternalPeaks.size());
        const double D = std::max(DurationSec, 1e-9);
        const double F0 = WaveUnitFraction(StartSec / D), F1 = WaveUnitFraction(EndSec / D);
        long long I0 = std::min(static_cast<long long>(std::floor(F0 * static_cast<double>(N))), N - 1);
        long long I1 = std::min(static_cast<long long>(std::ceil(F1 * static_cast<double>(N))), N - 1);
        if (I0 > I1)
            std::swap(I0, I1);
        float Peak = 0.0f;
        for (long long I = I0; I <= I1; ++I) {
            const float A = std::abs(ExternalPeaks[static_cast<std::size_t>(I)]);
            if (A > Peak) // NaN never wins
                Peak = A;
        }
        Peak = std::min(Peak, 1.0f);
        MinOut = -Peak;
        MaxOut = Peak;
        return true;
    }
    return false;
}

bool GLWaveEdit::ExternalLodForSpan(double StartSec, double EndSec, int TargetSamples,
                                    std::vector<WaveSample>& OutSamples) const
{
    OutSamples.clear();
    if (!bUseExternalPeaks || ExternalPeaks.empty() || !(DurationSec > 0.0) || TargetSamples < 1)
        return false;
    const double Span = std::max(EndSec - StartSec, 1e-9);
    for (int I = 0; I < TargetSamples; ++I) {
        const double A = StartSec + Span * I / TargetSamples;
        const double B = StartSec + Span * (I + 1) / TargetSamples;
        double Min = 0.0, Max = 0.0;
        if (ExternalRangeForSpan(A, B, Min, Max))
            OutSamples.push_back({(A + B) / 2.0, Min, Max});
    }
    return !OutSamples.empty();
}

bool GLWaveEdit::WaveformRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const
{
    if (ExternalRangeForSpan(StartSec, EndSec, MinOut, MaxOut))
        return true;
    if (WaveformRangeProvider) {
        float Min = 0.0f, Max = 0.0f;
        if (WaveformRangeProvider(StartSec, EndSec, Min, Max)) {
            Min = WaveClampedAmplitude(Min);
            Max = WaveClampedAmplitude(Max);
            if (Min > Max)
                std::swap(Min, Max);
            MinOut = Min;
            MaxOut = Max;
            return true;
        }
    }
    if (WaveformPeakProvider) {
        const float Peak = WaveformPeakProvider(StartSec, EndSec);
        const double Clamped = std::isnan(Peak) ? 0.0 : std::clamp(static_cast<double>(Peak), 0.0, 1.0);
        MinOut = -Clamped;
        MaxOut = Clamped;
        return true;
    }
    return false;
}

double GLWaveEdit::WaveformPeakForSpan(double StartSec, double EndSec) const
{
    double Min = 0.0, Max = 0.0;
    if (!WaveformRangeForSpan(StartSec, EndSec, Min, Max))
        return -1.0;
    return std::max(std::abs(Min), std::abs(Max));
}

void GLWaveEdit::InvalidateWaveCaches() { bRenderSamplesValid = false; }

// ----
// [Selection]
// ----

bool GLWaveEdit::HasSelection() const { return std::abs(SelectionEndValueSec - SelectionStartValueSec) > 1e-6; }

double GLWaveEdit::SelectionStartSec() const { return std::min(SelectionStartValueSec, SelectionEndValueSec); }

double GLWaveEdit::SelectionEndSec() const { return std::max(SelectionStartValueSec, SelectionEndValueSec); }

void GLWaveEdit::SetHostedSelection(double StartSeconds, double EndSeconds)
{
    if (!std::isfinite(StartSeconds) || !std::isfinite(EndSeconds))
        return;
    SelectionStartValueSec = ClampToDuration(std::min(StartSeconds, EndSeconds));
    SelectionEndValueSec = ClampToDuration(std::max(StartSeconds, EndSeconds));
    InvalidateWaveCaches();
}

void GLWaveEdit::ClearSelection(bool bEmitSignal)
{
    const bool bHad = HasSelection();
    SelectionStartValueSec = SelectionEndValueSec = 0.0;
    if (bHad && bEmitSignal)
        EmitSelectionChanged();
}

void GLWaveEdit::EmitSelectionChanged()
{
    if (HasSelection())
        SignalSelectionChanged.emit(SelectionStartSec(), SelectionEndSec());
    else
        SignalSelectionChanged.emit(0.0, 0.0);
}

// ----
// [Playback]
// ----

double GLWaveEdit::ClampToDuration(double T) const
{
    const double D = DurationSec > 0.0 ? DurationSec : 0.0;
    return T > 0.0 ? std::min(T, D) : 0.0;
}

bool GLWaveEdit::StartPlayback(double StartSec, std::string* ErrorMessage)
{
    if (!bUsePcmFrames || PcmFrames.empty() || PcmSampleRate <= 0 || PcmChannels <= 0) {
        if (ErrorMessage)
            *ErrorMessage = "No decoded PCM audio available for playback.";
        return false;
    }
    if (!AudioPlayer)
        AudioPlayer = std::make_unique<DIDuroAudioPlayer>();
    const double Start = ClampToDuration(StartSec);
    // The player gets its own copy, so later edits never touch what its thread reads.
    if (!AudioPlayer->PlayPcm(PcmFrames, PcmSampleRate, PcmChannels, Start, ErrorMessage))
        return false;
    CommittedSeekDisplayFrames = 0;
    CommittedSeekDisplaySec = -1.0;
    CurrentTimeSec = PreviewTimeSec = Start;
    AlignViewToPlaybackPage(false);
    return true;
}

bool GLWaveEdit::PlayFromCurrentPosition(std::string* ErrorMessage) { return StartPlayback(CurrentTimeSec, ErrorMessage); }

bool GLWaveEdit::PlaySelectionOrCurrent(std::string* ErrorMessage)
{
    return StartPlayback(HasSelection() ? SelectionStartSec() : CurrentTimeSec, ErrorMessage);
}

void GLWaveEdit::TogglePlayback(std::string* ErrorMessage)
{
    if (!AudioPlayer || !AudioPlayer->IsPlaying()) {
        PlayFromCurrentPosition(ErrorMessage);
        return;
    }
    AudioPlayer->TogglePaused();
    if (AudioPlayer->IsPlaying() && !AudioPlayer->IsPaused())
        AlignViewToPlaybackPage(false);
}

void GLWaveEdit::PausePlayback()
{
    if (AudioPlayer)
        AudioPlayer->SetPaused(true);
}

void GLWaveEdit::StopPlayback()
{
    if (AudioPlayer)
        AudioPlayer->Stop();
    CommittedSeekDisplayFrames = 0;
    CurrentTimeSec = PreviewTimeSec = 0.0;
    CommittedSeekDisplaySec = -1.0;
}

void GLWaveEdit::SeekPlaybackTo(double TargetSeconds)
{
    const double T = ClampToDuration(TargetSeconds);
    CommittedSeekDisplayFrames = kSeekDisplayFrames;
    CommittedSeekDisplaySec = CurrentTimeSec = PreviewTimeSec = T;
    if (AudioPlayer && AudioPlayer->IsPlaying())
        AudioPlayer->SeekToSeconds(T);
}

void GLWaveEdit::SeekPlaybackRelative(double DeltaSeconds) { SeekPlaybackTo(CurrentTimeSec + DeltaSeconds); }

bool GLWaveEdit::IsPlaybackActive() const { return AudioPlayer && AudioPlayer->IsPlaying(); }

bool GLWaveEdit::IsPlaybackPaused() const { return AudioPlayer && AudioPlayer->IsPaused(); }

void GLWaveEdit::SyncPlaybackState()
{
    // 1. The player's position while it plays.
    const bool bWasPlaying = AudioPlayer && AudioPlayer->IsPlaying();
    if (bWasPlaying)
        CurrentTimeSec = ClampToDuration(AudioPlayer->CurrentSeconds());
    // 2. A host-driven view takes duration and time from its providers.
    if (!bUsePcmFrames && !bUseExternalPeaks) {
        if (DurationProvider) {
            const double D = DurationProvider();
            DurationSec = std::isfinite(D) ? std::max(D, 0.0) : 0.0;
        }
        if (CurrentTimeProvider)
            CurrentTimeSec = ClampToDuration(CurrentTimeProvider());
    }
    // 3. A seek or selection drag ends with the button.
    const Mouse* Pointer = p ? p->pMouse : nullptr;
    if (!Pointer || (!Pointer->pButton[0] && !Pointer->pPrevButton[0]))
        if (ActiveDrag == DragSeek || ActiveDrag == DragSelect)
            ActiveDrag = DragNone;
    // 4. The committed seek shows until the position gets there, or its frames run out.
    if (CommittedSeekDisplayFrames > 0 && CommittedSeekDisplaySec >= 0.0) {
        if (std::abs(CurrentTimeSec - CommittedSeekDisplaySec) <= kSeekDisplayReachedSec ||
            --CommittedSeekDisplayFrames <= 0) {
            CommittedSeekDisplayFrames = 0;
            CommittedSeekDisplaySec = -1.0;
        }
    }
    // 5.
    if (ActiveDrag != DragSeek)
        PreviewTimeSec = CurrentTimeSec;
    // 6. The first frame shows the whole document.
    if (!bViewInitialized) {
        FitViewToData();
        bViewInitialized = true;
    }
    // 7.
    if (bWasPlaying && !AudioPlayer->IsPaused())
        AlignViewToPlaybackPage(false);
    // 8.
    ClampView();
    if (HasSelection()) {
        SelectionStartValueSec = ClampToDuration(SelectionStartValueSec);
        SelectionEndValueSec = ClampToDuration(SelectionEndValueSec);
    }
}
