/*
 * Plays the part of the media service from state held in memory: the setters script it, the
 * playback, radio and recording calls change it as a player would, and the getters hand out
 * copies. Most overridden calls first write their name and arguments, as text, to a log that tests
 * read back, and then lock the same mutex again for the state. Durations sit apart in a shared
 * cache with its own mutex, so a job holding the handle doesn't need the service. PCM listener and
 * action handler calls are logged and then passed to the base class.
 */
#include "fake_media_service.h"

#include <sstream>
#include <utility>

namespace tarvik_test {

namespace {

// Uses the stream's default format with six significant digits, so tests must expect "1" for 1.0,
// "0.5" for 0.5 and "1.23457e+06" for 1234567.
std::string Text(double Value)
{
    std::ostringstream Out;
    Out << Value;
    return Out.str();
}

// Without this overload a bool would convert to double and be logged as "1" or "0".
std::string Text(bool Value)
{
    return Value ? "true" : "false";
}

// Duration texts by path behind a mutex: what a job's handle reaches.
class FakeDurationCache final : public DesktopMediaService::DurationCache
{
public:
    bool Get(const std::string& Path, std::string& OutText) const override
    {
        const std::lock_guard<std::mutex> Guard(Mutex);
        const auto It = Texts.find(Path);
        // A miss leaves OutText as the caller had it; only the return value tells.
        if (It == Texts.end())
            return false;
        // Copied while the lock is held, so the caller keeps no reference into a map that another
        // thread may change.
        OutText = It->second;
        return true;
    }
    void Store(const std::string& Path, const std::string& Text) override
    {
        const std::lock_guard<std::mutex> Guard(Mutex);
        Texts[Path] = Text;
    }

private:
    mutable std::mutex Mutex;
    std::map<std::string, std::string> Texts;
};

} // namespace

// The cache is made once and not replaced afterwards, so each handle given out reaches the same
// texts as this service.
FakeMediaService::FakeMediaService()
    : DesktopMediaService(NoEngine{}), Durations(std::make_shared<FakeDurationCache>())
{
}

FakeMediaService::~FakeMediaService() = default;

// Locks Mutex itself, and a std::mutex can't be locked twice by one thread, so callers must log
// before they take the lock. It is const, with a mutable log, because const calls such as
// CopySpectrumSamples are logged too.
void FakeMediaService::Log(std::string Name, std::vector<std::string> Args) const
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    CallLog.push_back({std::move(Name), std::move(Args)});
}

// --- Scripting ------------------------------------------------------------------------------

void FakeMediaService::SetPlayback(const PlaybackScript& NewScript)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Replaces the whole script, bHasPlayer included: a script that sets only Playing still makes
    // GetSnapshot return false. Values are stored unclamped, unlike those given to SetVolume and
    // Seek.
    Script = NewScript;
}

FakeMediaService::PlaybackScript FakeMediaService::Playback() const
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    return Script;
}

void FakeMediaService::SetCompletion(const PlaybackCompletionSnapshot& NewCompletion)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    Completion = NewCompletion;
}

void FakeMediaService::SetRadioStream(const RadioStreamSnapshot& Snapshot)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // The fake keeps its own count and ignores the one in Snapshot: with 4 stored and 9 passed in,
    // the new revision is 5.
    const std::uint64_t Revision = Radio.Revision;
    Radio = Snapshot;
    Radio.Revision = Revision + 1;
}

void FakeMediaService::SetRadioRecording(const RadioRecordingSnapshot& Snapshot)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    Recording = Snapshot;
}

void FakeMediaService::SetSpectrum(std::vector<float> Samples)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Kept whether or not something plays; CopySpectrumSamples decides at read time.
    Spectrum = std::move(Samples);
}

void FakeMediaService::FailNextPlay(std::string Error)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Holds one error at a time, used up by whichever of PlayFile and PlayRadioStream comes first.
    // A second call before that replaces the text.
    NextPlayError = std::move(Error);
}

void FakeMediaService::AllowRadioRecording(bool bAllow)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Stays in force until changed; a start doesn't use it up.
    bRecordingAllowed = bAllow;
}

void FakeMediaService::SetCachedPeaks(const std::string& Path, std::vector<float> Peaks)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    CachedPeaks[Path] = std::move(Peaks);
}

