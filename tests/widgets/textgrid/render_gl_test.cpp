// The text grid's drawing on the recording renderer with the real text renderer and atlas:
// one atlas quad per visible cell with its glyph's rectangle, the selection cells, the
// 2-pixel cursor, the border colours, high bytes as "?", no atlas, and the GL state left
// behind in the headless context.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "textgrid_access.h"
#include "widget_fixture.h"

namespace {

using A = GLTextAccess;
using tarvik_test::RendCall;
using widgets_test::SameColour;

// 10 x 4 cells over NDC x -0.5..0.5, y 0.4..-0.4 of the 1000 x 500 screen: cells 50 x 50
// pixels, so glyphs of 50 pixels.
constexpr double kX1 = -0.5, kTop = 0.4, kX2 = 0.5, kBottom = -0.4;
constexpr int kCols = 10, kRows = 4, kPx = 50;
// Both follow from the edges above and must change with them: (0.5 - -0.5) / 10 columns is 0.1,
// and (0.4 - -0.4) / 4 rows is 0.2. NDC spans 2 units, so 0.1 of 1000 pixels and 0.2 of 500 pixels
// both come to 50, which is kPx.
constexpr double kCW = 0.1, kCH = 0.2;

// Puts one focused grid of known cell size into the widget fixture, so that the expected
// rectangles can be computed here and compared with the recorded calls. Focus is on from the start
// because the cursor depends on it.
class render : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        T = Add<GLText>(4, 0.1, 0.1, 0.9, 0.9);
        T->SetFromLX1LX2_NumCols(kX1, kX2, kCols);
        T->SetFromLY1LY2_NumRows(kTop, kBottom, kRows);
        T->bHasFocus = true;
    }
    // Passes the same rectangle every time; DX and DY are handed on apart from it. The tests read
    // the recorder as holding just the latest frame, so a second Draw is again expected to show 40
    // quads, not 80.
    void Draw(double DX = 0.0, double DY = 0.0) { DrawAt(*T, kX1, kTop, kX2, kBottom, DX, DY); }
    // Reduces a frame to its drawing order: other calls are dropped and a run of equal names
    // becomes one entry, so 40 glyph quads count as a single "drawTexturedQuad". A name that
    // returns after another one is listed again.
    std::vector<std::string> DrawNames() const
    {
        std::vector<std::string> Out;
        for (const std::string& N : Rend.Names())
            if ((N.rfind("draw", 0) == 0 || N == "DefineStencil") && (Out.empty() || Out.back() != N))
                Out.push_back(N);
        return Out;
    }
    // Left, top, right, bottom of a visible cell; row 1, column 2 gives -0.3, 0.2, -0.2, 0.0. The
    // sums are made in double and narrowed last, because the results are compared for exact
    // equality with the recorded floats.
    static std::vector<float> CellRect(int vr, int vc)
    {
        return {float(kX1 + vc * kCW), float(kTop - vr * kCH), float(kX1 + (vc + 1) * kCW),
                float(kTop - (vr + 1) * kCH)};
    }
    // Reads the first four arguments without a check, so it needs a call that records at least
    // four.
    static std::vector<float> Rect(const RendCall& Call) { return {Call.Args.begin(), Call.Args.begin() + 4}; }
    // Takes an unsigned char so that a byte such as 0xE9 stays 233 instead of turning negative
    // where char is signed. The size must be the one the grid draws with, or the rectangles come
    // from other glyphs.
    std::vector<float> GlyphUV(unsigned char Byte) const
    {
        float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
        Text->GetGlyphUV(Byte, kPx, U0, V0, U1, V1);
        return {U0, V0, U1, V1};
    }
    GLText* T = nullptr;
};

