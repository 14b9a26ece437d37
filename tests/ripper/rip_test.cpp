// The rip procedure through both drivers (the window's drive state and the service's rip
// handles) with the stand-in cdparanoia and eject and the real ffmpeg and ffprobe: commands,
// tags and durations of the outputs, skips, failures, cancels, the private workspace, the
// temporary output name, the eject, and the service's rip calls.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "ripper/media_probe.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::ScopedEnv;
using Service = AudioCDRipperService;

// Picks the front end a rip goes through. Tests that loop over kDrivers hold both to the same
// expectations and branch on this only where the two differ.
enum class Driver
{
    Window,
    Service,
};

const char* Name(Driver D)
{
    return D == Driver::Window ? "window" : "service";
}

// What a rip ended with, in the same words for both drivers.
struct Outcome
{
    // RunWindow can also give "other", for a phase that is none of these three, so an unexpected
    // end shows up as a failed comparison.
    std::string End; // "Complete", "Cancelled", "Error"
    // The window gives its error text after an error and otherwise its last log line; the service
    // gives the snapshot's message.
    std::string Message;
    int Completed = 0;
    double TrackProgress = 0.0;
    double DiscProgress = 0.0;
    double SpeedX = 0.0;
    double EtaSeconds = 0.0;
    // RunService leaves this empty, so checks on log lines are made for the window only.
    std::vector<std::string> Log; // the window's
};

// What one rip is given. Titles and Selected are walked by the same index, which also reads
// kTrackSeconds in RunWindow, so Selected needs an entry for each title and there can be at most
// three titles.
struct Spec
{
    std::vector<std::string> Titles = {"One", "Two", "Three"};
    std::vector<bool> Selected = {true, true, true};
    // While this is empty, the files' artist tag is expected to be the album artist, "Band".
    std::string TrackArtist;
    Service::DiscMetadata Album{"Band", "Record", "1999", "Rock"};
    CDRipSettings Settings;
    // Runs while the rip goes on, with a way to cancel it.
    std::function<void(const std::function<void()>& Cancel)> During;
};

// Three short tracks: 2, 3 and 4 seconds.
const char* const kTrackSectors = "150 225 300";
// Must agree with kTrackSectors at 75 sectors a second: 150 / 75 = 2, 225 / 75 = 3, 300 / 75 = 4.
const int kTrackSeconds[] = {2, 3, 4};

using tarvik_test::FilesBelow;

