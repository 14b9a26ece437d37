// The map viewer drawn into the headless context's framebuffer and read back: terrain inside
// the viewer's rectangle over the viewer's clear colour and not a pixel outside it, the start
// areas over it, the GL state the desktop had put back, nothing at all while a window above
// covers the rectangle; the fitted camera, the perspective, and the water level the battle's
// options give "tempestv3".
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "mapview_fixture.h"
#include "spring_test_maps.h"

namespace {

using namespace mapview_test;
using tarvik_test::RGBA8;

// The viewer's clear colour (0.025, 0.03, 0.04) as the framebuffer stores it.
bool RenderIsClearColour(const RGBA8& P)
{
    return std::abs(P.R - 6) <= 1 && std::abs(P.G - 8) <= 1 && std::abs(P.B - 10) <= 1;
}

const RGBA8 kRenderBackdrop{255, 0, 255, 255};

// Answers the occlusion test as told and keeps what it was asked.
class RenderOccluder : public lobbywin_test::NoteTarvik
{
public:
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t WindowId, double X1, double YTop, double X2, double YBottom,
                                            bool bOnlyOpaque) const override
    {
        Asked.push_back({double(WindowId), X1, YTop, X2, YBottom, bOnlyOpaque ? 1.0 : 0.0});
        return bCovered;
    }
    bool bCovered = false;
    mutable std::vector<std::array<double, 6>> Asked;
};

class mapview_render : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        if (HasFatalFailure())
            return;
        // The drawable is the framebuffer, so the viewer's pixels are the ones read back.
        Screen.Width = GL->Width();
        Screen.Height = GL->Height();
        AddMap("Delta", WriteMap("delta", Packing::Sdz));
        ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    }
    void TearDown() override
    {
        glBindVertexArray(0);
        glUseProgram(0);
        MapViewTest::TearDown();
    }
    // The framebuffer filled with the backdrop, then the viewer over the rectangle.
    std::vector<RGBA8> DrawViewer(double X1 = -0.5, double YTop = 0.5, double X2 = 0.5, double YBottom = -0.5)
    {
        GL->Bind();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Rend.Clear();
        View->RenderMapViewer(X1, YTop, X2, YBottom, Battle);
        glFinish();
        return GL->ReadAll();
    }
    RGBA8 At(const std::vector<RGBA8>& Pixels, int X, int Y) const { return Pixels[std::size_t(Y) * GL->Width() + X]; }
    static bool InViewer(int X, int Y) { return X >= 240 && X < 720 && Y >= 135 && Y < 405; }
    // Pixels of the preview that show neither the clear colour nor the backdrop.
    int TerrainPixels(const std::vector<RGBA8>& Pixels) const
    {
        int Count = 0;
        for (int Y = 135; Y < 405; ++Y)
            for (int X = 240; X < 720; ++X)
                Count += !RenderIsClearColour(At(Pixels, X, Y)) && !(At(Pixels, X, Y) == kRenderBackdrop);
        return Count;
    }

    springlobby::BattleInfo Battle = BattleOn("Delta");
};

TEST_F(mapview_render, TerrainInsideTheRectangleAndNothingOutside)
{
    const std::vector<RGBA8> Pixels = DrawViewer();
    // (-0.5, 0.5, 0.5, -0.5) of 960 x 540: x 240 to 720, y 135 to 405.
    int Terrain = 0, Inside = 0, Stray = 0, Uncleared = 0, Cleared = 0;
    for (int Y = 0; Y < GL->Height(); ++Y)
        for (int X = 0; X < GL->Width(); ++X) {
            const RGBA8 P = At(Pixels, X, Y);
            if (InViewer(X, Y)) {
                ++Inside;
                Terrain += !RenderIsClearColour(P) && !(P == kRenderBackdrop);
                Uncleared += P == kRenderBackdrop;
                Cleared += RenderIsClearColour(P);
            } else {
                Stray += !(P == kRenderBackdrop);
            }
        }
    EXPECT_EQ(Stray, 0);
    EXPECT_EQ(Uncleared, 0);
    EXPECT_GT(Terrain, Inside / 20) << "the fitted camera looks at the map";
    EXPECT_GT(Cleared, Inside / 20) << "the map does not fill the whole preview";
    EXPECT_EQ(Rend.CallsNamed("flushFrame").size(), 1u);

    // The start areas lie over the terrain, and only there.
    Window->StartBoxes = {{0, 0, 0, 200, 200}};
    const std::vector<RGBA8> Boxed = DrawViewer();
    int Changed = 0, ChangedOffMap = 0;
    for (int Y = 0; Y < GL->Height(); ++Y)
        for (int X = 0; X < GL->Width(); ++X)
            if (!(At(Boxed, X, Y) == At(Pixels, X, Y))) {
                ++Changed;
                ChangedOffMap += !InViewer(X, Y);
            }
    EXPECT_GT(Changed, Terrain / 2);
    EXPECT_EQ(ChangedOffMap, 0);
}

