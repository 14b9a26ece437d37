// CDDB lookups over HTTPS against the loopback server, through Debian's curl: the window's
// lookup inside a scan and the service's lookup handles, every failure of each, cancel on a
// stalled server, and the bound on reads.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/cddb_server.h"
#include "ripper/fake_drives.h"
#include "temp_dir.h"

namespace {

using tarvik_test::CddbServer;
using tarvik_test::ScopedEnv;
using Service = AudioCDRipperService;

// The query for the fake drive's disc: identifier, track count, twelve start frames with the
// 150-frame lead-in added, and total seconds. The identifier's parts agree with the rest: 0c is 12
// tracks, and 0a38 is 2616, the 2618 seconds less the 2 before the first track.
const std::string kQuery = "cddb query 970a380c 12 150 16877 31950 45351 65563 75439 93439 110781 122782 145281 159725 "
                           "176391 2618";

// Both matches carry the same disc identifier and differ in category, so only the category tells
// their reads apart. Rock comes first, which makes it the entry a window scan applies.
CddbServer::Reply TwoMatches()
{
    return {200, "211 Found inexact matches, list follows (until terminating `.')\r\n"
                 "rock 970a380c Tarvik Band / First Light\r\njazz 970a380c Tarvik Band / Night Sessions\r\n.\r\n"};
}

// Each track title has two spaces before and after it, so a test can see where trimming happens.
// "TTITLE0=  First Light 1  " is parsed to "  First Light 1", and the window shows "First Light
// 1".
CddbServer::Reply Entry(const std::string& Category, const std::string& Title, const std::string& Year)
{
    std::string Body = "210 " + Category + " 970a380c CD database entry follows (until terminating `.')\r\n# xmcd\r\n"
                       "DISCID=970a380c\r\nDTITLE=Tarvik Band / " + Title + "\r\nDYEAR=" + Year + "\r\nDGENRE=Ambient\r\n";
    for (int N = 0; N < 12; ++N)
        Body += "TTITLE" + std::to_string(N) + "=  " + Title + " " + std::to_string(N + 1) + "  \r\n";
    return {200, Body + "EXTD=\r\n.\r\n"};
}

// HTTP succeeds here and only the CDDB status says no, so curl reports no error and the failure
// must be noticed in the parsed reply.
const CddbServer::Reply kNotFound{200, "401 rock 970a380c No such CD entry in database.\r\n"};
// With --fail, curl turns this status into exit code 22 and an error text, which is what the
// failure messages quote.
const CddbServer::Reply kServerError{500, "oops\n"};

class cddb_https : public ::testing::Test
{
protected:
    cddb_https()
    {
        Window.RescanDrives();
        Window.Settings.MetadataLookupEnabled = true;
        Server.Script(TwoMatches(), {{"rock 970a380c", Entry("rock", "First Light", "2024")},
                                     {"jazz 970a380c", Entry("jazz", "Night Sessions", "2023")}});
    }
    ~cddb_https() override
    {
        // Workers have to end before the children are counted, as a running scan or lookup may
        // still have a child process of its own.
        Window.StopAllWorkers();
        // Only the server itself may still run.
        EXPECT_EQ(tarvik_test::ChildProcessNames(), std::vector<std::string>{"python3"});
    }

    // The check is here and not in the constructor because a fatal assertion cannot be used there,
    // and a failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_EQ(Server.Error(), ""); }

    CDRipDriveState& Drive() { return *Window.Drives.at(0); }

