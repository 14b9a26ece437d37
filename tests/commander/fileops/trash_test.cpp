// The home trash: free names, records, trashing with rollback, restore, and permanent deletion.
#include <fcntl.h>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudops_internal.h"
#include "fileops_fixture.h"

namespace {

using namespace fileops_test;
namespace internal = divazaduvudops_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

// Points HOME at a fresh directory for each test, so the trash under test starts out absent. Tests
// that need its directories beforehand create them themselves.
class trash : public FileopsTest
{
protected:
    std::string Home = At("home");
    // Held by pointer because the override may start only once SetUp has created the directory,
    // and must end in TearDown, earlier than the fixture object itself is destroyed.
    std::unique_ptr<tarvik_test::ScopedEnv> HomeEnv;

    void SetUp() override
    {
        FileopsTest::SetUp();
        fs::create_directory(Home);
        HomeEnv = std::make_unique<tarvik_test::ScopedEnv>("HOME", Home);
    }
    void TearDown() override
    {
        // HOME gets its former value back before the base class tears down what it set up.
        HomeEnv.reset();
        FileopsTest::TearDown();
    }
    // Without a name this is the directory itself, with one the path of an item in it. Info works
    // alike, but the caller adds the .trashinfo suffix.
    std::string Files(const std::string& Name = {}) const { return Home + "/.local/share/Trash/files" + (Name.empty() ? "" : "/" + Name); }
    std::string Info(const std::string& Name = {}) const { return Home + "/.local/share/Trash/info" + (Name.empty() ? "" : "/" + Name); }

