// Moving a pane between directories: typed paths, Up, entering entries, audio-CD panes,
// copying a directory to the other pane, and the project auto-save a change asks for.
#include <gtest/gtest.h>

#include <memory>

#include "commander/cdda_device.h"
#include "core/app_base.h"
#include "panel_env.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;

namespace {

// Fixture with a nested directory, an image file and an application whose project saver only
// counts calls. Tests compare Saves before and after a move to tell a real change of directory
// from one that merely names the same place.
class nav : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The extra files must exist before MakeListed at the end, so that the first listing shows
        // them. That listing does not ask for a save, so Saves is still 0 when a test starts.
        fs::create_directories(Dir / "root/docs/inner");
        std::ofstream(Dir / "root/photo.JPG") << "jpg";
        // The panel reaches the application through the root widget; with this pointer null it
        // asks for no save at all.
        Root.pApp = &App;
        App.SetProjectSaver([this](std::string* Reason) {
            // Failing attempts count as well. The reason is written only on failure and only if
            // the caller passed somewhere to put it.
            ++Saves;
            if (!SaveFailure.empty() && Reason)
                *Reason = SaveFailure;
            return SaveFailure.empty();
        });
        MakeListed();
    }
    void TearDown() override
    {
        // The base tear-down destroys the panel while the application is still reachable. The
        // pointer is cleared afterwards because App, a member of this class, is destroyed before
        // the base class's Root.
        PanelTest::TearDown();
        Root.pApp = nullptr;
    }
    // Canonical throws for a path that does not exist, so tests of missing paths build them from
    // Dir instead. R(".") is the root directory itself, without a trailing "/.".
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    void Go(Pane::PaneID ID, const std::string& Path)
    {
        Panel->NavigateToPath(ID, Path, false, Pane::DirectoryNavigation::Default);
    }
    // Puts the list cursor on Path and activates it, as Enter does.
    void Activate(Pane::PaneID ID, const std::string& Path)
    {
        const std::vector<std::string> Rows = RowPaths(ID);
        const auto It = std::find(Rows.begin(), Rows.end(), Path);
        // Keeps the end iterator from being turned into a row index. A fatal assertion leaves only
        // this helper, and the calling test carries on.
        ASSERT_NE(It, Rows.end()) << Path;
        Panel->Pane(ID).pListView->SetSelectedIndex(int(It - Rows.begin()), true);
        Panel->ActivateSelectedEntry(ID);
    }

    AppBase App;
    int Saves = 0;
    // Empty makes the saver succeed; other text makes it fail with that text as the reason.
    std::string SaveFailure;
};

} // namespace

TEST_F(nav, UpSelectsTheDirectoryJustLeftAndStopsAtTheRoot)
{
    Go(Pane::PaneLeft, R("docs"));
    ASSERT_EQ(Panel->LeftPane.CurrentDirectory, R("docs"));
    Panel->NavigateUp(Pane::PaneLeft);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("."));
    // The pane's remembered path and the selected row of the list are separate state and have to
    // agree.
    EXPECT_EQ(Panel->LeftPane.SelectedPath, R("docs"));
    EXPECT_EQ(SelectedRowPath(Pane::PaneLeft), R("docs"));

    Go(Pane::PaneLeft, "/");
    ASSERT_EQ(Panel->LeftPane.CurrentDirectory, "/");
    // Counted after arriving at "/", since that move asks for a save of its own. Up from there
    // must be fully silent: no move, no save, no status.
    const int SavesBefore = Saves;
    const size_t StatusesBefore = Statuses.size();
    Panel->NavigateUp(Pane::PaneLeft);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, "/");
    EXPECT_EQ(Saves, SavesBefore);
    EXPECT_EQ(Statuses.size(), StatusesBefore);
}

