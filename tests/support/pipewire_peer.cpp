/*
 * Runs a private bus, PipeWire daemon and session manager as child processes, records what their
 * null sink plays and measures the recording. PeerProcess carries the child handling that the
 * daemons, the short-lived tools and the recorder share. PipeWirePeer::Start brings the parts up
 * in dependency order and redirects this process's own environment last; its destructor begins by
 * undoing that. SinkRecorder needs a peer that has started and outlives it, since it takes the
 * environment and sink name from there. The file goes to ReadWav after SinkRecorder::Stop, and its
 * samples then to the tone and level functions.
 */
#include "pipewire_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace tarvik_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded CI machine starts daemons slowly.
constexpr int kStartTimeoutMs = 30000;

void SetError(std::string* Error, const std::string& Text)
{
    // Error may be null when the caller does not want the reason.
    if (Error)
        *Error = Text;
}

std::string ReadText(const std::string& Path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// The end of a log, for error texts.
std::string LogTail(const std::string& Path)
{
    std::string Text = ReadText(Path);
    // Counted in bytes: a log of 2500 bytes becomes "..." and its last 2000.
    if (Text.size() > 2000)
        Text = "..." + Text.substr(Text.size() - 2000);
    // An empty or missing log adds nothing, not even the heading, so callers can append the result
    // unconditionally.
    return Text.empty() ? std::string() : "\n--- " + Path + " ---\n" + Text;
}

void Sleep(int Ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

// A path that does not exist yet gives false, which lets StartDaemon poll before the daemon has
// made its socket.
bool IsSocket(const std::string& Path)
{
    struct stat Info{};
    return ::stat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode);
}

} // namespace

// --- PeerProcess -------------------------------------------------------------------------

bool PeerProcess::Start(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                        const std::string& LogPath, std::string* Error)
{
    // Ends and reaps an earlier child first, so one object can be started again. It also leaves
    // ProcessId at -1 if the spawn below fails.
    Stop();
    Log = LogPath;
    // The spawn call wants writable char pointers ending in a null one. They point into these
    // copies, which must outlive the call and must not be resized once the pointers are taken.
    std::vector<std::string> ArgCopy = Args, EnvCopy = Env;
    std::vector<char*> Argv, Envp;
    for (std::string& Arg : ArgCopy)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    for (std::string& Entry : EnvCopy)
        Envp.push_back(Entry.data());
    Envp.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so descriptor 1 is already the log when it is
    // duplicated to 2. Both streams then share one file offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    // A group of its own: a terminal's Ctrl-C reaches the test, which then stops the peer.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    pid_t Pid = -1;
    const int Result = ::posix_spawnp(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), Envp.data());
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
    // posix_spawnp returns the error number itself instead of setting errno, hence
    // strerror(Result).
    if (Result != 0) {
        SetError(Error, "cannot start " + Args[0] + ": " + std::strerror(Result));
        return false;
    }
    ProcessId = Pid;
    Reaped = false;
    Status = 0;
    return true;
}

bool PeerProcess::Running()
{
    // Once reaped, the pid may belong to another process, so it must not be waited for again.
    if (ProcessId <= 0 || Reaped)
        return false;
    // With WNOHANG the call returns 0 while the child lives. The call that returns the pid also
    // reaps the child, so Status has to be kept here for ExitCode and Stop.
    if (::waitpid(ProcessId, &Status, WNOHANG) == ProcessId) {
        Reaped = true;
        return false;
    }
    return true;
}

// Polls Running every 10 ms, which reaps the child as soon as its exit is seen. A timeout leaves
// the child alive; ending it is up to the caller, as RunTool does.
bool PeerProcess::Wait(int TimeoutMs)
{
    const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (Running()) {
        if (Clock::now() >= Deadline)
            return false;
        Sleep(10);
    }
    return true;
}

