// The window owner's handling of top-level windows: moving by the title bar, the edge resize
// a window hands over, title controls, window-level clicks, keys and wheel, and keeping
// windows usable. Scripted frames of synthetic SDL events run through the real
// DesktopTarvik, with the recording renderer standing in for GL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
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

SDL_Event Motion(double X, double Y)
{
    SDL_Event Event{};
    Event.type = SDL_MOUSEMOTION;
    Event.motion.x = PxX(X);
    Event.motion.y = PxY(Y);
    return Event;
}

SDL_Event Button(bool bDown, double X, double Y, Uint32 TimeMs = 0, Uint8 Which = SDL_BUTTON_LEFT)
{
    SDL_Event Event{};
    Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    Event.button.button = Which;
    Event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    Event.button.x = PxX(X);
    Event.button.y = PxY(Y);
    Event.button.timestamp = TimeMs;
    return Event;
}

SDL_Event Key(bool bDown, SDL_Keycode Sym, Uint16 Mods = KMOD_NONE)
{
    SDL_Event Event{};
    Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    Event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    Event.key.keysym.sym = Sym;
    Event.key.keysym.mod = Mods;
    return Event;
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
        GLWindow::EventMouseClick(ButtonID, x, y);
    }
    void EventMouseRelease(int ButtonID, double x, double y) override
    {
        Log->push_back(Tag + ".Release " + std::to_string(ButtonID));
        GLWindow::EventMouseRelease(ButtonID, x, y);
    }
    void EventMouseDoubleClick(int ButtonID) override { Log->push_back(Tag + ".DoubleClick " + std::to_string(ButtonID)); }
    bool HandleMouseWheel(int DX, int DY) override
    {
        Log->push_back(Tag + ".Wheel " + std::to_string(DX) + " " + std::to_string(DY));
        return true;
    }
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override
    {
        Log->push_back(Tag + ".Key " + std::to_string(KeySym) + Mods(Shift, Control, Alt));
        return true;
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

    Trace* Log;
    std::string Tag;
    bool bHandOverResize = false;
};

void RecordEvent(void* UserData, const WindowEvent& Event)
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
        App.GetWindowEventDispatcher().SubscribeAll(&Log, RecordEvent);
        // No reserved strips unless a test asks for them.
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
    }
    void TearDown() override
    {
        App.DestroyAllWindows();
        p = nullptr;
    }

    Probe* Open(std::uint64_t Id, const std::string& Name, double X1, double Y1, double X2, double Y2)
    {
        Probe* Window = App.EmplaceWindow<Probe>(Id, &Log, Name);
        Window->X1 = X1, Window->Y1 = Y1, Window->X2 = X2, Window->Y2 = Y2;
        Window->SetUsableViewportClampEnabled(false);
        return Window;
    }

    // One frame; the log and the renderer's record start empty.
    void Step(std::vector<SDL_Event> Events)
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
    Step({Motion(0.0, 0.0), Button(true, 0.0, 0.0, 100), Button(false, 0.0, 0.0, 120), Key(true, SDLK_a)});
    EXPECT_TRUE(Contains(Log, "W.Click 0"));
    EXPECT_FALSE(Contains(Log, "W.Release 0"));
    EXPECT_TRUE(App.HasDeferredInput()) << "the release waits for the next frame";
    EXPECT_EQ(App.GetFocusedWindow(), Window);
    Step({});
    EXPECT_TRUE(Contains(Log, "W.Release 0"));
    EXPECT_FALSE(App.HasDeferredInput());
    EXPECT_FALSE(Pointer.pButton[0]);
}

} // namespace
