#pragma once
// Draws a loaded GLBImporter through the shared mesh renderer: fit to a unit box, glTF
// materials mapped onto Blinn-Phong or metallic-roughness shading, per-primitive culling and
// blending, a default light or the studio rig, an optional wireframe overlay, single or
// instanced. Every render leaves the caller's GL state as it found it.
//
// Each thread has its own CoreMeshRenderer and buffer cache (GetMeshRenderer), so threads
// with their own contexts share no GL objects. The static cache operations act only on the
// calling thread's cache. Matrices are 16 floats, column-major.

#include <cstddef>
#include <cstdint>

#include "mesh/core_mesh_renderer.h"

class GLBImporter;

// The calling thread's mesh renderer, created on first use, initialised lazily and
// destroyed at thread exit. One context per thread is assumed, so this is also the
// per-context cache.
inline CoreMeshRenderer& GetMeshRenderer()
{
    thread_local CoreMeshRenderer Renderer;
    return Renderer;
}

// The calling thread's mesh renderer initialised if it was not yet, its release left to the
// context's owner (gfx/gl_release_hooks.h) so that the next context makes its own; false when
// it has no program.
bool ReadyMeshRenderer();

// Key, fill and rim lights and a blue studio environment.
void SetStudioLighting(CoreMeshRenderer& Renderer);

class GLBRenderer
{
public:
    bool bEnableLighting = true;
    bool bEnableNormalize = true; // kept for callers that set it; nothing reads it
    bool bUseTextures = true;     // textures, PBR shading and base-colour alpha
    bool bWireframeOverlay = false;
    bool bAutoFitToUnit = true; // centre on the bounds, largest extent 2
    float UniformScale = 1.0f;
    float BaseColor[4] = {0.88f, 0.90f, 0.95f, 1.0f}; // tint; alpha only for blended/masked materials
    float EyePosition[3] = {0.0f, 0.0f, 0.0f};        // world space
    bool bUseStudioLighting = false;

    GLBRenderer() = default;

    // Identity matrices, opacity 1.
    void Render(const GLBImporter& Model);
    // Nothing happens for an unloaded model or a null matrix. Opacity is clamped to 0..1.
    void RenderWorld(const GLBImporter& Model, const float* ModelMatrix, const float* ViewMatrix,
                     const float* ProjectionMatrix, float Opacity = 1.0f);
    // Each instance matrix acts first, in model space, then the fit, then ModelMatrix.
    // InstanceRevision is the caller's change counter for the instance array.
    void RenderWorldInstanced(const GLBImporter& Model, const float* ModelMatrix, const float* InstanceMatrices,
                              std::size_t InstanceCount, std::uint64_t InstanceRevision, const float* ViewMatrix,
                              const float* ProjectionMatrix, float Opacity = 1.0f);

    // The fit: translate by -Center, then scale by Scale.
    void GetLocalFitTransform(const GLBImporter& Model, float& Scale, float (&Center)[3]) const;

    // Uploads every primitive's buffers ahead of the first frame.
    static void PrepareModelCache(const GLBImporter& Model);
    // Drops the buffers of every primitive; call before the primitive arrays change or go.
    static void InvalidateModelCache(const GLBImporter& Model);
    // Deletes the thread's program and buffers while its context is still current.
    static void ReleaseCurrentContextCache();

private:
    static std::uint32_t ModeToGL(int GltfMode);
    void RenderInternal(const GLBImporter& Model, const float* ModelMatrix, const float* ViewMatrix,
                        const float* ProjectionMatrix, float Opacity, const float* InstanceMatrices,
                        std::size_t InstanceCount, std::uint64_t InstanceRevision);
};
