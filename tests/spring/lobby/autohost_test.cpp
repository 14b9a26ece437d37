// The battle room's autohost lines without a server round trip: refusals, reconnect replies
// and balancing (autohost_chat), votes, options and the text helpers on the stepped clock
// (autohost_votes), and the engine launch with the fake engine (autohost_launch). Every reply
// is read from the room's host only; the same lines from another player change nothing.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lobbyroom_fixture.h"
#include "recording_rend.h"
#include "spring/springlobbywindow_text.h"

namespace {

using lobbywin_test::gLobbyWinTicks;
namespace fs = std::filesystem;

// A joined room 12 hosted by HostBot with us (Bob) in it.
class AutohostRoomTest : public lobbywin_test::LobbyRoomTest
{
protected:
    // Tests that read the lines sent to the server with Sent() ask for the online window; the
    // others work on the offline one. Either way the room is seated before the reference is
    // returned.
    SpringLobbyWindow& MakeRoom(bool bOnline = false, const std::string& Local = "Bob")
    {
        SpringLobbyWindow& W = bOnline ? MakeOnline() : Make();
        SeatRoom(W, Local);
        return W;
    }
    // The room as it starts, on a window that may have been used already.
    static void SeatRoom(SpringLobbyWindow& W, const std::string& Local = "Bob")
    {
        // The session name and the saved name are set together, so a check against either one
        // finds the same local player.
        W.State.Username = Local;
        W.Settings.Username = Local;
        // A battle built this way has an unknown sync status, so a launch from this room stops at
        // "launch blocked: battle is unknown". The chat tests use that line as proof that a launch
        // was tried, without starting a process.
        W.State.Battles = {RoomBattle(12, "HostBot")};
        W.CurrentBattleID = 12;
        // The order matters: the tests reach the local player as BattleParticipants[1]. Its team
        // and ally team are both 1, the same as LocalTeam and LocalAllyTeam below, so any later
        // difference comes from the line under test.
        W.State.BattleParticipants = {RoomPlayer("HostBot", 0, 0, true), RoomPlayer(Local, 1, 1)};
        W.LocalTeam = 1;
        W.LocalAllyTeam = 1;
        // Tests that seat one window several times need this: a message logged in an earlier round
        // must not pass for one of the current round.
        W.State.ServerLog.clear();
    }
};

// The empty subclasses add no behaviour. TEST_F takes the suite name from the class, so each group
// can be picked by its own name in a test filter.
class autohost_chat : public AutohostRoomTest
{
};
class autohost_votes : public AutohostRoomTest
{
};

// The launch runs the fake engine: its report, its mode and the script folder are private.
class autohost_launch : public AutohostRoomTest
{
protected:
    // SeatRoom runs twice on this path, first in MakeRoom and then in SeatReadyRoom. It does
    // nothing but assign fixed values, so the second pass changes nothing, and the ready battle
    // then replaces the unknown one.
    SpringLobbyWindow& MakeReadyRoom(bool bOnline = false)
    {
        SpringLobbyWindow& W = MakeRoom(bOnline);
        SeatReadyRoom(W);
        return W;
    }
    // Loops call this to bring a used window back to the start. Seating comes first because
    // SeatRoom puts the battle of unknown status in the list; in the other order it would
    // overwrite the ready one.
    void SeatReadyRoom(SpringLobbyWindow& W)
    {
        SeatRoom(W);
        OfferReadyBattle(W);
    }
    // Room 12's content is local and the start script goes to a private folder.
    void OfferReadyBattle(SpringLobbyWindow& W)
    {
        // The content must be in place before the battle is built, because the battle's sync
        // status is judged against it. With the maps cleared, the same helper yields MissingMap
        // instead of Ready.
        W.ContentDb = RoomContent();
        W.State.Battles = {RoomReadyBattle(W, 12, "HostBot")};
        EXPECT_EQ(W.State.Battles[0].SyncStatus, springlobby::BattleSyncStatus::Ready);
        fs::create_directories(Home / "scripts");
        // owner_all with replace sets exactly 0700, whatever the umask left on the folder when it
        // was created.
        fs::permissions(Home / "scripts", fs::perms::owner_all, fs::perm_options::replace);
        // The launch tests look for leftover start scripts by asking whether this folder is empty,
        // so nothing else may be put in it.
        W.Settings.ScriptDirectory = Home / "scripts";
        W.Settings.WorkingDirectory = Home.Path();
    }
    // This has to be the same path that ReportEnv gives to the fake engine below, or WaitForReport
    // would watch for a file that nobody writes.
    fs::path ReportPath() const { return fs::path(Home.Path()) / "engine-report"; }
    // Returns false if the report has not appeared by the time TickUntil gives up, so callers
    // assert on the result before they rely on the engine having started.
    bool WaitForReport()
    {
        return TickUntil([&] { return fs::exists(ReportPath()); });
    }
    // Call this before the launch, since a process receives its environment when it starts. The
    // previous setting is ended before the next one is made, so two never overlap on the same
    // variable.
    void EngineMode(const std::string& Mode)
    {
        ModeEnv.reset();
        ModeEnv.emplace("FAKE_ENGINE_MODE", Mode);
    }

