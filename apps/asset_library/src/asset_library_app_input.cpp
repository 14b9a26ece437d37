// Event routing, key bindings, clicks and the camera gestures of the asset library window.
#include "asset_library_app.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asset_library_app_layout.h"
#include "asset_window_close.h"
#include "platform/sdl_compat_events.h"
#include "platform/sdl_compat_window.h"
#include "services/tool_runner.h"
#include "ui/glutf8.h"

// Turns SDL events into changes of the window's state: ProcessEvent hands keys, text, motion,
// buttons and the wheel to their handlers, which convert pointer positions to render pixels before
// any hit test. A left press goes first to HandleClick and starts an orbit only when no control
// takes it. Later motion then follows one drag flag at a time, and a release or lost focus clears
// the flags and saves what the drag changed. Dialogs come before text fields, and text fields
// before the single-key shortcuts. Folder openers run as child processes, so ReapFolderOpeners has
// to be called repeatedly to collect them and report failures.
extern char** environ;

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;
using namespace sdl_compat;

namespace {

// A drag of 100 pixels turns the camera by 0.8 radians.
constexpr float kOrbitRadiansPerPixel = 0.008f;
// Multiplied by the camera distance, so a drag shifts the target further when the camera is far
// away and the model seems to move at a similar rate on screen.
constexpr float kPanPerPixel = 0.002f;
// In radians, just short of a quarter turn (about 1.571), so that an orbit cannot tip over the top
// or bottom of the model.
constexpr float kMaximumPitch = 1.45f;
constexpr float kCardWidth = 152.0f;

// Both ends count as inside, so neighbouring controls need a gap between them if a shared edge
// must not belong to two.
bool InRange(float value, float low, float high)
{
    return low <= value && value <= high;
}

// The opener's own words (the last line it wrote to its standard error), else how it ended.
// Only the tail is read: the words that say why come last.
std::string ReadOpenerErrors(int fd)
{
    std::string text;
    struct stat info {};
    // A negative descriptor means the memory file could not be created; the empty text then makes
    // FolderOpenerCause fall back to how the process ended.
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return text;
    constexpr off_t kTail = 16 * 1024;
    char buffer[4096];
    // A 20 KiB file is read from offset 4 KiB on, and one shorter than the tail from its start.
    off_t offset = std::max<off_t>(0, info.st_size - kTail);
    // pread takes its own offset, so the file position shared with the opener's standard error
    // does not move.
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, offset)) > 0 && text.size() < kTail; offset += got)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// A file manager the opener started keeps its standard error: the memory file is emptied and
// sealed against growth, so what that program writes later costs no memory.
void CloseOpenerErrors(int fd)
{
    if (fd < 0)
        return;
    // The order matters: the seal forbids growth beyond the current size, so emptying first leaves
    // a file that can hold nothing. Sealing first would keep the old contents in memory.
    if (::ftruncate(fd, 0) == 0)
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW);
    ::close(fd);
}

// Keeps the last line that is not blank, so the text "first", "second", then an empty line gives
// "second". Without such a line it describes the wait status, which must therefore come from a
// process that really ended.
std::string FolderOpenerCause(int childStatus, const std::string& errors)
{
    std::string line;
    for (std::size_t start = 0; start < errors.size();) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos)
            end = errors.size();
        std::string piece = errors.substr(start, end - start);
        // The cast keeps bytes from 0x80 up, which belong to UTF-8 sequences, from comparing as
        // negative and being blanked as control characters.
        std::replace_if(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
        // For a piece made only of spaces the search returns npos, which erases everything; the
        // next line then works on an empty string, where npos + 1 wraps to 0.
        piece.erase(0, piece.find_first_not_of(' '));
        piece.erase(piece.find_last_not_of(' ') + 1);
        if (!piece.empty())
            line = std::move(piece);
        start = end + 1;
    }
    // Bounded: a runaway line would push the path out of the status.
    if (line.size() > 400)
        line.resize(static_cast<std::size_t>(GLUtf8::CharStart(line, 400)));
    if (!line.empty())
        return GLUtf8::ReplaceInvalid(line);
    if (WIFSIGNALED(childStatus))
        return "xdg-open was ended by signal " + std::to_string(WTERMSIG(childStatus));
    return "xdg-open exited with status " + std::to_string(WEXITSTATUS(childStatus));
}

