// What list rows and action buttons do: the signals and their order, open, save and folder
// requests, the save target a host proposes, the rename dialog, new folders and deletion,
// all on real temporary trees.
#include <gtest/gtest.h>

#include "browser_env.h"
#include "commander/divazaduvudlistview.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

using namespace file_browser_test;

namespace {

// The ASCII code of Tab, passed as the key to DispatchGlobalKey in the tab order test.
constexpr int kTab = 9;

// Every path signal of a browser, as "Name path", in emission order; status texts apart.
struct SignalLog
{
    // The slots connected here capture this, so the log has to stay at one address for as long as
    // the browser may emit.
    explicit SignalLog(GLFileSystemBrowser& B)
    {
        // Record builds one slot per signal. The inner lambda holds the Name pointer by value,
        // which stays valid because the names passed are string literals, while Record itself is
        // gone when the constructor returns.
        auto Record = [this](const char* Name) {
            return [this, Name](const std::string& Path) { Events.push_back(std::string(Name) + " " + Path); };
        };
        // These signals share one list, so a test can check the order across different signals and
        // not just within one.
        B.SignalPathSelected.connect(Record("PathSelected"));
        B.SignalPathActivated.connect(Record("PathActivated"));
        B.SignalFileOpened.connect(Record("FileOpened"));
        B.SignalFileSelected.connect(Record("FileSelected"));
        B.SignalFolderSelected.connect(Record("FolderSelected"));
        B.SignalSaveRequested.connect(Record("SaveRequested"));
        B.SignalDirectoryChanged.connect(Record("DirectoryChanged"));
        B.SignalStatusChanged.connect([this](const std::string& Text) { Statuses.push_back(Text); });
    }
    // Hands over the events so far and leaves the log empty for the next step. It drops the
    // statuses too, so LastStatus has to be read before Take; afterwards it returns "" until a new
    // status arrives.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Events);
        Statuses.clear();
        return Out;
    }
    // The empty case returns "" because back() on an empty vector is undefined; a test expecting a
    // text then fails with a plain mismatch.
    std::string LastStatus() const { return Statuses.empty() ? std::string() : Statuses.back(); }
    std::vector<std::string> Events;
    std::vector<std::string> Statuses;
};

// Calls the button's handler directly instead of dispatching a mouse event through the browser. On
// a null button the assertion ends this helper alone, and the calling test goes on.
void Click(GLButton* pButton)
{
    ASSERT_NE(pButton, nullptr);
    pButton->EventMouseClick(0, 0.0, 0.0);
}

} // namespace

// Gives each test the same small tree: the folder sub holding inner and inside.txt, and next to it
// a.txt and song.ogg. The files are 4, 3 and 5 bytes long, so a size check tells which content a
// name holds after a rename.
class FileActionTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        fs::create_directories(Dir / "t/sub/inner");
        Touch(Dir / "t/sub/inside.txt", 4);
        Touch(Dir / "t/a.txt", 3);
        Touch(Dir / "t/song.ogg", 5);
        // Expected paths are built from the canonical form because the browser reports canonical
        // paths; a link in the temporary folder's own path would otherwise make the comparisons
        // fail.
        T = Canonical(Dir / "t");
    }
    // Finds a name's position in the browser's entries, which the tests use as its list row: in
    // the starting tree sub is 0, a.txt is 1 and song.ogg is 2. A missing name is recorded as a
    // failure and gives -1, since the fatal assertions cannot be used in a function that returns a
    // value.
    int Row(const std::string& Name) const
    {
        const auto& E = Browser->GetEntries();
        for (std::size_t i = 0; i < E.size(); ++i)
            if (E[i].Name == Name)
                return static_cast<int>(i);
        ADD_FAILURE() << Name << " is not listed";
        return -1;
    }
    // Unlike Row, this records no failure for a missing name, so it can also check that an entry
    // is gone.
    bool Listed(const std::string& Name) const
    {
        for (const auto& E : Browser->GetEntries())
            if (E.Name == Name)
                return true;
        return false;
    }
    // Canonical path of the folder t, without a trailing slash; the tests append "/name" to it.
    std::string T;
};

