// The window owner's handling of top-level windows: moving by the title bar, the edge resize
// a window hands over, title controls, window-level clicks, keys and wheel, and keeping
// windows usable. Scripted frames of synthetic platform events run through the real
// DesktopTarvik, with the recording renderer standing in for GL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "shell/input_events.h"
#include "shell/window_hit.h"
#include "ui/glwindow.h"

namespace {

using Trace = std::vector<std::string>;

constexpr int kW = 800, kH = 600;

// Pixel of an NDC position, the inverse of Mouse::SetPosition.
int PxX(double X)
{
    return int(std::lround((X + 1.0) * kW / 2.0 - 0.5));
}
int PxY(double Y)
{
    return int(std::lround((1.0 - Y) * kH / 2.0 - 0.5));
}

namespace sc = sdl_compat;
using Event = sc::DesktopEvent;
using Kind = sc::DesktopEventKind;

Event Motion(double X, double Y)
{
    Event Out;
    Out.Kind = Kind::MouseMotion;
    Out.Pointer.X = PxX(X);
    Out.Pointer.Y = PxY(Y);
    return Out;
}

Event Button(bool bDown, double X, double Y, std::uint32_t TimeMs = 0, int Which = sc::kMouseButtonLeft)
{
    Event Out;
    Out.Kind = bDown ? Kind::MouseButtonDown : Kind::MouseButtonUp;
    Out.Pointer.Button = Which;
    Out.Pointer.X = PxX(X);
    Out.Pointer.Y = PxY(Y);
    Out.TimeMs = TimeMs;
    return Out;
}

Event Key(bool bDown, sc::SDL_Keycode Code, sc::SDL_Keymod Mods = sc::SDL_KMOD_NONE)
{
    Event Out;
    Out.Kind = bDown ? Kind::KeyDown : Kind::KeyUp;
    Out.Key.Code = Code;
    Out.Key.Mods = Mods;
    return Out;
}

// A window that writes its window-level events into a trace. With bHandOverResize its
// MouseProcessing hands a left press on its edge band to the application, as top-level
// windows do.
class Probe : public GLWindow
{
public:
    Probe(Trace* Out, std::string Name) : Log(Out), Tag(std::move(Name)) {}

    void MouseProcessing() override
    {
        Log->push_back(Tag + ".MouseProcessing");
        const Mouse& Pointer = *p->pMouse;
        if (Pointer.pButton[0])
            HeldX = Pointer.X3D, HeldY = Pointer.Y3D;
        if (!bHandOverResize || !Pointer.pButton[0] || Pointer.pPrevButton[0] || p->pTarvik->HasTopLevelPointerCapture())
            return;
        if (const int Edges = window_hit::ResizeEdgesAt(*this, Pointer.X3D, Pointer.Y3D)) {
            p->pTarvik->PointerCapture = Tarvik::PointerCaptureResizeWindow;
            p->pTarvik->PointerCaptureWindowID = WindowID;
            p->pTarvik->PointerResizeEdges = Edges;
        }
    }
    void EventMouseClick(int ButtonID, double x, double y) override
    {
        Log->push_back(Tag + ".Click " + std::to_string(ButtonID));
        ClickX = x, ClickY = y;
        GLWindow::EventMouseClick(ButtonID, x, y);
    }
    void EventMouseRelease(int ButtonID, double x, double y) override
    {
        Log->push_back(Tag + ".Release " + std::to_string(ButtonID));
        ReleaseX = x, ReleaseY = y;
        GLWindow::EventMouseRelease(ButtonID, x, y);
    }
    void EventMouseDoubleClick(int ButtonID) override { Log->push_back(Tag + ".DoubleClick " + std::to_string(ButtonID)); }
    bool HandlePreciseMouseWheel(float DX, float DY) override
    {
        if (!bPreciseWheel)
            return false;
        char Text[64];
        std::snprintf(Text, sizeof Text, ".PreciseWheel %.2f %.2f", DX, DY);
        Log->push_back(Tag + Text);
        return true;
    }
    bool HandleMouseWheel(int DX, int DY) override
    {
        Log->push_back(Tag + ".Wheel " + std::to_string(DX) + " " + std::to_string(DY));
        return true;
    }
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override
    {
        Log->push_back(Tag + ".Key " + std::to_string(KeySym) + Mods(Shift, Control, Alt));
        return !bPassKeys;
    }
    bool HandleGlobalKeyRelease(int KeySym, bool Shift, bool Control, bool Alt) override
    {
        Log->push_back(Tag + ".KeyUp " + std::to_string(KeySym) + Mods(Shift, Control, Alt));
        return true;
    }
    bool HandleTextInput(const char* Text) override
    {
        Log->push_back(Tag + ".Text " + Text);
        return true;
    }
    void Render(double DeltaX, double DeltaY) override
    {
        char Text[96];
        std::snprintf(Text, sizeof Text, ".Render %.4f %.4f", DeltaX, DeltaY);
        Log->push_back(Tag + Text);
    }

    static std::string Mods(bool Shift, bool Control, bool Alt)
    {
        return std::string(Shift ? " S" : "") + (Control ? " C" : "") + (Alt ? " A" : "");
    }

    // The centre of a title control.
    void ControlCentre(TitleBarControlType Type, double& X, double& Y) const
    {
        double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        EXPECT_TRUE(GetTitleBarControlRect(Type, X1, YTop, X2, YBottom));
        X = 0.5 * (X1 + X2), Y = 0.5 * (YTop + YBottom);
    }
    // A point on the title strip left of the controls.
    double TitleY() const { return Y1 - 0.5 * GetScaledTitleBarHeight(); }

    bool IsInputCaptureActive() const override { return bCapturing; }
    bool HasExclusivePointerCapture() const override { return bExclusive; }
    bool ConfirmUserClose(bool bQuit) override
    {
        Log->push_back(Tag + (bQuit ? ".AskQuit" : ".AskClose"));
        return !bHoldsClose;
    }
    void BringQuestionForward() override
    {
        if (bTracesBringForward)
            Log->push_back(Tag + ".BringQuestionForward");
    }

    Trace* Log;
    std::string Tag;
    bool bHandOverResize = false;
    bool bPreciseWheel = false, bCapturing = false, bExclusive = false;
    bool bPassKeys = false; // HandleGlobalKey leaves every key
    bool bHoldsClose = false; // puts off a close or quit the user asks for
    bool bTracesBringForward = false;
    // Where the last press and release reached the window.
    double ClickX = 0.0, ClickY = 0.0, ReleaseX = 0.0, ReleaseY = 0.0;
    // Where MouseProcessing last saw the left button held: how far a widget's drag went.
    double HeldX = 0.0, HeldY = 0.0;
};

void RecordWindowEvent(void* UserData, const WindowEvent& Event)
{
    std::string Line = std::string(WindowEventTypeName(Event.Type)) + " " + std::to_string(Event.WindowID);
    static_cast<Trace*>(UserData)->push_back(Line);
}

bool Contains(const Trace& Log, const std::string& Line)
{
    return std::find(Log.begin(), Log.end(), Line) != Log.end();
}

class windows : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        p = &Root;
        App.OnApplyCursor = [this](int Kind) { ShownCursor = Kind; };
        App.GetWindowEventDispatcher().SubscribeAll(&Log, RecordWindowEvent);
        // No reserved strips unless a test asks for them.
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
    }
    void TearDown() override
    {
        App.DestroyAllWindows();
        p = nullptr;
    }

    template <typename Window_t = Probe>
    Window_t* Open(std::uint64_t Id, const std::string& Name, double X1, double Y1, double X2, double Y2)
    {
        Window_t* Window = App.EmplaceWindow<Window_t>(Id, &Log, Name);
        Window->X1 = X1, Window->Y1 = Y1, Window->X2 = X2, Window->Y2 = Y2;
        Window->SetUsableViewportClampEnabled(false);
        return Window;
    }

    // One frame; the log and the renderer's record start empty.
    void Step(std::vector<Event> Events)
    {
        Log.clear();
        Rend.Clear();
        App.Frame(Events);
    }

    std::vector<RenderDamageReason> DamageReasons() const
    {
        std::vector<RenderDamageReason> Reasons;
        for (const tarvik_test::RendCall& Call : Rend.Calls()) {
            if (Call.Name == "invalidateFullFrame" || Call.Name == "invalidateRectNDC")
                Reasons.push_back(Call.Reason);
        }
        return Reasons;
    }
    // The log without the per-frame MouseProcessing and Render lines.
    Trace Calls() const
    {
        Trace Out;
        for (const std::string& Line : Log) {
            if (Line.find(".MouseProcessing") == std::string::npos && Line.find(".Render") == std::string::npos)
                Out.push_back(Line);
        }
        return Out;
    }
    bool Damaged(RenderDamageReason Reason) const
    {
        const auto Reasons = DamageReasons();
        return std::find(Reasons.begin(), Reasons.end(), Reason) != Reasons.end();
    }

    Trace Log;
    CoreSDL Screen{kW, kH};
    Mouse Pointer;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Core Root;
    int ShownCursor = -1;
};

// Pixel rounding of the scripted pointer: a quarter pixel in NDC.
constexpr double kPx = 2.0 / kW;

// ---- Moving by the title bar ------------------------------------------------------------------

