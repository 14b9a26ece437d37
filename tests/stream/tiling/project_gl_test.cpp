// The tiling window's project state: a fresh window's exact object, the lenient reading
// (counts and indices clamped before conversion, plain-string tiles, wrong types), the main
// output restored from a camera (sharing the focused tile's capture), a stream or a file, the
// save matrix against an AppBase that counts its saves, the autosave log line, and the
// desktop's project file through the window registry (persist_*).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_base.h"
#include "desktop_project.h"
#include "desktop_windows.h"
#include "log_watch.h"
#include "rtc_sandbox.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"
#include "stream/glstreamwindow.h"
#include "tiling_host.h"
#include "widgets/glspinbox.h"

namespace {

using json = nlohmann::json;
using tiling_test::TilingHost;

// Feeds JSON objects into the tiling window, reads its state back out, and counts how often it
// asks the running app to save. SetUp hangs App into the core root, where the window finds it;
// App's saver is a lambda that counts in Saves and answers with bSaveOk and SaveError, which a
// test may change first. The persist_ tests swap that saver for one that writes the desktop
// project file and open the window through a registry and session instead. The state then travels
// from window to file and into a new window.
class project : public ::testing::Test
{
protected:
    static std::string Clip(char Letter) { return tiling_test::SharedClip(Letter); }

    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        // Reason may be null, and it is left untouched while SaveError is empty, so a test can
        // choose between a failure with a text and one without.
        App.SetProjectSaver([this](std::string* Reason) {
            ++Saves;
            if (!SaveError.empty() && Reason)
                *Reason = SaveError;
            return bSaveOk;
        });
        Host.Scope.Root.pApp = &App;
    }
    void TearDown() override
    {
        // App is declared after Host and is therefore destroyed before it, while Host's destructor
        // still has windows to destroy. Clearing the root pointer here keeps them from reaching a
        // dead app.
        Host.Scope.Root.pApp = nullptr;
        App.SetProjectSaver(nullptr);
    }

    GLPreviewTilingWindow& Tiling() { return *Host.Window; }
    GLVideoPane* Tile(int Index) const { return Host.Window->GetPreviewPanes().at(size_t(Index)); }
    // Choosing a file names no tile, so the menu must be opened on the wanted tile first. This
    // asks one save when the app's saver is set, as SaveMatrix shows.
    void GiveFile(int Index, const std::string& Path)
    {
        Host.Window->OpenPreviewContextMenu(Tile(Index), 0.0, 0.0);
        Host.Window->HandlePreviewFileChosen(Path);
        ASSERT_EQ(Tile(Index)->LoadedFilePath(), Path);
    }
    void Focus(int Index) { Tile(Index)->SignalFocusRequested.emit(Tile(Index)); }
    // Takes the first enumerated device, so a node has to be added before the call.
    void LoadCamera(int Index)
    {
        Tiling().OpenPreviewContextMenu(Tile(Index), 0.0, 0.0);
        Tiling().HandlePreviewContextMenuItem(GLPreviewTilingWindow::kMenuCameraDeviceBaseID);
        ASSERT_EQ(Tile(Index)->CurrentSourceKind(), GLVideoPane::SourceCamera);
    }
    // Returns every focused index, not just the first, so that two tiles marked at once would fail
    // a comparison with {1}.
    std::vector<int> Focused() const
    {
        std::vector<int> Out;
        for (std::size_t I = 0; I < Host.Window->GetPreviewPanes().size(); ++I)
            if (Host.Window->GetPreviewPanes()[I]->bFocused)
                Out.push_back(int(I));
        return Out;
    }
    int Count() const { return int(Host.Window->GetPreviewPanes().size()); }

    // Declared first, so it is set up before the window exists and goes last; the desktop project
    // file lies inside it.
    rtc_test::Sandbox Box;
    TilingHost Host;
    AppBase App;
    int Saves = 0;
    bool bSaveOk = true;
    std::string SaveError;
};

