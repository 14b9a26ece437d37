// What a deck panel relies on of its media service, run against the real service and the
// scripted one panel tests use: duration texts by path, media-key handlers, snapshots
// before any player exists, the recording calls; and the resume record.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deck/desktop_media_service.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "deck/diduro_playback_session.h"
#include "fake_media_service.h"
#include "temp_dir.h"

using Action = DesktopMediaService::TransportAction;

// The services under test, each over a cache folder of its own. Outside the unnamed
// namespace, so that the test names carry plain type names.
struct RealService
{
    // Both service structs give Make the same signature, so the fixture can build either one as
    // Kind::Make without knowing which it has.
    static std::unique_ptr<DesktopMediaService> Make(const std::string& CacheDirectory)
    {
        // The null stands where the real-audio tests pass their JobSystem. These tests therefore
        // have no job workers, and must not come to rely on a queued waveform job finishing.
        return std::make_unique<DesktopMediaService>(nullptr, CacheDirectory);
    }
};

struct FakeService
{
    // The folder is taken only to match the other Make. The scripted service is built without it.
    static std::unique_ptr<DesktopMediaService> Make(const std::string&)
    {
        return std::make_unique<tarvik_test::FakeMediaService>();
    }
};

namespace {

// Each TYPED_TEST below is compiled once for each service kind. The base class depends on Kind, so
// test bodies must reach its members through this->.
template <typename Kind> class media_service_contract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache state reset here is reached without a service object, so it could carry over
        // from an earlier test in the same process.
        DIDuroWaveform::ResetShardsForTesting();
        Service = Kind::Make(Temp / "waveform_cache");
    }
    void TearDown() override
    {
        // The service goes before the reset, so that no live service is left holding cache state
        // while it is cleared.
        Service.reset();
        DIDuroWaveform::ResetShardsForTesting();
    }

    // A file to name; the real cache keeps an entry only while its file is unchanged.
    std::string Track(const std::string& Name)
    {
        const std::string Path = Temp / Name;
        // The name is part of the content, so two tracks never hold the same bytes. Calling Track
        // again for a name rewrites the file, which may cost it its cache entry.
        tarvik_test::WriteFile(Path, "not really audio: " + Name);
        return Path;
    }

    // Declared before Service and so destroyed after it: the folder is still there while the
    // service shuts down.
    tarvik_test::TempDir Temp{"tarvik-media-contract"};
    std::unique_ptr<DesktopMediaService> Service;
};

using ServiceKinds = ::testing::Types<RealService, FakeService>;

TYPED_TEST_SUITE(media_service_contract, ServiceKinds);

TYPED_TEST(media_service_contract, StoredDurationTextIsReturnedForItsPath)
{
    DesktopMediaService& S = *this->Service;
    struct Case
    {
        std::string Name;
        std::string Text;
    };
    // The names cover a space and non-ASCII characters, and the last text is no time at all: texts
    // must come back as given, not parsed or reformatted.
    const Case Cases[] = {
        {"one.ogg", "3:05"},
        {"two hours.flac", "2:00:00"},
        {"ünïcödé ♫.mp3", "0:03"},
        {"odd text.wav", "about a minute"},
    };
    // Everything is stored before anything is read, so an entry that overwrote another would show
    // in the second loop.
    for (const Case& C : Cases)
        S.StoreCachedWaveformDuration(this->Track(C.Name), C.Text);
    for (const Case& C : Cases) {
        std::string Text = "untouched";
        // The path is put together again instead of calling Track, which would write the file anew
        // between store and lookup.
        EXPECT_TRUE(S.GetCachedWaveformDuration(this->Temp / C.Name, Text)) << C.Name;
        EXPECT_EQ(Text, C.Text) << C.Name;
    }
    // A later text replaces the earlier one; other paths know nothing.
    S.StoreCachedWaveformDuration(this->Temp / "one.ogg", "3:06");
    std::string Text;
    EXPECT_TRUE(S.GetCachedWaveformDuration(this->Temp / "one.ogg", Text));
    EXPECT_EQ(Text, "3:06");
    Text = "untouched";
    // The file does exist here, so the miss comes from the lack of an entry. A miss must also
    // leave the caller's string as it was.
    EXPECT_FALSE(S.GetCachedWaveformDuration(this->Track("never stored.ogg"), Text));
    EXPECT_EQ(Text, "untouched");

    // The handle a job keeps sees the same texts, both ways, and outlives the service.
    const std::shared_ptr<DesktopMediaService::DurationCache> Handle = S.DurationCacheHandle();
    ASSERT_NE(Handle, nullptr);
    EXPECT_TRUE(Handle->Get(this->Temp / "two hours.flac", Text));
    EXPECT_EQ(Text, "2:00:00");
    const std::string Late = this->Track("late.opus");
    Handle->Store(Late, "4:20");
    EXPECT_TRUE(S.GetCachedWaveformDuration(Late, Text));
    EXPECT_EQ(Text, "4:20");
    // S refers to the service destroyed here, so only the handle may be used from this point on.
    this->Service.reset();
    Handle->Store(this->Track("after.opus"), "1:00");
    EXPECT_TRUE(Handle->Get(this->Temp / "after.opus", Text));
    EXPECT_EQ(Text, "1:00");
}

