// Terrain height and normal queries on maps loaded untextured (no GL needed): samples and the
// bilinear blend between them, the map's edges for positions outside it, the world-to-column
// mapping, normals on flat and sloped ground and without a map, and a copy of the map sampled
// on another thread answering as the renderer does.
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;

// Column c, row r holds 64 × c + 900 × r (MaxHeight 65535, so a sample is its height).
std::uint16_t QueryGridSample(int Column, int Row)
{
    return std::uint16_t(64 * Column + 900 * Row);
}

class query : public ::testing::Test
{
protected:
    tarvik_test::TempDir Dir{"tarvik-terrain-query"};
    SpringMapRenderer Renderer;

    void Load(const std::string& Stem, TestMapSpec Spec)
    {
        Spec.bMinimap = false;
        ASSERT_TRUE(Renderer.LoadMap(WriteTestMap(Dir.Path(), Stem, Spec))) << Renderer.GetLastError();
    }
    void LoadGrid()
    {
        TestMapSpec Spec;
        Spec.MaxHeight = 65535.0f;
        Spec.Sample = QueryGridSample;
        Load("grid", Spec);
    }
};

struct QueryHeightCase
{
    const char* Name;
    float X, Z;
    float Height;
};

TEST_F(query, HeightIsBilinearInsideAndTheNearestEdgeOutside)
{
    LoadGrid();
    // 64 × 64 squares of 8: column c stands at x = 8c − 256, row r at z = 8r − 256.
    const QueryHeightCase Cases[] = {
        {"on sample (0, 0)", -256.0f, -256.0f, 0.0f},
        {"on sample (10, 3)", -176.0f, -232.0f, 64 * 10 + 2700},
        {"x 256 reads column 64", 256.0f, -256.0f, 64 * 64},
        {"last sample", 256.0f, 256.0f, 64 * 64 + 57600},
        {"half a square along x", -252.0f, -256.0f, 32.0f},
        {"centre of a square", -252.0f, -252.0f, 32.0f + 450.0f},
        {"far left", -90000.0f, -232.0f, 2700.0f},
        {"far right and up", 90000.0f, -90000.0f, 64 * 64},
        {"far below", -176.0f, 1e9f, 640 + 57600},
    };
    for (const QueryHeightCase& Case : Cases)
        EXPECT_FLOAT_EQ(Renderer.GetTerrainHeight(Case.X, Case.Z), Case.Height) << Case.Name;
}

TEST_F(query, NormalsOnFlatGroundAndWithoutAMapPointUp)
{
    const Vec3D Unloaded = Renderer.GetTerrainNormal(12.0f, -40.0f);
    EXPECT_EQ(Unloaded.X, 0.0);
    EXPECT_EQ(Unloaded.Y, 1.0);
    EXPECT_EQ(Unloaded.Z, 0.0);
    EXPECT_EQ(Renderer.GetTerrainHeight(12.0f, -40.0f), 0.0f);

    TestMapSpec Spec;
    Spec.MinHeight = 20.0f;
    Spec.MaxHeight = 80.0f;
    Load("flat", Spec);
    for (float X : {-300.0f, -256.0f, 0.0f, 100.5f, 256.0f}) {
        const Vec3D Up = Renderer.GetTerrainNormal(X, X / 2.0f);
        EXPECT_EQ(Up.X, 0.0);
        EXPECT_EQ(Up.Y, 1.0);
        EXPECT_EQ(Up.Z, 0.0);
        EXPECT_EQ(Renderer.GetTerrainHeight(X, X / 2.0f), 20.0f);
    }
}

TEST_F(query, NormalLeansAgainstTheSlope)
{
    LoadGrid();
    // One square either side: 2 × 64 of height along x, 2 × 900 along z, over a run of 16.
    const Vec3D N = Renderer.GetTerrainNormal(0.0f, 0.0f);
    const double Length = std::sqrt(128.0 * 128.0 + 1800.0 * 1800.0 + 16.0 * 16.0);
    EXPECT_NEAR(N.X, -128.0 / Length, 1e-5);
    EXPECT_NEAR(N.Y, 16.0 / Length, 1e-5);
    EXPECT_NEAR(N.Z, -1800.0 / Length, 1e-5);
}

TEST_F(query, ACopyOfTheMapAnswersOnAnotherThread)
{
    LoadGrid();
    const SpringMapLoader Copy = Renderer.GetMap();
    std::vector<float> Theirs;
    std::thread Sampler([&] {
        for (int Step = 0; Step < 200; ++Step)
            Theirs.push_back(SpringMapTerrainHeight(Copy, float(Step) * 3.7f - 370.0f, float(Step) * 1.3f - 130.0f));
    });
    Sampler.join();
    for (int Step = 0; Step < 200; ++Step)
        ASSERT_EQ(Theirs[std::size_t(Step)],
                  Renderer.GetTerrainHeight(float(Step) * 3.7f - 370.0f, float(Step) * 1.3f - 130.0f));
    // The copy outlives the renderer's map.
    Renderer.Destroy();
    EXPECT_EQ(Renderer.GetTerrainHeight(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SpringMapTerrainHeight(Copy, 256.0f, -256.0f), 64 * 64);
}

} // namespace
