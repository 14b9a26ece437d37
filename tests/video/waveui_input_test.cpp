// The wave editor's input with scripted pointer frames on the window tests' core (1000 x 500
// screen, the shell's application object and Mouse, no text renderer): the hit tests of the
// tab bar, seek clicks and drags, Shift selections and their edges, the middle-button pan,
// the wheel zoom, the tab menu, the keys, leaving the widget, the cursor kinds and damage.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "waveedit_access.h"
#include "window_env.h"

namespace {

using WA = GLWaveEditAccess;
using Strings = std::vector<std::string>;
using Floats = std::vector<float>;
namespace sdl = sdl_compat;

double gWaveUiClock = 500.0;
double WaveUiClock()
{
    return gWaveUiClock;
}

// The editor at NDC (-0.5, 0.6) .. (0.5, -0.4): its plot runs from x -0.492 to 0.492 (492
// px) and from y 0.48 down to -0.326; the tab bar from y 0.496 up to 0.584.
class waveui_input : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GLChildWindow::SetClickClock(WaveUiClock);
        E.Init();
        E.LX1 = -0.5, E.LY1 = 0.6, E.LX2 = 0.5, E.LY2 = -0.4;
        WA::UpdatePlotRect(E, false);
    }
    void TearDown() override
    {
        sdl::SDL_SetModState(sdl::SDL_KMOD_NONE);
        GLChildWindow::SetClickClock(nullptr);
        E.Destroy();
        WindowTest::TearDown();
    }
    // A 10 s mono document at 10 frames per second (samples 0.5), the whole of it in view.
    void TenSeconds()
    {
        E.NewUntitledDocument();
        WA::SetPcm(E, Floats(100, 0.5f), 10, 1);
        E.FitViewToData();
        WA::Store(E);
    }
    // A 10 s document of peaks only: seeks and pause requests go to the host.
    void TenSecondsOfPeaks()
    {
        E.SetExternalPeakWaveform("/music/peaks.flac", Floats(100, 0.5f), 10.0);
        WA::SetPeaks(E, Floats(100, 0.5f), 10.0);
        E.FitViewToData();
    }
    // One pointer frame at the pixel nearest NDC (X, Y), then the editor's pointer handling.
    void Frame(double X, double Y, bool bLeft, bool bMiddle = false)
    {
        Pointer.BeginFrame();
        Pointer.SetPosition(PixelX(X), PixelY(Y), Screen.Width, Screen.Height);
        Pointer.SetButton(0, bLeft);
        Pointer.SetButton(1, bMiddle);
        App.BeginPointerFrame();
        E.MouseProcessing();
    }
    int PixelX(double X) const { return int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)); }
    int PixelY(double Y) const { return int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)); }
    // The x (a pixel centre) nearest to where time T lies in the plot.
    double XAt(double T) const { return NdcX(PixelX(WA::XForTime(E, T))); }
    // A click event routed by the window, a second apart from the one before (no double click).
    void Click(int Button, double X, double Y)
    {
        gWaveUiClock += 1.0;
        E.EventMouseClick(Button, X, Y);
    }
    bool Key(sdl::SDL_Keycode K, bool bShift = false, bool bCtrl = false, bool bAlt = false)
    {
        return E.HandleGlobalKey(int(K), bShift, bCtrl, bAlt);
    }
    Strings Paths() const
    {
        Strings Out;
        for (const auto& D : WA::Documents(E))
            Out.push_back(D.SourceFilePath);
        return Out;
    }

    GLWaveEdit E{9};
    waveedit_test::SignalLog Log{E};
    static constexpr double kMidY = 0.1;
};

} // namespace

