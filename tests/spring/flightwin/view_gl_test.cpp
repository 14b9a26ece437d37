// The flight window's 3D view: camera input (orbit, pan, zoom, presses over the control
// column), the far plane and model scale, and the view drawn on headless GL and read back:
// the built-in shape's nose and a textured model at the pixels the frame camera projects
// them to, the camera handed to the DebugDraw overlay with the grid, an occluded view left
// unpainted, and the GL state each draw leaves.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/debug_draw.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/scene_camera.h"
#include "gl_fixture.h"
#include "mesh/glbrenderer.h"
#include "s3o_writer.h"
#include "spring/aircraftflightwindow.h"
#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "ui/window_events.h"
#include "widgets/gldropdown.h"
#include "widgets/glslider.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kViewW = 320, kViewH = 240;

// The window owner as the view meets it: only the occlusion answer and the consumed flag.
class ViewTestApp : public Tarvik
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
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t Id, double, double, double, double,
                                            bool bFlag) const override
    {
        ++OcclusionQueries;
        LastQueryId = Id;
        LastFlag = bFlag;
        return bOccluded;
    }
    void EmitWindowEvent(WindowEvent) override {}

    bool bOccluded = false;
    mutable int OcclusionQueries = 0;
    mutable std::uint64_t LastQueryId = 0;
    mutable bool LastFlag = false;

protected:
    void AdoptWindow(std::uint64_t, GLWindow*) override {}
};

