// The signaling server without its transport: the failing start, Stop in any state and the log
// lines of each.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rtc_sandbox.h"
#include "stream/rtc_signaling_server.h"

using RTC::RTCSignalingServer;
using rtc_test::LogRecord;

namespace {

// Each test gets a fresh sandbox. It is a fixture member, so it outlives the servers made in the
// test bodies, and the lines their destructors log still land in it.
class server : public testing::Test
{
protected:
    rtc_test::Sandbox Box;
};

} // namespace

// Creating a server sets its status text without logging it, so the log is still empty.
TEST_F(server, ANewServerIsStopped)
{
    const auto Server = RTCSignalingServer::Create();
    EXPECT_EQ(Server->StatusText(), "Signaling server stopped.");
    EXPECT_FALSE(Server->IsRunning());
    EXPECT_TRUE(Box.Records().empty());
}

// The result does not depend on the URL: even an empty or malformed one is logged first and then
// fails with the same text as a valid one.
TEST_F(server, StartFailsForAnyURLAndLogsTheRequest)
{
    struct Case
    {
        const char* Name;
        std::string URL;
        std::string Logged;
    };
    const Case Cases[] = {
        {"empty", "", "start url="},
        {"the default", "wss://127.0.0.1:9443/ws", "start url=wss://127.0.0.1:9443/ws"},
        {"not a URL", "not a\nurl", "start url=not a url"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Server = RTCSignalingServer::Create();
        // The cases share one log, and the previous case's server has already added its stop lines
        // when it was destroyed, so positions are counted from here.
        const std::size_t Before = Box.Records().size();
        std::string Error;
        EXPECT_FALSE(Server->StartFromURL(C.URL, &Error));
        EXPECT_EQ(Error, "Signaling server requires libdatachannel.");
        EXPECT_FALSE(Server->StartFromURL(C.URL)); // without an error text
        EXPECT_FALSE(Server->IsRunning());
        EXPECT_EQ(Server->StatusText(), "Signaling server requires libdatachannel.");
        const std::vector<LogRecord> Records = Box.Records();
        // Two starts, with and without an error text, write two records each: the request and the
        // new status. The line feed in the last URL is turned into a space by the log.
        ASSERT_EQ(Records.size(), Before + 4);
        EXPECT_EQ(Records[Before], (LogRecord{"signaling.server", C.Logged}));
        EXPECT_EQ(Records[Before + 1],
                  (LogRecord{"signaling.server.status", "Signaling server requires libdatachannel."}));
    }
}

TEST_F(server, StopReturnsToStoppedEveryTimeAndDestructionStops)
{
    const std::vector<LogRecord> StopLines = {{"signaling.server", "stop"},
                                              {"signaling.server.status", "Signaling server stopped."}};
    {
        const auto Server = RTCSignalingServer::Create();
        // The failed start leaves another status text, so the first Stop has something to change;
        // the second runs on a server that is already stopped.
        EXPECT_FALSE(Server->StartFromURL("wss://127.0.0.1:9443/ws"));
        const std::size_t Before = Box.Records().size();
        Server->Stop();
        EXPECT_EQ(Server->StatusText(), "Signaling server stopped.");
        EXPECT_FALSE(Server->IsRunning());
        Server->Stop();
        EXPECT_EQ(Server->StatusText(), "Signaling server stopped.");
        std::vector<LogRecord> Records = Box.Records();
        // Each of the two Stop calls writes its pair again, without skipping the repeated one: 2 x
        // 2 records.
        ASSERT_EQ(Records.size(), Before + 4);
        EXPECT_EQ(std::vector<LogRecord>(Records.begin() + Before, Records.begin() + Before + 2), StopLines);
        EXPECT_EQ(std::vector<LogRecord>(Records.begin() + Before + 2, Records.end()), StopLines);
    }
    const std::vector<LogRecord> Records = Box.Records();
    // This guards the end() - 2 below, which needs at least two records.
    ASSERT_GE(Records.size(), 2u);
    EXPECT_EQ(std::vector<LogRecord>(Records.end() - 2, Records.end()), StopLines);
}
