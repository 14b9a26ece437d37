/*
 * Lets a test set up, drive and observe one editor without a window. The static functions of the
 * access struct write the editor's fields directly or forward to its own operations, and hold no
 * state of their own. CoreScreen publishes a core of a chosen size through the global p, and
 * SignalLog turns what the editor emits into text lines. A test prepares fields, runs an
 * operation, then compares the fields and the lines taken from the log. The plain setters check
 * nothing, so a test can also create states that ordinary use would not reach.
 */
#pragma once
// The wave editor's private state and operations, for its tests and fuzzer, and a recorder
// of everything its signals report.
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "video/glwaveedit.h"

// Getters that return a vector or document list give a reference into the editor, so the result
// follows later edits. Copy it to keep a state from before an edit.
struct GLWaveEditAccess
{
    using W = GLWaveEdit;
    using Document = GLWaveEdit::AudioDocument;

    // Samples of the live document as if decoded (any rate and channel count), duration
    // from their count; stored into its tab when it has one.
    static void SetPcm(W& E, std::vector<float> Frames, int Rate = 48000, int Channels = 2)
    {
        E.PcmFrames = std::move(Frames);
        E.PcmSampleRate = Rate;
        E.PcmChannels = Channels;
        // Set even for an empty vector: the document then counts as one with samples, only none
        // yet. The peaks flag stays as it was.
        E.bUsePcmFrames = true;
        // The integer division counts whole frames and drops an incomplete one: 8 floats in 2
        // channels at 10 Hz are 4 frames, 0.4 s, while a single float in 2 channels gives 0 s.
        // Channels and Rate must therefore not be zero.
        E.DurationSec = static_cast<double>(E.PcmFrames.size() / static_cast<std::size_t>(Channels)) / Rate;
        // Comes last because it stores the live fields; called earlier, the tab would keep the old
        // samples or duration.
        E.StoreActiveDocument();
    }
    static void SetPeaks(W& E, std::vector<float> Peaks, double Duration)
    {
        E.ExternalPeaks = std::move(Peaks);
        // Reads the member, not the parameter, which has just been moved from. Unlike SetPcm,
        // nothing is stored into the tab here, and the sample flag is left alone.
        E.bUseExternalPeaks = !E.ExternalPeaks.empty();
        E.DurationSec = Duration;
    }
    static const std::vector<float>& Pcm(const W& E) { return E.PcmFrames; }
    static const std::vector<float>& Peaks(const W& E) { return E.ExternalPeaks; }
    static const std::vector<float>& Clipboard(const W& E) { return E.ClipboardFrames; }
    static void SetClipboard(W& E, std::vector<float> Frames, int Rate, int Channels)
    {
        E.ClipboardFrames = std::move(Frames);
        E.ClipboardSampleRate = Rate;
        E.ClipboardChannels = Channels;
    }
    static bool UsesPcm(const W& E) { return E.bUsePcmFrames; }
    static bool UsesPeaks(const W& E) { return E.bUseExternalPeaks; }
    static int Rate(const W& E) { return E.PcmSampleRate; }
    static int Channels(const W& E) { return E.PcmChannels; }
    static const std::vector<Document>& Documents(const W& E) { return E.Documents; }
    static int ActiveIndex(const W& E) { return E.ActiveDocumentIndex; }
    // Takes the ends as given, reversed or beyond the duration. SelectionStartValue and
    // SelectionEndValue return them in this raw form, while the editor's SelectionStartSec and
    // SelectionEndSec put them in order.
    static void SetSelection(W& E, double A, double B)
    {
        E.SelectionStartValueSec = A;
        E.SelectionEndValueSec = B;
    }
    static double SelectionStartValue(const W& E) { return E.SelectionStartValueSec; }
    static double SelectionEndValue(const W& E) { return E.SelectionEndValueSec; }
    // Changes the time alone; SetHoverState also sets the hover flag and the peak.
    static void SetHover(W& E, double T) { E.HoverTimeSec = T; }
    static void SetDrag(W& E, W::DragMode Mode) { E.ActiveDrag = Mode; }
    static W::DragMode Drag(const W& E) { return E.ActiveDrag; }
    static bool ViewInitialized(const W& E) { return E.bViewInitialized; }
    static bool RenderCacheValid(const W& E) { return E.bRenderSamplesValid; }
    // Raises the flag without building any samples, so a test can see whether a later operation
    // drops it.
    static void MarkRenderCacheValid(W& E) { E.bRenderSamplesValid = true; }
    static double CommittedSeekSec(const W& E) { return E.CommittedSeekDisplaySec; }
    static int CommittedSeekFrames(const W& E) { return E.CommittedSeekDisplayFrames; }
    static void SetMaxDecodeSeconds(W& E, double Seconds) { E.MaxDecodeSeconds = Seconds; }
    static void SetPlot(W& E, double X1, double Y1, double X2, double Y2)
    {
        E.PlotX1 = X1, E.PlotY1 = Y1, E.PlotX2 = X2, E.PlotY2 = Y2;
    }
    struct Plot
    {
        double X1, Y1, X2, Y2;
    };
    static Plot PlotRect(const W& E) { return {E.PlotX1, E.PlotY1, E.PlotX2, E.PlotY2}; }

