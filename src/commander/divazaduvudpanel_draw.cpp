/*
 * Rectangles, lines and outlines pass straight to GLWidgetDraw, while triangle lists and polylines
 * go to the renderer, each call in a beginFrame/endFrame pair of its own. The guard class brackets
 * direct GL work: its constructor records depth and blend state before switching it, and its
 * destructor puts the recorded values back.
 */
#include "commander/divazaduvudpanel_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"

namespace DIVazaduvudPanelDraw {

namespace {

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

// endFrame is called only after a beginFrame that returned true, so the pair stays balanced when
// the renderer refuses.
template <typename Fn>
void InGroup(Fn&& Draw)
{
    Rend* R = Renderer();
    if (!R || !R->beginFrame())
        return;
    Draw(*R);
    R->endFrame();
}

} // namespace

void DrawRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour)
{
    GLWidgetDraw::DrawRect(X1, Y1, X2, Y2, Colour);
}

void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double WidthPx)
{
    GLWidgetDraw::DrawLine(X1, Y1, X2, Y2, Colour, WidthPx);
}

void DrawLineRect(double X1, double Y1, double X2, double Y2, const GLColor& Colour, double WidthPx)
{
    GLWidgetDraw::DrawOutline(X1, Y1, X2, Y2, Colour, WidthPx);
}

void DrawTriangles(const std::vector<float>& Points, const GLColor& Colour)
{
    // Counts floats, not points: three x, y pairs make 6.
    if (Points.size() < 6)
        return;
    InGroup([&](Rend& R) { R.drawTriangles(Points, Colour); });
}

void DrawPolyline(const std::vector<float>& Points, const GLColor& Colour, double WidthPx)
{
    if (Points.size() < 4)
        return;
    InGroup([&](Rend& R) { R.drawPolyline(Points, Colour, float(WidthPx), false); });
}

OverlayGLState::OverlayGLState()
{
    Rend* R = Renderer();
    // Geometry already batched must reach GL under the old state, so the flush comes before
    // anything is switched.
    if (R)
        R->flushFrame();
    bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    bBlendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    // RGB and alpha factors are kept apart because glBlendFunc below overwrites both pairs.
    glGetIntegerv(GL_BLEND_SRC_RGB, &SrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &DstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &SrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &DstAlpha);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (R)
        R->invalidateGLStateCache();
}

OverlayGLState::~OverlayGLState()
{
    Rend* R = Renderer();
    if (R)
        R->flushFrame();
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
    // The constructor turned blending on, so only the case where it had been off needs a call.
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    glBlendFuncSeparate(GLenum(SrcRgb), GLenum(DstRgb), GLenum(SrcAlpha), GLenum(DstAlpha));
    if (R)
        R->invalidateGLStateCache();
}

} // namespace DIVazaduvudPanelDraw
