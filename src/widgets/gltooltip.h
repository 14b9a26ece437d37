#pragma once
// GLToolTip: a short text in a bubble beside a point or a rectangle, on the preferred side,
// kept on screen by moving (never flipped to the other side). The owner shows and hides it;
// it has no timer, does not follow the pointer and never takes pointer input. The bubble is
// drawn in the overlay pass; its place depends only on the anchor of the last show call.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <cstdint>
#include <string>

#include "ui/glchildwindow.h"
#include "ui/glgeometry.h"

class GLColor;

class GLToolTip : public GLChildWindow
{
public:
    enum AnchorMode : std::int32_t
    {
        AnchorAbove = 0,
        AnchorBelow = 1,
        AnchorRight = 2,
        AnchorLeft = 3,
    };

    GLToolTip();
    explicit GLToolTip(int iChildWindowID);
    ~GLToolTip() override;

    // Palette and the text "Tool tip".
    bool Init() override;
    void Destroy() override;

    // Records the rectangle as passed; nothing is drawn in the normal pass.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The bubble; only the deltas are used.
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    bool ContainsPoint(double X, double Y) const override
    {
        (void)X, (void)Y;
        return false;
    }

    // Open when Text is not empty, closed otherwise.
    void ShowAtPoint(double X, double Y, const std::string& Text, AnchorMode Mode);
    // The corners may come in any order.
    void ShowNearRect(double X1, double Y1, double X2, double Y2, const std::string& Text, AnchorMode Mode);
    // The text and anchor stay.
    void Hide() { bOpen = false; }
    // All zero when closed, empty or without a text renderer.
    GLGeometry::Rect ComputeBubbleRect() const;

    // ---- Fields --------------------------------------------------------------------------
    // "\n" separates lines; not wrapped.
    std::string sText;
    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 10.0;
    // Gap between the anchor and the bubble.
    double MarginPx = 10.0;
    // Positive: the bubble's size in pixels instead of the text's.
    double FixedWidthPx = 0.0;
    double FixedHeightPx = 0.0;
    // 0 or less: the renderer's smaller font size, at least 10.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    bool bOpen = false;
    // Keep the bubble within the host window's horizontal extent instead of the screen's.
    bool bClampToParentWindow = false;
    AnchorMode PreferredAnchor = AnchorAbove;
    GLGeometry::Rect AnchorRect;

private:
    int TextPx() const;
};
