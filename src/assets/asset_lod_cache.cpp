// The LOD data file "lod.bin": the model's geometry loader, the encoder and the checked decoder,
// and LoadAssetLODLevel.
//
// The reader trusts nothing in the file: every count is checked against the format's limits
// and against the bytes that are left before a list is sized from it, so a short or forged
// file costs at most its own size in memory.
//
// Sections, in order: [Fields], [Records]
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"
#include "assets/asset_lod_simplify.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "mesh/glbimporter.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

// Turns LOD levels into one flat little-endian byte buffer, reads such a buffer back with checks,
// and supplies a single level to callers. Encoder and decoder walk the same layout: magic, schema,
// key length, key, level count, then for each level its number, ratio, primitive count and
// primitive records. While decoding, a shared Offset moves through the helpers and two running
// totals span the levels, so fields must be read in exactly the order they were written.
// LoadAssetLODLevel takes level 0 from the GLB, and any other level by way of the manifest, the
// file read and the full decode.
constexpr std::uint64_t kVertexBytes = 12 * 4;
// Seven 32-bit fields: mode, source primitive, node, mesh, material slot, vertex count and index
// count. A change to the record must be made here, in the encoder and in DecodePrimitive together.
constexpr std::uint64_t kPrimitiveHeaderBytes = 7 * 4;
constexpr std::int64_t kMaxCacheFileBytes = 0x80000000; // 2 GiB, itself accepted

// ----
// [Fields]
// ----

void AppendU32(std::vector<std::uint8_t>& Bytes, std::uint32_t Value)
{
    // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int Shift = 0; Shift < 32; Shift += 8)
        Bytes.push_back(static_cast<std::uint8_t>(Value >> Shift));
}

void AppendF32(std::vector<std::uint8_t>& Bytes, float Value)
{
    AppendU32(Bytes, std::bit_cast<std::uint32_t>(Value));
}

// False, nothing changed, when fewer than 4 bytes remain at Offset.
bool ReadU32(std::span<const std::uint8_t> Bytes, std::size_t& Offset, std::uint32_t& Value)
{
    // The first test keeps the unsigned subtraction from wrapping to a huge value if Offset is
    // past the end.
    if (Offset > Bytes.size() || Bytes.size() - Offset < 4)
        return false;
    Value = static_cast<std::uint32_t>(Bytes[Offset]) | static_cast<std::uint32_t>(Bytes[Offset + 1]) << 8 |
            static_cast<std::uint32_t>(Bytes[Offset + 2]) << 16 | static_cast<std::uint32_t>(Bytes[Offset + 3]) << 24;
    Offset += 4;
    return true;
}

// As ReadU32; the value is stored, and true returned, only when it is finite.
bool ReadF32(std::span<const std::uint8_t> Bytes, std::size_t& Offset, float& Value)
{
    std::uint32_t Bits = 0;
    if (!ReadU32(Bytes, Offset, Bits))
        return false;
    const float Decoded = std::bit_cast<float>(Bits);
    // An infinity or NaN is refused after Offset has already moved on by 4, so a caller cannot
    // retry the field; the decoders give up on the whole file.
    if (!std::isfinite(Decoded))
        return false;
    Value = Decoded;
    return true;
}

// Returns false in every case, so a caller can set the message and leave in one statement; a null
// Error just drops the text.
bool Fail(std::string* Error, const char* Text)
{
    if (Error)
        *Error = Text;
    return false;
}

// ----
// [Records]
// ----

