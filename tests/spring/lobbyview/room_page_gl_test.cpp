// The battle room page's texts with the real text renderer (the recording renderer keeps the
// glyph quads): the receive age read from a real loopback connection at a stepped clock and the
// frame its next second asks for, the content cells' three states, the ally summary, the local
// row's values from the window, outside text cut to its cell, the left column's texts kept
// apart at any screen height, the team picker's entries as tall as their text (scrolled by the
// wheel and the keys where the page is short) and a taken team refused on the page.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "room_fixture.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow_text.h"
#include "text_match.h"
#include "ui/glutf8.h"

namespace {

using namespace lobbyview_test;

class room_page : public RoomPageFixture<LobbyViewGLTest>
{
protected:
    void DrawPage()
    {
        Rend.Clear();
        View->Hits.clear();
        View->LayoutScaleX = View->LayoutScaleY = 1.0;
        View->DrawRoom(-1.0, 0.8, 1.0, -0.9);
    }
    // One line received over a real connection at the lobby clock's present, its events
    // dropped so that only the test moves the session. Closed unless KeepOpen, so that only
    // the test reads the clock; kept open, the window's watchdog sees a live socket.
    void ReceiveOneLine(bool KeepOpen = false)
    {
        StartServer("S: TASSERVER 0.38 * 8201 0\n");
        Window->Client.Connect("127.0.0.1", Server.Port());
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::isfinite(Window->Client.SecondsSinceLastReceive())
               && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(std::isfinite(Window->Client.SecondsSinceLastReceive()));
        if (!KeepOpen)
            Window->Client.Disconnect();
        Window->Client.PollEvents();
        ExpectScriptPassed();
    }
    std::vector<RendCall> TelemetryDamage() const
    {
        std::vector<RendCall> Found;
        for (const RendCall& Call : Rend.CallsNamed("invalidateRectNDC"))
            if (Call.Reason == RenderDamageReason::Telemetry)
                Found.push_back(Call);
        return Found;
    }
    // The one call showing Text, in Colour.
    void ExpectText(const std::string& Text, const GLColor& Colour) const
    {
        const std::vector<RendCall> Calls = TextCalls(Text);
        ASSERT_EQ(Calls.size(), 1u) << Text;
        EXPECT_TRUE(SameColour(Calls[0].Color, Colour)) << Text;
    }
};

TEST_F(room_page, TheReceiveAgeIsHotAboveThirtyFiveSeconds)
{
    JoinRoom({{"ann"}});
    Window->State.Connected = false;
    DrawPage();
    ExpectText("Net down", SpringLobbyView::kRed);

    Window->State.Connected = true;
    DrawPage();
    ExpectText("Net RX ?", SpringLobbyView::kText);

    ASSERT_NO_FATAL_FAILURE(ReceiveOneLine());
    const std::uint64_t Received = gLobbyWinTicks;
    struct Case
    {
        std::uint64_t AfterMs;
        const char* Text;
        const GLColor& Colour;
    };
    const Case Cases[] = {
        {0, "Net RX 0s", SpringLobbyView::kText},
        {35000, "Net RX 35s", SpringLobbyView::kText},
        {35500, "Net RX 35s", SpringLobbyView::kHot}, // above 35 s, shown rounded down
        {36000, "Net RX 36s", SpringLobbyView::kHot},
    };
    for (const Case& C : Cases) {
        gLobbyWinTicks = Received + C.AfterMs;
        DrawPage();
        ExpectText(C.Text, C.Colour);
    }
}

TEST_F(room_page, ContentCellsTellBlankFromAbsent)
{
    springlobby::BattleInfo& Battle = JoinRoom({{"ann"}});
    Battle.EngineVersion = " \t ";
    Battle.HasEngine = false;
    Battle.GameName = "Test Game 1.0";
    Battle.HasGame = false;
    Battle.MapName = "Test Map";
    Battle.HasMap = true;
    DrawPage();
    ExpectText("Eng ?", SpringLobbyView::kDim);
    ExpectText("Mod NO", SpringLobbyView::kRed);
    ExpectText("Map OK", SpringLobbyView::kText);
    const struct
    {
        GLColor Fill;
        const char* Name;
    } Fills[] = {{GLColor(0.045f, 0.052f, 0.06f, 1.0f), "unknown"},
                 {GLColor(0.13f, 0.026f, 0.022f, 1.0f), "missing"},
                 {GLColor(0.02f, 0.1f, 0.05f, 1.0f), "present"}};
    for (const auto& F : Fills)
        EXPECT_EQ(CallsIn("drawRect", F.Fill).size(), 1u) << F.Name;
}

TEST_F(room_page, TheAllySummaryCountsPlayersPerAllyTeam)
{
    struct Case
    {
        std::vector<RoomPlayer> Players;
        const char* Text;
    };
    const Case Cases[] = {
        {{{"a", 0, 3}, {"b", 1, 0}, {"c", 2, 0}, {"s", 3, 1, true}, {"n", 4, -2}}, "Allies 2v1"},
        {{{"a", 0, 2}, {"b", 1, 2}, {"c", 2, 0}, {"d", 3, 0}}, "Allies 2v2"},
        {{{"s", 0, 0, true}, {"n", 1, -1}}, "Allies 0"},
        {{}, "Allies 0"},
    };
    // A wide drawable in pixels, so the whole controls row and the summary fit the page.
    Screen.Width = 2560;
    for (const Case& C : Cases) {
        JoinRoom(C.Players);
        DrawPage();
        ExpectText(C.Text, SpringLobbyView::kHot);
    }
}

TEST_F(room_page, TheLocalRowShowsTheWindowsValuesAndTextIsCut)
{
    springlobby::BattleInfo& Battle =
        JoinRoom({{"ann", 6, 7, false, true}, {"me", 2, 4}, {"abcdefghijklmnopqrstuvwxyz", 8, 9}});
    Battle.Title = std::string(50, 'T');
    Battle.Host = std::string(40, 'h');
    Window->LocalTeam = 11;
    Window->LocalAllyTeam = 13;
    DrawPage();
    // Cut where the header's middle column starts, the cut marked.
    ExpectText(std::string(24, 'T') + "...", SpringLobbyView::kHot);
    ExpectText("Host " + std::string(19, 'h') + "...", SpringLobbyView::kText);
    EXPECT_EQ(TextCalls("12").size(), 2u) << "the row's button and the controls row's";
    EXPECT_EQ(TextCalls("14").size(), 2u);
    EXPECT_TRUE(TextCalls("3").empty()) << "not the participant's own team";
    EXPECT_TRUE(TextCalls("5").empty()) << "not the participant's own ally team";
    ExpectText("7", SpringLobbyView::kDim);
    ExpectText("8", SpringLobbyView::kDim);
    ExpectText("me", SpringLobbyView::kRed);
    ExpectText("ann", SpringLobbyView::kText);
    ExpectText("ready", SpringLobbyView::kText);
    ExpectText("wait", SpringLobbyView::kRed);
    // Cut where the Team column starts, in its middle: names alike but for their ends stay apart.
    const std::string Name = "abcdefghijklmnopqrstuvwxyz";
    int Kept = 0;
    for (int Cells = int(Name.size()) - 1; Cells >= 4 && Kept == 0; --Cells)
        if (TextCalls(GLUtf8::ElideMiddle(Name, Cells)).size() == 1)
            Kept = Cells;
    EXPECT_GE(Kept, 12) << "the name keeps a dozen cells, its start and end";
    ExpectText(GLUtf8::ElideMiddle(Name, Kept), SpringLobbyView::kText);

    Window->LocalSpectator = true;
    DrawPage();
    ExpectText("spec", SpringLobbyView::kHot);
}

// At any screen height the texts of the left column keep to their bands: none crosses the
// player table's lower edge or the chat area's top or bottom, and the "Battle chat" heading
// lies below every text of the controls row, above the chat's first line.
TEST_F(room_page, TableControlsHeadingAndChatLinesKeepApart)
{
    std::vector<RoomPlayer> Players;
    for (int i = 0; i < 12; ++i)
        Players.push_back({"player" + std::to_string(i), i % 4, i % 2});
    Players.push_back({"me", 1, 1});
    JoinRoom(Players);
    for (int i = 0; i < 30; ++i) {
        springlobby::ChatMessage M;
        M.Channel = "battle";
        M.Sender = "bob";
        M.Text = "line " + std::to_string(i);
        M.Timestamp = "09:15:00";
        springlobby::AddChannelMessage(Window->State, M);
    }
    struct Span
    {
        double Top, Bottom;
    };
    for (const int Height : {600, 720, 800, 900, 1080}) {
        SCOPED_TRACE(Height);
        Screen.Height = Height;
        DrawPage();
        const double Edge = View->RoomPlayerListYBottom, AreaTop = View->RoomChatYTop,
                     AreaBottom = View->RoomChatYBottom, Xl = View->RoomPlayerListX2;
        std::vector<Span> Row;
        std::vector<Span> Heading;
        double FirstLineTop = -1.0;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads")) {
            if (Call.Quads.empty() || Call.Quads.front().X1 >= Xl)
                continue; // the right column's
            Span Box{-1.0, 1.0};
            for (const RendTexturedQuad& Q : Call.Quads) {
                Box.Top = std::max({Box.Top, double(Q.Y1), double(Q.Y2)});
                Box.Bottom = std::min({Box.Bottom, double(Q.Y1), double(Q.Y2)});
            }
            for (const double Line : {Edge, AreaTop, AreaBottom})
                EXPECT_FALSE(Box.Top > Line + 1e-6 && Box.Bottom < Line - 1e-6) << "a text across " << Line;
            if (video_test::ShowsText(Call, "Battle chat", *Font, 20))
                Heading.push_back(Box);
            else if (Box.Bottom >= AreaTop - 1e-6 && Box.Top <= Edge + 1e-6)
                Row.push_back(Box);
            else if (Box.Top <= AreaTop + 1e-6 && Box.Bottom >= AreaBottom - 1e-6)
                FirstLineTop = std::max(FirstLineTop, Box.Top);
        }
        ASSERT_EQ(Heading.size(), 1u);
        ASSERT_GE(Row.size(), 5u) << "Team, Ally, Side and their values";
        for (const Span& Text : Row)
            EXPECT_GE(Text.Bottom, Heading[0].Top - 1e-6) << "a controls row text reaches the heading";
        ASSERT_GT(FirstLineTop, AreaBottom) << "chat lines are drawn";
        EXPECT_LE(FirstLineTop, Heading[0].Bottom + 1e-6) << "the first line reaches the heading";
    }
}

