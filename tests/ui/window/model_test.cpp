// The window model: setters and their events, opacity, geometry with ordering and minimum
// sizes, border auto-hide, metrics, derived rectangles, status fields and the "|" split.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "window_env.h"

namespace {

using window_test::WindowTest;

// Exercises the window model without drawing: a setter call or a direct field write goes in, and
// stored state, derived metrics and the event log come out. Setters report through events while
// direct writes do not, so tests use such writes to prepare a state quietly. Expected numbers
// assume a 1000 by 500 pixel drawable, where one pixel is 0.002 across and 0.004 in height.
// TakeEventNames empties the log as it returns the names, so event details are checked before it.
// Counted logs its Init and Destroy calls to show the order in which children are replaced and
// released.
class Counted : public GLChildWindow
{
public:
    explicit Counted(std::vector<std::string>* Out, std::string Name) : Log(Out), Tag(std::move(Name)) {}
    bool Init() override
    {
        Log->push_back(Tag + ".Init");
        return GLChildWindow::Init();
    }
    void Destroy() override
    {
        Log->push_back(Tag + ".Destroy");
        GLChildWindow::Destroy();
    }
    // Borrowed: the vector has to outlive the child, because Destroy still writes to it.
    std::vector<std::string>* Log;
    std::string Tag;
};

class model : public WindowTest
{
protected:
    // The rectangle is 500 by 250 pixels, above the minimum of 180 by 120, so size enforcement
    // leaves it alone. Clearing the log drops whatever creation sent.
    GLWindow& MakeWindow(std::uint64_t Id = 7)
    {
        GLWindow* W = App.EmplaceWindow<GLWindow>(Id);
        W->X1 = -0.5, W->Y1 = 0.5, W->X2 = 0.5, W->Y2 = -0.5;
        Events.clear();
        return *W;
    }
};

TEST_F(model, InitBuildsPaletteTitleAndIdWithoutATitleEvent)
{
    GLWindow& W = MakeWindow(7);
    EXPECT_EQ(W.sTitleBarText, "WindowID = 7");
    EXPECT_EQ(W.IDString, "7:");
    ASSERT_NE(W.pColor, nullptr);
    EXPECT_FLOAT_EQ(W.pColor->G, 0.75f);
    ASSERT_NE(W.pStatusBarColor, nullptr);
    EXPECT_FLOAT_EQ(W.pStatusBarColor->Alpha, 0.95f);
    EXPECT_EQ(W.pControlsColor, nullptr);
    for (const WindowEvent& Event : Events)
        EXPECT_NE(Event.Type, WindowEventType::TitleChanged);
}

TEST_F(model, EmplaceChildReplacesAndDestroyReleasesEverything)
{
    std::vector<std::string> Log;
    GLWindow& W = MakeWindow();
    Counted* First = W.EmplaceChild<Counted>(3, &Log, "a");
    EXPECT_EQ(First->pParentGLWindow, &W);
    // The id string extends the parent's "7:" with 0, not with the key 3 passed above.
    EXPECT_EQ(First->IDString, "7:0:");
    W.EmplaceChild<Counted>(3, &Log, "b");
    // The old child is destroyed before its replacement is initialised, so their live periods do
    // not overlap.
    EXPECT_EQ(Log, (std::vector<std::string>{"a.Init", "a.Destroy", "b.Init"}));
    EXPECT_EQ(W.GLChildWindowMap.size(), 1u);
    EXPECT_EQ(W.GetChild(4), nullptr);
    // This releases child b while Log is still in scope; b holds a pointer to that vector.
    W.Destroy();
    EXPECT_EQ(Log.back(), "b.Destroy");
    EXPECT_TRUE(W.GLChildWindowMap.empty());
    EXPECT_EQ(W.pColor, nullptr);
    EXPECT_EQ(W.pBorderColorFocussed, nullptr);
}

// One row of the setter table. Change runs twice on the same window: the first run must send
// Expected with bOld and bNew as its values, the second must send nothing.
struct SetterCase
{
    const char* Name;
    std::function<void(GLWindow&)> Change;
    std::vector<std::string> Expected;
    bool bOld, bNew;
};

TEST_F(model, EachSetterEmitsOnceOnARealChangeAndNeverWhenEqual)
{
    const std::vector<SetterCase> Cases = {
        {"hide", [](GLWindow& W) { W.SetVisible(false); }, {"Hidden"}, true, false},
        {"deactivate", [](GLWindow& W) { W.SetActive(false); }, {"Deactivated"}, true, false},
        {"iconify", [](GLWindow& W) { W.SetIconified(true); }, {"Minimized"}, false, true},
        {"sticky", [](GLWindow& W) { W.SetSticky(true); }, {"StateChanged"}, false, true},
        {"on top", [](GLWindow& W) { W.SetAlwaysOnTop(true); }, {"AlwaysOnTopChanged"}, false, true},
    };
    for (const SetterCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        GLWindow& W = MakeWindow();
        Case.Change(W);
        ASSERT_EQ(Events.size(), 1u);
        EXPECT_EQ(Events[0].WindowID, 7u);
        EXPECT_EQ(Events[0].OldValue, Case.bOld);
        EXPECT_EQ(Events[0].NewValue, Case.bNew);
        EXPECT_EQ(Events[0].OldWorkspace, -1);
        EXPECT_EQ(TakeEventNames(), Case.Expected);
        Case.Change(W);
        EXPECT_TRUE(Events.empty());
    }

    // Round trips send a different name for each direction. Leaving the iconified state is called
    // Restored, the same name that ends a maximize.
    GLWindow& W = MakeWindow();
    W.SetVisible(false);
    W.SetVisible(true);
    W.SetIconified(true);
    W.SetIconified(false);
    W.SetActive(false);
    W.SetActive(true);
    EXPECT_EQ(TakeEventNames(),
              (std::vector<std::string>{"Hidden", "Shown", "Minimized", "Restored", "Deactivated", "Activated"}));

    W.SetTitle("Files");
    W.SetTitle("Files");
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Type, WindowEventType::TitleChanged);
    EXPECT_EQ(Events[0].OldTitle, "WindowID = 7");
    EXPECT_EQ(Events[0].NewTitle, "Files");
}

