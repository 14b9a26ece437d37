// The rapid cleanup on temporary trees: the confirmation text, the modal's answers, the report
// (cleared, missing, not a directory, an immutable entry that cannot go), the counts, links to
// outside folders, dangling links and FIFOs removed as entries and never followed, the rescan,
// which folder is emptied (the content write folder; with HOME unset the account's home) and
// the folders the cleanup refuses.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "lobbywindow_fixture.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"

namespace {

namespace fs = std::filesystem;

class sync_cleanup : public lobbywin_test::LobbyWindowTest
{
protected:
    void SetUp() override
    {
        LobbyWindowTest::SetUp();
        springlobby::SetForceWindowsRulesOverride(false);
    }
    void TearDown() override
    {
        springlobby::SetForceWindowsRulesOverride(std::nullopt);
        LobbyWindowTest::TearDown();
    }
    SpringLobbyWindow& MakeWithContent()
    {
        SpringLobbyWindow& W = Make();
        W.Settings.ContentPaths = {Content};
        // The rescan after the cleanup must not walk anything real.
        W.LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
        return W;
    }
    void Confirm(SpringLobbyWindow& W)
    {
        W.ShowRapidCleanupConfirm();
        ASSERT_TRUE(W.ModalRapidCleanupConfirm);
        W.ConfirmModalYes();
    }

    tarvik_test::TempDir Work{"tarvik-lobby-cleanup"};
    fs::path Content = fs::path(Work.Path()) / "content";
    fs::path Outside = fs::path(Work.Path()) / "outside";
};

} // namespace

TEST_F(sync_cleanup, TheConfirmationNamesTheContentFolders)
{
    SpringLobbyWindow& W = MakeWithContent();
    // Over a sync's progress modal: the question stops following download events, which
    // would otherwise rewrite it under a live "Yes".
    W.ModalVisible = W.ModalProgress = true;
    W.ShowRapidCleanupConfirm();
    EXPECT_TRUE(W.ModalVisible);
    EXPECT_TRUE(W.ModalConfirmation);
    EXPECT_TRUE(W.ModalRapidCleanupConfirm);
    EXPECT_FALSE(W.ModalProgress);
    EXPECT_EQ(W.ModalTitle, "Delete rapid/pool/cache?");
    const std::string C = Content.string();
    EXPECT_EQ(W.ModalMessage, "Warning! This will delete your Spring RTS rapid data files under " + C + ".\n"
                              "Use only if you need to resynchronize game/mod files, for example after hash mismatch "
                              "when switching repos.\nFolders affected:\n"
                                  + C + "/rapid\n" + C + "/pool\n" + C + "/cache");

    // "No" only closes; a plain message's "Yes" deletes nothing either.
    fs::create_directories(Content / "pool/keep");
    W.CloseModal();
    EXPECT_FALSE(W.ModalVisible || W.ModalConfirmation || W.ModalRapidCleanupConfirm || W.ModalProgress);
    EXPECT_EQ(W.ModalTitle, "");
    EXPECT_EQ(W.ModalMessage, "");
    W.ShowSyncErrorModal("");
    EXPECT_EQ(W.ModalMessage, "Unable to sync missing content.");
    W.ConfirmModalYes();
    EXPECT_FALSE(W.ModalVisible);
    EXPECT_TRUE(fs::exists(Content / "pool/keep"));
}