TEST_F(room_page, TheReceiveAgeAsksForAFrameWhenItsSecondChanges)
{
    JoinRoom({{"ann"}});
    // Under the keep-alive's 30 s, so no ping and no answer resets the age.
    ASSERT_NO_FATAL_FAILURE(ReceiveOneLine(true));
    Window->State.Connected = true;
    gLobbyWinTicks += 6000;
    DrawPage();
    ExpectText("Net RX 6s", SpringLobbyView::kText);
    Rend.Clear();
    gLobbyWinTicks += 900;
    Window->BackgroundTick();
    EXPECT_TRUE(TelemetryDamage().empty()) << "still 6 s";
    gLobbyWinTicks += 100;
    Window->BackgroundTick();
    const std::vector<RendCall> Damage = TelemetryDamage();
    ASSERT_EQ(Damage.size(), 1u);
    EXPECT_NEAR(Damage[0].Args[0], View->RoomNetX1, 1e-6);
    EXPECT_NEAR(Damage[0].Args[1], View->RoomNetYTop, 1e-6);
    EXPECT_NEAR(Damage[0].Args[2], View->RoomNetX2, 1e-6);
    EXPECT_NEAR(Damage[0].Args[3], View->RoomNetYBottom, 1e-6);
    DrawPage();
    ExpectText("Net RX 7s", SpringLobbyView::kText);
    Rend.Clear();
    Window->BackgroundTick();
    EXPECT_TRUE(TelemetryDamage().empty()) << "drawn again";

    // Off the room page nothing shows the age.
    Window->ActiveTab = 3;
    gLobbyWinTicks += 5000;
    Window->BackgroundTick();
    EXPECT_TRUE(TelemetryDamage().empty());
}

} // namespace

