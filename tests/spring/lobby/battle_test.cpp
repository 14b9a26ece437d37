// The lobby window's battle membership, local battle status and sides, and its battle list and
// room lines, driven by calls and ApplyProtocolLine. Sent lines are read from a scripted
// server that only records (a real loopback connection); the window is marked logged in by
// hand, so no login runs first.
#include <string>
#include <vector>

#include "lobbyroom_fixture.h"
#include "spring/lobbyprotocol.h"
#include "spring/springlobbywindow_text.h"

namespace {

// Adds nothing to its base fixture. TEST_F takes the class name as the suite name, so the tests
// run as battle.* and a filter on that name picks them out. GoogleTest builds a new fixture object
// for each test, so no test may count on what another one left in it.
class battle : public lobbywin_test::LobbyRoomTest
{
};

// Accepts exactly eight lower-case hex digits, the form the window gives the passwords it makes:
// "cafe0123" passes, "CAFE0123" and "cafe012" do not.
bool BattleIsScriptPassword(const std::string& Text)
{
    // Without the length test an empty string would pass, because the loop below would find no bad
    // character in it.
    if (Text.size() != 8)
        return false;
    for (const char c : Text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

// [SECTION] Selection and the current battle

TEST_F(battle, SelectionIsClampedToTheListedBattles)
{
    // Listed battles are added with ids from 10 up, Index goes to SelectBattle, and Selected is
    // the index that must result, -1 for none.
    struct Case
    {
        int Listed, Index, Selected;
    };
    // The range is -1 to the last index. With three battles 99 becomes 2, while -5 becomes -1 and
    // not 0, so a negative index clears the selection. With no battles the last index is itself
    // -1, so 0 and 4 both end there.
    const Case Cases[] = {{3, 99, 2}, {3, 1, 1}, {3, 0, 0}, {3, -5, -1}, {3, -1, -1}, {0, 0, -1}, {0, 4, -1}};
    for (const Case& C : Cases) {
        // Each case needs a window whose battle list starts empty; battles left over from an
        // earlier case would make the two empty-list rows select something.
        SpringLobbyWindow& W = Make();
        for (int i = 0; i < C.Listed; ++i)
            W.State.Battles.push_back(RoomBattle(10 + i, "host" + std::to_string(i)));
        // Starting on another tab makes the later check for tab 3 prove that SelectBattle switches
        // to it, also when nothing ends up selected.
        W.ActiveTab = 0;
        W.SelectBattle(C.Index);
        EXPECT_EQ(W.Battles.SelectedIndex, C.Selected) << C.Listed << " battles, index " << C.Index;
        EXPECT_EQ(W.ActiveTab, 3);
        if (C.Selected < 0) {
            EXPECT_EQ(W.SelectedBattle(), nullptr);
        } else {
            ASSERT_NE(W.SelectedBattle(), nullptr);
            // Ids start at 10 so that an id can't be mistaken for an index: index 99 is clamped to
            // 2, which is battle 12.
            EXPECT_EQ(W.SelectedBattle()->BattleID, 10 + C.Selected);
        }
    }
}

// Follows the lookup through its fallbacks: the joined id if it is listed, else the selected row,
// else null. Two listed battles with different ids show which of the two sources answered.
TEST_F(battle, CurrentBattleIsTheJoinedOneElseTheSelectedOne)
{
    SpringLobbyWindow& W = Make();
    EXPECT_EQ(W.GetCurrentBattle(), nullptr);
    W.State.Battles = {RoomBattle(12, "HostBot"), RoomBattle(13, "Other")};
    EXPECT_EQ(W.GetCurrentBattle(), nullptr) << "nothing joined, nothing selected";
    W.SelectBattle(1);
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 13);
    // The selection still points at battle 13, so getting 12 shows that the joined room wins over
    // the selected one.
    W.CurrentBattleID = 12;
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 12);
    W.CurrentBattleID = 77; // joined but not listed: the selection stands in
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 13);
    // The selection index outlives a shrinking list without pointing past it.
    W.State.Battles.pop_back();
    // Index 1 is still stored while only one battle is left, so the index has to be checked
    // against the list at each lookup. With no joined room to answer instead, both calls must
    // return null.
    W.CurrentBattleID = -1;
    EXPECT_EQ(W.SelectedBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle(), nullptr);
}

// [SECTION] Joining, leaving and hosting

TEST_F(battle, JoinKeepsOneScriptPasswordPerBattle)
{
    // Joining is gated on being logged in, so this needs MakeOnline; a window from Make would log
    // "join battle blocked: disconnected" and send nothing.
    SpringLobbyWindow& W = MakeOnline();
    W.State.Battles = {RoomBattle(12, "HostBot"), RoomBattle(13, "Other")};
    W.JoinSelectedBattle();
    EXPECT_TRUE(Logged("no selected battle to join"));

    W.SelectBattle(0);
    W.JoinSelectedBattle();
    // Sent() hands over the lines recorded since its last call, so each check sees only what its
    // own step sent. A test that skips a call finds the earlier lines mixed into the next result.
    std::vector<std::string> Lines = Sent();
    ASSERT_EQ(Lines.size(), 1u);
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    // The "*" stands in the place of the join password, for a room without one.
    ASSERT_EQ(Lines[0].rfind("JOINBATTLE 12 * ", 0), 0u) << Lines[0];
    // "JOINBATTLE 12 * " is 16 characters long, so the rest of the line is the script password.
    // The same offset serves battle 13 below because its id also has two digits.
    const std::string First = Lines[0].substr(16);
    EXPECT_TRUE(BattleIsScriptPassword(First)) << First;
    // The requested id waits in DesiredBattleID until the server answers; CurrentBattleID changes
    // only with that answer.
    EXPECT_EQ(W.DesiredBattleID, 12);
    EXPECT_EQ(W.ActiveTab, 4);
    EXPECT_TRUE(W.PendingPreferredBattleStatus);
    EXPECT_TRUE(W.RejoinTarget.Enabled);
    EXPECT_EQ(W.RejoinTarget.HostName, "HostBot");
    EXPECT_EQ(W.State.Battles[0].ScriptPassword, First);
    // The settings are loaded anew here, so the check can't be met by the window's own copy of the
    // password.
    EXPECT_EQ(springlobby::Settings::LoadDefaults().LastScriptPassword, First) << "a new password is saved";

    W.JoinSelectedBattle(); // being joined already
    // Moving the id from DesiredBattleID to CurrentBattleID by hand takes the place of the
    // server's JOINBATTLE reply. The calls before and after it cover both reasons to send nothing:
    // a join still waiting for its answer, and a room already joined.
    W.CurrentBattleID = 12;
    W.DesiredBattleID = -1;
    W.JoinSelectedBattle(); // joined already
    EXPECT_TRUE(Sent().empty());

    // Joining 13 from 12 leaves first and makes a new password; 12 again reuses its own
    // only while it is the last one joined.
    W.StartBoxes.push_back({});
    // One start box and one participant are planted so that the empty lists checked below prove
    // that changing rooms clears the old room's data.
    W.State.BattleParticipants.push_back(RoomPlayer("alice", 0, 0));
    W.SelectBattle(1);
    W.JoinSelectedBattle();
    EXPECT_TRUE(Logged("leaving current battle before joining 13"));
    Lines = Sent();
    ASSERT_EQ(Lines.size(), 2u);
    // The order on the wire matters: the old room has to be left before the new one is asked for.
    EXPECT_EQ(Lines[0], "LEAVEBATTLE");
    ASSERT_EQ(Lines[1].rfind("JOINBATTLE 13 * ", 0), 0u) << Lines[1];
    const std::string Second = Lines[1].substr(16);
    EXPECT_TRUE(BattleIsScriptPassword(Second));
    EXPECT_NE(Second, First);
    // The leave takes effect locally at once, without waiting for the server, and battle 13 is
    // only a request so far, so no room is current.
    EXPECT_EQ(W.CurrentBattleID, -1);
    EXPECT_TRUE(W.StartBoxes.empty());
    EXPECT_TRUE(W.State.BattleParticipants.empty());
    EXPECT_EQ(springlobby::Settings::LoadDefaults().LastBattleID, 13);

    // Clears the pending request, so that 13 counts as neither pending nor joined and the next
    // call really sends. The password is reused because 13 is the last battle that was joined.
    W.DesiredBattleID = -1;
    W.JoinSelectedBattle();
    EXPECT_EQ(Sent(), std::vector<std::string>{"JOINBATTLE 13 * " + Second}) << "the same battle reuses its password";
}

