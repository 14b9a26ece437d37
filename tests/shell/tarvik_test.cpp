// The window owner: EmplaceWindow's replacement order, the frame's call order, input
// routing, focus, occlusion and toasts, with the recording renderer standing in for GL.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_base.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/joystick.h"
#include "core/mouse.h"
#include "platform/sdl_compat_desktop_events.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "ui/glchild_tree.h"
#include "ui/glwindow.h"

namespace {

using Trace = std::vector<std::string>;

// A window that writes each call into a shared trace and draws one rectangle.
class TraceWindow : public GLWindow
{
public:
    TraceWindow(Trace* Out, std::string Name) : Log(Out), Tag(std::move(Name)) {}
    // Logged apart from Destroy, so a trace shows both that teardown ran and that the object was
    // freed after it. The trace behind Log must therefore outlive the window.
    ~TraceWindow() override { Log->push_back(Tag + ".delete"); }

    bool Init() override
    {
        Log->push_back(Tag + ".Init " + std::to_string(WindowID));
        return GLWindow::Init();
    }
    void Destroy() override
    {
        Log->push_back(Tag + ".Destroy");
        GLWindow::Destroy();
    }
    void BackgroundTick() override { Log->push_back(Tag + ".BackgroundTick"); }
    void MouseProcessing() override { Log->push_back(Tag + ".MouseProcessing"); }
    void Render(double DeltaX, double DeltaY) override
    {
        Log->push_back(Tag + ".Render " + std::to_string(DeltaX));
        (void)DeltaY;
        // When the renderer refuses the group, both the draw and endFrame are skipped; an endFrame
        // without its beginFrame would count as a nesting error.
        if (p->pRend->beginFrame()) {
            p->pRend->drawRect(float(X1), float(Y1), float(X2), float(Y2), GLColor());
            p->pRend->endFrame();
        }
    }

    Trace* Log;
    std::string Tag;
};

// Windows and events write into the same trace, so a test can check their order against each
// other. UserData must be the Trace passed to SubscribeAll.
void RecordEvent(void* UserData, const WindowEvent& Event)
{
    static_cast<Trace*>(UserData)->push_back(std::string(WindowEventTypeName(Event.Type)) + " " +
                                             std::to_string(Event.WindowID));
}

class tarvik : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pJoystick = &Pad;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        p = &Root;
        App.OnApplyCursor = [this](int Kind) { ShownCursor = Kind; };
        App.GetWindowEventDispatcher().SubscribeAll(&Log, RecordEvent);
    }
    void TearDown() override
    {
        // Windows are destroyed while p still leads to live objects; only then is it cleared, as
        // Root dies with the fixture.
        App.DestroyAllWindows();
        p = nullptr;
    }

    // Coordinates run from -1 to 1 with Y upward, so (X1, Y1) is the top left corner and Y1 is
    // greater than Y2. The rectangle is set after EmplaceWindow returns, so Init does not see it.
    TraceWindow* Open(std::uint64_t Id, const std::string& Name, double X1, double Y1, double X2, double Y2)
    {
        TraceWindow* Window = App.EmplaceWindow<TraceWindow>(Id, &Log, Name);
        Window->X1 = X1, Window->Y1 = Y1, Window->X2 = X2, Window->Y2 = Y2;
        // Kept where the test puts it.
        Window->SetUsableViewportClampEnabled(false);
        return Window;
    }

    // Declared before App and so destroyed after it, which keeps the trace valid for anything App
    // still writes while it is destroyed.
    Trace Log;
    CoreSDL Screen{200, 100};
    Mouse Pointer;
    Joystick Pad;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Core Root;
    int ShownCursor = -1;
};

