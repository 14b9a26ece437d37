// The Battles page on the recording renderer with the real text renderer: the column widths'
// normalisation, the filters, the five sort orders, the players text, cells cut to their
// columns, red cells for missing content, only the rows that fit, and the sort button's cycle.
#include <string>
#include <vector>

#include "lobbyview_fixture.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using Sync = springlobby::BattleSyncStatus;

class pages_battles : public LobbyViewGLTest
{
protected:
    static springlobby::BattleInfo Battle(const std::string& Host, int Players = 0, int Max = 8,
                                          Sync Status = Sync::Unknown)
    {
        springlobby::BattleInfo B;
        B.Host = Host;
        B.PlayerCount = Players;
        B.MaxPlayers = Max;
        B.SyncStatus = Status;
        B.MapName = "Map of " + Host;
        B.GameName = "Game";
        B.EngineVersion = "105.1";
        B.HasMap = B.HasGame = B.HasEngine = true;
        return B;
    }
    void DrawPage(double YBottom = -0.9)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawBattles(-0.9, 0.8, 0.9, YBottom);
    }
    // The header's bottom and the row height: never lower than a line of their text.
    double HeaderBottom() const { return 0.74 - std::max(0.046, View->WrappedTextLineHeight(13) + 0.008); }
    double RowHeight() const { return std::max(0.05, View->WrappedTextLineHeight(13) + 0.006); }
    // The summary takes the room the tool row leaves, at whatever size fits there.
    bool DrewSummary(const std::string& Text) const
    {
        for (int Px = 9; Px <= SpringLobbyView::TextPx(20); ++Px)
            for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
                if (video_test::ShowsText(Call, Text, *Font, Px))
                    return true;
        return false;
    }
    std::vector<std::string> ShownHosts() const
    {
        std::vector<std::string> Out;
        for (const int Index : View->SortedBattleRows())
            Out.push_back(Window->Battles.Rows[static_cast<std::size_t>(Index)].Host);
        return Out;
    }
};

TEST_F(pages_battles, WidthsAreNormalisedAndStored)
{
    // Every heading fits its column at these widths; the players column is wider than usual.
    const double Start[7] = {0.045, 0.16, 0.22, 0.23, 0.14, 0.11, 0.095};
    // As a drag leaves them.
    View->BattleColumnsSetByHand = true;
    for (int i = 0; i < 7; ++i)
        View->BattleColumnWidths[i] = Start[i] * 1.2;
    DrawPage();
    double Sum = 0.0, Edge = -0.9;
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(View->BattleColumnWidths[i], Start[i], 1e-12) << i;
        Sum += View->BattleColumnWidths[i];
        Edge += 1.8 * View->BattleColumnWidths[i];
        if (i < 6) {
            EXPECT_NEAR(View->BattleColumnSplitX[i], Edge, 1e-9) << i;
        }
    }
    EXPECT_NEAR(Sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(View->BattleTableX1, -0.9);
    EXPECT_DOUBLE_EQ(View->BattleTableX2, 0.9);
    EXPECT_NEAR(View->BattleTableYTop, 0.74, 1e-12);
    EXPECT_NEAR(View->BattleTableYBottom, -0.886, 1e-12);
    EXPECT_NEAR(View->BattleHeaderYBottom, HeaderBottom(), 1e-12);
    // Transform mode widens the handles over the whole table.
    const GLColor EditBand(1.0f, 0.95f, 0.05f, 0.18f);
    EXPECT_TRUE(CallsIn("drawRect", EditBand).empty());
    App.bAllowTransformEdit = true;
    DrawPage();
    EXPECT_EQ(CallsIn("drawRect", EditBand).size(), 6u);
}

TEST_F(pages_battles, FiltersHideLockedPasswordedFullAndUnsynced)
{
    springlobby::BattleInfo Locked = Battle("locked", 1, 8, Sync::Ready), Passworded = Battle("passworded", 1, 8, Sync::Ready),
                            Full = Battle("full", 8, 8, Sync::Ready), NoMax = Battle("nomax", 5, 0, Sync::Ready),
                            Open = Battle("open", 2, 8, Sync::Ready), Missing = Battle("missing", 2, 8, Sync::MissingMap);
    Locked.Locked = true;
    Passworded.Passworded = true;
    Window->Battles.Rows = {Locked, Passworded, Full, NoMax, Open, Missing};
    struct Case
    {
        bool Synced, Joinable;
        std::vector<std::string> Hosts;
    };
    const Case Cases[] = {
        {false, false, {"full", "locked", "missing", "nomax", "open", "passworded"}},
        {true, false, {"full", "locked", "nomax", "open", "passworded"}},
        {false, true, {"missing", "nomax", "open"}},
        {true, true, {"nomax", "open"}},
    };
    for (const Case& C : Cases) {
        View->BattleFilterSyncedOnly = C.Synced;
        View->BattleFilterJoinableOnly = C.Joinable;
        EXPECT_EQ(ShownHosts(), C.Hosts) << C.Synced << C.Joinable;
        DrawPage();
        EXPECT_EQ(HitsOf(Action::SelectBattle).size(), C.Hosts.size());
        EXPECT_TRUE(DrewSummary("Open battles: 6  Showing: " + std::to_string(C.Hosts.size())));
    }
    View->BattleFilterSyncedOnly = true;
    Window->Battles.Rows = {Missing};
    DrawPage();
    EXPECT_TRUE(Drew("No battles match the active filters."));
    Window->Battles.Rows.clear();
    DrawPage();
    EXPECT_TRUE(Drew("No battles received yet."));
}

