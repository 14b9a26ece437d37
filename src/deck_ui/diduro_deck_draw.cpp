/*
 * Shapes are computed in double-precision NDC, narrowed to floats in flat x, y lists and handed to
 * the ndc_draw functions with one colour per call. Pixel sizes become NDC through the screen size,
 * where one unit is half the screen. The thumb is painted back to front, so the order of its
 * layers decides what stays visible. The drawing functions leave texture and depth state alone; a
 * DIDuroFlatDrawing held around them sets it.
 */
#include "deck_ui/diduro_deck_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "widgets/ndc_draw.h"

namespace {

// Layer colours of the diamond by look: idle, hover, drag.
struct ThumbPalette
{
    GLColor Idle, Hover, Drag;
    const GLColor& For(DIDuroThumbLook Look) const
    {
        return Look == DIDuroThumbLook::Drag ? Drag : Look == DIDuroThumbLook::Hover ? Hover : Idle;
    }
};

const GLColor kBodyIdle(0.08f, 0.34f, 0.82f, 1.0f);
const GLColor kBodyDrag(1.0f, 0.28f, 0.08f, 1.0f);
const ThumbPalette kUpperFacets{{1.0f, 0.95f, 0.35f, 0.92f}, {0.65f, 0.95f, 1.0f, 0.92f}, {1.0f, 0.9f, 0.18f, 0.98f}};
const ThumbPalette kLowerFacets{{0.04f, 0.24f, 0.7f, 0.96f}, {0.1f, 0.58f, 1.0f, 0.96f}, {1.0f, 0.48f, 0.82f, 0.98f}};
const ThumbPalette kSideFacets{{0.03f, 0.18f, 0.58f, 0.96f}, {0.04f, 0.34f, 0.68f, 0.96f}, {0.18f, 0.08f, 0.0f, 0.98f}};
const ThumbPalette kGlint{{1.0f, 1.0f, 0.9f, 0.16f}, {1.0f, 1.0f, 1.0f, 0.3f}, {1.0f, 1.0f, 1.0f, 0.34f}};
const GLColor kThumbOutline(0.95f, 0.68f, 0.08f, 1.0f);

struct Point
{
    double X, Y;
};

void PutTriangle(std::vector<float>& Out, Point A, Point B, Point C)
{
    for (const Point& V : {A, B, C}) {
        Out.push_back(float(V.X));
        Out.push_back(float(V.Y));
    }
}

// Null without a core as well as without a renderer, so callers test one pointer.
Rend* DeckRenderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

DIDuroThumbLook DIDuroThumbLookOf(bool bDragging, bool bHover)
{
    return bDragging ? DIDuroThumbLook::Drag : bHover ? DIDuroThumbLook::Hover : DIDuroThumbLook::Idle;
}

void DIDuroDrawDiamondThumb(double CentreX, double YTop, double YBottom, double BorderWidthPx, DIDuroThumbLook Look,
                            const GLColor* pHoverBody)
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double Mid = 0.5 * (YTop + YBottom);
    const double BorderHalfY = 0.5 * BorderWidthPx / H;
    const Point T{CentreX, YTop + BorderHalfY}, B{CentreX, YBottom - BorderHalfY};
    // NDC is 2 units wide, so n pixels are 2n / W: 100 / W is 50 pixels, or 0.1 on a 1000-pixel
    // screen. S below is 16 pixels by the same rule, while K grows with the thumb's height.
    const Point L{CentreX - 100.0 / W, Mid}, R{CentreX + 100.0 / W, Mid};
    const double S = 32.0 / W;
    const double K = 0.12 * std::abs(T.Y - B.Y);
    const double CX = CentreX;

    std::vector<float> Layer;
    // The list must be emptied after each draw, or the next layer would paint these triangles
    // again in its own colour.
    const auto Fill = [&Layer](const GLColor& Colour) {
        DrawTrianglesNdc(Layer, Colour);
        Layer.clear();
    };

