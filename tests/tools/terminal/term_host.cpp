// term_host: the desktop's shell layer (SDL window, GL renderer, DesktopTarvik, frame loop)
// with one terminal window and nothing else, for the throughput benchmark.
//
//   term_host --grid COLSxROWS [--line TEXT] [--window-size WxH]
//
// The terminal window is resized until its grid is exactly COLS x ROWS; the grid it got is
// printed as "term_host: grid COLSxROWS" and the host refuses to run at another size (exit
// 3). TEXT, when given, is then written to the shell followed by a carriage return. The host
// ends with status 0 when the shell exits, or on SIGINT / SIGTERM. On the way out it prints
// where its time went, in milliseconds since it started, and the frames it drew:
//   term_host: timing video_ms=.. gl_ms=.. first_frame_ms=.. fitted_ms=.. line_ms=..
//              end_ms=.. frames=..
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "core/app_base.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/mouse.h"
#include "platform/sdl_compat.h"
#include "services/x11_clipboard.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "tools/glterminalwindow.h"

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int Signal)
{
    gStopSignal = Signal;
}

bool ParseSize(const char* Text, int& OutA, int& OutB)
{
    char Tail = 0;
    return Text && std::sscanf(Text, "%dx%d%c", &OutA, &OutB, &Tail) == 2 && OutA > 0 && OutB > 0;
}

using HostClock = std::chrono::steady_clock;

long MsSince(HostClock::time_point Start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(HostClock::now() - Start).count());
}

int Usage()
{
    std::fputs("Usage: term_host --grid COLSxROWS [--line TEXT] [--window-size WxH]\n", stderr);
    return 2;
}

// Grows or shrinks the window until the view's grid is the one asked; each step follows a
// frame, since the grid is sized while the view draws.
class GridFitter
{
public:
    GridFitter(int Cols, int Rows) : WantCols(Cols), WantRows(Rows) {}

    enum class Step
    {
        Waiting, // no frame drawn yet, or a resize is on its way
        Fitted,
        Failed,
    };

    Step Advance(GLTerminalWindow& Window)
    {
        GLTerminalView* View = Window.GetView();
        if (!View || !(View->LastCellWidthNdc > 0.0) || !(View->LastRowHeightNdc > 0.0))
            return Step::Waiting;
        int Cols = 0, Rows = 0;
        {
            std::lock_guard<std::mutex> Lock(View->Mutex);
            Cols = View->Cols;
            Rows = View->Rows;
        }
        GotCols = Cols;
        GotRows = Rows;
        if (Cols == WantCols && Rows == WantRows)
            return Step::Fitted;
        // The same content after a change means the window refused to change (its minimum or
        // the screen's edge).
        if (++Attempts > 12)
            return Step::Failed;
        const double w = View->LastCellWidthNdc, h = View->LastRowHeightNdc;
        const double ScreenW = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
        // Half a cell of slack on either side of the size that fits exactly.
        const double WantWidth = (WantCols + 0.5) * w + 0.02 + std::max(48.0 / ScreenW, 0.016);
        const double WantHeight = (WantRows + 0.5) * h;
        const double HaveWidth = View->LastContentX2 - View->LastContentX1;
        const double HaveHeight = View->LastContentYTop - View->LastContentYBottom;
        Window.SetGeometry(Window.X1, Window.Y1, Window.X2 + (WantWidth - HaveWidth),
                           Window.Y2 - (WantHeight - HaveHeight));
        return Step::Waiting;
    }

    int WantCols, WantRows;
    int GotCols = 0, GotRows = 0;

private:
    int Attempts = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const HostClock::time_point Started = HostClock::now();
    int Cols = 0, Rows = 0, Width = 1280, Height = 1024;
    std::string Line;
    bool HaveLine = false;
    for (int i = 1; i < argc; ++i) {
        const bool HasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--grid") && HasValue) {
            if (!ParseSize(argv[++i], Cols, Rows))
                return Usage();
        } else if (!std::strcmp(argv[i], "--line") && HasValue) {
            Line = argv[++i];
            HaveLine = true;
        } else if (!std::strcmp(argv[i], "--window-size") && HasValue) {
            if (!ParseSize(argv[++i], Width, Height))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (Cols <= 0 || Rows <= 0)
        return Usage();

    struct sigaction Action = {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);

    std::string Error;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!sdl_compat::InitVideo(&Error)) {
        std::fprintf(stderr, "term_host: %s\n", Error.c_str());
        return 1;
    }
    const long VideoMs = MsSince(Started);
    sdl_compat::GLWindowSpec Spec;
    Spec.Title = "term_host";
    Spec.Width = Width;
    Spec.Height = Height;
    sdl_compat::GLWindow Surface = sdl_compat::CreateGLWindow(Spec, &Error);
    if (!Surface) {
        std::fprintf(stderr, "term_host: %s\n", Error.c_str());
        sdl_compat::ShutdownVideo();
        return 1;
    }

