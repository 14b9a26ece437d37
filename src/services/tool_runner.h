#pragma once
// Runs an outside program without a shell and captures what it prints. The one runner of
// the system: every caller that starts a tool goes through it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Why a run never started its program; Output then holds the reason (empty for an empty
// argument list).
enum class CommandStartFailure
{
    None,
    EmptyCommand,
    Pipe,
    Fork,
    Exec, // every candidate path failed; the child exited 127
};

struct CommandResult
{
    int ExitCode = -1;      // exit status; 128 + signal when a signal ended it; -1 unknown
    bool Cancelled = false; // the runner sent SIGTERM because Cancel was set
    bool TimedOut = false;  // the runner sent SIGTERM because the program fell silent too long
    bool OutputCut = false; // more came than the output cap; the rest was read and dropped
    CommandStartFailure StartFailure = CommandStartFailure::None;
    std::string Output;     // standard output (and error when captured) in arrival order, or the setup error
    // The raw status from waitpid, for callers that tell an exit from a signal; -1 unknown.
    int WaitStatus = -1;
};

// A program that writes nothing for this long and does not end is taken for hung.
inline constexpr std::chrono::milliseconds kDefaultCommandInactivityBound = std::chrono::seconds(300);

// What a run may add to the plain form. The plain overloads below run with Env empty, in the
// caller's process group, without an inactivity bound and without an output cap.
struct CommandOptions
{
    // NAME=value assignments applied over the inherited environment, in order (a later one
    // wins); entries that are empty, hold no "=" or start with "=" are skipped. An assignment
    // to PATH changes the program search.
    std::vector<std::string> Env;
    // The child leads a process group of its own and every signal goes to that group, so
    // helpers the program started end with it.
    bool bOwnProcessGroup = true;
    // The child starts a session of its own (which also makes it a group leader): without a
    // controlling terminal nothing it starts can open /dev/tty to ask for input.
    bool bOwnSession = false;
    // No output and no exit for this long: SIGTERM, SIGKILL 2 s later (TimedOut set). Zero
    // means no bound.
    std::chrono::milliseconds InactivityBound = kDefaultCommandInactivityBound;
    // At most this many bytes kept in Output; zero keeps everything. The rest is still read
    // (and shown to the progress callback) so the child never blocks on a full pipe.
    std::size_t OutputCap = 0;
};

// The assignments of an environment list as (name, value) pairs, in order, by the rule of
// CommandOptions::Env.
std::vector<std::pair<std::string, std::string>> ParseEnvironmentAssignments(const std::vector<std::string>& Env);

// Where the tool's standard error goes: into Output beside standard output, or to the
// caller's own standard error (for tools whose output is data and whose warnings are not).
enum class CommandErrorStream
{
    Captured,
    Inherited,
};

// Called on the running thread with each chunk just read (Chunk valid only during the call,
// bFinal false), with an empty chunk on every idle turn, and once at the end with an empty
// chunk and bFinal true.
using CommandProgress = std::function<void(std::string_view Chunk, bool bFinal)>;

// Args[0] is the program, looked up in PATH when it holds no "/"; every element reaches it
// as one argument, whatever bytes it holds. Returns once the child has been reaped. A
// program that cannot be started exits 127 with "execvp failed for <program>: <reason>\n"
// as its output. Setting Cancel sends SIGTERM to the child, and SIGKILL 2 s later (and on
// every idle turn after that) while it still runs; Cancel and the exit are looked at on
// idle turns, at most 40 ms apart. Re-entrant: runs on several threads at once keep their
// pipes to themselves.
CommandResult RunCommandWithProgress(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                                     const CommandProgress& Progress,
                                     CommandErrorStream ErrorStream = CommandErrorStream::Captured);
// The same with options. The child's environment and the program's candidate paths are built
// before the fork, so the child only moves descriptors, joins its group and calls execve.
CommandResult RunCommandWithProgress(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                                     const CommandProgress& Progress, CommandErrorStream ErrorStream,
                                     const CommandOptions& Options);
// The same run without a callback.
CommandResult RunCommand(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                         CommandErrorStream ErrorStream = CommandErrorStream::Captured);

// The first PATH directory (in order; empty components skipped, no other folder searched)
// holding one of Names, trying the names in order within each directory, as a regular file
// the real user may execute. Empty when none, or when PATH is unset. Searches anew on
// every call.
std::string FindTool(const std::vector<std::string>& Names);
std::string FindTool(const std::string& Name);

// The arguments joined with single spaces for a log line; an argument holding a blank or a
// quote is put in single quotes (an inner ' written as '\''). For reading, not for running.
std::string JoinCommandForLog(const std::vector<std::string>& Args);

struct DetachedStartResult
{
    int Pid = -1; // above 0 once the program runs; the caller reaps it
    CommandStartFailure StartFailure = CommandStartFailure::None;
    std::string Error;
};

// Starts Args without waiting: no shell, a process group of its own, standard input from
// /dev/null, no descriptor of ours but 0-2 inherited, in WorkingDirectory when one is given.
// Returns once the program has been exec'd or has failed to start (then already reaped).
DetachedStartResult StartDetached(const std::vector<std::string>& Args, const std::string& WorkingDirectory = {});
