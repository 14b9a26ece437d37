#pragma once
// The Commander panel's own drawing (transfer gear, delete lightning, row menu): one
// renderer group per primitive, nothing drawn without a renderer or when beginFrame
// refuses, and the GL state those effects need around them. GUI thread only.

#include <vector>

class GLColor;

namespace DIVazaduvudPanelDraw {

void DrawRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour);
void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double WidthPx);
// The four edges.
void DrawLineRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double WidthPx);
// x, y pairs taken three by three; fewer than 3 points draw nothing.
void DrawTriangles(const std::vector<float>& Points, const GLColor& Colour);
// An open line through x, y pairs; fewer than 2 points draw nothing.
void DrawPolyline(const std::vector<float>& Points, const GLColor& Colour, double WidthPx);

// While alive: depth test off, blending on with source alpha over one minus source alpha;
// both and the blend function restored afterwards. The batch is flushed before each switch
// and the renderer's state cache invalidated after it.
class OverlayGLState
{
public:
    OverlayGLState();
    ~OverlayGLState();
    OverlayGLState(const OverlayGLState&) = delete;
    OverlayGLState& operator=(const OverlayGLState&) = delete;

private:
    bool bDepthWasOn = false;
    bool bBlendWasOn = false;
    int SrcRgb = 0, DstRgb = 0, SrcAlpha = 0, DstAlpha = 0;
};

} // namespace DIVazaduvudPanelDraw
