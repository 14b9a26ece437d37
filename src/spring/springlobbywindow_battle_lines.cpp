// SpringLobbyWindow: the received lines about battles. The battle list with rehost detection
// and the rejoin of the target host's new room; room membership; battle statuses, the host's
// team and ally moves; start boxes and script tags.
//
// Battle ids are server data: -1 is also the window's "no room", so an id that does not parse
// (or is negative) never stands for the local room.
#include <algorithm>

#include "spring/battle_rejoin.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"

namespace {

// A0, A1, ... as the protocol words give them; empty past the end.
const std::string& BattleLineArg(const springlobby::LobbyMessage& Msg, std::size_t Index)
{
    // A function static, so the reference handed back for an index past the end outlives the call;
    // callers bind the result to a const reference.
    static const std::string kNone;
    return Index < Msg.Args.size() ? Msg.Args[Index] : kNone;
}

// Fallback covers both a missing word and one that does not parse. On failure Value is dropped, so
// whatever the parser may have left in it never reaches the caller.
int BattleLineInt(const springlobby::LobbyMessage& Msg, std::size_t Index, int Fallback)
{
    int Value = Fallback;
    if (Index >= Msg.Args.size() || !springlobby::ParseLobbyInt(Msg.Args[Index], Value))
        return Fallback;
    return Value;
}

// Name has the identity Key; an empty key (a name of punctuation only) names only itself.
bool BattleSameUser(const std::string& Name, const std::string& Key, const std::string& Raw)
{
    // Key has to be the normalized form of Raw. Callers compute it once before their loops, so
    // only Name varies from one test to the next.
    return Key.empty() ? Name == Raw : springlobby::LobbyIdentityEquals(Name, Key);
}

// The same message goes to two places, the chat model and the lobby state's channel messages, so
// both carry the room's system lines.
void BattlePostToRoom(springlobby::LobbyState& State, springlobby::ChatModel& Chat, const std::string& Text)
{
    springlobby::ChatMessage Message;
    Message.Channel = "battle";
    Message.Sender = "system";
    Message.Text = Text;
    Message.IsServer = true;
    Message.Timestamp = springlobby::LobbyTimestampNow();
    Chat.AddMessage(Message);
    springlobby::AddChannelMessage(State, Message);
}

// The status word's fields (bit 0, 18-21 and 28-31 carry nothing the lobby shows).
void BattleApplyStatusWord(springlobby::BattleParticipant& P, std::uint32_t Word)
{
    // Worked example: 0x400446 has bits 1, 2, 6, 10 and 22 set. That gives Ready true, Team 1,
    // AllyTeam 1, not a spectator, Bonus 0, SyncStatus 1 and Side 0.
    P.Ready = (Word >> 1) & 1u;
    P.Team = static_cast<int>((Word >> 2) & 15u);
    P.AllyTeam = static_cast<int>((Word >> 6) & 15u);
    // The bit is inverted: set means player. A word of 0, which is also what an unreadable status
    // falls back to, therefore yields a spectator who is not ready.
    P.IsSpectator = ((Word >> 10) & 1u) == 0;
    P.Bonus = static_cast<int>((Word >> 11) & 127u);
    P.SyncStatus = static_cast<int>((Word >> 22) & 3u);
    P.Side = static_cast<int>((Word >> 24) & 15u);
}

springlobby::BattleParticipant BattleFreshParticipant(const std::string& Name)
{
    springlobby::BattleParticipant P;
    P.Name = Name;
    // 0 is a real team, ally team and side, so -1 has to stand for "not told yet" until a status
    // word fills these in.
    P.Team = -1;
    P.AllyTeam = -1;
    P.Side = -1;
    P.Rank = -1;
    return P;
}

bool BattleEndsWith(const std::string& Text, const char* Suffix)
{
    const std::size_t Length = std::char_traits<char>::length(Suffix);
    // The length test must come first: with a shorter Text the unsigned subtraction would wrap to
    // a huge offset.
    return Text.size() >= Length && Text.compare(Text.size() - Length, Length, Suffix) == 0;
}

} // namespace