class rip : public ::testing::Test
{
protected:
    // The members are set up before this body runs, so Tmp has its value. The folder must exist
    // because Workspaces() iterates over it, and a missing one would throw.
    rip() { fs::create_directories(Tmp); }
    ~rip() override
    {
        // With WNOHANG, waitpid gives -1 when the process has no children, 0 when one is still
        // running and a process id when one ended without being reaped, so both kinds of leftover
        // fail the test.
        int Status = 0;
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1) << "a child was left behind";
    }

    // The base for the tests' specs. The output folder is filled in because the service refuses a
    // rip without one, and Skip means a file planted at a destination is left alone.
    Spec Defaults() const
    {
        Spec S;
        S.Settings.OutputDirectory = Out;
        S.Settings.OverwriteMode = CDRipOverwriteMode::Skip;
        return S;
    }

    Outcome Run(Driver D, const Spec& S) { return D == Driver::Window ? RunWindow(S) : RunService(S); }

    Outcome RunWindow(const Spec& S)
    {
        AudioCDRipperWindow Window;
        Window.RescanDrives();
        // The reference is into a state owned by Window, so it is good until the end of this
        // method. at() throws if the fake drive was not found.
        CDRipDriveState& State = *Window.Drives.at(0);
        for (std::size_t I = 0; I < S.Titles.size(); ++I) {
            CDTrackInfo Track;
            // Track numbers start at 1 while the vectors start at 0, so index 0 becomes track 1.
            Track.Number = static_cast<int>(I) + 1;
            Track.DurationSeconds = kTrackSeconds[I];
            Track.Title = S.Titles[I];
            Track.Artist = S.TrackArtist;
            Track.Selected = S.Selected[I];
            State.Tracks.push_back(Track);
        }
        State.AlbumArtist = S.Album.AlbumArtist;
        State.AlbumTitle = S.Album.AlbumTitle;
        State.Year = S.Album.Year;
        State.Genre = S.Album.Genre;
        // The state is filled in without the lock because this comes before StartRipWorker. From
        // that call on the worker shares it, which is why the results below are read under
        // State.Mutex.
        State.Phase = CDRipPhase::Ready;
        AudioCDRipperWindow::StartRipWorker(State, S.Settings);
        if (S.During)
            S.During([&] { State.CancelRequested = true; });
        EXPECT_TRUE(tarvik_test::WaitUntil([&] { return !State.WorkerRunning.load(); }));
        // WorkerRunning turning false says nothing about the thread itself, which stays joinable
        // until it is joined.
        if (State.Worker.joinable())
            State.Worker.join();
        std::lock_guard<std::mutex> Lock(State.Mutex);
        Outcome O;
        O.End = State.Phase == CDRipPhase::Complete    ? "Complete"
                : State.Phase == CDRipPhase::Cancelled ? "Cancelled"
                : State.Phase == CDRipPhase::Error     ? "Error"
                                                       : "other";
        // back() needs a log with at least one line. After a complete or cancelled rip the last
        // line is the closing message, such as "Rip complete."
        O.Message = State.Phase == CDRipPhase::Error ? State.ErrorText : State.Log.back();
        O.Completed = State.CompletedTracks;
        O.TrackProgress = State.TrackProgress;
        O.DiscProgress = State.DiscProgress;
        O.SpeedX = State.SpeedX;
        O.EtaSeconds = State.EtaSeconds;
        O.Log = State.Log;
        return O;
    }

    // A completed scan of the fake disc with the example titles, album and selection.
    Service::ScanHandle Scanned(Service& Svc, const Spec& S)
    {
        const std::vector<CDDriveInfo> Drives = Svc.DiscoverDrives();
        // The 1 is the owner, and the fixture uses it in all its calls. A rip asked for by owner 2
        // on this scan is refused.
        const Service::ScanHandle Scan = Svc.ScanBegin(1, Drives.at(0).OpaqueID);
        Service::ScanSnapshot Snapshot;
        // Waits for the scan to leave Queued and Running instead of waiting for Completed, so a
        // failed scan is reported by the next check at once and does not use up the wait.
        EXPECT_TRUE(tarvik_test::WaitUntil([&] {
            return Svc.GetScanSnapshot(1, Scan, Snapshot) && Snapshot.State != Service::ScanState::Queued &&
                   Snapshot.State != Service::ScanState::Running;
        }));
        EXPECT_EQ(Snapshot.State, Service::ScanState::Completed);
        // The edits go in after the scan has completed, since they change the tracks and album
        // held under its handle. UpdateTrack takes the track number, so index 0 is sent as 1.
        EXPECT_TRUE(Svc.UpdateMetadata(1, Scan, S.Album));
        for (std::size_t I = 0; I < S.Titles.size(); ++I)
            EXPECT_TRUE(Svc.UpdateTrack(1, Scan, static_cast<std::uint32_t>(I + 1), S.Titles[I], S.TrackArtist, S.Selected[I]));
        return Scan;
    }

    Outcome RunService(const Spec& S)
    {
        Service Svc;
        const Service::ScanHandle Scan = Scanned(Svc, S);
        const Service::RipHandle Rip = Svc.RipBegin(1, Scan, S.Settings);
        // Zero is the handle of a refused rip.
        EXPECT_NE(Rip, 0u);
        if (S.During)
            S.During([&] { EXPECT_TRUE(Svc.CancelRip(1, Rip)); });
        Service::RipSnapshot Snap;
        // Snap is filled through the reference on each pass, so once the wait ends it holds the
        // final state and the fields copied below.
        EXPECT_TRUE(tarvik_test::WaitUntil([&] {
            return Svc.GetRipSnapshot(1, Rip, Snap) && (Snap.State == Service::RipState::Completed ||
                                                        Snap.State == Service::RipState::Failed ||
                                                        Snap.State == Service::RipState::Cancelled);
        }));
        // A release cancels, and the service ejects after completion until then: let it start.
        if (Snap.State == Service::RipState::Completed && S.Settings.EjectAfterRip) {
            EXPECT_TRUE(tarvik_test::WaitUntil([&] { return !tarvik_test::ReadFile(Dir / "eject.log").empty(); }));
        }
        // The release comes after the last snapshot, because a released handle gives no more
        // snapshots.
        EXPECT_TRUE(Svc.ReleaseRip(1, Rip));
        Outcome O;
        // Any state other than Completed or Cancelled maps to "Error", including one left by a
        // wait that ran out; the EXPECT_TRUE above reports that case separately.
        O.End = Snap.State == Service::RipState::Completed   ? "Complete"
                : Snap.State == Service::RipState::Cancelled ? "Cancelled"
                                                             : "Error";
        O.Message = Snap.Message;
        O.Completed = static_cast<int>(Snap.CompletedTracks);
        O.TrackProgress = Snap.TrackProgress;
        O.DiscProgress = Snap.DiscProgress;
        O.SpeedX = Snap.SpeedX;
        O.EtaSeconds = Snap.EtaSeconds;
        return O;
    }

    // Gives the start of a logged read, for track 3 "-Z -d <node> 3". Callers add a space and the
    // workspace path.
    std::string ReadCommand(int Track) const
    {
        // The stand-in logs its arguments (without its own path).
        return "-Z -d " + Tree.Node("sr0") + " " + std::to_string(Track);
    }

    std::vector<std::string> CalledReads() const
    {
        std::vector<std::string> Reads;
        std::string Text = tarvik_test::ReadFile(Dir / "cdparanoia.log");
        std::size_t Start = 0;
        for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
            if (Text.compare(Start, 3, "-Z ") == 0)
                Reads.push_back(Text.substr(Start, End - Start));
        return Reads;
    }

    // The rip runs inside the test process, so its workspace carries this process's id.
    // Workspaces() matches the shorter "tarvik-cdrip-" and so finds folders with any id.
    std::string WorkspacePrefix() const { return Tmp + "/tarvik-cdrip-" + std::to_string(getpid()) + "-"; }

    // The workspaces left in the temporary folder.
    std::vector<std::string> Workspaces() const
    {
        std::vector<std::string> Found;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        for (const auto& Entry : fs::directory_iterator(Tmp))
            if (Entry.path().filename().string().rfind("tarvik-cdrip-", 0) == 0)
                Found.push_back(Entry.path().filename().string());
        return Found;
    }

    // Dir comes first because Out, Tmp and several of the variables below are built from it.
    // Destruction runs in reverse, so the ScopedEnv members go before the folder they point into.
    tarvik_test::TempDir Dir;
    tarvik_test::FakeDriveTree Tree;
    const std::string Out = Dir / "out";
    const std::string Tmp = Dir / "tmp";
    ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    ScopedEnv CallLog{"FAKE_CDPARANOIA_LOG", Dir / "cdparanoia.log"};
    ScopedEnv EjectLog{"FAKE_EJECT_LOG", Dir / "eject.log"};
    ScopedEnv Lengths{"FAKE_CDPARANOIA_LENGTHS", kTrackSectors};
    // Puts the workspaces inside this test's own folder, so that counting them in Tmp is not
    // disturbed by other processes.
    ScopedEnv TempFolder{"TMPDIR", Tmp};
};

