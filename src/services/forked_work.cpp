// Sections, in order: [The child], [The parent]
#include "services/forked_work.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gAbandoned = 0;

constexpr std::size_t kReadBytes = 65536;
constexpr int kPollMs = 100;

// ----
// [The child]
// ----
// Nothing here allocates: the child may have inherited the allocator's locks mid-use.

// /proc/self/<Name> read whole into Text (NUL-ended); its length, 0 when unreadable.
std::size_t ReadOwnProcFile(const char* Path, char* Text, std::size_t Capacity)
{
    const int Descriptor = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
        return 0;
    std::size_t Length = 0;
    ssize_t Count;
    while (Length < Capacity - 1 &&
           ((Count = ::read(Descriptor, Text + Length, Capacity - 1 - Length)) > 0 || (Count < 0 && errno == EINTR)))
        Length += Count > 0 ? static_cast<std::size_t>(Count) : 0;
    ::close(Descriptor);
    Text[Length] = '\0';
    return Length;
}

// Whether the calling thread is its process's only one.
bool IsOnlyThread()
{
    char Text[8192];
    ReadOwnProcFile("/proc/self/status", Text, sizeof(Text));
    const char* Threads = std::strstr(Text, "\nThreads:");
    return Threads && std::strtol(Threads + sizeof("\nThreads:") - 1, nullptr, 10) == 1;
}

