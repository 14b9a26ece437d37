// The model view on headless GL at 1024 x 768, pixels read back: where it draws, the axis
// cross, the flat mesh's V flip and normals, the skips (occlusion, a content too narrow), the
// animated draw of hidden pieces, the mesh renderer's cache over model changes, and the GL
// state left as found.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "log_watch.h"
#include "mesh/core_mesh_renderer.h"
#include "recording_rend.h"
#include "s3o_view_env.h"
#include "spring/s3oviewerwindow_view.h"

namespace {

class view : public s3o_view_test::ViewEnv
{
protected:
    // A model file of one piece (or a parent with one child) written into the test folder.
    std::string WriteModel(const std::string& Name, const tarvik_test::S3OWriterPiece& Root)
    {
        tarvik_test::S3OWriterModel Model;
        Model.Texture1 = "";
        Model.Root = Root;
        const std::string Path = Dir / Name;
        tarvik_test::WriteS3OFile(Path, Model);
        return Path;
    }

    // A square of side 2 in the XY plane facing +Z, drawn as the triangles of Indices.
    static tarvik_test::S3OWriterPiece ViewSquare(const std::string& Name, std::vector<std::uint32_t> Indices,
                                                  float OffsetX = 0.0f)
    {
        tarvik_test::S3OWriterPiece Piece;
        Piece.Name = Name;
        Piece.OffsetX = OffsetX;
        for (const auto& C : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            tarvik_test::S3OWriterVertex V;
            V.X = C.first, V.Y = C.second;
            V.NX = 0, V.NY = 0, V.NZ = 1;
            Piece.Vertices.push_back(V);
        }
        Piece.IndexTable = std::move(Indices);
        return Piece;
    }

    // Looks straight down -Z at the model, unturned.
    void FaceOn()
    {
        Window.OrbitYawDeg = 0.0;
        Window.OrbitPitchDeg = 0.0;
    }

    // Pixels inside the view that are not the clear colour, and pixels outside the view that
    // are not the backdrop.
    void CountPixels(const std::vector<tarvik_test::RGBA8>& Pixels, int& Drawn, int& Outside) const
    {
        int X0, Y0, X1, Y1;
        ViewPixels(X0, Y0, X1, Y1);
        Drawn = Outside = 0;
        for (int Y = 0; Y < 768; ++Y)
            for (int X = 0; X < 1024; ++X) {
                const auto& P = Pixels[std::size_t(Y) * 1024 + X];
                const bool bInside = X >= X0 && X < X1 && Y >= Y0 && Y < Y1;
                if (!bInside && !IsBackdrop(P))
                    ++Outside;
                if (bInside && !(P.R <= 8 && P.G <= 9 && P.B <= 12))
                    ++Drawn;
            }
    }

    tarvik_test::RGBA8 At(const std::vector<tarvik_test::RGBA8>& Pixels, int X, int Y) const
    {
        return Pixels[std::size_t(Y) * 1024 + X];
    }
};

} // namespace

