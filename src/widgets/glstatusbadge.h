#pragma once
// GLStatusBadge: a small coloured label showing a short text in one of five semantic variants
// (neutral, info, success, warning, danger), coloured from the theme's semantic tones. It
// brightens while the pointer is over it and reports hover and left clicks through signals;
// it polls no pointer of its own but reacts to the events its host window sends. Keeps the
// base widget's state only. GUI thread only.

#include <cstdint>
#include <string>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLStatusBadge : public GLChildWindow
{
public:
    enum Variant : std::int32_t
    {
        VariantNeutral = 0,
        VariantInfo = 1,
        VariantSuccess = 2,
        VariantWarning = 3,
        VariantDanger = 4,
    };

    GLStatusBadge();
    explicit GLStatusBadge(int iChildWindowID);
    ~GLStatusBadge() override;

    // Palette of the current variant and the text "Badge".
    bool Init() override;
    void Destroy() override;
    // The rectangle may come in any corner order.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOver() override;
    void EventMouseOut() override;
    // SignalBadgeClick for the left button only.
    void EventMouseClick(int ButtonID, double x, double y) override;

    // Emits nothing; before Init only stores the variant.
    void SetVariant(Variant NewVariant);
    // Rewrites the three colour objects in place; values outside the five are neutral.
    void ApplyVariantPalette();
    // Text size in pixels for a badge HeightPx high, before the theme's scaling.
    int TextSizeFor(double HeightPx) const;

    // ---- Fields --------------------------------------------------------------------------
    std::string sText;
    // Owned; from Init to Destroy.
    GLColor* pTextColor = nullptr;
    GLColor* pFillColor = nullptr;
    GLColor* pBorderColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    // 0 or less: follows the badge's height.
    int FontPx = 0;
    // With a positive FontPx, scale it with the badge's height.
    bool bScaleFontWithControl = true;
    Variant BadgeVariant = VariantNeutral;
    Signal<> SignalBadgeMouseOver;
    Signal<> SignalBadgeMouseOut;
    Signal<> SignalBadgeClick;
};
