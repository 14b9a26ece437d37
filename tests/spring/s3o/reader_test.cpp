// The S3O reader on files the writer makes: every message in the reader's check order, the
// edge cases of the layout and the limits, totals bounded by the file size, and paths that
// are not regular files.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "s3o_writer.h"
#include "spring/s3oviewerwindow_model.h"
#include "temp_dir.h"

namespace {

using tarvik_test::S3OWriterModel;
using tarvik_test::S3OWriterPiece;
using tarvik_test::S3OSimplePiece;

// The three results of one read, held by value, so an outcome stays usable after the next file has
// been written and read.
struct ReaderOutcome
{
    bool bOk = false;
    S3OModel Model;
    std::string Error;
};

// Goes through a real file, and each call uses the same name in Dir, so a table of cases leaves
// one file behind and not one per row.
ReaderOutcome ReadWritten(const tarvik_test::TempDir& Dir, const S3OWriterModel& Written)
{
    const std::string Path = Dir / "unit.s3o";
    tarvik_test::WriteS3OFile(Path, Written);
    ReaderOutcome Out;
    Out.bOk = tarvik_spring::ReadS3OModelFile(Path, Out.Model, Out.Error);
    return Out;
}

// The default root has three vertices and one triangle and reads without error. The fault rows
// start from it and break one or two fields.
S3OWriterModel OnePiece(S3OWriterPiece Root = S3OSimplePiece("base"))
{
    S3OWriterModel Model;
    Model.Root = std::move(Root);
    return Model;
}

// A chain of Count pieces, each the only child of the one before.
S3OWriterModel Chain(int Count)
{
    S3OWriterModel Model;
    Model.Root.Name = "p0";
    // Tip can point into the Children vectors because each of them receives a single push_back
    // before Tip moves on. A second one could reallocate the vector and leave Tip dangling.
    S3OWriterPiece* Tip = &Model.Root;
    for (int I = 1; I < Count; ++I) {
        Tip->Children.push_back(S3OWriterPiece{});
        Tip = &Tip->Children.back();
        Tip->Name = "p" + std::to_string(I);
    }
    return Model;
}

// A root and Count - 1 leaf children.
S3OWriterModel Wide(int Count)
{
    // The leaves have no vertices or indices, so the number of pieces is the one thing that grows
    // with Count.
    S3OWriterModel Model;
    Model.Root.Name = "root";
    for (int I = 1; I < Count; ++I)
        Model.Root.Children.push_back(S3OSimplePiece("leaf" + std::to_string(I), 0, 0));
    return Model;
}

struct MessageCase
{
    const char* Label;
    // A function and not a finished model, so the row with 4097 pieces is built when its turn
    // comes and not kept with the table.
    std::function<S3OWriterModel()> Make;
    std::string Expected;
};

// One file per message, in the order the reader checks; a few rows carry two faults and
// expect the earlier check's message.
const std::vector<MessageCase>& MessageCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<MessageCase> Cases = {
        {"51 bytes", [] { auto M = OnePiece(); M.CutAt = 51; return M; },
         "file is too small for an S3O header"},
        {"empty file", [] { auto M = OnePiece(); M.CutAt = 0; return M; }, "file is too small for an S3O header"},
        {"magic", [] { auto M = OnePiece(); M.Magic = std::string("Spring unix", 12); return M; },
         "invalid S3O magic: expected 'Spring unit'"},
        {"magic without its NUL", [] { auto M = OnePiece(); M.Magic = "Spring unitX"; return M; },
         "invalid S3O magic: expected 'Spring unit'"},
        {"magic before version", [] { auto M = OnePiece(); M.Magic = "Spring"; M.Version = 1; return M; },
         "invalid S3O magic: expected 'Spring unit'"},
        {"version 1", [] { auto M = OnePiece(); M.Version = 1; return M; }, "unsupported S3O version 1"},
        {"version before root offset",
         [] { auto M = OnePiece(); M.Version = 4000000000u; M.RootPieceOffset = 0; return M; },
         "unsupported S3O version 4000000000"},
        {"52 bytes with root offset 0", [] { auto M = OnePiece(); M.RootPieceOffset = 0; M.CutAt = 52; return M; },
         "invalid root piece offset 0x0"},
        {"root offset past the end", [] { auto M = OnePiece(); M.RootPieceOffset = 0xfffffff0u; return M; },
         "invalid root piece offset 0xfffffff0"},
        {"depth 129", [] { return Chain(130); }, "S3O piece hierarchy exceeded recursion depth limit"},
        {"4097 pieces", [] { return Wide(4097); }, "S3O piece count exceeded safety limit"},
        {"vertex count", [] { auto M = OnePiece(); M.Root.VertexCount = 2000001; return M; },
         "piece 'base' has unreasonable vertex count 2000001"},
        {"vertex count before its block", [] {
             // Two faults in one piece: the count is one above the limit of 2000000 and the offset
             // is past the end. The message about the count shows that it is checked first. A
             // later row uses exactly 2000000, which passes the limit and then fails against the
             // file size.
             auto M = OnePiece(); M.Root.VertexCount = 2000001; M.Root.VerticesOffset = 0xffffffffu; return M; },
         "piece 'base' has unreasonable vertex count 2000001"},
        {"vertices past the end", [] { auto M = OnePiece(); M.Root.VerticesOffset = 0xffffff00u; return M; },
         "vertices for piece 'base' are outside file"},
        {"more vertices than the file holds", [] { auto M = OnePiece(); M.Root.VertexCount = 2000000; return M; },
         "vertices for piece 'base' are outside file"},
        {"vertices before the table", [] {
             // The table size is over its limit as well, but the vertex block is checked before
             // the index table is looked at.
             auto M = OnePiece(); M.Root.VerticesOffset = 0xffffff00u; M.Root.VertexTableSize = 6000001; return M; },
         "vertices for piece 'base' are outside file"},
        {"vertex table size", [] { auto M = OnePiece(); M.Root.VertexTableSize = 6000001; return M; },
         "piece 'base' has unreasonable vertex table size 6000001"},
        {"vertex table past the end", [] { auto M = OnePiece(); M.Root.VertexTableOffset = 0xfffffffcu; return M; },
         "vertex table for piece 'base' is outside file"},
        {"triangles not by 3", [] { auto M = OnePiece(); M.Root.IndexTable = {0, 1, 2, 0}; return M; },
         "triangle vertex table for piece 'base' is not divisible by 3"},
        {"quads not by 4", [] {
             // Six indices would do for triangles, as 6 is divisible by 3. As quads they leave two
             // over, so the failure depends on the primitive type.
             auto M = OnePiece(S3OSimplePiece("hull", 3, 6)); M.Root.PrimitiveType = 2; return M; },
         "quad vertex table for piece 'hull' is not divisible by 4"},
        {"primitive type 3", [] { auto M = OnePiece(); M.Root.PrimitiveType = 3; return M; },
         "piece 'base' uses unsupported primitive type 3"},
        {"index equal to the vertex count", [] {
             // With three vertices the valid indices are 0 to 2, so 3 is the smallest that must
             // fail.
             auto M = OnePiece(); M.Root.IndexTable = {0, 1, 3}; return M; },
         "piece 'base' index 3 is outside vertex count 3"},
        {"strip index outside", [] {
             // Four entries are a valid strip length, as strips have no divisibility rule. That
             // leaves the index 7 as the fault.
             auto M = OnePiece(); M.Root.PrimitiveType = 1; M.Root.IndexTable = {0, 1, 2, 7}; return M; },
         "piece 'base' index 7 is outside vertex count 3"},
        {"child table past the end", [] {
             auto M = OnePiece(); M.Root.Children.push_back(S3OSimplePiece("arm"));
             // Close to the top of 32 bits: adding a four-byte entry to 0xfffffffe in 32-bit
             // arithmetic would wrap to 2 and look like an offset inside the file.
             M.Root.ChildTableOffset = 0xfffffffeu; return M; },
         "child table for piece 'base' is outside file"},
        {"child count beyond the file", [] {
             auto M = OnePiece(); M.Root.Children.push_back(S3OSimplePiece("arm"));
             // 0x40000000 entries of four bytes are 0x100000000 bytes, which is 0 when cut to 32
             // bits. The reader has to work out the table size in a wider type to see that it does
             // not fit.
             M.Root.ChildCount = 0x40000000u; return M; },
         "child table for piece 'base' is outside file"},
        {"child offset 0", [] {
             auto M = OnePiece(); M.Root.Children.push_back(S3OSimplePiece("arm"));
             // Changes the offset stored in the parent's table. The message names 'base' and not
             // 'arm', since the child's own record cannot be reached.
             M.Root.Children[0].OffsetInParent = 0; return M; },
         "invalid child piece offset 0x0 for piece 'base'"},
        {"child offset past the end", [] {
             auto M = OnePiece(); M.Root.Children.push_back(S3OSimplePiece("arm"));
             M.Root.Children[0].OffsetInParent = 0x7fffffffu; return M; },
         "invalid child piece offset 0x7fffffff for piece 'base'"},
        {"child's own fault", [] {
             auto M = OnePiece(); M.Root.Children.push_back(S3OSimplePiece("arm"));
             // Here the child can be reached, so its fault is reported under its own name.
             M.Root.Children[0].PrimitiveType = 9; return M; },
         "piece 'arm' uses unsupported primitive type 9"},
        {"first child's fault before the second's", [] {
             auto M = OnePiece(); M.Root.Children = {S3OSimplePiece("arm"), S3OSimplePiece("leg")};
             // Different bad types, 5 and 6, so the message tells which child was read first.
             M.Root.Children[0].PrimitiveType = 5; M.Root.Children[1].PrimitiveType = 6; return M; },
         "piece 'arm' uses unsupported primitive type 5"},
        {"parent's fault before its children's", [] {
             auto M = OnePiece(); M.Root.Children = {S3OSimplePiece("arm")};
             // Two indices do not make a triangle. The parent's geometry is checked before its
             // children are read, so the bad type 5 in 'arm' is not reported.
             M.Root.Children[0].PrimitiveType = 5; M.Root.IndexTable = {0, 1}; return M; },
         "triangle vertex table for piece 'base' is not divisible by 3"},
        {"unnamed piece in a message", [] { auto M = OnePiece(); M.Root.Name = ""; M.Root.PrimitiveType = 4; return M; },
         "piece '<unnamed@0x34>' uses unsupported primitive type 4"},
    };
    return Cases;
}

