// The thumbnail strip without drawing: playback state, the time and x mapping, the scrub
// machine of MouseProcessing with its signals, the nearest thumbnail, time formatting and the
// preview popup's size. Runs on the window tests' core (1000 x 500 screen, no GL).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "strip_access.h"
#include "window_env.h"

namespace {

using A = GLThumbnailStripAccess;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The strip at NDC (-0.5, 0.2) .. (0.5, -0.2): its time axis runs from -0.494 to 0.494 (the
// 6 half-pixel padding is 0.006 in normalised units).
constexpr double kX1 = -0.494, kX2 = 0.494;

// Holds one strip on the stack, gives it a fixed rectangle and records what its two signals send,
// so a test can drive pointer frames and compare the resulting sequence of events.
class logic : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        S.Init();
        // Y points up here: LY1 is the top edge and LY2 the bottom, so a pointer at Y 0.5 is above
        // the strip.
        S.LX1 = -0.5, S.LY1 = 0.2, S.LX2 = 0.5, S.LY2 = -0.2;
        // Both signals write into the one list, which lets a test check the order of previews and
        // commits as well as their number.
        S.SignalSeekPreview.connect([this](double T) { Seen.push_back("preview " + Text(T)); });
        S.SignalSeekCommitted.connect([this](double T) { Seen.push_back("commit " + Text(T)); });
    }
    void TearDown() override
    {
        // Tears down in the reverse order of SetUp: the strip goes first, while the window
        // environment it was initialised in still exists.
        S.Destroy();
        WindowTest::TearDown();
    }
    static std::string Text(double T)
    {
        // Two decimals hide rounding noise from the pixel and time conversions, so events can be
        // compared as exact strings such as "preview 75.00".
        char Buffer[32];
        std::snprintf(Buffer, sizeof Buffer, "%.2f", T);
        return Buffer;
    }
    // One pointer frame at NDC (X, Y), then the strip's pointer handling.
    void Frame(double X, double Y, bool bDown)
    {
        // Turns NDC into the pixel whose centre is nearest. X 0.247 on the 1000 pixel wide screen
        // gives 623.5 - 0.5 = pixel 623, whose centre is 0.247 again and maps to exactly 75 s of
        // 100. X 0.0 falls between two pixels, so tests there need a tolerance; one pixel is about
        // 0.2 s.
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        S.MouseProcessing();
    }
    std::vector<std::string> Take()
    {
        // Swapping empties Seen, so each call returns just the events since the previous one.
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }

    GLThumbnailStrip S;
    std::vector<std::string> Seen;
};

using Strings = std::vector<std::string>;

TEST_F(logic, PlaybackStateIsLimited)
{
    struct Case
    {
        double Time, Duration, WantTime, WantDuration;
    };
    // Time is held within 0 and the duration, and NaN becomes 0. A negative, infinite or NaN
    // duration becomes 0, which then forces the time to 0 as well: (5, infinity) ends as (0, 0).
    for (const Case& C : std::vector<Case>{{12, 10, 10, 10},
                                           {-3, -1, 0, 0},
                                           {4, 10, 4, 10},
                                           {-2, 10, 0, 10},
                                           {kNaN, 10, 0, 10},
                                           {5, kInf, 0, 0},
                                           {5, kNaN, 0, 0}}) {
        S.SetPlaybackState(C.Time, C.Duration);
        EXPECT_EQ(S.CurrentTimeSec, C.WantTime) << C.Time << " " << C.Duration;
        EXPECT_EQ(S.DurationSec, C.WantDuration) << C.Time << " " << C.Duration;
        EXPECT_EQ(S.PreviewTimeSec, S.CurrentTimeSec);
    }
    // While a scrub runs the preview stays the pointer's.
    S.bDragging = true;
    S.PreviewTimeSec = 7;
    S.SetPlaybackState(3, 10);
    EXPECT_EQ(S.PreviewTimeSec, 7);
}

