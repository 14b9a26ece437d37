// GLTable drawn through the shell's GL renderer with real pointer frames: a selection that the
// owner sets (SelectedRow or ActiveRow written, SelectRow, a restored state, the row chosen
// after a remove or a shrunken model) reads back in pixels exactly as a click on that cell
// does, and the row drawn is SelectedRow and ActiveRow; a row outside the content draws and
// reports nothing.
#include <GL/gl.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core_wiring.h"
#include "gl_fixture.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "text/gltheme.h"
#include "table_fixture.h"
#include "text_env.h"
#include "widgets/gltable.h"

namespace {

using json = nlohmann::json;

constexpr int kSelW = 300, kSelH = 160;
// A 20-pixel header over six 20-pixel rows of three 100-pixel columns.
constexpr int kSelRows = 6, kSelCols = 3, kSelRowPx = 20, kSelColPx = 100;

GLTableModel::RowList SelGrid(int Rows)
{
    return table_test::Grid(Rows, kSelCols);
}

class selection_pixels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        GL.Bind();
        tarvik_test::WireCore(Root, Screen, kSelW, kSelH, &Renderer, App, &Pointer);
        App.OnApplyCursor = nullptr;
        ASSERT_TRUE(Table.Init());
        // Black but the selected cells, so that a green pixel is selection.
        for (GLColor* C : {Table.pBackColor, Table.pHeaderColor, Table.pHeaderTextColor, Table.pGridColor,
                           Table.pRowAltColor, Table.pRowHoverColor, Table.pBorderColor, Table.pTextColor})
            *C = GLColor(0, 0, 0, 1);
        *Table.pCellSelectedColor = GLColor(0, 1, 0, 1);
        Table.bHasBorder = false;
        Table.bEditable = false;
        Table.bResizableColumns = false;
        Table.RowHeightPx = kSelRowPx;
        Table.HeaderHeightPx = kSelRowPx;
        Table.FontPx = 10;
        Table.bScaleFontWithControl = false;
        Table.SetColumns({"a", "b", "c"});
        Fresh();
    }
    void TearDown() override
    {
        Table.Destroy();
        Renderer.Destroy();
        p = nullptr;
        GLTheme::SetUIScale(1.0);
    }

    // The rows anew, nothing selected, one frame drawn.
    void Fresh()
    {
        Table.ClearRows();
        Table.SetRows(SelGrid(kSelRows));
        Frame();
    }

    // One frame; the picture, rows bottom to top.
    std::vector<tarvik_test::RGBA8> Frame()
    {
        EXPECT_TRUE(Renderer.BeginScreenFrame(kSelW, kSelH));
        if (Renderer.beginFrame())
        {
            Table.Render(-1, 1, 1, -1, 0, 0);
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        glFinish();
        return GL.ReadAll();
    }

    // The cells whose middle is drawn selected, as (row, column) from the top left.
    std::vector<std::pair<int, int>> DrawnCells()
    {
        const auto Pixels = Frame();
        std::vector<std::pair<int, int>> Cells;
        for (int r = 0; r < kSelRows; ++r)
            for (int c = 0; c < kSelCols; ++c)
            {
                const int X = c * kSelColPx + kSelColPx / 2;
                const int Y = kSelH - 1 - (kSelRowPx + r * kSelRowPx + kSelRowPx / 2);
                const tarvik_test::RGBA8 P = Pixels[size_t(Y) * kSelW + size_t(X)];
                if (P.G > 200 && P.R < 50 && P.B < 50)
                    Cells.emplace_back(r, c);
            }
        return Cells;
    }

    // One pointer frame at a pixel from the top left, handled by the table.
    void Step(int X, int Y, bool bDown)
    {
        Pointer.BeginFrame();
        Pointer.SetPosition(X, Y, kSelW, kSelH);
        Pointer.SetButton(0, bDown);
        App.BeginPointerFrame();
        Table.MouseProcessing();
    }
    // A press and release on a cell, as a person clicks it.
    void Click(int Row, int Col)
    {
        const int X = Col * kSelColPx + kSelColPx / 2, Y = kSelRowPx + Row * kSelRowPx + kSelRowPx / 2;
        Step(X, Y, false);
        Step(X, Y, true);
        Step(X, Y, false);
        // The pointer leaves, so that a later frame draws no hover where the owner's does not.
        Step(kSelW / 2, kSelH + 40, false);
        Table.EventMouseOut();
    }

    tarvik_test::HeadlessGL GL{3, 3, kSelW, kSelH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    CoreSDL Screen;
    DesktopTarvik App;
    Mouse Pointer;
    Core Root;
    GLTable Table{1};
};

} // namespace

