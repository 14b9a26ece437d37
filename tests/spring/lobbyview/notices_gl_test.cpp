// The pages' notice lines against the scripted lobby server, on the recording renderer with
// the real text renderer: a refused Launch (no battle; a battle not synced) said at once at the
// foot of the Battles page and, when the host's start finds the content missing, of the room
// page, each replacing the page's older notice; what the server refuses later (a join), a
// dropped connection, a server that never greets and a host that never answers; the notices
// whose reason went.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lobbyview_fixture.h"

namespace {

using namespace lobbyview_test;
using PageAction = SpringLobbyWindow::PageAction;

// Logged in as "tester" with battle 12 hosted by HostBot listed; nothing of its content here.
const char* const kNoticesLogin = "S: TASSERVER 0.38 * 8201 0\n"
                                  "C: LOGIN tester *\n"
                                  "S: ACCEPTED tester\n"
                                  "C: MYSTATUS 0\n"
                                  "C: JOIN main\n"
                                  "C: CHANNELS\n"
                                  "S: BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\t"
                                  "Dune Sea v2\tFriendly\tTechA 1.0\n";

class notices : public LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        if (HasFatalFailure())
            return;
        Window->LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
    }
    void PointAtServer()
    {
        Window->Settings.ServerHost = "127.0.0.1";
        Window->Settings.ServerPort = Server.Port();
        Window->Settings.Username = "tester";
        Window->Settings.Password = "secret";
    }
    // Draws the page of Tab and clicks the centre of its first hit of What.
    void ClickOn(int Tab, Action What)
    {
        Window->SetActiveTab(Tab);
        Draw();
        const std::vector<Hit> Found = HitsOf(What);
        ASSERT_FALSE(Found.empty()) << "no hit " << static_cast<int>(What) << " on page " << Tab;
        Click((Found[0].X1 + Found[0].X2) / 2, (Found[0].YTop + Found[0].YBottom) / 2);
    }
    // Text drawn on Tab in the notices' red, below where the page's own content ends.
    bool SaysOnPage(int Tab, const std::string& Text)
    {
        Window->SetActiveTab(Tab);
        Draw();
        for (const RendCall& Call : TextCalls(Text))
            if (SameColour(Call.Color, SpringLobbyView::kRed))
                return true;
        return false;
    }
};

// Done when: a refused Launch is said on the Battles page and on the room page, replacing an
// older notice, beside its log line.
TEST_F(notices, ARefusedLaunchIsSaidOnTheBattlesAndTheRoomPage)
{
    StartServer(std::string(kNoticesLogin) + "C: JOINBATTLE 12 * *\n"
                                             "S: JOINBATTLE 12 -17 __battle__12\n"
                                             "S: JOINEDBATTLE 12 tester\n"
                                             "C: SAYBATTLE !start\n"
                                             "S: SAIDBATTLE HostBot Starting game...\n");
    // An older notice: the connection refused.
    Window->SetActiveTab(3);
    Window->ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return !Window->PageNoticeText(3).empty(); }));
    const std::string Refused = Window->PageNoticeText(3);
    EXPECT_EQ(Refused.rfind("Connect failed: ", 0), 0u) << Refused;
    EXPECT_TRUE(SaysOnPage(3, Refused));

    // No battle: said at once, in place of the connection's notice; the table ends above it.
    ClickOn(3, Action::Launch);
    EXPECT_TRUE(Logged("no selected battle to launch"));
    EXPECT_TRUE(SaysOnPage(3, "no selected battle to launch"));
    EXPECT_FALSE(SaysOnPage(3, Refused));
    const double TableBottom = View->BattleTableYBottom;
    EXPECT_TRUE(SaysOnPage(0, Refused)) << "the Login page keeps the connection's notice";

    // Logged in, the list holds battle 12 but none is selected: the reason still stands.
    PointAtServer();
    Window->ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return Window->State.LoggedIn && Window->State.Battles.size() == 1; }));
    EXPECT_TRUE(SaysOnPage(3, "no selected battle to launch"));
    EXPECT_FALSE(SaysOnPage(0, Refused)) << "connected: the old failure is gone";

    // A battle selected: the notice no longer holds. Launch again: not synced.
    ClickOn(3, Action::SelectBattle);
    EXPECT_FALSE(SaysOnPage(3, "no selected battle to launch"));
    ClickOn(3, Action::Launch);
    const std::string Blocked = "launch blocked: battle is partially synced";
    EXPECT_TRUE(Logged(Blocked));
    EXPECT_TRUE(SaysOnPage(3, Blocked));
    EXPECT_NEAR(View->BattleTableYBottom, TableBottom, 1e-9) << "the table ends above the notice";
    EXPECT_EQ(Window->RunningEnginePid, -1) << "nothing launched";
    for (int Tab : {0, 2, 5, 6, 7})
        EXPECT_FALSE(SaysOnPage(Tab, Blocked)) << "said only where the user acted, not on page " << Tab;

    // Joined: the room page has a notice of its own, from a download that did not start.
    ClickOn(3, Action::Join);
    ASSERT_TRUE(TickUntil([&] { return Window->CurrentBattleID == 12; }));
    EXPECT_EQ(Window->ActiveTab, 4);
    ClickOn(4, Action::DownloadBattleMap);
    ASSERT_TRUE(TickUntil([&] { return !Window->PageNoticeText(4).empty(); }));
    const std::string Older = Window->PageNoticeText(4);
    Window->CloseModal();
    EXPECT_TRUE(SaysOnPage(4, Older));

    // Start: the host starts the game, and the launch that follows is blocked on this page.
    ClickOn(4, Action::LaunchStart);
    ASSERT_TRUE(TickUntil([&] { return LogCount(Blocked) == 2; }));
    EXPECT_TRUE(SaysOnPage(4, Blocked));
    EXPECT_FALSE(SaysOnPage(4, Older)) << "replaced";
    EXPECT_EQ(Window->RunningEnginePid, -1);
    ExpectScriptPassed();
}

