// The start script: its exact text, owner-only in a private folder; script folders that are
// links, open to others or somebody else's are not used; values that could add a key are
// refused; the script goes once its engine is reaped, the private folder at exit when empty.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "spring/enginelauncher.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::TempDir;

namespace {

// The baseline that the writer accepts, so a test that changes one field knows what caused a
// refusal. The port and password appear again as literals in the expected script text and in the
// launch message check; change them together.
springlobby::BattleInfo ScriptTestBattle()
{
    springlobby::BattleInfo Battle;
    Battle.Ip = "192.0.2.7";
    Battle.Port = 8452;
    Battle.ScriptPassword = "c0ffee12";
    Battle.EngineVersion = "105.0";
    return Battle;
}

springlobby::Settings ScriptTestSettings(const fs::path& ScriptDir)
{
    springlobby::Settings S;
    S.Username = "alice";
    S.ScriptDirectory = ScriptDir;
    return S;
}

// Uses lstat, so a link would report its own mode and not its target's. The mask keeps the setuid,
// setgid and sticky bits, so comparing with 0600 rules those out too. If lstat fails the test is
// marked failed and 0 is returned.
mode_t ScriptTestMode(const fs::path& Path)
{
    struct stat Info{};
    EXPECT_EQ(lstat(Path.c_str(), &Info), 0) << Path;
    return Info.st_mode & 07777;
}

} // namespace

TEST(content_script, ExactTextOwnerOnlyInAPrivateFolder)
{
    TempDir Dir;
    const fs::path ScriptDir = Dir / "scripts"; // missing: made 0700
    // Starts non-empty so that the check below proves a successful write clears it.
    std::string Error = "stale";
    const fs::path Script = springlobby::ScriptTxtWriter().WriteScript(ScriptTestBattle(), ScriptTestSettings(ScriptDir), Error);
    ASSERT_EQ(Script, ScriptDir / "script.txt") << Error;
    EXPECT_EQ(Error, "");
    EXPECT_EQ(tarvik_test::ReadFile(Script.string()),
              "[GAME]\n{\n\tHostIP=192.0.2.7;\n\tHostPort=8452;\n\tIsHost=0;\n\tMyPlayerName=alice;\n\tMyPasswd=c0ffee12;\n}\n");
    EXPECT_EQ(ScriptTestMode(Script), 0600u);
    EXPECT_EQ(ScriptTestMode(ScriptDir), 0700u);
    // A second write replaces the first, leaving no temporary file beside it.
    springlobby::BattleInfo Other = ScriptTestBattle();
    Other.Port = 9000;
    ASSERT_EQ(springlobby::ScriptTxtWriter().WriteScript(Other, ScriptTestSettings(ScriptDir), Error), Script);
    EXPECT_NE(tarvik_test::ReadFile(Script.string()).find("HostPort=9000;"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(ScriptDir), fs::directory_iterator()), 1);
}

