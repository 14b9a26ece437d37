// Applying an asset path: trimming, quotes, "~", files and directories, roots saved in the
// settings file, and the status once its scan is adopted; the folder chooser as a fake
// zenity first on PATH (a choice, a cancel, an answer that is no folder, and a chooser still
// open when the application object goes); the typed entry where no chooser is installed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "app_events.h"
#include "app_test_access.h"
#include "asset_folder_chooser.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
using asset_library_test::Key;
using asset_library_test::Text;

// Gives each test a home directory of its own, holding a folder with two models and a space in its
// name, an empty folder and a text file. Tests drive the application through key events or the
// test access, then call Settle before they look at anything a scan produces.
class paths : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(bin);
        // Expected texts and roots are compared with resolved paths, so the path is resolved here
        // too, in case the temporary directory is reached through a link. The weak form also
        // accepts a folder that does not exist yet.
        models = fs::weakly_canonical(home / "my models");
        fs::create_directories(models);
        tarvik_test::WriteFile(models / "Oak tree.glb", tarvik_test::BuildGridGLB(1, 1));
        tarvik_test::WriteFile(models / "Pine.glb", tarvik_test::BuildGridGLB(1, 1));
        fs::create_directories(home / "empty");
        tarvik_test::WriteFile(home / "notes.txt", "not a model");
    }

    std::vector<std::string> SavedRoots() const
    {
        std::ifstream file(home / "data/tarvik/asset-library.json");
        // With exceptions turned off, a missing or malformed file yields a discarded value. That
        // is not an object, so the result is an empty list.
        const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
        if (!settings.is_object() || !settings.contains("additional_roots"))
            return {};
        return settings["additional_roots"].get<std::vector<std::string>>();
    }
    bool HasRoot(const fs::path& root) const
    {
        const auto& roots = Access::AdditionalRoots(app);
        // Exactly one, so that a root listed twice fails just as a missing one does.
        return std::count(roots.begin(), roots.end(), root) == 1;
    }
    // Runs updates until the chooser closed and every scan was adopted.
    void Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // The clock is a member and moves on by 16 with each update, so time never runs
            // backwards between two calls of Settle in one test.
            app.Update(now += 16);
            // The stages hand over to one another: a chooser's answer starts a scan, a finished
            // scan waits to be adopted, and another may still be due. Testing fewer of them could
            // return between two stages.
            if (!Access::FolderChooserOpen(app) && !Access::ScanInProgress(app) && !Access::ScanResultReady(app) &&
                !Access::RescanPending(app))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the chooser or the scan did not finish";
    }
    void FakeChooser(const std::string& body)
    {
        tarvik_test::WriteFile(bin / "zenity", "#!/bin/sh\n" + body + "\n");
        // The search passes over a file that is not executable, so the script needs these bits to
        // be found.
        fs::permissions(bin / "zenity", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    void CtrlP() { Key(app, sdl_compat::SDLK_P, sdl_compat::SDL_KMOD_CTRL); }

    // The order of the members matters. The directory comes first, then the variables that point
    // into it, and the application last, so that it is built with them in place and destroyed
    // before they are restored and the directory is removed.
    tarvik_test::TempDir home{"tarvik-asset-paths"};
    fs::path bin = home / "bin";
    fs::path models;
    tarvik_test::ScopedEnv homeVariable{"HOME", home.Path()};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", home / "data"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
    tarvik_test::ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
    // bin comes first so that the fake wins over an installed zenity; the system folders stay
    // because the scripts call programs such as sleep.
    tarvik_test::ScopedEnv path{"PATH", bin.string() + ":/usr/bin:/bin"};
    std::uint64_t now = 1000;
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(paths, TypedAndChosenTextsAreTrimmedExpandedAndChecked)
{
    fs::create_directory_symlink(models, home / "link");
    const std::string canonicalHome = fs::weakly_canonical(home.Path()).string();
    // Blanks are trimmed and one matching pair of quotes is removed, so two quotes alone leave an
    // empty text, while a lone quote has no partner and is looked up as a name. "~" is expanded
    // only when it stands alone or before a slash, so "~empty" stays a plain name. The link
    // resolves to models, which the row before already added.
    const struct
    {
        std::string input;
        bool applied;
        std::string status;
        fs::path root;
    } cases[] = {
        {"  \t", false, "Enter a directory or a .glb path first.", {}},
        {"\"\"", false, "Enter a directory or a .glb path first.", {}},
        {"\"", false, "Asset path is not a directory or GLB file: \"", {}},
        {" \"" + models.string() + "\"\n", true, "Using asset path " + models.string(), models},
        {(home / "link"), true, "Using asset path " + models.string(), models},
        {"~", true, "Using asset path " + canonicalHome, canonicalHome},
        {"~/empty", true, "Using asset path " + canonicalHome + "/empty", canonicalHome + "/empty"},
        {"~empty", false, "Asset path is not a directory or GLB file: ~empty", {}},
        {"'" + (models / "Pine.glb").string() + "'", true, "Loaded asset path " + models.string(), models},
        {(home / "notes.txt"), false, "Asset path is not a directory or GLB file: " + (home / "notes.txt"), {}},
        {(home / "missing"), false, "Asset path is not a directory or GLB file: " + (home / "missing"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::size_t rootsBefore = Access::AdditionalRoots(app).size();
        Access::AssetPathInput(app) = c.input;
        EXPECT_EQ(Access::ApplyAssetPath(app), c.applied);
        EXPECT_EQ(Access::StatusText(app), c.status);
        if (c.applied) {
            EXPECT_TRUE(HasRoot(c.root)) << "listed once";
            // models is applied three times, quoted, through the link and by way of Pine.glb, and
            // must still be saved only once.
            const std::vector<std::string> saved = SavedRoots();
            EXPECT_EQ(std::count(saved.begin(), saved.end(), c.root.string()), 1);
            EXPECT_TRUE(Access::AssetPathInput(app).empty());
        } else {
            EXPECT_EQ(Access::AdditionalRoots(app).size(), rootsBefore) << "nothing changes";
            // A refused text stays exactly as typed, blanks and quotes included, so that it can be
            // corrected.
            EXPECT_EQ(Access::AssetPathInput(app), c.input);
        }
    }
    // The file case: the scan selects that file; its directory was not added a second time.
    EXPECT_EQ(Access::InitialPath(app), models / "Pine.glb");
    // Applying the file only notes its path; nothing is selected until a scan has been adopted.
    EXPECT_EQ(Access::SelectedIndex(app), -1);
    // Five rows apply but name only three folders: models, the home directory and its empty
    // folder.
    EXPECT_EQ(Access::AdditionalRoots(app).size(), 3u);
    Settle();
    ASSERT_NE(Access::SelectedAsset(app), nullptr);
    EXPECT_EQ(Access::SelectedAsset(app)->path, models / "Pine.glb");
}

// The applied folder is judged on the catalogue its own scan produced.
TEST_F(paths, NoModelsFoundIsToldAfterTheScan)
{
    Access::AssetPathInput(app) = models.string();
    ASSERT_TRUE(Access::ApplyAssetPath(app));
    EXPECT_EQ(Access::StatusText(app), "Using asset path " + models.string()) << "judged after the scan";
    Settle();
    EXPECT_EQ(Access::Records(app).size(), 2u);
    EXPECT_EQ(Access::StatusText(app).find("no GLB files found"), std::string::npos) << Access::StatusText(app);

    const fs::path empty = fs::weakly_canonical(home / "empty");
    Access::AssetPathInput(app) = empty.string();
    ASSERT_TRUE(Access::ApplyAssetPath(app));
    Settle();
    // The models folder applied before holds two files, yet the message speaks only of the folder
    // just applied.
    EXPECT_EQ(Access::StatusText(app), "Using asset path " + empty.string() + " (no GLB files found)");

    // A settings file that cannot be written: the root is used for this run only.
    fs::remove_all(home / "data/tarvik");
    // A file where a folder is needed makes the write fail whatever rights the test runs with;
    // taking away write permission would not stop root.
    tarvik_test::WriteFile(home / "data/tarvik", "a file where the settings folder belongs");
    fs::create_directories(home / "more");
    const fs::path more = fs::weakly_canonical(home / "more");
    Access::AssetPathInput(app) = more.string();
    ASSERT_TRUE(Access::ApplyAssetPath(app));
    EXPECT_TRUE(HasRoot(more));
    // The text stops after the opening words because the reason that follows comes from the failed
    // write and is not fixed here.
    const std::string prefix = "Using asset path " + more.string() + " (session only: ";
    EXPECT_EQ(Access::StatusText(app).rfind(prefix, 0), 0u) << Access::StatusText(app);
    Settle();
    // Once the scan is adopted the note about missing models goes in before the session note,
    // which must not be lost.
    EXPECT_EQ(Access::StatusText(app).rfind("Using asset path " + more.string() + " (no GLB files found) (session only: ", 0),
              0u)
        << Access::StatusText(app);
}

TEST_F(paths, ChooserIsZenityThenKdialogFromPath)
{
    const fs::path other = home / "other";
    fs::create_directories(other);
    tarvik_test::WriteFile(other / "kdialog", "#!/bin/sh\n");
    fs::permissions(other / "kdialog", fs::perms::owner_all);
    // This zenity is found first but cannot be run, so the search has to go on to the kdialog in
    // the next folder.
    tarvik_test::WriteFile(bin / "zenity", "not executable");
    const std::string withKdialog = ":" + bin.string() + ":" + other.string();
    EXPECT_EQ(AssetFolderChooserCommand("/start here", withKdialog.c_str()),
              (std::vector<std::string>{(other / "kdialog").string(), "--getexistingdirectory", "/start here"}));
    FakeChooser("exit 0");
    // The start folder stays one argument despite its space, and zenity's gets a closing slash so
    // that it is taken as the folder to open and not as a file name.
    EXPECT_EQ(AssetFolderChooserCommand("/start here", withKdialog.c_str()),
              (std::vector<std::string>{(bin / "zenity").string(), "--file-selection", "--directory",
                                        "--filename=/start here/"}));
    // An empty entry would be the working directory: never searched.
    const fs::path before = fs::current_path();
    // bin now holds a runnable zenity, so a search that took the empty entries of "::" for the
    // working directory would find it and fail the check.
    fs::current_path(bin);
    EXPECT_TRUE(AssetFolderChooserCommand("/start", "::").empty());
    EXPECT_TRUE(AssetFolderChooserCommand("/start", nullptr).empty());
    // The working directory belongs to the whole process, and bin is deleted with the temporary
    // directory.
    fs::current_path(before);

    // A single closing newline is dropped from the answer. Any output counts only with exit code
    // 0, so the same text with code 1 gives an empty choice.
    EXPECT_EQ(AssetFolderChooserChoice(0, "/a folder\n"), "/a folder");
    EXPECT_EQ(AssetFolderChooserChoice(0, "/a folder"), "/a folder");
    EXPECT_EQ(AssetFolderChooserChoice(1, "/a folder\n"), "");
    EXPECT_EQ(AssetFolderChooserChoice(0, ""), "");
}

TEST_F(paths, ChooserAnswersAreAppliedOrIgnored)
{
    const fs::path arguments = home / "arguments";
    // The script records its arguments one per line, then prints the models folder as the choice.
    // Both paths are in single quotes because the folder's name has a space.
    FakeChooser("printf '%s\\n' \"$@\" > '" + arguments.string() + "'\nprintf '%s\\n' '" + models.string() + "'");
    CtrlP();
    Settle();
    EXPECT_TRUE(HasRoot(models));
    EXPECT_EQ(SavedRoots(), (std::vector<std::string>{models.string()}));
    EXPECT_EQ(Access::Records(app).size(), 2u) << "a scan ran and was adopted";
    // Started from the user asset root, the folder as one argument.
    EXPECT_EQ(tarvik_test::ReadFile(arguments),
              "--file-selection\n--directory\n--filename=" + (home / "data/tarvik/assets/") + "\n");

    // A cancel, and an answer that is no folder.
    const struct
    {
        const char* body;
        const char* status;
    } answers[] = {
        {"echo /tmp; exit 1", "before"},
        {"exit 0", "before"},
        {"echo /nonexistent/folder", "Asset path is not a directory or GLB file: /nonexistent/folder"},
    };
    // The first answer prints a folder that exists but exits with 1, so the exit code has to win
    // over the output. The last one exits with 0 and is refused only when the path is checked.
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.body);
        FakeChooser(answer.body);
        // A marker text, so that a status left alone can be told from one written again.
        Access::StatusText(app) = "before";
        CtrlP();
        Settle();
        EXPECT_EQ(Access::StatusText(app), answer.status);
        EXPECT_EQ(Access::AdditionalRoots(app).size(), 1u);
        EXPECT_EQ(SavedRoots(), (std::vector<std::string>{models.string()}));
    }
}

TEST_F(paths, ChooserStillOpenWhenTheApplicationGoesIsEnded)
{
    const fs::path pidFile = home / "chooser.pid";
    // exec puts sleep in the place of the shell under the same process number, so the number
    // written is that of the process which has to be ended.
    FakeChooser("echo $$ > '" + pidFile.string() + "'\nexec sleep 60");
    // Held by pointer so that the test can destroy it at a chosen moment, apart from the fixture's
    // own application.
    auto local = std::make_unique<AssetLibraryApp>(fs::path{}, std::vector<fs::path>{}, AssetBenchmarkSettings{},
                                                   std::nullopt);
    Key(*local, sdl_compat::SDLK_P, sdl_compat::SDL_KMOD_CTRL);
    ASSERT_TRUE(Access::FolderChooserOpen(*local));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // An open chooser only means that the process was started; the script may not have written its
    // number yet.
    while (tarvik_test::ReadFile(pidFile).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t chooser = std::atoi(tarvik_test::ReadFile(pidFile).c_str());
    // An unreadable number becomes 0, and kill with 0 would address the test's own process group.
    ASSERT_GT(chooser, 0);

    local.reset();
    // Ended and reaped: no process, not even a zombie, is left.
    errno = 0;
    // Signal 0 delivers nothing and only asks whether the process exists, which a child not yet
    // reaped still does. ESRCH tells a process that is gone from one that may not be signalled.
    EXPECT_EQ(::kill(chooser, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(paths, TypedEntryTakesThePlaceOfAMissingChooser)
{
    // Narrowed to bin, where this test puts no script, so that a chooser installed on the system
    // is not found either.
    tarvik_test::ScopedEnv noChooser("PATH", bin.string());
    CtrlP();
    ASSERT_TRUE(Access::PathEntryActive(app));
    EXPECT_FALSE(Access::FolderChooserOpen(app));

    // Keys edit the entry and reach nothing else; Backspace takes a whole character.
    const bool grid = Access::ShowGrid(app);
    // The last two bytes are one character in UTF-8. Removing a single byte would leave half of it
    // behind the x.
    Text(app, "x\xC3\xA9");
    Key(app, sdl_compat::SDLK_G);
    Key(app, sdl_compat::SDLK_BACKSPACE);
    EXPECT_EQ(Access::AssetPathInput(app), "x");
    EXPECT_EQ(Access::ShowGrid(app), grid);
    Key(app, sdl_compat::SDLK_ESCAPE);
    EXPECT_FALSE(Access::PathEntryActive(app));
    EXPECT_TRUE(Access::AssetPathInput(app).empty());

    // A path that does not apply stays for correction; a quoted one applies.
    CtrlP();
    Text(app, (home / "missing").c_str());
    Key(app, sdl_compat::SDLK_RETURN);
    // Return closes the entry only when the path applies; Escape below drops the text, so the next
    // entry starts empty.
    EXPECT_TRUE(Access::PathEntryActive(app));
    Key(app, sdl_compat::SDLK_ESCAPE);
    CtrlP();
    Text(app, ("\"" + models.string() + "\"").c_str());
    Key(app, sdl_compat::SDLK_RETURN);
    EXPECT_FALSE(Access::PathEntryActive(app));
    EXPECT_TRUE(HasRoot(models));
    // Return adds the root at once, but the records appear only after the scan is adopted.
    Settle();
    EXPECT_EQ(Access::Records(app).size(), 2u);
}

} // namespace