TEST_F(battle, GatedOperationsLogTheirRefusalOffline)
{
    // Make leaves the window logged out, which is the condition under test. A listed, selected and
    // current battle is set up below so that the missing login is what stops each call.
    SpringLobbyWindow& W = Make();
    W.State.Battles = {RoomBattle(12, "HostBot")};
    W.SelectBattle(0);
    W.CurrentBattleID = 12;
    W.JoinSelectedBattle();
    W.LeaveBattle();
    W.HostBattlePlaceholder();
    W.SetLocalTeam(4);
    W.SetLocalAllyTeam(4);
    W.SendReadyStatus(true, false);
    W.SetLocalSide(1);
    W.SetLocalColor(0x123456);
    // The names stand in the order of the eight calls above, one for each. Each operation reports
    // under its own action name, so a gate that is dropped from one of them shows up by name.
    for (const char* Action : {"join battle", "leave battle", "host battle", "team edit", "ally edit",
                               "battle status update", "faction edit", "battle color update"})
        EXPECT_TRUE(Logged(std::string(Action) + " blocked: disconnected")) << Action;
    EXPECT_EQ(W.CurrentBattleID, 12) << "a refused leave keeps the room";
    EXPECT_EQ(W.DesiredBattleID, -1);
    // A refused edit must not leave its waiting flag set. No request went out, so no answer would
    // come to clear it, and later team or ally edits would be ignored as still waiting for the
    // host.
    EXPECT_FALSE(W.PendingTeamAllyEdit);
    EXPECT_FALSE(W.LocalReady);
    EXPECT_FALSE(W.PendingLocalSide);
    EXPECT_EQ(W.LocalColor, 0x123456) << "the colour changes before the gate";
}

TEST_F(battle, LeaveClearsTheRoomAndTheRejoinTarget)
{
    SpringLobbyWindow& W = MakeOnline();
    W.State.Battles = {RoomBattle(12, "HostBot")};
    W.CurrentBattleID = 12;
    // Restore names the host to rejoin and switches the target on. Both halves are checked after
    // the leave.
    W.RejoinTarget.Restore("HostBot");
    // The flags, the launch time, the map name and the participant are given values they would not
    // have in an empty room, so each check below proves that LeaveBattle reset that one.
    W.PendingTeamAllyEdit = W.PendingPreferredBattleStatus = W.BattleAutoBalanceEnabled = true;
    W.PendingReconnectLaunch = W.ReconnectLaunchAuthorized = true;
    W.PendingReconnectLaunchAtSeconds = 5.0;
    W.PendingBattleMapName = "Dune";
    W.State.BattleParticipants.push_back(RoomPlayer("alice", 0, 0));
    W.LeaveBattle();
    EXPECT_EQ(Sent(), std::vector<std::string>{"LEAVEBATTLE"});
    EXPECT_EQ(W.CurrentBattleID, -1);
    // Leaving by choice drops the rejoin target. When the server reports that we left, as in
    // RoomMembershipLines, the target is kept and the window waits to rejoin.
    EXPECT_FALSE(W.RejoinTarget.Enabled);
    EXPECT_TRUE(W.RejoinTarget.HostName.empty());
    EXPECT_FALSE(W.PendingTeamAllyEdit || W.PendingPreferredBattleStatus || W.BattleAutoBalanceEnabled);
    EXPECT_FALSE(W.PendingReconnectLaunch || W.ReconnectLaunchAuthorized);
    EXPECT_EQ(W.PendingReconnectLaunchAtSeconds, 0.0);
    EXPECT_TRUE(W.PendingBattleMapName.empty());
    EXPECT_TRUE(W.State.BattleParticipants.empty());
    EXPECT_EQ(W.ActiveTab, 3);
}

TEST_F(battle, HostedPlaceholderNamesTheFirstScannedContent)
{
    SpringLobbyWindow& W = MakeOnline();
    // Nothing has been scanned yet, so the Missing names fill the engine, map and game fields and
    // the line keeps its full number of fields.
    W.HostBattlePlaceholder();
    std::vector<std::string> Lines = Sent();
    ASSERT_EQ(Lines.size(), 1u);
    // The fields up to the first tab are separated by spaces and the rest by tabs, which lets a
    // title or a map name such as "Dune Sea v2" contain spaces.
    EXPECT_EQ(Lines[0], "OPENBATTLE 0 0 * 8452 8 0 0 0\trecoil\tMissingEngine\tMissingMap\tTarvik hosted battle\tMissingGame");
    // Two engines are listed so that the line shows which one is taken: the first entry, 105.1.1,
    // and not the last.
    W.ContentDb.Engines.push_back({"105.1.1", "/e/spring", springlobby::EnginePlatform::Linux});
    W.ContentDb.Engines.push_back({"99.0", "/e/old", springlobby::EnginePlatform::Linux});
    W.ContentDb.Maps.push_back({"Dune Sea v2", "dune.sd7", "", "/m/dune.sd7"});
    W.ContentDb.Games.push_back({"TechA 1.0", "techa.sdz", "1.0", "", "/g/techa.sdz", {}});
    W.HostBattlePlaceholder();
    Lines = Sent();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "OPENBATTLE 0 0 * 8452 8 0 0 0\trecoil\t105.1.1\tDune Sea v2\tTarvik hosted battle\tTechA 1.0");
}

// [SECTION] Participants, counts, teams and colours

TEST_F(battle, FreeTeamAndAllyIgnoreSpectatorsAndTheLocalPlayer)
{
    // LocalTeam and LocalAlly are the window's own ids before the call; FreeTeam and FreeAlly are
    // what the two lookups must return when the local player is left out.
    struct Case
    {
        const char* What;
        std::vector<springlobby::BattleParticipant> Participants;
        int LocalTeam, LocalAlly, FreeTeam, FreeAlly;
    };
    // Sixteen players hold teams 0 to 15 and ally teams 0 to 15, so no id in the range is free and
    // the lookup has to fall back to our own.
    std::vector<springlobby::BattleParticipant> Full;
    for (int i = 0; i < 16; ++i)
        Full.push_back(RoomPlayer("p" + std::to_string(i), i, i));
    // The lowest id that nobody else holds wins. In the first row teams 0, 1 and 3 are taken, so 2
    // is free, and ally teams 0 and 1 are taken, so 2 again. With all 16 taken our own ids come
    // back clamped to 0 to 15: 22 gives 15 and -3 gives 0. With nobody in the room the answer is
    // 0, not our present 7.
    const Case Cases[] = {
        {"teams 0, 1, 3", {RoomPlayer("a", 0, 0), RoomPlayer("b", 1, 1), RoomPlayer("c", 3, 0)}, 0, 0, 2, 2},
        {"a spectator's team is free", {RoomPlayer("a", 0, 0), RoomPlayer("s", 1, 1, true)}, 0, 0, 1, 1},
        {"our own entry is free", {RoomPlayer("alice", 0, 0), RoomPlayer("b", 1, 1)}, 0, 0, 0, 0},
        {"the configured name too", {RoomPlayer("Alice0", 0, 0)}, 5, 5, 0, 0},
        {"16 others: our own, clamped", Full, 22, -3, 15, 0},
        {"nobody", {}, 7, 7, 0, 0},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        // Two names count as us, the logged-in one and the configured one. They differ here so
        // that each has a row of its own: "alice" in the third, "Alice0" in the fourth.
        W.State.Username = "alice";
        W.Settings.Username = "Alice0";
        W.State.BattleParticipants = C.Participants;
        W.LocalTeam = C.LocalTeam;
        W.LocalAllyTeam = C.LocalAlly;
        EXPECT_EQ(W.GetFreeTeam(true), C.FreeTeam) << C.What;
        EXPECT_EQ(W.GetFreeAllyTeam(true), C.FreeAlly) << C.What;
    }
    // The argument decides whether our own entry is skipped. With false, alice's own team 0 counts
    // as taken and the answer moves on to 1.
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    W.State.BattleParticipants = {RoomPlayer("alice", 0, 0)};
    EXPECT_EQ(W.GetFreeTeam(false), 1) << "counted when not excluded";
}

