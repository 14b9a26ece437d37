// SpringLobbyWindow: starting the game engine for a battle and following it. "!start" and
// "!joinAs" requests to the autohost, the local launch with a written start script, the
// auto-launch when the host enters the game, the non-blocking reap every frame and the stop
// at window destruction; the launch switches and the default engine.
//
// One engine at a time: a second launch would leave the first one untracked (never reaped,
// never stopped by Destroy).
#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/wait.h>

#include "platform/sdl_compat_keys.h"
#include "spring/battle_rejoin.h"
#include "spring/lobbyprotocol.h"
#include "spring/runtime_platform.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"

namespace {

// SDL's millisecond tick count as seconds, so 12500 ticks give 12.5. It counts from SDL's start,
// not from a calendar time, so a moment stored from it can only be compared with this same clock.
double LaunchNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

void LaunchSleep10ms()
{
    timespec Left{0, 10 * 1000 * 1000};
    // A signal can cut the sleep short. nanosleep then writes the time still to go into Left, so
    // the next round sleeps only the rest and not the full 10 ms again.
    while (::nanosleep(&Left, &Left) != 0 && errno == EINTR) {
    }
}

// A signal to the engine's group, else (the group gone) to the engine itself.
void LaunchSignal(int Pid, int Signal)
{
    // A negative pid addresses the process group with that id, so processes the engine started in
    // its group get the signal too. Only ESRCH, no such group, leads to the single-process try;
    // other errors are left alone.
    if (::kill(-Pid, Signal) != 0 && errno == ESRCH)
        ::kill(Pid, Signal);
}

// Up to one second: reap the engine, then wait for the rest of its group. True when both are
// gone.
bool LaunchWaitGone(int Pid, bool& bReaped)
{
    for (int Step = 0; Step < 100; ++Step) {
        if (!bReaped) {
            int Status = 0;
            const pid_t Got = ::waitpid(Pid, &Status, WNOHANG);
            // waitpid gives 0 while the engine still runs. An error other than EINTR means there
            // is no such child left to collect, which counts as reaped; after EINTR the next step
            // asks again.
            if (Got == Pid || (Got < 0 && errno != EINTR))
                bReaped = true;
        }
        // Signal 0 delivers nothing and only tests whether the group exists. The engine has to be
        // reaped first, because a dead but uncollected process still keeps its group alive. EPERM
        // means that members exist which may not be signalled, so the wait goes on.
        if (bReaped && ::kill(-Pid, 0) != 0 && errno != EPERM)
            return true;
        LaunchSleep10ms();
    }
    return false;
}

// Exact, case-sensitive search. The result points into State.Users, so it must not be kept across
// a change to that list; null when the name is not there.
const springlobby::UserInfo* LaunchFindUser(const springlobby::LobbyState& State, const std::string& Name)
{
    for (const springlobby::UserInfo& User : State.Users)
        if (User.Name == Name)
            return &User;
    return nullptr;
}

} // namespace

// [SECTION] Launch decisions

bool SpringLobbyWindow::BattleAlreadyRunning() const
{
    // A battle counts as running when its host is marked in game in the user list. With no battle,
    // or a host missing from the list, the answer is false.
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    if (!Battle)
        return false;
    const springlobby::UserInfo* Host = LaunchFindUser(State, Battle->Host);
    return Host && Host->InGame;
}

bool SpringLobbyWindow::LocalGameRunning() const
{
    // This is the lobby's view of the local user, separate from RunningEnginePid, which tracks the
    // process started here. Either one can be set without the other.
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    if (LocalName.empty())
        return false;
    const springlobby::UserInfo* Local = LaunchFindUser(State, LocalName);
    return Local && Local->InGame;
}