TEST_F(windows, TitleBarDragPreviewsThenCommitsOnRelease)
{
    Probe* Back = Open(1, "Back", -0.8, 0.6, 0.2, -0.4);
    Open(2, "Front", 0.0, 0.8, 0.8, -0.2);
    const double X = -0.5, Y = Back->TitleY();

    Step({Motion(X, Y), Button(true, X, Y)});
    EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureMoveWindow);
    EXPECT_EQ(App.PointerCaptureWindowID, 1u);
    EXPECT_TRUE(Back->bMoving);
    EXPECT_EQ(App.GetStackingOrder(), (std::vector<std::uint64_t>{2, 1})) << "raised";
    EXPECT_EQ(App.GetFocusedWindow(), Back);
    EXPECT_TRUE(Contains(Log, "Back.Click 0"));

    // While held: drawn at the offset, stored rectangle untouched, no window sees the pointer.
    Step({Motion(X + 0.25, Y - 0.1)});
    EXPECT_NEAR(App.DragPreviewOffsetX, 0.25, kPx);
    EXPECT_NEAR(App.DragPreviewOffsetY, -0.1, kPx);
    EXPECT_DOUBLE_EQ(Back->X1, -0.8);
    EXPECT_TRUE(Damaged(RenderDamageReason::WindowMove));
    EXPECT_FALSE(Contains(Log, "Front.MouseProcessing")) << "the capture wins";
    EXPECT_FALSE(Contains(Log, "Back.MouseProcessing"));
    char Drawn[96];
    std::snprintf(Drawn, sizeof Drawn, "Back.Render %.4f %.4f", App.DragPreviewOffsetX, App.DragPreviewOffsetY);
    EXPECT_TRUE(Contains(Log, Drawn)) << "drawn at the preview offset";
    EXPECT_TRUE(Contains(Log, "Front.Render 0.0000 0.0000"));

    // Holding still draws nothing new.
    Step({});
    EXPECT_TRUE(DamageReasons().empty());

    const double DX = App.DragPreviewOffsetX, DY = App.DragPreviewOffsetY;
    Step({Button(false, X + 0.25, Y - 0.1)});
    EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone);
    EXPECT_EQ(App.PointerCaptureWindowID, 0u);
    EXPECT_FALSE(Back->bMoving);
    EXPECT_EQ(App.DragPreviewOffsetX, 0.0);
    EXPECT_EQ(App.DragPreviewOffsetY, 0.0);
    EXPECT_DOUBLE_EQ(Back->X1, -0.8 + DX);
    EXPECT_DOUBLE_EQ(Back->Y1, 0.6 + DY);
    EXPECT_DOUBLE_EQ(Back->X2, 0.2 + DX);
    EXPECT_DOUBLE_EQ(Back->Y2, -0.4 + DY);
    EXPECT_EQ(Log, (Trace{"Moved 1", "GeometryChanged 1", "Back.Release 0", "Front.Render 0.0000 0.0000",
                          "Back.Render 0.0000 0.0000"}));
    EXPECT_TRUE(Damaged(RenderDamageReason::WindowMove));

    // Windows see the pointer again.
    Step({});
    EXPECT_TRUE(Contains(Log, "Front.MouseProcessing"));
}

TEST_F(windows, OnlyAFreeTitleStripStartsAMove)
{
    struct Case
    {
        const char* What;
        double X, Y;
        bool bMove;
    };
    Probe* Window = Open(1, "W", -0.6, 0.6, 0.6, -0.6);
    double CloseX = 0, CloseY = 0;
    Window->ControlCentre(GLWindow::TitleBarControlMaximize, CloseX, CloseY);
    const Case Cases[] = {
        {"title strip", -0.3, Window->TitleY(), true},
        {"content", -0.3, 0.0, false},
        {"title control", CloseX, CloseY, false},
        {"outside", -0.9, Window->TitleY(), false},
    };
    for (const Case& C : Cases) {
        Step({Motion(C.X, C.Y), Button(true, C.X, C.Y)});
        EXPECT_EQ(App.PointerCapture == Tarvik::PointerCaptureMoveWindow, C.bMove) << C.What;
        Step({Button(false, C.X, C.Y)});
        if (Window->bMaximized)
            Window->SetMaximized(false, GLWindow::MaximizeViewScreen, false);
        Window->SetGeometry(-0.6, 0.6, 0.6, -0.6);
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << C.What;
    }

    // Neither a maximized nor a fixed window moves.
    for (int Variant = 0; Variant < 2; ++Variant) {
        Window->bDraggable = Variant == 0;
        if (Variant == 0)
            Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
        const double Y = Window->TitleY();
        Step({Motion(-0.3, Y), Button(true, -0.3, Y)});
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << Variant;
        EXPECT_FALSE(Window->bMoving);
        Step({Button(false, -0.3, Y)});
        Window->SetMaximized(false, GLWindow::MaximizeViewScreen, false);
    }
}

TEST_F(windows, TheFrontMostWindowTakesThePress)
{
    Probe* Back = Open(1, "Back", -0.6, 0.6, 0.6, -0.6);
    Probe* Front = Open(2, "Front", -0.4, 0.62, 0.4, 0.0);
    // Back's title strip lies under Front here.
    const double X = 0.0, Y = Back->TitleY();
    Step({Motion(X, Y), Button(true, X, Y)});
    EXPECT_EQ(Log.front(), "Front.MouseProcessing") << "the window under the pointer goes first";
    EXPECT_FALSE(Contains(Log, "Back.Click 0"));
    EXPECT_TRUE(Contains(Log, "Front.Click 0"));
    EXPECT_EQ(App.GetFocusedWindow(), Front);
    EXPECT_EQ(App.PointerCaptureWindowID, 2u) << "Front's own title strip";
    Step({Button(false, X, Y)});

    // Just outside Front's left edge, in its resize band: the press that Front does not turn
    // into a resize belongs to the window under the pointer.
    Step({Motion(-0.41, 0.3)});
    EXPECT_EQ(ShownCursor, Tarvik::CursorResizeLeft);
    Step({Button(true, -0.41, 0.3)});
    EXPECT_TRUE(Contains(Log, "Back.Click 0"));
    EXPECT_FALSE(Contains(Log, "Front.Click 0"));
    Step({Button(false, -0.41, 0.3)});
}

TEST_F(windows, ADroppedWindowStaysInTheUsableArea)
{
    App.bTopPanelVisible = true;
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    const double X = 0.0, Y = Window->TitleY();
    Step({Motion(X, Y), Button(true, X, Y)});
    Step({Motion(X - 3.0, Y + 3.0)});
    EXPECT_NEAR(App.DragPreviewOffsetX, -1.0 - X, kPx) << "the pointer is held inside the drawable";
    Step({Button(false, X - 3.0, Y + 3.0)});
    // Below the top panel and 8 pixels in from the screen's edges, size unchanged.
    const double Margin = 8.0 * 2.0 / kW;
    EXPECT_NEAR(Window->X1, -1.0 + Margin, 1e-9);
    EXPECT_NEAR(Window->Y1, 1.0 - (32.0 + 8.0) * 2.0 / kH, 1e-9);
    EXPECT_NEAR(Window->X2 - Window->X1, 1.0, 1e-9);
    EXPECT_NEAR(Window->Y1 - Window->Y2, 1.0, 1e-9);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "Moved 1"), 1) << "one report of the final place";
}

TEST_F(windows, AClickInsideOneBatchIsNotLost)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    Step({Motion(0.0, 0.0), Button(true, 0.0, 0.0, 100), Button(false, 0.0, 0.0, 120), Key(true, sc::SDLK_A)});
    EXPECT_TRUE(Contains(Log, "W.Click 0"));
    EXPECT_FALSE(Contains(Log, "W.Release 0"));
    EXPECT_TRUE(App.HasDeferredInput()) << "the release waits for the next frame";
    EXPECT_EQ(App.GetFocusedWindow(), Window);
    Step({});
    EXPECT_TRUE(Contains(Log, "W.Release 0"));
    EXPECT_FALSE(Contains(Log, "W.Key 97")) << "the key waits until the window saw the release";
    EXPECT_TRUE(App.HasDeferredInput());
    Step({});
    EXPECT_TRUE(Contains(Log, "W.Key 97"));
    EXPECT_FALSE(App.HasDeferredInput());
    EXPECT_FALSE(Pointer.pButton[0]);
}

