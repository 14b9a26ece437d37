// SpringLobbyWindow: the battle list selection and the current battle; joining, leaving and
// hosting; the room's participants and every battle's counts; the local player's team, ally
// team, colour, readiness and spectator flag; the side names and the local side.
//
// Team and ally edits are requests: the host answers with the status it accepts, so the local
// values change only when the server reports them.
#include <algorithm>

#include "spring/battle_rejoin.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow_text.h"

namespace {

// Slots run from 0 to 15: -1 becomes 0 and 20 becomes 15.
int BattleClampSlot(int Value)
{
    return Value < 0 ? 0 : (Value > 15 ? 15 : Value);
}

// 0-based slot numbers are shown 1-based.
std::string BattleShownSlot(int Value)
{
    return std::to_string(Value + 1);
}

// Index wrapped into 0..Count-1, also for negative values.
int BattleWrapIndex(int Index, int Count)
{
    // In C++ the remainder keeps the sign of the left operand, hence the second step: -1 of 4
    // gives -1, then 3. Count must not be zero; the callers pass at least 1.
    return ((Index % Count) + Count) % Count;
}

// For a user in the room whose battle status hasn't been seen yet. The -1 values mean "not
// assigned": they fall outside 0..15, so the searches for a free slot pass over them.
springlobby::BattleParticipant BattleDefaultParticipant(const springlobby::LobbyState& State, const std::string& Name)
{
    springlobby::BattleParticipant P;
    P.Name = Name;
    P.Team = -1;
    P.AllyTeam = -1;
    P.Side = -1;
    P.Rank = springlobby::FindUserRank(State, Name);
    return P;
}

// One row of the built-in side table. A row without words matches every game, so it has to stand
// last. The position of a name in Sides is its side number, so the order of the names matters too.
struct BattleBuiltInSides
{
    std::vector<const char*> Words; // any of them in the game's identity form
    std::vector<const char*> Sides;
};

// First row whose word the game's identity form contains; the last row is the fallback.
const BattleBuiltInSides kBattleBuiltInSides[] = {
    {{"metalfactions"}, {"AVEN", "GEAR", "CLAW", "SPHERE"}},
    {{"zerok"}, {"Robots"}},
    {{"techa", "techannihilation", "totalannihilation"}, {"ARM", "CORE", "TLL", "TALON", "GOK", "RUMAD"}},
    {{}, {"ARM", "CORE"}},
};

std::vector<std::string> BattleBuiltInSideNames(const std::string& GameName)
{
    // "Zero-K v1" becomes "zerokv1", which contains "zerok", so the result is the single name
    // "Robots".
    const std::string Key = springlobby::NormalizeLobbyIdentity(GameName);
    for (const BattleBuiltInSides& Row : kBattleBuiltInSides) {
        // Starts as true for a row without words; that makes the last row the fallback.
        bool bMatch = Row.Words.empty();
        for (const char* Word : Row.Words)
            bMatch = bMatch || Key.find(Word) != std::string::npos;
        if (bMatch)
            return std::vector<std::string>(Row.Sides.begin(), Row.Sides.end());
    }
    return {};
}

} // namespace

// [SECTION] Selection

void SpringLobbyWindow::SelectBattle(int Index)
{
    ActiveTab = 3;
    // A negative index means no selection and is stored as -1; one past the end selects the last
    // battle. With three battles, 7 becomes 2. With an empty list Last is -1, so the result is -1
    // for any index.
    const int Last = static_cast<int>(State.Battles.size()) - 1;
    if (Index < 0)
        Index = -1;
    Battles.SelectedIndex = Index < Last ? Index : Last;
}

// The range is checked on every call because the list can shrink after the selection was made. The
// result points into State.Battles: don't keep it across a change to that list.
springlobby::BattleInfo* SpringLobbyWindow::SelectedBattle()
{
    const int Index = Battles.SelectedIndex;
    if (Index < 0 || static_cast<std::size_t>(Index) >= State.Battles.size())
        return nullptr;
    return &State.Battles[static_cast<std::size_t>(Index)];
}

// Casting const away is harmless here, as the other overload only reads.
const springlobby::BattleInfo* SpringLobbyWindow::SelectedBattle() const
{
    return const_cast<SpringLobbyWindow*>(this)->SelectedBattle();
}

// Falls back to the selected battle when there is no current room or it isn't in the list. Code
// that must not mistake a selected battle for the joined one has to compare CurrentBattleID
// itself.
const springlobby::BattleInfo* SpringLobbyWindow::GetCurrentBattle() const
{
    if (CurrentBattleID >= 0)
        for (const springlobby::BattleInfo& Battle : State.Battles)
            if (Battle.BattleID == CurrentBattleID)
                return &Battle;
    return SelectedBattle();
}

