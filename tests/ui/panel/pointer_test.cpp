// GLPanel pointer: scripted frames through the Mouse fields with transform editing on and off.
#include <gtest/gtest.h>

#include <vector>

#include "../widget_env.h"
#include "core/mouse.h"
#include "ui/glpanel.h"

namespace {

// Records what the panel sends it.
class PointerProbe : public GLChildWindow
{
public:
    explicit PointerProbe(unsigned long Id) : GLChildWindow(Id) {}
    void EventMouseClick(int ButtonID, double x, double y) override
    {
        Clicks.push_back(ButtonID);
        GLChildWindow::EventMouseClick(ButtonID, x, y);
    }
    void EventMouseRelease(int ButtonID, double x, double y) override
    {
        Releases.push_back(ButtonID);
        GLChildWindow::EventMouseRelease(ButtonID, x, y);
    }
    void EventMouseOut() override
    {
        ++Outs;
        GLChildWindow::EventMouseOut();
    }
    void MouseProcessing() override { ++Processed; }
    std::vector<int> Clicks, Releases;
    int Outs = 0;
    int Processed = 0;
};

// A 200 x 100 drawable; the panel spans NDC -0.8..0.8 both ways with no padding, so a child
// fraction f lies at x = -0.8 + 1.6 f and y = 0.8 - 1.6 f. A child's 8 px handle is 0.08 NDC
// wide and 0.16 NDC high; the smallest child is 48 x 28 px, 0.3 x 0.35 of the inner rectangle.
class pointer : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Root.pMouse = &MouseState;
        Panel.pParentGLWindow = &Host;
        Panel.Init();
        Panel.PaddingPx = 0.0;
        // The panel's own edges stay out of the way unless a test wants them.
        Panel.bResizable = false;
        Panel.bDraggable = false;
        Panel.LX1 = -0.8, Panel.LY1 = 0.8, Panel.LX2 = 0.8, Panel.LY2 = -0.8;
    }
    void TearDown() override
    {
        Panel.Destroy();
        WidgetTest::TearDown();
    }
    PointerProbe* Add(int Key, double X1, double Y1, double X2, double Y2)
    {
        PointerProbe* C = Panel.EmplaceChild<PointerProbe>(Key, static_cast<unsigned long>(Key));
        C->SX1 = X1, C->SY1 = Y1, C->SX2 = X2, C->SY2 = Y2;
        return C;
    }
    static double NX(double F) { return -0.8 + 1.6 * F; }
    static double NY(double F) { return 0.8 - 1.6 * F; }
    // One frame with the pointer at NDC (x, y) and the left button as given.
    void Frame(double x, double y, bool bLeft)
    {
        widget_test::ScriptPointerFrame(MouseState, App, x, y, bLeft);
        Panel.MouseProcessing();
    }
    Mouse MouseState;
    GLPanel Panel;
};

TEST_F(pointer, EditingOffClickOnEdgeIsOrdinary)
{
    PointerProbe* A = Add(1, 0.25, 0.25, 0.75, 0.75);
    App.bAllowTransformEdit = false;
    Frame(NX(0.25), NY(0.5), false);
    Frame(NX(0.25), NY(0.5), true);
    EXPECT_EQ(A->Clicks, std::vector<int>{0});
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureNone);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorDefault);
    Frame(NX(0.25), NY(0.5), false);
    EXPECT_EQ(A->Releases, std::vector<int>{0});
    EXPECT_DOUBLE_EQ(A->SX1, 0.25);
}