    // Returns the value still percent-encoded. The search includes the preceding newline, so Path=
    // counts only at the start of a line; 6 is the length of that newline plus the key. The record
    // must contain such a line.
    static std::string PathLine(const std::string& Record)
    {
        const std::size_t Start = Record.find("\nPath=") + 6;
        return Record.substr(Start, Record.find('\n', Start) - Start);
    }
    // A directory that does not exist gives an empty list instead of an exception, so an empty
    // result means no entries, not that the directory is there. Sorting removes the unspecified
    // order of directory iteration.
    static std::vector<std::string> Names(const std::string& Directory)
    {
        std::vector<std::string> Result;
        std::error_code Ignored;
        for (const auto& Item : fs::directory_iterator(Directory, Ignored))
            Result.push_back(Item.path().filename().native());
        std::sort(Result.begin(), Result.end());
        return Result;
    }
};

TEST_F(trash, FreeNames)
{
    fs::create_directory(At("n"));
    // Both two.txt and two copy.txt are taken, which forces the numbered form: the next free name
    // is two copy 2.txt.
    for (const char* Taken : {"report.txt", "two.txt", "two copy.txt", ".bashrc", "archive.tar.gz"})
        WriteFile(At(std::string("n/") + Taken), "x");
    fs::create_directory(At("n/photos"));
    // The link's target does not exist. A check that follows links would call this name free,
    // whereas the expected dangling copy shows that the link itself occupies it.
    fs::create_symlink("nowhere", At("n/dangling"));
    struct Case
    {
        const char* Requested;
        const char* Expected;
    };
    // The word copy goes before the last dot only: archive.tar.gz becomes archive.tar copy.gz. A
    // dot at the very start begins no extension, so .bashrc becomes .bashrc copy.
    for (const Case& C : {Case{"free.txt", "free.txt"}, Case{"report.txt", "report copy.txt"},
                          Case{"two.txt", "two copy 2.txt"}, Case{".bashrc", ".bashrc copy"},
                          Case{"archive.tar.gz", "archive.tar copy.gz"}, Case{"photos", "photos copy"},
                          Case{"dangling", "dangling copy"}}) {
        EXPECT_EQ(internal::MakeConflictFreePath(At(std::string("n/") + C.Requested)), At(std::string("n/") + C.Expected));
    }
    EXPECT_TRUE(std::regex_match(internal::TimestampSuffix(), std::regex("[0-9]{8}-[0-9]{6}")));
}

// Encoding works on bytes, not characters. Letters, digits, the slash and - . _ ~ stay; the other
// bytes tried here become a percent sign and two uppercase hex digits. The newline must be among
// them because a record is read line by line, and the lone FF byte shows that names need not be
// valid UTF-8.
TEST_F(trash, PercentEncodingOfTheRecordPath)
{
    EXPECT_EQ(internal::PercentEncodeTrashInfoPath("/home/u/My File#1.txt"), "/home/u/My%20File%231.txt");
    EXPECT_EQ(internal::PercentEncodeTrashInfoPath("/a-b.c_d~e/Z9"), "/a-b.c_d~e/Z9");
    EXPECT_EQ(internal::PercentEncodeTrashInfoPath("100%\xC3\xA9\n\xFF"), "100%25%C3%A9%0A%FF");
}

TEST_F(trash, RecordsHaveThreeLinesAndAreNeverOverwritten)
{
    // WriteTrashInfo does not create the directory it writes to, as the missing directory further
    // down shows, so the test has to do it.
    fs::create_directories(Info());
    DIVazaduvudTrashEntry Entry{"/x/My File#1.txt", Files("a"), Info("a.trashinfo"), false};
    std::string Message;
    ASSERT_TRUE(internal::WriteTrashInfo(Entry, &Message));
    const std::string Record = ReadFile(Entry.InfoPath);
    // regex_match must cover the whole record, so an extra line, a missing final newline or
    // another order of the lines fails.
    EXPECT_TRUE(std::regex_match(Record, std::regex("\\[Trash Info\\]\nPath=/x/My%20File%231.txt\n"
                                                     "DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << Record;
    // With a different original path, an overwrite would show up in the record's content and not
    // only in the return value.
    Entry.OriginalPath = "/other";
    EXPECT_FALSE(internal::WriteTrashInfo(Entry, &Message));
    EXPECT_EQ(Message, "Failed to create trash metadata '" + Entry.InfoPath + "'.");
    EXPECT_EQ(ReadFile(Entry.InfoPath), Record);
    Entry.InfoPath = At("missing/a.trashinfo");
    std::string Untouched = "keep";
    // The message pointer is optional; failure is still reported through the return value.
    EXPECT_FALSE(internal::WriteTrashInfo(Entry, nullptr));
    // On failure the text replaces whatever the string held before, so keep is gone afterwards.
    EXPECT_FALSE(internal::WriteTrashInfo(Entry, &Untouched));
    EXPECT_EQ(Untouched, "Failed to create trash metadata '" + Entry.InfoPath + "'.");
}

TEST_F(trash, SameNamesFromTwoDirectories)
{
    fs::create_directories(At("a"));
    fs::create_directories(At("b"));
    WriteFile(At("a/report.txt"), "A");
    WriteFile(At("b/report.txt"), "B");
    const std::vector<DIVazaduvudOperationEntry> Items = {{"report.txt", At("a/report.txt"), false},
                                                          {"report.txt", At("b/report.txt"), false}};
    std::vector<DIVazaduvudTrashEntry> Planned;
    std::string Message;
    // Planning only computes paths and leaves the items where they are, which the check on
    // a/report.txt confirms.
    ASSERT_TRUE(DIVazaduvudPrepareTrashEntries(Items, Planned, Message));
    ASSERT_EQ(Planned.size(), 2u);
    EXPECT_EQ(Planned[0].TrashPath, Files("report.txt"));
    // The clash here is with the first planned entry, as nothing is in the trash yet, and copy
    // goes after the whole name. The real run below ends up with report copy.txt for the same
    // item, so planned paths must not be taken for the final ones.
    EXPECT_EQ(Planned[1].TrashPath, Files("report.txt copy"));
    EXPECT_EQ(Planned[1].InfoPath, Info("report.txt copy.trashinfo"));
    EXPECT_TRUE(Exists(At("a/report.txt")));

    std::vector<DIVazaduvudTrashEntry> Records;
    ASSERT_TRUE(DIVazaduvudTrashEntries(Items, Records, Message)) << Message;
    ASSERT_EQ(Records.size(), 2u);
    EXPECT_EQ(Records[0].TrashPath, Files("report.txt"));
    // By the time the second item is handled, the first already lies in the trash as report.txt.
    EXPECT_EQ(Records[1].TrashPath, Files("report copy.txt"));
    EXPECT_EQ(Records[1].OriginalPath, At("b/report.txt"));
    EXPECT_EQ(ReadFile(Files("report copy.txt")), "B");
    // PathLine returns the encoded form, so comparing it with a plain path works only while the
    // test directory's own path has no byte that needs encoding.
    EXPECT_EQ(PathLine(ReadFile(Info("report copy.txt.trashinfo"))), At("b/report.txt"));
    EXPECT_FALSE(Exists(At("a/report.txt")));

    // Put back, then trashed again under a name taken meanwhile.
    ASSERT_TRUE(DIVazaduvudRestoreTrashEntries(Records, Message)) << Message;
    EXPECT_EQ(ReadFile(At("a/report.txt")), "A");
    // Restoring removes the records as well as moving the items back.
    EXPECT_TRUE(Names(Info()).empty());
    WriteFile(Files("report.txt"), "someone else's");
    ASSERT_TRUE(DIVazaduvudReapplyTrashEntries(Records, Message)) << Message;
    // Reapply updates the records in place, since the old trash paths may no longer be free. The
    // foreign report.txt pushes the first item to copy, and that in turn pushes the second to copy
    // 2.
    EXPECT_EQ(Records[0].TrashPath, Files("report copy.txt"));
    EXPECT_EQ(Records[1].TrashPath, Files("report copy 2.txt"));
    EXPECT_EQ(ReadFile(Files("report.txt")), "someone else's");
}

TEST_F(trash, TakenNamesAreNeverOverwritten)
{
    fs::create_directories(Files());
    fs::create_directories(Info());
    // A name is free only if neither directory uses it. This dangling link takes report.txt in
    // files, and the orphaned record below takes report copy.txt in info although no such file
    // exists, so report copy 2.txt is the first name free in both.
    fs::create_symlink("gone", Files("report.txt"));
    WriteFile(Info("report copy.txt.trashinfo"), "old record");
    WriteFile(At("report.txt"), "mine");
    std::vector<DIVazaduvudTrashEntry> Records;
    std::string Message;
    ASSERT_TRUE(DIVazaduvudTrashEntries({{"report.txt", At("report.txt"), false}}, Records, Message)) << Message;
    EXPECT_EQ(Records[0].TrashPath, Files("report copy 2.txt"));
    EXPECT_TRUE(IsLink(Files("report.txt")));
    EXPECT_EQ(ReadFile(Info("report copy.txt.trashinfo")), "old record");
    EXPECT_EQ(ReadFile(Files("report copy 2.txt")), "mine");
}

TEST_F(trash, AllOrNothingWhenTheThirdItemCannotMove)
{
    WriteFile(At("one"), "1");
    fs::create_directory(At("two"));
    WriteFile(At("two/inner"), "2");
    WriteFile(At("three"), "3");
    // The immutable attribute makes a rename fail with EPERM even for root, which ordinary
    // permission bits would not do.
    ScopedImmutable Pin(At("three"));
    // Starts with one element, so the later check for an empty vector proves that a failed call
    // clears what the caller passed in.
    std::vector<DIVazaduvudTrashEntry> Records(1);
    std::string Message;
    EXPECT_FALSE(DIVazaduvudTrashEntries({{"one", At("one"), false}, {"two", At("two"), true}, {"three", At("three"), false}},
                                         Records, Message));
    EXPECT_EQ(Message, "Failed to move '" + At("three") + "': Operation not permitted");
    EXPECT_TRUE(Records.empty());
    // The first two items had already been moved when the third failed. Their return, with both
    // trash directories empty, shows that files and records are rolled back together.
    EXPECT_EQ(ReadFile(At("one")), "1");
    EXPECT_EQ(ReadFile(At("two/inner")), "2");
    EXPECT_TRUE(Names(Files()).empty());
    EXPECT_TRUE(Names(Info()).empty());
}

TEST_F(trash, FailedCrossDeviceTrashLeavesNoPartialCopyAndNoRecord)
{
    // A FIFO deep in a tree on another file system than the trash.
    fs::create_directories(OnOther("tree/sub"));
    WriteFile(OnOther("tree/a"), "a");
    ::mkfifo(OnOther("tree/sub/zfifo").c_str(), 0644);
    std::string Message;
    // A rename cannot cross file systems, so the tree has to be copied, and the copy stops at the
    // FIFO. The error names the item the user chose, not the entry inside it that failed.
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{"tree", OnOther("tree"), true}}, true, Message));
    EXPECT_EQ(Message, "Failed to copy '" + OnOther("tree") + "': Operation not supported");
    EXPECT_TRUE(Names(Files()).empty());
    EXPECT_TRUE(Names(Info()).empty());
    // The source may be removed only after a complete copy, so it has to be intact here.
    EXPECT_EQ(ReadFile(OnOther("tree/a")), "a");

    // A 2 MiB file into a home on a 1 MiB tmpfs.
    const std::string SmallHome = At("smallhome");
    fs::create_directory(SmallHome);
    // The limit is 1048576 bytes and the file below has 2097152, so the copy starts normally and
    // runs out of space part way. That leaves a partial file to clean up, unlike a failure on
    // opening.
    tarvik_test::ScopedTmpfs Small(SmallHome, 1 << 20);
    tarvik_test::ScopedEnv Env("HOME", SmallHome);
    WriteFile(At("big"), std::string(2 << 20, 'b'));
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{"big", At("big"), false}}, true, Message));
    EXPECT_EQ(Message, "Failed to copy '" + At("big") + "': No space left on device");
    // Files and Info are bound to the fixture's Home, so the paths under the second home are
    // spelled out.
    EXPECT_TRUE(Names(SmallHome + "/.local/share/Trash/files").empty());
    EXPECT_TRUE(Names(SmallHome + "/.local/share/Trash/info").empty());
    EXPECT_EQ(fs::file_size(At("big")), 2u << 20);
}

