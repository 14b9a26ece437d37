// The Commander reaches an SFTP server as a person does: tarvik_desktop on a private Xvfb
// with a sandboxed HOME and the tree's sshd on loopback, driven with xdotool only. F11 opens
// the connect prompt; an unknown host key is asked about and, refused, records and registers
// nothing; a login that fails says why; with the key in place the active pane lists the
// server's folder and F5 copies a file down and another up, byte for byte; a server whose
// key changed is refused. The password typed never reaches a log or a saved file. On the
// server's pane F7, F2, F8 and Shift+F8 are done by the server and leave the local disk alone.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "poll_until.h"
#include "sftp_peers.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik_test::PollUntil;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;

const char kPassword[] = "Wrong-Secret-4711";

std::string AccountName()
{
    const passwd* Entry = ::getpwuid(::getuid());
    return Entry ? Entry->pw_name : "";
}

std::string Bytes(int Seed, int Count)
{
    std::string Text;
    for (int i = 0; i < Count; ++i)
        Text.push_back(char((i * Seed + i / 7) % 251));
    return Text;
}

// What ssh-keygen -l says of the server's key: "SHA256:...".
std::string KeygenFingerprint(const std::string& PublicKey, const std::string& Dir)
{
    const std::string File = Dir + "/host.pub";
    std::ofstream(File) << PublicKey << "\n";
    std::string Output;
    if (!tarvik_test::RunProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", File}, &Output))
        return "";
    const size_t Start = Output.find("SHA256:");
    return Start == std::string::npos ? "" : Output.substr(Start, Output.find(' ', Start) - Start);
}

bool FileContains(const fs::path& Path, const std::string& Needle)
{
    return ReadFile(Path.string()).find(Needle) != std::string::npos;
}

class sftp_connect_e2e : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText();
        ASSERT_FALSE(User.empty());
        std::string Error;
        ASSERT_TRUE(Sshd.Start(Error)) << Error;
        fs::create_directories(Dir / "a");
        Login = fs::canonical(Sshd.LoginDirectory()).string();
        std::ofstream(Login + "/r.bin", std::ios::binary) << Bytes(13, 150000);
        std::ofstream(Dir / "l.bin", std::ios::binary) << Bytes(29, 120000);
    }
    // Keys one after the other, with time for a frame between them.
    bool Keys(const tarvik_test::DesktopWindow& Window, const std::vector<std::string>& Names) const
    {
        std::string Command;
        for (const std::string& Name : Names)
            Command += " sleep 0.4 key --clearmodifiers " + Name;
        return Window.Xdotool(Command + " sleep 0.4");
    }
    bool Status(const std::string& Text, std::chrono::milliseconds Limit = 60s) const
    {
        return Desktop->WaitFor("Commander: " + Text, Limit);
    }
    std::string Log() const { return ReadFile(Sandbox / "desktop.log"); }
    // The client key in the sandbox's ~/.ssh and the server's host key known.
    void KnowKeyAndHost()
    {
        fs::create_directories(Home + "/.ssh");
        fs::copy_file(Sshd.ClientKey(), Home + "/.ssh/id_ed25519");
        fs::copy_file(Sshd.ClientKey() + ".pub", Home + "/.ssh/id_ed25519.pub");
        fs::permissions(Home + "/.ssh/id_ed25519", fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(Home + "/.ssh/known_hosts")
            << "[127.0.0.1]:" << Sshd.Port() << " " << Sshd.HostPublicKey("ed25519") << "\n";
    }
    // The names in a folder, sorted.
    static std::vector<std::string> Listing(const fs::path& Where)
    {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(Where))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    TempDir Dir{"commander-sftp"};
    tarvik_test::DesktopSandbox Box{"commander-sftp-home", tarvik_test::BuildPath("artifacts")};
    const TempDir& Sandbox = Box.Dir;
    const std::string Home = Sandbox / "home";
    const std::string User = AccountName();
    // The account's own agent and name never reach the program; its verbose log stays here.
    tarvik_test::ScopedEnv NoAgent{"SSH_AUTH_SOCK", std::nullopt};
    tarvik_test::ScopedEnv UserVariable{"USER", User};
    tarvik_test::ScopedEnv LogVariable{"TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox / "sftp.log"};
    tarvik_test::SshdFixture Sshd;
    std::string Login;
    std::optional<tarvik_test::DesktopRun> Desktop;
};

TEST_F(sftp_connect_e2e, F11ConnectsAsksForUnknownKeysAndCopiesBothWays)
{
    Desktop.emplace(tarvik_test::BuildPath("desktop"), Sandbox / "desktop.log",
                    tarvik_test::WindowsArgs("Commander", 1600, 1000, {"--project-root", Dir / "a"}));
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Sandbox);
    ASSERT_TRUE(Window.Ok()) << Log();
    std::this_thread::sleep_for(500ms);
    const std::string KnownHosts = Home + "/.ssh/known_hosts";
    const std::string Port = std::to_string(Sshd.Port());
    const std::string Place = User + "@127.0.0.1:" + Login; // as status lines name it

    // The prompt starts with "sftp://<user>@", selected: the location typed without scheme and
    // user replaces it; a password typed, Return.
    ASSERT_TRUE(Keys(Window, {"F11"}));
    ASSERT_TRUE(Window.Type("127.0.0.1:" + Port + Login));
    ASSERT_TRUE(Keys(Window, {"Tab"}));
    ASSERT_TRUE(Window.Type(kPassword));
    if (Window.TryShot("prompt"))
        Window.KeepPng("prompt", "commander_sftp_prompt");
    ASSERT_TRUE(Keys(Window, {"Return"}));
    const std::string Fingerprint = KeygenFingerprint(Sshd.HostPublicKey("ed25519"), Sandbox.Path());
    ASSERT_FALSE(Fingerprint.empty());
    ASSERT_TRUE(Status("Unknown host key for 127.0.0.1.")) << Log();
    EXPECT_TRUE(Desktop->WaitFor("Commander: host key of 127.0.0.1:" + Port + " is ssh-ed25519 " + Fingerprint))
        << Log();
    if (Window.TryShot("hostkey"))
        Window.KeepPng("hostkey", "commander_sftp_hostkey");

    // Refused: nothing recorded, nothing registered.
    ASSERT_TRUE(Keys(Window, {"Escape"}));
    ASSERT_TRUE(Status("Host key not trusted; nothing was connected.")) << Log();
    EXPECT_FALSE(fs::exists(KnownHosts));
    EXPECT_FALSE(FileContains(Sandbox / "sftp.log", "session_open_success"));

    // Trusted, but the login fails (no key, a wrong password): the login's reason.
    ASSERT_TRUE(Keys(Window, {"F11", "Tab"}));
    ASSERT_TRUE(Window.Type(kPassword));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Desktop->WaitForMore("Commander: Unknown host key for 127.0.0.1", 1)) << Log();
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("SSH authentication failed. Supply a password or use an SSH agent with an unlocked key."))
        << Log();
    EXPECT_TRUE(FileContains(KnownHosts, "[127.0.0.1]:" + Port));

    // With the key in place: connected, and the active (left) pane lists the server's folder.
    fs::create_directories(Home + "/.ssh");
    fs::copy_file(Sshd.ClientKey(), Home + "/.ssh/id_ed25519");
    fs::copy_file(Sshd.ClientKey() + ".pub", Home + "/.ssh/id_ed25519.pub");
    fs::permissions(Home + "/.ssh/id_ed25519", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Keys(Window, {"F11", "Return"}));
    ASSERT_TRUE(Status("Connected: SSH " + User + "@127.0.0.1 at " + Place)) << Log();
    std::this_thread::sleep_for(500ms);
    if (Window.TryShot("connected"))
        Window.KeepPng("connected", "commander_sftp_connected");

    // Rows "..", "r.bin": the file down into the right pane's folder.
    ASSERT_TRUE(Keys(Window, {"Down", "F5", "Return"}));
    ASSERT_TRUE(PollUntil([&] {
        return fs::exists(Dir / "r.bin") && ReadFile(Dir / "r.bin") == ReadFile(Login + "/r.bin");
    }))
        << Log();

    // Rows "..", "a", "l.bin", "r.bin" on the right: l.bin up into the server's folder.
    ASSERT_TRUE(Keys(Window, {"Tab", "Down", "Down", "F5", "Return"}));
    ASSERT_TRUE(PollUntil([&] {
        return fs::exists(Login + "/l.bin") && ReadFile(Login + "/l.bin") == ReadFile(Dir / "l.bin");
    })) << Log();

    // The same server with a new key: refused with the layer's text.
    std::string Error;
    ASSERT_TRUE(Sshd.RestartWithNewHostKey(Error)) << Error;
    ASSERT_TRUE(Keys(Window, {"F11", "Return"}));
    ASSERT_TRUE(Status("SSH host key mismatch for 127.0.0.1. Check ~/.ssh/known_hosts.")) << Log();

    EXPECT_EQ(Desktop->Stop(), 0);
    // The password is in no log and no saved file.
    for (const auto& Entry : fs::recursive_directory_iterator(Sandbox.Path())) {
        if (Entry.is_regular_file()) {
            EXPECT_FALSE(FileContains(Entry.path(), kPassword)) << Entry.path();
        }
    }
}