TEST_F(model, OpacityIsClampedReportsTheHalfCrossingAndIgnoresTinyChanges)
{
    GLWindow& W = MakeWindow();
    // 0.1 is raised to the floor of 0.2, and the alpha of pColor follows the clamped value, not
    // the requested one.
    W.SetWindowOpacity(0.1f);
    EXPECT_FLOAT_EQ(W.WindowOpacity, 0.2f);
    EXPECT_FLOAT_EQ(W.pColor->Alpha, 0.2f);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Type, WindowEventType::OpacityChanged);
    // For opacity the flags tell whether the old and new values lie above one half; they do not
    // hold the opacity itself. Here 0.2 gives false.
    EXPECT_TRUE(Events[0].OldValue);
    EXPECT_FALSE(Events[0].NewValue);
    Events.clear();

    W.SetWindowOpacity(0.4f);
    Events.clear();
    W.SetWindowOpacity(0.6f);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_FALSE(Events[0].OldValue);
    EXPECT_TRUE(Events[0].NewValue);
    Events.clear();

    // A step of 0.00005 is too small to count, so neither event nor value gets through.
    // EXPECT_FLOAT_EQ tolerates about 2.4e-7 here, so it would notice a stored 0.60005.
    W.SetWindowOpacity(0.60005f);
    EXPECT_TRUE(Events.empty());
    EXPECT_FLOAT_EQ(W.WindowOpacity, 0.6f);

    // Ordered comparisons with NaN are false, so a plain range check can let it through. It must
    // end as fully opaque.
    W.SetWindowOpacity(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(W.WindowOpacity, 1.0f);
}

TEST_F(model, GeometryIsOrderedAndWidenedToTheMinimumAroundItsCentre)
{
    GLWindow& W = MakeWindow();
    // Swapped corners, 50 px wide on a 1000 px drawable: 180 px around x = 0.2.
    W.SetGeometry(0.225, -0.4, 0.175, 0.4);
    // The minimum of 180 pixels is 0.36, half of it on either side of the centre. The height of
    // 0.8 exceeds its minimum of 0.48, so Y1 and Y2 are just swapped.
    EXPECT_NEAR(W.X1, 0.2 - 0.18, 1e-12);
    EXPECT_NEAR(W.X2, 0.2 + 0.18, 1e-12);
    EXPECT_DOUBLE_EQ(W.Y1, 0.4);
    EXPECT_DOUBLE_EQ(W.Y2, -0.4);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Moved", "GeometryChanged"}));

    // Height: 120 px of 500 around the centre.
    W.SetGeometry(-0.5, 0.01, 0.5, -0.01);
    EXPECT_NEAR(W.Y1 - W.Y2, 0.48, 1e-12);
    EXPECT_NEAR(W.Y1 + W.Y2, 0.0, 1e-12);
    Events.clear();

    // A window that is not resizable takes the values as given.
    W.bResizable = false;
    W.SetGeometry(0.3, -0.2, 0.1, 0.2);
    EXPECT_DOUBLE_EQ(W.X1, 0.3);
    EXPECT_DOUBLE_EQ(W.Y1, -0.2);
}

