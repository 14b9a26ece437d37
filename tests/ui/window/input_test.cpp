// GLWindow input: scripted pointer frames through the shell's Mouse, double clicks, keys and
// text.
//
// Geometry on the 1000 x 500 drawable: the window spans x -0.5..0.5 and y 0.6..-0.6
// (pixels 250..749 across, 100..399 down). Its 20 px border is 0.01 x 0.02 NDC, its title
// 0.06 NDC, so widgets are placed in the content rectangle x -0.49..0.49, y 0.54..-0.58
// (0.98 x 1.12 NDC). Window and widget handles are 8 px: 0.016 NDC across, 0.032 down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/tarvik.h"
#include "ui/glpanel.h"
#include "window_env.h"

namespace {

// These must agree with the window rectangle set in SetUp. CX and CY place the pointer with them,
// and the tests divide by the width and height to turn NDC distances into widget fractions.
constexpr double kContentX1 = -0.49, kContentTop = 0.54, kContentW = 0.98, kContentH = 1.12;

// Records what the window sends it; takes keys and characters as told.
class Probe : public GLChildWindow
{
public:
    explicit Probe(unsigned long Id) : GLChildWindow(Id) {}
    void EventMouseOver() override
    {
        ++Overs;
        GLChildWindow::EventMouseOver();
    }
    void EventMouseOut() override
    {
        ++Outs;
        GLChildWindow::EventMouseOut();
    }
    void EventMouseClick(int ButtonID, double x, double y) override
    {
        // Holds button ids in order of arrival, so {0} means exactly one click of the left button.
        // The base still runs afterwards.
        Clicks.push_back(ButtonID);
        GLChildWindow::EventMouseClick(ButtonID, x, y);
    }
    void EventMouseRelease(int ButtonID, double x, double y) override
    {
        Releases.push_back(ButtonID);
        GLChildWindow::EventMouseRelease(ButtonID, x, y);
    }
    void EventMouseDoubleClick(int ButtonID) override
    {
        (void)ButtonID;
        // The base is not called here, so the count shows only where the double click was
        // delivered.
        ++DoubleClicks;
    }
    // Replaces the base processing with a counter; a widget that the window passes over in a frame
    // keeps its old count.
    void MouseProcessing() override { ++Processed; }
    bool HandleGlobalKey(int KeySym, bool, bool, bool) override
    {
        // Logged before the decision, so a widget that was asked and refused shows up in the order
        // too.
        if (Log)
            Log->push_back(std::to_string(ChildWindowID));
        return KeySym == TakeKey;
    }
    // Merely asks to be offered the key early; whether the key is then taken is still up to
    // HandleGlobalKey.
    bool WantsPriorityGlobalKey(int, bool, bool, bool) const override { return bPriority; }
    bool HandleTextInput(const char* Text) override
    {
        // The id prefix tells the receivers apart: widget 2 logs "2:hi", the window "window:hi".
        if (Log)
            Log->push_back(std::to_string(ChildWindowID) + ":" + Text);
        return bTakeText;
    }
    bool HandleTextInputChar(char c) override
    {
        // Offered is filled before the decision and Taken after it, so the difference is what was
        // refused. The test for an empty TakeChar comes first because calling an empty
        // std::function throws.
        Offered += c;
        if (!TakeChar || !TakeChar(c))
            return false;
        Taken += c;
        return true;
    }

    int Overs = 0, Outs = 0, DoubleClicks = 0, Processed = 0;
    std::vector<int> Clicks, Releases;
    // Borrowed from the fixture and shared by the window and its widgets, so one list shows the
    // order across them. Null turns logging off.
    std::vector<std::string>* Log = nullptr;
    // The tests send key 65, so the default -1 takes nothing.
    int TakeKey = -1;
    bool bPriority = false;
    bool bTakeText = false;
    std::function<bool(char)> TakeChar;
    std::string Offered, Taken;
};

// A panel that counts the double clicks offered to it.
class ProbePanel : public GLPanel
{
public:
    explicit ProbePanel(int Id) : GLPanel(Id) {}
    // Nothing is passed on to children from here. A nested widget therefore gets its double click
    // only if the window itself finds it.
    void EventMouseDoubleClick(int ButtonID) override
    {
        (void)ButtonID;
        ++DoubleClicks;
    }
    int DoubleClicks = 0;
};

// A window whose own key and text handlers log and take as told.
class TestWindow : public GLWindow
{
public:
    bool HandleGlobalKey(int KeySym, bool, bool, bool) override
    {
        if (Log)
            Log->push_back("window");
        // The return value says whether the key is consumed. With TakeKey at 65 the window takes
        // the test key, and dispatch must not go on to the widgets.
        return KeySym == TakeKey;
    }
    bool HandleTextInput(const char* Text) override
    {
        if (Log)
            Log->push_back(std::string("window:") + Text);
        return bTakeText;
    }
    std::vector<std::string>* Log = nullptr;
    int TakeKey = -1;
    bool bTakeText = false;
};

class input : public window_test::WindowTest
{
protected:
    // The base set-up has to run first, because App creates the window that the rest configures.
    void SetUp() override
    {
        WindowTest::SetUp();
        Win = App.EmplaceWindow<TestWindow>(1);
        Win->X1 = -0.5, Win->Y1 = 0.6, Win->X2 = 0.5, Win->Y2 = -0.6;
        Win->Log = &Log;
        // Drops what creating the window reported, so a test sees just the events it causes
        // itself.
        Events.clear();
    }