TEST_F(battle, BecomingAPlayerTakesAFreshSlot)
{
    SpringLobbyWindow& W = MakeOnline();
    // As a spectator alice holds team 0 and ally 0, the same as bob, which is harmless until she
    // plays. Bob and carol hold 0 and 1, so the first free id is 2 for both.
    W.State.BattleParticipants = {RoomPlayer("bob", 0, 0), RoomPlayer("carol", 1, 1),
                                  RoomPlayer("alice", 0, 0, true)};
    W.LocalSpectator = true;
    W.LocalColor = 0xFF0000;
    W.SendReadyStatus(false, false);
    // Log lines show team and ally ids counted from 1, while the fields and the wire count from 0:
    // id 2 is logged as 3.
    EXPECT_TRUE(Logged("assigned free player slot: team=3 ally=3"));
    EXPECT_TRUE(Logged("local battle status requested: player wait team=3 ally=3"));
    EXPECT_EQ(W.LocalTeam, 2);
    EXPECT_EQ(W.LocalAllyTeam, 2) << "an ally team of our own, not 0 or 1";
    // Our own entry in the participant list changes with the request, before any report comes
    // back. TeamAndAllyEditsWaitForTheHost shows the other way, where the team waits for the host.
    EXPECT_FALSE(W.State.BattleParticipants[2].IsSpectator);
    EXPECT_EQ(W.State.BattleParticipants[2].Team, 2);
    EXPECT_EQ(Sent(), std::vector<std::string>{StatusLine(false, false, 2, 2, 0, 0xFF0000)});
    EXPECT_FALSE(springlobby::Settings::LoadDefaults().LastSpectator);

    // A player whose slots are free keeps them; nothing is logged.
    W.AssignFreePlayerTeamAlly(false);
    // The single entry is the one from SendReadyStatus above. Nobody else holds team 2 or ally 2,
    // so the second call changes nothing and must not log.
    EXPECT_EQ(LogCount("assigned free player slot: team=3 ally=3"), 1);
    W.ToggleLocalReady();
    EXPECT_TRUE(Logged("local battle status requested: player ready team=3 ally=3"));
    EXPECT_TRUE(springlobby::Settings::LoadDefaults().LastReady);
    W.SetLocalSpectator(true);
    EXPECT_TRUE(Logged("local battle status requested: spectator ready team=3 ally=3"));
    // Becoming a spectator changes only that one value; readiness, team 2 and ally 2 stay as they
    // were on the line before.
    EXPECT_EQ(Sent(), (std::vector<std::string>{StatusLine(true, false, 2, 2, 0, 0xFF0000),
                                                StatusLine(true, true, 2, 2, 0, 0xFF0000)}));
}

// A change of team or ally is only a request: it is sent, a flag is set, and the local value stays
// until a line from the server settles it. One flag covers both kinds, so one open request blocks
// the other as well.
TEST_F(battle, TeamAndAllyEditsWaitForTheHost)
{
    SpringLobbyWindow& W = MakeOnline();
    W.State.Battles = {RoomBattle(12, "HostBot")};
    W.CurrentBattleID = 12;
    // Bob holds team 1, so asking for 1 is refused, and we hold 0, so asking for 0 changes
    // nothing. The refusal names it as team 2 because messages count from 1.
    W.State.BattleParticipants = {RoomPlayer("bob", 1, 1), RoomPlayer("alice", 0, 0)};
    W.LocalColor = 0x00FF00;
    W.SetLocalTeam(0);
    W.SetLocalTeam(1);
    EXPECT_TRUE(Logged("team 2 is already occupied; choose a free team id"));
    EXPECT_TRUE(Sent().empty()) << "the same team and an occupied one send nothing";

    W.SetLocalTeam(30); // clamped to 15
    EXPECT_TRUE(Logged("requested team 16; waiting for host confirmation"));
    EXPECT_TRUE(W.PendingTeamAllyEdit);
    EXPECT_EQ(W.LocalTeam, 0) << "the team changes when the host reports it";
    // The team held before the request is noted with it, apart from LocalTeam.
    EXPECT_EQ(W.PendingTeamAllyPreviousTeam, 0);
    W.SetLocalTeam(5);
    W.SetLocalAllyTeam(5);
    EXPECT_TRUE(Logged("team edit ignored: waiting for host confirmation"));
    EXPECT_TRUE(Logged("ally edit ignored: waiting for host confirmation"));
    // One line for three calls: the requested team 15 goes out although LocalTeam is still 0, and
    // the two edits made while waiting send nothing.
    EXPECT_EQ(Sent(), std::vector<std::string>{StatusLine(false, false, 15, 0, 0, 0x00FF00)});

    // The host's report for us ends the wait.
    W.ApplyProtocolLine("CLIENTBATTLESTATUS alice " + std::to_string((1u << 10) | (15u << 2)) + " 65280");
    // The word is 1024 + 60 = 1084: bit 10 marks a player and 15 << 2 puts team 15 in bits 2 to 5.
    // Colour 65280 is 0x00FF00, pure green, which reads the same with red and blue swapped.
    EXPECT_FALSE(W.PendingTeamAllyEdit);
    EXPECT_EQ(W.LocalTeam, 15);
    W.SetLocalAllyTeam(1); // no occupancy test for ally teams
    EXPECT_TRUE(Logged("requested ally 2; waiting for host confirmation"));
    // The forced value 3 is not the requested 1, yet it ends the wait and is taken over. The
    // window then sends its status again with ally 3, which is the second line checked below.
    W.ApplyProtocolLine("FORCEALLYNO 3");
    EXPECT_FALSE(W.PendingTeamAllyEdit);
    EXPECT_EQ(W.LocalAllyTeam, 3);
    EXPECT_TRUE(Logged("local ally team forced to 4"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{StatusLine(false, false, 15, 1, 0, 0x00FF00),
                                                StatusLine(false, false, 15, 3, 0, 0x00FF00)}));
}

