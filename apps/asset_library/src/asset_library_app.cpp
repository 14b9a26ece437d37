// Construction, the session take-over and the main loop of the asset library viewer.
#include "asset_library_app.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "asset_window_close.h"
#include "platform/sdl_compat_events.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// SIGUSR1 asks for the frame count (the idle tests and bench read it as a line of output);
// the loop answers within its idle wait.
volatile std::sig_atomic_t gFrameCountAsked = 0;

void AskForFrameCount(int)
{
    gFrameCountAsked = 1;
}

} // namespace

int ScoreAssetEGLConfig(int alphaSize, int depthSize, int stencilSize, int samples)
{
    int score = 0;
    if (alphaSize == 0)
        score += 1000;
    if (depthSize >= 24)
        score += 100;
    if (stencilSize >= 8)
        score += 50;
    if (samples == 0)
        score += 10;
    return score;
}

void RemoveLastUtf8Character(std::string& text)
{
    if (text.empty())
        return;
    // Step back over continuation bytes (10xxxxxx) to the lead byte, at most three of them.
    std::size_t start = text.size() - 1;
    std::size_t continuations = 0;
    while (start > 0 && continuations < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
        ++continuations;
    }
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const std::size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if ((lead & 0xC0) == 0x80 || expected != continuations) {
        // Not one well-formed character at the end: drop a single byte.
        text.pop_back();
        return;
    }
    text.erase(start);
}

AssetLibraryApp::AssetLibraryApp(std::filesystem::path initialPathIn,
                                 std::vector<std::filesystem::path> additionalRootsIn,
                                 AssetBenchmarkSettings benchmarkStartupSettings,
                                 std::optional<AssetLibrarySessionState> session)
    : initialPath(std::move(initialPathIn)),
      additionalRoots(std::move(additionalRootsIn)),
      restoredSession(std::move(session)),
      benchmarkSettings(ValidateBenchmarkSettings(benchmarkStartupSettings)),
      frameLimiter(benchmarkSettings.targetFps)
{
    lodGenerator = std::make_unique<AssetLODGenerator>(1);
    startupBenchmarkSettings = benchmarkSettings;
    startupSavedFpsLimit = LoadAssetLibraryFpsLimit();

    modelRenderer.BaseColor[0] = 1.0f;
    modelRenderer.BaseColor[1] = 1.0f;
    modelRenderer.BaseColor[2] = 1.0f;
    modelRenderer.bUseStudioLighting = true;

    if (restoredSession) {
        const AssetLibrarySessionState& saved = *restoredSession;
        cinemaCycle.SetIntervalSeconds(saved.cinemaIntervalSeconds, 0);
        autoRotate = saved.autoRotate;
        showGrid = saved.showGrid;
        showLighting = saved.showLighting;
        compareMode = saved.compareMode;
        category = saved.category.empty() ? "All" : saved.category;
        search = saved.search;
        thumbnailScroll = saved.previewScroll;
        viewportCount = NormalizeAssetViewportCount(saved.viewportCount);
        viewMode = static_cast<ViewMode>(std::clamp(saved.viewMode, 0, 2));
        requestedLOD = saved.requestedLod < 0 ? AssetLODLevel::Auto
                                              : static_cast<AssetLODLevel>(std::min(saved.requestedLod, 6));
    }
    // The benchmark is switched on at the end of start-up, once there is a context.
    benchmarkAtStartup = benchmarkSettings.enabled;
    benchmarkSettings.enabled = false;
}

AssetLibraryApp::~AssetLibraryApp()
{
    CloseFolderOpeners();
    ShutdownSDL();
}

