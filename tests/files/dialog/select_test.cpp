// Choosing: by mode, Shift-ranges and what survives navigation, the order of the choice's
// signals and the hidden window; navigating: Up, typed locations, OpenAtPath.
#include <set>

#include <gtest/gtest.h>

#include "dialog_env.h"
#include "widgets/glbutton.h"

using namespace file_dialog_test;

// Builds a small folder tree on disk, points a dialog at it and checks the paths it returns and
// the signals it emits against exact lists. The fixture puts folders f, g and sub beside files x1
// to x3 in m; listed folders first, they give the row numbers the tests rely on. A test calls Make
// for a panel, attaches a DialogLog, acts through rows, buttons or Access, then takes the log and
// compares it. Events caused by preparation have to be taken out first, or they turn up in the
// next comparison.
class ChooseTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fs::create_directories(Dir / "m/f");
        fs::create_directories(Dir / "m/g");
        fs::create_directories(Dir / "m/sub");
        for (const char* Name : {"x1", "x2", "x3"})
            Touch(std::string(Dir / "m") + "/" + Name, 1);
        for (const char* Name : {"s1", "s2", "s3", "s4", "s5", "s6"})
            Touch(std::string(Dir / "m/sub") + "/" + Name, 1);
        // Expected paths are built from M as plain strings, so it is resolved here: with a temp
        // directory behind a symbolic link, the same file would otherwise have two spellings.
        M = fs::canonical(Dir / "m").string();
    }
    // Child 2 of the dialog holds the buttons; the keys used below are 0 Root, 1 Home, 2 Up, 4
    // Open or Save and 5 cancel. Both casts are unchecked, so a change to the child keys breaks
    // this helper without a compile error.
    GLButton* Button(int Key) { return static_cast<GLButton*>(static_cast<GLPanel*>(Dialog->GetChild(2))->GetChild(Key)); }
    std::string M;
};

class select : public ChooseTest
{
};
class navigate : public ChooseTest
{
};

TEST_F(select, ShiftRangeChoosesItsFilesInRowOrder)
{
    GLFileDialogPanel& D = Make();
    D.SetSelectionMode(GLFileDialogPanel::OpenMultipleFiles);
    D.OpenAtPath(M);
    EXPECT_EQ(Names(), (std::vector<std::string>{"f", "g", "sub", "x1", "x2", "x3"}));
    DialogLog Log(D);
    // The range runs from row 2 (sub) to row 5 (x3). The folder in it is dropped, which leaves x1,
    // x2 and x3 in row order.
    ClickRow(Row("sub"));
    ShiftClickRow(Row("x3"));
    Log.Take();
    // The host sees the window still shown while the signals run, hidden afterwards.
    std::vector<bool> Shown;
    // Three files are chosen but Shown ends with two entries: this signal fires once, with the
    // first path, and the status signal fires once after it.
    D.SignalFileChosen.connect([&](const std::string&) { Shown.push_back(Host.bVisible); });
    D.SignalStatusChanged.connect([&](const std::string&) { Shown.push_back(Host.bVisible); });
    Button(4)->EventMouseClick(0, 0, 0);
    EXPECT_EQ(Log.Chosen, (std::vector<std::string>{M + "/x1", M + "/x2", M + "/x3"}));
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"files 3", "file " + M + "/x1", "status Selected 3 file(s)."}));
    EXPECT_EQ(Shown, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Host.bVisible);

    // A range of folders only: the selected row, then the location field.
    Host.bVisible = true;
    ClickRow(Row("f"));
    ShiftClickRow(Row("g"));
    EXPECT_TRUE(D.GetSelectedFilePaths().empty());
    Access::Open(D);
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"status Folder: " + M + "/f", "status Folder: " + M + "/g",
                                                    "status Select one or more files to open."}));
    // With no file among the rows, the location text decides: it is trimmed and resolved against
    // the current directory, so " x2 " gives M/x2. A folder there, as in the next step, yields
    // nothing in a file mode.
    Access::Location(D)->SetText(" x2 ", false);
    EXPECT_EQ(D.GetSelectedFilePaths(), (std::vector<std::string>{M + "/x2"}));
    Access::Location(D)->SetText(M + "/g", false);
    EXPECT_TRUE(D.GetSelectedFilePaths().empty());
}

