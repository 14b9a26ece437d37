// The battle room's right column on the recording renderer with the real text renderer, so
// texts are matched glyph for glyph and located by their pen origin: the preview rectangle, its
// hover (a pointer resting on the placeholder asks for no redraw) and placeholder; the content
// lines with the wrapped game name; the download rows; the missing items with their buttons
// and the cut-off above the options; the map options with their fallbacks and the water row
// decided by a fixture map loaded into the preview; the vote buttons opened and closed by the
// host's chat; the battle buttons and the standalone spectator selector.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mapview_fixture.h"
#include "room_fixture.h"
#include "spring/springlobbywindow_text.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using mapview_test::Packing;

const char* const kOptionLabels[8] = {"Size",        "Windspeed",    "Metal Extraction", "Gravity",
                                      "Water Level", "Max Units",    "Start Energy",     "Start Metal"};

// Pen origins are whole pixels apart at most; rows are a line height apart.
constexpr double kRoomSideNear = 0.004;

struct RoomSideText
{
    double X = 0.0, Y = 0.0;
    GLColor Colour;
};

class room_side : public RoomPageFixture<mapview_test::MapViewTest>
{
protected:
    void SetUp() override
    {
        RoomPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The view's own rectangle, so pointer frames reach its hits.
        Draw();
    }

    // The page rectangle of a 1280-pixel drawable at full scale: R 0.56, xr 0.41. The column
    // does not depend on the text height.
    static SpringLobbyView::RoomLayout Layout()
    {
        return SpringLobbyView::ComputeRoomLayout(-0.97, 0.85, 0.97, -0.95, 1.0, 1.0, 0.48, 1280, 0.0);
    }
    void DrawColumn(const springlobby::BattleInfo& Battle)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawRoomSideColumn(L, Battle);
    }
    // Every drawing of Text with the pen origin it was drawn at.
    std::vector<RoomSideText> TextsOf(const std::string& Text) const
    {
        const std::vector<RendCall> Origin = video_test::ReferenceTextCalls(Text, *Font, 20);
        std::vector<RoomSideText> Found;
        if (Origin.empty() || Origin[0].Quads.empty())
            return Found;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (video_test::ShowsText(Call, Text, *Font, 20))
                Found.push_back({Call.Quads[0].X1 - Origin[0].Quads[0].X1, Call.Quads[0].Y1 - Origin[0].Quads[0].Y1,
                                 Call.Color});
        return Found;
    }
    // Text drawn once, at (X, Y), in Colour.
    void ExpectText(const std::string& Text, double X, double Y, const GLColor& Colour) const
    {
        const std::vector<RoomSideText> Found = TextsOf(Text);
        ASSERT_EQ(Found.size(), 1u) << '"' << Text << '"';
        EXPECT_NEAR(Found[0].X, X, kRoomSideNear) << Text;
        EXPECT_NEAR(Found[0].Y, Y, kRoomSideNear) << Text;
        EXPECT_TRUE(SameColour(Found[0].Colour, Colour)) << Text;
    }
    // Text drawn at (X, Y) in Colour, whatever else draws the same text.
    void ExpectTextAt(const std::string& Text, double X, double Y, const GLColor& Colour) const
    {
        bool bFound = false;
        for (const RoomSideText& T : TextsOf(Text))
            bFound = bFound
                     || (std::abs(T.X - X) < kRoomSideNear && std::abs(T.Y - Y) < kRoomSideNear
                         && SameColour(T.Colour, Colour));
        EXPECT_TRUE(bFound) << '"' << Text << "\" at " << X << ", " << Y;
    }
    void ExpectHit(const Hit& H, double X1, double YTop, double X2, double YBottom) const
    {
        EXPECT_NEAR(H.X1, X1, 1e-9);
        EXPECT_NEAR(H.YTop, YTop, 1e-9);
        EXPECT_NEAR(H.X2, X2, 1e-9);
        EXPECT_NEAR(H.YBottom, YBottom, 1e-9);
    }
    // Content lines lie as far apart as the 13 px font is tall, never closer than 0.032.
    double ContentPitch() const { return std::max(0.032, 2.0 * View->HalfCellHeight(13) + 0.004); }
    // Values start right of the widest content label and a cell.
    double ValueX() const
    {
        return L.Xr + std::max(0.2 * L.R, View->MeasureTextAdvance("Engine", 13) + View->MeasureTextAdvance("M", 13));
    }
    // The first content line: below the preview, which the column's geometry alone decides.
    double ContentTop() const { return View->MapViewerYBottom - std::max(0.036, ContentPitch()); }
    // Where the downloads start when the game name takes one line.
    double DownloadsTop() const { return ContentTop() - 2.0 * ContentPitch() - std::max(0.036, ContentPitch()); }
    // Option rows lie as far apart as their font is tall; values right of the widest label.
    double OptionPitch() const { return std::max(0.032, 2.0 * View->HalfCellHeight(20) + 0.004); }
    double OptionValueX() const
    {
        double W = 0.0;
        for (const char* Label : kOptionLabels)
            W = std::max(W, View->MeasureTextAdvance(Label, 20));
        return std::min(L.Xr + std::max(0.5 * L.R, W + View->MeasureTextAdvance("M", 20)), L.X2);
    }
    // Missing items lie a button's height apart.
    double ItemPitch() const { return std::max(0.048, 2.0 * View->HalfCellHeight(20) + 0.01); }
    double FirstItemY(double y) const { return y - std::max(0.032, View->HalfCellHeight(13) + ItemPitch() / 2.0); }
    // The top of the vote buttons while a vote is open, else of the battle buttons.
    double ButtonsTop() const { return L.YBottom + (Window->IsVoteInProgress() ? 0.126 : 0.074); }
    // The option rows from y on: Labels drawn in order, each a pitch below the last, as many as
    // end above the buttons; the rest not drawn. Returns how many were drawn.
    std::size_t ExpectOptionRows(double y, const std::vector<std::string>& Labels) const
    {
        const double yo = y - std::max(0.03, OptionPitch() - 0.002);
        std::size_t Drawn = 0;
        for (std::size_t i = 0; i < Labels.size(); ++i) {
            SCOPED_TRACE(Labels[i]);
            const double ry = yo - OptionPitch() * i;
            if (ry - OptionPitch() / 2.0 < ButtonsTop() + 0.004) {
                EXPECT_TRUE(TextsOf(Labels[i]).empty()) << "a row that would reach the buttons";
                continue;
            }
            EXPECT_EQ(Drawn, i) << "no gap before a drawn row";
            ExpectText(Labels[i], L.Xr, ry, SpringLobbyView::kHot);
            ++Drawn;
        }
        return Drawn;
    }
    // Replaces what the fixture maps entered with one map under the battle's map name.
    void UseLocalMap(const std::string& Stem, bool bWater)
    {
        Window->ContentDb = {};
        AddMap("Test Map", WriteMap(Stem, Packing::Sdz, bWater));
    }

    SpringLobbyView::RoomLayout L = Layout();
};