int PeerProcess::ExitCode() const
{
    // Status means something only after reaping. A child killed by a signal gives -1, as does one
    // still running; the value stays readable after Stop, which clears only the pid.
    return Reaped && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool PeerProcess::Stop(int Signal, int TimeoutMs)
{
    if (ProcessId <= 0)
        return true;
    bool Clean = true;
    if (Running()) {
        ::kill(ProcessId, Signal);
        // This wait blocks without a limit, but SIGKILL cannot be caught or ignored.
        if (!Wait(TimeoutMs)) {
            ::kill(ProcessId, SIGKILL);
            ::waitpid(ProcessId, &Status, 0);
            Reaped = true;
            Clean = false;
        }
    }
    // Also judges a child that ended before Stop was called. With SIGTERM as Signal, an exit with
    // code 1 or a death by SIGTERM gives true, while an earlier death by SIGSEGV gives false.
    if (Clean)
        Clean = WIFEXITED(Status) || (WIFSIGNALED(Status) && WTERMSIG(Status) == Signal);
    // From here on a further Stop returns true at once and cannot signal a reused pid.
    ProcessId = -1;
    return Clean;
}

// --- PipeWirePeer ------------------------------------------------------------------------

PipeWirePeer::PipeWirePeer()
{
    const char* Tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the template must be
    // a writable string; on failure Runtime stays empty, which Start reports and the destructor
    // checks before removing anything.
    std::string Template = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/tarvik-pipewire-XXXXXX";
    if (::mkdtemp(Template.data()))
        Runtime = Template; // mkdtemp makes it 0700, as a runtime folder must be
}

PipeWirePeer::~PipeWirePeer()
{
    // The environment is restored while the folder it names still exists. The daemons then stop in
    // reverse order of their start, and the folder goes last because their sockets, logs and state
    // are in it.
    RestoreClients();
    SessionManager.Stop();
    Daemon.Stop();
    Bus.Stop();
    if (!Runtime.empty()) {
        std::error_code Ignored;
        fs::remove_all(Runtime, Ignored);
    }
}

bool PipeWirePeer::Start(std::string* Error)
{
    if (Runtime.empty()) {
        SetError(Error, std::string("cannot create a runtime folder: ") + std::strerror(errno));
        return false;
    }
    ::chmod(Runtime.c_str(), 0700);
    fs::create_directories(Runtime + "/config");
    fs::create_directories(Runtime + "/state");

    // The children see this environment only: the user's session, config and state stay out.
    Env.clear();
    for (char** Entry = environ; *Entry; ++Entry) {
        const std::string Text = *Entry;
        const std::string Name = Text.substr(0, Text.find('='));
        // rfind with position 0 tests for a prefix, so each PIPEWIRE_ variable is dropped. The
        // runtime, bus, config and state names are added again below with private values; the
        // display names are left out entirely.
        if (Name == "XDG_RUNTIME_DIR" || Name == "DBUS_SESSION_BUS_ADDRESS" || Name.rfind("PIPEWIRE_", 0) == 0 ||
            Name == "XDG_CONFIG_HOME" || Name == "XDG_STATE_HOME" || Name == "DISPLAY" || Name == "WAYLAND_DISPLAY")
            continue;
        Env.push_back(Text);
    }
    Env.push_back("XDG_RUNTIME_DIR=" + Runtime);
    Env.push_back("PIPEWIRE_RUNTIME_DIR=" + Runtime);
    Env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + Runtime + "/bus");
    Env.push_back("XDG_CONFIG_HOME=" + Runtime + "/config");
    Env.push_back("XDG_STATE_HOME=" + Runtime + "/state");

    // The order matters: the bus address is in the environment of the later daemons, and the
    // session manager needs the PipeWire socket to connect to. Waiting for each socket before the
    // next start keeps a daemon from finding nothing there.
    if (!StartDaemon(Bus, {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + Runtime + "/bus"},
                     Runtime + "/bus", Error))
        return false;
    if (!StartDaemon(Daemon, {"pipewire"}, Runtime + "/pipewire-0", Error))
        return false;
    if (!StartDaemon(SessionManager, {"wireplumber"}, "", Error))
        return false;

    std::string Output;
    // object.linger keeps the node alive after pw-cli disconnects; without it the sink would
    // vanish as soon as the tool exits.
    const std::string Node = "{ factory.name=support.null-audio-sink node.name=" + Sink +
                             " media.class=Audio/Sink object.linger=true audio.position=[FL FR] }";
    if (!RunTool({"pw-cli", "create-node", "adapter", Node}, &Output)) {
        SetError(Error, "cannot create the null sink: " + Output + LogTail(Daemon.LogPath()));
        return false;
    }
    if (!WaitForDefaultSink(Error))
        return false;
    // Done last, so a failed start leaves this process's own environment unchanged.
    PointClientsHere();
    return true;
}

