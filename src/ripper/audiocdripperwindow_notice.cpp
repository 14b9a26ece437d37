// The ripper window's completion notice: one toast per completed rip and a short sound,
// played by an external player, else from the sound file through SDL, else as a chime.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_audio.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_internal.h"
#include "services/app_paths.h"

// Announces finished rips with a sound and a toast. CheckRipCompletionNotifications claims a
// completion under the drive's lock and reports it after releasing that lock. The sound has three
// stages, each used when the one before fails: an external player, the sound file through SDL, and
// a computed chime. Waiting for a player to exit or a stream to drain happens on detached threads,
// which use their own copies and never the window. A stream is opened, filled, resumed and then
// given to CloseWhenPlayed; until then each failing step destroys it itself.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Used both to open the stream and to compute the samples; if the two differed, pitch and length
// would shift.
constexpr int kChimeRate = 44100;
constexpr int kChimeChannels = 2;
// A stream that has not drained by then is closed anyway.
constexpr auto kMaxDrainWait = std::chrono::seconds(10);

std::mutex& PlayersLock()
{
    static std::mutex Lock;
    return Lock;
}

// Returns the shared list itself, so callers hold PlayersLock while they use it. The defaults are
// filled in on first use.
std::vector<std::string>& Players()
{
    static std::vector<std::string> List = DefaultRipCompletePlayers();
    return List;
}

std::atomic<int> SoundsPlaying{0};

void LogRipCompleteSoundIssue(const std::string& Message)
{
    if (p)
        Core::Info("[CDRipper] completion sound: %s\n", Message.c_str());
}

// Lists places in order of preference without checking that the file exists. An empty root is
// skipped, since it would give a path relative to the current directory. A runtime directory
// /opt/app gives /opt/app/assets/sounds/cd-rip-complete.wav.
std::vector<fs::path> RipCompleteSoundCandidates()
{
    std::vector<fs::path> Candidates;
    const auto Add = [&](const std::string& Root, const char* Sub) {
        if (Root.empty())
            return;
        fs::path Path(Root);
        if (Sub)
            Path /= Sub;
        Candidates.push_back(Path / "sounds" / "cd-rip-complete.wav");
    };
    Add(AppPaths::AssetsDir(), nullptr);
    Add(AppPaths::ProjectRoot(), "assets");
    Add(AppPaths::RuntimeDir(), "assets");
    return Candidates;
}

// Returns a copy, so the list may be replaced once the lock is released. Only the first executable
// player is offered: if it fails to start, the sound goes to SDL, not to the next player.
std::string FindPlaybackTool()
{
    std::lock_guard<std::mutex> Lock(PlayersLock());
    for (const std::string& Player : Players())
        if (!Player.empty() && access(Player.c_str(), X_OK) == 0)
            return Player;
    return {};
}

// Starts the player in a session of its own, without a shell, and leaves a thread that
// collects it, so no finished player stays a zombie (the window may be gone by then).
bool PlayRipCompleteExternal(const std::string& Player, const std::string& Sound)
{
    // The argument array needs writable strings, which the const parameters cannot supply.
    std::string Program = Player;
    std::string Argument = Sound;
    char* Argv[] = {Program.data(), Argument.data(), nullptr};

    posix_spawnattr_t Attributes;
    // The spawn functions return their error code instead of setting errno, so it is carried in
    // Error down to the log line.
    int Error = posix_spawnattr_init(&Attributes);
    if (Error == 0) {
        Error = posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
        pid_t Child = -1;
        if (Error == 0)
            Error = posix_spawn(&Child, Program.c_str(), nullptr, &Attributes, Argv, environ);
        posix_spawnattr_destroy(&Attributes);
        if (Error == 0) {
            LogRipCompleteSoundIssue("queued external player: " + Player + " " + Sound);
            try {
                std::thread([Child] {
                    int Status = 0;
                    // A signal can interrupt the wait, which is then repeated; any other error
                    // ends it.
                    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
                    }
                }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: collect it here if it is already done.
                int Status = 0;
                // Does not block, because this is the caller's thread and the player may still be
                // running.
                waitpid(Child, &Status, WNOHANG);
            }
            // Means that the player was started, not that it was heard: its exit status is not
            // examined and leads to no fallback.
            return true;
        }
    }
    LogRipCompleteSoundIssue("fork failed for " + Player + ": " + std::strerror(Error));
    return false;
}

