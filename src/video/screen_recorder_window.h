#pragma once
// ScreenRecorderWindow: a top-level window holding the screen recorder's audio panel over its
// whole content area; the panel's reports go to the status bar.

#include "ui/glwindow.h"

class GLAudioControlPanel;

class ScreenRecorderWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Screen Recorder";
    static constexpr const char* kTitle = "Screen Recorder";
    static constexpr int kPanelKey = 1;

    using GLWindow::GLWindow;
    bool Init() override;

    GLAudioControlPanel* GetPanel() const { return pPanel; }

private:
    GLAudioControlPanel* pPanel = nullptr; // owned by the window's children
};
