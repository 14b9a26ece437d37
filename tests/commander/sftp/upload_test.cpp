// Uploads through a real job to the loopback sshd. Its files live on this machine, so the
// tests watch the destination directory with inotify and read the results directly.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include "transfer_fixture.h"

using namespace sftp_test;
using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;
using Action = DIVazaduvudTransferConflictAction;

namespace {

// Creations and renames inside one directory, as the kernel saw them, in order.
class DirectoryEvents
{
public:
    explicit DirectoryEvents(const std::string& Directory)
        : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(Fd, Directory.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
    }
    ~DirectoryEvents() { ::close(Fd); }
    // "create NAME", "from NAME", "to NAME" or "delete NAME" for everything queued so far.
    std::vector<std::string> Drain()
    {
        alignas(inotify_event) char Buffer[65536];
        for (;;) {
            const ssize_t Read = ::read(Fd, Buffer, sizeof(Buffer));
            if (Read <= 0)
                break;
            for (ssize_t At = 0; At < Read;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
                const std::string Name = Event->len ? Event->name : "";
                const char* Kind = (Event->mask & IN_CREATE)       ? "create "
                                   : (Event->mask & IN_MOVED_FROM) ? "from "
                                   : (Event->mask & IN_MOVED_TO)   ? "to "
                                                                   : "delete ";
                Seen.push_back(Kind + Name);
                At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
            }
        }
        return Seen;
    }

private:
    int Fd;
    std::vector<std::string> Seen;
};

bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

class upload : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        Dest = LoginPath("dest");
        fs::create_directories(Dest);
    }
    DIVazaduvudOperationEntry LocalEntry(const std::string& Path) const
    {
        return {fs::path(Path).filename().string(), Path, fs::is_directory(Path)};
    }
    std::unique_ptr<JobRun> Start(const std::vector<std::string>& Sources, bool bMove = false,
                                  DIVazaduvudTransferConflictPolicy Policy = DIVazaduvudTransferConflictPolicy::Overwrite)
    {
        std::vector<DIVazaduvudOperationEntry> Entries;
        for (const std::string& Source : Sources)
            Entries.push_back(LocalEntry(Source));
        return std::make_unique<JobRun>(Entries, Uri(Dest), bMove, Policy);
    }
    std::string Dest;
};

} // namespace

// A new name appears only by the rename of a complete temporary file; replacing moves the old
// file to a backup name first, and nothing is left behind.
TEST_F(upload, NewAndReplacedFilesArriveOnlyByPublication)
{
    const std::string Source = Local / "file";
    WriteFile(Source, Bytes(3 * 1000 * 1000, 2));
    {
        DirectoryEvents Events(Dest);
        auto Run = Start({Source});
        ASSERT_TRUE(Run->Finish());
        ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
        // The server publishes by a hard link and an unlink: the name appears only as a link
        // to the complete temporary file.
        const std::vector<std::string> Seen = Events.Drain();
        ASSERT_EQ(Seen.size(), 3u) << testing::PrintToString(Seen);
        EXPECT_TRUE(StartsWith(Seen[0], "create file.tarvik-upload-")) << Seen[0];
        EXPECT_EQ(Seen[0].back(), '0');
        EXPECT_EQ(Seen[1], "create file");
        EXPECT_EQ(Seen[2], "delete " + Seen[0].substr(7));
        EXPECT_EQ(ReadFile(Dest + "/file"), ReadFile(Source));
    }
    WriteFile(Source, "new content");
    DirectoryEvents Events(Dest);
    auto Run = Start({Source});
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    const std::vector<std::string> Seen = Events.Drain();
    const auto At = [&](const std::string& Prefix) {
        return std::find_if(Seen.begin(), Seen.end(), [&](const std::string& Each) { return StartsWith(Each, Prefix); }) -
               Seen.begin();
    };
    // The old file goes to the backup name, the new one takes its place, the backup goes.
    const auto Backup = At("create file.tarvik-replaced-");
    const auto OldGone = std::find(Seen.begin(), Seen.end(), "delete file") - Seen.begin();
    const auto NewFile = std::find(Seen.begin(), Seen.end(), "create file") - Seen.begin();
    ASSERT_LT(At("delete file.tarvik-replaced-"), static_cast<long>(Seen.size())) << testing::PrintToString(Seen);
    EXPECT_LT(Backup, OldGone);
    EXPECT_LT(OldGone, NewFile);
    EXPECT_LT(NewFile, At("delete file.tarvik-replaced-"));
    EXPECT_EQ(ReadFile(Dest + "/file"), "new content");
    EXPECT_TRUE(Leftovers(Dest).empty());
}

