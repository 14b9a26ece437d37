// The four favourite slots: their buttons, the context menu, "+", labels, the favourites file
// under the runtime folder (its bytes, what loading makes of any content) and saves that are
// killed part way.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "browser_env.h"
#include "core/mouse.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gltextinput.h"

using namespace file_browser_test;

namespace {

// A missing file and an empty one both give "", so callers that must tell them apart check for
// emptiness or existence themselves.
std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// Makes the parent folder first, because a test may write the favourites file before any browser
// has saved one.
void WriteFile(const std::string& Path, const std::string& Bytes)
{
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Reads the texts from the widgets, not from the slots, so a slot change that never reached its
// button shows up.
std::vector<std::string> ButtonTexts(const GLFileSystemBrowser& B)
{
    std::vector<std::string> Out;
    for (const GLButton* Button : B.FavouriteButtons)
        Out.push_back(Button->sText);
    return Out;
}

// A slot counts as filled by its path alone; a label without a path does not count.
std::size_t Filled(const GLFileSystemBrowser& B)
{
    std::size_t N = 0;
    for (const auto& F : B.GetFavourites())
        N += F.Path.empty() ? 0 : 1;
    return N;
}

} // namespace

class favourites : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        for (const char* Name : {"Music", "a", "b", "c", "d", "e"})
            fs::create_directories(fs::path(Dir / "home") / Name);
        // Canonical throws on a missing path, so this comes after the folders are made. The
        // expected paths in the tests are built on H.
        H = Canonical(Dir / "home");
        // Must follow BrowserTest::SetUp, which sets the runtime root that this path starts from.
        File = Access::FavouritesFile();
    }
    // Runs the refresh at once, so any status it gives comes before the click that follows and
    // Statuses.back() is the click's own text.
    void Open(GLFileSystemBrowser& B, const std::string& Directory)
    {
        B.OpenDirectory(Directory);
        Access::Ensure(B);
    }
    std::string H;
    std::string File;
};

TEST_F(favourites, FirstRunThenSlotTwoWritesTheGoldenFile)
{
    // The file lies in the runtime folder's "state" folder.
    EXPECT_EQ(File, (fs::path(AppPaths::RuntimeDir()) / "state" / "filesystem-browser-favourites.json").string());
    // The test is about a first run, so a file left here would make every later check meaningless.
    ASSERT_FALSE(fs::exists(File));
    GLFileSystemBrowser& B = Make();
    EXPECT_EQ(ButtonTexts(B), (std::vector<std::string>{"Slot 1", "Slot 2", "Slot 3", "Slot 4"}));
    EXPECT_EQ(B.GetFavourites().size(), 4u);
    EXPECT_FALSE(fs::exists(File)); // loading writes nothing

    std::vector<std::string> Statuses;
    // Connected after Make, so texts given during Init are not in the list.
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
    Open(B, H + "/Music");
    // Button 0 on an empty slot stores the current folder in it; the same click on a filled slot,
    // further down, opens the slot's folder instead.
    B.FavouriteButtons[1]->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Favourite slot 2 set to: " + H + "/Music");
    EXPECT_EQ(ButtonTexts(B), (std::vector<std::string>{"Slot 1", "Music", "Slot 3", "Slot 4"}));

    std::string Golden = ReadFile(tarvik_test::SourcePath("tests/files/browser/data/favourites_slot2.json"));
    // ReadFile gives "" for a file it cannot open, so this stops the test before the replacement
    // below.
    ASSERT_FALSE(Golden.empty());
    // The data file cannot know the temporary home, so it holds a five-character marker that is
    // swapped for H. The comparison is then byte for byte, which also fixes spacing and key order.
    Golden.replace(Golden.find("@DIR@"), 5, H);
    EXPECT_EQ(ReadFile(File), Golden);

    // A filled slot opens its folder.
    Open(B, H);
    // The browser was moved to H first; otherwise the folder check below would pass even if the
    // click did nothing.
    B.FavouriteButtons[1]->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Opened shortcut: Music");
    EXPECT_EQ(B.GetCurrentDirectory(), H + "/Music");

    // Another browser starts from the file; empty slots are not kept, the filled ones move up.
    GLFileSystemBrowser Other(8);
    ASSERT_TRUE(Other.Init());
    // Music was saved in slot 2 with an empty slot before it. Loading skips the empty one, so
    // Music lands in slot 1, and the free slots are named after their new positions.
    EXPECT_EQ(ButtonTexts(Other), (std::vector<std::string>{"Music", "Slot 2", "Slot 3", "Slot 4"}));
    EXPECT_EQ(Other.GetFavourites()[0].Path, H + "/Music");
    // TearDown destroys only the browser held by the fixture, so a local one is destroyed by hand.
    Other.Destroy();
}

