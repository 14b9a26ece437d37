// Copies from one SFTP location to another through a real job: between two loopback sshds
// and within one, streamed through this process. The servers' files live on this machine,
// so the tests read both sides directly.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transfer_fixture.h"

using namespace sftp_test;
using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;
using Action = DIVazaduvudTransferConflictAction;

namespace {

class remote_copy : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        std::string Error;
        ASSERT_TRUE(Second.Start(Error)) << Error;
        // The second server lets the first one's client key in too.
        std::ofstream(Second.WorkDirectory() + "/authorized_keys", std::ios::app)
            << ReadFile(Sshd.ClientKey() + ".pub");
        DIVazaduvudRemoteConnectionInfo Info;
        ASSERT_TRUE(
            DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "", "~", Second.Port(), true}, Info, Error))
            << Error;
        SecondLogin = fs::canonical(Second.LoginDirectory()).string();
    }
    std::string SecondUri(const std::string& Path) const
    {
        return "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Second.Port()) + Path;
    }
    DIVazaduvudOperationEntry On(const std::string& Uri, const std::string& Path) const
    {
        return {fs::path(Path).filename().string(), Uri, fs::is_directory(Path)};
    }
    std::unique_ptr<JobRun> Copy(const std::string& Path, const std::string& TargetUri, bool bMove = false,
                                 DIVazaduvudTransferConflictPolicy Policy = DIVazaduvudTransferConflictPolicy::Overwrite)
    {
        return std::make_unique<JobRun>(std::vector<DIVazaduvudOperationEntry>{On(Uri(Path), Path)}, TargetUri, bMove,
                                        Policy);
    }
    // The location of Path as the panes write one: its name percent-encoded.
    std::string Encoded(const std::string& Path, std::uint16_t Port = 0) const
    {
        return BuildRemoteUri(Sandbox.User(), "127.0.0.1", Port ? Port : Sshd.Port(), Path);
    }
    tarvik_test::SshdFixture Second;
    std::string SecondLogin;
};

} // namespace

TEST_F(remote_copy, TreeArrivesWholeBetweenTwoServersAndWithinOne)
{
    const std::string Tree = LoginPath("tree");
    fs::create_directories(Tree + "/a/b/c");
    WriteFile(Tree + "/empty", "");
    WriteFile(Tree + "/a/big", Bytes(20 * 1000 * 1000, 1));
    WriteFile(Tree + "/a/b/c/leaf", "leaf");
    fs::create_symlink("a/big", Tree + "/to-file");
    fs::create_symlink("a/b", Tree + "/to-dir");
    fs::create_directories(LoginPath("within"));
    const struct
    {
        const char* Name;
        std::string TargetUri;
        std::string Out;
    } Cases[] = {{"two servers", SecondUri(SecondLogin), SecondLogin + "/tree"},
                 {"one server", Uri(LoginPath("within")), LoginPath("within/tree")}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Run = Copy(Tree, Case.TargetUri);
        ASSERT_TRUE(Run->Finish());
        ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
        EXPECT_EQ(Run->Status(), "Copied 1 item(s).");
        EXPECT_TRUE(fs::is_regular_file(Case.Out + "/empty"));
        EXPECT_EQ(fs::file_size(Case.Out + "/empty"), 0u);
        EXPECT_TRUE(ReadFile(Case.Out + "/a/big") == ReadFile(Tree + "/a/big"));
        EXPECT_EQ(ReadFile(Case.Out + "/a/b/c/leaf"), "leaf");
        // Links on the source arrive as what they point to.
        EXPECT_FALSE(fs::is_symlink(Case.Out + "/to-file"));
        EXPECT_TRUE(ReadFile(Case.Out + "/to-file") == ReadFile(Tree + "/a/big"));
        EXPECT_FALSE(fs::is_symlink(Case.Out + "/to-dir"));
        EXPECT_EQ(ReadFile(Case.Out + "/to-dir/c/leaf"), "leaf");
        EXPECT_EQ(Run->Job->BytesDone.load(), Run->Job->BytesTotal.load());
        EXPECT_EQ(Run->Job->ItemsDone.load(), Run->Job->ItemsTotal.load());
        EXPECT_TRUE(Leftovers(Case.Out).empty());
    }
    EXPECT_NE(LogText().find("direction=remote_to_remote"), std::string::npos);
}