// The path first, so that the status line shows which folder, then the cause whole.
std::string FolderOpenFailure(const std::string& folder, const std::string& cause)
{
    return "Could not open the asset folder: " + folder + " (" + cause + ")";
}

bool IsEnterKey(SDL_Keycode key)
{
    return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

} // namespace

// Shared by the wheel, motion and text handlers, which ignore their input while either dialog is
// up. HandleKey and HandleClick test the two flags themselves, because they must pass the input to
// the right dialog.
bool AssetLibraryApp::ModalDialogVisible() const
{
    return deleteConfirmationVisible || viewportSelectionErrorVisible;
}

bool AssetLibraryApp::DeleteProcessingActive() const
{
    return deleteProcessingPresentation.Visible();
}

void AssetLibraryApp::ProcessEvent(const sdl_compat::SDL_Event& event)
{
    // Tested before the switch, so a closing event does no other work.
    if (ShouldCloseAssetLibraryWindow(event.type)) {
        running = false;
        return;
    }
    switch (event.type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // The lower bounds keep the layout arithmetic, which subtracts fixed widths from these
        // values, from working with tiny or zero sizes.
        width = std::max(event.window.data1, 320);
        height = std::max(event.window.data2, 240);
        thumbnailPrefetchDirty = true;
        // A new size changes what the frustum covers and how many pixels a model fills, so groups
        // go stale only when culling or the automatic level depends on that.
        if (benchmarkSettings.enabled &&
            (benchmarkSettings.frustumCulling || benchmarkSettings.lod == AssetLODLevel::Auto))
            MarkAllBenchmarkGroupsDirty();
        break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        // The release may go to another window once focus is gone, which would leave a drag stuck.
        CancelPointerGestures();
        break;
    case SDL_EVENT_KEY_DOWN:
        // Key repeat is dropped, so holding a toggle key flips it once. It also means that a held
        // Backspace removes a single character.
        if (!event.key.repeat)
            HandleKey(event.key.key, event.key.mod);
        break;
    case SDL_EVENT_TEXT_INPUT:
        HandleText(event.text.text);
        break;
    case SDL_EVENT_MOUSE_MOTION:
        HandleMouseMotion(event.motion);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        HandleMouseButton(event.button);
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        if (!ModalDialogVisible() && !DeleteProcessingActive())
            HandleMouseWheel(event.wheel);
        break;
    default:
        break;
    }
}

void AssetLibraryApp::StartSearchInput()
{
    // HandleText prefers the path entry when it is active, so it must be switched off for typed
    // text to reach the search.
    pathEntryActive = false;
    searchActive = true;
    textFieldAllSelected = false;
    StartTextInput(window);
    // Remembered so that StopTextInputIfStarted can tell whether there is anything to stop.
    textInputStarted = true;
}

UiRect AssetLibraryApp::SearchFieldRect() const
{
    // The right edge follows the window: at a width of 1280 the field runs from 364 to 642, ten
    // pixels short of the category button at 652. Below a width of 1004 the bound of 366 takes
    // over, so the right edge stays beyond the left one.
    return UiRect{364.0f, 16.0f, std::max(366.0f, static_cast<float>(width) - 638.0f), 44.0f};
}

// Called for each button press before the click is handled. A press inside the search rectangle
// leaves the active entry alone here, and HandleClick decides what it does.
void AssetLibraryApp::LeaveTextFieldOnPress(float x, float y)
{
    if ((!searchActive && !pathEntryActive) || SearchFieldRect().Contains(x, y))
        return;
    // The filter already follows every edit: leaving the field keeps the selection as it is.
    searchActive = false;
    textFieldAllSelected = false;
    if (pathEntryActive)
        EndPathEntry();
    else
        StopTextInputIfStarted();
}

