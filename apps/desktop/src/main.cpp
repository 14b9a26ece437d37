// tarvik_desktop: start-up, the frame loop and shutdown of the desktop program.
//
// Start-up order matters: the default roots are set before the command line is read (each
// root setter drops the configuration, losing the command line), the key bindings are
// loaded from the configured path, and everything that draws needs the GL context first.
// Shutdown runs the other way on the main thread: jobs are joined, the window state is
// saved while the windows exist, then windows and GL objects go before the context.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudtransfer.h"
#include "core/app_base.h"
#include "core/debug_draw.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/joystick.h"
#include "core/log.h"
#include "core/mouse.h"
#include "deck/desktop_media_service.h"
#include "deck/ring_sound.h"
#include "desktop_project.h"
#include "desktop_windows.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_audio.h"
#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "services/forked_work.h"
#include "services/input_actions.h"
#include "services/x11_clipboard.h"
#include "shell/about_window.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_session.h"
#include "shell/desktop_surfaces.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "shell/input_events.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"
#include "shell/window_registry.h"
#include "shell/window_state_file.h"
#include "tools/debug_console_window.h"
#include "tools/glterminalwindow.h"
#include "tools/keybind_editor_window.h"
#include "video/deck_recorder_feed.h"
#include "video/frame_recorder.h"
#include "viewport/debugdraw.h"
#include "viewport/debugdraw_window.h"
#include "platform/gl_driver_pin.h"

