// SpringLobbyWindow: what the battle room's autohost (SPADS) says in chat. Its refusals of a
// team edit, its answers to a reconnect request, its votes, the option values it announces and
// its start feedback. Phrases are tested as substrings of the compact text (the identity form:
// lower-case letters and digits only).
//
// Only the room's host speaks for the autohost: every player's lines reach the room, and read
// from anyone they would let a player start every lobby's engine (auto-launch is on by
// default), cancel a start, undo a team edit, open a vote or rewrite the shown options.
#include "platform/sdl_compat_keys.h"
#include "spring/battle_rejoin.h"
#include "spring/lobbyprotocol.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "ui/glutf8.h"

namespace {

// Seconds on SDL's tick clock, which the vote deadlines are set and compared on. It counts from
// program start, so a change of the system time doesn't move a deadline.
double AutohostNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

// The phrases must already be in compact form: one with a blank or a capital could never be found.
// The search ignores word borders, so "votey" is found in both "!vote y" and "Vote: yes".
bool AutohostHasAny(const std::string& Compact, std::initializer_list<const char*> Phrases)
{
    for (const char* Phrase : Phrases)
        if (Compact.find(Phrase) != std::string::npos)
            return true;
    return false;
}

// A phrase built around the local key; with an empty key it never matches.
bool AutohostHasKeyed(const std::string& Compact, const std::string& Key, const char* Before, const char* After)
{
    // Key "bob" with Before "addingplayer" finds "Adding player Bob", whose compact text holds
    // "addingplayerbob". Without the empty test, a pair such as "" and "added" would match a line
    // about somebody else.
    return !Key.empty() && Compact.find(std::string(Before) + Key + After) != std::string::npos;
}

// At most Count bytes of the host's line, cut on a character and ending in "..." when cut: the
// line is said on the page as well as in the log.
std::string AutohostFirstBytes(const std::string& Text, std::size_t Count)
{
    if (Text.size() <= Count)
        return Text;
    // No room for the dots here, so the text is cut without them.
    if (Count <= 3)
        return Text.substr(0, static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(Count))));
    // The dots are part of the budget: with Count 120, at most 117 bytes of text are kept.
    return Text.substr(0, static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(Count - 3)))) + "...";
}

} // namespace

// [SECTION] Room lines

