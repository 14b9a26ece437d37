// The thumbnail step in-process on a headless context: which record it renders, what the
// status line says when it cannot, and the main thread taking over when the generation
// thread cannot make its context.
#include <gtest/gtest.h>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "temp_dir.h"

namespace {

using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
namespace fs = std::filesystem;

// Steps the thumbnail code by hand, with a clock the test chooses, and reads the result from the
// status line, the failure table, the attempts and the image cache. AddRecord lists a model in the
// rail, and ThumbnailStep then picks records in rail order. The first test starts no generation
// thread, the second lets one fail, and the third puts finished renders straight into its result
// queue. The headless context has to stay current throughout, because the fallback renders on the
// test's own thread.
const std::string kModels = "/usr/share/assimp/models/";

class thumbnail_e2e : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        Access::Width(app) = 1280;
        Access::Height(app) = 720;
    }
    void TearDown() override
    {
        // The thread is stopped first so that no render is under way while textures and cached
        // models go. Both releases need the fixture's context, which is destroyed only after
        // TearDown.
        Access::StopThumbnailGenerationWorker(app);
        Access::DeleteThumbnailTextures(app);
        GLBRenderer::ReleaseCurrentContextCache();
    }
    // A record listed in the rail, its thumbnail at thumbnail.
    void AddRecord(const std::string& name, const std::string& model, const fs::path& thumbnail)
    {
        tarvik::asset_library::AssetRecord record;
        record.name = name;
        record.path = model;
        record.thumbnailPath = thumbnail;
        // The index is taken before the record is appended, so it is the new record's own
        // position: 0 for the first, 1 for the second.
        Access::FilteredIndicesMutable(app).push_back(Access::Records(app).size());
        Access::Records(app).push_back(record);
    }

    // Members are destroyed in reverse order, so the app goes while its folder and the context
    // still exist.
    tarvik_test::HeadlessGL gl{3, 3, 32, 32};
    tarvik_test::TempDir dir{"thumbnail-step"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(thumbnail_e2e, UnloadableModelAndFailedSaveAreReportedOnceEach)
{
    // This file is glTF 1, which the loader refuses. The next record loads, but its folder "taken"
    // is a plain file, so only its save can fail.
    AddRecord("BoxTexturedGltf1", kModels + "glTF/BoxTextured-glTF-Binary/BoxTextured.glb", dir / "a.png");
    tarvik_test::WriteFile(dir / "taken", "a plain file");
    AddRecord("BoxTextured", kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", dir / "taken/b.png");

    EXPECT_TRUE(Access::ThumbnailStep(app, true, 1000));
    EXPECT_TRUE(Access::StatusText(app).starts_with("Thumbnail unavailable for BoxTexturedGltf1: "))
        << Access::StatusText(app);
    const std::string* unloadable = Access::ModelFailure(app, Access::Records(app)[0].path);
    ASSERT_NE(unloadable, nullptr) << "its card shows the failure";
    // Comparing with the stored reason ties the card and the status line to one text without
    // repeating the loader's wording here.
    EXPECT_TRUE(Access::StatusText(app).ends_with(*unloadable));
    // One start per 250 ms.
    Access::StatusText(app) = "idle";
    // The last start was at 1000, so 1249 is 249 ms later and one too early, while 1250 is just
    // allowed. The first record already has its attempt, so the second gets that turn.
    Access::ThumbnailStep(app, true, 1249);
    EXPECT_EQ(Access::StatusText(app), "idle");
    EXPECT_TRUE(Access::ThumbnailStep(app, true, 1250));
    EXPECT_EQ(Access::StatusText(app), "Thumbnail unavailable for BoxTextured: could not save generated preview");
    ASSERT_NE(Access::ModelFailure(app, Access::Records(app)[1].path), nullptr);
    EXPECT_FALSE(fs::exists(dir / "a.png"));

    // Neither is tried again until a rescan or its selection clears the attempt.
    Access::StatusText(app) = "idle";
    // 5000 is far beyond the 250 ms wait, so the refusal comes from the recorded attempts and not
    // from the pacing.
    EXPECT_FALSE(Access::ThumbnailStep(app, true, 5000));
    EXPECT_EQ(Access::StatusText(app), "idle");
    EXPECT_TRUE(Access::ThumbnailDecodeFailures(app).empty());
    // With no attempts left the step begins again at the first record in the rail.
    Access::ThumbnailAttempts(app).clear();
    EXPECT_TRUE(Access::ThumbnailStep(app, true, 6000));
    EXPECT_EQ(Access::StatusText(app), "Thumbnail unavailable for BoxTexturedGltf1: " + *unloadable);
}

TEST_F(thumbnail_e2e, MainThreadRendersWhenTheWorkersContextFails)
{
    // The native path without a usable display: the thread gives up at once.
    Access::SetNativeEGL(app, true, nullptr, nullptr, nullptr);
    Access::StartThumbnailGenerationWorker(app);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The thread ends on its own, so the test polls for it; the 30 s limit keeps a stuck thread
    // from hanging the run.
    while (Access::ThumbnailGenerationWorkerActive(app) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    AddRecord("BoxTextured", kModels + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", dir / "cache/box.png");
    // With no worker to take it the request is turned down, which sends the next step to the main
    // thread.
    EXPECT_FALSE(Access::QueueThumbnailGeneration(app, Access::Records(app)[0]));

    EXPECT_TRUE(Access::ThumbnailStep(app, true, 1000));
    const std::string key = (dir / "cache/box.png");
    // The folder "cache" did not exist before, so saving has to create it.
    EXPECT_TRUE(fs::is_regular_file(key));
    ASSERT_TRUE(Access::ThumbnailImages(app).contains(key)) << "the card needs no read-back";
    EXPECT_EQ(Access::ThumbnailImages(app).at(key).width, 148);
    // A success leaves no attempt behind, unlike the failures of the first test.
    EXPECT_TRUE(Access::ThumbnailAttempts(app).empty());
    EXPECT_NE(Access::LoadThumbnailTexture(app, key), 0u);
    Access::SetNativeEGL(app, false, nullptr, nullptr, nullptr);
}

TEST_F(thumbnail_e2e, FinishedRendersAreTakenOverOrDroppedForDeletedRecords)
{
    // None of these model files exist. The results are pushed by hand, so nothing tries to load
    // them.
    AddRecord("Kept", dir / "kept.glb", dir / "kept.png");
    AddRecord("Deleted", dir / "deleted.glb", dir / "deleted.png");
    AddRecord("Failed", dir / "failed.glb", dir / "failed.png");
    const auto& records = Access::Records(app);
    for (const auto& record : records)
        Access::ThumbnailAttempts(app).insert(record.path.string());
    // The deleted record's file was written by the thread after the deletion.
    tarvik_test::WriteFile(records[1].thumbnailPath, "png");
    // Deletions are keyed by thumbnail path, while attempts are keyed by model path.
    Access::DeletedThumbnailKeys(app).insert(records[1].thumbnailPath.string());
    Access::PushThumbnailGenerationResult(app, records[0], {1, 2, 3, 255});
    Access::PushThumbnailGenerationResult(app, records[1], {1, 2, 3, 255});
    // Empty pixels mark a failed render.
    Access::PushThumbnailGenerationResult(app, records[2], {});

    // One step takes in all three results, even though false keeps it from starting a render.
    EXPECT_TRUE(Access::ThumbnailStep(app, false, 0));
    EXPECT_TRUE(Access::ThumbnailImages(app).contains(records[0].thumbnailPath.string()));
    EXPECT_FALSE(Access::ThumbnailAttempts(app).contains(records[0].path.string()));
    EXPECT_FALSE(fs::exists(records[1].thumbnailPath)) << "no file is left for a deleted record";
    EXPECT_FALSE(Access::ThumbnailImages(app).contains(records[1].thumbnailPath.string()));
    EXPECT_EQ(Access::StatusText(app), "Thumbnail unavailable for Failed: its thumbnail could not be rendered");
    // The attempt stays, so the failed record is not rendered again at once.
    EXPECT_TRUE(Access::ThumbnailAttempts(app).contains(records[2].path.string()));
    EXPECT_EQ(Access::ModelFailure(app, records[0].path), nullptr);
    EXPECT_NE(Access::ModelFailure(app, records[2].path), nullptr);
}

} // namespace
