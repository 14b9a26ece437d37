// What the deck cannot save is said: a music file whose path a playlist file cannot hold is
// kept out at enqueue with the reason, a playlist written without a track or not written at
// all is named on the status line and in the log while the rest is saved and the list keeps
// every track, the station list that cannot be written is said after the action, and the
// status after a restart tells what the lists hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "deck_panel_core.h"
#include "log_watch.h"

namespace fs = std::filesystem;

namespace {

std::string SavesReadFile(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The track path lines of a playlist file.
std::vector<std::string> SavesTrackLines(const fs::path& Path)
{
    std::vector<std::string> Out;
    std::ifstream In(Path, std::ios::binary);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty() && Line[0] != '#')
            Out.push_back(Line);
    return Out;
}

bool SavesLogHas(const tarvik_test::LogWatch& Log, const std::string& Part)
{
    for (const std::string& Line : Log.Lines())
        if (Line.find(Part) != std::string::npos)
            return true;
    return false;
}

class saves : public deck_panel_test::DeckCoreTest
{
protected:
    // The panel built as MakePanel does, heard from before Init so its first status counts.
    DIDuroPanel& Start()
    {
        Status.clear();
        Panel = std::make_unique<DIDuroPanel>(7, &Media);
        Panel->pParentGLWindow = &Host;
        Panel->LX1 = -1.0, Panel->LY1 = 1.0, Panel->LX2 = 1.0, Panel->LY2 = -1.0;
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
        Panel->Init();
        return *Panel;
    }
    // The desktop stopped and started again over the same files.
    DIDuroPanel& Restart()
    {
        Panel->Destroy();
        Panel.reset();
        return Start();
    }
    DIDuroPlaylist& Active() { return Panel->PlaylistManager.ActivePlaylist(); }
    fs::path ListFile(const std::string& Name) const
    {
        return fs::path(Dir / "runtime") / "diduro" / "playlists" / (Name + ".m3u8");
    }
    void SelectInBrowser(const fs::path& Path)
    {
        Panel->BrowserEntries = {Path};
        Panel->pBrowserList->SetRows(std::vector<DIVazaduvudListView::RowData>(1));
        Panel->pBrowserList->SetSelectedIndex(0, false);
    }
    std::vector<std::string> Status;
};

} // namespace

TEST_F(saves, APathThePlaylistFileCannotHoldIsRefusedAtEnqueueWithTheReason)
{
    for (const char* F : {"m/a.mp3", "m/b\nc.mp3", "m/d.ogg", "m/e\rf.flac", "m/g.flac"})
        WriteBytes(F, 16);
    Start();
    Active().Tracks.clear();
    const std::string Name = Active().Name;
    tarvik_test::LogWatch Log;

    SelectInBrowser(Dir / "m");
    Panel->EnqueueSelectedBrowserEntry();
    const std::string Broken = Dir / "m/b\\x0Ac.mp3";
    EXPECT_EQ(Status.back(),
              "Enqueued 3 track(s) from selection. Not enqueued (a playlist cannot hold a line break): " + Broken +
                  " and 1 more");
    EXPECT_TRUE(SavesLogHas(Log, Broken));
    EXPECT_TRUE(SavesLogHas(Log, (Dir / "m/e\\x0Df.flac")));

    // One such file alone, opened from the browser: nothing is added and the reason is said.
    SelectInBrowser(Dir / "m/b\nc.mp3");
    Panel->ActivateSelectedBrowserEntry();
    EXPECT_EQ(Status.back(), "Not enqueued (a playlist cannot hold a line break): " + Broken);
    SelectInBrowser(Dir / "m/e\rf.flac");
    Panel->EnqueueSelectedBrowserEntry();
    EXPECT_EQ(Status.back(), "Not enqueued (a playlist cannot hold a line break): " +
                                 (Dir / "m/e\\x0Df.flac"));
    ASSERT_EQ(Active().Tracks.size(), 3u);

    // What the list shows is what the next start shows.
    Panel->FlushDeckStateSave(true);
    EXPECT_EQ(SavesTrackLines(ListFile(Name)).size(), 3u);
    Restart();
    EXPECT_EQ(Active().Tracks.size(), 3u);
}

// The refused file is named from the folder the browser shows, where the user enqueued, so
// its own name is what the status spends its room on; in the log it keeps its whole path.
TEST_F(saves, ARefusedFileIsNamedFromTheBrowsersFolder)
{
    for (const char* F : {"lib/album/a.mp3", "lib/album/disc 2/b\nc #1 100%.mp3", "lib/album/disc 2/d.ogg"})
        WriteBytes(F, 16);
    Start();
    Active().Tracks.clear();
    tarvik_test::LogWatch Log;
    Panel->NavigateBrowserTo(Dir / "lib");
    SelectInBrowser(Dir / "lib/album");
    Panel->EnqueueSelectedBrowserEntry();
    EXPECT_EQ(Status.back(), "Enqueued 2 track(s) from selection. Not enqueued (a playlist cannot hold a line "
                             "break): album/disc 2/b\\x0Ac #1 100%.mp3");
    EXPECT_TRUE(SavesLogHas(Log, Dir / "lib/album/disc 2/b\\x0Ac #1 100%.mp3"));
}

