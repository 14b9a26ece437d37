// The media bin's actions as a person drives them, through the signals its buttons, path
// input and table are wired to, beside a real main video window (id 3) under headless EGL:
// adding, one entry per file, refusals and their texts, loading into the video window,
// removing, refreshing, the seed path of "Open...", and the project and widget states with
// their two restore rules.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "media_bin_env.h"
#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"
#include "video/glvideowindow.h"
#include "video/media_bin_window.h"
#include "files/glfiledialogpanel.h"
#include "video_files.h"
#include "video_host.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Access = GLMediaBinPanelTestAccess;
using media_bin_test::ScopedWorkingDirectory;
using tarvik_test::TempDir;

// Each test gets a new fixture object, so the host, the panel, the runtime directory and the
// status log start fresh. The media files in Dir are made once and shared by all tests, so a test
// that needs to overwrite or delete a file works on a copy under Runtime instead.
class media_bin_actions : public ::testing::Test
{
protected:
    // The && chain stops at the first clip that cannot be made. The outcome is kept in bMade so
    // that SetUp can fail each test with a message of its own, before any panel exists.
    static void SetUpTestSuite()
    {
        Files = new TempDir("tarvik-media-bin-actions");
        // The tests compare the bin's paths with File() as plain strings. Resolving symlinks here
        // keeps them equal to what a relative name gives once it is resolved against the working
        // directory.
        Dir = fs::canonical(Files->Path()).string();
        bMade = video_test::MakeQuadrants(Dir + "/clip.mp4", 1.0, true) &&
                video_test::MakeQuadrants(Dir + "/other.mp4", 1.0, true) &&
                video_test::MakeQuadrants(Dir + "/third.mp4", 1.0, true);
        tarvik_test::WriteFile(Dir + "/notes.txt", "words, not pictures\n");
        fs::copy_file(tarvik_test::SourcePath("fuzz/seeds/media_probe_fuzz/list_info_1800mb.wav"), Dir + "/claim.wav");
        // The directory serves twice: as something that exists but has no stream, and as the
        // middle part of "sub/../clip.mp4", which the system can only walk through if it is there.
        fs::create_directories(Dir + "/sub");
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }

    // The fixture checks come first, since a failed ASSERT here skips the test body. The roots are
    // set before the panel is made. Statuses is connected last and so holds only what is emitted
    // after construction.
    void SetUp() override
    {
        ASSERT_TRUE(bMade) << "ffmpeg could not make the fixtures";
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        // These settings are static and shared by the whole process. Pointing them into this
        // test's own temporary directory keeps the default video file that a load sets from
        // reaching the next test.
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Runtime.Path(), "", Runtime / "runtime");
        // A child of the window itself, as the "Media Bin" window holds it.
        Bin = Host.Window->EmplaceChild<GLMediaBinPanel>(2, 8100);
        // The corners are fractions of the parent, so 0 to 1 on both axes makes the panel fill the
        // window.
        Bin->SX1 = 0.0, Bin->SY1 = 0.0, Bin->SX2 = 1.0, Bin->SY2 = 1.0;
        ASSERT_NE(Access::Table(*Bin), nullptr);
        Bin->SignalStatusChanged.connect([this](const std::string& Text) { Statuses.push_back(Text); });
    }
    // gtest runs this even when SetUp or the body failed, so the process-wide roots never stay
    // pointed at Runtime, which is deleted with the fixture object right after.
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    static std::string File(const std::string& Name) { return Dir + "/" + Name; }

    // Types Text into the path input and presses "Add Path".
    void Add(const std::string& Text)
    {
        // The text goes in exactly as given. Trimming, resolving and refusing are the panel's
        // work, so callers may pass blanks or relative names and read the outcome from
        // LastStatus() and Paths().
        Access::Input(*Bin)->SetText(Text, false);
        Access::AddPath(*Bin);
    }
    // The main video window, empty (no file opens without a name).
    GLVideoWindow* OpenVideoWindow()
    {
        // The bin finds the video window by this id, so a window made under another id would count
        // as no video window at all.
        auto* Window = Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId,
                                                             GLVideoWindow::kMainWindowId, std::string());
        Window->bVisible = false;
        return Window;
    }
    // Setting the two row fields alone tells the panel nothing. It is the emitted signal that
    // makes it put the row's path in the input and report it as a status. Row -1 clears the
    // selection.
    void Select(int Row)
    {
        GLTable* Table = Access::Table(*Bin);
        Table->SelectedRow = Row;
        Table->ActiveRow = Row;
        Table->SignalRowSelected.emit(Row);
    }
    // The order is that of the bin's list, so an index here is also a table row.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> Out;
        for (const auto& Asset : Bin->GetAssets())
            Out.push_back(Asset.Path);
        return Out;
    }
    int SelectedRow() { return Access::Table(*Bin)->SelectedRow; }
    std::string LastStatus() const { return Statuses.empty() ? std::string("(none)") : Statuses.back(); }

    static inline TempDir* Files = nullptr;
    static inline std::string Dir;
    static inline bool bMade = false;
    // Members are constructed in this order and destroyed in reverse, so Silent and Runtime exist
    // for as long as Host does, with its windows and the panel in them.
    video_test::NoPipeWire Silent;
    TempDir Runtime{"tarvik-media-bin-runtime"};
    video_test::VideoHost Host{900, 560};
    // Not owned here: the panel is a child of Host.Window and goes with it.
    GLMediaBinPanel* Bin = nullptr;
    std::vector<std::string> Statuses;
};