// [SECTION] Preview

TEST_F(room_side, PreviewRectangleHoverAndPlaceholder)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}, {"Host"}});
    const double mt = L.YTop - 0.006, mb = mt - 0.5 * std::min(2.0, L.H);

    struct Case
    {
        const char* Name;
        double X, Y;
        bool bMouse, bHover;
    };
    const Case Cases[] = {
        {"bottom right corner", L.X2, mb, true, true},
        {"top left corner", L.Xr, mt, true, true},
        {"just right of it", L.X2 + 0.001, mb, true, false},
        {"just below it", L.Xr, mb - 0.001, true, false},
        {"no mouse", 0.6, 0.5, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Pointer.X3D = C.X, Pointer.Y3D = C.Y;
        Root.pMouse = C.bMouse ? &Pointer : nullptr;
        DrawColumn(Battle);
        Root.pMouse = &Pointer;
        EXPECT_FALSE(View->MapViewerHover) << "no preview to move";
        EXPECT_DOUBLE_EQ(View->MapViewerX1, L.Xr);
        EXPECT_DOUBLE_EQ(View->MapViewerYTop, mt);
        EXPECT_DOUBLE_EQ(View->MapViewerX2, L.X2);
        EXPECT_NEAR(View->MapViewerYBottom, mb, 1e-12);
        std::vector<RendCall> FrameLines;
        for (const RendCall& Line : CallsIn("drawLine", C.bHover ? SpringLobbyView::kHot : SpringLobbyView::kBorder))
            if (Line.Args[4] == 1.1f)
                FrameLines.push_back(Line);
        EXPECT_EQ(FrameLines.size(), 4u) << "the frame in the hover colour";
        if (C.bMouse) {
            Rend.Clear();
            Frame(C.X, C.Y);
            EXPECT_TRUE(Rend.CallsNamed("invalidateRectNDC").empty()) << "a resting pointer asks for no redraw";
        }
    }

    // The divider, the preview's fill and, without a local map, the placeholder and its texts.
    const std::vector<RendCall> Divider = CallsIn("drawLine", SpringLobbyView::kBorder);
    ASSERT_FALSE(Divider.empty());
    EXPECT_EQ(Divider[0].Args, (std::vector<float>{float(L.Xr - 0.007), float(L.YTop), float(L.Xr - 0.007),
                                                   float(L.YBottom + 0.022), 1.0f}));
    const std::vector<RendCall> Fill = CallsIn("drawRect", GLColor(0.025f, 0.03f, 0.034f, 1.0f));
    ASSERT_EQ(Fill.size(), 1u);
    EXPECT_EQ(Fill[0].Args, (std::vector<float>{float(L.Xr), float(mt), float(L.X2), float(mb)}));
    const std::vector<RendCall> Panel = CallsIn("drawRect", GLColor(0.045f, 0.032f, 0.026f, 0.92f));
    ASSERT_EQ(Panel.size(), 1u);
    EXPECT_EQ(Panel[0].Args,
              (std::vector<float>{float(L.Xr + 0.02), float(mt - 0.03), float(L.X2 - 0.02), float(mb + 0.03)}));
    EXPECT_EQ(View->MapViewerError, "map viewer unavailable: local map not found");
    const double tx = L.Xr + 0.025, tw = L.X2 - tx - 0.025;
    // The reason whole, on as many lines as the panel holds.
    const std::vector<std::string> Reason = View->WrapTextLines(View->MapViewerError, tw, 12, 8);
    ASSERT_FALSE(Reason.empty());
    EXPECT_EQ(Reason.back().find("..."), std::string::npos);
    for (std::size_t k = 1; k < Reason.size(); ++k)
        ExpectText(Reason[k], tx, mt - 0.06 - double(k) * View->WrappedTextLineHeight(12), SpringLobbyView::kRed);
    ExpectText(Reason[0], tx, mt - 0.06, SpringLobbyView::kRed);
    const double NameY = mt - 0.06 - Reason.size() * View->WrappedTextLineHeight(12) - 0.012;
    ExpectTextAt("Test Map", tx, NameY, SpringLobbyView::kRed);
    // Far above the preview's bottom, the last line follows the map name.
    ExpectText("missing local map", tx, NameY - View->WrappedTextLineHeight(14) - 0.012, SpringLobbyView::kRed);

    // On a short page a two-line map name would push the last line out of the panel: it stays
    // 0.04 above the preview's bottom.
    L = SpringLobbyView::ComputeRoomLayout(-0.97, 0.3, 0.97, -0.2, 1.0, 1.0, 0.48, 1280, 0.0);
    Battle.MapName = "A map whose name takes two whole lines of the placeholder panel";
    DrawColumn(Battle);
    ASSERT_EQ(View->WrapTextLines(Battle.MapName, tw, 14, 2).size(), 2u);
    ExpectText("missing local map", tx, View->MapViewerYBottom + 0.04, SpringLobbyView::kRed);
}