TEST_F(nav, ATypedFilePathOpensItsDirectoryWithTheFileSelected)
{
    Go(Pane::PaneRight, R("docs"));
    GLTextInput* Input = Panel->RightPane.pPathInput;
    // Blanks around the path are dropped and ".." is resolved, so this names root/beta.txt. A file
    // cannot be listed, so its directory opens and the file becomes the selection.
    Input->SetText("  " + (Dir / "root/docs/../beta.txt") + " ", false);
    Panel->ApplyPathInput(Pane::PaneRight);
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, R("."));
    EXPECT_EQ(Panel->RightPane.SelectedPath, R("beta.txt"));
    EXPECT_EQ(SelectedRowPath(Pane::PaneRight), R("beta.txt"));
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
    // Relative to the pane's directory.
    Input->SetText("docs/inner", false);
    Panel->ApplyPathInput(Pane::PaneRight);
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, R("docs/inner"));
}

TEST_F(nav, TheSameDirectoryKeepsMarksAndDoesNotSave)
{
    // Settles the pane in the root directory before the count is taken, whatever it showed at
    // first.
    Go(Pane::PaneLeft, R("."));
    const int SavesBefore = Saves;
    Panel->LeftPane.MarkedPaths = {R("beta.txt")};
    Go(Pane::PaneLeft, R("."));
    // The same directory in another spelling: the comparison works on the resolved path, not on
    // the typed text.
    Go(Pane::PaneLeft, Dir / "root/docs/..");
    EXPECT_EQ(Saves, SavesBefore);
    EXPECT_EQ(Panel->LeftPane.MarkedPaths, std::set<std::string>{R("beta.txt")});

    Go(Pane::PaneLeft, R("docs"));
    EXPECT_EQ(Saves, SavesBefore + 1);
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());

    // A preserving move keeps the marks (those the new directory lists) and still saves.
    Panel->LeftPane.MarkedPaths = {R("beta.txt"), R("docs/inner")};
    Panel->NavigateToPath(Pane::PaneLeft, R("."), true, Pane::DirectoryNavigation::Default);
    EXPECT_EQ(Saves, SavesBefore + 2);
    EXPECT_EQ(Panel->LeftPane.MarkedPaths, std::set<std::string>{R("beta.txt")});
}

TEST_F(nav, AFailingSaveIsReportedWithItsText)
{
    // The save comes after the move and cannot undo it: the pane stays in docs and only the status
    // tells of the failure.
    SaveFailure = "The disk is full.";
    Go(Pane::PaneLeft, R("docs"));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("docs"));
    EXPECT_EQ(Panel->StatusText, "Autosave failed: The disk is full.");

    // Without a saver the application says so.
    App.SetProjectSaver(nullptr);
    Go(Pane::PaneLeft, R("."));
    EXPECT_EQ(Panel->StatusText, "Autosave failed: No project is open.");

    // Without an application nothing is asked and nothing reported.
    Root.pApp = nullptr;
    // Clears the previous failure text, which would otherwise still be there and hide that nothing
    // new was reported.
    Panel->StatusText.clear();
    Go(Pane::PaneLeft, R("docs"));
    EXPECT_EQ(Panel->StatusText, "");
}

TEST_F(nav, BadTypedPathsLeaveThePaneAsItWas)
{
    Go(Pane::PaneLeft, R("docs"));
    Panel->LeftPane.MarkedPaths = {R("docs/inner")};
    const int SavesBefore = Saves;
    // Longer than Linux accepts for a path, so the lookup itself fails with an error. The panel
    // must report it like any missing path and not throw.
    const std::string Long(5000, 'x');
    const struct
    {
        std::string Typed;
        std::string Status; // "" : no status at all
    } Cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"cdda://", "CDDA path is missing a device."},
        {" cdda:// ", "CDDA path is missing a device."},
        {(Dir / "root/missing"), "Path does not exist: " + (Dir / "root/missing")},
        {"  nope/deeper  ", "Path does not exist: nope/deeper"},
        {"/" + Long, "Path does not exist: /" + Long},
    };
    for (const auto& Case : Cases) {
        Statuses.clear();
        Go(Pane::PaneLeft, Case.Typed);
        // Shortened because one of the paths has 5001 characters.
        SCOPED_TRACE(Case.Typed.substr(0, 40));
        if (Case.Status.empty())
            EXPECT_TRUE(Statuses.empty());
        else
            EXPECT_EQ(Statuses, std::vector<std::string>{Case.Status});
        EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("docs"));
        // Each case must leave the mark on docs/inner alone, as a failed move is no move.
        EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), 1u);
    }
    EXPECT_EQ(Saves, SavesBefore);
}