// A join the server refuses is said on the page the join left the user on; a dropped
// connection, newer, takes the line; a chat line sent while the server never greets is
// refused on the chat page, and that notice goes once the lobby is logged in again.
TEST_F(notices, LaterAnswersDropsAndSilenceAreSaidWhereTheUserIs)
{
    StartServer(std::string(kNoticesLogin) + "C: JOINBATTLE 12 * *\n"
                                             "S: JOINBATTLEFAILED Battle is locked\n"
                                             "C: SAY main hello\n"
                                             "CLOSE\n"
                                             "ACCEPT\n"
                                             "N: 4000\n"
                                             "ACCEPT\n"
                                             "S: TASSERVER 0.38 * 8201 0\n"
                                             "C: LOGIN tester *\n"
                                             "S: ACCEPTED tester\n");
    PointAtServer();
    Window->ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return Window->State.LoggedIn && Window->State.Battles.size() == 1; }));
    Window->SelectBattle(0);
    ClickOn(3, Action::Join);
    EXPECT_EQ(Window->ActiveTab, 4);
    ASSERT_TRUE(TickUntil([&] { return Logged("join battle failed: Battle is locked"); }));
    EXPECT_TRUE(SaysOnPage(4, "join battle failed: Battle is locked"));
    EXPECT_FALSE(SaysOnPage(3, "join battle failed: Battle is locked"));

    // A line said in the chat, then the server drops the connection: its notice is newer
    // than the join's.
    Window->SetActiveTab(2);
    Window->ChatDraft = "hello";
    Window->SendChatMessage();
    EXPECT_EQ(Window->PageNoticeText(2), "") << "sent";
    Window->SetActiveTab(4);
    ASSERT_TRUE(TickUntil([&] { return !Window->State.Connected; }));
    const std::string Dropped = Window->PageNoticeText(4);
    EXPECT_EQ(Dropped.rfind("Disconnected: ", 0), 0u) << Dropped;
    EXPECT_TRUE(SaysOnPage(4, Dropped));
    EXPECT_FALSE(SaysOnPage(4, "join battle failed: Battle is locked"));

    // The reconnect finds a server that does not greet: a line sent meanwhile is refused on
    // the chat page, in place of the drop's notice.
    gLobbyWinTicks += 2100;
    ASSERT_TRUE(TickUntil([&] { return Window->State.Connected; }));
    Window->SetActiveTab(2);
    Window->SetActiveLoginField(SpringLobbyWindow::LoginField::Chat);
    Window->HandleLoginTextInput("hello");
    Window->HandleGlobalKey(int(sdl_compat::SDLK_RETURN), false, false, false);
    EXPECT_TRUE(Logged("chat blocked: lobby is reconnecting"));
    EXPECT_TRUE(SaysOnPage(2, "chat blocked: lobby is reconnecting"));
    EXPECT_EQ(Window->ChatDraft, "hello") << "the line is kept to send again";

    // Silent past the handshake's limit: the drop is newer again. Then a connection the user
    // asks for logs in, and every notice whose reason went is cleared.
    gLobbyWinTicks += static_cast<std::uint64_t>(SpringLobbyWindow::kLobbyHandshakeSeconds * 1000) + 100;
    ASSERT_TRUE(TickUntil([&] { return !Window->State.Connected; }));
    EXPECT_NE(Window->PageNoticeText(2).find("did not answer"), std::string::npos) << Window->PageNoticeText(2);
    EXPECT_TRUE(SaysOnPage(2, Window->PageNoticeText(2)));
    ClickOn(0, Action::Connect);
    ASSERT_TRUE(TickUntil([&] { return Window->State.LoggedIn; }));
    for (int Tab = 0; Tab < SpringLobbyWindow::kPageCount; ++Tab)
        if (Tab != 4) {
            EXPECT_EQ(Window->PageNoticeText(Tab), "") << Tab;
        }
    EXPECT_EQ(Window->PageNoticeText(4), "join battle failed: Battle is locked") << "until joined again";
    ExpectScriptPassed();
}