// [SECTION] Content lines

TEST_F(room_side, ContentLinesCutAndWrap)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const double xv = ValueX(), lp = ContentPitch();
    EXPECT_GE(xv - L.Xr, View->MeasureTextAdvance("Engine", 13)) << "values clear of their labels";
    EXPECT_GE(lp, 2.0 * View->HalfCellHeight(13)) << "lines clear of each other";
    const double GameW = L.X2 - xv - 0.006;
    const std::string LongGame = "Beyond All Reason test build with a name far too long for the column of the room";

    struct Case
    {
        const char* Name;
        std::string Engine, Game, Map;
        bool bPresent;
        std::string ShownEngine, ShownMap;
    };
    const std::string LongMap = std::string(60, 'm') + "\xC3\xA9" + "tail";
    const std::string CutMap = View->FitText(LongMap, L.X2 - xv, 13);
    ASSERT_NE(CutMap, LongMap) << "wider than the column";
    ASSERT_TRUE(CutMap.ends_with("...")) << CutMap;
    EXPECT_LE(View->MeasureTextAdvance(CutMap, 13), L.X2 - xv + 1e-9);
    const Case Cases[] = {
        {"all present", "105.1.1", "Test Game 1.0", "Test Map", true, "105.1.1", "Test Map"},
        {"absent and unknown", "", "", "", false, "(unknown)", "(unknown)"},
        {"long map name", "105.1.1", "Test Game 1.0", LongMap, false, "105.1.1", CutMap},
        {"wide game name", "105.1.1", LongGame, "Test Map", true, "105.1.1", "Test Map"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Battle.EngineVersion = C.Engine, Battle.GameName = C.Game, Battle.MapName = C.Map;
        Battle.HasEngine = Battle.HasGame = Battle.HasMap = C.bPresent;
        DrawColumn(Battle);
        const GLColor& Value = C.bPresent ? SpringLobbyView::kText : SpringLobbyView::kRed;
        const double y0 = ContentTop();
        ExpectText("Engine", L.Xr, y0, SpringLobbyView::kHot);
        ExpectTextAt(C.ShownEngine, xv, y0, Value);
        ExpectText("Mod", L.Xr, y0 - lp, SpringLobbyView::kHot);
        const std::string Game = C.Game.empty() ? "(unknown)" : C.Game;
        const std::vector<std::string> Lines = View->WrapTextLines(Game, GameW, 13, INT_MAX);
        double MapY = y0 - 2.0 * lp;
        if (Lines.size() > 1) {
            EXPECT_GE(Lines.size(), 3u) << "wrapped without a line limit";
            for (std::size_t k = 0; k < Lines.size(); ++k)
                ExpectTextAt(Lines[k], xv, y0 - lp - k * View->WrappedTextLineHeight(13), Value);
            MapY = y0 - lp - Lines.size() * View->WrappedTextLineHeight(13) - 0.004;
        } else {
            ExpectTextAt(Game, xv, y0 - lp, Value);
        }
        ExpectText("Map", L.Xr, MapY, SpringLobbyView::kHot);
        ExpectTextAt(C.ShownMap, xv, MapY, Value);
        if (C.ShownMap == "(unknown)") {
            // Engine, game, map and those of the last three options that fit above the buttons.
            const std::size_t Rows = ExpectOptionRows(DownloadsTop(), {"Size", "Windspeed", "Metal Extraction",
                                                                       "Gravity", "Max Units", "Start Energy",
                                                                       "Start Metal"});
            const std::string Option = View->FitText("(unknown)", L.X2 - OptionValueX(), 20);
            const std::size_t Options = Rows > 4 ? Rows - 4 : 0;
            if (Option == "(unknown)") {
                EXPECT_EQ(TextsOf("(unknown)").size(), 3u + Options);
            } else {
                EXPECT_EQ(TextsOf("(unknown)").size(), 3u);
                EXPECT_EQ(TextsOf(Option).size(), Options);
            }
        }
    }
}

