// GLSplitButton: the two faces and their split, the arrow's menu opened at its bottom-left
// corner through GLContextMenu::OpenAt, entries chosen, disabled and set before Init, the
// primary face's signal, the per-frame restyling (red, green and blue only) and labels that
// are not UTF-8.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "text/glcolor.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/glsplitbutton.h"

namespace {

using MenuItem = GLSplitButton::MenuItem;

// The button spans the top-left of the host window; its menu opens below it, well inside the
// screen (1000 x 500 px).
class splitbutton : public widgets_test::WidgetFixture
{
protected:
    // Adds a button with the given entries, counts its primary signals and collects the chosen
    // IDs, then draws once so that the faces have a layout to click on.
    GLSplitButton* Make(const std::vector<MenuItem>& Items)
    {
        auto* S = Add<GLSplitButton>(1, 0.05, 0.05, 0.45, 0.2);
        S->SetMenuItems(Items);
        S->SignalPrimaryTriggered.connect([this] { ++Primary; });
        S->SignalMenuTriggered.connect([this](int ID) { Chosen.push_back(ID); });
        Draw();
        return S;
    }
    // Centre of menu row i (rows of 34 px from the popup's top).
    static double RowY(const GLContextMenu& M, int Row)
    {
        // The menu must be open, or there is no rectangle to measure from. The window is 500 px
        // high and spans 2 units, so row 1 has its centre 34 + 17 = 51 px, or 0.204 units, below
        // the popup's top.
        GLGeometry::Rect R;
        EXPECT_TRUE(M.GetOpenRect(R));
        return R.YTop - (34.0 * Row + 17.0) * 2.0 / 500.0;
    }
    // Clicks a bare point, since menu rows are not widgets that Click could take. The pointer
    // first arrives with the button up, so the second frame is a fresh press and the third its
    // release.
    void ClickAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
        Frame(X, Y, false);
    }
    int Primary = 0;
    // A list instead of the last ID, so that an entry reported twice would show.
    std::vector<int> Chosen;
};

// The IDs differ from the row numbers, so passing on a row index in place of an ID would be
// caught: row 1 must report 7.
const std::vector<MenuItem> kThreeItems = {{3, "Save as", true}, {7, "Export", true}, {9, "Print", false}};

TEST_F(splitbutton, DefaultFacesAndSplit)
{
    GLSplitButton* S = Make({});
    ASSERT_NE(S->pPrimaryButton, nullptr);
    ASSERT_NE(S->pArrowButton, nullptr);
    ASSERT_NE(S->pMenu, nullptr);
    EXPECT_EQ(S->pPrimaryButton->sText, "Action");
    EXPECT_EQ(S->pArrowButton->sText, "v");
    EXPECT_EQ(S->pPrimaryButton->ChildWindowID, 34000u);
    EXPECT_EQ(S->pArrowButton->ChildWindowID, 34001u);
    EXPECT_EQ(S->pMenu->ChildWindowID, 34002u);
    EXPECT_EQ(S->GetChild(2), S->pMenu);
    // The primary face takes 0.78 of the width (no padding).
    const double Width = S->LX2 - S->LX1;
    // The arrow takes the remaining 0.22, and the checks below hold the two faces to meet without
    // a gap and to end at the button's right edge.
    EXPECT_NEAR((S->pPrimaryButton->LX2 - S->pPrimaryButton->LX1) / Width, 0.78, 1e-9);
    EXPECT_NEAR(S->pArrowButton->LX1, S->pPrimaryButton->LX2, 1e-12);
    EXPECT_NEAR(S->pArrowButton->LX2, S->LX2, 1e-12);
    // The closed menu draws nothing of its own and takes no clicks.
    EXPECT_FALSE(S->pMenu->bRenderTrigger);
    EXPECT_FALSE(S->pMenu->bVisible);
    EXPECT_EQ(S->pMenu->MenuWidthPx, 220.0);
    EXPECT_EQ(S->pMenu->MenuPaddingPx, 12.0);
    // RowY has this height written in as 34; if the default changes, the rows it aims at move as
    // well.
    EXPECT_EQ(S->pMenu->MenuRowHeightPx, 34.0);
}

