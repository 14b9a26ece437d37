// OBJRenderer: GPU cache, fit, culling, ordering and the draws through the shared mesh
// renderer.
#include "mesh/objrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "mesh/core_mesh_renderer.h"

namespace {

// Shared by every OBJRenderer and used by nothing else, so its uniforms persist between
// frames. Initialised by the first Render in a context, released with that context.
CoreMeshRenderer& GetMeshRenderer()
{
    static CoreMeshRenderer Renderer;
    return Renderer;
}

// Run by the context's owner while the context is still current.
void ReleaseOBJMeshRenderer()
{
    GetMeshRenderer().Destroy();
}

// Below this a colour or opacity counts as not fully opaque.
constexpr float kOpaqueAlpha = 0.999f;

// out = a * b, column-major, in double.
void Multiply(double* Out, const double* A, const double* B)
{
    // Elements are stored as [column * 4 + row]. Out is written while A and B are still being
    // read, so it must be a different array.
    for (int Column = 0; Column < 4; ++Column)
        for (int Row = 0; Row < 4; ++Row) {
            double Sum = 0.0;
            for (int K = 0; K < 4; ++K)
                Sum += A[K * 4 + Row] * B[Column * 4 + K];
            Out[Column * 4 + Row] = Sum;
        }
}

// M applied to (x, y, z, 1): four components.
void Transform(const double* M, double X, double Y, double Z, double* Out)
{
    for (int Row = 0; Row < 4; ++Row)
        Out[Row] = M[Row] * X + M[4 + Row] * Y + M[8 + Row] * Z + M[12 + Row];
}

// The bounding sphere against the clip cube, after the perspective divide. Wide of the mark
// on purpose: the radius is measured along three axes only.
bool SphereVisible(const double* C, const OBJRenderer::GPUMesh& Mesh)
{
    double P[4];
    Transform(C, Mesh.CenterX, Mesh.CenterY, Mesh.CenterZ, P);
    if (std::fabs(P[3]) < 1e-12)
        return true;
    const double Px = P[0] / P[3], Py = P[1] / P[3], Pz = P[2] / P[3];
    const double R = std::max(double(Mesh.Radius), 0.001);
    const double Offsets[3][3] = {{R, 0, 0}, {0, R, 0}, {0, 0, R}};
    // D becomes the largest shift, on any axis, of a point one radius away along x, y or z. Under
    // an identity matrix a centre at x = 1.5 with radius 1 gives D = 1; the near side at 0.5 is
    // inside, so the mesh stays. At x = 2.5 the near side is 1.5 and the mesh is culled.
    double D = 0.0;
    for (const auto& Offset : Offsets) {
        double Q[4];
        Transform(C, Mesh.CenterX + Offset[0], Mesh.CenterY + Offset[1], Mesh.CenterZ + Offset[2], Q);
        if (std::fabs(Q[3]) < 1e-12)
            continue;
        D = std::max({D, std::fabs(Q[0] / Q[3] - Px), std::fabs(Q[1] / Q[3] - Py), std::fabs(Q[2] / Q[3] - Pz)});
    }
    return !(Px + D < -1.0 || Px - D > 1.0 || Py + D < -1.0 || Py - D > 1.0 || Pz + D < -1.0 || Pz - D > 1.0);
}

void DeleteMesh(OBJRenderer::GPUMesh& Mesh)
{
    if (Mesh.VAO) {
        const GLuint Name = Mesh.VAO;
        glDeleteVertexArrays(1, &Name);
    }
    if (Mesh.VBO) {
        const GLuint Name = Mesh.VBO;
        glDeleteBuffers(1, &Name);
    }
    if (Mesh.IBO) {
        const GLuint Name = Mesh.IBO;
        glDeleteBuffers(1, &Name);
    }
    // Zeroed so that a second call on the same mesh deletes nothing.
    Mesh.VAO = Mesh.VBO = Mesh.IBO = 0;
}

void DrawElements(const CoreMeshRenderer& R, const OBJRenderer::GPUMesh& Mesh)
{
    // The vertex array carries the attribute layout and the index buffer binding, so nullptr below
    // means offset 0 in that buffer.
    glBindVertexArray(Mesh.VAO);
    glUseProgram(R.GetProgram());
    // Without a program (it failed to build) a draw is an error; the statistics still count.
    if (R.GetProgram() != 0)
        glDrawElements(GL_TRIANGLES, Mesh.IndexCount, GL_UNSIGNED_INT, nullptr);
}

} // namespace