// [SECTION] Downloads

TEST_F(room_side, DownloadRowsStackInOrder)
{
    const springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const GLColor Band(0.012f, 0.02f, 0.028f, 1.0f), Bar(1.0f, 0.02f, 0.02f, 1.0f);
    struct Row
    {
        const char* Label;
        std::string Percent;
        double Fraction;
    };
    struct Case
    {
        int Engine, Game, Map;
        std::vector<Row> Rows;
    };
    const Case Cases[] = {
        {0,
         250,
         45,
         {{"Downloading engine", "0%", 0.0}, {"Downloading mod", "100%", 1.0}, {"Downloading map", "45%", 0.45}}},
        {-1, -1, 7, {{"Downloading map", "7%", 0.07}}},
        {-1, -1, -1, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Engine) + " " + std::to_string(C.Game) + " " + std::to_string(C.Map));
        Window->EngineDownloadProgress = C.Engine;
        Window->GameDownloadProgress = C.Game;
        Window->MapDownloadProgress = C.Map;
        DrawColumn(Battle);
        const std::vector<RendCall> Bands = CallsIn("drawRect", Band), Bars = CallsIn("drawRect", Bar);
        ASSERT_EQ(Bands.size(), C.Rows.size());
        ASSERT_EQ(Bars.size(), C.Rows.size());
        for (std::size_t i = 0; i < C.Rows.size(); ++i) {
            const double Top = DownloadsTop() - 0.054 * i;
            EXPECT_EQ(Bands[i].Args, (std::vector<float>{float(L.Xr), float(Top), float(L.X2), float(Top - 0.026)}));
            EXPECT_FLOAT_EQ(Bars[i].Args[2], float(L.Xr + C.Rows[i].Fraction * (L.X2 - L.Xr)));
            EXPECT_FLOAT_EQ(Bars[i].Args[1], float(Top));
            ExpectText(C.Rows[i].Label, L.Xr + 0.006, Top - 0.018, SpringLobbyView::kHot);
            ExpectText(C.Rows[i].Percent, L.X2 - 0.06, Top - 0.018, SpringLobbyView::kHot);
        }
        // The options follow the rows, 0.008 further down after any, as many as fit.
        const double After = DownloadsTop() - 0.054 * C.Rows.size() - (C.Rows.empty() ? 0.0 : 0.008);
        EXPECT_GE(ExpectOptionRows(After, {"Size", "Windspeed"}), 1u);
    }
}

// [SECTION] Missing content

