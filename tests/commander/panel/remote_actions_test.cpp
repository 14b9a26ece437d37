// The Commander's file actions on a pane that shows a folder of the tree's sshd (key login, the
// host known): F7, F2, F8 and Shift+F8, Ctrl+Space and the free-space line are done by the
// server, with its reasons when it refuses, and nothing of it lands on the local disk. They
// once took the sftp:// text as a local path: F7 made "sftp:/..." below the working directory,
// Shift+F8 reported a delete it never did, F2 and F8 failed with "No such file or directory"
// and the free-space line showed the local disk's figure.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "../sftp/transfer_fixture.h"
#include "panel_env.h"
#include "platform/sdl_compat_keys.h"
#include "sftp_peers.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using M = DIVazaduvudPromptMode;
namespace K = sdl_compat;
constexpr auto Left = DIVazaduvudPanel::PaneLeft;

class remote_actions : public commander_test::PanelTest
{
protected:
    explicit remote_actions(bool bWithoutExtensions = false) : Server(bWithoutExtensions) {}
    void SetUp() override
    {
        PanelTest::SetUp();
        std::string Error;
        ASSERT_TRUE(Server.Start(Error)) << Error;
        Login = fs::canonical(Sshd.LoginDirectory()).string();
        std::ofstream(Login + "/remote file.txt") << "r";
        fs::create_directories(Login + "/tree/inner");
        std::ofstream(Login + "/tree/inner/leaf.bin") << std::string(3000, 'x');
        std::ofstream(Login + "/tree/top.txt") << "12345";
        Host.bVisible = Host.bActive = Host.bHasFocus = true;
        MakeListed();
        Panel->DeleteLightningDurationSec = 0.0;
        Panel->NavigateToPath(Left, Uri(Login), false, DIVazaduvudPanel::DirectoryNavigation::Default);
        ASSERT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login));
        Panel->SetActivePane(Left, true);
        WorkBefore = LocalTree();
    }
    void TearDown() override
    {
        // Nothing of any action landed below the program's working directory.
        EXPECT_EQ(LocalTree(), WorkBefore);
        // A transfer's worker thread is joined.
        if (Panel)
            Panel->ShutdownTransferWorker();
        DIVazaduvudShutdownTransferJobs();
        PanelTest::TearDown();
    }
    static std::vector<std::string> LocalTree()
    {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(fs::current_path()))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    std::string Uri(const std::string& Path) const
    {
        return divazaduvudremote_internal::BuildRemoteUri(Sandbox.User(), "127.0.0.1", Sshd.Port(), Path);
    }
    // The cursor on the row of Name in the left pane.
    void Select(const std::string& Name)
    {
        DIVazaduvudPanel::PaneState& P = Panel->LeftPane;
        P.MarkedPaths.clear();
        for (const DIVazaduvudEntry& E : P.VisibleEntries)
            if (E.Name == Name)
                P.SelectedPath = E.Path;
        Panel->RebuildPaneTable(Left);
        ASSERT_EQ(SelectedRowPath(Left), Uri(Login + "/" + Name)) << Name;
    }
    bool Key(int Sym, bool bShift = false, bool bCtrl = false)
    {
        return Panel->HandleGlobalKey(Sym, bShift, bCtrl, false);
    }
    void Type(const std::string& Text) { ASSERT_TRUE(Panel->pPromptInput->HandleTextInput(Text.c_str())); }
    // Renders frames until the running transfer has ended and been completed.
    bool FinishTransfer()
    {
        for (int i = 0; i < 24000 && Panel->ActiveTransferJob; ++i) {
            Panel->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !Panel->ActiveTransferJob;
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> Names;
        for (const DIVazaduvudEntry& E : Panel->LeftPane.VisibleEntries)
            Names.push_back(E.Name);
        return Names;
    }

    sftp_test::RegisteredSshd Server;
    tarvik_test::SshSandbox& Sandbox = Server.Sandbox;
    tarvik_test::SshdFixture& Sshd = Server.Sshd;
    std::string Login;
    std::vector<std::string> WorkBefore;
};