// Adds nothing to the fixture; TEST_F takes the class name as the suite name, so these tests are
// reported and filtered apart from the rename ones.
class actions : public FileActionTest
{
};
class rename : public FileActionTest
{
};

TEST_F(actions, RowSelectionAndActivationSignals)
{
    GLFileSystemBrowser& B = MakeAt(T);
    // Connected after MakeAt, so whatever the browser emits while it is set up is not in the log.
    SignalLog Log(B);

    B.pList->SetSelectedIndex(Row("sub"), true);
    // A folder row emits FolderSelected alone, while the file row below emits PathSelected and
    // then FileSelected.
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"FolderSelected " + T + "/sub"}));
    EXPECT_EQ(B.GetSelectedPath(), T + "/sub");
    EXPECT_EQ(B.pSelectionInput->Text, T + "/sub");

    B.pList->SetSelectedIndex(Row("a.txt"), true);
    // Events is compared in place here, because Take would also discard the status that the next
    // line reads.
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"PathSelected " + T + "/a.txt", "FileSelected " + T + "/a.txt"}));
    EXPECT_EQ(Log.LastStatus(), "Selected: " + T + "/a.txt");
    EXPECT_EQ(B.pFileNameInput->Text, "a.txt");
    EXPECT_EQ(Access::SaveName(B), "a.txt");
    Log.Take();

    // Activating a file in a plain browser reports it and opens nothing.
    B.pList->SignalItemActivated.emit(Row("song.ogg"));
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"PathActivated " + T + "/song.ogg"}));
    EXPECT_EQ(Log.LastStatus(), "Activated file: " + T + "/song.ogg");
    Log.Take();

    // Activating a folder opens it: listed at once, the tree follows, the selection is gone.
    B.pList->SignalItemActivated.emit(Row("sub"));
    // The exact list matters: entering a folder emits neither PathActivated nor FolderSelected,
    // just the change of directory.
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"DirectoryChanged " + T + "/sub"}));
    EXPECT_EQ(B.GetCurrentDirectory(), T + "/sub");
    EXPECT_EQ(B.GetSelectedPath(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"inner", "inside.txt"}));
    ASSERT_NE(B.pTree->GetSelectedNode(), nullptr);
    EXPECT_EQ(B.pTree->GetSelectedNode()->Value, T + "/sub");

    // Rows replaced by the browser itself report nothing, and indexes outside do nothing.
    B.pList->SignalSelectionChanged.emit(7);
    // The folder sub lists two rows, 0 and 1, so 7 lies past the end and -1 before the start.
    B.pList->SignalItemActivated.emit(-1);
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(actions, OpenFileModeAndOpenButton)
{
    GLFileSystemBrowser& B = MakeAt(T);
    B.SetMode(GLFileSystemBrowser::OpenFile);
    SignalLog Log(B);
    B.pList->SignalItemActivated.emit(Row("a.txt"));
    const std::string A = T + "/a.txt";
    // PathActivated comes twice: once for the activation of the row, then again after FileOpened
    // as part of the open request. The Open button emits just that second pair, as the "file" case
    // below shows.
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"PathActivated " + A, "FileOpened " + A, "PathActivated " + A}));

    struct Case
    {
        const char* Name;
        const char* Row;      // the list row selected, or null
        std::string Selected; // else a path opened with OpenAtPath, or "" for nothing selected
        std::string Status;
        std::vector<std::string> Events;
    };
    // A path that does not exist has no row, so "missing" is selected through OpenAtPath. That
    // call accepts it, and the refusal comes only when the button is clicked.
    const Case Cases[] = {
        {"nothing selected", nullptr, "", "No file selected to open.", {}},
        {"folder", "sub", "", "Selected path is not a file: " + T + "/sub", {}},
        {"missing", nullptr, T + "/gone.txt", "Selected path is not a file: " + T + "/gone.txt", {}},
        {"file", nullptr, A, "Open requested: " + A, {"FileOpened " + A, "PathActivated " + A}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Opening T again drops the selection left by the previous case, so the cases do not
        // depend on each other. Ensure then completes the listing before Row searches it.
        B.OpenDirectory(T);
        Access::Ensure(B);
        if (C.Row)
            B.pList->SetSelectedIndex(Row(C.Row), true);
        else if (!C.Selected.empty())
            B.OpenAtPath(C.Selected);
        // Clears what the preparation emitted, so the checks below see the click alone.
        Log.Take();
        Click(B.pOpenButton);
        EXPECT_EQ(Log.LastStatus(), C.Status);
        EXPECT_EQ(Log.Take(), C.Events);
    }
}

