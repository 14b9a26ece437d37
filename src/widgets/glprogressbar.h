#pragma once
// GLProgressBar: a value within a range shown as a filled track, horizontal (filling from the
// left) or vertical (from the bottom), with an optional border and an optional centred text
// (the percentage or the value). Takes no input; keeps the base widget's state only.
//
// The value is clamped whenever it or the range is set and again at every draw, so direct
// writes to the members are corrected at the next draw. A NaN value stays NaN and shows as
// ratio 0. GUI thread only.

#include <cstdint>
#include <string>

#include "ui/glchildwindow.h"

class GLColor;

class GLProgressBar : public GLChildWindow
{
public:
    enum Orientation : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    GLProgressBar();
    explicit GLProgressBar(int iChildWindowID);
    ~GLProgressBar() override;

    bool Init() override;
    void Destroy() override;
    // Draws nothing unless the rectangle comes left-top first (it is not reordered).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void MouseProcessing() override {}

    // Stored in ascending order, then the value is clamped.
    void SetRange(double MinV, double MaxV);
    void SetValue(double NewValue);
    void ClampValue();
    // 0 .. 1; 0 for a range narrower than 1e-12 and for a value that gives no finite ratio.
    double GetRatio() const;
    // What the bar writes with bShowText: "<prefix>NN%" or "<prefix>V.VV", at most 127 bytes.
    std::string GetDisplayText() const;

    // ---- Fields --------------------------------------------------------------------------
    Orientation Mode = Horizontal;
    // Owned; from Init to Destroy.
    GLColor* pTrackColor = nullptr;
    GLColor* pFillColor = nullptr;
    // Border when not focused.
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double Value = 0.0;
    // Pixels.
    double BorderWidth = 5.0;
    bool bHasBorder = true;
    bool bShowText = false;
    bool bShowPercentText = true;
    std::string sTextPrefix;
    // Text size in pixels; below 1 follows the height.
    int FontPx = 0;
};
