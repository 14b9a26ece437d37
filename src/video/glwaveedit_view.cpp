// The wave editor's view and playback: the plot rectangle and the visible time window, the
// waveform queries of input and drawing, the selection operations, playback through the
// editor's own deck player with the per-frame synchronisation of the playhead, the pointer
// and key input, and the drawing.
//
// Sections, in order: [View], [Waveform queries], [Selection], [Playback], [Hit tests],
// [Pointer], [Keys], [Time texts], [Drawing]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "deck/diduro_audio_player.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "video/glwaveedit.h"
#include "widgets/glbutton.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

namespace {

// Frames after SeekPlaybackTo during which the target is drawn until the player reaches it.
constexpr int kSeekDisplayFrames = 4;
// Seconds between the player's position and a committed seek target at which SyncPlaybackState
// counts the target as reached and drops it in favour of the real position.
constexpr double kSeekDisplayReachedSec = 0.1;
// The playhead's place in the view while the view follows it.
constexpr double kPlaybackPageFraction = 0.7;

// Index of sample position X clamped to [0, Last]; 0 for NaN.
long long WaveClampedIndex(double X, long long Last)
{
    // The negated test also catches NaN, since every comparison with NaN is false. Together with
    // the upper test it keeps the cast below in range; converting an out-of-range double to an
    // integer is undefined.
    if (!(X > 0.0))
        return 0;
    if (X >= static_cast<double>(Last))
        return Last;
    return static_cast<long long>(X);
}

// Maps a position to 0 .. 1 for the time and pixel conversions. A value that is not finite gives
// 0, so even plus infinity lands on the left edge, not the right one.
double WaveUnitFraction(double F)
{
    return std::isfinite(F) ? std::clamp(F, 0.0, 1.0) : 0.0;
}

// NaN is tested first because std::clamp would hand it straight back. Infinite amplitudes need no
// such test: the clamp turns them into -1 or 1.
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
    // At least 1 in both directions, because every pixel measure below is divided by the screen
    // size. Without a core the rectangle is still computed, on a screen of 1 by 1.
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    int TextH = 12;
    if (p && p->pRend && p->pRend->pTTF) {
        const int Px = FontPx > 0 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : p->pRend->FontSmallerPx;
        TextH = std::max(p->pRend->pTTF->GetCellHeight(Px), 1);
    }
    // NDC spans 2 units over the screen, so a pixel value divided by W or H without the factor 2
    // covers half that many pixels: a PaddingPx of 8 is 4 pixels on screen. The label band below
    // is scaled the same way, while the tab strip carries the factor 2.
    const double PadX = PaddingPx / W;
    const double PadY = PaddingPx / H;
    const double TabPx = std::max(TextH + 12.0, 26.0);
    const double LabelBand = std::max(BorderWidth + TextH + 12.0, LabelBandPx) / H;
    PlotX1 = LX1 + PadX;
    PlotX2 = LX2 - PadX;
    // With H 1000 and a 12 px cell the strip is max(24, 26) = 26 px, or 0.052, and the padding
    // 0.008, so the plot starts 0.06 (30 px) below the widget's top. The strip is taken off
    // whether or not a document is open.
    PlotY1 = LY1 - PadY - 2.0 * TabPx / H;
    PlotY2 = LY2 + PadY + LabelBand;
    // Input asks for the moved rectangle, so hit tests follow a window that is being dragged.
    // Render passes false and adds its own delta while drawing; the fields hold whichever form was
    // computed last, so each user calls this first.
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
    // An unusable duration counts as 0, which leads to the short-document case below. The least
    // span is held at 0.01 s even when MinViewSpanSec is set lower, so the view cannot collapse to
    // nothing.
    const double D = DurationSec > 0.0 && std::isfinite(DurationSec) ? DurationSec : 0.0;
    const double M = std::max(MinViewSpanSec, 0.01);
    // A view that is not a number (never from the editor itself) starts over at the beginning.
    if (!std::isfinite(ViewStartSec) || !std::isfinite(ViewEndSec))
        ViewStartSec = 0.0, ViewEndSec = M;
    // A document shorter than the least span is shown from 0 with empty time after it: 0.05 s of
    // audio with a least span of 0.1 gives the view 0 .. 0.1, so view times may lie beyond the
    // duration.
    if (M >= D) {
        ViewStartSec = 0.0;
        ViewEndSec = M;
        return;
    }
    // The span is settled before the start, as the start's upper bound D - Span depends on it. A
    // view hanging over the end is moved, not cut: with D 10, a view of 8 .. 12 keeps its span of
    // 4 and becomes 6 .. 10.
    const double Span = std::min(D, std::max(ViewEndSec - ViewStartSec, M));
    const double Start = std::min(D - Span, std::max(ViewStartSec, 0.0));
    ViewStartSec = Start;
    ViewEndSec = Start + Span;
}

void GLWaveEdit::FitViewToData()
{
    ViewStartSec = 0.0;
    // The least span stands in for a duration of 0, so an empty document still gets a view with a
    // width that times can be mapped to.
    ViewEndSec = std::max(DurationSec, MinViewSpanSec);
    ClampView();
}

// Keeps the anchor at the same fraction of the view while the span is multiplied by Ratio. View 0
// .. 10, anchor 4, ratio 0.5: the anchor sits at 0.4, the new span is 5, so the view becomes 2 ..
// 7 and 4 is again at 0.4. ClampView may then move the view at the ends of the document, and the
// anchor with it.
void GLWaveEdit::ZoomAroundTime(double AnchorSec, double Ratio)
{
    if (!std::isfinite(AnchorSec) || !std::isfinite(Ratio))
        return;
    const double Span = std::max(ViewEndSec - ViewStartSec, MinViewSpanSec);
    // The lower bound also absorbs a ratio of zero or below, which ends at the least span instead
    // of an inverted view.
    const double NewSpan = std::max(Ratio * Span, MinViewSpanSec);
    const double F = Span > 1e-9 ? (AnchorSec - ViewStartSec) / Span : 0.5;
    ViewStartSec = AnchorSec - F * NewSpan;
    ViewEndSec = ViewStartSec + NewSpan;
    ClampView();
}

// Scrolls the view so that the current time stands at kPlaybackPageFraction of it, except near the
// ends of the document. With a duration of 100 and a span of 10, time 50 gives 43 .. 53, time 5
// gives 0 .. 10 and time 98 gives 90 .. 100. The span is kept unless it exceeds the duration.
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
    // A start that has not moved leaves both fields as they are; the flag merely skips this
    // shortcut and does not change the computed place.
    if (!bForceSnapToPage && std::abs(Start - ViewStartSec) <= 1e-9)
        return;
    ViewStartSec = Start;
    ViewEndSec = Start + Span;
}

double GLWaveEdit::XForTime(double TimeSec) const
{
    // An empty, inverted or NaN view has no scale, so each time maps to the left edge.
    if (!(ViewStartSec < ViewEndSec))
        return PlotX1;
    const double F = (TimeSec - ViewStartSec) / std::max(ViewEndSec - ViewStartSec, 1e-9);
    return PlotX1 + (PlotX2 - PlotX1) * WaveUnitFraction(F);
}

// The inverse of XForTime, limited to the view: a pointer left or right of the plot reads the
// view's start or end, so a drag past the edge stops there. The result can exceed the duration
// when a short document is shown in a wider view.
double GLWaveEdit::TimeForMouse(double MouseX) const
{
    const double F = (MouseX - PlotX1) / std::max(PlotX2 - PlotX1, 1e-9);
    return ViewStartSec + WaveUnitFraction(F) * (ViewEndSec - ViewStartSec);
}

double GLWaveEdit::DisplayedTimeSec() const
{
    // A committed seek outranks the drag preview and the current time, so the playhead does not
    // jump back to the old position while the player or the host is still catching up.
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
    // Samples or peaks of the editor's own settle the answer without asking the host. A flag
    // without data behind it does not count, and the provider is then asked.
    if ((bUsePcmFrames && !PcmFrames.empty()) || (bUseExternalPeaks && !ExternalPeaks.empty()))
        return true;
    return HasWaveformProvider ? HasWaveformProvider() : false;
}

