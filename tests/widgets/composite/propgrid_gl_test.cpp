// GLPropertyGrid: ids (a typed editor before its caption, never reset) and keys, the three
// layouts as tables, the label ratio clamped and stored back, the Tab ring over the placed
// editors, the style table by dynamic type (one editor of each type, colours read after
// styling), a null editor, ClearRows, rows cleared from an editor's own signal (probe editors
// that fail on any call once retired) and a grid used after Destroy.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "probe_toggle.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glpropertygrid.h"
#include "widgets/glspinbox.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using Texts = std::vector<std::string>;

// Each test gets a fresh fixture and its own grid, so automatic ids start at 33000 in each one and
// the exact ids expected below don't depend on which tests ran before.
class propgrid : public widgets_test::WidgetFixture
{
protected:
    // The grid is drawn once while still empty, so the rows in these tests are added to a grid
    // that has already been through a frame. Positions and styles of later rows need another Draw
    // before they are read.
    GLPropertyGrid* Make()
    {
        auto* G = Add<GLPropertyGrid>(1, 0.05, 0.05, 0.95, 0.95);
        Draw();
        return G;
    }
    // Top and bottom fractions of a row's caption and editor, which always agree.
    static void ExpectRow(const GLPropertyGrid& G, size_t i, double Top, double Bottom)
    {
        const GLPropertyGrid::Row& R = G.GetRows()[i];
        // The fractions come from dividing pixel heights by their total, so they are compared
        // within a tiny tolerance. The editor is then compared exactly with its caption, as both
        // should hold the very same number.
        EXPECT_NEAR(R.pLabel->SY1, Top, 1e-12) << "row " << i;
        EXPECT_NEAR(R.pLabel->SY2, Bottom, 1e-12) << "row " << i;
        EXPECT_EQ(R.pEditor->SY1, R.pLabel->SY1);
        EXPECT_EQ(R.pEditor->SY2, R.pLabel->SY2);
    }
};

TEST_F(propgrid, IdsKeysAndDress)
{
    GLPropertyGrid* G = Make();
    EXPECT_TRUE(G->ChildMap.empty());
    EXPECT_EQ(G->BorderWidth, 4.0);
    EXPECT_FALSE(G->bClipChildren);
    EXPECT_TRUE(widgets_test::SameColour(*G->pBackgroundColor, GLColor(0.05f, 0.08f, 0.14f, 0.97f)));
    GLLabel* Value = G->AddReadOnlyRow("Name", "Cube", 30);
    // The starting value 7.5 lies above the maximum 5.0, so the box must hold 5.0 afterwards. The
    // arguments run value, minimum, maximum, step, precision, row height.
    GLSpinBox* Spin = G->AddSpinBoxRow("Size", 7.5, 0.0, 5.0, 0.5, 1, 30);
    GLTextInput* Text = G->AddTextInputRow("Tag", "hero", 30);
    GLToggleButton* Toggle = G->AddToggleRow("Shown", true, "Yes", "No", 30);
    // The caller picks the id of a custom editor, and it uses up none of the grid's own. The grid
    // has handed out 33000 to 33007 for four rows, so this row's caption takes 33008.
    GLChildWindow* Own = G->AddCustomRow("Own", std::make_unique<GLButton>(77), 30);
    ASSERT_EQ(G->GetRows().size(), 5u);
    EXPECT_EQ(Value->ChildWindowID, 33000u);
    EXPECT_EQ(G->GetRows()[0].pLabel->ChildWindowID, 33001u);
    EXPECT_EQ(Spin->ChildWindowID, 33002u);
    EXPECT_EQ(Text->ChildWindowID, 33004u);
    EXPECT_EQ(Toggle->ChildWindowID, 33006u);
    EXPECT_EQ(Own->ChildWindowID, 77u);
    EXPECT_EQ(G->GetRows()[4].pLabel->ChildWindowID, 33008u);
    for (int k = 0; k < 5; ++k) {
        // A row's number gives its keys: the caption sits under 2k and the editor under 2k + 1.
        // Row 3, for example, has keys 6 and 7.
        EXPECT_EQ(G->GetChild(2 * k), G->GetRows()[size_t(k)].pLabel);
        EXPECT_EQ(G->GetChild(2 * k + 1), G->GetRows()[size_t(k)].pEditor);
    }
    // The values went in silently before Init and survived it.
    EXPECT_EQ(Value->sText, "Cube");
    EXPECT_EQ(G->GetRows()[1].pLabel->sText, "Size");
    EXPECT_EQ(Spin->Value, 5.0);
    EXPECT_EQ(Spin->Step, 0.5);
    EXPECT_EQ(Spin->Precision, 1);
    EXPECT_EQ(Text->Text, "hero");
    EXPECT_TRUE(Toggle->bChecked);
    EXPECT_EQ(Toggle->sText, "Yes");
    // The grid connects nothing: the owner connects to the editors it gets back.
    EXPECT_TRUE(Spin->SignalValueChanged.slots.empty());
    EXPECT_TRUE(Text->SignalTextChanged.slots.empty());
    EXPECT_TRUE(Text->SignalSubmitted.slots.empty());
    EXPECT_TRUE(Toggle->SignalToggled.slots.empty());
    // A null editor changes nothing: the next row takes the next keys and ids.
    EXPECT_EQ(G->AddCustomRow("None", nullptr, 30), nullptr);
    EXPECT_EQ(G->GetRows().size(), 5u);
    GLLabel* Next = G->AddReadOnlyRow("After", "x", 30);
    // Five rows hold keys 0 to 9, so the sixth row gets 10 for its caption and 11 for its editor.
    // Had the null editor used up a row, this key would be 13.
    EXPECT_EQ(G->GetChild(11), Next);
    EXPECT_EQ(Next->ChildWindowID, 33009u);
    // Cleared: keys restart, ids go on.
    G->ClearRows();
    EXPECT_TRUE(G->GetRows().empty());
    GLLabel* Fresh = G->AddReadOnlyRow("Again", "y", 30);
    EXPECT_EQ(G->GetChild(1), Fresh);
    // The "After" row took 33009 and 33010, so the counter stands at 33011 although the keys began
    // again at 0. Ids that go on keep a new child from sharing one with a child that was just
    // retired.
    EXPECT_EQ(Fresh->ChildWindowID, 33011u);
    EXPECT_EQ(G->GetChild(0)->ChildWindowID, 33012u);
    Draw();
    // Cleared children are retired first and released later, so the count is read only after a
    // Draw has given the grid its chance to let them go.
    EXPECT_EQ(G->RetiredChildCount(), 0u);
}

