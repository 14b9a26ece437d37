/*
 * Holds one boolean and turns mouse, keyboard and restored state into calls of SetChecked, the
 * only function here that changes it and emits SignalToggled. The mouse handlers let the base
 * button do its part and then decide from its pressed flag whether the state moves. Render picks a
 * body colour from state and hover, lends it to the base's own colour objects for the body, and
 * draws indicator and label on top. The palette lives from Init to Destroy; without it Render
 * falls back to the plain button.
 */
#include "widgets/gltogglebutton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

GLToggleButton::GLToggleButton() = default;

GLToggleButton::GLToggleButton(int iChildWindowID) : GLButton(iChildWindowID) {}

GLToggleButton::~GLToggleButton() = default;

bool GLToggleButton::Init()
{
    if (!GLButton::Init())
        return false;
    pButtonColorOn = new GLColor(0.1f, 0.55f, 0.25f, 1.0f);
    pButtonColorOff = new GLColor(0.45f, 0.2f, 0.2f, 1.0f);
    pButtonColorOnHover = new GLColor(0.16f, 0.68f, 0.32f, 1.0f);
    pButtonColorOffHover = new GLColor(0.58f, 0.28f, 0.28f, 1.0f);
    pIndicatorColorOn = new GLColor(0.2f, 0.95f, 0.35f, 1.0f);
    pIndicatorColorOff = new GLColor(0.85f, 0.3f, 0.3f, 1.0f);
    pIndicatorMarkColor = new GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    UpdateAutoText();
    return true;
}

void GLToggleButton::Destroy()
{
    GLButton::Destroy();
    // Nulling matters beyond the delete: a second Destroy finds nothing to free here, and a later
    // Render sees no pButtonColorOn and draws the plain button.
    for (GLColor** Colour : {&pButtonColorOn, &pButtonColorOff, &pButtonColorOnHover, &pButtonColorOffHover,
                             &pIndicatorColorOn, &pIndicatorColorOff, &pIndicatorMarkColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLToggleButton::SetChecked(bool bState, bool bEmitSignal)
{
    // An unchanged state still refreshes the label, because sTextOn or sTextOff may have been
    // replaced since. GLToolStrip::ApplyStyling relies on this.
    if (bState == bChecked) {
        UpdateAutoText();
        return;
    }
    bChecked = bState;
    UpdateAutoText();
    if (bEmitSignal)
        SignalToggled.emit(bChecked);
}

void GLToggleButton::UpdateAutoText()
{
    if (bAutoText)
        sText = bChecked ? sTextOn : sTextOff;
}

void GLToggleButton::SerializeExtraState(json& j) const
{
    j["checked"] = bChecked;
}

void GLToggleButton::ApplyExtraState(const json& j)
{
    // A missing or non-boolean "checked" keeps the current state and only refreshes the label.
    if (j.is_object()) {
        const auto It = j.find("checked");
        if (It != j.end() && It->is_boolean()) {
            SetChecked(It->get<bool>(), false);
            return;
        }
    }
    UpdateAutoText();
}

void GLToggleButton::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    GLButton::EventMouseClick(ButtonID, x, y);
    if (bMomentary)
        SetChecked(true, true);
}

void GLToggleButton::EventMouseRelease(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    // Read before the base handler runs, so the decision does not depend on what that handler does
    // to bClicked.
    const bool bWasPressed = bClicked;
    GLButton::EventMouseRelease(ButtonID, x, y);
    // A momentary button lets go wherever the pointer is, else it would stay checked after a drag
    // off it. A normal one needs the pointer still over it, so dragging off cancels the flip.
    if (bMomentary && bWasPressed)
        SetChecked(false, true);
    else if (!bMomentary && bWasPressed && bHasMouseOver)
        SetChecked(!bChecked, true);
}

bool GLToggleButton::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    if (!TakesActivationKey(KeySym, ControlMod, AltMod))
        return false;
    SignalButtonClick.emit();
    // A key is press and release in one call, so a momentary toggle would end where it began; its
    // state is left alone.
    if (!bMomentary)
        SetChecked(!bChecked, true);
    SignalButtonRelease.emit();
    return true;
}

void GLToggleButton::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    if (!pButtonColorOn || !pButtonColor) {
        GLButton::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        return;
    }
    const GLColor& State = bChecked ? (bHasMouseOver ? *pButtonColorOnHover : *pButtonColorOn)
                                    : (bHasMouseOver ? *pButtonColorOffHover : *pButtonColorOff);
    // Overwritten on each frame drawn with the palette, so a colour set on pButtonColor from
    // outside does not last; change the on/off colours instead.
    CopyColour(pButtonColor, State);
    CopyColour(pButtonColorClicked, Brighten(State, 0.12f));

    RenderWithoutText(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    if (!bVisible)
        return;

    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double T = std::max(OffsetY1, OffsetY2) + DeltaY, B = std::min(OffsetY1, OffsetY2) + DeltaY;

    double IndicatorRight = L;
    if (bShowIndicator) {
        const double BL = L + 4.0 / W;
        // NDC spans 2 over W pixels, so 4 / W is 2 pixels. With W = 1000, L = -0.1 and R = 0.1,
        // the ratio 0.16 gives 0.032, above the minimum 0.01, so the box runs from -0.096 to
        // -0.068, or 14 pixels.
        const double BR = std::min(R - 4.0 / W, L + std::max(10.0 / W, (R - L) * IndicatorRatio));
        const double BT = T - 4.0 / H, BB = B + 4.0 / H;
        IndicatorRight = BR;
        DrawRect(BL, BT, BR, BB, bChecked ? *pIndicatorColorOn : *pIndicatorColorOff);
        DrawOutline(BL, BT, BR, BB, GLColor(1.0f, 1.0f, 1.0f, 0.9f), 2.0);
        if (bChecked && bDrawCheckX)
            DrawCross(BL, BT, BR, BB, 0.18, *pIndicatorMarkColor, 3.0);
    }

    TTF* Font = Text();
    if (sText.empty() || !Font)
        return;
    const double XR = R - 6.0 / W;
    const double XL = bShowIndicator ? std::min(IndicatorRight + 6.0 / W, XR) : L + 6.0 / W;
    if (!(XR > XL))
        return;
    StencilClip Clip(XL, T, XR, B);
    const double HeightPx = std::fabs(T - B) * H / 2.0;
    const double WidthPx = std::fabs(XR - XL) * W / 2.0;
    int Size = GLTheme::ScaleTextPx(int(std::floor(0.54 * HeightPx)), 8, 160);
    // Shrinks until the label's bytes times the cell width fit the width and a cell fits 82 % of
    // the height. At 8 it stops even if the text is still too wide; the clip then cuts it.
    while (Size > 8) {
        if (WidthPx >= double(sText.size()) * CellWidth(Font, Size) && 0.82 * HeightPx >= CellHeight(Font, Size))
            break;
        --Size;
    }
    const float Y = float(0.5 * (T + B));
    if (bShowIndicator)
        Font->Text3DL(sText.c_str(), float(XL), Y, 0.06f, Size, *pTextColor);
    else
        Font->Text3DC(sText.c_str(), float(0.5 * (XL + XR)), Y, 0.06f, Size, *pTextColor);
}