    // Set while the fixture is being constructed, so the variable is there before SetUp and the
    // test body run, and it stays for as long as the fixture lives.
    tarvik_test::ScopedEnv ReportEnv{"FAKE_ENGINE_REPORT", (fs::path(Home.Path()) / "engine-report").string()};
    // Empty until EngineMode is called; a test that starts no engine can leave it so.
    std::optional<tarvik_test::ScopedEnv> ModeEnv;
};

// Alive: the process exists and is not a zombie waiting for its parent.
bool AutohostAlive(pid_t Pid)
{
    // A process that has been reaped has no such file, so the read fails and the answer is false.
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text;
    if (!std::getline(Stat, Text))
        return false;
    // The process name stands in parentheses and may itself hold spaces or a ")", so the state
    // letter is found from the last ")". In "42 (x) y) Z 1" that is index 8, and index 10 holds
    // the Z of a zombie, so the result is false. The length is checked before that index is read.
    const std::size_t Close = Text.rfind(')');
    return Close != std::string::npos && Close + 2 < Text.size() && Text[Close + 2] != 'Z';
}

// Takes one snapshot of /proc, so a process started during the walk may be missed; the caller
// polls until it sees enough members.
std::vector<pid_t> AutohostGroupMembers(pid_t Group)
{
    std::vector<pid_t> Members;
    for (const fs::directory_entry& Entry : fs::directory_iterator("/proc")) {
        // /proc also holds entries such as "self" and "meminfo". Only names made of digits are
        // process ids, and std::stol would throw on the others.
        const std::string Name = Entry.path().filename().string();
        if (Name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t Pid = static_cast<pid_t>(std::stol(Name));
        // A process that ended since the directory was read makes getpgid return -1, which equals
        // no real group id, so it drops out by itself.
        if (::getpgid(Pid) == Group)
            Members.push_back(Pid);
    }
    return Members;
}

} // namespace

// [SECTION] autohost_chat

TEST_F(autohost_chat, RefusedTeamEditsFromTheHostOnly)
{
    struct Case
    {
        const char* Text;
        bool Pending;  // a team edit waits for the host
        bool Refusal;  // read as the host refusing it
    };
    // The rows differ in wording, letter case and whether an edit waits. The second row is a
    // refusal with no edit waiting: it is still logged, but there is no earlier value to put back.
    // "Denied." alone and a plain mention of a team are not taken as refusals.
    const Case Cases[] = {
        {"Unable to set team: autobalance is on", true, true},
        {"Unable to set team: autobalance is on", false, true},
        {"Denied.", true, false},
        {"ally team change not allowed", true, true},
        {"You CANNOT CHANGE your player-id now!", true, true},
        {"team 3 is yours", true, false},
    };
    // "hostbot" must count as HostBot, because the sender is matched to the host without regard to
    // letter case.
    for (const char* Sender : {"HostBot", "hostbot", "mallory"}) {
        const bool bHost = std::string(Sender) != "mallory";
        for (const Case& C : Cases) {
            SpringLobbyWindow& W = MakeRoom();
            W.PendingTeamAllyEdit = C.Pending;
            // 4 and 5 differ from the seated team and ally team of 1, and from each other, so a
            // restore that swapped or skipped one of them would show.
            W.PendingTeamAllyPreviousTeam = 4;
            W.PendingTeamAllyPreviousAlly = 5;
            W.HandleBattleChat(RoomLine(Sender, C.Text));
            const bool bRefused = bHost && C.Refusal;
            EXPECT_EQ(Logged("team/ally edit rejected by host; local value restored"), bRefused) << Sender << ": " << C.Text;
            // The waiting edit ends only when the host refuses it. After "Denied." from HostBot it
            // is still waiting, and a refusal from mallory leaves it waiting too.
            EXPECT_EQ(W.PendingTeamAllyEdit, C.Pending && !bRefused) << Sender << ": " << C.Text;
            const bool bRestored = bRefused && C.Pending;
            EXPECT_EQ(W.LocalTeam, bRestored ? 4 : 1) << Sender << ": " << C.Text;
            EXPECT_EQ(W.LocalAllyTeam, bRestored ? 5 : 1) << Sender << ": " << C.Text;
            // The player's row in the participant list has to go back along with LocalTeam;
            // otherwise the next read of that row would bring the refused team back.
            EXPECT_EQ(W.State.BattleParticipants[1].Team, bRestored ? 4 : 1) << Sender << ": " << C.Text;
        }
    }
}

TEST_F(autohost_chat, ReconnectRepliesForBob)
{
    struct Case
    {
        const char* Text;
        bool Spectator;
        const char* Logged; // null: the reconnect keeps waiting
        bool Authorized;
        bool SpectatorStatusSent;
    };
    // The name in the reply must be ours: "[bob]" matches in another letter case, while "Rob",
    // "Alice" and an empty name do not. Among the spectator rows only "Adding user Bob" sends a
    // status line; being already in the game launches without one.
    const Case Cases[] = {
        {"Player Bob has already been added in game", true,
         "SPADS says you are already added in-game; launching locally with existing authorization", true, false},
        {"Player Bob has already been added in game", false, "SPADS reconnect authorized; launching locally", true, false},
        {"Adding user Bob", true, "SPADS reconnect authorized; launching locally", true, true},
        {"[bob] joined", false, "SPADS reconnect authorized; launching locally", true, false},
        {"Unable to add in-game player Bob", true, "SPADS reconnect rejected: Unable to add in-game player Bob", false,
         false},
        {"Adding user Rob", false, nullptr, false, false},
        {"Adding user Alice", true, nullptr, false, false},
        {"Player  has already been added in game", true, nullptr, false, false},
    };
    // One window serves all the rounds, so everything a reply can change has to be set again at
    // the top of the inner loop.
    SpringLobbyWindow& W = MakeRoom(true);
    for (const char* Sender : {"HostBot", "mallory"}) {
        const bool bHost = std::string(Sender) == "HostBot";
        for (const Case& C : Cases) {
            SeatRoom(W);
            // SeatRoom does not touch the reconnect fields, so a result left by the previous case
            // would otherwise carry over into this one.
            W.ReconnectLaunchAuthorized = false;
            W.PendingReconnectLaunch = true;
            W.PendingReconnectAsSpectator = C.Spectator;
            // A known colour is set because it is part of the status line expected further down.
            W.LocalColor = 0x00FF00;
            W.HandleBattleChat(RoomLine(Sender, C.Text));
            const bool bAnswered = bHost && C.Logged;
            EXPECT_EQ(W.PendingReconnectLaunch, !bAnswered) << Sender << ": " << C.Text;
            if (bAnswered) {
                EXPECT_TRUE(Logged(C.Logged)) << C.Text;
                EXPECT_FALSE(W.PendingReconnectAsSpectator) << C.Text;
                if (C.Authorized)
                    EXPECT_TRUE(Logged("launch blocked: battle is unknown")) << "the launch ran: " << C.Text;
            }
            // The launch used the authorization (one launch each), so none is left either way.
            EXPECT_FALSE(W.ReconnectLaunchAuthorized && !(bAnswered && C.Authorized)) << C.Text;
            // Sent() hands over the lines since its last call. Reading it in each round keeps one
            // case's status line from being counted in the next.
            const std::vector<std::string> Lines = Sent();
            if (bAnswered && C.SpectatorStatusSent)
                EXPECT_EQ(Lines, std::vector<std::string>{StatusLine(false, true, 1, 1, 0, 0x00FF00)}) << C.Text;
            else
                EXPECT_TRUE(Lines.empty()) << Sender << ": " << C.Text;
        }
    }
}

TEST_F(autohost_chat, BalanceResyncsFromAnyoneAutobalanceFromTheHostOnly)
{
    for (const char* Sender : {"HostBot", "mallory"}) {
        const bool bHost = std::string(Sender) == "HostBot";
        SpringLobbyWindow& W = MakeRoom();
        // The participant says team 6; a balance line makes us read it again.
        W.State.BattleParticipants[1].Team = 6;
        // LocalTeam is still 1 while the participant row says 6, so the 6 can only have come from
        // reading the row again. No team number stands in the chat line itself.
        W.HandleBattleChat(RoomLine(Sender, "* Bob ran !balance"));
        EXPECT_EQ(W.LocalTeam, 6) << Sender;
        W.State.BattleParticipants[1].Team = 7;
        W.HandleBattleChat(RoomLine(Sender, "Balancing according to skill"));
        EXPECT_EQ(W.LocalTeam, 7) << Sender;
        W.HandleBattleChat(RoomLine(Sender, "balancing teams")); // the raw test is case-exact
        W.State.BattleParticipants[1].Team = 8;
        // The row now says 8 while LocalTeam stays at 7. This difference is what proves that the
        // lower-case line caused no new read; the same line a moment ago found 7 on both sides.
        W.HandleBattleChat(RoomLine(Sender, "balancing teams"));
        EXPECT_EQ(W.LocalTeam, 7) << Sender;

        W.HandleBattleChat(RoomLine(Sender, "Autobalance is on"));
        EXPECT_EQ(W.BattleAutoBalanceEnabled, bHost) << Sender;
        // Set by hand for both senders, so that "off" has something to clear: the host's line
        // makes it false, and mallory's leaves it true.
        W.BattleAutoBalanceEnabled = true;
        W.HandleBattleChat(RoomLine(Sender, "Autobalance is off"));
        EXPECT_EQ(W.BattleAutoBalanceEnabled, !bHost) << Sender;
    }
    // Out of any room nobody is the host.
    SpringLobbyWindow& W = MakeRoom();
    // Battle 12 with HostBot as its host is still listed; it is the missing current room alone
    // that makes the line count for nothing.
    W.CurrentBattleID = -1;
    W.HandleBattleChat(RoomLine("HostBot", "Autobalance is on"));
    EXPECT_FALSE(W.BattleAutoBalanceEnabled);
}

// [SECTION] autohost_votes

TEST_F(autohost_votes, VotesOpenForTwoMinutesAndCloseOnTheEnd)
{
    SpringLobbyWindow& W = MakeRoom(true);
    W.HandleBattleChat(RoomLine("mallory", "Vote in progress: change map"));
    EXPECT_FALSE(W.IsVoteInProgress()) << "only the host opens votes";
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: change map"));
    EXPECT_TRUE(W.IsVoteInProgress());
    // The limit is tested on both sides: at 119999 ms the vote still shows, and at 120000 ms it
    // does not. IsVoteInProgress compares with the clock, so no tick is needed in between.
    gLobbyWinTicks += 119999;
    EXPECT_TRUE(W.IsVoteInProgress());
    gLobbyWinTicks += 1;
    EXPECT_FALSE(W.IsVoteInProgress()) << "shown for 120 s";
    EXPECT_TRUE(W.VoteInProgress) << "the flag itself stays";

    W.HandleBattleChat(RoomLine("HostBot", "Vote passed"));
    EXPECT_FALSE(W.VoteInProgress);
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: change map"));
    ASSERT_TRUE(W.IsVoteInProgress());

    // Answering hides the vote at once and starts the ten seconds in which further vote lines from
    // the host open nothing.
    W.SendVote(true);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SAYBATTLE !vote y"});
    EXPECT_TRUE(Logged("sent vote: yes"));
    EXPECT_FALSE(W.IsVoteInProgress());
    // The first line comes 9999 ms after our vote and is held back. Another 1001 ms makes 11000,
    // and the same line sent again then opens the vote.
    gLobbyWinTicks += 9999;
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: set maxunits 500"));
    EXPECT_FALSE(W.IsVoteInProgress()) << "suppressed for 10 s after our vote";
    gLobbyWinTicks += 1001;
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: set maxunits 500"));
    EXPECT_TRUE(W.IsVoteInProgress());

    // An end phrase clears the suppression too.
    W.SendVote(false);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SAYBATTLE !vote n"});
    // The clock has not moved since the second vote, so the new vote can only open because the end
    // phrase lifted the suppression.
    W.HandleBattleChat(RoomLine("HostBot", "Poll finished"));
    W.HandleBattleChat(RoomLine("HostBot", "New vote: kick mallory"));
    EXPECT_TRUE(W.IsVoteInProgress());

    // Our own line never opens a vote, even where we are the host.
    EXPECT_FALSE(W.HandleBattleVoteState(RoomLine("Bob", "vote y"), true));
    // Here the sender is both the room's host and the local player, and being the local player
    // wins: the line is ours, so it opens nothing.
    SpringLobbyWindow& Own = MakeRoom(false, "HostBot");
    Own.HandleBattleChat(RoomLine("HostBot", "vote y"));
    EXPECT_FALSE(Own.VoteInProgress);
}

TEST_F(autohost_votes, ALapsedVoteAsksForARedraw)
{
    tarvik_test::RecordingRend Rend;
    Root.pRend = &Rend;
    SpringLobbyWindow& W = MakeRoom();
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: change map"));
    // This tick and the one after it take up the redraws owed for opening the vote. The recorder
    // is then cleared, so that what follows comes from the lapse alone.
    W.BackgroundTick();
    gLobbyWinTicks += 100; // no status bar refresh in between
    W.BackgroundTick();
    Rend.Clear();
    // 100 + 119900 puts the clock at exactly 120000 ms after the vote opened, the first moment at
    // which it no longer shows.
    gLobbyWinTicks += 119900;
    W.BackgroundTick();
    EXPECT_FALSE(W.IsVoteInProgress());
    EXPECT_FALSE(Rend.CallsNamed("invalidateRectNDC").empty()) << "the room still shows the vote";
    Rend.Clear();
    // Another two minutes pass with the vote already gone. The lapse must ask for its redraw once,
    // not on each later tick.
    gLobbyWinTicks += 120000;
    W.BackgroundTick();
    EXPECT_TRUE(Rend.CallsNamed("invalidateRectNDC").empty()) << "nothing else changed";
    // Rend lives on this test's stack and ends before the fixture does, so the root must not keep
    // its address for the teardown.
    Root.pRend = nullptr;
}

TEST_F(autohost_votes, OptionLinesSetTheRoomsTagsOnce)
{
    SpringLobbyWindow& W = MakeRoom();
    // The tag is looked up afresh on each call, since the room's tags change between checks.
    // "(none)" tells a missing tag from one that is present but empty.
    const auto Tag = [&](const char* Key) {
        const auto& Tags = W.State.Battles[0].ScriptTags;
        const auto Found = Tags.find(Key);
        return Found == Tags.end() ? std::string("(none)") : Found->second;
    };
    W.HandleBattleChat(RoomLine("mallory", "Max units set to 9999"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "(none)");
    W.HandleBattleChat(RoomLine("HostBot", "Max units set to 2000"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "2000");
    ASSERT_EQ(W.Battles.Rows.size(), 1u) << "republished";
    // Emptying the published rows makes a republish visible: they fill again only if the next line
    // changed something.
    W.Battles.Rows.clear();
    W.HandleBattleChat(RoomLine("HostBot", "Max units set to 2000"));
    EXPECT_TRUE(W.Battles.Rows.empty()) << "no change, no republish";

    // Each number goes to the word before it, and the minus sign is kept, so energy becomes "-250"
    // and not "250".
    W.HandleBattleChat(RoomLine("HostBot", "Resources set: metal 1500, energy -250"));
    EXPECT_EQ(Tag("game/modoptions/startmetal"), "1500");
    EXPECT_EQ(Tag("game/modoptions/startenergy"), "-250");
    W.HandleBattleChat(RoomLine("HostBot", "* Starting energy and starting metal: 777"));
    EXPECT_EQ(Tag("game/modoptions/startenergy"), "777");
    EXPECT_EQ(Tag("game/modoptions/startmetal"), "777") << "one line may set several tags";

    // A proposal waits for the vote: the value arrives with the announcement.
    W.HandleBattleChat(RoomLine("HostBot", "Vote in progress: set maxunits 500"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "2000");
    // This line both ends the vote and names the new value, so the two readings of a chat line
    // must not shut each other out.
    W.HandleBattleChat(RoomLine("HostBot", "Vote passed, max units set to 500"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "500");

    W.HandleBattleChat(RoomLine("HostBot", "Preset changed to team"));
    EXPECT_TRUE(Logged("SPADS preset command observed; option values will update from host feedback/script tags"));

    // Outside data: a 10,000-digit number stays text, a lone "-" is a token, 1 MiB is read.
    const std::string Digits(10000, '7');
    W.HandleBattleChat(RoomLine("HostBot", "maxunits " + Digits));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), Digits);
    W.HandleBattleChat(RoomLine("HostBot", "maxunits - x"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "-");
    W.HandleBattleChat(RoomLine("HostBot", "startmetal " + std::string(std::size_t(1) << 20, '9')));
    EXPECT_EQ(Tag("game/modoptions/startmetal").size(), std::size_t(1) << 20);
    // Tag still reads the first listed battle, which is number 12, so the unchanged "-" shows that
    // the line for room 13 did not land there.
    W.CurrentBattleID = 13; // not listed: dropped
    W.HandleBattleChat(RoomLine("HostBot", "Max units set to 1"));
    EXPECT_EQ(Tag("game/modoptions/maxunits"), "-");
}

TEST_F(autohost_votes, TextHelpers)
{
    struct Balance
    {
        const char* Text;
        bool Enabled, Disabled;
    };
    // The list type is spelled out because nested braces in a range-for have no type of their own.
    // "balance is off" matches neither test, since the word auto is missing, and a refusal that
    // mentions autobalance counts as enabled.
    for (const Balance& C : std::initializer_list<Balance>{{"Autobalance is off", false, true},
                                                          {"Autobalance enabled", true, false},
                                                          {"autobalance disabled", false, true},
                                                          {"AUTO-BALANCING turned on", true, false},
                                                          {"balance is off", false, false},
                                                          {"autobalance: cannot change teams", true, false}}) {
        EXPECT_EQ(springlobby::LooksLikeAutobalanceEnabled(C.Text), C.Enabled) << C.Text;
        EXPECT_EQ(springlobby::LooksLikeAutobalanceDisabled(C.Text), C.Disabled) << C.Text;
    }
    for (const char* Value : {"1", "TRUE", " yes ", "On", "enabled"})
        EXPECT_TRUE(springlobby::IsTruthyScriptValue(Value)) << Value;
    for (const char* Value : {"0", "False", "NO", "off", "disabled"})
        EXPECT_TRUE(springlobby::IsFalsyScriptValue(Value)) << Value;
    // Neither test is the opposite of the other: an unknown word, an empty value or "2" is neither
    // true nor false, so callers have to handle a third outcome.
    for (const char* Value : {"", "2", "yes please", "nope"})
        EXPECT_FALSE(springlobby::IsTruthyScriptValue(Value) || springlobby::IsFalsyScriptValue(Value)) << Value;

    springlobby::BattleInfo B;
    // Keys match without regard to letter case. A null entry in the key list is allowed, and no
    // match gives an empty string, even for a battle without tags.
    B.ScriptTags = {{"GAME/MapOptions/Size", "large"}, {"game/other", "x"}};
    EXPECT_EQ(springlobby::FindScriptTagValue(B, {"game/mapoptions/size", "game/modoptions/size", "game/size"}), "large");
    EXPECT_EQ(springlobby::FindScriptTagValue(B, {"game/modoptions/size", nullptr}), "");
    EXPECT_EQ(springlobby::FindScriptTagValue(springlobby::BattleInfo{}, {"game/size"}), "");

    using Tokens = std::vector<std::string>;
    EXPECT_EQ(springlobby::ExtractIntegerTokens("metal 1500, energy -250"), (Tokens{"1500", "-250"}));
    // A minus belongs to the number only when no digit stands right before it: in "5-3" it
    // separates 5 from 3, while "*-5*" gives -5.
    EXPECT_EQ(springlobby::ExtractIntegerTokens("*-5* 5-3"), (Tokens{"-5", "5", "3"}));
    EXPECT_EQ(springlobby::ExtractIntegerTokens("a - b"), (Tokens{"-"}));
    EXPECT_TRUE(springlobby::ExtractIntegerTokens("").empty());

    struct Skill
    {
        const char* Text;
        bool Read;
        double Value;
    };
    for (const Skill& C : std::initializer_list<Skill>{
             {"[25.3]", true, 25.3}, {"~25", true, 25.0}, {"#33,", true, 33.0}, {" (:=18.5); ", true, 18.5},
             {"12 points", true, 12.0}, {"", false, 0.0}, {"[]", false, 0.0}, {"abc", false, 0.0},
             {"nan", false, 0.0}, {"-inf", false, 0.0}, {"1e999", false, 0.0}, {"-4", true, -4.0}}) {
        // -1.0 is a value no row expects, so it shows that a refused text leaves the output
        // untouched. Words such as "nan" and "-inf", and "1e999", which overflows a double, are
        // refused; a plain negative number is read.
        double Value = -1.0;
        EXPECT_EQ(springlobby::TryParseSkillValue(C.Text, Value), C.Read) << '"' << C.Text << '"';
        EXPECT_DOUBLE_EQ(Value, C.Read ? C.Value : -1.0) << '"' << C.Text << '"';
    }
}

TEST_F(autohost_votes, StartFeedbackConfirmsOrCancels)
{
    SpringLobbyWindow& W = MakeRoom();
    W.HandleBattleChat(RoomLine("HostBot", "Not enough players to start"));
    EXPECT_FALSE(LoggedPrefix("SPADS did not start the game: ")) << "nothing was asked for";
    // Only a start we asked for can be refused: the same line a moment earlier, with nothing
    // pending, left no message.
    W.PendingStartLaunch = true;
    W.HandleBattleChat(RoomLine("mallory", "Not enough players to start"));
    EXPECT_TRUE(W.PendingStartLaunch) << "another player cannot cancel a start";
    W.HandleBattleChat(RoomLine("HostBot", "Not enough players to start"));
    EXPECT_TRUE(Logged("SPADS did not start the game: Not enough players to start"));
    EXPECT_FALSE(W.PendingStartLaunch);

    // The refusal above cleared the pending start, so from here on the switch decides whether the
    // host's start line launches.
    W.AutoLaunchOnStart = false;
    W.HandleBattleChat(RoomLine("HostBot", "Starting game..."));
    EXPECT_FALSE(LoggedPrefix("auto-launch trigger from battle chat: "));
    W.AutoLaunchOnStart = true;
    W.HandleBattleChat(RoomLine("mallory", "Starting game..."));
    EXPECT_FALSE(LoggedPrefix("auto-launch trigger from battle chat: ")) << "another player cannot start our engine";
    W.HandleBattleChat(RoomLine("HostBot", "Starting game..."));
    EXPECT_TRUE(Logged("auto-launch trigger from battle chat: Starting game..."));
    EXPECT_TRUE(Logged("launch blocked: battle is unknown"));

    W.PendingStartLaunch = true;
    // The first flag marks Bob as in game. The launch is then skipped instead of blocked, and the
    // pending start is cleared all the same.
    W.State.Users.push_back({"Bob", "", true, false, 1});
    W.HandleBattleChat(RoomLine("HostBot", "Game starts!"));
    EXPECT_TRUE(Logged("launch skipped: local game already marked running"));
    EXPECT_FALSE(W.PendingStartLaunch);

    // A refusal longer than its 100 bytes is cut on a character and marked; one of exactly 100
    // bytes is said whole.
    const std::string Reason = "Not enough players to start: ";
    // Sixty characters of two bytes each, 120 bytes in all, so that a cut at an odd distance would
    // split one.
    const std::string Umlauts = [] {
        std::string Text;
        for (int i = 0; i < 60; ++i)
            Text += "\xc3\xbc";
        return Text;
    }();
    // Reason is 29 bytes. With 71 more it makes exactly 100 and stays whole; with 72 it is cut to
    // 97 bytes plus "...", again 100. In the last row 97 - 30 leaves 67 bytes, half a character
    // too many, so 66 are kept and the result is 99 bytes long.
    const struct
    {
        std::string Said, Logged;
    } Cuts[] = {
        {Reason + std::string(100 - Reason.size(), 'x'), Reason + std::string(100 - Reason.size(), 'x')},
        {Reason + std::string(101 - Reason.size(), 'y'), Reason + std::string(97 - Reason.size(), 'y') + "..."},
        // 30 bytes, then two-byte characters: 97 bytes would end inside one.
        {Reason + "z" + Umlauts, Reason + "z" + Umlauts.substr(0, 66) + "..."},
    };
    for (const auto& C : Cuts) {
        // The refusal clears the pending start, so it has to be set again for each length.
        W.PendingStartLaunch = true;
        W.HandleBattleChat(RoomLine("HostBot", C.Said));
        EXPECT_TRUE(Logged("SPADS did not start the game: " + C.Logged)) << C.Said;
    }
}

// [SECTION] autohost_launch

TEST_F(autohost_launch, MissingContentBlocksAndWritesNoScript)
{
    SpringLobbyWindow& W = MakeReadyRoom();
    // Taking the maps away comes before the battle is built again, so that its new status is
    // MissingMap.
    W.ContentDb.Maps.clear();
    W.State.Battles = {RoomReadyBattle(W, 12, "HostBot")};
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("launch blocked: battle is " + springlobby::SyncStatusText(springlobby::BattleSyncStatus::MissingMap)));
    EXPECT_TRUE(fs::is_empty(Home / "scripts"));
    EXPECT_EQ(W.RunningEnginePid, -1);
    W.CurrentBattleID = -1;
    W.State.Battles.clear();
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("no selected battle to launch"));

    // A launch that fails after the script was written takes the script (and its password)
    // away again: no engine will read it.
    W.State.Battles = {RoomReadyBattle(W, 12, "HostBot")};
    // The maps are still gone, so the status is set by hand to get past the first check. With no
    // engine in the list the launch then fails later, after the log line about the script
    // password.
    W.State.Battles[0].SyncStatus = springlobby::BattleSyncStatus::Ready;
    W.CurrentBattleID = 12;
    W.ContentDb.Engines.clear();
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("launch auth: using script password"));
    EXPECT_EQ(W.RunningEnginePid, -1);
    EXPECT_TRUE(fs::is_empty(Home / "scripts"));
}

TEST_F(autohost_launch, TheBattlesEngineVersionStartsNotTheDefaultOne)
{
    SpringLobbyWindow& W = MakeReadyRoom();
    const fs::path Default = fs::path(Home.Path()) / "engine" / "106.0" / "spring";
    fs::create_directories(Default.parent_path());
    // The second engine is a copy of the same program under another path, so both behave alike and
    // the path in the report tells which one ran.
    fs::copy_file(tarvik_test::BuildPath("fake_engine"), Default);
    W.ContentDb.Engines.push_back({"106.0", Default, springlobby::EnginePlatform::Linux});
    W.SetDefaultEngineExecutable(1);
    ASSERT_EQ(W.Settings.EngineExecutable, Default.string());
    W.ReevaluateBattles();
    EngineMode("exit:0");
    W.LaunchSelectedBattle();
    ASSERT_TRUE(WaitForReport());
    // The newline in the search text makes the whole argument match, not just a path that begins
    // the same way.
    EXPECT_NE(tarvik_test::ReadFile(ReportPath()).find("arg=" + std::string(tarvik_test::BuildPath("fake_engine")) + "\n"),
              std::string::npos)
        << "the battle asks for 105.1.1";
    // The window has to notice the end of this engine first; a launch while one is still tracked
    // is refused for that reason, not for the missing version.
    ASSERT_TRUE(TickUntil([&] { return W.RunningEnginePid == -1; }));

    // A version no local engine has: the row names it and the start is refused with it.
    fs::remove(ReportPath());
    W.State.Battles[0].EngineVersion = "104.0";
    W.ReevaluateBattles();
    const springlobby::BattleInfo& Row = W.Battles.Rows.at(0);
    EXPECT_FALSE(Row.HasEngine);
    EXPECT_EQ(Row.MissingItems, std::vector<std::string>{"engine: 104.0"});
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("launch blocked: battle is missing engine 104.0"));
    // The old report was removed above, so finding one here would mean that an engine had started
    // after all.
    EXPECT_FALSE(fs::exists(ReportPath()));
    EXPECT_EQ(W.RunningEnginePid, -1);
}

