// Sections, in order: [GLPieChartModel], [GLPieChart: life cycle], [Pointer]
#include "widgets/glpiechart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"

// ----
// [GLPieChartModel]
// ----

bool GLPieChartModel::IsDrawable(const GLPieChartSlice& S)
{
    // NaN, infinite, zero and negative values are left out. Empty and GetTotalValue share this
    // test, so a model that is not empty has a total above zero.
    return S.bVisible && std::isfinite(S.Value) && S.Value > 0.0;
}

bool GLPieChartModel::Empty() const
{
    // none_of is true for a list without slices, so that counts as empty too.
    return std::none_of(Slices.begin(), Slices.end(), IsDrawable);
}

double GLPieChartModel::GetTotalValue() const
{
    // Values 3, -1, NaN and 5, all visible, add up to 8.
    double Total = 0.0;
    for (const GLPieChartSlice& S : Slices)
        if (IsDrawable(S))
            Total += S.Value;
    return Total;
}

// ----
// [GLPieChart: life cycle]
// ----

GLPieChart::GLPieChart() = default;

GLPieChart::GLPieChart(int id) : GLChildWindow(static_cast<unsigned long>(static_cast<long>(id))) {}

GLPieChart::~GLPieChart() = default;

bool GLPieChart::Init()
{
    if (!GLChildWindow::Init())
        return false;
    // A model set before Init is kept; otherwise an empty one is created so that pModel is not
    // null afterwards.
    if (!pModel)
        pModel = std::make_shared<GLPieChartModel>();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTitleColor = new GLColor(GLTheme::PrimaryTextColor());
    pLabelColor = new GLColor(GLTheme::MutedTextColor());
    pLegendBackColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pLegendBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pLegendTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pHoverColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pTooltipBackColor = new GLColor(0.03f, 0.04f, 0.07f, 0.96f);
    pTooltipBorderColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    return true;
}

void GLPieChart::Destroy()
{
    // The list holds the addresses of the pointers, so each one can be nulled after its delete and
    // HasPalette turns false. A new colour must be added here, in Init and in HasPalette.
    for (GLColor** Colour : {&pBackgroundColor, &pBorderColor, &pTitleColor, &pLabelColor, &pLegendBackColor,
                             &pLegendBorderColor, &pLegendTextColor, &pHoverColor, &pTooltipBackColor,
                             &pTooltipBorderColor})
    {
        delete *Colour;
        *Colour = nullptr;
    }
    GLChildWindow::Destroy();
}

bool GLPieChart::HasPalette() const
{
    return pBackgroundColor && pBorderColor && pTitleColor && pLabelColor && pLegendBackColor && pLegendBorderColor &&
           pLegendTextColor && pHoverColor && pTooltipBackColor && pTooltipBorderColor;
}

void GLPieChart::SetModel(std::shared_ptr<GLPieChartModel> Model)
{
    // Null is replaced by an empty model. The model is shared, not copied, so changes the owner
    // makes to it later show here.
    pModel = Model ? std::move(Model) : std::make_shared<GLPieChartModel>();
    // The hover state may describe a slice of the old model, so it is dropped, without a signal.
    ClearHoverState(false);
}

void GLPieChart::ClearHoverState(bool bEmitSignal)
{
    // Read before the reset, so that index -1 is emitted only if something was hovered; a second
    // call stays silent.
    const bool bWasActive = Hover.bActive;
    Hover = HoverState{};
    if (bWasActive && bEmitSignal)
        SignalHoverSlice.emit(std::int32_t(-1), std::string(), 0.0, 0.0);
}

int GLPieChart::TextPx() const
{
    // A positive FontPx is scaled within 8 to 128; otherwise the renderer's small font size
    // applies, or 16 without a renderer.
    if (FontPx > 0)
        return GLTheme::ScaleTextPx(FontPx, 8, 128);
    const Rend* R = p ? p->pRend : nullptr;
    return R ? R->FontSmallPx : 16;
}

// ----
// [Pointer]
// ----

bool GLPieChart::IsInteractivePoint(double X, double Y) const
{
    double RX1 = 0.0, RY1 = 0.0, RX2 = 0.0, RY2 = 0.0;
    GetInteractiveRect(RX1, RY1, RX2, RY2);
    const bool bInRect = std::min(RX1, RX2) <= X && X <= std::max(RX1, RX2) && std::min(RY1, RY2) <= Y &&
                         Y <= std::max(RY1, RY2);
    // The pie part needs the point inside both the rectangle and the circle, edge included;
    // squares are compared to avoid a root. Legend rows count on their own, even outside that
    // rectangle.
    const double DX = X - PieCenterX, DY = Y - PieCenterY;
    if (bInRect && DX * DX + DY * DY <= PieRadius * PieRadius)
        return true;
    return std::any_of(LegendRows.begin(), LegendRows.end(), [X, Y](const LegendRow& R) {
        return R.X1 <= X && X <= R.X2 && R.Y2 <= Y && Y <= R.Y1;
    });
}

bool GLPieChart::ContainsPoint(double X, double Y) const
{
    // The window claims points only while transforms may be edited. MouseProcessing sets the hover
    // flag by itself and does not depend on this answer.
    if (!p || !p->pTarvik || !p->pTarvik->bAllowTransformEdit)
        return false;
    return GLChildWindow::ContainsPoint(X, Y);
}

void GLPieChart::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    const GLValueControl::PointerFrame M = GLValueControl::ReadPointer();
    // Without a valid pointer reading the flag keeps its last value.
    if (M.bValid)
        bHasMouseOver = IsInteractivePoint(M.X, M.Y);
}

void GLPieChart::EventMouseOut()
{
    bHasMouseOver = false;
    ClearHoverState(true);
}
