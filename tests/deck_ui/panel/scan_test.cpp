// The playlist header, the duration scan (inline and on the job system) with its probe of
// real files made by ffmpeg, the stream fallback, the whitelist and teardown of a panel whose
// job is still probing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core.h"
#include "commander/divazaduvudlistview.h"
#include "core/job_system.h"
#include "deck_panel_env.h"
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_scan.h"
#include "deck_ui/gldeckpanel_text.h"
#include "fake_media_service.h"
#include "widgets/gllabel.h"

// Checks how a panel turns audio files into duration texts, mostly by running the real scan over
// short tones generated on the spot and comparing the result with what ffprobe reports. A scan
// starts from the active playlist, probes inside the call when the core has no job system or on
// workers when it has one, and leaves its results queued. Rows change only when
// ApplyDurationProbeResults takes that queue, so tests start a scan, apply, then compare texts.
// The fixture swaps the global core pointer, and a global hook lets tests count probes or hold one
// midway.
extern char** environ;

namespace fs = std::filesystem;
using deck_panel_test::DeckDirsTest;
using gldeckpanel_detail::ProbeStreamDuration;

namespace {

// Runs a program (no shell) and keeps its standard output; false when it did not exit with 0.
bool ScanRunProgram(std::vector<std::string> Args, std::string* Out = nullptr)
{
    // Pipe[0] is the parent's read end. Pipe[1] becomes the child's standard output, while its
    // error output still goes to the test's own.
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return false;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    // execve-style argument lists end with a null pointer. The other pointers borrow from Args,
    // which is taken by value and so outlives the spawn.
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    const int Spawned = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    // The parent's write end has to be closed before the read loop. While it stayed open, read
    // would never report end of file and the loop would hang after the child had exited.
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[256];
    // Reads to end of file before waiting for the child: a program that fills the pipe blocks
    // until someone reads, so waiting first could deadlock. After a failed spawn the loop is
    // skipped, as there is no child to read from or to wait for.
    for (ssize_t N; Spawned == 0 && (N = ::read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
        Text.append(Buffer, static_cast<std::size_t>(N));
    ::close(Pipe[0]);
    if (Spawned != 0)
        return false;
    int Status = 0;
    if (::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return false;
    // Written only on success, so after a failure the caller's string is unchanged.
    if (Out)
        *Out = Text;
    return true;
}

// The output format follows from the extension of Path, so one call serves ogg, mp3 and flac. A
// length of 2.0 becomes "duration=2.000000", and -y replaces a file that is already there.
bool ScanMakeSine(const fs::path& Path, double Seconds)
{
    return ScanRunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=" + std::to_string(Seconds), Path.string()});
}

// ffprobe's container duration as the deck's formatter writes it.
std::string ScanFfprobeText(const fs::path& Path)
{
    // The csv=p=0 form prints the bare number of seconds, which stod reads up to the line end. The
    // expected text comes from the encoded file and not from the requested length, because an
    // encoder may pad the tone.
    std::string Out;
    if (!ScanRunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                         Path.string()},
                        &Out))
        return "(ffprobe failed)";
    return gldeckpanel_detail::FormatDurationSeconds(std::stod(Out));
}

// Gives each test a panel with two empty playlists, the first active, and a core without a job
// system, so scans run inline until a test sets Root.pJobSystem.
class scan : public DeckDirsTest
{
protected:
    void SetUp() override
    {
        DeckDirsTest::SetUp();
        SavedCore = p;
        p = &Root;
        Panel.pPlaylistHeader = &Header;
        Panel.PlaylistManager.Playlists = {{"Mix", {}, -1}, {"Other", {}, -1}};
        Panel.PlaylistManager.ActiveIndex = 0;
    }
    void TearDown() override
    {
        // The scan and the workers are stopped before the core pointer and the hook are reset,
        // since a probe still running could use both.
        Panel.StopDurationScan();
        Jobs.Stop();
        p = SavedCore;
        gldeckpanel_detail::gDurationProbeBeforeStore = nullptr;
    }
    // Appends an entry without measuring it. The returned reference holds only until the next Add
    // to the same playlist, which may move the vector's elements.
    DIDuroTrackEntry& Add(const fs::path& Path, int Playlist = 0)
    {
        Panel.PlaylistManager.Playlists[static_cast<std::size_t>(Playlist)].Tracks.push_back(
            Panel.BuildTrackEntry(Path));
        return Panel.PlaylistManager.Playlists[static_cast<std::size_t>(Playlist)].Tracks.back();
    }
    std::vector<std::string> Texts(int Playlist = 0) const
    {
        std::vector<std::string> Out;
        for (const DIDuroTrackEntry& T : Panel.PlaylistManager.Playlists[static_cast<std::size_t>(Playlist)].Tracks)
            Out.push_back(T.DurationText);
        return Out;
    }
    // Frames until the scan has ended (the job system's workers deliver in their time).
    void ApplyUntilDone()
    {
        // The I == 0 part makes sure results are applied at least once even if the flag is already
        // down. The limit of 2000 rounds of 5 ms gives up after about ten seconds without failing,
        // so callers check the flag or the texts themselves.
        for (int I = 0; I < 2000 && (Panel.bDurationProbeRunning || I == 0); ++I) {
            Panel.ApplyDurationProbeResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Core Root;
    Core* SavedCore = nullptr;
    JobSystem Jobs{2};
    DIDuroHeadingLabel Header;
    tarvik_test::FakeMediaService Service;
    // Declared last so that it is destroyed first, before the header and the service it points to.
    DIDuroPanel Panel{0, &Service};
};

} // namespace

TEST_F(scan, HeaderSumsTimeSizeAndProgress)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::uint64_t>> Tracks; // duration text, size
        int Total, Done;
        std::string Want;
    };
    // 3:30 and 4:15 make 465 seconds, or 0.129 hours, shown as 0.1h; 7500000 bytes divided by
    // 1048576 give 7.15, shown as 7.2 MB. One of four done reads 25%. Unknown lengths add no time
    // but their sizes count. The last two cases pin the edge at ten hours: 9:59:59 is still below
    // it and keeps its decimal, rounding to 10.0h, while exactly ten hours prints 10h.
    const Case Cases[] = {
        {{}, 0, 0, "Mix - 0 tracks | 0h | 0 B"},
        {{{"3:30", 3500000}, {"4:15", 4000000}}, 0, 0, "Mix - 2 tracks | 0.1h | 7.2 MB"},
        {{{"3:30", 3500000}, {"4:15", 4000000}}, 4, 1, "Mix - 2 tracks | 0.1h | 7.2 MB | lengths 25%"},
        {{{"--:--", 10}, {"--:--", 10}}, 0, 0, "Mix - 2 tracks | 0h | 20 B"},
        {{{"10:00:00", 0}}, 0, 0, "Mix - 1 tracks | 10h | 0 B"},
        {{{"9:59:59", 0}}, 0, 0, "Mix - 1 tracks | 10.0h | 0 B"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Want);
        DIDuroPlaylist& Mix = Panel.PlaylistManager.Playlists[0];
        Mix.Tracks.clear();
        for (const auto& [Text, Size] : C.Tracks) {
            DIDuroTrackEntry T;
            T.FullPath = "/m/x.mp3";
            T.DurationText = Text;
            T.FileSize = Size;
            T.bHasFileSize = Size > 0;
            Mix.Tracks.push_back(T);
        }
        // No scan runs here. The flag and the counters are set by hand, so the progress part can
        // be checked at an exact fraction.
        Panel.bDurationProbeRunning = C.Total > 0;
        Panel.DurationProbeBlock().Total = C.Total;
        Panel.DurationProbeBlock().Done = C.Done;
        Panel.UpdatePlaylistHeader();
        EXPECT_EQ(Header.sText, C.Want);
    }
}

TEST_F(scan, StreamFallbackWhenTheContainerHasNoDuration)
{
    // A stream's length is D * Num / Den seconds, so 441000 ticks of 1/44100 make 10 seconds.
    const auto Audio = [](std::int64_t D, int Num, int Den) { return ProbeStreamDuration{true, true, D, Num, Den}; };
    const ProbeStreamDuration Video{true, false, 900, 1, 30};
    const struct
    {
        std::int64_t Container;
        std::vector<ProbeStreamDuration> Streams;
        std::string Want;
    } Cases[] = {
        {INT64_MIN, {Audio(441000, 1, 44100)}, "0:10"},
        {INT64_MIN, {Video}, "--:--"},
        {INT64_MIN, {Video, Audio(441000, 1, 44100)}, "0:10"},
        {INT64_MIN, {ProbeStreamDuration{false, false, 5, 1, 1}}, "0:05"}, // no codec parameters
        {INT64_MIN, {Audio(INT64_MIN, 1, 44100), Audio(88200, 1, 44100)}, "0:02"},
        {INT64_MIN, {Audio(100, 1, 0)}, "--:--"},
        {3000000, {Audio(441000, 1, 44100)}, "0:03"}, // the container wins
        {INT64_MIN, {}, "--:--"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(gldeckpanel_detail::FormatDurationSeconds(
                      gldeckpanel_detail::ProbeDurationSeconds(C.Container, C.Streams)),
                  C.Want)
            << C.Want;
}

TEST_F(scan, ProbesMatchFfprobeInlineAndOnTheJobSystem)
{
    const fs::path Music = Dir / "music";
    fs::create_directories(Music);
    const std::vector<std::pair<std::string, double>> Files = {{"a.ogg", 2.0}, {"b.mp3", 3.4}, {"c.flac", 4.6}};
    for (const auto& [Name, Seconds] : Files)
        ASSERT_TRUE(ScanMakeSine(Music / Name, Seconds)) << Name;
    std::ofstream(Music / "broken.mp3") << "not audio at all";
    std::vector<std::string> Want;
    for (const auto& [Name, Seconds] : Files)
        Want.push_back(ScanFfprobeText(Music / Name));
    // The text file with an mp3 name must keep the unknown mark and must not stop the scan from
    // finishing.
    Want.push_back("--:--");

    // Inline has to come first, because the second pass installs the job system in the core and it
    // stays there.
    for (bool bJobs : {false, true}) {
        SCOPED_TRACE(bJobs ? "job system" : "inline");
        Panel.PlaylistManager.Playlists[0].Tracks.clear();
        // Files of their own for each pass, so the first pass's cache answers nothing here.
        const fs::path Pass = Music / (bJobs ? "jobs" : "inline");
        fs::create_directories(Pass);
        for (const auto& [Name, Seconds] : Files)
            fs::copy_file(Music / Name, Pass / Name);
        fs::copy_file(Music / "broken.mp3", Pass / "broken.mp3");
        if (bJobs) {
            ASSERT_TRUE(Jobs.Start());
            Root.pJobSystem = &Jobs;
        }
        for (const auto& [Name, Seconds] : Files)
            Add(Pass / Name);
        Add(Pass / "broken.mp3");
        Panel.StartDurationScanForActivePlaylist();
        EXPECT_TRUE(Panel.bDurationProbeRunning);
        if (!bJobs) {
            // Probed in the call; shown from the next frame, which ends the scan.
            EXPECT_NE(Header.sText.find(" | lengths 0%"), std::string::npos) << Header.sText;
            // Although the inline probes have already run, all four rows still show the unknown
            // mark, since only applying the results writes to the rows.
            EXPECT_EQ(Texts(), std::vector<std::string>(4, "--:--"));
        }
        ApplyUntilDone();
        EXPECT_FALSE(Panel.bDurationProbeRunning);
        EXPECT_EQ(Texts(), Want);
        EXPECT_EQ(Header.sText.find("lengths"), std::string::npos);
    }

    // A second scan of the measured files is answered by the cache: nothing is measured.
    Panel.PlaylistManager.Playlists[0].Tracks.pop_back();
    // The texts are reset because entries with a known length would not be scanned at all, and the
    // cache would then go unasked.
    for (DIDuroTrackEntry& T : Panel.PlaylistManager.Playlists[0].Tracks)
        T.DurationText = "--:--";
    int Measured = 0;
    gldeckpanel_detail::gDurationProbeBeforeStore = [&](const std::string&) { ++Measured; };
    Jobs.Stop();
    Panel.StartDurationScanForActivePlaylist();
    ApplyUntilDone();
    EXPECT_EQ(Measured, 0);
    Want.pop_back();
    EXPECT_EQ(Texts(), Want);
}

TEST_F(scan, VisibleUnmeasuredRowsAndFourBelowAreQueued)
{
    // No list: nothing queued.
    for (int I = 0; I < 20; ++I)
        Add(Dir / ("t" + std::to_string(I) + ".ogg"));
    Panel.QueueVisibleDurationProbes();
    // Only queueing is checked, so the twenty paths need no files behind them.
    EXPECT_TRUE(Panel.DurationProbeQueuedPaths.empty());

    DIVazaduvudListView List;
    Panel.pPlaylistList = &List;
    List.ScrollIndex = 3;
    auto& Tracks = Panel.PlaylistManager.Playlists[0].Tracks;
    Tracks[4].DurationText = "0:02"; // measured already
    Tracks[5].FullPath.clear();
    // The window is the visible rows, at least one, plus four. With one visible row it covers rows
    // 3 to 7, and taking out the measured row 4 and the pathless row 5 leaves 3, 6 and 7: skipped
    // rows don't extend the window downwards.
    const int Span = std::max(List.VisibleRows(), 1) + 4;
    Panel.QueueVisibleDurationProbes();
    std::set<std::string> Expected;
    for (int I = 3; I < std::min(3 + Span, 20); ++I)
        if (I != 4 && I != 5)
            Expected.insert(Tracks[static_cast<std::size_t>(I)].FullPath);
    EXPECT_EQ(Panel.DurationProbeQueuedPaths, Expected);
    // The list is local to this test and is gone before the fixture's panel, so the panel must let
    // go of it here.
    Panel.pPlaylistList = nullptr;
}

TEST_F(scan, DuplicatesEveryEntryGetsTheLengthAndKnownLengthsStartNoJob)
{
    const fs::path Song = Dir / "song.ogg";
    ASSERT_TRUE(ScanMakeSine(Song, 2.0));
    Add(Song);
    Add(Song);
    Panel.StartDurationScanForActivePlaylist();
    // One call is enough: without a job system the probing was finished when the start call
    // returned. Both rows hold the same path, and each must get the text.
    Panel.ApplyDurationProbeResults();
    EXPECT_EQ(Texts(), std::vector<std::string>(2, ScanFfprobeText(Song)));

    // Every length known: no job, no progress.
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    int Measured = 0;
    gldeckpanel_detail::gDurationProbeBeforeStore = [&](const std::string&) { ++Measured; };
    Panel.StartDurationScanForActivePlaylist();
    EXPECT_FALSE(Panel.bDurationProbeRunning);
    EXPECT_EQ(Panel.DurationProbeBlock().Total.load(), 0);
    // The workers are stopped before the count is read, because Measured is a plain int that the
    // hook would raise from a worker thread.
    Jobs.Stop();
    EXPECT_EQ(Measured, 0);
}

TEST_F(scan, OnlyRegularFilesOfTheThreeFormatsAreOpened)
{
    // An HLS playlist named *.mp3 would have the demuxer open the file it names.
    const fs::path Target = Dir / "target.ogg";
    // The target is a valid three second file, so a probe that followed the playlist would show
    // 0:03 and not the unknown mark.
    ASSERT_TRUE(ScanMakeSine(Target, 3.0));
    const fs::path Hls = Dir / "x.mp3";
    std::ofstream(Hls) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" << Target.string() << "\n#EXT-X-ENDLIST\n";
    const fs::path Fifo = Dir / "y.mp3";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // probe that opened it would hang the test.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    for (const fs::path& Path : {Hls, Fifo}) {
        SCOPED_TRACE(Path.string());
        EXPECT_EQ(Panel.ProbeAudioDurationText(Path), "--:--");
        std::string Cached;
        // A refused path leaves no cache entry, so the unknown mark is not remembered as if it
        // were a length.
        EXPECT_FALSE(Service.DurationCacheHandle()->Get(Path.string(), Cached)) << Cached;
    }
}

TEST_F(scan, TabSwitchDropsTheOldScanAndRestartsAtZero)
{
    const fs::path A = Dir / "a.ogg", B = Dir / "b.ogg";
    ASSERT_TRUE(ScanMakeSine(A, 2.0));
    ASSERT_TRUE(ScanMakeSine(B, 3.0));
    Add(A, 0);
    Add(B, 1);
    // Inline: the first scan's results wait in the queue for the next frame.
    Panel.StartDurationScanForActivePlaylist();
    Panel.PlaylistManager.ActiveIndex = 1;
    // The held probe of the new scan shows its progress at 0.
    std::string SeenHeader;
    // Set after the first scan, so it sees only the second one. It reads the header from inside
    // the probe, when none of the new scan's files is done yet; were it never called, the empty
    // string would fail the check below.
    gldeckpanel_detail::gDurationProbeBeforeStore = [&](const std::string&) { SeenHeader = Header.sText; };
    Panel.StartDurationScanForActivePlaylist();
    EXPECT_NE(SeenHeader.find(" | lengths 0%"), std::string::npos) << SeenHeader;
    Panel.ApplyDurationProbeResults();
    // The first playlist keeps the unknown mark although its file was measured, which shows that
    // the queued result was dropped and not applied late.
    EXPECT_EQ(Texts(0), std::vector<std::string>{"--:--"});
    EXPECT_EQ(Texts(1), std::vector<std::string>{ScanFfprobeText(B)});
}

TEST_F(scan, teardownWhileTheJobIsHeldInsideAProbe)
{
    const fs::path Song = Dir / "held.ogg";
    ASSERT_TRUE(ScanMakeSine(Song, 2.0));
    std::mutex Gate;
    std::condition_variable Wake;
    bool bEntered = false, bReleased = false;
    std::string HeldPath;
    // Holds the worker between measuring and storing. Waiting on the condition releases Gate,
    // which lets the test thread see bEntered and later set bReleased.
    gldeckpanel_detail::gDurationProbeBeforeStore = [&](const std::string& Path) {
        std::unique_lock<std::mutex> Lock(Gate);
        HeldPath = Path;
        bEntered = true;
        Wake.notify_all();
        Wake.wait(Lock, [&] { return bReleased; });
    };
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    // A panel and a service on the heap, apart from the fixture's, so that the test can destroy
    // them at a chosen moment.
    auto Owned = std::make_unique<DIDuroPanel>(0, nullptr);
    auto OwnedService = std::make_unique<tarvik_test::FakeMediaService>();
    // This shared handle keeps the cache readable after the service that handed it out is gone.
    std::shared_ptr<DesktopMediaService::DurationCache> Cache = OwnedService->DurationCacheHandle();
    Owned->MediaService = OwnedService.get();
    Owned->PlaylistManager.Playlists = {{"Mix", {}, -1}};
    Owned->PlaylistManager.Playlists[0].Tracks.push_back(Owned->BuildTrackEntry(Song));
    Owned->StartDurationScanForActivePlaylist();
    {
        std::unique_lock<std::mutex> Lock(Gate);
        // Without this wait the stop could come before the job had begun its probe, and the
        // teardown would not meet a held job at all.
        Wake.wait(Lock, [&] { return bEntered; });
    }
    // Panel and service go while the job is held inside the probe.
    Owned->StopDurationScan();
    Owned->RaiseDurationProbeStop();
    Owned.reset();
    OwnedService.reset();
    {
        std::lock_guard<std::mutex> Lock(Gate);
        bReleased = true;
    }
    Wake.notify_all();
    // Stopping the workers comes before the cache is read, so the released job can store its text
    // first. It also comes before the locals that the hook refers to go out of scope.
    Jobs.Stop();
    // The job stored its text through the handle it holds and dropped its result.
    std::string Text;
    EXPECT_TRUE(Cache->Get(HeldPath, Text));
    EXPECT_EQ(Text, "0:02");
}
