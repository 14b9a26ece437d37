// Command-line options, TARVIK_ variables, defaults below the detected root, lazy
// configuration and the runtime directory tree.
#include <memory>
#include <optional>
#include <set>

#include <pwd.h>
#include <sys/wait.h>

#include "paths_fixture.h"

using paths_test::Configure;
using tarvik_test::ScopedEnv;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

using config = paths_test::PathsFixture;

namespace {

// One row of the option table. EnvExpected is kept apart from EnvGiven because a value may read
// back in another spelling: the --gfxpreset row sets "4K" and expects "2160p".
struct OptionCase
{
    std::string Flag;
    std::string EnvVar;
    // A pointer to the getter rather than a value, so the loop can call it again after each
    // Configure.
    std::string (*Getter)();
    std::string Given;
    std::string Expected;
    std::string EnvGiven;
    std::string EnvExpected;
    std::string Other; // an earlier value that a later occurrence replaces
    // Set just for --window-session, where the first occurrence stays: "--window-session=early
    // --window-session work" must read back as "early". In the other rows the last occurrence
    // replaces the earlier one.
    bool FirstTokenWins = false;
};

} // namespace

TEST_F(config, EveryOptionTakesBothFormsAndFallsBackToItsVariable)
{
    // Path options: below the already canonical scratch folder, so a value is stored as the
    // same text; the variable holds a different one.
    const auto PathCase = [&](const char* Flag, const char* EnvVar, std::string (*Getter)(), const std::string& Name) {
        // Three sibling folders show which source supplied the result: for --font, o/f.ttf comes
        // from the option, e/f.ttf from the variable and x/f.ttf from the occurrence that should
        // have been replaced.
        return OptionCase{Flag, EnvVar, Getter, At("o/" + Name), At("o/" + Name), At("e/" + Name), At("e/" + Name),
                          At("x/" + Name)};
    };
    // Rows written out in full hold plain text rather than paths. The last two share
    // GfxPresetName, since a named preset and an explicit size end up in the same setting.
    const std::vector<OptionCase> Cases = {
        PathCase("--project-root", "TARVIK_PROJECT_ROOT", AppPaths::ProjectRoot, "root"),
        PathCase("--assets-dir", "TARVIK_ASSETS_DIR", AppPaths::AssetsDir, "assets"),
        PathCase("--runtime-dir", "TARVIK_RUNTIME_DIR", AppPaths::RuntimeDir, "rt"),
        PathCase("--logs-dir", "TARVIK_LOGS_DIR", AppPaths::LogsDir, "logs"),
        PathCase("--video", "TARVIK_VIDEO_FILE", AppPaths::DefaultVideoFile, "v.mkv"),
        PathCase("--obj", "TARVIK_OBJ_FILE", AppPaths::DemoOBJFile, "m.obj"),
        PathCase("--obj-filter", "TARVIK_OBJ_FILTER_FILE", AppPaths::OBJFilterPresetFile, "f.txt"),
        PathCase("--menu-json", "TARVIK_MENU_JSON_FILE", AppPaths::MenuJsonFile, "menu.json"),
        PathCase("--demo-image", "TARVIK_DEMO_IMAGE_FILE", AppPaths::DemoImageFile, "d.jpg"),
        PathCase("--runtime-image", "TARVIK_RUNTIME_IMAGE_FILE", AppPaths::RuntimeImageFile, "r.png"),
        PathCase("--font", "TARVIK_FONT_FILE", AppPaths::FontFileMedium, "f.ttf"),
        PathCase("--window-state", "TARVIK_WINDOW_STATE_FILE", AppPaths::WindowStateFile, "ws/s.json"),
        PathCase("--info-log", "TARVIK_INFO_LOG_FILE", AppPaths::InfoLogFile, "il/l.txt"),
        {"--window-session", "TARVIK_WINDOW_SESSION", AppPaths::WindowSessionName, "work", "work", "a b", "a b", "early",
         true},
        {"--windows", "TARVIK_WINDOWS", AppPaths::WindowSessionWindowsSpec, "Deck,Files", "Deck,Files", "Files", "Files",
         "Deck"},
        {"--gfxpreset", "TARVIK_GFX_PRESET", AppPaths::GfxPresetName, "1080p", "1080p", "4K", "2160p", "2160p"},
        {"--window-size", "TARVIK_WINDOW_SIZE", AppPaths::GfxPresetName, "1024x768", "1024x768", "800,600", "800,600",
         "640x480"},
    };
    for (const OptionCase& Case : Cases) {
        SCOPED_TRACE(Case.Flag);
        // Other is passed first in both repeated-option checks below, so it is the right answer
        // exactly when the first occurrence wins.
        const std::string& Later = Case.FirstTokenWins ? Case.Other : Case.Expected;
        {
            // The inner block keeps the variable unset for four checks, so a value inherited from
            // the caller's environment can't stand in for an option that was not parsed.
            ScopedEnv Unset(Case.EnvVar, std::nullopt);
            Configure({Case.Flag, Case.Given});
            EXPECT_EQ(Case.Getter(), Case.Expected) << "separate value";
            Configure({Case.Flag + "=" + Case.Given});
            EXPECT_EQ(Case.Getter(), Case.Expected) << "name=value";
            // Both orders of the two spellings are tried, because a parser that handled all
            // "name=value" arguments before the separate ones would pass one order and fail the
            // other.
            Configure({Case.Flag + "=" + Case.Other, Case.Flag, Case.Given});
            EXPECT_EQ(Case.Getter(), Later) << "name=value, then separate";
            Configure({Case.Flag, Case.Other, Case.Flag + "=" + Case.Given});
            EXPECT_EQ(Case.Getter(), Later) << "separate, then name=value";
        }
        // Lives until the end of this row. A leftover TARVIK_GFX_PRESET could otherwise answer for
        // the --window-size row, which reads the same getter.
        ScopedEnv Set(Case.EnvVar, Case.EnvGiven);
        Configure({Case.Flag, Case.Given});
        EXPECT_EQ(Case.Getter(), Case.Expected) << "the option beats the variable";
        Configure({Case.Flag + "="});
        EXPECT_EQ(Case.Getter(), Case.EnvExpected) << "an empty value falls back to the variable";
        // The flag is the last counted argument, so what follows is the null terminator added by
        // WithArgv. It must not be taken as a value.
        Configure({"--verbose", Case.Flag});
        EXPECT_EQ(Case.Getter(), Case.EnvExpected) << "an option as the last argument is ignored";
        Configure({});
        EXPECT_EQ(Case.Getter(), Case.EnvExpected) << "no option";
    }
}

