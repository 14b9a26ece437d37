// The deck's media service over the deck player and the waveform cache.
//
// Sections, in order: [Listeners and handlers], [Engine], [Playback], [Snapshots],
// [Waveforms and durations], [Radio recording]
#include "deck/desktop_media_service.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_radio_recorder.h"
#include "services/app_paths.h"

namespace {

// How long PlayFile waits for the player to open a file. Opening includes the RAM preload,
// which for a large file on a slow disk may take longer: the completion snapshot then
// reports a failure that comes later.
constexpr int kFileStartWaitMs = 3000;

constexpr const char* kRecordingUnavailable = "Radio recording is not available yet.";

// The error text is optional for callers: a null pointer means the text is dropped, while the bool
// result still reports the failure.
void SetServiceError(std::string* ErrorMessage, const std::string& Text)
{
    if (ErrorMessage)
        *ErrorMessage = Text;
}

// The waveform cache's duration texts; holding it keeps the cache object alive.
class WaveformDurationCache final : public DesktopMediaService::DurationCache
{
public:
    // The cache pointer is dereferenced without a check in Get and Store, so this must be built
    // from an existing cache.
    explicit WaveformDurationCache(std::shared_ptr<DIDuroAudioWaveformCache> InCache) : Cache(std::move(InCache)) {}
    bool Get(const std::string& Path, std::string& OutText) const override
    {
        return Cache->GetCachedDurationText(Path, OutText);
    }
    void Store(const std::string& Path, const std::string& Text) override { Cache->StoreDurationText(Path, Text); }

private:
    std::shared_ptr<DIDuroAudioWaveformCache> Cache;
};

} // namespace

// ----
// [Listeners and handlers]
// ----

struct DesktopMediaService::Listeners
{
    struct Slot
    {
        // Tokens are counted up from 1, so 0 marks a slot that is not registered yet and doubles
        // as the refusal value of AddPcmListener.
        std::uint64_t Token = 0;
        PcmListener Call;
        // Held while the listener runs, so that removal waits for a call in progress.
        std::mutex CallMutex;
        // Read and written under CallMutex. It covers the gap between a tap copying the list and
        // reaching this slot, when the slot may already have been removed.
        bool bActive = true;
    };
    using SlotList = std::vector<std::shared_ptr<Slot>>;

    // Copy on write: the tap only copies the pointer under the mutex.
    mutable std::mutex ListMutex;
    // Never null: it starts as an empty list and is replaced by another complete list, so Forward
    // can dereference its copy without a check. A published list is not edited in place.
    std::shared_ptr<const SlotList> Slots = std::make_shared<const SlotList>();
    std::uint64_t NextPcmToken = 1;

    struct Handler
    {
        std::uint64_t Token = 0;
        ExternalActionHandler Call;
    };
    // Has no mutex, unlike Slots, so registering, unregistering and dispatching must stay on one
    // thread.
    std::vector<Handler> Handlers; // main thread
    std::uint64_t NextHandlerToken = 1;

    // Runs the listeners one after another on the calling thread, so a slow one delays those
    // behind it and the caller. If two players overlap during a replacement, CallMutex keeps the
    // same listener from running twice at once.
    void Forward(const float* Samples, int Frames, int SampleRate, int Channels, std::int64_t PositionUs)
    {
        std::shared_ptr<const SlotList> Current;
        {
            const std::lock_guard<std::mutex> Guard(ListMutex);
            Current = Slots;
        }
        for (const std::shared_ptr<Slot>& Listener : *Current) {
            // Taken per listener, after ListMutex is released. A listener that removed itself from
            // inside its call would lock this same non-recursive mutex again on its own thread,
            // which is why listeners must not do that.
            const std::lock_guard<std::mutex> Guard(Listener->CallMutex);
            if (!Listener->bActive)
                continue;
            // A failing listener must not end the player's worker.
            try {
                Listener->Call(Samples, Frames, SampleRate, Channels, PositionUs);
            } catch (...) {
            }
        }
    }
};