TEST_F(sync_cleanup, TheReportCountsAndNeverFollowsLinks)
{
    SpringLobbyWindow& W = MakeWithContent();
    // rapid: a folder of two files (3 entries), a file, a link to an outside folder, a dangling
    // link and a FIFO (one entry each); pool is a file; cache is missing.
    fs::create_directories(Content / "rapid/repo/sub");
    tarvik_test::WriteFile((Content / "rapid/repo/a.sdp").string(), "a");
    tarvik_test::WriteFile((Content / "rapid/repo/sub/b.gz").string(), "b");
    tarvik_test::WriteFile((Content / "rapid/versions.gz").string(), "v");
    fs::create_directories(Outside / "games");
    tarvik_test::WriteFile((Outside / "games/kept.sdz").string(), "kept");
    fs::create_directory_symlink(Outside, Content / "rapid/outside-link");
    fs::create_symlink(Work.Path() + "/nothing-here", Content / "rapid/dangling");
    ASSERT_EQ(::mkfifo((Content / "rapid/pipe").c_str(), 0600), 0);
    tarvik_test::WriteFile((Content / "pool").string(), "not a folder");

    Confirm(W);
    const std::string C = Content.string();
    EXPECT_EQ(W.ModalTitle, "Cleanup complete");
    EXPECT_EQ(W.ModalMessage, C + "/rapid: cleared\n" + C + "/pool: skipped, not a directory\n" + C
                                  + "/cache: skipped, missing\n");
    EXPECT_FALSE(W.ModalConfirmation);
    EXPECT_FALSE(W.ModalRapidCleanupConfirm);
    // repo, a.sdp, sub, b.gz, versions.gz, the two links and the FIFO
    EXPECT_TRUE(Logged("rapid/pool/cache cleanup removed 8 filesystem entries"));
    EXPECT_EQ(W.LastSyncMessage, "rapid/pool/cache cleanup removed 8 entries");
    EXPECT_TRUE(fs::is_directory(Content / "rapid"));
    EXPECT_TRUE(fs::is_empty(Content / "rapid"));
    EXPECT_TRUE(fs::is_regular_file(Content / "pool"));
    EXPECT_TRUE(fs::is_regular_file(Outside / "games/kept.sdz"));
    // The rescan is queued.
    EXPECT_TRUE(Logged("local scan queued"));
    EXPECT_TRUE(W.LocalScanQueued);

    // Nothing left: every folder reports, nothing is counted.
    fs::remove(Content / "pool");
    fs::create_directories(Content / "pool");
    fs::create_directories(Content / "cache");
    Confirm(W);
    EXPECT_EQ(W.ModalMessage, C + "/rapid: cleared\n" + C + "/pool: cleared\n" + C + "/cache: cleared\n");
    EXPECT_TRUE(Logged("rapid/pool/cache cleanup removed 0 filesystem entries"));
}