TEST_F(battle, StatusBitsAndColoursFromTheServer)
{
    // The fields after Args are what must be stored for bob. A Color of -1 means that no usable
    // colour came with the line.
    struct Case
    {
        std::string Args; // after "CLIENTBATTLESTATUS bob "
        bool Spectator, Ready;
        int Team, Ally, Side, Bonus, Sync, Color;
    };
    // One value in each field: ready in bit 1, team 9 from bit 2, ally 5 from bit 6, player in bit
    // 10, bonus 100 from bit 11, sync 2 from bit 22 and side 3 from bit 24. The sum is 58926438.
    // The numbers differ so that a field read at the wrong shift shows.
    const std::uint32_t All = (1u << 1) | (9u << 2) | (5u << 6) | (1u << 10) | (100u << 11) | (2u << 22) | (3u << 24);
    // Bits that belong to no field: 0, 18 to 21 and 28 to 31. Setting bit 31 also takes the
    // unsigned value above the int range, which the rows that use it depend on.
    const std::uint32_t Ignored = 1u | (15u << 18) | (15u << 28);
    // Bit 10 set means player, so status 0 is a spectator. With the ignored bits added, the word
    // fails to parse when written unsigned, but written as a negative int it gives the same fields
    // as without them. Colours arrive with red in the low byte: 16711680 is 0xFF0000 on the wire
    // and 0x0000FF here. A colour that is absent, negative or not a number gives -1.
    const Case Cases[] = {
        {"0", true, false, 0, 0, 0, 0, 0, -1},
        {"1024", false, false, 0, 0, 0, 0, 0, -1},
        {std::to_string(All) + " 255", false, true, 9, 5, 3, 100, 2, 0xFF0000}, // the server's 255 is red
        {std::to_string(All) + " 16711680", false, true, 9, 5, 3, 100, 2, 0x0000FF},
        // Above the int range the word does not parse: status 0.
        {std::to_string(All | Ignored) + " 255", true, false, 0, 0, 0, 0, 0, 0xFF0000},
        {std::to_string(static_cast<int>(All | Ignored)) + " 3488229", false, true, 9, 5, 3, 100, 2, 0xE53935},
        {"lots x", true, false, 0, 0, 0, 0, 0, -1},
        {"1024 -5", false, false, 0, 0, 0, 0, 0, -1},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        W.State.Username = "alice";
        // The user is listed as "Bob" while the line says "bob", so the rank of 4 checked below is
        // found only if the lookup ignores case.
        W.State.Users.push_back({"Bob", "", false, false, 4});
        W.ApplyProtocolLine("CLIENTBATTLESTATUS bob " + C.Args);
        // The entry is stored under the spelling used in the status line. Checking the count first
        // matters, since operator[] on the next line would create a missing entry.
        ASSERT_EQ(W.KnownBattleStatuses.count("bob"), 1u) << C.Args;
        const springlobby::BattleParticipant& P = W.KnownBattleStatuses["bob"];
        EXPECT_EQ(P.IsSpectator, C.Spectator) << C.Args;
        EXPECT_EQ(P.Ready, C.Ready) << C.Args;
        EXPECT_EQ(P.Team, C.Team) << C.Args;
        EXPECT_EQ(P.AllyTeam, C.Ally) << C.Args;
        EXPECT_EQ(P.Side, C.Side) << C.Args;
        EXPECT_EQ(P.Bonus, C.Bonus) << C.Args;
        EXPECT_EQ(P.SyncStatus, C.Sync) << C.Args;
        EXPECT_EQ(P.Color, C.Color) << C.Args;
        EXPECT_EQ(P.Rank, 4) << C.Args;
        EXPECT_TRUE(W.State.BattleParticipants.empty()) << "bob is in no room of ours";
    }
    // A later status without a colour keeps the known colour and the skill.
    SpringLobbyWindow& W = Make();
    W.ApplyProtocolLine("CLIENTBATTLESTATUS bob 1024 255");
    // Skill comes by script tag and not in the status word, so a status line has nothing to
    // replace it with and must carry the known value over. The brackets around 31.5 are stripped
    // before it is read.
    W.ApplyProtocolLine("SETSCRIPTTAGS game/players/bob/skill=[31.5]");
    W.ApplyProtocolLine("CLIENTBATTLESTATUS bob 0");
    EXPECT_EQ(W.KnownBattleStatuses["bob"].Color, 0xFF0000);
    EXPECT_DOUBLE_EQ(W.KnownBattleStatuses["bob"].Skill, 31.5);
    EXPECT_TRUE(W.KnownBattleStatuses["bob"].IsSpectator);
}

TEST_F(battle, ColoursPickAFreePaletteEntryAndLeaveInWireOrder)
{
    SpringLobbyWindow& W = MakeOnline();
    W.State.Battles = {RoomBattle(12, "HostBot")};
    W.CurrentBattleID = 12;
    // Who sits in which room and what is known of each user are kept in separate maps.
    // RebuildCurrentBattleParticipants joins the two for battle 12, so dave in 13 stays out even
    // though his status is known.
    W.UserBattleIDs = {{"bob", 12}, {"carol", 12}, {"dave", 13}};
    W.KnownBattleStatuses["bob"] = RoomPlayer("bob", 0, 0);
    W.KnownBattleStatuses["bob"].Color = SpringLobbyWindow::kBattleColorPalette[0];
    W.KnownBattleStatuses["carol"] = RoomPlayer("carol", 1, 1);
    W.KnownBattleStatuses["carol"].Color = SpringLobbyWindow::kBattleColorPalette[1];
    W.KnownBattleStatuses["dave"] = RoomPlayer("dave", 2, 2);
    W.KnownBattleStatuses["dave"].Color = SpringLobbyWindow::kBattleColorPalette[2];
    W.RebuildCurrentBattleParticipants();
    EXPECT_EQ(W.State.BattleParticipants.size(), 3u) << "bob, carol and us, not dave";
    EXPECT_EQ(W.UserBattleIDs["alice"], 12);
    // Bob and carol hold palette entries 0 and 1, so entry 2 is picked. Dave holds that one, but
    // he is in another room and doesn't block it.
    EXPECT_EQ(W.LocalColor, 0xFDD835) << "the first colour nobody else in the room has";
    EXPECT_TRUE(Sent().empty()) << "choosing a colour sends nothing";

    // Palette entry 0 leaves as the wire's 0x00BBGGRR.
    W.SetLocalColor(SpringLobbyWindow::kBattleColorPalette[0]);
    std::vector<std::string> Lines = Sent();
    ASSERT_EQ(Lines.size(), 1u);
    // The colour is the last word of the line. 0xE53935 with its red and blue bytes swapped is
    // 0x3539E5, which is 3488229 in decimal.
    EXPECT_EQ(Lines[0].substr(Lines[0].rfind(' ') + 1), "3488229");
    for (const springlobby::BattleParticipant& P : W.State.BattleParticipants) {
        if (P.Name == "alice") {
            EXPECT_EQ(P.Color, 0xE53935);
        }
    }
    // A negative colour is raised to 0, black. It can't be stored as it is, because -1 marks a
    // colour not chosen yet, as the step below uses it.
    W.SetLocalColor(-7);
    EXPECT_EQ(W.LocalColor, 0);
    Sent();

    // Every palette colour taken: the first one.
    W.LocalColor = -1;
    W.UserBattleIDs.clear();
    W.KnownBattleStatuses.clear();
    // Sixteen players take one palette entry each. With LocalColor at -1 the rebuild has to choose
    // again and finds none free, so it returns to entry 0 and shares p0's colour.
    for (int i = 0; i < 16; ++i) {
        const std::string Name = "p" + std::to_string(i);
        W.UserBattleIDs[Name] = 12;
        W.KnownBattleStatuses[Name] = RoomPlayer(Name, i, i);
        W.KnownBattleStatuses[Name].Color = SpringLobbyWindow::kBattleColorPalette[i];
    }
    W.RebuildCurrentBattleParticipants();
    EXPECT_EQ(W.LocalColor, 0xE53935);
}