TEST_F(actions, SaveNamesAndProposedTargets)
{
    GLFileSystemBrowser& B = MakeAt(T);
    B.SetMode(GLFileSystemBrowser::SaveFile);
    SignalLog Log(B);

    struct Case
    {
        const char* Name;
        std::string Field;
        bool bSelectFile; // a.txt selected before the field is typed
        std::string Status;
        std::vector<std::string> Events;
    };
    // The name is trimmed before it is judged and before it is reported: "   " becomes "" and is
    // refused with nothing after the colon, and "  mix.ogg " becomes mix.ogg. An empty name is
    // refused only when no selected file can supply one, as the last case does with a.txt.
    const Case Cases[] = {
        {"slash", "a/b", false, "Invalid save filename: a/b", {}},
        {"everything empty", "", false, "Invalid save filename: ", {}},
        {"blank", "   ", false, "Invalid save filename: ", {}},
        {"typed, trimmed", "  mix.ogg ", false, "Save requested: " + T + "/mix.ogg", {"SaveRequested " + T + "/mix.ogg"}},
        {"empty field, selected file", "", true, "Save requested: " + T + "/a.txt", {"SaveRequested " + T + "/a.txt"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        B.OpenDirectory(T);
        Access::Ensure(B);
        // The selection is made first and the field emptied after it, so in the last case the name
        // a.txt can come only from the selection.
        if (C.bSelectFile)
            B.OpenAtPath(T + "/a.txt");
        B.pFileNameInput->SetText(C.Field, true); // typed: the name follows the field
        Log.Take();
        Click(B.pSaveButton);
        EXPECT_EQ(Log.LastStatus(), C.Status);
        EXPECT_EQ(Log.Take(), C.Events);
    }
    // Saving writes nothing: that is the host's job.
    EXPECT_FALSE(fs::exists(T + "/mix.ogg"));

    // A host proposes a target: the nearest existing folder and the file's name.
    B.SetSavePath("");
    // An empty proposal falls back to Untitled.ogg in the current folder. The file need not exist
    // to become the selected path.
    EXPECT_EQ(Access::SaveName(B), "Untitled.ogg");
    EXPECT_EQ(B.GetCurrentDirectory(), T);
    EXPECT_EQ(B.GetSelectedPath(), T + "/Untitled.ogg");
    EXPECT_EQ(B.pFileNameInput->Text, "Untitled.ogg");
    EXPECT_EQ(Log.LastStatus(), "Save target: " + T + "/Untitled.ogg");
    // DirectoryChanged is emitted although the folder was T already, and proposing a target emits
    // no SaveRequested; that is left to the button.
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"DirectoryChanged " + T}));

    // Neither missing nor missing/deeper exists, so the search climbs to T and keeps only the file
    // name: T/missing/deeper/take.ogg becomes T/take.ogg.
    B.SetSavePath(T + "/missing/deeper/take.ogg");
    EXPECT_EQ(B.GetCurrentDirectory(), T);
    EXPECT_EQ(B.GetSelectedPath(), T + "/take.ogg");
    // The target is set while a listing is still pending. Carrying out that listing must not lose
    // the proposed name, which the field and the Save button then have to agree on.
    EXPECT_TRUE(Access::Pending(B));
    Access::Ensure(B);
    EXPECT_EQ(B.pFileNameInput->Text, "take.ogg");
    Log.Take();
    Click(B.pSaveButton);
    EXPECT_EQ(Log.Take(), (std::vector<std::string>{"SaveRequested " + T + "/take.ogg"}));

    // Here the parent folder exists, so it is opened as it stands, even though deep.ogg does not
    // exist.
    B.SetSavePath(T + "/sub/inner/deep.ogg");
    EXPECT_EQ(B.GetCurrentDirectory(), T + "/sub/inner");
}