TEST_F(propgrid, OneColumnHeights)
{
    // Heights and Gap are pixels as the caller sets them; Want holds each row's top and bottom as
    // fractions of the grid's height.
    struct Case
    {
        std::vector<double> Heights;
        double Gap;
        std::vector<std::pair<double, double>> Want;
    };
    // The total is all row heights plus the gaps between them, and each edge is divided by it.
    // Heights 24 and 48 with gap 8 total 80: the first row ends at 24/80 = 0.3, the second starts
    // at 32/80 = 0.4 and ends at 1. A lone row is its own total, so it fills the grid whatever its
    // height.
    const Case Cases[] = {
        {{200}, 8, {{0.0, 1.0}}},                           // one row fills the grid
        {{10}, 8, {{0.0, 1.0}}},
        {{24, 48}, 8, {{0.0, 24.0 / 80}, {32.0 / 80, 1.0}}},
        {{0, 48}, 8, {{0.0, 24.0 / 80}, {32.0 / 80, 1.0}}}, // below 24 counts as 24
        {{24, 24}, -5, {{0.0, 0.5}, {0.5, 1.0}}},           // a negative gap counts as 0
        {{30, 30, 30}, 15, {{0.0, 30.0 / 120}, {45.0 / 120, 75.0 / 120}, {90.0 / 120, 1.0}}},
    };
    GLPropertyGrid* G = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Heights.size() << " rows, gap " << C.Gap);
        // One grid serves all the cases, so the rows of the case before must go first; otherwise
        // they would add to the total and shift every fraction.
        G->ClearRows();
        G->RowGapPx = C.Gap;
        for (double H : C.Heights)
            G->AddReadOnlyRow("a", "b", H);
        Draw();
        for (size_t i = 0; i < C.Want.size(); ++i)
            ExpectRow(*G, i, C.Want[i].first, C.Want[i].second);
    }
}

