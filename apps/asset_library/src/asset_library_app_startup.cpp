// Opening and closing the window, the OpenGL context and the workers.
#include "asset_library_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "asset_gpu_selection.h"
#include "asset_window_size.h"
#include "gfx/gl_proc_loader.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_displays.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// Opens the window with a current OpenGL 3.3 core context, starts the UI, the workers and the
// first scan, and takes it all down again. There are two routes: SDL creates the context itself,
// or SDL opens a plain X11 window and the context is made directly through EGL. InitializeSDL
// picks the route from the video driver and may retry with SDL's own. nativeEGLActive then tells
// SetSwapInterval and SwapBuffers which one is in use. A failed StartVideo cleans up after itself,
// while later start-up failures leave their resources to ShutdownSDL.
constexpr const char* kWindowTitle = "Tarvik Asset Library";

// A variable that is set but empty counts as unset.
bool EnvNonEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// NVIDIA PRIME render offload was asked for (the variable set to anything but "0").
bool PrimeRequested()
{
    const char* value = std::getenv("__NV_PRIME_RENDER_OFFLOAD");
    return value && std::strcmp(value, "0") != 0;
}

// Null becomes "unknown" too: the GL and EGL string queries return null on failure, and a
// std::string must not be built from null.
std::string OrUnknown(const char* text)
{
    return text && *text ? text : "unknown";
}

// The state SDL's own path needs from step 4 on: the placed window (null when it did not
// open) and a current context.
bool CreateSDLWindowAndContext(SDL_Window* placed, SDL_Window*& window, SDL_GLContext& context,
                               std::string& error)
{
    window = placed;
    if (!window) {
        // The error text is read before the teardown, whose calls may change it.
        error = "window creation failed: " + sdl_compat::LastError();
        sdl_compat::QuitAll();
        return false;
    }
    context = sdl_compat::CreateGLContext(window);
    if (!context) {
        error = "OpenGL context creation failed: " + sdl_compat::LastError();
        // Undone in reverse order of creation. The references are bound to the window and
        // glContext members, so they are reset to null to keep ShutdownSDL from destroying them
        // again.
        sdl_compat::DestroyAppWindow(window);
        window = nullptr;
        sdl_compat::QuitAll();
        return false;
    }
    if (!sdl_compat::MakeGLCurrent(window, context)) {
        error = "OpenGL context activation failed: " + sdl_compat::LastError();
        sdl_compat::DeleteGLContext(context);
        context = nullptr;
        sdl_compat::DestroyAppWindow(window);
        window = nullptr;
        sdl_compat::QuitAll();
        return false;
    }
    return true;
}

} // namespace

// eglGetError reports the most recent EGL call on this thread and resets the state, so this has to
// come straight after the failed call. A bad match, for instance, reads "0x3009".
std::string AssetLibraryApp::EGLCurrentError()
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(eglGetError()));
    return text;
}

// Needs a current context. It drains the pending errors, prints the others and reports only
// whether memory ran out; a second call returns false unless a new error came up.
bool AssetLibraryApp::ConsumeOpenGLOutOfMemory()
{
    bool outOfMemory = false;
    // A context that keeps reporting errors must not hang the frame.
    for (int drained = 0; drained < 1024; ++drained) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (error == GL_OUT_OF_MEMORY)
            outOfMemory = true;
        else
            std::fprintf(stderr, "Asset Library OpenGL error: 0x%x\n", static_cast<unsigned>(error));
    }
    return outOfMemory;
}

