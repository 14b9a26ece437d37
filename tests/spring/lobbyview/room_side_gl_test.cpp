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
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using mapview_test::Packing;

// Pen origins are whole pixels apart at most; rows are 0.032 apart.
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

    // The page rectangle of a 1280-pixel drawable at full scale: R 0.56, xr 0.41.
    static SpringLobbyView::RoomLayout Layout()
    {
        return SpringLobbyView::ComputeRoomLayout(-0.97, 0.85, 0.97, -0.95, 1.0, 1.0, 0.48, 1280);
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
        tarvik_test::RecordingRend Reference;
        Reference.pTTF = Font;
        ::Rend* Previous = p->pRend;
        p->pRend = &Reference;
        Reference.beginFrame();
        Font->Text3DL(Text.c_str(), 0.0f, 0.0f, 0.0f, 20, GLColor(1, 1, 1, 1));
        Reference.endFrame();
        p->pRend = Previous;
        const std::vector<RendCall> Origin = Reference.CallsNamed("drawTexturedQuads");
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
    // The first content line: below the preview, which the column's geometry alone decides.
    double ContentTop() const { return View->MapViewerYBottom - 0.036; }
    // Where the downloads start when the game name takes one line.
    double DownloadsTop() const { return ContentTop() - 0.064 - 0.036; }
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
    const std::vector<std::string> Reason = View->WrapTextLines(View->MapViewerError, tw, 12, 2);
    ASSERT_FALSE(Reason.empty());
    ExpectText(Reason[0], tx, mt - 0.06, SpringLobbyView::kRed);
    const double NameY = mt - 0.06 - Reason.size() * View->WrappedTextLineHeight(12) - 0.012;
    ExpectTextAt("Test Map", tx, NameY, SpringLobbyView::kRed);
    // Far above the preview's bottom, the last line follows the map name.
    ExpectText("missing local map", tx, NameY - View->WrappedTextLineHeight(14) - 0.012, SpringLobbyView::kRed);

    // On a short page a two-line map name would push the last line out of the panel: it stays
    // 0.04 above the preview's bottom.
    L = SpringLobbyView::ComputeRoomLayout(-0.97, 0.3, 0.97, -0.2, 1.0, 1.0, 0.48, 1280);
    Battle.MapName = "A map whose name takes two whole lines of the placeholder panel";
    DrawColumn(Battle);
    ASSERT_EQ(View->WrapTextLines(Battle.MapName, tw, 14, 2).size(), 2u);
    ExpectText("missing local map", tx, View->MapViewerYBottom + 0.04, SpringLobbyView::kRed);
}

// [SECTION] Content lines

TEST_F(room_side, ContentLinesCutAndWrap)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const double xv = L.Xr + 0.2 * L.R;
    const std::size_t Cut = std::size_t((L.X2 - xv) / 0.0105);
    ASSERT_EQ(Cut, 42u) << "between 18 and 58 here";
    const double GameW = L.X2 - xv - 0.006;
    const std::string LongGame = "Beyond All Reason test build with a name far too long for the column of the room";

    struct Case
    {
        const char* Name;
        std::string Engine, Game, Map;
        bool bPresent;
        std::string ShownEngine, ShownMap;
    };
    const std::string LongMap = std::string(41, 'm') + "\xC3\xA9" + "tail"; // é across byte 42
    const Case Cases[] = {
        {"all present", "105.1.1", "Test Game 1.0", "Test Map", true, "105.1.1", "Test Map"},
        {"absent and unknown", "", "", "", false, "(unknown)", "(unknown)"},
        {"long map name", "105.1.1", "Test Game 1.0", LongMap, false, "105.1.1", std::string(41, 'm')},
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
        ExpectText("Mod", L.Xr, y0 - 0.032, SpringLobbyView::kHot);
        const std::string Game = C.Game.empty() ? "(unknown)" : C.Game;
        const std::vector<std::string> Lines = View->WrapTextLines(Game, GameW, 13, INT_MAX);
        double MapY = y0 - 0.064;
        if (Lines.size() > 1) {
            EXPECT_GE(Lines.size(), 3u) << "wrapped without a line limit";
            for (std::size_t k = 0; k < Lines.size(); ++k)
                ExpectTextAt(Lines[k], xv, y0 - 0.032 - k * View->WrappedTextLineHeight(13), Value);
            MapY = y0 - 0.032 - Lines.size() * View->WrappedTextLineHeight(13) - 0.004;
        } else {
            ExpectTextAt(Game, xv, y0 - 0.032, Value);
        }
        ExpectText("Map", L.Xr, MapY, SpringLobbyView::kHot);
        ExpectTextAt(C.ShownMap, xv, MapY, Value);
        if (C.ShownMap == "(unknown)") {
            EXPECT_EQ(TextsOf("(unknown)").size(), 6u) << "engine, game, map and the last three options";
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
        // The options follow the rows, 0.008 further down after any.
        const double After = DownloadsTop() - 0.054 * C.Rows.size() - (C.Rows.empty() ? 0.0 : 0.008);
        ExpectText("Size", L.Xr, After - 0.03, SpringLobbyView::kHot);
    }
}

// [SECTION] Missing content

