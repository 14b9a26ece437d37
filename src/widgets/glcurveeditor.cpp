/*
 * Keeps a list of unit-square points sorted by X and maps them to and from a plot rectangle inset
 * in the widget. Render stores the widget's rectangle, which the mouse code and both mappings read
 * afterwards, so hit testing refers to the last rectangle drawn. MouseProcessing compares the
 * current and previous button state to turn presses into selecting, adding or dragging. Hover,
 * selection and drag are indices into the sorted list, so code that changes the list must also
 * reset or look up these indices. Edits are announced through the two signals after the points and
 * indices are updated.
 */
#include "widgets/glcurveeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using GLWidgetDraw::ScreenSize;

namespace {

// The finiteness test is needed because std::clamp hands NaN back unchanged, and a NaN in X would
// break the ordering that the sort relies on. Positive infinity becomes 0 here, not 1.
double Clamp01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

} // namespace

GLCurveEditor::GLCurveEditor() = default;

GLCurveEditor::GLCurveEditor(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLCurveEditor::~GLCurveEditor() = default;

bool GLCurveEditor::Init()
{
    GLChildWindow::Init();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pPlotBackColor = new GLColor(0.03f, 0.05f, 0.09f, 1.0f);
    pGridColor = new GLColor(0.18f, 0.25f, 0.38f, 0.9f);
    pCurveColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneInfo));
    pPointColor = new GLColor(GLTheme::PrimaryTextColor());
    pPointSelectedColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    Points = {{0.0, 0.2}, {0.28, 0.62}, {0.56, 0.34}, {0.8, 0.84}, {1.0, 0.58}};
    return true;
}

// Nulling each pointer makes a repeated call harmless and lets Render see through pBackgroundColor
// that there are no colours to draw with.
void GLCurveEditor::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** C : {&pBackgroundColor, &pPlotBackColor, &pGridColor, &pCurveColor, &pPointColor,
                        &pPointSelectedColor, &pBorderColor, &pTextColor}) {
        delete *C;
        *C = nullptr;
    }
}

void GLCurveEditor::EmitCurveChanged()
{
    SignalCurveChanged.emit();
}

// Clamping comes before sorting, because clamping can make X values equal. The stable sort then
// keeps such points in the order in which they were given.
void GLCurveEditor::SortAndClampPoints()
{
    for (Point& P : Points) {
        P.X = Clamp01(P.X);
        P.Y = Clamp01(P.Y);
    }
    std::stable_sort(Points.begin(), Points.end(), [](const Point& A, const Point& B) { return A.X < B.X; });
}

void GLCurveEditor::SetPoints(const std::vector<Point>& NewPoints, bool bEmitSignal)
{
    Points = NewPoints;
    if (Points.size() < 2)
        Points = {{0.0, 0.0}, {1.0, 1.0}};
    SortAndClampPoints();
    // An index into the old list could now name a different point, so the drag ends. Selection and
    // hover are only limited to the new range: index 4 becomes 2 when three points remain, and -1
    // stays -1.
    ActiveDragIndex = -1;
    const int Last = int(Points.size()) - 1;
    SelectedIndex = std::clamp(SelectedIndex, -1, Last);
    HoverIndex = std::clamp(HoverIndex, -1, Last);
    if (bEmitSignal)
        EmitCurveChanged();
}

void GLCurveEditor::GetPlotBounds(double& X1, double& Y1, double& X2, double& Y2) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // Screen coordinates run from -1 to 1, so 18 / W is 9 pixels: 0.018 on a 1000 pixel wide
    // screen. The bottom inset is 15 pixels, which leaves more room where the status line is
    // drawn.
    X1 = LX1 + 18.0 / W;
    X2 = LX2 - 18.0 / W;
    Y1 = LY1 - 18.0 / H;
    Y2 = LY2 + 30.0 / H;
}

void GLCurveEditor::PointToScreen(const Point& In, double& X, double& Y) const
{
    double L, T, R, B;
    GetPlotBounds(L, T, R, B);
    // Y grows upward on the screen as in the curve, so the value is measured from the bottom edge.
    // With B = -0.5 and T = 0.5, a Y of 0.25 lands at -0.25.
    X = L + Clamp01(In.X) * (R - L);
    Y = B + Clamp01(In.Y) * (T - B);
}

GLCurveEditor::Point GLCurveEditor::ScreenToPoint(double MouseX, double MouseY) const
{
    double L, T, R, B;
    GetPlotBounds(L, T, R, B);
    // The lower bound on the divisor covers a widget smaller than its insets, where the width or
    // height would be zero or negative. Positions outside the plot are clamped to its edge.
    return {Clamp01((MouseX - L) / std::max(R - L, 1e-9)), Clamp01((MouseY - B) / std::max(T - B, 1e-9))};
}

