// What a delete acts on (suite targets): the focused list's marks or selection, never the
// parent row, each path once by its exact text, a rectangle only for a row on screen; and
// MoveFilePath, which creates the destination's folder, names a vanished source, cannot
// cross file systems and never replaces what stands at the destination.
#include <gtest/gtest.h>

#include <fstream>

#include "deck_trash_fixture.h"

namespace {

namespace fs = std::filesystem;
using deck_trash_test::Lexists;

class targets : public deck_trash_test::DeckTrashTest
{
protected:
    struct Collected
    {
        bool bFound = false;
        std::vector<fs::path> Paths;
        std::size_t Rects = 0;
        bool bBrowserFocus = false;
    };
    Collected Collect()
    {
        Collected Out;
        std::vector<DIDuroPanel::DeleteLightningRect> Rects;
        Out.bFound = Panel->CollectDeleteSelectionTargets(Out.Paths, Rects, Out.bBrowserFocus);
        Out.Rects = Rects.size();
        return Out;
    }
    void MarkBrowserRows(const std::vector<int>& Rows)
    {
        std::vector<DIVazaduvudListView::RowData> All = Panel->pBrowserList->GetRows();
        for (int Row : Rows)
            All[static_cast<std::size_t>(Row)].bMarked = true;
        Panel->pBrowserList->SetRows(All);
    }
};

} // namespace

TEST_F(targets, BrowserMarksSkipTheParentRowAndGiveOneRectanglePerFile)
{
    const fs::path Album = Folder("music/album");
    const fs::path A = File("music/album/a.mp3"), B = File("music/album/b.mp3");
    File("music/album/c.mp3");
    FocusBrowser(Album, 0);
    MarkBrowserRows({0, 1, 2}); // "..", a.mp3, b.mp3
    RenderFrame();               // the rows get their places
    const Collected Got = Collect();
    EXPECT_TRUE(Got.bFound);
    EXPECT_TRUE(Got.bBrowserFocus);
    EXPECT_EQ(Got.Paths, (std::vector<fs::path>{A, B}));
    EXPECT_EQ(Got.Rects, 2u);

    // Without marks the selection counts; on the parent row it gives nothing.
    FocusBrowser(Album, 3);
    EXPECT_EQ(Collect().Paths, (std::vector<fs::path>{Album / "c.mp3"}));
    FocusBrowser(Album, 0);
    const Collected Parent = Collect();
    EXPECT_FALSE(Parent.bFound);
    EXPECT_TRUE(Parent.Paths.empty());
    EXPECT_EQ(Parent.Rects, 0u);
}

TEST_F(targets, PlaylistMarksByExactPathAndOffScreenRowsWithoutRectangle)
{
    // (paths of the playlist, marked rows, paths expected, rectangles expected)
    const fs::path Upper = File("m/Song.mp3"), Lower = File("m/song.mp3");
    struct Case
    {
        std::vector<fs::path> Tracks;
        std::vector<int> Marked;
        std::vector<fs::path> Expected;
        std::size_t Rects;
    };
    const Case Cases[] = {
        {{Upper, Lower}, {0, 1}, {Upper, Lower}, 2}, // two files that differ in letter case only
        {{Upper, Upper, Lower}, {0, 1}, {Upper}, 2},  // one file twice: one path, both rows
        {{Upper, Lower}, {}, {Lower}, 1},             // nothing marked: the selected row (1)
    };
    for (const Case& C : Cases) {
        Fill(0, C.Tracks);
        FocusPlaylist(1);
        std::vector<DIVazaduvudListView::RowData> Rows = Panel->pPlaylistList->GetRows();
        for (int M : C.Marked)
            Rows[static_cast<std::size_t>(M)].bMarked = true;
        Panel->pPlaylistList->SetRows(Rows);
        RenderFrame();
        const Collected Got = Collect();
        EXPECT_TRUE(Got.bFound);
        EXPECT_FALSE(Got.bBrowserFocus);
        EXPECT_EQ(Got.Paths, C.Expected);
        EXPECT_EQ(Got.Rects, C.Rects);
    }

    // A marked track far below the visible rows: its path, no rectangle.
    std::vector<fs::path> Many(200, Upper);
    Many.back() = Lower;
    Fill(0, Many);
    FocusPlaylist(0);
    std::vector<DIVazaduvudListView::RowData> Rows = Panel->pPlaylistList->GetRows();
    Rows.back().bMarked = true;
    Panel->pPlaylistList->SetRows(Rows);
    RenderFrame();
    const Collected Far = Collect();
    EXPECT_EQ(Far.Paths, (std::vector<fs::path>{Lower}));
    EXPECT_EQ(Far.Rects, 0u);
}