TEST_F(splitbutton, ArrowRatioClampedAtTheNextFrame)
{
    struct Case
    {
        double Set, Stored;
    };
    // The ratio is held to 0.14 to 0.40, both ends included. NaN has its own case because it
    // compares false with everything and would pass through std::clamp unchanged; it must end at
    // 0.14.
    const Case Cases[] = {{0.05, 0.14}, {0.9, 0.40}, {0.3, 0.3}, {0.14, 0.14}, {0.40, 0.40},
                          {std::numeric_limits<double>::quiet_NaN(), 0.14}};
    GLSplitButton* S = Make({});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Set);
        S->ArrowWidthRatio = C.Set;
        Draw();
        // The limited value is written back to the public field, not just used for the layout.
        // Setting 0.9 stores 0.40, and both faces then meet at 0.6.
        EXPECT_DOUBLE_EQ(S->ArrowWidthRatio, C.Stored);
        EXPECT_DOUBLE_EQ(S->pArrowButton->SX1, 1.0 - C.Stored);
        EXPECT_DOUBLE_EQ(S->pPrimaryButton->SX2, 1.0 - C.Stored);
    }
}

TEST_F(splitbutton, ArrowWithoutEntriesOpensNothing)
{
    GLSplitButton* S = Make({});
    // With no entries the click is simply absorbed: no empty popup opens, and it does not count as
    // a primary click.
    Click(*S->pArrowButton);
    EXPECT_FALSE(S->pMenu->bOpen);
    EXPECT_EQ(Primary, 0);
    EXPECT_TRUE(Chosen.empty());
}

TEST_F(splitbutton, ArrowOpensMenuAtItsBottomLeftAndAnEntryIsChosenOnce)
{
    GLSplitButton* S = Make(kThreeItems);
    int Opened = 0;
    S->pMenu->SignalOpened.connect([&] { ++Opened; });
    Click(*S->pArrowButton);
    ASSERT_TRUE(S->pMenu->bOpen);
    // Exactly one opening: the release that ends the click must not close and reopen the menu.
    EXPECT_EQ(Opened, 1);
    double AX1, AY1, AX2, AY2;
    S->pArrowButton->GetInteractiveRect(AX1, AY1, AX2, AY2);
    GLGeometry::Rect Popup;
    ASSERT_TRUE(S->pMenu->GetOpenRect(Popup));
    EXPECT_DOUBLE_EQ(Popup.X1, AX1);
    // Y grows upwards, so AY2 is the arrow's lower edge and the popup hangs down from it.
    EXPECT_DOUBLE_EQ(Popup.YTop, AY2);
    EXPECT_NEAR(Popup.X2 - Popup.X1, 220.0 * 2.0 / 1000.0, 1e-9);
    EXPECT_EQ(Primary, 0);
    // The popup lies outside the split button; the click still reaches the menu.
    Draw();
    // 0.05 units is 25 px in from the popup's left edge; row 1 is "Export".
    ClickAt(Popup.X1 + 0.05, RowY(*S->pMenu, 1));
    EXPECT_EQ(Chosen, (std::vector<int>{7}));
    EXPECT_FALSE(S->pMenu->bOpen);
    EXPECT_EQ(Primary, 0);
}

TEST_F(splitbutton, DisabledEntryListedButNotChosen)
{
    GLSplitButton* S = Make(kThreeItems);
    Click(*S->pArrowButton);
    ASSERT_TRUE(S->pMenu->bOpen);
    ASSERT_EQ(S->pMenu->GetItems().size(), 3u);
    EXPECT_FALSE(S->pMenu->GetItems()[2].bEnabled);
    // A disabled entry has to stay an ordinary row and not turn into a separator, or its label
    // would be lost.
    EXPECT_FALSE(S->pMenu->GetItems()[2].bSeparator);
    GLGeometry::Rect Popup;
    ASSERT_TRUE(S->pMenu->GetOpenRect(Popup));
    Draw();
    ClickAt(Popup.X1 + 0.05, RowY(*S->pMenu, 2));
    EXPECT_TRUE(Chosen.empty());
    // Clicking a disabled row leaves the menu open, whereas choosing an enabled one closes it.
    EXPECT_TRUE(S->pMenu->bOpen);
}