namespace {

constexpr const char* kUsageLine = "Usage: tarvik_desktop [options]\n";
constexpr const char* kUsageDetails =
    "\n"
    "The Tarvik desktop shell, drawn with OpenGL.\n"
    "\n"
    "  --windows NAME[,NAME...]     open these windows (names as the top panel shows them)\n"
    "  --video FILE                 the file the \"Video\" window plays\n"
    "  --window-session NAME...     keep the window state of a named session apart\n"
    "  --window-state FILE          the window-state file\n"
    "  --window-size WxH            start-up size (at least 320x240)\n"
    "  --gfxpreset 1080p|1440p|4k   start-up size by name\n"
    "  --project-root, --assets-dir, --runtime-dir, --logs-dir, --font, --info-log,\n"
    "  --obj, --obj-filter, --menu-json, --demo-image, --runtime-image PATH\n"
    "\n"
    "Every option may be written --name=value, and has a TARVIK_ variable (TARVIK_WINDOWS,\n"
    "TARVIK_WINDOW_SIZE, ...). Ends on closing the window, SIGINT or SIGTERM; SIGUSR1 prints\n"
    "the frames drawn so far.\n";

// The file that marks the folder the program's assets live in, walking up from the binary.
constexpr const char* kRootMarker = "assets/JetBrainsMono-Medium.ttf";
// How long start-up waits for SDL audio before the desktop comes up without sound.
constexpr std::chrono::seconds kAudioStartWait{2};

volatile std::sig_atomic_t gStopSignal = 0;
// SIGUSR1 asks for the frame count (the idle tests and bench read it as a line of output).
volatile std::sig_atomic_t gFrameCountAsked = 0;
// Set once the frame loop runs; before that nobody looks at gStopSignal.
volatile std::sig_atomic_t gLoopRunning = 0;
// How long start-up may go on after a stop signal before the program ends at once.
constexpr unsigned kStartupStopGraceSeconds = 3;

// Sets the flags only: the loop sees it within DesktopLoop::kIdleWakeMs and shuts down on
// the main thread, where GL objects and windows must be released. During start-up the loop
// sees it as soon as it begins; a start-up step that takes longer than the grace time ends
// the program by the alarm (nothing has been changed yet that a shutdown would save).
void OnStopSignal(int Signal)
{
    gStopSignal = Signal;
    // A frame held by forked work (SVG thumbnails drawn one after another) ends it at once.
    AbandonForkedWork();
    if (gLoopRunning == 0)
        alarm(kStartupStopGraceSeconds);
}

void OnStartupStopOverdue(int)
{
    static const char kLine[] = "tarvik_desktop: start-up did not finish after a stop signal; ending now\n";
    [[maybe_unused]] const ssize_t Written = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
    const int Signal = gStopSignal != 0 ? int(gStopSignal) : SIGTERM;
    signal(Signal, SIG_DFL);
    raise(Signal);
    _exit(128 + Signal);
}

void InstallStopSignals()
{
    struct sigaction Action = {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    // No SA_RESTART: a wait that the signal interrupts returns at once. SA_RESETHAND: should
    // the shutdown hang, a second signal ends the program the default way.
    Action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    struct sigaction Overdue = {};
    Overdue.sa_handler = OnStartupStopOverdue;
    sigemptyset(&Overdue.sa_mask);
    sigaction(SIGALRM, &Overdue, nullptr);
    struct sigaction Count = {};
    Count.sa_handler = [](int) { gFrameCountAsked = 1; };
    sigemptyset(&Count.sa_mask);
    sigaction(SIGUSR1, &Count, nullptr);
}

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// The default session keeps the main window-state file; a named session or a --windows
// list keeps its own file beside it, so trying a layout does not overwrite the usual one.
std::string ChooseWindowStateFile()
{
    if (!AppPaths::WindowSessionWindowsSpec().empty() || AppPaths::WindowSessionName() != "all")
        return AppPaths::WindowSessionStateFile();
    return AppPaths::WindowStateFile();
}

std::vector<SavedWindow> LoadSavedWindows(const std::string& Path)
{
    WindowStateLoadResult Loaded = LoadWindowStateFile(Path);
    if (Loaded.Status == WindowStateLoadStatus::Damaged && !Loaded.KeptAs.empty()) {
        Core::Info("(WW) tarvik_desktop: window state '%s' %s; kept aside as '%s', starting with defaults\n",
                   Path.c_str(), Loaded.Error.c_str(), Loaded.KeptAs.c_str());
    } else if (Loaded.Status == WindowStateLoadStatus::Damaged) {
        Core::Info("(WW) tarvik_desktop: window state '%s' %s and cannot be moved aside (%s); starting with "
                   "defaults, this run leaves the file as it is\n",
                   Path.c_str(), Loaded.Error.c_str(), Loaded.MoveError.c_str());
    }
    for (const std::string& Reason : Loaded.Skipped)
        Core::Info("(WW) tarvik_desktop: window state '%s': %s; skipped\n", Path.c_str(), Reason.c_str());
    // Windows that were closed come along: the session keeps their state for when they open.
    Loaded.Windows.insert(Loaded.Windows.end(), std::make_move_iterator(Loaded.Closed.begin()),
                          std::make_move_iterator(Loaded.Closed.end()));
    return std::move(Loaded.Windows);
}

// The start-up size, made to fit the display the window opens on: a window larger than the
// screen would hide the top panel or the status bar off-screen.
void FitToDisplay(int& Width, int& Height)
{
    SDL_Rect Usable;
    if (SDL_GetDisplayUsableBounds(0, &Usable) != 0 || Usable.w <= 0 || Usable.h <= 0)
        return;
    if (Width <= Usable.w && Height <= Usable.h)
        return;
    Core::Info("tarvik_desktop: start-up size %dx%d reduced to the display's %dx%d\n", Width, Height,
               std::min(Width, Usable.w), std::min(Height, Usable.h));
    Width = std::min(Width, Usable.w);
    Height = std::min(Height, Usable.h);
}

sdl_compat::SDL_Event ToCompat(const sdl_compat::DesktopEvent& Event, bool& bOk)
{
    sdl_compat::SDL_Event Out{};
    bOk = sdl_compat::ToSDL3Event(Event, Out);
    return Out;
}

// The media keys as the deck's transport actions.
struct MediaKey
{
    int KeySym;
    DesktopMediaService::TransportAction Action;
};
constexpr MediaKey kMediaKeys[] = {
    {sdl_compat::SDLK_MEDIA_PLAY, DesktopMediaService::TransportAction::PlayPause},
    {sdl_compat::SDLK_MEDIA_PLAY_PAUSE, DesktopMediaService::TransportAction::PlayPause},
    {sdl_compat::SDLK_MEDIA_STOP, DesktopMediaService::TransportAction::Stop},
    {sdl_compat::SDLK_MEDIA_NEXT_TRACK, DesktopMediaService::TransportAction::Next},
    {sdl_compat::SDLK_MEDIA_PREVIOUS_TRACK, DesktopMediaService::TransportAction::Previous},
    {sdl_compat::SDLK_MEDIA_REWIND, DesktopMediaService::TransportAction::Rewind},
    {sdl_compat::SDLK_MEDIA_FAST_FORWARD, DesktopMediaService::TransportAction::FastForward},
};

DesktopMediaService::TransportAction MediaKeyAction(const sdl_compat::DesktopEvent& Event)
{
    shell_input::KeyPress Key;
    if (shell_input::KeyPressOf(Event, Key) && Key.bDown)
        for (const MediaKey& Entry : kMediaKeys)
            if (Entry.KeySym == Key.KeySym)
                return Entry.Action;
    return DesktopMediaService::TransportAction::NoAction;
}

// The debug overlay's keys: F4 switches the overlay, Alt+0 opens or closes its tool window,
// Alt+1 .. Alt+9 switch the nine categories. Each acts once per frame, whatever the repeats,
// and none while the focused window's widget claims the key.
class DebugDrawKeys
{
public:
    DebugDrawKeys(DesktopTarvik& App, DesktopSession& Session) : App(App), Session(Session) {}

    void BeginFrame() { RanThisFrame.clear(); }

    // True when the press ran one of them; the key then reaches no window.
    bool HandleKey(const sdl_compat::DesktopEvent& Event)
    {
        shell_input::KeyPress Key;
        if (!shell_input::KeyPressOf(Event, Key) || !Key.bDown)
            return false;
        // A key a widget of the focused window takes ahead of the desktop (the Commander's
        // F4, a terminal's function keys) is not the overlay's.
        if (const GLWindow* Focused = App.GetFocusedWindow();
            Focused && Focused->WantsPriorityGlobalKey(Key.KeySym, Key.bShift, Key.bControl, Key.bAlt))
            return false;
        bool bTaken = false;
        if (Pressed("ToggleDebugDraw")) {
            DebugDraw::SetEnabled(!DebugDraw::IsEnabled());
            Core::Info("tarvik_desktop: debug draw %s\n", DebugDraw::IsEnabled() ? "on" : "off");
            bTaken = true;
        }
        if (Pressed("ToggleDebugDrawPanel")) {
            if (GLWindow* Window = Session.Find(DebugDrawWindow::kRegistryName)) {
                App.DestroyWindow(Window->WindowID);
                Core::Info("tarvik_desktop: '%s' closed\n", DebugDrawWindow::kRegistryName);
            } else if (Session.Open(DebugDrawWindow::kRegistryName)) {
                Core::Info("tarvik_desktop: '%s' opened\n", DebugDrawWindow::kRegistryName);
            }
            bTaken = true;
        }
        for (const CategoryKey& Entry : kCategoryKeys) {
            if (!Pressed(Entry.ActionId))
                continue;
            const bool bOn = !DebugDraw::IsCategoryEnabled(Entry.Cat);
            DebugDraw::SetCategoryEnabled(Entry.Cat, bOn);
            Core::Info("tarvik_desktop: debug draw %s %s\n", Entry.Name, bOn ? "on" : "off");
            bTaken = true;
        }
        if (bTaken && p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::Input);
        return bTaken;
    }

private:
    struct CategoryKey
    {
        const char* ActionId;
        DebugDraw::Category Cat;
        const char* Name;
    };
    static constexpr CategoryKey kCategoryKeys[] = {
        {"ToggleDebugDrawGeneral", DebugDraw::General, "General"},
        {"ToggleDebugDrawGameplay", DebugDraw::Gameplay, "Gameplay"},
        {"ToggleDebugDrawRendering", DebugDraw::Rendering, "Rendering"},
        {"ToggleDebugDrawAI", DebugDraw::AI, "AI"},
        {"ToggleDebugDrawPathfinding", DebugDraw::Pathfinding, "Pathfinding"},
        {"ToggleDebugDrawSelection", DebugDraw::Selection, "Selection"},
        {"ToggleDebugDrawTerrain", DebugDraw::Terrain, "Terrain"},
        {"ToggleDebugDrawNetworking", DebugDraw::Networking, "Networking"},
        {"ToggleDebugDrawAircraft", DebugDraw::Aircraft, "Aircraft"},
    };

    bool Pressed(const char* ActionId) { return Input::WasActionPressed(ActionId) && RanThisFrame.insert(ActionId).second; }

    DesktopTarvik& App;
    DesktopSession& Session;
    std::set<std::string> RanThisFrame;
};

} // namespace

int main(int argc, char** argv)
{
    const auto StartTime = std::chrono::steady_clock::now();
    for (int Index = 1; Index < argc; ++Index) {
        if (!std::strcmp(argv[Index], "--help") || !std::strcmp(argv[Index], "-h")) {
            std::fputs(kUsageLine, stdout);
            std::fputs(kUsageDetails, stdout);
            return 0;
        }
    }
    // A mistyped option would otherwise start a desktop that quietly does something else.
    if (const std::string Problem = AppPaths::CommandLineProblem(argc, argv); !Problem.empty()) {
        std::fprintf(stderr, "%starvik_desktop: %s (--help lists the options)\n", kUsageLine, Problem.c_str());
        return 2;
    }
    InstallStopSignals();
    sdl_compat::PinGLDriversForLeakReports();

    // ---- Paths, bindings and log ---------------------------------------------------------
    AppPaths::SetDefaultRootsFromExecutable("/proc/self/exe", kRootMarker, "assets", "runtime");
    AppPaths::ConfigureFromCLI(argc, argv);
    Input::Init(AppPaths::KeybindingsFile());
    std::string Error;
    if (!Log::Get().OpenFile(AppPaths::InfoLogFile(), &Error))
        Core::Info("(WW) tarvik_desktop: no log file '%s': %s\n", AppPaths::InfoLogFile().c_str(), Error.c_str());

    // ---- Window and GL context -------------------------------------------------------------
    // The stop signals are ours: SDL's own handlers would turn them into a quit event only.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!sdl_compat::InitVideo(&Error)) {
        Core::Info("(EE) tarvik_desktop: %s\n", Error.c_str());
        return 1;
    }
    sdl_compat::GLWindowSpec Spec;
    Spec.Title = "Tarvik";
    AppPaths::StartupWindowSize(Spec.Width, Spec.Height);
    FitToDisplay(Spec.Width, Spec.Height);
    sdl_compat::GLWindow Surface = sdl_compat::CreateGLWindow(Spec, &Error);
    if (!Surface) {
        Core::Info("(EE) tarvik_desktop: %s\n", Error.c_str());
        sdl_compat::ShutdownVideo();
        return 1;
    }

