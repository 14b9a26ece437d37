// Drawing of GLTextInput: box, border, selection, one text line (or the placeholder) and the
// blinking caret, clipped to the box. The render is also the model's per-frame tick: it
// collects a finished paste and re-establishes the invariants first.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gltextinput.h"
#include "widgets/glwidget_draw.h"

std::string GLTextInput::DisplayText() const
{
    if (!bPasswordMode)
        return Text;
    // One mask per column, so caret and selection measured on Text line up with the masks.
    std::string Masks;
    const int Length = static_cast<int>(Text.size());
    for (int Pos = 0; Pos < Length;) {
        const int Next = NextUtf8Index(Pos);
        Masks.append(static_cast<size_t>(GLUtf8::CellWidth(GLUtf8::DecodeCodepoint(Text, Pos, Length))),
                     PasswordMask);
        Pos = Next;
    }
    return Masks;
}

void GLTextInput::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLTextInput::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    ApplyClipboardRequest();
    // A paste in flight shows up on a later frame, which nothing else would ask for.
    if (ClipboardRequest.Running() && p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampState();
    if (!bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !pBackColor)
        return;
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    const double x1 = LX1 + DeltaX, x2 = LX2 + DeltaX, Top = LY1 + DeltaY, Bottom = LY2 + DeltaY;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);

    const GLWidgetDraw::DepthTestOff NoDepth;
    R->drawRect(float(x1), float(Top), float(x2), float(Bottom), *pBackColor);
    if (bHasBorder)
        R->drawPolyline({float(x1), float(Top), float(x2), float(Top), float(x2), float(Bottom), float(x1),
                         float(Bottom)},
                        bHasFocus ? *pBorderFocusColor : *pBorderColor, float(BorderWidth), true);
    TTF* Font = R->pTTF;
    if (!Font)
        return;

    const GLWidgetDraw::StencilClip Clip(x1, Top, x2, Bottom);
    const int Px = EffectiveFontPx();
    const double Pad = 2.0 * PaddingPx / W;
    const double TextX = x1 + Pad;
    const double RightStop = std::max(TextX, x2 - Pad);
    const double MidY = 0.5 * (Top + Bottom);
    const std::string Display = DisplayText();
    const double Adv = CharAdvanceNorm(Px);
    const int PrefixColumns = GLUtf8::DisplayWidth(sPrefix, 0, -1);
    const std::string Line = Display.empty() ? Placeholder : sPrefix + Display + sSuffix;
    const int LineColumns = GLUtf8::DisplayWidth(Line, 0, -1);
    const double FitColumns = (RightStop - TextX) / std::max(Adv, 1e-9);
    // A line wider than the box: the focused box scrolls to keep the caret in view (the tail
    // ends at the right inset); otherwise the start shows, cut to "...".
    const bool bScrolls = bHasFocus && !Display.empty() && LineColumns > FitColumns;
    GLUtf8::ScrolledLine Scrolled;
    if (bScrolls)
        Scrolled = GLUtf8::ScrollToCaret(Line, PrefixColumns + GLUtf8::DisplayWidth(Text, 0, CursorPos), FitColumns,
                                         ScrollColumns);
    ScrollColumns = Scrolled.ScrollColumns;
    const auto ColumnX = [&](int Offset) {
        return std::clamp(TextX + (PrefixColumns + GLUtf8::DisplayWidth(Text, 0, Offset) - ScrollColumns) * Adv,
                          TextX, RightStop);
    };

    if (HasSelection()) {
        int Start = 0, End = 0;
        GetSelectionRange(Start, End);
        if (Start < End) {
            const double SX = ColumnX(Start), EX = ColumnX(End);
            if (EX > SX)
                R->drawRect(float(SX), float(Top - 3.0 / H), float(EX), float(Bottom + 3.0 / H), *pSelectionColor);
        }
    }

    const GLColor& LineColour = Display.empty() ? *pPlaceholderColor : *pTextColor;
    if (!bScrolls) {
        const std::string Shown = GLUtf8::TruncateToWidth(Line, int(std::floor(FitColumns + 1e-6)), true);
        if (!Shown.empty())
            Font->Text3DL(Shown.c_str(), float(TextX), float(MidY), 0.02f, Px, LineColour);
    } else if (!Scrolled.Shown.empty()) {
        Font->Text3DL(Scrolled.Shown.c_str(), float(TextX + (Scrolled.ShownColumn - ScrollColumns) * Adv), float(MidY),
                      0.02f, Px, LineColour);
    }

    if (!bHasFocus)
        return;
    // Held at the start of its phase: the caret shows at once when its window takes the keys again.
    if (!HostTakesKeys()) {
        RestartBlink();
        return;
    }
    bool bDrawCaret = true;
    if (bBlinkCaret)
        bDrawCaret =
            GLWidgetDraw::AdvanceCaretBlink(bCaretVisible, LastBlinkToggleMs, BlinkIntervalMs, sdl_compat::SDL_GetTicks());
    if (!bDrawCaret)
        return;
    const double CX = ColumnX(CursorPos);
    const int Cell = Font->GetCellHeight(Px) > 0 ? Font->GetCellHeight(Px) : 1;
    const double Half = std::min(std::max(std::fabs(Top - Bottom) / 2.0 - 4.0 / H, 0.0), Cell / H);
    R->drawLine(float(CX), float(MidY + Half), float(CX), float(MidY - Half), *pCaretColor, 2.0f);
}