TEST_F(trash, ARecordThatCannotBeWrittenPutsTheItemBack)
{
    const std::string SmallHome = At("smallhome");
    fs::create_directory(SmallHome);
    tarvik_test::ScopedTmpfs Small(SmallHome, 256 << 10);
    tarvik_test::ScopedEnv Env("HOME", SmallHome);
    // The trash directories and the item must exist before the file system is filled, as making
    // them afterwards would fail first and hide the case under test.
    fs::create_directories(SmallHome + "/.local/share/Trash/files");
    fs::create_directories(SmallHome + "/.local/share/Trash/info");
    // The item sits on the same file system as the trash, so moving it is a rename that needs no
    // room for its data. Only the record's content finds no space.
    WriteFile(SmallHome + "/item", "item");
    {
        // Fill the file system to its last block.
        const int Filler = ::open((SmallHome + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string Block(4096, 'f');
        // Stops when write returns 0 or an error, that is, once not even part of a block fits.
        while (::write(Filler, Block.data(), Block.size()) > 0) {
        }
        ::close(Filler);
    }
    std::string Message;
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{"item", SmallHome + "/item", false}}, true, Message));
    // The wording is write, not create: the empty record file can still be made on the full file
    // system, and only its content fails.
    EXPECT_EQ(Message, "Failed to write trash metadata '" + SmallHome + "/.local/share/Trash/info/item.trashinfo'.");
    EXPECT_EQ(ReadFile(SmallHome + "/item"), "item");
    EXPECT_TRUE(Names(SmallHome + "/.local/share/Trash/files").empty());
    // The record file that was created but not filled has to go too, or it would keep the name
    // item occupied.
    EXPECT_TRUE(Names(SmallHome + "/.local/share/Trash/info").empty());
}

