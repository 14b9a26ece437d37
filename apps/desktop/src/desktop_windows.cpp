#include "desktop_windows.h"

#include "commander/commander_window.h"
#include "files/file_browser_window.h"
#include "monitor/gltopwindow.h"
#include "monitor/gpumonitorwindow.h"
#include "ripper/audiocdripperwindow.h"
#include "services/app_paths.h"
#include "shell/about_window.h"
#include "shell/window_registry.h"
#include "stream/glpreviewtilingwindow.h"
#include "tools/debug_console_window.h"
#include "tools/glterminalwindow.h"
#include "tools/keybind_editor_window.h"
#include "video/clip_list_window.h"
#include "video/glvideowindow.h"
#include "video/jobs_window.h"
#include "video/media_bin_window.h"
#include "video/screen_recorder_window.h"
#include "video/wave_editor_window.h"

void RegisterDesktopWindows(WindowRegistry& Registry, std::function<void(std::uint64_t)> CloseWindow)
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
    // The main video window on --video's file, under the id where the clip editor finds it.
    // Without a file that opens it stays an empty window (its Init fails, which is logged).
    Registry.Register(
        GLVideoWindow::kRegistryName,
        [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
            return App.EmplaceWindow<GLVideoWindow>(WindowId, WindowId, AppPaths::DefaultVideoFile());
        },
        GLVideoWindow::kMainWindowId);
    Registry.Register<ClipListWindow>(ClipListWindow::kRegistryName);
    Registry.Register<MediaBinWindow>(MediaBinWindow::kRegistryName);
    Registry.Register<WaveEditorWindow>(WaveEditorWindow::kRegistryName);
    Registry.Register<ScreenRecorderWindow>(ScreenRecorderWindow::kRegistryName);
    Registry.Register<JobsWindow>(JobsWindow::kRegistryName);
    // The tiles and the main output show --video's file until they are given another.
    Registry.Register(GLPreviewTilingWindow::kRegistryName, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
        auto* Tiling = App.EmplaceWindow<GLPreviewTilingWindow>(WindowId, WindowId);
        if (Tiling)
            Tiling->SetDefaultVideoSourcePath(AppPaths::DefaultVideoFile());
        return Tiling;
    });
}
