// Thumbnails rendered offscreen on a headless 3.3 core context, read back top row first, and
// their PNG files replaced whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "app_test_access.h"
#include "gfx/image_decode.h"
#include "gl_fixture.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

// Renders models to pixels, checks the camera on its own and saves PNG files, all through static
// calls that need no app object. Only rendering uses the fixture's context. Images are 148 x 82
// RGBA, and At and Same sample them with a small tolerance. Sample models cover framing and load
// errors; built ones cover row order and a model without size. The saving tests then race a reader
// against repeated writes and try targets that must be refused.
const std::string kAssimpModels = "/usr/share/assimp/models/";

struct Rgb
{
    int r, g, b;
};

Rgb At(const std::vector<std::uint8_t>& pixels, int x, int y)
{
    // Rows are 148 pixels of four bytes, so (74, 41) starts at (41 * 148 + 74) * 4 = 24568.
    // Nothing checks the range: x must stay within 0 to 147 and y within 0 to 81.
    const std::size_t i = (static_cast<std::size_t>(y) * 148 + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

bool Same(Rgb a, Rgb b)
{
    // Rounding may move a channel by 2, so 90 matches 92 but not 93.
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

tarvik::asset_library::AssetRecord Record(const std::string& path)
{
    tarvik::asset_library::AssetRecord record;
    record.path = path;
    record.name = std::filesystem::path(path).stem().string();
    return record;
}

// A flat quad facing +Z: red above y = 0, blue below.
std::string TwoColourQuadModel()
{
    tarvik_test::GLTFBuilder b;
    // Each call adds its own vertices to the builder. The corners run counter-clockwise as seen
    // from +Z, so both triangles face the viewer.
    const auto quad = [&](float y0, float y1, int material) {
        return json{{"attributes",
                     {{"POSITION", b.AddFloats({-1, y0, 0, 1, y0, 0, 1, y1, 0, -1, y1, 0}, "VEC3")},
                      {"NORMAL", b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")}}},
                    {"indices", b.AddIndices({0, 1, 2, 0, 2, 3}, 5123)},
                    {"material", material}};
    };
    // The last argument indexes the materials below: 0 is red for the upper half, 1 is blue for
    // the lower.
    b.AddMesh(json::array({quad(0, 1, 0), quad(-1, 0, 1)}));
    b.SetScene({b.AddNode({{"mesh", 0}})});
    // The glTF default for metallicFactor is 1, and a metal has no diffuse colour. Zero keeps red
    // and blue recognisable under the lights.
    b.Doc["materials"] = json::array(
        {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}, {"metallicFactor", 0}}}},
         {{"pbrMetallicRoughness", {{"baseColorFactor", {0, 0, 1, 1}}, {"metallicFactor", 0}}}}});
    return b.Build();
}

class thumbnail_render : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << gl.ErrorText(); }
    // Cached models hold GL objects, so they are released while the context still exists.
    void TearDown() override { GLBRenderer::ReleaseCurrentContextCache(); }

    tarvik_test::HeadlessGL gl{3, 3, 32, 32};
    tarvik_test::TempDir dir{"thumbnail-render"};
};