    // The four corners fanned from the first.
    PutTriangle(Layer, T, R, B);
    PutTriangle(Layer, T, B, L);
    // Without an owner's colour the body looks idle while hovered; the facets and the glint still
    // change.
    const GLColor& HoverBody = pHoverBody ? *pHoverBody : kBodyIdle;
    Fill(Look == DIDuroThumbLook::Drag ? kBodyDrag : Look == DIDuroThumbLook::Hover ? HoverBody : kBodyIdle);

    PutTriangle(Layer, T, {R.X - S, Mid}, {CX + S, Mid - K});
    PutTriangle(Layer, T, {CX - S, Mid - K}, {L.X + S, Mid});
    Fill(kUpperFacets.For(Look));

    PutTriangle(Layer, B, {R.X - S, Mid}, {CX + S, Mid + K});
    PutTriangle(Layer, B, {CX - S, Mid + K}, {L.X + S, Mid});
    Fill(kLowerFacets.For(Look));

    PutTriangle(Layer, L, {CX - S, Mid - K}, {CX - S, Mid + K});
    PutTriangle(Layer, R, {CX + S, Mid - K}, {CX + S, Mid + K});
    Fill(kSideFacets.For(Look));

    const Point GlintTop{CX, T.Y + K};
    PutTriangle(Layer, GlintTop, {CX + 0.72 * S, Mid - 0.55 * K}, {CX, Mid});
    PutTriangle(Layer, GlintTop, {CX, Mid}, {CX - 0.72 * S, Mid - 0.55 * K});
    Fill(kGlint.For(Look));

    // T is repeated at the end to close the outline: five points give four lines.
    DIDuroDrawPolyline({float(T.X), float(T.Y), float(R.X), float(R.Y), float(B.X), float(B.Y), float(L.X),
                        float(L.Y), float(T.X), float(T.Y)},
                       kThumbOutline, 2.5f);
}

void DIDuroDrawSegments(const std::vector<float>& Segments, const GLColor& Colour, float WidthPx)
{
    // i + 3 is compared rather than size() - 3, which would wrap for short lists. Ten floats draw
    // two lines and the last two are ignored.
    for (size_t i = 0; i + 3 < Segments.size(); i += 4)
        DrawLineNdc(Segments[i], Segments[i + 1], Segments[i + 2], Segments[i + 3], Colour, WidthPx);
}

void DIDuroDrawPolyline(const std::vector<float>& Points, const GLColor& Colour, float WidthPx)
{
    for (size_t i = 0; i + 3 < Points.size(); i += 2)
        DrawLineNdc(Points[i], Points[i + 1], Points[i + 2], Points[i + 3], Colour, WidthPx);
}

void DIDuroDrawDisc(double CX, double CY, double Radius, int Segments, const GLColor& Colour)
{
    // Written as a negation so that a NaN radius is refused too.
    if (!(Radius > 0.0) || Segments < 3)
        return;
    std::vector<float> Fan;
    Fan.reserve(size_t(Segments) * 6);
    const double Step = 2.0 * std::numbers::pi / Segments;
    // Neighbouring triangles compute their shared rim vertex from the same k, so no crack opens
    // between them; Rim(Segments) comes round to angle 2 pi and closes the disc.
    const auto Rim = [&](int k) { return Point{CX + Radius * std::cos(k * Step), CY + Radius * std::sin(k * Step)}; };
    for (int k = 0; k < Segments; ++k)
        PutTriangle(Fan, {CX, CY}, Rim(k), Rim(k + 1));
    DrawTrianglesNdc(Fan, Colour);
}

void DIDuroUnbindTexture2D()
{
    // Batched triangles may still need the bound texture, so they are flushed before it goes. The
    // raw bind bypasses the renderer, whose cache would otherwise still count the old texture as
    // bound.
    Rend* R = DeckRenderer();
    if (R)
        R->flushFrame();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (R)
        R->invalidateGLStateCache();
}

// NoDepth is a member, so the depth test is already off when this body runs. The previous texture
// is not bound again at the end.
DIDuroFlatDrawing::DIDuroFlatDrawing()
{
    DIDuroUnbindTexture2D();
}
