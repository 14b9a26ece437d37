// Maximize and restore: target view screen, margins and reserves, the windowed bounds, the
// usable-area clamp, and the events each step sends.
#include <string>
#include <vector>

#include "window_env.h"

namespace {

using window_test::WindowTest;
using Screens = std::vector<Tarvik::ViewScreenRect>;

// Checks maximize, restore and clamp by comparing a window's rectangle, flags and event log with
// results worked out in pixels. Coordinates run from -1 to 1 with y pointing up, so a pixel
// distance becomes distance * 2 / drawable size and the 8-pixel margin appears as 16.0 / size.
// View screens are given in pixels, with y counted from the bottom. The drawable and screens are
// set up before the call under test, because the target rectangle is worked out from them. Where
// Drawable is not called, the expected values assume 1000 by 500 pixels.
class maximize : public WindowTest
{
protected:
    // The id is the same on each call, and no test uses an earlier reference after calling this
    // again. Writing the corners straight into the fields avoids the ordering and minimum size of
    // SetGeometry, and clearing the log drops whatever creation sent.
    GLWindow& MakeWindow(double X1, double Y1, double X2, double Y2)
    {
        GLWindow* W = App.EmplaceWindow<GLWindow>(3);
        W->X1 = X1, W->Y1 = Y1, W->X2 = X2, W->Y2 = Y2;
        Events.clear();
        return *W;
    }
    // PointerAt passes this size on, so set it before placing the pointer.
    void Drawable(int W, int H)
    {
        Screen.Width = W;
        Screen.Height = H;
    }
    // Pointer at pixel (X, Y) from the top-left.
    void PointerAt(int X, int Y) { Pointer.SetPosition(X, Y, Screen.Width, Screen.Height); }
    static void ExpectRect(const GLWindow& W, double X1, double Y1, double X2, double Y2)
    {
        EXPECT_NEAR(W.X1, X1, 1e-9);
        EXPECT_NEAR(W.Y1, Y1, 1e-9);
        EXPECT_NEAR(W.X2, X2, 1e-9);
        EXPECT_NEAR(W.Y2, Y2, 1e-9);
    }
};

// A scaled margin would be 20 pixels at 2.5; the left edge must stay at 8 * 2 / 1920 - 1, about
// -0.9917.
TEST_F(maximize, OneScreenLeavesEightPixelsWhateverTheUiScale)
{
    Drawable(1920, 1080);
    App.SetViewScreens({{0, 0, 1920, 1080}}, 0);
    GLTheme::SetUIScale(2.5);
    GLWindow& W = MakeWindow(-0.3, 0.3, 0.3, -0.3);
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
    ExpectRect(W, 16.0 / 1920 - 1, 1 - 16.0 / 1080, 1 - 16.0 / 1920, 16.0 / 1080 - 1);
    EXPECT_TRUE(W.bMaximized);
    ASSERT_TRUE(W.HasWindowedBounds());
    double A, B, C, D;
    W.GetWindowedBounds(A, B, C, D);
    EXPECT_EQ(A, -0.3);
    EXPECT_EQ(D, -0.3);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Type, WindowEventType::Maximized);
    EXPECT_FALSE(Events[0].OldValue);
    EXPECT_TRUE(Events[0].NewValue);
    EXPECT_EQ(Events[1].Type, WindowEventType::GeometryChanged);
    EXPECT_EQ(Events[1].OldGeometry.X1, -0.3);
    EXPECT_NEAR(Events[1].NewGeometry.X1, W.X1, 1e-12);
}

TEST_F(maximize, SecondMaximizeOnlyRefreshesAndRestoreReturnsTheClampedBounds)
{
    App.SetViewScreens({{0, 0, 1000, 500}}, 0);
    GLWindow& W = MakeWindow(-0.5, 0.9, 0.2, 0.1);
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    // Nothing changed, so nothing is sent. The call must not save the maximized rectangle as the
    // windowed bounds either, or the restore below would come back 1.968 wide instead of 0.7.
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Maximized", "GeometryChanged"}));

    // The screen shrank while maximized: the refresh follows and reports it.
    App.SetViewScreens({{0, 0, 1000, 400}}, 0);
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"GeometryChanged"}));
    // The screen's top edge is 400 pixels above the bottom of the drawable; less the margin that
    // is 392, or 0.568.
    EXPECT_NEAR(W.Y1, (400.0 - 8) * 2 / 500 - 1, 1e-12);

    W.SetMaximized(false, GLWindow::MaximizeViewScreen, false);
    EXPECT_FALSE(W.bMaximized);
    // Restored inside the smaller screen: the top moves down to its usable edge.
    EXPECT_NEAR(W.Y1, (400.0 - 8) * 2 / 500 - 1, 1e-12);
    // The clamp moves the window without resizing it: 0.9 to 0.1 becomes 0.568 to -0.232.
    EXPECT_NEAR(W.Y1 - W.Y2, 0.8, 1e-12);
    EXPECT_NEAR(W.X1, -0.5, 1e-12);
    EXPECT_NEAR(W.X2, 0.2, 1e-12);
    EXPECT_FALSE(W.NeedsUsableViewportClamp());
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Restored", "GeometryChanged"}));

    // Not maximized: a restore does nothing at all.
    W.SetMaximized(false, GLWindow::MaximizeViewScreen, false);
    EXPECT_TRUE(Events.empty());
}

