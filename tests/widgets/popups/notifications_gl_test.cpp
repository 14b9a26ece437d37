// GLNotificationCenter: the entry limit and its change signals, rows sharing the height with
// the 4-px gap, clicks (read entries, right clicks), Clear and the empty-list text.
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "widget_fixture.h"
#include "widgets/glnotificationcenter.h"
#include "widgets/gltoast.h"
#include "widgets/glwidget_draw.h"

namespace {

using widgets_test::RendCall;
using NC = GLNotificationCenter;

class notifications : public widgets_test::WidgetFixture
{
protected:
    NC* Make()
    {
        auto* N = Add<NC>(1, 0, 0, 1, 1);
        // Both handlers write to the same list, so a test can check the order between the two
        // signals and not just their counts.
        N->SignalEntryClicked.connect([this](int Index) { Signals.push_back("clicked " + std::to_string(Index)); });
        N->SignalEntriesChanged.connect([this] { Signals.push_back("changed"); });
        // 500 x 250 px: padding 0.012 across and 0.024 down, the gap 0.016.
        DrawAt(*N, -0.5, 0.5, 0.5, -0.5);
        return N;
    }
    std::vector<std::string> Signals;
};

TEST_F(notifications, LimitAndChangeSignals)
{
    NC* N = Make();
    EXPECT_EQ(N->GetStatePersistenceFlags(), 0u);
    for (int i = 0; i < 7; ++i)
        N->AddEntry(NC::LevelInfo, "t" + std::to_string(i), "m");
    ASSERT_EQ(N->GetEntries().size(), 6u);
    // The seventh add pushes out the oldest entry, t0, so the list runs from t1 to t6.
    EXPECT_EQ(N->GetEntries().front().Title, "t1");
    EXPECT_TRUE(N->GetEntries().back().bUnread);
    // An add that also pushes an entry out still emits one signal: seven adds, seven strings.
    EXPECT_EQ(Signals, std::vector<std::string>(7, "changed"));

    Signals.clear();
    N->Clear();
    EXPECT_EQ(Signals, std::vector<std::string>{"changed"});
    N->Clear();
    EXPECT_EQ(Signals.size(), 1u) << "clearing an empty list emits nothing";
    N->MaxEntries = -2; // counts as 1
    N->AddEntry(NC::LevelError, "a", "");
    N->AddEntry(NC::LevelError, "b", "");
    ASSERT_EQ(N->GetEntries().size(), 1u);
    EXPECT_EQ(N->GetEntries()[0].Title, "b");
}

TEST_F(notifications, RowsShareTheHeight)
{
    NC* N = Make();
    N->AddEntry(NC::LevelSuccess, "one", "");
    DrawAt(*N, -0.5, 0.5, 0.5, -0.5);
    GLColor Accent, Fill;
    // The palette's colours serve as keys: CallsIn picks out the row fills and stripes by them.
    NotificationPalette(GLToast::LevelSuccess, Accent, Fill);
    auto Rows = CallsIn("drawRect", Fill);
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].Args, (std::vector<float>{-0.488f, 0.476f, 0.488f, -0.476f})) << "fills the padded panel";
    const auto Stripe = CallsIn("drawRect", Accent);
    ASSERT_EQ(Stripe.size(), 1u);
    EXPECT_NEAR(Stripe[0].Args[2] - Stripe[0].Args[0], 0.01, 1e-6);

    N->AddEntry(NC::LevelSuccess, "two", "");
    DrawAt(*N, -0.5, 0.5, 0.5, -0.5, 0.1, 0.0);
    Rows = CallsIn("drawRect", Fill);
    ASSERT_EQ(Rows.size(), 2u);
    // Two rows share 0.952 less one gap, 0.468 each: row 0 runs from 0.476 to 0.008, row 1 from
    // -0.008 to -0.476.
    const double RowH = (0.952 - 0.016) / 2;
    EXPECT_NEAR(Rows[0].Args[1], 0.476, 1e-6);
    EXPECT_NEAR(Rows[0].Args[3], 0.476 - RowH, 1e-6);
    EXPECT_NEAR(Rows[1].Args[1], 0.476 - RowH - 0.016, 1e-6) << "4-pixel gap";
    EXPECT_NEAR(Rows[1].Args[3], -0.476, 1e-6);
    EXPECT_NEAR(Rows[0].Args[0], -0.388, 1e-6) << "shifted by the delta";
    // Two text calls for two entries: the empty messages add none.
    EXPECT_EQ(TextCalls(*N->pTextColor).size(), 2u);
    EXPECT_EQ(CallsIn("drawPolyline", *N->pBorderColor).size(), 1u);

    // Hover brightens the row and the focus colour outlines the panel.
    Pointer.X3D = 0.0, Pointer.Y3D = 0.3;
    // y 0.3 lies in row 0, which ends at 0.008.
    N->MouseProcessing();
    EXPECT_EQ(N->GetHoveredIndex(), 0);
    N->bHasMouseOver = true;
    DrawAt(*N, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(CallsIn("drawRect", GLWidgetDraw::Brighten(Fill, 0.06f)).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", GLTheme::FocusBorderColor()).size(), 1u);
    N->EventMouseOut();
    EXPECT_EQ(N->GetHoveredIndex(), -1);
}

TEST_F(notifications, Clicks)
{
    NC* N = Make();
    N->AddEntry(NC::LevelWarning, "a", "");
    N->AddEntry(NC::LevelWarning, "b", "");
    Signals.clear();
    // y -0.3 lies in row 1, entry b. Nothing is redrawn after the adds, so the hit test has to use
    // the current entries.
    N->EventMouseClick(2, 0.0, -0.3);
    N->EventMouseClick(1, 0.0, -0.3);
    EXPECT_TRUE(Signals.empty()) << "right and middle clicks do nothing";
    EXPECT_TRUE(N->GetEntries()[1].bUnread);
    N->EventMouseClick(0, 0.0, -0.3);
    EXPECT_FALSE(N->GetEntries()[1].bUnread);
    EXPECT_TRUE(N->GetEntries()[0].bUnread);
    N->EventMouseClick(0, 0.0, -0.3);
    EXPECT_EQ(Signals, (std::vector<std::string>{"clicked 1", "changed", "clicked 1", "changed"}))
        << "an already read entry still reports";
    // In the gap and the padding: nothing.
    N->EventMouseClick(0, 0.0, 0.0);
    // x 0.495 is past the rows' right edge at 0.488; the click before it fell in the gap between
    // 0.008 and -0.008.
    N->EventMouseClick(0, 0.495, 0.3);
    EXPECT_EQ(Signals.size(), 4u);
    // The index follows push-outs.
    N->MaxEntries = 2;
    // The third entry pushes out a, so b moves from index 1 to 0 and c takes index 1.
    N->AddEntry(NC::LevelInfo, "c", "");
    Signals.clear();
    N->EventMouseClick(0, 0.0, 0.3);
    EXPECT_EQ(Signals.front(), "clicked 0");
    EXPECT_FALSE(N->GetEntries()[0].bUnread) << "b, read before, is now on top";
}

TEST_F(notifications, EmptyListText)
{
    NC* N = Make();
    DrawAt(*N, -0.5, 0.5, 0.5, -0.5);
    const auto Empty = TextCalls(*N->pMutedTextColor);
    ASSERT_EQ(Empty.size(), 1u);
    // One quad per character, spaces included: 24 in all.
    EXPECT_EQ(Empty[0].Quads.size(), std::string("No notifications queued.").size());
    // Background, text, then the outline, in the caller's group (the text takes its own).
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "beginFrame", "drawTexturedQuads",
                                                      "endFrame", "drawPolyline", "endFrame"}));
    N->bVisible = false;
    DrawAt(*N, -0.4, 0.4, 0.4, -0.4);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
    // A hidden widget still records its placement: -0.4 replaces the -0.5 of the earlier draws.
    EXPECT_EQ(N->LX1, -0.4);
}

} // namespace