// A window of the default size on a 1280-pixel screen: from the room page every tab is there,
// and a click on Sync lands on the Sync page.
TEST_F(room_page, EveryTabIsReachableFromTheRoom)
{
    JoinRoom({{"ann"}, {"bob"}});
    ASSERT_EQ(Window->ActiveTab, 4);
    for (const int Target : {5, 6, 7}) {
        Window->SetActiveTab(4);
        Draw(-0.67, 0.8, 0.67, -0.8);
        const std::vector<Hit> Tabs = HitsOf(Action::Tab);
        ASSERT_EQ(Tabs.size(), 8u);
        const Hit& Tab = Tabs[std::size_t(Target)];
        // Its whole caption is drawn inside it.
        const std::string Caption = Target == 5 ? "Sync" : Target == 6 ? "Downloads" : "Settings";
        bool bCaption = false;
        for (int Px = 9; Px <= SpringLobbyView::TextPx(20) && !bCaption; ++Px)
            for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
                if (video_test::ShowsText(Call, Caption, *Font, Px) && !Call.Quads.empty()
                    && Call.Quads.front().X1 >= Tab.X1 && Call.Quads.back().X2 <= Tab.X2)
                    bCaption = true;
        EXPECT_TRUE(bCaption) << Caption;
        Click((Tab.X1 + Tab.X2) / 2, (Tab.YTop + Tab.YBottom) / 2);
        EXPECT_EQ(Window->ActiveTab, Target) << Caption;
    }
}

