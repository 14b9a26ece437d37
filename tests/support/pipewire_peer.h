#pragma once
// A private PipeWire session for audio tests and benchmarks: dbus-daemon, pipewire and
// wireplumber run as our own children in a fresh XDG_RUNTIME_DIR (mode 0700) with a null
// sink as the only output, and this process's PipeWire clients are pointed at it. Nothing
// touches the user's session. Destruction stops every process it started, by pid, and reaps it.
//
// No test framework in here: the benchmarks use it too.

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvik_test {

// A child process with its output in a log file; stopped and reaped on destruction.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess() { Stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts Args[0] from PATH (no shell) with Env as its whole environment.
    bool Start(const std::vector<std::string>& Args, const std::vector<std::string>& Env, const std::string& LogPath,
               std::string* Error);
    // True while the child has not exited.
    bool Running();
    // Waits up to TimeoutMs for the child to exit; true when it has.
    bool Wait(int TimeoutMs);
    // The exit status of a child that exited normally, else -1.
    int ExitCode() const;
    // Sends Signal, waits up to TimeoutMs, then SIGKILL; reaps. True when it ended on Signal's
    // own terms (exit or that signal). Idempotent.
    bool Stop(int Signal = 15, int TimeoutMs = 5000);
    pid_t Pid() const { return ProcessId; }
    const std::string& LogPath() const { return Log; }

private:
    pid_t ProcessId = -1;
    bool Reaped = false;
    int Status = 0;
    std::string Log;
};

class PipeWirePeer
{
public:
    PipeWirePeer();
    ~PipeWirePeer();
    PipeWirePeer(const PipeWirePeer&) = delete;
    PipeWirePeer& operator=(const PipeWirePeer&) = delete;

    // Starts the daemons, creates the null sink, waits until the session manager has made it
    // the default output and points this process's PipeWire clients here. False with the
    // reason (and the failing daemon's log) otherwise.
    bool Start(std::string* Error);

    const std::string& RuntimeDir() const { return Runtime; }
    const std::string& SinkName() const { return Sink; }
    // The whole environment the peer's own children get.
    const std::vector<std::string>& Environment() const { return Env; }

    // Runs a tool against the session (no shell) and waits up to TimeoutMs; true when it
    // exits with 0. Its standard output and error go to Output.
    bool RunTool(const std::vector<std::string>& Args, std::string* Output, int TimeoutMs = 20000);

private:
    bool StartDaemon(PeerProcess& Process, const std::vector<std::string>& Args, const std::string& Socket,
                     std::string* Error);
    bool WaitForDefaultSink(std::string* Error);
    void PointClientsHere();
    void RestoreClients();

    std::string Runtime;
    std::string Sink = "tarvik-null";
    std::vector<std::string> Env;
    PeerProcess Bus, Daemon, SessionManager;
    bool ClientsPointed = false;
    struct Saved
    {
        std::string Name;
        bool Set = false;
        std::string Value;
    };
    std::vector<Saved> SavedEnv;
};

// Records what reaches the peer's sink (its monitor) into a WAV file of 32-bit floats.
class SinkRecorder
{
public:
    SinkRecorder(PipeWirePeer& Peer, std::string Path, int SampleRate = 48000, int Channels = 2);
    ~SinkRecorder() { Stop(); }

    // Starts pw-record and waits until it is linked to the sink's monitor.
    bool Start(std::string* Error);
    // Ends the recording (the file is complete afterwards).
    bool Stop();
    const std::string& Path() const { return File; }

private:
    PipeWirePeer& Peer;
    std::string File;
    int Rate;
    int Channels;
    PeerProcess Recorder;
};

struct WavAudio
{
    int SampleRate = 0;
    int Channels = 0;
    std::vector<float> Samples; // interleaved
    std::size_t Frames() const { return Channels > 0 ? Samples.size() / Channels : 0; }
};

// Reads a WAV file of 32-bit float or 16-bit PCM samples.
bool ReadWav(const std::string& Path, WavAudio& Out, std::string* Error);

// Amplitude of the Hz component of one channel over [FirstFrame, FirstFrame + Frames)
// (Goertzel): a full-scale sine of that frequency gives about 1.
double ToneAmplitude(const WavAudio& Audio, int Channel, double Hz, std::size_t FirstFrame, std::size_t Frames);
// Root mean square of one channel over the same span.
double ChannelRms(const WavAudio& Audio, int Channel, std::size_t FirstFrame, std::size_t Frames);

// Of the spans of Frames frames (starting every Frames / 2) the one with the highest root mean
// square on Channel: that value and the Hz component's amplitude there.
struct LoudestSpan
{
    double Rms = 0.0;
    double Tone = 0.0;
};
LoudestSpan FindLoudestSpan(const WavAudio& Audio, int Channel, double Hz, std::size_t Frames);

// The monotonic clock in seconds, the one PipeWire's time records use.
double MonotonicSeconds();

} // namespace tarvik_test