// [SECTION] Battle list

void SpringLobbyWindow::HandleBattleOpenedLine(const springlobby::LobbyMessage& Msg)
{
    const springlobby::BattleInfo Battle =
        SyncManager.EvaluateBattle(springlobby::LobbyProtocol::ParseBattle(Msg), ContentDb);
    const int Id = Battle.BattleID;
    const std::string HostKey = springlobby::NormalizeLobbyIdentity(Battle.Host);

    // A host has one room: a new announcement of the same host replaces its older battle.
    std::vector<int> ReplacedIDs;
    // A battle is replaced by equal id or by equal host identity, and its id is noted as it goes.
    // Example: with 12 listed for a host, an announcement of 15 by that host erases 12 and leaves
    // ReplacedIDs holding 12. A host whose name normalizes to nothing is matched by id only.
    std::erase_if(State.Battles, [&](const springlobby::BattleInfo& B) {
        const bool bReplaced = (Id >= 0 && B.BattleID == Id)
                               || (!HostKey.empty() && springlobby::LobbyIdentityEquals(B.Host, HostKey));
        if (bReplaced)
            ReplacedIDs.push_back(B.BattleID);
        return bReplaced;
    });
    springlobby::UpsertBattle(State, Battle);

    if (Id >= 0 && !Battle.Host.empty()) {
        if (!HostKey.empty())
            UserBattleIDs.EraseIf([&](const std::string& User, int) {
                return User != Battle.Host && springlobby::LobbyIdentityEquals(User, HostKey);
            });
        UserBattleIDs.Set(Battle.Host, Id);
    }
    bool bRehosted = false;
    for (const int Old : ReplacedIDs) {
        // The same id announced again is an update, not a rehost: its recorded members stay and no
        // rehost message is posted. For other replaced ids the members are forgotten, since that
        // room is gone from the list.
        if (Old == Id)
            continue;
        // A replaced entry without a valid id does not count as a former room, so it cannot
        // trigger the rehost message by itself.
        bRehosted = bRehosted || Old >= 0;
        UserBattleIDs.EraseIf([&](const std::string&, int BattleID) { return BattleID == Old; });
    }
    if (Id < 0)
        RepublishBattleList();
    else
        RefreshBattleCounts(Id);

    // Turns a target remembered as a battle id into one remembered by host, which still holds when
    // the host opens a room under another id. Clearing the old id makes this a one-time step. It
    // stands before the rejoin check so that a target restored here can be acted on for this same
    // line.
    if (!RejoinTarget.Enabled && Id >= 0 && Id == LegacyRestoreBattleID && !Battle.Host.empty()) {
        RejoinTarget.Restore(Battle.Host);
        LegacyRestoreBattleID = -1;
        AddLog("migrated the last room target to host " + Battle.Host);
    }

    // Skipped when we are already in this room or already joining it, so a repeated announcement
    // does not send a second join.
    if (RejoinTarget.Enabled && Id >= 0 && Id != CurrentBattleID && Id != DesiredBattleID) {
        const std::string TargetKey = springlobby::NormalizeLobbyIdentity(RejoinTarget.HostName);
        if (!TargetKey.empty() && TargetKey == HostKey) {
            if (bRehosted)
                BattlePostToRoom(State, Chat, "battle rehosted by " + Battle.Host + "; auto rejoining");
            for (springlobby::BattleInfo& Listed : State.Battles)
                if (Listed.BattleID == Id) {
                    // Passes the stored list entry rather than the local copy. The loop ends right
                    // after the call, so it does not go on iterating a list that the join might
                    // touch.
                    JoinBattle(Listed, true);
                    break;
                }
        }
    }
}

