// GLImage without GL: the fit modes' draw rectangles, view limits, zoom about an anchor, the
// view signal and its 1e-12 rule, scroll-bar synchronisation both ways, the render mapping,
// the minimap's placement, keys, the wheel, saved state and failed loads. The image's size
// is set directly (no texture), as a loaded image would leave it.
#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "image_fixtures.h"
#include "log_watch.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glimage.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "window_env.h"

struct GLImageTestAccess
{
    // The scroll-bar synchronisation a render runs before drawing.
    static void Sync(GLImage& Img)
    {
        Img.SyncViewFromScrollBars();
        Img.SyncScrollBarsFromView();
    }
};

namespace {

using json = nlohmann::json;
using View = std::tuple<double, double, double>;

class math : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Square pixels on a square screen unless a case says otherwise.
        Screen.Width = Screen.Height = 1000;
        ASSERT_TRUE(Img.Init());
        Img.SignalViewChanged.connect([this](double Z, double X, double Y) { Views.emplace_back(Z, X, Y); });
    }
    void TearDown() override
    {
        Img.Destroy();
        WindowTest::TearDown();
    }
    // An image of W x H "loaded" in the area (-0.5, 0.5)-(0.5, -0.5).
    void Fake(int W, int H, GLImage::ImageFitMode Mode)
    {
        Img.bImageLoaded = true;
        Img.ImageWidth = W;
        Img.ImageHeight = H;
        Img.FitMode = Mode;
        Img.LX1 = -0.5, Img.LY1 = 0.5, Img.LX2 = 0.5, Img.LY2 = -0.5;
    }
    struct Rect
    {
        double X1, Top, X2, Bottom;
    };
    Rect Drawn() const
    {
        Rect R{};
        Img.ComputeDrawRect(Img.LX1, Img.LY1, Img.LX2, Img.LY2, R.X1, R.Top, R.X2, R.Bottom);
        return R;
    }

    GLImage Img{5};
    std::vector<View> Views;
};

TEST_F(math, FitModesPlaceTheImage)
{
    struct Case
    {
        const char* What;
        int ScreenW, ScreenH, W, H;
        GLImage::ImageFitMode Mode;
        double Zoom;
        Rect Want;
        double MaxPanX, MaxPanY;
    };
    const Case Cases[] = {
        {"contain 2:1 in a square: full width, half height, centred", 1000, 1000, 200, 100, GLImage::FitContain, 1,
         {-0.5, 0.25, 0.5, -0.25}, 0, 0},
        {"cover 2:1 in a square: full height, twice the width, at the left edge", 1000, 1000, 200, 100,
         GLImage::FitCover, 1, {-0.5, 0.5, 1.5, -0.5}, 1, 0},
        {"stretch fills the area", 1000, 1000, 200, 100, GLImage::FitStretch, 1, {-0.5, 0.5, 0.5, -0.5}, 0, 0},
        {"unknown mode draws as stretch", 1000, 1000, 200, 100, GLImage::ImageFitMode(7), 1, {-0.5, 0.5, 0.5, -0.5},
         0, 0},
        {"contain in pixels: 2:1 screen, the square area is 2:1 in pixels", 2000, 1000, 200, 100,
         GLImage::FitContain, 1, {-0.5, 0.5, 0.5, -0.5}, 0, 0},
        {"contain 1:1 on a 2:1 screen: half the width", 2000, 1000, 100, 100, GLImage::FitContain, 1,
         {-0.25, 0.5, 0.25, -0.5}, 0, 0},
        {"stretch at zoom 2 overhangs by one area", 1000, 1000, 200, 100, GLImage::FitStretch, 2,
         {-0.5, 0.5, 1.5, -1.5}, 1, 1},
        {"zoom beyond the limit is drawn at 12", 1000, 1000, 1, 1, GLImage::FitStretch, 50, {-0.5, 0.5, 11.5, -11.5},
         11, 11},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Screen.Width = C.ScreenW, Screen.Height = C.ScreenH;
        Fake(C.W, C.H, C.Mode);
        Img.Zoom = C.Zoom;
        Img.PanX = Img.PanY = 0;
        const Rect R = Drawn();
        EXPECT_NEAR(R.X1, C.Want.X1, 1e-12);
        EXPECT_NEAR(R.Top, C.Want.Top, 1e-12);
        EXPECT_NEAR(R.X2, C.Want.X2, 1e-12);
        EXPECT_NEAR(R.Bottom, C.Want.Bottom, 1e-12);
        EXPECT_NEAR(Img.MaxPanX(), C.MaxPanX, 1e-12);
        EXPECT_NEAR(Img.MaxPanY(), C.MaxPanY, 1e-12);
    }
    // Pans shift a larger image and are clamped to the overhang.
    Fake(200, 100, GLImage::FitCover);
    Img.Zoom = 1;
    Img.PanX = 5, Img.PanY = 3;
    Img.ClampView();
    EXPECT_DOUBLE_EQ(Img.PanX, 1.0);
    EXPECT_DOUBLE_EQ(Img.PanY, 0.0);
    EXPECT_NEAR(Drawn().X1, -1.5, 1e-12);
    EXPECT_NEAR(Img.VisibleFracX(), 0.5, 1e-12);
    EXPECT_NEAR(Img.VisibleFracY(), 1.0, 1e-12);

    // No image, or an empty area: the rectangle as given, full view, no pans.
    Img.bImageLoaded = false;
    EXPECT_NEAR(Drawn().X2, 0.5, 1e-12);
    EXPECT_EQ(Img.MaxPanX(), 0.0);
    Img.bImageLoaded = true;
    Img.LX2 = Img.LX1;
    EXPECT_EQ(Img.VisibleFracX(), 1.0);
    EXPECT_EQ(Img.MaxPanY(), 0.0);
}