// The tab strip is the same on every page: each tab stands where it stood on the page before,
// so a click aimed at Battles' place from the room opens Battles, not the tab beside it.
TEST_F(room_page, TabsStandAtTheSamePlaceOnEveryPage)
{
    JoinRoom({{"ann"}, {"bob"}});
    const auto TabsOn = [&](int Page) {
        Window->SetActiveTab(Page);
        Draw(-0.67, 0.8, 0.67, -0.8);
        return HitsOf(Action::Tab);
    };
    const std::vector<Hit> Battles = TabsOn(3);
    ASSERT_EQ(Battles.size(), 8u);
    for (int Page = 0; Page < 8; ++Page) {
        const std::vector<Hit> Tabs = TabsOn(Page);
        ASSERT_EQ(Tabs.size(), 8u) << "page " << Page;
        for (std::size_t i = 0; i < Tabs.size(); ++i) {
            EXPECT_NEAR(Tabs[i].X1, Battles[i].X1, 1e-9) << "tab " << i << " on page " << Page;
            EXPECT_NEAR(Tabs[i].X2, Battles[i].X2, 1e-9) << "tab " << i << " on page " << Page;
            EXPECT_NEAR(Tabs[i].YTop, Battles[i].YTop, 1e-9) << "tab " << i << " on page " << Page;
            EXPECT_NEAR(Tabs[i].YBottom, Battles[i].YBottom, 1e-9) << "tab " << i << " on page " << Page;
        }
    }
    TabsOn(4);
    ASSERT_EQ(Window->ActiveTab, 4);
    Click((Battles[3].X1 + Battles[3].X2) / 2, (Battles[3].YTop + Battles[3].YBottom) / 2);
    EXPECT_EQ(Window->ActiveTab, 3);
}

