// The keybind editor's files: import from and export to the fixed files in the runtime
// "state" folder in the input manager's profile format, Save writing the key-binding file,
// Cancel going back to it.
#include <filesystem>

#include "keybind_fixture.h"

namespace keybind_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary runtime folder and a manager started again on the key-binding
// file there, both from KeybindTest, so a test may delete these files or put folders in their
// place without affecting the next.
class files : public KeybindTest
{
};

TEST_F(files, ImportOfAValidFileMarksDirtyAndRebuilds)
{
    ASSERT_TRUE(M.SetBinding("Guard", 0, Key(SDLK_F9)));
    ASSERT_TRUE(M.ExportToFile(KeybindEditorWindow::ImportPath()));
    // The F9 edit now exists only in the file, so finding it after the import proves that it was
    // read from there.
    M.RestoreDefaults();
    KeybindEditorWindow& W = Open();
    // The table was built from the defaults; "F9" in this cell later can come only from a rebuild
    // by the import.
    ASSERT_EQ(Cell("Guard", 2), "G");
    K::pImport(W)->SignalButtonClick.emit();
    EXPECT_EQ(Bindings("Guard")[0], Key(SDLK_F9));
    EXPECT_EQ(Cell("Guard", 2), "F9");
    EXPECT_TRUE(K::bDirty(W));
    EXPECT_EQ(Status(), "* Imported keybindings-import.json. Save to persist.");
    EXPECT_EQ(W.sStatusBarText, "Unsaved changes");
}

TEST_F(files, ADamagedOrMissingImportLeavesBindingsAndDirtyFlag)
{
    KeybindEditorWindow& W = Open();
    // A copy, not a reference, so it keeps the bindings as they were before the failing imports.
    const auto Live = M.GetProfile().BindingsByAction;
    struct Case
    {
        const char* Name;
        std::string Content; // empty: no file
        bool bDirtyBefore;
    };
    // Both starting values of the dirty flag occur, so a failed import that sets it or clears it
    // is caught.
    const Case Cases[] = {
        {"missing", "", false},
        {"wrong type", R"({"schema": "one", "actions": {"Guard": ["F9"]}})", false},
        {"wrong entry", R"({"actions": {"Guard": [{"device": "Keyboard", "code": "g"}]}})", true},
        {"not JSON", "{\"schema\": ", true},
    };
    for (const Case& C : Cases) {
        // Drops the file of the case before; removing one that does not exist is no error.
        fs::remove(KeybindEditorWindow::ImportPath());
        if (!C.Content.empty())
            tarvik_test::WriteFile(KeybindEditorWindow::ImportPath(), C.Content);
        // The accessor returns a reference, so this sets the window's own flag.
        K::bDirty(W) = C.bDirtyBefore;
        K::pImport(W)->SignalButtonClick.emit();
        EXPECT_EQ(M.GetProfile().BindingsByAction, Live) << C.Name;
        EXPECT_EQ(K::bDirty(W), C.bDirtyBefore) << C.Name;
        EXPECT_EQ(Status(), std::string(C.bDirtyBefore ? "* " : "") + "Import failed: runtime/state/keybindings-import.json")
            << C.Name;
    }
}

TEST_F(files, ExportWritesTheProfileThatImportReadsBack)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("Stop"), 3);
    // The last argument is Alt: the round trip has to carry a modifier as well as the key.
    Press(SDLK_F6, false, false, true);
    const auto Edited = M.GetProfile().BindingsByAction;
    // The capture left unsaved changes; with the flag cleared, an export that set it would show.
    K::bDirty(W) = false;
    K::pExport(W)->SignalButtonClick.emit();
    EXPECT_EQ(Status(), "Exported runtime/state/keybindings-export.json");
    EXPECT_FALSE(K::bDirty(W)) << "exporting changes nothing";
    ASSERT_TRUE(fs::exists(KeybindEditorWindow::ExportPath()));
    EXPECT_EQ(KeybindEditorWindow::ExportPath(), AppPaths::RuntimeDir() + "/state/keybindings-export.json");
    M.RestoreDefaults();
    ASSERT_TRUE(M.ImportFromFile(KeybindEditorWindow::ExportPath()));
    EXPECT_EQ(M.GetProfile().BindingsByAction, Edited);

    // A folder in the file's place cannot be written.
    fs::remove(KeybindEditorWindow::ExportPath());
    // The file has to be removed first, since create_directories fails where a regular file has
    // the name.
    fs::create_directories(KeybindEditorWindow::ExportPath());
    K::pExport(W)->SignalButtonClick.emit();
    EXPECT_EQ(Status(), "Export failed.");
}

TEST_F(files, SaveWritesTheKeyBindingFileAndCancelGoesBackToIt)
{
    KeybindEditorWindow& W = Open();
    // Column 2 shows binding 0, the one read back below.
    Capture(RowOf("HoldPosition"), 2);
    Press(SDLK_Y, true);
    EXPECT_EQ(Status(), "* Binding updated.");
    K::pSave(W)->SignalButtonClick.emit();
    EXPECT_EQ(Status(), "Bindings saved.");
    EXPECT_EQ(W.sStatusBarText, "Keybinds");
    const std::string Saved = tarvik_test::ReadFile(AppPaths::KeybindingsFile());
    EXPECT_NE(Saved.find("\"display\": \"Shift+Y\""), std::string::npos) << Saved;

    Capture(RowOf("HoldPosition"), 2);
    Press(SDLK_F8);
    // The unsaved F8 must be live before Cancel, or the return to Shift+Y would prove nothing.
    ASSERT_EQ(Bindings("HoldPosition")[0], Key(SDLK_F8));
    K::pCancel(W)->SignalButtonClick.emit();
    // Shift+Y is the saved edit, so Cancel went back to the file's content and not to the
    // defaults.
    EXPECT_EQ(Bindings("HoldPosition")[0], Key(SDLK_Y, true));
    EXPECT_EQ(Cell("HoldPosition", 2), "Shift+Y");
    EXPECT_FALSE(K::bDirty(W));
    EXPECT_EQ(Status(), "Changes reverted.");

    // A key-binding file that cannot be written: the change stays unsaved.
    Capture(RowOf("HoldPosition"), 2);
    Press(SDLK_F8);
    fs::remove(AppPaths::KeybindingsFile());
    fs::create_directories(AppPaths::KeybindingsFile());
    K::pSave(W)->SignalButtonClick.emit();
    EXPECT_EQ(Status(), "* Failed to save bindings.");
    EXPECT_TRUE(K::bDirty(W));
}

} // namespace
} // namespace keybind_test
