// The immediate batcher's CPU side, no GL context: model matrices, the stack, per-vertex
// colour, and the strip and fan rewrite into triangle lists.
#include <vector>

#include <gtest/gtest.h>

#include "gpu_test_access.h"

namespace {

using Access = ImmediateBatchTestAccess;
using Type = ImmediateBatch::PrimitiveType;

// Vertex i sits at x = i, so a triangle list reads back as vertex indices.
std::vector<int> ExpandIndices(Type Primitive, int Count)
{
    ImmediateBatch B;
    B.Begin(Primitive);
    for (int i = 0; i < Count; ++i)
        B.Vertex(float(i), 0, 0);
    Access::ExpandToTriangles(B);
    EXPECT_EQ(Access::Type(B), Type::Triangles);
    std::vector<int> Indices;
    for (const ImmediateBatch::VertexData& V : Access::Vertices(B))
        Indices.push_back(int(V.x));
    return Indices;
}

struct Position
{
    float X, Y, Z;
};

Position Last(const ImmediateBatch& B)
{
    const ImmediateBatch::VertexData& V = Access::Vertices(B).back();
    return {V.x, V.y, V.z};
}

TEST(batch, StripKeepsWindingOfEveryTriangle)
{
    // A, B, C, D: (A, B, C), (B, D, C).
    EXPECT_EQ(ExpandIndices(Type::TriangleStrip, 4), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(ExpandIndices(Type::TriangleStrip, 5), (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
}

TEST(batch, FanSharesTheFirstVertex)
{
    EXPECT_EQ(ExpandIndices(Type::TriangleFan, 5), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

TEST(batch, StripOrFanOfTwoVerticesIsEmpty)
{
    EXPECT_TRUE(ExpandIndices(Type::TriangleStrip, 2).empty());
    EXPECT_TRUE(ExpandIndices(Type::TriangleFan, 2).empty());
}

TEST(batch, ListsAndLinesAreNotRewritten)
{
    for (Type Primitive : {Type::Triangles, Type::Lines, Type::LineStrip}) {
        ImmediateBatch B;
        B.Begin(Primitive);
        for (int i = 0; i < 4; ++i)
            B.Vertex(float(i), 0, 0);
        Access::ExpandToTriangles(B);
        EXPECT_EQ(Access::Type(B), Primitive);
        EXPECT_EQ(Access::Vertices(B).size(), 4u);
    }
}

TEST(batch, NewestTransformAppliesFirst)
{
    ImmediateBatch B;
    B.Begin(Type::Lines);
    B.Translate(1, 0, 0);
    B.Rotate(90, 0, 0, 1);
    B.Vertex(1, 0, 0);
    const Position P = Last(B);
    EXPECT_NEAR(P.X, 1.0f, 1e-6f);
    EXPECT_NEAR(P.Y, 1.0f, 1e-6f);
    EXPECT_NEAR(P.Z, 0.0f, 1e-6f);

    B.LoadIdentity();
    B.Scale(2, 3, 4);
    B.Translate(1, 1, 1);
    B.Vertex(0, 0, 0);
    const Position Q = Last(B);
    EXPECT_FLOAT_EQ(Q.X, 2.0f);
    EXPECT_FLOAT_EQ(Q.Y, 3.0f);
    EXPECT_FLOAT_EQ(Q.Z, 4.0f);
}

TEST(batch, RotationAboutAnUnnormalisedOrZeroAxis)
{
    ImmediateBatch B;
    B.Begin(Type::Lines);
    // The axis is normalised: (0, 0, 5) turns like (0, 0, 1).
    B.Rotate(90, 0, 0, 5);
    B.Vertex(1, 0, 0);
    EXPECT_NEAR(Last(B).X, 0.0f, 1e-6f);
    EXPECT_NEAR(Last(B).Y, 1.0f, 1e-6f);
    // A zero axis leaves a uniform scale by cos(angle).
    B.LoadIdentity();
    B.Rotate(60, 0, 0, 0);
    B.Vertex(2, 4, 6);
    EXPECT_NEAR(Last(B).X, 1.0f, 1e-5f);
    EXPECT_NEAR(Last(B).Y, 2.0f, 1e-5f);
    EXPECT_NEAR(Last(B).Z, 3.0f, 1e-5f);
}

TEST(batch, PopRestoresAndEmptyPopChangesNothing)
{
    ImmediateBatch B;
    B.Begin(Type::Lines);
    B.Translate(5, 0, 0);
    B.PopMatrix(); // empty stack
    B.Vertex(0, 0, 0);
    EXPECT_FLOAT_EQ(Last(B).X, 5.0f);

    B.PushMatrix();
    B.Translate(0, 7, 0);
    B.Vertex(0, 0, 0);
    EXPECT_FLOAT_EQ(Last(B).Y, 7.0f);
    B.PopMatrix();
    B.Vertex(0, 0, 0);
    EXPECT_FLOAT_EQ(Last(B).X, 5.0f);
    EXPECT_FLOAT_EQ(Last(B).Y, 0.0f);
}

TEST(batch, VertexColorDoesNotChangeTheCurrentColour)
{
    ImmediateBatch B;
    B.Begin(Type::Lines);
    B.Color(0.1f, 0.2f, 0.3f, 0.4f);
    B.VertexColor(0, 0, 0, 1, 0, 0, 1);
    B.Vertex(1, 0, 0);
    const auto& V = Access::Vertices(B);
    ASSERT_EQ(V.size(), 2u);
    EXPECT_EQ((std::vector<float>{V[0].r, V[0].g, V[0].b, V[0].a}), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>{V[1].r, V[1].g, V[1].b, V[1].a}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(batch, EndBeforeInitKeepsTheVertices)
{
    ImmediateBatch B;
    EXPECT_FALSE(B.IsReady());
    B.Begin(Type::TriangleStrip);
    for (int i = 0; i < 4; ++i)
        B.Vertex(float(i), 0, 0);
    B.End();
    // Returned before the rewrite and before any buffer work.
    EXPECT_EQ(Access::Type(B), Type::TriangleStrip);
    EXPECT_EQ(Access::Vertices(B).size(), 4u);
    EXPECT_EQ(Access::Capacity(B), 0u);
}

} // namespace
