#pragma once
// GLTimeControl: the video player's seek bar. One media timeline of known duration drawn as
// a horizontal track (a time ruler, or the audio envelope when the owner provides one), a
// playhead, an In/Out range with a loop flag and a sorted list of named, coloured markers.
//
// The owner calls SetPlaybackState every frame and seeks when SignalSeekPreview (every frame
// of a left-button drag, the press frame twice) and SignalSeekCommitted (on release) fire;
// the control never seeks itself. Range, marker, loop and mode changes are silent towards
// the owner, which polls them; the user is told through toasts.
//
// Split over three sources: gltimecontrol.cpp (life cycle and input), gltimecontrol_state.cpp
// (state, range, markers, mapping, saved state), gltimecontrol_view.cpp (drawing and the
// envelope cache). Times are seconds, positions NDC (y up). Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLTimeControl : public GLChildWindow
{
public:
    struct EnvelopeSample
    {
        double TimeSec = 0.0;
        // Amplitude 0 .. 1.
        double Peak = 0.0;
    };

    struct Marker
    {
        double TimeSec = 0.0;
        std::string Label;
        float ColorR = 0.0f, ColorG = 0.0f, ColorB = 0.0f, ColorA = 1.0f;
    };

    enum DisplayMode : std::uint32_t
    {
        // The audio envelope when one is available, otherwise the ruler.
        DisplayModeAuto = 0,
        DisplayModeRuler = 1,
    };

    GLTimeControl();
    explicit GLTimeControl(int iChildWindowID);
    ~GLTimeControl() override;

    // ---- Life cycle and input (gltimecontrol.cpp) -----------------------------------------
    // The palette, then ClampState. Always true.
    bool Init() override;
    // Deletes the palette.
    void Destroy() override;
    // Hover, the seek drag (polled from the input state) and the hand cursor.
    void MouseProcessing() override;
    // Right button: flips Auto and Ruler and names the effective mode in a toast.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Left: Shift sets In, Ctrl sets Out, neither toggles a marker, at the hovered time.
    void EventMouseDoubleClick(int ButtonID) override;
    // Clears hover; a running drag goes on.
    void EventMouseOut() override;
    // With focus and neither Ctrl nor Alt: Backspace/Delete remove a marker; i, o, m, c and l
    // set In, set Out, toggle a marker, clear the range and toggle the loop.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    // ---- Drawing (gltimecontrol_view.cpp) -------------------------------------------------
    // Placement in the host window's content area, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The height in pixels at which the In/Out tags and the range line sit in the track clear
    // of the time labels below it; a host gives the control at least this.
    double MinimumHeightPx() const;

    // ---- State (gltimecontrol_state.cpp) --------------------------------------------------
    const char* GetStateType() const override { return "time_control"; }
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    // Outside data: wrong types take their defaults, numbers are clamped; never throws.
    void ApplyExtraState(const json& j) override;

    // Stores the owner's position and duration; the preview follows unless a drag holds it.
    void SetPlaybackState(double NewCurrentTimeSec, double NewDurationSec);
    // The preview while dragging, else the playback position.
    double DisplayedTimeSec() const;
    bool HasRangeSelection() const;
    double RangeStartSec() const;
    double RangeEndSec() const;
    bool IsLoopRangeEnabled() const { return bLoopRange; }
    void AddMarkerAtTime(double TimeSec) { AddMarker(TimeSec); }
    void AddMarkerAtCurrentTime() { AddMarker(DisplayedTimeSec()); }
    void SetRangeSelection(double StartSec, double EndSec, bool bEmitNotification);
    void ClearRangeSelection(bool bEmitNotification) { ClearRange(bEmitNotification); }

    // Entry Index mod 6 of the marker palette: orange, sky blue, green, yellow, pink, lavender.
    static GLColor MarkerPaletteColor(int Index);

    // ---- Fields ---------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pGraphBackColor = nullptr;
    GLColor* pPlayedColor = nullptr;
    GLColor* pWaveColor = nullptr;
    GLColor* pTickColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pCursorColor = nullptr;
    GLColor* pCursorPreviewColor = nullptr;
    GLColor* pRangeFillColor = nullptr;
    GLColor* pRangeInColor = nullptr;
    GLColor* pRangeOutColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    double DurationSec = 0.0;
    double CurrentTimeSec = 0.0;
    double PreviewTimeSec = 0.0;
    // Pixels: outline width (also widens the label band and the overlay gaps).
    double BorderWidth = 5.0;
    // Track inset; over the screen width (height) it is the horizontal (vertical) inset in NDC.
    double PaddingPx = 6.0;
    // Smallest label band height, same unit as PaddingPx (at least 12).
    double LabelBandPx = 18.0;
    // Playhead width in pixels (at least 1).
    double CursorWidthPx = 2.0;
    // Before theme scaling; 0 or less: the renderer's FontSmallerPx.
    int FontPx = 0;
    DisplayMode Mode = DisplayModeAuto;
    bool bDragging = false;
    bool bLeftDown = false;
    bool bHover = false;
    bool bCursorHover = false;
    bool bHasInPoint = false;
    bool bHasOutPoint = false;
    bool bLoopRange = false;
    double InPointSec = 0.0;
    double OutPointSec = 0.0;
    // Sorted by time, then label.
    std::vector<Marker> Markers;
    std::function<bool()> HasAudioEnvelopeProvider;
    // Peak 0 .. 1 of a span; negative or not finite: unknown.
    std::function<float(double StartSec, double EndSec)> AudioEnvelopePeakProvider;
    // Fills the whole envelope (the list arrives empty); false when it cannot.
    std::function<bool(double StartSec, double EndSec, int SampleCount, std::vector<EnvelopeSample>&)>
        AudioEnvelopeLodProvider;
    Signal<double> SignalSeekPreview;
    Signal<double> SignalSeekCommitted;

private:
    friend struct GLTimeControlAccess; // tests reach the private operations

    void ClampState();
    double TimeForMouse(double MouseX) const;
    double CursorXForTime(double TimeSec) const;
    double NiceTimeStep(double RoughStepSec) const;
    std::string FormatTimeLabel(double TimeSec) const;
    void SortMarkers();
    double MarkerHitToleranceSec() const;
    int FindMarkerNearTime(double TimeSec) const;
    bool RemoveMarkerAtIndex(int Index);
    void AddMarker(double TimeSec);
    void SetInPoint(double TimeSec, bool bEmitNotification);
    void SetOutPoint(double TimeSec, bool bEmitNotification);
    void ClearRange(bool bEmitNotification);
    bool ShouldDrawAudioEnvelope() const;
    float EnvelopePeakForSpan(double StartSec, double EndSec) const;
    void InvalidateEnvelopeCache() { bEnvelopeSamplesValid = false; }
    const char* RequestedDisplayModeLabel() const;
    const char* EffectiveDisplayModeLabel() const;
    void ToggleDisplayMode();
    // The next automatic marker number, counted on without passing INT_MAX.
    int TakeMarkerOrdinal();
    // The envelope for this track width and sample count, from the cache when it still fits.
    std::vector<EnvelopeSample> EnvelopeSamples(double WidthPx, int SampleCount);
    void DeleteColours();

    double HoverTimeSec = 0.0;
    int HoveredMarkerIndex = -1;
    int NextMarkerOrdinal = 1;
    bool bEnvelopeSamplesValid = false;
    double CachedEnvelopeDurationSec = 0.0;
    int CachedEnvelopeSampleCount = 0;
    double CachedEnvelopeWidthPx = 0.0;
    std::vector<EnvelopeSample> CachedEnvelopeSamples;
};
