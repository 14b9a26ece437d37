// The X11 CLIPBOARD owner and reader against real peers on a private Xvfb: xclip as the
// other client, and a raw Xlib client where xclip cannot go (obsolete property-less
// requests, vanishing requestors, owners that answer badly).
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard_peers.h"
#include "services/desktop_clipboard.h"
#include "services/x11_clipboard.h"
#include "temp_dir.h"

using namespace clipboard_test;
using DesktopClipboard::MaxClipboardBytes;
using DesktopClipboard::ReadTextX11;
using DesktopClipboard::WriteTextX11;

namespace {

// Installed before any clipboard connection exists, so the clipboard's handler chains to
// it: an X error of a clipboard connection that leaked through would end the test program
// here, as Xlib's default handler ends the desktop.
class StrictXErrors : public testing::Environment
{
public:
    void SetUp() override { XSetErrorHandler(&TestConnectionErrors); }
};
testing::Environment* const StrictXErrorsEnvironment = testing::AddGlobalTestEnvironment(new StrictXErrors);

std::string ReadOnce(bool* Ok = nullptr)
{
    std::atomic<bool> Stopping{false};
    std::string Text = "stale";
    const bool Result = ReadTextX11(Stopping, Text);
    if (Ok)
        *Ok = Result;
    return Text;
}

class x11 : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        ASSERT_TRUE(Client.Ok());
    }
    void TearDown() override
    {
        DesktopClipboard::SetReadTextProvider({});
        DesktopClipboard::SetWriteTextProvider({});
    }

    // First, so the client below connects to the private display.
    const tarvik_test::TestDisplay& Display = PrivateDisplay();
    RawClient Client;
};

TEST_F(x11, WrittenTextReachesOtherClientsByteForByte)
{
    std::string AllBytes;
    for (int I = 0; I < (1 << 20); ++I)
        AllBytes.push_back(static_cast<char>(I * 7 % 256));
    const std::vector<std::pair<const char*, std::string>> Cases = {
        {"non-ASCII UTF-8", "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x99\x82"},
        {"line breaks and tabs", "one\ntwo\tthree\r\n"},
        {"embedded NUL", std::string("a\0b\0", 4)},
        {"1 MiB of every byte value", AllBytes},
    };
    for (const auto& [Name, Text] : Cases) {
        SCOPED_TRACE(Name);
        ASSERT_TRUE(WriteTextX11(Text));
        const CommandResult Out = XclipOut();
        EXPECT_EQ(Out.ExitCode, 0);
        EXPECT_TRUE(Out.Out == Text) << "xclip printed " << Out.Out.size() << " bytes";
        // Our own reader is answered by our own owner thread.
        bool Ok = false;
        EXPECT_TRUE(ReadOnce(&Ok) == Text);
        EXPECT_TRUE(Ok);
    }
}

TEST_F(x11, OwnerAnswersTargetsTextAndStringAndRefusesOthers)
{
    const std::string Text = "Stra\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(WriteTextX11(Text));

    EXPECT_EQ(XclipOut("TARGETS").Out, "TARGETS\nUTF8_STRING\nTEXT\nSTRING\n");
    EXPECT_EQ(XclipOut("STRING").Out, Text) << "STRING carries the UTF-8 bytes unconverted";

    const Atom Into = Client.Intern("TARVIK_TEST_REPLY");
    struct Case
    {
        const char* Target;
        const char* Type; // nullptr: refused
        int Format;
    };
    const std::vector<Case> Cases = {
        {"TARGETS", "ATOM", 32},
        {"UTF8_STRING", "UTF8_STRING", 8},
        {"TEXT", "UTF8_STRING", 8},
        {"STRING", "STRING", 8},
        {"image/png", nullptr, 0},
        {"text/html", nullptr, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Target);
        const RawClient::Reply Reply = Client.Convert(C.Target, Into);
        ASSERT_TRUE(Reply.Notified);
        if (!C.Type) {
            EXPECT_EQ(Reply.Property, static_cast<Atom>(None));
            continue;
        }
        EXPECT_EQ(Reply.Property, Into);
        EXPECT_EQ(Client.NameOf(Reply.Type), C.Type);
        EXPECT_EQ(Reply.Format, C.Format);
        if (C.Format == 8)
            EXPECT_EQ(Reply.Bytes, Text);
        else {
            std::vector<std::string> Names;
            for (Atom Value : Reply.Atoms)
                Names.push_back(Client.NameOf(Value));
            EXPECT_EQ(Names, (std::vector<std::string>{"TARGETS", "UTF8_STRING", "TEXT", "STRING"}));
        }
    }

    // An obsolete requestor names no property: the reply goes into one named after the target.
    const RawClient::Reply Obsolete = Client.Convert("UTF8_STRING", None);
    ASSERT_TRUE(Obsolete.Notified);
    EXPECT_EQ(Client.NameOf(Obsolete.Property), "UTF8_STRING");
    EXPECT_EQ(Obsolete.Bytes, Text);
}