void FakeMediaService::SetGeneratedPeaks(const std::string& Path, std::vector<float> Peaks)
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Stays out of sight until RequestWaveform copies it, so peaks set after a request need
    // another request.
    GeneratedPeaks[Path] = std::move(Peaks);
}

void FakeMediaService::SetCachedDuration(const std::string& Path, const std::string& Text)
{
    // Goes straight to the cache, so scripting a duration leaves no entry in the call log.
    Durations->Store(Path, Text);
}

// --- The log --------------------------------------------------------------------------------

std::vector<FakeMediaService::Call> FakeMediaService::Calls() const
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    return CallLog;
}

std::vector<FakeMediaService::Call> FakeMediaService::CallsNamed(const std::string& Name) const
{
    std::vector<Call> Named;
    // Calls() returns a copy, so moving entries out of it leaves the real log whole, and the mutex
    // is free during the loop.
    for (Call& C : Calls())
        if (C.Name == Name)
            Named.push_back(std::move(C));
    return Named;
}

int FakeMediaService::CountCalls(const std::string& Name) const
{
    return static_cast<int>(CallsNamed(Name).size());
}

void FakeMediaService::ClearCalls()
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Clears the log alone. The scripted state stays, and so does bMigrationStarted, so a later
    // StartWaveformLegacyMigration is still not logged again.
    CallLog.clear();
}

// --- Playback -------------------------------------------------------------------------------

void FakeMediaService::PreparePlayer()
{
    Log("PreparePlayer");
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
}

bool FakeMediaService::SetVolume(double Volume)
{
    // The log gets the value as passed and the script the clamped one: 2.0 is logged as "2" and
    // stored as 1.5.
    Log("SetVolume", {Text(Volume)});
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
    Script.Volume = Volume < 0.0 ? 0.0 : (Volume > 1.5 ? 1.5 : Volume);
    return true;
}

bool FakeMediaService::SetEqualizer(bool Enabled, const EqualizerGains& GainsDb)
{
    // The log entry holds the switch first and then one text per gain in band order. The gains are
    // kept nowhere else.
    std::vector<std::string> Args = {Text(Enabled)};
    for (double Gain : GainsDb)
        Args.push_back(Text(Gain));
    Log("SetEqualizer", std::move(Args));
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
    return true;
}

bool FakeMediaService::PlayFile(const std::string& Path, std::string* ErrorMessage)
{
    Log("PlayFile", {Path});
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
    // Drops the completion of the previous track, which would otherwise be read as belonging to
    // this one.
    Completion = {};
    // Taking the error out makes the failure happen once; the next play succeeds unless scripted
    // again.
    const std::string Error = std::exchange(NextPlayError, "");
    // Written on success too, as an empty text, so an old message in the caller's string doesn't
    // survive.
    if (ErrorMessage)
        *ErrorMessage = Error;
    if (!Error.empty()) {
        Completion = {true, Error};
        Script.Playing = Script.Paused = false;
        return false;
    }
    Script.Playing = true;
    Script.Paused = false;
    // Only the position restarts. The duration stays as scripted, since no file is opened, and
    // Seek needs it above zero.
    Script.CurrentSeconds = 0.0;
    return true;
}

bool FakeMediaService::PlayRadioStream(const std::string& Url, std::string* ErrorMessage)
{
    Log("PlayRadioStream", {Url});
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
    const std::string Error = std::exchange(NextPlayError, "");
    if (ErrorMessage)
        *ErrorMessage = Error;
    // Saved because the reset below wipes it; a revision of 7 must become 8, not 1, for a change
    // to be noticed.
    const std::uint64_t Revision = Radio.Revision;
    Radio = {};
    Radio.Revision = Revision + 1;
    // The stream stays at Connecting until the test moves it on with SetRadioStream.
    Radio.State = Error.empty() ? RadioStreamState::Connecting : RadioStreamState::Error;
    Radio.Error = Error;
    Script.Playing = Error.empty();
    Script.Paused = false;
    // A zero duration also makes Seek refuse while a stream plays.
    Script.CurrentSeconds = Script.DurationSeconds = 0.0;
    return Error.empty();
}

bool FakeMediaService::TogglePause()
{
    Log("TogglePause");
    const std::lock_guard<std::mutex> Guard(Mutex);
    // With nothing playing there is nothing to pause, and the flag stays as it was.
    if (!Script.Playing)
        return false;
    Script.Paused = !Script.Paused;
    return true;
}

