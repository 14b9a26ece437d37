#pragma once
// Runs an outside program without a shell and captures what it prints. The one runner of
// the system: every caller that starts a tool goes through it.

#include <atomic>
#include <string>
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

// Args[0] is the program, looked up in PATH when it holds no "/"; every element reaches it
// as one argument, whatever bytes it holds. Returns once the child has been reaped. A
// program that cannot be started exits 127 with "execvp failed for <program>: <reason>\n"
// as its output. Setting Cancel sends SIGTERM, and SIGKILL 2 s later if it still runs.
CommandResult RunCommand(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                         CommandErrorStream ErrorStream = CommandErrorStream::Captured);