void SpringLobbyWindow::HandleBattleClosedLine(const springlobby::LobbyMessage& Msg)
{
    const int Id = BattleLineInt(Msg, 0, -1);
    // Names are gathered first because removeTrackedUser erases from UserBattleIDs, which must not
    // happen while that container is being iterated.
    std::vector<std::string> Members;
    for (const auto& [User, BattleID] : UserBattleIDs)
        if (BattleID == Id)
            Members.push_back(User);
    for (const std::string& User : Members)
        removeTrackedUser(User, Id);

    // A join still waiting for its answer counts as well as a room we sit in. The Id test is
    // needed because both members hold -1 when there is no room. RejoinTarget is left as it is, so
    // HandleBattleOpenedLine can join the host's next room.
    if (Id >= 0 && (Id == CurrentBattleID || Id == DesiredBattleID)) {
        RoomStateStale = false;
        CurrentBattleID = -1;
        DesiredBattleID = -1;
        State.BattleParticipants.clear();
        StartBoxes.clear();
        BattleAutoBalanceEnabled = false;
        PendingTeamAllyEdit = false;
        if (RejoinTarget.Enabled)
            AddLog("room closed; waiting for " + RejoinTarget.HostName + " to rehost");
    }
    std::erase_if(State.Battles, [&](const springlobby::BattleInfo& B) { return B.BattleID == Id; });
    RepublishBattleList();
}

void SpringLobbyWindow::HandleUpdateBattleInfoLine(const springlobby::LobbyMessage& Msg)
{
    const int Id = BattleLineInt(Msg, 0, -1);
    for (springlobby::BattleInfo& Battle : State.Battles) {
        if (Battle.BattleID != Id)
            continue;
        // An unreadable count keeps the previous one instead of dropping to zero.
        Battle.SpectatorCount = BattleLineInt(Msg, 1, Battle.SpectatorCount);
        Battle.Locked = BattleLineArg(Msg, 2) != "0";
        Battle.MapHash = BattleLineArg(Msg, 3);
        // Map names may contain spaces, which split them into several words. Words 4, 5 and 6
        // reading "Some", "Dry" and "Map" become "Some Dry Map"; with no such word the name is
        // empty.
        std::string Map;
        for (std::size_t i = 4; i < Msg.Args.size(); ++i)
            Map += (i > 4 ? " " : "") + Msg.Args[i];
        Battle.MapName = std::move(Map);
        // The map and its hash have just changed, so the earlier evaluation against the local
        // content no longer applies. The result goes back into the same list slot.
        Battle = SyncManager.EvaluateBattle(std::move(Battle), ContentDb);
        break;
    }
    RepublishBattleList();
}

// [SECTION] Room membership

void SpringLobbyWindow::HandleJoinBattleLine(const springlobby::LobbyMessage& Msg)
{
    // An id that does not parse keeps the current room. This is set first because the lookup, the
    // saved password test and the participant rebuild below work on CurrentBattleID.
    CurrentBattleID = BattleLineInt(Msg, 0, CurrentBattleID);
    const std::string& Password = BattleLineArg(Msg, 1);
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    if (CurrentBattleID >= 0 && !LocalName.empty())
        UserBattleIDs.Set(LocalName, CurrentBattleID);
    DesiredBattleID = -1;
    RememberJoinedBattle(CurrentBattleID);

    // The join password the server names is the room's; we keep it and never send it back.
    const bool bJoinPassword = !Password.empty() && Password != "*";
    // Returns a pointer into State.Battles, or null when the room is not listed. Use it before
    // anything changes that list; here each use ends before the republish.
    const auto Listed = [&]() -> springlobby::BattleInfo* {
        for (springlobby::BattleInfo& B : State.Battles)
            if (B.BattleID == CurrentBattleID)
                return &B;
        return nullptr;
    };
    // The saved script password belongs to one battle id. If 31 was saved and we join 40, it is
    // not applied, and only a join password from this line is stored.
    if (Settings.LastBattleID == CurrentBattleID && !Settings.LastScriptPassword.empty()) {
        if (springlobby::BattleInfo* Battle = Listed()) {
            if (bJoinPassword)
                Battle->JoinPassword = Password;
            Battle->ScriptPassword = Settings.LastScriptPassword;
        }
        RepublishBattleList();
    } else if (bJoinPassword) {
        if (springlobby::BattleInfo* Battle = Listed())
            Battle->JoinPassword = Password;
        RepublishBattleList();
    }

    // Emptied before the rebuild below, so no participant or start box of the previous room
    // carries over.
    State.BattleParticipants.clear();
    StartBoxes.clear();
    RoomStateStale = false;
    BattleAutoBalanceEnabled = false;
    PendingTeamAllyEdit = false;
    RebuildCurrentBattleParticipants();
    // Makes the next status request answer with the saved ready and spectator choices; see
    // HandleRequestBattleStatusLine.
    PendingPreferredBattleStatus = true;
    LocalReady = Settings.LastReady;
    LocalSpectator = Settings.LastSpectator;
    ActiveTab = 4;
    SetActiveLoginField(LoginField::Chat);
    AddLog("joined battle room " + BattleLineArg(Msg, 0));
}

