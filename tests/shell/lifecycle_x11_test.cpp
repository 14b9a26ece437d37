// The desktop program's parts wired as tarvik_desktop wires them, in this process: start,
// draw a few frames with the About window, the top panel, the status bar and a toast, save
// the window state and shut down in the program's order. Under the sanitizers the test
// program's exit check then covers all of it for leaks, with this process's own allocations
// only (the desktop.session tests check the program as a child).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_base.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/joystick.h"
#include "core/mouse.h"
#include "display.h"
#include "platform/sdl_compat.h"
#include "shell/about_window.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_session.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "shell/global_status_bar.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"
#include "shell/window_registry.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"

namespace {

TEST(lifecycle, TheProgramsPartsStartDrawAndShutDownInItsOrder)
{
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    tarvik_test::TempDir Dir;
    const std::string StateFile = Dir / "state/window-state.json";

    std::string Error;
    sdl_compat::GLWindow Surface = tarvik_test::OpenTestGLWindow("tarvik lifecycle", 800, 500, true, true, Error);
    ASSERT_TRUE(Surface) << Error;

    std::size_t Frames = 0;
    std::vector<SavedWindow> Saved;
    {
        Core TheCore;
        CoreSDL SDLState;
        Mouse Pointer;
        Joystick Pad;
        AppBase RunningApp;
        GLRend Renderer;
        DesktopTarvik Desktop;
        JobSystem Jobs(2);
        TheCore.pCoreSDL = &SDLState;
        TheCore.pMouse = &Pointer;
        TheCore.pJoystick = &Pad;
        TheCore.pApp = &RunningApp;
        TheCore.pRend = &Renderer;
        TheCore.pTarvik = &Desktop;
        TheCore.pJobSystem = &Jobs;
        p = &TheCore;
        sdl_compat::GetDrawableSize(Surface, SDLState.Width, SDLState.Height);
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        ASSERT_TRUE(Jobs.Start());
        Desktop.RefreshViewScreens(Surface);

        WindowRegistry Registry;
        Registry.Register<AboutWindow>(AboutWindow::kRegistryName);
        DesktopSession Session(Desktop, Registry);
        TopPanel Panel(Session, Registry);
        ToastStack Toasts;
        Desktop.OnPointerBeforeWindows = [&] { return Panel.TakePointer(Desktop); };
        Desktop.OnRenderAfterWindows = [&] {
            Panel.Render(Desktop);
            RenderGlobalStatusBar(Desktop);
            Toasts.Render(Desktop);
        };
        Session.Start("", {}, AboutWindow::kRegistryName);

        // A job whose result comes back to the main thread, as background work does.
        bool ResultArrived = false;
        Jobs.Enqueue([&] { Jobs.EnqueueMainThread([&] { ResultArrived = true; }); }, "lifecycle");

        DesktopLoop Loop(Desktop, Surface, &Toasts);
        Loop.IdleWakeMs = 5;
        Loop.ShouldQuit = [&] { return ResultArrived && Loop.FramesDrawn() >= 1; };
        Loop.Run();
        Frames = Loop.FramesDrawn();

        // The program's shutdown, step by step.
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
        Saved = Session.Capture();
        EXPECT_TRUE(SaveWindowStateFile(StateFile, Saved));
        Desktop.DestroyAllWindows();
        Renderer.Destroy();
        p = nullptr;
    }
    sdl_compat::DestroyGLWindow(Surface);
    sdl_compat::ShutdownVideo();

    EXPECT_GE(Frames, 1u);
    ASSERT_EQ(Saved.size(), 1u);
    EXPECT_EQ(Saved[0].Name, AboutWindow::kRegistryName);
    const WindowStateLoadResult Loaded = LoadWindowStateFile(StateFile);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    EXPECT_EQ(Loaded.Windows[0].Name, AboutWindow::kRegistryName);
}

} // namespace
