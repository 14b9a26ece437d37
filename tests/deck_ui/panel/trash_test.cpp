// The deck's own trash (suite trash) on temporary trees over the scripted media service: the
// mirrored layout with its numbered names, the legacy migration, what a delete removes from
// the playlists and does to playback, the confirmation dialog, undo and redo over shared
// snapshots, and the project's rulings: exact (case-sensitive) paths, an honest undo across
// file systems, no move over what stands at the original place, a trash that never moves
// itself, and the failures only an unprivileged user meets (run through setpriv).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/mount.h>
#include <unistd.h>

#include "deck_trash_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltogglebutton.h"

namespace {

namespace fs = std::filesystem;
using deck_trash_test::Lexists;
using deck_trash_test::ModeOf;

class trash : public deck_trash_test::DeckTrashTest
{
protected:
    std::uintmax_t SizeOf(const fs::path& Path) const
    {
        std::error_code Error;
        const std::uintmax_t Size = fs::file_size(Path, Error);
        return Error ? 0 : Size;
    }
    // A new deck over the current directories, its status lines from Init on recorded in Out.
    std::unique_ptr<DIDuroPanel> StartDeck(std::vector<std::string>& Out)
    {
        auto Deck = std::make_unique<DIDuroPanel>(8, &Media);
        Deck->SignalStatusChanged.connect([&Out](const std::string& Text) { Out.push_back(Text); });
        Deck->pParentGLWindow = &Host;
        Deck->LX1 = -1.0, Deck->LY1 = 1.0, Deck->LX2 = 1.0, Deck->LY2 = -1.0;
        Deck->Init();
        return Deck;
    }
};

} // namespace

TEST_F(trash, AnItemKeepsItsPathAndATakenPlaceGetsTheNextNumber)
{
    const fs::path A = File("music/a.mp3", 1);
    Fill(0, {A});
    for (std::size_t Round = 1; Round <= 3; ++Round) {
        WriteBytes("music/a.mp3", Round);
        ASSERT_TRUE(Panel->DeletePathAndSyncPlaylists(A, nullptr)) << LastStatus();
        EXPECT_EQ(LastStatus(), "Moved to DIDuro trash: a.mp3");
        EXPECT_FALSE(Lexists(A));
    }
    EXPECT_EQ(SizeOf(InTrash(A)), 1u);
    EXPECT_EQ(SizeOf(InTrash(A.parent_path() / "a.trash1.mp3")), 2u);
    EXPECT_EQ(SizeOf(InTrash(A.parent_path() / "a.trash2.mp3")), 3u);

    // A folder and names without an extension number the same way.
    for (const char* Name : {"Album", ".hidden"}) {
        for (int Round = 0; Round < 2; ++Round) {
            const bool bFolder = std::string(Name) == "Album";
            const fs::path Item = bFolder ? Folder(std::string("music/") + Name) : File(std::string("music/") + Name);
            ASSERT_TRUE(Panel->DeletePathAndSyncPlaylists(Item, nullptr)) << LastStatus();
        }
        EXPECT_TRUE(Lexists(InTrash(A.parent_path() / (std::string(Name) + ".trash1")))) << Name;
    }

    // All 9999 numbers taken: the item stays where it is, and so do its entries.
    const fs::path B = File("music/b.mp3", 7);
    const fs::path Place = InTrash(B);
    fs::create_directories(Place.parent_path());
    std::ofstream(Place.string()) << "x";
    for (int N = 1; N <= 9999; ++N)
        std::ofstream((Place.parent_path() / ("b.trash" + std::to_string(N) + ".mp3")).string()) << "x";
    Fill(0, {B});
    EXPECT_FALSE(Panel->CommitDeleteSelection({B}));
    EXPECT_TRUE(Said("No free name in DIDuro trash."));
    EXPECT_EQ(LastStatus(), "Delete failed for selected item(s).");
    EXPECT_EQ(SizeOf(B), 7u);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"b.mp3"}));
    EXPECT_TRUE(Panel->UndoStack.empty());
}

