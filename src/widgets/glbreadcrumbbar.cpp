/*
 * Shows a path as a row of clickable segments and reports the one clicked with its accumulated
 * value. SetPath or SetSegments fills Segments, and UpdateSegmentRects derives one rectangle for
 * each from the widget rectangle that Render stored last. Drawing, hovering and clicking each
 * rebuild these rectangles first, so they work on the same layout. The rectangles leave out the
 * drawing deltas, which Render adds as it draws.
 */
#include "widgets/glbreadcrumbbar.h"

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using GLWidgetDraw::ScreenSize;

GLBreadcrumbBar::GLBreadcrumbBar() = default;

GLBreadcrumbBar::GLBreadcrumbBar(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLBreadcrumbBar::~GLBreadcrumbBar() = default;

bool GLBreadcrumbBar::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(0.06f, 0.08f, 0.14f, 0.97f);
    pBorderColor = new GLColor(0.68f, 0.76f, 0.92f, 1.0f);
    pTextColor = new GLColor(0.96f, 0.98f, 1.0f, 1.0f);
    pHoverColor = new GLColor(0.24f, 0.38f, 0.62f, 1.0f);
    pSeparatorColor = new GLColor(0.92f, 0.84f, 0.28f, 1.0f);
    return true;
}

// Nulling the pointers makes a second call harmless and makes Render stop at its pBackColor test.
void GLBreadcrumbBar::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** C : {&pBackColor, &pBorderColor, &pTextColor, &pHoverColor, &pSeparatorColor}) {
        delete *C;
        *C = nullptr;
    }
}

// With '/' as delimiter, "/usr/lib" gives usr with value "/usr" and lib with value "/usr/lib".
// Empty parts are dropped, so "a//b" gives a and "a/b". An empty path gives no segments.
void GLBreadcrumbBar::SetPath(const std::string& Path, char Delimiter)
{
    ClearSegments();
    // An absolute path keeps its leading delimiter in every value.
    const bool bAbsolute = !Path.empty() && Path[0] == Delimiter;
    std::string Value;
    size_t Start = 0;
    while (Start <= Path.size()) {
        size_t End = Path.find(Delimiter, Start);
        if (End == std::string::npos)
            End = Path.size();
        if (End > Start) {
            const std::string Part = Path.substr(Start, End - Start);
            if (!Value.empty() || bAbsolute)
                Value += Delimiter;
            Value += Part;
            Segments.push_back({Part, Value});
        }
        Start = End + 1;
    }
    // A path made up of delimiters alone, such as "/", becomes a single segment holding the whole
    // path.
    if (Segments.empty() && !Path.empty())
        Segments.push_back({Path, Path});
}

void GLBreadcrumbBar::SetSegments(const std::vector<Segment>& NewSegments)
{
    Segments = NewSegments;
    // The old rectangles and hover index refer to the replaced list; the rectangles are rebuilt at
    // the next use.
    SegmentRects.clear();
    HoverIndex = -1;
}

void GLBreadcrumbBar::ClearSegments()
{
    Segments.clear();
    SegmentRects.clear();
    HoverIndex = -1;
}

int GLBreadcrumbBar::TextPx() const
{
    int Base = FontPx;
    // A FontPx of 0 or less takes the renderer's smaller font, but at least 10, before scaling.
    if (FontPx <= 0 && p && p->pRend)
        Base = std::max(10, p->pRend->FontSmallerPx);
    return GLTheme::ScaleTextPx(Base, 8, 256);
}

void GLBreadcrumbBar::UpdateSegmentRects()
{
    SegmentRects.clear();
    // An empty widget rectangle, or one with its corners swapped, leaves no rectangles, so nothing
    // can be hovered or clicked.
    if (!(LX2 > LX1 && LY1 > LY2) || Segments.empty())
        return;
    double Cell = 12.0;
    if (TTF* Font = GLWidgetDraw::Text())
        Cell = std::max(Font->GetCellWidth(TextPx()), 1);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // In pixels: a width of 0.5 on a screen 800 wide is 200, less the padding on both sides. The
    // lower limit of 1 keeps the scale below positive in a very narrow bar.
    const double Available = std::max(std::max((LX2 - LX1) * W / 2.0, 1.0) - 2.0 * PaddingPx, 1.0);
    std::vector<double> Widths;
    double Total = 0.0;
    for (size_t i = 0; i < Segments.size(); ++i) {
        // Bytes, at least two cells.
        const double Wi = double(std::max<size_t>(Segments[i].Label.size(), 2)) * Cell + 1.6 * PaddingPx;
        Widths.push_back(Wi);
        Total += Wi + (i > 0 ? SegmentGapPx : 0.0);
    }
    // Shrinks to fit, never grows; the gaps keep their size.
    const double Scale = std::min(Available / std::max(Total, 1.0), 1.0);
    const double K = 2.0 / W;
    double X = LX1 + PaddingPx * K;
    for (const double Wi : Widths) {
        const double Right = X + Wi * Scale * K;
        GLGeometry::Rect R;
        R.X1 = std::min(X, Right);
        R.X2 = std::max(X, Right);
        // Each segment spans the full height of the bar, so only X decides between them.
        R.YTop = std::max(LY1, LY2);
        R.YBottom = std::min(LY1, LY2);
        SegmentRects.push_back(R);
        X = Right + SegmentGapPx * K;
    }
}

