// GLViewport's navigation and picking: the eleven camera actions, the panel with its hit test,
// click and hold, the map's auto-rotate toggle; the ground point under a viewport point, cast
// along the ray of the camera the last frame drew the map with; the selection's move and
// formation orders and the aircraft's route and patrol orders; the per-frame pointer poll, the
// wheel and leaving the widget; the rectangle selection.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"
#include "widgets/gltogglebutton.h"

void GLViewport::BuildSpringMapCamera(SceneCamera& Camera, double Aspect, double TSec) const
{
    // Yaw is the stored orbit angle plus, while the map turns, an angle computed from the time
    // alone: 30 degrees stored, 10 degrees per second and TSec 6 give 90. Nothing is accumulated,
    // so the same TSec gives the same view again, which picking relies on.
    Camera.SetPerspective(FovYDeg, Aspect, NearClip, FarClip);
    const double Yaw = OrbitYawDeg + (bAutoRotateSpringMap ? TSec * RotationSpeedDegPerSec : 0.0);
    Camera.SetOrbitView(PanOffsetX, PanOffsetY, CameraDistance, OrbitPitchDeg, Yaw,
                        Vec3D(SpringMapPanX, 0.0, SpringMapPanZ));
}

namespace {

// The ray of the frame's map camera; false when it cannot meet a horizontal plane.
bool VpNavPickRay(const GLViewport& View, double X01, double Y01, SceneRay& Ray)
{
    // Without a loaded map there is no terrain to aim at, and Ray stays as it was.
    if (!View.SpringMap.IsLoaded())
        return false;
    const SceneCamera& Frame = View.GetFrameCamera();
    SceneCamera Camera;
    // Rebuilt from the frame's own time and pixel size, so the ray inverts what was drawn.
    View.BuildSpringMapCamera(Camera, double(Frame.ViewportWidth()) / double(std::max(1, Frame.ViewportHeight())),
                              View.GetFrameTimeSec());
    // The viewport has to be set before the ray is asked for, since the point's fractions refer to
    // it.
    Camera.SetViewport(Frame.ViewportX(), Frame.ViewportY(), Frame.ViewportWidth(), Frame.ViewportHeight());
    Ray = Camera.RayThrough01(X01, Y01);
    // Both callers divide by Direction.Y; a ray this close to horizontal would give a huge or
    // infinite distance.
    return std::fabs(Ray.Direction.Y) >= 1e-6;
}

} // namespace

// Finds the ground point in three plane intersections rather than by marching along the ray: the
// plane at height 0, then the plane at the terrain height found there, then once more. It is an
// approximation that suits gentle ground; steep relief under a flat ray can leave it some way off.
// OutWorld is written only on success.
bool GLViewport::ScreenToSpringMapWorld(double X01, double Y01, Vec3D& OutWorld) const
{
    SceneRay Ray;
    if (!VpNavPickRay(*this, X01, Y01, Ray))
        return false;
    const Vec3D& O = Ray.Origin;
    const Vec3D& D = Ray.Direction;
    // Worked through with origin (0, 100, 0) and direction (0.6, -0.8, 0): S0 is 125 and lands at
    // x 75. If the ground there is 20 high, S1 is 100 and x is 60; if it is 24 high there, S2 is
    // 95 and the result is x 57. A negative S0 means the plane lies behind the camera.
    const double S0 = -O.Y / D.Y;
    if (S0 < 0.0)
        return false;
    const double H1 = SpringMap.GetTerrainHeight(float(O.X + S0 * D.X), float(O.Z + S0 * D.Z));
    const double S1 = (H1 - O.Y) / D.Y;
    const double H2 = SpringMap.GetTerrainHeight(float(O.X + S1 * D.X), float(O.Z + S1 * D.Z));
    const double S2 = (H2 - O.Y) / D.Y;
    if (S2 < 0.0)
        return false;
    // Y is returned as 0, not as the terrain height, so a caller that needs a height must supply
    // its own.
    OutWorld = Vec3D(O.X + S2 * D.X, 0.0, O.Z + S2 * D.Z);
    return true;
}

// One exact intersection with the plane at Height, without regard to the terrain. The selection
// uses it to compare the pointer with an aircraft at the aircraft's own altitude, where the ground
// point would be shifted along the view.
bool GLViewport::ScreenToSpringMapWorldAtHeight(double X01, double Y01, double Height, Vec3D& OutWorld) const
{
    SceneRay Ray;
    if (!VpNavPickRay(*this, X01, Y01, Ray))
        return false;
    const double S = (Height - Ray.Origin.Y) / Ray.Direction.Y;
    if (S < 0.0)
        return false;
    OutWorld = Vec3D(Ray.Origin.X + S * Ray.Direction.X, Height, Ray.Origin.Z + S * Ray.Direction.Z);
    return true;
}

// ---- Navigation ----

namespace {

struct VpNavButtonRect
{
    // Left, top, right and bottom edges, with Y2 below Y1 on screen.
    double X1, Y1, X2, Y2;
};

// Fractions of the panel, x from its left and y from its top, indexed by action - 1.
constexpr VpNavButtonRect kVpNavButtons[11] = {
    {0.04, 0.04, 0.30, 0.20}, {0.70, 0.04, 0.96, 0.20}, {0.34, 0.04, 0.66, 0.20}, {0.43, 0.26, 0.57, 0.37},
    {0.43, 0.50, 0.57, 0.61}, {0.27, 0.38, 0.41, 0.49}, {0.59, 0.38, 0.73, 0.49}, {0.43, 0.62, 0.57, 0.73},
    {0.43, 0.86, 0.57, 0.97}, {0.27, 0.74, 0.41, 0.85}, {0.59, 0.74, 0.73, 0.85},
};

double VpNavWrapDeg(double A)
{
    // Brings an angle into the range above -180 up to and including 180. The remainder keeps the
    // sign of A, hence the two corrections: 190 becomes -170, -190 becomes 170, and -180 becomes
    // 180.
    A = std::fmod(A, 360.0);
    if (A > 180.0)
        A -= 360.0;
    else if (A <= -180.0)
        A += 360.0;
    return A;
}

bool VpNavMapShown(const GLViewport& View)
{
    // Decides between the map's camera rules and those of the plain view: pitch limits, reset and
    // wheel step all depend on it.
    return View.bRenderSpringMap && View.SpringMap.IsLoaded();
}

// Fractions of the current GL viewport, y down from the top.
void VpNavDrawRect01(double X1, double Y1, double X2, double Y2, const GLColor& Colour)
{
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return;
    // Turns fractions into NDC and flips y: x 0.25 becomes -0.5 and y 0.25 becomes 0.5. Each call
    // opens and closes a renderer frame of its own.
    p->pRend->drawRect(float(2 * X1 - 1), float(1 - 2 * Y1), float(2 * X2 - 1), float(1 - 2 * Y2), Colour);
    p->pRend->endFrame();
}

void VpNavDrawLine01(double X1, double Y1, double X2, double Y2, const GLColor& Colour, float WidthPx)
{
    if (!p || !p->pRend || !p->pRend->beginFrame())
        return;
    p->pRend->drawLine(float(2 * X1 - 1), float(1 - 2 * Y1), float(2 * X2 - 1), float(1 - 2 * Y2), Colour, WidthPx);
    p->pRend->endFrame();
}

} // namespace