TEST_F(trash, RecordsNameTheOriginalBytesExactly)
{
    struct Case
    {
        std::string Name;
        std::string Encoded;
    };
    // The last name is not valid UTF-8: its single byte E9 becomes %E9, the space %20 and the
    // percent sign %25, giving caf%E9%20100%25.
    for (const Case& C : {Case{"My File#1.txt", "My%20File%231.txt"}, Case{"\xC3\xA9", "%C3%A9"},
                          Case{"caf\xE9 100%", "caf%E9%20100%25"}}) {
        SCOPED_TRACE(C.Encoded);
        WriteFile(At(C.Name), C.Name);
        std::vector<DIVazaduvudTrashEntry> Records;
        std::string Message;
        ASSERT_TRUE(DIVazaduvudTrashEntries({{C.Name, At(C.Name), false}}, Records, Message)) << Message;
        // Only the record is encoded; the file in the trash keeps its raw name.
        EXPECT_EQ(Records[0].TrashPath, Files(C.Name));
        EXPECT_EQ(PathLine(ReadFile(Records[0].InfoPath)), Root + "/" + C.Encoded);
        EXPECT_EQ(ReadFile(Files(C.Name)), C.Name);
    }
    // A link is recorded at its own place, not its target's.
    fs::create_directory(At("elsewhere"));
    fs::create_directory_symlink(At("elsewhere"), At("link"));
    std::vector<DIVazaduvudTrashEntry> Records;
    std::string Message;
    // The entry says directory because the link leads to one. Even so the link itself must be
    // moved, with its target left in place.
    ASSERT_TRUE(DIVazaduvudTrashEntries({{"link", At("link"), true}}, Records, Message)) << Message;
    EXPECT_EQ(Records[0].OriginalPath, At("link"));
    EXPECT_TRUE(IsLink(Files("link")));
    EXPECT_TRUE(fs::is_directory(At("elsewhere")));
}