TEST_F(windows, KeysTypedAfterAClickOfTheSameBatchComeAfterTheClick)
{
    // A frame slow enough to hold a click into another window and the keys typed right after
    // it: the keys reach the window the click focused, after it saw the press and the release.
    Open(1, "Left", -0.9, 0.5, -0.1, -0.5);
    Open(2, "Right", 0.1, 0.5, 0.9, -0.5);
    const struct
    {
        const char* Label;
        std::vector<std::vector<Event>> Batches;
    } Cases[] = {
        {"press, release and keys in one batch",
         {{Motion(0.5, 0.0), Button(true, 0.5, 0.0, 100), Button(false, 0.5, 0.0, 160), Key(true, sc::SDLK_A),
           Key(false, sc::SDLK_A)}}},
        {"press and keys in one batch, the release later",
         {{Motion(0.5, 0.0), Button(true, 0.5, 0.0, 100), Key(true, sc::SDLK_A), Key(false, sc::SDLK_A)},
          {Button(false, 0.5, 0.0, 900)}}},
        {"the press alone, then the release and keys in one batch",
         {{Motion(0.5, 0.0), Button(true, 0.5, 0.0, 100)},
          {Button(false, 0.5, 0.0, 160), Key(true, sc::SDLK_A), Key(false, sc::SDLK_A)}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        App.ActivateWindow(1, true, true, false);
        Trace Seen;
        for (const std::vector<Event>& Batch : Case.Batches) {
            Step(Batch);
            const Trace Got = Calls();
            Seen.insert(Seen.end(), Got.begin(), Got.end());
            for (int Frame = 0; Frame < 4 && App.HasDeferredInput(); ++Frame) {
                Step({});
                const Trace More = Calls();
                Seen.insert(Seen.end(), More.begin(), More.end());
            }
        }
        EXPECT_FALSE(App.HasDeferredInput());
        const auto At = [&](const std::string& Line) { return std::find(Seen.begin(), Seen.end(), Line) - Seen.begin(); };
        ASSERT_TRUE(Contains(Seen, "Right.Key 97")) << testing::PrintToString(Seen);
        EXPECT_FALSE(Contains(Seen, "Left.Key 97")) << "the window focused before the click";
        EXPECT_LT(At("Right.Click 0"), At("Right.Key 97")) << testing::PrintToString(Seen);
        if (Case.Batches.size() == 1 || Case.Batches[1].size() > 1) {
            EXPECT_LT(At("Right.Release 0"), At("Right.Key 97")) << testing::PrintToString(Seen);
        }
    }
}

TEST_F(windows, APressIsSeenWhereItHappenedThoughMovesFollowedItInOneBatch)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    const double Px = 2.0 / kW;
    // A press, then a drag away from it, then (for the second case) the release, all before
    // the desktop looks: the press reaches the window at its own place, the rest a frame later.
    for (const bool bRelease : {false, true}) {
        const std::uint32_t T = bRelease ? 2000 : 100;
        std::vector<Event> Batch{Motion(-0.2, 0.1), Button(true, -0.2, 0.1, T), Motion(0.0, 0.1),
                                 Motion(0.3, -0.1)};
        if (bRelease)
            Batch.push_back(Button(false, 0.3, -0.1, T + 40));
        Step(Batch);
        ASSERT_TRUE(Contains(Log, "W.Click 0")) << bRelease;
        EXPECT_NEAR(Window->ClickX, -0.2, Px) << bRelease;
        EXPECT_NEAR(Window->ClickY, 0.1, Px) << bRelease;
        EXPECT_TRUE(App.HasDeferredInput()) << bRelease;
        Step({});
        EXPECT_NEAR(Pointer.X3D, 0.3, Px) << "the moves came a frame later";
        EXPECT_TRUE(Pointer.pButton[0]) << "with the button held: the drag sees its last stretch";
        EXPECT_FALSE(Contains(Log, "W.Release 0")) << bRelease;
        EXPECT_EQ(App.HasDeferredInput(), bRelease) << "the release comes a frame after the moves";
        Step({});
        if (!bRelease)
            Step({Button(false, 0.3, -0.1, T + 40)});
        EXPECT_FALSE(App.HasDeferredInput());
        EXPECT_TRUE(Contains(Log, "W.Release 0")) << bRelease;
        EXPECT_NEAR(Window->ReleaseX, 0.3, Px) << "the release where it happened";
        EXPECT_FALSE(Pointer.pButton[0]);
    }
    // Moves before a press, and a press with no move after it, take one frame as before.
    Step({Motion(0.1, 0.0), Motion(0.2, 0.0), Button(true, 0.2, 0.0, 4000)});
    EXPECT_TRUE(Contains(Log, "W.Click 0"));
    EXPECT_NEAR(Window->ClickX, 0.2, Px);
    EXPECT_FALSE(App.HasDeferredInput());
    Step({Button(false, 0.2, 0.0, 4040)});
}

TEST_F(windows, ADoubleClickInsideOneBatchIsNotLost)
{
    Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    // A slow frame: both clicks arrive before the desktop looks. Every press and release
    // reaches the window, each in a frame of its own, and the second press is a double click.
    Trace Seen;
    Step({Motion(0.0, 0.0), Button(true, 0.0, 0.0, 100), Button(false, 0.0, 0.0, 160), Button(true, 0.0, 0.0, 220),
          Button(false, 0.0, 0.0, 280)});
    Seen.insert(Seen.end(), Log.begin(), Log.end());
    for (int Frame = 0; Frame < 4 && App.HasDeferredInput(); ++Frame) {
        Step({});
        Seen.insert(Seen.end(), Log.begin(), Log.end());
    }
    EXPECT_FALSE(App.HasDeferredInput());
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), "W.Click 0"), 2);
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), "W.Release 0"), 2);
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), "W.DoubleClick 0"), 1);
    EXPECT_FALSE(Pointer.pButton[0]);
}

// ---- Edge resize ------------------------------------------------------------------------------

TEST_F(windows, EdgeResizeFollowsThePointerDownToTheMinimumSize)
{
    // Minimum width 180 px = 0.45 NDC, height 120 px = 0.4 NDC on 800 x 600.
    struct Case
    {
        const char* What;
        double X, Y, DX, DY;
        int Edges, Cursor;
        double X1, Y1, X2, Y2;
        const char* Report;
    };
    const Case Cases[] = {
        {"right", 0.5, 0.0, 0.2, 0.0, Tarvik::PointerResizeRight, Tarvik::CursorResizeRight, -0.5, 0.5, 0.7, -0.5,
         "Resized 1"},
        {"left", -0.5, 0.0, -0.2, 0.0, Tarvik::PointerResizeLeft, Tarvik::CursorResizeLeft, -0.7, 0.5, 0.5, -0.5,
         "Moved 1"},
        {"top", 0.0, 0.5, 0.0, 0.1, Tarvik::PointerResizeTop, Tarvik::CursorResizeTop, -0.5, 0.6, 0.5, -0.5,
         "Moved 1"},
        {"bottom-right", 0.5, -0.5, 0.1, -0.1, Tarvik::PointerResizeRight | Tarvik::PointerResizeBottom,
         Tarvik::CursorResizeBottomRight, -0.5, 0.5, 0.6, -0.6, "Resized 1"},
        {"left past the minimum", -0.5, 0.0, 1.4, 0.0, Tarvik::PointerResizeLeft, Tarvik::CursorResizeLeft, 0.05, 0.5,
         0.5, -0.5, "Moved 1"},
        {"bottom past the minimum", 0.0, -0.5, 0.0, 1.4, Tarvik::PointerResizeBottom, Tarvik::CursorResizeBottom,
         -0.5, 0.5, 0.5, 0.1, "Resized 1"},
    };
    for (const Case& C : Cases) {
        App.DestroyAllWindows();
        Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
        Window->bHandOverResize = true;
        Probe* Other = Open(2, "Other", 0.6, 0.9, 0.9, 0.7);
        Other->bHandOverResize = true;

        Step({Motion(C.X, C.Y), Button(true, C.X, C.Y)});
        ASSERT_EQ(App.PointerCapture, Tarvik::PointerCaptureResizeWindow) << C.What;
        EXPECT_EQ(App.PointerCaptureWindowID, 1u) << C.What;
        EXPECT_EQ(App.PointerResizeEdges, C.Edges) << C.What;
        EXPECT_EQ(ShownCursor, C.Cursor) << C.What;
        EXPECT_EQ(App.GetFocusedWindow(), Window) << C.What;
        EXPECT_EQ(App.GetStackingOrder().back(), 1u) << C.What;
        EXPECT_FALSE(Contains(Log, "W.Click 0")) << "the press went to the resize";
        EXPECT_FALSE(Contains(Log, "Other.MouseProcessing")) << "windows below do not see the press";

        Step({Motion(C.X + C.DX, C.Y + C.DY)});
        EXPECT_NEAR(Window->X1, C.X1, kPx) << C.What;
        EXPECT_NEAR(Window->Y1, C.Y1, kPx) << C.What;
        EXPECT_NEAR(Window->X2, C.X2, kPx) << C.What;
        EXPECT_NEAR(Window->Y2, C.Y2, kPx) << C.What;
        EXPECT_TRUE(Contains(Log, C.Report)) << C.What;
        EXPECT_TRUE(Contains(Log, "GeometryChanged 1")) << C.What;
        EXPECT_TRUE(Damaged(RenderDamageReason::WindowResize)) << C.What;
        EXPECT_EQ(ShownCursor, C.Cursor) << "kept while dragging: " << C.What;
        EXPECT_FALSE(Contains(Log, "Other.MouseProcessing")) << C.What;

        Step({Button(false, C.X + C.DX, C.Y + C.DY)});
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << C.What;
        EXPECT_EQ(App.PointerResizeEdges, 0) << C.What;
        EXPECT_NEAR(Window->X2 - Window->X1, C.X2 - C.X1, kPx) << C.What;
    }
}