    // The key doubles as the widget id, so a log entry "5" names both. The corners are fractions
    // of the content rectangle, with y growing downwards. Table rows that call this again under
    // the same key go on with the returned probe, not the earlier one.
    Probe* Add(int Key, double SX1, double SY1, double SX2, double SY2)
    {
        Probe* C = Win->EmplaceChild<Probe>(Key, static_cast<unsigned long>(Key));
        C->SX1 = SX1, C->SY1 = SY1, C->SX2 = SX2, C->SY2 = SY2;
        C->Log = &Log;
        return C;
    }

    // Pixel whose centre is nearest to an NDC point.
    static int PxX(double X) { return static_cast<int>(std::lround((X + 1.0) * 500.0 - 0.5)); }
    // Pixel n has its centre at n + 0.5, hence the subtraction. For y 0.0 this is 249.5, and
    // lround takes halves away from zero, so the pixel is 250.
    static int PxY(double Y) { return static_cast<int>(std::lround((1.0 - Y) * 250.0 - 0.5)); }
    // NDC of a point given in fractions of the content rectangle.
    static double CX(double F) { return kContentX1 + F * kContentW; }
    // Fractions grow downwards while NDC y grows upwards, hence the minus: CY(0.25) is 0.54 - 0.28
    // = 0.26.
    static double CY(double F) { return kContentTop - F * kContentH; }

    // One frame at a pixel, then the window's pointer processing.
    void Frame(int X, int Y, bool bDown)
    {
        // The pointer state has to be scripted before the window looks at it; the other way round
        // the window would act on the previous frame.
        PointerFrame(X, Y, bDown);
        Win->MouseProcessing();
    }
    void FrameAt(double X, double Y, bool bDown) { Frame(PxX(X), PxY(Y), bDown); }

    // Destroy first: the widgets release their colours there.
    void ClearWidgets()
    {
        for (auto& Entry : Win->GLChildWindowMap)
            Entry.second->Destroy();
        Win->GLChildWindowMap.clear();
    }

    // Puts the application's side of a capture back to idle. A capture left over from one table
    // row would keep the next press from starting a resize.
    void ResetCapture()
    {
        App.PointerCapture = Tarvik::PointerCaptureNone;
        App.PointerCaptureWindowID = 0;
        App.PointerResizeEdges = 0;
        App.bPointerResizeEdge = App.bPointerResizeCorner = false;
    }