TEST_F(splitbutton, EntriesSetBeforeInitReachTheMenu)
{
    // Built by hand instead of through Add, so that the entries and the text can be set while the
    // menu and faces do not exist yet.
    GLSplitButton Own(5);
    GLSplitButton* S = &Own;
    S->SetMenuItems(kThreeItems);
    S->SetPrimaryText("Save");
    // Init needs the host window, which this button has to be given by hand.
    S->pParentGLWindow = Host;
    ASSERT_TRUE(S->Init());
    ASSERT_NE(S->pMenu, nullptr);
    const auto& Items = S->pMenu->GetItems();
    ASSERT_EQ(Items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Items[i].ID, kThreeItems[i].ID);
        EXPECT_EQ(Items[i].Label, kThreeItems[i].Label);
        EXPECT_EQ(Items[i].bEnabled, kThreeItems[i].bEnabled);
    }
    EXPECT_EQ(S->pPrimaryButton->sText, "Save");
    // Set after Init: the menu follows at once.
    S->SetMenuItems({{1, "Only", true}});
    EXPECT_EQ(S->pMenu->GetItems().size(), 1u);
    S->Destroy();
    // Destroy also clears the three child pointers, so code holding the button can test them for
    // null afterwards.
    EXPECT_EQ(S->pMenu, nullptr);
    EXPECT_EQ(S->pPrimaryButton, nullptr);
    EXPECT_EQ(S->pArrowButton, nullptr);
}

TEST_F(splitbutton, PrimaryFaceEmitsAndNeverOpensTheMenu)
{
    GLSplitButton* S = Make(kThreeItems);
    Click(*S->pPrimaryButton);
    Click(*S->pPrimaryButton);
    // Two clicks give two signals; a quick second click is neither merged nor dropped.
    EXPECT_EQ(Primary, 2);
    EXPECT_FALSE(S->pMenu->bOpen);
    EXPECT_TRUE(Chosen.empty());
}

TEST_F(splitbutton, RestyledEveryFrameKeepingAlpha)
{
    GLSplitButton* S = Make({});
    // Red is put back to 0.20 at the next frame while the alpha of 0.5 survives, so a caller can
    // fade a face but cannot recolour it this way.
    S->pPrimaryButton->pButtonColor->R = 0.9f;
    S->pPrimaryButton->pButtonColor->Alpha = 0.5f;
    S->PrimaryText = "Run";
    Draw();
    EXPECT_TRUE(widgets_test::SameColour(*S->pPrimaryButton->pButtonColor, GLColor(0.20f, 0.36f, 0.62f, 0.5f)));
    EXPECT_EQ(S->pPrimaryButton->sText, "Run");
    EXPECT_TRUE(widgets_test::SameColour(*S->pArrowButton->pTextColor, GLColor(1.0f, 0.92f, 0.28f, 1.0f)));
    EXPECT_TRUE(widgets_test::SameColour(*S->pBackgroundColor, GLColor(0.05f, 0.08f, 0.14f, 0.97f)));
    EXPECT_EQ(S->BorderWidth, 4.0);
    EXPECT_FALSE(S->bClipChildren);
}

TEST_F(splitbutton, LabelsThatAreNotUtf8DrawWithoutHarm)
{
    GLSplitButton* S = Make({{1, "\xff\xfe bad", true}, {2, "cut \xe2\x82", true}, {3, "\xc3", false}});
    // Written straight to the field, so the broken text reaches the face through the per-frame
    // restyling.
    S->PrimaryText = "\x80\x80\xf8";
    Click(*S->pArrowButton);
    ASSERT_TRUE(S->pMenu->bOpen);
    Draw();
    // This asks only that drawing gets through and still issues textured quads; which glyphs stand
    // in for the bad bytes is left open.
    EXPECT_FALSE(Rend.CallsNamed("drawTexturedQuads").empty());
}

} // namespace
