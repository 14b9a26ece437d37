// GLViewport's frame on a headless context with the shell's renderer, read back: placement in
// the host window, a rectangle half off-screen, an occluded viewport, a listener replacing the
// scene, the tetrahedron's corners where the frame's camera projects them, Debian's box.obj
// inside its projected outline with the OBJ counters in the frame-rate text, a synthetic map
// with units off (terrain and water), the frame-rate counters on a fake clock, the border and
// the GL state a frame leaves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/tarvik.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "text_env.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"
#include "viewport/glviewport.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kFrSize = 256;
// The test that loads this model asserts success, so a machine without the file at this path fails
// that test instead of skipping it.
const char* const kFrBoxObj = "/usr/share/assimp/models/OBJ/box.obj";

// Clock value in milliseconds that the tests move by hand. It is a global and outlives a single
// test, so SetUp puts it back to 1000 before each one.
std::uint64_t gFrTicks = 1000;
std::uint64_t FrFakeTicks()
{
    return gFrTicks;
}

class FrTarvik : public Tarvik
{
public:
    GLWindow* GetWindow(std::uint64_t) const override { return nullptr; }
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override { return {}; }
    std::vector<std::uint64_t> GetWindowIds() const override { return {}; }
    void FocusChildWindow(std::uint64_t, GLChildWindow*) override {}
    void ClearWindowFocus() override {}
    GLWindow* GetFocusedWindow() const override { return nullptr; }
    bool ActivateWindow(std::uint64_t, bool, bool, bool) override { return false; }
    bool IsAWindowAboveCoordinate(std::uint64_t) const override { return false; }
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t, double, double, double, double, bool) const override
    {
        // Counted even though the query is const, which is why Queries is mutable. The total shows
        // whether the viewport asked at all, not only what it did with the answer.
        ++Queries;
        return bOccluded;
    }
    void EmitWindowEvent(WindowEvent) override {}
    void AdoptWindow(std::uint64_t, GLWindow*) override {}

    bool bOccluded = false;
    mutable int Queries = 0;
};

// A 2D point in pixels, with fractions kept so that projected corners are not rounded before the
// outline is built.
struct FrPoint
{
    double X, Y;
};

// The convex hull of Points, counter-clockwise (monotone chain).
std::vector<FrPoint> FrConvexHull(std::vector<FrPoint> Points)
{
    // The chain walk needs the points from left to right, with ties in X ordered by Y. Without
    // that order the popping below would discard true corners.
    std::sort(Points.begin(), Points.end(), [](const FrPoint& A, const FrPoint& B) {
        return A.X < B.X || (A.X == B.X && A.Y < B.Y);
    });
    // Positive when O, A, B turn left: for (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1. Zero means
    // the three lie on one line.
    const auto Cross = [](const FrPoint& O, const FrPoint& A, const FrPoint& B) {
        return (A.X - O.X) * (B.Y - O.Y) - (A.Y - O.Y) * (B.X - O.X);
    };
    // Room for the lower and the upper chain together, so the writes through K need no bounds
    // check. The surplus is cut off at the end.
    std::vector<FrPoint> Hull(2 * Points.size());
    std::size_t K = 0;
    for (const FrPoint& P : Points) {
        // Comparing with <= 0 also pops points on a straight edge and repeated points, so the hull
        // keeps real corners only and has no edge of zero length, which FrHullDepth divides by.
        while (K >= 2 && Cross(Hull[K - 2], Hull[K - 1], P) <= 0)
            --K;
        Hull[K++] = P;
    }
    // The way back along the upper side. The last sorted point already ends the lower chain, so
    // the first index visited is size() - 2. Lower = K + 1 keeps the pops from eating into the
    // finished lower chain.
    for (std::size_t I = Points.size() - 1, Lower = K + 1; I-- > 0;) {
        while (K >= Lower && Cross(Hull[K - 2], Hull[K - 1], Points[I]) <= 0)
            --K;
        Hull[K++] = Points[I];
    }
    // The upper chain ends by pushing the starting point a second time, so the last entry is
    // dropped.
    Hull.resize(K - 1);
    return Hull;
}

