// Looking up where a device is mounted and mounting it through a scripted udisksctl
// stand-in: it records its arguments, may add the mount to the fixture mount table, prints
// a chosen text and exits with a chosen status.
#include <cerrno>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudmounts.h"
#include "commander/divazaduvudmounts_internal.h"
#include "machine_fixture.h"

namespace fs = std::filesystem;
using divazaduvudmounts_internal::ParseUdisksMountPoint;
using divazaduvudmounts_internal::UdisksctlProgram;
using tarvik_test::ScopedEnv;

namespace {

// Runs the mount lookup and DIVazaduvudMountDevice against a fixture machine that is set up afresh
// for each test. The shell script below is steered by STANDIN_ environment variables: a test picks
// the program through UseStandInPath or PATH, calls Script to fix the output, the status and an
// optional mount table line, then mounts. The script leaves its arguments in a file that ArgsSeen
// reads back, so both the result and the exact command can be checked.
constexpr const char kStandIn[] = R"(#!/bin/sh
printf '%s\0' "$@" > "$STANDIN_ARGS"
if [ -n "$STANDIN_APPEND" ]; then printf '%s\n' "$STANDIN_APPEND" >> "$STANDIN_MOUNTINFO"; fi
printf '%s' "$STANDIN_OUT"
printf '%s' "$STANDIN_ERR" >&2
exit "${STANDIN_STATUS:-0}"
)";

// Expected after the device name when the tool printed nothing on either stream, whatever its
// status, and also when no program could be started.
constexpr const char kNoMountPoint[] = "udisksctl did not return a mount point.";

class mount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program setting outlives a single test, so it is reset here and again in TearDown;
        // empty means the program is looked up instead of taken from a set path.
        DIVazaduvudSetUdisksctlProgram("");
        Bin = M.Root + "/bin";
        fs::create_directories(Bin);
        tarvik_test::WriteFile(Bin + "/udisksctl", kStandIn);
        fs::permissions(Bin + "/udisksctl", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        ArgsFile = M.Root + "/args";
        Env.emplace_back("STANDIN_ARGS", ArgsFile);
        Env.emplace_back("STANDIN_MOUNTINFO", M.MountInfoPath());
        M.UseMountTable("mountinfo.desktop");
    }

    void TearDown() override
    {
        DIVazaduvudSetUdisksctlProgram("");
        // Every run was reaped: no child of ours is left, not even a zombie.
        int Status = 0;
        // waitpid gives 0 while a child still runs and a process id when it collects a zombie;
        // only -1 with ECHILD proves that there is no child at all.
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    // The stand-in as the program to run, not through PATH.
    void UseStandInPath() { DIVazaduvudSetUdisksctlProgram(Bin + "/udisksctl"); }

    // Must come before the mount call, since the script reads these variables when it runs. An
    // empty Append leaves the mount table alone, because the script tests it with -n.
    void Script(const std::string& Out, const std::string& Err, int Status, const std::string& Append = {})
    {
        Env.emplace_back("STANDIN_OUT", Out);
        Env.emplace_back("STANDIN_ERR", Err);
        Env.emplace_back("STANDIN_STATUS", std::to_string(Status));
        Env.emplace_back("STANDIN_APPEND", Append);
    }

    // The arguments the stand-in got, after the program name; empty when it never ran.
    std::vector<std::string> ArgsSeen() const
    {
        std::vector<std::string> Args;
        if (!fs::exists(ArgsFile))
            return Args;
        const std::string Text = tarvik_test::ReadFile(ArgsFile);
        std::size_t Start = 0;
        // Each argument ends in a NUL, the one byte an argument cannot hold, so spaces and
        // newlines survive. For "mount\0-b\0" the first pass takes bytes 0 to 4 and restarts at 6;
        // the second takes "-b" and restarts at 9, where no NUL is left.
        for (std::size_t End; (End = Text.find('\0', Start)) != std::string::npos; Start = End + 1)
            Args.push_back(Text.substr(Start, End - Start));
        return Args;
    }

    static std::vector<std::string> Expected(const std::string& Device)
    {
        return {"mount", "-b", Device, "--no-user-interaction"};
    }

    // Declared first, so it is destroyed last: the variables in Env go before the directory they
    // point into.
    mounts_test::Machine M;
    std::string Bin;
    std::string ArgsFile;
    std::list<ScopedEnv> Env;
};

} // namespace

