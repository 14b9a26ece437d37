// SpringLobbyWindow::ApplyProtocolLine: the one place a received line changes the session.
// The dispatch knows every word the lobby handles with its minimum argument count; the
// greeting, login and registration words are handled here, the rest come with the user,
// channel, chat, battle list and room work.
#include <iterator>

#include "core/core.h"
#include "core/tarvik.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"

namespace {

struct LobbyProtocolWord
{
    const char* Word;
    // Counted on the parsed Msg.Args. With 0 a bare word passes, so the code behind it has to cope
    // with missing arguments itself, as the ACCEPTED branch does.
    std::size_t MinArgs;
};

// A gate as well as a list: a word without a row here is dropped, even if a branch below names it.
// A new word needs its row, the new count in the assertion and a handler.
constexpr LobbyProtocolWord kLobbyProtocolWords[] = {
    {"TASSERVER", 0},        {"ACCEPTED", 0},         {"DENIED", 0},          {"REGISTRATIONACCEPTED", 0},
    {"REGISTRATIONDENIED", 0}, {"AGREEMENT", 0},      {"AGREEMENTEND", 0},    {"ADDUSER", 1},
    {"USERINFO", 4},         {"FAILED", 0},           {"REMOVEUSER", 1},      {"CLIENTSTATUS", 2},
    {"JOIN", 1},             {"CHANNEL", 1},          {"CHANNELS", 0},        {"CLIENTS", 2},
    {"JOINED", 2},           {"LEFT", 2},             {"SAID", 3},            {"SAIDEX", 3},
    {"SAIDPRIVATE", 2},      {"SAIDPRIVATEEX", 2},    {"RING", 1},            {"BATTLEOPENED", 0},
    {"ADDOPENBATTLE", 0},    {"BATTLECLOSED", 1},     {"REMOVEOPENBATTLE", 1}, {"UPDATEBATTLEINFO", 5},
    {"JOINEDBATTLE", 2},     {"LEFTBATTLE", 2},       {"JOINBATTLE", 1},      {"JOINBATTLEFAILED", 0},
    {"CLIENTBATTLESTATUS", 2}, {"REQUESTBATTLESTATUS", 0}, {"FORCETEAMNO", 1}, {"FORCEALLYNO", 1},
    {"ADDSTARTRECT", 5},     {"REMOVESTARTRECT", 1},  {"SETSCRIPTTAGS", 0},   {"SAIDBATTLE", 2},
    {"SAIDBATTLEEX", 2},
};
static_assert(std::size(kLobbyProtocolWords) == 41);

// The text from Offset on (a word's length plus one separator per word); empty past the end.
std::string LobbyProtocolTextAfter(const std::string& Line, std::size_t Offset)
{
    // The offset lies past the end when the word stands alone, and substr would throw there.
    // "DENIED" gives offset 7 against a size of 6, so the result is empty; "DENIED bad name" gives
    // "bad name".
    return Offset < Line.size() ? Line.substr(Offset) : std::string();
}

} // namespace