TEST_F(math, ZoomLimitsAnchorAndSignals)
{
    Fake(200, 100, GLImage::FitStretch);
    // The first view operation after construction always signals (the last values start at -1).
    Img.SetZoom(1.0);
    ASSERT_EQ(Views.size(), 1u);
    EXPECT_EQ(Views.back(), View(1, 0, 0));
    Img.SetZoom(1.0);
    Img.SetZoom(0.5); // clamped to 1: no change, no signal
    EXPECT_EQ(Views.size(), 1u);
    EXPECT_EQ(Img.Zoom, 1.0);
    Img.ZoomAt(20, 0.5, 0.5);
    EXPECT_EQ(Img.Zoom, 12.0);
    // ResetView signals even when nothing changes.
    Img.ResetView();
    const std::size_t Before = Views.size();
    Img.ResetView();
    EXPECT_EQ(Views.size(), Before + 1);
    EXPECT_EQ(Views.back(), View(1, 0, 0));

    // The wheel over the centre at zoom 1: 1.15, pans of half the overhang, centre fixed.
    Img.EventMouseClick(3, 0.0, 0.0);
    EXPECT_NEAR(Img.Zoom, 1.15, 1e-12);
    EXPECT_NEAR(Img.PanX, 0.075, 1e-12);
    EXPECT_NEAR(Img.PanY, 0.075, 1e-12);
    const Rect R = Drawn();
    EXPECT_NEAR(0.5 * (R.X1 + R.X2), 0.0, 1e-12);
    EXPECT_NEAR(0.5 * (R.Top + R.Bottom), 0.0, 1e-12);
    // Wheel down twice: back to 1 (clamped), pans 0.
    Img.EventMouseClick(4, 0.0, 0.0);
    Img.EventMouseClick(4, 0.0, 0.0);
    EXPECT_EQ(Img.Zoom, 1.0);
    EXPECT_EQ(Img.PanX, 0.0);

    // Anchored at a corner: the image point under it stays.
    Img.ZoomAt(4, 0.25, 0.75);
    const Rect Z = Drawn();
    EXPECT_NEAR(-0.5 + 0.25 * 1.0, Z.X1 + 0.25 * (Z.X2 - Z.X1), 1e-12);
    EXPECT_NEAR(0.5 - 0.75 * 1.0, Z.Top - 0.75 * (Z.Top - Z.Bottom), 1e-12);

    // A wheel outside the area, or with the wheel zoom off, changes nothing and the base's
    // click handling does not run.
    tarvik_test::LogWatch Watch;
    const double Zoom = Img.Zoom;
    Img.EventMouseClick(3, 0.9, 0.0);
    Img.bEnableWheelZoom = false;
    Img.EventMouseClick(3, 0.0, 0.0);
    EXPECT_EQ(Img.Zoom, Zoom);
    EXPECT_TRUE(Watch.Lines().empty());
}

