#pragma once
// One glTF 2.0 binary (GLB) model imported as a flat list of primitives whose vertices are
// already in scene space (every node transform applied), ready for the mesh renderer.
//
// LoadFileCpu makes no GL call, so it can run on a worker thread; the decoded images it
// would hand to GL are kept as pending uploads until the GL thread adopts the result and
// calls UploadPendingTextures. An importer owns the textures it created and deletes them in
// Clear on the GL thread, never in its destructor. One thread uses an importer at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "mesh/core_mesh_renderer.h"

// One vertex, laid out field for field like the mesh renderer's tangent vertex.
struct GLBVertex
{
    float PX = 0.0f, PY = 0.0f, PZ = 0.0f; // scene space, file units
    float NX = 0.0f, NY = 0.0f, NZ = 1.0f; // unit normal, scene space
    float U = 0.0f, V = 0.0f;              // TEXCOORD_0 as stored (origin top-left, V not flipped)
    float TX = 1.0f, TY = 0.0f, TZ = 0.0f; // unit tangent, scene space
    float TW = 1.0f;                       // bitangent handedness, exactly +1 or -1
};
static_assert(sizeof(GLBVertex) == 12 * sizeof(float), "GLBVertex must be 12 packed floats");
static_assert(std::is_standard_layout_v<GLBVertex>, "GLBVertex is handed to GL as raw memory");
// Primitive vertex arrays go to the mesh renderer as its tangent-vertex arrays unconverted.
static_assert(sizeof(GLBVertex) == sizeof(CoreMeshRenderer::VertexWithTangent));
static_assert(offsetof(GLBVertex, PX) == offsetof(CoreMeshRenderer::VertexWithTangent, Position));
static_assert(offsetof(GLBVertex, NX) == offsetof(CoreMeshRenderer::VertexWithTangent, Normal));
static_assert(offsetof(GLBVertex, U) == offsetof(CoreMeshRenderer::VertexWithTangent, UV));
static_assert(offsetof(GLBVertex, TX) == offsetof(CoreMeshRenderer::VertexWithTangent, Tangent));

// One glTF material resolved for drawing. Texture names are plain GL names without ownership;
// the *TextureSource fields keep the glTF texture index (-1 = none) so names can be filled in
// after a deferred upload.
struct GLBMaterial
{
    float BaseColorFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t BaseColorTextureID = 0;
    float MetallicFactor = 1.0f;
    float RoughnessFactor = 1.0f;
    std::uint32_t MetallicRoughnessTextureID = 0;
    std::uint32_t NormalTextureID = 0;
    float NormalScale = 1.0f;
    std::uint32_t OcclusionTextureID = 0;
    float OcclusionStrength = 1.0f;
    std::uint32_t EmissiveTextureID = 0;
    std::int32_t BaseColorTextureSource = -1;
    std::int32_t MetallicRoughnessTextureSource = -1;
    std::int32_t NormalTextureSource = -1;
    std::int32_t OcclusionTextureSource = -1;
    std::int32_t EmissiveTextureSource = -1;
    float EmissiveFactor[3] = {0.0f, 0.0f, 0.0f};
    bool bPBR = false; // true for every material taken from the file
    bool bDoubleSided = false;
    bool bAlphaBlend = false;
    bool bAlphaMask = false;
    float AlphaCutoff = 0.5f;
    bool bUnlit = false;
};

// One drawable piece of geometry with its own vertex and index arrays.
struct GLBPrimitive
{
    int Mode = 4;                    // glTF mode as stored: 0 points .. 6 triangle fan
    std::int32_t NodeIndex = -1;     // instancing node; -1 when taken from the mesh list
    std::int32_t MeshIndex = -1;
    std::uint32_t PrimitiveIndex = 0; // ordinal among the primitives produced for this mesh at this node
    GLBMaterial Material;
    std::vector<GLBVertex> Vertices;
    std::vector<std::uint32_t> Indices; // into Vertices; 0 .. n-1 when the file has none
    bool bHasTangents = false;
};

namespace GLBImporterInternal {
class Loader;
}

class GLBImporter
{
public:
    // One decoded image waiting to become a GL texture on the GL thread.
    struct PendingTextureUpload
    {
        int TextureIndex = -1;
        bool SRGB = false;
        int Width = 0;
        int Height = 0;
        int MinFilter = 0;
        int MagFilter = 0;
        int WrapS = 0;
        int WrapT = 0;
        bool GenerateMipmaps = false;
        std::vector<std::uint8_t> Pixels; // Width x Height x 4, RGBA8, top row first
    };

    GLBImporter() = default;
    ~GLBImporter() = default; // frees memory only; textures are deleted by Clear on the GL thread
    GLBImporter(const GLBImporter&) = delete;
    GLBImporter& operator=(const GLBImporter&) = delete;

    // GL thread: Clear, then load and upload every texture the materials use.
    bool LoadFile(const std::string& FilePath);
    // Loads without any GL call; images stay pending. Refuses an importer that owns textures.
    bool LoadFileCpu(const std::string& FilePath);
    // GL thread: creates the pending textures and fills in the material slots' names from
    // their sources. False when not loaded or GL gives no name.
    bool UploadPendingTextures();
    // GL thread: Clear, then take over everything Other loaded (pending uploads included),
    // leaving Other empty and owning nothing. False, changing nothing, for itself or an
    // unloaded Other.
    bool AdoptLoadedData(GLBImporter& Other);
    // GL thread: shows a copy of Primitives whose texture names belong to another importer
    // (which must outlive this use). False, changing nothing, when this importer owns textures.
    bool SetBorrowedGeometry(const std::vector<GLBPrimitive>& InPrimitives);
    // GL thread: drops the renderer's buffers of this model, deletes the owned textures and
    // empties the importer.
    void Clear();

    // Box of every vertex some in-range index refers to; all zero when there is none.
    void RecalculateBounds();

    bool IsLoaded() const { return bLoaded; }
    const std::vector<GLBPrimitive>& GetPrimitives() const { return Primitives; }
    // Callers that swap arrays invalidate the renderer's cache first and recalculate bounds after.
    std::vector<GLBPrimitive>& GetPrimitivesMutable() { return Primitives; }
    const std::string& GetLastError() const { return LastError; }
    const std::string& GetSourcePath() const { return SourcePath; }
    const std::vector<std::uint32_t>& GetUploadedTextureIDs() const { return UploadedTextureIDs; }
    const std::vector<PendingTextureUpload>& GetPendingTextureUploads() const { return PendingTextureUploads; }

    float BoundsMin[3] = {0.0f, 0.0f, 0.0f};
    float BoundsMax[3] = {0.0f, 0.0f, 0.0f};

private:
    friend class GLBImporterInternal::Loader;

    void SetError(const std::string& Message);
    bool LoadFileInternal(const std::string& FilePath, bool bLoadTextures);
    // Drops everything a load produced without touching GL; false when textures are owned.
    bool ResetForCpuLoad();
    // Creates one texture from a decoded image (sRGB or linear, a mipmap magnifying filter
    // taken as GL_LINEAR), leaves it bound to the 2D target and records it as owned.
    std::uint32_t UploadTexture(const PendingTextureUpload& Image);

    std::string SourcePath;
    std::string LastError;
    std::vector<GLBPrimitive> Primitives;
    bool bLoaded = false;
    std::vector<std::uint32_t> UploadedTextureIDs;
    std::vector<PendingTextureUpload> PendingTextureUploads;
};
