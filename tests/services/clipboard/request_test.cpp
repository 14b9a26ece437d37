// The asynchronous paste request and the write door, driven by fake providers; SDL's
// clipboard is reached only without a started video subsystem (so it holds nothing).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/desktop_clipboard.h"

using namespace std::chrono_literals;
using DesktopClipboard::TextRequest;

namespace {

// A read provider the test releases by hand, counting its calls. While held it also
// watches Stopping, as providers must.
class HeldProvider
{
public:
    DesktopClipboard::ReadTextProvider Provider()
    {
        return [this](const std::atomic<bool>& Stopping, std::string& Text) {
            std::unique_lock<std::mutex> Lock(Mutex);
            ++Calls;
            Entered.notify_all();
            while (!Released && !Stopping.load())
                Wakeup.wait_for(Lock, 1ms);
            if (Stopping.load())
                return false;
            Text = Answer;
            return Result;
        };
    }
    void Release(const std::string& Text, bool Ok = true)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Answer = Text;
        Result = Ok;
        Released = true;
        Wakeup.notify_all();
    }
    void WaitEntered(int Count)
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        Entered.wait(Lock, [&] { return Calls >= Count; });
    }
    int CallCount()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Calls;
    }

private:
    std::mutex Mutex;
    std::condition_variable Entered;
    std::condition_variable Wakeup;
    bool Released = false;
    std::string Answer;
    bool Result = true;
    int Calls = 0;
};

// A provider that answers at once with Text.
DesktopClipboard::ReadTextProvider Answering(const std::string& Answer)
{
    return [Answer](const std::atomic<bool>&, std::string& Text) {
        Text = Answer;
        return true;
    };
}

void WaitFinished(const TextRequest& Request)
{
    while (Request.Running())
        std::this_thread::sleep_for(1ms);
}

// Polls Take as a widget does once per frame, until it reports a finished read.
bool TakeWithin(TextRequest& Request, std::string& Text, std::chrono::milliseconds Limit = 5000ms)
{
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Request.Take(Text))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class request : public testing::Test
{
protected:
    void TearDown() override
    {
        DesktopClipboard::SetReadTextProvider({});
        DesktopClipboard::SetWriteTextProvider({});
    }
};

TEST_F(request, TakeBeforeAnyStartReportsNothingAndEmptiesItsArgument)
{
    TextRequest Request;
    std::string Text = "stale";
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Text, "");
    EXPECT_FALSE(Request.Running());
}

TEST_F(request, TakeWhileRunningReturnsFalseThenDeliversTheTextOnce)
{
    HeldProvider Held;
    DesktopClipboard::SetReadTextProvider(Held.Provider());
    TextRequest Request;
    ASSERT_TRUE(Request.Start());
    Held.WaitEntered(1);
    EXPECT_TRUE(Request.Running());
    EXPECT_FALSE(Request.Start()) << "a second Start while the read runs";

    std::string Text = "stale";
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Text, "");

    Held.Release("pasted \xC3\xA4 text");
    ASSERT_TRUE(TakeWithin(Request, Text));
    EXPECT_EQ(Text, "pasted \xC3\xA4 text");
    EXPECT_FALSE(Request.Running());
    EXPECT_FALSE(Request.Take(Text)) << "the read was collected already";
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Held.CallCount(), 1) << "the refused Start must not have read again";
}

// Every way a read can end without text reaches the widget as a finished, empty read.
TEST_F(request, ReadsWithoutTextFinishEmpty)
{
    struct Case
    {
        const char* Name;
        DesktopClipboard::ReadTextProvider Provider;
    };
    const std::vector<Case> Cases = {
        {"no provider, SDL clipboard empty", {}},
        {"true with empty text", [](const std::atomic<bool>&, std::string& Text) {
             Text.clear();
             return true;
         }},
        {"false with partial text", [](const std::atomic<bool>&, std::string& Text) {
             Text = "partial";
             return false;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DesktopClipboard::SetReadTextProvider(C.Provider);
        TextRequest Request;
        ASSERT_TRUE(Request.Start());
        std::string Text = "stale";
        ASSERT_TRUE(TakeWithin(Request, Text));
        EXPECT_EQ(Text, "");
        EXPECT_FALSE(Request.Take(Text));
    }
}

TEST_F(request, StartAfterAnUncollectedReadDropsItAndReadsAgain)
{
    std::atomic<int> Calls{0};
    DesktopClipboard::SetReadTextProvider([&](const std::atomic<bool>&, std::string& Text) {
        Text = ++Calls == 1 ? "first" : "second";
        return true;
    });
    TextRequest Request;
    ASSERT_TRUE(Request.Start());
    WaitFinished(Request);
    ASSERT_TRUE(Request.Start());
    std::string Text;
    ASSERT_TRUE(TakeWithin(Request, Text));
    EXPECT_EQ(Text, "second");
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Calls.load(), 2);
}

TEST_F(request, StopWithoutARequestOrTwiceIsHarmless)
{
    TextRequest Request;
    Request.Stop();
    Request.Stop();
    std::string Text = "stale";
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Text, "");

    DesktopClipboard::SetReadTextProvider(Answering("after stops"));
    ASSERT_TRUE(Request.Start());
    ASSERT_TRUE(TakeWithin(Request, Text));
    EXPECT_EQ(Text, "after stops");
}