TEST_F(select, RangeOfAnotherDirectoryIsNotChosen)
{
    GLFileDialogPanel& D = Make();
    D.SetSelectionMode(GLFileDialogPanel::OpenMultipleFiles);
    // sub holds s1 to s6 in rows 0 to 5, so s2 to s5 is the range of rows 1 to 4.
    D.OpenAtPath(M + "/sub");
    ClickRow(Row("s2"));
    ShiftClickRow(Row("s5"));
    // Listing the same directory again keeps the range.
    D.RefreshDirectoryListing();
    EXPECT_EQ(D.GetSelectedFilePaths(),
              (std::vector<std::string>{M + "/sub/s2", M + "/sub/s3", M + "/sub/s4", M + "/sub/s5"}));

    DialogLog Log(D);
    Button(2)->EventMouseClick(0, 0, 0); // Up: rows 1 to 4 now hold g, sub, x1, x2
    EXPECT_EQ(D.GetCurrentDirectory(), M);
    // The range is held as row numbers, so it has to go with the directory it was made in. Kept
    // after Up, rows 1 to 4 would offer x1 and x2, which nobody selected.
    EXPECT_FALSE(Access::Table(D)->bHasCellSelection);
    Log.Take();
    Button(4)->EventMouseClick(0, 0, 0);
    EXPECT_TRUE(Log.Chosen.empty());
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"status Select one or more files to open."}));
    EXPECT_TRUE(Host.bVisible);
}

TEST_F(select, SingleFileAndFolderRules)
{
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(M);
    DialogLog Log(D);
    struct Case
    {
        const char* Name;
        GLFileDialogPanel::SelectionMode Mode;
        const char* Row; // clicked row, or null
        std::vector<std::string> Paths;
    };
    const Case Cases[] = {
        {"file row", GLFileDialogPanel::OpenFile, "x2", {M + "/x2"}},
        {"folder row opens nothing", GLFileDialogPanel::OpenFile, "f", {}},
        {"folder: the selected folder", GLFileDialogPanel::SelectFolder, "g", {M + "/g"}},
        {"folder: a file row gives the current one", GLFileDialogPanel::SelectFolder, "x1", {M}},
        {"folder: nothing selected gives the current one", GLFileDialogPanel::SelectFolder, nullptr, {M}},
        {"multiple without a range: the selected file", GLFileDialogPanel::OpenMultipleFiles, "x3", {M + "/x3"}},
    };
    // The cases share one dialog, and the order matters: the fifth keeps the fourth's SelectFolder
    // mode, so no mode change drops the x1 row for it and the null branch resets both row fields
    // by hand.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        D.SetSelectionMode(C.Mode);
        D.RefreshDirectoryListing();
        if (C.Row)
            ClickRow(Row(C.Row));
        else
            Access::Table(D)->SelectedRow = Access::Table(D)->ActiveRow = -1;
        // Without a cell range, OpenMultipleFiles falls back to the one selected row, which is
        // what the last case checks.
        Access::Table(D)->bHasCellSelection = false;
        EXPECT_EQ(D.GetSelectedFilePaths(), C.Paths);
        // The singular getter agrees with the first entry of the list and gives an empty string
        // when the list is empty.
        EXPECT_EQ(D.GetSelectedFilePath(), C.Paths.empty() ? "" : C.Paths.front());
    }
    // The last case left OpenMultipleFiles set, so this is a real mode change and clears the
    // selection before g is clicked.
    D.SetSelectionMode(GLFileDialogPanel::SelectFolder);
    ClickRow(Row("g"));
    Log.Take();
    Access::Open(D);
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"files 1", "file " + M + "/g", "status Selected 1 folder."}));

    // A double-click on a file chooses it; in SelectFolder mode that chooses the current folder.
    Host.bVisible = true;
    ClickRow(Row("x1"));
    Log.Take();
    Access::Enter(D);
    EXPECT_EQ(Log.Chosen, (std::vector<std::string>{M}));
}