namespace {

// The count lives outside the function because it has to last from one call to the next; the test
// sets it to 0 before each case.
int gFillCalls = 0;
ssize_t InterruptedTwiceThenBytes(void* Buffer, std::size_t Length, unsigned int)
{
    if (++gFillCalls <= 2) {
        errno = EINTR;
        return -1;
    }
    // Serves requests of up to 4 bytes. The start is 4 - Length, so a caller that asks for the
    // rest after a short read gets the bytes that follow: with 2 left it receives be ef.
    const unsigned char Bytes[4] = {0xde, 0xad, 0xbe, 0xef};
    const std::size_t Given = std::min<std::size_t>(Length, 4);
    std::memcpy(Buffer, Bytes + (4 - Length), Given);
    return static_cast<ssize_t>(Given);
}
ssize_t NoGetrandom(void*, std::size_t, unsigned int)
{
    // ENOSYS is the error of a kernel without the call. Unlike EINTR it will not go away, so
    // trying again is pointless and the device is next.
    errno = ENOSYS;
    return -1;
}
ssize_t NoBytes(void*, std::size_t, unsigned int)
{
    // Zero is neither an error nor progress. A caller that simply asked again would never finish.
    return 0;
}

} // namespace

TEST_F(autohost_launch, TheScriptPasswordComesFromGetrandomElseTheDevice)
{
    const fs::path Device = fs::path(Home.Path()) / "random";
    // An ordinary file takes the place of the random device. It holds five bytes, and the expected
    // "01020304" shows that four are used, two hex digits for each.
    std::ofstream(Device, std::ios::binary) << std::string("\x01\x02\x03\x04\x05", 5);
    const std::string Missing = (fs::path(Home.Path()) / "missing").string();
    const struct
    {
        const char* What;
        SpringLobbyWindow::RandomFill Fill;
        std::string Device;
        std::string Password;
    } Cases[] = {
        {"interrupted getrandom is retried", &InterruptedTwiceThenBytes, Missing, "deadbeef"},
        {"no getrandom: the device", &NoGetrandom, Device.string(), "01020304"},
        {"getrandom gives nothing: the device", &NoBytes, Device.string(), "01020304"},
        {"neither", &NoGetrandom, Missing, ""},
    };
    for (const auto& C : Cases) {
        gFillCalls = 0;
        EXPECT_EQ(SpringLobbyWindow::GenerateScriptPassword(C.Fill, C.Device.c_str()), C.Password) << C.What;
    }
    // With the real sources the value cannot be known, so only its form is checked: 4 bytes give 8
    // lower-case hex digits.
    const std::string Real = SpringLobbyWindow::GenerateScriptPassword();
    EXPECT_EQ(Real.size(), 8u);
    EXPECT_EQ(Real.find_first_not_of("0123456789abcdef"), std::string::npos) << Real;

    // A join without random bytes: no "00000000" for the host, and no launch without it.
    SpringLobbyWindow& W = MakeOnline();
    // The room is not seated here, since this test has to go through the join itself; the battle
    // is merely on offer.
    OfferReadyBattle(W);
    // Both sources have to be replaced before the join, because that is where the password is
    // made.
    W.ScriptPasswordRandom = &NoGetrandom;
    W.ScriptPasswordDevice = Missing.c_str();
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    EXPECT_TRUE(Logged("script password: no random bytes from getrandom or " + Missing));
    for (const std::string& Line : Sent())
        EXPECT_EQ(Line.find("00000000"), std::string::npos) << Line;
    // The server's answer puts us in the room even though no password could be made, so the launch
    // has to check for one itself.
    W.ApplyProtocolLine("JOINBATTLE 12 0");
    ASSERT_EQ(W.CurrentBattleID, 12);
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("launch blocked: no script password could be made for this room"));
    EXPECT_TRUE(fs::is_empty(Home / "scripts"));
    EXPECT_EQ(W.RunningEnginePid, -1);
}

