// The music browser over real temporary trees: the parent row, the ordering and the kinds
// listed, links, an unreadable folder seen by an unprivileged user, the per-folder selection
// memory, activation, the favourite slots with their context menu, an unreadable date and
// names that are not UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../deck/audio_files.h"
#include "deck_panel_core.h"
#include "commander/divazaduvudops.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"

namespace {

namespace fs = std::filesystem;
using deck_panel_test::DeckCoreTest;

// Fixture that records the status texts of a panel and builds folders below the temporary
// directory. Tests drive the panel through its methods and then read its list rows and fields
// directly.
class browser : public DeckCoreTest
{
protected:
    // The signal is connected after MakePanel returns, so Status does not hold texts sent while
    // the panel was being made.
    DIDuroPanel& MakeDeck()
    {
        DIDuroPanel& Deck = MakePanel();
        Deck.SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        return Deck;
    }
    // A folder below the temporary directory, created with its parents.
    fs::path Folder(const std::string& Relative)
    {
        const fs::path Path = Dir / Relative;
        fs::create_directories(Path);
        // The canonical form is returned because tests compare it with BrowserDirectory, which
        // holds the resolved target after navigation through a link.
        return DIVazaduvudCanonicalizePath(Path.string());
    }
    // Reads the names from the list widget, so folders appear with a trailing slash and the parent
    // as "..".
    static std::vector<std::string> Names(const DIDuroPanel& Deck)
    {
        std::vector<std::string> Out;
        for (const DIVazaduvudListView::RowData& Row : Deck.pBrowserList->Rows)
            Out.push_back(Row.NameText);
        return Out;
    }
    // Row 0 is the parent row except at the root, so the first real entry of a folder is row 1.
    void Select(DIDuroPanel& Deck, int Row) { Deck.pBrowserList->SetSelectedIndex(Row, false); }
    std::string LastStatus() const { return Status.empty() ? std::string() : Status.back(); }

    // Grows for the whole test. A test that expects silence notes the size first and compares it
    // afterwards.
    std::vector<std::string> Status;
};

TEST_F(browser, ParentRowExceptAtTheRootAndTheKindsInTheirOrder)
{
    DIDuroPanel& Deck = MakeDeck();
    Deck.NavigateBrowserTo("/");
    ASSERT_FALSE(Deck.pBrowserList->Rows.empty());
    EXPECT_NE(Deck.pBrowserList->Rows.front().NameText, "..");

    struct Case
    {
        std::vector<std::string> Dirs;
        std::vector<std::string> Files;
        std::vector<std::string> Expected;
    };
    // The first case shows folders before files, upper-case extensions accepted, and cover.jpg and
    // notes.txt dropped. By plain byte order "Beta" would come before "alpha". In the second case
    // the names are equal up to the sixth character, where '.' (0x2E) sorts before '2' (0x32).
    const Case Cases[] = {
        {{"Beta", "alpha"},
         {"Gamma.ogg", "beta.mp3", "cover.jpg", "notes.txt", "loud.MP3", "z.FLAC"},
         {"..", "alpha/", "Beta/", "beta.mp3", "Gamma.ogg", "loud.MP3", "z.FLAC"}},
        {{}, {"beta.ogg", "alpha2.ogg", "Alpha.ogg"}, {"..", "Alpha.ogg", "alpha2.ogg", "beta.ogg"}},
        // Only ASCII letters are lower-cased: the UTF-8 lead byte of "Ä" sorts after them all.
        {{"\xC3\x84rger", "zulu"}, {"\xC3\x84pfel.ogg", "zz.ogg"}, {"..", "zulu/", "\xC3\x84rger/", "zz.ogg", "\xC3\x84pfel.ogg"}},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        // A fresh folder per case, order0 to order2, keeps the files of one case out of the next
        // listing.
        const fs::path Root = Folder("order" + std::to_string(Index++));
        for (const std::string& D : C.Dirs)
            fs::create_directory(Root / D);
        for (const std::string& F : C.Files)
            std::ofstream(Root / F) << std::string(16, 'x');
        Deck.NavigateBrowserTo(Root);
        EXPECT_EQ(Names(Deck), C.Expected) << Root;
        // BrowserEntries runs parallel to the rows: the same index gives the path behind a row,
        // and index 0 is the parent folder.
        ASSERT_EQ(Deck.BrowserEntries.size(), Deck.pBrowserList->Rows.size());
        EXPECT_EQ(Deck.BrowserEntries.front(), Root.parent_path());
        EXPECT_TRUE(Deck.pBrowserList->Rows.front().bParentLink);
    }
    // The deck still shows the last case, where row 3 is zz.ogg after the parent and two folders.
    // Its size is the 16 bytes written above.
    EXPECT_EQ(Deck.pBrowserList->Rows[3].SizeText, "16 B");
    EXPECT_EQ(Deck.pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnName], "Filename");
    // The date column is hidden, yet the rows still carry DateText, which UnreadableDateShowsDash
    // reads.
    EXPECT_FALSE(Deck.pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnDate]);
}

