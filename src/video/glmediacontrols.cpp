// Sections, in order: [Layout], [Drawing], [Pointer]
#include "video/glmediacontrols.h"

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/glwidget_draw.h"

namespace {

Rend* Renderer()
{
    // Yields null while the core object p does not exist, so callers test the result before
    // drawing.
    return p ? p->pRend : nullptr;
}

bool IsButton(int Index)
{
    // Shuts out both sentinels: ButtonNone (-1) and ButtonCount (5) fail, 0 to 4 pass.
    return Index >= GLMediaControls::ButtonPrevious && Index < GLMediaControls::ButtonCount;
}

void MarkProcessed()
{
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

// The renderer's own calls: the host's group encloses them.
void FillRect(Rend& R, double X1, double Y1, double X2, double Y2, const GLColor& C)
{
    R.drawRect(float(X1), float(Y1), float(X2), float(Y2), C);
}

void FillTriangle(Rend& R, double X1, double Y1, double X2, double Y2, double X3, double Y3, const GLColor& C)
{
    R.drawTriangles({float(X1), float(Y1), float(X2), float(Y2), float(X3), float(Y3)}, C);
}

void Frame(Rend& R, double X1, double Y1, double X2, double Y2, const GLColor& C, double Width)
{
    R.drawPolyline({float(X1), float(Y1), float(X2), float(Y1), float(X2), float(Y2), float(X1), float(Y2)}, C,
                   float(Width), true);
}

} // namespace

GLMediaControls::GLMediaControls() = default;

GLMediaControls::GLMediaControls(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(long(iChildWindowID)))
{
}

GLMediaControls::~GLMediaControls()
{
    DeleteColours();
}

bool GLMediaControls::Init()
{
    GLChildWindow::Init();
    // A repeated Init frees the previous palette before the pointers are overwritten; colours
    // restyled by an owner go back to these defaults.
    DeleteColours();
    pPanelColor = new GLColor(0.025f, 0.035f, 0.03f, 1.0f);
    pPanelBorderColor = new GLColor(0.95f, 0.68f, 0.10f, 1.0f);
    pButtonColor = new GLColor(0.10f, 0.28f, 0.13f, 1.0f);
    pButtonHoverColor = new GLColor(0.72f, 0.08f, 0.05f, 1.0f);
    pButtonPressedColor = new GLColor(0.95f, 0.68f, 0.10f, 1.0f);
    pIconColor = new GLColor(0.98f, 0.86f, 0.22f, 1.0f);
    pButtonBorderColor = new GLColor(0.95f, 0.68f, 0.10f, 1.0f);
    pButtonBorderHoverColor = new GLColor(0.98f, 0.96f, 0.72f, 1.0f);
    HoverButton = PressedButton = ButtonNone;
    bCaptured = false;
    return true;
}

void GLMediaControls::Destroy()
{
    // Once the palette is gone, the null pPanelColor makes Render return before it dereferences a
    // colour.
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLMediaControls::DeleteColours()
{
    // The list holds the addresses of the member pointers, so the members themselves become null.
    // That lets Destroy, Init and the destructor run this in any sequence without a double delete.
    for (GLColor** C : {&pPanelColor, &pPanelBorderColor, &pButtonColor, &pButtonHoverColor, &pButtonPressedColor,
                        &pIconColor, &pButtonBorderColor, &pButtonBorderHoverColor}) {
        delete *C;
        *C = nullptr;
    }
}

const char* GLMediaControls::ButtonName(int Index)
{
    switch (Index) {
    case ButtonPrevious: return "Previous";
    case ButtonPause: return "Pause";
    case ButtonPlay: return "Play";
    case ButtonStop: return "Stop";
    case ButtonNext: return "Next";
    default: return "None";
    }
}

const GLColor& GLMediaControls::RainbowColor(int Index)
{
    static const GLColor kRainbow[6] = {
        {0.98f, 0.18f, 0.18f, 1.0f}, {0.98f, 0.55f, 0.12f, 1.0f}, {0.98f, 0.88f, 0.18f, 1.0f},
        {0.18f, 0.72f, 0.32f, 1.0f}, {0.18f, 0.65f, 0.98f, 1.0f}, {0.68f, 0.32f, 0.98f, 1.0f},
    };
    // The remainder of a negative int is negative or zero in C++, so negatives go straight to
    // entry 5. Index 7 wraps to 1, orange.
    return kRainbow[Index < 0 ? 5 : Index % 6];
}

// ----
// [Layout]
// ----

void GLMediaControls::GetButtonBounds(int Index, double& BX1, double& BY1, double& BX2, double& BY2) const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double PadX = PaddingPx / W, PadY = PaddingPx / H, Gap = GapPx / W;
    // Five buttons share what two paddings and four gaps leave. With W = 1000 and a panel 1.0
    // wide, that is (1.0 - 0.008 - 0.016) / 5 = 0.1952. A panel too narrow for its spacing gets
    // zero-width buttons, not negative ones.
    const double ButtonW = std::max(0.0, (LX2 - LX1) - 2.0 * PadX - 4.0 * Gap) / 5.0;
    BX1 = LX1 + PadX + Index * (Gap + ButtonW);
    BX2 = BX1 + ButtonW;
    // Y points up, so the padding is subtracted from the top edge and added to the bottom one.
    BY1 = LY1 - PadY;
    BY2 = LY2 + PadY;
}

int GLMediaControls::HitTest(double X, double Y) const
{
    double DX = 0.0, DY = 0.0;
    // The stored rectangle excludes the offset of a host being dragged; adding it here makes the
    // test follow what is on screen.
    GetActiveWindowPreviewDelta(DX, DY);
    for (int i = 0; i < ButtonCount; ++i) {
        double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0;
        GetButtonBounds(i, BX1, BY1, BX2, BY2);
        // With GapPx at 0, neighbours share an edge, and a point on it goes to the left button
        // because the loop meets that one first.
        if (BX1 + DX <= X && X <= BX2 + DX && BY2 + DY <= Y && Y <= BY1 + DY)
            return i;
    }
    return ButtonNone;
}

// ----
// [Drawing]
// ----

void GLMediaControls::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLMediaControls::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // Stored before the early return and without the delta: GetButtonBounds, HitTest and
    // MouseProcessing work from these fields, even when nothing gets drawn.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    Rend* R = Renderer();
    // The negated comparisons also reject NaN coordinates. Testing one colour is enough, since
    // Init and DeleteColours set and clear all eight together.
    if (!bVisible || !(RX1 < RX2) || !(RY1 > RY2) || !R || !pPanelColor)
        return;
    // Has to be a named object: it lives until the function returns and so spans all the drawing
    // below, while a temporary would end at the semicolon.
    GLWidgetDraw::DepthTestOff NoDepth;
    FillRect(*R, RX1 + DeltaX, RY1 + DeltaY, RX2 + DeltaX, RY2 + DeltaY, *pPanelColor);
    for (int i = 0; i < ButtonCount; ++i) {
        double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0;
        GetButtonBounds(i, BX1, BY1, BX2, BY2);
        // The pressed colour outranks hover and stays on the captured button while the pointer is
        // dragged elsewhere.
        const GLColor& Fill = (i == PressedButton && bCaptured) ? *pButtonPressedColor
                              : i == HoverButton               ? *pButtonHoverColor
                                                               : *pButtonColor;
        FillRect(*R, BX1 + DeltaX, BY1 + DeltaY, BX2 + DeltaX, BY2 + DeltaY, Fill);
        if (bDrawButtonBorders)
            Frame(*R, BX1 + DeltaX, BY1 + DeltaY, BX2 + DeltaX, BY2 + DeltaY,
                  i == HoverButton && bLightHoverBorder ? *pButtonBorderHoverColor : *pButtonBorderColor,
                  ButtonBorderWidth);
        // Takes the bounds without the delta, because DrawButtonIcon adds it itself; shifted
        // bounds would move the icon twice.
        DrawButtonIcon(i, BX1, BY1, BX2, BY2, DeltaX, DeltaY);
    }
    if (bDrawPanelBorder)
        Frame(*R, RX1 + DeltaX, RY1 + DeltaY, RX2 + DeltaX, RY2 + DeltaY,
              bHasFocus ? GLTheme::FocusBorderColor() : *pPanelBorderColor, PanelBorderWidth);
}