bool PipeWirePeer::StartDaemon(PeerProcess& Process, const std::vector<std::string>& Args, const std::string& Socket,
                               std::string* Error)
{
    // The log is named after the program, for example pipewire.log in the runtime folder.
    const std::string Log = Runtime + "/" + Args[0] + ".log";
    if (!Process.Start(Args, Env, Log, Error))
        return false;
    if (Socket.empty()) {
        // No socket to wait for: give it a moment to fail on its own.
        Sleep(100);
        if (!Process.Running()) {
            SetError(Error, Args[0] + " exited at once" + LogTail(Log));
            return false;
        }
        return true;
    }
    const auto Deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!IsSocket(Socket)) {
        // Checked on each round so that a daemon that dies is reported within about 20 ms instead
        // of after the full 30 seconds.
        if (!Process.Running()) {
            SetError(Error, Args[0] + " exited before it listened on " + Socket + LogTail(Log));
            return false;
        }
        if (Clock::now() > Deadline) {
            SetError(Error, Args[0] + " did not listen on " + Socket + " in time" + LogTail(Log));
            return false;
        }
        Sleep(20);
    }
    return true;
}

bool PipeWirePeer::WaitForDefaultSink(std::string* Error)
{
    const auto Deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string Output;
    while (Clock::now() < Deadline) {
        // Without a session manager no default sink would ever be chosen, so its exit ends the
        // wait early.
        if (!SessionManager.Running()) {
            SetError(Error, "wireplumber exited" + LogTail(SessionManager.LogPath()));
            return false;
        }
        // The session manager links new streams to its default sink: wait until it is ours.
        if (RunTool({"wpctl", "inspect", "@DEFAULT_AUDIO_SINK@"}, &Output, 5000) &&
            Output.find("node.name = \"" + Sink + "\"") != std::string::npos)
            return true;
        Sleep(100);
    }
    // Output still holds what the last wpctl call printed, which shows the sink that was the
    // default instead.
    SetError(Error, "the null sink did not become the default output: " + Output + LogTail(SessionManager.LogPath()));
    return false;
}

bool PipeWirePeer::RunTool(const std::vector<std::string>& Args, std::string* Output, int TimeoutMs)
{
    // The number gives each call its own log name, also across several peers in one process. The
    // counter is not synchronized, so calls must not run at the same time.
    static int Counter = 0;
    const std::string Log = Runtime + "/tool-" + std::to_string(++Counter) + ".log";
    PeerProcess Tool;
    std::string Error;
    if (!Tool.Start(Args, Env, Log, &Error)) {
        if (Output)
            *Output = Error;
        return false;
    }
    // A tool that overruns is killed and reaped before its log is read, so the text is complete up
    // to that point.
    const bool InTime = Tool.Wait(TimeoutMs);
    if (!InTime)
        Tool.Stop(SIGKILL, 1000);
    if (Output)
        *Output = ReadText(Log) + (InTime ? "" : "\n(" + Args[0] + " timed out)");
    std::error_code Ignored;
    fs::remove(Log, Ignored);
    // A tool that could not start, timed out, died by a signal or returned a nonzero code all give
    // false.
    return InTime && Tool.ExitCode() == 0;
}