TEST_F(mapview_render, LeavesTheGLStateAsItFoundIt)
{
    std::string Log;
    const GLuint Program = tarvik_test::BuildProgram(
        "#version 330 core\nlayout(location = 0) in vec2 P;\nvoid main() { gl_Position = vec4(P, 0.0, 1.0); }\n",
        "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n", &Log);
    ASSERT_NE(Program, 0u) << Log;
    GLuint Vao = 0;
    glGenVertexArrays(1, &Vao);

    struct State
    {
        GLint Viewport[4] = {}, Scissor[4] = {}, Program = 0, Vao = 0, DepthFunc = 0, BlendSrc = 0, BlendDst = 0;
        GLboolean ScissorOn = GL_FALSE, DepthOn = GL_FALSE, DepthMask = GL_FALSE, BlendOn = GL_FALSE;
        bool operator==(const State&) const = default;
    };
    const auto Read = [] {
        State S;
        glGetIntegerv(GL_VIEWPORT, S.Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, S.Scissor);
        glGetIntegerv(GL_CURRENT_PROGRAM, &S.Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &S.Vao);
        glGetIntegerv(GL_DEPTH_FUNC, &S.DepthFunc);
        glGetIntegerv(GL_BLEND_SRC_RGB, &S.BlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &S.BlendDst);
        S.ScissorOn = glIsEnabled(GL_SCISSOR_TEST);
        S.DepthOn = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &S.DepthMask);
        S.BlendOn = glIsEnabled(GL_BLEND);
        return S;
    };
    // Two desktops' worth of state: everything the viewer sets the other way round.
    const struct
    {
        bool bScissor, bDepth, bBlend;
    } Cases[] = {{true, false, false}, {false, true, true}};
    for (const auto& C : Cases) {
        GL->Bind();
        glViewport(7, 9, 301, 203);
        glScissor(3, 4, 55, 66);
        C.bScissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        C.bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_GEQUAL);
        glDepthMask(C.bDepth ? GL_TRUE : GL_FALSE);
        C.bBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(Program);
        glBindVertexArray(Vao);
        const State Before = Read();
        View->RenderMapViewer(-0.5, 0.5, 0.5, -0.5, Battle);
        EXPECT_TRUE(Read() == Before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // A depth rule of GEQUAL, or writes off, left by the pass before still shows terrain.
        EXPECT_GT(TerrainPixels(GL->ReadAll()), 1000);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, GL->Width(), GL->Height());
    glDeleteVertexArrays(1, &Vao);
    glDeleteProgram(Program);
}

TEST_F(mapview_render, ACoveredRectangleDrawsNothing)
{
    ASSERT_NE(View->pParentGLWindow, nullptr);
    RenderOccluder Occluder;
    Root.pTarvik = &Occluder;
    Occluder.bCovered = true;
    const std::vector<RGBA8> Pixels = DrawViewer(-0.5, 0.5, 1.5, -1.5);
    for (const RGBA8& P : Pixels)
        ASSERT_EQ(P, kRenderBackdrop);
    EXPECT_TRUE(Rend.CallsNamed("flushFrame").empty()) << "no GPU work at all";
    ASSERT_EQ(Occluder.Asked.size(), 1u);
    // The parent window's id and the rectangle clamped to the screen.
    EXPECT_EQ(Occluder.Asked[0], (std::array<double, 6>{41.0, -0.5, 0.5, 1.0, -1.0, 0.0}));

    // The flag: whenever the preview is engaged or its window focused or moving.
    const auto Flag = [&] {
        Occluder.Asked.clear();
        DrawViewer();
        return Occluder.Asked.at(0)[5] != 0.0;
    };
    EXPECT_FALSE(Flag());
    View->MapViewerDragging = true;
    EXPECT_TRUE(Flag());
    View->MapViewerDragging = false;
    View->pParentGLWindow->bMoving = true;
    EXPECT_TRUE(Flag());
    View->pParentGLWindow->bMoving = false;
    View->pParentGLWindow->bHasFocus = true;
    EXPECT_TRUE(Flag());
    View->pParentGLWindow->bHasFocus = false;

    // Uncovered, the same rectangle draws.
    Occluder.bCovered = false;
    EXPECT_GT(TerrainPixels(DrawViewer()), 1000);
    Root.pTarvik = &App;
}