// Smallest and largest amplitude of a time span from the editor's own data, decoded samples before
// the supplied peaks. Both outputs are written on success alone; on false they keep their values
// and WaveformRangeForSpan goes on to the host's providers.
bool GLWaveEdit::ExternalRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const
{
    if (bUsePcmFrames && !PcmFrames.empty() && PcmChannels > 0 && PcmSampleRate > 0) {
        const auto Channels = static_cast<std::size_t>(PcmChannels);
        if (PcmFrames.size() < Channels)
            return false;
        const auto Last = static_cast<long long>(PcmFrames.size() / Channels) - 1;
        // Floor and ceil widen the span to whole frames, and the last index is included, so a span
        // shorter than one frame still reads something: 0.00001 .. 0.00002 s at 48000 Hz is 0.48
        // .. 0.96 and reads frames 0 and 1.
        long long I0 = WaveClampedIndex(std::floor(StartSec * PcmSampleRate), Last);
        long long I1 = WaveClampedIndex(std::ceil(EndSec * PcmSampleRate), Last);
        if (I0 > I1)
            std::swap(I0, I1);
        // Starting from 0 makes the range include the centre line: samples between 0.2 and 0.5
        // report 0 .. 0.5, so the drawn shape stays attached to the middle of the plot.
        float Min = 0.0f, Max = 0.0f;
        for (long long I = I0; I <= I1; ++I) {
            const float* Frame = PcmFrames.data() + static_cast<std::size_t>(I) * Channels;
            float Sum = 0.0f;
            for (std::size_t C = 0; C < Channels; ++C)
                Sum += Frame[C];
            // The channels are averaged, not maximised: 0.5 on the left with -0.5 on the right
            // draws as silence.
            const float Mono = Sum / static_cast<float>(Channels);
            // The running value has to stay the first argument: std::min and std::max return their
            // first argument when the comparison fails, so a NaN sample is passed over.
            Min = std::min(Min, Mono);
            Max = std::max(Max, Mono);
        }
        MinOut = WaveClampedAmplitude(Min);
        MaxOut = WaveClampedAmplitude(Max);
        return true;
    }
    if (bUseExternalPeaks) {
        // The peaks carry no times of their own; they are spread evenly over the duration, so
        // without a duration they cannot be placed.
        if (ExternalPeaks.empty() || !(DurationSec > 0.0))
            return false;
        const auto N = static_cast<long long>(ExternalPeaks.size());
        const double D = std::max(DurationSec, 1e-9);
        const double F0 = WaveUnitFraction(StartSec / D), F1 = WaveUnitFraction(EndSec / D);
        // With 100 peaks over 10 s, a span of 2 .. 2.25 s covers indices 20 to 23. A fraction of
        // exactly 1 would give index N, one past the end, hence the limit to N - 1.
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
        // Values above full scale, infinity included, are drawn as 1. A peak is an absolute
        // amplitude, so the range is mirrored around the centre.
        Peak = std::min(Peak, 1.0f);
        MinOut = -Peak;
        MaxOut = Peak;
        return true;
    }
    return false;
}

// Splits a span into equal buckets of the peak curve. Documents with decoded samples alone get
// false here and are reduced by the loop in ReduceWaveform. With both sources present each bucket
// still comes from the samples, because ExternalRangeForSpan prefers them.
bool GLWaveEdit::ExternalLodForSpan(double StartSec, double EndSec, int TargetSamples,
                                    std::vector<WaveSample>& OutSamples) const
{
    OutSamples.clear();
    if (!bUseExternalPeaks || ExternalPeaks.empty() || !(DurationSec > 0.0) || TargetSamples < 1)
        return false;
    const double Span = std::max(EndSec - StartSec, 1e-9);
    for (int I = 0; I < TargetSamples; ++I) {
        // Both borders are computed from the index instead of adding a width repeatedly, so no
        // rounding error builds up and one bucket ends exactly where the next begins.
        const double A = StartSec + Span * I / TargetSamples;
        const double B = StartSec + Span * (I + 1) / TargetSamples;
        double Min = 0.0, Max = 0.0;
        if (ExternalRangeForSpan(A, B, Min, Max))
            OutSamples.push_back({(A + B) / 2.0, Min, Max});
    }
    return !OutSamples.empty();
}

// Asks the sources in order of detail: the editor's own data, the host's range provider, then its
// peak provider. The outputs stay untouched when none of them answers.
bool GLWaveEdit::WaveformRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const
{
    if (ExternalRangeForSpan(StartSec, EndSec, MinOut, MaxOut))
        return true;
    if (WaveformRangeProvider) {
        float Min = 0.0f, Max = 0.0f;
        if (WaveformRangeProvider(StartSec, EndSec, Min, Max)) {
            // The host's numbers are treated as outside data: NaN becomes 0, the rest is limited
            // to -1 .. 1, and a reversed pair is put in order so that callers can rely on MinOut
            // <= MaxOut.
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
        // This provider has no way to report failure, so its answer counts as data: NaN or a
        // negative peak becomes silence.
        const double Clamped = std::isnan(Peak) ? 0.0 : std::clamp(static_cast<double>(Peak), 0.0, 1.0);
        MinOut = -Clamped;
        MaxOut = Clamped;
        return true;
    }
    return false;
}

// The larger deflection of the span. -1 means that no source answered, as opposed to 0 for
// silence; the hover text leaves out the amplitude for it.
double GLWaveEdit::WaveformPeakForSpan(double StartSec, double EndSec) const
{
    double Min = 0.0, Max = 0.0;
    if (!WaveformRangeForSpan(StartSec, EndSec, Min, Max))
        return -1.0;
    return std::max(std::abs(Min), std::abs(Max));
}

// ReduceWaveform recognises its cached result by view, width and sample count, not by the audio
// behind it. A change of the data under an unchanged view therefore has to come through here, or
// the old waveform goes on being drawn.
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
    // The clamp uses the duration known at this moment. While DurationSec is still 0 both ends
    // become 0, which counts as no selection.
    SelectionStartValueSec = ClampToDuration(std::min(StartSeconds, EndSeconds));
    SelectionEndValueSec = ClampToDuration(std::max(StartSeconds, EndSeconds));
    InvalidateWaveCaches();
}

void GLWaveEdit::ClearSelection(bool bEmitSignal)
{
    // Read before the ends are reset, as HasSelection is false afterwards. Clearing when nothing
    // was selected emits no signal.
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
    // Both comparisons are false for NaN, so a NaN duration counts as 0 and a NaN time becomes 0.
    // An infinite time is brought down to the duration.
    const double D = DurationSec > 0.0 ? DurationSec : 0.0;
    return T > 0.0 ? std::min(T, D) : 0.0;
}

bool GLWaveEdit::StartPlayback(double StartSec, std::string* ErrorMessage)
{
    // Supplied peaks are not audio, so a document that has a waveform to show can still be refused
    // here.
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
    // The editor's state changes after the player has accepted the samples, so a failed start
    // leaves the playhead and a pending seek as they were. Dropping the pending seek lets
    // DisplayedTimeSec show the new start at once.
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
    // With nothing playing the toggle is a fresh start from the playhead, handing the player the
    // samples as they are now. Otherwise the running playback is paused or resumed with the copy
    // it was given.
    if (!AudioPlayer || !AudioPlayer->IsPlaying()) {
        PlayFromCurrentPosition(ErrorMessage);
        return;
    }
    AudioPlayer->TogglePaused();
    // The view is realigned after a resume; pausing leaves it where the user sees it.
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
    // The reset applies without a player too. The pending seek has to go with the time, or
    // DisplayedTimeSec would go on showing the old target instead of the start.
    CommittedSeekDisplayFrames = 0;
    CurrentTimeSec = PreviewTimeSec = 0.0;
    CommittedSeekDisplaySec = -1.0;
}

// Also works with nothing playing: the time is then simply where the next PlayFromCurrentPosition
// begins. During playback SyncPlaybackState soon overwrites CurrentTimeSec with the player's
// position, and the committed target keeps the playhead steady until that position catches up.
void GLWaveEdit::SeekPlaybackTo(double TargetSeconds)
{
    const double T = ClampToDuration(TargetSeconds);
    CommittedSeekDisplayFrames = kSeekDisplayFrames;
    CommittedSeekDisplaySec = CurrentTimeSec = PreviewTimeSec = T;
    if (AudioPlayer && AudioPlayer->IsPlaying())
        AudioPlayer->SeekToSeconds(T);
}

// The sum may leave the document, as SeekPlaybackTo clamps it: 5 s back from 3 s lands on 0.
void GLWaveEdit::SeekPlaybackRelative(double DeltaSeconds) { SeekPlaybackTo(CurrentTimeSec + DeltaSeconds); }

bool GLWaveEdit::IsPlaybackActive() const { return AudioPlayer && AudioPlayer->IsPlaying(); }

bool GLWaveEdit::IsPlaybackPaused() const { return AudioPlayer && AudioPlayer->IsPaused(); }

