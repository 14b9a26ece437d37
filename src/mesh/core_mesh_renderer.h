#pragma once
// The one lit mesh shader of both programs: an OpenGL 3.3 core program with up to four
// directional lights, a three-colour studio environment, Blinn-Phong or glTF
// metallic-roughness shading (normal, occlusion and emissive maps), alpha mask, colour
// override, opacity and instancing, plus a GPU buffer cache per caller-owned mesh array.
//
// Every user keeps its own instance; instances share nothing. All calls run on the thread
// whose GL context is current, and the names an instance holds belong to that context.
//
// Setters (all but the matrix setters and SetWireframe) do nothing before Init; otherwise
// they make the program current, set uniforms and end with program 0 current. Uniform
// values persist in the program until set again. Draws restore the caller's program,
// vertex array, array buffer and element buffer bindings; SetWireframe is the only call
// that leaves GL state changed on purpose.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Vec3D;

class CoreMeshRenderer
{
public:
    static constexpr int MaxLights = 4;

    struct Light
    {
        float Direction[3] = {}; // direction the light travels; shading lights along its negation
        float Ambient[3] = {};
        float Diffuse[3] = {};
        float Specular[3] = {};
    };

    struct Material
    {
        float Ambient[3] = {};
        float Diffuse[3] = {};
        float Specular[3] = {};
        float Shininess = 0.0f;
    };

    // Texture fields are GL texture names, 0 meaning none. Factors are passed unclamped;
    // the shader clamps them.
    struct PBRMaterial
    {
        std::uint32_t MetallicRoughnessTexture = 0; // roughness in green, metallic in blue
        std::uint32_t NormalTexture = 0;
        std::uint32_t OcclusionTexture = 0;
        std::uint32_t EmissiveTexture = 0;
        float MetallicFactor = 0.0f;
        float RoughnessFactor = 0.0f;
        float NormalScale = 0.0f;
        float OcclusionStrength = 0.0f;
        float EmissiveFactor[3] = {};
        bool Enabled = false;
        bool Unlit = false;
    };

    // GPU vertex layouts, copied to the GPU byte for byte.
    struct Vertex
    {
        float Position[3] = {};
        float Normal[3] = {};
        float UV[2] = {};
    };

    struct VertexWithTangent
    {
        float Position[3] = {};
        float Normal[3] = {};
        float UV[2] = {};
        float Tangent[4] = {}; // w is the bitangent sign
    };

    // One cache entry. The key is (Vertices, Indices, HasTangents, VertexCount, IndexCount);
    // the pointers serve only as identity, the contents are read once at upload.
    struct MeshBuffers
    {
        const Vertex* Vertices = nullptr; // a VertexWithTangent array when HasTangents
        const std::uint32_t* Indices = nullptr;
        std::uint32_t VertexCount = 0;
        std::uint32_t IndexCount = 0;
        bool HasTangents = false;
        std::uint32_t VAO = 0;
        std::uint32_t VBO = 0;
        std::uint32_t EBO = 0;
    };

    CoreMeshRenderer() = default;
    ~CoreMeshRenderer();
    CoreMeshRenderer(const CoreMeshRenderer&) = delete;
    CoreMeshRenderer& operator=(const CoreMeshRenderer&) = delete;

    // --- Program -----------------------------------------------------------------------
    // Builds the program; true when ready, also when it already was. A failure is written
    // to standard error ("CoreMeshRenderer: ...") and leaves no GL object behind.
    bool Init();
    // Deletes every cached mesh buffer, the instance buffer and the program. Repeatable;
    // Init afterwards builds a new program.
    void Destroy();
    bool IsReady() const { return Program != 0; }
    std::uint32_t GetProgram() const { return Program; }

    // --- Matrices: 16 floats, column-major, uploaded by the next draw; work before Init --
    void SetModelMatrix(const float* Matrix);
    void SetViewMatrix(const float* Matrix);
    void SetProjectionMatrix(const float* Matrix);