    // A plain pointer to the window that App created; the fixture does not delete it.
    TestWindow* Win = nullptr;
    std::vector<std::string> Log;
};

// ---- The window's edges ---------------------------------------------------------------------

TEST_F(input, EdgePressHandsTheResizeToTheApplication)
{
    constexpr int L = Tarvik::PointerResizeLeft, R = Tarvik::PointerResizeRight;
    constexpr int T = Tarvik::PointerResizeTop, B = Tarvik::PointerResizeBottom;
    // Cursors 1 to 4 belong to the corners and 5 to 8 to the edges. In the last row the centre of
    // pixel 243 is x -0.513, which is 0.013 outside the edge and still within the 0.016 handle, so
    // the band reaches beyond the window.
    struct Case
    {
        const char* Name;
        int X, Y;
        int Mask;
        bool bCorner;
        int Cursor;
    } Cases[] = {
        {"left", 250, 250, L, false, 5},          {"right", 749, 250, R, false, 6},
        {"top", 500, 100, T, false, 7},           {"bottom", 500, 399, B, false, 8},
        {"top-left", 250, 100, L | T, true, 1},   {"top-right", 749, 100, R | T, true, 2},
        {"bottom-left", 250, 399, L | B, true, 3}, {"bottom-right", 749, 399, R | B, true, 4},
        {"band outside the left edge", 243, 250, L, false, 5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ResetCapture();
        // Cleared so that the focus seen below must come from this press.
        Win->bHasFocus = false;
        // A frame with the button up at the same spot comes first, which makes the next frame a
        // fresh press and shows hovering on its own.
        Frame(C.X, C.Y, false);
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << "hovering starts nothing";
        Frame(C.X, C.Y, true);
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureResizeWindow);
        EXPECT_EQ(App.PointerCaptureWindowID, 1u);
        EXPECT_EQ(App.PointerResizeEdges, C.Mask);
        EXPECT_EQ(App.bPointerResizeCorner, C.bCorner);
        // A capture is either an edge or a corner, so exactly one of the two flags is set.
        EXPECT_EQ(App.bPointerResizeEdge, !C.bCorner);
        EXPECT_EQ(App.GetCursorKind(), C.Cursor);
        EXPECT_FALSE(App.IsChildWindowCursorClaimed());
        EXPECT_TRUE(Win->bHasFocus);
        // Lets the button go, otherwise the next row would begin with it still held.
        Frame(C.X, C.Y, false);
    }
}

TEST_F(input, EdgePressStartsNoResizeWhereNoneIsDue)
{
    // A widget reaching into the left band, under the pointer at pixel (255, 250).
    struct Case
    {
        const char* Name;
        std::function<void()> Setup;
        Tarvik::PointerCaptureMode ExpectedCapture;
        // When the band starts no resize, the press goes through to the widget beneath. A capture
        // held elsewhere stops both.
        bool bWidgetClicked;
    } Cases[] = {
        {"the application already holds a capture",
         [this] {
             App.PointerCapture = Tarvik::PointerCaptureMoveWindow;
             App.PointerCaptureWindowID = 7;
         },
         Tarvik::PointerCaptureMoveWindow, false},
        {"not resizable", [this] { Win->bResizable = false; }, Tarvik::PointerCaptureNone, true},
        {"maximized", [this] { Win->bMaximized = true; }, Tarvik::PointerCaptureNone, true},
        {"native surface", [this] { Win->bNativeSurface = true; }, Tarvik::PointerCaptureNone, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ResetCapture();
        // Undoes whatever the previous row switched before this row's Setup runs.
        Win->bResizable = true, Win->bMaximized = false, Win->bNativeSurface = false;
        // The widget starts at x -0.49 and the centre of pixel 255 lies at -0.489, so the press is
        // just inside the widget and also within 0.016 of the window edge.
        Probe* W = Add(1, 0.0, 0.2, 0.5, 0.6);
        C.Setup();
        Frame(255, 250, false);
        Frame(255, 250, true);
        EXPECT_EQ(App.PointerCapture, C.ExpectedCapture);
        EXPECT_EQ(App.PointerResizeEdges, 0);
        EXPECT_FALSE(App.bPointerResizeCorner || App.bPointerResizeEdge);
        EXPECT_EQ(W->Clicks, C.bWidgetClicked ? std::vector<int>{0} : std::vector<int>{});
        Frame(255, 250, false);
    }
}

TEST_F(input, TopLeftCornerOfATitleLessDraggableWindowIsItsMoveHandle)
{
    // Cursor 11 marks a move and cursor 1 a top-left resize. Outs is the number of leave events
    // expected in the very frame of the press.
    struct Case
    {
        const char* Name;
        bool bDraggable, bHasTitleBar;
        int Cursor;
        Tarvik::PointerCaptureMode Capture;
        int Outs;
    } Cases[] = {
        // The move handle drops the hover at once; a resize start ends the frame before
        // the widgets are visited, so they lose it on the next frame.
        {"title-less and draggable", true, false, 11, Tarvik::PointerCaptureNone, 1},
        {"title-less, not draggable", false, false, 1, Tarvik::PointerCaptureResizeWindow, 0},
        {"with a title bar", true, true, 1, Tarvik::PointerCaptureResizeWindow, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ResetCapture();
        Win->bDraggable = C.bDraggable;
        Win->bHasTitleBar = C.bHasTitleBar;
        Probe* W = Add(1, 0.0, 0.0, 0.5, 0.5);
        // Hovers the middle of the widget first, so that there is a hover to lose when the pointer
        // jumps to the corner.
        FrameAt(CX(0.25), CY(0.25), false);
        ASSERT_TRUE(W->bHasMouseOver);
        Frame(250, 100, true);
        EXPECT_EQ(App.GetCursorKind(), C.Cursor);
        // The move handle claims the cursor, while a window resize sets it without a claim.
        EXPECT_EQ(App.IsChildWindowCursorClaimed(), C.Cursor == 11);
        EXPECT_EQ(App.PointerCapture, C.Capture);
        EXPECT_EQ(W->Outs, C.Outs);
        EXPECT_EQ(W->bHasMouseOver, C.Outs == 0);
        EXPECT_TRUE(W->Clicks.empty());
        Frame(250, 100, false);
    }
}

// ---- Routing to widgets ---------------------------------------------------------------------

TEST_F(input, CoveredWidgetGetsNoEventsAndLosesItsHover)
{
    // The probes share the square from 0.4 to 0.6. Key 2 lies above key 1, so the point at 0.5
    // belongs to the second probe, while 0.2 is over the first alone.
    Probe* Under = Add(1, 0.1, 0.1, 0.6, 0.6);
    Probe* Over = Add(2, 0.4, 0.4, 0.9, 0.9);
    FrameAt(CX(0.2), CY(0.2), false);
    ASSERT_TRUE(Under->bHasMouseOver);
    // Counted after the first frame, so the checks below measure just the press and the release.
    const int UnderProcessed = Under->Processed;
    const int OverProcessed = Over->Processed;

    FrameAt(CX(0.5), CY(0.5), true);
    FrameAt(CX(0.5), CY(0.5), false);
    // One leave event for two covered frames: it is sent when the hover ends, not repeated while
    // the cover lasts.
    EXPECT_EQ(Under->Outs, 1);
    EXPECT_FALSE(Under->bHasMouseOver);
    EXPECT_TRUE(Under->Clicks.empty());
    EXPECT_TRUE(Under->Releases.empty());
    EXPECT_EQ(Under->Processed, UnderProcessed) << "a covered widget sits the frames out";
    EXPECT_TRUE(Over->bHasMouseOver);
    EXPECT_EQ(Over->Clicks, std::vector<int>{0});
    EXPECT_EQ(Over->Releases, std::vector<int>{0});
    EXPECT_EQ(Over->Processed, OverProcessed + 2);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

TEST_F(input, WindowLevelCoverOrIconifyTakesTheHoverAway)
{
    struct Case
    {
        const char* Name;
        std::function<void()> Setup;
    } Cases[] = {
        {"another window above the pointer",
         [this] {
             // Covers the whole screen, so the pointer is over the other window wherever it goes.
             GLWindow* Cover = App.EmplaceWindow<GLWindow>(2);
             Cover->X1 = -1.0, Cover->Y1 = 1.0, Cover->X2 = 1.0, Cover->Y2 = -1.0;
         }},
        {"iconified", [this] { Win->bIconified = true; }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Win->bIconified = false;
        // Removes the cover of the row before. On the first row no window 2 exists, and the call
        // has to accept that.
        App.DestroyWindow(2);
        Probe* W = Add(1, 0.0, 0.0, 1.0, 1.0);
        // Hover comes with pointer motion.
        Frame(0, 0, false);
        FrameAt(CX(0.5), CY(0.5), false);
        ASSERT_TRUE(W->bHasMouseOver);
        // Taken after the hover frame, so an equal count later means the widget was left out of
        // the press frame.
        const int Processed = W->Processed;
        C.Setup();
        FrameAt(CX(0.5), CY(0.5), true);
        EXPECT_EQ(W->Outs, 1);
        EXPECT_TRUE(W->Clicks.empty());
        EXPECT_EQ(W->Processed, Processed);
    }
}

// ---- Moving and resizing widgets ------------------------------------------------------------

TEST_F(input, WidgetTopLeftCornerMovesUnlessNotDraggable)
{
    struct Case
    {
        const char* Name;
        bool bDraggable, bResizable;
        // Mode is a set of bits: 1 is a move, 2 | 8 together the top-left resize, and 0 no
        // interaction. The cursor follows from it, 11 for the move and 1 for the corner.
        int Mode, Cursor;
        bool bOwnClick;
    } Cases[] = {
        {"draggable and resizable: move", true, true, 1, 11, false},
        {"draggable only: move", true, false, 1, 11, false},
        {"resizable only: top-left resize", false, true, 2 | 8, 1, false},
        {"neither: an ordinary click", false, false, 0, 0, true},
    };
    App.bAllowTransformEdit = true;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The press lands on the widget's own top-left corner, where move and resize handles
        // overlap. The rows show that the move wins whenever dragging is allowed.
        Probe* W = Add(1, 0.25, 0.25, 0.5, 0.5);
        W->bDraggable = C.bDraggable;
        W->bResizable = C.bResizable;
        FrameAt(CX(0.25), CY(0.25), false);
        FrameAt(CX(0.25), CY(0.25), true);
        EXPECT_EQ(Win->PointerInteraction.ChildMode, C.Mode);
        EXPECT_EQ(Win->PointerInteraction.CaptureMode,
                  C.Mode ? GLWindow::PointerCaptureChildInteract : GLWindow::PointerCaptureNone);
        EXPECT_EQ(App.GetCursorKind(), C.Cursor);
        // Clicks is filled by the override in Probe. An empty list after a started interaction
        // means that the override was bypassed.
        EXPECT_EQ(W->Clicks, C.bOwnClick ? std::vector<int>{0} : std::vector<int>{})
            << "starting an interaction gives the widget only the base click";
        FrameAt(CX(0.25), CY(0.25), false);
        // Letting go has to end the interaction, and where none was started the mode is simply
        // still none.
        EXPECT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureNone);
    }
}

TEST_F(input, MovedWidgetStaysInsideTheContentRectangle)
{
    App.bAllowTransformEdit = true;
    Probe* W = Add(1, 0.25, 0.25, 0.5, 0.5);
    // The press pixel is kept because the first row's target is given relative to it.
    const int StartX = PxX(CX(0.25)), StartY = PxY(CY(0.25));
    Frame(StartX, StartY, true);
    ASSERT_EQ(Win->PointerInteraction.ChildMode, 1);
    // The rows are stages of one held drag, and the release comes after the loop. In the first,
    // 0.2 NDC is 0.2 / 0.98 = 0.204 of the width and 0.2 / 1.12 = 0.179 of the height. The last
    // stops at 0.75 because the widget is 0.25 wide and high and must end at 1.
    struct Case
    {
        const char* Name;
        int X, Y;
        double SX1, SY1;
    } Cases[] = {
        // 100 px right is 0.2 NDC, 50 px down 0.2 NDC.
        {"within the window", StartX + 100, StartY + 50, 0.25 + 0.2 / kContentW, 0.25 + 0.2 / kContentH},
        {"past the top-left of the screen", 0, 0, 0.0, 0.0},
        {"past the bottom-right of the screen", 999, 499, 0.75, 0.75},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Frame(C.X, C.Y, true);
        EXPECT_EQ(App.GetCursorKind(), 11);
        EXPECT_NEAR(W->SX1, C.SX1, 1e-6);
        EXPECT_NEAR(W->SY1, C.SY1, 1e-6);
        EXPECT_NEAR(W->SX2 - W->SX1, 0.25, 1e-9) << "a move keeps the size";
        EXPECT_NEAR(W->SY2 - W->SY1, 0.25, 1e-9);
    }
    // This pixel lies outside the window, whose last one is (749, 399). The drag still receives
    // the release and the frame counts as handled by a widget.
    Frame(999, 499, false);
    EXPECT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureNone);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

TEST_F(input, ResizedWidgetKeepsItsMinimumWidthOfAtLeast0_002)
{
    struct Case
    {
        // A pixel is 2 / 1000 = 0.002 NDC wide here, so 10 px ask for 0.02. The floor is set in
        // NDC and not as a fraction of the content.
        double MinWidthPx;
        double WidthNdc;
    } Cases[] = {
        {0.0, 0.002},
        {0.5, 0.002}, // 0.001 NDC on this drawable: raised
        {10.0, 0.02},
    };
    App.bAllowTransformEdit = true;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.MinWidthPx);
        Probe* W = Add(1, 0.25, 0.25, 0.5, 0.5);
        W->MinWidthPx = C.MinWidthPx;
        // Just inside the right edge: the handle counts only over the widget.
        Frame(PxX(CX(0.5)) - 1, PxY(CY(0.375)), true);
        // The press is at mid-height, away from the corners, so a single edge is taken.
        ASSERT_EQ(Win->PointerInteraction.ChildMode, 4) << "the right edge";
        EXPECT_EQ(App.GetCursorKind(), 6);
        // Pixel 0 is far to the left of the widget's left edge; without the limit the width would
        // turn negative.
        Frame(0, PxY(CY(0.375)), true);
        // SX1 and SX2 are fractions of the content width, so their difference is scaled back to
        // NDC before the comparison.
        EXPECT_NEAR((W->SX2 - W->SX1) * kContentW, C.WidthNdc, 1e-9);
        EXPECT_NEAR(W->SX1, 0.25, 1e-12) << "the left edge stays";
        Frame(0, PxY(CY(0.375)), false);
    }
}

// A slow frame may bring a drag's last move with its release: a widget moved or resized
// ends where the button came up, as for a drag that was seen there held.
TEST_F(input, AWidgetDragEndsWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    App.bAllowTransformEdit = true;
    for (const bool bResize : {false, true}) {
        // Quick leaves out the held frame at the target, so the release itself has to carry the
        // last movement. Slow is the drag it must match.
        for (const bool bQuick : {false, true}) {
            SCOPED_TRACE(std::string(bResize ? "resize " : "move ") + (bQuick ? "quick" : "slow"));
            Probe* W = Add(1, 0.25, 0.25, 0.5, 0.5);
            // The resize presses pixel 499, whose centre is x -0.001, while the edge is at 0.0.
            // The edge follows the pointer and so ends slightly short, which is why its tolerance
            // is wider than that of the move.
            const int StartX = bResize ? PxX(CX(0.5)) - 1 : PxX(CX(0.25)), StartY = PxY(CY(bResize ? 0.375 : 0.25));
            Frame(StartX, StartY, false);
            Frame(StartX, StartY, true);
            ASSERT_EQ(Win->PointerInteraction.ChildMode, bResize ? 4 : 1);
            if (!bQuick)
                Frame(StartX + 100, StartY + 50, true);
            Frame(StartX + 100, StartY + 50, false);
            EXPECT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureNone);
            // 100 px right is 0.2 NDC, 50 px down 0.2 NDC; a resized edge goes under the
            // pointer, which pressed a pixel inside it.
            EXPECT_NEAR(W->SX2, 0.5 + 0.2 / kContentW, bResize ? 0.0021 / kContentW : 1e-6);
            // A right-edge resize ignores the 50 px of vertical movement, so the top stays at
            // 0.25; a move shifts it by 0.2 / 1.12.
            EXPECT_NEAR(W->SY1, bResize ? 0.25 : 0.25 + 0.2 / kContentH, 1e-6);
        }
    }
}