const Driver kDrivers[] = {Driver::Window, Driver::Service};

} // namespace

TEST_F(rip, EveryCodecGivesTaggedFilesOfTheTracksLength)
{
    const struct
    {
        CDRipCodec Codec;
        const char* Ext;
        const char* CodecName;
        // When false, the album's year and genre are blanked for the rip, and the output must then
        // have no such tags at all, not empty ones.
        bool bYearAndGenre;
    } Cases[] = {
        {CDRipCodec::OggVorbis, "ogg", "vorbis", true},
        {CDRipCodec::FLAC, "flac", "flac", true},
        {CDRipCodec::MP3, "mp3", "mp3", false},
    };
    for (const Driver D : kDrivers) {
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Name(D)) + " " + Case.Ext);
            // The settings say Skip, so files from the previous driver would make this rip skip
            // its tracks. The read log goes too, because exactly two reads are expected.
            fs::remove_all(Out);
            fs::remove(Dir / "cdparanoia.log");
            Spec S = Defaults();
            S.Settings.Codec = Case.Codec;
            S.Settings.Mp3BitrateKbps = 192;
            // The gap in the middle shows that track 3 keeps its own number and is not renumbered
            // as the second selected track.
            S.Selected = {true, false, true};
            S.Titles = {"One", "Two", ""};
            if (!Case.bYearAndGenre)
                S.Album.Year = S.Album.Genre = "";
            const Outcome O = Run(D, S);
            ASSERT_EQ(O.End, "Complete") << O.Message;
            EXPECT_EQ(O.Completed, 2);
            EXPECT_EQ(O.DiscProgress, 1.0);
            EXPECT_EQ(O.TrackProgress, 1.0);
            EXPECT_EQ(O.Message, "Rip complete.");
            const std::string Ext = Case.Ext;
            // The whole list is compared, so a leftover temporary file would fail here as well.
            EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"Band/Record/01 - One." + Ext,
                                                                 "Band/Record/03 - Track 03." + Ext}));
            const std::vector<std::string> Reads = CalledReads();
            ASSERT_EQ(Reads.size(), 2u);
            for (int I : {0, 1}) {
                const int Track = I == 0 ? 1 : 3;
                const std::string Wav = "/track-" + std::to_string(Track) + ".wav";
                // The middle of the workspace name is not known in advance, so the line is checked
                // from both ends: the command and folder prefix first, then the file name.
                EXPECT_EQ(Reads[I].rfind(ReadCommand(Track) + " " + WorkspacePrefix(), 0), 0u) << Reads[I];
                EXPECT_EQ(Reads[I].substr(Reads[I].size() - Wav.size()), Wav);
                if (D == Driver::Window) {
                    // The logged command is the one that ran.
                    EXPECT_NE(std::find(O.Log.begin(), O.Log.end(),
                                        "$ " + tarvik_test::RipperStandinDir() + "/cdparanoia " + Reads[I]),
                              O.Log.end());
                }
            }
            if (D == Driver::Window) {
                // Collects the encoder commands by their fixed options. They are in track order,
                // so Encodes[1] belongs to track 3.
                std::vector<std::string> Encodes;
                for (const std::string& Line : O.Log)
                    if (Line.find("ffmpeg -hide_banner -nostdin -loglevel warning -progress pipe:1 -y -i ") != std::string::npos)
                        Encodes.push_back(Line);
                ASSERT_EQ(Encodes.size(), 2u);
                // Only the argument with a space in it is quoted in the log; track=3 stays bare.
                EXPECT_NE(Encodes[1].find(" -metadata 'title=Track 3' -metadata track=3 "), std::string::npos) << Encodes[1];
                // The encoder writes a temporary name beside the output; "Saved" names the final one.
                EXPECT_NE(Encodes[1].find(" '" + Out + "/Band/Record/.03 - Track 03.part-"), std::string::npos)
                    << Encodes[1];
                // The tail is a dot, the extension and the closing quote, hence size + 2: for ogg,
                // ".ogg'" is 5 characters. The temporary name has to keep the extension because
                // ffmpeg chooses the container from it.
                EXPECT_EQ(Encodes[1].substr(Encodes[1].size() - Ext.size() - 2), "." + Ext + "'");
                EXPECT_NE(std::find(O.Log.begin(), O.Log.end(), "Saved " + Out + "/Band/Record/03 - Track 03." + Ext),
                          O.Log.end());
            }
            for (int Track : {1, 3}) {
                const std::string File = Out + "/Band/Record/0" + std::to_string(Track) + " - " +
                                         (Track == 1 ? "One" : "Track 03") + "." + Ext;
                const tarvik_test::MediaProbe P = tarvik_test::ProbeMedia(File);
                EXPECT_EQ(P.Codec, Case.CodecName);
                // Encoders work in whole frames, so a length may be slightly off. The array starts
                // at 0: track 3 is entry 2, 4 seconds.
                EXPECT_NEAR(P.Duration, kTrackSeconds[Track - 1], 0.1);
                EXPECT_EQ(P.Tag("artist"), "Band");
                // The key for the album artist differs between formats, so either spelling is
                // accepted.
                EXPECT_EQ((P.Tag("album_artist").empty() ? P.Tag("albumartist") : P.Tag("album_artist")), "Band");
                EXPECT_EQ(P.Tag("album"), "Record");
                EXPECT_EQ(P.Tag("title"), Track == 1 ? "One" : "Track 3");
                EXPECT_EQ(P.Tag("track"), std::to_string(Track));
                if (Case.bYearAndGenre) {
                    EXPECT_EQ(P.Tag("date"), "1999");
                    EXPECT_EQ(P.Tag("genre"), "Rock");
                } else {
                    EXPECT_EQ(P.Tags.count("date"), 0u);
                    EXPECT_EQ(P.Tags.count("genre"), 0u);
                }
                if (Case.Codec == CDRipCodec::MP3) {
                    // The setting is in kilobits and the probe reports bits: 192 becomes 192000.
                    // The other codecs do not use this setting.
                    EXPECT_EQ(P.BitRate, 192000);
                }
            }
            EXPECT_TRUE(Workspaces().empty());
            EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), "");
        }
    }
}

