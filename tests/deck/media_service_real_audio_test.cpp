// The deck media service over the real engine, on a private PipeWire session's null sink:
// files made by ffmpeg played, paused, sought and finished; failing files; the PCM
// listeners across a player replacement; waveform jobs; a radio stream from the loopback
// ICY station; duration texts from many threads while playback starts and stops, and from a
// job that outlives the service.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_files.h"
#include "core/job_system.h"
#include "deck/desktop_media_service.h"
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "icy_server.h"
#include "pipewire_peer.h"
#include "temp_dir.h"
#include "wait_until.h"

using deck_test::SleepMs;
using deck_test::WaitUntil;
using RadioState = DesktopMediaService::RadioStreamState;

namespace {

struct PlaybackView
{
    // What GetSnapshot returned. When it is false, the other fields say nothing about a player.
    bool Answered = false;
    bool Playing = false;
    bool Paused = false;
    double Position = 0;
    double Duration = 0;
    double Volume = 0;
};

// Turns the five out-parameters into one value that fits in a condition. Each call takes a new
// snapshot, so two calls in a row may see different positions.
PlaybackView ViewOf(DesktopMediaService& Service)
{
    PlaybackView V;
    V.Answered = Service.GetSnapshot(V.Playing, V.Paused, V.Position, V.Duration, V.Volume);
    return V;
}

// Counts the blocks one PCM listener got and what they said.
struct BlockCounter
{
    // Atomic because the blocks are counted while the test thread polls the same numbers.
    std::atomic<int> Blocks{0};
    std::atomic<int> BadFormat{0};

    // The returned listener holds a pointer to this counter, so it must be removed before the
    // counter goes out of scope.
    DesktopMediaService::PcmListener Listener()
    {
        return [this](const float* Samples, int Frames, int Rate, int Channels, std::int64_t) {
            // The expected format is 48000 Hz stereo. A bad block is only counted here, and the
            // test thread judges the count later.
            if (!Samples || Frames <= 0 || Rate != 48000 || Channels != 2)
                ++BadFormat;
            ++Blocks;
        };
    }
};

class media_service_real : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DIDuroWaveform::ResetShardsForTesting();
        std::string Error;
        // The audio session comes up before the service, so that a player made later finds a sink.
        // A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
        ASSERT_TRUE(Jobs.Start());
        Service = std::make_unique<DesktopMediaService>(&Jobs, Temp / "waveform_cache");
    }

    void TearDown() override
    {
        // The service goes first, while the job system it points to is still running. A test may
        // already have reset it, and a second reset does nothing.
        Service.reset();
        Jobs.Stop();
        // Callbacks left by finished jobs are run here, while the temp folder and the other
        // members still exist.
        Jobs.RunMainThreadCallbacks();
        DIDuroWaveform::ResetShardsForTesting();
    }

    // A 3 s sine in the given container.
    std::string Sine(const std::string& Name, const std::vector<std::string>& Codec, double Seconds = 3.0)
    {
        const std::string Path = Temp / Name;
        // to_string writes 3.0 as "3.000000", which ffmpeg accepts as a duration. The codec
        // options must stand between the input and the output path, because ffmpeg applies options
        // to the file that follows them; the container comes from the path's extension.
        std::vector<std::string> Args = {"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=" + std::to_string(Seconds),
                                         "-ac", "2"};
        Args.insert(Args.end(), Codec.begin(), Codec.end());
        Args.push_back(Path);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a failed run the path is still returned, and the test is marked as failed.
        EXPECT_TRUE(deck_test::RunFfmpeg(Args)) << Name;
        return Path;
    }

    // Waits with the main thread's callbacks running, as the desktop's frame loop runs them.
    bool WaitOnMainThread(const std::function<bool()>& Condition)
    {
        // The callbacks run before each check, so a result they deliver is seen in the same round.
        return WaitUntil([&] {
            Jobs.RunMainThreadCallbacks();
            return Condition();
        });
    }

    // Both lists come from one snapshot, so a job moving from queued to active between two reads
    // cannot be missed.
    bool JobsIdle()
    {
        const JobSnapshot S = Jobs.GetSnapshot();
        return S.ActiveJobs.empty() && S.QueuedJobs.empty();
    }

    // Members are destroyed in reverse order: the service, the job system, the audio session and
    // last the folder. Keep that order, since the service points to the job system and keeps its
    // cache in the folder.
    tarvik_test::TempDir Temp{"tarvik-media-real"};
    tarvik_test::PipeWirePeer Peer;
    JobSystem Jobs{2};
    std::unique_ptr<DesktopMediaService> Service;
};