TEST_F(render, OneAtlasQuadPerVisibleCell)
{
    // The first and last lines are exactly ten bytes and fill their rows without wrapping, the
    // second holds a tab, and the third is empty; this makes four rows for four visible ones.
    T->SetText("hello grid\nab\ttab ~\n\nlast row!?");
    ASSERT_EQ(T->WrappedRowCount, 4);
    // Anchor at 1, then extended to 3: without a selection the second "drawRect" in the order
    // below would be missing.
    A::SetCursor(*T, 1, false);
    A::SetCursor(*T, 3, true);
    Draw();
    // The order matters for what ends up on top: background, clip area, selection, glyphs over the
    // selection, then cursor and border.
    EXPECT_EQ(DrawNames(), (std::vector<std::string>{"drawRect", "DefineStencil", "drawRect", "drawTexturedQuad",
                                                     "drawLine", "drawPolyline"}));
    const auto Background = CallsIn("drawRect", *T->pBackgroundColor);
    ASSERT_EQ(Background.size(), 1u);
    EXPECT_EQ(Rect(Background[0]), (std::vector<float>{float(kX1), float(kTop), float(kX2), float(kBottom)}));
    const auto Stencil = Rend.CallsNamed("DefineStencil");
    ASSERT_EQ(Stencil.size(), 1u);
    EXPECT_EQ(Stencil[0].Args, Rect(Background[0]));

    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), size_t(kRows * kCols));
    const unsigned Atlas = Text->GetAtlasTexture(kPx);
    ASSERT_NE(Atlas, 0u);
    for (int vr = 0; vr < kRows; ++vr)
        for (int vc = 0; vc < kCols; ++vc) {
            // Quads and GridChars share one row-major layout, so row 1, column 2 is entry 12 in
            // both.
            const RendCall& Q = Quads[size_t(vr * kCols + vc)];
            const char Byte = T->GridChars[size_t(vr * kCols + vc)];
            EXPECT_EQ(Q.Texture, Atlas);
            EXPECT_EQ(Rect(Q), CellRect(vr, vc)) << vr << "," << vc;
            EXPECT_EQ(std::vector<float>(Q.Args.begin() + 4, Q.Args.begin() + 8), GlyphUV((unsigned char)Byte))
                << vr << "," << vc << " '" << Byte << "'";
            EXPECT_EQ(Q.Args[8], 0.0f);
            EXPECT_FALSE(Q.bFlag);
            EXPECT_TRUE(SameColour(Q.Color, *T->pTextColor));
        }
    // Distinct glyphs get distinct rectangles; empty cells are drawn as spaces.
    EXPECT_NE(GlyphUV('h'), GlyphUV('e'));
    EXPECT_EQ(std::vector<float>(Quads[2 * kCols].Args.begin() + 4, Quads[2 * kCols].Args.begin() + 8), GlyphUV(' '));
}

TEST_F(render, RowsBeyondTheTextAndScrolledRows)
{
    T->SetText("r0\nr1\nr2\nr3\nr4\nr5");
    // Six rows in four visible ones allow a scroll of at most 6 - 4 = 2. The field itself accepts
    // 3; it is Sync that brings it back, and the first quads then show "r2".
    T->ScrollRow = 3;
    A::Sync(*T);
    ASSERT_EQ(T->ScrollRow, 2);
    Draw();
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), size_t(kRows * kCols));
    EXPECT_EQ(std::vector<float>(Quads[0].Args.begin() + 4, Quads[0].Args.begin() + 8), GlyphUV('r'));
    EXPECT_EQ(std::vector<float>(Quads[1].Args.begin() + 4, Quads[1].Args.begin() + 8), GlyphUV('2'));

    T->SetText("one");
    Draw();
    const auto Few = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Few.size(), size_t(kRows * kCols)) << "the whole grid, every frame";
    // Starts behind the first row's ten quads, as the one short line leaves rows 1 to 3 without
    // text.
    for (size_t i = kCols; i < Few.size(); ++i)
        EXPECT_EQ(std::vector<float>(Few[i].Args.begin() + 4, Few[i].Args.begin() + 8), GlyphUV(' ')) << i;
}

