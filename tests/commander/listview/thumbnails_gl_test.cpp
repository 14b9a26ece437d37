// The thumbnail cache on a real GL context: one decode and one upload per key, failures
// remembered, large images shrunk before upload, textures released by Destroy, and the GL
// state a frame leaves behind.
#include <GL/gl.h>

#include <fstream>
#include <map>

#include "gl_fixture.h"
#include "listview_env.h"
#include "png_file.h"
#include "temp_dir.h"
#include "widgets/gltexture_upload.h"

namespace listview_test {
namespace {

// Decoder stand-in: path to image size (0 x 0 fails); every call counted.
std::map<std::string, std::pair<int, int>> gImages;
int gDecodes = 0;

// The count goes up before the lookup, so a failed decode is counted too; that is what lets the
// tests prove a failure is not retried.
bool FakeDecode(const std::string& Path, std::vector<std::uint8_t>& Pixels, int& Width, int& Height)
{
    ++gDecodes;
    const auto Found = gImages.find(Path);
    // A path missing from gImages fails in the same way as one listed with width 0; the height is
    // not looked at.
    if (Found == gImages.end() || Found->second.first <= 0)
        return false;
    Width = Found->second.first;
    Height = Found->second.second;
    // Four bytes per pixel; the casts come before the products so that a large image is not
    // multiplied in int.
    Pixels.assign(size_t(Width) * size_t(Height) * 4, 200);
    return true;
}

// Size is fixed at 10 and ticks default to 1, so two calls with the same path give rows with the
// same cache key, such as "/d/a.png\n10\n1".
Row File(const std::string& Path, std::int64_t Ticks = 1)
{
    Row R;
    R.PathText = Path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name; the empty path stays empty.
    R.NameText = Path.substr(Path.rfind('/') + 1);
    R.SizeBytes = 10;
    R.ModifiedTicks = Ticks;
    return R;
}

class thumbnails : public ListTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the list is touched, and gtest then skips the
        // test body.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ListTest::SetUp();
        gImages.clear();
        gDecodes = 0;
        // The decoder is set through a static call and outlives the fixture, so TearDown has to
        // put it back.
        DIVazaduvudListView::SetThumbnailDecoderForTesting(FakeDecode);
        List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    }
    void TearDown() override
    {
        DIVazaduvudListView::SetThumbnailDecoderForTesting(nullptr);
        GLTextureUpload::SetMaxSideForTesting(0);
        ListTest::TearDown();
    }
    // The recorded calls are cleared first, so counts read from Rend cover the latest frame alone,
    // while gDecodes adds up over all frames of a test.
    void Draw()
    {
        Rend.Clear();
        List.Render(-1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    // Placeholders have texture name 0 and are left out. The order is that of the cache, so two
    // results compare equal while the cache is unchanged.
    std::vector<unsigned> Names() const
    {
        std::vector<unsigned> Out;
        for (const auto& [Key, Texture] : List.ThumbnailCache)
            if (Texture.TextureID)
                Out.push_back(Texture.TextureID);
        return Out;
    }
    size_t Documents() const
    {
        size_t Count = 0;
        // A document is recognised by the red and green of its triangles; each match adds 1 to the
        // count.
        for (const auto& Call : Rend.CallsNamed("drawTriangles"))
            Count += Call.Color.R == 0.22f && Call.Color.G == 0.25f;
        return Count;
    }

    tarvik_test::HeadlessGL GL;
};

TEST_F(thumbnails, OneDecodeAndUploadPerImageKey)
{
    gImages = {{"/d/a.png", {4, 2}}, {"/d/b.JPG", {2, 2}}, {"/d/c.gz", {2, 2}}, {"/d/noext", {2, 2}},
               {"/d/.png", {2, 2}}, {"/d/pics.png", {2, 2}}};
    std::vector<Row> Rows = {File("/d/a.png"), File("/d/b.JPG"), File("/d/c.gz"), File("/d/noext"),
                             File("/d/.png"), File("/d/pics.png"), File("")};
    // A directory stays out of the decoder even with an image name, and draws no document either.
    // That leaves c.gz, noext, .png and the empty path for the four documents expected below.
    Rows[5].bDirectory = true;
    List.SetRows(Rows);
    Draw();
    Draw();
    EXPECT_EQ(gDecodes, 2); // a.png and b.JPG, once each
    // Rows that are not images leave no entry behind, not even a placeholder.
    EXPECT_EQ(List.ThumbnailCache.size(), 2u);
    EXPECT_EQ(List.ThumbnailCache.count("/d/a.png\n10\n1"), 1u);
    EXPECT_EQ(Rend.Count("drawTexturedQuad"), 2u);
    EXPECT_EQ(Documents(), 4u);
    for (unsigned Name : Names())
        EXPECT_EQ(glIsTexture(Name), GL_TRUE);
    const auto* Entry = List.EnsureThumbnailTexture(Rows[0]);
    ASSERT_NE(Entry, nullptr);
    EXPECT_TRUE(Entry->bLoaded);
    EXPECT_EQ(Entry->Width, 4);
    EXPECT_EQ(Entry->Height, 2);
    EXPECT_EQ(List.EnsureThumbnailTexture(Rows[2]), nullptr);
    // A negative tick count keeps its sign in the key.
    List.EnsureThumbnailTexture(File("/d/a.png", -7));
    EXPECT_EQ(List.ThumbnailCache.count("/d/a.png\n10\n-7"), 1u);
}

// gImages is empty at first, so the decode under ticks 1 fails and leaves a placeholder that the
// second frame reuses.
TEST_F(thumbnails, FailedDecodeIsRememberedUntilTheFileChanges)
{
    List.SetRows({File("/d/bad.png", 1)});
    Draw();
    Draw();
    EXPECT_EQ(gDecodes, 1);
    EXPECT_EQ(Documents(), 1u);
    const auto& Entry = List.ThumbnailCache.begin()->second;
    EXPECT_TRUE(Entry.bPlaceholder);
    EXPECT_FALSE(Entry.bLoaded);
    EXPECT_EQ(Entry.TextureID, 0u);
    // Making the path decodable is not enough by itself: the placeholder under the old key would
    // still answer. Ticks 2 miss it and cause the second decode.
    gImages["/d/bad.png"] = {3, 3};
    List.SetRows({File("/d/bad.png", 2)}); // a new modification time: a new key
    Draw();
    EXPECT_EQ(gDecodes, 2);
    EXPECT_EQ(Rend.Count("drawTexturedQuad"), 1u);
}

TEST_F(thumbnails, ImagesAreFittedIntoTheImageArea)
{
    // The first cell's image area: 128 x 96 px from (3, 3) px, centre (67, 51) px.
    struct Case
    {
        int W, H;
        double Left, Top, Right, Bottom; // px from the list's top-left corner
    };
    // The scale is the smaller of 128 / W and 96 / H. For 200 x 100 that is 0.64, giving 128 x 64
    // with its top at 3 + (96 - 64) / 2 = 19; for 50 x 100 it is 0.96, giving 48 x 96 with its
    // left at 3 + (128 - 48) / 2 = 43.
    const Case Cases[] = {{200, 100, 3, 19, 131, 83},   // wider: 128 x 64, centred vertically
                          {50, 100, 43, 3, 91, 99},     // taller: 48 x 96, centred horizontally
                          {4000, 3000, 3, 3, 131, 99}}; // shrunk for upload, drawn as before
    for (const Case& C : Cases) {
        // The width makes each path, and so each cache key, different; no case can draw the
        // texture of the one before.
        const std::string Path = "/d/" + std::to_string(C.W) + ".png";
        gImages[Path] = {C.W, C.H};
        List.SetRows({File(Path)});
        Draw();
        const auto Quads = Rend.CallsNamed("drawTexturedQuad");
        ASSERT_EQ(Quads.size(), 1u) << C.W;
        const auto& A = Quads[0].Args;
        // Draw puts the list's top-left corner at (-1, 1) with y growing upwards, so pixels are
        // added to x and subtracted from y.
        EXPECT_NEAR(A[0], -1.0 + C.Left * kPx, 1e-5) << C.W;
        EXPECT_NEAR(A[1], 1.0 - C.Top * kPx, 1e-5) << C.W; // the image's top row at the top
        EXPECT_NEAR(A[2], -1.0 + C.Right * kPx, 1e-5) << C.W;
        EXPECT_NEAR(A[3], 1.0 - C.Bottom * kPx, 1e-5) << C.W;
        EXPECT_EQ((std::vector<float>(A.begin() + 4, A.begin() + 8)), (std::vector<float>{0, 0, 1, 1}));
        EXPECT_EQ(Quads[0].Color.Alpha, 1.0f);
    }
    // The 4000 x 3000 image went up as 768 x 576 at most.
    const auto* Entry = List.EnsureThumbnailTexture(File("/d/4000.png"));
    ASSERT_TRUE(Entry && Entry->bLoaded);
    // The entry keeps the size of the source image, although the texture itself is smaller; the
    // fitting above works from the proportions of the source.
    EXPECT_EQ(Entry->Width, 4000);
    GLint W = 0, H = 0;
    // The level queries read whichever texture is bound, so the entry's own is bound for them and
    // unbound afterwards.
    glBindTexture(GL_TEXTURE_2D, Entry->TextureID);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(W, 768);
    EXPECT_EQ(H, 576);
}

TEST_F(thumbnails, FailedUploadShowsTheDocumentOnce)
{
    GLTextureUpload::SetMaxSideForTesting(1); // the upload helper refuses every image
    gImages["/d/a.png"] = {2, 2};
    List.SetRows({File("/d/a.png")});
    Draw();
    Draw();
    EXPECT_EQ(gDecodes, 1);
    // This counts the second frame, so the document is drawn from the remembered failure, without
    // another decode.
    EXPECT_EQ(Documents(), 1u);
    EXPECT_EQ(Rend.Count("drawTexturedQuad"), 0u);
    EXPECT_TRUE(List.ThumbnailCache.begin()->second.bPlaceholder);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(thumbnails, DestroyDeletesEveryTexture)
{
    std::vector<Row> Rows;
    for (int i = 0; i < 5; ++i) {
        Rows.push_back(File("/d/" + std::to_string(i) + ".png"));
        gImages[Rows.back().PathText] = {8, 8};
    }
    List.SetRows(Rows);
    Draw();
    const std::vector<unsigned> Before = Names();
    // Five distinct names must exist first, or the deletion check below would pass over an empty
    // list.
    ASSERT_EQ(Before.size(), 5u);
    List.ClearRows(); // replacing rows keeps the cache
    EXPECT_EQ(Names(), Before);
    List.Destroy();
    EXPECT_TRUE(List.ThumbnailCache.empty());
    for (unsigned Name : Before)
        EXPECT_EQ(glIsTexture(Name), GL_FALSE) << Name;
    // Destroy must leave the list able to start again on the same context.
    ASSERT_TRUE(List.Init());
}

TEST_F(thumbnails, FrameRestoresTheGLState)
{
    gImages["/d/a.png"] = {8, 8};
    List.SetRows({File("/d/a.png")});
    // Both starting states are tried, since a frame that merely forced depth testing on or off
    // would pass with one of them.
    for (bool bDepth : {true, false}) {
        if (bDepth)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        // With the cache emptied, the second pass uploads again, so the state checks cover a frame
        // with an upload both times.
        List.ThumbnailCache.clear();
        Draw();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), bDepth ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        // Starting from -1 keeps a query that writes nothing from looking like the expected 0.
        GLint Bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
        EXPECT_EQ(Bound, 0);
    }
}

TEST_F(thumbnails, RealFilesThroughTheDecoder)
{
    DIVazaduvudListView::SetThumbnailDecoderForTesting(nullptr);
    tarvik_test::TempDir Dir{"listview-thumbs"};
    std::vector<tarvik_test::RGBA8> Pixels(6 * 3, tarvik_test::RGBA8{200, 30, 40, 255});
    ASSERT_TRUE(tarvik_test::WritePng(Dir / "red.png", Pixels, 6, 3));
    // The PNG signature is valid but no proper chunk follows, so the failure comes from the
    // content and not from the name or the first bytes. The temporary stream closes at the end of
    // the statement, before the list reads the file.
    std::ofstream(Dir / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
    std::ofstream(Dir / "empty.jpg");
    std::ofstream(Dir / "text.svg") << "<svg";
    List.SetRows({File(Dir / "red.png"), File(Dir / "broken.png"), File(Dir / "empty.jpg"), File(Dir / "text.svg"),
                  File(Dir / "missing.webp")});
    Draw();
    Draw();
    EXPECT_EQ(Rend.Count("drawTexturedQuad"), 1u);
    // The broken, empty, SVG and missing files each fall back to a document.
    EXPECT_EQ(Documents(), 4u);
    const auto* Red = List.EnsureThumbnailTexture(File(Dir / "red.png"));
    ASSERT_TRUE(Red && Red->bLoaded);
    EXPECT_EQ(Red->Width, 6);
    EXPECT_EQ(Red->Height, 3);
}

} // namespace
} // namespace listview_test