TEST_F(thumbnail_render, BoxTexturedIsFramedOnTheClearColour)
{
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(Access::RenderThumbnailPixels(Record(kAssimpModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"),
                                              pixels, w, h, &error))
        << error;
    ASSERT_EQ(w, 148);
    ASSERT_EQ(h, 82);
    ASSERT_EQ(pixels.size(), 148u * 82u * 4u);
    const Rgb corner = At(pixels, 0, 0);
    for (const auto& [x, y] : {std::pair{147, 0}, {0, 81}, {147, 81}})
        EXPECT_TRUE(Same(At(pixels, x, y), corner)) << x << "," << y;
    // The clear colour (0.045, 0.06, 0.09) as stored, linear or sRGB-encoded.
    EXPECT_LT(corner.r, corner.g);
    EXPECT_LT(corner.g, corner.b);
    // Blue 0.09 is stored as about 23 when linear and about 85 when sRGB-encoded, so 90 admits
    // both. The encoding preserves order, so red < green < blue holds either way.
    EXPECT_LT(corner.b, 90);
    EXPECT_FALSE(Same(At(pixels, 74, 41), corner)) << "the model covers the middle";
    // The caller's framebuffer and viewport are left as they were.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // 32 is the fixture's own size; 148 would mean the thumbnail's viewport was left set.
    EXPECT_EQ(viewport[2], 32);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), gl.Framebuffer());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(thumbnail_render, FirstRowIsTheTopOfTheModel)
{
    const std::string path = dir / "two-colour.glb";
    tarvik_test::WriteFile(path, TwoColourQuadModel());
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(Access::RenderThumbnailPixels(Record(path), pixels, w, h, &error)) << error;
    // Rows 25 and 58 lie on either side of the middle row 41. Had the rows stayed in OpenGL's
    // bottom-up order, blue would appear at row 25.
    const Rgb upper = At(pixels, 74, 25);
    const Rgb lower = At(pixels, 74, 58);
    EXPECT_GT(upper.r, upper.b + 20) << "red is above";
    EXPECT_GT(lower.b, lower.r + 20) << "blue is below";
}

TEST_F(thumbnail_render, FailuresGiveTheLoadersReason)
{
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(Access::RenderThumbnailPixels(Record(kAssimpModels + "glTF/BoxTextured-glTF-Binary/BoxTextured.glb"),
                                               pixels, w, h, &error));
    EXPECT_EQ(error, "Only GLB version 2 is supported");
    // The error pointer may be null when the caller does not want the reason.
    EXPECT_FALSE(Access::RenderThumbnailPixels(Record(dir / "missing.glb"), pixels, w, h, nullptr));
    EXPECT_TRUE(pixels.empty());
}

TEST_F(thumbnail_render, CameraFramesTinyAndLargeModels)
{
    // One triangle whose corners coincide: no size, framed as if it were 0.1 across.
    tarvik_test::GLTFBuilder b;
    // The mesh has neither normals nor indices, and its triangle has no area, yet rendering must
    // still succeed.
    b.AddMesh(json::array({{{"attributes", {{"POSITION", b.AddFloats({1, 2, 3, 1, 2, 3, 1, 2, 3}, "VEC3")}}}}}));
    b.SetScene({b.AddNode({{"mesh", 0}})});
    const std::string path = dir / "point.glb";
    tarvik_test::WriteFile(path, b.Build());
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(Access::RenderThumbnailPixels(Record(path), pixels, w, h, &error)) << error;

    const float point[3] = {1, 2, 3};
    const auto tiny = Access::ComputeThumbnailCamera(point, point);
    // The real extent is 0. The eye offsets below are 0.55, 0.28 and 1.45 times the 0.1 used
    // instead.
    EXPECT_FLOAT_EQ(tiny.extent, 0.1f);
    EXPECT_FLOAT_EQ(tiny.eye[0], 1.0f + 0.055f);
    EXPECT_FLOAT_EQ(tiny.eye[1], 2.0f + 0.028f);
    EXPECT_FLOAT_EQ(tiny.eye[2], 3.0f + 0.145f);
    // The far plane is 12 times the extent here and for the large box, but the near plane does not
    // shrink in proportion: a hundredth of 0.1 would be 0.001.
    EXPECT_FLOAT_EQ(tiny.nearPlane, 0.01f);
    EXPECT_FLOAT_EQ(tiny.farPlane, 1.2f);

    const float low[3] = {-50, 0, -10};
    const float high[3] = {50, 40, 10};
    const auto large = Access::ComputeThumbnailCamera(low, high);
    // The sides are 100, 40 and 20, and the longest one counts.
    EXPECT_FLOAT_EQ(large.extent, 100.0f);
    EXPECT_FLOAT_EQ(large.nearPlane, 1.0f);
    EXPECT_FLOAT_EQ(large.farPlane, 1200.0f);
    // The horizontal scale is the vertical one divided by the aspect ratio, so the wide image does
    // not stretch the model.
    EXPECT_FLOAT_EQ(large.projection[0], 2.7395122f / (148.0f / 82.0f));
    EXPECT_FLOAT_EQ(large.projection[5], 2.7395122f);
    EXPECT_FLOAT_EQ(large.projection[11], -1.0f);
    // The view puts the box's centre straight ahead at the eye's distance.
    const float* v = large.view;
    const float c[3] = {0, 20, 0};
    // The matrix is column-major, so the z row is elements 2, 6, 10 and 14. The view looks down
    // -Z, which makes the expected depth negative, about -157.6.
    const float z = v[2] * c[0] + v[6] * c[1] + v[10] * c[2] + v[14];
    const float x = v[0] * c[0] + v[4] * c[1] + v[8] * c[2] + v[12];
    const float y = v[1] * c[0] + v[5] * c[1] + v[9] * c[2] + v[13];
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(y, 0.0f, 1e-3f);
    EXPECT_NEAR(z, -100.0f * std::sqrt(0.55f * 0.55f + 0.28f * 0.28f + 1.45f * 1.45f), 1e-2f);
}