TEST_F(select, WindowHiddenOnlyWhenAskedAndHosted)
{
    struct Case
    {
        const char* Name;
        bool bHideOnComplete, bInHost;
    };
    // The window hides only when both flags are true, so of the three cases just the first expects
    // bVisible to be false, after choosing and after cancelling alike.
    for (const Case& C : {Case{"default", true, true}, Case{"not asked", false, true}, Case{"no window", true, false}}) {
        SCOPED_TRACE(C.Name);
        Host.bVisible = true;
        GLFileDialogPanel& D = Make(C.bInHost);
        D.HideParentOnComplete = C.bHideOnComplete;
        // Opening at a file selects it, which gives the Open button something to choose without a
        // row click.
        D.OpenAtPath(M + "/x1");
        DialogLog Log(D);
        Button(4)->EventMouseClick(0, 0, 0);
        // The three events are the list of files, the single file and the status text.
        EXPECT_EQ(Log.Take().size(), 3u);
        EXPECT_EQ(Host.bVisible, !(C.bHideOnComplete && C.bInHost));

        // Choosing may have hidden the window already, so it is shown again; otherwise the cancel
        // check could pass without cancel doing anything.
        Host.bVisible = true;
        Button(5)->EventMouseClick(0, 0, 0);
        EXPECT_EQ(Log.Take(), (std::vector<std::string>{"cancelled", "status Closed file dialog."}));
        EXPECT_EQ(Host.bVisible, !(C.bHideOnComplete && C.bInHost));
        // The next turn makes a new panel for another host setting, so this one is destroyed and
        // released first.
        Dialog->Destroy();
        Dialog.reset();
    }
}

TEST_F(select, ChangingTheModeClearsTheSelectionKeepingItKeepsIt)
{
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(M + "/x2");
    GLTable* T = Access::Table(D);
    EXPECT_EQ(D.GetSelectedPath(), M + "/x2");
    EXPECT_EQ(T->SelectedRow, Row("x2"));
    EXPECT_EQ(T->ActiveRow, Row("x2"));
    // OpenFile is already the mode of a new dialog here, so setting it again must leave path and
    // rows alone.
    D.SetSelectionMode(GLFileDialogPanel::OpenFile);
    EXPECT_EQ(D.GetSelectedPath(), M + "/x2");
    EXPECT_EQ(T->SelectedRow, Row("x2"));
    // Set by hand so that the mode change has a cell range to clear as well as a path and a row.
    T->bHasCellSelection = true;
    D.SetSelectionMode(GLFileDialogPanel::OpenMultipleFiles);
    EXPECT_EQ(D.GetSelectedPath(), "");
    EXPECT_EQ(T->SelectedRow, -1);
    EXPECT_EQ(T->ActiveRow, -1);
    EXPECT_FALSE(T->bHasCellSelection);
}