TEST_F(waveui_input, HitTestsOfPlotTabsAndCloseBoxes)
{
    for (int I = 0; I < 3; ++I)
        E.NewUntitledDocument();
    // Tabs 0.328 wide from x -0.492; each close box 18 px (0.072 at 2/H) wide, its right
    // edge 6 px (0.012) inside the tab's; the band from y 0.496 to 0.584.
    struct Case
    {
        double X, Y;
        int Tab, Close;
        bool bPlot;
    };
    const Case Cases[] = {
        {-0.45, 0.54, 0, -1, false}, {-0.20, 0.54, 0, 0, false},  {-0.25, 0.54, 0, -1, false},
        {-0.17, 0.54, 0, -1, false}, {0.0, 0.54, 1, -1, false},   {0.15, 0.54, 1, 1, false},
        {0.45, 0.54, 2, 2, false},   {0.49, 0.54, 2, -1, false},  {0.0, 0.49, -1, -1, false},
        {0.0, 0.59, -1, -1, false},  {-0.495, 0.54, -1, -1, false}, {0.495, 0.54, -1, -1, false},
        {0.0, 0.0, -1, -1, true},    {0.492, 0.48, -1, -1, true}, {0.0, -0.33, -1, -1, false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(WA::TabAt(E, C.X, C.Y), C.Tab) << C.X << ", " << C.Y;
        EXPECT_EQ(WA::CloseBoxAt(E, C.X, C.Y), C.Close) << C.X << ", " << C.Y;
        EXPECT_EQ(WA::InsidePlot(E, C.X, C.Y), C.bPlot) << C.X << ", " << C.Y;
    }
    // With no documents there is no tab bar.
    GLWaveEdit Bare{10};
    Bare.LX1 = -0.5, Bare.LY1 = 0.6, Bare.LX2 = 0.5, Bare.LY2 = -0.4;
    WA::UpdatePlotRect(Bare, false);
    EXPECT_FALSE(WA::InsideTabBar(Bare, 0.0, 0.54));
    EXPECT_EQ(WA::TabAt(Bare, 0.0, 0.54), -1);
}

TEST_F(waveui_input, ClickCommitsTwiceAndSmallDragsKeepThePressedTime)
{
    TenSecondsOfPeaks();
    Log.Take();
    const double X = XAt(4.0), T = WA::TimeForMouse(E, X);
    const std::string S = waveedit_test::SignalLog::G(T);
    Frame(X, kMidY, true);
    Frame(X, kMidY, false);
    EXPECT_EQ(Log.Take(), (Strings{"seek " + S, "preview " + S, "seek " + S}));
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragNone);

    // 4 px of movement keeps the pressed time; 5 px follows the pointer.
    Frame(X, kMidY, true);
    Frame(X + 0.008, kMidY, true);
    Frame(X + 0.010, kMidY, true);
    const double Moved = WA::TimeForMouse(E, NdcX(PixelX(X + 0.010)));
    Frame(X + 0.010, kMidY, false);
    const std::string M = waveedit_test::SignalLog::G(Moved);
    EXPECT_EQ(Log.Take(), (Strings{"seek " + S, "preview " + S, "preview " + S, "preview " + M, "seek " + M}));
    EXPECT_EQ(WA::CommittedSeekFrames(E), 12);

    // A PCM-backed editor seeks itself and shows the target while the player catches up.
    TenSeconds();
    Log.Take();
    Frame(X, kMidY, true);
    EXPECT_DOUBLE_EQ(E.CurrentTimeSec, T);
    EXPECT_DOUBLE_EQ(WA::Displayed(E), T);
    Frame(X, kMidY, false);
    EXPECT_EQ(Log.Take(), (Strings{"preview " + S}));
}

TEST_F(waveui_input, ShiftPressGrabsAnEdgeOrStartsASelection)
{
    TenSeconds();
    // 10 px of a 10 s view over 492 px is about 0.2 s.
    EXPECT_NEAR(WA::EdgeTolerance(E), 10.0 * 10.0 / 492.0, 1e-9);
    struct Case
    {
        double PressSec, DragToSec;
        double WantStart, WantEnd;
        GLWaveEdit::DragMode Mode;
    };
    const Case Cases[] = {
        {2.1, 1.0, 1.0, 6.0, GLWaveEdit::DragResizeSelectionStart},
        {5.9, 8.0, 2.0, 8.0, GLWaveEdit::DragResizeSelectionEnd},
        {4.0, 7.0, 4.0, 7.0, GLWaveEdit::DragSelect},
        {2.4, 3.0, 2.4, 3.0, GLWaveEdit::DragSelect},
    };
    sdl::SDL_SetModState(sdl::SDL_KMOD_LSHIFT);
    for (const Case& C : Cases) {
        WA::SetSelection(E, 2.0, 6.0);
        Frame(XAt(C.PressSec), kMidY, true);
        EXPECT_EQ(WA::Drag(E), C.Mode) << C.PressSec;
        Frame(XAt(C.DragToSec), kMidY, true);
        Frame(XAt(C.DragToSec), kMidY, false);
        EXPECT_NEAR(E.SelectionStartSec(), C.WantStart, 0.03) << C.PressSec;
        EXPECT_NEAR(E.SelectionEndSec(), C.WantEnd, 0.03) << C.PressSec;
        EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragNone);
    }

    // A selection dragged leftwards, then its left edge grabbed.
    E.ClearSelection(false);
    Frame(XAt(6.0), kMidY, true);
    Frame(XAt(2.0), kMidY, true);
    Frame(XAt(2.0), kMidY, false);
    EXPECT_GT(WA::SelectionStartValue(E), WA::SelectionEndValue(E)) << "the pressed end stays first";
    Frame(XAt(2.0), kMidY, true);
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragResizeSelectionStart);
    Frame(XAt(1.0), kMidY, true);
    Frame(XAt(1.0), kMidY, false);
    EXPECT_NEAR(E.SelectionStartSec(), 1.0, 0.03);
    EXPECT_NEAR(E.SelectionEndSec(), 6.0, 0.03);

    // A short view: the grab distance does not fall below 0.02 s.
    E.ViewStartSec = 0.0, E.ViewEndSec = 0.5;
    EXPECT_DOUBLE_EQ(WA::EdgeTolerance(E), 0.02);
}

