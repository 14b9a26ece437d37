// X11 CLIPBOARD selection.
//
// Sections, in order: [Connections], [Owner], [Entry points]
//
// Selection conventions as the ICCCM sets them, except that requests use CurrentTime and
// no INCR transfer is offered: a text either fits one property or is refused. A read
// follows INCR only for STRING, from owners that refuse UTF8_STRING.

#include "services/x11_clipboard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "services/desktop_clipboard.h"

namespace DesktopClipboard {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto WriteWait = std::chrono::seconds(2);
constexpr auto ReadDeadline = std::chrono::seconds(2);
constexpr auto retryInterval = milliseconds(25);
// Longest single wait of both loops on their connection's socket; it bounds how late the
// owner notices a new text or a stop request.
constexpr auto PollPeriod = milliseconds(25);
constexpr const char* ReadPropertyName = "TARVIK_CLIPBOARD_READ";

// ----
// [Connections]
// ----
// Opening, the error handler, the private window, waiting.

// Xlib's default error handler ends the process, and the handler is process-wide. A
// requestor may destroy its window before the owner replies (BadWindow) and an owner may
// hand over a property the server will not return (BadLength); neither may take the
// program down. Errors on the clipboard's own connections are therefore ignored and all
// others passed on to the handler that was installed before ours. A handler installed
// later without chaining to ours hides this one; SDL's chains.
std::mutex ConnectionsMutex;
std::vector<Display*> Connections; // guarded by ConnectionsMutex
XErrorHandler PreviousHandler = nullptr;

int IgnoreClipboardErrors(Display* Connection, XErrorEvent* Event)
{
    {
        std::lock_guard<std::mutex> Lock(ConnectionsMutex);
        if (std::find(Connections.begin(), Connections.end(), Connection) != Connections.end())
            return 0;
    }
    return PreviousHandler ? PreviousHandler(Connection, Event) : 0;
}

Display* OpenConnection()
{
    static std::once_flag Installed;
    std::call_once(Installed, [] { PreviousHandler = XSetErrorHandler(&IgnoreClipboardErrors); });
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection) {
        std::lock_guard<std::mutex> Lock(ConnectionsMutex);
        Connections.push_back(Connection);
    }
    return Connection;
}

void CloseConnection(Display* Connection)
{
    // Errors still in flight arrive during the sync, while the connection is known as ours;
    // it is forgotten before the close so a new connection at the same address is not.
    XSync(Connection, False);
    {
        std::lock_guard<std::mutex> Lock(ConnectionsMutex);
        Connections.erase(std::remove(Connections.begin(), Connections.end(), Connection),
                          Connections.end());
    }
    XCloseDisplay(Connection);
}

// The unmapped 1 x 1 window that owns the selection or receives it.
Window CreatePrivateWindow(Display* Connection)
{
    const int Screen = DefaultScreen(Connection);
    return XCreateSimpleWindow(Connection, RootWindow(Connection, Screen), 0, 0, 1, 1, 0, 0, 0);
}

// Waits at most Timeout for input on the connection's socket.
void WaitForInput(Display* Connection, milliseconds Timeout)
{
    pollfd Poll{ConnectionNumber(Connection), POLLIN, 0};
    ::poll(&Poll, 1, static_cast<int>(Timeout.count()));
}

// Bytes of text that fit one ChangeProperty request: the server's maximum request less the
// 24-byte request header (28 with the BIG-REQUESTS length field).
std::size_t LargestPropertyBytes(Display* Connection)
{
    const long Extended = XExtendedMaxRequestSize(Connection);
    const long Units = Extended > 0 ? Extended : XMaxRequestSize(Connection);
    const std::size_t Header = Extended > 0 ? 28 : 24;
    const std::size_t Bytes = static_cast<std::size_t>(Units) * 4;
    return std::min(MaxClipboardBytes, Bytes > Header ? Bytes - Header : 0);
}

struct OwnerAtoms
{
    Atom Clipboard = None;
    Atom Targets = None;
    Atom Utf8 = None;
    Atom Text = None;
};

// ----
// [Owner]
// ----
// X11ClipboardOwner, the process-wide event thread that serves writes.

class X11ClipboardOwner
{
public:
    X11ClipboardOwner() { EventThread = std::thread(&X11ClipboardOwner::Run, this); }
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool Write(const std::string& Text);

private:
    void Fail();
    static void ReplyToSelectionRequest(Display* Connection, const XSelectionRequestEvent& Request,
                                        const OwnerAtoms& Atoms, const std::string& OwnedText);
    void Run();
    void Serve(Display* Connection, Window Owner, const OwnerAtoms& Atoms);