void GLWaveEdit::SyncPlaybackState()
{
    // 1. The player's position while it plays.
    const bool bWasPlaying = AudioPlayer && AudioPlayer->IsPlaying();
    // The player's position replaces the current time before anything below reads it; the
    // committed seek, the preview and the scrolling view all depend on it.
    if (bWasPlaying)
        CurrentTimeSec = ClampToDuration(AudioPlayer->CurrentSeconds());
    // 2. A host-driven view takes duration and time from its providers.
    if (!bUsePcmFrames && !bUseExternalPeaks) {
        // The duration is taken before the time, because ClampToDuration limits the time by it. In
        // the other order a growing host duration would cut the time at the old length.
        if (DurationProvider) {
            const double D = DurationProvider();
            DurationSec = std::isfinite(D) ? std::max(D, 0.0) : 0.0;
        }
        if (CurrentTimeProvider)
            CurrentTimeSec = ClampToDuration(CurrentTimeProvider());
    }
    // 3. A seek or selection drag ends with the button.
    const Mouse* Pointer = p ? p->pMouse : nullptr;
    // The previous state is tested as well: in the frame of the release it is still down, and
    // MouseProcessing, which calls this first, needs the drag alive to commit the seek. What ends
    // here is a drag whose release was not handled.
    if (!Pointer || (!Pointer->pButton[0] && !Pointer->pPrevButton[0]))
        if (ActiveDrag == DragSeek || ActiveDrag == DragSelect)
            ActiveDrag = DragNone;
    // 4. The committed seek shows until the position gets there, or its frames run out.
    if (CommittedSeekDisplayFrames > 0 && CommittedSeekDisplaySec >= 0.0) {
        // The countdown runs only while the target has not been reached. It falls once per call,
        // and both MouseProcessing and Render make one, so a count of 4 lasts at most four calls.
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
        // Done after the providers have been read, since the fit needs the duration. The flag
        // keeps later calls from undoing the user's zoom.
        FitViewToData();
        bViewInitialized = true;
    }
    // 7.
    if (bWasPlaying && !AudioPlayer->IsPaused())
        AlignViewToPlaybackPage(false);
    // 8.
    ClampView();
    // An edit or a host can shorten the document under the selection, and a selection drag in a
    // view wider than the document can pass its end. The ends are pulled back without a signal,
    // and a selection lying wholly beyond the end collapses to none.
    if (HasSelection()) {
        SelectionStartValueSec = ClampToDuration(SelectionStartValueSec);
        SelectionEndValueSec = ClampToDuration(SelectionEndValueSec);
    }
}

// ----
// [Hit tests]
// ----

namespace {

// Pointer seek drags closer than this to the press keep the pressed time.
constexpr double kWaveSeekSlopPx = 4.0;
// How long a seek made with the pointer holds the playhead when the host carries it out. For
// decoded samples SeekPlaybackTo replaces this count with its own shorter one.
constexpr int kWavePointerSeekFrames = 12;
// The grab distance of a selection edge, in pixels, with a least value in seconds for views zoomed
// far in.
constexpr double kWaveEdgeGrabPx = 10.0, kWaveEdgeGrabMinSec = 0.02;
// NDC, not pixels: 0.18 by 0.1 is 9 percent of the screen's width and 5 percent of its height,
// whatever the resolution or text size.
constexpr double kWaveTabMenuW = 0.18, kWaveTabMenuH = 0.1;
constexpr double kWaveCloseMarginPx = 6.0;
// Between a tab's title and the tab's left edge or its close box.
constexpr double kWaveTabTitleGapPx = 2.0;
// The tab bar ends this far (in H-relative units, 4 px) above the plot.
constexpr double kWaveTabGapUnits = 8.0;
constexpr int kWaveEdgeCursor = Tarvik::CursorResizeLeft; // 5
constexpr int kWavePlotCursor = Tarvik::CursorMove;       // 11

// Both results are at least 1, so callers can divide by them without a test of their own.
void WaveScreenPx(double& W, double& H)
{
    W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
}

void WaveClaimPointer(int CursorKind)
{
    if (p && p->pTarvik)
        p->pTarvik->SetChildWindowCursorAndMarkProcessed(CursorKind);
}

void WaveMarkProcessed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

void WaveClearAppFocus()
{
    if (p && p->pTarvik)
        p->pTarvik->ClearWindowFocus();
}

// MouseProcessing polls the pointer and is handed no modifiers, so Shift is read from SDL's
// current keyboard state.
bool WaveShiftHeld()
{
    return (sdl_compat::SDL_GetModState() & sdl_compat::SDL_KMOD_SHIFT) != 0;
}

} // namespace

bool GLWaveEdit::IsInsidePlot(double X, double Y) const
{
    return PlotX1 <= X && X <= PlotX2 && PlotY2 <= Y && Y <= PlotY1;
}

bool GLWaveEdit::IsInsideTabBar(double X, double Y) const
{
    // The strip's space is reserved even without documents, but there is no tab in it to hit.
    if (Documents.empty())
        return false;
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const double PadX = PaddingPx / W, PadY = PaddingPx / H;
    // The lower border is derived from PlotY1, so UpdatePlotRect has to run before this test. Y
    // grows upwards, hence the lower border comes first.
    return LX1 + PadX <= X && X <= LX2 - PadX && PlotY1 + kWaveTabGapUnits / H <= Y && Y <= LY1 - PadY;
}

int GLWaveEdit::HitTestDocumentTab(double X, double Y) const
{
    if (!IsInsideTabBar(X, Y))
        return -1;
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const int N = static_cast<int>(Documents.size());
    const double Left = LX1 + PaddingPx / W;
    const double TabW = std::max((LX2 - PaddingPx / W - Left) / N, 1e-9);
    // The tabs share the bar equally. Three tabs on a bar 0.6 wide are 0.2 each, so an offset of
    // 0.45 gives tab 2; the bar's right edge itself would give 3, which the clamp brings back to
    // the last tab.
    return std::clamp(static_cast<int>(std::floor((X - Left) / TabW)), 0, N - 1);
}

// Finds the tab first and then tests X against the box at its right end; the box takes the whole
// height of the bar. It lies inside its tab, so a caller has to ask here before HitTestDocumentTab
// or a click on the box would merely activate the tab.
int GLWaveEdit::HitTestDocumentTabClose(double X, double Y) const
{
    const int I = HitTestDocumentTab(X, Y);
    const int N = static_cast<int>(Documents.size());
    if (I < 0 || I >= N)
        return -1;
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const double Left = LX1 + PaddingPx / W;
    const double TabW = std::max((LX2 - PaddingPx / W - Left) / N, 1e-9);
    const double TabRight = I == N - 1 ? LX2 - PaddingPx / W : Left + (I + 1) * TabW;
    const double BoxRight = TabRight - 2.0 * kWaveCloseMarginPx / W;
    const double SizePx = std::min(18.0, std::max(10.0, 0.16 * (PlotY1 - PlotY2) * H));
    const double BoxLeft = BoxRight - SizePx * 2.0 / H; // the vertical scale, as drawn
    return BoxLeft <= X && X <= BoxRight ? I : -1;
}

double GLWaveEdit::SelectionEdgeHitToleranceSec() const
{
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const double PlotPx = std::max(std::abs(PlotX2 - PlotX1) * W / 2.0, 1.0);
    // Seconds per pixel times the grab distance. A view of 10 s on 1000 px gives 0.1 s; a view of
    // 1 s would give 0.01 and is raised to 0.02.
    return std::max(std::max(ViewEndSec - ViewStartSec, 1e-9) / PlotPx * kWaveEdgeGrabPx, kWaveEdgeGrabMinSec);
}

void GLWaveEdit::OpenTabMenu(double X, double Y, int TabIndex)
{
    if (TabIndex < 0 || TabIndex >= static_cast<int>(Documents.size()))
        return;
    // X and Y become the menu's top left corner; it extends right and down from there. The index
    // refers to the list as it stands now and is used when the item is clicked.
    bTabMenuOpen = true;
    TabMenuDocumentIndex = TabIndex;
    TabMenuX = X;
    TabMenuY = Y;
}

bool GLWaveEdit::IsInsideTabMenu(double X, double Y) const
{
    return bTabMenuOpen && TabMenuX <= X && X <= TabMenuX + kWaveTabMenuW && TabMenuY - kWaveTabMenuH <= Y &&
           Y <= TabMenuY;
}

// The menu has a single item, so its whole box is item 0.
int GLWaveEdit::HitTestTabMenuItem(double X, double Y) const { return IsInsideTabMenu(X, Y) ? 0 : -1; }

// ----
// [Pointer]
// ----