TEST_F(media_bin_actions, OpensEmptyWithItsTexts)
{
    EXPECT_TRUE(Statuses.empty()) << "the first text is not emitted";
    EXPECT_EQ(Bin->GetStatusText(), "Add media assets to this project, then load them into the main video view.");
    // The label and the getter must agree from the start, without a signal to bring them together.
    EXPECT_EQ(Access::Status(*Bin)->sText, Bin->GetStatusText());
    EXPECT_EQ(Access::Current(*Bin)->sText, "Current Source: No active media loaded.");
    // The column order matters to other tests here, which read whole rows and take the cache marks
    // from index 3.
    EXPECT_EQ(Access::Model(*Bin).GetHeaders(), (std::vector<std::string>{"Asset", "Video", "Length", "Cache"}));
    EXPECT_EQ(Access::Input(*Bin)->Placeholder, "Media file path...");
    EXPECT_EQ(std::string(Bin->GetStateType()), "media_bin_panel");
    // Rendering a frame keeps all of it.
    Host.Draw("media_bin_empty");
    EXPECT_EQ(Access::Current(*Bin)->sText, "Current Source: No active media loaded.");
}

TEST_F(media_bin_actions, EmptyBinRefusesLoadAndRemove)
{
    // No video window is open either, yet the text asks for a selection: Load checks the selected
    // row before it looks for the window.
    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Select a media asset to load it.");
    Access::Remove(*Bin);
    EXPECT_EQ(LastStatus(), "Select a media asset to remove it.");
    EXPECT_TRUE(Bin->GetAssets().empty());
    EXPECT_EQ(Access::Model(*Bin).RowCount(), 0);
    EXPECT_EQ(Access::Input(*Bin)->Text, "");
}

TEST_F(media_bin_actions, BlankInputAddsNothing)
{
    for (const char* Text : {"", "   ", " \t\r\n"}) {
        Add(Text);
        EXPECT_EQ(LastStatus(), "Enter a media file path first.") << "[" << Text << "]";
    }
    EXPECT_TRUE(Bin->GetAssets().empty());
}

TEST_F(media_bin_actions, OneFileUnderTwoSpellingsIsOneEntry)
{
    // Relative names are resolved against the working directory, so "clip.mp4" has to be looked up
    // from Dir to become File("clip.mp4").
    ScopedWorkingDirectory InFiles(Dir);
    Add("clip.mp4");
    EXPECT_EQ(LastStatus(), "Added media asset to the project.");
    Add(File("other.mp4"));
    // Row 1 is selected now, which lets the duplicate below show that it moves the selection back
    // to row 0 and does not merely leave it there.
    ASSERT_EQ(SelectedRow(), 1);

    // Return in the path input adds as "Add Path" does.
    Access::Input(*Bin)->SetText(" sub/../clip.mp4 ", false);
    // The signal's own argument must not matter: the handler reads the input, where trimming and
    // resolving " sub/../clip.mp4 " gives the path of row 0. Were the argument used, the status
    // would name a file called "ignored".
    Access::Input(*Bin)->SignalSubmitted.emit(std::string("ignored"));
    EXPECT_EQ(Paths(), (std::vector<std::string>{File("clip.mp4"), File("other.mp4")}));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(Access::Table(*Bin)->ActiveRow, 0);
    EXPECT_EQ(Access::Input(*Bin)->Text, File("clip.mp4"));
    EXPECT_EQ(LastStatus(), "Media asset is already in the project.");

    const auto* Row = Access::Model(*Bin).RowAt(0);
    ASSERT_NE(Row, nullptr);
    // The name column shows the file name without its directory, a clip of one second reads
    // "0:01", and "-" means that no cache file was found.
    EXPECT_EQ(*Row, (std::vector<std::string>{"clip.mp4", "160x120 @25", "0:01", "-"}));
}