// The state of a tile showing a file: all four keys are present, with the camera and stream texts
// empty.
json ProjectFileTile(const std::string& Path)
{
    return {{"camera_device_path", ""}, {"path", Path}, {"source", "file"}, {"stream_label", ""}};
}

} // namespace

TEST_F(project, FreshWindowSerialisesExactly)
{
    json State;
    Tiling().SerializeProjectState(State);
    // The json type keeps its keys sorted, so the dumped text is stable and can be compared whole.
    // A focused_index of -1 means no tile has the focus.
    EXPECT_EQ(State.dump(),
              R"({"focused_index":-1,"main_output_camera_device_path":"","main_output_path":"",)"
              R"("main_output_source":"file","main_output_stream_label":"","preview_count":5,"tiles":[)"
              R"({"camera_device_path":"","path":"","source":"file","stream_label":""},)"
              R"({"camera_device_path":"","path":"","source":"file","stream_label":""},)"
              R"({"camera_device_path":"","path":"","source":"file","stream_label":""},)"
              R"({"camera_device_path":"","path":"","source":"file","stream_label":""},)"
              R"({"camera_device_path":"","path":"","source":"file","stream_label":""}]})");

    // With a default video: the main output and every tile show it.
    Tiling().SetDefaultVideoSourcePath(Clip('a'));
    // State is reused, so this also shows that serialising overwrites the values of an earlier
    // call.
    Tiling().SerializeProjectState(State);
    EXPECT_EQ(State["main_output_path"], Clip('a'));
    EXPECT_EQ(State["tiles"], json(std::vector<json>(5, ProjectFileTile(Clip('a')))));
    EXPECT_EQ(Saves, 0); // the default asks no save
}

TEST_F(project, JsonGetOrReadsLeniently)
{
    // The values lie on both sides of the int range and cover the other JSON types. 1ULL << 63 is
    // stored as unsigned and does not fit a signed 64-bit integer either; the NaN stays a number
    // as long as the object is not written out as text.
    const json Object = {{"int", 7},      {"neg", -3},       {"float", 3.9},     {"negfloat", -3.9},
                         {"big", 1e300},  {"small", -1e300}, {"wide", 1LL << 40}, {"uwide", 1ULL << 63},
                         {"bool", true},  {"text", "4"},     {"null", nullptr},   {"array", json::array()},
                         {"nan", std::numeric_limits<double>::quiet_NaN()}};
    // Fractions are cut towards zero (3.9 gives 3, -3.9 gives -3), numbers beyond int stop at its
    // limits, and true counts as 1. Text, null, arrays, NaN and a missing key give the fallback
    // 42; the text "4" is not parsed.
    const std::pair<const char*, int> Ints[] = {
        {"int", 7},       {"neg", -3},          {"float", 3},        {"negfloat", -3},
        {"big", INT_MAX}, {"small", INT_MIN},   {"wide", INT_MAX},   {"uwide", INT_MAX},
        {"bool", 1},      {"text", 42},         {"null", 42},        {"array", 42},
        {"nan", 42},      {"missing", 42},
    };
    for (const auto& [Key, Want] : Ints)
        EXPECT_EQ(JsonGetOr<int>(Object, Key, 42), Want) << Key;
    EXPECT_EQ(JsonGetOr<std::string>(Object, "text", "x"), "4");
    EXPECT_EQ(JsonGetOr<std::string>(Object, "int", "x"), "x");
    EXPECT_EQ(JsonGetOr<std::string>(Object, "null", "x"), "x");
    // A value that is not an object has no keys to look up, so it yields the fallback instead of
    // throwing.
    EXPECT_EQ(JsonGetOr<int>(json::array({1, 2}), "int", 9), 9);
    EXPECT_EQ(JsonGetOr<int>(json("text"), "int", 9), 9);
}