    // ---- Core objects --------------------------------------------------------------------
    Core TheCore;
    CoreSDL SDLState;
    Mouse Pointer;
    Joystick Pad;
    AppBase RunningApp;
    GLRend Renderer;
    DesktopTarvik Desktop;
    JobSystem Jobs;
    // Declared after the renderer, so it goes first; its recording ends in Renderer.Destroy.
    FrameRecorder ScreenRecorder;
    Renderer.pRecorder = &ScreenRecorder;
    TheCore.pCoreSDL = &SDLState;
    TheCore.pMouse = &Pointer;
    TheCore.pJoystick = &Pad;
    TheCore.pApp = &RunningApp;
    TheCore.pRend = &Renderer;
    TheCore.pTarvik = &Desktop;
    TheCore.pJobSystem = &Jobs;
    TheCore.ClampRuntimeSettings();
    p = &TheCore;
    sdl_compat::GetDrawableSize(Surface, SDLState.Width, SDLState.Height);

    if (!Renderer.Init(&Error)) {
        Core::Info("(EE) tarvik_desktop: %s\n", Error.c_str());
        p = nullptr;
        sdl_compat::DestroyGLWindow(Surface);
        sdl_compat::ShutdownVideo();
        return 1;
    }
    // The debug overlay draws with GL objects of its own, released before the context goes.
    DebugDrawOverlay::InstallShared();
    if (!Jobs.Start())
        Core::Info("(WW) tarvik_desktop: the job system did not start; background work runs inline\n");
    // The deck's one playback back end; it outlives every window that plays through it.
    auto MediaService = std::make_unique<DesktopMediaService>(&Jobs);
    // Deck screen recordings take the service's sound.
    auto DeckFeed = std::make_unique<DeckRecorderFeed>(*MediaService, ScreenRecorder);
    // Controllers feed the joystick axes. Without one attached this costs nothing; while one
    // is attached SDL's event wait polls it, so the idle desktop wakes more often.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Core::Info("(WW) tarvik_desktop: no game controller support: %s\n", SDL_GetError());
    // Started here because starting an SDL subsystem races the main thread's SDL calls: a
    // transfer worker's completion sound then finds audio running. Waited for only so long:
    // SDL's start may never come back, and a slow one goes on behind the desktop.
    if (!sdl_compat::InitAudioWithin(kAudioStartWait, &Error))
        Core::Info("(WW) tarvik_desktop: no sound: %s\n", Error.c_str());
    if (const char* Display = std::getenv("DISPLAY"); Display && *Display)
        DesktopClipboard::InstallX11Providers();
    Desktop.RefreshViewScreens(Surface);