TEST_F(autohost_launch, StartAndJoinAsRequests)
{
    SpringLobbyWindow& W = MakeReadyRoom(true);
    W.StartOrLaunchBattle();
    EXPECT_EQ(Sent(), std::vector<std::string>{"SAYBATTLE !start"});
    EXPECT_TRUE(W.PendingStartLaunch);
    EXPECT_TRUE(Logged("requested SPADS !start; waiting for start confirmation before launching"));
    EXPECT_EQ(W.RunningEnginePid, -1) << "nothing launches before the host confirms";

    // The host is in game: a request to join the running game instead.
    W.State.Users = {{"HostBot", "", true, false, 0}, {"Bob", "", false, false, 0}};
    // The number after "#" is one higher than LocalTeam: team 1 asks for "#2" and team 2 for "#3".
    // Each request first sends our status, so the host sees the team or spectator choice before
    // the command.
    W.ReconnectRunningBattle(false);
    W.LocalTeam = 2;
    W.ReconnectRunningBattle(false);
    W.ReconnectRunningBattle(true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{StatusLine(false, false, 1, 1, 0, -1, 1), "SAYBATTLE !joinAs #2",
                                                StatusLine(false, false, 2, 1, 0, -1, 1), "SAYBATTLE !joinAs #3",
                                                StatusLine(false, true, 2, 1, 0, -1, 1), "SAYBATTLE !joinAs spec"}));
    EXPECT_TRUE(Logged("requested SPADS reconnect as spec; waiting for authorization response"));
    EXPECT_TRUE(W.PendingReconnectLaunch);
    // The clock counts milliseconds and the deadline is in seconds, so the answer is awaited until
    // 8 s after the request.
    EXPECT_DOUBLE_EQ(W.PendingReconnectLaunchAtSeconds, gLobbyWinTicks * 0.001 + 8.0);
    // The settings are read back from storage, which shows that the last choice, spectator, was
    // saved and not merely held in the window.
    EXPECT_TRUE(springlobby::Settings::LoadDefaults().LastSpectator);

    W.State.Users[1].InGame = true;
    W.StartOrLaunchBattle();
    EXPECT_TRUE(Logged("launch skipped: local game already marked running"));
    W.CurrentBattleID = -1;
    W.ReconnectRunningBattle(false);
    EXPECT_TRUE(Logged("reconnect blocked: not in a battle room"));
    W.CurrentBattleID = 12;
    W.State.Users[0].InGame = false;
    W.ReconnectRunningBattle(false);
    EXPECT_TRUE(Logged("reconnect blocked: battle is not running; use Start/Launch"));
}