TEST_F(tarvik, EmplaceWindowReplacesInOrder)
{
    TraceWindow* First = App.EmplaceWindow<TraceWindow>(7, &Log, "A");
    EXPECT_EQ(First->WindowID, 7u);
    EXPECT_EQ(Log, (Trace{"A.Init 7", "Created 7"})) << "WindowID is set before Init";
    EXPECT_EQ(App.GetWindow(7), First);
    EXPECT_EQ(App.GetWindowAs<TraceWindow>(7), First);
    EXPECT_EQ(App.GetWindow(8), nullptr);

    Log.clear();
    TraceWindow* Second = App.EmplaceWindow<TraceWindow>(7, &Log, "B");
    // The old window is reported, torn down and freed before the new one's Init runs. The
    // constructor logs nothing, so the trace leaves open when B is constructed.
    EXPECT_EQ(Log, (Trace{"Destroyed 7", "A.Destroy", "A.delete", "B.Init 7", "Created 7"}));
    EXPECT_EQ(App.GetWindow(7), Second);
    EXPECT_EQ(App.GetStackingOrder(), std::vector<std::uint64_t>{7});

    Log.clear();
    EXPECT_TRUE(App.DestroyWindow(7));
    EXPECT_FALSE(App.DestroyWindow(7));
    EXPECT_EQ(Log, (Trace{"Destroyed 7", "B.Destroy", "B.delete"}));
}

TEST_F(tarvik, FrameTicksPointsAndDrawsInStackingOrder)
{
    Open(1, "Back", -1, 1, 0, 0);
    Open(2, "Front", -0.5, 0.5, 0.5, -0.5);
    Rend.ConsumeDamage();
    Log.clear();
    bool bBegan = false;
    App.OnInputBeginFrame = [&] { bBegan = true; };

    // Nothing changed: the frame runs its logic but draws nothing.
    EXPECT_FALSE(App.Frame({}));
    EXPECT_TRUE(bBegan);
    // Ticks run from back to front, but the pointer is offered from front to back, so the front
    // window can claim it first.
    EXPECT_EQ(Log, (Trace{"Back.BackgroundTick", "Front.BackgroundTick", "Front.MouseProcessing",
                          "Back.MouseProcessing"}));
    EXPECT_EQ(Rend.Count("BeginScreenFrame"), 0u);

    Log.clear();
    // This patch meets Back only at its corner (0, 0), yet both windows are expected to render.
    // They do so from back to front, so that Front paints over Back.
    Rend.invalidateRectNDC(0, 0, 0.1f, -0.1f, RenderDamageReason::Animation);
    EXPECT_TRUE(App.Frame({}));
    EXPECT_EQ(Log, (Trace{"Back.BackgroundTick", "Front.BackgroundTick", "Front.MouseProcessing",
                          "Back.MouseProcessing", "Back.Render 0.000000", "Front.Render 0.000000"}));
    EXPECT_EQ(Rend.Count("drawRect"), 2u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_FALSE(Rend.HasDamage());
}

TEST_F(tarvik, RefusedDrawGroupSkipsOnlyThatWindow)
{
    Open(1, "Refused", -1, 1, 0, 0);
    Open(2, "Drawn", 0, 1, 1, 0);
    // The refusal hits the first group asked for, which is the lower window's, since drawing
    // starts at the back.
    Rend.FailNextBeginFrames(1);
    Rend.invalidateFullFrame(RenderDamageReason::FullInvalidate);
    EXPECT_TRUE(App.Frame({}));
    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 1u);
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(Rects[0].GroupDepth, 1);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    // The recorder reports broken nesting instead of hiding it.
    Rend.endFrame();
    // No group is open by now, so this draw and the lone pop after it each count as one error;
    // with the endFrame before them that makes three.
    Rend.drawRect(0, 0, 1, 1, GLColor());
    Rend.PopScissor();
    EXPECT_FALSE(Rend.IsBalanced());
    EXPECT_EQ(Rend.Errors().size(), 3u) << Rend.ErrorText();
    Rend.Clear();
}