TEST_F(actions, SelectFolderRules)
{
    GLFileSystemBrowser& B = MakeAt(T);
    B.SetMode(GLFileSystemBrowser::SelectFolder);
    SignalLog Log(B);
    struct Case
    {
        const char* Name;
        const char* Row;      // the list row selected, or null
        std::string Selected; // else a path opened with OpenAtPath, or "" for nothing selected
        std::string Folder;
    };
    const Case Cases[] = {
        {"selected folder", "sub", "", T + "/sub"},
        {"selected file: the current folder", nullptr, T + "/a.txt", T},
        {"selected path gone: the current folder", nullptr, T + "/gone", T},
        {"nothing selected: the current folder", nullptr, "", T},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        B.OpenDirectory(T);
        Access::Ensure(B);
        if (C.Row)
            B.pList->SetSelectedIndex(Row(C.Row), true);
        else if (!C.Selected.empty())
            B.OpenAtPath(C.Selected);
        // Selecting a folder row emits FolderSelected by itself, as the row test shows. Without
        // this call that event could be mistaken for the button's.
        Log.Take();
        Click(B.pSelectFolderButton);
        EXPECT_EQ(Log.LastStatus(), "Folder selected: " + C.Folder);
        EXPECT_EQ(Log.Take(), (std::vector<std::string>{"FolderSelected " + C.Folder}));
    }
}