TYPED_TEST(media_service_contract, ActionHandlersRunInOrderUntilOneActs)
{
    DesktopMediaService& S = *this->Service;
    std::vector<std::string> Seen;
    // Builds handlers that log "name:value" and return bActs. Name and bActs are copied into each
    // handler, while Seen is shared by reference and must live as long as a dispatch can happen.
    auto Recorder = [&Seen](std::string Name, bool bActs) {
        return [&Seen, Name, bActs](Action A) {
            Seen.push_back(Name + ":" + std::to_string(static_cast<int>(A)));
            return bActs;
        };
    };
    const std::uint64_t Passes = S.RegisterExternalActionHandler(Recorder("passes", false));
    const std::uint64_t Acts = S.RegisterExternalActionHandler(Recorder("acts", true));
    const std::uint64_t Late = S.RegisterExternalActionHandler(Recorder("late", true));
    // Zero is what a refused registration returns, so a real token must never be zero.
    EXPECT_NE(Passes, 0u);
    EXPECT_NE(Acts, 0u);
    EXPECT_NE(Late, 0u);
    EXPECT_NE(Passes, Acts);
    EXPECT_NE(Acts, Late);
    EXPECT_EQ(S.RegisterExternalActionHandler({}), 0u);

    // "passes" returns false and the dispatch goes on; "acts" returns true and ends it. "late"
    // would act too, but its turn never comes.
    EXPECT_TRUE(S.DispatchExternalAction(Action::PlayPause));
    EXPECT_EQ(Seen, (std::vector<std::string>{"passes:1", "acts:1"}));

    // Every action reaches the handlers with its value; NoAction and unknown values reach none.
    Seen.clear();
    S.UnregisterExternalActionHandler(Passes);
    // The actions are listed in the order of their values, 2 to 6, which is the order the log must
    // show.
    for (const Action A : {Action::Stop, Action::Next, Action::Previous, Action::Rewind, Action::FastForward})
        EXPECT_TRUE(S.DispatchExternalAction(A));
    EXPECT_FALSE(S.DispatchExternalAction(Action::NoAction));
    // 7 is one past FastForward, the highest value used here.
    EXPECT_FALSE(S.DispatchExternalAction(static_cast<Action>(7)));
    EXPECT_EQ(Seen, (std::vector<std::string>{"acts:2", "acts:3", "acts:4", "acts:5", "acts:6"}));

    // After unregistering, a dispatch calls nothing.
    Seen.clear();
    S.UnregisterExternalActionHandler(Acts);
    S.UnregisterExternalActionHandler(Late);
    S.UnregisterExternalActionHandler(12345); // unknown: ignored
    EXPECT_FALSE(S.DispatchExternalAction(Action::PlayPause));
    EXPECT_TRUE(Seen.empty());
}

