// GLB inspection: container header, chunk headers and the first JSON chunk, nothing more. The
// cost depends on the JSON's size, never on the binary chunk's.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>

namespace tarvik::asset_library {
namespace {

using nlohmann::json;

constexpr std::uint32_t kGLBMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kGLBChunkJSON = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kGLBMinimumLength = 20;     // header plus one chunk header
constexpr std::uint64_t kMaxChunkLength = 134217728; // 128 MiB
// The JSON text is read in steps of this size, so a chunk that declares 128 MiB in a short
// file costs no more memory than the file holds.
constexpr std::uint64_t kReadStep = 1u << 20;

// A member of the wrong JSON type ends the inspection with this message; thrown only inside
// this file and caught in InspectGLBStream.
struct WrongType
{
    const char* Member;
};

std::uint64_t ArraySize(const json& Document, const char* Key)
{
    const auto It = Document.find(Key);
    return It != Document.end() && It->is_array() ? It->size() : 0;
}

// An integer member; Fallback when absent. Floating-point and other types are refused.
std::int64_t Integer(const json& Object, const char* Key, std::int64_t Fallback)
{
    const auto It = Object.find(Key);
    if (It == Object.end())
        return Fallback;
    if (!It->is_number_integer())
        throw WrongType{Key};
    // Above the signed range no index or mode can be valid; clamp instead of wrapping negative.
    if (It->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(It->get<std::uint64_t>(),
                                                                  std::numeric_limits<std::int64_t>::max()));
    return It->get<std::int64_t>();
}

std::uint64_t Count(const json& Accessor, std::uint64_t Fallback)
{
    const auto It = Accessor.find("count");
    if (It == Accessor.end())
        return Fallback;
    if (!It->is_number_unsigned()) // a negative or fractional count is no count
        throw WrongType{"count"};
    return It->get<std::uint64_t>();
}

// The accessor at Index when it lies in the list, else nothing.
const json* AccessorAt(const json& Accessors, std::int64_t Index)
{
    if (Index < 0)
        return nullptr;
    if (!Accessors.is_array())
        throw WrongType{"accessors"};
    if (static_cast<std::uint64_t>(Index) >= Accessors.size())
        return nullptr;
    const json& Accessor = Accessors[static_cast<std::size_t>(Index)];
    if (!Accessor.is_object())
        throw WrongType{"accessors"};
    return &Accessor;
}

// Numbers beyond the float range become infinities, as the hardware conversion would give,
// without the undefined behaviour of a plain cast.
float ToFloat(const json& Value, const char* Member)
{
    if (!Value.is_number())
        throw WrongType{Member};
    const double Wide = Value.get<double>();
    constexpr double kRoundsToInfinity = 0x1.ffffffp127; // FLT_MAX plus half an ulp
    if (Wide >= kRoundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (Wide <= -kRoundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(Wide);
}

std::uint64_t PrimitiveTriangles(std::int64_t Mode, std::uint64_t IndexCount)
{
    switch (Mode) {
    case 4: // triangles
        return IndexCount / 3;
    case 5: // triangle strip
    case 6: // triangle fan
        return IndexCount >= 2 ? IndexCount - 2 : 0;
    default: // points, lines and unknown modes
        return 0;
    }
}

void CountMeshes(const json& Document, AssetStats& Stats)
{
    const auto Meshes = Document.find("meshes");
    if (Meshes == Document.end() || !Meshes->is_array())
        return;
    const auto AccessorsIt = Document.find("accessors");
    const json NoAccessors = json::array();
    const json& Accessors = AccessorsIt != Document.end() ? *AccessorsIt : NoAccessors;

    for (const json& Mesh : *Meshes) {
        if (!Mesh.is_object())
            continue;
        const auto Primitives = Mesh.find("primitives");
        if (Primitives == Mesh.end() || !Primitives->is_array())
            continue;
        for (const json& Primitive : *Primitives) {
            if (!Primitive.is_object())
                continue;
            ++Stats.primitives;
            const std::int64_t Mode = Integer(Primitive, "mode", 4);

            std::uint64_t CountVertices = 0;
            const auto Attributes = Primitive.find("attributes");
            if (Attributes != Primitive.end() && Attributes->is_object())
                if (const json* Position = AccessorAt(Accessors, Integer(*Attributes, "POSITION", -1)))
                    CountVertices = Count(*Position, 0);
            Stats.vertices += CountVertices;

            std::uint64_t IndexCount = CountVertices;
            const auto Indices = Primitive.find("indices");
            if (Indices != Primitive.end() && Indices->is_number_integer())
                if (const json* Accessor = AccessorAt(Accessors, Integer(Primitive, "indices", -1)))
                    IndexCount = Count(*Accessor, CountVertices);
            Stats.triangles += PrimitiveTriangles(Mode, IndexCount);
        }
    }
}

void GatherBounds(const json& Document, AssetStats& Stats)
{
    const auto Accessors = Document.find("accessors");
    if (Accessors == Document.end() || !Accessors->is_array())
        return;
    for (const json& Accessor : *Accessors) {
        if (!Accessor.is_object())
            continue;
        const auto Type = Accessor.find("type");
        if (Type == Accessor.end())
            continue;
        if (!Type->is_string())
            throw WrongType{"type"};
        if (Type->get_ref<const std::string&>() != "VEC3")
            continue;
        const auto Min = Accessor.find("min");
        const auto Max = Accessor.find("max");
        if (Min == Accessor.end() || Max == Accessor.end() || !Min->is_array() || !Max->is_array() ||
            Min->size() < 3 || Max->size() < 3)
            continue;
        for (int Axis = 0; Axis < 3; ++Axis) {
            const float Low = ToFloat((*Min)[Axis], "min");
            const float High = ToFloat((*Max)[Axis], "max");
            Stats.boundsMin[Axis] = Stats.hasBounds ? std::min(Stats.boundsMin[Axis], Low) : Low;
            Stats.boundsMax[Axis] = Stats.hasBounds ? std::max(Stats.boundsMax[Axis], High) : High;
        }
        Stats.hasBounds = true;
    }
}

bool Fail(AssetStats& Stats, std::string* Error, std::string Message)
{
    Stats = AssetStats{};
    if (Error)
        *Error = std::move(Message);
    return false;
}

// Reads exactly Length bytes, growing the buffer step by step; false when the stream ends.
bool ReadExactly(std::istream& Input, std::uint64_t Length, std::string& Text)
{
    Text.clear();
    while (Text.size() < Length) {
        const std::size_t Done = Text.size();
        const std::size_t Step = static_cast<std::size_t>(std::min<std::uint64_t>(kReadStep, Length - Done));
        Text.resize(Done + Step);
        Input.read(Text.data() + Done, static_cast<std::streamsize>(Step));
        if (static_cast<std::size_t>(Input.gcount()) != Step)
            return false;
    }
    return true;
}

} // namespace

bool ReadU32(std::istream& Input, std::uint32_t& Value)
{
    unsigned char Bytes[4];
    if (!Input.read(reinterpret_cast<char*>(Bytes), 4))
        return false;
    Value = static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
            static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
    return true;
}

bool InspectGLBStream(std::istream& Input, AssetStats& Stats, std::string* Error)
{
    Stats = AssetStats{};
    std::uint32_t Magic = 0, Version = 0, Length = 0;
    if (!ReadU32(Input, Magic) || !ReadU32(Input, Version) || !ReadU32(Input, Length) || Magic != kGLBMagic ||
        Version != 2 || Length < kGLBMinimumLength)
        return Fail(Stats, Error, "invalid GLB header");

    // The declared length bounds the walk; it is not compared with the real size.
    std::optional<json> Document;
    while (Input) {
        const std::streamoff Position = Input.tellg();
        if (Position < 0 || static_cast<std::uint64_t>(Position) + 8 > Length)
            break;
        std::uint32_t ChunkLength = 0, ChunkType = 0;
        if (!ReadU32(Input, ChunkLength) || !ReadU32(Input, ChunkType))
            break;
        if (ChunkLength > std::min<std::uint64_t>(Length, kMaxChunkLength))
            return Fail(Stats, Error, "GLB JSON chunk is too large");
        if (ChunkType != kGLBChunkJSON) {
            Input.seekg(static_cast<std::streamoff>(ChunkLength), std::ios::cur);
            continue;
        }
        std::string Text;
        if (!ReadExactly(Input, ChunkLength, Text))
            return Fail(Stats, Error, "truncated GLB JSON chunk");
        try {
            Document = json::parse(Text, nullptr, true, false);
        } catch (const json::exception& Failure) {
            return Fail(Stats, Error, std::string("invalid GLB JSON: ") + Failure.what());
        }
        break; // only the first JSON chunk counts
    }
    if (!Document || !Document->is_object())
        return Fail(Stats, Error, "GLB has no JSON chunk");

    try {
        Stats.nodes = ArraySize(*Document, "nodes");
        Stats.meshes = ArraySize(*Document, "meshes");
        Stats.materials = ArraySize(*Document, "materials");
        Stats.textures = ArraySize(*Document, "textures");
        Stats.animations = ArraySize(*Document, "animations");
        Stats.skins = ArraySize(*Document, "skins");
        CountMeshes(*Document, Stats);
        GatherBounds(*Document, Stats);
    } catch (const WrongType& Wrong) {
        return Fail(Stats, Error, std::string("GLB JSON member has an unexpected type: ") + Wrong.Member);
    }
    Stats.valid = true;
    return true;
}

bool InspectGLB(const std::filesystem::path& Path, AssetStats& Stats, std::string* Error)
{
    Stats = AssetStats{};
    std::ifstream File(Path, std::ios::binary);
    if (!File.is_open())
        return Fail(Stats, Error, "could not open " + Path.string());
    return InspectGLBStream(File, Stats, Error);
}

} // namespace tarvik::asset_library