TEST_F(trash, NamesAtTheLengthLimit)
{
    // The record adds ".trashinfo" to the name: a name at NAME_MAX has no record name and
    // stays where it is; a shorter long name is trashed.
    const std::string Longest(255, 'n');
    // The suffix has 10 characters: 245 + 10 = 255 just fits, while 255 + 10 = 265 does not.
    const std::string Long(245, 'l');
    WriteFile(At(Longest), "x");
    WriteFile(At(Long), "y");
    std::string Message;
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{Longest, At(Longest), false}}, true, Message));
    EXPECT_EQ(Message, "Failed to create trash metadata '" + Info(Longest + ".trashinfo") + "'.");
    EXPECT_EQ(ReadFile(At(Longest)), "x");
    // Nothing may stay in files under the long name, since an item there without a record could
    // not be traced back to its origin.
    EXPECT_TRUE(Names(Files()).empty());
    EXPECT_TRUE(DIVazaduvudDeleteEntries({{Long, At(Long), false}}, true, Message)) << Message;
    EXPECT_EQ(ReadFile(Files(Long)), "y");
}

TEST_F(trash, RollbackFailuresAreAppended)
{
    // Items can enter an append-only "files" directory but not leave it again.
    fs::create_directories(Files());
    WriteFile(At("first"), "1");
    WriteFile(At("second"), "2");
    std::string Message;
    {
        // The first item moves into the trash, then this pinned one fails. Undoing the first means
        // removing an entry from the append-only directory, which the kernel refuses with the same
        // error.
        ScopedImmutable PinSecond(At("second"));
        std::system(("chattr +a '" + Files() + "'").c_str());
        std::vector<DIVazaduvudTrashEntry> Records;
        EXPECT_FALSE(DIVazaduvudTrashEntries({{"first", At("first"), false}, {"second", At("second"), false}}, Records, Message));
        // The attribute has to come off again, or the entries in the directory could not be
        // deleted during cleanup.
        std::system(("chattr -a '" + Files() + "'").c_str());
    }
    // The original error comes first and the rollback's error is appended after a space, so the
    // cause stays visible and the user learns that first is still in the trash.
    EXPECT_EQ(Message, "Failed to move '" + At("second") + "': Operation not permitted Rollback failed: Failed to move '" +
                           Files("first") + "': Operation not permitted");

    // A restore whose second move fails and whose undo of the first fails too.
    fs::create_directories(At("kept"));
    WriteFile(At("t1"), "t1");
    WriteFile(At("t2"), "t2");
    // Built by hand as original path, trash path, record path and directory flag. No record files
    // exist for them, yet the expected message speaks only of the moves.
    const std::vector<DIVazaduvudTrashEntry> Entries = {{At("kept/r1"), At("t1"), At("t1.trashinfo"), false},
                                                        {At("kept/r2"), At("t2"), At("t2.trashinfo"), false}};
    {
        ScopedImmutable PinT2(At("t2"));
        // The roles are reversed here: kept is where items are restored to, so r1 can enter it but
        // cannot be taken back out.
        std::system(("chattr +a '" + At("kept") + "'").c_str());
        EXPECT_FALSE(DIVazaduvudRestoreTrashEntries(Entries, Message));
        std::system(("chattr -a '" + At("kept") + "'").c_str());
    }
    EXPECT_EQ(Message, "Failed to move '" + At("t2") + "': Operation not permitted Rollback failed: Failed to move '" +
                           At("kept/r1") + "': Operation not permitted");
}