void SpringLobbyWindow::HandleJoinedBattleLine(const springlobby::LobbyMessage& Msg)
{
    int Id = -1;
    // The line needs at least two words, id and user. Only the third, the script password, is
    // optional and goes through BattleLineArg.
    if (!springlobby::ParseLobbyInt(Msg.Args[0], Id) || Id < 0)
        return;
    const std::string& User = Msg.Args[1];
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    UserBattleIDs.Set(User, Id);

    if (!LocalName.empty() && User == LocalName) {
        // While a join to one room is pending, a confirmation for another does not move us. With
        // DesiredBattleID 7, a line for 5 leaves CurrentBattleID alone, while a line for 7
        // completes the join.
        if (DesiredBattleID < 0 || DesiredBattleID == Id) {
            CurrentBattleID = Id;
            DesiredBattleID = -1;
            RoomStateStale = false;
            RememberJoinedBattle(Id);
            RebuildCurrentBattleParticipants();
            ActiveTab = 4;
            SetActiveLoginField(LoginField::Chat);
        }
        if (const std::string& ScriptPassword = BattleLineArg(Msg, 2); !ScriptPassword.empty()) {
            // Id and password are saved as a pair, because HandleJoinBattleLine restores the
            // password only when the id matches.
            Settings.LastBattleID = Id;
            Settings.LastScriptPassword = ScriptPassword;
            Settings.Save();
            for (springlobby::BattleInfo& B : State.Battles)
                if (B.BattleID == Id) {
                    B.ScriptPassword = ScriptPassword;
                    break;
                }
            RepublishBattleList();
            AddLog("server-confirmed script password received for battle " + std::to_string(Id));
        }
    }
    // Tested after the local user's block, which may just have made Id the current room; our own
    // entry is then added too.
    if (Id == CurrentBattleID) {
        springlobby::BattleParticipant Fresh = BattleFreshParticipant(User);
        Fresh.Rank = springlobby::FindUserRank(State, User);
        springlobby::UpsertBattleParticipant(State, Fresh);
        // A status or skill received before this join is kept in KnownBattleStatuses. It is
        // applied over the blank entry, with the rank looked up anew, so that earlier data is not
        // lost.
        if (const auto Known = KnownBattleStatuses.find(User); Known != KnownBattleStatuses.end()) {
            Known->second.Rank = Fresh.Rank;
            springlobby::UpsertBattleParticipant(State, Known->second);
        }
    }
    RefreshBattleCounts(Id);
}

