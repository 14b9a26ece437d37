// LoadModel on a window constructed with an id and never initialised, as the flight and
// viewport windows use it: the textured cube, the log lines in their order, the status texts,
// and the three kinds of failure.

#include <gtest/gtest.h>

#include "log_watch.h"
#include "s3o_view_env.h"

namespace {

// Adds nothing to ViewEnv; it gives these tests their suite name, and GoogleTest builds a new
// fixture object for each of them.
class load : public s3o_view_test::ViewEnv
{
};

} // namespace

TEST_F(load, TexturedCubeLoadsWithItsSummary)
{
    // Must exist before LoadModel runs, because the first expected line is logged by that call
    // itself.
    tarvik_test::LogWatch Log;
    ASSERT_TRUE(Window.LoadModel(CubePath())) << Window.LastError();
    EXPECT_TRUE(Window.LastError().empty());
    const std::string Texture = Dir / "cube.dds";
    // The whole list is compared, so an extra, missing or moved line fails. The 36 indices are 12
    // triangles of three, and pixels=64 counts bytes: 4 x 4 pixels of four.
    EXPECT_EQ(Log.Lines(), (std::vector<std::string>{
                               "TechAUnitBrowserWindow::LoadModel('" + CubePath() + "')",
                               "S3O loaded: file='" + CubePath() + "'",
                               "S3O textures: texture1='cube.dds' texture2='unit_tex2.dds'",
                               "S3O bounds: radius=10.000 height=20.000 mid=(1.000, 2.000, 3.000)",
                               "S3O geometry: pieces=1 vertices=24 triangles=12 root='cube'",
                               "S3O render mesh: vertices=24 indices=36 triangles=12",
                               "S3O diffuse texture decoded: '" + Texture + "' 4x4 pixels=64 id=0 pending-upload",
                           }));
    EXPECT_EQ(Window.sStatusBarText, "Loaded cube.s3o: pieces=1, vertices=24, triangles=12, texture decoded");
    EXPECT_EQ(Window.Model().FilePath, CubePath());
    EXPECT_EQ(Window.ModelPathText, CubePath());
    EXPECT_TRUE(Window.Animation.IsBound());
    ASSERT_EQ(Window.Animation.Pieces().size(), 1u);
    // Compares addresses: the animation refers to the piece inside the window's own model, not to
    // a copy of it.
    EXPECT_EQ(Window.Animation.Pieces()[0].Piece, &Window.Model().RootPiece);
    EXPECT_EQ(Window.RenderVertices().size(), 24u);
    EXPECT_EQ(Window.RenderIndices().size(), 36u);
    EXPECT_TRUE(Window.bMeshDirty);
    EXPECT_TRUE(Window.bHasBounds);
    EXPECT_DOUBLE_EQ(Window.OrbitPitchDeg, 30.0);

    // Loading stops at decoded pixels with texture id 0. This separate call creates the texture
    // and changes the end of the status text from "texture decoded" to "textured".
    Window.EnsureDiffuseTextureUploaded();
    EXPECT_NE(Window.DiffuseTexture(), 0u);
    EXPECT_EQ(Window.sStatusBarText, "Loaded cube.s3o: pieces=1, vertices=24, triangles=12, textured");
}

TEST_F(load, UntexturedWhenTheTextureIsMissing)
{
    // The model still names cube.dds, so the load looks for a file that is gone. That costs the
    // texture but not the load.
    std::filesystem::remove(Dir / "cube.dds");
    tarvik_test::LogWatch Log;
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    EXPECT_EQ(Window.sStatusBarText, "Loaded cube.s3o: pieces=1, vertices=24, triangles=12, untextured");
    const std::vector<std::string> Lines = Log.Lines();
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.back(), "S3O diffuse texture not loaded; using neutral debug color");
}

TEST_F(load, FailuresAreReportedThreeWays)
{
    // An empty path: nothing logged and nothing else changed.
    {
        tarvik_test::LogWatch Log;
        EXPECT_FALSE(Window.LoadModel(""));
        EXPECT_EQ(Window.LastError(), "no S3O path selected");
        EXPECT_EQ(Window.sStatusBarText, "no S3O path selected");
        EXPECT_TRUE(Log.Lines().empty());
    }
    // A missing file.
    {
        tarvik_test::LogWatch Log;
        const std::string Missing = Dir / "missing.s3o";
        EXPECT_FALSE(Window.LoadModel(Missing));
        EXPECT_EQ(Window.LastError(), "failed to open S3O file: " + Missing);
        EXPECT_EQ(Window.sStatusBarText, "failed to open S3O file: " + Missing);
        // The opening line is logged before the file is tried, so a bad path leaves two lines
        // where the empty path leaves none.
        EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"TechAUnitBrowserWindow::LoadModel('" + Missing + "')",
                                                         "(EE) failed to open S3O file: " + Missing}));
        // A folder is not a model file either.
        EXPECT_FALSE(Window.LoadModel(Dir.Path()));
        EXPECT_EQ(Window.LastError(), "failed to open S3O file: " + Dir.Path());
    }
}

TEST_F(load, CorruptFileAfterAGoodOneKeepsTheModelUntextured)
{
    ASSERT_TRUE(Window.LoadModel(CubePath()));
    // Uploads first, so that the failed load further down has a live texture to drop.
    Window.EnsureDiffuseTextureUploaded();
    // Noted before the failed load, to show afterwards that the piece kept its address and the
    // animation's pointer still leads to it.
    const S3OPiece* Root = &Window.Model().RootPiece;
    const auto Vertices = Window.RenderVertices().size();
    const std::string Corrupt = Dir / "corrupt.s3o";
    // One byte short of the 52-byte header: the file opens, and the failure comes from parsing.
    tarvik_test::WriteFile(Corrupt, std::string(51, 'x'));
    tarvik_test::LogWatch Log;
    EXPECT_FALSE(Window.LoadModel(Corrupt));
    EXPECT_EQ(Window.LastError(), "file is too small for an S3O header");
    EXPECT_EQ(Window.sStatusBarText, "S3O parse failed: file is too small for an S3O header");
    EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"TechAUnitBrowserWindow::LoadModel('" + Corrupt + "')",
                                                     "(EE) S3O parse failed for '" + Corrupt +
                                                         "': file is too small for an S3O header"}));
    EXPECT_EQ(Window.Model().FilePath, CubePath());
    EXPECT_EQ(&Window.Model().RootPiece, Root);
    EXPECT_EQ(Window.Animation.Pieces()[0].Piece, Root);
    EXPECT_EQ(Window.RenderVertices().size(), Vertices);
    EXPECT_EQ(Window.ModelPathText, CubePath());
    // The texture does not survive the failed load although the model does: both the uploaded id
    // and the decoded pixels are gone.
    EXPECT_EQ(Window.DiffuseTexture(), 0u);
    EXPECT_TRUE(Window.DiffuseTexturePixels.empty());
}
