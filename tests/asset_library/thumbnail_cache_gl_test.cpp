// The thumbnail image and texture caches on a headless context, and broken thumbnail files
// met by the decode pool.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "temp_dir.h"

namespace {

using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

std::vector<std::uint8_t> Pixels(int w, int h, std::uint8_t value)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, value);
}

TEST(thumbnail_cache, LeastRecentlyUsedImageGoesAndUsingATextureRefreshesItsImage)
{
    tarvik_test::HeadlessGL gl(3, 3, 16, 16);
    ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    for (int i = 0; i < 512; ++i)
        Access::CacheThumbnailImage(app, "k" + std::to_string(i), Pixels(1, 1, 200), 1, 1);
    ASSERT_EQ(Access::ThumbnailImages(app).size(), 512u);
    // Empty pixels or a side below 1 are not cached.
    Access::CacheThumbnailImage(app, "empty", {}, 1, 1);
    Access::CacheThumbnailImage(app, "flat", Pixels(1, 1, 1), 1, 0);
    EXPECT_EQ(Access::ThumbnailImages(app).size(), 512u);

    // k0 is the oldest until its texture is used: then k1 is the one to go.
    const std::uint32_t texture = Access::LoadThumbnailTexture(app, "k0");
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(Access::LoadThumbnailTexture(app, "k0"), texture);
    Access::CacheThumbnailImage(app, "k512", Pixels(1, 1, 10), 1, 1);
    const auto& images = Access::ThumbnailImages(app);
    EXPECT_EQ(images.size(), 512u);
    EXPECT_TRUE(images.contains("k0"));
    EXPECT_FALSE(images.contains("k1"));
    EXPECT_TRUE(images.contains("k512"));

    // The texture holds the image's bytes.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::uint8_t rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 200);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    // 513 textures: the least recently used one is deleted, its image stays cached.
    for (const auto& [key, image] : std::unordered_map(images))
        if (key != "k0") {
            ASSERT_NE(Access::LoadThumbnailTexture(app, key), 0u);
        }
    ASSERT_EQ(Access::ThumbnailTextures(app).size(), 512u);
    Access::LoadThumbnailTexture(app, "k0"); // k0 is fresh again
    Access::CacheThumbnailImage(app, "extra", Pixels(1, 1, 1), 1, 1);
    Access::LoadThumbnailTexture(app, "extra");
    EXPECT_EQ(Access::ThumbnailTextures(app).size(), 512u);
    EXPECT_TRUE(Access::ThumbnailTextures(app).contains("k0"));
    EXPECT_TRUE(Access::ThumbnailTextures(app).contains("extra"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Access::DeleteThumbnailTextures(app);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}

// A broken thumbnail file is deleted by the decode pool and the card keeps its placeholder
// (no texture) until a new thumbnail exists.
TEST(thumbnail_cache, BrokenThumbnailFilesAreRemovedAndTheCardKeepsItsPlaceholder)
{
    tarvik_test::HeadlessGL gl(3, 3, 16, 16);
    ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
    tarvik_test::TempDir dir("thumbnail-broken");
    std::vector<std::uint8_t> valid;
    {
        // A whole PNG to truncate, and one a pixel wider than the decoder accepts.
        const std::string path = dir / "valid.png";
        ASSERT_TRUE(Access::SaveThumbnailPNG(path, Pixels(148, 82, 90), 148, 82));
        std::ifstream in(path, std::ios::binary);
        valid.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", "this is not a PNG file"},
        {"truncated", std::string(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2))},
        {"above the pixel cap", ""},
    };

    AssetLibraryApp app({}, {}, {}, std::nullopt);
    Access::Width(app) = 1280;
    Access::Height(app) = 720;
    auto& records = Access::Records(app);
    for (const auto& c : cases) {
        tarvik::asset_library::AssetRecord record;
        record.name = c.name;
        record.path = dir / (std::string(c.name) + ".glb");
        record.thumbnailPath = dir / (std::string(c.name) + ".png");
        if (c.bytes.empty())
            ASSERT_TRUE(Access::SaveThumbnailPNG(record.thumbnailPath, Pixels(16385, 1, 7), 16385, 1));
        else
            std::ofstream(record.thumbnailPath, std::ios::binary) << c.bytes;
        Access::FilteredIndicesMutable(app).push_back(records.size());
        records.push_back(record);
    }
    Access::StartThumbnailDecodeWorkers(app);
    Access::SetThumbnailPrefetchDirty(app, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto anyLeft = [&] {
        for (const auto& record : records)
            if (std::filesystem::exists(record.thumbnailPath))
                return true;
        return false;
    };
    while (anyLeft() && std::chrono::steady_clock::now() < deadline) {
        Access::ThumbnailStep(app, false, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        EXPECT_FALSE(std::filesystem::exists(record.thumbnailPath));
        EXPECT_EQ(Access::LoadThumbnailTexture(app, record.thumbnailPath), 0u);
        EXPECT_FALSE(Access::ThumbnailImages(app).contains(record.thumbnailPath.string()));
    }
    EXPECT_TRUE(Access::ThumbnailDecodeFailures(app).empty()) << "nothing marks a key as failed";
    Access::StopThumbnailDecodeWorkers(app);
}

} // namespace