// A release the window did not see (the pointer was over another window) still ends the
// drag, so the next press elsewhere does not carry the widget along.
TEST_F(input, MissedReleaseEndsTheWidgetDrag)
{
    App.bAllowTransformEdit = true;
    Probe* W = Add(1, 0.25, 0.25, 0.5, 0.5);
    FrameAt(CX(0.25), CY(0.25), true);
    ASSERT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureChildInteract);
    GLWindow* Cover = App.EmplaceWindow<GLWindow>(2);
    // Covers x 0.6 to 1.0, clear of the tested window. Pixel 900 has its centre at 0.801, so the
    // button comes up over this window instead.
    Cover->X1 = 0.6, Cover->Y1 = 1.0, Cover->X2 = 1.0, Cover->Y2 = -1.0;
    Frame(900, 250, false);
    // Back over the first window with the button already up: this frame must notice that the drag
    // is over.
    Frame(500, 250, false);
    EXPECT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureNone);
    // A new press on empty content followed by a held move across the widget. A drag still alive
    // would pull the widget along and change the exact 0.25 checked below.
    FrameAt(CX(0.9), CY(0.9), true);
    FrameAt(CX(0.1), CY(0.1), true);
    EXPECT_DOUBLE_EQ(W->SX1, 0.25);
    EXPECT_DOUBLE_EQ(W->SY1, 0.25);
}

