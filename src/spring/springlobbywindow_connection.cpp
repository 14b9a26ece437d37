// SpringLobbyWindow: connecting, login, registration and confirmation behind the server's
// greeting, logout, the disconnect and its one automatic reconnect, the status text, the
// server source and the per-frame event pump.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/sdl_compat_keys.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"

namespace {

// Every time and deadline in this half is on this clock, in seconds, with 0 or less meaning "not
// set".
double LobbyConnectionNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

bool LobbyConnectionStartsWith(const std::string& Text, const char* Prefix)
{
    return Text.rfind(Prefix, 0) == 0;
}

// Splits on any run of blanks or tabs, so the masking functions can rely on word positions however
// the line was spaced.
std::vector<std::string> LobbyConnectionWords(const std::string& Line)
{
    std::vector<std::string> Words;
    std::istringstream In(Line);
    std::string Word;
    while (In >> Word)
        Words.push_back(Word);
    return Words;
}

} // namespace

void SpringLobbyWindow::ConnectToServer()
{
    // What the lobby field shows is what is used, also before Enter or Tab applied it.
    if (ActiveLoginField == LoginField::ServerSource)
        SetServerSourceText(ServerSourceDraft);
    Settings.Save();
    // A new socket has not been greeted yet. While this is false, Login, RegisterAccount and
    // ConfirmRegistration queue their request instead of sending it.
    ServerHelloReceived = false;
    // Lets each user's rank be asked for again on this connection. The connects made inside Login,
    // RegisterAccount and ConfirmRegistration do not pass here and keep the set.
    RequestedUserInfo.clear();
    ServerUsesTechServerRankZeroFallback = false;
    // With credentials present a login is wanted once the server has greeted us. Without them the
    // flag keeps its earlier value.
    if (!Settings.Username.empty() && !Settings.Password.empty())
        AutoReloginAfterReconnect = true;
    // Marks this as a user's attempt and not the automatic retry, so CheckLoginHandshakeDeadline
    // may still retry it once if the server stays silent.
    AutoReconnectInFlight = false;
    LoginHandshakeTimedOut = false;
    AddLog("connecting to " + GetServerSourceText());
    // State.Connected is not set here; it changes when PollLobbyEvents handles the client's
    // Connected event.
    Client.Connect(Settings.ServerHost, Settings.ServerPort);
}

void SpringLobbyWindow::Login()
{
    if (State.LoggedIn) {
        AddLog("login ignored: already logged in as " + State.Username);
        return;
    }
    if (Settings.Username.empty()) {
        SayRefusal(PageAction::Connect, "login blocked: username is empty");
        return;
    }
    if (!State.Connected) {
        // The flag is the queue: nothing is sent now, and the wish to log in is kept until the
        // connection and the greeting are there.
        AutoReloginAfterReconnect = true;
        AddLog("login queued until connected");
        AutoReconnectInFlight = false;
        Client.Connect(Settings.ServerHost, Settings.ServerPort);
        return;
    }
    // An open socket is not enough, since the server has to greet first. No second connect is made
    // here, because that would disturb the one in progress.
    if (!ServerHelloReceived) {
        AutoReloginAfterReconnect = true;
        AddLog("login queued until server handshake");
        return;
    }
    Settings.Save();
    Client.SendCommand(springlobby::LobbyProtocol::SerializeLogin(Settings));
}

void SpringLobbyWindow::RegisterAccount()
{
    if (Settings.Username.empty()) {
        SayRefusal(PageAction::Connect, "registration blocked: username is empty");
        return;
    }
    if (Settings.Password.empty()) {
        SayRefusal(PageAction::Connect, "registration blocked: password is empty");
        return;
    }
    if (!State.Connected || !ServerHelloReceived) {
        // At most one of registration and confirmation is queued. Asking for one cancels the
        // other, so the later request wins when the greeting comes.
        PendingRegistrationAfterConnect = true;
        PendingConfirmAfterConnect = false;
        if (!State.Connected) {
            AddLog("registration queued until connected");
            AutoReconnectInFlight = false;
            Client.Connect(Settings.ServerHost, Settings.ServerPort);
        } else {
            AddLog("registration queued until server handshake");
        }
        return;
    }
    Settings.Save();
    // Cleared before the direct send, so an older queued request cannot register the account a
    // second time.
    PendingRegistrationAfterConnect = false;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeRegister(Settings));
}