// [SECTION] Joining, leaving and hosting

void SpringLobbyWindow::JoinSelectedBattle()
{
    if (!RequireLobbyReady("join battle"))
        return;
    springlobby::BattleInfo* Selected = SelectedBattle();
    if (!Selected) {
        // The notice is tied to the missing selection by WhileNoSelection.
        SayRefusal(PageAction::Join, "no selected battle to join", NoticeHolds::WhileNoSelection);
        return;
    }
    JoinBattle(*Selected, false);
}

void SpringLobbyWindow::JoinBattle(springlobby::BattleInfo& Battle, bool AutoJoin)
{
    const int Id = Battle.BattleID;
    // A room already joined or already asked for is left alone, so repeated calls don't send the
    // join twice.
    if (Id < 0 || Id == CurrentBattleID || Id == DesiredBattleID)
        return;
    // The leave command goes out before the join, and the old room's participants, start boxes and
    // pending team edit are dropped so that they don't show up in the new room.
    if (CurrentBattleID >= 0) {
        AddLog("leaving current battle before joining " + std::to_string(Id));
        Client.SendCommand(springlobby::LobbyProtocol::SerializeLeaveBattle());
        CurrentBattleID = -1;
        RoomStateStale = false;
        State.BattleParticipants.clear();
        StartBoxes.clear();
        BattleAutoBalanceEnabled = false;
        PendingTeamAllyEdit = false;
    }
    LegacyRestoreBattleID = -1;
    // Only the wish is recorded here. CurrentBattleID isn't set by this method, so until it is set
    // elsewhere the client counts as being in no room.
    DesiredBattleID = Id;
    RejoinTarget.Restore(Battle.Host);

    // The saved readiness and spectator choice are used from the start. The pending flag makes
    // ApplyLocalBattleStatus hold on to them until the server reports the same pair.
    LocalReady = Settings.LastReady;
    LocalSpectator = Settings.LastSpectator;
    PendingPreferredBattleStatus = true;
    State.BattleParticipants.clear();
    RoomStateStale = false;

    // One script password per battle: joining the same room again (or after a reconnect)
    // must present the password the engine host already knows.
    if (Id != Settings.LastBattleID || Settings.LastScriptPassword.empty()) {
        Settings.LastBattleID = Id;
        Settings.LastScriptPassword = NewBattleScriptPassword();
        // Saved before the join is sent, so the password survives a restart of the client while
        // the room already knows it.
        Settings.Save();
    }
    // A new password can come back empty; that is recorded here, and the join is sent all the
    // same.
    ScriptPasswordMissing = Settings.LastScriptPassword.empty();
    Battle.ScriptPassword = Settings.LastScriptPassword;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeJoinBattle(Id, "", Settings.LastScriptPassword));

    ActiveTab = 4;
    if (AutoJoin)
        AddLog("auto joining room " + std::to_string(Id) + " hosted by " + Battle.Host);
}

void SpringLobbyWindow::LeaveBattle()
{
    if (!RequireLobbyReady("leave battle"))
        return;
    // Unlike the change of rooms in JoinBattle, this also forgets the wanted room and the rejoin
    // target, so nothing is left that names the room to return to.
    Client.SendCommand(springlobby::LobbyProtocol::SerializeLeaveBattle());
    CurrentBattleID = -1;
    DesiredBattleID = -1;
    LegacyRestoreBattleID = -1;
    RejoinTarget = {};
    PendingPreferredBattleStatus = false;
    RoomStateStale = false;
    // The whole reconnect request is dropped with the room; an open one would let a later answer
    // from a host start the engine.
    PendingReconnectLaunch = false;
    PendingReconnectAsSpectator = false;
    ReconnectLaunchAuthorized = false;
    PendingBattleMapDownloadAfterRefresh = false;
    BattleAutoBalanceEnabled = false;
    PendingTeamAllyEdit = false;
    TeamRefusal = {};
    PendingReconnectLaunchAtSeconds = 0.0;
    PendingBattleMapName.clear();
    State.BattleParticipants.clear();
    ActiveTab = 3;
}

void SpringLobbyWindow::HostBattlePlaceholder()
{
    if (!RequireLobbyReady("host battle"))
        return;
    // The room is described by the first scanned engine, map and game, or by a "Missing" name when
    // none was found. The description is only sent; State.Battles isn't touched.
    springlobby::BattleInfo Battle;
    Battle.Host = Settings.Username;
    Battle.Title = "Tarvik hosted battle";
    Battle.EngineName = "recoil";
    Battle.EngineVersion = ContentDb.Engines.empty() ? "MissingEngine" : ContentDb.Engines.front().version;
    Battle.MapName = ContentDb.Maps.empty() ? "MissingMap" : ContentDb.Maps.front().name;
    Battle.GameName = ContentDb.Games.empty() ? "MissingGame" : ContentDb.Games.front().name;
    Battle.MaxPlayers = 8;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeHostBattlePlaceholder(Battle));
}