// A room of 16 whose teams are all taken, the local player beside them.
static std::vector<RoomPlayer> RoomPageFullRoom()
{
    std::vector<RoomPlayer> Players = {{"me", 0, 0}};
    for (int i = 0; i < 16; ++i)
        Players.push_back({"player" + std::to_string(i), i, i % 2});
    return Players;
}

// The team picker opened from the controls row of a full room: its entries are as tall as
// their text at every screen height (the digits of one never reach the next), it lies on the
// page, opening higher where it does not fit below its button, or scrolls where the page
// cannot hold 16 entries, the selected one in sight; the wheel over it scrolls it alone, the
// keys move through it and Enter picks.
TEST_F(room_page, TheTeamPickerKeepsItsEntriesApartAndScrollsWhereThePageIsShort)
{
    JoinRoom(RoomPageFullRoom());
    Window->State.Connected = Window->State.LoggedIn = true;
    for (const int Height : {400, 600, 720, 800, 1080}) {
        SCOPED_TRACE(Height);
        Screen.Height = Height;
        View->DropdownOpen = false;
        Window->LocalTeam = 12;
        Draw();
        const std::vector<Hit> Buttons = HitsOf(Action::LocalTeam);
        ASSERT_EQ(Buttons.size(), 2u);
        Click((Buttons[1].X1 + Buttons[1].X2) / 2, (Buttons[1].YTop + Buttons[1].YBottom) / 2);
        ASSERT_TRUE(View->DropdownOpen);
        Draw();
        const std::vector<Hit> Entries = HitsOf(Action::SelectTeam);
        ASSERT_FALSE(Entries.empty());
        const double Text = 2.0 * View->HalfCellHeight(13);
        const double Pitch = Entries.size() > 1 ? Entries[0].YTop - Entries[1].YTop : 0.0;
        EXPECT_GE(Pitch, std::max(0.03, Text) - 1e-9) << "an entry as tall as its text";
        EXPECT_GE(View->DropdownListYBottom, -1.0) << "on the page";
        EXPECT_LE(View->DropdownListYTop, 1.0);
        bool bSelectedShown = false;
        for (std::size_t j = 0; j < Entries.size(); ++j) {
            bSelectedShown = bSelectedShown || Entries[j].Value == 12;
            if (j > 0)
                EXPECT_EQ(Entries[j].Value, Entries[j - 1].Value + 1);
        }
        EXPECT_TRUE(bSelectedShown) << "the selected team is in sight";
        // The digits of each entry lie inside it.
        for (const Hit& Entry : Entries) {
            const std::vector<RendCall> Digits = TextCalls(std::to_string(Entry.Value + 1));
            bool bInside = false;
            for (const RendCall& Call : Digits) {
                const RendTexturedQuad& Q = Call.Quads.front();
                const double Top = std::max(Q.Y1, Q.Y2), Bottom = std::min(Q.Y1, Q.Y2);
                bInside = bInside || (Q.X1 >= Entry.X1 && Top <= Entry.YTop + 1e-4 && Bottom >= Entry.YTop - Pitch - 1e-4);
            }
            EXPECT_TRUE(bInside) << "entry " << Entry.Value + 1;
        }
        if (Entries.size() == 16u)
            continue;
        // Too short for 16: the wheel scrolls the picker and leaves it open.
        const double Mx = (View->DropdownListX1 + View->DropdownListX2) / 2,
                     My = (View->DropdownListYTop + View->DropdownListYBottom) / 2;
        const int First = Entries.front().Value;
        Notches(Mx, My, Mouse::kWheelUp, 1);
        Draw();
        EXPECT_TRUE(View->DropdownOpen);
        EXPECT_EQ(HitsOf(Action::SelectTeam).front().Value, std::max(First - 1, 0));
        Window->HandleGlobalKey(int(sdl_compat::SDLK_HOME), false, false, false);
        Draw();
        EXPECT_EQ(HitsOf(Action::SelectTeam).front().Value, 0) << "Home shows the first entry";
        Window->HandleGlobalKey(int(sdl_compat::SDLK_END), false, false, false);
        Draw();
        EXPECT_EQ(HitsOf(Action::SelectTeam).back().Value, 15) << "End shows the last entry";
    }
    // Enter picks the entry the keys moved to: a team another player holds is refused on the
    // page itself, and the picker marks the taken teams.
    Window->PendingTeamAllyEdit = false;
    Window->HandleGlobalKey(int(sdl_compat::SDLK_END), false, false, false);
    Window->HandleGlobalKey(int(sdl_compat::SDLK_UP), false, false, false);
    Window->HandleGlobalKey(int(sdl_compat::SDLK_RETURN), false, false, false);
    EXPECT_FALSE(View->DropdownOpen);
    EXPECT_FALSE(Window->PendingTeamAllyEdit) << "nothing requested";
    EXPECT_TRUE(LoggedPrefix("team 15 is already occupied"));
}

