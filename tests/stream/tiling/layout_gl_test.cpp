// The tiling window's children and layout: a fresh window's tiles, titles and count control;
// the placements of every tile count on a 1000 x 600 px content area (the worked example),
// with the main output's control-row reserve; counts outside 0..8 clamped; a content area of
// a pixel or less without gaps and insets. Counts are set through the count control's signal, as
// the control itself reports a change; each layout is that of a drawn frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tiling_host.h"
#include "widgets/glcontextmenu.h"
#include "widgets/glspinbox.h"

namespace {

using tiling_test::TilingHost;

// Edges as fractions of the content area, y growing downwards. On 1000 x 600 px, 0.005 across is 5
// px, while the same 5 px down is 5 / 600 = 0.0083.
struct Rect
{
    double X1, Y1, X2, Y2;
};

// Being a void helper, a null child ends only this call: the edges are not read, and the calling
// test goes on with its next check.
void ExpectPlaced(const GLChildWindow* Child, Rect Want, const std::string& What)
{
    ASSERT_NE(Child, nullptr) << What;
    // The wanted values are rounded to four decimals, so they can be off by 0.00005; the tolerance
    // covers that and still catches a shift of a tenth of a pixel.
    constexpr double kTol = 1e-4;
    EXPECT_NEAR(Child->SX1, Want.X1, kTol) << What << " x1";
    EXPECT_NEAR(Child->SY1, Want.Y1, kTol) << What << " y1";
    EXPECT_NEAR(Child->SX2, Want.X2, kTol) << What << " x2";
    EXPECT_NEAR(Child->SY2, Want.Y2, kTol) << What << " y2";
}

class layout : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests may use Host.Window
    // without checking it.
    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    // Takes a double, as the signal does, so fractions and negative counts reach the window
    // unchanged. The draw must follow the emit, since the edges are read from a drawn frame.
    void SetCount(double Count)
    {
        Host.Window->GetPreviewCountSpin()->SignalValueChanged.emit(Count);
        Host.Draw("tiling_layout");
    }

    TilingHost Host;
};

} // namespace

TEST_F(layout, FreshWindowHasFiveTilesMainOutputAndCount)
{
    GLPreviewTilingWindow& W = *Host.Window;
    EXPECT_EQ(W.sTitleBarText, "Video Tiling");
    EXPECT_TRUE(W.bHasStatusBar);
    EXPECT_EQ(W.MinWidthPx, 720.0);
    EXPECT_EQ(W.MinHeightPx, 440.0);
    EXPECT_EQ(W.GetStatusText(),
              "Preview tiles show the 30s frame | click a preview pane to focus it in the main output");
    EXPECT_EQ(tiling_test::Titles(W),
              (std::vector<std::string>{"Preview A", "Preview B", "Preview C", "Preview D", "Preview E"}));
    for (int Index = 0; Index < 5; ++Index) {
        EXPECT_EQ(W.GetChild(100 + Index), W.GetPreviewPanes()[size_t(Index)]);
        EXPECT_TRUE(W.GetPreviewPanes()[size_t(Index)]->bStaticPreviewFrameEnabled);
        EXPECT_EQ(W.GetPreviewPanes()[size_t(Index)]->StaticPreviewFrameSec, 30.0);
    }
    // Tiles sit under keys from 100 in letter order, so with five of them 105 is the first free
    // key.
    EXPECT_EQ(W.GetChild(105), nullptr);
    ASSERT_NE(W.GetMainPane(), nullptr);
    EXPECT_EQ(W.GetChild(0), W.GetMainPane());
    EXPECT_EQ(W.GetMainPane()->Title, "Main Output");
    EXPECT_TRUE(W.GetMainPane()->bMainOutput);
    ASSERT_NE(W.GetPreviewCountSpin(), nullptr);
    EXPECT_EQ(W.GetChild(901), W.GetPreviewCountSpin());
    EXPECT_EQ(W.GetPreviewCountSpin()->sPrefix, "Tiles ");
    EXPECT_EQ(W.GetPreviewCountSpin()->Value, 5.0);
    EXPECT_EQ(W.GetChild(900), W.GetContextMenu());
    EXPECT_EQ(W.GetFocusedPreviewPane(), nullptr);

    // Four tiles in the top strip, the fifth in the right column.
    Host.Draw("tiling_fresh");
    for (int Index = 0; Index < 4; ++Index)
        EXPECT_LT(W.GetPreviewPanes()[size_t(Index)]->SY2, 0.2);
    EXPECT_GT(W.GetPreviewPanes()[4]->SY1, 0.2);
    EXPECT_GT(W.GetPreviewPanes()[4]->SX1, 0.75);
}

