// Spring map loading in the viewport on headless GL with synthetic maps: the switch to map
// display and the camera fit, a replacing load moving the route serial on, a missing file,
// flat and tiny maps, the prepared path on a real job, the pitch limits and the reset of the
// navigation while a map is shown, the clear, and a frame of the map with units off.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/job_system.h"
#include "gl_fixture.h"
#include "log_watch.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "viewport/glviewport.h"

namespace {

using spring_test::TestMapSpec;
using spring_test::WriteTestMap;

class maps : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        tarvik_test::GLTest::SetUp();
        p = &Root;
    }
    void TearDown() override
    {
        // Destroy comes before p is cleared, so whatever it reaches through p still finds Root.
        View.Destroy();
        p = nullptr;
    }
    std::string Write(const std::string& Stem, const TestMapSpec& Spec) { return WriteTestMap(Dir.Path(), Stem, Spec); }

    // Members are destroyed bottom up, so Root outlives View, and the directory with the map files
    // goes first, once the test has finished loading from it.
    Core Root;
    GLViewport View;
    tarvik_test::TempDir Dir{"tarvik-viewport-maps"};
};

// MpExpectedFit fills this by position, so the field order must stay in step with its return list.
// As each field is a double, a swap would still compile and show up only as failed checks.
struct MpFit
{
    double Distance, Zoom, MinDistance, NearClip, FarClip, MaxDistance, PanY;
};

// Recomputes the fit from the map's size and heights alone, so the expected values owe nothing to
// the viewport. For 64 by 64 squares of 8 with heights 0 to 100, W and L are 512, E is 100 and R
// is about 365.5, which gives a distance of about 566.5 and a zoom step of about 29.2.
MpFit MpExpectedFit(int SquaresX, int SquaresY, int Square, float MinH, float MaxH)
{
    const double W = double(SquaresX) * Square, L = double(SquaresY) * Square;
    // R is half the diagonal of the box around the map. A flat map has no height range, so E is
    // raised to 1 there.
    const double E = std::max(double(MaxH) - double(MinH), 1.0), R = 0.5 * std::sqrt(W * W + L * L + E * E);
    const double Distance = std::max(1.55 * R, 32.0);
    // These follow the field order of MpFit. The last one is minus the middle height, so heights
    // of -40 to 300 give a PanY of -130.
    return {Distance,
            std::max(0.08 * R, 16.0),
            std::max(0.04 * R, 8.0),
            std::max(0.0005 * R, 0.1),
            std::max(12.0 * R, 1000.0),
            std::max(8.0 * R, 6.0 * Distance),
            -double((MaxH + MinH) * 0.5f)};
}

// Derived values are compared with a tolerance of a few units in the last place, while the zeros
// and fixed angles have to match exactly.
void MpExpectFit(const GLViewport& View, const MpFit& F)
{
    EXPECT_DOUBLE_EQ(View.CameraDistance, F.Distance);
    EXPECT_DOUBLE_EQ(View.ZoomStep, F.Zoom);
    EXPECT_DOUBLE_EQ(View.MinCameraDistance, F.MinDistance);
    EXPECT_DOUBLE_EQ(View.NearClip, F.NearClip);
    EXPECT_DOUBLE_EQ(View.FarClip, F.FarClip);
    EXPECT_DOUBLE_EQ(View.MaxCameraDistance, F.MaxDistance);
    EXPECT_DOUBLE_EQ(View.PanOffsetY, F.PanY);
    // These pans have to be zero again even when a test moved them before the load or the reset.
    EXPECT_EQ(View.PanOffsetX, 0.0);
    EXPECT_EQ(View.SpringMapPanX, 0.0);
    EXPECT_EQ(View.SpringMapPanZ, 0.0);
    EXPECT_EQ(View.RotationSpeedDegPerSec, 10.0);
    EXPECT_EQ(View.OrbitYawDeg, 35.0);
    EXPECT_EQ(View.OrbitPitchDeg, 52.0);
}

} // namespace