void SpringLobbyWindow::ConfirmRegistration()
{
    // Checked before any connecting, so an empty code neither opens a connection nor replaces a
    // queued registration.
    if (RegistrationCode.empty()) {
        SayRefusal(PageAction::Connect, "confirmation blocked: enter the email verification code first");
        return;
    }
    if (!State.Connected || !ServerHelloReceived) {
        // Mirrors RegisterAccount: the confirmation takes the place of a queued registration.
        PendingRegistrationAfterConnect = false;
        PendingConfirmAfterConnect = true;
        if (!State.Connected) {
            AddLog("confirmation queued until connected");
            AutoReconnectInFlight = false;
            Client.Connect(Settings.ServerHost, Settings.ServerPort);
        } else {
            AddLog("confirmation queued until server handshake");
        }
        return;
    }
    PendingConfirmAfterConnect = false;
    Client.SendCommand(springlobby::LobbyProtocol::SerializeConfirmAgreement(RegistrationCode));
}

void SpringLobbyWindow::Logout()
{
    // A wanted logout must not be undone by timers or queued requests, so the planned reconnect,
    // the handshake deadline and the pending login, registration and confirmation all go.
    AutoReconnectAtSeconds = 0.0;
    LoginHandshakeDeadlineSeconds = 0.0;
    LoginHandshakeTimedOut = false;
    AutoReconnectInFlight = false;
    AutoReloginAfterReconnect = false;
    PendingRegistrationAfterConnect = false;
    PendingConfirmAfterConnect = false;
    ServerHelloReceived = false;
    // The room is forgotten both by id and by host; otherwise the next login could try to restore
    // it.
    DesiredBattleID = -1;
    LegacyRestoreBattleID = -1;
    RejoinTarget = {};
    CurrentBattleID = -1;
    PendingPreferredBattleStatus = false;
    RoomStateStale = false;
    PendingBattleMapDownloadAfterRefresh = false;
    PendingBattleMapName.clear();
    // Cleared before Client.Disconnect, so that a Disconnected event arriving later finds LoggedIn
    // false and plans no reconnect, and the watchdog in PollLobbyEvents sees nothing to report.
    State.Connected = false;
    State.LoggedIn = false;
    State.BattleParticipants.clear();
    UserBattleIDs.clear();
    KnownBattleStatuses.clear();
    // The list is emptied and published again, unlike after a lost connection, where the battles
    // stay listed with their counts at zero.
    State.Battles.clear();
    Battles.SetBattles(State.Battles);
    Client.Disconnect();
    AddLog("logged out");
}

void SpringLobbyWindow::HandleLobbyDisconnected(const std::string& Reason)
{
    // Read before LoggedIn is cleared below. Only a lost session with full credentials is resumed
    // from here; a server that never greeted us is retried by CheckLoginHandshakeDeadline.
    const bool ShouldReconnect = State.LoggedIn && !Settings.Username.empty() && !Settings.Password.empty();

    // The room is kept as a goal in two ways, by its id and by its host's name. CurrentBattleID
    // stays set, and RoomStateStale marks it as no longer confirmed by the server.
    if (CurrentBattleID >= 0) {
        if (const springlobby::BattleInfo* Battle = GetCurrentBattle(); Battle && !Battle->Host.empty())
            RejoinTarget.Restore(Battle->Host);
        RoomStateStale = true;
        DesiredBattleID = CurrentBattleID;
    }

    State.Connected = false;
    State.LoggedIn = false;
    State.BattleParticipants.clear();
    UserBattleIDs.clear();
    KnownBattleStatuses.clear();
    // The participants are gone, so the old counts would be wrong; the rows themselves stay
    // visible until the server sends its list again.
    for (springlobby::BattleInfo& Battle : State.Battles) {
        Battle.PlayerCount = 0;
        Battle.SpectatorCount = 0;
    }
    Battles.SetBattles(State.Battles);

    // Launches and edits that were waiting on this session are dropped, so none of them fires from
    // data that belongs to the lost connection.
    PendingReconnectLaunch = false;
    PendingReconnectAsSpectator = false;
    ServerHelloReceived = false;
    PendingPreferredBattleStatus = false;
    PendingTeamAllyEdit = false;
    ReconnectLaunchAuthorized = false;
    PendingReconnectLaunchAtSeconds = 0.0;
    // The socket this deadline was watching is gone; the next Connected event arms a new one.
    LoginHandshakeDeadlineSeconds = 0.0;

    AddLog("DISCONNECTED " + Reason, true);

    if (RoomStateStale && DesiredBattleID >= 0)
        AddLog("room state is stale; will rejoin room " + std::to_string(DesiredBattleID) + " after relogin");
    else if (RejoinTarget.Enabled)
        AddLog("will restore the room hosted by " + RejoinTarget.HostName + " after relogin");

    // A reconnect that is already planned keeps its time, so a second loss report does not push it
    // back by another 2 s.
    if (ShouldReconnect && AutoReconnectAtSeconds <= 0.0) {
        AutoReloginAfterReconnect = true;
        AutoReconnectAtSeconds = LobbyConnectionNowSeconds() + 2.0;
    }
}

