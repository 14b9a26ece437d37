// GLTable drawn through the shell's GL renderer: a cell's text stays inside its cell and
// inside a smaller clip that the caller pushed.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "widgets/gltable.h"

namespace {

constexpr int kW = 240, kH = 120;

class draw : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        GL.Bind();
        // Everything black but the cell text, so that a lit pixel is text.
        ASSERT_TRUE(Table.Init());
        for (GLColor* C : {Table.pBackColor, Table.pHeaderColor, Table.pHeaderTextColor, Table.pGridColor,
                           Table.pRowAltColor, Table.pRowHoverColor, Table.pBorderColor})
            *C = GLColor(0, 0, 0, 1);
        *Table.pTextColor = GLColor(1, 0, 0, 1);
        Table.bHasBorder = false;
        Table.SetColumns({"a", "b"});
        Table.SetRows({{std::string(60, 'W'), ""}});
        Table.RowHeightPx = 30;
        Table.HeaderHeightPx = 30;
        Table.FontPx = 16;
        Table.bScaleFontWithControl = false;
    }
    void TearDown() override
    {
        Table.Destroy();
        Renderer.Destroy();
    }

    // Draws the table over the whole screen, inside a caller's clip when one is given
    // (pixels, left, bottom, right, top), and returns the lit pixels.
    std::vector<std::pair<int, int>> Frame(const int* Clip)
    {
        EXPECT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        const bool bClip = Clip && Renderer.PushScissor(2.0f * Clip[0] / kW - 1, 2.0f * Clip[3] / kH - 1,
                                                        2.0f * Clip[2] / kW - 1, 2.0f * Clip[1] / kH - 1);
        if (Renderer.beginFrame())
        {
            Table.Render(-1, 1, 1, -1, 0, 0);
            Renderer.endFrame();
        }
        if (bClip)
            Renderer.PopScissor();
        Renderer.EndScreenFrame();
        glFinish();
        std::vector<std::pair<int, int>> Lit;
        const auto Pixels = GL.ReadAll();
        for (int Y = 0; Y < kH; ++Y)
            for (int X = 0; X < kW; ++X)
            {
                const tarvik_test::RGBA8 P = Pixels[size_t(Y) * kW + X];
                if (P.R > 0 || P.G > 0 || P.B > 0)
                    Lit.emplace_back(X, Y);
            }
        return Lit;
    }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kW, kH};
    GLTable Table{1};
};

TEST_F(draw, LongCellTextStaysInItsCell)
{
    // Cell (0, 0): x 0 .. 119, y from 90 (under the 30-pixel header) down to 60.
    const auto Lit = Frame(nullptr);
    EXPECT_GT(Lit.size(), 100u);
    for (const auto& [X, Y] : Lit)
        EXPECT_TRUE(X < 120 && Y >= 60 && Y < 90) << "lit at " << X << "," << Y;
}

TEST_F(draw, LongCellTextStaysInTheCallersClip)
{
    const int Clip[4] = {10, 40, 70, 100}; // left, bottom, right, top
    const auto Lit = Frame(Clip);
    EXPECT_GT(Lit.size(), 50u);
    for (const auto& [X, Y] : Lit)
        EXPECT_TRUE(X >= 10 && X < 70 && Y >= 60 && Y < 90) << "lit at " << X << "," << Y;
}

} // namespace