void SpringLobbyWindow::RememberJoinedBattle(int BattleID)
{
    const auto Found = std::find_if(State.Battles.begin(), State.Battles.end(),
                                    [&](const springlobby::BattleInfo& B) { return B.BattleID == BattleID; });
    // A room that isn't listed, or whose host isn't known, can't be found again by host, so the
    // earlier target stays.
    if (Found == State.Battles.end() || Found->Host.empty())
        return;
    const std::string Host = Found->Host;
    RejoinTarget.Restore(Host);
    LegacyRestoreBattleID = -1;
    // Settings are written only on a real change. JoinBattle has already stored the id but not the
    // host, so the host is compared too: id 12 under a new host is saved, while the same host in
    // other capitals is not.
    if (Settings.LastBattleID != BattleID
        || springlobby::NormalizeLobbyIdentity(Host) != springlobby::NormalizeLobbyIdentity(Settings.LastBattleHost)) {
        Settings.LastBattleID = BattleID;
        Settings.LastBattleHost = Host;
        Settings.Save();
    }
}

// [SECTION] Participants and counts

void SpringLobbyWindow::RebuildCurrentBattleParticipants()
{
    // Cleared before the test for a room, so without one the list ends up empty.
    State.BattleParticipants.clear();
    if (CurrentBattleID < 0)
        return;
    // Starts from the last status known for the user, or from the defaults. Name and rank are then
    // set again, because the stored status may carry an older rank.
    const auto AddParticipant = [&](const std::string& Name) {
        const auto Known = KnownBattleStatuses.find(Name);
        springlobby::BattleParticipant P =
            Known != KnownBattleStatuses.end() ? Known->second : BattleDefaultParticipant(State, Name);
        P.Name = Name;
        P.Rank = springlobby::FindUserRank(State, Name);
        springlobby::UpsertBattleParticipant(State, P);
    };
    for (const auto& [User, Id] : UserBattleIDs)
        if (Id == CurrentBattleID)
            AddParticipant(User);
    const std::string LocalName = springlobby::LocalUserName(State, Settings);
    // The local player belongs in the list even if no membership is recorded yet. This comes after
    // the loop because Set changes UserBattleIDs, which must not happen while it is walked. A
    // player already recorded in this room was added by the loop.
    if (!LocalName.empty()) {
        const auto Entry = UserBattleIDs.find(LocalName);
        if (Entry == UserBattleIDs.end() || Entry->second != CurrentBattleID) {
            UserBattleIDs.Set(LocalName, CurrentBattleID);
            AddParticipant(LocalName);
        }
    }

    // A negative colour means none has been chosen. The first palette colour that no other
    // participant uses is taken: if entries 0 and 2 are in use, entry 1 is.
    if (LocalColor < 0) {
        bool Used[std::size(kBattleColorPalette)] = {};
        for (const springlobby::BattleParticipant& P : State.BattleParticipants) {
            if (P.Name == LocalName || P.Color < 0)
                continue;
            for (std::size_t i = 0; i < std::size(kBattleColorPalette); ++i)
                Used[i] = Used[i] || kBattleColorPalette[i] == P.Color;
        }
        // The choice that remains if every palette colour is in use; two players then share a
        // colour.
        LocalColor = kBattleColorPalette[0];
        for (std::size_t i = 0; i < std::size(kBattleColorPalette); ++i)
            if (!Used[i]) {
                LocalColor = kBattleColorPalette[i];
                break;
            }
    }
}