void GLViewport::ApplyNavButtonScaled(int ButtonID, double StepScale)
{
    // Number 0 is the hit test's "no button" and falls out here together with anything above 11.
    if (ButtonID < 1 || ButtonID > 11)
        return;
    // Scales the rotate, pan and zoom steps, so a held button can ask for a small part of a step.
    // The reset ignores it.
    const double S = StepScale > 0.0 ? StepScale : 0.0; // NaN fails the test too
    const double R = std::max(NavPanStepDeg, 0.01) * S;
    // The pan step grows with the distance so that it covers a similar part of the picture: factor
    // 1 at distance 3.2 and 10 at 32. Below distance 1.6 the factor stays at 0.5, which keeps
    // panning usable close up.
    const double P = std::max(CameraDistance / 3.2, 0.5) * std::max(NavPanStepWorld, 0.0005) * S;
    const double Z = ZoomStep * NavZoomStepMultiplier * S;
    const bool bMap = VpNavMapShown(*this);
    auto SetPitch = [&](double Pitch) {
        // Over the map the pitch is held between 8 and 84 degrees, short of both the horizon and
        // the vertical. Elsewhere it may go all the way round and is only wrapped.
        OrbitPitchDeg = bMap ? std::min(84.0, std::max(8.0, Pitch)) : VpNavWrapDeg(Pitch);
    };
    switch (ButtonID) {
    case NavZoomIn:
        // Each direction needs just the limit it moves towards; the distance stays in range as
        // long as it was in range before.
        CameraDistance = std::max(MinCameraDistance, CameraDistance - Z);
        break;
    case NavZoomOut:
        CameraDistance = std::min(MaxCameraDistance, CameraDistance + Z);
        break;
    case NavReset:
        if (bMap) {
            ResetSpringMapCamera();
            break;
        }
        // The default distance 3.2 is fitted into the configured limits, so a minimum of 5 makes
        // the reset give 5.
        CameraDistance = std::min(MaxCameraDistance, std::max(MinCameraDistance, 3.2));
        OrbitYawDeg = 0.0;
        OrbitPitchDeg = -12.0;
        // The map's pan target is cleared together with the view offsets, since both enter the map
        // camera.
        PanOffsetX = PanOffsetY = SpringMapPanX = SpringMapPanZ = 0.0;
        break;
    case NavRotateUp:
        SetPitch(OrbitPitchDeg - R);
        break;
    case NavRotateDown:
        SetPitch(OrbitPitchDeg + R);
        break;
    case NavRotateLeft:
        OrbitYawDeg = VpNavWrapDeg(OrbitYawDeg - R);
        break;
    case NavRotateRight:
        OrbitYawDeg = VpNavWrapDeg(OrbitYawDeg + R);
        break;
    case NavPanUp:
        PanOffsetY += P;
        break;
    case NavPanDown:
        PanOffsetY -= P;
        break;
    case NavPanLeft:
        PanOffsetX -= P;
        break;
    case NavPanRight:
        PanOffsetX += P;
        break;
    }
}

bool GLViewport::GetNavWidgetPanelRect(double& X1, double& Y1, double& X2, double& Y2) const
{
    if (!bShowNavWidget)
        return false;
    // Configured values are brought into a usable range first. Size 0.3 with margin 0.02 puts the
    // right and bottom edges at 0.98, the left edge at 0.68 and the top at 0.98 - 0.465 = 0.515.
    const double Size = std::clamp(NavWidgetSize01, 0.18, 0.48);
    const double Margin = std::clamp(NavWidgetMargin01, 0.0, 0.2);
    X2 = Y2 = 1.0 - Margin;
    X1 = X2 - Size;
    Y1 = Y2 - Size * 1.55;
    for (double* V : {&X1, &Y1, &X2, &Y2})
        *V = std::clamp(*V, 0.0, 1.0);
    return X2 > X1 && Y2 > Y1;
}

// Returns the action number, 1 to 11, or 0 for none. The optional flag reports the panel itself,
// so that a press on its background can be kept from the scene behind it.
int GLViewport::HitNavButton(double LocalX01, double LocalY01, bool* pbInsidePanel) const
{
    double X1, Y1, X2, Y2;
    // The bounds are compared only after the panel call succeeded; for a hidden panel the
    // comparisons are skipped.
    const bool bInside = GetNavWidgetPanelRect(X1, Y1, X2, Y2) && LocalX01 >= X1 && LocalX01 <= X2 &&
                         LocalY01 >= Y1 && LocalY01 <= Y2;
    if (pbInsidePanel)
        *pbInsidePanel = bInside;
    if (!bInside)
        return 0;
    // Turns the point into panel fractions, the units of the button table. U 0.5 and V 0.55 fall
    // in entry 4 and give action 5.
    const double U = (LocalX01 - X1) / std::max(X2 - X1, 1e-9), V = (LocalY01 - Y1) / std::max(Y2 - Y1, 1e-9);
    for (int I = 0; I < 11; ++I) {
        const VpNavButtonRect& B = kVpNavButtons[I];
        if (U >= B.X1 && U <= B.X2 && V >= B.Y1 && V <= B.Y2)
            return I + 1;
    }
    return 0;
}

bool GLViewport::GetAutoRotateToggleRect(double& X1, double& Y1, double& X2, double& Y2) const
{
    // As with the panels, a hidden toggle has no rectangle and can therefore be neither drawn nor
    // clicked.
    if (!bShowSpringMapAutoRotateToggle)
        return false;
    X1 = 0.89, Y1 = 0.935, X2 = 0.985, Y2 = 0.985;
    return true;
}

void GLViewport::PressNavButton(int ButtonID)
{
    if (ButtonID <= 0)
        return;
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // The first step comes at once with the press; the hold adds to it later.
    ApplyNavButton(ButtonID);
    // A camera drag still running would otherwise turn the view while the button is held.
    bOrbitDragging = false;
    ActiveNavButton = ButtonID;
    // The 90 ms pause lets a short click stay a single step.
    NavRepeatNextMs = Now + 90;
    NavRepeatLastMs = Now;
}

// Continues a pressed button by elapsed time. HoverNavButton must already be refreshed for this
// frame, since a pointer that has left the button ends the hold. Coming back with the mouse button
// still down does not resume it; that takes a new press. Returns true only if it moved the camera.
bool GLViewport::UpdateNavButtonHold(bool bLeftHeld)
{
    if (ActiveNavButton <= 0)
        return false;
    if (!bLeftHeld || HoverNavButton != ActiveNavButton) {
        ActiveNavButton = 0;
        return false;
    }
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (Now < NavRepeatNextMs)
        return false;
    // NavRepeatNextMs stays fixed after the press, so the pause itself is never counted. Pressed
    // at 1000 ms, a frame at 1100 counts from 1090 and gets 10 ms; the next at 1116 counts from
    // 1100 and gets 16 ms.
    const std::uint64_t Start = std::max(NavRepeatNextMs, NavRepeatLastMs);
    // Two polls within one millisecond have nothing to add, and the unsigned difference below must
    // not go under zero.
    if (Start >= Now)
        return false;
    const double Dt = double(Now - Start) / 1000.0;
    // Steps follow time, not frames: at 12 steps per second, 10 ms make 0.12 of a step whatever
    // the frame rate.
    ApplyNavButtonScaled(ActiveNavButton, Dt * std::max(NavHoldStepsPerSec, 1.0));
    NavRepeatLastMs = Now;
    return true;
}

void GLViewport::ReleaseNavButton()
{
    ActiveNavButton = 0;
    NavRepeatLastMs = 0;
}

