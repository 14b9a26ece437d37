// GLViewport's Spring scene in world space: the ground units' bodies with their beams and
// flames, the unit, order and selection overlays, the shots and impacts, and the aircraft.
// Models go through the shared mesh renderer, textured and lit along the view direction like
// the terrain; proxies and lines through the scene batch; beams, flares, sprites and points
// through the textured batch. Everything is drawn in world coordinates: the frame's camera is
// the batches' view, their model matrices stay the identity.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "gfx/immediate_batch.h"
#include "gfx/immediate_tex_batch.h"
#include "mesh/glbrenderer.h"
#include "platform/sdl_compat_keys.h"

namespace ScVecOps {

// Vec3D is a plain aggregate: the few vector operations the beams and sprites need.
inline Vec3D operator+(const Vec3D& A, const Vec3D& B) { return Vec3D(A.X + B.X, A.Y + B.Y, A.Z + B.Z); }
inline Vec3D operator-(const Vec3D& A, const Vec3D& B) { return Vec3D(A.X - B.X, A.Y - B.Y, A.Z - B.Z); }
// Between two vectors the star is the dot product, not a scaling; use ScScaled to multiply by a
// number. P2 * P2 is therefore a squared length.
inline double operator*(const Vec3D& A, const Vec3D& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
// Cross product. C++ gives ^ a lower precedence than *, + and -, so A ^ B + C would parse as A ^
// (B + C); keep cross products in their own statement or in parentheses.
inline Vec3D operator^(const Vec3D& A, const Vec3D& B)
{
    // Right-handed: (0,1,0) ^ (0,0,1) gives (1,0,0). The order of the operands decides the sign,
    // and with it which side the beam frames below call sideways.
    return Vec3D(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

} // namespace ScVecOps

namespace {

constexpr double kScenePi = 3.14159265358979323846;

// ---- Model matrices, column-major, composed like the batch's stack ----

struct ScMatrix
{
    // Starts as identity, so the helpers below can be chained on a fresh matrix. Elements 12, 13
    // and 14 hold the translation.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

void ScMultiply(ScMatrix& M, const ScMatrix& R)
{
    // M is both the left operand and the result. As on a matrix stack, the transform added last
    // acts first on a model point, so the calls read from the world inwards to the model.
    ImmediateBatchBase::ApplyMatrix(M.m, M.m, R.m);
}

void ScTranslate(ScMatrix& M, double X, double Y, double Z)
{
    ScMatrix T;
    T.m[12] = float(X), T.m[13] = float(Y), T.m[14] = float(Z);
    ScMultiply(M, T);
}

// Degrees about a unit axis.
void ScRotate(ScMatrix& M, double Deg, double X, double Y, double Z)
{
    if (Deg == 0.0)
        return;
    // Axis-angle rotation. T, C and S are shared by the nine terms below, which give a true
    // rotation only for an axis of length 1; a longer axis would also stretch the model.
    const double A = Deg * kScenePi / 180.0, C = std::cos(A), S = std::sin(A), T = 1.0 - C;
    ScMatrix R;
    // Stored column by column. For 90 degrees about Y, m[8] becomes 1 and m[10] becomes 0, so a
    // nose on +Z turns to +X. The muzzle offsets built from sin(Yaw) and cos(Yaw) further down
    // rely on this direction.
    R.m[0] = float(T * X * X + C), R.m[1] = float(T * X * Y + S * Z), R.m[2] = float(T * X * Z - S * Y);
    R.m[4] = float(T * X * Y - S * Z), R.m[5] = float(T * Y * Y + C), R.m[6] = float(T * Y * Z + S * X);
    R.m[8] = float(T * X * Z + S * Y), R.m[9] = float(T * Y * Z - S * X), R.m[10] = float(T * Z * Z + C);
    ScMultiply(M, R);
}

void ScScale(ScMatrix& M, double S)
{
    ScMatrix D;
    // Uniform scale only, which keeps the directions of the normals intact under the model matrix.
    D.m[0] = D.m[5] = D.m[10] = float(S);
    ScMultiply(M, D);
}

Vec3D ScApply(const ScMatrix& M, double X, double Y, double Z)
{
    // Transforms a point, not a direction: the translation is added and the bottom row is ignored,
    // so M must be affine.
    const float* m = M.m;
    return Vec3D(m[0] * X + m[4] * Y + m[8] * Z + m[12], m[1] * X + m[5] * Y + m[9] * Z + m[13],
                 m[2] * X + m[6] * Y + m[10] * Z + m[14]);
}

double ScLength(const Vec3D& V)
{
    return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
}

Vec3D ScScaled(const Vec3D& V, double S)
{
    return Vec3D(V.X * S, V.Y * S, V.Z * S);
}

// Brings a model of any radius to roughly K world units. With K = 36, a radius of 60 gives 0.6, a
// radius of 20 gives 1.8 and is cut to 1.2, and a radius of 0 counts as 1, so nothing divides by
// zero.
float ScUnitScale(float K, float ModelRadius)
{
    return std::clamp(K / std::max(1.0f, ModelRadius), 0.04f, 1.2f);
}

// ---- Batch helpers ----

void ScVertex(ImmediateBatch& Batch, const Vec3D& P)
{
    Batch.Vertex(float(P.X), float(P.Y), float(P.Z));
}

void ScTexVertex(ImmediateTexBatch& Batch, const Vec3D& P, float U, float V)
{
    // The texture coordinate has to be set before the position, because the vertex call is what
    // emits the point with the attributes current at that time.
    Batch.TexCoord(U, V);
    Batch.Vertex(float(P.X), float(P.Y), float(P.Z));
}

// Depth test off and every fragment passing while it lives; the caller's test and function
// come back after (overlays drawn through the terrain).
class ScDepthOff
{
public:
    // The member initialiser of bWasOn runs before this body, so the old state of the test is read
    // before glDisable changes it.
    ScDepthOff()
    {
        glGetIntegerv(GL_DEPTH_FUNC, &Func);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }
    // Restores at the end of the scope, on early returns too. The test is only switched back on if
    // it was on before, so nested use leaves the outer state as it was.
    ~ScDepthOff()
    {
        glDepthFunc(GLenum(Func));
        if (bWasOn)
            glEnable(GL_DEPTH_TEST);
    }
    // A copy would restore the state a second time, at the wrong moment, so copying is disabled.
    ScDepthOff(const ScDepthOff&) = delete;
    ScDepthOff& operator=(const ScDepthOff&) = delete;

private:
    // Must stay a member initialiser, or be read first in the constructor; reading it after
    // glDisable would always give false and leave the depth test off for the rest of the frame.
    const bool bWasOn = glIsEnabled(GL_DEPTH_TEST);
    GLint Func = GL_LESS;
};

// A closed ring as a line strip of Segments + 1 points, in the batch's current colour.
void ScRing(ImmediateBatch& Batch, double CX, double Y, double CZ, double R, int Segments)
{
    Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
    // The <= matters: the last point repeats the angle of the first, a full turn later, and closes
    // the strip. 32 segments give 33 vertices. Segments must be above 0, as it is the divisor.
    for (int K = 0; K <= Segments; ++K) {
        const double A = 2.0 * kScenePi * double(K) / double(Segments);
        Batch.Vertex(float(CX + R * std::cos(A)), float(Y), float(CZ + R * std::sin(A)));
    }
    Batch.End();
}

// The quad A, B, C, D as two triangles of one batch, texture corners in the same order.
void ScQuad(ImmediateTexBatch& Batch, const Vec3D& A, const Vec3D& B, const Vec3D& C, const Vec3D& D)
{
    using namespace ScVecOps;
    // Emits six vertices, A B C and A C D, which share the diagonal from A to C. The caller sets
    // colour and texture and has Begin called with Triangles, so several quads can share one draw,
    // as the flames do.
    ScTexVertex(Batch, A, 0.0f, 0.0f);
    ScTexVertex(Batch, B, 1.0f, 0.0f);
    ScTexVertex(Batch, C, 1.0f, 1.0f);
    ScTexVertex(Batch, A, 0.0f, 0.0f);
    ScTexVertex(Batch, C, 1.0f, 1.0f);
    ScTexVertex(Batch, D, 0.0f, 1.0f);
}

// A ribbon quad from S to E of half width W across A, as its own draw.
void ScRibbon(ImmediateTexBatch& Batch, const Vec3D& S, const Vec3D& E, const Vec3D& A, double W, float R, float G,
              float B, float Alpha)
{
    using namespace ScVecOps;
    // W is half the width: the offset goes both ways, so W = 9.5 gives a ribbon 19 units wide. A
    // is expected to have length 1 and to be at right angles to the beam.
    const Vec3D O = ScScaled(A, W);
    Batch.Color(R, G, B, Alpha);
    Batch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
    // With this corner order U runs from 0 at S to 1 at E and V runs across the ribbon, so one
    // copy of the texture is stretched over the full length whatever the distance.
    ScQuad(Batch, S - O, E - O, E + O, S + O);
    Batch.End();
}

// A point of Pixels diameter, untextured.
void ScPoint(ImmediateTexBatch& Batch, const Vec3D& P, float Pixels, float R, float G, float B, float A)
{
    // Leaves texture 0 selected in the batch. A caller that goes on with sprites must set its
    // texture again, as the Point helper of the plasma shots does.
    Batch.SetTexture(0);
    Batch.SetPointSize(Pixels);
    Batch.Color(R, G, B, A);
    Batch.Begin(ImmediateTexBatch::PrimitiveType::Points);
    ScTexVertex(Batch, P, 0.0f, 0.0f);
    Batch.End();
}

// Additive blending for the beams and shots.
void ScAdditive()
{
    // Changes global GL state and saves nothing. Callers that must hand back the previous blending
    // read it before calling this.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

bool ScDepthMask()
{
    // Preset to true, so that a query that writes nothing reports depth writing as on, which is
    // GL's default.
    GLboolean Mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &Mask);
    return Mask == GL_TRUE;
}

// Colours by index in the list of controllable units, taken modulo 4: the fifth unit gets the
// colour of the first. Ring and route use the same index, so they match.
constexpr float kScPalette[4][3] = {{1.0f, 0.78f, 0.05f}, {0.15f, 0.85f, 1.0f}, {0.9f, 0.34f, 1.0f}, {1.0f, 0.34f, 0.12f}};

} // namespace

// ---- Unit meshes for the shared mesh renderer ----

struct GLViewport::SceneMeshCache
{
    // The renderer is handed the data pointers and sizes of these vectors, both for drawing and
    // for invalidating. Once a mesh has been drawn, its vectors must not grow or be reassigned
    // without going through Release.
    struct Mesh
    {
        std::vector<CoreMeshRenderer::Vertex> Vertices;
        std::vector<std::uint32_t> Indices;
    };
    struct Model
    {
        // What the meshes were built from: a different model in the loader rebuilds them.
        std::string FilePath;
        // Used only for comparison with the loader's current buffer, never dereferenced, so it may
        // dangle after a reload without harm.
        const void* FlatVertices = nullptr;
        std::size_t FlatVertexCount = 0;
        std::uint32_t VertexCount = 0;
        Mesh Flat;
        bool bFlatBuilt = false;
        // Keyed by the address of the piece, so entries mean nothing once the piece tree is
        // replaced; For empties the map when it sees a new model. A std::map keeps references to
        // its meshes valid while further pieces are added.
        std::map<const S3OPiece*, Mesh> Pieces;
    };
    std::map<const TechAUnitBrowserWindow*, Model> Models;

    // The renderer has to be told first, while the vectors still hold the addresses and sizes it
    // was given; clearing them earlier would leave nothing to identify the mesh by.
    static void Release(Mesh& M)
    {
        if (!M.Vertices.empty() || !M.Indices.empty())
            GetMeshRenderer().InvalidateMesh(M.Vertices.data(), std::uint32_t(M.Vertices.size()), M.Indices.data(),
                                             std::uint32_t(M.Indices.size()));
        M = Mesh{};
    }
    // Empties the meshes but leaves the source fields as they are. For overwrites them straight
    // afterwards, and ReleaseSceneMeshes throws the whole entry away.
    static void Release(Model& M)
    {
        Release(M.Flat);
        for (auto& [Piece, Built] : M.Pieces)
            Release(Built);
        M.Pieces.clear();
        M.bFlatBuilt = false;
    }

    // The loader's entry, emptied first when its model is no longer the one it was built from.
    Model& For(const TechAUnitBrowserWindow& Loader)
    {
        // Creates an empty entry on the first request. Its null pointer and zero counts differ
        // from a loaded model, so the comparison below fills the source fields in.
        Model& M = Models[&Loader];
        const S3OModel& Source = Loader.Model();
        const auto& Flat = Loader.RenderVertices();
        // Path, buffer address and both counts are compared on each request, so a changed model is
        // noticed at the next draw without the loader having to report it. The fields are stored
        // only after Release.
        if (M.FilePath != Source.FilePath || M.FlatVertices != Flat.data() || M.FlatVertexCount != Flat.size() ||
            M.VertexCount != Source.VertexCount) {
            Release(M);
            M.FilePath = Source.FilePath;
            M.FlatVertices = Flat.data();
            M.FlatVertexCount = Flat.size();
            M.VertexCount = Source.VertexCount;
        }
        return M;
    }

    // Indices at or beyond the vertex count are skipped, one by one.
    static void KeepIndices(Mesh& Out, const std::vector<std::uint32_t>& Indices)
    {
        // Out.Vertices must already be filled, since its size is the limit. With 4 vertices, the
        // list 0 1 2 7 3 becomes 0 1 2 3.
        Out.Indices.reserve(Indices.size());
        for (std::uint32_t I : Indices)
            if (I < Out.Vertices.size())
                Out.Indices.push_back(I);
    }

    // Builds on first use and then returns the stored mesh. The reference holds until the entry is
    // released, which For may do on a later call for the same loader if its model has changed.
    const Mesh& FlatMesh(const TechAUnitBrowserWindow& Loader)
    {
        Model& M = For(Loader);
        if (!M.bFlatBuilt) {
            // Set before building and independent of the result, so a model without vertices is
            // not converted again in each frame.
            M.bFlatBuilt = true;
            for (const auto& V : Loader.RenderVertices()) {
                CoreMeshRenderer::Vertex Out;
                Out.Position[0] = V.PX, Out.Position[1] = V.PY, Out.Position[2] = V.PZ;
                Out.Normal[0] = V.NX, Out.Normal[1] = V.NY, Out.Normal[2] = V.NZ;
                Out.UV[0] = V.U, Out.UV[1] = V.V;
                M.Flat.Vertices.push_back(Out);
            }
            KeepIndices(M.Flat, Loader.RenderIndices());
        }
        return M.Flat;
    }

    // M must come from For with the loader that owns Piece; otherwise the cached addresses could
    // belong to a piece tree that is gone.
    const Mesh& PieceMesh(Model& M, const S3OPiece& Piece)
    {
        auto Found = M.Pieces.find(&Piece);
        if (Found != M.Pieces.end())
            return Found->second;
        // The entry is made before it is filled, so a piece without geometry gets one too. Such
        // pieces are common as pure joints; Draw skips their empty meshes while their children are
        // still visited.
        Mesh& Built = M.Pieces[&Piece];
        for (const S3OVertex& V : Piece.Vertices) {
            CoreMeshRenderer::Vertex Out;
            // Positions stay relative to the piece. Its offset and pose come in through the matrix
            // at draw time, which is why one cached mesh serves every unit and every pose.
            Out.Position[0] = V.X, Out.Position[1] = V.Y, Out.Position[2] = V.Z;
            Out.Normal[0] = V.NX, Out.Normal[1] = V.NY, Out.Normal[2] = V.NZ;
            Out.UV[0] = V.U, Out.UV[1] = V.V;
            Built.Vertices.push_back(Out);
        }
        KeepIndices(Built, Piece.Indices);
        return Built;
    }
};

// Goes through Release for each model, so the renderer hears of the meshes before their memory
// goes. The cache object itself stays, and the next draw builds what it needs again.
void GLViewport::ReleaseSceneMeshes() const
{
    if (!SceneMeshes)
        return;
    for (auto& [Loader, Model] : SceneMeshes->Models)
        SceneMeshCache::Release(Model);
    SceneMeshes->Models.clear();
}

namespace {

// The mesh renderer set up once per pass with the frame's camera and one light along the
// view direction; false when it has no program (bodies then fall back to their proxies).
struct ScBodyPass
{
    // Reference to the one shared renderer. The const methods below still change its state, so two
    // passes must not be interleaved.
    CoreMeshRenderer& Mesh = GetMeshRenderer();
    bool bReady = false;

    explicit ScBodyPass(const SceneCamera& Camera)
    {
        // Returns with bReady still false and no renderer state touched. Callers must test bReady
        // before using Surface or Draw.
        if (!ReadyMeshRenderer())
            return;
        bReady = true;
        Mesh.SetProjectionMatrix(Camera.Projection());
        Mesh.SetViewMatrix(Camera.View());
        Mesh.SetHeadLight(Camera.Forward(), Camera.EyePosition());
        // The renderer is shared, so settings left by another user would carry over. Environment,
        // material, alpha mode, colour override and opacity are therefore all set here, not only
        // the camera and light.
        static const float kNone[3] = {0.0f, 0.0f, 0.0f};
        Mesh.SetEnvironment(kNone, kNone, kNone, 0.0f);
        Mesh.SetPBRMaterial(CoreMeshRenderer::PBRMaterial{});
        Mesh.SetAlphaMode(false, false, 0.5f);
        Mesh.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
        Mesh.SetOpacity(1.0f);
    }

    // White under a texture, else the unit's colour.
    void Surface(unsigned Texture, const float* Colour) const
    {
        // Call before Draw, with EndSurface after it. One Surface covers all pieces of a unit,
        // since only the model matrix changes from piece to piece.
        CoreMeshRenderer::Material Material;
        std::fill(Material.Ambient, Material.Ambient + 3, 1.0f);
        // The diffuse colour is white when there is a texture, so that the unit's colour does not
        // tint it; with texture 0 the unit's colour alone shows.
        for (int I = 0; I < 3; ++I)
            Material.Diffuse[I] = Texture != 0 ? 1.0f : Colour[I];
        Material.Shininess = 16.0f;
        Mesh.SetMaterial(Material);
        Mesh.SetDiffuseTexture(Texture);
    }

    void Draw(const ScMatrix& Model, const std::vector<CoreMeshRenderer::Vertex>& V,
              const std::vector<std::uint32_t>& I) const
    {
        // Joint pieces and models whose indices were all dropped end here, before a null data
        // pointer could reach the renderer.
        if (V.empty() || I.empty())
            return;
        // The model matrix has to be set anew before each draw, because the renderer keeps the
        // last one and the pieces of a unit differ in it.
        Mesh.SetModelMatrix(Model.m);
        Mesh.DrawIndexed(V.data(), std::uint32_t(V.size()), I.data(), std::uint32_t(I.size()));
    }

    void EndSurface(unsigned Texture) const
    {
        // Unbinds so that the following untextured draws do not pick up the unit's texture. With
        // texture 0 there is nothing to undo.
        if (Texture != 0) {
            Mesh.SetDiffuseTexture(0);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
};

// Proxies in model units (before scaling), pointing to +Z.
constexpr float kScProxyA[6][3] = {{0, 8, 20}, {-14, 0, -16}, {14, 0, -16}, {-14, 0, -16}, {14, 0, -16}, {0, -1, -22}};
constexpr float kScProxyC[3][3] = {{0, 12, 16}, {-12, 0, -14}, {12, 0, -14}};

// Corners are transformed here on the CPU because the batch's model matrix stays the identity.
// Count is in vertices and must be a multiple of 3 within the array: 6 takes both triangles of
// kScProxyA, 3 only the first.
void ScProxy(ImmediateBatch& Batch, const ScMatrix& Hull, const float (*Corners)[3], int Count, const float* Colour)
{
    Batch.Color(Colour[0], Colour[1], Colour[2], 1.0f);
    Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
    for (int I = 0; I < Count; ++I)
        ScVertex(Batch, ScApply(Hull, Corners[I][0], Corners[I][1], Corners[I][2]));
    Batch.End();
}

// The hull's frame: at the position, turned to the heading and the terrain attitude, scaled.
ScMatrix ScHullMatrix(const VehicleUnit& Unit, float Scale)
{
    // Read from the last call back, a model point is scaled, rolled, pitched, turned to the
    // heading and then moved. Translation comes first in the code so that neither scale nor
    // rotation affects the world position.
    ScMatrix M;
    ScTranslate(M, Unit.Position.X, Unit.Position.Y, Unit.Position.Z);
    ScRotate(M, Unit.YawDeg, 0.0, 1.0, 0.0);
    // A positive pitch lifts the nose, a positive roll lowers the +X side.
    ScRotate(M, -Unit.PitchDeg, 1.0, 0.0, 0.0);
    ScRotate(M, -Unit.RollDeg, 0.0, 0.0, 1.0);
    ScScale(M, Scale);
    return M;
}

} // namespace

// ---- Ground units ----

namespace {

// What one body draw needs besides the unit.
struct ScBodyDraw
{
    // Both are references, so the cache and the pass must outlive this object; in
    // RenderSpringVehicle all three are locals of the same call or owned by the viewport.
    GLViewport::SceneMeshCache& Cache;
    const ScBodyPass& Pass;

    // Map vehicle and raiders: turret, sleeve and barrel follow the unit's gun.
    void VehiclePieces(GLViewport::SceneMeshCache::Model& Model, const S3OPiece& Piece, const VehicleUnit& Unit,
                       ScMatrix M) const
    {
        // M is taken by value: a piece changes its own copy and hands it to its children, while
        // its siblings start again from the parent's. A barrel below a sleeve below a turret thus
        // gets yaw, pitch and recoil. The recoil is in model units, so 2 at a hull scale of 0.6
        // moves the barrel 1.2 in the world.
        ScTranslate(M, Piece.OffsetX, Piece.OffsetY, Piece.OffsetZ);
        if (Piece.Name == "turret")
            ScRotate(M, Unit.TurretYawDeg, 0.0, 1.0, 0.0);
        else if (Piece.Name == "sleeve")
            ScRotate(M, Unit.TurretPitchDeg, 1.0, 0.0, 0.0);
        else if (Piece.Name == "barrel")
            ScTranslate(M, 0.0, 0.0, -Unit.GunRecoil);
        const auto& Built = Cache.PieceMesh(Model, Piece);
        Pass.Draw(M, Built.Vertices, Built.Indices);
        for (const S3OPiece& Child : Piece.Children)
            VehiclePieces(Model, Child, Unit, M);
    }

    // Corak and Krog: a hidden piece hides its children too.
    void AnimatedPieces(GLViewport::SceneMeshCache::Model& Model, const S3OPiece& Piece,
                        const S3OAnimationInstance& Animation, ScMatrix M) const
    {
        // May be null for a piece without animation; that piece then rests at its plain offset,
        // and its children are still looked up on their own.
        const S3OPieceAnimationState* State = Animation.StateForPiece(&Piece);
        if (State && !State->bVisible)
            return;
        if (State) {
            // The animated translation is added to the rest offset and does not replace it. It
            // comes before the rotations, so the piece turns about its own joint and not about its
            // parent's.
            ScTranslate(M, Piece.OffsetX + State->Translation[0], Piece.OffsetY + State->Translation[1],
                        Piece.OffsetZ + State->Translation[2]);
            // Called in the order X, Y, Z, so the vertices are turned about Z first and X last.
            // Swapping the calls changes any pose that turns about more than one axis.
            ScRotate(M, State->RotationDeg[0], 1.0, 0.0, 0.0);
            ScRotate(M, State->RotationDeg[1], 0.0, 1.0, 0.0);
            ScRotate(M, State->RotationDeg[2], 0.0, 0.0, 1.0);
        } else {
            ScTranslate(M, Piece.OffsetX, Piece.OffsetY, Piece.OffsetZ);
        }
        const auto& Built = Cache.PieceMesh(Model, Piece);
        Pass.Draw(M, Built.Vertices, Built.Indices);
        for (const S3OPiece& Child : Piece.Children)
            AnimatedPieces(Model, Child, Animation, M);
    }

    // Draws the loader's ready-made vertex list with a single matrix: no piece is visited, so no
    // turret or animation shows.
    void Flat(const TechAUnitBrowserWindow& Loader, const ScMatrix& M) const
    {
        const auto& Built = Cache.FlatMesh(Loader);
        Pass.Draw(M, Built.Vertices, Built.Indices);
    }
};

constexpr float kScVehicleColour[3] = {0.35f, 0.88f, 0.35f};
constexpr float kScEscortColour[3] = {0.28f, 0.68f, 1.0f};
constexpr float kScKrogColour[3] = {0.85f, 0.38f, 0.1f};
constexpr float kScPyroColour[3] = {0.9f, 0.22f, 0.08f};

} // namespace

// The order counts: bodies first, with their beams blended over what is drawn so far, then the
// flames, then the overlays. Blended draws leave no depth behind, except for Corak's laser lines,
// which are drawn with depth writing as found.
void GLViewport::RenderSpringVehicle() const
{
    using namespace ScVecOps;
    ImmediateBatch& Batch = GetViewportImmBatch();
    ImmediateTexBatch& TexBatch = GetViewportImmTexBatch();
    if (!SceneMeshes)
        SceneMeshes = std::make_shared<SceneMeshCache>();
    SceneMeshCache& Cache = *SceneMeshes;
    // Made once for the whole method; it depends on FrameCamera, which must be set for this frame
    // beforehand.
    const ScBodyPass Pass(FrameCamera);
    const ScBodyDraw Body{Cache, Pass};
    // One clock reading for the whole pass, so timers and flicker agree. Now is in seconds, the
    // unit of the LaserUntil and BeamUntil fields; Ticks stays in milliseconds for the flicker.
    const std::uint64_t Ticks = sdl_compat::SDL_GetTicks();
    const double Now = double(Ticks) / 1000.0;
    const auto Ground = [this](double X, double Z) { return double(SpringMap.GetTerrainHeight(float(X), float(Z))); };

    const float VehicleScale = ScUnitScale(36.0f, VehicleAssetLoader.Model().Radius);
    const unsigned VehicleTexture = bVehicleModelLoaded ? VehicleAssetLoader.DiffuseTexture() : 0;

    // Map vehicle, then the raiders.
    const auto DrawVehicle = [&](const VehicleUnit& Unit) {
        // Built before the test because the proxy needs the same frame as the model: a unit keeps
        // its place, heading and attitude in either form.
        const ScMatrix Hull = ScHullMatrix(Unit, VehicleScale);
        if (!bVehicleModelLoaded || !Pass.bReady) {
            ScProxy(Batch, Hull, kScProxyA, 6, kScVehicleColour);
            return;
        }
        Pass.Surface(VehicleTexture, kScVehicleColour);
        Body.VehiclePieces(Cache.For(VehicleAssetLoader), VehicleAssetLoader.Model().RootPiece, Unit, Hull);
        Pass.EndSurface(VehicleTexture);
    };
    DrawVehicle(MapVehicle);
    for (const VehicleUnit& Raider : RaiderVehicles)
        DrawVehicle(Raider);

    // The escorts: their own model, else the map vehicle's flat mesh at its scale, else proxy B.
    const auto DrawEscort = [&](const VehicleUnit& Unit, const TechAUnitBrowserWindow& Loader, bool bOwnModel,
                                float K, const S3OAnimationInstance* Animation) {
        // A proxy is drawn if the renderer is not ready or if neither the escort's own model nor
        // the vehicle's can stand in.
        if (!Pass.bReady || (!bOwnModel && !bVehicleModelLoaded)) {
            const float Scale = bOwnModel ? ScUnitScale(K, Loader.Model().Radius) : VehicleScale;
            // The count of 3 takes just the first triangle of kScProxyA, so an escort's proxy is a
            // single wedge with its nose at +Z.
            ScProxy(Batch, ScHullMatrix(Unit, Scale), kScProxyA, 3, kScEscortColour);
            return;
        }
        // From here on mesh, texture and scale must come from the same loader. The animation is
        // used only with the escort's own model, because its states are looked up by the addresses
        // of that model's pieces.
        const TechAUnitBrowserWindow& Source = bOwnModel ? Loader : VehicleAssetLoader;
        const float Scale = bOwnModel ? ScUnitScale(K, Loader.Model().Radius) : VehicleScale;
        const unsigned Texture = Source.DiffuseTexture();
        const ScMatrix Hull = ScHullMatrix(Unit, Scale);
        Pass.Surface(Texture, kScEscortColour);
        if (bOwnModel && Animation)
            Body.AnimatedPieces(Cache.For(Source), Source.Model().RootPiece, *Animation, Hull);
        else
            Body.Flat(Source, Hull);
        Pass.EndSurface(Texture);
    };

    // Absolutor and its beam.
    const VehicleUnit& Absolutor = EscortVehicles[0];
    DrawEscort(Absolutor, AbsolutorAssetLoader, bAbsolutorModelLoaded, 42.0f, nullptr);
    if (bAbsolutorModelLoaded && AbsolutorLaserUntilSeconds > Now) {
        // The beam leaves 22 units ahead of the centre and 15 above it. At a yaw of 90 degrees the
        // offset is (22, 15, 0). Only the heading counts here; the hull's pitch and roll do not
        // move the start.
        const double Yaw = double(Absolutor.YawDeg) * kScenePi / 180.0;
        const Vec3D S(Absolutor.Position.X + 22.0 * std::sin(Yaw), Absolutor.Position.Y + 15.0,
                      Absolutor.Position.Z + 22.0 * std::cos(Yaw));
        // The target's own height is ignored: the end sits 8 above the terrain at the target's X
        // and Z.
        const Vec3D E(Absolutor.Target.X, Ground(Absolutor.Target.X, Absolutor.Target.Z) + 8.0, Absolutor.Target.Z);
        const Vec3D Span = E - S;
        const double Length = ScLength(Span);
        // A start and end that coincide give no direction; the block is skipped before the
        // division, and no GL state has been changed yet.
        if (Length > 0.0001) {
            const Vec3D D = ScScaled(Span, 1.0 / Length);
            const double Flat = std::hypot(D.X, D.Z);
            // P1 is the horizontal direction at right angles to the beam. A beam along +Z gives
            // (-1, 0, 0). A vertical beam has no horizontal part to turn, so the X axis is used.
            const Vec3D P1 = Flat > 0.0 ? Vec3D(-D.Z / Flat, 0.0, D.X / Flat) : Vec3D(1.0, 0.0, 0.0);
            Vec3D P2 = D ^ P1;
            // D and P1 are perpendicular unit vectors, so this only trims rounding; the floor of
            // 1e-9 keeps the root from dividing by zero.
            P2 = ScScaled(P2, 1.0 / std::sqrt(std::max(P2 * P2, 1e-9)));
            // Flicker factor between 0.82 and 1.02, with a period of about 114 ms. It scales
            // widths and flares together, so the beam pulses as one.
            const double F = std::sin(double(Ticks) * 0.055) * 0.1 + 0.92;
            ScAdditive();
            // The ribbons cross each other along the beam. If they wrote depth, one could cut away
            // part of the next; they are still tested against the bodies and the terrain.
            glDepthMask(GL_FALSE);
            TexBatch.SetTexture(AbsolutorBeamTexture);
            // Two ribbons at right angles keep the beam visible when one of them is seen edge-on.
            // The layers go from wide and faint to narrow and strong, and as they add up, the
            // middle is brightest.
            ScRibbon(TexBatch, S, E, P1, 9.5 * F, 0.0f, 0.88f, 0.0f, 0.42f);
            ScRibbon(TexBatch, S, E, P2, 9.5 * F, 0.0f, 0.88f, 0.0f, 0.34f);
            ScRibbon(TexBatch, S, E, P1, 4.0 * F, 0.02f, 1.0f, 0.0f, 0.82f);
            ScRibbon(TexBatch, S, E, P2, 3.2 * F, 0.02f, 1.0f, 0.0f, 0.62f);
            ScRibbon(TexBatch, S, E, P1, 1.8 * F, 0.12f, 1.0f, 0.04f, 0.92f);
            TexBatch.SetTexture(LaserFlareTexture);
            // A square in the plane across the beam, with sides of 2 * H. It does not turn to the
            // camera, so it looks thin from the side. Start and end share the texture set just
            // before.
            const auto Flare = [&](const Vec3D& C, double H, float Alpha) {
                const Vec3D A = ScScaled(P1, H), B = ScScaled(P2, H);
                TexBatch.Color(0.55f, 1.0f, 0.42f, Alpha);
                TexBatch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
                ScQuad(TexBatch, C - A - B, C + A - B, C + A + B, C - A + B);
                TexBatch.End();
            };
            Flare(S, 16.0 * F, 1.0f);
            Flare(S, 28.0 * F, 0.38f);
            Flare(E, 11.0 * F, 0.72f);
            // State is set outright here, not restored: depth writing on and blending off is what
            // the following bodies need to draw as solid.
            TexBatch.SetTexture(0);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }

    // Corak and its laser.
    const VehicleUnit& Corak = EscortVehicles[1];
    DrawEscort(Corak, CorakAssetLoader, bCorakModelLoaded, 28.0f, &CorakAnimation);
    if (bCorakModelLoaded && CorakLaserUntilSeconds > Now) {
        // The gun sits 8 units to the side. At a yaw of 0, firing left gives an offset of (-8, 18,
        // 0); the side axis (cos, -sin) turns with the hull.
        const double Side = bCorakFireLeft ? -8.0 : 8.0;
        const double Yaw = double(Corak.YawDeg) * kScenePi / 180.0;
        const Vec3D Gun(Corak.Position.X + std::cos(Yaw) * Side, Corak.Position.Y + 18.0,
                        Corak.Position.Z - std::sin(Yaw) * Side);
        const Vec3D End(Corak.Target.X, Ground(Corak.Target.X, Corak.Target.Z) + 8.0, Corak.Target.Z);
        ScAdditive();
        // The same line twice, a broad red glow and a thin pale core. Widths are in pixels, so the
        // laser does not thin out with distance as the ribbons do.
        glLineWidth(5.0f);
        Batch.Color(1.0f, 0.0f, 0.0f, 0.9f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        ScVertex(Batch, Gun);
        ScVertex(Batch, End);
        Batch.End();
        glLineWidth(1.5f);
        Batch.Color(1.0f, 0.8f, 0.8f, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        ScVertex(Batch, Gun);
        ScVertex(Batch, End);
        Batch.End();
        glDisable(GL_BLEND);
    }

    // Krog and its beam.
    const float KrogScale = ScUnitScale(88.0f, KrogAssetLoader.Model().Radius);
    // There is no proxy for this unit: without its model or a ready renderer, no body is drawn.
    if (bKrogModelLoaded && Pass.bReady) {
        const unsigned Texture = KrogAssetLoader.DiffuseTexture();
        Pass.Surface(Texture, kScKrogColour);
        Body.AnimatedPieces(Cache.For(KrogAssetLoader), KrogAssetLoader.Model().RootPiece, KrogAnimation,
                            ScHullMatrix(KrogVehicle, KrogScale));
        Pass.EndSurface(Texture);
    }
    // Depends on the timer alone, not on a loaded model, so the beam can show without a body.
    if (KrogBeamUntilSeconds > Now) {
        const VehicleUnit& Krog = KrogVehicle;
        const Vec3D N = SpringMap.GetTerrainNormal(float(Krog.Position.X), float(Krog.Position.Z));
        const double Yaw = double(Krog.YawDeg) * kScenePi / 180.0;
        const Vec3D H(std::sin(Yaw), 0.0, std::cos(Yaw));
        // Builds a frame on the slope: the heading minus its part along the normal lies in the
        // ground plane. On level ground H * N is 0 and Fw is the heading itself; if nothing is
        // left, +Z takes over.
        Vec3D Fw = H - ScScaled(N, H * N);
        const double FwLength = ScLength(Fw);
        Fw = FwLength > 1e-6 ? ScScaled(Fw, 1.0 / FwLength) : Vec3D(0.0, 0.0, 1.0);
        // With N = (0,1,0) and Fw = (0,0,1) this gives +X, so Sd, N and Fw match the model's X, Y
        // and Z in the mapping of the eye position below.
        Vec3D Sd = N ^ Fw;
        const double SdLength = ScLength(Sd);
        Sd = SdLength > 1e-6 ? ScScaled(Sd, 1.0 / SdLength) : Vec3D(1.0, 0.0, 0.0);
        // Fallback start, 42 along the ground normal, kept if no eyeflare piece is found or its
        // position is rejected.
        Vec3D Start = Krog.Position + ScScaled(N, 42.0);
        for (const S3OPieceAnimationState& State : KrogAnimation.Pieces()) {
            if (State.Name != "eyeflare")
                continue;
            // The translation part of the piece's matrix, in model units. It is accepted only
            // within 1.5 model radii of the origin: with a radius of 60, a point 100 away is
            // rejected and the fallback stays. An accepted point is scaled and laid along Sd, N
            // and Fw.
            const double LX = State.FinalWorldTransform[12], LY = State.FinalWorldTransform[13],
                         LZ = State.FinalWorldTransform[14];
            if (std::sqrt(LX * LX + LY * LY + LZ * LZ) <= 1.5 * double(KrogAssetLoader.Model().Radius))
                Start = Krog.Position + ScScaled(ScScaled(Sd, LX) + ScScaled(N, LY) + ScScaled(Fw, LZ), KrogScale);
            // Only the first piece of that name counts, even if its position was rejected.
            break;
        }
        const Vec3D End(Krog.Target.X, Ground(Krog.Target.X, Krog.Target.Z) + 12.0, Krog.Target.Z);
        const Vec3D Span = End - Start;
        const double Length = ScLength(Span);
        // A zero direction stands for a span that is too short; the test on Length below then
        // keeps the beam from being drawn.
        const Vec3D D = Length > 0.0001 ? ScScaled(Span, 1.0 / Length) : Vec3D(0.0, 0.0, 0.0);
        // Sideways is taken from the ground normal here, not from the world's vertical. A beam
        // parallel to the normal gives a zero product, and then no beam is drawn.
        Vec3D Q1 = N ^ D;
        const double Q1Length = ScLength(Q1);
        if (Length > 0.0001 && Q1Length > 0.0001) {
            Q1 = ScScaled(Q1, 1.0 / Q1Length);
            Vec3D Q2 = D ^ Q1;
            Q2 = ScScaled(Q2, 1.0 / std::max(ScLength(Q2), 1e-9));
            // Flicker between 0.72 and 1.0, with a period of about 224 ms.
            const double F = std::sin(double(Ticks) * 0.028) * 0.14 + 0.86;
            // Read before ScAdditive and glDepthMask change them; both are put back at the end of
            // the block.
            const bool bBlendWasOn = glIsEnabled(GL_BLEND), bDepthMaskWas = ScDepthMask();
            ScAdditive();
            glDepthMask(GL_FALSE);
            TexBatch.SetTexture(KrogBeamTexture);
            ScRibbon(TexBatch, Start, End, Q1, 7.5 * F, 0.16f, 0.28f, 1.0f, 0.75f);
            ScRibbon(TexBatch, Start, End, Q2, 7.5 * F, 0.16f, 0.28f, 1.0f, 0.75f);
            ScRibbon(TexBatch, Start, End, Q1, 2.0 * F, 0.72f, 0.86f, 1.0f, 1.0f);
            TexBatch.SetTexture(0);
            // Lines laid over the ribbons. Their width is in pixels, from about 8.6 to 12, so the
            // core stays visible from afar, where the ribbons shrink.
            glLineWidth(float(12.0 * F));
            Batch.Color(0.08f, 0.2f, 1.0f, 0.88f);
            Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
            ScVertex(Batch, Start);
            ScVertex(Batch, End);
            Batch.End();
            glLineWidth(float(3.0 * F));
            Batch.Color(0.82f, 0.92f, 1.0f, 1.0f);
            Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
            ScVertex(Batch, Start);
            ScVertex(Batch, End);
            Batch.End();
            ScPoint(TexBatch, End, float(22.0 * F), 0.35f, 0.55f, 1.0f, 1.0f);
            // Puts depth writing back as it was found. The blend function is not part of this and
            // stays additive.
            glDepthMask(bDepthMaskWas ? GL_TRUE : GL_FALSE);
            if (!bBlendWasOn)
                glDisable(GL_BLEND);
        }
    }

    // Pyro: its wreck is not drawn.
    if (!PyroVehicle.bDestroyed) {
        const float Scale = ScUnitScale(30.0f, PyroAssetLoader.Model().Radius);
        // Computed ahead of the choice because model and proxy share it.
        const ScMatrix Hull = ScHullMatrix(PyroVehicle, Scale);
        if (bPyroModelLoaded && Pass.bReady) {
            const unsigned Texture = PyroAssetLoader.DiffuseTexture();
            Pass.Surface(Texture, kScPyroColour);
            Body.Flat(PyroAssetLoader, Hull);
            Pass.EndSurface(Texture);
        } else {
            ScProxy(Batch, Hull, kScProxyC, 3, kScPyroColour);
        }
    }

    // Placed after the bodies because the flames are blended over the colours already there and
    // are hidden by the depth those bodies wrote.
    RenderFlamethrowerEffects();

    // ---- Overlays ----
    const std::vector<const VehicleUnit*> Units = GetControllableVehicles();
    const auto Palette = [&](std::size_t I, float Alpha) {
        const float* C = kScPalette[I % 4];
        Batch.Color(C[0], C[1], C[2], Alpha);
    };
    for (std::size_t I = 0; I < Units.size(); ++I) {
        const VehicleUnit& Unit = *Units[I];
        const double X = Unit.Position.X, Z = Unit.Position.Z;
        // The lift keeps the ring from flickering against the terrain. The height is taken once,
        // at the centre, so the ring is level and can dip into a slope.
        const double G = Ground(X, Z) + 0.45;
        glLineWidth(2.0f);
        Palette(I, 1.0f);
        ScRing(Batch, X, G, Z, Unit.Radius, 32);

        // Three vectors from the centre, stacked 0.6 apart so they stay readable when they point
        // the same way. Velocity is shortened to 0.35, so a speed of 20 draws 7 units; the drive
        // direction has a length tied to the unit's radius instead.
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        Batch.Color(0.15f, 1.0f, 0.25f, 1.0f);
        ScVertex(Batch, Vec3D(X, G + 0.6, Z));
        ScVertex(Batch, Vec3D(X + 0.35 * Unit.Velocity.X, G + 0.6, Z + 0.35 * Unit.Velocity.Z));
        Batch.Color(1.0f, 0.25f, 0.16f, 1.0f);
        ScVertex(Batch, Vec3D(X, G + 1.2, Z));
        ScVertex(Batch, Vec3D(X + 0.55 * Unit.ExternalVelocity.X, G + 1.2, Z + 0.55 * Unit.ExternalVelocity.Z));
        Batch.Color(0.35f, 0.7f, 1.0f, 1.0f);
        const double Reach = 1.8 * double(Unit.Radius);
        ScVertex(Batch, Vec3D(X, G + 1.8, Z));
        ScVertex(Batch, Vec3D(X + Reach * Unit.DriveDirection.X, G + 1.8, Z + Reach * Unit.DriveDirection.Z));
        Batch.End();

        // Changes the batch's current colour and does not restore it; whatever is drawn next sets
        // its own.
        const auto GoalMarker = [&](const Vec3D& T, float R, float Gr, float B) {
            const double Ht = Ground(T.X, T.Z) + 1.4;
            Batch.Color(R, Gr, B, 1.0f);
            Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
            ScVertex(Batch, Vec3D(X, G + 2.4, Z));
            ScVertex(Batch, Vec3D(T.X, Ht, T.Z));
            Batch.End();
            ScRing(Batch, T.X, Ht, T.Z, 5.0, 16);
        };
        if (Unit.bHasDetourTarget) {
            GoalMarker(Unit.DetourTarget, 0.2f, 1.0f, 1.0f);
            Batch.Color(0.2f, 1.0f, 1.0f, 1.0f);
            Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
            // Runs from the unit over the detour target and on through the waypoints. The strip
            // lies slightly higher than the marker's line to the same target, so the two do not
            // coincide.
            ScVertex(Batch, Vec3D(X, G + 2.8, Z));
            ScVertex(Batch, Vec3D(Unit.DetourTarget.X, Ground(Unit.DetourTarget.X, Unit.DetourTarget.Z) + 1.8,
                                  Unit.DetourTarget.Z));
            for (const Vec3D& W : Unit.DetourWaypoints)
                ScVertex(Batch, Vec3D(W.X, Ground(W.X, W.Z) + 1.8, W.Z));
            Batch.End();
        }
        if (Unit.bHasYieldTarget)
            GoalMarker(Unit.YieldTarget, 1.0f, 0.35f, 0.1f);
    }

    // Points k = 0 .. N of a leg split into parts no longer than the map's step, each at its
    // terrain height + Lift.
    const double Step = std::max(1.25 * double(SpringMap.GetMap().SquareSize), 8.0);
    // Emits vertices only; the caller owns Begin and End. With a step of 10, a leg of 25 gives N =
    // 3 and four points. A leg of length 0 still gives N = 1, which avoids a division by zero. The
    // heights of A and B are not used.
    const auto Leg = [&](const Vec3D& A, const Vec3D& B, double Lift) {
        const double Horizontal = std::hypot(B.X - A.X, B.Z - A.Z);
        const int N = std::max(1, int(std::ceil(Horizontal / Step)));
        for (int K = 0; K <= N; ++K) {
            const double F = double(K) / double(N);
            const double PX = A.X + (B.X - A.X) * F, PZ = A.Z + (B.Z - A.Z) * F;
            ScVertex(Batch, Vec3D(PX, Ground(PX, PZ) + Lift, PZ));
        }
    };

    if (bFormationOrderDragging && FormationOrderWorldPath.size() >= 2) {
        glLineWidth(3.0f);
        Batch.Color(1.0f, 0.88f, 0.12f, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        // Takes the path in pairs, 0 with 1, 2 with 3. In a path of five points the last one has
        // no partner and shows only as a point.
        for (std::size_t I = 1; I < FormationOrderWorldPath.size(); I += 2)
            Leg(FormationOrderWorldPath[I - 1], FormationOrderWorldPath[I], 2.6);
        Batch.End();
        for (const Vec3D& P : FormationOrderWorldPath)
            ScPoint(TexBatch, Vec3D(P.X, Ground(P.X, P.Z) + 3.1, P.Z), 5.0f, 0.2f, 0.95f, 1.0f, 1.0f);
    }

    // Routes and target markers of the selected units; wrecks cannot be selected.
    for (std::size_t I = 0; I < Units.size(); ++I) {
        const VehicleUnit& Unit = *Units[I];
        if (!Unit.bHasTarget || I >= SelectedVehicles.size() || !SelectedVehicles[I] || Unit.bDestroyed)
            continue;
        // While the flamethrower is active, Pyro's route and target marker are left out; its
        // selection ring still shows.
        if (&Unit == &PyroVehicle && PyroFlamethrower.IsActive())
            continue;
        glLineWidth(2.0f);
        Palette(I, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
        // The whole route is one strip. Each leg starts on the point where the last one ended,
        // which repeats a vertex but adds no visible line.
        Leg(Unit.Position, Unit.Target, 1.8);
        Vec3D From = Unit.Target;
        for (const Vec3D& W : Unit.WaypointQueue) {
            Leg(From, W, 1.8);
            From = W;
        }
        Batch.End();

        const Vec3D& T = Unit.Target;
        const double H = Ground(T.X, T.Z) + 0.8;
        // Marker sizes follow the radius with a lower limit. A radius of 20 gives a stem of 23 and
        // an arm of 7.6; a radius of 10 would give 11.5 and 3.8 and is raised to 13 and 5.
        const double Stem = std::max(1.15 * double(Unit.Radius), 13.0);
        const double Arm = std::max(0.38 * double(Unit.Radius), 5.0);
        const double Cross = H + 0.64 * Stem;
        glLineWidth(2.2f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        ScVertex(Batch, Vec3D(T.X, H, T.Z));
        ScVertex(Batch, Vec3D(T.X, H + Stem, T.Z));
        ScVertex(Batch, Vec3D(T.X - Arm, Cross, T.Z));
        ScVertex(Batch, Vec3D(T.X + Arm, Cross, T.Z));
        ScVertex(Batch, Vec3D(T.X, Cross, T.Z - Arm));
        ScVertex(Batch, Vec3D(T.X, Cross, T.Z + Arm));
        Batch.End();
        ScRing(Batch, T.X, H, T.Z, Arm, 24);
    }

    // Selection rings through the terrain.
    {
        // The enclosing braces end its lifetime, so the depth test is back before the obstacle
        // rings are drawn.
        const ScDepthOff DepthOff;
        glLineWidth(1.5f);
        Batch.Color(0.24f, 0.9f, 0.82f, 1.0f);
        for (std::size_t I = 0; I < Units.size() && I < SelectedVehicles.size(); ++I) {
            const VehicleUnit& Unit = *Units[I];
            if (!SelectedVehicles[I] || Unit.bDestroyed)
                continue;
            // At 0.82 of the radius, this ring lies inside the coloured ring drawn above at the
            // full radius, so both remain visible.
            ScRing(Batch, Unit.Position.X, Ground(Unit.Position.X, Unit.Position.Z) + 0.7, Unit.Position.Z,
                   0.82 * double(Unit.Radius), 32);
        }
    }

    glLineWidth(2.0f);
    for (const VehicleObstacle& Obstacle : VehicleObstacles) {
        // Health is read on a scale of 100 and clamped, so the green part goes from 0.53 at full
        // health through 0.355 at half to 0.18 at none.
        const float T = std::clamp(Obstacle.Health / 100.0f, 0.0f, 1.0f);
        Batch.Color(1.0f, 0.18f + 0.35f * T, 0.12f, 1.0f);
        ScRing(Batch, Obstacle.Position.X, Ground(Obstacle.Position.X, Obstacle.Position.Z) + 0.5,
               Obstacle.Position.Z, Obstacle.Radius, 32);
    }
}

// ---- Shots, impacts and flames ----

void GLViewport::RenderPlasmaProjectiles() const
{
    using namespace ScVecOps;
    // Nothing to draw: leaves before any GL state is touched.
    if (PlasmaProjectiles.empty() && KrogPlasmaProjectiles.empty() && PlasmaImpacts.empty())
        return;
    ImmediateBatch& Batch = GetViewportImmBatch();
    ImmediateTexBatch& TexBatch = GetViewportImmTexBatch();
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    ScAdditive();
    TexBatch.SetTexture(PlasmaSpriteTexture);

    // Quads of half size S round C: in the XY plane, or in the XZ plane at C's height.
    const auto QuadXY = [&](const Vec3D& C, double S) {
        TexBatch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
        ScQuad(TexBatch, Vec3D(C.X - S, C.Y - S, C.Z), Vec3D(C.X + S, C.Y - S, C.Z), Vec3D(C.X + S, C.Y + S, C.Z),
               Vec3D(C.X - S, C.Y + S, C.Z));
        TexBatch.End();
    };
    const auto QuadXZ = [&](const Vec3D& C, double S) {
        TexBatch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
        ScQuad(TexBatch, Vec3D(C.X - S, C.Y, C.Z - S), Vec3D(C.X + S, C.Y, C.Z - S), Vec3D(C.X + S, C.Y, C.Z + S),
               Vec3D(C.X - S, C.Y, C.Z + S));
        TexBatch.End();
    };
    // Points are untextured; the sprite texture comes back for the next quad.
    const auto Point = [&](const Vec3D& P, float Pixels, float R, float G, float B, float A) {
        ScPoint(TexBatch, P, Pixels, R, G, B, A);
        TexBatch.SetTexture(PlasmaSpriteTexture);
    };

    for (const PlasmaProjectile& Shot : PlasmaProjectiles) {
        // Half size pulsing between 11 and 19, driven by the shot's own age, so shots fired at
        // different times do not pulse together. The two crossed quads give it body from the side
        // and from above.
        const double S = 15.0 + 4.0 * std::sin(12.0 * double(Shot.Age));
        TexBatch.Color(1.0f, 0.78f, 0.12f, 0.96f);
        QuadXY(Shot.Position, S);
        TexBatch.Color(1.0f, 0.38f, 0.03f, 0.62f);
        QuadXZ(Shot.Position, S);
        Point(Shot.Position, 8.0f, 1.0f, 0.96f, 0.62f, 0.95f);
    }
    for (const KrogPlasmaProjectile& Shot : KrogPlasmaProjectiles) {
        TexBatch.Color(1.0f, 0.75f, 0.25f, 0.94f);
        QuadXY(Shot.Position, 4.0);
        Point(Shot.Position, 7.0f, 1.0f, 0.94f, 0.62f, 1.0f);
        const double Speed = ScLength(Shot.Velocity);
        // A shot without speed has no direction to trail along, so it gets no trail. Otherwise
        // four points follow at 4, 8, 12 and 16 units behind, fading from 0.72 to 0.18.
        if (Speed > 0.0001) {
            const Vec3D Back = ScScaled(Shot.Velocity, -1.0 / Speed);
            static constexpr float kTrailAlpha[4] = {0.72f, 0.36f, 0.24f, 0.18f};
            for (int K = 0; K < 4; ++K)
                Point(Shot.Position + ScScaled(Back, 4.0 * (K + 1)), 4.0f, 1.0f, 0.56f, 0.12f, kTrailAlpha[K]);
        }
    }
    // Impacts come after both kinds of shot because they replace the sprite texture that the quads
    // above rely on.
    for (const PlasmaImpact& Impact : PlasmaImpacts) {
        // Progress from 0 to 1 over 0.65 of age. Halfway, at 0.325, the burst has a half size of
        // 41 and an alpha of 0.475; at 1 the alpha is 0, so an impact kept longer adds nothing.
        const double T = std::clamp(double(Impact.Age) / 0.65, 0.0, 1.0);
        const Vec3D C(Impact.Position.X, Impact.Position.Y + 0.9, Impact.Position.Z);
        if (KrogPlasmaImpactTexture != 0) {
            TexBatch.SetTexture(KrogPlasmaImpactTexture);
            TexBatch.Color(1.0f, 0.66f, 0.16f, float(0.95 * (1.0 - T)));
            QuadXZ(C, 18.0 + 46.0 * T);
        }
        if (KrogPlasmaImpactRingTexture != 0) {
            TexBatch.SetTexture(KrogPlasmaImpactRingTexture);
            TexBatch.Color(1.0f, 0.42f, 0.05f, float(0.78 * (1.0 - T)));
            // Raised by 0.08 so that the ring does not share a plane with the burst below it.
            QuadXZ(Vec3D(C.X, C.Y + 0.08, C.Z), 12.0 + 52.0 * T);
        }
        // Only when both textures are missing does a plain line ring take over; with one of them
        // loaded, that layer is drawn alone.
        if (KrogPlasmaImpactTexture == 0 && KrogPlasmaImpactRingTexture == 0) {
            glLineWidth(3.0f);
            Batch.Color(1.0f, float(0.3 + 0.55 * (1.0 - T)), 0.04f, float(1.0 - T));
            ScRing(Batch, C.X, C.Y, C.Z, 12.0 + 52.0 * T, 28);
        }
    }

    TexBatch.SetTexture(0);
    // The function is set to ordinary alpha blending even if blending was on at entry; only the on
    // or off state is restored to what it was.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
}

void GLViewport::RenderFlamethrowerEffects() const
{
    using namespace ScVecOps;
    if (!PyroFlamethrower.IsActive())
        return;
    // Saved before the changes below. The early exit and the normal end both go through Restore,
    // so neither path leaves depth writing off.
    const bool bBlendWasOn = glIsEnabled(GL_BLEND), bDepthMaskWas = ScDepthMask();
    const auto Restore = [&] {
        glDepthMask(bDepthMaskWas ? GL_TRUE : GL_FALSE);
        if (!bBlendWasOn)
            glDisable(GL_BLEND);
    };
    ScAdditive();
    glDepthMask(GL_FALSE);
    const Vec3D Muzzle = PyroFlamethrower.Muzzle();
    const Vec3D D = PyroFlamethrower.Endpoint() - Muzzle;
    const double L = ScLength(D);
    // Muzzle and endpoint coincide: there is no direction for the jet, and the division below
    // would fail.
    if (L <= 0.0001) {
        Restore();
        return;
    }
    const Vec3D U = ScScaled(D, 1.0 / L);
    const double Flat = std::hypot(U.X, U.Z);
    // Horizontal axis at right angles to the jet, along which the sprites sway; a vertical jet
    // uses X.
    const Vec3D Lat = Flat > 0.0001 ? Vec3D(-U.Z / Flat, 0.0, U.X / Flat) : Vec3D(1.0, 0.0, 0.0);

    const std::uint64_t Ticks = sdl_compat::SDL_GetTicks();
    const double Tm = double(Ticks) / 1000.0;
    const float Yc = float((OrbitYawDeg + (bAutoRotateSpringMap ? Tm * RotationSpeedDegPerSec : 0.0)) * kScenePi / 180.0);
    const float Pc = float(OrbitPitchDeg * kScenePi / 180.0);
    // Right and up axes that turn the sprites to the orbit angles. At yaw 0 and pitch 0 they are
    // +X and +Y; at a pitch of 90 degrees up becomes -Z. They are perpendicular unit vectors at
    // any angles, so the sprites stay square.
    const Vec3D R(std::cos(Yc), 0.0f, std::sin(Yc));
    const Vec3D Up(std::sin(Yc) * std::sin(Pc), std::cos(Pc), -std::cos(Yc) * std::sin(Pc));

    ImmediateTexBatch& TexBatch = GetViewportImmTexBatch();
    TexBatch.SetTexture(FlameSpriteTexture);
    const FlamethrowerWeaponDef& Def = PyroFlamethrower.Definition();
    // A rate of 80 gives 38 sprites, 50 gives 24, and 200 would give 96 and is cut to 56. This
    // bounds the cost of a frame.
    const int N = std::clamp(int(std::lround(double(Def.ParticleRate) * 0.48)), 24, 56);
    TexBatch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
    for (int I = 0; I < N; ++I) {
        // No particle is stored: position along the jet is a pure function of index and time. The
        // golden-ratio step spreads the sprites evenly without visible rows, and each runs from
        // muzzle to end 2.85 times a second. F wraps from just under 1 to 0.
        const double Phase = double(I) * 0.61803398875 + Tm * 2.85;
        const double F = Phase - std::floor(Phase);
        const double Rd = double(Def.StartRadius) + double(Def.EndRadius - Def.StartRadius) * F;
        const Vec3D Base = Muzzle + ScScaled(D, F);
        // The flame curls upwards with the square of the distance: 2.25 halfway and 9 at the end,
        // so it leaves the muzzle straight.
        const double Rise = 9.0 * F * F;
        const float A0 = float(0.96 - 0.68 * F);
        // Two layers per particle: the first is large and stays near the axis, the second is
        // smaller, swings wider, sits higher and has 0.48 of the alpha. Different turning speeds
        // keep them from moving in step.
        for (int J = 0; J < 2; ++J) {
            const double Ang = (11.0 + 3.0 * J) * Tm + (4.19 + 0.91 * J) * double(I);
            const double V = Rd * std::sin(Ang) * (J == 0 ? 0.24 : 0.58);
            const double S = (J == 0 ? 0.66 + 0.12 * std::cos(Ang) : 0.36 + 0.1 * std::cos(Ang)) * Rd;
            const Vec3D C = Base + ScScaled(Lat, V) + Vec3D(0.0, Rise + (J == 0 ? 0.0 : 0.22 * S), 0.0);
            // Green falls from 0.96 to 0.34 along the jet and blue fades out, so the flame goes
            // from yellow to orange red.
            TexBatch.Color(1.0f, float(0.96 - 0.62 * F), float(0.08 * (1.0 - F)), J == 0 ? A0 : 0.48f * A0);
            const Vec3D SR = ScScaled(R, S), SU = ScScaled(Up, S);
            ScQuad(TexBatch, C - SR - SU, C + SR - SU, C + SR + SU, C - SR + SU);
        }
    }
    // All sprites go out in a single draw, at most 56 * 2 quads or 672 vertices, which is why the
    // colour is set between Begin and End.
    TexBatch.End();
    TexBatch.SetTexture(0);
    ScPoint(TexBatch, Muzzle, 18.0f, 1.0f, 0.92f, 0.48f, 1.0f);
    Restore();
}

// ---- Aircraft ----

void GLViewport::RenderSpringAircraft() const
{
    ImmediateBatch& Batch = GetViewportImmBatch();
    ImmediateTexBatch& TexBatch = GetViewportImmTexBatch();
    // Same idea as ScUnitScale but with a lower limit of 0.08, so very large aircraft models are
    // shrunk less.
    const float ModelScale = std::clamp(38.0f / std::max(1.0f, AirUnitAssetLoader.Model().Radius), 0.08f, 1.2f);
    const unsigned Texture = AirUnitAssetLoader.DiffuseTexture();
    // An aircraft model without a texture counts as missing and is replaced by the simple shape,
    // unlike the ground units, which fall back to a colour.
    const bool bModel = bAirUnitModelLoaded && Texture != 0;
    const auto Ground = [this](double X, double Z) { return double(SpringMap.GetTerrainHeight(float(X), float(Z))); };
    if (bModel && !SceneMeshes)
        SceneMeshes = std::make_shared<SceneMeshCache>();
    // Stays empty without a model, so the shared renderer is not set up for nothing.
    std::optional<ScBodyPass> Pass;
    if (bModel)
        Pass.emplace(FrameCamera);

    for (const auto& Slot : AirSimulation.Units()) {
        if (!Slot)
            continue;
        const AircraftComponent& Craft = Slot->Aircraft;
        // A speed of 60 with a maximum of 120 gives 0.5. The floor of 1 protects against a maximum
        // of 0.
        const float Throttle = std::clamp(Craft.Speed / std::max(1.0f, Craft.MaxSpeed), 0.0f, 1.0f);
        const Quat& Q = Craft.Orientation;
        const float W = Q.w, X = Q.x, Y = Q.y, Z = Q.z;
        // Rotation matrix of the quaternion in column-major order, without scale or position,
        // since the exhaust receives those separately. The formula holds for a unit quaternion.
        const float Orientation[16] = {1 - 2 * (Y * Y + Z * Z), 2 * (X * Y + W * Z), 2 * (X * Z - W * Y), 0,
                                       2 * (X * Y - W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z + W * X), 0,
                                       2 * (X * Z + W * Y), 2 * (Y * Z - W * X), 1 - 2 * (X * X + Y * Y), 0,
                                       0, 0, 0, 1};
        ScMatrix M;
        ScTranslate(M, Craft.Position.X, Craft.Position.Y, Craft.Position.Z);
        // Converts the quaternion to axis and angle for ScRotate. With W and the vector length
        // both 0.7071, atan2 gives 45 degrees and the angle is 90. The vector part is divided by
        // its length because ScRotate needs a unit axis; near zero there is no rotation and no
        // usable axis, so the call is skipped.
        const double VLength = std::sqrt(double(X) * X + double(Y) * Y + double(Z) * Z);
        if (VLength > 1e-6)
            ScRotate(M, 2.0 * std::atan2(VLength, double(W)) * 180.0 / kScenePi, X / VLength, Y / VLength,
                     Z / VLength);
        ScScale(M, ModelScale);

        bool bDrawn = false;
        if (Pass && Pass->bReady) {
            static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
            Pass->Surface(Texture, kWhite);
            const auto& Built = SceneMeshes->FlatMesh(AirUnitAssetLoader);
            Pass->Draw(M, Built.Vertices, Built.Indices);
            Pass->EndSurface(Texture);
            bDrawn = true;
        }
        if (!bDrawn) {
            // Nose towards +Z: fuselage, then the two wings.
            static constexpr float kShape[9][3] = {{0, 0, 16},   {-3, 1.5f, -10}, {3, 1.5f, -10},
                                                   {0, 0.4f, 6}, {-18, 0, -5},    {0, 0, -8},
                                                   {0, 0.4f, 6}, {0, 0, -8},      {18, 0, -5}};
            Batch.Color(0.78f, 0.92f, 1.0f, 1.0f);
            Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
            for (const auto& C : kShape)
                ScVertex(Batch, ScApply(M, C[0], C[1], C[2]));
            Batch.End();
        }
        // Runs for the model and for the simple shape alike, with the same scale, so the flames
        // fit either.
        JetExhausts.Render(Slot->ExhaustConfig, Craft.Position, Orientation, ModelScale, Throttle, true);
    }

    if (!bSelectedAirUnit)
        return;
    for (const auto& Slot : AirSimulation.Units()) {
        if (!Slot)
            continue;
        const std::vector<Vec3D>& Points = Slot->Flight.Navigator.Points;
        // An empty Points must be skipped before the next lines: Count - 1 is unsigned and would
        // wrap to a huge index.
        if (Slot->ActiveCommand.Points.empty() || Points.empty())
            continue;
        const std::size_t Count = Points.size();
        // The current index may lie past the end, for instance 5 with five points; it is then held
        // at the last one, 4.
        const std::size_t First = std::min(Slot->Aircraft.CurrentWaypointIndex, Count - 1);
        glLineWidth(2.2f);
        Batch.Color(0.2f, 0.88f, 1.0f, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::LineStrip);
        ScVertex(Batch, Slot->Aircraft.Position);
        ScVertex(Batch, Points[First]);
        // A patrol is drawn as a closed loop. With four points and First = 2, the strip visits 2,
        // 3, 0, 1 and 2 again. Other commands run from First to the last point, so waypoints
        // already passed get no line.
        if (Slot->ActiveCommand.Type == AirCommandType::Patrol)
            for (std::size_t I = 1; I <= Count; ++I)
                ScVertex(Batch, Points[(First + I) % Count]);
        else
            for (std::size_t I = First + 1; I < Count; ++I)
                ScVertex(Batch, Points[I]);
        Batch.End();
        // The current waypoint is left out here and drawn larger and in orange below.
        for (std::size_t I = 0; I < Count; ++I)
            if (I != First)
                ScPoint(TexBatch, Points[I], 5.0f, 0.2f, 0.88f, 1.0f, 1.0f);
        ScPoint(TexBatch, Points[First], 8.0f, 1.0f, 0.68f, 0.16f, 1.0f);
        glLineWidth(1.4f);
        Batch.Color(1.0f, 0.68f, 0.16f, 1.0f);
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        // An upright line from the terrain to each waypoint shows its height; the rings at the
        // foot need their own loop because ScRing calls Begin itself.
        for (const Vec3D& P : Points) {
            ScVertex(Batch, Vec3D(P.X, Ground(P.X, P.Z) + 0.8, P.Z));
            ScVertex(Batch, P);
        }
        Batch.End();
        for (const Vec3D& P : Points)
            ScRing(Batch, P.X, Ground(P.X, P.Z) + 0.8, P.Z, 8.0, 20);
    }

    // Lives until the end of the function, so the rings round the aircraft show through terrain
    // and models. They lie level at the aircraft's own height, not on the ground.
    const ScDepthOff DepthOff;
    glLineWidth(1.8f);
    Batch.Color(0.24f, 0.9f, 0.82f, 1.0f);
    for (const auto& Slot : AirSimulation.Units())
        if (Slot)
            ScRing(Batch, Slot->Aircraft.Position.X, Slot->Aircraft.Position.Y, Slot->Aircraft.Position.Z, 18.0, 32);
}
