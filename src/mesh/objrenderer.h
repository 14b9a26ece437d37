#pragma once
// Draws an OBJImporter's primitives with the shared lit mesh shader. Keeps its own GPU cache
// (one vertex array, vertex and index buffer per primitive, a bounding sphere and a copy of
// the material) and rebuilds it when the importer's path, primitive count or load revision
// changes. Each frame: fit into the cube -1..1, cull by bounding sphere, draw opaque meshes
// (grouped by texture and material) and then transparent ones ordered along z, count what
// was drawn, restore polygon mode, culling and blending.
//
// Every OBJRenderer of the program shares one CoreMeshRenderer; all of them must be used on
// the thread whose context is current. Textures stay the importer's: call InvalidateCache
// after clearing it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/objimporter.h"

class OBJRenderer
{
public:
    enum ShadingMode
    {
        ShadingSmooth = 0,
        ShadingFlat = 1, // draws exactly as smooth: the stored normals are used either way
        ShadingWire = 2,
    };

    struct GPUMesh
    {
        std::uint32_t VAO = 0;
        std::uint32_t VBO = 0;
        std::uint32_t IBO = 0;
        std::int32_t IndexCount = 0;
        OBJMaterial Material;
        float CenterX = 0.0f, CenterY = 0.0f, CenterZ = 0.0f; // bounding sphere, model space
        float Radius = 0.0f;
        bool bTransparent = false;
    };

    OBJRenderer() = default;
    ~OBJRenderer();
    OBJRenderer(const OBJRenderer&) = delete;
    OBJRenderer& operator=(const OBJRenderer&) = delete;

    // Draws the importer's model; an importer that is not loaded costs no GL call.
    void Render(const OBJImporter& Importer) const;
    // Deletes the GPU cache; the next Render builds it again.
    void InvalidateCache() const;

    // Statistics of the last Render.
    int GetLastDrawCalls() const { return LastDrawCalls; }
    int GetLastVisibleMeshes() const { return LastVisibleMeshes; }
    int GetLastCulledMeshes() const { return LastCulledMeshes; }
    std::size_t GetLastDrawnIndices() const { return LastDrawnIndices; }

    bool bEnableLighting = true;
    bool bEnableNormalize = true; // kept for callers; nothing reads it
    bool bWireframeOverlay = false;
    bool bAutoFitToUnit = true; // centre on the bounds, largest extent to 2
    float UniformScale = 1.0f;  // multiplied into the fit
    float BaseColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ShadingMode RenderShadingMode = ShadingSmooth;
    bool bEnableGammaCorrection = true; // material colours to the power 1 / Gamma
    float Gamma = 2.2f;
    bool bBatchByMaterial = true;
    bool bEnableFrustumCulling = true;

    // Camera, column-major; identity draws the fitted model straight in clip space. Used for
    // the draws and for culling against P * V * M.
    float ViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ProjectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

private:
    friend struct OBJRendererTestAccess;

    void BuildCache(const OBJImporter& Importer) const;
    void ReleaseCache() const;
    // The fit: scale s and translation -c * s; also the scale s and centre c for the batch.
    void ComputeModelMatrix(const OBJImporter& Importer, float* Out, float& Scale, float* Centre) const;

    mutable std::vector<GPUMesh> CachedMeshes;
    mutable std::string CachedSourcePath;
    mutable std::size_t CachedPrimitiveCount = 0;
    mutable std::size_t CachedLoadRevision = 0;
    mutable bool bCacheReady = false;

    mutable int LastDrawCalls = 0;
    mutable int LastVisibleMeshes = 0;
    mutable int LastCulledMeshes = 0;
    mutable std::size_t LastDrawnIndices = 0;
};