TEST_F(x11, WritesFromTwoThreadsBothReportTheNewerText)
{
    ASSERT_TRUE(WriteTextX11("before"));
    std::atomic<bool> OlderEntering{false};
    bool OlderOk = false, NewerOk = false;
    std::thread Older([&] {
        OlderEntering = true;
        OlderOk = WriteTextX11("older");
    });
    std::thread Newer([&] {
        while (!OlderEntering)
            std::this_thread::yield();
        // Inside one 25 ms polling period of the owner, and long enough that a loaded machine
        // still starts the older write first.
        std::this_thread::sleep_for(10ms);
        NewerOk = WriteTextX11("newer");
    });
    Older.join();
    Newer.join();
    EXPECT_TRUE(OlderOk);
    EXPECT_TRUE(NewerOk);
    EXPECT_EQ(XclipOut().Out, "newer");
    EXPECT_EQ(XclipOut("TARGETS").Out, "TARGETS\nUTF8_STRING\nTEXT\nSTRING\n");
}

TEST_F(x11, TextOwnedByXclipIsReadDirectlyAndThroughARequest)
{
    const std::string Text("xclip: \xC3\xA4\0\xC3\x9F \xE6\xBC\xA2\xE5\xAD\x97\n", 17);
    Peer Xclip(XclipIn(), Text);
    ASSERT_TRUE(Xclip.Started());
    ASSERT_TRUE(WaitUntil([&] { return Client.ClipboardOwner() != None; }));

    bool Ok = false;
    EXPECT_EQ(ReadOnce(&Ok), Text);
    EXPECT_TRUE(Ok);

    ASSERT_TRUE(DesktopClipboard::InstallX11Providers());
    DesktopClipboard::TextRequest Request;
    ASSERT_TRUE(Request.Start());
    std::string Pasted;
    ASSERT_TRUE(WaitUntil([&] { return Request.Take(Pasted); }));
    EXPECT_EQ(Pasted, Text);

    // Written through the installed provider, the text comes back from our own owner.
    EXPECT_TRUE(DesktopClipboard::WriteText("back from us"));
    EXPECT_EQ(XclipOut().Out, "back from us");
}

// xsel offers STRING and TEXT; it answers UTF8_STRING only when that atom already existed on
// the server as it started, so each case starts it on a fresh Xvfb where nothing has
// interned the atom yet. Its bytes are Latin-1.
TEST_F(x11, TextOwnedByAStringOnlyOwnerIsReadAsUtf8)
{
    std::string Large;
    std::string LargeUtf8;
    for (int I = 0; I < (1 << 20); ++I) {
        const auto Byte = static_cast<unsigned char>(0x20 + I % 0xE0);
        if (Byte == 0x7F || (Byte >= 0x80 && Byte < 0xA0))
            continue; // no control characters: xsel passes them, but they are not text
        Large.push_back(static_cast<char>(Byte));
        if (Byte < 0x80) {
            LargeUtf8.push_back(static_cast<char>(Byte));
        } else {
            LargeUtf8.push_back(static_cast<char>(0xC0 | (Byte >> 6)));
            LargeUtf8.push_back(static_cast<char>(0x80 | (Byte & 0x3F)));
        }
    }
    struct Case
    {
        const char* Name;
        std::string Latin1;
        std::string Utf8;
    };
    const std::vector<Case> Cases = {
        {"ASCII", "plain ASCII text\n", "plain ASCII text\n"},
        {"Latin-1", "caf\xE9 \xA3\xFF", "caf\xC3\xA9 \xC2\xA3\xC3\xBF"},
        {"about 1 MiB of Latin-1", Large, LargeUtf8},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tarvik_test::ScopedEnv Previous("DISPLAY", std::nullopt);
        tarvik_test::TestDisplay Fresh;
        ASSERT_TRUE(Fresh.Ok()) << Fresh.ErrorText();
        RawClient Observer;
        ASSERT_TRUE(Observer.Ok());
        Peer Xsel({"xsel", "--clipboard", "--input", "--nodetach"}, C.Latin1);
        ASSERT_TRUE(Xsel.Started());
        ASSERT_TRUE(WaitUntil([&] { return Observer.ClipboardOwner() != None; }));
        // The owner really refuses UTF8_STRING, so a read that only asks for it ends empty.
        EXPECT_EQ(Observer.Convert("UTF8_STRING", Observer.Intern("TARVIK_TEST_REPLY")).Property,
                  static_cast<Atom>(None));

        bool Ok = false;
        const std::string Read = ReadOnce(&Ok);
        EXPECT_TRUE(Ok);
        EXPECT_TRUE(Read == C.Utf8) << "read " << Read.size() << " bytes, expected " << C.Utf8.size();
    }
}