TEST_F(actions, NewFolderNumbersAndNoFreeName)
{
    GLFileSystemBrowser& B = MakeAt(T);
    SignalLog Log(B);
    // The first folder gets the plain name. The second click finds it taken and numbering starts
    // at 2, so there is no "New Folder 1".
    Click(B.pNewFolderButton);
    EXPECT_EQ(Log.LastStatus(), "Created folder: " + T + "/New Folder");
    Click(B.pNewFolderButton);
    EXPECT_EQ(Log.LastStatus(), "Created folder: " + T + "/New Folder 2");
    EXPECT_TRUE(fs::is_directory(T + "/New Folder 2"));
    EXPECT_EQ(B.GetSelectedPath(), T + "/New Folder 2");
    ASSERT_TRUE(Listed("New Folder 2"));
    // No Ensure is needed in between: the click itself refreshes the listing, then selects the new
    // folder's row.
    EXPECT_EQ(B.pList->SelectedIndex, Row("New Folder 2"));

    // Every name up to 999 taken: nothing is created and the failure says so.
    const std::string Full = Dir / "full";
    fs::create_directories(Full + "/New Folder");
    // The plain name and the numbers 2 to 999 make 1 + 998 = 999 folders, which is the count
    // asserted below.
    for (int i = 2; i <= 999; ++i)
        fs::create_directory(Full + "/New Folder " + std::to_string(i));
    B.OpenDirectory(Full);
    Access::Ensure(B);
    const std::size_t Before = B.GetEntries().size();
    ASSERT_EQ(Before, 999u);
    Click(B.pNewFolderButton);
    EXPECT_EQ(Log.LastStatus(), "Create folder failed: no free name");
    // Opening the other folder dropped the selection of "New Folder 2", and a failed creation must
    // not set a new one.
    EXPECT_EQ(B.GetSelectedPath(), "");
    EXPECT_EQ(B.GetEntries().size(), Before);
    // Counts the folders on disk as well, so the check does not rest on the browser's own listing.
    // A default constructed directory_iterator is the end iterator.
    EXPECT_EQ(std::distance(fs::directory_iterator(Full), fs::directory_iterator()), 999);

    // A free number in the middle is taken.
    fs::remove(Full + "/New Folder 500");
    // 500 is now the sole gap, so the search has to pass the taken numbers before it and stop
    // there. The expected path uses Canonical because Full was built from Dir and not from T.
    Click(B.pNewFolderButton);
    EXPECT_EQ(Log.LastStatus(), "Created folder: " + Canonical(Full) + "/New Folder 500");

    // The listed folder has gone away: the system's reason.
    fs::create_directories(Dir / "vanishing");
    B.OpenDirectory(Dir / "vanishing");
    Access::Ensure(B);
    // Removed only after the listing is complete, so the browser still shows a folder that the
    // disk no longer has.
    fs::remove(Dir / "vanishing");
    Click(B.pNewFolderButton);
    EXPECT_EQ(Log.LastStatus(),
              "Create folder failed: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(actions, DeleteRemovesOneEntryNeverRecursively)
{
    // The extra entries are made before MakeAt so that the first listing already contains them.
    fs::create_directories(Dir / "t/empty");
    fs::create_symlink(Dir / "t/song.ogg", Dir / "t/songlink");
    fs::create_symlink(Dir / "t/sub", Dir / "t/sublink");
    GLFileSystemBrowser& B = MakeAt(T);
    SignalLog Log(B);

    Click(B.pDeleteButton);
    EXPECT_EQ(Log.LastStatus(), "No path selected to delete.");

    struct Case
    {
        const char* Name;
        const char* Row;
        bool bRemoved;
        std::string Status; // the first status the click emits
    };
    // Taken from the standard library instead of written out, since the wording of system messages
    // differs between platforms.
    const std::string NotEmpty = std::make_error_code(std::errc::directory_not_empty).message();
    // The links are deleted while their targets song.ogg and sub still exist, so following a link
    // would show up as a lost target. The full folder must be refused, not emptied.
    const Case Cases[] = {
        {"file", "a.txt", true, "Deleted: " + T + "/a.txt"},
        {"link to a file", "songlink", true, "Deleted: " + T + "/songlink"},
        {"link to a folder", "sublink", true, "Deleted: " + T + "/sublink"},
        {"empty folder", "empty", true, "Deleted: " + T + "/empty"},
        {"folder with contents", "sub", false, "Delete failed: " + NotEmpty},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Looked up anew for each case, because every deletion moves the rows below it up.
        const int Index = Row(C.Row);
        ASSERT_GE(Index, 0);
        // A link row selects the link itself, not its target.
        const std::string Path = T + "/" + C.Row;
        B.pList->SetSelectedIndex(Index, true);
        EXPECT_EQ(B.GetSelectedPath(), Path);
        Log.Take();
        Click(B.pDeleteButton);
        // Calling front() on an empty vector is undefined, so the test stops here if the click
        // gave no status. The first one is compared because later ones may follow it.
        ASSERT_FALSE(Log.Statuses.empty());
        EXPECT_EQ(Log.Statuses.front(), C.Status);
        std::error_code Ec;
        // symlink_status looks at the entry itself. A check that follows links would describe the
        // target, and so could not tell whether the link was removed.
        EXPECT_EQ(fs::symlink_status(Path, Ec).type() == fs::file_type::not_found, C.bRemoved);
        EXPECT_EQ(Listed(C.Row), !C.bRemoved);
        // A successful deletion clears the selection, while a refused one keeps it.
        EXPECT_EQ(B.GetSelectedPath().empty(), C.bRemoved);
    }
    // The links' targets stay, and so does everything inside the full folder.
    EXPECT_TRUE(fs::exists(T + "/song.ogg"));
    EXPECT_TRUE(fs::exists(T + "/sub/inside.txt"));
    EXPECT_TRUE(fs::is_directory(T + "/sub/inner"));

    // A selection that vanished: nothing removed, and no success claimed.
    B.OpenAtPath(T + "/gone.txt");
    Log.Take();
    Click(B.pDeleteButton);
    // This text is the browser's own, unlike the system message given for the full folder.
    EXPECT_EQ(Log.LastStatus(), "Delete failed: path was not removed");
}

TEST_F(rename, DialogOpensOnTheSelectionWithItsTabOrder)
{
    GLFileSystemBrowser& B = MakeAt(T);
    SignalLog Log(B);
    Click(B.pRenameButton);
    EXPECT_EQ(Log.LastStatus(), "No path selected to rename.");
    B.OpenAtPath(T + "/gone.txt");
    Click(B.pRenameButton);
    EXPECT_EQ(Log.LastStatus(), "Rename failed: selected path no longer exists.");
    // Neither refusal may show the dialog: not the one for an empty selection, nor the one for a
    // path that has gone.
    EXPECT_FALSE(B.pRenameOverlay->bVisible);

    B.OpenDirectory(T);
    Access::Ensure(B);
    // Focus is set by hand before the dialog opens, ahead of the focus and Tab checks below.
    B.bHasFocus = true;
    B.pList->SetSelectedIndex(Row("a.txt"), true);
    Click(B.pRenameButton);
    EXPECT_EQ(Log.LastStatus(), "Enter a new name and press Rename.");
    EXPECT_TRUE(B.pRenameOverlay->bVisible);
    EXPECT_TRUE(B.pRenameOverlay->bActive);
    EXPECT_EQ(B.pRenameDialogTitle->sText, "Rename a.txt");
    EXPECT_EQ(B.pRenameDialogInput->Text, "a.txt");
    // The cursor stands after the last character, "a.txt" being 5 long.
    EXPECT_EQ(B.pRenameDialogInput->CursorPos, 5);
    EXPECT_FALSE(B.pRenameDialogInput->bReadOnly);
    EXPECT_TRUE(B.pRenameDialogInput->bHasFocus);
    // The source path is kept apart from the field, so typing a new name does not change which
    // entry will be renamed.
    EXPECT_EQ(Access::RenameSource(B), T + "/a.txt");
    // The overlay is drawn over every other child.
    int Last = -1;
    // Last ends up as the key visited last, so any child visited after the overlay would make the
    // check fail.
    B.ForEachChild([&](int Key, GLChildWindow*) { Last = Key; });
    EXPECT_EQ(Last, 21);

    // Tab and Shift+Tab cycle the field, "Rename" and "Cancel".
    const std::vector<GLChildWindow*> Ring = {B.pRenameDialogConfirmButton, B.pRenameDialogCancelButton,
                                              B.pRenameDialogInput};
    // Focus starts in the field, so three Tabs reach "Rename", "Cancel" and then the field again.
    // Shift+Tab below therefore starts from the field and has to wrap backwards to "Cancel".
    for (GLChildWindow* Expected : Ring) {
        EXPECT_TRUE(B.DispatchGlobalKey(kTab, false, false, false));
        EXPECT_TRUE(Expected->bHasFocus);
    }
    EXPECT_TRUE(B.DispatchGlobalKey(kTab, true, false, false));
    EXPECT_TRUE(B.pRenameDialogCancelButton->bHasFocus);
    EXPECT_FALSE(B.pRenameDialogInput->bHasFocus);

    // "Cancel" closes it, renaming nothing.
    Click(B.pRenameDialogCancelButton);
    EXPECT_FALSE(B.pRenameOverlay->bVisible);
    EXPECT_FALSE(B.pRenameOverlay->bActive);
    // Closing clears both the text and the remembered source, so neither carries over to the next
    // time the dialog opens.
    EXPECT_EQ(B.pRenameDialogInput->Text, "");
    EXPECT_EQ(Access::RenameSource(B), "");
    EXPECT_TRUE(fs::exists(T + "/a.txt"));
}

TEST_F(rename, TypedNamesAndTheirOutcomes)
{
    GLFileSystemBrowser& B = MakeAt(T);
    SignalLog Log(B);
    struct Case
    {
        const char* Name;
        const char* Typed;
        std::string Status;
        bool bStaysOpen;
    };
    // ".." contains no slash and passes as a name, but it resolves to the parent folder, which
    // exists, so it is refused as an existing target. " a.txt " is trimmed to the current name,
    // which counts as unchanged and closes the dialog.
    const Case Cases[] = {
        {"empty", "", "Invalid rename target: ", true},
        {"blank", "   ", "Invalid rename target: ", true},
        {"slash", "x/y.txt", "Invalid rename target: x/y.txt", true},
        {"existing target", "song.ogg", "Rename failed: target already exists.", true},
        {"existing folder", "sub", "Rename failed: target already exists.", true},
        {"parent", "..", "Rename failed: target already exists.", true},
        {"same name", " a.txt ", "Rename unchanged: " + T + "/a.txt", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        B.pList->SetSelectedIndex(Row("a.txt"), true);
        Click(B.pRenameButton);
        B.pRenameDialogInput->SetText(C.Typed, true);
        Click(B.pRenameDialogConfirmButton);
        EXPECT_EQ(Log.LastStatus(), C.Status);
        EXPECT_EQ(B.pRenameOverlay->bVisible, C.bStaysOpen);
        if (C.bStaysOpen) {
            EXPECT_EQ(B.pRenameDialogInput->Text, C.Typed); // the typed name is kept
            // A refused name leaves the dialog open, so it is cancelled here and the next case
            // starts from a closed one.
            Click(B.pRenameDialogCancelButton);
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.txt", "song.ogg"}));
        // The sizes show that no file replaced another: had a.txt been moved over song.ogg, that
        // name would now hold 3 bytes instead of 5.
        EXPECT_EQ(fs::file_size(T + "/a.txt"), 3u);
        EXPECT_EQ(fs::file_size(T + "/song.ogg"), 5u);
    }

    // Return in the field commits: the new name is listed and selected.
    B.pList->SetSelectedIndex(Row("a.txt"), true);
    Click(B.pRenameButton);
    B.pRenameDialogInput->SetText("notes.txt", true);
    // Emits the field's submit signal with its current text, reaching the commit without a key
    // event or the "Rename" button.
    B.pRenameDialogInput->SignalSubmitted.emit(B.pRenameDialogInput->Text);
    EXPECT_EQ(Log.LastStatus(), "Renamed to: " + T + "/notes.txt");
    EXPECT_FALSE(B.pRenameOverlay->bVisible);
    EXPECT_EQ(B.GetSelectedPath(), T + "/notes.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "notes.txt", "song.ogg"}));
    // The selected row has to follow the entry to its new name, wherever the refreshed listing
    // puts it.
    EXPECT_EQ(B.pList->SelectedIndex, Row("notes.txt"));
    EXPECT_EQ(fs::file_size(T + "/notes.txt"), 3u);

    // A folder moves with its contents.
    B.pList->SetSelectedIndex(Row("sub"), true);
    Click(B.pRenameButton);
    B.pRenameDialogInput->SetText("moved", true);
    Click(B.pRenameDialogConfirmButton);
    EXPECT_TRUE(fs::exists(T + "/moved/inside.txt"));
    EXPECT_EQ(B.GetSelectedPath(), T + "/moved");

    // A source that vanished while the dialog was open: the system's reason, dialog open.
    B.pList->SetSelectedIndex(Row("song.ogg"), true);
    Click(B.pRenameButton);
    // The file goes away after the dialog has opened, so the existence check made on opening has
    // already passed and it is the rename itself that fails.
    fs::remove(T + "/song.ogg");
    B.pRenameDialogInput->SetText("other.ogg", true);
    Click(B.pRenameDialogConfirmButton);
    EXPECT_EQ(Log.LastStatus(),
              "Rename failed: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_TRUE(B.pRenameOverlay->bVisible);
    EXPECT_EQ(B.pRenameDialogInput->Text, "other.ogg");
}

TEST_F(rename, LinkRowRenamesTheLinkNotItsTarget)
{
    fs::create_symlink(Dir / "t/song.ogg", Dir / "t/songlink");
    // The target nowhere is never created, so this link dangles. An existence check that followed
    // links would refuse to rename it as a path that no longer exists.
    fs::create_symlink(Dir / "t/nowhere", Dir / "t/broken");
    GLFileSystemBrowser& B = MakeAt(T);
    SignalLog Log(B);
    for (const char* Name : {"songlink", "broken"}) {
        SCOPED_TRACE(Name);
        B.pList->SetSelectedIndex(Row(Name), true);
        Click(B.pRenameButton);
        EXPECT_EQ(B.pRenameDialogInput->Text, Name);
        B.pRenameDialogInput->SetText(std::string(Name) + "2", true);
        Click(B.pRenameDialogConfirmButton);
        // is_symlink examines the entry itself, so it also holds for broken2, whose target is
        // missing.
        EXPECT_TRUE(fs::is_symlink(T + "/" + Name + "2"));
        EXPECT_EQ(B.GetSelectedPath(), T + "/" + Name + "2");
        EXPECT_EQ(B.pList->SelectedIndex, Row(std::string(Name) + "2"));
    }
    // The target keeps both its name and its 5 bytes; only the link's own entry has changed.
    EXPECT_EQ(fs::file_size(T + "/song.ogg"), 5u);
    EXPECT_FALSE(Listed("songlink"));
    EXPECT_TRUE(Listed("songlink2"));
}
