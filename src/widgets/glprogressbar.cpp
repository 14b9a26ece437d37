/*
 * Draws a clamped value as the filled part of a track, with optional border and text. The setters
 * and Render go through ClampValue, which orders the range before fitting the value into it;
 * GetRatio and GetDisplayText then read the settled fields. The colours exist from Init to
 * Destroy, and Render draws nothing outside that time.
 */
#include "widgets/glprogressbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

using namespace GLValueControl;

GLProgressBar::GLProgressBar() = default;

GLProgressBar::GLProgressBar(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLProgressBar::~GLProgressBar() = default;

bool GLProgressBar::Init()
{
    GLChildWindow::Init();
    pTrackColor = new GLColor(0.2f, 0.2f, 0.22f, 1.0f);
    pFillColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneInfo));
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    ClampValue();
    return true;
}

void GLProgressBar::Destroy()
{
    GLChildWindow::Destroy();
    // Clearing the pointers makes a second pass over them harmless and stops Render, which can
    // test pTrackColor alone because the four colours are made and deleted together.
    for (GLColor** Colour : {&pTrackColor, &pFillColor, &pBorderColor, &pTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLProgressBar::SetRange(double MinV, double MaxV)
{
    // Put in order by the clamp, which also settles ends that are not numbers.
    MinValue = MinV;
    MaxValue = MaxV;
    ClampValue();
}

void GLProgressBar::SetValue(double NewValue)
{
    Value = NewValue;
    ClampValue();
}

void GLProgressBar::ClampValue()
{
    OrderRange(MinValue, MaxValue, 0.0, 100.0);
    // Needs the ordered ends from the line above. The value is its own fallback, so NaN is kept.
    Value = ClampOr(Value, MinValue, MaxValue, Value);
}

double GLProgressBar::GetRatio() const
{
    // For a range of 20 to 70, value 30 gives 10 / 50 = 0.2. The negated test also catches a NaN
    // span.
    const double Span = MaxValue - MinValue;
    if (!(Span > 1e-12))
        return 0.0;
    const double R = (Value - MinValue) / Span;
    if (!std::isfinite(R))
        return 0.0;
    return std::clamp(R, 0.0, 1.0);
}

std::string GLProgressBar::GetDisplayText() const
{
    char Buffer[128];
    // The prefix is an argument, not part of the format, so a percent sign in it prints as is.
    if (bShowPercentText)
        std::snprintf(Buffer, sizeof(Buffer), "%s%.0f%%", sTextPrefix.c_str(), GetRatio() * 100.0);
    else
        std::snprintf(Buffer, sizeof(Buffer), "%s%.2f", sTextPrefix.c_str(), Value);
    return Buffer;
}

void GLProgressBar::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLProgressBar::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    ClampValue();
    if (!bVisible || !pTrackColor || !(OffsetX1 < OffsetX2 && OffsetY1 > OffsetY2))
        return;
    const double X1 = OffsetX1 + DeltaX, X2 = OffsetX2 + DeltaX;
    const double YT = OffsetY1 + DeltaY, YB = OffsetY2 + DeltaY;

    DepthTestOff Depth;
    FillRect(X1, YT, X2, YB, *pTrackColor);
    const double Ratio = GetRatio();
    // The top is the larger y, so the fill is measured up from YB.
    if (Mode == Vertical)
        FillRect(X1, YB + (YT - YB) * Ratio, X2, YB, *pFillColor);
    else
        FillRect(X1, YT, X1 + (X2 - X1) * Ratio, YB, *pFillColor);
    if (bHasBorder)
        Outline(X1, YT, X2, YB, bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor, BorderWidth);

    TTF* Font = GLWidgetDraw::Text();
    if (!bShowText || !Font)
        return;
    GLWidgetDraw::StencilClip Clip(X1, YT, X2, YB);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // Takes 0.65 of the bar's height: 50 px gives 32. The clamp to 8..200 below also applies to a
    // FontPx set by the owner.
    const int Size = FontPx >= 1 ? FontPx : int(std::floor(0.65 * std::fabs(YT - YB) * H / 2.0));
    const std::string Label = GetDisplayText();
    Font->Text3DC(Label.c_str(), float(0.5 * (X1 + X2)), float(0.5 * (YT + YB)), 0.0f, std::clamp(Size, 8, 200),
                  *pTextColor);
}
