// GLToolStrip: the byte-count width estimate (fallback cell and the real font's), the
// proportional row, toggles whose records hold the truth every frame, disabled items, keys
// and ids restarting after ClearItems, and a toggle whose own slot rebuilds the strip.
#include <string>
#include <utility>
#include <vector>

#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gltoolstrip.h"

namespace {

using Item = GLToolStrip::Item;

class toolstrip : public widgets_test::WidgetFixture
{
protected:
    GLToolStrip* Make()
    {
        auto* S = Add<GLToolStrip>(1, 0.02, 0.05, 0.98, 0.2);
        S->SignalItemTriggered.connect([this](int ID) { Triggered.push_back(ID); });
        S->SignalToggleChanged.connect([this](int ID, bool On) { Toggled.emplace_back(ID, On); });
        return S;
    }
    static Item Spec(const std::string& Label, bool bToggle = false, bool bSeparator = false)
    {
        Item I;
        I.Label = Label;
        I.bToggle = bToggle;
        I.bSeparator = bSeparator;
        return I;
    }
    std::vector<int> Triggered;
    std::vector<std::pair<int, bool>> Toggled;
};

TEST_F(toolstrip, WidthEstimateCountsBytesWithTheFallbackCell)
{
    GLToolStrip* S = Make();
    Rend.pTTF = nullptr; // no text renderer: cells of 12
    struct Case
    {
        Item Spec;
        double Width;
    };
    const Case Cases[] = {
        {Spec(""), 28 + 3 * 12},           // at least three cells
        {Spec("ab"), 28 + 3 * 12},         // two bytes as wide as three
        {Spec("abc"), 28 + 3 * 12},
        {Spec("abcd"), 76},
        {Spec("abcd", true), 102},         // room for the indicator
        {Spec("", false, true), 16},       // separator
        {Spec("\xc3\xa4\xc3\xb6\xc3\xbc"), 28 + 6 * 12}, // three two-byte letters: six cells
        {Spec("\xff\xfe\xfd\xfc"), 76},    // any bytes count
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Spec.Label);
        EXPECT_DOUBLE_EQ(S->EstimateItemWidthPx(C.Spec), C.Width);
    }
    S->ItemPaddingPx = 0.0;
    EXPECT_DOUBLE_EQ(S->EstimateItemWidthPx(Spec("abcd")), 48.0);
}

TEST_F(toolstrip, WidthEstimateUsesTheFontCell)
{
    GLToolStrip* S = Make();
    Rend.FontSmallerPx = 14;
    const int Cell = std::max(Text->GetCellWidth(GLTheme::ScaleTextPx(14, 8, 256)), 1);
    EXPECT_DOUBLE_EQ(S->EstimateItemWidthPx(Spec("abcde")), 28.0 + 5 * Cell);
}

TEST_F(toolstrip, ItemsShareTheWidthInProportion)
{
    GLToolStrip* S = Make();
    Rend.pTTF = nullptr;
    S->AddButton(1, "abcd", true);
    S->AddToggle(2, "abcd", false, true);
    S->AddSeparator();
    Draw();
    ASSERT_EQ(S->ItemWidgets.size(), 3u);
    const double Want[3][2] = {{0.0, 76.0 / 210}, {84.0 / 210, 186.0 / 210}, {194.0 / 210, 1.0}};
    for (int i = 0; i < 3; ++i) {
        const GLChildWindow* W = S->ItemWidgets[size_t(i)].pWidget;
        EXPECT_NEAR(W->SX1, Want[i][0], 1e-12) << i;
        EXPECT_NEAR(W->SX2, Want[i][1], 1e-12) << i;
        EXPECT_EQ(W->SY1, 0.0);
        EXPECT_EQ(W->SY2, 1.0);
    }
    // Kinds, keys and ids.
    EXPECT_NE(dynamic_cast<GLToggleButton*>(S->GetChild(1)), nullptr);
    auto* Sep = dynamic_cast<GLLabel*>(S->GetChild(2));
    ASSERT_NE(Sep, nullptr);
    EXPECT_EQ(Sep->sText, "|");
    EXPECT_FALSE(Sep->bHasBackground);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(S->GetChild(k)->ChildWindowID, 26100u + unsigned(k));
    EXPECT_TRUE(S->ItemWidgets[2].Spec.bSeparator);
    EXPECT_EQ(S->ItemWidgets[2].Spec.ID, 0);
}

TEST_F(toolstrip, ToggleStaysCheckedAcrossFrames)
{
    GLToolStrip* S = Make();
    S->AddToggle(5, "Grid", false, true);
    Draw();
    auto* T = dynamic_cast<GLToggleButton*>(S->ItemWidgets[0].pWidget);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->sText, "Grid");
    Click(*T);
    EXPECT_EQ(Toggled, (std::vector<std::pair<int, bool>>{{5, true}}));
    EXPECT_TRUE(S->ItemWidgets[0].Spec.bChecked);
    for (int i = 0; i < 3; ++i) {
        Draw();
        EXPECT_TRUE(T->bChecked);
    }
    // The record is the truth: a direct write to the widget lasts one frame at most.
    T->bChecked = false;
    Draw();
    EXPECT_TRUE(T->bChecked);
    EXPECT_EQ(T->sText, "Grid");
    Click(*T);
    EXPECT_EQ(Toggled.back(), (std::pair<int, bool>{5, false}));
    Draw();
    EXPECT_FALSE(T->bChecked);
}

