// The GLB load: container, glTF scene and node graph, and primitive extraction with morph
// targets, four-influence skinning and the node's world matrix.
//
// Sections, in order: [Container], [Materials], [Scene], [Vertices], [Primitives], [Entry]
#include "mesh/glbimporter.h"
#include "mesh/glbimporter_internal.h"

#include "gfx/image_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

#include <GL/gl.h>

namespace GLBImporterInternal {

namespace {

constexpr std::uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;  // "BIN\0"

// Memory for a file's bytes, left uninitialised. From kMapFrom on, glibc's malloc would map
// fresh pages for the block anyway (that is its largest mmap threshold); those are mapped
// and zeroed here in one batch (MAP_POPULATE) rather than one page fault at a time while
// read() fills them, about a tenth of such a model's load. Smaller blocks stay with malloc,
// whose heap may hand back memory that is already mapped and in the cache.
struct FileBuffer
{
    struct Release
    {
        std::size_t Mapped = 0; // bytes mapped; 0 for new[]
        void operator()(std::uint8_t* Bytes) const
        {
            if (Mapped)
                ::munmap(Bytes, Mapped);
            else
                delete[] Bytes;
        }
    };
    using Pointer = std::unique_ptr<std::uint8_t[], Release>;

    static constexpr std::size_t kMapFrom = std::size_t(32) << 20;

