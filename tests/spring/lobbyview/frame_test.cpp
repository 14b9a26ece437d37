// The lobby view's frame on the recording renderer without a font (text measured as the
// theme's pixel size per byte): the layout scale from the view screens, the tab strip's
// captions, widths and end, the chat tab's flash on the stepped clock (also while the tone's
// audio start hangs), an ActiveTab without a page, the hits of each frame and the preview
// state reset off the room page.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lobbyview_fixture.h"

namespace {

using namespace lobbyview_test;

class frame : public LobbyViewTest
{
protected:
    // The tab width the strip gives a caption at a 1280-pixel drawable without a font.
    static double TabWidth(const std::string& Caption)
    {
        const double Cell = GLTheme::ScaleTextPx(20, 8, 96) / 1280.0;
        return std::max(Caption.size() * Cell + 52.0 / 1280.0, 184.0 / 1280.0);
    }
};

TEST_F(frame, LayoutScaleFollowsTheViewScreenWithAFloor)
{
    using Screen = Tarvik::ViewScreenRect;
    struct Case
    {
        const char* What;
        std::vector<Screen> Screens;
        double X1, YTop, X2, YBottom;
        double ScaleX, ScaleY;
    };
    const Case Cases[] = {
        // The centre (640, 360) lies on the second screen's left edge, which counts as inside.
        {"screen containing the centre", {{0, 0, 640, 720}, {640, 0, 640, 720}}, -1, 1, 1, -1, 0.5, 1.0},
        // Centre x 650 falls in the gap; 400 pixels overlap the second screen, 300 the first.
        {"largest overlap", {{0, 0, 500, 720}, {700, 0, 580, 720}}, 200 / 640.0 - 1, 1, 1100 / 640.0 - 1, -1,
         580 / 1280.0, 1.0},
        {"equal overlap keeps the first", {{0, 0, 500, 720}, {700, 0, 580, 720}}, 200 / 640.0 - 1, 1,
         1000 / 640.0 - 1, -1, 500 / 1280.0, 1.0},
        // A short screen limits the vertical scale.
        {"screen height", {{0, 0, 1280, 360}, {0, 360, 1280, 360}}, -1, 1, 1, -0.5, 1.0, 0.5},
        {"no screens: the whole drawable", {}, -1, 1, 0, -1, 0.5, 1.0},
        {"a tiny view stops at the floor", {}, 0, 0.01, 0.02, 0, 0.05, 0.05},
    };
    for (const Case& C : Cases) {
        App.SetViewScreens(C.Screens, 0);
        Draw(C.X1, C.YTop, C.X2, C.YBottom);
        EXPECT_NEAR(View->LayoutScaleX, C.ScaleX, 1e-9) << C.What;
        EXPECT_NEAR(View->LayoutScaleY, C.ScaleY, 1e-9) << C.What;
    }

    // Without a shell only the view's own size limits the scale.
    Root.pTarvik = nullptr;
    Draw(-1, 1, 0.6, -1);
    EXPECT_NEAR(View->LayoutScaleX, 0.8, 1e-9);
    EXPECT_NEAR(View->LayoutScaleY, 1.0, 1e-9);
    Root.pTarvik = &App;
}

TEST_F(frame, TabCaptionsTakeCustomTextsAndDefaultsForEmptyOnes)
{
    Window->Settings.LobbyTopButtons = {"ABCDEFGHIJKL", "", "Talk", "", "", "", "", "", "NINTH-ENTRY-IGNORED-XXXXXXXX"};
    Draw();
    const std::vector<Hit> Tabs = HitsOf(Action::Tab);
    ASSERT_EQ(Tabs.size(), 8u);
    const char* Shown[8] = {"ABCDEFGHIJKL", "Log", "Talk", "Battles", "Room", "Sync", "Downloads", "Settings"};
    const double Gap = 8.0 / 1280.0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Tabs[i].Value, i);
        EXPECT_NEAR(Tabs[i].X2 - Tabs[i].X1, TabWidth(Shown[i]), 1e-9) << Shown[i];
        EXPECT_NEAR(Tabs[i].YTop - Tabs[i].YBottom, 0.044, 1e-9);
        if (i > 0) {
            EXPECT_NEAR(Tabs[i].X1, Tabs[i - 1].X2 + Gap, 1e-9);
        }
    }
}