TEST_F(favourites, LoadingAnyContentEndsInFourSlots)
{
    const std::string A = H + "/a", Bp = H + "/b", C = H + "/c", D = H + "/d", E = H + "/e";
    // A null Label leaves the key out, while "" writes an empty label; the two are different
    // inputs for the loader.
    auto Entry = [](const std::string& Path, const char* Label = nullptr) {
        nlohmann::json J = {{"path", Path}};
        if (Label)
            J["label"] = Label;
        return J;
    };
    // An array of objects stays an array in the JSON library. The sixth entry repeats the first
    // folder under another label, so it would show if the limit of four were applied from the
    // wrong end.
    const std::string Six =
        nlohmann::json{{"favourites", {Entry(A), Entry(Bp), Entry(C), Entry(D), Entry(E), Entry(A, "again")}}}.dump();
    // Of the six entries, the empty path, the missing path and the blank path are dropped. That
    // leaves "Alpha", then the second folder, whose empty label gives way to its name "b", then
    // the root as "/", so only slot 4 is free.
    const std::string Dropped =
        nlohmann::json{{"favourites",
                        {Entry(""), nlohmann::json{{"label", "no path"}}, Entry(A, "Alpha"), Entry("  "), Entry(Bp, ""),
                         Entry("/")}}}
            .dump();
    struct Case
    {
        const char* Name;
        std::string Content;
        std::vector<std::string> Buttons;
        bool bFailure; // "Could not load filesystem browser favourites."
    };
    const std::vector<std::string> Empty = {"Slot 1", "Slot 2", "Slot 3", "Slot 4"};
    const std::string Ok = "{\"favourites\":[{\"path\":\"" + A + "\"}]}";
    // Two kinds of bad input are kept apart. A readable value of the wrong outer shape counts as
    // having no favourites and is silent; unreadable text or a wrong type inside an entry is a
    // failure with a message. Entries are read in order, so a failure keeps the slots before it:
    // with a folder, 5, and another folder, only the first is loaded. An empty path drops its
    // entry before the label's type matters. The byte string is given its length because it begins
    // with a zero byte, which would otherwise end it.
    const Case Cases[] = {
        {"six entries: the first four", Six, {"a", "b", "c", "d"}, false},
        {"empty and missing paths dropped, the rest move up", Dropped, {"Alpha", "b", "/", "Slot 4"}, false},
        {"text after the first value ignored", Ok + " trailing {", {"a", "Slot 2", "Slot 3", "Slot 4"}, false},
        {"no favourites key", "{}", Empty, false},
        {"not an object", "[1, 2]", Empty, false},
        {"favourites not an array", "{\"favourites\": {\"path\": \"/\"}}", Empty, false},
        {"empty path with a label of another type", "{\"favourites\":[{\"path\":\"\",\"label\":3}]}", Empty, false},
        {"malformed", "{\"favourites\": [", Empty, true},
        {"empty file", "", Empty, true},
        {"any bytes", std::string("\x00\xff\xfe{\x01", 5), Empty, true},
        {"element not an object: earlier slots stay",
         "{\"favourites\":[{\"path\":\"" + A + "\"}, 5, {\"path\":\"" + Bp + "\"}]}",
         {"a", "Slot 2", "Slot 3", "Slot 4"},
         true},
        {"path of another type", "{\"favourites\":[{\"path\":7}]}", Empty, true},
        {"label of another type", "{\"favourites\":[{\"path\":\"" + A + "\",\"label\":[]}]}", Empty, true},
    };
    for (const Case& Cs : Cases) {
        SCOPED_TRACE(Cs.Name);
        WriteFile(File, Cs.Content);
        GLFileSystemBrowser B(8);
        ASSERT_TRUE(B.Init());
        // Holds for failed loads too, so code that indexes the four buttons can rely on four
        // slots.
        EXPECT_EQ(B.GetFavourites().size(), 4u);
        EXPECT_EQ(ButtonTexts(B), Cs.Buttons);
        // Loading again, now with a listener, gives the same slots and the failure text.
        std::vector<std::string> Statuses;
        B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
        // The first load happened in Init, before anyone listened. A second load must start from
        // cleared slots, or a single entry would now appear twice.
        Access::LoadFavourites(B);
        EXPECT_EQ(ButtonTexts(B), Cs.Buttons);
        // Comparing the whole list checks both that a failure is told exactly once and that a good
        // load says nothing.
        EXPECT_EQ(Statuses,
                  Cs.bFailure ? std::vector<std::string>{"Could not load filesystem browser favourites."}
                              : std::vector<std::string>{});
        B.Destroy();
    }
    // The failure also reaches the log.
    bool bLogged = false;
    for (const std::string& Line : LogLines())
        bLogged = bLogged || Line.find("GLFileSystemBrowser: Could not load filesystem browser favourites.") !=
                                 std::string::npos;
    EXPECT_TRUE(bLogged);
}

