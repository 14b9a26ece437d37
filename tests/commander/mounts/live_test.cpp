// The shortcut builder and the mount table reader on the machine the tests run on.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commander/divazaduvudmounts.h"
#include "commander/divazaduvudmounts_internal.h"
#include "commander/divazaduvudops.h"
#include "services/app_paths.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace divazaduvudmounts_internal;

namespace {

using Mount = std::tuple<std::string, std::string, std::string>; // target, type, root

// Sorted, so that the table can be compared with findmnt's by ==, whatever order each source lists
// it in; mounts that occur twice stay twice.
std::vector<Mount> OurMounts()
{
    std::vector<Mount> Out;
    for (const MountEntry& E : ReadMountTable())
        Out.emplace_back(E.MountPoint, E.FsType, E.Root);
    std::sort(Out.begin(), Out.end());
    return Out;
}

// findmnt's view of the same table, or nothing when it cannot be run.
std::vector<Mount> FindmntMounts()
{
    const std::atomic<bool> Cancel{false};
    const CommandResult Run = RunCommand({"findmnt", "--json", "--list", "-o", "TARGET,FSTYPE,FSROOT"}, Cancel);
    std::vector<Mount> Out;
    if (Run.ExitCode != 0)
        return Out;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends in the empty result below.
    const nlohmann::json Doc = nlohmann::json::parse(Run.Output, nullptr, false);
    if (!Doc.is_object() || !Doc.contains("filesystems"))
        return Out;
    for (const nlohmann::json& Fs : Doc["filesystems"])
        Out.emplace_back(Fs.value("target", ""), Fs.value("fstype", ""), Fs.value("fsroot", ""));
    std::sort(Out.begin(), Out.end());
    return Out;
}

// The shortcut builder asks for the project root; configuring it must not leave a runtime
// tree in the working directory.
struct QuietProjectRoot
{
    // Dir is a member and therefore exists before this body runs, although it is declared further
    // down.
    QuietProjectRoot()
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir.Path(), "", Dir.Path() + "/runtime");
    }
    tarvik_test::TempDir Dir{"mounts-project"};
};

} // namespace

TEST(live, ShortcutsHoldTheRootAndHomeButNoLoopOrZramDevice)
{
    QuietProjectRoot Project;
    const std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudBuildMountShortcuts();
    const std::string Home = DIVazaduvudHomeDirectoryPath();
    ASSERT_FALSE(Home.empty());
    auto Has = [&](const std::string& Target) {
        return std::any_of(Shortcuts.begin(), Shortcuts.end(),
                           [&](const DIVazaduvudMountShortcut& S) { return S.TargetPath == Target; });
    };
    EXPECT_TRUE(Has("/"));
    EXPECT_TRUE(Has(Home));
    for (const DIVazaduvudMountShortcut& S : Shortcuts) {
        // DevicePath is checked just for shortcuts that stand for a mountable device.
        if (!S.bMountableDevice)
            continue;
        const std::string Name = fs::path(S.DevicePath).filename().native();
        // rfind with position 0 can match at the start alone, so this tests a prefix: "/dev/loop0"
        // gives "loop0", which would fail.
        EXPECT_NE(Name.rfind("loop", 0), 0u) << S.DevicePath;
        EXPECT_NE(Name.rfind("zram", 0), 0u) << S.DevicePath;
    }
    EXPECT_TRUE(std::is_sorted(Shortcuts.begin(), Shortcuts.end(),
                               [](const auto& A, const auto& B) { return A.Label < B.Label; }));
}

TEST(live, ATmpfsWithASpaceAndATabIsDecodedAndAgreesWithFindmnt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    tarvik_test::TempDir Dir("mounts-live");
    // The mount table holds resolved paths, so symbolic links in the temporary path are resolved
    // first. The kernel writes the space as \040 and the tab as \011, so the entry matches Target
    // after decoding and not before.
    const std::string Target = fs::canonical(Dir.Path()).native() + "/with space\tand tab";
    fs::create_directories(Target);
    // Root alone may not be enough, for instance in a container without the right to mount.
    if (::mount("tmpfs", Target.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The destructor unmounts on every way out of the test, including a skip further down. Guard
    // is declared after Dir and so is destroyed first, which takes the mount away before the
    // directory goes. MNT_DETACH works even while the mount is busy.
    struct Unmount
    {
        std::string Path;
        ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } Guard{Target};

    const std::vector<Mount> Ours = OurMounts();
    EXPECT_NE(std::find(Ours.begin(), Ours.end(), Mount{Target, "tmpfs", "/"}), Ours.end());

    // Another process may mount or unmount between the two reads: a few tries.
    std::vector<Mount> Theirs;
    bool bAgree = false;
    for (int Try = 0; Try < 5 && !bAgree; ++Try) {
        // Our table is read afresh on each try, right before findmnt's, to keep the gap between
        // the two short.
        const std::vector<Mount> Before = OurMounts();
        Theirs = FindmntMounts();
        bAgree = Before == Theirs;
        if (bAgree)
            break;
        // An empty result cannot come from a real table, as the tmpfs is mounted by now; trying
        // again would not help.
        if (Theirs.empty())
            GTEST_SKIP() << "findmnt --json did not run";
    }
    EXPECT_TRUE(bAgree);
    // Equal tables could still both lack the new mount, so it is looked for by itself.
    EXPECT_NE(std::find(Theirs.begin(), Theirs.end(), Mount{Target, "tmpfs", "/"}), Theirs.end());
}