OBJRenderer::~OBJRenderer()
{
    // Deletes GL objects if meshes are cached, so the context that made them must still be
    // current.
    ReleaseCache();
}

void OBJRenderer::InvalidateCache() const
{
    ReleaseCache();
}

// Clears the buffers together with the stamps and statistics that describe them. bCacheReady going
// false is what makes the next Render rebuild. The members are mutable, so a const Render can do
// this.
void OBJRenderer::ReleaseCache() const
{
    for (GPUMesh& Mesh : CachedMeshes)
        DeleteMesh(Mesh);
    CachedMeshes.clear();
    CachedSourcePath.clear();
    bCacheReady = false;
    LastDrawCalls = LastVisibleMeshes = LastCulledMeshes = 0;
    LastDrawnIndices = 0;
    CachedPrimitiveCount = 0;
    CachedLoadRevision = 0;
}

void OBJRenderer::BuildCache(const OBJImporter& Importer) const
{
    // Old buffers go first, so an importer that is not loaded leaves an empty cache that is not
    // marked ready.
    ReleaseCache();
    if (!Importer.IsLoaded())
        return;

    for (const OBJPrimitive& Primitive : Importer.GetPrimitives()) {
        if (Primitive.Vertices.empty() || Primitive.Indices.empty())
            continue;
        GPUMesh Mesh;
        Mesh.Material = Primitive.Material;
        // glDrawElements takes a signed 32-bit count; the index upload below uses the same capped
        // number.
        Mesh.IndexCount = std::int32_t(
            std::min<std::size_t>(Primitive.Indices.size(), std::size_t(std::numeric_limits<std::int32_t>::max())));
        // Judged by the material's alpha alone: 0.95 is transparent, 0.9995 is not. BaseColor can
        // change between frames without a rebuild, so DrawMesh tests the combined alpha itself.
        Mesh.bTransparent = Mesh.Material.Diffuse[3] < kOpaqueAlpha;

        float Min[3], Max[3];
        std::fill(Min, Min + 3, std::numeric_limits<float>::max());
        std::fill(Max, Max + 3, -std::numeric_limits<float>::max());
        for (const OBJVertex& V : Primitive.Vertices) {
            const float P[3] = {V.PX, V.PY, V.PZ};
            for (int Axis = 0; Axis < 3; ++Axis) {
                Min[Axis] = std::min(Min[Axis], P[Axis]);
                Max[Axis] = std::max(Max[Axis], P[Axis]);
            }
        }
        // The sphere is centred on the box and its radius reaches the farthest vertex: (0,0,0),
        // (2,0,0), (0,2,0) give centre (1,1,0) and radius about 1.414.
        Mesh.CenterX = (Min[0] + Max[0]) * 0.5f;
        Mesh.CenterY = (Min[1] + Max[1]) * 0.5f;
        Mesh.CenterZ = (Min[2] + Max[2]) * 0.5f;
        float RadiusSquared = 0.0f;
        for (const OBJVertex& V : Primitive.Vertices) {
            const float Dx = V.PX - Mesh.CenterX, Dy = V.PY - Mesh.CenterY, Dz = V.PZ - Mesh.CenterZ;
            RadiusSquared = std::max(RadiusSquared, Dx * Dx + Dy * Dy + Dz * Dz);
        }
        Mesh.Radius = std::sqrt(RadiusSquared);

        GLuint Names[2] = {};
        glGenBuffers(2, Names);
        Mesh.VBO = Names[0];
        Mesh.IBO = Names[1];
        GLuint VertexArray = 0;
        glGenVertexArrays(1, &VertexArray);
        Mesh.VAO = VertexArray;
        // Bound first, because the attribute setup and the index buffer binding that follow are
        // recorded in it.
        glBindVertexArray(Mesh.VAO);
        glBindBuffer(GL_ARRAY_BUFFER, Mesh.VBO);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Primitive.Vertices.size() * sizeof(OBJVertex)),
                     Primitive.Vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh.IBO);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(std::size_t(Mesh.IndexCount) * sizeof(std::uint32_t)),
                     Primitive.Indices.data(), GL_STATIC_DRAW);
        // The layout of CoreMeshRenderer::Vertex: position, normal, texture coordinate.
        constexpr GLsizei Stride = sizeof(OBJVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(OBJVertex, PX)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(OBJVertex, NX)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(OBJVertex, U)));
        // Unbound before the index buffer; the other way round the vertex array would record
        // binding 0 and lose its indices.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        CachedMeshes.push_back(Mesh);
    }

    CachedSourcePath = Importer.GetSourcePath();
    // The importer's count, not CachedMeshes.size(): empty primitives are skipped above, and
    // comparing the shorter number would rebuild the cache on each Render.
    CachedPrimitiveCount = Importer.GetPrimitives().size();
    CachedLoadRevision = Importer.GetLoadRevision();
    // Set even if nothing was cached, so a loaded importer without drawable primitives is not
    // processed again each frame.
    bCacheReady = true;
}

