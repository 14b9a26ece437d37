// GLViewportNav on headless GL with the recording renderer: the hit table, a press between
// buttons, the hold on a fake tick at the target's rate, sliding onto another button, leaving
// the widget, a null target; the placement in a host window, the drawing order, fills,
// outlines and icons, and the blend and depth state it leaves.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "pointer_fixture.h"
#include "recording_rend.h"
#include "text/glcolor.h"
#include "viewport/glviewportnav.h"

namespace {

using pointer_test::gPtTicks;
using pointer_test::PtTarvik;

class navwidget : public testing::Test
{
protected:
    void SetUp() override
    {
        // If there is no context, SetUp stops here and the test body is not run.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        GL.Bind();
        gPtTicks = 10000;
        sdl_compat::SetTickSource(&pointer_test::PtFakeTicks);
        // The placement test relies on these 400 pixels to turn a border width into viewport
        // units.
        Screen.Width = Screen.Height = 400;
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pTarvik = &App;
        Root.pRend = &Rend;
        p = &Root;
        ASSERT_TRUE(Nav.Init());
        Nav.pTargetViewport = &Target;
        // Drawing once stores the widget's rectangle, which the pointer positions in Frame are
        // laid out for. The calls recorded on the way are cleared next, so each test counts from
        // zero.
        Nav.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
        Rend.Clear();
    }
    void TearDown() override
    {
        // Destroy runs before p is cleared and while the headless context still exists.
        Nav.Destroy();
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }
    // The pointer at panel fractions (u, v) of the widget at (-0.5, 0.5) .. (0.5, -0.5), the
    // left button as given, at tick Ms; true when the frame was consumed.
    bool Frame(double U, double V, bool bLeft, std::uint64_t Ms)
    {
        // The time is set before the pointer frame begins, so everything done in the frame sees
        // the same tick.
        gPtTicks = Ms;
        Pointer.BeginFrame();
        // U runs to the right and V downwards, while the viewport's Y grows upwards, so V is
        // subtracted: (0.175, 0.12) becomes (-0.325, 0.38).
        Pointer.X3D = -0.5 + U;
        Pointer.Y3D = 0.5 - V;
        Pointer.pButton[0] = bLeft;
        App.BeginPointerFrame();
        Nav.MouseProcessing();
        return App.IsChildWindowProcessed();
    }

    // Declared first so that it is destroyed last, after the two viewports that may hold objects
    // of its context.
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    CoreSDL Screen;
    Mouse Pointer;
    PtTarvik App;
    tarvik_test::RecordingRend Rend;
    Core Root;
    GLViewport Target;
    GLViewportNav Nav{42};
};

// The centre of each button in panel fractions, by action.
constexpr double kNwCentres[12][2] = {
    {0, 0},          {0.175, 0.12}, {0.825, 0.12}, {0.5, 0.12},   {0.5, 0.305}, {0.5, 0.525},
    {0.26, 0.415},   {0.74, 0.415}, {0.5, 0.685},  {0.5, 0.905},  {0.26, 0.795}, {0.74, 0.795},
};

void NwExpectColour(const GLColor& Got, float R, float G, float B, float A, const std::string& What)
{
    EXPECT_FLOAT_EQ(Got.R, R) << What;
    EXPECT_FLOAT_EQ(Got.G, G) << What;
    EXPECT_FLOAT_EQ(Got.B, B) << What;
    EXPECT_FLOAT_EQ(Got.Alpha, A) << What;
}

// Checks the end points in drawing order, so a line drawn the other way round fails. The tolerance
// of 1e-6 allows for coordinates recorded as floats.
void NwExpectLine(const tarvik_test::RendCall& Call, double X1, double Y1, double X2, double Y2, float Width,
                  const std::string& What)
{
    ASSERT_EQ(Call.Name, "drawLine") << What;
    // Stops before the arguments are indexed. A failed assertion leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(Call.Args.size(), 5u) << What;
    EXPECT_NEAR(Call.Args[0], X1, 1e-6) << What;
    EXPECT_NEAR(Call.Args[1], Y1, 1e-6) << What;
    EXPECT_NEAR(Call.Args[2], X2, 1e-6) << What;
    EXPECT_NEAR(Call.Args[3], Y2, 1e-6) << What;
    EXPECT_FLOAT_EQ(Call.Args[4], Width) << What;
}

} // namespace

