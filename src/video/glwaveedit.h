#pragma once
// GLWaveEdit: a tabbed waveform editor for audio documents. A document holds decoded samples
// (interleaved float, always 48000 Hz stereo), a peak curve its opener supplied, or both. On
// the active document the user selects a time range, copies, cuts, pastes and deletes sample
// frames on the editor's own clipboard, changes the gain of a range, plays it through the
// editor's own deck player and saves it as Ogg Vorbis or MP3. Without data of its own the
// editor is a hosted view: its owner supplies duration, time and waveform through the
// providers and takes seeks, pause requests and selections from the signals.
//
// The active document lives in the editor's own fields (the live fields); its entry in
// Documents is a copy brought up to date by StoreActiveDocument.
//
// Split: glwaveedit.cpp (documents, decoding, edits, gain, saving, saved state) and
// glwaveedit_view.cpp (plot rectangle, view window, waveform queries, selection, playback,
// pointer and key input, drawing).
// Times are seconds, positions NDC (y up). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class DIDuroAudioPlayer;

class GLWaveEdit : public GLChildWindow
{
public:
    // One waveform bucket.
    struct WaveSample
    {
        double TimeSec = 0.0; // centre of the bucket
        double MinAmp = 0.0;  // -1 .. 1
        double MaxAmp = 0.0;
    };

    // The pointer interaction in progress.
    enum DragMode
    {
        DragNone = 0,
        DragSeek = 1,
        DragPan = 2,
        DragSelect = 3,
        DragResizeSelectionStart = 4,
        DragResizeSelectionEnd = 5,
    };

    // One tab.
    struct AudioDocument
    {
        std::string SourceFilePath;
        std::vector<float> ExternalPeaks;
        std::vector<float> PcmFrames;
        int PcmSampleRate = 48000;
        int PcmChannels = 2;
        double DurationSec = 0.0;
        double ViewStartSec = 0.0;
        double ViewEndSec = 1.0;
        double SelectionStartSec = 0.0;
        double SelectionEndSec = 0.0;
        bool bUseExternalPeaks = false;
        bool bUsePcmFrames = false;
        // Holds edits that no file has: made since it was opened, created or saved.
        bool bModified = false;
        // What went wrong reading its file, shown in its tab; empty when nothing did.
        std::string OpenProblem;
        bool bOpenFailed = false;
    };

    GLWaveEdit();
    explicit GLWaveEdit(int id);
    ~GLWaveEdit() override;
    GLWaveEdit(const GLWaveEdit&) = delete;
    GLWaveEdit& operator=(const GLWaveEdit&) = delete;

    // ---- Life cycle (glwaveedit.cpp) ------------------------------------------------------
    // The base's Init, then the palette from the theme. Always true.
    bool Init() override;
    // Deletes the palette, then the base's Destroy.
    void Destroy() override;

    // ---- Documents (glwaveedit.cpp) -------------------------------------------------------
    // Opens Path as a new active tab (an open tab of the same path is not reused): decoded
    // samples when it decodes, else Peaks (absolute amplitudes spread evenly) over
    // DurationSeconds; a decoder's message goes to the log.
    void SetExternalPeakWaveform(const std::string& Path, const std::vector<float>& Peaks, double DurationSeconds);
    // The active tab's file as read: a reason it did not decode ("x.wav has no audio format
    // chunk"; OpenFailed), or a note on what it holds ("cut short: ..."); empty when it read
    // whole, was made here or saved since. The tab shows it.
    const std::string& OpenProblem() const { return OpenProblemText; }
    bool OpenFailed() const { return bOpenFailed; }
    // An empty 48 kHz stereo document "Untitled-N.ogg" as the active tab.
    void NewUntitledDocument();
    void CloseActiveDocument();
    const std::string& SourcePath() const { return SourceFilePath; }
    // Encodes the active document's samples to Path (Ogg Vorbis or MP3 by its extension),
    // replacing an existing file only once the new one is whole. Nothing in the editor changes.
    bool SaveToFile(const std::string& Path, int BitrateKbps, std::string* ErrorMessage) const;
    // SaveToFile, after which the active tab is the file saved: it carries Path (announced
    // by SignalActiveDocumentChanged) and holds no unsaved edits.
    bool SaveActiveDocumentAs(const std::string& Path, int BitrateKbps, std::string* ErrorMessage);