TEST_F(trash, Restore)
{
    fs::create_directories(At("d1"));
    fs::create_directories(At("d2"));
    WriteFile(At("d1/a"), "a");
    WriteFile(At("d2/b"), "b");
    std::vector<DIVazaduvudTrashEntry> Records;
    std::string Message;
    ASSERT_TRUE(DIVazaduvudTrashEntries({{"a", At("d1/a"), false}, {"b", At("d2/b"), false}}, Records, Message));

    WriteFile(At("d2/b"), "new b");
    EXPECT_FALSE(DIVazaduvudRestoreTrashEntries(Records, Message));
    EXPECT_EQ(Message, "Restore target already exists: " + At("d2/b"));
    // All targets are checked before the first move: the second item's is occupied, and the first
    // item has not been put back either.
    EXPECT_FALSE(Exists(At("d1/a")));
    fs::remove(At("d2/b"));

    // A former parent that is gone is made again; the second item cannot leave the trash...
    fs::remove_all(At("d1"));
    {
        // Pins the second item inside the trash, so the first is already restored when the failure
        // comes and has to be undone.
        ScopedImmutable Pin(Records[1].TrashPath);
        EXPECT_FALSE(DIVazaduvudRestoreTrashEntries(Records, Message));
    }
    EXPECT_EQ(Message, "Failed to move '" + Records[1].TrashPath + "': Operation not permitted");
    // ... and the first went back into the trash with a fresh record.
    EXPECT_EQ(ReadFile(Records[0].TrashPath), "a");
    EXPECT_EQ(PathLine(ReadFile(Records[0].InfoPath)), At("d1/a"));
    // The same records work for another attempt, which means the rollback returned the first item
    // to the trash path they already hold.
    ASSERT_TRUE(DIVazaduvudRestoreTrashEntries(Records, Message)) << Message;
    EXPECT_EQ(ReadFile(At("d1/a")), "a");
    EXPECT_EQ(ReadFile(At("d2/b")), "b");
    EXPECT_TRUE(Names(Info()).empty());

    // Frees the target first, so that the missing trash item is the only reason left to refuse.
    fs::remove(At("d1/a"));
    EXPECT_FALSE(DIVazaduvudRestoreTrashEntries({{At("d1/a"), Files("nothing"), Info("x"), false}}, Message));
    EXPECT_EQ(Message, "Trash item is missing: " + Files("nothing"));
    EXPECT_FALSE(DIVazaduvudRestoreTrashEntries({}, Message));
    EXPECT_EQ(Message, "No trash entries are available to restore.");
    // Reapply rewrites its records and so takes a modifiable vector; a braced temporary would not
    // do.
    std::vector<DIVazaduvudTrashEntry> None;
    EXPECT_FALSE(DIVazaduvudReapplyTrashEntries(None, Message));
    EXPECT_EQ(Message, "No restored trash entries are available.");
    Message = "keep";
    // An empty list counts as success here and leaves the message alone, whereas restore and
    // reapply refuse one with an error.
    EXPECT_TRUE(DIVazaduvudWriteTrashInfoEntries({}, Message));
    EXPECT_EQ(Message, "keep");
    // Removing a record that does not exist is no error. The function reports nothing, so the test
    // is simply that the call returns.
    DIVazaduvudRemoveTrashInfoEntries({{"/x", "/y", At("no/such.trashinfo"), false}});
}

TEST_F(trash, WriteTrashInfoEntriesRemovesWhatItWroteOnFailure)
{
    fs::create_directories(Info());
    // The first record can be written and the second cannot, because its directory is missing.
    const std::vector<DIVazaduvudTrashEntry> Entries = {{"/a", Files("a"), Info("a.trashinfo"), false},
                                                        {"/b", Files("b"), At("missing/b.trashinfo"), false}};
    std::string Message;
    EXPECT_FALSE(DIVazaduvudWriteTrashInfoEntries(Entries, Message));
    EXPECT_EQ(Message, "Failed to create trash metadata '" + At("missing/b.trashinfo") + "'.");
    EXPECT_FALSE(Exists(Info("a.trashinfo")));
    // Existing records are never overwritten, so this second write succeeds only because the
    // failed call removed its own first record.
    ASSERT_TRUE(DIVazaduvudWriteTrashInfoEntries({Entries[0]}, Message));
    DIVazaduvudRemoveTrashInfoEntries({Entries[0]});
    EXPECT_FALSE(Exists(Info("a.trashinfo")));
}

