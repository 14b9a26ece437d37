// The DebugDraw contract and its overlay: what each submission counts as, lifetimes on a
// stepped clock, scopes, categories, Clear, the contract without an overlay, and the drop
// rules for bad points and endless submitters. Render runs on a headless context.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_draw.h"
#include "debugdraw_test_access.h"
#include "gl_fixture.h"
#include "text/glcolor.h"

namespace {

using debugdraw_test::FakeClock;
using debugdraw_test::Installed;
using OvAccess = DebugDrawOverlayTestAccess;

const GLColor kOvWhite(1, 1, 1, 1);

// Expected figures, written as positional braces in every table below, so the order of the fields
// matters: swapping two would silently change what the rows mean. Lines and Texts are totals, so
// each row has Lines equal to FrameLines plus TimedLines, and the same holds for the texts.
struct OvCounts
{
    size_t Lines, Texts, FrameLines, FrameTexts, TimedLines, TimedTexts;
};

// EXPECT rather than ASSERT, so one wrong figure still lets the other five be reported; What names
// the case in the output.
void ExpectCounts(const DebugDraw::Stats& S, const OvCounts& Want, const std::string& What)
{
    EXPECT_EQ(S.LineCount, Want.Lines) << What;
    EXPECT_EQ(S.TextCount, Want.Texts) << What;
    EXPECT_EQ(S.OneFrameLineCount, Want.FrameLines) << What;
    EXPECT_EQ(S.OneFrameTextCount, Want.FrameTexts) << What;
    EXPECT_EQ(S.TimedLineCount, Want.TimedLines) << What;
    EXPECT_EQ(S.TimedTextCount, Want.TimedTexts) << What;
}

class overlay : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
    }

    // The overlays are locals of the test bodies, so each is destroyed before this context is.
    tarvik_test::HeadlessGL GL{3, 3, 32, 32};
    // Starts at 1000 for every test and moves only through Advance, so no timed item expires by
    // itself during a slow run.
    FakeClock Clock;
};

TEST_F(overlay, SubmissionsCountAsTheirSegmentsAndTexts)
{
    const Vec3D O{0, 0, 0}, X{1, 0, 0};
    const std::vector<Vec3D> Four{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        const char* Name;
        std::function<void()> Submit;
        OvCounts Want;
    };
    // In the short Circle form the fourth argument is the lifetime; in the long form it is the
    // segment count and the lifetime follows. A sphere is 72 lines, three times the 24 of a
    // default circle, and a path of n points is n - 1 lines. In the demo row 24, 72 and 12 match
    // the circle, sphere and box rows, and its lifetime of 5 puts all 121 lines and the text among
    // the timed items.
    const Case Cases[] = {
        {"line", [&] { DebugDraw::Line(O, X, kOvWhite, 0, false); }, {1, 0, 1, 0, 0, 0}},
        {"timed line", [&] { DebugDraw::Line(O, X, kOvWhite, 2, false); }, {1, 0, 0, 0, 1, 0}},
        {"arrow", [&] { DebugDraw::Arrow(O, X, kOvWhite, 0, true); }, {3, 0, 3, 0, 0, 0}},
        {"cross", [&] { DebugDraw::Cross(O, 4, kOvWhite, 1, false); }, {3, 0, 0, 0, 3, 0}},
        {"circle, global segments", [&] { DebugDraw::Circle(O, 5, kOvWhite, 0, false); }, {24, 0, 24, 0, 0, 0}},
        {"circle of 8", [&] { DebugDraw::Circle(O, 5, kOvWhite, 8, 0, false, DebugDraw::Terrain); }, {8, 0, 8, 0, 0, 0}},
        {"circle of 1 is a triangle", [&] { DebugDraw::Circle(O, 5, kOvWhite, 1, 0, false, DebugDraw::AI); },
         {3, 0, 3, 0, 0, 0}},
        {"sphere", [&] { DebugDraw::Sphere(O, 2, kOvWhite, 3, false); }, {72, 0, 0, 0, 72, 0}},
        {"box", [&] { DebugDraw::Box(O, {1, 2, 3}, kOvWhite, 0, false, DebugDraw::Selection); }, {12, 0, 12, 0, 0, 0}},
        {"path", [&] { DebugDraw::Path(Four, kOvWhite, 0, true, DebugDraw::Pathfinding); }, {3, 0, 3, 0, 0, 0}},
        {"path of one point", [&] { DebugDraw::Path({O}, kOvWhite, 0, true, DebugDraw::Pathfinding); },
         {0, 0, 0, 0, 0, 0}},
        {"wide path", [&] { DebugDraw::PathWidth(Four, kOvWhite, 3.5f, 9, false); }, {3, 0, 0, 0, 3, 0}},
        {"text", [&] { DebugDraw::Text(O, "here", kOvWhite, 0, false); }, {0, 1, 0, 1, 0, 0}},
        {"timed text", [&] { DebugDraw::Text(O, "here", kOvWhite, 5, false, DebugDraw::Aircraft); },
         {0, 1, 0, 0, 0, 1}},
        {"demo", [&] { DebugDraw::SubmitDemo(O, 12, 5); }, {9 + 24 + 72 + 12 + 4, 1, 0, 0, 9 + 24 + 72 + 12 + 4, 1}},
    };
    for (const Case& C : Cases) {
        // A new overlay for each row, so counts begin at zero and no row sees what an earlier one
        // submitted.
        Installed Inst;
        C.Submit();
        // Read before any Render, since a render would drop the one-frame items being counted.
        const DebugDraw::Stats S = DebugDraw::GetStats();
        ExpectCounts(S, C.Want, C.Name);
        EXPECT_EQ(S.ChannelCount, 9u) << C.Name;
        EXPECT_EQ(S.DisabledChannelCount, 0u) << C.Name;
    }
}

