// The ripping service's scan handles on a fake drive with the stand-in cdparanoia: handle
// numbering, owners, snapshots and their texts, updates, cancel, release and destruction.
#include <algorithm>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/fake_drives.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ScopedEnv;
using Service = AudioCDRipperService;

class service : public ::testing::Test
{
protected:
    ~service() override
    {
        int Status = 0;
        // The result is -1 only if no child exists, neither running nor waiting to be reaped.
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1) << "a child was left behind";
    }

    // Waits until the scan leaves Queued and Running; its final snapshot.
    Service::ScanSnapshot Finished(Service& S, std::uintptr_t Owner, Service::ScanHandle Handle)
    {
        Service::ScanSnapshot Snapshot;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // If the wait fails, the caller gets whatever snapshot was read last.
        EXPECT_TRUE(tarvik_test::WaitUntil([&] {
            // The call must come first: State means something only once the snapshot has been
            // filled. A handle that does not resolve for this owner keeps the wait going until it
            // gives up.
            return S.GetScanSnapshot(Owner, Handle, Snapshot) && Snapshot.State != Service::ScanState::Queued &&
                   Snapshot.State != Service::ScanState::Running;
        }));
        return Snapshot;
    }

    int Calls() const
    {
        const std::string Text = tarvik_test::ReadFile(Dir / "cdparanoia.log");
        return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
    }

    tarvik_test::TempDir Dir;
    tarvik_test::FakeDriveTree Tree;
    ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    ScopedEnv CallLog{"FAKE_CDPARANOIA_LOG", Dir / "cdparanoia.log"};
};

} // namespace

TEST_F(service, AScanCompletesWithTheDiscsTracks)
{
    Service S;
    const std::vector<CDDriveInfo> Drives = S.DiscoverDrives();
    ASSERT_EQ(Drives.size(), 2u);
    // The owner is a number the caller picks. It must be given again with the handle in every
    // later call.
    const Service::ScanHandle First = S.ScanBegin(7, Drives[0].OpaqueID);
    const Service::ScanHandle Second = S.ScanBegin(7, Drives[0].OpaqueID); // side by side on one drive
    // Numbering starts at 1, which leaves 0 free as the answer to a refused scan.
    EXPECT_EQ(First, 1u);
    EXPECT_EQ(Second, 2u);
    for (const Service::ScanHandle Handle : {First, Second}) {
        const Service::ScanSnapshot Snapshot = Finished(S, 7, Handle);
        EXPECT_EQ(Snapshot.State, Service::ScanState::Completed);
        EXPECT_TRUE(Snapshot.HasAudioDisc);
        EXPECT_EQ(Snapshot.Tracks.size(), 12u);
        EXPECT_EQ(Snapshot.Message, "Audio CD ready: 12 tracks.");
        // Without a lookup result the artist and album carry placeholder names, while year and
        // genre stay empty.
        EXPECT_EQ(Snapshot.Metadata.AlbumArtist, "Unknown Artist");
        EXPECT_EQ(Snapshot.Metadata.AlbumTitle, "Unknown Album");
        EXPECT_TRUE(Snapshot.Metadata.Year.empty() && Snapshot.Metadata.Genre.empty());
    }
    // Two lines, because each scan runs its own query even on the same drive.
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "cdparanoia.log"),
              "-d " + Tree.Node("sr0") + " -Q\n" + "-d " + Tree.Node("sr0") + " -Q\n");
}

