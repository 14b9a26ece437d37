#pragma once
// MediaBinWindow: the "Media Bin" application window. One GLMediaBinPanel over its whole
// content area, its status in the status bar (and the log), "Open..." answered with a file
// dialog in a window of its own. The window state carries the bin; an owner that keeps it in
// its project (the desktop) links to ProjectLink, and the bin then follows the project.
//
// The dialog's window is looked up by its id on every use, and the dialog finds this window
// the same way when a file is chosen: neither holds the other, so either may be closed first.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/glwindow.h"
#include "video/main_video_front.h"
#include "video/project_state_link.h"

class GLFileDialogPanel;
class GLMediaBinPanel;

class MediaBinWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Media Bin";
    static constexpr const char* kTitle = "Media Bin";
    static constexpr const char* kStateKey = "media_bin";
    static constexpr int kPanelKey = 1;
    // The list in the panel's project state.
    static constexpr const char* kProjectListKey = "assets";
    static constexpr int kDialogKey = 1;
    // The dialog's window: this base plus the bin window's own id, far above the ids the
    // desktop numbers its windows with.
    static constexpr std::uint64_t kDialogWindowIdBase = 0x7fe00000ull;

    using GLWindow::GLWindow;
    bool Init() override;
    void Destroy() override;
    void BackgroundTick() override;
    // A status text too long for the bar shows its first sentences that fit whole; one
    // sentence (a path) loses its middle, so a path keeps its file name.
    void Render(double DeltaX, double DeltaY) override;
    // A press raises this window after the widgets saw it: a double click that loaded a row
    // puts the video window back in front here.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void SerializeExtraState(nlohmann::json& State) const override;
    // While linked, only the owner's project decides the bin.
    void ApplyExtraState(const nlohmann::json& State) override;

    // Shows the file dialog (made on first use) at SeedPath, in front.
    void OpenFileDialog(const std::string& SeedPath);
    std::uint64_t DialogWindowId() const { return kDialogWindowIdBase + WindowID; }
    // The dialog while its window exists; null otherwise.
    GLFileDialogPanel* FindFileDialog() const;
    GLMediaBinPanel* GetPanel() const { return pPanel; }

    // The bin opens the "Video" window through it when a load finds that window closed.
    MainVideoFront VideoFront;
    // Set OnChanged to keep the bin in a project: handed over after every action that changed
    // it, and when the window closes.
    ProjectStateLink ProjectLink;

private:
    void FillWithPanel();
    void FitStatusBar();

    GLMediaBinPanel* pPanel = nullptr; // owned by the window's children
};