// Distance from P to the hull's outline, positive inside.
double FrHullDepth(const std::vector<FrPoint>& Hull, const FrPoint& P)
{
    // Takes the smallest signed distance to the edge lines. In the square (0,0) to (4,4) the point
    // (1,2) is 2, 3, 2 and 1 away from the four edges, so its depth is 1. Beyond a corner the
    // result is the distance to a line, not to the corner: (-3,-4) gives -4, although the corner
    // is 5 away.
    double Depth = 1e30;
    for (std::size_t I = 0; I < Hull.size(); ++I) {
        const FrPoint& A = Hull[I];
        const FrPoint& B = Hull[(I + 1) % Hull.size()];
        const double Ex = B.X - A.X, Ey = B.Y - A.Y;
        // The cross product of edge and offset, divided by the edge length, is the distance to the
        // edge's line. Its sign is positive on the left, which is inside only because FrConvexHull
        // returns its corners counter-clockwise.
        Depth = std::min(Depth, (Ex * (P.Y - A.Y) - Ey * (P.X - A.X)) / std::hypot(Ex, Ey));
    }
    return Depth;
}

class frame : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body but still run TearDown.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kFrSize;
        Screen.Height = kFrSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        Root.pTarvik = &App;
        // The core is filled in completely before it is published through the global, and the
        // renderer and viewport are initialised after that.
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Renderer.SetTargetSize(kFrSize, kFrSize);
        gFrTicks = 1000;
        sdl_compat::SetTickSource(&FrFakeTicks);
        Host.WindowID = 7;
        Host.bHasTitleBar = false;
        Host.bInsetChildContentByBorder = false;
        // The host spans the whole target, and the viewport's 0 ... 1 placement spans the host, so
        // tests that pass no rectangle start from the full 256 x 256 pixels.
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        ASSERT_TRUE(View.Init());
        View.pParentGLWindow = &Host;
        View.SX1 = View.SY1 = 0.0;
        View.SX2 = View.SY2 = 1.0;
        // Border and navigation widget would add pixels of their own to the ones the tests
        // compare. The border test turns its part back on.
        View.bHasBorder = false;
        View.bShowNavWidget = false;
        View.bUseRainbowTexture = false;
        View.pBackColor->R = 0.0f, View.pBackColor->G = 0.0f, View.pBackColor->B = 1.0f, View.pBackColor->Alpha = 1.0f;
        ClearScreen();
    }
    void TearDown() override
    {
        // The viewport goes first, then the renderer, both while the global core pointer and the
        // context still exist. The pointer is cleared last because Root dies with the fixture.
        View.Destroy();
        sdl_compat::SetTickSource(nullptr);
        Renderer.Destroy();
        p = nullptr;
    }
    void ClearScreen()
    {
        GL.Bind();
        // glClear respects the scissor box, and a drawn frame leaves the scissor test on. Without
        // this line a second clear within one test could miss part of the target.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Compares each colour channel on its own and ignores alpha. A tolerance of 0 asks for the
    // exact colour.
    static bool Near(const RGBA8& P, int R, int G, int B, int Tol)
    {
        return std::abs(P.R - R) <= Tol && std::abs(P.G - G) <= Tol && std::abs(P.B - B) <= Tol;
    }

    text_test::AssetsRoot Assets;
    // Members are built in this order and destroyed in reverse, so the context exists before the
    // renderer and viewport and outlives them both.
    tarvik_test::HeadlessGL GL{3, 3, kFrSize, kFrSize};
    GLRend Renderer;
    CoreSDL Screen;
    FrTarvik App;
    Core Root;
    GLWindow Host;
    GLViewport View;
};

} // namespace