TEST_F(windows, ADragEndsWhereItWasLetGoHoweverItsEventsFellIntoFrames)
{
    // However slowly the desktop draws, a drag goes from its press to its release: a title
    // move, an edge resize and a window's own drag (a widget sees the pointer held there).
    enum DragKind
    {
        TitleMove,
        EdgeResize,
        WidgetDrag
    };
    struct Shape
    {
        const char* What;
        std::vector<std::vector<Event>> (*Frames)(double X, double Y, double EndX, double EndY);
    };
    const Shape Shapes[] = {
        {"a frame per event",
         [](double X, double Y, double EndX, double EndY) {
             return std::vector<std::vector<Event>>{{Motion(X, Y), Button(true, X, Y)},
                                                    {Motion(0.5 * (X + EndX), 0.5 * (Y + EndY))},
                                                    {Motion(EndX, EndY)},
                                                    {Button(false, EndX, EndY)}};
         }},
        {"press, move and release in one batch",
         [](double X, double Y, double EndX, double EndY) {
             return std::vector<std::vector<Event>>{
                 {Motion(X, Y), Button(true, X, Y), Motion(EndX, EndY), Button(false, EndX, EndY)}};
         }},
        {"press, then two moves and the release in one batch",
         [](double X, double Y, double EndX, double EndY) {
             return std::vector<std::vector<Event>>{
                 {Motion(X, Y), Button(true, X, Y)},
                 {Motion(0.5 * (X + EndX), 0.5 * (Y + EndY)), Motion(EndX, EndY), Button(false, EndX, EndY)}};
         }},
        {"press, then a release elsewhere with no move",
         [](double X, double Y, double EndX, double EndY) {
             return std::vector<std::vector<Event>>{{Motion(X, Y), Button(true, X, Y)}, {Button(false, EndX, EndY)}};
         }},
    };
    for (const DragKind Kind : {TitleMove, EdgeResize, WidgetDrag}) {
        for (const Shape& S : Shapes) {
            App.DestroyAllWindows();
            Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
            Window->bHandOverResize = Kind == EdgeResize;
            const double X = Kind == EdgeResize ? 0.5 : 0.0, Y = Kind == TitleMove ? Window->TitleY() : 0.0;
            const double DX = 0.2, DY = Kind == EdgeResize ? 0.0 : -0.1;
            int Frames = 0;
            for (const std::vector<Event>& Batch : S.Frames(X, Y, X + DX, Y + DY)) {
                Step(Batch);
                for (++Frames; App.HasDeferredInput() && Frames < 12; ++Frames)
                    Step({});
            }
            const std::string What = std::string(Kind == TitleMove    ? "title move, "
                                                 : Kind == EdgeResize ? "edge resize, "
                                                                      : "widget drag, ") +
                                     S.What;
            EXPECT_FALSE(Pointer.pButton[0]) << What;
            EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << What;
            EXPECT_NEAR(Window->X1, Kind == TitleMove ? -0.5 + DX : -0.5, kPx) << What;
            EXPECT_NEAR(Window->Y1, Kind == TitleMove ? 0.5 + DY : 0.5, kPx) << What;
            EXPECT_NEAR(Window->X2, Kind == WidgetDrag ? 0.5 : 0.5 + DX, kPx) << What;
            if (Kind == WidgetDrag) {
                EXPECT_NEAR(Window->HeldX, X + DX, kPx) << What;
                EXPECT_NEAR(Window->HeldY, Y + DY, kPx) << What;
                EXPECT_NEAR(Window->ReleaseX, X + DX, kPx) << What;
            }
        }
    }
}

TEST_F(windows, EdgeBandsShowResizeCursors)
{
    struct Case
    {
        double X, Y;
        int Cursor;
    };
    const Case Cases[] = {
        {-0.5, 0.5, Tarvik::CursorResizeTopLeft},     {0.5, 0.5, Tarvik::CursorResizeTopRight},
        {-0.5, -0.5, Tarvik::CursorResizeBottomLeft}, {0.5, -0.5, Tarvik::CursorResizeBottomRight},
        {-0.51, 0.0, Tarvik::CursorResizeLeft},       {0.49, 0.0, Tarvik::CursorResizeRight},
        {0.0, 0.51, Tarvik::CursorResizeTop},         {0.0, -0.5, Tarvik::CursorResizeBottom},
        {0.0, 0.0, Tarvik::CursorDefault},            {0.6, 0.0, Tarvik::CursorDefault},
    };
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    for (const Case& C : Cases) {
        Step({Motion(C.X, C.Y)});
        EXPECT_EQ(ShownCursor, C.Cursor) << C.X << ", " << C.Y;
    }
    // A maximized or fixed window has no bands.
    Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    Step({Motion(Window->X2, 0.0)});
    EXPECT_EQ(ShownCursor, Tarvik::CursorDefault);
    Window->SetMaximized(false, GLWindow::MaximizeViewScreen, false);
    Window->bResizable = false;
    Step({Motion(Window->X2, 0.0)});
    EXPECT_EQ(ShownCursor, Tarvik::CursorDefault);
}

// ---- Title controls ---------------------------------------------------------------------------

TEST_F(windows, TitleControlsLightUpUnderThePointer)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    const GLWindow::TitleBarControlType Types[] = {GLWindow::TitleBarControlClose, GLWindow::TitleBarControlMinimize,
                                                   GLWindow::TitleBarControlWindowed,
                                                   GLWindow::TitleBarControlMaximize};
    for (GLWindow::TitleBarControlType Type : Types) {
        double X = 0, Y = 0;
        Window->ControlCentre(Type, X, Y);
        Step({Motion(X, Y)});
        EXPECT_EQ(App.HoveredTitleControlWindowID, 1u) << Type;
        EXPECT_EQ(App.bHoverClose, Type == GLWindow::TitleBarControlClose);
        EXPECT_EQ(App.bHoverMinimize, Type == GLWindow::TitleBarControlMinimize);
        EXPECT_EQ(App.bHoverWindowed, Type == GLWindow::TitleBarControlWindowed);
        EXPECT_EQ(App.bHoverMaximize, Type == GLWindow::TitleBarControlMaximize);
    }
    Step({Motion(-0.3, Window->TitleY())});
    EXPECT_EQ(App.HoveredTitleControlWindowID, 0u);
    EXPECT_FALSE(App.bHoverClose || App.bHoverMinimize || App.bHoverWindowed || App.bHoverMaximize);
}

TEST_F(windows, TitleControlsCloseMinimizeMaximizeAndRestore)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    const auto Click = [&](GLWindow::TitleBarControlType Type) {
        double X = 0, Y = 0;
        Window->ControlCentre(Type, X, Y);
        Step({Motion(X, Y), Button(true, X, Y)});
        Trace Seen = Log;
        Step({Button(false, X, Y)});
        EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone);
        return Seen;
    };

    Trace Seen = Click(GLWindow::TitleBarControlMaximize);
    EXPECT_TRUE(Window->bMaximized);
    EXPECT_TRUE(Contains(Seen, "Maximized 1"));
    EXPECT_FALSE(Contains(Seen, "W.Click 0")) << "a control takes the click";
    const double MaxWidth = Window->X2 - Window->X1;
    EXPECT_NEAR(MaxWidth, 2.0 - 2 * 8.0 * 2.0 / kW, 1e-9);

    Seen = Click(GLWindow::TitleBarControlWindowed);
    EXPECT_FALSE(Window->bMaximized);
    EXPECT_TRUE(Contains(Seen, "Restored 1"));
    EXPECT_NEAR(Window->X1, -0.5, 1e-9);

    Seen = Click(GLWindow::TitleBarControlMinimize);
    EXPECT_TRUE(Window->bIconified);
    EXPECT_TRUE(Contains(Seen, "Minimized 1"));

    // The strip of an iconified window restores it and does not start a move.
    const double Y = Window->TitleY();
    Step({Motion(-0.3, Y), Button(true, -0.3, Y, 1000)});
    EXPECT_FALSE(Window->bIconified);
    EXPECT_TRUE(Contains(Log, "Restored 1"));
    EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone);
    Step({Button(false, -0.3, Y, 1050)});
    // Nor is that press the first half of a double click.
    Step({Button(true, -0.3, Y, 1100)});
    EXPECT_FALSE(Contains(Log, "W.DoubleClick 0"));
    Step({Button(false, -0.3, Y, 1150)});

    Seen = Click(GLWindow::TitleBarControlClose);
    EXPECT_EQ(App.GetWindow(1), nullptr);
    const auto Request = std::find(Seen.begin(), Seen.end(), "CloseRequested 1");
    ASSERT_NE(Request, Seen.end());
    EXPECT_NE(std::find(Request, Seen.end(), "Destroyed 1"), Seen.end()) << "closing follows the request";
}

TEST_F(windows, FocusPassesToTheWindowInFrontWhenTheFocusedOneCloses)
{
    Probe* Bottom = Open(1, "Bottom", -0.9, 0.9, -0.1, 0.1);
    Probe* Middle = Open(2, "Middle", -0.2, 0.9, 0.6, 0.1);
    Probe* Top = Open(3, "Top", 0.1, 0.5, 0.9, -0.5);
    const auto Click = [&](Probe* Window, GLWindow::TitleBarControlType Type) {
        double X = 0, Y = 0;
        Window->ControlCentre(Type, X, Y);
        Step({Motion(X, Y), Button(true, X, Y)});
        Trace Seen = Log;
        Step({Button(false, X, Y)});
        return Seen;
    };
    App.ActivateWindow(3, true, true, false);
    ASSERT_EQ(App.GetFocusedWindow(), Top);

    Trace Seen = Click(Top, GLWindow::TitleBarControlClose);
    EXPECT_EQ(App.GetFocusedWindow(), Middle);
    EXPECT_TRUE(Contains(Seen, "Focused 2"));
    EXPECT_TRUE(Middle->bHasFocus);

    // Minimising the focused window hands the focus on too; an iconified one never gets it.
    Seen = Click(Middle, GLWindow::TitleBarControlMinimize);
    EXPECT_EQ(App.GetFocusedWindow(), Bottom);
    EXPECT_FALSE(Middle->bHasFocus);
    App.DestroyWindow(1);
    EXPECT_EQ(App.GetFocusedWindow(), nullptr);

    // Closing everything at shutdown moves no focus around.
    Open(4, "A", -0.5, 0.5, 0.0, 0.0);
    Open(5, "B", 0.0, 0.5, 0.5, 0.0);
    App.ActivateWindow(5, true, true, false);
    Log.clear();
    App.DestroyAllWindows();
    EXPECT_FALSE(Contains(Log, "Focused 4"));
}

