// The window-state file: round trip through a window, refusal of what is not a
// window-state document, entries left out one by one, the closed windows' list, and damaged
// files kept aside.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop_fixture.h"
#include "locked_folder.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"

namespace {

using json = nlohmann::json;
using shell_test::NoteWindow;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// Adds nothing to the desktop fixture and just gives the tests their suite name. Windows are made
// directly on App with ids chosen by the test, without a session or registry.
class state : public shell_test::DesktopFixture
{
};

// Wraps the text of a "windows" value in an otherwise valid document, so a test can damage one
// entry while the format and version checks pass. The text goes in verbatim and must itself be
// JSON.
std::string Document(const std::string& WindowsJson)
{
    return R"({"format": "tarvik-window-state", "version": 1, "windows": )" + WindowsJson + "}";
}

TEST_F(state, WindowRoundTripsThroughTheFile)
{
    auto* Source = App.EmplaceWindow<NoteWindow>(1);
    Source->SetGeometry(-0.5, 0.4, 0.25, -0.3);
    // Maximized after SetGeometry, so the rectangle set above becomes the windowed bounds and X1
    // to Y2 change to the maximized one. The two sets have to survive the file separately.
    Source->SetMaximized(true, GLWindow::MaximizeFullViewport, false);
    Source->Note = "kept";
    auto* Plain = App.EmplaceWindow<NoteWindow>(2);
    Plain->SetGeometry(-0.2, 0.1, 0.3, -0.6);

    TempDir Dir;
    // The "state" folder does not exist yet in the fresh temporary folder, so saving has to create
    // it.
    const std::string Path = Dir / "state/window-state.json";
    ASSERT_TRUE(SaveWindowStateFile(Path, {CaptureWindowState(*Source, "Notes"), CaptureWindowState(*Plain, "Plain")}));
    const WindowStateLoadResult Loaded = LoadWindowStateFile(Path);
    ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded) << Loaded.Error;
    ASSERT_EQ(Loaded.Windows.size(), 2u);
    EXPECT_EQ(Loaded.Windows[0].Name, "Notes");
    EXPECT_EQ(Loaded.Windows[1].Name, "Plain");
    // Extra still points to a JSON value when the entry had none. It is just not an object.
    EXPECT_FALSE(Loaded.Windows[1].Extra->is_object()) << "a window without keys of its own writes no \"extra\"";

    auto* Restored = App.EmplaceWindow<NoteWindow>(3);
    ApplyWindowState(*Restored, Loaded.Windows[0]);
    EXPECT_TRUE(Restored->bMaximized);
    EXPECT_EQ(Restored->GetMaximizeTarget(), GLWindow::MaximizeFullViewport);
    // Source is still maximized, so this compares the maximized rectangles. The windowed ones
    // follow below.
    EXPECT_DOUBLE_EQ(Restored->X1, Source->X1);
    EXPECT_DOUBLE_EQ(Restored->Y1, Source->Y1);
    EXPECT_DOUBLE_EQ(Restored->X2, Source->X2);
    EXPECT_DOUBLE_EQ(Restored->Y2, Source->Y2);
    double WX1, WY1, WX2, WY2;
    ASSERT_TRUE(Restored->HasWindowedBounds());
    Restored->GetWindowedBounds(WX1, WY1, WX2, WY2);
    EXPECT_DOUBLE_EQ(WX1, -0.5);
    EXPECT_DOUBLE_EQ(WY1, 0.4);
    EXPECT_DOUBLE_EQ(WX2, 0.25);
    EXPECT_DOUBLE_EQ(WY2, -0.3);
    EXPECT_EQ(Restored->Note, "kept");

    // Restoring from maximized returns to the saved windowed rectangle.
    Restored->SetMaximized(false, GLWindow::MaximizeFullViewport, false);
    // Leaving the maximized state shows that the windowed bounds were really taken over by the
    // window and are not just reported by it.
    EXPECT_DOUBLE_EQ(Restored->X1, -0.5);
    EXPECT_DOUBLE_EQ(Restored->Y2, -0.3);

