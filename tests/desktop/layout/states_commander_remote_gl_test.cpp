// The Commander's left pane on a folder of an SFTP server that is not connected any more, also
// maximised: the delete question a server's pane asks (it has no trash, so F8 offers the
// permanent delete) above the free-space line that cannot read the server's figure. No network
// is touched: the connection's lookup fails at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudprompt.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

const std::string kRemoteFolder = "sftp://archivist@backup-server.northern-region.example.org:2222/srv/archive";

// The pane as a listing of the folder left it: one long file name under the parent link.
DIVazaduvudPanel& RemotePane(GLWindow& Window)
{
    DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
    DIVazaduvudPanel::PaneState& P = Panel.LeftPane;
    P.CurrentDirectory = kRemoteFolder;
    DIVazaduvudEntry Up;
    Up.Name = "..";
    Up.Path = "sftp://archivist@backup-server.northern-region.example.org:2222/srv";
    Up.bDirectory = Up.bParentLink = true;
    DIVazaduvudEntry File;
    File.Name = "quarterly-report-2026-final-reviewed.pdf";
    File.Path = kRemoteFolder + "/" + File.Name;
    File.SizeLabel = "2.4 MB";
    P.Entries = {Up, File};
    P.SelectedPath = File.Path;
    P.FreeSpaceText.clear();
    Panel.ApplyPaneFilter(P);
    Panel.RebuildPaneTable(DIVazaduvudPanel::PaneLeft);
    Panel.SetActivePane(DIVazaduvudPanel::PaneLeft, true);
    Panel.UpdatePaneLabels();
    return Panel;
}

const bool kRemoteDeleteState =
    layout_test::AddStateAndMaximized("Commander", "remote-delete-question", [](WindowProbe&, GLWindow& Window) {
        DIVazaduvudPanel& Panel = RemotePane(Window);
        Panel.BeginDeletePrompt(true);
        ASSERT_EQ(Panel.ActivePrompt, DIVazaduvudPromptMode::DeleteConfirm);
        ASSERT_FALSE(Panel.bActiveDeleteUsesTrash);
    });

} // namespace