TEST(reader, EachFaultFailsWithItsMessageInCheckOrder)
{
    tarvik_test::TempDir Dir;
    // The checks in the loop are EXPECT, so a row that fails does not hide the ones after it.
    for (const MessageCase& Case : MessageCases()) {
        SCOPED_TRACE(Case.Label);
        const ReaderOutcome Out = ReadWritten(Dir, Case.Make());
        EXPECT_FALSE(Out.bOk);
        EXPECT_EQ(Out.Error, Case.Expected);
    }
}

TEST(reader, HeaderPiecesAndVerticesAreCopied)
{
    tarvik_test::TempDir Dir;
    S3OWriterModel Written;
    // The numbers in this test can be stored exactly as binary floats, so they can be compared
    // with EXPECT_EQ without a tolerance.
    Written.Radius = 12.5f;
    Written.Height = 30.0f;
    Written.MidX = -1.0f;
    Written.MidY = 4.25f;
    Written.MidZ = 8.0f;
    Written.Texture1 = "armcom_tex1.png";
    Written.Texture2 = "armcom_tex2.png";
    Written.Root = S3OSimplePiece("base", 4, 6);
    // The normal (0, 0, 2) has length 2. It must come back unchanged, which shows that the reader
    // does not normalise.
    Written.Root.Vertices[1] = {1.5f, -2.0f, 3.0f, 0.0f, 0.0f, 2.0f, 0.25f, 0.75f};
    Written.Root.OffsetY = 5.0f;
    S3OWriterPiece Turret = S3OSimplePiece("turret", 3, 3);
    Turret.OffsetX = 1.0f;
    Turret.OffsetZ = -2.0f;
    // The barrel has to be added before Turret goes into the root's list below, because the list
    // receives a copy.
    Turret.Children.push_back(S3OSimplePiece("barrel", 5, 9));
    Written.Root.Children = {Turret, S3OSimplePiece("flare", 0, 0)};

    const std::string Path = Dir / "armcom.s3o";
    tarvik_test::WriteS3OFile(Path, Written);
    S3OModel Model;
    Model.PieceCount = 77; // a fresh model, whatever the caller passed
    std::string Error;
    ASSERT_TRUE(tarvik_spring::ReadS3OModelFile(Path, Model, Error)) << Error;
    EXPECT_EQ(Model.FilePath, Path);
    EXPECT_EQ(Model.Texture1, "armcom_tex1.png");
    EXPECT_EQ(Model.Texture2, "armcom_tex2.png");
    EXPECT_EQ(Model.Radius, 12.5f);
    EXPECT_EQ(Model.Height, 30.0f);
    EXPECT_EQ(Model.MidX, -1.0f);
    EXPECT_EQ(Model.MidY, 4.25f);
    EXPECT_EQ(Model.MidZ, 8.0f);
    // The totals cover the whole tree: base, turret, barrel and flare. The flare counts as a piece
    // although it has no geometry. The triangles are 6 / 3, 3 / 3 and 9 / 3.
    EXPECT_EQ(Model.PieceCount, 4u);
    EXPECT_EQ(Model.VertexCount, 4u + 3u + 5u);
    EXPECT_EQ(Model.TriangleCount, 2u + 1u + 3u);

    const S3OPiece& Root = Model.RootPiece;
    EXPECT_EQ(Root.Name, "base");
    EXPECT_EQ(Root.OffsetY, 5.0f);
    ASSERT_EQ(Root.Vertices.size(), 4u);
    const S3OVertex& V = Root.Vertices[1];
    EXPECT_EQ(std::vector<float>({V.X, V.Y, V.Z, V.NX, V.NY, V.NZ, V.U, V.V}),
              std::vector<float>({1.5f, -2.0f, 3.0f, 0.0f, 0.0f, 2.0f, 0.25f, 0.75f}));
    EXPECT_EQ(Root.Indices, std::vector<std::uint32_t>({0, 1, 2, 0, 1, 2}));
    ASSERT_EQ(Root.Children.size(), 2u);
    EXPECT_EQ(Root.Children[0].Name, "turret");
    EXPECT_EQ(Root.Children[0].OffsetX, 1.0f);
    EXPECT_EQ(Root.Children[0].OffsetZ, -2.0f);
    ASSERT_EQ(Root.Children[0].Children.size(), 1u);
    EXPECT_EQ(Root.Children[0].Children[0].Name, "barrel");
    EXPECT_EQ(Root.Children[0].Children[0].Indices.size(), 9u);
    EXPECT_EQ(Root.Children[1].Name, "flare");
    EXPECT_TRUE(Root.Children[1].Vertices.empty());
}