TEST_F(navigate, UpRootHomeAndTypedLocations)
{
    GLFileDialogPanel& D = Make();
    DialogLog Log(D);
    Button(0)->EventMouseClick(0, 0, 0); // Root
    EXPECT_EQ(D.GetCurrentDirectory(), "/");
    Button(2)->EventMouseClick(0, 0, 0); // Up at the root stays there
    EXPECT_EQ(D.GetCurrentDirectory(), "/");
    Button(1)->EventMouseClick(0, 0, 0); // Home
    EXPECT_EQ(D.GetCurrentDirectory(), Home);
    Log.Take();

    struct Case
    {
        const char* Name;
        std::string Typed;
        std::string Directory; // afterwards
        std::vector<std::string> Events;
    };
    const std::string LongName(300, 'n'); // over NAME_MAX, within the field's 4096
    // Each case starts in the directory the one before it left. Home lies beside m, so "../m/sub"
    // typed in Home leads to M/sub, and "nothing/here" is then looked up under M/sub. Text that
    // fails leaves the directory as it was.
    const Case Cases[] = {
        {"tilde is a plain name", "~/x", Home, {"status Path not found: " + Home + "/~/x"}},
        {"relative folder", "../m/sub", M + "/sub", {}},
        {"missing", "nothing/here", M + "/sub", {"status Path not found: " + M + "/sub/nothing/here"}},
        {"blank", "   ", M + "/sub", {"status Enter a directory or file path."}},
        {"absolute folder", "  " + M + "/f\t", M + "/f", {}},
        {"not UTF-8", "\xff\xfe", M + "/f", {"status Path not found: " + M + "/f/\xff\xfe"}},
        {"very long", "/" + LongName, M + "/f", {"status Path not found: /" + LongName}},
        {"file: listed, selected and chosen", M + "/x2", M,
         {"files 1", "file " + M + "/x2", "status Selected 1 file(s)."}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The window is shown before each entry because typing a file's path chooses it and hides
        // the window, as the last case does.
        Host.bVisible = true;
        Type(C.Typed);
        EXPECT_EQ(D.GetCurrentDirectory(), C.Directory);
        EXPECT_EQ(Log.Take(), C.Events);
    }
    // These three checks read what the last case left: the listing moved from M/f to M, x2 is
    // selected there and the window is hidden.
    EXPECT_EQ(D.GetSelectedPath(), M + "/x2");
    EXPECT_EQ(Access::Table(D)->SelectedRow, Row("x2"));
    EXPECT_FALSE(Host.bVisible);

    // A missing path under a missing parent, and the Up button from a folder.
    Type(M + "/no/such/dir");
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"status Path not found: " + M + "/no/such/dir"}));
    Access::Navigate(D, M + "/sub");
    Access::Parent(D);
    EXPECT_EQ(D.GetCurrentDirectory(), M);
}

TEST_F(navigate, OpenAtPathCases)
{
    GLFileDialogPanel& D = Make();
    struct Case
    {
        const char* Name;
        std::string Path;
        std::string Directory, Selected;
        int Row; // selected table row, -1 for none
    };
    // Row 5 is x3, after f, g, sub, x1 and x2. A path that does not exist stays the selected path
    // though no row matches it; only the directory falls back to Home when the parent is missing
    // too. The last case resolves "x1" against Home, left by the case before, where no such file
    // exists.
    const Case Cases[] = {
        {"folder", M + "/sub", M + "/sub", "", -1},
        {"file", M + "/x3", M, M + "/x3", 5},
        {"blank text: home", " \t", Home, "", -1},
        {"missing file in an existing folder", M + "/absent.txt", M, M + "/absent.txt", -1},
        {"file under a missing folder: home", M + "/nope/file.txt", Home, M + "/nope/file.txt", -1},
        {"relative to the current folder", "x1", Home, Home + "/x1", -1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogLog Log(D);
        D.OpenAtPath(C.Path);
        EXPECT_EQ(D.GetCurrentDirectory(), C.Directory);
        EXPECT_EQ(D.GetSelectedPath(), C.Selected);
        EXPECT_EQ(Access::Table(D)->SelectedRow, C.Row);
        // Unlike a path typed into the location field, OpenAtPath only selects a file: it neither
        // chooses it nor emits a status.
        EXPECT_TRUE(Log.Events.empty()); // a listing that reads to the end reports nothing
    }
}

// Save mode: a name typed in the current folder, its ending checked, a listed file's name
// taken by a click, a folder's name entered; what does not save keeps the dialog open.
TEST_F(select, SaveModeChoosesATypedNameInTheCurrentFolder)
{
    GLFileDialogPanel& D = Make();
    EXPECT_FALSE(Access::NameRow(D)->bVisible) << "the name row is the save mode's";
    D.SaveExtensions = {".ogg", ".mp3"};
    D.SetSelectionMode(GLFileDialogPanel::SaveFile);
    EXPECT_TRUE(Access::NameRow(D)->bVisible);
    D.OpenAtPath(M);
    D.SetSaveName("voice.ogg");
    EXPECT_EQ(D.GetSelectedFilePath(), M + "/voice.ogg") << "a file that does not exist yet";
    EXPECT_EQ(Button(4)->sText, "Save");
    DialogLog Log(D);

    // In the last entry the ending is accepted, so the refusal comes from the missing folder. Each
    // refusal gives exactly one status and no file signal.
    const struct
    {
        std::string Typed, Status;
    } Refused[] = {
        {"", "status Type a file name to save under."},
        {"voice.wav", "status Cannot save voice.wav: use a name ending in .ogg or .mp3."},
        {"voice", "status Cannot save voice: use a name ending in .ogg or .mp3."},
        {"gone/voice.ogg", "status Folder not found: " + M + "/gone"},
    };
    for (const auto& C : Refused) {
        Access::Name(D)->SetText(C.Typed, false);
        Button(4)->EventMouseClick(0, 0, 0);
        EXPECT_EQ(Log.Take(), std::vector<std::string>{C.Status}) << C.Typed;
        EXPECT_TRUE(Host.bVisible);
    }

    // A folder's name opens it; Return in the name field then saves there, any case of ending.
    Access::Name(D)->SetText("sub", false);
    Access::Name(D)->SignalSubmitted.emit(std::string("sub"));
    EXPECT_EQ(D.GetCurrentDirectory(), M + "/sub");
    // Entering the folder empties the name field, so "sub" cannot be taken for a file name inside
    // it.
    EXPECT_EQ(D.GetSaveName(), "");
    Log.Take();
    Access::Name(D)->SetText(" Take.MP3 ", false);
    // The saved name comes from the field's text, trimmed, and not from the signal's argument.
    // ".MP3" passes against ".mp3" because the ending is compared without regard to case.
    Access::Name(D)->SignalSubmitted.emit(std::string("ignored"));
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"files 1", "file " + M + "/sub/Take.MP3",
                                                    "status Saving as " + M + "/sub/Take.MP3"}));
    EXPECT_FALSE(Host.bVisible);

    // A click on a listed file takes its name; a double click saves over it.
    Host.bVisible = true;
    ClickRow(Row("s2"));
    EXPECT_EQ(D.GetSaveName(), "s2");
    // s2 has no ending and would be refused under the .ogg and .mp3 rule; an empty list accepts
    // any name.
    D.SaveExtensions.clear();
    Log.Take();
    Access::Enter(D);
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"files 1", "file " + M + "/sub/s2", "status Saving as " + M + "/sub/s2"}));
}