// Returns true when the key was used up for editing, so callers test for Enter and Escape only
// after a false. Select all is a mere flag: with "oak" in the field, Backspace gives "oa", but
// after Ctrl+A it gives an empty text.
bool AssetLibraryApp::EditTextField(SDL_Keycode key, bool control, std::string& text)
{
    if (control && key == SDLK_A) {
        textFieldAllSelected = !text.empty();
        return true;
    }
    // Saved first because the flag is dropped below, while Backspace and Delete still need to know
    // whether the whole text was selected.
    const bool selected = textFieldAllSelected;
    // Holding a modifier on the way to the next key keeps the selection.
    if (key < SDLK_LCTRL || key > SDLK_RGUI)
        textFieldAllSelected = false;
    if (key != SDLK_BACKSPACE && key != SDLK_DELETE)
        return false;
    // The text ends at the caret, so Delete alone has nothing after it to remove.
    if (selected)
        text.clear();
    else if (key == SDLK_BACKSPACE)
        RemoveLastUtf8Character(text);
    return true;
}

// With the benchmark on, the level goes to its own settings and requestedLOD keeps its value for
// the normal preview.
void AssetLibraryApp::ApplyLODKey(AssetLODLevel level)
{
    if (benchmarkSettings.enabled) {
        benchmarkSettings.lod = level;
        if (benchmarkWorkloadPaused)
            ResumeBenchmarkWorkload();
        MarkAllBenchmarkGroupsDirty();
        return;
    }
    requestedLOD = level;
    // Clears the level that ApplySelectedLOD passes along with the hysteresis, so the automatic
    // choice does not lean on an earlier one.
    if (level == AssetLODLevel::Auto)
        previousAutoLOD = AssetLODLevel::Auto;
    ForgetLODGenerationFailure();
    if (model.IsLoaded())
        ApplySelectedLOD();
}

// The first state that applies takes the key and the rest never see it: error notice, delete
// confirmation, running delete, Ctrl+P and Ctrl+F, path entry, search field, then the shortcuts.
// That order is why "b" typed in the search does not toggle the benchmark, and why Ctrl+F works
// from within the path entry.
void AssetLibraryApp::HandleKey(SDL_Keycode key, SDL_Keymod modifiers)
{
    if (viewportSelectionErrorVisible) {
        if (IsEnterKey(key) || key == SDLK_ESCAPE)
            DismissViewportSelectionError();
        return;
    }
    if (deleteConfirmationVisible) {
        if (IsEnterKey(key)) {
            DeleteSelectedAsset();
        } else if (key == SDLK_ESCAPE) {
            CancelDeleteSelectedAsset();
        }
        return;
    }
    if (DeleteProcessingActive())
        return;

    const bool control = (modifiers & SDL_KMOD_CTRL) != 0;
    if (control && key == SDLK_P) {
        ShowAssetFolderDialog();
        return;
    }
    if (control && key == SDLK_F) {
        StartSearchInput();
        return;
    }
    if (pathEntryActive) {
        // Typed characters arrive as text input; keys only edit, apply or cancel the entry. A
        // path that does not apply stays for correction.
        if (EditTextField(key, control, assetPathInput))
            return;
        if (IsEnterKey(key)) {
            ApplyAssetPath();
        } else if (key == SDLK_ESCAPE) {
            assetPathInput.clear();
            EndPathEntry();
        }
        return;
    }
    if (searchActive) {
        // Typed characters arrive as text input; keys only edit and end the field. A key that
        // leaves the text as it was leaves the filter, and so the chosen viewport, alone.
        const std::size_t length = search.size();
        if (!EditTextField(key, control, search) && (IsEnterKey(key) || key == SDLK_ESCAPE)) {
            searchActive = false;
            StopTextInputIfStarted();
        }
        if (search.size() != length)
            RebuildFilter(true, true);
        return;
    }

    // Relies on the digit key codes being consecutive: key 1 gives the level with value 0 and key
    // 7 the one with value 6. Key 0 is handled apart, as the automatic choice.
    if (key >= SDLK_1 && key <= SDLK_7) {
        ApplyLODKey(static_cast<AssetLODLevel>(key - SDLK_1));
        return;
    }
    switch (key) {
    case SDLK_SPACE:
    case SDLK_A:
        // The benchmark has a rotation switch of its own, so toggling it does not disturb the
        // setting of the normal preview.
        if (benchmarkSettings.enabled)
            benchmarkSettings.autoRotate = !benchmarkSettings.autoRotate;
        else
            autoRotate = !autoRotate;
        break;
    case SDLK_0:
        ApplyLODKey(AssetLODLevel::Auto);
        break;
    case SDLK_B:
        SetBenchmarkEnabled(!benchmarkSettings.enabled);
        break;
    case SDLK_C:
        compareMode = !compareMode;
        break;
    case SDLK_F:
    case SDLK_R:
        FrameModel();
        break;
    case SDLK_G:
        showGrid = !showGrid;
        break;
    case SDLK_L:
        showLighting = !showLighting;
        break;
    case SDLK_M:
        SetCinemaEnabled(!cinemaCycle.Enabled());
        break;
    case SDLK_S:
        viewMode = ViewMode::Solid;
        break;
    case SDLK_T:
        viewMode = ViewMode::Textured;
        break;
    case SDLK_W:
        viewMode = ViewMode::Wireframe;
        break;
    case SDLK_DELETE:
        RequestDeleteSelectedAsset();
        break;
    case SDLK_F5:
        Rescan();
        break;
    case SDLK_RIGHT:
    case SDLK_DOWN:
        SelectRelative(+1, AssetModelLoadingStage::LoadModels);
        break;
    case SDLK_LEFT:
    case SDLK_UP:
        SelectRelative(-1, AssetModelLoadingStage::LoadModels);
        break;
    default:
        break;
    }
}