class remote_actions_without_statvfs : public remote_actions
{
protected:
    remote_actions_without_statvfs() : remote_actions(true) {}
};

TEST_F(remote_actions, NewDirectoriesAreMadeOnTheServerWithTheirParents)
{
    ASSERT_TRUE(Key(K::SDLK_F7));
    ASSERT_EQ(Panel->ActivePrompt, M::MakeDirectory);
    EXPECT_EQ(Panel->pPromptInput->Text, Uri(Login) + "/new-directory");
    Type("made remote/two \"levels\"/caf\xc3\xa9");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    const std::string Made = Login + "/made remote/two \"levels\"/caf\xc3\xa9";
    EXPECT_TRUE(fs::is_directory(Made));
    // The server's place as it reads: no encoding in the status line.
    EXPECT_EQ(Statuses.back(), "Created directory: " + Sandbox.User() + "@127.0.0.1:" + Made);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login)) << "the pane stays, listed again";
    EXPECT_NE(std::find(RowNames().begin(), RowNames().end(), "made remote"), RowNames().end());

    // The same again: an existing directory is no error; a name with a leading dash is a name.
    ASSERT_TRUE(Key(K::SDLK_F7));
    Type("made remote");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back().rfind("Created directory: ", 0), 0u) << Statuses.back();
    ASSERT_TRUE(Key(K::SDLK_F7));
    Type("-dash");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::is_directory(Login + "/-dash"));

    // Over an existing file: the server's reason, nothing made, the prompt closes with it.
    ASSERT_TRUE(Key(K::SDLK_F7));
    Type("remote file.txt/sub");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(), "Remote path component is not a directory: " + Login + "/remote file.txt");
    EXPECT_TRUE(fs::is_regular_file(Login + "/remote file.txt"));
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory) << "what was typed stays for another try";
    Panel->ClosePrompt(true);

    // Another connection, from the server's pane, and a server from a local pane: one line each.
    ASSERT_TRUE(Key(K::SDLK_F7));
    Panel->pPromptInput->SetText("sftp://someone@127.0.0.1:1/x", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(),
              "New directories are made on the active pane's SFTP connection; open the other place in a pane first.");
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory) << "a refusal keeps the prompt";
    Panel->ClosePrompt(true);
    Panel->SetActivePane(DIVazaduvudPanel::PaneRight, true);
    ASSERT_TRUE(Key(K::SDLK_F7));
    Panel->pPromptInput->SetText(Uri(Login) + "/from-local", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(),
              "New directories are made on the active pane's local disk; open the other place in a pane first.");
    EXPECT_FALSE(fs::exists(Login + "/from-local"));
}

TEST_F(remote_actions, RenameStaysOnTheServerAndSaysWhyItRefuses)
{
    Select("remote file.txt");
    ASSERT_TRUE(Key(K::SDLK_F2));
    ASSERT_EQ(Panel->ActivePrompt, M::Rename);
    Type("renamed 'quoted'");
    EXPECT_EQ(Panel->pPromptInput->Text, "renamed 'quoted'.txt");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::exists(Login + "/renamed 'quoted'.txt"));
    EXPECT_FALSE(fs::exists(Login + "/remote file.txt"));
    const std::string Renamed = Uri(Login + "/renamed 'quoted'.txt");
    EXPECT_EQ(Statuses.back(), "Renamed to: " + Sandbox.User() + "@127.0.0.1:" + Login + "/renamed 'quoted'.txt");
    EXPECT_EQ(SelectedRowPath(Left), Renamed);

    // Onto a name that exists: refused, both stay.
    Select("tree");
    ASSERT_TRUE(Key(K::SDLK_F2));
    Panel->pPromptInput->SetText("renamed 'quoted'.txt", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(), "Rename target already exists.");
    EXPECT_TRUE(fs::is_directory(Login + "/tree"));
    EXPECT_EQ(Panel->ActivePrompt, M::Rename);
    // Into another connection or onto the local disk: one line; a name with a leading dash works.
    for (const char* Target : {"sftp://someone@127.0.0.1:1/x", "file:///tmp/x"}) {
        Panel->pPromptInput->SetText(Target, false);
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        EXPECT_EQ(Statuses.back(), "Rename stays on the active pane's SFTP connection; F6 moves items to another place.");
    }
    Panel->pPromptInput->SetText("-tree", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::exists(Login + "/-tree/inner/leaf.bin"));
}