// Odd bit patterns too (negative zero, a NaN with a payload, infinity, a denormal), so that
// any decoding other than a plain copy of each stored float shows.
TEST(reader, EveryVertexAndIndexOfEveryPieceIsCopiedBitForBit)
{
    const std::uint32_t Odd[] = {0x80000000u, 0x7fc01234u, 0x7f800000u, 0x00000001u, 0xbf800000u};
    // Builds a piece with Count vertices whose bits depend on the vertex, the field and Seed. A
    // value copied from the wrong place would then usually differ from the one expected there.
    auto Sheet = [&](const std::string& Name, int Count, int Seed) {
        S3OWriterPiece Piece;
        Piece.Name = Name;
        Piece.OffsetX = float(Seed), Piece.OffsetY = -0.5f * float(Seed), Piece.OffsetZ = 0.25f;
        for (int I = 0; I < Count; ++I) {
            float F[8];
            for (int K = 0; K < 8; ++K) {
                // Ordinary floats a little above 0.5. One vertex adds 977 and the fields add at
                // most 7 * 31 = 217, so no two plain values in a piece are equal. Vertex 1, field
                // 2 with Seed 1 gives 0x3f000000 + 977 + 62 + 1 = 0x3f000410.
                const std::uint32_t Plain = std::uint32_t(0x3f000000u + I * 977u + K * 31u + Seed);
                // Places one of the odd patterns wherever the sum is divisible by 7. With Seed 1,
                // vertex 0 and field 6 add up to 7 and take Odd[6 % 5], the NaN.
                const std::uint32_t Bits = (I + K + Seed) % 7 == 0 ? Odd[(I + K) % 5] : Plain;
                // Copies the bits. An assignment would convert the integer to a float of the same
                // numeric value.
                std::memcpy(&F[K], &Bits, sizeof Bits);
            }
            Piece.Vertices.push_back({F[0], F[1], F[2], F[3], F[4], F[5], F[6], F[7]});
        }
        // One triangle per run of three vertices, starting from its last corner so that the table
        // is not a plain count upwards. Five vertices give three triangles, and fewer than three
        // give none.
        for (int I = 0; I + 2 < Count; ++I)
            Piece.IndexTable.insert(Piece.IndexTable.end(),
                                    {std::uint32_t(I + 2), std::uint32_t(I), std::uint32_t(I + 1)});
        return Piece;
    };
    S3OWriterModel Written;
    Written.Root = Sheet("hull", 37, 1);
    S3OWriterPiece Turret = Sheet("turret", 64, 2);
    Turret.Children = {Sheet("barrel", 5, 3), Sheet("flare", 0, 4)};
    S3OWriterPiece Quads = Sheet("tracks", 8, 5);
    Quads.PrimitiveType = 2;
    // Replaces the triangles that Sheet made with two quads over the eight vertices. The second
    // runs backwards, so the order of its corners matters.
    Quads.IndexTable = {0, 1, 2, 3, 7, 6, 5, 4};
    Written.Root.Children = {Turret, Quads, Sheet("antenna", 3, 6)};

    tarvik_test::TempDir Dir;
    const ReaderOutcome Out = ReadWritten(Dir, Written);
    ASSERT_TRUE(Out.bOk) << Out.Error;
    std::uint32_t Vertices = 0, Triangles = 0, Pieces = 0;
    // A std::function because the lambda calls itself for the children. The traces nest as it goes
    // down, so a failure shows the names from the root to the piece at fault.
    std::function<void(const S3OWriterPiece&, const S3OPiece&)> Compare = [&](const S3OWriterPiece& W,
                                                                             const S3OPiece& R) {
        SCOPED_TRACE(W.Name);
        ++Pieces;
        EXPECT_EQ(R.Name, W.Name);
        EXPECT_EQ(0, std::memcmp(&R.OffsetX, &W.OffsetX, sizeof(float)));
        EXPECT_EQ(0, std::memcmp(&R.OffsetY, &W.OffsetY, sizeof(float)));
        EXPECT_EQ(0, std::memcmp(&R.OffsetZ, &W.OffsetZ, sizeof(float)));
        // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves this
        // one call, and the caller goes on with the next sibling.
        ASSERT_EQ(R.Vertices.size(), W.Vertices.size());
        for (std::size_t I = 0; I < W.Vertices.size(); ++I) {
            const auto& A = W.Vertices[I];
            const auto& B = R.Vertices[I];
            // The fields are gathered by name, so the comparison does not depend on the two vertex
            // types having the same layout.
            const float Want[8] = {A.X, A.Y, A.Z, A.NX, A.NY, A.NZ, A.U, A.V};
            const float Got[8] = {B.X, B.Y, B.Z, B.NX, B.NY, B.NZ, B.U, B.V};
            // Compares bytes, because == would reject a correctly copied NaN and would accept 0 in
            // place of negative zero.
            EXPECT_EQ(0, std::memcmp(Want, Got, sizeof Want)) << "vertex " << I;
        }
        // The reader turns each quad a b c d into a b c and a c d, so 7 6 5 4 becomes 7 6 5 and 7
        // 5 4. The other pieces are triangle lists and must come back as written.
        if (W.PrimitiveType == 2)
            EXPECT_EQ(R.Indices, std::vector<std::uint32_t>({0, 1, 2, 0, 2, 3, 7, 6, 5, 7, 5, 4}));
        else
            EXPECT_EQ(R.Indices, W.IndexTable);
        // Summed from the pieces that were read, then compared with the model's own counters after
        // the walk.
        Vertices += std::uint32_t(R.Vertices.size());
        Triangles += std::uint32_t(R.Indices.size() / 3);
        ASSERT_EQ(R.Children.size(), W.Children.size());
        for (std::size_t C = 0; C < W.Children.size(); ++C)
            Compare(W.Children[C], R.Children[C]);
    };
    Compare(Written.Root, Out.Model.RootPiece);
    EXPECT_EQ(Out.Model.PieceCount, Pieces);
    EXPECT_EQ(Out.Model.VertexCount, Vertices);
    EXPECT_EQ(Out.Model.TriangleCount, Triangles);
}