void FakeMediaService::Stop()
{
    Log("Stop");
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.Playing = Script.Paused = false;
}

void FakeMediaService::StopRadioStream()
{
    Log("StopRadioStream");
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Returns before touching the script, so a file that plays while the radio is idle goes on,
    // and the revision doesn't move.
    if (Radio.State == RadioStreamState::Idle || Radio.State == RadioStreamState::Stopped)
        return;
    Radio.State = RadioStreamState::Stopped;
    ++Radio.Revision;
    Script.Playing = Script.Paused = false;
}

void FakeMediaService::ReplacePlayer()
{
    Log("ReplacePlayer");
    const std::lock_guard<std::mutex> Guard(Mutex);
    Script.bHasPlayer = true;
    Script.Playing = Script.Paused = false;
}

bool FakeMediaService::Seek(double Seconds)
{
    Log("Seek", {Text(Seconds)});
    const std::lock_guard<std::mutex> Guard(Mutex);
    // A paused track can be sought, because Playing stays true during a pause.
    if (!Script.Playing || Script.DurationSeconds <= 0.0)
        return false;
    // With a duration of 100, -5 becomes 0 and 130 becomes 100; the log keeps the number as
    // passed.
    Script.CurrentSeconds = Seconds < 0.0 ? 0.0 : (Seconds > Script.DurationSeconds ? Script.DurationSeconds : Seconds);
    return true;
}

// --- Snapshots ------------------------------------------------------------------------------

bool FakeMediaService::GetSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                                   double& Volume)
{
    Log("GetSnapshot");
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Without a player the output arguments are left untouched.
    if (!Script.bHasPlayer)
        return false;
    Playing = Script.Playing;
    // A script may set Paused without Playing; it is reported as not paused.
    Paused = Script.Playing && Script.Paused;
    CurrentSeconds = Script.CurrentSeconds;
    DurationSeconds = Script.DurationSeconds;
    Volume = Script.Volume;
    return true;
}

DesktopMediaService::PlaybackCompletionSnapshot FakeMediaService::GetPlaybackCompletionSnapshot()
{
    Log("GetPlaybackCompletionSnapshot");
    const std::lock_guard<std::mutex> Guard(Mutex);
    return Completion;
}

DesktopMediaService::RadioStreamSnapshot FakeMediaService::GetRadioStreamSnapshot()
{
    Log("GetRadioStreamSnapshot");
    const std::lock_guard<std::mutex> Guard(Mutex);
    return Radio;
}

std::vector<float> FakeMediaService::CopySpectrumSamples() const
{
    Log("CopySpectrumSamples");
    const std::lock_guard<std::mutex> Guard(Mutex);
    // A paused track still yields samples, as only Playing is checked.
    return Script.Playing ? Spectrum : std::vector<float>{};
}

// --- Waveforms and durations ----------------------------------------------------------------

void FakeMediaService::RequestWaveform(const std::string& Path)
{
    Log("RequestWaveform", {Path});
    const std::lock_guard<std::mutex> Guard(Mutex);
    const auto It = GeneratedPeaks.find(Path);
    // The peaks are ready as soon as this returns. For a path without generated peaks nothing
    // changes, and GetWaveform goes on returning false if it did before.
    if (It != GeneratedPeaks.end())
        ReadyPeaks[Path] = It->second;
}

bool FakeMediaService::GetWaveform(const std::string& Path, std::vector<float>& OutPeaks)
{
    Log("GetWaveform", {Path});
    const std::lock_guard<std::mutex> Guard(Mutex);
    const auto It = ReadyPeaks.find(Path);
    if (It == ReadyPeaks.end())
        return false;
    OutPeaks = It->second;
    return true;
}

bool FakeMediaService::LoadCachedWaveform(const std::string& Path, std::vector<float>& OutPeaks)
{
    Log("LoadCachedWaveform", {Path});
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Peaks made ready by a request win over cached ones for the same path.
    for (const auto* Store : {&ReadyPeaks, &CachedPeaks}) {
        const auto It = Store->find(Path);
        if (It != Store->end()) {
            OutPeaks = It->second;
            return true;
        }
    }
    return false;
}

void FakeMediaService::StartWaveformLegacyMigration()
{
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Logged once, as the real one does its work once.
    if (std::exchange(bMigrationStarted, true))
        return;
    // Pushed directly instead of through Log, which would lock the mutex held here. The flag and
    // the entry change under one lock, so two threads can't both log.
    CallLog.push_back({"StartWaveformLegacyMigration", {}});
}