TEST_F(saves, APlaylistNotSavedWholeIsSaidTheRestIsSavedAndTheListKeepsItsTracks)
{
    struct Case
    {
        const char* What;
        bool bLineBreak;   // a listed track whose path holds a line break
        bool bUnwritable;  // the playlist's file cannot be written
        std::string Reason; // after "DIDuro runtime save failed: "; empty: a playlist path
    };
    const std::vector<Case> Cases = {
        {"a track with a line break", true, false, "Track path contains a line break: /m/x\\x0Ay.mp3"},
        {"a file that cannot be written", false, true, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Start();
        for (DIDuroPlaylist& List : Panel->PlaylistManager.Playlists)
            List.Tracks.clear();
        DIDuroPlaylist& First = Panel->PlaylistManager.Playlists[0];
        DIDuroPlaylist& Second = Panel->PlaylistManager.Playlists[1];
        First.Tracks = {Panel->BuildTrackEntry("/m/a.mp3"), Panel->BuildTrackEntry("/m/b.ogg")};
        if (C.bLineBreak)
            First.Tracks.insert(First.Tracks.begin() + 1, Panel->BuildTrackEntry("/m/x\ny.mp3"));
        Second.Tracks = {Panel->BuildTrackEntry("/m/c.flac")};
        const fs::path FirstFile = ListFile(First.Name);
        fs::remove_all(FirstFile);
        if (C.bUnwritable)
            fs::create_directories(FirstFile); // a folder where the file goes
        tarvik_test::LogWatch Log;

        Panel->MarkDeckStateChanged();
        Panel->FlushDeckStateSave(true);
        const std::string Reason = C.Reason.empty() ? "Failed to open playlist for writing: " + FirstFile.string()
                                                    : C.Reason;
        EXPECT_NE(std::find(Status.begin(), Status.end(), "DIDuro runtime save failed: " + Reason), Status.end());
        EXPECT_TRUE(SavesLogHas(Log, Reason));
        EXPECT_TRUE(SavesLogHas(Log, "playlist '" + First.Name + "' not saved whole"));
        EXPECT_EQ(First.Tracks.size(), C.bLineBreak ? 3u : 2u); // kept for this run
        if (!C.bUnwritable)
            EXPECT_EQ(SavesTrackLines(FirstFile), (std::vector<std::string>{"/m/a.mp3", "/m/b.ogg"}));
        EXPECT_EQ(SavesTrackLines(ListFile(Second.Name)), (std::vector<std::string>{"/m/c.flac"}));
        EXPECT_NE(SavesReadFile(fs::path(Dir / "runtime") / "diduro" / "diduro-state.json").find("\"playlists\""),
                  std::string::npos);
        fs::remove_all(FirstFile);
        Panel->Destroy();
        Panel.reset();
    }
}

TEST_F(saves, TheStatusAfterARestartTellsWhatTheListsHold)
{
    Start();
    ASSERT_FALSE(Status.empty());
    EXPECT_EQ(Status.back(), "DIDuro ready. Add audio files from the source browser.");
    Panel->PlaylistManager.Playlists[0].Tracks = {Panel->BuildTrackEntry("/m/a.mp3"),
                                                  Panel->BuildTrackEntry("/m/b.ogg")};
    Panel->PlaylistManager.Playlists[2].Tracks = {Panel->BuildTrackEntry("/m/c.flac")};
    Panel->MarkDeckStateChanged();
    Restart();
    ASSERT_FALSE(Status.empty());
    EXPECT_EQ(Status.back(), "DIDuro ready. 3 track(s) in 2 playlist(s).");

    // Emptied and started again: the hint to add files comes back.
    for (DIDuroPlaylist& List : Panel->PlaylistManager.Playlists)
        List.Tracks.clear();
    Panel->MarkDeckStateChanged();
    Restart();
    EXPECT_EQ(Status.back(), "DIDuro ready. Add audio files from the source browser.");
}

TEST_F(saves, AStationListThatCannotBeSavedIsSaidAfterTheAction)
{
    Start();
    const fs::path Stations = fs::path(Dir / "runtime") / "diduro" / "radio_stations.json";
    fs::remove_all(Stations);
    fs::create_directories(Stations); // a folder where the file goes
    tarvik_test::LogWatch Log;
    const std::size_t Before = Panel->RadioStore.Stations.size();
    Panel->pRadioUrlInput->Text = "http://radio.example/stream";
    Panel->AddRadioStationFromInput();
    ASSERT_EQ(Panel->RadioStore.Stations.size(), Before + 1) << "kept for this run";
    EXPECT_EQ(Status.back().rfind("Added radio station. The station list was not saved: ", 0), 0u) << Status.back();
    EXPECT_TRUE(SavesLogHas(Log, "the radio station list was not saved"));

    // Saved again once it can be: the sentence goes.
    fs::remove_all(Stations);
    Panel->pRadioUrlInput->Text = "Night Jazz";
    Panel->SelectedRadioStationIndex = int(Before);
    Panel->RenameSelectedRadioStationFromInput();
    EXPECT_EQ(Status.back(), "Renamed radio station.");
    EXPECT_NE(SavesReadFile(Stations).find("Night Jazz"), std::string::npos);
}