void GLMediaControls::DrawButtonIcon(int Index, double BX1, double BY1, double BX2, double BY2, double DeltaX,
                                     double DeltaY)
{
    Rend* R = Renderer();
    if (!R)
        return;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double IPX = IconPaddingPx / W, IPY = IconPaddingPx / H;
    const double IX1 = BX1 + IPX + DeltaX, IX2 = BX2 - IPX + DeltaX;
    const double IY1 = BY1 - IPY + DeltaY, IY2 = BY2 + IPY + DeltaY;
    // A button smaller than twice the icon padding shows no icon rather than a mirrored one.
    if (!(IX2 > IX1) || !(IY1 > IY2))
        return;
    const GLColor& C = bRainbowIcons ? RainbowColor(Index) : (Index == HoverButton ? *pButtonBorderHoverColor : *pIconColor);
    const double Wd = IX2 - IX1, Ht = IY1 - IY2, CX = 0.5 * (IX1 + IX2), CY = 0.5 * (IY1 + IY2);
    switch (Index) {
    // Across a width of 1 the bar fills 0 to 0.12, the first triangle points left from 0.584 to
    // 0.2, and the second from 1 to 0.584.
    case ButtonPrevious: {
        FillRect(*R, IX1, IY1, IX1 + 0.12 * Wd, IY2, C);
        const double XA = IX1 + 0.12 * Wd + 0.08 * Wd;
        const double Mid = XA + 0.48 * (IX2 - XA);
        FillTriangle(*R, Mid, IY1, Mid, IY2, XA, CY, C);
        FillTriangle(*R, IX2, IY1, IX2, IY2, Mid, CY, C);
        break;
    }
    case ButtonPause: {
        // Two bars and their space take 0.64 of the width and are centred: on a width of 1 they
        // cover 0.18 to 0.42 and 0.58 to 0.82.
        const double Bar = 0.24 * Wd, Between = 0.16 * Wd;
        const double Left = IX1 + (Wd - (2.0 * Bar + Between)) / 2.0;
        FillRect(*R, Left, IY1, Left + Bar, IY2, C);
        FillRect(*R, Left + Bar + Between, IY1, Left + 2.0 * Bar + Between, IY2, C);
        break;
    }
    case ButtonPlay: FillTriangle(*R, IX1, IY1, IX1, IY2, IX2, CY, C); break;
    case ButtonStop: {
        // Square in normalised units: its side follows the smaller of width and height.
        const double Half = 0.5 * 0.86 * std::min(Wd, Ht);
        FillRect(*R, CX - Half, CY + Half, CX + Half, CY - Half, C);
        break;
    }
    case ButtonNext: {
        // Mirror image of Previous: on a width of 1 the bar starts at 0.88, the triangles end at
        // 0.8 and meet at 0.416.
        const double BarX1 = IX2 - 0.12 * Wd, XB = BarX1 - 0.08 * Wd;
        const double Mid = XB - 0.48 * (XB - IX1);
        FillTriangle(*R, IX1, IY1, IX1, IY2, Mid, CY, C);
        FillTriangle(*R, Mid, IY1, Mid, IY2, XB, CY, C);
        FillRect(*R, BarX1, IY1, IX2, IY2, C);
        break;
    }
    default: break;
    }
}