// A name that begins or ends in spaces is made and renamed on the server as typed; the
// prompts' texts were trimmed, so F7 and F2 could make neither.
TEST_F(remote_actions, NamesWithTheirOwnSpacesAreMadeAndRenamedAsTyped)
{
    const std::string Server = Sandbox.User() + "@127.0.0.1:";
    for (const char* Made : {"made  ", " lead", "   "}) {
        SCOPED_TRACE(std::string("F7 [") + Made + "]");
        ASSERT_TRUE(Key(K::SDLK_F7));
        Type(Made); // over the selected "new-directory"
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        EXPECT_EQ(Statuses.back(), "Created directory: " + Server + Login + "/" + Made);
        EXPECT_TRUE(fs::is_directory(Login + "/" + Made));
    }
    EXPECT_FALSE(fs::exists(Login + "/made"));
    EXPECT_FALSE(fs::exists(Login + "/lead"));
    Select("remote file.txt");
    ASSERT_TRUE(Key(K::SDLK_F2));
    Panel->pPromptInput->SetText(" remote file.txt  ", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(), "Renamed to: " + Server + Login + "/ remote file.txt  ");
    EXPECT_TRUE(fs::is_regular_file(Login + "/ remote file.txt  "));
    EXPECT_FALSE(fs::exists(Login + "/remote file.txt"));
}

// F6 down and F5 up with the suggestions accepted: each name that begins or ends in spaces
// (or is only spaces) arrives as itself, a file of the same bytes and nothing else. Trimmed, the
// target "…/end" was taken for a folder, which the job made and filled.
TEST_F(remote_actions, NamesWithTheirOwnSpacesTravelBothWaysAsThemselves)
{
    const std::vector<std::string> Names = {"  ", " lead", "end "};
    for (const std::string& Name : Names)
        std::ofstream(Login + "/" + Name) << "bytes of [" << Name << "]";
    const fs::path Down = Dir / "down";
    fs::create_directories(Down);
    constexpr auto Right = DIVazaduvudPanel::PaneRight;
    Panel->NavigateToPath(Right, Down.string(), false, DIVazaduvudPanel::DirectoryNavigation::Default);
    Panel->SetActivePane(Left, true);
    Panel->RefreshAllPanes();
    const std::string Local = Panel->RightPane.CurrentDirectory;
    for (const std::string& Name : Names) {
        SCOPED_TRACE("F6 down [" + Name + "]");
        Select(Name);
        ASSERT_TRUE(Key(K::SDLK_F6));
        ASSERT_EQ(Panel->pPromptInput->Text, Local + "/" + Name);
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        ASSERT_TRUE(FinishTransfer());
        EXPECT_EQ(Statuses.back(), "Moved items successfully.");
        EXPECT_EQ(tarvik_test::ReadFile(Down / Name), "bytes of [" + Name + "]");
        EXPECT_FALSE(fs::exists(Login + "/" + Name));
    }
    EXPECT_EQ(ListedNames(Down), Names);

    Panel->SetActivePane(Right, true);
    for (const std::string& Name : Names) {
        SCOPED_TRACE("F5 up [" + Name + "]");
        Panel->RightPane.MarkedPaths = {Local + "/" + Name};
        Panel->RebuildPaneTable(Right);
        ASSERT_TRUE(Key(K::SDLK_F5));
        ASSERT_EQ(Panel->pPromptInput->Text, DIVazaduvudRemotePromptLocation(Uri(Login)) + "/" + Name);
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        ASSERT_TRUE(FinishTransfer());
        EXPECT_EQ(Statuses.back(), "Copied items successfully.");
        EXPECT_EQ(tarvik_test::ReadFile(fs::path(Login) / Name), "bytes of [" + Name + "]");
    }
    std::vector<std::string> OnServer = Names;
    OnServer.insert(OnServer.end(), {"remote file.txt", "tree/"});
    std::sort(OnServer.begin(), OnServer.end());
    EXPECT_EQ(ListedNames(Login), OnServer);
}