// Uses the Render overload without a rectangle, which works out the placement from the host and
// records it in LX1 ... LY2.
TEST_F(frame, PlacementFollowsTheHostWindowsContentArea)
{
    struct Case
    {
        bool bTitle, bInset;
        double SX1, SY1, SX2, SY2;
        double Left, Top, Right, Bottom;
    };
    // Host from (-0.5, 0.5) to (0.5, -0.5); border 20 px on 256 px: inset 20 / 256 / 2 ... as
    // the content rule gives it, title bar 0.06; left and right, clear of the frame's inner
    // half (10 px), as the title and status bars are.
    const double I = 0.5 * 20.0 / kFrSize;
    const Case Cases[] = {
        {false, false, 0, 0, 1, 1, -0.5, 0.5, 0.5, -0.5},
        {false, true, 0, 0, 1, 1, -0.5 + 2 * I, 0.5 - I, 0.5 - 2 * I, -0.5 + I},
        {true, false, 0, 0, 1, 1, -0.5, 0.5 - 0.06, 0.5, -0.5},
        {false, false, 0.5, 0.5, 1, 1, 0.0, 0.0, 0.5, -0.5},
    };
    for (const Case& C : Cases) {
        Host.X1 = -0.5, Host.Y1 = 0.5, Host.X2 = 0.5, Host.Y2 = -0.5;
        Host.BorderWidth = 20.0;
        Host.bHasTitleBar = C.bTitle;
        Host.TitleBarHeight = 0.06;
        Host.bInsetChildContentByBorder = C.bInset;
        View.SX1 = C.SX1, View.SY1 = C.SY1, View.SX2 = C.SX2, View.SY2 = C.SY2;
        // A value no placement can give, so that a result left from the case before cannot pass
        // for a new one.
        View.LX1 = View.LY1 = View.LX2 = View.LY2 = 9.0;
        View.Render(0.0, 0.0);
        EXPECT_NEAR(View.LX1, C.Left, 1e-12) << C.bTitle << C.bInset << C.SX1;
        EXPECT_NEAR(View.LY1, C.Top, 1e-12) << C.bTitle << C.bInset << C.SX1;
        EXPECT_NEAR(View.LX2, C.Right, 1e-12) << C.bTitle << C.bInset << C.SX1;
        EXPECT_NEAR(View.LY2, C.Bottom, 1e-12) << C.bTitle << C.bInset << C.SX1;
    }
    // An empty content area draws no frame and records nothing.
    View.SX1 = 0.5, View.SX2 = 0.5;
    // With SX1 equal to SX2 the width is zero. The marker surviving the call shows that the
    // rectangle was not recorded.
    View.LX1 = 9.0;
    View.Render(0.0, 0.0);
    EXPECT_EQ(View.LX1, 9.0);
}

// The rectangle runs from x = 0 to 2 while the target ends at 1, so only columns 128 ... 255 can
// be drawn.
TEST_F(frame, RightHalfOffScreenClearsOnlyTheOnScreenPart)
{
    View.bRenderDemoTetrahedron = false;
    View.bShowPerfOverlay = false;
    View.Render(0.0, 1.0, 2.0, -1.0, 0.0, 0.0);
    const std::vector<RGBA8> All = GL.ReadAll();
    // Rows near both ends and in the middle. Column 126 must still be black, and columns 129 and
    // 255 must be blue.
    for (int Y : {2, kFrSize / 2, kFrSize - 3}) {
        EXPECT_TRUE(Near(All[Y * kFrSize + kFrSize / 2 - 2], 0, 0, 0, 0)) << Y;
        EXPECT_TRUE(Near(All[Y * kFrSize + kFrSize / 2 + 1], 0, 0, 255, 0)) << Y;
        EXPECT_TRUE(Near(All[Y * kFrSize + kFrSize - 1], 0, 0, 255, 0)) << Y;
    }
    // The camera describes the clipped part: it starts at pixel 128 and is 128 wide, not the 256
    // of the requested rectangle.
    const SceneCamera& Cam = View.GetFrameCamera();
    EXPECT_EQ(Cam.ViewportX(), kFrSize / 2);
    EXPECT_EQ(Cam.ViewportWidth(), kFrSize / 2);
    EXPECT_EQ(Cam.ViewportHeight(), kFrSize);
}

