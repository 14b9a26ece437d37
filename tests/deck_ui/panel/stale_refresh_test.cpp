// The stale-entry cleanup (suite stale_refresh) over temporary trees and the scripted media
// service: what counts as stale (gone, empty, unreachable; an unreadable file that exists is
// kept, seen by an unprivileged user through setpriv), the report in playlist order, playback
// and the playing index, the question and its "No", and the counts in the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "deck_trash_fixture.h"
#include "deck_ui/diduro_stale_report_panel.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"

namespace {

namespace fs = std::filesystem;

class stale_refresh : public deck_trash_test::DeckTrashTest
{
protected:
    // The report window belongs to App and outlives the deck panel, so it has to be removed
    // through App, before the base fixture is taken down.
    void TearDown() override
    {
        App.DestroyAllWindows();
        DeckTrashTest::TearDown();
    }
    using Report = std::vector<std::pair<std::string, std::string>>;
    // Turns the report into plain pairs of playlist name and path, so that one comparison checks
    // content, order and repeats together.
    Report LastReport() const
    {
        Report Out;
        for (const auto& E : Panel->LastStaleRemovalReport)
            Out.emplace_back(E.PlaylistName, E.FilePath);
        return Out;
    }
    // Takes the user's way, through the question and its Yes button. Tests that call
    // RefreshPlaylistsForMissingFiles() directly skip the question and get its return value.
    void Refresh()
    {
        Panel->OpenRefreshPlaylistsConfirmationDialog();
        Panel->pDeleteConfirmYesButton->SignalButtonClick.emit();
    }
};

} // namespace

TEST_F(stale_refresh, AnUnmountedDriveLeavesEveryPlaylistAndTheReportKeepsPlaylistOrder)
{
    const fs::path A = File("drive/a.mp3"), B = File("drive/b.mp3"), Keep = File("local/keep.mp3");
    // B is in both playlists, so two missing files make three stale entries: entries are counted,
    // not files.
    Fill(0, {A, Keep, B});
    Fill(1, {B});
    fs::remove_all(Dir / "drive");
    Refresh();
    EXPECT_EQ(LastStatus(), "Removed 3 stale playlist entries.");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"keep.mp3"}));
    EXPECT_TRUE(Names(1).empty());
    // The order is playlist by playlist and, within one, by track position. Keep stood between A
    // and B and simply drops out.
    EXPECT_EQ(LastReport(), (Report{{"One", A.string()}, {"One", B.string()}, {"Two", B.string()}}));
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    ASSERT_NE(Panel->pStaleReportWindow, nullptr);
    ASSERT_NE(Panel->pStaleReportPanel, nullptr);
    EXPECT_TRUE(Panel->pStaleReportWindow->bVisible);
    EXPECT_EQ(Panel->pStaleReportPanel->pTable->RowCount(), 3);
    EXPECT_EQ(Panel->pStaleReportPanel->pSummaryLabel->sText, "3 stale entries removed.");
    EXPECT_TRUE(Panel->UndoStack.empty()) << "the cleanup cannot be undone";
}