TEST_F(pointer, CornerPressMovesWithCursor11AndRaises)
{
    PointerProbe* A = Add(1, 0.25, 0.25, 0.65, 0.65);
    Add(2, 0.7, 0.7, 1.0, 1.0);
    App.bAllowTransformEdit = true;
    Frame(NX(0.25), NY(0.25), false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorMove);
    Frame(NX(0.25), NY(0.25), true);
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureChildInteract);
    EXPECT_EQ(Panel.PointerInteraction.InteractMode, GLPanel::InteractMove);
    EXPECT_TRUE(A->Clicks.empty()) << "starting a move is not the widget's own click";
    EXPECT_EQ(Panel.ChildOrder.back(), 1);
    // Drag by 0.1 right and 0.2 down of the inner rectangle.
    Frame(NX(0.35), NY(0.45), true);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorMove);
    EXPECT_NEAR(A->SX1, 0.35, 1e-9);
    EXPECT_NEAR(A->SY1, 0.45, 1e-9);
    EXPECT_NEAR(A->SX2, 0.75, 1e-9);
    EXPECT_NEAR(A->SY2, 0.85, 1e-9);
    Frame(NX(0.35), NY(0.45), false);
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureNone);
}

TEST_F(pointer, NonDraggableCornerResizesLeftAndTop)
{
    PointerProbe* A = Add(1, 0.25, 0.25, 0.75, 0.75);
    A->bDraggable = false;
    App.bAllowTransformEdit = true;
    Frame(NX(0.25), NY(0.25), false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorResizeTopLeft);
    Frame(NX(0.25), NY(0.25), true);
    EXPECT_EQ(Panel.PointerInteraction.InteractMode, GLPanel::InteractResizeLeft | GLPanel::InteractResizeTop);
    Frame(NX(0.1), NY(0.2), true);
    EXPECT_NEAR(A->SX1, 0.1, 1e-9);
    EXPECT_NEAR(A->SY1, 0.2, 1e-9);
    EXPECT_NEAR(A->SX2, 0.75, 1e-9);
    EXPECT_NEAR(A->SY2, 0.75, 1e-9);

    A->bResizable = false;
    EXPECT_EQ(Panel.HitChildResizeMode(A, -0.4, 0.4, 0.4, -0.4, -0.4, 0.4), GLPanel::InteractNone);
}

TEST_F(pointer, MoveStaysInsideTheInnerRectangle)
{
    PointerProbe* A = Add(1, 0.25, 0.25, 0.75, 0.75);
    App.bAllowTransformEdit = true;
    Frame(NX(0.25), NY(0.25), true);
    Frame(0.99, -0.99, true);
    EXPECT_NEAR(A->SX1, 0.5, 1e-9);
    EXPECT_NEAR(A->SX2, 1.0, 1e-9);
    EXPECT_NEAR(A->SY1, 0.5, 1e-9);
    EXPECT_NEAR(A->SY2, 1.0, 1e-9);
    Frame(-0.99, 0.99, true);
    EXPECT_NEAR(A->SX1, 0.0, 1e-9);
    EXPECT_NEAR(A->SY1, 0.0, 1e-9);
}

TEST_F(pointer, AutoLayoutRefusesMovesAndFixesResizedSize)
{
    PointerProbe* A = Add(1, 0.0, 0.0, 1.0, 1.0);
    Panel.Layout = GLPanel::LayoutHorizontal;
    Panel.bAutoLayout = true;
    Panel.ApplyLinearLayout();
    const double StartX1 = A->SX1;
    ASSERT_TRUE(Panel.BeginChildInteraction(1, A, GLPanel::InteractMove, 0.0, 0.0));
    EXPECT_FALSE(Panel.UpdateActiveChildInteraction(0.3, -0.3));
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureChildInteract);
    EXPECT_DOUBLE_EQ(A->SX1, StartX1);
    Panel.EndChildInteraction();

    ASSERT_TRUE(Panel.BeginChildInteraction(1, A, GLPanel::InteractResizeRight, 0.8, 0.0));
    EXPECT_TRUE(Panel.UpdateActiveChildInteraction(NX(0.5), 0.0));
    EXPECT_NEAR(A->SX2, 0.5, 1e-9);
    // 200 px drawable x 1.6 NDC inner width x 0.5 x the fraction.
    EXPECT_NEAR(Panel.AutoLayoutFixedPx.at(1), 200.0 * 1.6 * 0.5 * (A->SX2 - A->SX1), 1e-9);
}