void SpringLobbyWindow::ShutdownNetworkSession()
{
    // The first call does the work and later ones return at once. Nothing is logged and the battle
    // list stays untouched.
    if (NetworkSessionShutdown)
        return;
    NetworkSessionShutdown = true;
    AutoReconnectAtSeconds = 0.0;
    LoginHandshakeDeadlineSeconds = 0.0;
    AutoReloginAfterReconnect = false;
    PendingReconnectLaunch = false;
    PendingReconnectAsSpectator = false;
    ReconnectLaunchAuthorized = false;
    State.Connected = false;
    State.LoggedIn = false;
    Client.Disconnect();
}

void SpringLobbyWindow::CheckLoginHandshakeDeadline(double Now)
{
    // A deadline of 0 is disarmed. It is set when the socket connects and disarmed again just
    // below, so one connection can time out only once.
    if (LoginHandshakeDeadlineSeconds <= 0.0 || Now < LoginHandshakeDeadlineSeconds)
        return;
    LoginHandshakeDeadlineSeconds = 0.0;
    // The greeting came in time, or the connection has already been lost and handled.
    if (!State.Connected || ServerHelloReceived)
        return;
    // Taken before the loss clears anything: a silent server is retried once, as a lost
    // session is, and only with the credentials a login needs.
    const bool bRetry = !AutoReconnectInFlight && !Settings.Username.empty() && !Settings.Password.empty();
    Client.Disconnect();
    HandleLobbyDisconnected("server did not answer the login handshake within "
                            + std::to_string(static_cast<int>(kLobbyHandshakeSeconds)) + " s");
    // Makes the status text say that the server did not answer. It stays set through the retry
    // until a socket connects or the user starts over.
    LoginHandshakeTimedOut = true;
    // The session was not logged in, so HandleLobbyDisconnected planned no reconnect. This plans
    // the retry, 2 s after the deadline check.
    if (bRetry && AutoReconnectAtSeconds <= 0.0) {
        AutoReloginAfterReconnect = true;
        AutoReconnectAtSeconds = Now + 2.0;
    }
}

std::string SpringLobbyWindow::GetConnectionStatusText() const
{
    const char* const kSilentServer = " | server did not answer";
    if (AutoReconnectAtSeconds > 0.0 && !State.Connected) {
        // Rounded up so the countdown does not show 0 while time is left: 1.2 s reads as 2s and
        // 0.3 s as 1s. An overdue reconnect reads as 0s.
        double Left = std::ceil(AutoReconnectAtSeconds - LobbyConnectionNowSeconds());
        if (Left < 0.0)
            Left = 0.0;
        std::string Text = "reconnecting in " + std::to_string(static_cast<long long>(Left)) + "s";
        if (LoginHandshakeTimedOut)
            Text += kSilentServer;
        // The room id is preferred, and the host's name is shown only when no id is known.
        if (DesiredBattleID >= 0)
            Text += " | will rejoin room " + std::to_string(DesiredBattleID);
        else if (RejoinTarget.Enabled)
            Text += " | waiting for " + RejoinTarget.HostName;
        return Text;
    }
    if (!State.Connected)
        return LoginHandshakeTimedOut ? std::string("disconnected") + kSilentServer : std::string("disconnected");
    if (!State.LoggedIn)
        return AutoReloginAfterReconnect ? "connected | waiting for login handshake" : "connected | not logged in";
    std::string Text = "connected | logged in";
    // Has to come before the CurrentBattleID test, since a lost connection leaves that id set.
    // Room 12 would otherwise read as "room 12" while it is still being restored.
    if (RoomStateStale && DesiredBattleID >= 0)
        Text += " | restoring room " + std::to_string(DesiredBattleID);
    else if (CurrentBattleID >= 0)
        Text += " | room " + std::to_string(CurrentBattleID);
    else if (DesiredBattleID >= 0)
        Text += " | joining room " + std::to_string(DesiredBattleID);
    else if (RejoinTarget.Enabled)
        Text += " | waiting for " + RejoinTarget.HostName;
    return Text;
}