    // The lookup runs inside the scan's worker, so one wait covers both. Once the flag has
    // dropped, tests read the drive's fields without taking its mutex.
    void ScanAndWait()
    {
        Window.ScanSelectedDrive();
        ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !Drive().WorkerRunning.load(); }));
    }

    // Compares whole lines, so a message that was logged with a trailing newline matches only if
    // the expected text has it too.
    int Count(const std::string& Line)
    {
        std::lock_guard<std::mutex> Lock(Drive().Mutex);
        return static_cast<int>(std::count(Drive().Log.begin(), Drive().Log.end(), Line));
    }

    // A service lookup of a completed scan of the fake drive; its final snapshot.
    Service::MetadataLookupSnapshot ServiceLookup(Service& S, const std::string& Email = "")
    {
        const Service::ScanHandle Scan = S.ScanBegin(1, S.DiscoverDrives().at(0).OpaqueID);
        Service::ScanSnapshot Disc;
        EXPECT_TRUE(tarvik_test::WaitUntil(
            [&] { return S.GetScanSnapshot(1, Scan, Disc) && Disc.State == Service::ScanState::Completed; }));
        // Begin gives 0 for a scan that is not completed, which is why the scan is awaited first.
        const Service::MetadataLookupHandle Lookup = S.MetadataLookupBegin(1, Scan, Email);
        EXPECT_NE(Lookup, 0u);
        return Finished(S, Lookup);
    }

    // Waits for any state but Queued and Running, so completed, failed and cancelled lookups all
    // come back and the caller checks which it got. If the wait gives up, the test is marked
    // failed and the last snapshot read is returned.
    Service::MetadataLookupSnapshot Finished(Service& S, Service::MetadataLookupHandle Lookup)
    {
        Service::MetadataLookupSnapshot Snapshot;
        EXPECT_TRUE(tarvik_test::WaitUntil([&] {
            return S.GetMetadataLookupSnapshot(1, Lookup, Snapshot) &&
                   Snapshot.State != Service::MetadataLookupState::Queued &&
                   Snapshot.State != Service::MetadataLookupState::Running;
        }));
        return Snapshot;
    }

    // Counts reads since the server started, leaving queries out; each comparison adds 0 or 1.
    int Reads() const
    {
        int N = 0;
        for (const auto& R : Server.Requests())
            N += R.Command.rfind("cddb read ", 0) == 0;
        return N;
    }

    tarvik_test::TempDir Dir;
    tarvik_test::FakeDriveTree Tree;
    // Declaration order matters from here on: Host and Trust take their values from the server,
    // and Window comes last so that it is built with the environment in place and destroyed before
    // any of it goes.
    CddbServer Server;
    ScopedEnv Path{"PATH", tarvik_test::RipperStandinDir() + ":/usr/bin:/bin"};
    ScopedEnv Host{"TARVIK_CDDB_SERVER", Server.HostPort()};
    // curl reads this variable for its CA file; without it the loopback server's certificate would
    // not verify.
    ScopedEnv Trust{"CURL_CA_BUNDLE", Server.CaFile()};
    AudioCDRipperWindow Window;
};

} // namespace

// One scan makes three requests: the query, then a read for each match in list order. Both entries
// are kept, but only the first fills in the album and track fields.
TEST_F(cddb_https, AWindowScanLooksTheDiscUpAndAppliesTheFirstEntry)
{
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    const std::vector<CddbServer::Request> Requests = Server.Requests();
    // Fatal, because the lines below index the requests.
    ASSERT_EQ(Requests.size(), 3u);
    EXPECT_EQ(Requests[0].Path, "/~cddb/cddb.cgi");
    EXPECT_EQ(Requests[0].Command, kQuery);
    EXPECT_EQ(Requests[0].Hello, "tarvik localhost libcddb 1.3.2");
    EXPECT_EQ(Requests[0].Proto, "6");
    EXPECT_EQ(Requests[1].Command, "cddb read rock 970a380c");
    EXPECT_EQ(Requests[2].Command, "cddb read jazz 970a380c");

    const std::vector<std::string> Log = Drive().Log;
    const auto At = std::find(Log.begin(), Log.end(), "CDDB lookup queued for scanned disc.");
    ASSERT_NE(At, Log.end());
    // Compares everything from the queued line to the end, so an extra, missing or reordered
    // message fails; what the scan logged earlier is left out.
    EXPECT_EQ(std::vector<std::string>(At, Log.end()),
              (std::vector<std::string>{"CDDB lookup queued for scanned disc.",
                                        "CDDB loaded 2 entries. First: rock 970a380c Tarvik Band / First Light",
                                        "CDDB metadata applied: Tarvik Band / First Light (rock 970a380c)",
                                        "Scan complete: 12 tracks."}));
    EXPECT_EQ(Drive().AlbumArtist, "Tarvik Band");
    EXPECT_EQ(Drive().AlbumTitle, "First Light");
    EXPECT_EQ(Drive().Year, "2024");
    EXPECT_EQ(Drive().Genre, "Ambient");
    EXPECT_EQ(Drive().SelectedCddbEntry, 0);
    ASSERT_EQ(Drive().CddbEntries.size(), 2u);
    EXPECT_EQ(Drive().CddbEntries[1].DisplayTitle, "Tarvik Band / Night Sessions");
    ASSERT_EQ(Drive().Tracks.size(), 12u);
    EXPECT_EQ(Drive().Tracks[0].Title, "First Light 1");
    EXPECT_EQ(Drive().Tracks[11].Title, "First Light 12");
    EXPECT_EQ(Drive().CddbEntries[0].TrackTitles[0], "  First Light 1"); // the line trimmed, the value not
}