TEST_F(config, OptionValueIsTheNextArgumentWhateverItLooksLike)
{
    // The second argument is used up as the value of --font, so it isn't parsed again as an option
    // and the windows spec stays empty.
    Configure({"--font", "--windows"});
    EXPECT_EQ(AppPaths::FontFileMedium(), "--windows");
    EXPECT_EQ(AppPaths::WindowSessionWindowsSpec(), "");

    Configure({"--font", At("a.ttf"), "--font=" + At("b.ttf")});
    EXPECT_EQ(AppPaths::FontFileMedium(), At("b.ttf"));
}

TEST_F(config, UnknownArgumentsAndMissingEntriesAreSkipped)
{
    const std::string Font = At("f.ttf");
    // "--fontx=1" and "--font-size" begin with the text of a real option, so matching by prefix
    // would pick up "1" or "12" as the font. The real --font sits after them and must still be
    // found.
    Configure({"--verbose", "stray", "-x", "--fontx=1", "--font-size", "12", "--font", Font, "--verbose=2", "--"});
    EXPECT_EQ(AppPaths::FontFileMedium(), Font);
    EXPECT_EQ(AppPaths::GfxPresetName(), "1440p");
    EXPECT_EQ(AppPaths::WindowSessionName(), "all");

    // A null entry counts as empty text: the font falls back to its default.
    std::string Name = "tarvik_desktop", Flag = "--font";
    // Built by hand because WithArgv can't place a null before the end. With a count of 3, the
    // null at index 2 is an argument and the one at index 3 is the terminator.
    char* Argv[] = {Name.data(), Flag.data(), nullptr, nullptr};
    AppPaths::ConfigureFromCLI(3, Argv);
    EXPECT_EQ(AppPaths::FontFileMedium(), AppPaths::AssetsDir() + "/JetBrainsMono-Medium.ttf");

    // A null array must not be read, whatever the count says: 0 and 5 both give the same result as
    // no arguments, with the root detected from the working directory.
    AppPaths::ConfigureFromCLI(0, nullptr);
    EXPECT_EQ(AppPaths::ProjectRoot(), Work);
    AppPaths::ConfigureFromCLI(5, nullptr);
    EXPECT_EQ(AppPaths::ProjectRoot(), Work);
}