TEST(reader, PrimitiveTypesBecomeTriangleLists)
{
    struct Case
    {
        const char* Label;
        std::uint32_t Type;
        std::vector<std::uint32_t> Table;
        std::vector<std::uint32_t> Expected;
    };
    // In a strip, each odd triangle swaps its first two corners to keep the winding: 0 1 2 3 gives
    // 0 1 2 and 2 1 3. Triangles with a repeated corner are dropped but still count for odd and
    // even. So 0 0 1 2 loses its first triangle, and the second, 0 1 2, is still odd and comes out
    // as 1 0 2.
    const Case Cases[] = {
        {"triangles as they stand", 0, {2, 1, 0, 3, 4, 5}, {2, 1, 0, 3, 4, 5}},
        {"strip 0 1 2 3", 1, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"strip 0 0 1 2 skips the degenerate start", 1, {0, 0, 1, 2}, {1, 0, 2}},
        {"strip join with a repeated corner", 1, {0, 1, 2, 2, 3, 4, 5}, {0, 1, 2, 3, 2, 4, 3, 4, 5}},
        {"strip of two entries", 1, {0, 1}, {}},
        {"strip of one triangle", 1, {5, 6, 7}, {5, 6, 7}},
        {"quad 4 5 6 7", 2, {4, 5, 6, 7}, {4, 5, 6, 4, 6, 7}},
        {"two quads", 2, {0, 1, 2, 3, 7, 6, 5, 4}, {0, 1, 2, 0, 2, 3, 7, 6, 5, 7, 5, 4}},
    };
    tarvik_test::TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        // Eight vertices make every index from 0 to 7 in the tables valid, so the conversion is
        // what is tested and not the index check.
        S3OWriterPiece Root = S3OSimplePiece("base", 8, 0);
        Root.PrimitiveType = C.Type;
        Root.IndexTable = C.Table;
        const ReaderOutcome Out = ReadWritten(Dir, OnePiece(Root));
        ASSERT_TRUE(Out.bOk) << Out.Error;
        EXPECT_EQ(Out.Model.RootPiece.Indices, C.Expected);
        EXPECT_EQ(Out.Model.TriangleCount, C.Expected.size() / 3);
    }
}