// ----
// [Pointer]
// ----

void GLMediaControls::EventMouseOut()
{
    bHasMouseOver = false;
    HoverButton = ButtonNone;
}

void GLMediaControls::EventMouseClick(int ButtonId, double x, double y)
{
    if (ButtonId != 0)
        return;
    GLChildWindow::EventMouseClick(ButtonId, x, y);
    bCaptured = true;
    // The target is the button found by the last MouseProcessing pass, not one computed from x and
    // y. A press on padding or a gap still captures, with ButtonNone as its target. State is set
    // before the signal so that slots see the press.
    PressedButton = HoverButton;
    if (IsButton(PressedButton))
        SignalButtonPress.emit(PressedButton);
}

void GLMediaControls::EventMouseRelease(int ButtonId, double x, double y)
{
    (void)x, (void)y;
    // If MouseProcessing saw the button up first, the capture is already gone and this event emits
    // nothing more.
    if (ButtonId != 0 || !bCaptured)
        return;
    FinishPress(HoverButton);
}

void GLMediaControls::FinishPress(int Hovered)
{
    // Pressing Play (2) and letting go over Stop (3) emits a release for 2 and no click. The index
    // is copied because a click slot can change PressedButton, for instance by calling Init.
    if (IsButton(PressedButton)) {
        const int Pressed = PressedButton;
        if (Pressed == Hovered)
            SignalButtonClick.emit(Pressed);
        // A click slot may have ended the press already.
        if (IsButton(PressedButton))
            SignalButtonRelease.emit(PressedButton);
    }
    bCaptured = false;
    PressedButton = ButtonNone;
}

void GLMediaControls::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // Without an area the press is dropped silently: neither a click nor a release is emitted.
    if (LX2 <= LX1 || LY1 <= LY2) {
        HoverButton = PressedButton = ButtonNone;
        bCaptured = false;
        return;
    }
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const bool bDown = M.pButton[0], bWasDown = M.pPrevButton[0];
    int Hovered = ButtonNone;
    if (ContainsPoint(M.X3D, M.Y3D)) {
        HoverButton = HitTest(M.X3D, M.Y3D);
        bHasMouseOver = true;
        // While the button is held inside, the pointer is claimed and the press left open, even if
        // it slid onto another button.
        if (bDown) {
            MarkProcessed();
            return;
        }
        if (!bCaptured) {
            PressedButton = ButtonNone;
            return;
        }
        MarkProcessed();
        Hovered = HoverButton;
    } else {
        bHasMouseOver = false;
        HoverButton = ButtonNone;
        if (bCaptured)
            MarkProcessed();
        // The capture survives dragging outside.
        if (bDown)
            return;
    }
    // Just the frame where the button goes from down to up can finish a press here; without that
    // edge a capture stays open for EventMouseRelease.
    if (!bWasDown) {
        if (!bCaptured)
            PressedButton = ButtonNone;
        return;
    }
    // Hovered is still ButtonNone when the pointer is outside, so letting go there gives a release
    // without a click.
    if (bCaptured)
        FinishPress(Hovered);
    else
        PressedButton = ButtonNone;
}