TEST_F(remote_copy, CancelKeepsTheTargetItWouldReplace)
{
    WriteFile(LoginPath("large"), Bytes(64 * 1024 * 1024, 9));
    const std::string Existing = SecondLogin + "/large";
    const std::string Old = Bytes(1000, 3);
    auto Run = RunInterrupted(
        {On(Uri(LoginPath("large")), LoginPath("large"))}, SecondUri(SecondLogin), 1000000,
        [&] { WriteFile(Existing, Old); }, [](JobRun& Running) { Running.Job->RequestCancel(); });
    ASSERT_FALSE(Run->Job->Succeeded);
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Canceled);
    EXPECT_EQ(ReadFile(Existing), Old);
    EXPECT_TRUE(Leftovers(SecondLogin).empty());
}

TEST_F(remote_copy, PermissionsAndWhatStandsInTheWay)
{
    WriteFile(LoginPath("private"), "secret");
    fs::permissions(LoginPath("private"), fs::perms(0600));
    WriteFile(LoginPath("file-over-dir"), "file");
    fs::create_directories(SecondLogin + "/file-over-dir/inner");
    fs::create_directories(LoginPath("dir-over-file"));
    WriteFile(LoginPath("dir-over-file/inner"), "inner");
    WriteFile(SecondLogin + "/dir-over-file", "a file in the way");
    for (const char* Name : {"private", "file-over-dir"}) {
        auto Run = Copy(LoginPath(Name), SecondUri(SecondLogin));
        ASSERT_TRUE(Run->Finish());
        ASSERT_TRUE(Run->Job->Succeeded) << Name << ": " << Run->Status();
    }
    EXPECT_EQ(ModeOf(SecondLogin + "/private"), 0600u);
    EXPECT_EQ(ReadFile(SecondLogin + "/private"), "secret");
    EXPECT_EQ(ReadFile(SecondLogin + "/file-over-dir"), "file");

    auto Run = Copy(LoginPath("dir-over-file"), SecondUri(SecondLogin), false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Conflict;
    ASSERT_TRUE(Run->NextConflict(Conflict));
    ASSERT_TRUE(Run->Job->ResolveConflict(Action::Merge, ""));
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_EQ(ReadFile(SecondLogin + "/dir-over-file/inner"), "inner");
}

TEST_F(remote_copy, MoveKeepsWhatWasSkippedAndIdenticalFilesStay)
{
    const std::string Tree = LoginPath("tree");
    fs::create_directories(Tree + "/sub");
    WriteFile(Tree + "/moved", "moved");
    WriteFile(Tree + "/sub/kept", "kept");
    WriteFile(Tree + "/sub/same", "same");
    fs::create_directories(SecondLogin + "/tree/sub");
    WriteFile(SecondLogin + "/tree/sub/kept", "already there");
    WriteFile(SecondLogin + "/tree/sub/same", "same");
    auto Run = Copy(Tree, SecondUri(SecondLogin), true, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Conflict;
    for (int Question = 0; Question < 4 && Run->NextConflict(Conflict); ++Question) {
        const std::string Name = fs::path(Conflict.DestinationPath).filename().string();
        const Action Answer = Name == "kept"   ? Action::Skip
                              : Name == "same" ? Action::CompareByContent
                                               : Action::Merge;
        ASSERT_TRUE(Run->Job->ResolveConflict(Answer, ""));
    }
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_EQ(Run->Status(), "Moved 1 item(s).");
    EXPECT_EQ(ReadFile(SecondLogin + "/tree/moved"), "moved");
    EXPECT_FALSE(fs::exists(Tree + "/moved"));
    EXPECT_EQ(ReadFile(Tree + "/sub/kept"), "kept");
    EXPECT_EQ(ReadFile(SecondLogin + "/tree/sub/kept"), "already there");
    EXPECT_EQ(ReadFile(Tree + "/sub/same"), "same");
    EXPECT_EQ(Run->Job->ItemsDone.load(), Run->Job->ItemsTotal.load());
}

// A destination that is not there yet is read as a local copy or move reads one: for one item
// its new name (in an existing folder, or in folders made for it), for several items or one
// typed with a closing "/" the folder they go into. The job took the server's "no such file"
// for the destination as a failure.
TEST_F(remote_copy, ADestinationNotThereYetNamesTheItemOrIsMadeForSeveral)
{
    fs::create_directories(LoginPath("sub dir"));
    fs::create_directories(SecondLogin + "/there");
    struct Case
    {
        const char* Label;
        std::vector<std::string> Sources; // below the login folder; "d/" a folder of two files
        std::string Target;
        bool bMove;
        std::vector<std::string> Arrived; // one per source
    };
    const std::string Big = Bytes(300 * 1000, 4);
    const Case Cases[] = {
        {"move, same folder", {"a first.txt"}, Encoded(LoginPath("renamed #1.txt")), true, {LoginPath("renamed #1.txt")}},
        {"move a folder", {"d/"}, Encoded(LoginPath("sub renamed")), true, {LoginPath("sub renamed")}},
        {"move into a subfolder", {"two.txt"}, Encoded(LoginPath("sub dir/moved %20 two.txt")), true,
         {LoginPath("sub dir/moved %20 two.txt")}},
        {"copy, letters beyond ASCII", {"caf\xc3\xa9.txt"}, Encoded(LoginPath("\xc3\xbc 100%.txt")), false,
         {LoginPath("\xc3\xbc 100%.txt")}},
        {"move to another server", {"far.txt"}, Encoded(SecondLogin + "/there/far #2.txt", Second.Port()), true,
         {SecondLogin + "/there/far #2.txt"}},
        {"folders made for one", {"deep.txt"}, Encoded(LoginPath("made/for it/deep moved.txt")), true,
         {LoginPath("made/for it/deep moved.txt")}},
        {"several into a new folder", {"s1", "s2/"}, Encoded(LoginPath("new folder")), true,
         {LoginPath("new folder/s1"), LoginPath("new folder/s2")}},
        {"one written as a folder", {"slash.txt"}, Encoded(LoginPath("as folder")) + "/", false,
         {LoginPath("as folder/slash.txt")}},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Label);
        std::vector<DIVazaduvudOperationEntry> Entries;
        std::vector<std::string> Paths;
        for (const std::string& Source : Each.Sources) {
            const bool bFolder = Source.back() == '/';
            const std::string Path = LoginPath(bFolder ? Source.substr(0, Source.size() - 1) : Source);
            if (bFolder) {
                fs::create_directories(Path + "/inner");
                WriteFile(Path + "/inner/big", Big);
                WriteFile(Path + "/top", "top");
            } else {
                WriteFile(Path, "bytes of " + Source);
            }
            Entries.push_back(On(Encoded(Path), Path));
            Paths.push_back(Path);
        }
        JobRun Run(Entries, Each.Target, Each.bMove, DIVazaduvudTransferConflictPolicy::Ask);
        ASSERT_TRUE(Run.Finish());
        ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
        for (std::size_t i = 0; i < Paths.size(); ++i) {
            if (Each.Sources[i].back() == '/') {
                EXPECT_TRUE(ReadFile(Each.Arrived[i] + "/inner/big") == Big) << Each.Arrived[i];
                EXPECT_EQ(ReadFile(Each.Arrived[i] + "/top"), "top");
            } else {
                EXPECT_EQ(ReadFile(Each.Arrived[i]), "bytes of " + Each.Sources[i]);
            }
            EXPECT_EQ(fs::exists(Paths[i]), !Each.bMove) << Paths[i];
        }
    }
    EXPECT_TRUE(Leftovers(Login()).empty());
    EXPECT_TRUE(Leftovers(SecondLogin).empty());
}

// An upload to a name not there yet is that name.
TEST_F(remote_copy, AnUploadToANameNotThereYetIsThatName)
{
    WriteFile(Local / "up.txt", "up");
    fs::create_directories(LoginPath("sub dir"));
    JobRun Run({{"up.txt", Local / "up.txt", false}}, Encoded(LoginPath("sub dir/up \xc3\xa9 #3.txt")), true,
               DIVazaduvudTransferConflictPolicy::Ask);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_EQ(ReadFile(LoginPath("sub dir/up \xc3\xa9 #3.txt")), "up");
    EXPECT_FALSE(fs::exists(Local / "up.txt"));
}

// What is there keeps its answers: a file of another name refuses, a file below a file
// refuses, and the same name in the folder asks.
TEST_F(remote_copy, ADestinationThatIsThereKeepsItsAnswers)
{
    WriteFile(LoginPath("mine.txt"), "mine");
    WriteFile(LoginPath("other.txt"), "other");
    fs::create_directories(LoginPath("sub"));
    WriteFile(LoginPath("sub/mine.txt"), "kept");
    for (const std::string& Target : {LoginPath("other.txt"), LoginPath("other.txt/new.txt")}) {
        SCOPED_TRACE(Target);
        auto Run = Copy(LoginPath("mine.txt"), Encoded(Target), true, DIVazaduvudTransferConflictPolicy::Ask);
        ASSERT_TRUE(Run->Finish());
        EXPECT_EQ(Run->Status(), "See divazaduvud.log for full details. SFTP destination is not a directory.");
    }
    auto Run = Copy(LoginPath("mine.txt"), Encoded(LoginPath("sub")), true, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Conflict;
    ASSERT_TRUE(Run->NextConflict(Conflict));
    EXPECT_EQ(Conflict.DestinationPath, LoginPath("sub/mine.txt"));
    ASSERT_TRUE(Run->Job->ResolveConflict(Action::Skip, ""));
    ASSERT_TRUE(Run->Finish());
    EXPECT_EQ(ReadFile(LoginPath("mine.txt")), "mine");
    EXPECT_EQ(ReadFile(LoginPath("other.txt")), "other");
    EXPECT_EQ(ReadFile(LoginPath("sub/mine.txt")), "kept");
}

TEST_F(remote_copy, DirectoryIntoItselfAndLinkLoopsAreRefused)
{
    const std::string Tree = LoginPath("tree");
    fs::create_directories(Tree + "/sub");
    WriteFile(Tree + "/file", "file");
    auto Into = Copy(Tree, Uri(Tree + "/sub"));
    ASSERT_TRUE(Into->Finish());
    EXPECT_FALSE(Into->Job->Succeeded);
    EXPECT_NE(Into->Status().find("Cannot copy a remote directory into itself: " + Tree), std::string::npos)
        << Into->Status();
    EXPECT_FALSE(fs::exists(Tree + "/sub/tree"));

    const std::string Looped = LoginPath("looped");
    fs::create_directories(Looped + "/inner");
    fs::create_symlink("..", Looped + "/inner/up");
    auto Loop = Copy(Looped, SecondUri(SecondLogin));
    ASSERT_TRUE(Loop->Finish());
    EXPECT_FALSE(Loop->Job->Succeeded);
    EXPECT_TRUE(std::regex_search(Loop->Status(), std::regex("Symbolic link loop at '[^']+'\\.")))
        << Loop->Status();
}

namespace {

class remote_copy_scripted : public TransferTest
{
protected:
    void Serve() { Scripted.Serve(Sandbox.User()); }
    ScriptedDestination Scripted;
    tarvik_test::ScriptedSftpServer& Server = Scripted.Server;
    const std::string& Root = Scripted.Root;
    std::string ServedUri() const { return Scripted.RootUri; }
};

} // namespace

// Writes larger than one packet are acknowledged piece by piece, so the library hands back
// short counts; the rest goes out in further calls.
TEST_F(remote_copy_scripted, WritesAcceptedInPartsStillGiveTheWholeFile)
{
    tarvik_test::ScopedEnv LargeBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "960"};
    Server.WriteDelayMs = 2;
    Serve();
    WriteFile(LoginPath("file"), Bytes(4 * 1000 * 1000, 29));
    JobRun Run({{"file", Uri(LoginPath("file")), false}}, ServedUri(), false,
               DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_TRUE(ReadFile(Root + "/file") == ReadFile(LoginPath("file")));
    std::smatch Match;
    const std::string Log = LogText();
    ASSERT_TRUE(std::regex_search(Log, Match,
                                  std::regex("event=sftp_transfer_end direction=remote_to_remote .* short_calls=(\\d+)")));
    EXPECT_GT(std::stoul(Match[1]), 0u);
}

TEST_F(remote_copy_scripted, RefusedExclusiveOpensFailAfterEightAttempts)
{
    Server.RefuseExclusiveOpen = true;
    Serve();
    WriteFile(LoginPath("file"), "data");
    WriteFile(Root + "/file", "old");
    JobRun Run({{"file", Uri(LoginPath("file")), false}}, ServedUri(), false,
               DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    EXPECT_FALSE(Run.Job->Succeeded);
    EXPECT_NE(Run.Status().find("Could not open remote destination: SFTP error 3"), std::string::npos)
        << Run.Status();
    EXPECT_EQ(ReadFile(Root + "/file"), "old");
}