TEST(content_script, AFolderThatIsNotPrivateIsNotUsed)
{
    TempDir Dir;
    fs::create_directory(Dir / "private");
    chmod((Dir / "private").c_str(), 0700);
    // The target would be acceptable by itself, so being a link is the one thing that can rule
    // this folder out.
    fs::create_directory_symlink(Dir / "private", Dir / "link");
    fs::create_directory(Dir / "group");
    chmod((Dir / "group").c_str(), 0770);
    fs::create_directory(Dir / "others");
    chmod((Dir / "others").c_str(), 0705);
    fs::create_directory(Dir / "nobody");
    chmod((Dir / "nobody").c_str(), 0700);
    // Giving a folder to another user takes root. Without that, "nobody" stays the caller's own
    // 0700 folder, which is a usable one, so its round is skipped.
    const bool bRoot = geteuid() == 0;
    if (bRoot)
        ASSERT_EQ(chown((Dir / "nobody").c_str(), 65534, 65534), 0);
    tarvik_test::WriteFile(Dir / "file", "x");

    for (const std::string Name : {"link", "group", "others", "nobody", "file"}) {
        if (Name == "nobody" && !bRoot)
            continue;
        std::string Error;
        const fs::path Script =
            springlobby::ScriptTxtWriter().WriteScript(ScriptTestBattle(), ScriptTestSettings(Dir / Name), Error);
        // An unusable folder is not an error: the writer falls back to another folder and still
        // returns a script.
        ASSERT_FALSE(Script.empty()) << Name << ": " << Error;
        EXPECT_NE(Script.parent_path(), fs::path(Dir / Name)) << Name;
        // Resolving links catches a script written through "link", whose parent path is spelled
        // differently from "private".
        EXPECT_NE(fs::weakly_canonical(Script.parent_path()), fs::weakly_canonical(Dir / "private")) << Name;
        EXPECT_EQ(ScriptTestMode(Script), 0600u);
        EXPECT_EQ(ScriptTestMode(Script.parent_path()) & 077, 0u) << Name;
        // The last test shows that the private folder goes at exit only when empty, so a script
        // left here could keep it on disk.
        springlobby::ScriptTxtWriter::RemoveScript(Script);
    }
    EXPECT_FALSE(fs::exists(Dir / "private/script.txt"));
}

TEST(content_script, ValuesThatCouldAddAKeyAreRefused)
{
    struct Row
    {
        std::string Ip;
        int Port;
        std::string Name;
        std::string Password;
    };
    // Each row spoils one value and leaves the rest acceptable. The name "a;IsHost=1" would
    // otherwise be written as "MyPlayerName=a;IsHost=1;", a second IsHost key. Ports 0, -1 and
    // 65536 lie just outside 1 to 65535.
    const std::vector<Row> Rows = {
        {"lobby.example.org", 8452, "alice", "pw"}, {"", 8452, "alice", "pw"},
        {"1.2.3.4;IsHost=1", 8452, "alice", "pw"},  {"1.2.3.4", 0, "alice", "pw"},
        {"1.2.3.4", 65536, "alice", "pw"},          {"1.2.3.4", -1, "alice", "pw"},
        {"1.2.3.4", 8452, "a;IsHost=1", "pw"},      {"1.2.3.4", 8452, "a{", "pw"},
        {"1.2.3.4", 8452, "a}", "pw"},              {"1.2.3.4", 8452, "a=b", "pw"},
        {"1.2.3.4", 8452, "a\nb", "pw"},            {"1.2.3.4", 8452, "", "pw"},
        {"1.2.3.4", 8452, "alice", "p;w"},          {"1.2.3.4", 8452, "alice", std::string("p\x01w", 3)},
        {"1.2.3.4", 8452, "alice", "p}w"},
    };
    TempDir Dir;
    for (const Row& R : Rows) {
        springlobby::BattleInfo Battle = ScriptTestBattle();
        Battle.Ip = R.Ip;
        Battle.Port = R.Port;
        Battle.ScriptPassword = R.Password;
        springlobby::Settings S = ScriptTestSettings(Dir / "s");
        S.Username = R.Name;
        std::string Error;
        EXPECT_TRUE(springlobby::ScriptTxtWriter().WriteScript(Battle, S, Error).empty()) << R.Ip << R.Name;
        EXPECT_FALSE(Error.empty());
        // The message must not reveal the password. Keep the passwords in the rows non-empty:
        // find("") returns 0, which would fail this check.
        EXPECT_EQ(Error.find(R.Password), std::string::npos) << Error;
    }
    // All rows share this folder, so one check covers them. It has to come before the IPv6 write
    // below, which does succeed.
    EXPECT_FALSE(fs::exists(Dir / "s/script.txt"));
    springlobby::BattleInfo Six = ScriptTestBattle();
    Six.Ip = "2001:db8::1";
    std::string Error;
    EXPECT_FALSE(springlobby::ScriptTxtWriter().WriteScript(Six, ScriptTestSettings(Dir / "s"), Error).empty()) << Error;
}