TEST_F(project, CountsIndicesAndTilesFromAFile)
{
    struct Case
    {
        const char* Name;
        json Count;
        int Want;
    };
    // Counts end up in 0 to 8: 12 becomes 8 and -2 becomes 0. The value is first brought into int
    // range, so 2^40 also ends at 8 instead of wrapping to 0. An unreadable count leaves the
    // present one, 5 after a clear.
    const Case Cases[] = {
        {"12", 12, 8},          {"3.9", 3.9, 3},        {"text keeps", "4", 5},       {"1e300", 1e300, 8},
        {"-1e300", -1e300, 0},  {"2^40", 1LL << 40, 8}, {"-2", -2, 0},                {"true", true, 1},
        {"NaN keeps", std::numeric_limits<double>::quiet_NaN(), 5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Goes back to five tiles before each case; otherwise the "keeps" cases would see the
        // count left by the case before.
        Tiling().ClearProjectState();
        Tiling().ApplyProjectState(json{{"preview_count", C.Count}});
        EXPECT_EQ(Count(), C.Want);
        EXPECT_EQ(Tiling().PreviewPaneCount, C.Want);
        // The count is held in three places, the panes, PreviewPaneCount and the spin box, and
        // they have to agree after a restore.
        EXPECT_EQ(Tiling().GetPreviewCountSpin()->Value, double(C.Want));
    }

    // Plain strings are files; a number is skipped and the next element moves up.
    Tiling().ApplyProjectState(json{{"preview_count", 3}, {"tiles", json::array({Clip('a'), 7, Clip('b')})}});
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Tile(0)->LoadedFilePath(), Clip('a'));
    EXPECT_EQ(Tile(1)->LoadedFilePath(), Clip('b'));
    EXPECT_EQ(Tile(2)->LoadedFilePath(), "");
    EXPECT_EQ(Tile(0)->Title, "Preview A: a.mkv");

    // Focus from "focused_index", clamped before conversion.
    const std::pair<json, std::vector<int>> Indices[] = {
        {1, {1}}, {7, {}}, {-1, {}}, {1.9, {1}}, {1LL << 40, {}}, {1e300, {}}, {"1", {}}, {true, {1}}};
    for (const auto& [Index, Want] : Indices) {
        Tiling().ApplyProjectState(json{{"preview_count", 3}, {"focused_index", Index}});
        EXPECT_EQ(Focused(), Want) << Index.dump();
    }
    // Wrong types and unknown texts fall back; nothing throws; a non-object changes nothing.
    Tiling().ApplyProjectState(json{{"preview_count", 2},
                                   {"tiles", json::array({json{{"source", 3}, {"path", Clip('a')}},
                                                          json{{"source", "camera"}, {"camera_device_path", 5}}})},
                                   {"main_output_source", "satellite"},
                                   {"main_output_path", json::array()}});
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Tile(0)->LoadedFilePath(), Clip('a'));
    EXPECT_EQ(Tile(1)->CurrentSourceKind(), GLVideoPane::SourceFile);
    for (const json& NotAnObject : {json(nullptr), json(3), json("x"), json::array({1})}) {
        Tiling().ApplyProjectState(NotAnObject);
        EXPECT_EQ(Count(), 2);
    }
    EXPECT_EQ(Saves, 0); // applying asks no save
}