    // ---- Windows, panel and overlays -----------------------------------------------------
    WindowRegistry Registry;
    DesktopSession* OpenSession = nullptr; // set once the session exists, before any window opens
    DesktopWindowHosts Hosts;
    Hosts.DeckMedia = MediaService.get();
    Hosts.EditAudioFile = [&OpenSession](const std::string& Path, const std::vector<float>& Peaks, double Duration) {
        if (OpenSession)
            OpenAudioFileInWaveEditor(*OpenSession, Path, Peaks, Duration);
    };
    Hosts.OpenWindow = [&OpenSession](const std::string& Name) -> GLWindow* {
        return OpenSession ? OpenSession->Open(Name) : nullptr;
    };
    RegisterDesktopWindows(Registry, [&Desktop](std::uint64_t Id) { Desktop.DestroyWindow(Id); }, Hosts);
    DesktopSession Session(Desktop, Registry);
    OpenSession = &Session;
    TopPanel Panel(Session, Registry);
    ToastStack Toasts;
    DesktopActions Actions(Desktop, Session, Registry,
                           {CommanderWindow::kRegistryName, GLTerminalWindow::kRegistryName,
                            DebugConsoleWindow::kRegistryName, KeybindEditorWindow::kRegistryName,
                            AboutWindow::kRegistryName});
    Actions.ReadScreen = DesktopActions::ReadGLDrawable;
    InstallDesktopSurfaces(Desktop, Panel, Toasts, Actions);