TEST_F(view, TexturedCubeStaysInsideTheModelView)
{
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    const auto Pixels = Draw();
    int Drawn = 0, Outside = 0;
    CountPixels(Pixels, Drawn, Outside);
    EXPECT_EQ(Outside, 0);
    EXPECT_GT(Drawn, 1000);
    // The view is the left 52.5 % of the content, below its path rows, cleared to its colour.
    int X0, Y0, X1, Y1;
    ViewPixels(X0, Y0, X1, Y1);
    EXPECT_NEAR(double(X1 - X0), 0.525 * 1024, 0.1 * 1024);
    const auto Corner = At(Pixels, X0 + 1, Y1 - 2);
    EXPECT_EQ(Corner, (tarvik_test::RGBA8{6, 8, 10, 255}));
    // The texture is red: the lit cube's centre is red above all.
    const auto Centre = At(Pixels, (X0 + X1) / 2, (Y0 + Y1) / 2);
    EXPECT_GT(Centre.R, 2 * std::max(Centre.G, Centre.B)) << Centre;
    EXPECT_NE(Window.DiffuseTexture(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(view, PieceWithoutVerticesDrawsTheAxisCross)
{
    tarvik_test::S3OWriterPiece Empty;
    Empty.Name = "base";
    const std::string Path = WriteModel("empty.s3o", Empty);
    tarvik_test::LogWatch Log;
    ASSERT_TRUE(Window.LoadModel(Path));
    const auto Lines = Log.Lines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "S3O render mesh: vertices=0 indices=0 triangles=0"), Lines.end());
    FaceOn();
    const auto Pixels = Draw();
    int Cross = 0;
    for (const auto& P : Pixels)
        Cross += std::abs(P.R - 89) <= 3 && std::abs(P.G - 115) <= 3 && std::abs(P.B - 140) <= 3;
    EXPECT_GT(Cross, 10);
}

TEST_F(view, FlatMeshFlipsVAndMendsZeroNormals)
{
    tarvik_test::S3OWriterPiece Root = ViewSquare("base", {0, 1, 2});
    Root.OffsetX = 1.0f;
    Root.Vertices[0].V = 0.25f;
    Root.Vertices[0].NX = Root.Vertices[0].NY = Root.Vertices[0].NZ = 0.0f;
    Root.Vertices[1].NX = 3.0f, Root.Vertices[1].NY = 0.0f, Root.Vertices[1].NZ = 4.0f;
    tarvik_test::S3OWriterPiece Child = ViewSquare("child", {2, 3, 0});
    Child.OffsetY = 10.0f;
    Root.Children.push_back(Child);
    ASSERT_TRUE(Window.LoadModel(WriteModel("flat.s3o", Root)));
    const auto& V = Window.RenderVertices();
    ASSERT_EQ(V.size(), 8u);
    EXPECT_FLOAT_EQ(V[0].V, 0.75f);
    EXPECT_FLOAT_EQ(V[0].NX, 0.0f);
    EXPECT_FLOAT_EQ(V[0].NY, 1.0f);
    EXPECT_FLOAT_EQ(V[0].NZ, 0.0f);
    EXPECT_FLOAT_EQ(V[1].NX, 0.6f);
    EXPECT_FLOAT_EQ(V[1].NZ, 0.8f);
    // Offsets accumulate down the tree; the child's indices follow the parent's vertices.
    EXPECT_FLOAT_EQ(V[0].PX, 0.0f);
    EXPECT_FLOAT_EQ(V[4].PX, 0.0f);
    EXPECT_FLOAT_EQ(V[4].PY, 9.0f);
    EXPECT_EQ(Window.RenderIndices(), (std::vector<std::uint32_t>{0, 1, 2, 6, 7, 4}));
    EXPECT_FLOAT_EQ(Window.BoundsMin[1], -1.0f);
    EXPECT_FLOAT_EQ(Window.BoundsMax[1], 11.0f);
}

// Every render vertex and index of a tree of pieces, bit for bit, against the flat mesh's
// rule worked here in the same float operations: offsets summed down the tree, normals divided
// by their length (or (0, 1, 0)), V flipped, indices after the vertices before them, and the
// bounds of every position.
TEST_F(view, FlatMeshOfATreeHoldsEveryVertexAndIndex)
{
    auto Sheet = [](const std::string& Name, int Count, float Seed) {
        tarvik_test::S3OWriterPiece Piece;
        Piece.Name = Name;
        Piece.OffsetX = Seed, Piece.OffsetY = -0.3f * Seed, Piece.OffsetZ = 0.7f;
        for (int I = 0; I < Count; ++I) {
            tarvik_test::S3OWriterVertex V;
            V.X = 0.1f * float(I) - Seed, V.Y = float(I % 7) * 1.3f, V.Z = -0.0f + float(I % 3) * Seed;
            V.NX = float(I % 4) * 0.3f, V.NY = I % 5 == 0 ? 0.0f : 0.7f, V.NZ = float(I % 3) - 1.0f;
            if (I % 6 == 0)
                V.NX = V.NY = V.NZ = 0.0f;
            V.U = float(I) / 17.0f, V.V = float(I % 9) / 9.0f;
            Piece.Vertices.push_back(V);
        }
        for (int I = 0; I + 2 < Count; ++I)
            Piece.IndexTable.insert(Piece.IndexTable.end(),
                                    {std::uint32_t(I + 1), std::uint32_t(I), std::uint32_t(I + 2)});
        return Piece;
    };
    tarvik_test::S3OWriterPiece Root = Sheet("hull", 40, 1.5f);
    tarvik_test::S3OWriterPiece Turret = Sheet("turret", 23, -2.25f);
    Turret.Children = {Sheet("barrel", 9, 3.0f), Sheet("flare", 0, 4.0f)};
    Root.Children = {Turret, Sheet("antenna", 12, 0.125f)};
    ASSERT_TRUE(Window.LoadModel(WriteModel("tree.s3o", Root)));

    std::vector<SimpleRenderer::MeshVertex> Vertices;
    std::vector<std::uint32_t> Indices;
    float Min[3] = {}, Max[3] = {};
    std::function<void(const tarvik_test::S3OWriterPiece&, float, float, float)> Walk =
        [&](const tarvik_test::S3OWriterPiece& Piece, float X, float Y, float Z) {
            const float OX = X + Piece.OffsetX, OY = Y + Piece.OffsetY, OZ = Z + Piece.OffsetZ;
            const std::uint32_t Base = std::uint32_t(Vertices.size());
            for (const auto& In : Piece.Vertices) {
                SimpleRenderer::MeshVertex Out;
                Out.PX = In.X + OX, Out.PY = In.Y + OY, Out.PZ = In.Z + OZ;
                const float Length = std::sqrt(In.NX * In.NX + In.NY * In.NY + In.NZ * In.NZ);
                if (Length > 0.000001f)
                    Out.NX = In.NX / Length, Out.NY = In.NY / Length, Out.NZ = In.NZ / Length;
                else
                    Out.NY = 1.0f;
                Out.U = In.U, Out.V = 1.0f - In.V;
                const float P[3] = {Out.PX, Out.PY, Out.PZ};
                for (int A = 0; A < 3; ++A) {
                    Min[A] = Vertices.empty() ? P[A] : std::min(Min[A], P[A]);
                    Max[A] = Vertices.empty() ? P[A] : std::max(Max[A], P[A]);
                }
                Vertices.push_back(Out);
            }
            for (std::uint32_t Index : Piece.IndexTable)
                Indices.push_back(Base + Index);
            for (const auto& Child : Piece.Children)
                Walk(Child, OX, OY, OZ);
        };
    Walk(Root, 0.0f, 0.0f, 0.0f);

    const auto& Got = Window.RenderVertices();
    ASSERT_EQ(Got.size(), Vertices.size());
    for (std::size_t I = 0; I < Vertices.size(); ++I)
        EXPECT_EQ(0, std::memcmp(&Got[I], &Vertices[I], sizeof Vertices[I])) << "vertex " << I;
    EXPECT_EQ(Window.RenderIndices(), Indices);
    EXPECT_EQ(0, std::memcmp(Window.BoundsMin, Min, sizeof Min));
    EXPECT_EQ(0, std::memcmp(Window.BoundsMax, Max, sizeof Max));
}

TEST_F(view, SinglePointBoundsDrawAtScaleOne)
{
    tarvik_test::S3OWriterPiece Point = ViewSquare("dot", {0, 1, 2});
    for (auto& V : Point.Vertices)
        V.X = V.Y = V.Z = 0.5f;
    ASSERT_TRUE(Window.LoadModel(WriteModel("dot.s3o", Point)));
    EXPECT_FLOAT_EQ(Window.BoundsMin[0], Window.BoundsMax[0]);
    const auto Pixels = Draw();
    int Drawn = 0, Outside = 0;
    CountPixels(Pixels, Drawn, Outside);
    // Nothing but the clear colour: no division by a zero extent spread the point over the view.
    EXPECT_EQ(Drawn, 0);
    EXPECT_EQ(Outside, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(view, OccludedOrTooNarrowDrawsNothing)
{
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    App.bOccluded = true;
    for (const auto& P : Draw())
        ASSERT_TRUE(IsBackdrop(P));
    EXPECT_EQ(App.Questions, 1);
    // The question says whether the window is being worked with.
    App.bOccluded = false;
    Window.bIconified = true;
    for (const auto& P : Draw())
        ASSERT_TRUE(IsBackdrop(P));
    Window.bIconified = false;
    // A window whose content is narrower than two pixels.
    Window.X2 = Window.X1 + 0.001;
    for (const auto& P : Draw())
        ASSERT_TRUE(IsBackdrop(P));
    // A view moved wholly off screen.
    Window.X2 = 1.0;
    for (const auto& P : Draw(3.0, 0.0))
        ASSERT_TRUE(IsBackdrop(P));
}

TEST_F(view, HiddenParentStillDrawsItsChild)
{
    // The parent at the left, its child at the right; seen face on, unlit grey.
    tarvik_test::S3OWriterPiece Parent = ViewSquare("hull", {0, 1, 2, 0, 2, 3}, -2.0f);
    Parent.Children.push_back(ViewSquare("wing", {0, 1, 2, 0, 2, 3}, 4.0f));
    ASSERT_TRUE(Window.LoadModel(WriteModel("pair.s3o", Parent)));
    FaceOn();
    Window.bAnimationEnabled = true;
    int X0, Y0, X1, Y1;
    ViewPixels(X0, Y0, X1, Y1);
    const int MidY = (Y0 + Y1) / 2, Quarter = (X1 - X0) / 4;
    const tarvik_test::RGBA8 Grey{184, 199, 209, 255};

    auto Shown = Draw();
    EXPECT_EQ(At(Shown, X0 + Quarter, MidY), Grey);
    EXPECT_EQ(At(Shown, X1 - Quarter, MidY), Grey);

    Window.Animation.Hide("hull");
    auto Hidden = Draw();
    EXPECT_NE(At(Hidden, X0 + Quarter, MidY), Grey);
    EXPECT_EQ(At(Hidden, X1 - Quarter, MidY), Grey);

    // The pose moves the child with its parent's transform.
    Window.Animation.Show("hull");
    Window.Animation.Move("hull", S3OAnimationAxis::Y, 50.0f, 1000.0f);
    Window.Animation.Update(0.05f);
    auto Moved = Draw();
    EXPECT_NE(At(Moved, X1 - Quarter, MidY), Grey);
}

TEST_F(view, NextModelWithTheSameCountsShowsItsOwnGeometry)
{
    // Same vertices, same counts, other triangle: the lower right half, then the upper left.
    ASSERT_TRUE(Window.LoadModel(WriteModel("a.s3o", ViewSquare("a", {0, 1, 2}))));
    FaceOn();
    int X0, Y0, X1, Y1;
    ViewPixels(X0, Y0, X1, Y1);
    const int CX = (X0 + X1) / 2, CY = (Y0 + Y1) / 2, D = (Y1 - Y0) / 8;
    auto IsLit = [](const tarvik_test::RGBA8& P) { return P.R > 40 && P.G > 40; };
    auto First = Draw();
    EXPECT_TRUE(IsLit(At(First, CX + D, CY - D)));
    EXPECT_FALSE(IsLit(At(First, CX - D, CY + D)));
    const void* Storage = Window.RenderVertices().data();

    ASSERT_TRUE(Window.LoadModel(WriteModel("b.s3o", ViewSquare("b", {0, 2, 3}))));
    FaceOn();
    ASSERT_EQ(Window.RenderVertices().data(), Storage); // the case that needs the invalidation
    auto Second = Draw();
    EXPECT_FALSE(IsLit(At(Second, CX + D, CY - D)));
    EXPECT_TRUE(IsLit(At(Second, CX - D, CY + D)));
}

TEST_F(view, RepeatedLoadsKeepTheRendererCacheFlat)
{
    CoreMeshRenderer& Renderer = tarvik_spring::UnitModelViewMeshRenderer();
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    Draw();
    const std::size_t Held = Renderer.MeshCache.size();
    EXPECT_EQ(Held, 1u);
    const std::string Other = WriteModel("square.s3o", ViewSquare("sq", {0, 1, 2, 0, 2, 3}));
    for (int I = 0; I < 100; ++I) {
        ASSERT_TRUE(Window.LoadModel(I % 2 ? CubePath() : Other));
        Window.RenderModelInContent(0.0, 0.0);
    }
    EXPECT_EQ(Renderer.MeshCache.size(), Held);
}

TEST_F(view, GLStateIsRestored)
{
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    GL.Bind();
    glViewport(1, 2, 300, 400);
    glScissor(5, 6, 7, 8);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    Window.RenderModelInContent(0.0, 0.0);
    GLint Viewport[4], Scissor[4];
    glGetIntegerv(GL_VIEWPORT, Viewport);
    glGetIntegerv(GL_SCISSOR_BOX, Scissor);
    EXPECT_EQ(std::vector<GLint>(Viewport, Viewport + 4), (std::vector<GLint>{1, 2, 300, 400}));
    EXPECT_EQ(std::vector<GLint>(Scissor, Scissor + 4), (std::vector<GLint>{5, 6, 7, 8}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // And the other way round.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    Window.bAnimationEnabled = true;
    Window.RenderModelInContent(0.0, 0.0);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

std::uint64_t gViewTurnTicks = 0;
std::uint64_t ViewTurnTicks()
{
    return gViewTurnTicks;
}

} // namespace

TEST_F(view, OnlyAShownModelTurnsAndAsksForFrames)
{
    // Rotate is on, as the window starts. Without a model the axes stand still and no next
    // frame is asked for; with one it turns with the clock and asks for the next frame.
    tarvik_test::RecordingRend Rend;
    Root.pRend = &Rend;
    sdl_compat::SetTickSource(ViewTurnTicks);
    Window.bAutoRotate = true;
    Window.OrbitPitchDeg = 20.0;
    gViewTurnTicks = 1000;
    Rend.ConsumeDamage();
    const auto EmptyA = Draw();
    EXPECT_FALSE(Rend.ConsumeDamage().HasReason(RenderDamageReason::Animation)) << "an empty view asks for nothing";
    gViewTurnTicks = 3000;
    EXPECT_EQ(Draw(), EmptyA) << "the axes stand still";

    ASSERT_TRUE(Window.LoadModel(CubePath()));
    Rend.ConsumeDamage();
    gViewTurnTicks = 1000;
    const auto CubeA = Draw();
    EXPECT_TRUE(Rend.ConsumeDamage().HasReason(RenderDamageReason::Animation)) << "a turning model asks for frames";
    gViewTurnTicks = 3000;
    EXPECT_NE(Draw(), CubeA) << "the model turned with the clock";
    Root.pRend = nullptr;
}