TEST_F(project, MainOutputFromCameraStreamAndFile)
{
    // A stream with an empty label, no stream connected (no streaming window at all).
    Tiling().ApplyProjectState(json{{"main_output_source", "stream"}, {"main_output_stream_label", ""}});
    EXPECT_EQ(Tiling().GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceStream);
    EXPECT_EQ(Tiling().GetMainPane()->StreamSourceLabel(), "Connected Stream");
    json State;
    Tiling().SerializeProjectState(State);
    EXPECT_EQ(State["main_output_source"], "stream");
    EXPECT_EQ(State["main_output_stream_label"], "Connected Stream");

    // A file.
    Tiling().ApplyProjectState(json{{"main_output_source", "file"}, {"main_output_path", Clip('b')}});
    EXPECT_EQ(Tiling().GetMainPane()->LoadedFilePath(), Clip('b'));

    // A camera shares the focused tile's capture: restoring it opens nothing beyond the tile's.
    Host.Camera.AddNode("/dev/video0", tiling_test::HdWebcam());
    const auto CameraProject = [](int FocusedIndex, const char* MainSource) {
        return json{{"preview_count", 3},
                    {"focused_index", FocusedIndex},
                    {"tiles", json::array({json{{"source", "file"}},
                                           json{{"source", "camera"}, {"camera_device_path", "/dev/video0"}},
                                           json{{"source", "file"}}})},
                    {"main_output_source", MainSource},
                    {"main_output_camera_device_path", "/dev/video0"}};
    };
    int Before = Host.Camera.OpenCount();
    Tiling().ApplyProjectState(CameraProject(1, "file"));
    // Loading one camera may open the device more than once, so the cost is measured with a file
    // as the main output instead of being assumed to be 1.
    const int TileOpens = Host.Camera.OpenCount() - Before;
    ASSERT_GT(TileOpens, 0);
    for (const int FocusedIndex : {1, 0}) { // the focused tile, else any tile on that device
        SCOPED_TRACE(FocusedIndex);
        // Drops the cameras of the round before, so that the tile has to open its device again and
        // the counts can be compared.
        Tiling().ClearProjectState();
        Before = Host.Camera.OpenCount();
        Tiling().ApplyProjectState(CameraProject(FocusedIndex, "camera"));
        ASSERT_EQ(Tile(1)->CurrentSourceKind(), GLVideoPane::SourceCamera);
        EXPECT_EQ(Tiling().GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceCamera);
        // Both panes must hold the very same capture, not two captures of one device.
        EXPECT_EQ(Tiling().GetMainPane()->CameraCapture(), Tile(1)->CameraCapture());
        EXPECT_EQ(Host.Camera.OpenCount() - Before, TileOpens);
        // Tile 0 has no file in this project, yet a restore marks it as focused when the index
        // says so.
        EXPECT_EQ(Focused(), std::vector<int>{FocusedIndex});
    }
    Tiling().SerializeProjectState(State);
    EXPECT_EQ(State["focused_index"], 0);
    EXPECT_EQ(State["main_output_source"], "camera");
    EXPECT_EQ(State["main_output_camera_device_path"], "/dev/video0");
    EXPECT_EQ(State["tiles"][1]["source"], "camera");
    EXPECT_EQ(State["tiles"][1]["camera_device_path"], "/dev/video0");
    // No tile on the device: the main output opens it itself.
    Tiling().ApplyProjectState(json{{"preview_count", 1},
                                   {"main_output_source", "camera"},
                                   {"main_output_camera_device_path", "/dev/video0"}});
    EXPECT_EQ(Tiling().GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceCamera);
    EXPECT_NE(Tiling().GetMainPane()->CameraCapture(), nullptr);
    EXPECT_EQ(Saves, 0);
}