// Lifetimes are in seconds and ticks in milliseconds. Submitted at tick 1000, the text of 0.5 s
// expires at 1500 and the line of 2 s at 3000. Each is checked one tick before its end and exactly
// on it, which pins the rule that an item is already gone when the clock reaches its expiry.
TEST_F(overlay, OneFrameItemsLastOneRenderAndTimedOnesTheirLifetime)
{
    Installed Inst;
    DebugDraw::Line({0, 0, 0}, {1, 1, 1}, kOvWhite, 0, false);
    DebugDraw::Text({0, 0, 0}, "now", kOvWhite, 0, false);
    DebugDraw::Line({0, 0, 0}, {1, 1, 1}, kOvWhite, 2.0f, false);
    DebugDraw::Text({0, 0, 0}, "later", kOvWhite, 0.5f, false);
    ExpectCounts(DebugDraw::GetStats(), {2, 2, 1, 1, 1, 1}, "submitted");
    DebugDraw::Render(true);
    ExpectCounts(DebugDraw::GetStats(), {1, 1, 0, 0, 1, 1}, "after one render");
    Clock.Advance(499);
    // The effects pass, given as false, must not cut a timed item's life short either.
    DebugDraw::Render(false);
    ExpectCounts(DebugDraw::GetStats(), {1, 1, 0, 0, 1, 1}, "text 1 ms before expiry");
    Clock.Advance(1);
    // No Render has run since the clock moved, so GetStats itself has to leave expired items out.
    ExpectCounts(DebugDraw::GetStats(), {1, 0, 0, 0, 1, 0}, "text at expiry, before a render");
    // 1500 + 1499 = 2999, the last tick on which the line is alive.
    Clock.Advance(1499);
    DebugDraw::Render(true);
    ExpectCounts(DebugDraw::GetStats(), {1, 0, 0, 0, 1, 0}, "line 1 ms before expiry");
    Clock.Advance(1);
    DebugDraw::Render(true);
    ExpectCounts(DebugDraw::GetStats(), {0, 0, 0, 0, 0, 0}, "line at expiry");
    // A disabled overlay still lets one-frame items go, so they cannot pile up.
    DebugDraw::SetEnabled(false);
    DebugDraw::Line({0, 0, 0}, {1, 1, 1}, kOvWhite, 0, false);
    DebugDraw::Render(true);
    ExpectCounts(DebugDraw::GetStats(), {0, 0, 0, 0, 0, 0}, "disabled");
}