TEST_F(frame, OccludedOrOffScreenViewportDrawsNothingAndKeepsState)
{
    struct Case
    {
        const char* Name;
        bool bOccluded;
        double X1, Y1, X2, Y2;
    };
    const Case Cases[] = {
        {"occluded", true, -1, 1, 1, -1},
        {"off screen", false, 1.2, 1, 2, -1},
        {"empty", false, 0.5, 1, 0.5, -1},
    };
    for (const Case& C : Cases) {
        ClearScreen();
        App.bOccluded = C.bOccluded;
        // Values a full frame on this target would not use, so any state change made before the
        // early return would show in the queries below.
        glViewport(3, 4, 50, 60);
        glScissor(5, 6, 70, 80);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        View.Render(C.X1, C.Y1, C.X2, C.Y2, 0.0, 0.0);
        GLint Vp[4], Sc[4];
        glGetIntegerv(GL_VIEWPORT, Vp);
        glGetIntegerv(GL_SCISSOR_BOX, Sc);
        EXPECT_EQ(Vp[0], 3) << C.Name;
        EXPECT_EQ(Vp[2], 50) << C.Name;
        EXPECT_EQ(Sc[2], 70) << C.Name;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << C.Name;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << C.Name;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << C.Name;
        glDisable(GL_BLEND);
        GL.Bind();
        for (const RGBA8& P : GL.ReadAll())
            ASSERT_TRUE(Near(P, 0, 0, 0, 0)) << C.Name;
    }
    // One query over three cases: the rectangles that are empty or off the screen are turned away
    // without asking the application.
    EXPECT_EQ(App.Queries, 1);
}

// The rectangle is 1.5 of 2 units in each direction, so 1.5 / 2 * 256 = 192 pixels, and 4500 ms
// reach the listener as 4.5 seconds. The second listener stores a negative width, which shows that
// both are called, in the order they were connected.
TEST_F(frame, ListenerReplacesTheSceneAndGetsThePixelSize)
{
    View.bShowPerfOverlay = false;
    std::vector<std::vector<double>> Calls;
    View.SignalRenderViewport.connect([&](int W, int H, double T) { Calls.push_back({double(W), double(H), T}); });
    View.SignalRenderViewport.connect([&](int W, int, double) { Calls.push_back({-double(W)}); });
    gFrTicks = 4500;
    View.Render(-1.0, 0.5, 0.5, -1.0, 0.0, 0.0);
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0][0], 192.0);
    EXPECT_EQ(Calls[0][1], 192.0);
    EXPECT_DOUBLE_EQ(Calls[0][2], 4.5);
    EXPECT_EQ(Calls[1][0], -192.0);
    // The tetrahedron stays undrawn: the whole rectangle keeps the clear colour.
    const std::vector<RGBA8> All = GL.ReadAll();
    // Rows read back count from the bottom, so this rectangle in the lower left corner of the
    // target starts at index 0 both ways.
    for (int Y = 0; Y < 192; Y += 7)
        for (int X = 0; X < 192; X += 7)
            ASSERT_TRUE(Near(All[Y * kFrSize + X], 0, 0, 255, 0)) << X << "," << Y;
}

TEST_F(frame, TetrahedronCornersAtTheCamerasProjectedPixels)
{
    View.bShowPerfOverlay = false;
    View.OrbitPitchDeg = 0.0, View.OrbitYawDeg = 0.0;
    gFrTicks = 0; // T = 0: no spin
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    const std::vector<RGBA8> All = GL.ReadAll();
    struct Corner
    {
        Vec3D P;
        double R, G, B;
    };
    // Alternate corners of a cube, each with its own colour, which the faces blend between.
    const Corner A{{0.95, 0.95, 0.95}, 1.0, 0.2, 0.2}, B{{-0.95, -0.95, 0.95}, 0.98, 0.86, 0.18},
        C{{-0.95, 0.95, -0.95}, 0.2, 0.98, 0.4}, D{{0.95, -0.95, -0.95}, 0.28, 0.62, 1.0};
    // Points near each corner on a face that looks at the camera (ABC and ABD).
    struct Probe
    {
        const char* Name;
        const Corner *Main, *O1, *O2;
    };
    const Probe Probes[] = {{"A", &A, &B, &C}, {"B", &B, &A, &C}, {"C", &C, &A, &B}, {"D", &D, &A, &B}};
    for (const Probe& Pr : Probes) {
        // The weights add up to 1 and put the sample inside the face, close to its main corner.
        // The corner itself lies on the outline, where the pixel could belong to the background.
        const double W0 = 0.8, W1 = 0.1, W2 = 0.1;
        const Vec3D World(W0 * Pr.Main->P.X + W1 * Pr.O1->P.X + W2 * Pr.O2->P.X,
                          W0 * Pr.Main->P.Y + W1 * Pr.O1->P.Y + W2 * Pr.O2->P.Y,
                          W0 * Pr.Main->P.Z + W1 * Pr.O1->P.Z + W2 * Pr.O2->P.Z);
        Vec3D Px;
        ASSERT_TRUE(View.GetFrameCamera().WorldToPixel(World, Px)) << Pr.Name;
        const int X = int(std::floor(Px.X)), Y = int(std::floor(Px.Y));
        ASSERT_TRUE(X >= 0 && X < kFrSize && Y >= 0 && Y < kFrSize) << Pr.Name;
        // The projected row indexes the read-back directly, so both count from the bottom.
        const RGBA8 Got = All[Y * kFrSize + X];
        // The same weights blend the corner colours. For A the red is 255 * (0.8 * 1.0 + 0.1 *
        // 0.98 + 0.1 * 0.2) = 234, and green and blue come to 87 and 55. The tolerance of 14
        // leaves room for the pixel's centre not being the exact sample point.
        const int R = int(255 * (W0 * Pr.Main->R + W1 * Pr.O1->R + W2 * Pr.O2->R));
        const int G = int(255 * (W0 * Pr.Main->G + W1 * Pr.O1->G + W2 * Pr.O2->G));
        const int Bl = int(255 * (W0 * Pr.Main->B + W1 * Pr.O1->B + W2 * Pr.O2->B));
        EXPECT_TRUE(Near(Got, R, G, Bl, 14)) << Pr.Name << " " << Got << " want " << R << "," << G << "," << Bl;
    }
    // Outside the tetrahedron the clear colour.
    EXPECT_TRUE(Near(All[2 * kFrSize + 2], 0, 0, 255, 0));
}