std::uint64_t DesktopMediaService::AddPcmListener(PcmListener Listener)
{
    // An empty function is refused here, because calling one in Forward would throw for each
    // block. The caller gets 0, which RemovePcmListener matches to nothing.
    if (!Listener)
        return 0;
    auto Added = std::make_shared<Listeners::Slot>();
    Added->Call = std::move(Listener);
    const std::lock_guard<std::mutex> Guard(Hub->ListMutex);
    Added->Token = Hub->NextPcmToken++;
    // The new list is built beside the current one and swapped in under the mutex. A block being
    // forwarded right now finishes with the old list, so the new listener first hears a later
    // block.
    auto Next = std::make_shared<Listeners::SlotList>(*Hub->Slots);
    Next->push_back(Added);
    Hub->Slots = std::move(Next);
    return Added->Token;
}

void DesktopMediaService::RemovePcmListener(std::uint64_t Token)
{
    // Declared outside the locked block so that the slot, and the mutex locked below, outlive its
    // removal from the list. ListMutex is released before waiting for the listener, so a long call
    // does not hold up other additions or the tap's list copy.
    std::shared_ptr<Listeners::Slot> Removed;
    {
        const std::lock_guard<std::mutex> Guard(Hub->ListMutex);
        auto Next = std::make_shared<Listeners::SlotList>(*Hub->Slots);
        const auto It = std::find_if(Next->begin(), Next->end(), [Token](const auto& S) { return S->Token == Token; });
        // An unknown token, 0 or one already removed leaves the published list as it was, which
        // makes a second removal harmless.
        if (It == Next->end())
            return;
        Removed = *It;
        Next->erase(It);
        Hub->Slots = std::move(Next);
    }
    // A tap that copied the list before still holds the slot: wait for its call, then
    // switch the slot off.
    const std::lock_guard<std::mutex> Guard(Removed->CallMutex);
    // Say the tap copied a list of A and B and is inside A while B is removed. B's mutex is free,
    // so this flag is cleared at once, and when the tap reaches B it sees false and skips it.
    Removed->bActive = false;
}

void DesktopMediaService::FeedPcmListeners(const float* Samples, int Frames, int SampleRate, int Channels,
                                           std::int64_t PositionUs)
{
    Hub->Forward(Samples, Frames, SampleRate, Channels, PositionUs);
}

std::uint64_t DesktopMediaService::RegisterExternalActionHandler(ExternalActionHandler Handler)
{
    if (!Handler)
        return 0;
    // Shares no counter with the PCM tokens, so a handler and a listener can hold the same number.
    // A token is valid only for the matching unregister call.
    const std::uint64_t Token = Hub->NextHandlerToken++;
    Hub->Handlers.push_back({Token, std::move(Handler)});
    return Token;
}

void DesktopMediaService::UnregisterExternalActionHandler(std::uint64_t Token)
{
    std::erase_if(Hub->Handlers, [Token](const Listeners::Handler& H) { return H.Token == Token; });
}

bool DesktopMediaService::DispatchExternalAction(TransportAction Action)
{
    // The enum can hold a value cast from any int, so the range is tested on the number: 1
    // (PlayPause) to 6 (FastForward) pass, while 0 (NoAction) and 7 return false before a handler
    // is asked.
    const int Value = static_cast<int>(Action);
    if (Value < static_cast<int>(TransportAction::PlayPause) || Value > static_cast<int>(TransportAction::FastForward))
        return false;
    // A copy: a handler may unregister itself or another one.
    const std::vector<Listeners::Handler> Current = Hub->Handlers;
    for (const Listeners::Handler& H : Current) {
        // Looks the token up in the live list before the call. With handlers 1, 2 and 3, if 1
        // unregisters 2 and returns false, the copy still holds 2 but it is skipped, and 3 is
        // asked next. A handler registered during the dispatch is not in the copy and waits for
        // the next action.
        const bool bStillRegistered = std::any_of(Hub->Handlers.begin(), Hub->Handlers.end(),
                                                  [&H](const Listeners::Handler& Other) { return Other.Token == H.Token; });
        if (bStillRegistered && H.Call(Action))
            return true;
    }
    return false;
}

// ----
// [Engine]
// ----

namespace {

// What the stream callback reports, for GetRadioStreamSnapshot.
struct RadioStatus
{
    std::mutex Mutex;
    DesktopMediaService::RadioStreamSnapshot Snapshot;
    // Reports of an older PlayRadioStream call are dropped.
    std::uint64_t Generation = 0;