TEST_F(selection_pixels, WhatTheOwnerSelectsIsDrawnAsAClickOnIt)
{
    struct Case
    {
        const char* What;
        // Run after a click on (4, 1), whose drawn selection must give way.
        std::function<void(GLTable&)> Select;
        // The cell a click selects to draw the same picture; -1: nothing drawn.
        int Row, Col;
    };
    const std::vector<Case> Cases = {
        {"both rows written", [](GLTable& T) { T.SelectedRow = T.ActiveRow = 2; }, 2, 1},
        {"SelectedRow written alone", [](GLTable& T) { T.SelectedRow = 0; }, 0, 1},
        {"ActiveRow written alone", [](GLTable& T) { T.ActiveRow = 5; }, 5, 1},
        {"SelectRow", [](GLTable& T) { T.SelectRow(3); }, 3, 1},
        {"restored rows without a range",
         [](GLTable& T) {
             T.ApplyState({{"state_version", 3}, {"selected_row", 1}, {"active_row", 1}, {"active_col", 2},
                           {"has_cell_selection", false}},
                          nullptr);
         },
         1, 2},
        {"restored range that ends elsewhere",
         [](GLTable& T) {
             T.ApplyState({{"state_version", 3}, {"selected_row", 2}, {"active_row", 2}, {"active_col", 0},
                           {"has_cell_selection", true}, {"sel_start_row", 4}, {"sel_start_col", 0},
                           {"sel_end_row", 5}, {"sel_end_col", 0}},
                          nullptr);
         },
         2, 0},
        {"row after removing the one selected",
         [](GLTable& T) {
             GLTableModel::RowList Rows = SelGrid(kSelRows);
             Rows.erase(Rows.begin() + 4);
             T.SetRows(Rows);
             T.SelectRow(4);
         },
         4, 1},
        {"last row removed under the selection",
         [](GLTable& T) {
             T.SelectRow(5);
             T.SetRows(SelGrid(kSelRows - 1));
         },
         4, 1},
        {"model shrunk by its owner",
         [](GLTable& T) {
             T.SelectRow(5);
             T.GetModel()->SetRows(SelGrid(3));
         },
         2, 1},
        {"range written by the owner", [](GLTable& T) { T.SelStartRow = 3, T.SelEndRow = 3; }, 3, 1},
        {"both rows cleared", [](GLTable& T) { T.SelectedRow = T.ActiveRow = -1; }, -1, -1},
        {"SelectRow past the end", [](GLTable& T) { T.SelectRow(kSelRows); }, -1, -1},
        {"SelectRow negative", [](GLTable& T) { T.SelectRow(-3); }, -1, -1},
        {"ActiveRow past the end", [](GLTable& T) { T.ActiveRow = 40; }, -1, -1},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.What);
        Fresh();
        Click(4, 1);
        ASSERT_EQ(DrawnCells(), (std::vector<std::pair<int, int>>{{4, 1}}));
        C.Select(Table);
        const std::vector<tarvik_test::RGBA8> Owner = Frame();
        const std::vector<std::pair<int, int>> Drawn = DrawnCells();
        const GLTableModel::RowList Rows = Table.GetRows();
        const int Selected = Table.SelectedRow, Active = Table.ActiveRow;

        // The same picture as a click on the cell (or as no click at all) over the same rows.
        Table.ClearRows();
        Table.SetRows(Rows);
        Frame();
        if (C.Row >= 0)
            Click(C.Row, C.Col);
        EXPECT_TRUE(Frame() == Owner) << "drawn as a click on " << C.Row << "," << C.Col;
        if (C.Row >= 0)
            EXPECT_EQ(Drawn, (std::vector<std::pair<int, int>>{{C.Row, C.Col}}));
        else
            EXPECT_TRUE(Drawn.empty());
        // What the owner reads is the row drawn.
        EXPECT_EQ(Selected, C.Row);
        EXPECT_EQ(Active, C.Row);
    }
}

// A restore names rows in many shapes. One below the content or of another type selects
// nothing; one past the end is clamped to the last row, as the table repairs every state it
// restores, and that row is drawn: nothing is left to act on that is not drawn.
TEST_F(selection_pixels, SavedRowsOutsideTheContentLeaveNothingUndrawn)
{
    for (const json& Row : {json(-1), json(-7), json(kSelRows), json(1000), json("2"), json(2.0), json(nullptr),
                            json::array({2})})
    {
        SCOPED_TRACE(Row.dump());
        Fresh();
        Table.ApplyState({{"state_version", 3}, {"selected_row", Row}, {"active_row", Row}, {"has_cell_selection", false}},
                         nullptr);
        const bool bRow = Row.is_number_integer() && Row.get<int>() >= 0 && Row.get<int>() < kSelRows;
        const bool bPastEnd = Row.is_number_integer() && Row.get<int>() >= kSelRows;
        const std::vector<std::pair<int, int>> Drawn = DrawnCells();
        if (bRow || bPastEnd)
        {
            const int Expected = bRow ? Row.get<int>() : kSelRows - 1;
            EXPECT_EQ(Drawn, (std::vector<std::pair<int, int>>{{Expected, 0}}));
            EXPECT_EQ(Table.SelectedRow, Expected);
            EXPECT_EQ(Table.ActiveRow, Expected);
        }
        else
        {
            EXPECT_TRUE(Drawn.empty());
            EXPECT_EQ(Table.SelectedRow, -1);
            EXPECT_EQ(Table.ActiveRow, -1);
        }
    }
}