TEST_F(frame, ObjBoxInsideItsProjectedOutlineWithItsCountersInTheText)
{
    ASSERT_TRUE(View.LoadOBJModel(kFrBoxObj)) << View.GetOBJLoadError();
    View.bAutoRotateOBJ = false;
    View.OrbitYawDeg = 30.0, View.OrbitPitchDeg = 25.0;
    View.CameraDistance = 6.0;
    View.bShowPerfOverlay = false;
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // Kept as the reference for the second render, which differs only in having its text on.
    const std::vector<RGBA8> Plain = GL.ReadAll();
    // One object of six quads: one draw of 36 indices, nothing culled.
    EXPECT_EQ(View.OBJModelRenderer.GetLastDrawCalls(), 1);
    EXPECT_EQ(View.OBJModelRenderer.GetLastVisibleMeshes(), 1);
    EXPECT_EQ(View.OBJModelRenderer.GetLastCulledMeshes(), 0);
    // Six quads of two triangles with three indices each make 36.
    EXPECT_EQ(View.OBJModelRenderer.GetLastDrawnIndices(), 36u);

    // The model is fitted into the cube -1 ... 1: its corners through the frame's camera
    // outline what the frame drew.
    std::vector<FrPoint> Corners;
    for (int I = 0; I < 8; ++I) {
        Vec3D Px;
        ASSERT_TRUE(View.GetFrameCamera().WorldToPixel(
            Vec3D(I & 1 ? 1.0 : -1.0, I & 2 ? 1.0 : -1.0, I & 4 ? 1.0 : -1.0), Px));
        Corners.push_back({Px.X, Px.Y});
    }
    const std::vector<FrPoint> Hull = FrConvexHull(Corners);
    ASSERT_GE(Hull.size(), 4u);
    int Inside = 0, Outside = 0;
    for (int Y = 0; Y < kFrSize; Y += 3)
        for (int X = 0; X < kFrSize; X += 3) {
            // Measured at the pixel's centre. Pixels within 1.5 px of the outline are not judged,
            // as either colour may be right there.
            const double Depth = FrHullDepth(Hull, {X + 0.5, Y + 0.5});
            const RGBA8 Got = Plain[Y * kFrSize + X];
            if (Depth > 1.5) {
                ++Inside;
                ASSERT_FALSE(Near(Got, 0, 0, 255, 30)) << X << "," << Y << " " << Got;
            } else if (Depth < -1.5) {
                ++Outside;
                ASSERT_TRUE(Near(Got, 0, 0, 255, 0)) << X << "," << Y << " " << Got;
            }
        }
    // The grid has 86 * 86 = 7396 samples. These minimums keep the test from passing with a hull
    // so small or so large that one side was hardly checked.
    EXPECT_GT(Inside, 500);
    EXPECT_GT(Outside, 2000);

    // The same frame with its text: one line with the counters of that render, which changes
    // the frame's pixels inside its ink only.
    struct Seen
    {
        std::vector<std::string> Texts;
        TTF::DrawnRun Last;
    } Runs;
    // The observer is a plain function with a user pointer, so the lambda captures nothing and
    // reaches Runs through User.
    TTF::SetDrawObserver(
        [](void* User, const TTF::DrawnRun& Run) {
            auto& S = *static_cast<Seen*>(User);
            S.Texts.push_back(Run.Text);
            S.Last = Run;
        },
        &Runs);
    View.bShowPerfOverlay = true;
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // Detached before Runs goes out of scope, since the observer holds its address.
    TTF::SetDrawObserver(nullptr, nullptr);
    // Exactly one run of text is expected. The rate is still 0.0 because this is the first frame
    // counted.
    ASSERT_EQ(Runs.Texts, (std::vector<std::string>{"FPS 0.0 | draw 1 | vis 1 | culled 0 | idx 36"}));
    // 10 px from the left edge, its top within the upper 14 px.
    EXPECT_GE(Runs.Last.Left, 10.0f);
    EXPECT_LT(Runs.Last.Left, 14.0f);
    EXPECT_LT(Runs.Last.Top, 14.0f);
    const std::vector<RGBA8> WithText = GL.ReadAll();
    int Changed = 0;
    for (int Y = 0; Y < kFrSize; ++Y)
        for (int X = 0; X < kFrSize; ++X) {
            // The observer counts rows from the top.
            const double Row = kFrSize - 1 - Y + 0.5, Col = X + 0.5;
            // One pixel of margin around the reported ink allows for soft glyph edges.
            const bool bInInk = Col > Runs.Last.Left - 1 && Col < Runs.Last.Right + 1 && Row > Runs.Last.Top - 1 &&
                                Row < Runs.Last.Bottom + 1;
            const bool bSame = WithText[Y * kFrSize + X] == Plain[Y * kFrSize + X];
            if (!bInInk)
                ASSERT_TRUE(bSame) << X << "," << Y;
            Changed += !bSame;
        }
    // Shows that the text really reached the target. The check outside the ink would also hold if
    // nothing had been drawn.
    EXPECT_GT(Changed, 100);
    View.ClearOBJModel();
}