// Receives typed characters, which SDL reports apart from key presses. With neither field active
// the text is dropped; otherwise it is appended, or replaces the whole field after a select all.
void AssetLibraryApp::HandleText(const char* text)
{
    if (!text || ModalDialogVisible() || DeleteProcessingActive())
        return;
    if (!pathEntryActive && !searchActive)
        return;
    std::string& field = pathEntryActive ? assetPathInput : search;
    if (textFieldAllSelected)
        field.clear();
    textFieldAllSelected = false;
    field += text;
    if (searchActive)
        RebuildFilter(true, true);
}

// SDL gives pointer positions in window units while the layout is in pixels. With a window 1280
// units and 2560 pixels wide, x = 100 becomes 200. An axis whose size is reported as zero is left
// unscaled, which also avoids dividing by zero.
void AssetLibraryApp::WindowToRenderCoordinates(float& x, float& y) const
{
    int pixelWidth = 0, pixelHeight = 0, windowWidth = 0, windowHeight = 0;
    GetWindowSizeInPixels(window, pixelWidth, pixelHeight);
    GetWindowSize(window, windowWidth, windowHeight);
    if (pixelWidth > 0 && windowWidth > 0)
        x *= static_cast<float>(pixelWidth) / static_cast<float>(windowWidth);
    if (pixelHeight > 0 && windowHeight > 0)
        y *= static_cast<float>(pixelHeight) / static_cast<float>(windowHeight);
}

void AssetLibraryApp::SetOrbitMouseCapture(bool enabled)
{
    // The flag changes only when CaptureMouse reports success, so a refused capture is tried again
    // by the next call, and a repeated request for the current state does nothing.
    if (enabled != orbitMouseCaptured && CaptureMouse(enabled))
        orbitMouseCaptured = enabled;
}

// Camera moves matter to the groups only through culling or the automatic level. Only the primary
// viewport's flag is set, unlike MarkAllBenchmarkGroupsDirty, which also reaches the additional
// viewports.
void AssetLibraryApp::MarkBenchmarkGroupsDirtyForCamera()
{
    if (benchmarkSettings.enabled &&
        (benchmarkSettings.frustumCulling || benchmarkSettings.lod == AssetLODLevel::Auto))
        benchmarkGroupsDirty = true;
}

void AssetLibraryApp::MarkAllBenchmarkGroupsDirty()
{
    benchmarkGroupsDirty = true;
    for (AdditionalViewportModel& viewport : additionalViewportModels)
        viewport.groupsDirty = true;
}