TEST_F(mapview_render, FittedCameraNumbers)
{
    // The fixture map: 8 x 8 squares of 8, heights 0 to 100, a radius of sqrt(18192) / 2.
    // A 64 x 64 flat one of the same height range: sqrt(534288) / 2.
    tarvik_test::TempDir Big{"tarvik-mapview-big"};
    spring_test::TestMapSpec Spec;
    const fs::path BigSmf = spring_test::WriteTestMap(Big.Path(), "wide", Spec);
    AddMap("Wide", BigSmf.parent_path().parent_path().string());
    const struct
    {
        const char* Map;
        double Distance, MinDistance, MaxDistance, ZoomStep, PanY;
    } Cases[] = {
        {"Delta", 104.5302, 8.0, 627.1814, 16.0, 50.0},
        {"Wide", 566.4863, 14.6190, 3398.9178, 29.2380, 50.0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Map);
        ASSERT_TRUE(Show(BattleOn(C.Map))) << View->MapViewerError;
        View->MapViewerYawDeg = 1.0, View->MapViewerPitchDeg = 2.0, View->MapViewerPanX = 3.0;
        View->MapViewerPanZ = 4.0, View->MapViewerDistance = 5.0;
        View->ResetMapViewerCamera();
        EXPECT_NEAR(View->MapViewerDistance, C.Distance, 1e-3);
        EXPECT_NEAR(View->MapViewerMinDistance, C.MinDistance, 1e-3);
        EXPECT_NEAR(View->MapViewerMaxDistance, C.MaxDistance, 1e-3);
        EXPECT_NEAR(View->MapViewerZoomStep, C.ZoomStep, 1e-3);
        EXPECT_DOUBLE_EQ(View->MapViewerPanY, C.PanY);
        EXPECT_EQ(View->MapViewerPanX, 0.0);
        EXPECT_EQ(View->MapViewerPanZ, 0.0);
        EXPECT_EQ(View->MapViewerYawDeg, 35.0);
        EXPECT_EQ(View->MapViewerPitchDeg, 52.0);
    }

    // Without a map the camera stays as it is.
    View->MapViewer.Destroy();
    View->MapViewerDistance = 5.0;
    View->ResetMapViewerCamera();
    EXPECT_EQ(View->MapViewerDistance, 5.0);
}

TEST_F(mapview_render, PerspectiveMatrixTable)
{
    const struct
    {
        double Fov, Aspect, Near, Far;
    } Cases[] = {
        {40.0, 16.0 / 9.0, 4.0, 1200.0},
        {40.0, 1.0, 256.0, 6000.0},
        {60.0, 0.5, 0.5, 2.0},
        {40.0, 0.0, 4.0, 1028.0}, // an aspect of 0 is taken as 1e-9
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Aspect);
        const std::array<float, 16> M = MapViewerPerspective(C.Fov, C.Aspect, C.Near, C.Far);
        const double f = std::tan(C.Fov * 0.5 * 3.14159265358979323846 / 180.0);
        std::array<float, 16> Expected{};
        Expected[0] = float(1.0 / (std::max(C.Aspect, 1e-9) * f));
        Expected[5] = float(1.0 / f);
        Expected[10] = float(-(C.Far + C.Near) / (C.Far - C.Near));
        Expected[11] = -1.0f;
        Expected[14] = float(-2.0 * C.Far * C.Near / (C.Far - C.Near));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(M[i], Expected[i], std::abs(Expected[i]) * 1e-6) << "element " << i;
    }
}

TEST_F(mapview_render, TempestWaterLevelFollowsItsOption)
{
    const struct
    {
        const char* Map;
        const char* Option;
        float Level;
    } Cases[] = {
        {"TempestV3", "1", -1.0f},  // the map's lowest point less one: no water
        {"Tempest V3 ", "2", 145.0f},
        {"tempestv3_fixed", "3", 95.0f},
        {"TempestV3", " 2 mode", 145.0f},
        {"TempestV3", "high", 95.0f},
        {"TempestV3", "", 0.0f},
        {"Delta", "2", 0.0f},
        {"Tempest", "2", 0.0f},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Map) + " " + C.Option);
        Battle.MapName = C.Map;
        Battle.ScriptTags.clear();
        if (*C.Option)
            Battle.ScriptTags["game/mapoptions/waterlevel"] = C.Option;
        View->MapViewer.WaterLevel = -12345.0f;
        DrawViewer();
        EXPECT_FLOAT_EQ(View->MapViewer.WaterLevel, C.Level);
    }
}

} // namespace
