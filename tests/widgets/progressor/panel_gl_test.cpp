// GLProgressorsPanel: the 4 x 4 grid of shadowed tiles and its geometry, the sixteen
// indicators in their fixed order at 100 times their speeds, no grid and no advance while
// hidden or without a renderer, the GL state it hands back, Init run twice, and its state.
#include <GL/gl.h>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "progressor_fixture.h"
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"
#include "widgets/glprogressormultigear.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressorspiral.h"
#include "widgets/glprogressorspanel.h"
#include "widgets/glprogressortrirotor.h"
#include "widgets/glprogressorwave.h"

namespace {

using progressor_test::StepClock;
using tarvik_test::RendCall;

// An indicator's phase, read through the base.
struct PhaseOf : GLProgressorWidget
{
    // Phase is protected in the base, so it can only be named through a derived class. The member
    // pointer formed here has the type of the class that declares Phase, which lets it read any
    // indicator without a cast.
    static double Get(const GLProgressorWidget& W) { return W.*(&PhaseOf::Phase); }
};

// Tiles and shadows are both drawRect calls, so the tests tell them apart by colour alone. These
// values have to match the panel's own exactly enough for CallsIn to find them.
const GLColor kTile(0.035f, 0.055f, 0.088f, 0.92f);
const GLColor kShadow(0.0f, 0.0f, 0.0f, 0.26f);
const GLColor kBorder(0.17f, 0.31f, 0.43f, 0.95f);

// The table's order, each default-constructed for its speed.
std::vector<std::unique_ptr<GLProgressorWidget>> Table()
{
    // Position matters: the tests compare entry i here with NewProgressors[i], for speed, scale
    // and type. A change of order in the panel needs the same change here.
    std::vector<std::unique_ptr<GLProgressorWidget>> T;
    T.push_back(std::make_unique<GLProgressorTriRotor>());
    T.push_back(std::make_unique<GLProgressorGearPulse>());
    T.push_back(std::make_unique<GLProgressorOrbitals>());
    T.push_back(std::make_unique<GLProgressorShardLoader>());
    T.push_back(std::make_unique<GLProgressorHexScanner>());
    T.push_back(std::make_unique<GLProgressorCometDial>());
    T.push_back(std::make_unique<GLProgressorRing>());
    T.push_back(std::make_unique<GLProgressorMultiGear>());
    T.push_back(std::make_unique<GLProgressorPulse>());
    T.push_back(std::make_unique<GLProgressorRadar>());
    T.push_back(std::make_unique<GLProgressorSpiral>());
    T.push_back(std::make_unique<GLProgressorHex>());
    T.push_back(std::make_unique<GLProgressorGear>());
    T.push_back(std::make_unique<GLProgressorWave>());
    T.push_back(std::make_unique<GLProgressorDNA>());
    T.push_back(std::make_unique<GLProgressorArc>());
    return T;
}

class panel : public progressor_test::ProgressorTest
{
protected:
    GLProgressorsPanel* Make()
    {
        // The panel comes back with its sixteen indicators already built, unlike a plain
        // GLProgressorsPanel, whose list is empty until Init.
        auto* P = Add<GLProgressorsPanel>(3, 0.1, 0.1, 0.9, 0.9);
        return P;
    }
    // The unit square: x 0 .. 1, y 1 (top) .. 0.
    void DrawUnit(GLProgressorsPanel& P) { DrawAt(P, 0.0, 1.0, 1.0, 0.0); }
};

TEST_F(panel, UnitSquareGrid)
{
    GLProgressorsPanel* P = Make();
    DrawUnit(*P);
    const auto Tiles = CallsIn("drawRect", kTile);
    const auto Shadows = CallsIn("drawRect", kShadow);
    const auto Borders = CallsIn("drawPolyline", kBorder);
    ASSERT_EQ(Tiles.size(), 16u);
    ASSERT_EQ(Shadows.size(), 16u);
    ASSERT_EQ(Borders.size(), 16u);
    // pad 0.026, gap 0.0143; cells 0.226275 x 0.233425, row by row from the top left.
    const double Pad = 0.026, Gap = 0.0143, CellW = 0.226275, CellH = 0.233425;
    // The cell width is (1 - 2 * 0.026 - 3 * 0.0143) / 4 = 0.226275. Vertically the padding counts
    // 0.45 times at each end, so the height is (1 - 0.9 * 0.026 - 3 * 0.0143) / 4 = 0.233425. Tile
    // 5 is column 1 of row 1: Left = 0.026 + 0.240575 = 0.266575 and Top = 0.9883 - 0.247725 =
    // 0.740575.
    for (int k = 0; k < 16; ++k) {
        const double Left = Pad + (k % 4) * (CellW + Gap), Top = 1.0 - 0.45 * Pad - (k / 4) * (CellH + Gap);
        const RendCall& T = Tiles[size_t(k)];
        EXPECT_NEAR(T.Args[0], Left, 1e-6) << k;
        EXPECT_NEAR(T.Args[1], Top, 1e-6) << k;
        // The arguments are left, top, right, bottom. Y grows upwards, so the height below is top
        // minus bottom.
        EXPECT_NEAR(T.Args[2] - T.Args[0], CellW, 1e-6) << k;
        EXPECT_NEAR(T.Args[1] - T.Args[3], CellH, 1e-6) << k;
        // The shadow is the tile's corner moved 0.012 right and 0.018 down.
        EXPECT_NEAR(Shadows[size_t(k)].Args[0], Left + 0.012, 1e-6);
        EXPECT_NEAR(Shadows[size_t(k)].Args[1], Top - 0.018, 1e-6);
        // An open 1-px border through five points, back to its start.
        const RendCall& B = Borders[size_t(k)];
        EXPECT_FALSE(B.bFlag);
        EXPECT_EQ(B.Args[0], 1.0f);
        // Five points make ten floats; indices 8 and 9 are the fifth point, which has to repeat
        // the first because the line is not flagged as closed.
        ASSERT_EQ(B.Points.size(), 10u);
        EXPECT_EQ(B.Points[0], B.Points[8]);
        EXPECT_EQ(B.Points[1], B.Points[9]);
        // The indicator inside: 0.199122 x 0.18674.
        const GLProgressorWidget& W = *P->NewProgressors[size_t(k)];
        // The inset is 6 % of the cell on the left and 14 % at the top. The size is 0.88 *
        // 0.226275 = 0.199122 by 0.8 * 0.233425 = 0.18674, which leaves 6 % on the right and at
        // the bottom.
        EXPECT_NEAR(W.LX1, Left + 0.06 * CellW, 1e-6) << k;
        EXPECT_NEAR(W.LY1, Top - 0.14 * CellH, 1e-6) << k;
        EXPECT_NEAR(W.LX2 - W.LX1, 0.199122, 1e-6) << k;
        EXPECT_NEAR(W.LY1 - W.LY2, 0.18674, 1e-6) << k;
    }
    // Shadow, tile and border each in a group of their own, before the indicator.
    const auto Names = Rend.Names();
    // Names and Calls run in parallel, so an index found in one serves in the other. The sixteen
    // shadows asserted above mean that the search finds one.
    size_t FirstShadow = 0;
    for (size_t i = 0; i < Rend.Calls().size(); ++i)
        if (Rend.Calls()[i].Name == "drawRect" && widgets_test::SameColour(Rend.Calls()[i].Color, kShadow)) {
            FirstShadow = i;
            break;
        }
    EXPECT_EQ(Names[FirstShadow - 1], "beginFrame");
    EXPECT_EQ(Names[FirstShadow + 1], "endFrame");
    EXPECT_EQ(Names[FirstShadow + 2], "beginFrame");
    // Every indicator reports its own animation damage.
    size_t Damage = 0;
    // Damage reported for other reasons is left out of the count.
    for (const RendCall& C : Rend.CallsNamed("invalidateRectNDC"))
        Damage += C.Reason == RenderDamageReason::Animation;
    EXPECT_EQ(Damage, 16u);
}

TEST_F(panel, SixteenEmptyTilesBeforeInit)
{
    // Without Init there are no indicators, yet the tiles are still drawn; with nothing animated,
    // no damage of any kind is reported.
    GLProgressorsPanel Loose;
    DrawUnit(Loose);
    EXPECT_TRUE(Loose.NewProgressors.empty());
    EXPECT_EQ(CallsIn("drawRect", kTile).size(), 16u);
    EXPECT_EQ(CallsIn("drawPolyline", kBorder).size(), 16u);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
}

TEST_F(panel, NothingAdvancesWhileHiddenOrWithoutRenderer)
{
    GLProgressorsPanel* P = Make();
    DrawUnit(*P);
    std::vector<double> Before;
    for (const auto& W : P->NewProgressors)
        Before.push_back(PhaseOf::Get(*W));
    // This one second stays pending through both refused draws below. Were either to restart an
    // indicator's clock, the last check would see a smaller advance.
    StepClock(1.0);
    P->bVisible = false;
    DrawUnit(*P);
    EXPECT_EQ(CallsIn("drawRect", kTile).size(), 0u);
    P->bVisible = true;
    // The renderer is taken away just for this direct call and put back before the next draw,
    // which needs it.
    Root.pRend = nullptr;
    P->RenderProgressors(0.0, 0.0);
    Root.pRend = &Rend;
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(PhaseOf::Get(*P->NewProgressors[i]), Before[i]) << i;
    // Drawn again: each at 100 times its default speed, in phase units per second.
    DrawUnit(*P);
    // Phase grows by a hundredth of AnimationSpeed per second, which cancels the panel's factor of
    // 100. The ring's default of 1.15 becomes 115 in the panel and moves its phase by 1.15 in the
    // one second stepped.
    const auto Defaults = Table();
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(PhaseOf::Get(*P->NewProgressors[i]) - Before[i], Defaults[i]->AnimationSpeed, 1e-9) << i;
}

TEST_F(panel, DepthTestAndBlendingComeBackExactly)
{
    GLProgressorsPanel* P = Make();
    DrawUnit(*P);
    for (const bool bDepth : {false, true})
        for (const bool bBlend : {false, true}) {
            bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            bBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            // A blend function unlike the expected one shows that the panel sets its own. Only the
            // two enable flags are handed back as found; the function is left at source alpha and
            // one minus source alpha.
            glBlendFunc(GL_ONE, GL_ZERO);
            Rend.Clear();
            // RenderProgressors is called directly, so the test opens the frame itself. That makes
            // Names[0] this beginFrame and Names[1] the panel's first call; the names are taken
            // before endFrame so that the last one is the panel's too.
            ASSERT_TRUE(Rend.beginFrame());
            P->RenderProgressors(0.0, 0.0);
            const auto Names = Rend.Names();
            Rend.endFrame();
            const std::string Case = std::string("depth ") + (bDepth ? "on" : "off") + ", blend " + (bBlend ? "on" : "off");
            EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), bDepth) << Case;
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), bBlend) << Case;
            GLint Src = 0, Dst = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
            glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
            EXPECT_EQ(Src, GLint(GL_SRC_ALPHA)) << Case;
            EXPECT_EQ(Dst, GLint(GL_ONE_MINUS_SRC_ALPHA)) << Case;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Case;
            // Raw GL between a flush and the renderer forgetting its state.
            ASSERT_GE(Names.size(), 3u);
            EXPECT_EQ(Names[1], "flushFrame") << Case;
            EXPECT_EQ(Names.back(), "invalidateGLStateCache") << Case;
        }
    // The last case leaves depth testing on, while GL starts with it off.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(panel, InitTwiceRebuildsSixteenInTheTablesOrder)
{
    GLProgressorsPanel* P = Make();
    ASSERT_EQ(P->NewProgressors.size(), 16u);
    // Marks on the old ones: the rebuilt list does not carry them.
    for (const auto& W : P->NewProgressors)
        W->VisualScale = 9.0;
    // Init runs on a full list here: it has to replace the sixteen, not append to them.
    P->Init();
    ASSERT_EQ(P->NewProgressors.size(), 16u);
    const auto Defaults = Table();
    for (size_t i = 0; i < 16; ++i) {
        const GLProgressorWidget& W = *P->NewProgressors[i];
        // typeid on a reference to a polymorphic object gives its dynamic type, so this compares
        // the concrete classes and thereby the order.
        EXPECT_EQ(std::type_index(typeid(W)), std::type_index(typeid(*Defaults[i]))) << i;
        EXPECT_DOUBLE_EQ(W.AnimationSpeed, 100.0 * Defaults[i]->AnimationSpeed) << i;
        // Entry 14 is the DNA indicator, the one that the panel enlarges. A surviving mark of 9.0
        // would fail here.
        EXPECT_EQ(W.VisualScale, i == 14 ? 1.3 : Defaults[i]->VisualScale) << i;
        EXPECT_FALSE(W.pParentGLWindow) << "not a child";
    }
    // The panel's look and state: the panel base's, under a type of its own.
    EXPECT_EQ(P->BorderWidth, 3.0);
    EXPECT_TRUE(widgets_test::SameColour(*P->pBackgroundColor, GLColor(0.025f, 0.036f, 0.06f, 0.96f)));
    EXPECT_TRUE(widgets_test::SameColour(*P->pBorderColor, GLColor(0.18f, 0.34f, 0.46f, 0.95f)));
    // The indicators live in NewProgressors and have no parent, so the window's child list stays
    // empty.
    EXPECT_TRUE(P->ChildMap.empty());
    nlohmann::json Saved;
    P->SerializeState(Saved, [](const GLChildWindow*) { return nlohmann::json(); });
    EXPECT_EQ(Saved["type"], "GLProgressorsPanel");
    EXPECT_EQ(Saved["state_version"], 2);
    P->Destroy();
    EXPECT_TRUE(P->NewProgressors.empty());
    // Init has to work after Destroy as well; nothing is checked afterwards, it just has to run.
    P->Init();
}

} // namespace
