// Default roots found from the executable's location, and the move of the old Spring map
// archive cache into the current one.
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>

#include "paths_fixture.h"

using paths_test::Configure;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

using roots = paths_test::PathsFixture;

namespace {

// A listening-free Unix socket file: a file type the recursive copy refuses.
bool MakeSocketFile(const std::string& Path)
{
    sockaddr_un Address{};
    // The name has to fit with its terminating null, so a path exactly as long as the field is
    // refused too. A deep scratch folder therefore makes this return false instead of binding a
    // truncated name.
    if (Path.size() >= sizeof Address.sun_path)
        return false;
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (Fd < 0)
        return false;
    // Binding is what creates the file. It stays on disk after the descriptor is closed, so
    // nothing has to listen on it.
    const bool Bound = ::bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    ::close(Fd);
    return Bound;
}

std::string Escaped(const std::string& Text)
{
    std::string Out = "\"";
    for (char C : Text) {
        if (C == '"' || C == '\\')
            Out += '\\';
        Out += C;
    }
    return Out + "\"";
}

} // namespace

// ---- Roots from the executable ---------------------------------------------------------

TEST_F(roots, MarkerSearchFromTheExecutable)
{
    struct Case
    {
        const char* Name;
        // A trailing slash asks for a directory. Otherwise an empty file is written.
        const char* Marker;      // created below the case folder
        // A leading "@" stands for the case folder, whose absolute path isn't known until the loop
        // runs.
        const char* Executable;  // as passed; a relative one is relative to WorkingDir
        const char* WorkingDir;  // below the case folder
        const char* MarkerArg;
        const char* ExpectedRoot; // below the case folder; nullptr: no root
    };
    const Case Cases[] = {
        {"marker beside the executable", "tree/bin/CMakeLists.txt", "@/tree/bin/prog", ".", "CMakeLists.txt", "tree/bin"},
        {"marker only at an ancestor", "tree/CMakeLists.txt", "@/tree/a/b/prog", ".", "CMakeLists.txt", "tree"},
        {"nearest marker wins", "tree/a/CMakeLists.txt", "@/tree/a/b/prog", ".", "CMakeLists.txt", "tree/a"},
        {"marker of several components", "tree/share/tarvik/marker", "@/tree/bin/prog", ".", "share/tarvik/marker", "tree"},
        {"marker is a directory", "tree/share/tarvik/", "@/tree/bin/prog", ".", "share/tarvik", "tree"},
        {"executable is a directory", "tree/bin/CMakeLists.txt", "@/tree/bin", ".", "CMakeLists.txt", "tree/bin"},
        {"relative executable path", "tree/CMakeLists.txt", "bin/prog", "tree", "CMakeLists.txt", "tree"},
        {"relative with dot-dot", "tree/CMakeLists.txt", "../../tree/bin/prog", "tree/bin", "CMakeLists.txt", "tree"},
        {"empty path searches from the working dir", "tree/CMakeLists.txt", "", "tree/a/b", "CMakeLists.txt", "tree"},
        {"no marker anywhere", "tree/other.txt", "@/tree/bin/prog", ".", "tarvik-no-such-marker.txt", nullptr},
    };
    int Number = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Base = At("case" + std::to_string(Number++));
        const std::string Marker = Base + "/" + C.Marker;
        if (Marker.back() == '/')
            fs::create_directories(Marker);
        else
            WriteFile(Marker, "");
        // Rows that pass tree/a/b/prog name a file that is not created, just its folder, so the
        // search can't rely on the executable being there.
        WriteFile(Base + "/tree/bin/prog", "#!");
        fs::create_directories(Base + "/tree/a/b");
        // Must come before the call under test, because relative and empty executable paths are
        // taken from the working directory.
        ASSERT_EQ(::chdir((Base + "/" + C.WorkingDir).c_str()), 0);
        std::string Executable = C.Executable;
        // rfind with position 0 is a starts-with test, and it is false for the empty path.
        // "@/tree/bin" becomes the case folder followed by "/tree/bin".
        if (Executable.rfind("@", 0) == 0)
            Executable = Base + Executable.substr(1);

        // Puts a recognisable font into the configuration, so the checks below can tell whether
        // the call kept or dropped it.
        Configure({"--font", At("kept.ttf")});
        const bool Found = AppPaths::SetDefaultRootsFromExecutable(Executable, C.MarkerArg, "share/assets", "var/rt");
        // This row has to stop here, as the code below joins ExpectedRoot into a string and a null
        // pointer can't be joined.
        if (!C.ExpectedRoot) {
            EXPECT_FALSE(Found);
            EXPECT_EQ(AppPaths::FontFileMedium(), At("kept.ttf")) << "the configuration must stay";
            continue;
        }
        EXPECT_TRUE(Found);
        const std::string Root = Base + "/" + C.ExpectedRoot;
        EXPECT_EQ(AppPaths::ProjectRoot(), Root);
        EXPECT_EQ(AppPaths::AssetsDir(), Root + "/share/assets");
        EXPECT_EQ(AppPaths::RuntimeDir(), Root + "/var/rt");
        EXPECT_EQ(AppPaths::FontFileMedium(), Root + "/share/assets/JetBrainsMono-Medium.ttf")
            << "a found root drops the earlier configuration";
    }
}