TEST_F(waveui_input, MiddleDragPansWithinTheDocument)
{
    TenSeconds();
    struct Case
    {
        double MovePx; // positive: the pointer moves right
        double WantStart, WantEnd;
    };
    // Half the plot (246 px) moves a 4 s view by 2 s; the view stays inside [0, 10].
    const Case Cases[] = {{-246, 4, 8}, {246, 0, 4}, {-1000, 6, 10}, {1000, 0, 4}, {0, 2, 6}};
    for (const Case& C : Cases) {
        E.ViewStartSec = 2.0, E.ViewEndSec = 6.0;
        const int X0 = 500;
        Frame(NdcX(X0), kMidY, false, true);
        EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragPan);
        Pointer.BeginFrame();
        Pointer.SetPosition(X0 + int(C.MovePx), PixelY(kMidY), Screen.Width, Screen.Height);
        Pointer.SetButton(1, true);
        App.BeginPointerFrame();
        E.MouseProcessing();
        EXPECT_NEAR(E.ViewStartSec, C.WantStart, 1e-9) << C.MovePx;
        EXPECT_NEAR(E.ViewEndSec, C.WantEnd, 1e-9) << C.MovePx;
        EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorMove));
        Frame(NdcX(X0), kMidY, false, false);
        EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragNone);
    }
}

TEST_F(waveui_input, WheelZoomsAroundThePointerOrTheViewCentre)
{
    TenSeconds();
    E.ViewStartSec = 2.0, E.ViewEndSec = 6.0;
    const double X = WA::XForTime(E, 3.0);
    Click(3, X, kMidY);
    EXPECT_NEAR(E.ViewEndSec - E.ViewStartSec, 4.0 / 1.22, 1e-9);
    EXPECT_NEAR(WA::TimeForMouse(E, X), 3.0, 1e-9) << "the time under the pointer stays";
    E.ViewStartSec = 2.0, E.ViewEndSec = 6.0;
    Click(4, X, kMidY);
    EXPECT_NEAR(E.ViewEndSec - E.ViewStartSec, 4.0 * 1.22, 1e-9);
    EXPECT_NEAR(WA::TimeForMouse(E, X), 3.0, 1e-9);
    // Outside the plot the centre of the view stays.
    E.ViewStartSec = 2.0, E.ViewEndSec = 6.0;
    Click(4, 0.0, -0.38);
    EXPECT_NEAR(0.5 * (E.ViewStartSec + E.ViewEndSec), 4.0, 1e-9);
    EXPECT_NEAR(E.ViewEndSec - E.ViewStartSec, 4.88, 1e-9);
    // A double click anywhere shows the whole document.
    E.ViewStartSec = 2.0, E.ViewEndSec = 6.0;
    E.EventMouseClick(0, 0.0, -0.38);
    E.EventMouseClick(0, 0.0, -0.38);
    EXPECT_DOUBLE_EQ(E.ViewStartSec, 0.0);
    EXPECT_DOUBLE_EQ(E.ViewEndSec, 10.0);
}