// Keeps the stream open for at least HoldMs, then until the device has taken everything
// queued (a loaded machine may lag behind), then closes it and drops the samples.
void CloseWhenPlayed(sdl_compat::AudioStream Stream, std::vector<std::uint8_t> Samples, std::uint64_t HoldMs)
{
    const auto Close = [](sdl_compat::AudioStream S, std::vector<std::uint8_t> Bytes, std::uint64_t Ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        // Counted from the end of the hold, so a stream held for 2120 ms is closed after about 12
        // seconds at the latest.
        const auto Deadline = std::chrono::steady_clock::now() + kMaxDrainWait;
        while (sdl_compat::QueuedAudioBytes(S) > 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sdl_compat::DestroyAudioStream(S);
        (void)Bytes; // the samples live until the stream is gone
        --SoundsPlaying;
    };
    // Raised before the thread exists; otherwise the thread could lower it first, and a count read
    // right after the start would miss this sound.
    ++SoundsPlaying;
    try {
        std::thread(Close, Stream, std::move(Samples), HoldMs).detach();
    } catch (const std::system_error&) {
        // With no thread to wait for the end, the stream is closed at once, which cuts the sound
        // short.
        sdl_compat::DestroyAudioStream(Stream);
        --SoundsPlaying;
    }
}

// False sends the caller on to the chime; true means that a player was started or the SDL stream
// is running.
bool PlayRipCompleteSoundFile()
{
    std::string Sound;
    for (const fs::path& Candidate : RipCompleteSoundCandidates()) {
        std::error_code Error;
        // The error code form does not throw, so a place that cannot be read merely counts as
        // having no file.
        if (fs::is_regular_file(Candidate, Error)) {
            Sound = Candidate.string();
            break;
        }
    }
    if (Sound.empty()) {
        LogRipCompleteSoundIssue("asset not found: sounds/cd-rip-complete.wav");
        return false;
    }

    const std::string Player = FindPlaybackTool();
    if (!Player.empty() && PlayRipCompleteExternal(Player, Sound))
        return true;

    sdl_compat::WavSound Wav;
    std::string Error;
    if (!sdl_compat::LoadWAV(Sound, Wav, &Error)) {
        LogRipCompleteSoundIssue("SDL_LoadWAV failed for " + Sound + ": " + Error);
        return false;
    }
    // Off this thread, which draws: SDL's start may never come back.
    sdl_compat::AudioStream Stream = sdl_compat::OpenPlaybackStreamWithin(
        sdl_compat::kAudioOpenWait,
        [Format = Wav.Format, Rate = Wav.SampleRate, Channels = Wav.Channels](std::string& Why) {
            // Uses copies of the format values rather than Wav, because a slow start may still be
            // running after this function has given up and returned.
            return sdl_compat::InitAudio(&Why) ? sdl_compat::OpenPlaybackStreamInFormat(Format, Rate, Channels, &Why)
                                               : sdl_compat::AudioStream{};
        },
        &Error);
    if (!Stream) {
        LogRipCompleteSoundIssue("SDL_OpenAudioDeviceStream failed: " + Error);
        return false;
    }
    // Queued before the device is resumed, so playback begins with samples at hand.
    if (!sdl_compat::PutAudioStreamData(Stream, Wav.Bytes.data(), Wav.Bytes.size())) {
        LogRipCompleteSoundIssue("SDL_PutAudioStreamData failed: " + sdl_compat::AudioErrorText());
        sdl_compat::DestroyAudioStream(Stream);
        return false;
    }
    if (!sdl_compat::ResumeAudioStreamDevice(Stream)) {
        LogRipCompleteSoundIssue("SDL audio resume failed: " + sdl_compat::AudioErrorText());
        sdl_compat::DestroyAudioStream(Stream);
        return false;
    }
    const std::uint64_t BytesPerSecond = Wav.BytesPerSecond();
    // At 176400 bytes per second, 88200 bytes last 500 ms and are held for 620. The test for zero
    // prevents a division by zero.
    const std::uint64_t ClipMs = BytesPerSecond ? Wav.Bytes.size() * 1000ull / BytesPerSecond : 0;
    CloseWhenPlayed(Stream, std::move(Wav.Bytes), std::max<std::uint64_t>(ClipMs + 120, 100));
    return true;
}

void PlayRipCompleteFallbackChime()
{
    std::string Error;
    sdl_compat::AudioStream Stream = sdl_compat::OpenPlaybackStreamWithin(
        sdl_compat::kAudioOpenWait,
        [](std::string& Why) {
            return sdl_compat::InitAudio(&Why) ? sdl_compat::OpenPlaybackStream(kChimeRate, kChimeChannels, &Why)
                                               : sdl_compat::AudioStream{};
        },
        &Error);
    if (!Stream) {
        LogRipCompleteSoundIssue("fallback audio open failed: " + Error);
        return;
    }
    const std::vector<float> Samples = SynthesizeRipCompleteChime(kChimeRate);
    const std::size_t Bytes = Samples.size() * sizeof(float);
    // 44100 Hz gives 12495 stereo frames of 8 bytes, 99960 bytes in all, far below this limit.
    if (Bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !sdl_compat::PutAudioStreamData(Stream, Samples.data(), Bytes)) {
        LogRipCompleteSoundIssue("fallback audio queue failed: " + sdl_compat::AudioErrorText());
        sdl_compat::DestroyAudioStream(Stream);
        return;
    }
    if (!sdl_compat::ResumeAudioStreamDevice(Stream)) {
        LogRipCompleteSoundIssue("fallback audio resume failed: " + sdl_compat::AudioErrorText());
        sdl_compat::DestroyAudioStream(Stream);
        return;
    }
    // The chime lasts about 283 ms, so the hold covers it with time to spare.
    CloseWhenPlayed(Stream, {}, 720);
}

} // namespace