bool GLViewport::ClickAutoRotateToggle(double LocalX01, double LocalY01)
{
    double X1, Y1, X2, Y2;
    if (!GetAutoRotateToggleRect(X1, Y1, X2, Y2) || LocalX01 < X1 || LocalX01 > X2 || LocalY01 < Y1 ||
        LocalY01 > Y2)
        return false;
    // The turn is the clock's angle added to the orbit's: fold it in (or out) so that the map
    // stops, and later starts again, where it is shown.
    const double Turn = double(sdl_compat::SDL_GetTicks()) / 1000.0 * RotationSpeedDegPerSec;
    // Stopping with yaw 30 and a turn of 100 stores 130, which is what was on screen. Starting
    // again when the clock's turn is 250 stores 130 - 250 = -120, and the camera adds the 250
    // back. This needs the camera's TSec to come from the same clock as SDL_GetTicks.
    OrbitYawDeg = std::fmod(OrbitYawDeg + (bAutoRotateSpringMap ? Turn : -Turn), 360.0);
    bAutoRotateSpringMap = !bAutoRotateSpringMap;
    // Ends both camera drags, so that the press on the toggle does not go on moving the view.
    bOrbitDragging = bPanDragging = false;
    return true;
}

void GLViewport::SyncAutoRotateToggleState() const
{
    if (!pAutoRotateToggle)
        return;
    // The viewport holds the state and the button only mirrors it: everything is copied over
    // before each draw, and clicks go through ClickAutoRotateToggle. A value set on the button
    // itself would be overwritten at the next draw.
    pAutoRotateToggle->bActive = pAutoRotateToggle->bVisible = bShowSpringMapAutoRotateToggle;
    pAutoRotateToggle->pParentGLWindow = pParentGLWindow;
    pAutoRotateToggle->SetChecked(bAutoRotateSpringMap, false);
    pAutoRotateToggle->sText = "Rotate";
}

void GLViewport::RenderAutoRotateToggleOverlay() const
{
    double X1, Y1, X2, Y2;
    if (!GetAutoRotateToggleRect(X1, Y1, X2, Y2) || !pAutoRotateToggle)
        return;
    SyncAutoRotateToggleState();
    // The rectangle's fractions are laid out between the widget's edges, the reverse of the
    // mapping the pointer takes.
    pAutoRotateToggle->Render(LX1 + (LX2 - LX1) * X1, LY1 + (LY2 - LY1) * Y1, LX1 + (LX2 - LX1) * X2,
                              LY1 + (LY2 - LY1) * Y2, 0.0, 0.0);
}

void GLViewport::RenderNavWidgetOverlay() const
{
    double X1, Y1, X2, Y2;
    if (!GetNavWidgetPanelRect(X1, Y1, X2, Y2))
        return;
    // The two switches are remembered here and put back at the end, so that the panel can be drawn
    // between other passes without changing their depth test or blending.
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST), bBlendWasOn = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    VpNavDrawRect01(X1, Y1, X2, Y2, GLColor(0.04f, 0.06f, 0.11f, 0.72f));
    const GLColor Outline(0.92f, 0.95f, 1.0f, 0.95f), Icon(0.92f, 0.95f, 1.0f, 0.98f);
    // Drawing order only. The entries are action numbers, so the table is read at B - 1.
    static constexpr int Order[11] = {1, 3, 2, 4, 6, 7, 5, 8, 10, 11, 9};
    for (int B : Order) {
        const VpNavButtonRect& F = kVpNavButtons[B - 1];
        const double BX1 = X1 + (X2 - X1) * F.X1, BY1 = Y1 + (Y2 - Y1) * F.Y1;
        const double BX2 = X1 + (X2 - X1) * F.X2, BY2 = Y1 + (Y2 - Y1) * F.Y2;
        // A button also stays lit while it is the active one, not just under the pointer.
        const bool bLit = HoverNavButton == B || ActiveNavButton == B;
        float R, G, Bl;
        // The colour groups go by number: 1 and 2, then 3, then 4 to 7, and the rest. Renumbering
        // the actions would recolour the buttons and misplace them in the table as well.
        if (B <= 2)
            R = bLit ? 0.58f : 0.42f, G = bLit ? 0.44f : 0.28f, Bl = bLit ? 0.86f : 0.70f;
        else if (B == 3)
            R = G = bLit ? 0.52f : 0.36f, Bl = bLit ? 0.56f : 0.40f;
        else if (B <= 7)
            R = bLit ? 0.96f : 0.80f, G = bLit ? 0.60f : 0.44f, Bl = bLit ? 0.34f : 0.18f;
        else
            R = bLit ? 0.36f : 0.20f, G = bLit ? 0.72f : 0.56f, Bl = 0.88f;
        VpNavDrawRect01(BX1, BY1, BX2, BY2, GLColor(R, G, Bl, 0.92f));
        VpNavDrawLine01(BX1, BY1, BX2, BY1, Outline, 1.6f);
        VpNavDrawLine01(BX2, BY1, BX2, BY2, Outline, 1.6f);
        VpNavDrawLine01(BX2, BY2, BX1, BY2, Outline, 1.6f);
        VpNavDrawLine01(BX1, BY2, BX1, BY1, Outline, 1.6f);
        const double Cx = 0.5 * (BX1 + BX2), Cy = 0.5 * (BY1 + BY2);
        // An icon reaches 0.26 of the button's size from the centre to each side, about half the
        // button in all.
        const double Hx = 0.26 * (BX2 - BX1), Hy = 0.26 * (BY2 - BY1);
        switch (B) {
        case NavZoomIn:
            VpNavDrawLine01(Cx - Hx, Cy, Cx + Hx, Cy, Icon, 2.2f);
            VpNavDrawLine01(Cx, Cy - Hy, Cx, Cy + Hy, Icon, 2.2f);
            break;
        case NavZoomOut:
            VpNavDrawLine01(Cx - Hx, Cy, Cx + Hx, Cy, Icon, 2.2f);
            break;
        case NavReset:
            VpNavDrawLine01(Cx - Hx, Cy - Hy, Cx + Hx, Cy + Hy, Icon, 2.2f);
            VpNavDrawLine01(Cx - Hx, Cy + Hy, Cx + Hx, Cy - Hy, Icon, 2.2f);
            break;
        default: {
            // Arrow: tip direction (Dx, Dy) in local y-down terms.
            const bool bUp = B == NavRotateUp || B == NavPanUp, bDown = B == NavRotateDown || B == NavPanDown;
            const bool bLeft = B == NavRotateLeft || B == NavPanLeft;
            // An action that is neither up, down nor left points right, so a new action without
            // its own case would be drawn as a right arrow.
            const double Dx = bUp || bDown ? 0.0 : (bLeft ? -1.0 : 1.0), Dy = bUp ? -1.0 : (bDown ? 1.0 : 0.0);
            const double TipX = Cx + Dx * Hx, TipY = Cy + Dy * Hy;
            // The shaft runs through the centre, from the far side to the tip. For an up arrow
            // that is from Cy + Hy to Cy - Hy.
            VpNavDrawLine01(Cx - Dx * Hx, Cy - Dy * Hy, TipX, TipY, Icon, 2.2f);
            // The two head strokes end 0.35 of the half-extent from the centre along the
            // shaft and 0.55 of it to either side.
            const double BackX = Cx + Dx * 0.35 * Hx, BackY = Cy + Dy * 0.35 * Hy;
            // The spread goes across the shaft: sideways for a vertical arrow, up and down for a
            // horizontal one.
            const double SideX = Dy != 0.0 ? 0.55 * Hx : 0.0, SideY = Dx != 0.0 ? 0.55 * Hy : 0.0;
            VpNavDrawLine01(TipX, TipY, BackX + SideX, BackY + SideY, Icon, 2.2f);
            VpNavDrawLine01(TipX, TipY, BackX - SideX, BackY - SideY, Icon, 2.2f);
            break;
        }
        }
    }
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
}