TEST_F(propgrid, LabelRatioAndColumns)
{
    GLPropertyGrid* G = Make();
    // Set is the ratio the owner asks for, Stored the one found in the same field after a Draw.
    // The three pairs cover the upper limit 0.55, the lower limit 0.18 and a value between them
    // that stays as it is.
    struct Ratio
    {
        double Set, Stored;
    };
    G->AddReadOnlyRow("a", "b", 30);
    for (const Ratio R : {Ratio{0.9, 0.55}, Ratio{0.05, 0.18}, Ratio{0.4, 0.4}}) {
        G->LabelWidthRatio = R.Set;
        Draw();
        // The clamped ratio is read only after Draw, since setting the plain field does nothing by
        // itself. The comparison is exact because a clamp yields the limit itself.
        EXPECT_EQ(G->LabelWidthRatio, R.Stored);
        const GLPropertyGrid::Row& Row = G->GetRows()[0];
        EXPECT_NEAR(Row.pLabel->SX1, 0.01, 1e-12);
        // The caption stops 0.005 before the ratio and the editor starts 0.01 after it. With a
        // stored ratio of 0.4 the caption ends at 0.395 and the editor begins at 0.41.
        EXPECT_NEAR(Row.pLabel->SX2, R.Stored - 0.005, 1e-12);
        EXPECT_NEAR(Row.pEditor->SX1, R.Stored + 0.01, 1e-12);
        EXPECT_NEAR(Row.pEditor->SX2, 0.99, 1e-12);
    }
    // Three rows in two grid columns (ColumnCount 5 acts as 2): lines of rows 0 and 1, then 2.
    G->ClearRows();
    G->LabelWidthRatio = 0.4;
    G->RowGapPx = 10;
    G->ColumnCount = 5;
    G->AddReadOnlyRow("a", "0", 30);
    G->AddReadOnlyRow("b", "1", 50);
    G->AddReadOnlyRow("c", "2", 40);
    Draw();
    // A line is as tall as its tallest row: 50 for rows 0 and 1, then the gap of 10, then 40 for
    // row 2, which makes 100. Row 0 asked for 30 but is stretched to the full 50 of its line.
    const double T = 50 + 10 + 40;
    ExpectRow(*G, 0, 0.0, 50 / T);
    ExpectRow(*G, 1, 0.0, 50 / T);
    ExpectRow(*G, 2, 60 / T, 1.0);
    EXPECT_NEAR(G->GetRows()[1].pLabel->SX1, 0.51, 1e-12);
    // Each grid column is half the width, and the label ratio applies within it. The second
    // column's editor starts at 0.5 + 0.5 * 0.4 + 0.01 = 0.71.
    EXPECT_NEAR(G->GetRows()[1].pEditor->SX1, 0.5 + 0.2 + 0.01, 1e-12);
    EXPECT_NEAR(G->GetRows()[1].pEditor->SX2, 0.99, 1e-12);
    EXPECT_NEAR(G->GetRows()[2].pLabel->SX1, 0.01, 1e-12);
    EXPECT_NEAR(G->GetRows()[2].pEditor->SX2, 0.49, 1e-12);
    // Independent columns: rows alternate, each column its own heights.
    G->bIndependentColumnHeights = true;
    G->AddReadOnlyRow("d", "3", 24);
    Draw();
    // Rows 0 and 2 stack on the left for a total of 80, rows 1 and 3 on the right for 84. Each
    // side divides by its own total, so row 2 starts at 40/80 while row 3 starts at 60/84, and
    // both end at 1.
    const double Left = 30 + 10 + 40, Right = 50 + 10 + 24;
    ExpectRow(*G, 0, 0.0, 30 / Left);
    ExpectRow(*G, 2, 40 / Left, 1.0);
    ExpectRow(*G, 1, 0.0, 50 / Right);
    ExpectRow(*G, 3, 60 / Right, 1.0);
    EXPECT_NEAR(G->GetRows()[3].pLabel->SX1, 0.51, 1e-12);
    EXPECT_NEAR(G->GetRows()[3].pLabel->SX2, 0.5 + 0.5 * 0.4 - 0.005, 1e-12);
    EXPECT_NEAR(G->GetRows()[3].pEditor->SX1, 0.5 + 0.5 * 0.4 + 0.01, 1e-12);
    EXPECT_NEAR(G->GetRows()[3].pEditor->SX2, 0.99, 1e-12);
    // One column ignores the flag.
    G->ColumnCount = 0;
    Draw();
    // A column count of 0 acts as 1, so all four rows stack again: 144 of heights plus three gaps
    // of 10 make 174. Row 1 starts after 30 + 10 = 40 and ends at 90.
    ExpectRow(*G, 1, 40.0 / (30 + 50 + 40 + 24 + 30), 90.0 / (30 + 50 + 40 + 24 + 30));
}