TEST_F(pages_battles, SortOrders)
{
    Window->Battles.Rows = {Battle("bob", 3, 8, Sync::MissingGame),   Battle("Zed", 5, 8, Sync::PartiallySynced),
                            Battle("amy", 5, 8, Sync::Unknown),       Battle("carl", 8, 8, Sync::Ready),
                            Battle("Dan", 1, 8, Sync::MissingEngine), Battle("eve", 0, 8, Sync::MissingMap)};
    Window->Battles.Rows[0].MapName = "delta";
    Window->Battles.Rows[1].MapName = "Alpha";
    Window->Battles.Rows[2].MapName = "charlie";
    Window->Battles.Rows[3].MapName = "bravo";
    Window->Battles.Rows[4].MapName = "Echo";
    Window->Battles.Rows[5].MapName = "foxtrot";
    struct Case
    {
        int Mode;
        std::vector<std::string> Hosts;
    };
    const Case Cases[] = {
        {0, {"amy", "bob", "carl", "Dan", "eve", "Zed"}},
        {1, {"carl", "Zed", "amy", "bob", "Dan", "eve"}}, // 5 players each: capitals first
        {2, {"Zed", "carl", "amy", "bob", "Dan", "eve"}},
        {3, {"bob", "Zed", "amy", "carl", "Dan", "eve"}}, // equal games keep the model order
        {4, {"carl", "amy", "Dan", "eve", "bob", "Zed"}},
        {9, {"amy", "bob", "carl", "Dan", "eve", "Zed"}},
    };
    for (const Case& C : Cases) {
        View->BattleSortMode = C.Mode;
        EXPECT_EQ(ShownHosts(), C.Hosts) << C.Mode;
    }
    // The rows draw in that order, each a hit with its model index.
    View->BattleSortMode = 1;
    DrawPage();
    const std::vector<Hit> Rows = HitsOf(Action::SelectBattle);
    ASSERT_EQ(Rows.size(), 6u);
    EXPECT_EQ(Rows[0].Value, 3);
    EXPECT_EQ(Rows[1].Value, 1);
    EXPECT_GT(Rows[0].YTop, Rows[1].YTop);

    // The sort button steps the mode, from 4 back to 0.
    View->BattleSortMode = 4;
    Window->ActiveTab = 3;
    Draw();
    EXPECT_TRUE(Drew("Sort: sync"));
    const std::vector<Hit> Sort = HitsOf(Action::SortBattles);
    ASSERT_EQ(Sort.size(), 1u);
    Click((Sort[0].X1 + Sort[0].X2) / 2, (Sort[0].YTop + Sort[0].YBottom) / 2);
    EXPECT_EQ(View->BattleSortMode, 0);
    Draw();
    EXPECT_TRUE(Drew("Sort: host"));
}