// Each case scripts the server once and runs it through the window and then the service, whose
// messages differ in places.
TEST_F(cddb_https, EveryFailureInBothDrivers)
{
    const struct
    {
        const char* Name;
        std::function<void()> Arrange;
        // A failed query keeps the newline that ends curl's output, while a failed read is logged
        // without it.
        std::string Window;  // the log line, whole
        // In the read case rock fails with HTTP 500 and jazz then gives an unusable reply; the
        // expected message is still the HTTP one, so the later reply must not replace it.
        std::string Service; // the snapshot's message
    } Cases[] = {
        {"HTTP 500 for the query", [&] { Server.Script(kServerError, {}); },
         "CDDB query failed: curl: (22) The requested URL returned error: 500\n",
         "CDDB query failed: curl: (22) The requested URL returned error: 500"},
        {"no match", [&] { Server.Script({200, "202 No match for disc ID 970a380c.\r\n"}, {}); },
         "No CDDB match for disc ID 970a380c. Response: 202 No match for disc ID 970a380c.",
         "No CDDB match for disc ID 970a380c. Response: 202 No match for disc ID 970a380c."},
        {"a failed read is remembered",
         [&] { Server.Script(TwoMatches(), {{"rock 970a380c", kServerError}, {"jazz 970a380c", kNotFound}}); },
         "CDDB read failed: curl: (22) The requested URL returned error: 500",
         "CDDB read failed: curl: (22) The requested URL returned error: 500"},
        {"no usable entry", [&] { Server.Script(TwoMatches(), {}, kNotFound); },
         "CDDB returned 2 match(es), but no usable title fields.",
         "CDDB returned matches, but no usable metadata fields were present."},
    };
    for (const auto& Case : Cases) {
        Case.Arrange();
        // The drive is shared by all the cases, so old lines would otherwise be counted with the
        // new ones.
        Drive().Log.clear();
        ScanAndWait();
        // A failed lookup does not fail the scan: the disc stays ready to rip without metadata.
        EXPECT_EQ(Drive().Phase, CDRipPhase::Ready) << Case.Name;
        EXPECT_EQ(Count(Case.Window), 2) << Case.Name; // through AppendLog, then once more when published
        EXPECT_TRUE(Drive().CddbEntries.empty()) << Case.Name;

        Service S;
        const Service::MetadataLookupSnapshot Snapshot = ServiceLookup(S);
        EXPECT_EQ(Snapshot.State, Service::MetadataLookupState::Failed) << Case.Name;
        EXPECT_EQ(Snapshot.Message, Case.Service) << Case.Name;
        EXPECT_TRUE(Snapshot.Candidates.empty());
    }

    // curl missing.
    {
        ScopedEnv NoCurl("PATH", tarvik_test::RipperStandinDir());
        Drive().Log.clear();
        ScanAndWait();
        EXPECT_EQ(Count("curl not found; CDDB lookup needs curl."), 2);
        Service S;
        const Service::MetadataLookupSnapshot Snapshot = ServiceLookup(S);
        EXPECT_EQ(Snapshot.State, Service::MetadataLookupState::Failed);
        EXPECT_EQ(Snapshot.Message, "curl not found; CDDB lookup needs curl.");
    }
}

