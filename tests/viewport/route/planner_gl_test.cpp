// The planner's terrain on a map read from disk: the snapshot queries equal the renderer's
// at 1,000 random points on and off the map, and the live planner of a viewport that loaded
// the map gives the same routes as the snapshot planner on a separately read copy.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "spring/springmap_loader.h"
#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "viewport/glviewport.h"
#include "viewport/glviewport_route.h"

namespace {

using spring_test::TestMapSpec;

class planner : public tarvik_test::GLTest
{
protected:
    // Rolling hills, a steep ridge across with one gap and a walled pocket.
    std::string WriteHillyMap()
    {
        TestMapSpec Spec;
        Spec.SquaresX = 96;
        Spec.SquaresY = 80;
        Spec.SquareSize = 8;
        Spec.MinHeight = -20.0f;
        Spec.MaxHeight = 260.0f;
        Spec.Sample = [](int Column, int Row) {
            const double X = (Column - 48) * 8.0, Z = (Row - 40) * 8.0;
            double H = 20.0 + 12.0 * std::sin(X * 0.013) + 9.0 * std::cos(Z * 0.021);
            if (std::fabs(Z - 40.0) < 20.0 && std::fabs(X + 100.0) > 36.0)
                H += 180.0;
            if (std::fabs(std::hypot(X - 200.0, Z + 150.0) - 60.0) < 12.0)
                H += 180.0;
            return spring_test::TestMapSampleFor(float(H), -20.0f, 260.0f);
        };
        return spring_test::WriteTestMap(Dir.Path(), "hills", Spec);
    }

    tarvik_test::TempDir Dir{"tarvik-route-planner"};
};

} // namespace

TEST_F(planner, SnapshotQueriesEqualTheRenderersAtRandomPoints)
{
    const std::string Path = WriteHillyMap();
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(Path)) << Renderer.GetLastError();
    SpringMapLoader Copy;
    ASSERT_TRUE(Copy.Load(Path)) << Copy.GetLastError();
    std::mt19937 Random(1234);
    // A margin off every edge, where both clamp.
    std::uniform_real_distribution<float> X(-450.0f, 450.0f), Z(-380.0f, 380.0f);
    for (int i = 0; i < 1000; ++i) {
        const float PX = X(Random), PZ = Z(Random);
        ASSERT_EQ(SnapshotTerrainHeight(Copy, PX, PZ), Renderer.GetTerrainHeight(PX, PZ)) << PX << "," << PZ;
        const Vec3D Snapshot = SnapshotTerrainNormal(Copy, PX, PZ), Live = Renderer.GetTerrainNormal(PX, PZ);
        ASSERT_EQ(Snapshot.X, Live.X) << PX << "," << PZ;
        ASSERT_EQ(Snapshot.Y, Live.Y) << PX << "," << PZ;
        ASSERT_EQ(Snapshot.Z, Live.Z) << PX << "," << PZ;
    }
}

TEST_F(planner, LiveAndSnapshotRoutesAreEqual)
{
    const std::string Path = WriteHillyMap();
    GLViewport View;
    const Vec3D Start{-300, 0, -250}, Goal{-250, 9, 250};
    EXPECT_EQ(View.BuildVehicleRoute(Start, Goal, 32.0f).size(), 1u) << "no map: the goal alone";
    ASSERT_TRUE(View.LoadSpringMap(Path)) << View.GetSpringMapLoadError();
    View.MapVehicle.Radius = 14.0f;
    SpringMapLoader Copy;
    ASSERT_TRUE(Copy.Load(Path));
    const struct
    {
        Vec3D Start, Goal;
        float Slope;
    } Cases[] = {
        {Start, Goal, 32.0f},
        {{300, 0, 250}, {-300, 0, -250}, 32.0f},
        {{-50, 0, -200}, {200, 0, -150}, 32.0f}, // the walled pocket: no route
        {{0, 0, 0}, {10, 0, 5}, 32.0f},
        {{-300, 0, 250}, {300, 0, -250}, 3.0f},
    };
    int Detours = 0, Empty = 0;
    for (const auto& C : Cases) {
        const std::vector<Vec3D> Live = View.BuildVehicleRoute(C.Start, C.Goal, C.Slope);
        const std::vector<Vec3D> Snapshot =
            BuildVehicleRouteFromMapSnapshot(Copy, C.Start, C.Goal, C.Slope, View.MapVehicle.Radius);
        ASSERT_EQ(Live.size(), Snapshot.size());
        for (std::size_t i = 0; i < Live.size(); ++i) {
            EXPECT_EQ(Live[i].X, Snapshot[i].X);
            EXPECT_EQ(Live[i].Y, Snapshot[i].Y);
            EXPECT_EQ(Live[i].Z, Snapshot[i].Z);
        }
        Detours += Live.size() > 1;
        Empty += Live.empty();
    }
    EXPECT_GE(Detours, 2);
    EXPECT_GE(Empty, 1);
    View.Destroy();
}
