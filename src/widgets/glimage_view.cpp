// GLImage geometry and drawing: the draw rectangle of the fit modes, view limits, the render
// mapping, the clipped textured quad and the minimap.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "widgets/glimage.h"
#include "widgets/glwidget_draw.h"
#include "widgets/glwidget_internal.h"

namespace {

using GLWidgetInternal::Renderer;

// Pixel aspect of the screen (width / height), 1 without a core or its window state.
double ScreenAspect()
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    return W / H;
}

int RoundPx(double V)
{
    return int(std::lround(V));
}

} // namespace

// NDC units differ in pixel length between x and y, so the screen aspect S links area and image
// proportions. For a 2 by 2 area on a 1920 by 1080 screen A is 1.78; a square image then gets
// 1.125 by 2 under contain and 2 by 3.56 under cover, while stretch keeps 2 by 2. Zoom multiplies
// that size.
void GLImage::ComputeDrawRect(double X1, double YTop, double X2, double YBottom, double& RX1, double& RYTop,
                              double& RX2, double& RYBottom) const
{
    // Set first, so an early return hands back the input area.
    RX1 = X1, RYTop = YTop, RX2 = X2, RYBottom = YBottom;
    if (!(X2 > X1) || !(YTop > YBottom) || !bImageLoaded || ImageWidth <= 0 || ImageHeight <= 0)
        return;
    const double W = std::max(X2 - X1, 1e-9), H = std::max(YTop - YBottom, 1e-9);
    const double S = ScreenAspect();
    const double A = W * S / H;
    const double I = std::max(double(ImageWidth) / double(ImageHeight), 1e-9);
    double BW = W, BH = H;
    if (FitMode == FitContain) {
        if (A > I)
            BW = H * I / S, BH = H;
        else
            BW = W, BH = W * S / I;
    } else if (FitMode == FitCover) {
        if (A > I)
            BW = W, BH = W * S / I;
        else
            BW = H * I / S, BH = H;
    }
    const double Z = std::min(MaxZoom, std::max(MinZoom, Zoom));
    const double DW = std::max(BW * Z, 1e-9), DH = std::max(BH * Z, 1e-9);
    // An image smaller than the area is centred; a larger one starts at the top left edge and the
    // pans choose the part shown.
    const double OffX = W > DW ? (W - DW) / 2.0 : 0.0;
    const double OffY = H > DH ? (H - DH) / 2.0 : 0.0;
    RX1 = X1 + OffX - PanX;
    RX2 = RX1 + DW;
    RYTop = YTop - OffY + PanY;
    RYBottom = RYTop - DH;
}

// Works on the area stored by the last Render call. The size does not depend on the pans, so
// ClampView can take its limits from here while the pans are still out of range.
bool GLImage::DrawnSize(double& DW, double& DH) const
{
    if (!(LX2 > LX1) || !(LY1 > LY2))
        return false;
    double RX1 = 0, RTop = 0, RX2 = 0, RBottom = 0;
    ComputeDrawRect(LX1, LY1, LX2, LY2, RX1, RTop, RX2, RBottom);
    DW = std::max(RX2 - RX1, 1e-9);
    DH = std::max(RTop - RBottom, 1e-9);
    return true;
}

double GLImage::VisibleFracX() const
{
    double DW = 0, DH = 0;
    return DrawnSize(DW, DH) ? std::min(1.0, std::max(LX2 - LX1, 1e-9) / DW) : 1.0;
}

double GLImage::VisibleFracY() const
{
    double DW = 0, DH = 0;
    return DrawnSize(DW, DH) ? std::min(1.0, std::max(LY1 - LY2, 1e-9) / DH) : 1.0;
}

// How far the drawn image overhangs the area: 2 wide at zoom 4 with stretch fit gives 8 - 2 = 6.
double GLImage::MaxPanX() const
{
    double DW = 0, DH = 0;
    return DrawnSize(DW, DH) ? std::max(0.0, DW - std::max(LX2 - LX1, 1e-9)) : 0.0;
}