TEST_F(tarvik, EventsMoveThePointerAndTheJoystick)
{
    Open(1, "Editor", -1, 1, 0, -1);
    Open(2, "Other", 0, 1, 1, -1);
    // Window 1 was opened first and so lies at the bottom; activating it moves it to the end of
    // the stacking order, which is the top.
    EXPECT_TRUE(App.ActivateWindow(1, true, true, false));
    EXPECT_EQ(App.GetFocusedWindow(), App.GetWindow(1));
    EXPECT_EQ(App.GetStackingOrder(), (std::vector<std::uint64_t>{2, 1}));
    Log.clear();

    using Kind = sdl_compat::DesktopEventKind;
    constexpr int kLeftStickY = 1; // the controller's axis numbering
    std::vector<sdl_compat::DesktopEvent> Events(4);
    Events[0].Kind = Kind::MouseMotion;
    Events[0].Pointer.X = 150;
    Events[0].Pointer.Y = 25;
    Events[1].Kind = Kind::MouseButtonDown;
    Events[1].Pointer.Button = sdl_compat::kMouseButtonLeft;
    Events[1].Pointer.X = 150;
    Events[1].Pointer.Y = 25;
    Events[2].Kind = Kind::MouseWheel;
    Events[2].Wheel.StepsY = -1;
    Events[3].Kind = Kind::ControllerAxis;
    Events[3].Controller.Axis = kLeftStickY;
    Events[3].Controller.Value = -32768;
    int MouseEvents = 0;
    App.OnInputMouseEvent = [&](const sdl_compat::DesktopEvent&) { ++MouseEvents; };

    EXPECT_TRUE(App.Frame(Events)) << "input redraws";
    EXPECT_EQ(MouseEvents, 3);
    EXPECT_EQ(Pointer.X, 150u);
    EXPECT_EQ(Pointer.Y, 25u);
    // The position is that of the pixel's centre: 150.5 * 2 / 200 - 1 = 0.505 and 1 - 25.5 * 2 /
    // 100 = 0.49. Pixel rows count downward, so Y is flipped.
    EXPECT_NEAR(Pointer.X3D, 0.505, 1e-9);
    EXPECT_NEAR(Pointer.Y3D, 0.49, 1e-9);
    EXPECT_TRUE(Pointer.pButton[0]);
    // Down now but up in the previous state is what marks a fresh press; after the next frame both
    // are set.
    EXPECT_FALSE(Pointer.pPrevButton[0]);
    EXPECT_TRUE(Pointer.pButton[Mouse::kWheelDown]);
    EXPECT_FLOAT_EQ(Pad.GetAxis(kLeftStickY), -1.0f);

    App.Frame({});
    EXPECT_TRUE(Pointer.pPrevButton[0]);
    EXPECT_TRUE(Pointer.pButton[0]) << "held until released";
    EXPECT_FALSE(Pointer.pButton[Mouse::kWheelDown]) << "the wheel lasts one frame";
}

TEST_F(tarvik, PointerFlagsAndCursorAreReset)
{
    struct Claimer : GLWindow
    {
        int Kind = 0;
        void MouseProcessing() override
        {
            // With Kind 0 the window makes no call, which lets a later frame show that the desktop
            // itself resets the claim.
            if (Kind)
                p->pTarvik->SetChildWindowCursorAndMarkProcessed(Kind);
        }
    };
    Claimer* Window = App.EmplaceWindow<Claimer>(3);
    // No resize band, whose cursor the desktop would show.
    Window->bResizable = false;
    Window->Kind = Tarvik::CursorMove;
    App.Frame({});
    EXPECT_EQ(ShownCursor, Tarvik::CursorMove);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_TRUE(App.IsChildWindowCursorClaimed());
    Window->Kind = 0;
    App.Frame({});
    EXPECT_FALSE(App.IsChildWindowProcessed());
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    EXPECT_EQ(ShownCursor, Tarvik::CursorDefault) << "no choice this frame: the default";
    App.SetCursor(Tarvik::CursorResizeLeft, false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorResizeLeft);
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    App.SetCursor(42, false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorDefault) << "unknown kinds fall back to the default";
    App.SetCursor(12, false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorHand) << "kind 12 is the pointing hand of menu rows";
}

TEST_F(tarvik, WindowClosingItselfDuringItsTickIsSafe)
{
    struct SelfCloser : GLWindow
    {
        // Removes the window from inside its own tick, so the frame's walk over the windows must
        // cope with an entry that disappears. The call comes last in the method, so no member is
        // read after it.
        void BackgroundTick() override { static_cast<DesktopTarvik*>(p->pTarvik)->DestroyWindow(WindowID); }
    };
    App.EmplaceWindow<SelfCloser>(5);
    Log.clear();
    App.Frame({});
    EXPECT_EQ(App.GetWindow(5), nullptr);
    EXPECT_EQ(Log, Trace{"Destroyed 5"});
}