void SpringLobbyWindow::RefreshBattleCounts(int BattleID)
{
    if (BattleID < 0)
        return;
    int Players = 0;
    int Spectators = 0;
    std::unordered_set<std::string> Counted; // identities, or the name when it has none
    // Only this battle's members: which of two names of one identity comes first changes
    // nothing, as both look up the same status.
    static const springlobby::LobbyUserBattles::Members kNoMembers;
    // MembersOf gives a pointer that can be null; the empty static stands in for it, so the loop
    // needs no case of its own.
    const springlobby::LobbyUserBattles::Members* Members = UserBattleIDs.MembersOf(BattleID);
    for (const std::string& User : Members ? *Members : kNoMembers) {
        std::string Key = springlobby::NormalizeLobbyIdentity(User);
        const bool bRawKey = Key.empty();
        // A name made only of signs, such as "[]", has an empty identity. Without the raw name as
        // key, all such users would be counted as one.
        if (bRawKey)
            Key = User;
        // Two spellings of one identity are counted once.
        if (!Counted.insert(Key).second)
            continue;
        // A status may be stored under another spelling than the member's, so it is searched by
        // identity. Only a name without an identity is looked up directly.
        const springlobby::BattleParticipant* Known = nullptr;
        if (bRawKey) {
            if (const auto Found = KnownBattleStatuses.find(User); Found != KnownBattleStatuses.end())
                Known = &Found->second;
        } else {
            for (const auto& [Name, Status] : KnownBattleStatuses)
                if (springlobby::LobbyIdentityEquals(Name, Key)) {
                    Known = &Status;
                    break;
                }
        }
        // A member whose status isn't known counts as a player.
        if (Known && Known->IsSpectator)
            ++Spectators;
        else
            ++Players;
    }
    // With no members recorded for the current room, its participant list is counted instead. For
    // another room the counts become zero.
    if (Counted.empty() && BattleID == CurrentBattleID)
        for (const springlobby::BattleParticipant& P : State.BattleParticipants)
            ++(P.IsSpectator ? Spectators : Players);
    for (springlobby::BattleInfo& Battle : State.Battles)
        if (Battle.BattleID == BattleID) {
            Battle.PlayerCount = Players;
            Battle.SpectatorCount = Spectators;
            break;
        }
    RepublishBattleList();
}

void SpringLobbyWindow::RefreshCurrentBattleCounts()
{
    // With no current room the id is negative and the call does nothing.
    RefreshBattleCounts(CurrentBattleID);
}

// [SECTION] Team and ally team

namespace {

// The players GetFreeTeam counts: no spectators, and with ExcludeLocal not the local player
// under either of its names.
template <typename Visit>
void BattleForOtherPlayers(const std::vector<springlobby::BattleParticipant>& Participants,
                           const std::string& LocalName, const std::string& ConfiguredName, bool ExcludeLocal,
                           Visit&& Fn)
{
    for (const springlobby::BattleParticipant& P : Participants) {
        // Spectators keep a team and an ally number in their status but occupy neither.
        if (P.IsSpectator)
            continue;
        // With an empty LocalName nobody is excluded, even if ExcludeLocal is set.
        if (ExcludeLocal && !LocalName.empty() && (P.Name == LocalName || P.Name == ConfiguredName))
            continue;
        Fn(P);
    }
}

} // namespace

// The lowest team no counted player holds: with 0, 1 and 3 taken it is 2. If all sixteen are
// taken, the local team is returned, clamped to the range, so the result is always a valid slot.
int SpringLobbyWindow::GetFreeTeam(bool ExcludeLocal) const
{
    bool Taken[16] = {};
    BattleForOtherPlayers(State.BattleParticipants, springlobby::LocalUserName(State, Settings), Settings.Username,
                          ExcludeLocal, [&](const springlobby::BattleParticipant& P) {
                              // Keeps the index inside the array; a player without a team has -1
                              // and takes no slot.
                              if (P.Team >= 0 && P.Team < 16)
                                  Taken[P.Team] = true;
                          });
    for (int Team = 0; Team < 16; ++Team)
        if (!Taken[Team])
            return Team;
    return BattleClampSlot(LocalTeam);
}

// Works as GetFreeTeam does, but on ally numbers, so the two results are independent: team 2 may
// come with ally 0.
int SpringLobbyWindow::GetFreeAllyTeam(bool ExcludeLocal) const
{
    bool Taken[16] = {};
    BattleForOtherPlayers(State.BattleParticipants, springlobby::LocalUserName(State, Settings), Settings.Username,
                          ExcludeLocal, [&](const springlobby::BattleParticipant& P) {
                              if (P.AllyTeam >= 0 && P.AllyTeam < 16)
                                  Taken[P.AllyTeam] = true;
                          });
    for (int Ally = 0; Ally < 16; ++Ally)
        if (!Taken[Ally])
            return Ally;
    return BattleClampSlot(LocalAllyTeam);
}