    DebugDrawKeys DebugKeys(Desktop, Session);

    Desktop.OnInputBeginFrame = [&Actions, &DebugKeys] {
        Input::BeginFrame();
        Actions.BeginFrame();
        DebugKeys.BeginFrame();
    };
    Desktop.OnDesktopKey = [&Actions, &DebugKeys](const sdl_compat::DesktopEvent& Event) {
        const bool bDesktop = Actions.HandleKey(Event);
        return DebugKeys.HandleKey(Event) || bDesktop;
    };
    // Keys no window took: F9 records the screen; media keys reach the deck, whichever window
    // has focus.
    Desktop.OnUnhandledKey = [&MediaService, &Renderer](const sdl_compat::DesktopEvent& Event) {
        shell_input::KeyPress Key;
        if (shell_input::KeyPressOf(Event, Key) && Key.KeySym == SDLK_F9 && !Key.bShift && !Key.bControl &&
            !Key.bAlt) {
            Renderer.ToggleRecording();
            return;
        }
        const DesktopMediaService::TransportAction Action = MediaKeyAction(Event);
        if (Action != DesktopMediaService::TransportAction::NoAction)
            MediaService->DispatchExternalAction(Action);
    };
    Desktop.OnInputKeyboardEvent = [](const sdl_compat::DesktopEvent& Event) {
        bool bOk = false;
        const sdl_compat::SDL_Event Key = ToCompat(Event, bOk);
        if (bOk)
            Input::HandleKeyboardEvent(Key.key);
    };
    Desktop.OnInputMouseEvent = [](const sdl_compat::DesktopEvent& Event) {
        bool bOk = false;
        const sdl_compat::SDL_Event Converted = ToCompat(Event, bOk);
        if (bOk)
            Input::HandleMouseEvent(Converted);
    };