    // Runs the edit and raises Revision under one lock, so a reader cannot see new fields with an
    // old revision. The edit must not call Change or lock Mutex itself, since the mutex is not
    // recursive.
    void Change(const std::function<void(DesktopMediaService::RadioStreamSnapshot&)>& Edit)
    {
        const std::lock_guard<std::mutex> Guard(Mutex);
        Edit(Snapshot);
        ++Snapshot.Revision;
    }
};

} // namespace

struct DesktopMediaService::Engine
{
    enum class Item
    {
        None,
        File,
        Radio,
    };

    JobSystem* Jobs = nullptr;
    std::shared_ptr<DIDuroAudioWaveformCache> Cache;
    std::shared_ptr<DurationCache> Durations;
    // Written on the main thread only, under PlayerMutex; other threads read under it.
    std::unique_ptr<DIDuroAudioPlayer> Player;
    mutable std::mutex PlayerMutex;
    // What was last started, not whether it still sounds: a file that ran out stays File here
    // until GetPlaybackCompletionSnapshot notices the end.
    Item Playing = Item::None;
    PlaybackCompletionSnapshot Completion;
    std::shared_ptr<RadioStatus> Radio = std::make_shared<RadioStatus>();

    // One recording per owner, newest last; main thread.
    struct OwnedRecorder
    {
        std::uint64_t Owner = 0;
        std::uint64_t ListenerToken = 0;
        std::unique_ptr<DIDuroRadioRecorder> Recorder;
    };
    std::vector<OwnedRecorder> Recorders;
    RadioRecordingSnapshot LastRecording; // of the last one stopped
};

DesktopMediaService::DesktopMediaService(JobSystem* Jobs)
    : DesktopMediaService(Jobs, DefaultWaveformCacheDirectory())
{
}

// State is created here and stays null in the NoEngine constructor. The null check at the top of
// the engine operations is how they tell the two kinds of service apart.
DesktopMediaService::DesktopMediaService(JobSystem* Jobs, std::string WaveformCacheDirectory)
    : Hub(std::make_shared<Listeners>()), State(std::make_unique<Engine>())
{
    State->Jobs = Jobs;
    State->Cache = std::make_shared<DIDuroAudioWaveformCache>(std::move(WaveformCacheDirectory), Jobs);
    // Must follow the creation of the cache, because the wrapper takes its own share of the
    // pointer at this moment.
    State->Durations = std::make_shared<WaveformDurationCache>(State->Cache);
}

DesktopMediaService::DesktopMediaService(NoEngine) : Hub(std::make_shared<Listeners>()) {}

DesktopMediaService::~DesktopMediaService()
{
    if (!State)
        return;
    // Recordings end first, while the hub and the player still exist. A stop erases one entry of
    // the given owner, so three recordings take three rounds and the loop ends.
    while (!State->Recorders.empty())
        StopRadioRecording(State->Recorders.back().Owner);
    // The pointer is taken out under the mutex but destroyed after it is released, so the wait for
    // the worker does not happen with PlayerMutex held.
    std::unique_ptr<DIDuroAudioPlayer> Player;
    {
        const std::lock_guard<std::mutex> Guard(State->PlayerMutex);
        Player = std::move(State->Player);
    }
    Player.reset(); // stops and joins its worker
    // A duration handle may keep the cache beyond us; its jobs' peaks are dropped from now.
    State->Cache->Stop();
}

std::string DesktopMediaService::DefaultWaveformCacheDirectory()
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "diduro" / "waveform_cache").string();
}

// Does nothing without an engine or when a player exists. Callers therefore test State afterwards:
// if it is set, the player is too.
void DesktopMediaService::EnsurePlayer()
{
    if (!State || State->Player)
        return;
    auto Made = std::make_unique<DIDuroAudioPlayer>();
    // The tap captures the hub's shared pointer rather than this service, so the listener list
    // lives as long as a player may call it. It is installed before the player is published, so
    // playback cannot start without it.
    Made->SetAudioPCMCallback([Shared = Hub](const float* Samples, int Frames, int Rate, int Channels,
                                             std::int64_t PositionUs) {
        Shared->Forward(Samples, Frames, Rate, Channels, PositionUs);
    });
    const std::lock_guard<std::mutex> Guard(State->PlayerMutex);
    State->Player = std::move(Made);
}

// ----
// [Playback]
// ----

void DesktopMediaService::PreparePlayer()
{
    EnsurePlayer();
}