int AssetLibraryApp::Run()
{
    using Clock = std::chrono::steady_clock;
    if (!InitializeSDL()) {
        std::fprintf(stderr, "Tarvik Asset Library startup failed: %s\n", status.c_str());
        ShutdownSDL();
        return 1;
    }

    struct sigaction countAction = {};
    countAction.sa_handler = AskForFrameCount;
    sigemptyset(&countAction.sa_mask);
    sigaction(SIGUSR1, &countAction, nullptr);

    const auto firstFrame = Clock::now();
    Render();
    frameLimiter.MarkFrameStarted(firstFrame);
    bool renderPending = false;
    unsigned long long framesDrawn = 1;

    // Waits up to milliseconds for one event and routes it; true when one arrived.
    auto handleNext = [this](int milliseconds) {
        sdl_compat::SDL_Event event{};
        bool converted = false;
        if (!sdl_compat::WaitConvertedEvent(event, converted, milliseconds))
            return false;
        if (converted)
            ProcessEvent(event);
        return true;
    };
    auto drainQueued = [&handleNext]() {
        bool any = false;
        while (handleNext(0))
            any = true;
        return any;
    };

    while (running) {
        if (gFrameCountAsked != 0) {
            gFrameCountAsked = 0;
            std::fprintf(stderr, "Tarvik Asset Library: %llu frames drawn after %.1f ms\n", framesDrawn,
                         std::chrono::duration<double, std::milli>(Clock::now() - firstFrame).count());
        }
        // A failed opener's cause reaches the screen with the next frame.
        renderPending = ReapFolderOpeners() || renderPending;
        // A loaded model that stands still is drawn on change only, like an empty preview; a
        // turning one is paced by the frame limiter.
        const bool benchmarkRunning = benchmarkSettings.enabled && !benchmarkWorkloadPaused;
        const bool modelTurning = model.IsLoaded() && !orbiting && autoRotate && !benchmarkRunning;
        const bool animationActive = fpsLimitButtonRepeater.Active() || cinemaIntervalButtonRepeater.Active() ||
                                     modelLoadingPresentation.Visible() || benchmarkRunning || orbiting ||
                                     modelTurning;
        const bool keepRendering = animationActive || panning;

        if (!keepRendering && !renderPending) {
            // Asleep until an event, the next change of the countdown or scan panel, or the
            // idle update's 250 ms.
            int waitMilliseconds = 250;
            const std::uint64_t ticks = sdl_compat::GetTicks();
            if (const std::uint64_t timed = NextTimedChangeTicks(ticks); timed != 0)
                waitMilliseconds = static_cast<int>(std::clamp<std::uint64_t>(timed - std::min(timed, ticks), 1, 250));
            const bool receivedEvent = handleNext(waitMilliseconds);
            if (receivedEvent)
                drainQueued();
            const bool updated = Update(sdl_compat::GetTicks());
            if (!receivedEvent && !updated)
                continue;
        } else {
            const auto remaining = frameLimiter.TimeUntilNextFrame(Clock::now());
            bool receivedEvent = false;
            if (remaining >= std::chrono::milliseconds(1)) {
                const auto wholeMilliseconds =
                    std::min<std::int64_t>(1000, std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count());
                receivedEvent = handleNext(static_cast<int>(wholeMilliseconds));
            } else if (remaining > std::chrono::nanoseconds(0)) {
                std::this_thread::sleep_for(remaining);
            }
            receivedEvent = drainQueued() || receivedEvent;
            const bool updated = Update(sdl_compat::GetTicks());
            if (!receivedEvent && !renderPending && !updated && !keepRendering)
                continue;
        }

        const auto now = Clock::now();
        if (frameLimiter.FrameDue(now)) {
            Render();
            ++framesDrawn;
            frameLimiter.MarkFrameStarted(now);
            renderPending = false;
        } else {
            renderPending = true;
        }
    }
    return 0;
}

int RunAssetLibraryViewer(std::filesystem::path initialPath, std::vector<std::filesystem::path> roots,
                          AssetBenchmarkSettings benchmarkSettings,
                          std::optional<AssetLibrarySessionState> restoredSession, int windowWidth,
                          int windowHeight)
{
    AssetLibraryApp app(std::move(initialPath), std::move(roots), benchmarkSettings, std::move(restoredSession));
    app.SetRequestedWindowSize(windowWidth, windowHeight);
    return app.Run();
}

} // namespace tarvik::asset_library_app