void SpringLobbyWindow::HandleBattleChat(const springlobby::ChatMessage& Message)
{
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Message.Text);
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    const std::string LocalKey = springlobby::NormalizeLobbyIdentity(LocalName);

    // The room is looked up by CurrentBattleID alone. GetCurrentBattle falls back to the selected
    // battle, and then the host of a room merely selected in the list would pass for the autohost.
    const springlobby::BattleInfo* Room = nullptr;
    if (CurrentBattleID >= 0)
        for (const springlobby::BattleInfo& B : State.Battles)
            if (B.BattleID == CurrentBattleID) {
                Room = &B;
                break;
            }
    const std::string HostKey = Room ? springlobby::NormalizeLobbyIdentity(Room->Host) : std::string();
    // Names are compared in identity form, so case and punctuation don't matter. The test for an
    // empty HostKey keeps a host and a sender that both reduce to nothing from counting as equal.
    const bool bFromHost = !HostKey.empty() && springlobby::NormalizeLobbyIdentity(Message.Sender) == HostKey;

    if (bFromHost) {
        if (springlobby::LooksLikeAutobalanceEnabled(Message.Text))
            BattleAutoBalanceEnabled = true;
        else if (springlobby::LooksLikeAutobalanceDisabled(Message.Text))
            BattleAutoBalanceEnabled = false;

        // A refusal needs a phrase from each list: "Unable to set team" gives "unabletoset" and
        // "team". A denial on another subject leaves the pending edit alone.
        const bool bRefusal =
            AutohostHasAny(Compact, {"unabletoset", "unabletochange", "cannotset", "cantset", "cannotchange",
                                     "cantchange", "denied", "notallowed"})
            && AutohostHasAny(Compact, {"team", "ally", "playerid", "teamid", "allyteam", "autobalance", "autobalancing"});
        if (bRefusal) {
            // The previous values are filled in when an edit is requested, so they mean something
            // only while one is pending.
            if (PendingTeamAllyEdit) {
                LocalTeam = PendingTeamAllyPreviousTeam;
                LocalAllyTeam = PendingTeamAllyPreviousAlly;
                for (springlobby::BattleParticipant& P : State.BattleParticipants)
                    if (P.Name == LocalName || P.Name == Settings.Username) {
                        P.Team = LocalTeam;
                        P.AllyTeam = LocalAllyTeam;
                        break;
                    }
            }
            // Ends the wait, so that SetLocalTeam and SetLocalAllyTeam accept the next edit.
            PendingTeamAllyEdit = false;
            AddLog("team/ally edit rejected by host; local value restored");
        }

        // The host's answers count only while a reconnect request is open; at other times "Bob
        // joined" must not launch the engine.
        if (PendingReconnectLaunch) {
            // For the key "bob", "Player Bob has already been added in game" contains
            // "playerbobhasalreadybeenaddedingame".
            const bool bAlreadyAdded =
                AutohostHasKeyed(Compact, LocalKey, "player", "hasalreadybeenaddedingame")
                || AutohostHasKeyed(Compact, LocalKey, "user", "hasalreadybeenaddedingame")
                || AutohostHasKeyed(Compact, LocalKey, "player", "hasalreadybeenaddedatstart")
                || AutohostHasKeyed(Compact, LocalKey, "user", "hasalreadybeenaddedatstart");
            const bool bAuthorized = bAlreadyAdded || AutohostHasKeyed(Compact, LocalKey, "addingplayer", "")
                                     || AutohostHasKeyed(Compact, LocalKey, "addinguser", "")
                                     || AutohostHasKeyed(Compact, LocalKey, "", "added")
                                     || AutohostHasKeyed(Compact, LocalKey, "", "joined");
            // Tested before the general case: a spectator who is already in the game launches
            // without sending a new battle status.
            if (PendingReconnectAsSpectator && bAlreadyAdded) {
                // The pending flags are cleared before the launch, so a second answer from the
                // host finds no open request and can't launch again.
                PendingReconnectLaunch = false;
                PendingReconnectAsSpectator = false;
                ReconnectLaunchAuthorized = true;
                AddLog("SPADS says you are already added in-game; launching locally with existing authorization");
                LaunchSelectedBattle();
            } else if (bAuthorized) {
                PendingReconnectLaunch = false;
                // A spectator's status goes out before the launch, with the spectator flag fixed
                // to true whatever LocalSpectator holds.
                if (PendingReconnectAsSpectator) {
                    const springlobby::BattleInfo* Battle = GetCurrentBattle();
                    const int Sync = Battle && Battle->SyncStatus == springlobby::BattleSyncStatus::Ready ? 1 : 2;
                    Client.SendCommand(springlobby::LobbyProtocol::SerializeMyBattleStatus(
                        LocalReady, true, LocalTeam, LocalAllyTeam, LocalSide, LocalColor, Sync));
                }
                PendingReconnectAsSpectator = false;
                ReconnectLaunchAuthorized = true;
                AddLog("SPADS reconnect authorized; launching locally");
                LaunchSelectedBattle();
            } else if (AutohostHasAny(Compact, {"unabletoaddin", "unabletofindplayer", "ambiguouscommand",
                                                "didntsendscriptpassword", "invalidingameid"})) {
                PendingReconnectLaunch = false;
                PendingReconnectAsSpectator = false;
                // The authorization is withdrawn as well, and the host's own words are shown as
                // the reason.
                ReconnectLaunchAuthorized = false;
                SayRefusal(PageAction::Launch, "SPADS reconnect rejected: " + AutohostFirstBytes(Message.Text, 120));
            }
        }
    }

    // Anyone's balance request moves players about: our status is read again.
    if (Message.Text.find("!balance") != std::string::npos || Message.Text.find("Balancing") != std::string::npos)
        SyncLocalBattleStatusFromParticipants();

    // Everything below changes votes, options or the launch on the strength of the line, so it is
    // reached for the host's lines only.
    if (!bFromHost)
        return;
    // True when the local player is the host. HandleBattleVoteState then leaves the line alone,
    // and it goes on to the option reader.
    const bool bLocalSender = !LocalName.empty() && springlobby::NormalizeLobbyIdentity(Message.Sender) == LocalKey;
    // A proposal is not a change: "Vote in progress: set maxunits 500" sets nothing yet.
    if (!HandleBattleVoteState(Message, bLocalSender))
        ApplyBattleOptionUpdateFromChat(Message.Text);
    // An action line begins with "* "; the split reader gets the text after those two characters.
    // It and the start feedback also run for lines taken as votes.
    const bool bAction = Message.Text.size() > 2 && Message.Text[0] == '*';
    ApplySplitCommandFromChat(bAction ? Message.Text.substr(2) : Message.Text);
    HandleBattleChatLaunchFeedback(Message);
}

