// The deck's delete effect on stepped ticks and the recording renderer: durations, the action
// run once after the record's reset, the bolt's segments, strokes and repeatability, empty
// rectangles, animation damage, and the confirmation dialog's Yes and No looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "widgets/glbutton.h"
#include "widgets/gltogglebutton.h"

namespace {

using deck_panel_test::DeckCoreTest;
using deck_panel_test::gDeckNowMs;

class effect : public DeckCoreTest
{
protected:
    // Draws the running effect alone, ElapsedMs into a one-second effect.
    std::vector<tarvik_test::RendCall> DrawEffect(DIDuroPanel& Deck, std::vector<DIDuroPanel::DeleteLightningRect> Rects,
                                                  std::uint64_t ElapsedMs)
    {
        Deck.DeleteLightningEffect.Rects = std::move(Rects);
        Deck.DeleteLightningEffect.StartMs = gDeckNowMs - ElapsedMs;
        Deck.DeleteLightningEffect.DurationSec = 1.0;
        Deck.DeleteLightningEffect.bActive = true;
        Rend.Clear();
        Deck.RenderDeleteLightningEffect(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        return Rend.CallsNamed("drawPolyline");
    }
};

} // namespace

TEST_F(effect, DurationsAndTheActionRunOnceAfterTheReset)
{
    DIDuroPanel Deck;
    const std::vector<DIDuroPanel::DeleteLightningRect> Row = {{-0.5, 0.1, 0.5, 0.0}};
    struct Case
    {
        double Configured;
        bool bAtOnce;
    };
    for (const Case& C : {Case{0.0, true}, Case{-0.5, true}, Case{3.0, false}}) {
        SCOPED_TRACE(C.Configured);
        int Runs = 0;
        Deck.DeleteLightningDurationSec = C.Configured;
        Deck.StartDeleteLightningEffect(Row, [&Runs] { ++Runs; });
        EXPECT_EQ(Runs, C.bAtOnce ? 1 : 0);
        EXPECT_EQ(Deck.DeleteLightningEffect.bActive, !C.bAtOnce);
        if (C.bAtOnce)
            continue;
        EXPECT_EQ(Deck.DeleteLightningEffect.DurationSec, 1.0); // 3 s is held to one
        gDeckNowMs += 999;
        Deck.UpdateDeleteLightningEffect();
        EXPECT_EQ(Runs, 0);
        gDeckNowMs += 1;
        Deck.UpdateDeleteLightningEffect();
        Deck.UpdateDeleteLightningEffect();
        EXPECT_EQ(Runs, 1);
        EXPECT_FALSE(Deck.DeleteLightningEffect.bActive);
        EXPECT_TRUE(Deck.DeleteLightningEffect.Rects.empty());
        EXPECT_EQ(Deck.DeleteLightningEffect.StartMs, 0u);
    }

    // Nothing to draw or nothing to do: nothing happens.
    int Runs = 0;
    Deck.DeleteLightningDurationSec = 1.0;
    Deck.StartDeleteLightningEffect({}, [&Runs] { ++Runs; });
    Deck.StartDeleteLightningEffect(Row, nullptr);
    EXPECT_EQ(Runs, 0);
    EXPECT_FALSE(Deck.DeleteLightningEffect.bActive);

    // The action sees the record reset, so it may start the next effect.
    bool bSawIdle = false;
    Deck.StartDeleteLightningEffect(Row, [&] {
        bSawIdle = !Deck.DeleteLightningEffect.bActive && Deck.DeleteLightningEffect.Rects.empty();
        Deck.StartDeleteLightningEffect({{-0.2, 0.1, 0.2, 0.0}}, [&Runs] { ++Runs; });
    });
    gDeckNowMs += 1000;
    Deck.UpdateDeleteLightningEffect();
    EXPECT_TRUE(bSawIdle);
    EXPECT_TRUE(Deck.DeleteLightningEffect.bActive);
    EXPECT_EQ(Deck.DeleteLightningEffect.StartMs, gDeckNowMs);
    gDeckNowMs += 1000;
    Deck.UpdateDeleteLightningEffect();
    EXPECT_EQ(Runs, 1);
}

TEST_F(effect, BoltSegmentsStrokesAndRepeatability)
{
    DIDuroPanel Deck;
    Deck.LX1 = -1.0, Deck.LY1 = 1.0, Deck.LX2 = 1.0, Deck.LY2 = -1.0;
    struct Case
    {
        double Width;
        std::size_t Segments;
    };
    for (const Case& C : {Case{0.05, 10}, Case{0.2, 24}, Case{1.0, 28}}) {
        const auto Lines = DrawEffect(Deck, {{-0.5, 0.1, -0.5 + C.Width, 0.05}}, 300);
        ASSERT_EQ(Lines.size(), 3u) << C.Width;
        const float Widths[] = {9.0f, 4.0f, 1.5f};
        const GLColor Colours[] = {GLColor(0.0f, 0.35f, 1.0f, 0.18f), GLColor(0.10f, 0.62f, 1.0f, 0.66f),
                                   GLColor(0.22f, 0.78f, 1.0f, 0.92f)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Lines[i].Points.size(), 2 * (C.Segments + 1)) << C.Width;
            ASSERT_FALSE(Lines[i].Args.empty());
            EXPECT_EQ(Lines[i].Args.back(), Widths[i]);
            EXPECT_EQ(Lines[i].Color.B, Colours[i].B);
            EXPECT_EQ(Lines[i].Color.Alpha, Colours[i].Alpha);
            EXPECT_FALSE(Lines[i].bFlag); // open
            EXPECT_EQ(Lines[i].GroupDepth, 1); // each pass in its own bracket
        }
    }
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    // The same time draws the same bolt; another time another one.
    const auto First = DrawEffect(Deck, {{-0.5, 0.1, 0.3, 0.0}}, 400);
    const auto Again = DrawEffect(Deck, {{-0.5, 0.1, 0.3, 0.0}}, 400);
    ASSERT_EQ(First.size(), Again.size());
    EXPECT_EQ(First[0].Points, Again[0].Points);
    gDeckNowMs += 37;
    const auto Later = DrawEffect(Deck, {{-0.5, 0.1, 0.3, 0.0}}, 437);
    EXPECT_NE(First[0].Points, Later[0].Points);
    // Every frame of the effect reports animation damage.
    bool bDamage = false;
    for (const tarvik_test::RendCall& Call : Rend.Calls())
        bDamage |= Call.Reason == RenderDamageReason::Animation;
    EXPECT_TRUE(bDamage);