TEST_F(math, DragPansWithThePointer)
{
    Fake(200, 100, GLImage::FitStretch);
    Img.SetZoom(2.0); // half the image visible each way
    Img.PanX = 0.5, Img.PanY = 0.5;
    Img.EventMouseClick(0, 0.0, 0.0);
    // Held and moved left and up by 0.1: the image follows, each pan by 0.1 x the visible half.
    Pointer.pButton[0] = true;
    Pointer.X3D = -0.1, Pointer.Y3D = 0.1;
    Img.MouseProcessing();
    EXPECT_NEAR(Img.PanX, 0.55, 1e-12);
    EXPECT_NEAR(Img.PanY, 0.55, 1e-12);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_EQ(Views.back(), View(2.0, Img.PanX, Img.PanY));
    // Released: the drag ends and further motion pans nothing.
    Pointer.pButton[0] = false;
    Img.MouseProcessing();
    Pointer.pButton[0] = true;
    Pointer.X3D = -0.5;
    Img.MouseProcessing();
    EXPECT_NEAR(Img.PanX, 0.55, 1e-12);
    // Without drag panning a click starts nothing.
    Img.bEnableDragPan = false;
    Img.EventMouseClick(0, 0.0, 0.0);
    Pointer.X3D = 0.3;
    Img.MouseProcessing();
    EXPECT_NEAR(Img.PanX, 0.55, 1e-12);
}

TEST_F(math, EverySlotGetsTheSameValues)
{
    Fake(200, 100, GLImage::FitStretch);
    std::vector<View> Second;
    // The first slot moves the view; the second still gets what was emitted.
    bool bOnce = true;
    GLImage Other(6);
    ASSERT_TRUE(Other.Init());
    Other.bImageLoaded = true, Other.ImageWidth = 10, Other.ImageHeight = 10;
    Other.LX1 = -0.5, Other.LY1 = 0.5, Other.LX2 = 0.5, Other.LY2 = -0.5;
    Other.SignalViewChanged.connect([&](double, double, double) {
        if (bOnce) {
            bOnce = false;
            Other.SetZoom(5.0);
        }
    });
    Other.SignalViewChanged.connect([&](double Z, double X, double Y) { Second.emplace_back(Z, X, Y); });
    Other.SetZoom(2.0);
    ASSERT_GE(Second.size(), 1u);
    EXPECT_EQ(std::get<0>(Second.back()), 2.0);
    Other.Destroy();
}

