#pragma once
// ClipListWindow: a top-level window that hosts one GLClipControlPanel over its whole content
// area and shows the panel's status in the status bar. The window state carries the panel's
// own state, clips included; an owner that keeps the clips in its project (the desktop) links
// to ProjectLink, and the clips then follow the project, not the window state. A Load with the
// video window closed opens it (VideoFront), as the Media Bin does.

#include "ui/glwindow.h"
#include "video/main_video_front.h"
#include "video/project_state_link.h"

class GLClipControlPanel;

class ClipListWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Clip List";
    static constexpr const char* kTitle = "Clip List";
    static constexpr const char* kStateKey = "clip_list";
    static constexpr int kPanelKey = 1;
    // The list in the panel's project state.
    static constexpr const char* kProjectListKey = "clips";

    using GLWindow::GLWindow;
    bool Init() override;
    // A linked owner is handed the clips once more before the window goes.
    void Destroy() override;
    // The panel's labels read the video window's source, range and time: compared every turn,
    // so they follow it without input (and cost nothing while it holds still).
    void BackgroundTick() override;
    // A press raises this window after the widgets saw it: a Load that opened the video
    // window puts it back in front here.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void SerializeExtraState(nlohmann::json& State) const override;
    // While linked, only the owner's project decides the clips.
    void ApplyExtraState(const nlohmann::json& State) override;

    GLClipControlPanel* GetPanel() const { return pPanel; }

    // A Load that finds the "Video" window closed opens it through this.
    MainVideoFront VideoFront;

    // Set OnChanged to keep the clips in a project: handed over after every action that
    // changed them, and when the window closes.
    ProjectStateLink ProjectLink;

private:
    GLClipControlPanel* pPanel = nullptr; // owned by the window's children
};
