// The widget base on the recording renderer: id strings, placement in the host window,
// click timing and focus, hit tests with the drag offset, colour and the dispatch gates.
#include <chrono>

#include "text/glcolor.h"
#include "widget_env.h"

namespace {

using widget_test::gNow;
using widget_test::WidgetTest;

// Runs GLChildWindow against the fixture's host window (id 12), application object, settable clock
// gNow and recording renderer. CountingWidget overrides the hooks that the base class calls, so a
// test can see which clicks became double clicks and how many key or text events got through the
// gates. Drawing tests read the recorded calls and their arguments; click tests set gNow before a
// click whose timing matters. Hit tests fill the widget's rectangle by hand, because the base
// class does not record it while rendering.
class CountingWidget : public GLChildWindow
{
public:
    using GLChildWindow::GLChildWindow;
    void EventMouseDoubleClick(int ButtonID) override { DoubleClicks.push_back(ButtonID); }
    // The comma expression counts the call and then returns true, so the dispatcher sees the event
    // as handled.
    bool HandleGlobalKey(int, bool, bool, bool) override { return ++Handled, true; }
    bool HandleTextInput(const char*) override { return ++Handled, true; }
    bool HandleTextInputChar(char) override { return ++Handled, true; }
    std::vector<int> DoubleClicks;
    int Handled = 0;
};

using base = WidgetTest;

TEST_F(base, IdStringNamesTheHostWindow)
{
    GLChildWindow Inside(7), Alone(7);
    // Both widgets have id 7 and differ only in this link, which is set before Init so that the id
    // string can take in the host's id.
    Inside.pParentGLWindow = &Host;
    ASSERT_TRUE(Inside.Init());
    ASSERT_TRUE(Alone.Init());
    EXPECT_EQ(Inside.IDString, "12:7:");
    EXPECT_EQ(Alone.IDString, "7:");
    ASSERT_NE(Inside.pColor, nullptr);
    EXPECT_EQ(Inside.pColor->G, 0.75f) << "default colour is opaque green";
    Inside.Destroy();
    Alone.Destroy();
    // Destroy has to clear the pointer as well, so that no stale colour is left behind.
    EXPECT_EQ(Inside.pColor, nullptr);
}

TEST_F(base, TwoArgumentRenderPlacesInTheContentArea)
{
    // Screen 200 x 100, border 20 px: insets 0.05 (x) and 0.1 (y); window (-0.5, 0.5, 0.5, -0.5).
    struct Case
    {
        const char* Name;
        bool bInset, bTitle;
        float Left, Top, Right, Bottom;
    };
    // With the inset, left is -0.5 + 0.05 + 0.1 = -0.35, but right is -0.5 + 0.9 x 0.95 = 0.355
    // and bottom 0.5 - 0.8 x 0.9 = -0.22: the far edges scale with the size less one border. A
    // title bar takes the place of the border at the top, 0.5 - 0.06 - 0.2 = 0.24, and leaves the
    // bottom as it was.
    const Case Cases[] = {
        {"inset, title", true, true, -0.35f, 0.24f, 0.355f, -0.22f},
        {"inset, no title", true, false, -0.35f, 0.2f, 0.355f, -0.22f},
        {"no inset, title", false, true, -0.4f, 0.24f, 0.4f, -0.3f},
        {"no inset, no title", false, false, -0.4f, 0.3f, 0.4f, -0.3f},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Host.bInsetChildContentByBorder = C.bInset;
        Host.bHasTitleBar = C.bTitle;
        GLChildWindow Widget(3);
        Widget.pParentGLWindow = &Host;
        Widget.Init();
        Widget.SX1 = 0.1, Widget.SY1 = 0.2, Widget.SX2 = 0.9, Widget.SY2 = 0.8;
        Rend.Clear();
        Widget.Render(0.01, 0.02);
        EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame"}));
        const auto Rects = Rend.CallsNamed("drawRect");
        ASSERT_EQ(Rects.size(), 1u);
        // The two arguments of Render are an offset, added to all four edges after the placement.
        const std::vector<float> Want = {C.Left + 0.01f, C.Top + 0.02f, C.Right + 0.01f, C.Bottom + 0.02f};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(Rects[0].Args[i], Want[i], 1e-5) << "argument " << i;
        EXPECT_EQ(Widget.LX1, 0.0) << "the base records no rectangle";
        Widget.Destroy();
    }
}

TEST_F(base, RenderSkipsWithoutHostVisibilityOrColour)
{
    // Each step removes the cause of the skip before it and brings in the next one, so each check
    // stands for a single reason.
    GLChildWindow Widget(3);
    Widget.Init();
    Widget.Render(0, 0);
    EXPECT_EQ(Rend.Calls().size(), 0u) << "no host";
    Widget.pParentGLWindow = &Host;
    Widget.bVisible = false;
    // Both overloads are called, since each can be reached without the other.
    Widget.Render(0, 0);
    Widget.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Calls().size(), 0u) << "invisible";
    Widget.bVisible = true;
    Widget.Render(0.5, 0.5, -0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Calls().size(), 0u) << "inverted rectangle";
    Rend.FailNextBeginFrames(1);
    Widget.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Count("drawRect"), 0u) << "refused group";
    // A refused beginFrame must not be followed by an endFrame, or the groups no longer pair up.
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Widget.Destroy();
}