// F6 on the server's pane to a name that is not there yet moves the entry under that name, in
// its folder, into a folder below or into folders made for it, as on a local pane: the job
// took the typed name for the folder to move into and failed on the server's "no such file".
// Names with a space, "#", "%", a literal "%20" and letters beyond ASCII travel as typed.
TEST_F(remote_actions, F6ToANewNameMovesTheEntryOnTheServer)
{
    fs::create_directories(Login + "/sub dir");
    fs::create_directories(Login + "/folder two/deep");
    std::ofstream(Login + "/a first.txt") << "first bytes";
    std::ofstream(Login + "/two.txt") << std::string(70000, 't');
    std::ofstream(Login + "/three.txt") << "three";
    std::ofstream(Login + "/caf\xc3\xa9 100%.txt") << "caf\xc3\xa9";
    std::ofstream(Login + "/folder two/deep/leaf") << "leaf";
    Panel->RefreshAllPanes();
    struct Case
    {
        const char* Source;
        const char* Typed;
        const char* Arrived; // below the login folder
    };
    const Case Cases[] = {
        {"a first.txt", "renamed #1.txt", "renamed #1.txt"},
        {"tree", "sub renamed", "sub renamed"},
        {"two.txt", "sub dir/moved %20 two.txt", "sub dir/moved %20 two.txt"},
        {"caf\xc3\xa9 100%.txt", "\xc3\xbcml\xc3\xa4ut 50%.txt", "\xc3\xbcml\xc3\xa4ut 50%.txt"},
        {"folder two", "sub dir/f\xc3\xb6lder #2", "sub dir/f\xc3\xb6lder #2"},
        {"three.txt", "new folder/deeper/three moved.txt", "new folder/deeper/three moved.txt"},
    };
    const std::map<std::string, std::string> Before = {
        {"a first.txt", "first bytes"},
        {"tree/inner/leaf.bin", std::string(3000, 'x')},
        {"tree/top.txt", "12345"},
        {"two.txt", std::string(70000, 't')},
        {"caf\xc3\xa9 100%.txt", "caf\xc3\xa9"},
        {"folder two/deep/leaf", "leaf"},
        {"three.txt", "three"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(std::string(Each.Source) + " -> " + Each.Typed);
        Select(Each.Source);
        ASSERT_TRUE(Key(K::SDLK_F6));
        ASSERT_EQ(Panel->ActivePrompt, M::Move);
        EXPECT_EQ(Panel->pPromptLabel->sText, "Move or rename 1 item(s). Relative paths stay in the active pane.");
        Panel->pPromptInput->SetText(Each.Typed, false);
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        ASSERT_TRUE(FinishTransfer());
        EXPECT_EQ(Statuses.back(), "Moved items successfully.");
        EXPECT_FALSE(fs::exists(Login + "/" + Each.Source));
        for (const auto& [Path, Bytes] : Before)
            if (Path.rfind(std::string(Each.Source), 0) == 0) {
                const std::string Moved = Login + "/" + Each.Arrived + Path.substr(std::strlen(Each.Source));
                EXPECT_TRUE(tarvik_test::ReadFile(Moved) == Bytes) << Moved;
            }
    }
    EXPECT_EQ(ListedNames(Login), (std::vector<std::string>{"new folder/", "remote file.txt", "renamed #1.txt",
                                                            "sub dir/", "sub renamed/", "\xc3\xbcml\xc3\xa4ut 50%.txt"}));
    EXPECT_EQ(ListedNames(Login + "/new folder/deeper"), (std::vector<std::string>{"three moved.txt"}));
    EXPECT_EQ(ListedNames(Login + "/sub dir"),
              (std::vector<std::string>{"f\xc3\xb6lder #2/", "moved %20 two.txt"}));
    EXPECT_EQ(ListedNames(Login + "/sub renamed"), (std::vector<std::string>{"inner/", "top.txt"}));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login)) << "the pane stays, listed again";
    EXPECT_NE(std::find(RowNames().begin(), RowNames().end(), "renamed #1.txt"), RowNames().end());
    EXPECT_TRUE(sftp_test::Leftovers(Login).empty());

    // Onto what is there the answers stay: the same name in a folder asks, and another file's
    // name (or a name below a file) is refused, as is another connection.
    std::ofstream(Login + "/sub dir/renamed #1.txt") << "kept";
    Panel->RefreshAllPanes();
    Select("renamed #1.txt");
    ASSERT_TRUE(Key(K::SDLK_F6));
    Panel->pPromptInput->SetText("sub dir/renamed #1.txt", false);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    for (int i = 0; i < 24000 && Panel->ActivePrompt != M::TransferFileConflict && Panel->ActiveTransferJob; ++i) {
        Panel->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(Panel->ActivePrompt, M::TransferFileConflict);
    Panel->pConflictSkipButton->SignalButtonClick.emit();
    ASSERT_TRUE(FinishTransfer());
    EXPECT_EQ(tarvik_test::ReadFile(Login + "/sub dir/renamed #1.txt"), "kept");
    EXPECT_EQ(tarvik_test::ReadFile(Login + "/renamed #1.txt"), "first bytes");
    struct Refused
    {
        const char* Typed;
        std::string Status;
    };
    const Refused Refusals[] = {
        {"remote file.txt", "SFTP destination is not a directory."},
        {"remote file.txt/new.txt", "SFTP destination is not a directory."},
        {"sftp://someone@127.0.0.1:1/x", "SFTP connection is no longer active. Press F11 to reconnect."},
    };
    for (const Refused& Each : Refusals) {
        SCOPED_TRACE(Each.Typed);
        Select("renamed #1.txt");
        ASSERT_TRUE(Key(K::SDLK_F6));
        Panel->pPromptInput->SetText(Each.Typed, false);
        ASSERT_TRUE(Key(K::SDLK_RETURN));
        ASSERT_TRUE(FinishTransfer());
        EXPECT_NE(Statuses.back().find("See divazaduvud.log for full details. " + Each.Status), std::string::npos)
            << Statuses.back();
        EXPECT_EQ(tarvik_test::ReadFile(Login + "/renamed #1.txt"), "first bytes");
        EXPECT_EQ(tarvik_test::ReadFile(Login + "/remote file.txt"), "r");
    }
}