    std::atomic<bool> Stopping{false};
    std::mutex Mutex;
    std::condition_variable Changed;
    std::thread EventThread;
    std::string PendingText;            // guarded by Mutex, as are the fields below
    std::uint64_t RequestedVersion = 0;
    std::uint64_t AppliedVersion = 0;
    bool AppliedSuccessfully = false;
    bool Failed = false;
    std::size_t LargestText = 0;        // 0 until the event thread is connected
};

X11ClipboardOwner::~X11ClipboardOwner()
{
    Stopping.store(true);
    Changed.notify_all();
    if (EventThread.joinable())
        EventThread.join();
}

bool X11ClipboardOwner::Write(const std::string& Text)
{
    std::unique_lock<std::mutex> Lock(Mutex);
    if (Failed)
        return false;
    // Refused before it is stored, so the text being served stays as it is.
    if (LargestText != 0 && Text.size() > LargestText)
        return false;
    PendingText = Text;
    const std::uint64_t Version = ++RequestedVersion;
    Changed.notify_all();

    const Clock::time_point Deadline = Clock::now() + WriteWait;
    Changed.wait_until(Lock, Deadline, [&] { return Failed || AppliedVersion >= Version; });
    if (Failed || AppliedVersion < Version)
        return false;
    // A newer write may have overtaken this one; its outcome is the one reported.
    return AppliedSuccessfully;
}

void X11ClipboardOwner::Fail()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    Failed = true;
    Changed.notify_all();
}

void X11ClipboardOwner::ReplyToSelectionRequest(Display* Connection,
                                                const XSelectionRequestEvent& Request,
                                                const OwnerAtoms& Atoms, const std::string& OwnedText)
{
    // Obsolete requestors give no property and expect the reply under the target's name.
    Atom Property = Request.property != None ? Request.property : Request.target;
    const auto* Bytes = reinterpret_cast<const unsigned char*>(OwnedText.data());
    const int Size = static_cast<int>(OwnedText.size());
    if (Request.target == Atoms.Targets) {
        // Format 32 property data is passed to Xlib as longs, which an Atom is.
        const Atom List[] = {Atoms.Targets, Atoms.Utf8, Atoms.Text, XA_STRING};
        XChangeProperty(Connection, Request.requestor, Property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(List), 4);
    } else if (Request.target == Atoms.Utf8 || Request.target == Atoms.Text) {
        XChangeProperty(Connection, Request.requestor, Property, Atoms.Utf8, 8, PropModeReplace,
                        Bytes, Size);
    } else if (Request.target == XA_STRING) {
        // The bytes go out unconverted: Latin-1 is what STRING promises, but requestors
        // that ask for it today read UTF-8.
        XChangeProperty(Connection, Request.requestor, Property, XA_STRING, 8, PropModeReplace,
                        Bytes, Size);
    } else {
        Property = None;
    }

    XEvent Notify{};
    Notify.xselection.type = SelectionNotify;
    Notify.xselection.display = Connection;
    Notify.xselection.requestor = Request.requestor;
    Notify.xselection.selection = Request.selection;
    Notify.xselection.target = Request.target;
    Notify.xselection.property = Property;
    Notify.xselection.time = Request.time;
    XSendEvent(Connection, Request.requestor, False, NoEventMask, &Notify);
    XFlush(Connection);
}

void X11ClipboardOwner::Run()
{
    Display* Connection = OpenConnection();
    if (!Connection) {
        Fail();
        return;
    }
    const Window Owner = CreatePrivateWindow(Connection);
    if (Owner == None) {
        CloseConnection(Connection);
        Fail();
        return;
    }
    OwnerAtoms Atoms;
    Atoms.Clipboard = XInternAtom(Connection, "CLIPBOARD", False);
    Atoms.Targets = XInternAtom(Connection, "TARGETS", False);
    Atoms.Utf8 = XInternAtom(Connection, "UTF8_STRING", False);
    Atoms.Text = XInternAtom(Connection, "TEXT", False);
    if (Atoms.Clipboard == None || Atoms.Targets == None || Atoms.Utf8 == None || Atoms.Text == None) {
        XDestroyWindow(Connection, Owner);
        CloseConnection(Connection);
        Fail();
        return;
    }
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        LargestText = LargestPropertyBytes(Connection);
    }
    Serve(Connection, Owner, Atoms);
    XDestroyWindow(Connection, Owner);
    CloseConnection(Connection);
}

