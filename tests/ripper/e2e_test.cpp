// A whole rip as a person does it, headless: a fake drive with a three-track disc served by
// the stand-in cdparanoia, the loopback HTTPS CDDB server and the real ffmpeg; once through
// the window's own operations for each codec, once through the service's handles.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cddb_two_candidates.h"
#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/cddb_server.h"
#include "ripper/fake_drives.h"
#include "ripper/media_probe.h"
#include "temp_dir.h"

namespace {

using tarvik_test::CddbServer;
using tarvik_test::ScopedEnv;
using Service = AudioCDRipperService;

using ripper_test::kDiscId;
using ripper_test::kLengths;
const double kSeconds[] = {2, 3, 4};

class e2e : public ::testing::Test
{
protected:
    e2e()
    {
        ripper_test::ScriptTwoCandidates(Server);
    }
    void SetUp() override { ASSERT_EQ(Server.Error(), ""); }

    // The two saved files carry candidate 2's names and tags.
    void CheckFiles(const std::string& Ext, const char* CodecName)
    {
        const std::string Folder = "Right Band/Right Album/";
        ASSERT_EQ(tarvik_test::FilesBelow(Out), (std::vector<std::string>{Folder + "01 - Right Album Song 1." + Ext,
                                                                          Folder + "03 - Right Album Song 3." + Ext}));
        for (const int Track : {1, 3}) {
            const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(
                Out + "/" + Folder + "0" + std::to_string(Track) + " - Right Album Song " + std::to_string(Track) + "." + Ext);
            EXPECT_EQ(P.Codec, CodecName);
            EXPECT_NEAR(P.Duration, kSeconds[Track - 1], 0.1);
            EXPECT_EQ(P.Tag("title"), "Right Album Song " + std::to_string(Track));
            EXPECT_EQ(P.Tag("artist"), "Right Band");
            EXPECT_EQ(P.Tag("album"), "Right Album");
            EXPECT_EQ(P.Tag("date"), "2001");
            EXPECT_EQ(P.Tag("genre"), "Folk");
            EXPECT_EQ(P.Tag("track"), std::to_string(Track));
        }
    }

    void CheckQuery()
    {
        const std::vector<CddbServer::Request> Requests = Server.Requests();
        ASSERT_FALSE(Requests.empty());
        EXPECT_EQ(Requests[0].Command, std::string("cddb query ") + kDiscId + " 3 150 300 525 11");
    }

    tarvik_test::TempDir Dir;
    const std::string Out = Dir / "music";
    tarvik_test::FakeDriveTree Tree;
    CddbServer Server;
    ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    ScopedEnv Lengths{"FAKE_CDPARANOIA_LENGTHS", kLengths};
    ScopedEnv Host{"TARVIK_CDDB_SERVER", Server.HostPort()};
    ScopedEnv Trust{"CURL_CA_BUNDLE", Server.CaFile()};
    ScopedEnv Tmp{"TMPDIR", Dir.Path()};
};

} // namespace

