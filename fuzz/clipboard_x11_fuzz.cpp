// The CLIPBOARD reader against an owner that answers as the input says, on a private Xvfb
// started here: refusals, replies of any type and format (8, 16 or 32 bits), and STRING
// answers in INCR pieces of any size, with or without their closing empty piece. The reader
// must end within its deadline, and what it returns is non-empty and within the size limit.
// Once the script is used up the owner answers "end" in UTF-8, so that most inputs finish
// quickly.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/x11_clipboard.h"
#include "fuzz_check.h"

namespace {

// A private server for the whole run, stopped at exit.
struct PrivateServer
{
    PrivateServer()
    {
        int Pipe[2];
        if (::pipe(Pipe) != 0)
            return;
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(Pipe[1], 3);
            const int Null = ::open("/dev/null", O_WRONLY);
            ::dup2(Null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "64x64x24", "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(Pipe[1]);
        char Number[16] = {};
        pollfd Wait{Pipe[0], POLLIN, 0};
        if (Pid > 0 && ::poll(&Wait, 1, 15000) == 1 && ::read(Pipe[0], Number, sizeof Number - 1) > 0) {
            const std::string Display = std::string(":") + std::to_string(std::atoi(Number));
            ::setenv("DISPLAY", Display.c_str(), 1);
            // The owner's own errors (a requestor window gone while pieces are still sent) are
            // the script's doing; the reader's handler passes them on to this one.
            XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
            // Ready only once a client gets in: a loaded machine may keep the first one waiting.
            for (int Try = 0; Try < 100 && Name.empty(); ++Try) {
                if (::Display* Probe = XOpenDisplay(nullptr)) {
                    XCloseDisplay(Probe);
                    Name = Display;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        }
        ::close(Pipe[0]);
    }
    ~PrivateServer()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    pid_t Pid = -1;
    std::string Name;
};

struct Script
{
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
    int Byte() { return At < Size ? Data[At++] : -1; }
    std::string Text()
    {
        const int Length = Byte();
        std::string Out;
        for (int Index = 0; Length > 0 && Index < Length * 3 && At < Size; ++Index)
            Out.push_back(char(Data[At++]));
        return Out;
    }
};

void SendNotify(Display* Connection, const XSelectionRequestEvent& Request, Atom Property)
{
    XEvent Reply{};
    Reply.xselection.type = SelectionNotify;
    Reply.xselection.display = Connection;
    Reply.xselection.requestor = Request.requestor;
    Reply.xselection.selection = Request.selection;
    Reply.xselection.target = Request.target;
    Reply.xselection.property = Property;
    Reply.xselection.time = Request.time;
    XSendEvent(Connection, Request.requestor, False, NoEventMask, &Reply);
    XFlush(Connection);
}

void PutProperty(Display* Connection, Window Window, Atom Property, Atom Type, int Format, const std::string& Bytes)
{
    const int Unit = Format / 8;
    XChangeProperty(Connection, Window, Property, Type, Format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Bytes.data()), int(Bytes.size()) / Unit);
}

// Waits up to Ms for the requestor to delete Property (an INCR reader's "next piece, please").
bool WaitForDelete(Display* Connection, Window Requestor, Atom Property, int Ms)
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < Until) {
        while (XPending(Connection) > 0) {
            XEvent Event;
            XNextEvent(Connection, &Event);
            if (Event.type == PropertyNotify && Event.xproperty.window == Requestor &&
                Event.xproperty.atom == Property && Event.xproperty.state == PropertyDelete)
                return true;
        }
        pollfd Wait{ConnectionNumber(Connection), POLLIN, 0};
        ::poll(&Wait, 1, 5);
    }
    return false;
}

// Serves CLIPBOARD from the script until Done turns true.
void Owner(Script Plan, const std::atomic<bool>& Done, std::atomic<bool>& Ready)
{
    Display* Connection = XOpenDisplay(nullptr);
    for (int Try = 0; !Connection && Try < 50; ++Try) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Connection = XOpenDisplay(nullptr);
    }
    if (!Connection) {
        Ready = true; // the server is gone: the reader finds no owner and says so
        return;
    }
    const Window Self = XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom Clipboard = XInternAtom(Connection, "CLIPBOARD", False);
    const Atom Utf8 = XInternAtom(Connection, "UTF8_STRING", False);
    const Atom Incr = XInternAtom(Connection, "INCR", False);
    XSetSelectionOwner(Connection, Clipboard, Self, CurrentTime);
    XSync(Connection, False);
    Ready = true;
    while (!Done) {
        while (XPending(Connection) > 0) {
            XEvent Event;
            XNextEvent(Connection, &Event);
            if (Event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent Request = Event.xselectionrequest;
            const int Action = Plan.Byte();
            if (Action < 0) {
                if (Request.target == Utf8) {
                    PutProperty(Connection, Request.requestor, Request.property, Utf8, 8, "end");
                    SendNotify(Connection, Request, Request.property);
                } else {
                    SendNotify(Connection, Request, None);
                }
                continue;
            }
            switch (Action % 4) {
            case 0: SendNotify(Connection, Request, None); break;
            case 1: {
                const int Kind = Plan.Byte();
                const Atom Type = Kind % 3 == 0 ? Utf8 : Kind % 3 == 1 ? XA_STRING : XA_INTEGER;
                const int Format = (Kind / 3) % 3 == 0 ? 8 : (Kind / 3) % 3 == 1 ? 16 : 32;
                std::string Bytes = Plan.Text();
                Bytes.resize(Bytes.size() / (Format / 8) * (Format / 8));
                PutProperty(Connection, Request.requestor, Request.property, Type, Format, Bytes);
                SendNotify(Connection, Request, Request.property);
                break;
            }
            case 2: {
                // INCR: the announcement, then pieces, each after the reader deleted the last.
                XSelectInput(Connection, Request.requestor, PropertyChangeMask);
                const long Announced = long(Plan.Byte()) * 97;
                XChangeProperty(Connection, Request.requestor, Request.property, Incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&Announced), 1);
                SendNotify(Connection, Request, Request.property);
                for (int Pieces = Plan.Byte(); Pieces >= 0; --Pieces) {
                    if (!WaitForDelete(Connection, Request.requestor, Request.property, 300))
                        break;
                    const std::string Piece = Pieces == 0 ? std::string() : Plan.Text();
                    PutProperty(Connection, Request.requestor, Request.property, XA_STRING, 8, Piece);
                    XFlush(Connection);
                    if (Piece.empty())
                        break;
                }
                XSelectInput(Connection, Request.requestor, NoEventMask);
                break;
            }
            default:
                // A reply naming another property, which the reader never asked for.
                SendNotify(Connection, Request, XInternAtom(Connection, "TARVIK_FUZZ_ELSEWHERE", False));
                break;
            }
        }
        pollfd Wait{ConnectionNumber(Connection), POLLIN, 0};
        ::poll(&Wait, 1, 5);
    }
    XDestroyWindow(Connection, Self);
    XCloseDisplay(Connection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static PrivateServer Server;
    if (Server.Name.empty())
        return 0;
    std::atomic<bool> Done{false}, Ready{false};
    std::thread Serving(Owner, Script{Data, Size}, std::cref(Done), std::ref(Ready));
    while (!Ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::atomic<bool> Stopping{false};
    std::string Text;
    const auto Start = std::chrono::steady_clock::now();
    const bool Read = DesktopClipboard::ReadTextX11(Stopping, Text);
    const auto Took = std::chrono::steady_clock::now() - Start;
    Done = true;
    Serving.join();
    // The reader's own deadline is 2 s; a loaded machine may add a little.
    FUZZ_CHECK(Took < std::chrono::seconds(10));
    FUZZ_CHECK(Read == !Text.empty());
    FUZZ_CHECK(Text.size() <= DesktopClipboard::MaxClipboardBytes);
    return 0;
}