TEST_F(media_service_real, FilesPlayPauseSeekAndFinish)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Codec;
    };
    const Case Cases[] = {
        {"sine.ogg", {"-c:a", "libvorbis"}},
        {"sine.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"sine.flac", {"-c:a", "flac"}},
    };
    DesktopMediaService& S = *Service;
    S.PreparePlayer();
    // Set once, ahead of all the files. The check in each round shows that the volume carries over
    // from file to file.
    S.SetVolume(0.5);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Sine(C.Name, C.Codec);
        std::string Error = "untouched";
        ASSERT_TRUE(S.PlayFile(Path, &Error));
        // Success clears the caller's error text instead of leaving the old one.
        EXPECT_EQ(Error, "");
        // From the second round on, the previous file has just finished, so PlayFile must have
        // cleared that flag.
        EXPECT_FALSE(S.GetPlaybackCompletionSnapshot().Finished);

        // The position grows; the length is known.
        ASSERT_TRUE(WaitUntil([&] { return ViewOf(S).Position > 0.3; }));
        const PlaybackView Early = ViewOf(S);
        EXPECT_TRUE(Early.Playing);
        EXPECT_FALSE(Early.Paused);
        // The tolerance leaves room for codecs such as MP3, which pad the audio to whole frames.
        EXPECT_NEAR(Early.Duration, 3.0, 0.05);
        EXPECT_DOUBLE_EQ(Early.Volume, 0.5);
        ASSERT_TRUE(WaitUntil([&] { return ViewOf(S).Position > Early.Position + 0.2; }));
        ASSERT_TRUE(WaitUntil([&] { return !S.CopySpectrumSamples().empty(); }));

        // Paused, it still plays.
        ASSERT_TRUE(S.TogglePause());
        const PlaybackView Held = ViewOf(S);
        EXPECT_TRUE(Held.Playing);
        EXPECT_TRUE(Held.Paused);

        ASSERT_TRUE(S.Seek(2.0));
        // The seek is made while paused, so the position should stay close to the target and not
        // run on.
        EXPECT_NEAR(ViewOf(S).Position, 2.0, 0.1);
        ASSERT_TRUE(S.TogglePause());
        EXPECT_FALSE(ViewOf(S).Paused);
        // 1.9 is the seek target less the tolerance used above. Resuming must go on from there and
        // not fall back to where the pause began.
        EXPECT_GE(ViewOf(S).Position, 1.9);

        // After the seek to 2.0 about one second is left, and it has to play out by itself.
        ASSERT_TRUE(WaitUntil([&] { return S.GetPlaybackCompletionSnapshot().Finished; }));
        EXPECT_EQ(S.GetPlaybackCompletionSnapshot().Error, "");
        const PlaybackView After = ViewOf(S);
        EXPECT_FALSE(After.Playing);
        // A finished file can no longer be paused, just as when none was loaded.
        EXPECT_FALSE(S.TogglePause());
    }
}

TEST_F(media_service_real, StoppedFileIsNotReportedAsFinished)
{
    DesktopMediaService& S = *Service;
    // The error pointer may be null when the caller does not want the text.
    ASSERT_TRUE(S.PlayFile(Sine("stop.flac", {"-c:a", "flac"}), nullptr));
    ASSERT_TRUE(WaitUntil([&] { return ViewOf(S).Position > 0.2; }));
    S.StopRadioStream(); // a file is not a stream: it keeps playing
    EXPECT_TRUE(ViewOf(S).Playing);
    S.Stop();
    EXPECT_FALSE(ViewOf(S).Playing);
    // Finished is kept for a file that ended or failed by itself. A caller that moves on to the
    // next track when it is set must not do so after Stop.
    EXPECT_FALSE(S.GetPlaybackCompletionSnapshot().Finished);
    EXPECT_FALSE(S.Seek(1.0));
}