void SpringLobbyWindow::HandleLeftBattleLine(const springlobby::LobbyMessage& Msg)
{
    const int Id = BattleLineInt(Msg, 0, -1);
    if (Id < 0)
        return; // -1 would mean every battle to removeTrackedUser
    const std::string User = Msg.Args[1];
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    const bool bLocal = !LocalName.empty() && User == LocalName;
    // Taken before the clean-up below sets CurrentBattleID to -1; the later steps still need to
    // know which room the line was about.
    const bool bCurrent = Id == CurrentBattleID;
    if (bCurrent && !bLocal)
        BattlePostToRoom(State, Chat, User + " left the room");
    // The user is untracked before the counts are refreshed, so the refresh no longer finds them
    // recorded in this battle.
    removeTrackedUser(User, Id);
    if (bCurrent)
        springlobby::RemoveBattleParticipant(State, User);
    RefreshBattleCounts(Id);
    if (bCurrent && bLocal) {
        BattleAutoBalanceEnabled = false;
        PendingTeamAllyEdit = false;
        CurrentBattleID = -1;
        DesiredBattleID = -1;
        State.BattleParticipants.clear();
        StartBoxes.clear();
        ActiveTab = 3;
        if (RejoinTarget.Enabled)
            AddLog("removed from room; waiting to auto rejoin " + RejoinTarget.HostName);
    }
}

void SpringLobbyWindow::HandleJoinBattleFailedLine(const std::string& Reason)
{
    SayRefusal(PageAction::Join, "join battle failed: " + Reason);
    RoomStateStale = false;
    CurrentBattleID = -1;
    DesiredBattleID = -1;
    State.BattleParticipants.clear();
    StartBoxes.clear();
    PendingPreferredBattleStatus = false;
    PendingTeamAllyEdit = false;
    // A launch waiting on this join has no room to start from any more, so its flags and its timer
    // are reset together.
    PendingReconnectLaunch = false;
    PendingReconnectAsSpectator = false;
    ReconnectLaunchAuthorized = false;
    PendingReconnectLaunchAtSeconds = 0.0;
    if (RejoinTarget.Enabled)
        AddLog("auto-rejoin target retained; waiting for a room hosted by " + RejoinTarget.HostName);
}

// [SECTION] Room status

void SpringLobbyWindow::HandleClientBattleStatusLine(const springlobby::LobbyMessage& Msg)
{
    const std::string& User = Msg.Args[0];
    springlobby::BattleParticipant Record = BattleFreshParticipant(User);
    // The cast to unsigned keeps the shifts well defined when the word arrives as a negative
    // number.
    BattleApplyStatusWord(Record, static_cast<std::uint32_t>(BattleLineInt(Msg, 1, 0)));
    Record.Rank = springlobby::FindUserRank(State, User);
    // The wire carries 0x00BBGGRR; the lobby keeps 0xRRGGBB. A negative value is no colour.
    if (const int Wire = BattleLineInt(Msg, 2, -1); Wire >= 0)
        Record.Color = springlobby::LobbyProtocol::WireColorToLobby(Wire);

    // This line carries no skill, so it is taken from the earlier record, as is the colour when
    // none was sent. That has to happen before the record is overwritten below.
    if (const auto Known = KnownBattleStatuses.find(User); Known != KnownBattleStatuses.end()) {
        Record.Skill = Known->second.Skill;
        if (Record.Color < 0)
            Record.Color = Known->second.Color;
    }
    KnownBattleStatuses[User] = Record;

    const bool bListed = std::any_of(State.BattleParticipants.begin(), State.BattleParticipants.end(),
                                     [&](const springlobby::BattleParticipant& P) { return P.Name == User; });
    if (const auto Entry = UserBattleIDs.find(User); Entry != UserBattleIDs.end()) {
        const int BattleID = Entry->second;
        // Shown when already listed or recorded in our room. For a user recorded in battle 9 while
        // we sit in 4, the status is only remembered and the counts of 9 are refreshed.
        if (bListed || (BattleID >= 0 && BattleID == CurrentBattleID))
            springlobby::UpsertBattleParticipant(State, Record);
        RefreshBattleCounts(BattleID);
    } else {
        if (bListed)
            springlobby::UpsertBattleParticipant(State, Record);
        RefreshCurrentBattleCounts();
    }
    // The server's word on our own status is final: local choices are synced from the participant
    // list, so this follows the update above, and a pending team or ally edit is over.
    if (User == State.Username || User == Settings.Username) {
        SyncLocalBattleStatusFromParticipants();
        PendingTeamAllyEdit = false;
    }
}