TEST_F(windows, AMovedWindowShowsTheMoveCursor)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    const double Y = Window->TitleY();
    Step({Motion(-0.3, Y), Button(true, -0.3, Y)});
    Step({Motion(-0.1, Y - 0.1)});
    EXPECT_EQ(ShownCursor, Tarvik::CursorMove);
    Step({Button(false, -0.1, Y - 0.1)});
    EXPECT_NE(ShownCursor, Tarvik::CursorMove);
}

// ---- Window-level events ----------------------------------------------------------------------

TEST_F(windows, PrimaryPressRaisesAndFocusesOtherButtonsOnlyClick)
{
    Open(1, "Back", -0.8, 0.6, 0.2, -0.4);
    Probe* Front = Open(2, "Front", 0.0, 0.8, 0.8, -0.2);
    App.ActivateWindow(2, true, true, false);

    Step({Motion(-0.5, 0.0), Button(true, -0.5, 0.0, 0, sc::kMouseButtonRight)});
    EXPECT_TRUE(Contains(Log, "Back.Click 2"));
    EXPECT_EQ(App.GetStackingOrder().back(), 2u);
    EXPECT_EQ(App.GetFocusedWindow(), Front);
    Step({Motion(0.5, 0.0), Button(false, 0.5, 0.0, 0, sc::kMouseButtonRight)});
    EXPECT_FALSE(Contains(Log, "Back.Release 2")) << "the move is seen with the button held first";
    Step({});
    EXPECT_TRUE(Contains(Log, "Back.Release 2")) << "the release goes where the press went";
    EXPECT_FALSE(Contains(Log, "Front.Release 2"));

    // With raising suppressed only the title strip raises.
    App.bChildFocusRaiseSuppressed = true;
    Step({Motion(-0.5, 0.0), Button(true, -0.5, 0.0, 2000)});
    EXPECT_TRUE(Contains(Log, "Back.Click 0"));
    EXPECT_EQ(App.GetStackingOrder().back(), 2u);
    Step({Button(false, -0.5, 0.0, 2010)});
    App.bChildFocusRaiseSuppressed = false;

    Step({Button(true, -0.5, 0.0, 3000)});
    EXPECT_EQ(App.GetStackingOrder(), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(App.GetFocusedWindow(), App.GetWindow(1));
    EXPECT_TRUE(Contains(Log, "Blurred 2"));
    EXPECT_TRUE(Contains(Log, "Focused 1"));
    Step({Button(false, -0.5, 0.0, 3010)});
    EXPECT_TRUE(Contains(Log, "Back.Release 0"));
}

TEST_F(windows, DoubleClickNeedsOneButtonOneWindowWithinTheInterval)
{
    struct Case
    {
        const char* What;
        std::uint32_t SecondMs;
        double SecondX;
        int SecondButton;
        bool bDouble;
    };
    const Case Cases[] = {
        {"quick", 250, -0.5, sc::kMouseButtonLeft, true},
        {"at the limit", 300, -0.5, sc::kMouseButtonLeft, true},
        {"slow", 301, -0.5, sc::kMouseButtonLeft, false},
        {"other window", 100, 0.5, sc::kMouseButtonLeft, false},
        {"other button", 100, -0.5, sc::kMouseButtonMiddle, false},
    };
    std::uint32_t Base = 10000;
    for (const Case& C : Cases) {
        App.DestroyAllWindows();
        Open(1, "Left", -0.9, 0.5, -0.1, -0.5);
        Open(2, "Right", 0.1, 0.5, 0.9, -0.5);
        Step({Motion(-0.5, 0.0), Button(true, -0.5, 0.0, Base), Button(false, -0.5, 0.0, Base + 20)});
        Step({});
        Trace Seen;
        Step({Motion(C.SecondX, 0.0), Button(true, C.SecondX, 0.0, Base + C.SecondMs, C.SecondButton)});
        Seen.insert(Seen.end(), Log.begin(), Log.end());
        Step({Button(false, C.SecondX, 0.0, Base + C.SecondMs + 20, C.SecondButton)});
        const bool bDouble = std::any_of(Seen.begin(), Seen.end(), [](const std::string& Line) {
            return Line.find("DoubleClick") != std::string::npos;
        });
        EXPECT_EQ(bDouble, C.bDouble) << C.What;
        if (C.bDouble) {
            EXPECT_TRUE(Contains(Seen, "Left.DoubleClick 0"));
            // A third quick press starts a new pair.
            Step({Button(true, -0.5, 0.0, Base + C.SecondMs + 60)});
            EXPECT_FALSE(Contains(Log, "Left.DoubleClick 0")) << C.What;
            Step({Button(false, -0.5, 0.0, Base + C.SecondMs + 80)});
        }
        Base += 10000;
    }
}

TEST_F(windows, WheelGoesToTheWindowUnderThePointer)
{
    Open(1, "Back", -0.8, 0.6, 0.2, -0.4);
    Open(2, "Front", 0.0, 0.8, 0.8, -0.2);
    App.ActivateWindow(2, true, true, false);
    Event Wheel;
    Wheel.Kind = Kind::MouseWheel;
    Wheel.Wheel.StepsY = 2;
    Wheel.Wheel.StepsX = 1;
    Wheel.Wheel.bFlipped = true;
    Step({Motion(-0.5, 0.0), Wheel});
    EXPECT_TRUE(Contains(Log, "Back.Wheel -1 -2"));
    EXPECT_FALSE(Contains(Log, "Front.Wheel -1 -2"));
    Wheel.Wheel.bFlipped = false;
    Step({Motion(0.1, 0.0), Wheel});
    EXPECT_TRUE(Contains(Log, "Front.Wheel 1 2")) << "the front window where both lie";
    Step({Motion(0.95, 0.95), Wheel});
    EXPECT_FALSE(std::any_of(Log.begin(), Log.end(), [](const std::string& L) { return L.find("Wheel") != std::string::npos; }));

    // Smooth scrolling takes the precise amounts instead of the steps.
    static_cast<Probe*>(App.GetWindow(2))->bPreciseWheel = true;
    Wheel.Wheel.PreciseY = 1.5f;
    Step({Motion(0.1, 0.0), Wheel});
    EXPECT_EQ(Calls(), Trace{"Front.PreciseWheel 0.00 1.50"});
}

TEST_F(windows, AWindowTakingRawInputGetsKeysAndClicksAlone)
{
    Probe* Binder = Open(1, "Binder", -0.9, 0.5, -0.1, -0.5);
    Probe* Other = Open(2, "Other", 0.1, 0.5, 0.9, -0.5);
    App.ActivateWindow(2, true, true, false);
    Binder->bCapturing = true;
    EXPECT_EQ(App.GetInputCaptureWindow(), Binder);

    Event Wheel;
    Wheel.Kind = Kind::MouseWheel;
    Wheel.Wheel.StepsY = 1;
    Step({Key(true, sc::SDLK_TAB), Key(false, sc::SDLK_TAB), Motion(0.5, 0.0),
          Button(true, 0.5, 0.0, 0, sc::kMouseButtonMiddle), Wheel});
    EXPECT_EQ(Calls(), (Trace{"Binder.Key 9", "Binder.KeyUp 9", "Other.Wheel 0 1", "Binder.Click 1",
                              "Binder.Click 3"}));
    EXPECT_EQ(App.GetFocusedWindow(), Other) << "no raise, no focus change";
    Step({Button(false, 0.5, 0.0, 0, sc::kMouseButtonMiddle)});
    EXPECT_EQ(Calls(), Trace{"Binder.Release 1"}) << "a wheel notch holds no button: nothing to release";

    // Every notch counts, however close together: three before one frame, then one in the
    // very next frame.
    Wheel.Wheel.StepsY = -1;
    Step({Wheel, Wheel, Wheel});
    EXPECT_EQ(Calls(), (Trace{"Other.Wheel 0 -1", "Other.Wheel 0 -1", "Other.Wheel 0 -1", "Binder.Click 4",
                              "Binder.Click 4", "Binder.Click 4"}));
    Step({Wheel});
    EXPECT_EQ(Calls(), (Trace{"Other.Wheel 0 -1", "Binder.Click 4"}));

    Binder->bCapturing = false;
    EXPECT_EQ(App.GetInputCaptureWindow(), nullptr);
}

TEST_F(windows, AnExclusivePointerWindowGetsThePointerAlone)
{
    Probe* Viewport = Open(1, "Viewport", -0.9, 0.5, -0.1, -0.5);
    Probe* Other = Open(2, "Other", 0.1, 0.5, 0.9, -0.5);
    Viewport->bExclusive = true;
    const double Y = Other->TitleY();
    Step({Motion(0.5, Y), Button(true, 0.5, Y)});
    EXPECT_EQ(Log.front(), "Viewport.MouseProcessing");
    EXPECT_FALSE(Contains(Log, "Other.MouseProcessing"));
    EXPECT_EQ(Calls(), Trace{"Viewport.Click 0"});
    EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone) << "no title-bar move meanwhile";
    EXPECT_EQ(App.GetStackingOrder().back(), 2u) << "no raise";
    Step({Button(false, 0.5, Y)});
    EXPECT_EQ(Calls(), Trace{"Viewport.Release 0"});
}

