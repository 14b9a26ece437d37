// Metrics, scrolling, the scroll bar, columns, item rectangles and hit tests of the list.
#include <array>
#include <cmath>
#include <limits>

#include "commander/divazaduvudlistview_internal.h"
#include "listview_env.h"

namespace listview_test {
namespace {

namespace lvi = divazaduvudlistview_internal;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class geometry : public ListTest
{
};

TEST_F(geometry, ThumbnailMetrics)
{
    struct Case
    {
        double SizePx, CellW, CellH, Stride;
    };
    // 72: the cell floors (92, 96) win; 768: image 768 x 576.
    const Case Cases[] = {{72, 92, 96, 100}, {128, 134, 130, 134}, {768, 774, 610, 614}, {10, 92, 96, 100},
                          {5000, 774, 610, 614}};
    for (const Case& C : Cases) {
        List.SetThumbnailSizePx(C.SizePx);
        EXPECT_EQ(lvi::ThumbnailCellWidthPx(List), C.CellW) << C.SizePx;
        EXPECT_EQ(lvi::ThumbnailCellHeightPx(List), C.CellH) << C.SizePx;
        EXPECT_EQ(lvi::ThumbnailStrideYPx(List), C.Stride) << C.SizePx;
    }
    List.SetThumbnailSizePx(128);
    EXPECT_EQ(lvi::ThumbnailPadPx(List), 3);
    EXPECT_EQ(lvi::ThumbnailGapPxEff(List), 4);
    EXPECT_EQ(lvi::ThumbnailLabelBandPx(List), 28);
}

TEST_F(geometry, ThumbnailColumnsPerWidth)
{
    const std::pair<double, int> Cases[] = {
        {1000 * kPx, 7}, // floor(1004 / 138)
        {50 * kPx, 1},   // narrower than a cell
        {0.0, 1},        {-1.0, 1}, {kNaN, 1}, {280 * kPx, 2}, {270 * kPx, 1}};
    for (const auto& [Width, Columns] : Cases)
        EXPECT_EQ(List.ThumbnailColumnsForWidth(Width), Columns) << Width;
}

TEST_F(geometry, VisibleRowsAndScrollLimits)
{
    List.SetRows(MakeRows(10));
    // 130 px: header 26, then four rows of 24.
    Place(-1.0, 0.5, 1.0, 0.5 - 130 * kPx);
    EXPECT_EQ(List.VisibleRows(), 4);
    EXPECT_EQ(List.MaxScrollIndex(), 6);
    Place(-1.0, 0.5, 1.0, 0.5); // zero height
    EXPECT_EQ(List.VisibleRows(), 1);
    EXPECT_EQ(List.MaxScrollIndex(), 9);
    // Without the header the body is the whole height.
    List.bShowHeader = false;
    Place(-1.0, 0.5, 1.0, 0.5 - 100 * kPx);
    EXPECT_EQ(List.VisibleRows(), 4);

    // Thumbnails: 7 columns of 134 x 130 cells; 10 rows fill two grid rows.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Place(-1.0, 0.5, 1.0, 0.5 - 200 * kPx);
    EXPECT_EQ(List.ThumbnailRowsVisible(), 1);
    EXPECT_EQ(List.VisibleRows(), 1);
    EXPECT_EQ(List.MaxScrollIndex(), 1);
    EXPECT_NEAR(List.ThumbnailMaxScrollPx(), 2 * 130 + 4 - 200, 1e-9);
    List.ThumbnailScrollPx = 1e6;
    List.ClampView();
    EXPECT_NEAR(List.ThumbnailScrollPx, 64, 1e-9);
    EXPECT_EQ(List.ScrollIndex, 0); // floor(64 / 134)
    List.SetViewMode(DIVazaduvudListView::ViewDetails);
    EXPECT_EQ(List.ThumbnailMaxScrollPx(), 0.0);
}

TEST_F(geometry, ScrollBarRatioAndPageStep)
{
    GLScrollBarV Bar;
    List.AttachScrollBar(&Bar);
    // 20 visible rows: 26 + 20 * 24 + 10 px.
    Place(-1.0, 1.0, 1.0, 1.0 - 516 * kPx);
    ASSERT_EQ(List.VisibleRows(), 20);
    struct Case
    {
        int Rows;
        double Ratio, Page;
    };
    const Case Cases[] = {{100, 0.2, 0.18}, {1000, 0.03, 0.018}, {10, 1.0, 0.9}, {0, 1.0, 0.9}};
    for (const Case& C : Cases) {
        List.SetRows(MakeRows(C.Rows));
        EXPECT_NEAR(Bar.ThumbRatio, C.Ratio, 1e-12) << C.Rows;
        EXPECT_NEAR(Bar.PageStep, C.Page, 1e-12) << C.Rows;
    }
    // Thumbnail mode: view height over content height.
    List.SetRows(MakeRows(70)); // 7 columns, 10 grid rows: 10 * 130 + 9 * 4 px
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    EXPECT_NEAR(Bar.ThumbRatio, 516.0 / 1336.0, 1e-12);
    EXPECT_NEAR(Bar.PageStep, 0.9 * 516.0 / 1336.0, 1e-12);
}

TEST_F(geometry, ScrollBarValueBothWays)
{
    GLScrollBarV Bar;
    List.AttachScrollBar(&Bar);
    Place(-1.0, 0.5, 1.0, 0.5 - 130 * kPx); // four rows visible
    List.SetRows(MakeRows(10));             // maximum 6
    EXPECT_EQ(Bar.Value, 1.0);
    List.ScrollIndex = 6;
    List.SyncScrollBarFromView();
    EXPECT_EQ(Bar.Value, 0.0);
    List.ScrollIndex = 3;
    List.SyncScrollBarFromView();
    EXPECT_DOUBLE_EQ(Bar.Value, 0.5);

    // The bar moves the list only while the user drags or holds it.
    Bar.Value = 0.25;
    List.SyncViewFromScrollBar();
    EXPECT_EQ(List.ScrollIndex, 3);
    Bar.bDragging = true;
    List.SyncViewFromScrollBar();
    EXPECT_EQ(List.ScrollIndex, 5); // llround(0.75 * 6) = llround(4.5)
    // A held bar keeps its value while its ratio and page step follow the list.
    Bar.bDragging = false;
    Bar.bLeftDown = true;
    List.SetRows(MakeRows(40));
    List.ScrollIndex = 0;
    List.SyncScrollBarFromView();
    EXPECT_DOUBLE_EQ(Bar.Value, 0.25);
    EXPECT_DOUBLE_EQ(Bar.ThumbRatio, 0.1);
    // A value that is not finite moves nothing; the bar then clamps it to 0.
    Bar.Value = kNaN;
    List.ScrollIndex = 2;
    List.SyncViewFromScrollBar();
    EXPECT_EQ(List.ScrollIndex, 2);
    List.SyncScrollBarFromView();
    EXPECT_EQ(Bar.Value, 0.0);
    Bar.bLeftDown = false;

    // Thumbnails scroll by pixels.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Place(-1.0, 0.5, 1.0, 0.5 - 200 * kPx);
    const double Max = List.ThumbnailMaxScrollPx(); // 6 grid rows: 6 * 130 + 5 * 4 - 200
    ASSERT_NEAR(Max, 600, 1e-9);
    List.ThumbnailScrollPx = 150;
    List.SyncScrollBarFromView();
    EXPECT_NEAR(Bar.Value, 0.75, 1e-9);
    Bar.bDragging = true;
    Bar.Value = 0.5;
    List.SyncViewFromScrollBar();
    EXPECT_NEAR(List.ThumbnailScrollPx, 300, 1e-9);
    EXPECT_EQ(List.ScrollIndex, 2); // floor(300 / 134)
}

TEST_F(geometry, ColumnBoundsWithHiddenColumns)
{
    struct Case
    {
        std::array<bool, 5> Visible;
        int Column;
        double Left, Right;
    };
    // Fractions 0.5, 0.1, 0.1, 0.2, 0.1 over 0..10.
    const Case Cases[] = {
        {{true, false, false, false, false}, 0, 0.0, 10.0}, // only Name: the whole width
        {{true, false, false, false, false}, 3, 10.0, 10.0},
        {{true, true, false, true, false}, 2, 6.0 / 0.8, 6.0 / 0.8}, // hidden: empty where it would start
        {{true, true, false, true, false}, 3, 6.0 / 0.8, 10.0},      // last visible ends at the edge
        {{true, true, true, true, true}, 4, 9.0, 10.0},
        {{true, true, true, true, true}, -3, 0.0, 5.0},   // clamped to 0
        {{true, true, true, true, true}, 12, 9.0, 10.0},  // clamped to 4
        {{false, false, false, false, false}, 0, 0.0, 0.0}};
    List.SetColumnFractions({0.5, 0.1, 0.1, 0.2, 0.1});
    for (const Case& C : Cases) {
        List.ColumnVisible = C.Visible;
        double L = -1.0, R = -1.0;
        List.ColumnBounds(C.Column, 0.0, 10.0, L, R);
        EXPECT_NEAR(L, C.Left, 1e-12) << C.Column;
        EXPECT_NEAR(R, C.Right, 1e-12) << C.Column;
    }
    // Rounding never leaves a gap at the right edge.
    List.ColumnVisible = {true, true, true, true, false};
    List.SetColumnFractions({0.3, 0.3, 0.3, 0.3, 0.3});
    double L = 0.0, R = 0.0;
    List.ColumnBounds(3, -0.7, 0.9, L, R);
    EXPECT_EQ(R, 0.9);
}

TEST_F(geometry, ColumnFractionsAreNormalised)
{
    List.SetColumnFractions({0, 0, 0, 0, 0});
    for (double F : List.GetColumnFractions())
        EXPECT_DOUBLE_EQ(F, 0.2);
    List.SetColumnFractions({-4, 0.01, 0.01, 0.01, 0.96});
    EXPECT_NEAR(List.GetColumnFractions()[0], 0.01, 1e-12);
    List.SetColumnFractions({kNaN, std::numeric_limits<double>::infinity(), 1, 1, 1});
    const auto F = List.GetColumnFractions();
    EXPECT_NEAR(F[0] + F[1] + F[2] + F[3] + F[4], 1.0, 1e-12);
    EXPECT_NEAR(F[0], 0.01 / 3.02, 1e-12);
}

TEST_F(geometry, SeparatorDragKeepsTheSum)
{
    // The widget spans the whole 1000 px width; Perms is hidden, so the shares are over 0.93.
    struct Case
    {
        std::array<double, 5> Fractions;
        std::array<bool, 5> Visible;
        int Separator;
        double X;
        double Partner; // share of the widget width left to the partner
    };
    const Case Cases[] = {
        // Past the partner's far edge: stops 28 px (0.028 of the width) before it.
        {{0.48, 0.12, 0.13, 0.2, 0.07}, {true, true, true, true, false}, 0, 1.0, 0.028},
        // A narrow pair: 45 % of it wins over 28 px.
        {{0.02, 0.02, 0.3, 0.3, 0.36}, {true, true, true, true, true}, 0, 1.0, 0.45 * 0.04},
        // Partner past a hidden column.
        {{0.3, 0.1, 0.2, 0.3, 0.1}, {true, true, false, true, true}, 1, 1.0, 0.028},
    };
    for (const Case& C : Cases) {
        List.ColumnVisible = C.Visible;
        List.ColumnFractions = C.Fractions;
        double Sum = 0.0;
        for (int c = 0; c < 5; ++c)
            Sum += C.Visible[size_t(c)] ? C.Fractions[size_t(c)] : 0.0;
        int Partner = C.Separator + 1;
        while (!C.Visible[size_t(Partner)])
            ++Partner;
        const double PairBefore = C.Fractions[size_t(C.Separator)] + C.Fractions[size_t(Partner)];
        List.ResizeColumnSeparator(C.Separator, C.X);
        const auto F = List.GetColumnFractions();
        EXPECT_NEAR(F[0] + F[1] + F[2] + F[3] + F[4], C.Fractions[0] + C.Fractions[1] + C.Fractions[2] +
                                                          C.Fractions[3] + C.Fractions[4], 1e-12);
        EXPECT_NEAR(F[size_t(Partner)] / Sum, C.Partner, 1e-12);
        // The columns beyond the partner gave way too, each down to its 28 px.
        for (int c = Partner + 1; c < 5; ++c)
            EXPECT_NEAR(F[size_t(c)] / Sum, C.Visible[size_t(c)] ? 0.028 : C.Fractions[size_t(c)] / Sum, 1e-12) << c;
        // And to the far left: the column itself keeps the same minimum, the partner taking
        // what it gives up.
        List.ColumnFractions = C.Fractions;
        List.ResizeColumnSeparator(C.Separator, -5.0);
        const auto G = List.GetColumnFractions();
        EXPECT_NEAR(G[size_t(C.Separator)] + G[size_t(Partner)], PairBefore, 1e-12);
        EXPECT_NEAR(G[size_t(C.Separator)] / Sum, C.Partner, 1e-12);
    }
    // No partner, a hidden column, an index out of range or an empty rectangle: nothing.
    List.ColumnVisible = {true, true, true, true, false};
    List.SetColumnFractions({0.48, 0.12, 0.13, 0.2, 0.07});
    const auto Before = List.GetColumnFractions();
    List.ResizeColumnSeparator(3, 0.0);
    List.ResizeColumnSeparator(4, 0.0);
    List.ResizeColumnSeparator(-1, 0.0);
    List.ResizeColumnSeparator(0, kNaN);
    Place(0.5, 0.5, -0.5, 0.6);
    List.ResizeColumnSeparator(0, 0.0);
    EXPECT_EQ(List.GetColumnFractions(), Before);
}

// A column already narrower than its 28 px: a press on its divider or a drag towards it
// leaves the divider where it stands, never pushing it the other way; a drag away from it
// moves it to the pointer.
TEST_F(geometry, ADividerNeverGoesPastItsStartToMeetALimit)
{
    List.ColumnVisible = {true, true, true, true, false};
    List.ColumnFractions = {0.48, 0.02, 0.3, 0.2, 0.07};
    double L = 0.0, R = 0.0;
    List.ColumnBounds(1, List.LX1, List.LX2, L, R);
    const double Start = R;
    for (const double X : {Start, Start - 10 * kPx, Start - 200 * kPx}) {
        List.ResizeColumnSeparator(1, X);
        List.ColumnBounds(1, List.LX1, List.LX2, L, R);
        EXPECT_NEAR(R, Start, 1e-12) << (X - Start) / kPx;
    }
    List.ResizeColumnSeparator(1, Start + 30 * kPx);
    List.ColumnBounds(1, List.LX1, List.LX2, L, R);
    EXPECT_NEAR(R, Start + 30 * kPx, 1e-9);
}

// A divider dragged to the right takes the room the columns after it can give, the nearest
// first, each down to its least width, so that a narrow neighbour does not hold it; while the
// drag goes on it is measured from its start, so the pointer coming back gives the room back.
TEST_F(geometry, ADividerDraggedRightPushesTheColumnsAfterIt)
{
    const double HeaderY = 1.0 - 10 * kPx;
    struct Case
    {
        const char* What;
        std::array<bool, 5> Visible;
        std::array<double, 5> StartPx; // the visible ones span the 1000 px
        double MovePx;
        std::array<double, 5> Px; // the widths after the move
    };
    const Case Cases[] = {
        {"the partner alone", {true, true, true, true, true}, {400, 50, 150, 200, 200}, 15, {415, 35, 150, 200, 200}},
        {"partner, then Size", {true, true, true, true, true}, {400, 50, 150, 200, 200}, 80, {480, 28, 92, 200, 200}},
        {"down to every least", {true, true, true, true, true}, {400, 50, 150, 200, 200}, 900,
         {400 + 22 + 122 + 172 + 172, 28, 28, 28, 28}},
        {"past a hidden column", {true, true, false, true, true}, {400, 50, 70, 350, 200}, 80, {480, 28, 0, 292, 200}},
        {"a column already narrower gives nothing", {true, true, true, true, false}, {400, 50, 20, 530, 70}, 80,
         {480, 28, 20, 472, 0}},
    };
    const auto PxOf = [&](int Column) {
        double L = 0.0, R = 0.0;
        List.ColumnBounds(Column, List.LX1, List.LX2, L, R);
        return (R - L) / kPx;
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        List.ColumnVisible = C.Visible;
        for (int c = 0; c < 5; ++c)
            List.ColumnFractions[size_t(c)] = C.StartPx[size_t(c)] / 1000.0;
        double L = 0.0, Edge = 0.0;
        List.ColumnBounds(0, List.LX1, List.LX2, L, Edge);
        List.EventMouseClick(0, Edge, HeaderY);
        ASSERT_TRUE(List.bDraggingSeparator);
        Frame(Edge + C.MovePx * kPx, HeaderY, true);
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(PxOf(c), C.Px[size_t(c)], 1e-6) << c;
        // Back to 10 px right of where it started: only the partner gives.
        Frame(Edge + 10 * kPx, HeaderY, true);
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(PxOf(c), C.Visible[size_t(c)] ? C.StartPx[size_t(c)] + (c == 0 ? 10 : c == 1 ? -10 : 0) : 0.0,
                        1e-6)
                << c;
        Frame(Edge + 10 * kPx, HeaderY, false);
        EXPECT_FALSE(List.bDraggingSeparator);
        EXPECT_TRUE(TakeEvents().empty()) << "a divider drag sorts nothing";
        // A new drag starts from what the last one left.
        List.ResizeColumnSeparator(0, Edge + 20 * kPx);
        EXPECT_NEAR(PxOf(0), C.StartPx[0] + 20, 1e-6);
    }
}

// Rows of a listing with a long name, big sizes and full dates; cells of 10 px (header,
// Name) and 8 px (the other columns); padding 8 px a side.
class fitted : public geometry
{
protected:
    void SetUp() override
    {
        geometry::SetUp();
        std::vector<Row> Rows = MakeRows(3);
        for (Row& R : Rows) {
            R.NameText = std::string(56, 'n');
            R.ExtensionText = "pdf";
            R.DateText = "2026-12-19 12:34";
        }
        Rows[0].SizeText = "1023.9 GB";
        Rows[1].SizeText = "999 B";
        List.SetRows(Rows);
        List.bFitColumnsToContent = true;
    }
    // The widget WidthPx wide, fitted for that width.
    void FitAt(double WidthPx)
    {
        Place(-1.0, 1.0, -1.0 + WidthPx * kPx, 0.0);
        List.FitColumnsToContent(WidthPx, 10, 8);
    }
    // Pixels of a column over the widget.
    double ColumnPx(int Column) const
    {
        double L = 0.0, R = 0.0;
        List.ColumnBounds(Column, List.LX1, List.LX2, L, R);
        return (R - L) / kPx;
    }
    // Characters the column holds, as the view cuts its texts.
    int Holds(int Column, int Cell) const { return lvi::ColumnTextChars(ColumnPx(Column), 8.0, Cell); }
};

TEST_F(fitted, ColumnsTakeTheWidthOfTheirTexts)
{
    struct Case
    {
        double WidthPx;
        bool bValuesWhole, bHeadersWhole;
    };
    // Wanted: Ext 3 header cells (47 px; the arrow stands in Name's), Size 9 cells (89), Date
    // 16 cells (145): 281 px.
    const Case Cases[] = {
        {1000, true, true}, // Name takes the other 719
        {700, true, true},
        {370, true, false}, // Name keeps a quarter: the Ext label gives way, the values stay
        {300, true, false}, // the quarter is 75 px: Ext gives way, the values stay whole
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.WidthPx);
        FitAt(C.WidthPx);
        double Sum = 0.0;
        for (int c = 0; c < 5; ++c)
            Sum += ColumnPx(c);
        EXPECT_NEAR(Sum, C.WidthPx, 1e-6);
        EXPECT_EQ(ColumnPx(4), 0.0); // hidden
        EXPECT_EQ(Holds(2, 8) >= 9 && Holds(3, 8) >= 16, C.bValuesWhole);
        EXPECT_EQ(Holds(1, 10) >= 3, C.bHeadersWhole); // "Ext"
        // Name keeps a quarter, or what the whole sizes and dates (89 + 145 px) leave.
        EXPECT_GE(ColumnPx(0), std::min({0.25 * C.WidthPx, 177.0, C.WidthPx - 234.0}) - 1e-6);
        if (C.bHeadersWhole) {
            EXPECT_NEAR(ColumnPx(0), C.WidthPx - 281.0, 1e-6);
        }
    }
    // With fitting off the fractions rule.
    List.bFitColumnsToContent = false;
    EXPECT_NEAR(ColumnPx(0), 0.48 / 0.93 * 300.0, 1e-6);
}

TEST_F(fitted, RowsAndVisibilityRefit)
{
    FitAt(1000);
    EXPECT_EQ(Holds(3, 8), 16);
    // New rows are measured again: wider dates, a wider column.
    std::vector<Row> Rows = List.GetRows();
    Rows[2].DateText = std::string(20, '9');
    List.SetRowsPreserveView(Rows);
    FitAt(1000);
    EXPECT_EQ(Holds(3, 8), 20);
    // Hidden Name: the last visible column takes the rest.
    List.ColumnVisible = {false, true, true, true, false};
    FitAt(1000);
    EXPECT_EQ(ColumnPx(0), 0.0);
    EXPECT_NEAR(ColumnPx(3), 1000.0 - 47.0 - 89.0, 1e-6);
    List.ClearRows();
    List.ColumnVisible = {true, true, true, true, false};
    FitAt(1000);
    EXPECT_NEAR(ColumnPx(2), 4 * 10 + 17, 1e-6); // the header label alone
    // Sorted by Size: its label gets room for the arrow.
    List.SetSortIndicator(2, false);
    FitAt(1000);
    EXPECT_NEAR(ColumnPx(2), 6 * 10 + 17, 1e-6);
}

TEST_F(fitted, ASeparatorDragStartsFromTheFittedWidths)
{
    FitAt(1000);
    const double DateLeft = -1.0 + (1000.0 - 145.0) * kPx;
    // The Size | Date separator moved 20 px to the left: Date wider by 20 px.
    List.ResizeColumnSeparator(2, DateLeft - 20 * kPx);
    EXPECT_FALSE(List.bFitColumnsToContent);
    EXPECT_NEAR(ColumnPx(3), 165.0, 1e-6);
    EXPECT_NEAR(ColumnPx(1), 47.0, 1e-6);
    EXPECT_NEAR(ColumnPx(0), 1000.0 - 281.0, 1e-6);
    const auto F = List.GetColumnFractions();
    EXPECT_NEAR(F[0] + F[1] + F[2] + F[3] + F[4], 1.0, 1e-12);
    // Later fits no longer move what the user set.
    List.FitColumnsToContent(500, 10, 8);
    EXPECT_NEAR(ColumnPx(3), 165.0, 1e-6);
}

TEST_F(geometry, HitTestsOutsideGiveMinusOne)
{
    List.SetRows(MakeRows(2));
    List.ColumnVisible = {true, true, true, true, true};
    List.SetColumnFractions({0.5, 0.1, 0.1, 0.2, 0.1});
    // Header 0.948 .. 1.0; rows of 24 px below it.
    const double Row0 = 1.0 - 26 * kPx - 12 * kPx;
    EXPECT_EQ(List.RowIndexFromMouse(0.0, Row0), 0);
    EXPECT_EQ(List.RowIndexFromMouse(0.0, Row0 - 24 * kPx), 1);
    EXPECT_EQ(List.HeaderColumnFromMouse(0.1, 1.0 - 10 * kPx), 1); // Ext spans 0.0 .. 0.2
    struct Case
    {
        const char* What;
        double X, Y;
    };
    const Case RowCases[] = {{"header band", 0.0, 1.0 - 10 * kPx},
                             {"below the last row", 0.0, Row0 - 48 * kPx},
                             {"left of the widget", -1.01, Row0},
                             {"below the widget", 0.0, -0.2},
                             {"not a number", kNaN, Row0}};
    for (const Case& C : RowCases)
        EXPECT_EQ(List.RowIndexFromMouse(C.X, C.Y), -1) << C.What;
    EXPECT_EQ(List.HeaderColumnFromMouse(0.0, Row0), -1);
    EXPECT_EQ(List.SeparatorFromMouse(0.0, Row0), -1);
    // Separator 4 does not exist: the right border belongs to no separator.
    EXPECT_EQ(List.SeparatorFromMouse(1.0, 1.0 - 10 * kPx), -1);
    // Column 3 followed only by a hidden column: its edge is the right border and counts.
    List.ColumnVisible[4] = false;
    EXPECT_EQ(List.SeparatorFromMouse(1.0 - 5 * kPx, 1.0 - 10 * kPx), 3);
    // Separators of columns 0 and 1 five pixels apart: the lower column wins.
    List.ColumnVisible[4] = true;
    List.ColumnFractions = {0.5, 0.005, 0.095, 0.2, 0.2};
    EXPECT_EQ(List.SeparatorFromMouse(0.0 + 3 * kPx, 1.0 - 10 * kPx), 0);
    EXPECT_EQ(List.SeparatorFromMouse(0.01 + 6 * kPx, 1.0 - 10 * kPx), 1);
    EXPECT_EQ(List.SeparatorFromMouse(0.0 + 8 * kPx, 1.0 - 10 * kPx), 1);
    // Without the header no header hit at all.
    List.bShowHeader = false;
    EXPECT_EQ(List.HeaderColumnFromMouse(0.0, 1.0 - 10 * kPx), -1);
    EXPECT_EQ(List.SeparatorFromMouse(0.0, 1.0 - 10 * kPx), -1);
    EXPECT_EQ(List.RowIndexFromMouse(0.0, 1.0 - 12 * kPx), 0);

    // Empty and inverted rectangles.
    for (const auto& [X1, Y1, X2, Y2] : {std::array<double, 4>{0.5, 0.5, -0.5, -0.5}, {0.0, 0.5, 0.0, -0.5},
                                          {-0.5, -0.5, 0.5, 0.5}, {kNaN, 0.5, 0.5, -0.5}}) {
        Place(X1, Y1, X2, Y2);
        EXPECT_EQ(List.RowIndexFromMouse(0.0, 0.0), -1);
        EXPECT_EQ(List.ThumbnailIndexFromMouse(0.0, 0.0), -1);
        EXPECT_EQ(List.HeaderColumnFromMouse(0.0, 0.0), -1);
        EXPECT_EQ(List.SeparatorFromMouse(0.0, 0.0), -1);
        EXPECT_EQ(List.ColumnFromMouse(0.0), 0);
    }
}

TEST_F(geometry, ThumbnailHitTests)
{
    List.SetRows(MakeRows(10)); // 7 columns: cells 0..6, then 7..9
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    const double CellX = 138 * kPx, CellY = 134 * kPx;
    const auto At = [&](double Col, double Row) {
        return List.ThumbnailIndexFromMouse(-1.0 + Col * CellX, 1.0 - Row * CellY);
    };
    struct Case
    {
        const char* What;
        double Col, Row;
        int Index;
    };
    const Case Cases[] = {{"first cell", 0.5, 0.5, 0},
                          {"second row", 1.5, 1.5, 8},
                          {"horizontal gap", 1.0 - 2 * kPx / CellX, 0.5, -1},
                          {"vertical gap", 0.5, 1.0 - 2 * kPx / CellY, -1},
                          {"past the last row", 4.5, 1.5, -1},
                          {"below the grid", 0.5, 2.5, -1},
                          {"right of the last column", 7.2, 0.5, -1}};
    for (const Case& C : Cases)
        EXPECT_EQ(At(C.Col, C.Row), C.Index) << C.What;
    // Scrolled by half a cell: the first row is half gone.
    Place(-1.0, 1.0, 1.0, 1.0 - 200 * kPx);
    List.ThumbnailScrollPx = 67;
    EXPECT_EQ(List.ThumbnailIndexFromMouse(-1.0 + 0.5 * CellX, 1.0 - 10 * kPx), 0);
    EXPECT_EQ(List.ThumbnailIndexFromMouse(-1.0 + 0.5 * CellX, 1.0 - 80 * kPx), 7);
    // RowIndexFromMouse defers to it in thumbnail mode.
    EXPECT_EQ(List.RowIndexFromMouse(-1.0 + 0.5 * CellX, 1.0 - 80 * kPx), 7);
}

TEST_F(geometry, ItemRectsInBothModes)
{
    List.RowGapPx = 2;
    List.SetRows(MakeRows(40));
    Place(-1.0, 1.0, 1.0, 1.0 - 130 * kPx); // header 26, four rows spread over 104 px
    DIVazaduvudListView::ItemRect R;
    ASSERT_TRUE(List.GetItemRect(1, &R));
    EXPECT_NEAR(R.YTop, 1.0 - 52 * kPx, 1e-12);
    EXPECT_NEAR(R.YBottom, 1.0 - 76 * kPx, 1e-12); // the gap of 2 px stays free
    EXPECT_EQ(R.X1, -1.0);
    EXPECT_EQ(R.X2, 1.0);
    List.ScrollIndex = 2;
    EXPECT_FALSE(List.GetItemRect(1, &R)); // above the first visible row
    EXPECT_FALSE(List.GetItemRect(6, &R)); // below the last
    EXPECT_TRUE(List.GetItemRect(5, &R));
    EXPECT_FALSE(List.GetItemRect(-1, &R));
    EXPECT_FALSE(List.GetItemRect(40, &R));
    EXPECT_FALSE(List.GetItemRect(3, nullptr));
    List.bVisible = false;
    EXPECT_FALSE(List.GetItemRect(3, &R));
    List.bVisible = true;

    // Marked rows win over the selection; rows out of view are left out.
    List.ToggleSelectionAt(3, false); // the cursor row 0 is marked too, out of view
    std::vector<DIVazaduvudListView::ItemRect> Rects;
    List.CollectMarkedOrSelectedItemRects(Rects);
    ASSERT_EQ(Rects.size(), 1u);
    EXPECT_NEAR(Rects[0].YTop, 1.0 - 52 * kPx, 1e-12);
    List.SetSelectedIndex(4, false);
    List.ToggleSelectionAt(5, false);
    List.CollectMarkedOrSelectedItemRects(Rects);
    ASSERT_EQ(Rects.size(), 2u); // rows 4 and 5
    List.ClearMarkedRows(false);
    List.CollectMarkedOrSelectedItemRects(Rects);
    ASSERT_EQ(Rects.size(), 1u);
    EXPECT_NEAR(Rects[0].YTop, 1.0 - 26 * kPx - 3 * 26 * kPx, 1e-12);

    // Thumbnails: every row has a rectangle, also scrolled out of view.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Place(-1.0, 1.0, 1.0, 1.0 - 300 * kPx);
    List.ThumbnailScrollPx = 300;
    ASSERT_TRUE(List.GetItemRect(0, &R));
    EXPECT_NEAR(R.YTop, 1.0 + 300 * kPx, 1e-12);
    EXPECT_GT(R.YBottom, 1.0);
    ASSERT_TRUE(List.GetItemRect(9, &R)); // column 2 of grid row 1
    EXPECT_NEAR(R.X1, -1.0 + 2 * 138 * kPx, 1e-12);
    EXPECT_NEAR(R.X2, R.X1 + 134 * kPx, 1e-12);
    EXPECT_NEAR(R.YTop, 1.0 + (300 - 134) * kPx, 1e-12);
    EXPECT_NEAR(R.YTop - R.YBottom, 130 * kPx, 1e-12);
}

TEST_F(geometry, ViewSetters)
{
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    EXPECT_FALSE(List.bShowHeader);
    List.SetViewMode(DIVazaduvudListView::ViewDetails);
    EXPECT_TRUE(List.bShowHeader);
    List.SetSortIndicator(9, true);
    EXPECT_EQ(List.SortColumn, 4);
    EXPECT_TRUE(List.bSortDescending);
    List.SetSortIndicator(-2, false);
    EXPECT_EQ(List.SortColumn, 0);
    List.SetThumbnailSizePx(kNaN);
    EXPECT_EQ(List.ThumbnailSizePx, 128);
    List.SetThumbnailSizePx(10);
    EXPECT_EQ(List.ThumbnailSizePx, 72);
    List.SetThumbnailSizePx(1e9);
    EXPECT_EQ(List.ThumbnailSizePx, 768);
}

TEST_F(geometry, BadMetricsAndRectangles)
{
    List.SetRows(MakeRows(100000));
    GLScrollBarV Bar;
    List.AttachScrollBar(&Bar);
    List.RowHeightPx = kNaN;
    List.HeaderHeightPx = -40;
    List.RowGapPx = kNaN;
    List.ThumbnailGapPx = kNaN;
    List.ThumbnailPaddingPx = -3;
    List.ThumbnailLabelHeightPx = std::numeric_limits<double>::infinity();
    List.ThumbnailSizePx = kNaN;
    List.MouseWheelRows = -7;
    EXPECT_EQ(List.VisibleRows(), 500 / 16); // the row pitch falls back to its 16 px floor
    EXPECT_GE(List.ResolvedFontPx(), 8);
    DIVazaduvudListView::ItemRect R;
    EXPECT_TRUE(List.GetItemRect(0, &R));
    EXPECT_TRUE(std::isfinite(R.YBottom));
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    EXPECT_GE(List.ThumbnailRowsVisible(), 1);
    EXPECT_TRUE(std::isfinite(List.ThumbnailMaxScrollPx()));
    List.ThumbnailScrollPx = kNaN;
    List.ClampView();
    EXPECT_EQ(List.ThumbnailScrollPx, 0.0);

    // Inverted, empty and not-finite rectangles; a screen below one pixel.
    Screen.Width = 0;
    Screen.Height = -5;
    for (const auto& [X1, Y1, X2, Y2] : {std::array<double, 4>{0.5, -0.5, -0.5, 0.5}, {0.0, 0.0, 0.0, 0.0},
                                          {kNaN, kNaN, kNaN, kNaN}, {-1e300, 1e300, 1e300, -1e300}}) {
        for (auto Mode : {DIVazaduvudListView::ViewDetails, DIVazaduvudListView::ViewThumbnails}) {
            List.SetViewMode(Mode);
            Place(X1, Y1, X2, Y2);
            EXPECT_GE(List.VisibleRows(), 1);
            EXPECT_GE(List.MaxScrollIndex(), 0);
            List.SetSelectedIndex(99999, false);
            EXPECT_EQ(List.SelectedIndex, 99999);
            List.EnsureSelectedVisible();
            EXPECT_GE(Bar.ThumbRatio, 0.02);
            EXPECT_TRUE(std::isfinite(Bar.Value));
        }
    }
    p->pCoreSDL = nullptr;
    EXPECT_EQ(List.ThumbnailMaxScrollPx(), 0.0);
    EXPECT_GE(List.VisibleRows(), 1);
}

} // namespace
} // namespace listview_test