TEST_F(model, EdgeDragsReportMovedOrResizedThenGeometryChanged)
{
    GLWindow& W = MakeWindow();
    struct Case
    {
        const char* Name;
        double X1, Y1, X2, Y2;
        std::vector<std::string> Expected;
    };
    // The rows share one window and start from the rectangle the previous row left, so their order
    // matters. A change of X1 or Y1 counts as Moved even though the size changes too; a change of
    // just X2 or Y2 counts as Resized. The sizes stay above the minimum, so the values arrive
    // unaltered.
    const std::vector<Case> Cases = {
        {"left edge", -0.6, 0.5, 0.5, -0.5, {"Moved", "GeometryChanged"}},
        {"right edge", -0.6, 0.5, 0.7, -0.5, {"Resized", "GeometryChanged"}},
        {"bottom edge", -0.6, 0.5, 0.7, -0.7, {"Resized", "GeometryChanged"}},
        {"top edge", -0.6, 0.6, 0.7, -0.7, {"Moved", "GeometryChanged"}},
        {"same again", -0.6, 0.6, 0.7, -0.7, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        W.SetGeometry(C.X1, C.Y1, C.X2, C.Y2);
        if (!C.Expected.empty()) {
            ASSERT_EQ(Events.size(), 2u);
            EXPECT_DOUBLE_EQ(Events[1].NewGeometry.X2, C.X2);
            EXPECT_DOUBLE_EQ(Events[0].OldGeometry.X1, Events[1].OldGeometry.X1);
        }
        EXPECT_EQ(TakeEventNames(), C.Expected);
    }
    // A NaN never compares equal: reported, not silently dropped.
    W.bResizable = false;
    // With resizing off, the NaN skips the ordering and minimum size steps. It sits in X1, hence
    // Moved.
    W.SetGeometry(std::nan(""), 0.6, 0.7, -0.7);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Moved", "GeometryChanged"}));
}

TEST_F(model, EnforceMinimumSizeGrowsAroundTheCentreWithoutEvents)
{
    GLWindow& W = MakeWindow();
    // This is 50 by 25 pixels around (0.15, 0.05). It must become -0.03 to 0.33 across and -0.19
    // to 0.29 in height.
    W.X1 = 0.1, W.X2 = 0.2, W.Y1 = 0.1, W.Y2 = 0.0;
    W.EnforceMinimumSize();
    EXPECT_NEAR(W.X2 - W.X1, 0.36, 1e-12);
    EXPECT_NEAR(W.X1 + W.X2, 0.3, 1e-12);
    EXPECT_NEAR(W.Y1 - W.Y2, 0.48, 1e-12);
    EXPECT_TRUE(Events.empty());
}

TEST_F(model, BorderAutoHideShowsForTheDelayAfterATouch)
{
    GLWindow& W = MakeWindow();
    W.TouchBorderAutoHide();
    EXPECT_EQ(W.BorderAutoHideUntilMs, 0u) << "touch without auto-hide changes nothing";

    // A negative delay is stored as zero. Enabling does not count as a touch, so the next update
    // hides the border.
    W.SetBorderAutoHideEnabled(true, -3.0);
    EXPECT_DOUBLE_EQ(W.BorderAutoHideDelaySec, 0.0);
    W.UpdateBorderAutoHide();
    EXPECT_FALSE(W.bShowBorder) << "never touched";

    W.SetBorderAutoHideEnabled(true, 60.0);
    // Read before the touch, so the deadline is at least this plus 60000 ms however long the call
    // takes. A full minute also keeps it from passing before the update below.
    const std::uint64_t Before = GLWindow::NowMs();
    W.TouchBorderAutoHide();
    EXPECT_GE(W.BorderAutoHideUntilMs, Before + 60000);
    W.UpdateBorderAutoHide();
    EXPECT_TRUE(W.bShowBorder);

    // Moves the deadline into the past instead of waiting for it.
    W.BorderAutoHideUntilMs = GLWindow::NowMs() - 1;
    W.UpdateBorderAutoHide();
    EXPECT_FALSE(W.bShowBorder);

    W.SetBorderAutoHideEnabled(false, 5.0);
    EXPECT_TRUE(W.bShowBorder);
    EXPECT_EQ(W.BorderAutoHideUntilMs, 0u);
}

TEST_F(model, MetricsFollowTheUiScaleExceptTheMinimumSizes)
{
    GLWindow& W = MakeWindow();
    struct Case
    {
        double Scale;
        double BorderPx, HandlePx, TitleNdc, StatusNdc;
    };
    W.bHasStatusBar = true;
    // The bar's set height (no text renderer here) and its foot under the border's inner
    // half, which reaches a quarter border further in than the bar starts.
    for (const Case& C :
         {Case{1.0, 20.0, 8.0, 0.06, 2.0 / 500 * (22 + 5)}, Case{2.0, 40.0, 16.0, 0.12, 2.0 / 500 * (44 + 10)}}) {
        SCOPED_TRACE(C.Scale);
        GLTheme::SetUIScale(C.Scale);
        EXPECT_DOUBLE_EQ(W.GetScaledBorderWidthPx(), C.BorderPx);
        // The factor 0.5 / 1000 yields a quarter of the border: 20 pixels give 0.01, which is 5
        // pixels of the drawable.
        EXPECT_DOUBLE_EQ(W.GetScaledBorderWidthNDCX(), C.BorderPx * 0.5 / 1000);
        EXPECT_DOUBLE_EQ(W.GetScaledBorderWidthNDCY(), C.BorderPx * 0.5 / 500);
        EXPECT_DOUBLE_EQ(W.GetScaledResizeHandlePx(), C.HandlePx);
        EXPECT_NEAR(W.GetScaledTitleBarHeight(), C.TitleNdc, 1e-12);
        EXPECT_NEAR(W.GetStatusBarHeightNDC(), C.StatusNdc, 1e-12);
        // Minimum sizes are unscaled pixels: 180 * 2 / 1000 and 120 * 2 / 500 at both scales.
        EXPECT_DOUBLE_EQ(W.GetMinWidthNDC(), 0.36);
        EXPECT_DOUBLE_EQ(W.GetMinHeightNDC(), 0.48);
    }
    GLTheme::SetUIScale(1.0);
    // The title takes at most 45 % of a short window.
    W.Y1 = 0.05, W.Y2 = 0.0;
    EXPECT_NEAR(W.GetScaledTitleBarHeight(), 0.0225, 1e-12);
    W.bResizable = false;
    W.MinWidthPx = -5;
    EXPECT_DOUBLE_EQ(W.GetMinWidthNDC(), 0.0);
    W.MinHeightPx = 50;
    EXPECT_DOUBLE_EQ(W.GetMinHeightNDC(), 0.2);
    W.bHasStatusBar = false;
    EXPECT_DOUBLE_EQ(W.GetStatusBarHeightNDC(), 0.0);
}

TEST_F(model, DerivedRectanglesSitInsideTheBorderTitleAndStatusBar)
{
    GLWindow& W = MakeWindow();
    // SB: the bar's 22 pixels above its 5-pixel foot under the border.
    const double BX = 0.01, BY = 0.02, TH = 0.06, SB = 2.0 / 500 * (22 + 5);
    double A = 0, B = 0, C = 0, D = 0;

    EXPECT_FALSE(W.GetStatusBarRect(A, B, C, D));
    W.bHasStatusBar = true;
    ASSERT_TRUE(W.GetStatusBarRect(A, B, C, D));
    EXPECT_DOUBLE_EQ(A, -0.5 + BX);
    EXPECT_DOUBLE_EQ(C, 0.5 - BX);
    EXPECT_DOUBLE_EQ(D, -0.5 + BY);
    EXPECT_NEAR(B, -0.5 + BY + SB, 1e-12);
    // Its text keeps inside the window border's inner half and the bar outline's.
    ASSERT_TRUE(W.GetStatusBarTextRect(A, B, C, D));
    EXPECT_NEAR(A, -0.5 + 2 * BX, 1e-12);
    EXPECT_NEAR(C, 0.5 - 2 * BX, 1e-12);
    EXPECT_NEAR(D, -0.5 + 2 * BY, 1e-12);
    EXPECT_NEAR(B, -0.5 + BY + SB - 2.0 / 500 * 2.5, 1e-12);
    W.bIconified = true;
    EXPECT_FALSE(W.GetStatusBarRect(A, B, C, D));
    EXPECT_FALSE(W.GetStatusBarTextRect(A, B, C, D));
    W.bIconified = false;

    // Controls right to left: close, windowed, maximize, minimize.
    double Left[4] = {}, Right[4] = {};
    const GLWindow::TitleBarControlType Slots[4] = {GLWindow::TitleBarControlClose, GLWindow::TitleBarControlWindowed,
                                                    GLWindow::TitleBarControlMaximize,
                                                    GLWindow::TitleBarControlMinimize};
    for (int I = 0; I < 4; ++I) {
        ASSERT_TRUE(W.GetTitleBarControlRect(Slots[I], Left[I], B, Right[I], D));
        // Slots are 0.56 title heights apart and 0.55 wide, which leaves a thin gap. Close ends at
        // 0.49 - 0.18 * 0.06 = 0.4792, the next control at 0.4456.
        EXPECT_NEAR(Right[I], 0.5 - BX - (0.56 * I + 0.18) * TH, 1e-12);
        EXPECT_NEAR(Right[I] - Left[I], 0.55 * TH, 1e-12);
        EXPECT_NEAR(B, 0.5 - BY - 0.18 * TH, 1e-12);
        EXPECT_NEAR(D, 0.5 - BY - 0.82 * TH, 1e-12);
    }
    // A marker value shows that a false return leaves this output alone.
    double Untouched = 42;
    W.bHasTitleBar = false;
    EXPECT_FALSE(W.GetTitleBarControlRect(GLWindow::TitleBarControlClose, Untouched, B, C, D));
    EXPECT_EQ(Untouched, 42);
    W.bHasTitleBar = true;

    W.GetChildContentRect(A, B, C, D);
    EXPECT_DOUBLE_EQ(A, -0.5 + BX);
    // The title height is measured from the window's outer top, so the border is not subtracted as
    // it is at the sides.
    EXPECT_NEAR(B, 0.5 - TH, 1e-12);
    EXPECT_DOUBLE_EQ(C, 0.5 - BX);
    EXPECT_NEAR(D, -0.5 + BY + SB, 1e-12);
    W.bHasTitleBar = false;
    W.bInsetChildContentByBorder = false;
    W.GetChildContentRect(A, B, C, D);
    EXPECT_DOUBLE_EQ(A, -0.5);
    EXPECT_DOUBLE_EQ(B, 0.5);
    // Still above the bar, which starts inside the border.
    EXPECT_NEAR(D, -0.5 + BY + SB, 1e-12);
    W.bHasStatusBar = false;
    W.GetChildContentRect(A, B, C, D);
    EXPECT_DOUBLE_EQ(D, -0.5);
    W.bHasStatusBar = true;

    // Placement fractions run from the top down.
    GLChildWindow Child;
    Child.SX1 = 0.25, Child.SX2 = 0.75, Child.SY1 = 0.0, Child.SY2 = 0.5;
    W.GetChildRectScaling(&Child, A, B, C, D);
    EXPECT_DOUBLE_EQ(A, -0.25);
    EXPECT_DOUBLE_EQ(C, 0.25);
    EXPECT_DOUBLE_EQ(B, 0.5);
    // With title and inset off, the content runs from 0.5 down to -0.372, a height of 0.872. Half
    // of that is 0.436, so the child ends at 0.064.
    EXPECT_NEAR(D, 0.5 - 0.5 * (1.0 - BY - SB), 1e-12);
    // A null child must overwrite the results of the previous call, whose sum was 0.564.
    W.GetChildRectScaling(nullptr, A, B, C, D);
    EXPECT_EQ(A + B + C + D, 0.0);
}

TEST_F(model, StatusTextSplitsAtBarsIntoLegacyFields)
{
    struct Case
    {
        const char* Text;
        std::vector<std::pair<std::string, std::string>> Fields;
    };
    // Parts are trimmed and empty ones dropped before they are counted. One goes left; two go left
    // and right; from three on, the first is left, the second centre, and the rest are joined with
    // " | " on the right. Text with a line break gives no fields. The pairs are listed in key
    // order, as the loop below meets them.
    const std::vector<Case> Cases = {
        {"Ready", {{"__legacy_left", "Ready"}}},
        {"Ready | 3 files", {{"__legacy_left", "Ready"}, {"__legacy_right", "3 files"}}},
        {"a|b|c|d", {{"__legacy_center", "b"}, {"__legacy_left", "a"}, {"__legacy_right", "c | d"}}},
        {" |  | x ||", {{"__legacy_left", "x"}}},
        {"two\nlines | here", {}},
        {"", {}},
    };
    GLWindow& W = MakeWindow();
    // A field set by key must survive SetStatusBarText, which replaces the legacy ones. Its order
    // is 2, so the loop skips it before checking for 0.
    W.SetStatusBarField("mine", "kept", GLWindow::StatusBarAlignCenter, 2);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Fills all three legacy fields first, so a case with fewer parts fails if leftovers
        // remain.
        W.SetStatusBarText("x | y | z");
        W.SetStatusBarText(C.Text);
        EXPECT_EQ(W.sStatusBarText, C.Text);
        std::vector<std::pair<std::string, std::string>> Got;
        for (const auto& [Key, Field] : W.StatusBarFields) {
            if (Key == "mine")
                continue;
            Got.emplace_back(Key, Field.Text);
            EXPECT_EQ(Field.Order, 0);
        }
        EXPECT_EQ(Got, C.Fields);
        ASSERT_EQ(W.StatusBarFields.count("mine"), 1u);
    }
    W.SetStatusBarText("l | c | r");
    EXPECT_EQ(W.StatusBarFields["__legacy_left"].Align, GLWindow::StatusBarAlignLeft);
    EXPECT_EQ(W.StatusBarFields["__legacy_center"].Align, GLWindow::StatusBarAlignCenter);
    EXPECT_EQ(W.StatusBarFields["__legacy_right"].Align, GLWindow::StatusBarAlignRight);
}