void GLWaveEdit::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // Comes first because it may scroll or clamp the view and end stale drags, and the times read
    // from the pointer below depend on both. The plot rectangle follows, before the first hit
    // test.
    SyncPlaybackState();
    // Without a laid-out area there is nothing to point at, so a drag is dropped rather than
    // resumed when the area returns.
    if (LX2 <= LX1 || LY1 <= LY2) {
        ActiveDrag = DragNone;
        bHover = false;
        return;
    }
    UpdatePlotRect(true);
    const Mouse* Pointer = p ? p->pMouse : nullptr;
    if (!Pointer)
        return;
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const double Mx = Pointer->X3D, My = Pointer->Y3D;
    // There are no press or release events here: a press is a button down now and up in the
    // previous state, a release the reverse.
    const bool bLeft = Pointer->pButton[0], bLeftBefore = Pointer->pPrevButton[0];
    const bool bMiddle = Pointer->pButton[1], bMiddleBefore = Pointer->pPrevButton[1];
    bHover = IsInsidePlot(Mx, My);
    // Outside the plot the hover time and peak keep their last values; a paste without a selection
    // relies on that time.
    if (bHover) {
        HoverTimeSec = TimeForMouse(Mx);
        // The amplitude under the pointer is the peak over a 300th of the view, at least 1 ms: a
        // view of 30 s looks at 0.1 s from the pointer on.
        HoverPeak = WaveformPeakForSpan(HoverTimeSec,
                                        HoverTimeSec + std::max((ViewEndSec - ViewStartSec) / 300.0, 0.001));
    }
    const double Tolerance = SelectionEdgeHitToleranceSec();
    // The pointer is compared with the press each time, not latched: coming back to within the
    // slop gives the pressed time again. A slightly shaky click therefore seeks to the time
    // pressed.
    const auto SeekTime = [&] {
        // The epsilon keeps a move of exactly 4 pixels (a sum of pixel centres) inside.
        return std::abs(Mx - DragAnchorMouseX) > kWaveSeekSlopPx * 2.0 / W + 1e-9 ? TimeForMouse(Mx) : DragAnchorTimeSec;
    };
    // Decoded samples are sought in the editor's own player. Without them, also for a document of
    // supplied peaks, the target goes to the host.
    const auto CommitSeek = [&](double T) {
        if (bUsePcmFrames)
            SeekPlaybackTo(T);
        else
            SignalSeekCommitted.emit(T);
    };

    // Presses.
    if (bLeft && !bLeftBefore && bHover) {
        // Focus is cleared before the flag is set, so the clearing cannot take away what this
        // press has just given.
        WaveClearAppFocus();
        bHasFocus = true;
        if (WaveShiftHeld()) {
            // The start is tested first and wins when both edges are in reach: with a selection of
            // 2 .. 2.05 and a tolerance of 0.1, a press at 2.05 grabs the start.
            if (HasSelection() && std::abs(HoverTimeSec - SelectionStartSec()) <= Tolerance)
                ActiveDrag = DragResizeSelectionStart;
            else if (HasSelection() && std::abs(HoverTimeSec - SelectionEndSec()) <= Tolerance)
                ActiveDrag = DragResizeSelectionEnd;
            else {
                ActiveDrag = DragSelect;
                // Equal ends count as no selection, so the signal that follows reports 0 and 0 and
                // tells the host that the previous range is gone before the new one grows.
                SelectionStartValueSec = SelectionEndValueSec = HoverTimeSec;
                EmitSelectionChanged();
            }
            // A selection dragged from right to left holds 5 and 2. Without reordering it to 2 and
            // 5, resizing its start would move the value that is really its end.
            if (ActiveDrag != DragSelect) {
                // The edges as they stand at the press: the start value is the smaller end.
                const double A = SelectionStartSec(), B = SelectionEndSec();
                SelectionStartValueSec = A, SelectionEndValueSec = B;
            }
        } else {
            ActiveDrag = DragSeek;
            // The seek is committed on the press already, and again on release. The display fields
            // are set before CommitSeek, which may replace them with the clamped target and the
            // shorter count.
            CommittedSeekDisplayFrames = kWavePointerSeekFrames;
            DragAnchorMouseX = Mx;
            DragAnchorTimeSec = PreviewTimeSec = CommittedSeekDisplaySec = HoverTimeSec;
            CommitSeek(HoverTimeSec);
        }
        WaveMarkProcessed();
    }
    if (bMiddle && !bMiddleBefore && bHover) {
        WaveClearAppFocus();
        bHasFocus = true;
        // The pan remembers the view as it was at the press, and each step is computed from that,
        // not from the last step. A pan pushed against the document's end thus follows the pointer
        // again as soon as it comes back. The middle press takes over from a left drag in
        // progress.
        DragAnchorViewStartSec = ViewStartSec;
        DragAnchorViewEndSec = ViewEndSec;
        DragAnchorMouseX = Mx;
        ActiveDrag = DragPan;
        WaveMarkProcessed();
    }

    // The drag step, also in the frame of the press.
    if (ActiveDrag == DragPan && bMiddle) {
        const double Span = std::max(DragAnchorViewEndSec - DragAnchorViewStartSec, MinViewSpanSec);
        // The sign makes the waveform follow the pointer: a fifth of the plot to the right in a 10
        // s view shifts by -2, from 5 .. 15 to 3 .. 13.
        const double Shift = -(Mx - DragAnchorMouseX) / std::max(PlotX2 - PlotX1, 1e-9) * Span;
        ViewStartSec = DragAnchorViewStartSec + Shift;
        ViewEndSec = DragAnchorViewEndSec + Shift;
        ClampView();
        WaveClaimPointer(kWavePlotCursor);
    } else if (ActiveDrag == DragSeek && bLeft) {
        // While the button is held this updates the preview and tells listeners on each pass,
        // whether or not the pointer moved; the seek itself waits for the release.
        const double T = SeekTime();
        PreviewTimeSec = T;
        SignalSeekPreview.emit(T);
        WaveClaimPointer(kWavePlotCursor);
    } else if (ActiveDrag == DragSelect && bLeft) {
        // The end follows the pointer and may pass to the left of the start. SelectionStartSec and
        // SelectionEndSec put the two in order for readers.
        SelectionEndValueSec = TimeForMouse(Mx);
        EmitSelectionChanged();
        WaveClaimPointer(kWavePlotCursor);
    } else if ((ActiveDrag == DragResizeSelectionStart || ActiveDrag == DragResizeSelectionEnd) && bLeft) {
        // A resized edge may also cross the other one; the drag goes on moving the same stored
        // value, and readers get the ordered pair.
        const double T = std::clamp(TimeForMouse(Mx), 0.0, std::max(DurationSec, 0.0));
        (ActiveDrag == DragResizeSelectionStart ? SelectionStartValueSec : SelectionEndValueSec) = T;
        EmitSelectionChanged();
        WaveClaimPointer(kWaveEdgeCursor);
    }

    // Releases.
    if (!bLeft && bLeftBefore && ActiveDrag == DragSeek) {
        // Takes the pointer's place at the release, with the same slop as the drag, so a plain
        // click commits the pressed time a second time. The drag ends after the commit.
        const double T = SeekTime();
        CommittedSeekDisplayFrames = kWavePointerSeekFrames;
        PreviewTimeSec = CommittedSeekDisplaySec = T;
        CommitSeek(T);
        ActiveDrag = DragNone;
    } else if (!bLeft && bLeftBefore &&
               (ActiveDrag == DragSelect || ActiveDrag == DragResizeSelectionStart ||
                ActiveDrag == DragResizeSelectionEnd)) {
        ActiveDrag = DragNone;
    } else if (!bMiddle && bMiddleBefore && ActiveDrag == DragPan) {
        ActiveDrag = DragNone;
    } else if (!bLeft && !bMiddle && ActiveDrag != DragSeek && ActiveDrag != DragPan && ActiveDrag != DragSelect) {
        // Ends an edge resize whose release was not seen here, which would otherwise resume with
        // the next press. SyncPlaybackState does the same for seek and select drags.
        ActiveDrag = DragNone;
    }

    // The drag branches above choose their own pointer shape, so this one applies only between
    // drags.
    if (bHover && ActiveDrag == DragNone) {
        const bool bNearEdge = HasSelection() && (std::abs(HoverTimeSec - SelectionStartSec()) <= Tolerance ||
                                                  std::abs(HoverTimeSec - SelectionEndSec()) <= Tolerance);
        WaveClaimPointer(bNearEdge ? kWaveEdgeCursor : kWavePlotCursor);
    }
    ReportInputDamage();
}