void AssetLibraryApp::HandleMouseButton(const SDL_MouseButtonEvent& event)
{
    float x = event.x;
    float y = event.y;
    WindowToRenderCoordinates(x, y);
    const bool left = event.button == 1;
    const bool middleOrRight = event.button == 2 || event.button == 3;

    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
        // Gives the first motion after the press a starting point; without it the camera would
        // jump by the distance from the last recorded position.
        lastMouseX = x;
        lastMouseY = y;
        LeaveTextFieldOnPress(x, y);
        if (left) {
            // Set before HandleClick, so a press that a control takes still counts as held.
            // Otherwise HandleMouseMotion would treat the next motion over the viewport as a
            // missed press and begin an orbit.
            leftButtonHeld = true;
            if (HandleClick(x, y))
                return;
            SelectViewportAtPoint(x, y);
        }
        if (IsInViewport(x, y)) {
            if (left) {
                orbiting = true;
                if (!orbitMouseCaptured)
                    SetOrbitMouseCapture(true);
            } else if (middleOrRight) {
                panning = true;
            }
        }
        return;
    }

    if (left) {
        if (deleteConfirmationVisible)
            HandleDeleteDialogClick(x, y);
        else if (viewportSelectionErrorVisible)
            HandleNoticeDialogClick(x, y);
    }
    // Read before the flags are cleared, since the benchmark scene is committed below only if one
    // of its two sliders was being dragged.
    const bool benchmarkDragEnded = benchmarkSliderDragging || benchmarkSpacingDragging;
    benchmarkSliderDragging = false;
    benchmarkSpacingDragging = false;
    fpsLimitSliderDragging = false;
    fpsLimitButtonRepeater.Release();
    cinemaIntervalSliderDragging = false;
    cinemaIntervalButtonRepeater.Release();
    viewportSliderDragging = false;
    thumbnailScrollbarDragging = false;
    PersistFpsLimit();
    // The interval slider only marks the session as changed while it moves; writing waits for the
    // release, so a drag does not save on every motion.
    if (cinemaIntervalDirty) {
        PersistSession();
        cinemaIntervalDirty = false;
    }
    if (benchmarkDragEnded && benchmarkSettings.enabled)
        CommitBenchmarkSceneSettings();
    if (left) {
        leftButtonHeld = false;
        orbiting = false;
        SetOrbitMouseCapture(false);
    } else if (middleOrRight) {
        panning = false;
    }
}

void AssetLibraryApp::HandleMouseMotion(const SDL_MouseMotionEvent& event)
{
    float x = event.x;
    float y = event.y;
    WindowToRenderCoordinates(x, y);
    if (ModalDialogVisible() || DeleteProcessingActive()) {
        // Keeps the position current under a dialog, so the first motion after it closes yields a
        // small step and not the whole way travelled.
        lastMouseX = x;
        lastMouseY = y;
        return;
    }
    if (thumbnailScrollbarDragging) {
        UpdateThumbnailScrollbarDrag(y);
        return;
    }
    if (benchmarkSliderDragging) {
        UpdateBenchmarkSlider(x);
        return;
    }
    if (benchmarkSpacingDragging) {
        UpdateBenchmarkSpacingSlider(x);
        return;
    }
    if (fpsLimitSliderDragging) {
        UpdateFpsLimitSlider(x);
        return;
    }
    if (cinemaIntervalSliderDragging) {
        UpdateCinemaIntervalSlider(x);
        return;
    }
    if (viewportSliderDragging) {
        UpdateViewportSlider(x);
        return;
    }

    // The lowest bit of the motion state is the left button. It shows the real state even when a
    // press or release event never reached the window.
    const bool leftDown = (event.state & 1u) != 0;
    if (leftDown && !leftButtonHeld && IsInViewport(x, y)) {
        // The press happened outside the window or was taken by a control.
        leftButtonHeld = true;
        orbiting = true;
        lastMouseX = x;
        lastMouseY = y;
        SetOrbitMouseCapture(true);
        return;
    }
    if (leftButtonHeld && !leftDown) {
        // The release was missed (it happened outside the window without capture).
        leftButtonHeld = false;
        orbiting = false;
        SetOrbitMouseCapture(false);
    }

    const float dx = x - lastMouseX;
    const float dy = y - lastMouseY;
    lastMouseX = x;
    lastMouseY = y;
    if (orbiting) {
        yaw -= kOrbitRadiansPerPixel * dx;
        // Pitch is limited while yaw runs freely, so the camera can circle the model without end
        // but not flip over it.
        pitch = std::clamp(pitch + kOrbitRadiansPerPixel * dy, -kMaximumPitch, kMaximumPitch);
        MarkBenchmarkGroupsDirtyForCamera();
    }
    if (panning) {
        // Moves the target along the camera's horizontal right direction, (cos yaw, 0, -sin yaw).
        // At yaw 0 and distance 10, a drag of 50 pixels to the right gives k = -1 and shifts the
        // target by -1 in x, so the model follows the pointer.
        const float s = std::sin(yaw);
        const float c = std::cos(yaw);
        const float k = -dx * distance * kPanPerPixel;
        target[0] += k * c;
        target[1] += dy * distance * kPanPerPixel;
        target[2] -= k * s;
        MarkBenchmarkGroupsDirtyForCamera();
    }
}