// With the key and the host known, the pane on the server takes the file actions a local one
// has, and the server does them: they once made "sftp:/..." folders below the working folder,
// reported deletes that never happened and failed renames for a missing local file.
TEST_F(sftp_connect_e2e, FileActionsOnTheServersPaneAreDoneByTheServer)
{
    const std::string Port = std::to_string(Sshd.Port());
    KnowKeyAndHost();
    fs::remove(Login + "/r.bin");
    std::ofstream(Login + "/remote_file_1.txt") << "one";
    std::ofstream(Login + "/victim.txt") << "v";
    fs::create_directories(Login + "/tree/inner");
    std::ofstream(Login + "/tree/inner/leaf.txt") << "leaf";
    const std::vector<std::string> WorkBefore = Listing(fs::current_path());
    const std::vector<std::string> RootBefore = Listing(Dir / "a");

    Desktop.emplace(tarvik_test::BuildPath("desktop"), Sandbox / "desktop.log",
                    tarvik_test::WindowsArgs("Commander", 1280, 800, {"--project-root", Dir / "a"}));
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Sandbox);
    ASSERT_TRUE(Window.Ok()) << Log();
    std::this_thread::sleep_for(500ms);
    const std::string Place = User + "@127.0.0.1:" + Login; // as status lines name it
    ASSERT_TRUE(Keys(Window, {"F11"}));
    ASSERT_TRUE(Window.Type("127.0.0.1:" + Port + Login));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Connected: SSH " + User + "@127.0.0.1 at " + Place)) << Log();
    std::this_thread::sleep_for(500ms);

    // Rows "..", "tree", "remote_file_1.txt", "victim.txt". F7 suggests ".../new-directory",
    // selected: what is typed replaces it, and the server makes it.
    ASSERT_TRUE(Keys(Window, {"F7"}));
    ASSERT_TRUE(Window.Type("maderemote"));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Created directory: " + Place + "/maderemote")) << Log();
    EXPECT_TRUE(fs::is_directory(Login + "/maderemote"));

    // The cursor on the new folder; two rows down is remote_file_1.txt. F2 keeps ".txt".
    ASSERT_TRUE(Keys(Window, {"Down", "Down", "F2"}));
    ASSERT_TRUE(Window.Type("renamed"));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Renamed to: " + Place + "/renamed.txt")) << Log();
    EXPECT_TRUE(fs::exists(Login + "/renamed.txt"));
    EXPECT_FALSE(fs::exists(Login + "/remote_file_1.txt"));

    // F8 on victim.txt: the server has no trash, the question offers the permanent delete.
    ASSERT_TRUE(Keys(Window, {"Down", "F8"}));
    if (Window.TryShot("remote_delete"))
        Window.KeepPng("remote_delete", "commander_sftp_remote_delete");
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Deleted 1 item(s).")) << Log();
    EXPECT_FALSE(fs::exists(Login + "/victim.txt"));
    EXPECT_FALSE(fs::exists(Home + "/.local/share/Trash/files/victim.txt"));

    // The cursor back on the first row, "..": two down is the tree. Shift+F8 deletes it whole.
    ASSERT_TRUE(Keys(Window, {"Down", "Down", "shift+F8", "Return"}));
    ASSERT_TRUE(Desktop->WaitForMore("Commander: Deleted 1 item(s).", 1)) << Log();
    EXPECT_FALSE(fs::exists(Login + "/tree"));
    EXPECT_TRUE(fs::exists(Login + "/renamed.txt"));
    if (Window.TryShot("remote_after"))
        Window.KeepPng("remote_after", "commander_sftp_remote_after");

    EXPECT_EQ(Desktop->Stop(), 0);
    // Nothing of it landed on the local disk.
    EXPECT_EQ(Listing(fs::current_path()), WorkBefore);
    EXPECT_EQ(Listing(Dir / "a"), RootBefore);
    EXPECT_FALSE(fs::exists(Sandbox / "sftp:"));
}