bool SpringLobbyWindow::RequireLobbyReady(const std::string& ActionName)
{
    // Callers get a plain yes or no, and the refusal has already been said: an action named "join"
    // might read "join blocked: disconnected".
    if (State.Connected && State.LoggedIn)
        return true;
    // Said on the page of the action that asked, while the lobby stays unready.
    SayRefusal(PageAction::None, ActionName + " blocked: " + GetConnectionStatusText(), NoticeHolds::WhileNotReady);
    return false;
}

std::string SpringLobbyWindow::GetServerSourceText() const
{
    return Settings.ServerHost + ":" + std::to_string(Settings.ServerPort);
}

void SpringLobbyWindow::SetServerSourceText(const std::string& Text)
{
    std::string Source = springlobby::TrimCopy(Text);
    if (Source.empty()) {
        // Empty text means no server at all, so the port is cleared too and an old one does not
        // linger.
        Settings.ServerHost.clear();
        Settings.ServerPort = 0;
    } else {
        if (const std::size_t Scheme = Source.find("://"); Scheme != std::string::npos)
            Source.erase(0, Scheme + 3);
        if (const std::size_t Slash = Source.find('/'); Slash != std::string::npos)
            Source.resize(Slash);
        const std::size_t Colon = Source.rfind(':');
        // A port needs at least one character after the last colon, and all of them digits.
        // Without any colon, Colon + 1 wraps to 0, but bDigits is already false and the loop does
        // not run.
        bool bDigits = Colon != std::string::npos && Colon + 1 < Source.size();
        for (std::size_t i = Colon + 1; bDigits && i < Source.size(); ++i)
            bDigits = Source[i] >= '0' && Source[i] <= '9';
        if (bDigits) {
            Settings.ServerHost = Source.substr(0, Colon);
            const std::string Digits = Source.substr(Colon + 1);
            // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE
            // would be mistaken for a new one.
            errno = 0;
            const unsigned long long Value = std::strtoull(Digits.c_str(), nullptr, 10);
            // A value that fits but is too large is capped, so 70000 becomes 65535. One too long
            // even for 64 bits leaves the previous port in place.
            if (errno != ERANGE)
                Settings.ServerPort = Value > 65535ULL ? 65535 : static_cast<int>(Value);
        } else {
            // Text without a numeric port replaces only the host and keeps the previous port.
            Settings.ServerHost = Source;
        }
    }
    // The lobby state holds its own copy of the address, so each branch above ends here to keep
    // the two equal.
    State.ServerHost = Settings.ServerHost;
    State.ServerPort = Settings.ServerPort;
}

void SpringLobbyWindow::SetLobbySourcePreset(int Preset)
{
    // Any value other than 1 selects the default host. Both presets use the same port, and going
    // through SetServerSourceText keeps Settings and State in step.
    SetServerSourceText(std::string(Preset == 1 ? springlobby::kTechALobbyServerHost : springlobby::kDefaultLobbyServerHost) + ":8200");
    Settings.Save();
    AddLog("lobby source set to " + GetServerSourceText());
}