TEST_F(toolstrip, DisabledItemsAreDrawnButTakeNoInput)
{
    GLToolStrip* S = Make();
    S->AddButton(1, "Cut", false);
    S->AddToggle(2, "Wrap", false, false);
    Draw();
    for (const auto& Entry : S->ItemWidgets) {
        EXPECT_FALSE(Entry.pWidget->bActive);
        EXPECT_TRUE(Entry.pWidget->bVisible);
        Click(*Entry.pWidget);
    }
    EXPECT_TRUE(Triggered.empty());
    EXPECT_TRUE(Toggled.empty());
    Draw();
    auto* B = dynamic_cast<GLButton*>(S->ItemWidgets[0].pWidget);
    EXPECT_FALSE(CallsIn("drawRect", *B->pButtonColor).empty()); // drawn all the same
}

TEST_F(toolstrip, ButtonPressedTwiceEmitsTwice)
{
    GLToolStrip* S = Make();
    S->AddButton(4, "Run", true);
    S->AddButton(4, "Again", true); // identifiers need not be unique
    Draw();
    Click(*S->ItemWidgets[0].pWidget);
    Click(*S->ItemWidgets[0].pWidget);
    Click(*S->ItemWidgets[1].pWidget);
    EXPECT_EQ(Triggered, (std::vector<int>{4, 4, 4}));
}

TEST_F(toolstrip, ClearItemsRestartsKeysAndIds)
{
    GLToolStrip* S = Make();
    S->AddButton(1, "a", true);
    S->AddSeparator();
    S->AddToggle(2, "b", true, true);
    EXPECT_EQ(S->NextKey, 3);
    EXPECT_EQ(S->NextChildID, 26103);
    S->ClearItems();
    EXPECT_TRUE(S->ItemWidgets.empty());
    EXPECT_EQ(S->GetChild(0), nullptr);
    S->AddButton(9, "c", true);
    EXPECT_EQ(S->ItemWidgets[0].Key, 0);
    EXPECT_EQ(S->GetChild(0)->ChildWindowID, 26100u);
    Draw();
    EXPECT_EQ(S->RetiredChildCount(), 0u);
}

// The toggle's slot rebuilds the strip while the toggle still delivers its signal.
TEST_F(toolstrip, ToggleSlotRebuildingTheStrip)
{
    GLToolStrip* S = Make();
    S->AddToggle(1, "Old", false, true);
    S->AddButton(2, "Gone", true);
    int Rebuilds = 0;
    S->SignalToggleChanged.connect([&](int ID, bool) {
        if (ID != 1)
            return;
        ++Rebuilds;
        S->ClearItems();
        S->AddToggle(10, "New", false, true);
        S->AddButton(11, "Fresh", true);
    });
    Draw();
    GLChildWindow* Old = S->ItemWidgets[0].pWidget;
    Click(*Old);
    EXPECT_EQ(Rebuilds, 1);
    EXPECT_EQ(Toggled, (std::vector<std::pair<int, bool>>{{1, true}}));
    ASSERT_EQ(S->ItemWidgets.size(), 2u);
    EXPECT_EQ(S->ItemWidgets[0].Spec.ID, 10);
    EXPECT_EQ(S->ItemWidgets[0].Key, 0);
    EXPECT_EQ(S->GetChild(0)->ChildWindowID, 26100u);
    EXPECT_EQ(S->GetChild(1)->ChildWindowID, 26101u);
    // The old toggle's slot did not write into the new toggle's record.
    EXPECT_FALSE(S->ItemWidgets[0].Spec.bChecked);
    Draw();
    EXPECT_EQ(S->RetiredChildCount(), 0u);
    auto* New = dynamic_cast<GLToggleButton*>(S->ItemWidgets[0].pWidget);
    ASSERT_NE(New, nullptr);
    EXPECT_FALSE(New->bChecked);
    Click(*New);
    EXPECT_EQ(Toggled.back(), (std::pair<int, bool>{10, true}));
    Draw();
    EXPECT_TRUE(New->bChecked);
}

TEST_F(toolstrip, InitDressesThePanelOnly)
{
    GLToolStrip* S = Make();
    EXPECT_TRUE(S->ChildMap.empty());
    EXPECT_FALSE(S->bClipChildren);
    EXPECT_EQ(S->PaddingPx, 6.0);
    EXPECT_EQ(S->BorderWidth, 5.0);
    EXPECT_TRUE(widgets_test::SameColour(*S->pBackgroundColor, GLColor(0.06f, 0.08f, 0.14f, 0.97f)));
    Draw(); // no items: nothing placed, nothing fails
    S->Destroy();
    EXPECT_TRUE(S->ItemWidgets.empty());
    EXPECT_EQ(S->NextKey, 0);
}

} // namespace