// Gives the local player a free team and ally team without asking the host. It changes only the
// local values and the participant entry; sending the status is left to the caller, as
// SendReadyStatus does.
void SpringLobbyWindow::AssignFreePlayerTeamAlly(bool Force)
{
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    bool TeamTaken = false;
    bool AllyTaken = false;
    BattleForOtherPlayers(State.BattleParticipants, LocalName, Settings.Username, true,
                          [&](const springlobby::BattleParticipant& P) {
                              TeamTaken = TeamTaken || P.Team == LocalTeam;
                              AllyTaken = AllyTaken || P.AllyTeam == LocalAllyTeam;
                          });
    // Without Force, a number is replaced only if it is out of range or another player has it.
    // Force picks both afresh: on team 4 with 0 and 1 taken, the player moves to 2.
    const bool NeedTeam = Force || LocalTeam < 0 || LocalTeam > 15 || TeamTaken;
    const bool NeedAlly = LocalAllyTeam < 0 || LocalAllyTeam > 15 || AllyTaken;
    if (!NeedTeam && !NeedAlly)
        return;
    if (NeedTeam)
        LocalTeam = GetFreeTeam(true);
    if (NeedAlly || Force)
        LocalAllyTeam = GetFreeAllyTeam(true);
    for (springlobby::BattleParticipant& P : State.BattleParticipants)
        if (P.Name == LocalName || P.Name == Settings.Username) {
            P.Team = LocalTeam;
            P.AllyTeam = LocalAllyTeam;
            break;
        }
    AddLog("assigned free player slot: team=" + BattleShownSlot(LocalTeam) + " ally=" + BattleShownSlot(LocalAllyTeam));
}

// The local player's own entry and spectators don't count, so a team held only by a spectator is
// free.
bool SpringLobbyWindow::IsTeamTakenByOther(int Team) const
{
    bool Taken = false;
    BattleForOtherPlayers(State.BattleParticipants, springlobby::LocalUserName(State, Settings), Settings.Username, true,
                          [&](const springlobby::BattleParticipant& P) { Taken = Taken || P.Team == Team; });
    return Taken;
}

void SpringLobbyWindow::SetLocalTeam(int Team)
{
    if (!RequireLobbyReady("team edit"))
        return;
    // One edit at a time: there is a single pair of previous values, and a second request would
    // overwrite what a refusal has to restore.
    if (PendingTeamAllyEdit) {
        AddLog("team edit ignored: waiting for host confirmation");
        return;
    }
    // Clamped before the comparison, so asking for 20 while on team 15 is seen as no change.
    Team = BattleClampSlot(Team);
    if (Team == LocalTeam)
        return;
    if (IsTeamTakenByOther(Team)) {
        AddLog("team " + BattleShownSlot(Team) + " is already occupied; choose a free team id");
        // Said where the team was picked, not only on the Log page.
        TeamRefusal = {"Team " + BattleShownSlot(Team) + " is taken; pick a free team", CurrentBattleID, Team};
        return;
    }
    // A request that goes out replaces the message about an earlier, occupied team.
    TeamRefusal = {};
    PendingTeamAllyEdit = true;
    // Both numbers are kept although only the team changes, because the refusal handler in
    // HandleBattleChat restores both.
    PendingTeamAllyPreviousTeam = LocalTeam;
    PendingTeamAllyPreviousAlly = LocalAllyTeam;
    AddLog("requested team " + BattleShownSlot(Team) + "; waiting for host confirmation");
    // The wanted team is passed along explicitly; LocalTeam still holds the old one.
    SendLocalBattleStatus(Team, LocalAllyTeam);
}

void SpringLobbyWindow::SetLocalAllyTeam(int AllyTeam)
{
    if (!RequireLobbyReady("ally edit"))
        return;
    if (PendingTeamAllyEdit) {
        AddLog("ally edit ignored: waiting for host confirmation");
        return;
    }
    AllyTeam = BattleClampSlot(AllyTeam);
    if (AllyTeam == LocalAllyTeam)
        return;
    // No test for other players here: an ally team may be shared, a team number is kept to one
    // player. The pending flag is the same one SetLocalTeam uses, so a team edit and an ally edit
    // block each other.
    PendingTeamAllyEdit = true;
    PendingTeamAllyPreviousTeam = LocalTeam;
    PendingTeamAllyPreviousAlly = LocalAllyTeam;
    AddLog("requested ally " + BattleShownSlot(AllyTeam) + "; waiting for host confirmation");
    SendLocalBattleStatus(LocalTeam, AllyTeam);
}

void SpringLobbyWindow::CycleLocalTeam()
{
    // 15 is followed by 0, and an unassigned -1 also leads to 0.
    SetLocalTeam((LocalTeam + 1) % 16);
}

void SpringLobbyWindow::CycleLocalAllyTeam()
{
    SetLocalAllyTeam((LocalAllyTeam + 1) % 16);
}

namespace {

// The entry whose name is exactly LocalName, or null if the room has none. It points into
// State.BattleParticipants, so it is used at once and not kept.
springlobby::BattleParticipant* BattleFindLocal(springlobby::LobbyState& State, const std::string& LocalName)
{
    for (springlobby::BattleParticipant& P : State.BattleParticipants)
        if (P.Name == LocalName)
            return &P;
    return nullptr;
}

} // namespace

