// The dialog's saved state: round trip, defaults, relative directories, and text that is not
// UTF-8 written through the window-state writer.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dialog_env.h"
#include "services/json_file_utils.h"
#include "shell/window_state_file.h"

using namespace file_dialog_test;

// Saves a dialog's directory and selected path as JSON, applies that to a second dialog and checks
// what it shows, then sends the same kind of state through the window-state file. State is applied
// with ApplyState and Access::Ensure is called before the results are read. The callbacks for
// child widgets are stubs, so only the dialog's own keys are tested.
class state : public DialogTest
{
};

TEST_F(state, RoundTripAndDefaults)
{
    fs::create_directories(Dir / "s/inner");
    Touch(std::string(Dir / "s/file.txt"), 2);
    const std::string S = fs::canonical(Dir / "s").string();
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(S + "/file.txt");
    nlohmann::json J = nlohmann::json::object();
    D.SerializeState(J, [](const GLChildWindow*) { return nlohmann::json::object(); });
    EXPECT_EQ(J["type"], "file_dialog_panel");
    EXPECT_EQ(J["current_directory"], S);
    EXPECT_EQ(J["selected_path"], S + "/file.txt");
    EXPECT_TRUE(J.contains("children"));

    // This panel is built without the fixture's Make, so the test calls Init and Destroy on it
    // itself.
    GLFileDialogPanel Other(9);
    ASSERT_TRUE(Other.Init());
    Other.ApplyState(J, [](GLChildWindow*, const nlohmann::json&) {});
    Access::Ensure(Other);
    EXPECT_EQ(Other.GetCurrentDirectory(), S);
    EXPECT_EQ(Other.GetSelectedPath(), S + "/file.txt");
    // The folder inner takes row 0, which puts file.txt in row 1.
    EXPECT_EQ(Access::Table(Other)->SelectedRow, 1);

    struct Case
    {
        const char* Name;
        nlohmann::json State;
        std::string Directory, Selected;
    };
    const std::string Cwd = fs::current_path().string();
    // A relative saved directory is resolved against the process's working directory, not the
    // dialog's current one, which is Home when that case runs. The working directory is shared by
    // the whole process, so it is put back before the test ends.
    ASSERT_EQ(::chdir(S.c_str()), 0);
    const Case Cases[] = {
        {"missing keys", nlohmann::json::object(), Home, ""},
        {"numbers", {{"current_directory", 5}, {"selected_path", 7}}, Home, ""},
        {"not an object", nlohmann::json::array({1}), Home, ""},
        {"relative directory: the working directory", {{"current_directory", "inner"}}, S + "/inner", ""},
        {"missing directory: reported by the listing", {{"current_directory", S + "/gone"}}, S + "/gone", ""},
    };
    // The same panel takes each state in turn, so the first case also shows that missing keys
    // replace the earlier directory and selection with defaults.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Other.ApplyState(C.State, [](GLChildWindow*, const nlohmann::json&) {});
        Access::Ensure(Other);
        EXPECT_EQ(Other.GetCurrentDirectory(), C.Directory);
        EXPECT_EQ(Other.GetSelectedPath(), C.Selected);
        EXPECT_EQ(Access::Table(Other)->SelectedRow, -1);
    }
    // Left by the last case: a saved directory that is gone stays current and is reported, whereas
    // OpenAtPath would go to Home.
    EXPECT_EQ(Other.GetStatusText(), "Directory is not available: " + S + "/gone");
    ASSERT_EQ(::chdir(Cwd.c_str()), 0);
    Other.Destroy();
}

TEST_F(state, TextThatIsNotUtf8GoesThroughTheWindowStateWriter)
{
    const std::string Raw = std::string(Dir / "home") + "/dir-\xff\xfe";
    fs::create_directories(Raw);
    Touch(Raw + "/f-\xc3.txt", 1);
    GLFileDialogPanel& D = Make();
    D.OpenAtPath(Raw + "/f-\xc3.txt");
    nlohmann::json J = nlohmann::json::object();
    D.SerializeState(J, [](const GLChildWindow*) { return nlohmann::json::object(); });
    EXPECT_EQ(J["current_directory"], Home + "/dir-\xff\xfe"); // kept raw
    // As its host window would keep it, through the desktop's window-state file.
    SavedWindow Entry;
    Entry.Name = "Video Tiling";
    *Entry.Extra = {{"file_dialog", J}};
    std::string Text;
    // nlohmann's dump throws on invalid UTF-8 by default, so the writer has to deal with such
    // bytes for this to pass.
    ASSERT_NO_THROW(Text = tarvik_io::JsonFileText(WindowStateToJson({Entry})));
    const std::string File = std::string(Dir / "window-state.json");
    ASSERT_TRUE(SaveWindowStateFile(File, {Entry}));
    const WindowStateLoadResult Loaded = LoadWindowStateFile(File);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    const nlohmann::json& Back = (*Loaded.Windows[0].Extra)["file_dialog"];
    // Each invalid byte comes back as U+FFFD, the bytes EF BF BD: two for \xff\xfe, and one for
    // the lone \xc3, whose following ".txt" is kept.
    EXPECT_EQ(Back["current_directory"], Home + "/dir-\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Back["selected_path"], Home + "/dir-\xEF\xBF\xBD\xEF\xBF\xBD/f-\xEF\xBF\xBD.txt");
}
