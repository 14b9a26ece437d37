// A focused text input whose line is three times as wide as its box, drawn by the shell's
// renderer with the build's fonts and read back: wherever the caret stands after scrolling
// (at the left edge, at the right edge, in between), the three cells either side of it hold
// the characters' ink, and the "..." marks stay further out. Latin and wide CJK text.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "textinput_access.h"
#include "ui/glutf8.h"
#include "widgets/gltextinput.h"

namespace {

namespace keys = sdl_compat;
using A = GLTextInputAccess;

constexpr int kShotW = 800, kShotH = 200;
// The box: 400 x 40 pixels in the middle of the screen.
constexpr double kBoxX1 = -0.5, kBoxTop = 0.2, kBoxX2 = 0.5, kBoxBottom = -0.2;

class scroll_pixels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        Field.Init();
        Field.FontPx = 20;
        Field.MaxLength = 1024;
        Field.bHasFocus = true;
        Field.SetCaretBlinkEnabled(false);
    }
    void TearDown() override
    {
        Field.Destroy();
        Renderer.Destroy();
    }
    void Draw()
    {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kShotW, kShotH));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ASSERT_TRUE(Renderer.beginFrame());
        Field.Render(kBoxX1, kBoxTop, kBoxX2, kBoxBottom, 0.0, 0.0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
        Pixels = GL.ReadAll();
    }
    void Key(int Sym) { ASSERT_TRUE(Field.HandleGlobalKey(Sym, false, false, false)); }
    // Presses Sym until the line scrolls; false when it never does.
    bool KeyUntilScrolled(int Sym)
    {
        Draw();
        const double Before = A::Scroll(Field);
        for (int Press = 0; Press < 400; ++Press) {
            Key(Sym);
            Draw();
            if (std::fabs(A::Scroll(Field) - Before) > 1e-9)
                return true;
        }
        return false;
    }
    double CellPx() const { return A::Advance(Field) * kShotW / 2.0; }
    // Pixel x where line column Column is drawn.
    double ColumnPx(double Column) const
    {
        const double TextX = kBoxX1 + 2.0 * Field.PaddingPx / kShotW;
        return (TextX + (Column - A::Scroll(Field)) * A::Advance(Field) + 1.0) * kShotW / 2.0;
    }
    // Bright, white-ish pixels (the text, not the yellow caret) in the upper half of the box
    // between pixel columns Left and Right: a letter's or ideograph's strokes; the dots of
    // "..." sit on the baseline below.
    int UpperInk(double Left, double Right) const
    {
        const int RowTop = int((1.0 - kBoxTop) * kShotH / 2.0) + 4, RowMid = kShotH / 2 - 1;
        int Ink = 0;
        for (int Row = RowTop; Row < RowMid; ++Row)
            for (int X = int(std::ceil(Left)); X < int(std::floor(Right)); ++X) {
                const tarvik_test::RGBA8& P = Pixels[size_t(kShotH - 1 - Row) * kShotW + size_t(X)];
                Ink += P.R > 110 && P.G > 110 && P.B > 110 && P.B * 10 > P.R * 7;
            }
        return Ink;
    }
    int CaretColumn() const
    {
        return GLUtf8::DisplayWidth(Field.Text, 0, Field.CursorPos);
    }
    // Each of the Cells cells either side of the caret that the line has holds ink.
    void ExpectNeighboursInked(const std::string& Case, int Cells)
    {
        const int Caret = CaretColumn(), Total = GLUtf8::DisplayWidth(Field.Text);
        for (int Side : {-1, 1})
            for (int Cell = 0; Cell < Cells; ++Cell) {
                const int Column = Side < 0 ? Caret - 1 - Cell : Caret + Cell;
                if (Column < 0 || Column >= Total)
                    continue;
                // The cell less a pixel and a half at each side (the 2-pixel caret line).
                const double Left = ColumnPx(Column) + 1.5, Right = ColumnPx(Column + 1) - 1.5;
                EXPECT_GT(UpperInk(Left, Right), 2)
                    << Case << ": cell " << Column << " (caret at " << Caret << ", scrolled " << A::Scroll(Field)
                    << ") shows no character";
            }
    }

    tarvik_test::HeadlessGL GL{3, 3, kShotW, kShotH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kShotW, kShotH};
    GLTextInput Field{1};
    std::vector<tarvik_test::RGBA8> Pixels;
};

TEST_F(scroll_pixels, TheCaretsNeighboursShowWhereverItStands)
{
    struct Case
    {
        const char* Name;
        std::string Unit;
    };
    for (const Case& C : {Case{"Latin", "H"}, Case{"CJK", "\xE6\x97\xA5"}}) {
        const double Fit = (kBoxX2 - kBoxX1 - 4.0 * Field.PaddingPx / kShotW) / A::Advance(Field);
        const int UnitCells = GLUtf8::DisplayWidth(C.Unit);
        std::string Line;
        while (GLUtf8::DisplayWidth(Line) < 3 * Fit)
            Line += C.Unit;
        Field.SetText(Line, false);
        ASSERT_GT(CellPx(), 6.0);

        // From the end, Left until the line scrolls: the caret at the left edge.
        Key(int(keys::SDLK_END));
        ASSERT_TRUE(KeyUntilScrolled(int(keys::SDLK_LEFT))) << C.Name;
        ASSERT_GT(A::Scroll(Field), 0.0) << C.Name;
        ExpectNeighboursInked(std::string(C.Name) + " at the left edge", 3);
        // The hidden head still leaves its mark at the box's start: no strokes there.
        EXPECT_LE(UpperInk(ColumnPx(A::Scroll(Field)) + 1.0, ColumnPx(A::Scroll(Field) + 3.0) - 1.0), 2)
            << C.Name << ": no mark at the left";

        // From the start, Right until the line scrolls: the caret at the right edge.
        Key(int(keys::SDLK_HOME));
        ASSERT_TRUE(KeyUntilScrolled(int(keys::SDLK_RIGHT))) << C.Name;
        ExpectNeighboursInked(std::string(C.Name) + " at the right edge", 3);

        // Then back into the middle of the box, both sides hidden.
        for (int Press = 0; Press < int(Fit / 2) / UnitCells; ++Press)
            Key(int(keys::SDLK_LEFT));
        Draw();
        ExpectNeighboursInked(std::string(C.Name) + " in the middle", 3);
        // On to the middle of the line, the caret dragged along from the left edge.
        for (int Press = 0; Press < int(Line.size()); ++Press)
            if (CaretColumn() > GLUtf8::DisplayWidth(Line) / 2) {
                Key(int(keys::SDLK_LEFT));
                Draw();
            }
        ExpectNeighboursInked(std::string(C.Name) + " mid-line", 3);
    }
}

} // namespace