bool DesktopMediaService::SetVolume(double Volume)
{
    EnsurePlayer();
    if (!State)
        return false;
    State->Player->SetVolume(Volume);
    return true;
}

bool DesktopMediaService::SetEqualizer(bool Enabled, const EqualizerGains& GainsDb)
{
    EnsurePlayer();
    if (!State)
        return false;
    State->Player->SetEqualizerBands(Enabled, GainsDb);
    return true;
}

bool DesktopMediaService::PlayFile(const std::string& Path, std::string* ErrorMessage)
{
    EnsurePlayer();
    if (!State)
        return false;
    DIDuroAudioPlayer& Player = *State->Player;
    // Cleared before the new file opens, so the end of the previous file cannot be read as the end
    // of this one.
    State->Completion = {};
    State->Playing = Engine::Item::File;
    std::string Error;
    // The return value is not used: whether the file started is decided by the wait below, and the
    // error text is then taken from LastError.
    Player.PlayFile(Path, &Error);
    if (!Player.WaitUntilFileStarted(kFileStartWaitMs)) {
        Error = Player.LastError();
        State->Completion = {true, Error};
        State->Playing = Engine::Item::None;
        SetServiceError(ErrorMessage, Error);
        return false;
    }
    SetServiceError(ErrorMessage, "");
    return true;
}

bool DesktopMediaService::PlayRadioStream(const std::string& Url, std::string* ErrorMessage)
{
    EnsurePlayer();
    if (!State)
        return false;
    State->Completion = {};
    const std::shared_ptr<RadioStatus> Radio = State->Radio;
    std::uint64_t Generation = 0;
    Radio->Change([&](RadioStreamSnapshot& S) {
        // Taken under the status mutex, so reports of the previous call are either stored before
        // the reset or dropped after it. If this call gets 2, a late report carrying 1 no longer
        // matches.
        Generation = ++Radio->Generation;
        // Revision survives the reset so that it keeps growing. With 41 before, the fields go back
        // to their defaults, 41 is put back and Change makes it 42; starting again from 0 could
        // show a poller a number it has already seen.
        const std::uint64_t Revision = S.Revision;
        S = {};
        S.Revision = Revision;
    });
    // Holds the status by shared pointer, so a report does not depend on the service being alive.
    // It locks by itself instead of using Change, because a dropped report must not raise
    // Revision.
    auto Report = [Radio, Generation](DIDuroAudioPlayer::StreamState Reported, const DIDuroAudioPlayer::StreamInfo& Info,
                                      const std::string& ErrorText) {
        const std::lock_guard<std::mutex> Guard(Radio->Mutex);
        if (Radio->Generation != Generation)
            return;
        RadioStreamSnapshot& S = Radio->Snapshot;
        // The number is carried over unchanged, so the player's StreamState must use the same
        // values as RadioStreamState; a 3 there is shown as Playing here.
        S.State = static_cast<RadioStreamState>(static_cast<int>(Reported));
        S.Codec = Info.Codec;
        S.Format = Info.Format;
        S.ContentType = Info.ContentType;
        S.IcyName = Info.IcyName;
        S.IcyGenre = Info.IcyGenre;
        S.IcyBitrate = Info.IcyBitrate;
        S.IcySampleRate = Info.IcySampleRate;
        S.IcyUrl = Info.IcyUrl;
        S.IcyPublic = Info.IcyPublic;
        S.IcyNotice1 = Info.IcyNotice1;
        S.IcyNotice2 = Info.IcyNotice2;
        S.NowPlaying = Info.NowPlaying;
        S.LastMetadataTime = Info.LastMetadataTime;
        // Overwritten by each accepted report, so a report with an empty text clears an earlier
        // error.
        S.Error = ErrorText;
        S.BitRate = Info.BitRate;
        S.SampleRate = Info.SampleRate;
        S.Channels = Info.Channels;
        S.ReconnectAttempt = Info.ReconnectAttempt;
        S.MaxReconnectAttempts = Info.MaxReconnectAttempts;
        ++S.Revision;
    };
    std::string Error;
    // The previous item ends here; the stream's reports start after that.
    if (!State->Player->PlayStream(Url, Report, &Error)) {
        State->Playing = Engine::Item::None;
        // A refused stream is shown to pollers as well as to the caller. Going through Change
        // raises Revision, so they notice the error.
        Radio->Change([&](RadioStreamSnapshot& S) {
            S.State = RadioStreamState::Error;
            S.Error = Error;
        });
        SetServiceError(ErrorMessage, Error);
        return false;
    }
    State->Playing = Engine::Item::Radio;
    SetServiceError(ErrorMessage, "");
    return true;
}