TEST_F(waveui_input, TabClicksAndTheTabMenu)
{
    E.SetExternalPeakWaveform("/a/one.ogg", Floats(10, 0.2f), 1.0);
    E.SetExternalPeakWaveform("/a/two.ogg", Floats(10, 0.2f), 1.0);
    E.SetExternalPeakWaveform("/a/three.ogg", Floats(10, 0.2f), 1.0);
    WA::UpdatePlotRect(E, false);
    const double TabY = 0.54, Tab0 = -0.4, Tab1 = 0.0, Tab2 = 0.3;

    // A left click on a tab makes it active.
    Click(0, Tab0, TabY);
    EXPECT_EQ(WA::ActiveIndex(E), 0);
    EXPECT_TRUE(E.bHasFocus);
    EXPECT_TRUE(App.IsChildWindowProcessed());

    // A right click opens the menu at the click; "Close tab" below and right of it closes
    // that tab.
    Click(2, Tab1, TabY);
    EXPECT_TRUE(WA::TabMenuOpen(E));
    EXPECT_EQ(WA::TabMenuDocument(E), 1);
    EXPECT_DOUBLE_EQ(WA::TabMenuX(E), Tab1);
    EXPECT_DOUBLE_EQ(WA::TabMenuY(E), TabY);
    EXPECT_EQ(WA::MenuItemAt(E, Tab1 + 0.17, TabY - 0.09), 0);
    EXPECT_EQ(WA::MenuItemAt(E, Tab1 + 0.19, TabY - 0.05), -1);
    EXPECT_EQ(WA::MenuItemAt(E, Tab1 + 0.05, TabY - 0.11), -1);
    EXPECT_EQ(WA::MenuItemAt(E, Tab1 - 0.01, TabY - 0.05), -1);
    Click(0, Tab1 + 0.05, TabY - 0.05);
    EXPECT_FALSE(WA::TabMenuOpen(E));
    EXPECT_EQ(Paths(), (Strings{"/a/one.ogg", "/a/three.ogg"}));
    EXPECT_EQ(WA::ActiveIndex(E), 0) << "the active tab stays active";

    // A click elsewhere closes the menu and acts: here it switches to the other tab.
    Click(2, Tab0, TabY);
    EXPECT_TRUE(WA::TabMenuOpen(E));
    Click(0, Tab2, TabY);
    EXPECT_FALSE(WA::TabMenuOpen(E));
    EXPECT_EQ(WA::ActiveIndex(E), 1);
    EXPECT_EQ(Paths().size(), 2u);
    // Another button closes it too; a right click outside the tabs opens nothing.
    Click(2, Tab0, TabY);
    Click(1, 0.0, 0.0);
    EXPECT_FALSE(WA::TabMenuOpen(E));
    Click(2, 0.0, 0.0);
    EXPECT_FALSE(WA::TabMenuOpen(E));

    // The close box of the active tab of three: the others stay, the next takes its place.
    E.SetExternalPeakWaveform("/a/four.ogg", Floats(10, 0.2f), 1.0);
    Click(0, -0.1, TabY); // activates the middle tab, "/a/three.ogg"
    ASSERT_EQ(WA::ActiveIndex(E), 1);
    const double MiddleCloseX = -0.492 + 2 * 0.328 - 0.012 - 0.02;
    Click(0, MiddleCloseX, TabY);
    EXPECT_EQ(Paths(), (Strings{"/a/one.ogg", "/a/four.ogg"}));
    EXPECT_EQ(E.SourcePath(), "/a/four.ogg");
}