TEST_F(rip, MissingToolsAndAnEmptySelectionFailBeforeAnyProgram)
{
    // Holds a link to ffmpeg and nothing else, so the missing reader is the only thing the rip can
    // complain about. In the "no tools" case both are absent and the reader is still the one
    // named.
    tarvik_test::TempDir OnlyFfmpeg;
    fs::create_symlink("/usr/bin/ffmpeg", OnlyFfmpeg / "ffmpeg");
    const struct
    {
        const char* Name;
        std::string Path;
        bool bSelect;
        const char* Message;
    } Cases[] = {
        {"no tools", Dir / "nothing", true, "cdparanoia not found."},
        {"only ffmpeg", OnlyFfmpeg.Path(), true, "cdparanoia not found."},
        {"no ffmpeg", tarvik_test::RipperStandinDir(), true, "ffmpeg not found."},
        {"nothing selected", tarvik_test::PathWithRipperStandins(), false, "No tracks are selected."},
    };
    for (const Driver D : kDrivers) {
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Name(D)) + " " + Case.Name);
            Spec S = Defaults();
            if (!Case.bSelect)
                S.Selected = {false, false, false};
            // The service's scan needs the stand-in, so the PATH changes once the rip starts.
            std::unique_ptr<ScopedEnv> Narrow;
            // Held by pointer so that the narrowed PATH is set in this branch only and yet lasts
            // through the rip below.
            if (D == Driver::Window)
                Narrow = std::make_unique<ScopedEnv>("PATH", Case.Path);
            Outcome O;
            // RunService cannot be used here, because PATH has to change between its scan and its
            // RipBegin.
            if (D == Driver::Service) {
                Service Svc;
                const Service::ScanHandle Scan = Scanned(Svc, S);
                ScopedEnv During("PATH", Case.Path);
                const Service::RipHandle Rip = Svc.RipBegin(1, Scan, S.Settings);
                // A missing tool or an empty selection does not refuse the call. The rip gets a
                // handle and then fails, with the reason in its snapshot.
                ASSERT_NE(Rip, 0u);
                Service::RipSnapshot Snap;
                ASSERT_TRUE(tarvik_test::WaitUntil(
                    [&] { return Svc.GetRipSnapshot(1, Rip, Snap) && Snap.State == Service::RipState::Failed; }));
                EXPECT_EQ(Snap.Message, Case.Message);
                // The count follows the selection and not what was ripped: 3 even though no track
                // was read.
                EXPECT_EQ(Snap.SelectedTracks, Case.bSelect ? 3u : 0u);
                EXPECT_TRUE(Svc.ReleaseRip(1, Rip));
            } else {
                O = RunWindow(S);
                EXPECT_EQ(O.End, "Error");
                EXPECT_EQ(O.Message, Case.Message);
                EXPECT_EQ(O.Log.back(), Case.Message);
                EXPECT_EQ(O.Completed, 0);
                EXPECT_EQ(O.TrackProgress, 0.0);
                EXPECT_EQ(O.DiscProgress, 0.0);
            }
            // The service has scanned by now, so the log itself may not be empty; only reads are
            // ruled out.
            EXPECT_TRUE(CalledReads().empty());
            EXPECT_TRUE(Workspaces().empty());
        }
    }
}