void GLWaveEdit::ReportInputDamage()
{
    // Everything the pointer can change in the picture is gathered and compared with the last
    // report, so an idle pointer causes no redraw. A new visible state driven by input has to be
    // added to InputLook, or its changes will not be reported from here.
    InputLook Now;
    Now.HoverTimeSec = HoverTimeSec;
    Now.HoverPeak = HoverPeak;
    Now.ViewStartSec = ViewStartSec;
    Now.ViewEndSec = ViewEndSec;
    Now.SelectionStartSec = SelectionStartValueSec;
    Now.SelectionEndSec = SelectionEndValueSec;
    Now.DisplayedSec = DisplayedTimeSec();
    Now.Drag = ActiveDrag;
    Now.bHover = bHover;
    Now.bMenu = bTabMenuOpen;
    if (Now == LastInputLook)
        return;
    LastInputLook = Now;
    if (p && p->pRend && LX1 < LX2 && LY2 < LY1)
        p->pRend->invalidateRectNDC(float(LX1), float(LY1), float(LX2), float(LY2), RenderDamageReason::Input);
}

void GLWaveEdit::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    bHover = false;
    // Marks the amplitude as unknown. The hover time is kept, as a paste may still use it.
    HoverPeak = -1.0;
    ReportInputDamage();
}

void GLWaveEdit::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    // Tab and plot hits both depend on the rectangle, and the last one to compute it may have been
    // Render, without the window's movement.
    UpdatePlotRect(true);
    if (bTabMenuOpen) {
        if (ButtonID == 0 && HitTestTabMenuItem(x, y) == 0) {
            // The index is read before the menu is closed, so it does not depend on what closing
            // leaves in the field. The menu goes first, and the document after it.
            const int Index = TabMenuDocumentIndex;
            CloseTabMenu();
            CloseDocumentByUser(Index);
            ReportInputDamage();
            return;
        }
        // A click elsewhere closes the menu and is then handled as usual, so a single click can
        // dismiss the menu and activate a tab; a wheel notch does the same and zooms.
        CloseTabMenu();
    }
    if (ButtonID == 0) {
        if (const int Close = HitTestDocumentTabClose(x, y); Close >= 0) {
            CloseDocumentByUser(Close);
            WaveMarkProcessed();
        } else if (const int Tab = HitTestDocumentTab(x, y); Tab >= 0) {
            LoadActiveDocument(Tab);
            WaveClearAppFocus();
            bHasFocus = true;
            WaveMarkProcessed();
        }
    } else if (ButtonID == 2) {
        if (const int Tab = HitTestDocumentTab(x, y); Tab >= 0) {
            OpenTabMenu(x, y, Tab);
            WaveMarkProcessed();
        }
    } else if (ButtonID == 3 || ButtonID == 4) {
        const double Anchor = IsInsidePlot(x, y) ? TimeForMouse(x) : 0.5 * (ViewStartSec + ViewEndSec);
        // The two directions are reciprocal, so a notch out and a notch in cancel: 10 s becomes
        // 12.2 s and then 10 s again, as long as ClampView does not step in.
        const double Ratio = ButtonID == 4 ? 1.0 + WheelZoomStep : 1.0 / (1.0 + WheelZoomStep);
        ZoomAroundTime(Anchor, Ratio);
    }
    ReportInputDamage();
}

void GLWaveEdit::EventMouseRelease(int ButtonID, double x, double y) { GLChildWindow::EventMouseRelease(ButtonID, x, y); }

void GLWaveEdit::EventMouseDoubleClick(int ButtonID)
{
    GLChildWindow::EventMouseDoubleClick(ButtonID);
    if (ButtonID == 0) {
        FitViewToData();
        ReportInputDamage();
    }
}

// ----
// [Keys]
// ----

bool GLWaveEdit::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    // False tells the caller that the key was not used here; Ctrl and Alt combinations are left to
    // others in this way.
    if (!bHasFocus || ControlMod || AltMod)
        return false;
    switch (static_cast<sdl_compat::SDL_Keycode>(KeySym)) {
    case sdl_compat::SDLK_C: ClearSelection(true); break;
    case sdl_compat::SDLK_F: FitViewToData(); break;
    case sdl_compat::SDLK_SPACE:
        // The space key passes no error text, so a playback that cannot start leaves no message.
        if (bUsePcmFrames)
            TogglePlayback(nullptr);
        else
            SignalTogglePause.emit(true);
        break;
    default: return false;
    }
    ReportInputDamage();
    return true;
}

// ----
// [Time texts]
// ----

namespace {

// Has to stay in ascending order, because NiceTimeStep returns the first entry that is large
// enough.
constexpr double kWaveNiceSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
// Ticks per frame at most; a wider view takes whole multiples of the step.
constexpr double kWaveMaxTicks = 1000.0;
// Label times stop here (about 31 million years): their milliseconds fit a 64-bit count.
constexpr double kWaveMaxLabelSec = 1e15;
constexpr double kWaveLabelSlackMs = 1e-6;

} // namespace

double GLWaveEdit::NiceTimeStep(double RoughStepSec) const
{
    // A 10 s view with 6 wanted ticks asks for 1.67 s and gets 2. The result is thus at least the
    // rough step within the table; beyond it WaveTicks widens the 600 s.
    for (const double Step : kWaveNiceSteps)
        if (Step >= RoughStepSec)
            return Step;
    return 600.0;
}

std::string GLWaveEdit::FormatTimeLabel(double TimeSec) const
{
    char buf[48];
    if (!std::isfinite(TimeSec)) {
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03d", 0LL, 0LL, 0);
        return buf;
    }
    // The limit is applied before the conversion to milliseconds: 1e15 s makes 1e18 ms, which a
    // 64-bit count holds.
    const double T = std::min(std::max(TimeSec, 0.0), kWaveMaxLabelSec);
    // Truncated to the millisecond, but a time a hair below one (a tick at 12 x 0.1 s is
    // 1.19999...) reads that millisecond: the label is the time at its place.
    const auto AllMillis = static_cast<long long>(std::floor(T * 1000.0 + kWaveLabelSlackMs));
    // The parts are split from one integer count, so they cannot disagree through rounding: 3725.5
    // s is 3725500 ms and reads 1:02:05.500.
    const long long Total = AllMillis / 1000;
    const long long Hours = Total / 3600, Minutes = (Total / 60) % 60, Seconds = Total % 60;
    const int Millis = static_cast<int>(AllMillis % 1000);
    if (Total > 3599)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%03d", Hours, Minutes, Seconds, Millis);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03d", Minutes, Seconds, Millis);
    return buf;
}

// ----
// [Drawing]
// ----

namespace {

// The grid's ticks of a view: NiceTimeStep's step, widened by whole multiples until at most
// kWaveMaxTicks fit (Step then holds the step used); computed by index so that huge times
// still advance.
std::vector<double> WaveTicks(double ViewStart, double ViewEnd, double& Step)
{
    std::vector<double> Ticks;
    if (!std::isfinite(ViewStart) || !std::isfinite(ViewEnd) || !(Step > 0.0))
        return Ticks;
    // The 2 allows for the partial steps at both ends. A view of 0 .. 6000000 s at 600 s counts
    // 10002, so the step is multiplied by 11 to 6600, which leaves about 900 ticks.
    const double Count = (ViewEnd - ViewStart) / Step + 2.0;
    if (Count > kWaveMaxTicks)
        Step *= std::ceil(Count / kWaveMaxTicks);
    // Rounding down can put the first tick before the view; the loop skips it. Counting from time
    // zero keeps the ticks on the same times while the view scrolls.
    const double First = std::floor(ViewStart / Step);
    for (int I = 0; I <= static_cast<int>(kWaveMaxTicks) + 1; ++I) {
        const double Tick = (First + I) * Step;
        // The quarter step of slack keeps a tick that falls on the view's end despite rounding.
        // Drawing pins such a tick to the right edge.
        if (Tick > ViewEnd + Step / 4.0)
            break;
        if (Tick >= ViewStart - 1e-9 && Ticks.size() < static_cast<std::size_t>(kWaveMaxTicks))
            Ticks.push_back(Tick);
    }
    return Ticks;
}

GLColor WaveRgbAlpha(const GLColor& C, float Alpha) { return GLColor(C.R, C.G, C.B, Alpha); }

// The tab title: the file name, "Untitled" without a path, cut on a character boundary;
// a document holding unsaved edits ends in " *", which the cut never takes. Empty where not
// even the mark has room.
std::string WaveTabTitle(const std::string& Path, bool bModified, int MaxChars)
{
    if (MaxChars < 1)
        return {};
    // The mark needs at least 4 characters of room, so that something of the name remains beside
    // it.
    const std::string Mark = bModified && MaxChars >= 4 ? " *" : "";
    const int Room = MaxChars - static_cast<int>(Mark.size());
    // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole path is taken
    // as the name.
    std::string Label = Path.empty() ? std::string("Untitled") : Path.substr(Path.rfind('/') + 1);
    // Lengths are counted in bytes, so a name with multi-byte characters may be cut earlier than
    // its width on screen requires. With 10 characters for a marked tab, 8 remain for the name; a
    // longer one keeps at most 7 bytes and gets the ellipsis.
    if (static_cast<int>(Label.size()) <= Room)
        return Label + Mark;
    // A number is never cut: the cut moves before it.
    const int Kept = GLUtf8::CutBeforeFigure(Label, GLUtf8::ValidPrefixLength(Label, Room - 1));
    return Label.substr(0, static_cast<std::size_t>(Kept)) + "\u2026" + Mark;
}

} // namespace