TEST_F(x11, ReadWithoutOwnerTimesOutAndStopEndsItEarly)
{
    ASSERT_TRUE(RawClient::LeaveClipboardWithoutOwner());
    ASSERT_EQ(Client.ClipboardOwner(), static_cast<Window>(None));

    const auto Start = Clock::now();
    bool Ok = true;
    EXPECT_EQ(ReadOnce(&Ok), "");
    EXPECT_FALSE(Ok);
    const double Took = SecondsSince(Start);
    EXPECT_GE(Took, 1.95) << "the read gives up at its 2 s deadline, not before";
    EXPECT_LT(Took, 4.0);

    // A caller that already stopped gets nothing, at once.
    std::atomic<bool> Stopped{true};
    std::string Text = "stale";
    EXPECT_FALSE(ReadTextX11(Stopped, Text));
    EXPECT_EQ(Text, "");

    DesktopClipboard::SetReadTextProvider(&ReadTextX11);
    DesktopClipboard::TextRequest Request;
    ASSERT_TRUE(Request.Start());
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(Request.Running());
    const auto StopStart = Clock::now();
    Request.Stop();
    EXPECT_LT(SecondsSince(StopStart), 0.5) << "Stop waits about one 25 ms polling period, not the deadline";
    EXPECT_FALSE(Request.Take(Text));
}

// Another client holding CLIPBOARD and answering every request in one fixed, unusable way.
class BadOwner
{
public:
    enum Kind { Silent, Refuses, EmptyText, Format16, Incremental, Oversized };

    explicit BadOwner(Kind How) : How(How)
    {
        XSetSelectionOwner(Client.Connection, Client.Clipboard, Client.Window, CurrentTime);
        Owning = Client.ClipboardOwner() == Client.Window;
        Thread = std::thread([this] { Serve(); });
    }
    ~BadOwner()
    {
        Stopping = true;
        Thread.join();
    }
    bool Owns() const { return Owning; }
    int Requests() const { return RequestCount.load(); }

private:
    void Serve()
    {
        Display* D = Client.Connection;
        while (!Stopping) {
            while (XPending(D) > 0) {
                XEvent Event;
                XNextEvent(D, &Event);
                if (Event.type == SelectionRequest)
                    Answer(Event.xselectionrequest);
            }
            pollfd Poll{ConnectionNumber(D), POLLIN, 0};
            ::poll(&Poll, 1, 5);
        }
    }

    void Answer(const XSelectionRequestEvent& Request)
    {
        const int Count = ++RequestCount;
        Display* D = Client.Connection;
        Atom Property = Request.property;
        const Atom Utf8 = Client.Intern("UTF8_STRING");
        switch (How) {
        case Silent:
            return;
        case Refuses:
            Property = None;
            break;
        case EmptyText:
            XChangeProperty(D, Request.requestor, Property, Utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(""), 0);
            break;
        case Format16: {
            const short Units[] = {0x6574, 0x7478};
            XChangeProperty(D, Request.requestor, Property, Utf8, 16, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Units), 2);
            break;
        }
        case Incremental: {
            const long Size = 100000;
            XChangeProperty(D, Request.requestor, Property, Client.Intern("INCR"), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&Size), 1);
            break;
        }
        case Oversized:
            // One byte over the limit, built in two appends since no single request carries it.
            // Only the first answers are that large; later ones refuse, to keep the test light.
            if (Count <= 2) {
                const std::string Half(MaxClipboardBytes / 2, 'x');
                const std::string Rest(MaxClipboardBytes / 2 + 1, 'y');
                XChangeProperty(D, Request.requestor, Property, Utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(Half.data()), static_cast<int>(Half.size()));
                XChangeProperty(D, Request.requestor, Property, Utf8, 8, PropModeAppend,
                                reinterpret_cast<const unsigned char*>(Rest.data()), static_cast<int>(Rest.size()));
            } else {
                Property = None;
            }
            break;
        }
        XEvent Notify{};
        Notify.xselection.type = SelectionNotify;
        Notify.xselection.requestor = Request.requestor;
        Notify.xselection.selection = Request.selection;
        Notify.xselection.target = Request.target;
        Notify.xselection.property = Property;
        Notify.xselection.time = Request.time;
        XSendEvent(D, Request.requestor, False, NoEventMask, &Notify);
        XFlush(D);
    }

    RawClient Client;
    Kind How;
    bool Owning = false;
    std::atomic<bool> Stopping{false};
    std::atomic<int> RequestCount{0};
    std::thread Thread;
};

