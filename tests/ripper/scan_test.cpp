// The window's disc scan on a fake drive with the stand-in cdparanoia (and Debian's own for a
// device it cannot open): phases, status texts, the drive's log, failures and cancel.
#include <algorithm>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ScopedEnv;

// Each test gets one window over one fake drive tree. The members are built in the order they are
// declared, so PATH and the call log variable are in place before the window exists, and the
// window is destroyed first. Tests change one condition through a further ScopedEnv, run a scan,
// and then read phase, status text, tracks and log from the drive's shared state.
class scan : public ::testing::Test
{
protected:
    scan()
    {
        // The body runs after all members are built, so this discovery already sees the fake tree.
        // Lookup is turned off for every test here; the one that needs it turns it on again.
        Window.RescanDrives();
        Window.Settings.MetadataLookupEnabled = false;
    }
    ~scan() override
    {
        // Workers must end before the child check below, and while the environment and the folders
        // they use still exist.
        Window.StopAllWorkers();
        int Status = 0;
        // With WNOHANG, waitpid returns 0 for a child still running and its pid for one that ended
        // without being reaped. Only -1 means that there is no child at all.
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1) << "a child was left behind";
    }

    // The at() call throws if the discovery found no drive, so a broken tree fails the test
    // instead of reading past the list.
    CDRipDriveState& Drive() { return *Window.Drives.at(0); }

    // Starts a scan of the selected drive and waits for its worker to end.
    void ScanAndWait()
    {
        Window.ScanSelectedDrive();
        // A failed ASSERT leaves only this helper, not the calling test. Once WorkerRunning is
        // false the tests read the drive without its mutex.
        ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !Drive().WorkerRunning.load(); }));
    }

    // Matches a whole log line, not a part of one. It takes the drive's mutex itself, so a caller
    // must not already hold it.
    bool Logged(const std::string& Line)
    {
        std::lock_guard<std::mutex> Lock(Drive().Mutex);
        return std::find(Drive().Log.begin(), Drive().Log.end(), Line) != Drive().Log.end();
    }

    std::string QueryLine() const
    {
        return "$ " + tarvik_test::RipperStandinDir() + "/cdparanoia -d " + Tree.Node("sr0") + " -Q";
    }

    tarvik_test::TempDir Dir;
    tarvik_test::FakeDriveTree Tree;
    ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    ScopedEnv CallLog{"FAKE_CDPARANOIA_LOG", Dir / "cdparanoia.log"};
    AudioCDRipperWindow Window;
};

} // namespace

TEST_F(scan, ATwelveTrackDiscBecomesReady)
{
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    EXPECT_EQ(Drive().Drive.Status, "Audio CD ready");
    EXPECT_TRUE(Drive().Drive.HasAudioDisc);
    ASSERT_EQ(Drive().Tracks.size(), 12u);
    EXPECT_EQ(Drive().Tracks[11].Title, "Track 12");
    // Index 1 is the second track. At the CD's 75 frames a second, 15073 frames are 200 seconds
    // and 73 frames, or 3:20.73.
    EXPECT_EQ(Drive().Tracks[1].LengthFrames, 15073);
    EXPECT_TRUE(Drive().ErrorText.empty());
    EXPECT_EQ(Drive().SelectedCddbEntry, -1);
    EXPECT_EQ(Drive().Log, (std::vector<std::string>{"Detected HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)", QueryLine(),
                                                    "CDDB skipped: metadata lookup is disabled in Settings.",
                                                    "Scan complete: 12 tracks."}));
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "cdparanoia.log"), "-d " + Tree.Node("sr0") + " -Q\n");
}

TEST_F(scan, FailuresKeepTheToolsOutputAsTheErrorText)
{
    tarvik_test::WriteFile(Dir / "banner-only.txt", "cdparanoia III release 10.2 (September 11, 2008)\n\nTOTAL 0\n");
    const std::string Twelve = tarvik_test::StandinTocText();
    const struct
    {
        const char* Name;
        const char* Variable;
        std::string Value;
        std::string ErrorText;
    } Cases[] = {
        {"exit 1 with the table", "FAKE_CDPARANOIA_EXIT", "1", Twelve},
        {"exit 0 without a track", "FAKE_CDPARANOIA_TOC", Dir / "banner-only.txt",
         "cdparanoia III release 10.2 (September 11, 2008)\n\nTOTAL 0\n"},
        {"no output at all", "FAKE_CDPARANOIA_QUIET", "1", "No audio CD TOC was found."},
    };
    for (const auto& Case : Cases) {
        // Steer lasts for one pass, so no setting reaches the next case. The drive itself is
        // shared by all three.
        ScopedEnv Steer(Case.Variable, Case.Value);
        ScanAndWait();
        EXPECT_EQ(Drive().Phase, CDRipPhase::Error) << Case.Name;
        EXPECT_EQ(Drive().Drive.Status, "Scan failed") << Case.Name;
        EXPECT_EQ(Drive().ErrorText, Case.ErrorText) << Case.Name;
        EXPECT_EQ(Drive().Log.back(), Case.ErrorText) << Case.Name;
        EXPECT_TRUE(Drive().Tracks.empty()) << Case.Name;
        // A failed scan must end before the lookup step, which would have logged this line.
        EXPECT_FALSE(Logged("CDDB skipped: metadata lookup is disabled in Settings.")) << Case.Name;
    }
}