TEST_F(room_side, MissingItemsHaveTheirButtons)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const std::string LongItem = "game/mod:" + std::string(60, 'g') + "\xE6\x97\xA5" + "tail";
    Battle.MissingItems = {"engine:105.1.1", "map:Test Map", LongItem, "sidedata: unknown"};
    DrawColumn(Battle);
    const double y = DownloadsTop(), ip = ItemPitch();
    EXPECT_GE(ip, 2.0 * View->HalfCellHeight(20)) << "item buttons clear of each other";
    ExpectText("Missing content", L.Xr, y, SpringLobbyView::kDim);
    EXPECT_LE(FirstItemY(y) + ip / 2.0, y - View->HalfCellHeight(13)) << "the first button below the heading";
    // Buttons as wide as their captions from the column's right edge, 0.008 apart; a caption
    // naming the kind gives way to "Download" where it would take more than 0.48 of the column.
    const auto CaptionW = [&](const std::string& Caption) { return View->MeasureTextAdvance(Caption, 20) + 0.012; };
    const auto Named = [&](const std::string& Full) {
        return CaptionW(Full) <= 0.48 * L.R ? Full : std::string("Download");
    };
    const std::string EngineCaption = Named("Download engine"), MapCaption = Named("Download map");
    const double FindX1 = L.X2 - CaptionW("Find"), MapX2 = FindX1 - 0.008;
    // The left edge of each item's buttons; an item of no known kind has none.
    const double Lefts[4] = {L.X2 - CaptionW(EngineCaption), MapX2 - CaptionW(MapCaption), L.X2 - CaptionW("Sync game"),
                             L.X2 + 0.008};
    // Items fit the space left of their buttons: one too wide shows its value alone (the button
    // names the kind), a value still too wide loses its middle, so that a version shows whole.
    const auto ShownItem = [&](const std::string& Item, int i) {
        const double ItemW = std::max(Lefts[i] - 0.008 - 0.006 - L.Xr - 0.006, 0.0);
        if (View->MeasureTextAdvance(Item, 12) <= ItemW)
            return Item;
        return View->FitTextMiddle(springlobby::TrimCopy(Item.substr(Item.find(':') + 1)), ItemW, 12);
    };
    const std::string CutItem = ShownItem(LongItem, 2);
    ASSERT_NE(CutItem.find("..."), std::string::npos) << CutItem;
    ASSERT_TRUE(CutItem.ends_with("tail")) << CutItem;
    EXPECT_NE(ShownItem(Battle.MissingItems[0], 0).find("105.1.1"), std::string::npos) << "a version shows whole";
    // An item is drawn while it lies above the cut-off for the options and ends above the
    // battle buttons; one still cut beside its buttons takes a line of its own above them
    // where they then still end above the battle buttons.
    const auto Fits = [&](double Row) { return Row - ip / 2.0 >= ButtonsTop() + 0.004; };
    double TextY[4] = {}, ButtonY[4] = {};
    bool bOwnLine[4] = {};
    int Drawn = 0;
    double Row = FirstItemY(y);
    while (Drawn < 4 && Fits(Row)) {
        bOwnLine[Drawn] = Drawn < 3 && ShownItem(Battle.MissingItems[Drawn], Drawn).find("...") != std::string::npos
                          && Fits(Row - ip);
        TextY[Drawn] = Row;
        if (bOwnLine[Drawn])
            Row -= ip;
        ButtonY[Drawn] = Row;
        Row -= ip;
        ++Drawn;
        if (Row < L.YBottom + 0.274)
            break;
    }
    ASSERT_GE(Drawn, 3) << "every kind of button on this page";
    EXPECT_TRUE(bOwnLine[2]) << "the long item has a line of its own on this page";
    for (int i = 0; i < 4; ++i) {
        const std::string& Item = Battle.MissingItems[i];
        const std::string Shown = bOwnLine[i] ? View->FitTextMiddle(Item, L.X2 - L.Xr - 0.012, 12) : ShownItem(Item, i);
        if (i < Drawn)
            ExpectTextAt(Shown, L.Xr + 0.006, TextY[i], SpringLobbyView::kRed);
        else
            EXPECT_TRUE(TextsOf(Shown).empty()) << Shown;
    }
    EXPECT_LT(View->FitTextMiddle(LongItem, L.X2 - L.Xr - 0.012, 12).size(), LongItem.size());
    EXPECT_GT(View->FitTextMiddle(LongItem, L.X2 - L.Xr - 0.012, 12).size(), CutItem.size()) << "more of it shows";

    const std::vector<Hit> Engine = HitsOf(Action::DownloadBattleEngine), Map = HitsOf(Action::DownloadBattleMap),
                           Find = HitsOf(Action::FindBattleMap), Sync = HitsOf(Action::Sync);
    const auto Top = [&](int i) { return ButtonY[i] + ip / 2.0 - 0.004; };
    const auto Bottom = [&](int i) { return ButtonY[i] - ip / 2.0 + 0.004; };
    ASSERT_EQ(Engine.size(), 1u);
    ExpectHit(Engine[0], Lefts[0], Top(0), L.X2, Bottom(0));
    ASSERT_EQ(Map.size(), 1u);
    ExpectHit(Map[0], Lefts[1], Top(1), MapX2, Bottom(1));
    ASSERT_EQ(Find.size(), 1u);
    ExpectHit(Find[0], FindX1, Top(1), L.X2, Bottom(1));
    ASSERT_EQ(Sync.size(), 2u) << "Sync game and Re-sync";
    ExpectHit(Sync[0], Lefts[2], Top(2), L.X2, Bottom(2));
    // Each caption whole inside its button.
    const std::pair<std::string, const Hit*> Captions[] = {
        {EngineCaption, &Engine[0]}, {MapCaption, &Map[0]}, {"Find", &Find[0]}, {"Sync game", &Sync[0]}};
    for (const auto& [Caption, H] : Captions) {
        const bool bShared = Caption == EngineCaption && EngineCaption == MapCaption;
        EXPECT_EQ(TextsOf(Caption).size(), bShared ? 2u : 1u) << Caption;
        EXPECT_LE(View->MeasureTextAdvance(Caption, 20), H->X2 - H->X1 - 0.012 + 1e-9) << Caption;
    }
    ExpectOptionRows(Row - 0.012, {"Size"});

    // The button reaches the window: the map is looked for on the Downloads page.
    Click((Find[0].X1 + Find[0].X2) / 2.0, (Find[0].YTop + Find[0].YBottom) / 2.0);
    EXPECT_EQ(Window->ActiveTab, 6);
    EXPECT_EQ(Window->DownloadSearch, "Test Map");
}