// An overlay that keeps the camera it is given and counts what is submitted.
class ViewRecordingOverlay : public DebugDraw::Backend
{
public:
    void Line(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category Cat) override
    {
        ++Lines;
        Categories |= Cat;
    }
    void Arrow(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Cross(const Vec3D& C, double Size, const GLColor&, float, bool, DebugDraw::Category) override
    {
        Crosses.push_back({C.X, C.Y, C.Z, Size});
    }
    void Circle(const Vec3D&, double, const GLColor&, int, float, bool, DebugDraw::Category) override {}
    void Sphere(const Vec3D&, double, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Box(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Path(const std::vector<Vec3D>&, const GLColor&, float, float, bool, DebugDraw::Category) override {}
    void Text(const Vec3D&, const std::string&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void SetCamera(const float* P, const float* V, int X, int Y, int W, int H) override
    {
        Projection.assign(P, P + 16);
        View.assign(V, V + 16);
        Rect = {X, Y, W, H};
    }
    void Render(bool bDirect) override { Renders.push_back(bDirect); }
    void Clear() override {}
    void SubmitDemo(const Vec3D&, double, float) override {}
    void SetEnabled(bool) override {}
    bool IsEnabled() const override { return true; }
    void SetCategoryEnabled(DebugDraw::Category, bool) override {}
    bool IsCategoryEnabled(DebugDraw::Category) const override { return true; }
    float GetLineWidth() const override { return 1.0f; }
    void SetLineWidth(float) override {}
    int GetCircleSegments() const override { return 24; }
    void SetCircleSegments(int) override {}
    DebugDraw::Stats GetStats() const override { return {}; }

    int Lines = 0;
    unsigned Categories = 0;
    std::vector<std::vector<double>> Crosses;
    std::vector<float> Projection, View;
    std::vector<int> Rect;
    std::vector<bool> Renders;
};

class ViewFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
        Screen.Width = kViewW;
        Screen.Height = kViewH;
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pTarvik = &App;
        Saved = p;
        p = &Root;
        DebugDraw::Install(&Overlay);
    }
    void TearDown() override
    {
        Window.Destroy();
        DebugDraw::Install(nullptr);
        GLReleaseHooks::RunAll();
        p = Saved;
    }

    // The window over the whole screen, its aircraft at rest at the origin facing +Z.
    void Open()
    {
        ASSERT_TRUE(Window.Init());
        Window.X1 = -1.0, Window.Y1 = 1.0, Window.X2 = 1.0, Window.Y2 = -1.0;
        AircraftComponent& A = Window.pAircraft->Aircraft;
        A.Position = Vec3D{0.0, 0.0, 0.0};
        A.Orientation = Quat{1.0f, 0.0f, 0.0f, 0.0f};
    }

    // The pixel rectangle the view draws into, as the window computes it.
    void PixelRect(int& X, int& Y, int& W, int& H) const
    {
        double VX1 = 0, VYTop = 0, VX2 = 0, VYBottom = 0;
        EXPECT_TRUE(Window.WorldViewRect(VX1, VYTop, VX2, VYBottom));
        X = int(std::floor((VX1 + 1.0) * 0.5 * kViewW));
        Y = int(std::floor((VYBottom + 1.0) * 0.5 * kViewH));
        W = int(std::ceil((VX2 + 1.0) * 0.5 * kViewW)) - X;
        H = int(std::ceil((VYTop + 1.0) * 0.5 * kViewH)) - Y;
    }

    SceneCamera Camera() const
    {
        int X = 0, Y = 0, W = 0, H = 0;
        PixelRect(X, Y, W, H);
        return Window.FrameCamera(X, Y, W, H);
    }

    RGBA8 PixelOf(const Vec3D& World) const
    {
        Vec3D P;
        EXPECT_TRUE(Camera().WorldToPixel(World, P));
        return GL.ReadPixel(int(std::floor(P.X)), int(std::floor(P.Y)));
    }

    // The painted pixel farthest out from the aircraft's centre towards Nose lies where the
    // camera projects the nose: never past it, and no farther short of it than the sliver a
    // point of half-angle 7 degrees leaves uncovered (about 4 px) plus a pixel.
    void ExpectNoseAt(const Vec3D& Nose, const char* What) const
    {
        Vec3D Centre, Tip;
        ASSERT_TRUE(Camera().WorldToPixel(Vec3D{}, Centre));
        ASSERT_TRUE(Camera().WorldToPixel(Nose, Tip));
        const double DX = Tip.X - Centre.X, DY = Tip.Y - Centre.Y, Length = std::hypot(DX, DY);
        ASSERT_GT(Length, 5.0) << What;
        const std::vector<RGBA8> All = GL.ReadAll();
        double Best = -1e9, BestX = 0, BestY = 0;
        for (int I = 0; I < int(All.size()); ++I) {
            if (All[std::size_t(I)].R < 100)
                continue;
            const double X = I % kViewW + 0.5, Y = I / kViewW + 0.5;
            const double Along = ((X - Centre.X) * DX + (Y - Centre.Y) * DY) / Length;
            if (Along > Best)
                Best = Along, BestX = X, BestY = Y;
        }
        EXPECT_LT(Best, Length + 1.0) << What;
        EXPECT_LT(std::hypot(BestX - Tip.X, BestY - Tip.Y), 5.5)
            << What << ": farthest pixel " << BestX << "," << BestY << " nose " << Tip.X << "," << Tip.Y;
    }

    // A pointer frame: pixel position, buttons down now (the previous frame's kept).
    // Notches: how many steps a wheel slot in Down turned in this frame.
    void PointerFrame(int X, int Y, std::vector<int> Down, int Notches = 1)
    {
        Pointer.BeginFrame();
        Pointer.X = unsigned(X), Pointer.Y = unsigned(Y);
        Pointer.X3D = (X + 0.5) / kViewW * 2.0 - 1.0;
        Pointer.Y3D = 1.0 - (Y + 0.5) / kViewH * 2.0;
        for (bool& B : Pointer.pButton)
            B = false;
        for (int B : Down) {
            Pointer.pButton[B] = true;
            if (B == Mouse::kWheelUp)
                Pointer.WheelUpNotches = Notches;
            if (B == Mouse::kWheelDown)
                Pointer.WheelDownNotches = Notches;
        }
        App.BeginPointerFrame();
        Window.MouseProcessing();
    }

    tarvik_test::HeadlessGL GL{4, 5, kViewW, kViewH};
    tarvik_test::TempDir Home{"tarvik-flight-view"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Home.Path()};
    CoreSDL Screen;
    Mouse Pointer;
    ViewTestApp App;
    Core Root;
    Core* Saved = nullptr;
    ViewRecordingOverlay Overlay;
    AircraftFlightWindow Window{31};
};

using view = ViewFixture;

void ExpectColour(const RGBA8& P, int R, int G, int B, int Tolerance, const std::string& What)
{
    EXPECT_NEAR(P.R, R, Tolerance) << What << " " << P;
    EXPECT_NEAR(P.G, G, Tolerance) << What << " " << P;
    EXPECT_NEAR(P.B, B, Tolerance) << What << " " << P;
}

TEST_F(view, DragsTurnAndPanTheCamera)
{
    Open();
    // A press inside the view, then 100 px right.
    PointerFrame(60, 120, {0});
    EXPECT_TRUE(Window.bOrbitDragging);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    PointerFrame(160, 120, {0});
    EXPECT_NEAR(Window.CameraYawDeg, -32.0 + 28.0, 1e-9);
    // 400 px down from 24 stops at 80, also outside the view.
    PointerFrame(160, 520, {0});
    EXPECT_EQ(Window.CameraPitchDeg, 80.0);
    PointerFrame(160, 520, {});
    EXPECT_FALSE(Window.bOrbitDragging);

    // Panning: world per pixel from the content's height in pixels.
    double CX1 = 0, CYTop = 0, CX2 = 0, CYBottom = 0;
    Window.GetChildContentRect(CX1, CYTop, CX2, CYBottom);
    const double ViewHeightPx = double(std::lround((CYTop - CYBottom) * kViewH * 0.5));
    PointerFrame(60, 100, {1});
    EXPECT_TRUE(Window.bPanDragging);
    PointerFrame(70, 104, {1});
    const double PerPixel = 270.0 * 2.0 * 0.4452286853085361 / ViewHeightPx;
    EXPECT_NEAR(Window.PanOffsetX, 10.0 * PerPixel, 1e-9);
    EXPECT_NEAR(Window.PanOffsetY, -4.0 * PerPixel, 1e-9);
    // At 600 px the same drag is the 4.01 units of a tall view.
    EXPECT_NEAR(270.0 * 2.0 * 0.4452286853085361 / 600.0 * 10.0, 4.007, 1e-3);

    // Both buttons pressed in one frame: panning wins.
    PointerFrame(60, 100, {});
    PointerFrame(60, 100, {0, 1});
    EXPECT_TRUE(Window.bPanDragging);
    EXPECT_FALSE(Window.bOrbitDragging);
}

TEST_F(view, WheelZoomsOnlyOverTheView)
{
    Open();
    struct Case
    {
        double From;
        int Button;
        int X;
        double To;
        int Notches = 1;
    };
    const Case Cases[] = {
        {30.0, Mouse::kWheelUp, 60, 28.0},    {270.0, Mouse::kWheelUp, 60, 258.0},
        {695.0, Mouse::kWheelDown, 60, 700.0}, {270.0, Mouse::kWheelDown, 60, 282.0},
        // Notches that arrive in one frame each zoom.
        {270.0, Mouse::kWheelUp, 60, 234.0, 3}, {270.0, Mouse::kWheelDown, 60, 318.0, 4},
        {50.0, Mouse::kWheelUp, 60, 28.0, 5},
        // Over the control column.
        {270.0, Mouse::kWheelUp, 300, 270.0}, {270.0, Mouse::kWheelUp, 300, 270.0, 3},
    };
    for (const Case& C : Cases) {
        Window.CameraDistance = C.From;
        PointerFrame(C.X, 120, {C.Button}, C.Notches);
        EXPECT_EQ(Window.CameraDistance, C.To) << C.From << " " << C.X;
        if (C.To != C.From)
            EXPECT_TRUE(App.IsChildWindowProcessed()) << C.From;
    }
}

TEST_F(view, PressesOverTheControlColumnStartNoDrag)
{
    Open();
    PointerFrame(300, 120, {0});
    EXPECT_FALSE(Window.bOrbitDragging);
    PointerFrame(200, 120, {0});
    EXPECT_EQ(Window.CameraYawDeg, -32.0);
    PointerFrame(300, 120, {});
    PointerFrame(300, 120, {1});
    EXPECT_FALSE(Window.bPanDragging);
    // The view's right edge counts as inside; iconified, nothing is.
    double VX1 = 0, VYTop = 0, VX2 = 0, VYBottom = 0;
    ASSERT_TRUE(Window.WorldViewRect(VX1, VYTop, VX2, VYBottom));
    Pointer.X3D = VX2, Pointer.Y3D = VYTop;
    EXPECT_TRUE(Window.IsPointerInWorldView());
    Pointer.X3D = VX2 + 1e-6;
    EXPECT_FALSE(Window.IsPointerInWorldView());
    Pointer.X3D = VX1;
    Window.bIconified = true;
    EXPECT_FALSE(Window.IsPointerInWorldView());
}

TEST_F(view, FarPlaneAndModelScale)
{
    Open();
    GLSlider& Radius = *Window.Sliders[AircraftFlightWindow::Radius];
    struct Case
    {
        double Radius, Distance, Far;
    };
    const Case Cases[] = {{110.0, 270.0, 2000.0}, {260.0, 700.0, 2000.0}, {12.0, 28.0, 2000.0}};
    for (const Case& C : Cases) {
        Radius.SetValue(C.Radius, false);
        Window.CameraDistance = C.Distance;
        EXPECT_EQ(Window.FarPlane(), C.Far) << C.Radius;
        EXPECT_EQ(Window.FrameCamera(0, 0, 100, 50).Far(), C.Far);
        EXPECT_EQ(Window.FrameCamera(0, 0, 100, 50).FovYDeg(), 48.0);
    }
    // Past the limits the far term takes over: 5 x 260 + 701.
    Radius.SetValue(260.0, false);
    Window.CameraDistance = 701.0;
    EXPECT_EQ(Window.FarPlane(), 2001.0);
    const double Scales[][2] = {{25.0, 0.6}, {10.0, 0.72}, {500.0, 0.12}, {0.0, 0.72}};
    for (const auto& S : Scales)
        EXPECT_NEAR(AircraftFlightWindow::ModelScale(S[0]), S[1], 1e-12) << S[0];
}

TEST_F(view, TheNoseLandsWhereTheCameraProjectsIt)
{
    Open();
    Window.CameraDistance = 10.0;
    Window.CameraPitchDeg = 60.0;
    Window.CameraYawDeg = 0.0;
    Window.CameraHeight = 0.0;
    ASSERT_FALSE(Window.bHasAircraftModel);
    Window.RenderFlightWorld(0.0, 0.0);
    // Without a model the built-in shape at scale 0.72, nose along +Z at 3 model units.
    const double S = 0.72;
    ExpectColour(PixelOf(Vec3D{0.0, 0.05 * S, 0.0}), 166, 184, 209, 3, "the wings' middle");
    ExpectColour(PixelOf(Vec3D{0.0, 0.0, 3.6 * S}), 4, 6, 11, 2, "ahead of the nose");
    ExpectNoseAt(Vec3D{0.0, 0.0, 3.0 * S}, "nose");
    // Turned a quarter to the right (+X), the nose follows.
    const float Half = float(std::sqrt(0.5));
    Window.pAircraft->Aircraft.Orientation = Quat{Half, 0.0f, Half, 0.0f};
    Window.RenderFlightWorld(0.0, 0.0);
    ExpectNoseAt(Vec3D{3.0 * S, 0.0, 0.0}, "turned nose");
    ExpectColour(PixelOf(Vec3D{0.0, 0.0, 2.0 * S}), 4, 6, 11, 2, "where the nose was");
    // Outside the view's rectangle nothing was painted.
    int X = 0, Y = 0, W = 0, H = 0;
    PixelRect(X, Y, W, H);
    EXPECT_EQ(GL.ReadPixel(X + W + 2, Y + 5), (RGBA8{0, 0, 0, 0}));
    EXPECT_EQ(GL.ReadPixel(X + 5, Y - 2), (RGBA8{0, 0, 0, 0}));
}

TEST_F(view, TheOverlayGetsTheFrameCameraAndTheGrid)
{
    Open();
    Window.RenderFlightWorld(0.0, 0.0);
    const SceneCamera Camera = this->Camera();
    ASSERT_EQ(Overlay.Projection.size(), 16u);
    for (int I = 0; I < 16; ++I) {
        EXPECT_EQ(Overlay.Projection[std::size_t(I)], Camera.Projection()[I]) << I;
        EXPECT_EQ(Overlay.View[std::size_t(I)], Camera.View()[I]) << I;
    }
    int X = 0, Y = 0, W = 0, H = 0;
    PixelRect(X, Y, W, H);
    EXPECT_EQ(Overlay.Rect, (std::vector<int>{X, Y, W, H}));
    EXPECT_EQ(Overlay.Renders, (std::vector<bool>{true}));
    // Radius 110: extent 132, step 11, 25 lines each way; the cross of 9 at the origin.
    EXPECT_GE(Overlay.Lines, 50);
    EXPECT_EQ(Overlay.Categories, unsigned(DebugDraw::Aircraft));
    ASSERT_FALSE(Overlay.Crosses.empty());
    EXPECT_EQ(Overlay.Crosses[0], (std::vector<double>{0.0, 0.0, 0.0, 9.0}));
}

TEST_F(view, TexturedModelIsDrawnLitAlongTheViewDirection)
{
    tarvik_test::TechACacheBuilder Tree(TechAAssetSync::DefaultCachePath());
    tarvik_test::S3OWriterModel Model;
    Model.Radius = 25.0f; // drawn at scale 0.6
    Model.Texture1 = "flat.dds";
    Model.Root.Name = "base";
    // One level triangle facing up, its nose at +Z.
    for (const auto& V : {std::array<float, 3>{0, 0, 10}, {-8, 0, -6}, {8, 0, -6}}) {
        tarvik_test::S3OWriterVertex Vertex;
        Vertex.X = V[0], Vertex.Y = V[1], Vertex.Z = V[2];
        Vertex.U = 0.5f, Vertex.V = 0.5f;
        Model.Root.Vertices.push_back(Vertex);
    }
    Model.Root.IndexTable = {0, 2, 1}; // counter-clockwise seen from above
    Tree.AddModel("core/corveng.s3o", tarvik_test::WriteS3OBytes(Model).Bytes);
    // Opaque texels carry the full team colour, (0.18, 0.88, 0.30).
    Tree.AddTexture("flat.dds", 0x001F);
    Tree.AddUnitText("corveng.lua", "canfly = true name = 'Vengeance' objectname = 'core/corveng.s3o'");
    Open();
    ASSERT_TRUE(Window.bHasAircraftModel);
    // Uploaded in this context at load.
    EXPECT_EQ(Window.ModelStatus, "Model: Vengeance (corveng) (textured)");
    Window.CameraDistance = 28.0;
    Window.CameraPitchDeg = 90.0; // straight down onto the triangle
    Window.CameraYawDeg = 0.0;
    Window.CameraHeight = 0.0;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_TRUE(Window.bLastDrawTextured);
    ExpectColour(PixelOf(Vec3D{0.0, 0.0, 6.0 * 0.6}), 46, 224, 77, 3, "textured, lit along the view");
    ExpectColour(PixelOf(Vec3D{0.0, 0.0, 11.0 * 0.6}), 4, 6, 11, 2, "ahead of the nose");

    // A model that fails to load afterwards gives the built-in shape, untextured.
    Window.bHasAircraftModel = false;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_FALSE(Window.bLastDrawTextured);
    ExpectColour(PixelOf(Vec3D{0.0, 0.05 * 0.6, 0.0}), 166, 184, 209, 3, "built-in shape");
}

// The shared mesh renderer keys its buffers by array address and counts; the loader's next
// model may live in the same storage, so a load drops the buffers of the one before.
TEST_F(view, AnotherModelReleasesTheMeshBuffersOfTheLast)
{
    tarvik_test::TechACacheBuilder Tree(TechAAssetSync::DefaultCachePath());
    Tree.AddCubeModel("core/corveng.s3o");
    Tree.AddCubeModel("arm/two.s3o", "cube.dds", {"base", "wing"});
    Tree.AddUnitText("corveng.lua", "canfly = true name = 'B' objectname = 'core/corveng.s3o'");
    Tree.AddUnitText("two.lua", "canfly = true name = 'A' objectname = 'arm/two.s3o'");
    Open();
    ASSERT_EQ(Window.LoadedModelIndex, 1);
    Window.RenderFlightWorld(0.0, 0.0);
    const auto Cached = [](const void* Vertices, std::size_t Count) {
        for (const CoreMeshRenderer::MeshBuffers& B : GetMeshRenderer().MeshCache)
            if (B.Vertices == Vertices && B.VertexCount == Count)
                return true;
        return false;
    };
    const void* First = Window.AssetLoader.RenderVertices().data();
    const std::size_t FirstCount = Window.AssetLoader.RenderVertices().size();
    ASSERT_TRUE(Cached(First, FirstCount));
    Window.pAircraftDropdown->SetSelectedIndex(0, true);
    ASSERT_TRUE(Window.bHasAircraftModel);
    ASSERT_NE(Window.AssetLoader.RenderVertices().size(), FirstCount);
    EXPECT_FALSE(Cached(First, FirstCount));
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_TRUE(Cached(Window.AssetLoader.RenderVertices().data(), Window.AssetLoader.RenderVertices().size()));
}

TEST_F(view, OccludedOrIconifiedViewsStayUnpainted)
{
    Open();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    App.bOccluded = true;
    Window.bHasFocus = false;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_EQ(App.OcclusionQueries, 1);
    EXPECT_EQ(App.LastQueryId, 31u);
    EXPECT_EQ(App.LastFlag, Window.bHasMouseOver || Window.bMoving);
    EXPECT_EQ(GL.ReadPixel(40, 120), (RGBA8{128, 128, 128, 255}));
    EXPECT_TRUE(Overlay.Renders.empty());
    Window.bOrbitDragging = true;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_TRUE(App.LastFlag);
    App.bOccluded = false;
    Window.bIconified = true;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_EQ(App.OcclusionQueries, 2);
    EXPECT_EQ(GL.ReadPixel(40, 120), (RGBA8{128, 128, 128, 255}));
    Window.bIconified = false;
    Window.RenderFlightWorld(0.0, 0.0);
    EXPECT_NE(GL.ReadPixel(40, 120), (RGBA8{128, 128, 128, 255}));
}

TEST_F(view, DrawingRestoresTheGLState)
{
    Open();
    const char* VS = "#version 330 core\nlayout(location=0) in vec3 p; void main(){ gl_Position = vec4(p, 1.0); }";
    const char* FS = "#version 330 core\nout vec4 c; void main(){ c = vec4(1.0); }";
    const GLuint Program = tarvik_test::BuildProgram(VS, FS);
    ASSERT_NE(Program, 0u);
    GLuint Vao = 0;
    glGenVertexArrays(1, &Vao);
    struct Case
    {
        bool bDepth, bBlend, bScissor, bDepthMask;
    };
    const Case Cases[] = {{false, true, true, false}, {true, false, false, true}};
    for (const Case& C : Cases) {
        glViewport(3, 4, 50, 60);
        glScissor(5, 6, 70, 80);
        C.bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        C.bBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        C.bScissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        glDepthMask(C.bDepthMask ? GL_TRUE : GL_FALSE);
        glUseProgram(Program);
        glBindVertexArray(Vao);
        glActiveTexture(GL_TEXTURE3);
        Window.RenderFlightWorld(0.0, 0.0);
        GLint V[4] = {}, S[4] = {}, Active = 0, Prog = 0, Array = 0;
        GLboolean Mask = GL_FALSE;
        glGetIntegerv(GL_VIEWPORT, V);
        glGetIntegerv(GL_SCISSOR_BOX, S);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &Active);
        glGetIntegerv(GL_CURRENT_PROGRAM, &Prog);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &Array);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &Mask);
        EXPECT_EQ(std::vector<GLint>(V, V + 4), (std::vector<GLint>{3, 4, 50, 60}));
        EXPECT_EQ(std::vector<GLint>(S, S + 4), (std::vector<GLint>{5, 6, 70, 80}));
        EXPECT_EQ(Active, GL_TEXTURE3);
        EXPECT_EQ(GLuint(Prog), Program);
        EXPECT_EQ(GLuint(Array), Vao);
        EXPECT_EQ(Mask == GL_TRUE, C.bDepthMask);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, C.bDepth);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, C.bBlend);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, C.bScissor);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteVertexArrays(1, &Vao);
    glDeleteProgram(Program);
}

} // namespace