TEST_F(stale_refresh, EmptyAndRepeatedPathsAndOneEntryInTheSingular)
{
    const fs::path Gone = File("g/gone.mp3"), Keep = File("g/keep.mp3");
    // The same path twice: both entries must go and both must be reported.
    Fill(0, {Gone, Keep, Gone});
    // A filename alone does not save an entry: without a FullPath it counts as stale and is
    // reported with an empty path. With the two Gone entries and NotUtf8 this makes four.
    DIDuroTrackEntry Empty, NotUtf8;
    Empty.Filename = "(nothing)";
    NotUtf8.FullPath = (Dir / "g/bad\xff\nname.mp3"); // never there; bytes kept as they are
    Panel->PlaylistManager.Playlists[1].Tracks = {Empty, NotUtf8};
    fs::remove(Gone);
    EXPECT_TRUE(Panel->RefreshPlaylistsForMissingFiles());
    EXPECT_EQ(LastStatus(), "Removed 4 stale playlist entries.");
    EXPECT_EQ(LastReport(),
              (Report{{"One", Gone.string()}, {"One", Gone.string()}, {"Two", ""}, {"Two", NotUtf8.FullPath}}));
    EXPECT_EQ(Names(0), (std::vector<std::string>{"keep.mp3"}));
    EXPECT_TRUE(Names(1).empty());

    const fs::path One = File("g/one.mp3");
    Fill(1, {One});
    fs::remove(One);
    EXPECT_TRUE(Panel->RefreshPlaylistsForMissingFiles());
    EXPECT_EQ(LastStatus(), "Removed 1 stale playlist entry.");
    EXPECT_EQ(Panel->pStaleReportPanel->pSummaryLabel->sText, "1 stale entry removed.");

    // Nothing stale: said so, and the open report goes away.
    EXPECT_FALSE(Panel->RefreshPlaylistsForMissingFiles());
    // With nothing to remove the call returns false, empties the last report and hides window and
    // panel, so an old report cannot be taken for the result of this run.
    EXPECT_EQ(LastStatus(), "No stale playlist entries found.");
    EXPECT_FALSE(Panel->pStaleReportWindow->bVisible);
    EXPECT_FALSE(Panel->pStaleReportPanel->bVisible);
    EXPECT_TRUE(Panel->LastStaleRemovalReport.empty());
}

TEST_F(stale_refresh, ThePlayingStaleEntryStopsPlaybackEarlierOnesLowerTheIndex)
{
    std::vector<fs::path> Tracks;
    for (int I = 0; I < 5; ++I)
        Tracks.push_back(File("p/t" + std::to_string(I) + ".mp3"));
    Fill(0, Tracks);
    // Entries 0 and 2 lie before the playing one, so 3 drops by two to 1. The list is then t1, t3,
    // t4, and index 1 is still t3, so playback must not be stopped.
    Panel->PlayingPlaylistIndex = 3;
    fs::remove(Tracks[0]);
    fs::remove(Tracks[2]);
    Media.ClearCalls();
    EXPECT_TRUE(Panel->RefreshPlaylistsForMissingFiles());
    EXPECT_EQ(Panel->PlayingPlaylistIndex, 1);
    EXPECT_EQ(Media.CountCalls("Stop"), 0);

    fs::remove(Tracks[3]); // now the playing one
    EXPECT_TRUE(Panel->RefreshPlaylistsForMissingFiles());
    EXPECT_EQ(Panel->PlayingPlaylistIndex, -1);
    // Calls are counted since ClearCalls(), across both cleanups. The first made none, so this one
    // belongs to the removal of the playing entry.
    EXPECT_EQ(Media.CountCalls("Stop"), 1);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"t1.mp3", "t4.mp3"}));
}

TEST_F(stale_refresh, TheQuestionWarnsAboutTheDriveAndNoLeavesTheLastReport)
{
    const fs::path A = File("q/a.mp3"), B = File("q/b.mp3");
    Fill(0, {A, B});
    fs::remove(A);
    Refresh();
    ASSERT_EQ(LastReport(), (Report{{"One", A.string()}}));

    // B is gone from the disk but still listed, so a cleanup that ran in spite of "No" would show
    // in the names and in the report.
    fs::remove(B);
    Panel->OpenRefreshPlaylistsConfirmationDialog();
    // The dialog is shared with other questions. This mode records which one is open, and it has
    // to return to None once the question is answered.
    EXPECT_EQ(Panel->ActiveConfirmationDialogMode, DIDuroPanel::ConfirmationDialogMode::RefreshStalePlaylists);
    EXPECT_EQ(Panel->pDeleteConfirmTitleLabel->sText,
              "Remove stale files from all playlists?\n(Make sure your music drive is mounted)");
    EXPECT_TRUE(Panel->pDeleteConfirmDialog->bVisible);
    Panel->pDeleteConfirmNoButton->SignalButtonClick.emit();
    EXPECT_FALSE(Panel->pDeleteConfirmDialog->bVisible);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"b.mp3"}));
    EXPECT_EQ(LastReport(), (Report{{"One", A.string()}}));
    EXPECT_TRUE(Panel->pStaleReportWindow->bVisible);
    EXPECT_EQ(*Panel->pStaleReportPanel->pTable->GetCell(0, 1), A.string());

    // Yes replaces the report.
    Refresh();
    EXPECT_EQ(LastReport(), (Report{{"One", B.string()}}));
    EXPECT_EQ(*Panel->pStaleReportPanel->pTable->GetCell(0, 1), B.string());
    EXPECT_EQ(Panel->ActiveConfirmationDialogMode, DIDuroPanel::ConfirmationDialogMode::None);
}