TEST_F(navwidget, HitTableAndDefaults)
{
    struct Case
    {
        double U, V;
        int Action;
        bool bInside;
    };
    // Here the fractions go straight into HitButton, with no rectangle in between. Zoom in
    // includes both of its side edges, 0.04 and 0.31, while 0.32 is already in the gap and 0.345
    // belongs to reset.
    const Case Cases[] = {
        {0.04, 0.04, GLViewport::NavZoomIn, true}, {0.32, 0.10, 0, true},  {1.2, 0.5, 0, false},
        {0.50, 0.40, 0, true},                    {0.96, 0.95, GLViewport::NavPanDown, true},
        {0.0, 0.0, 0, true},                       {-0.01, 0.5, 0, false}, {0.5, 1.0001, 0, false},
        {0.31, 0.20, GLViewport::NavZoomIn, true}, {0.345, 0.2, GLViewport::NavReset, true},
    };
    for (const Case& C : Cases) {
        bool bInside = !C.bInside;
        EXPECT_EQ(Nav.HitButton(C.U, C.V, &bInside), C.Action) << C.U << "," << C.V;
        EXPECT_EQ(bInside, C.bInside) << C.U << "," << C.V;
    }
    // The table of centres is indexed by action, with an unused row 0, so the loop starts at 1.
    // The null flag pointer is accepted here too.
    for (int Action = 1; Action <= 11; ++Action)
        EXPECT_EQ(Nav.HitButton(kNwCentres[Action][0], kNwCentres[Action][1], nullptr), Action);

    // Never initialised, so these values come from construction alone. The colours are checked on
    // Nav because it has been through Init.
    const GLViewportNav Fresh;
    EXPECT_EQ(Fresh.pTargetViewport, nullptr);
    EXPECT_EQ(Fresh.BorderWidth, 5.0);
    EXPECT_EQ(Fresh.HoldStartDelayMs, 90.0);
    EXPECT_EQ(Fresh.HoldDefaultStepsPerSec, 12.0);
    EXPECT_EQ(Nav.ChildWindowID, 42u);
    // The three pointers are checked together before any of them is dereferenced.
    ASSERT_TRUE(Nav.pColor && Nav.pBackColor && Nav.pBorderColor);
    NwExpectColour(*Nav.pColor, 0, 0, 0, 0, "base colour");
    NwExpectColour(*Nav.pBackColor, 0.04f, 0.06f, 0.11f, 0.72f, "back colour");
    NwExpectColour(*Nav.pBorderColor, 0.62f, 0.72f, 0.92f, 1.0f, "border colour");
    EXPECT_TRUE(Nav.IDString.empty()) << "the base's Init is not run";
}

TEST_F(navwidget, APressBetweenButtonsIsConsumedAndAppliesNothing)
{
    // Noted before any input so that the last checks can ask for exact equality.
    const double Distance = Target.CameraDistance, Yaw = Target.OrbitYawDeg;
    EXPECT_FALSE(Frame(0.5, 0.40, false, 10000)) << "hovering between buttons";
    EXPECT_EQ(Nav.HoverButtonID, 0);
    // The panel takes the press although no button is under it, so it does not pass through to
    // what lies behind.
    EXPECT_TRUE(Frame(0.5, 0.40, true, 10016));
    // Held for almost half a second, far beyond the 90 ms delay, and still no button becomes
    // active.
    EXPECT_TRUE(Frame(0.5, 0.40, true, 10500));
    EXPECT_EQ(Nav.ActiveButtonID, 0);
    EXPECT_EQ(Target.CameraDistance, Distance);
    EXPECT_EQ(Target.OrbitYawDeg, Yaw);
    EXPECT_FALSE(Frame(0.5, 0.40, false, 10600)) << "up and between buttons";
    // Over a button the frame is consumed even with nothing pressed, unlike in the gap just
    // before.
    EXPECT_TRUE(Frame(kNwCentres[1][0], kNwCentres[1][1], false, 10700)) << "up over a button";
    EXPECT_EQ(Nav.HoverButtonID, GLViewport::NavZoomIn);
}

