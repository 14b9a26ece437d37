// Thumbnails made by the running program: PNG files in the sandboxed cache for every model
// that loads and none for one that does not, a corrupt file replaced after a restart, a
// thumbnail folder that cannot be made, and the rail showing the pictures
// (test-artifacts/asset_thumbnails.png).
#include <gtest/gtest.h>

#include "build_paths.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace std::chrono_literals;
using namespace asset_library_test;
namespace fs = std::filesystem;

const std::string kModels = "/usr/share/assimp/models/";
constexpr auto kThumbnailDeadline = 30s;

fs::path ThumbnailDir(const Home& home)
{
    return fs::path(home.root / "cache/tarvik/asset-thumbnails");
}

std::vector<fs::path> PngFiles(const fs::path& root)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".png")
            files.push_back(it->path());
    return files;
}

// ImageMagick's view of the file: "PNG 148x82" for a whole thumbnail.
bool IsThumbnailPng(const fs::path& file)
{
    return ShellOutput("identify '" + file.string() + "' 2>/dev/null").find("PNG 148x82") != std::string::npos;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

class thumbnail_e2e : public asset_library_test::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        for (const char* sample : {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                                   "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                   "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb",
                                   "glTF/BoxTextured-glTF-Binary/BoxTextured.glb"})
            ASSERT_TRUE(fs::is_regular_file(kModels + sample)) << sample << " (assimp-testmodels)";
    }
    // Copies the samples into a folder of models; the glTF-1 box only when asked.
    void CopyModels(bool withGltf1)
    {
        fs::copy_file(kModels + "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", models / "2CylinderEngine.glb");
        fs::copy_file(kModels + "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", models / "BoxBadNormals.glb");
        fs::copy_file(kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", models / "BoxTextured.glb");
        if (withGltf1)
            fs::copy_file(kModels + "glTF/BoxTextured-glTF-Binary/BoxTextured.glb", models / "BoxTexturedGltf1.glb");
    }

    Home home;
    tarvik_test::TempDir modelDir{"tarvik-thumbnail-models"};
    fs::path models{modelDir.Path()};
};

TEST_F(thumbnail_e2e, LoadableModelsGetThumbnailsAndTheRailShowsThem)
{
    CopyModels(true);
    ProgramRun run(home, {"--asset-path", models.string()}, {});
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    const fs::path dir = ThumbnailDir(home);
    const auto threeWhole = [&] {
        const auto files = PngFiles(dir);
        return files.size() >= 3 &&
               std::all_of(files.begin(), files.end(), [](const fs::path& file) { return IsThumbnailPng(file); });
    };
    ASSERT_TRUE(WaitFor(threeWhole, kThumbnailDeadline)) << PngFiles(dir).size() << " thumbnails\n" << run.Log();
    // On the native EGL path the generation thread, on its shared context, made them.
    EXPECT_NE(run.Log().find("Tarvik Asset Library EGL:"), std::string::npos) << run.Log();
    // The glTF-1 model has been tried by now (one start per 250 ms) and got none.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(PngFiles(dir).size(), 3u);
    EXPECT_EQ(PngFiles(home.root.Path()).size(), 3u) << "nothing written elsewhere";

    // Cards 0 to 2 (by name: 2CylinderEngine, BoxBadNormals, BoxTextured) show pictures in
    // their image areas, not the placeholder's flat fill.
    const Rgb placeholder{20, 28, 41};
    const auto pictured = [&](const Image& image, int position) {
        const int top = 82 + position * 150;
        int differing = 0;
        for (int y = top + 4; y < top + 84; ++y)
            for (int x = 18; x < 162; ++x)
                differing += image.Near(x, y, placeholder) ? 0 : 1;
        return differing > 500;
    };
    std::optional<Image> image;
    WaitFor(
        [&] {
            image = Capture(window, home.root.Path());
            return image && pictured(*image, 0) && pictured(*image, 1) && pictured(*image, 2);
        },
        kThumbnailDeadline);
    Capture(window, home.root.Path(), fs::path(tarvik_test::BuildPath("artifacts")) / "asset_thumbnails.png");
    ASSERT_TRUE(image);
    for (int position = 0; position < 3; ++position)
        EXPECT_TRUE(pictured(*image, position)) << "card " << position << "; see asset_thumbnails.png";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST_F(thumbnail_e2e, CorruptThumbnailIsReplacedAfterARestart)
{
    fs::copy_file(kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", models / "BoxTextured.glb");
    const fs::path dir = ThumbnailDir(home);
    fs::path thumbnail;
    {
        ProgramRun run(home, {"--asset-path", models.string()}, {});
        ASSERT_TRUE(WaitFor([&] { return PngFiles(dir).size() == 1 && IsThumbnailPng(PngFiles(dir)[0]); },
                            kThumbnailDeadline))
            << run.Log();
        thumbnail = PngFiles(dir)[0];
        run.Signal(SIGTERM);
        ASSERT_EQ(run.Wait(), 0) << run.Log();
    }
    tarvik_test::WriteFile(thumbnail.string(), "\x89PNG\r\n\x1a\n broken");
    ASSERT_FALSE(IsThumbnailPng(thumbnail));

    ProgramRun run(home, {"--asset-path", models.string()}, {});
    EXPECT_TRUE(WaitFor([&] { return IsThumbnailPng(thumbnail); }, kThumbnailDeadline)) << run.Log();
    EXPECT_EQ(PngFiles(dir).size(), 1u);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST_F(thumbnail_e2e, ThumbnailFolderTakenByAFileLeavesTheProgramRunning)
{
    CopyModels(false);
    // A plain file where the folder belongs: saving fails even for root.
    fs::create_directories(home.root / "cache/tarvik");
    tarvik_test::WriteFile(home.root / "cache/tarvik/asset-thumbnails", "not a folder");
    ProgramRun run(home, {"--asset-path", models.string()}, {});
    ASSERT_FALSE(run.Window().empty()) << run.Log();
    std::this_thread::sleep_for(4s); // every model attempted, one start per 250 ms
    EXPECT_FALSE(run.Ended()) << run.Log();
    EXPECT_TRUE(PngFiles(home.root.Path()).empty());
    EXPECT_TRUE(PngFiles(models).empty());
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

} // namespace
