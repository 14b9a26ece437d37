// Uploading the unit texture on headless GL: the texture's size and read-back pixels, the
// status and log lines, a refused upload, and team colour changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "dds_writer.h"
#include "gl_fixture.h"
#include "log_watch.h"
#include "spring/s3oviewerwindow.h"
#include "temp_dir.h"
#include "widgets/gltexture_upload.h"

namespace {

// A window never initialised whose model names "unit.dds" beside it: a 8 x 4 DXT5 image,
// left half red with alpha 0 (keeps its colour), right half blue with alpha 255 (team colour).
class texture : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A DXT5 block covers 4 x 4 pixels, so the first block is the left half of the 8 x 4 image
        // and the second the right half.
        const std::string Blocks = tarvik_test::DXT5Block(0, 0, 0, 0xF800, 0, 0) +
                                   tarvik_test::DXT5Block(255, 255, 0, 0x001F, 0, 0);
        tarvik_test::DDSWriterHeader Header;
        Header.FourCC = "DXT5";
        Header.Width = 8;
        Header.Height = 4;
        tarvik_test::WriteFile(Dir / "unit.dds", tarvik_test::WriteDDSBytes(Header, Blocks));
        // No cube.s3o is written: the path only gives the folder to search for the texture and the
        // name in the status line. The three counts below turn up in that line too.
        Window.LoadedModel.FilePath = Dir / "cube.s3o";
        Window.LoadedModel.Texture1 = "unit.dds";
        Window.LoadedModel.PieceCount = 1;
        Window.LoadedModel.VertexCount = 8;
        Window.LoadedModel.TriangleCount = 12;
    }
    void TearDown() override
    {
        // The limit is set through a static call and would outlast the test that lowers it to 4,
        // so it is put back before the next one.
        GLTextureUpload::SetMaxSideForTesting(0);
        Window.ReleaseTexture();
    }

    // Format: the bits of red and alpha, as red * 100 + alpha.
    std::vector<std::uint8_t> TexturePixels(unsigned Texture, int& W, int& H, int& Format) const
    {
        glBindTexture(GL_TEXTURE_2D, Texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
        GLint Red = 0, Alpha = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &Red);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &Alpha);
        // Eight bits each give 8 * 100 + 8 = 808, which lets one number check both channels.
        Format = Red * 100 + Alpha;
        std::vector<std::uint8_t> Pixels(std::size_t(W) * H * 4);
        // Rows come back without padding, so the data fills exactly W * H * 4 bytes, 128 for the 8
        // x 4 image.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return Pixels;
    }

    // GoogleTest builds a new fixture for each test, so a test may delete unit.dds without
    // affecting the others.
    tarvik_test::TempDir Dir;
    TechAUnitBrowserWindow Window{7};
};

} // namespace