// Uploads keep the source's permission bits, also over a looser file they replace.
TEST_F(upload, PermissionBitsOfTheSourceArrive)
{
    const struct
    {
        const char* Name;
        unsigned Mode;
        bool bExisting;
    } Cases[] = {{"private", 0600, false}, {"program", 0755, false}, {"replaced", 0600, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Source = Local / Case.Name;
        WriteFile(Source, "secret");
        fs::permissions(Source, fs::perms(Case.Mode));
        if (Case.bExisting) {
            WriteFile(Dest + "/" + Case.Name, "old");
            fs::permissions(Dest + "/" + Case.Name, fs::perms(0644));
        }
        auto Run = Start({Source});
        ASSERT_TRUE(Run->Finish());
        ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
        EXPECT_EQ(ModeOf(Dest + "/" + Case.Name), Case.Mode);
        EXPECT_EQ(ReadFile(Dest + "/" + Case.Name), "secret");
    }
}

TEST_F(upload, LinksAreRecreatedWithTheirTextAndSpecialFilesRefused)
{
    const std::string Tree = Local / "tree";
    fs::create_directories(Tree + "/sub");
    WriteFile(Tree + "/sub/leaf", "leaf");
    fs::create_symlink("sub/leaf", Tree + "/relative");
    fs::create_symlink("../nowhere/at all", Tree + "/dangling");
    auto Run = Start({Tree});
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_EQ(fs::read_symlink(Dest + "/tree/relative").string(), "sub/leaf");
    EXPECT_EQ(fs::read_symlink(Dest + "/tree/dangling").string(), "../nowhere/at all");
    EXPECT_EQ(ReadFile(Dest + "/tree/sub/leaf"), "leaf");
    EXPECT_EQ(Run->Job->ItemsDone.load(), Run->Job->ItemsTotal.load());
    EXPECT_TRUE(Contains(LogText(), "event=symlink_create_success remote_link=" + Dest + "/tree/dangling"));

    const std::string Fifo = Local / "fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
    auto Refused = Start({Fifo});
    ASSERT_TRUE(Refused->Finish());
    EXPECT_FALSE(Refused->Job->Succeeded);
    EXPECT_TRUE(Contains(Refused->Status(), "Unsupported local source type: " + Fifo)) << Refused->Status();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dest + "/fifo")));
}