TEST(reader, LayoutEdgesAndNames)
{
    tarvik_test::TempDir Dir;
    {
        SCOPED_TRACE("exactly 52 bytes left after the root offset");
        S3OWriterModel Written = OnePiece(S3OSimplePiece("last", 0, 0));
        // With the pieces at the end, the root's 52-byte record is the last thing in the file and
        // nothing after it can hide a read that goes too far.
        Written.bPiecesLast = true;
        const tarvik_test::S3OWrittenFile File = tarvik_test::WriteS3OBytes(Written);
        // Confirms that layout first; without it the cut below would not hit the root's record.
        ASSERT_EQ(File.PieceOffsets[0] + 52u, File.Bytes.size());
        const ReaderOutcome Out = ReadWritten(Dir, Written);
        ASSERT_TRUE(Out.bOk) << Out.Error;
        EXPECT_EQ(Out.Model.RootPiece.Name, "last");

        SCOPED_TRACE("51 bytes left");
        // With one byte less, the record no longer fits after its offset. The reader reports this
        // as an invalid offset, as it does for one far past the end.
        Written.CutAt = File.Bytes.size() - 1;
        const ReaderOutcome Cut = ReadWritten(Dir, Written);
        EXPECT_FALSE(Cut.bOk);
        EXPECT_EQ(Cut.Error, "invalid root piece offset " + tarvik_spring::FormatOffset(File.PieceOffsets[0]));
    }
    {
        SCOPED_TRACE("empty name at offset 52");
        S3OWriterModel Written = OnePiece(S3OSimplePiece(""));
        const ReaderOutcome Out = ReadWritten(Dir, Written);
        ASSERT_TRUE(Out.bOk) << Out.Error;
        // The substitute name is made from the piece's own offset: the root follows the 52-byte
        // header, and 52 is 0x34.
        EXPECT_EQ(Out.Model.RootPiece.Name, "<unnamed@0x34>");
    }
    {
        SCOPED_TRACE("names and textures past the end are empty");
        S3OWriterModel Written = OnePiece();
        // Unlike offsets to geometry, a bad offset to a string does not fail the read. The piece
        // gets its substitute name and the textures stay empty.
        Written.Root.NameOffset = 0xffffffffu;
        Written.Texture1Offset = 0xffffffffu;
        Written.Texture2Offset = 0x10000u;
        const ReaderOutcome Out = ReadWritten(Dir, Written);
        ASSERT_TRUE(Out.bOk) << Out.Error;
        EXPECT_EQ(Out.Model.RootPiece.Name, "<unnamed@0x34>");
        EXPECT_EQ(Out.Model.Texture1, "");
        EXPECT_EQ(Out.Model.Texture2, "");
    }
    {
        SCOPED_TRACE("long names are cut at 4096 bytes");
        // Three lengths around the limit: 5000 is cut, 4097 loses one character and 4096 is kept
        // whole. Cutting a name is not an error.
        S3OWriterModel Written = OnePiece(S3OSimplePiece(std::string(5000, 'n')));
        Written.Texture1 = std::string(4097, 't');
        Written.Texture2 = std::string(4096, 'u');
        const ReaderOutcome Out = ReadWritten(Dir, Written);
        ASSERT_TRUE(Out.bOk) << Out.Error;
        EXPECT_EQ(Out.Model.RootPiece.Name, std::string(4096, 'n'));
        EXPECT_EQ(Out.Model.Texture1, std::string(4096, 't'));
        EXPECT_EQ(Out.Model.Texture2, std::string(4096, 'u'));
    }
    {
        SCOPED_TRACE("a texture name that runs to the end of the file");
        S3OWriterModel Written = OnePiece();
        Written.Texture2 = "tail.dds";
        const tarvik_test::S3OWrittenFile File = tarvik_test::WriteS3OBytes(Written);
        // The second texture name is the last thing in this file, so the cut takes its terminator
        // and the end of the file has to end the name.
        Written.CutAt = File.Bytes.size() - 1; // drops the NUL
        const ReaderOutcome Out = ReadWritten(Dir, Written);
        ASSERT_TRUE(Out.bOk) << Out.Error;
        EXPECT_EQ(Out.Model.Texture2, "tail.dds");
    }
}