// Chooses between three ways into a game. In a joined room whose battle is not running, the
// autohost is asked to start and nothing is launched yet; a running battle is rejoined through
// ReconnectRunningBattle; without a joined room the selected battle is launched directly.
void SpringLobbyWindow::StartOrLaunchBattle()
{
    if (!RequireLobbyReady("start/launch"))
        return;
    const bool bRunning = BattleAlreadyRunning();
    if (CurrentBattleID >= 0 && !bRunning) {
        Client.SendCommand(springlobby::LobbyProtocol::SerializeSayBattle("!start"));
        PendingStartLaunch = true;
        AddLog("requested SPADS !start; waiting for start confirmation before launching");
    } else if (bRunning) {
        if (LocalGameRunning()) {
            SayRefusal(PageAction::Launch, "launch skipped: local game already marked running");
        } else {
            AddLog("battle already running; requesting SPADS authorization before local launch");
            ReconnectRunningBattle(LocalSpectator);
        }
    } else if (LocalGameRunning()) {
        SayRefusal(PageAction::Launch, "launch skipped: local game already marked running");
    } else {
        LaunchSelectedBattle();
    }
}

void SpringLobbyWindow::LaunchSelectedBattle()
{
    // Launch, poll and stop share one pid and one script path, so this check must come before
    // anything that would overwrite them.
    if (RunningEnginePid > 0) {
        SayRefusal(PageAction::Launch,
                   "launch skipped: engine already running (pid " + std::to_string(RunningEnginePid) + ")");
        return;
    }
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    if (!Battle) {
        SayRefusal(PageAction::Launch, "no selected battle to launch", NoticeHolds::WhileNoBattle);
        return;
    }
    if (Battle->SyncStatus != springlobby::BattleSyncStatus::Ready) {
        // A missing engine is named by its version: that is what has to be installed.
        const bool bNamedEngine =
            Battle->SyncStatus == springlobby::BattleSyncStatus::MissingEngine && !Battle->EngineVersion.empty();
        SayRefusal(PageAction::Launch,
                   "launch blocked: battle is " + springlobby::SyncStatusText(Battle->SyncStatus)
                       + (bNamedEngine ? " " + Battle->EngineVersion : std::string()),
                   NoticeHolds::WhileUnsynced, Battle->BattleID, static_cast<int>(Battle->SyncStatus));
        return;
    }
    // The host knows our joined room's password; an engine without it would be turned away.
    if (ScriptPasswordMissing && CurrentBattleID >= 0 && Battle->BattleID == CurrentBattleID) {
        SayRefusal(PageAction::Launch, "launch blocked: no script password could be made for this room",
                   NoticeHolds::WhileNoRoom);
        return;
    }
    // A running battle in our room needs the autohost's consent first. ReconnectRunningBattle
    // sends the request and sets PendingReconnectLaunch, so a later call gets past this point;
    // TryAutoLaunchWhenHostStarts gets past it by setting ReconnectLaunchAuthorized.
    if (CurrentBattleID >= 0 && BattleAlreadyRunning() && !PendingReconnectLaunch && !ReconnectLaunchAuthorized) {
        AddLog("battle already running; requesting SPADS authorization before local launch");
        ReconnectRunningBattle(LocalSpectator);
        return;
    }
    // The authorization is good for one attempt: it is spent here even if writing the script or
    // starting the engine fails below.
    ReconnectLaunchAuthorized = false;
    AddLog(std::string("launch auth: ") + (Battle->ScriptPassword.empty() ? "no password" : "using script password"));

    std::string Error;
    // An empty path means that no script was written, and Error then holds the reason shown to the
    // user.
    const std::filesystem::path Script = ScriptWriter.WriteScript(*Battle, Settings, Error);
    if (Script.empty()) {
        SayRefusal(PageAction::Launch, Error);
        return;
    }
    const springlobby::LaunchResult Result = Launcher.Launch(*Battle, ContentDb, Settings, Script);
    if (Result.Success)
        AddLog(Result.Message);
    else
        SayRefusal(PageAction::Launch, Result.Message);
    // Tracking needs a real pid, so success alone is not enough. A tracked engine keeps its script
    // until PollEngineProcess or StopRunningEngine removes it.
    if (Result.Success && Result.Pid > 0) {
        RunningEnginePid = Result.Pid;
        RunningEngineScript = Script;
    } else {
        // Nothing will read it, and it holds the room's script password.
        springlobby::ScriptTxtWriter::RemoveScript(Script);
    }
}

