// What the list draws, on the recording renderer (no GL, no font): backgrounds by row state,
// the header band, the outline, icons and the thumbnail grid, one group per primitive.
#include "commander/divazaduvudlistview_internal.h"
#include "listview_env.h"
#include "text/glcolor.h"
#include "text/gltheme.h"

namespace listview_test {
namespace {

using tarvik_test::RendCall;

bool Same(const GLColor& A, const GLColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.Alpha == B.Alpha;
}

class render : public ListTest
{
protected:
    void Draw()
    {
        Rend.Clear();
        List.Render(List.LX1, List.LY1, List.LX2, List.LY2, 0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    std::vector<RendCall> In(const std::string& Name, const GLColor& Colour) const
    {
        std::vector<RendCall> Out;
        for (const RendCall& C : Rend.CallsNamed(Name))
            if (Same(C.Color, Colour))
                Out.push_back(C);
        return Out;
    }
    // Every drawing call sits alone in its group.
    void ExpectOnePrimitivePerGroup() const
    {
        const std::vector<std::string> Names = Rend.Names();
        for (size_t i = 0; i < Names.size(); ++i) {
            if (Names[i] != "beginFrame")
                continue;
            ASSERT_LT(i + 2, Names.size());
            size_t End = i + 1;
            while (End < Names.size() && Names[End] != "endFrame")
                ++End;
            const bool bOutline = End - i == 5 && Names[i + 1] == "drawLine"; // four lines, one group
            EXPECT_TRUE(End - i == 2 || bOutline) << "group at " << i << " has " << End - i - 1 << " calls";
        }
    }
};

TEST_F(render, EmptyListInBothModes)
{
    Draw();
    const GLColor Band(0.01f, 0.14f, 0.68f, 1.0f), Line(0.48f, 0.78f, 1.0f, 1.0f);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame", "beginFrame", "drawRect",
                                                      "endFrame", "beginFrame", "drawLine", "endFrame", "beginFrame",
                                                      "drawLine", "drawLine", "drawLine", "drawLine", "endFrame"}));
    const auto Calls = Rend.CallsNamed("drawRect");
    EXPECT_TRUE(Same(Calls[0].Color, *List.pBackColor));
    EXPECT_EQ(Calls[0].Args, (std::vector<float>{-1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Same(Calls[1].Color, Band));
    EXPECT_NEAR(Calls[1].Args[3], 1.0 - 26 * kPx, 1e-6);
    EXPECT_EQ(In("drawLine", Line).size(), 1u);
    EXPECT_TRUE(Rend.CallsNamed("drawTexturedQuads").empty()); // no font: no text
    // Thumbnails: the background only, no header and no outline.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Draw();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame"}));
}

TEST_F(render, RowBackgroundsByState)
{
    struct Case
    {
        bool bActive, bFocus, bDrawCursor, bMarked;
        GLColor* DIVazaduvudListView::*Expected; // for the cursor row 1
    };
    const Case Cases[] = {
        {true, true, true, false, &DIVazaduvudListView::pActiveSelectedColor},
        {true, true, true, true, &DIVazaduvudListView::pActiveMarkedSelectedColor},
        {true, false, true, false, &DIVazaduvudListView::pSelectedColor},
        {false, true, true, true, &DIVazaduvudListView::pMarkedSelectedColor},
        {true, true, false, true, &DIVazaduvudListView::pMarkedColor},
        {true, true, false, false, nullptr},
    };
    for (const Case& C : Cases) {
        std::vector<Row> Rows = MakeRows(5);
        Rows[1].bMarked = C.bMarked;
        Rows[3].bMarked = true;
        List.bUseActiveSelectionColor = C.bActive;
        List.bHasFocus = C.bFocus;
        List.bDrawKeyboardSelection = C.bDrawCursor;
        List.SetRows(Rows);
        List.SelectedIndex = 1;
        List.HoverIndex = 2;
        Draw();
        // Row r spans 1 - 26 px - r * 474 / 19 px downwards (19 rows share the body).
        const auto RowCalls = [&](int r) {
            std::vector<RendCall> Out;
            const float Top = float(1.0 - 26 * kPx - r * (474.0 / 19.0) * kPx);
            for (const RendCall& Call : Rend.CallsNamed("drawRect"))
                if (std::abs(Call.Args[1] - Top) < 1e-5f)
                    Out.push_back(Call);
            return Out;
        };
        const auto Cursor = RowCalls(1);
        if (C.Expected) {
            ASSERT_EQ(Cursor.size(), 1u);
            EXPECT_TRUE(Same(Cursor[0].Color, *(List.*C.Expected)));
            EXPECT_NEAR(Cursor[0].Args[3], Cursor[0].Args[1] - (474.0 / 19.0 - 2.0) * kPx, 1e-5); // 2 px gap
        } else {
            EXPECT_TRUE(Cursor.empty());
        }
        ASSERT_EQ(RowCalls(2).size(), 1u);
        EXPECT_TRUE(Same(RowCalls(2)[0].Color, *List.pHoverColor));
        ASSERT_EQ(RowCalls(3).size(), 1u);
        EXPECT_TRUE(Same(RowCalls(3)[0].Color, *List.pMarkedColor));
        EXPECT_TRUE(RowCalls(4).empty());
        ExpectOnePrimitivePerGroup();
    }
}

TEST_F(render, OutlineColours)
{
    const auto Outline = [&] {
        const auto Lines = Rend.CallsNamed("drawLine");
        return Lines.empty() ? RendCall{} : Lines.back();
    };
    List.bHasFocus = true;
    Draw();
    EXPECT_TRUE(Same(Outline().Color, GLTheme::FocusBorderColor()));
    EXPECT_EQ(Outline().Args[4], 5.0f); // BorderWidth pixels
    List.bHasFocus = false;
    Draw();
    EXPECT_TRUE(Same(Outline().Color, *List.pBorderColor));
    delete List.pBorderColor;
    List.pBorderColor = nullptr;
    Draw();
    EXPECT_TRUE(Same(Outline().Color, GLTheme::DefaultBorderColor()));
    List.bHasBorder = false;
    Draw();
    EXPECT_EQ(Rend.Count("drawLine"), 1u); // the header line only
}

TEST_F(render, RefusedGroupsSkipTheirPrimitive)
{
    List.SetRows(MakeRows(3));
    Rend.Clear();
    Rend.FailNextBeginFrames(1);
    List.Render(-1.0, 1.0, 1.0, 0.0, 0.0, 0.0); // the background is skipped, nothing else
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Rend.Count("endFrame"), Rend.Count("beginFrame") - 1);
    EXPECT_EQ(Rend.Count("drawRect"), 2u); // header band and cursor row
    Rend.bFailAllBeginFrames = true;
    Rend.Clear();
    List.Render(-1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_EQ(Rend.Count("endFrame"), 0u);
    Rend.bFailAllBeginFrames = false;
    // Without a renderer, hidden, or an empty rectangle: nothing, but the view is clamped.
    List.ScrollIndex = 50;
    p->pRend = nullptr;
    List.Render(-1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(List.ScrollIndex, 0);
    p->pRend = &Rend;
    List.bVisible = false;
    Draw();
    EXPECT_TRUE(Rend.Calls().empty());
    List.bVisible = true;
    Place(0.5, 0.5, -0.5, -0.5);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(render, PlaceholderIcons)
{
    Row Folder;
    Folder.bDirectory = true;
    Row File;
    Rend.Clear();
    // An image area of 100 x 100 px: icon 72 x 48 px from (14, 8) px below its top.
    List.DrawThumbnailPlaceholder(Folder, 0.0, 0.0, 0.2, -0.2);
    List.DrawThumbnailPlaceholder(File, 0.0, 0.0, 0.2, -0.2);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawTriangles", "endFrame", "beginFrame",
                                                      "drawRect", "endFrame", "beginFrame", "drawTriangles",
                                                      "endFrame", "beginFrame", "drawPolyline", "endFrame"}));
    const auto Triangles = Rend.CallsNamed("drawTriangles");
    const float L = 0.028f, T = -0.016f, IW = 0.144f, IH = 0.096f;
    // Folder tab: a fan of six points, four triangles, from (0.06, 0.18).
    EXPECT_TRUE(Same(Triangles[0].Color, GLColor(0.96f, 0.80f, 0.22f, 0.96f)));
    ASSERT_EQ(Triangles[0].Points.size(), 24u);
    EXPECT_NEAR(Triangles[0].Points[0], L + 0.06f * IW, 1e-6);
    EXPECT_NEAR(Triangles[0].Points[1], T - 0.18f * IH, 1e-6);
    const RendCall Body = Rend.CallsNamed("drawRect")[0];
    EXPECT_TRUE(Same(Body.Color, GLColor(0.16f, 0.28f, 0.18f, 0.82f)));
    EXPECT_NEAR(Body.Args[1], T - 0.12f * IH, 1e-6);
    EXPECT_NEAR(Body.Args[3], T - IH, 1e-6);
    // Document: five points with the cut corner, filled then outlined.
    EXPECT_TRUE(Same(Triangles[1].Color, GLColor(0.22f, 0.25f, 0.31f, 0.96f)));
    EXPECT_EQ(Triangles[1].Points.size(), 18u);
    const RendCall Edge = Rend.CallsNamed("drawPolyline")[0];
    EXPECT_TRUE(Edge.bFlag);
    EXPECT_EQ(Edge.Args[0], 1.0f);
    ASSERT_EQ(Edge.Points.size(), 10u);
    EXPECT_NEAR(Edge.Points[2], L + 0.9f * IW, 1e-6);
    EXPECT_NEAR(Edge.Points[5], T - 0.2f * IH, 1e-6);
}

TEST_F(render, ThumbnailGrid)
{
    // Ten rows in seven columns: a folder, then files that are no images.
    std::vector<Row> Rows = MakeRows(10);
    Rows[0].bDirectory = true;
    List.SetRows(Rows);
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Place(-1.0, 1.0, 1.0, 1.0 - 200 * kPx);
    List.SelectedIndex = 8;
    List.bUseActiveSelectionColor = List.bHasFocus = true;
    Draw();
    const GLColor CellOutline(0.84f, 0.88f, 0.95f, 1.0f);
    const auto Cells = In("drawLine", CellOutline);
    EXPECT_EQ(Cells.size(), 40u); // ten cells, four lines each
    EXPECT_EQ(Cells[0].Args[4], 1.5f);
    EXPECT_EQ(In("drawTriangles", GLColor(0.96f, 0.80f, 0.22f, 0.96f)).size(), 1u); // one folder
    EXPECT_EQ(In("drawTriangles", GLColor(0.22f, 0.25f, 0.31f, 0.96f)).size(), 9u);  // nine documents
    const auto Cursor = In("drawRect", *List.pActiveSelectedColor);
    ASSERT_EQ(Cursor.size(), 1u);
    EXPECT_NEAR(Cursor[0].Args[0], -1.0 + 138 * kPx, 1e-6); // column 1 of grid row 1
    EXPECT_NEAR(Cursor[0].Args[1], 1.0 - 134 * kPx, 1e-6);
    EXPECT_EQ(Rend.Count("drawPolyline"), 9u);
    ExpectOnePrimitivePerGroup();

    // Scrolled by 50 px: the first grid row is drawn half out of view, above the widget.
    List.ThumbnailScrollPx = 50;
    Draw();
    EXPECT_NEAR(In("drawRect", *List.pActiveSelectedColor)[0].Args[1], 1.0 - 84 * kPx, 1e-6);
    const auto Outlines = In("drawLine", CellOutline);
    EXPECT_NEAR(Outlines[0].Args[1], 1.0 + 50 * kPx, 1e-6);
    EXPECT_EQ(Outlines.size(), 40u); // no cells below the last row
    EXPECT_EQ(List.ScrollIndex, 0);
    // A scroll position past the end is clamped and stored.
    List.ThumbnailScrollPx = 1e9;
    Draw();
    EXPECT_NEAR(List.ThumbnailScrollPx, 2 * 130 + 4 - 200, 1e-9);
}

TEST_F(render, DeltaMovesTheDrawing)
{
    Rend.Clear();
    List.Render(-1.0, 1.0, 1.0, 0.0, 0.1, -0.2);
    EXPECT_EQ(Rend.CallsNamed("drawRect")[0].Args, (std::vector<float>{-0.9f, 0.8f, 1.1f, -0.2f}));
    EXPECT_EQ(List.LX1, -1.0); // the rectangle itself stays unshifted
    EXPECT_EQ(List.LY2, 0.0);
}

TEST_F(render, HostPlacement)
{
    Host.X1 = -0.5, Host.Y1 = 0.5, Host.X2 = 0.5, Host.Y2 = -0.5;
    Host.BorderWidth = 10;
    Host.bHasTitleBar = false;
    List.SX1 = 0.0, List.SY1 = 0.0, List.SX2 = 1.0, List.SY2 = 0.5;
    List.Render(0.0, 0.0);
    // Half the border (2.5 px) in from the window's edges.
    EXPECT_NEAR(List.LX1, -0.495, 1e-12);
    EXPECT_NEAR(List.LY1, 0.495, 1e-12);
    EXPECT_NEAR(List.LX2, 0.495, 1e-12);
    EXPECT_NEAR(List.LY2, 0.5 + (-0.5 + 0.005 - 0.5) * 0.5, 1e-12);
    // A placement that leaves nothing draws nothing.
    List.SX2 = 0.0;
    Rend.Clear();
    List.Render(0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(render, SortArrowInTheHeaderLabel)
{
    namespace lvi = divazaduvudlistview_internal;
    List.SetSortIndicator(2, false);
    EXPECT_EQ(lvi::HeaderLabel(List, 2), "Size ^");
    List.SetSortIndicator(2, true);
    EXPECT_EQ(lvi::HeaderLabel(List, 2), "Size v");
    EXPECT_EQ(lvi::HeaderLabel(List, 0), "Name");
}

// A list squeezed below its header and one row (the panes under a tall question) draws no
// row: a row forced into the sliver would lie over the header band.
TEST_F(render, NoRowInABodyLowerThanARow)
{
    List.SetRows(MakeRows(5));
    List.SelectedIndex = 0;
    List.HoverIndex = 1;
    const struct
    {
        double BodyPx;
        bool bRows;
    } Cases[] = {{0.0, false}, {10.0, false}, {23.0, false}, {24.0, true}, {60.0, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.BodyPx);
        Place(-1.0, 1.0, 1.0, 1.0 - (26.0 + C.BodyPx) * kPx);
        Draw();
        EXPECT_EQ(!In("drawRect", *List.pSelectedColor).empty(), C.bRows);
        EXPECT_EQ(!In("drawRect", *List.pHoverColor).empty(), C.BodyPx >= 48.0); // row 1 too
    }
}

} // namespace
} // namespace listview_test