bool AssetLibraryApp::InitializeSDL()
{
    // The driver is chosen through the environment before SDL starts, and a value already present
    // wins. With both Wayland and X11 displays announced, Wayland is taken.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (EnvNonEmpty("WAYLAND_DISPLAY") || EnvNonEmpty("WAYLAND_SOCKET"))
            ::setenv("SDL_VIDEODRIVER", "wayland", 0);
        else if (EnvNonEmpty("DISPLAY"))
            ::setenv("SDL_VIDEODRIVER", "x11", 0);
    }
    // Read back so that a preset value and one chosen above are treated alike. With neither, the
    // string stays empty and SDL picks the driver.
    const char* driverVariable = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = driverVariable ? driverVariable : "";
    if (driver == "wayland" && !std::getenv("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR"))
        sdl_compat::SetHintDefault("SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", "0");
    const bool nativeEGL = driver == "x11";

    std::string firstError;
    if (!StartVideo(nativeEGL, firstError)) {
        bool started = false;
        bool secondRan = false;
        std::string secondError;
        // Without nativeEGL the first attempt already was StartVideoSDL, so a second would only
        // repeat it. The retry is kept for PRIME, where that route uses GLX.
        if (nativeEGL && PrimeRequested()) {
            secondRan = true;
            started = StartVideoSDL(secondError);
            if (started)
                std::fprintf(stderr, "Tarvik Asset Library EGL X11 unavailable (%s); using NVIDIA PRIME GLX fallback.\n",
                             firstError.c_str());
        }
        if (!started) {
            status = "EGL startup failed: " + firstError;
            // The same message from both attempts is shown once.
            if (secondRan && secondError != firstError)
                status += "; NVIDIA XWayland fallback failed: " + secondError;
            return false;
        }
    }

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A request for the NVIDIA GPU that ended on another vendor, or on none that can be read,
    // stops the start instead of going on with the wrong GPU.
    if (PrimeRequested() && (!vendor || !std::strstr(vendor, "NVIDIA"))) {
        status = "NVIDIA PRIME requested but OpenGL selected vendor " + OrUnknown(vendor);
        return false;
    }
    const std::string videoDriver = sdl_compat::VideoDriverName();
    finishBeforePresent = AssetPresentationRequiresGpuCompletion(videoDriver.c_str(), vendor);
    std::fprintf(stderr, "Tarvik Asset Library OpenGL: vendor=%s renderer=%s.\n", OrUnknown(vendor).c_str(),
                 OrUnknown(renderer).c_str());

    // Interval 1 waits for the display's refresh at each swap, 0 does not wait. Only frames that
    // are completed before presenting use 1, and a benchmark turns that off so the refresh rate
    // does not cap it.
    if (finishBeforePresent) {
        std::fprintf(stderr, "Tarvik Asset Library presentation: completing NVIDIA XWayland frames before swap.\n");
        SetSwapInterval(benchmarkSettings.enabled ? 0 : 1);
    } else {
        SetSwapInterval(0);
    }

    const std::string fontPath = FindFontPath();
    // The checks run left to right: without a font the UI is not initialized, and without the UI
    // the line renderer is not. This comes after StartVideo because GL resources need the current
    // context.
    if (fontPath.empty() || !ui.Init(fontPath, FindFallbackFontPaths()) || !InitializeLineRenderer()) {
        status = "failed to initialize OpenGL/UI resources";
        return false;
    }

    UpdateBenchmarkGPUProfiler(false);
    sdl_compat::StartTextInput(window);
    textInputStarted = true;
    // Set before the cinema cycle is restored, which takes this time as its starting point.
    lastTicks = sdl_compat::GetTicks();
    if (restoredSession)
        cinemaCycle.SetEnabled(restoredSession->cinemaMode, lastTicks);

    if (thumbnailDecodeWorkers.empty())
        StartThumbnailDecodeWorkers();
    StartThumbnailGenerationWorker();
    if (modelPreloadWorkers.empty())
        StartModelPreloadWorkers();
    Rescan();
    // Reached only when every step above succeeded. PersistSession and ShutdownSDL test it, so a
    // start that failed earlier does not overwrite the saved session.
    startupCompleted = true;
    if (benchmarkAtStartup)
        SetBenchmarkEnabled(true);
    return true;
}