void X11ClipboardOwner::Serve(Display* Connection, Window Owner, const OwnerAtoms& Atoms)
{
    // Requests are answered from this copy, without the mutex.
    std::string OwnedText;
    std::uint64_t ObservedVersion = 0;
    for (;;) {
        if (Stopping.load()) {
            if (XGetSelectionOwner(Connection, Atoms.Clipboard) == Owner)
                XSetSelectionOwner(Connection, Atoms.Clipboard, None, CurrentTime);
            return;
        }

        std::unique_lock<std::mutex> Lock(Mutex);
        const std::uint64_t Version = RequestedVersion;
        if (Version != ObservedVersion) {
            // A text that arrived before the size limit was known is checked here.
            const bool Fits = PendingText.size() <= LargestText;
            if (Fits)
                OwnedText = PendingText;
            Lock.unlock();
            bool Owned = false;
            if (Fits) {
                XSetSelectionOwner(Connection, Atoms.Clipboard, Owner, CurrentTime);
                XFlush(Connection);
                Owned = XGetSelectionOwner(Connection, Atoms.Clipboard) == Owner;
            }
            Lock.lock();
            AppliedVersion = Version;
            AppliedSuccessfully = Owned;
            Lock.unlock();
            Changed.notify_all();
        } else {
            Lock.unlock();
        }

        while (XPending(Connection) > 0) {
            XEvent Event;
            XNextEvent(Connection, &Event);
            // Everything else, losing the selection included, changes nothing here.
            if (Event.type == SelectionRequest && Event.xselectionrequest.owner == Owner)
                ReplyToSelectionRequest(Connection, Event.xselectionrequest, Atoms, OwnedText);
        }
        WaitForInput(Connection, PollPeriod);
        ObservedVersion = Version;
    }
}

// ----
// [Entry points]
// ----
// WriteTextX11, ReadTextX11, InstallX11Providers.

// Reads a reply property (or one piece of an INCR transfer) whole and deletes it. True for
// 8-bit data that arrived in full and within the limit, Text then holding it (empty for the
// last piece of a transfer); anything else, INCR announcements (format 32) included, leaves
// Text empty. Type receives the property's type.
bool TakeReplyProperty(Display* Connection, Window Requestor, Atom Property, std::string& Text, Atom& Type)
{
    Text.clear();
    Type = None;
    int Format = 0;
    unsigned long Items = 0;
    unsigned long BytesAfter = 0;
    unsigned char* Data = nullptr;
    // The length is counted in 32-bit units, so a property a little over the limit still
    // comes back whole and is recognised as too large by its item count.
    const int Got = XGetWindowProperty(Connection, Requestor, Property, 0,
                                          static_cast<long>(MaxClipboardBytes), True,
                                          AnyPropertyType, &Type, &Format, &Items, &BytesAfter, &Data);
    const bool Usable = Got == Success && Type != None && Format == 8 && Items <= MaxClipboardBytes && BytesAfter == 0;
    if (Usable && Data)
        Text.assign(reinterpret_cast<const char*>(Data), Items);
    if (Data)
        XFree(Data);
    return Usable;
}

// STRING is Latin-1: every byte is the code point of the same value. A result over the
// limit is not accepted, like any other oversized text.
std::string Latin1ToUtf8(const std::string& Latin1)
{
    std::string Utf8;
    Utf8.reserve(Latin1.size());
    for (const char Byte : Latin1) {
        const auto Code = static_cast<unsigned char>(Byte);
        if (Code < 0x80) {
            Utf8.push_back(Byte);
        } else {
            Utf8.push_back(static_cast<char>(0xC0 | (Code >> 6)));
            Utf8.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        }
    }
    if (Utf8.size() > MaxClipboardBytes)
        Utf8.clear();
    return Utf8;
}

} // namespace

bool WriteTextX11(const std::string& Text)
{
    if (Text.size() > MaxClipboardBytes)
        return false;
    static X11ClipboardOwner Owner;
    return Owner.Write(Text);
}