    // ---- Tabs and their unsaved edits (glwaveedit.cpp) ------------------------------------
    // The edits (cut, delete, paste, gain) mark a document; opening, creating and saving it
    // clear the mark, which its tab shows.
    bool IsModified() const { return bModified; }
    int DocumentCount() const { return static_cast<int>(Documents.size()); }
    int ActiveDocument() const { return ActiveDocumentIndex; }
    // Of any tab, the active one as it stands; false and "" outside the list.
    bool IsDocumentModified(int Index) const;
    std::string DocumentPath(int Index) const;
    // As a click on the tab.
    void ActivateDocument(int Index) { LoadActiveDocument(Index); }
    // Closes the tab without asking.
    void CloseDocumentAt(int Index) { CloseDocument(Index); }
    // When set, the close box and the tab menu leave a tab holding unsaved edits open and
    // call this with its index instead: the host asks the user and closes it (CloseDocumentAt).
    std::function<void(int Index)> AskBeforeClosingModified;

    // ---- Edits on the editor's own clipboard (glwaveedit.cpp) -----------------------------
    // Each does nothing unless there is work (a selection of at least one frame, samples, a
    // clipboard of the document's format for paste); none stops playback.
    enum class EditAction
    {
        Copy,
        Cut,
        Paste,
        Delete,
    };
    // Why Action would do nothing on the active document, a sentence for its host's status
    // line that says what to do (how this editor selects, what to copy first); empty when it
    // would act.
    std::string EditRefusal(EditAction Action) const;
    void RequestCopySelection();
    void RequestCutSelection();
    // Replaces the selection, or inserts at the last hover time, and selects the pasted audio.
    void RequestPasteAtSelection();
    void RequestDeleteSelection();
    // Scales the selection (the whole document without one) by Percent, hard-clipped to
    // -1 .. 1; stops playback. False with the reason otherwise.
    bool ApplyGainPercent(double Percent, std::string* ErrorMessage);

    // ---- Selection (glwaveedit_view.cpp) --------------------------------------------------
    bool HasSelection() const;
    double SelectionStartSec() const;
    double SelectionEndSec() const;
    void ClearSelection(bool bEmitSignal);
    // The host's range, ordered and clamped to the duration; emits nothing, so the host's own
    // setting is not echoed back. Non-finite values are ignored.
    void SetHostedSelection(double StartSeconds, double EndSeconds);

    // ---- View and playback (glwaveedit_view.cpp) ------------------------------------------
    void FitViewToData();
    // Both need decoded samples; the selection's start (else the playhead) for the second.
    // Playback of a selection runs on past its end.
    bool PlayFromCurrentPosition(std::string* ErrorMessage);
    bool PlaySelectionOrCurrent(std::string* ErrorMessage);
    void TogglePlayback(std::string* ErrorMessage);
    void PausePlayback();
    // The playhead returns to the start.
    void StopPlayback();
    void SeekPlaybackTo(double TargetSeconds);
    void SeekPlaybackRelative(double DeltaSeconds);
    bool IsPlaybackActive() const;
    bool IsPlaybackPaused() const;

    // ---- Input (glwaveedit_view.cpp) ------------------------------------------------------
    // Every frame: hover, the seek, select, edge and pan drags inside the plot.
    void MouseProcessing() override;
    // Hides the hover marker; a drag in progress goes on.
    void EventMouseOut() override;
    // The tab bar, the tab menu and the wheel; the plot is polled by MouseProcessing.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    // Left: the whole document.
    void EventMouseDoubleClick(int ButtonID) override;
    // With the focus and without Ctrl or Alt: c clears the selection, f fits, space plays.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    // ---- Drawing (glwaveedit_view.cpp) ----------------------------------------------------
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Placed in the host window's content area.
    void Render(double DeltaX, double DeltaY) override;
    // The first grid step of at least RoughStepSec, 600 s beyond the largest (and for NaN).
    double NiceTimeStep(double RoughStepSec) const;
    // "mm:ss.mmm", or "h:mm:ss.mmm" from an hour on; milliseconds truncated (a time within a
    // nanosecond below a millisecond reads it); zeros for a time that is not finite or below 0.
    std::string FormatTimeLabel(double TimeSec) const;
    // One label of the time axis under the plot; pixels from the plot's left edge.
    struct TimeAxisLabel
    {
        std::string Text;
        double TimeSec = 0.0;
        double CentrePx = 0.0;
        double HalfWidthPx = 0.0; // the text and 4 px a side
    };
    // The time axis of the view for a plot PlotWidthPx wide in text cells CellWidthPx wide,
    // left to right: grid ticks, every whole 1-2-5 multiple of the step that gives each label
    // its room, a box over its tick inside the plot; the last one is the view's end at the
    // right edge. No two boxes come within half a cell of each other; none at all where the end's
    // label does not fit.
    std::vector<TimeAxisLabel> TimeAxisLabels(double PlotWidthPx, double CellWidthPx) const;

