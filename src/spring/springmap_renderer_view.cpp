// SpringMapRenderer drawing: the terrain through the module's mesh renderer, then the water
// plane and the battle start boxes through its immediate batch. Every GL state a draw changes
// is put back to the values the desktop's 3D passes expect (depth less, writes on, line width
// 1, the usual alpha blend).
#include "spring/springmap_renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "mesh/core_mesh_renderer.h"

namespace {

struct SpringAllyColour
{
    float R, G, B;
};

// By ally team modulo 6, a negative remainder counting as 5.
constexpr SpringAllyColour kSpringAllyColours[6] = {
    {0.12f, 0.72f, 1.00f}, {1.00f, 0.36f, 0.18f}, {0.26f, 1.00f, 0.38f},
    {1.00f, 0.88f, 0.14f}, {0.86f, 0.42f, 1.00f}, {0.20f, 1.00f, 0.86f},
};

const SpringAllyColour& SpringAllyColourFor(int AllyTeam)
{
    // The remainder takes the sign of AllyTeam: 7 gives 1, -1 and -4 both land on entry 5, and -6
    // gives 0, so the index stays within 0 to 5.
    const int Remainder = AllyTeam % 6;
    return kSpringAllyColours[Remainder < 0 ? 5 : Remainder];
}

// Water cells along one side: finer on larger maps, bounded for the batch.
int SpringWaterCells(int Squares)
{
    // The two rules meet without a jump: 383 squares give 24 cells and so do 384 (384 / 16). 1024
    // squares give 64, and from 2048 on the count stays at 128.
    return Squares < 384 ? 24 : std::min(Squares / 16, 128);
}

// Cuts Span into pieces no longer than Unit, unless High forces longer ones. Unit must be above
// zero; the callers pass a multiple of a square size that is at least 1.
int SpringStepsFor(double Span, double Unit, int Low, int High)
{
    return std::clamp(int(std::ceil(Span / Unit)), Low, High);
}

// The module's batch or mesh renderer ready to draw, made on first use; once made, they are
// freed with the context's other shared objects.
template <typename SharedGL>
bool SpringSharedReady(SharedGL& Object)
{
    if (Object.IsReady())
        return true;
    // A failed Init registers nothing, so the next draw simply tries again.
    if (!Object.Init())
        return false;
    // Reached only right after a successful Init, not on every draw. The hook destroys both shared
    // objects, whichever of them was just made.
    GLReleaseHooks::Add(&ReleaseSpringMapRenderResources);
    return true;
}

} // namespace

CoreMeshRenderer& SpringMapRenderer::MeshRenderer()
{
    // Never deleted: its destructor would make GL calls at exit, when no context is current.
    static CoreMeshRenderer* Instance = new CoreMeshRenderer;
    return *Instance;
}

ImmediateBatch& SpringMapRenderer::GetImmBatch()
{
    // Left undeleted for the same reason as the mesh renderer.
    static ImmediateBatch* Instance = new ImmediateBatch;
    return *Instance;
}

void ReleaseSpringMapRenderResources()
{
    // Going through the accessors constructs an object that was not used before, so Destroy may
    // run on one whose Init was never called.
    SpringMapRenderer::MeshRenderer().Destroy();
    SpringMapRenderer::GetImmBatch().Destroy();
}

void SpringMapRenderer::SetCameraMatrices(const float* Projection, const float* View)
{
    // Drawing code initialises the batch only here, so call this before drawing water or start
    // boxes. The batch is shared and holds the matrices of the last caller: with several
    // renderers, each has to set its own again before it uses the batch. If Init fails, the
    // earlier matrices stay.
    ImmediateBatch& Batch = GetImmBatch();
    if (!SpringSharedReady(Batch))
        return;
    std::memcpy(ProjectionMatrix, Projection, sizeof(ProjectionMatrix));
    std::memcpy(ViewMatrix, View, sizeof(ViewMatrix));
    Batch.SetProjection(ProjectionMatrix);
    Batch.SetView(ViewMatrix);
}

