// The map preview's pointer steps with a real map loaded into the viewer's terrain renderer
// (a flat 64 x 64 test map, uploaded in the headless context): hover, orbit with its turn
// reversed over the upper half, the pitch limit, pan by the camera's yaw, wheel zoom within
// the distance limits that scrolls nothing else, and the preview reacting under the modal.
#include <cmath>
#include <string>
#include <vector>

#include "lobbyview_fixture.h"
#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

using namespace lobbyview_test;

class input : public LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string Path = spring_test::WriteFlatPlainMap(Maps.Path());
        SpringMapRenderer::PreparedMap Prepared = SpringMapRenderer::PrepareMap(Path, true);
        ASSERT_TRUE(Prepared.Error.empty()) << Prepared.Error;
        ASSERT_TRUE(View->MapViewer.LoadPrepared(std::move(Prepared))) << View->MapViewer.GetLastError();
        ASSERT_TRUE(View->MapViewer.IsLoaded());
        Window->ActiveTab = 4;
        Draw();
        View->MapViewerX1 = -0.5, View->MapViewerYTop = 0.5, View->MapViewerX2 = 0.5, View->MapViewerYBottom = -0.5;
    }
    void TearDown() override
    {
        if (View)
            View->MapViewer.Destroy();
        LobbyViewGLTest::TearDown();
    }
    // The pointer in whole pixels as the preview counts them (y up from the centre).
    static int PixelX(double X) { return static_cast<int>(std::lround(1280 * X * 0.5)); }
    static int PixelY(double Y) { return static_cast<int>(std::lround(720 * Y * 0.5)); }

    tarvik_test::TempDir Maps{"tarvik-lobbyview-maps"};
};

TEST_F(input, MapPreviewHoverOrbitPanAndZoom)
{
    // Hover reports damage for the preview once, as it changes.
    Rend.Clear();
    Frame(0.0, -0.2);
    EXPECT_TRUE(View->MapViewerHover);
    Frame(0.0, -0.2);
    const std::vector<RendCall> Damage = Rend.CallsNamed("invalidateRectNDC");
    ASSERT_EQ(Damage.size(), 1u);
    EXPECT_EQ(Damage[0].Args, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
    EXPECT_EQ(Damage[0].Reason, RenderDamageReason::Input);

    // Orbit in the lower half: yaw follows dx, pitch falls with dy.
    Frame(0.0, -0.2, {0});
    ASSERT_TRUE(View->MapViewerDragging);
    const double Yaw = View->MapViewerYawDeg, Pitch = View->MapViewerPitchDeg;
    Frame(0.1, -0.1, {0});
    const int dx = PixelX(0.1) - PixelX(0.0), dy = PixelY(-0.1) - PixelY(-0.2);
    EXPECT_DOUBLE_EQ(View->MapViewerYawDeg, Yaw + dx * 0.28);
    EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, Pitch - dy * 0.28);
    // Over the upper half the same move turns the other way; outside the preview it goes on.
    Frame(0.1, 0.3, {0});
    const double UpperYaw = View->MapViewerYawDeg;
    Frame(0.2, 0.3, {0});
    EXPECT_DOUBLE_EQ(View->MapViewerYawDeg, UpperYaw - (PixelX(0.2) - PixelX(0.1)) * 0.28);
    Frame(0.9, -0.95, {0});
    EXPECT_DOUBLE_EQ(View->MapViewerPitchDeg, 80.0) << "the pitch stops at 80";
    Frame(0.9, -0.95);
    EXPECT_FALSE(View->MapViewerDragging);

    // Pan with the middle button, along the camera's yaw.
    View->MapViewerYawDeg = 30.0;
    Frame(0.0, 0.0, {1});
    ASSERT_TRUE(View->MapViewerPanning);
    Frame(0.05, 0.02, {1});
    const int pdx = PixelX(0.05), pdy = PixelY(0.02);
    const double PerPixel = View->MapViewerDistance * 2.0 * 0.36397023426620234 / std::lround(1.0 * 720 * 0.5);
    const double s = std::sin(30.0 * 3.14159265358979323846 / 180.0), c = std::cos(30.0 * 3.14159265358979323846 / 180.0);
    EXPECT_NEAR(View->MapViewerPanX, -(c * pdx + s * pdy) * PerPixel, 1e-9);
    EXPECT_NEAR(View->MapViewerPanZ, -(s * pdx - c * pdy) * PerPixel, 1e-9);
    Frame(0.05, 0.02);
    EXPECT_FALSE(View->MapViewerPanning);

    // Wheel zoom within the limits; a chat under the preview does not scroll.
    View->RoomChatX1 = -0.9, View->RoomChatYTop = 0.9, View->RoomChatX2 = 0.9, View->RoomChatYBottom = -0.9;
    View->RoomChatMaxScrollLines = 30;
    View->MapViewerDistance = 100.0, View->MapViewerZoomStep = 40.0;
    View->MapViewerMinDistance = 30.0, View->MapViewerMaxDistance = 150.0;
    const struct
    {
        int Wheel;
        double Distance;
        int Notches = 1; // arrived together in the frame
    } Steps[] = {{3, 60.0}, {3, 30.0}, {4, 70.0}, {4, 110.0}, {4, 150.0}, {4, 150.0}, {3, 70.0, 2}, {4, 150.0, 3}};
    for (const auto& S : Steps) {
        Notches(0.0, 0.0, S.Wheel, S.Notches);
        EXPECT_DOUBLE_EQ(View->MapViewerDistance, S.Distance);
        Frame(0.0, 0.0);
    }
    EXPECT_EQ(View->RoomChatScrollLines, 0);
    // Outside the preview the wheel scrolls the chat.
    Frame(0.7, 0.7, {3});
    EXPECT_EQ(View->RoomChatScrollLines, 3);
    Frame(0.7, 0.7);

    // The preview goes on reacting under the modal.
    Window->ModalVisible = true;
    Frame(0.0, 0.0, {3});
    EXPECT_DOUBLE_EQ(View->MapViewerDistance, 110.0);
    Frame(0.0, 0.0);
    Frame(0.0, 0.0, {0});
    EXPECT_TRUE(View->MapViewerDragging);
    EXPECT_TRUE(Window->ModalVisible);
}

// Off the room page the preview's rectangle is emptied to the origin; a press at the very
// centre of the screen must not reach the hidden preview either.
TEST_F(input, MapPreviewIgnoresThePointerOffTheRoomPage)
{
    Window->ActiveTab = 3;
    Draw();
    Frame(0.0, 0.0, {0});
    EXPECT_FALSE(View->MapViewerHover);
    EXPECT_FALSE(View->MapViewerDragging);
}

} // namespace