TEST_F(config, DefaultsHangBelowTheDetectedRootAndHome)
{
    // Both variables point into the scratch folder, because Configure creates directories as well
    // as computing paths and would otherwise write into the real home.
    const std::string Home = At("home");
    const std::string DataHome = At("xdg-data");
    ScopedEnv HomeEnv("HOME", Home);
    ScopedEnv DataEnv("XDG_DATA_HOME", DataHome);
    Configure({});
    // The scratch folder holds no CMakeLists.txt, so detection settles on the working directory
    // itself, which SetUp made equal to Work.
    const std::string R = Work;
    const std::string Rt = R + "/runtime";
    const std::string Share = DataHome + "/tarvik";
    // The getters run while this table is built, so it has to follow Configure. Each pair is the
    // actual value, then the expected one. The Spring map folders hang below the data home, while
    // the audio and video caches stay below the runtime folder.
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {AppPaths::ProjectRoot(), R},
        {AppPaths::AssetsDir(), R + "/assets"},
        {AppPaths::RuntimeDir(), Rt},
        {AppPaths::CacheDir(), Rt + "/cache"},
        {AppPaths::LocalShareDir(), Share},
        {AppPaths::ProjectsDir(), Rt + "/projects"},
        {AppPaths::AudioEnvelopeCacheDir(), Rt + "/cache/audio-envelope"},
        {AppPaths::VideoThumbnailCacheDir(), Rt + "/cache/video-thumbnails"},
        {AppPaths::SpringMapCacheDir(), Share + "/spring-maps"},
        {AppPaths::SpringMapArchiveCacheDir(), Share + "/spring-maps/archives"},
        {AppPaths::LogsDir(), Rt + "/logs"},
        {AppPaths::RecordingsDir(), Rt + "/recordings"},
        {AppPaths::DefaultVideoFile(), Home + "/Videos/demo.mp4"},
        {AppPaths::DefaultPicturesDir(), Home + "/Pictures"},
        {AppPaths::DemoOBJFile(), R + "/assets/blender-282.obj"},
        {AppPaths::OBJFilterPresetFile(), R + "/assets/blender-282.filter.txt"},
        {AppPaths::MenuJsonFile(), R + "/assets/menu_window2.json"},
        {AppPaths::DemoImageFile(), R + "/assets/window2_image_button.jpg"},
        {AppPaths::RuntimeImageFile(), R + "/image.png"},
        {AppPaths::FontFileMedium(), R + "/assets/JetBrainsMono-Medium.ttf"},
        {AppPaths::WindowStateFile(), Rt + "/state/window-state.json"},
        {AppPaths::AppConfigFile(), Rt + "/state/app-config.json"},
        {AppPaths::KeybindingsFile(), Rt + "/state/keybindings.json"},
        {AppPaths::InfoLogFile(), Rt + "/logs/infolog.txt"},
        {AppPaths::DefaultUserDataDir(), Share},
    };
    // The index goes into the message because the table holds no names: "row 4" is LocalShareDir.
    for (std::size_t Index = 0; Index < Expected.size(); ++Index)
        EXPECT_EQ(Expected[Index].first, Expected[Index].second) << "row " << Index;

    // Default roots replace the detected root and its assets and runtime folders; a default
    // runtime root given through a link is stored resolved.
    fs::create_directories(At("real-rt"));
    // The link has to exist before it is given as a default root, since a path that isn't on disk
    // has no target to resolve to.
    fs::create_directory_symlink(At("real-rt"), At("link-rt"));
    // "a/../a2" is expected back as "a2" although no folder "a" was made, so the dot-dot has to be
    // collapsed even for missing paths.
    AppPaths::SetDefaultRoots(At("r"), At("a/../a2"), At("link-rt"));
    Configure({});
    EXPECT_EQ(AppPaths::ProjectRoot(), At("r"));
    EXPECT_EQ(AppPaths::AssetsDir(), At("a2"));
    EXPECT_EQ(AppPaths::RuntimeDir(), At("real-rt"));
    EXPECT_EQ(AppPaths::RuntimeImageFile(), At("r/image.png"));
    // Empty assets and runtime roots clear the earlier "a2" and "real-rt" instead of keeping them.
    // Both are then derived from the root "r".
    AppPaths::SetDefaultRoots(At("r"), "", "");
    Configure({});
    EXPECT_EQ(AppPaths::AssetsDir(), At("r/assets"));
    EXPECT_EQ(AppPaths::RuntimeDir(), At("r/runtime"));
}

