#include "desktop_windows.h"

#include <sys/wait.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "desktop_project.h"

#include "commander/commander_window.h"
#include "core/core.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "files/file_browser_window.h"
#include "monitor/gltopwindow.h"
#include "monitor/gpumonitorwindow.h"
#include "ripper/audiocdripperwindow.h"
#include "services/app_paths.h"
#include "services/tool_runner.h"
#include "shell/about_window.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"
#include "spring/aircraftflightwindow.h"
#include "spring/s3oviewerwindow.h"
#include "spring/springlobbywindow.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "tools/debug_console_window.h"
#include "tools/glterminalwindow.h"
#include "tools/keybind_editor_window.h"
#include "video/clip_list_window.h"
#include "video/glvideowindow.h"
#include "video/jobs_window.h"
#include "video/media_bin_window.h"
#include "video/screen_recorder_window.h"
#include "video/wave_editor_window.h"
#include "viewport/debugdraw_window.h"
#include "viewport/glviewportwindow.h"
#include "viewport/quadrix_window.h"

namespace {

// The lobby's links go to the user's browser; xdg-open returns once it has handed the URL
// on, so a waiting thread reaps it without holding up the frame.
void OpenLobbyUrlInBrowser(const std::string& Url)
{
    const DetachedStartResult Started = StartDetached({"xdg-open", Url});
    if (Started.Pid <= 0)
        return;
    std::thread([Pid = Started.Pid] { ::waitpid(Pid, nullptr, 0); }).detach();
}

} // namespace

void RegisterDesktopWindows(WindowRegistry& Registry, std::function<void(std::uint64_t)> CloseWindow,
                            DesktopWindowHosts Hosts)
{
    Registry.Register<AboutWindow>(AboutWindow::kRegistryName);
    Registry.Register<CommanderWindow>(CommanderWindow::kRegistryName);
    Registry.Register<FileBrowserWindow>(FileBrowserWindow::kRegistryName);
    // The terminal asks to be closed once its shell has ended (typing exit closes it).
    Registry.Register(GLTerminalWindow::kRegistryName,
                      [CloseWindow](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
                          return App.EmplaceWindow<GLTerminalWindow>(WindowId, WindowId, [CloseWindow](std::uint64_t Id) {
                              if (CloseWindow)
                                  CloseWindow(Id);
                          });
                      });
    // Typing goes to the console's command line from the start.
    Registry.Register(DebugConsoleWindow::kRegistryName, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Console = App.EmplaceWindow<DebugConsoleWindow>(WindowId, WindowId);
        if (Console)
            Console->FocusCommandInput();
        return Console;
    });
    Registry.Register<KeybindEditorWindow>(KeybindEditorWindow::kRegistryName);
    Registry.Register<DOZazWindow>(DOZazWindow::kRegistryName);
    Registry.Register<AudioCDRipperWindow>("cd_ripper");
    Registry.Register<GpuMonitorWindow>(GpuMonitorWindow::kRegistryName);
    Registry.Register<DebugDrawWindow>(DebugDrawWindow::kRegistryName);
    Registry.Register<QuadrixWindow>(QuadrixWindow::kRegistryName);
    Registry.Register<AircraftFlightWindow>(AircraftFlightWindow::kRegistryName);
    Registry.Register<TechAUnitBrowserWindow>(TechAUnitBrowserWindow::kRegistryName);
    Registry.Register(SpringLobbyWindow::kRegistryName, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Lobby = App.EmplaceWindow<SpringLobbyWindow>(WindowId, WindowId);
        if (Lobby)
            Lobby->OnOpenUrlInBrowser = OpenLobbyUrlInBrowser;
        return Lobby;
    });
    Registry.Register<GLViewportWindow>(GLViewportWindow::kRegistryName);
    // The main video window on --video's file, under the id where the clip editor finds it.
    // Without a file that opens it stays an empty window (its Init fails, which is logged).
    Registry.Register(
        GLVideoWindow::kRegistryName,
        [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
            return App.EmplaceWindow<GLVideoWindow>(WindowId, WindowId, AppPaths::DefaultVideoFile());
        },
        GLVideoWindow::kMainWindowId);
    // The clips and the bin live in the desktop's project, not in the window: closing the
    // window keeps them, and every window set sees the same ones. A load into a closed video
    // window opens it through the session.
    Registry.Register(ClipListWindow::kRegistryName, [Hosts](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* List = App.EmplaceWindow<ClipListWindow>(WindowId, WindowId);
        if (!List)
            return List;
        List->VideoFront.OpenRegisteredWindow = Hosts.OpenWindow;
        KeepInDesktopProject(*List);
        return List;
    });
    Registry.Register(MediaBinWindow::kRegistryName, [Hosts](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Bin = App.EmplaceWindow<MediaBinWindow>(WindowId, WindowId);
        if (!Bin)
            return Bin;
        Bin->VideoFront.OpenRegisteredWindow = Hosts.OpenWindow;
        KeepInDesktopProject(*Bin);
        return Bin;
    });
    Registry.Register<WaveEditorWindow>(WaveEditorWindow::kRegistryName);
    Registry.Register<ScreenRecorderWindow>(ScreenRecorderWindow::kRegistryName);
    Registry.Register<JobsWindow>(JobsWindow::kRegistryName);
    // Under the id the Video Tiling window looks it up by.
    Registry.Register<GLStreamWindow>(GLStreamWindow::kRegistryName, GLStreamWindow::kWindowId);
    // The tiles and the main output show --video's file until they are given another, then
    // what the desktop's project kept for them.
    Registry.Register(GLPreviewTilingWindow::kRegistryName, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Tiling = App.EmplaceWindow<GLPreviewTilingWindow>(WindowId, WindowId);
        if (!Tiling)
            return Tiling;
        Tiling->SetDefaultVideoSourcePath(AppPaths::DefaultVideoFile());
        const nlohmann::json Project = LoadDesktopProject();
        if (const auto It = Project.find(GLPreviewTilingWindow::kRegistryName); It != Project.end())
            Tiling->ApplyProjectState(*It);
        return Tiling;
    });
    // The deck: the panel's sentences go to the window's status bar, its "Edit" to the host.
    Registry.Register(DIDuroWindow::kRegistryName, [Hosts](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Window = App.EmplaceWindow<DIDuroWindow>(WindowId, WindowId);
        if (!Window)
            return nullptr;
        Window->bHasStatusBar = true;
        Window->AttachPanel(Hosts.DeckMedia, [Window, Edit = Hosts.EditAudioFile](DIDuroPanel& Deck) {
            // On the status bar, and in the log where a session's sentences can be read back.
            Deck.SignalStatusChanged.connect([Window](std::string Text) {
                Window->SetStatusBarText(Text);
                Core::Info("DIDuro: %s\n", Text.c_str());
            });
            Deck.SignalEditFileRequested.connect(
                [Edit](std::string Path, std::vector<float> Peaks, double DurationSec) {
                    if (Edit)
                        Edit(Path, Peaks, DurationSec);
                    else
                        Core::Info("DIDuro: no editor for '%s'\n", Path.c_str());
                });
        });
        return Window;
    });
}

void OpenAudioFileInWaveEditor(DesktopSession& Session, const std::string& Path, const std::vector<float>& Peaks,
                               double DurationSec)
{
    auto* Editor = dynamic_cast<WaveEditorWindow*>(Session.Open(WaveEditorWindow::kRegistryName));
    if (Editor)
        Editor->OpenFile(Path, Peaks, DurationSec);
}