TEST_F(pointer, OverlappingChildrenOnlyTheFrontOneReceives)
{
    PointerProbe* Back = Add(1, 0.1, 0.1, 0.6, 0.6);
    PointerProbe* Front = Add(2, 0.4, 0.4, 0.9, 0.9);
    Back->bHasMouseOver = true;
    App.bAllowTransformEdit = false;
    Frame(NX(0.5), NY(0.5), false);
    Frame(NX(0.52), NY(0.5), true);
    EXPECT_TRUE(Back->Clicks.empty());
    EXPECT_EQ(Front->Clicks, std::vector<int>{0});
    EXPECT_TRUE(Front->bHasMouseOver);
    EXPECT_EQ(Back->Outs, 1);
    EXPECT_FALSE(Back->bHasMouseOver);
    EXPECT_EQ(Back->Processed, 0);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

TEST_F(pointer, ReleaseOutsideThePanelEndsAResize)
{
    PointerProbe* A = Add(1, 0.25, 0.25, 0.75, 0.75);
    App.bAllowTransformEdit = true;
    Frame(NX(0.75), NY(0.5), true);
    ASSERT_EQ(Panel.PointerInteraction.InteractMode, GLPanel::InteractResizeRight);
    Frame(0.95, 0.0, true);
    EXPECT_NEAR(A->SX2, 1.0, 1e-9) << "limited to the inner rectangle";
    Frame(0.95, 0.0, false);
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureNone);
    Frame(0.5, 0.0, false);
    EXPECT_NEAR(A->SX2, 1.0, 1e-9);
}

TEST_F(pointer, ZeroHandleStillTwoPixels)
{
    PointerProbe C(1);
    C.ResizeHandlePx = 0.0;
    // 2 px on a 200 px drawable is 0.02 NDC.
    struct Case
    {
        double X;
        int Mode;
    };
    for (const Case& K : {Case{-0.4, GLPanel::InteractResizeLeft}, Case{-0.385, GLPanel::InteractResizeLeft},
                          Case{-0.37, GLPanel::InteractNone}, Case{0.415, GLPanel::InteractResizeRight}})
        EXPECT_EQ(Panel.HitChildResizeMode(&C, -0.4, 0.4, 0.4, -0.4, K.X, 0.0), K.Mode) << K.X;
    EXPECT_EQ(Panel.HitChildResizeMode(nullptr, -0.4, 0.4, 0.4, -0.4, -0.4, 0.0), GLPanel::InteractNone);
}

TEST_F(pointer, PanelResizesItselfInItsWindow)
{
    Panel.bResizable = true;
    Panel.SX1 = 0.0, Panel.SY1 = 0.0, Panel.SX2 = 1.0, Panel.SY2 = 1.0;
    App.bAllowTransformEdit = true;
    Frame(0.8, 0.0, true);
    ASSERT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureSelfInteract);
    // The host window is 1.0 NDC wide: moving 0.25 left takes a quarter off.
    Frame(0.55, 0.0, true);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorResizeRight);
    EXPECT_NEAR(Panel.SX2, 0.75, 1e-9);
    Frame(0.55, 0.0, false);
    EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureNone);
}