// The path field shows the server's folder as prompts show one, its path as it reads, and
// reads what is typed there as typed: "%20" names "%20". It showed the location encoded.
TEST_F(remote_actions, ThePathFieldShowsTheServersFolderAsItReads)
{
    for (const char* Folder : {"/dir 100% #1?/sub", "/lit%20x", "/end ", "/end"})
        fs::create_directories(Login + Folder);
    const std::string Shown = "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Sshd.Port()) + Login;
    GLTextInput* Field = Panel->LeftPane.pPathInput;
    const auto Apply = [&](const std::string& Text) {
        Field->SetText(Text, false);
        Panel->ApplyPathInput(Left);
        Panel->UpdatePaneLabels();
    };
    Panel->UpdatePaneLabels();
    EXPECT_EQ(Field->Text, Shown);

    Panel->NavigateToPath(Left, Uri(Login + "/dir 100% #1?"), false, DIVazaduvudPanel::DirectoryNavigation::Default);
    Panel->UpdatePaneLabels();
    EXPECT_EQ(Field->Text, Shown + "/dir 100% #1?");
    // Applied as it shows: the same folder; a name typed after it: the folder below.
    Apply(Field->Text);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/dir 100% #1?"));
    Apply(Field->Text + "/sub");
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/dir 100% #1?/sub"));
    EXPECT_EQ(Field->Text, Shown + "/dir 100% #1?/sub");
    Apply(Shown + "/lit%20x");
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/lit%20x"));
    EXPECT_EQ(Field->Text, Shown + "/lit%20x");
    // A folder whose name ends in a space stays itself when its field is applied.
    Panel->NavigateToPath(Left, Uri(Login + "/end "), false, DIVazaduvudPanel::DirectoryNavigation::Default);
    Panel->UpdatePaneLabels();
    ASSERT_EQ(Field->Text, Shown + "/end ");
    Apply(Field->Text);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/end "));
    // A location that does not read: the reader's sentence, and the pane stays.
    Apply("sftp://" + Sandbox.User() + "@127.0.0.1:0/x");
    EXPECT_EQ(Statuses.back(), "Invalid SFTP port.");
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/end "));
}