TEST_F(browser, LinksAreFollowedAndABrokenOneIsSkipped)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path Root = Folder("links");
    const fs::path Target = Folder("elsewhere/music");
    WriteBytes("elsewhere/song.ogg", 8);
    fs::create_directory_symlink(Target, Root / "linked");
    fs::create_symlink(Dir / "elsewhere/song.ogg", Root / "song-link.ogg");
    // nowhere.mp3 is never created, so this link has a playable extension but no target.
    fs::create_symlink(Dir / "nowhere.mp3", Root / "dead.mp3");
    Deck.NavigateBrowserTo(Root);
    EXPECT_EQ(Names(Deck), (std::vector<std::string>{"..", "linked/", "song-link.ogg"}));
    EXPECT_TRUE(Deck.pBrowserList->Rows[1].bDirectory);
    // The 8 bytes are the size of song.ogg, not the length of the link itself.
    EXPECT_EQ(Deck.pBrowserList->Rows[2].SizeText, "8 B");

    // Navigating through the link lands in its canonical target.
    Select(Deck, 1);
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(Deck.BrowserDirectory, Target);
    EXPECT_EQ(LastStatus(), "Browsing: " + Target.string());
}

TEST_F(browser, UnreadableFolderStillListsItsParentForAnUnprivilegedUser)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path Locked = Folder("locked");
    // If the folder could be read, this file would add a second row and the child would exit with
    // 1. Opening the temporary directory to 0755 lets the other user pass through it, so that the
    // locked folder is what stops the listing.
    WriteBytes("locked/hidden.ogg", 4);
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(Locked.c_str(), 0);
    // The listing runs in a child that drops to nobody, as setpriv --reuid would: root reads
    // any folder.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The order matters: once the user id is dropped, the process may no longer change its
        // groups. The calls need root or the matching capabilities, and without them the child
        // exits with 3.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        // The child works on its own copy of the panel, so nothing it changes reaches the parent.
        // It leaves through _exit, which runs no destructors, so the fixture is torn down in the
        // parent alone.
        Deck.BrowserDirectory = Locked;
        const auto Rows = Deck.BuildBrowserRows();
        ::_exit(Rows.size() == 1 && Rows[0].NameText == ".." && Deck.BrowserEntries.size() == 1 ? 0 : 1);
    }
    int Result = 0;
    // The mode is restored right after the child has ended and before its result is checked, so a
    // failed check does not leave a locked folder behind.
    ASSERT_EQ(::waitpid(Child, &Result, 0), Child);
    ::chmod(Locked.c_str(), 0755);
    // The exit status has a meaning only after a normal exit; a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(Result));
    EXPECT_EQ(WEXITSTATUS(Result), 0) << "3: could not drop to nobody; 1: more or other rows than ..";
}