// The reference is to the member itself, whose contents change at the next rebuild or change of
// segments.
const std::vector<GLGeometry::Rect>& GLBreadcrumbBar::GetSegmentRects()
{
    UpdateSegmentRects();
    return SegmentRects;
}

// Edges count as inside and the first match wins; the gaps between segments give -1. It tests the
// rectangles as last built, so callers refresh them first.
int GLBreadcrumbBar::HitTestSegment(double X, double Y) const
{
    for (size_t i = 0; i < SegmentRects.size(); ++i) {
        const GLGeometry::Rect& R = SegmentRects[i];
        if (X >= R.X1 && X <= R.X2 && Y >= R.YBottom && Y <= R.YTop)
            return int(i);
    }
    return -1;
}

void GLBreadcrumbBar::MouseProcessing()
{
    if (!bVisible || !bActive)
        return;
    UpdateSegmentRects();
    const Mouse* M = p ? p->pMouse : nullptr;
    if (M && GLChildWindow::ContainsPoint(M->X3D, M->Y3D))
        HoverIndex = HitTestSegment(M->X3D, M->Y3D);
    else
        HoverIndex = -1;
}

void GLBreadcrumbBar::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    // After this the rectangles match Segments one to one or are empty, so a hit is a valid index
    // into Segments.
    UpdateSegmentRects();
    const int Hit = HitTestSegment(x, y);
    if (Hit >= 0) {
        // A copy: a slot may replace the segments.
        const std::string Value = Segments[size_t(Hit)].Value;
        SignalSegmentActivated.emit(Hit, Value);
    }
}

void GLBreadcrumbBar::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoverIndex = -1;
}

void GLBreadcrumbBar::Render(double DeltaX, double DeltaY)
{
    double X1, YTop, X2, YBottom;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLBreadcrumbBar::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                             double DeltaY)
{
    // Stored before the visibility test and without the deltas; later layouts and hit tests start
    // from these values.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible)
        return;
    const double X1 = std::min(OffsetX1, OffsetX2) + DeltaX, X2 = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double YBottom = std::min(OffsetY1, OffsetY2) + DeltaY, YTop = std::max(OffsetY1, OffsetY2) + DeltaY;
    Rend* R = p ? p->pRend : nullptr;
    // Init creates the colours together and Destroy nulls them together, so testing one covers the
    // others.
    if (!(X2 > X1 && YTop > YBottom) || !R || !pBackColor)
        return;
    UpdateSegmentRects();
    R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), *pBackColor);
    // HoverIndex dates from an earlier event, while the rectangles have just been rebuilt and may
    // now be empty.
    if (HoverIndex >= 0 && size_t(HoverIndex) < SegmentRects.size()) {
        const GLGeometry::Rect& H = SegmentRects[size_t(HoverIndex)];
        R->drawRect(float(H.X1 + DeltaX), float(H.YTop + DeltaY), float(H.X2 + DeltaX), float(H.YBottom + DeltaY),
                    *pHoverColor);
    }
    const GLColor& Border = (bHasFocus || bHasMouseOver) ? GLTheme::FocusBorderColor() : *pBorderColor;
    R->drawPolyline({float(X1), float(YTop), float(X2), float(YTop), float(X2), float(YBottom), float(X1),
                     float(YBottom)},
                    Border, float(BorderWidth), true);
    TTF* Font = R->pTTF;
    // Without a font the background, highlight and border are still drawn.
    if (!Font)
        return;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const int Px = TextPx();
    // Labels are not cut to their segment; the clip only keeps text inside the bar.
    GLWidgetDraw::StencilClip Clip(X1, YTop, X2, YBottom);
    for (size_t i = 0; i < SegmentRects.size(); ++i) {
        const GLGeometry::Rect& S = SegmentRects[i];
        Font->Text3DL(Segments[i].Label.c_str(), float(S.X1 + DeltaX + 8.0 * 2.0 / W),
                      float(0.5 * (S.YTop + S.YBottom) + DeltaY), 0.03f, Px, *pTextColor);
        // The separator sits in the middle of the gap: SegmentGapPx / W is half the gap in screen
        // units, so a gap of 10 at a width of 800 gives 0.0125, or 5 pixels. None follows the last
        // segment.
        if (i + 1 < SegmentRects.size())
            Font->Text3DC(">", float(S.X2 + DeltaX + SegmentGapPx / W), float(0.5 * (YTop + YBottom)), 0.03f, Px,
                          *pSeparatorColor);
    }
}