// The last argument of SetMaximized lets the pointer pick the screen. The centre decides when that
// is off or the pointer lies outside the window.
TEST_F(maximize, TheScreenHoldingTheCentreOrThePointerWins)
{
    Drawable(2000, 500);
    App.SetViewScreens({{0, 0, 1000, 500}, {1000, 0, 1000, 500}}, 0);
    // Centre at pixel x 1500: the second screen.
    GLWindow& W = MakeWindow(0.2, 0.5, 0.8, -0.5);
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
    ExpectRect(W, 1008.0 / 1000 - 1, 1 - 16.0 / 500, 1 - 16.0 / 2000, 16.0 / 500 - 1);

    // Straddling both screens with the pointer inside the window over the first.
    GLWindow& V = MakeWindow(-0.2, 0.5, 0.6, -0.5);
    // The window spans pixels 800 to 1600, so its centre at 1200 would choose the second screen;
    // the pointer at 850 overrides it.
    PointerAt(850, 250);
    V.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
    ExpectRect(V, 16.0 / 2000 - 1, 1 - 16.0 / 500, 992.0 / 1000 - 1, 16.0 / 500 - 1);

    // Without the pointer the centre (pixel 1200) decides.
    GLWindow& U = MakeWindow(-0.2, 0.5, 0.6, -0.5);
    U.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    EXPECT_NEAR(U.X1, 1008.0 / 1000 - 1, 1e-12);

    // A pointer outside the window is ignored; a centre on no screen falls back to the main.
    GLWindow& T = MakeWindow(3.0, 0.5, 4.0, -0.5);
    PointerAt(1500, 250);
    T.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
    EXPECT_NEAR(T.X1, 16.0 / 2000 - 1, 1e-12);
}

TEST_F(maximize, ReservesApplyOnlyOnTheMainScreen)
{
    Drawable(2000, 500);
    App.SetViewScreens({{0, 0, 1000, 500}, {1000, 0, 1000, 500}}, 0);
    App.bTopPanelVisible = true;
    App.TopPanelHeightPx = 30;
    App.bGlobalStatusBarVisible = true;
    App.GlobalStatusBarHeightPx = 20;
    App.ReservedTopPx = 5;
    App.ReservedBottomPx = 7;

    GLWindow& Main = MakeWindow(-0.8, 0.5, -0.2, -0.5);
    Main.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    // Top: 30 + 5 = 35 reserved, so 500 - 35 - 8 = 457 pixels, or 0.828. Bottom: 20 + 7 = 27
    // reserved, plus the margin is 35 pixels, or -0.86.
    EXPECT_NEAR(Main.Y1, (500.0 - 35 - 8) * 2 / 500 - 1, 1e-12);
    EXPECT_NEAR(Main.Y2, (27.0 + 8) * 2 / 500 - 1, 1e-12);

    // The status bar's 20 pixels move from the bottom reserve to the top one: 35 becomes 55 and 27
    // becomes 7.
    App.bGlobalStatusBarAtTop = true;
    Main.RefreshMaximizedGeometry();
    EXPECT_NEAR(Main.Y1, (500.0 - 55 - 8) * 2 / 500 - 1, 1e-12);
    EXPECT_NEAR(Main.Y2, (7.0 + 8) * 2 / 500 - 1, 1e-12);

    GLWindow& Other = MakeWindow(0.2, 0.5, 0.8, -0.5);
    Other.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    EXPECT_NEAR(Other.Y1, 1 - 16.0 / 500, 1e-12);
    EXPECT_NEAR(Other.Y2, 16.0 / 500 - 1, 1e-12);

    // The full viewport counts as main only when the main screen is the whole drawable.
    GLWindow& Full = MakeWindow(0.2, 0.5, 0.8, -0.5);
    Full.SetMaximized(true, GLWindow::MaximizeFullViewport, false);
    ExpectRect(Full, 16.0 / 2000 - 1, 1 - 16.0 / 500, 1 - 16.0 / 2000, 16.0 / 500 - 1);
    // Screen 0 now covers the drawable, so the unchanged target picks up the reserves and the top
    // drops from 0.968 to 0.748.
    App.SetViewScreens({{0, 0, 2000, 500}}, 0);
    Full.RefreshMaximizedGeometry();
    EXPECT_NEAR(Full.Y1, (500.0 - 55 - 8) * 2 / 500 - 1, 1e-12);
}