    // Throws std::bad_alloc like new[].
    static Pointer Allocate(std::size_t Capacity)
    {
        if (Capacity < kMapFrom)
            return Pointer(new std::uint8_t[Capacity], Release{0});
        void* Mapped =
            ::mmap(nullptr, Capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (Mapped == MAP_FAILED)
            throw std::bad_alloc();
        return Pointer(static_cast<std::uint8_t*>(Mapped), Release{Capacity});
    }
};

// Reads all of File with one read of the size fstat gives (plus one byte, so that the end is
// seen without growing) into a buffer that is not written before.
bool ReadWholeFile(std::FILE* File, FileBuffer::Pointer& Out, std::size_t& Size)
{
    try {
        struct stat Info = {};
        std::size_t Capacity = 1 << 16;
        if (::fstat(::fileno(File), &Info) == 0 && S_ISREG(Info.st_mode))
            Capacity = static_cast<std::size_t>(Info.st_size) + 1;
        Out = FileBuffer::Allocate(Capacity);
        Size = 0;
        for (;;) {
            if (Size == Capacity) { // the file grew since fstat
                FileBuffer::Pointer Larger = FileBuffer::Allocate(Capacity * 2);
                std::memcpy(Larger.get(), Out.get(), Size);
                Out = std::move(Larger);
                Capacity *= 2;
            }
            const std::size_t Got = std::fread(Out.get() + Size, 1, Capacity - Size, File);
            if (Got == 0)
                break;
            Size += Got;
        }
        return !std::ferror(File);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The textures made from one glTF texture, per colour space; 0 = not made yet. Deferred
// loads leave both 0 and find repeats in the pending list instead.
struct TextureCacheEntry
{
    std::uint32_t Linear = 0;
    std::uint32_t SRGB = 0;
};

// Sampler values as glTF stores them (GL enums).
constexpr int kNearest = 9728;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kRepeat = 10497;

bool IsFilterValue(std::int64_t Value)
{
    return Value == kNearest || Value == kLinear || (Value >= 9984 && Value <= kLinearMipmapLinear);
}

bool IsWrapValue(std::int64_t Value)
{
    return Value == kRepeat || Value == 33071 || Value == 33648;
}

// The first N elements of Value when it is an array of at least N numbers.
template <std::size_t N>
bool ReadFloats(const Json* Value, float (&Out)[N])
{
    if (!Value || !Value->is_array() || Value->size() < N)
        return false;
    for (std::size_t I = 0; I < N; ++I)
        if (!(*Value)[I].is_number())
            return false;
    for (std::size_t I = 0; I < N; ++I)
        Out[I] = NarrowToFloat((*Value)[I].get<double>());
    return true;
}

// Joint matrices of one skin, computed once per load: they depend only on the joints' world
// matrices and the inverse bind matrices, not on the node that instances the mesh.
struct SkinJoints
{
    bool bOk = true;
    std::string Error;
    std::vector<Mat4> JointMats;
};

// What one primitive's vertices are built from.
struct PrimitiveInputs
{
    FloatView Pos, Norm, UV, Tangent; // unread ones have no elements
    bool bNormals = false, bUVs = false, bTangents = false; // usable: one per position, wide enough
    std::vector<float> MorphPos, MorphNorm; // blended deltas, 3 a vertex; empty when no target applied
    FloatView Joints, Weights;
    const std::vector<Mat4>* JointMats = nullptr; // set when the vertices are skinned
};

// An axis-aligned box grown as RecalculateBounds grows it: std::min and std::max with the new
// value second, so that a NaN never enters and, of +0 and -0, the first one met stays.
struct PositionBox
{
    float Min[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float Max[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max()};

    void Add(float X, float Y, float Z)
    {
        const float P[3] = {X, Y, Z};
        for (int Axis = 0; Axis < 3; ++Axis) {
            Min[Axis] = std::min(Min[Axis], P[Axis]);
            Max[Axis] = std::max(Max[Axis], P[Axis]);
        }
    }
    // Growing by a box gives what growing by its values in their order would.
    void Add(const PositionBox& Other)
    {
        for (int Axis = 0; Axis < 3; ++Axis) {
            Min[Axis] = std::min(Min[Axis], Other.Min[Axis]);
            Max[Axis] = std::max(Max[Axis], Other.Max[Axis]);
        }
    }
};

} // namespace

class Loader
{
public:
    Loader(GLBImporter& InImporter, bool bInLoadTextures)
        : Importer(InImporter)
        , bLoadTextures(bInLoadTextures)
    {
    }

    // Runs one load; allocation failures and any stray JSON error become load failures.
    static bool RunGuarded(GLBImporter& Importer, bool bLoadTextures, std::span<const std::uint8_t> Data,
                           std::uint64_t MaxOutputBytes = 0);
    static bool LoadBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size,
                             const std::string& SourcePath, std::uint64_t MaxOutputBytes);

private:
    bool Run(std::span<const std::uint8_t> Data);
    bool Fail(const std::string& Message)
    {
        Importer.SetError(Message);
        return false;
    }

    // Counts Bytes against the load's budget; false with Err set once it is spent.
    bool Charge(std::uint64_t Bytes, std::string& Err);
    bool ReadContainer(std::span<const std::uint8_t> Data);
    bool BuildMaterials(std::string& Err);
    bool ReadMaterial(const Json& Material, const std::string& Where, GLBMaterial& Out, std::string& Err);
    bool LoadTextureProperty(const Json* Owner, const char* Property, const std::string& Where, bool bSRGB,
                             std::uint32_t& OutTex, std::int32_t& OutSource, std::string& Err);
    bool TextureFromTextureIndex(std::int64_t TextureIndex, bool bSRGB, std::uint32_t& OutTex, std::string& Err);
    bool LoadImageAsTexture(std::int64_t ImageIndex, std::int64_t TextureIndex, bool bSRGB, std::uint32_t& OutTex,
                            std::string& Err);
    bool ReadSampler(std::int64_t TextureIndex, GLBImporter::PendingTextureUpload& Out, std::string& Err);
    bool ChooseRoots(std::string& Err);
    bool BuildNodeGraph(std::string& Err);
    bool ComputeWorldMatrices(std::string& Err);
    bool EmitNodes(std::string& Err);
    bool EmitNode(int Root, std::string& Err);
    bool AppendPrimitiveFromNode(int MeshIndex, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                                 const std::vector<float>* pNodeWeights, std::string& Err);
    bool AppendPrimitive(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                         std::size_t JsonPrimitive, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                         const std::vector<float>* pNodeWeights, std::uint32_t Ordinal, std::string& Err);
    bool ReadBaseAttributes(const Json& Attributes, const std::string& Where, PrimitiveInputs& In, std::string& Err);
    bool BlendMorphTargets(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                           const std::vector<float>* pNodeWeights, PrimitiveInputs& In, std::string& Err);
    bool FindSkinning(const Json& Attributes, const std::string& Where, int SkinIndex, PrimitiveInputs& In,
                      std::string& Err);
    bool StartRecord(const Json& Primitive, const std::string& Where, const PrimitiveInputs& In, GLBPrimitive& Record,
                     std::string& Err);
    bool ReadPrimitiveIndices(const Json& Primitive, const std::string& Where, int MeshIndex, std::size_t JsonPrimitive,
                              int VertexCount, std::vector<std::uint32_t>& Out, bool& bEveryVertexUsed,
                              std::string& Err);
    bool ReadAttribute(const Json& Attributes, const char* Name, const std::string& Where, FloatView& Out,
                       std::string& Err);
    const SkinJoints& JointsOfSkin(int SkinIndex);

    GLBImporter& Importer;
    bool bLoadTextures = false;

    std::string JsonText;
    std::span<const std::uint8_t> BinChunk; // inside the file's bytes, which outlive the load
    Json Gltf;
    std::uint64_t OutputBudget = 0;
    std::uint64_t OutputBytes = 0;

    std::vector<TextureCacheEntry> TextureMap; // one per entry of `textures`
    std::vector<GLBMaterial> MaterialTable;    // one per entry of `materials`

    std::set<std::int64_t> RootNodes;
    const Json* Nodes = nullptr;
    std::size_t NodeCount = 0;
    std::vector<std::vector<int>> Children;
    std::vector<int> Parent; // first node (lowest index) that lists the node as a child
    std::vector<Mat4> NodeWorld;
    std::vector<char> Visited;
    std::vector<std::optional<SkinJoints>> SkinCache;
    PositionBox ModelBox; // of the referenced vertices of every primitive appended so far
};

// ----
// [Container]
// ----
// Header and chunk walk.

// The budget counts every decoded attribute, every primitive looked at and every record
// produced, so neither memory nor work can grow faster than the file allows: a small file
// can otherwise name one large accessor from thousands of morph targets or nodes.
bool Loader::Charge(std::uint64_t Bytes, std::string& Err)
{
    OutputBytes += Bytes;
    if (OutputBytes <= OutputBudget)
        return true;
    Err = "GLB geometry exceeds the memory limit";
    return false;
}

bool Loader::ReadContainer(std::span<const std::uint8_t> Data)
{
    if (Data.size() < 20)
        return Fail("GLB file too small");
    std::uint32_t Magic = 0, Version = 0, Length = 0;
    if (!ReadU32LE(Data, 0, Magic) || !ReadU32LE(Data, 4, Version) || !ReadU32LE(Data, 8, Length))
        return Fail("Failed reading GLB header");
    if (Magic != kMagic)
        return Fail("Invalid GLB magic (not glTF binary)");
    if (Version != 2)
        return Fail("Only GLB version 2 is supported");
    if (Length > Data.size())
        return Fail("GLB length exceeds file size");

    // 64-bit cursor: a chunk length near 2^32 must not wrap past the declared length.
    bool bHaveJson = false;
    std::uint64_t Cursor = 12;
    while (Cursor + 8 <= Length) {
        std::uint32_t ChunkLength = 0, ChunkType = 0;
        if (!ReadU32LE(Data, Cursor, ChunkLength) || !ReadU32LE(Data, Cursor + 4, ChunkType))
            return Fail("Failed reading chunk header");
        const std::uint64_t Begin = Cursor + 8;
        const std::uint64_t End = Begin + ChunkLength;
        if (End > Length)
            return Fail("Chunk exceeds GLB length");
        // The first JSON chunk is the document (as the catalogue's inspection reads it); a
        // repeated BIN chunk replaces the earlier one.
        if (ChunkType == kChunkJson && !bHaveJson) {
            JsonText.assign(reinterpret_cast<const char*>(Data.data() + Begin), ChunkLength);
            bHaveJson = true;
        } else if (ChunkType == kChunkBin) {
            BinChunk = Data.subspan(Begin, ChunkLength);
        }
        Cursor = End;
    }
    if (JsonText.empty())
        return Fail("GLB missing JSON chunk");
    return true;
}

// ----
// [Materials]
// ----
// Material table, texture slots, samplers and embedded images.

bool Loader::BuildMaterials(std::string& Err)
{
    if (const Json* Textures = FindMember(Gltf, "textures"); Textures && Textures->is_array())
        TextureMap.resize(Textures->size());
    const Json* Materials = FindMember(Gltf, "materials");
    if (!Materials || !Materials->is_array())
        return true;
    MaterialTable.reserve(Materials->size());
    for (std::size_t I = 0; I < Materials->size(); ++I) {
        GLBMaterial Material;
        if (!ReadMaterial((*Materials)[I], "materials[" + std::to_string(I) + "]", Material, Err))
            return false;
        MaterialTable.push_back(Material);
    }
    return true;
}

// A material that is not an object, or a member that is absent, keeps the defaults; a member
// of the wrong type fails the load.
bool Loader::ReadMaterial(const Json& Material, const std::string& Where, GLBMaterial& Out, std::string& Err)
{
    const auto Number = [&](const Json* Owner, const char* Key, const std::string& Path, float& Value) {
        double Read = 0.0;
        if (!ReadNumberMember(*Owner, Key, Value, Read)) {
            Err = WrongType(Path + "." + Key);
            return false;
        }
        Value = NarrowToFloat(Read);
        return true;
    };
    const auto Slot = [&](const Json* Owner, const char* Property, const std::string& Path, bool bSRGB,
                          const char* Name, std::uint32_t& Tex, std::int32_t& Source) {
        if (LoadTextureProperty(Owner, Property, Path, bSRGB, Tex, Source, Err))
            return true;
        Err = std::string("Failed loading ") + Name + " texture: " + Err;
        return false;
    };

    Out.bPBR = true;
    std::string AlphaMode = "OPAQUE";
    if (!ReadBoolMember(Material, "doubleSided", false, Out.bDoubleSided)) {
        Err = WrongType(Where + ".doubleSided");
        return false;
    }
    if (FindMember(Material, "alphaMode") && !ReadStringMember(Material, "alphaMode", AlphaMode)) {
        Err = WrongType(Where + ".alphaMode");
        return false;
    }
    Out.bAlphaBlend = AlphaMode == "BLEND";
    Out.bAlphaMask = AlphaMode == "MASK";
    if (!Number(&Material, "alphaCutoff", Where, Out.AlphaCutoff))
        return false;
    if (const Json* Extensions = FindMember(Material, "extensions"); Extensions && Extensions->is_object())
        Out.bUnlit = Extensions->contains("KHR_materials_unlit");
    ReadFloats(FindMember(Material, "emissiveFactor"), Out.EmissiveFactor);

    if (const Json* Pbr = FindMember(Material, "pbrMetallicRoughness"); Pbr && Pbr->is_object()) {
        const std::string PbrWhere = Where + ".pbrMetallicRoughness";
        ReadFloats(FindMember(*Pbr, "baseColorFactor"), Out.BaseColorFactor);
        if (!Number(Pbr, "metallicFactor", PbrWhere, Out.MetallicFactor) ||
            !Number(Pbr, "roughnessFactor", PbrWhere, Out.RoughnessFactor) ||
            !Slot(Pbr, "baseColorTexture", PbrWhere, true, "base-color", Out.BaseColorTextureID,
                  Out.BaseColorTextureSource) ||
            !Slot(Pbr, "metallicRoughnessTexture", PbrWhere, false, "metallic-roughness",
                  Out.MetallicRoughnessTextureID, Out.MetallicRoughnessTextureSource))
            return false;
    }

    if (!Slot(&Material, "normalTexture", Where, false, "normal", Out.NormalTextureID, Out.NormalTextureSource))
        return false;
    if (const Json* Normal = FindMember(Material, "normalTexture");
        Normal && Normal->is_object() && !Number(Normal, "scale", Where + ".normalTexture", Out.NormalScale))
        return false;
    if (!Slot(&Material, "occlusionTexture", Where, false, "occlusion", Out.OcclusionTextureID,
              Out.OcclusionTextureSource))
        return false;
    if (const Json* Occlusion = FindMember(Material, "occlusionTexture");
        Occlusion && Occlusion->is_object() &&
        !Number(Occlusion, "strength", Where + ".occlusionTexture", Out.OcclusionStrength))
        return false;
    return Slot(&Material, "emissiveTexture", Where, true, "emissive", Out.EmissiveTextureID,
                Out.EmissiveTextureSource);
}

bool Loader::LoadTextureProperty(const Json* Owner, const char* Property, const std::string& Where, bool bSRGB,
                                 std::uint32_t& OutTex, std::int32_t& OutSource, std::string& Err)
{
    OutTex = 0;
    OutSource = -1;
    const Json* Info = Owner ? FindMember(*Owner, Property) : nullptr;
    if (!Info || !Info->is_object())
        return true;
    std::int64_t TextureIndex = -1;
    if (!ReadIntMember(*Info, "index", -1, TextureIndex)) {
        Err = WrongType(Where + "." + Property + ".index");
        return false;
    }
    OutSource = ClampToInt(TextureIndex);
    if (TextureIndex < 0)
        return true;
    return TextureFromTextureIndex(TextureIndex, bSRGB, OutTex, Err);
}

bool Loader::TextureFromTextureIndex(std::int64_t TextureIndex, bool bSRGB, std::uint32_t& OutTex, std::string& Err)
{
    if (static_cast<std::uint64_t>(TextureIndex) >= TextureMap.size()) {
        Err = "Texture index out of range";
        return false;
    }
    TextureCacheEntry& Entry = TextureMap[TextureIndex];
    std::uint32_t& Cached = bSRGB ? Entry.SRGB : Entry.Linear;
    if (Cached != 0) {
        OutTex = Cached;
        return true;
    }
    // TextureMap is only non-empty when `textures` is an array.
    const Json& Texture = (*FindMember(Gltf, "textures"))[TextureIndex];
    const Json* Source = FindMember(Texture, "source");
    if (!Source) {
        Err = "Texture has no image source";
        return false;
    }
    std::int64_t ImageIndex = -1;
    if (!ReadInt(*Source, ImageIndex)) {
        Err = WrongType("textures[" + std::to_string(TextureIndex) + "].source");
        return false;
    }
    if (!LoadImageAsTexture(ImageIndex, TextureIndex, bSRGB, OutTex, Err))
        return false;
    Cached = OutTex;
    return true;
}

bool Loader::LoadImageAsTexture(std::int64_t ImageIndex, std::int64_t TextureIndex, bool bSRGB,
                                std::uint32_t& OutTex, std::string& Err)
{
    OutTex = 0;
    if (!bLoadTextures)
        for (const GLBImporter::PendingTextureUpload& Pending : Importer.PendingTextureUploads)
            if (Pending.TextureIndex == TextureIndex && Pending.SRGB == bSRGB)
                return true;

    const Json* Images = FindMember(Gltf, "images");
    if (!Images || !Images->is_array()) {
        Err = "Missing images";
        return false;
    }
    if (ImageIndex < 0 || static_cast<std::uint64_t>(ImageIndex) >= Images->size()) {
        Err = "Image index out of range";
        return false;
    }
    const Json& Image = (*Images)[ImageIndex];
    const std::string Where = "images[" + std::to_string(ImageIndex) + "]";
    const Json* ViewRef = FindMember(Image, "bufferView");
    if (!ViewRef) {
        Err = FindMember(Image, "uri") ? "External image URIs are not supported in GLB-only mode"
                                       : "Image has no bufferView/uri";
        return false;
    }
    std::int64_t ViewIndex = -1;
    const Json* Views = FindMember(Gltf, "bufferViews");
    if (!ReadInt(*ViewRef, ViewIndex) || ViewIndex < 0 || !Views || !Views->is_array() ||
        static_cast<std::uint64_t>(ViewIndex) >= Views->size()) {
        Err = "Image bufferView out of range";
        return false;
    }
    const Json& View = (*Views)[ViewIndex];
    const std::string ViewWhere = "bufferViews[" + std::to_string(ViewIndex) + "]";
    std::int64_t Offset = 0, Length = 0;
    if (!ReadIntMember(View, "byteOffset", 0, Offset) || !ReadIntMember(View, "byteLength", 0, Length)) {
        Err = WrongType(ViewWhere);
        return false;
    }
    // Both are at most int64 max, so the sum cannot wrap in unsigned 64 bits.
    if (Offset < 0 || Length < 0 ||
        static_cast<std::uint64_t>(Offset) + static_cast<std::uint64_t>(Length) > BinChunk.size()) {
        Err = "Image bytes exceed BIN chunk";
        return false;
    }

    GLBImporter::PendingTextureUpload Decoded;
    std::string DecodeError;
    if (!LoadImageRGBAFromMemory(BinChunk.data() + Offset, static_cast<std::size_t>(Length), Decoded.Pixels,
                                 Decoded.Width, Decoded.Height, &DecodeError)) {
        Err = DecodeError.empty() ? "Failed to decode embedded image" : DecodeError;
        return false;
    }
    if (!Charge(Decoded.Pixels.size(), Err))
        return false;
    if (!ReadSampler(TextureIndex, Decoded, Err))
        return false;
    Decoded.TextureIndex = static_cast<int>(TextureIndex);
    Decoded.SRGB = bSRGB;

    if (bLoadTextures) {
        // The name GL hands back is used as it is; Clear skips a 0.
        OutTex = Importer.UploadTexture(Decoded);
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    Importer.PendingTextureUploads.push_back(std::move(Decoded));
    return true;
}

// Filters and wrap modes of the texture's sampler; the glTF defaults without one.
bool Loader::ReadSampler(std::int64_t TextureIndex, GLBImporter::PendingTextureUpload& Out, std::string& Err)
{
    Out.MinFilter = kLinearMipmapLinear;
    Out.MagFilter = kLinear;
    Out.WrapS = kRepeat;
    Out.WrapT = kRepeat;
    const Json& Texture = (*FindMember(Gltf, "textures"))[TextureIndex];
    std::int64_t SamplerIndex = -1;
    if (!ReadIntMember(Texture, "sampler", -1, SamplerIndex)) {
        Err = WrongType("textures[" + std::to_string(TextureIndex) + "].sampler");
        return false;
    }
    if (SamplerIndex >= 0) {
        const Json* Samplers = FindMember(Gltf, "samplers");
        if (!Samplers || !Samplers->is_array() || static_cast<std::uint64_t>(SamplerIndex) >= Samplers->size()) {
            Err = "Texture sampler index out of range";
            return false;
        }
        const Json& Sampler = (*Samplers)[SamplerIndex];
        // A negative or absent filter keeps its default; a value that is not an integer is
        // as unsupported as one outside the table.
        const auto Filter = [&](const char* Name, int& Value) {
            const Json* Member = FindMember(Sampler, Name);
            std::int64_t Read = 0;
            if (!Member)
                return true;
            if (!ReadInt(*Member, Read) || (Read >= 0 && !IsFilterValue(Read))) {
                Err = "Unsupported texture filter mode";
                return false;
            }
            if (Read >= 0)
                Value = static_cast<int>(Read);
            return true;
        };
        const auto Wrap = [&](const char* Name, int& Value) {
            const Json* Member = FindMember(Sampler, Name);
            std::int64_t Read = kRepeat;
            if (Member && (!ReadInt(*Member, Read) || !IsWrapValue(Read))) {
                Err = "Unsupported texture wrap mode";
                return false;
            }
            Value = static_cast<int>(Read);
            return true;
        };
        if (!Filter("minFilter", Out.MinFilter) || !Filter("magFilter", Out.MagFilter) ||
            !Wrap("wrapS", Out.WrapS) || !Wrap("wrapT", Out.WrapT))
            return false;
    }
    Out.GenerateMipmaps = Out.MinFilter >= 9984 && Out.MinFilter <= kLinearMipmapLinear;
    return true;
}

// ----
// [Scene]
// ----
// Roots, node graph checks, world matrices, pre-order emission.

bool Loader::ChooseRoots(std::string& Err)
{
    const Json* Scenes = FindMember(Gltf, "scenes");
    if (Scenes && Scenes->is_array() && !Scenes->empty()) {
        std::int64_t SceneIndex = 0;
        if (!ReadIntMember(Gltf, "scene", 0, SceneIndex)) {
            Err = WrongType("scene");
            return false;
        }
        if (SceneIndex >= 0 && static_cast<std::uint64_t>(SceneIndex) < Scenes->size()) {
            const Json* SceneNodes = FindMember((*Scenes)[SceneIndex], "nodes");
            if (SceneNodes && SceneNodes->is_array()) {
                for (const Json& Element : *SceneNodes) {
                    std::int64_t NodeIndex = 0;
                    if (!ReadInt(Element, NodeIndex)) {
                        Err = WrongType("scenes[" + std::to_string(SceneIndex) + "].nodes");
                        return false;
                    }
                    RootNodes.insert(NodeIndex);
                }
            }
        }
    }
    if (RootNodes.empty() && Nodes && Nodes->is_array())
        for (std::size_t I = 0; I < Nodes->size(); ++I)
            RootNodes.insert(static_cast<std::int64_t>(I));
    return true;
}

bool Loader::BuildNodeGraph(std::string& Err)
{
    NodeCount = Nodes->size();
    Children.assign(NodeCount, {});
    Parent.assign(NodeCount, -1);
    for (std::size_t I = 0; I < NodeCount; ++I) {
        const Json& Node = (*Nodes)[I];
        const std::string Where = "nodes[" + std::to_string(I) + "]";
        if (!Node.is_object()) {
            Err = WrongType(Where);
            return false;
        }
        const Json* List = FindMember(Node, "children");
        if (!List || !List->is_array())
            continue;
        for (const Json& Element : *List) {
            std::int64_t Child = 0;
            if (!ReadInt(Element, Child)) {
                Err = WrongType(Where + ".children");
                return false;
            }
            if (Child < 0 || static_cast<std::uint64_t>(Child) >= NodeCount) {
                Err = "Node index out of range";
                return false;
            }
            Children[I].push_back(static_cast<int>(Child));
            if (Parent[Child] < 0)
                Parent[Child] = static_cast<int>(I);
        }
    }
    for (const std::int64_t Root : RootNodes)
        if (Root < 0 || static_cast<std::uint64_t>(Root) >= NodeCount) {
            Err = "Node index out of range";
            return false;
        }

    // Cycle check: iterative depth-first search over every edge (white/grey/black), so a deep
    // chain costs no stack and each node and edge is looked at once.
    enum : char { White, Grey, Black };
    std::vector<char> Colour(NodeCount, White);
    std::vector<std::pair<int, std::size_t>> Stack;
    for (std::size_t Start = 0; Start < NodeCount; ++Start) {
        if (Colour[Start] != White)
            continue;
        Colour[Start] = Grey;
        Stack.emplace_back(static_cast<int>(Start), 0);
        while (!Stack.empty()) {
            auto& [Node, Next] = Stack.back();
            if (Next == Children[Node].size()) {
                Colour[Node] = Black;
                Stack.pop_back();
                continue;
            }
            const int Child = Children[Node][Next++];
            if (Colour[Child] == Grey) {
                Err = "Node graph contains a cycle (node " + std::to_string(Child) + ")";
                return false;
            }
            if (Colour[Child] == White) {
                Colour[Child] = Grey;
                Stack.emplace_back(Child, 0);
            }
        }
    }
    return true;
}

// Every node's world matrix is its parent's world matrix times its local matrix (identity
// for a node without parent), whatever the scene names as roots. With the graph acyclic the
// parent links form a forest; each node is computed exactly once.
bool Loader::ComputeWorldMatrices(std::string& Err)
{
    NodeWorld.assign(NodeCount, MatIdentity());
    std::vector<char> Done(NodeCount, 0);
    std::vector<int> Stack;
    for (std::size_t Root = 0; Root < NodeCount; ++Root) {
        if (Parent[Root] >= 0)
            continue;
        Stack.push_back(static_cast<int>(Root));
        while (!Stack.empty()) {
            const int Node = Stack.back();
            Stack.pop_back();
            if (Done[Node])
                continue; // listed twice by its parent
            Done[Node] = 1;
            Mat4 Local;
            if (!NodeLocalMatrix((*Nodes)[Node], Local, Err)) {
                Err = WrongType("nodes[" + std::to_string(Node) + "]." + Err);
                return false;
            }
            NodeWorld[Node] = Parent[Node] >= 0 ? MatMultiply(NodeWorld[Parent[Node]], Local) : Local;
            for (const int Child : Children[Node])
                if (Parent[Child] == Node)
                    Stack.push_back(Child);
        }
    }
    return true;
}

bool Loader::EmitNodes(std::string& Err)
{
    Visited.assign(NodeCount, 0);
    for (const std::int64_t Root : RootNodes)
        if (!EmitNode(static_cast<int>(Root), Err))
            return false;
    // Nodes that the chosen scene does not reach are still part of the model.
    for (std::size_t Node = 0; Node < NodeCount; ++Node)
        if (!Visited[Node] && !EmitNode(static_cast<int>(Node), Err))
            return false;
    return true;
}

// Depth-first pre-order from Root: a node's own primitives, then its children in array order.
// A node reached a second time is not emitted again.
bool Loader::EmitNode(int Root, std::string& Err)
{
    std::vector<int> Stack{Root};
    std::vector<float> Weights;
    while (!Stack.empty()) {
        const int NodeIndex = Stack.back();
        Stack.pop_back();
        if (Visited[NodeIndex])
            continue;
        Visited[NodeIndex] = 1;

        const Json& Node = (*Nodes)[NodeIndex];
        const std::string Where = "nodes[" + std::to_string(NodeIndex) + "]";
        std::int64_t Skin = -1;
        if (!ReadIntMember(Node, "skin", -1, Skin)) {
            Err = WrongType(Where + ".skin");
            return false;
        }
        const std::vector<float>* pWeights = nullptr;
        if (const Json* List = FindMember(Node, "weights"); List && List->is_array()) {
            Weights.clear();
            for (const Json& Element : *List) {
                if (!Element.is_number()) {
                    Err = WrongType(Where + ".weights");
                    return false;
                }
                Weights.push_back(NarrowToFloat(Element.get<double>()));
            }
            pWeights = &Weights;
        }
        if (const Json* Mesh = FindMember(Node, "mesh")) {
            std::int64_t MeshIndex = 0;
            if (!ReadInt(*Mesh, MeshIndex)) {
                Err = WrongType(Where + ".mesh");
                return false;
            }
            if (!AppendPrimitiveFromNode(ClampToInt(MeshIndex), NodeWorld[NodeIndex], NodeIndex, ClampToInt(Skin),
                                         pWeights, Err))
                return false;
        }
        const std::vector<int>& List = Children[NodeIndex];
        for (auto It = List.rbegin(); It != List.rend(); ++It)
            if (!Visited[*It])
                Stack.push_back(*It);
    }
    return true;
}

// ----
// [Vertices]
// ----
// Vertices are built kBlock at a time in a small buffer that stays in the first-level cache:
// each pass below is one loop over the block with the accessor's case chosen outside it, and
// the block is appended to the primitive's array once it is complete. Every arithmetic step
// is the one a vertex-at-a-time loop would take, in the same order, so the results are bit
// for bit the same.

namespace {

constexpr int kBlock = 128;

float Length3(float X, float Y, float Z)
{
    return std::sqrt(X * X + Y * Y + Z * Z);
}

// v / sqrt(max(1e-20, |v|^2))
void Normalize3(float& X, float& Y, float& Z)
{
    const float Length = std::sqrt(std::max(1e-20f, X * X + Y * Y + Z * Z));
    X /= Length;
    Y /= Length;
    Z /= Length;
}

// Positions plus the blended morph deltas.
void LocalPositions(const PrimitiveInputs& In, int First, int N, GLBVertex* V)
{
    for (int I = 0; I < N; ++I)
        V[I].PX = In.Pos.At(First + I, 0), V[I].PY = In.Pos.At(First + I, 1), V[I].PZ = In.Pos.At(First + I, 2);
    if (In.MorphPos.empty())
        return;
    const float* D = In.MorphPos.data() + std::size_t(First) * 3;
    for (int I = 0; I < N; ++I, D += 3)
        V[I].PX += D[0], V[I].PY += D[1], V[I].PZ += D[2];
}

// The stored normals, renormalised only when a morph target moved them; (0, 0, 1) without.
void LocalNormals(const PrimitiveInputs& In, int First, int N, GLBVertex* V)
{
    if (!In.bNormals) {
        for (int I = 0; I < N; ++I)
            V[I].NX = 0.0f, V[I].NY = 0.0f, V[I].NZ = 1.0f;
        return;
    }
    for (int I = 0; I < N; ++I)
        V[I].NX = In.Norm.At(First + I, 0), V[I].NY = In.Norm.At(First + I, 1), V[I].NZ = In.Norm.At(First + I, 2);
    if (In.MorphNorm.empty())
        return;
    const float* D = In.MorphNorm.data() + std::size_t(First) * 3;
    for (int I = 0; I < N; ++I, D += 3) {
        V[I].NX += D[0], V[I].NY += D[1], V[I].NZ += D[2];
        Normalize3(V[I].NX, V[I].NY, V[I].NZ);
    }
}

// Unit tangents with the sign of the stored w; (1, 0, 0) and +1 when absent or degenerate.
void LocalTangents(const PrimitiveInputs& In, int First, int N, GLBVertex* V)
{
    for (int I = 0; I < N; ++I)
        V[I].TX = 1.0f, V[I].TY = 0.0f, V[I].TZ = 0.0f, V[I].TW = 1.0f;
    if (!In.bTangents)
        return;
    for (int I = 0; I < N; ++I) {
        const float X = In.Tangent.At(First + I, 0), Y = In.Tangent.At(First + I, 1), Z = In.Tangent.At(First + I, 2);
        const float L = Length3(X, Y, Z);
        if (L > 1e-6f) {
            V[I].TX = X / L, V[I].TY = Y / L, V[I].TZ = Z / L;
            V[I].TW = In.Tangent.At(First + I, 3) < 0.0f ? -1.0f : 1.0f;
        }
    }
}

void TexCoords(const PrimitiveInputs& In, int First, int N, GLBVertex* V)
{
    if (!In.bUVs) {
        for (int I = 0; I < N; ++I)
            V[I].U = 0.0f, V[I].V = 0.0f;
        return;
    }
    for (int I = 0; I < N; ++I)
        V[I].U = In.UV.At(First + I, 0), V[I].V = In.UV.At(First + I, 1);
}

// Linear blend of the first four influences of vertex Index; one whose usable weights sum to
// 1e-8 or less stays as it is.
void SkinVertex(const std::vector<Mat4>& JointMats, const FloatView& Joints, const FloatView& Weights, int Index,
                GLBVertex& V)
{
    float AccP[3] = {0, 0, 0}, AccN[3] = {0, 0, 0}, AccT[3] = {0, 0, 0};
    float AccW = 0.0f, Sum = 0.0f;
    for (int K = 0; K < 4; ++K) {
        const float W = Weights.At(Index, K);
        const double Rounded = std::round(static_cast<double>(Joints.At(Index, K))); // halves away from zero
        if (!(W > 1e-8f) || !(Rounded >= 0.0 && Rounded < static_cast<double>(JointMats.size())))
            continue;
        const Mat4& M = JointMats[static_cast<std::size_t>(Rounded)];
        float X, Y, Z;
        TransformPoint(M, V.PX, V.PY, V.PZ, X, Y, Z);
        AccP[0] += W * X, AccP[1] += W * Y, AccP[2] += W * Z;
        TransformDirection(M, V.NX, V.NY, V.NZ, X, Y, Z);
        AccN[0] += W * X, AccN[1] += W * Y, AccN[2] += W * Z;
        TransformDirection(M, V.TX, V.TY, V.TZ, X, Y, Z);
        AccT[0] += W * X, AccT[1] += W * Y, AccT[2] += W * Z;
        AccW += W * V.TW;
        Sum += W;
    }
    if (!(Sum > 1e-8f))
        return;
    V.PX = AccP[0] / Sum, V.PY = AccP[1] / Sum, V.PZ = AccP[2] / Sum;
    V.NX = AccN[0] / Sum, V.NY = AccN[1] / Sum, V.NZ = AccN[2] / Sum;
    Normalize3(V.NX, V.NY, V.NZ);
    V.TX = AccT[0] / Sum, V.TY = AccT[1] / Sum, V.TZ = AccT[2] / Sum;
    const float L = Length3(V.TX, V.TY, V.TZ);
    if (L > 1e-6f)
        V.TX /= L, V.TY /= L, V.TZ /= L;
    else
        V.TX = 1.0f, V.TY = 0.0f, V.TZ = 0.0f;
    V.TW = AccW >= 0.0f ? 1.0f : -1.0f;
}

// Positions into scene space, each one also widening Bounds.
void ScenePositions(const Mat4& World, int N, GLBVertex* V, PositionBox& Bounds)
{
    for (int I = 0; I < N; ++I) {
        TransformPoint(World, V[I].PX, V[I].PY, V[I].PZ, V[I].PX, V[I].PY, V[I].PZ);
        Bounds.Add(V[I].PX, V[I].PY, V[I].PZ);
    }
}

// Scene-space vertices of one primitive, appended to Out, and the box of them all.
void BuildVertices(const PrimitiveInputs& In, const Mat4& World, std::vector<GLBVertex>& Out, PositionBox& Bounds)
{
    const int VertexCount = In.Pos.Count;
    // Without its own normals or tangents, and unskinned, every vertex turns the same default
    // direction: that is done once.
    const bool bFixedNormal = !In.bNormals && !In.JointMats;
    const bool bFixedTangent = !In.bTangents && !In.JointMats;
    GLBVertex Fixed;
    TransformDirection(World, 0.0f, 0.0f, 1.0f, Fixed.NX, Fixed.NY, Fixed.NZ);
    TransformDirection(World, 1.0f, 0.0f, 0.0f, Fixed.TX, Fixed.TY, Fixed.TZ);

    Out.reserve(static_cast<std::size_t>(VertexCount));
    std::array<GLBVertex, kBlock> Block;
    for (int First = 0; First < VertexCount; First += kBlock) {
        const int N = std::min(kBlock, VertexCount - First);
        GLBVertex* V = Block.data();
        LocalPositions(In, First, N, V);
        if (!bFixedNormal)
            LocalNormals(In, First, N, V);
        if (!bFixedTangent)
            LocalTangents(In, First, N, V);
        TexCoords(In, First, N, V);
        if (In.JointMats)
            for (int I = 0; I < N; ++I)
                SkinVertex(*In.JointMats, In.Joints, In.Weights, First + I, V[I]);

        ScenePositions(World, N, V, Bounds);
        if (bFixedNormal)
            for (int I = 0; I < N; ++I)
                V[I].NX = Fixed.NX, V[I].NY = Fixed.NY, V[I].NZ = Fixed.NZ;
        else
            for (int I = 0; I < N; ++I)
                TransformDirection(World, V[I].NX, V[I].NY, V[I].NZ, V[I].NX, V[I].NY, V[I].NZ);
        if (bFixedTangent)
            for (int I = 0; I < N; ++I)
                V[I].TX = Fixed.TX, V[I].TY = Fixed.TY, V[I].TZ = Fixed.TZ, V[I].TW = 1.0f;
        else
            for (int I = 0; I < N; ++I)
                TransformDirection(World, V[I].TX, V[I].TY, V[I].TZ, V[I].TX, V[I].TY, V[I].TZ);
        Out.insert(Out.end(), V, V + N);
    }
}

// The box of the vertices the indices name, met in index order (all indices are in range).
PositionBox BoxInIndexOrder(const GLBPrimitive& Primitive)
{
    PositionBox Result;
    for (const std::uint32_t Index : Primitive.Indices) {
        const GLBVertex& V = Primitive.Vertices[Index];
        Result.Add(V.PX, V.PY, V.PZ);
    }
    return Result;
}

// Bounds is the box of every vertex, met in vertex order, and the indices name every vertex:
// the same values as in index order except that a side at zero may have met +0 and -0 in
// another order. Such a side takes the first zero the indices meet.
void TakeZerosInIndexOrder(const GLBPrimitive& Primitive, PositionBox& Bounds)
{
    for (int Axis = 0; Axis < 3; ++Axis)
        for (float* Side : {&Bounds.Min[Axis], &Bounds.Max[Axis]}) {
            if (*Side != 0.0f)
                continue;
            for (const std::uint32_t Index : Primitive.Indices) {
                const float Value = (&Primitive.Vertices[Index].PX)[Axis];
                if (Value == 0.0f) {
                    *Side = Value;
                    break;
                }
            }
        }
}

} // namespace

// ----
// [Primitives]
// ----
// Attributes, morph targets, skinning, scene-space vertices.

bool Loader::AppendPrimitiveFromNode(int MeshIndex, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                                     const std::vector<float>* pNodeWeights, std::string& Err)
{
    const Json& Meshes = *FindMember(Gltf, "meshes");
    if (MeshIndex < 0 || static_cast<std::size_t>(MeshIndex) >= Meshes.size()) {
        Err = "Mesh index out of range";
        return false;
    }
    const Json& Mesh = Meshes[MeshIndex];
    const Json* List = FindMember(Mesh, "primitives");
    if (!List || !List->is_array())
        return true;
    std::uint32_t Ordinal = 0;
    for (std::size_t P = 0; P < List->size(); ++P) {
        if (!Charge(sizeof(GLBPrimitive), Err))
            return false;
        const Json& Primitive = (*List)[P];
        const Json* Attributes = FindMember(Primitive, "attributes");
        if (!Attributes || !Attributes->is_object() || !Attributes->contains("POSITION"))
            continue;
        const std::string Where = "meshes[" + std::to_string(MeshIndex) + "].primitives[" + std::to_string(P) + "]";
        if (!AppendPrimitive(Mesh, Primitive, Where, MeshIndex, P, NodeWorldM, NodeIndex, SkinIndex, pNodeWeights,
                             Ordinal, Err))
            return false;
        ++Ordinal;
    }
    return true;
}

bool Loader::ReadAttribute(const Json& Attributes, const char* Name, const std::string& Where, FloatView& Out,
                           std::string& Err)
{
    std::int64_t Index = 0;
    if (!ReadIntMember(Attributes, Name, 0, Index)) {
        Err = WrongType(Where + "." + Name);
        return false;
    }
    // Charged as decoded floats whether or not they are read in place, so the budget does not
    // depend on how the file stores them.
    return ViewAccessorAsFloats(Gltf, ClampToInt(Index), BinChunk, Out, Err) &&
           Charge(Out.FloatCount() * sizeof(float), Err);
}

const SkinJoints& Loader::JointsOfSkin(int SkinIndex)
{
    std::optional<SkinJoints>& Slot = SkinCache[SkinIndex];
    if (Slot)
        return *Slot;
    SkinJoints& Result = Slot.emplace();
    const Json& Skin = (*FindMember(Gltf, "skins"))[SkinIndex];
    const std::string Where = "skins[" + std::to_string(SkinIndex) + "]";
    const auto Refuse = [&](std::string Message) -> const SkinJoints& {
        Result.bOk = false;
        Result.Error = std::move(Message);
        Result.JointMats.clear();
        return Result;
    };
    if (!Skin.is_object())
        return Refuse(WrongType(Where));
    const Json* Joints = FindMember(Skin, "joints");
    const std::size_t J = Joints && Joints->is_array() ? Joints->size() : 0;
    std::vector<Mat4> InverseBind(J, MatIdentity());
    if (const Json* Ibm = FindMember(Skin, "inverseBindMatrices")) {
        std::int64_t Index = 0;
        if (!ReadInt(*Ibm, Index))
            return Refuse(WrongType(Where + ".inverseBindMatrices"));
        std::vector<float> Matrices;
        int Count = 0, Comps = 0;
        std::string Err;
        if (!ReadAccessorAsFloats(Gltf, ClampToInt(Index), BinChunk, Matrices, Count, Comps, Err))
            return Refuse(Err);
        if (Comps != 16 || static_cast<std::size_t>(Count) < J)
            return Refuse("Invalid inverseBindMatrices accessor");
        for (std::size_t Joint = 0; Joint < J; ++Joint)
            std::copy_n(Matrices.begin() + Joint * 16, 16, InverseBind[Joint].M.begin());
    }
    Result.JointMats.resize(J);
    for (std::size_t Joint = 0; Joint < J; ++Joint) {
        std::int64_t Node = -1;
        if (!ReadInt((*Joints)[Joint], Node))
            return Refuse(WrongType(Where + ".joints"));
        const bool bValid = Nodes && Node >= 0 && static_cast<std::uint64_t>(Node) < NodeCount;
        Result.JointMats[Joint] = bValid ? MatMultiply(NodeWorld[Node], InverseBind[Joint]) : InverseBind[Joint];
    }
    return Result;
}

// One primitive, pass by pass: its attributes, morph targets and skin are read first, then
// the record and its indices, then the vertices are built and the box of the referenced ones
// is kept for the model's bounds.
bool Loader::AppendPrimitive(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                             std::size_t JsonPrimitive, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                             const std::vector<float>* pNodeWeights, std::uint32_t Ordinal, std::string& Err)
{
    const Json& Attributes = Primitive["attributes"];
    const std::string AttrWhere = Where + ".attributes";
    PrimitiveInputs In;
    if (!ReadBaseAttributes(Attributes, AttrWhere, In, Err) ||
        !BlendMorphTargets(Mesh, Primitive, Where, MeshIndex, pNodeWeights, In, Err) ||
        !FindSkinning(Attributes, AttrWhere, SkinIndex, In, Err))
        return false;

    GLBPrimitive Record;
    if (!StartRecord(Primitive, Where, In, Record, Err))
        return false;
    Record.NodeIndex = NodeIndex;
    Record.MeshIndex = MeshIndex;
    Record.PrimitiveIndex = Ordinal;

    // Indices come before the vertices so that the memory check sees the whole primitive;
    // building vertices cannot fail, so the messages are those of the stated order.
    const int VertexCount = In.Pos.Count;
    bool bEveryVertexUsed = true;
    if (!ReadPrimitiveIndices(Primitive, Where, MeshIndex, JsonPrimitive, VertexCount, Record.Indices,
                              bEveryVertexUsed, Err))
        return false;
    const std::uint64_t IndexCount = Record.Indices.empty() ? VertexCount : Record.Indices.size();
    if (!Charge(std::uint64_t(VertexCount) * sizeof(GLBVertex) + IndexCount * sizeof(std::uint32_t), Err))
        return false;
    if (Record.Indices.empty()) {
        Record.Indices.resize(static_cast<std::size_t>(VertexCount));
        for (int I = 0; I < VertexCount; ++I)
            Record.Indices[I] = static_cast<std::uint32_t>(I);
    }

    PositionBox Referenced;
    BuildVertices(In, NodeWorldM, Record.Vertices, Referenced);
    if (!bEveryVertexUsed)
        Referenced = BoxInIndexOrder(Record);
    else
        TakeZerosInIndexOrder(Record, Referenced);
    ModelBox.Add(Referenced);
    Importer.Primitives.push_back(std::move(Record));
    return true;
}

bool Loader::ReadBaseAttributes(const Json& Attributes, const std::string& Where, PrimitiveInputs& In,
                                std::string& Err)
{
    if (!ReadAttribute(Attributes, "POSITION", Where, In.Pos, Err))
        return false;
    if (In.Pos.Comps < 3) {
        Err = "POSITION accessor must be VEC3";
        return false;
    }
    for (auto [Name, Target] :
         {std::pair{"NORMAL", &In.Norm}, std::pair{"TEXCOORD_0", &In.UV}, std::pair{"TANGENT", &In.Tangent}})
        if (Attributes.contains(Name) && !ReadAttribute(Attributes, Name, Where, *Target, Err))
            return false;
    const int VertexCount = In.Pos.Count;
    In.bNormals = In.Norm.Count == VertexCount && In.Norm.Comps >= 3;
    In.bUVs = In.UV.Count == VertexCount && In.UV.Comps >= 2;
    In.bTangents = In.Tangent.Count == VertexCount && In.Tangent.Comps >= 4;
    return true;
}

// Sums the weighted position and normal deltas into In.MorphPos and In.MorphNorm, the node's
// weights taking precedence over the mesh's; targets of negligible weight are not read.
bool Loader::BlendMorphTargets(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                               const std::vector<float>* pNodeWeights, PrimitiveInputs& In, std::string& Err)
{
    const Json* Targets = FindMember(Primitive, "targets");
    if (!Targets || !Targets->is_array() || Targets->empty())
        return true;
    const std::size_t T = Targets->size();
    std::vector<float> TargetWeights(T, 0.0f);
    if (const Json* MeshWeights = FindMember(Mesh, "weights"); MeshWeights && MeshWeights->is_array())
        for (std::size_t I = 0; I < std::min(T, MeshWeights->size()); ++I) {
            if (!(*MeshWeights)[I].is_number()) {
                Err = WrongType("meshes[" + std::to_string(MeshIndex) + "].weights");
                return false;
            }
            TargetWeights[I] = NarrowToFloat((*MeshWeights)[I].get<double>());
        }
    if (pNodeWeights)
        std::copy_n(pNodeWeights->begin(), std::min(T, pNodeWeights->size()), TargetWeights.begin());

    const int VertexCount = In.Pos.Count;
    // Sum += W * Delta, per vertex, over the first three components.
    const auto Accumulate = [VertexCount](std::vector<float>& Sum, float W, const FloatView& Delta) {
        Sum.resize(static_cast<std::size_t>(VertexCount) * 3, 0.0f);
        for (int I = 0; I < VertexCount; ++I)
            for (int C = 0; C < 3; ++C)
                Sum[std::size_t(I) * 3 + C] += W * Delta.At(I, C);
    };
    for (std::size_t TI = 0; TI < T; ++TI) {
        const float W = TargetWeights[TI];
        if (!(std::fabs(W) >= 1e-7f))
            continue;
        const Json& Target = (*Targets)[TI];
        const std::string TargetWhere = Where + ".targets[" + std::to_string(TI) + "]";
        if (!Target.is_object()) {
            Err = WrongType(TargetWhere);
            return false;
        }
        FloatView Delta;
        if (Target.contains("POSITION")) {
            if (!ReadAttribute(Target, "POSITION", TargetWhere, Delta, Err))
                return false;
            if (Delta.Count != VertexCount || Delta.Comps < 3) {
                Err = "Morph POSITION target shape mismatch";
                return false;
            }
            Accumulate(In.MorphPos, W, Delta);
        }
        if (Target.contains("NORMAL") && In.bNormals) {
            if (!ReadAttribute(Target, "NORMAL", TargetWhere, Delta, Err))
                return false;
            if (Delta.Count == VertexCount && Delta.Comps >= 3)
                Accumulate(In.MorphNorm, W, Delta);
        }
    }
    return true;
}

// Skinning with the first four influences, when the node has a skin with joints and the
// primitive joints and weights of the right shape.
bool Loader::FindSkinning(const Json& Attributes, const std::string& Where, int SkinIndex, PrimitiveInputs& In,
                          std::string& Err)
{
    if (SkinIndex < 0 || static_cast<std::size_t>(SkinIndex) >= SkinCache.size() ||
        !Attributes.contains("JOINTS_0") || !Attributes.contains("WEIGHTS_0"))
        return true;
    if (!ReadAttribute(Attributes, "JOINTS_0", Where, In.Joints, Err) ||
        !ReadAttribute(Attributes, "WEIGHTS_0", Where, In.Weights, Err))
        return false;
    const SkinJoints& Skin = JointsOfSkin(SkinIndex);
    if (!Skin.bOk) {
        Err = Skin.Error;
        return false;
    }
    const int VertexCount = In.Pos.Count;
    if (!Skin.JointMats.empty() && In.Joints.Count == VertexCount && In.Weights.Count == VertexCount &&
        In.Joints.Comps >= 4 && In.Weights.Comps >= 4)
        In.JointMats = &Skin.JointMats;
    return true;
}

bool Loader::StartRecord(const Json& Primitive, const std::string& Where, const PrimitiveInputs& In,
                         GLBPrimitive& Record, std::string& Err)
{
    std::int64_t Mode = 4, Material = -1;
    if (!ReadIntMember(Primitive, "mode", 4, Mode) || !ReadIntMember(Primitive, "material", -1, Material)) {
        Err = WrongType(Where);
        return false;
    }
    Record.Mode = ClampToInt(Mode);
    if (Material >= 0 && static_cast<std::uint64_t>(Material) < MaterialTable.size())
        Record.Material = MaterialTable[Material];
    Record.bHasTangents = In.bTangents;
    return true;
}

// The primitive's own indices (none leaves Out empty), each checked against the vertex count:
// the renderer and the LOD generator index vertex arrays with them unchecked. Also tells
// whether they name every vertex, in which case the box of all vertices is the box of the
// referenced ones.
bool Loader::ReadPrimitiveIndices(const Json& Primitive, const std::string& Where, int MeshIndex,
                                  std::size_t JsonPrimitive, int VertexCount, std::vector<std::uint32_t>& Out,
                                  bool& bEveryVertexUsed, std::string& Err)
{
    bEveryVertexUsed = true;
    const Json* IndexRef = FindMember(Primitive, "indices");
    if (!IndexRef)
        return true;
    std::int64_t Index = 0;
    if (!ReadInt(*IndexRef, Index)) {
        Err = WrongType(Where + ".indices");
        return false;
    }
    if (!ReadAccessorAsIndices(Gltf, ClampToInt(Index), BinChunk, Out, Err))
        return false;
    // One byte per vertex and one for "out of range", set by plain stores: no branch and no
    // read-modify-write per index.
    const std::uint32_t Limit = static_cast<std::uint32_t>(VertexCount);
    std::vector<std::uint8_t> Used(static_cast<std::size_t>(Limit) + 1, 0);
    for (const std::uint32_t Value : Out)
        Used[std::min(Value, Limit)] = 1;
    if (Used[Limit]) {
        const std::uint32_t Value = *std::find_if(Out.begin(), Out.end(), [&](std::uint32_t V) { return V >= Limit; });
        Err = "Index " + std::to_string(Value) + " out of range in mesh " + std::to_string(MeshIndex) + " primitive " +
              std::to_string(JsonPrimitive) + " (" + std::to_string(VertexCount) + " vertices)";
        return false;
    }
    bEveryVertexUsed = std::memchr(Used.data(), 0, Limit) == nullptr;
    return true;
}

// ----
// [Entry]
// ----
// LoadFileInternal and the in-memory entry.

bool Loader::Run(std::span<const std::uint8_t> Data)
{
    if (!ReadContainer(Data))
        return false;
    try {
        Gltf = Json::parse(JsonText, nullptr, true, false);
    } catch (const Json::exception& Error) {
        return Fail(std::string("Failed parsing glTF JSON: ") + Error.what());
    }
    JsonText.clear();

    const Json* Meshes = FindMember(Gltf, "meshes");
    if (!Meshes || !Meshes->is_array() || Meshes->empty())
        return Fail("No meshes found in GLB");
    if (const Json* Skins = FindMember(Gltf, "skins"); Skins && Skins->is_array())
        SkinCache.resize(Skins->size());

    std::string Err;
    if (!BuildMaterials(Err))
        return Fail(Err);
    Nodes = FindMember(Gltf, "nodes");
    if (!ChooseRoots(Err))
        return Fail(Err);
    if (!Nodes || !Nodes->is_array()) {
        // Mesh-only file: every mesh once, untransformed.
        Nodes = nullptr;
        for (std::size_t Mesh = 0; Mesh < Meshes->size(); ++Mesh)
            if (!AppendPrimitiveFromNode(static_cast<int>(Mesh), MatIdentity(), -1, -1, nullptr, Err))
                return Fail(Err);
    } else if (!BuildNodeGraph(Err) || !ComputeWorldMatrices(Err) || !EmitNodes(Err)) {
        return Fail(Err);
    }

    if (Importer.Primitives.empty())
        return Fail("No renderable primitives were extracted from GLB");
    // What RecalculateBounds would give, gathered while the vertices were written: every
    // primitive has indices, all of them in range.
    std::copy(std::begin(ModelBox.Min), std::end(ModelBox.Min), Importer.BoundsMin);
    std::copy(std::begin(ModelBox.Max), std::end(ModelBox.Max), Importer.BoundsMax);
    Importer.bLoaded = true;
    return true;
}

bool Loader::RunGuarded(GLBImporter& Importer, bool bLoadTextures, std::span<const std::uint8_t> Data,
                        std::uint64_t MaxOutputBytes)
{
    try {
        Loader Load(Importer, bLoadTextures);
        Load.OutputBudget = MaxOutputBytes != 0
                                ? MaxOutputBytes
                                : std::max<std::uint64_t>(kOutputFloorBytes, kOutputExpansion * Data.size());
        return Load.Run(Data);
    } catch (const std::bad_alloc&) {
        Importer.SetError("Out of memory while loading GLB");
    } catch (const std::length_error&) {
        Importer.SetError("Out of memory while loading GLB");
    } catch (const Json::exception& Error) {
        Importer.SetError(std::string("Invalid glTF JSON: ") + Error.what());
    }
    return false;
}

bool Loader::LoadBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size,
                          const std::string& SourcePath, std::uint64_t MaxOutputBytes)
{
    if (!Importer.ResetForCpuLoad())
        return false;
    Importer.SourcePath = SourcePath;
    return RunGuarded(Importer, false, std::span<const std::uint8_t>(Data, Size), MaxOutputBytes);
}

bool LoadGLBBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size, const std::string& SourcePath,
                     std::uint64_t MaxOutputBytes)
{
    return Loader::LoadBytesCpu(Importer, Data, Size, SourcePath, MaxOutputBytes);
}

} // namespace GLBImporterInternal

bool GLBImporter::LoadFileInternal(const std::string& FilePath, bool bLoadTextures)
{
    SourcePath = FilePath;
    GLBImporterInternal::FileBuffer::Pointer Data;
    std::size_t Size = 0;
    std::FILE* File = std::fopen(FilePath.c_str(), "rb");
    const bool bRead = File && GLBImporterInternal::ReadWholeFile(File, Data, Size);
    if (File)
        std::fclose(File);
    // A directory opens but cannot be read: it is not a GLB file either.
    if (!bRead) {
        SetError("Failed to open GLB file: " + FilePath);
        return false;
    }
    return GLBImporterInternal::Loader::RunGuarded(*this, bLoadTextures,
                                                   std::span<const std::uint8_t>(Data.get(), Size));
}