    // An empty rectangle draws nothing; the others still draw.
    const auto Mixed = DrawEffect(Deck, {{0.3, 0.1, 0.3, 0.0}, {-0.5, 0.1, 0.3, 0.2}, {-0.5, 0.1, 0.3, 0.0}}, 200);
    EXPECT_EQ(Mixed.size(), 3u);
    // Phase 0 puts the head at the bolt's left end.
    const auto Start = DrawEffect(Deck, {{-0.5, 0.1, 0.3, 0.0}}, 0);
    ASSERT_FALSE(Start.empty());
    const auto Heads = Rend.CallsNamed("drawLine");
    ASSERT_GE(Heads.size(), 2u);
    EXPECT_NEAR(Heads[Heads.size() - 2].Args[0], Start[0].Points[0] - 0.012f * 0.8f, 1e-4);
}

TEST_F(effect, ConfirmButtonsFollowTheFocusAndTheToggleTheSetting)
{
    DIDuroPanel& Deck = MakePanel();
    for (GLButton* B : {Deck.pDeleteConfirmYesButton, Deck.pDeleteConfirmNoButton}) {
        B->bVisible = true;
        B->bActive = true;
    }
    Deck.pDeleteConfirmYesButton->bHasFocus = false;
    Deck.pDeleteConfirmNoButton->bHasFocus = true;
    Deck.UpdateDeleteConfirmButtonStyles();
    const auto Face = [](const GLButton* B) { return std::vector<float>{B->pButtonColor->R, B->pButtonColor->G}; };
    EXPECT_EQ(Face(Deck.pDeleteConfirmNoButton), (std::vector<float>{0.86f, 0.03f}));
    EXPECT_EQ(Face(Deck.pDeleteConfirmYesButton), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(Deck.pDeleteConfirmYesButton->pBorderColor->B, 0.0f);
    EXPECT_EQ(Deck.pDeleteConfirmYesButton->pBorderColor->G, 1.0f);
    // A hidden button is never the dark red one.
    Deck.pDeleteConfirmNoButton->bVisible = false;
    Deck.UpdateDeleteConfirmButtonStyles();
    EXPECT_EQ(Face(Deck.pDeleteConfirmNoButton), (std::vector<float>{0.0f, 0.0f}));

    Deck.bDeleteConfirmationEnabled = false;
    bool bSignalled = false;
    Deck.pDeleteConfirmToggle->SignalToggled.connect([&bSignalled](bool) { bSignalled = true; });
    Deck.UpdateDeleteConfirmationToggle();
    EXPECT_FALSE(Deck.pDeleteConfirmToggle->bChecked);
    EXPECT_FALSE(bSignalled);
}