// The bytes of address space the process has mapped; 0 when unreadable.
std::uint64_t MappedBytes()
{
    char Text[128];
    if (ReadOwnProcFile("/proc/self/statm", Text, sizeof(Text)) == 0)
        return 0;
    return std::strtoull(Text, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A fork copies the locks other threads held at that moment (a sanitizer's allocator takes
// none of its own around fork). The child has one thread, so waiting for such a lock never
// ends: an untimed wait on a futex private to the process, or a spin lock's sched_yield.
// Either stops the child at once with SIGSYS, and the parent may fork again.
void StopOnEndlessWaits()
{
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return;
#endif
    // Little-endian halves of the 64-bit arguments.
    constexpr std::uint32_t kOperation = offsetof(seccomp_data, args) + 1 * 8;
    constexpr std::uint32_t kTimeoutLow = offsetof(seccomp_data, args) + 3 * 8;
    constexpr std::uint32_t kTimeoutHigh = kTimeoutLow + 4;
    sock_filter Filter[] = {
        /*  0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /*  1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        /*  2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /*  3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /*  4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_sched_yield, 13, 0),
        /*  5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_futex, 1, 0),
        /*  6 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /*  7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOperation),
        /*  8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, FUTEX_PRIVATE_FLAG, 1, 0),
        /*  9 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 10 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, static_cast<std::uint32_t>(FUTEX_CMD_MASK)),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FUTEX_WAIT, 1, 0),
        /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FUTEX_WAIT_BITSET, 0, 4),
        /* 13 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kTimeoutLow),
        /* 14 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
        /* 15 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kTimeoutHigh),
        /* 16 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        /* 17 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 18 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const sock_fprog Program{static_cast<unsigned short>(std::size(Filter)), Filter};
    // Another thread (a sanitizer's own, restarted after the fork) could release a lock.
    if (!IsOnlyThread())
        return;
    // Without the filter the child runs as before; only this rescue is lost.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program);
}

void ApplyChildLimits(const ForkedWorkLimits& Limits, pid_t Parent)
{
    // Ends with the thread that waits for it, should that go first.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != Parent)
        ::_exit(1);
    // No core file for a child stopped on purpose.
    const rlimit NoCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &NoCore);
    if (Limits.CpuSeconds > 0) {
        const rlimit Cpu{Limits.CpuSeconds, Limits.CpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &Cpu);
    }
    if (Limits.AddedAddressSpace > 0) {
        if (const std::uint64_t Mapped = MappedBytes(); Mapped > 0) {
            const rlimit Space{Mapped + Limits.AddedAddressSpace, Mapped + Limits.AddedAddressSpace};
            ::setrlimit(RLIMIT_AS, &Space);
        }
    }
    if (Limits.bStopOnEndlessWaits)
        StopOnEndlessWaits();
}

void WriteWholeAnswer(int Descriptor, const std::string& Text)
{
    std::size_t Written = 0;
    while (Written < Text.size()) {
        const ssize_t Count = ::write(Descriptor, Text.data() + Written, Text.size() - Written);
        if (Count > 0) {
            Written += static_cast<std::size_t>(Count);
        } else if (Count < 0 && errno == EINTR) {
            continue;
        } else if (Count < 0 && errno == EAGAIN) {
            pollfd Writable{Descriptor, POLLOUT, 0};
            ::poll(&Writable, 1, kPollMs);
        } else {
            return; // the rest is dropped; the parent sees a cut answer
        }
    }
}

[[noreturn]] void RunChild(const std::function<std::string()>& Work, const ForkedWorkLimits& Limits, pid_t Parent,
                           int WriteEnd)
{
    ApplyChildLimits(Limits, Parent);
    std::string Answer;
    try {
        Answer = Work();
    } catch (...) {
        Answer.clear();
    }
    WriteWholeAnswer(WriteEnd, Answer);
    ::close(WriteEnd);
    ::_exit(0);
}

// ----
// [The parent]
// ----

// Appends what one read delivers; 1 bytes arrived, 0 end of stream, -1 nothing now, -2 error.
int ReadAnswerChunk(int Descriptor, std::string& Answer)
{
    char Buffer[kReadBytes];
    const ssize_t Count = ::read(Descriptor, Buffer, sizeof(Buffer));
    if (Count > 0) {
        Answer.append(Buffer, static_cast<std::size_t>(Count));
        return 1;
    }
    if (Count == 0)
        return 0;
    return errno == EINTR || errno == EAGAIN ? -1 : -2;
}

// A killed child is gone within moments, and is reaped here; one in uninterruptible sleep (a
// hung mount) takes its time to die, and a detached thread waits for it instead.
void KillAndReap(pid_t Child)
{
    ::kill(Child, SIGKILL);
    for (int Try = 0; Try < 50; ++Try) {
        const pid_t Reaped = ::waitpid(Child, nullptr, WNOHANG);
        if (Reaped == Child || (Reaped < 0 && errno != EINTR))
            return;
        ::usleep(2000);
    }
    const auto Reap = [Child] {
        while (::waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(Reap).detach();
    } catch (const std::system_error&) {
        Reap(); // no thread to spare: the killed child is gone in a moment
    }
}

} // namespace

bool ForkedWorkResult::StoppedOnInheritedLock() const
{
    return End == ForkedWorkEnd::Ended && WIFSIGNALED(WaitStatus) && WTERMSIG(WaitStatus) == SIGSYS && Answer.empty();
}

void AbandonForkedWork()
{
    gAbandoned = 1;
}

ForkedWorkResult RunForkedWork(const std::function<std::string()>& Work, const ForkedWorkLimits& Limits)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point DeadlineAt = Clock::now() + Limits.Deadline;
    ForkedWorkResult Result;
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        Result.StartErrno = errno;
        return Result;
    }
    const pid_t Parent = ::getpid();
    const pid_t Child = ::fork();
    const int ForkErrno = errno;
    if (Child == 0) {
        ::close(Ends[0]);
        RunChild(Work, Limits, Parent, Ends[1]);
    }
    ::close(Ends[1]);
    const int ReadEnd = Ends[0];
    if (Child < 0) {
        ::close(ReadEnd);
        Result.StartErrno = ForkErrno;
        return Result;
    }

    bool bExited = false;
    bool bEndedByDeadline = false;
    for (;;) {
        if (gAbandoned != 0 || Clock::now() >= DeadlineAt) {
            bEndedByDeadline = true;
            break;
        }
        const int Read = ReadAnswerChunk(ReadEnd, Result.Answer);
        if (Read == 0)
            break;
        if (Read == -2) {
            bEndedByDeadline = true;
            break;
        }
        // Reaped only once: after that the id may belong to another process.
        if (!bExited && ::waitpid(Child, &Result.WaitStatus, WNOHANG) == Child)
            bExited = true;
        if (Read != 1 && bExited)
            break;
        if (Read == 1)
            continue; // more may be waiting
        const auto Remaining = std::chrono::duration_cast<std::chrono::milliseconds>(DeadlineAt - Clock::now());
        const int TimeoutMs = Remaining.count() >= kPollMs ? kPollMs
                              : Remaining.count() >= 1     ? static_cast<int>(Remaining.count())
                                                           : 0;
        pollfd Readable{ReadEnd, POLLIN, 0};
        ::poll(&Readable, 1, TimeoutMs);
    }

    if (bEndedByDeadline && !bExited) {
        ::close(ReadEnd);
        KillAndReap(Child);
        Result.End = ForkedWorkEnd::Deadline;
        return Result;
    }
    if (bExited) {
        // What the child wrote just before it exited.
        while (ReadAnswerChunk(ReadEnd, Result.Answer) == 1) {
        }
    }
    ::close(ReadEnd);
    if (!bExited) {
        while (::waitpid(Child, &Result.WaitStatus, 0) < 0 && errno == EINTR) {
        }
    }
    Result.End = ForkedWorkEnd::Ended;
    return Result;
}