TEST_F(upload, CompareByContentOfIdenticalFilesWritesNothing)
{
    const std::string Source = Local / "same";
    WriteFile(Source, Bytes(500000, 3));
    WriteFile(Dest + "/same", Bytes(500000, 3));
    DirectoryEvents Events(Dest);
    auto Run = Start({Source}, false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Conflict;
    ASSERT_TRUE(Run->NextConflict(Conflict));
    ASSERT_TRUE(Run->Job->ResolveConflict(Action::CompareByContent, ""));
    ASSERT_TRUE(Run->Finish());
    EXPECT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_TRUE(Events.Drain().empty());
    EXPECT_EQ(Run->Job->BytesDone.load(), 500000u);
}

TEST_F(upload, DirectoryMergedOverAFile)
{
    const std::string Tree = Local / "tree";
    fs::create_directories(Tree);
    WriteFile(Tree + "/inner", "inner");
    WriteFile(Dest + "/tree", "a file in the way");
    auto Run = Start({Tree}, false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Conflict;
    ASSERT_TRUE(Run->NextConflict(Conflict));
    EXPECT_EQ(Conflict.Kind, DIVazaduvudTransferConflictKind::Directory);
    ASSERT_TRUE(Run->Job->ResolveConflict(Action::Merge, ""));
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_TRUE(fs::is_directory(Dest + "/tree"));
    EXPECT_EQ(ReadFile(Dest + "/tree/inner"), "inner");
}

TEST_F(upload, MoveKeepsWhatWasSkippedAndRemovesTheRest)
{
    const std::string Tree = Local / "tree";
    fs::create_directories(Tree + "/sub");
    WriteFile(Tree + "/moved", "moved");
    WriteFile(Tree + "/sub/kept", "kept");
    fs::create_directories(Dest + "/tree/sub");
    WriteFile(Dest + "/tree/sub/kept", "already there");
    auto Run = Start({Tree}, true, DIVazaduvudTransferConflictPolicy::Skip);
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_EQ(Run->Status(), "Moved 1 item(s).");
    EXPECT_EQ(ReadFile(Dest + "/tree/moved"), "moved");
    EXPECT_EQ(ReadFile(Dest + "/tree/sub/kept"), "already there");
    EXPECT_FALSE(fs::exists(Tree + "/moved"));
    EXPECT_EQ(ReadFile(Tree + "/sub/kept"), "kept");
    EXPECT_EQ(Run->Job->ItemsDone.load(), Run->Job->ItemsTotal.load());
}

// A file that grows while a move uploads it would lose its new tail: it is kept with an error.
TEST_F(upload, MoveKeepsASourceThatChangedDuringItsUpload)
{
    tarvik_test::ScopedEnv SmallBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "1"};
    const std::string Source = Local / "growing";
    for (int Attempt = 0; Attempt < 10; ++Attempt) {
        WriteFile(Source, Bytes(16 * 1000 * 1000, 5));
        auto Run = Start({Source}, true);
        WaitUntil([&] { return Run->Job->BytesDone.load() > 1000000 || Run->bReturned; });
        if (Run->bReturned)
            continue;
        {
            std::ofstream Tail(Source, std::ios::app | std::ios::binary);
            Tail << "tail";
        }
        ASSERT_TRUE(Run->Finish());
        EXPECT_FALSE(Run->Job->Succeeded);
        EXPECT_TRUE(Contains(Run->Status(), "Source changed during transfer: " + Source)) << Run->Status();
        ASSERT_TRUE(fs::exists(Source));
        EXPECT_EQ(fs::file_size(Source), 16u * 1000 * 1000 + 4);
        return;
    }
    FAIL() << "every upload ended before the source could be changed";
}

// A server that refuses to rename the new file onto a target already moved aside: the old
// file is put back under its name and the temporary file is removed.
TEST_F(upload, RefusedPublicationRestoresTheOriginal)
{
    ScriptedDestination Scripted;
    Scripted.Server.FailPublish = true;
    Scripted.Serve(Sandbox.User());
    const std::string& Served = Scripted.Root;
    WriteFile(Served + "/file", "original");
    const std::string Source = Local / "file";
    WriteFile(Source, "replacement");
    JobRun Run({{"file", Source, false}}, Scripted.RootUri, false, DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    EXPECT_FALSE(Run.Job->Succeeded);
    EXPECT_TRUE(Contains(Run.Status(), "Could not publish the new remote file: ")) << Run.Status();
    EXPECT_TRUE(Run.Status().ends_with(". The original destination was restored.")) << Run.Status();
    EXPECT_EQ(ReadFile(Served + "/file"), "original");
    EXPECT_TRUE(Leftovers(Served).empty());
}

// A directory the job makes takes its files as one run (each rename travels with the next
// file's open): every file arrives whole, around a nested directory and a link, the job books
// all of it, nothing temporary stays, and a move leaves no source behind.
TEST_F(upload, ARunOfNewFilesInADirectoryTheJobMadeArrivesWhole)
{
    for (const bool bMove : {false, true}) {
        SCOPED_TRACE(bMove ? "move" : "copy");
        const std::string Name = bMove ? "moved" : "copied";
        const std::string Tree = Local / Name;
        fs::create_directories(Tree + "/sub/deeper");
        std::vector<std::pair<std::string, std::string>> Files = {
            {"big", Bytes(3 * 1000 * 1000, 99)}, {"empty", ""}, {"sub/one", "one"},
            {"sub/deeper/two", Bytes(70000, 3)}, {"sub/last", Bytes(10, 4)}};
        for (unsigned Index = 0; Index < 24; ++Index)
            Files.emplace_back("f" + std::to_string(Index), Bytes(Index * 517, Index));
        for (const auto& [Path, Data] : Files)
            WriteFile(Tree + "/" + Path, Data);
        fs::permissions(Tree + "/f3", fs::perms(0600));
        fs::create_symlink("f1", Tree + "/link");

        auto Run = Start({Tree}, bMove);
        ASSERT_TRUE(Run->Finish());
        ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
        const std::string Out = Dest + "/" + Name;
        for (const auto& [Path, Data] : Files)
            EXPECT_TRUE(ReadFile(Out + "/" + Path) == Data) << Path;
        EXPECT_EQ(ModeOf(Out + "/f3"), 0600u);
        EXPECT_EQ(fs::read_symlink(Out + "/link"), "f1");
        EXPECT_EQ(Run->Job->ItemsDone.load(), Run->Job->ItemsTotal.load());
        EXPECT_EQ(Run->Job->BytesDone.load(), Run->Job->BytesTotal.load());
        EXPECT_TRUE(Leftovers(Dest).empty());
        EXPECT_EQ(fs::exists(Tree), !bMove);
    }
}

// A run whose server refuses one file's rename, in the middle of the run or at its end: the
// job ends with that rename's error, the files before it stand published, none after it is,
// and neither its temporary file nor the next file's is left.
TEST_F(upload, ARefusedRenameInARunEndsTheJobThereWithNothingTemporaryLeft)
{
    const std::string Tree = Local / "run";
    fs::create_directories(Tree);
    for (unsigned Index = 0; Index < 10; ++Index)
        WriteFile(Tree + "/f" + std::to_string(Index), Bytes(1000 + Index, Index));
    // The job lists the directory in the order the file system gives.
    std::vector<std::string> Order;
    for (const auto& Entry : fs::directory_iterator(Tree))
        Order.push_back(Entry.path().filename().string());
    for (const std::size_t Refused : {Order.size() / 2, Order.size() - 1}) {
        SCOPED_TRACE(Order[Refused]);
        ScriptedDestination Scripted;
        Scripted.Server.RefuseRenameOnto = {Order[Refused]};
        Scripted.Serve(Sandbox.User());
        JobRun Run({{"run", Tree, true}}, Scripted.RootUri, false, DIVazaduvudTransferConflictPolicy::Overwrite);
        ASSERT_TRUE(Run.Finish());
        EXPECT_FALSE(Run.Job->Succeeded);
        EXPECT_TRUE(Contains(Run.Status(), "Could not rename remote item: SFTP error 3 (PERMISSION_DENIED)"))
            << Run.Status();
        for (std::size_t Index = 0; Index < Order.size(); ++Index)
            EXPECT_EQ(fs::exists(Scripted.Root + "/run/" + Order[Index]), Index < Refused) << Order[Index];
        EXPECT_EQ(Run.Job->ItemsDone.load(), 1 + Refused);
        EXPECT_TRUE(Leftovers(Scripted.Root).empty());
    }
}

// A run of small files whose server fails one file's close or refuses its write, in the middle
// of the run or at its end: each such write travels with the earlier file's rename and each
// close with the next file's open, yet the job ends with that file's own error, the files
// before it stand published (their moved sources gone), that file and the ones after it are
// not, and nothing temporary is left.
TEST_F(upload, AFailedCloseOrWriteInARunOfSmallFilesEndsTheJobThere)
{
    constexpr unsigned kFiles = 10;
    struct Case
    {
        const char* Name;
        bool bClose;
        std::size_t Failing;
        const char* Text;
    };
    const Case Cases[] = {
        {"close mid-run", true, kFiles / 2, "Could not finalize a remote upload stream: SFTP error 4 (FAILURE)"},
        {"close of the last", true, kFiles - 1, "Could not finalize a remote upload stream: SFTP error 4 (FAILURE)"},
        {"write mid-run", false, kFiles / 2, "Could not write remote destination: SFTP error 4 (FAILURE)"},
        {"write of the last", false, kFiles - 1, "Could not write remote destination: SFTP error 4 (FAILURE)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Tree = Local / C.Name;
        fs::create_directories(Tree);
        for (unsigned Index = 0; Index < kFiles; ++Index)
            WriteFile(Tree + "/f" + std::to_string(Index), "");
        // The job lists the directory in the order the file system gives; the sizes grow in
        // that order, so a write limit refuses the failing file first.
        std::vector<std::string> Order;
        for (const auto& Entry : fs::directory_iterator(Tree))
            Order.push_back(Entry.path().filename().string());
        for (std::size_t Index = 0; Index < Order.size(); ++Index)
            WriteFile(Tree + "/" + Order[Index], Bytes(1000 + Index, unsigned(Index)));
        ScriptedDestination Scripted;
        if (C.bClose)
            Scripted.Server.FailCloseOf = {Order[C.Failing]};
        else
            Scripted.Server.FailWriteFrom = 1000 + C.Failing - 1;
        Scripted.Serve(Sandbox.User());
        JobRun Run({{C.Name, Tree, true}}, Scripted.RootUri, true, DIVazaduvudTransferConflictPolicy::Overwrite);
        ASSERT_TRUE(Run.Finish());
        EXPECT_FALSE(Run.Job->Succeeded);
        EXPECT_TRUE(Contains(Run.Status(), C.Text)) << Run.Status();
        for (std::size_t Index = 0; Index < Order.size(); ++Index) {
            const std::string Published = Scripted.Root + "/" + C.Name + "/" + Order[Index];
            EXPECT_EQ(fs::exists(Published), Index < C.Failing) << Order[Index];
            if (Index < C.Failing)
                EXPECT_TRUE(ReadFile(Published) == Bytes(1000 + Index, unsigned(Index))) << Order[Index];
            EXPECT_EQ(fs::exists(Tree + "/" + Order[Index]), Index >= C.Failing) << Order[Index];
        }
        EXPECT_EQ(Run.Job->ItemsDone.load(), 1 + C.Failing);
        EXPECT_TRUE(Leftovers(Scripted.Root).empty());
    }
}