TEST_F(navwidget, HoldingPanLeftRepeatsAtTheTargetsRateAfterTheDelay)
{
    // Twice the widget's own default of 12, so the count at the end shows whose rate was used.
    Target.NavHoldStepsPerSec = 24.0;
    const double Step = 0.03; // at the default distance
    const double U = kNwCentres[GLViewport::NavPanLeft][0], V = kNwCentres[GLViewport::NavPanLeft][1];
    // The total has to be the same for both frame lengths, which holds only if the repeat counts
    // elapsed time and not frames.
    for (const std::uint64_t FrameMs : {20ull, 7ull}) {
        Target.PanOffsetX = 0.0;
        // A frame with the button up comes first, so the next one is a new press. It also takes
        // the clock back to 9000 for the second round.
        Frame(U, V, false, 9000);
        EXPECT_TRUE(Frame(U, V, true, 10000));
        EXPECT_NEAR(Target.PanOffsetX, -Step, 1e-12);
        EXPECT_EQ(Nav.ActiveButtonID, GLViewport::NavPanLeft);
        // The press came at 10000, and the delay of 90 ms is added to it.
        EXPECT_EQ(Nav.HoldStartAtMs, 10090u);
        std::uint64_t Ms = 10000;
        // Stays strictly below 10090: the last frame is at 10080 with 20 ms steps and at 10084
        // with 7 ms steps.
        while (Ms + FrameMs < 10090) {
            Ms += FrameMs;
            EXPECT_TRUE(Frame(U, V, true, Ms));
        }
        EXPECT_NEAR(Target.PanOffsetX, -Step, 1e-12) << "nothing within the delay";
        while (Ms < 11000) {
            // The last frame is shortened to end exactly at 11000. The first one past the delay
            // counts only its part after 10090, which is 10 ms of the 20 ms frame and 1 ms of the
            // 7 ms frame. The total is then 1 + 21.84 steps.
            Ms = std::min<std::uint64_t>(Ms + FrameMs, 11000);
            EXPECT_TRUE(Frame(U, V, true, Ms));
        }
        // One step and 24 per second over the 0.91 s after the delay.
        EXPECT_NEAR(Target.PanOffsetX / -Step, 1.0 + 24.0 * 0.91, 1e-9) << FrameMs << " ms frames";
        // Letting go over the button is still consumed, but it ends the hold and clears the repeat
        // time.
        EXPECT_TRUE(Frame(U, V, false, 11010));
        EXPECT_EQ(Nav.ActiveButtonID, 0);
        EXPECT_EQ(Nav.LastRepeatMs, 0u);
    }
}

TEST_F(navwidget, SlidingOntoAnotherButtonStopsTheRepeatUntilANewPress)
{
    const double LU = kNwCentres[GLViewport::NavPanLeft][0], LV = kNwCentres[GLViewport::NavPanLeft][1];
    const double RU = kNwCentres[GLViewport::NavPanRight][0], RV = kNwCentres[GLViewport::NavPanRight][1];
    Frame(LU, LV, false, 9000);
    Frame(LU, LV, true, 10000);
    Frame(LU, LV, true, 10200);
    // Kept to compare with exactly later. It must lie beyond one step, as the repeat has been
    // running since 10090.
    const double AfterHold = Target.PanOffsetX;
    EXPECT_LT(AfterHold, -0.03);
    EXPECT_TRUE(Frame(RU, RV, true, 10300));
    // The hover follows the pointer, but the active button is dropped and not handed to the new
    // one.
    EXPECT_EQ(Nav.ActiveButtonID, 0);
    EXPECT_EQ(Nav.HoverButtonID, GLViewport::NavPanRight);
    Frame(RU, RV, true, 10600);
    // Returning to the button first pressed does not start its repeat again either.
    Frame(LU, LV, true, 10900);
    EXPECT_EQ(Target.PanOffsetX, AfterHold) << "neither button while the first press holds";
    // The button has to be seen up once before the next frame can count as a press, which then
    // pans right by one plain step.
    Frame(RU, RV, false, 11000);
    Frame(RU, RV, true, 11100);
    EXPECT_NEAR(Target.PanOffsetX, AfterHold + 0.03, 1e-12) << "a new press";

    // Leaving the widget releases the button even while it is held, and is not consumed.
    EXPECT_FALSE(Frame(1.3, RV, true, 11300));
    EXPECT_EQ(Nav.ActiveButtonID, 0);
    EXPECT_EQ(Nav.HoverButtonID, 0);
    // EventMouseOut clears hover and hold but keeps the hold's start.
    Frame(RU, RV, false, 11400);
    Frame(RU, RV, true, 11500);
    Nav.EventMouseOut();
    EXPECT_FALSE(Nav.bHasMouseOver);
    EXPECT_EQ(Nav.HoverButtonID, 0);
    EXPECT_EQ(Nav.ActiveButtonID, 0);
    EXPECT_EQ(Nav.LastRepeatMs, 0u);
    // The last press was at 11500, so 11590 is still the start it set.
    EXPECT_EQ(Nav.HoldStartAtMs, 11590u);
}