TEST_F(trash, LegacyTrashMovesOnceAndAFailureLetsStartUpGoOn)
{
    const fs::path Legacy = Dir / "runtime/diduro/trash";
    std::string Error;
    EXPECT_TRUE(Panel->MigrateLegacyTrashDirectory(&Error)) << "no legacy trash: nothing to do";

    // No trash yet: the legacy folder becomes it.
    WriteBytes("runtime/diduro/trash/a.mp3", 1);
    WriteBytes("runtime/diduro/trash/sub/b.mp3", 2);
    ASSERT_TRUE(Panel->MigrateLegacyTrashDirectory(&Error)) << Error;
    EXPECT_FALSE(Lexists(Legacy));
    EXPECT_EQ(SizeOf(TrashRoot() / "a.mp3"), 1u);
    EXPECT_EQ(SizeOf(TrashRoot() / "sub/b.mp3"), 2u);

    // A trash already there: each entry moves in, a taken name as name.trashN.
    WriteBytes("share/tarvik/diduro/trash/a.mp3.trash1", 3);
    WriteBytes("runtime/diduro/trash/a.mp3", 4);
    WriteBytes("runtime/diduro/trash/sub/c.mp3", 5);
    WriteBytes("runtime/diduro/trash/new/d.mp3", 6);
    ASSERT_TRUE(Panel->MigrateLegacyTrashDirectory(&Error)) << Error;
    EXPECT_FALSE(Lexists(Legacy));
    EXPECT_EQ(SizeOf(TrashRoot() / "a.mp3"), 1u);
    EXPECT_EQ(SizeOf(TrashRoot() / "a.mp3.trash1"), 3u);
    EXPECT_EQ(SizeOf(TrashRoot() / "a.mp3.trash2"), 4u);
    EXPECT_EQ(SizeOf(TrashRoot() / "sub.trash1/c.mp3"), 5u);
    EXPECT_EQ(SizeOf(TrashRoot() / "new/d.mp3"), 6u);

    // A trash root that is not a folder: the migration fails, start-up goes on and says so,
    // and nothing of the legacy trash is lost.
    fs::remove_all(TrashRoot());
    WriteBytes("share/tarvik/diduro/trash", 1);
    WriteBytes("runtime/diduro/trash/e.mp3", 7);
    std::vector<std::string> Said;
    const std::unique_ptr<DIDuroPanel> Deck = StartDeck(Said);
    ASSERT_FALSE(Said.empty());
    EXPECT_EQ(Said.back().rfind("DIDuro ready, but could not move old trash: ", 0), 0u) << Said.back();
    EXPECT_GT(Said.back().size(), std::string("DIDuro ready, but could not move old trash: ").size());
    EXPECT_EQ(SizeOf(Legacy / "e.mp3"), 7u);
    Deck->Destroy();
}

TEST_F(trash, AFolderTakesTheEntriesInsideItAndOnlyThose)
{
    const fs::path Music = Folder("Music");
    const fs::path X = File("Music/x.mp3"), Y = File("Music/sub/y.mp3"), Z = File("Music2/z.mp3");
    Fill(0, {X, Z, Y});
    Fill(1, {Y, Z});
    ASSERT_TRUE(Panel->CommitDeleteSelection({Music}));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"z.mp3"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"z.mp3"}));
    EXPECT_TRUE(Lexists(InTrash(Y)));
    EXPECT_TRUE(Lexists(Z));
    EXPECT_EQ(LastStatus(), "Moved 1 file(s) to DIDuro trash.");
}

TEST_F(trash, PathsCompareExactlySongAndsongAreTwoFiles)
{
    const fs::path Upper = File("case/Song.mp3", 1), Lower = File("case/song.mp3", 2);
    Fill(0, {Upper, Lower, Upper});
    Fill(1, {Lower});
    ASSERT_TRUE(Panel->CommitDeleteSelection({Upper}));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"song.mp3"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"song.mp3"}));
    EXPECT_EQ(SizeOf(Lower), 2u);
    EXPECT_EQ(SizeOf(InTrash(Upper)), 1u);
}

