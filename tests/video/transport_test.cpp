// The transport buttons without drawing, on the window tests' core (1000 x 500 screen): the
// layout and hit tables in n / width units, a widget too narrow for its padding and gaps, the
// press / capture / click / release machine through MouseProcessing and the routed click and
// release events in either order, and the button names.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/glmediacontrols.h"
#include "window_env.h"

namespace {

using Strings = std::vector<std::string>;
using MC = GLMediaControls;

// The row at NDC (-0.5, 0.2) .. (0.5, -0.2): padding 0.004 across and 0.008 down, gaps 0.004,
// buttons 0.1952 wide.
class transport : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        C.Init();
        C.LX1 = -0.5, C.LY1 = 0.2, C.LX2 = 0.5, C.LY2 = -0.2;
        C.SignalButtonPress.connect([this](int i) { Seen.push_back("press " + std::to_string(i)); });
        C.SignalButtonClick.connect([this](int i) { Seen.push_back("click " + std::to_string(i)); });
        C.SignalButtonRelease.connect([this](int i) { Seen.push_back("release " + std::to_string(i)); });
    }
    void TearDown() override
    {
        C.Destroy();
        WindowTest::TearDown();
    }
    void Frame(double X, double Y, bool bDown)
    {
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        C.MouseProcessing();
    }
    double CentreX(int Index) const
    {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        C.GetButtonBounds(Index, X1, Y1, X2, Y2);
        return 0.5 * (X1 + X2);
    }
    Strings Take()
    {
        Strings Out;
        Out.swap(Seen);
        return Out;
    }

    MC C{18031};
    Strings Seen;
};

TEST_F(transport, LayoutAndHitTables)
{
    struct Bounds
    {
        int Index;
        double X1, X2;
    };
    for (const Bounds& B : std::vector<Bounds>{{0, -0.496, -0.3008},
                                               {1, -0.2968, -0.1016},
                                               {2, -0.0976, 0.0976},
                                               {4, 0.3008, 0.496},
                                               {5, 0.5, 0.6952},
                                               {-1, -0.6952, -0.5}}) {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        C.GetButtonBounds(B.Index, X1, Y1, X2, Y2);
        EXPECT_NEAR(X1, B.X1, 1e-12) << B.Index;
        EXPECT_NEAR(X2, B.X2, 1e-12) << B.Index;
        EXPECT_NEAR(Y1, 0.192, 1e-12) << B.Index;
        EXPECT_NEAR(Y2, -0.192, 1e-12) << B.Index;
    }
    struct Hit
    {
        double X, Y;
        int Want;
    };
    for (const Hit& H : std::vector<Hit>{{-0.496, 0.0, 0},  // left edge included
                                         {-0.3008, 0.192, 0}, // top right corner
                                         {-0.299, 0.0, MC::ButtonNone}, // in the gap
                                         {0.0, -0.192, 2},
                                         {0.0, 0.195, MC::ButtonNone}, // in the padding
                                         {0.45, 0.0, 4},
                                         {0.499, 0.0, MC::ButtonNone}})
        EXPECT_EQ(C.HitTest(H.X, H.Y), H.Want) << H.X << ", " << H.Y;

    EXPECT_STREQ(MC::ButtonName(MC::ButtonPlay), "Play");
    EXPECT_STREQ(MC::ButtonName(MC::ButtonPrevious), "Previous");
    EXPECT_STREQ(MC::ButtonName(MC::ButtonNext), "Next");
    EXPECT_STREQ(MC::ButtonName(7), "None");
    EXPECT_STREQ(MC::ButtonName(-1), "None");
    EXPECT_STREQ(MC::ButtonName(MC::ButtonCount), "None");
}

TEST_F(transport, TooNarrowWidgetCollapsesItsButtons)
{
    // 20 px wide: less than the padding and gaps (8 + 16), so every button has width 0.
    C.LX1 = 0.0, C.LX2 = 0.02;
    for (int i = 0; i < MC::ButtonCount; ++i) {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        C.GetButtonBounds(i, X1, Y1, X2, Y2);
        EXPECT_EQ(X1, X2) << i;
        EXPECT_NEAR(X1, 0.004 + 0.004 * i, 1e-12) << i;
        EXPECT_EQ(C.HitTest(X1, 0.0), i) << "a point on line " << i;
    }
    // Without gaps the five lines coincide: the lowest index takes the point.
    C.GapPx = 0.0;
    C.LX2 = 0.006;
    EXPECT_EQ(C.HitTest(0.004, 0.0), 0);
    EXPECT_EQ(C.HitTest(0.0041, 0.0), MC::ButtonNone);
}