    auto* Second = App.EmplaceWindow<NoteWindow>(4);
    ApplyWindowState(*Second, Loaded.Windows[1]);
    EXPECT_FALSE(Second->bMaximized);
    EXPECT_DOUBLE_EQ(Second->X1, -0.2);
    EXPECT_DOUBLE_EQ(Second->Y1, 0.1);
    EXPECT_DOUBLE_EQ(Second->X2, 0.3);
    EXPECT_DOUBLE_EQ(Second->Y2, -0.6);
    EXPECT_EQ(Second->ApplyCount, 0) << "no extra keys, no ApplyExtraState";
}

TEST_F(state, RefusesWhatIsNotAWindowStateDocument)
{
    // The cases follow the layers of the format: JSON syntax, an object at the top, the format
    // name, the version, then the list. Types count as well: the version "1" as a string is
    // refused like version 2, and an object in place of the "windows" list is refused like a
    // missing one.
    const struct
    {
        const char* Text;
        const char* Reason;
    } Cases[] = {
        {"", "not valid JSON"},
        {"{\"format\": \"tarvik-window-state\", \"version\": 1, \"windows\": [", "not valid JSON"},
        {"[]", "not a JSON object"},
        {"{\"version\": 1, \"windows\": []}", "not a window-state file"},
        {"{\"format\": \"other\", \"version\": 1, \"windows\": []}", "not a window-state file"},
        {"{\"format\": \"tarvik-window-state\", \"version\": 2, \"windows\": []}", "unsupported version"},
        {"{\"format\": \"tarvik-window-state\", \"version\": \"1\", \"windows\": []}", "unsupported version"},
        {"{\"format\": \"tarvik-window-state\", \"version\": 1}", "no \"windows\" list"},
        {"{\"format\": \"tarvik-window-state\", \"version\": 1, \"windows\": {}}", "no \"windows\" list"},
    };
    for (const auto& Case : Cases) {
        // Starts with one entry, so the emptiness check below shows that a refused document also
        // clears the caller's list.
        std::vector<SavedWindow> Windows{SavedWindow{}};
        std::string Error;
        EXPECT_FALSE(ParseWindowState(Case.Text, Windows, nullptr, &Error)) << Case.Text;
        EXPECT_EQ(Error, Case.Reason) << Case.Text;
        EXPECT_TRUE(Windows.empty()) << Case.Text;
    }
}

TEST_F(state, LeavesOutEntriesThatCannotBeUsed)
{
    const std::string Good = R"({"name": "About", "x1": -0.5, "y1": 0.5, "x2": 0.5, "y2": -0.5})";
    // Each entry has a single defect, so the reason reported can be tied to it.
    const struct
    {
        const char* Entry;
        const char* Reason;
    } Cases[] = {
        {"7", "not an object"},
        {R"({"x1": 0, "y1": 0, "x2": 1, "y2": -1})", "no window name"},
        {R"({"name": "", "x1": 0, "y1": 0, "x2": 1, "y2": -1})", "no window name"},
        {R"({"name": "A", "x1": 0, "y1": 0, "x2": 1})", "geometry is not four finite numbers"},
        {R"({"name": "A", "x1": "0", "y1": 0, "x2": 1, "y2": -1})", "geometry is not four finite numbers"},
        {R"({"name": "A", "x1": 0, "y1": 0, "x2": 1, "y2": -1, "maximized": 1})",
         "\"maximized\" is not true or false"},
        {R"({"name": "A", "x1": 0, "y1": 0, "x2": 1, "y2": -1, "maximize_target": 5})",
         "\"maximize_target\" is not 0 or 1"},
        {R"({"name": "A", "x1": 0, "y1": 0, "x2": 1, "y2": -1, "windowed": [0, 0, 1]})",
         "\"windowed\" is not four finite numbers"},
    };
    for (const auto& Case : Cases) {
        std::vector<SavedWindow> Windows;
        std::vector<std::string> Skipped;
        std::string Error;
        // The bad entry stands between two good ones, which shows that parsing goes on after it.
        // Skipping an entry does not fail the document, so the call still returns true.
        ASSERT_TRUE(ParseWindowState(Document("[" + Good + ", " + Case.Entry + ", " + Good + "]"), Windows,
                                     &Skipped, &Error))
            << Error;
        // Both good entries are named "About" and both are kept: the parser does not sort out
        // repeated names.
        EXPECT_EQ(Windows.size(), 2u) << Case.Entry;
        // Entries are counted from 0, so the middle one is "entry 1".
        EXPECT_EQ(Skipped, std::vector<std::string>{std::string("entry 1: ") + Case.Reason}) << Case.Entry;
    }

    // A non-object "extra" is ignored, not a reason to drop the window.
    std::vector<SavedWindow> Windows;
    ASSERT_TRUE(ParseWindowState(
        Document(R"([{"name": "A", "x1": 0, "y1": 0, "x2": 1, "y2": -1, "extra": [1]}])"), Windows, nullptr, nullptr));
    ASSERT_EQ(Windows.size(), 1u);
    EXPECT_TRUE(Windows[0].Extra->is_null());
}