bool FakeMediaService::GetCachedWaveformDuration(const std::string& Path, std::string& OutText)
{
    // Log has released its mutex before the cache takes its own, so the two are not held together.
    Log("GetCachedWaveformDuration", {Path});
    return Durations->Get(Path, OutText);
}

void FakeMediaService::StoreCachedWaveformDuration(const std::string& Path, const std::string& Text)
{
    Log("StoreCachedWaveformDuration", {Path, Text});
    Durations->Store(Path, Text);
}

std::shared_ptr<DesktopMediaService::DurationCache> FakeMediaService::DurationCacheHandle() const
{
    // Shares ownership, so the cache outlives the service while a job holds it. Calls made through
    // the handle are not logged.
    return Durations;
}

// --- Radio recording ------------------------------------------------------------------------

bool FakeMediaService::StartRadioRecording(std::uint64_t Owner, const std::string& Directory,
                                           const std::string& Title, int Kbps, std::string* ErrorMessage)
{
    // Owner is only logged; the recording state doesn't keep it.
    Log("StartRadioRecording", {std::to_string(Owner), Directory, Title, std::to_string(Kbps)});
    const std::lock_guard<std::mutex> Guard(Mutex);
    // A refusal leaves the recording snapshot as it was.
    if (!bRecordingAllowed) {
        if (ErrorMessage)
            *ErrorMessage = "Radio recording is not available yet.";
        return false;
    }
    Recording = {};
    Recording.Directory = Directory;
    Recording.CurrentTitle = Title;
    Recording.BitrateKbps = Kbps;
    Recording.Active = true;
    if (ErrorMessage)
        ErrorMessage->clear();
    return true;
}

bool FakeMediaService::SetRadioRecordingTitle(std::uint64_t Owner, const std::string& Title)
{
    Log("SetRadioRecordingTitle", {std::to_string(Owner), Title});
    const std::lock_guard<std::mutex> Guard(Mutex);
    if (!Recording.Active)
        return false;
    // CurrentTitle stays the same: the new title waits as pending until the test scripts another
    // snapshot.
    Recording.PendingTitle = Title;
    Recording.PendingSegment = true;
    return true;
}

bool FakeMediaService::StopRadioRecording(std::uint64_t Owner)
{
    Log("StopRadioRecording", {std::to_string(Owner)});
    const std::lock_guard<std::mutex> Guard(Mutex);
    // Tells whether this call ended a recording, so a second stop returns false. Directory and
    // titles stay readable afterwards.
    const bool bWasActive = Recording.Active;
    Recording.Active = false;
    return bWasActive;
}

DesktopMediaService::RadioRecordingSnapshot FakeMediaService::GetRadioRecordingSnapshot()
{
    Log("GetRadioRecordingSnapshot");
    const std::lock_guard<std::mutex> Guard(Mutex);
    return Recording;
}

// --- Listeners and handlers: the real service's own, logged -----------------------------------

std::uint64_t FakeMediaService::AddPcmListener(PcmListener Listener)
{
    // Logged before the token exists, so the entry has no arguments; the matching removal logs the
    // token.
    Log("AddPcmListener");
    return DesktopMediaService::AddPcmListener(std::move(Listener));
}

void FakeMediaService::RemovePcmListener(std::uint64_t Token)
{
    Log("RemovePcmListener", {std::to_string(Token)});
    DesktopMediaService::RemovePcmListener(Token);
}

std::uint64_t FakeMediaService::RegisterExternalActionHandler(ExternalActionHandler Handler)
{
    Log("RegisterExternalActionHandler");
    return DesktopMediaService::RegisterExternalActionHandler(std::move(Handler));
}

void FakeMediaService::UnregisterExternalActionHandler(std::uint64_t Token)
{
    Log("UnregisterExternalActionHandler", {std::to_string(Token)});
    DesktopMediaService::UnregisterExternalActionHandler(Token);
}

bool FakeMediaService::DispatchExternalAction(TransportAction Action)
{
    // The action is logged as its enum number, so tests compare with the number as text.
    Log("DispatchExternalAction", {std::to_string(static_cast<int>(Action))});
    return DesktopMediaService::DispatchExternalAction(Action);
}

} // namespace tarvik_test
