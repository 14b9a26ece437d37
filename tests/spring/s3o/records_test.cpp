// The model records: a cleared model and copies that own their piece tree.

#include <gtest/gtest.h>

#include "spring/s3oviewerwindow_model.h"

namespace {

// The counts are set by hand to agree with the tree: two pieces of 3 vertices make 6, and 3
// indices in each make 2 triangles. Apart from OffsetX and OffsetZ, each field that
// ClearedModelIsEmpty reads gets a value other than its cleared one, so a Clear that skipped it
// would fail there.
S3OModel FilledModel()
{
    S3OModel Model;
    Model.FilePath = "objects3d/armcom.s3o";
    Model.Texture1 = "armcom_tex1.dds";
    Model.Texture2 = "armcom_tex2.dds";
    Model.Radius = 1.0f;
    Model.Height = 2.0f;
    Model.MidX = 3.0f;
    Model.MidY = 4.0f;
    Model.MidZ = 5.0f;
    Model.RootPiece.Name = "base";
    Model.RootPiece.OffsetY = 7.0f;
    Model.RootPiece.Vertices.resize(3);
    Model.RootPiece.Indices = {0, 1, 2};
    S3OPiece Arm;
    Arm.Name = "arm";
    Arm.Vertices.resize(3);
    Arm.Indices = {2, 1, 0};
    Model.RootPiece.Children.push_back(Arm);
    Model.PieceCount = 2;
    Model.VertexCount = 6;
    Model.TriangleCount = 2;
    return Model;
}

TEST(records, ClearedModelIsEmpty)
{
    S3OModel Model = FilledModel();
    Model.Clear();
    EXPECT_EQ(Model.FilePath, "");
    EXPECT_EQ(Model.Texture1, "");
    EXPECT_EQ(Model.Texture2, "");
    EXPECT_EQ(std::vector<float>({Model.Radius, Model.Height, Model.MidX, Model.MidY, Model.MidZ}),
              std::vector<float>(5, 0.0f));
    EXPECT_EQ(Model.PieceCount, 0u);
    EXPECT_EQ(Model.VertexCount, 0u);
    EXPECT_EQ(Model.TriangleCount, 0u);
    const S3OPiece& Root = Model.RootPiece;
    EXPECT_EQ(Root.Name, "");
    EXPECT_EQ(std::vector<float>({Root.OffsetX, Root.OffsetY, Root.OffsetZ}), std::vector<float>(3, 0.0f));
    EXPECT_TRUE(Root.Vertices.empty());
    EXPECT_TRUE(Root.Indices.empty());
    EXPECT_TRUE(Root.Children.empty());
}

TEST(records, CopyOwnsItsPieceTree)
{
    const S3OModel Source = FilledModel();
    S3OModel Copy = Source;
    // The edits touch a nested child, the list of children and a vertex, so a copy sharing storage
    // at one of these levels would show the change in Source.
    Copy.RootPiece.Children[0].Name = "leg";
    Copy.RootPiece.Children[0].Indices.push_back(9);
    Copy.RootPiece.Children.push_back(S3OPiece());
    Copy.RootPiece.Vertices[0].X = 42.0f;
    Copy.Texture1 = "other.dds";
    EXPECT_EQ(Source.Texture1, "armcom_tex1.dds");
    EXPECT_EQ(Source.RootPiece.Vertices[0].X, 0.0f);
    // Ends the test on a wrong size, because the lines below index Children[0].
    ASSERT_EQ(Source.RootPiece.Children.size(), 1u);
    EXPECT_EQ(Source.RootPiece.Children[0].Name, "arm");
    EXPECT_EQ(Source.RootPiece.Children[0].Indices, std::vector<std::uint32_t>({2, 1, 0}));

    // Assignment runs a different operator from the copy construction above, so it is checked on
    // its own.
    S3OModel Assigned;
    Assigned = Source;
    Assigned.Clear();
    EXPECT_EQ(Source.RootPiece.Children[0].Name, "arm");
    EXPECT_EQ(Source.PieceCount, 2u);
}

} // namespace