TEST_F(state, ClosedWindowsKeepTheirStateInAListOfTheirOwn)
{
    SavedWindow Open, Closed;
    Open.Name = "About";
    Open.X1 = -0.5, Open.Y1 = 0.5, Open.X2 = 0.5, Open.Y2 = -0.5;
    Closed.Name = "Notes";
    Closed.X1 = -0.25, Closed.Y1 = 0.25, Closed.X2 = 0.75, Closed.Y2 = -0.75;
    *Closed.Extra = {{"note", "kept"}};
    Closed.bOpen = false;
    // Closed is passed first on purpose: bOpen decides which list an entry goes to, not its
    // position.
    const json Root = WindowStateToJson({Closed, Open});
    ASSERT_EQ(Root["windows"].size(), 1u);
    EXPECT_EQ(Root["windows"][0]["name"], "About");
    ASSERT_EQ(Root["closed"].size(), 1u);
    EXPECT_EQ(Root["closed"][0]["extra"]["note"], "kept");
    EXPECT_FALSE(WindowStateToJson({Open}).contains("closed")) << "no list when nothing is closed";

    std::vector<SavedWindow> Windows, ClosedOut;
    std::vector<std::string> Skipped;
    ASSERT_TRUE(ParseWindowState(Root.dump(), Windows, &Skipped, nullptr, &ClosedOut));
    ASSERT_EQ(Windows.size(), 1u);
    EXPECT_TRUE(Windows[0].bOpen);
    ASSERT_EQ(ClosedOut.size(), 1u);
    // The flag is set from the list the entry was read from.
    EXPECT_FALSE(ClosedOut[0].bOpen);
    EXPECT_EQ(ClosedOut[0].Name, "Notes");
    EXPECT_DOUBLE_EQ(ClosedOut[0].Y2, -0.75);
    EXPECT_TRUE(Skipped.empty());
    // Without a list to fill, the open windows alone, as before.
    ASSERT_TRUE(ParseWindowState(Root.dump(), Windows, nullptr, nullptr));
    // Windows still held the entry from the parse before. A size of 1 and not 2 shows that the
    // list is replaced, not added to.
    EXPECT_EQ(Windows.size(), 1u);

    // A "closed" that cannot be used loses those entries only.
    const struct
    {
        const char* Closed;
        const char* Reason;
        // The number of closed entries that survive. In the second case "A" has no geometry and is
        // dropped, while "B" is complete and stays, which gives 1.
        size_t Kept;
    } Cases[] = {
        {"7", "\"closed\" is not a list", 0},
        {R"([{"name": "A"}, {"name": "B", "x1": 0, "y1": 0, "x2": 1, "y2": -1}])",
         "closed entry 0: geometry is not four finite numbers", 1},
    };
    for (const auto& Case : Cases) {
        // Damages a copy, so the next case starts from the intact document again.
        json Damaged = Root;
        Damaged["closed"] = json::parse(Case.Closed);
        // Emptied so that the comparison below sees the lines of this case alone.
        Skipped.clear();
        ASSERT_TRUE(ParseWindowState(Damaged.dump(), Windows, &Skipped, nullptr, &ClosedOut)) << Case.Closed;
        EXPECT_EQ(Windows.size(), 1u) << Case.Closed;
        // ClosedOut carries over from the parse before, so the expected 0 also shows that an
        // unusable "closed" value leaves no old entries behind.
        EXPECT_EQ(ClosedOut.size(), Case.Kept) << Case.Closed;
        EXPECT_EQ(Skipped, std::vector<std::string>{Case.Reason}) << Case.Closed;
    }
}