// Names that a location holds encoded travel as themselves: F5 from the server's pane makes a
// local file of the same name and bytes and nothing else, F6 the same and empties the server,
// F2 with the suggestion's extension changed renames to the name as it reads, F7 makes a typed
// "%20" as typed, and no status line shows an encoding. They once made folders named by the
// encoding ("Copied items successfully."), a move left the file only inside one, and F2 and F7
// sent the encoding to the server. The first F11 takes a location typed whole.
TEST_F(sftp_connect_e2e, NamesThatNeedEncodingTravelAsThemselves)
{
    const std::string Port = std::to_string(Sshd.Port());
    KnowKeyAndHost();
    fs::remove(Login + "/r.bin");
    // In the order the pane sorts them.
    std::vector<std::string> Names = {" lead", "end space ", "hash#1.txt", "lit%20name.txt", "pct 100%.txt", "q?.txt",
                                      "remote file \xC3\x9Cn\xC3\xAF \xE2\x9C\x93.txt"};
    for (std::size_t i = 0; i < Names.size(); ++i)
        std::ofstream(Login + "/" + Names[i], std::ios::binary) << Bytes(int(i) + 3, 4000 + int(i) * 777);
    const std::vector<std::string> LocalBefore = Listing(Dir.Path());

    Desktop.emplace(tarvik_test::BuildPath("desktop"), Sandbox / "desktop.log",
                    tarvik_test::WindowsArgs("Commander", 1280, 800, {"--project-root", Dir / "a"}));
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Sandbox);
    ASSERT_TRUE(Window.Ok()) << Log();
    std::this_thread::sleep_for(500ms);
    const std::string Place = User + "@127.0.0.1:" + Login;
    // The first F11: the location typed whole, scheme and user included, replaces the prefill.
    ASSERT_TRUE(Keys(Window, {"F11"}));
    ASSERT_TRUE(Window.Type("sftp://" + User + "@127.0.0.1:" + Port + Login));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Connected: SSH " + User + "@127.0.0.1 at " + Place)) << Log();
    std::this_thread::sleep_for(500ms);

    // F5 on each file in turn (rows "..", then the names): the suggestion accepted.
    for (std::size_t i = 0; i < Names.size(); ++i) {
        SCOPED_TRACE(Names[i]);
        std::vector<std::string> Steps = {"Home"};
        Steps.insert(Steps.end(), i + 1, "Down");
        Steps.insert(Steps.end(), {"F5", "Return"});
        const std::size_t Before = Desktop->CountInOutput("Commander: Copied items successfully.");
        ASSERT_TRUE(Keys(Window, Steps));
        ASSERT_TRUE(Desktop->WaitForMore("Commander: Copied items successfully.", Before, 60s)) << Log();
        EXPECT_TRUE(fs::is_regular_file(Dir / Names[i]));
        EXPECT_EQ(ReadFile(Dir / Names[i]), ReadFile(Login + "/" + Names[i]));
    }
    std::vector<std::string> Expected = LocalBefore;
    Expected.insert(Expected.end(), Names.begin(), Names.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Listing(Dir.Path()), Expected);
    if (Window.TryShot("names_copied"))
        Window.KeepPng("names_copied", "commander_sftp_names_copied");

    // F2 on the last row: the name without its extension is selected; the extension changed.
    const std::string Renamed = "remote file \xC3\x9Cn\xC3\xAF \xE2\x9C\x93.md";
    ASSERT_TRUE(Keys(Window, {"End", "F2", "End", "BackSpace", "BackSpace", "BackSpace"}));
    ASSERT_TRUE(Window.Type("md"));
    ASSERT_TRUE(Keys(Window, {"Return"}));
    ASSERT_TRUE(Status("Renamed to: " + Place + "/" + Renamed)) << Log();
    EXPECT_TRUE(fs::is_regular_file(Login + "/" + Renamed));
    EXPECT_FALSE(fs::exists(Login + "/" + Names.back()));

    // F6 on the first file each time: it arrives whole under its name, then leaves the server.
    for (std::string& Name : Names)
        fs::remove(Dir / Name);
    Names.back() = Renamed;
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        const std::string Bytes = ReadFile(Login + "/" + Name);
        const std::size_t Before = Desktop->CountInOutput("Commander: Moved items successfully.");
        ASSERT_TRUE(Keys(Window, {"Home", "Down", "F6", "Return"}));
        ASSERT_TRUE(Desktop->WaitForMore("Commander: Moved items successfully.", Before, 60s)) << Log();
        EXPECT_TRUE(fs::is_regular_file(Dir / Name));
        EXPECT_EQ(ReadFile(Dir / Name), Bytes);
        EXPECT_FALSE(fs::exists(Login + "/" + Name));
    }
    Expected = LocalBefore;
    Expected.insert(Expected.end(), Names.begin(), Names.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Listing(Dir.Path()), Expected);
    EXPECT_TRUE(Listing(Login).empty());

    // F7: what is typed over "new-directory" is the name, "%20" and a name's own trailing
    // spaces included.
    for (const auto& [Typed, NotMade] : {std::pair{"dir%20lit", "dir lit"}, std::pair{"made  ", "made"}}) {
        SCOPED_TRACE(Typed);
        ASSERT_TRUE(Keys(Window, {"F7"}));
        ASSERT_TRUE(Window.Type(Typed));
        ASSERT_TRUE(Keys(Window, {"Return"}));
        ASSERT_TRUE(Status("Created directory: " + Place + "/" + Typed)) << Log();
        EXPECT_TRUE(fs::is_directory(Login + "/" + Typed));
        EXPECT_FALSE(fs::exists(Login + "/" + NotMade));
    }
    if (Window.TryShot("names_after"))
        Window.KeepPng("names_after", "commander_sftp_names_after");

    EXPECT_EQ(Desktop->Stop(), 0);
    // No status line names a location encoded.
    std::istringstream Lines(Log());
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.find("Commander: ") == std::string::npos)
            continue;
        for (const char* Encoded : {"sftp://", "%25", "%23", "%3F", "%C3", "%E2"})
            EXPECT_EQ(Line.find(Encoded), std::string::npos) << Line;
    }
}

} // namespace