// A value forced by the server settles any open edit, so it is taken without asking whether the
// team is free. The status sent at the end carries the forced number.
void SpringLobbyWindow::SetLocalTeamFromServer(int Team)
{
    PendingTeamAllyEdit = false;
    TeamRefusal = {};
    LocalTeam = BattleClampSlot(Team);
    if (springlobby::BattleParticipant* Local = BattleFindLocal(State, springlobby::LocalUserName(State, Settings)))
        Local->Team = LocalTeam;
    AddLog("local team forced to " + BattleShownSlot(LocalTeam));
    SendLocalBattleStatus();
}

// The counterpart for the ally team. It leaves TeamRefusal alone, since that message concerns the
// team number.
void SpringLobbyWindow::SetLocalAllyTeamFromServer(int AllyTeam)
{
    PendingTeamAllyEdit = false;
    LocalAllyTeam = BattleClampSlot(AllyTeam);
    if (springlobby::BattleParticipant* Local = BattleFindLocal(State, springlobby::LocalUserName(State, Settings)))
        Local->AllyTeam = LocalAllyTeam;
    AddLog("local ally team forced to " + BattleShownSlot(LocalAllyTeam));
    SendLocalBattleStatus();
}

// [SECTION] Colour, readiness and spectating

void SpringLobbyWindow::SetLocalColor(int Color)
{
    // Negative values become 0 because a negative LocalColor means "not chosen", and
    // RebuildCurrentBattleParticipants would then replace it from the palette.
    LocalColor = Color < 0 ? 0 : Color;
    const std::string LocalKey = springlobby::NormalizeLobbyIdentity(State.Username);
    if (!LocalKey.empty())
        for (springlobby::BattleParticipant& P : State.BattleParticipants)
            if (springlobby::NormalizeLobbyIdentity(P.Name) == LocalKey)
                P.Color = LocalColor;
    // Tested only now, so a colour picked while the lobby isn't ready is still kept locally; just
    // the sending is skipped.
    if (!RequireLobbyReady("battle color update"))
        return;
    SendLocalBattleStatus();
}

void SpringLobbyWindow::SendReadyStatus(bool Ready, bool Spectator)
{
    if (!RequireLobbyReady("battle status update"))
        return;
    // A returning spectator's old numbers were not reserved and may belong to someone else by now,
    // so a free pair is picked before the status is sent.
    if (LocalSpectator && !Spectator) {
        LocalReady = Ready;
        LocalSpectator = false;
        AssignFreePlayerTeamAlly(true);
    } else {
        LocalReady = Ready;
        LocalSpectator = Spectator;
    }
    // Kept for the next join: JoinBattle starts from these two values.
    Settings.LastReady = LocalReady;
    Settings.LastSpectator = LocalSpectator;
    Settings.Save();
    // The player's own entry shows the new status at once, without waiting for the server's
    // report.
    if (springlobby::BattleParticipant* Local = BattleFindLocal(State, springlobby::LocalUserName(State, Settings))) {
        Local->Ready = LocalReady;
        Local->IsSpectator = LocalSpectator;
        Local->Team = LocalTeam;
        Local->AllyTeam = LocalAllyTeam;
    }
    AddLog(std::string("local battle status requested: ") + (LocalSpectator ? "spectator" : "player")
           + (LocalReady ? " ready" : " wait") + " team=" + BattleShownSlot(LocalTeam)
           + " ally=" + BattleShownSlot(LocalAllyTeam));
    SendLocalBattleStatus();
}

void SpringLobbyWindow::ToggleLocalReady()
{
    SendReadyStatus(!LocalReady, LocalSpectator);
}

void SpringLobbyWindow::ToggleLocalSpectator()
{
    // Switching the flag off takes the player through the choice of a free slot in
    // SendReadyStatus.
    SendReadyStatus(LocalReady, !LocalSpectator);
}

void SpringLobbyWindow::SetLocalSpectator(bool Spectator)
{
    // If the live flag already has the wanted value but the saved one differs, only the setting is
    // written and nothing is sent.
    if (Spectator != LocalSpectator) {
        SendReadyStatus(LocalReady, Spectator);
    } else if (Spectator != Settings.LastSpectator) {
        Settings.LastSpectator = Spectator;
        Settings.Save();
    }
}