bool DecodePrimitive(std::span<const std::uint8_t> Bytes, std::size_t& Offset, std::uint64_t& TotalVertices,
                     std::uint64_t& TotalIndices, AssetLODPrimitive& Primitive, std::string* Error)
{
    std::uint32_t Header[7] = {};
    for (std::uint32_t& Field : Header)
        if (!ReadU32(Bytes, Offset, Field))
            return Fail(Error, "invalid LOD primitive header");
    const std::uint32_t VertexCount = Header[5];
    const std::uint32_t IndexCount = Header[6];
    // The totals carry over from earlier primitives and levels, so many small records cannot
    // together exceed what one primitive may hold. They are 64-bit, so adding a 32-bit count
    // before the check does not wrap.
    TotalVertices += VertexCount;
    TotalIndices += IndexCount;
    if (VertexCount > kMaxCacheVertices || IndexCount > kMaxCacheIndices || TotalVertices > kMaxCacheVertices ||
        TotalIndices > kMaxCacheIndices)
        return Fail(Error, "invalid LOD primitive header");
    // Signed fields travel as their unsigned bit pattern: a node index of -1 is written as
    // 0xFFFFFFFF and becomes -1 again here.
    Primitive.mode = static_cast<int>(static_cast<std::int32_t>(Header[0]));
    Primitive.sourcePrimitive = Header[1];
    Primitive.nodeIndex = static_cast<std::int32_t>(Header[2]);
    Primitive.meshIndex = static_cast<std::int32_t>(Header[3]);
    Primitive.materialSlot = Header[4];

    // Nothing is sized from a count the remaining bytes cannot hold.
    const std::uint64_t Left = Bytes.size() - Offset;
    // For 3 vertices and 3 indices this asks for 3 * 48 = 144 bytes, then 144 + 12 = 156 in all.
    // The products are 64-bit, and both lists are checked before either is resized.
    const std::uint64_t VertexBytes = VertexCount * kVertexBytes;
    if (VertexBytes > Left)
        return Fail(Error, "truncated LOD vertex data");
    if (VertexBytes + IndexCount * std::uint64_t{4} > Left)
        return Fail(Error, "invalid LOD index data");

    Primitive.vertices.resize(VertexCount);
    for (AssetLODVertex& Vertex : Primitive.vertices) {
        float* Fields[] = {&Vertex.px, &Vertex.py, &Vertex.pz, &Vertex.nx, &Vertex.ny, &Vertex.nz,
                           &Vertex.u,  &Vertex.v,  &Vertex.tx, &Vertex.ty, &Vertex.tz, &Vertex.tw};
        // The size check above has shown that the bytes are there, so ReadF32 can fail here only
        // on a value that is not finite. The field order must match the encoder's list.
        for (float* Field : Fields)
            if (!ReadF32(Bytes, Offset, *Field))
                return Fail(Error, "truncated LOD vertex data");
    }
    Primitive.indices.resize(IndexCount);
    // Each index must name a vertex of this same primitive; with no vertices, even index 0 is
    // refused.
    for (std::uint32_t& Index : Primitive.indices)
        if (!ReadU32(Bytes, Offset, Index) || Index >= VertexCount)
            return Fail(Error, "invalid LOD index data");
    return true;
}

bool DecodeLevel(std::span<const std::uint8_t> Bytes, std::size_t& Offset, std::uint64_t& TotalVertices,
                 std::uint64_t& TotalIndices, AssetLODLevelData& Level, std::string* Error)
{
    std::uint32_t Number = 0, PrimitiveCount = 0;
    if (!ReadU32(Bytes, Offset, Number) || !ReadF32(Bytes, Offset, Level.targetRatio) ||
        !ReadU32(Bytes, Offset, PrimitiveCount) || PrimitiveCount > kMaxCachePrimitives)
        return Fail(Error, "invalid LOD level header");
    Level.level = static_cast<std::int32_t>(Number);
    // A primitive record takes at least its header, which bounds the reservation.
    Level.primitives.reserve(std::min<std::uint64_t>(PrimitiveCount, (Bytes.size() - Offset) / kPrimitiveHeaderBytes));
    // A count larger than the data ends at the first header that cannot be read, and that fails
    // the level.
    for (std::uint32_t Index = 0; Index < PrimitiveCount; ++Index) {
        AssetLODPrimitive Primitive;
        if (!DecodePrimitive(Bytes, Offset, TotalVertices, TotalIndices, Primitive, Error))
            return false;
        Level.primitives.push_back(std::move(Primitive));
    }
    // The level record stores no triangle or vertex counts, so they are worked out after the last
    // primitive is in place.
    CountLevel(Level);
    return true;
}

// The whole file; false with Error set when it does not open, has a bad size or cannot be read.
bool ReadCacheFile(const fs::path& Path, std::vector<std::uint8_t>& Bytes, std::string* Error)
{
    std::ifstream File(Path, std::ios::binary | std::ios::ate);
    if (!File.is_open()) {
        if (Error)
            *Error = "LOD data cache is missing: " + Path.string();
        return false;
    }
    // The file was opened at its end, so the position is the size; a failed tellg gives -1 and is
    // refused with the oversized files.
    const std::streamoff Size = File.tellg();
    if (Size < 0 || Size > kMaxCacheFileBytes)
        return Fail(Error, "LOD data cache has an invalid size");
    Bytes.assign(static_cast<std::size_t>(Size), 0);
    File.seekg(0);
    File.read(reinterpret_cast<char*>(Bytes.data()), Size);
    if (File.bad() || (File.fail() && !File.eof()))
        return Fail(Error, "could not read LOD data cache");
    return true;
}

} // namespace