TEST_F(browser, SelectionIsRememberedPerFolderAsARowIndex)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path Root = Folder("memory");
    const fs::path Sub = Folder("memory/sub");
    Folder("memory/other");
    for (const char* Name : {"a.ogg", "b.ogg", "c.ogg", "d.ogg"})
        WriteBytes(std::string("memory/sub/") + Name, 4);

    Deck.NavigateBrowserTo(Root);
    Deck.NavigateBrowserTo(Sub);
    // The rows are "..", a, b, c and d, so row 3 is c.ogg. Leaving the folder is enough to store
    // the row, as no other call is made before coming back.
    Select(Deck, 3);
    Deck.NavigateBrowserTo(Root);
    Deck.NavigateBrowserTo(Sub);
    EXPECT_EQ(Deck.pBrowserList->SelectedIndex, 3);

    // Row 4 is d.ogg. With c and d removed the rows are "..", a and b, so the remembered 4 becomes
    // 2, the last valid index.
    Select(Deck, 4);
    Deck.NavigateBrowserTo(Root);
    fs::remove(Sub / "c.ogg");
    fs::remove(Sub / "d.ogg");
    Deck.NavigateBrowserTo(Sub);
    EXPECT_EQ(Deck.pBrowserList->SelectedIndex, 2) << "clamped to the last of the three rows";

    // Navigating to the folder already shown keeps the row.
    Select(Deck, 1);
    Deck.NavigateBrowserTo(Sub);
    EXPECT_EQ(Deck.pBrowserList->SelectedIndex, 1);

    Deck.NavigateBrowserTo(Root / "other");
    EXPECT_EQ(Deck.pBrowserList->SelectedIndex, 0) << "a folder never visited";

    // A path that is not a directory changes nothing and says nothing.
    const std::size_t Said = Status.size();
    // Earlier navigation may have set the flag. Clearing it here means that a true value at the
    // end could only come from the two rejected paths, one a regular file and one missing.
    Deck.bDeckStateSavePending = false;
    Deck.NavigateBrowserTo(Sub / "a.ogg");
    Deck.NavigateBrowserTo(Root / "missing");
    EXPECT_EQ(Deck.BrowserDirectory, Root / "other");
    EXPECT_EQ(Status.size(), Said);
    EXPECT_FALSE(Deck.bDeckStateSavePending);
}

TEST_F(browser, ActivatingGoesUpOrEnqueues)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path Root = Folder("activate/inner");
    ASSERT_TRUE(deck_test::MakeTone((Root / "tone.ogg").string(), "0.5", "0.5", 0.2, {"-c:a", "libvorbis"}));

    Deck.NavigateBrowserTo(Root);
    Deck.bDeckStateSavePending = false;
    // Only the growth by one is checked, so the test does not depend on what the playlist held at
    // the start.
    const std::size_t Before = Deck.PlaylistManager.ActivePlaylist().Tracks.size();
    Select(Deck, 1);
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(LastStatus(), "Enqueued: tone.ogg");
    EXPECT_EQ(Deck.BrowserDirectory, Root);
    const auto& Tracks = Deck.PlaylistManager.ActivePlaylist().Tracks;
    ASSERT_EQ(Tracks.size(), Before + 1);
    EXPECT_EQ(fs::path(Tracks.back().FullPath), Root / "tone.ogg");

    // Row 0 is the parent link, so the same call that enqueued a file now changes the folder.
    Select(Deck, 0);
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(Deck.BrowserDirectory, Root.parent_path());
    EXPECT_TRUE(Deck.bDeckStateSavePending);

    // An empty folder's parent row is all there is; with its rows gone nothing is activated.
    Deck.pBrowserList->SetRows({});
    const std::size_t Said = Status.size();
    // With no rows there is no selected entry to act on, so the call must return without a message
    // or a change of folder.
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(Status.size(), Said);
    EXPECT_EQ(Deck.BrowserDirectory, Root.parent_path());
}