TEST_F(roots, EmptyMarkerOrRelativeRootsChangeNothingOrFallBack)
{
    WriteFile(At("tree/CMakeLists.txt"), "");
    WriteFile(At("tree/bin/prog"), "#!");
    Configure({"--font", At("kept.ttf")});
    // An empty marker has to be refused outright: joined to a folder it names the folder itself,
    // so the very first one searched would count as a match.
    EXPECT_FALSE(AppPaths::SetDefaultRootsFromExecutable(At("tree/bin/prog"), "", "assets", "runtime"));
    EXPECT_EQ(AppPaths::FontFileMedium(), At("kept.ttf"));
    EXPECT_EQ(AppPaths::ProjectRoot(), Work);

    // Empty relative folders leave the defaults to the root's "assets" and "runtime".
    EXPECT_TRUE(AppPaths::SetDefaultRootsFromExecutable(At("tree/bin/prog"), "CMakeLists.txt", "", ""));
    EXPECT_EQ(AppPaths::ProjectRoot(), At("tree"));
    EXPECT_EQ(AppPaths::AssetsDir(), At("tree/assets"));
    EXPECT_EQ(AppPaths::RuntimeDir(), At("tree/runtime"));
}

// ---- Archive cache migration -----------------------------------------------------------

namespace {

// Where configuration looks for the old cache and puts the new one, given a runtime
// folder and a data home.
struct CacheDirs
{
    std::string Old;
    std::string New;
};

CacheDirs CacheDirsFor(const std::string& Runtime, const std::string& DataHome)
{
    // With Work/rt and Work/xdg, the old cache is Work/rt/cache/spring-map-archives and the new
    // one is Work/xdg/tarvik/spring-maps/archives.
    return {Runtime + "/cache/spring-map-archives", DataHome + "/tarvik/spring-maps/archives"};
}

} // namespace