TEST_F(room_side, MissingListStopsAboveTheOptions)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    for (int i = 0; i < 30; ++i)
        Battle.MissingItems.push_back("map:m" + std::to_string(i));
    DrawColumn(Battle);
    const std::vector<Hit> Shown = HitsOf(Action::DownloadBattleMap);
    ASSERT_GE(Shown.size(), 2u);
    ASSERT_LT(Shown.size(), 30u);
    const double Cutoff = L.YBottom + 0.274, ip = ItemPitch();
    const double Last = Shown.back().YTop - ip / 2.0 + 0.004;
    EXPECT_GE(Last, Cutoff - 1e-9) << "no item below the cut-off";
    EXPECT_GE(Shown.back().YBottom, ButtonsTop()) << "nor over the buttons";
    EXPECT_LT(Last - ip, Cutoff) << "the next would lie below it";
    EXPECT_TRUE(TextsOf("map:m" + std::to_string(Shown.size())).empty());
    ExpectOptionRows(Last - ip - 0.012, {"Size"});
}

// [SECTION] Map options

TEST_F(room_side, MapOptionsFromTagsWithTheirFallbacks)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    using Tags = std::map<std::string, std::string>;
    struct Row
    {
        const char* Label;
        std::string Value;
        bool bKnown;
    };
    struct Case
    {
        const char* Name;
        Tags Given;
        std::vector<Row> Rows;
    };
    const std::string LongValue = std::string(60, 'a') + "\xC3\xA9" + "zz";
    const std::string CutValue = View->FitText(LongValue, L.X2 - OptionValueX(), 20);
    ASSERT_TRUE(CutValue.ends_with("...")) << CutValue;
    const Case Cases[] = {
        {"no tags",
         {},
         {{"Size", "14x30", true},
          {"Windspeed", "11-19", true},
          {"Metal Extraction", "4.7", true},
          {"Gravity", "150", true},
          {"Max Units", "(unknown)", false},
          {"Start Energy", "(unknown)", false},
          {"Start Metal", "(unknown)", false}}},
        {"keys in identity form, candidates in order, values cut",
         {{"Game/ModOptions/Size", "20x20"},
          {"game/wind", "5-25"},
          {"game/modoptions/wind", "8-12"},
          {"game/mapoptions/water_level", "2"},
          {"game/options/maxunits", "2000"},
          {"game/gravity", LongValue},
          {"game/startmetal", LongValue},
          {"game/modoptions/startenergy", std::string(60, 'e')}},
         {{"Size", "20x20", true},
          {"Windspeed", "8-12", true},
          {"Metal Extraction", "4.7", true},
          {"Gravity", CutValue, true},
          {"Water Level", "2", true},
          {"Max Units", "2000", true},
          {"Start Energy", View->FitText(std::string(60, 'e'), L.X2 - OptionValueX(), 20), true},
          {"Start Metal", CutValue, true}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Battle.ScriptTags = C.Given;
        DrawColumn(Battle);
        const double yo = DownloadsTop() - std::max(0.03, OptionPitch() - 0.002), ox = OptionValueX();
        EXPECT_GE(OptionPitch(), 2.0 * View->HalfCellHeight(20)) << "rows clear of each other";
        std::vector<std::string> Labels;
        for (const Row& R : C.Rows)
            Labels.push_back(R.Label);
        const std::size_t Drawn = ExpectOptionRows(DownloadsTop(), Labels);
        EXPECT_GE(Drawn, 4u) << "down to the gravity at least";
        for (std::size_t i = 0; i < Drawn; ++i) {
            SCOPED_TRACE(C.Rows[i].Label);
            EXPECT_GE(ox - L.Xr, View->MeasureTextAdvance(C.Rows[i].Label, 20)) << "the value clear of its label";
            ExpectTextAt(View->FitText(C.Rows[i].Value, L.X2 - ox, 20), ox, yo - OptionPitch() * i,
                         C.Rows[i].bKnown ? SpringLobbyView::kText : SpringLobbyView::kDim);
        }
        if (C.Given.empty()) {
            EXPECT_TRUE(TextsOf("Water Level").empty()) << "no preview, no water row";
        }
    }
}

TEST_F(room_side, WaterRowFollowsThePreviewedMap)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    Battle.HasMap = true;
    struct Case
    {
        const char* Name;
        bool bWater;
        std::string Tag; // game/waterlevel
        std::string Shown; // empty: no row
    };
    const Case Cases[] = {
        {"map with a water plane", true, "", "0"},
        {"dry map", false, "", ""},
        {"dry map with the option set", false, "1", "1"},
    };
    int Serial = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Battle.ScriptTags.clear();
        if (!C.Tag.empty())
            Battle.ScriptTags["game/waterlevel"] = C.Tag;
        UseLocalMap("room" + std::to_string(Serial++), C.bWater);
        ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
        ASSERT_EQ(View->MapViewer.GetMap().HasWaterPlane(), C.bWater);
        // Hovered, the preview shows its hint instead of a placeholder.
        Pointer.X3D = L.Xr + 0.1, Pointer.Y3D = L.YTop - 0.1;
        DrawColumn(Battle);
        EXPECT_TRUE(View->MapViewerHover);
        EXPECT_TRUE(CallsIn("drawRect", GLColor(0.045f, 0.032f, 0.026f, 0.92f)).empty());
        ExpectText("Drag to orbit. Middle-drag to pan. Wheel to zoom.", L.Xr + 0.01, View->MapViewerYBottom + 0.02,
                   SpringLobbyView::kText);

        const double yo = DownloadsTop() - std::max(0.03, OptionPitch() - 0.002);
        std::vector<std::string> Labels = {"Size", "Windspeed", "Metal Extraction", "Gravity"};
        if (!C.Shown.empty())
            Labels.push_back("Water Level");
        for (const char* Label : {"Max Units", "Start Energy", "Start Metal"})
            Labels.push_back(Label);
        const std::size_t Drawn = ExpectOptionRows(DownloadsTop(), Labels);
        if (C.Shown.empty()) {
            EXPECT_TRUE(TextsOf("Water Level").empty());
        } else {
            ASSERT_GE(Drawn, 5u) << "the water row fits";
            ExpectText(C.Shown, OptionValueX(), yo - OptionPitch() * 4, SpringLobbyView::kText);
        }
    }
}