TEST(reader, DepthAndPieceCountLimits)
{
    struct Case
    {
        const char* Label;
        std::function<S3OWriterModel()> Make;
        bool bOk;
        std::uint32_t Pieces;
    };
    const Case Cases[] = {
        {"129 nested pieces", [] { return Chain(129); }, true, 129},
        {"130 nested pieces", [] { return Chain(130); }, false, 0},
        {"4096 pieces", [] { return Wide(4096); }, true, 4096},
        {"4097 pieces", [] { return Wide(4097); }, false, 0},
        {"4096 pieces in a deep tree", [] {
             // 100 nested pieces and 3996 leaves under p1 make exactly 4096. The limit is on the
             // whole tree, not on the children of one piece.
             S3OWriterModel M = Chain(100);
             for (int I = 0; I < 3996; ++I)
                 M.Root.Children[0].Children.push_back(S3OSimplePiece("x" + std::to_string(I), 0, 0));
             return M; }, true, 4096},
    };
    tarvik_test::TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        const ReaderOutcome Out = ReadWritten(Dir, C.Make());
        EXPECT_EQ(Out.bOk, C.bOk) << Out.Error;
        // Pieces has a meaning just for the rows that succeed; the others leave it at 0.
        if (C.bOk) {
            EXPECT_EQ(Out.Model.PieceCount, C.Pieces);
        }
    }
    // Kept in a variable because Tip points into its model while the loop walks down.
    const ReaderOutcome Deep = ReadWritten(Dir, Chain(129));
    const S3OPiece* Tip = &Deep.Model.RootPiece;
    int Levels = 1;
    for (; !Tip->Children.empty(); Tip = &Tip->Children[0])
        ++Levels;
    // 129 levels with the root at depth 0 put the last piece, p128, at depth 128, the deepest
    // accepted. One more level is the "depth 129" fault.
    EXPECT_EQ(Levels, 129);
    EXPECT_EQ(Tip->Name, "p128");
}