TEST_F(windows, KeysGoToTheFocusedWindowAfterTheInputHook)
{
    Probe* Left = Open(1, "Left", -0.9, 0.5, -0.1, -0.5);
    Open(2, "Right", 0.1, 0.5, 0.9, -0.5);
    App.ActivateWindow(1, true, true, false);
    App.OnInputKeyboardEvent = [this](const Event&) { Log.push_back("hook"); };

    Step({Key(false, sc::SDLK_A, sc::SDL_KMOD_LSHIFT | sc::SDL_KMOD_RCTRL)});
    EXPECT_EQ(Calls(), (Trace{"hook", "Left.KeyUp 97 S C"}));
    Step({Key(false, sc::SDLK_F5, sc::SDL_KMOD_RALT)});
    EXPECT_TRUE(Contains(Log, "Left.KeyUp " + std::to_string(0x4000003E) + " A")) << "SDL3 key codes";

    // Hidden or inactive windows take no keys.
    Left->bActive = false;
    Step({Key(false, sc::SDLK_A)});
    EXPECT_EQ(Calls(), Trace{"hook"});
    Left->bActive = true;

    Event Text;
    Text.Kind = Kind::TextInput;
    Text.Text = "h\xc3\xa9";
    Step({Key(true, sc::SDLK_TAB, sc::SDL_KMOD_LSHIFT), Text});
    EXPECT_EQ(Calls(), (Trace{"hook", "Left.Key 9 S", "Left.Text h\xc3\xa9"}));
    App.ActivateWindow(2, true, true, false);
    Step({Key(true, sc::SDLK_A)});
    EXPECT_TRUE(Contains(Log, "Right.Key 97"));
    EXPECT_FALSE(Contains(Log, "Left.Key 97"));
}

TEST_F(windows, AKeyTheDesktopTakesSkipsTheFocusedWindowUnlessOneCapturesRawInput)
{
    Open(1, "Left", -0.9, 0.5, -0.1, -0.5);
    Probe* Binder = Open(2, "Binder", 0.1, 0.5, 0.9, -0.5);
    App.ActivateWindow(1, true, true, false);
    App.OnDesktopKey = [this](const Event& E) {
        shell_input::KeyPress Press;
        const bool bTaken = shell_input::KeyPressOf(E, Press) && Press.KeySym == sc::SDLK_F1;
        Log.push_back(bTaken ? "desktop F1" : "desktop pass");
        return bTaken;
    };

    Step({Key(true, sc::SDLK_F1)});
    EXPECT_EQ(Calls(), Trace{"desktop F1"});
    Step({Key(true, sc::SDLK_A)});
    EXPECT_EQ(Calls(), (Trace{"desktop pass", "Left.Key 97"}));
    // Releases are not the desktop's.
    Step({Key(false, sc::SDLK_F1)});
    EXPECT_EQ(Calls(), Trace{"Left.KeyUp " + std::to_string(sc::SDLK_F1)});

    // The text a taken press types is dropped, in its batch or the next, before or after its
    // release; the next press's text is typed again.
    Event Grave;
    Grave.Kind = Kind::TextInput;
    Grave.Text = "`";
    Step({Key(true, sc::SDLK_F1), Grave});
    EXPECT_EQ(Calls(), Trace{"desktop F1"});
    Step({Key(true, sc::SDLK_F1)});
    EXPECT_EQ(Calls(), Trace{"desktop F1"});
    Step({Key(false, sc::SDLK_F1), Grave});
    EXPECT_EQ(Calls(), Trace{"Left.KeyUp " + std::to_string(sc::SDLK_F1)});
    Step({Key(true, sc::SDLK_F1), Key(true, sc::SDLK_A), Grave, Grave});
    EXPECT_EQ(Calls(), (Trace{"desktop F1", "desktop pass", "Left.Key 97", "Left.Text `", "Left.Text `"}));

    Binder->bCapturing = true;
    Step({Key(true, sc::SDLK_F1)});
    EXPECT_EQ(Calls(), Trace{"Binder.Key " + std::to_string(sc::SDLK_F1)}) << "a capturing window gets the key alone";
}

TEST_F(windows, AKeyNoWindowTakesGoesToTheUnhandledKeyHook)
{
    Probe* Left = Open(1, "Left", -0.9, 0.5, -0.1, -0.5);
    App.OnUnhandledKey = [this](const Event& E) {
        shell_input::KeyPress Press;
        if (shell_input::KeyPressOf(E, Press))
            Log.push_back("unhandled " + std::to_string(Press.KeySym));
    };

    // No window has focus.
    Step({Key(true, sc::SDLK_MEDIA_PLAY)});
    EXPECT_EQ(Calls(), Trace{"unhandled " + std::to_string(sc::SDLK_MEDIA_PLAY)});

    // The focused window takes it; when it leaves it, the hook gets it after the window.
    App.ActivateWindow(1, true, true, false);
    Step({Key(true, sc::SDLK_MEDIA_PLAY)});
    EXPECT_EQ(Calls(), Trace{"Left.Key " + std::to_string(sc::SDLK_MEDIA_PLAY)});
    Left->bPassKeys = true;
    Step({Key(true, sc::SDLK_MEDIA_STOP)});
    EXPECT_EQ(Calls(), (Trace{"Left.Key " + std::to_string(sc::SDLK_MEDIA_STOP),
                              "unhandled " + std::to_string(sc::SDLK_MEDIA_STOP)}));
    // Releases and keys the desktop took are nobody else's.
    Step({Key(false, sc::SDLK_MEDIA_STOP)});
    EXPECT_EQ(Calls(), Trace{"Left.KeyUp " + std::to_string(sc::SDLK_MEDIA_STOP)});
    App.OnDesktopKey = [](const Event&) { return true; };
    Step({Key(true, sc::SDLK_MEDIA_PLAY)});
    EXPECT_TRUE(Calls().empty());
}

// ---- Keeping windows usable -------------------------------------------------------------------

TEST_F(windows, WindowsAreClampedOnceAndMaximizedOnesFollowTheScreens)
{
    App.bTopPanelVisible = true;
    Probe* Window = App.EmplaceWindow<Probe>(1, &Log, "W");
    Window->X1 = 0.5, Window->Y1 = 1.2, Window->X2 = 1.5, Window->Y2 = 0.2;
    ASSERT_TRUE(Window->NeedsUsableViewportClamp());
    Step({});
    EXPECT_FALSE(Window->NeedsUsableViewportClamp());
    EXPECT_NEAR(Window->X2, 1.0 - 8.0 * 2.0 / kW, 1e-9);
    EXPECT_NEAR(Window->Y1, 1.0 - 40.0 * 2.0 / kH, 1e-9) << "below the top panel";
    EXPECT_NEAR(Window->X2 - Window->X1, 1.0, 1e-9);
    EXPECT_TRUE(Damaged(RenderDamageReason::WindowMove));
    EXPECT_TRUE(Contains(Log, "W.Render 0.0000 0.0000"));
    Step({});
    EXPECT_TRUE(DamageReasons().empty()) << "only once";

    Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    App.SetViewScreens({{0, 0, 400, 600}, {400, 0, 400, 600}}, 1);
    Log.clear();
    App.RefreshMaximizedWindows();
    EXPECT_NEAR(Window->X1, 0.0 + 8.0 * 2.0 / kW, 1e-9) << "the main screen is the right half";
    EXPECT_EQ(Log, Trace{"GeometryChanged 1"});
    Log.clear();
    App.RefreshMaximizedWindows();
    EXPECT_TRUE(Log.empty()) << "no change, no event";
}

TEST_F(windows, ClosingTheMovedWindowEndsTheCapture)
{
    Probe* Window = Open(1, "W", -0.5, 0.5, 0.5, -0.5);
    Step({Motion(0.0, Window->TitleY()), Button(true, 0.0, Window->TitleY())});
    ASSERT_EQ(App.PointerCapture, Tarvik::PointerCaptureMoveWindow);
    App.DestroyWindow(1);
    EXPECT_EQ(App.PointerCapture, Tarvik::PointerCaptureNone);
    EXPECT_EQ(App.PointerCaptureWindowID, 0u);
    EXPECT_EQ(App.DragPreviewOffsetX, 0.0);
    Probe* Next = Open(1, "Next", -0.5, 0.5, 0.5, -0.5);
    Step({Motion(0.2, 0.0)});
    EXPECT_FALSE(Next->bMoving);
    Step({Button(false, 0.2, 0.0)});
    EXPECT_FALSE(Contains(Log, "Next.Release 0")) << "the press was not Next's";
}

} // namespace