// [SECTION] Buttons

TEST_F(room_side, VoteButtonsOnlyWhileAVoteIsOpen)
{
    const springlobby::BattleInfo& Battle = JoinRoom({{"me"}, {"Host"}, {"mallory"}});
    struct Step
    {
        const char* Line;    // a server line, or nullptr to let time pass
        double Seconds;      // the lobby clock's step before it
        bool bOpen;
    };
    const Step Steps[] = {
        {nullptr, 0.0, false},
        {"SAIDBATTLE mallory Vote in progress: kick Host", 0.0, false},
        {"SAIDBATTLE Host Vote in progress: set maxunits 500", 0.0, true},
        {nullptr, 119.0, true},
        {"SAIDBATTLE Host Vote passed.", 0.0, false},
        {"SAIDBATTLE Host New vote: change map", 0.0, true},
        {nullptr, 121.0, false},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Line ? S.Line : "time passes");
        gLobbyWinTicks += static_cast<std::uint64_t>(S.Seconds * 1000.0);
        if (S.Line)
            Window->ApplyProtocolLine(S.Line);
        DrawColumn(Battle);
        const std::vector<Hit> Yes = HitsOf(Action::VoteYes), No = HitsOf(Action::VoteNo);
        ASSERT_EQ(Yes.size(), S.bOpen ? 1u : 0u);
        ASSERT_EQ(No.size(), S.bOpen ? 1u : 0u);
        EXPECT_EQ(TextsOf("Vote Yes").size(), S.bOpen ? 1u : 0u);
        if (S.bOpen) {
            // Over the battle buttons as they are drawn, grown to their captions' height: no
            // fill of theirs covers a vote button.
            const std::vector<Hit> Sync = HitsOf(Action::Sync);
            ASSERT_EQ(Sync.size(), 1u);
            // A button's fill: at its hit's left edge, around its hit's middle.
            const auto Fills = [&](const Hit& H) {
                const double Mid = (H.YTop + H.YBottom) / 2.0;
                std::vector<RendCall> Found;
                for (const RendCall& Fill : CallsIn("drawRect", SpringLobbyView::kButton))
                    if (std::abs(Fill.Args[0] - H.X1) < 1e-6 && Fill.Args[3] <= Mid && Mid <= Fill.Args[1])
                        Found.push_back(Fill);
                return Found;
            };
            double BattleTop = Sync[0].YTop, VoteBottom = 1.0;
            for (const RendCall& Fill : Fills(Sync[0]))
                BattleTop = std::max(BattleTop, double(Fill.Args[1]));
            for (const Hit& Vote : {Yes[0], No[0]}) {
                ASSERT_EQ(Fills(Vote).size(), 1u);
                VoteBottom = std::min(VoteBottom, double(Fills(Vote)[0].Args[3]));
            }
            EXPECT_GT(VoteBottom, BattleTop);
            for (const Hit& Vote : {Yes[0], No[0]}) {
                EXPECT_GT(Vote.YBottom, BattleTop);
                EXPECT_GE(Vote.YTop - Vote.YBottom, 0.04 - 1e-9);
            }
            EXPECT_NEAR(Yes[0].X1, L.Xr, 1e-9);
            EXPECT_NEAR(Yes[0].X2, L.Xr + 0.48 * L.R, 1e-9);
            EXPECT_NEAR(No[0].X1, L.Xr + 0.52 * L.R, 1e-9);
            EXPECT_NEAR(No[0].X2, L.X2, 1e-9);
            EXPECT_NEAR(Yes[0].YTop, No[0].YTop, 1e-9);
        }
    }
}

