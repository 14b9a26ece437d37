// The DebugDraw tool window over a recording overlay: what Init builds and sets without a
// signal, which overlay call each control makes, refreshing that applies nothing back, the
// slider grids, the Demo's timed items in the statistics line, and refreshes without controls.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_draw.h"
#include "debugdraw_test_access.h"
#include "viewport/debugdraw_window.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/gltogglebutton.h"

// Checks the debug-draw window from both sides: values held by a drawing backend must show in its
// controls, and handling a control must reach the backend as one expected call. The fixture
// installs a recording backend before the window is initialised, and tests either write its public
// fields or work the controls, then compare control values or the recorded call list. The access
// struct hands out the window's control pointers, which are null again after Destroy. One test
// swaps the recorder for the real overlay with a fake clock, to follow timed items until they
// expire.
struct DebugDrawWindowTestAccess
{
    static GLToggleButton* Enabled(DebugDrawWindow& W) { return W.pEnabledToggle; }
    static GLButton* Clear(DebugDrawWindow& W) { return W.pClearButton; }
    static GLButton* Demo(DebugDrawWindow& W) { return W.pDemoButton; }
    static GLSlider* Width(DebugDrawWindow& W) { return W.pLineWidthSlider; }
    static GLSlider* Segments(DebugDrawWindow& W) { return W.pCircleSegmentsSlider; }
    static GLLabel* Stats(DebugDrawWindow& W) { return W.pStatsLabel; }
    // The index is a position in the toggle array, from 0 to kCategoryCount - 1, and not a
    // category bit: position 4 belongs to bit 16, position 8 to bit 256.
    static GLToggleButton* Category(DebugDrawWindow& W, int i) { return W.CategoryToggles[size_t(i)]; }
};