TEST_F(autohost_launch, UnansweredReconnectsFallBackAfterEightSeconds)
{
    // The engine has to keep running, or its process id might be gone again before the test looks
    // at it.
    EngineMode("sleep");
    SpringLobbyWindow& W = MakeReadyRoom(true);
    for (const bool bSpectator : {false, true}) {
        SeatReadyRoom(W);
        W.State.Users = {{"HostBot", "", true, false, 0}};
        W.ReconnectRunningBattle(bSpectator);
        // One millisecond short of the deadline nothing may happen; the next one completes the 8
        // s. The fallback runs from BackgroundTick, so moving the clock alone would not trigger
        // it.
        gLobbyWinTicks += 7999;
        W.BackgroundTick();
        EXPECT_TRUE(W.PendingReconnectLaunch);
        gLobbyWinTicks += 1;
        W.BackgroundTick();
        EXPECT_FALSE(W.PendingReconnectLaunch);
        EXPECT_FALSE(W.PendingReconnectAsSpectator);
        // Without an answer the two roles part: a spectator launches anyway, while a player needs
        // the host's permission and gives up.
        if (bSpectator) {
            EXPECT_TRUE(Logged("no explicit SPADS reconnect response; launching spectator locally"));
            EXPECT_GT(W.RunningEnginePid, 0) << "the spectator launches";
        } else {
            EXPECT_TRUE(Logged("reconnect launch cancelled: no SPADS authorization response received"));
            EXPECT_EQ(W.RunningEnginePid, -1);
        }
        // Throws away the request lines of this round.
        Sent();
        W.StopRunningEngine();
    }
}