TEST_F(maps, LoadShowsTheMapAndFitsTheCamera)
{
    struct Case
    {
        const char* Name;
        int SquaresX, SquaresY, Square;
        float MinH, MaxH;
    };
    // One viewport takes these in turn, so every load after the first also replaces a map. The
    // tiny case has to stay last, because the checks after the loop read the fit it leaves: W and
    // L are 2, E is 1, R is 1.5, and 1.55 * R is only 2.325 against the floor of 32.
    const Case Cases[] = {
        {"square", 64, 64, 8, 10.0f, 250.0f},
        {"wide", 128, 32, 16, -40.0f, 300.0f},
        {"flat", 64, 64, 8, 30.0f, 30.0f},
        {"tiny", 2, 2, 1, 0.0f, 0.0f},
    };
    for (const Case& C : Cases) {
        TestMapSpec Spec;
        Spec.SquaresX = C.SquaresX, Spec.SquaresY = C.SquaresY, Spec.SquareSize = C.Square;
        Spec.MinHeight = C.MinH, Spec.MaxHeight = C.MaxH;
        // Both flags and two pans are set to wrong values before each load, so the checks below
        // fail if the load leaves them alone.
        View.bRenderOBJModel = true;
        View.bRenderDemoTetrahedron = true;
        View.PanOffsetX = 3.0, View.SpringMapPanX = 4.0;
        ASSERT_TRUE(View.LoadSpringMap(Write(C.Name, Spec))) << C.Name << ": " << View.GetSpringMapLoadError();
        EXPECT_TRUE(View.bRenderSpringMap) << C.Name;
        EXPECT_FALSE(View.bRenderOBJModel) << C.Name;
        EXPECT_FALSE(View.bRenderDemoTetrahedron) << C.Name;
        EXPECT_TRUE(View.HasSpringMap()) << C.Name;
        // MpExpectFit does not know the case, so the trace adds its name to any failure inside it.
        SCOPED_TRACE(C.Name);
        MpExpectFit(View, MpExpectedFit(C.SquaresX, C.SquaresY, C.Square, C.MinH, C.MaxH));
    }
    // The tiny map gets the floors.
    EXPECT_EQ(View.CameraDistance, 32.0);
    EXPECT_EQ(View.ZoomStep, 16.0);
    EXPECT_EQ(View.MinCameraDistance, 8.0);
    EXPECT_EQ(View.NearClip, 0.1);
    EXPECT_EQ(View.FarClip, 1000.0);
    // This is no floor of its own but six times the floored distance: 6 * 32 is 192, while 8 * R
    // is only 12.
    EXPECT_EQ(View.MaxCameraDistance, 192.0);
}

TEST_F(maps, ReplacingLoadMovesTheRouteSerialOnAndClearsTheOld)
{
    ASSERT_TRUE(View.LoadSpringMap(Write("first", TestMapSpec{})));
    // State of the kind a running map leaves behind: a pending route, a selected unit and an old
    // update time. The second load has to clear all three.
    View.bVehicleRoutePending = true;
    View.bSelectedAirUnit = true;
    View.VehicleLastUpdateMs = 77;
    // Read after the first load, so the later comparison covers the replacing load alone. It asks
    // only for a larger number and does not fix how far the serial moves.
    const std::uint64_t Serial = View.VehicleRouteRequestSerial;
    TestMapSpec Second;
    // Only the width differs from the first map, so the check for 32 squares tells the two apart.
    Second.SquaresX = 32;
    ASSERT_TRUE(View.LoadSpringMap(Write("second", Second)));
    EXPECT_GT(View.VehicleRouteRequestSerial, Serial);
    EXPECT_FALSE(View.bVehicleRoutePending);
    EXPECT_FALSE(View.bSelectedAirUnit);
    EXPECT_EQ(View.VehicleLastUpdateMs, 0u);
    EXPECT_EQ(View.SpringMap.GetMap().MapSquaresX, 32);
    View.ClearSpringMap();
    EXPECT_FALSE(View.bRenderSpringMap);
    EXPECT_FALSE(View.HasSpringMap());
}

TEST_F(maps, MissingOrBadFileLogsFailsAndLeavesNoMap)
{
    // A good map is shown first, so the first failure also proves that a failed load drops the map
    // already there.
    ASSERT_TRUE(View.LoadSpringMap(Write("shown", TestMapSpec{})));
    const std::string NotAMap = Dir.Path() + "/notes.smf";
    {
        std::FILE* F = std::fopen(NotAMap.c_str(), "wb");
        ASSERT_NE(F, nullptr);
        std::fputs("not a map at all", F);
        std::fclose(F);
    }
    for (const std::string& Path : {Dir.Path() + "/missing.smf", NotAMap}) {
        // The good load at the top switched this flag off, so it is set again for each path before
        // checking that a failure does not touch it.
        View.bRenderOBJModel = true;
        // A new watch for each path, made before the load, so that the line is looked for in what
        // this load logs.
        tarvik_test::LogWatch Log;
        EXPECT_FALSE(View.LoadSpringMap(Path)) << Path;
        EXPECT_FALSE(View.bRenderSpringMap);
        EXPECT_FALSE(View.HasSpringMap());
        EXPECT_TRUE(View.bRenderOBJModel); // display flags stay as they were
        // The log line must carry the same text that the viewport reports, along with the path, so
        // the search string is built from both.
        const std::string Error = View.GetSpringMapLoadError();
        EXPECT_FALSE(Error.empty());
        bool bFound = false;
        for (const std::string& Line : Log.Lines())
            bFound = bFound || Line.find("(WW) Spring map load failed '" + Path + "': " + Error) != std::string::npos;
        EXPECT_TRUE(bFound) << Path;
    }
}