TEST_F(media_bin_actions, RefusesWhatDoesNotPlayAndNamesIt)
{
    ScopedWorkingDirectory InFiles(Dir);
    // One good entry goes in first, so that the end of the test can tell a refusal that leaves the
    // list alone from one that empties it.
    Add(File("clip.mp4"));
    ASSERT_EQ(Paths(), (std::vector<std::string>{File("clip.mp4")}));
    Statuses.clear();
    const struct
    {
        std::string Typed, Status;
    } Cases[] = {
        {File("ghost.mp4"), "Not added: ghost.mp4 does not exist."},
        {" ghost.mp4 ", "Not added: ghost.mp4 does not exist."},
        {File("notes.txt"), "Not added: notes.txt has no audio or video stream."},
        {File("sub"), "Not added: sub has no audio or video stream."},
        // An INFO entry claims 1.8 GB, which the demuxer would allocate before reading it.
        {File("claim.wav"), "Not added: claim.wav claims more data than the file holds."},
    };
    for (const auto& C : Cases) {
        Add(C.Typed);
        EXPECT_EQ(LastStatus(), C.Status) << C.Typed;
    }
    // Five refusals must leave exactly five texts, so a refusal reports once and emits nothing
    // else on the way, such as a path from a changed selection.
    EXPECT_EQ(Statuses.size(), std::size(Cases));
    EXPECT_EQ(Paths(), (std::vector<std::string>{File("clip.mp4")})) << "nothing was added";
    EXPECT_EQ(Access::Model(*Bin).RowCount(), 1);
}

TEST_F(media_bin_actions, SavedMissingFileIsListedButNotLoaded)
{
    GLVideoWindow* Video = OpenVideoWindow();
    // A video is already open, so that a refused load can be shown to leave both the player object
    // and its file as they were.
    ASSERT_TRUE(Video->LoadVideoFile(File("clip.mp4"), false));
    const GLVideo* Before = Video->pGLVideo;

    // A project's entry whose file has gone stays listed, marked.
    Bin->ApplyProjectState(json{{"assets", {File("ghost.mp4"), Runtime / "gone.mp4"}}, {"selected_row", 0}});
    const auto* Row = Access::Model(*Bin).RowAt(0);
    ASSERT_NE(Row, nullptr);
    // Restoring does not apply the refusals of "Add Path": dropping the entry would lose it from
    // the project at the next save.
    EXPECT_EQ(*Row, (std::vector<std::string>{"ghost.mp4", "Missing", "--:--", "Missing"}));

    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Selected media file is missing on disk.");
    EXPECT_EQ(Video->pGLVideo, Before);
    EXPECT_EQ(Video->pGLVideo->pFilename, File("clip.mp4"));

    // The last probe's word holds: a file that appears later still needs a Refresh.
    fs::copy_file(File("clip.mp4"), Runtime / "gone.mp4");
    Select(1);
    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Selected media file is missing on disk.");
    // Refresh probes every entry again and keeps row 1 selected, so the Load after it needs no new
    // Select.
    Access::Refresh(*Bin);
    EXPECT_EQ(LastStatus(), "Refreshed media metadata and cache state.");
    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Loaded gone.mp4 into the main video window.");
}

TEST_F(media_bin_actions, LoadOpensTheFileInTheMainVideoWindow)
{
    Add(File("clip.mp4"));
    Add(File("other.mp4"));
    // Adding selects the new entry, so row 0 has to be chosen again.
    Select(0);

    // Without the video window, and with a file the player cannot open.
    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Main video window is not available.");
    GLVideoWindow* Video = OpenVideoWindow();
    ASSERT_EQ(Video->pGLVideo, nullptr);
    // A file that played when added and was overwritten since, not refreshed.
    fs::copy_file(File("clip.mp4"), Runtime / "changed.mp4");
    Add(Runtime / "changed.mp4");
    // The bin still holds what it learned when the file was added, so the load gets past the check
    // for missing files and fails in the player. The status then joins the bin's own sentence with
    // the player's reason.
    tarvik_test::WriteFile(Runtime / "changed.mp4", "words, not pictures\n");
    Access::Load(*Bin);
    EXPECT_EQ(LastStatus(), "Failed to load selected media asset. Cannot play \"changed.mp4\": the file does not open.");
    EXPECT_EQ(Video->pGLVideo, nullptr);

    // The video, the default video file and the current-source line change in the same call.
    Select(0);
    // Select has just emitted the row's path. Clearing after it leaves the load's single text to
    // compare.
    Statuses.clear();
    Access::Load(*Bin);
    ASSERT_NE(Video->pGLVideo, nullptr);
    EXPECT_EQ(Video->pGLVideo->pFilename, File("clip.mp4"));
    // A load leaves the video paused, on a first load as well.
    EXPECT_FALSE(Video->pGLVideo->bPlaying);
    EXPECT_EQ(AppPaths::DefaultVideoFile(), File("clip.mp4"));
    EXPECT_EQ(Access::Current(*Bin)->sText, "Current Source: clip.mp4");
    EXPECT_EQ(Statuses, (std::vector<std::string>{"Loaded clip.mp4 into the main video window."}));

    // A double click on a row loads that row.
    Select(1);
    Access::Table(*Bin)->SignalRowActivated.emit(1);
    EXPECT_EQ(Video->pGLVideo->pFilename, File("other.mp4"));
    EXPECT_EQ(LastStatus(), "Loaded other.mp4 into the main video window.");

    // The line follows the window on the next frame whatever loaded the file.
    ASSERT_TRUE(Video->LoadVideoFile(File("third.mp4"), false));
    Host.Draw("media_bin_loaded");
    EXPECT_EQ(Access::Current(*Bin)->sText, "Current Source: third.mp4");
}