TEST_F(favourites, PlusButtonAndRootLabels)
{
    GLFileSystemBrowser& B = Make();
    std::vector<std::string> Statuses;
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });

    // Each "+" takes the first free slot, so the four folders fill slots 1 to 4 in order.
    for (const char* Name : {"a", "b", "c", "d"}) {
        Open(B, H + "/" + Name);
        B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    }
    EXPECT_EQ(Statuses.back(), "Added favourite slot 4: d");
    EXPECT_EQ(ButtonTexts(B), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The path is looked up before a slot is chosen; with all slots full, a missed duplicate would
    // overwrite slot 1.
    Open(B, H + "/b");
    B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Favourite already exists: " + H + "/b");
    // Four filled slots: "+" overwrites the first.
    Open(B, H + "/e");
    B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Added favourite slot 1: e");
    EXPECT_EQ(ButtonTexts(B), (std::vector<std::string>{"e", "b", "c", "d"}));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(File))["favourites"][0]["path"], H + "/e");

    // The root: "Slot N" when a slot is set to it, "/" when "+" adds it. Without the core's
    // mouse state a right click sets the slot.
    const std::vector<GLFileSystemBrowser::FavouriteLocation> FourEmpty(4);
    Access::SetFavourites(B, FourEmpty);
    Open(B, "/");
    // The root has no folder name to use as a label, so the slot's own number is used: index 2
    // gives "Slot 3".
    B.FavouriteButtons[2]->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(B.GetFavourites()[2].Label, "Slot 3");
    EXPECT_EQ(Statuses.back(), "Favourite slot 3 set to: /");
    B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Favourite already exists: /");
    // Emptied again, because "+" would go on finding the root in slot 3 and never add it.
    Access::SetFavourites(B, FourEmpty);
    B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Added favourite slot 1: /");
    EXPECT_EQ(ButtonTexts(B)[0], "/");
    // A labelled slot keeps its label when pointed elsewhere.
    Open(B, H + "/c");
    // Button 2 is the right button. Only the path changes here, so the slot keeps the label "/"
    // although it now leads to another folder.
    B.FavouriteButtons[0]->EventMouseClick(2, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Favourite slot 1 set to: " + H + "/c");
    EXPECT_EQ(B.GetFavourites()[0].Label, "/");
    EXPECT_EQ(B.GetFavourites()[0].Path, H + "/c");
}

// A folder saved as "<dir>/" or "<dir>/x/.." is the folder "<dir>": its slot is labelled with
// the folder's name, and "+" in that folder finds it, so the folder is listed once.
TEST_F(favourites, OneFolderHasOneSpelling)
{
    // The folder x must really exist, so that "x/.." is a path that can be opened.
    fs::create_directories(H + "/Music/x");
    GLFileSystemBrowser& B = Make();
    std::vector<std::string> Statuses;
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
    for (const std::string& Saved : {H + "/Music/", H + "/Music/x/..", H + "/Music//"}) {
        SCOPED_TRACE(Saved);
        // The extra braces matter: they make an array with one object in it. One pair fewer would
        // turn the value into the object itself.
        nlohmann::json State = {{"favourites", {{{"path", Saved}}}}};
        B.ApplyState(State, [](GLChildWindow*, const nlohmann::json&) {});
        EXPECT_EQ(B.GetFavourites()[0].Path, H + "/Music");
        EXPECT_EQ(ButtonTexts(B)[0], "Music");
        // Three saved spellings times three opened ones gives nine checks, each of which must find
        // the one slot.
        for (const std::string& Opened : {H + "/Music/", H + "/Music", H + "/Music/x/.."}) {
            Open(B, Opened);
            B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
            EXPECT_EQ(Statuses.back(), "Favourite already exists: " + H + "/Music");
        }
        // Nothing was added by the three "+" clicks; a spelling taken for a new folder would make
        // this 2 or more.
        EXPECT_EQ(Filled(B), 1u);
    }
    EXPECT_EQ(glfsb::CanonicalizePath(H + "/Music/x/.."), H + "/Music");
    // The path need not exist: the missing part is kept and only the closing slash goes. The root,
    // checked next, is the one path that must keep its slash.
    EXPECT_EQ(glfsb::CanonicalizePath(H + "/not/there/"), H + "/not/there");
    EXPECT_EQ(glfsb::CanonicalizePath("/"), "/");
}