double GLImage::MaxPanY() const
{
    double DW = 0, DH = 0;
    return DrawnSize(DW, DH) ? std::max(0.0, DH - std::max(LY1 - LY2, 1e-9)) : 0.0;
}

void GLImage::BuildRenderMapping(double X1, double YTop, double X2, double YBottom, double& RX1, double& RYTop,
                                 double& RX2, double& RYBottom, float& U1, float& VTop, float& U2,
                                 float& VBottom) const
{
    ComputeDrawRect(X1, YTop, X2, YBottom, RX1, RYTop, RX2, RYBottom);
    const double DW = std::max(RX2 - RX1, 1e-9), DH = std::max(RYTop - RYBottom, 1e-9);
    const auto C = [](double V) { return float(std::min(1.0, std::max(0.0, V))); };
    // With an area from -1 to 1, zoom 2, stretch and PanX 0.5 the image spans -1.5 to 2.5, so U1
    // is 0.125 and U2 is 0.625. Where the image ends inside the area the clamp gives 0 or 1.
    U1 = C((X1 - RX1) / DW);
    U2 = C((X2 - RX1) / DW);
    VTop = C((RYTop - YTop) / DH);
    VBottom = C((RYTop - YBottom) / DH);
}

bool GLImage::ComputeMiniMap(double X1, double YTop, double X2, double YBottom, MiniMapRects& Out) const
{
    Out = MiniMapRects{};
    if (!bShowMiniMap || !bImageLoaded || ImageWidth <= 0 || ImageHeight <= 0)
        return false;
    const double W = std::max(X2 - X1, 1e-9), H = std::max(YTop - YBottom, 1e-9);
    const double F = std::min(0.9, std::max(0.05, MiniMapSizeFrac));
    const double Size = std::max(F * std::min(W, H), 1e-6);
    const double A = double(ImageWidth) / double(ImageHeight);
    const double MW = A >= 1.0 ? Size : Size * A;
    const double MH = A >= 1.0 ? Size / A : Size;
    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    // The gap is MiniMapPaddingPx over the screen size: half that many pixels.
    const double PX = MiniMapPaddingPx / SW, PY = MiniMapPaddingPx / SH;
    double MX2 = X2 - PX, MX1 = MX2 - MW, MYBottom = YBottom + PY, MYTop = MYBottom + MH;
    // If the usual corner position would cross the left or top gap, the map is moved to that gap
    // at full size.
    if (X1 + PX > MX1) {
        MX1 = X1 + PX;
        MX2 = MX1 + MW;
    }
    if (MYTop > YTop - PY) {
        MYTop = YTop - PY;
        MYBottom = MYTop - MH;
    }
    Out.X1 = MX1, Out.YTop = MYTop, Out.X2 = MX2, Out.YBottom = MYBottom;
    double RX1 = 0, RT = 0, RX2 = 0, RB = 0;
    float U1 = 0, VT = 0, U2 = 0, VB = 0;
    // The same mapping as the main picture, so the marked part matches what Render shows.
    BuildRenderMapping(X1, YTop, X2, YBottom, RX1, RT, RX2, RB, U1, VT, U2, VB);
    Out.VX1 = MX1 + U1 * (MX2 - MX1);
    Out.VX2 = MX1 + U2 * (MX2 - MX1);
    Out.VYTop = MYTop - VT * (MYTop - MYBottom);
    Out.VYBottom = MYTop - VB * (MYTop - MYBottom);
    Out.bView = Out.VX2 > Out.VX1 && Out.VYTop > Out.VYBottom;
    return true;
}

// Needs the colours made by Init. The view is filled before the outlines are drawn, so its fill
// does not cover the map's border.
void GLImage::RenderMiniMap(double X1, double YTop, double X2, double YBottom) const
{
    MiniMapRects M;
    if (!ComputeMiniMap(X1, YTop, X2, YBottom, M))
        return;
    GLWidgetDraw::DrawRect(M.X1, M.YTop, M.X2, M.YBottom, *pMiniMapBackColor);
    if (M.bView)
        GLWidgetDraw::DrawRect(M.VX1, M.VYTop, M.VX2, M.VYBottom, *pMiniMapViewColor);
    GLWidgetDraw::DrawOutline(M.X1, M.YTop, M.X2, M.YBottom, *pMiniMapBorderColor, 1.5);
    if (M.bView)
        GLWidgetDraw::DrawOutline(M.VX1, M.VYTop, M.VX2, M.VYBottom, *pMiniMapBorderColor, 1.5);
}

