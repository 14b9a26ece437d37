// The flight window's 3D view: camera input, the view rectangle, the frame camera handed to
// every renderer, the aircraft (the TechA model lit and textured through the shared mesh
// renderer, or the built-in shape through this file's batcher) and the debug geometry.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <GL/gl.h>

#include "core/core.h"
#include "core/debug_draw.h"
#include "core/mouse.h"
#include "core/raw_gl_scope.h"
#include "core/tarvik.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "gfx/scene_camera.h"
#include "mesh/glbrenderer.h"
#include "spring/aircraftflightwindow.h"
#include "spring/airsim_debug.h"
#include "text/glcolor.h"
#include "widgets/glslider.h"

namespace {

constexpr double kFlightPi = 3.14159265358979323846;
// tan 24 degrees: half the 48 degree vertical field of view.
constexpr double kFlightHalfFovTan = 0.4452286853085361;
// Colours the built-in shape, and the loaded model while it has no texture.
constexpr float kFlightGreyBlue[4] = {0.65f, 0.72f, 0.82f, 1.0f};

// Made again in the next context.
void FlightViewReleaseGL()
{
    // Both renderers are shared instances, so this also drops what other users of them have built
    // in the old context.
    GetImmBatch().Destroy();
    GetMeshRenderer().Destroy();
}


// The aircraft's transform as the batch's Translate, Rotate and Scale build it.
struct FlightPose
{
    float Position[3] = {};
    float AngleDeg = 0.0f;
    float Axis[3] = {0.0f, 1.0f, 0.0f};
    // Stays false when the orientation has no usable axis; Matrix then keeps R as the identity and
    // DrawAircraft skips its Rotate call.
    bool bRotated = false;
    float Scale = 1.0f;

    // T x R x S, column-major.
    void Matrix(float* Out) const
    {
        float T[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, Position[0], Position[1], Position[2], 1};
        float R[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (bRotated) {
            const float A = AngleDeg * float(kFlightPi / 180.0);
            const float C = std::cos(A), S = std::sin(A), K = 1.0f - C;
            const float X = Axis[0], Y = Axis[1], Z = Axis[2];
            // Rotation about an axis, which must have unit length. For 90 degrees about +Y, C is 0
            // and S and K are 1, so R[8] becomes 1 and R[10] becomes 0: the nose direction +Z
            // turns to +X.
            R[0] = X * X * K + C, R[1] = Y * X * K + Z * S, R[2] = X * Z * K - Y * S;
            R[4] = X * Y * K - Z * S, R[5] = Y * Y * K + C, R[6] = Y * Z * K + X * S;
            R[8] = X * Z * K + Y * S, R[9] = Y * Z * K - X * S, R[10] = Z * Z * K + C;
        }
        const float Sc[16] = {Scale, 0, 0, 0, 0, Scale, 0, 0, 0, 0, Scale, 0, 0, 0, 0, 1};
        // A vertex is scaled first, then rotated, then moved, so the scale does not touch the
        // position. The second call passes Out as result and operand at once, so ApplyMatrix has
        // to cope with both being the same array.
        ImmediateBatchBase::ApplyMatrix(Out, T, R);
        ImmediateBatchBase::ApplyMatrix(Out, Out, Sc);
    }
};

// Turns the orientation quaternion into the angle and axis that both drawing paths use, so the
// mesh and the built-in shape stand the same way.
FlightPose FlightAircraftPose(const AircraftComponent& A, double Scale)
{
    FlightPose Pose;
    Pose.Position[0] = float(A.Position.X), Pose.Position[1] = float(A.Position.Y);
    Pose.Position[2] = float(A.Position.Z);
    const Quat& Q = A.Orientation;
    const double Length = std::sqrt(double(Q.x) * Q.x + double(Q.y) * Q.y + double(Q.z) * Q.z);
    // Near the identity the vector part shrinks to nothing, and dividing by its length would give
    // a meaningless axis.
    if (Length > 1e-6) {
        Pose.bRotated = true;
        // The vector part's length and w relate as sine and cosine of half the angle, so their
        // ratio suffices even if the quaternion is not quite normalised. With y and w both 0.7071,
        // atan2 gives 45 degrees, doubled to 90 about +Y.
        Pose.AngleDeg = float(2.0 * std::atan2(Length, double(Q.w)) * 180.0 / kFlightPi);
        Pose.Axis[0] = float(Q.x / Length), Pose.Axis[1] = float(Q.y / Length), Pose.Axis[2] = float(Q.z / Length);
    }
    Pose.Scale = float(Scale);
    return Pose;
}

// The GL state RenderFlightWorld changes for its own drawing and hands back afterwards. Save must
// run before the first change; a Restore without it would apply the defaults below.
struct FlightSavedGL
{
    GLint Viewport[4] = {};
    GLint Scissor[4] = {};
    GLint ActiveTexture = GL_TEXTURE0;
    GLint Program = 0;
    GLint VertexArray = 0;
    GLboolean DepthMask = GL_TRUE;
    bool bDepthTest = false, bBlend = false, bScissorTest = false;

