// SpringLobbyWindow: fields, start-up, the frame tick and its timers, the global keys, the
// page selection, the standalone shell mode, logging and the frame rate.
#include "spring/springlobbywindow.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "spring/lobbystate.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "ui/glwindow_text_fit.h"

namespace {

double LobbyWindowNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

} // namespace

// [SECTION] Construction and life cycle

SpringLobbyWindow::SpringLobbyWindow() : SpringLobbyWindow(0) {}

SpringLobbyWindow::SpringLobbyWindow(std::uint64_t WindowId) : GLWindow(WindowId) {}

SpringLobbyWindow::~SpringLobbyWindow()
{
    Destroy();
}

bool SpringLobbyWindow::Init()
{
    bDestroyed = false;
    NetworkSessionShutdown = false;
    if (!GLWindow::Init())
        return false;

    SetTitle(kRegistryName);
    bHasStatusBar = true;
    MinWidthPx = 860.0;
    MinHeightPx = 560.0;
    // The room's table, controls row and side column need this much to show their captions
    // and names whole; the desktop holds it to the screen.
    DefaultWidthPx = 1240.0;
    DefaultHeightPx = 720.0;

    Settings = springlobby::Settings::LoadDefaults();
    // A settings file this run may not write over: the window works on, from memory.
    SettingsNotice = springlobby::SettingsFileNotice();
    if (!SettingsNotice.empty())
        AddLog(SettingsNotice);

    RejoinTarget.Restore(Settings.LastBattleHost);
    LegacyRestoreBattleID = RejoinTarget.Enabled ? -1 : Settings.LastBattleID;

    if (springlobby::ForceWindowsRules() && !Settings.EngineExecutable.empty()
        && !springlobby::IsExecutablePath(Settings.EngineExecutable)) {
        AddLog("stored engine executable is not a Windows executable; clearing it");
        Settings.EngineExecutable.clear();
        Settings.Save();
    }

    LobbyTopButtonsDraft = springlobby::JoinStrings(Settings.LobbyTopButtons, ", ");

    State.ServerHost = Settings.ServerHost;
    State.ServerPort = Settings.ServerPort;
    State.Username = Settings.Username;
    AutoLaunchOnStart = Settings.AutoLaunchOnStart;
    LocalReady = Settings.LastReady;
    LocalSpectator = Settings.LastSpectator;

    SetStatusBarText(SettingsNotice.empty()
                         ? "Vantrel: connect, login, scan local content, inspect battles, join/launch when synced."
                         : SettingsNotice);

    pView = EmplaceChild<SpringLobbyView>(kViewChildKey, this);
    pView->SX1 = 0.0;
    pView->SY1 = 0.0;
    pView->SX2 = 1.0;
    pView->SY2 = 1.0;
    pView->bResizable = false;
    pView->bDraggable = false;

    QueueLocalContentScan();
    if (!Settings.MapMirrorUrl.empty())
        RefreshMapMirror();

    if (!Settings.Username.empty() && !Settings.Password.empty()) {
        AutoReloginAfterReconnect = true;
        AddLog("auto connecting as " + Settings.Username);
        if (RejoinTarget.Enabled)
            AddLog("will restore the last joined room hosted by " + RejoinTarget.HostName);
        Client.Connect(Settings.ServerHost, Settings.ServerPort);
    }
    return true;
}

void SpringLobbyWindow::Destroy()
{
    if (bDestroyed)
        return;
    bDestroyed = true;
    RingAudio.Reset();
    ClipboardRequest.Stop();
    StopRunningEngine();
    ShutdownNetworkSession();
    {
        std::lock_guard<std::mutex> Lock(LocalScanMutex);
        if (LocalScanFuture.valid()) {
            LocalScanFuture.wait();
            LocalScanFuture = {};
        }
    }
    LocalScanQueued = false;
    pView = nullptr;
    GLWindow::Destroy();
}

// [SECTION] Frame