TEST_F(service, TheEngineTextsOfEachOutcome)
{
    tarvik_test::WriteFile(Dir / "banner-only.txt", "cdparanoia III release 10.2 (September 11, 2008)\n");
    // The service answers with fixed texts where the window keeps the tool's output. Three
    // different failures of the query share one message, and only a missing program has its own.
    const struct
    {
        const char* Variable;
        std::string Value;
        Service::ScanState State;
        std::string Message;
    } Cases[] = {
        {"FAKE_CDPARANOIA_EXIT", "1", Service::ScanState::Failed, "No audio CD TOC was found."},
        {"FAKE_CDPARANOIA_TOC", Dir / "banner-only.txt", Service::ScanState::Failed, "No audio CD TOC was found."},
        {"FAKE_CDPARANOIA_QUIET", "1", Service::ScanState::Failed, "No audio CD TOC was found."},
        {"PATH", Dir.Path(), Service::ScanState::Failed, "cdparanoia not found. Install cdparanoia to scan Audio CDs."},
    };
    Service S;
    // One discovery serves all cases, since another one would make this identifier stale.
    const std::string Drive = S.DiscoverDrives().at(0).OpaqueID;
    for (const auto& Case : Cases) {
        // Steer stays in force until the scan has finished, as the worker may start the program
        // well after ScanBegin has returned.
        ScopedEnv Steer(Case.Variable, Case.Value);
        const Service::ScanHandle Handle = S.ScanBegin(1, Drive);
        const Service::ScanSnapshot Snapshot = Finished(S, 1, Handle);
        EXPECT_EQ(Snapshot.State, Case.State) << Case.Variable;
        EXPECT_EQ(Snapshot.Message, Case.Message) << Case.Variable;
        EXPECT_TRUE(Snapshot.Tracks.empty());
        EXPECT_FALSE(Snapshot.HasAudioDisc);
    }

    // While the query runs, and after a cancel.
    ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
    // The cases above have already written to the log, so the wait below looks for a rise and not
    // for a fixed count.
    const int Before = Calls();
    const Service::ScanHandle Handle = S.ScanBegin(1, Drive);
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return Calls() > Before; }));
    Service::ScanSnapshot Running;
    ASSERT_TRUE(S.GetScanSnapshot(1, Handle, Running));
    EXPECT_EQ(Running.State, Service::ScanState::Running);
    EXPECT_EQ(Running.Message, "Scanning optical disc\u2026");
    EXPECT_FALSE(S.CancelScan(2, Handle)); // another owner's cancel
    // Read again to show that the refused cancel had no effect on the scan.
    ASSERT_TRUE(S.GetScanSnapshot(1, Handle, Running));
    EXPECT_EQ(Running.State, Service::ScanState::Running);
    EXPECT_TRUE(S.CancelScan(1, Handle));
    const Service::ScanSnapshot Cancelled = Finished(S, 1, Handle);
    EXPECT_EQ(Cancelled.State, Service::ScanState::Cancelled);
    EXPECT_EQ(Cancelled.Message, "Scan cancelled.");
    EXPECT_TRUE(S.CancelScan(1, Handle)); // a finished scan still takes the request
}

TEST_F(service, HandlesOwnersAndReleases)
{
    Service S;
    // The first list is kept only for its identifiers, which the second discovery replaces.
    const std::vector<CDDriveInfo> Old = S.DiscoverDrives();
    const std::vector<CDDriveInfo> Drives = S.DiscoverDrives();
    // Zero is the refusal, and no scan is started.
    EXPECT_EQ(S.ScanBegin(1, Old[0].OpaqueID), 0u); // an identifier of an earlier discovery
    EXPECT_EQ(S.ScanBegin(1, "optical-2-0"), 0u);

    const Service::ScanHandle A = S.ScanBegin(1, Drives[0].OpaqueID);
    const Service::ScanHandle B = S.ScanBegin(5, Drives[1].OpaqueID);
    // The owners are mixed on purpose: the numbers run on across owners and drives, with no
    // separate count for each owner.
    const Service::ScanHandle C = S.ScanBegin(5, Drives[0].OpaqueID);
    EXPECT_EQ(A, 1u); // the refused calls used no handle
    EXPECT_EQ(B, 2u);
    EXPECT_EQ(C, 3u);
    Finished(S, 1, A);
    Finished(S, 5, B);
    Finished(S, 5, C);

    Service::ScanSnapshot Snapshot;
    // A marker that shows whether a failed call writes to the caller's snapshot. It must still be
    // there after all three refusals.
    Snapshot.Message = "untouched";
    EXPECT_FALSE(S.GetScanSnapshot(5, A, Snapshot)); // another owner
    EXPECT_FALSE(S.GetScanSnapshot(1, 0, Snapshot));
    EXPECT_FALSE(S.GetScanSnapshot(1, 99, Snapshot));
    EXPECT_EQ(Snapshot.Message, "untouched");

    EXPECT_FALSE(S.ReleaseScan(5, A));
    EXPECT_TRUE(S.ReleaseScan(1, A));
    EXPECT_FALSE(S.GetScanSnapshot(1, A, Snapshot));
    // The handle is gone after the first release, so releasing it again is refused, just as for
    // another owner.
    EXPECT_FALSE(S.ReleaseScan(1, A));
    EXPECT_EQ(S.ScanBegin(1, Drives[0].OpaqueID), 4u); // never reissued

    S.ReleaseOwner(5);
    EXPECT_FALSE(S.GetScanSnapshot(5, B, Snapshot));
    EXPECT_FALSE(S.GetScanSnapshot(5, C, Snapshot));
    // Releasing owner 5 dropped both of its scans and left owner 1's scan alone.
    EXPECT_TRUE(S.GetScanSnapshot(1, 4, Snapshot));
    // Owner 0 stands for every owner here: the scan that goes belongs to owner 1.
    S.ReleaseOwner(0);
    EXPECT_FALSE(S.GetScanSnapshot(1, 4, Snapshot));
}

