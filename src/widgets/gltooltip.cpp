/*
 * Turns an anchor and a text into a bubble in screen coordinates. A show call only stores the
 * text, the side and the sorted anchor; the rectangle is worked out again at each overlay draw, so
 * a new font or screen size needs no further call. The normal pass just records a layout
 * rectangle, which the bubble ignores. Measuring and drawing must keep using the same TextPx, cell
 * sizes and line splitting, or the text would no longer match its box.
 */
#include "widgets/gltooltip.h"

#include <algorithm>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

constexpr double ScreenMargin = 0.98;

} // namespace

GLToolTip::GLToolTip() = default;

GLToolTip::GLToolTip(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLToolTip::~GLToolTip() = default;

bool GLToolTip::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(0.04f, 0.06f, 0.11f, 0.98f);
    pBorderColor = new GLColor(0.95f, 0.84f, 0.30f, 1.0f);
    pTextColor = new GLColor(0.96f, 0.98f, 1.0f, 1.0f);
    sText = "Tool tip";
    return true;
}

void GLToolTip::Destroy()
{
    GLChildWindow::Destroy();
    delete pBackColor;
    delete pBorderColor;
    delete pTextColor;
    pBackColor = pBorderColor = pTextColor = nullptr;
}

void GLToolTip::ShowAtPoint(double X, double Y, const std::string& Text, AnchorMode Mode)
{
    // A point is a rectangle of zero size, so both show calls share one placement rule.
    ShowNearRect(X, Y, X, Y, Text, Mode);
}

void GLToolTip::ShowNearRect(double X1, double Y1, double X2, double Y2, const std::string& Text, AnchorMode Mode)
{
    sText = Text;
    PreferredAnchor = Mode;
    // Sorted here because the placement adds margins outward from named edges; with y up, the top
    // is the larger value.
    AnchorRect.X1 = std::min(X1, X2);
    AnchorRect.YTop = std::max(Y1, Y2);
    AnchorRect.X2 = std::max(X1, X2);
    AnchorRect.YBottom = std::min(Y1, Y2);
    bOpen = !Text.empty();
}

int GLToolTip::TextPx() const
{
    const Rend* R = p ? p->pRend : nullptr;
    // A positive FontPx wins. The floor of 10 also covers a missing renderer, which counts as 0.
    const int F = FontPx > 0 ? FontPx : std::max(R ? R->FontSmallerPx : 0, 10);
    return GLTheme::ScaleTextPx(F, 8, 256);
}