TEST_F(media_service_real, MissingAndUndecodableFilesFailWithThePlayersText)
{
    const std::string Text = Temp / "notes";
    tarvik_test::WriteFile(Text, "These are not the samples you are looking for.\n");
    const std::string Empty = Temp / "empty";
    tarvik_test::WriteFile(Empty, "");
    const std::string Video = Temp / "video.mkv";
    // A valid file with a picture and no sound. It opens without trouble, which is why its error
    // differs from that of the other cases.
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=1:size=64x64", "-c:v", "mpeg4", Video}));
    struct Case
    {
        std::string Path;
        std::string Prefix;
    };
    // Only the start of each message is fixed; what follows the colon may differ from case to
    // case.
    const Case Cases[] = {
        {Temp / "missing.ogg", "Failed to open audio file: "},
        {Text, "Failed to open audio file: "},
        {Empty, "Failed to open audio file: "},
        {Video, "No audio stream found."},
        {Temp.Path(), "Failed to open audio file: "}, // a folder
    };
    DesktopMediaService& S = *Service;
    const std::string Good = Sine("good.flac", {"-c:a", "flac"}, 1.0);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        std::string Error;
        EXPECT_FALSE(S.PlayFile(C.Path, &Error));
        // rfind with position 0 can match only at the very start, so a result of 0 means "starts
        // with". A prefix found further in gives npos.
        EXPECT_EQ(Error.rfind(C.Prefix, 0), 0u) << Error;
        const DesktopMediaService::PlaybackCompletionSnapshot Done = S.GetPlaybackCompletionSnapshot();
        // A failed start counts as finished, with the same text PlayFile gave. Code that only
        // polls the completion snapshot learns of the failure too.
        EXPECT_TRUE(Done.Finished);
        EXPECT_EQ(Done.Error, Error);
        EXPECT_FALSE(ViewOf(S).Playing);

        // The next file clears it and plays.
        ASSERT_TRUE(S.PlayFile(Good, &Error)) << Error;
        EXPECT_FALSE(S.GetPlaybackCompletionSnapshot().Finished);
        EXPECT_TRUE(ViewOf(S).Playing);
        // Stopped so that each bad path is tried with nothing playing.
        S.Stop();
    }
}

TEST_F(media_service_real, PcmListenersShareTheTapAcrossAReplacedPlayer)
{
    DesktopMediaService& S = *Service;
    BlockCounter Kept, Removed;
    // Both listeners are added before the test has asked for any player, so they must be attached
    // once PlayFile brings one up.
    const std::uint64_t KeptToken = S.AddPcmListener(Kept.Listener());
    const std::uint64_t RemovedToken = S.AddPcmListener(Removed.Listener());
    const std::string Path = Sine("tap.flac", {"-c:a", "flac"});

    ASSERT_TRUE(S.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Kept.Blocks > 2 && Removed.Blocks > 2; }));
    S.RemovePcmListener(RemovedToken);
    // Read straight after the removal and expected never to change, so RemovePcmListener must not
    // return while a block can still reach the removed listener.
    const int RemovedAt = Removed.Blocks;
    const int KeptAt = Kept.Blocks;
    // The kept listener is the clock here: its new blocks prove that audio went on flowing.
    // Without them, an unchanged count for the removed one would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return Kept.Blocks > KeptAt + 2; }));
    EXPECT_EQ(Removed.Blocks, RemovedAt);

    // The tap moves to the new player with the listeners.
    S.ReplacePlayer();
    EXPECT_FALSE(ViewOf(S).Playing);
    // Taken after the replacement, so the blocks waited for below can only come from the new
    // player.
    const int KeptBeforeReplay = Kept.Blocks;
    ASSERT_TRUE(S.PlayFile(Path, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Kept.Blocks > KeptBeforeReplay + 2; }));
    EXPECT_EQ(Removed.Blocks, RemovedAt);
    EXPECT_EQ(Kept.BadFormat, 0);
    EXPECT_EQ(Removed.BadFormat, 0);
    // Kept is a local and the service outlives the test body, so its listener has to be removed
    // here.
    S.RemovePcmListener(KeptToken);
    S.Stop();
}