TEST_F(roots, MigrationMergesAndKeepsTheNewCopy)
{
    ScopedEnv DataHome("XDG_DATA_HOME", At("xdg"));
    const CacheDirs Dirs = CacheDirsFor(At("rt"), At("xdg"));
    struct Entry
    {
        const char* Path;
        const char* OldContent; // nullptr: absent in the old cache
        const char* NewContent; // nullptr: absent in the new cache
        const char* Expected;   // in the new cache afterwards
    };
    // "maps" exists on both sides, so the move has to descend into it and decide file by file.
    // Renaming the whole folder would not merge the two.
    const Entry Entries[] = {
        {"only-old.sd7", "old", nullptr, "old"},
        {"both.sd7", "old", "new", "new"},
        {"maps/only-old.smf", "old", nullptr, "old"},
        {"maps/both.smf", "old", "new", "new"},
        {"maps/deep/z.smt", "old", nullptr, "old"},
        {"maps/deep/kept.smt", nullptr, "new", "new"},
        {"clash/inner", "old", nullptr, nullptr}, // a folder in the old cache, a file in the new
        {"clash", nullptr, "new file", "new file"},
    };
    // "clash" is a folder in the old cache and a file in the new one. The two are written to
    // different trees, so they meet during the migration and not here.
    for (const Entry& E : Entries) {
        if (E.OldContent)
            WriteFile(Dirs.Old + "/" + E.Path, E.OldContent);
        if (E.NewContent)
            WriteFile(Dirs.New + "/" + E.Path, E.NewContent);
    }
    paths_test::StderrCapture Errors;
    Configure({"--runtime-dir", At("rt")});
    // Text puts standard error back and then reads what was collected, so it has to follow
    // Configure. Dropping old duplicates, the clash included, is expected to be silent.
    EXPECT_EQ(Errors.Text(), "");
    // Stops the test if the application uses another folder, since the checks below would then
    // look in the wrong place.
    ASSERT_EQ(AppPaths::SpringMapArchiveCacheDir(), Dirs.New);
    for (const Entry& E : Entries) {
        if (!E.Expected)
            continue;
        SCOPED_TRACE(E.Path);
        EXPECT_EQ(ReadFile(Dirs.New + "/" + E.Path), E.Expected);
    }
    // Also shows that old entries which lost to a new copy are deleted: both.sd7 and clash/inner
    // would otherwise keep the folder alive.
    EXPECT_FALSE(fs::exists(Dirs.Old)) << "the old cache goes once it is empty";
}

TEST_F(roots, MigrationBetweenTwoNamesOfOneFolderTouchesNothing)
{
    ScopedEnv DataHome("XDG_DATA_HOME", At("xdg"));
    const CacheDirs Dirs = CacheDirsFor(At("rt"), At("xdg"));
    WriteFile(Dirs.Old + "/map.sd7", "only copy");
    WriteFile(Dirs.Old + "/maps/deep.smf", "only copy");
    fs::create_directories(fs::path(Dirs.New).parent_path());
    // The new name is a link to the old folder, so each entry seems to exist on both sides. A
    // merge that dropped the old duplicate would delete the only copy.
    fs::create_directory_symlink(Dirs.Old, Dirs.New);
    Configure({"--runtime-dir", At("rt")});
    EXPECT_EQ(ReadFile(Dirs.Old + "/map.sd7"), "only copy");
    EXPECT_EQ(ReadFile(Dirs.Old + "/maps/deep.smf"), "only copy");
    EXPECT_TRUE(fs::is_symlink(Dirs.New));
}

namespace {

// A runtime folder on a tmpfs beside the ext4 scratch space, so renames cross devices.
class CrossDevice
{
public:
    explicit CrossDevice(const std::string& Other)
    {
        // Steers the temporary folder to /dev/shm while it is being created. The guard ends with
        // the constructor, so later temporary folders go to their usual place.
        ScopedEnv Shm("TMPDIR", std::string("/dev/shm"));
        if (fs::is_directory("/dev/shm"))
            Dir = std::make_unique<TempDir>("tarvik-shm");
        // Having /dev/shm isn't enough: the scratch folder may lie on the same file system, and
        // then a plain rename would work and the copy path would not be tested.
        Usable = Dir && !paths_test::OnSameFileSystem(Dir->Path(), Other);
    }
    bool Usable = false;
    // Stays null without /dev/shm, so check Usable before following it. It owns the folder, which
    // therefore lasts as long as this object.
    std::unique_ptr<TempDir> Dir;
};

} // namespace