TEST_F(autohost_launch, EngineEndsAreLoggedTheScriptRemovedAndWeUnready)
{
    struct Case
    {
        const char* Mode;
        const char* Ending;
    };
    SpringLobbyWindow& W = MakeReadyRoom(true);
    for (const Case& C : {Case{"exit:3", " exited code 3"}, Case{"signal:9", " exited signal 9"}}) {
        EngineMode(C.Mode);
        SeatReadyRoom(W);
        // SeatRoom leaves the ready flag alone, so it is set after seating; otherwise the second
        // round would start unready and prove nothing.
        W.LocalReady = true;
        W.Settings.UnreadyOnGameEnd = true;
        W.LaunchSelectedBattle();
        ASSERT_GT(W.RunningEnginePid, 0) << C.Mode;
        // The id and the script path are copied now, because the window stops tracking the engine
        // once it has ended.
        const int Pid = W.RunningEnginePid;
        const fs::path Script = W.RunningEngineScript;
        EXPECT_TRUE(Logged("launch auth: using script password"));
        // The end of the engine is noticed during ticks, so the test ticks until the tracked id is
        // gone before it reads the log.
        ASSERT_TRUE(TickUntil([&] { return W.RunningEnginePid == -1; })) << C.Mode;
        EXPECT_TRUE(Logged("engine process " + std::to_string(Pid) + C.Ending)) << C.Mode;
        EXPECT_TRUE(Logged("game ended; setting local state to unready"));
        EXPECT_FALSE(W.LocalReady);
        EXPECT_FALSE(fs::exists(Script)) << "the start script is gone with its engine";
        EXPECT_EQ(Sent(), std::vector<std::string>{StatusLine(false, false, 1, 1, 0, -1, 1)}) << "ready cleared, synced";
    }
}

