// Path inspection and disk space through the probe.
#include <filesystem>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"
#include "system_sandbox.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::TempDir;

// Runs path inspection and disk-space queries against temporary trees, a small mounted tmpfs and
// hand-built JSON answers. Output values are seeded with wrong contents before most calls, so a
// field the call leaves alone shows up as a failure. Inspect does this for the path tests and
// returns the answer, the filled info and the message together. A path that is not there still
// counts as an answered inspection, while a disk query that fails returns false, sets a message
// and zeroes its three counts.
struct Inspected
{
    bool bAnswered;
    DIVazaduvudPathInfo Info;
    std::string Message = "keep";
};

// The seeds are the opposite of what a missing path must yield: "stale" has to be replaced and
// bExists has to be reset to false. Message starts as "keep", so a successful call that writes to
// it is noticed.
Inspected Inspect(const std::string& Path, const fs::path& Base)
{
    Inspected Result{};
    Result.Info.ResolvedPath = "stale";
    Result.Info.bExists = true;
    Result.bAnswered = DIVazaduvudInspectPath(Path, Base, Result.Info, &Result.Message);
    return Result;
}

TEST(inspect, TypedPathsResolveAndReportWhatIsThere)
{
    TempDir Temp("tarvik-inspect");
    // Resolved paths are compared as exact strings, so the root itself must be free of symlinks
    // first.
    const std::string Root = fs::canonical(Temp.Path()).native();
    fs::create_directory(Root + "/dir");
    tarvik_test::WriteFile(Root + "/file", "f");
    // The relative target is read from the link's own directory, so linkdir leads to Root/dir and
    // resolves to that name. The dangling link below keeps its own name instead and counts as
    // missing.
    fs::create_directory_symlink("dir", Root + "/linkdir");
    fs::create_symlink("nowhere", Root + "/dangling");
    // A lone E9 byte is not valid UTF-8; the path has to come back with that byte unchanged.
    tarvik_test::WriteFile(Root + "/caf\xE9", "c");
    const std::string Home = fs::canonical(std::getenv("HOME")).native();

    struct Case
    {
        std::string Typed;
        std::string Resolved;
        bool bExists;
        bool bDirectory;
    };
    const Case Cases[] = {
        {"~", Home, true, true},
        {"dir", Root + "/dir", true, true},
        {Root + "/file", Root + "/file", true, false},
        {"linkdir", Root + "/dir", true, true},
        {"missing/deeper", Root + "/missing/deeper", false, false},
        {"dangling", Root + "/dangling", false, false},
        {"caf\xE9", Root + "/caf\xE9", true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        const Inspected Result = Inspect(C.Typed, Root);
        EXPECT_TRUE(Result.bAnswered);
        EXPECT_EQ(Result.Message, "keep");
        EXPECT_EQ(Result.Info.ResolvedPath, C.Resolved);
        EXPECT_EQ(Result.Info.bExists, C.bExists);
        EXPECT_EQ(Result.Info.bDirectory, C.bDirectory);
    }
}

TEST(inspect, AnUnreadableStatusCountsAsMissing)
{
    TempDir Temp("tarvik-inspect");
    const std::string Root = fs::canonical(Temp.Path()).native();
    ::chmod(Root.c_str(), 0755);
    fs::create_directory(Root + "/closed");
    // Root is opened to other users, so the refusal comes from "closed" alone: mode 0700 keeps the
    // unprivileged user from reaching the status of "inner".
    tarvik_test::WriteFile(Root + "/closed/inner", "i");
    ::chmod((Root + "/closed").c_str(), 0700);
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        const Inspected Result = Inspect(Root + "/closed/inner", "/");
        // std::to_string prints a bool as 1 or 0, so the expected "10" means answered but not
        // existing, followed by the path.
        return std::to_string(Result.bAnswered) + std::to_string(Result.Info.bExists) + Result.Info.ResolvedPath;
    });
    EXPECT_EQ(Seen, "10" + Root + "/closed/inner");
}

TEST(disk, LocationsWithoutDiskSpace)
{
    for (const std::string& Path : {std::string(), std::string("cdda:///dev/sr0/track1")}) {
        DIVazaduvudDiskSpaceInfo Info{1, 2, 3};
        std::string Message;
        EXPECT_FALSE(DIVazaduvudQueryDiskSpace(Path, Info, &Message));
        EXPECT_EQ(Message, "Disk space is not available for this location.");
        // The seeds add up to 6, so a zero sum shows that the failed query cleared them.
        EXPECT_EQ(Info.CapacityBytes + Info.FreeBytes + Info.AvailableBytes, 0u);
    }
    DIVazaduvudDiskSpaceInfo Info{1, 2, 3};
    std::string Message;
    EXPECT_FALSE(DIVazaduvudQueryDiskSpace("/tarvik/no/such/path", Info, &Message));
    EXPECT_EQ(Message, "No such file or directory");
    EXPECT_EQ(Info.CapacityBytes + Info.FreeBytes + Info.AvailableBytes, 0u);
}

TEST(disk, CountsOfASmallTmpfsEqualStatvfs)
{
    TempDir Temp("tarvik-disk");
    tarvik_test::ScopedTmpfs Mount(Temp.Path(), 4 * 1024 * 1024);
    // The file is written after the mount so that it uses the tmpfs. With 4 KiB pages, 300000
    // bytes take 74 pages, which keeps the free count below the capacity.
    tarvik_test::WriteFile(Temp / "used", std::string(300000, 'u'));
    struct statvfs Expected{};
    ASSERT_EQ(::statvfs(Temp.Path().c_str(), &Expected), 0);
    DIVazaduvudDiskSpaceInfo Info;
    std::string Message = "keep";
    ASSERT_TRUE(DIVazaduvudQueryDiskSpace(Temp.Path(), Info, &Message));
    EXPECT_EQ(Message, "keep");
    // statvfs counts blocks in units of f_frsize: 1024 blocks of 4096 bytes make 4194304. The cast
    // comes before the multiplication so that it is done in the wide type.
    EXPECT_EQ(Info.CapacityBytes, std::uintmax_t(Expected.f_blocks) * Expected.f_frsize);
    EXPECT_EQ(Info.FreeBytes, std::uintmax_t(Expected.f_bfree) * Expected.f_frsize);
    EXPECT_EQ(Info.AvailableBytes, std::uintmax_t(Expected.f_bavail) * Expected.f_frsize);
    EXPECT_EQ(Info.CapacityBytes, 4u * 1024 * 1024);
    EXPECT_LT(Info.FreeBytes, Info.CapacityBytes);
}

TEST(disk, AnswersWithMissingOrWrongKeysApplyDefaults)
{
    using nlohmann::json;
    DIVazaduvudDiskSpaceInfo Info{};
    // Text in place of a number gives 0, and -4 gives 0 instead of wrapping to a huge unsigned
    // value.
    divazaduvudpane_internal::ApplyDiskSpaceAnswer(json{{"capacity", 10}, {"free", "x"}, {"available", -4}}, Info);
    EXPECT_EQ(Info.CapacityBytes, 10u);
    EXPECT_EQ(Info.FreeBytes, 0u);
    EXPECT_EQ(Info.AvailableBytes, 0u);
    // An answer that is not an object has no keys at all. Info still holds 10 from the call above,
    // so the 0 below proves old values are overwritten, not kept.
    divazaduvudpane_internal::ApplyDiskSpaceAnswer(json(42), Info);
    EXPECT_EQ(Info.CapacityBytes, 0u);
}

} // namespace
