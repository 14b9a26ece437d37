#pragma once
// GLB files for tests, benchmarks and fuzz seeds, built in memory: a glTF document with its
// binary buffer, containers broken on purpose, and a packer that turns a .gltf (buffers in
// .bin files or base64 data: URIs) into a GLB. Nothing here reads or writes GL.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image_bytes.h" // PNG bytes for embedded images

namespace tarvik_test {

constexpr std::uint32_t kGLBMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kGLBChunkJson = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kGLBChunkBin = 0x004E4942;  // "BIN\0"

// One chunk as written: LengthField replaces the real length in the chunk header only.
struct GLBChunk
{
    std::uint32_t Type = kGLBChunkJson;
    std::string Data;
    std::optional<std::uint32_t> LengthField = std::nullopt;
};

// The 12-byte header; DeclaredLength replaces the real total length.
struct GLBHeader
{
    std::uint32_t Magic = kGLBMagic;
    std::uint32_t Version = 2;
    std::optional<std::uint32_t> DeclaredLength;
};

// Header plus chunks, exactly as given (no padding added).
std::string BuildGLBChunks(const std::vector<GLBChunk>& Chunks, const GLBHeader& Header = {});

// Switches for the usual JSON + BIN layout.
struct GLBOptions
{
    GLBHeader Header;
    bool bBinFirst = false;                  // BIN chunk before the JSON chunk
    std::vector<GLBChunk> ChunksBetween;     // written between the first and the second chunk
    std::vector<GLBChunk> ChunksAfter;       // written after both
    std::optional<std::uint32_t> JsonLengthField;
    bool bOmitBin = false;                   // no BIN chunk even when Bin has bytes
};

// A standard GLB: JSON padded with spaces and BIN with zeros to 4 bytes.
std::string BuildGLB(const nlohmann::json& Document, const std::string& Bin, const GLBOptions& Options = {});

// A glTF document and its binary buffer, grown view by view. Doc is public: tests edit it.
class GLTFBuilder
{
public:
    GLTFBuilder();

    // Appends Bytes (4-byte aligned) as a buffer view; returns the view index.
    int AddView(const void* Bytes, std::size_t Size, std::optional<int> ByteStride = std::nullopt);
    // An accessor over View; Extra is merged into it (min, max, normalized, sparse...).
    int AddAccessor(int View, int ComponentType, std::int64_t Count, const std::string& Type,
                    const nlohmann::json& Extra = nlohmann::json::object());
    // Tightly packed float data of Type ("SCALAR", "VEC3"...): a view and an accessor.
    int AddFloats(const std::vector<float>& Values, const std::string& Type);
    // Index data as 8, 16 or 32-bit unsigned (5121, 5123, 5125): a view and an accessor.
    int AddIndices(const std::vector<std::uint32_t>& Values, int ComponentType = 5125);

    // Encoded image bytes as a buffer view and an image naming it; returns the image index.
    int AddImage(const std::string& Encoded, const std::string& MimeType = "image/png");
    // A texture of Image, with Sampler when it is 0 or more; returns the texture index.
    int AddTexture(int Image, int Sampler = -1);
    // A mesh of the given primitives; returns its index.
    int AddMesh(const nlohmann::json& Primitives);
    // A node; returns its index.
    int AddNode(const nlohmann::json& Node);
    // A triangle of three positions (and, when asked, indices 0 1 2) as a primitive object.
    nlohmann::json TrianglePrimitive(bool bIndexed = true);
    // The default scene listing Roots.
    void SetScene(const std::vector<int>& Roots);

    std::string Build(const GLBOptions& Options = {}) const;

    nlohmann::json Doc;
    std::string Bin;
};

// A grid of CellsX x CellsY quads (two triangles each) in the XY plane with normals, UVs,
// tangents and 32-bit indices, on one node.
std::string BuildGridGLB(int CellsX, int CellsY);

// One textured triangle: material 0's base colour is texture 0 over the embedded image
// Encoded (its bytes as they are, whatever the format).
std::string BuildTexturedTriangleGLB(const std::string& Encoded, const std::string& MimeType = "image/png");

// Four distinct opaque colours, 2 x 2 RGBA8, for images of every format.
inline const std::vector<std::uint8_t> kCheckerRGBA = {255, 0, 0, 255, 0, 255, 0, 255,
                                                       0, 0, 255, 255, 255, 255, 255, 255};

// Turns the .gltf at GltfPath into GLB bytes: every buffer (a file beside it or a base64
// data: URI) is appended to one BIN chunk and the views are rebased onto it; images given
// by URI are embedded as buffer views. False with Err set when something cannot be read.
bool PackGLTF(const std::string& GltfPath, std::string& OutGLB, std::string& Err);

} // namespace tarvik_test
