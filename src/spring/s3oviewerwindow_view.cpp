// The model view: the flat mesh in model space built from the piece tree, its buffers, and
// the drawing into the left 52.5 % x top 80.5 % of the content area, lit through the shared
// mesh renderer or, with animation on, piece by piece through the immediate batcher.
#include "spring/s3oviewerwindow_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "mesh/core_mesh_renderer.h"
#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow.h"

namespace {

// Matrices here are 16 floats in OpenGL's column-major order: element M[column * 4 + row], so the
// diagonal sits at 0, 5, 10 and 15.
void S3OViewIdentity(float* M)
{
    std::fill(M, M + 16, 0.0f);
    M[0] = M[5] = M[10] = M[15] = 1.0f;
}


// The offset fills the fourth column, elements 12 to 14, which is where a column-major matrix
// moves a point.
void S3OViewTranslation(float X, float Y, float Z, float* M)
{
    S3OViewIdentity(M);
    M[12] = X;
    M[13] = Y;
    M[14] = Z;
}

// Right-handed rotation by Degrees about axis 0 (X) or 1 (Y).
void S3OViewRotation(int Axis, double Degrees, float* M)
{
    S3OViewIdentity(M);
    const float C = float(std::cos(Degrees * 3.14159265358979323846 / 180.0));
    const float S = float(std::sin(Degrees * 3.14159265358979323846 / 180.0));
    // Each pair of sines turns one axis into the next. At 90 degrees, axis 0 carries +Y to +Z, and
    // axis 1 carries +Z to +X and +X to -Z. Swapping the signs would turn the lit view against the
    // batcher's.
    if (Axis == 0) {
        M[5] = C, M[6] = S, M[9] = -S, M[10] = C;
    } else {
        M[0] = C, M[2] = -S, M[8] = S, M[10] = C;
    }
}

void S3OViewReleaseGL();

// Built on first use and shared by the drawing, ClearMesh, the release hook and the public
// accessor, so all of them see the same cached buffers.
CoreMeshRenderer& S3OViewMeshRenderer()
{
    static CoreMeshRenderer Renderer;
    return Renderer;
}

// Both are made again in the next context.
void S3OViewReleaseGL()
{
    S3OViewMeshRenderer().Destroy();
    GetImmBatch().Destroy();
}

} // namespace

namespace tarvik_spring {

CoreMeshRenderer& UnitModelViewMeshRenderer()
{
    return S3OViewMeshRenderer();
}

} // namespace tarvik_spring

// Rebuilds the flat mesh after LoadedModel changes. ClearMesh has to run before the reserve calls:
// it names the old arrays by address and size to the shared renderer, and a reserve may move them.
// A model without pieces leaves the mesh empty, and the view then shows its axes.
void TechAUnitBrowserWindow::BuildMeshFromModel()
{
    ReleaseGPUMesh();
    ClearMesh();
    if (LoadedModel.PieceCount == 0)
        return;
    MeshVertices.reserve(LoadedModel.VertexCount);
    MeshIndices.reserve(std::size_t(LoadedModel.TriangleCount) * 3);
    AppendPieceMesh(LoadedModel.RootPiece, 0.0f, 0.0f, 0.0f);
    // Only marks the mesh for upload. The GL work waits for UploadMeshIfNeeded, which runs while
    // drawing.
    if (!MeshVertices.empty() && !MeshIndices.empty())
        bMeshDirty = true;
    ResetCamera();
}

