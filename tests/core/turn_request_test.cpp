// The frame loop's turn requests on the core: a window that polls asks for a turn within its
// interval; the earliest request stands until the loop takes it.
#include <chrono>

#include <gtest/gtest.h>

#include "core/core.h"

namespace {

using TurnClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(turn_request, TheEarliestRequestStandsUntilTheLoopTakesIt)
{
    Core Root;
    EXPECT_EQ(Root.MsUntilRequestedTurn(TurnClock::now()), -1);

    const TurnClock::time_point Before = TurnClock::now();
    Root.RequestTurnWithin(160ms);
    const TurnClock::time_point After = TurnClock::now();
    // Due 160 ms after the call, which lies between the two readings.
    EXPECT_GE(Root.MsUntilRequestedTurn(Before), 160);
    EXPECT_LE(Root.MsUntilRequestedTurn(After), 160);
    EXPECT_EQ(Root.MsUntilRequestedTurn(After + 160ms), 0);

    // A later request does not put it off; an earlier one brings it forward.
    Root.RequestTurnWithin(10s);
    EXPECT_LE(Root.MsUntilRequestedTurn(After), 160);
    Root.RequestTurnWithin(-5ms);
    EXPECT_EQ(Root.MsUntilRequestedTurn(TurnClock::now()), 0);

    Root.ClearTurnRequest();
    EXPECT_EQ(Root.MsUntilRequestedTurn(TurnClock::now()), -1);
}

} // namespace