int GLCurveEditor::FindNearestPoint(double MouseX, double MouseY, double MaxDistancePx) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double RX = MaxDistancePx * 2.0 / W, RY = MaxDistancePx * 2.0 / H;
    const double Limit = RX * RX + RY * RY;
    // Stays -1 when no point is within the limit; callers use that to tell empty plot space from a
    // hit.
    int Best = -1;
    double BestDistance = 0.0;
    for (size_t i = 0; i < Points.size(); ++i) {
        double X, Y;
        PointToScreen(Points[i], X, Y);
        const double D = (MouseX - X) * (MouseX - X) + (MouseY - Y) * (MouseY - Y);
        // On equal distance the later point wins.
        if (D <= Limit && (Best < 0 || D <= BestDistance)) {
            Best = int(i);
            BestDistance = D;
        }
    }
    return Best;
}

void GLCurveEditor::MouseProcessing()
{
    // A rectangle without area takes no input, so nothing can be added before there is a plot to
    // add it to.
    if (!bActive || !bVisible || !(LX2 > LX1 && LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double X = M.X3D, Y = M.Y3D;
    // A press counts only in the pass where the button goes down; holding it does not add further
    // points. The removal flag is read here and cleared on the next line, so it suppresses one
    // press at most.
    const bool bPressed = M.pButton[0] && !M.pPrevButton[0] && !bPressTakenByRemoval;
    bPressTakenByRemoval = false;
    const bool bReleased = !M.pButton[0] && M.pPrevButton[0];
    double L, T, R, B;
    GetPlotBounds(L, T, R, B);
    if (X >= L && X <= R && Y >= B && Y <= T) {
        HoverIndex = FindNearestPoint(X, Y, 14.0);
        if (bPressed) {
            if (HoverIndex >= 0) {
                SelectedIndex = ActiveDragIndex = HoverIndex;
                SignalPointSelected.emit(SelectedIndex);
            } else {
                Points.push_back(ScreenToPoint(X, Y));
                SortAndClampPoints();
                // Sorting may have moved the new point, so its index is looked up by position. It
                // lies under the pointer, and the later point winning ties favours it over an
                // older one at the same place.
                SelectedIndex = ActiveDragIndex = FindNearestPoint(X, Y, 18.0);
                SignalPointSelected.emit(SelectedIndex);
                EmitCurveChanged();
            }
        }
    } else {
        HoverIndex = -1;
    }

    // Counted after the signals above, since a slot may have replaced the points through
    // SetPoints, which also ends the drag.
    const int Count = int(Points.size());
    // This stands outside the plot test, so a drag goes on when the pointer leaves the plot;
    // ScreenToPoint then holds the point at the edge.
    if (ActiveDragIndex >= 0 && ActiveDragIndex < Count && M.pButton[0]) {
        const size_t I = size_t(ActiveDragIndex);
        const Point Q = ScreenToPoint(X, Y);
        // Keeping X between the neighbours means that the list never needs sorting during a drag
        // and the dragged index stays valid. With neighbours at 0.28 and 0.80, X may run from 0.29
        // to 0.79. The first and last points are bounded by 0 and 1 on their open side.
        const double Lower = I == 0 ? 0.0 : Points[I - 1].X + 0.01;
        const double Upper = I + 1 == Points.size() ? 1.0 : Points[I + 1].X - 0.01;
        // Neighbours closer than 0.02 (equal X among them) leave no room: X stays rather than
        // jumping past a neighbour and breaking the order.
        const double NewX = Lower > Upper ? Points[I].X : std::min(Upper, std::max(Lower, Q.X));
        const double NewY = std::min(1.0, std::max(0.0, Q.Y));
        // A pointer held still changes nothing, so the tolerance prevents a signal in every pass
        // while the button is down.
        if (std::fabs(NewX - Points[I].X) > 1e-9 || std::fabs(NewY - Points[I].Y) > 1e-9) {
            Points[I].X = NewX;
            Points[I].Y = NewY;
            SelectedIndex = ActiveDragIndex;
            EmitCurveChanged();
        }
    }
    if (bReleased)
        ActiveDragIndex = -1;
}

void GLCurveEditor::EventMouseDoubleClick(int ButtonID)
{
    GLChildWindow::EventMouseDoubleClick(ButtonID);
    // HoverIndex names the point to remove, so this depends on the last MouseProcessing having set
    // it. With two points left, nothing is removed.
    if (ButtonID != 0 || HoverIndex < 0 || HoverIndex >= int(Points.size()) || Points.size() <= 2)
        return;
    Points.erase(Points.begin() + HoverIndex);
    // The point that moved into the gap takes over hover and selection. Removing index 4 of five
    // points leaves index 3, the new last one.
    HoverIndex = SelectedIndex = std::min(HoverIndex, int(Points.size()) - 1);
    ActiveDragIndex = -1;
    // Without this the second press of the double click would add a point where one was
    // just removed, so a removal through a window never showed.
    bPressTakenByRemoval = true;
    SignalPointSelected.emit(SelectedIndex);
    EmitCurveChanged();
}

void GLCurveEditor::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    // During a drag the hover mark is kept, as the pointer may leave the widget while still
    // holding the point.
    if (ActiveDragIndex < 0)
        HoverIndex = -1;
}

std::string GLCurveEditor::StatusText() const
{
    if (SelectedIndex >= 0 && SelectedIndex < int(Points.size())) {
        char Buffer[96];
        const Point& P = Points[size_t(SelectedIndex)];
        // Points are numbered from 1 for the reader, so index 0 shows as P1.
        std::snprintf(Buffer, sizeof Buffer, "P%d   X %.2f   Y %.2f", SelectedIndex + 1, P.X, P.Y);
        return Buffer;
    }
    return "Click add   Drag edit   Double-click remove";
}

void GLCurveEditor::Render(double DeltaX, double DeltaY)
{
    double X1, YTop, X2, YBottom;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLCurveEditor::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    // Stored before the early return and without the deltas. The deltas shift only what is drawn,
    // while the mouse code works with the unshifted rectangle.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    Rend* R = p ? p->pRend : nullptr;
    if (!bVisible || !R || !pBackgroundColor)
        return;
    const double X1 = OffsetX1 + DeltaX, Y1 = OffsetY1 + DeltaY, X2 = OffsetX2 + DeltaX, Y2 = OffsetY2 + DeltaY;
    R->drawRect(float(X1), float(Y1), float(X2), float(Y2), *pBackgroundColor);
    double L, T, Rt, B;
    GetPlotBounds(L, T, Rt, B);
    L += DeltaX, Rt += DeltaX, T += DeltaY, B += DeltaY;
    R->drawRect(float(L), float(T), float(Rt), float(B), *pPlotBackColor);

    // Grid: 0 divisions is one line at the left (bottom) edge, with no division by zero.
    for (int i = 0; GridDivisionsX >= 0 && i <= GridDivisionsX; ++i) {
        const double X = GridDivisionsX == 0 ? L : L + double(i) / GridDivisionsX * (Rt - L);
        R->drawLine(float(X), float(T), float(X), float(B), *pGridColor, 1.0f);
    }
    for (int i = 0; GridDivisionsY >= 0 && i <= GridDivisionsY; ++i) {
        const double Y = GridDivisionsY == 0 ? B : B + double(i) / GridDivisionsY * (T - B);
        R->drawLine(float(L), float(Y), float(Rt), float(Y), *pGridColor, 1.0f);
    }

    if (Points.size() >= 2) {
        std::vector<float> Line;
        for (const Point& P : Points) {
            double X, Y;
            PointToScreen(P, X, Y);
            Line.push_back(float(X + DeltaX));
            Line.push_back(float(Y + DeltaY));
        }
        R->drawPolyline(Line, *pCurveColor, 3.0f, false);
    }
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // Half the marker size: a pixel is 2 / W units wide, so PointSizePx / W to either side gives
    // the full size in pixels.
    const double HW = PointSizePx / W, HH = PointSizePx / H;
    for (size_t i = 0; i < Points.size(); ++i) {
        double X, Y;
        PointToScreen(Points[i], X, Y);
        X += DeltaX, Y += DeltaY;
        const bool bMarked = int(i) == SelectedIndex || int(i) == HoverIndex;
        R->drawRect(float(X - HW), float(Y + HH), float(X + HW), float(Y - HH),
                    bMarked ? *pPointSelectedColor : *pPointColor);
    }
    const GLColor& Border = (bHasFocus || bHasMouseOver) ? GLTheme::FocusBorderColor() : *pBorderColor;
    R->drawPolyline({float(X1), float(Y1), float(X2), float(Y1), float(X2), float(Y2), float(X1), float(Y2)}, Border,
                    float(BorderWidth), true);

    TTF* Font = R->pTTF;
    // Without a font only the status line is missing; the curve and border are already drawn.
    if (!Font)
        return;
    const int Px = GLTheme::ScaleTextPx(FontPx < 1 ? 14 : FontPx, 10, 20);
    GLWidgetDraw::StencilClip Clip(X1 + 0.01, Y1 - 0.01, X2 - 0.01, Y2 + 0.01);
    // Left-aligned from the anchor, so the line reads within the clip.
    Font->Text3DL(StatusText().c_str(), float(X1 + 0.014), float(Y2 + 0.03), 0.08f, Px, *pTextColor);
}