// Each page keeps its own notice while its reason stands: what clears each kind, and that a
// later try of the same action answers the older notice on every page.
TEST_F(notices, ANoticeGoesWhenItsReasonDoes)
{
    springlobby::BattleInfo Battle;
    Battle.BattleID = 7;
    Battle.Host = "HostBot";
    Battle.SyncStatus = springlobby::BattleSyncStatus::MissingMap;
    struct Case
    {
        const char* Name;
        std::function<void()> Refuse;
        std::string Said;
        std::function<void()> Resolve;
    };
    const auto Scoped = [&](PageAction What, std::function<void()> Do) {
        return [this, What, Do] {
            const SpringLobbyWindow::PageActionScope Scope(*Window, What);
            Do();
        };
    };
    const Case Cases[] = {
        {"gate", Scoped(PageAction::Leave, [&] { Window->LeaveBattle(); }), "leave battle blocked: disconnected",
         [&] { Window->State.Connected = Window->State.LoggedIn = true; }},
        {"no battle", Scoped(PageAction::Launch, [&] { Window->LaunchSelectedBattle(); }), "no selected battle to launch",
         [&] {
             Window->State.Battles = {Battle};
             Window->Battles.SetBattles(Window->State.Battles);
             Window->Battles.SelectedIndex = 0;
         }},
        {"unsynced",
         Scoped(PageAction::Launch,
                [&] {
                    Window->State.Battles = {Battle};
                    Window->Battles.SetBattles(Window->State.Battles);
                    Window->Battles.SelectedIndex = 0;
                    Window->LaunchSelectedBattle();
                }),
         "launch blocked: battle is missing map",
         [&] { Window->State.Battles[0].SyncStatus = springlobby::BattleSyncStatus::MissingGame; }},
        {"room chat",
         Scoped(PageAction::Send,
                [&] {
                    Window->State.Connected = Window->State.LoggedIn = true;
                    Window->ChatDraft = "hi";
                    Window->SendChatMessage();
                }),
         "room chat blocked: not joined to a battle room yet", [&] { Window->CurrentBattleID = 3; }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window->State = {};
        Window->CurrentBattleID = -1;
        Window->Battles.SetBattles({});
        Window->Battles.SelectedIndex = -1;
        Window->SetActiveTab(4);
        C.Refuse();
        EXPECT_EQ(Window->PageNoticeText(4), C.Said);
        EXPECT_TRUE(Logged(C.Said));
        // The tick's sweep (not the whole tick: no connection stands behind these states).
        Window->ExpireStaleNotices();
        EXPECT_EQ(Window->PageNoticeText(4), C.Said) << "still holds";
        C.Resolve();
        EXPECT_EQ(Window->PageNoticeText(4), "");
        EXPECT_TRUE(Window->ExpireStaleNotices());
        Window->CurrentBattleID = -1;
        Window->State.Connected = Window->State.LoggedIn = false;
        EXPECT_EQ(Window->PageNoticeText(4), "") << "dropped, not back when the reason returns";
    }

    // A page's notice stays on its page; the same action tried again answers it everywhere,
    // and an action inside another (Start that launches) says its refusal as the outer one.
    Window->State = {};
    Window->SetActiveTab(3);
    Scoped(PageAction::Join, [&] { Window->JoinSelectedBattle(); })();
    Window->SetActiveTab(6);
    Scoped(PageAction::Download, [&] { Window->DownloadSelectedMap(); })();
    EXPECT_EQ(Window->PageNoticeText(3), "join battle blocked: disconnected");
    EXPECT_EQ(Window->PageNoticeText(6), "map download blocked: select a map in Downloads first");
    EXPECT_EQ(Window->PageNoticeText(2), "");
    Window->SetActiveTab(2);
    Scoped(PageAction::Join, [] {})();
    EXPECT_EQ(Window->PageNoticeText(3), "") << "taken again from another page";
    EXPECT_EQ(Window->PageNoticeText(6), "map download blocked: select a map in Downloads first");
    // An action inside another says its refusal as the outer one.
    Window->SetActiveTab(5);
    Scoped(PageAction::Launch, [&] { Scoped(PageAction::Join, [&] { Window->JoinSelectedBattle(); })(); })();
    EXPECT_EQ(Window->PageNoticeText(5), "join battle blocked: disconnected");
    EXPECT_EQ(Window->PageNotices[5].What, PageAction::Launch);
    // Without a page action open (the autohost's start, a timer) a refusal goes to the page the
    // action was last taken on, not to the one in sight.
    Window->SetActiveTab(7);
    Window->LaunchSelectedBattle();
    EXPECT_EQ(Window->PageNoticeText(7), "");
    EXPECT_EQ(Window->PageNoticeText(5), "no selected battle to launch");

    // A host that never answers a reconnect: the request lapses on the page it was made on.
    Window->SetActiveTab(4);
    Scoped(PageAction::Launch, [] {})();
    Window->SetActiveTab(2);
    Window->PendingReconnectLaunch = true;
    Window->PendingReconnectAsSpectator = false;
    Window->PendingReconnectLaunchAtSeconds = 1.0;
    Window->BackgroundTick();
    EXPECT_EQ(Window->PageNoticeText(4), "reconnect launch cancelled: no SPADS authorization response received");
    EXPECT_EQ(Window->PageNoticeText(2), "");
}

} // namespace