TEST_F(browser, FavouriteSlots)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path A = Folder("fav/a");
    const fs::path B = Folder("fav/b");
    const fs::path C = Folder("fav/c");

    // Init puts the start folder in F1 and leaves F2 empty: "+" fills F2, then replaces F1.
    ASSERT_EQ(Deck.FavouritePaths.size(), 2u);
    Deck.NavigateBrowserTo(A);
    Deck.AddCurrentPathToFavourites();
    EXPECT_EQ(Deck.FavouritePaths[1], A);
    Deck.NavigateBrowserTo(B);
    Deck.bDeckStateSavePending = false;
    // F1 and F2 are both taken now, so the new folder goes into F1 while A stays in F2.
    Deck.AddCurrentPathToFavourites();
    EXPECT_EQ(Deck.FavouritePaths[0], B);
    EXPECT_EQ(Deck.FavouritePaths[1], A);
    EXPECT_EQ(LastStatus(), "Added favourite: " + B.string());
    EXPECT_TRUE(Deck.bDeckStateSavePending);
    // The button shows the last component of the path, not the whole path.
    EXPECT_EQ(Deck.FavouriteButtons[0]->sText, "b");

    // Slots count from 0 and labels from 1, so index 4 is reported as F5. The vector grows from 2
    // to 5 entries, and the skipped slots 2 and 3 stay empty.
    Deck.SetFavouriteToCurrentPath(4);
    ASSERT_EQ(Deck.FavouritePaths.size(), 5u);
    EXPECT_EQ(Deck.FavouritePaths[4], B);
    EXPECT_TRUE(Deck.FavouritePaths[2].empty());
    EXPECT_EQ(LastStatus(), "Favourite F5 set to: " + B.string());
    // A negative slot is ignored and the vector keeps its size.
    Deck.SetFavouriteToCurrentPath(-1);
    EXPECT_EQ(Deck.FavouritePaths.size(), 5u);

    Deck.OpenFavourite(1);
    EXPECT_EQ(Deck.BrowserDirectory, A);
    // Three ways to have no favourite: slot 2 exists but is empty, 7 lies past the five entries,
    // and -1 is negative. They give the same message.
    for (int Slot : {2, 7, -1}) {
        Deck.OpenFavourite(Slot);
        EXPECT_EQ(LastStatus(), "Favourite slot is empty. Use + or right-click to set it.") << Slot;
    }

    // A slot whose folder was deleted does nothing.
    Deck.SetFavouriteToCurrentPath(3);
    Deck.NavigateBrowserTo(C);
    // Slot 3 already holds A from the call before the navigation, so this also covers overwriting
    // a slot that is in use.
    Deck.SetFavouriteToCurrentPath(3);
    fs::remove(C);
    Deck.NavigateBrowserTo(A);
    const std::size_t Said = Status.size();
    // The slot still holds a path, so the message for empty slots does not appear, and the browser
    // stays in A.
    Deck.OpenFavourite(3);
    EXPECT_EQ(Deck.BrowserDirectory, A);
    EXPECT_EQ(Status.size(), Said);

    // The context menu acts on the slot it was opened for.
    Deck.OpenFavouriteContextMenu(1);
    EXPECT_EQ(Deck.ContextFavouriteIndex, 1);
    // Emitting the signal stands for a click on a menu item: 3 clears the slot, 2 stores the
    // current folder and 1 opens it. The slot index set on opening serves all three.
    Deck.pFavouriteContextMenu->SignalItemSelected.emit(3);
    EXPECT_EQ(LastStatus(), "Favourite F2 cleared.");
    EXPECT_TRUE(Deck.FavouritePaths[1].empty());
    EXPECT_EQ(Deck.FavouriteButtons[1]->sText, "<Favourite 2>");
    Deck.pFavouriteContextMenu->SignalItemSelected.emit(2);
    EXPECT_EQ(Deck.FavouritePaths[1], A);
    // Moves away from A first, so that opening the favourite has a visible effect.
    Deck.NavigateBrowserTo(B);
    Deck.pFavouriteContextMenu->SignalItemSelected.emit(1);
    EXPECT_EQ(Deck.BrowserDirectory, A);
}

