// The File Browser's rename as a person does it: tarvik_desktop --windows "File Browser" on a
// private 1280 x 800 Xvfb over a sandboxed HOME holding one file. A click on its row, a click
// on "Rename", Ctrl+A and a new name holding spaces typed without clicking into the field,
// then the dialog's "Rename": the file has exactly the typed name. The keys go to the field
// alone; the "Rename" button clicked before does not take the spaces (which would fill the
// field with the old name again).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "commander/divazaduvudlistview.h"
#include "desktop_run.h"
#include "files/file_browser_window.h"
#include "files/glfilesystembrowser.h"
#include "poll_until.h"
#include "temp_dir.h"
#include "ui/glpanel.h"
#include "widgets/glbutton.h"
#include "window_probe.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik_test::ReadFile;

constexpr int kRenameScreenW = 1280, kRenameScreenH = 800;

struct RenameSpots
{
    bool bOk = false;
    tarvik_test::PixelBox FirstRow, RenameButton, DialogRename;
};

// Where the first row, the "Rename" button and the dialog's "Rename" lie, measured in process
// on the same screen; the desktop opens the window there too.
RenameSpots MeasureRenameSpots()
{
    RenameSpots Out;
    tarvik_test::WindowProbe Probe(kRenameScreenW, kRenameScreenH);
    auto* Window = dynamic_cast<FileBrowserWindow*>(Probe.Open(FileBrowserWindow::kRegistryName));
    GLFileSystemBrowser* Browser = Window ? Window->GetBrowser() : nullptr;
    if (!Probe.Ok() || !Browser || !Browser->pList || !Browser->pRenameButton || !Browser->pRenameOverlay ||
        !Browser->pRenameDialogConfirmButton)
        return Out;
    Probe.Draw();
    DIVazaduvudListView::RowData Row;
    Row.NameText = "row";
    Row.PathText = "/row";
    Browser->pList->SetRows({Row});
    Probe.Draw();
    const DIVazaduvudListView& List = *Browser->pList;
    const tarvik_test::PixelBox ListBox = tarvik_test::ChildPixels(List, kRenameScreenW, kRenameScreenH);
    // The first row: the pixel rows the list maps to row 0.
    for (int Y = ListBox.Top; Y < ListBox.Bottom; ++Y) {
        const double NdcY = 1.0 - 2.0 * (Y + 0.5) / kRenameScreenH;
        const double NdcX = 2.0 * (ListBox.Left + 40 + 0.5) / kRenameScreenW - 1.0;
        if (List.RowIndexFromMouse(NdcX, NdcY) == 0) {
            if (Out.FirstRow.Right > ListBox.Right)
                Out.FirstRow = {ListBox.Left + 10, Y, ListBox.Left + 70, Y + 1};
            Out.FirstRow.Bottom = Y + 1;
        }
    }
    Out.RenameButton = tarvik_test::ChildPixels(*Browser->pRenameButton, kRenameScreenW, kRenameScreenH);
    Browser->pRenameOverlay->bVisible = Browser->pRenameOverlay->bActive = true;
    Probe.Draw();
    Out.DialogRename = tarvik_test::ChildPixels(*Browser->pRenameDialogConfirmButton, kRenameScreenW, kRenameScreenH);
    Out.bOk = Out.FirstRow.Right <= ListBox.Right && Out.RenameButton.Right > Out.RenameButton.Left &&
              Out.DialogRename.Right > Out.DialogRename.Left;
    return Out;
}

class file_browser_rename : public tarvik_test::DesktopTest
{
protected:
    file_browser_rename() : DesktopTest("file-browser-rename") {}
};

TEST_F(file_browser_rename, ANameTypedWithSpacesIsTheNewName)
{
    const RenameSpots Spots = MeasureRenameSpots();
    ASSERT_TRUE(Spots.bOk) << "the browser's list and buttons were not measured";
    const fs::path Home = fs::path(Dir.Path()) / "home";
    std::ofstream(Home / "#hash.mp3") << "tune";
    const auto Run = StartDesktop(tarvik_test::WindowsArgs("File Browser", kRenameScreenW, kRenameScreenH));
    ASSERT_TRUE(Run->WaitFor("first frame after")) << Run->Output();
    ASSERT_TRUE(Run->WaitFor("(1 entries, filter *).")) << Run->Output();
    const tarvik_test::DesktopWindow Window(Run->WaitForWindowId(), Dir);
    ASSERT_TRUE(Window.Ok());
    std::this_thread::sleep_for(500ms);

    ASSERT_TRUE(Window.Click(Spots.FirstRow.CentreX(), Spots.FirstRow.CentreY()));
    ASSERT_TRUE(Run->WaitFor("Selected: " + fs::canonical(Home / "#hash.mp3").string(), 20s)) << Run->Output();
    ASSERT_TRUE(Window.Click(Spots.RenameButton.CentreX(), Spots.RenameButton.CentreY()));
    ASSERT_TRUE(Run->WaitFor("Enter a new name and press Rename.", 20s)) << Run->Output();
    ASSERT_TRUE(Window.Key("ctrl+a"));
    ASSERT_TRUE(Window.Type("my tune.mp3", 60));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(Window.Click(Spots.DialogRename.CentreX(), Spots.DialogRename.CentreY()));
    ASSERT_TRUE(Run->WaitFor("Renamed to: ", 20s)) << Run->Output();
    EXPECT_TRUE(tarvik_test::PollUntil([&] { return fs::exists(Home / "my tune.mp3"); })) << Run->Output();
    EXPECT_FALSE(fs::exists(Home / "#hash.mp3"));
    EXPECT_EQ(Run->CountInOutput("Enter a new name and press Rename."), 1u) << "the dialog was opened again";
    for (const auto& Entry : fs::directory_iterator(Home))
        EXPECT_EQ(Entry.path().filename(), "my tune.mp3");
    EXPECT_EQ(Run->Stop(), 0);
}

} // namespace