TEST_F(rip, SkippedTracksAndTheEjectAfterACompleteRip)
{
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        fs::remove_all(Out);
        fs::remove(Dir / "eject.log");
        Spec S = Defaults();
        S.Settings.Codec = CDRipCodec::FLAC;
        S.Settings.EjectAfterRip = true;
        fs::create_directories(Out + "/Band/Record");
        // The text is not FLAC data, so any rewrite of the file would show in the comparison
        // below. The path must be exactly what the naming template gives for track 1, or nothing
        // would be skipped.
        tarvik_test::WriteFile(Out + "/Band/Record/01 - One.flac", "kept");
        const Outcome O = Run(D, S);
        ASSERT_EQ(O.End, "Complete") << O.Message;
        // Three tracks are selected and one is skipped, so 2 are completed, while the disc
        // progress still reaches 1.0.
        EXPECT_EQ(O.Completed, 2);
        EXPECT_EQ(O.DiscProgress, 1.0);
        // The speed keeps its last value after the end, and the remaining time settles at 0 and
        // not at the -1 of a fresh state.
        EXPECT_GT(O.SpeedX, 0.0);
        EXPECT_EQ(O.EtaSeconds, 0.0);
        EXPECT_EQ(tarvik_test::ReadFile(Out + "/Band/Record/01 - One.flac"), "kept");
        EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"Band/Record/01 - One.flac", "Band/Record/02 - Two.flac",
                                                             "Band/Record/03 - Three.flac"}));
        if (D == Driver::Window) {
            EXPECT_NE(std::find(O.Log.begin(), O.Log.end(), "Skipping track 1: destination exists."), O.Log.end());
        }
        // One line with the node means one eject. The window's worker has been joined by now, and
        // RunService waited for the log, so there is no race in reading it.
        EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), Tree.Node("sr0") + "\n");

        // Every track skipped: still complete, and still ejected.
        fs::remove(Dir / "eject.log");
        // The rip above wrote tracks 2 and 3, so the same spec now finds all three destinations
        // taken.
        const Outcome All = Run(D, S);
        EXPECT_EQ(All.End, "Complete");
        EXPECT_EQ(All.Completed, 0);
        EXPECT_EQ(All.DiscProgress, 1.0);
        // The drivers differ when no track is read: the window's track progress stands at 0.05,
        // the service's stays at 0.0.
        EXPECT_EQ(All.TrackProgress, D == Driver::Window ? 0.05 : 0.0);
        EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), Tree.Node("sr0") + "\n");
        if (D == Driver::Window) {
            EXPECT_EQ(std::count_if(All.Log.begin(), All.Log.end(),
                                    [](const std::string& L) { return L.rfind("Skipping track ", 0) == 0; }),
                      3);
        }
    }
}

TEST_F(rip, AFailedReadStopsTheRipAndKeepsEarlierTracks)
{
    ScopedEnv Fail("FAKE_CDPARANOIA_FAIL_TRACK", "2");
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        fs::remove_all(Out);
        fs::remove(Dir / "cdparanoia.log");
        Spec S = Defaults();
        // Asked for on purpose: the empty eject log below shows that a failed rip does not eject.
        S.Settings.EjectAfterRip = true;
        const Outcome O = Run(D, S);
        EXPECT_EQ(O.End, "Error");
        const std::string Output = "##: -3 [read] @ 0\nUnable to read track 2 from " + Tree.Node("sr0") + "\n";
        // The window shows the reader's whole output on lines of its own, the service only the
        // first line, after a space.
        EXPECT_EQ(O.Message, D == Driver::Window ? "Read failed for track 2:\n" + Output
                                                 : std::string("Read failed for track 2: ##: -3 [read] @ 0"));
        EXPECT_EQ(O.Completed, 1);
        // Track 1 was finished before the failure, so its file stays, and Completed counts it.
        EXPECT_EQ(FilesBelow(Out), std::vector<std::string>{"Band/Record/01 - One.ogg"});
        EXPECT_EQ(CalledReads().size(), 2u); // track 3 is not tried
        EXPECT_TRUE(Workspaces().empty());
        EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), "");
    }
}

