// Keeping a damaged file aside: it takes "<file>.bad" or the first free "<file>.N.bad", an
// earlier kept copy is never replaced, and a move that cannot be made says so and leaves the
// file where it was. Reading a store's file tells a missing file from one that is there but
// cannot be read.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "locked_folder.h"
#include "services/json_file_utils.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

TEST(aside, DamagedFileTakesTheFirstFreeNameAndEarlierCopiesStay)
{
    const struct
    {
        const char* What;
        std::vector<std::string> Earlier; // kept names already there, by suffix
        bool bEarlierIsFolder;            // the first of them a folder, not a file
        bool bFromCopy;                   // a copy written beside the file goes, not the file
        bool bMissing;                    // no file to move
        bool bLockFolder;                 // the folder takes no new names
        const char* Taken;                // suffix taken; null when the move fails
    } Cases[] = {
        {"first", {}, false, false, false, false, ".bad"},
        {"second", {".bad"}, false, false, false, false, ".1.bad"},
        {"third", {".bad", ".1.bad"}, false, false, false, false, ".2.bad"},
        {"a gap is taken first", {".bad", ".2.bad"}, false, false, false, false, ".1.bad"},
        {"a folder holds the first name", {".bad"}, true, false, false, false, ".1.bad"},
        {"a copy beside the file", {".bad"}, false, true, false, false, ".1.bad"},
        {"no file", {}, false, false, true, false, nullptr},
        {"a folder that takes no new names", {".bad"}, false, false, false, true, nullptr},
    };
    std::vector<std::string> Unset; // rows whose fault this file system cannot make
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TempDir Dir;
        const std::string Folder = Dir / "store";
        fs::create_directory(Folder);
        const std::string Path = Folder + "/settings.json";
        const std::string Copy = Folder + "/settings.json.copy";
        for (size_t Index = 0; Index < Case.Earlier.size(); ++Index) {
            const std::string Kept = Path + Case.Earlier[Index];
            if (Index == 0 && Case.bEarlierIsFolder)
                fs::create_directory(Kept);
            else
                WriteFile(Kept, "earlier " + std::to_string(Index));
        }
        if (!Case.bMissing)
            WriteFile(Case.bFromCopy ? Copy : Path, "damaged");
        if (Case.bFromCopy)
            WriteFile(Path, "damaged, left in place");

        std::optional<tarvik_test::LockedFolder> Lock;
        if (Case.bLockFolder) {
            Lock.emplace(Folder);
            // A read-only folder does not stop root: without the immutable flag the row cannot
            // be made.
            if (!Lock->Locked()) {
                Unset.push_back(Case.What);
                continue;
            }
        }
        std::string Error;
        const std::string Taken =
            Case.bFromCopy ? tarvik_io::MoveFileAside(Copy, Path, Error) : tarvik_io::MoveFileAside(Path, Error);
        Lock.reset();

        if (Case.Taken) {
            EXPECT_EQ(Taken, Path + Case.Taken);
            EXPECT_TRUE(Error.empty()) << Error;
            EXPECT_EQ(ReadFile(Taken), "damaged");
            EXPECT_FALSE(fs::exists(Case.bFromCopy ? Copy : Path));
        } else {
            EXPECT_TRUE(Taken.empty()) << Taken;
            EXPECT_FALSE(Error.empty());
            if (!Case.bMissing)
                EXPECT_EQ(ReadFile(Path), "damaged") << "the file stays where it was";
        }
        if (Case.bFromCopy)
            EXPECT_EQ(ReadFile(Path), "damaged, left in place");
        for (size_t Index = 0; Index < Case.Earlier.size(); ++Index) {
            const std::string Kept = Path + Case.Earlier[Index];
            if (Index == 0 && Case.bEarlierIsFolder)
                EXPECT_TRUE(fs::is_directory(Kept));
            else
                EXPECT_EQ(ReadFile(Kept), "earlier " + std::to_string(Index)) << "an earlier copy is never replaced";
        }
    }
    // The other rows ran; the test still does not pass as if every row had.
    if (!Unset.empty()) {
        std::string Rows;
        for (const std::string& What : Unset)
            Rows += (Rows.empty() ? "" : ", ") + What;
        GTEST_SKIP() << "this file system cannot lock a folder, so these rows did not run: " << Rows;
    }
}

int AsideOpenFailsWith(int Code)
{
    errno = Code;
    return -1;
}
int AsideOpenDenied(const char*) { return AsideOpenFailsWith(EACCES); }
int AsideOpenIoError(const char*) { return AsideOpenFailsWith(EIO); }

TEST(aside, ReadingTellsAMissingFileFromOneThatCannotBeRead)
{
    TempDir Dir{"tarvik-read-existing"};
    WriteFile(Dir / "sound.json", std::string("{\"a\": 1}\0tail", 14));
    fs::create_directory(Dir / "folder");
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    WriteFile(Dir / "not-a-folder", "x");
    using tarvik_io::FileReadResult;
    const struct
    {
        const char* What;
        std::string Path;
        int (*Open)(const char*);
        FileReadResult Expected;
        const char* Bytes;
    } Cases[] = {
        {"a regular file, bytes whole", Dir / "sound.json", nullptr, FileReadResult::Read, nullptr},
        {"no such file", Dir / "missing.json", nullptr, FileReadResult::Missing, ""},
        {"a folder", Dir / "folder", nullptr, FileReadResult::Unreadable, ""},
        {"a FIFO with no writer (never waited on)", Dir / "fifo", nullptr, FileReadResult::Unreadable, ""},
        {"a file in a path's folder place", Dir / "not-a-folder/x.json", nullptr, FileReadResult::Unreadable, ""},
        {"no permission", Dir / "sound.json", AsideOpenDenied, FileReadResult::Unreadable, ""},
        {"an I/O error", Dir / "sound.json", AsideOpenIoError, FileReadResult::Unreadable, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::string Text, Error;
        EXPECT_EQ(tarvik_io::ReadExistingFile(Case.Path, Text, Error, Case.Open), Case.Expected);
        EXPECT_EQ(Text, Case.Bytes ? std::string(Case.Bytes) : ReadFile(Dir / "sound.json"));
        EXPECT_EQ(Error.empty(), Case.Expected != FileReadResult::Unreadable) << Error;
    }
}

} // namespace
