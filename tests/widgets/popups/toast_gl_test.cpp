// GLToast with a replaced clock: the minimum duration, push-out without a signal, the hover
// hold at 45 % opacity, click dismissal, the card geometry and hit test, and Clear.
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "widget_fixture.h"
#include "widgets/gltoast.h"

namespace {

using widgets_test::RendCall;

double gNow = 100.0;

double TestClock()
{
    return gNow;
}

class toast : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        gNow = 100.0;
        GLToast::SetClock(TestClock);
    }
    void TearDown() override
    {
        GLToast::SetClock(nullptr);
        WidgetFixture::TearDown();
    }
    GLToast* Make()
    {
        auto* T = Add<GLToast>(1, 0, 0, 1, 1);
        T->SignalToastClicked.connect([this](int ID) { Signals.push_back("clicked " + std::to_string(ID)); });
        T->SignalToastDismissed.connect([this](int ID) { Signals.push_back("dismissed " + std::to_string(ID)); });
        // The whole screen: cards at x 0.336 .. 0.976, the first from y 0.952 down by 0.328.
        Overlay(T);
        return T;
    }
    void Overlay(GLToast* T)
    {
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        T->RenderOverlay(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Rend.endFrame();
    }
    void PointAt(GLToast* T, double X, double Y)
    {
        Pointer.X3D = X;
        Pointer.Y3D = Y;
        T->MouseProcessing();
    }
    // Middle of card i.
    static double CardY(int i) { return 0.952 - i * 0.368 - 0.164; }
    std::vector<std::string> Signals;
};

TEST_F(toast, DurationsAndPushOut)
{
    GLToast* T = Make();
    EXPECT_EQ(T->GetStatePersistenceFlags(), 0u);
    for (double D : {0.0, -3.0, 0.2})
        T->AddToast(GLToast::LevelInfo, "short", "", D);
    T->AddToast(GLToast::LevelInfo, "default", "", 3.5);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(T->GetEntries()[i].DurationSec, 0.5);
    gNow += 0.49;
    Overlay(T);
    EXPECT_EQ(T->GetEntries().size(), 4u);
    gNow += 0.01;
    Overlay(T);
    ASSERT_EQ(T->GetEntries().size(), 1u) << "gone at 0.5 s";
    EXPECT_EQ(Signals, (std::vector<std::string>{"dismissed 1", "dismissed 2", "dismissed 3"}));

    // Six adds keep the last five; the first leaves without a signal.
    T->Clear();
    Signals.clear();
    for (int i = 0; i < 6; ++i)
        T->AddToast(GLToast::LevelWarning, "t" + std::to_string(i), "m", 5.0);
    ASSERT_EQ(T->GetEntries().size(), 5u);
    EXPECT_EQ(T->GetEntries().front().ID, 6);
    EXPECT_EQ(T->GetEntries().back().ID, 10);
    EXPECT_TRUE(Signals.empty());
    T->MaxEntries = 0; // counts as 1
    T->AddToast(GLToast::LevelError, "only", "", 5.0);
    ASSERT_EQ(T->GetEntries().size(), 1u);
    EXPECT_EQ(T->GetEntries()[0].Title, "only");
    EXPECT_TRUE(Signals.empty());

    // Clear emits for every card; on an empty stack nothing.
    T->Clear();
    EXPECT_EQ(Signals, std::vector<std::string>{"dismissed 11"});
    T->Clear();
    EXPECT_EQ(Signals.size(), 1u);
}

TEST_F(toast, HoveredCardOutlivesItsTimeAtFortyFivePercent)
{
    GLToast* T = Make();
    T->AddToast(GLToast::LevelSuccess, "held", "under the pointer", 2.0);
    T->AddToast(GLToast::LevelInfo, "free", "", 2.0);
    GLColor Accent, Fill;
    NotificationPalette(GLToast::LevelSuccess, Accent, Fill);

    // Opaque until the last second, then fading with the remaining time.
    const auto FillAlpha = [&] {
        Overlay(T);
        return Rend.CallsNamed("drawRect")[0].Color.Alpha;
    };
    EXPECT_FLOAT_EQ(FillAlpha(), Fill.Alpha);
    gNow += 1.5;
    EXPECT_FLOAT_EQ(FillAlpha(), Fill.Alpha * 0.5f);

    PointAt(T, 0.6, CardY(0));
    EXPECT_EQ(T->GetHoveredIndex(), 0);
    gNow += 10.0;
    PointAt(T, 0.6, CardY(0));
    Overlay(T);
    ASSERT_EQ(T->GetEntries().size(), 1u) << "the free card expired, the hovered one stays";
    EXPECT_EQ(Signals, std::vector<std::string>{"dismissed 2"});
    // Hovered: fill brightened by 0.08, alpha at 45 %; stripe and outline alike.
    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 2u);
    EXPECT_FLOAT_EQ(Rects[0].Color.R, Fill.R + 0.08f);
    EXPECT_FLOAT_EQ(Rects[0].Color.Alpha, Fill.Alpha * 0.45f);
    EXPECT_FLOAT_EQ(Rects[1].Color.Alpha, 0.95f * 0.45f);
    EXPECT_NEAR(Rects[1].Args[2] - Rects[1].Args[0], 0.01, 1e-6);
    EXPECT_FLOAT_EQ(Rend.CallsNamed("drawPolyline")[0].Color.Alpha, 0.45f);
    const auto Titles = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Titles.size(), 2u);
    EXPECT_FLOAT_EQ(Titles[0].Color.Alpha, 0.45f);

    // The pointer leaves: dismissed with the signal on the next purge.
    PointAt(T, -0.5, -0.5);
    Overlay(T);
    EXPECT_TRUE(T->GetEntries().empty());
    EXPECT_EQ(Signals, (std::vector<std::string>{"dismissed 2", "dismissed 1"}));
}