void SpringLobbyWindow::TryAutoLaunchWhenHostStarts(const std::string& UserName)
{
    if (!AutoLaunchOnStart || LocalGameRunning() || RunningEnginePid > 0)
        return;
    const springlobby::BattleInfo* Battle = GetCurrentBattle();
    if (!Battle || CurrentBattleID < 0)
        return;
    const std::string UserKey = springlobby::NormalizeLobbyIdentity(UserName);
    // An empty key is turned away first, so that two names which both normalize to nothing cannot
    // pass as a match.
    if (UserKey.empty() || UserKey != springlobby::NormalizeLobbyIdentity(Battle->Host))
        return;
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    // When the local user is the host, their own entry into the game must not launch a second
    // engine.
    if (!LocalName.empty() && springlobby::NormalizeLobbyIdentity(LocalName) == UserKey)
        return;
    if (Battle->SyncStatus == springlobby::BattleSyncStatus::Ready) {
        // The host being in game makes BattleAlreadyRunning true, so without this flag
        // LaunchSelectedBattle would send a rejoin request instead of launching.
        ReconnectLaunchAuthorized = true;
        AddLog("host entered game; auto-launching local client");
        LaunchSelectedBattle();
    } else {
        AddLog("host entered game; auto-launch deferred because battle is " + springlobby::SyncStatusText(Battle->SyncStatus));
    }
}

// [SECTION] Reconnecting to a running game

void SpringLobbyWindow::ReconnectRunningBattle(bool AsSpectator)
{
    if (!RequireLobbyReady("game reconnect"))
        return;
    if (CurrentBattleID < 0) {
        SayRefusal(PageAction::Launch, "reconnect blocked: not in a battle room", NoticeHolds::WhileNoRoom);
        return;
    }
    if (!BattleAlreadyRunning()) {
        SayRefusal(PageAction::Launch, "reconnect blocked: battle is not running; use Start/Launch");
        return;
    }
    PendingReconnectAsSpectator = AsSpectator;
    LocalSpectator = AsSpectator;
    Settings.LastSpectator = AsSpectator;
    Settings.Save();
    const std::string& LocalName = springlobby::LocalUserName(State, Settings);
    // The local user's own row is brought in line with the chosen role before the status goes out
    // to the server.
    for (springlobby::BattleParticipant& P : State.BattleParticipants)
        if (P.Name == LocalName) {
            P.IsSpectator = AsSpectator;
            P.Ready = LocalReady;
            P.Team = LocalTeam;
            P.AllyTeam = LocalAllyTeam;
            break;
        }
    SendLocalBattleStatus();
    // LocalTeam counts from 0 and the command from 1: team 3 asks for "!joinAs #4", a spectator
    // for "!joinAs spec".
    const std::string Target = AsSpectator ? "spec" : "#" + std::to_string(LocalTeam + 1);
    Client.SendCommand(springlobby::LobbyProtocol::SerializeSayBattle("!joinAs " + Target));
    PendingReconnectLaunch = true;
    // The launch does not happen here; this only records a time 8 seconds ahead. A request made at
    // 12.5 stores 20.5.
    PendingReconnectLaunchAtSeconds = LaunchNowSeconds() + 8.0;
    AddLog("requested SPADS reconnect as " + Target + "; waiting for authorization response");
}

// [SECTION] Watching and stopping the engine