void SpringLobbyWindow::SetRapidRepoSource(const std::string& Source)
{
    std::string Label;
    if (springlobby::LowerText(Source) == springlobby::kBrennixRapidRepoSource) {
        Settings.RapidRepoSource = springlobby::kBrennixRapidRepoSource;
        // An address the user has already entered is kept, and the built-in one only fills an
        // empty field. Choosing the default source clears it, so switching there and back ends
        // with the built-in address.
        if (Settings.RapidRepoMasterUrl.empty())
            Settings.RapidRepoMasterUrl = springlobby::kBrennixRapidMasterUrl;
        Label = "Brennix";
    } else {
        Settings.RapidRepoSource = springlobby::kDefaultRapidRepoSource;
        Settings.RapidRepoMasterUrl.clear();
        Label = "SpringRTS default";
    }
    Settings.Save();
    AddLog("rapid repo source set to " + Label);
}

std::string SpringLobbyWindow::MaskSentLine(const std::string& Line) const
{
    // Masks only the text for the log; the line itself has already gone out. The tail is fixed
    // text, so nothing after the user name is copied: "LOGIN bob pw 0 *" is logged as "> LOGIN bob
    // ******** 0 *".
    if (Line.size() > 5 && LobbyConnectionStartsWith(Line, "LOGIN ")) {
        const std::size_t First = Line.find(' ');
        const std::size_t Second = Line.find(' ', First + 1);
        const std::string User = Second == std::string::npos ? Settings.Username : Line.substr(First + 1, Second - First - 1);
        return "> LOGIN " + User + " ******** 0 *";
    }
    // The size test makes index 8 valid, and the blank there tells REGISTER apart from a longer
    // word that begins the same way.
    if (Line.size() > 8 && LobbyConnectionStartsWith(Line, "REGISTER")
        && std::isspace(static_cast<unsigned char>(Line[8]))) {
        // Word 1 is the user and word 3 the email; word 2, the password, is replaced. A short line
        // takes the missing parts from the settings.
        const std::vector<std::string> Words = LobbyConnectionWords(Line);
        const std::string User = Words.size() > 1 ? Words[1] : Settings.Username;
        const std::string Email = Words.size() > 3 ? Words[3] : Settings.RegistrationEmail;
        return "> REGISTER " + User + " ******** " + Email;
    }
    // The command alone is 16 characters, so anything longer carries a code, which is hidden.
    if (Line.size() >= 16 && LobbyConnectionStartsWith(Line, "CONFIRMAGREEMENT"))
        return Line.size() > 16 ? "> CONFIRMAGREEMENT ********" : "> CONFIRMAGREEMENT";
    // Only the battle id is shown. Each further word becomes a mask, so "JOINBATTLE 12 pw key"
    // logs the id and two masks.
    if (Line.size() >= 11 && LobbyConnectionStartsWith(Line, "JOINBATTLE ")) {
        const std::vector<std::string> Words = LobbyConnectionWords(Line);
        std::string Out = "> JOINBATTLE " + (Words.size() > 1 ? Words[1] : std::string());
        for (std::size_t i = 2; i < Words.size(); ++i)
            Out += " ********";
        return Out;
    }
    return "> " + Line;
}

std::string SpringLobbyWindow::MaskReceivedLine(const std::string& Line)
{
    // "JOINEDBATTLE <id> <user> <scriptPassword>": the password joins the engine as us.
    if (!LobbyConnectionStartsWith(Line, "JOINEDBATTLE ") && !LobbyConnectionStartsWith(Line, "JOINEDBATTLE\t"))
        return "< " + Line;
    const std::vector<std::string> Words = LobbyConnectionWords(Line);
    std::string Out = "< JOINEDBATTLE";
    // Words 1 and 2, the battle and the user, are kept and each word from the third on is hidden.
    // The line is rebuilt with single spaces.
    for (std::size_t i = 1; i < Words.size(); ++i)
        Out += i >= 3 ? std::string(" ********") : " " + Words[i];
    return Out;
}