TEST_F(frame, TabsOnANarrowStripShrinkToItsEnd)
{
    static const GLColor Idle(0.5f, 0.02f, 0.02f, 1.0f), Active(0.8f, 0.1f, 0.1f, 1.0f);
    // A view 0.6 wide: scale 0.3, so the strip ends at -0.4 - 0.3 x (0.014 + 0.01) - 0.01.
    Draw(-1.0, 1.0, -0.4, -1.0);
    const double StripEnd = -0.4 - 0.3 * 0.014 - 0.3 * 0.01 - 0.01;
    const std::vector<Hit> Tabs = HitsOf(Action::Tab);
    // Every page stays reachable: eight tabs side by side, in order, none past the end.
    ASSERT_EQ(Tabs.size(), 8u);
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        EXPECT_EQ(Tabs[i].Value, int(i));
        EXPECT_GT(Tabs[i].X2 - Tabs[i].X1, 0.02) << i;
        EXPECT_LE(Tabs[i].X2, StripEnd + 1e-12) << i;
        if (i > 0) {
            EXPECT_GT(Tabs[i].X1, Tabs[i - 1].X2) << i;
        }
    }
    // Narrower than at full size: the captions shrank with them.
    EXPECT_LT(Tabs[3].X2 - Tabs[3].X1, TabWidth("Battles"));
    EXPECT_EQ(CallsIn("drawRect", Idle).size() + CallsIn("drawRect", Active).size(), Tabs.size());
}

TEST_F(frame, ChatTabFlashAlternatesEvery260Milliseconds)
{
    static const GLColor Idle(0.5f, 0.02f, 0.02f, 1.0f);
    Window->PrivateChatFlashUntilSeconds = 1e9;
    struct Case
    {
        std::uint64_t Ms;
        bool bFlash;
    };
    // 104000 ms is period 400 (even).
    const Case Cases[] = {{104000, true}, {104259, true}, {104260, false}, {104519, false}, {104520, true}};
    for (const Case& C : Cases) {
        gLobbyWinTicks = C.Ms;
        Draw();
        const Hit ChatTab = HitsOf(Action::Tab).at(2);
        bool bRed = false, bIdle = false;
        for (const RendCall& Call : Rend.CallsNamed("drawRect")) {
            if (std::fabs(Call.Args[0] - float(ChatTab.X1)) > 1e-5f || std::fabs(Call.Args[2] - float(ChatTab.X2)) > 1e-5f)
                continue;
            bRed = bRed || SameColour(Call.Color, SpringLobbyView::kRed);
            bIdle = bIdle || SameColour(Call.Color, Idle);
        }
        EXPECT_EQ(bRed, C.bFlash) << C.Ms;
        EXPECT_EQ(bIdle, !C.bFlash) << C.Ms;
    }
    // Once the flash time has passed the tab stays as it is.
    Window->PrivateChatFlashUntilSeconds = 0.0;
    gLobbyWinTicks = 104000;
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", SpringLobbyView::kRed).empty());
}

// A private message whose tone cannot start (SDL's audio start hangs) reports its damage and
// the next frames draw the chat tab flashing, while the start still hangs.
TEST_F(frame, APrivateMessageFlashesWhileItsToneCannotStart)
{
    lobbywin_test::HeldAudioStart Held;
    Window->State.Username = "alice";
    Window->ActiveTab = 3;
    Rend.Clear();
    Window->ApplyProtocolLine("SAIDPRIVATE bob are you there");
    EXPECT_TRUE(Logged("private message sound unavailable: the audio device did not open in time"));
    EXPECT_FALSE(Rend.CallsNamed("invalidateRectNDC").empty()) << "the window asks to be drawn";
    bool bRed = false, bIdle = false;
    for (const std::uint64_t Step : {0, 260}) {
        gLobbyWinTicks += Step;
        Window->BackgroundTick();
        Draw();
        const Hit ChatTab = HitsOf(Action::Tab).at(2);
        bool bRedNow = false;
        for (const RendCall& Call : CallsIn("drawRect", SpringLobbyView::kRed))
            bRedNow = bRedNow || (std::fabs(Call.Args[0] - float(ChatTab.X1)) < 1e-5f &&
                                  std::fabs(Call.Args[2] - float(ChatTab.X2)) < 1e-5f);
        bRed = bRed || bRedNow;
        bIdle = bIdle || !bRedNow;
    }
    EXPECT_TRUE(bRed && bIdle) << "the tab flashes frame by frame";
    EXPECT_EQ(Held.Starts(), 1);
}