bool DesktopMediaService::TogglePause()
{
    // Uses an existing player but does not make one: before the first playback call there is
    // nothing to pause.
    if (!State || !State->Player || !State->Player->IsPlaying())
        return false;
    State->Player->TogglePaused();
    return true;
}

void DesktopMediaService::Stop()
{
    if (!State || !State->Player)
        return;
    State->Player->Stop();
    // Completion is left alone, so a file ended by Stop does not count as finished: with None
    // here, the next completion poll no longer asks the player.
    State->Playing = Engine::Item::None;
}

void DesktopMediaService::StopRadioStream()
{
    if (!State || !State->Player || State->Playing != Engine::Item::Radio)
        return;
    Stop();
}

// The old player is moved out first, since EnsurePlayer builds a new one only when the pointer is
// null. Playback is not carried over, just the settings, and the old player is destroyed when this
// method returns.
void DesktopMediaService::ReplacePlayer()
{
    if (!State)
        return;
    std::unique_ptr<DIDuroAudioPlayer> Old;
    {
        // Between this block and the lock in EnsurePlayer there is no player, and
        // CopySpectrumSamples returns an empty vector for that moment.
        const std::lock_guard<std::mutex> Guard(State->PlayerMutex);
        Old = std::move(State->Player);
    }
    EnsurePlayer();
    // Null when no player had been made yet; the call then simply creates one with its own
    // defaults.
    if (Old) {
        Old->Stop();
        DIDuroAudioPlayer& New = *State->Player;
        New.SetVolume(Old->Volume());
        New.SetPan(Old->Pan());
        New.SetEqualizerBands(Old->IsEqualizerEnabled(), Old->EqualizerBandGains());
        Old->SetAudioPCMCallback({});
    }
    State->Playing = Engine::Item::None;
}

bool DesktopMediaService::Seek(double Seconds)
{
    // A live stream without a known length reports a duration of 0 or less and is refused, as is a
    // player that is idle.
    if (!State || !State->Player || !State->Player->IsPlaying() || State->Player->DurationSeconds() <= 0)
        return false;
    State->Player->SeekToSeconds(Seconds);
    return true;
}

// ----
// [Snapshots]
// ----

bool DesktopMediaService::GetSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                                      double& Volume)
{
    if (!State || !State->Player)
        return false;
    const DIDuroAudioPlayer& Player = *State->Player;
    Playing = Player.IsPlaying();
    // Tied to Playing, so callers never get paused without playing.
    Paused = Playing && Player.IsPaused();
    CurrentSeconds = Player.CurrentSeconds();
    DurationSeconds = Player.DurationSeconds();
    Volume = Player.Volume();
    return true;
}

DesktopMediaService::PlaybackCompletionSnapshot DesktopMediaService::GetPlaybackCompletionSnapshot()
{
    if (!State)
        return {};
    // The end of a file is noticed by polling. The first poll after it stores the result and sets
    // Playing to None; later polls return the stored copy until a new file or stream clears it.
    if (State->Playing == Engine::Item::File && State->Player && State->Player->HasFinished()) {
        State->Completion = {true, State->Player->LastError()};
        State->Playing = Engine::Item::None;
    }
    return State->Completion;
}

DesktopMediaService::RadioStreamSnapshot DesktopMediaService::GetRadioStreamSnapshot()
{
    if (!State)
        return {};
    const std::lock_guard<std::mutex> Guard(State->Radio->Mutex);
    return State->Radio->Snapshot;
}

std::vector<float> DesktopMediaService::CopySpectrumSamples() const
{
    if (!State)
        return {};
    // Held during the whole copy, because ReplacePlayer and the destructor take the player away
    // under the same mutex and could otherwise destroy it midway.
    const std::lock_guard<std::mutex> Guard(State->PlayerMutex);
    return State->Player ? State->Player->CopySpectrumSamples() : std::vector<float>{};
}

// ----
// [Waveforms and durations]
// ----

void DesktopMediaService::RequestWaveform(const std::string& Path)
{
    if (State)
        State->Cache->Request(Path);
}