TEST_F(navwidget, ANullTargetDrawsButTakesNoInput)
{
    Nav.pTargetViewport = nullptr;
    // The pointer is pressed over zoom in, so with a target this frame would be consumed.
    EXPECT_FALSE(Frame(kNwCentres[1][0], kNwCentres[1][1], true, 10000));
    EXPECT_EQ(Nav.HoverButtonID, 0);
    EXPECT_FALSE(Nav.bHasMouseOver);
    // Called directly to show that a missing target is tolerated here as well.
    Nav.ApplyAction(GLViewport::NavZoomIn, 1.0);
    Nav.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    // The panel and its eleven buttons are drawn as usual.
    EXPECT_EQ(Rend.Count("drawRect"), 12u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Inactive or hidden: no input either.
    Nav.pTargetViewport = &Target;
    Nav.bActive = false;
    EXPECT_FALSE(Frame(kNwCentres[1][0], kNwCentres[1][1], true, 10100));
    // Still the distance of a new viewport, so the press over zoom in had no effect.
    EXPECT_EQ(Target.CameraDistance, 3.2);
}

TEST_F(navwidget, DrawsPanelButtonsOutlinesAndIconsInOrder)
{
    // Set by hand, since only the drawing is under test and it reads both to choose the lifted
    // colours.
    Nav.HoverButtonID = GLViewport::NavZoomIn;
    Nav.ActiveButtonID = GLViewport::NavPanDown;
    // Known values before the call, so the two checks after it show that Render puts back what it
    // found. The opposite pair is tried further down.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The offset moves what is drawn but not the stored rectangle: the panel's left edge is drawn
    // at -0.4 while LX1 stays at -0.5.
    const double DX = 0.1, DY = -0.05;
    Nav.Render(-0.5, 0.5, 0.5, -0.5, DX, DY);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Nav.LX1, -0.5);
    EXPECT_EQ(Nav.LY2, -0.5);
    ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Every fill and line in a group of its own: the panel, 11 fills with 4 outline lines each,
    // 29 icon lines, the panel's 4 outline lines.
    EXPECT_EQ(Rend.Count("beginFrame"), 89u);
    EXPECT_EQ(Rend.Count("drawRect"), 12u);
    EXPECT_EQ(Rend.Count("drawLine"), 77u);
    std::vector<tarvik_test::RendCall> Draws;
    for (const auto& Call : Rend.Calls())
        if (Call.Name == "drawRect" || Call.Name == "drawLine")
            Draws.push_back(Call);
    // An assertion, because everything below reads fixed positions in this list.
    ASSERT_EQ(Draws.size(), 89u);

    ASSERT_EQ(Draws[0].Name, "drawRect");
    EXPECT_NEAR(Draws[0].Args[0], -0.4, 1e-6);
    EXPECT_NEAR(Draws[0].Args[1], 0.45, 1e-6);
    EXPECT_NEAR(Draws[0].Args[2], 0.6, 1e-6);
    EXPECT_NEAR(Draws[0].Args[3], -0.55, 1e-6);
    NwExpectColour(Draws[0].Color, 0.04f, 0.06f, 0.11f, 0.72f, "panel");

    struct Button
    {
        int Action;
        float R, G, B;
        int IconLines;
    };
    // Table order; zoom in is hovered and pan down held, both lifted by 0.16 (capped at 1).
    const Button Buttons[11] = {
        {1, 0.58f, 0.44f, 0.86f, 2}, {3, 0.36f, 0.36f, 0.40f, 2}, {2, 0.42f, 0.28f, 0.70f, 1},
        {4, 0.80f, 0.44f, 0.18f, 3}, {6, 0.80f, 0.44f, 0.18f, 3}, {7, 0.80f, 0.44f, 0.18f, 3},
        {5, 0.80f, 0.44f, 0.18f, 3}, {8, 0.20f, 0.56f, 0.88f, 3}, {10, 0.20f, 0.56f, 0.88f, 3},
        {11, 0.20f, 0.56f, 0.88f, 3}, {9, 0.36f, 0.72f, 1.0f, 3},
    };
    // Position 0 is the panel, so the buttons start at 1. Each one takes a fill, four outline
    // lines and then its icon lines.
    std::size_t At = 1;
    for (const Button& B : Buttons) {
        const std::string What = "button " + std::to_string(B.Action);
        ASSERT_EQ(Draws[At].Name, "drawRect") << What;
        NwExpectColour(Draws[At].Color, B.R, B.G, B.B, 0.92f, What);
        // The box is read back from the recorded fill. Its centre is checked against the table,
        // and the outline and icon against the box really drawn.
        const float X1 = Draws[At].Args[0], YT = Draws[At].Args[1], X2 = Draws[At].Args[2], YB = Draws[At].Args[3];
        EXPECT_NEAR(0.5 * (X1 + X2), -0.5 + kNwCentres[B.Action][0] + DX, 1e-6) << What;
        EXPECT_NEAR(0.5 * (YT + YB), 0.5 - kNwCentres[B.Action][1] + DY, 1e-6) << What;
        NwExpectLine(Draws[At + 1], X1, YT, X2, YT, 1.6f, What + " top");
        NwExpectLine(Draws[At + 2], X2, YT, X2, YB, 1.6f, What + " right");
        NwExpectLine(Draws[At + 3], X2, YB, X1, YB, 1.6f, What + " bottom");
        NwExpectLine(Draws[At + 4], X1, YB, X1, YT, 1.6f, What + " left");
        NwExpectColour(Draws[At + 1].Color, 0.92f, 0.95f, 1.0f, 0.95f, What + " outline");
        for (int I = 0; I < B.IconLines; ++I)
            NwExpectColour(Draws[At + 5 + std::size_t(I)].Color, 0.92f, 0.95f, 1.0f, 0.98f, What + " icon");
        if (B.Action == GLViewport::NavRotateUp) {
            // The shaft up to the tip at the box's top, the heads down and to the sides.
            const double Cx = 0.5 * (X1 + X2), Cy = 0.5 * (YT + YB);
            // Half the icon's width and height, each 0.26 of the box, so the icon follows the
            // shape of its button.
            const double Hw = 0.26 * (X2 - X1), Hh = 0.26 * (YT - YB);
            NwExpectLine(Draws[At + 5], Cx, Cy - Hh, Cx, Cy + Hh, 2.2f, "up shaft");
            NwExpectLine(Draws[At + 6], Cx, Cy + Hh, Cx - 0.55 * Hw, Cy + 0.35 * Hh, 2.2f, "up head");
            NwExpectLine(Draws[At + 7], Cx, Cy + Hh, Cx + 0.55 * Hw, Cy + 0.35 * Hh, 2.2f, "up head");
        }
        // The same arrow turned to the side: the shaft runs from right to left and the head starts
        // at its left end.
        if (B.Action == GLViewport::NavRotateLeft) {
            const double Cx = 0.5 * (X1 + X2), Cy = 0.5 * (YT + YB);
            const double Hw = 0.26 * (X2 - X1), Hh = 0.26 * (YT - YB);
            NwExpectLine(Draws[At + 5], Cx + Hw, Cy, Cx - Hw, Cy, 2.2f, "left shaft");
            NwExpectLine(Draws[At + 6], Cx - Hw, Cy, Cx - 0.35 * Hw, Cy + 0.55 * Hh, 2.2f, "left head");
        }
        // Moves on to the next button's fill. A wrong icon count would make every later check read
        // the wrong call.
        At += 5 + std::size_t(B.IconLines);
    }
    // One panel fill, eleven buttons with five calls each and 29 icon lines make 85, which leaves
    // the last four calls for the panel's outline. That outline is drawn after the buttons.
    ASSERT_EQ(At, 85u);
    NwExpectLine(Draws[85], -0.4, 0.45, 0.6, 0.45, 5.0f, "panel top");
    NwExpectLine(Draws[86], 0.6, 0.45, 0.6, -0.55, 5.0f, "panel right");
    NwExpectLine(Draws[87], 0.6, -0.55, -0.4, -0.55, 5.0f, "panel bottom");
    NwExpectLine(Draws[88], -0.4, -0.55, -0.4, 0.45, 5.0f, "panel left");
    NwExpectColour(Draws[85].Color, 0.62f, 0.72f, 0.92f, 1.0f, "panel outline");

    // The opposite GL state comes back too; a refused group draws nothing of that group.
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    Rend.Clear();
    // Every group is refused, so nothing may be drawn, yet the GL state still has to be restored.
    Rend.bFailAllBeginFrames = true;
    Nav.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Rend.Count("drawRect") + Rend.Count("drawLine"), 0u);
    Rend.bFailAllBeginFrames = false;
    // Hidden: nothing, the rectangle kept.
    Rend.Clear();
    Nav.bVisible = false;
    // A different rectangle is passed on purpose, so the check on LX1 shows that a hidden widget
    // does not store it.
    Nav.Render(-0.9, 0.9, 0.9, -0.9, 0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
    EXPECT_EQ(Nav.LX1, -0.5);
}