TEST_F(layout, WorkedExampleOfEveryCount)
{
    // 40 px high and 5 px from the right and bottom edges. The right column starts at 0.76, and
    // half of the 8 px gap moves the control's left edge to 0.764.
    constexpr Rect kSpin{0.764, 0.925, 0.995, 0.9917};
    constexpr Rect kMainFull{0.005, 0.2067, 0.995, 0.9917};
    constexpr Rect kMainBeside{0.005, 0.2067, 0.756, 0.9917};
    // The strip takes the top fifth, 120 px: it starts after a 5 px inset and ends 4 px short, at
    // 116 / 600 = 0.1933. The main output starts 4 px below the line, at 124 / 600 = 0.2067.
    constexpr double kStripY1 = 0.0083, kStripY2 = 0.1933;
    // Four tiles share 990 px less three 8 px gaps: 966 / 4 = 241.5 px, so tile A runs from 0.005
    // to 0.2465.
    const std::vector<Rect> kTopFour = {{0.005, kStripY1, 0.2465, kStripY2},
                                        {0.2545, kStripY1, 0.496, kStripY2},
                                        {0.504, kStripY1, 0.7455, kStripY2},
                                        {0.7535, kStripY1, 0.995, kStripY2}};
    struct Case
    {
        int Count;
        std::vector<Rect> Tiles;
        Rect Main;
        double ReservePx;
    };
    // Up to four tiles the main output runs beneath the count control and reserves its 231 px plus
    // an 8 px gap, 239. From five on it ends at 0.756, left of the column, and reserves nothing.
    // One or two tiles don't stretch: they are centred, in 330 px for one and 660 px for two, gap
    // included.
    std::vector<Case> Cases = {
        {0, {}, {0.005, 0.0083, 0.995, 0.9917}, 239.0},
        {1, {{0.335, kStripY1, 0.665, kStripY2}}, kMainFull, 239.0},
        {2, {{0.17, kStripY1, 0.496, kStripY2}, {0.504, kStripY1, 0.83, kStripY2}}, kMainFull, 239.0},
        {4, kTopFour, kMainFull, 239.0},
        {5, kTopFour, kMainBeside, 0.0},
        {8, kTopFour, kMainBeside, 0.0},
    };
    // Indexes 4 and 5 are the rows for counts 5 and 8, so a row inserted before them must shift
    // both. A lone column tile fills the height down to 0.9117, 8 px above the count control.
    Cases[4].Tiles.push_back({0.764, 0.2067, 0.995, 0.9117});
    for (const Rect& R : std::vector<Rect>{{0.764, 0.2067, 0.995, 0.3729},
                                           {0.764, 0.3862, 0.995, 0.5525},
                                           {0.764, 0.5658, 0.995, 0.7321},
                                           {0.764, 0.7454, 0.995, 0.9117}})
        Cases[5].Tiles.push_back(R);

    // The cases share one window, which starts with five tiles. Setting the current count again
    // writes no status, so neighbouring rows need different counts and the first can't be 5.
    for (const Case& C : Cases) {
        SCOPED_TRACE("count " + std::to_string(C.Count));
        SetCount(C.Count);
        GLPreviewTilingWindow& W = *Host.Window;
        ASSERT_EQ(W.GetPreviewPanes().size(), C.Tiles.size());
        EXPECT_EQ(W.PreviewPaneCount, C.Count);
        for (size_t Index = 0; Index < C.Tiles.size(); ++Index)
            ExpectPlaced(W.GetPreviewPanes()[Index], C.Tiles[Index], "tile " + std::string(1, char('A' + Index)));
        ExpectPlaced(W.GetMainPane(), C.Main, "main output");
        ExpectPlaced(W.GetPreviewCountSpin(), kSpin, "count control");
        EXPECT_NEAR(W.GetMainPane()->ControlsRightReservePx, C.ReservePx, 1e-6);
        EXPECT_TRUE(W.GetPreviewCountSpin()->bVisible);
        // The test only emits the signal and never sets Value, so a match means the window wrote
        // the count back to the control.
        EXPECT_EQ(W.GetPreviewCountSpin()->Value, double(C.Count));
        EXPECT_EQ(W.GetStatusText(), "Preview tile count: " + std::to_string(C.Count));
    }
}