// ---- Move orders ----

namespace {

// The vehicles an order moves: selected and not destroyed. Resets a selection of the wrong
// length to all clear first.
std::vector<bool> VpNavOrderable(GLViewport& View, const std::vector<VehicleUnit*>& Vehicles)
{
    // A different count means the flags no longer belong to the vehicles at their indices, so
    // keeping them could order the wrong ones. This can clear the selection even when the caller
    // only wanted to ask.
    if (View.SelectedVehicles.size() != Vehicles.size())
        View.SelectedVehicles.assign(Vehicles.size(), false);
    // The result runs parallel to Vehicles; callers use the same index for positions, goals and
    // flags.
    std::vector<bool> Out(Vehicles.size(), false);
    for (std::size_t i = 0; i < Vehicles.size(); ++i)
        Out[i] = View.SelectedVehicles[i] && !Vehicles[i]->bDestroyed;
    return Out;
}

// Selected vehicle indices by their projection on Axis from Origin, smallest first: slot k of
// a formation goes to entry k.
std::vector<std::size_t> VpNavSlotOrder(const std::vector<VehicleUnit*>& Vehicles, const std::vector<bool>& Orderable,
                                        const Vec3D& Origin, const Vec3D& Axis)
{
    std::vector<std::pair<double, std::size_t>> Order;
    for (std::size_t i = 0; i < Vehicles.size(); ++i)
        if (Orderable[i])
            Order.push_back({(Vehicles[i]->Position.X - Origin.X) * Axis.X + (Vehicles[i]->Position.Z - Origin.Z) * Axis.Z,
                             i});
    // A stable sort keeps vehicles with equal projections in index order, so repeating an order
    // gives the same slots. Projections 5, -3, 5 give the order 1, 0, 2.
    std::stable_sort(Order.begin(), Order.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<std::size_t> Out;
    Out.reserve(Order.size());
    for (const auto& Entry : Order)
        Out.push_back(Entry.second);
    return Out;
}

// The point at fraction T of the path's arc length (Y 0); Cumulative[i] is the length up to
// point i.
Vec3D VpNavPointAlong(const std::vector<Vec3D>& Path, const std::vector<double>& Cumulative, double T)
{
    // Path and Cumulative must have the same, non-zero length. A path of no length, which includes
    // a single point, returns here, so the search below can start at point 1.
    const double Total = Cumulative.back();
    if (Total <= 1e-5)
        return Path.back();
    const double D = std::clamp(T, 0.0, 1.0) * Total;
    std::size_t i = 1;
    // Stops at the last segment at the latest. With points (0, 0), (30, 0), (30, 10) the lengths
    // are 0, 30, 40; T 0.875 gives D 35, segment 2 and U 0.5, hence the point (30, 5).
    while (i + 1 < Path.size() && D > Cumulative[i])
        ++i;
    // Repeated points make a segment of no length; the floor avoids dividing by zero.
    const double Span = std::max(Cumulative[i] - Cumulative[i - 1], 1e-9);
    const double U = std::clamp((D - Cumulative[i - 1]) / Span, 0.0, 1.0);
    return Vec3D{Path[i - 1].X + (Path[i].X - Path[i - 1].X) * U, 0.0, Path[i - 1].Z + (Path[i].Z - Path[i - 1].Z) * U};
}

} // namespace

void GLViewport::SubmitSelectedVehicleRoute(const Vec3D& Waypoint, bool bAppend)
{
    // The aircraft gets the point itself. The vehicles are handled separately below, each with a
    // goal of its own.
    if (bSelectedAirUnit)
        SubmitSelectedAirRoute({Waypoint}, bAppend);
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    const std::vector<bool> Orderable = VpNavOrderable(*this, Vehicles);
    // One goal for each vehicle, also for those not ordered; the Orderable flags sent along tell
    // which goals count.
    std::vector<Vec3D> Goals(Vehicles.size(), Waypoint);
    double SumX = 0.0, SumZ = 0.0, LargestRadius = 0.0;
    std::size_t Count = 0;
    for (std::size_t i = 0; i < Vehicles.size(); ++i)
        if (Orderable[i]) {
            SumX += Vehicles[i]->Position.X;
            SumZ += Vehicles[i]->Position.Z;
            LargestRadius = std::max(LargestRadius, double(Vehicles[i]->Radius));
            ++Count;
        }
    // A single vehicle goes to the point itself, since a formation around it would have no
    // meaning. With none the plan is still submitted, with all flags clear.
    if (Count <= 1) {
        for (std::size_t i = 0; i < Vehicles.size(); ++i)
            if (Orderable[i])
                Goals[i] = FindDriveableVehicleWaypoint(Waypoint);
        SubmitVehicleRoutePlan(Goals, Orderable, bAppend);
        return;
    }
    const Vec3D Centroid{SumX / double(Count), 0.0, SumZ / double(Count)};
    Vec3D Forward{Waypoint.X - Centroid.X, 0.0, Waypoint.Z - Centroid.Z};
    const double Length = std::hypot(Forward.X, Forward.Z);
    // The direction of travel from the group's centre to the target. If the target is the centre
    // itself, +Z stands in, so that no division by zero occurs.
    Forward = Length > 1e-5 ? Vec3D{Forward.X / Length, 0.0, Forward.Z / Length} : Vec3D{0.0, 0.0, 1.0};
    // Forward turned by a quarter in the ground plane: Forward (0, 1) in x and z gives Right (1,
    // 0).
    const Vec3D Right{Forward.Z, 0.0, -Forward.X};
    // Sorted across the direction of travel, so the vehicle furthest against Right gets slot 0,
    // the centre of the spiral.
    const std::vector<std::size_t> Slots = VpNavSlotOrder(Vehicles, Orderable, Centroid, Right);
    // The largest vehicle sets the spacing for all: radius 20 gives 31.6, radius 10 would give
    // 15.8 and is raised to 20.
    const double Spacing = std::max(LargestRadius * 1.58, 20.0);
    // A golden-angle spiral: slot k at 0.72 × spacing × √k, so slots never stack up.
    for (std::size_t k = 0; k < Slots.size(); ++k) {
        double OffsetX = 0.0, OffsetZ = 0.0;
        if (k > 0) {
            // The angle is about 137.5 degrees in radians. At spacing 20, slot 1 lies 14.4 from
            // the target and slot 4 lies 28.8.
            const double Ring = Spacing * std::sqrt(double(k)) * 0.72, Angle = double(k) * 2.3999632297286535;
            OffsetX = (Right.X * std::cos(Angle) + Forward.X * std::sin(Angle)) * Ring;
            OffsetZ = (Right.Z * std::cos(Angle) + Forward.Z * std::sin(Angle)) * Ring;
        }
        // Each offset point is checked for driveable ground separately, since ground that suits
        // the target may not suit its surroundings.
        Goals[Slots[k]] = FindDriveableVehicleWaypoint(Vec3D{Waypoint.X + OffsetX, 0.0, Waypoint.Z + OffsetZ});
    }
    SubmitVehicleRoutePlan(Goals, Orderable, bAppend);
}

void GLViewport::SubmitSelectedVehicleFormationRoute(const std::vector<Vec3D>& Path, bool bAppend)
{
    if (bSelectedAirUnit)
        SubmitSelectedAirRoute(Path, bAppend);
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    const std::vector<bool> Orderable = VpNavOrderable(*this, Vehicles);
    // A drawn line needs two points. One point becomes a plain move, and an empty path gives the
    // vehicles no order.
    if (Path.size() < 2) {
        if (Path.size() == 1)
            SubmitSelectedVehicleRoute(Path.front(), bAppend);
        return;
    }
    const Vec3D& Start = Path.front();
    const Vec3D& End = Path.back();
    Vec3D Axis{End.X - Start.X, 0.0, End.Z - Start.Z};
    const double Length = std::hypot(Axis.X, Axis.Z);
    // Start and end coincide, so there is no axis to sort along. A line drawn as a closed loop
    // therefore ends up as a plain move to its end.
    if (Length < 1e-4) {
        SubmitSelectedVehicleRoute(End, bAppend);
        return;
    }
    Axis = Vec3D{Axis.X / Length, 0.0, Axis.Z / Length};
    // Sorted along the straight line from start to end, not along the curve, so that vehicles
    // cross each other's way as little as the line allows.
    const std::vector<std::size_t> Slots = VpNavSlotOrder(Vehicles, Orderable, Start, Axis);
    if (Slots.empty())
        return;
    // Arc lengths in the ground plane, so that vehicles are spread evenly by distance and not by
    // the number of recorded points.
    std::vector<double> Cumulative(Path.size(), 0.0);
    for (std::size_t i = 1; i < Path.size(); ++i)
        Cumulative[i] = Cumulative[i - 1] + std::hypot(Path[i].X - Path[i - 1].X, Path[i].Z - Path[i - 1].Z);
    std::vector<Vec3D> Goals(Vehicles.size(), End);
    std::vector<bool> Active(Vehicles.size(), false);
    // The rearmost vehicle along the axis takes the path's start, the foremost its end.
    for (std::size_t k = 0; k < Slots.size(); ++k) {
        // Three vehicles get 0, 0.5 and 1. A lone vehicle goes to the middle of the line, which
        // also avoids dividing by zero.
        const double T = Slots.size() == 1 ? 0.5 : double(k) / double(Slots.size() - 1);
        Goals[Slots[k]] = FindDriveableVehicleWaypoint(VpNavPointAlong(Path, Cumulative, T));
        // Only vehicles with a slot are marked; the others keep End as a goal that is not used.
        Active[Slots[k]] = true;
    }
    SubmitVehicleRoutePlan(Goals, Active, bAppend);
}

// Gives an order from a window position and returns whether one was given. A position outside the
// widget, a ray without ground and an empty selection all return false before the status text
// changes.
bool GLViewport::SetSpringVehicleWaypointFromScreen(double GlobalX, double GlobalY, bool bQueueWaypoint)
{
    if (!bEnableSpringMapUnits)
        return false;
    double X01 = 0.0, Y01 = 0.0;
    Vec3D Point;
    if (!GlobalToLocal01(GlobalX, GlobalY, X01, Y01) || !ScreenToSpringMapWorld(X01, Y01, Point))
        return false;
    // Selected but destroyed vehicles do not count, so a selection of wrecks alone gives no order.
    const std::vector<bool> Orderable = VpNavOrderable(*this, GetControllableVehicles());
    if (std::find(Orderable.begin(), Orderable.end(), true) == Orderable.end() && !bSelectedAirUnit)
        return false;
    SubmitSelectedVehicleRoute(Point, bQueueWaypoint);
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText(bQueueWaypoint ? "Waypoint queued for selected units."
                                                         : "Selected units ordered to waypoint.");
    return true;
}

// ---- Air orders ----

void GLViewport::SubmitSelectedAirRoute(const std::vector<Vec3D>& Points, bool bAppend)
{
    if (!bSelectedAirUnit || Points.empty())
        return;
    // A plain move ends the patrol input mode.
    if (!bAppend)
        bPatrolCommandMode = bPatrolRoutePlaced = false;
    // The selection holds one flag for all aircraft, so every unit of the simulation gets the
    // route.
    for (const std::unique_ptr<AirUnit>& Unit : AirSimulation.Units()) {
        if (!Unit)
            continue;
        // Ground points arrive with height 0, so each unit takes its own copy of the route, raised
        // to the altitude it is currently aiming for.
        std::vector<Vec3D> AtAltitude = Points;
        for (Vec3D& Point : AtAltitude)
            Point.Y = double(Unit->Aircraft.TargetAltitude);
        SubmitAirMoveCommand(*Unit, std::move(AtAltitude), bAppend);
    }
}

void GLViewport::SubmitSelectedAirPatrol(const Vec3D& Point, bool bAppend)
{
    if (!bSelectedAirUnit)
        return;
    // Like the route, the point goes to every aircraft, lifted to that unit's target altitude.
    for (const std::unique_ptr<AirUnit>& Unit : AirSimulation.Units())
        if (Unit)
            SubmitAirPatrolCommand(*Unit, Vec3D{Point.X, double(Unit->Aircraft.TargetAltitude), Point.Z}, bAppend,
                                   1.0f);
}

// ---- Pointer ----

namespace {

void VpNavConsume()
{
    // Tells the application that this widget used the pointer. The branches below that act on the
    // pointer call it so that the same input is not used a second time.
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

void VpNavStatus(GLWindow* Host, const char* Text)
{
    if (Host)
        Host->SetStatusBarText(Text);
}

// The aircraft or a selected vehicle that can take an order (not destroyed).
bool VpNavAnyOrderable(GLViewport& View)
{
    // The aircraft flag alone is enough; the vehicles are looked at only without it.
    if (View.bSelectedAirUnit)
        return true;
    const std::vector<bool> Orderable = VpNavOrderable(View, View.GetControllableVehicles());
    return std::find(Orderable.begin(), Orderable.end(), true) != Orderable.end();
}

} // namespace

// Runs once per poll and works from button states, not events. The order matters: keys first, then
// the overlays, then patrol placement, selection, orbit, formation and pan. A branch that returns
// keeps the press from all later ones, so moving one changes who gets the click.
void GLViewport::MouseProcessing()
{
    // Needs a widget of real size with its top above its bottom; the conversions to fractions
    // below depend on it.
    if (!bActive || !bVisible || !(LX2 > LX1 && LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    bool Held[3], Pressed[3], Released[3];
    for (int B = 0; B < 3; ++B) {
        Held[B] = M.pButton[B];
        // Pressed and Released are true only in the poll where the state changes. Button 0 selects
        // and orbits, 1 pans, 2 gives orders.
        Pressed[B] = M.pButton[B] && !M.pPrevButton[B];
        Released[B] = !M.pButton[B] && M.pPrevButton[B];
    }

    bMouseInsideLocal = GlobalToLocalPixels(M.X3D, M.Y3D, MouseLocalXPx, MouseLocalYPx);
    GlobalToLocal01(M.X3D, M.Y3D, MouseLocalX01, MouseLocalY01);
    const bool bInside = bMouseInsideLocal;
    // Only set here; leaving the widget is what clears it.
    if (bInside)
        bHasMouseOver = true;

    const bool* Keys = sdl_compat::SDL_GetKeyboardState(nullptr);
    // Without focus the key counts as up, so typing in another widget does not start a patrol.
    const bool bPDown = bHasFocus && Keys[sdl_compat::SDL_SCANCODE_P];
    const bool bEscapeDown = bHasFocus && Keys[sdl_compat::SDL_SCANCODE_ESCAPE];
    // The remembered key state makes this happen once per press, not in every frame while P is
    // down.
    if (bPDown && !bPatrolKeyHeld && bSelectedAirUnit) {
        bPatrolCommandMode = true;
        bPatrolRoutePlaced = false;
        VpNavStatus(pParentGLWindow, "Patrol: left click to place; Shift-click appends; Escape/right click cancels.");
    }
    if (bEscapeDown && !bPatrolEscapeKeyHeld && (bPatrolCommandMode || bPatrolRoutePlaced)) {
        bPatrolCommandMode = bPatrolRoutePlaced = false;
        VpNavStatus(pParentGLWindow, "Patrol placement cancelled.");
    }
    // Stored after both tests, which need the state of the previous poll.
    bPatrolKeyHeld = bPDown;
    bPatrolEscapeKeyHeld = bEscapeDown;
    const sdl_compat::SDL_Keymod Mods = sdl_compat::SDL_GetModState();
    const bool bShift = (Mods & sdl_compat::SDL_KMOD_SHIFT) != 0, bAlt = (Mods & sdl_compat::SDL_KMOD_ALT) != 0;

    bool bInNavPanel = false;
    // Must come before the hold update, which compares the hovered button with the pressed one.
    HoverNavButton = HitNavButton(MouseLocalX01, MouseLocalY01, &bInNavPanel);
    double EX1, EY1, EX2, EY2;
    const bool bOverEffects = GetJetEffectsPanelRect(EX1, EY1, EX2, EY2) && MouseLocalX01 >= EX1 &&
                              MouseLocalX01 <= EX2 && MouseLocalY01 >= EY1 && MouseLocalY01 <= EY2;
    // The auto-rotate toggle is not part of this; a left click on it returns before the scene's
    // handling is reached.
    const bool bOverOverlay = bInNavPanel || bOverEffects;

    if (Pressed[0]) {
        if (bOverEffects && bInside) {
            // A press between the preset buttons ends a drag.
            if (HitJetEffectsPresetButton(MouseLocalX01, MouseLocalY01) < 0)
                bOrbitDragging = bPanDragging = false;
            // The effects panel is asked first, so it wins where the overlays overlap.
            ClickJetEffectsPanel(MouseLocalX01, MouseLocalY01);
            VpNavConsume();
            return;
        }
        if (bInside && ClickAutoRotateToggle(MouseLocalX01, MouseLocalY01)) {
            VpNavConsume();
            return;
        }
        if (bInside && HoverNavButton > 0) {
            PressNavButton(HoverNavButton);
            VpNavConsume();
            return;
        }
    }
    // Also runs on the release, where the button being up ends the hold.
    if (UpdateNavButtonHold(Held[0]))
        VpNavConsume();

    const bool bMap = VpNavMapShown(*this);
    if (bEnableOrbitControls) {
        // Patrol placement.
        if (bPatrolCommandMode && Pressed[2]) {
            // Cancelling returns at once, so the same right press does not also start a formation
            // order.
            bPatrolCommandMode = bPatrolRoutePlaced = false;
            VpNavStatus(pParentGLWindow, "Patrol placement cancelled.");
            VpNavConsume();
            return;
        }
        if ((bPatrolCommandMode || bPatrolRoutePlaced) && Pressed[0] && bInside && !bOverOverlay) {
            Vec3D Ground;
            // After a route is placed, Shift-click adds points, while a plain click ends the
            // patrol input and deselects the aircraft. The very first click comes with
            // bPatrolRoutePlaced still clear and goes to the placement below.
            if (bPatrolRoutePlaced && !bShift) {
                bSelectedAirUnit = false;
                bPatrolCommandMode = bPatrolRoutePlaced = false;
                VpNavStatus(pParentGLWindow, "Air unit deselected.");
            } else if (ScreenToSpringMapWorld(MouseLocalX01, MouseLocalY01, Ground)) {
                SubmitSelectedAirPatrol(Ground, bShift);
                // Set for Shift-clicks too. Only a plain click leaves the command mode, so a route
                // begun with Shift stays open for more points.
                bPatrolRoutePlaced = true;
                if (!bShift) {
                    bPatrolCommandMode = false;
                    VpNavStatus(pParentGLWindow,
                                "Patrol route issued. Shift-click to append; Escape/right click cancels.");
                } else {
                    VpNavStatus(pParentGLWindow, "Patrol point appended.");
                }
            }
            // Consumed even if the ray met no ground, so a missed click does not turn into a
            // selection that drops the aircraft.
            VpNavConsume();
            return;
        }

        // Selection rectangle: on a shown map a plain left drag selects, Alt+left orbits.
        if (bEnableSpringMapUnits) {
            if (bMap && Pressed[0] && bInside && !bOverOverlay && !bAlt) {
                bUnitSelectionDragging = true;
                // One drag at a time: starting the rectangle ends the camera drags and a held
                // navigation button.
                bOrbitDragging = bPanDragging = false;
                ActiveNavButton = 0;
                UnitSelectionStartX01 = UnitSelectionEndX01 = MouseLocalX01;
                UnitSelectionStartY01 = UnitSelectionEndY01 = MouseLocalY01;
                VpNavConsume();
            }
            // The frame of the release sees its place too: a drag whose last move came with
            // the release (a quick drag, a slow frame) ends where the pointer let go.
            if ((Held[0] || Released[0]) && bUnitSelectionDragging) {
                UnitSelectionEndX01 = MouseLocalX01;
                UnitSelectionEndY01 = MouseLocalY01;
                VpNavConsume();
            }
            if (Released[0] && bUnitSelectionDragging) {
                // A click without movement passes here as well, with equal corners, and is told
                // apart by the size of the rectangle.
                SelectVehiclesInScreenRect(UnitSelectionStartX01, UnitSelectionStartY01, UnitSelectionEndX01,
                                           UnitSelectionEndY01, bShift);
                bUnitSelectionDragging = false;
                VpNavConsume();
            }
        }

        // Reached with Alt, without a shown map or with map units switched off; otherwise the
        // rectangle above has already claimed the press.
        if (Pressed[0] && bInside && !bOverOverlay && !bUnitSelectionDragging) {
            bOrbitDragging = true;
            bPanDragging = false;
            OrbitLastLocalX = MouseLocalXPx;
            OrbitLastLocalY = MouseLocalYPx;
            VpNavConsume();
        }

        // Formation orders with the right button.
        Vec3D Ground;
        if (bEnableSpringMapUnits && bMap && VpNavAnyOrderable(*this) && bInside && Pressed[2]) {
            const bool bHit = ScreenToSpringMapWorld(MouseLocalX01, MouseLocalY01, Ground);
            FormationOrderStartWorld = bHit ? Ground : FormationOrderEndWorld;
            FormationOrderEndWorld = FormationOrderStartWorld;
            bFormationOrderDragging = true;
            bFormationOrderDragMoved = false;
            bOrbitDragging = bPanDragging = false;
            FormationOrderStartX01 = FormationOrderEndX01 = MouseLocalX01;
            FormationOrderStartY01 = FormationOrderEndY01 = MouseLocalY01;
            // The screen path starts at the press in any case, the world path only if the ray met
            // the ground. The two can therefore differ in length.
            FormationOrderPathX01.assign(1, MouseLocalX01);
            FormationOrderPathY01.assign(1, MouseLocalY01);
            FormationOrderWorldPath.clear();
            if (bHit)
                FormationOrderWorldPath.push_back(Ground);
            VpNavConsume();
        }
        if ((Held[2] || Released[2]) && bFormationOrderDragging) {
            FormationOrderEndX01 = MouseLocalX01;
            FormationOrderEndY01 = MouseLocalY01;
            const double Moved01 = std::hypot(FormationOrderEndX01 - FormationOrderStartX01,
                                              FormationOrderEndY01 - FormationOrderStartY01);
            // Stays set once the pointer has moved more than 0.6 % of the view, so returning to
            // the start still counts as a drawn line.
            if (Moved01 > 0.006)
                bFormationOrderDragMoved = true;
            if (ScreenToSpringMapWorld(MouseLocalX01, MouseLocalY01, Ground)) {
                FormationOrderEndWorld = Ground;
                const bool bFar01 = FormationOrderPathX01.empty() ||
                                    std::hypot(MouseLocalX01 - FormationOrderPathX01.back(),
                                               MouseLocalY01 - FormationOrderPathY01.back()) > 0.006;
                const bool bFarWorld =
                    FormationOrderWorldPath.empty() || std::hypot(Ground.X - FormationOrderWorldPath.back().X,
                                                                  Ground.Z - FormationOrderWorldPath.back().Z) > 12.0;
                // Thins the path: a point is added after enough movement on screen or after more
                // than 12 units on the ground. A still pointer adds nothing, however long the
                // button is held.
                if (bFar01 || bFarWorld) {
                    FormationOrderPathX01.push_back(MouseLocalX01);
                    FormationOrderPathY01.push_back(MouseLocalY01);
                    FormationOrderWorldPath.push_back(Ground);
                }
            }
            VpNavConsume();
        }
        if (Released[2] && bFormationOrderDragging) {
            if (ScreenToSpringMapWorld(MouseLocalX01, MouseLocalY01, Ground)) {
                FormationOrderEndWorld = Ground;
                // The finer limit of 1 unit adds the release point when the thinning above left it
                // out, so the line ends where the pointer let go.
                if (FormationOrderWorldPath.empty() || std::hypot(Ground.X - FormationOrderWorldPath.back().X,
                                                                  Ground.Z - FormationOrderWorldPath.back().Z) > 1.0)
                    FormationOrderWorldPath.push_back(Ground);
            }
            const bool bDrag =
                bFormationOrderDragMoved || std::hypot(FormationOrderEndX01 - FormationOrderStartX01,
                                                       FormationOrderEndY01 - FormationOrderStartY01) > 0.006;
            if (bDrag) {
                // A line whose points mostly missed the ground is filled up with the last known
                // ground point. If that leaves only one point, the formation call treats it as a
                // plain move.
                if (FormationOrderWorldPath.size() < 2)
                    FormationOrderWorldPath.push_back(FormationOrderEndWorld);
                SubmitSelectedVehicleFormationRoute(FormationOrderWorldPath, bShift);
                VpNavStatus(pParentGLWindow, bShift ? "Formation waypoint queued." : "Formation move order issued.");
            } else {
                SubmitSelectedVehicleRoute(FormationOrderEndWorld, bShift);
                VpNavStatus(pParentGLWindow,
                            bShift ? "Waypoint queued for selected units." : "Selected units ordered to waypoint.");
            }
            bFormationOrderDragging = bFormationOrderDragMoved = false;
            VpNavConsume();
            return;
        }

        if (Pressed[1] && bInside && !bOverOverlay && !bFormationOrderDragging) {
            bOrbitDragging = false;
            bPanDragging = true;
            PanLastLocalX = MouseLocalXPx;
            PanLastLocalY = MouseLocalYPx;
            // Panning follows the raw mouse position, unlike orbiting, which follows the widget's
            // own pixels.
            PanLastMouseX = M.X;
            PanLastMouseY = M.Y;
            VpNavConsume();
        }

        // The frame of the release still counts, so the last bit of movement is not lost. At 0.3
        // degrees per pixel, 40 pixels turn the view by 12 degrees.
        if (bOrbitDragging && (Held[0] || Released[0])) {
            const int Dx = MouseLocalXPx - OrbitLastLocalX, Dy = MouseLocalYPx - OrbitLastLocalY;
            OrbitLastLocalX = MouseLocalXPx;
            OrbitLastLocalY = MouseLocalYPx;
            OrbitYawDeg = VpNavWrapDeg(OrbitYawDeg + Dx * OrbitSensitivityDegPerPx);
            const double Pitch = OrbitPitchDeg + Dy * OrbitSensitivityDegPerPx;
            // The same pitch rule as for the navigation buttons; a change to one has to be made to
            // the other.
            OrbitPitchDeg = bMap ? std::min(84.0, std::max(8.0, Pitch)) : VpNavWrapDeg(Pitch);
            VpNavConsume();
        }
        if (bPanDragging && (Held[1] || Released[1]) && !bFormationOrderDragging) {
            const double DX = double(M.X) - double(PanLastMouseX), DY = double(M.Y) - double(PanLastMouseY);
            PanLastMouseX = M.X;
            PanLastMouseY = M.Y;
            const int ScreenH = p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 1;
            // The widget's height in pixels: its NDC height times half the window height, at least
            // 1 because it is a divisor.
            const double H = double(std::max(std::lround((LY1 - LY2) * ScreenH * 0.5), 1L));
            // World units per pixel at the camera's distance, so the point looked at follows the
            // pointer. A field of view of 60 degrees, distance 100 and 1000 pixels give about
            // 0.115 per pixel. Dividing by 360 takes half the angle to radians.
            const double K = 2.0 * std::max(CameraDistance, 0.001) *
                             std::tan(std::clamp(FovYDeg, 1.0, 170.0) * 3.14159265358979323846 / 360.0) / H;
            PanOffsetX += DX * K;
            PanOffsetY -= DY * K;
            VpNavConsume();
        }

        // The drags are ended only after their last movement was applied above.
        if (!Held[0])
            bOrbitDragging = false;
        if (!Held[1])
            bPanDragging = false;
        if (!Held[2])
            bFormationOrderDragging = bFormationOrderDragMoved = false;
    }

    if (Released[0])
        ReleaseNavButton();
    // Buttons held over the widget, and a pointer merely resting on an overlay, are kept from
    // whatever lies behind.
    if (bInside && (Held[0] || Held[1] || Held[2] || bOverOverlay))
        VpNavConsume();
}

void GLViewport::EventMouseClick(int ButtonID, double x, double y)
{
    double X01 = 0.0, Y01 = 0.0;
    const bool bInside = GlobalToLocal01(x, y, X01, Y01);
    if (ButtonID == 2 && bEnableSpringMapUnits && VpNavMapShown(*this) && bInside) {
        VpNavConsume(); // the right button's work is MouseProcessing's
        return;
    }
    if ((ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown) && bEnableOrbitControls && bInside) {
        // On the map a wheel notch is 8 % of the distance, so zooming feels alike near and far: 40
        // units at distance 500. ZoomStep is the least, so close up it does not come to a
        // standstill.
        const double Step = VpNavMapShown(*this) ? std::max(0.08 * CameraDistance, ZoomStep) : ZoomStep;
        const double Wanted = ButtonID == Mouse::kWheelUp ? CameraDistance - Step : CameraDistance + Step;
        CameraDistance = std::min(MaxCameraDistance, std::max(MinCameraDistance, Wanted));
        VpNavConsume();
        return;
    }
    // Everything not used here, including the wheel with orbit controls off, goes to the base
    // class.
    GLChildWindow::EventMouseClick(ButtonID, x, y);
}

void GLViewport::EventMouseOut()
{
    // A rectangle in progress is dropped without changing the selection, because its release would
    // no longer be seen as one.
    bHasMouseOver = bMouseInsideLocal = bOrbitDragging = bUnitSelectionDragging = false;
    HoverNavButton = ActiveNavButton = 0;
    NavRepeatLastMs = 0;
    // A pan or formation drag leaving the widget with its button held goes on.
    const Mouse* M = p ? p->pMouse : nullptr;
    // Without mouse data the button counts as released and the drag ends.
    if (!M || !M->pButton[1])
        bPanDragging = false;
    if (!M || !M->pButton[2])
        bFormationOrderDragging = bFormationOrderDragMoved = false;
}

// ---- Selection ----

namespace {

// Whether P lies inside the quadrilateral Q (either winding; points on an edge count).
bool VpNavInsideQuad(const Vec3D (&Q)[4], const Vec3D& P)
{
    bool bPositive = false, bNegative = false;
    for (int K = 0; K < 4; ++K) {
        const Vec3D& A = Q[K];
        const Vec3D& B = Q[(K + 1) % 4];
        // The cross product tells on which side of the edge P lies. For the square (0, 0) to (10,
        // 10), the point (5, 5) gives 50 at each edge and is inside; (15, 5) gives 50 at the first
        // and -50 at the second and is outside. This works for convex shapes, and heights are
        // ignored.
        const double C = (B.X - A.X) * (P.Z - A.Z) - (B.Z - A.Z) * (P.X - A.X);
        bPositive = bPositive || C > 1e-5;
        bNegative = bNegative || C < -1e-5;
    }
    return !(bPositive && bNegative);
}

} // namespace

// Selects by click or by rectangle, adding to the selection with bAdditive. Adding never deselects
// a unit that is already chosen.
void GLViewport::SelectVehiclesInScreenRect(double X1, double Y1, double X2, double Y2, bool bAdditive)
{
    if (!bEnableSpringMapUnits)
        return;
    const std::vector<VehicleUnit*> Vehicles = GetControllableVehicles();
    if (SelectedVehicles.size() != Vehicles.size())
        SelectedVehicles.assign(Vehicles.size(), false);
    // The old selection goes before anything is tested, so a plain click on empty ground deselects
    // everything.
    if (!bAdditive) {
        SelectedVehicles.assign(Vehicles.size(), false);
        bSelectedAirUnit = false;
    }
    // Destroyed vehicles take no orders: never selected, an earlier selection dropped.
    for (std::size_t I = 0; I < Vehicles.size(); ++I)
        if (Vehicles[I]->bDestroyed)
            SelectedVehicles[I] = false;
    const auto& Aircraft = AirSimulation.Units();
    // The altitude of the first aircraft serves for testing all of them.
    const AirUnit* FirstAir = nullptr;
    for (const std::unique_ptr<AirUnit>& Unit : Aircraft)
        if (Unit && !FirstAir)
            FirstAir = Unit.get();

    // Both sides must be small to count as a click; a long, thin rectangle is still a rectangle.
    if (std::fabs(X2 - X1) < 0.012 && std::fabs(Y2 - Y1) < 0.012) {
        Vec3D Ground;
        if (!ScreenToSpringMapWorld(X1, Y1, Ground))
            return;
        // Without an intersection at the aircraft's height the ground point has to do.
        Vec3D AirTest = Ground, AtHeight;
        if (FirstAir && ScreenToSpringMapWorldAtHeight(X1, Y1, FirstAir->Aircraft.Position.Y, AtHeight))
            AirTest = AtHeight;
        double Best = 1e30;
        int Choice = -1; // a vehicle index, or -2 for the aircraft
        for (std::size_t I = 0; I < Vehicles.size(); ++I) {
            if (Vehicles[I]->bDestroyed)
                continue;
            const double D = std::hypot(Vehicles[I]->Position.X - Ground.X, Vehicles[I]->Position.Z - Ground.Z);
            // The catch radius grows with the vehicle but is at least 28: radius 10 gives 28,
            // radius 30 gives 43.5. Among several in reach the nearest wins.
            if (D < std::max(1.45 * double(Vehicles[I]->Radius), 28.0) && D < Best) {
                Best = D;
                Choice = int(I);
            }
        }
        for (const std::unique_ptr<AirUnit>& Unit : Aircraft) {
            if (!Unit)
                continue;
            const double D = std::hypot(Unit->Aircraft.Position.X - AirTest.X, Unit->Aircraft.Position.Z - AirTest.Z);
            // Competes with the best vehicle, so a click selects one or the other. At equal
            // distance the vehicle stays.
            if (D < 48.0 && D < Best) {
                Best = D;
                Choice = -2;
            }
        }
        if (Choice >= 0) {
            SelectedVehicles[std::size_t(Choice)] = true;
            SelectedVehicleIndex = Choice;
        } else if (Choice == -2) {
            bSelectedAirUnit = true;
        }
    } else {
        const double MinX = std::min(X1, X2), MaxX = std::max(X1, X2), MinY = std::min(Y1, Y2),
                     MaxY = std::max(Y1, Y2);
        // The corners go round the rectangle in order, as the edge test requires; a crossed order
        // would give wrong results.
        const double Corners[4][2] = {{MinX, MinY}, {MaxX, MinY}, {MaxX, MaxY}, {MinX, MaxY}};
        Vec3D Quad[4], AirQuad[4];
        // Every corner needs a ground point. If one shows only sky, nothing is added.
        for (int K = 0; K < 4; ++K)
            if (!ScreenToSpringMapWorld(Corners[K][0], Corners[K][1], Quad[K]))
                return;
        // A failure here leaves out the aircraft only; the vehicles are still selected.
        bool bAirQuad = FirstAir != nullptr;
        for (int K = 0; K < 4 && bAirQuad; ++K)
            bAirQuad = ScreenToSpringMapWorldAtHeight(Corners[K][0], Corners[K][1], FirstAir->Aircraft.Position.Y,
                                                      AirQuad[K]);
        for (std::size_t I = 0; I < Vehicles.size(); ++I)
            if (!Vehicles[I]->bDestroyed && VpNavInsideQuad(Quad, Vehicles[I]->Position)) {
                SelectedVehicles[I] = true;
                // The last vehicle inside, the one with the highest index, remains the current
                // one.
                SelectedVehicleIndex = int(I);
            }
        if (bAirQuad)
            for (const std::unique_ptr<AirUnit>& Unit : Aircraft)
                if (Unit && VpNavInsideQuad(AirQuad, Unit->Aircraft.Position))
                    bSelectedAirUnit = true;
    }

    if (!pParentGLWindow)
        return;
    // The aircraft add one at most, since a single flag stands for them all.
    const long Count =
        long(std::count(SelectedVehicles.begin(), SelectedVehicles.end(), true)) + (bSelectedAirUnit ? 1 : 0);
    pParentGLWindow->SetStatusBarText(Count > 0 ? std::to_string(Count) + " unit(s) selected. Right click to move."
                                                : std::string("No units selected."));
}