// Walks the tree parent first and hands each child the summed offset of its ancestors. With a
// parent offset of 10 and a child offset of 5, a child vertex at 1 lands at 16 in model space.
void TechAUnitBrowserWindow::AppendPieceMesh(const S3OPiece& Piece, float X, float Y, float Z)
{
    // Pieces carry offsets only, no rotation.
    const float OX = X + Piece.OffsetX, OY = Y + Piece.OffsetY, OZ = Z + Piece.OffsetZ;
    // Taken before this piece adds anything, because its indices count from its own first vertex.
    // With 100 vertices already in the mesh, the piece's index 2 becomes 102.
    const std::size_t Base = MeshVertices.size();
    const std::size_t Count = Piece.Vertices.size();
    if (Count != 0 && !bHasBounds) {
        // The first position starts the bounds; min and max of it with itself keep it.
        const S3OVertex& First = Piece.Vertices.front();
        BoundsMin[0] = BoundsMax[0] = First.X + OX;
        BoundsMin[1] = BoundsMax[1] = First.Y + OY;
        BoundsMin[2] = BoundsMax[2] = First.Z + OZ;
        bHasBounds = true;
    }
    // Storage is reserved for the whole model, so appending never moves it; the bounds live
    // in locals so that the loop stores nothing but vertices.
    float Min[3] = {BoundsMin[0], BoundsMin[1], BoundsMin[2]};
    float Max[3] = {BoundsMax[0], BoundsMax[1], BoundsMax[2]};
    for (const S3OVertex& In : Piece.Vertices) {
        SimpleRenderer::MeshVertex V;
        V.PX = In.X + OX;
        V.PY = In.Y + OY;
        V.PZ = In.Z + OZ;
        // Normals are brought to unit length for the lighting. One of nearly zero length has no
        // direction and would divide by zero, so it points up instead.
        const float Length = std::sqrt(In.NX * In.NX + In.NY * In.NY + In.NZ * In.NZ);
        if (Length > 0.000001f) {
            V.NX = In.NX / Length;
            V.NY = In.NY / Length;
            V.NZ = In.NZ / Length;
        } else {
            V.NY = 1.0f;
        }
        // S3O stores V from the bottom of the image; the texture's rows start at its top.
        V.U = In.U;
        V.V = 1.0f - In.V;
        const float Position[3] = {V.PX, V.PY, V.PZ};
        for (int Axis = 0; Axis < 3; ++Axis) {
            Min[Axis] = std::min(Min[Axis], Position[Axis]);
            Max[Axis] = std::max(Max[Axis], Position[Axis]);
        }
        MeshVertices.push_back(V);
    }
    // Written back before the children are visited, since each child starts its own minimum and
    // maximum from these members.
    std::copy(Min, Min + 3, BoundsMin);
    std::copy(Max, Max + 3, BoundsMax);
    const std::uint32_t First = std::uint32_t(Base);
    const std::size_t IndexBase = MeshIndices.size();
    MeshIndices.resize(IndexBase + Piece.Indices.size());
    std::transform(Piece.Indices.begin(), Piece.Indices.end(), MeshIndices.begin() + std::ptrdiff_t(IndexBase),
                   [First](std::uint32_t Index) { return First + Index; });
    for (const S3OPiece& Child : Piece.Children)
        AppendPieceMesh(Child, OX, OY, OZ);
}

// Has to run while the arrays still hold the old model, as their addresses and counts are what the
// renderer looks up. An empty mesh was not drawn from, so there is nothing to invalidate.
void TechAUnitBrowserWindow::ClearMesh()
{
    // The shared renderer keys its buffers by array address and counts: a later model in the
    // same storage with the same counts would be drawn with these buffers, and they would
    // never be freed.
    if (!MeshVertices.empty() && !MeshIndices.empty())
        S3OViewMeshRenderer().InvalidateMesh(MeshVertices.data(), std::uint32_t(MeshVertices.size()),
                                             MeshIndices.data(), std::uint32_t(MeshIndices.size()));
    // clear() keeps the capacity, so the next model can well land at the very same address; that
    // is why the invalidation above cannot be left out.
    MeshVertices.clear();
    MeshIndices.clear();
    bHasBounds = false;
    std::fill(BoundsMin, BoundsMin + 3, 0.0f);
    std::fill(BoundsMax, BoundsMax + 3, 0.0f);
    bMeshDirty = false;
}

// Deletes the two buffers this window owns. Names of 0 are skipped, so calling it before the first
// upload makes no GL call; otherwise the context that made the buffers must be current.
void TechAUnitBrowserWindow::ReleaseGPUMesh()
{
    if (MeshGPU.VBO != 0) {
        const GLuint Name = MeshGPU.VBO;
        glDeleteBuffers(1, &Name);
    }
    if (MeshGPU.IBO != 0) {
        const GLuint Name = MeshGPU.IBO;
        glDeleteBuffers(1, &Name);
    }
    // Forgets the deleted names, so that a second call does not delete buffers that have since
    // been given the same names.
    MeshGPU = GPUMesh();
}