TEST_F(nav, AudioCdPanesNameTheirDriveAndGoUpToDev)
{
    CddaInstallMemoryDrive("/dev/fake-cd", std::make_shared<CddaMemoryDrive>(CddaMemoryDrive::AudioDisc({750, 1500})));
    // A path to a track opens its drive: the track part is dropped from the pane's directory, and
    // the move counts as one save.
    Go(Pane::PaneLeft, "cdda:///dev/fake-cd/track2");
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, "cdda:///dev/fake-cd");
    EXPECT_EQ(Saves, 1);
    ASSERT_FALSE(Panel->LeftPane.VisibleEntries.empty());
    // A copy, so the expected name and size do not depend on what activation does to the pane's
    // list.
    const DIVazaduvudEntry Track = Panel->LeftPane.VisibleEntries.back();
    Panel->LeftPane.pListView->SetSelectedIndex(int(Panel->LeftPane.VisibleEntries.size()) - 1, false);
    Panel->ActivateSelectedEntry(Pane::PaneLeft);
    EXPECT_EQ(Panel->StatusText, "Audio CD track: " + Track.Name + " | " + Track.SizeLabel);

    // The same drive again is no change.
    Go(Pane::PaneLeft, "cdda:///dev/fake-cd");
    EXPECT_EQ(Saves, 1);

    Panel->NavigateUp(Pane::PaneLeft);
    // Up from a disc leaves the cdda scheme and lands in the real directory that holds the device.
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Canonical("/dev"));
    // The drive was registered through a free function, outside the fixture, so the test takes it
    // out itself.
    CddaInstallMemoryDrive("/dev/fake-cd", nullptr);
}

TEST_F(nav, ActivatingEntriesEntersOpensImagesOrReportsFiles)
{
    std::vector<std::string> Images;
    Panel->SignalOpenImageRequested.connect([&](const std::string& Path) { Images.push_back(Path); });
    Go(Pane::PaneLeft, R("."));
    // The upper-case extension shows that images are recognised whatever the case of their suffix.
    Activate(Pane::PaneLeft, R("photo.JPG"));
    EXPECT_EQ(Images, std::vector<std::string>{R("photo.JPG")});
    EXPECT_EQ(Panel->StatusText, "Opening image viewer: " + R("photo.JPG"));

    Activate(Pane::PaneLeft, R("beta.txt"));
    EXPECT_EQ(Panel->StatusText, "Selected file: " + R("beta.txt"));
    // Still one request: a text file is reported in the status and never sent to the image viewer.
    EXPECT_EQ(Images.size(), 1u);

    Activate(Pane::PaneLeft, R("docs"));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("docs"));
    // Entering selects the first row: the parent link.
    ASSERT_FALSE(Panel->LeftPane.VisibleEntries.empty());
    EXPECT_TRUE(Panel->LeftPane.VisibleEntries.front().bParentLink);
    EXPECT_EQ(Panel->LeftPane.pListView->SelectedIndex, 0);
    // Activating the parent link acts like Up, including the selection of the directory just left.
    Panel->ActivateSelectedEntry(Pane::PaneLeft);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("."));
    EXPECT_EQ(Panel->LeftPane.SelectedPath, R("docs"));
}

TEST_F(nav, CopyingADirectoryToTheOtherPane)
{
    Go(Pane::PaneLeft, R("docs/inner"));
    // A mark in the receiving pane, which must be gone afterwards: the copy is an ordinary move
    // there and does not preserve marks.
    Panel->RightPane.MarkedPaths = {R("beta.txt")};
    Panel->CopyCurrentDirectoryToOtherPane(Pane::PaneLeft);
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, R("docs/inner"));
    EXPECT_TRUE(Panel->RightPane.MarkedPaths.empty());
    // The receiving pane becomes active, although the command was given for the left one, which
    // keeps its directory.
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, R("docs/inner"));
}