void SpringLobbyWindow::PollEngineProcess()
{
    if (RunningEnginePid <= 0)
        return;
    const int Pid = RunningEnginePid;
    int Status = 0;
    // WNOHANG keeps the frame from blocking: 0 means the engine still runs, and an interrupted
    // call is simply repeated on the next poll.
    const pid_t Got = ::waitpid(Pid, &Status, WNOHANG);
    if (Got == 0 || (Got < 0 && errno == EINTR))
        return;
    RunningEnginePid = -1;
    springlobby::ScriptTxtWriter::RemoveScript(RunningEngineScript);
    RunningEngineScript.clear();
    // Without a status there is no exit to describe, and the unready step below is skipped as
    // well.
    if (Got < 0) {
        AddLog("engine process tracking ended: waitpid failed for pid " + std::to_string(Pid));
        return;
    }
    // Exit code 3 of pid 4120 is logged as "engine process 4120 exited code 3", a death by signal
    // 11 as "exited signal 11".
    std::string Description = "exited";
    if (WIFEXITED(Status))
        Description += " code " + std::to_string(WEXITSTATUS(Status));
    else if (WIFSIGNALED(Status))
        Description += " signal " + std::to_string(WTERMSIG(Status));
    AddLog("engine process " + std::to_string(Pid) + " " + Description);
    if (Settings.UnreadyOnGameEnd && CurrentBattleID >= 0 && LocalReady) {
        AddLog("game ended; setting local state to unready");
        SendReadyStatus(false, LocalSpectator);
    }
}

// Blocks the caller for up to about two seconds, one for each wait. It reaps the engine itself and
// clears the pid, so a later PollEngineProcess has nothing to do.
void SpringLobbyWindow::StopRunningEngine()
{
    if (RunningEnginePid <= 0)
        return;
    const int Pid = RunningEnginePid;
    bool bReaped = false;
    LaunchSignal(Pid, SIGTERM);
    if (!LaunchWaitGone(Pid, bReaped)) {
        // SIGTERM lets the engine shut down by itself; SIGKILL cannot be caught or ignored.
        // bReaped carries over, so an engine collected in the first wait is not waited for again.
        LaunchSignal(Pid, SIGKILL);
        LaunchWaitGone(Pid, bReaped);
    }
    RunningEnginePid = -1;
    springlobby::ScriptTxtWriter::RemoveScript(RunningEngineScript);
    RunningEngineScript.clear();
}

// [SECTION] Switches and the default engine

void SpringLobbyWindow::ToggleUnreadyOnGameEnd()
{
    // PollEngineProcess reads this setting when the engine ends, so a change during a game already
    // applies to that game.
    Settings.UnreadyOnGameEnd = !Settings.UnreadyOnGameEnd;
    Settings.Save();
    AddLog(std::string("unready on game end ") + (Settings.UnreadyOnGameEnd ? "enabled" : "disabled"));
}

void SpringLobbyWindow::ToggleAutoLaunchOnStart()
{
    AutoLaunchOnStart = !AutoLaunchOnStart;
    // The switch is held twice: TryAutoLaunchWhenHostStarts reads the window's member, and the
    // copy in Settings is the one that gets saved.
    Settings.AutoLaunchOnStart = AutoLaunchOnStart;
    Settings.Save();
    AddLog(std::string("auto-launch on SPADS start ") + (AutoLaunchOnStart ? "enabled" : "disabled"));
}

void SpringLobbyWindow::SetDefaultEngineExecutable(int EngineIndex)
{
    if (EngineIndex < 0 || static_cast<std::size_t>(EngineIndex) >= ContentDb.Engines.size()) {
        AddLog("engine selection blocked: invalid engine row");
        return;
    }
    const springlobby::LocalEngine& Engine = ContentDb.Engines[static_cast<std::size_t>(EngineIndex)];
    const springlobby::EnginePlatform Allowed =
        springlobby::ForceWindowsRules() ? springlobby::EnginePlatform::Windows : springlobby::EnginePlatform::Linux;
    // An engine of unknown platform is let through. Under Linux rules, Linux and unknown engines
    // are accepted and a Windows one is refused.
    if (Engine.platform != springlobby::EnginePlatform::Unknown && Engine.platform != Allowed) {
        AddLog("engine selection blocked: " + springlobby::EnginePlatformText(Engine.platform)
               + " engine is not valid for this build");
        return;
    }
    // The path is stored and not the row, so the choice does not depend on the order of
    // ContentDb.Engines.
    Settings.EngineExecutable = Engine.path.string();
    Settings.Save();
    AddLog("default engine executable set to " + Settings.EngineExecutable);
}
