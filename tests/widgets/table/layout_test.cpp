// GLTable metrics, view clamping, both scroll bars, column edges and cell rectangles.
#include <algorithm>
#include <cmath>

#include "table_access.h"
#include "table_fixture.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

namespace {

using table_test::PX;
using table_test::PY;

class layout : public table_test::TableFixture
{
};

TEST_F(layout, VerticalScrollBarFollowsAndDrives)
{
    GLTable* T = Make(100, 4);
    GLScrollBarV Bar(9);
    T->AttachScrollBar(&Bar);
    DrawFourteen(*T);
    ASSERT_EQ(T->VisibleRows(), 14);
    EXPECT_EQ(T->VisibleRenderRows(), 15);
    EXPECT_EQ(T->MaxScrollIndex(), 86);
    EXPECT_NEAR(Bar.ThumbRatio, 0.14, 1e-12);
    EXPECT_NEAR(Bar.PageStep, 0.126, 1e-12);
    EXPECT_EQ(Bar.Value, 1.0);
    EXPECT_TRUE(Bar.bVisible);

    // A free bar follows the view.
    T->ScrollIndex = 43;
    DrawFourteen(*T);
    EXPECT_NEAR(Bar.Value, 0.5, 1e-12);

    // A held bar drives it, and keeps its value.
    Bar.bLeftDown = true;
    Bar.Value = 0.25;
    DrawFourteen(*T);
    EXPECT_EQ(T->ScrollIndex, 65); // round(0.75 x 86) = 64.5 -> 65
    EXPECT_EQ(Bar.Value, 0.25);
    Bar.bLeftDown = false;
    Bar.bDragging = true;
    Bar.Value = std::nan("");
    DrawFourteen(*T);
    EXPECT_EQ(T->ScrollIndex, 86);

    // Rows that fit hide the bar unless the owner wants it shown.
    Bar.bDragging = false;
    T->SetRows(table_test::Grid(5, 4));
    DrawFourteen(*T);
    EXPECT_EQ(T->ScrollIndex, 0);
    EXPECT_EQ(Bar.Value, 1.0);
    EXPECT_FALSE(Bar.bVisible);
    T->bAlwaysShowScrollBars = true;
    DrawFourteen(*T);
    EXPECT_TRUE(Bar.bVisible);
}

TEST_F(layout, HorizontalExtentAndScrollBar)
{
    GLTable* T = Make(10, 2);
    GLScrollBarH Bar(9);
    T->AttachHScrollBar(&Bar);
    T->SetColumnFractions({0.6, 0.6});
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5); // w = 1.0, 500 pixels
    const double w = 1.0, W = 1000.0;
    EXPECT_NEAR(T->ContentWidthNdc(), 1.2 * w, 1e-12);
    EXPECT_NEAR(T->MaxScrollXNdc(), 0.2 * w, 1e-12);
    EXPECT_NEAR(Bar.ThumbRatio, 1.0 / 1.2, 1e-12);
    EXPECT_TRUE(Bar.bVisible);

    Bar.bDragging = true;
    Bar.Value = 1.0;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_NEAR(T->ScrollXPx, 0.1 * w * W, 1e-9);
    std::vector<double> E;
    double Content = 0.0;
    T->BuildColumnEdges(E, &Content);
    ASSERT_EQ(E.size(), 3u);
    EXPECT_NEAR(E[0], -0.5 - 0.2, 1e-12);
    EXPECT_NEAR(E[2], 0.5, 1e-12);
    EXPECT_NEAR(Content, 1.2, 1e-12);

    // A free bar follows a scroll the owner set, clamped to the range.
    Bar.bDragging = false;
    T->ScrollXPx = 1e9;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_NEAR(T->ScrollXPx, 100.0, 1e-9);
    EXPECT_NEAR(Bar.Value, 1.0, 1e-12);

    // Columns that fit: no scroll, full thumb, hidden bar.
    T->SetColumnFractions({0.3, 0.3});
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(T->ScrollXPx, 0.0);
    EXPECT_EQ(Bar.ThumbRatio, 1.0);
    EXPECT_EQ(Bar.Value, 0.0);
    EXPECT_FALSE(Bar.bVisible);

    // A zero column still gets the minimum width.
    T->SetColumnFractions({1.0, 0.0});
    T->BuildColumnEdges(E, &Content);
    EXPECT_NEAR(E[2] - E[1], 56.0 * 2.0 / W, 1e-12);
}

TEST_F(layout, SettingsRepairedEachFrame)
{
    GLTable* T = Make(3, 2);
    T->MinColumnWidthPx = 5.0;
    T->ResizeHandlePx = 0.0;
    T->MouseWheelRows = -3;
    T->ScrollXPx = std::nan("");
    T->ScrollIndex = 50;
    T->SelectedRow = 7;
    T->HoverRow = 3;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(T->MinColumnWidthPx, 20.0);
    EXPECT_EQ(T->ResizeHandlePx, 2.0);
    EXPECT_EQ(T->MouseWheelRows, 1);
    EXPECT_EQ(T->ScrollXPx, 0.0);
    EXPECT_EQ(T->ScrollIndex, 0);
    EXPECT_EQ(T->SelectedRow, 2);
    EXPECT_EQ(T->HoverRow, -1);
}