// A reader polling the file while it is rewritten sees the old PNG or the whole new one.
TEST_F(thumbnail_render, ReadersNeverSeeAHalfWrittenThumbnail)
{
    const std::string path = dir / "cache/thumb.png";
    std::vector<std::uint8_t> pixels(148u * 82u * 4u);
    // A large file takes longer to write, which gives the reader more chance to meet an unfinished
    // one.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7919 % 251); // poorly compressible
    // The first save comes before the reader starts, since a missing file would count as a bad
    // read.
    ASSERT_TRUE(Access::SaveThumbnailPNG(path, pixels, 148, 82));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            std::vector<std::uint8_t> decoded;
            int w = 0, h = 0;
            if (!LoadImageRGBAFromFile(path, decoded, w, h) || w != 148 || h != 82)
                ++bad;
            ++reads;
        }
    });
    bool allSaved = true;
    for (int i = 0; i < 150; ++i) {
        // Each round flips a different byte, so no two successive files are alike.
        pixels[static_cast<std::size_t>(i)] ^= 0xff;
        // The save stands left of && so that it runs even after an earlier failure. An ASSERT here
        // would return with the reader unjoined, and destroying a joinable std::thread ends the
        // process.
        allSaved = Access::SaveThumbnailPNG(path, pixels, 148, 82) && allSaved;
    }
    // The reader loops until this is set, so joining first would never return.
    done = true;
    reader.join();
    EXPECT_TRUE(allSaved);
    // Zero bad reads prove nothing unless the reader got at least one turn.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    // The file holds the last pixels exactly.
    std::vector<std::uint8_t> decoded;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadImageRGBAFromFile(path, decoded, w, h));
    EXPECT_EQ(decoded, pixels);
    // Nothing but the thumbnail is left in its folder.
    std::size_t entries = 0;
    // A temporary file left behind by any of the 151 saves would show up as a second entry.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "cache"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(thumbnail_render, SavingIntoAPathTakenByAFileFails)
{
    tarvik_test::WriteFile(dir / "taken", "a plain file");
    const std::vector<std::uint8_t> pixels(148u * 82u * 4u, 128);
    EXPECT_FALSE(Access::SaveThumbnailPNG(dir / "taken/thumb.png", pixels, 148, 82));
    // Ten bytes cannot fill 148 x 82 RGBA, which needs 48544, so the size mismatch is refused.
    EXPECT_FALSE(Access::SaveThumbnailPNG(dir / "short.png", std::vector<std::uint8_t>(10), 148, 82));
}

} // namespace