TEST_F(scan, AMissingCdparanoiaEndsTheScanInScanning)
{
    // The temporary folder becomes the whole search path, and it holds no program.
    ScopedEnv Empty("PATH", Dir.Path());
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Error);
    EXPECT_EQ(Drive().ErrorText, "cdparanoia not found. Install cdparanoia to scan and rip Audio CDs.");
    EXPECT_EQ(Drive().Log.back(), "cdparanoia not found. Install cdparanoia to scan and rip Audio CDs.");
    EXPECT_EQ(Drive().Drive.Status, "Scanning");
}

TEST_F(scan, CancelDuringASlowQueryAndNoSecondWorker)
{
    ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
    Window.ScanSelectedDrive();
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !tarvik_test::ReadFile(Dir / "cdparanoia.log").empty(); }));
    {
        // The worker is still running here, so these fields may only be read under the mutex.
        std::lock_guard<std::mutex> Lock(Drive().Mutex);
        EXPECT_EQ(Drive().Phase, CDRipPhase::Scanning);
        EXPECT_EQ(Drive().Drive.Status, "Scanning");
    }
    // A second scan of a drive whose worker runs does nothing.
    Window.ScanSelectedDrive();
    Drive().CancelRequested = true;
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !Drive().WorkerRunning.load(); }));
    EXPECT_EQ(Drive().Phase, CDRipPhase::Cancelled);
    EXPECT_EQ(Drive().Drive.Status, "Cancelled");
    EXPECT_TRUE(Drive().Tracks.empty());
    // Still one line: the second call above started no further query.
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "cdparanoia.log"), "-d " + Tree.Node("sr0") + " -Q\n");

    // Stopping every worker ends a running scan the same way.
    Window.ScanSelectedDrive();
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { 
        const std::string Calls = tarvik_test::ReadFile(Dir / "cdparanoia.log");
        // The log grows across scans. One line is from the cancelled scan, and the second shows
        // that the new query has started.
        return std::count(Calls.begin(), Calls.end(), '\n') == 2;
    }));
    Window.StopAllWorkers();
    // There is no wait before this check, so StopAllWorkers must return only after the worker has
    // ended.
    EXPECT_FALSE(Drive().WorkerRunning.load());
    EXPECT_EQ(Drive().Phase, CDRipPhase::Cancelled);
}

TEST_F(scan, AFailedScanKeepsTheEarlierCandidates)
{
    CDRipCddbEntry Earlier;
    Earlier.Category = "rock";
    Earlier.DiscId = "970a380c";
    Earlier.AlbumTitle = "Earlier";
    // The candidate is put in by hand, as if an earlier lookup had found and selected it.
    Drive().CddbEntries = {Earlier};
    Drive().SelectedCddbEntry = 0;
    Drive().AlbumTitle = "Earlier";
    {
        // The inner block ends the forced failure, so the later scan in this test can succeed.
        ScopedEnv Fail("FAKE_CDPARANOIA_EXIT", "1");
        ScanAndWait();
    }
    EXPECT_EQ(Drive().Phase, CDRipPhase::Error);
    ASSERT_EQ(Drive().CddbEntries.size(), 1u);
    EXPECT_EQ(Drive().CddbEntries[0].DiscId, "970a380c");
    EXPECT_EQ(Drive().SelectedCddbEntry, 0);
    EXPECT_EQ(Drive().AlbumTitle, "Earlier");

    // A successful scan without lookup replaces them with none.
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    EXPECT_TRUE(Drive().CddbEntries.empty());
    EXPECT_EQ(Drive().SelectedCddbEntry, -1);
    EXPECT_EQ(Drive().AlbumTitle, "Earlier"); // album fields are not reset by a scan
}

TEST_F(scan, WithLookupEnabledTheScanStillSucceedsWithoutCandidates)
{
    Window.Settings.MetadataLookupEnabled = true;
    ScopedEnv NoServer("TARVIK_CDDB_SERVER", "127.0.0.1:9");
    ScopedEnv NoCurl("PATH", tarvik_test::RipperStandinDir());
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    EXPECT_TRUE(Logged("CDDB lookup queued for scanned disc."));
    EXPECT_TRUE(Drive().CddbEntries.empty());
    // A lookup without result does not fail the scan, which still ends with its normal last line.
    EXPECT_EQ(Drive().Log.back(), "Scan complete: 12 tracks.");
}

TEST_F(scan, DebiansCdparanoiaOnARegularFileFails)
{
    ScopedEnv Real("PATH", "/usr/bin:/bin");
    // An ASSERT, so that a machine without the package fails with a hint instead of reporting a
    // confusing scan error.
    ASSERT_EQ(access("/usr/bin/cdparanoia", X_OK), 0) << "scripts/install-deps.sh installs cdparanoia";
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Error);
    EXPECT_EQ(Drive().Drive.Status, "Scan failed");
    EXPECT_NE(Drive().ErrorText.find("Unable to open cdrom drive"), std::string::npos) << Drive().ErrorText;
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // error text begins with the program's banner.
    EXPECT_EQ(Drive().ErrorText.rfind("cdparanoia III", 0), 0u) << Drive().ErrorText;
}