TEST_F(tarvik, OcclusionCountsOnlyWindowsAbove)
{
    Open(1, "Low", -1, 1, 1, -1);
    TraceWindow* High = Open(2, "High", -0.5, 0.5, 0.5, -0.5);
    Pointer.X3D = 0, Pointer.Y3D = 0;
    EXPECT_TRUE(App.IsAWindowAboveCoordinate(1));
    EXPECT_FALSE(App.IsAWindowAboveCoordinate(2));
    // Still inside Low but right of High's edge at 0.5: a window does not count as lying above
    // itself.
    Pointer.X3D = 0.9;
    EXPECT_FALSE(App.IsAWindowAboveCoordinate(1));

    EXPECT_TRUE(App.IsScreenRectOccludedByWindowsAbove(1, -0.4, 0.4, 0.4, -0.4, false));
    // The left edge at -0.6 sticks out past High's -0.5, and partial cover is not occlusion.
    EXPECT_FALSE(App.IsScreenRectOccludedByWindowsAbove(1, -0.6, 0.4, 0.4, -0.4, false));
    // With the last argument true only windows marked bOcclusionOpaque count, and High is not
    // marked yet.
    EXPECT_FALSE(App.IsScreenRectOccludedByWindowsAbove(1, -0.4, 0.4, 0.4, -0.4, true));
    High->bOcclusionOpaque = true;
    EXPECT_TRUE(App.IsScreenRectOccludedByWindowsAbove(1, -0.4, 0.4, 0.4, -0.4, true));
    High->bVisible = false;
    EXPECT_FALSE(App.IsScreenRectOccludedByWindowsAbove(1, -0.4, 0.4, 0.4, -0.4, false));
}

TEST_F(tarvik, FocusingAWidgetUnfocusesTheLastOne)
{
    struct Holder : GLWindow
    {
        GLChildWindow* Add(int Key)
        {
            // The map owns the widget, so the returned pointer is valid only until its entry is
            // erased or the same key is added again.
            GLChildWindowMap[Key] = std::make_unique<GLChildWindow>(std::uint64_t(Key));
            return GLChildWindowMap[Key].get();
        }
    };
    Holder* Window = App.EmplaceWindow<Holder>(9);
    GLChildWindow* First = Window->Add(1);
    GLChildWindow* Second = Window->Add(2);
    Log.clear();
    App.FocusChildWindow(9, First);
    EXPECT_TRUE(First->bHasFocus);
    EXPECT_TRUE(Window->bHasFocus);
    EXPECT_EQ(Log, Trace{"Focused 9"});
    App.FocusChildWindow(9, Second);
    EXPECT_FALSE(First->bHasFocus);
    EXPECT_TRUE(Second->bHasFocus);

    // The focused widget goes away; focusing another must not touch it.
    Window->GLChildWindowMap.erase(2);
    // Second dangles now, because the map owned it. Clearing its focus flag through a remembered
    // pointer would write to freed memory.
    App.FocusChildWindow(9, First);
    EXPECT_TRUE(First->bHasFocus);

    App.ClearWindowFocus();
    EXPECT_EQ(App.GetFocusedWindow(), nullptr);
    EXPECT_FALSE(Window->bHasFocus);
}

TEST_F(tarvik, MainThreadCallbacksRunInTheFrame)
{
    JobSystem Jobs(1);
    Root.pJobSystem = &Jobs;
    std::vector<int> Seen;
    // Both callbacks wait until Frame runs them, in the order they were queued.
    Jobs.EnqueueMainThread([&] { Seen.push_back(1); });
    Jobs.EnqueueMainThread([&] { Seen.push_back(2); });
    App.Frame({});
    EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
    // Jobs is a local and dies before TearDown runs, so the pointer is cleared to keep Root from
    // referring to a destroyed object.
    Root.pJobSystem = nullptr;
}

TEST_F(tarvik, NotificationsAndScreensAreKept)
{
    App.QueueNotification(Tarvik::NotificationError, "Copy", "Disk full.", 4000);
    App.QueueNotification(Tarvik::NotificationSuccess, "Rip", "Done.", -1);
    const auto Queued = App.TakeNotifications();
    ASSERT_EQ(Queued.size(), 2u);
    EXPECT_EQ(Queued[0].Type, Tarvik::NotificationError);
    EXPECT_EQ(Queued[0].Text, "Disk full.");
    EXPECT_EQ(Queued[1].DurationMs, 0);
    EXPECT_TRUE(App.TakeNotifications().empty());

    EXPECT_EQ(App.GetMainViewScreen(), (Tarvik::ViewScreenRect{0, 0, 200, 100})) << "the drawable by default";
    EXPECT_EQ(App.GetViewScreens().size(), 1u);
    // The second argument is the index of the main screen: 1 picks the rectangle that starts at x
    // = 100.
    App.SetViewScreens({{0, 0, 100, 100}, {100, 0, 100, 100}}, 1);
    EXPECT_EQ(App.GetMainViewScreen(), (Tarvik::ViewScreenRect{100, 0, 100, 100}));
    EXPECT_EQ(App.GetViewScreens().size(), 2u);
}

