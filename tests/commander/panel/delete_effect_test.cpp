// The delete lightning effect on stepped clock ticks: the deletion waits for the end of the
// effect, durations clamp, the bolt's geometry, animation damage on every frame, and the
// pulsing border of the delete confirmation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl_compat_keys.h"
#include "panel_env.h"
#include "widgets/glbutton.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using M = DIVazaduvudPromptMode;

namespace {

std::uint64_t gTicks = 0;
std::uint64_t SteppedTicks()
{
    return gTicks;
}

class delete_effect : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        gTicks = 10000;
        sdl_compat::SetTickSource(SteppedTicks);
        for (const char* Name : {"one.txt", "two.txt"})
            std::ofstream(Dir / ("root/" + std::string(Name))) << Name;
        MakeListed();
        Panel->SX1 = 0.0, Panel->SY1 = 0.0, Panel->SX2 = 1.0, Panel->SY2 = 1.0;
        Frame(); // lays the lists out, so rows have rectangles
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        PanelTest::TearDown();
    }
    void Frame() { Panel->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); }
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    void ConfirmPermanentDeleteOf(std::initializer_list<const char*> Names)
    {
        for (const char* Name : Names)
            Panel->LeftPane.MarkedPaths.insert(R(Name));
        Panel->RebuildPaneTable(Pane::PaneLeft);
        Panel->BeginDeletePrompt(false);
        Panel->ConfirmPrompt();
    }
    // The effect alone, over one rectangle of the given width, at the given phase.
    void DrawOneRow(double Width, std::uint64_t ElapsedMs)
    {
        Panel->DeleteLightningEffect.Rects = {{-0.5, 0.1, -0.5 + Width, 0.05}};
        Panel->DeleteLightningEffect.StartMs = gTicks - ElapsedMs;
        Panel->DeleteLightningEffect.DurationSec = 1.0;
        Panel->DeleteLightningEffect.bActive = true;
        Rend.Clear();
        Panel->RenderDeleteLightningEffect(0.0, 0.0);
    }
};

TEST_F(delete_effect, TheDeletionWaitsForTheEndOfTheEffect)
{
    ConfirmPermanentDeleteOf({"one.txt", "two.txt"});
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    ASSERT_TRUE(Panel->DeleteLightningEffect.bActive);
    EXPECT_EQ(Panel->DeleteLightningEffect.Rects.size(), 2u);
    for (std::uint64_t Elapsed : {0, 250, 500, 999}) {
        gTicks = 10000 + Elapsed;
        Rend.Clear();
        Frame();
        EXPECT_TRUE(fs::exists(Dir / "root/one.txt")) << Elapsed;
        EXPECT_TRUE(AnimationDamaged()) << Elapsed;
        EXPECT_EQ(Rend.CallsNamed("drawPolyline").size() >= 6, true) << Elapsed;
    }
    // A second delete while the effect plays is refused.
    EXPECT_FALSE(Panel->PerformDelete({{"beta.txt", R("beta.txt"), false}}, false));
    EXPECT_EQ(Statuses.back(), "Delete effect already running.");
    EXPECT_TRUE(fs::exists(Dir / "root/beta.txt"));

    gTicks = 11000;
    Frame();
    EXPECT_FALSE(fs::exists(Dir / "root/one.txt"));
    EXPECT_FALSE(fs::exists(Dir / "root/two.txt"));
    EXPECT_FALSE(Panel->DeleteLightningEffect.bActive);
    EXPECT_EQ(Statuses.back(), "Deleted 2 item(s).");
    // Nothing more is drawn or damaged for it once it has ended.
    Rend.Clear();
    gTicks = 11100;
    Frame();
    EXPECT_FALSE(AnimationDamaged());
}

TEST_F(delete_effect, DurationsClampToOneSecond)
{
    Panel->DeleteLightningDurationSec = 0.0;
    ConfirmPermanentDeleteOf({"one.txt"});
    EXPECT_FALSE(Panel->DeleteLightningEffect.bActive);
    EXPECT_FALSE(fs::exists(Dir / "root/one.txt"));

    Panel->DeleteLightningDurationSec = 5.0;
    ConfirmPermanentDeleteOf({"two.txt"});
    ASSERT_TRUE(Panel->DeleteLightningEffect.bActive);
    EXPECT_EQ(Panel->DeleteLightningEffect.DurationSec, 1.0);
    gTicks += 999;
    Frame();
    EXPECT_TRUE(fs::exists(Dir / "root/two.txt"));
    gTicks += 1;
    Frame();
    EXPECT_FALSE(fs::exists(Dir / "root/two.txt"));

    // Nothing to draw over or nothing to run starts nothing.
    bool bRan = false;
    Panel->StartDeleteLightningEffect({}, [&] { bRan = true; });
    Panel->StartDeleteLightningEffect({{-0.5, 0.1, 0.0, 0.0}}, {});
    EXPECT_FALSE(bRan);
    EXPECT_FALSE(Panel->DeleteLightningEffect.bActive);
}

