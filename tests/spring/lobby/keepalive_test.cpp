// The keep-alive and the receive age on the lobby clock, stepped by the test: 29 s without
// sending sends nothing, 30 s sends "PING"; the age of the last received line follows the
// clock and is infinite before the first one.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "fake_lobby_server.h"
#include "platform/sdl_compat_keys.h"
#include "spring/lobbyclient.h"

namespace {

using springlobby::LobbyClient;
using Step = tarvik_test::FakeLobbyServer::Step;

std::atomic<std::uint64_t> KeepAliveTestTicks{1000000};

std::uint64_t KeepAliveTestClock()
{
    return KeepAliveTestTicks.load();
}

bool KeepAliveTestAwait(LobbyClient& Client, const std::string& Line)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < Deadline) {
        for (const LobbyClient::Event& E : Client.PollEvents())
            if (E.Type == LobbyClient::EventType::LineReceived && E.Text == Line)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class wire_keepalive : public ::testing::Test
{
protected:
    void SetUp() override { sdl_compat::SetTickSource(KeepAliveTestClock); }
    void TearDown() override { sdl_compat::SetTickSource(nullptr); }
};

} // namespace

TEST_F(wire_keepalive, APingFollowsThirtySecondsWithoutSending)
{
    tarvik_test::FakeLobbyServer Server;
    ASSERT_TRUE(Server.Start({{Step::Kind::Send, "TASSERVER 0.38 * 8201 0", 0},
                              {Step::Kind::ExpectNothing, "", 800},
                              {Step::Kind::Send, "STEP", 0},
                              {Step::Kind::Expect, "PING", 0}}));
    KeepAliveTestTicks = 1000000;
    LobbyClient Client;
    EXPECT_TRUE(std::isinf(Client.SecondsSinceLastReceive()));
    Client.Connect("127.0.0.1", Server.Port());
    ASSERT_TRUE(KeepAliveTestAwait(Client, "TASSERVER 0.38 * 8201 0"));
    EXPECT_DOUBLE_EQ(Client.SecondsSinceLastReceive(), 0.0);
    // 29 s idle: the server sees nothing while it waits.
    KeepAliveTestTicks = 1029000;
    EXPECT_DOUBLE_EQ(Client.SecondsSinceLastReceive(), 29.0);
    ASSERT_TRUE(KeepAliveTestAwait(Client, "STEP"));
    EXPECT_DOUBLE_EQ(Client.SecondsSinceLastReceive(), 0.0);
    KeepAliveTestTicks = 1030000;
    EXPECT_DOUBLE_EQ(Client.SecondsSinceLastReceive(), 1.0);
    std::string Failure;
    EXPECT_TRUE(Server.Finish(&Failure)) << Failure;
    EXPECT_EQ(Server.ClientLines(), std::vector<std::string>{"PING"});
}