void SpringLobbyWindow::ApplyProtocolLine(const std::string& Line)
{
    const springlobby::LobbyMessage Msg = springlobby::LobbyProtocol::ParseLine(Line);
    const LobbyProtocolWord* Known = nullptr;
    for (const LobbyProtocolWord& Entry : kLobbyProtocolWords)
        if (Msg.Command == Entry.Word) {
            Known = &Entry;
            break;
        }
    if (!Known || Msg.Args.size() < Known->MinArgs)
        return;
    const std::string& Cmd = Msg.Command;
    const std::size_t AfterCommand = Cmd.size() + 1;

    // The first handler to return true ends the work and the later ones are not called. Words such
    // as ADDUSER or SAID have no branch below, so they take effect only through these calls.
    if (ApplyUserLine(Msg, Line) || ApplyChannelLine(Msg) || ApplyChatLine(Msg, Line))
        return;
    // The greeting ends the handshake wait and starts at most one follow-up: a pending
    // registration goes before a pending confirmation, and both go before the automatic login.
    if (Cmd == "TASSERVER") {
        ServerHelloReceived = true;
        LoginHandshakeDeadlineSeconds = 0.0;
        AutoReconnectInFlight = false;
        if (PendingRegistrationAfterConnect) {
            RegisterAccount();
        } else if (PendingConfirmAfterConnect) {
            ConfirmRegistration();
        } else if (AutoReloginAfterReconnect) {
            // Cleared before Login, so a later greeting does not log in again unless the flag has
            // been set anew.
            AutoReloginAfterReconnect = false;
            Login();
        }
    } else if (Cmd == "ACCEPTED") {
        State.LoggedIn = true;
        State.Username = Msg.Args.empty() ? Settings.Username : Msg.Args[0];
        Settings.Username = State.Username;
        PendingRegistrationAfterConnect = false;
        PendingConfirmAfterConnect = false;
        Settings.Save();

        // Battles and statuses left from an earlier session would otherwise mix with what the
        // server sends after this login. The emptied list is republished so that Battles drops its
        // old rows too.
        State.Battles.clear();
        State.BattleParticipants.clear();
        UserBattleIDs.clear();
        KnownBattleStatuses.clear();
        RepublishBattleList();

        Client.SendCommand("MYSTATUS 0");
        Client.SendCommand(springlobby::LobbyProtocol::SerializeJoinChannel("main"));
        Client.SendCommand("CHANNELS");

        if (DesiredBattleID >= 0) {
            PendingPreferredBattleStatus = true;
            LocalReady = Settings.LastReady;
            LocalSpectator = Settings.LastSpectator;
            // A saved password is reused only for the same battle. With 12 saved and 15 wanted, or
            // with no password saved, a new one is made and stored together with the ID, so the
            // two still belong together at the next login.
            if (Settings.LastBattleID != DesiredBattleID || Settings.LastScriptPassword.empty()) {
                Settings.LastBattleID = DesiredBattleID;
                Settings.LastScriptPassword = NewBattleScriptPassword();
                Settings.Save();
            }
            // Still empty at this point only if NewBattleScriptPassword returned an empty string.
            ScriptPasswordMissing = Settings.LastScriptPassword.empty();
            Client.SendCommand(
                springlobby::LobbyProtocol::SerializeJoinBattle(DesiredBattleID, "", Settings.LastScriptPassword));
            // Page 4 is the room; it opens before the server has answered the join.
            ActiveTab = 4;
            SetActiveLoginField(LoginField::Chat);
        } else if (RejoinTarget.Enabled) {
            AddLog("logged in; waiting for the room hosted by " + RejoinTarget.HostName);
        }
    } else if (Cmd == "DENIED") {
        // A WhileNotReady notice lapses once the session is both connected and logged in, so if
        // this stayed true the reason given below could vanish from the page.
        State.LoggedIn = false;
        PendingConfirmAfterConnect = false;
        std::string Reason = LobbyProtocolTextAfter(Line, AfterCommand);
        if (Reason.empty())
            Reason = "server denied request";
        SayRefusal(PageAction::Connect, "login/confirmation denied: " + Reason, NoticeHolds::WhileNotReady);
    } else if (Cmd == "REGISTRATIONACCEPTED") {
        PendingRegistrationAfterConnect = false;
        Settings.Save();
        AddLog("registration accepted: check your email for the verification code, then enter it and press Confirm Code");
        if (!State.LoggedIn)
            Login();
    } else if (Cmd == "REGISTRATIONDENIED") {
        PendingRegistrationAfterConnect = false;
        std::string Reason = LobbyProtocolTextAfter(Line, AfterCommand);
        if (Reason.empty())
            Reason = "server refused registration";
        SayRefusal(PageAction::Connect, "registration denied: " + Reason);
        const std::string Lower = springlobby::LowerText(Reason);
        // The reason must name an email and also demand it: "Email address required" raises the
        // notification, while "email already in use" leaves just the notice. Without p or
        // p->pTarvik the notification is skipped.
        if (Lower.find("email") != std::string::npos
            && (Lower.find("required") != std::string::npos || Lower.find("must") != std::string::npos) && p
            && p->pTarvik)
            p->pTarvik->QueueNotification(Tarvik::NotificationError, "Email required",
                                          "This lobby server requires an email address to register.", 7000);
    } else if (Cmd == "AGREEMENT") {
        AddLog("server agreement received; wait for AGREEMENTEND, then press Confirm Code");
    } else if (Cmd == "AGREEMENTEND") {
        AddLog("server agreement complete: enter the email verification code and press Confirm Code");
    } else if (Cmd == "BATTLEOPENED" || Cmd == "ADDOPENBATTLE") {
        HandleBattleOpenedLine(Msg);
    } else if (Cmd == "BATTLECLOSED" || Cmd == "REMOVEOPENBATTLE") {
        HandleBattleClosedLine(Msg);
    } else if (Cmd == "UPDATEBATTLEINFO") {
        HandleUpdateBattleInfoLine(Msg);
    } else if (Cmd == "JOINBATTLE") {
        HandleJoinBattleLine(Msg);
    } else if (Cmd == "JOINEDBATTLE") {
        HandleJoinedBattleLine(Msg);
    } else if (Cmd == "LEFTBATTLE") {
        HandleLeftBattleLine(Msg);
    } else if (Cmd == "JOINBATTLEFAILED") {
        HandleJoinBattleFailedLine(LobbyProtocolTextAfter(Line, AfterCommand));
    } else if (Cmd == "CLIENTBATTLESTATUS") {
        HandleClientBattleStatusLine(Msg);
    } else if (Cmd == "REQUESTBATTLESTATUS") {
        HandleRequestBattleStatusLine();
    } else if (Cmd == "FORCETEAMNO" || Cmd == "FORCEALLYNO") {
        HandleForceTeamLine(Msg, Cmd == "FORCEALLYNO");
    } else if (Cmd == "ADDSTARTRECT") {
        HandleAddStartRectLine(Msg);
    } else if (Cmd == "REMOVESTARTRECT") {
        HandleRemoveStartRectLine(Msg);
    } else if (Cmd == "SETSCRIPTTAGS") {
        HandleSetScriptTagsLine(Msg);
    }
}

// While publishing is deferred, a call only records that one is owed, so a burst of battle lines
// need not publish each change. Nothing here settles that later: the code that ends the deferral
// has to call this again when bBattleListPending is set.
void SpringLobbyWindow::RepublishBattleList()
{
    if (bBattleListDeferred) {
        bBattleListPending = true;
        return;
    }
    bBattleListPending = false;
    Battles.SetBattles(State.Battles);
}