void SpringLobbyWindow::HandleRequestBattleStatusLine()
{
    if (PendingPreferredBattleStatus) {
        LocalReady = Settings.LastReady;
        LocalSpectator = Settings.LastSpectator;
    }
    // A spectator needs no seat. For a player the free team and ally have to be chosen before the
    // status is sent, or the answer would carry the old ones.
    if (!LocalSpectator)
        AssignFreePlayerTeamAlly(PendingPreferredBattleStatus);
    SendLocalBattleStatus();
}

void SpringLobbyWindow::HandleForceTeamLine(const springlobby::LobbyMessage& Msg, bool AllyTeam)
{
    // With a name first, the move is for that user only: act when it is us, exactly.
    std::size_t ValueIndex = 0;
    if (Msg.Args.size() >= 2) {
        if (Msg.Args[0] != springlobby::LocalUserName(State, Settings))
            return;
        ValueIndex = 1;
    }
    int Value = 0;
    // Negative values are refused, since -1 stands for an unset team in participant records.
    if (!springlobby::ParseLobbyInt(Msg.Args[ValueIndex], Value) || Value < 0)
        return;
    if (AllyTeam)
        SetLocalAllyTeamFromServer(Value);
    else
        SetLocalTeamFromServer(Value);
}

// [SECTION] Start boxes and script tags

void SpringLobbyWindow::HandleAddStartRectLine(const springlobby::LobbyMessage& Msg)
{
    // All five words are parsed before anything changes, so a malformed line leaves the existing
    // boxes untouched.
    int Values[5] = {};
    for (std::size_t i = 0; i < 5; ++i)
        if (!springlobby::ParseLobbyInt(Msg.Args[i], Values[i]))
            return;
    // Edges are held within 0 to 200: -5 becomes 0, 250 becomes 200 and 120 stays. The ally team
    // number is not clamped.
    const auto Edge = [](int V) { return V < 0 ? 0 : (V > 200 ? 200 : V); };
    StartBox Box;
    Box.AllyTeam = Values[0];
    Box.Left = Edge(Values[1]);
    Box.Top = Edge(Values[2]);
    Box.Right = Edge(Values[3]);
    Box.Bottom = Edge(Values[4]);
    // Each ally team has one box, so a new one replaces the old instead of lying beside it.
    std::erase_if(StartBoxes, [&](const StartBox& B) { return B.AllyTeam == Box.AllyTeam; });
    StartBoxes.push_back(Box);
}

void SpringLobbyWindow::HandleRemoveStartRectLine(const springlobby::LobbyMessage& Msg)
{
    const int Ally = BattleLineInt(Msg, 0, -1);
    std::erase_if(StartBoxes, [&](const StartBox& B) { return B.AllyTeam == Ally; });
}