namespace {

using WinAccess = DebugDrawWindowTestAccess;

// An overlay that keeps its settings and writes down every call that changes something.
class WinRecordingOverlay : public DebugDraw::Backend
{
public:
    // Drawing, camera and render calls leave no entry in Calls, so a test may render the window
    // and still demand an empty list.
    void Line(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Arrow(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Cross(const Vec3D&, double, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Circle(const Vec3D&, double, const GLColor&, int, float, bool, DebugDraw::Category) override {}
    void Sphere(const Vec3D&, double, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Box(const Vec3D&, const Vec3D&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void Path(const std::vector<Vec3D>&, const GLColor&, float, float, bool, DebugDraw::Category) override {}
    void Text(const Vec3D&, const std::string&, const GLColor&, float, bool, DebugDraw::Category) override {}
    void SetCamera(const float*, const float*, int, int, int, int) override {}
    void Render(bool) override {}
    void Clear() override { Calls.push_back("Clear"); }
    void SubmitDemo(const Vec3D& C, double Size, float Lifetime) override
    {
        // The centre is cut to whole numbers, while std::to_string writes size and lifetime with
        // six decimals. A demo of size 12 for 5 seconds at the origin reads "SubmitDemo 0,0,0
        // 12.000000 5.000000".
        Calls.push_back("SubmitDemo " + std::to_string(int(C.X)) + "," + std::to_string(int(C.Y)) + "," +
                        std::to_string(int(C.Z)) + " " + std::to_string(Size) + " " + std::to_string(Lifetime));
    }
    void SetEnabled(bool b) override
    {
        bOn = b;
        Calls.push_back(std::string("SetEnabled ") + (b ? "1" : "0"));
    }
    bool IsEnabled() const override { return bOn; }
    void SetCategoryEnabled(DebugDraw::Category Cat, bool b) override
    {
        // The cast makes the complement an unsigned mask, so just the one bit changes: switching
        // off 16 turns 0x1ff into 0x1ef.
        Mask = b ? Mask | Cat : Mask & ~unsigned(Cat);
        Calls.push_back("SetCategoryEnabled " + std::to_string(unsigned(Cat)) + (b ? " 1" : " 0"));
    }
    bool IsCategoryEnabled(DebugDraw::Category Cat) const override { return (Mask & Cat) != 0; }
    float GetLineWidth() const override { return Width; }
    void SetLineWidth(float W) override
    {
        Width = W;
        Calls.push_back("SetLineWidth " + std::to_string(W));
    }
    int GetCircleSegments() const override { return Segments; }
    void SetCircleSegments(int S) override
    {
        Segments = S;
        Calls.push_back("SetCircleSegments " + std::to_string(S));
    }
    DebugDraw::Stats GetStats() const override { return Stats; }

    // Tests write these fields directly to stand for a change made elsewhere. That bypasses the
    // setters, so whatever appears in Calls came through the window.
    bool bOn = true;
    unsigned Mask = 0x1ff;
    // 2.5 lies on the slider's quarter grid and is exact in binary, so the tests can compare it
    // with EXPECT_EQ.
    float Width = 2.5f;
    int Segments = 40;
    DebugDraw::Stats Stats;
    std::vector<std::string> Calls;
};

class window : public testing::Test
{
protected:
    void SetUp() override { DebugDraw::Install(&Overlay); }
    void TearDown() override
    {
        // The window goes while its backend is still installed. The pointer is then cleared,
        // because Overlay dies with the fixture and the next test must not find it.
        Window.Destroy();
        DebugDraw::Install(nullptr);
    }

    // Declared before Window, so it is destroyed after it.
    WinRecordingOverlay Overlay;
    DebugDrawWindow Window{7};
};

TEST_F(window, InitBuildsTheControlsWithTheOverlaysValuesAndNoSignal)
{
    Overlay.bOn = false;
    // Two categories are off before Init, so toggles that merely start checked would fail the
    // test.
    Overlay.Mask = 0x1ff & ~unsigned(DebugDraw::Terrain) & ~unsigned(DebugDraw::General);
    Overlay.Stats.LineCount = 5;
    Overlay.Stats.ChannelCount = 9;
    ASSERT_TRUE(Window.Init());
    // The message after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(Overlay.Calls.empty()) << Overlay.Calls.front();
    EXPECT_EQ(Window.sTitleBarText, "DebugDraw");
    EXPECT_TRUE(Window.bHasStatusBar);
    EXPECT_EQ(Window.StatusBarHeightPx, 24.0);
    EXPECT_EQ(Window.MinWidthPx, 320.0);
    EXPECT_EQ(Window.MinHeightPx, 360.0);

    struct Place
    {
        int Id;
        double X1, Y1, X2, Y2;
        const char* Text;
    };
    const Place Places[] = {
        {88001, 0.04, 0.06, 0.38, 0.13, "Disabled"},   {88002, 0.42, 0.06, 0.66, 0.13, "Clear"},
        {88003, 0.70, 0.06, 0.96, 0.13, "Demo"},       {88004, 0.04, 0.148, 0.42, 0.212, "Line width"},
        {88005, 0.44, 0.165, 0.96, 0.195, nullptr},    {88006, 0.04, 0.22, 0.42, 0.284, "Circle segments"},
        {88007, 0.44, 0.237, 0.96, 0.267, nullptr},    {88010, 0.04, 0.300, 0.48, 0.365, "General"},
        {88011, 0.52, 0.300, 0.96, 0.365, "Gameplay"}, {88012, 0.04, 0.395, 0.48, 0.460, "Rendering"},
        {88013, 0.52, 0.395, 0.96, 0.460, "AI"},       {88014, 0.04, 0.490, 0.48, 0.555, "Pathfinding"},
        {88015, 0.52, 0.490, 0.96, 0.555, "Selection"}, {88016, 0.04, 0.585, 0.48, 0.650, "Terrain"},
        {88017, 0.52, 0.585, 0.96, 0.650, "Networking"}, {88018, 0.04, 0.680, 0.48, 0.745, "Aircraft"},
        {88040, 0.04, 0.83, 0.96, 0.96, nullptr},
    };
    for (const Place& P : Places) {
        GLChildWindow* Child = Window.GetChild(P.Id);
        // ASSERT rather than EXPECT, as the lines below dereference Child.
        ASSERT_NE(Child, nullptr) << P.Id;
        EXPECT_EQ(Child->ChildWindowID, P.Id);
        EXPECT_NEAR(Child->SX1, P.X1, 1e-9) << P.Id;
        EXPECT_NEAR(Child->SY1, P.Y1, 1e-9) << P.Id;
        EXPECT_NEAR(Child->SX2, P.X2, 1e-9) << P.Id;
        EXPECT_NEAR(Child->SY2, P.Y2, 1e-9) << P.Id;
        // A null text marks the sliders and the statistics label, whose contents are checked after
        // the loop. A child that should have text but is neither button nor label fails the test.
        if (P.Text) {
            if (auto* Button = dynamic_cast<GLButton*>(Child))
                EXPECT_EQ(Button->sText, P.Text) << P.Id;
            else if (auto* Label = dynamic_cast<GLLabel*>(Child))
                EXPECT_EQ(Label->sText, P.Text) << P.Id;
            else
                ADD_FAILURE() << P.Id << " has no text";
        }
    }
    EXPECT_FALSE(WinAccess::Enabled(Window)->bChecked);
    EXPECT_EQ(WinAccess::Clear(Window)->FontPx, 14);
    EXPECT_EQ(WinAccess::Width(Window)->Value, 2.5);
    EXPECT_EQ(WinAccess::Width(Window)->Step, 0.25);
    EXPECT_EQ(WinAccess::Segments(Window)->Value, 40.0);
    EXPECT_EQ(WinAccess::Segments(Window)->MinValue, 8.0);
    EXPECT_EQ(WinAccess::Segments(Window)->MaxValue, 128.0);
    // Positions 0 and 6 are General and Terrain, the two bits cleared above.
    for (int i = 0; i < DebugDrawWindow::kCategoryCount; ++i)
        EXPECT_EQ(WinAccess::Category(Window, i)->bChecked, i != 0 && i != 6) << i;
    EXPECT_EQ(WinAccess::Stats(Window)->sText, "Lines 5 (0 timed, 0 frame)  Text 0 (0 timed, 0 frame)\nChannels 9 disabled 0");
}

TEST_F(window, EachControlCallsTheOverlay)
{
    ASSERT_TRUE(Window.Init());
    WinAccess::Enabled(Window)->SetChecked(false, true);
    WinAccess::Clear(Window)->SignalButtonClick.emit();
    WinAccess::Demo(Window)->SignalButtonClick.emit();
    // 3.3 lies between 3.25 and 3.5 and snaps to the nearer 3.25.
    WinAccess::Width(Window)->SetValue(3.3, true);
    WinAccess::Segments(Window)->SetValue(40.6, true);
    WinAccess::Category(Window, 4)->SetChecked(false, true);
    WinAccess::Category(Window, 8)->SetChecked(false, true);
    const std::vector<std::string> Want = {
        "SetEnabled 0",
        "Clear",
        "SubmitDemo 0,0,0 12.000000 5.000000",
        "SetLineWidth 3.250000",
        "SetCircleSegments 41",
        "SetCategoryEnabled 16 0",
        "SetCategoryEnabled 256 0",
    };
    // Comparing the whole list also proves the order and that no control made a second call, for
    // instance after its value was snapped.
    EXPECT_EQ(Overlay.Calls, Want);
}

TEST_F(window, ChangesMadeElsewhereShowOnTheNextFrameWithoutACallBack)
{
    ASSERT_TRUE(Window.Init());
    Overlay.bOn = false;
    Overlay.Mask &= ~unsigned(DebugDraw::General);
    Overlay.Width = 6.0f;
    Overlay.Segments = 96;
    Overlay.Stats.TimedLineCount = 3;
    // Render alone has to bring the controls up to date; this test does not call RefreshControls.
    Window.Render(0.0, 0.0);
    EXPECT_FALSE(WinAccess::Enabled(Window)->bChecked);
    EXPECT_EQ(WinAccess::Enabled(Window)->sText, "Disabled");
    EXPECT_FALSE(WinAccess::Category(Window, 0)->bChecked);
    EXPECT_EQ(WinAccess::Width(Window)->Value, 6.0);
    EXPECT_EQ(WinAccess::Segments(Window)->Value, 96.0);
    EXPECT_NE(WinAccess::Stats(Window)->sText.find("(3 timed"), std::string::npos);
    // Moving a slider or toggle to match the overlay must not emit its signal, or each refresh
    // would write the settings back.
    EXPECT_TRUE(Overlay.Calls.empty()) << Overlay.Calls.front();
}

TEST_F(window, SlidersGiveQuarterWidthsAndWholeSegmentCounts)
{
    ASSERT_TRUE(Window.Init());
    struct Step
    {
        double Drag;
        const char* Call;
    };
    // Rounding goes to the nearest quarter: 7.37 / 0.25 = 29.48 gives 29 steps, or 7.25, and 7.38
    // / 0.25 = 29.52 gives 30, or 7.5. The outer rows show the limits of 1 and 12.
    const Step Widths[] = {{0.2, "SetLineWidth 1.000000"},   {1.13, "SetLineWidth 1.250000"},
                           {7.37, "SetLineWidth 7.250000"},  {7.38, "SetLineWidth 7.500000"},
                           {30.0, "SetLineWidth 12.000000"}};
    for (const Step& S : Widths) {
        Overlay.Calls.clear();
        WinAccess::Width(Window)->SetValue(S.Drag, true);
        ASSERT_EQ(Overlay.Calls.size(), 1u) << S.Drag;
        EXPECT_EQ(Overlay.Calls[0], S.Call) << S.Drag;
    }
    const Step Counts[] = {{3, "SetCircleSegments 8"},    {8.4, "SetCircleSegments 8"}, {8.6, "SetCircleSegments 9"},
                           {63.5, "SetCircleSegments 64"}, {500, "SetCircleSegments 128"}};
    for (const Step& S : Counts) {
        Overlay.Calls.clear();
        WinAccess::Segments(Window)->SetValue(S.Drag, true);
        // 8.4 rounds to the 8 already set by the row before, so no call is accepted here. The
        // stored count below is checked either way.
        if (!Overlay.Calls.empty())
            EXPECT_EQ(Overlay.Calls.back(), S.Call) << S.Drag;
        // "SetCircleSegments " is 18 characters long, so the substring is just the number.
        EXPECT_EQ(Overlay.Segments, std::stoi(std::string(S.Call).substr(18))) << S.Drag;
    }
}

TEST_F(window, DemoShowsTimedItemsForFiveSeconds)
{
    DebugDraw::Install(nullptr);
    debugdraw_test::FakeClock Clock;
    debugdraw_test::Installed Real;
    ASSERT_TRUE(Window.Init());
    // rfind with position 0 matches only at the start of the text, making this a prefix test.
    EXPECT_EQ(Window.StatsLine().rfind("Lines 0 (0 timed, 0 frame)", 0), 0u) << Window.StatsLine();
    WinAccess::Demo(Window)->SignalButtonClick.emit();
    Window.RefreshControls();
    EXPECT_EQ(WinAccess::Stats(Window)->sText,
              "Lines 121 (121 timed, 0 frame)  Text 1 (1 timed, 0 frame)\nChannels 9 disabled 0");
    // One millisecond short of the five-second lifetime all 121 lines must remain; the next step
    // reaches 5000 exactly, and they must be gone at that moment, not after it.
    Clock.Advance(4999);
    Window.RefreshControls();
    EXPECT_NE(WinAccess::Stats(Window)->sText.find("(121 timed"), std::string::npos);
    Clock.Advance(1);
    Window.RefreshControls();
    EXPECT_EQ(WinAccess::Stats(Window)->sText,
              "Lines 0 (0 timed, 0 frame)  Text 0 (0 timed, 0 frame)\nChannels 9 disabled 0");
    // Clock and Real end with this scope, before TearDown runs, so the window is destroyed here
    // while they still exist. The second Destroy in TearDown must therefore be harmless.
    Window.Destroy();
}

TEST_F(window, RefreshWithoutControlsChangesNothing)
{
    // Covers the time before Init, when no control exists yet; the calls below cover the time
    // after Destroy.
    Window.RefreshControls();
    ASSERT_TRUE(Window.Init());
    Window.Destroy();
    // Gives the refresh a changed setting to show, so it would touch the toggle if it did not
    // first check that one exists.
    Overlay.bOn = false;
    Window.RefreshControls();
    Window.BackgroundTick();
    EXPECT_EQ(WinAccess::Enabled(Window), nullptr);
    EXPECT_EQ(WinAccess::Stats(Window), nullptr);
    EXPECT_TRUE(Overlay.Calls.empty());
}

} // namespace