TEST_F(browser, UnreadableDateShowsDash)
{
    // tmpfs keeps a time of 2603, which the file clock cannot represent; most disks clamp it.
    tarvik_test::ScopedEnv Shm{"TMPDIR", std::string("/dev/shm")};
    // Constructed after TMPDIR is changed, so that the folder is made on /dev/shm, and destroyed
    // before the variable is restored.
    tarvik_test::TempDir Tree("deck-browser-date");
    const fs::path File = Tree / "old.ogg";
    {
        // The inner block closes the stream before the time is set; a later flush would replace it
        // with the current time.
        std::ofstream(File) << "x";
    }
    // The entries are access and modification time. 20,000,000,000 s is about 634 years after
    // 1970. In libstdc++ the file clock counts 64-bit nanoseconds from 2174, which reach some 292
    // years further, to about 2466.
    const struct timespec Times[2] = {{20'000'000'000, 0}, {20'000'000'000, 0}};
    std::error_code Error;
    const bool bSet = ::utimensat(AT_FDCWD, File.c_str(), Times, 0) == 0;
    (void)fs::last_write_time(File, Error);
    // The test means something only if the time was set and reading it back fails. A file system
    // that clamps the value reads back without an error and leads to the skip.
    if (!bSet || !Error)
        GTEST_SKIP() << "no file system here keeps a time beyond the file clock";
    DIDuroPanel& Deck = MakeDeck();
    Deck.NavigateBrowserTo(Tree.Path());
    ASSERT_EQ(Names(Deck), (std::vector<std::string>{"..", "old.ogg"}));
    EXPECT_EQ(Deck.pBrowserList->Rows[1].DateText, "-");
    // The parent row shows a fixed word instead of a date.
    EXPECT_EQ(Deck.pBrowserList->Rows[0].DateText, "parent");
}

TEST_F(browser, NamesThatAreNotUtf8KeepTheirBytes)
{
    DIDuroPanel& Deck = MakeDeck();
    const fs::path Root = Folder("bytes");
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. A hex escape takes in every hex digit
    // that follows it, so the next character in these literals must not be 0-9 or a-f.
    const fs::path Odd = Folder("bytes/m\xFFsik");
    WriteBytes("bytes/m\xFFsik/s\xFE.ogg", 4);
    Deck.NavigateBrowserTo(Root);
    ASSERT_EQ(Names(Deck), (std::vector<std::string>{"..", "m\xFFsik/"}));
    Select(Deck, 1);
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(Deck.BrowserDirectory, Odd);
    ASSERT_EQ(Names(Deck), (std::vector<std::string>{"..", "s\xFE.ogg"}));
    EXPECT_EQ(Deck.BrowserEntries[1], Odd / "s\xFE.ogg");
    // Replacing the odd byte anywhere on the way would give a path that does not exist on disk.
    EXPECT_TRUE(fs::exists(Deck.BrowserEntries[1]));
    Select(Deck, 1);
    Deck.ActivateSelectedBrowserEntry();
    EXPECT_EQ(LastStatus(), "Enqueued: s\xFE.ogg");
    // F1 is taken from the start and F2 is empty, so the folder lands in slot 1. Opening it from
    // Root shows that the stored path kept its bytes too.
    Deck.AddCurrentPathToFavourites();
    Deck.NavigateBrowserTo(Root);
    Deck.OpenFavourite(1);
    EXPECT_EQ(Deck.BrowserDirectory, Odd);
}

} // namespace