TEST_F(targets, NothingMarkedOrSelectedGivesFalse)
{
    // An empty playlist, and rows with no selection (the view keeps one when it can).
    for (bool bRows : {false, true}) {
        Fill(0, bRows ? std::vector<fs::path>{File("x/a.mp3")} : std::vector<fs::path>{});
        FocusPlaylist(-1);
        Panel->pPlaylistList->SelectedIndex = -1;
        RenderFrame();
        const Collected Got = Collect();
        EXPECT_FALSE(Got.bFound) << bRows;
        EXPECT_TRUE(Got.Paths.empty());
        EXPECT_EQ(Got.Rects, 0u);
    }

    // The browser flag stays up when the browser has the keyboard but there is no browser
    // list: the playlist rules answer, and without a playlist view there is nothing.
    DIDuroPanel Bare;
    Bare.bBrowserHasFocus = true;
    std::vector<fs::path> Paths{"stale"};
    std::vector<DIDuroPanel::DeleteLightningRect> Rects(1);
    bool bBrowser = false;
    EXPECT_FALSE(Bare.CollectDeleteSelectionTargets(Paths, Rects, bBrowser));
    EXPECT_TRUE(bBrowser);
    EXPECT_TRUE(Paths.empty());
    EXPECT_TRUE(Rects.empty());
}

TEST_F(targets, MoveFilePathCreatesTheFolderAndNamesEachFailure)
{
    const fs::path From = File("move/a.mp3", 5);
    std::string Error;
    EXPECT_TRUE(Panel->MoveFilePath(From, Dir / "move/new/deeper/a.mp3", &Error)) << Error;
    EXPECT_TRUE(Lexists(Dir / "move/new/deeper/a.mp3"));
    EXPECT_FALSE(Lexists(From));

    const fs::path Taken = File("move/taken.mp3", 3), Mine = File("move/mine.mp3", 4);
    const fs::path Blocker = File("move/blocker", 1);
    // (from, to, error text)
    const struct
    {
        fs::path From, To;
        std::string Error;
    } Cases[] = {
        {"", Dir / "move/x.mp3", "missing source or destination path"},
        {Mine, "", "missing source or destination path"},
        {From, Dir / "move/x.mp3", "source does not exist: " + From.string()},
        {Mine, Taken, "destination exists: " + Taken.string()},
        {Mine, Blocker / "x.mp3", "failed to create destination directory: Not a directory"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.From.string() + " -> " + C.To.string());
        Error.clear();
        EXPECT_FALSE(Panel->MoveFilePath(C.From, C.To, &Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_FALSE(Panel->MoveFilePath(C.From, C.To, nullptr)); // no text wanted: still false
    }
    // Refused over an existing file: both stay whole.
    EXPECT_EQ(fs::file_size(Taken), 3u);
    EXPECT_EQ(fs::file_size(Mine), 4u);

    // Another file system: the rename's cross-device error, the file where it was.
    if (!Mount("other"))
        GTEST_SKIP() << "needs root to mount a tmpfs";
    Error.clear();
    EXPECT_FALSE(Panel->MoveFilePath(Mine, Dir / "other/mine.mp3", &Error));
    EXPECT_EQ(Error, "failed to move file: Invalid cross-device link");
    EXPECT_TRUE(Lexists(Mine));
    EXPECT_FALSE(Lexists(Dir / "other/mine.mp3"));
}