TEST_F(favourites, ContextMenuItemsAndLabelField)
{
    Mouse M;
    // With a mouse state present, a right click opens the menu; with none, as in the test before,
    // it sets the slot directly.
    Root.pMouse = &M;
    GLFileSystemBrowser& B = Make();
    std::vector<std::string> Statuses;
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
    Open(B, H + "/a");
    B.FavouriteButtons[0]->EventMouseClick(0, 0.0, 0.0);

    // A right click opens the menu for that slot.
    M.X3D = 0.1, M.Y3D = 0.2;
    B.FavouriteButtons[0]->EventMouseClick(2, 0.1, 0.2);
    EXPECT_TRUE(B.pFavouriteContextMenu->bOpen);
    EXPECT_EQ(Access::FavouriteIndex(B), 0);

    // 3: the label field opens with the label, focused, caret at the end.
    B.pFavouriteContextMenu->SignalItemSelected.emit(3);
    EXPECT_EQ(Statuses.back(), "Enter a new label and press Enter.");
    EXPECT_TRUE(B.pFavouriteRenameInput->bVisible);
    EXPECT_EQ(B.pFavouriteRenameInput->Text, "a");
    EXPECT_TRUE(B.pFavouriteRenameInput->bHasFocus);
    // The label "a" has one character, so the end of the text is position 1.
    EXPECT_EQ(B.pFavouriteRenameInput->CursorPos, 1);

    // A blank label is refused with the field kept open.
    B.pFavouriteRenameInput->SetText("   ", true);
    // Spaces are trimmed before the check, so three of them count as empty. The old label must
    // survive the refusal.
    B.pFavouriteRenameInput->SignalSubmitted.emit(B.pFavouriteRenameInput->Text);
    EXPECT_EQ(Statuses.back(), "Favourite label cannot be empty.");
    EXPECT_TRUE(B.pFavouriteRenameInput->bVisible);
    EXPECT_EQ(B.GetFavourites()[0].Label, "a");

    B.pFavouriteRenameInput->SetText(" Projects ", true);
    B.pFavouriteRenameInput->SignalSubmitted.emit(B.pFavouriteRenameInput->Text);
    EXPECT_EQ(Statuses.back(), "Renamed favourite to: Projects");
    EXPECT_EQ(ButtonTexts(B)[0], "Projects");
    EXPECT_FALSE(B.pFavouriteRenameInput->bVisible);
    EXPECT_FALSE(B.pFavouriteRenameInput->bHasFocus);
    EXPECT_EQ(B.pFavouriteRenameInput->Text, "");
    // -1 means that no slot is chosen; finishing the rename must reset it so that a later menu
    // item cannot hit this slot.
    EXPECT_EQ(Access::FavouriteIndex(B), -1);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(File))["favourites"][0]["label"], "Projects");

    // 2: set to the current path; 1: open; 4: clear.
    Open(B, H + "/b");
    // Every menu item below is preceded by its own right click, because a finished action does not
    // leave the slot chosen.
    B.FavouriteButtons[0]->EventMouseClick(2, 0.1, 0.2);
    B.pFavouriteContextMenu->SignalItemSelected.emit(2);
    EXPECT_EQ(Statuses.back(), "Favourite slot 1 set to: " + H + "/b");
    EXPECT_EQ(ButtonTexts(B)[0], "Projects");
    // Moves away from the slot's folder, so that the check after item 1 can only pass if the item
    // opened it.
    Open(B, H);
    B.FavouriteButtons[0]->EventMouseClick(2, 0.1, 0.2);
    B.pFavouriteContextMenu->SignalItemSelected.emit(1);
    EXPECT_EQ(B.GetCurrentDirectory(), H + "/b");
    B.FavouriteButtons[0]->EventMouseClick(2, 0.1, 0.2);
    B.pFavouriteContextMenu->SignalItemSelected.emit(4);
    EXPECT_EQ(Statuses.back(), "Favourite slot 1 cleared.");
    EXPECT_EQ(ButtonTexts(B)[0], "Slot 1");
    // Clearing is saved as well: the label must be gone from the file, not just from the button.
    EXPECT_EQ(ReadFile(File).find("Projects"), std::string::npos);

    // A menu item without a chosen slot, and the remove and rename commands, need a slot.
    const std::size_t Count = Statuses.size();
    B.pFavouriteContextMenu->SignalItemSelected.emit(4);
    // Without a chosen slot the menu item is ignored in silence, while the two commands below tell
    // the user to choose one.
    EXPECT_EQ(Statuses.size(), Count);
    Access::RemoveSelectedFavourite(B);
    EXPECT_EQ(Statuses.back(), "Select a favourite first.");
    Access::RenameSelectedFavourite(B);
    EXPECT_EQ(Statuses.back(), "Select a favourite first.");
    // M is a local variable and Root outlives the test body, so the pointer is taken back before M
    // ends.
    Root.pMouse = nullptr;
}

