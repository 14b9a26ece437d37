// GLAssetGrid: columns and tile rectangles, rows spilling below, the drawing of a tile (band,
// shading, play glyph, clipped badge and texts, outlines), clicks and double clicks on the
// settable click clock, and the saved "selected_index" of any size.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dataview_fixture.h"
#include "widgets/glassetgrid.h"

struct GLAssetGridAccess
{
    static int Columns(const GLAssetGrid& G) { return G.ComputeColumnCount(); }
    struct Box
    {
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        bool Ok = false;
    };
    static Box Rect(const GLAssetGrid& G, int Index)
    {
        Box B;
        B.Ok = G.GetItemRect(Index, B.X1, B.Top, B.X2, B.Bottom);
        return B;
    }
};

namespace {

using A = GLAssetGridAccess;
using dataview_test::RendCall;
using Strings = std::vector<std::string>;
using json = nlohmann::json;

GLAssetGrid::Item MakeItem(int ID, const std::string& Meta = "GLB")
{
    GLAssetGrid::Item It;
    It.ID = ID;
    It.Title = "Asset " + std::to_string(ID);
    It.Subtitle = "models/asset" + std::to_string(ID) + ".glb";
    It.Meta = Meta;
    It.Accent = GLColor(0.2f + 0.05f * float(ID % 10), 0.5f, 0.7f, 0.3f);
    return It;
}

class assetgrid : public dataview_test::DataviewTest
{
protected:
    GLAssetGrid* Make(int Count)
    {
        GLAssetGrid* G = Add<GLAssetGrid>(1, 0.05, 0.05, 0.95, 0.95);
        for (int i = 0; i < Count; ++i)
            G->AddItem(MakeItem(i));
        G->SignalItemClicked.connect([this](int i) { Seen.push_back("click:" + std::to_string(i)); });
        G->SignalItemDoubleClicked.connect([this](int i) { Seen.push_back("double:" + std::to_string(i)); });
        return G;
    }
    // The grid's rectangle: 1.8 x 1.6 on the 1000 x 500 screen (4 columns fit, 2 rows of 8).
    void Place(GLAssetGrid& G, double X1 = -0.9, double Top = 0.8, double X2 = 0.9, double Bottom = -0.8)
    {
        DrawAt(G, X1, Top, X2, Bottom);
    }
    void ClickTile(GLAssetGrid& G, int Index, int Button = 0)
    {
        const A::Box B = A::Rect(G, Index);
        ASSERT_TRUE(B.Ok);
        G.EventMouseClick(Button, 0.5 * (B.X1 + B.X2), 0.5 * (B.Top + B.Bottom));
    }
    Strings Take()
    {
        Strings Out;
        Out.swap(Seen);
        return Out;
    }
    Strings Seen;
};

TEST_F(assetgrid, EmptyGridDrawsItsMessageAndIgnoresClicks)
{
    GLAssetGrid* G = Make(0);
    Place(*G);
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    // Background, then the four outline lines, each in its own group.
    const auto S = Shapes();
    ASSERT_EQ(S.size(), 5u);
    EXPECT_EQ(S[0].Name, "drawRect");
    EXPECT_TRUE(widgets_test::SameColour(S[0].Color, *G->pBackgroundColor));
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(S[i].Name, "drawLine");
        EXPECT_TRUE(widgets_test::SameColour(S[i].Color, *G->pBorderColor));
        EXPECT_EQ(S[i].Args[4], 5.0f);
    }
    EXPECT_TRUE(OneGroupPerShape());
    // "No assets loaded." centred in the muted colour: one text line.
    EXPECT_EQ(TextCalls(*G->pMutedTextColor).size(), 1u);
    G->EventMouseClick(0, 0.0, 0.0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    EXPECT_EQ(A::Columns(*G), 1);
}

TEST_F(assetgrid, ItemListKeepsASelectionWithoutSignals)
{
    GLAssetGrid* G = Make(0);
    G->AddItem(MakeItem(7));
    EXPECT_EQ(G->GetSelectedIndex(), 0);
    G->AddItem(MakeItem(8));
    G->SetSelectedIndex(1, false);
    EXPECT_EQ(G->GetSelectedIndex(), 1);
    // Replacing with a shorter list moves an outside selection to 0; a longer keeps it.
    G->SetItems({MakeItem(1)});
    EXPECT_EQ(G->GetSelectedIndex(), 0);
    G->SetItems({MakeItem(1), MakeItem(2), MakeItem(3)});
    G->SetSelectedIndex(2, false);
    G->SetItems({MakeItem(4), MakeItem(5), MakeItem(6), MakeItem(7)});
    EXPECT_EQ(G->GetSelectedIndex(), 2);
    G->SetItems({});
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    G->SetItems({MakeItem(1), MakeItem(2)});
    G->SetSelectedIndex(5, true);
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    G->ClearItems();
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    EXPECT_TRUE(Take().empty());
    G->SetItems({MakeItem(1), MakeItem(2)});
    G->SetSelectedIndex(1, true);
    G->SetSelectedIndex(1, true);
    EXPECT_EQ(Take(), (Strings{"click:1", "click:1"}));
    EXPECT_EQ(G->GetItems()[1].ID, 2);
}

TEST_F(assetgrid, ColumnsFollowRoomItemsAndTheLimit)
{
    // 1.96 wide: an inner width of 1.912 holds five 180-px tiles with their gaps.
    GLAssetGrid* G = Make(3);
    G->MaxColumns = 8;
    Place(*G, -0.98, 0.8, 0.98, -0.8);
    EXPECT_EQ(A::Columns(*G), 3);
    const A::Box T0 = A::Rect(*G, 0), T1 = A::Rect(*G, 1), T2 = A::Rect(*G, 2);
    // Padding 12 px (0.024 across, 0.048 down), gaps 10 px (0.02), three tiles across.
    EXPECT_NEAR(T0.X1, -0.956, 1e-12);
    EXPECT_NEAR(T0.Top, 0.752, 1e-12);
    EXPECT_NEAR(T0.X2 - T0.X1, (1.912 - 2 * 0.02) / 3.0, 1e-12);
    EXPECT_NEAR(T1.X1, T0.X2 + 0.02, 1e-12);
    EXPECT_NEAR(T2.X2, 0.956, 1e-12);
    EXPECT_EQ(T2.Top, T0.Top);
    // One row, limited to 220 px (0.88) of height.
    EXPECT_NEAR(T0.Top - T0.Bottom, 0.88, 1e-12);
    for (int i = 3; i < 8; ++i)
        G->AddItem(MakeItem(i));
    EXPECT_EQ(A::Columns(*G), 5);
    G->MaxColumns = 0;
    EXPECT_EQ(A::Columns(*G), 1);
    G->MaxColumns = -3;
    EXPECT_EQ(A::Columns(*G), 1);
    EXPECT_FALSE(A::Rect(*G, 8).Ok);
    EXPECT_FALSE(A::Rect(*G, -1).Ok);
}

TEST_F(assetgrid, TwentyItemsSpillBelowTheWidgetUnclipped)
{
    GLAssetGrid* G = Make(20);
    // 0.16 high: the inner height (0.064) holds little more than one 0.05-high row.
    Place(*G, -0.98, 0.5, 0.98, 0.34);
    ASSERT_EQ(A::Columns(*G), 4);
    const A::Box First = A::Rect(*G, 0), Last = A::Rect(*G, 19);
    EXPECT_NEAR(First.Top - First.Bottom, 0.05, 1e-12);
    EXPECT_NEAR(Last.Top, First.Top - 4 * (0.05 + 0.04), 1e-12);
    EXPECT_LT(Last.Bottom, G->LY2 - 0.25);
    // Every tile drawn, the last one below the widget, and no clip around the grid.
    std::vector<RendCall> Tiles = CallsIn("drawRect", *G->pTileColor);
    const auto Selected = CallsIn("drawRect", *G->pTileSelectedColor);
    EXPECT_EQ(Tiles.size() + Selected.size(), 20u);
    EXPECT_NEAR(Tiles.back().Args[3], Last.Bottom, 1e-6);
    EXPECT_EQ(Rend.Count("PushScissor"), 0u);
    // The pointer finds a tile below the widget too.
    G->EventMouseClick(0, 0.5 * (Last.X1 + Last.X2), 0.5 * (Last.Top + Last.Bottom));
    EXPECT_EQ(G->GetSelectedIndex(), 19);
}

TEST_F(assetgrid, TileDrawing)
{
    GLAssetGrid* G = Make(3);
    G->SetSelectedIndex(1, false);
    // One row of three tiles; hover the third.
    Place(*G);
    const A::Box T0 = A::Rect(*G, 0);
    const A::Box T2 = A::Rect(*G, 2);
    Move(*G, 0.5 * (T2.X1 + T2.X2), 0.5 * (T2.Top + T2.Bottom), false);
    EXPECT_EQ(G->GetHoveredIndex(), 2);
    Place(*G);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    EXPECT_EQ(CallsIn("drawRect", *G->pTileColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *G->pTileSelectedColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *G->pTileHoverColor).size(), 1u);
    // Outlines: brightened by 0.2 for the selected tile, 0.1 for the hovered one.
    const GLColor& B = *G->pTileBorderColor;
    EXPECT_EQ(CallsIn("drawLine", GLColor(B.R, B.G, B.B, B.Alpha)).size(), 4u);
    EXPECT_EQ(CallsIn("drawLine", GLColor(B.R + 0.2f, B.G + 0.2f, std::min(B.B + 0.2f, 1.0f), B.Alpha)).size(), 4u);
    EXPECT_EQ(CallsIn("drawLine", GLColor(B.R + 0.1f, B.G + 0.1f, B.B + 0.1f, B.Alpha)).size(), 4u);

    // Tile 0: the band over the upper half, at alpha 0.92.
    const GLAssetGrid::Item& It = G->GetItems()[0];
    const auto Bands = CallsIn("drawRect", GLColor(It.Accent.R, It.Accent.G, It.Accent.B, 0.92f));
    ASSERT_EQ(Bands.size(), 1u);
    const double PB = T0.Top - 0.5 * (T0.Top - T0.Bottom), W = T0.X2 - T0.X1, PH = T0.Top - PB;
    EXPECT_NEAR(Bands[0].Args[3], PB, 1e-6);
    // Shading: two triangles that leave the lower left corner of the band bright.
    const auto Shades = CallsIn("drawTriangles", GLColor(0.08f, 0.11f, 0.16f, 0.2f));
    ASSERT_EQ(Shades.size(), 3u);
    const std::vector<double> Want = {T0.X1, T0.Top, T0.X2, T0.Top, T0.X2, PB,
                                      T0.X1, T0.Top, T0.X2, PB,     T0.X1 + 0.45 * W, PB};
    ASSERT_EQ(Shades[0].Points.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i)
        EXPECT_NEAR(Shades[0].Points[i], Want[i], 1e-6) << i;
    // The play glyph.
    const auto Glyphs = CallsIn("drawTriangles", GLColor(0.98f, 0.99f, 1.0f, 0.94f));
    ASSERT_EQ(Glyphs.size(), 3u);
    const std::vector<double> Glyph = {T0.X1 + 0.135 * W, PB + 0.68 * PH, T0.X1 + 0.135 * W,
                                       PB + 0.28 * PH,    T0.X1 + 0.245 * W, PB + 0.48 * PH};
    for (size_t i = 0; i < Glyph.size(); ++i)
        EXPECT_NEAR(Glyphs[0].Points[i], Glyph[i], 1e-6) << i;
    // Badge box, then title and subtitle in their colours.
    const auto Badges = CallsIn("drawRect", GLColor(0.04f, 0.07f, 0.12f, 0.72f));
    ASSERT_EQ(Badges.size(), 3u);
    const double YB = T0.Top - 0.18 * PH;
    EXPECT_NEAR(Badges[0].Args[0], T0.X2 - 0.16, 1e-6);
    EXPECT_NEAR(Badges[0].Args[1], YB + 0.03, 1e-6);
    EXPECT_NEAR(Badges[0].Args[2], T0.X2 - 0.02, 1e-6);
    EXPECT_EQ(TextCalls(*G->pTextColor).size(), 3u);
    EXPECT_EQ(TextCalls(*G->pMutedTextColor).size(), 3u);
    EXPECT_EQ(TextCalls(GLColor(0.98f, 0.99f, 1.0f, 0.96f)).size(), 3u);
    EXPECT_TRUE(OneGroupPerShape());
}

TEST_F(assetgrid, LongBadgeIsClippedToThePreviewBand)
{
    GLAssetGrid* G = Make(0);
    G->AddItem(MakeItem(1, std::string(200, 'W')));
    G->MaxTileHeightPx = 0.0;
    Place(*G);
    const A::Box T = A::Rect(*G, 0);
    const double PB = T.Top - 0.5 * (T.Top - T.Bottom);
    // The stencil over the band is defined, then the badge text drawn, then the test ends.
    const auto& Calls = Rend.Calls();
    size_t Stencil = Calls.size();
    for (size_t i = 0; i < Calls.size(); ++i)
        if (Calls[i].Name == "DefineStencil") {
            Stencil = i;
            break;
        }
    ASSERT_LT(Stencil, Calls.size());
    EXPECT_NEAR(Calls[Stencil].Args[0], T.X1, 1e-6);
    EXPECT_NEAR(Calls[Stencil].Args[1], T.Top, 1e-6);
    EXPECT_NEAR(Calls[Stencil].Args[2], T.X2, 1e-6);
    EXPECT_NEAR(Calls[Stencil].Args[3], PB, 1e-6);
    EXPECT_EQ(Calls[Stencil - 1].Name, "flushFrame");
    const auto Badge = TextCalls(GLColor(0.98f, 0.99f, 1.0f, 0.96f));
    ASSERT_EQ(Badge.size(), 1u);
    // Far wider than the tile: without the clip it would cover the grid's left edge.
    float Left = 1.0f;
    for (const RendTexturedQuad& Q : Badge[0].Quads)
        Left = std::min(Left, std::min(Q.X1, Q.X2));
    EXPECT_LT(Left, T.X1);
    size_t BadgeAt = 0;
    for (size_t i = Stencil; i < Calls.size(); ++i)
        if (Calls[i].Name == "drawTexturedQuads") {
            BadgeAt = i;
            break;
        }
    EXPECT_GT(BadgeAt, Stencil);
    // The stencil test is off again and the renderer forgets its state.
    size_t Invalidate = 0;
    for (size_t i = BadgeAt; i < Calls.size() && !Invalidate; ++i)
        if (Calls[i].Name == "invalidateGLStateCache")
            Invalidate = i;
    EXPECT_GT(Invalidate, BadgeAt);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The texts: a second clip inside the tile below the band.
    const auto Clips = Rend.CallsNamed("DefineStencil");
    ASSERT_EQ(Clips.size(), 2u);
    EXPECT_NEAR(Clips[1].Args[0], T.X1 + 0.01, 1e-6);
    EXPECT_NEAR(Clips[1].Args[1], PB - 0.004, 1e-6);
    EXPECT_NEAR(Clips[1].Args[3], T.Bottom + 0.004, 1e-6);
}

TEST_F(assetgrid, DoubleClickReportsTheFirstClicksTileThenSelects)
{
    GLAssetGrid* G = Make(8);
    Place(*G);
    ASSERT_EQ(A::Columns(*G), 4);
    Now = 10.0;
    ClickTile(*G, 5);
    Now = 10.2;
    ClickTile(*G, 2);
    EXPECT_EQ(Take(), (Strings{"click:5", "double:5", "click:2"}));
    EXPECT_EQ(G->GetSelectedIndex(), 2);
    // The selected tile again, later: a click again, no double click.
    Now = 11.0;
    ClickTile(*G, 2);
    EXPECT_EQ(Take(), (Strings{"click:2"}));
    // Other buttons neither select nor report.
    Now = 12.0;
    ClickTile(*G, 6, 2);
    EXPECT_EQ(G->GetSelectedIndex(), 2);
    EXPECT_TRUE(Take().empty());
    // Between tiles: nothing changes.
    Now = 13.0;
    const A::Box T0 = A::Rect(*G, 0);
    G->EventMouseClick(0, T0.X2 + 0.01, 0.5 * (T0.Top + T0.Bottom));
    EXPECT_EQ(G->GetSelectedIndex(), 2);
    EXPECT_TRUE(Take().empty());
    // A slot that clears the grid: the next slot reads the selection again.
    G->SignalItemDoubleClicked.connect([G](int) { G->ClearItems(); });
    G->SignalItemDoubleClicked.connect([this](int i) { Seen.push_back("after:" + std::to_string(i)); });
    Now = 20.0;
    ClickTile(*G, 3);
    Now = 20.1;
    ClickTile(*G, 3);
    EXPECT_EQ(Take(), (Strings{"click:3", "double:3", "after:-1"}));
}

TEST_F(assetgrid, HoverFollowsThePointerAndLeavesWithIt)
{
    GLAssetGrid* G = Make(4);
    Place(*G);
    const A::Box T3 = A::Rect(*G, 3);
    Move(*G, T3.X2 - 0.003, T3.Bottom + 0.005, false);
    EXPECT_EQ(G->GetHoveredIndex(), 3);
    G->EventMouseOut();
    EXPECT_EQ(G->GetHoveredIndex(), -1);
    G->bActive = false;
    Move(*G, T3.X1 + 0.01, T3.Top - 0.01, false);
    EXPECT_EQ(G->GetHoveredIndex(), -1);
}

TEST_F(assetgrid, SavedSelectionIsClampedInSixtyFourBits)
{
    GLAssetGrid* G = Make(3);
    EXPECT_EQ(G->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));
    G->SetSelectedIndex(1, false);
    json Saved;
    G->SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Saved["selected_index"], 1);
    EXPECT_EQ(Saved["type"], "widget");
    EXPECT_FALSE(Saved.contains("sx1"));

    struct Case
    {
        json Value;
        int Want;
    };
    const std::uint64_t Huge = std::numeric_limits<std::uint64_t>::max();
    for (const Case& C : {Case{7, 2}, Case{-1, 0}, Case{json(std::int64_t(1) << 40), 2},
                          Case{json(-(std::int64_t(1) << 40)), 0}, Case{json(Huge), 2},
                          Case{json(std::int64_t(4294967297LL)), 2}, Case{json(-4294967295LL), 0},
                          Case{json(std::numeric_limits<std::int64_t>::min()), 0}, Case{1, 1}}) {
        G->SetSelectedIndex(1, false);
        G->ApplyState(json{{"state_version", 1}, {"selected_index", C.Value}}, nullptr);
        EXPECT_EQ(G->GetSelectedIndex(), C.Want) << C.Value;
    }
    // Not an integer: the current selection stays (limited to the items).
    for (const json& Other : {json(1.5), json("2"), json(true), json(nullptr), json::array({2})}) {
        G->SetSelectedIndex(2, false);
        G->ApplyState(json{{"selected_index", Other}}, nullptr);
        EXPECT_EQ(G->GetSelectedIndex(), 2) << Other;
    }
    // No items: nothing selected whatever was saved; no signal ever.
    G->ClearItems();
    G->ApplyExtraState(json{{"selected_index", 1}});
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    G->ApplyExtraState(json::array());
    EXPECT_EQ(G->GetSelectedIndex(), -1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(assetgrid, OwnerValuesDrawWithoutHarm)
{
    GLAssetGrid* G = Make(0);
    std::vector<GLAssetGrid::Item> Many;
    for (int i = 0; i < 500; ++i) {
        GLAssetGrid::Item It;
        It.ID = i;
        Many.push_back(It);
    }
    G->SetItems(Many);
    Place(*G);
    EXPECT_EQ(CallsIn("drawRect", *G->pTileColor).size(), 499u);
    for (const double Odd : {std::nan(""), -1e300, 1e300, 0.0}) {
        G->PreviewHeightRatio = Odd;
        G->PaddingPx = Odd;
        G->GapPx = Odd;
        G->MinTileWidthPx = Odd;
        G->MaxTileHeightPx = Odd;
        G->BorderWidth = Odd;
        Place(*G);
        Place(*G, std::nan(""), 0.5, 0.5, -0.5);
    }
    // Not drawn without a renderer or before Init, and drawn nothing when refused.
    Rend.bFailAllBeginFrames = true;
    Rend.Clear();
    G->Render(-0.9, 0.8, 0.9, -0.8, 0.0, 0.0);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Rend.bFailAllBeginFrames = false;
    GLAssetGrid Loose;
    Loose.AddItem(MakeItem(1));
    DrawAt(Loose, -0.5, 0.5, 0.5, -0.5);
    EXPECT_TRUE(Shapes().empty());
}

} // namespace