TEST_F(sync_cleanup, AnEntryThatCannotBeRemovedIsReportedAndTheRestGoes)
{
    SpringLobbyWindow& W = MakeWithContent();
    fs::create_directories(Content / "pool/ab");
    tarvik_test::WriteFile((Content / "pool/ab/locked.gz").string(), "x");
    tarvik_test::WriteFile((Content / "pool/free.gz").string(), "y");
    fs::create_directories(Content / "cache/maps");
    if (std::system(("chattr +i '" + (Content / "pool/ab/locked.gz").string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system keeps no immutable flag";

    Confirm(W);
    std::system(("chattr -i '" + (Content / "pool/ab/locked.gz").string() + "'").c_str());
    const std::string C = Content.string();
    EXPECT_EQ(W.ModalTitle, "Cleanup completed with errors");
    EXPECT_NE(W.ModalMessage.find(C + "/pool/ab: failed: "), std::string::npos) << W.ModalMessage;
    EXPECT_NE(W.ModalMessage.find(C + "/rapid: skipped, missing\n"), std::string::npos);
    EXPECT_NE(W.ModalMessage.find(C + "/pool: cleared\n"), std::string::npos);
    EXPECT_NE(W.ModalMessage.find(C + "/cache: cleared\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(Content / "pool/free.gz"));
    EXPECT_FALSE(fs::exists(Content / "cache/maps"));
    // free.gz and cache/maps; the failed folder's count is not added
    EXPECT_TRUE(Logged("rapid/pool/cache cleanup removed 2 filesystem entries"));
}

TEST_F(sync_cleanup, TheFolderIsWhereDownloadsGo)
{
    // No content path: the default download folder below HOME, not the engine's ~/.spring.
    {
        SpringLobbyWindow& W = Make();
        EXPECT_EQ(W.RapidCleanupFolder(), fs::path(Home.Path()) / ".config/spring");
        W.Settings.ContentPaths = {Content, Outside};
        EXPECT_EQ(W.RapidCleanupFolder(), Content);
    }
    // HOME unset: the account's home, never a folder relative to the working directory.
    {
        tarvik_test::ScopedEnv NoHome{"HOME", std::nullopt};
        SpringLobbyWindow& W = Make();
        const fs::path Expected = springlobby::PasswdHome() / ".config/spring";
        EXPECT_EQ(W.RapidCleanupFolder(), Expected);
        EXPECT_TRUE(W.RapidCleanupFolder().is_absolute());
        W.ShowRapidCleanupConfirm();
        EXPECT_NE(W.ModalMessage.find("under " + Expected.string() + ".\n"), std::string::npos) << W.ModalMessage;
    }
}

TEST_F(sync_cleanup, TheGuardRefusesFoldersOutsideContent)
{
    const fs::path HomeWithSlash = fs::path(Home.Path()) / "";
    fs::create_directories(Content);
    fs::create_directory_symlink(Home.Path(), Content / "home-link");
    struct Case
    {
        std::string Path;
        const char* Reason;
    } const Cases[] = {
        {".", "is a relative path"},
        {"~", "is a relative path"},
        {"content/..", "is a relative path"},
        {"/", "is the root folder"},
        {"//", "is the root folder"},
        {Home.Path(), "is the home folder"},
        {HomeWithSlash.string(), "is the home folder"},
        {(Content / "home-link").string(), "is the home folder"},
        {springlobby::PasswdHome().string(), "is the home folder"},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        W.Settings.ContentPaths = {C.Path};
        W.LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
        W.ShowRapidCleanupConfirm();
        EXPECT_FALSE(W.ModalConfirmation) << C.Path;
        EXPECT_EQ(W.ModalTitle, "Sync failed") << C.Path;
        EXPECT_NE(W.ModalMessage.find(C.Reason), std::string::npos) << C.Path << ": " << W.ModalMessage;
        EXPECT_EQ(W.ModalMessage.rfind("rapid cleanup blocked: ", 0), 0u) << W.ModalMessage;
        // Asked directly, it refuses as well, deletes nothing and queues no rescan.
        W.ConfirmRapidCleanup();
        EXPECT_EQ(W.ModalTitle, "Sync failed") << C.Path;
        EXPECT_FALSE(LoggedPrefix("rapid/pool/cache cleanup removed")) << C.Path;
        EXPECT_FALSE(W.LocalScanQueued) << C.Path;
    }
    // Under the Windows rules the profile folder is a home as well.
    {
        springlobby::SetForceWindowsRulesOverride(true);
        const fs::path Profile = fs::path(Work.Path()) / "profile";
        fs::create_directories(Profile);
        tarvik_test::ScopedEnv ProfileEnv{"USERPROFILE", Profile.string()};
        SpringLobbyWindow& W = Make();
        W.Settings.ContentPaths = {Profile};
        W.ShowRapidCleanupConfirm();
        EXPECT_NE(W.ModalMessage.find("is the home folder"), std::string::npos) << W.ModalMessage;
        W.Settings.ContentPaths.clear();
        EXPECT_EQ(W.RapidCleanupFolder(), Profile / "AppData/Local/Spring");
        springlobby::SetForceWindowsRulesOverride(false);
    }
    // An empty first content path counts as none set.
    SpringLobbyWindow& W = Make();
    W.Settings.ContentPaths = {""};
    W.ShowRapidCleanupConfirm();
    EXPECT_EQ(W.ModalMessage, "rapid cleanup blocked: no content folder is set");
    EXPECT_TRUE(fs::is_directory(Home.Path()));
}