TEST_F(project, SaveMatrix)
{
    Host.Camera.AddNode("/dev/video0", tiling_test::HdWebcam());
    Host.App.EmplaceWindow<GLStreamWindow>(GLStreamWindow::kWindowId, GLStreamWindow::kWindowId);
    struct Step
    {
        const char* Name;
        std::function<void()> Run;
        int Saves;
    };
    // The steps run in order on one window and build on each other: focus needs the file from the
    // first step, "the same count" needs the 6 set just before, and the mode step needs the camera
    // on tile 1. Tile 2 never got a source, so "close" shows that closing an empty tile still asks
    // one save. Restoring and clearing ask none; otherwise opening a project would write it again.
    const Step Steps[] = {
        {"chosen file", [&] { GiveFile(0, Clip('a')); }, 1},
        {"focus", [&] { Focus(0); }, 1},
        {"focus a tile without a source fails", [&] { Focus(3); }, 0},
        {"count", [&] { Tiling().GetPreviewCountSpin()->SignalValueChanged.emit(6.0); }, 1},
        {"the same count", [&] { Tiling().GetPreviewCountSpin()->SignalValueChanged.emit(6.0); }, 0},
        {"camera", [&] { LoadCamera(1); }, 1},
        {"camera mode",
         [&] {
             Tiling().OpenPreviewContextMenu(Tile(1), 0.0, 0.0);
             Tiling().LoadPreviewCameraMode(Tile(1), 0);
         },
         1},
        {"use as stream source", [&] { Tiling().SharePreviewPaneWithStreamingClient(Tile(0)); }, 0},
        {"close", [&] { Tiling().ClosePreviewPaneSource(Tile(2)); }, 1},
        {"default video", [&] { Tiling().SetDefaultVideoSourcePath(Clip('b')); }, 0},
        {"apply", [&] { Tiling().ApplyProjectState(json{{"preview_count", 2}}); }, 0},
        {"clear", [&] { Tiling().ClearProjectState(); }, 0},
    };
    for (const Step& S : Steps) {
        // Reset for each step, so the number compared is that step's own and not a running total.
        Saves = 0;
        S.Run();
        EXPECT_EQ(Saves, S.Saves) << S.Name;
    }
    EXPECT_EQ(Count(), 5); // cleared
}

namespace {

// A running app whose save fails without saying why.
struct ProjectSilentApp : AppBase
{
    bool SaveProjectState(std::string*) override
    {
        ++Calls;
        return false;
    }
    int Calls = 0;
};

} // namespace

TEST_F(project, AutosaveFailureIsLoggedOnlyWithAReason)
{
    ProjectSilentApp Silent;
    Host.Scope.Root.pApp = &Silent;
    tarvik_test::LogWatch Log;
    Tiling().AutoSaveProjectState();
    EXPECT_EQ(Silent.Calls, 1);
    EXPECT_TRUE(Log.Lines().empty());

    // Silent is local to this test, so the root must stop pointing at it before the test ends.
    Host.Scope.Root.pApp = &App;
    bSaveOk = false;
    SaveError = "disk full";
    // Starts the log afresh, so that exactly one line can be expected from the second failure.
    Log.Reset();
    Tiling().AutoSaveProjectState();
    EXPECT_EQ(Saves, 1);
    const std::vector<std::string> Lines = Log.Lines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "(WW) GLPreviewTilingWindow autosave failed: disk full");
    // Without a running app nothing is asked.
    Host.Scope.Root.pApp = nullptr;
    Tiling().AutoSaveProjectState();
    EXPECT_EQ(Saves, 1);
}

namespace {

// The desktop's own road: a registry filled as tarvik_desktop fills it, the session opening
// windows from it, and the app's save writing the desktop project.
struct ProjectDesktop
{
    // Session gets a reference to a registry that is still empty; the body fills it before
    // anything is opened. Registry is declared first and so outlives the session that refers to
    // it.
    explicit ProjectDesktop(DesktopTarvik& App) : Session(App, Registry) { RegisterDesktopWindows(Registry, {}); }
    WindowRegistry Registry;
    DesktopSession Session;
};

} // namespace

