// Sections, in order: [Pointer], [Drawing]
#include "widgets/glsplitviewcompare.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;

// The alpha of 0.16 keeps the stripes faint, so one hatch colour serves over both tints.
const GLColor kHatch(1.0f, 1.0f, 1.0f, 0.16f);
// Stripes are this far apart in normalised units, whatever the widget's size.
constexpr double kStripeStep = 0.04;

} // namespace

GLSplitViewCompare::GLSplitViewCompare() = default;

GLSplitViewCompare::GLSplitViewCompare(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID))
{
}

GLSplitViewCompare::~GLSplitViewCompare()
{
    // Covers an object that ends without Destroy; after Destroy the pointers are null and deleting
    // null does nothing.
    DeleteColours();
}

bool GLSplitViewCompare::Init()
{
    GLChildWindow::Init();
    // A repeated Init would otherwise overwrite the pointers and lose the colours of the one
    // before.
    DeleteColours();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pLeftColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneInfo));
    pRightColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pDividerColor = new GLColor(GLTheme::PrimaryTextColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    return true;
}

void GLSplitViewCompare::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLSplitViewCompare::DeleteColours()
{
    // The loop goes over the addresses of the members, so the members themselves become null. That
    // makes a second call harmless and stops Render at its check of pBackgroundColor.
    for (GLColor** Colour : {&pBackgroundColor, &pLeftColor, &pRightColor, &pDividerColor, &pBorderColor,
                             &pTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

double GLSplitViewCompare::Clamp01(double Value) const
{
    return GLValueControl::Fraction01(Value);
}

void GLSplitViewCompare::SetSplit(double NewSplit, bool bEmitSignal)
{
    // The change is measured after clamping: with Split at 1.0, a request for 1.3 becomes 1.0
    // again and emits nothing. Split is stored before the signal goes out, so a slot that reads it
    // sees the new value.
    const double Old = Split;
    Split = Clamp01(NewSplit);
    if (bEmitSignal && std::fabs(Split - Old) > 1e-9)
        SignalSplitChanged.emit(Split);
}

// ----
// [Pointer]
// ----

void GLSplitViewCompare::EventMouseOut()
{
    // A drag goes on outside the widget, so the hover mark is kept until it ends.
    GLChildWindow::EventMouseOut();
    if (!bDragging)
        bHoverDivider = false;
}

void GLSplitViewCompare::MouseProcessing()
{
    // Works by polling: a press or release is found by comparing the button's current and previous
    // state, and positions are tested against the rectangle that the last Render stored.
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const bool bDown = M.pButton[0], bWasDown = M.pPrevButton[0];
    const double MX = M.X3D, MY = M.Y3D;
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    const double DividerX = LX1 + (LX2 - LX1) * Split;
    // The half width is in normalised units, where the screen is 2 wide. At W = 400 it is 8 / 400
    // = 0.02, or 4 pixels to each side; above 800 pixels the floor of 0.01 takes over.
    const double HitHalfWidth = std::max(8.0 / W, 0.01);
    bHoverDivider = std::fabs(MX - DividerX) <= HitHalfWidth && LY2 <= MY && MY <= LY1;

    // A widget from -0.5 to 0.5 with the pointer at 0.25 gives 0.75. The lower bound on the width
    // avoids dividing by zero, and results outside 0 .. 1 are left to SetSplit to clamp.
    const auto SplitAtPointer = [&] { return (MX - LX1) / std::max(LX2 - LX1, 1e-9); };
    // Anywhere in the widget, not only on the divider.
    if (bDown && !bWasDown && ContainsPoint(MX, MY)) {
        bDragging = true;
        SetSplit(SplitAtPointer(), true);
    }
    // Also runs in the call that saw the press, where SetSplit meets the value just stored. There
    // is no ContainsPoint test here, which is what lets the drag leave the widget.
    if (bDragging && bDown) {
        SetSplit(SplitAtPointer(), true);
        if (p->pTarvik) {
            p->pTarvik->SetChildWindowCursor(Tarvik::CursorMove);
            p->pTarvik->MarkChildWindowProcessed();
        }
    }
    // The call that sees the release does not move the divider, since the block above needs the
    // button down.
    if (!bDown && bWasDown)
        bDragging = false;
}

// ----
// [Drawing]
// ----

void GLSplitViewCompare::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLSplitViewCompare::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                double DeltaY)
{
    // Stored before the early return and without the delta, because MouseProcessing tests the
    // pointer against these four values.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    // pBackgroundColor stands for all six colours: Init creates them together and DeleteColours
    // clears them together.
    if (!bVisible || !pBackgroundColor || !p || !p->pRend)
        return;
    const double X1 = OffsetX1 + DeltaX, Y1 = OffsetY1 + DeltaY, X2 = OffsetX2 + DeltaX, Y2 = OffsetY2 + DeltaY;
    const double DividerX = X1 + (X2 - X1) * Split;
    // A named object, so that it lasts until the end of the function and covers every draw below.
    const Draw::DepthTestOff NoDepth;

    // Every shape in a group of its own: a refused group skips that shape only.
    Draw::DrawRect(X1, Y1, X2, Y2, *pBackgroundColor);
    Draw::DrawRect(X1, Y1, DividerX, Y2, *pLeftColor);
    Draw::DrawRect(DividerX, Y1, X2, Y2, *pRightColor);

    // Bounded: a huge or NaN rectangle from the owner must not loop for ever.
    int Stripes = 0;
    // A part 0.09 wide gets stripes starting at 0.02 and 0.06 from its left edge. These lean to
    // the right going up.
    for (double StripeX = X1 + 0.02; StripeX < DividerX && Stripes < 4096; StripeX += kStripeStep, ++Stripes)
        Draw::DrawLine(StripeX, Y2 + 0.02, StripeX + kStripeStep, Y1 - 0.02, kHatch, 1.0);
    // The right part has its own allowance of 4096, and its stripes lean the other way, so the two
    // parts differ by more than colour.
    Stripes = 0;
    for (double StripeX = DividerX + 0.02; StripeX < X2 && Stripes < 4096; StripeX += kStripeStep, ++Stripes)
        Draw::DrawLine(StripeX, Y1 - 0.02, StripeX + kStripeStep, Y2 + 0.02, kHatch, 1.0);

    // bDragging is tested too, so the line stays thick when the pointer runs ahead of the divider.
    Draw::DrawLine(DividerX, Y1 + 0.01, DividerX, Y2 - 0.01, *pDividerColor, bHoverDivider || bDragging ? 5.0 : 3.0);
    const double C = 0.5 * (Y1 + Y2);
    Draw::DrawRect(DividerX - 0.012, C + 0.02, DividerX + 0.012, C - 0.02, *pDividerColor);

    if (TTF* Font = Draw::Text()) {
        const int Px = GLTheme::ScaleTextPx(FontPx > 0 ? FontPx : 16, 10, 24);
        Font->Text3DC(LeftLabel.c_str(), float(X1 + 0.016), float(Y1 - 0.04), 0.06f, Px, *pTextColor);
        Font->Text3DC(RightLabel.c_str(), float(DividerX + 0.016), float(Y1 - 0.04), 0.06f, Px, *pTextColor);
    }

    // Comes last so that the outline lies over the tints, which reach right to the edge.
    Draw::DrawPolyline({float(X1), float(Y1), float(X2), float(Y1), float(X2), float(Y2), float(X1), float(Y2)},
                       bHasFocus || bHasMouseOver ? GLTheme::FocusBorderColor() : *pBorderColor, BorderWidth, true);
}