TEST_F(model, StatusFieldsUpdateHideAndClear)
{
    GLWindow& W = MakeWindow();
    W.SetStatusBarField("", "ignored", GLWindow::StatusBarAlignLeft, 0);
    EXPECT_TRUE(W.StatusBarFields.empty());
    W.SetStatusBarField("pos", "12:3", GLWindow::StatusBarAlignRight, 4);
    // Empty text hides the field but keeps its entry, and the new alignment and order still apply.
    W.SetStatusBarField("pos", "", GLWindow::StatusBarAlignLeft, 1);
    ASSERT_EQ(W.StatusBarFields.count("pos"), 1u);
    // Refers into the container, so it must not be used after "pos" is cleared below.
    const GLWindow::StatusBarField& Field = W.StatusBarFields["pos"];
    EXPECT_FALSE(Field.bVisible);
    EXPECT_EQ(Field.Align, GLWindow::StatusBarAlignLeft);
    EXPECT_EQ(Field.Order, 1);
    EXPECT_EQ(Field.Key, "pos");
    W.SetStatusBarField("mode", "INS", GLWindow::StatusBarAlignLeft, 0);
    W.ClearStatusBarField("");
    W.ClearStatusBarField("pos");
    EXPECT_EQ(W.StatusBarFields.size(), 1u);
    W.ClearStatusBarFields();
    EXPECT_TRUE(W.StatusBarFields.empty());
}

TEST_F(model, WithoutTheApplicationSettersStillApplyButSendNothing)
{
    GLWindow W(9);
    W.Init();
    // Events go out through the application, so a null here silences them while the stored state
    // still changes.
    Root.pTarvik = nullptr;
    W.SetTitle("t");
    W.SetVisible(false);
    W.SetGeometry(-0.4, 0.4, 0.4, -0.4);
    EXPECT_EQ(W.sTitleBarText, "t");
    EXPECT_FALSE(W.bVisible);
    EXPECT_DOUBLE_EQ(W.X2, 0.4);
    EXPECT_TRUE(Events.empty());
    // Put back before Destroy, so the window is released with the application present. The checks
    // above are EXPECTs, which carry on after a failure and so always reach this line.
    Root.pTarvik = &App;
    W.Destroy();
}

} // namespace