// One combination of the map's own water plane, the force switch, the drawing switch and the water
// level. bTinted is the expected result: water appears only with drawing on, a plane present or
// forced, and a level strictly between the lowest and highest heights.
struct FrWaterCase
{
    const char* Name;
    bool bWaterPlane, bForce, bRenderWater;
    float Level;
    bool bTinted;
};

TEST_F(frame, MapWithUnitsOffDrawsItsTerrainAndItsWaterInsideTheHeightRange)
{
    tarvik_test::TempDir Dir{"tarvik-viewport-frame"};
    // A flat red map at the lowest height of -50 ... 200; water level 0 lies inside.
    const FrWaterCase Cases[] = {
        {"water plane", true, false, true, 0.0f, true},
        {"water drawing off", true, false, false, 0.0f, false},
        {"level at the lowest height", true, false, true, -50.0f, false},
        {"level at the highest height", true, false, true, 200.0f, false},
        {"no water plane", false, false, true, 0.0f, false},
        {"no water plane, forced", false, true, true, 0.0f, true},
    };
    // Water (0.08, 0.46, 0.82) at alpha 0.34 over the fully lit red minimap.
    const auto Over = [](double Top, double Under) { return int(std::lround((Top * 0.34 + Under * 0.66) * 255.0)); };
    // Works out to (175, 40, 71). Red, for example, is (0.08 * 0.34 + 1.0 * 0.66) * 255 = 175.2.
    const int TintR = Over(0.08, 1.0), TintG = Over(0.46, 0.0), TintB = Over(0.82, 0.0);
    for (const FrWaterCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        spring_test::TestMapSpec Spec;
        Spec.MinHeight = -50.0f;
        Spec.MaxHeight = 200.0f;
        Spec.bWaterPlane = C.bWaterPlane;
        // The map is loaded anew for each case, so the level and switches set below start from a
        // fresh load rather than from the case before.
        ASSERT_TRUE(View.LoadSpringMap(spring_test::WriteTestMap(Dir.Path(), C.bWaterPlane ? "wet" : "dry", Spec)))
            << View.GetSpringMapLoadError();
        View.bEnableSpringMapUnits = false;
        View.bEnableSpringMapAirUnits = false;
        View.bAutoRotateSpringMap = false;
        View.bShowPerfOverlay = false;
        // Straight down from 400 above the centre: the map fills the view.
        View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 90.0;
        View.CameraDistance = 400.0;
        View.SpringMap.WaterLevel = C.Level;
        View.SpringMap.bRenderWater = C.bRenderWater;
        View.SetSpringMapForceWater(C.bForce);
        ClearScreen();
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        const std::vector<RGBA8> All = GL.ReadAll();
        // With both kinds of units off, the frame must not have run a vehicle update either.
        EXPECT_EQ(View.VehicleLastUpdateMs, 0u);
        // Between the water's grid lines (every 64 units from -256).
        for (const double X : {-96.0, -32.0, 32.0, 96.0})
            for (const double Z : {-96.0, 32.0}) {
                Vec3D Px;
                // The flat ground lies at the lowest height, so each sample sits on it at Y = -50.
                ASSERT_TRUE(View.GetFrameCamera().WorldToPixel(Vec3D(X, -50.0, Z), Px));
                const int Ix = int(std::floor(Px.X)), Iy = int(std::floor(Px.Y));
                ASSERT_TRUE(Ix >= 0 && Ix < kFrSize && Iy >= 0 && Iy < kFrSize) << Ix << "," << Iy;
                const RGBA8 Got = All[Iy * kFrSize + Ix];
                if (C.bTinted)
                    EXPECT_TRUE(Near(Got, TintR, TintG, TintB, 3))
                        << X << "," << Z << " " << Got << " want " << TintR << "," << TintG << "," << TintB;
                else
                    EXPECT_TRUE(Near(Got, 255, 0, 0, 3)) << X << "," << Z << " " << Got;
            }
    }
    View.ClearSpringMap();
}