TEST_F(config, ProjectRootIsDetectedFromTheWorkingDirectory)
{
    struct Case
    {
        const char* Name;
        bool MarkerHere;
        bool MarkerInParent;
        const char* ExpectedRoot; // below the case's folder
    };
    // The second row shows that the nearest marker wins over one further up, and the last that the
    // working directory is the fallback when the search finds nothing.
    const Case Cases[] = {
        {"marker here", true, false, "parent/child"},
        {"marker here and in the parent", true, true, "parent/child"},
        {"marker only in the parent", false, true, "parent"},
        {"marker nowhere", false, false, "parent/child"},
    };
    // Each row gets its own folder (case0, case1 and so on), so the upward search can't meet a
    // marker left by an earlier row.
    int Number = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Base = At("case" + std::to_string(Number++));
        fs::create_directories(Base + "/parent/child");
        if (C.MarkerHere)
            WriteFile(Base + "/parent/child/CMakeLists.txt", "");
        if (C.MarkerInParent)
            WriteFile(Base + "/parent/CMakeLists.txt", "");
        // Detection starts from the process's working directory, so this has to come before
        // Configure. TearDown restores the old one.
        ASSERT_EQ(::chdir((Base + "/parent/child").c_str()), 0);
        Configure({});
        EXPECT_EQ(AppPaths::ProjectRoot(), Base + "/" + C.ExpectedRoot);
        // An explicit root wins, but detection still ran without harm.
        Configure({"--project-root", Base});
        EXPECT_EQ(AppPaths::ProjectRoot(), Base);
    }
}

TEST_F(config, UnreadableWorkingDirectoryLeavesTheRootEmpty)
{
    fs::create_directory(At("gone"));
    // The folder is entered first and removed afterwards. The process then stands in a deleted
    // directory, and asking for the current path fails.
    ASSERT_EQ(::chdir(At("gone").c_str()), 0);
    fs::remove(At("gone"));
    Configure({});
    EXPECT_EQ(AppPaths::ProjectRoot(), "");
    // With an empty root the result must be the relative "runtime". Joining with a plain slash
    // would give "/runtime", a folder at the top of the file system.
    EXPECT_EQ(AppPaths::RuntimeDir(), "runtime");
    Configure({"--project-root", At("explicit")});
    EXPECT_EQ(AppPaths::RuntimeDir(), At("explicit/runtime"));
    // Neither "explicit" nor its subfolders existed before, so the tree is created along with its
    // missing parents, even from a deleted working directory.
    EXPECT_TRUE(fs::is_directory(At("explicit/runtime/state")));
}

TEST_F(config, RelativeDataHomeFallsBackToHome)
{
    const std::string Home = At("home-u");
    ScopedEnv HomeEnv("HOME", Home);
    // XDG_DATA_HOME counts only when it is absolute. A relative value is treated as if it were
    // unset, which leads to .local/share below HOME.
    ScopedEnv DataEnv("XDG_DATA_HOME", "relative/data");
    Configure({});
    EXPECT_EQ(AppPaths::LocalShareDir(), Home + "/.local/share/tarvik");
    EXPECT_EQ(AppPaths::SpringMapCacheDir(), Home + "/.local/share/tarvik/spring-maps");
    // The working directory is the scratch folder, so a relative value used by mistake would have
    // created its tree here.
    EXPECT_FALSE(fs::exists(At("relative")));
}