TEST_F(trash, AMissingFileLosesItsEntriesEverywhereAndUndoBringsThemBack)
{
    const fs::path Gone = File("gone/gone.mp3");
    const fs::path Kept = File("gone/kept.mp3");
    Fill(0, {Gone, Kept, Gone});
    Fill(1, {Gone});
    fs::remove(Gone);
    FocusPlaylist(0);
    Panel->DeleteSelectedItem(false);
    ASSERT_GE(Status.size(), 2u);
    EXPECT_EQ(Status[Status.size() - 2], "Moved to DIDuro trash: gone.mp3");
    EXPECT_EQ(Status.back(), "Moved 1 file(s) to DIDuro trash.");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"kept.mp3"}));
    EXPECT_TRUE(Names(1).empty());
    ASSERT_EQ(Panel->UndoStack.size(), 1u);
    EXPECT_EQ(Panel->UndoStack.back()->Name, "Delete 1 file(s)");
    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo: Delete 1 file(s)");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"gone.mp3", "kept.mp3", "gone.mp3"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"gone.mp3"}));
}

TEST_F(trash, ThePlayingTrackStopsPlaybackAnEarlierOneShiftsTheIndex)
{
    std::vector<fs::path> Tracks;
    for (int I = 0; I < 5; ++I)
        Tracks.push_back(File("play/t" + std::to_string(I) + ".mp3"));
    Fill(0, Tracks);
    Panel->PlayingPlaylistIndex = 3;
    Panel->PlaylistManager.Playlists[0].SelectedIndex = 4;
    Panel->UpdateNowPlayingLabel("t3.mp3");
    Media.ClearCalls();
    ASSERT_TRUE(Panel->CommitDeleteSelection({Tracks[1]}));
    EXPECT_EQ(Panel->PlayingPlaylistIndex, 2);
    EXPECT_EQ(Panel->PlaylistManager.Playlists[0].SelectedIndex, 3);
    EXPECT_EQ(Media.CountCalls("Stop"), 0);
    EXPECT_EQ(Panel->pNowPlayingTrackLabel->sText, "t3.mp3");

    ASSERT_TRUE(Panel->CommitDeleteSelection({Tracks[3]}));
    EXPECT_EQ(Panel->PlayingPlaylistIndex, -1);
    EXPECT_EQ(Media.CountCalls("Stop"), 1);
    EXPECT_EQ(Panel->pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Panel->pNowPlayingTrackLabel->sText, "");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"t0.mp3", "t2.mp3", "t4.mp3"}));
}

TEST_F(trash, ConfirmationOnAsksFirstOffCommitsAfterTheEffect)
{
    const fs::path A = File("ask/a.mp3"), B = File("ask/b.mp3");
    Fill(0, {A, B});
    Panel->DeleteLightningDurationSec = 1.0;
    Panel->pDeleteConfirmToggle->SetChecked(false, true);
    Panel->pDeleteConfirmToggle->SetChecked(true, true);
    EXPECT_EQ(LastStatus(), "Delete confirmation: on");
    EXPECT_TRUE(Panel->bDeleteConfirmationEnabled);

    // On: Delete opens the question; No, Escape and the dialog's No button change nothing.
    const auto Ask = [&] {
        FocusPlaylist(0);
        RenderFrame();
        EXPECT_TRUE(Panel->HandleGlobalKey(sdl_compat::SDLK_DELETE, false, false, false));
        EXPECT_TRUE(Panel->pDeleteConfirmDialog->bVisible);
        EXPECT_EQ(Panel->ActiveConfirmationDialogMode, DIDuroPanel::ConfirmationDialogMode::DeleteSelectedItems);
        EXPECT_EQ(Panel->pDeleteConfirmTitleLabel->sText, "Move selected item(s) to DIDuro trash?");
        EXPECT_TRUE(Panel->pDeleteConfirmYesButton->bHasFocus);
        EXPECT_FALSE(Panel->pDeleteConfirmNoButton->bHasFocus);
    };
    Ask();
    Panel->pDeleteConfirmNoButton->SignalButtonClick.emit();
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    EXPECT_EQ(Panel->ActiveConfirmationDialogMode, DIDuroPanel::ConfirmationDialogMode::None);
    Ask();
    EXPECT_TRUE(Panel->HandleGlobalKey(sdl_compat::SDLK_ESCAPE, false, false, false));
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    Ask();
    Panel->HandleGlobalKey(sdl_compat::SDLK_RIGHT, false, false, false); // No takes the focus
    EXPECT_TRUE(Panel->HandleGlobalKey(sdl_compat::SDLK_RETURN, false, false, false));
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    EXPECT_TRUE(Lexists(A));
    EXPECT_EQ(Names(0).size(), 2u);
    EXPECT_TRUE(Panel->UndoStack.empty());

    // Yes: the dialog closes, the effect runs its second, then the file goes.
    Ask();
    Panel->pDeleteConfirmYesButton->SignalButtonClick.emit();
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    EXPECT_TRUE(Panel->DeleteLightningEffect.bActive);
    EXPECT_TRUE(Lexists(A));
    Panel->DeleteSelectedItem(false);
    EXPECT_EQ(LastStatus(), "Delete effect already running.");
    deck_panel_test::gDeckNowMs += 1000;
    Panel->UpdateDeleteLightningEffect();
    EXPECT_FALSE(Lexists(A));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"b.mp3"}));

    // Yes with nothing left to delete keeps the question open.
    Fill(0, {});
    FocusPlaylist(-1);
    Panel->OpenDeleteConfirmationDialog();
    Panel->ConfirmActiveConfirmationDialog();
    EXPECT_EQ(LastStatus(), "Nothing selected.");
    EXPECT_TRUE(Panel->pDeleteConfirmDialog->bVisible);
    Panel->CancelDeleteConfirmation();

    // Off: Delete commits at once after the effect.
    Panel->pDeleteConfirmToggle->SetChecked(false, true);
    EXPECT_EQ(LastStatus(), "Delete confirmation: off");
    Fill(0, {B});
    FocusPlaylist(0);
    RenderFrame();
    EXPECT_TRUE(Panel->HandleGlobalKey(sdl_compat::SDLK_DELETE, false, false, false));
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    EXPECT_TRUE(Panel->DeleteLightningEffect.bActive);
    deck_panel_test::gDeckNowMs += 1000;
    Panel->UpdateDeleteLightningEffect();
    EXPECT_FALSE(Lexists(B));
    EXPECT_EQ(LastStatus(), "Moved 1 file(s) to DIDuro trash.");
}