TEST_F(battle, ReportedStatusWaitsForThePreferredReadiness)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    // The saved preference is a ready player, while the first report below says spectator and not
    // ready. The pending flag decides which of the two wins.
    W.Settings.LastReady = true;
    W.Settings.LastSpectator = false;
    W.PendingPreferredBattleStatus = true;
    springlobby::BattleParticipant Report = RoomPlayer("alice", 4, 2, true);
    Report.Color = 0x112233;
    Report.Side = 1;
    // Team, ally, side and colour are taken from the report, but ready and spectator keep the
    // saved preference. The report doesn't match that preference yet, so the flag stays set.
    W.ApplyLocalBattleStatus(Report, true);
    EXPECT_TRUE(W.LocalReady);
    EXPECT_FALSE(W.LocalSpectator);
    EXPECT_TRUE(W.PendingPreferredBattleStatus);
    EXPECT_EQ(W.LocalTeam, 4);
    EXPECT_EQ(W.LocalAllyTeam, 2);
    EXPECT_EQ(W.LocalColor, 0x112233);
    EXPECT_EQ(W.LocalSide, 1);
    EXPECT_TRUE(Logged("local battle status: team=5 ally=3 side=CORE ready player"));

    // This report agrees with the preference on both points, which is what ends the wait.
    Report.IsSpectator = false;
    Report.Ready = true;
    Report.Color = 0; // black counts as no colour
    W.ApplyLocalBattleStatus(Report, true);
    EXPECT_FALSE(W.PendingPreferredBattleStatus);
    EXPECT_EQ(W.LocalColor, 0x112233);
    // The log size is taken before the same report is applied again, because a server that repeats
    // a status must not fill the log.
    const std::size_t Lines = W.State.ServerLog.size();
    W.ApplyLocalBattleStatus(Report, true);
    EXPECT_EQ(W.State.ServerLog.size(), Lines) << "nothing changed, nothing logged";
    Report.Ready = false;
    W.ApplyLocalBattleStatus(Report, true);
    EXPECT_FALSE(W.LocalReady) << "without the pending preference the report holds";
}

TEST_F(battle, CountsTakeEachIdentityOnce)
{
    SpringLobbyWindow& W = Make();
    W.State.Battles = {RoomBattle(12, "HostBot"), RoomBattle(13, "Other")};
    // Bob and bob_ are one identity, since case and punctuation are ignored. "[]" has nothing left
    // once punctuation is dropped and still has to count as somebody.
    W.UserBattleIDs = {{"Bob", 12}, {"bob_", 12}, {"carol", 12}, {"dave", 12}, {"[]", 12}, {"Other", 13}};
    // Stored as "BOB", this status must be found for both spellings in the map. Dave and "[]" have
    // no status and count as players, so battle 12 comes to three players and one spectator.
    W.KnownBattleStatuses["BOB"] = RoomPlayer("BOB", 0, 0, true);
    W.KnownBattleStatuses["carol"] = RoomPlayer("carol", 1, 1);
    W.RefreshBattleCounts(12);
    EXPECT_EQ(W.State.Battles[0].PlayerCount, 3) << "carol, dave and a punctuation-only name";
    EXPECT_EQ(W.State.Battles[0].SpectatorCount, 1) << "Bob and bob_ are one spectator";
    ASSERT_EQ(W.Battles.Rows.size(), 2u);
    EXPECT_EQ(W.Battles.Rows[0].PlayerCount, 3) << "the list model is republished";
    // -1 stands for no room and 99 is not listed; neither call may touch a listed battle.
    W.RefreshBattleCounts(-1);
    W.RefreshBattleCounts(99);
    EXPECT_EQ(W.State.Battles[1].PlayerCount, 0) << "only battle 13's own refresh counts it";

    // Nobody tracked for the current room: its participants are counted.
    W.UserBattleIDs.clear();
    W.CurrentBattleID = 12;
    W.State.BattleParticipants = {RoomPlayer("x", 0, 0), RoomPlayer("y", 1, 1, true)};
    W.RefreshCurrentBattleCounts();
    EXPECT_EQ(W.State.Battles[0].PlayerCount, 1);
    EXPECT_EQ(W.State.Battles[0].SpectatorCount, 1);
}

// [SECTION] Sides

TEST_F(battle, SideNamesComeFromScannedGamesElseBuiltInLists)
{
    struct Case
    {
        const char* Game; // of the current battle; null for none
        std::vector<std::string> Sides;
    };
    // Scanned side names come first, then built-in lists chosen by the game's name, then ARM and
    // CORE for a game that is not recognised or when there is no battle.
    const Case Cases[] = {
        {"Zero-K v1.12", {"Robots"}},
        {"Something Else", {"ARM", "CORE"}},
        {nullptr, {"ARM", "CORE"}},
        {"Metal Factions 2", {"AVEN", "GEAR", "CLAW", "SPHERE"}},
        {"Total Annihilation Prime", {"ARM", "CORE", "TLL", "TALON", "GOK", "RUMAD"}},
        {"Balanced Annihilation", {"Alpha", "Beta", "Gamma"}}, // scanned
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        // This entry matches "Balanced Annihilation" too, but brings no side names. The search has
        // to pass over it and go on to the second entry, or that row would get something other
        // than Alpha, Beta and Gamma.
        W.ContentDb.Games.push_back({"BA", "ba-1.0.sdz", "", "", "/g/ba", {}}); // matches, no names
        W.ContentDb.Games.push_back({"Balanced Annihilation", "ba.sdz", "2.0", "", "/g/ba2", {"Alpha", "Beta", "Gamma"}});
        if (C.Game) {
            W.State.Battles = {RoomBattle(12, "HostBot", C.Game)};
            W.CurrentBattleID = 12;
        }
        EXPECT_EQ(W.GetBattleSideNames(), C.Sides) << (C.Game ? C.Game : "no battle");
    }
}