    Core TheCore;
    CoreSDL SDLState;
    Mouse Pointer;
    AppBase RunningApp;
    GLRend Renderer;
    DesktopTarvik Desktop;
    JobSystem Jobs;
    TheCore.pCoreSDL = &SDLState;
    TheCore.pApp = &RunningApp;
    TheCore.pJobSystem = &Jobs;
    TheCore.pMouse = &Pointer;
    TheCore.pRend = &Renderer;
    TheCore.pTarvik = &Desktop;
    TheCore.ClampRuntimeSettings();
    p = &TheCore;
    sdl_compat::GetDrawableSize(Surface, SDLState.Width, SDLState.Height);
    if (!Renderer.Init(&Error)) {
        std::fprintf(stderr, "term_host: %s\n", Error.c_str());
        p = nullptr;
        sdl_compat::DestroyGLWindow(Surface);
        sdl_compat::ShutdownVideo();
        return 1;
    }
    const long GlMs = MsSince(Started);
    Jobs.Start();
    if (const char* Display = std::getenv("DISPLAY"); Display && *Display)
        DesktopClipboard::InstallX11Providers();
    Desktop.RefreshViewScreens(Surface);
    // Only the terminal: no top panel takes room above it.
    Desktop.bTopPanelVisible = false;

    bool ShellEnded = false;
    constexpr std::uint64_t kWindowId = 1;
    GLTerminalWindow* Window = Desktop.EmplaceWindow<GLTerminalWindow>(
        kWindowId, kWindowId, [&ShellEnded](std::uint64_t) { ShellEnded = true; });
    // Top left, about the size the grid asks for; the fitter corrects it.
    Window->SetGeometry(-0.98, 0.98, 0.9, -0.6);
    Desktop.ActivateWindow(kWindowId, true, true, false);

    GridFitter Fitter(Cols, Rows);
    bool Fitted = false, LineSent = false, Failed = false;
    long FirstFrameMs = -1, FittedMs = -1, LineMs = -1;
    DesktopLoop Loop(Desktop, Surface, nullptr);
    Loop.OnFirstFrame = [&]() { FirstFrameMs = MsSince(Started); };
    Loop.ShouldQuit = [&]() {
        GLTerminalView* View = Window->GetView();
        // Asked directly: the window's own check runs only in frames that draw.
        if (gStopSignal != 0 || ShellEnded || Failed || (View && View->HasShellExited()))
            return true;
        if (!Fitted) {
            switch (Fitter.Advance(*Window)) {
            case GridFitter::Step::Waiting:
                Renderer.invalidateFullFrame(RenderDamageReason::Terminal);
                return false;
            case GridFitter::Step::Failed:
                std::fprintf(stderr, "term_host: got a %dx%d grid, not the %dx%d asked\n", Fitter.GotCols,
                             Fitter.GotRows, Cols, Rows);
                Failed = true;
                return true;
            case GridFitter::Step::Fitted:
                Fitted = true;
                FittedMs = MsSince(Started);
                std::printf("term_host: grid %dx%d\n", Cols, Rows);
                std::fflush(stdout);
                break;
            }
        }
        if (HaveLine && !LineSent && View && View->PtyFd >= 0) {
            View->WriteToPty(Line + "\r");
            LineSent = true;
            LineMs = MsSince(Started);
        }
        return false;
    };
    Loop.Run();
    std::fprintf(stderr,
                 "term_host: timing video_ms=%ld gl_ms=%ld first_frame_ms=%ld fitted_ms=%ld line_ms=%ld end_ms=%ld "
                 "frames=%llu\n",
                 VideoMs, GlMs, FirstFrameMs, FittedMs, LineMs, MsSince(Started),
                 static_cast<unsigned long long>(Loop.FramesDrawn()));

    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
    Desktop.DestroyAllWindows();
    Renderer.Destroy();
    p = nullptr;
    sdl_compat::DestroyGLWindow(Surface);
    sdl_compat::ShutdownVideo();
    return Failed ? 3 : 0;
}