void OBJRenderer::ComputeModelMatrix(const OBJImporter& Importer, float* Out, float& Scale, float* Centre) const
{
    Scale = UniformScale;
    std::fill(Centre, Centre + 3, 0.0f);
    if (bAutoFitToUnit) {
        const float Extent = std::max({Importer.BoundsMax[2] - Importer.BoundsMin[2],
                                       Importer.BoundsMax[1] - Importer.BoundsMin[1],
                                       Importer.BoundsMax[0] - Importer.BoundsMin[0]});
        // Bounds 10 to 14 on the longest axis give extent 4, scale 0.5 and centre 12 with
        // UniformScale 1: 14 maps to 0.5 * 14 - 6 = 1. An extent of zero or less keeps
        // UniformScale instead of dividing by it.
        if (Extent > 0.000001f)
            Scale = 2.0f / Extent * UniformScale;
        for (int Axis = 0; Axis < 3; ++Axis)
            Centre[Axis] = (Importer.BoundsMin[Axis] + Importer.BoundsMax[Axis]) * 0.5f;
    }
    // Translate by -c, then scale.
    std::fill(Out, Out + 16, 0.0f);
    Out[0] = Out[5] = Out[10] = Scale;
    Out[15] = 1.0f;
    // s * (x - c) equals s * x - s * c, so the translation has to carry the scale.
    Out[12] = -Centre[0] * Scale;
    Out[13] = -Centre[1] * Scale;
    Out[14] = -Centre[2] * Scale;
}