TEST_F(config, GetterBeforeConfigureUsesEnvironmentThenOptionsRecompute)
{
    ScopedEnv Font("TARVIK_FONT_FILE", At("env.ttf"));
    // The fixture already switched the skeleton on, so the call is here for its side effect: with
    // no configuration left, the next getter has to build one by itself.
    AppPaths::SetCreateRuntimeSkeleton(true); // drops any earlier configuration
    EXPECT_EQ(AppPaths::FontFileMedium(), At("env.ttf"));
    EXPECT_TRUE(fs::is_directory(At("runtime/state"))) << "the lazy configuration creates the tree";

    Configure({"--font", At("opt.ttf")});
    EXPECT_EQ(AppPaths::FontFileMedium(), At("opt.ttf"));

    // Overrides last until the next configuration, which also forgets the command line.
    AppPaths::SetWindowStateFile("custom/../state.json");
    // The override is returned exactly as given, dot-dot included, unlike SetDefaultVideoFile in
    // the next test, which tidies the path.
    EXPECT_EQ(AppPaths::WindowStateFile(), "custom/../state.json");
    // An empty path is ignored and does not clear the override.
    AppPaths::SetWindowStateFile("");
    EXPECT_EQ(AppPaths::WindowStateFile(), "custom/../state.json");
    // Drops the whole configuration, so the next getter recomputes it without a command line. The
    // window state moves below the new root, and the font comes from the variable again, not from
    // the earlier --font value.
    AppPaths::SetDefaultRoots(At("other"), "", "");
    EXPECT_EQ(AppPaths::WindowStateFile(), At("other/runtime/state/window-state.json"));
    EXPECT_EQ(AppPaths::FontFileMedium(), At("env.ttf"));
}

TEST_F(config, DefaultVideoAndPicturesOverrides)
{
    Configure({});
    // Taken before any override, so the last check can tell a real return to the default from an
    // override that stayed.
    const std::string Default = AppPaths::DefaultVideoFile();
    AppPaths::SetDefaultVideoFile("");
    EXPECT_EQ(AppPaths::DefaultVideoFile(), Default);

    WriteFile(At("clip.mkv"), "video");
    // The file exists in the working directory, so the relative name comes back as an absolute
    // path. The missing file below stays relative and just loses its dot-dot.
    AppPaths::SetDefaultVideoFile("clip.mkv");
    EXPECT_EQ(AppPaths::DefaultVideoFile(), At("clip.mkv"));
    AppPaths::SetDefaultVideoFile("missing/../missing.mkv");
    EXPECT_EQ(AppPaths::DefaultVideoFile(), "missing.mkv");

    fs::create_directory(At("pics"));
    AppPaths::SetDefaultPicturesDir("pics");
    EXPECT_EQ(AppPaths::DefaultPicturesDir(), At("pics"));
    // Empty keeps the previous override. It does not bring back the default folder.
    AppPaths::SetDefaultPicturesDir("");
    EXPECT_EQ(AppPaths::DefaultPicturesDir(), At("pics"));

    Configure({});
    EXPECT_EQ(AppPaths::DefaultVideoFile(), Default) << "a configuration drops the override";
}

TEST_F(config, RuntimeTreeWithAndWithoutSkeleton)
{
    ScopedEnv DataEnv("XDG_DATA_HOME", At("xdg"));
    const std::vector<std::string> Args = {"--runtime-dir", At("rt"), "--window-state", At("ws/state.json"),
                                           "--info-log", At("il/log.txt")};
    // Lists the subfolders of rt/cache but not rt/cache itself, because the old archive written
    // below creates that one in both runs.
    const std::vector<std::string> SkeletonOnly = {
        "rt/state", "xdg/tarvik", "rt/cache/audio-envelope", "rt/cache/video-thumbnails",
        "xdg/tarvik/spring-maps", "xdg/tarvik/spring-maps/archives", "rt/temp", "rt/snapshots",
        "rt/screenshots", "rt/recordings", "rt/logs"};
    // "ws" and "il" are the parents of the two files named in Args. They are needed even without
    // the skeleton.
    const std::vector<std::string> Always = {"rt/projects", "ws", "il"};

    // An old archive cache moves only with the skeleton on.
    WriteFile(At("rt/cache/spring-map-archives/m.sd7"), "map");
    // The run without the skeleton has to come first: folders made by the other run would still be
    // there and break the checks for absence.
    AppPaths::SetCreateRuntimeSkeleton(false);
    Configure(Args);
    for (const std::string& Dir : Always)
        EXPECT_TRUE(fs::is_directory(At(Dir))) << Dir;
    for (const std::string& Dir : SkeletonOnly)
        EXPECT_FALSE(fs::exists(At(Dir))) << Dir;
    EXPECT_TRUE(fs::exists(At("rt/cache/spring-map-archives/m.sd7")));

    AppPaths::SetCreateRuntimeSkeleton(true);
    Configure(Args);
    for (const std::string& Dir : Always)
        EXPECT_TRUE(fs::is_directory(At(Dir))) << Dir;
    for (const std::string& Dir : SkeletonOnly)
        EXPECT_TRUE(fs::is_directory(At(Dir))) << Dir;
    // The same file that stayed put in the first run has now moved with its content, and the
    // emptied old folder is gone.
    EXPECT_EQ(tarvik_test::ReadFile(At("xdg/tarvik/spring-maps/archives/m.sd7")), "map");
    EXPECT_FALSE(fs::exists(At("rt/cache/spring-map-archives")));
}