std::vector<std::string> DefaultRipCompletePlayers()
{
    return {"/usr/bin/paplay", "/usr/sbin/paplay", "/usr/bin/pw-play",
            "/usr/sbin/pw-play", "/usr/bin/aplay",  "/usr/sbin/aplay"};
}

// An empty list is allowed: no player is found then, and the sound goes to SDL.
void SetRipCompletePlayers(std::vector<std::string> List)
{
    std::lock_guard<std::mutex> Lock(PlayersLock());
    Players() = std::move(List);
}

// External players are not counted, only streams handed to CloseWhenPlayed.
int RipCompleteSoundsPlaying()
{
    return SoundsPlaying.load();
}

std::vector<float> SynthesizeRipCompleteChime(int Rate)
{
    // Keeps the division by Rate valid and the sizes from going negative; very small rates simply
    // give an empty result.
    Rate = std::max(Rate, 1);
    const int ToneFrames = Rate / 5;
    const std::size_t Frames = static_cast<std::size_t>(ToneFrames) + static_cast<std::size_t>(Rate / 12);
    // Starts as silence, and the loop fills only the tone. At 44100 Hz that is 8820 of 12495
    // frames, which leaves 3675 silent ones at the end.
    std::vector<float> Samples(Frames * kChimeChannels, 0.0f);
    constexpr double TwoPi = 2.0 * std::numbers::pi;
    for (int I = 0; I < ToneFrames; ++I) {
        const double T = static_cast<double>(I) / Rate;
        // The ramps avoid clicks at both ends. At 44100 Hz frame 350 has half volume, frames 700
        // to 6220 are at full volume, and frame 7520 is back at half.
        const double Envelope = std::min(1.0, I / 700.0) * std::min(1.0, (ToneFrames - I) / 2600.0);
        const double Chord = std::sin(TwoPi * 523.25 * T) + 0.7 * std::sin(TwoPi * 659.25 * T) +
                             0.55 * std::sin(TwoPi * 783.99 * T);
        // The three tones add up to at most 2.25, so the factor keeps every sample within about
        // 0.38 and nothing clips.
        const float Value = static_cast<float>(0.17 * Envelope * Chord);
        for (int C = 0; C < kChimeChannels; ++C)
            Samples[static_cast<std::size_t>(I) * kChimeChannels + static_cast<std::size_t>(C)] = Value;
    }
    return Samples;
}

void AudioCDRipperWindow::CheckRipCompletionNotifications()
{
    for (const std::unique_ptr<CDRipDriveState>& State : Drives) {
        // Copied out under the lock and used after it, so opening the audio device does not hold
        // up a worker that needs the drive's state.
        std::string Name;
        int Count = 0;
        {
            std::lock_guard<std::mutex> Lock(State->Mutex);
            // CompletedRip names the rip that reached Complete: a new rip's cleared flag
            // never brings the previous completion back.
            if (State->Phase != CDRipPhase::Complete || State->CompletionNotified ||
                State->CompletedRip == State->AnnouncedRip)
                continue;
            // Marked under the same lock as the test and before the announcement, so a sound that
            // fails is not tried again in the next frame.
            State->CompletionNotified = true;
            State->AnnouncedRip = State->CompletedRip;
            Name = State->Drive.DisplayName.empty() ? State->Drive.DevicePath : State->Drive.DisplayName;
            Count = State->CompletedTracks;
        }
        NotifyRipComplete(Name, Count);
    }
}

void AudioCDRipperWindow::NotifyRipComplete(const std::string& DriveName, int SavedTracks)
{
    PlayRipCompleteSound();
    std::string Text = DriveName.empty() ? "Disc rip completed." : "Disc rip completed from " + DriveName + ".";
    // One track gives "1 track saved.", twelve give "12 tracks saved."; a count of zero leaves the
    // sentence out.
    if (SavedTracks > 0) {
        Text += ' ';
        Text += std::to_string(SavedTracks);
        Text += SavedTracks == 1 ? " track saved." : " tracks saved.";
    }
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationSuccess, "CD Rip Complete", Text, 7000);
}

void AudioCDRipperWindow::PlayRipCompleteSound()
{
    if (!PlayRipCompleteSoundFile())
        PlayRipCompleteFallbackChime();
}