bool DesktopMediaService::GetWaveform(const std::string& Path, std::vector<float>& OutPeaks)
{
    return State && State->Cache->Get(Path, OutPeaks);
}

bool DesktopMediaService::LoadCachedWaveform(const std::string& Path, std::vector<float>& OutPeaks)
{
    return State && State->Cache->LoadCachedOnly(Path, OutPeaks);
}

void DesktopMediaService::StartWaveformLegacyMigration()
{
    if (State)
        State->Cache->StartLegacyMigration();
}

bool DesktopMediaService::GetCachedWaveformDuration(const std::string& Path, std::string& OutText)
{
    return State && State->Durations->Get(Path, OutText);
}

void DesktopMediaService::StoreCachedWaveformDuration(const std::string& Path, const std::string& Text)
{
    if (State)
        State->Durations->Store(Path, Text);
}

std::shared_ptr<DesktopMediaService::DurationCache> DesktopMediaService::DurationCacheHandle() const
{
    // Null for a service without an engine, so callers must check before handing it to a job.
    return State ? State->Durations : nullptr;
}

// ----
// [Radio recording]
// ----
// The recorder listens through the PCM listeners like any other tap; removing its listener
// before stopping it means no block arrives at a recorder that is finishing.

bool DesktopMediaService::StartRadioRecording(std::uint64_t Owner, const std::string& Directory, const std::string& Title,
                                              int Kbps, std::string* ErrorMessage)
{
    if (!State) {
        SetServiceError(ErrorMessage, kRecordingUnavailable);
        return false;
    }
    // Keeps one recording per owner. It runs before the new recorder is started, so the owner's
    // earlier recording has ended even if the start below fails.
    StopRadioRecording(Owner);
    auto Recorder = std::make_unique<DIDuroRadioRecorder>(Directory, Title, Kbps);
    // On failure the recorder goes away with this scope, and no entry or listener has been added
    // yet.
    if (!Recorder->Start(ErrorMessage))
        return false;
    // A plain pointer for the listener. Moving the unique_ptr into the entry and the list does not
    // move the recorder itself, so the address stays valid until the entry is dropped.
    DIDuroRadioRecorder* Target = Recorder.get();
    Engine::OwnedRecorder Entry;
    Entry.Owner = Owner;
    Entry.Recorder = std::move(Recorder);
    Entry.ListenerToken = AddPcmListener([Target](const float* Samples, int Frames, int SampleRate, int Channels,
                                                  std::int64_t) { Target->Push(Samples, Frames, SampleRate, Channels); });
    State->Recorders.push_back(std::move(Entry));
    if (ErrorMessage)
        ErrorMessage->clear();
    return true;
}

bool DesktopMediaService::SetRadioRecordingTitle(std::uint64_t Owner, const std::string& Title)
{
    if (!State)
        return false;
    for (Engine::OwnedRecorder& Entry : State->Recorders)
        if (Entry.Owner == Owner) {
            Entry.Recorder->SetTitle(Title);
            return true;
        }
    return false;
}

bool DesktopMediaService::StopRadioRecording(std::uint64_t Owner)
{
    if (!State)
        return false;
    const auto It = std::find_if(State->Recorders.begin(), State->Recorders.end(),
                                 [Owner](const Engine::OwnedRecorder& Entry) { return Entry.Owner == Owner; });
    if (It == State->Recorders.end())
        return false;
    // Taken out of the list before it is erased, so the recorder is still alive for the steps
    // below and is destroyed on return.
    Engine::OwnedRecorder Entry = std::move(*It);
    State->Recorders.erase(It);
    RemovePcmListener(Entry.ListenerToken);
    Entry.Recorder->Stop();
    // Read after Stop so that it describes the ended recording, which can still be queried once
    // the recorder is gone.
    State->LastRecording = Entry.Recorder->Snapshot();
    return true;
}

DesktopMediaService::RadioRecordingSnapshot DesktopMediaService::GetRadioRecordingSnapshot()
{
    if (!State)
        return {};
    // A running recording takes precedence over a stopped one. If owner 1 starts and then owner 2,
    // 2 is shown; after 2 stops, 1 is shown, and LastRecording appears once 1 has stopped too.
    if (!State->Recorders.empty())
        return State->Recorders.back().Recorder->Snapshot();
    return State->LastRecording;
}