TEST_F(propgrid, TabRingIsTheEditorsInRowOrder)
{
    GLPropertyGrid* G = Make();
    GLTextInput* A = G->AddTextInputRow("a", "", 30);
    GLSpinBox* B = G->AddSpinBoxRow("b", 1, 0, 10, 1, 0, 30);
    GLToggleButton* C = G->AddToggleRow("c", false, "On", "Off", 30);
    // The ring is checked before any Draw, so adding a row must enter its editor at once. Captions
    // must stay out, or Tab would stop on them.
    EXPECT_EQ(G->TabFocusOrder, (std::vector<GLChildWindow*>{A, B, C}));
    Draw();
    A->bHasFocus = true;
    // Starting from A, the third Tab must wrap from C back to A; the fourth shows that the ring
    // goes on after wrapping.
    const std::vector<GLChildWindow*> Expected = {B, C, A, B};
    for (GLChildWindow* Want : Expected) {
        EXPECT_TRUE(G->DispatchGlobalKey(int(sdl_compat::SDLK_TAB), false, false, false));
        EXPECT_TRUE(Want->bHasFocus);
        for (const GLPropertyGrid::Row& R : G->GetRows())
            EXPECT_FALSE(R.pLabel->bHasFocus);
    }
    // The second argument is Shift. Focus is on B after the loop, so one step backwards lands on
    // A.
    EXPECT_TRUE(G->DispatchGlobalKey(int(sdl_compat::SDLK_TAB), true, false, false));
    EXPECT_TRUE(A->bHasFocus);
}

