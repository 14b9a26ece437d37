#pragma once
// GLRangeSlider: a horizontal two-thumb control selecting [LowValue, HighValue] within
// [MinValue, MaxValue]. Either thumb drags, the band between them drags as a whole (keeping
// its width), and a press on the free track moves the nearer thumb there. A press another
// widget already consumed this frame starts nothing; a press it takes is marked consumed.
// Saves the selected range ("low_value", "high_value") and nothing else.
//
// Invariants after ClampValues: MinValue <= LowValue <= HighValue <= MaxValue, both values on
// the step grid unless clamped to an end, ThumbWidthPx >= 10. The two values may be equal.
// GUI thread only.

#include <cstdint>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLRangeSlider : public GLChildWindow
{
public:
    enum DragMode : std::int32_t
    {
        DragNone = 0,
        DragLowThumb = 1,
        DragHighThumb = 2,
        DragBody = 3,
    };

    GLRangeSlider();
    explicit GLRangeSlider(int iChildWindowID);
    ~GLRangeSlider() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    // Clears the hover flags; a running drag continues.
    void EventMouseOut() override;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    // Takes each key only as a finite number; clamps, ends any drag, emits nothing.
    void ApplyExtraState(const json& j) override;
    void MouseProcessing() override;

    // Stored in ascending order, then clamped; emits nothing.
    void SetRange(double MinV, double MaxV);
    // Emits SignalRangeChanged(LowValue, HighValue) when asked and either value moved.
    void SetValues(double LowV, double HighV, bool bEmitSignal);
    void ClampValues();

    double Clamp01(double Value) const;
    double ValueToT(double Value) const;
    double TToValue(double T) const;
    double SnapValue(double Value) const;
    // The value whose thumb would be centred on the pointer.
    double ValueFromMouse(double MouseX) const;
    // Left, top, right, bottom from the last drawn rectangle: 4 pixels in at the sides, 3 at
    // top and bottom.
    void GetTrackBounds(double& TX1, double& TY1, double& TX2, double& TY2) const;
    void GetThumbBounds(bool bHighThumb, double& TX1, double& TY1, double& TX2, double& TY2) const;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pTrackColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    GLColor* pThumbColor = nullptr;
    GLColor* pThumbHoverColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    double MinValue = 0.0;
    double MaxValue = 1.0;
    double LowValue = 0.25;
    double HighValue = 0.75;
    // 0 or less: continuous.
    double Step = 0.0;
    // Pixels.
    double BorderWidth = 5.0;
    double ThumbWidthPx = 18.0;
    Signal<double, double> SignalRangeChanged;
    bool bHoverLowThumb = false;
    bool bHoverHighThumb = false;
    bool bHoverBody = false;
    DragMode ActiveDrag = DragNone;
    // Value under the pointer minus the dragged value when the drag began.
    double DragMouseOffset = 0.0;
    // HighValue - LowValue when a band drag began.
    double DragSpan = 0.0;

private:
    // Thumb width and travel in NDC for a track of width TrackW.
    void ThumbGeometry(double TrackW, double& ThumbW, double& Travel) const;
};