// [SECTION] Votes

bool SpringLobbyWindow::HandleBattleVoteState(const springlobby::ChatMessage& Message, bool IsLocalSender)
{
    if (IsLocalSender)
        return false;
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Message.Text);
    if (!AutohostHasAny(Compact, {"vote", "poll"}))
        return false;
    // Endings are tested before openings, and they return false so that the caller still reads the
    // line for options: "Vote passed: set maxunits 500" closes the vote and also stores 500.
    if (AutohostHasAny(Compact, {"votefinished", "voteended", "votecancel", "voteexpired", "votepassed", "votefailed",
                                 "votedenied", "pollfinished", "pollended"})) {
        VoteInProgress = false;
        VoteVisibleUntilSeconds = 0.0;
        // With the suppression lifted, a new vote right after this one shows at once, even within
        // ten seconds of our own answer.
        VoteSuppressedUntilSeconds = 0.0;
        return false;
    }
    if (!AutohostHasAny(Compact, {"votey", "voten", "voteyes", "voteno", "youcanvote", "castyourvote", "voteinprogress",
                                  "newvote", "pollstarted"}))
        return false;
    // The deadline is set when the vote opens and repeated progress lines don't extend it: first
    // seen at second 50, it shows until second 170.
    const double Now = AutohostNowSeconds();
    if (VoteSuppressedUntilSeconds <= Now && !VoteInProgress) {
        VoteInProgress = true;
        VoteVisibleUntilSeconds = Now + 120.0;
    }
    // Also true while the vote is suppressed or already open, because the line is still only a
    // proposal and must not reach the option reader.
    return true;
}

// The time limit is applied when asked; an expired vote reads as closed although the flag stays
// set. A deadline of zero or below means no limit.
bool SpringLobbyWindow::IsVoteInProgress() const
{
    if (!VoteInProgress)
        return false;
    return VoteVisibleUntilSeconds <= 0.0 || AutohostNowSeconds() < VoteVisibleUntilSeconds;
}

// Hides the vote as soon as the answer is sent. Without a ready lobby or a current room nothing
// changes, so the vote stays on show.
void SpringLobbyWindow::SendVote(bool Yes)
{
    if (!RequireLobbyReady("vote") || CurrentBattleID < 0)
        return;
    VoteInProgress = false;
    VoteVisibleUntilSeconds = 0.0;
    // The host may go on reporting the same vote after our answer; for ten seconds such lines
    // don't open it again.
    VoteSuppressedUntilSeconds = AutohostNowSeconds() + 10.0;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeSayBattle(Yes ? "!vote y" : "!vote n"));
    AddLog(std::string("sent vote: ") + (Yes ? "yes" : "no"));
}

// [SECTION] Options