// Pass openGL as false when the context will be made by InitializeNativeEGL. Returns null when the
// window could not be created.
SDL_Window* AssetLibraryApp::OpenPlacedWindow(bool openGL)
{
    // The primary display's usable area (without panels and docks), else its whole bounds.
    AssetWindowRect usable;
    if (const std::vector<sdl_compat::ScreenRect> areas = sdl_compat::UsableDisplayBounds(); !areas.empty())
        usable = {areas[0].X, areas[0].Y, areas[0].Width, areas[0].Height};
    const std::int32_t savedWidth = restoredSession ? restoredSession->windowWidth : 0;
    const std::int32_t savedHeight = restoredSession ? restoredSession->windowHeight : 0;
    // A saved size of 0 by 0 stands for no restored session.
    const AssetWindowRect placed =
        PlaceAssetWindow(requestedWindowWidth, requestedWindowHeight, savedWidth, savedHeight, usable);
    // The opened size is remembered beside the current one: SessionStateToSave compares the window
    // with it to tell whether the user resized it.
    width = openedWidth = placed.width;
    height = openedHeight = placed.height;
    // Without a known screen area the placed position is not used, only the size.
    if (usable.width > 0 && usable.height > 0)
        return sdl_compat::CreateAppWindowAt(kWindowTitle, placed.x, placed.y, width, height, openGL);
    return sdl_compat::CreateAppWindow(kWindowTitle, width, height, openGL);
}

// On failure error is set, SDL has been quit and no window or EGL object from this attempt is
// left, so InitializeSDL can start over with StartVideoSDL.
bool AssetLibraryApp::StartVideo(bool nativeEGL, std::string& error)
{
    if (!nativeEGL)
        return StartVideoSDL(error);

    sdl_compat::SetHintOverride("SDL_VIDEO_FORCE_EGL", "0");
    if (!sdl_compat::InitVideoAndEvents()) {
        error = "SDL initialization failed: " + sdl_compat::LastError();
        sdl_compat::QuitAll();
        return false;
    }
    sdl_compat::SetCoreGLAttributes(3, 3);
    // SDL may have come up with another driver, where there is no X11 visual to match; SDL then
    // makes the context itself.
    if (sdl_compat::VideoDriverName() != "x11")
        return CreateSDLWindowAndContext(OpenPlacedWindow(true), window, glContext, error);

    // A short-lived connection of its own, just to read the default visual's ID. The ID is a plain
    // number and stays usable after the connection is closed; the Visual pointer does not.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "could not open the X11 display for native EGL";
        sdl_compat::QuitAll();
        return false;
    }
    const VisualID rootVisual = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
    XCloseDisplay(display);
    // SDL must create its X window with the root visual, the one the EGL configuration is
    // matched against below.
    if (!sdl_compat::SetHintOverride("SDL_VIDEO_X11_WINDOW_VISUALID", std::to_string(rootVisual).c_str())) {
        error = "could not pin SDL to the X11 root visual for native EGL";
        sdl_compat::QuitAll();
        return false;
    }

    // The visual hint above has to be set before this call, as it acts when the window is created.
    window = OpenPlacedWindow(false);
    if (!window) {
        error = "window creation failed: " + sdl_compat::LastError();
        sdl_compat::QuitAll();
        return false;
    }
    if (!InitializeNativeEGL(error)) {
        // InitializeNativeEGL can stop halfway with some handles stored. They go before the
        // window, because the surface is tied to it and EGL uses SDL's X connection.
        DestroyNativeEGL();
        sdl_compat::DestroyAppWindow(window);
        window = nullptr;
        sdl_compat::QuitAll();
        return false;
    }
    return true;
}

bool AssetLibraryApp::StartVideoSDL(std::string& error)
{
    // Set before SDL starts video; a driver library the user named is kept.
    if (!std::getenv("SDL_VIDEO_EGL_DRIVER"))
        ::setenv("SDL_VIDEO_EGL_DRIVER", "libEGL.so.1", 0);
    // NVIDIA PRIME needs GLX; everything else gets SDL's EGL.
    sdl_compat::SetHintOverride("SDL_VIDEO_FORCE_EGL", PrimeRequested() ? "0" : "1");
    if (!sdl_compat::InitVideoAndEvents()) {
        error = "SDL initialization failed: " + sdl_compat::LastError();
        sdl_compat::QuitAll();
        return false;
    }
    // SDL reads the context attributes when the window and context are created, so they come
    // first.
    sdl_compat::SetCoreGLAttributes(3, 3);
    return CreateSDLWindowAndContext(OpenPlacedWindow(true), window, glContext, error);
}