    // ---- State (glwaveedit.cpp) -----------------------------------------------------------
    const char* GetStateType() const override { return "wave_edit"; }
    // The view and the selection's ends as held.
    void SerializeExtraState(json& j) const override;
    // Outside data: a key absent, null or not a number keeps the current value; the restored
    // view is not refitted on the first frame.
    void ApplyExtraState(const json& j) override;

    // ---- Fields ---------------------------------------------------------------------------
    // The palette; owned, null until Init.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pPlotBackColor = nullptr;
    GLColor* pWaveColor = nullptr;
    GLColor* pWaveFillColor = nullptr;
    GLColor* pGridColor = nullptr;
    GLColor* pAxisColor = nullptr;
    GLColor* pSelectionFillColor = nullptr;
    GLColor* pSelectionBorderColor = nullptr;
    GLColor* pPlayheadColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pTabBackColor = nullptr;
    GLColor* pTabActiveColor = nullptr;
    GLColor* pTabBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;

    double DurationSec = 0.0;
    // The player's position while playing, else the last seek.
    double CurrentTimeSec = 0.0;
    // The time shown while the playhead is dragged, otherwise CurrentTimeSec.
    double PreviewTimeSec = 0.0;
    double ViewStartSec = 0.0;
    double ViewEndSec = 1.0;
    // Pixels: frame width (also part of the label band), inner padding, least label band.
    double BorderWidth = 5.0;
    double PaddingPx = 8.0;
    double LabelBandPx = 20.0;
    // One wheel notch scales the span by 1 + this.
    double WheelZoomStep = 0.22;
    double MinViewSpanSec = 0.1;
    int DesiredXTicks = 6;
    // Text size in pixels; 0 is the renderer's FontSmallerPx.
    int FontPx = 0;
    bool bShowGrid = true;
    bool bShowSelection = true;
    bool bWaveFill = true;

    // Host providers, used where the editor has no data of its own.
    std::function<bool()> HasWaveformProvider;
    std::function<float(double, double)> WaveformPeakProvider;
    std::function<bool(double, double, float&, float&)> WaveformRangeProvider;
    std::function<bool(double, double, int, std::vector<WaveSample>&)> WaveformLodProvider;
    std::function<double()> CurrentTimeProvider;
    std::function<double()> DurationProvider;
    std::function<bool()> IsPreloadingProvider;
    std::function<double()> PreloadProgressProvider;

    // The time under the pointer while the playhead is dragged.
    Signal<double> SignalSeekPreview;
    // A seek target when the editor is not PCM-backed.
    Signal<double> SignalSeekCommitted;
    // A pause toggle request (always true) when the editor is not PCM-backed.
    Signal<bool> SignalTogglePause;
    // Selection start and end, or 0 and 0 when there is none.
    Signal<double, double> SignalSelectionChanged;
    // An edit just applied to the editor's samples: "copy", "cut", "paste", "delete" or
    // "gain 150.000000%", with its range in seconds.
    Signal<std::string, double, double> SignalEditActionRequested;
    // The path of the document that became active.
    Signal<std::string> SignalActiveDocumentChanged;

private:
    friend struct GLWaveEditAccess; // tests reach the private operations

    // ---- Documents (glwaveedit.cpp) -------------------------------------------------------
    void StoreActiveDocument();
    void LoadActiveDocument(int Index);
    void CloseDocument(int Index);
    // The live fields as a document, and a document into the live fields.
    AudioDocument LiveDocument() const;
    void TakeLiveFields(const AudioDocument& Document);
    void CloseTabMenu();
    // The user's close of a tab (close box, tab menu): AskBeforeClosingModified for one
    // holding unsaved edits.
    void CloseDocumentByUser(int Index);
    // Frames [A, B) of the selection for the edits and the gain; false when it has none.
    bool SelectedFrameRange(long long& OutA, long long& OutB) const;
    // Removes frames [A, B), the selection collapsing to its old start; the cut and delete.
    void RemoveSelectedFrames(const char* EditName);
    bool HasEditableSamples() const;

    // ---- View, queries, selection, playback (glwaveedit_view.cpp) -------------------------
    void SyncPlaybackState();
    void UpdatePlotRect(bool bApplyActiveWindowDelta);
    void ClampView();
    void ZoomAroundTime(double AnchorSec, double Ratio);
    void AlignViewToPlaybackPage(bool bForceSnapToPage);
    double XForTime(double TimeSec) const;
    double TimeForMouse(double MouseX) const;
    double DisplayedTimeSec() const;
    bool HasWaveform() const;
    bool ExternalRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const;
    bool ExternalLodForSpan(double StartSec, double EndSec, int TargetSamples, std::vector<WaveSample>& OutSamples) const;
    bool WaveformRangeForSpan(double StartSec, double EndSec, double& MinOut, double& MaxOut) const;
    double WaveformPeakForSpan(double StartSec, double EndSec) const;
    void InvalidateWaveCaches();
    void EmitSelectionChanged();
    // T in [0, duration]; 0 for a value that is not a number.
    double ClampToDuration(double T) const;
    bool StartPlayback(double StartSec, std::string* ErrorMessage);