TYPED_TEST(media_service_contract, AHandlerMayUnregisterWhileDispatched)
{
    DesktopMediaService& S = *this->Service;
    int SecondCalls = 0;
    // Declared ahead of both handlers because the first one captures it by reference. It is still
    // 0 when that handler is registered and holds the real token by the time of the dispatch.
    std::uint64_t Second = 0;
    // The first handler unregisters the second during the dispatch: the second is not called.
    S.RegisterExternalActionHandler([&](Action) {
        // This calls back into the service in the middle of its own dispatch. A dispatch that held
        // a non-recursive lock here would hang, and one that walked a copied list without checking
        // again would still call the second handler.
        S.UnregisterExternalActionHandler(Second);
        return false;
    });
    Second = S.RegisterExternalActionHandler([&](Action) {
        ++SecondCalls;
        return true;
    });
    // False, since the first handler declined and the second was gone. Had the second run, the
    // result would be true and the count 1.
    EXPECT_FALSE(S.DispatchExternalAction(Action::Next));
    EXPECT_EQ(SecondCalls, 0);
}

TYPED_TEST(media_service_contract, WithoutAPlayerNothingAnswers)
{
    DesktopMediaService& S = *this->Service;
    bool Playing = true, Paused = true;
    double Position = -1, Duration = -1, Volume = -1;
    EXPECT_FALSE(S.GetSnapshot(Playing, Paused, Position, Duration, Volume));
    EXPECT_FALSE(S.TogglePause());
    EXPECT_FALSE(S.Seek(1.0));
    S.Stop();
    S.StopRadioStream();
    // Asked again after the two stops, which must not bring a player into being.
    EXPECT_FALSE(S.GetSnapshot(Playing, Paused, Position, Duration, Volume));
    EXPECT_FALSE(S.GetPlaybackCompletionSnapshot().Finished);
    EXPECT_TRUE(S.CopySpectrumSamples().empty());
    const DesktopMediaService::RadioStreamSnapshot Radio = S.GetRadioStreamSnapshot();
    EXPECT_EQ(Radio.State, DesktopMediaService::RadioStreamState::Idle);
    // Still 0 after StopRadioStream: stopping when there is no stream does not count as a change.
    EXPECT_EQ(Radio.Revision, 0u);

    // A prepared player answers: nothing plays, at the volume set.
    S.PreparePlayer();
    S.SetVolume(0.75);
    ASSERT_TRUE(S.GetSnapshot(Playing, Paused, Position, Duration, Volume));
    EXPECT_FALSE(Playing);
    EXPECT_FALSE(Paused);
    // Any value of zero or less counts as "no length", so the two services need not agree on one
    // number.
    EXPECT_LE(Duration, 0.0);
    EXPECT_DOUBLE_EQ(Volume, 0.75);
    // A player alone is not enough: with nothing loaded there is nothing to pause or seek.
    EXPECT_FALSE(S.TogglePause());
    EXPECT_FALSE(S.Seek(1.0));
}

TYPED_TEST(media_service_contract, RadioRecordingCallsForAnOwnerThatRecordsNothing)
{
    DesktopMediaService& S = *this->Service;
    // No recording was started for owner 42, so both calls must refuse.
    EXPECT_FALSE(S.SetRadioRecordingTitle(42, "Next Song"));
    EXPECT_FALSE(S.StopRadioRecording(42));
    const DesktopMediaService::RadioRecordingSnapshot Recording = S.GetRadioRecordingSnapshot();
    EXPECT_FALSE(Recording.Active);
    EXPECT_TRUE(Recording.Path.empty());
}

TYPED_TEST(media_service_contract, PcmListenerTokensAreDistinctAndNonZero)
{
    DesktopMediaService& S = *this->Service;
    // The listeners do nothing, since only the tokens matter here and no audio runs.
    const std::uint64_t A = S.AddPcmListener([](const float*, int, int, int, std::int64_t) {});
    const std::uint64_t B = S.AddPcmListener([](const float*, int, int, int, std::int64_t) {});
    EXPECT_NE(A, 0u);
    EXPECT_NE(B, 0u);
    EXPECT_NE(A, B);
    EXPECT_EQ(S.AddPcmListener({}), 0u);
    S.RemovePcmListener(A);
    S.RemovePcmListener(A); // twice: ignored
    S.RemovePcmListener(B);
}

// --- The resume record ---------------------------------------------------------------------