TEST_F(delete_effect, BoltGeometry)
{
    // Segments: width x 120 rounded, clamped to 10..28.
    for (auto [Width, Segments] : {std::pair{0.05, 10}, std::pair{0.1, 12}, std::pair{0.25, 28}, std::pair{1.0, 28}}) {
        DrawOneRow(Width, 500);
        const auto Lines = Rend.CallsNamed("drawPolyline");
        ASSERT_EQ(Lines.size(), 3u) << Width;
        for (const auto& L : Lines)
            EXPECT_EQ(L.Points.size(), size_t(Segments + 1) * 2) << Width;
        EXPECT_EQ(Lines[0].Args[0], 9.0f);
        EXPECT_EQ(Lines[1].Args[0], 4.0f);
        EXPECT_EQ(Lines[2].Args[0], 1.5f);
        EXPECT_NEAR(Lines[2].Color.Alpha, 0.92f, 1e-6);
        EXPECT_FALSE(Lines[0].bFlag); // open
        // The two head lines close the row: 6 px blue, then 2.2 px white over it.
        const auto Segs = Rend.CallsNamed("drawLine");
        ASSERT_GE(Segs.size(), 2u);
        const auto& Glow = Segs[Segs.size() - 2];
        const auto& Core = Segs.back();
        EXPECT_EQ(Glow.Args[4], 6.0f);
        EXPECT_EQ(Core.Args[4], 2.2f);
        EXPECT_EQ(Glow.Args[1], Glow.Args[3]); // horizontal
        // At phase 0.5 the head sits at the middle point of the bolt.
        const size_t Head = size_t(std::llround(0.5 * Segments));
        EXPECT_NEAR(Core.Args[1], Lines[0].Points[Head * 2 + 1], 1e-6);
        EXPECT_NEAR(Glow.Args[0], Lines[0].Points[Head * 2] - 0.012 * Width, 1e-5);
    }
    // At the start only branches near the left end are lit; rows that are not rectangles draw nothing.
    DrawOneRow(0.25, 0);
    for (const auto& L : Rend.CallsNamed("drawLine"))
        EXPECT_LT(L.Args[0], -0.5 + 0.25 * 0.2) << L.Args[0];
    Panel->DeleteLightningEffect.Rects = {{0.2, 0.1, 0.1, 0.0}, {0.0, 0.0, 0.2, 0.1}};
    Rend.Clear();
    Panel->RenderDeleteLightningEffect(0.0, 0.0);
    EXPECT_TRUE(Rend.CallsNamed("drawPolyline").empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(delete_effect, RandomnessComesFromIndexPhaseAndClockOnly)
{
    const std::pair<double, double> Values[] = {
        {0.0, 0.0}, {1.0, 0.5462177020381205}, {2.5, 0.27043592231711955}, {-3.0, 0.7937328401594641},
        {100.0, 0.17614890678305528}};
    for (auto [In, Out] : Values)
        EXPECT_NEAR(Pane::HashToUnit(In), Out, 1e-6) << In;
    DrawOneRow(0.2, 300);
    const std::vector<tarvik_test::RendCall> First = Rend.Calls();
    DrawOneRow(0.2, 300);
    ASSERT_EQ(Rend.Calls().size(), First.size());
    for (size_t i = 0; i < First.size(); ++i)
        EXPECT_EQ(Rend.Calls()[i].Points, First[i].Points);
}

TEST_F(delete_effect, TheDeleteConfirmationPulses)
{
    Panel->LeftPane.MarkedPaths.insert(R("one.txt"));
    Panel->BeginDeletePrompt(true);
    GLButton* Confirm = Panel->pPromptConfirmButton;
    std::vector<float> Reds;
    for (std::uint64_t At : {0, 100, 157, 300}) {
        gTicks = At;
        Rend.Clear();
        Frame();
        EXPECT_EQ(Confirm->BorderWidth, 6.5);
        EXPECT_NEAR(Confirm->pBorderColor->R, 0.58f, 1e-6);
        const float Pulse = float(std::sin(At / 1000.0 * 10.0) * 0.5 + 0.5);
        EXPECT_NEAR(Confirm->pBorderColorFocussed->R, 0.82f + 0.18f * Pulse, 1e-5) << At;
        EXPECT_NEAR(Confirm->pBorderColorFocussed->G, 0.05f + 0.15f * Pulse, 1e-5) << At;
        EXPECT_TRUE(AnimationDamaged()) << At;
        Reds.push_back(Confirm->pBorderColorFocussed->R);
    }
    EXPECT_NE(Reds[0], Reds[1]);
    EXPECT_NE(Reds[1], Reds[2]);
    Panel->HandlePromptCancel();
    Rend.Clear();
    Frame();
    EXPECT_EQ(Confirm->BorderWidth, 5.0);
    EXPECT_FALSE(AnimationDamaged());
}

} // namespace