// Runs the cleanup over DECK_STALE_CHILD_PATHS (one per line) as nobody and prints how many
// entries stayed; run by the case below.
TEST(stale_refresh_child, DISABLED_RefreshAsNobody)
{
    const char* Paths = std::getenv("DECK_STALE_CHILD_PATHS");
    ASSERT_NE(Paths, nullptr);
    DIDuroPanel Deck;
    Deck.PlaylistManager.Playlists = {{"One", {}, -1}};
    std::string Text = Paths;
    // Takes "a\nb" apart: the first round finds the break at 1, stores "a" and goes on at 2. The
    // second finds none, so substr() is cut at the end of the text and At jumps to its size, which
    // ends the loop.
    for (std::size_t At = 0; At < Text.size();) {
        const std::size_t End = Text.find('\n', At);
        DIDuroTrackEntry Track;
        Track.FullPath = Text.substr(At, End - At);
        Deck.PlaylistManager.Playlists[0].Tracks.push_back(Track);
        At = End == std::string::npos ? Text.size() : End + 1;
    }
    Deck.RefreshPlaylistsForMissingFiles();
    for (const DIDuroTrackEntry& Track : Deck.PlaylistManager.Playlists[0].Tracks)
        std::printf("KEPT %s\n", Track.FullPath.c_str());
}

TEST_F(stale_refresh, AnUnreadableFileIsKeptAnUnsearchableFolderIsNot)
{
    // Only root can start the child as another user. Root itself passes permission checks, so the
    // cleanup could not be tested in this process.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: setpriv to an unprivileged user";
    if (tarvik_test::ShellOutput("command -v setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed";
    ::chmod(Dir.Path().c_str(), 0755);
    // Mode 0 forbids reading, but finding out that a file exists needs only search permission on
    // its folders. It therefore stays listed, while a file inside a folder closed to the user
    // looks the same as a missing one.
    const fs::path Unreadable = File("perm/open/secret.mp3");
    ::chmod(Unreadable.c_str(), 0);
    const fs::path Hidden = File("perm/closed/inside.mp3");
    ::chmod((Dir / "perm/closed").c_str(), 0700); // root's: nobody may not search it
    const fs::path Plain = File("perm/open/plain.mp3");
    tarvik_test::ScopedEnv Paths("DECK_STALE_CHILD_PATHS",
                                 Unreadable.string() + "\n" + Hidden.string() + "\n" + Plain.string());
    const std::string Output = deck_trash_test::RunUnprivileged("stale_refresh_child.DISABLED_RefreshAsNobody");
    EXPECT_NE(Output.find("KEPT " + Unreadable.string() + "\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("KEPT " + Plain.string() + "\n"), std::string::npos) << Output;
    // Searched without the closing line break, so that any KEPT line beginning with this path
    // makes the test fail.
    EXPECT_EQ(Output.find("KEPT " + Hidden.string()), std::string::npos) << Output;
}
