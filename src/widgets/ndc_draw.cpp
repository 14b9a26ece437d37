/*
 * Passes shapes in normalized device coordinates on to GLWidgetDraw, turning point pairs into the
 * flat x, y float lists it takes and a pixel size into NDC where a square needs it. Lists too
 * short for one shape return before any drawing call. The point goes through DrawRectNdc, so it
 * takes the same path as a rectangle.
 */
#include "widgets/ndc_draw.h"

#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"

void DrawRectNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour)
{
    GLWidgetDraw::DrawRect(X1, Y1, X2, Y2, Colour);
}

void DrawTriangleNdc(float X1, float Y1, float X2, float Y2, float X3, float Y3, const GLColor& Colour)
{
    GLWidgetDraw::DrawTriangle(X1, Y1, X2, Y2, X3, Y3, Colour);
}

void DrawTrianglesNdc(const std::vector<float>& Points, const GLColor& Colour)
{
    // The size counts floats, not points: three points are six floats.
    if (Points.size() < 6)
        return;
    GLWidgetDraw::DrawTriangles(Points, Colour);
}

void DrawOutlineNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour, float WidthPx)
{
    GLWidgetDraw::DrawOutline(X1, Y1, X2, Y2, Colour, WidthPx);
}

void DrawLineNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour, float WidthPx)
{
    GLWidgetDraw::DrawLine(X1, Y1, X2, Y2, Colour, WidthPx);
}

void DrawStripFillNdc(const std::vector<std::pair<float, float>>& TopBottomPairs, const GLColor& Colour)
{
    const size_t N = TopBottomPairs.size();
    if (N < 4 || N % 2 != 0)
        return;
    std::vector<float> Points;
    // N points make N / 2 - 1 steps of six corners, two floats a corner: N = 6 gives 2 steps and
    // 24 floats. N is at least 4 here, so N - 2 cannot wrap.
    Points.reserve(3 * (N - 2) * 2);
    const auto Put = [&](size_t i) {
        Points.push_back(TopBottomPairs[i].first);
        Points.push_back(TopBottomPairs[i].second);
    };
    for (size_t k = 0; k + 3 < N; k += 2) {
        Put(k), Put(k + 1), Put(k + 2);
        Put(k + 2), Put(k + 1), Put(k + 3);
    }
    GLWidgetDraw::DrawTriangles(Points, Colour);
}

void DrawPolylineNdc(const std::vector<std::pair<float, float>>& Points, const GLColor& Colour, float WidthPx)
{
    if (Points.size() < 2)
        return;
    std::vector<float> Flat;
    Flat.reserve(Points.size() * 2);
    for (const auto& [X, Y] : Points)
        Flat.push_back(X), Flat.push_back(Y);
    GLWidgetDraw::DrawPolyline(Flat, Colour, WidthPx, false);
}

void DrawPointNdc(float X, float Y, const GLColor& Colour, float SizePx)
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // NDC spans 2 units over the screen, so SizePx / W is half the side: 8 pixels on a width of
    // 800 give 0.01 each way.
    const float HalfX = float(SizePx / W), HalfY = float(SizePx / H);
    DrawRectNdc(X - HalfX, Y + HalfY, X + HalfX, Y - HalfY, Colour);
}