TEST_F(maximize, ChangingTheTargetWhileMaximizedKeepsTheWindowedBounds)
{
    Drawable(2000, 500);
    App.SetViewScreens({{0, 0, 1000, 500}, {1000, 0, 1000, 500}}, 0);
    GLWindow& W = MakeWindow(-0.8, 0.4, -0.4, -0.4);
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    // The window is already maximized, so just the new rectangle is reported. The bounds saved by
    // the first call must survive, since ToggleMaximized returns to them.
    W.SetMaximized(true, GLWindow::MaximizeFullViewport, false);
    EXPECT_EQ(W.GetMaximizeTarget(), GLWindow::MaximizeFullViewport);
    EXPECT_NEAR(W.X2, 1 - 16.0 / 2000, 1e-12);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Maximized", "GeometryChanged", "GeometryChanged"}));
    W.ToggleMaximized();
    ExpectRect(W, -0.8, 0.4, -0.4, -0.4);
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Restored", "GeometryChanged"}));
}

TEST_F(maximize, MaximizingAnIconifiedWindowRestoresItFirst)
{
    GLWindow& W = MakeWindow(-0.4, 0.4, 0.4, -0.4);
    W.SetIconified(true);
    Events.clear();
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    EXPECT_FALSE(W.bIconified);
    // Restored belongs to leaving the iconified state and precedes Maximized, so a listener sees
    // the states in order.
    EXPECT_EQ(TakeEventNames(), (std::vector<std::string>{"Restored", "Maximized", "GeometryChanged"}));
}

TEST_F(maximize, RestoreWithoutWindowedBoundsKeepsTheRectangleAndStillReports)
{
    GLWindow& W = MakeWindow(-0.9, 0.9, 0.9, -0.9);
    // Setting the flag directly bypasses SetMaximized, so no windowed bounds are saved for the
    // restore to use.
    W.bMaximized = true;
    W.SetMaximized(false, GLWindow::MaximizeViewScreen, false);
    ExpectRect(W, -0.9, 0.9, 0.9, -0.9);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Type, WindowEventType::Restored);
    EXPECT_EQ(Events[1].Type, WindowEventType::GeometryChanged);
    // Old and new are equal: a restore reports its geometry even if nothing moved, unlike a
    // repeated maximize.
    EXPECT_EQ(Events[1].OldGeometry.X1, Events[1].NewGeometry.X1);
}

TEST_F(maximize, ClampKeepsWindowsInsideTheUsableArea)
{
    App.SetViewScreens({{0, 0, 1000, 500}}, 0);
    App.bTopPanelVisible = true;
    App.TopPanelHeightPx = 50;
    // Hanging off the top right: pushed back below the top panel and inside the margin.
    GLWindow& W = MakeWindow(0.8, 1.2, 1.4, 0.6);
    // The saved bounds are clamped along with the live rectangle, so a later restore stays inside.
    // Here 0.9 to 1.3 keeps its width of 0.4 and ends at 0.984.
    W.SetWindowedBounds(0.9, 0.95, 1.3, 0.2);
    W.ClampToUsableViewport();
    const double Top = (500.0 - 50 - 8) * 2 / 500 - 1, Right = 1 - 16.0 / 1000;
    ExpectRect(W, Right - 0.6, Top, Right, Top - 0.6);
    double A, B, C, D;
    W.GetWindowedBounds(A, B, C, D);
    EXPECT_NEAR(C, Right, 1e-12);
    EXPECT_NEAR(B, Top, 1e-12);
    EXPECT_FALSE(W.NeedsUsableViewportClamp());
    EXPECT_TRUE(Events.empty());

    // Larger than the area: shrunk to it.
    GLWindow& Big = MakeWindow(-3, 3, 3, -3);
    Big.ClampToUsableViewport();
    ExpectRect(Big, 16.0 / 1000 - 1, Top, Right, 16.0 / 500 - 1);

    // Several screens: only the whole drawable bounds the window.
    Drawable(2000, 500);
    App.SetViewScreens({{0, 0, 1000, 500}, {1000, 0, 1000, 500}}, 0);
    GLWindow& Two = MakeWindow(0.5, 1.5, 1.5, 0.5);
    // Neither the margin nor the panel counts here, although the panel is still on: the window
    // stops at exactly 1.0.
    Two.ClampToUsableViewport();
    ExpectRect(Two, 0.0, 1.0, 1.0, 0.0);
}

TEST_F(maximize, WithoutTheApplicationTheDrawableLessTheMarginIsUsed)
{
    GLWindow W(5);
    W.Init();
    W.X1 = -0.2, W.Y1 = 0.2, W.X2 = 0.2, W.Y2 = -0.2;
    Root.pTarvik = nullptr;
    W.SetMaximized(true, GLWindow::MaximizeViewScreen, true);
    ExpectRect(W, 16.0 / 1000 - 1, 1 - 16.0 / 500, 1 - 16.0 / 1000, 16.0 / 500 - 1);
    EXPECT_TRUE(Events.empty());
    // No core at all: the clamp is skipped and the flag stays.
    p = nullptr;
    W.ClampToUsableViewport();
    EXPECT_TRUE(W.NeedsUsableViewportClamp());
    // Both pointers go back before Destroy, which then runs with core and application present. The
    // checks above are EXPECTs because a failing ASSERT would return early and leave the pointers
    // null.
    p = &Root;
    Root.pTarvik = &App;
    W.Destroy();
}

} // namespace