    const std::string StateFile = ChooseWindowStateFile();
    // Panels that change what a restart should bring back (the Commander's directories) save
    // through the application: that is the window-state file written on exit, written now.
    // The same save writes the windows' project state (Video Tiling, the clips, the bin).
    RunningApp.SetProjectSaver([&](std::string* Reason) {
        const bool bWindows = Session.SaveTo(StateFile, Reason);
        const bool bProject = SaveDesktopProject(Desktop, bWindows ? Reason : nullptr);
        return bWindows && bProject;
    });
    Actions.StateFile = StateFile;
    const std::vector<SavedWindow> Saved = LoadSavedWindows(StateFile);
    // Clips and media-bin assets an older run kept only in the window state (this set's file
    // or another set's) join the project before any window opens from it.
    if (std::string Reason; !AdoptOlderWindowStateLists(StateFile, Saved, &Reason))
        Core::Info("(WW) tarvik_desktop: %s\n", Reason.c_str());
    Session.Start(AppPaths::WindowSessionWindowsSpec(), Saved, AboutWindow::kRegistryName);

    // ---- Loop ------------------------------------------------------------------------------
    DesktopLoop Loop(Desktop, Surface, &Toasts);
    Loop.ShouldQuit = [&] {
        if (gFrameCountAsked != 0) {
            gFrameCountAsked = 0;
            Core::Info("tarvik_desktop: %llu frames drawn after %.1f ms\n",
                       static_cast<unsigned long long>(Loop.FramesDrawn()), MsSince(StartTime));
        }
        // The quit action asks the windows (DesktopActions); a stop signal asks nobody.
        return gStopSignal != 0;
    };
    Loop.OnFirstFrame = [&] {
        Core::Info("tarvik_desktop: first frame after %.1f ms (%dx%d, window state '%s')\n", MsSince(StartTime),
                   SDLState.Width, SDLState.Height, StateFile.c_str());
    };
    // From here the loop answers a stop signal itself; a start-up alarm is no longer needed.
    gLoopRunning = 1;
    alarm(0);
    Loop.Run();

    // ---- Shutdown --------------------------------------------------------------------------
    if (gStopSignal != 0)
        Core::Info("tarvik_desktop: stopping on signal %d\n", int(gStopSignal));
    // Running copies and moves are cancelled (their questions answered) before their job system stops.
    DIVazaduvudShutdownTransferJobs();
    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
    if (!SaveWindowStateFile(StateFile, Session.Capture()))
        Core::Info("(EE) tarvik_desktop: could not save the window state to '%s'\n", StateFile.c_str());
    if (std::string Reason; !SaveDesktopProject(Desktop, &Reason))
        Core::Info("(EE) tarvik_desktop: %s\n", Reason.c_str());
    RunningApp.SetProjectSaver(nullptr);
    Desktop.DestroyAllWindows();
    Desktop.OnUnhandledKey = nullptr;
    // Before the service goes: a recording finished later must not reach it.
    DeckFeed.reset();
    MediaService.reset();
    // Finishes a running recording while the GL context still exists.
    Renderer.Destroy();
    Renderer.pRecorder = nullptr;
    DebugDraw::Install(nullptr);
    p = nullptr;
    sdl_compat::DestroyGLWindow(Surface);
    // A transfer that finished just before quitting may still be ringing.
    ShutdownRingTones();
    sdl_compat::ShutdownAudio();
    sdl_compat::ShutdownVideo();
    Input::Shutdown();
    Core::Info("tarvik_desktop: stopped after %llu frames\n", static_cast<unsigned long long>(Loop.FramesDrawn()));
    Log::Get().CloseFile();
    return 0;
}