void SpringLobbyWindow::PollLobbyEvents()
{
    using DownloadState = springlobby::DownloadManager::State;
    // The order has to match the Progress array below, because both are indexed by the same k.
    static const char* const kLobbyProgressKeywords[] = {"engine download ", "game download ", "map download "};
    for (const springlobby::DownloadManager::Event& Event : Downloader.PollEvents()) {
        // A failed download is said on the page that asked for it.
        if (Event.Status == DownloadState::Failed)
            SayRefusal(PageAction::Download, Event.Message);
        else
            AddLog(Event.Message);
        LastSyncMessage = Event.Message;
        // Only a progress dialog that is already open follows the downloads. Its last message
        // stays, and the title tells how it ended.
        if (ModalProgress) {
            ModalMessage = Event.Message;
            if (Event.Status == DownloadState::Complete || Event.Status == DownloadState::Failed) {
                ModalProgress = false;
                ModalTitle = Event.Status == DownloadState::Complete ? "Battle sync complete" : "Battle sync failed";
            }
        }
        int* const Progress[] = {&EngineDownloadProgress, &GameDownloadProgress, &MapDownloadProgress};
        for (int k = 0; k < 3; ++k) {
            const bool bMentioned = Event.Message.find(kLobbyProgressKeywords[k]) != std::string::npos;
            // A negative result means the message holds no percentage for this kind. A bar that
            // has not started then moves to 0 on the first mention, and the outcome tests below
            // override both: 100 when complete, 0 when failed.
            const int Percent = ParseDownloadPercent(Event.Message, kLobbyProgressKeywords[k]);
            if (Percent >= 0)
                *Progress[k] = Percent;
            else if (bMentioned && *Progress[k] < 0)
                *Progress[k] = 0;
            if (bMentioned && Event.Status == DownloadState::Complete)
                *Progress[k] = 100;
            if (bMentioned && Event.Status == DownloadState::Failed)
                *Progress[k] = 0;
        }
        if (Event.Status == DownloadState::Complete && LobbyConnectionStartsWith(Event.Message, "map mirror refresh complete"))
            TryResumePendingBattleMapDownload();
        if (Event.Status == DownloadState::Failed) {
            if (LobbyConnectionStartsWith(Event.Message, "map mirror refresh failed")) {
                // Without this the check at the end of this function would ask for the same
                // refresh again on each poll while the mirror list stays empty and the downloader
                // is idle.
                PendingBattleMapDownloadAfterRefresh = false;
                PendingBattleMapName.clear();
            }
            ShowSyncErrorModal(Event.Message);
        }
        RefreshBattleSyncStatuses();
        if (Event.RescanContent)
            QueueLocalContentScan();
    }

    using ClientEvent = springlobby::LobbyClient::EventType;
    // Raised only while the client's events are applied, so that a burst of lines, such as the
    // battle list after a login, can end in one republish after the loop.
    bBattleListDeferred = true;
    for (const springlobby::LobbyClient::Event& Event : Client.PollEvents()) {
        switch (Event.Type) {
        case ClientEvent::Connected:
            State.Connected = true;
            // Only the socket is up here. The server has until the deadline to greet us; if it
            // does not, CheckLoginHandshakeDeadline closes the connection.
            ServerHelloReceived = false;
            LoginHandshakeTimedOut = false;
            LoginHandshakeDeadlineSeconds = LobbyConnectionNowSeconds() + kLobbyHandshakeSeconds;
            AddLog("CONNECTED " + Event.Text, true);
            break;
        case ClientEvent::Disconnected:
            HandleLobbyDisconnected(Event.Text);
            break;
        case ClientEvent::LineReceived:
            // The log gets the masked text while the protocol code gets the raw line, because it
            // needs the password that the mask hides.
            AddLog(MaskReceivedLine(Event.Text), true);
            ApplyProtocolLine(Event.Text);
            break;
        case ClientEvent::LineSent:
            AddLog(MaskSentLine(Event.Text));
            break;
        case ClientEvent::Error:
            AddLog("ERROR " + Event.Text, true);
            break;
        case ClientEvent::Status:
            AddLog(Event.Text, true);
            break;
        }
    }
    bBattleListDeferred = false;
    if (bBattleListPending)
        RepublishBattleList();

    // Catches a closed socket that produced no event. It runs after the loop, so a Disconnected
    // event from this poll has already cleared State.Connected and the loss is not handled twice.
    if (State.Connected && !Client.Connected.load())
        HandleLobbyDisconnected("socket watchdog noticed closed connection");

    // A map download can wait for an index that is not loaded yet. The refresh starts only while
    // the downloader is idle, and its completion message resumes the download in the loop above.
    if (PendingBattleMapDownloadAfterRefresh && Downloader.GetMapMirrorEntries().empty()
        && Downloader.GetState() == DownloadState::Idle) {
        AddLog("map download pending: refreshing the Trunmel index");
        RefreshMapMirror();
    }
}