// A favourites file that cannot be written: every change says so after its own sentence and
// is kept in the slots; once the file can be written the sentence goes.
TEST_F(favourites, AChangeThatCannotBeSavedIsSaid)
{
    Mouse M;
    Root.pMouse = &M;
    GLFileSystemBrowser& B = Make();
    std::vector<std::string> Statuses;
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
    fs::remove_all(File);
    // A folder in that place makes the write fail for every user, root included, whom file
    // permissions would not stop.
    fs::create_directories(File); // a folder where the file goes
    // Starts with a space because it is appended to the sentence about the change itself.
    const std::string Unsaved = " Favourites not saved: " + File;

    Open(B, H + "/a");
    B.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Added favourite slot 1: a" + Unsaved);
    // Setting a slot by its button allows a folder that another slot already holds; only "+"
    // refuses duplicates.
    B.FavouriteButtons[1]->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Statuses.back(), "Favourite slot 2 set to: " + H + "/a" + Unsaved);
    M.X3D = 0.1, M.Y3D = 0.2;
    B.FavouriteButtons[0]->EventMouseClick(2, 0.1, 0.2);
    B.pFavouriteContextMenu->SignalItemSelected.emit(3);
    B.pFavouriteRenameInput->SetText("Alpha", true);
    B.pFavouriteRenameInput->SignalSubmitted.emit(B.pFavouriteRenameInput->Text);
    EXPECT_EQ(Statuses.back(), "Renamed favourite to: Alpha" + Unsaved);
    EXPECT_EQ(ButtonTexts(B)[0], "Alpha") << "kept for this run";

    fs::remove_all(File);
    // This save succeeds, so the status carries no addition.
    B.FavouriteButtons[1]->EventMouseClick(2, 0.1, 0.2);
    B.pFavouriteContextMenu->SignalItemSelected.emit(4);
    EXPECT_EQ(Statuses.back(), "Favourite slot 2 cleared.");
    // The rename was made while saving failed, yet it is in the file now: a save writes all slots,
    // so the next good one brings earlier changes along.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(File))["favourites"][0]["label"], "Alpha");
}

TEST_F(favourites, TextThatIsNotUtf8IsSavedWithReplacement)
{
    // A file name on Linux is a string of bytes, and the byte ff never occurs in UTF-8.
    const std::string Raw = H + "/dir-\xff";
    fs::create_directories(Raw);
    GLFileSystemBrowser& B = Make();
    Open(B, Raw);
    B.FavouriteButtons[0]->EventMouseClick(0, 0.0, 0.0);
    // The raw bytes must be kept, since a path with the replacement character would name another
    // folder and could not be opened.
    EXPECT_EQ(B.GetFavourites()[0].Path, Raw); // kept raw in memory
    EXPECT_EQ(ButtonTexts(B)[0], "dir-\xEF\xBF\xBD");

    // The byte c3 opens a two-byte character, but a space follows. Only the broken byte may be
    // replaced; the space and the rest of the label stay.
    Access::SetFavourites(B, {{"bad\xc3 label", Raw}});
    Access::SaveFavourites(B);
    const std::string Text = ReadFile(File);
    // The parser rejects text that is not valid UTF-8, so getting past this line already shows
    // that the file is well formed.
    const nlohmann::json J = nlohmann::json::parse(Text);
    EXPECT_EQ(J["favourites"][0]["label"], "bad\xEF\xBF\xBD label");
    EXPECT_EQ(J["favourites"][0]["path"], H + "/dir-\xEF\xBF\xBD");
    EXPECT_NE(Text.back(), '\n');
}