TEST_F(trash, UndoOfThreeFilesPutsThemBackInPlaceAndRedoMovesThemAgain)
{
    const fs::path A = File("three/a.mp3", 1), B = File("three/b.mp3", 2), C = File("three/c.mp3", 3);
    const fs::path X = File("three/x.mp3", 4);
    Fill(0, {A, X, B});
    Fill(1, {C, A});
    ASSERT_TRUE(Panel->CommitDeleteSelection({A, B, C}));
    EXPECT_EQ(LastStatus(), "Moved 3 file(s) to DIDuro trash.");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"x.mp3"}));
    EXPECT_TRUE(Names(1).empty());
    ASSERT_EQ(Panel->UndoStack.size(), 1u);

    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo: Delete 3 file(s)");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"a.mp3", "x.mp3", "b.mp3"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"c.mp3", "a.mp3"}));
    EXPECT_EQ(SizeOf(A), 1u);
    EXPECT_EQ(SizeOf(B), 2u);
    EXPECT_EQ(SizeOf(C), 3u);

    // The redo finds a's first place taken, so a lands on a.trash1.mp3; the next undo
    // takes it from there.
    WriteBytes(InTrash(A).lexically_relative(Dir.Path()).string(), 9);
    Panel->RedoLastAction();
    EXPECT_EQ(LastStatus(), "Redo: Delete 3 file(s)");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"x.mp3"}));
    EXPECT_EQ(SizeOf(InTrash(A.parent_path() / "a.trash1.mp3")), 1u);
    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo: Delete 3 file(s)");
    EXPECT_EQ(SizeOf(A), 1u);
    EXPECT_EQ(SizeOf(InTrash(A)), 9u) << "what stood in the trash stays";
    EXPECT_FALSE(Lexists(InTrash(A.parent_path() / "a.trash1.mp3")));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"c.mp3", "a.mp3"}));
}

TEST_F(trash, UndoNeverMovesOverWhatNowStandsAtTheOriginalPlace)
{
    const fs::path A = File("over/a.mp3", 1);
    Fill(0, {A});
    ASSERT_TRUE(Panel->CommitDeleteSelection({A}));
    WriteBytes("over/a.mp3", 5);
    Panel->UndoLastAction();
    EXPECT_TRUE(Said("Undo delete warning: destination exists: " + A.string()));
    EXPECT_EQ(LastStatus(), "Undo failed: Delete 1 file(s)");
    EXPECT_EQ(SizeOf(A), 5u);
    EXPECT_EQ(SizeOf(InTrash(A)), 1u);
    EXPECT_TRUE(Names(0).empty()) << "entries of a file still in the trash stay out";
}