void SpringLobbyWindow::ApplyBattleOptionUpdateFromChat(const std::string& Text)
{
    if (CurrentBattleID < 0)
        return;
    const std::string Line = Text.size() > 2 && Text.compare(0, 2, "* ") == 0 ? Text.substr(2) : Text;
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Line);
    springlobby::BattleInfo* Battle = nullptr;
    for (springlobby::BattleInfo& B : State.Battles)
        if (B.BattleID == CurrentBattleID) {
            Battle = &B;
            break;
        }
    if (Compact.empty() || !Battle)
        return;
    bool bChanged = false;
    // Writes a tag and notes whether its value differed, so an announcement that repeats known
    // values doesn't republish the list.
    const auto SetTag = [&](const char* Key, const std::string& Value) {
        std::string& Slot = Battle->ScriptTags[Key];
        if (Slot != Value) {
            Slot = Value;
            bChanged = true;
        }
    };
    std::vector<std::string> Tokens;
    bool bTokens = false;
    // The numbers are extracted on first use and at most once per line. The separate flag is
    // needed because an empty list is a valid result.
    const auto IntegerTokens = [&]() -> const std::vector<std::string>& {
        if (!bTokens) {
            Tokens = springlobby::ExtractIntegerTokens(Line);
            bTokens = true;
        }
        return Tokens;
    };
    // "maxunits 500" stores "500"; a line that names the option without a number leaves the tag as
    // it was.
    const auto SetFirstInteger = [&](const char* Key) {
        if (!IntegerTokens().empty() && !IntegerTokens().front().empty())
            SetTag(Key, IntegerTokens().front());
    };
    if (AutohostHasAny(Compact, {"maxunits", "maximumunits"}))
        SetFirstInteger("game/modoptions/maxunits");
    if (AutohostHasAny(Compact, {"startenergy", "startingenergy"}))
        SetFirstInteger("game/modoptions/startenergy");
    if (AutohostHasAny(Compact, {"startmetal", "startingmetal"}))
        SetFirstInteger("game/modoptions/startmetal");
    // Here the position decides: the first number is metal, the second energy. "rc 1000 2000" sets
    // startmetal to 1000 and startenergy to 2000; with a single number, this step leaves energy
    // alone.
    if (Compact.compare(0, 2, "rc") == 0 || Compact.find("resource") != std::string::npos) {
        if (IntegerTokens().size() > 0 && !IntegerTokens()[0].empty())
            SetTag("game/modoptions/startmetal", IntegerTokens()[0]);
        if (IntegerTokens().size() > 1 && !IntegerTokens()[1].empty())
            SetTag("game/modoptions/startenergy", IntegerTokens()[1]);
    }
    if (Compact.compare(0, 6, "preset") == 0)
        AddLog("SPADS preset command observed; option values will update from host feedback/script tags");
    // One republish covers all the tags the line has changed.
    if (bChanged)
        RepublishBattleList();
}

// [SECTION] Start feedback

void SpringLobbyWindow::HandleBattleChatLaunchFeedback(const springlobby::ChatMessage& Message)
{
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Message.Text);
    // Failures are tested first because one line can hold both kinds of phrase: "Cannot start:
    // game started" contains "cannotstart" and "gamestarted" and must not launch.
    if (AutohostHasAny(Compact, {"notenoughplayer", "notenoughuser", "minimumplayer", "cannotstart", "cantstart",
                                 "unabletostart", "startcancel", "startaborted", "startdenied", "refusingtostart"})) {
        // The refusal is shown only to a player who asked for the start; the request is closed
        // either way.
        if (PendingStartLaunch)
            SayRefusal(PageAction::Launch, "SPADS did not start the game: " + AutohostFirstBytes(Message.Text, 100));
        PendingStartLaunch = false;
        return;
    }
    if (!AutohostHasAny(Compact, {"gamestarts", "gamestarted", "gameisstarting", "startinggame", "launchinggame",
                                  "launchedgame", "autolaunch"}))
        return;
    std::string Prefix;
    // A start requested here launches even with auto-launch off. The request is used up before the
    // check for a running game, so it can't trigger a later launch.
    if (PendingStartLaunch) {
        PendingStartLaunch = false;
        Prefix = "SPADS start confirmed: ";
    } else if (AutoLaunchOnStart) {
        Prefix = "auto-launch trigger from battle chat: ";
    } else {
        return;
    }
    // The host can announce one start in several lines; the running game keeps the later ones from
    // launching a second engine.
    if (LocalGameRunning()) {
        AddLog("launch skipped: local game already marked running");
        return;
    }
    AddLog(Prefix + AutohostFirstBytes(Message.Text, 80));
    LaunchSelectedBattle();
}
