#pragma once
// FileBrowserWindow: a top-level window that hosts one GLFileSystemBrowser (plain browsing)
// over its whole content area, shows its status in the status bar and keeps the browser's
// directory, filter, sort and favourites in its own keys of the window-state file. A file
// activated in it (double click, Enter) goes to the desktop's default application; a failure
// shows in the status bar.

#include "services/file_opener.h"
#include "ui/glwindow.h"

class GLFileSystemBrowser;

class FileBrowserWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "File Browser";
    static constexpr const char* kTitle = "File Browser";
    static constexpr const char* kStateKey = "file_browser";
    static constexpr int kBrowserKey = 1;

    using GLWindow::GLWindow;
    bool Init() override;
    void SerializeExtraState(nlohmann::json& State) const override;
    void ApplyExtraState(const nlohmann::json& State) override;
    // Reaps the openers that ended, showing a failure one reported.
    void BackgroundTick() override;
    // A status text too long for the bar loses its middle, so a path keeps its file name.
    void Render(double DeltaX, double DeltaY) override;

    GLFileSystemBrowser* GetBrowser() const { return pBrowser; }

private:
    GLFileSystemBrowser* pBrowser = nullptr; // owned by the window's children
    FileOpener Opener;
};