// A load with the video window closed opens it through the owner's hook; open or just
// opened, the window comes in front of the bin with the keyboard focus and the file loaded.
TEST_F(media_bin_actions, LoadBringsTheVideoWindowInFrontOpeningItWhenClosed)
{
    int Opened = 0;
    // The hook has to create the window before it returns, because Load looks for it again
    // straight afterwards and loads the file in the same call.
    Bin->OpenVideoWindow = [&] {
        ++Opened;
        OpenVideoWindow()->bVisible = true;
    };
    Add(File("clip.mp4"));
    Add(File("other.mp4"));
    Select(0);
    // With the bin's window in front and focused first, the checks after the load can only pass if
    // the load itself moved both.
    Host.App.ActivateWindow(Host.Window->WindowID, true, true, false);
    Access::Load(*Bin);
    EXPECT_EQ(Opened, 1);
    auto* Video = Host.App.GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
    ASSERT_NE(Video, nullptr);
    ASSERT_NE(Video->pGLVideo, nullptr);
    EXPECT_EQ(Video->LoadedFilePath(), File("clip.mp4"));
    EXPECT_EQ(LastStatus(), "Loaded clip.mp4 into the main video window.");
    EXPECT_EQ(Host.App.GetWindowIdsFrontToBack().front(), GLVideoWindow::kMainWindowId);
    EXPECT_EQ(Host.App.GetFocusedWindow(), Video);

    // The bin comes back over it; a double click on a row brings the open window in front
    // again, opening none.
    Host.App.ActivateWindow(Host.Window->WindowID, true, true, false);
    ASSERT_EQ(Host.App.GetWindowIdsFrontToBack().front(), Host.Window->WindowID);
    Select(1);
    Access::Table(*Bin)->SignalRowActivated.emit(1);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(Video->LoadedFilePath(), File("other.mp4"));
    EXPECT_EQ(Host.App.GetWindowIdsFrontToBack().front(), GLVideoWindow::kMainWindowId);
    EXPECT_EQ(Host.App.GetFocusedWindow(), Video);

    // A hook that opens nothing: the bin says so.
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
    Bin->OpenVideoWindow = [&] { ++Opened; };
    // Row 1 is still selected, so Load gets as far as the hook. The hook is called once, not
    // retried, and the text is the same as with no hook set.
    Access::Load(*Bin);
    EXPECT_EQ(Opened, 2);
    EXPECT_EQ(LastStatus(), "Main video window is not available.");
}

TEST_F(media_bin_actions, AddCurrentTakesTheVideoWindowsFile)
{
    // There are two ways to have no source: no video window at all, and below it a window with no
    // file loaded. Both give the same text and return false.
    EXPECT_FALSE(Bin->AddCurrentSourceAsset());
    EXPECT_EQ(LastStatus(), "No current video source to add.");
    GLVideoWindow* Video = OpenVideoWindow();
    Access::AddCurrent(*Bin);
    EXPECT_EQ(LastStatus(), "No current video source to add.");

    ASSERT_TRUE(Video->LoadVideoFile(File("third.mp4"), false));
    EXPECT_TRUE(Bin->AddCurrentSourceAsset());
    EXPECT_EQ(LastStatus(), "Added current source to media bin.");
    // False means that no entry was added, so a duplicate returns it too, with a text that differs
    // from the one "Add Path" gives.
    EXPECT_FALSE(Bin->AddCurrentSourceAsset());
    EXPECT_EQ(LastStatus(), "Current source is already in the media bin.");
    EXPECT_EQ(Paths(), (std::vector<std::string>{File("third.mp4")}));
    EXPECT_EQ(SelectedRow(), 0);
}

// The selected index stays where it is and is cut to the new last row. From three entries,
// removing row 2 leaves two and selects row 1; removing row 0 leaves row 0 on the entry that moved
// up; removing the last one gives -1.
TEST_F(media_bin_actions, RemoveKeepsANeighbourSelected)
{
    for (const char* Name : {"clip.mp4", "other.mp4", "third.mp4"})
        Add(File(Name));
    ASSERT_EQ(SelectedRow(), 2);

    Statuses.clear();
    Access::Remove(*Bin);
    EXPECT_EQ(Paths(), (std::vector<std::string>{File("clip.mp4"), File("other.mp4")}));
    EXPECT_EQ(SelectedRow(), 1) << "the new last row";
    EXPECT_EQ(Access::Input(*Bin)->Text, File("other.mp4"));
    // Selecting the neighbour reports its path first and the removal is reported after it, so the
    // text left showing is about the removal.
    EXPECT_EQ(Statuses, (std::vector<std::string>{File("other.mp4"), "Removed third.mp4 from the media bin."}));

    Select(0);
    Access::Remove(*Bin);
    EXPECT_EQ(Paths(), (std::vector<std::string>{File("other.mp4")}));
    EXPECT_EQ(SelectedRow(), 0) << "the row at the same index";

    Statuses.clear();
    Access::Remove(*Bin);
    EXPECT_TRUE(Bin->GetAssets().empty());
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(Access::Table(*Bin)->ActiveRow, -1);
    EXPECT_EQ(Access::Input(*Bin)->Text, "");
    // With no neighbour left to select, no path is reported and the removal is the only text.
    EXPECT_EQ(Statuses, (std::vector<std::string>{"Removed other.mp4 from the media bin."}));
}

