/*
 * Draws a loaded GLB model through the CoreMeshRenderer that GetMeshRenderer returns. The public
 * render calls check their arguments and meet in RenderInternal, which saves the caller's GL
 * state, sets matrices and lights, draws the primitives with their materials, adds an optional
 * wireframe pass, then resets the renderer and restores the state. ReadyMeshRenderer initialises
 * the renderer on first use and registers the hook that destroys it. Preparing and invalidating
 * cached meshes use the same vertex and index arrays as drawing, so a model's arrays must stay
 * unchanged between these calls. A current GL context is needed throughout.
 */
#include "mesh/glbrenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "mesh/glbimporter.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};

float Clamp01(float Value)
{
    return std::clamp(Value, 0.0f, 1.0f);
}

// The renderer keeps its settings between draws, so a studio environment set earlier would
// otherwise still light a model that shouldn't have one.
void SetNeutralEnvironment(CoreMeshRenderer& R)
{
    R.SetEnvironment(kBlack, kBlack, kBlack, 0.0f);
}

// The caller's GL state that a render changes, saved before and put back after.
struct SavedGLState
{
    GLboolean bCull = GL_FALSE, bDepthTest = GL_FALSE, bBlend = GL_FALSE, bSRGB = GL_FALSE;
    GLboolean DepthMask = GL_TRUE;
    GLint FrontFace = GL_CCW;
    GLint PolygonMode[2] = {GL_FILL, GL_FILL};
    GLint BlendSrc = GL_ONE, BlendDst = GL_ZERO;
    GLint BlendSrcAlpha = GL_ONE, BlendDstAlpha = GL_ZERO; // glBlendFunc sets these too
    GLint ActiveUnit = GL_TEXTURE0;
    // The 2D textures bound to units 0 to 4. Code that makes a render touch a further unit must
    // extend this array and both loops.
    GLint Textures[5] = {};
    GLfloat LineWidth = 1.0f;

    void Save()
    {
        bCull = glIsEnabled(GL_CULL_FACE);
        bDepthTest = glIsEnabled(GL_DEPTH_TEST);
        bBlend = glIsEnabled(GL_BLEND);
        bSRGB = glIsEnabled(GL_FRAMEBUFFER_SRGB);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthMask);
        glGetIntegerv(GL_FRONT_FACE, &FrontFace);
        // Compatibility contexts return two values, front and back, so the array needs two
        // elements even though only the first is restored.
        glGetIntegerv(GL_POLYGON_MODE, PolygonMode);
        glGetIntegerv(GL_BLEND_SRC_RGB, &BlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &BlendDst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &BlendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &BlendDstAlpha);
        // Must be read before the loop below, which changes the active unit in order to query each
        // binding. Restore likewise sets it only after its own loop.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &ActiveUnit);
        for (int Unit = 0; Unit < 5; ++Unit) {
            glActiveTexture(GL_TEXTURE0 + Unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &Textures[Unit]);
        }
        glGetFloatv(GL_LINE_WIDTH, &LineWidth);
    }

    void Restore() const
    {
        // Core profiles keep one polygon mode for both faces; the first value is the one set.
        glPolygonMode(GL_FRONT_AND_BACK, GLenum(PolygonMode[0]));
        glLineWidth(LineWidth);
        glFrontFace(GLenum(FrontFace));
        glBlendFuncSeparate(GLenum(BlendSrc), GLenum(BlendDst), GLenum(BlendSrcAlpha), GLenum(BlendDstAlpha));
        glDepthMask(DepthMask);
        Enable(GL_DEPTH_TEST, bDepthTest);
        Enable(GL_CULL_FACE, bCull);
        Enable(GL_BLEND, bBlend);
        for (int Unit = 0; Unit < 5; ++Unit) {
            glActiveTexture(GL_TEXTURE0 + Unit);
            glBindTexture(GL_TEXTURE_2D, GLuint(Textures[Unit]));
        }
        glActiveTexture(GLenum(ActiveUnit));
        Enable(GL_FRAMEBUFFER_SRGB, bSRGB);
    }

    static void Enable(GLenum Cap, GLboolean bOn)
    {
        if (bOn)
            glEnable(Cap);
        else
            glDisable(Cap);
    }
};

// Primitives without vertices or without indices are skipped everywhere, so a model with only
// vertex data draws nothing.
bool Drawable(const GLBPrimitive& P)
{
    return !P.Vertices.empty() && !P.Indices.empty();
}

// Reinterprets the importer's vertices without copying, which requires both vertex types to have
// the same size and field layout. A change to one must be matched in the other.
const CoreMeshRenderer::VertexWithTangent* AsVertices(const GLBPrimitive& P)
{
    return reinterpret_cast<const CoreMeshRenderer::VertexWithTangent*>(P.Vertices.data());
}

} // namespace