TEST_F(toast, ClickDismissesWithOneID)
{
    GLToast* T = Make();
    T->AddToast(GLToast::LevelInfo, "a", "", 5.0);
    T->AddToast(GLToast::LevelInfo, "b", "", 5.0);
    // Right clicks reach only the base; a click between cards hits none.
    T->EventMouseClick(2, 0.6, CardY(1));
    const double Between = 0.952 - 0.328 - 0.02;
    EXPECT_FALSE(T->ContainsPoint(0.6, Between));
    EXPECT_FALSE(T->ContainsPoint(0.2, CardY(0))) << "left of the cards";
    T->EventMouseClick(0, 0.6, Between);
    EXPECT_TRUE(Signals.empty());
    EXPECT_EQ(T->GetEntries().size(), 2u);
    EXPECT_TRUE(T->ContainsPoint(0.6, CardY(1)));
    T->EventMouseClick(0, 0.6, CardY(1));
    EXPECT_EQ(Signals, (std::vector<std::string>{"clicked 2", "dismissed 2"}));
    ASSERT_EQ(T->GetEntries().size(), 1u);
    EXPECT_EQ(T->GetEntries()[0].Title, "a");
}

TEST_F(toast, CardGeometry)
{
    GLToast* T = Make();
    T->AddToast(GLToast::LevelInfo, std::string(500, 'w'), "\xff\xfe not UTF-8", 5.0);
    T->AddToast(GLToast::LevelInfo, "second", "", 5.0);
    Overlay(T);
    auto Fill = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Fill.size(), 4u);
    EXPECT_EQ(Fill[0].Args, (std::vector<float>{0.336f, 0.952f, 0.976f, 0.624f}));
    EXPECT_NEAR(Fill[2].Args[1], 0.952 - 0.368, 1e-6) << "the next card one gap lower";
    // Titles survive frames in which no card expires.
    Overlay(T);
    const auto Titles = TextCalls(*T->pTextColor);
    ASSERT_EQ(Titles.size(), 2u);
    EXPECT_EQ(Titles[1].Quads.size(), 6u);
    // Long titles are cut by the card's stencil.
    const RendCall Clip = Rend.CallsNamed("DefineStencil")[0];
    EXPECT_NEAR(Clip.Args[2], 0.976 - 0.012, 1e-6);

    // A narrow widget: the cards take its width but never less than 0.08.
    Rend.Clear();
    T->RenderOverlay(0.0, 0.5, 0.3, -0.5, 0.0, 0.0);
    Fill = Rend.CallsNamed("drawRect");
    EXPECT_NEAR(Fill[0].Args[2] - Fill[0].Args[0], 0.3 - 0.048, 1e-6);
    Rend.Clear();
    T->RenderOverlay(0.0, 0.5, 0.05, -0.5, 0.1, 0.0);
    Fill = Rend.CallsNamed("drawRect");
    EXPECT_NEAR(Fill[0].Args[2] - Fill[0].Args[0], 0.08, 1e-6);
    EXPECT_NEAR(Fill[0].Args[2], 0.05 - 0.024 + 0.1, 1e-6) << "right-aligned and shifted";

    // Invisible: recorded, neither drawn nor expired.
    T->bVisible = false;
    gNow += 100.0;
    Rend.Clear();
    T->RenderOverlay(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_TRUE(Rend.Names().empty());
    EXPECT_EQ(T->GetEntries().size(), 2u);
    EXPECT_EQ(T->LX2, 1.0);
}

} // namespace