TEST_F(media_bin_actions, SelectingARowShowsItsPath)
{
    Add(File("clip.mp4"));
    Add(File("other.mp4"));
    Statuses.clear();
    Select(0);
    EXPECT_EQ(Access::Input(*Bin)->Text, File("clip.mp4"));
    EXPECT_EQ(Statuses, (std::vector<std::string>{File("clip.mp4")}));
    GLMediaBinPanel::MediaAsset Info;
    ASSERT_TRUE(Bin->GetSelectedAssetInfo(Info));
    EXPECT_EQ(Info.Path, File("clip.mp4"));
    EXPECT_EQ(Info.Name, "clip.mp4");
    EXPECT_TRUE(Info.bExists);

    Select(-1);
    // The marker shows that a failed call leaves the caller's struct as it was, so a caller has to
    // test the result before reading it.
    Info.Name = "untouched";
    EXPECT_FALSE(Bin->GetSelectedAssetInfo(Info));
    EXPECT_EQ(Info.Name, "untouched");
}

// The seed is the trimmed input text, else the selected entry's path, else the video window's
// file, else empty. Each step below takes away the source that would win, to let the next one
// through.
TEST_F(media_bin_actions, BrowseSeedPathOrder)
{
    std::vector<std::string> Seeds;
    Bin->SignalBrowseRequested.connect([&](const std::string& Seed) { Seeds.push_back(Seed); });
    GLVideoWindow* Video = OpenVideoWindow();

    Access::Browse(*Bin); // nothing typed, nothing selected, no video
    Access::Input(*Bin)->SetText("  /some/where/typed.mkv \t", false);
    Access::Browse(*Bin);
    Add(File("clip.mp4"));
    // Adding left the entry's path in the input. Without this the typed text would win again and
    // the selected entry would not be tested.
    Access::Input(*Bin)->SetText("", false);
    Access::Browse(*Bin); // the selected entry
    ASSERT_TRUE(Video->LoadVideoFile(File("other.mp4"), false));
    // A selected row comes before the video's file, so it is cleared; the blank set next counts as
    // nothing typed.
    Select(-1);
    Access::Input(*Bin)->SetText(" ", false);
    Access::Browse(*Bin); // the video window's file
    EXPECT_EQ(Seeds, (std::vector<std::string>{"", "/some/where/typed.mkv", File("clip.mp4"), File("other.mp4")}));
    EXPECT_EQ(Bin->BrowseSeedPath(), File("other.mp4"));
}

TEST_F(media_bin_actions, PathInputTextIsReported)
{
    // The status takes what follows the last slash, so a path that ends in one gives "Selected "
    // with an empty name. Only an empty path counts as clearing.
    const struct
    {
        std::string Path, Status;
    } Cases[] = {
        {"/media/films/clip.mkv", "Selected clip.mkv"},
        {"/media/films/", "Selected "},
        {"", "Cleared media path input."},
    };
    for (const auto& C : Cases) {
        Bin->SetPathInputText(C.Path, false);
        EXPECT_EQ(Access::Input(*Bin)->Text, C.Path);
        EXPECT_EQ(LastStatus(), C.Status);
    }
    EXPECT_TRUE(Bin->GetAssets().empty()) << "putting a path in the input adds nothing";
}

TEST_F(media_bin_actions, RefreshReadsTheCachesAgain)
{
    Add(File("clip.mp4"));
    EXPECT_EQ(Access::Model(*Bin).RowAt(0)->at(3), "-");
    const std::string Wave = GLVideoCache::AudioEnvelopeCachePathForFile(File("clip.mp4"));
    // SetUp turned off the creation of the runtime directories, so the cache file's directory may
    // not exist yet.
    fs::create_directories(fs::path(Wave).parent_path());
    // An empty file is enough for the "W" mark: the probe goes by the file being there and not by
    // what it holds.
    tarvik_test::WriteFile(Wave, "");
    EXPECT_EQ(Access::Model(*Bin).RowAt(0)->at(3), "-") << "no probe before Refresh";
    Access::Refresh(*Bin);
    EXPECT_EQ(Access::Model(*Bin).RowAt(0)->at(3), "W");
    EXPECT_EQ(LastStatus(), "Refreshed media metadata and cache state.");
}