    void Save()
    {
        glGetIntegerv(GL_VIEWPORT, Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, Scissor);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &ActiveTexture);
        glGetIntegerv(GL_CURRENT_PROGRAM, &Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &VertexArray);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthMask);
        bDepthTest = glIsEnabled(GL_DEPTH_TEST);
        bBlend = glIsEnabled(GL_BLEND);
        bScissorTest = glIsEnabled(GL_SCISSOR_TEST);
    }
    static void Enable(GLenum Cap, bool bOn) { bOn ? glEnable(Cap) : glDisable(Cap); }
    void Restore() const
    {
        glDepthMask(DepthMask);
        Enable(GL_DEPTH_TEST, bDepthTest);
        Enable(GL_BLEND, bBlend);
        glActiveTexture(GLenum(ActiveTexture));
        glBindVertexArray(GLuint(VertexArray));
        glUseProgram(GLuint(Program));
        Enable(GL_SCISSOR_TEST, bScissorTest);
        glScissor(Scissor[0], Scissor[1], Scissor[2], Scissor[3]);
        glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
    }
};

} // namespace

// ---- View rectangle and camera --------------------------------------------------------------

bool AircraftFlightWindow::WorldViewRect(double& VX1, double& VYTop, double& VX2, double& VYBottom) const
{
    if (!p || !p->pCoreSDL)
        return false;
    double CX1 = 0.0, CYTop = 0.0, CX2 = 0.0, CYBottom = 0.0;
    GetChildContentRect(CX1, CYTop, CX2, CYBottom);
    // At least 1, so the divisions below stay defined for a screen of no height.
    const double H = std::max(1, p->pCoreSDL->Height);
    // The content rectangle starts inside the border's outer half; the view keeps off all of
    // it, as the title and status bars do.
    VX1 = CX1 + GetScaledBorderWidthNDCX();
    // Measured from the content edge and not from the inset VX1, so the split towards the control
    // column does not shift with the border width.
    VX2 = CX1 + 0.715 * (CX2 - CX1);
    // The screen's height is 2 in NDC, so 16 / H is 8 pixels: 0.02 on a screen 800 pixels high.
    // With y up, the top moves down by subtracting.
    VYTop = CYTop - 16.0 / H;
    VYBottom = CYBottom + 16.0 / H;
    return true;
}

bool AircraftFlightWindow::IsPointerInWorldView() const
{
    if (!p || !p->pMouse || bIconified)
        return false;
    double VX1 = 0.0, VYTop = 0.0, VX2 = 0.0, VYBottom = 0.0;
    if (!WorldViewRect(VX1, VYTop, VX2, VYBottom))
        return false;
    const double X = p->pMouse->X3D, Y = p->pMouse->Y3D;
    // With y up the bottom is the smaller bound; a pointer exactly on an edge counts as inside.
    return X >= VX1 && X <= VX2 && Y >= VYBottom && Y <= VYTop;
}

double AircraftFlightWindow::FarPlane() const
{
    // The default radius of 110 and distance of 270 give 820, so the floor of 2000 applies. The
    // slider's largest radius, 260, with the farthest zoom, 700, comes to exactly 2000; raising
    // either limit lets the sum take over.
    return std::max(2000.0, PathRadius() * 5.0 + CameraDistance);
}

SceneCamera AircraftFlightWindow::FrameCamera(int X, int Y, int Width, int Height) const
{
    SceneCamera Camera;
    Camera.SetPerspective(48.0, double(Width) / double(std::max(Height, 1)), 0.1, FarPlane());
    // CameraHeight is taken off the vertical pan, so the default view has a vertical offset of -7
    // before the user pans.
    Camera.SetOrbitView(PanOffsetX, PanOffsetY - CameraHeight, CameraDistance, CameraPitchDeg, CameraYawDeg);
    Camera.SetViewport(X, Y, Width, Height);
    return Camera;
}

double AircraftFlightWindow::ModelScale(double ModelRadius)
{
    // A radius of 30 gives 0.5. Below about 20.8 the upper limit holds (10 would give 1.5, held to
    // 0.72), and above 125 the lower one does (200 would give 0.075, held to 0.12).
    return std::clamp(15.0 / std::max(1.0, ModelRadius), 0.12, 0.72);
}

