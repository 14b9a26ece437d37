#pragma once
// The other side of the clipboard for tests: a private X display, peer programs (xclip)
// run as real processes, and a raw Xlib client for what those programs cannot do.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "display.h"

namespace clipboard_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// CLIPBOARD belongs to the whole display, so each test process gets an Xvfb of its own
// instead of the shared one: tests running alongside would take the selection. It lives
// until exit, past the clipboard's process-wide owner, which releases it at exit.
inline const tarvik_test::TestDisplay& PrivateDisplay()
{
    static const bool Unset = (::unsetenv("DISPLAY"), true);
    (void)Unset;
    static tarvik_test::TestDisplay Display;
    return Display;
}

inline bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 5000ms)
{
    const auto Deadline = Clock::now() + Limit;
    while (!Done()) {
        if (Clock::now() >= Deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

inline double SecondsSince(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// ---- peer processes ----------------------------------------------------------------

namespace detail {

inline std::vector<char*> ArgvOf(std::vector<std::string>& Args)
{
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    return Argv;
}

// Forks Args with the given descriptors as stdin and stdout (-1: /dev/null); stderr is
// discarded. Only async-signal-safe calls run between fork and exec: the caller's other
// threads (the clipboard owner) keep running.
inline pid_t Spawn(std::vector<std::string> Args, int In, int Out)
{
    std::vector<char*> Argv = ArgvOf(Args);
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int Null = ::open("/dev/null", O_RDWR);
        ::dup2(In >= 0 ? In : Null, 0);
        ::dup2(Out >= 0 ? Out : Null, 1);
        ::dup2(Null, 2);
        ::execvp(Argv[0], Argv.data());
        ::_exit(127);
    }
    return Pid;
}

inline int ExitCodeOf(int WaitStatus)
{
    return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
}

} // namespace detail

struct CommandResult
{
    int ExitCode = -1; // -1 when killed at the time limit or by a signal
    std::string Out;
};

// Runs a program to its end and collects its standard output. WhileWaiting runs between
// reads, every few milliseconds (e.g. to pump a toolkit's events).
inline CommandResult RunCommand(const std::vector<std::string>& Args,
                                const std::function<void()>& WhileWaiting = {},
                                std::chrono::milliseconds Limit = 10000ms)
{
    CommandResult Result;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return Result;
    const pid_t Pid = detail::Spawn(Args, -1, Pipe[1]);
    ::close(Pipe[1]);
    const auto Deadline = Clock::now() + Limit;
    bool Open = true;
    while (Open && Clock::now() < Deadline) {
        if (WhileWaiting)
            WhileWaiting();
        pollfd Poll{Pipe[0], POLLIN, 0};
        if (::poll(&Poll, 1, 5) <= 0)
            continue;
        char Buffer[65536];
        const ssize_t Got = ::read(Pipe[0], Buffer, sizeof Buffer);
        if (Got > 0)
            Result.Out.append(Buffer, static_cast<std::size_t>(Got));
        else
            Open = false;
    }
    ::close(Pipe[0]);
    int WaitStatus = 0;
    // The program may close its output before it exits; keep pumping until it has.
    while (::waitpid(Pid, &WaitStatus, WNOHANG) == 0) {
        if (Clock::now() >= Deadline) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, &WaitStatus, 0);
            return Result;
        }
        if (WhileWaiting)
            WhileWaiting();
        std::this_thread::sleep_for(2ms);
    }
    Result.ExitCode = detail::ExitCodeOf(WaitStatus);
    return Result;
}

// What `xclip -selection clipboard -o` prints for a target (UTF8_STRING when empty).
inline CommandResult XclipOut(const std::string& Target = "", const std::function<void()>& WhileWaiting = {})
{
    std::vector<std::string> Args = {"xclip", "-selection", "clipboard", "-o"};
    if (!Target.empty()) {
        Args.push_back("-t");
        Args.push_back(Target);
    }
    return RunCommand(Args, WhileWaiting);
}

// A program left running in the background, fed Input on its standard input; ended with
// SIGTERM when it goes out of scope.
class Peer
{
public:
    Peer(const std::vector<std::string>& Args, const std::string& Input)
    {
        std::signal(SIGPIPE, SIG_IGN);
        int Pipe[2];
        if (::pipe2(Pipe, O_CLOEXEC) != 0)
            return;
        Pid = detail::Spawn(Args, Pipe[0], -1);
        ::close(Pipe[0]);
        std::size_t Done = 0;
        while (Done < Input.size()) {
            const ssize_t Wrote = ::write(Pipe[1], Input.data() + Done, Input.size() - Done);
            if (Wrote <= 0)
                break;
            Done += static_cast<std::size_t>(Wrote);
        }
        ::close(Pipe[1]);
    }
    ~Peer()
    {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGTERM);
        int WaitStatus = 0;
        ::waitpid(Pid, &WaitStatus, 0);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Started() const { return Pid > 0; }

private:
    pid_t Pid = -1;
};

// xclip taking CLIPBOARD with Text; it stays in the foreground (-quiet) so it can be ended.
inline std::vector<std::string> XclipIn()
{
    return {"xclip", "-selection", "clipboard", "-i", "-quiet"};
}

// ---- raw Xlib client ----------------------------------------------------------------

// Connections the test itself opened; a test program may install TestConnectionErrors to
// count their errors and to treat an error on any other connection as fatal, the way
// Xlib's default handler does.
inline std::mutex TestConnectionsMutex;
inline std::vector<Display*> TestConnections;
inline std::atomic<int> TestConnectionErrorCount{0};

inline int TestConnectionErrors(Display* Connection, XErrorEvent* Event)
{
    {
        std::lock_guard<std::mutex> Lock(TestConnectionsMutex);
        if (std::find(TestConnections.begin(), TestConnections.end(), Connection) != TestConnections.end()) {
            ++TestConnectionErrorCount;
            return 0;
        }
    }
    std::fprintf(stderr, "X error %d (request %d) on a connection that is not the test's\n",
                 Event->error_code, Event->request_code);
    std::fflush(stderr);
    ::_exit(3);
}

class RawClient
{
public:
    struct Reply
    {
        bool Notified = false;
        Atom Property = None;
        Atom Type = None;
        int Format = 0;
        std::string Bytes;       // format 8
        std::vector<Atom> Atoms; // format 32
    };

    RawClient()
    {
        Connection = XOpenDisplay(nullptr);
        if (!Connection)
            return;
        {
            std::lock_guard<std::mutex> Lock(TestConnectionsMutex);
            TestConnections.push_back(Connection);
        }
        Window = XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), 0, 0, 1, 1, 0, 0, 0);
        Clipboard = Intern("CLIPBOARD");
    }
    ~RawClient()
    {
        if (!Connection)
            return;
        XSync(Connection, False);
        {
            std::lock_guard<std::mutex> Lock(TestConnectionsMutex);
            TestConnections.erase(std::remove(TestConnections.begin(), TestConnections.end(), Connection),
                                  TestConnections.end());
        }
        XCloseDisplay(Connection);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Ok() const { return Connection != nullptr; }
    Atom Intern(const char* Name) { return XInternAtom(Connection, Name, False); }
    std::string NameOf(Atom Value)
    {
        char* Name = XGetAtomName(Connection, Value);
        std::string Result = Name ? Name : "";
        if (Name)
            XFree(Name);
        return Result;
    }
    ::Window ClipboardOwner() { return XGetSelectionOwner(Connection, Clipboard); }

    // Asks the CLIPBOARD owner to convert to Target into Property (None: the obsolete form)
    // and reads the answer.
    Reply Convert(const char* Target, Atom Property, std::chrono::milliseconds Limit = 3000ms)
    {
        Reply Result;
        XConvertSelection(Connection, Clipboard, Intern(Target), Property, Window, CurrentTime);
        XFlush(Connection);
        const auto Deadline = Clock::now() + Limit;
        while (Clock::now() < Deadline) {
            while (XPending(Connection) > 0) {
                XEvent Event;
                XNextEvent(Connection, &Event);
                if (Event.type != SelectionNotify || Event.xselection.requestor != Window)
                    continue;
                Result.Notified = true;
                Result.Property = Event.xselection.property;
                if (Result.Property != None)
                    ReadProperty(Result.Property, Result);
                return Result;
            }
            pollfd Poll{ConnectionNumber(Connection), POLLIN, 0};
            ::poll(&Poll, 1, 10);
        }
        return Result;
    }

    // Takes CLIPBOARD and drops the connection, which leaves the selection without owner.
    static bool LeaveClipboardWithoutOwner()
    {
        RawClient Client;
        if (!Client.Ok())
            return false;
        XSetSelectionOwner(Client.Connection, Client.Clipboard, Client.Window, CurrentTime);
        return Client.ClipboardOwner() == Client.Window;
    }

    Display* Connection = nullptr;
    ::Window Window = None;
    Atom Clipboard = None;

private:
    void ReadProperty(Atom Property, Reply& Result)
    {
        unsigned long Items = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Connection, Window, Property, 0, 1 << 24, True, AnyPropertyType, &Result.Type,
                               &Result.Format, &Items, &After, &Data) != Success)
            return;
        if (Result.Format == 32) {
            const auto* Values = reinterpret_cast<const long*>(Data);
            Result.Atoms.assign(Values, Values + Items);
        } else if (Data) {
            Result.Bytes.assign(reinterpret_cast<const char*>(Data), Items * static_cast<unsigned long>(Result.Format / 8));
        }
        if (Data)
            XFree(Data);
    }
};

} // namespace clipboard_test