// GameNameMatches compares names with case and punctuation dropped, and it is enough that one
// contains the other, in either direction. It is called on the class, so no window is made.
TEST_F(battle, GameNamesMatchByContainedIdentity)
{
    const springlobby::LocalGame TechA{"Tech Annihilation", "techa.sdz", "", "", "/g/techa", {}};
    const springlobby::LocalGame Versioned{"Other", "other.sdz", "v1.0", "", "/g/o", {}};
    const springlobby::LocalGame Unnamed{"", "", "", "", "/g/none", {}};
    struct Case
    {
        const springlobby::LocalGame* Game;
        const char* Wanted;
        bool Matches;
    };
    // "techannihilation-3.1" contains the game's name, while "10" is itself contained in version
    // "v1.0", which reduces to "v10". "Game v2" shares nothing with that game. "" and "--" both
    // reduce to nothing; every string contains the empty one, so without a check of their own they
    // would match each game.
    const Case Cases[] = {
        {&TechA, "TechA", true},
        {&TechA, "techannihilation-3.1", true},
        {&TechA, "", false},
        {&TechA, "--", false},
        // An empty version (or name) matches no wanted name.
        {&TechA, "Zero-K", false},
        {&Unnamed, "Zero-K", false},
        {&Versioned, "Other", true},
        {&Versioned, "Game v2", false},
        {&Versioned, "10", true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SpringLobbyWindow::GameNameMatches(*C.Game, C.Wanted), C.Matches)
            << C.Game->name << " / " << C.Wanted;
}

TEST_F(battle, SideCacheServesTheSameGameUntilCleared)
{
    SpringLobbyWindow& W = Make();
    W.State.Battles = {RoomBattle(12, "HostBot", "Balanced Annihilation")};
    W.CurrentBattleID = 12;
    // This call fills the cache with the built-in pair, as nothing has been scanned. The game
    // added next goes straight into ContentDb, which doesn't reset the cache.
    EXPECT_EQ(W.GetBattleSideNames(), (std::vector<std::string>{"ARM", "CORE"}));
    W.ContentDb.Games.push_back({"Balanced Annihilation", "ba.sdz", "", "", "/g/ba", {"Alpha", "Beta"}});
    EXPECT_EQ(W.GetBattleSideNames(), (std::vector<std::string>{"ARM", "CORE"})) << "the second call is served cached";
    W.CachedBattleSideNamesValid = false; // as a content scan does
    EXPECT_EQ(W.GetBattleSideNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    // The cache is still marked valid here, so the change of game name alone has to make it miss.
    W.State.Battles[0].GameName = "Zero-K";
    EXPECT_EQ(W.GetBattleSideNames(), std::vector<std::string>{"Robots"}) << "another game misses the cache";
}

TEST_F(battle, LocalSideWrapsAndWaitsForTheHost)
{
    SpringLobbyWindow& W = MakeOnline();
    W.State.Battles = {RoomBattle(12, "HostBot", "TechA")};
    W.CurrentBattleID = 12;
    W.State.BattleParticipants = {RoomPlayer("alice", 0, 0)};
    W.LocalColor = 0x0000FF;
    // The game has six sides, 0 to 5, so -1 wraps round to 5, RUMAD. The change shows locally at
    // once, unlike a change of team.
    W.SetLocalSide(-1);
    EXPECT_EQ(W.LocalSide, 5);
    EXPECT_EQ(W.State.BattleParticipants[0].Side, 5);
    EXPECT_TRUE(Logged("local side/faction set to RUMAD"));
    // A side is announced twice: by name in a script tag and then by number, 5, in the status
    // line.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"SETSCRIPTTAGS game/players/alice/side=RUMAD",
                                                StatusLine(false, false, 0, 0, 5, 0x0000FF)}));

    // Twice before the host answers: the second request stands and cycling starts from it.
    W.SetLocalSide(0);
    W.SetLocalSide(2);
    EXPECT_EQ(W.GetLocalSideName(), "TLL");
    // Cycling starts from the requested side 2 and not from one the host has confirmed, so quick
    // repeated clicks each move on by one.
    W.CycleLocalSide(true);
    EXPECT_EQ(W.PendingLocalSideValue, 3);
    EXPECT_EQ(W.GetLocalSideName(), "TALON");
    std::vector<std::string> Lines = Sent();
    // Three changes with two lines each; index 4 is the tag line of the third.
    ASSERT_EQ(Lines.size(), 6u);
    EXPECT_EQ(Lines[4], "SETSCRIPTTAGS game/players/alice/side=TALON");

    // A report with another side leaves ours; the host's tag for another side sets it but
    // keeps the request; a report of the requested side ends it.
    springlobby::BattleParticipant Report = RoomPlayer("alice", 0, 0);
    // Side 3 is still requested. A report that names 1 may have been sent before the host saw the
    // request, so it must not undo the choice.
    Report.Side = 1;
    W.ApplyLocalBattleStatus(Report, false);
    EXPECT_EQ(W.LocalSide, 3);
    EXPECT_TRUE(W.PendingLocalSide);
    // Both the player name and the side name are written in another case than ours and are still
    // recognised.
    W.ApplyProtocolLine("SETSCRIPTTAGS game/players/ALICE/side=gok");
    EXPECT_EQ(W.LocalSide, 4);
    EXPECT_TRUE(W.PendingLocalSide);
    EXPECT_TRUE(Logged("local side/faction updated to GOK"));
    // The host's tag had moved LocalSide to 4. This report names the requested side 3, so it sets
    // the side back to 3 and clears the request.
    Report.Side = 3;
    W.ApplyLocalBattleStatus(Report, false);
    EXPECT_FALSE(W.PendingLocalSide);
    EXPECT_EQ(W.PendingLocalSideValue, -1);
    EXPECT_EQ(W.LocalSide, 3);

    W.ApplyProtocolLine("SETSCRIPTTAGS game/players/alice/side=Nobody");
    EXPECT_EQ(W.LocalSide, 3) << "an unknown side name is ignored";
    W.SetLocalSide(0);
    W.ApplyProtocolLine("SETSCRIPTTAGS game/players/alice/side=ARM");
    EXPECT_FALSE(W.PendingLocalSide) << "the host's tag naming the requested side ends the wait";
    W.LocalSide = 0;
    W.CycleLocalSide(false);
    EXPECT_EQ(W.LocalSide, 5) << "backwards from the first side is the last";
}

// [SECTION] Room lines

TEST_F(battle, ForcedTeamsActOnlyForUs)
{
    // Each line is applied to a window whose team and ally are 0, so a result of 0 means the line
    // had no effect on them.
    struct Case
    {
        const char* Line;
        int Team, Ally; // afterwards, from 0 and 0
    };
    // With one word the line is for us; with two the first is a name, even when it is all digits,
    // so "1337 3" is a player called 1337 and not team 1337. The name must match exactly, which is
    // why "Alice" is not "alice". A team above the range is clamped: 40 gives 15.
    const Case Cases[] = {
        {"FORCETEAMNO 3", 3, 0},
        {"FORCETEAMNO alice 3", 3, 0},
        {"FORCETEAMNO Alice 3", 0, 0},
        {"FORCETEAMNO bob 3", 0, 0},
        {"FORCETEAMNO 1337 3", 0, 0},
        {"FORCETEAMNO 12bob 3", 0, 0},
        {"FORCETEAMNO abc", 0, 0},
        {"FORCETEAMNO -2", 0, 0},
        {"FORCETEAMNO 40", 15, 0},
        {"FORCEALLYNO 4", 0, 4},
        {"FORCEALLYNO alice 5", 0, 5},
        {"FORCEALLYNO bob 5", 0, 0},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        W.State.Username = "alice";
        W.ApplyProtocolLine(C.Line);
        EXPECT_EQ(W.LocalTeam, C.Team) << C.Line;
        EXPECT_EQ(W.LocalAllyTeam, C.Ally) << C.Line;
    }
}

TEST_F(battle, StartRectsAreClampedAndReplacedPerAllyTeam)
{
    SpringLobbyWindow& W = Make();
    W.ApplyProtocolLine("ADDSTARTRECT 1 0 0 50 50");
    W.ApplyProtocolLine("ADDSTARTRECT 0 0 0 200 200");
    // The second rect for ally team 1 replaces the first, or there would be three boxes. Edges are
    // held within 0 to 200, so left -5 becomes 0 and right 250 becomes 200.
    W.ApplyProtocolLine("ADDSTARTRECT 1 -5 10 250 200");
    ASSERT_EQ(W.StartBoxes.size(), 2u);
    EXPECT_EQ(W.StartBoxes[1].AllyTeam, 1);
    EXPECT_EQ(W.StartBoxes[1].Left, 0);
    EXPECT_EQ(W.StartBoxes[1].Top, 10);
    EXPECT_EQ(W.StartBoxes[1].Right, 200);
    EXPECT_EQ(W.StartBoxes[1].Bottom, 200);
    // A word that is no number, a missing word, a value one above the int range, no words at all
    // and a removal without a number. A line that can't be read whole has to leave the boxes as
    // they are, not fill in part of one.
    for (const char* Bad : {"ADDSTARTRECT 1 x 0 5 5", "ADDSTARTRECT 2 0 0 5", "ADDSTARTRECT 2 0 0 5 2147483648",
                            "ADDSTARTRECT", "REMOVESTARTRECT x"})
        W.ApplyProtocolLine(Bad);
    EXPECT_EQ(W.StartBoxes.size(), 2u);
    EXPECT_EQ(W.StartBoxes[1].Top, 10);
    W.ApplyProtocolLine("REMOVESTARTRECT 0");
    ASSERT_EQ(W.StartBoxes.size(), 1u);
    EXPECT_EQ(W.StartBoxes[0].AllyTeam, 1);
}