TEST(content_script, TheScriptGoesOnceItsEngineIsReaped)
{
    TempDir Dir;
    std::string Error;
    springlobby::Settings S = ScriptTestSettings(Dir / "s");
    S.EngineExecutable = tarvik_test::BuildPath("fake_engine");
    const fs::path Script = springlobby::ScriptTxtWriter().WriteScript(ScriptTestBattle(), S, Error);
    ASSERT_FALSE(Script.empty()) << Error;
    tarvik_test::ScopedEnv Mode("FAKE_ENGINE_MODE", "exit:0");
    const springlobby::LaunchResult Launched = springlobby::EngineLauncher().Launch(ScriptTestBattle(), {}, S, Script);
    ASSERT_TRUE(Launched.Success) << Launched.Message;
    EXPECT_EQ(Launched.Message.find("c0ffee12"), std::string::npos);
    int Status = 0;
    // The engine is this process's child, so the test reaps it itself. The script is removed only
    // afterwards, when the engine can no longer be reading it.
    ASSERT_EQ(waitpid(Launched.Pid, &Status, 0), Launched.Pid);
    springlobby::ScriptTxtWriter::RemoveScript(Script);
    EXPECT_FALSE(fs::exists(Script));
    EXPECT_TRUE(fs::is_directory(Dir / "s"));
}

TEST(content_script, ThePrivateFolderGoesAtExitOnlyWhenEmpty)
{
    // The default script folder (the settings' per-process one) and the fallback for a
    // folder that is open to others, each with and without a file left behind.
    for (const int Case : {0, 1, 2, 3}) {
        // Odd cases leave the file and cases 2 and 3 use the default folder, so case 3 does both.
        const bool bLeaveFile = Case % 2 == 1;
        const bool bDefaultFolder = Case >= 2;
        TempDir Dir;
        fs::create_directory(Dir / "open");
        chmod((Dir / "open").c_str(), 0777);
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        // The folder is cleaned up when its process exits, so a child does the writing and exiting
        // while the parent stays to look at the result.
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            close(Pipe[0]);
            std::string Error;
            // The defaults are loaded after the fork, so the per-process folder belongs to the
            // child.
            const fs::path Wanted =
                bDefaultFolder ? springlobby::Settings::LoadDefaults().ScriptDirectory : fs::path(Dir / "open");
            const fs::path Script =
                springlobby::ScriptTxtWriter().WriteScript(ScriptTestBattle(), ScriptTestSettings(Wanted), Error);
            if (Script.empty() || (bDefaultFolder && Script.parent_path() != Wanted))
                _exit(3);
            const std::string Folder = Script.parent_path().string() + "\n";
            if (write(Pipe[1], Folder.data(), Folder.size()) < 0)
                _exit(2);
            if (!bLeaveFile)
                springlobby::ScriptTxtWriter::RemoveScript(Script);
            // Unlike _exit, this runs the exit handlers. It does not destroy local objects, so the
            // child's copy of Dir leaves the parent's temporary folder alone.
            std::exit(0); // the exit handlers run
        }
        // While the parent holds its own write end open, the read loop below would never see end
        // of file and would hang.
        close(Pipe[1]);
        std::string Folder;
        char Buffer[512];
        for (ssize_t Got; (Got = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
            Folder.append(Buffer, static_cast<std::size_t>(Got));
        close(Pipe[0]);
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Case;
        ASSERT_FALSE(Folder.size() <= 1);
        Folder.pop_back();
        EXPECT_EQ(fs::exists(Folder), bLeaveFile) << Case << " " << Folder;
        if (bLeaveFile) {
            EXPECT_EQ(ScriptTestMode(Folder), 0700u);
            // The child is gone and left this folder behind on purpose, so the test has to delete
            // it.
            fs::remove_all(Folder);
        }
    }
}