TEST_F(logic, SavesNoStateOfItsOwn)
{
    EXPECT_STREQ(S.GetStateType(), "widget");
    EXPECT_EQ(S.GetStateVersion(), 1);
    EXPECT_EQ(S.GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistDefault));
    // Starts as an empty object, so a single key written by SerializeExtraState fails the test.
    GLChildWindow::json Extra = GLChildWindow::json::object();
    S.SerializeExtraState(Extra);
    EXPECT_TRUE(Extra.empty()) << Extra.dump();
}

TEST_F(logic, TimeAndPositionMapping)
{
    S.SetPlaybackState(0, 100);
    EXPECT_DOUBLE_EQ(A::XForTime(S, 0), kX1);
    EXPECT_DOUBLE_EQ(A::XForTime(S, 100), kX2);
    EXPECT_DOUBLE_EQ(A::XForTime(S, 50), 0.0);
    // Times past the end stop at the right edge, and NaN goes to the left edge instead of
    // spreading into coordinates.
    EXPECT_DOUBLE_EQ(A::XForTime(S, 250), kX2);
    EXPECT_DOUBLE_EQ(A::XForTime(S, kNaN), kX1);
    EXPECT_NEAR(A::TimeForMouse(S, 0.0), 50.0, 1e-9);
    EXPECT_EQ(A::TimeForMouse(S, -0.9), 0.0);
    EXPECT_EQ(A::TimeForMouse(S, 0.9), 100.0);
    EXPECT_EQ(A::TimeForMouse(S, kNaN), 0.0);
    // Duration 0: everything at the left edge, and time 0.
    S.SetPlaybackState(5, 0);
    EXPECT_DOUBLE_EQ(A::XForTime(S, 5), kX1);
    EXPECT_EQ(A::TimeForMouse(S, 0.3), 0.0);
}

TEST_F(logic, PressScrubsReleaseCommits)
{
    S.SetPlaybackState(10, 100);
    // A frame with the button up comes first, so that the next one is a fresh press inside the
    // strip. Hovering alone must send no signal.
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(S.bHover);
    EXPECT_NEAR(A::HoverTime(S), 50.0, 0.2);
    EXPECT_TRUE(Take().empty());
    Frame(0.0, 0.0, true);
    const Strings Press = Take();
    ASSERT_EQ(Press.size(), 2u) << "the press frame previews twice";
    EXPECT_EQ(Press[0], Press[1]);
    EXPECT_TRUE(S.bDragging);
    EXPECT_TRUE(S.bHasFocus);
    EXPECT_TRUE(App.IsChildWindowCursorClaimed());
    Frame(0.247, 0.0, true);
    EXPECT_EQ(Take(), Strings{"preview 75.00"});
    // Playback moving on does not move the preview during a scrub.
    S.SetPlaybackState(20, 100);
    EXPECT_NEAR(S.PreviewTimeSec, 75.0, 0.2);
    // The release sends a commit without another preview, and ends the scrub so that the next
    // button-up frame stays silent.
    Frame(0.247, 0.0, false);
    EXPECT_EQ(Take(), Strings{"commit 75.00"});
    EXPECT_FALSE(S.bDragging);
    Frame(0.247, 0.0, false);
    EXPECT_TRUE(Take().empty()) << "one commit only";

    // A drag that leaves to the right commits the duration.
    Frame(-0.2, 0.0, true);
    Take();
    // This point is right of the strip and above it. The scrub goes on without hover, and the time
    // is limited to the duration.
    Frame(0.9, 0.6, true);
    EXPECT_EQ(Take(), Strings{"preview 100.00"});
    EXPECT_FALSE(S.bHover);
    Frame(0.9, 0.6, false);
    EXPECT_EQ(Take(), Strings{"commit 100.00"});
}

