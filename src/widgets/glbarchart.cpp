// Sections, in order: [GLBarChartModel], [GLBarChart: life cycle], [Pointer]
#include "widgets/glbarchart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/gltheme.h"
#include "widgets/glvaluecontrol.h"

// ----
// [GLBarChartModel]
// ----

bool GLBarChartModel::IsDrawable(const GLBarChartBar& B)
{
    // A NaN or infinite value is kept out here because it would spoil the bounds and the positions
    // computed from them.
    return B.bVisible && std::isfinite(B.Value);
}

bool GLBarChartModel::Empty() const
{
    // True for a model without bars as well as for one whose bars are all hidden or not finite.
    return std::none_of(Bars.begin(), Bars.end(), IsDrawable);
}

// The first drawable bar seeds both ends, so 0 is not mixed in: values -7 and -3 give -7 to -3.
// PaddedValueRange brings in the 0 later.
bool GLBarChartModel::GetValueBounds(double& OutMinValue, double& OutMaxValue) const
{
    bool bFound = false;
    double Min = 0.0, Max = 0.0;
    for (const GLBarChartBar& B : Bars) {
        if (!IsDrawable(B))
            continue;
        Min = bFound ? std::min(Min, B.Value) : B.Value;
        Max = bFound ? std::max(Max, B.Value) : B.Value;
        bFound = true;
    }
    if (bFound)
        OutMinValue = Min, OutMaxValue = Max;
    return bFound;
}

// ----
// [GLBarChart: life cycle]
// ----

GLBarChart::GLBarChart() = default;

GLBarChart::GLBarChart(int id) : GLChildWindow(static_cast<unsigned long>(static_cast<long>(id))) {}

GLBarChart::~GLBarChart() = default;

bool GLBarChart::Init()
{
    if (!GLChildWindow::Init())
        return false;
    if (!pModel)
        pModel = std::make_shared<GLBarChartModel>();
    const GLColor& Muted = GLTheme::MutedTextColor();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pPlotBackColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pGridColor = new GLColor(0.22f, 0.28f, 0.4f, 0.75f);
    pAxisColor = new GLColor(Muted.R, Muted.G, Muted.B, 0.95f);
    pTickTextColor = new GLColor(Muted);
    pTitleColor = new GLColor(GLTheme::PrimaryTextColor());
    pLabelColor = new GLColor(Muted);
    pHoverColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pTooltipBackColor = new GLColor(0.03f, 0.04f, 0.07f, 0.96f);
    pTooltipBorderColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    return true;
}

void GLBarChart::Destroy()
{
    for (GLColor** Colour : {&pBackgroundColor, &pPlotBackColor, &pBorderColor, &pGridColor, &pAxisColor,
                             &pTickTextColor, &pTitleColor, &pLabelColor, &pHoverColor, &pTooltipBackColor,
                             &pTooltipBorderColor})
    {
        delete *Colour;
        *Colour = nullptr;
    }
    GLChildWindow::Destroy();
}

// A new palette colour has to be added to Init, Destroy and this test together, since Render and
// RenderOverlay dereference the colours without checking them one by one.
bool GLBarChart::HasPalette() const
{
    return pBackgroundColor && pPlotBackColor && pBorderColor && pGridColor && pAxisColor && pTickTextColor &&
           pTitleColor && pLabelColor && pHoverColor && pTooltipBackColor && pTooltipBorderColor;
}

void GLBarChart::SetModel(std::shared_ptr<GLBarChartModel> Model)
{
    pModel = Model ? std::move(Model) : std::make_shared<GLBarChartModel>();
    // The hover's bar index and texts belong to the model just replaced.
    ClearHoverState(false);
}

void GLBarChart::ClearHoverState(bool bEmitSignal)
{
    // The hover is reset before the signal goes out, so a slot that leads back here finds none
    // active and the -1 is not sent twice.
    const bool bWasActive = Hover.bActive;
    Hover = HoverState{};
    if (bWasActive && bEmitSignal)
        SignalHoverBar.emit(std::int32_t(-1), std::string(), 0.0);
}

int GLBarChart::TextPx() const
{
    // An explicit FontPx is scaled here, while the renderer's small font is taken as it is; 16 is
    // used without a renderer.
    if (FontPx > 0)
        return GLTheme::ScaleTextPx(FontPx, 8, 128);
    const Rend* R = p ? p->pRend : nullptr;
    return R ? R->FontSmallPx : 16;
}

// ----
// [Pointer]
// ----

bool GLBarChart::IsInsidePlot(double X, double Y) const
{
    // Y grows upwards, so PlotY2 is the lower bound.
    return PlotX1 <= X && X <= PlotX2 && PlotY2 <= Y && Y <= PlotY1;
}

void GLBarChart::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    const GLValueControl::PointerFrame M = GLValueControl::ReadPointer();
    if (!M.bValid)
        return;
    // Set but not reset here when the pointer is elsewhere; EventMouseOut resets it.
    if (ContainsPoint(M.X, M.Y))
        bHasMouseOver = true;
    if (IsInsidePlot(M.X, M.Y)) {
        if (p && p->pTarvik)
            p->pTarvik->SetChildWindowCursorAndMarkProcessed(11);
    } else {
        // The next Render then finds no earlier hover and does not send the -1 a second time.
        ClearHoverState(true);
    }
}

void GLBarChart::EventMouseOut()
{
    bHasMouseOver = false;
    ClearHoverState(true);
}