TEST_F(rip, AFailedEncodeLeavesNoFileAndALaterSkipRipEncodesTheTrack)
{
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        fs::remove_all(Out);
        Spec S = Defaults();
        S.Selected = {true, false, false};
        {
            // The encoder's folder is put in front so that its ffmpeg is found before the real
            // one. Both variables end with this block, which is why the second rip below gets the
            // real encoder.
            ScopedEnv Encoder("PATH", tarvik_test::EncoderStandinDir() + ":" + tarvik_test::PathWithRipperStandins());
            ScopedEnv Mode("FAKE_FFMPEG_MODE", "fail");
            const Outcome O = Run(D, S);
            EXPECT_EQ(O.End, "Error");
            // As with a failed read, the window quotes all of the output and the service just its
            // first line, here a progress line.
            EXPECT_EQ(O.Message, D == Driver::Window
                                     ? "Encode failed for track 1:\nout_time_us=1000000\nEncoder stand-in failed on "
                                       "purpose\nsecond line\n"
                                     : std::string("Encode failed for track 1: out_time_us=1000000"));
            // Neither the final name nor a temporary one may remain.
            EXPECT_EQ(FilesBelow(Out), std::vector<std::string>{});
            EXPECT_TRUE(Workspaces().empty());
        }
        // The settings still say Skip, so anything left at the destination would make this rip
        // skip track 1 and end with 0 completed.
        const Outcome Again = Run(D, S);
        EXPECT_EQ(Again.End, "Complete") << Again.Message;
        EXPECT_EQ(Again.Completed, 1);
        ASSERT_EQ(FilesBelow(Out), std::vector<std::string>{"Band/Record/01 - One.ogg"});
        EXPECT_EQ(tarvik_test::ProbeMedia(Out + "/Band/Record/01 - One.ogg").Codec, "vorbis");
    }
}

TEST_F(rip, CancelWhileReadingOrEncodingLeavesNothingBehind)
{
    const struct
    {
        const char* Name;
        bool bEncoding;
    } Cases[] = {{"reading", false}, {"encoding", true}};
    for (const Driver D : kDrivers) {
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Name(D)) + " " + Case.Name);
            fs::remove_all(Out);
            fs::remove(Dir / "eject.log");
            fs::remove(Dir / "cdparanoia.log");
            ScopedEnv Encoder("PATH", tarvik_test::EncoderStandinDir() + ":" + tarvik_test::PathWithRipperStandins());
            // Only the reading case slows the reader down. The encoding case passes nullopt, so it
            // gets to the encoder without that delay.
            ScopedEnv SlowRead("FAKE_CDPARANOIA_READ_DELAY", Case.bEncoding ? std::nullopt : std::optional<std::string>("600"));
            Spec S = Defaults();
            S.Settings.EjectAfterRip = true;
            // Run calls this while the worker is busy. An ASSERT here leaves only the lambda, so
            // if its wait fails, Cancel is not called.
            S.During = [&](const std::function<void()>& Cancel) {
                if (Case.bEncoding) {
                    // The encoder's temporary file is the first thing to appear below Out, so one
                    // file means that the encode has begun.
                    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return FilesBelow(Out).size() == 1; }));
                } else {
                    // The logged call shows that the reader has been started, and the delay keeps
                    // it busy while the cancel arrives.
                    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return CalledReads().size() == 1; }));
                }
                Cancel();
            };
            const Outcome O = Run(D, S);
            EXPECT_EQ(O.End, "Cancelled");
            EXPECT_EQ(O.Message, "Rip cancelled.");
            EXPECT_EQ(O.Completed, 0);
            // A cancel leaves the progress where the interrupted step had it, 0.62 in the read and
            // 0.98 in the encode, and does not reset it or move it to 1.0.
            EXPECT_EQ(O.TrackProgress, Case.bEncoding ? 0.98 : 0.62);
            EXPECT_EQ(FilesBelow(Out), std::vector<std::string>{});
            EXPECT_TRUE(Workspaces().empty());
            EXPECT_EQ(tarvik_test::ReadFile(Dir / "eject.log"), "");
            // Tracks 2 and 3 are selected too, so a single read shows that the rip did not go on
            // to the next track.
            EXPECT_EQ(CalledReads().size(), 1u);
        }
    }
}