TEST_F(state, DamagedFileIsKeptAsideAndAMissingOneIsLeftAlone)
{
    TempDir Dir;
    const std::string Path = Dir / "window-state.json";

    WindowStateLoadResult Missing = LoadWindowStateFile(Path);
    EXPECT_EQ(Missing.Status, WindowStateLoadStatus::Missing);
    // With no file to load there is nothing to set aside, so no ".bad" name may appear.
    EXPECT_FALSE(std::filesystem::exists(Path + ".bad"));

    // Damaged files in a row: each is kept under a name of its own, none replaced.
    const char* Damaged[] = {"{\"format\": \"tarvik-window-state\", \"vers", "\xff\xfe garbage", "[1, 2, 3]"};
    // The first name is the plain ".bad". Once that is taken, a number goes in before it, counting
    // up from 1.
    const std::string KeptAs[] = {Path + ".bad", Path + ".1.bad", Path + ".2.bad"};
    for (int Run = 0; Run < 3; ++Run) {
        // The three are damaged in different ways: cut off in the middle, bytes that are not valid
        // UTF-8, and JSON that parses but is not an object.
        const char* Bytes = Damaged[Run];
        WriteFile(Path, Bytes);
        const WindowStateLoadResult Result = LoadWindowStateFile(Path);
        EXPECT_EQ(Result.Status, WindowStateLoadStatus::Damaged) << Bytes;
        EXPECT_FALSE(Result.Error.empty());
        EXPECT_TRUE(Result.Windows.empty());
        EXPECT_EQ(Result.KeptAs, KeptAs[Run]);
        EXPECT_FALSE(std::filesystem::exists(Path)) << "the next save starts a fresh file";
        // Reads back the earlier files too: in the last run all three are compared, so a later one
        // that replaced an earlier one would be noticed.
        for (int Kept = 0; Kept <= Run; ++Kept)
            EXPECT_EQ(ReadFile(KeptAs[Kept]), Damaged[Kept]);
    }

    // Unreadable: a directory where the file should be.
    std::filesystem::create_directory(Path);
    // Something at the path that is not a regular file counts as damaged rather than missing, and
    // is moved out of the way as well.
    EXPECT_EQ(LoadWindowStateFile(Path).Status, WindowStateLoadStatus::Damaged);
    EXPECT_FALSE(std::filesystem::exists(Path));

    // A FIFO is set aside without being opened (opening it would wait for a writer).
    ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    EXPECT_EQ(LoadWindowStateFile(Path).Status, WindowStateLoadStatus::Damaged);
    EXPECT_FALSE(std::filesystem::exists(Path));
}

// A damaged file that cannot be moved aside (its folder takes no new names) says so, and no
// save of this run writes over it.
TEST_F(state, DamagedFileThatCannotBeMovedIsNeverWrittenOver)
{
    TempDir Dir;
    const std::string Folder = Dir / "state";
    std::filesystem::create_directory(Folder);
    const std::string Path = Folder + "/window-state.json";
    const std::string Bytes = "{\"format\": \"tarvik-window-state\", \"windows\": [";
    WriteFile(Path, Bytes);
    {
        // The folder is locked for the length of this block, so loading can read the file but
        // cannot give it a new name.
        tarvik_test::LockedFolder Lock(Folder);
        // Without a working lock the move would succeed and the checks below would test nothing,
        // so the test is skipped.
        if (!Lock.Locked())
            GTEST_SKIP() << "this file system cannot lock a folder";
        const WindowStateLoadResult Result = LoadWindowStateFile(Path);
        EXPECT_EQ(Result.Status, WindowStateLoadStatus::Damaged);
        // An empty KeptAs together with a filled MoveError tells the caller that the damaged file
        // is still in its old place.
        EXPECT_TRUE(Result.KeptAs.empty());
        EXPECT_FALSE(Result.MoveError.empty());
    }
    // The lock has been released by now, so the folder would accept the write. The refusal has to
    // come from the failed move being remembered for this path, not from the folder's permissions.
    EXPECT_FALSE(SaveWindowStateFile(Path, {}));
    EXPECT_EQ(ReadFile(Path), Bytes);
    EXPECT_FALSE(std::filesystem::exists(Path + ".bad"));
}

} // namespace