TEST_F(propgrid, StyleTableByType)
{
    GLPropertyGrid* G = Make();
    G->LabelFontPx = 15;
    G->EditorFontPx = 17;
    auto* L = G->AddReadOnlyRow("label", "v", 30);
    auto* S = G->AddSpinBoxRow("spin", 1, 0, 2, 1, 0, 30);
    auto* I = G->AddTextInputRow("input", "t", 30);
    // The grid returns a custom editor as a plain child window. The downcast holds because the
    // object passed in was created with exactly that type.
    auto* A = static_cast<GLTextArea*>(G->AddCustomRow("area", std::make_unique<GLTextArea>(90), 60));
    auto* D = static_cast<GLDropdown*>(G->AddCustomRow("dropdown", std::make_unique<GLDropdown>(91), 30));
    auto* T = G->AddToggleRow("toggle", true, "On", "Off", 30);
    auto* B = static_cast<GLButton*>(G->AddCustomRow("other", std::make_unique<GLButton>(92), 30));
    // The table below copies the colour pointers when it is built, so the styling must have
    // happened by then.
    Draw();
    // Only red, green and blue are listed, because the style leaves alpha to the widget.
    struct Want
    {
        const char* What;
        const GLColor* Colour;
        float R, G, B;
    };
    const Want Table[] = {
        {"label back", L->pBackgroundColor, 0.10f, 0.13f, 0.20f},
        {"label border", L->pBorderColor, 0.60f, 0.70f, 0.90f},
        {"label text", L->pTextColor, 0.97f, 0.98f, 1.0f},
        {"caption text", G->GetRows()[0].pLabel->pTextColor, 0.95f, 0.97f, 1.0f},
        {"spin back", S->pBackColor, 0.10f, 0.13f, 0.20f},
        {"spin border", S->pBorderColor, 0.60f, 0.70f, 0.90f},
        {"spin button", S->pButtonColor, 0.24f, 0.34f, 0.54f},
        {"spin button hover", S->pButtonHoverColor, 0.34f, 0.48f, 0.74f},
        {"spin text", S->pTextColor, 0.97f, 0.98f, 1.0f},
        {"spin button text", S->pButtonTextColor, 1.0f, 0.90f, 0.28f},
        {"input back", I->pBackColor, 0.10f, 0.13f, 0.20f},
        {"input border", I->pBorderColor, 0.60f, 0.70f, 0.90f},
        {"input text", I->pTextColor, 0.97f, 0.98f, 1.0f},
        {"input placeholder", I->pPlaceholderColor, 0.68f, 0.74f, 0.84f},
        {"area back", A->pBackColor, 0.10f, 0.13f, 0.20f},
        {"area border", A->pBorderColor, 0.60f, 0.70f, 0.90f},
        {"area text", A->pTextColor, 0.97f, 0.98f, 1.0f},
        {"area placeholder", A->pPlaceholderColor, 0.68f, 0.74f, 0.84f},
        {"dropdown header", D->pHeaderColor, 0.10f, 0.13f, 0.20f},
        {"dropdown header hover", D->pHeaderHoverColor, 0.18f, 0.28f, 0.34f},
        {"dropdown popup", D->pPopupColor, 0.07f, 0.10f, 0.15f},
        {"dropdown border", D->pBorderColor, 0.60f, 0.70f, 0.90f},
        {"dropdown text", D->pTextColor, 0.97f, 0.98f, 1.0f},
        {"dropdown row hover", D->pRowHoverColor, 0.18f, 0.32f, 0.28f},
        {"dropdown row selected", D->pRowSelectedColor, 0.14f, 0.42f, 0.24f},
        {"toggle text", T->pTextColor, 0.97f, 0.98f, 1.0f},
        {"toggle on", T->pButtonColorOn, 0.18f, 0.56f, 0.30f},
        {"toggle off", T->pButtonColorOff, 0.22f, 0.26f, 0.36f},
        {"toggle on hover", T->pButtonColorOnHover, 0.28f, 0.70f, 0.42f},
        {"toggle off hover", T->pButtonColorOffHover, 0.34f, 0.42f, 0.58f},
    };
    for (const Want& W : Table) {
        SCOPED_TRACE(W.What);
        // The pointer is asserted first, so a missing colour ends the test with its name instead
        // of crashing on the reads below.
        ASSERT_NE(W.Colour, nullptr);
        EXPECT_NEAR(W.Colour->R, W.R, 1e-6);
        EXPECT_NEAR(W.Colour->G, W.G, 1e-6);
        EXPECT_NEAR(W.Colour->B, W.B, 1e-6);
    }
    // Alphas stay the widgets' own (the text input's selection colour is not touched at all).
    EXPECT_NEAR(I->pSelectionColor->Alpha, 0.65f, 1e-6);
    struct Font
    {
        const char* What;
        int Got, Want;
    };
    // The caption follows LabelFontPx, 15, and the editors follow EditorFontPx, 17. The two sizes
    // differ so that a mix-up between them shows.
    const Font Fonts[] = {{"caption", G->GetRows()[0].pLabel->FontPx, 15}, {"label", L->FontPx, 17},
                          {"input", I->FontPx, 17},  {"area", A->FontPx, 17},
                          {"dropdown", D->FontPx, 17}, {"toggle", T->FontPx, 17}};
    for (const Font& F : Fonts)
        EXPECT_EQ(F.Got, F.Want) << F.What;
    for (double Width : {L->BorderWidth, S->BorderWidth, I->BorderWidth, A->BorderWidth, D->BorderWidth,
                         T->BorderWidth})
        EXPECT_EQ(Width, 4.0);
    EXPECT_EQ(I->PaddingPx, 10.0);
    EXPECT_EQ(A->PaddingPx, 10.0);
    EXPECT_TRUE(L->bHasBackground);
    EXPECT_FALSE(G->GetRows()[0].pLabel->bHasBackground);
    EXPECT_FALSE(L->bScaleFontWithControl);
    EXPECT_FALSE(D->bScaleFontWithControl);
    // A type outside the table keeps its own look.
    GLButton Plain(5);
    Plain.Init();
    EXPECT_TRUE(widgets_test::SameColour(*B->pButtonColor, *Plain.pButtonColor));
    EXPECT_EQ(B->BorderWidth, Plain.BorderWidth);
    EXPECT_EQ(B->FontPx, Plain.FontPx);
    Plain.Destroy();
}

TEST_F(propgrid, TextsThatAreNotUtf8DrawWithoutHarm)
{
    GLPropertyGrid* G = Make();
    G->ColumnCount = 2;
    // A hex escape in a C++ string runs on for as long as hex digits follow. The space before
    // "caption" ends it; without that space the c and the a would be read as part of the escape.
    G->AddReadOnlyRow("\xff\xfe caption", "value \xe2\x82", 30);
    G->AddTextInputRow("\xc3", "\x80\x80 cut \xf8", 30);
    // The toggle starts on, so its first text is the one displayed and the malformed bytes really
    // reach the drawing code.
    G->AddToggleRow("\xed\xa0\x80", true, "\xc0\xaf", "off", 30);
    Draw();
    // What the malformed bytes look like is left open: the test asks only that some text was drawn
    // and that all three rows are still there.
    EXPECT_FALSE(Rend.CallsNamed("drawTexturedQuads").empty());
    EXPECT_EQ(G->GetRows().size(), 3u);
}