// A folder reached as "<dir>/", "<dir>" or "<dir>/x/.." is one folder: the location shows one
// spelling and choosing it gives one path, so a caller that lists chosen folders lists it once.
TEST_F(select, OneFolderHasOneSpelling)
{
    const std::string Data = Home + "/data";
    fs::create_directories(Data + "/x");
    GLFileDialogPanel& D = Make();
    D.SetSelectionMode(GLFileDialogPanel::SelectFolder);
    std::set<std::string> Chosen;
    for (const std::string& Spelling : {Data + "/", Data, Data + "/x/..", Data + "//", Data + "/./"}) {
        SCOPED_TRACE(Spelling);
        Access::Navigate(D, Spelling);
        Access::Ensure(D);
        EXPECT_EQ(Access::Location(D)->Text, Data);
        // With no row selected, SelectFolder returns the current directory, so the path compared
        // is the one navigation produced.
        Access::Table(D)->SelectedRow = Access::Table(D)->ActiveRow = -1;
        const std::vector<std::string> Paths = D.GetSelectedFilePaths();
        ASSERT_EQ(Paths.size(), 1u);
        Chosen.insert(Paths.front());
    }
    // Five spellings go into the set, and it holds a single entry only if they all gave the same
    // string.
    EXPECT_EQ(Chosen, std::set<std::string>{Data});
    // The same for a location that does not exist (yet), and the root keeps its one "/".
    EXPECT_EQ(GLFileDialogPanel::CanonicalizePath(Home + "/no/such/"), Home + "/no/such");
    // No part of this path below Home exists, so "x/.." has to be removed from the text itself,
    // without help from the disk.
    EXPECT_EQ(GLFileDialogPanel::CanonicalizePath(Home + "/no/such/x/.."), Home + "/no/such");
    EXPECT_EQ(GLFileDialogPanel::CanonicalizePath("//"), "/");
    EXPECT_EQ(GLFileDialogPanel::CanonicalizePath("/"), "/");
}