void SpringLobbyWindow::BackgroundTick()
{
    // Serials, not the log's size: a full log keeps its size while lines arrive.
    const std::uint64_t LogBefore = LogSerial;
    const std::string StatusBefore = sStatusBarText;

    ApplyClipboardRequest();
    PollLocalContentScan();
    PollEngineProcess();
    PollLobbyEvents();
    const bool bNoticeExpired = ExpireStaleNotices();

    const double Now = LobbyWindowNowSeconds();
    CheckLoginHandshakeDeadline(Now);

    if (AutoReconnectAtSeconds > 0.0 && AutoReconnectAtSeconds <= Now && !State.Connected) {
        AutoReloginAfterReconnect = true;
        ServerHelloReceived = false;
        AutoReconnectAtSeconds = 0.0;
        AutoReconnectInFlight = true;
        if (DesiredBattleID >= 0)
            AddLog("auto reconnecting to rejoin battle " + std::to_string(DesiredBattleID));
        else if (RejoinTarget.Enabled)
            AddLog("auto reconnecting to restore the room hosted by " + RejoinTarget.HostName);
        else
            AddLog("auto reconnecting to lobby server");
        Client.Connect(Settings.ServerHost, Settings.ServerPort);
    }

    if (PendingReconnectLaunch && Now >= PendingReconnectLaunchAtSeconds) {
        const bool AsSpectator = PendingReconnectAsSpectator;
        PendingReconnectLaunch = false;
        PendingReconnectAsSpectator = false;
        if (AsSpectator) {
            ReconnectLaunchAuthorized = true;
            AddLog("no explicit SPADS reconnect response; launching spectator locally");
            LaunchSelectedBattle();
        } else {
            ReconnectLaunchAuthorized = false;
            SayRefusal(PageAction::Launch, "reconnect launch cancelled: no SPADS authorization response received");
        }
    }

    // A vote's buttons go when its time is up, with no input to redraw the room.
    bool bVoteLapsed = false;
    if (VoteInProgress && VoteVisibleUntilSeconds > 0.0 && Now >= VoteVisibleUntilSeconds) {
        VoteInProgress = false;
        VoteVisibleUntilSeconds = 0.0;
        bVoteLapsed = true;
    }
    if (VoteSuppressedUntilSeconds > 0.0 && Now >= VoteSuppressedUntilSeconds)
        VoteSuppressedUntilSeconds = 0.0;

    if (Now - LastStatusSeconds > 0.5) {
        LastStatusSeconds = Now;
        // The version of the engine battles start with by default, beside the count.
        const springlobby::LocalEngine* Engine = springlobby::ResolveDisplayedEngine(Settings, ContentDb);
        const std::string EngineVersion =
            Engine && !Engine->version.empty() ? " (" + Engine->version + ")" : std::string();
        // A held settings file stays in view beside the connection.
        SetStatusBarText(GetConnectionStatusText() + (SettingsNotice.empty() ? "" : " | " + SettingsNotice)
                         + " | battles " + std::to_string(State.Battles.size())
                         + " | engines " + std::to_string(ContentDb.Engines.size()) + EngineVersion + " maps "
                         + std::to_string(ContentDb.Maps.size()) + " games " + std::to_string(ContentDb.Games.size()));
    }

    // Lobby traffic changes what the pages show without any input, so it must ask for a frame.
    if (LogSerial != LogBefore || bNoticeExpired || sStatusBarText != StatusBefore || bVoteLapsed) {
        if (Rend* R = p ? p->pRend : nullptr)
            R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Unknown);
    }
    // So does the room header's receive age, counting up while nothing arrives.
    if (pView && ActiveTab == 4 && pView->RoomReceiveAgeOutdated())
        if (Rend* R = p ? p->pRend : nullptr)
            R->invalidateRectNDC(float(pView->RoomNetX1), float(pView->RoomNetYTop), float(pView->RoomNetX2),
                                 float(pView->RoomNetYBottom), RenderDamageReason::Telemetry);
}

void SpringLobbyWindow::Render(double DeltaX, double DeltaY)
{
    // The connection state on the left; its details and the counts on the right stay whole,
    // a narrow bar losing the last of them first and then cutting the connection text. The
    // held-settings notice is wanted after the connection (the log keeps it too): a bar that
    // cannot hold both drops the notice rather than cut the connection to a few cells.
    std::vector<std::string> Parts = GLWindowTextFit::SplitStatusParts(sStatusBarText);
    const auto IsNotice = [&](size_t Index) { return !SettingsNotice.empty() && Parts[Index] == SettingsNotice; };
    std::vector<size_t> KeepOrder;
    for (size_t Index = 1; Index < Parts.size(); ++Index)
        if (!IsNotice(Index))
            KeepOrder.push_back(Index);
    KeepOrder.push_back(0);
    for (size_t Index = 1; Index < Parts.size(); ++Index)
        if (IsNotice(Index))
            KeepOrder.push_back(Index);
    FitStatusBarParts(Parts, KeepOrder);
    GLWindow::Render(DeltaX, DeltaY);
}