// ---- The status bar -------------------------------------------------------------------------

TEST_F(input, StatusBarTopEdgeDragsItsHeightWithinLimits)
{
    // The 22 px bar's top edge lies at y -0.492; pixel row 373 is just inside it.
    struct Case
    {
        const char* Name;
        bool bAllow, bHasTitleBar;
        int ToY;
        double HeightPx;
    } Cases[] = {
        {"30 px up grows it by 30 px", true, true, 343, 52.0},
        {"far down stops at 18 px", true, true, 499, 18.0},
        // 300 px window - 15 px title - 24 px.
        {"far up leaves 24 px and the title", true, true, 0, 261.0},
        // Without a title the 20 px border counts instead.
        {"far up without a title", true, false, 0, 256.0},
        {"editing not allowed", false, true, 343, 22.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        App.bAllowTransformEdit = C.bAllow;
        Win->bHasStatusBar = true;
        Win->bHasTitleBar = C.bHasTitleBar;
        // Each drag starts from 22 px again, because the row before changed the height.
        Win->StatusBarHeightPx = 22.0;
        Frame(500, 373, false);
        // Cursor 7 is the one the window's top edge uses. It appears on hover, before anything is
        // pressed.
        EXPECT_EQ(App.GetCursorKind(), C.bAllow ? 7 : 0) << "hovering the handle";
        Frame(500, 373, true);
        EXPECT_EQ(Win->PointerInteraction.CaptureMode,
                  C.bAllow ? GLWindow::PointerCaptureStatusBarResize : GLWindow::PointerCaptureNone);
        Frame(500, C.ToY, true);
        EXPECT_NEAR(Win->StatusBarHeightPx, C.HeightPx, 1e-9);
        if (C.bAllow) {
            EXPECT_EQ(App.GetCursorKind(), 7);
        }
        Frame(500, C.ToY, false);
        EXPECT_EQ(Win->PointerInteraction.CaptureMode, GLWindow::PointerCaptureNone);
        // The start height kept for the drag is cleared on release; where editing is not allowed
        // it was never set.
        EXPECT_EQ(Win->PointerInteraction.StartHeightPx, 0.0);
    }
}

// ---- Double clicks --------------------------------------------------------------------------

TEST_F(input, TitleBarDoubleClickTogglesOnlyOnEmptyTitleSpace)
{
    // Title bar y 0.54..0.59; the maximise control spans x 0.379..0.412, close 0.446..0.479.
    struct Case
    {
        const char* Name;
        int X, Y, Button;
        bool bToggles;
    } Cases[] = {
        {"maximise control", 697, 112, 0, false},
        {"close control", 731, 112, 0, false},
        {"secondary button on empty title space", 400, 112, 2, false},
        {"content below the title", 400, 250, 0, false},
        {"empty title space", 400, 112, 0, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Events.clear();
        // Only the pointer state is set, without a processing pass. The handler gets no
        // coordinates, so it has to read the position from there.
        PointerFrame(C.X, C.Y, false);
        Win->EventMouseDoubleClick(C.Button);
        EXPECT_EQ(Win->bMaximized, C.bToggles);
        // The order counts: the state change is reported first and the new geometry after it.
        const std::vector<std::string> Expected =
            C.bToggles ? std::vector<std::string>{"Maximized", "GeometryChanged"} : std::vector<std::string>{};
        EXPECT_EQ(TakeEventNames(), Expected);
    }
    // Once more on the maximized window's title restores it.
    PointerFrame(400, PxY(Win->Y1 - 0.03), false);
    // The row was worked out from the current Y1, since maximizing moved the title away from row
    // 112.
    Win->EventMouseDoubleClick(0);
    EXPECT_FALSE(Win->bMaximized);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Restored", "GeometryChanged"}));
    // Restoring has to bring back the exact rectangle the window had before it was maximized.
    EXPECT_DOUBLE_EQ(Win->X1, -0.5);
    EXPECT_DOUBLE_EQ(Win->Y1, 0.6);
}

TEST_F(input, DoubleClickGoesToTheDeepestWidget)
{
    // Key 1: a panel over the whole content holding a panel over its left half, which holds
    // a probe over its top-left quarter. Key 2: a probe in the bottom-right corner, above.
    ProbePanel* Outer = Win->EmplaceChild<ProbePanel>(1, 1);
    // Without padding the fractions nest exactly. The deepest probe covers half of the inner
    // panel, which is 0 to 0.25 of the content across and 0 to 0.5 down.
    Outer->PaddingPx = 0.0;
    ProbePanel* Inner = Outer->EmplaceChild<ProbePanel>(1, 2);
    Inner->PaddingPx = 0.0;
    Inner->SX1 = 0.0, Inner->SY1 = 0.0, Inner->SX2 = 0.5, Inner->SY2 = 1.0;
    Probe* Deepest = Inner->EmplaceChild<Probe>(1, 3);
    Deepest->SX1 = 0.0, Deepest->SY1 = 0.0, Deepest->SX2 = 0.5, Deepest->SY2 = 0.5;
    Probe* Above = Add(2, 0.75, 0.75, 1.0, 1.0);

    struct Case
    {
        const char* Name;
        // Fractions of the window's content. The point (0.4, 0.8) is (0.8, 0.8) within the inner
        // panel, outside the probe that ends at 0.5 there.
        double FX, FY;
        int Receiver; // 0 outer, 1 inner, 2 deepest, 3 above
    } Cases[] = {
        {"nested probe", 0.1, 0.1, 2},
        {"inner panel outside its probe", 0.4, 0.8, 1},
        {"outer panel only", 0.7, 0.2, 0},
        {"higher-keyed widget over the outer panel", 0.9, 0.9, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Outer->DoubleClicks = Inner->DoubleClicks = Deepest->DoubleClicks = Above->DoubleClicks = 0;
        // A frame lays the widgets out at their rectangles.
        FrameAt(CX(C.FX), CY(C.FY), false);
        Win->EventMouseDoubleClick(0);
        const int Got[] = {Outer->DoubleClicks, Inner->DoubleClicks, Deepest->DoubleClicks, Above->DoubleClicks};
        // Checks the other three counters as well, so a double click that also reached a parent
        // panel would fail.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Got[i], i == C.Receiver ? 1 : 0) << "receiver " << i;
    }
    // Double clicks on the content must not work as title clicks.
    EXPECT_FALSE(Win->bMaximized);
}

// ---- Keys and text --------------------------------------------------------------------------

TEST_F(input, KeysReachTheWindowThenWidgetsInAscendingKeyOrder)
{
    struct Case
    {
        const char* Name;
        // Holds widget keys, with -1 for none; WindowTakes is a key symbol instead.
        int WindowTakes, WidgetTakes, HiddenKey;
        bool bWindowActive;
        std::vector<std::string> Log;
        bool bResult;
    } Cases[] = {
        {"the window first", 65, -1, -1, true, {"window"}, true},
        {"nobody takes it", -1, -1, -1, true, {"window", "2", "5", "9"}, false},
        {"the first taker ends it", -1, 5, -1, true, {"window", "2", "5"}, true},
        {"a hidden widget is skipped", -1, -1, 5, true, {"window", "2", "9"}, false},
        {"an inactive window gets nothing", 65, -1, -1, false, {}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starts each row with new probes, so a hidden one or a taker from the row before does not
        // remain.
        ClearWidgets();
        Log.clear();
        Win->TakeKey = C.WindowTakes;
        // The last row sets the window to take key 65 but makes it inactive, so the empty log
        // shows that even its own handler is not asked.
        Win->bActive = C.bWindowActive;
        // Inserted out of order: the map's key order decides.
        for (const int Key : {5, 2, 9}) {
            Probe* W = Add(Key, 0.0, 0.0, 1.0, 1.0);
            W->TakeKey = Key == C.WidgetTakes ? 65 : -1;
            W->bVisible = Key != C.HiddenKey;
        }
        EXPECT_EQ(Win->DispatchGlobalKey(65, false, false, false), C.bResult);
        EXPECT_EQ(Log, C.Log);
    }
}

TEST_F(input, PriorityKeysSkipTheWindowAndWidgetsThatDoNotAsk)
{
    struct Case
    {
        const char* Name;
        // Lists the askers out of order in places: {9, 2} must still be served as 2, then 9.
        std::vector<int> Wanting;
        int WidgetTakes;
        std::vector<std::string> Log;
        bool bResult;
    } Cases[] = {
        {"nobody asks", {}, -1, {}, false},
        {"askers in key order", {9, 2}, -1, {"2", "9"}, false},
        {"the first asker that takes it ends it", {2, 5, 9}, 5, {"2", "5"}, true},
    };
    // The window would take this key if it were asked, so both the expected results and the logs
    // would fail should priority dispatch include it.
    Win->TakeKey = 65;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ClearWidgets();
        Log.clear();
        for (const int Key : {5, 2, 9}) {
            Probe* W = Add(Key, 0.0, 0.0, 1.0, 1.0);
            W->TakeKey = Key == C.WidgetTakes ? 65 : -1;
            // Widgets not listed stay silent and must be missing from the log, as key 5 is in the
            // second row.
            W->bPriority = std::find(C.Wanting.begin(), C.Wanting.end(), Key) != C.Wanting.end();
        }
        EXPECT_EQ(Win->DispatchPriorityGlobalKey(65, false, false, false), C.bResult);
        EXPECT_EQ(Log, C.Log);
    }
}

TEST_F(input, WholeTextGoesToTheWindowThenWidgetsBeforeAnyCharacter)
{
    struct Case
    {
        const char* Name;
        bool bWindowTakes;
        int WidgetTakes;
        std::vector<std::string> Log;
    } Cases[] = {
        {"the window takes it", true, -1, {"window:hi"}},
        {"the second widget takes it", false, 2, {"window:hi", "1:hi", "2:hi"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ClearWidgets();
        Log.clear();
        Win->bTakeText = C.bWindowTakes;
        Probe* A = Add(1, 0.0, 0.0, 1.0, 1.0);
        Probe* B = Add(2, 0.0, 0.0, 1.0, 1.0);
        A->bTakeText = C.WidgetTakes == 1;
        B->bTakeText = C.WidgetTakes == 2;
        // Both probes would accept single characters, so if the text were also offered one by one,
        // "hi" would show up in Offered.
        A->TakeChar = B->TakeChar = [](char) { return true; };
        EXPECT_TRUE(Win->DispatchTextInput("hi"));
        EXPECT_EQ(Log, C.Log);
        EXPECT_EQ(A->Offered + B->Offered, "") << "no character fallback";
    }
    // Null has to be refused before the handlers run, because they append the text to a string,
    // which is undefined for a null pointer.
    EXPECT_FALSE(Win->DispatchTextInput(nullptr));
}

// Each character goes to the first widget that takes it and no further, and only the ASCII
// characters of an unconsumed text are offered one by one: a multi-byte character is never
// split into bytes that a widget could insert on its own.
TEST_F(input, TextCharactersGoToTheFirstTakerAndMultiByteCharactersStayWhole)
{
    auto Digits = [](char c) { return c >= '0' && c <= '9'; };
    auto Anything = [](char) { return true; };
    // For a1é2 the first probe is offered a, 1 and 2 and keeps the digits, so just a reaches the
    // second; the two bytes of é reach neither. That literal is split before the 2 because a hex
    // escape would otherwise swallow the digit.
    struct Case
    {
        const char* Name;
        const char* Text;
        std::function<bool(char)> FirstTakes;
        std::string FirstOffered, FirstTaken, SecondOffered, SecondTaken;
        // True as soon as one character was taken, so a text with nothing to offer gives false
        // even though both probes would accept anything.
        bool bResult;
    } Cases[] = {
        {"both take everything: the lower key wins", "a\xc3\xa9 b", Anything, "a b", "a b", "", "", true},
        {"a refused character moves on", "a1\xc3\xa9" "2", Digits, "a12", "12", "a", "a", true},
        {"CJK and emoji alone offer nothing", "\xe6\xbc\xa2\xf0\x9f\x98\x80", Anything, "", "", "", "", false},
        {"stray continuation bytes offer nothing", "\x80\xbf", Anything, "", "", "", "", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ClearWidgets();
        Probe* First = Add(1, 0.0, 0.0, 1.0, 1.0);
        Probe* Second = Add(2, 0.0, 0.0, 1.0, 1.0);
        // bTakeText stays false on the window and both probes, so the whole text is refused first
        // and the character stage is reached.
        First->TakeChar = C.FirstTakes;
        Second->TakeChar = Anything;
        EXPECT_EQ(Win->DispatchTextInput(C.Text), C.bResult);
        EXPECT_EQ(First->Offered, C.FirstOffered);
        EXPECT_EQ(First->Taken, C.FirstTaken);
        EXPECT_EQ(Second->Offered, C.SecondOffered);
        EXPECT_EQ(Second->Taken, C.SecondTaken);
    }
}

} // namespace