TEST_F(maps, PreparedOnARealJobThenUploaded)
{
    const std::string Path = Write("prepared", TestMapSpec{});
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    // The lambda holds its own reference to the result, so the object stays alive for the job
    // whatever the test body does in the meantime.
    auto Prepared = std::make_shared<SpringMapRenderer::PreparedMap>();
    ASSERT_TRUE(Jobs.Enqueue(
        [Path, Prepared] {
            *Prepared = SpringMapRenderer::PrepareMap(Path, false);
        },
        "viewport map prepare"));
    // The result may be read only after this, since the job writes to it on another thread. The
    // upload then happens on the test's own thread, where the fixture set up GL.
    Jobs.Stop(); // waits for the queued job
    View.bRenderDemoTetrahedron = true;
    ASSERT_TRUE(View.LoadPreparedSpringMap(std::move(*Prepared))) << View.GetSpringMapLoadError();
    EXPECT_TRUE(View.bRenderSpringMap);
    EXPECT_FALSE(View.bRenderDemoTetrahedron);
    // The spec's defaults written out: 64 by 64 squares of 8, heights 0 to 100.
    MpExpectFit(View, MpExpectedFit(64, 64, 8, 0.0f, 100.0f));

    // A failed prepared upload logs its own line and leaves no map.
    tarvik_test::LogWatch Log;
    // Preparing a missing file still hands back an object. The failure is reported when that
    // object is given to the viewport.
    SpringMapRenderer::PreparedMap Bad = SpringMapRenderer::PrepareMap(Dir.Path() + "/none.smf", false);
    EXPECT_FALSE(View.LoadPreparedSpringMap(std::move(Bad)));
    EXPECT_FALSE(View.HasSpringMap());
    bool bFound = false;
    for (const std::string& Line : Log.Lines())
        bFound = bFound || Line.find("(WW) Prepared Spring map load failed: ") != std::string::npos;
    EXPECT_TRUE(bFound);
}

TEST_F(maps, NavigationLimitsPitchAndResetsToTheFitWhileShown)
{
    ASSERT_TRUE(View.LoadSpringMap(Write("nav", TestMapSpec{})));
    // With a step of 4.5 degrees both turns overshoot: 10 - 4.5 is 5.5 and stops at 8, and 82 +
    // 4.5 is 86.5 and stops at 84.
    View.NavPanStepDeg = 4.5;
    View.OrbitPitchDeg = 10.0;
    View.ApplyNavButton(GLViewport::NavRotateUp);
    EXPECT_EQ(View.OrbitPitchDeg, 8.0);
    View.OrbitPitchDeg = 82.0;
    View.ApplyNavButton(GLViewport::NavRotateDown);
    EXPECT_EQ(View.OrbitPitchDeg, 84.0);
    View.OrbitYawDeg = 100.0, View.CameraDistance = 5.0, View.SpringMapPanX = 20.0;
    // The scale of 0 shows that a reset does not depend on the step size.
    View.ApplyNavigationAction(GLViewport::NavReset, 0.0);
    MpExpectFit(View, MpExpectedFit(64, 64, 8, 0.0f, 100.0f));
    // Without the map shown the reset is the plain one.
    View.bRenderSpringMap = false;
    // The map is still loaded and only its display flag is off, so that flag decides which reset
    // is used. The pitch of -12 lies outside the 8 to 84 range kept while a map is shown.
    View.ApplyNavButton(GLViewport::NavReset);
    EXPECT_EQ(View.OrbitPitchDeg, -12.0);
    EXPECT_EQ(View.OrbitYawDeg, 0.0);
}

TEST_F(maps, FrameWithUnitsOffDrawsTheTerrainAndStepsNothing)
{
    tarvik_test::HeadlessGL Big(4, 5, 128, 128);
    ASSERT_TRUE(Big.Ok()) << Big.ErrorText();
    CoreSDL Screen;
    Screen.Width = Screen.Height = 128;
    // Screen is local to this test while Root belongs to the fixture, so the pointer is taken back
    // at the end, before Screen goes out of scope.
    Root.pCoreSDL = &Screen;
    TestMapSpec Spec;
    ASSERT_TRUE(View.Init());
    ASSERT_TRUE(View.LoadSpringMap(Write("drawn", Spec)));
    // Units, border and navigation panel are all switched off, so none of them can cover the pixel
    // read below or advance the simulation.
    View.bEnableSpringMapUnits = false;
    View.bEnableSpringMapAirUnits = false;
    View.bHasBorder = false;
    View.bShowNavWidget = false;
    // A pure blue background makes the check clear: a missed terrain would leave the centre blue,
    // not red.
    View.pBackColor->R = 0.0f, View.pBackColor->G = 0.0f, View.pBackColor->B = 1.0f, View.pBackColor->Alpha = 1.0f;
    Big.Bind();
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // The fitted camera looks at the map's centre: the terrain (the red minimap) fills it.
    const tarvik_test::RGBA8 Centre = Big.ReadPixel(64, 64);
    EXPECT_GT(Centre.R, 60) << Centre;
    EXPECT_LT(Centre.B, 60) << Centre;
    EXPECT_EQ(View.VehicleLastUpdateMs, 0u); // no simulation step without units
    // TearDown calls Destroy again after Big has gone, so a second call has to be harmless.
    View.Destroy(); // while the context that made its objects is current
    Root.pCoreSDL = nullptr;
}