// A slow frame may bring a drag's last move with its release: a child moved and the panel
// resized end where the button came up, as for drags that were seen there held.
TEST_F(pointer, DragsEndWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    App.bAllowTransformEdit = true;
    for (const bool bQuick : {false, true}) {
        SCOPED_TRACE(bQuick ? "quick" : "slow");
        PointerProbe* A = Add(1, 0.25, 0.25, 0.65, 0.65);
        Frame(NX(0.25), NY(0.25), false);
        Frame(NX(0.25), NY(0.25), true);
        ASSERT_EQ(Panel.PointerInteraction.InteractMode, GLPanel::InteractMove);
        if (!bQuick)
            Frame(NX(0.35), NY(0.45), true);
        Frame(NX(0.35), NY(0.45), false);
        EXPECT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureNone);
        EXPECT_NEAR(A->SX1, 0.35, 1e-9);
        EXPECT_NEAR(A->SY1, 0.45, 1e-9);

        Panel.bResizable = true;
        Panel.SX1 = 0.0, Panel.SY1 = 0.0, Panel.SX2 = 1.0, Panel.SY2 = 1.0;
        Frame(0.8, 0.0, false);
        Frame(0.8, 0.0, true);
        ASSERT_EQ(Panel.PointerInteraction.CaptureMode, GLPanel::PointerCaptureSelfInteract);
        if (!bQuick)
            Frame(0.55, 0.0, true);
        Frame(0.55, 0.0, false);
        EXPECT_NEAR(Panel.SX2, 0.75, 1e-9);
        Panel.bResizable = false;
    }
}

} // namespace

namespace {

// A child with an open popup that reaches below its own rectangle, as a drop-down's list
// does: the popup lies over whatever is below.
class PopupProbe : public PointerProbe
{
public:
    using PointerProbe::PointerProbe;
    bool ContainsPoint(double X, double Y) const override
    {
        return GLChildWindow::ContainsPoint(X, Y) || (X >= LX1 && X <= LX2 && Y < LY2 && Y >= LY2 - PopupHeight);
    }
    double PopupHeight = 0.0;
};

} // namespace

TEST_F(pointer, AnOpenPopupTakesThePointerBeforeTheSiblingUnderIt)
{
    App.bAllowTransformEdit = false;
    PopupProbe* Drop = Panel.EmplaceChild<PopupProbe>(1, 1ul);
    Drop->SX1 = 0.1, Drop->SY1 = 0.1, Drop->SX2 = 0.5, Drop->SY2 = 0.3;
    // Added later, so drawn above the drop-down's rectangle.
    PointerProbe* Field = Add(2, 0.1, 0.4, 0.9, 0.6);
    Drop->PopupHeight = 0.8; // down to 0.8 of the inner rectangle, over the field

    Frame(NX(0.3), NY(0.5), false);
    Frame(NX(0.3), NY(0.5), true);
    EXPECT_EQ(Drop->Clicks, std::vector<int>{0}) << "the popup under the pointer takes the press";
    EXPECT_TRUE(Field->Clicks.empty()) << "nothing reaches the field under the popup";
    EXPECT_GT(Drop->Processed, 0) << "the popup sees the pointer every frame (its hover)";
    EXPECT_EQ(Field->Processed, 0);

    // Closed, the field is what lies there.
    Drop->PopupHeight = 0.0;
    Frame(NX(0.3), NY(0.5), false);
    Frame(NX(0.3), NY(0.5), true);
    EXPECT_EQ(Field->Clicks, std::vector<int>{0});
    EXPECT_EQ(Drop->Clicks, std::vector<int>{0});
}

TEST_F(pointer, EveryWheelNotchReachesTheWidget)
{
    App.bAllowTransformEdit = false;
    PointerProbe* A = Add(1, 0.25, 0.25, 0.75, 0.75);
    const struct
    {
        int Steps;
        std::vector<int> Clicks;
    } Frames[] = {
        {-3, {4, 4, 4}}, // three notches arrived before one frame
        {-1, {4}},       // the next frame's notch is new too
        {2, {3, 3}},
        {0, {}},
    };
    for (const auto& F : Frames) {
        A->Clicks.clear();
        widget_test::ScriptPointerFrame(MouseState, App, NX(0.5), NY(0.5), false);
        MouseState.AddWheel(F.Steps);
        Panel.MouseProcessing();
        EXPECT_EQ(A->Clicks, F.Clicks) << F.Steps << " notches";
    }
}