TEST_F(pages_battles, CellsShowPlayersCutNamesAndMissingContent)
{
    springlobby::BattleInfo Spectated = Battle("spec", 0, 16);
    Spectated.SpectatorCount = 2;
    springlobby::BattleInfo Long = Battle("long", 3, 8);
    Long.MapName = "Comet Catcher Redux Remake With A Very Long Name 日本語 v3";
    Long.GameName.clear();
    Long.HasGame = false;
    EXPECT_EQ(SpringLobbyView::BattlePlayersText(Spectated), "?/16+2");
    EXPECT_EQ(SpringLobbyView::BattlePlayersText(Long), "3/8");
    springlobby::BattleInfo Odd = Battle("odd", -3, -1);
    Odd.SpectatorCount = 1;
    EXPECT_EQ(SpringLobbyView::BattlePlayersText(Odd), "?/0+1");

    Window->Battles.Rows = {Spectated, Long};
    DrawPage();
    EXPECT_TRUE(Drew("?/16+2"));
    EXPECT_TRUE(Drew("3/8"));
    const std::vector<RendCall> Unknown = TextCalls("(unknown)");
    ASSERT_EQ(Unknown.size(), 1u);
    EXPECT_TRUE(SameColour(Unknown[0].Color, SpringLobbyView::kRed));

    // A long name loses its middle: its start and its version at the end show.
    const double MapW = 1.8 * View->BattleColumnWidths[2] - 0.016;
    const std::string Shown = View->FitTextMiddle(Long.MapName, MapW, 20);
    ASSERT_LT(Shown.size(), Long.MapName.size());
    EXPECT_EQ(Shown.substr(0, 3), "Com");
    EXPECT_EQ(Shown.substr(Shown.size() - 2), "v3");
    EXPECT_LE(View->MeasureTextAtSize(Shown, SpringLobbyView::TextPx(20)), MapW);
    EXPECT_TRUE(Drew(Shown));
    const std::string Cut = View->FitBattleText(Long.MapName, MapW);
    ASSERT_GT(Cut.size(), 3u);
    EXPECT_EQ(Cut.substr(Cut.size() - 3), "...");
    EXPECT_LE(View->MeasureTextAdvance(Cut, 13), MapW);
    // Never inside a character, and nothing when not even the ellipsis fits.
    const double Cell = View->MeasureTextAdvance("M", 13);
    EXPECT_EQ(View->FitBattleText("ab日本", 6 * Cell), "ab...");
    EXPECT_EQ(View->FitBattleText("ab日本x", 8 * Cell), "ab日...");
    EXPECT_EQ(View->FitBattleText("abcdef", 2 * Cell), "");
    EXPECT_EQ(View->FitBattleText("abc", 3 * Cell), "abc");
    EXPECT_EQ(View->FitBattleText("", 3 * Cell), "");
}

// Until a divider is dragged the columns share the table by their texts in sight: the
// players and sync columns and a short game name show whole, the long names share the rest
// alike and, cut, read apart; a wider table gives them more; a dragged divider stays.
TEST_F(pages_battles, ColumnsShareTheTableByTheirTextsUntilADividerIsDragged)
{
    std::vector<springlobby::BattleInfo> Rows;
    for (int i = 0; i < 20; ++i) {
        springlobby::BattleInfo B = Battle("player_" + std::string(i % 2 ? "Alpha" : "Bravo") + std::to_string(i)
                                               + "_of_the_northern_front_xx",
                                           1, 16, Sync::PartiallySynced);
        B.MapName = "The_Cold_Place_" + std::to_string(i) + "_of_the_Acidic";
        B.GameName = "TechA 1.0";
        B.EngineVersion = "105.1.1-" + std::to_string(2300 + i) + "-g3e5f77ca";
        Rows.push_back(B);
    }
    Window->Battles.Rows = Rows;
    Window->SetActiveTab(3);
    const auto Widths = [&](double X1, double X2) {
        Rend.Clear();
        View->Hits.clear();
        View->DrawBattles(X1, 0.8, X2, -0.9);
        return std::vector<double>(std::begin(View->BattleColumnWidths), std::end(View->BattleColumnWidths));
    };
    const std::vector<double> Narrow = Widths(-0.9, 0.9);
    const double W = 1.8, Cell = View->MeasureTextAdvance("M", 20);
    EXPECT_TRUE(Drew("partially synced")) << "the sync column shows whole";
    EXPECT_TRUE(Drew("1/16"));
    EXPECT_TRUE(Drew("TechA 1.0")) << "a short name shows whole while others are cut";
    EXPECT_GE(Narrow[6] * W, 16 * Cell);
    EXPECT_NEAR(Narrow[1], Narrow[2], 1e-9) << "the cut columns alike wide";
    EXPECT_GT(Narrow[1], Narrow[4]) << "the host and map, which tell battles apart, get their width first";
    double Sum = 0.0;
    for (const double Width : Narrow)
        Sum += Width;
    EXPECT_NEAR(Sum, 1.0, 1e-9);
    const std::vector<int> Order = View->SortedBattleRows();
    const std::size_t InSight = HitsOf(Action::SelectBattle).size();
    ASSERT_GE(InSight, 5u);
    for (int c : {1, 2, 4}) {
        std::vector<std::string> Texts;
        for (std::size_t k = 0; k < InSight; ++k) {
            const springlobby::BattleInfo& B = Rows[static_cast<std::size_t>(Order[k])];
            Texts.push_back(c == 1 ? B.Host : c == 2 ? B.MapName : B.EngineVersion);
        }
        const std::vector<std::string> Shown = View->FitTextsMiddleApart(Texts, Narrow[c] * W - 0.016, 20);
        for (std::size_t k = 0; k < Shown.size(); ++k) {
            EXPECT_NE(Shown[k], Texts[k]) << "cut at this width";
            EXPECT_TRUE(Drew(Shown[k])) << Shown[k];
            for (std::size_t j = 0; j < k; ++j)
                EXPECT_NE(Shown[j], Shown[k]) << "rows read apart in column " << c;
        }
    }

    // Twice as wide: the cut columns get the room, the others keep what they need.
    const std::vector<double> Wide = Widths(-1.8, 1.8);
    EXPECT_GT(Wide[1] * 3.6, Narrow[1] * W + 0.2);
    EXPECT_NEAR(Wide[6] * 3.6, Narrow[6] * W, 1e-9);

    // A dragged divider holds: the widths are the user's from then on (the whole view drawn
    // first, so that the pointer counts as inside it).
    Draw();
    Widths(-0.9, 0.9);
    const double Split = View->BattleColumnSplitX[1];
    Frame(Split, View->BattleHeaderYBottom + 0.01, {0});
    Frame(Split + 0.1, View->BattleHeaderYBottom + 0.01, {0});
    Frame(Split + 0.1, View->BattleHeaderYBottom + 0.01);
    EXPECT_TRUE(View->BattleColumnsSetByHand);
    const std::vector<double> Dragged = Widths(-0.9, 0.9);
    EXPECT_NEAR(Dragged[1], Narrow[1] + 0.1 / W, 1e-6) << "the host column took the drag";
    EXPECT_NEAR(Dragged[2], Narrow[2] - 0.1 / W, 1e-6);
    EXPECT_NEAR(Widths(-0.9, 0.9)[1], Dragged[1], 1e-12) << "and keeps it";
}