TEST_F(navwidget, PlacementInTheHostWindow)
{
    GLWindow Host;
    Host.X1 = -0.8, Host.Y1 = 0.8, Host.X2 = 0.8, Host.Y2 = -0.8;
    Host.BorderWidth = 4.0;
    Nav.pParentGLWindow = &Host;
    // The placement is given as fractions of the host, measured from its top left: the right half
    // across, and the middle half down.
    Nav.SX1 = 0.5, Nav.SY1 = 0.25, Nav.SX2 = 1.0, Nav.SY2 = 0.75;
    struct Case
    {
        bool bTitleBar;
        double X1, YTop, X2, YBottom;
    };
    // Half the border over the screen's 400 pixels: 0.005 both ways.
    const Case Cases[] = {
        {false, 0.005, 0.395, 0.795, -0.39625},
        {true, 0.005, 0.3, 0.795, -0.39625},
    };
    for (const Case& C : Cases) {
        Host.bHasTitleBar = C.bTitleBar;
        Host.TitleBarHeight = 0.1;
        // This overload takes only the offset and works the rectangle out from the host. Across,
        // 0.5 of the 1.6 wide host is 0.0 and ends up at 0.005, while the right edge at 0.8 comes
        // in to 0.795. The title bar lowers the top edge from 0.395 to 0.3 and leaves the bottom
        // where it was.
        Nav.Render(0.0, 0.0);
        EXPECT_NEAR(Nav.LX1, C.X1, 1e-12) << C.bTitleBar;
        EXPECT_NEAR(Nav.LY1, C.YTop, 1e-12) << C.bTitleBar;
        EXPECT_NEAR(Nav.LX2, C.X2, 1e-12) << C.bTitleBar;
        EXPECT_NEAR(Nav.LY2, C.YBottom, 1e-12) << C.bTitleBar;
    }
    // An empty placement draws nothing.
    Nav.SX2 = 0.5;
    // Both side fractions are now 0.5, so the width is zero. The calls of the loop above are
    // cleared first so that an empty list means something.
    Rend.Clear();
    Nav.Render(0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
}