TEST(app_base, SaveReportsWhyItFailed)
{
    AppBase App;
    std::string Error;
    EXPECT_FALSE(App.SaveProjectState(&Error));
    EXPECT_EQ(Error, "No project is open.");

    int Saves = 0;
    // The reason the next save should fail with; empty lets it succeed.
    std::string Next;
    App.SetProjectSaver([&](std::string* Reason) {
        ++Saves;
        if (Next.empty())
            return true;
        *Reason = Next;
        return false;
    });
    EXPECT_TRUE(App.SaveProjectState(&Error));
    Next = "The disk is full.";
    EXPECT_FALSE(App.SaveProjectState(&Error));
    EXPECT_EQ(Error, "The disk is full.");
    EXPECT_EQ(Saves, 2);
}

TEST(child_tree, TopmostHitIsTheLastKeyThatHoldsThePoint)
{
    GLChildWindow Back(1), Front(2), Hidden(3), Inactive(4);
    for (GLChildWindow* Child : {&Back, &Front, &Hidden, &Inactive}) {
        Child->LX1 = -1, Child->LY1 = 1, Child->LX2 = 0, Child->LY2 = 0;
    }
    // All four start out covering x from -1 to 0 and y from 0 to 1. Front shrinks to the left half
    // of that, while Hidden and Inactive come later in the order but must be skipped.
    Front.LX2 = -0.5;
    Hidden.bVisible = false;
    Inactive.bActive = false;
    std::map<int, GLChildWindow*> Keys = {{1, &Back}, {2, &Front}, {3, &Hidden}, {4, &Inactive}};
    // Key 99 has no widget. Its presence is checked first because operator[] would insert a null
    // entry, and the search has to pass over the null result.
    const auto Resolve = [&](int Key) { return Keys.count(Key) ? Keys[Key] : nullptr; };
    int Prepared = 0;
    const auto Prepare = [&](GLChildWindow*) { ++Prepared; };
    const std::vector<int> Order = {1, 2, 3, 4, 99};

    // At x = -0.75 both Back and Front hold the point and the later key, 2, wins; at -0.25 only
    // Back does. The point (-0.5, 0.0) lies exactly on Front's right and bottom edges and still
    // hits it, so edges are inclusive. The last point is outside them all, which gives key -1 and
    // a null child.
    const struct
    {
        double X, Y;
        int Key;
    } Cases[] = {{-0.75, 0.5, 2}, {-0.25, 0.5, 1}, {-0.5, 0.0, 2}, {0.5, 0.5, -1}};
    for (const auto& C : Cases) {
        const GLDirectChildHit Hit = FindTopmostDirectChildAtPoint(Order, Resolve, Prepare, C.X, C.Y);
        EXPECT_EQ(Hit.Key, C.Key) << C.X << ", " << C.Y;
        EXPECT_EQ(Hit.Child, C.Key < 0 ? nullptr : Keys[C.Key]);
    }
    EXPECT_GT(Prepared, 0);
}

TEST(child_tree, ParentWindowReachesEveryDescendant)
{
    struct Node : GLChildWindow
    {
        std::vector<GLChildWindow*> Children;
        void ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn) override
        {
            for (GLChildWindow* Child : Children)
                Fn(Child);
        }
    };
    Node Root, Middle;
    GLChildWindow Leaf, Sibling;
    Root.Children = {&Middle, &Sibling};
    Middle.Children = {&Leaf};
    GLWindow Host;
    PropagateParentWindowRecursive(&Root, &Host);
    // The element type is spelled out because the list mixes Node and GLChildWindow pointers, from
    // which a plain braced list could not deduce one type.
    for (GLChildWindow* Child : std::initializer_list<GLChildWindow*>{&Root, &Middle, &Leaf, &Sibling})
        EXPECT_EQ(Child->pParentGLWindow, &Host);
    // A null root has to be accepted; a crash here is the only way this call can fail the test.
    PropagateParentWindowRecursive(nullptr, &Host);
}

} // namespace
