// LOD levels and profile: the automatic choice with its band, level names, indices and ratios,
// and the default records.
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"

namespace al = tarvik::asset_library;
using al::AssetLODLevel;

namespace {

// Lets the tables use plain numbers, including values such as 7 or 254 that name no level.
AssetLODLevel Level(int Value)
{
    return static_cast<AssetLODLevel>(Value);
}

TEST(simplify, AutoLevelFollowsThresholdsWithOneStepPerCallAndAFloatBand)
{
    struct Case
    {
        float Pixels;
        // 255 is Auto and stands for no previous level, in which case neither the band nor the
        // limit of one step applies.
        int Previous;
        // The fraction by which a threshold is widened on both sides. LOD2 lies between 150 and 60
        // pixels: it turns finer above 150 x 1.12 = 168 and coarser below 60 x 0.88 = 52.8.
        float Hysteresis;
        int Expected;
    };
    // A size that is not a number is treated like a very small one: LOD6 without a previous level,
    // otherwise one step coarser.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // The rows sit close to both sides of a limit. With the band held at 0.5, LOD1 turns finer
    // above 300 x 1.5 = 450 and coarser below 150 x 0.5 = 75, so 449 and 75 stay while 451 and 74
    // switch.
    const Case Cases[] = {
        // Without a previous level the size alone decides; thresholds are inclusive.
        {1000.0f, 255, 0.12f, 0},
        {300.0f, 255, 0.12f, 0},
        {299.9f, 255, 0.12f, 1},
        {150.0f, 255, 0.12f, 1},
        {59.9f, 255, 0.12f, 3},
        {2.9f, 255, 0.12f, 6},
        {-5.0f, 255, 0.12f, 6},
        {NaN, 255, 0.12f, 6},
        // 7..254 are no level and behave like Auto.
        {1000.0f, 7, 0.12f, 0},
        {100.0f, 200, 0.12f, 2},
        // One step per call, whatever the size says.
        {1000.0f, 6, 0.12f, 5},
        {0.0f, 0, 0.12f, 1},
        // 0.88 x 300 is 264 in single precision: not below it, so LOD0 stays.
        {264.0f, 0, 0.12f, 0},
        {263.9f, 0, 0.12f, 1},
        // LOD2 keeps its place between 52.8 and 168 pixels.
        {168.0f, 2, 0.12f, 2},
        {168.1f, 2, 0.12f, 1},
        {52.8f, 2, 0.12f, 2},
        {52.7f, 2, 0.12f, 3},
        // The coarsest level only ever moves finer.
        {0.0f, 6, 0.12f, 6},
        {3.37f, 6, 0.12f, 5},
        {3.36f, 6, 0.12f, 6},
        // A band of 2 acts as 0.5; a negative band as 0 (switches strictly past the thresholds).
        {449.0f, 1, 2.0f, 1},
        {451.0f, 1, 2.0f, 0},
        {75.0f, 1, 2.0f, 1},
        {74.0f, 1, 2.0f, 2},
        {300.0f, 1, -1.0f, 1},
        {300.1f, 1, -1.0f, 0},
        {150.0f, 1, -1.0f, 1},
        {149.9f, 1, -1.0f, 2},
        {NaN, 1, NaN, 2},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(al::AssetLODAutoLevelForPixels(C.Pixels, Level(C.Previous), C.Hysteresis), Level(C.Expected))
            << C.Pixels << " px from " << C.Previous << " with band " << C.Hysteresis;
    }
}

TEST(simplify, AutoLevelWalksToTheSizeLevelAndSettles)
{
    // 100 pixels belong to LOD2, four steps away from the coarsest level.
    AssetLODLevel Current = AssetLODLevel::LOD6;
    std::vector<int> Path;
    for (int Call = 0; Call < 8; ++Call) {
        // Each result is the next call's previous level, as the function keeps no state for the
        // caller. The last step, from LOD3 to LOD2, needs more than 60 x 1.12 = 67.2 pixels.
        Current = al::AssetLODAutoLevelForPixels(100.0f, Current, 0.12f);
        Path.push_back(al::AssetLODIndex(Current));
    }
    // Four calls move and four stay, which shows that the walk neither overshoots nor swings back.
    EXPECT_EQ(Path, (std::vector<int>{5, 4, 3, 2, 2, 2, 2, 2}));
}

TEST(simplify, LevelNamesIndicesAndRatios)
{
    struct Case
    {
        int Value;
        // -1 marks a value without a level, Auto included, so a caller must check it before using
        // it as an array index.
        int Index;
        // Values that are no level get the full ratio of 1, so they never ask for a reduction.
        float Ratio;
        const char* Name;
    };
    const Case Cases[] = {
        {0, 0, 1.0f, "LOD0"},  {1, 1, 0.5f, "LOD1"},   {2, 2, 0.25f, "LOD2"},  {3, 3, 0.1f, "LOD3"},
        {4, 4, 0.03f, "LOD4"}, {5, 5, 0.01f, "LOD5"},  {6, 6, 0.003f, "LOD6"}, {7, -1, 1.0f, "?"},
        {9, -1, 1.0f, "?"},    {254, -1, 1.0f, "?"},   {255, -1, 1.0f, "Auto"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(al::AssetLODIndex(Level(C.Value)), C.Index) << C.Value;
        EXPECT_EQ(al::AssetLODRatio(Level(C.Value)), C.Ratio) << C.Value;
        EXPECT_EQ(al::AssetLODLevelName(Level(C.Value)), C.Name) << C.Value;
    }
}

TEST(simplify, DefaultProfileIsOneSharedConstant)
{
    const al::AssetLODProfile& Profile = al::DefaultAssetLODProfile();
    EXPECT_EQ(Profile.id, "tarvik-default-lod-v2");
    const float Ratios[] = {1.0f, 0.5f, 0.25f, 0.1f, 0.03f, 0.01f, 0.003f};
    // Six thresholds for seven levels, one between each pair of neighbours; the coarsest level has
    // no lower limit. The second loop below therefore stops one short.
    const float Thresholds[] = {300.0f, 150.0f, 60.0f, 20.0f, 8.0f, 3.0f};
    for (int Index = 0; Index < al::kAssetLODLevelCount; ++Index)
        EXPECT_EQ(Profile.triangleRatios[Index], Ratios[Index]) << Index;
    for (int Index = 0; Index < al::kAssetLODLevelCount - 1; ++Index)
        EXPECT_EQ(Profile.pixelThresholds[Index], Thresholds[Index]) << Index;
    EXPECT_EQ(Profile.hysteresis, 0.12f);

    // First use from several threads at once still yields one object.
    std::vector<const al::AssetLODProfile*> Seen(4);
    std::vector<std::thread> Threads;
    for (auto& Slot : Seen)
        Threads.emplace_back([&Slot] { Slot = &al::DefaultAssetLODProfile(); });
    // Joining comes before the slots are read; without it the reads would race with the writes.
    for (auto& Thread : Threads)
        Thread.join();
    for (const auto* Pointer : Seen)
        EXPECT_EQ(Pointer, &Profile);
}

TEST(simplify, DefaultRecords)
{
    const al::AssetLODManifest Manifest;
    EXPECT_EQ(Manifest.schemaVersion, 2);
    EXPECT_EQ(Manifest.profileVersion, "tarvik-default-lod-v2");
    EXPECT_EQ(Manifest.simplifierVersion, "qem-edge-collapse-v1");
    EXPECT_EQ(Manifest.sourceSize, 0u);
    EXPECT_EQ(Manifest.sourceModified, 0);
    EXPECT_EQ(Manifest.sourceFingerprint, 0u);
    EXPECT_TRUE(Manifest.cacheKey.empty());
    EXPECT_TRUE(Manifest.sourcePath.empty());
    EXPECT_TRUE(Manifest.levels.empty());

    const al::AssetLODPrimitive Primitive;
    EXPECT_EQ(Primitive.mode, 4);
    EXPECT_EQ(Primitive.nodeIndex, -1);
    EXPECT_EQ(Primitive.meshIndex, -1);
    EXPECT_EQ(Primitive.sourcePrimitive, 0u);
    EXPECT_EQ(Primitive.materialSlot, 0u);
    EXPECT_EQ(al::AssetLODLevelData{}.targetRatio, 1.0f);
    // Pins the numeric value, so that inserting or reordering states before Failed is noticed.
    EXPECT_EQ(static_cast<int>(al::AssetLODJobState::Failed), 4);
    // Position 3, normal 3, texture coordinate 2 and tangent 4 make 12 floats. An extra field or
    // any padding would break this.
    EXPECT_EQ(sizeof(al::AssetLODVertex), 12 * sizeof(float));
}

} // namespace