    // --- Lights and environment --------------------------------------------------------
    // Uses the first MaxLights lights and sums their ambient colours; Count 0 turns
    // lighting off (fragments show emissive plus base colour).
    void SetLights(const Light* Lights, std::uint32_t Count);
    void SetLight(const Light& One);
    // Top, horizon and bottom colours (3 floats each); a non-positive intensity stores 0.
    void SetEnvironment(const float* Top, const float* Horizon, const float* Bottom, float Intensity);
    void SetEyePosition(float X, float Y, float Z); // world space
    // One light along the view direction (ambient 0.35, diffuse 0.65) and the eye: what faces
    // the camera is lit fully.
    void SetHeadLight(const Vec3D& Forward, const Vec3D& Eye);

    // --- Material ----------------------------------------------------------------------
    void SetMaterial(const Material& Mat);
    // Non-zero: binds TexId to unit 0 and turns texturing on. 0: only turns texturing off.
    void SetDiffuseTexture(std::uint32_t TexId);
    // Binds the four maps to units 1 to 4 (0 unbinds) and leaves unit 0 active.
    void SetPBRMaterial(const PBRMaterial& PBR);
    // Occlusion and emissive textures 0, occlusion strength 1, no emissive colour, lit.
    void SetPBRMaterial(std::uint32_t MetallicRoughnessTexId, std::uint32_t NormalTexId, float MetallicFactor,
                        float RoughnessFactor, float NormalScale, bool Enabled);
    void SetAlphaMode(bool UseBaseColorAlpha, bool Mask, float Cutoff); // Cutoff clamped to 0..1
    // Polygon mode lines or fill for front and back faces: global GL state, needs no program.
    void SetWireframe(bool Wireframe);
    // A > 0 replaces texture and material colour and scales alpha by A; otherwise only
    // turns the override off (the stored colour stays).
    void SetColorOverride(float R, float G, float B, float A);
    void SetOpacity(float Opacity); // unclamped

    // --- Drawing -------------------------------------------------------------------------
    // Indices are 32-bit. The first draw of an (array, layout) uploads it; later draws reuse
    // the buffers until InvalidateMesh. Null arrays, zero counts, or null instance matrices
    // with a non-zero count make a draw a no-op. PrimitiveMode is a GL primitive enumerant.
    void DrawIndexed(const Vertex* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                     std::uint32_t IndexCount);
    void DrawIndexedMode(const Vertex* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                         std::uint32_t IndexCount, std::uint32_t PrimitiveMode);
    // UseTangentAttribute: take the tangent frame from the vertices instead of rebuilding it
    // from screen-space derivatives.
    void DrawIndexedModeWithTangents(const VertexWithTangent* Vertices, std::uint32_t VertexCount,
                                     const std::uint32_t* Indices, std::uint32_t IndexCount,
                                     bool UseTangentAttribute, std::uint32_t PrimitiveMode);
    // Everything a draw does but the draw itself: uploads ahead of the first visible frame.
    void PrepareIndexedModeWithTangents(const VertexWithTangent* Vertices, std::uint32_t VertexCount,
                                        const std::uint32_t* Indices, std::uint32_t IndexCount,
                                        bool UseTangentAttribute);
    // InstanceMatrices: InstanceCount column-major 4x4 matrices, applied before the model
    // matrix. They are uploaded only when the pointer, count or InstanceRevision (the
    // caller's change counter) differ from the last upload; count 0 draws once uninstanced.
    void DrawIndexedModeInstancedWithTangents(const VertexWithTangent* Vertices, std::uint32_t VertexCount,
                                              const std::uint32_t* Indices, std::uint32_t IndexCount,
                                              bool UseTangentAttribute, std::uint32_t PrimitiveMode,
                                              const float* InstanceMatrices, std::uint32_t InstanceCount,
                                              std::uint64_t InstanceRevision);

    // For a draw from the caller's own vertex array (Vertex or VertexWithTangent layout):
    // makes the program current and uploads the stored matrices, the normal matrix of the
    // model matrix, uUseTangentAttribute and uInstanced. The program stays current. No GL
    // call before Init.
    void UseProgramForDraw(bool UseTangentAttribute, bool Instanced);

    // Drops the cached buffers of one mesh in both layouts. Call before changing an array
    // in place or freeing it. Needs no program; unknown meshes are ignored.
    void InvalidateMesh(const void* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                        std::uint32_t IndexCount);

    // Inverse transpose of the upper 3x3 of a column-major 4x4 model matrix, column-major
    // into 9 floats; identity when that 3x3 is singular (|det| < 1e-10).
    static void ComputeNormalMatrix(float* Out, const float* Model);