void GLImage::Render(double DeltaX, double DeltaY)
{
    double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLImage::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    // Stored without the delta and before the visibility test, because the pan limits and the
    // mouse code use this area between draws.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible)
        return;
    const double X1 = std::min(OffsetX1, OffsetX2) + DeltaX, X2 = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double YBottom = std::min(OffsetY1, OffsetY2) + DeltaY, YTop = std::max(OffsetY1, OffsetY2) + DeltaY;
    if (!(X2 > X1) || !(YTop > YBottom))
        return;
    // Held bars move the view and clamp it to the area just stored; then the bars are written from
    // the result.
    SyncViewFromScrollBars();
    SyncScrollBarsFromView();

    // Lives until the end of the method, so it covers the border and the minimap too.
    const GLWidgetDraw::DepthTestOff NoDepth;
    if (bHasBackground && pBackgroundColor)
        GLWidgetDraw::DrawRect(X1, YTop, X2, YBottom, *pBackgroundColor);

    if (bImageLoaded && ImageTexID != 0) {
        double RX1 = 0, RTop = 0, RX2 = 0, RBottom = 0;
        float U1 = 0, VTop = 0, U2 = 0, VBottom = 0;
        BuildRenderMapping(X1, YTop, X2, YBottom, RX1, RTop, RX2, RBottom, U1, VTop, U2, VBottom);
        Rend* R = Renderer();
        // Shapes queued so far must be drawn before the scissor box changes, or they would be cut
        // to it.
        if (R)
            R->flushFrame();
        const bool bScissorWasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        GLint OldBox[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, OldBox);
        if (p && p->pCoreSDL) {
            double SW = 1.0, SH = 1.0;
            GLWidgetDraw::ScreenSize(SW, SH);
            const int W = int(SW), H = int(SH);
            // NDC to pixels: X1 = -0.5 on a screen 1920 wide gives 480. The cap at W - 1 leaves
            // room for a box at least one pixel wide.
            const int SX = std::clamp(RoundPx((X1 + 1.0) * 0.5 * SW), 0, W - 1);
            const int SY = std::clamp(RoundPx((YBottom + 1.0) * 0.5 * SH), 0, H - 1);
            const int SBW = std::max(1, std::min(RoundPx((X2 - X1) * 0.5 * SW), W - SX));
            const int SBH = std::max(1, std::min(RoundPx((YTop - YBottom) * 0.5 * SH), H - SY));
            glScissor(SX, SY, SBW, SBH);
            glEnable(GL_SCISSOR_TEST);
        }
        {
            // The inner block ends the clip before the scissor state is put back.
            const GLWidgetDraw::StencilClip Clip(RX1, RTop, RX2, RBottom);
            // Cut to the overlap of image and area, the part to which the clamped texture
            // coordinates belong.
            GLWidgetDraw::DrawTexturedQuad(ImageTexID, std::max(X1, RX1), std::min(YTop, RTop), std::min(X2, RX2),
                                           std::max(YBottom, RBottom), U1, VTop, U2, VBottom);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        if (R)
            R->flushFrame();
        glScissor(OldBox[0], OldBox[1], OldBox[2], OldBox[3]);
        if (bScissorWasOn)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        // The GL calls above went past the renderer, so its record of the state is dropped.
        if (R)
            R->invalidateGLStateCache();
    }

    if (bHasBorder && pBorderColor) {
        GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
        GLWidgetDraw::DrawOutline(X1, YTop, X2, YBottom, *pBorderColor, BorderWidth);
    }
    RenderMiniMap(X1, YTop, X2, YBottom);
}