void AssetLibraryApp::HandleMouseWheel(const SDL_MouseWheelEvent& event)
{
    float x = event.mouse_x;
    float y = event.mouse_y;
    WindowToRenderCoordinates(x, y);
    // Asked first because the statistics may take the wheel themselves; the rail and the zoom see
    // only what is left.
    if (ScrollBenchmarkStats(x, y, event.y))
        return;
    const UiRect scrollBar = ThumbnailScrollBarRect();
    if (IsInThumbnailRail(x, y) || scrollBar.Contains(x, y)) {
        // One wheel step is half a card step, 75 pixels; turning the wheel up lowers the scroll
        // offset.
        SetThumbnailScroll(thumbnailScroll - kCardStep * event.y * 0.5f);
    } else if (IsInViewport(x, y)) {
        // The exponential makes steps multiply: one step in scales the distance by about 0.887,
        // and one step out brings it back exactly unless the limits were reached. Those limits
        // follow the model's size, so small and large models zoom alike.
        distance *= std::exp(-0.12f * event.y);
        distance = std::clamp(distance, 0.12f * modelExtent, 50.0f * modelExtent);
        MarkBenchmarkGroupsDirtyForCamera();
    }
}

void AssetLibraryApp::OpenUserAssetFolder()
{
    // Passing an error code selects the overloads that report file system errors through it and do
    // not throw them.
    std::error_code ignored;
    // Absolute, so that the opener can never read the argument as an option.
    const std::filesystem::path root = std::filesystem::absolute(UserAssetRoot(), ignored);
    std::filesystem::create_directories(root, ignored);
    const std::string rootText = root.string();

    // Told plainly: a bare "No such file or directory" does not say what to install.
    if (::FindTool("xdg-open").empty()) {
        status = "Could not open the asset folder: xdg-open is not installed (package xdg-utils)";
        return;
    }
    // The desktop's default handler, started directly (no shell sees the path) with the
    // folder as its only argument. Its output goes nowhere; its errors go to a memory file
    // rather than a pipe, so that a file manager it leaves running never blocks on them.
    const int errorFd = ::memfd_create("xdg-open-errors", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Without a memory file the child simply inherits this process's standard error. The duplicate
    // made here survives the exec, although the original descriptor is marked close-on-exec.
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    char program[] = "xdg-open";
    char* const arguments[] = {program, const_cast<char*>(rootText.c_str()), nullptr};
    pid_t child = -1;
    // posix_spawnp returns the error number directly and need not set errno, so the result itself
    // goes to strerror.
    const int error = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        if (errorFd >= 0)
            ::close(errorFd);
        status = FolderOpenFailure(rootText, std::string("xdg-open: ") + std::strerror(error));
        statusPath = rootText;
        return;
    }
    // From here the list owns the descriptor: ReapFolderOpeners closes it once the child has
    // ended, or CloseFolderOpeners does so earlier.
    folderOpeners.push_back({child, errorFd, rootText});
    status = "Asset folder: " + rootText;
    statusPath = rootText;
}