TEST_F(overlay, ScopesNestAndRestoreAndExplicitCategoriesWin)
{
    Installed Inst;
    const Vec3D O{0, 0, 0}, X{1, 0, 0};
    EXPECT_EQ(DebugDraw::ScopeCategory(), DebugDraw::General);
    DebugDraw::Line(O, X, kOvWhite, 0, false); // 0: General
    {
        // The scope needs a name: an unnamed temporary would end at the semicolon and the line
        // below would fall back to General.
        const DebugDraw::Scope Outer(DebugDraw::Terrain);
        DebugDraw::Line(O, X, kOvWhite, 0, false); // 1: Terrain
        {
            const DebugDraw::Scope Inner(DebugDraw::Aircraft);
            DebugDraw::Line(O, X, kOvWhite, 0, false);                       // 2: Aircraft
            DebugDraw::Cross(O, 1, kOvWhite, 0, false, DebugDraw::Selection); // 3..5: Selection
            DebugDraw::Text(O, "t", kOvWhite, 0, false);                       // text 0: Aircraft
        }
        // Inner has ended here, and it must give back the category it found, Terrain, not the
        // default.
        DebugDraw::Line(O, X, kOvWhite, 0, false); // 6: Terrain again
    }
    DebugDraw::Line(O, X, kOvWhite, 0, false); // 7: General again
    // One entry per stored segment, not per call: the cross takes three places, so the line after
    // it has index 6.
    const unsigned Want[] = {DebugDraw::General, DebugDraw::Terrain,  DebugDraw::Aircraft, DebugDraw::Selection,
                             DebugDraw::Selection, DebugDraw::Selection, DebugDraw::Terrain, DebugDraw::General};
    for (size_t i = 0; i < std::size(Want); ++i)
        EXPECT_EQ(OvAccess::FrameLineCategory(Inst.Overlay, i), Want[i]) << "line " << i;
    // Texts are stored apart from lines, so this one has index 0 although six lines were submitted
    // before it.
    EXPECT_EQ(OvAccess::FrameTextCategory(Inst.Overlay, 0), unsigned(DebugDraw::Aircraft));
}

TEST_F(overlay, SettingsCategoriesAndClear)
{
    Installed Inst;
    EXPECT_TRUE(DebugDraw::IsEnabled());
    DebugDraw::SetCategoryEnabled(DebugDraw::Terrain, false);
    DebugDraw::SetCategoryEnabled(DebugDraw::AI, false);
    EXPECT_FALSE(DebugDraw::IsCategoryEnabled(DebugDraw::Terrain));
    EXPECT_TRUE(DebugDraw::IsCategoryEnabled(DebugDraw::General));
    EXPECT_EQ(DebugDraw::GetStats().DisabledChannelCount, 2u);
    DebugDraw::SetCategoryEnabled(DebugDraw::AI, true);
    EXPECT_EQ(DebugDraw::GetStats().DisabledChannelCount, 1u);

    struct Segments
    {
        int Set, Want;
    };
    // Out-of-range values are clamped, not refused: 2 and -5 both become 3, the fewest sides a
    // closed shape can have, and 100000 becomes the maximum.
    for (const Segments& C : {Segments{40, 40}, {2, 3}, {-5, 3}, {100000, DebugDrawOverlay::kMaxCircleSegments}}) {
        DebugDraw::SetCircleSegments(C.Set);
        EXPECT_EQ(DebugDraw::GetCircleSegments(), C.Want) << C.Set;
    }
    DebugDraw::SetLineWidth(2.5f);
    // Unlike the segment count, a bad width is ignored: NaN and -1 both leave the earlier 2.5 in
    // place.
    DebugDraw::SetLineWidth(std::nanf(""));
    DebugDraw::SetLineWidth(-1.0f);
    EXPECT_EQ(DebugDraw::GetLineWidth(), 2.5f);

    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, kOvWhite, 0, false);
    DebugDraw::Box({0, 0, 0}, {1, 1, 1}, kOvWhite, 10, false, DebugDraw::Terrain);
    DebugDraw::Text({0, 0, 0}, "x", kOvWhite, 10, false);
    // Has to empty one-frame and timed items alike, without waiting for a render or for the 10
    // seconds to run out.
    DebugDraw::Clear();
    ExpectCounts(DebugDraw::GetStats(), {0, 0, 0, 0, 0, 0}, "cleared");
}

