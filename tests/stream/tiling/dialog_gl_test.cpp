// The file dialog of the tile menu: its window is made once and reused, a choice goes to the
// tile it was opened for and titles it, a cancel forgets that tile so that a later choice goes
// to the menu's tile, a file that does not decode is reported, and the dialog's window, which
// outlives the tiling window, finds nothing to call once the tiling window is destroyed (run
// under AddressSanitizer this is where a kept pointer would show).
#include <string>

#include <gtest/gtest.h>

#include "files/glfiledialogpanel.h"
#include "tiling_host.h"

namespace {

using tiling_test::TilingHost;
using Window = GLPreviewTilingWindow;

class dialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-tiling-dialog");
        ASSERT_TRUE(tiling_test::MakeTestClip(Clip()));
        tarvik_test::WriteFile(*Files / "notes.txt", "not a video\n");
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }
    static std::string Clip() { return *Files / "clip.mkv"; }

    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    GLVideoPane* Tile(int Index) const { return Host.Window->GetPreviewPanes().at(size_t(Index)); }
    // The menu on the tile, then "File > Open...".
    void OpenFor(int Index)
    {
        Host.Window->OpenPreviewContextMenu(Tile(Index), 0.0, 0.0);
        Host.Window->HandlePreviewContextMenuItem(Window::kMenuOpenFileID);
    }
    GLWindow* DialogWindow() const { return Host.App.GetWindow(Window::kPreviewFileDialogWindowID); }
    GLFileDialogPanel* Panel() const
    {
        GLWindow* Dialog = DialogWindow();
        return Dialog ? dynamic_cast<GLFileDialogPanel*>(Dialog->GetChild(Window::kPreviewFileDialogPanelKey)) : nullptr;
    }
    std::string Status() const { return Host.Window->GetStatusText(); }

    static tarvik_test::TempDir* Files;
    TilingHost Host;
};

tarvik_test::TempDir* dialog::Files = nullptr;

} // namespace

TEST_F(dialog, MadeOnceAndChoiceGoesToItsTile)
{
    EXPECT_EQ(DialogWindow(), nullptr);
    OpenFor(0);
    GLWindow* First = DialogWindow();
    ASSERT_NE(First, nullptr);
    GLFileDialogPanel* FirstPanel = Panel();
    ASSERT_NE(FirstPanel, nullptr);
    EXPECT_EQ(FirstPanel->ChildWindowID, Window::kPreviewFileDialogPanelID);
    EXPECT_EQ(First->sTitleBarText, "Open Preview Video");
    EXPECT_TRUE(First->bVisible);
    EXPECT_EQ(Status(), "Choose a video file for Preview A");
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), Tile(0));

    OpenFor(1);
    EXPECT_EQ(DialogWindow(), First);
    EXPECT_EQ(Panel(), FirstPanel);
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), Tile(1));

    FirstPanel->SignalFileChosen.emit(Clip());
    EXPECT_EQ(Tile(1)->LoadedFilePath(), Clip());
    EXPECT_TRUE(Tile(0)->LoadedFilePath().empty());
    EXPECT_EQ(Tile(1)->Title, "Preview B: clip.mkv");
    EXPECT_EQ(Status(), "Loaded clip.mkv into Preview B: clip.mkv");
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), nullptr);
    Host.Draw("tiling_dialog_chosen");

    // The dialog reopens at the tile's file; its status goes to its own window.
    OpenFor(1);
    EXPECT_EQ(FirstPanel->GetSelectedPath(), GLFileDialogPanel::CanonicalizePath(Clip()));
    FirstPanel->SignalStatusChanged.emit("dialog status");
    EXPECT_EQ(First->sStatusBarText, "dialog status");
    EXPECT_EQ(Status(), "Choose a video file for Preview B: clip.mkv");
}

TEST_F(dialog, CancelForgetsTheTileAndLaterChoiceGoesToTheMenuTile)
{
    OpenFor(0);
    Panel()->SignalCancelled.emit();
    EXPECT_EQ(Status(), "Preview file open cancelled");
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), nullptr);
    EXPECT_TRUE(Tile(0)->LoadedFilePath().empty());

    Host.Window->OpenPreviewContextMenu(Tile(2), 0.0, 0.0);
    Panel()->SignalFileChosen.emit(Clip());
    EXPECT_EQ(Tile(2)->LoadedFilePath(), Clip());
    EXPECT_TRUE(Tile(0)->LoadedFilePath().empty());
    EXPECT_EQ(Status(), "Loaded clip.mkv into Preview C: clip.mkv");
}

TEST_F(dialog, FileThatDoesNotDecodeIsReported)
{
    OpenFor(0);
    Panel()->SignalFileChosen.emit(Clip());
    ASSERT_EQ(Tile(0)->LoadedFilePath(), Clip());
    for (const std::string& Bad : {std::string(*Files / "notes.txt"), std::string(*Files / "missing.mkv")}) {
        OpenFor(0);
        Panel()->SignalFileChosen.emit(Bad);
        EXPECT_EQ(Status(), "Could not load preview video: " + Bad);
        EXPECT_EQ(Tile(0)->LoadedFilePath(), Clip()) << "the tile keeps its file";
        EXPECT_EQ(Tile(0)->Title, "Preview A: clip.mkv");
    }
    // An empty choice only forgets the waiting tile.
    OpenFor(1);
    Panel()->SignalFileChosen.emit("");
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), nullptr);
    EXPECT_EQ(Status(), "Choose a video file for Preview B");
}

TEST_F(dialog, SlotsFindNothingOnceTheWindowIsDestroyed)
{
    OpenFor(0);
    GLFileDialogPanel* Kept = Panel();
    ASSERT_NE(Kept, nullptr);
    ASSERT_TRUE(Host.App.DestroyWindow(TilingHost::kWindowId));
    Host.Window = nullptr;
    ASSERT_EQ(Host.App.GetWindow(TilingHost::kWindowId), nullptr);

    // The dialog lives on with the application and still works for itself.
    ASSERT_EQ(Panel(), Kept);
    Kept->SignalFileChosen.emit(Clip());
    Kept->SignalCancelled.emit();
    Kept->SignalStatusChanged.emit("still here");
    EXPECT_EQ(DialogWindow()->sStatusBarText, "still here");
}