TEST_F(favourites, EachBrowserKeepsItsSlotsAndTheLastWriterWins)
{
    GLFileSystemBrowser& First = Make();
    GLFileSystemBrowser Second(8);
    // Second loads before First has saved anything, so it starts with four empty slots and learns
    // nothing of First's later change.
    ASSERT_TRUE(Second.Init());
    Open(First, H + "/a");
    First.FavouriteButtons[0]->EventMouseClick(0, 0.0, 0.0);
    Open(Second, H + "/b");
    Second.FavouriteButtons[1]->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(ButtonTexts(First), (std::vector<std::string>{"a", "Slot 2", "Slot 3", "Slot 4"}));
    const nlohmann::json J = nlohmann::json::parse(ReadFile(File));
    // An empty slot is written as an empty object to keep the positions. Second's empty slot 1 has
    // replaced the "a" that First had saved, since a save does not merge.
    EXPECT_EQ(J["favourites"][0], nlohmann::json::object());
    EXPECT_EQ(J["favourites"][1]["path"], H + "/b");

    // Saved widget state replaces the slots without writing the file.
    const std::string Before = ReadFile(File);
    // The state has one entry, so slot 2, filled a moment ago, is emptied and slot 1 becomes "x".
    Second.ApplyState({{"favourites", {{{"label", "x"}, {"path", H + "/c"}}}}}, nullptr);
    EXPECT_EQ(ButtonTexts(Second), (std::vector<std::string>{"x", "Slot 2", "Slot 3", "Slot 4"}));
    EXPECT_EQ(ReadFile(File), Before);
    Second.Destroy();
}

TEST_F(favourites, SavesKilledAtRandomMomentsLeaveACompleteFile)
{
    GLFileSystemBrowser& B = Make();
    // Two contents of different lengths, so a torn write cannot pass for either.
    const std::vector<GLFileSystemBrowser::FavouriteLocation> Short = {{"a", H + "/a"}};
    const std::vector<GLFileSystemBrowser::FavouriteLocation> Long = {
        {std::string(3000, 'L'), H + "/b"}, {"c", H + "/c"}, {"d", H + "/d"}, {"e", H + "/e"}};
    Access::SetFavourites(B, Long);
    Access::SaveFavourites(B);
    // The reference texts come from real saves, so the check below does not depend on how the file
    // is laid out.
    const std::string LongText = ReadFile(File);
    Access::SetFavourites(B, Short);
    Access::SaveFavourites(B);
    const std::string ShortText = ReadFile(File);
    ASSERT_NE(LongText, ShortText);

    // A new seed for each run varies the moments; it is put in the trace so that a failing run's
    // delays can be drawn again.
    const unsigned Seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int> DelayUs(0, 30000);
    for (int Round = 0; Round < 25; ++Round) {
        // The child works on its own copy of the browser, so its slot changes do not reach this
        // process. The file is the only thing the two share.
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // The loop never ends, so the child never gets to the code after it or to TearDown,
            // which would remove the folders the parent is using.
            for (unsigned i = 0;; ++i) {
                Access::SetFavourites(B, i % 2 ? Short : Long);
                Access::SaveFavourites(B);
            }
        }
        // Up to 30 milliseconds. A very short wait may kill the child before its first save; the
        // file is then the one from the round before and must still be complete.
        std::this_thread::sleep_for(std::chrono::microseconds(DelayUs(Random)));
        ::kill(Child, SIGKILL);
        int Status = 0;
        // Waits until the child is really gone, so nothing can still write while the file is read.
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        const std::string Text = ReadFile(File);
        // Only the size is printed, as the long content has a label of 3000 characters.
        ASSERT_TRUE(Text == ShortText || Text == LongText) << "round " << Round << ": " << Text.size() << " bytes";

        GLFileSystemBrowser Reader(8);
        ASSERT_TRUE(Reader.Init());
        std::vector<std::string> Statuses;
        Reader.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });
        Access::LoadFavourites(Reader);
        EXPECT_TRUE(Statuses.empty());
        // The short content fills one slot and the long one four, so the count shows that the
        // loader saw the same file as the comparison.
        EXPECT_EQ(Filled(Reader), Text == ShortText ? 1u : 4u);
        Reader.Destroy();
    }
}