TEST_F(base, AlphaZeroDrawsNothingButStillHitTests)
{
    GLChildWindow Widget(3);
    Widget.pParentGLWindow = &Host;
    Widget.Init();
    GLColor Clear(1, 1, 1, 0);
    Widget.SetColor(&Clear);
    // The rectangle for hit tests is set directly, so ContainsPoint has something to test although
    // nothing is drawn.
    Widget.LX1 = -0.2, Widget.LY1 = 0.3, Widget.LX2 = 0.2, Widget.LY2 = -0.3;
    Widget.Render(-0.2, 0.3, 0.2, -0.3, 0, 0);
    Widget.Render(0, 0);
    // Not even an empty beginFrame and endFrame pair is recorded for a fully transparent colour.
    EXPECT_EQ(Rend.Calls().size(), 0u);
    EXPECT_TRUE(Widget.ContainsPoint(0, 0));

    GLColor Red(1, 0, 0, 1);
    Widget.SetColor(&Red);
    Widget.Render(-0.2, 0.3, 0.2, -0.3, 0.1, -0.1);
    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 1u);
    // The arguments are compared exactly, so the sums are formed in double and then narrowed to
    // float; sums of float literals could differ in the last bit.
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{float(-0.2 + 0.1), float(0.3 - 0.1), float(0.2 + 0.1), float(-0.3 - 0.1)}));
    EXPECT_EQ(Rects[0].Color.R, 1.0f);
    Widget.Destroy();
}

TEST_F(base, SetColorCopiesIntoTheWidgetsOwnColour)
{
    GLChildWindow Widget(3);
    Widget.Init();
    // Taken before SetColor to show that the widget keeps its own object and does not adopt the
    // address of Other, a local of this test.
    GLColor* const Own = Widget.pColor;
    GLColor Other(0.1f, 0.2f, 0.3f, 0.4f);
    Widget.SetColor(&Other);
    EXPECT_EQ(Widget.pColor, Own);
    EXPECT_EQ(Own->R, 0.1f);
    EXPECT_EQ(Own->G, 0.2f);
    EXPECT_EQ(Own->B, 0.3f);
    EXPECT_EQ(Own->Alpha, 0.4f);
    Widget.Destroy();
}