TEST_F(project, persist_ThreeTilesWithBFocusedRoundTrip)
{
    // Host.Window dangles from here until the registry's window is assigned to it, so the
    // fixture's helpers must not be called in between.
    ASSERT_TRUE(Host.App.DestroyWindow(TilingHost::kWindowId)); // only the registry's window
    // Replaces the counting saver, so Saves no longer moves in this test; the file on disk is the
    // evidence instead.
    App.SetProjectSaver([this](std::string* Reason) { return SaveDesktopProject(Host.App, Reason); });
    const std::string File = DesktopProjectFilePath();
    EXPECT_EQ(File, Box.Path("runtime/desktop-project.json"));
    ASSERT_FALSE(std::filesystem::exists(File));
    {
        ProjectDesktop Desktop(Host.App);
        auto* W = dynamic_cast<GLPreviewTilingWindow*>(Desktop.Session.Open(GLPreviewTilingWindow::kRegistryName));
        ASSERT_NE(W, nullptr);
        Host.Window = W;
        EXPECT_EQ(Count(), 5); // no file: a fresh window
        W->GetPreviewCountSpin()->SignalValueChanged.emit(3.0);
        GiveFile(1, Clip('b'));
        // The earlier changes have saved already. Removing their file proves that the one found
        // below comes from the focus change alone.
        std::filesystem::remove(File);
        Focus(1); // its save writes the file
        ASSERT_TRUE(std::filesystem::exists(File));
        const json Saved = json::parse(tarvik_test::ReadFile(File));
        ASSERT_TRUE(Saved.contains(GLPreviewTilingWindow::kRegistryName));
        json Expected;
        W->SerializeProjectState(Expected);
        EXPECT_EQ(Saved[GLPreviewTilingWindow::kRegistryName], Expected);
        EXPECT_EQ(Expected["focused_index"], 1);
        EXPECT_EQ(Expected["preview_count"], 3);
        // The windows go while the registry and session that opened them still exist, and the
        // pointer is cleared because its window is gone.
        Host.App.DestroyAllWindows();
        Host.Window = nullptr;
    }
    {
        // A new registry, session and window: the three tiles, the focus and the clip can only
        // have come from the file.
        ProjectDesktop Again(Host.App);
        auto* W = dynamic_cast<GLPreviewTilingWindow*>(Again.Session.Open(GLPreviewTilingWindow::kRegistryName));
        ASSERT_NE(W, nullptr);
        Host.Window = W;
        EXPECT_EQ(Count(), 3);
        EXPECT_EQ(Focused(), std::vector<int>{1});
        EXPECT_EQ(Tile(1)->LoadedFilePath(), Clip('b'));
        EXPECT_EQ(W->GetMainPane()->LoadedFilePath(), Clip('b'));
        Host.App.DestroyAllWindows();
        Host.Window = nullptr;
    }
}

TEST_F(project, persist_DamagedFileIsKeptAsideAndTheWindowStartsFresh)
{
    ASSERT_TRUE(Host.App.DestroyWindow(TilingHost::kWindowId));
    const std::string File = DesktopProjectFilePath();
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    const std::string Whole = R"({"Video Tiling":{"preview_count":3,"focused_index":1,"tiles":[]}})";
    // Half of the text leaves its braces open, so it cannot be parsed. The stream is a temporary
    // and is closed at the end of the statement, so the bytes are on disk before the window opens.
    std::ofstream(File) << Whole.substr(0, Whole.size() / 2);
    // Watching starts before the window is opened, since the damaged file is read and reported
    // during Open.
    tarvik_test::LogWatch Log;
    ProjectDesktop Desktop(Host.App);
    auto* W = dynamic_cast<GLPreviewTilingWindow*>(Desktop.Session.Open(GLPreviewTilingWindow::kRegistryName));
    ASSERT_NE(W, nullptr);
    Host.Window = W;
    EXPECT_EQ(Count(), 5);
    EXPECT_TRUE(Focused().empty());
    EXPECT_FALSE(std::filesystem::exists(File));
    // The damaged bytes must survive unchanged under the new name, so that nothing the user had is
    // lost.
    EXPECT_EQ(tarvik_test::ReadFile(File + ".bad"), Whole.substr(0, Whole.size() / 2));
    int Lines = 0;
    for (const std::string& Line : Log.Lines())
        Lines += Line.find("desktop project") != std::string::npos;
    // The damage is reported once; a second line would mean the file was read or reported twice.
    EXPECT_EQ(Lines, 1);
    Host.App.DestroyAllWindows();
    Host.Window = nullptr;
}