TEST_F(autohost_launch, StopLeavesNeitherTheEngineNorItsChild)
{
    EngineMode("ignore-term grandchild");
    SpringLobbyWindow& W = MakeReadyRoom();
    W.LaunchSelectedBattle();
    ASSERT_GT(W.RunningEnginePid, 0);
    const pid_t Pid = W.RunningEnginePid;
    ASSERT_TRUE(WaitForReport()); // SIGTERM is ignored from here on
    std::vector<pid_t> Group;
    // The child appears some time after its parent, so the group is polled until it has two
    // members. Searching by the engine's own id works because the launch makes the engine the
    // leader of its process group.
    ASSERT_TRUE(TickUntil([&] {
        Group = AutohostGroupMembers(Pid);
        return Group.size() >= 2;
    })) << "the engine's child";

    // A second launch while one runs is refused and writes nothing.
    const fs::path Script = W.RunningEngineScript;
    // An unchanged write time, together with a single password line in the log, shows that the
    // refused launch did not touch the running engine's script.
    const auto Written = fs::last_write_time(Script);
    W.LaunchSelectedBattle();
    EXPECT_TRUE(Logged("launch skipped: engine already running (pid " + std::to_string(Pid) + ")"));
    EXPECT_EQ(LogCount("launch auth: using script password"), 1);
    EXPECT_EQ(fs::last_write_time(Script), Written);
    EXPECT_EQ(W.RunningEnginePid, Pid);

    // The engine ignores SIGTERM, so the stop cannot rely on that signal alone, and it has to
    // reach the whole group for the child to end as well.
    W.StopRunningEngine();
    EXPECT_EQ(W.RunningEnginePid, -1);
    for (const pid_t Member : Group)
        EXPECT_FALSE(AutohostAlive(Member)) << Member;
    int Status = 0;
    // With WNOHANG, waitpid gives 0 for a running child and its id for one that ended but was not
    // collected. -1 means it is no longer our child, so it was collected already.
    EXPECT_EQ(::waitpid(Pid, &Status, WNOHANG), -1) << "the engine was reaped";
    EXPECT_FALSE(fs::exists(Script));
}