// Never blocks: WNOHANG makes waitpid return 0 for a child still running, which stays in the list.
// Returns true if at least one opener failed, in which case the status line holds the failure
// handled last.
bool AssetLibraryApp::ReapFolderOpeners()
{
    bool failed = false;
    const auto ended = [&](FolderOpener& opener) {
        int childStatus = 0;
        const pid_t done = ::waitpid(opener.pid, &childStatus, WNOHANG);
        // ECHILD means there is no such child left to wait for; the entry is dropped without a
        // failure, as its exit status is unknown. After another error, such as an interruption, it
        // is kept for the next call.
        if (done == 0 || (done < 0 && errno != ECHILD))
            return false;
        if (done == opener.pid && !(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0)) {
            // The errors must be read before CloseOpenerErrors below empties the file.
            status = FolderOpenFailure(opener.folder, FolderOpenerCause(childStatus, ReadOpenerErrors(opener.errorFd)));
            statusPath = opener.folder;
            failed = true;
        }
        CloseOpenerErrors(opener.errorFd);
        return true;
    };
    folderOpeners.erase(std::remove_if(folderOpeners.begin(), folderOpeners.end(), ended), folderOpeners.end());
    return failed;
}

// Releases the descriptors without waiting for the processes, so an opener that is still running
// cannot hold up the caller.
void AssetLibraryApp::CloseFolderOpeners()
{
    for (FolderOpener& opener : folderOpeners)
        CloseOpenerErrors(opener.errorFd);
    folderOpeners.clear();
}

// Returns true when the press is used up, which stops the caller from selecting a viewport or
// starting an orbit. Tests run from the most exclusive state to the least, and the first match
// wins.
bool AssetLibraryApp::HandleClick(float x, float y)
{
    if (viewportSelectionErrorVisible) {
        HandleNoticeDialogClick(x, y);
        return true;
    }
    if (deleteConfirmationVisible) {
        HandleDeleteDialogClick(x, y);
        return true;
    }
    // Takes the press without acting on it, so nothing can change the selection or start another
    // scan while the records may be replaced.
    if (DeleteProcessingActive() || scanInProgress.load() || scanResultReady.load() || folderChooser.Open())
        return true;

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const bool toolbarRow = InRange(y, 16.0f, 44.0f);
    if (InRange(x, 16.0f, 96.0f) && InRange(y, h - 33.0f, h - 5.0f)) {
        ShowAssetFolderDialog();
        return true;
    }
    if (SearchFieldRect().Contains(x, y)) {
        StartSearchInput();
        return true;
    }
    if (toolbarRow && InRange(x, 202.0f, 278.0f)) {
        Rescan();
        return true;
    }
    if (toolbarRow && InRange(x, 284.0f, 356.0f)) {
        OpenUserAssetFolder();
        return true;
    }

    if (HandleThumbnailScrollbarClick(x, y))
        return true;
    const UiRect deleteButton = DeleteButtonRect();
    if (deleteButton.x2 > deleteButton.x1 && deleteButton.Contains(x, y)) {
        RequestDeleteSelectedAsset();
        return true;
    }
    if (HandleFpsLimitClick(x, y) || HandleCinemaIntervalClick(x, y) || HandleViewportSliderClick(x, y) ||
        HandleBenchmarkClick(x, y))
        return true;

    if (toolbarRow) {
        // The right-hand buttons are measured from the right edge, so they move with it: at a
        // width of 1280 this one spans 652 to 764.
        if (InRange(x, w - 628.0f, w - 516.0f)) {
            StepCategory();
            return true;
        }
        if (InRange(x, w - 508.0f, w - 426.0f)) {
            viewMode = viewMode == ViewMode::Textured ? ViewMode::Solid
                       : viewMode == ViewMode::Solid  ? ViewMode::Wireframe
                                                      : ViewMode::Textured;
            return true;
        }
        if (InRange(x, w - 418.0f, w - 350.0f)) {
            FrameModel();
            return true;
        }
        if (InRange(x, w - 342.0f, w - 250.0f)) {
            SetCinemaEnabled(!cinemaCycle.Enabled());
            return true;
        }
        if (InRange(x, w - 242.0f, w - 154.0f)) {
            if (benchmarkSettings.enabled)
                benchmarkSettings.autoRotate = !benchmarkSettings.autoRotate;
            else
                autoRotate = !autoRotate;
            return true;
        }
        if (InRange(x, w - 146.0f, w - 76.0f)) {
            showGrid = !showGrid;
            return true;
        }
        if (InRange(x, w - 72.0f, w - 8.0f)) {
            showLighting = !showLighting;
            return true;
        }
    }

    // The level buttons act on the selected record, so they are tested only while the index points
    // at an existing one.
    if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < index.Records().size()) {
        const float selectorTop = LODSelectorTop();
        if (InRange(y, selectorTop, selectorTop + 30.0f)) {
            for (int option = 0; option < 8; ++option) {
                const UiRect button = LODOptionRect(option);
                if (!InRange(x, button.x1, button.x2))
                    continue;
                // Button 0 is the automatic choice and the others are shifted by one, so button 1
                // gives level value 0 and button 7 gives 6, matching the number keys.
                const AssetLODLevel level = option == 0 ? AssetLODLevel::Auto : static_cast<AssetLODLevel>(option - 1);
                requestedLOD = level;
                if (option == 0)
                    previousAutoLOD = AssetLODLevel::Auto;
                ForgetLODGenerationFailure();
                if (model.IsLoaded())
                    ApplySelectedLOD();
                status = "LOD selection: " + AssetLODLevelName(level);
                return true;
            }
        }
        const float actionTop = LODActionTop();
        if (InRange(y, actionTop, actionTop + 30.0f)) {
            // At a width of 1280 this is 932: the generate button spans 932 to 1077 and the
            // regenerate button 1083 to 1252.
            const float left = w - kInspectorWidth + 12.0f;
            if (InRange(x, left, left + 145.0f)) {
                RequestSelectedLOD(false);
                return true;
            }
            if (InRange(x, left + 151.0f, w - 28.0f)) {
                RequestSelectedLOD(true);
                return true;
            }
        }
    }

    if (IsInThumbnailRail(x, y)) {
        const AssetPreviewLayout layout = ComputeAssetPreviewLayout(width, height, kInspectorWidth);
        // With no scroll, a press 290 pixels below the top of the cards gives floor(290 / 150) =
        // 1. That card covers 150 to 292, so it is hit, while 295 falls in the gap below it and
        // selects nothing.
        const float card = std::floor((y - layout.Cards.y1 + thumbnailScroll) / kCardStep);
        // Checked while still a float, so a press above the first card (-1) or below the last is
        // rejected before the cast to an index.
        if (card >= 0.0f && card < static_cast<float>(filteredIndices.size())) {
            const float cardTop = layout.Cards.y1 + kCardStep * card - thumbnailScroll;
            if (InRange(x, layout.Cards.x1, layout.Cards.x1 + kCardWidth) && InRange(y, cardTop, cardTop + kCardHeight)) {
                SelectFiltered(static_cast<int>(card), AssetModelLoadingStage::LoadModels);
                return true;
            }
        }
    }
    return false;
}