TEST_F(room_side, MissingItemsHaveTheirButtons)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"me"}});
    const std::string LongItem = "game/mod:" + std::string(26, 'g') + "\xE6\x97\xA5" + "tail"; // 日 across byte 36
    Battle.MissingItems = {"engine:105.1.1", "map:Test Map", LongItem, "sidedata: unknown"};
    DrawColumn(Battle);
    const double y = DownloadsTop(), x52 = L.Xr + 0.52 * L.R;
    ExpectText("Missing content", L.Xr, y, SpringLobbyView::kDim);
    const double iy[4] = {y - 0.032, y - 0.08, y - 0.128, y - 0.176};
    ExpectText("engine:105.1.1", L.Xr + 0.006, iy[0], SpringLobbyView::kRed);
    ExpectText("map:Test Map", L.Xr + 0.006, iy[1], SpringLobbyView::kRed);
    ExpectText(LongItem.substr(0, 35), L.Xr + 0.006, iy[2], SpringLobbyView::kRed);
    ExpectText("sidedata: unknown", L.Xr + 0.006, iy[3], SpringLobbyView::kRed);

    const std::vector<Hit> Engine = HitsOf(Action::DownloadBattleEngine), Map = HitsOf(Action::DownloadBattleMap),
                           Find = HitsOf(Action::FindBattleMap), Sync = HitsOf(Action::Sync);
    ASSERT_EQ(Engine.size(), 1u);
    ExpectHit(Engine[0], x52, iy[0] + 0.02, L.X2, iy[0] - 0.008);
    ASSERT_EQ(Map.size(), 1u);
    ExpectHit(Map[0], x52, iy[1] + 0.02, L.Xr + 0.76 * L.R, iy[1] - 0.008);
    ASSERT_EQ(Find.size(), 1u);
    ExpectHit(Find[0], L.Xr + 0.78 * L.R, iy[1] + 0.02, L.X2, iy[1] - 0.008);
    ASSERT_EQ(Sync.size(), 2u) << "Sync game and Re-sync";
    ExpectHit(Sync[0], x52, iy[2] + 0.02, L.X2, iy[2] - 0.008);
    for (const char* Caption : {"Download engine", "Download map", "Find", "Sync game"})
        EXPECT_EQ(TextsOf(Caption).size(), 1u) << Caption;
    ExpectText("Size", L.Xr, iy[3] - 0.048 - 0.012 - 0.03, SpringLobbyView::kHot);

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
    const double Cutoff = L.YBottom + 0.274;
    const double Last = Shown.back().YTop - 0.02;
    EXPECT_GE(Last, Cutoff - 1e-9) << "no item below the cut-off";
    EXPECT_LT(Last - 0.048, Cutoff) << "the next would lie below it";
    EXPECT_TRUE(TextsOf("map:m" + std::to_string(Shown.size())).empty());
    ExpectText("Size", L.Xr, Last - 0.048 - 0.012 - 0.03, SpringLobbyView::kHot);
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
    const std::string LongValue = std::string(23, 'a') + "\xC3\xA9" + "zz"; // é across byte 24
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
          {"game/startmetal", LongValue},
          {"game/modoptions/startenergy", std::string(30, 'e')}},
         {{"Size", "20x20", true},
          {"Windspeed", "8-12", true},
          {"Metal Extraction", "4.7", true},
          {"Gravity", "150", true},
          {"Water Level", "2", true},
          {"Max Units", "2000", true},
          {"Start Energy", std::string(24, 'e'), true},
          {"Start Metal", std::string(23, 'a'), true}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Battle.ScriptTags = C.Given;
        DrawColumn(Battle);
        const double yo = DownloadsTop() - 0.03;
        for (std::size_t i = 0; i < C.Rows.size(); ++i) {
            SCOPED_TRACE(C.Rows[i].Label);
            ExpectText(C.Rows[i].Label, L.Xr, yo - 0.032 * i, SpringLobbyView::kHot);
            ExpectTextAt(C.Rows[i].Value, L.Xr + 0.5 * L.R, yo - 0.032 * i,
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

        const double yo = DownloadsTop() - 0.03;
        std::vector<std::string> Labels = {"Size", "Windspeed", "Metal Extraction", "Gravity"};
        if (!C.Shown.empty())
            Labels.push_back("Water Level");
        for (const char* Label : {"Max Units", "Start Energy", "Start Metal"})
            Labels.push_back(Label);
        for (std::size_t i = 0; i < Labels.size(); ++i)
            ExpectText(Labels[i], L.Xr, yo - 0.032 * i, SpringLobbyView::kHot);
        if (C.Shown.empty()) {
            EXPECT_TRUE(TextsOf("Water Level").empty());
        } else {
            ExpectText(C.Shown, L.Xr + 0.5 * L.R, yo - 0.032 * 4, SpringLobbyView::kText);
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
            ExpectHit(Yes[0], L.Xr, L.YBottom + 0.126, L.Xr + 0.48 * L.R, L.YBottom + 0.086);
            ExpectHit(No[0], L.Xr + 0.52 * L.R, L.YBottom + 0.126, L.X2, L.YBottom + 0.086);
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
        ASSERT_EQ(Sync.size(), 1u);
        ExpectHit(Sync[0], L.Xr, Top, L.Xr + 0.095, Bottom);
        ASSERT_EQ(Leave.size(), 1u);
        ExpectHit(Leave[0], L.Xr + 0.105, Top, L.Xr + 0.185, Bottom);
        ASSERT_EQ(Start.size(), 1u);
        ExpectHit(Start[0], L.Xr + 0.195, Top, L.Xr + 0.275, Bottom);
        for (const char* Caption : {"Re-sync", "Leave", "Start"})
            EXPECT_EQ(TextsOf(Caption).size(), 1u) << Caption;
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