TEST_F(media_bin_actions, ProjectStateOfAnEmptyBin)
{
    Access::Input(*Bin)->SetText("typed but not added.mkv", false);
    // The bin writes its keys into an object that already holds another part's data, so it must
    // add to the object and not replace it.
    json Project = {{"clips", json::array({1, 2})}};
    Bin->SerializeProjectState(Project);
    ASSERT_TRUE(Project["assets"].is_array());
    EXPECT_TRUE(Project["assets"].empty());
    EXPECT_EQ(Project["pending_path"], "typed but not added.mkv");
    EXPECT_EQ(Project["selected_row"], -1);
    EXPECT_EQ(Project["clips"], json::array({1, 2})) << "other keys are left alone";

    Add(File("clip.mp4"));
    Add(File("other.mp4"));
    Select(0);
    // Writing into the same object again replaces the three keys, so no entry or row of the first
    // save survives.
    Bin->SerializeProjectState(Project);
    EXPECT_EQ(Project["assets"], json::array({File("clip.mp4"), File("other.mp4")}));
    EXPECT_EQ(Project["selected_row"], 0);
    // Select put the row's path in the input, and the pending path is whatever the input holds.
    EXPECT_EQ(Project["pending_path"], File("clip.mp4"));

    Bin->ClearProjectState();
    EXPECT_TRUE(Bin->GetAssets().empty());
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(Access::Input(*Bin)->Text, "");
    EXPECT_EQ(LastStatus(), "Cleared media bin for a new unsaved project session.");
}

TEST_F(media_bin_actions, PathsThatAreNotUtf8AreSavedRepaired)
{
    // The byte 0xFF cannot occur in UTF-8, and by default dump() throws on such a string, which
    // would make the whole project unsavable.
    const std::string Odd = File("bad\xff" "name.mkv");
    fs::copy_file(File("clip.mp4"), Odd, fs::copy_options::overwrite_existing);
    Add(Odd);
    // The bin itself keeps the raw bytes, since they are what opens the file. Only the saved copy
    // is repaired, with the one bad byte becoming the three bytes of U+FFFD.
    ASSERT_EQ(Paths(), (std::vector<std::string>{Odd}));
    json Project = json::object();
    Bin->SerializeProjectState(Project);
    const std::string Repaired = File("bad\xEF\xBF\xBD" "name.mkv");
    EXPECT_EQ(Project["assets"], json::array({Repaired}));
    EXPECT_EQ(Project["pending_path"], Repaired);
    EXPECT_NO_THROW((void)Project.dump());
    json Widget;
    Bin->SerializeState(Widget, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Widget["assets"], json::array({Repaired}));
    EXPECT_NO_THROW((void)Widget.dump());
}

// The same JSON through both restore paths, on a bin that already lists other.mp4.
TEST_F(media_bin_actions, ProjectAndWidgetStatesRestoreDifferently)
{
    const std::string Clip = File("clip.mp4"), Third = File("third.mp4"), Other = File("other.mp4");
    // A project state replaces the bin whatever it holds, so one without a list empties it. A
    // widget state without a list keeps the entries already there. Both drop the old selection and
    // the old input text even then.
    const struct
    {
        const char* What;
        json State;
        std::vector<std::string> ProjectPaths;
        int ProjectRow;
        std::vector<std::string> WidgetPaths;
        int WidgetRow;
    } Cases[] = {
        // A saved row that names no entry selects nothing in either state: no action may fall
        // on a row the user cannot see selected.
        {"row past the end", {{"assets", {Clip, Third}}, {"selected_row", 7}}, {Clip, Third}, -1, {Clip, Third}, -1},
        {"row in range", {{"assets", {Clip, Third}}, {"selected_row", 1u}}, {Clip, Third}, 1, {Clip, Third}, 1},
        {"no assets key", {{"pending_path", "typed.mkv"}}, {}, -1, {Other}, -1},
        {"not an object", json::array({Clip, Third}), {}, -1, {Other}, -1},
        {"skips what is not a new string",
         {{"assets", {1, nullptr, Clip, Clip, " " + Clip + "\t", true, json::object(), Third, ""}},
          {"selected_row", "1"}},
         {Clip, Third},
         -1,
         {Clip, Third},
         -1},
        {"empty list", {{"assets", json::array()}, {"selected_row", 0}}, {}, -1, {}, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        for (const bool bProject : {true, false}) {
            SCOPED_TRACE(bProject ? "project state" : "widget state");
            // Every pass starts from one selected entry and a leftover input text, so nothing
            // carries over from the case before, and a restore that forgets to reset the row or
            // the input shows up.
            Bin->ClearProjectState();
            Add(Other);
            Access::Input(*Bin)->SetText("left over", false);
            if (bProject)
                Bin->ApplyProjectState(C.State);
            else
                Bin->ApplyState(C.State, [](GLChildWindow*, const json&) {});
            // In the mixed list, the repeated Clip and the one padded with blanks fold into a
            // single entry, and the empty string and the values that are not strings are passed
            // over, which leaves Clip and Third. Its row "1" is a string and selects nothing,
            // although row 1 exists.
            EXPECT_EQ(Paths(), bProject ? C.ProjectPaths : C.WidgetPaths);
            const int Row = bProject ? C.ProjectRow : C.WidgetRow;
            EXPECT_EQ(SelectedRow(), Row);
            EXPECT_EQ(Access::Table(*Bin)->ActiveRow, Row);
            EXPECT_EQ(Access::Model(*Bin).RowCount(), int(Paths().size()));
            // The input shows the selected entry, else the saved pending path.
            const bool bInRange = Row >= 0 && std::size_t(Row) < Paths().size();
            const std::string Pending =
                C.State.is_object() && C.State.contains("pending_path") ? C.State["pending_path"].get<std::string>() : "";
            EXPECT_EQ(Access::Input(*Bin)->Text, bInRange ? Paths()[std::size_t(Row)] : Pending);
        }
    }
}

TEST_F(media_bin_actions, WidgetStateRoundTrip)
{
    Add(File("clip.mp4"));
    Add(File("other.mp4"));
    Select(0);
    json Saved;
    Bin->SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Saved["type"], "media_bin_panel");
    EXPECT_EQ(Saved["assets"], json::array({File("clip.mp4"), File("other.mp4")}));

    GLMediaBinPanel* Again = Host.Window->EmplaceChild<GLMediaBinPanel>(3, 8101);
    // Going through text, as a saved file does, shows that nothing depends on types that live only
    // in the json object in memory.
    Again->ApplyState(json::parse(Saved.dump()), [](GLChildWindow*, const json&) {});
    ASSERT_EQ(Again->GetAssets().size(), 2u);
    EXPECT_EQ(Again->GetAssets()[1].Path, File("other.mp4"));
    // Only paths are saved in the list, so the label shows that the restored panel probed the file
    // again.
    EXPECT_EQ(Again->GetAssets()[1].VideoLabel, "160x120 @25");
    EXPECT_EQ(Access::Table(*Again)->SelectedRow, 0);
    EXPECT_EQ(Access::Input(*Again)->Text, File("clip.mp4"));
}