    static double HoverTime(const W& E) { return E.HoverTimeSec; }
    static double HoverPeak(const W& E) { return E.HoverPeak; }
    static bool Hovered(const W& E) { return E.bHover; }
    static void SetHoverState(W& E, bool bHover, double T, double Peak)
    {
        E.bHover = bHover, E.HoverTimeSec = T, E.HoverPeak = Peak;
    }
    static bool TabMenuOpen(const W& E) { return E.bTabMenuOpen; }
    static int TabMenuDocument(const W& E) { return E.TabMenuDocumentIndex; }
    static double TabMenuX(const W& E) { return E.TabMenuX; }
    static double TabMenuY(const W& E) { return E.TabMenuY; }
    static void OpenTabMenu(W& E, double X, double Y, int Tab) { E.OpenTabMenu(X, Y, Tab); }
    static bool InsidePlot(const W& E, double X, double Y) { return E.IsInsidePlot(X, Y); }
    static bool InsideTabBar(const W& E, double X, double Y) { return E.IsInsideTabBar(X, Y); }
    static int TabAt(const W& E, double X, double Y) { return E.HitTestDocumentTab(X, Y); }
    static int CloseBoxAt(const W& E, double X, double Y) { return E.HitTestDocumentTabClose(X, Y); }
    static int MenuItemAt(const W& E, double X, double Y) { return E.HitTestTabMenuItem(X, Y); }
    static double EdgeTolerance(const W& E) { return E.SelectionEdgeHitToleranceSec(); }
    static int CachedSampleCount(const W& E) { return E.CachedRenderSampleCount; }

    static void Store(W& E) { E.StoreActiveDocument(); }
    static void Load(W& E, int Index) { E.LoadActiveDocument(Index); }
    static void Close(W& E, int Index) { E.CloseDocument(Index); }
    static void Sync(W& E) { E.SyncPlaybackState(); }
    static void UpdatePlotRect(W& E, bool bDelta) { E.UpdatePlotRect(bDelta); }
    static void ClampView(W& E) { E.ClampView(); }
    static void Zoom(W& E, double Anchor, double Ratio) { E.ZoomAroundTime(Anchor, Ratio); }
    static void Align(W& E, bool bForce) { E.AlignViewToPlaybackPage(bForce); }
    static double XForTime(const W& E, double T) { return E.XForTime(T); }
    static double TimeForMouse(const W& E, double X) { return E.TimeForMouse(X); }
    static double Displayed(const W& E) { return E.DisplayedTimeSec(); }
    static bool HasWaveform(const W& E) { return E.HasWaveform(); }
    static bool ExternalRange(const W& E, double A, double B, double& Min, double& Max)
    {
        return E.ExternalRangeForSpan(A, B, Min, Max);
    }
    static bool ExternalLod(const W& E, double A, double B, int N, std::vector<W::WaveSample>& Out)
    {
        return E.ExternalLodForSpan(A, B, N, Out);
    }
    static bool Range(const W& E, double A, double B, double& Min, double& Max)
    {
        return E.WaveformRangeForSpan(A, B, Min, Max);
    }
    static double Peak(const W& E, double A, double B) { return E.WaveformPeakForSpan(A, B); }
};

namespace waveedit_test {

// The core of an editor without a window: its screen W x H pixels, installed as p while the
// scope lives.
class CoreScreen
{
public:
    CoreScreen(int W, int H)
    {
        // The size is filled in and the screen linked before p is set, so whoever reads p finds a
        // complete core.
        Screen.Width = W;
        Screen.Height = H;
        Root.pCoreSDL = &Screen;
        p = &Root;
    }
    // Sets null rather than an earlier value, so two of these must not overlap: the end of one
    // would take the core from the other.
    ~CoreScreen() { p = nullptr; }
    // Root points at this object's Screen and p at its Root; a copy would carry a pointer to the
    // original's Screen.
    CoreScreen(const CoreScreen&) = delete;
    CoreScreen& operator=(const CoreScreen&) = delete;

    // Declared before Root so that it is destroyed after it, and Root's pointer stays valid for
    // Root's whole life.
    CoreSDL Screen;
    Core Root;
};

// Every signal of an editor as one line each ("edit copy 0.2 0.5", "selection 0 0",
// "document Untitled-1.ogg", "seek 1.5", "pause 1", "preview 2"), numbers in %g.
class SignalLog
{
public:
    // The handlers capture this, so the log must stay at its address and be alive whenever E
    // emits.
    explicit SignalLog(GLWaveEdit& E)
    {
        E.SignalEditActionRequested.connect(
            [this](const std::string& Name, double A, double B) { Add("edit " + Name + " " + G(A) + " " + G(B)); });
        E.SignalSelectionChanged.connect([this](double A, double B) { Add("selection " + G(A) + " " + G(B)); });
        // An empty path leaves "document " with its trailing space, which an expected line must
        // include.
        E.SignalActiveDocumentChanged.connect([this](const std::string& Path) { Add("document " + Path); });
        E.SignalSeekCommitted.connect([this](double T) { Add("seek " + G(T)); });
        E.SignalSeekPreview.connect([this](double T) { Add("preview " + G(T)); });
        E.SignalTogglePause.connect([this](bool B) { Add(std::string("pause ") + (B ? "1" : "0")); });
    }
    // The lines since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        // The swap hands over the lines and leaves the log empty, so a second call with no signal
        // between returns an empty list. Tests also call Take just to discard the lines of their
        // setup.
        Out.swap(Lines);
        return Out;
    }
    static std::string G(double V)
    {
        // %g prints six significant digits, which hides rounding noise: 0.30000000000000004
        // becomes "0.3". Differences beyond the sixth digit are therefore invisible in a log line.
        char Text[64];
        std::snprintf(Text, sizeof Text, "%g", V);
        return Text;
    }

private:
    void Add(std::string Line) { Lines.push_back(std::move(Line)); }
    std::vector<std::string> Lines;
};

} // namespace waveedit_test