// Both routes to the end of a press run in the release frame, in either order.
TEST_F(transport, PressDragOffAndBackInEitherOrder)
{
    for (const bool bEventFirst : {false, true}) {
        SCOPED_TRACE(bEventFirst ? "release event first" : "pointer frame first");
        const auto Release = [&](double X) {
            PointerFrame(int(std::lround((X + 1.0) * 500.0 - 0.5)), 250, false);
            if (bEventFirst)
                C.EventMouseRelease(0, X, 0.0);
            C.MouseProcessing();
            if (!bEventFirst)
                C.EventMouseRelease(0, X, 0.0);
        };
        const auto Press = [&](double X) {
            Frame(X, 0.0, false);
            Frame(X, 0.0, true);
            C.EventMouseClick(0, X, 0.0);
        };

        // Press on Play, drag off, release: no click.
        Press(CentreX(MC::ButtonPlay));
        EXPECT_TRUE(C.bCaptured);
        EXPECT_EQ(C.PressedButton, MC::ButtonPlay);
        Frame(0.9, 0.0, true);
        EXPECT_TRUE(C.bCaptured) << "the capture survives dragging outside";
        EXPECT_EQ(C.HoverButton, MC::ButtonNone);
        Release(0.9);
        EXPECT_EQ(Take(), (Strings{"press 2", "release 2"}));
        EXPECT_FALSE(C.bCaptured);
        EXPECT_EQ(C.PressedButton, MC::ButtonNone);

        // Back over Play before the release: the click, then the release.
        Press(CentreX(MC::ButtonPlay));
        Frame(0.9, 0.0, true);
        Frame(CentreX(MC::ButtonPlay), 0.0, true);
        Release(CentreX(MC::ButtonPlay));
        EXPECT_EQ(Take(), (Strings{"press 2", "click 2", "release 2"}));

        // Released over Stop: press and release only.
        Press(CentreX(MC::ButtonPlay));
        Frame(CentreX(MC::ButtonStop), 0.0, true);
        Release(CentreX(MC::ButtonStop));
        EXPECT_EQ(Take(), (Strings{"press 2", "release 2"}));

        // A press in the padding captures without a signal and ends quietly.
        Press(0.499);
        EXPECT_TRUE(C.bCaptured);
        Release(0.499);
        EXPECT_TRUE(Take().empty());
        EXPECT_FALSE(C.bCaptured);
    }
}

TEST_F(transport, OtherButtonsMouseOutAndEmptyRectangle)
{
    Frame(CentreX(MC::ButtonNext), 0.0, false);
    EXPECT_EQ(C.HoverButton, MC::ButtonNext);
    EXPECT_TRUE(C.bHasMouseOver);
    EXPECT_FALSE(App.IsChildWindowProcessed()) << "hovering consumes nothing";
    C.EventMouseClick(2, 0.0, 0.0);
    EXPECT_FALSE(C.bCaptured) << "the right button does not press";
    Frame(CentreX(MC::ButtonNext), 0.0, true);
    EXPECT_TRUE(App.IsChildWindowProcessed()) << "a held button over the row does";
    C.EventMouseClick(0, 0.0, 0.0);
    C.EventMouseOut();
    EXPECT_EQ(C.HoverButton, MC::ButtonNone);
    EXPECT_TRUE(C.bCaptured) << "mouse-out keeps the press";
    EXPECT_EQ(C.PressedButton, MC::ButtonNext);
    C.EventMouseRelease(2, 0.0, 0.0);
    EXPECT_TRUE(C.bCaptured) << "only the left button releases";
    C.LX2 = C.LX1;
    Frame(0.0, 0.0, false);
    EXPECT_FALSE(C.bCaptured);
    EXPECT_EQ(C.PressedButton, MC::ButtonNone);
    EXPECT_EQ(Take(), Strings{"press 4"});
    EXPECT_STREQ(C.GetStateType(), "widget");
    EXPECT_EQ(C.GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistDefault));
}

} // namespace
