#pragma once
// JobsWindow: a top-level window holding the jobs panel over its whole content area, with the
// panel's summary in the status bar. While shown it keeps the panel polling although nothing
// else happens: each turn asks the frame loop for the next one within the panel's interval,
// and a refresh that changed a row redraws the window.

#include <cstdint>

#include "ui/glwindow.h"

class GLJobsPanel;

class JobsWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Jobs";
    static constexpr const char* kTitle = "Jobs";
    static constexpr int kPanelKey = 1;

    using GLWindow::GLWindow;
    bool Init() override;
    void BackgroundTick() override;

    GLJobsPanel* GetPanel() const { return pPanel; }

private:
    GLJobsPanel* pPanel = nullptr; // owned by the window's children
    std::uint64_t ShownRevision = 0;
};