// A drag along the slider drawn right below "Path radius", found by its name label's place:
// the radius follows the pointer and no other control's value moves.
TEST_F(view, TheSliderBesidePathRadiusSetsOnlyTheRadius)
{
    Open();
    Window.Render(0.0, 0.0);
    const GLChildWindow* Name = Window.GetChild(AircraftFlightWindow::kFirstControlId);
    ASSERT_NE(Name, nullptr);
    // The first slider whose track lies below the name and above the next row's name.
    const GLChildWindow* NextName = Window.GetChild(AircraftFlightWindow::kFirstControlId + 3);
    ASSERT_NE(NextName, nullptr);
    const GLSlider* Under = nullptr;
    for (const GLSlider* S : Window.Sliders)
        if (S->LY1 <= Name->LY2 + 1e-9 && S->LY2 >= NextName->LY1 - 1e-9)
            Under = S;
    ASSERT_EQ(Under, Window.Sliders[AircraftFlightWindow::Radius]);

    std::array<double, AircraftFlightWindow::Count> Before{};
    for (int c = 0; c < AircraftFlightWindow::Count; ++c)
        Before[std::size_t(c)] = Window.Sliders[std::size_t(c)]->Value;
    const auto Px = [](double X, double Y, int& PX, int& PY) {
        PX = int(std::lround((X + 1.0) * 0.5 * kViewW - 0.5));
        PY = int(std::lround((1.0 - Y) * 0.5 * kViewH - 0.5));
    };
    // From the thumb to the track's right end.
    double TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;
    Under->GetThumbBounds(TX1, TY1, TX2, TY2);
    const double Y = (TY1 + TY2) / 2.0;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    Px((TX1 + TX2) / 2.0, Y, X0, Y0);
    Px(Under->LX2, Y, X1, Y1);
    PointerFrame(X0, Y0, {0});
    for (int Step = 1; Step <= 6; ++Step)
        PointerFrame(X0 + (X1 - X0) * Step / 6, Y0, {0});
    PointerFrame(X1, Y0, {});

    const double Radius = Window.Sliders[AircraftFlightWindow::Radius]->Value;
    EXPECT_GT(Radius, Before[AircraftFlightWindow::Radius] + 40.0);
    EXPECT_GT(Radius, 12.0 + 0.9 * (260.0 - 12.0));
    for (int c = 1; c < AircraftFlightWindow::Count; ++c) {
        EXPECT_EQ(Window.Sliders[std::size_t(c)]->Value, Before[std::size_t(c)]) << c;
    }
    EXPECT_EQ(Window.pAircraft->Aircraft.TargetAltitude, float(Before[AircraftFlightWindow::Height]));
}

TEST_F(view, TheSceneKeepsOffTheWindowBorder)
{
    // Every pixel between the window's outer edge and the inner edge of its border stays as it
    // was: the scene starts where the title and status bars do.
    Open();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Window.RenderFlightWorld(0.0, 0.0);
    double CX1 = 0, CYTop = 0, CX2 = 0, CYBottom = 0;
    Window.GetChildContentRect(CX1, CYTop, CX2, CYBottom);
    const double Inner = CX1 + Window.GetScaledBorderWidthNDCX();
    const int InnerPx = int(std::floor((Inner + 1.0) * 0.5 * kViewW));
    const int MidY = int(std::floor(((CYTop + CYBottom) / 2.0 + 1.0) * 0.5 * kViewH));
    ASSERT_GT(InnerPx, 0);
    for (int X = 0; X < InnerPx; ++X)
        EXPECT_EQ(GL.ReadPixel(X, MidY), (RGBA8{128, 128, 128, 255})) << X;
    EXPECT_NE(GL.ReadPixel(InnerPx + 1, MidY), (RGBA8{128, 128, 128, 255})) << "the scene starts at the border";
}