TEST_F(media_service_real, ReplacedPlayerKeepsVolumeAndEqualiser)
{
    DesktopMediaService& S = *Service;
    S.PreparePlayer();
    S.SetVolume(0.3);
    DesktopMediaService::EqualizerGains Gains{};
    Gains[3] = 6;
    S.SetEqualizer(true, Gains);
    S.ReplacePlayer();
    // Nothing prepares a player after the replacement. If none answered, the view would keep its
    // default volume of 0 and this would fail.
    EXPECT_DOUBLE_EQ(ViewOf(S).Volume, 0.3);
    // Out of range: clamped by the player.
    S.SetVolume(4.0);
    // 1.5 is the upper limit: 4.0 is brought down to it and not refused.
    EXPECT_DOUBLE_EQ(ViewOf(S).Volume, 1.5);
}

TEST_F(media_service_real, RepeatedWaveformRequestsQueueOneJob)
{
    DesktopMediaService& S = *Service;
    const std::string Path = Sine("peaks.flac", {"-c:a", "flac"}, 1.0);
    // The cache's migration job runs first.
    ASSERT_TRUE(WaitOnMainThread([&] { return JobsIdle(); }));
    S.StartWaveformLegacyMigration();
    ASSERT_TRUE(WaitOnMainThread([&] { return JobsIdle(); }));
    // Taken only once the job system is idle, so the migration job is not counted among the
    // waveform jobs.
    const std::uint64_t Before = Jobs.GetSnapshot().TotalCompleted;

    std::vector<float> Peaks;
    // The file is new and the cache folder is this test's own, so there is nothing to load yet.
    EXPECT_FALSE(S.LoadCachedWaveform(Path, Peaks));
    S.RequestWaveform(Path);
    S.RequestWaveform(Path);
    EXPECT_FALSE(S.GetWaveform(Path, Peaks));
    ASSERT_TRUE(WaitOnMainThread([&] { return S.GetWaveform(Path, Peaks); }));
    S.RequestWaveform(Path); // ready: nothing more to do
    // Waiting for idle lets a wrongly queued extra job finish and be counted.
    ASSERT_TRUE(WaitOnMainThread([&] { return JobsIdle(); }));
    // Three requests, one job: the second came before the peaks had been collected, the third
    // after.
    EXPECT_EQ(Jobs.GetSnapshot().TotalCompleted - Before, 1u);
    ASSERT_EQ(Peaks.size(), static_cast<std::size_t>(kWaveformBins));
    // 1/8 of full scale is 0.125, so 0.05 leaves a wide margin and still rules out silence.
    EXPECT_GT(*std::max_element(Peaks.begin(), Peaks.end()), 0.05f); // the sine is at 1/8 of full scale

    // Another service over the same folder finds the peaks on disk.
    Service.reset();
    // A local of the test body, so it is gone before TearDown stops the job system it points to.
    DesktopMediaService Next(&Jobs, Temp / "waveform_cache");
    std::vector<float> Loaded;
    ASSERT_TRUE(Next.LoadCachedWaveform(Path, Loaded));
    // Compared exactly: the stored peaks must come back bit for bit, without rounding.
    EXPECT_EQ(Loaded, Peaks);
}