TEST_F(pages_battles, OnlyTheRowsThatFitAreDrawn)
{
    for (int i = 0; i < 40; ++i)
        Window->Battles.Rows.push_back(Battle("host" + std::to_string(100 + i), i % 8, 8));
    // Table bottom 0.07: the rows that end above it are drawn, the next is not.
    DrawPage(0.056);
    std::size_t Fit = 0;
    while (HeaderBottom() - double(Fit + 1) * RowHeight() > 0.07)
        ++Fit;
    ASSERT_GT(Fit, 4u);
    EXPECT_EQ(HitsOf(Action::SelectBattle).size(), Fit);
    for (const Hit& Row : HitsOf(Action::SelectBattle))
        EXPECT_NEAR(Row.YTop - Row.YBottom, RowHeight(), 1e-9);
    EXPECT_TRUE(DrewSummary("Open battles: 40  Showing: 40"));
    Window->Battles.Rows.resize(10000, Battle("many"));
    DrawPage(-0.9);
    EXPECT_LT(HitsOf(Action::SelectBattle).size(), 40u);
    // The selected row is filled, the ready one's square in the text colour.
    Window->Battles.Rows.resize(2);
    Window->Battles.Rows[1].SyncStatus = Sync::Ready;
    Window->Battles.SelectedIndex = 0;
    DrawPage();
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.075f, 0.155f, 0.105f, 1.0f)).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", SpringLobbyView::kText).size(), 1u);
}

// A refused connection is told on the page the user is on, above the window's foot, and the
// table ends above it; a connection made since takes it away.
TEST_F(pages_battles, ARefusedConnectionIsToldOnThePageShown)
{
    Window->SetActiveTab(3);
    Window->ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return !View->ConnectionNotice().empty(); }));
    const std::string Notice = View->ConnectionNotice();
    EXPECT_EQ(Notice.rfind("Connect failed: 127.0.0.1:", 0), 0u) << Notice;
    EXPECT_NE(Notice.find("refused"), std::string::npos) << Notice;
    Draw();
    const double TableBottom = View->BattleTableYBottom;
    for (int Tab : {0, 2, 3, 5, 7}) {
        Window->SetActiveTab(Tab);
        Draw();
        bool bOnPage = false;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            bOnPage = bOnPage || SameColour(Call.Color, SpringLobbyView::kRed);
        EXPECT_TRUE(bOnPage) << Tab;
    }
    Window->AddLog("CONNECTED 127.0.0.1:8200", true);
    EXPECT_EQ(View->ConnectionNotice(), "");
    // Without the notice the table reaches lower: it had ended above the notice.
    Window->SetActiveTab(3);
    Draw();
    EXPECT_GT(TableBottom, View->BattleTableYBottom + 0.9 * View->WrappedTextLineHeight(14));
}

} // namespace