// Each handle goes into its member as soon as it exists and nothing is released here on failure;
// the caller must then run DestroyNativeEGL.
bool AssetLibraryApp::InitializeNativeEGL(std::string& error)
{
    void* displayHandle = nullptr;
    unsigned long xWindow = 0;
    if (!sdl_compat::GetX11WindowHandles(window, displayHandle, xWindow)) {
        error = "SDL did not expose an X11 window for native EGL";
        return false;
    }
    Display* xDisplay = static_cast<Display*>(displayHandle);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(xDisplay, xWindow, &attributes) || !attributes.visual) {
        error = "could not query the SDL X11 window visual";
        return false;
    }
    // Taken from the window as it really is rather than from the visual that was asked for.
    const VisualID windowVisual = XVisualIDFromVisual(attributes.visual);

    EGLDisplay display = EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The platform call names X11 outright, while eglGetDisplay has to work out the platform from
    // the pointer.
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_X11_EXT, xDisplay, nullptr);
    else
        display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(xDisplay));
    if (display == EGL_NO_DISPLAY) {
        error = "eglGetDisplay failed: " + EGLCurrentError();
        return false;
    }
    eglDisplay = display;
    if (!eglInitialize(display, nullptr, nullptr)) {
        error = "eglInitialize failed: " + EGLCurrentError();
        return false;
    }

    const char* eglVendor = eglQueryString(display, EGL_VENDOR);
    // Failing here lets InitializeSDL go on to its GLX attempt.
    if (PrimeRequested() && (!eglVendor || !std::strstr(eglVendor, "NVIDIA"))) {
        error = "NVIDIA PRIME requested but EGL selected vendor " + OrUnknown(eglVendor);
        return false;
    }
    // EGL starts out bound to OpenGL ES; without this the context request below would not be for
    // desktop OpenGL.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "eglBindAPI(OpenGL) failed: " + EGLCurrentError();
        return false;
    }

    // The sizes are minimums, so configurations with alpha or a deeper depth buffer also come back
    // and are left to the scoring.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_ALPHA_SIZE, 0, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                                       EGL_NONE};
    // At most 128 matches are returned and considered.
    EGLConfig configs[128];
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, configs, 128, &configCount)) {
        error = "eglChooseConfig failed: " + EGLCurrentError();
        return false;
    }
    EGLConfig chosen = nullptr;
    int bestScore = -1;
    for (EGLint i = 0; i < configCount; ++i) {
        EGLint visual = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
        eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
        // A window surface needs a configuration with the window's own visual; a different one
        // would be refused when the surface is created.
        if (static_cast<VisualID>(visual) != windowVisual)
            continue;
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &stencil);
        eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &samples);
        const int score = ScoreAssetEGLConfig(alpha, depth, stencil, samples);
        // Only a strictly better score replaces the choice, so the earlier one wins a tie: scores
        // 3, 7, 7 select the second. Starting from -1 lets a score of 0 be chosen.
        if (score > bestScore) {
            bestScore = score;
            chosen = configs[i];
        }
    }
    if (!chosen) {
        char text[96];
        std::snprintf(text, sizeof text, "no EGL window config matches X11 visual 0x%lX",
                      static_cast<unsigned long>(windowVisual));
        error = text;
        return false;
    }
    eglConfig = chosen;

    EGLSurface surface = eglCreateWindowSurface(display, chosen, static_cast<EGLNativeWindowType>(xWindow), nullptr);
    if (surface == EGL_NO_SURFACE) {
        error = "eglCreateWindowSurface failed: " + EGLCurrentError();
        return false;
    }
    eglSurface = surface;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "eglCreateContext 3.3 core failed: " + EGLCurrentError();
        return false;
    }
    eglContext = context;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = "eglMakeCurrent failed: " + EGLCurrentError();
        return false;
    }

    // Set last, once the context is current, so the swap functions do not use a half-built EGL
    // state.
    nativeEGLActive = true;
    std::fprintf(stderr, "Tarvik Asset Library EGL: vendor=%s version=%s visual=0x%lX.\n", OrUnknown(eglVendor).c_str(),
                 OrUnknown(eglQueryString(display, EGL_VERSION)).c_str(), static_cast<unsigned long>(windowVisual));
    return true;
}