TEST_F(logic, PressOutsideDoesNotScrubAndDurationZeroScrubsZero)
{
    S.SetPlaybackState(10, 100);
    // The press lands above the strip. A scrub starts only from a press inside, so entering with
    // the button already down must neither drag nor signal.
    Frame(0.0, 0.5, true);
    Frame(0.0, 0.0, true); // moved in with the button held
    Frame(0.1, 0.0, true);
    EXPECT_FALSE(S.bDragging);
    Frame(0.1, 0.0, false);
    EXPECT_TRUE(Take().empty());

    S.SetPlaybackState(0, 0);
    Frame(0.3, 0.0, true);
    Frame(0.4, 0.0, false);
    // With duration 0 the scrub still runs its full course, two previews for the press and one
    // commit, all at time 0.
    EXPECT_EQ(Take(), (Strings{"preview 0.00", "preview 0.00", "commit 0.00"}));

    // An empty rectangle ends a scrub and the hover.
    Frame(0.0, 0.0, true);
    S.LX2 = S.LX1;
    // Called directly, without a new pointer frame: the collapsed width alone has to end the
    // scrub, although the button is still down.
    S.MouseProcessing();
    EXPECT_FALSE(S.bDragging);
    EXPECT_FALSE(S.bHover);
    S.LX2 = 0.5;
    S.EventMouseOut();
    EXPECT_FALSE(S.bHover);
}

TEST_F(logic, NearestThumbnailPrefersTheEarlierOnATie)
{
    EXPECT_EQ(A::Nearest(S, 3.0), nullptr);
    auto& List = A::MutableThumbnails(S);
    List = {{0.0, 160, 90, 0}, {4.0, 160, 90, 0}, {8.0, 160, 90, 0}};
    EXPECT_EQ(A::Nearest(S, 1.9)->TimeSec, 0.0);
    // 2.0 is 2 s away from both 0.0 and 4.0, and the earlier one must win.
    EXPECT_EQ(A::Nearest(S, 2.0)->TimeSec, 0.0);
    EXPECT_EQ(A::Nearest(S, 2.1)->TimeSec, 4.0);
    EXPECT_EQ(A::Nearest(S, 99.0)->TimeSec, 8.0);
    // The entries were put in by hand, not uploaded, so they are removed before TearDown destroys
    // the strip.
    List.clear();
}

TEST_F(logic, FormatStripTime)
{
    struct Case
    {
        double Seconds;
        const char* Want;
    };
    // Seconds are rounded before they are split: 59.5 becomes 60 and shows as 01:00, and 3599.5
    // reaches the hour form. Negative and non-finite input shows as 00:00. Huge values are capped
    // at 1e15 s, which is the 277777777777:46:40 wanted for 1e300.
    for (const Case& C : std::vector<Case>{{59.5, "01:00"},
                                           {3599.4, "59:59"},
                                           {3600, "1:00:00"},
                                           {kInf, "00:00"},
                                           {-kInf, "00:00"},
                                           {kNaN, "00:00"},
                                           {0, "00:00"},
                                           {-12, "00:00"},
                                           {61.49, "01:01"},
                                           {3599.5, "1:00:00"},
                                           {36000 + 62, "10:01:02"},
                                           {1e300, "277777777777:46:40"}})
        EXPECT_EQ(FormatStripTime(C.Seconds), C.Want) << C.Seconds;
}

TEST_F(logic, PreviewPopupSizes)
{
    struct Case
    {
        int W, H;
        double WantW, WantH;
    };
    // The aspect is kept: 455 * 90 / 160 = 255.9375. The growth differs by size: 120 wide becomes
    // 348, a factor of 2.9, while 160 stops at 455 and 64 is raised to 280. A zero side gives 0 x
    // 0.
    for (const Case& C : std::vector<Case>{{160, 90, 455, 255.9375}, {64, 64, 280, 280}, {120, 60, 348, 174}, {0, 90, 0, 0}}) {
        // Starting at -1 exposes a call that leaves its outputs unwritten, even where 0 is wanted.
        double W = -1, H = -1;
        StripPopupSizePx(C.W, C.H, W, H);
        EXPECT_DOUBLE_EQ(W, C.WantW) << C.W << "x" << C.H;
        EXPECT_DOUBLE_EQ(H, C.WantH) << C.W << "x" << C.H;
    }
}

} // namespace