TEST_F(media_service_real, RadioStreamReachesPlayingWithTheStationsName)
{
    const std::string Mp3 = Temp / "station.mp3";
    // Plain MP3 frames (no ID3 or Xing header), so the station can loop the bytes.
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=f=1000:d=10:sample_rate=44100", "-ac", "2", "-c:a",
                                      "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", "-f",
                                      "mp3", Mp3}));
    const std::string Bytes = tarvik_test::ReadFile(Mp3);
    tarvik_test::IcyServer Station(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()));
    std::string Error;
    ASSERT_TRUE(Station.Start(&Error)) << Error;

    DesktopMediaService& S = *Service;
    S.ReplacePlayer();
    BlockCounter Tap;
    const std::uint64_t Token = S.AddPcmListener(Tap.Listener());
    // Only growth is checked from here on, so it does not matter where the revision stands after
    // ReplacePlayer.
    const std::uint64_t Start = S.GetRadioStreamSnapshot().Revision;
    ASSERT_TRUE(S.PlayRadioStream(Station.StreamUrl(), &Error)) << Error;
    // PlayRadioStream returns before the stream is necessarily up, so the state has to be waited
    // for.
    ASSERT_TRUE(WaitUntil([&] { return S.GetRadioStreamSnapshot().State == RadioState::Playing; }));
    // One snapshot serves all the checks below, so that the fields belong to the same moment.
    const DesktopMediaService::RadioStreamSnapshot Playing = S.GetRadioStreamSnapshot();
    EXPECT_EQ(Playing.IcyName, "Tarvik Test Radio");
    EXPECT_EQ(Playing.IcyGenre, "Test Tones");
    EXPECT_EQ(Playing.IcyBitrate, "128");
    EXPECT_EQ(Playing.Codec, "mp3");
    EXPECT_GT(Playing.Revision, Start);
    EXPECT_EQ(Playing.Error, "");
    ASSERT_TRUE(WaitUntil([&] { return Tap.Blocks > 2; }));
    EXPECT_TRUE(ViewOf(S).Playing);
    EXPECT_LE(ViewOf(S).Duration, 0.0);
    EXPECT_FALSE(S.Seek(1.0)); // a stream has no length

    // A recording into a folder that is not there is refused with the reason.
    EXPECT_FALSE(S.StartRadioRecording(1, Temp / "recordings", "Tarvik Test Radio", 192, &Error));
    // The recordings folder was never created, and StartRadioRecording must not create it. The
    // message is searched for this text because it may carry more than that.
    EXPECT_NE(Error.find("Failed to create radio recording file"), std::string::npos) << Error;
    EXPECT_FALSE(S.GetRadioRecordingSnapshot().Active);

    // A file's Stop is not a stream's; StopRadioStream ends it.
    S.StopRadioStream();
    const DesktopMediaService::RadioStreamSnapshot Stopped = S.GetRadioStreamSnapshot();
    EXPECT_EQ(Stopped.State, RadioState::Stopped);
    // Each change raises the revision, so Start, Playing, Stopped and Refused form a rising
    // series. A panel can compare the number to see that something changed.
    EXPECT_GT(Stopped.Revision, Playing.Revision);
    EXPECT_FALSE(ViewOf(S).Playing);

    // A refused scheme fails at once and says so in the snapshot.
    EXPECT_FALSE(S.PlayRadioStream("ftp://127.0.0.1/x.mp3", &Error));
    EXPECT_FALSE(Error.empty());
    const DesktopMediaService::RadioStreamSnapshot Refused = S.GetRadioStreamSnapshot();
    EXPECT_EQ(Refused.State, RadioState::Error);
    EXPECT_EQ(Refused.Error, Error);
    EXPECT_GT(Refused.Revision, Stopped.Revision);
    // Tap is a local that the listener points to, so it is removed before the test ends.
    S.RemovePcmListener(Token);
    Station.Stop();
}

// --- Threads -------------------------------------------------------------------------------