// Handles a partial set-up and repeated calls: handles that are null are skipped, and all are null
// afterwards. After a failed native start it runs again from ShutdownSDL.
void AssetLibraryApp::DestroyNativeEGL()
{
    if (eglDisplay) {
        EGLDisplay display = eglDisplay;
        // A context that is still current is only marked for deletion, so it is released from this
        // thread first.
        if (eglGetCurrentDisplay() == display)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (eglContext)
            eglDestroyContext(display, eglContext);
        if (eglSurface)
            eglDestroySurface(display, eglSurface);
        eglTerminate(display);
    }
    eglDisplay = nullptr;
    eglConfig = nullptr;
    eglSurface = nullptr;
    eglContext = nullptr;
    nativeEGLActive = false;
}

// Does nothing without a context. The interval applies to the surface of the current context, so
// this follows a successful start.
void AssetLibraryApp::SetSwapInterval(int interval)
{
    if (nativeEGLActive)
        eglSwapInterval(eglDisplay, interval);
    else if (glContext)
        sdl_compat::SetGLSwapInterval(interval);
}

void AssetLibraryApp::SwapBuffers()
{
    if (nativeEGLActive)
        eglSwapBuffers(eglDisplay, eglSurface);
    else if (window)
        sdl_compat::SwapGLWindow(window);
}

// The flag keeps this to one stop per start; it has to run while the window still exists.
void AssetLibraryApp::StopTextInputIfStarted()
{
    if (textInputStarted) {
        sdl_compat::StopTextInput(window);
        textInputStarted = false;
    }
}

void AssetLibraryApp::ShutdownSDL()
{
    // A start that did not complete has nothing of this run worth keeping: the saved
    // session stays as it was.
    if (startupCompleted) {
        // Saved first, while the window, the selection and the camera that SessionStateToSave
        // reads are still in place.
        PersistSession();
        PersistFpsLimit();
    }

    // A chooser still open is ended and its reading thread joined while the object lives.
    folderChooser.Close();
    // The scan thread writes to this object's members, so it has to end before the object does; a
    // long walk delays closing here.
    JoinScanWorker();
    if (!modelPreloadWorkers.empty())
        StopModelPreloadWorkers();
    StopThumbnailGenerationWorker();
    if (!thumbnailDecodeWorkers.empty())
        StopThumbnailDecodeWorkers();

    // GL objects can only be deleted while their context is current, so the models, textures and
    // UI go before either kind of context.
    if (glContext || eglContext) {
        UpdateBenchmarkGPUProfiler(false);
        DeleteThumbnailTextures();
        // Given empty geometry before the models are cleared, so compareModel does not hold on to
        // borrowed buffers that are about to go.
        compareModel.SetBorrowedGeometry({});
        ClearBenchmarkModels();
        ClearCpuPreloadedModels();
        ClearAdditionalViewportModels();
        model.Clear();
        DestroyLineRenderer();
        ui.Destroy();
        GLBRenderer::ReleaseCurrentContextCache();
        StopTextInputIfStarted();
        // Only SDL's context is deleted here; a native one lasts until DestroyNativeEGL below.
        if (glContext) {
            sdl_compat::DeleteGLContext(glContext);
            glContext = nullptr;
        }
    }
    thumbnailImages.clear();
    thumbnailDecodeFailures.clear();

    // Comes before the window is destroyed, as the EGL surface draws into it.
    DestroyNativeEGL();
    if (window) {
        sdl_compat::DestroyAppWindow(window);
        window = nullptr;
    }
    // A failed StartVideo has already quit SDL, hence the test.
    if (sdl_compat::VideoInitialized())
        sdl_compat::QuitAll();
    // A second shutdown then does not save the session again from cleared state.
    startupCompleted = false;
}

} // namespace tarvik::asset_library_app
