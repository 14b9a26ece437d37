#pragma once
// CommanderWindow: the top-level window of the file manager. It hosts one
// DIVazaduvudPanel over its whole content area, shows the panel's status in its status bar
// and hands the image-viewer and edit requests to the desktop's default application (a
// failure shows in the status bar). The panel's panes are kept in the window's own keys of
// the window-state file.

#include "services/file_opener.h"
#include "ui/glwindow.h"

class DIVazaduvudPanel;

class CommanderWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Commander";
    static constexpr const char* kTitle = "Commander";
    static constexpr int kPanelKey = 1;

    using GLWindow::GLWindow;
    // False when the panel cannot build its tree.
    bool Init() override;

    DIVazaduvudPanel* GetPanel() const { return pPanel; }
    // The panel's own state (both panes) under kPanelStateKey.
    void SerializeExtraState(nlohmann::json& State) const override;
    void ApplyExtraState(const nlohmann::json& State) override;
    static constexpr const char* kPanelStateKey = "commander_panel";
    // Reaps the openers that ended, showing a failure one reported.
    void BackgroundTick() override;

private:
    void OpenFile(const std::string& Path);

    DIVazaduvudPanel* pPanel = nullptr; // owned by the window's children
    FileOpener Opener;
};
