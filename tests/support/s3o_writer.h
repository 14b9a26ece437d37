#pragma once
// S3O unit model files written from a piece tree, for the tests of the model reader and of
// everything that loads models. Honest by default: header, piece records in pre-order, then
// each piece's name, child table, vertices and index table, then the texture names. The
// switches below make the faults a cloned repository could hold. No test framework in it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik_test {

struct S3OWriterVertex
{
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float NX = 0.0f, NY = 1.0f, NZ = 0.0f;
    float U = 0.0f, V = 0.0f;
};

struct S3OWriterPiece
{
    std::string Name;
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetZ = 0.0f;
    std::vector<S3OWriterVertex> Vertices;
    std::uint32_t PrimitiveType = 0; // 0 triangles, 1 strips, 2 quads; any value is written
    std::vector<std::uint32_t> IndexTable; // as stored, before any conversion
    std::vector<S3OWriterPiece> Children;

    // Each child offset is written this many times in a row (0 writes an empty table).
    std::uint32_t ChildRepeat = 1;
    // Pre-order number of an earlier piece whose vertex and index blocks this one points at
    // instead of blocks of its own (its counts are that piece's).
    std::optional<std::size_t> ShareBlocksOf;

    // Fields written as given instead of as laid out (offsets past the end, counts that lie).
    std::optional<std::uint32_t> NameOffset, ChildCount, ChildTableOffset, VertexCount, VerticesOffset,
        VertexTableSize, VertexTableOffset;
    // What the parent's child table lists for this piece instead of its record's offset.
    std::optional<std::uint32_t> OffsetInParent;
};

struct S3OWriterModel
{
    std::string Magic = std::string("Spring unit", 12); // with its NUL
    std::uint32_t Version = 0;
    float Radius = 10.0f, Height = 20.0f, MidX = 1.0f, MidY = 2.0f, MidZ = 3.0f;
    std::string Texture1 = "unit_tex1.dds";
    std::string Texture2 = "unit_tex2.dds";
    S3OWriterPiece Root;

    // Piece records after every data block instead of right after the header, so that the
    // last record ends the file.
    bool bPiecesLast = false;
    std::optional<std::uint32_t> RootPieceOffset, Texture1Offset, Texture2Offset;
    // The file ends after this many bytes.
    std::optional<std::size_t> CutAt;
};

struct S3OWrittenFile
{
    std::string Bytes;
    std::vector<std::uint32_t> PieceOffsets; // each piece's record, in pre-order
};

S3OWrittenFile WriteS3OBytes(const S3OWriterModel& Model);
// Writes the bytes to Path; the layout is returned for the messages that name offsets.
S3OWrittenFile WriteS3OFile(const std::string& Path, const S3OWriterModel& Model);

// A piece of VertexCount vertices (X = its number) and a triangle table 0 1 2, 0 1 2, ...
// of IndexCount entries (a multiple of 3).
S3OWriterPiece S3OSimplePiece(const std::string& Name, std::uint32_t VertexCount = 3,
                              std::uint32_t IndexCount = 3);

} // namespace tarvik_test