// Failure is signalled only by a non-empty Error, which success leaves untouched, so callers must
// pass in an empty string. The fallback text keeps a failure visible when the importer gives no
// message.
AssetLODMesh LoadCpuMesh(const fs::path& AssetPath, std::string& Error)
{
    AssetLODMesh Mesh;
    GLBImporter Importer;
    if (!Importer.LoadFileCpu(AssetPath.string())) {
        Error = Importer.GetLastError().empty() ? "CPU GLB load failed" : Importer.GetLastError();
        return Mesh;
    }
    std::vector<GLBPrimitive>& Primitives = Importer.GetPrimitivesMutable();
    Mesh.primitives.reserve(Primitives.size());
    for (std::size_t Slot = 0; Slot < Primitives.size(); ++Slot) {
        GLBPrimitive& Source = Primitives[Slot];
        AssetLODPrimitive Primitive;
        Primitive.mode = Source.Mode;
        Primitive.sourcePrimitive = Source.PrimitiveIndex;
        Primitive.nodeIndex = Source.NodeIndex;
        Primitive.meshIndex = Source.MeshIndex;
        // The slot is the position in the importer's whole list, unlike sourcePrimitive, which
        // keeps the importer's own index.
        Primitive.materialSlot = static_cast<std::uint32_t>(Slot);
        Primitive.vertices.reserve(Source.Vertices.size());
        for (const GLBVertex& V : Source.Vertices)
            Primitive.vertices.push_back({V.PX, V.PY, V.PZ, V.NX, V.NY, V.NZ, V.U, V.V, V.TX, V.TY, V.TZ, V.TW});
        // The importer is local and is dropped on return, so its index list can be moved out
        // instead of copied.
        Primitive.indices = std::move(Source.Indices);
        Mesh.primitives.push_back(std::move(Primitive));
    }
    return Mesh;
}

std::vector<std::uint8_t> EncodeAssetLODCache(const std::string& CacheKey, const std::vector<AssetLODLevelData>& Levels)
{
    // The 16 bytes are magic, schema, key length and level count; the 12 added per level below are
    // number, ratio and primitive count. The sum only sizes the reservation, and it counts level
    // 0's geometry although that is not written.
    std::uint64_t Size = 16 + CacheKey.size();
    for (const AssetLODLevelData& Level : Levels)
        for (const AssetLODPrimitive& Primitive : Level.primitives)
            Size += kPrimitiveHeaderBytes + Primitive.vertices.size() * kVertexBytes + Primitive.indices.size() * 4;

    std::vector<std::uint8_t> Bytes;
    Bytes.reserve(Size + Levels.size() * 12);
    AppendU32(Bytes, kCacheMagic);
    AppendU32(Bytes, kAssetLODCacheSchemaVersion);
    AppendU32(Bytes, static_cast<std::uint32_t>(CacheKey.size()));
    Bytes.insert(Bytes.end(), CacheKey.begin(), CacheKey.end());
    AppendU32(Bytes, static_cast<std::uint32_t>(Levels.size()));
    for (const AssetLODLevelData& Level : Levels) {
        AppendU32(Bytes, static_cast<std::uint32_t>(Level.level));
        AppendF32(Bytes, Level.targetRatio);
        // Level 0 is the model itself and always comes from the GLB.
        if (Level.level == 0) {
            // The zero count keeps level 0's record in place, so the decoder still finds one
            // record per level and later levels keep their positions.
            AppendU32(Bytes, 0);
            continue;
        }
        AppendU32(Bytes, static_cast<std::uint32_t>(Level.primitives.size()));
        for (const AssetLODPrimitive& Primitive : Level.primitives) {
            AppendU32(Bytes, static_cast<std::uint32_t>(Primitive.mode));
            AppendU32(Bytes, Primitive.sourcePrimitive);
            AppendU32(Bytes, static_cast<std::uint32_t>(Primitive.nodeIndex));
            AppendU32(Bytes, static_cast<std::uint32_t>(Primitive.meshIndex));
            AppendU32(Bytes, Primitive.materialSlot);
            AppendU32(Bytes, static_cast<std::uint32_t>(Primitive.vertices.size()));
            AppendU32(Bytes, static_cast<std::uint32_t>(Primitive.indices.size()));
            for (const AssetLODVertex& V : Primitive.vertices)
                for (float Field : {V.px, V.py, V.pz, V.nx, V.ny, V.nz, V.u, V.v, V.tx, V.ty, V.tz, V.tw})
                    AppendF32(Bytes, Field);
            for (std::uint32_t Index : Primitive.indices)
                AppendU32(Bytes, Index);
        }
    }
    return Bytes;
}