void SpringMapRenderer::Render(bool bWireframe) const
{
    if (!IsLoaded())
        return;
    CoreMeshRenderer& Mesh = MeshRenderer();
    if (!SpringSharedReady(Mesh))
        return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mesh.SetModelMatrix(kIdentity);
    Mesh.SetViewMatrix(ViewMatrix);
    Mesh.SetProjectionMatrix(ProjectionMatrix);

    // Lit along the camera's viewing direction: the terrain never falls into shadow.
    CoreMeshRenderer::Light Light;
    // In a column-major view matrix, elements 2, 6 and 10 are the third row, the camera's backward
    // axis in world space. Negated, they give the viewing direction: (0, 0, -1) for an identity
    // view.
    Light.Direction[0] = -ViewMatrix[2];
    Light.Direction[1] = -ViewMatrix[6];
    Light.Direction[2] = -ViewMatrix[10];
    std::fill(std::begin(Light.Diffuse), std::end(Light.Diffuse), 1.0f);
    Mesh.SetLight(Light);
    Mesh.SetEyePosition(0.0f, 0.0f, 0.0f);

    CoreMeshRenderer::Material Material;
    std::fill(std::begin(Material.Ambient), std::end(Material.Ambient), 1.0f);
    std::fill(std::begin(Material.Diffuse), std::end(Material.Diffuse), 1.0f);
    Material.Shininess = 8.0f;
    Mesh.SetMaterial(Material);
    // Texture name 0 means no texture in GL, and it is also what Texture holds before any upload.
    Mesh.SetDiffuseTexture(bUseMinimapTexture ? Texture : 0);
    Mesh.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);

    Mesh.SetWireframe(bWireframe);
    // The cast holds only while both Vertex structs have the same layout, so change them together.
    // The arrays' addresses are the key to the renderer's buffers, which is why the kept arrays
    // are passed directly and not a temporary copy.
    Mesh.DrawIndexed(reinterpret_cast<const CoreMeshRenderer::Vertex*>(RenderVertices.data()),
                     std::uint32_t(RenderVertices.size()), RenderIndices.data(), std::uint32_t(IndexCount));
    // Wireframe is a setting of the shared renderer and would otherwise carry over into the next
    // renderer's draw.
    Mesh.SetWireframe(false);

    if (bRenderWater)
        RenderWaterOverlay();
}

void SpringMapRenderer::RenderWater() const
{
    RenderWaterOverlay();
}