TEST_F(trash, TrashDirectoryFailures)
{
    fs::create_directories(Home + "/.local/share/Trash");
    // A plain file stands where the info directory belongs, so creating the directory fails with
    // ENOTDIR.
    WriteFile(Info(), "not a directory");
    WriteFile(At("item"), "i");
    std::string Message;
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{"item", At("item"), false}}, true, Message));
    EXPECT_EQ(Message, "Failed to create trash info directory: Not a directory");
    std::vector<DIVazaduvudTrashEntry> Planned;
    // Planning moves no items but does prepare the trash directories, so it meets the same error
    // as the deletion.
    EXPECT_FALSE(DIVazaduvudPrepareTrashEntries({{"item", At("item"), false}}, Planned, Message));
    EXPECT_EQ(Message, "Failed to create trash info directory: Not a directory");
    EXPECT_EQ(ReadFile(At("item")), "i");
}

TEST_F(trash, WithoutAnyHomeTrashIsUnavailable)
{
    // The modes set below let the other user reach the directory and the item, so that the missing
    // home is the reason for the refusal and not file permissions.
    WriteFile(At("item"), "i");
    ::chmod(Root.c_str(), 0777);
    ::chmod(At("item").c_str(), 0666);
    // HOME is unset inside the callback, for that user only, and the message it returns becomes
    // Seen. The deletion's own result is ignored because the text tells the outcome.
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        ::unsetenv("HOME");
        std::string Message;
        DIVazaduvudDeleteEntries({{"item", At("item"), false}}, true, Message);
        return Message;
    });
    EXPECT_EQ(Seen, "Trash is unavailable because HOME is not set.");
    EXPECT_EQ(ReadFile(At("item")), "i");
}

using deletion = trash;

TEST_F(deletion, PermanentDeletion)
{
    fs::create_directories(At("full/sub"));
    WriteFile(At("full/sub/f"), "f");
    std::string Message;
    // The last field marks a directory. With false the removal is not recursive, so a directory
    // with content is refused; with true, at the end of this test, the whole tree goes.
    EXPECT_FALSE(DIVazaduvudDeleteEntries({{"full", At("full"), false}}, false, Message));
    EXPECT_EQ(Message, "Delete failed for '" + At("full") + "': Directory not empty");
    // An item that is already gone counts as deleted.
    EXPECT_TRUE(DIVazaduvudDeleteEntries({{"gone", At("gone"), false}}, false, Message));

    // A link to a directory goes alone, whatever the entry says.
    fs::create_directory_symlink(At("full"), At("link"));
    // The entry claims a directory, but following the link would wipe out full; the file below it
    // proves that only the link was removed.
    EXPECT_TRUE(DIVazaduvudDeleteEntries({{"link", At("link"), true}}, false, Message));
    EXPECT_FALSE(Exists(At("link")));
    EXPECT_EQ(ReadFile(At("full/sub/f")), "f");

    // Stops at the first failure; later items stay.
    WriteFile(At("a"), "a");
    WriteFile(At("b"), "b");
    WriteFile(At("c"), "c");
    {
        // Permanent deletion has no rollback: a is gone for good when b fails, and c is never
        // reached.
        ScopedImmutable Pin(At("b"));
        EXPECT_FALSE(DIVazaduvudDeleteEntries({{"a", At("a"), false}, {"b", At("b"), false}, {"c", At("c"), false}},
                                              false, Message));
    }
    EXPECT_EQ(Message, "Delete failed for '" + At("b") + "': Operation not permitted");
    EXPECT_FALSE(Exists(At("a")));
    EXPECT_TRUE(Exists(At("c")));
    EXPECT_TRUE(DIVazaduvudDeleteEntries({{"full", At("full"), true}}, false, Message));
    EXPECT_FALSE(Exists(At("full")));
}

TEST_F(deletion, RefusalsBeforeAnythingChanges)
{
    WriteFile(At("a"), "a");
    // The refusals must be the same for both kinds of deletion.
    for (const bool bUseTrash : {false, true}) {
        std::string Message;
        // The audio track comes second, yet a survives: the whole list is checked before the first
        // item is touched.
        EXPECT_FALSE(DIVazaduvudDeleteEntries({{"a", At("a"), false}, {"Track 01.cdda", "cdda:///dev/sr0/track1", false}},
                                              bUseTrash, Message));
        EXPECT_EQ(Message, "Audio CD tracks cannot be deleted.");
        EXPECT_TRUE(Exists(At("a")));
        EXPECT_FALSE(DIVazaduvudDeleteEntries({}, bUseTrash, Message));
        EXPECT_EQ(Message, "Nothing selected to delete.");
    }
}

} // namespace