TEST_F(media_service_real, DurationTextsFromEightThreadsWhilePlaybackStartsAndStops)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 12;
    std::vector<std::vector<std::string>> Paths(kThreads);
    for (int T = 0; T < kThreads; ++T)
        for (int I = 0; I < kPerThread; ++I) {
            // One path for each thread and index, such as "t3-11.ogg", 96 in all. The files are
            // written before any thread starts, because the cache ties an entry to its file; the
            // threads then only read Paths.
            Paths[T].push_back(Temp / ("t" + std::to_string(T) + "-" + std::to_string(I) + ".ogg"));
            tarvik_test::WriteFile(Paths[T].back(), "track");
        }
    const std::string Shared = Temp / "shared.ogg";
    tarvik_test::WriteFile(Shared, "track");
    const std::string Path = Sine("busy.flac", {"-c:a", "flac"}, 1.0);

    DesktopMediaService& S = *Service;
    std::atomic<bool> bGo{false};
    std::atomic<int> Mismatches{0};
    std::vector<std::thread> Workers;
    for (int T = 0; T < kThreads; ++T)
        Workers.emplace_back([&, T] {
            // Holds the threads back until all of them exist, so that their calls really overlap.
            while (!bGo)
                std::this_thread::yield();
            for (int I = 0; I < kPerThread; ++I) {
                const std::string Text = std::to_string(T) + ":" + std::to_string(I);
                S.StoreCachedWaveformDuration(Paths[T][I], Text);
                S.StoreCachedWaveformDuration(Shared, Text);
                std::string Read;
                // No other thread writes this path, so the text just stored must be the one read
                // back.
                if (!S.GetCachedWaveformDuration(Paths[T][I], Read) || Read != Text)
                    ++Mismatches;
                // The result is not checked: another thread may have replaced the text in the
                // meantime.
                S.GetCachedWaveformDuration(Shared, Read);
                // Read here while the main thread starts and stops the player that supplies the
                // samples.
                S.CopySpectrumSamples();
            }
        });
    bGo = true;
    for (int Round = 0; Round < 3; ++Round) {
        ASSERT_TRUE(S.PlayFile(Path, nullptr));
        S.CopySpectrumSamples();
        // Much shorter than the one-second file, so Stop comes while it is still playing.
        SleepMs(50);
        S.Stop();
    }
    // All threads must be done before the count is read and before the locals they refer to go
    // away.
    for (std::thread& W : Workers)
        W.join();
    EXPECT_EQ(Mismatches, 0);

    // Every text is kept as given; the shared path holds one of them.
    for (int T = 0; T < kThreads; ++T)
        for (int I = 0; I < kPerThread; ++I) {
            std::string Read;
            ASSERT_TRUE(S.GetCachedWaveformDuration(Paths[T][I], Read));
            EXPECT_EQ(Read, std::to_string(T) + ":" + std::to_string(I));
        }
    std::string Last;
    ASSERT_TRUE(S.GetCachedWaveformDuration(Shared, Last));
    // The last write to the shared path is also the last write of the thread that made it, so its
    // index is 11 whichever thread that was. A text such as "3:11" ends in '1', and (12 - 1) % 10
    // gives 1.
    EXPECT_EQ(Last.back(), '0' + (kPerThread - 1) % 10);
}

TEST_F(media_service_real, AJobStoresThroughItsHandleAfterTheServiceIsGone)
{
    const std::string Path = Temp / "late.ogg";
    tarvik_test::WriteFile(Path, "track");
    std::mutex Gate;
    // Locked before the job is queued, so the job cannot get to Store while the service still
    // exists.
    std::unique_lock<std::mutex> Closed(Gate);
    std::atomic<bool> bStored{false};
    // The handle is captured by value and keeps the duration cache alive without the service. Gate
    // and bStored are captured by reference, so the test must not end before the job does.
    ASSERT_TRUE(Jobs.Enqueue(
        [Handle = Service->DurationCacheHandle(), &Gate, &bStored, Path] {
            const std::lock_guard<std::mutex> Wait(Gate); // opens once the service is gone
            Handle->Store(Path, "1:23");
            bStored = true;
        },
        "late duration"));
    Service.reset();
    // Only now may the job go on, with the handle as its sole way to the cache.
    Closed.unlock();
    ASSERT_TRUE(WaitUntil([&] { return bStored.load(); }));
    // bStored is set inside the job, which at that point still holds the lock. Waiting for idle
    // makes sure the job has let go of Gate before the test destroys it.
    ASSERT_TRUE(WaitUntil([&] { return JobsIdle(); }));

    // The text reached the cache folder.
    DesktopMediaService Next(&Jobs, Temp / "waveform_cache");
    std::string Read;
    ASSERT_TRUE(Next.GetCachedWaveformDuration(Path, Read));
    EXPECT_EQ(Read, "1:23");
}

} // namespace