// ---- HOME unset ------------------------------------------------------------------------

namespace {

std::string PasswdHomeOf(uid_t Uid)
{
    // getpwuid returns a pointer to storage that a later call may overwrite, so the home is copied
    // into a string at once. A missing entry and a null home both give "".
    const passwd* Entry = ::getpwuid(Uid);
    return Entry && Entry->pw_dir ? Entry->pw_dir : "";
}

} // namespace

TEST_F(config, UnsetHomeFallsBackToThePasswdHome)
{
    const std::string PasswdHome = PasswdHomeOf(::getuid());
    if (PasswdHome.empty())
        GTEST_SKIP() << "this user has no passwd entry";
    ScopedEnv HomeEnv("HOME", std::nullopt);
    ScopedEnv DataEnv("XDG_DATA_HOME", At("xdg")); // keeps the tree out of the real home
    Configure({});
    // The pictures folder is expected with links resolved and the video path just joined, so the
    // two differ in form when the passwd home is itself a link.
    EXPECT_EQ(AppPaths::DefaultPicturesDir(), fs::weakly_canonical(PasswdHome + "/Pictures").native());
    EXPECT_EQ(AppPaths::DefaultVideoFile(), (fs::path(PasswdHome) / "Videos/demo.mp4").native());
    // Guards against a "$HOME" that was not expanded and got created as a folder of that name in
    // the working directory.
    EXPECT_FALSE(fs::exists(At("$HOME")));
    // No Configure follows, so the getter has to read the environment as it is now, and no tree is
    // created in the real home. The two guards on this variable unwind in reverse order, which
    // brings the original value back last.
    ScopedEnv NoDataHome("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(AppPaths::DefaultUserDataDir(), (fs::path(PasswdHome) / ".local/share/tarvik").native());
}

TEST_F(config, WithoutHomeOrPasswdEntryPicturesIsEmpty)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to become a user without a passwd entry";
    uid_t Stranger = 40000;
    // Counts up from 40000 to the first id without a passwd entry, so the test doesn't depend on
    // which accounts the machine has.
    while (::getpwuid(Stranger))
        ++Stranger;
    // The folder belongs to root, and the child must still create its runtime tree there after it
    // has given up root.
    fs::permissions(Work, fs::perms::all);

    // Changing the user can't be undone, so it happens in a child process. The child leaves
    // through _exit, which skips destructors and exit handlers and so leaves the scratch folder to
    // the parent.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // A failed EXPECT in the child would be recorded in the child's memory and lost, so the
        // results travel as bits of the exit status. All six bits add up to 63, which keeps 100
        // free for a failed change of user.
        int Failures = 0;
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (::setgid(Stranger) != 0 || ::setuid(Stranger) != 0)
            ::_exit(100);
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        AppPaths::ConfigureFromCLI(0, nullptr);
        Failures |= AppPaths::DefaultPicturesDir() != "" ? 1 : 0;
        Failures |= AppPaths::DefaultVideoFile() != "demo.mp4" ? 2 : 0;
        // With no home at all, the local share falls back to a folder inside the runtime tree,
        // while the user data folder in the next check stays empty.
        Failures |= AppPaths::LocalShareDir() != Work + "/runtime/data" ? 4 : 0;
        Failures |= AppPaths::DefaultUserDataDir() != "" ? 8 : 0;
        Failures |= !fs::is_directory(Work + "/runtime/data") ? 16 : 0;
        Failures |= fs::exists(Work + "/$HOME") ? 32 : 0;
        ::_exit(Failures);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // A child killed by a signal has no exit status to decode, so this is checked before
    // WEXITSTATUS. A status of 5 would mean that bits 1 and 4 failed, pictures and local share.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "failure bits: 1 pictures, 2 video, 4 local share, 8 user data, "
                                         "16 tree not created, 32 a $HOME folder, 100 setuid";
}