TEST_F(math, ScrollBarsFollowAndLead)
{
    Fake(200, 100, GLImage::FitStretch);
    GLScrollBarH H(21);
    GLScrollBarV V(22);
    Img.AttachScrollBars(&H, &V);
    EXPECT_EQ(Views.size(), 1u);
    // Stretch at zoom 1: whole view.
    EXPECT_DOUBLE_EQ(H.ThumbRatio, 1.0);
    EXPECT_DOUBLE_EQ(H.PageStep, 0.9);
    EXPECT_DOUBLE_EQ(H.Value, 0.0);
    EXPECT_DOUBLE_EQ(V.Value, 1.0);

    Img.SetZoom(2.0); // overhang 1 each way, view half
    Img.PanX = 0.5, Img.PanY = 0.25;
    Img.SetZoom(2.0); // syncs the bars
    EXPECT_DOUBLE_EQ(H.ThumbRatio, 0.5);
    EXPECT_DOUBLE_EQ(H.PageStep, 0.45);
    EXPECT_DOUBLE_EQ(H.Value, 0.5);
    EXPECT_DOUBLE_EQ(V.Value, 0.75);

    // A dragged bar drives the pan and is not overwritten; released, the view writes it.
    H.bDragging = true;
    H.Value = 0.8;
    V.bLeftDown = true;
    V.Value = 0.0;
    GLImageTestAccess::Sync(Img);
    EXPECT_NEAR(Img.PanX, 0.8, 1e-12);
    EXPECT_NEAR(Img.PanY, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(H.Value, 0.8);
    H.bDragging = false;
    V.bLeftDown = false;
    Img.PanX = 0.1;
    GLImageTestAccess::Sync(Img);
    EXPECT_NEAR(H.Value, 0.1, 1e-12);
    EXPECT_NEAR(V.Value, 0.0, 1e-12);
}

TEST_F(math, RenderMappingAndMiniMap)
{
    Fake(200, 100, GLImage::FitCover); // drawn 2 wide, 1 high
    Img.PanX = 0.5;
    double RX1, RT, RX2, RB;
    float U1, VT, U2, VB;
    Img.BuildRenderMapping(-0.5, 0.5, 0.5, -0.5, RX1, RT, RX2, RB, U1, VT, U2, VB);
    EXPECT_NEAR(RX1, -1.0, 1e-12);
    EXPECT_FLOAT_EQ(U1, 0.25f);
    EXPECT_FLOAT_EQ(U2, 0.75f);
    EXPECT_FLOAT_EQ(VT, 0.0f);
    EXPECT_FLOAT_EQ(VB, 1.0f);
    // Zoomed 2x in stretch with pans: a quarter of the texture each way.
    Fake(200, 100, GLImage::FitStretch);
    Img.Zoom = 2, Img.PanX = 0.5, Img.PanY = 1.0;
    Img.BuildRenderMapping(-0.5, 0.5, 0.5, -0.5, RX1, RT, RX2, RB, U1, VT, U2, VB);
    EXPECT_FLOAT_EQ(U1, 0.25f);
    EXPECT_FLOAT_EQ(U2, 0.75f);
    EXPECT_FLOAT_EQ(VT, 0.5f);
    EXPECT_FLOAT_EQ(VB, 1.0f);

    // Minimap: 0.24 of the shorter side, 2:1 so half as high, in the bottom-right corner, the
    // gap 8 px over the 1000-px screen (half the configured pixels).
    GLImage::MiniMapRects M;
    EXPECT_FALSE(Img.ComputeMiniMap(-0.5, 0.5, 0.5, -0.5, M));
    Img.bShowMiniMap = true;
    ASSERT_TRUE(Img.ComputeMiniMap(-0.5, 0.5, 0.5, -0.5, M));
    EXPECT_NEAR(M.X2, 0.5 - 0.008, 1e-12);
    EXPECT_NEAR(M.X1, 0.5 - 0.008 - 0.24, 1e-12);
    EXPECT_NEAR(M.YBottom, -0.5 + 0.008, 1e-12);
    EXPECT_NEAR(M.YTop, -0.5 + 0.008 + 0.12, 1e-12);
    ASSERT_TRUE(M.bView);
    EXPECT_NEAR(M.VX1, M.X1 + 0.25 * 0.24, 1e-6);
    EXPECT_NEAR(M.VX2, M.X1 + 0.75 * 0.24, 1e-6);
    EXPECT_NEAR(M.VYTop, M.YTop - 0.5 * 0.12, 1e-6);
    EXPECT_NEAR(M.VYBottom, M.YBottom, 1e-6);
    // In a tiny area it moves inside the left and top edges.
    Img.ImageWidth = 100, Img.ImageHeight = 100;
    Img.MiniMapSizeFrac = 5; // clamped to 0.9
    ASSERT_TRUE(Img.ComputeMiniMap(-0.01, 0.01, 0.01, -0.01, M));
    EXPECT_NEAR(M.X1, -0.01 + 0.008, 1e-12);
    EXPECT_NEAR(M.YTop, 0.01 - 0.008, 1e-12);
}

TEST_F(math, KeysFollowTheirTable)
{
    Fake(200, 100, GLImage::FitStretch);
    std::vector<int> Steps;
    Img.SignalNavigateRelative.connect([&](int D) { Steps.push_back(D); });
    Img.bHasFocus = true;
    using namespace sdl_compat;
    struct Case
    {
        int Key;
        bool bCtrl, bAlt, bConsumed;
    };
    const Case Cases[] = {
        {SDLK_LEFT, false, false, true}, {SDLK_RIGHT, false, false, true}, {SDLK_M, false, false, true},
        {SDLK_1, false, false, true},    {SDLK_2, false, false, true},     {SDLK_3, false, false, true},
        {SDLK_R, false, false, true},    {SDLK_HOME, false, false, true},  {SDLK_0, true, false, true},
        {SDLK_KP_0, true, false, true},  {SDLK_R, true, false, false},     {SDLK_0, false, false, false},
        {SDLK_LEFT, false, true, false}, {SDLK_UP, false, false, false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Img.HandleGlobalKey(C.Key, false, C.bCtrl, C.bAlt), C.bConsumed) << std::hex << C.Key;
    EXPECT_EQ(Steps, (std::vector<int>{-1, 1}));
    EXPECT_EQ(Img.FitMode, GLImage::FitCover);
    EXPECT_TRUE(Img.bShowMiniMap);
    // A fit key neither clamps nor signals.
    Views.clear();
    Img.Zoom = 2, Img.PanX = 0.9;
    Img.HandleGlobalKey(SDLK_2, false, false, false);
    EXPECT_EQ(Img.PanX, 0.9);
    EXPECT_TRUE(Views.empty());
    // M is left alone when the toggle is off; nothing is taken without focus.
    Img.bEnableMiniMapToggle = false;
    EXPECT_FALSE(Img.HandleGlobalKey(SDLK_M, false, false, false));
    Img.bHasFocus = false;
    EXPECT_FALSE(Img.HandleGlobalKey(SDLK_LEFT, false, false, false));
}

TEST_F(math, SavedStateRoundTripsAndClamps)
{
    json J;
    Fake(200, 100, GLImage::FitCover);
    Img.Zoom = 2.5, Img.PanX = 0.25, Img.PanY = 0.5, Img.bShowMiniMap = true;
    Img.SerializeExtraState(J);
    EXPECT_EQ(J, (json{{"zoom", 2.5}, {"pan_x", 0.25}, {"pan_y", 0.5}, {"fit_mode", 2}, {"show_minimap", true}}));
    EXPECT_STREQ(Img.GetStateType(), "image");

    // Before any image: zoom kept, pans clamped to 0; fit 7 stored as 7; a string flag ignored.
    GLImage Fresh(7);
    ASSERT_TRUE(Fresh.Init());
    Fresh.ApplyExtraState(json{{"zoom", 3}, {"pan_x", 0.2}, {"fit_mode", 7}, {"show_minimap", "yes"}});
    EXPECT_EQ(Fresh.Zoom, 3.0);
    EXPECT_EQ(Fresh.PanX, 0.0);
    EXPECT_EQ(int(Fresh.FitMode), 7);
    EXPECT_FALSE(Fresh.bShowMiniMap);

    // Integers of every JSON type, huge and negative, without undefined narrowing.
    const std::vector<std::pair<json, int>> Fits = {
        {json(1e300), INT_MAX}, {json(-1e300), INT_MIN}, {json(2.9), 2},     {json(-2.9), -2},
        {json(true), 1},        {json(false), 0},        {json(UINT64_MAX), INT_MAX}, {json(INT64_MIN), INT_MIN},
    };
    for (const auto& [Value, Want] : Fits) {
        Fresh.ApplyExtraState(json{{"fit_mode", Value}});
        EXPECT_EQ(int(Fresh.FitMode), Want) << Value;
    }
    // Other types and null leave every field alone; a huge zoom is clamped.
    Fresh.ApplyExtraState(json{{"fit_mode", nullptr}, {"zoom", "3"}, {"pan_y", json::array()}});
    EXPECT_EQ(int(Fresh.FitMode), INT_MIN);
    EXPECT_EQ(Fresh.Zoom, 3.0);
    Fresh.ApplyExtraState(json{{"zoom", 1e300}});
    EXPECT_EQ(Fresh.Zoom, 12.0);
    Fresh.ApplyExtraState(json::array());
    Fresh.Destroy();
}

TEST_F(math, FailedLoadsLeaveNoImage)
{
    tarvik_test::TempDir Dir;
    const image_test::Fixtures Files(Dir);
    tarvik_test::LogWatch Watch;
    EXPECT_FALSE(Img.SetImage(""));
    EXPECT_FALSE(Img.bImageLoaded);
    EXPECT_TRUE(Watch.Lines().empty());
    EXPECT_FALSE(Img.SetImage(Files.Broken));
    EXPECT_FALSE(Img.bImageLoaded);
    EXPECT_EQ(Img.ImageTexID, 0u);
    EXPECT_TRUE(Img.sImagePath.empty());
    const auto Lines = Watch.Lines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].rfind("<Error> GLImage::SetImage() - Could not load image '" + Files.Broken + "' (", 0), 0u)
        << Lines[0];
    EXPECT_EQ(Lines[0].back(), ')');
    EXPECT_GT(Lines[0].size(), 60u + Files.Broken.size()) << "the decoder's reason is missing: " << Lines[0];
}

} // namespace
