#pragma once
// Runs an outside program without a shell and captures what it prints. The one runner of
// the system: every caller that starts a tool goes through it.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CommandResult
{
    int ExitCode = -1;      // exit status; 128 + signal when a signal ended it; -1 unknown
    bool Cancelled = false; // the runner sent SIGTERM because Cancel was set
    std::string Output;     // standard output (and error when captured) in arrival order, or the setup error
};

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
