#pragma once
// A Spring map shown as lit, textured 3D terrain, in two stages so that the slow part never
// blocks the interface: PrepareMap (static, no OpenGL, fine on a job worker) reads the map,
// builds a decimated mesh of at most 258 vertices a side and picks the terrain texture;
// LoadPrepared takes the result over on the GL thread and uploads the texture. Drawing goes
// through one mesh renderer and one immediate batch of this module's own, shared by every
// SpringMapRenderer. The height and normal queries only read the loaded map.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "math/math3d.h"
#include "spring/springmap_loader.h"

class CoreMeshRenderer;
class ImmediateBatch;

class SpringMapRenderer
{
public:
    // Handed to the mesh renderer as its vertex: position, normal, UV.
    struct Vertex
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float nx = 0.0f, ny = 1.0f, nz = 0.0f;
        float u = 0.0f, v = 0.0f;
    };

    // What PrepareMap hands to the GL thread; owns only memory.
    struct PreparedMap
    {
        SpringMapLoader Map;
        std::vector<Vertex> Vertices;
        std::vector<std::uint32_t> Indices;
        std::vector<std::uint8_t> TextureRGBA;
        int TextureWidth = 0;
        int TextureHeight = 0;
        int TextureMaxMipLevel = -1; // −1: the full chain
        std::string Error;           // non-empty when preparation failed
        bool bHasTexture = false;
    };

    // Edges in battle start-rectangle units, 0 to 200 over the map (clamped): Left and Right
    // along x, Top and Bottom along z, 0 at the smallest coordinate.
    struct StartBoxOverlay
    {
        int AllyTeam = 0;
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
    };

    SpringMapRenderer() = default;
    ~SpringMapRenderer(); // GL thread
    SpringMapRenderer(const SpringMapRenderer&) = delete;
    SpringMapRenderer& operator=(const SpringMapRenderer&) = delete;

    // --- Loading ---------------------------------------------------------------------------
    // Any thread, no OpenGL.
    static PreparedMap PrepareMap(const std::string& Path, bool bPreferSMTTexture);
    // HeightRangeOverride replaces the map's height range (the smaller value the minimum).
    static PreparedMap PrepareMap(const std::string& Path, bool bPreferSMTTexture,
                                  std::optional<std::pair<float, float>> HeightRangeOverride);
    // GL thread. True with GetLastError() empty or one of the two texture notes; false with
    // the cause. Starts with Destroy, so a failed load leaves nothing to draw.
    bool LoadPrepared(PreparedMap&& Prepared);
    bool LoadMap(const std::string& Path); // both stages on the calling thread
    void Destroy();                         // settings and camera matrices stay

    bool IsLoaded() const { return Map.IsLoaded() && IndexCount > 0; }
    const std::string& GetLastError() const { return LastError; }
    const SpringMapLoader& GetMap() const { return Map; }
    int GetIndexCount() const { return IndexCount; }

    // --- Drawing (GL thread) -----------------------------------------------------------------
    // 16 column-major floats each; the only source of the matrices every draw uses.
    void SetCameraMatrices(const float* Projection, const float* View);
    // The terrain lit along the view direction, then the water when bRenderWater.
    void Render(bool bWireframe) const;
    // The water overlay alone, for callers that draw their own geometry first.
    void RenderWater() const;
    // Draped over the terrain in ally-team colours, seen through hills. CameraDistance is
    // taken for callers' convenience and changes nothing.
    void RenderStartBoxes(const std::vector<StartBoxOverlay>& Boxes, bool bHighlight, double CameraDistance) const;

    // --- Queries (never fail: 0 and (0, 1, 0) without a usable heightmap) -------------------
    // Bilinear over the heightmap; outside the map the nearest edge answers.
    float GetTerrainHeight(float WorldX, float WorldZ) const;
    Vec3D GetTerrainNormal(float WorldX, float WorldZ) const;

    // --- Settings, read at every use -----------------------------------------------------------
    bool bUseMinimapTexture = true; // false draws the terrain untextured
    bool bRenderWater = true;
    bool bForceWaterPlane = false;  // water even on maps without a water plane
    float WaterLevel = 0.0f;
    bool bPreferSMTTexture = true;  // LoadMap: the full SMT texture before the minimap

private:
    friend struct SpringMapRendererTestAccess;

    // This module's own, created on first use; ReleaseSpringMapRenderResources frees their
    // GPU objects.
    static CoreMeshRenderer& MeshRenderer();
    static ImmediateBatch& GetImmBatch();
    friend void ReleaseSpringMapRenderResources();

    // False with nothing created for empty pixels or a size below 1, or when GL refuses it.
    bool UploadPreparedTexture(const std::vector<std::uint8_t>& Pixels, int Width, int Height, int MaxMipLevel);
    void RenderWaterOverlay() const;
    // The mesh renderer holds buffers keyed by the kept arrays' addresses: drop them before
    // the arrays change or go.
    void DropCachedMesh();
    // The prepared mesh as drawn: the same triangles, possibly in another order and with rows
    // spaced further apart.
    void KeepMesh(const PreparedMap& Prepared);

    SpringMapLoader Map;
    std::string LastError;
    unsigned Texture = 0;
    int IndexCount = 0;
    std::vector<Vertex> RenderVertices;
    std::vector<std::uint32_t> RenderIndices;
    float ProjectionMatrix[16] = {};
    float ViewMatrix[16] = {};
};

// GetTerrainHeight and GetTerrainNormal on a loaded map: for threads that sample a copy of the
// renderer's map.
float SpringMapTerrainHeight(const SpringMapLoader& Map, float WorldX, float WorldZ);
Vec3D SpringMapTerrainNormal(const SpringMapLoader& Map, float WorldX, float WorldZ);

// GL thread, while the context is current, when map drawing is over: the GPU objects of the
// module's mesh renderer and batch. A later draw creates them again.
void ReleaseSpringMapRenderResources();

// Test seam: the SMT step of PrepareMap (ReconstructSMTTerrainTexture), replaced to make it
// fail as a refused allocation does. Null restores the real one.
namespace springmap_renderer_detail {
using SMTStep = bool (*)(const SpringMapLoader& Map, std::vector<std::uint8_t>& RGBA, int& Width, int& Height);
void SetSMTStepForTesting(SMTStep Step);
} // namespace springmap_renderer_detail