TEST_F(base, DoubleClickTiming)
{
    // (time, button) sequences and the buttons that fired a double click.
    struct Case
    {
        const char* Name;
        std::vector<std::pair<double, int>> Clicks;
        std::vector<int> Doubles;
    };
    // The limit of 0.3 s is inclusive, and time runs from the click just before, even if that one
    // was itself a double click: clicks at 0.0, 0.3 and 0.6 give two doubles. A different button
    // in between breaks the pair, since only the latest click is remembered.
    const Case Cases[] = {
        {"0.3 s apart is a double click", {{0.0, 0}, {0.3, 0}}, {0}},
        {"0.31 s apart are two singles", {{0.0, 0}, {0.31, 0}}, {}},
        {"a button change in between", {{0.0, 0}, {0.1, 1}, {0.2, 0}}, {}},
        {"the first click never doubles", {{0.0, -1}}, {}},
        {"a third click doubles again", {{0.0, 0}, {0.3, 0}, {0.6, 0}}, {0, 0}},
        {"other buttons double too", {{0.0, 2}, {0.1, 2}}, {2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new widget for each case, so no remembered click carries over from the case before.
        CountingWidget Widget(7);
        Widget.pParentGLWindow = &Host;
        for (const auto& [Time, Button] : C.Clicks) {
            gNow = Time;
            Widget.EventMouseClick(Button, 0, 0);
        }
        EXPECT_EQ(Widget.DoubleClicks, C.Doubles);
        EXPECT_EQ(Widget.LastMouseClickTimeSec, C.Clicks.back().first);
        EXPECT_EQ(Widget.LastMouseClickButton, C.Clicks.back().second);
    }
}

TEST_F(base, ClickFocusesForTheFirstButtonOnly)
{
    CountingWidget Widget(7);
    Widget.pParentGLWindow = &Host;
    Widget.EventMouseClick(1, 0, 0);
    EXPECT_TRUE(App.Focus.empty());
    // The two clicks with button 0 are 0.1 s apart, so the second is a double click; each asks for
    // the focus once, which makes two entries.
    gNow = 1.0;
    Widget.EventMouseClick(0, 0, 0);
    gNow = 1.1;
    Widget.EventMouseClick(0, 0, 0);
    ASSERT_EQ(App.Focus.size(), 2u) << "a double click focuses too";
    EXPECT_EQ(App.Focus[0].first, 12u);
    EXPECT_EQ(App.Focus[0].second, &Widget);

    App.bChildFocusRaiseSuppressed = true;
    gNow = 5.0;
    Widget.EventMouseClick(0, 0, 0);
    EXPECT_EQ(App.Focus.size(), 2u) << "suppressed";

    App.bChildFocusRaiseSuppressed = false;
    CountingWidget Loose(8);
    // Without a host there is no window to focus, yet the click is still logged, as the last line
    // below shows.
    Loose.EventMouseClick(0, 0, 0);
    EXPECT_EQ(App.Focus.size(), 2u) << "no host window";

    const auto Lines = LogLines();
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.back(), "GLChildWindow::EventMouseClick(), ChildWindowID = 8");
}

TEST_F(base, ClickShowsTheHostsAutoHidingBorder)
{
    Host.bBorderAutoHideEnabled = true;
    Host.bShowBorder = false;
    // The clock is read before and after the click, so the deadline is pinned between two readings
    // plus 5000 ms without a fixed time.
    const std::uint64_t Before = GLWindow::NowMs();
    GLChildWindow Widget(7);
    Widget.pParentGLWindow = &Host;
    // Button 1 does not focus the widget, so this shows that the border appears for a click that
    // leaves the focus alone.
    Widget.EventMouseClick(1, 0, 0);
    EXPECT_TRUE(Host.bShowBorder);
    EXPECT_GE(Host.BorderAutoHideUntilMs, Before + 5000);
    EXPECT_LE(Host.BorderAutoHideUntilMs, GLWindow::NowMs() + 5000);
}

TEST_F(base, ContainsPointEdgesAndDragOffset)
{
    GLChildWindow Widget(7);
    Widget.pParentGLWindow = &Host;
    Widget.LX1 = -0.2, Widget.LY1 = 0.3, Widget.LX2 = 0.2, Widget.LY2 = -0.3;
    // All four edges belong to the rectangle, and so do its corners.
    const std::pair<double, double> Edges[] = {{-0.2, 0}, {0.2, 0}, {0, 0.3}, {0, -0.3}, {-0.2, 0.3}, {0.2, -0.3}};
    for (const auto& [X, Y] : Edges)
        EXPECT_TRUE(Widget.ContainsPoint(X, Y)) << X << ", " << Y;
    EXPECT_FALSE(Widget.ContainsPoint(-0.2001, 0));
    EXPECT_FALSE(Widget.ContainsPoint(0, 0.3001));

    // The host being dragged by (-0.1, 0).
    App.PointerCapture = Tarvik::PointerCaptureMoveWindow;
    App.PointerCaptureWindowID = 12;
    App.DragPreviewOffsetX = -0.1;
    EXPECT_FALSE(Widget.ContainsPoint(-0.25, 0)) << "offset applies only while the host moves";
    Host.bMoving = true;
    // The drag moves the rectangle's left edge from -0.2 to -0.3, so -0.25 is now inside.
    EXPECT_TRUE(Widget.ContainsPoint(-0.25, 0));
    EXPECT_FALSE(Widget.ContainsPoint(0.15, 0.0)) << "the right edge moved to 0.1";
    double DX = 0, DY = 0;
    Widget.GetActiveWindowPreviewDelta(DX, DY);
    EXPECT_EQ(DX, -0.1);
    EXPECT_EQ(DY, 0.0);
    p->pTarvik = nullptr;
    // DX still holds -0.1 from the call above, so the zero shows that the outputs are written even
    // with no application object to ask.
    Widget.GetActiveWindowPreviewDelta(DX, DY);
    EXPECT_EQ(DX, 0.0) << "no application object";
}

TEST_F(base, DispatchNeedsVisibleAndActive)
{
    CountingWidget Widget(7);
    const bool States[][2] = {{true, true}, {false, true}, {true, false}};
    for (const auto& State : States) {
        Widget.bVisible = State[0];
        Widget.bActive = State[1];
        const bool Want = State[0] && State[1];
        EXPECT_EQ(Widget.DispatchGlobalKey(9, false, false, false), Want);
        EXPECT_EQ(Widget.DispatchTextInput("a"), Want);
        EXPECT_EQ(Widget.DispatchTextInputChar('a'), Want);
    }
    // Three handlers ran for the one state that is both visible and active; the other two states
    // reached none.
    EXPECT_EQ(Widget.Handled, 3);
    GLChildWindow Plain(1);
    EXPECT_FALSE(Plain.DispatchGlobalKey(9, false, false, false));
}

} // namespace