void SpringLobbyWindow::HandleSetScriptTagsLine(const springlobby::LobbyMessage& Msg)
{
    // Points into State.Battles, so that list must not be resized while the tags are applied. It
    // stays null when our room is not listed; the tags then still take effect but are not stored.
    springlobby::BattleInfo* Current = nullptr;
    if (CurrentBattleID >= 0)
        for (springlobby::BattleInfo& B : State.Battles)
            if (B.BattleID == CurrentBattleID) {
                Current = &B;
                break;
            }
    const std::string LocalKey = springlobby::NormalizeLobbyIdentity(springlobby::LocalUserName(State, Settings));
    static constexpr std::string_view kPlayers = "game/players/";
    for (const std::string& Arg : Msg.Args) {
        // Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives key
        // "a" and value "b=c". Words without one are skipped.
        const std::size_t Equals = Arg.find('=');
        if (Arg.empty() || Equals == std::string::npos)
            continue;
        const std::string Key = Arg.substr(0, Equals);
        const std::string Value = Arg.substr(Equals + 1);
        if (Current)
            Current->ScriptTags[Key] = Value;
        // Matches anywhere in the normalized key, whatever path precedes it. A value that is
        // neither truthy nor falsy leaves the flag as it was.
        if (springlobby::NormalizeLobbyIdentity(Key).find("autobalance") != std::string::npos) {
            if (springlobby::IsTruthyScriptValue(Value))
                BattleAutoBalanceEnabled = true;
            else if (springlobby::IsFalsyScriptValue(Value))
                BattleAutoBalanceEnabled = false;
        }
        if (Key.compare(0, kPlayers.size(), kPlayers) != 0)
            continue;
        if (BattleEndsWith(Key, "/side")) {
            // 5 is the length of "/side" and the prefix has 13 characters. "game/players/bob/side"
            // has 21, so substr(13, 3) gives "bob". "game/players/side" also ends in "/side" but
            // has only 17; without this test the length would wrap below zero.
            if (Key.size() > kPlayers.size() + 5) {
                const std::string Player = Key.substr(kPlayers.size(), Key.size() - kPlayers.size() - 5);
                if (!LocalKey.empty() && springlobby::NormalizeLobbyIdentity(Player) == LocalKey)
                    SetLocalSideFromServer(Value);
            }
        } else if (Key.size() > kPlayers.size() + 6 && BattleEndsWith(Key, "/skill")) {
            const std::string Player = Key.substr(kPlayers.size(), Key.size() - kPlayers.size() - 6);
            // Unlike the side, a skill is taken for any player, not just the local one. A value
            // that does not parse leaves the known skill alone.
            if (double Skill = 0.0; springlobby::TryParseSkillValue(Value, Skill))
                applyPlayerSkill(Player, Skill);
        }
    }
}

// [SECTION] Tracked users

std::vector<int> SpringLobbyWindow::removeTrackedUser(const std::string& UserName, int ExpectedBattleID)
{
    const std::string Key = springlobby::NormalizeLobbyIdentity(UserName);
    std::vector<int> Removed;
    // A negative ExpectedBattleID matches every battle; otherwise only entries for that battle go.
    // Each battle id is returned once, even if several spellings of the name were recorded in it.
    const bool bErased = UserBattleIDs.EraseIf([&](const std::string& User, int BattleID) {
        if (!BattleSameUser(User, Key, UserName) || (ExpectedBattleID >= 0 && BattleID != ExpectedBattleID))
            return false;
        if (std::find(Removed.begin(), Removed.end(), BattleID) == Removed.end())
            Removed.push_back(BattleID);
        return true;
    }) > 0;
    const bool bStillSeated = std::any_of(UserBattleIDs.begin(), UserBattleIDs.end(),
                                          [&](const auto& Entry) { return BattleSameUser(Entry.first, Key, UserName); });
    // The status is kept while the user is still recorded elsewhere. If they are already in 9
    // under another spelling when leaving 4 is handled, their status survives. A leave that
    // matched no entry also changes nothing here.
    if (ExpectedBattleID < 0 || (bErased && !bStillSeated))
        std::erase_if(KnownBattleStatuses,
                      [&](const auto& Entry) { return BattleSameUser(Entry.first, Key, UserName); });
    return Removed;
}

void SpringLobbyWindow::applyPlayerSkill(const std::string& PlayerName, double Skill)
{
    const std::string Key = springlobby::NormalizeLobbyIdentity(PlayerName);
    // Updates the visible participants as well as the remembered statuses below; otherwise a later
    // status line would bring back the older remembered skill.
    for (springlobby::BattleParticipant& P : State.BattleParticipants)
        if (BattleSameUser(P.Name, Key, PlayerName))
            P.Skill = Skill;
    bool bKnown = false;
    for (auto& [Name, Status] : KnownBattleStatuses)
        if (BattleSameUser(Name, Key, PlayerName)) {
            Status.Skill = Skill;
            bKnown = true;
        }
    // A skill tag can come before the player's first status. The blank record holds the skill
    // until HandleClientBattleStatusLine copies it over, which looks it up by the exact name. No
    // visible participant is added here.
    if (!bKnown) {
        springlobby::BattleParticipant Fresh = BattleFreshParticipant(PlayerName);
        Fresh.Skill = Skill;
        KnownBattleStatuses[PlayerName] = Fresh;
    }
}