// Pieces that point at one block, or a child table that lists one child many times, must not
// turn a small file into gigabytes: the blocks the pieces take, summed, stay within the file.
TEST(reader, GeometryTotalsStayWithinTheFileSize)
{
    // At 32 bytes a vertex that is 6400000 bytes, so the file has room for one copy of the block
    // but not for two.
    constexpr std::uint32_t BigVertices = 200000; // 6.4 MB per copy
    struct Case
    {
        const char* Label;
        std::function<S3OWriterModel()> Make;
        std::string Expected;
    };
    const Case Cases[] = {
        {"children sharing the root's blocks", [] {
             // If each of the 4000 children were given its own copy of the root's vertices, they
             // would need about 25.6 GB. The root alone nearly uses up the file size, so the first
             // child, 'copy0', already goes over.
             S3OWriterModel M = OnePiece(S3OSimplePiece("hull", BigVertices, 3));
             for (int I = 0; I < 4000; ++I) {
                 S3OWriterPiece Child = S3OSimplePiece("copy" + std::to_string(I), 0, 0);
                 // Points the child at the blocks of piece 0, the root. It was made with no
                 // vertices of its own, so the file hardly grows.
                 Child.ShareBlocksOf = 0;
                 M.Root.Children.push_back(Child);
             }
             return M; }, "S3O geometry exceeds file size at piece 'copy0'"},
        {"one child listed 4000 times", [] {
             S3OWriterModel M = OnePiece(S3OSimplePiece("root", 3, 3));
             M.Root.Children.push_back(S3OSimplePiece("wheel", BigVertices, 3));
             // The parent's table names the same child 4000 times, while the file holds its record
             // and its vertices once.
             M.Root.ChildRepeat = 4000;
             return M; }, "S3O geometry exceeds file size at piece 'wheel'"},
        {"index tables shared", [] {
             S3OWriterPiece Root = S3OSimplePiece("base", 3, 0);
             // 1500000 zeros are a valid triangle table: divisible by 3, below the size limit, and
             // index 0 exists. The shared size is thus the one thing wrong with this file.
             Root.IndexTable.assign(1500000, 0); // 6 MB
             S3OWriterModel M = OnePiece(Root);
             for (int I = 0; I < 4000; ++I) {
                 S3OWriterPiece Child = S3OSimplePiece("t" + std::to_string(I), 0, 0);
                 Child.ShareBlocksOf = 0;
                 M.Root.Children.push_back(Child);
             }
             return M; }, "S3O geometry exceeds file size at piece 't0'"},
    };
    tarvik_test::TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        const ReaderOutcome Out = ReadWritten(Dir, C.Make());
        EXPECT_FALSE(Out.bOk);
        EXPECT_EQ(Out.Error, C.Expected);
    }

    SCOPED_TRACE("a child listed twice whose blocks still fit");
    S3OWriterModel Small = OnePiece(S3OSimplePiece("root", 3, 3));
    // Three vertices and three indices take 3 * 32 + 3 * 4 = 108 bytes, so the root and two wheels
    // come to 324.
    Small.Root.Children.push_back(S3OSimplePiece("wheel", 3, 3));
    Small.Root.ChildRepeat = 2;
    Small.Texture1 = std::string(400, 'x'); // room in the file for the second copy
    const ReaderOutcome Out = ReadWritten(Dir, Small);
    ASSERT_TRUE(Out.bOk) << Out.Error;
    // A repeated child is read again each time it is listed, so it counts twice and appears twice
    // under the root.
    EXPECT_EQ(Out.Model.PieceCount, 3u);
    ASSERT_EQ(Out.Model.RootPiece.Children.size(), 2u);
    EXPECT_EQ(Out.Model.RootPiece.Children[1].Name, "wheel");
}