TEST_F(battle, ScriptTagsSetTagsAutobalanceSideAndSkill)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    W.BattleAutoBalanceEnabled = true;
    // The autobalance tag is accepted with or without "modoptions" in its path, and in mixed case.
    W.ApplyProtocolLine("SETSCRIPTTAGS game/modoptions/AutoBalance=0");
    EXPECT_FALSE(W.BattleAutoBalanceEnabled) << "also without a room";
    W.ApplyProtocolLine("SETSCRIPTTAGS game/autobalance=On");
    EXPECT_TRUE(W.BattleAutoBalanceEnabled);
    W.ApplyProtocolLine("SETSCRIPTTAGS game/autobalance=maybe");
    EXPECT_TRUE(W.BattleAutoBalanceEnabled) << "neither truthy nor falsy: unchanged";

    W.State.Battles = {RoomBattle(12, "HostBot")};
    W.CurrentBattleID = 12;
    // Tags are split at tabs, so the title keeps its spaces. A piece without "=" is dropped, while
    // "=x" is stored under an empty key. Signs around a skill are stripped: "#25," gives 25 and
    // "(12)" gives 12.
    W.ApplyProtocolLine("SETSCRIPTTAGS game/startmetal=1000\tnoequals\t=x\tgame/hosttitle=Team game night\t"
                        "game/players/bob/skill=#25,\tgame/players/carol/skill=nan\tgame/players//skill=5\t"
                        "game/players/dave/skill=(12)");
    // This refers into the battle entry itself, so it holds only as long as the battle list is not
    // changed.
    const std::map<std::string, std::string>& Tags = W.State.Battles[0].ScriptTags;
    EXPECT_EQ(Tags.at("game/startmetal"), "1000");
    EXPECT_EQ(Tags.at("game/hosttitle"), "Team game night");
    EXPECT_EQ(Tags.at(""), "x");
    EXPECT_EQ(Tags.count("noequals"), 0u);
    EXPECT_DOUBLE_EQ(W.KnownBattleStatuses.at("bob").Skill, 25.0);
    EXPECT_DOUBLE_EQ(W.KnownBattleStatuses.at("dave").Skill, 12.0);
    EXPECT_EQ(W.KnownBattleStatuses.count("carol"), 0u) << "nan is no skill";
    EXPECT_EQ(W.KnownBattleStatuses.count(""), 0u) << "a key with no player name";
}

TEST_F(battle, BattleListLinesReplaceAHostsOlderRoom)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    // The host counts as a member as soon as the room is opened, so HostBot, bob and carol make
    // three.
    W.ApplyProtocolLine("BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tFriendly\tTechA");
    W.ApplyProtocolLine("JOINEDBATTLE 12 bob");
    W.ApplyProtocolLine("JOINEDBATTLE 12 carol");
    ASSERT_EQ(W.State.Battles.size(), 1u);
    EXPECT_EQ(W.State.Battles[0].PlayerCount, 3);
    EXPECT_FALSE(W.State.Battles[0].MissingItems.empty()) << "evaluated against the (empty) local content";

    // The same host in another spelling opens room 15. A host has one room at a time, so 12 is
    // dropped with its members, and the count starts again at 1 for the host alone.
    W.ApplyProtocolLine("BATTLEOPENED 15 0 0 hostbot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tAgain\tTechA");
    ASSERT_EQ(W.State.Battles.size(), 1u);
    EXPECT_EQ(W.State.Battles[0].BattleID, 15);
    EXPECT_EQ(W.UserBattleIDs.count("HostBot"), 0u);
    EXPECT_EQ(W.UserBattleIDs.at("hostbot"), 15);
    EXPECT_EQ(W.UserBattleIDs.count("bob"), 0u) << "users of the replaced room leave the map";
    EXPECT_EQ(W.State.Battles[0].PlayerCount, 1);
    ASSERT_EQ(W.Battles.Rows.size(), 1u);

    // After the id come the spectator count, the lock flag, the map hash and then the map name,
    // which takes the rest of the line with its spaces.
    W.ApplyProtocolLine("UPDATEBATTLEINFO 15 4 1 1234 Glacier Pass v2");
    EXPECT_EQ(W.State.Battles[0].SpectatorCount, 4);
    EXPECT_TRUE(W.State.Battles[0].Locked);
    EXPECT_EQ(W.State.Battles[0].MapHash, "1234");
    EXPECT_EQ(W.State.Battles[0].MapName, "Glacier Pass v2");
    // Only the word that can't be read is skipped: the lock and the map name on the same line
    // still take effect.
    W.ApplyProtocolLine("UPDATEBATTLEINFO 15 many 0 99 Map");
    EXPECT_EQ(W.State.Battles[0].SpectatorCount, 4) << "a count that does not parse is kept";
    EXPECT_FALSE(W.State.Battles[0].Locked);
    EXPECT_EQ(W.Battles.Rows[0].MapName, "Map");

    // Closing the room takes its host out of the map as well, so no user is left pointing at a
    // battle that is gone.
    W.ApplyProtocolLine("BATTLECLOSED 15");
    EXPECT_TRUE(W.State.Battles.empty());
    EXPECT_TRUE(W.UserBattleIDs.empty());
    EXPECT_TRUE(W.Battles.Rows.empty());
}

// A user who leaves the server leaves every battle they were in, and the counts follow.
TEST_F(battle, AUserLeavingTheServerLeavesTheirBattles)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    W.ApplyProtocolLine("BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tFriendly\tTechA");
    W.ApplyProtocolLine("ADDUSER bob XX 0 7");
    W.ApplyProtocolLine("JOINEDBATTLE 12 bob");
    W.ApplyProtocolLine("JOINEDBATTLE 12 carol");
    // HostBot, bob and carol. Carol was never announced by ADDUSER and counts all the same.
    ASSERT_EQ(W.State.Battles[0].PlayerCount, 3);
    W.ApplyProtocolLine("REMOVEUSER bob");
    EXPECT_EQ(W.UserBattleIDs.count("bob"), 0u);
    EXPECT_EQ(W.State.Battles[0].PlayerCount, 2);
    EXPECT_EQ(W.Battles.Rows[0].PlayerCount, 2) << "the list model is republished";
}

// Counts come from each battle's own members, so moves, renames of case and every way a user
// leaves must keep those members right.
TEST_F(battle, CountsFollowUsersMovingBetweenBattles)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    const auto Open = [&](int Id, const std::string& Host) {
        W.ApplyProtocolLine("BATTLEOPENED " + std::to_string(Id) + " 0 0 " + Host +
                            " 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tRoom\tTechA");
    };
    // Reads the published rows and not State.Battles, so a count that was updated but not
    // republished would fail here. The form is players/spectators.
    const auto Counts = [&](int Id) {
        for (const springlobby::BattleInfo& B : W.Battles.Rows)
            if (B.BattleID == Id)
                return std::to_string(B.PlayerCount) + "/" + std::to_string(B.SpectatorCount);
        return std::string("unlisted");
    };
    Open(12, "HostBot");
    Open(13, "Other");
    W.ApplyProtocolLine("JOINEDBATTLE 12 Bob");
    W.ApplyProtocolLine("JOINEDBATTLE 12 carol");
    EXPECT_EQ(Counts(12), "3/0");
    // No LEFTBATTLE comes first. Joining 13 has to take Bob out of 12 by itself, leaving HostBot
    // and carol there.
    W.ApplyProtocolLine("JOINEDBATTLE 13 Bob");
    EXPECT_EQ(Counts(13), "2/0") << "Bob moved to 13";
    W.ApplyProtocolLine("JOINEDBATTLE 12 carol");
    EXPECT_EQ(Counts(12), "2/0") << "a second join of the same room counts once";
    // Status 0 has bit 10 clear, so it marks a spectator. The line only stores the status here;
    // the join after it is what the next count is checked on.
    W.ApplyProtocolLine("CLIENTBATTLESTATUS BOB 0");
    W.ApplyProtocolLine("JOINEDBATTLE 13 bob_");
    EXPECT_EQ(Counts(13), "1/1") << "Bob and bob_ are one spectator, by the status of BOB";
    // Only bob_ is named, but Bob is the same identity and goes too; if he stayed, the count would
    // still be "1/1".
    W.ApplyProtocolLine("LEFTBATTLE 13 bob_");
    EXPECT_EQ(Counts(13), "1/0") << "leaving takes every name of the identity";
    W.ApplyProtocolLine("JOINEDBATTLE 13 dave");
    W.ApplyProtocolLine("REMOVEUSER DAVE");
    EXPECT_EQ(Counts(13), "1/0");
    EXPECT_EQ(W.UserBattleIDs.count("dave"), 0u);

    // The host reopens under another id: its old room's members leave the map.
    Open(14, "hostbot");
    EXPECT_EQ(Counts(14), "1/0");
    EXPECT_EQ(W.UserBattleIDs.count("carol"), 0u);
    W.ApplyProtocolLine("BATTLECLOSED 13");
    EXPECT_EQ(W.UserBattleIDs.count("Other"), 0u);

    // The map set whole or entry by entry counts the same as the lines do.
    W.UserBattleIDs = {{"x", 14}, {"y", 14}};
    // Writing to the map directly runs no protocol line, so RefreshBattleCounts is called by hand.
    // Moving x to the unlisted battle 99 must take it out of 14, leaving y and z.
    W.UserBattleIDs["z"] = 14;
    W.UserBattleIDs["x"] = 99;
    W.RefreshBattleCounts(14);
    EXPECT_EQ(Counts(14), "2/0") << "y and z";
    EXPECT_EQ(W.UserBattleIDs["x"], 99);
    W.UserBattleIDs.clear();
    W.RefreshBattleCounts(14);
    // Even the host is not counted once the map is empty: the numbers come from its members and
    // not from the battle's host name.
    EXPECT_EQ(Counts(14), "0/0");
}