TEST_F(roots, MigrationCopiesAcrossFileSystems)
{
    CrossDevice Shm(Work);
    if (!Shm.Usable)
        GTEST_SKIP() << "no second file system beside " << Work;
    ScopedEnv DataHome("XDG_DATA_HOME", At("xdg"));
    // The old cache is on the other file system and the new one in the scratch folder. A rename
    // between them fails, so the entries have to be copied and then removed.
    const std::string Runtime = Shm.Dir->Path() + "/rt";
    const CacheDirs Dirs = CacheDirsFor(Runtime, At("xdg"));
    WriteFile(Dirs.Old + "/a.sd7", "archive");
    WriteFile(Dirs.Old + "/maps/deep/b.smf", "map");
    // Makes "maps" exist on both sides, so its content is merged across file systems, while a.sd7
    // travels as a single entry.
    WriteFile(Dirs.New + "/maps/c.smf", "present");
    paths_test::StderrCapture Errors;
    Configure({"--runtime-dir", Runtime});
    EXPECT_EQ(Errors.Text(), "");
    EXPECT_EQ(ReadFile(Dirs.New + "/a.sd7"), "archive");
    EXPECT_EQ(ReadFile(Dirs.New + "/maps/deep/b.smf"), "map");
    EXPECT_EQ(ReadFile(Dirs.New + "/maps/c.smf"), "present");
    EXPECT_FALSE(fs::exists(Dirs.Old));
}

TEST_F(roots, FailedCopyReportsQuotedPathsAndKeepsTheOldEntry)
{
    CrossDevice Shm(Work);
    if (!Shm.Usable)
        GTEST_SKIP() << "no second file system beside " << Work;
    // A quote and a backslash in both the data home and the runtime folder make the message wrong
    // if either path is printed without escaping.
    ScopedEnv DataHome("XDG_DATA_HOME", At("x\"d\\g"));
    const std::string Runtime = Shm.Dir->Path() + "/r\"t\\";
    const CacheDirs Dirs = CacheDirsFor(Runtime, At("x\"d\\g"));
    WriteFile(Dirs.Old + "/fine.sd7", "moves");
    WriteFile(Dirs.Old + "/m\"ap/a.smf", "kept");
    WriteFile(Dirs.Old + "/m\"ap/sub/b.smf", "kept");
    // The socket lies two levels down beside ordinary files, so part of the folder may already be
    // copied when the copy fails. That is the state the cleanup has to handle.
    ASSERT_TRUE(MakeSocketFile(Dirs.Old + "/m\"ap/sub/zz.sock"));

    paths_test::StderrCapture Errors;
    Configure({"--runtime-dir", Runtime});
    const std::string Text = Errors.Text();

    // The new cache has no such folder, so it moves as one entry and the message names the folder,
    // not the socket inside it.
    const std::string From = Dirs.Old + "/m\"ap";
    const std::string To = Dirs.New + "/m\"ap";
    const std::string Prefix =
        "Tarvik: failed to migrate Spring map cache entry from " + Escaped(From) + " to " + Escaped(To) + ": ";
    ASSERT_EQ(Text.rfind(Prefix, 0), 0u) << Text;
    // The extra 1 accounts for the newline at the end, so at least one character of the system's
    // message is required.
    EXPECT_GT(Text.size(), Prefix.size() + 1) << "the system's message follows";
    // The first newline has to be the last character, which rules out a second line and an
    // unfinished one.
    EXPECT_EQ(Text.find('\n'), Text.size() - 1) << "one line";

    EXPECT_FALSE(fs::exists(To)) << "a partial copy would shadow the intact old entry next time";
    EXPECT_EQ(ReadFile(From + "/a.smf"), "kept");
    EXPECT_EQ(ReadFile(From + "/sub/b.smf"), "kept");
    EXPECT_TRUE(fs::is_socket(From + "/sub/zz.sock"));
    // One failed entry must not stop the others from moving.
    EXPECT_EQ(ReadFile(Dirs.New + "/fine.sd7"), "moves");
    EXPECT_TRUE(fs::is_directory(Dirs.Old)) << "the old cache stays while it holds something";

    // The next start tries again and keeps the old entry again.
    paths_test::StderrCapture Again;
    // Errors already gave standard error back when its text was read, so Again collects this run
    // on its own. The message appears again because the failed copy left nothing at the target
    // that would pass for a newer entry.
    Configure({"--runtime-dir", Runtime});
    EXPECT_EQ(Again.Text().rfind(Prefix, 0), 0u);
    EXPECT_EQ(ReadFile(From + "/a.smf"), "kept");
}