TEST(reader, OnlyRegularFilesWithinTheSizeBoundAreOpened)
{
    tarvik_test::TempDir Dir;
    const std::string Model = Dir / "unit.s3o";
    tarvik_test::WriteS3OFile(Model, OnePiece());
    // A link is judged by what it leads to: this one ends at a regular file and must open, while
    // the next ends at a device and must not.
    ASSERT_EQ(::symlink(Model.c_str(), (Dir / "link.s3o").c_str()), 0);
    // Reading /dev/zero has no end, so a reader that went on until the end of the file would not
    // return.
    ASSERT_EQ(::symlink("/dev/zero", (Dir / "zero.s3o").c_str()), 0);
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here. A reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((Dir / "fifo.s3o").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((Dir / "folder.s3o").c_str(), 0700), 0);
    // Sparse, so it costs no disk: one byte over the bound.
    const std::string Huge = Dir / "huge.s3o";
    // Starts as a valid model, so its size is the one reason left to refuse it.
    tarvik_test::WriteFile(Huge, tarvik_test::WriteS3OBytes(OnePiece()).Bytes);
    ASSERT_EQ(::truncate(Huge.c_str(), static_cast<off_t>(tarvik_spring::S3OMaxFileBytes + 1)), 0);

    struct Case
    {
        std::string Name;
        bool bOk;
    };
    const Case Cases[] = {{"unit.s3o", true},    {"link.s3o", true},    {"zero.s3o", false},
                          {"fifo.s3o", false},   {"folder.s3o", false}, {"missing.s3o", false},
                          {"huge.s3o", false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / C.Name;
        S3OModel Read;
        std::string Error;
        EXPECT_EQ(tarvik_spring::ReadS3OModelFile(Path, Read, Error), C.bOk) << Error;
        if (C.bOk) {
            EXPECT_EQ(Read.RootPiece.Name, "base");
        } else {
            // Every refusal gives the same message with the path, whether the file is missing, of
            // the wrong kind or too large.
            EXPECT_EQ(Error, "failed to open S3O file: " + Path);
        }
    }
}

TEST(reader, OffsetsAndFileNamesInMessages)
{
    // Lower-case hexadecimal without leading zeros: 420 is 256 + 160 + 4, or 0x1a4.
    const std::pair<std::uint64_t, const char*> Offsets[] = {
        {0, "0x0"}, {52, "0x34"}, {420, "0x1a4"}, {0xffffffffu, "0xffffffff"}};
    for (const auto& [Offset, Text] : Offsets)
        EXPECT_EQ(tarvik_spring::FormatOffset(Offset), Text);
    // The name is what follows the last slash. A path without one is returned whole, and one that
    // ends in a slash gives an empty name.
    const std::pair<const char*, const char*> Names[] = {
        {"", ""}, {"armcom.s3o", "armcom.s3o"}, {"objects3d/armcom.s3o", "armcom.s3o"}, {"/a/b/", ""}};
    for (const auto& [Path, Name] : Names)
        EXPECT_EQ(tarvik_spring::FileNameOnly(Path), Name);
}

} // namespace
