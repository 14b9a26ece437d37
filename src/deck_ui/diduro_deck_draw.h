#pragma once
// Drawing shared by the deck's custom-drawn widgets: the faceted diamond thumb of the seek bar
// and the volume slider, the icon buttons' strokes and discs, and the flat GL state they draw
// in. Every renderer draw call sits in a group of its own (the ndc_draw functions); nothing is
// drawn without a core, a renderer or when beginFrame refuses. NDC, y up. GUI thread only.

#include <vector>

#include "widgets/glwidget_draw.h"

class GLColor;

// Which colours the thumb wears; dragging wins over hovering.
enum class DIDuroThumbLook
{
    Idle,
    Hover,
    Drag,
};

DIDuroThumbLook DIDuroThumbLookOf(bool bDragging, bool bHover);

// The diamond thumb: vertices T and B half a border above the bar's top and below its bottom,
// L and R 50 pixels either side of CentreX at the bar's middle, drawn as body, upper, lower
// and side facets, glint (one triangle list each) and a 2.5-pixel outline of four lines
// (T-R, R-B, B-L, L-T). pHoverBody is the owner's hover thumb colour (the idle body without it).
void DIDuroDrawDiamondThumb(double CentreX, double YTop, double YBottom, double BorderWidthPx, DIDuroThumbLook Look,
                            const GLColor* pHoverBody);

// Segments as x1, y1, x2, y2 quadruples: one line each.
void DIDuroDrawSegments(const std::vector<float>& Segments, const GLColor& Colour, float WidthPx);
// An open polyline through (x, y) pairs, stroked as one line per segment; nothing for fewer
// than two points.
void DIDuroDrawPolyline(const std::vector<float>& Points, const GLColor& Colour, float WidthPx);
// A disc as Segments triangles fanned from the centre, vertex k at angle k * 2 pi / Segments,
// in one triangle list; nothing when the radius is not above 0 or there are fewer than three
// segments.
void DIDuroDrawDisc(double CX, double CY, double Radius, int Segments, const GLColor& Colour);

// Raw GL: no 2D texture bound on the active unit, with the batch flushed before and the
// renderer's state cache forgotten after.
void DIDuroUnbindTexture2D();

// While alive, the seek bar's and the volume slider's drawing state: the depth test off (on
// again afterwards exactly when it was on) and no 2D texture bound.
class DIDuroFlatDrawing
{
public:
    DIDuroFlatDrawing();

private:
    GLWidgetDraw::DepthTestOff NoDepth;
};