TEST_F(e2e, TheWindowRipsTheDiscWithTheSecondCandidate)
{
    const struct
    {
        CDRipCodec Codec;
        const char* Ext;
        const char* CodecName;
    } Cases[] = {{CDRipCodec::OggVorbis, "ogg", "vorbis"}, {CDRipCodec::FLAC, "flac", "flac"}, {CDRipCodec::MP3, "mp3", "mp3"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Ext);
        std::filesystem::remove_all(Out);
        AudioCDRipperWindow Window;
        Window.Settings.OutputDirectory = Out;
        Window.Settings.MetadataLookupEnabled = true;
        Window.Settings.Codec = Case.Codec;
        Window.RescanDrives();
        CDRipDriveState& Drive = *Window.Drives.at(0);
        Window.ScanSelectedDrive();
        ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !Drive.WorkerRunning.load(); }));
        ASSERT_EQ(Drive.Phase, CDRipPhase::Ready);
        ASSERT_EQ(Drive.CddbEntries.size(), 2u);
        CheckQuery();

        Window.SelectCddbEntry(1);
        {
            std::lock_guard<std::mutex> Lock(Drive.Mutex);
            Drive.Tracks.at(1).Selected = false;
        }
        const std::size_t LogBefore = Drive.Log.size();
        AudioCDRipperWindow::StartRipWorker(Drive, Window.Settings);
        ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !Drive.WorkerRunning.load(); }));
        std::lock_guard<std::mutex> Lock(Drive.Mutex);
        ASSERT_EQ(Drive.Phase, CDRipPhase::Complete) << Drive.ErrorText;
        EXPECT_EQ(Drive.Drive.Status, "Complete");
        EXPECT_EQ(Drive.CompletedTracks, 2);
        CheckFiles(Case.Ext, Case.CodecName);

        const std::vector<std::string> RipLog(Drive.Log.begin() + static_cast<std::ptrdiff_t>(LogBefore), Drive.Log.end());
        const std::string Cdparanoia = "$ " + tarvik_test::RipperStandinDir() + "/cdparanoia -Z -d " + Tree.Node("sr0");
        const std::string Saved = "Saved " + Out + "/Right Band/Right Album/";
        const std::vector<std::string> Prefixes = {Cdparanoia + " 1 ", "$ /usr/bin/ffmpeg ", Saved + "01 - ",
                                                   Cdparanoia + " 3 ", "$ /usr/bin/ffmpeg ", Saved + "03 - ",
                                                   "Rip complete."};
        ASSERT_EQ(RipLog.size(), Prefixes.size());
        for (std::size_t I = 0; I < Prefixes.size(); ++I)
            EXPECT_EQ(RipLog[I].rfind(Prefixes[I], 0), 0u) << RipLog[I];
        Window.StopAllWorkers();
    }
}

TEST_F(e2e, TheServiceRipsTheDiscWithTheSecondCandidate)
{
    Service Svc;
    const std::vector<CDDriveInfo> Drives = Svc.DiscoverDrives();
    const Service::ScanHandle Scan = Svc.ScanBegin(3, Drives.at(0).OpaqueID);
    Service::ScanSnapshot Disc;
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return Svc.GetScanSnapshot(3, Scan, Disc) && Disc.State == Service::ScanState::Completed; }));
    ASSERT_EQ(Disc.Tracks.size(), 3u);
    const Service::MetadataLookupHandle Lookup = Svc.MetadataLookupBegin(3, Scan, "");
    Service::MetadataLookupSnapshot Found;
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        return Svc.GetMetadataLookupSnapshot(3, Lookup, Found) && Found.State == Service::MetadataLookupState::Completed;
    }));
    CheckQuery();
    ASSERT_TRUE(Svc.ApplyMetadataCandidate(3, Scan, Lookup, 1));
    ASSERT_TRUE(Svc.UpdateTrack(3, Scan, 2, "Right Album Song 2", "", false));
    CDRipSettings Settings;
    Settings.OutputDirectory = Out;
    const Service::RipHandle Rip = Svc.RipBegin(3, Scan, Settings);
    ASSERT_NE(Rip, 0u);
    Service::RipSnapshot Snap;
    std::vector<Service::RipState> Seen;
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        if (!Svc.GetRipSnapshot(3, Rip, Snap))
            return false;
        if (Seen.empty() || Seen.back() != Snap.State)
            Seen.push_back(Snap.State);
        return Snap.State == Service::RipState::Completed || Snap.State == Service::RipState::Failed;
    }));
    ASSERT_EQ(Snap.State, Service::RipState::Completed) << Snap.Message;
    EXPECT_EQ(Snap.CompletedTracks, 2u);
    EXPECT_EQ(Snap.SelectedTracks, 2u);
    EXPECT_EQ(Snap.DiscProgress, 1.0);
    EXPECT_EQ(Snap.Message, "Rip complete.");
    // The worker may have begun reading before the first look.
    EXPECT_TRUE(Seen.front() == Service::RipState::Queued || Seen.front() == Service::RipState::Reading)
        << static_cast<int>(Seen.front());
    CheckFiles("ogg", "vorbis");
    Svc.ReleaseOwner(3);
}
