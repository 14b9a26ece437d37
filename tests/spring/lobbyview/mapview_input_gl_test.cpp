// The map viewer's camera under the pointer, through the view's MouseProcessing, with a
// fixture map the viewer prepared and fitted its camera to: nothing reacts before the map
// is loaded; then orbit at 0.28 degrees a pixel with the pitch held within 80 degrees either
// way, pan scaled by tan 20 degrees over the viewer's pixel height, and zoom held between the
// fitted minimum and maximum distances.
#include <cmath>
#include <string>

#include "mapview_fixture.h"

namespace {

using namespace mapview_test;

class mapview_input : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        if (HasFatalFailure())
            return;
        AddMap("Delta", WriteMap("delta", Packing::Sdz));
        Window->ActiveTab = 4;
        lobbyview_test::LobbyViewTest::Draw();
        PlaceViewer();
    }
    // What the room page does every frame: the viewer's rectangle.
    void PlaceViewer()
    {
        View->MapViewerX1 = -0.5, View->MapViewerYTop = 0.5, View->MapViewerX2 = 0.5, View->MapViewerYBottom = -0.5;
    }
    void Pointer(double X, double Y, std::initializer_list<int> Down = {})
    {
        lobbyview_test::LobbyViewTest::Frame(X, Y, Down);
    }
    static int PixelX(double X) { return static_cast<int>(std::lround(1280 * X * 0.5)); }
    static int PixelY(double Y) { return static_cast<int>(std::lround(720 * Y * 0.5)); }

    const springlobby::BattleInfo Battle = BattleOn("Delta");
};

struct InputCamera
{
    double Yaw, Pitch, Distance, PanX, PanY, PanZ;
};

InputCamera InputCameraOf(const SpringLobbyView& View)
{
    return {View.MapViewerYawDeg, View.MapViewerPitchDeg, View.MapViewerDistance,
            View.MapViewerPanX,   View.MapViewerPanY,     View.MapViewerPanZ};
}

void ExpectSameCamera(const InputCamera& A, const InputCamera& B)
{
    EXPECT_EQ(A.Yaw, B.Yaw);
    EXPECT_EQ(A.Pitch, B.Pitch);
    EXPECT_EQ(A.Distance, B.Distance);
    EXPECT_EQ(A.PanX, B.PanX);
    EXPECT_EQ(A.PanZ, B.PanZ);
}

TEST_F(mapview_input, NothingReactsBeforeTheMapIsLoaded)
{
    EXPECT_FALSE(View->EnsureMapViewer(Battle));
    ASSERT_TRUE(View->MapViewerLoading);
    const InputCamera Before = InputCameraOf(*View);
    Rend.Clear();
    // Off the origin, where the room chat's empty rectangle would take the wheel.
    Pointer(0.1, 0.1);
    Pointer(0.1, 0.1, {0});
    Pointer(0.2, 0.2, {0});
    Pointer(0.2, 0.2);
    Pointer(0.1, 0.1, {1});
    Pointer(0.3, 0.2, {1});
    Pointer(0.3, 0.2);
    Pointer(0.1, 0.1, {3});
    Pointer(0.1, 0.1);
    Pointer(0.1, 0.1, {4});
    EXPECT_FALSE(View->MapViewerHover);
    EXPECT_FALSE(View->MapViewerDragging);
    EXPECT_FALSE(View->MapViewerPanning);
    ExpectSameCamera(InputCameraOf(*View), Before);
    EXPECT_TRUE(Rend.CallsNamed("invalidateRectNDC").empty());

    // Once shown the same press starts an orbit.
    ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    Pointer(0.0, 0.0);
    Pointer(0.0, 0.0, {0});
    EXPECT_TRUE(View->MapViewerHover);
    EXPECT_TRUE(View->MapViewerDragging);
}

TEST_F(mapview_input, OrbitPanAndZoomOnTheFittedCamera)
{
    ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    const double MinDistance = View->MapViewerMinDistance, MaxDistance = View->MapViewerMaxDistance;
    ASSERT_LT(MinDistance, View->MapViewerDistance);
    ASSERT_GT(MaxDistance, View->MapViewerDistance);

    // Orbit in the lower half: 0.28 degrees of yaw per pixel across, of pitch per pixel up.
    Pointer(0.0, -0.2);
    Pointer(0.0, -0.2, {0});
    ASSERT_TRUE(View->MapViewerDragging);
    const struct
    {
        double X, Y;
    } Moves[] = {{0.1, -0.2}, {0.1, -0.3}, {-0.2, -0.1}};
    double LastX = 0.0, LastY = -0.2;
    for (const auto& M : Moves) {
        const InputCamera Was = InputCameraOf(*View);
        Pointer(M.X, M.Y, {0});
        EXPECT_DOUBLE_EQ(View->MapViewerYawDeg, Was.Yaw + (PixelX(M.X) - PixelX(LastX)) * 0.28);
        EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, Was.Pitch - (PixelY(M.Y) - PixelY(LastY)) * 0.28);
        LastX = M.X, LastY = M.Y;
    }
    // The pitch stops at 80 degrees either way, however far the pointer goes.
    Pointer(-0.2, -0.99, {0});
    EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, 80.0);
    Pointer(-0.2, 0.99, {0});
    EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, -80.0);
    Pointer(-0.2, 0.99, {0});
    EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, -80.0);
    Pointer(-0.2, 0.99);
    EXPECT_FALSE(View->MapViewerDragging);

    // Pan: the camera's yaw turns the pixel steps; tan 20 degrees over the rectangle's 360
    // pixels of height makes them map units at the current distance.
    View->MapViewerYawDeg = 0.0;
    const double PanX = View->MapViewerPanX, PanZ = View->MapViewerPanZ;
    Pointer(0.0, 0.0);
    Pointer(0.0, 0.0, {1});
    ASSERT_TRUE(View->MapViewerPanning);
    Pointer(0.1, 0.05, {1});
    const double PerPixel = View->MapViewerDistance * 2.0 * std::tan(20.0 * 3.14159265358979323846 / 180.0) / 360.0;
    EXPECT_NEAR(View->MapViewerPanX, PanX - PixelX(0.1) * PerPixel, 1e-9);
    EXPECT_NEAR(View->MapViewerPanZ, PanZ + PixelY(0.05) * PerPixel, 1e-9);
    Pointer(0.1, 0.05);
    EXPECT_FALSE(View->MapViewerPanning);

    // Zoom by the fitted step, held at the fitted limits.
    const double Step = View->MapViewerZoomStep;
    for (int i = 0; i < 400; ++i) {
        const double Was = View->MapViewerDistance;
        Pointer(0.0, 0.0, {3});
        Pointer(0.0, 0.0);
        EXPECT_DOUBLE_EQ(View->MapViewerDistance, std::max(Was - Step, MinDistance));
    }
    EXPECT_DOUBLE_EQ(View->MapViewerDistance, MinDistance);
    for (int i = 0; i < 400; ++i) {
        Pointer(0.0, 0.0, {4});
        Pointer(0.0, 0.0);
    }
    EXPECT_DOUBLE_EQ(View->MapViewerDistance, MaxDistance);
}

} // namespace