void OBJRenderer::Render(const OBJImporter& Importer) const
{
    if (!Importer.IsLoaded())
        return;
    if (!bCacheReady || CachedSourcePath != Importer.GetSourcePath() ||
        CachedPrimitiveCount != Importer.GetPrimitives().size() || CachedLoadRevision != Importer.GetLoadRevision())
        BuildCache(Importer);
    if (CachedMeshes.empty())
        return;

    LastDrawCalls = LastVisibleMeshes = LastCulledMeshes = 0;
    LastDrawnIndices = 0;

    CoreMeshRenderer& R = GetMeshRenderer();
    // Init runs while there is no program, so a failed one is tried again on the next Render. The
    // release hook is added just after a success, when there is something to release.
    if (R.GetProgram() == 0 && R.Init())
        GLReleaseHooks::Add(ReleaseOBJMeshRenderer);

    const GLboolean SavedCull = glIsEnabled(GL_CULL_FACE);
    const GLboolean SavedBlend = glIsEnabled(GL_BLEND);
    GLint SavedPolygonMode[2] = {0, 0};
    // The query fills a front and a back mode. The zeros set beforehand mark a query that wrote
    // nothing, and GL_FILL is restored then.
    glGetIntegerv(GL_POLYGON_MODE, SavedPolygonMode);
    const GLenum RestorePolygonMode = SavedPolygonMode[0] != 0 ? GLenum(SavedPolygonMode[0]) : GL_FILL;
    glPolygonMode(GL_FRONT_AND_BACK, RenderShadingMode == ShadingWire ? GL_LINE : GL_FILL);
    glDisable(GL_BLEND);

    float Model[16];
    float Scale = 1.0f;
    float Centre[3];
    ComputeModelMatrix(Importer, Model, Scale, Centre);
    // The module's own immediate batch follows the fit, for whoever draws through it while
    // the model is drawn; nothing of it reaches the mesh renderer.
    ImmediateBatch& Batch = GetImmBatch();
    // Paired with PopMatrix near the end; a return between the two would leave the fit on the
    // batch's stack and the GL state changed.
    Batch.PushMatrix();
    Batch.Scale(Scale, Scale, Scale);
    if (bAutoFitToUnit)
        Batch.Translate(-Centre[0], -Centre[1], -Centre[2]);

    R.SetModelMatrix(Model);
    R.SetViewMatrix(ViewMatrix);
    R.SetProjectionMatrix(ProjectionMatrix);
    if (bEnableLighting) {
        CoreMeshRenderer::Light Light;
        const float Direction[3] = {0.5611445f, 0.4910014f, 0.6663591f}; // (0.8, 0.7, 0.95) normalised
        const float Ambient[3] = {0.22f, 0.22f, 0.24f};
        const float Diffuse[3] = {1.0f, 0.98f, 0.94f};
        const float Specular[3] = {0.3f, 0.3f, 0.3f};
        std::copy(Direction, Direction + 3, Light.Direction);
        std::copy(Ambient, Ambient + 3, Light.Ambient);
        std::copy(Diffuse, Diffuse + 3, Light.Diffuse);
        std::copy(Specular, Specular + 3, Light.Specular);
        R.SetLight(Light);
        R.SetEyePosition(0.0f, 0.0f, 0.0f);
    } else {
        // Switched off here, or an unlit frame would keep the last lit frame's light.
        R.SetLights(nullptr, 0);
    }
    // Matrices, normal matrix and flags stay in the program for every draw below.
    R.UseProgramForDraw(false, false);

    // C takes model space to clip space for culling. ViewModel stops before the projection, for
    // the depth order of transparent meshes. Both include M because the cached centres are in
    // model space.
    double C[16], ViewModel[16];
    {
        double M[16], V[16], P[16], PV[16];
        for (int I = 0; I < 16; ++I) {
            M[I] = Model[I];
            V[I] = ViewMatrix[I];
            P[I] = ProjectionMatrix[I];
        }
        Multiply(PV, P, V);
        Multiply(C, PV, M);
        Multiply(ViewModel, V, M);
    }

    // Indices into CachedMeshes, so sorting moves no mesh. A mesh that is not culled goes into one
    // of the two lists.
    std::vector<std::size_t> Opaque, Transparent;
    for (std::size_t Index = 0; Index < CachedMeshes.size(); ++Index) {
        const GPUMesh& Mesh = CachedMeshes[Index];
        if (bEnableFrustumCulling && !SphereVisible(C, Mesh)) {
            ++LastCulledMeshes;
            continue;
        }
        ++LastVisibleMeshes;
        (Mesh.bTransparent ? Transparent : Opaque).push_back(Index);
    }
    if (bBatchByMaterial) {
        // Compared from left to right, so the texture decides first: textures 3, 1, 3 are drawn as
        // 1, 3, 3. Meshes with equal keys keep their cache order.
        const auto SortKey = [this](std::size_t Index) {
            const OBJMaterial& M = CachedMeshes[Index].Material;
            return std::make_tuple(M.DiffuseTextureID, M.bDoubleSided, M.Diffuse[0], M.Diffuse[1], M.Diffuse[2]);
        };
        std::stable_sort(Opaque.begin(), Opaque.end(),
                         [&](std::size_t A, std::size_t B) { return SortKey(A) < SortKey(B); });
    }
    // Along z of the camera-space centre (model space under the default identity view).
    std::vector<double> DepthOf(CachedMeshes.size(), 0.0);
    for (const std::size_t Index : Transparent) {
        double Q[4];
        Transform(ViewModel, CachedMeshes[Index].CenterX, CachedMeshes[Index].CenterY, CachedMeshes[Index].CenterZ, Q);
        DepthOf[Index] = Q[2];
    }
    // Ascending z puts -5 before -2. For a view looking along negative z that is farthest first,
    // the order that blending needs.
    std::stable_sort(Transparent.begin(), Transparent.end(),
                     [&](std::size_t A, std::size_t B) { return DepthOf[A] < DepthOf[B]; });

    // Sets culling, material, texture, opacity and blending anew for each mesh it draws, so these
    // do not carry over from the mesh before.
    const auto DrawMesh = [&](const GPUMesh& Mesh) {
        if (Mesh.IndexCount <= 0)
            return;
        if (Mesh.Material.bDoubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        float Colour[4];
        // A product of 0.5 becomes about 0.73 at Gamma 2.2. Clamping first keeps negative values
        // out of pow, which would give NaN. Alpha is a blend weight and is left out of the
        // correction.
        for (int K = 0; K < 4; ++K)
            Colour[K] = std::clamp(BaseColor[K] * Mesh.Material.Diffuse[K], 0.0f, 1.0f);
        if (bEnableGammaCorrection && Gamma > 0.000001f)
            for (int K = 0; K < 3; ++K)
                Colour[K] = std::pow(Colour[K], 1.0f / Gamma);

        CoreMeshRenderer::Material Material;
        std::fill(Material.Ambient, Material.Ambient + 3, 0.2f);
        std::copy(Colour, Colour + 3, Material.Diffuse);
        std::copy(Mesh.Material.Specular, Mesh.Material.Specular + 3, Material.Specular);
        Material.Shininess = Mesh.Material.Shininess;
        R.SetMaterial(Material);
        R.SetDiffuseTexture(Mesh.Material.DiffuseTextureID);
        R.SetOpacity(Colour[3]);
        // A BaseColor alpha of 0.5 turns on blending for a mesh with an opaque material too,
        // though the mesh stays in the opaque list.
        if (Colour[3] < kOpaqueAlpha || Mesh.bTransparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        DrawElements(R, Mesh);
        ++LastDrawCalls;
        LastDrawnIndices += std::size_t(Mesh.IndexCount);
    };
    for (const std::size_t Index : Opaque)
        DrawMesh(CachedMeshes[Index]);
    for (const std::size_t Index : Transparent)
        DrawMesh(CachedMeshes[Index]);

    // Draws the visible meshes a second time as dark lines, without culling so that edges of back
    // faces show as well. Wire mode draws lines already and skips this. These draws are not
    // counted in the statistics.
    if (bWireframeOverlay && RenderShadingMode != ShadingWire) {
        R.SetDiffuseTexture(0);
        R.SetColorOverride(0.05f, 0.07f, 0.10f, 1.0f);
        Batch.Color(0.05f, 0.07f, 0.10f, 1.0f);
        CoreMeshRenderer::Material Dark;
        std::fill(Dark.Ambient, Dark.Ambient + 3, 0.2f);
        Dark.Diffuse[0] = 0.05f;
        Dark.Diffuse[1] = 0.07f;
        Dark.Diffuse[2] = 0.10f;
        Dark.Shininess = 1.0f;
        R.SetMaterial(Dark);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glLineWidth(1.1f);
        R.SetWireframe(true);
        for (const std::size_t Index : Opaque)
            DrawElements(R, CachedMeshes[Index]);
        for (const std::size_t Index : Transparent)
            DrawElements(R, CachedMeshes[Index]);
        // The renderer is shared and keeps its state, so wireframe and colour override are undone
        // here, or they would reach the next frame.
        R.SetWireframe(false);
        R.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
    }
    Batch.PopMatrix();

    glBindVertexArray(0);
    glUseProgram(0);
    glPolygonMode(GL_FRONT_AND_BACK, RestorePolygonMode);
    // DrawMesh may have left culling and blending either way, so the caller's setting is put back
    // explicitly in both directions.
    if (SavedCull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (SavedBlend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