namespace {

// A window whose one widget spans its lower half: it is hovered when the pointer lies there
// (found in MouseProcessing, as widgets find it), and a press records what its hover was.
// With Opens set, a primary press on it opens or raises that window the way a dialog is
// shown for the user: raised and focused.
class HoverProbe : public Probe
{
public:
    using Probe::Probe;
    void MouseProcessing() override
    {
        const Mouse& Pointer = *p->pMouse;
        bHover = Pointer.X3D >= X1 && Pointer.X3D <= X2 && Pointer.Y3D <= (Y1 + Y2) * 0.5 && Pointer.Y3D >= Y2;
        if (Pointer.pButton[0] && !Pointer.pPrevButton[0]) {
            Log->push_back(Tag + (bHover ? ".PressHovered" : ".PressNotHovered"));
            if (bHover && OpenId != 0) {
                // Focusing the pressed widget raises its own window first, as widgets do.
                p->pTarvik->FocusChildWindow(WindowID, nullptr);
                if (!p->pTarvik->GetWindow(OpenId)) {
                    GLWindow* Dialog = p->pTarvik->EmplaceWindow<Probe>(OpenId, Log, "Dialog");
                    // Centred over the owner, where the pointer is.
                    Dialog->X1 = -0.2, Dialog->Y1 = 0.2, Dialog->X2 = 0.2, Dialog->Y2 = -0.6;
                    Dialog->SetUsableViewportClampEnabled(false);
                }
                p->pTarvik->ActivateWindow(OpenId, true, true, false);
            }
        }
    }
    bool bHover = false;
    std::uint64_t OpenId = 0;
};

} // namespace

TEST_F(windows, APressActsOnTheHoverWhereThePointerArrivedWithIt)
{
    auto* Window = App.EmplaceWindow<HoverProbe>(1, &Log, "W");
    Window->X1 = -0.5, Window->Y1 = 0.5, Window->X2 = 0.5, Window->Y2 = -0.5;
    Window->SetUsableViewportClampEnabled(false);
    Step({Motion(0.0, 0.3)});
    ASSERT_FALSE(Window->bHover);
    // The pointer moves onto the widget and presses before any frame: one batch.
    Step({Motion(0.0, -0.3), Button(true, 0.0, -0.3)});
    EXPECT_TRUE(Contains(Log, "W.PressHovered"));
    EXPECT_FALSE(Contains(Log, "W.PressNotHovered"));
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "W.PressHovered"), 1) << "one press, one action";
    Step({Button(false, 0.0, -0.3)});
    // A press with no event of its own for the move (the position only in the press).
    Step({Button(true, 0.0, -0.35)});
    EXPECT_TRUE(Contains(Log, "W.PressHovered"));
}

TEST_F(windows, AWindowAPressOpensComesUpInFrontWithTheFocus)
{
    for (const bool bDialogExists : {false, true}) {
        App.DestroyAllWindows();
        auto* Owner = App.EmplaceWindow<HoverProbe>(1, &Log, "Owner");
        Owner->X1 = -0.5, Owner->Y1 = 0.5, Owner->X2 = 0.5, Owner->Y2 = -0.5;
        Owner->SetUsableViewportClampEnabled(false);
        Owner->OpenId = 7;
        if (bDialogExists)
            Open(7, "Dialog", 0.6, 0.9, 0.9, 0.7);
        Open(2, "Other", -0.9, 0.9, -0.6, 0.7);
        App.ActivateWindow(2, true, true, false);

        Step({Motion(0.0, -0.3)});
        Step({Button(true, 0.0, -0.3)});
        ASSERT_TRUE(Contains(Log, "Owner.PressHovered")) << bDialogExists;
        EXPECT_EQ(App.GetStackingOrder().back(), 7u) << "the dialog stays above the window pressed, " << bDialogExists;
        ASSERT_NE(App.GetFocusedWindow(), nullptr);
        EXPECT_EQ(App.GetFocusedWindow()->WindowID, 7u) << bDialogExists;
        EXPECT_TRUE(Contains(Log, "Owner.Click 0")) << "the press is the owner's, not the dialog's now under it";
        EXPECT_FALSE(Contains(Log, "Dialog.Click 0"));
        Step({Button(false, 0.0, -0.3)});

        // A press that opens nothing raises and focuses the window pressed, as ever.
        Owner->OpenId = 0;
        Owner->X1 = 0.3, Owner->X2 = 0.9;
        Step({Motion(0.6, -0.3)});
        Step({Button(true, 0.6, -0.3)});
        EXPECT_EQ(App.GetStackingOrder().back(), 1u);
        EXPECT_EQ(App.GetFocusedWindow(), Owner);
        Step({Button(false, 0.6, -0.3)});
    }
}

namespace {

// A window that writes what its MouseProcessing reads of the primary button, as widgets read
// it: a press, the button held, a release. With RaiseOnPress set, a press it sees brings that
// window up in front with the keys, as a load brings up the video window it loads into.
class ButtonPollProbe : public Probe
{
public:
    using Probe::Probe;
    void MouseProcessing() override
    {
        Probe::MouseProcessing();
        const Mouse& Pointer = *p->pMouse;
        if (Pointer.pButton[0] && !Pointer.pPrevButton[0]) {
            Log->push_back(Tag + ".SeesPress");
            if (RaiseOnPress != 0)
                p->pTarvik->ActivateWindow(RaiseOnPress, true, true, false);
        } else if (Pointer.pButton[0]) {
            Log->push_back(Tag + ".SeesHeld");
        } else if (Pointer.pPrevButton[0]) {
            Log->push_back(Tag + ".SeesRelease");
        }
    }
    std::uint64_t RaiseOnPress = 0;
};

// What a window's log says of the primary button, the per-frame lines left out.
Trace ButtonLines(const Trace& Log, const std::string& Tag)
{
    Trace Out;
    for (const std::string& Line : Log)
        if (Line.rfind(Tag + ".", 0) == 0 && Line.find(".MouseProcessing") == std::string::npos &&
            Line.find(".Render") == std::string::npos)
            Out.push_back(Line);
    return Out;
}

} // namespace

// The second press of a double click on the front window brings up the window below it, under
// the pointer. The rest of that press and its release stay with the window pressed: the one
// brought up sees neither, in its polling or as window events, and takes the next click.
TEST_F(windows, ADoubleClickThatBringsAWindowUpUnderThePointerStaysWithTheWindowPressed)
{
    auto* Video = Open<ButtonPollProbe>(2, "Video", -0.6, 0.6, 0.6, -0.6);
    auto* Bin = Open<ButtonPollProbe>(1, "Bin", -0.6, 0.6, 0.6, -0.6);
    App.ActivateWindow(1, true, true, false);
    Step({Motion(0.0, -0.2)});
    Step({Button(true, 0.0, -0.2, 1000)});
    Step({Button(false, 0.0, -0.2, 1060)});
    Bin->RaiseOnPress = 2;
    Step({Button(true, 0.0, -0.2, 1120)});
    EXPECT_EQ(ButtonLines(Log, "Bin"), (Trace{"Bin.SeesPress", "Bin.Click 0", "Bin.DoubleClick 0"}));
    EXPECT_EQ(ButtonLines(Log, "Video"), Trace{}) << "its press came before the window was up";
    ASSERT_EQ(App.GetStackingOrder().back(), 2u) << "the window brought up stays in front";
    Bin->RaiseOnPress = 0;
    Step({Button(false, 0.0, -0.2, 1180)});
    EXPECT_EQ(ButtonLines(Log, "Video"), Trace{});
    EXPECT_EQ(ButtonLines(Log, "Bin"), (Trace{"Bin.SeesRelease", "Bin.Release 0"}));

    // The next click is the video window's.
    Step({Button(true, 0.0, -0.2, 2000)});
    EXPECT_EQ(ButtonLines(Log, "Video"), (Trace{"Video.SeesPress", "Video.Click 0"}));
    EXPECT_EQ(ButtonLines(Log, "Bin"), Trace{});
    Step({Button(false, 0.0, -0.2, 2060)});
    EXPECT_EQ(ButtonLines(Log, "Video"), (Trace{"Video.SeesRelease", "Video.Release 0"}));
    EXPECT_EQ(ButtonLines(Log, "Bin"), Trace{});
    (void)Video;
}