// Steps the fake clock through a first frame, a normal one and a long stall. The text stays on for
// these frames, because the counters only move when it is drawn.
TEST_F(frame, FrameRateCountsFirstFrameAsZeroAndAStallAsAQuarterSecond)
{
    ASSERT_NE(Renderer.pTTF, nullptr);
    // There is no earlier frame to measure from, so the frame is counted but adds no time.
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(View.PerfFrameCounter, 1);
    EXPECT_DOUBLE_EQ(View.PerfAccumSec, 0.0);
    EXPECT_EQ(View.PerfLastFrameMs, 1000u);
    gFrTicks += 50;
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(View.PerfFrameCounter, 2);
    EXPECT_NEAR(View.PerfAccumSec, 0.05, 1e-12);
    // The gap of 7 seconds is counted as 0.25 s, so a stall cannot drag the rate down to almost
    // nothing.
    gFrTicks += 7000;
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // 0.05 + 0.25 >= 0.2: three frames over 0.3 s, both counters restart.
    EXPECT_NEAR(View.PerfFPS, 3.0 / 0.3, 1e-9);
    EXPECT_EQ(View.PerfFrameCounter, 0);
    EXPECT_DOUBLE_EQ(View.PerfAccumSec, 0.0);
    // Frames without the text leave the counters alone.
    View.bShowPerfOverlay = false;
    gFrTicks += 40;
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(View.PerfFrameCounter, 0);
    // 1000 + 50 + 7000 = 8050 is the time of the last frame with text. The clock now stands at
    // 8090, but that frame did not record it.
    EXPECT_EQ(View.PerfLastFrameMs, 8050u);
}