void SetStudioLighting(CoreMeshRenderer& Renderer)
{
    CoreMeshRenderer::Light Rig[3];
    // Three directional lights, of which only the first carries ambient light, so the base level
    // isn't added three times. All three have full white specular.
    const float Directions[3][3] = {{-0.45f, -0.65f, -0.55f}, {0.7f, -0.18f, 0.2f}, {-0.05f, 0.35f, 0.9f}};
    const float Ambients[3][3] = {{0.025f, 0.032f, 0.05f}, {0, 0, 0}, {0, 0, 0}};
    const float Diffuses[3][3] = {{1.0f, 0.94f, 0.86f}, {0.36f, 0.48f, 0.72f}, {0.48f, 0.54f, 0.68f}};
    for (int I = 0; I < 3; ++I)
        for (int C = 0; C < 3; ++C) {
            Rig[I].Direction[C] = Directions[I][C];
            Rig[I].Ambient[C] = Ambients[I][C];
            Rig[I].Diffuse[C] = Diffuses[I][C];
            Rig[I].Specular[C] = 1.0f;
        }
    Renderer.SetLights(Rig, 3);
    const float Top[3] = {0.22f, 0.30f, 0.46f};
    const float Horizon[3] = {0.62f, 0.70f, 0.86f};
    const float Bottom[3] = {0.035f, 0.045f, 0.075f};
    Renderer.SetEnvironment(Top, Horizon, Bottom, 1.5f);
}

void GLBRenderer::Render(const GLBImporter& Model)
{
    // With identity matrices the fitted model lands directly in clip space, where auto-fit's
    // largest extent of 2 spans -1 to 1.
    RenderWorld(Model, kIdentity, kIdentity, kIdentity, 1.0f);
}

void GLBRenderer::RenderWorld(const GLBImporter& Model, const float* ModelMatrix, const float* ViewMatrix,
                              const float* ProjectionMatrix, float Opacity)
{
    if (!Model.IsLoaded() || !ModelMatrix || !ViewMatrix || !ProjectionMatrix)
        return;
    RenderInternal(Model, ModelMatrix, ViewMatrix, ProjectionMatrix, Clamp01(Opacity), nullptr, 0, 0);
}

void GLBRenderer::RenderWorldInstanced(const GLBImporter& Model, const float* ModelMatrix,
                                       const float* InstanceMatrices, std::size_t InstanceCount,
                                       std::uint64_t InstanceRevision, const float* ViewMatrix,
                                       const float* ProjectionMatrix, float Opacity)
{
    // A count of 0 must be refused here: RenderInternal takes 0 as a request for a plain draw and
    // would show one copy instead of none.
    if (!Model.IsLoaded() || !ModelMatrix || !InstanceMatrices || InstanceCount == 0 || !ViewMatrix ||
        !ProjectionMatrix)
        return;
    RenderInternal(Model, ModelMatrix, ViewMatrix, ProjectionMatrix, Clamp01(Opacity), InstanceMatrices,
                   InstanceCount, InstanceRevision);
}

// Gives the scale and centre that bring the model's longest side to 2 * UniformScale around the
// origin. Bounds of 0 to 4 on the longest axis give a scale of 2 / 4 = 0.5 and a centre of 2, so 0
// maps to -1 and 4 to 1. Without auto-fit the centre stays at the origin.
void GLBRenderer::GetLocalFitTransform(const GLBImporter& Model, float& Scale, float (&Center)[3]) const
{
    Scale = UniformScale;
    Center[0] = Center[1] = Center[2] = 0.0f;
    if (!bAutoFitToUnit)
        return;
    float MaxExtent = 0.0f;
    for (int Axis = 2; Axis >= 0; --Axis)
        MaxExtent = std::max(MaxExtent, Model.BoundsMax[Axis] - Model.BoundsMin[Axis]);
    // A model whose bounds have practically no extent keeps the plain UniformScale, which avoids
    // dividing by zero.
    if (MaxExtent > 0.000001f)
        Scale = 2.0f / MaxExtent * UniformScale;
    for (int Axis = 0; Axis < 3; ++Axis)
        Center[Axis] = (Model.BoundsMin[Axis] + Model.BoundsMax[Axis]) * 0.5f;
}

bool ReadyMeshRenderer()
{
    CoreMeshRenderer& R = GetMeshRenderer();
    if (R.IsReady())
        return true;
    if (!R.Init())
        return false;
    // Reached only when Init has just succeeded, so calls made while the renderer is ready don't
    // add the hook again.
    GLReleaseHooks::Add(&GLBRenderer::ReleaseCurrentContextCache);
    return true;
}