void SpringLobbyWindow::ApplyLocalBattleStatus(const springlobby::BattleParticipant& Participant, bool Log)
{
    // The old values are kept to tell at the end whether anything changed; a repeated report adds
    // nothing to the log.
    const int OldTeam = LocalTeam, OldAlly = LocalAllyTeam, OldSide = LocalSide, OldColor = LocalColor;
    const bool OldReady = LocalReady, OldSpectator = LocalSpectator;

    // After a join the server may first report a status other than the saved one. With LastReady
    // true and a report of "not ready", LocalReady stays true and the flag stays set; the first
    // report in which both values match ends the wait.
    if (PendingPreferredBattleStatus) {
        if (Participant.Ready == Settings.LastReady && Participant.IsSpectator == Settings.LastSpectator) {
            LocalReady = Participant.Ready;
            LocalSpectator = Participant.IsSpectator;
            PendingPreferredBattleStatus = false;
        } else {
            LocalReady = Settings.LastReady;
            LocalSpectator = Settings.LastSpectator;
        }
    } else {
        LocalReady = Participant.Ready;
        LocalSpectator = Participant.IsSpectator;
    }
    // Team and ally team are taken from the report as they are, even while an edit is pending.
    LocalTeam = Participant.Team;
    LocalAllyTeam = Participant.AllyTeam;
    // Zero or a negative colour in a report leaves the local colour alone.
    if (Participant.Color > 0)
        LocalColor = Participant.Color;
    // While a side choice waits for its echo, reports with another side are ignored: with 2
    // pending, a late report of side 0 changes nothing, and a report of side 2 ends the wait.
    if (Participant.Side >= 0) {
        if (!PendingLocalSide) {
            LocalSide = Participant.Side;
        } else if (Participant.Side == PendingLocalSideValue) {
            LocalSide = Participant.Side;
            PendingLocalSide = false;
            PendingLocalSideValue = -1;
            PendingLocalSideName.clear();
        }
    }
    const bool Changed = OldTeam != LocalTeam || OldAlly != LocalAllyTeam || OldSide != LocalSide
                         || OldColor != LocalColor || OldReady != LocalReady || OldSpectator != LocalSpectator;
    if (Log && Changed)
        AddLog("local battle status: team=" + BattleShownSlot(LocalTeam) + " ally=" + BattleShownSlot(LocalAllyTeam)
               + " side=" + GetLocalSideName() + (LocalReady ? " ready" : " wait")
               + (LocalSpectator ? " spectator" : " player"));
}

void SpringLobbyWindow::SyncLocalBattleStatusFromParticipants()
{
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    if (LocalName.empty())
        return;
    // A copy is passed, so the status being applied doesn't depend on the entry staying in place
    // in the list.
    if (const springlobby::BattleParticipant* Local = BattleFindLocal(State, LocalName))
        ApplyLocalBattleStatus(springlobby::BattleParticipant(*Local), true);
}

// Takes the numbers as parameters so that an edit can ask for a team the local values don't hold
// yet. Everything else comes from the local state.
void SpringLobbyWindow::SendLocalBattleStatus(int Team, int AllyTeam)
{
    // Hosts see synced or unsynced from us, never "unknown".
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    // 1 is sent only if the battle's status is Ready; any other status, or no battle at all, gives
    // 2.
    const int Sync = Battle && Battle->SyncStatus == springlobby::BattleSyncStatus::Ready ? 1 : 2;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeMyBattleStatus(LocalReady, LocalSpectator, Team, AllyTeam,
                                                                          LocalSide, LocalColor, Sync));
}

void SpringLobbyWindow::SendLocalBattleStatus()
{
    SendLocalBattleStatus(LocalTeam, LocalAllyTeam);
}

// [SECTION] Side names and the local side

bool SpringLobbyWindow::GameNameMatches(const springlobby::LocalGame& Game, const std::string& Wanted)
{
    // Either name may contain the other: "Zero-K v1" matches a local "Zero-K", since "zerokv1"
    // contains "zerok", and the reverse matches as well. Name, archive name and version are each
    // tried.
    const std::string Key = springlobby::NormalizeLobbyIdentity(Wanted);
    if (Key.empty())
        return false;
    for (const std::string* Field : {&Game.name, &Game.archiveName, &Game.version}) {
        // An empty identity names nothing, so it neither contains nor is contained.
        const std::string Own = springlobby::NormalizeLobbyIdentity(*Field);
        if (!Own.empty() && (Own.find(Key) != std::string::npos || Key.find(Own) != std::string::npos))
            return true;
    }
    return false;
}

// The names are found once per game name and then served from the cache, which matters because
// several callers ask again on each use. A change of battle to one with another game misses the
// cache by itself.
std::vector<std::string> SpringLobbyWindow::GetBattleSideNames() const
{
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    const std::string GameName = Battle ? Battle->GameName : std::string();
    if (CachedBattleSideNamesValid && CachedBattleSideGameName == GameName)
        return CachedBattleSideNames;

    // The engine's own library first, then the scanned names, per matching game.
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    const bool ReaderLoaded = Reader->Load(Settings, ContentDb);
    std::vector<std::string> Names;
    // The first matching game that yields names wins; one without any lets the search go on to the
    // next match.
    for (const springlobby::LocalGame& Game : ContentDb.Games) {
        if (!GameNameMatches(Game, GameName))
            continue;
        if (ReaderLoaded)
            Names = Reader->GetSides(Game);
        // The scanned names step in both when the library isn't loaded and when it has no sides
        // for this game.
        if (Names.empty())
            Names = Game.sideNames;
        if (!Names.empty())
            break;
    }
    // Reached as well when the game isn't installed, so a room for an unknown game still offers
    // "ARM" and "CORE".
    if (Names.empty())
        Names = BattleBuiltInSideNames(GameName);
    CachedBattleSideGameName = GameName;
    CachedBattleSideNames = Names;
    CachedBattleSideNamesValid = true;
    return Names;
}