// Called on every drawn frame with a mesh, but does its work once per build: BuildMeshFromModel
// sets the dirty flag and the end of this method clears it.
void TechAUnitBrowserWindow::UploadMeshIfNeeded()
{
    if (!bMeshDirty || MeshVertices.empty() || MeshIndices.empty())
        return;
    ReleaseGPUMesh();
    // Both uploads go through the array buffer target: binding an element buffer would change
    // whatever vertex array is bound.
    GLint OldArrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArrayBuffer);
    GLuint Buffers[2] = {0, 0};
    glGenBuffers(2, Buffers);
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(MeshVertices.size() * sizeof(SimpleRenderer::MeshVertex)),
                 MeshVertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(MeshIndices.size() * sizeof(std::uint32_t)), MeshIndices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(OldArrayBuffer));
    MeshGPU.VBO = Buffers[0];
    MeshGPU.IBO = Buffers[1];
    // The count is kept as an int, so a larger index array is capped instead of wrapping to a
    // negative number.
    MeshGPU.IndexCount = int(std::min<std::size_t>(MeshIndices.size(), INT_MAX));
    MeshGPU.bReady = MeshGPU.VBO != 0 && MeshGPU.IBO != 0 && MeshGPU.IndexCount > 0;
    bMeshDirty = false;
}

// Gives the same projection to the batcher and the mesh renderer, so the animated and the lit path
// match. With 40 degrees, T is tan 20 = 0.364 and M[5] is 2.747; at aspect 2, M[0] is half that.
// With planes 0.1 and 500, a point 0.1 in front of the eye gets clip z -0.1 and w 0.1, which is
// depth -1, the near plane.
void TechAUnitBrowserWindow::SetPerspective(double FovYDeg, double Aspect, double ZNear, double ZFar) const
{
    const double T = std::tan(FovYDeg * 0.5 * 3.14159265358979323846 / 180.0);
    float M[16] = {};
    M[0] = float(1.0 / (std::max(Aspect, 1e-9) * T));
    M[5] = float(1.0 / T);
    M[10] = float(-(ZNear + ZFar) / (ZFar - ZNear));
    M[11] = -1.0f;
    M[14] = float(-2.0 * ZFar * ZNear / (ZFar - ZNear));
    GetImmBatch().SetProjection(M);
    S3OViewMeshRenderer().SetProjectionMatrix(M);
}