    // --- State (read by callers and tests; changed only through the operations above) ----
    std::uint32_t Program = 0;
    std::vector<MeshBuffers> MeshCache; // creation order

    std::uint32_t InstanceVBO = 0;
    const float* LastInstanceData = nullptr;
    std::uint32_t LastInstanceCount = 0;
    std::uint64_t LastInstanceRevision = 0;

    // Location of the uniform named like the member with "Loc" replaced by "u".
    std::int32_t LocModel = -1;
    std::int32_t LocView = -1;
    std::int32_t LocProjection = -1;
    std::int32_t LocNormalMatrix = -1;
    std::int32_t LocInstanced = -1;
    std::int32_t LocLightDir[MaxLights] = {};
    std::int32_t LocLightAmbient = -1;
    std::int32_t LocLightDiffuse[MaxLights] = {};
    std::int32_t LocLightSpecular[MaxLights] = {};
    std::int32_t LocLightCount = -1;
    std::int32_t LocLightingEnabled = -1;
    std::int32_t LocEnvironmentTop = -1;
    std::int32_t LocEnvironmentHorizon = -1;
    std::int32_t LocEnvironmentBottom = -1;
    std::int32_t LocEnvironmentIntensity = -1;
    std::int32_t LocEyePos = -1;
    std::int32_t LocMatAmbient = -1;
    std::int32_t LocMatDiffuse = -1;
    std::int32_t LocMatSpecular = -1;
    std::int32_t LocMatShininess = -1;
    std::int32_t LocDiffuseTex = -1;
    std::int32_t LocUseTexture = -1;
    std::int32_t LocMetallicRoughnessTex = -1;
    std::int32_t LocUseMetallicRoughness = -1;
    std::int32_t LocNormalTex = -1;
    std::int32_t LocUseNormalTexture = -1;
    std::int32_t LocMetallicFactor = -1;
    std::int32_t LocRoughnessFactor = -1;
    std::int32_t LocNormalScale = -1;
    std::int32_t LocUseTangentAttribute = -1;
    std::int32_t LocOcclusionTex = -1;
    std::int32_t LocUseOcclusionTexture = -1;
    std::int32_t LocOcclusionStrength = -1;
    std::int32_t LocEmissiveTex = -1;
    std::int32_t LocUseEmissiveTexture = -1;
    std::int32_t LocEmissiveFactor = -1;
    std::int32_t LocUsePBRMaterial = -1;
    std::int32_t LocUnlitMaterial = -1;
    std::int32_t LocUseBaseColorAlpha = -1;
    std::int32_t LocAlphaMask = -1;
    std::int32_t LocAlphaCutoff = -1;
    std::int32_t LocColorOverride = -1;
    std::int32_t LocUseColorOverride = -1;
    std::int32_t LocOpacity = -1;

    float ModelMatrix[16] = {};
    float ViewMatrix[16] = {};
    float ProjectionMatrix[16] = {};

private:
    // The one draw path behind every Draw/Prepare variant; SubmitDraw false only uploads.
    void DrawIndexedModeInternal(const void* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                                 std::uint32_t IndexCount, bool HasTangentData, bool UseTangentAttribute,
                                 std::uint32_t PrimitiveMode, const float* InstanceMatrices,
                                 std::uint32_t InstanceCount, std::uint64_t InstanceRevision, bool SubmitDraw);
    // Makes the program current for a setter; false (and no GL call) before Init.
    bool BeginUniforms() const;
};

static_assert(sizeof(CoreMeshRenderer::Vertex) == 32);
static_assert(offsetof(CoreMeshRenderer::Vertex, Position) == 0);
static_assert(offsetof(CoreMeshRenderer::Vertex, Normal) == 12);
static_assert(offsetof(CoreMeshRenderer::Vertex, UV) == 24);
static_assert(sizeof(CoreMeshRenderer::VertexWithTangent) == 48);
static_assert(offsetof(CoreMeshRenderer::VertexWithTangent, Position) == 0);
static_assert(offsetof(CoreMeshRenderer::VertexWithTangent, Normal) == 12);
static_assert(offsetof(CoreMeshRenderer::VertexWithTangent, UV) == 24);
static_assert(offsetof(CoreMeshRenderer::VertexWithTangent, Tangent) == 32);