void GLBRenderer::PrepareModelCache(const GLBImporter& Model)
{
    if (!Model.IsLoaded())
        return;
    if (!ReadyMeshRenderer())
        return;
    CoreMeshRenderer& R = GetMeshRenderer();
    for (const GLBPrimitive& P : Model.GetPrimitives())
        if (Drawable(P))
            R.PrepareIndexedModeWithTangents(AsVertices(P), std::uint32_t(P.Vertices.size()), P.Indices.data(),
                                             std::uint32_t(P.Indices.size()), P.bHasTangents);
}

// Meshes are identified by the addresses and sizes of their arrays, so call this while the model
// still holds the arrays it was drawn with, before they are freed or replaced.
void GLBRenderer::InvalidateModelCache(const GLBImporter& Model)
{
    CoreMeshRenderer& R = GetMeshRenderer();
    for (const GLBPrimitive& P : Model.GetPrimitives())
        if (Drawable(P))
            R.InvalidateMesh(P.Vertices.data(), std::uint32_t(P.Vertices.size()), P.Indices.data(),
                             std::uint32_t(P.Indices.size()));
}

void GLBRenderer::ReleaseCurrentContextCache()
{
    // Destroys the whole renderer, not the cache of one model.
    GetMeshRenderer().Destroy();
}

std::uint32_t GLBRenderer::ModeToGL(int GltfMode)
{
    // glTF modes 0..6 are the GL enumerants of the same number.
    return GltfMode >= 0 && GltfMode <= 6 ? std::uint32_t(GltfMode) : GL_TRIANGLES;
}

