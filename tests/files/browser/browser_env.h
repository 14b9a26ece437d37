/*
 * Gives each browser test its own folders and a way into the browser's private members. SetUp
 * builds the home folder and points AppPaths at the temporary roots; a test then calls Make or
 * MakeAt, which keep the browser in a shared member that Names reads and TearDown destroys. The
 * Access functions forward straight to private calls and fields, so a test can run a refresh
 * without drawing a frame. Make a browser only after SetUp, since its start folder and favourites
 * file depend on HOME and AppPaths.
 */
#pragma once
// Shared set-up of the file browser tests: the widget test core on a 1600 x 1000 screen,
// HOME in a temporary directory, a browser hosted by the test window, and access to the
// browser's private operations.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../ui/widget_env.h"
#include "files/glfilesystembrowser.h"
#include "files/glfilesystembrowser_internal.h"
#include "services/app_paths.h"
#include "temp_dir.h"

struct GLFileSystemBrowserTestAccess
{
    using B = GLFileSystemBrowser;
    static void Refresh(B& b) { b.RefreshFileList(); }
    static void Load(B& b, GLTreeView::Node* n) { b.LoadDirectoryChildren(n, false); }
    static void ForceLoad(B& b, GLTreeView::Node* n) { b.LoadDirectoryChildren(n, true); }
    static void Select(B& b, const std::string& Path, bool bNotify) { b.SelectDirectoryInTree(Path, bNotify); }
    static void Sort(B& b, int Column) { b.ApplySortColumn(Column); }
    static void Ensure(B& b) { b.EnsureUiUpToDate(); }
    static GLTreeView::Node* Root(B& b) { return b.pRootNode; }
    static bool Syncing(B& b) { return b.bSyncingControls; }
    static void SetSyncing(B& b, bool bOn) { b.bSyncingControls = bOn; }
    static void SetDirectory(B& b, const std::string& Dir) { b.CurrentDirectory = Dir; }
    static bool Loaded(B& b, const std::string& Dir) { return b.LoadedDirectories.count(Dir) != 0; }
    static bool Pending(B& b) { return b.bRefreshPending; }
    static const std::string& SaveName(B& b) { return b.SaveFileName; }
    static const std::string& RenameSource(B& b) { return b.RenameDialogSourcePath; }
    static std::string FavouritesFile() { return B::FavouritesStatePath(); }
    static void LoadFavourites(B& b) { b.LoadPersistentFavourites(); }
    static void SaveFavourites(const B& b) { b.SavePersistentFavourites(); }
    // Swaps the vector and nothing else: button texts and the file on disk stay as they were. The
    // new list may hold fewer than four slots.
    static void SetFavourites(B& b, std::vector<B::FavouriteLocation> Slots) { b.Favourites = std::move(Slots); }
    static int FavouriteIndex(B& b) { return b.FavouriteRenameIndex; }
    static bool FavouriteRenamePending(B& b) { return b.bFavouriteRenamePending; }
    static void RemoveSelectedFavourite(B& b) { b.RemoveSelectedFavourite(); }
    static void RenameSelectedFavourite(B& b) { b.RenameSelectedFavourite(); }
};
using Access = GLFileSystemBrowserTestAccess;

namespace file_browser_test {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the size on disk is right when Touch
// returns. An existing file is cut to the new size.
inline void Touch(const std::string& Path, std::size_t Bytes = 0)
{
    std::ofstream(Path, std::ios::binary) << std::string(Bytes, 'x');
}

class BrowserTest : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Screen.Width = 1600;
        Screen.Height = 1000;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        // Children that drop privileges walk into these folders.
        ::chmod(Dir.Path().c_str(), 0755);
        fs::create_directories(Dir / "home");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir / "root", Dir / "assets", Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    void TearDown() override
    {
        // Destroy may run a second time here, as some tests call it themselves. The browser goes
        // before the base class because it points at Host.
        if (Browser)
            Browser->Destroy();
        Browser.reset();
        WidgetTest::TearDown();
    }
    GLFileSystemBrowser& Make()
    {
        // Frees any earlier browser, so a reference from a previous Make is dead after this line.
        Browser = std::make_unique<GLFileSystemBrowser>(7);
        Browser->pParentGLWindow = &Host;
        EXPECT_TRUE(Browser->Init());
        return *Browser;
    }
    // Browser listing Directory, its tree and list filled.
    GLFileSystemBrowser& MakeAt(const std::string& Directory)
    {
        GLFileSystemBrowser& B = Make();
        B.OpenDirectory(Directory);
        Access::Ensure(B);
        return B;
    }
    // Resolves links, so expected strings hold even when the temporary folder is reached through
    // one. Throws if Path does not exist.
    std::string Canonical(const std::string& Path) const { return fs::canonical(Path).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Out;
        for (const auto& E : Browser->GetEntries())
            Out.push_back(E.Name);
        return Out;
    }

    // Home is built from Dir, so Dir must be declared first; it is then also destroyed last.
    tarvik_test::TempDir Dir{"file-browser"};
    tarvik_test::ScopedEnv Home{"HOME", Dir / "home"};
    std::unique_ptr<GLFileSystemBrowser> Browser;
};

} // namespace file_browser_test