GLGeometry::Rect GLToolTip::ComputeBubbleRect() const
{
    GLGeometry::Rect Out;
    TTF* Font = Text();
    if (!bOpen || sText.empty() || !Font)
        return Out;
    const std::vector<std::string> Lines = SplitLabelLines(sText);
    // Counts bytes, not characters, and starts at 1 so that text made of blank lines still has a
    // width.
    size_t Columns = 1;
    for (const std::string& Line : Lines)
        Columns = std::max(Columns, Line.size());
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const int Size = TextPx();
    const double CW = CellWidth(Font, Size), CH = CellHeight(Font, Size);
    // Pixels become NDC by 2 / W and 2 / H. On a 1000 x 800 screen, two lines of at most 10 bytes
    // with 12 x 20 cells and padding 10 need 140 x 60 pixels, which is 0.28 x 0.15.
    const double Width = FixedWidthPx > 0.0 ? FixedWidthPx * 2.0 / W : (2.0 * PaddingPx + double(Columns) * CW) * 2.0 / W;
    const double Height =
        FixedHeightPx > 0.0 ? FixedHeightPx * 2.0 / H : (double(Lines.size()) * CH + 2.0 * PaddingPx) * 2.0 / H;
    const double MX = MarginPx * 2.0 / W, MY = MarginPx * 2.0 / H;
    const double CX = 0.5 * (AnchorRect.X1 + AnchorRect.X2), CY = 0.5 * (AnchorRect.YTop + AnchorRect.YBottom);
    switch (PreferredAnchor) {
    case AnchorRight:
        Out.X1 = AnchorRect.X2 + MX;
        Out.YTop = CY + 0.5 * Height;
        break;
    case AnchorLeft:
        Out.X1 = AnchorRect.X1 - MX - Width;
        Out.YTop = CY + 0.5 * Height;
        break;
    case AnchorBelow:
        Out.X1 = CX - 0.5 * Width;
        Out.YTop = AnchorRect.YBottom - MY;
        break;
    // Also catches a value outside the enum. With that 0.28 x 0.15 bubble and an anchor from x 0
    // to 0.2 with its top at 0.5, X1 is 0.1 - 0.14 = -0.04 and YTop is 0.5 + 0.025 + 0.15 = 0.675.
    case AnchorAbove:
    default:
        Out.X1 = CX - 0.5 * Width;
        Out.YTop = AnchorRect.YTop + MY + Height;
        break;
    }
    Out.X2 = Out.X1 + Width;
    Out.YBottom = Out.YTop - Height;

    // Horizontally within the screen, or the host window's extent on it.
    double Lo = -ScreenMargin, Hi = ScreenMargin;
    if (bClampToParentWindow && pParentGLWindow) {
        Lo = std::max(Lo, std::min(pParentGLWindow->X1, pParentGLWindow->X2));
        Hi = std::min(Hi, std::max(pParentGLWindow->X1, pParentGLWindow->X2));
    }
    if (Hi > Lo) {
        // Too wide to fit by moving, so the width is cut to the range; the drawing clip then trims
        // the text.
        if (Width >= Hi - Lo) {
            Out.X1 = Lo;
            Out.X2 = Hi;
        } else {
            // The far edge moves first, while X1 still holds the old value. From -1.04 to -0.76
            // with Lo = -0.98, X2 becomes -0.70 and X1 -0.98, keeping the width 0.28.
            if (Out.X1 < Lo)
                Out.X2 += Lo - Out.X1, Out.X1 = Lo;
            if (Out.X2 > Hi)
                Out.X1 -= Out.X2 - Hi, Out.X2 = Hi;
        }
    } else if (Out.X1 < Lo) {
        // Reached when the host leaves no range on screen: one spanning 1.1 to 1.5 gives Lo = 1.1
        // and Hi = 0.98. Only the left edge is held then.
        Out.X2 += Lo - Out.X1, Out.X1 = Lo;
    }
    // Vertically always against the screen, moved and never resized.
    if (Out.YTop > ScreenMargin)
        Out.YBottom -= Out.YTop - ScreenMargin, Out.YTop = ScreenMargin;
    // Tested last, so a bubble taller than the screen keeps its bottom edge at the margin and runs
    // out at the top.
    if (Out.YBottom < -ScreenMargin)
        Out.YTop += -ScreenMargin - Out.YBottom, Out.YBottom = -ScreenMargin;
    return Out;
}

void GLToolTip::Render(double DeltaX, double DeltaY)
{
    // The placement rule without its visibility and emptiness tests: only recorded.
    if (!pParentGLWindow)
        return;
    // The placement call tests bVisible, so it is forced on just for that call. It must be put
    // back, because RenderOverlay relies on the owner's value.
    const bool bWasVisible = bVisible;
    bVisible = true;
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    PlaceInHostWindow(*this, X1, YTop, X2, YBottom);
    bVisible = bWasVisible;
    Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLToolTip::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
}

void GLToolTip::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    (void)OffsetX1, (void)OffsetY1, (void)OffsetX2, (void)OffsetY2;
    Rend* Rd = p ? p->pRend : nullptr;
    TTF* Font = Text();
    if (!bVisible || !bOpen || sText.empty() || !Rd || !Font || !pBackColor)
        return;
    const GLGeometry::Rect Box = ComputeBubbleRect();
    // Also rejects the all-zero rectangle that stands for no bubble.
    if (!(Box.X1 < Box.X2 && Box.YBottom < Box.YTop))
        return;
    const double L = Box.X1 + DeltaX, R = Box.X2 + DeltaX, T = Box.YTop + DeltaY, B = Box.YBottom + DeltaY;
    Rd->drawRect(float(L), float(T), float(R), float(B), *pBackColor);
    Rd->drawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)}, *pBorderColor,
                     float(BorderWidth), true);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const int Size = TextPx();
    const double CH = CellHeight(Font, Size);
    // Needed when a fixed size or the width limit makes the box smaller than its text.
    StencilClip Clip(L, T, R, B);
    // Half a cell plus the padding below the top edge. With cell height 20, padding 10 and H = 800
    // that is 20 pixels, or 0.05, and each further line is another 0.05 down.
    double Y = T - (CH / 2.0 + PaddingPx) * 2.0 / H;
    for (const std::string& Line : SplitLabelLines(sText)) {
        Font->Text3DL(Line.c_str(), float(L + PaddingPx * 2.0 / W), float(Y), 0.22f, Size, *pTextColor);
        Y -= CH * 2.0 / H;
    }
}