TEST_F(remote_actions, DeletesAreDoneByTheServerAndF8SaysTheyArePermanent)
{
    // Shift+F8 on a file, then on a whole tree.
    Select("remote file.txt");
    ASSERT_TRUE(Key(K::SDLK_F8, true));
    ASSERT_EQ(Panel->ActivePrompt, M::DeleteConfirm);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_FALSE(fs::exists(Login + "/remote file.txt"));
    EXPECT_EQ(Statuses.back(), "Deleted 1 item(s).");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"..", "tree"}));

    // F8: no trash on a server; the question says so and the answer deletes for good.
    Select("tree");
    ASSERT_TRUE(Key(K::SDLK_F8));
    EXPECT_EQ(Panel->pPromptLabel->sText,
              "Permanently delete 1 item(s) on the server? It has no trash: this cannot be undone.");
    EXPECT_EQ(Panel->pPromptConfirmButton->sText, "Delete");
    EXPECT_FALSE(Panel->bActiveDeleteUsesTrash);
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_FALSE(fs::exists(Login + "/tree"));
    EXPECT_EQ(Statuses.back(), "Deleted 1 item(s).");
    EXPECT_FALSE(fs::exists(Sandbox.Home() + "/.local/share/Trash/files/tree"));
    EXPECT_FALSE(fs::exists(Dir / "home/.local/share/Trash/files/tree"));

    // A folder the server may not change: its reason, and the file in it stays. (The tree's
    // sshd runs as the tests' account; root may change anything.)
    if (::geteuid() == 0)
        return;
    fs::create_directories(Login + "/locked");
    std::ofstream(Login + "/locked/kept.txt") << "k";
    ::chmod((Login + "/locked").c_str(), 0555);
    Panel->RefreshAllPanes();
    Select("locked");
    ASSERT_TRUE(Key(K::SDLK_F8, true));
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    ::chmod((Login + "/locked").c_str(), 0755);
    EXPECT_TRUE(fs::exists(Login + "/locked/kept.txt"));
    EXPECT_NE(Statuses.back().find("PERMISSION_DENIED"), std::string::npos) << Statuses.back();
}