// A press belongs to the window it landed on until its release, whatever comes up over the
// pointer meanwhile: a window raised there or one opened there sees the button neither held
// nor let go and gets no release; the window pressed follows a drag to its end, its widgets
// reading the pointer under the other window, and gets the release.
TEST_F(windows, APressStaysWithItsWindowUntilItsReleaseWhateverComesUpMeanwhile)
{
    struct Case
    {
        const char* Name;
        bool bOpened;   // the other window opens between press and release, else it is raised
        bool bDrag;     // the pointer moves on while the button is held
        bool bRawInput; // the other window takes raw input (every click goes to it)
    } Cases[] = {
        {"click, a window raised", false, false, false},
        {"drag, a window raised", false, true, false},
        {"click, a window opened", true, false, false},
        {"drag, a window opened", true, true, false},
        {"click, a window opened taking raw input", true, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        App.DestroyAllWindows();
        if (!C.bOpened)
            Open<ButtonPollProbe>(2, "Other", -0.2, 0.6, 0.9, -0.6);
        auto* Owner = Open<ButtonPollProbe>(1, "Owner", -0.9, 0.6, 0.3, -0.6);
        App.ActivateWindow(1, true, true, false);
        Step({Motion(0.0, -0.2)});
        Step({Button(true, 0.0, -0.2)});
        ASSERT_EQ(ButtonLines(Log, "Owner"), (Trace{"Owner.SeesPress", "Owner.Click 0"}));

        if (C.bOpened)
            Open<ButtonPollProbe>(2, "Other", -0.2, 0.6, 0.9, -0.6)->bCapturing = C.bRawInput;
        else
            App.ActivateWindow(2, true, true, false);
        ASSERT_EQ(App.GetStackingOrder().back(), 2u);
        const double EndX = C.bDrag ? 0.6 : 0.0, EndY = C.bDrag ? -0.3 : -0.2;
        if (C.bDrag) {
            Step({Motion(0.3, -0.3)});
            Step({Motion(EndX, EndY)});
            EXPECT_EQ(ButtonLines(Log, "Other"), Trace{});
            EXPECT_EQ(ButtonLines(Log, "Owner"), Trace{"Owner.SeesHeld"});
            EXPECT_NEAR(Owner->HeldX, EndX, kPx) << "the drag goes on to the window pressed";
        }
        Step({Button(false, EndX, EndY)});
        EXPECT_EQ(ButtonLines(Log, "Other"), Trace{});
        // A window taking raw input takes the window events of the pointer from everyone.
        const Trace OwnerRelease =
            C.bRawInput ? Trace{"Owner.SeesRelease"} : Trace{"Owner.SeesRelease", "Owner.Release 0"};
        EXPECT_EQ(ButtonLines(Log, "Owner"), OwnerRelease);

        // The other window takes the next click.
        Step({Button(true, EndX, EndY)});
        EXPECT_EQ(ButtonLines(Log, "Other"), (Trace{"Other.SeesPress", "Other.Click 0"}));
        EXPECT_EQ(ButtonLines(Log, "Owner"), Trace{});
        Step({Button(false, EndX, EndY)});
        EXPECT_EQ(ButtonLines(Log, "Other"), (Trace{"Other.SeesRelease", "Other.Release 0"}));
    }
}

namespace {

// A widget that reads the pointer itself, as a time control or a scroll bar does: where it
// last saw the primary button held, and the releases it saw.
class PollingWidget : public GLChildWindow
{
public:
    using GLChildWindow::GLChildWindow;
    void MouseProcessing() override
    {
        const Mouse& Pointer = *p->pMouse;
        if (Pointer.pButton[0])
            HeldX = Pointer.X3D;
        else if (Pointer.pPrevButton[0])
            ++Releases;
    }
    double HeldX = 0.0;
    int Releases = 0;
};

} // namespace

// A drag on a widget goes on while another window comes up over the pointer: the window
// pressed keeps handing its widgets the pointer, under the other window, up to the release.
TEST_F(windows, AWidgetDragGoesOnUnderAWindowThatCameUpOverIt)
{
    Open<ButtonPollProbe>(2, "Other", -0.2, 0.6, 0.9, -0.6);
    GLWindow* Owner = App.EmplaceWindow<GLWindow>(1);
    Owner->X1 = -0.9, Owner->Y1 = 0.6, Owner->X2 = 0.3, Owner->Y2 = -0.6;
    Owner->SetUsableViewportClampEnabled(false);
    auto* Widget = Owner->EmplaceChild<PollingWidget>(1, 1);
    App.ActivateWindow(1, true, true, false);
    Step({Motion(0.0, -0.2)});
    Step({Button(true, 0.0, -0.2)});
    ASSERT_NEAR(Widget->HeldX, 0.0, kPx);
    App.ActivateWindow(2, true, true, false);
    Step({Motion(0.1, -0.3)});
    Step({Motion(0.2, -0.3)});
    EXPECT_NEAR(Widget->HeldX, 0.2, kPx) << "the drag follows the pointer under the other window";
    Step({Button(false, 0.2, -0.3)});
    EXPECT_EQ(Widget->Releases, 1);
    EXPECT_EQ(ButtonLines(Log, "Other"), Trace{});

    // Once let go, the covered window's widgets sit out under the other window again.
    Step({Motion(0.25, -0.3)});
    Step({Button(true, 0.25, -0.3)});
    EXPECT_NEAR(Widget->HeldX, 0.2, kPx);
    EXPECT_EQ(ButtonLines(Log, "Other"), (Trace{"Other.SeesPress", "Other.Click 0"}));
    Step({Button(false, 0.25, -0.3)});
}

TEST_F(windows, AWindowMayPutOffACloseOrQuitUntilItAnswers)
{
    Probe* Plain = Open(1, "Plain", -0.9, 0.9, -0.1, 0.1);
    Probe* Holder = Open(2, "Holder", 0.1, 0.5, 0.9, -0.5);
    Holder->bHoldsClose = true;
    const auto ClickClose = [&](Probe* Window) {
        double X = 0, Y = 0;
        Window->ControlCentre(GLWindow::TitleBarControlClose, X, Y);
        Step({Motion(X, Y), Button(true, X, Y)});
        Trace Seen = Log;
        Step({Button(false, X, Y)});
        return Seen;
    };

    // The close box: asked, and nothing closes until the answer; Cancel keeps it, a yes
    // closes it on the next turn.
    Trace Seen = ClickClose(Holder);
    EXPECT_TRUE(Contains(Seen, "CloseRequested 2"));
    EXPECT_TRUE(Contains(Seen, "Holder.AskClose"));
    ASSERT_EQ(App.GetWindow(2), Holder);
    App.AnswerUserClose(2, false);
    Step({});
    ASSERT_EQ(App.GetWindow(2), Holder);
    App.AnswerUserClose(2, true);
    Step({});
    EXPECT_EQ(App.GetWindow(2), Holder) << "a cancelled close is over: a later yes is no answer to it";
    ClickClose(Holder);
    App.AnswerUserClose(2, true);
    EXPECT_EQ(App.GetWindow(2), Holder) << "the answer waits for the turn";
    Step({});
    EXPECT_EQ(App.GetWindow(2), nullptr);
    EXPECT_TRUE(Contains(Log, "Destroyed 2"));

    // An answer from a window that was not asked does nothing.
    App.AnswerUserClose(1, true);
    Step({});
    EXPECT_EQ(App.GetWindow(1), Plain);

    // The quit: each window asked in turn, front-most first; one that puts it off is waited
    // for, and its Cancel ends the quit.
    Holder = Open(3, "Holder", 0.1, 0.5, 0.9, -0.5);
    Holder->bHoldsClose = true;
    App.ActivateWindow(3, true, true, false);
    Log.clear();
    App.RequestUserQuit();
    EXPECT_EQ(Log, (Trace{"Holder.AskQuit"}));
    EXPECT_TRUE(App.IsUserQuitPending());
    EXPECT_FALSE(App.IsUserQuitAgreed());
    App.RequestUserQuit(); // pressed again while asking
    EXPECT_EQ(Log, (Trace{"Holder.AskQuit"})) << "not asked twice";
    App.AnswerUserClose(3, false);
    Step({});
    EXPECT_FALSE(App.IsUserQuitPending());
    EXPECT_FALSE(App.IsUserQuitAgreed());
    EXPECT_EQ(App.GetWindow(3), Holder);
    EXPECT_EQ(App.GetWindow(1), Plain);

    // Asked again and answered yes: the window behind is asked next, and the quit is agreed.
    Log.clear();
    App.RequestUserQuit();
    App.AnswerUserClose(3, true);
    Step({});
    EXPECT_TRUE(Contains(Log, "Plain.AskQuit")) << ::testing::PrintToString(Log);
    EXPECT_TRUE(App.IsUserQuitAgreed());
    EXPECT_EQ(App.GetWindow(3), Holder) << "the quit itself closes the windows";
}

// A window that asks is seen asking: brought forward for an answer, a minimised window is
// restored; brought forward only to show itself, it stays minimised. A quit asked again while
// a window's question waits brings that window forward again, restored if it was minimised
// meanwhile, and asks nothing twice.
TEST_F(windows, AQuestionWaitingOnAQuitComesForwardAgain)
{
    Probe* Front = Open(1, "Front", -0.9, 0.9, -0.1, 0.1);
    Probe* Holder = Open(2, "Holder", 0.1, 0.5, 0.9, -0.5);
    Holder->bHoldsClose = Holder->bTracesBringForward = true;
    const auto Minimise = [&] {
        Holder->SetIconified(true);
        App.ActivateWindow(1, true, true, false);
        ASSERT_EQ(App.GetStackingOrder().back(), 1u);
    };

    Minimise();
    App.ActivateWindow(2, true, true, false);
    EXPECT_TRUE(Holder->bIconified) << "shown only: left minimised";
    EXPECT_EQ(App.GetStackingOrder().back(), 2u);
    App.PresentForAnswer(2);
    EXPECT_FALSE(Holder->bIconified);
    EXPECT_EQ(App.GetStackingOrder().back(), 2u);
    EXPECT_EQ(App.GetFocusedWindow(), Holder);

    Minimise();
    Log.clear();
    App.RequestUserQuit();
    ASSERT_TRUE(App.IsUserQuitPending());
    EXPECT_TRUE(Contains(Log, "Holder.AskQuit"));
    for (int Again = 0; Again < 2; ++Again) {
        Minimise();
        Log.clear();
        App.RequestUserQuit();
        EXPECT_TRUE(Contains(Log, "Restored 2")) << Again;
        EXPECT_TRUE(Contains(Log, "Holder.BringQuestionForward")) << Again;
        EXPECT_FALSE(Contains(Log, "Holder.AskQuit")) << "not asked twice";
        EXPECT_FALSE(Holder->bIconified) << Again;
        EXPECT_EQ(App.GetStackingOrder().back(), 2u) << Again;
        EXPECT_EQ(App.GetFocusedWindow(), Holder) << Again;
        EXPECT_TRUE(App.IsUserQuitPending());
    }
    App.AnswerUserClose(2, false);
    Step({});
    EXPECT_FALSE(App.IsUserQuitPending());
    EXPECT_EQ(App.GetWindow(1), Front);
}
