#pragma once
// GLTimelineTrackView: a multi-track clip timeline. A header band with time ticks above a
// stack of track rows; each row holds coloured clips placed by their start and end inside the
// visible window (viewport) of a numeric range; markers and a playhead run across all rows.
//
// The widget never changes its tracks, markers or clips: deletion, trim and marker toggling
// are requests through signals, and the owner answers with SetTracks and SetMarkers.
// SignalClipSelected carries the clip's ID; the other clip signals carry its index in the
// track. Pixel lengths: header, label column and row gap are 2n / screen size, margins and
// handles n / size. Saves nothing of its own. Main thread only.

#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLTimelineTrackView : public GLChildWindow
{
public:
    struct Clip
    {
        int ID = 0;
        std::string Label;
        double StartValue = 0.0;
        double EndValue = 0.0;
        // Carried for the owner.
        std::string SourcePath;
        double SourceDurationSec = 0.0;
        double SourceInValue = 0.0;
        double SourceOutValue = 0.0;
        // Its alpha is not used.
        GLColor Color;
        bool bEnabled = true;
    };
    struct Track
    {
        std::string Label;
        // The order decides which of overlapping clips is hit.
        std::vector<Clip> Clips;
        bool bMuted = false;
    };
    struct Marker
    {
        double Value = 0.0;
        std::string Label;
        GLColor Color;
    };
    struct ClipHit
    {
        int TrackIndex = -1;
        int ClipIndex = -1;
    };
    struct TrimHandleHit
    {
        int TrackIndex = -1;
        int ClipIndex = -1;
        bool bTrimIn = false;
        bool IsValid() const { return TrackIndex >= 0 && ClipIndex >= 0; }
    };

    GLTimelineTrackView();
    explicit GLTimelineTrackView(int iChildWindowID);
    ~GLTimelineTrackView() override;

    // The thirteen colours, then ClampState. Always true.
    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Placement in the host window (half its border inset), then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Hover cleared unless the playhead is being dragged.
    void EventMouseOut() override;
    // Left: trim handle of the selected clip, else select and move the playhead. Right:
    // delete request on a clip, else a marker toggle request in the lane.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Left: both drags end.
    void EventMouseRelease(int ButtonID, double x, double y) override;
    // Continues the drags (a trim request every frame the button is held) and the hover.
    void MouseProcessing() override;

    void SetRange(double NewMin, double NewMax);
    void SetViewport(double NewStart, double NewEnd);
    // Clamped to the range, no snapping; emits when asked and it moved.
    void SetPlayhead(double NewValue, bool bEmitSignal);
    // Hover cleared; a selection whose indices still name a clip stays.
    void SetTracks(const std::vector<Track>& NewTracks);
    // Sorted by value.
    void SetMarkers(const std::vector<Marker>& NewMarkers);
    // False (selection cleared, no signal) for indices that name no clip; true without a
    // signal for the clip already selected.
    bool SetSelectedClip(int TrackIndex, int ClipIndex, bool bEmitSignal);
    void ClearSelectedClip() { SelectedClip = ClipHit(); }
    const std::vector<Track>& GetTracks() const { return Tracks; }
    const std::vector<Marker>& GetMarkers() const { return Markers; }
    const Clip* GetClip(int TrackIndex, int ClipIndex) const;
    const Clip* GetSelectedClip() const { return GetClip(SelectedClip.TrackIndex, SelectedClip.ClipIndex); }
    bool GetSelectedClipIndices(int& OutTrackIndex, int& OutClipIndex) const;
    // The first clip with Start <= Value < End (the end inclusive for a track's last clip).
    const Clip* FindClipAtValue(double Value, int* OutTrackIndex, int* OutClipIndex) const;
    // The nearest marker within the tolerance (0 or less: 1.2 % of the viewport, at least
    // 0.08); the later one at equal distance; -1 for none.
    int FindMarkerNearValue(double Value, double ToleranceValue) const;

    // ---- Fields ---------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pHeaderColor = nullptr;
    GLColor* pTrackColor = nullptr;
    GLColor* pTrackAltColor = nullptr;
    GLColor* pMutedTrackColor = nullptr;
    GLColor* pGridColor = nullptr;
    GLColor* pClipBorderColor = nullptr;
    GLColor* pSelectedClipColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pMutedTextColor = nullptr;
    GLColor* pPlayheadColor = nullptr;
    // Not read: each marker has its own colour.
    GLColor* pMarkerColor = nullptr;
    GLColor* pBorderColor = nullptr;
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double ViewStartValue = 0.0;
    double ViewEndValue = 30.0;
    double PlayheadValue = 8.0;
    double BorderWidth = 5.0;
    double LabelWidthPx = 120.0;
    double HeaderHeightPx = 34.0;
    double RowGapPx = 6.0;
    int TickCount = 9;
    // 0 or less: 14.
    int FontPx = 0;
    // (track index, the clip's ID).
    Signal<int, int> SignalClipSelected;
    // (track index, clip index).
    Signal<int, int> SignalClipDeleteRequested;
    Signal<double> SignalMarkerToggleRequested;
    // (track index, clip index, value under the pointer, start edge).
    Signal<int, int, double, bool> SignalClipTrimRequested;
    Signal<double> SignalPlayheadChanged;

private:
    friend struct GLTimelineTrackViewAccess; // tests reach the geometry and hit tests

    struct Box
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };

    static double Clamp01(double V);
    double VisibleSpan() const;
    double ValueToT(double V) const;
    double MouseToValue(double X) const;
    void ClampState();
    void ClampSelection();
    Box GetHeaderBounds() const;
    Box GetTimelineBounds() const;
    bool GetTrackRowBounds(int TrackIndex, Box& Out) const;
    bool GetClipBounds(int TrackIndex, int ClipIndex, Box& Out) const;
    ClipHit FindClipAt(double X, double Y) const;
    TrimHandleHit FindTrimHandleAt(double X, double Y) const;
    void DeleteColours();

    std::vector<Track> Tracks;
    std::vector<Marker> Markers;
    ClipHit HoveredClip;
    ClipHit SelectedClip;
    bool bDraggingPlayhead = false;
    TrimHandleHit DraggingTrimHandle;
};