TEST_F(mount, ParseUdisksMountPointTakesTheRestOfTheLine)
{
    // The path is what follows the first " at ", up to the line end, with blanks around it and
    // dots at its end removed: "a at b at c" gives "b at c", and " at ." is left with nothing. In
    // "Mounted at\n/x" a newline follows "at", so the marker is not there.
    const struct
    {
        const char* Output;
        const char* Path;
    } Cases[] = {
        {"Mounted /dev/sdb1 at /run/media/u/STICK.\n", "/run/media/u/STICK"},
        {"Mounted /dev/sdb1 at /run/media/u/STICK...\r\nnext line", "/run/media/u/STICK"},
        {"Mounted /dev/sdb1 at   /run/media/u/My Disk  \n", "/run/media/u/My Disk"},
        {"a at b at c", "b at c"},
        {"Mounted at\n/x", ""},
        {"no mount point here", ""},
        {" at .", ""},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseUdisksMountPoint(Case.Output), Case.Path) << Case.Output;
}

TEST_F(mount, LookupFollowsLinksOnBothSides)
{
    EXPECT_EQ(DIVazaduvudFindMountedPath("/dev/sdb1"), "/run/media/alice/STICK");
    EXPECT_EQ(DIVazaduvudFindMountedPath("/dev/disk/by-uuid/1111-AAAA"), "/run/media/alice/STICK");
    EXPECT_EQ(DIVazaduvudFindMountedPath("/dev/dm-0"), "/mnt/vault"); // the table names /dev/mapper/vault
    EXPECT_EQ(DIVazaduvudFindMountedPath("/dev/sda1"), "/");           // first of its mounts
    EXPECT_EQ(DIVazaduvudFindMountedPath("/dev/sde1"), "");
    EXPECT_EQ(DIVazaduvudFindMountedPath(""), "");
}

TEST_F(mount, AnAlreadyMountedDeviceStartsNoProcess)
{
    UseStandInPath();
    std::string Mounted, Error = "untouched";
    EXPECT_TRUE(DIVazaduvudMountDevice("/dev/disk/by-uuid/1111-AAAA", Mounted, Error));
    EXPECT_EQ(Mounted, "/run/media/alice/STICK");
    EXPECT_EQ(Error, "untouched");
    EXPECT_FALSE(fs::exists(ArgsFile));
}

TEST_F(mount, TheStandInIsFoundOnThePathWhenTheSystemHasNone)
{
    ASSERT_FALSE(fs::exists("/usr/bin/udisksctl")) << "this case needs a machine without udisks2";
    ASSERT_FALSE(fs::exists("/usr/sbin/udisksctl")) << "this case needs a machine without udisks2";
    EXPECT_EQ(UdisksctlProgram(), "udisksctl");
    ScopedEnv Path("PATH", Bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
    Script("Mounted /dev/sde1 at /run/media/alice/sde1.\n", "", 0,
           "50 21 8:65 / /run/media/alice/sde1 rw,nosuid - ext4 /dev/sde1 rw");
    std::string Mounted, Error;
    EXPECT_TRUE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error)) << Error;
    EXPECT_EQ(Mounted, "/run/media/alice/sde1");
    EXPECT_EQ(Error, "");
    EXPECT_EQ(ArgsSeen(), Expected("/dev/sde1"));
}

TEST_F(mount, TheSetProgramPathIsRunAndTheMountTableWins)
{
    UseStandInPath();
    ScopedEnv Path("PATH", M.Root); // nothing to find there
    // Output and table name different places, and the table's is expected. Its source
    // /dev/disk/by-uuid/../../sde1 is /dev/sde1 once both ".." are resolved, and \040 is decoded
    // to the space in "My Disk".
    Script("Mounted /dev/sde1 at /somewhere/else.\n", "", 0,
           "50 21 8:65 / /run/media/alice/My\\040Disk rw,nosuid - ext4 /dev/disk/by-uuid/../../sde1 rw");
    std::string Mounted, Error;
    EXPECT_TRUE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error)) << Error;
    EXPECT_EQ(Mounted, "/run/media/alice/My Disk");
    EXPECT_EQ(ArgsSeen(), Expected("/dev/sde1"));
}

