/*
 * Turns a piece tree into S3O bytes in two passes over a flat pre-order list. The first pass
 * appends each block to the growing string and notes where it landed; the second, with every
 * offset known, fills the child tables, the piece records and the header in place. Overriding
 * offsets and counts enter only in the second pass, so a false value changes what a field says but
 * never where the real data lies. Cutting the file short comes last.
 */
#include "s3o_writer.h"

#include <cstring>

#include "temp_dir.h"

namespace tarvik_test {

namespace {

// Where one piece's blocks lie, in bytes from the start of the file. Piece points into the
// caller's model, which must outlive the list. Vertices and Table stay 0 for a piece that shares
// another's blocks.
struct S3OLayoutEntry
{
    const S3OWriterPiece* Piece = nullptr;
    std::uint32_t Record = 0;
    std::uint32_t Name = 0, Children = 0, Vertices = 0, Table = 0;
    std::vector<std::size_t> ChildNumbers;
};

// A root with children A and C, where A has a child B, gives root 0, A 1, B 2, C 3, and the root's
// ChildNumbers are 1 and 3.
void S3OCollectPieces(const S3OWriterPiece& Piece, std::vector<S3OLayoutEntry>& Out)
{
    const std::size_t Number = Out.size();
    S3OLayoutEntry Entry;
    Entry.Piece = &Piece;
    Out.push_back(std::move(Entry));
    for (const S3OWriterPiece& Child : Piece.Children) {
        // The child's number is the list's size just before it is added. Out is indexed afresh
        // because the recursion may reallocate it, which would leave a reference dangling.
        Out[Number].ChildNumbers.push_back(Out.size());
        S3OCollectPieces(Child, Out);
    }
}

// Little-endian on any host: 0x01020304 is stored as 04 03 02 01. The four bytes must already
// exist.
void S3OPutU32(std::string& Bytes, std::size_t At, std::uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Bytes[At + I] = static_cast<char>((Value >> (8 * I)) & 0xff);
}

void S3OPutF32(std::string& Bytes, std::size_t At, float Value)
{
    std::uint32_t Bits = 0;
    std::memcpy(&Bits, &Value, sizeof Bits);
    S3OPutU32(Bytes, At, Bits);
}

// Returns the offset of the new zeroed block. An empty block takes no room, so its offset is also
// that of whatever is appended next.
std::uint32_t S3OAppendBlock(std::string& Bytes, std::size_t Size)
{
    const std::uint32_t At = static_cast<std::uint32_t>(Bytes.size());
    Bytes.append(Size, '\0');
    return At;
}

std::uint32_t S3OAppendText(std::string& Bytes, const std::string& Text)
{
    // The extra byte stays zero and ends the text.
    const std::uint32_t At = S3OAppendBlock(Bytes, Text.size() + 1);
    std::memcpy(Bytes.data() + At, Text.data(), Text.size());
    return At;
}

} // namespace

S3OWrittenFile WriteS3OBytes(const S3OWriterModel& Model)
{
    std::vector<S3OLayoutEntry> Pieces;
    S3OCollectPieces(Model.Root, Pieces);
    // Room for the header: 12 bytes of magic, the version, five floats and four offsets make 52.
    // Without bPiecesLast the first record therefore starts at 52 and the second at 104.
    std::string Bytes(52, '\0');
    auto PlaceRecords = [&] {
        for (S3OLayoutEntry& Entry : Pieces)
            Entry.Record = S3OAppendBlock(Bytes, 52);
    };
    if (!Model.bPiecesLast)
        PlaceRecords();
    for (S3OLayoutEntry& Entry : Pieces) {
        const S3OWriterPiece& Piece = *Entry.Piece;
        Entry.Name = S3OAppendText(Bytes, Piece.Name);
        // Two children with ChildRepeat 3 take 2 * 3 * 4 = 24 bytes.
        Entry.Children = S3OAppendBlock(Bytes, Entry.ChildNumbers.size() * Piece.ChildRepeat * 4);
        if (Piece.ShareBlocksOf)
            continue;
        Entry.Vertices = S3OAppendBlock(Bytes, Piece.Vertices.size() * 32);
        for (std::size_t I = 0; I < Piece.Vertices.size(); ++I) {
            const S3OWriterVertex& V = Piece.Vertices[I];
            const float Fields[8] = {V.X, V.Y, V.Z, V.NX, V.NY, V.NZ, V.U, V.V};
            for (int F = 0; F < 8; ++F)
                S3OPutF32(Bytes, Entry.Vertices + I * 32 + F * 4, Fields[F]);
        }
        Entry.Table = S3OAppendBlock(Bytes, Piece.IndexTable.size() * 4);
        for (std::size_t I = 0; I < Piece.IndexTable.size(); ++I)
            S3OPutU32(Bytes, Entry.Table + I * 4, Piece.IndexTable[I]);
    }
    const std::uint32_t Texture1 = S3OAppendText(Bytes, Model.Texture1);
    const std::uint32_t Texture2 = S3OAppendText(Bytes, Model.Texture2);
    if (Model.bPiecesLast)
        PlaceRecords();

    S3OWrittenFile File;
    for (S3OLayoutEntry& Entry : Pieces) {
        const S3OWriterPiece& Piece = *Entry.Piece;
        // at() throws when the number names no piece.
        const S3OLayoutEntry& Blocks = Piece.ShareBlocksOf ? Pieces.at(*Piece.ShareBlocksOf) : Entry;
        const S3OWriterPiece& Data = *Blocks.Piece;
        std::size_t At = Entry.Children;
        // Children A and B with ChildRepeat 2 are listed as A A B B.
        for (std::size_t Child : Entry.ChildNumbers)
            for (std::uint32_t R = 0; R < Piece.ChildRepeat; ++R, At += 4)
                S3OPutU32(Bytes, At, Pieces[Child].Piece->OffsetInParent.value_or(Pieces[Child].Record));
        // These ten words fill bytes 0 to 39 of the record; the three offset floats complete its
        // 52.
        const std::uint32_t Fields[10] = {
            Piece.NameOffset.value_or(Entry.Name),
            Piece.ChildCount.value_or(static_cast<std::uint32_t>(Entry.ChildNumbers.size() * Piece.ChildRepeat)),
            Piece.ChildTableOffset.value_or(Entry.Children),
            Piece.VertexCount.value_or(static_cast<std::uint32_t>(Data.Vertices.size())),
            Piece.VerticesOffset.value_or(Blocks.Vertices),
            0, // vertex type
            Piece.ShareBlocksOf ? Data.PrimitiveType : Piece.PrimitiveType,
            Piece.VertexTableSize.value_or(static_cast<std::uint32_t>(Data.IndexTable.size())),
            Piece.VertexTableOffset.value_or(Blocks.Table),
            0, // collision data
        };
        for (int F = 0; F < 10; ++F)
            S3OPutU32(Bytes, Entry.Record + F * 4, Fields[F]);
        S3OPutF32(Bytes, Entry.Record + 40, Piece.OffsetX);
        S3OPutF32(Bytes, Entry.Record + 44, Piece.OffsetY);
        S3OPutF32(Bytes, Entry.Record + 48, Piece.OffsetZ);
        File.PieceOffsets.push_back(Entry.Record);
    }

    // A shorter magic keeps the zero bytes behind it, a longer one is cut at 12.
    std::memcpy(Bytes.data(), Model.Magic.data(), Model.Magic.size() < 12 ? Model.Magic.size() : 12);
    S3OPutU32(Bytes, 12, Model.Version);
    const float Bounds[5] = {Model.Radius, Model.Height, Model.MidX, Model.MidY, Model.MidZ};
    for (int F = 0; F < 5; ++F)
        S3OPutF32(Bytes, 16 + F * 4, Bounds[F]);
    S3OPutU32(Bytes, 36, Model.RootPieceOffset.value_or(Pieces[0].Record));
    S3OPutU32(Bytes, 40, 0);
    S3OPutU32(Bytes, 44, Model.Texture1Offset.value_or(Texture1));
    S3OPutU32(Bytes, 48, Model.Texture2Offset.value_or(Texture2));

    // A cut at or past the end changes nothing. PieceOffsets keep the full layout, so they may
    // point beyond the cut.
    if (Model.CutAt && *Model.CutAt < Bytes.size())
        Bytes.resize(*Model.CutAt);
    File.Bytes = std::move(Bytes);
    return File;
}

S3OWrittenFile WriteS3OFile(const std::string& Path, const S3OWriterModel& Model)
{
    S3OWrittenFile File = WriteS3OBytes(Model);
    WriteFile(Path, File.Bytes);
    return File;
}

S3OWriterPiece S3OSimplePiece(const std::string& Name, std::uint32_t VertexCount, std::uint32_t IndexCount)
{
    S3OWriterPiece Piece;
    Piece.Name = Name;
    for (std::uint32_t I = 0; I < VertexCount; ++I) {
        S3OWriterVertex Vertex;
        Vertex.X = static_cast<float>(I);
        Vertex.U = 0.5f;
        Piece.Vertices.push_back(Vertex);
    }
    // Five vertices and six indices give 0 1 2 0 1 2; vertices 3 and 4 stay unused.
    for (std::uint32_t I = 0; I < IndexCount; ++I)
        Piece.IndexTable.push_back(I % 3);
    return Piece;
}

} // namespace tarvik_test