TEST_F(trash, AcrossFileSystemsTheFileGoesAndComesBackOrUndoSaysItFailed)
{
    if (!Mount("drive"))
        GTEST_SKIP() << "needs root to mount a tmpfs";
    const fs::path Song = File("drive/song.mp3", 3);
    ::chmod(Song.c_str(), 0640);
    const fs::path Album = Folder("drive/album");
    const fs::path Track = File("drive/album/t.mp3", 4);
    ::chmod(Track.c_str(), 0600);
    fs::create_symlink("t.mp3", Album / "link.mp3");
    Fill(0, {Song, Track});

    ASSERT_TRUE(Panel->CommitDeleteSelection({Song, Album}));
    EXPECT_FALSE(Lexists(Song));
    EXPECT_FALSE(Lexists(Album));
    EXPECT_EQ(ModeOf(InTrash(Song)), 0640u);
    EXPECT_EQ(ModeOf(InTrash(Track)), 0600u);
    EXPECT_TRUE(fs::is_symlink(InTrash(Album / "link.mp3")));
    EXPECT_TRUE(Names(0).empty());

    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo: Delete 2 file(s)");
    EXPECT_EQ(SizeOf(Song), 3u);
    EXPECT_EQ(ModeOf(Track), 0600u);
    EXPECT_TRUE(fs::is_symlink(Album / "link.mp3"));
    EXPECT_FALSE(Lexists(InTrash(Song)));
    EXPECT_EQ(Names(0).size(), 2u);

    // The drive turns read-only: the file cannot go back, and undo says so.
    Panel->RedoLastAction();
    ASSERT_EQ(LastStatus(), "Redo: Delete 2 file(s)");
    ASSERT_EQ(::mount("tarvik-test", (Dir / "drive").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    Panel->UndoLastAction();
    EXPECT_EQ(LastStatus(), "Undo failed: Delete 2 file(s)");
    bool bWarned = false;
    for (const std::string& Line : Status)
        bWarned |= Line.rfind("Undo delete warning: ", 0) == 0;
    EXPECT_TRUE(bWarned);
    EXPECT_EQ(SizeOf(InTrash(Song)), 3u);
    EXPECT_TRUE(Lexists(InTrash(Track)));
    EXPECT_TRUE(Names(0).empty());
    ::mount("tarvik-test", (Dir / "drive").c_str(), "tmpfs", MS_REMOUNT, nullptr);
}

TEST_F(trash, NothingThatHoldsOrIsTheTrashIsEverMoved)
{
    const fs::path Inside = File("share/tarvik/diduro/trash/old.mp3");
    Fill(0, {Inside});
    for (const fs::path& Target : {fs::path(Dir.Path()), fs::path(Dir / "share"), TrashRoot(), Inside}) {
        SCOPED_TRACE(Target);
        Status.clear();
        EXPECT_FALSE(Panel->CommitDeleteSelection({Target}));
        EXPECT_TRUE(Said("Cannot delete a folder that contains the DIDuro trash."));
        EXPECT_TRUE(Lexists(Inside));
    }
    EXPECT_EQ(Names(0), (std::vector<std::string>{"old.mp3"}));

    // Neither a folder nor a regular file.
    const fs::path Pipe = Dir / "pipe.mp3";
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0644), 0);
    EXPECT_FALSE(Panel->DeletePathAndSyncPlaylists(Pipe, nullptr));
    EXPECT_EQ(LastStatus(), "Delete is only supported for files.");
    EXPECT_FALSE(Panel->MovePathToTrash(Pipe, nullptr));
    EXPECT_EQ(LastStatus(), "Delete is only supported for files and directories.");
    EXPECT_FALSE(Panel->DeletePathAndSyncPlaylists("", nullptr));
}

// ---- Failures of the unprivileged ---------------------------------------------------------