// Drawn after a restart: a panel made anew from the saved state draws the saved row
// selected, Remove removes that entry and draws the next one selected, and a second Remove
// removes that one. A saved row that names no entry (below, past the end, of another type)
// draws nothing selected and leaves Remove and Load nothing to act on.
TEST_F(media_bin_actions, RestartDrawsTheSavedSelectionAndRemoveActsOnIt)
{
    for (const char* Name : {"clip.mp4", "other.mp4", "third.mp4"})
        Add(File(Name));
    Select(1);
    json Saved;
    Bin->SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    ASSERT_EQ(Saved["selected_row"], 1);
    // Both panels fill the same window, so the old one is hidden to keep its own selected row out
    // of the picture.
    Bin->bVisible = false;

    GLMediaBinPanel* Again = Host.Window->EmplaceChild<GLMediaBinPanel>(3, 8101);
    Again->SX1 = 0.0, Again->SY1 = 0.0, Again->SX2 = 1.0, Again->SY2 = 1.0;
    std::vector<std::string> Said;
    Again->SignalStatusChanged.connect([&](const std::string& Text) { Said.push_back(Text); });
    GLTable* Table = Access::Table(*Again);
    // The picture of a second frame: the first lays the panel out.
    const auto DrawnRows = [&](const std::string& Name) {
        Host.Draw(Name + "_layout");
        return video_test::DrawnSelectedRows(Host.Draw(Name), *Table);
    };
    const auto Names = [&] {
        std::vector<std::string> Out;
        for (const auto& Asset : Again->GetAssets())
            Out.push_back(Asset.Name);
        return Out;
    };

    // The three saved entries are clip, other and third with row 1 selected. Removing row 1 brings
    // third up to index 1, and removing that leaves one entry, so the selection falls back to row
    // 0.
    Again->ApplyState(json::parse(Saved.dump()), [](GLChildWindow*, const json&) {});
    EXPECT_EQ(DrawnRows("media_bin_restored_selection"), std::vector<int>{1});
    EXPECT_EQ(Access::Input(*Again)->Text, File("other.mp4"));

    Access::Remove(*Again);
    EXPECT_EQ(Said.back(), "Removed other.mp4 from the media bin.");
    EXPECT_EQ(Names(), (std::vector<std::string>{"clip.mp4", "third.mp4"}));
    EXPECT_EQ(DrawnRows("media_bin_removed_restored"), std::vector<int>{1}) << "the next entry, drawn";
    Access::Remove(*Again);
    EXPECT_EQ(Said.back(), "Removed third.mp4 from the media bin.");
    EXPECT_EQ(DrawnRows("media_bin_removed_twice"), std::vector<int>{0});

    // Row 3 is the first past three entries. 1 << 40 has its low 32 bits clear, so narrowing it to
    // a 32-bit int before the range check would select row 0. The string "1" and the float 1.0
    // look like row 1 but are not integers, and so select nothing.
    for (const json& Row : {json(-1), json(-5), json(3), json(7), json(std::uint64_t(1) << 40), json("1"), json(1.0),
                            json(nullptr), json::array({1})}) {
        SCOPED_TRACE(Row.dump());
        for (const bool bProject : {true, false}) {
            SCOPED_TRACE(bProject ? "project state" : "widget state");
            // Only the row is changed; the three entries and the pending path stay valid, so an
            // empty selection can only come from the row.
            json Bad = Saved;
            Bad["selected_row"] = Row;
            Again->ClearProjectState();
            if (bProject)
                Again->ApplyProjectState(Bad);
            else
                Again->ApplyState(Bad, [](GLChildWindow*, const json&) {});
            ASSERT_EQ(Again->GetAssets().size(), 3u);
            EXPECT_TRUE(DrawnRows("media_bin_bad_row").empty());
            EXPECT_EQ(Table->SelectedRow, -1);
            EXPECT_EQ(Table->ActiveRow, -1);
            // The counts before and after are both three: with nothing drawn as selected, Remove
            // must not fall on some row by default.
            Access::Remove(*Again);
            EXPECT_EQ(Said.back(), "Select a media asset to remove it.");
            Access::Load(*Again);
            EXPECT_EQ(Said.back(), "Select a media asset to load it.");
            EXPECT_EQ(Again->GetAssets().size(), 3u);
        }
    }
}