void PipeWirePeer::PointClientsHere()
{
    auto Save = [this](const char* Name) {
        Saved Entry;
        Entry.Name = Name;
        if (const char* Value = std::getenv(Name)) {
            // Set tells a variable that was empty from one that was absent, so that RestoreClients
            // removes the latter instead of leaving it empty.
            Entry.Set = true;
            Entry.Value = Value;
        }
        SavedEnv.push_back(Entry);
    };
    // The old values must be saved before the setenv calls below overwrite them. PIPEWIRE_REMOTE
    // is removed because it could name a different daemon than the one in the runtime folder.
    for (const char* Name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"})
        Save(Name);
    ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    ::setenv("PIPEWIRE_RUNTIME_DIR", Runtime.c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    ClientsPointed = true;
}

void PipeWirePeer::RestoreClients()
{
    // Nothing was changed if Start failed or never ran, so there is nothing to put back.
    if (!ClientsPointed)
        return;
    for (const Saved& Entry : SavedEnv) {
        if (Entry.Set)
            ::setenv(Entry.Name.c_str(), Entry.Value.c_str(), 1);
        else
            ::unsetenv(Entry.Name.c_str());
    }
    SavedEnv.clear();
    ClientsPointed = false;
}

// --- SinkRecorder ------------------------------------------------------------------------

SinkRecorder::SinkRecorder(PipeWirePeer& Peer, std::string Path, int SampleRate, int Channels)
    : Peer(Peer), File(std::move(Path)), Rate(SampleRate), Channels(Channels)
{
}

bool SinkRecorder::Start(std::string* Error)
{
    const std::string Log = File + ".log";
    // The node name given here is the one searched for in the link list below; the two must stay
    // the same.
    std::vector<std::string> Args = {"pw-record", "-P", "{ stream.capture.sink=true node.name=tarvik-sink-recorder }",
                                     "--target", Peer.SinkName(), "--format", "f32", "--rate", std::to_string(Rate),
                                     "--channels", std::to_string(Channels), File};
    // pw-record takes the captured buffers on its main thread. At normal priority a busy machine
    // starves it past the graph's deadline and the file loses cycles the sink did play, so it
    // runs at real-time priority where the system allows it.
    static const bool RealTime = Peer.RunTool({"chrt", "--fifo", "10", "true"}, nullptr, 5000);
    if (RealTime)
        Args.insert(Args.begin(), {"chrt", "--fifo", "10"});
    if (!Recorder.Start(Args, Peer.Environment(), Log, Error))
        return false;
    // Recording starts once the session manager has linked it to the sink's monitor.
    const auto Deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string Links;
    while (Clock::now() < Deadline) {
        if (!Recorder.Running()) {
            SetError(Error, "pw-record exited" + LogTail(Log));
            return false;
        }
        // Both port names must be listed. The sink's monitor port alone could also appear through
        // a link to some other stream.
        if (Peer.RunTool({"pw-link", "--links"}, &Links, 5000) &&
            Links.find(Peer.SinkName() + ":monitor_FL") != std::string::npos &&
            Links.find("tarvik-sink-recorder:input_FL") != std::string::npos)
            return true;
        Sleep(50);
    }
    SetError(Error, "pw-record was not linked to the sink's monitor: " + Links + LogTail(Log));
    return false;
}

bool SinkRecorder::Stop()
{
    // SIGINT lets pw-record finish the file's header.
    return Recorder.Stop(SIGINT, 10000);
}

// --- WAV reading and analysis ------------------------------------------------------------

bool ReadWav(const std::string& Path, WavAudio& Out, std::string* Error)
{
    // Clears results of an earlier read, so samples from another file cannot remain.
    Out = {};
    const std::string Bytes = ReadText(Path);
    // memcpy avoids unaligned reads from the byte string. Values are taken in the host's byte
    // order, which must be little-endian like the file's. Callers check the bounds first.
    auto U32 = [&](std::size_t At) {
        std::uint32_t Value = 0;
        std::memcpy(&Value, Bytes.data() + At, 4);
        return Value;
    };
    auto U16 = [&](std::size_t At) {
        std::uint16_t Value = 0;
        std::memcpy(&Value, Bytes.data() + At, 2);
        return Value;
    };
    if (Bytes.size() < 12 || Bytes.compare(0, 4, "RIFF") != 0 || Bytes.compare(8, 4, "WAVE") != 0) {
        SetError(Error, Path + " is not a WAV file");
        return false;
    }
    int Format = 0, Bits = 0;
    std::size_t At = 12;
    // Walks the chunks, each an 4-byte id and a 4-byte size before its body. The fmt chunk has to
    // come before data, since Format and Bits are still 0 otherwise and the samples are refused as
    // unsupported.
    while (At + 8 <= Bytes.size()) {
        const std::string Id = Bytes.substr(At, 4);
        std::size_t Size = U32(At + 4);
        const std::size_t Body = At + 8;
        if (Id == "fmt " && Body + 16 <= Bytes.size()) {
            Format = U16(Body);
            Out.Channels = U16(Body + 2);
            Out.SampleRate = static_cast<int>(U32(Body + 4));
            Bits = U16(Body + 14);
            if (Format == 0xFFFE && Size >= 26 && Body + 26 <= Bytes.size())
                Format = U16(Body + 24); // the extensible format's sub-format
        } else if (Id == "data") {
            // A recorder stopped early may leave the size unset: take what is there.
            if (Size == 0 || Size == 0xFFFFFFFFu || Body + Size > Bytes.size())
                Size = Bytes.size() - Body;
            // Format 3 is IEEE float and 1 is integer PCM. The integer division drops an
            // incomplete last sample: 10 bytes of float data give 2 samples.
            if (Format == 3 && Bits == 32) {
                Out.Samples.resize(Size / 4);
                // An empty vector's data() may be null, which memcpy must not be given even for
                // zero bytes.
                if (!Out.Samples.empty())
                    std::memcpy(Out.Samples.data(), Bytes.data() + Body, Out.Samples.size() * 4);
            } else if (Format == 1 && Bits == 16) {
                Out.Samples.resize(Size / 2);
                // Going through int16_t restores the sign: 0x8000 becomes -32768 and then -1.0,
                // and 16384 becomes 0.5.
                for (std::size_t Index = 0; Index < Out.Samples.size(); ++Index)
                    Out.Samples[Index] = static_cast<std::int16_t>(U16(Body + Index * 2)) / 32768.0f;
            } else {
                SetError(Error, Path + ": unsupported sample format");
                return false;
            }
            return Out.Channels > 0 && Out.SampleRate > 0;
        }
        // Chunks are padded to an even length and the size does not count the pad byte: after a
        // body of 5 bytes the next chunk starts 6 bytes on.
        At = Body + Size + (Size & 1);
    }
    SetError(Error, Path + " has no data chunk");
    return false;
}

double ToneAmplitude(const WavAudio& Audio, int Channel, double Hz, std::size_t FirstFrame, std::size_t Frames)
{
    if (Audio.Channels <= 0 || Channel >= Audio.Channels || Audio.SampleRate <= 0)
        return 0;
    // A span reaching past the end is cut: with 1000 frames, FirstFrame 900 and Frames 300, only
    // frames 900 to 999 are used and the result is divided by 100.
    const std::size_t End = std::min(Audio.Frames(), FirstFrame + Frames);
    if (FirstFrame >= End)
        return 0;
    // The recurrence is a resonator tuned to Hz. For 1000 Hz at 48000 frames a second the
    // coefficient is 2 * cos(2 * pi / 48), about 1.983.
    const double Coefficient = 2 * std::cos(2 * M_PI * Hz / Audio.SampleRate);
    double Previous = 0, BeforePrevious = 0;
    for (std::size_t Frame = FirstFrame; Frame < End; ++Frame) {
        const double Current = Audio.Samples[Frame * Audio.Channels + Channel] + Coefficient * Previous - BeforePrevious;
        BeforePrevious = Previous;
        Previous = Current;
    }
    const double Power = Previous * Previous + BeforePrevious * BeforePrevious - Coefficient * Previous * BeforePrevious;
    // A sine of amplitude A over N frames has a magnitude of about A * N / 2, so 2 / N scales it
    // back to A. Rounding can push Power slightly below zero, where sqrt would give NaN.
    return 2 * std::sqrt(std::max(Power, 0.0)) / static_cast<double>(End - FirstFrame);
}

// A full-scale sine gives about 0.707 over whole periods. Spans past the end are cut as in
// ToneAmplitude, and an empty one gives 0.
double ChannelRms(const WavAudio& Audio, int Channel, std::size_t FirstFrame, std::size_t Frames)
{
    if (Audio.Channels <= 0 || Channel >= Audio.Channels)
        return 0;
    const std::size_t End = std::min(Audio.Frames(), FirstFrame + Frames);
    if (FirstFrame >= End)
        return 0;
    double Sum = 0;
    for (std::size_t Frame = FirstFrame; Frame < End; ++Frame) {
        const double Sample = Audio.Samples[Frame * Audio.Channels + Channel];
        Sum += Sample * Sample;
    }
    return std::sqrt(Sum / static_cast<double>(End - FirstFrame));
}

LoudestSpan FindLoudestSpan(const WavAudio& Audio, int Channel, double Hz, std::size_t Frames)
{
    LoudestSpan Loudest;
    // Half-overlapping spans keep a short sound from being split evenly at a boundary: Frames 4800
    // gives starts 0, 2400, 4800. The minimum of 1 keeps the loop moving when Frames is 0 or 1.
    const std::size_t Step = std::max<std::size_t>(Frames / 2, 1);
    // Only whole spans count, so audio shorter than Frames gives zeros. On equal levels the
    // earliest span stays, and the tone is computed only for a new loudest one.
    for (std::size_t First = 0; First + Frames <= Audio.Frames(); First += Step) {
        const double Rms = ChannelRms(Audio, Channel, First, Frames);
        if (Rms > Loudest.Rms) {
            Loudest.Rms = Rms;
            Loudest.Tone = ToneAmplitude(Audio, Channel, Hz, First, Frames);
        }
    }
    return Loudest;
}

double MonotonicSeconds()
{
    timespec Now{};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    // For example, 12 s and 500000000 ns give 12.5. The clock's zero point is arbitrary, so only
    // differences or comparisons with the same clock mean anything.
    return static_cast<double>(Now.tv_sec) + Now.tv_nsec / 1e9;
}

} // namespace tarvik_test
