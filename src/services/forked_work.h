#pragma once
// Runs a function in a forked child under a deadline and collects the bytes it answers: for
// work that may hang (a network mount) or cost without bound (an outside document), so the
// caller gets an answer or a refusal in time and its own memory is never at stake.
//
// The child is a fork of the calling process: it may only do what the work itself does,
// with one thread. It never returns into the caller's code; it writes its answer to a pipe
// and _exits.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct ForkedWorkLimits
{
    // From the start of the call; past it the child is killed, and reaped (by a detached
    // thread when it does not die at once).
    std::chrono::milliseconds Deadline{30000};
    // The child is stopped at once (SIGSYS) on an untimed wait for a lock it may have
    // inherited from another thread at the fork. Only for work that never waits on threads
    // of its own; the caller may fork again (ForkedWorkResult::StoppedOnInheritedLock).
    bool bStopOnEndlessWaits = false;
    // Address space the child may map beyond what it inherited; 0: no limit. An allocation
    // past it fails in the child alone.
    std::size_t AddedAddressSpace = 0;
    // Processor seconds after which the child ends by itself (SIGXCPU), even should nobody
    // kill it; 0: no limit.
    unsigned CpuSeconds = 0;
};

enum class ForkedWorkEnd
{
    Ended,       // the child ended (by itself or a signal of its own) and Answer holds all it wrote
    StartFailed, // no pipe or no fork; StartErrno says why
    Deadline,    // killed at the deadline, or its pipe failed; Answer holds what came before
};

struct ForkedWorkResult
{
    ForkedWorkEnd End = ForkedWorkEnd::StartFailed;
    std::string Answer;
    int WaitStatus = 0; // waitpid's status once Ended
    int StartErrno = 0;

    // Stopped by bStopOnEndlessWaits before it answered anything.
    bool StoppedOnInheritedLock() const;
};

// Runs Work in a forked child; its return value is the answer. A throwing Work answers
// nothing. Returns once the child has ended or the deadline passed.
ForkedWorkResult RunForkedWork(const std::function<std::string()>& Work, const ForkedWorkLimits& Limits);

// Async-signal-safe, for a stop signal's handler: the work running now and any started later
// end at once as at their deadline, so a program asked to stop is not held by a child's work
// (one SVG draw after another on the frame that shows them).
void AbandonForkedWork();