bool SpringLobbyWindow::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (ModalVisible) {
        if (KeySym == static_cast<int>(sdl_compat::SDLK_ESCAPE) || KeySym == static_cast<int>(sdl_compat::SDLK_RETURN))
            CloseModal();
        return true;
    }
    // An open room picker lies over everything: Escape closes it and does nothing else.
    if (KeySym == static_cast<int>(sdl_compat::SDLK_ESCAPE) && !ControlMod && !AltMod && pView && pView->DropdownOpen) {
        pView->DropdownOpen = false;
        return true;
    }
    // Its entries take the arrow keys and Enter before any field does.
    if (!ControlMod && !AltMod && pView && pView->HandlePickerKey(KeySym))
        return true;
    if (ActiveLoginField != LoginField::None) {
        if (AltMod)
            return GLWindow::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
        if ((ControlMod && KeySym == 'v') || (ShiftMod && KeySym == static_cast<int>(sdl_compat::SDLK_INSERT)))
            return PasteClipboardIntoActiveField();
        if (!ControlMod) {
            HandleLoginFieldKey(KeySym, ShiftMod);
            return true;
        }
        // Copy takes the field's selection first, else selected chat lines, else the field.
        int Start = 0, End = 0;
        if (KeySym == 'c' && !ActiveFieldSelection(Start, End) && pView && pView->CopySelectedChatToClipboard())
            return true;
        if (HandleLoginFieldControlKey(KeySym))
            return true;
    } else if (!ControlMod && !AltMod) {
        switch (KeySym) {
        case static_cast<int>(sdl_compat::SDLK_RETURN): {
            const PageActionScope Scope(*this, PageAction::Launch);
            LaunchSelectedBattle();
            return true;
        }
        case 'c': {
            const PageActionScope Scope(*this, PageAction::Connect);
            ConnectToServer();
            return true;
        }
        case 'j': {
            const PageActionScope Scope(*this, PageAction::Join);
            JoinSelectedBattle();
            return true;
        }
        case 'l': {
            const PageActionScope Scope(*this, PageAction::Connect);
            Login();
            return true;
        }
        case 's':
            QueueLocalContentScan();
            return true;
        case 'y': {
            const PageActionScope Scope(*this, PageAction::Download);
            SyncSelectedBattle();
            return true;
        }
        default:
            break;
        }
        constexpr int FirstTabKey = static_cast<int>(sdl_compat::SDLK_1);
        if (KeySym >= FirstTabKey && KeySym < FirstTabKey + 8) {
            SetActiveTab(KeySym - FirstTabKey);
            return true;
        }
        return GLWindow::HandleGlobalKey(KeySym, ShiftMod, false, false);
    }
    if (ControlMod && !AltMod && KeySym == 'c' && pView && pView->CopySelectedChatToClipboard())
        return true;
    return GLWindow::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

void SpringLobbyWindow::SetActiveTab(int Tab)
{
    ActiveTab = Tab < 0 ? 0 : (Tab > 7 ? 7 : Tab);
}

void SpringLobbyWindow::SetStandaloneShellMode(bool Enabled)
{
    StandaloneShellMode = Enabled;
    bOcclusionOpaque = true;
    bHasTitleBar = !Enabled;
    bHasStatusBar = !Enabled;
    bResizable = !Enabled;
    bDraggable = !Enabled;
    bShowBorder = !Enabled;
    if (Enabled) {
        X1 = -1.0;
        Y1 = 1.0;
        X2 = 1.0;
        Y2 = -1.0;
    }
}

void SpringLobbyWindow::AddLog(const std::string& Line, bool Server)
{
    springlobby::AddLog(State, Line, Server);
    ++LogSerial;
    if (p)
        Core::Info("[Vantrel] %s\n", Line.c_str());
}

void SpringLobbyWindow::AdjustRate(int Delta)
{
    if (!p)
        return;
    float Rate = p->Rate + static_cast<float>(Delta);
    Rate = Rate < Core::kMinRate ? Core::kMinRate : (Rate > Core::kMaxRate ? Core::kMaxRate : Rate);
    p->Rate = Rate;
    p->ClampRuntimeSettings();
    AddLog("rate set to " + std::to_string(static_cast<long>(std::lround(p->Rate))));
}

std::string SpringLobbyWindow::GenerateScriptPassword()
{
    return GenerateScriptPassword(&::getrandom, "/dev/urandom");
}

std::string SpringLobbyWindow::GenerateScriptPassword(RandomFill Fill, const char* Device)
{
    unsigned char Bytes[4] = {};
    std::size_t Filled = 0;
    while (Filled < sizeof Bytes) {
        const ssize_t Got = Fill(Bytes + Filled, sizeof Bytes - Filled, 0);
        if (Got > 0)
            Filled += static_cast<std::size_t>(Got);
        else if (Got == 0 || errno != EINTR)
            break;
    }
    if (Filled < sizeof Bytes) {
        // Without getrandom (an old kernel, a seccomp filter) the device serves.
        Filled = 0;
        const int Fd = ::open(Device, O_RDONLY | O_CLOEXEC);
        while (Fd >= 0 && Filled < sizeof Bytes) {
            const ssize_t Got = ::read(Fd, Bytes + Filled, sizeof Bytes - Filled);
            if (Got > 0)
                Filled += static_cast<std::size_t>(Got);
            else if (Got == 0 || errno != EINTR)
                break;
        }
        if (Fd >= 0)
            ::close(Fd);
    }
    if (Filled < sizeof Bytes)
        return {};
    char Text[9] = {};
    std::snprintf(Text, sizeof Text, "%02x%02x%02x%02x", Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
    return Text;
}

std::string SpringLobbyWindow::NewBattleScriptPassword()
{
    std::string Password = GenerateScriptPassword(ScriptPasswordRandom, ScriptPasswordDevice);
    if (Password.empty())
        AddLog("script password: no random bytes from getrandom or " + std::string(ScriptPasswordDevice));
    return Password;
}