bool ReadTextX11(const std::atomic<bool>& Stopping, std::string& Text)
{
    Text.clear();
    Display* Connection = OpenConnection();
    if (!Connection)
        return false;
    const Atom Clipboard = XInternAtom(Connection, "CLIPBOARD", False);
    const Atom Utf8 = XInternAtom(Connection, "UTF8_STRING", False);
    const Atom Property = XInternAtom(Connection, ReadPropertyName, False);
    const Window Requestor =
        Clipboard != None && Utf8 != None && Property != None ? CreatePrivateWindow(Connection) : None;
    if (Requestor == None) {
        CloseConnection(Connection);
        return false;
    }

    const Clock::time_point Deadline = Clock::now() + ReadDeadline;
    bool RetryPending = false;
    Clock::time_point RetryAt{};
    const auto ScheduleRetry = [&] {
        RetryPending = true;
        RetryAt = Clock::now() + retryInterval;
    };
    // A STRING answer may come in pieces (INCR; xsel sends anything over a few kilobytes
    // so): each piece is announced by a property change, and an empty one ends it.
    const Atom Incremental = XInternAtom(Connection, "INCR", False);
    bool Receiving = false;
    std::string Pieces;
    const auto Request = [&](Atom Target) {
        XSelectInput(Connection, Requestor, Target == XA_STRING ? PropertyChangeMask : NoEventMask);
        Receiving = false;
        Pieces.clear();
        XDeleteProperty(Connection, Requestor, Property);
        XConvertSelection(Connection, Clipboard, Target, Property, Requestor, CurrentTime);
        XFlush(Connection);
    };
    Request(Utf8);

    while (!Stopping.load() && Clock::now() < Deadline) {
        while (XPending(Connection) > 0) {
            XEvent Event;
            XNextEvent(Connection, &Event);
            if (Event.type == PropertyNotify) {
                if (!Receiving || Event.xproperty.window != Requestor || Event.xproperty.atom != Property ||
                    Event.xproperty.state != PropertyNewValue)
                    continue;
                std::string Piece;
                Atom Type = None;
                if (!TakeReplyProperty(Connection, Requestor, Property, Piece, Type) ||
                    Pieces.size() + Piece.size() > MaxClipboardBytes) {
                    Receiving = false;
                    Pieces.clear();
                    ScheduleRetry();
                } else if (!Piece.empty()) {
                    Pieces += Piece;
                } else {
                    Receiving = false;
                    Text = Type == XA_STRING ? Latin1ToUtf8(Pieces) : Pieces;
                    Pieces.clear();
                    if (!Text.empty())
                        break;
                    ScheduleRetry();
                }
                continue;
            }
            if (Event.type != SelectionNotify || Event.xselection.requestor != Requestor)
                continue;
            Text.clear();
            const bool AskedForString = Event.xselection.target == XA_STRING;
            // Owners that only speak STRING (xsel, older programs) refuse UTF8_STRING:
            // their refusal is followed at once by one request for STRING.
            if (Event.xselection.property == None && Event.xselection.target == Utf8) {
                Request(XA_STRING);
                continue;
            }
            Atom Type = None;
            if (Event.xselection.property != None)
                TakeReplyProperty(Connection, Requestor, Event.xselection.property, Text, Type);
            // Reading the INCR announcement deleted it, which asks the owner for the first piece.
            if (AskedForString && Type == Incremental && Event.xselection.property == Property) {
                Receiving = true;
                continue;
            }
            if (AskedForString && Type == XA_STRING)
                Text = Latin1ToUtf8(Text);
            if (!Text.empty())
                break;
            // A refusal, empty text or unusable reply: ask again shortly.
            ScheduleRetry();
        }
        const Clock::time_point Now = Clock::now();
        if (!Text.empty() || Now >= Deadline)
            break;
        if (RetryPending && Now >= RetryAt) {
            RetryPending = false;
            Request(Utf8);
            continue;
        }
        const Clock::time_point Until = RetryPending ? std::min(RetryAt, Deadline) : Deadline;
        const auto Remaining = std::chrono::duration_cast<milliseconds>(Until - Now);
        if (Remaining < milliseconds(1))
            continue;
        WaitForInput(Connection, std::min(Remaining, PollPeriod));
    }

    XDestroyWindow(Connection, Requestor);
    CloseConnection(Connection);
    if (Stopping.load()) {
        Text.clear();
        return false;
    }
    return !Text.empty();
}

bool InstallX11Providers()
{
    const char* Name = std::getenv("DISPLAY");
    if (!Name || !*Name)
        return false;
    SetWriteTextProvider(&WriteTextX11);
    SetReadTextProvider(&ReadTextX11);
    return true;
}

} // namespace DesktopClipboard