TEST_F(autohost_launch, AutoLaunchOnlyForTheHostsGameStart)
{
    EngineMode("sleep");
    SpringLobbyWindow& W = MakeReadyRoom();
    W.TryAutoLaunchWhenHostStarts("mallory");
    W.TryAutoLaunchWhenHostStarts("Bob");
    EXPECT_EQ(W.RunningEnginePid, -1) << "another user's and our own game start";
    W.AutoLaunchOnStart = false;
    W.TryAutoLaunchWhenHostStarts("HostBot");
    EXPECT_EQ(W.RunningEnginePid, -1);
    W.AutoLaunchOnStart = true;
    // The name also matches with an underscore and other letter case, so "host_bot" counts as
    // HostBot.
    W.TryAutoLaunchWhenHostStarts("host_bot");
    EXPECT_TRUE(Logged("host entered game; auto-launching local client"));
    ASSERT_GT(W.RunningEnginePid, 0);
    const int Pid = W.RunningEnginePid;
    // The host's second game start finds an engine already tracked, so neither the log line nor
    // the process id may change.
    W.TryAutoLaunchWhenHostStarts("HostBot");
    EXPECT_EQ(LogCount("host entered game; auto-launching local client"), 1) << "never with an engine tracked";
    EXPECT_EQ(W.RunningEnginePid, Pid);
    W.StopRunningEngine();

    // Our own room: our game start is no trigger.
    W.State.Battles[0].Host = "Bob";
    W.TryAutoLaunchWhenHostStarts("Bob");
    EXPECT_EQ(W.RunningEnginePid, -1);
    W.State.Battles[0].Host = "HostBot";
    // The host and the switch are both right here; the battle's status alone holds the launch
    // back, and the message names what is missing.
    W.State.Battles[0].SyncStatus = springlobby::BattleSyncStatus::MissingGame;
    W.TryAutoLaunchWhenHostStarts("HostBot");
    EXPECT_TRUE(Logged("host entered game; auto-launch deferred because battle is missing game"));
    EXPECT_EQ(W.RunningEnginePid, -1);
}

TEST_F(autohost_launch, SwitchesAndTheDefaultEngine)
{
    SpringLobbyWindow& W = MakeReadyRoom();
    // The starting value is read instead of assumed, so the test holds whichever way the switch
    // stands by default.
    const bool Auto = W.AutoLaunchOnStart;
    W.ToggleAutoLaunchOnStart();
    EXPECT_EQ(W.AutoLaunchOnStart, !Auto);
    EXPECT_EQ(springlobby::Settings::LoadDefaults().AutoLaunchOnStart, !Auto);
    const bool Unready = W.Settings.UnreadyOnGameEnd;
    W.ToggleUnreadyOnGameEnd();
    EXPECT_EQ(springlobby::Settings::LoadDefaults().UnreadyOnGameEnd, !Unready);
    EXPECT_TRUE(Logged(std::string("unready on game end ") + (Unready ? "disabled" : "enabled")));

    // This makes two rows, so index 5 is out of range and index 1 is a real row of the wrong
    // platform. The two refusals log different messages.
    W.ContentDb.Engines.push_back({"99", "/engines/spring.exe", springlobby::EnginePlatform::Windows});
    W.SetDefaultEngineExecutable(5);
    EXPECT_TRUE(Logged("engine selection blocked: invalid engine row"));
    W.SetDefaultEngineExecutable(1);
    EXPECT_TRUE(Logged("engine selection blocked: " + springlobby::EnginePlatformText(springlobby::EnginePlatform::Windows)
                       + " engine is not valid for this build"));
    // A good row still works after two refused ones, and the choice reaches both the window's
    // settings and the stored ones.
    W.SetDefaultEngineExecutable(0);
    EXPECT_EQ(W.Settings.EngineExecutable, tarvik_test::BuildPath("fake_engine"));
    EXPECT_EQ(springlobby::Settings::LoadDefaults().EngineExecutable, tarvik_test::BuildPath("fake_engine"));
}
