// The Quadrix drawn on a headless 3.3 context with the shell's renderer and the build's fonts,
// read back: the flat grid hangs from the top-left corner and the 3D one fills the default
// square with ink in a letter's cell and none in a blank one; the joystick turns the 3D grid,
// removes every cell or is missing; no atlas makes no GL object; a failed compile is retried;
// the cursor blinks on a stepped tick.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/joystick.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "viewport/quadrix.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kQxSize = 256;
std::uint64_t gQxTicks = 0;

std::uint64_t QxFakeTicks()
{
    return gQxTicks;
}

// Pixels from the top-left: columns [X1, X2), rows [Y1, Y2).
struct QxBox
{
    int X1, Y1, X2, Y2;
};

// 16 x 32 cells from the top-left corner, as both renders lay them on this drawable.
QxBox QxCell(int Row, int Col)
{
    return {Col * 16, Row * 32, (Col + 1) * 16, (Row + 1) * 32};
}

class render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Screen.Width = Screen.Height = kQxSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        Root.pJoystick = &Stick;
        p = &Root;
        gQxTicks = 1000;
        sdl_compat::SetTickSource(QxFakeTicks);
        Q.bCursor = false;
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        GL.Bind();
        ReleaseQuadrixGL();
        Renderer.Destroy();
        p = nullptr;
    }

    // One frame: cleared black, blending on for the atlas's coverage, then one render.
    std::vector<RGBA8> Frame(bool b3D)
    {
        GL.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_TRUE(Renderer.BeginScreenFrame(kQxSize, kQxSize));
        Renderer.flushFrame();
        glViewport(0, 0, kQxSize, kQxSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (b3D)
            Q.Render3D();
        else
            Q.Render2D();
        Renderer.invalidateGLStateCache();
        Renderer.EndScreenFrame();
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return GL.ReadAll();
    }
    static int QxInk(const std::vector<RGBA8>& All, const QxBox& Box)
    {
        int N = 0;
        for (int Y = Box.Y1; Y < Box.Y2; ++Y)
            for (int X = Box.X1; X < Box.X2; ++X)
                N += All[std::size_t(kQxSize - 1 - Y) * kQxSize + X].R > 100;
        return N;
    }
    static int QxInkAll(const std::vector<RGBA8>& All) { return QxInk(All, {0, 0, kQxSize, kQxSize}); }

    text_test::AssetsRoot Assets;
    tarvik_test::HeadlessGL GL{3, 3, kQxSize, kQxSize};
    GLRend Renderer;
    CoreSDL Screen;
    Joystick Stick;
    Core Root;
    Quadrix Q;
};

} // namespace

TEST_F(render, BothGridsShowLettersInTheirCellsAndBlanksElsewhere)
{
    // Line 0 "H", line 1 empty, line 2 "WW": short lines and the rows past the text are blank.
    Q.StrData = "H\n\nWW";
    for (const bool b3D : {false, true}) {
        SCOPED_TRACE(b3D ? "3D" : "2D");
        const std::vector<RGBA8> All = Frame(b3D);
        EXPECT_EQ(Q.Grid_X, 16);
        EXPECT_EQ(Q.Grid_Y, b3D ? 8 : 16);
        EXPECT_GT(QxInk(All, QxCell(0, 0)), 15);
        EXPECT_EQ(QxInk(All, QxCell(0, 1)), 0);
        EXPECT_EQ(QxInk(All, QxCell(1, 0)), 0);
        EXPECT_GT(QxInk(All, QxCell(2, 0)), 15);
        EXPECT_GT(QxInk(All, QxCell(2, 1)), 15);
        EXPECT_EQ(QxInk(All, {32, 64, kQxSize, 96}), 0);
        EXPECT_EQ(QxInk(All, {0, 96, kQxSize, kQxSize}), 0);
    }
    EXPECT_EQ(Q.Pos2D.X, 0.0);
    EXPECT_EQ(Q.Pos2D.Y, double(kQxSize));
    EXPECT_EQ(Q.Normal.Z, 1.0);
}

TEST_F(render, Axis2TurnsThe3DGridAHundredDegrees)
{
    Q.StrData = "M";
    EXPECT_GT(QxInk(Frame(true), QxCell(0, 0)), 15);
    // cos 100 deg < 0: the left edge lands right of the middle, 0.17 of the half width out.
    Stick.Axes[2] = 1.0f;
    const std::vector<RGBA8> All = Frame(true);
    EXPECT_EQ(QxInk(All, {0, 0, kQxSize / 2, kQxSize}), 0);
    const int Ink = QxInk(All, {kQxSize / 2, 0, kQxSize / 2 + 24, 32});
    EXPECT_GT(Ink, 3);
    EXPECT_EQ(QxInkAll(All), Ink);
}

TEST_F(render, AJoystickWithoutCellsOrNoneDrawsNothingOrTheDefault)
{
    Q.StrData = "H";
    Stick.Axes[2] = -0.5f;
    EXPECT_EQ(QxInkAll(Frame(false)), 0);
    EXPECT_EQ(Q.Grid_X, -9);
    Root.pJoystick = nullptr;
    EXPECT_GT(QxInk(Frame(false), QxCell(0, 0)), 15);
    EXPECT_EQ(Q.Grid_X, 16);
}

TEST_F(render, NoAtlasDrawsNothingAndMakesNoObject)
{
    Q.StrData = "H";
    Q.bCursor = true;
    TTF* Font = Renderer.pTTF;
    Renderer.pTTF = nullptr;
    EXPECT_EQ(QxInkAll(Frame(false)), 0);
    EXPECT_EQ(QxInkAll(Frame(true)), 0);
    Renderer.pTTF = Font;
    EXPECT_EQ(QuadrixTexProgram(), 0u);
}

TEST_F(render, AFailedCompileIsTriedAgainNextFrame)
{
    Q.StrData = "H";
    const char* Good = kQuadTexFrag;
    kQuadTexFrag = "#version 330 core\nnot glsl";
    EXPECT_EQ(QxInkAll(Frame(false)), 0);
    EXPECT_EQ(QuadrixTexProgram(), 0u);
    kQuadTexFrag = Good;
    EXPECT_GT(QxInk(Frame(false), QxCell(0, 0)), 15);
    EXPECT_NE(QuadrixTexProgram(), 0u);
}

// Shown for the first half second of each second, hidden on the frame that restarts the
// period, moved cursors showing at once.
TEST_F(render, TheCursorBlinksOnTheTick)
{
    Q.bCursor = true;
    Q.Init();
    Q.StrData.clear();
    const QxBox Line{0, 0, 3, 32};
    struct Step
    {
        std::uint64_t Ticks;
        bool bShown;
    };
    for (const Step& S : {Step{1200, true}, Step{1700, false}, Step{2100, false}, Step{2200, true},
                          Step{2650, false}}) {
        SCOPED_TRACE(S.Ticks);
        gQxTicks = S.Ticks;
        EXPECT_EQ(QxInk(Frame(false), Line) > 20, S.bShown);
    }
    Q.CursorRight();
    EXPECT_GT(QxInk(Frame(false), Line), 20);
}