TEST_F(waveui_input, KeysNeedFocusAndNoCtrlOrAlt)
{
    TenSeconds();
    struct Case
    {
        bool bFocus, bShift, bCtrl, bAlt;
        bool bWant;
    };
    const Case Cases[] = {
        {true, false, false, false, true},  {true, true, false, false, true},  {true, false, true, false, false},
        {true, false, false, true, false},  {false, false, false, false, false},
    };
    for (const Case& C : Cases) {
        E.bHasFocus = C.bFocus;
        WA::SetSelection(E, 2.0, 3.0);
        E.ViewStartSec = 2.0, E.ViewEndSec = 4.0;
        EXPECT_EQ(Key(sdl::SDLK_C, C.bShift, C.bCtrl, C.bAlt), C.bWant);
        EXPECT_EQ(E.HasSelection(), !C.bWant);
        EXPECT_EQ(Key(sdl::SDLK_F, C.bShift, C.bCtrl, C.bAlt), C.bWant);
        EXPECT_EQ(E.ViewEndSec, C.bWant ? 10.0 : 4.0);
        EXPECT_EQ(Key(sdl::SDLK_X, C.bShift, C.bCtrl, C.bAlt), false);
    }

    // Space on a document of peaks only asks the host to toggle its pause.
    TenSecondsOfPeaks();
    E.bHasFocus = true;
    Log.Take();
    EXPECT_TRUE(Key(sdl::SDLK_SPACE, true));
    EXPECT_EQ(Log.Take(), (Strings{"pause 1"}));
    EXPECT_FALSE(Key(sdl::SDLK_SPACE, false, true));
    EXPECT_TRUE(Log.Take().empty());
    // On an empty new document it is absorbed and nothing plays.
    E.NewUntitledDocument();
    Log.Take();
    EXPECT_TRUE(Key(sdl::SDLK_SPACE));
    EXPECT_FALSE(E.IsPlaybackActive());
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(waveui_input, MouseOutKeepsTheDragAndHoverShowsTheCursorKinds)
{
    TenSeconds();
    // Hover over the plot: the move cursor (11), claimed and processed, with the peak there.
    Frame(XAt(5.0), kMidY, false);
    EXPECT_TRUE(WA::Hovered(E));
    EXPECT_NEAR(WA::HoverTime(E), 5.0, 0.02);
    EXPECT_NEAR(WA::HoverPeak(E), 0.5, 1e-6);
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorMove));
    EXPECT_TRUE(App.IsChildWindowCursorClaimed());
    EXPECT_TRUE(App.IsChildWindowProcessed());
    // Near a selection's edge: kind 5, also while that edge is dragged.
    WA::SetSelection(E, 2.0, 6.0);
    Frame(XAt(6.05), kMidY, false);
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorResizeLeft));
    sdl::SDL_SetModState(sdl::SDL_KMOD_RSHIFT);
    Frame(XAt(6.05), kMidY, true);
    Frame(XAt(7.0), kMidY, true);
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorResizeLeft));
    Frame(XAt(7.0), kMidY, false);
    sdl::SDL_SetModState(sdl::SDL_KMOD_NONE);
    // Outside the plot the cursor is left alone.
    Frame(0.0, 0.9, false);
    EXPECT_FALSE(WA::Hovered(E));
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    EXPECT_FALSE(App.IsChildWindowProcessed());

    // Leaving hides the hover marker but a seek drag goes on.
    Frame(XAt(3.0), kMidY, true);
    const double Hovered = WA::HoverTime(E);
    E.EventMouseOut();
    EXPECT_FALSE(WA::Hovered(E));
    EXPECT_FALSE(E.bHasMouseOver);
    EXPECT_EQ(WA::HoverPeak(E), -1.0);
    EXPECT_EQ(WA::HoverTime(E), Hovered);
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragSeek);
    Frame(0.0, 0.9, true);
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragSeek);
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorMove));
}

TEST_F(waveui_input, PointerChangesReportInputDamageOnce)
{
    TenSeconds();
    const auto Damage = [this] {
        size_t N = 0;
        for (const auto& C : Rend.CallsNamed("invalidateRectNDC")) {
            EXPECT_EQ(C.Reason, RenderDamageReason::Input);
            ++N;
        }
        Rend.Clear();
        return N;
    };
    Frame(XAt(5.0), kMidY, false);
    EXPECT_EQ(Damage(), 1u);
    Frame(XAt(5.0), kMidY, false);
    EXPECT_EQ(Damage(), 0u) << "nothing changed";
    Frame(XAt(6.0), kMidY, false);
    EXPECT_EQ(Damage(), 1u);
    E.EventMouseOut();
    EXPECT_EQ(Damage(), 1u);
    // An inactive widget or one not yet drawn takes no input.
    E.bActive = false;
    Frame(XAt(2.0), kMidY, true);
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragNone);
    E.bActive = true;
    E.LX2 = E.LX1;
    Frame(XAt(2.0), kMidY, true);
    EXPECT_EQ(WA::Drag(E), GLWaveEdit::DragNone);
    EXPECT_FALSE(WA::Hovered(E));
}