TEST_F(remote_actions, SizesAndFreeSpaceComeFromTheServer)
{
    Select("tree");
    ASSERT_TRUE(Key(K::SDLK_SPACE, false, true));
    EXPECT_EQ(Statuses.back(), "Directory size calculation complete.");
    std::string Size;
    for (const DIVazaduvudEntry& E : Panel->LeftPane.VisibleEntries)
        if (E.Name == "tree")
            Size = E.SizeLabel;
    EXPECT_EQ(Size, DIVazaduvudFormatFileSize(3005));

    // The server's figure (the same disk here, so only its form is compared); without the
    // server's answer the line reads "Free: unknown" (remote_actions_without_statvfs).
    Panel->UpdatePaneLabels();
    const std::string Free = Panel->LeftPane.pFreeSpaceLabel->sText;
    EXPECT_EQ(Free.rfind("Free: ", 0), 0u);
    EXPECT_TRUE(Free.size() > 6 && Free[6] >= '0' && Free[6] <= '9') << Free;
}

// A local action and then a server's, and a relative path typed on the server's pane.
TEST_F(remote_actions, LocalAndRemoteActionsFollowEachOther)
{
    Panel->SetActivePane(DIVazaduvudPanel::PaneRight, true);
    const std::string LocalFolder = Panel->RightPane.CurrentDirectory;
    ASSERT_FALSE(DIVazaduvudIsRemotePath(LocalFolder));
    ASSERT_TRUE(Key(K::SDLK_F7));
    Type("local made");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::is_directory(LocalFolder + "/local made"));
    EXPECT_FALSE(fs::exists(Login + "/local made"));
    Panel->SetActivePane(Left, true);
    ASSERT_TRUE(Key(K::SDLK_F7));
    Type("remote made");
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_TRUE(fs::is_directory(Login + "/remote made"));
    EXPECT_FALSE(fs::exists(LocalFolder + "/remote made"));

    Panel->NavigateToPath(Left, "tree/inner", false, DIVazaduvudPanel::DirectoryNavigation::Default);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login + "/tree/inner"));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"..", "leaf.bin"}));
    Panel->NavigateToPath(Left, "../..", false, DIVazaduvudPanel::DirectoryNavigation::Default);
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Uri(Login));

    // F4 hands the editor local files only: a server's file is not passed on as a path.
    std::vector<std::string> Edited;
    Panel->SignalEditFileRequested.connect([&](const std::string& Path) { Edited.push_back(Path); });
    Select("remote file.txt");
    Panel->EditSelectedEntry();
    EXPECT_TRUE(Edited.empty());
    EXPECT_EQ(Statuses.back(), "Files on a server open once copied here: F5 copies it to the other pane.");
}

TEST_F(remote_actions_without_statvfs, AServerThatTellsNoFreeSpaceReadsUnknown)
{
    Panel->UpdatePaneLabels();
    EXPECT_EQ(Panel->LeftPane.pFreeSpaceLabel->sText, "Free: unknown");
    Panel->RefreshAllPanes();
    Panel->UpdatePaneLabels();
    EXPECT_EQ(Panel->LeftPane.pFreeSpaceLabel->sText, "Free: unknown");
}

TEST_F(remote_actions, AConnectionThatDroppedIsReportedAndThePaneEmptied)
{
    Sshd.Stop();
    Select("remote file.txt");
    ASSERT_TRUE(Key(K::SDLK_F8, true));
    ASSERT_TRUE(Key(K::SDLK_RETURN));
    EXPECT_EQ(Statuses.back(), "Could not connect to 127.0.0.1:" + std::to_string(Sshd.Port()));
    EXPECT_TRUE(Panel->LeftPane.Entries.empty());
    EXPECT_EQ(Panel->ConnectSuggestion, Uri(Login)) << "F11 offers the folder again";
    Panel->UpdatePaneLabels();
    EXPECT_EQ(Panel->LeftPane.pFreeSpaceLabel->sText, "Free: unknown");
    EXPECT_TRUE(fs::exists(Login + "/remote file.txt"));
}

} // namespace