TEST_F(layout, CountsOutsideTheRangeAreClamped)
{
    struct Case
    {
        double Asked;
        int Got;
    };
    // Fractions are rounded, 2.5 up to 3 and -0.4 to 0; 12 and -3 stop at the limits.
    for (const Case C : {Case{12, 8}, Case{-3, 0}, Case{2.5, 3}, Case{-0.4, 0}}) {
        SCOPED_TRACE(C.Asked);
        SetCount(C.Asked);
        EXPECT_EQ(Host.Window->PreviewPaneCount, C.Got);
        EXPECT_EQ(Host.Window->GetPreviewPanes().size(), size_t(C.Got));
        // Looks at the keys of all eight possible tiles, so one left over from a larger count
        // shows: after 3, keys 100 to 102 are taken and 103 to 107 empty.
        for (int Key = 100; Key < 108; ++Key)
            EXPECT_EQ(Host.Window->GetChild(Key) != nullptr, Key - 100 < C.Got) << Key;
    }
}

TEST_F(layout, OnePixelContentHasNoGapsOrInsets)
{
    // A pixel high or less (half of one here, safe from rounding): no vertical gap, inset or
    // control height; the horizontal ones stay.
    Host.SetContentSize(1000, 0.5);
    SetCount(4);
    GLPreviewTilingWindow& W = *Host.Window;
    // Across, tile A is where the 1000 px example has it; down, the strip is exactly its fifth, 0
    // to 0.2.
    ExpectPlaced(W.GetPreviewPanes()[0], {0.005, 0.0, 0.2465, 0.2}, "tile A");
    ExpectPlaced(W.GetMainPane(), {0.005, 0.2, 0.995, 1.0}, "main output");
    // With no height the control shrinks to a line on the bottom edge, both y values being 1.
    ExpectPlaced(W.GetPreviewCountSpin(), {0.764, 1.0, 0.995, 1.0}, "count control");

    // As narrow too: the strip is split without gaps, and nothing is reserved.
    Host.SetContentSize(0.5, 0.5);
    // The count stays at four, so only a new frame is needed to lay the tiles out for the new
    // size.
    Host.Draw("tiling_layout_one_pixel");
    for (int Index = 0; Index < 4; ++Index)
        ExpectPlaced(W.GetPreviewPanes()[size_t(Index)], {0.25 * Index, 0.0, 0.25 * (Index + 1), 0.2},
                     "tile " + std::to_string(Index));
    // Without the half gap and the inset, the column is its bare share of the width, from 0.76 to
    // 1.
    ExpectPlaced(W.GetPreviewCountSpin(), {0.76, 1.0, 1.0, 1.0}, "count control");
    EXPECT_EQ(W.GetMainPane()->ControlsRightReservePx, 0.0);
}