void ExpectInitial(const DIDuroPlaybackSession& S)
{
    // ResumeOnStartup is compared with a fresh record, so its default may change without touching
    // this check. The other fields are held to fixed values.
    const DIDuroPlaybackSession Fresh;
    EXPECT_EQ(S.ResumeOnStartup, Fresh.ResumeOnStartup);
    EXPECT_EQ(S.LastPosition, 0.0);
    EXPECT_EQ(S.RestoredPlaylist, -1);
    EXPECT_EQ(S.RestoredTrack, -1);
    EXPECT_EQ(S.RestoredPath, "");
    EXPECT_FALSE(S.PendingSeek);
    EXPECT_EQ(S.PendingSeekPosition, 0.0);
}

// Plain TESTs can share this name because gtest registers the typed suite as
// media_service_contract/0 and /1. They do not use the fixture.
TEST(media_service_contract, PlaybackSessionTakesAQueuedSeekOnce)
{
    DIDuroPlaybackSession S;
    ExpectInitial(S);
    double Position = -1;
    EXPECT_FALSE(S.TakePendingSeek(Position));
    EXPECT_EQ(Position, -1);

    S.QueueSeek(12.5);
    EXPECT_TRUE(S.PendingSeek);
    EXPECT_TRUE(S.TakePendingSeek(Position));
    EXPECT_EQ(Position, 12.5);
    Position = -1;
    // The first take emptied the slot. The second must fail and leave Position at -1.
    EXPECT_FALSE(S.TakePendingSeek(Position));
    EXPECT_EQ(Position, -1);
    EXPECT_FALSE(S.PendingSeek);

    // A later queue replaces an earlier one; a cancelled one is never taken.
    S.QueueSeek(3);
    // There is one slot, not a queue: 4 overwrites 3.
    S.QueueSeek(4);
    EXPECT_TRUE(S.TakePendingSeek(Position));
    EXPECT_EQ(Position, 4);
    S.QueueSeek(5);
    S.CancelPendingSeek();
    EXPECT_FALSE(S.TakePendingSeek(Position));
}

TEST(media_service_contract, PlaybackSessionPositionsAreFiniteAndNotNegative)
{
    struct Case
    {
        double Given;
        double Kept;
    };
    // NaN and infinity need rows of their own, because a bare "less than zero" check lets both
    // through.
    const Case Cases[] = {
        {7.25, 7.25},
        {0.0, 0.0},
        {-3.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& C : Cases) {
        DIDuroPlaybackSession S;
        S.SetLastPositionSeconds(C.Given);
        EXPECT_EQ(S.LastPosition, C.Kept) << C.Given;
        S.QueueSeek(C.Given);
        double Position = -1;
        // A bad position is corrected, not dropped: queueing -3 still leaves a seek to take, at 0.
        EXPECT_TRUE(S.TakePendingSeek(Position));
        EXPECT_EQ(Position, C.Kept) << C.Given;
    }
}

TEST(media_service_contract, PlaybackSessionClearAndReset)
{
    DIDuroPlaybackSession S;
    // Flipped rather than set, so that it differs from the default whichever way that is.
    S.ResumeOnStartup = !S.ResumeOnStartup;
    S.SetLastPositionSeconds(42);
    S.SetRestoredTrack(2, 7, "/music/seven.flac");
    S.QueueSeek(42);
    EXPECT_EQ(S.RestoredPlaylist, 2);
    EXPECT_EQ(S.RestoredTrack, 7);
    EXPECT_EQ(S.RestoredPath, "/music/seven.flac");

    // Clearing the track leaves the rest alone.
    S.ClearRestoredTrack();
    EXPECT_EQ(S.RestoredPlaylist, -1);
    EXPECT_EQ(S.RestoredTrack, -1);
    EXPECT_EQ(S.RestoredPath, "");
    EXPECT_EQ(S.LastPosition, 42);
    EXPECT_TRUE(S.PendingSeek);
    EXPECT_NE(S.ResumeOnStartup, DIDuroPlaybackSession{}.ResumeOnStartup);

    // Unlike ClearRestoredTrack, this also drops the position and the queued seek and puts
    // ResumeOnStartup back to its default.
    S.Reset();
    ExpectInitial(S);
}

} // namespace