TEST_F(x11, UnusableAnswersLeaveTheReadEmptyUntilTheDeadline)
{
    struct Case
    {
        const char* Name;
        BadOwner::Kind How;
        int FewestRequests; // re-asked every 25 ms while the owner keeps answering
    };
    const std::vector<Case> Cases = {
        {"silent owner", BadOwner::Silent, 1},
        {"refusal", BadOwner::Refuses, 10},
        {"empty text", BadOwner::EmptyText, 10},
        {"16-bit format", BadOwner::Format16, 10},
        {"INCR transfer", BadOwner::Incremental, 10},
        {"property over the limit", BadOwner::Oversized, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        BadOwner Owner(C.How);
        ASSERT_TRUE(Owner.Owns());
        const auto Start = Clock::now();
        bool Ok = true;
        EXPECT_EQ(ReadOnce(&Ok), "");
        EXPECT_FALSE(Ok);
        const double Took = SecondsSince(Start);
        EXPECT_GE(Took, 1.95);
        // Only "it ends": a loaded machine may run well past the 2 s deadline.
        EXPECT_LT(Took, 20.0);
        EXPECT_GE(Owner.Requests(), C.FewestRequests);
        if (C.How == BadOwner::Silent) {
            EXPECT_EQ(Owner.Requests(), 1) << "no answer, so nothing to retry on";
        }
    }
}

TEST_F(x11, VanishedRequestorsAndOversizedWritesKeepServingThePreviousText)
{
    ASSERT_TRUE(WriteTextX11("kept text"));
    const Atom Into = Client.Intern("TARVIK_TEST_REPLY");

    // The owner's reply then fails with BadWindow on its own connection.
    {
        RawClient Gone;
        XConvertSelection(Gone.Connection, Gone.Clipboard, Gone.Intern("UTF8_STRING"), Into, Gone.Window,
                          CurrentTime);
        XDestroyWindow(Gone.Connection, Gone.Window);
        XSync(Gone.Connection, False);
    }
    {
        RawClient Closed;
        XConvertSelection(Closed.Connection, Closed.Clipboard, Closed.Intern("TARGETS"), Into, Closed.Window,
                          CurrentTime);
    }

    for (const std::size_t Size : {MaxClipboardBytes + 1, MaxClipboardBytes}) {
        SCOPED_TRACE(Size);
        const std::string Huge(Size, 'h');
        const auto Start = Clock::now();
        EXPECT_FALSE(WriteTextX11(Huge));
        EXPECT_LT(SecondsSince(Start), 1.0) << "refused at once, not after the 2 s wait";
    }

    EXPECT_EQ(XclipOut().Out, "kept text");
    EXPECT_EQ(ReadOnce(), "kept text");
    // A text that fits one request is still taken.
    const std::string Large(4 << 20, 'L');
    EXPECT_TRUE(WriteTextX11(Large));
    EXPECT_TRUE(XclipOut().Out == Large);
}

TEST_F(x11, ErrorsOfOtherConnectionsReachThePreviousHandler)
{
    ASSERT_TRUE(WriteTextX11("installs the handler"));
    const XErrorHandler Current = XSetErrorHandler(&TestConnectionErrors);
    XSetErrorHandler(Current);
    ASSERT_NE(Current, &TestConnectionErrors) << "the clipboard's handler sits on top";

    const int Before = TestConnectionErrorCount.load();
    XMapWindow(Client.Connection, 0x1fffffff); // no such window: BadWindow on the test's connection
    XSync(Client.Connection, False);
    EXPECT_EQ(TestConnectionErrorCount.load(), Before + 1);
}

} // namespace