TEST_F(layout, TextAndBandHeights)
{
    GLTable* T = Make(3, 2);
    // 400 pixels high: floor(400 x 0.055) = 22.
    DrawAt(*T, -0.5, 0.8, 0.5, 0.8 - 400 * PY);
    EXPECT_EQ(T->ResolvedFontPx(), 22);
    const double h = 400 * PY;
    EXPECT_NEAR(T->HeaderHeight(), 0.18 * h, 1e-12);
    T->HeaderRatio = 0.9;
    EXPECT_NEAR(T->HeaderHeight(), 0.4 * h, 1e-12);
    T->HeaderRatio = std::nan("");
    EXPECT_NEAR(T->HeaderHeight(), 0.1 * h, 1e-12);
    T->HeaderHeightPx = 300.0;
    EXPECT_NEAR(T->HeaderHeight(), 0.5 * h, 1e-12);
    // Rows never go below the text plus 4 pixels; with small text they share the body by
    // PreferredVisibleRows.
    T->HeaderHeightPx = 0.0;
    T->HeaderRatio = 0.18;
    EXPECT_NEAR(T->BodyRowHeight(), 26 * PY, 1e-12);
    T->FontPx = 10;
    T->bScaleFontWithControl = false;
    EXPECT_NEAR(T->BodyRowHeight(), 0.82 * h / 14, 1e-12);
    T->PreferredVisibleRows = 100;
    EXPECT_NEAR(T->BodyRowHeight(), 14 * PY, 1e-12);

    // A fixed size scales with the control (200 px over 2.2 x the renderer's small size,
    // 4 at most) unless told not to.
    T->FontPx = 16;
    T->bScaleFontWithControl = true;
    EXPECT_EQ(T->ResolvedFontPx(), int(std::lround(std::min(200.0 / (Rend.FontSmallPx * 2.2), 4.0) * 16)));
    T->bScaleFontWithControl = false;
    EXPECT_EQ(T->ResolvedFontPx(), 16);
    T->FontPx = 1000;
    EXPECT_EQ(T->ResolvedFontPx(), 220);

    // No valid rectangle: the fallbacks.
    DrawAt(*T, 0.5, 0.5, 0.5, -0.5);
    T->FontPx = 0;
    EXPECT_EQ(T->ResolvedFontPx(), 14);
    EXPECT_EQ(T->HeaderHeight(), 0.0);
    EXPECT_EQ(T->BodyRowHeight(), 0.0);
    EXPECT_EQ(T->VisibleRows(), 1);
    EXPECT_EQ(T->VisibleRenderRows(), 1);
    T->FontPx = 3;
    EXPECT_EQ(T->ResolvedFontPx(), 8);
}

TEST_F(layout, CellRectOnlyForWholeVisibleRows)
{
    GLTable* T = Make(100, 4);
    DrawFourteen(*T);
    T->ScrollIndex = 10;
    double X1, YT, X2, YB;
    struct Case
    {
        int Row, Col;
        bool bVisible;
    };
    for (const Case& C : {Case{9, 0, false}, Case{10, 0, true}, Case{23, 3, true}, Case{24, 0, false},
                          Case{12, -1, false}, Case{12, 4, false}})
        EXPECT_EQ(T->GetCellRect(C.Row, C.Col, X1, YT, X2, YB), C.bVisible) << C.Row << "," << C.Col;

    ASSERT_TRUE(T->GetCellRect(11, 1, X1, YT, X2, YB));
    EXPECT_NEAR(X1, -0.5 + 0.25, 1e-12);
    EXPECT_NEAR(X2, 0.0, 1e-12);
    EXPECT_NEAR(YT, 0.66 - 40 * PY - 20 * PY, 1e-12);
    EXPECT_NEAR(YT - YB, 20 * PY, 1e-12);

    // Cut by the table's sides under horizontal scrolling.
    T->SetColumnFractions({0.5, 0.5, 0.5, 0.5});
    T->ScrollXPx = 100.0;
    DrawFourteen(*T);
    ASSERT_TRUE(T->GetCellRect(11, 0, X1, YT, X2, YB));
    EXPECT_NEAR(X1, -0.5, 1e-12);
    EXPECT_NEAR(X2, -0.5 - 0.2 + 0.5, 1e-12);
    EXPECT_FALSE(T->GetCellRect(11, 3, X1, YT, X2, YB));
    (void)PX;
}

TEST_F(layout, PlacedInHostWindow)
{
    GLTable* T = Make(3, 2);
    Draw();
    EXPECT_LT(T->LX1, T->LX2);
    EXPECT_GT(T->LY1, T->LY2);
    EXPECT_EQ(CallsIn("drawRect", *T->pBackColor).size(), 1u);
    T->bVisible = false;
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", *T->pBackColor).empty());
    EXPECT_TRUE(CallsIn("drawLine", *T->pGridColor).empty());
}

} // namespace
