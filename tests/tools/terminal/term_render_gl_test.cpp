// Drawing with the real text renderer (headless GL for its atlas, the recording renderer for
// the calls): characters as text runs and glyphs, reverse video's text colour, and the
// line-drawing characters as segments that meet across rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "../../text/text_env.h"
#include "core/mouse.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "term_draw_calls.h"
#include "term_fixture.h"
#include "text/ttf.h"

namespace {

using tarvik_test::RecordingRend;
using tarvik_test::RendCall;

// Text runs and glyphs: the text renderer draws a line with drawTexturedQuads and may draw a
// single glyph with drawTexturedQuad.
std::vector<RendCall> TextCalls(const RecordingRend& Rend)
{
    std::vector<RendCall> Out;
    for (const RendCall& Call : Rend.Calls())
        if (Call.Name == "drawTexturedQuads" || Call.Name == "drawTexturedQuad")
            Out.push_back(Call);
    return Out;
}

class render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Text.Init()) << "fonts did not load";
        Rend.pTTF = &Text;
        Scope.Root.pMouse = &Pointer;
        T.View.ShellStartAttempted = true;
        T.View.bHasFocus = true;
        Draw();
    }
    void TearDown() override
    {
        Rend.pTTF = nullptr;
        Text.Destroy();
    }

    void Draw()
    {
        Rend.Clear();
        T.View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }

    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    text_test::AssetsRoot Assets;
    RecordingRend Rend;
    text_test::CoreScope Scope{&Rend, 1000, 1000};
    Mouse Pointer;
    TTF Text;
    TermFixture T;
};

TEST_F(render, ReverseVideoIsBrightGreenWithBlackText)
{
    T.Feed("\x1b[H\x1b[7mR\x1b[mok");
    Draw();
    const double W = T.View.LastCellWidthNdc;
    const auto Green = WithColour(Rend.CallsNamed("drawRect"), AnsiColor(10, false));
    ASSERT_EQ(Green.size(), 1u);
    EXPECT_NEAR(Green[0].Args[0], -1.0 + 0.01, 1e-5);
    EXPECT_NEAR(Green[0].Args[2], -1.0 + 0.01 + W, 1e-5);

    const auto Black = WithColour(Rend.CallsNamed("drawTexturedQuads"), AnsiColor(0, false));
    ASSERT_EQ(Black.size(), 1u) << "the reversed letter";
    EXPECT_EQ(Black[0].Quads.size(), 1u);
    const auto Normal = WithColour(Rend.CallsNamed("drawTexturedQuads"), AnsiColor(10, false));
    ASSERT_EQ(Normal.size(), 1u) << "\"ok\" as one run";
    EXPECT_EQ(Normal[0].Quads.size(), 2u);
}

TEST_F(render, BoldIsOnlyTheBrighterColourAndWideGlyphsAreDrawnOnce)
{
    T.Feed("\x1b[H\x1b[1;31mB\x1b[m\xe4\xb8\xad|");
    Draw();
    const auto Quads = TextCalls(Rend);
    EXPECT_EQ(WithColour(Quads, AnsiColor(1, true)).size(), 1u) << "bold red shows as bright red";
    EXPECT_TRUE(WithColour(Quads, AnsiColor(1, false)).empty());
    // The wide character and the bar after it: one glyph and one text run.
    EXPECT_EQ(WithColour(Quads, AnsiColor(10, false)).size(), 2u);
}

// Segments (x1, y1, x2, y2) of every drawLines call in the default colour.
std::vector<std::array<float, 4>> Segments(const RecordingRend& Rend)
{
    std::vector<std::array<float, 4>> Out;
    for (const RendCall& Call : WithColour(Rend.CallsNamed("drawLines"), AnsiColor(10, false)))
        for (size_t i = 0; i + 3 < Call.Points.size(); i += 4)
            Out.push_back({Call.Points[i], Call.Points[i + 1], Call.Points[i + 2], Call.Points[i + 3]});
    return Out;
}

TEST_F(render, BoxLinesMeetAcrossRows)
{
    T.Feed("\x1b[H\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B");
    Draw();
    const auto Lines = Rend.CallsNamed("drawLines");
    ASSERT_EQ(Lines.size(), 1u) << "one call per colour";
    const double W = T.View.LastCellWidthNdc, H = T.View.LastRowHeightNdc;
    EXPECT_EQ(Lines[0].Args.back(), std::max(std::round(H * 1000 * 0.5 * 0.08), 1.0)) << "8 % of the row height";
    EXPECT_TRUE(TextCalls(Rend).empty()) << "no line character drawn as a glyph";

    const auto All = Segments(Rend);
    // Two segments per character: four characters in rows 0 and 2, two in row 1.
    EXPECT_EQ(All.size(), 2u * 4 + 2u * 2 + 2u * 4);
    // The left edge: every vertical segment at the first cell's centre, sorted top down.
    const float Cx = static_cast<float>(-1.0 + 0.01 + 0.5 * W);
    std::vector<std::array<float, 2>> Vertical; // top, bottom
    for (const auto& S : All)
        if (std::fabs(S[0] - Cx) < 1e-5f && std::fabs(S[2] - Cx) < 1e-5f)
            Vertical.push_back({std::max(S[1], S[3]), std::min(S[1], S[3])});
    std::sort(Vertical.begin(), Vertical.end(), [](const auto& A, const auto& B) { return A[0] > B[0]; });
    ASSERT_EQ(Vertical.size(), 4u) << "corner down, bar up and down, corner up";
    for (size_t i = 0; i + 1 < Vertical.size(); ++i)
        EXPECT_GE(Vertical[i][1], Vertical[i + 1][1] - 1e-5) << "segments follow each other down";
    // Row 0's segment reaches 0.04 row heights into row 1's.
    EXPECT_NEAR(Vertical[1][0] - Vertical[0][1], 0.04 * H, 1e-5);
    EXPECT_NEAR(Vertical[3][0] - Vertical[2][1], 0.04 * H, 1e-5);
    EXPECT_NEAR(Vertical[1][1], Vertical[2][0], 1e-5) << "the bar's halves meet at its centre";

    // The top edge runs without gaps from the first cell's centre to the fourth's.
    const float Top = Vertical[0][0];
    std::vector<std::array<float, 2>> Horizontal;
    for (const auto& S : All)
        if (std::fabs(S[1] - Top) < 1e-5f && std::fabs(S[3] - Top) < 1e-5f)
            Horizontal.push_back({std::min(S[0], S[2]), std::max(S[0], S[2])});
    std::sort(Horizontal.begin(), Horizontal.end());
    ASSERT_EQ(Horizontal.size(), 6u);
    EXPECT_NEAR(Horizontal.front()[0], Cx, 1e-5);
    EXPECT_NEAR(Horizontal.back()[1], Cx + 3 * W, 1e-5);
    for (size_t i = 0; i + 1 < Horizontal.size(); ++i)
        EXPECT_NEAR(Horizontal[i][1], Horizontal[i + 1][0], 1e-5);
}

TEST_F(render, HeavyAndDoubleBoxCharactersAreGlyphs)
{
    T.Feed("\x1b[H\xe2\x94\x81\xe2\x95\x90\xe2\x94\x84");
    Draw();
    EXPECT_TRUE(Rend.CallsNamed("drawLines").empty());
    EXPECT_EQ(WithColour(TextCalls(Rend), AnsiColor(10, false)).size(), 3u);
}

} // namespace