TEST_F(rip, WorkspaceFailuresAndPlantedFolders)
{
    // TMPDIR naming a regular file: no workspace, no program run.
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        tarvik_test::WriteFile(Dir / "plain-file", "x");
        Spec S = Defaults();
        std::unique_ptr<ScopedEnv> NoTmp;
        // The window is given the bad TMPDIR for its whole run, the service only after its scan,
        // so that what fails is the rip.
        if (D == Driver::Window)
            NoTmp = std::make_unique<ScopedEnv>("TMPDIR", Dir / "plain-file");
        S.During = nullptr;
        Outcome O;
        if (D == Driver::Service) {
            Service Svc;
            const Service::ScanHandle Scan = Scanned(Svc, S);
            ScopedEnv During("TMPDIR", Dir / "plain-file");
            const Service::RipHandle Rip = Svc.RipBegin(1, Scan, S.Settings);
            Service::RipSnapshot Snap;
            ASSERT_TRUE(tarvik_test::WaitUntil(
                [&] { return Svc.GetRipSnapshot(1, Rip, Snap) && Snap.State == Service::RipState::Failed; }));
            O.Message = Snap.Message;
        } else {
            O = RunWindow(S);
            EXPECT_EQ(O.End, "Error");
        }
        EXPECT_EQ(O.Message, "Could not create the host rip workspace.");
        EXPECT_TRUE(CalledReads().empty());
        // Not even the output folder exists, so the workspace has to be made before anything is
        // created below Out.
        EXPECT_FALSE(fs::exists(Out));
    }

    // Folders planted under the names a predictable workspace would take, each with a link
    // to a file of the user's: the rip uses a folder of its own and the file stays as it was.
    tarvik_test::WriteFile(Dir / "precious", "precious");
    std::vector<std::string> Planted;
    // The stamps stand for counters and the current time; "0", for one, gives a folder named by
    // the prefix followed by 0.
    for (const std::string& Stamp : {std::string("0"), std::string("1"), std::to_string(std::time(nullptr))}) {
        const std::string Folder = WorkspacePrefix() + Stamp;
        fs::create_directories(Folder);
        // Writing track 1 to this path would follow the link and replace the text in "precious".
        fs::create_symlink(Dir / "precious", Folder + "/track-1.wav");
        Planted.push_back(Folder);
    }
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        fs::remove_all(Out);
        Spec S = Defaults();
        S.Selected = {true, false, false};
        const Outcome O = Run(D, S);
        EXPECT_EQ(O.End, "Complete") << O.Message;
        EXPECT_EQ(tarvik_test::ReadFile(Dir / "precious"), "precious");
        // The links must still be links: the rip may neither replace them nor clear them away with
        // its own workspace.
        for (const std::string& Folder : Planted)
            EXPECT_TRUE(fs::is_symlink(Folder + "/track-1.wav"));
        // The three planted folders are all that is left, so the rip's own workspace was removed.
        EXPECT_EQ(Workspaces().size(), Planted.size());
    }
}

TEST_F(rip, ARenameThatFailsFailsTheRip)
{
    for (const Driver D : kDrivers) {
        SCOPED_TRACE(Name(D));
        fs::remove_all(Out);
        // A folder in the output's place: the encode succeeds, the rename over it cannot.
        fs::create_directories(Out + "/Band/Record/01 - One.ogg/inside");
        Spec S = Defaults();
        // Needed to reach the rename at all: under Skip the folder would count as an existing
        // destination, and AutoNumber would move on to another name.
        S.Settings.OverwriteMode = CDRipOverwriteMode::Overwrite;
        S.Selected = {true, false, false};
        const Outcome O = Run(D, S);
        EXPECT_EQ(O.End, "Error");
        // Only the fixed start is compared; the text after the colon is left open and printed if
        // the check fails.
        EXPECT_EQ(O.Message.rfind("Could not save track 1: ", 0), 0u) << O.Message;
        // Only the planted folder's content is there: no temporary file stayed.
        for (const auto& Entry : fs::directory_iterator(Out + "/Band/Record"))
            EXPECT_EQ(Entry.path().filename(), "01 - One.ogg");
    }
}

