#pragma once
// GLViewportWindow: the "Viewport" window, a GLViewport filling the content area with ground
// and air units on, a status bar and an "Open..." button. The file dialog's choice goes to
// OpenPath: ".obj" loads as an OBJ model, shown as a new window shows it; ".smf", ".sd7" and
// ".sdz" are prepared on a job and uploaded on the main thread (a result arriving after the
// window closed, or after another file was chosen, is dropped).

#include <cstdint>
#include <memory>
#include <string>

#include "spring/springmap_renderer.h"
#include "ui/glwindow.h"

class GLButton;
class GLFileDialogPanel;
class GLViewport;

class GLViewportWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Viewport";
    static constexpr int kViewportKey = 1;
    static constexpr int kOpenButtonKey = 2;
    static constexpr int kDialogKey = 1;
    // The Open dialog's size as it first opens, centred: room for the table's 22 px rows to
    // show a long model name's start, the part where it differs from its neighbours and its end.
    static constexpr double kDialogWidthPx = 960.0;
    static constexpr double kDialogHeightPx = 600.0;
    static constexpr std::uint64_t kDialogWindowIdBase = 0x7fe00000ull;

    GLViewportWindow() = default;
    explicit GLViewportWindow(std::uint64_t inWindowID) : GLWindow(inWindowID) {}

    bool Init() override;
    // The lifetime token goes false first: a map job still running drops its result.
    void Destroy() override;

    // Loads a chosen file by its extension; false for what is neither an OBJ model nor a map
    // (reported in the status bar). A map load returns true once its job is queued.
    bool OpenPath(const std::string& Path);
    // The main-thread half of a map load: uploads the prepared map and reports.
    void FinishMapLoad(const std::string& Path, SpringMapRenderer::PreparedMap&& Prepared);
    void OpenFileDialog();

    GLViewport* Viewport() const { return pViewport; }
    const std::string& StatusText() const { return LastStatus; }
    std::uint64_t DialogWindowId() const { return kDialogWindowIdBase + WindowID; }

private:
    void Report(const std::string& Text);
    GLFileDialogPanel* FindFileDialog() const;

    GLViewport* pViewport = nullptr;
    GLButton* pOpenButton = nullptr;
    std::string LastStatus;
    // Counts the files chosen; a map job's result applies only while it is the latest.
    std::uint64_t OpenSerial = 0;
    std::shared_ptr<bool> LifetimeToken = std::make_shared<bool>(true);
};