TEST_F(service, UpdatesApplyOnlyToACompletedScan)
{
    Service S;
    const std::string Drive = S.DiscoverDrives().at(0).OpaqueID;
    const Service::ScanHandle Handle = S.ScanBegin(3, Drive);
    Finished(S, 3, Handle);

    // Track numbers count from 1, so on this disc of 12 tracks 0 and 13 are just outside the
    // range. Number 2 below changes Tracks[1].
    EXPECT_FALSE(S.UpdateTrack(3, Handle, 0, "Zero", "", true));
    EXPECT_FALSE(S.UpdateTrack(3, Handle, 13, "Thirteen", "", true));
    EXPECT_FALSE(S.UpdateTrack(4, Handle, 2, "Other owner", "", true));
    EXPECT_TRUE(S.UpdateTrack(3, Handle, 2, " Two ", "Artist", false));
    EXPECT_TRUE(S.UpdateMetadata(3, Handle, {"Band", "Album", "1999", "Rock"}));
    // An update replaces all four fields. The empty year therefore clears the 1999 set just before
    // and does not mean "leave as it is".
    EXPECT_TRUE(S.UpdateMetadata(3, Handle, {"Band", "Album", "", "Rock"}));
    EXPECT_FALSE(S.UpdateMetadata(4, Handle, {"X", "X", "X", "X"}));
    Service::ScanSnapshot Snapshot;
    ASSERT_TRUE(S.GetScanSnapshot(3, Handle, Snapshot));
    // The title is kept exactly as given, with its outer spaces.
    EXPECT_EQ(Snapshot.Tracks[1].Title, " Two ");
    EXPECT_EQ(Snapshot.Tracks[1].Artist, "Artist");
    EXPECT_FALSE(Snapshot.Tracks[1].Selected);
    EXPECT_TRUE(Snapshot.Tracks[0].Selected);
    EXPECT_EQ(Snapshot.Metadata.AlbumArtist, "Band");
    EXPECT_EQ(Snapshot.Metadata.Year, ""); // cleared
    EXPECT_EQ(Snapshot.Metadata.Genre, "Rock");

    // Set only after the first scan has finished, so that just the next one fails.
    ScopedEnv Fail("FAKE_CDPARANOIA_EXIT", "1");
    const Service::ScanHandle Failed = S.ScanBegin(3, Drive);
    Finished(S, 3, Failed);
    // Track 1 would be in range on a scanned disc, so the refusal comes from the failed state.
    EXPECT_FALSE(S.UpdateTrack(3, Failed, 1, "One", "", true));
    EXPECT_FALSE(S.UpdateMetadata(3, Failed, {"Band", "Album", "", ""}));
}

TEST_F(service, ReleasingARunningScanWaitsForItsEnd)
{
    ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
    Service S;
    const std::string Drive = S.DiscoverDrives().at(0).OpaqueID;
    const Service::ScanHandle Handle = S.ScanBegin(9, Drive);
    // Wait for the program to start, so that the release meets a running query.
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return Calls() == 1; }));
    // The call has to end the worker before it returns.
    EXPECT_TRUE(S.ReleaseScan(9, Handle));
    // The fixture checks that no child is left; the handle no longer resolves.
    Service::ScanSnapshot Snapshot;
    EXPECT_FALSE(S.GetScanSnapshot(9, Handle, Snapshot));
}

TEST_F(service, TheDestructorJoinsEveryWorker)
{
    // Declared outside the block, so the delay still applies while the service is being destroyed.
    ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
    {
        Service S;
        const std::vector<CDDriveInfo> Drives = S.DiscoverDrives();
        // Owner % 2 gives 1, 0, 1, 0, which puts two scans on each of the two drives.
        for (std::uintptr_t Owner = 1; Owner <= 4; ++Owner)
            EXPECT_NE(S.ScanBegin(Owner, Drives[Owner % 2].OpaqueID), 0u);
        // All four programs have started when the block ends and the destructor runs.
        ASSERT_TRUE(tarvik_test::WaitUntil([&] { return Calls() == 4; }));
    }
    // Every worker ended with its program: the fixture finds no child left.
}