std::string SpringLobbyWindow::GetLocalSideName() const
{
    // The chosen name is shown until the server confirms it, so the display doesn't jump back in
    // between.
    if (PendingLocalSide && !PendingLocalSideName.empty())
        return PendingLocalSideName;
    const std::vector<std::string> Names = GetBattleSideNames();
    if (Names.empty())
        return "Side " + std::to_string(LocalSide);
    // Wrapped because LocalSide comes from the server and may not fit this list: 5 with four names
    // shows entry 1.
    return Names[static_cast<std::size_t>(BattleWrapIndex(LocalSide, static_cast<int>(Names.size())))];
}

void SpringLobbyWindow::SetLocalSide(int Index)
{
    if (!RequireLobbyReady("faction edit"))
        return;
    const std::vector<std::string> Names = GetBattleSideNames();
    // A count of 1 for an empty list keeps the wrap from dividing by zero; the side is then 0.
    const int Count = Names.empty() ? 1 : static_cast<int>(Names.size());
    LocalSide = BattleWrapIndex(Index, Count);
    const std::string Name =
        Names.empty() ? "Side " + std::to_string(LocalSide) : Names[static_cast<std::size_t>(LocalSide)];
    // Unlike a team edit, the side changes locally at once. These three fields protect it from
    // older reports until ApplyLocalBattleStatus or SetLocalSideFromServer sees the same side.
    PendingLocalSide = true;
    PendingLocalSideValue = LocalSide;
    PendingLocalSideName = Name;
    AddLog("local side/faction set to " + Name);
    const std::string LocalName = springlobby::LocalUserName(State, Settings);
    if (springlobby::BattleParticipant* Local = BattleFindLocal(State, LocalName))
        Local->Side = LocalSide;
    // The side goes out twice, as a name in the script tag and as a number in the status. The
    // tag's path contains the player's name, so without one neither is sent.
    if (!LocalName.empty()) {
        Client.SendCommand(springlobby::LobbyProtocol::SerializeSetScriptTag("game/players/" + LocalName + "/side", Name));
        SendLocalBattleStatus();
    }
}

void SpringLobbyWindow::CycleLocalSide(bool Forward)
{
    const std::size_t Names = GetBattleSideNames().size();
    const int Count = Names == 0 ? 1 : static_cast<int>(Names);
    // A pending choice is the starting point because SetLocalSideFromServer can set LocalSide to
    // another value while the choice is open; stepping continues from what the player picked last.
    const int Base = PendingLocalSide && PendingLocalSideValue >= 0 ? PendingLocalSideValue : LocalSide;
    // Adding Count - 1 is a step back that stays positive: from 0 of 4 it leads to 3.
    SetLocalSide(Forward ? BattleWrapIndex(Base + 1, Count) : BattleWrapIndex(Base + Count - 1, Count));
}

void SpringLobbyWindow::SetLocalSideFromServer(const std::string& SideName)
{
    const std::string Key = springlobby::NormalizeLobbyIdentity(SideName);
    if (Key.empty())
        return;
    const std::vector<std::string> Names = GetBattleSideNames();
    int Index = -1;
    for (std::size_t i = 0; i < Names.size() && Index < 0; ++i)
        if (springlobby::NormalizeLobbyIdentity(Names[i]) == Key)
            Index = static_cast<int>(i);
    // A name that isn't among this game's sides is ignored, and the local side and any pending
    // choice stay.
    if (Index < 0)
        return;
    LocalSide = Index;
    // The server's side is taken even if another choice is pending, but the wait ends only when it
    // matches that choice, by index or by name.
    if (PendingLocalSide
        && (Index == PendingLocalSideValue || Key == springlobby::NormalizeLobbyIdentity(PendingLocalSideName))) {
        PendingLocalSide = false;
        PendingLocalSideValue = -1;
        PendingLocalSideName.clear();
    }
    // Only the local entry is updated; unlike the forced team, the side isn't reported back to the
    // server.
    if (springlobby::BattleParticipant* Local = BattleFindLocal(State, springlobby::LocalUserName(State, Settings)))
        Local->Side = Index;
    AddLog("local side/faction updated to " + Names[static_cast<std::size_t>(Index)]);
}