void SpringMapRenderer::RenderWaterOverlay() const
{
    if (!bRenderWater || !IsLoaded() || !(Map.HasWaterPlane() || bForceWaterPlane))
        return;
    // Water is drawn only strictly inside the height range, even when bForceWaterPlane is set:
    // with heights from -100 to 300 level 0 passes, with a minimum of 10 it does not. Written as a
    // negated test, it also turns away NaN.
    if (!(Map.GetMinHeight() < WaterLevel && WaterLevel < Map.GetMaxHeight()))
        return;
    const int X = Map.GetMapSquaresX();
    const int Y = Map.GetMapSquaresY();
    const int S = Map.GetSquareSize();
    // Multiplied in 64 bits so that a large map cannot overflow int, and at least 1 so that the
    // plane keeps some extent.
    const float W = float(std::max(std::int64_t(X) * S, std::int64_t(1)));
    const float D = float(std::max(std::int64_t(Y) * S, std::int64_t(1)));
    // Level 0 puts the sheet at 0.25, the grid at 0.35 and the outline at 0.4. Ground exactly at
    // the water level therefore lies below the sheet instead of tying with it in the depth test.
    const float Height = WaterLevel + 0.25f;

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The sheet is tested against the terrain but writes no depth, so it cannot hide what is drawn
    // beneath it later.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);

    ImmediateBatch& Batch = GetImmBatch();
    const int CellsX = SpringWaterCells(X);
    const int CellsZ = SpringWaterCells(Y);
    Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
    Batch.Color(0.08f, 0.46f, 0.82f, 0.34f);
    for (int CZ = 0; CZ < CellsZ; ++CZ) {
        // The map is centred on the origin. Edges come from the cell number, not from a running
        // sum, so neighbouring cells get identical coordinates and no cracks. For 512 squares of
        // size 8, W is 4096 in 32 cells, the first from -2048 to -1920.
        const float ZA = -D / 2.0f + D * float(CZ) / float(CellsZ);
        const float ZB = -D / 2.0f + D * float(CZ + 1) / float(CellsZ);
        for (int CX = 0; CX < CellsX; ++CX) {
            const float XA = -W / 2.0f + W * float(CX) / float(CellsX);
            const float XB = -W / 2.0f + W * float(CX + 1) / float(CellsX);
            Batch.Vertex(XA, Height, ZA);
            Batch.Vertex(XB, Height, ZA);
            Batch.Vertex(XB, Height, ZB);
            Batch.Vertex(XA, Height, ZA);
            Batch.Vertex(XB, Height, ZB);
            Batch.Vertex(XA, Height, ZB);
        }
    }
    Batch.End();

    glLineWidth(1.2f);
    Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
    Batch.Color(0.38f, 0.82f, 1.00f, 0.58f);
    const float Outline = Height + 0.15f;
    Batch.Vertex(-W / 2.0f, Outline, -D / 2.0f);
    Batch.Vertex(W / 2.0f, Outline, -D / 2.0f);
    Batch.Vertex(W / 2.0f, Outline, D / 2.0f);
    Batch.Vertex(-W / 2.0f, Outline, D / 2.0f);
    // A line strip does not close itself, so the first corner is repeated.
    Batch.Vertex(-W / 2.0f, Outline, -D / 2.0f);
    Batch.End();

    glLineWidth(0.7f);
    Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
    Batch.Color(0.55f, 0.90f, 1.00f, 0.18f);
    const float Grid = Height + 0.1f;
    // Seven inner lines each way cut the map into eighths; the edges, I = 0 and 8, belong to the
    // outline.
    for (int I = 1; I <= 7; ++I) {
        const float GX = -W / 2.0f + float(I) * W / 8.0f;
        const float GZ = -D / 2.0f + float(I) * D / 8.0f;
        Batch.Vertex(GX, Grid, -D / 2.0f);
        Batch.Vertex(GX, Grid, D / 2.0f);
        Batch.Vertex(-W / 2.0f, Grid, GZ);
        Batch.Vertex(W / 2.0f, Grid, GZ);
    }
    Batch.End();

    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SpringMapRenderer::RenderStartBoxes(const std::vector<StartBoxOverlay>& Boxes, bool bHighlight,
                                         double /*CameraDistance*/) const
{
    // Only asks whether the batch is ready: no boxes appear until SetCameraMatrices has
    // initialised it.
    ImmediateBatch& Batch = GetImmBatch();
    if (Boxes.empty() || !IsLoaded() || !Batch.IsReady())
        return;
    const double Square = double(std::max(Map.GetSquareSize(), 1));
    const double W = double(std::max(std::int64_t(Map.GetMapSquaresX()) * Map.GetSquareSize(), std::int64_t(1)));
    const double D = double(std::max(std::int64_t(Map.GetMapSquaresY()) * Map.GetSquareSize(), std::int64_t(1)));
    // A square size of 8 lifts the boxes by 7.2; sizes up to 6 get the minimum of 6.
    const float YOffset = float(std::max(6.0, 0.9 * Square));
    // Box coordinates (0 to 1 over the map) to a point draped over the terrain.
    const auto Drape = [&](double U, double V) {
        const float WX = float((U - 0.5) * W);
        const float WZ = float((V - 0.5) * D);
        Batch.Vertex(WX, GetTerrainHeight(WX, WZ) + YOffset, WZ);
    };
    struct Extent
    {
        double Left, Right, Top, Bottom;
    };
    // Converts to fractions of the map and returns false for a box without area, which both passes
    // then skip. Left 50 becomes 0.25; Left 210 with Right 250 both clamp to 1, leaving nothing to
    // draw.
    const auto ExtentOf = [](const StartBoxOverlay& Box, Extent& Out) {
        Out.Left = std::clamp(Box.Left / 200.0, 0.0, 1.0);
        Out.Right = std::clamp(Box.Right / 200.0, 0.0, 1.0);
        Out.Top = std::clamp(Box.Top / 200.0, 0.0, 1.0);
        Out.Bottom = std::clamp(Box.Bottom / 200.0, 0.0, 1.0);
        return Out.Left < Out.Right && Out.Top < Out.Bottom;
    };

    // This is what lets the boxes show through hills.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);

    for (const StartBoxOverlay& Box : Boxes) {
        Extent E;
        if (!ExtentOf(Box, E))
            continue;
        const SpringAllyColour& Colour = SpringAllyColourFor(Box.AllyTeam);
        // With squares of 8 the unit is 96, so a box 2048 wide gets 22 columns. Beyond 6144 the
        // cap of 64 makes the columns wider.
        const int StepsX = SpringStepsFor((E.Right - E.Left) * W, 12.0 * Square, 4, 64);
        const int StepsZ = SpringStepsFor((E.Bottom - E.Top) * D, 12.0 * Square, 4, 64);
        for (int J = 0; J < StepsZ; ++J) {
            const double V0 = E.Top + J * (E.Bottom - E.Top) / StepsZ;
            const double V1 = E.Top + (J + 1) * (E.Bottom - E.Top) / StepsZ;
            // One strip per row, alternating between its two edges. V1 of a row and V0 of the next
            // come from the same formula, so rows join without gaps.
            Batch.Begin(ImmediateBatch::PrimitiveType::TriangleStrip);
            Batch.Color(Colour.R, Colour.G, Colour.B, bHighlight ? 0.24f : 0.24f * 0.72f);
            for (int K = 0; K <= StepsX; ++K) {
                const double U = E.Left + K * (E.Right - E.Left) / StepsX;
                Drape(U, V0);
                Drape(U, V1);
            }
            Batch.End();
        }
    }

    // Outlines wait until all fills are done: without a depth test the later draw lands on top,
    // and an overlapping neighbour's fill would tint them.
    glLineWidth(bHighlight ? 2.4f : 1.8f);
    for (const StartBoxOverlay& Box : Boxes) {
        Extent E;
        if (!ExtentOf(Box, E))
            continue;
        const SpringAllyColour& Colour = SpringAllyColourFor(Box.AllyTeam);
        // Shorter steps than the fill's, so the line follows the ground more closely.
        const int StepsX = SpringStepsFor((E.Right - E.Left) * W, 8.0 * Square, 8, 96);
        const int StepsZ = SpringStepsFor((E.Bottom - E.Top) * D, 8.0 * Square, 8, 96);
        const auto AlongX = [&](int K) { return E.Left + K * (E.Right - E.Left) / StepsX; };
        const auto AlongZ = [&](int J) { return E.Top + J * (E.Bottom - E.Top) / StepsZ; };
        Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
        Batch.Color(Colour.R, Colour.G, Colour.B, bHighlight ? 0.96f : 0.96f * 0.82f);
        // Walks round the box, each later side starting one step past the corner already emitted.
        // The last side runs down to 0 and closes the loop: 8 steps a side make 33 vertices.
        for (int K = 0; K <= StepsX; ++K)
            Drape(AlongX(K), E.Top);
        for (int J = 1; J <= StepsZ; ++J)
            Drape(E.Right, AlongZ(J));
        for (int K = StepsX - 1; K >= 0; --K)
            Drape(AlongX(K), E.Bottom);
        for (int J = StepsZ - 1; J >= 0; --J)
            Drape(E.Left, AlongZ(J));
        Batch.End();
    }

    // glClear obeys the depth mask too, so leaving it off would keep the next frame's depth buffer
    // from being cleared.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