TEST_F(cddb_https, ACertificateTheCaDidNotSignIsRefused)
{
    // This server has a certificate that the fixture's CA file does not cover, and CURL_CA_BUNDLE
    // still names that file. Being local to the test, it is gone before the fixture's destructor
    // expects a single python3 child.
    CddbServer Untrusted(true);
    ASSERT_EQ(Untrusted.Error(), "");
    Untrusted.Script(TwoMatches(), {}, Entry("rock", "First Light", "2024"));
    ScopedEnv Elsewhere("TARVIK_CDDB_SERVER", Untrusted.HostPort());
    ScanAndWait();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    EXPECT_TRUE(Drive().CddbEntries.empty());
    // Only the start is compared, because the rest of curl's text is its own and spans several
    // lines. The window keeps those lines; the service's message has no line break.
    const std::string Expected = "CDDB query failed: curl: (60) SSL certificate problem";
    const auto Failure = std::find_if(Drive().Log.begin(), Drive().Log.end(),
                                      [&](const std::string& Line) { return Line.rfind(Expected, 0) == 0; });
    ASSERT_NE(Failure, Drive().Log.end());
    EXPECT_NE(Failure->find('\n'), std::string::npos) << "the window keeps the whole output";

    Service S;
    const Service::MetadataLookupSnapshot Snapshot = ServiceLookup(S);
    EXPECT_EQ(Snapshot.State, Service::MetadataLookupState::Failed);
    EXPECT_EQ(Snapshot.Message.rfind(Expected, 0), 0u) << Snapshot.Message;
    EXPECT_EQ(Snapshot.Message.find('\n'), std::string::npos);
    // Verification fails during the TLS handshake, before curl sends any HTTP, so the server has
    // no request to record.
    EXPECT_TRUE(Untrusted.Requests().empty()); // no request got through
}

// Follows one lookup from start to release, with refused calls in between: wrong owner, wrong scan
// state, unknown handle and index out of range. Handles are checked by number to show that a
// refusal does not use one up.
TEST_F(cddb_https, ServiceLookupsAndApplyingACandidate)
{
    Service S;
    const std::string Drive = S.DiscoverDrives().at(0).OpaqueID;
    const Service::ScanHandle Scan = S.ScanBegin(1, Drive);
    Service::ScanSnapshot Disc;
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return S.GetScanSnapshot(1, Scan, Disc) && Disc.State == Service::ScanState::Completed; }));
    EXPECT_EQ(S.MetadataLookupBegin(2, Scan, ""), 0u); // another owner
    const Service::MetadataLookupHandle Lookup = S.MetadataLookupBegin(1, Scan, "me@example.org");
    // The refusal just above returned 0 and took no number, so this is the first handle.
    EXPECT_EQ(Lookup, 1u);
    const Service::MetadataLookupSnapshot Found = Finished(S, Lookup);
    EXPECT_EQ(Found.State, Service::MetadataLookupState::Completed);
    EXPECT_EQ(Found.Message, "CDDB found 2 match(es).");
    ASSERT_EQ(Found.Candidates.size(), 2u);
    EXPECT_EQ(Found.Candidates[1].AlbumTitle, "Night Sessions");
    // The address given to the lookup is split at the @ into the user and host words of the hello.
    EXPECT_EQ(Server.Requests().at(0).Hello, "me example.org libcddb 1.3.2");

    // A failed scan and a running one take no lookup.
    {
        ScopedEnv Fail("FAKE_CDPARANOIA_EXIT", "1");
        const Service::ScanHandle Failed = S.ScanBegin(1, Drive);
        ASSERT_TRUE(tarvik_test::WaitUntil(
            [&] { return S.GetScanSnapshot(1, Failed, Disc) && Disc.State == Service::ScanState::Failed; }));
        EXPECT_EQ(S.MetadataLookupBegin(1, Failed, ""), 0u);
        EXPECT_FALSE(S.ApplyMetadataCandidate(1, Failed, Lookup, 0)); // the scan is not Completed
    }
    {
        // The delay keeps the scan running while the lookup is refused. Releasing the scan must
        // also end its child process, or the fixture's destructor would find it.
        ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
        const Service::ScanHandle Running = S.ScanBegin(1, Drive);
        EXPECT_EQ(S.MetadataLookupBegin(1, Running, ""), 0u);
        EXPECT_TRUE(S.ReleaseScan(1, Running));
    }
    EXPECT_EQ(S.MetadataLookupBegin(1, Scan, ""), 2u); // the refused calls used no handle
    EXPECT_TRUE(S.ReleaseMetadataLookup(1, 2));

    EXPECT_FALSE(S.ApplyMetadataCandidate(2, Scan, Lookup, 0)); // another owner
    // Two candidates make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_FALSE(S.ApplyMetadataCandidate(1, Scan, Lookup, 2)); // out of range
    EXPECT_FALSE(S.ApplyMetadataCandidate(1, Scan, 99, 0));
    EXPECT_TRUE(S.ApplyMetadataCandidate(1, Scan, Lookup, 1));
    ASSERT_TRUE(S.GetScanSnapshot(1, Scan, Disc));
    EXPECT_EQ(Disc.Metadata.AlbumArtist, "Tarvik Band");
    EXPECT_EQ(Disc.Metadata.AlbumTitle, "Night Sessions");
    EXPECT_EQ(Disc.Metadata.Year, "2023");
    // The service hands on the title as parsed, with its leading spaces; the window trims it when
    // applying an entry.
    EXPECT_EQ(Disc.Tracks[0].Title, "  Night Sessions 1"); // untrimmed

    EXPECT_FALSE(S.CancelMetadataLookup(2, Lookup));
    EXPECT_TRUE(S.CancelMetadataLookup(1, Lookup)); // finished: still recorded, nothing changes
    Service::MetadataLookupSnapshot After;
    ASSERT_TRUE(S.GetMetadataLookupSnapshot(1, Lookup, After));
    EXPECT_EQ(After.State, Service::MetadataLookupState::Completed);
    EXPECT_FALSE(S.ReleaseMetadataLookup(2, Lookup));
    EXPECT_TRUE(S.ReleaseMetadataLookup(1, Lookup));
    EXPECT_FALSE(S.GetMetadataLookupSnapshot(1, Lookup, After));
}