TEST_F(rip, TheServicesRipCalls)
{
    // One service is used for the whole test, so that the rip handles can be followed from call to
    // call.
    Service Svc;
    Spec S = Defaults();
    const Service::ScanHandle Scan = Scanned(Svc, S);

    // Refusals.
    CDRipSettings NoFolder = S.Settings;
    NoFolder.OutputDirectory.clear();
    EXPECT_EQ(Svc.RipBegin(1, Scan, NoFolder), 0u);
    EXPECT_EQ(Svc.RipBegin(2, Scan, S.Settings), 0u); // another owner's scan
    // A handle that this service has not given out.
    EXPECT_EQ(Svc.RipBegin(1, Scan + 100, S.Settings), 0u);
    {
        // The delay keeps the new scan from completing before RipBegin is called on it. The block
        // ends the delay, so later scans run at normal speed.
        ScopedEnv Slow("FAKE_CDPARANOIA_DELAY", "600");
        const std::vector<CDDriveInfo> Drives = Svc.DiscoverDrives();
        const Service::ScanHandle Running = Svc.ScanBegin(1, Drives.at(0).OpaqueID);
        EXPECT_EQ(Svc.RipBegin(1, Running, S.Settings), 0u);
        EXPECT_TRUE(Svc.ReleaseScan(1, Running));
    }
    {
        // Makes the scan end as Failed. Its handle can still be asked for a snapshot, but a rip
        // cannot be started from it.
        ScopedEnv Fail("FAKE_CDPARANOIA_EXIT", "1");
        const std::vector<CDDriveInfo> Drives = Svc.DiscoverDrives();
        const Service::ScanHandle Failed = Svc.ScanBegin(1, Drives.at(0).OpaqueID);
        Service::ScanSnapshot Snapshot;
        ASSERT_TRUE(tarvik_test::WaitUntil(
            [&] { return Svc.GetScanSnapshot(1, Failed, Snapshot) && Snapshot.State == Service::ScanState::Failed; }));
        EXPECT_EQ(Svc.RipBegin(1, Failed, S.Settings), 0u);
    }

    // A completed rip: the first handle is 1; cancelling it changes nothing.
    S.Selected = {true, false, false};
    // The scan already holds its tracks, so changing S has no effect on it. These calls are what
    // deselects tracks 2 and 3.
    EXPECT_TRUE(Svc.UpdateTrack(1, Scan, 2, "Two", "", false));
    EXPECT_TRUE(Svc.UpdateTrack(1, Scan, 3, "Three", "", false));
    const Service::RipHandle Done = Svc.RipBegin(1, Scan, S.Settings);
    // Five calls were refused above, and none of them used up a number.
    EXPECT_EQ(Done, 1u);
    Service::RipSnapshot Snap;
    ASSERT_TRUE(Svc.GetRipSnapshot(1, Done, Snap));
    // Read right after RipBegin without waiting, so the count must be in place when the call
    // returns.
    EXPECT_EQ(Snap.SelectedTracks, 1u);
    // Another owner is turned away even with a handle that exists.
    EXPECT_FALSE(Svc.GetRipSnapshot(2, Done, Snap));
    EXPECT_FALSE(Svc.CancelRip(2, Done));
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return Svc.GetRipSnapshot(1, Done, Snap) && Snap.State == Service::RipState::Completed; }));
    // Reports success although there is nothing left to stop; the snapshot below still says
    // Completed.
    EXPECT_TRUE(Svc.CancelRip(1, Done));
    ASSERT_TRUE(Svc.GetRipSnapshot(1, Done, Snap));
    EXPECT_EQ(Snap.State, Service::RipState::Completed);
    EXPECT_EQ(Snap.Message, "Rip complete.");
    EXPECT_EQ(Snap.CurrentTrack, 1u);

    // Releasing a running rip waits for its worker: nothing runs afterwards.
    ScopedEnv SlowRead("FAKE_CDPARANOIA_READ_DELAY", "600");
    // Track 1's file exists by now. Under Skip the rip would pass over it and never get to
    // Reading.
    S.Settings.OverwriteMode = CDRipOverwriteMode::AutoNumber;
    const Service::RipHandle Running = Svc.RipBegin(1, Scan, S.Settings);
    EXPECT_EQ(Running, 2u);
    ASSERT_TRUE(tarvik_test::WaitUntil(
        [&] { return Svc.GetRipSnapshot(1, Running, Snap) && Snap.State == Service::RipState::Reading; }));
    EXPECT_EQ(Snap.Message, "Reading track 1\u2026");
    EXPECT_TRUE(Svc.ReleaseRip(1, Running));
    // Checked at once, with no wait: ReleaseRip may return only when the reader process is gone as
    // well as the worker.
    EXPECT_TRUE(tarvik_test::ChildProcessNames().empty());
    // After the release the handle is unknown, so a snapshot and a second release are both
    // refused.
    EXPECT_FALSE(Svc.GetRipSnapshot(1, Running, Snap));
    EXPECT_FALSE(Svc.ReleaseRip(1, Running));
    EXPECT_TRUE(Workspaces().empty());
}

TEST_F(rip, ASecondStartWhileTheWorkerRunsChangesNothing)
{
    // Keeps the first worker inside its read while the second start is made.
    ScopedEnv SlowRead("FAKE_CDPARANOIA_READ_DELAY", "600");
    AudioCDRipperWindow Window;
    Window.RescanDrives();
    CDRipDriveState& State = *Window.Drives.at(0);
    CDTrackInfo Track;
    Track.Number = 1;
    Track.DurationSeconds = 2;
    Track.Selected = true;
    State.Tracks = {Track};
    CDRipSettings Settings = Defaults().Settings;
    AudioCDRipperWindow::StartRipWorker(State, Settings);
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return CalledReads().size() == 1; }));
    // The id names the running thread, so a start that replaced the worker would change it.
    const std::thread::id Worker = State.Worker.get_id();
    AudioCDRipperWindow::StartRipWorker(State, Settings);
    EXPECT_EQ(State.Worker.get_id(), Worker);
    // The second start must not cancel the running rip in order to take its place.
    EXPECT_FALSE(State.CancelRequested.load());
    Window.StopAllWorkers();
    // Read without the lock, which is fine once StopAllWorkers has joined the worker.
    EXPECT_EQ(State.Phase, CDRipPhase::Cancelled);
    // Still the one read from the first start, so the second one launched no program.
    EXPECT_EQ(CalledReads().size(), 1u);
}