TEST_F(frame, BorderLinesAroundTheRectangle)
{
    View.bRenderDemoTetrahedron = false;
    View.bShowPerfOverlay = false;
    View.bHasBorder = true;
    View.BorderWidth = 3.0;
    View.pBorderColor->R = 1.0f, View.pBorderColor->G = 1.0f, View.pBorderColor->B = 0.0f;
    View.pBorderColor->Alpha = 1.0f;
    // The border tests the frame as the shell draws it, between beginFrame and endFrame, and the
    // pixels are read only after endFrame.
    ASSERT_TRUE(Renderer.beginFrame());
    View.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    Renderer.endFrame();
    GL.Bind();
    const std::vector<RGBA8> All = GL.ReadAll();
    // The edges at x = 64 and 192, y = 64 and 192; the inside keeps the clear colour.
    auto Yellowish = [](const RGBA8& P) { return P.R > 120 && P.G > 120 && P.B < 100; };
    EXPECT_TRUE(Yellowish(All[128 * kFrSize + 64])) << All[128 * kFrSize + 64];
    EXPECT_TRUE(Yellowish(All[128 * kFrSize + 191])) << All[128 * kFrSize + 191];
    EXPECT_TRUE(Yellowish(All[64 * kFrSize + 128])) << All[64 * kFrSize + 128];
    EXPECT_TRUE(Yellowish(All[191 * kFrSize + 128])) << All[191 * kFrSize + 128];
    EXPECT_TRUE(Near(All[128 * kFrSize + 128], 0, 0, 255, 0)) << All[128 * kFrSize + 128];
    // A point outside the rectangle is still black, so neither the clear nor the border spilled
    // over.
    EXPECT_TRUE(Near(All[20 * kFrSize + 20], 0, 0, 0, 0));
}

// With ground units on, a selection drag in progress is drawn over the frame in the window's
// own coordinates: its edges at the dragged corners, the clear colour outside.
TEST_F(frame, SelectionRectangleDrawnOverTheFrameAtItsCorners)
{
    View.bRenderDemoTetrahedron = false;
    View.bShowPerfOverlay = false;
    View.bEnableSpringMapUnits = true;
    View.bUnitSelectionDragging = true;
    // Fractions of the viewport, which here fills the target: 0.25 * 256 = 64 and 0.75 * 256 =
    // 192.
    View.UnitSelectionStartX01 = 0.25, View.UnitSelectionStartY01 = 0.25;
    View.UnitSelectionEndX01 = 0.75, View.UnitSelectionEndY01 = 0.75;
    ASSERT_TRUE(Renderer.beginFrame());
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    Renderer.endFrame();
    GL.Bind();
    const std::vector<RGBA8> All = GL.ReadAll();
    // The edge colour (0.3, 0.92, 1.0) on the clear blue: green shows only where the edge is.
    auto Edge = [](const RGBA8& P) { return P.G > 150; };
    EXPECT_TRUE(Edge(All[128 * kFrSize + 64])) << All[128 * kFrSize + 64];
    EXPECT_TRUE(Edge(All[128 * kFrSize + 191])) << All[128 * kFrSize + 191];
    EXPECT_TRUE(Edge(All[64 * kFrSize + 128])) << All[64 * kFrSize + 128];
    EXPECT_TRUE(Edge(All[191 * kFrSize + 128])) << All[191 * kFrSize + 128];
    EXPECT_FALSE(Edge(All[20 * kFrSize + 20])) << All[20 * kFrSize + 20];
}

// Unlike a skipped frame, a drawn one changes the enable flags. Each flag is first set to the
// opposite of its expected end value, except the scissor test, while viewport, scissor box and
// texture unit get unusual values that must come back.
TEST_F(frame, LeavesDepthAndScissorOnBlendAndStencilOffAndRestoresTheRest)
{
    ASSERT_TRUE(Renderer.beginFrame());
    glViewport(1, 2, 100, 110);
    glScissor(3, 4, 120, 130);
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE3);
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    GLint Vp[4], Sc[4], Active = 0;
    // Viewport, scissor box and active unit are read before endFrame, so they show what Render
    // itself left behind.
    glGetIntegerv(GL_VIEWPORT, Vp);
    glGetIntegerv(GL_SCISSOR_BOX, Sc);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &Active);
    Renderer.endFrame();
    EXPECT_EQ(std::vector<GLint>(Vp, Vp + 4), (std::vector<GLint>{1, 2, 100, 110}));
    EXPECT_EQ(std::vector<GLint>(Sc, Sc + 4), (std::vector<GLint>{3, 4, 120, 130}));
    EXPECT_EQ(Active, GL_TEXTURE3);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    glActiveTexture(GL_TEXTURE0);
    // OpenGL keeps an error flag until it is asked for, so this also catches an error raised
    // earlier, during the render.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