std::vector<double> GLWaveEdit::GridTicks(double& OutStepSec) const
{
    const double ViewSpan = std::max(ViewEndSec - ViewStartSec, MinViewSpanSec);
    // The divisor is at least 2, so a tick count of 0 or less cannot divide by zero. WaveTicks may
    // still widen this step; callers have to use the value found after the call.
    OutStepSec = NiceTimeStep(ViewSpan / std::max(DesiredXTicks, 2));
    if (!(ViewSpan > 1e-9))
        return {};
    return WaveTicks(ViewStartSec, ViewEndSec, OutStepSec);
}

std::vector<GLWaveEdit::TimeAxisLabel> GLWaveEdit::TimeAxisLabels(double PlotWidthPx, double CellWidthPx) const
{
    std::vector<TimeAxisLabel> Labels;
    const double Span = ViewEndSec - ViewStartSec;
    // Written so that NaN fails as well; the division by the span further down needs it finite and
    // above zero.
    if (!(PlotWidthPx > 0.0) || !(Span > 1e-9) || !std::isfinite(Span))
        return Labels;
    const double Cell = std::max(CellWidthPx, 1.0);
    const auto Label = [&](double T, double XPx) {
        TimeAxisLabel L;
        L.TimeSec = T;
        L.Text = FormatTimeLabel(T);
        // A box of the text and 4 px a side.
        L.HalfWidthPx = (double(L.Text.size()) * Cell + 8.0) / 2.0;
        L.CentrePx = std::clamp(XPx, L.HalfWidthPx, PlotWidthPx - L.HalfWidthPx);
        return L;
    };
    // The right edge reads the view's end; where even that does not fit, nothing is labelled.
    const TimeAxisLabel End = Label(ViewEndSec, PlotWidthPx);
    if (2.0 * End.HalfWidthPx > PlotWidthPx)
        return Labels;
    // Every k-th tick (k = 1, 2, 5, 10, 20, ...) from the widest label's room on: the labels
    // stay on round times as the view scrolls, and the grid keeps its lines.
    double Step = 0.0;
    const std::vector<double> Ticks = GridTicks(Step);
    const double StepPx = Step / Span * PlotWidthPx;
    // The view's end has the largest time and so the longest text, which makes its box the measure
    // for all others. With 8 px cells, nine characters make a box of 80 px and a room of 88.
    const double Room = 2.0 * End.HalfWidthPx + Cell;
    double Every = 1.0;
    // On a 300 px plot, a 10 s view with a 2 s step has ticks 60 px apart. One is too close for 88
    // px, two make 120, so every second tick is a candidate. The inner loop's break suffices, as
    // the outer condition is then false.
    for (double Decade = 1.0; StepPx * Every < Room && Decade < 1e15; Decade *= 10.0)
        for (const double Mantissa : {1.0, 2.0, 5.0})
            if (StepPx * (Every = Mantissa * Decade) >= Room)
                break;
    // Half a cell between two boxes at least: a label moved in from an edge may come closer
    // to its neighbour than the step's room.
    const auto Apart = [Cell](const TimeAxisLabel& A, const TimeAxisLabel& B) {
        return std::abs(B.CentrePx - A.CentrePx) >= A.HalfWidthPx + B.HalfWidthPx + Cell / 2.0;
    };
    for (const double Tick : Ticks) {
        // The tick's number is counted from time zero, not from the first visible tick; otherwise
        // the labelled times would change each time a tick scrolls out of view.
        if (Tick > ViewEndSec + 1e-9 || std::fmod(std::round(Tick / Step), Every) != 0.0)
            continue;
        const TimeAxisLabel One = Label(Tick, (Tick - ViewStartSec) / Span * PlotWidthPx);
        // The end's label is fixed, and ticks give way to it. In the 300 px example the label of 0
        // s is moved in to 40 px and the one of 4 s sits at 120, closer than the 84 px required,
        // while 8 s at 240 is too near the end's 260; so just 0 s and 10 s are shown.
        if ((Labels.empty() || Apart(Labels.back(), One)) && Apart(One, End))
            Labels.push_back(One);
    }
    Labels.push_back(End);
    return Labels;
}

void GLWaveEdit::ReduceWaveform(double WidthPx, std::vector<WaveSample>& OutSamples)
{
    // Slightly more than one sample per pixel, within fixed limits: an 800 px plot takes 880.
    const int Count = static_cast<int>(std::lround(std::clamp(1.1 * WidthPx, 240.0, 2048.0)));
    // Unchanged frames reuse the result, which matters for decoded samples: reducing them reads
    // each frame in the view. The tolerances absorb rounding in the view and changes of less than
    // half a pixel in width.
    if (bRenderSamplesValid && CachedRenderSampleCount == Count &&
        std::abs(CachedRenderStartSec - ViewStartSec) <= 1e-9 && std::abs(CachedRenderEndSec - ViewEndSec) <= 1e-9 &&
        std::abs(CachedRenderWidthPx - WidthPx) <= 0.5) {
        OutSamples = CachedRenderSamples;
        return;
    }
    OutSamples.clear();
    bool bDone = (bUsePcmFrames || bUseExternalPeaks) && ExternalLodForSpan(ViewStartSec, ViewEndSec, Count, OutSamples);
    if (!bDone && WaveformLodProvider) {
        OutSamples.clear();
        bDone = WaveformLodProvider(ViewStartSec, ViewEndSec, Count, OutSamples);
    }
    // The general way, bucket by bucket through WaveformRangeForSpan. Decoded samples without a
    // peak curve arrive here when no level-of-detail provider has answered, as do hosts that
    // supply just ranges or peaks.
    if (!bDone) {
        OutSamples.clear();
        OutSamples.reserve(static_cast<std::size_t>(Count));
        const double Span = std::max(ViewEndSec - ViewStartSec, MinViewSpanSec);
        for (int I = 0; I < Count; ++I) {
            const double T0 = ViewStartSec + Span * I / Count, T1 = ViewStartSec + Span * (I + 1) / Count;
            double Min = 0.0, Max = 0.0;
            if (WaveformRangeForSpan(T0, T1, Min, Max))
                OutSamples.push_back({(T0 + T1) / 2.0, Min, Max});
        }
    }
    CachedRenderSamples = OutSamples;
    CachedRenderSampleCount = Count;
    CachedRenderStartSec = ViewStartSec;
    CachedRenderEndSec = ViewEndSec;
    CachedRenderWidthPx = WidthPx;
    // An empty result is not kept as valid, so a host that is still loading is asked again in the
    // next frame.
    bRenderSamplesValid = !OutSamples.empty();
}