bool DecodeAssetLODCache(std::span<const std::uint8_t> Bytes, const std::string& ExpectedKey,
                         std::vector<AssetLODLevelData>& Levels, std::string* Error)
{
    std::size_t Offset = 0;
    std::uint32_t Magic = 0, Schema = 0, KeyLength = 0;
    // Offset is at most the buffer size once the three reads succeed, so the subtraction cannot
    // wrap. Checking KeyLength against the rest here keeps the memcmp below inside the buffer.
    if (!ReadU32(Bytes, Offset, Magic) || !ReadU32(Bytes, Offset, Schema) || !ReadU32(Bytes, Offset, KeyLength) ||
        Magic != kCacheMagic || Schema != static_cast<std::uint32_t>(kAssetLODCacheSchemaVersion) ||
        Bytes.size() - Offset < KeyLength)
        return Fail(Error, "invalid LOD data cache header");
    if (KeyLength != ExpectedKey.size() ||
        std::memcmp(Bytes.data() + Offset, ExpectedKey.data(), KeyLength) != 0)
        return Fail(Error, "LOD data cache key does not match source");
    Offset += KeyLength;
    std::uint32_t LevelCount = 0;
    if (!ReadU32(Bytes, Offset, LevelCount) || LevelCount != kAssetLODLevelCount)
        return Fail(Error, "LOD data cache has an unexpected level count");

    // Levels is replaced only after header, key and level count have passed; a later failure
    // leaves it partly filled, so its contents count only when true is returned.
    Levels.assign(kAssetLODLevelCount, AssetLODLevelData{});
    std::uint64_t TotalVertices = 0, TotalIndices = 0;
    for (AssetLODLevelData& Level : Levels)
        if (!DecodeLevel(Bytes, Offset, TotalVertices, TotalIndices, Level, Error))
            return false;
    // A leftover byte means that the counts do not describe the whole file, so the result is
    // refused even though each level decoded.
    if (Offset != Bytes.size())
        return Fail(Error, "LOD data cache has trailing bytes");
    return true;
}

bool LoadAssetLODLevel(const fs::path& AssetPath, AssetLODLevel Level, AssetLODLevelData& Data, std::string* Error)
{
    const int Index = AssetLODIndex(Level);
    if (Index < 0)
        return Fail(Error, "Auto is not a concrete cache level");

    if (Index == 0) {
        std::string LoadError;
        AssetLODMesh Mesh = LoadCpuMesh(CanonicalOrOriginal(AssetPath), LoadError);
        if (!LoadError.empty()) {
            if (Error)
                *Error = LoadError;
            return false;
        }
        AssetLODLevelData Loaded;
        Loaded.level = 0;
        Loaded.targetRatio = DefaultAssetLODProfile().triangleRatios[0];
        Loaded.primitives = std::move(Mesh.primitives);
        CountLevel(Loaded);
        // Data is assigned as the last step on both paths, so a failed load leaves the caller's
        // old level as it was.
        Data = std::move(Loaded);
        return true;
    }

    AssetLODManifest Manifest;
    if (!IsAssetLODCacheReady(AssetPath, &Manifest, Error))
        return false;
    std::vector<std::uint8_t> Bytes;
    if (!ReadCacheFile(Manifest.dataPath, Bytes, Error))
        return false;
    // Level records vary in length and the file has no offset table, so all levels are decoded to
    // reach one.
    std::vector<AssetLODLevelData> Levels;
    if (!DecodeAssetLODCache(Bytes, Manifest.cacheKey, Levels, Error))
        return false;
    Data = std::move(Levels[static_cast<std::size_t>(Index)]);
    return true;
}

} // namespace tarvik::asset_library