    // ---- Input (glwaveedit_view.cpp) ------------------------------------------------------
    bool IsInsidePlot(double X, double Y) const;
    bool IsInsideTabBar(double X, double Y) const;
    int HitTestDocumentTab(double X, double Y) const;
    int HitTestDocumentTabClose(double X, double Y) const;
    bool IsInsideTabMenu(double X, double Y) const;
    int HitTestTabMenuItem(double X, double Y) const;
    void OpenTabMenu(double X, double Y, int TabIndex);
    double SelectionEdgeHitToleranceSec() const;
    // Damage for what the pointer changed this frame (hover, drags, view, selection).
    void ReportInputDamage();

    // ---- Drawing (glwaveedit_view.cpp) ----------------------------------------------------
    // The grid's ticks of the view and their step (seconds).
    std::vector<double> GridTicks(double& OutStepSec) const;
    // The reduced waveform of the view for a plot WidthPx wide, from the cache when it fits.
    void ReduceWaveform(double WidthPx, std::vector<WaveSample>& OutSamples);
    void DrawTabBar(double X1, double YTop, double X2, double DeltaY, int FontPx, bool bText) const;
    void DrawTabMenu(double X1, double X2, int FontPx, double DeltaX, double DeltaY, bool bText) const;

    // ---- State ----------------------------------------------------------------------------
    std::string SourceFilePath;
    std::vector<float> ExternalPeaks;
    std::vector<float> PcmFrames;
    // The editor's own sample clipboard, shared by all tabs, never the desktop's.
    std::vector<float> ClipboardFrames;
    std::unique_ptr<DIDuroAudioPlayer> AudioPlayer; // made on the first playback
    int PcmSampleRate = 48000;
    int PcmChannels = 2;
    int ClipboardSampleRate = 48000;
    int ClipboardChannels = 2;
    bool bUseExternalPeaks = false;
    bool bUsePcmFrames = false;
    bool bModified = false;
    std::string OpenProblemText;
    bool bOpenFailed = false;
    double HoverTimeSec = 0.0;
    double HoverPeak = -1.0;
    // The seek target drawn while the player catches up (-1: none), and the frames left.
    double CommittedSeekDisplaySec = -1.0;
    int CommittedSeekDisplayFrames = 0;
    // Plot rectangle, NDC: left, top, right, bottom.
    double PlotX1 = 0.0, PlotY1 = 0.0, PlotX2 = 0.0, PlotY2 = 0.0;
    // The selection as two unordered ends.
    double SelectionStartValueSec = 0.0;
    double SelectionEndValueSec = 0.0;
    double DragAnchorTimeSec = 0.0;
    double DragAnchorViewStartSec = 0.0;
    double DragAnchorViewEndSec = 0.0;
    double DragAnchorMouseX = 0.0;
    bool bViewInitialized = false;
    bool bHover = false;
    DragMode ActiveDrag = DragNone;
    // The drawing's reduced waveform, kept between frames.
    bool bRenderSamplesValid = false;
    double CachedRenderStartSec = 0.0;
    double CachedRenderEndSec = 0.0;
    int CachedRenderSampleCount = 0;
    double CachedRenderWidthPx = 0.0;
    std::vector<WaveSample> CachedRenderSamples;
    std::vector<AudioDocument> Documents;
    int ActiveDocumentIndex = -1;
    int UntitledCounter = 1;
    bool bTabMenuOpen = false;
    int TabMenuDocumentIndex = -1;
    double TabMenuX = 0.0, TabMenuY = 0.0;
    // What the pointer last showed; a frame that changes it reports damage.
    struct InputLook
    {
        double HoverTimeSec = 0.0, HoverPeak = -1.0, ViewStartSec = 0.0, ViewEndSec = 0.0;
        double SelectionStartSec = 0.0, SelectionEndSec = 0.0, DisplayedSec = 0.0;
        int Drag = 0;
        bool bHover = false, bMenu = false;
        bool operator==(const InputLook&) const = default;
    };
    InputLook LastInputLook;
    // Decoding stops here: an hour is about 1.4 GB of samples.
    double MaxDecodeSeconds = 3600.0;
};