TEST_F(battle, RoomMembershipLines)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    W.Settings.Username = "alice";
    W.ApplyProtocolLine("BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tFriendly\tTechA");
    W.State.Battles[0].JoinPassword = "before";
    // Sets up a join that is waiting for its answer, so that the next line acts as the server's
    // confirmation.
    W.DesiredBattleID = 12;
    W.ApplyProtocolLine("JOINBATTLE 12 *");
    EXPECT_EQ(W.CurrentBattleID, 12);
    EXPECT_EQ(W.DesiredBattleID, -1);
    EXPECT_EQ(W.State.Battles[0].JoinPassword, "before") << "\"*\" is no join password";
    EXPECT_TRUE(W.RejoinTarget.Enabled);
    EXPECT_EQ(W.Settings.LastBattleHost, "HostBot");
    EXPECT_EQ(W.ActiveTab, 4);
    EXPECT_EQ(W.ActiveLoginField, SpringLobbyWindow::LoginField::Chat);
    EXPECT_TRUE(W.PendingPreferredBattleStatus);
    EXPECT_TRUE(Logged("joined battle room 12"));
    // No JOINEDBATTLE has named us yet; the confirmation itself puts us in the room beside the
    // host.
    EXPECT_EQ(W.State.BattleParticipants.size(), 2u) << "the host and us";

    W.ApplyProtocolLine("JOINBATTLE 12 8x7c");
    EXPECT_EQ(W.State.Battles[0].JoinPassword, "8x7c");
    // When the name is ours, the word after it is the script password the server holds for us. It
    // is taken into both the settings and the battle entry.
    W.ApplyProtocolLine("JOINEDBATTLE 12 alice cafe0123");
    EXPECT_EQ(W.Settings.LastScriptPassword, "cafe0123");
    EXPECT_EQ(W.State.Battles[0].ScriptPassword, "cafe0123");
    EXPECT_TRUE(Logged("server-confirmed script password received for battle 12"));

    // Bob joins and leaves so that the list returns to two, and his leaving also puts a system
    // message in the chat.
    W.ApplyProtocolLine("JOINEDBATTLE 12 bob");
    W.ApplyProtocolLine("LEFTBATTLE 12 bob");
    EXPECT_EQ(W.State.BattleParticipants.size(), 2u);
    ASSERT_FALSE(W.Chat.Messages.empty());
    EXPECT_EQ(W.Chat.Messages.back().Text, "bob left the room");
    EXPECT_EQ(W.Chat.Messages.back().Sender, "system");

    // We did not ask for this leave. The room is emptied as LeaveBattle would do, but the rejoin
    // target stays on HostBot.
    W.ApplyProtocolLine("LEFTBATTLE 12 alice");
    EXPECT_EQ(W.CurrentBattleID, -1);
    EXPECT_TRUE(W.State.BattleParticipants.empty());
    EXPECT_EQ(W.ActiveTab, 3);
    EXPECT_TRUE(Logged("removed from room; waiting to auto rejoin HostBot"));

    W.DesiredBattleID = 12;
    // The server gives no reason, so the logged text ends after the colon. The pending id has to
    // be cleared, or another join of battle 12 would count as already under way and send nothing.
    W.ApplyProtocolLine("JOINBATTLEFAILED");
    EXPECT_TRUE(Logged("join battle failed: "));
    EXPECT_TRUE(Logged("auto-rejoin target retained; waiting for a room hosted by HostBot"));
    EXPECT_EQ(W.DesiredBattleID, -1);
    EXPECT_TRUE(W.RejoinTarget.Enabled);
}

TEST_F(battle, AnIdThatDoesNotParseIsNeverOurRoom)
{
    // -1 is "no room" too: these lines must not cancel a join in progress or empty a room.
    for (const char* Line : {"BATTLECLOSED x", "REMOVEOPENBATTLE -1", "LEFTBATTLE x alice", "JOINEDBATTLE x alice pw",
                             "JOINEDBATTLE 2147483648 alice pw"}) {
        SpringLobbyWindow& W = Make();
        W.State.Username = "alice";
        // A known password is planted because two of the lines carry "pw" for our own name; if
        // their bad id were taken for our room, "pw" would replace it.
        W.Settings.LastBattleID = 12;
        W.Settings.LastScriptPassword = "0badf00d";
        // A join is under way while CurrentBattleID is still -1. An id that failed to parse and
        // was read as -1 would then equal the current room, which is the mix-up these lines try.
        W.DesiredBattleID = 12;
        W.ApplyProtocolLine(Line);
        EXPECT_EQ(W.DesiredBattleID, 12) << Line;
        EXPECT_EQ(W.CurrentBattleID, -1) << Line;
        EXPECT_EQ(W.Settings.LastScriptPassword, "0badf00d") << Line;
        EXPECT_TRUE(W.UserBattleIDs.empty()) << Line;
        EXPECT_TRUE(W.State.BattleParticipants.empty()) << Line;
    }
}

TEST_F(battle, AnOldSettingsRoomBecomesAHostTargetWhenListed)
{
    SpringLobbyWindow& W = Make();
    W.State.Username = "alice";
    // This target is a battle id and not a host name. It can be turned into a host only when a
    // battle with that id is listed, so battle 11 changes nothing.
    W.LegacyRestoreBattleID = 12;
    W.ApplyProtocolLine("BATTLEOPENED 11 0 0 Other 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tOther\tTechA");
    EXPECT_FALSE(W.RejoinTarget.Enabled);
    W.ApplyProtocolLine("BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tFriendly\tTechA");
    EXPECT_TRUE(Logged("migrated the last room target to host HostBot"));
    // The id is cleared once the host is known, so the change is made only once and the host name
    // serves from then on.
    EXPECT_EQ(W.LegacyRestoreBattleID, -1);
    EXPECT_EQ(W.RejoinTarget.HostName, "HostBot");
    EXPECT_EQ(W.DesiredBattleID, 12) << "and the room is joined again";
    EXPECT_TRUE(Logged("auto joining room 12 hosted by HostBot"));
    EXPECT_EQ(W.ActiveTab, 4);
}