TEST_F(render, SelectionCellsAreFilled)
{
    // Rows "alpha beta" (0..10), "gamma" (11..16), "delta" (17..22).
    T->SetText("alpha beta\ngamma\ndelta");
    // Selects backwards, from 14 to 7. The range is half open: bytes 7 to 9 lie in row 0, byte 10
    // is the newline and has no cell, and 11 to 13 are the first three cells of row 1.
    A::SetCursor(*T, 14, false);
    A::SetCursor(*T, 7, true);
    Draw();
    const auto Cells = CallsIn("drawRect", *T->pSelectionColor);
    std::vector<std::vector<float>> Want;
    for (int c = 7; c < 10; ++c)
        Want.push_back(CellRect(0, c));
    for (int c = 0; c < 3; ++c)
        Want.push_back(CellRect(1, c));
    std::vector<std::vector<float>> Got;
    for (const RendCall& Call : Cells)
        Got.push_back(Rect(Call));
    EXPECT_EQ(Got, Want);

    // Scrolled by one row only the visible cells; without a selection colour, or not
    // editable, none.
    T->NumRows = 1;
    T->ScrollRow = 1;
    Draw();
    // The one visible row is now "gamma", so its three selected cells remain and those of row 0
    // are gone.
    EXPECT_EQ(CallsIn("drawRect", *T->pSelectionColor).size(), 3u);
    T->NumRows = kRows;
    T->bEditable = false;
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", *T->pSelectionColor).empty());
    EXPECT_EQ(Rend.Count("drawLine"), 0u) << "no cursor either";
}

TEST_F(render, CursorLineAtItsColumn)
{
    T->SetText("abcdefghijKLM\nxy");
    struct Case
    {
        // The text wraps into "abcdefghij" (0..9), "KLM" (10..12) and "xy" (14..15), with the
        // newline at 13. So index 11 is row 1, column 1, and index 16, the end of the text, is row
        // 2, column 2.
        size_t Cursor;
        int Row, Col;
    };
    // Index 10 is the wrap point: behind the full first row, one column past the grid.
    for (const Case& C : std::vector<Case>{{0, 0, 0}, {3, 0, 3}, {10, 0, 10}, {11, 1, 1}, {16, 2, 2}}) {
        A::SetCursor(*T, C.Cursor, false);
        Draw();
        const auto Lines = CallsIn("drawLine", *T->pCursorColor);
        ASSERT_EQ(Lines.size(), 1u) << C.Cursor;
        const float X = float(kX1 + C.Col * kCW);
        EXPECT_EQ(Lines[0].Args, (std::vector<float>{X, float(kTop - C.Row * kCH), X, float(kTop - (C.Row + 1) * kCH),
                                                     2.0f}))
            << C.Cursor;
    }
    // Scrolled out of view, or without focus: no cursor. There is no blinking.
    T->ScrollRow = 1;
    A::SetCursor(*T, 0, false);
    // Set again so that the cursor move cannot have changed it. Three rows would fit into four, so
    // the check relies on drawing with ScrollRow as it stands, without clamping it.
    T->ScrollRow = 1;
    Draw();
    EXPECT_EQ(Rend.Count("drawLine"), 0u);
    // Row 0 is back in view, which leaves the missing focus as the sole reason for no cursor.
    T->ScrollRow = 0;
    T->bHasFocus = false;
    Draw();
    EXPECT_EQ(Rend.Count("drawLine"), 0u);
}