TEST_F(overlay, WithoutAnOverlayTheContractDoesNothing)
{
    // Depends on every earlier Installed having uninstalled its overlay; with one left over, the
    // calls below would reach it and the test would prove nothing.
    ASSERT_EQ(DebugDraw::Installed(), nullptr);
    DebugDraw::SetEnabled(true);
    DebugDraw::SetCategoryEnabled(DebugDraw::General, true);
    // The setters must not be remembered anywhere: the getters below report the defaults, not 7
    // and 77.
    DebugDraw::SetLineWidth(7);
    DebugDraw::SetCircleSegments(77);
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, kOvWhite, 0, false);
    DebugDraw::SubmitDemo({0, 0, 0}, 12, 5);
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    DebugDraw::SetCamera(Identity, Identity, 0, 0, 32, 32);
    DebugDraw::Render(true);
    DebugDraw::Clear();
    EXPECT_FALSE(DebugDraw::IsEnabled());
    EXPECT_FALSE(DebugDraw::IsCategoryEnabled(DebugDraw::General));
    EXPECT_EQ(DebugDraw::GetLineWidth(), DebugDraw::kDefaultLineWidth);
    EXPECT_EQ(DebugDraw::GetCircleSegments(), DebugDraw::kDefaultCircleSegments);
    ExpectCounts(DebugDraw::GetStats(), {0, 0, 0, 0, 0, 0}, "nothing installed");
    EXPECT_EQ(DebugDraw::GetStats().ChannelCount, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(overlay, NonFinitePointsAreDroppedAtSubmission)
{
    Installed Inst;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    const Vec3D O{0, 0, 0};
    DebugDraw::Line({NaN, 0, 0}, {1, 0, 0}, kOvWhite, 0, false);
    DebugDraw::Line(O, {0, Inf, 0}, kOvWhite, 5, false);
    // Finite as a double, infinite as the float the GPU would get.
    DebugDraw::Line(O, {0, 0, 1e300}, kOvWhite, 5, false);
    DebugDraw::Arrow(O, {NaN, NaN, NaN}, kOvWhite, 0, false);
    // The centre is finite here; the bad size alone makes the ends of the arms bad, as the
    // infinite radius does for the sphere below.
    DebugDraw::Cross(O, NaN, kOvWhite, 0, false);
    DebugDraw::Circle({0, Inf, 0}, 3, kOvWhite, 0, false);
    DebugDraw::Sphere(O, Inf, kOvWhite, 0, false);
    DebugDraw::Box(O, {1, NaN, 1}, kOvWhite, 0, false, DebugDraw::General);
    DebugDraw::Text({-Inf, 0, 0}, "lost", kOvWhite, 0, false);
    // A single zero check covers all nine submissions, and it also means the counts below start
    // from nothing.
    ExpectCounts(DebugDraw::GetStats(), {0, 0, 0, 0, 0, 0}, "every shape with a bad point");
    // A path loses only the segments that touch its bad point.
    DebugDraw::Path({{0, 0, 0}, {1, 0, 0}, {NaN, 0, 0}, {2, 0, 0}, {3, 0, 0}}, kOvWhite, 0, false, DebugDraw::General);
    // Five points make four segments. The two that touch the NaN point go, leaving 0 to 1 and 2 to
    // 3; the gap is not bridged by a line from 1 to 2.
    ExpectCounts(DebugDraw::GetStats(), {2, 0, 2, 0, 0, 0}, "path");
    // A NaN lifetime is a one-frame item, a huge one is still timed.
    DebugDraw::Line(O, {1, 0, 0}, kOvWhite, std::nanf(""), false);
    DebugDraw::Line(O, {1, 0, 0}, kOvWhite, std::numeric_limits<float>::infinity(), false);
    // The two path lines are still there, as nothing was rendered: 2 + 1 one-frame lines and 1
    // timed line make 4.
    ExpectCounts(DebugDraw::GetStats(), {4, 0, 3, 0, 1, 0}, "lifetimes");
}

TEST_F(overlay, LiveItemsAreCappedAndTheOldestGoFirst)
{
    Installed Inst;
    const size_t Cap = DebugDrawOverlay::kMaxItems;
    // How far each kind is pushed past its cap, and therefore also the x of the oldest timed line
    // that survives.
    const size_t Extra = 4464;
    for (size_t i = 0; i < Cap + Extra; ++i) {
        // The loop index is stored as x, so a surviving line tells which submission it came from.
        // The clock stands still, so only the cap can remove the 60 second items.
        DebugDraw::Line({double(i), 0, 0}, {double(i), 1, 0}, kOvWhite, 60, false);
        DebugDraw::Text({double(i), 0, 0}, "t", kOvWhite, 60, false);
        DebugDraw::Line({double(i), 0, 0}, {double(i), 1, 0}, kOvWhite, 0, false);
    }
    // The cap applies to each kind separately: timed lines, timed texts and one-frame lines are
    // all full at once, hence 2 * Cap lines in total.
    ExpectCounts(DebugDraw::GetStats(), {2 * Cap, Cap, Cap, 0, Cap, Cap}, "capped");
    // Submissions 0 to 4463 were dropped, so index 0 holds x = 4464 and the last index holds the
    // newest submission, still in order.
    EXPECT_EQ(OvAccess::TimedLineStartX(Inst.Overlay, 0), float(Extra));
    EXPECT_EQ(OvAccess::TimedLineStartX(Inst.Overlay, Cap - 1), float(Cap + Extra - 1));
}

} // namespace