// Deletes DECK_TRASH_CHILD_TARGET with the deck trash below DECK_TRASH_CHILD_SHARE and prints
// every status line and the entries left; run as nobody by the case below.
TEST(trash_child, DISABLED_DeletesAsNobody)
{
    const char* Share = std::getenv("DECK_TRASH_CHILD_SHARE");
    const char* Target = std::getenv("DECK_TRASH_CHILD_TARGET");
    const char* Runtime = std::getenv("DECK_TRASH_CHILD_RUNTIME");
    ASSERT_TRUE(Share && Target && Runtime);
    tarvik_test::ScopedEnv Data("XDG_DATA_HOME", std::string(Share));
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(std::string(Runtime) + "/root", std::string(Runtime) + "/assets", Runtime);
    AppPaths::ConfigureFromCLI(0, nullptr);
    DIDuroPanel Deck;
    Deck.SignalStatusChanged.connect([](const std::string& Text) { std::printf("STATUS %s\n", Text.c_str()); });
    Deck.PlaylistManager.Playlists = {{"One", {Deck.BuildTrackEntry(Target)}, 0}};
    Deck.CommitDeleteSelection({Target});
    std::printf("ENTRIES %zu\n", Deck.PlaylistManager.Playlists[0].Tracks.size());
}

TEST_F(trash, PermissionFailuresOfTheTableAsAnUnprivilegedUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: setpriv to an unprivileged user";
    if (tarvik_test::ShellOutput("command -v setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed";
    ::chmod(Dir.Path().c_str(), 0755);
    const fs::path Runtime = Folder("child-runtime");
    ::chmod(Runtime.c_str(), 0777);
    const fs::path OpenShare = Folder("open-share");
    ::chmod(OpenShare.c_str(), 0777);
    const fs::path LockedShare = Folder("locked-share"); // root's, 0755: no trash can be made
    const fs::path Writable = Folder("writable");
    ::chmod(Writable.c_str(), 0777);
    const fs::path InWritable = File("writable/a.mp3");
    ::chmod(InWritable.c_str(), 0644);
    Folder("locked");
    const fs::path InLocked = File("locked/b.mp3"); // root's folder: nobody cannot move it out
    ::chmod(InLocked.c_str(), 0644);

    // (share folder, target, the line that explains, what stays at the target)
    struct Case
    {
        fs::path Share, Target;
        std::string Why;
    };
    std::vector<Case> Cases = {
        {LockedShare, InWritable, "Failed to create DIDuro trash directory."},
        {OpenShare, InLocked, "Failed to move item to DIDuro trash."},
    };
    // Another file system, a folder nobody owns holding a folder of root's: the copy is
    // made, the original cannot be removed.
    fs::path Album;
    if (Mount("drive")) {
        ::chmod((Dir / "drive").c_str(), 0777);
        Album = Folder("drive/album");
        File("drive/album/locked/c.mp3");
        ::chmod((Album / "locked/c.mp3").c_str(), 0644);
        ::chown(Album.c_str(), 65534, 65534);
        Cases.push_back({OpenShare, Album, "Copied to trash, but failed to remove original item."});
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Target);
        tarvik_test::ScopedEnv ShareEnv("DECK_TRASH_CHILD_SHARE", C.Share.string());
        tarvik_test::ScopedEnv TargetEnv("DECK_TRASH_CHILD_TARGET", C.Target.string());
        tarvik_test::ScopedEnv RuntimeEnv("DECK_TRASH_CHILD_RUNTIME", Runtime.string());
        const std::string Output = deck_trash_test::RunUnprivileged("trash_child.DISABLED_DeletesAsNobody");
        EXPECT_NE(Output.find("STATUS " + C.Why + "\n"), std::string::npos) << Output;
        EXPECT_NE(Output.find("STATUS Delete failed for selected item(s).\n"), std::string::npos) << Output;
        EXPECT_NE(Output.find("ENTRIES 1"), std::string::npos) << Output;
        EXPECT_TRUE(Lexists(C.Target));
    }
    if (!Album.empty()) {
        EXPECT_TRUE(Lexists(Album / "locked/c.mp3"));
        EXPECT_TRUE(Lexists(OpenShare / "tarvik/diduro/trash" / (Album / "locked/c.mp3").relative_path())) << "the copy";
    }
}
