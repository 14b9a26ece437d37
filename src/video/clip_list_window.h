#pragma once
// ClipListWindow: a top-level window that hosts one GLClipControlPanel over its whole content
// area, shows the panel's status in the status bar and keeps the clip list with the window in
// the window-state file (the panel's own state, project keys included).

#include "ui/glwindow.h"

class GLClipControlPanel;

class ClipListWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Clip List";
    static constexpr const char* kTitle = "Clip List";
    static constexpr const char* kStateKey = "clip_list";
    static constexpr int kPanelKey = 1;

    using GLWindow::GLWindow;
    bool Init() override;
    void SerializeExtraState(nlohmann::json& State) const override;
    void ApplyExtraState(const nlohmann::json& State) override;

    GLClipControlPanel* GetPanel() const { return pPanel; }

private:
    GLClipControlPanel* pPanel = nullptr; // owned by the window's children
};