TEST_F(frame, ActiveTabOutsideThePagesDrawsTabsWithNoneActive)
{
    static const GLColor Active(0.8f, 0.1f, 0.1f, 1.0f), Edge(1.0f, 1.0f, 0.0f, 1.0f);
    Window->ActiveTab = 3;
    Draw();
    EXPECT_EQ(CallsIn("drawRect", Active).size(), 1u);
    Window->ActiveTab = 9;
    Draw();
    EXPECT_EQ(HitsOf(Action::Tab).size(), 8u);
    EXPECT_TRUE(CallsIn("drawRect", Active).empty());
    for (const RendCall& Line : CallsIn("drawLine", Edge))
        EXPECT_NE(Line.Args[4], 2.0f) << "no tab has the active top edge or underline";
}

TEST_F(frame, EveryFrameStartsWithAnEmptyHitList)
{
    AddHit(Action::VoteYes, -0.5, 0.0, 0.5, -0.5);
    Draw();
    EXPECT_TRUE(HitsOf(Action::VoteYes).empty());
    const std::size_t Count = View->Hits.size();
    Draw();
    EXPECT_EQ(View->Hits.size(), Count);
    EXPECT_EQ(Count, 8u + 15u) << "the tabs and the login page's seven inputs, two presets and six buttons";
}

TEST_F(frame, BackgroundPanelAndPaneFillTheViewInOrder)
{
    Draw(-0.5, 0.5, 0.5, -0.5);
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    ASSERT_GE(Rects.size(), 3u);
    EXPECT_TRUE(SameColour(Rects[0].Color, SpringLobbyView::kBack));
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
    EXPECT_TRUE(SameColour(Rects[1].Color, SpringLobbyView::kPanel));
    const float Pad = float(0.014 * 0.5);
    EXPECT_NEAR(Rects[1].Args[0], -0.5f + Pad, 1e-6f);
    EXPECT_NEAR(Rects[1].Args[1], 0.5f - Pad, 1e-6f);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(View->LX1, -0.5);
    EXPECT_EQ(View->LY2, -0.5);
}

TEST_F(frame, PreviewStateIsClearedOffTheRoomPage)
{
    View->MapViewerHover = View->MapViewerDragging = View->MapViewerPanning = true;
    View->MapViewerX1 = -0.2, View->MapViewerYTop = 0.2, View->MapViewerX2 = 0.2, View->MapViewerYBottom = -0.2;
    Window->ActiveTab = 4;
    Draw();
    // On the room page the page owns the rectangle (without a battle it empties it itself);
    // the frame leaves the camera drag alone.
    EXPECT_TRUE(View->MapViewerDragging);
    EXPECT_TRUE(View->MapViewerPanning);
    View->MapViewerHover = true;
    View->MapViewerX1 = -0.2, View->MapViewerYTop = 0.2, View->MapViewerX2 = 0.2, View->MapViewerYBottom = -0.2;
    Window->ActiveTab = 3;
    Draw();
    EXPECT_FALSE(View->MapViewerHover || View->MapViewerDragging || View->MapViewerPanning);
    EXPECT_EQ(View->MapViewerX1, 0.0);
    EXPECT_EQ(View->MapViewerX2, 0.0);
}

TEST_F(frame, DestroyingTheViewTurnsTheLifetimeTokenFalse)
{
    const std::shared_ptr<bool> Token = View->MapViewerLifetimeToken;
    ASSERT_TRUE(Token && *Token);
    Window.reset();
    EXPECT_FALSE(*Token);
}

} // namespace