TEST_F(propgrid, RowsClearedFromAnEditorsOwnSignal)
{
    GLPropertyGrid* G = Make();
    Texts Faults;
    int NextId = 500, Refreshes = 0;
    std::vector<widgets_test::ProbeToggle*> Editors;
    // The owner's "refresh the inspector on change": every toggle clears and rebuilds the rows.
    std::function<void()> Build = [&] {
        // The old pointers are dropped first, so that indexes 0 to 2 name the newest editors after
        // each rebuild.
        Editors.clear();
        for (int i = 0; i < 3; ++i) {
            // The key given to the probe must equal the one the grid assigns, 2i + 1 counted from
            // 0 after ClearRows. With any other key the probe would report every call as a fault,
            // even while it is a live row.
            auto Probe = std::make_unique<widgets_test::ProbeToggle>(NextId++, G, 2 * i + 1, &Faults);
            // The plain pointer is taken before the move, which leaves Probe empty.
            widgets_test::ProbeToggle* Raw = Probe.get();
            G->AddCustomRow("p" + std::to_string(i), std::move(Probe), 30);
            // The slot runs inside the clicked editor's own click handling, so ClearRows must keep
            // that editor alive until the call returns. The new rows are therefore added while the
            // old editor still exists.
            Raw->SignalToggled.connect([&](bool) {
                ++Refreshes;
                G->ClearRows();
                Build();
            });
            Editors.push_back(Raw);
        }
    };
    Build();
    Draw();
    widgets_test::ProbeToggle* Old = Editors[1];
    Click(*Old);
    EXPECT_EQ(Refreshes, 1);
    ASSERT_EQ(G->GetRows().size(), 3u);
    // Only the address of the old editor is compared; it may be gone by now, so nothing is read
    // through it.
    EXPECT_NE(G->GetRows()[1].pEditor, Old);
    // The first build used ids 500 to 502 and the rebuild 503 to 505, so the new middle editor has
    // 504. A second rebuild would have moved it to 507.
    EXPECT_EQ(G->GetRows()[1].pEditor->ChildWindowID, 504u);
    // Frames, keys, text and drawing: the retired editors get nothing more.
    for (int i = 0; i < 3; ++i)
        Frame(CentreX(*Editors[1]), CentreY(*Editors[1]), false);
    Editors[0]->bHasFocus = true;
    G->DispatchGlobalKey(int(sdl_compat::SDLK_TAB), false, false, false);
    G->DispatchTextInput("x");
    Draw();
    EXPECT_EQ(G->RetiredChildCount(), 0u);
    // The new editors work and refresh again.
    Click(*Editors[2]);
    EXPECT_EQ(Refreshes, 2);
    Draw();
    for (int i = 0; i < 3; ++i)
        Frame(0.0, 0.0, false);
    EXPECT_EQ(G->RetiredChildCount(), 0u);
    // The faults are read last, so that they cover both rebuilds and the frames, keys and drawing
    // after them. Printing the list names the call and the editor's id.
    EXPECT_TRUE(Faults.empty()) << testing::PrintToString(Faults);
}

// Destroy forgets the rows with the children, so a later add and render use only new rows.
TEST_F(propgrid, AddAndRenderAfterDestroy)
{
    GLPropertyGrid* G = Make();
    G->AddReadOnlyRow("a", "1", 30);
    G->AddSpinBoxRow("b", 1, 0, 2, 1, 0, 30);
    G->Destroy();
    EXPECT_TRUE(G->GetRows().empty());
    EXPECT_TRUE(G->ChildMap.empty());
    EXPECT_TRUE(G->TabFocusOrder.empty());
    GLLabel* Late = G->AddReadOnlyRow("c", "2", 30);
    ASSERT_EQ(G->GetRows().size(), 1u);
    EXPECT_EQ(G->GetRows()[0].pEditor, Late);
    // The two rows before Destroy used 33000 to 33003, so the id counter goes on through Destroy
    // just as it does through ClearRows.
    EXPECT_EQ(Late->ChildWindowID, 33004u);
    EXPECT_EQ(G->TabFocusOrder, (std::vector<GLChildWindow*>{Late}));
    // These corners are the grid's usual area in screen coordinates: 0.05 * 2 - 1 = -0.9, with y
    // pointing up. The grid is rendered directly at that place, and its one new row must then fill
    // it.
    DrawAt(*G, -0.9, 0.9, 0.9, -0.9);
    ExpectRow(*G, 0, 0.0, 1.0);
}

} // namespace