TEST_F(texture, UploadHoldsTheBakedPixels)
{
    ASSERT_TRUE(Window.LoadDiffuseTexture());
    // Starts after the load, so the line expected below can only come from the upload.
    tarvik_test::LogWatch Log;
    Window.EnsureDiffuseTextureUploaded();
    ASSERT_NE(Window.DiffuseTexture(), 0u);
    EXPECT_FALSE(Window.bDiffuseTextureDirty);
    int W = 0, H = 0, Format = 0;
    // This call also fills W, H and Format, so the checks on them have to come after it.
    EXPECT_EQ(TexturePixels(Window.DiffuseTexture(), W, H, Format), Window.DiffuseTexturePixels);
    EXPECT_EQ(W, 8);
    EXPECT_EQ(H, 4);
    EXPECT_EQ(Format, 808); // RGBA8
    // Red kept, blue replaced by the default team colour (0.18, 0.88, 0.30).
    EXPECT_EQ(std::vector<std::uint8_t>(Window.DiffuseTexturePixels.begin(), Window.DiffuseTexturePixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Byte 16 is the fifth pixel of the top row (4 pixels * 4 bytes), the first one in the blue
    // half. The bake gives 0.18 * 255 = 45.9, so 46; 0.88 * 255 = 224.4, so 224; and 0.30 * 255 =
    // 76.5, so 77.
    EXPECT_EQ(std::vector<std::uint8_t>(Window.DiffuseTexturePixels.begin() + 16, Window.DiffuseTexturePixels.begin() + 20),
              (std::vector<std::uint8_t>{46, 224, 77, 255}));
    GLint Wrap = 0;
    glBindTexture(GL_TEXTURE_2D, Window.DiffuseTexture());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &Wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(Wrap, GL_REPEAT);
    EXPECT_EQ(Window.sStatusBarText, "Loaded cube.s3o: pieces=1, vertices=8, triangles=12, textured");
    const std::string Expected = "S3O diffuse texture uploaded: '" + Dir / "unit.dds" + "' 8x4 id=" +
                                 std::to_string(Window.DiffuseTexture());
    EXPECT_EQ(Log.Lines(), std::vector<std::string>{Expected});

    // Nothing pending: a second call uploads nothing.
    const unsigned Before = Window.DiffuseTexture();
    Window.EnsureDiffuseTextureUploaded();
    EXPECT_EQ(Window.DiffuseTexture(), Before);

    // Releasing resets DiffuseTexture() to 0, so the id saved in Before is what shows that the GL
    // object itself is gone.
    Window.ReleaseTexture();
    EXPECT_EQ(Window.DiffuseTexture(), 0u);
    EXPECT_TRUE(Window.DiffuseTexturePixels.empty());
    EXPECT_TRUE(Window.DiffuseTexturePath.empty());
    EXPECT_FALSE(glIsTexture(Before));
}

TEST_F(texture, RefusedUploadIsReportedAndLeavesNoTexture)
{
    // The image is 8 wide, over the limit of 4, while its height of 4 just fits. Loading works on
    // the CPU and still succeeds; only the upload is refused.
    GLTextureUpload::SetMaxSideForTesting(4);
    ASSERT_TRUE(Window.LoadDiffuseTexture());
    Window.SetStatusBarText("before");
    tarvik_test::LogWatch Log;
    Window.EnsureDiffuseTextureUploaded();
    EXPECT_EQ(Window.DiffuseTexture(), 0u);
    // The pending flag drops on failure as well, so a refused image does not stay marked for
    // upload.
    EXPECT_FALSE(Window.bDiffuseTextureDirty);
    EXPECT_EQ(Log.Lines(), std::vector<std::string>{"(WW) S3O diffuse texture upload failed: '" + Dir / "unit.dds" + "'"});
    EXPECT_EQ(Window.sStatusBarText, "before");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(texture, TeamColourChangesRebakeOnlyWhenTheColourChanges)
{
    ASSERT_TRUE(Window.LoadDiffuseTexture());
    Window.EnsureDiffuseTextureUploaded();
    Window.SetStatusBarText("loaded");
    // Within 0.0001 of the current colour: no reload, even with the file gone.
    std::filesystem::remove(Dir / "unit.dds");
    const std::vector<std::uint8_t> Before = Window.DiffuseTexturePixels;
    // Red and green move by 0.00005, under the tolerance. Alpha goes from 1 to 0.5, yet it neither
    // triggers a reload nor gets stored. A reload would have lost the pixels, since the file is
    // gone.
    Window.SetTeamColor(GLColor(0.18f + 0.00005f, 0.88f - 0.00005f, 0.30f, 0.5f));
    EXPECT_EQ(Window.DiffuseTexturePixels, Before);
    EXPECT_NE(Window.DiffuseTexture(), 0u);
    EXPECT_EQ(Window.sStatusBarText, "loaded");
    EXPECT_FLOAT_EQ(Window.TeamColor.Alpha, 1.0f);

    // A new colour re-bakes (here the file is gone, so the texture goes too).
    Window.SetTeamColor(GLColor(1.0f, 0.18f, 0.16f, 1.0f));
    EXPECT_FLOAT_EQ(Window.TeamColor.R, 1.0f);
    EXPECT_TRUE(Window.DiffuseTexturePixels.empty());
    EXPECT_EQ(Window.DiffuseTexture(), 0u);
    EXPECT_EQ(Window.sStatusBarText, "TechA Unit Browser: team colour applied.");
}

TEST_F(texture, ColourSetBeforeAnyModelIsUsedByTheNextLoad)
{
    TechAUnitBrowserWindow Fresh(8);
    Fresh.SetStatusBarText("idle");
    Fresh.SetTeamColor(GLColor(1.0f, 0.5f, 0.1f, 1.0f));
    // With no model loaded, the colour is stored but the status text stays as it was.
    EXPECT_EQ(Fresh.sStatusBarText, "idle");
    EXPECT_TRUE(Fresh.DiffuseTexturePixels.empty());
    Fresh.LoadedModel = Window.LoadedModel;
    ASSERT_TRUE(Fresh.LoadDiffuseTexture());
    // Again the first pixel of the team-coloured half: 0.5 * 255 = 127.5 becomes 128 and 0.1 * 255
    // = 25.5 becomes 26.
    EXPECT_EQ(std::vector<std::uint8_t>(Fresh.DiffuseTexturePixels.begin() + 16, Fresh.DiffuseTexturePixels.begin() + 20),
              (std::vector<std::uint8_t>{255, 128, 26, 255}));
    Fresh.EnsureDiffuseTextureUploaded();
    EXPECT_NE(Fresh.DiffuseTexture(), 0u);
    // TearDown releases only the fixture's own window, so this local one has to give up its
    // texture here.
    Fresh.ReleaseTexture();
}