// In a room whose 16 teams are taken, picking one in the Team list sends nothing and the room
// page says why beside the battle chat's heading; the list says which teams are taken, the
// ally list marks none, and the next team that is free clears the refusal.
TEST_F(room_page, ATakenTeamIsRefusedOnTheRoomPage)
{
    std::vector<RoomPlayer> Players = RoomPageFullRoom();
    Players[5].Spectator = true; // team 5 is free: a spectator holds no team
    JoinRoom(Players);
    Window->State.Connected = Window->State.LoggedIn = true;
    Screen.Height = 1080;
    Draw();
    const std::vector<Hit> Buttons = HitsOf(Action::LocalTeam);
    ASSERT_EQ(Buttons.size(), 2u);
    Click((Buttons[1].X1 + Buttons[1].X2) / 2, (Buttons[1].YTop + Buttons[1].YBottom) / 2);
    Draw();
    EXPECT_EQ(TextCalls("taken").size(), HitsOf(Action::SelectTeam).size() - 1) << "all but team 5";
    const auto EntryOf = [&](int Team) {
        for (const Hit& H : HitsOf(Action::SelectTeam))
            if (H.Value == Team)
                return H;
        return Hit{};
    };
    const Hit Twelve = EntryOf(11);
    ASSERT_EQ(Twelve.What, Action::SelectTeam);
    Click(Twelve.X1 + 0.01, Twelve.YTop - 0.004);
    EXPECT_FALSE(Window->PendingTeamAllyEdit) << "nothing requested";
    EXPECT_FALSE(LoggedPrefix("requested team"));
    Draw();
    EXPECT_TRUE(Drew("Team 12 is taken; pick a free team")) << "said on the room page";
    const std::vector<RendCall> Said = TextCalls("Team 12 is taken; pick a free team");
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_TRUE(SameColour(Said[0].Color, SpringLobbyView::kRed));

    // The ally list: ally teams are shared, none is marked.
    const std::vector<Hit> Allies = HitsOf(Action::LocalAlly);
    ASSERT_EQ(Allies.size(), 2u);
    Click((Allies[1].X1 + Allies[1].X2) / 2, (Allies[1].YTop + Allies[1].YBottom) / 2);
    Draw();
    EXPECT_FALSE(HitsOf(Action::SelectAlly).empty());
    EXPECT_TRUE(TextCalls("taken").empty());
    Window->HandleGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false);

    // A free team is requested; the refusal goes.
    Window->SetLocalTeam(4);
    EXPECT_TRUE(Window->PendingTeamAllyEdit);
    Draw();
    EXPECT_FALSE(Drew("Team 12 is taken; pick a free team"));
}
