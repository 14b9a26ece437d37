#pragma once
// The in-memory S3O unit model and its reader. A model is filled once by the reader and then
// only read; pointers into it (the animation instance's) stay valid only while it is neither
// moved from, replaced nor cleared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct S3OVertex
{
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float NX = 0.0f, NY = 0.0f, NZ = 0.0f;
    float U = 0.0f, V = 0.0f;
};

struct S3OPiece
{
    std::string Name;
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetZ = 0.0f; // relative to the parent piece
    std::vector<S3OVertex> Vertices;
    std::vector<std::uint32_t> Indices; // a triangle list, whatever the file's primitive type
    std::vector<S3OPiece> Children;
};

struct S3OModel
{
    std::string FilePath;
    std::string Texture1;
    std::string Texture2;
    float Radius = 0.0f, Height = 0.0f, MidX = 0.0f, MidY = 0.0f, MidZ = 0.0f;
    S3OPiece RootPiece;
    std::uint32_t PieceCount = 0;
    std::uint32_t VertexCount = 0;
    std::uint32_t TriangleCount = 0;

    void Clear();
};

namespace tarvik_spring {

// Files above this size are not opened: no honest model is that large, and a link to a device
// must not fill memory.
inline constexpr std::uint64_t S3OMaxFileBytes = 256ull * 1024 * 1024;

// Parses the S3O file held in Data into Model (its FilePath left as it is). False with Error
// set at the first fault; Model is then partly filled and must not be used.
bool ReadS3OModelBytes(const std::uint8_t* Data, std::size_t Size, S3OModel& Model, std::string& Error);

// Reads the regular file at Path (links followed, at most S3OMaxFileBytes) into a fresh Model
// whose FilePath is Path. False with Error set on any failure; Model is then unspecified.
bool ReadS3OModelFile(const std::string& Path, S3OModel& Model, std::string& Error);

// "0x" and the offset in lower-case hexadecimal, as messages write offsets ("0x1a4").
std::string FormatOffset(std::uint64_t Offset);

// The last component of Path ("" for an empty path).
std::string FileNameOnly(const std::string& Path);

} // namespace tarvik_spring