// The "Media Bin" window around the panel: its status bar follows the panel, "Open..." shows
// a file dialog in a window of its own at the seed path, a file chosen there lands in the
// path input, and the bin travels in the window's state. Neither window holds the other.
TEST_F(media_bin_actions, WindowBrowsesWithTheFileDialogAndKeepsTheBin)
{
    auto* Window = Host.App.EmplaceWindow<MediaBinWindow>(40, 40);
    GLMediaBinPanel* Panel = Window->GetPanel();
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Window->sTitleBarText, "Media Bin");
    EXPECT_EQ(Window->sStatusBarText, Panel->GetStatusText());
    EXPECT_EQ(Window->FindFileDialog(), nullptr) << "made on first use";

    // The seed is a directory this time, padded with blanks. The dialog opens in that directory
    // itself and not in its parent.
    Access::Input(*Panel)->SetText(" " + Dir + " ", false);
    Access::Browse(*Panel);
    GLFileDialogPanel* Dialog = Window->FindFileDialog();
    ASSERT_NE(Dialog, nullptr);
    // The dialog's window belongs to the application and is found by id, which is why it can
    // outlive the bin's window further down.
    GLWindow* DialogWindow = Host.App.GetWindow(Window->DialogWindowId());
    ASSERT_NE(DialogWindow, nullptr);
    EXPECT_TRUE(DialogWindow->bVisible);
    EXPECT_EQ(Dialog->GetCurrentDirectory(), Dir);
    EXPECT_EQ(Dialog->GetSelectionMode(), GLFileDialogPanel::OpenFile);

    // Emitting the signal takes the place of a click in the dialog. The choice reaches the input
    // and the status bar through the panel, and adding it remains a step of its own.
    Dialog->SignalFileChosen.emit(File("clip.mp4"));
    EXPECT_EQ(Access::Input(*Panel)->Text, File("clip.mp4"));
    EXPECT_EQ(Window->sStatusBarText, "Selected clip.mp4");
    EXPECT_TRUE(Panel->GetAssets().empty()) << "choosing fills the input only";
    Access::AddPath(*Panel);
    EXPECT_EQ(Window->sStatusBarText, "Added media asset to the project.");

    // Browsing again reuses the dialog.
    Access::Browse(*Panel);
    EXPECT_EQ(Window->FindFileDialog(), Dialog);

    json Saved = json::object();
    Window->SerializeExtraState(Saved);
    // The bin's state sits under one key of its own, apart from whatever else the window's state
    // holds.
    EXPECT_EQ(Saved[MediaBinWindow::kStateKey]["assets"], json::array({File("clip.mp4")}));
    // The first window is still open, so the second needs another id.
    auto* Again = Host.App.EmplaceWindow<MediaBinWindow>(41, 41);
    Again->ApplyExtraState(json::parse(Saved.dump()));
    ASSERT_EQ(Again->GetPanel()->GetAssets().size(), 1u);
    EXPECT_EQ(Again->GetPanel()->GetAssets()[0].Path, File("clip.mp4"));
    EXPECT_EQ(Again->GetPanel()->SX2, 1.0) << "the panel still fills its window";

    // Closing the bin hides its dialog; a choice made after that finds no bin and does nothing.
    ASSERT_TRUE(Host.App.DestroyWindow(40));
    EXPECT_FALSE(DialogWindow->bVisible);
    // The dialog is hidden, not destroyed, so its signal can still fire. The handler has to look
    // the bin up at that moment, since a pointer kept from the time of opening would dangle by
    // now.
    Dialog->SignalFileChosen.emit(File("other.mp4"));
    EXPECT_EQ(Host.App.GetWindow(40), nullptr);
}

} // namespace