void GLWaveEdit::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (!bVisible || !GLWidgetDraw::PlaceInHostContent(*this, X1, YTop, X2, YBottom))
        return;
    Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLWaveEdit::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                        double DeltaY)
{
    // The rectangle is stored before the checks, since the hit tests of later input work from it.
    // The one palette test stands for the whole palette, whose colours are dereferenced below
    // without further tests.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || OffsetX2 <= OffsetX1 || OffsetY1 <= OffsetY2 || !pBackgroundColor)
        return;
    SyncPlaybackState();

    // Per-frame values.
    double W = 1.0, H = 1.0;
    WaveScreenPx(W, H);
    const float X1 = float(LX1 + DeltaX), X2 = float(LX2 + DeltaX);
    const float YTop = float(LY1 + DeltaY), YBottom = float(LY2 + DeltaY);
    Rend* R = p ? p->pRend : nullptr;
    TTF* Font = R ? R->pTTF : nullptr;
    const bool bText = Font != nullptr;
    const int Px = FontPx > 0 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : (R ? R->FontSmallerPx : 14);
    const double PadX = PaddingPx / W;
    const double CellH = bText ? std::max(Font->GetCellHeight(Px), 1) : 12.0;
    const double CellW = bText ? std::max(Font->GetCellWidth(Px), 1) : 1.0;
    // The stored rectangle stays without the window's movement; the delta is added to local copies
    // on the next line.
    UpdatePlotRect(false);
    const double PX1 = PlotX1 + DeltaX, PY1 = PlotY1 + DeltaY, PX2 = PlotX2 + DeltaX, PY2 = PlotY2 + DeltaY;
    const double PlotW = PX2 - PX1, PlotH = std::max(PY1 - PY2, 1e-9), MidY = PY2 + PlotH / 2.0;
    const double ViewSpan = std::max(ViewEndSec - ViewStartSec, MinViewSpanSec);
    // The mapping of XForTime onto the displaced plot. Times outside the view are pinned to its
    // edges, so a selection that reaches beyond the view is filled up to the edge.
    const auto XForTimeDraw = [&](double T) {
        if (ViewStartSec >= ViewEndSec)
            return PX1;
        const double F = (T - ViewStartSec) / std::max(ViewEndSec - ViewStartSec, 1e-9);
        return PX1 + PlotW * (std::isfinite(F) ? std::clamp(F, 0.0, 1.0) : 0.0);
    };
    const double PlayX = XForTimeDraw(DisplayedTimeSec()), HoverX = XForTimeDraw(HoverTimeSec);
    // A seek or select drag keeps the hover line when the pointer leaves the plot; it then stays
    // at the last time hovered inside.
    const bool bShowHover = bHover || ActiveDrag == DragSeek || ActiveDrag == DragSelect;
    const auto Text = [&](const std::string& S, double X, double Y, double Z, const GLColor& C) {
        if (Font)
            Font->Text3DC(S.c_str(), float(X), float(Y), float(Z), Px, C);
    };
    const auto F = [](double V) { return float(V); };

    // Held until Render returns. Among the shapes below the order of drawing decides what covers
    // what, so moving a step changes what is visible.
    GLWidgetDraw::DepthTestOff NoDepth;

    // 1. Background.
    DrawRectNdc(X1, YTop, X2, YBottom, *pBackgroundColor);

    // 2. Tab bar.
    if (!Documents.empty()) {
        const int N = static_cast<int>(Documents.size());
        const double TabX1 = X1 + PadX, TabX2 = X2 - PadX;
        const double TabY1 = YTop - PaddingPx / H, TabY2 = PY1 + kWaveTabGapUnits / H;
        const double TabW = (TabX2 - TabX1) / N;
        const double TabHPx = (TabY1 - TabY2) * H / 2.0;
        const double CloseSize = std::min(18.0, std::max(10.0, 0.42 * std::max(14.0, 1.56 * TabHPx)));
        const double CloseNdc = CloseSize * 2.0 / H, Q = CloseNdc / 4.0;
        for (int I = 0; I < N; ++I) {
            const bool bActiveTab = I == ActiveDocumentIndex;
            // The last tab ends at the bar's edge itself, not at a sum of widths, so rounding
            // leaves no gap.
            const double Tx1 = TabX1 + I * TabW, Tx2 = I == N - 1 ? TabX2 : Tx1 + TabW;
            DrawRectNdc(F(Tx1), F(TabY1), F(Tx2), F(TabY2), bActiveTab ? *pTabActiveColor : *pTabBackColor);
            DrawOutlineNdc(F(Tx1), F(TabY1), F(Tx2), F(TabY2), *pTabBorderColor, bActiveTab ? 1.6f : 1.0f);
            const double Cx2 = Tx2 - 2.0 * kWaveCloseMarginPx / W, Cx1 = Cx2 - CloseNdc;
            // The title's room ends before the close box, which is as wide as the screen's
            // aspect makes it (its width is taken at the vertical scale).
            const double TitleRoomPx = (Cx1 - Tx1) * W / 2.0 - 2.0 * kWaveTabTitleGapPx;
            // Zero or negative on a very narrow tab, for which WaveTabTitle returns an empty
            // title.
            const int MaxChars = static_cast<int>(std::floor(TitleRoomPx / CellW));
            if (bText)
                Text(WaveTabTitle(DocumentPath(I), IsDocumentModified(I), MaxChars), (Tx1 + Cx1) / 2.0,
                     (TabY1 + TabY2) / 2.0, 0.055, bActiveTab ? *pTextColor : WaveRgbAlpha(*pTextColor, 0.78f));
            DrawRectNdc(F(Cx1), F(TabY1), F(Cx2), F(TabY2), GLColor(0.20f, 0.08f, 0.08f, bActiveTab ? 0.95f : 0.82f));
            DrawLineNdc(F(Cx1 + Q), F(TabY1 - Q), F(Cx2 - Q), F(TabY2 + Q), *pTextColor, 1.2f);
            DrawLineNdc(F(Cx1 + Q), F(TabY2 + Q), F(Cx2 - Q), F(TabY1 - Q), *pTextColor, 1.2f);
        }
    }

    // 3. (The tab menu is drawn after the plot, layer 9b, where the plot cannot cover it.)

    // 4. Plot background.
    DrawRectNdc(F(PX1), F(PY1), F(PX2), F(PY2), *pPlotBackColor);

    // 5. Selection.
    if (HasSelection() && bShowSelection) {
        const double S1 = XForTimeDraw(SelectionStartSec()), S2 = XForTimeDraw(SelectionEndSec());
        DrawRectNdc(F(S1), F(PY1), F(S2), F(PY2), *pSelectionFillColor);
        DrawOutlineNdc(F(S1), F(PY1), F(S2), F(PY2), *pSelectionBorderColor, 2.0f);
    }

    // 6. Grid, one group.
    double Step = 0.0;
    const std::vector<double> Ticks = GridTicks(Step);
    // beginFrame stands last in the condition, so endFrame is reached only after a group has
    // really been opened.
    if (bShowGrid && ViewSpan > 1e-9 && R && R->beginFrame()) {
        for (const double Tick : Ticks) {
            const float X = F(XForTimeDraw(Tick));
            R->drawLine(X, F(PY1), X, F(PY2), *pGridColor, 1.0f);
        }
        R->drawLine(F(PX1), F(MidY), F(PX2), F(MidY), *pGridColor, 1.0f);
        R->endFrame();
    }

    // 7. Waveform, or the centre line.
    const bool bHasSource = bUsePcmFrames || bUseExternalPeaks || WaveformLodProvider || WaveformRangeProvider ||
                            WaveformPeakProvider;
    const bool bWaveform = HasWaveform();
    // A host may report a waveform without offering a way to query it; the centre line is drawn
    // then.
    if (bWaveform && bHasSource) {
        std::vector<WaveSample> Samples;
        ReduceWaveform(std::max(PlotW, 1e-9) * W / 2.0, Samples);
        if (!Samples.empty()) {
            // Full scale reaches 42 percent of the plot's height to each side of the middle, which
            // leaves 8 percent free at the top and bottom.
            const double HalfH = 0.42 * PlotH;
            std::vector<std::pair<float, float>> MaxLine, MinLine, Strip;
            MaxLine.reserve(Samples.size()), MinLine.reserve(Samples.size()), Strip.reserve(2 * Samples.size());
            for (const WaveSample& S : Samples) {
                const float X = F(XForTimeDraw(S.TimeSec));
                MaxLine.emplace_back(X, F(MidY + HalfH * S.MaxAmp));
                MinLine.emplace_back(X, F(MidY + HalfH * S.MinAmp));
                // Upper and lower points alternate, sample by sample, which is the vertex order a
                // filled strip needs.
                Strip.push_back(MaxLine.back()), Strip.push_back(MinLine.back());
            }
            if (bWaveFill)
                DrawStripFillNdc(Strip, WaveRgbAlpha(*pWaveFillColor, std::min(pWaveFillColor->Alpha + 0.08f, 1.0f)));
            DrawPolylineNdc(MaxLine, *pWaveColor, 1.35f);
            DrawPolylineNdc(MinLine, *pWaveColor, 1.35f);
            // Single points are marked on views of up to 3 s. The count test concerns hosts, whose
            // provider may return more samples than were asked for.
            if (ViewSpan <= 3.0 && Samples.size() <= 2048)
                for (std::size_t I = 0; I < Samples.size(); ++I) {
                    DrawPointNdc(MaxLine[I].first, MaxLine[I].second, *pWaveColor, 2.0f);
                    DrawPointNdc(MinLine[I].first, MinLine[I].second, *pWaveColor, 2.0f);
                }
        }
    } else {
        DrawLineNdc(F(PX1), F(MidY), F(PX2), F(MidY), *pAxisColor, 1.0f);
    }

    // 8. Playhead.
    DrawLineNdc(F(PlayX), F(PY1), F(PlayX), F(PY2), ActiveDrag == DragSeek ? *pHoverColor : *pPlayheadColor, 2.0f);

    // 9. Hover line.
    if (bShowHover)
        DrawLineNdc(F(HoverX), F(PY1), F(HoverX), F(PY2), WaveRgbAlpha(*pHoverColor, 0.9f), 1.2f);

    // 9b. Tab menu, its box exactly over the rectangle the click test uses (kept inside the
    // widget horizontally).
    if (bTabMenuOpen) {
        const double MenuX1 = std::min(X2 - PadX - kWaveTabMenuW, std::max(X1 + PadX, TabMenuX + DeltaX));
        const double MenuX2 = MenuX1 + kWaveTabMenuW;
        const double MenuY1 = TabMenuY + DeltaY, MenuY2 = MenuY1 - kWaveTabMenuH;
        DrawRectNdc(F(MenuX1), F(MenuY1), F(MenuX2), F(MenuY2), GLColor(0.04f, 0.05f, 0.07f, 0.98f));
        DrawOutlineNdc(F(MenuX1), F(MenuY1), F(MenuX2), F(MenuY2), *pTabBorderColor, 1.2f);
        if (bText)
            Text("Close tab", MenuX1 + 0.04, MenuY1 - 0.052, 0.05, *pTextColor);
    }

    // 10. Texts.
    if (bText) {
        if (ViewSpan > 1e-9) {
            const double LabelBand = std::max(BorderWidth + CellH + 12.0, LabelBandPx) / H;
            // The labels are centred slightly above the plot's lower edge; in a very low plot the
            // offset shrinks with its height.
            const double LabelY = PY2 + std::min(0.1 * PlotH, 0.26 * LabelBand);
            // Each label on a backing of the plot's colour: the playhead, the selection's
            // edges, the hover line, the grid and the waveform pass under it, not through it.
            const GLColor Backing = WaveRgbAlpha(*pPlotBackColor, 1.0f);
            const double BackHalfH = (CellH / 2.0 + 2.0) * 2.0 / H;
            for (const TimeAxisLabel& Label : TimeAxisLabels(PlotW * W / 2.0, CellW)) {
                const double X = PX1 + 2.0 * Label.CentrePx / W, HalfW = 2.0 * Label.HalfWidthPx / W;
                DrawRectNdc(F(X - HalfW), F(LabelY + BackHalfH), F(X + HalfW), F(LabelY - BackHalfH), Backing);
                Text(Label.Text, X, LabelY, 0.04, *pTextColor);
            }
        }
        const std::string Info =
            HasSelection() ? "Sel " + FormatTimeLabel(SelectionStartSec()) + " - " + FormatTimeLabel(SelectionEndSec()) +
                                 "  Len " + FormatTimeLabel(SelectionEndSec() - SelectionStartSec())
                           : "View " + FormatTimeLabel(ViewStartSec) + " - " + FormatTimeLabel(ViewEndSec) + "  Span " +
                                 FormatTimeLabel(ViewSpan);
        const double BoxW = (Info.size() * CellW + 16.0) * 2.0 / W, BoxH = (CellH + 8.0) * 2.0 / H;
        // The box grows leftwards from the right padding and stops at the left one, so in a narrow
        // widget it is smaller than its text asks for.
        const double BoxX2 = X2 - PadX, BoxX1 = std::max(BoxX2 - BoxW, X1 + PadX);
        const double BoxY1 = PY1 - 0.15 * BoxH, BoxY2 = BoxY1 - BoxH;
        DrawRectNdc(F(BoxX1), F(BoxY1), F(BoxX2), F(BoxY2), GLColor(0.03f, 0.05f, 0.08f, 0.90f));
        DrawOutlineNdc(F(BoxX1), F(BoxY1), F(BoxX2), F(BoxY2), WaveRgbAlpha(*pPlayheadColor, 0.95f), 1.0f);
        Text(Info, (BoxX1 + BoxX2) / 2.0, (BoxY1 + BoxY2) / 2.0, 0.043, *pTextColor);

        if (bShowHover) {
            std::string Hover = FormatTimeLabel(HoverTimeSec);
            // A peak of -1 means no data and adds nothing; 0.37 reads as Amp 37.
            if (HoverPeak >= 0.0)
                Hover += "  Amp " + std::to_string(std::lround(100.0 * HoverPeak));
            const double TipW = (Hover.size() * CellW + 18.0) * 2.0 / W;
            // Centred on the hover line, then pushed inside the widget on both sides. The right
            // limit is applied last and wins when the tip is wider than the room.
            const double TipX1 = std::min(X2 - PadX - TipW, std::max(X1 + PadX, HoverX - TipW / 2.0));
            // Inside the plot, under the info box: above the plot it would cover the tab strip.
            const double TipY1 = BoxY2 - 8.0 / H, TipY2 = TipY1 - (CellH + 8.0) * 2.0 / H;
            DrawRectNdc(F(TipX1), F(TipY1), F(TipX1 + TipW), F(TipY2), GLColor(0.03f, 0.05f, 0.08f, 0.94f));
            DrawOutlineNdc(F(TipX1), F(TipY1), F(TipX1 + TipW), F(TipY2), *pHoverColor, 1.0f);
            Text(Hover, TipX1 + TipW / 2.0, (TipY1 + TipY2) / 2.0, 0.053, *pTextColor);
        }

        // The note on the file comes before the loading and no-waveform texts, so the reason is
        // shown in place of a general message.
        if (!OpenProblemText.empty()) {
            // What went wrong reading the file: in place of the waveform when there is none,
            // beside the info box over what it shows otherwise.
            std::string Said = GLUtf8::ReplaceInvalid(OpenProblemText);
            // A sentence of its own: a clause of the editor's starts with a capital, a file's
            // name stays as the file is called ("garbage.wav has no ...").
            const std::string Name = SourceFilePath.substr(SourceFilePath.rfind('/') + 1);
            // "cut short: ..." becomes "Cut short: ...", while a text opening with the file's own
            // name keeps its lower case.
            if (Said.compare(0, Name.size(), GLUtf8::ReplaceInvalid(Name)) != 0 && Said[0] >= 'a' && Said[0] <= 'z')
                Said[0] = char(Said[0] - 'a' + 'A');
            const double Room = (bWaveform ? BoxX1 - PX1 - 2.0 * PadX : PlotW - 4.0 * PadX) * W / 2.0;
            // At least 8 characters a line, so a tiny or negative room still gives the wrapping a
            // usable width.
            const std::vector<std::string> Lines =
                WrapLabelLines(Said, std::max(8, static_cast<int>((Room - 16.0) / CellW)));
            std::size_t Longest = 0;
            // Width in text cells, not bytes, since the note may contain a file name with
            // multi-byte characters.
            for (const std::string& Line : Lines)
                Longest = std::max(Longest, std::size_t(GLUtf8::DisplayWidth(Line)));
            const double LineH = (CellH + 4.0) * 2.0 / H;
            const double NoteW = (double(Longest) * CellW + 16.0) * 2.0 / W, NoteH = Lines.size() * LineH + 8.0 / H;
            const double NoteX1 = bWaveform ? PX1 + PadX : (PX1 + PX2 - NoteW) / 2.0;
            const double NoteY1 = bWaveform ? BoxY1 : (PY1 + PY2 + NoteH) / 2.0;
            DrawRectNdc(F(NoteX1), F(NoteY1), F(NoteX1 + NoteW), F(NoteY1 - NoteH), GLColor(0.03f, 0.05f, 0.08f, 0.92f));
            DrawOutlineNdc(F(NoteX1), F(NoteY1), F(NoteX1 + NoteW), F(NoteY1 - NoteH), *pHoverColor, 1.0f);
            for (std::size_t I = 0; I < Lines.size(); ++I)
                Text(Lines[I], NoteX1 + NoteW / 2.0, NoteY1 - 4.0 / H - (double(I) + 0.5) * LineH, 0.06, *pTextColor);
        } else if (!bWaveform) {
            const double CX = (PX1 + PX2) / 2.0, CY = (PY1 + PY2) / 2.0;
            if (IsPreloadingProvider && IsPreloadingProvider()) {
                const double V = PreloadProgressProvider ? PreloadProgressProvider() : 0.0;
                // The progress comes from the host: a value that is not finite reads 0%, and one
                // outside 0 .. 1 is limited, so the text stays between 0% and 100%.
                const double Clamped = std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
                Text("Loading waveform " + std::to_string(std::lround(100.0 * Clamped)) + "%", CX, CY, 0.06,
                     *pTextColor);
            } else {
                Text("No waveform available", CX, CY, 0.06, WaveRgbAlpha(*pTextColor, 0.86f));
            }
        }
    }

    // 11. Frame.
    DrawOutlineNdc(X1, YTop, X2, YBottom, bHasFocus ? *pBorderFocusColor : *pBorderColor, F(BorderWidth));

    // Playback moves the playhead without input.
    if (R && IsPlaybackActive() && !IsPlaybackPaused())
        R->invalidateRectNDC(X1, YTop, X2, YBottom, RenderDamageReason::Animation);
}