TEST_F(room_side, BattleButtonsAndTheStandaloneSelector)
{
    const springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const double Top = L.YBottom + 0.074, Bottom = L.YBottom + 0.03;
    for (const bool bStandalone : {false, true}) {
        SCOPED_TRACE(bStandalone);
        Window->StandaloneShellMode = bStandalone;
        Window->LocalSpectator = true;
        DrawColumn(Battle);
        const std::vector<Hit> Sync = HitsOf(Action::Sync), Leave = HitsOf(Action::Leave),
                               Start = HitsOf(Action::LaunchStart), Mode = HitsOf(Action::SelectSpectatorMode);
        // Each at least its usual width and as wide as its caption, 0.01 apart; beside the
        // selector, where the three do not fit, each shrinks by the same factor.
        const double W[3] = {std::max(0.095, View->MeasureTextAdvance("Re-sync", 20) + 0.012),
                             std::max(0.08, View->MeasureTextAdvance("Leave", 20) + 0.012),
                             std::max(0.08, View->MeasureTextAdvance("Start", 20) + 0.012)};
        const double Room = (bStandalone ? L.X2 - 0.23 : L.X2) - L.Xr - 0.02;
        const double Scale = std::min(1.0, Room / (W[0] + W[1] + W[2]));
        EXPECT_EQ(Scale < 1.0, bStandalone) << "whole captions fit without the selector";
        const double SyncR = L.Xr + W[0] * Scale, LeaveR = SyncR + 0.01 + W[1] * Scale,
                     StartR = LeaveR + 0.01 + W[2] * Scale;
        EXPECT_LE(StartR, L.X2 - (bStandalone ? 0.23 : 0.0) + 1e-9) << "clear of the selector";
        ASSERT_EQ(Sync.size(), 1u);
        ExpectHit(Sync[0], L.Xr, Top, SyncR, Bottom);
        ASSERT_EQ(Leave.size(), 1u);
        ExpectHit(Leave[0], SyncR + 0.01, Top, LeaveR, Bottom);
        ASSERT_EQ(Start.size(), 1u);
        ExpectHit(Start[0], LeaveR + 0.01, Top, StartR, Bottom);
        // Captions whole, or cut with an ellipsis inside a shrunk button (0.006 in from its left).
        std::map<std::string, std::size_t> Shown;
        for (const Hit* H : {&Sync[0], &Leave[0], &Start[0]}) {
            const char* Caption = H == &Sync[0] ? "Re-sync" : H == &Leave[0] ? "Leave" : "Start";
            const std::string Fit = View->FitText(Caption, H->X2 - H->X1 - 0.006, 20);
            EXPECT_EQ(Fit == Caption, !bStandalone) << Caption;
            ++Shown[Fit];
        }
        for (const auto& [Text, Count] : Shown)
            EXPECT_EQ(TextsOf(Text).size(), Count) << Text;
        if (!bStandalone) {
            EXPECT_TRUE(Mode.empty());
            continue;
        }
        ASSERT_EQ(Mode.size(), 2u);
        EXPECT_EQ(Mode[0].Value, 0);
        EXPECT_EQ(Mode[1].Value, 1);
        EXPECT_NEAR(Mode[0].X1, L.X2 - 0.22, 1e-9);
        EXPECT_NEAR(Mode[1].X2, L.X2, 1e-9);
        EXPECT_NEAR(Mode[0].YTop, Top, 1e-9);
        const std::vector<RoomSideText> Spec = TextsOf("Spec");
        ASSERT_EQ(Spec.size(), 1u);
        EXPECT_TRUE(SameColour(Spec[0].Colour, SpringLobbyView::kHot)) << "the selected segment";
    }
}

} // namespace