TEST_F(cddb_https, CancellingOnAStalledServerEndsAtOnce)
{
    // The last argument makes the server stall, so a lookup can end only by being cancelled or by
    // curl's time limit.
    Server.Script(TwoMatches(), {}, {}, true);

    Service S;
    const Service::ScanHandle Scan = S.ScanBegin(1, S.DiscoverDrives().at(0).OpaqueID);
    Service::ScanSnapshot Disc;
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return S.GetScanSnapshot(1, Scan, Disc) && Disc.State == Service::ScanState::Completed; }));
    const Service::MetadataLookupHandle Lookup = S.MetadataLookupBegin(1, Scan, "");
    // The request must have arrived before the cancel, so that it interrupts a running curl and
    // not a lookup that is still queued.
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return Server.Requests().size() == 1; }));
    EXPECT_TRUE(S.CancelMetadataLookup(1, Lookup));
    const Service::MetadataLookupSnapshot Snapshot = Finished(S, Lookup);
    EXPECT_EQ(Snapshot.State, Service::MetadataLookupState::Cancelled);
    EXPECT_EQ(Snapshot.Message, "CDDB lookup cancelled.");
    S.ReleaseOwner(1);

    // The window: stopping the workers ends the lookup, and the scan keeps its tracks.
    Window.ScanSelectedDrive();
    // The count includes the service's query from above, so the second request is the window's.
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return Server.Requests().size() == 2; }));
    Window.StopAllWorkers();
    EXPECT_EQ(Drive().Phase, CDRipPhase::Ready);
    EXPECT_EQ(Drive().Tracks.size(), 12u);
    EXPECT_EQ(Count("CDDB lookup cancelled."), 2);
    // curl's own limit would also end a stalled lookup, with a "timed out" message; its absence
    // shows that the cancel did it.
    for (const std::string& Line : Drive().Log)
        EXPECT_EQ(Line.find("timed out"), std::string::npos) << Line;
    EXPECT_EQ(Server.Requests().size(), 2u); // no read after the cancel
}

TEST_F(cddb_https, ThirtyMatchesLeadToTenReads)
{
    std::string Body = "211 Found inexact matches, list follows (until terminating `.')\r\n";
    // Numbers 10 to 39 keep every identifier eight characters long and different from the others.
    for (int N = 0; N < 30; ++N)
        Body += "misc 970a38" + std::to_string(10 + N) + " Band / Album " + std::to_string(N) + "\r\n";
    Server.Script({200, Body + ".\r\n"}, {}, Entry("misc", "Album", "2000"));
    ScanAndWait();
    // The reads stop at ten although thirty matches were listed, and every read succeeded, so the
    // bound is on attempts and not on failures.
    EXPECT_EQ(Reads(), 10);
    EXPECT_EQ(Drive().CddbEntries.size(), 10u);

    Service S;
    EXPECT_EQ(ServiceLookup(S).Candidates.size(), 10u);
    // The service's lookup adds ten more to the running count, so the same bound holds there.
    EXPECT_EQ(Reads(), 20);
}