// ---- Camera input ---------------------------------------------------------------------------

void AircraftFlightWindow::MouseProcessing()
{
    GLWindow::MouseProcessing();
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const auto MarkProcessed = [] {
        if (p->pTarvik)
            p->pTarvik->MarkChildWindowProcessed();
    };
    const bool bInside = IsPointerInWorldView();
    // True just in the frame the button goes down. A drag needs this edge inside the view, so a
    // button pressed over the controls and then moved across does not turn the camera.
    const bool bLeftPressed = M.pButton[0] && !M.pPrevButton[0];
    const bool bMiddlePressed = M.pButton[1] && !M.pPrevButton[1];
    const bool bLeftHeld = M.pButton[0], bMiddleHeld = M.pButton[1];
    const int X = int(M.X), Y = int(M.Y);

    if (bInside && bLeftPressed) {
        bOrbitDragging = true, bPanDragging = false;
        // Starting from the current pointer makes the first drag step zero; an old position would
        // make the camera jump.
        LastDragX = X, LastDragY = Y;
        MarkProcessed();
    }
    // Both pressed in one frame: panning wins.
    if (bInside && bMiddlePressed) {
        bPanDragging = true, bOrbitDragging = false;
        LastDragX = X, LastDragY = Y;
        MarkProcessed();
    }
    if (bOrbitDragging && bLeftHeld) {
        const int DX = X - LastDragX, DY = Y - LastDragY;
        LastDragX = X, LastDragY = Y;
        // 100 pixels turn the camera by 28 degrees. Yaw may grow without limit, while pitch stops
        // at 80 degrees either way, short of looking straight up or down.
        CameraYawDeg += DX * 0.28;
        CameraPitchDeg = std::clamp(CameraPitchDeg + DY * 0.28, -80.0, 80.0);
        MarkProcessed();
    }
    if (bPanDragging && bMiddleHeld) {
        const int DX = X - LastDragX, DY = Y - LastDragY;
        LastDragX = X, LastDragY = Y;
        double CX1 = 0.0, CYTop = 0.0, CX2 = 0.0, CYBottom = 0.0;
        GetChildContentRect(CX1, CYTop, CX2, CYBottom);
        const double H = p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 1;
        // Half, because 2 NDC units span H pixels: 1.5 units on a screen of 800 give 600 pixels.
        // At a distance of 270 one pixel is then about 0.4 world units, so the scene keeps pace
        // with the pointer at different zooms.
        const double ViewHeightPx = std::max(1.0, double(std::lround((CYTop - CYBottom) * H * 0.5)));
        // The world size of one pixel at the pivot's distance.
        const double WorldPerPixel = CameraDistance * 2.0 * kFlightHalfFovTan / ViewHeightPx;
        PanOffsetX += DX * WorldPerPixel;
        PanOffsetY -= DY * WorldPerPixel;
        MarkProcessed();
    }
    // A drag started inside goes on outside the view until its button is released.
    if (!bLeftHeld)
        bOrbitDragging = false;
    if (!bMiddleHeld)
        bPanDragging = false;
    if (bInside) {
        // Every notch of the frame zooms, so a quick burst is not lost.
        const int Up = M.Presses(Mouse::kWheelUp), Down = M.Presses(Mouse::kWheelDown);
        if (Up > 0 || Down > 0) {
            // The net count decides: three notches up and one down bring 270 to 246. Equal counts
            // leave the distance alone, yet the input is still marked as processed.
            CameraDistance = std::clamp(CameraDistance + (Down - Up) * 12.0, 28.0, 700.0);
            MarkProcessed();
        }
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void AircraftFlightWindow::RenderFlightWorld(double DeltaX, double DeltaY)
{
    if (!p || !p->pCoreSDL || bIconified)
        return;
    double VX1 = 0.0, VYTop = 0.0, VX2 = 0.0, VYBottom = 0.0;
    // The result can be ignored because the guard above has already tested the two pointers whose
    // absence makes it false.
    WorldViewRect(VX1, VYTop, VX2, VYBottom);
    VX1 += DeltaX, VX2 += DeltaX, VYTop += DeltaY, VYBottom += DeltaY;
    const int W = std::max(1, p->pCoreSDL->Width), H = std::max(1, p->pCoreSDL->Height);
    // Rounds outwards, so pixels the view covers in part belong to it: on a width of 1000, a left
    // edge at -0.4995 lies at 250.25 and becomes 250. The clamps keep the rectangle on the screen,
    // and one entirely off it ends up empty and is skipped below.
    const int Left = std::clamp(int(std::floor((VX1 + 1.0) * 0.5 * W)), 0, W);
    const int Right = std::clamp(int(std::ceil((VX2 + 1.0) * 0.5 * W)), 0, W);
    const int Bottom = std::clamp(int(std::floor((VYBottom + 1.0) * 0.5 * H)), 0, H);
    const int Top = std::clamp(int(std::ceil((VYTop + 1.0) * 0.5 * H)), 0, H);
    if (Right <= Left || Top <= Bottom)
        return;
    if (p->pTarvik) {
        const bool bInteracting = bHasFocus || bHasMouseOver || bMoving || bOrbitDragging || bPanDragging;
        // A view covered by windows above it is not drawn. The corners are clamped so the test
        // concerns the part on the screen.
        if (p->pTarvik->IsScreenRectOccludedByWindowsAbove(WindowID, std::clamp(VX1, -1.0, 1.0),
                                                           std::clamp(VYTop, -1.0, 1.0), std::clamp(VX2, -1.0, 1.0),
                                                           std::clamp(VYBottom, -1.0, 1.0), bInteracting))
            return;
    }

    RawGLScope Raw;
    // There is no return between Save and Restore; one added there would leave the view's
    // viewport, scissor and depth state to whatever is drawn next.
    FlightSavedGL Saved;
    Saved.Save();
    const int PixelW = Right - Left, PixelH = Top - Bottom;
    glActiveTexture(GL_TEXTURE0);
    glViewport(Left, Bottom, PixelW, PixelH);
    glScissor(Left, Bottom, PixelW, PixelH);
    // glClear ignores the viewport but obeys the scissor. Without the test enabled, the clear
    // below would wipe the widgets already drawn by GLWindow::Render.
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glClearColor(0.015f, 0.025f, 0.045f, 1.0f);
    glClearDepth(1.0);
    // Needed before the clear, since glClear leaves the depth buffer alone while depth writes are
    // off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    ImmediateBatch& Batch = GetImmBatch();
    // Asked before Init, which could make the batch ready and hide that it was missing. The mesh
    // renderer is set up later, in DrawAircraft, so the hook is registered ahead of it.
    if (!Batch.IsReady() || !GetMeshRenderer().IsReady())
        GLReleaseHooks::Add(FlightViewReleaseGL);
    Batch.Init();
    // One camera for the frame: the batch, the mesh renderer and the overlay all get it.
    const SceneCamera Camera = FrameCamera(Left, Bottom, PixelW, PixelH);
    Batch.SetProjection(Camera.Projection());
    Batch.SetView(Camera.View());
    DebugDraw::SetCamera(Camera.Projection(), Camera.View(), Left, Bottom, PixelW, PixelH);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    if (bDrawDebugGeometry)
        SubmitDebugGeometry();
    DrawAircraft(Camera);
    // Comes after the aircraft, so its depth is already in the buffer, and runs whether or not
    // bDrawDebugGeometry is set.
    DebugDraw::Render(true);
    Saved.Restore();
}

void AircraftFlightWindow::DrawAircraft(const SceneCamera& Camera) const
{
    // Cleared first, so the early returns and the built-in shape leave it false.
    bLastDrawTextured = false;
    if (!pAircraft)
        return;
    // The loader's model radius also sets the scale of the built-in shape.
    const FlightPose Pose = FlightAircraftPose(pAircraft->Aircraft, ModelScale(AssetLoader.Model().Radius));
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    const auto& Vertices = AssetLoader.RenderVertices();
    const auto& Indices = AssetLoader.RenderIndices();
    if (bHasAircraftModel && !Vertices.empty() && !Indices.empty()) {
        // The loader's texture may still wait for its upload (it needs this context).
        const_cast<TechAUnitBrowserWindow&>(AssetLoader).EnsureDiffuseTextureUploaded();
        CoreMeshRenderer& Mesh = GetMeshRenderer();
        // Set up on first use with a loaded model. If that fails, this frame shows no aircraft and
        // the next one tries again.
        if (!Mesh.IsReady() && !Mesh.Init())
            return;
        float Model[16];
        Pose.Matrix(Model);
        Mesh.SetProjectionMatrix(Camera.Projection());
        Mesh.SetViewMatrix(Camera.View());
        Mesh.SetModelMatrix(Model);
        // The light follows the camera, so the side facing the viewer is lit from wherever the
        // user orbits.
        Mesh.SetHeadLight(Camera.Forward(), Camera.EyePosition());
        const unsigned Texture = AssetLoader.DiffuseTexture();
        CoreMeshRenderer::Material Material;
        std::fill(Material.Ambient, Material.Ambient + 3, 1.0f);
        // White leaves the texture's own colours untinted; without a texture the grey-blue gives
        // the model its colour.
        for (int i = 0; i < 3; ++i)
            Material.Diffuse[i] = Texture != 0 ? 1.0f : kFlightGreyBlue[i];
        Material.Shininess = 16.0f;
        Mesh.SetMaterial(Material);
        // The renderer is shared, so override, opacity and texture are set for this draw rather
        // than taken over from its last user.
        Mesh.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
        Mesh.SetOpacity(1.0f);
        Mesh.SetDiffuseTexture(Texture);
        // The cast below reads one vertex type as the other. This checks their sizes alone, so the
        // order and types of the fields have to be kept equal by hand.
        static_assert(sizeof(SimpleRenderer::MeshVertex) == sizeof(CoreMeshRenderer::Vertex));
        Mesh.DrawIndexed(reinterpret_cast<const CoreMeshRenderer::Vertex*>(Vertices.data()),
                         std::uint32_t(Vertices.size()), Indices.data(), std::uint32_t(Indices.size()));
        bLastDrawTextured = Texture != 0;
        if (Texture != 0) {
            // Keeps the aircraft's texture from staying bound for the next user of the shared
            // renderer.
            Mesh.SetDiffuseTexture(0);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        return;
    }

    // The built-in shape, nose towards +Z: fuselage, wings, tail.
    ImmediateBatch& Batch = GetImmBatch();
    // The push and pop leave the shared batch's matrix as it was. Translate, Rotate and Scale must
    // keep this order to match the product Matrix builds for the mesh.
    Batch.PushMatrix();
    Batch.LoadIdentity();
    Batch.Translate(Pose.Position[0], Pose.Position[1], Pose.Position[2]);
    if (Pose.bRotated)
        Batch.Rotate(Pose.AngleDeg, Pose.Axis[0], Pose.Axis[1], Pose.Axis[2]);
    Batch.Scale(Pose.Scale, Pose.Scale, Pose.Scale);
    // One triangle per row, 6 units across the wings and 5.6 from nose to tail before scaling; at
    // 0.72 that is 4.32 by about 4.03.
    static constexpr float Shape[9][3] = {
        {0.0f, 0.0f, 3.0f},   {-0.6f, 0.25f, -1.8f}, {0.6f, 0.25f, -1.8f},
        {0.0f, 0.15f, 1.5f},  {-3.0f, 0.0f, -0.8f},  {3.0f, 0.0f, -0.8f},
        {0.0f, 0.1f, -1.0f},  {-0.8f, 0.1f, -2.6f},  {0.8f, 0.1f, -2.6f},
    };
    Batch.Color(kFlightGreyBlue[0], kFlightGreyBlue[1], kFlightGreyBlue[2], kFlightGreyBlue[3]);
    Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
    for (const auto& V : Shape)
        Batch.Vertex(V[0], V[1], V[2]);
    Batch.End();
    Batch.PopMatrix();
}

void AircraftFlightWindow::SubmitDebugGeometry() const
{
    DebugDraw::Scope InAircraft(DebugDraw::Aircraft);
    if (!pAircraft)
        return;
    // The grid reaches a fifth beyond the path radius: 110 gives 132, the same as the fallback
    // without a slider. A radius of 12 would give 14.4 and is raised to 40.
    const double Extent = Sliders[Radius] ? std::max(40.0, 1.2 * Sliders[Radius]->Value) : 132.0;
    // An extent of 132 gives steps of 11 and 25 lines in each direction; at 40 the minimum step of
    // 5 applies and gives 17.
    const double Step = std::max(5.0, Extent / 12.0);
    const Vec3D& O = DemoOrigin;
    const GLColor Grid(0.18f, 0.36f, 0.58f, 0.72f);
    // Adding Step repeatedly gathers rounding error; the small allowance keeps the last line, at
    // +Extent, from being lost.
    for (double c = -Extent; c <= Extent + 1e-6; c += Step) {
        DebugDraw::Line(Vec3D{O.X + c, O.Y, O.Z - Extent}, Vec3D{O.X + c, O.Y, O.Z + Extent}, Grid, 0.0f, true);
        DebugDraw::Line(Vec3D{O.X - Extent, O.Y, O.Z + c}, Vec3D{O.X + Extent, O.Y, O.Z + c}, Grid, 0.0f, true);
    }
    DebugDraw::Cross(O, 9.0, GLColor(1.0f, 0.5f, 0.1f, 1.0f), 0.0f, false);
    AirDebugRenderer::Submit(*pAircraft, true, true);
}
