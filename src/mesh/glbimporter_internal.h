#pragma once
// Parsing functions shared by the GLB load and parse modules: column-major double matrices,
// node matrices, little-endian reads, checked JSON reads and accessor decoding. Every
// function reports failure through its result and a message; none throws.
//
// Sections, in order: [Matrices], [Bytes], [Checked JSON reads], [Accessors], [Load entry]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class GLBImporter;

namespace GLBImporterInternal {

using Json = nlohmann::json;

// ----
// [Matrices]
// ----

// Column-major like glTF: row r, column c is M[4c + r]; the translation is M[12..14].
struct Mat4
{
    std::array<double, 16> M{};
};

Mat4 MatIdentity();
Mat4 MatMultiply(const Mat4& A, const Mat4& B); // A·B
Mat4 MatTranslation(double X, double Y, double Z);
Mat4 MatScale(double X, double Y, double Z);
// Not normalised first: a non-unit quaternion also scales.
Mat4 MatRotationQuaternion(double X, double Y, double Z, double W);

// A double as float without undefined behaviour: finite values beyond the float range
// become infinities, as the hardware conversion would give.
inline float NarrowToFloat(double Value)
{
    constexpr double Max = std::numeric_limits<float>::max();
    if (Value > Max)
        return std::numeric_limits<float>::infinity();
    if (Value < -Max)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(Value);
}

// M applied to (X, Y, Z, 1) in doubles, without division by w. Inline: it runs per vertex.
inline void TransformPoint(const Mat4& M, float X, float Y, float Z, float& OX, float& OY, float& OZ)
{
    const double DX = X, DY = Y, DZ = Z;
    OX = NarrowToFloat(M.M[0] * DX + M.M[4] * DY + M.M[8] * DZ + M.M[12]);
    OY = NarrowToFloat(M.M[1] * DX + M.M[5] * DY + M.M[9] * DZ + M.M[13]);
    OZ = NarrowToFloat(M.M[2] * DX + M.M[6] * DY + M.M[10] * DZ + M.M[14]);
}

// Upper-left 3x3 applied in doubles (no inverse transpose), then renormalised in floats by
// sqrt(max(1e-20, length^2)).
inline void TransformDirection(const Mat4& M, float X, float Y, float Z, float& OX, float& OY, float& OZ)
{
    const double DX = X, DY = Y, DZ = Z;
    const float RX = NarrowToFloat(M.M[0] * DX + M.M[4] * DY + M.M[8] * DZ);
    const float RY = NarrowToFloat(M.M[1] * DX + M.M[5] * DY + M.M[9] * DZ);
    const float RZ = NarrowToFloat(M.M[2] * DX + M.M[6] * DY + M.M[10] * DZ);
    const float Length = std::sqrt(std::max(1e-20f, RX * RX + RY * RY + RZ * RZ));
    OX = RX / Length;
    OY = RY / Length;
    OZ = RZ / Length;
}

// The node's local matrix: a 16-element `matrix`, else T·R·S from its properties. False with
// Err set to the member's name when an element that is read is not a number.
bool NodeLocalMatrix(const Json& Node, Mat4& Out, std::string& Err);

// ----
// [Bytes]
// ----

// False when B holds fewer than Offset + 4 bytes.
bool ReadU32LE(std::span<const std::uint8_t> B, std::uint64_t Offset, std::uint32_t& Out);

// ----
// [Checked JSON reads]
// ----
// A member that is absent gives the default; one of the wrong type makes the read fail.

// The member Key of Object; null when Object is not an object or has no such member.
const Json* FindMember(const Json& Object, const char* Key);
// Integers only (a JSON float is not an index); values beyond int64 clamp to its limits.
bool ReadInt(const Json& Value, std::int64_t& Out);
bool ReadIntMember(const Json& Object, const char* Key, std::int64_t Default, std::int64_t& Out);
bool ReadNumberMember(const Json& Object, const char* Key, double Default, double& Out);
bool ReadBoolMember(const Json& Object, const char* Key, bool Default, bool& Out);
bool ReadStringMember(const Json& Object, const char* Key, std::string& Out);
// An int64 squeezed into int so that out-of-range values stay out of range.
int ClampToInt(std::int64_t Value);
// "Wrong JSON type for " + Path, Path like "accessors[3].count".
std::string WrongType(const std::string& Path);

// ----
// [Accessors]
// ----

// "SCALAR" 1, "VEC2" 2, "VEC3" 3, "VEC4" 4, "MAT2" 4, "MAT3" 9, "MAT4" 16, else 0.
int ComponentCountFromType(const std::string& Type);
// Bytes per component of the supported glTF component types; 0 for others, signed int included.
int ComponentByteSize(int ComponentType);

// A sparse accessor without a buffer view is all zeros apart from its entries, so its size is
// not tied to any stored bytes. Its decoded floats may take at most this many times the
// binary chunk's size.
constexpr std::uint64_t kSparseOnlyExpansion = 64;

// Any numeric accessor, dense and/or sparse, as OutCount x OutComps floats, element-major.
bool ReadAccessorAsFloats(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin,
                          std::vector<float>& Out, int& OutCount, int& OutComps, std::string& Err);

// An accessor's floats where they lie: component C of element I is the float at
// Base + I * Stride + C * 4, possibly unaligned. Dense float data without a sparse part is
// read in place from the binary chunk (which must outlive the view); anything else is
// decoded once into Owned. Moving keeps Base valid; copying would not.
struct FloatView
{
    const std::uint8_t* Base = nullptr;
    std::size_t Stride = 0; // bytes
    int Count = 0;
    int Comps = 0;
    std::vector<float> Owned;

    FloatView() = default;
    FloatView(FloatView&&) = default;
    FloatView& operator=(FloatView&&) = default;

    float At(int Element, int Comp) const
    {
        float Value;
        std::memcpy(&Value, Base + static_cast<std::size_t>(Element) * Stride + sizeof(float) * Comp, sizeof Value);
        return Value;
    }
    // The floats ReadAccessorAsFloats would give.
    std::size_t FloatCount() const { return static_cast<std::size_t>(Count) * Comps; }
};

// ReadAccessorAsFloats's checks, messages and values, without copying what can be read in place.
bool ViewAccessorAsFloats(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin, FloatView& Out,
                          std::string& Err);
// A dense scalar accessor of 8, 16 or 32-bit unsigned values widened to 32 bits.
bool ReadAccessorAsIndices(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin,
                           std::vector<std::uint32_t>& Out, std::string& Err);

// ----
// [Load entry]
// ----

// One load may decode and produce at most this many times the file's size in bytes, and
// never less than the floor: instancing and morph targets let a small file name one large
// accessor many times over.
constexpr std::uint64_t kOutputExpansion = 64;
constexpr std::uint64_t kOutputFloorBytes = 512ull << 20;

// The CPU load of LoadFileCpu, from bytes already in memory (SourcePath is only recorded);
// the fuzzer drives this. MaxOutputBytes 0 applies the rule above.
bool LoadGLBBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size,
                     const std::string& SourcePath, std::uint64_t MaxOutputBytes = 0);

} // namespace GLBImporterInternal