TEST_F(mount, ADevicePathReachesTheToolAsOneArgument)
{
    UseStandInPath();
    // Quotes, $HOME, backticks, the newline and the semicolon would be split or expanded if the
    // command went through a shell; ArgsSeen must return the name byte for byte.
    const std::string Device = "/dev/disk/by-label/Bob's disk $HOME `id` \"x\"\nsecond line; rm -rf /";
    Script("", "", 1);
    std::string Mounted, Error;
    EXPECT_FALSE(DIVazaduvudMountDevice(Device, Mounted, Error));
    EXPECT_EQ(ArgsSeen(), Expected(Device));
    EXPECT_EQ(Error, "Could not mount " + Device + ": " + kNoMountPoint);
}

TEST_F(mount, TheOutputNamesTheMountPointWhenTheTableDoesNot)
{
    UseStandInPath();
    Script("Mounted /dev/sde1 at /run/media/u/STICK.\n", "", 0);
    std::string Mounted, Error;
    EXPECT_TRUE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error)) << Error;
    EXPECT_EQ(Mounted, "/run/media/u/STICK");
    EXPECT_EQ(Error, "");
}

TEST_F(mount, FailuresGiveOneSentence)
{
    UseStandInPath();
    // The message uses the stream that has text, else kNoMountPoint. Success needs both exit
    // status 0 and a mount point: "done" with status 0 fails for want of a place, "/x" with status
    // 2 fails on the status.
    const struct
    {
        const char* Out;
        const char* Err;
        int Status;
        std::string Error;
        const char* Mounted;
    } Cases[] = {
        // The tool's own message on standard error, trimmed.
        {"", "  Error mounting /dev/sde1: GDBus.Error: Not authorized\n", 1,
         "Could not mount /dev/sde1: Error mounting /dev/sde1: GDBus.Error: Not authorized", ""},
        {"", "", 4, std::string("Could not mount /dev/sde1: ") + kNoMountPoint, ""},
        // Exit 0 but no mount point anywhere: still a failure.
        {"done\n", "", 0, "Could not mount /dev/sde1: done", ""},
        {"", "", 0, std::string("Could not mount /dev/sde1: ") + kNoMountPoint, ""},
        // A failing tool that names a place anyway: false, and the place is handed back.
        {"Object is mounted at /x\n", "", 2, "Could not mount /dev/sde1: Object is mounted at /x", "/x"},
    };
    for (const auto& Case : Cases) {
        // Clearing drops the two variables from SetUp as well, so both are set again; without
        // STANDIN_ARGS the script would have no file to write to.
        Env.clear();
        Env.emplace_back("STANDIN_ARGS", ArgsFile);
        Env.emplace_back("STANDIN_MOUNTINFO", M.MountInfoPath());
        Script(Case.Out, Case.Err, Case.Status);
        std::string Mounted, Error;
        EXPECT_FALSE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error)) << Case.Out << Case.Err;
        EXPECT_EQ(Error, Case.Error);
        EXPECT_EQ(Mounted, Case.Mounted);
        EXPECT_EQ(ArgsSeen(), Expected("/dev/sde1"));
    }
}

TEST_F(mount, NoProgramAtAll)
{
    const std::string Sentence = std::string("Could not mount /dev/sde1: ") + kNoMountPoint;
    DIVazaduvudSetUdisksctlProgram(M.Root + "/bin/not-there");
    std::string Mounted, Error;
    EXPECT_FALSE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error));
    EXPECT_EQ(Error, Sentence);
    EXPECT_EQ(Mounted, "");

    // Nor on the search path.
    DIVazaduvudSetUdisksctlProgram("");
    ScopedEnv Path("PATH", M.Root);
    // Emptied so that the next check sees the text of the second call, not the first.
    Error.clear();
    EXPECT_FALSE(DIVazaduvudMountDevice("/dev/sde1", Mounted, Error));
    EXPECT_EQ(Error, Sentence);
    EXPECT_FALSE(fs::exists(ArgsFile));
}