TEST_F(render, BorderInTheFocusColourWhileFocused)
{
    T->BorderWidth = 3.0;
    Draw();
    auto Border = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Border.size(), 1u);
    EXPECT_TRUE(SameColour(Border[0].Color, GLTheme::FocusBorderColor()));
    EXPECT_EQ(Border[0].Args, std::vector<float>{3.0f});
    EXPECT_TRUE(Border[0].bFlag) << "closed";
    // Four x, y pairs, clockwise from the top left; the closing flag supplies the edge back to the
    // first corner, so that point is not repeated.
    EXPECT_EQ(Border[0].Points, (std::vector<float>{float(kX1), float(kTop), float(kX2), float(kTop), float(kX2),
                                                    float(kBottom), float(kX1), float(kBottom)}));
    T->bHasFocus = false;
    Draw();
    Border = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Border.size(), 1u);
    EXPECT_TRUE(SameColour(Border[0].Color, *T->pBorderColor));
    T->bHasBorder = false;
    Draw();
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
}

TEST_F(render, HighBytesDrawAsQuestionMarkWithoutALogLine)
{
    T->SetText("\xE9x\xC3\xA9");
    // Taken after SetText, so that the comparison covers the drawing alone.
    const size_t LinesBefore = LogLines().size();
    Draw();
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), size_t(kRows * kCols));
    const auto Question = GlyphUV('?');
    // If both glyphs had the same rectangle, the checks below could not tell a "?" from an empty
    // cell. The pair C3 A9 is one character in UTF-8 but fills two cells here, as the grid works
    // by bytes.
    EXPECT_NE(Question, GlyphUV(' '));
    EXPECT_EQ(std::vector<float>(Quads[0].Args.begin() + 4, Quads[0].Args.begin() + 8), Question);
    EXPECT_EQ(std::vector<float>(Quads[1].Args.begin() + 4, Quads[1].Args.begin() + 8), GlyphUV('x'));
    EXPECT_EQ(std::vector<float>(Quads[2].Args.begin() + 4, Quads[2].Args.begin() + 8), Question);
    EXPECT_EQ(std::vector<float>(Quads[3].Args.begin() + 4, Quads[3].Args.begin() + 8), Question);
    EXPECT_EQ(T->Text, "\xE9x\xC3\xA9") << "the bytes stay";
    EXPECT_EQ(LogLines().size(), LinesBefore);
}

TEST_F(render, WithoutAtlasOrTextRendererOnlyTheBackground)
{
    T->SetText("text");
    TTF Fresh; // never initialised: its atlas is 0
    Rend.pTTF = &Fresh;
    Draw();
    // Uses the full list of names, not DrawNames, so that any further call of whatever kind would
    // fail the test.
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame"}));
    Rend.pTTF = nullptr;
    Draw();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame"}));
    Rend.pTTF = Text;
    // An empty or hidden rectangle draws nothing, but is stored.
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    // The left edge 0.2 lies right of the right edge 0.1, so the width is negative.
    T->Render(0.2, -0.1, 0.1, -0.3, 0.0, 0.0);
    Rend.endFrame();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
    EXPECT_EQ(T->LX1, 0.2);
    EXPECT_EQ(T->LY2, -0.3);
}

TEST_F(render, MovedByTheDeltaAndGLStateRestored)
{
    T->SetText("ab");
    // Drawn once with depth testing on and once with it off: a widget that simply forced one state
    // at the end would fail one of the two.
    glEnable(GL_DEPTH_TEST);
    Draw(0.05, -0.1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    glDisable(GL_DEPTH_TEST);
    Draw(0.05, -0.1);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_FALSE(Quads.empty());
    // Half a cell right and half a cell down: the first quad covers x -0.45..-0.35 and y 0.3..0.1.
    // The sums are written in this order because the floats must match exactly.
    EXPECT_EQ(Rect(Quads[0]), (std::vector<float>{float(kX1 + 0.05), float(kTop - 0.1), float(kX1 + 0.05 + kCW),
                                                  float(kTop - 0.1 - kCH)}));
    // The stored rectangle stays unmoved: the pointer maps against it.
    EXPECT_EQ(T->LX1, kX1);
    // The centre of column 1 in the unmoved grid, which is the "b" at index 1.
    EXPECT_EQ(A::Pointer(*T, kX1 + 1.5 * kCW, kTop - 0.5 * kCH), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