// Ends gestures as a button release would, but for all buttons at once and without clicking in a
// dialog. Settings changed by an unfinished drag are kept and saved, not rolled back.
void AssetLibraryApp::CancelPointerGestures()
{
    const bool benchmarkDragWasActive = benchmarkSliderDragging || benchmarkSpacingDragging;
    leftButtonHeld = false;
    orbiting = false;
    panning = false;
    benchmarkSliderDragging = false;
    benchmarkSpacingDragging = false;
    fpsLimitSliderDragging = false;
    fpsLimitButtonRepeater.Release();
    cinemaIntervalSliderDragging = false;
    cinemaIntervalButtonRepeater.Release();
    viewportSliderDragging = false;
    thumbnailScrollbarDragging = false;
    SetOrbitMouseCapture(false);
    // A slider drag can leave the scene behind its settings and the workload paused, so work
    // resumes and the scene is rebuilt before the camera is framed on it.
    if (benchmarkDragWasActive && benchmarkSettings.enabled) {
        if (benchmarkWorkloadPaused)
            ResumeBenchmarkWorkload();
        RebuildBenchmarkScene();
        FrameBenchmark();
    }
    PersistFpsLimit();
    if (cinemaIntervalDirty) {
        PersistSession();
        cinemaIntervalDirty = false;
    }
}

} // namespace tarvik::asset_library_app