// A provider that blocks until it sees Stopping: Stop returns once it notices, nothing is
// published, and the request can start again.
TEST_F(request, StopEndsABlockedReadAndPublishesNothing)
{
    HeldProvider Held;
    DesktopClipboard::SetReadTextProvider(Held.Provider());
    TextRequest Request;
    ASSERT_TRUE(Request.Start());
    Held.WaitEntered(1);

    Request.Stop();
    EXPECT_FALSE(Request.Running());
    std::string Text = "stale";
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Text, "");

    ASSERT_TRUE(Request.Start());
    Held.WaitEntered(2);
    Held.Release("again");
    ASSERT_TRUE(TakeWithin(Request, Text));
    EXPECT_EQ(Text, "again");
}

// A finished read that is stopped before anyone collects it is dropped.
TEST_F(request, StopDropsAFinishedUncollectedRead)
{
    DesktopClipboard::SetReadTextProvider(Answering("never pasted"));
    TextRequest Request;
    ASSERT_TRUE(Request.Start());
    WaitFinished(Request);
    Request.Stop();
    std::string Text;
    EXPECT_FALSE(Request.Take(Text));
    EXPECT_EQ(Text, "");
}

TEST_F(request, DestroyingARunningRequestStopsItsRead)
{
    HeldProvider Held;
    DesktopClipboard::SetReadTextProvider(Held.Provider());
    {
        TextRequest Request;
        ASSERT_TRUE(Request.Start());
        Held.WaitEntered(1);
    }
    // Reaching this line is the assertion: the destructor joined a provider that only
    // returns once Stopping is set.
    SUCCEED();
}

// Two requests (two widgets) read at once without sharing their results.
TEST_F(request, RequestsOfTwoWidgetsAreIndependent)
{
    std::atomic<int> Calls{0};
    DesktopClipboard::SetReadTextProvider([&](const std::atomic<bool>&, std::string& Text) {
        Text = "text " + std::to_string(++Calls);
        return true;
    });
    TextRequest First, Second;
    ASSERT_TRUE(First.Start());
    ASSERT_TRUE(Second.Start());
    std::string A, B;
    ASSERT_TRUE(TakeWithin(First, A));
    ASSERT_TRUE(TakeWithin(Second, B));
    EXPECT_NE(A, B);
    EXPECT_TRUE((A == "text 1" && B == "text 2") || (A == "text 2" && B == "text 1")) << A << " / " << B;
}

TEST_F(request, WriteTextGoesToTheProviderOrToSDL)
{
    std::vector<std::string> Written;
    bool Answer = true;
    DesktopClipboard::SetWriteTextProvider([&](const std::string& Text) {
        Written.push_back(Text);
        return Answer;
    });
    const std::string WithNul("a\0b", 3);
    EXPECT_TRUE(DesktopClipboard::WriteText(WithNul));
    Answer = false;
    EXPECT_FALSE(DesktopClipboard::WriteText("refused"));
    ASSERT_EQ(Written.size(), 2u);
    EXPECT_EQ(Written[0], WithNul);
    EXPECT_EQ(Written[1], "refused");

    // An empty provider selects SDL again, which fails here: its video is not started.
    DesktopClipboard::SetWriteTextProvider({});
    EXPECT_FALSE(DesktopClipboard::WriteText("no video"));
    EXPECT_EQ(Written.size(), 2u);
}

} // namespace