void GLBRenderer::RenderInternal(const GLBImporter& Model, const float* ModelMatrix, const float* ViewMatrix,
                                 const float* ProjectionMatrix, float Opacity, const float* InstanceMatrices,
                                 std::size_t InstanceCount, std::uint64_t InstanceRevision)
{
    if (!ReadyMeshRenderer())
        return;
    CoreMeshRenderer& R = GetMeshRenderer();

    SavedGLState Saved;
    Saved.Save();

    glActiveTexture(GL_TEXTURE0);
    glFrontFace(GL_CCW);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    // Depth writes are on for all primitives, blended ones included, and primitives are drawn in
    // the model's order without sorting.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    float Scale = 1.0f, Center[3];
    GetLocalFitTransform(Model, Scale, Center);
    // Column-major, computing Scale * (P - Center): the translation in the last column is already
    // scaled because it applies after the scaling.
    const float Fit[16] = {Scale, 0, 0, 0, 0, Scale, 0, 0, 0, 0, Scale, 0,
                           -Center[0] * Scale, -Center[1] * Scale, -Center[2] * Scale, 1};
    float Final[16];
    ImmediateBatchBase::ApplyMatrix(Final, ModelMatrix, Fit);
    R.SetModelMatrix(Final);
    R.SetViewMatrix(ViewMatrix);
    R.SetProjectionMatrix(ProjectionMatrix);

    if (bEnableLighting) {
        if (bUseStudioLighting) {
            SetStudioLighting(R);
        } else {
            CoreMeshRenderer::Light Default;
            const float Direction[3] = {-0.65f, -0.55f, -0.75f};
            const float Length =
                std::sqrt(Direction[0] * Direction[0] + Direction[1] * Direction[1] + Direction[2] * Direction[2]);
            const float Ambient[3] = {0.42f, 0.46f, 0.54f}, Diffuse[3] = {0.98f, 0.98f, 0.95f};
            for (int C = 0; C < 3; ++C) {
                // Normalised by hand: the length is about 1.135, giving roughly -0.573, -0.485,
                // -0.661.
                Default.Direction[C] = Direction[C] / Length;
                Default.Ambient[C] = Ambient[C];
                Default.Diffuse[C] = Diffuse[C];
                Default.Specular[C] = 0.3f;
            }
            R.SetLight(Default);
            SetNeutralEnvironment(R);
        }
        R.SetEyePosition(EyePosition[0], EyePosition[1], EyePosition[2]);
    } else {
        R.SetLights(nullptr, 0);
        SetNeutralEnvironment(R);
    }

    // Clamped before narrowing, because a count of 2^32 would otherwise become 0 and select the
    // plain draw below.
    const std::uint32_t Instances =
        std::uint32_t(std::min<std::size_t>(InstanceCount, std::numeric_limits<std::uint32_t>::max()));
    const auto Draw = [&](const GLBPrimitive& P, std::uint32_t Mode) {
        if (Instances != 0)
            R.DrawIndexedModeInstancedWithTangents(AsVertices(P), std::uint32_t(P.Vertices.size()), P.Indices.data(),
                                                   std::uint32_t(P.Indices.size()), P.bHasTangents, Mode,
                                                   InstanceMatrices, Instances, InstanceRevision);
        else
            R.DrawIndexedModeWithTangents(AsVertices(P), std::uint32_t(P.Vertices.size()), P.Indices.data(),
                                          std::uint32_t(P.Indices.size()), P.bHasTangents, Mode);
    };

    for (const GLBPrimitive& P : Model.GetPrimitives()) {
        if (!Drawable(P))
            continue;
        const GLBMaterial& M = P.Material;
        const bool bUseBaseColorAlpha = bUseTextures && (M.bAlphaBlend || M.bAlphaMask);
        // Material alpha counts only for blended or masked materials with textures enabled. Then a
        // base alpha of 1, a factor of 0.5 and an Opacity of 0.8 give 0.4; an opaque material
        // would use 0.8.
        const float Alpha = Clamp01(bUseBaseColorAlpha ? BaseColor[3] * M.BaseColorFactor[3] * Opacity : Opacity);

        CoreMeshRenderer::Material Mat;
        for (int C = 0; C < 3; ++C) {
            Mat.Ambient[C] = 1.0f;
            Mat.Diffuse[C] = BaseColor[C] * M.BaseColorFactor[C];
            Mat.Specular[C] = 1.0f;
        }
        Mat.Shininess = 32.0f;
        R.SetMaterial(Mat);
        R.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
        R.SetOpacity(Alpha);
        R.SetDiffuseTexture(bUseTextures ? M.BaseColorTextureID : 0);

        CoreMeshRenderer::PBRMaterial Pbr;
        // With textures off, the texture IDs and Enabled keep the defaults of PBRMaterial, while
        // the factors below are still copied.
        if (bUseTextures) {
            Pbr.MetallicRoughnessTexture = M.MetallicRoughnessTextureID;
            Pbr.NormalTexture = M.NormalTextureID;
            Pbr.OcclusionTexture = M.OcclusionTextureID;
            Pbr.EmissiveTexture = M.EmissiveTextureID;
            Pbr.Enabled = M.bPBR;
        }
        Pbr.MetallicFactor = M.MetallicFactor;
        Pbr.RoughnessFactor = M.RoughnessFactor;
        Pbr.NormalScale = M.NormalScale;
        Pbr.OcclusionStrength = M.OcclusionStrength;
        std::copy(std::begin(M.EmissiveFactor), std::end(M.EmissiveFactor), Pbr.EmissiveFactor);
        Pbr.Unlit = M.bUnlit;
        R.SetPBRMaterial(Pbr);
        R.SetAlphaMode(bUseBaseColorAlpha, M.bAlphaMask, M.AlphaCutoff);

        if (M.bDoubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // An opaque material is blended too once Opacity fades it. The threshold just under 1
        // keeps rounding from turning on blending for a fully opaque model. Both branches set the
        // state, since the previous primitive may have left the other one.
        if (M.bAlphaBlend || Alpha < 0.999f) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        Draw(P, ModeToGL(P.Mode));
    }

    if (bWireframeOverlay) {
        // The overlay clears the textures, PBR inputs and alpha mode left by the last primitive,
        // so that they don't affect the lines.
        R.SetDiffuseTexture(0);
        R.SetPBRMaterial(0, 0, 0.0f, 1.0f, 1.0f, false);
        R.SetAlphaMode(false, false, 0.5f);
        R.SetColorOverride(0.05f, 0.07f, 0.10f, 1.0f);
        R.SetOpacity(1.0f);
        CoreMeshRenderer::Material Wire;
        for (int C = 0; C < 3; ++C)
            Wire.Ambient[C] = 0.2f;
        Wire.Diffuse[0] = 0.05f, Wire.Diffuse[1] = 0.07f, Wire.Diffuse[2] = 0.10f;
        Wire.Shininess = 1.0f;
        R.SetMaterial(Wire);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glLineWidth(1.1f);
        R.SetWireframe(true);
        // Only triangle lists with at least one whole triangle get an overlay; strips, fans, lines
        // and points are left out.
        for (const GLBPrimitive& P : Model.GetPrimitives())
            if (P.Mode == 4 && !P.Vertices.empty() && P.Indices.size() >= 3)
                Draw(P, GL_TRIANGLES);
        // Must be turned off again, or later users of the same renderer would draw lines.
        R.SetWireframe(false);
    }

    // These resets undo this model's settings in the renderer itself. SavedGLState covers only GL
    // state, so without them the next user would inherit the material and lights.
    R.SetDiffuseTexture(0);
    R.SetPBRMaterial(0, 0, 0.0f, 1.0f, 1.0f, false);
    R.SetAlphaMode(false, false, 0.5f);
    R.SetColorOverride(0.0f, 0.0f, 0.0f, 0.0f);
    R.SetOpacity(1.0f);
    R.SetLights(nullptr, 0);
    SetNeutralEnvironment(R);

    Saved.Restore();
}