// Draws the view in one pass: find the visible rectangle, save GL state, clear, set the camera for
// both renderers, draw axes or model, restore. DeltaX and DeltaY shift the rectangle in NDC. The
// early returns all come before the state is saved, so none of them leaves it changed.
void TechAUnitBrowserWindow::RenderModelInContent(double DeltaX, double DeltaY)
{
    if (!p || !p->pCoreSDL || bIconified)
        return;
    RefreshUiText();

    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    // At least 1, because the height divides below.
    const double ScreenW = std::max(1, p->pCoreSDL->Width);
    const double ScreenH = std::max(1, p->pCoreSDL->Height);
    // The content rectangle starts inside the border's outer half; the view keeps off all of
    // it, as the title and status bars do.
    double Left = CX1 + GetScaledBorderWidthNDCX() + DeltaX;
    double Right = CX1 + DeltaX + kViewRight * std::max(0.0, CX2 - CX1);
    double Top = CY1 - kViewTop * std::max(0.0, CY1 - CY2) + DeltaY;
    // NDC y grows upward and spans 2 over the screen height, so 4 / ScreenH lowers the edge by two
    // pixels.
    double Bottom = CY1 - kViewBottom * std::max(0.0, CY1 - CY2) - 4.0 / ScreenH + DeltaY;
    if (!(Right > Left && Top > Bottom))
        return;
    // A rectangle wholly off screen collapses here: Left 1.1 and Right 1.6 both become 1.0, and
    // the test is therefore made a second time.
    Left = std::clamp(Left, -1.0, 1.0);
    Right = std::clamp(Right, -1.0, 1.0);
    Top = std::clamp(Top, -1.0, 1.0);
    Bottom = std::clamp(Bottom, -1.0, 1.0);
    if (!(Right > Left && Top > Bottom))
        return;
    // A covered view returns before any GL work. It also skips the repaint request at the end, so
    // a turning model does not keep asking for frames from here.
    if (p->pTarvik) {
        const bool bInteracting = bHasFocus || bHasMouseOver || bMoving || bOrbitDragging;
        if (p->pTarvik->IsScreenRectOccludedByWindowsAbove(WindowID, Left, Top, Right, Bottom, bInteracting))
            return;
    }
    const int W = int(ScreenW), H = int(ScreenH);
    // Edges are rounded outward so that no partly covered pixel is left out: at width 1000, a
    // right edge of 0.0505 is 525.25 and becomes 526. GL counts rows from the bottom, hence PY0
    // comes from Bottom.
    const int PX0 = std::clamp(int(std::floor((Left + 1.0) * 0.5 * ScreenW)), 0, W);
    const int PX1 = std::clamp(int(std::ceil((Right + 1.0) * 0.5 * ScreenW)), 0, W);
    const int PY0 = std::clamp(int(std::floor((Bottom + 1.0) * 0.5 * ScreenH)), 0, H);
    const int PY1 = std::clamp(int(std::ceil((Top + 1.0) * 0.5 * ScreenH)), 0, H);
    // Never 0, since the height divides in the aspect ratio.
    const int PixelW = std::max(1, PX1 - PX0), PixelH = std::max(1, PY1 - PY0);

    if (p->pRend)
        p->pRend->flushFrame();
    // These values are put back at the end, because the rest of the interface draws with them.
    GLint OldViewport[4] = {}, OldScissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, OldViewport);
    glGetIntegerv(GL_SCISSOR_BOX, OldScissor);
    const bool bOldScissor = glIsEnabled(GL_SCISSOR_TEST), bOldDepth = glIsEnabled(GL_DEPTH_TEST);
    const bool bOldBlend = glIsEnabled(GL_BLEND), bOldCull = glIsEnabled(GL_CULL_FACE);

    glViewport(PX0, PY0, PixelW, PixelH);
    glScissor(PX0, PY0, PixelW, PixelH);
    // Must be on before the clear: glClear ignores the viewport but obeys the scissor box, and
    // would otherwise wipe the whole window.
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0.025f, 0.03f, 0.04f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    CoreMeshRenderer& Mesh = S3OViewMeshRenderer();
    ImmediateBatch& Batch = GetImmBatch();
    // The release hook is added before either Init, while at least one of the two is not ready, so
    // later frames add nothing.
    if (!Mesh.IsReady() || !Batch.IsReady())
        GLReleaseHooks::Add(S3OViewReleaseGL);
    if (!Mesh.IsReady())
        Mesh.Init();
    if (!Batch.IsReady())
        Batch.Init();

    // 24 degrees per second from the clock, so a stalled frame does not slow the turn. Only a
    // model turns: the axes shown without one stand still, and so costs an empty view nothing.
    const bool bHasModel = !MeshVertices.empty() && !MeshIndices.empty();
    const bool bTurning = bAutoRotate && bHasModel;
    // A full turn takes 15 seconds; at 2500 ms the angle is 60 degrees.
    const double Spin = bTurning ? 24.0 * double(sdl_compat::SDL_GetTicks()) / 1000.0 : 0.0;
    // This push and the one after SetPerspective are matched by the two pops at the end, with no
    // return between them.
    Batch.PushMatrix();
    SetPerspective(40.0, double(PixelW) / double(PixelH), 0.1, 500.0);
    Batch.PushMatrix();
    // The last call acts on a point first: the model turns about its own vertical axis, is tilted,
    // and is then moved away from the eye. Swapping the rotations would make the spin axis stay
    // upright on screen whatever the pitch.
    Batch.Translate(0.0f, 0.0f, float(-CameraDistance));
    Batch.Rotate(float(OrbitPitchDeg), 1.0f, 0.0f, 0.0f);
    Batch.Rotate(float(OrbitYawDeg + Spin), 0.0f, 1.0f, 0.0f);

    float View[16], Step[16];
    // The same camera again for the mesh renderer, which takes whole matrices. Keep both in step,
    // or the model would jump when animation is switched on or off.
    S3OViewTranslation(0.0f, 0.0f, float(-CameraDistance), View);
    S3OViewRotation(0, OrbitPitchDeg, Step);
    ImmediateBatchBase::ApplyMatrix(View, View, Step);
    S3OViewRotation(1, OrbitYawDeg + Spin, Step);
    ImmediateBatchBase::ApplyMatrix(View, View, Step);
    Mesh.SetViewMatrix(View);

    if (MeshVertices.empty() || MeshIndices.empty()) {
        // Without a mesh, three lines of length 2 cross at the origin, one along each axis.
        Batch.Color(0.35f, 0.45f, 0.55f, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        Batch.Vertex(-1.0f, 0.0f, 0.0f);
        Batch.Vertex(1.0f, 0.0f, 0.0f);
        Batch.Vertex(0.0f, -1.0f, 0.0f);
        Batch.Vertex(0.0f, 1.0f, 0.0f);
        Batch.Vertex(0.0f, 0.0f, -1.0f);
        Batch.Vertex(0.0f, 0.0f, 1.0f);
        Batch.End();
    } else {
        UploadMeshIfNeeded();
        if (bDiffuseTextureDirty)
            UploadDiffuseTextureIfNeeded();
        // The longest side of the bounds is scaled to 5.75 units, so models of any size fill the
        // view alike. Bounds of 2 x 11.5 x 4 give a scale of 0.5. A model with no extent keeps
        // scale 1 instead of dividing by zero.
        float Extent = 0.0f;
        for (int Axis = 0; Axis < 3; ++Axis)
            Extent = std::max(Extent, BoundsMax[Axis] - BoundsMin[Axis]);
        const float Scale = Extent > 0.000001f ? 5.75f / Extent : 1.0f;
        const float Centre[3] = {(BoundsMin[0] + BoundsMax[0]) * 0.5f, (BoundsMin[1] + BoundsMax[1]) * 0.5f,
                                 (BoundsMin[2] + BoundsMax[2]) * 0.5f};
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // Faces are drawn from both sides, whichever way their triangles wind.
        glDisable(GL_CULL_FACE);
        // In effect a point is first centred and then scaled, so the model's middle sits where the
        // camera turns.
        Batch.Scale(Scale, Scale, Scale);
        Batch.Translate(-Centre[0], -Centre[1], -Centre[2]);
        if (bAnimationEnabled && Animation.IsBound()) {
            if (DiffuseTextureID != 0)
                Batch.Color(1.0f, 1.0f, 1.0f, 1.0f);
            else
                Batch.Color(0.72f, 0.78f, 0.82f, 1.0f);
            RenderAnimatedPiece(LoadedModel.RootPiece);
        } else if (MeshGPU.bReady) {
            float Model[16], Shift[16];
            // Repeats the batcher's scale and shift as one matrix. With scale 0.5 and centre 10, x
            // = 12 becomes 0.5 * (12 - 10) = 1.
            S3OViewIdentity(Model);
            Model[0] = Model[5] = Model[10] = Scale;
            S3OViewTranslation(-Centre[0], -Centre[1], -Centre[2], Shift);
            ImmediateBatchBase::ApplyMatrix(Model, Model, Shift);
            Mesh.SetModelMatrix(Model);
            CoreMeshRenderer::Light Light;
            const float Direction[3] = {-0.45f, -0.65f, -0.55f};
            std::copy(Direction, Direction + 3, Light.Direction);
            std::fill(Light.Ambient, Light.Ambient + 2, 0.38f);
            Light.Ambient[2] = 0.42f;
            Light.Diffuse[0] = 0.90f, Light.Diffuse[1] = 0.88f, Light.Diffuse[2] = 0.82f;
            std::fill(Light.Specular, Light.Specular + 3, 0.25f);
            Mesh.SetLight(Light);
            Mesh.SetEyePosition(0.0f, 0.0f, float(CameraDistance));
            CoreMeshRenderer::Material Material;
            std::fill(Material.Ambient, Material.Ambient + 3, 0.2f);
            Material.Diffuse[0] = 0.9f, Material.Diffuse[1] = 0.92f, Material.Diffuse[2] = 0.95f;
            std::fill(Material.Specular, Material.Specular + 3, 1.0f);
            Material.Shininess = 32.0f;
            Mesh.SetMaterial(Material);
            Mesh.SetDiffuseTexture(DiffuseTextureID);
            Mesh.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
            // The cast below reads one vertex type as the other. This checks only their size, so
            // the order and types of the fields must be kept the same by hand.
            static_assert(sizeof(SimpleRenderer::MeshVertex) == sizeof(CoreMeshRenderer::Vertex));
            // The renderer is given the arrays themselves and finds its buffers by their address
            // and counts; any change to the arrays in place needs an InvalidateMesh first.
            Mesh.DrawIndexed(reinterpret_cast<const CoreMeshRenderer::Vertex*>(MeshVertices.data()),
                             std::uint32_t(MeshVertices.size()), MeshIndices.data(),
                             std::uint32_t(MeshIndices.size()));
        }
    }

    Batch.PopMatrix();
    Batch.PopMatrix();
    glScissor(OldScissor[0], OldScissor[1], OldScissor[2], OldScissor[3]);
    if (bOldScissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    if (bOldDepth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (bOldBlend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    if (bOldCull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glViewport(OldViewport[0], OldViewport[1], OldViewport[2], OldViewport[3]);
    if (p->pRend) {
        // The renderer's GL state cache does not know of these bindings.
        p->pRend->invalidateGLStateCache();
        // A turning or animated model changes without input: the next frame must come.
        if (bTurning || (bAnimationEnabled && Animation.IsBound()))
            p->pRend->invalidateRectNDC(float(Left), float(Top), float(Right), float(Bottom),
                                        RenderDamageReason::Animation);
    }
}

// Draws a piece and its subtree with nested matrices, so a turned parent carries its children
// along. The flat mesh cannot do this, as its offsets are already added in.
void TechAUnitBrowserWindow::RenderAnimatedPiece(const S3OPiece& Piece) const
{
    ImmediateBatch& Batch = GetImmBatch();
    Batch.PushMatrix();
    Batch.Translate(Piece.OffsetX, Piece.OffsetY, Piece.OffsetZ);
    // The piece is looked up by address, so it must be the one inside LoadedModel and not a copy.
    // The rotations follow both translations and therefore turn the piece about its own origin; a
    // point is turned about Z first, then Y, then X. A piece without a state is drawn at rest.
    if (const S3OPieceAnimationState* State = Animation.StateForPiece(&Piece)) {
        Batch.Translate(State->Translation[0], State->Translation[1], State->Translation[2]);
        Batch.Rotate(State->RotationDeg[0], 1.0f, 0.0f, 0.0f);
        Batch.Rotate(State->RotationDeg[1], 0.0f, 1.0f, 0.0f);
        Batch.Rotate(State->RotationDeg[2], 0.0f, 0.0f, 1.0f);
        if (State->bVisible)
            RenderAnimatedPieceGeometry(Piece);
    } else {
        RenderAnimatedPieceGeometry(Piece);
    }
    // A hidden piece still draws its children.
    for (const S3OPiece& Child : Piece.Children)
        RenderAnimatedPiece(Child);
    Batch.PopMatrix();
}

// Sends positions only, in the piece's own space; the matrix comes from RenderAnimatedPiece and
// the colour was set once by RenderModelInContent.
void TechAUnitBrowserWindow::RenderAnimatedPieceGeometry(const S3OPiece& Piece) const
{
    if (Piece.Vertices.empty() || Piece.Indices.empty())
        return;
    ImmediateBatch& Batch = GetImmBatch();
    Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
    for (std::uint32_t Index : Piece.Indices) {
        // Indices come from the model, so one beyond this piece's vertices is passed over instead
        // of being read.
        if (Index >= Piece.Vertices.size())
            continue;
        const S3OVertex& V = Piece.Vertices[Index];
        Batch.Vertex(V.X, V.Y, V.Z);
    }
    Batch.End();
}
