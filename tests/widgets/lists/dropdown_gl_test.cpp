// GLDropdown: the edge cases as a table, the key table, the wheel and the attached bar, the
// text size rule, one popup open at a time and Escape ahead of the window, a popup row clicked
// over a sibling through the host window, and saved indices (read wide and clamped; kept
// while the list is empty until items arrive).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lists_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/glscrollbarv.h"

namespace {

namespace keys = sdl_compat;
using json = nlohmann::json;
using widgets_test::SameColour;
using Strings = std::vector<std::string>;
using lists_test::Numbered;


// Tests build their dropdown with Make() and compare Log, which holds the signals in the order
// they came as "sel N", "open" and "close". TakeLog() also empties it, so a second call shows only
// what happened since the first.
class dropdown : public lists_test::ListFixture
{
protected:
    // A dropdown near the top of the host window, its signals logged.
    GLDropdown* Make(const Strings& Items, int Key = 1)
    {
        auto* D = Add<GLDropdown>(Key, 0.1, 0.05, 0.5, 0.12);
        // Filled before the signals are connected, so nothing the first fill might emit reaches
        // the log.
        D->SetItems(Items);
        D->SignalSelectionChanged.connect([this](int I) { Log.push_back("sel " + std::to_string(I)); });
        D->SignalExpandedChanged.connect([this](bool B) { Log.push_back(B ? "open" : "close"); });
        return D;
    }
    // Y grows upward, so LY1 is the top edge. The tests use the header's height as the row height,
    // which holds at text scale 1 but not once larger text makes the rows taller; PopupRowHeight()
    // gives the real value there.
    static double RowH(const GLDropdown& D) { return D.LY1 - D.LY2; }
    // Centre of a shown popup row.
    static void RowCentre(const GLDropdown& D, int Row, double& X, double& Y)
    {
        double PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;
        D.GetPopupRect(PX1, PY1, PX2, PY2);
        X = 0.5 * (PX1 + PX2);
        // Row counts shown rows from the top of the popup and is not an item index: with
        // ScrollIndex 1, row 2 is item 3.
        Y = PY1 - (Row + 0.5) * RowH(D);
    }
    // Tip minus base of the header arrow: negative points down.
    double ArrowDirection(const GLDropdown& D) const
    {
        // Points holds x, y pairs: index 1 is the first corner's y, on the base, and index 5 the
        // third corner's y, the tip. Anything but one triangle gives 0, which fails both the "less
        // than" and the "greater than" checks of the callers.
        const auto Tri = CallsIn("drawTriangles", *D.pArrowColor);
        if (Tri.size() != 1 || Tri[0].Points.size() != 6)
            return 0.0;
        return Tri[0].Points[5] - Tri[0].Points[1];
    }
};

// ---- Edge cases -----------------------------------------------------------------------------

using lists_test::EdgeCase;

// The loop at the end runs the cases in order on one fixture, so a case must leave no pointer
// button down and no widget under keys other than 1 and 3.
TEST_F(dropdown, EdgeCases)
{
    const std::vector<EdgeCase> Cases = {
        {"a non-empty list always has a selection; SetItems with an out-of-range one selects 0 silently",
         [this] {
             GLDropdown* D = Make({});
             D->AddItem("a");
             EXPECT_EQ(D->SelectedIndex, 0);
             D->SetItems(Numbered(8));
             D->SetSelectedIndex(7, false);
             // The old selection 7 does not exist among three items and falls back to 0. It is not
             // clamped to 2, as SetSelectedIndex() would do.
             D->SetItems(Numbered(3));
             EXPECT_EQ(D->SelectedIndex, 0);
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"an empty list reads (select item), takes no keys but Escape while open, and opens on one row saying so",
         [this] {
             GLDropdown* D = Make({});
             // Focus is given so that the keys refused below are refused because the list is
             // empty.
             D->bHasFocus = true;
             Draw();
             const auto Header = TextCalls(*D->pTextColor);
             ASSERT_EQ(Header.size(), 1u);
             // The same words drawn as an item's text give the same glyph quads.
             D->SetItems({"(select item)"});
             Draw();
             const auto Same = TextCalls(*D->pTextColor);
             ASSERT_EQ(Same.size(), 1u);
             EXPECT_EQ(Header[0].Quads.size(), Same[0].Quads.size());
             D->ClearItems();
             Draw();
             // The dropdown is still closed, so even Escape is passed on here; the end of the case
             // shows it taken while open.
             for (int Key : {keys::SDLK_RETURN, keys::SDLK_DOWN, keys::SDLK_HOME, keys::SDLK_ESCAPE})
                 EXPECT_FALSE(D->HandleGlobalKey(Key, false, false, false)) << Key;
             ClickAt(CentreX(*D), CentreY(*D));
             EXPECT_TRUE(D->bExpanded);
             EXPECT_EQ(TakeLog(), (Strings{"open"}));
             Draw();
             // One row of the empty text in the theme's dim text, not a missing or blank popup.
             EXPECT_EQ(CallsIn("drawRect", *D->pPopupColor).size(), 1u);
             // Half a row below the header is inside the popup and one and a half rows below is
             // not, so the popup is exactly one row high.
             EXPECT_TRUE(D->ContainsPoint(CentreX(*D), D->LY2 - 0.5 * RowH(*D)));
             EXPECT_FALSE(D->ContainsPoint(CentreX(*D), D->LY2 - 1.5 * RowH(*D)));
             // The empty row has a colour of its own, so this finds the row's text without the
             // header's.
             const auto Empty = TextCalls(GLTheme::OverlayDisabledTextColor());
             ASSERT_EQ(Empty.size(), 1u);
             D->EmptyText = "No aircraft";
             Draw();
             const auto Named = TextCalls(GLTheme::OverlayDisabledTextColor());
             ASSERT_EQ(Named.size(), 1u);
             EXPECT_GT(Named[0].Quads.size(), Empty[0].Quads.size()) << "\"No aircraft\" is longer than \"(none)\"";
             ClickAt(CentreX(*D), D->LY2 - 0.5 * RowH(*D));
             EXPECT_TRUE(D->bExpanded) << "the empty row is no item to pick";
             ClickAt(CentreX(*D), CentreY(*D));
             EXPECT_FALSE(D->bExpanded);
             // One "close" and no "sel": the click on the empty row emitted nothing.
             EXPECT_EQ(TakeLog(), (Strings{"close"}));
             // Escape closes it open, focused or not.
             D->SetExpanded(true, false);
             D->bHasFocus = false;
             // Escape closes an open popup even without the focus, unlike Return in the key table,
             // which needs it.
             EXPECT_TRUE(D->HandleGlobalKey(keys::SDLK_ESCAPE, false, false, false));
             EXPECT_FALSE(D->bExpanded);
         }},
        {"SetSelectedIndex(99) on three items selects 2 and emits it once", [this] {
             GLDropdown* D = Make({"a", "b", "c"});
             D->SetSelectedIndex(99, true);
             EXPECT_EQ(D->SelectedIndex, 2);
             // The second 99 clamps to 2 again, which is no change and emits nothing; -7 then
             // clamps to 0. Three calls therefore log two entries.
             D->SetSelectedIndex(99, true);
             D->SetSelectedIndex(-7, true);
             EXPECT_EQ(D->SelectedIndex, 0);
             EXPECT_EQ(TakeLog(), (Strings{"sel 2", "sel 0"}));
         }},
        {"a saved selected_index of 2.0 is ignored", [this] {
             GLDropdown* D = Make({"a", "b", "c"});
             // The number is whole but stored as a float, and only integers count. Had it been
             // read, the selection would be 2.
             D->ApplyExtraState(json{{"selected_index", 2.0}});
             EXPECT_EQ(D->SelectedIndex, 0);
         }},
        {"six of ten rows: MaxScrollIndex 4, Page Down to 4, the bar only while open", [this] {
             GLDropdown* D = Make(Numbered(10));
             auto* Bar = Add<GLScrollBarV>(3, 0.52, 0.12, 0.56, 0.6);
             D->AttachScrollBar(Bar);
             D->bHasFocus = true;
             // Ten items less six shown rows leave 4 scroll positions past the first. The thumb
             // covers 6 / 10 = 0.6 of the track, and the page step of 0.54 is nine tenths of that.
             EXPECT_EQ(D->MaxScrollIndex(), 4);
             EXPECT_FALSE(Bar->bVisible);
             EXPECT_DOUBLE_EQ(Bar->ThumbRatio, 0.6);
             EXPECT_DOUBLE_EQ(Bar->PageStep, 0.54);
             // Page Down opens the closed popup and scrolls in the same key press: 0 + 6 is cut to
             // 4. The selection stays where it was.
             EXPECT_TRUE(D->HandleGlobalKey(keys::SDLK_PAGEDOWN, false, false, false));
             EXPECT_EQ(D->ScrollIndex, 4);
             EXPECT_EQ(D->SelectedIndex, 0);
             EXPECT_TRUE(Bar->bVisible);
             // The bar's value runs against the scroll index: 1 at the top of the list, 0 at the
             // end.
             EXPECT_DOUBLE_EQ(Bar->Value, 0.0);
             D->SetExpanded(false, false);
             EXPECT_FALSE(Bar->bVisible);
         }},
        {"bPopupAbove: the popup ends at the header's top, a closed arrow points up", [this] {
             GLDropdown* D = Make({"a", "b", "c"});
             // Three rows of 0.07 need 0.21 of the window, which fits into the 0.6 above the
             // header. Without that room the popup could change sides and the arrow checks would
             // mean nothing.
             D->SY1 = 0.6, D->SY2 = 0.67; // with room above it in the window
             Draw();
             EXPECT_LT(ArrowDirection(*D), 0.0) << "closed below: down";
             D->SetExpanded(true, false);
             Draw();
             EXPECT_GT(ArrowDirection(*D), 0.0) << "open below: back up";
             D->SetExpanded(false, false);
             D->bPopupAbove = true;
             Draw();
             EXPECT_GT(ArrowDirection(*D), 0.0);
             double PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;
             D->GetPopupRect(PX1, PY1, PX2, PY2);
             // PY2 is the popup's lower edge and PY1 its upper one, so the popup stands directly
             // on the header.
             EXPECT_DOUBLE_EQ(PY2, D->LY1);
             EXPECT_NEAR(PY1 - PY2, 3 * RowH(*D), 1e-12);
             D->SetExpanded(true, false);
             Draw();
             EXPECT_LT(ArrowDirection(*D), 0.0);
         }},
        {"a press outside the open popup closes it and leaves the pointer event unmarked",
         [this] {
             GLDropdown* D = Make({"a", "b", "c"});
             Draw();
             D->SetExpanded(true, true);
             // Throws away the "open" just emitted, so the check below sees only what the press
             // caused.
             TakeLog();
             PressAt(0.6, -0.6);
             EXPECT_FALSE(D->bExpanded);
             // An unmarked event is still free for whatever lies under the pointer, so the press
             // that closes the popup can also act there.
             EXPECT_FALSE(PointerMarked());
             EXPECT_EQ(TakeLog(), (Strings{"close"}));
             // Lets the button go, so the next case does not start with it held down.
             Frame(0.6, -0.6, false);
         }},
        {"MaxVisibleItems and MouseWheelRows of 0 behave as 1", [this] {
             GLDropdown* D = Make(Numbered(4));
             D->MaxVisibleItems = 0;
             D->MouseWheelRows = 0;
             // The zeros are corrected in the fields themselves and not just treated as 1 when
             // read. One shown row of four items then gives a MaxScrollIndex of 3.
             D->ClampView();
             EXPECT_EQ(D->MaxVisibleItems, 1);
             EXPECT_EQ(D->MouseWheelRows, 1);
             EXPECT_EQ(D->MaxScrollIndex(), 3);
         }},
        {"item texts that are not UTF-8 draw", [this] {
             // Two bytes that cannot start a character, two sequences cut short, and a text with a
             // NUL inside. The last needs its length of 6 spelled out, or the string would end at
             // the NUL.
             GLDropdown* D = Make({"\xFF\xFE", "\xC3", "ok\xE2\x82", std::string("nul\0in", 6)});
             D->SetExpanded(true, false);
             Draw();
             EXPECT_EQ(TextCalls(*D->pTextColor).size(), 5u) << "the header and four rows";
         }},
    };
    for (const EdgeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Keys 1 and 3 are the ones the cases use for the dropdown and its bar. The log is cleared
        // after the removal, so nothing left by the case before reaches the next.
        Remove(1);
        Remove(3);
        Log.clear();
        Case.Run();
    }
}

// ---- Keys -----------------------------------------------------------------------------------

struct KeyCase
{
    const char* Name;
    // The state before the key: open or closed, selected item and first shown row. The fields
    // ending in After hold the same state once the key was handled.
    bool bOpen;
    int Selected, Scroll;
    int Key;
    bool bCtrl, bAlt, bFocus, bCloseOnSelect;
    // False means the key was not used and is passed on to others.
    bool Result;
    bool bOpenAfter;
    int SelectedAfter, ScrollAfter;
    Strings Signals;
    // Last and with a default, so that just the row that tests Shift has to name it.
    bool bShift = false;
};

TEST_F(dropdown, KeyTable)
{
    using namespace sdl_compat;
    // Ten items, six rows shown: MaxScrollIndex 4.
    const std::vector<KeyCase> Cases = {
        {"Return opens", false, 3, 0, SDLK_RETURN, false, false, true, true, true, true, 3, 0, {"open"}},
        {"keypad Enter opens", false, 3, 0, SDLK_KP_ENTER, false, false, true, true, true, true, 3, 0, {"open"}},
        {"Return closes", true, 3, 0, SDLK_RETURN, false, false, true, true, true, false, 3, 0, {"close"}},
        {"Return keeps it open without close-on-select", true, 3, 0, SDLK_RETURN, false, false, true, false, true, true,
         3, 0, {}},
        {"Escape closes", true, 3, 1, SDLK_ESCAPE, false, false, true, true, true, false, 3, 1, {"close"}},
        {"Escape on a closed one is passed on", false, 3, 1, SDLK_ESCAPE, false, false, true, true, false, false, 3, 1,
         {}},
        {"Home", true, 5, 3, SDLK_HOME, false, false, true, true, true, true, 0, 0, {"sel 0"}},
        {"End", false, 0, 0, SDLK_END, false, false, true, true, true, false, 9, 4, {"sel 9"}},
        {"Page Down opens and scrolls, clamped", false, 1, 0, SDLK_PAGEDOWN, false, false, true, true, true, true, 1, 4,
         {"open"}},
        {"Page Up scrolls up, clamped", true, 7, 4, SDLK_PAGEUP, false, false, true, true, true, true, 7, 0, {}},
        {"Down on a closed one only opens", false, 2, 0, SDLK_DOWN, false, false, true, true, true, true, 2, 0, {"open"}},
        {"Down selects the next and scrolls it into view", true, 5, 0, SDLK_DOWN, false, false, true, true, true, true, 6,
         1, {"sel 6"}},
        {"Down on the last stays", true, 9, 4, SDLK_DOWN, false, false, true, true, true, true, 9, 4, {}},
        {"Up on a closed one only opens", false, 2, 0, SDLK_UP, false, false, true, true, true, true, 2, 0, {"open"}},
        {"Up selects the previous and scrolls it into view", true, 3, 3, SDLK_UP, false, false, true, true, true, true,
         2, 2, {"sel 2"}},
        {"Up on the first stays", true, 0, 0, SDLK_UP, false, false, true, true, true, true, 0, 0, {}},
        {"Left is not used", true, 3, 0, SDLK_LEFT, false, false, true, true, false, true, 3, 0, {}},
        {"Right is not used", true, 3, 0, SDLK_RIGHT, false, false, true, true, false, true, 3, 0, {}},
        {"Shift is ignored", true, 3, 0, SDLK_DOWN, false, false, true, true, true, true, 4, 0, {"sel 4"}, true},
        {"Control passes the key on", true, 3, 0, SDLK_DOWN, true, false, true, true, false, true, 3, 0, {}},
        {"Alt passes the key on", true, 3, 0, SDLK_DOWN, false, true, true, true, false, true, 3, 0, {}},
        {"without the focus nothing", false, 3, 0, SDLK_RETURN, false, false, false, true, false, false, 3, 0, {}},
    };
    // Examples from the table: End selects 9 and scrolls to 10 - 6 = 4 without opening. Down from
    // 5 to 6 needs scroll 1, as six rows from 0 end at item 5. Up from 3 at scroll 3 goes to item
    // 2 and pulls the view to 2.
    for (const KeyCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Remove(1);
        GLDropdown* D = Make(Numbered(10));
        D->bHasFocus = C.bFocus;
        D->bCloseOnSelect = C.bCloseOnSelect;
        D->SetSelectedIndex(C.Selected, false);
        // Set after the selection, so the table's value stands even if selecting moved the view.
        // Opening brings the selected item into sight, so a new row should start with Selected
        // between Scroll and Scroll + 5, or the popup scrolls before the key is sent.
        D->ScrollIndex = C.Scroll;
        D->SetExpanded(C.bOpen, false);
        // Drops what the setup logged, leaving only the signals of the key.
        Log.clear();
        // The call takes Shift, Control, Alt, while the table names Control and Alt first and
        // Shift at its end.
        EXPECT_EQ(D->HandleGlobalKey(C.Key, C.bShift, C.bCtrl, C.bAlt), C.Result);
        EXPECT_EQ(D->bExpanded, C.bOpenAfter);
        EXPECT_EQ(D->SelectedIndex, C.SelectedAfter);
        EXPECT_EQ(D->ScrollIndex, C.ScrollAfter);
        EXPECT_EQ(TakeLog(), C.Signals);
    }
}

// ---- Wheel and scroll bar -------------------------------------------------------------------

TEST_F(dropdown, WheelScrollsOneStepPerTurnWhileOverOrOpen)
{
    GLDropdown* D = Make(Numbered(10));
    Draw();
    D->SetExpanded(true, false);
    double X = 0, Y = 0;
    RowCentre(*D, 2, X, Y);
    // False turns the wheel down the list, true turns it up.
    Wheel(X, Y, false);
    EXPECT_EQ(D->ScrollIndex, 1) << "the click and the frame see one turn: one row";
    EXPECT_TRUE(PointerMarked());
    D->MouseWheelRows = 3;
    Wheel(X, Y, false);
    // 1 + 3 = 4, which is also the last scroll position, so the next turn changes nothing.
    EXPECT_EQ(D->ScrollIndex, 4);
    Wheel(X, Y, false);
    EXPECT_EQ(D->ScrollIndex, 4) << "clamped";
    // The point is away from both the header and the popup; 4 - 3 = 1.
    Wheel(0.7, -0.7, true);
    EXPECT_EQ(D->ScrollIndex, 1) << "open: the wheel scrolls from anywhere";
    EXPECT_EQ(D->SelectedIndex, 0);

    D->SetExpanded(false, false);
    Wheel(0.7, -0.7, true);
    EXPECT_EQ(D->ScrollIndex, 1) << "closed and away: nothing";
    EXPECT_FALSE(PointerMarked());
    Wheel(CentreX(*D), CentreY(*D), true);
    // 1 - 3 is cut to 0.
    EXPECT_EQ(D->ScrollIndex, 0) << "closed over the header";
    // A wheel click sent on its own (not this frame's turn) scrolls an open popup.
    D->SetExpanded(true, false);
    // A frame without a wheel turn comes first, so the click that follows counts by itself: 0 + 3
    // = 3.
    Frame(X, Y, false);
    D->EventMouseClick(4, X, Y);
    EXPECT_EQ(D->ScrollIndex, 3);
    D->SetExpanded(false, false);
    // If it were handled, the index would move on to 4, so 3 shows that the click was dropped.
    D->EventMouseClick(4, X, Y);
    EXPECT_EQ(D->ScrollIndex, 3) << "closed: ignored";
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(dropdown, DraggingTheBarMovesScrollIndexAndScrollingMovesTheBar)
{
    GLDropdown* D = Make(Numbered(10));
    auto* Bar = Add<GLScrollBarV>(3, 0.52, 0.12, 0.56, 0.6);
    D->AttachScrollBar(Bar);
    D->bHasFocus = true;
    // Opened by key, which also shows the attached bar.
    ASSERT_TRUE(D->HandleGlobalKey(keys::SDLK_RETURN, false, false, false));
    Draw();
    ASSERT_TRUE(Bar->bVisible);
    EXPECT_DOUBLE_EQ(Bar->Value, 1.0);
    EXPECT_EQ(CallsIn("drawRect", *Bar->pTrackColor).size(), 2u) << "as a widget and again over the popup";

    double TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;
    // Read after the draw, because the thumb's place follows from the bar's laid-out bounds.
    Bar->GetThumbBounds(TX1, TY1, TX2, TY2);
    const double TX = 0.5 * (TX1 + TX2), TY = 0.5 * (TY1 + TY2);
    PressAt(TX, TY);
    EXPECT_TRUE(D->bExpanded) << "a press on the bar keeps the popup open";
    // Held for two frames at the same point, so the result does not depend on whether the bar or
    // the dropdown runs first within a frame.
    Frame(TX, Bar->LY2 - 0.05, true);
    Frame(TX, Bar->LY2 - 0.05, true);
    EXPECT_EQ(D->ScrollIndex, 4);
    Frame(TX, 0.5 * (Bar->LY1 + Bar->LY2), true);
    Frame(TX, 0.5 * (Bar->LY1 + Bar->LY2), true);
    const int Middle = D->ScrollIndex;
    // Only the range is checked: which of the inner positions the middle of the track gives
    // depends on where in the thumb the press fell and on rounding.
    EXPECT_GT(Middle, 0);
    EXPECT_LT(Middle, 4);
    Frame(TX, 0.5 * (Bar->LY1 + Bar->LY2), false);
    Draw();
    EXPECT_EQ(D->ScrollIndex, Middle) << "the release keeps the place";
    EXPECT_EQ(D->SelectedIndex, 0);
    EXPECT_TRUE(D->bExpanded);

    // The other direction: keys move the list and the bar follows, to 0 at the last item and back
    // to 1 at the first.
    ASSERT_TRUE(D->HandleGlobalKey(keys::SDLK_END, false, false, false));
    EXPECT_DOUBLE_EQ(Bar->Value, 0.0);
    ASSERT_TRUE(D->HandleGlobalKey(keys::SDLK_HOME, false, false, false));
    EXPECT_DOUBLE_EQ(Bar->Value, 1.0);
}

// ---- Text size ------------------------------------------------------------------------------

struct SizeCase
{
    // The inputs of the rule and the size it must give. FontPx of 0 means the size is taken from
    // the header's height alone.
    double HeaderPx;
    int FontPx;
    bool bScale;
    int FontSmallPx;
    double UIScale;
    int Want;
};

// With FontPx 0 the size is floor(0.72 x header). Otherwise it is FontPx times header / (1.2 x
// FontSmallPx), with that factor held between 0.5 and 4, or FontPx alone when scaling is off. The
// result is kept within 8 and 220, and the UI scale comes on top: 21 x 1.5 = 31.5 gives 32.
TEST_F(dropdown, TextSizeRule)
{
    const std::vector<SizeCase> Cases = {
        {30, 0, true, 16, 1.0, 21},   // floor(0.72 x 30)
        {5, 0, true, 16, 1.0, 8},     // 3 raised to the floor
        {400, 0, true, 16, 1.0, 220}, // 288 cut to the ceiling
        {30, 0, true, 16, 1.5, 32},   // 21 x 1.5
        {30, 14, true, 16, 1.0, 22},  // 30 / 19.2 = 1.5625 x 14
        {5, 14, true, 16, 1.0, 8},    // factor 0.5: 7, raised
        {200, 14, true, 16, 1.0, 56}, // factor capped at 4
        {200, 14, false, 16, 1.0, 14},
        {30, 14, true, 0, 1.0, 56},   // divisor at least 1
        {30, 10, false, 16, 2.0, 20},
    };
    // One dropdown serves the whole table, which works because each pass sets every input again.
    GLDropdown* D = Make({"a"});
    for (const SizeCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.HeaderPx << " px, FontPx " << C.FontPx << ", scale " << C.bScale
                                        << ", small " << C.FontSmallPx << ", UI " << C.UIScale);
        GLTheme::SetUIScale(C.UIScale);
        Rend.FontSmallPx = C.FontSmallPx;
        D->FontPx = C.FontPx;
        D->bScaleFontWithControl = C.bScale;
        // The screen is 2 high in NDC, so pixels are converted by 2 / Screen.Height: 30 px on a
        // screen 500 high are 0.12.
        const double H = 2.0 * C.HeaderPx / Screen.Height;
        // Drawn first, since the size depends on the height the header was drawn with.
        DrawAt(*D, -0.5, 0.5, 0.5, 0.5 - H);
        EXPECT_EQ(D->TextPx(), C.Want);
    }
    // The scale is static in GLTheme and would change the sizes in later tests.
    GLTheme::SetUIScale(1.0);
    Rend.FontSmallPx = 16;
}

// A label wider than the room left of the arrow ends in "..." before the arrow, which never
// covers a letter: also a label that would just reach under the arrow's left half. A label
// that fits shows whole.
// Opened near the bottom of its window the popup opens above, where its rows fit; where
// neither side holds them all it takes the side with more room and scrolls; it opens with
// the chosen entry in sight; at a large text scale every row is as tall as its text.
TEST_F(dropdown, PopupOpensWhereItFitsWithTheChosenEntryInSight)
{
    // Below the header 0.07 of the window is left, room for one row of the header's height. Six
    // rows need 0.42 and fit into the 0.86 above.
    GLDropdown* Low = Add<GLDropdown>(2, 0.1, 0.86, 0.5, 0.93);
    Low->SetItems(Numbered(40));
    Low->MaxVisibleItems = 6;
    Low->SetSelectedIndex(33, false);
    Draw();
    Low->SetExpanded(true, false);
    Draw();
    double PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;
    Low->GetPopupRect(PX1, PY1, PX2, PY2);
    EXPECT_NEAR(PY2, Low->LY1, 1e-9) << "above the header";
    EXPECT_GE(PY2, Host->Y2 - 1e-9);
    EXPECT_EQ(Low->ShownRowCount(), 6);
    EXPECT_GE(Low->SelectedIndex, Low->ScrollIndex);
    // With item 33 selected and six rows shown, ScrollIndex can be anything from 28 to 33.
    EXPECT_LT(Low->SelectedIndex, Low->ScrollIndex + 6) << "the chosen entry in sight";
    Low->SetExpanded(false, false);

    // Asked for more rows than the window holds on either side: the rows that fit, scrolled.
    Low->MaxVisibleItems = 40;
    Low->SetExpanded(true, false);
    Draw();
    Low->GetPopupRect(PX1, PY1, PX2, PY2);
    // Rows must stay below the title bar, so the usable top is lower than the window's own when
    // there is one.
    const double Top = Host->Y1 - (Host->bHasTitleBar ? Host->TitleBarHeight : 0.0);
    EXPECT_LE(PY1, Top + 1e-9);
    EXPECT_LT(Low->ShownRowCount(), 40);
    // Scrolling goes by the rows really shown. With the 40 asked for, 40 items would leave nothing
    // to scroll and the last ones could not be reached.
    EXPECT_GT(Low->MaxScrollIndex(), 0);
    EXPECT_LT(Low->SelectedIndex, Low->ScrollIndex + Low->ShownRowCount());
    Low->SetExpanded(false, false);

    for (const double Scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(Scale);
        // Set before opening, as the popup's row height and place depend on it.
        GLTheme::SetTextScale(Scale);
        Low->MaxVisibleItems = 3;
        Low->SetExpanded(true, false);
        Draw();
        const auto Lines = TextCalls(*Low->pTextColor);
        ASSERT_GE(Lines.size(), 2u);
        // The header's text and at least one row were drawn. The last text call belongs to the
        // popup, which is drawn over the rest.
        const auto& Q = Lines.back().Quads;
        ASSERT_FALSE(Q.empty());
        // The size drawn, from its cell's height; then the ink a tall and a deep glyph take.
        const int CellPx = int(std::lround(std::fabs(Q[0].Y1 - Q[0].Y2) * 0.5 * 500.0));
        // Finds the pixel size from the height of the drawn glyph cell: the smallest size whose
        // cell is at least that tall, within the 8 to 220 that text sizes are kept to.
        int Px = 8;
        while (Px < 220 && Text->GetCellHeight(Px) < CellPx)
            ++Px;
        int Top = 0, Bottom = 0;
        ASSERT_TRUE(Text->GetInkRows("|Ag", Px, Top, Bottom));
        // PopupRowHeight() is in NDC; half of it times 500 is the height in pixels. The small
        // addend absorbs rounding when both sides are equal.
        EXPECT_GE(Low->PopupRowHeight() * 0.5 * 500.0 + 1e-6, double(Bottom - Top)) << "a row as tall as its text";
        if (Scale > 1.5) {
            EXPECT_GT(Low->PopupRowHeight(), Low->LY1 - Low->LY2) << "the rows grew with the text";
        }
        // Closed so that the next scale opens the popup anew and works out its place again.
        Low->SetExpanded(false, false);
    }
    // The text scale is static too and must not reach the next test.
    GLTheme::SetTextScale(1.0);
}

TEST_F(dropdown, HeaderTextLongerThanTheHeaderEndsInDotsBeforeTheArrow)
{
    GLDropdown* D = Make({"Auto", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"});
    // Draws the header with the given item at a fixed rectangle, so the arrow and the room before
    // it stay the same for every label tried. Without text it returns an empty list, which the
    // size checks of the callers catch.
    const auto Header = [&](int Index) {
        D->SetSelectedIndex(Index, false);
        DrawAt(*D, -0.5, 0.5, -0.1, 0.44);
        const auto Calls = TextCalls(*D->pTextColor);
        return Calls.empty() ? std::vector<RendTexturedQuad>{} : Calls[0].Quads;
    };
    EXPECT_EQ(Header(0).size(), 4u);
    const auto Long = Header(1);
    const auto Tri = CallsIn("drawTriangles", *D->pArrowColor);
    ASSERT_EQ(Tri.size(), 1u);
    // Index 0 is the first corner's x, the arrow's left end; index 4 is the third corner's x, the
    // tip, which lies in its middle.
    const float ArrowLeft = Tri[0].Points[0], ArrowMiddle = Tri[0].Points[4];
    ASSERT_LT(ArrowLeft, ArrowMiddle);
    ASSERT_GE(Long.size(), 4u);
    // The label has 52 letters, so fewer quads means it was cut, dots included.
    EXPECT_LT(Long.size(), 52u);
    for (const RendTexturedQuad& Q : Long)
        EXPECT_LE(Q.X2, ArrowLeft + 1e-4);
    // The last three glyphs are the same dot.
    const std::size_t N = Long.size();
    // Equal U1 means the same place in the glyph atlas and so the same glyph. N is at least 4
    // here, so the indices stay in range.
    EXPECT_FLOAT_EQ(Long[N - 1].U1, Long[N - 2].U1);
    EXPECT_FLOAT_EQ(Long[N - 2].U1, Long[N - 3].U1);

    // As many letters as reach the arrow's middle: cut before the arrow, with its dots.
    D->SetItems({"Auto", std::string(80, 'n')});
    const auto Ns = Header(1);
    ASSERT_GE(Ns.size(), 2u);
    // The label is one repeated letter, so the distance between the first two quads is the advance
    // of each letter.
    const double CellW = Ns[1].X1 - Ns[0].X1;
    ASSERT_GT(CellW, 0.0);
    // This many letters end near the arrow's tip and so run past its left end. A rule that
    // measured to the tip would let them through uncut.
    const int ToMiddle = int((ArrowMiddle - Ns[0].X1) / CellW);
    D->SetItems({"Auto", std::string(size_t(ToMiddle), 'n')});
    const auto Near = Header(1);
    ASSERT_GE(Near.size(), 4u);
    EXPECT_LT(Near.size(), size_t(ToMiddle)) << "cut";
    for (const RendTexturedQuad& Q : Near)
        EXPECT_LE(Q.X2, ArrowLeft + 1e-4);
    EXPECT_FLOAT_EQ(Near[Near.size() - 1].U1, Near[Near.size() - 3].U1) << "ends in dots";

    // Short enough for the room before the arrow: whole.
    const int Room = int((ArrowLeft - Ns[0].X1) / CellW) - 2;
    ASSERT_GT(Room, 4);
    D->SetItems({"Auto", std::string(size_t(Room), 'n')});
    EXPECT_EQ(Header(1).size(), size_t(Room));
}

// ---- One popup at a time ---------------------------------------------------------------------

TEST_F(dropdown, OpeningOneClosesTheOtherAndEscapeReachesAnOpenOneFirst)
{
    GLDropdown* A = Make({"a1", "a2"}, 1);
    // Left empty, since a click and the program can open an empty dropdown too. It is moved to the
    // right so that neither popup covers the other's header.
    GLDropdown* B = Make({}, 2);
    B->SX1 = 0.55, B->SX2 = 0.95;
    Draw();
    // However a popup opens (a click on its header, a key, the program), the one open closes.
    struct Opening
    {
        const char* How;
        std::function<void(GLDropdown&)> Open;
    };
    const Opening Ways[] = {
        {"a click", [this](GLDropdown& D) { ClickAt(CentreX(D), CentreY(D)); }},
        {"Down on the focused one",
         [](GLDropdown& D) {
             D.bHasFocus = true;
             // An empty list takes no keys but Escape, so Down needs an item to open it.
             D.SetItems({"item"});
             EXPECT_TRUE(D.HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
             // Taken back so that the next way of opening starts without the focus.
             D.bHasFocus = false;
         }},
        {"the program", [](GLDropdown& D) { D.SetExpanded(true, true); }},
    };
    for (const Opening& Way : Ways) {
        SCOPED_TRACE(Way.How);
        // From the second pass on B is still open, and this closes it again. The log is cleared
        // afterwards, so that closing is not counted.
        A->SetExpanded(true, false);
        B->ClearItems();
        Log.clear();
        // Clears earlier damage, so what is found below comes from the opening itself.
        Rend.ConsumeDamage();
        Way.Open(*B);
        EXPECT_TRUE(B->bExpanded);
        EXPECT_FALSE(A->bExpanded);
        // A closes before B opens, and A's closing is signalled although A had been opened
        // silently.
        EXPECT_EQ(TakeLog(), (Strings{"close", "open"}));
        EXPECT_TRUE(Rend.HasDamage()) << "the change is drawn without waiting for the pointer";
    }

    // Escape goes to the open popup ahead of the window's own keys, and only while it is open.
    EXPECT_TRUE(Host->WantsPriorityGlobalKey(keys::SDLK_ESCAPE, false, false, false));
    // Only plain Escape goes ahead of the window: not Return, and not Escape with a modifier held.
    EXPECT_FALSE(Host->WantsPriorityGlobalKey(keys::SDLK_RETURN, false, false, false));
    EXPECT_FALSE(Host->WantsPriorityGlobalKey(keys::SDLK_ESCAPE, false, true, false));
    EXPECT_TRUE(Host->DispatchPriorityGlobalKey(keys::SDLK_ESCAPE, false, false, false));
    EXPECT_FALSE(A->bExpanded);
    EXPECT_FALSE(B->bExpanded);
    // A single "close", from B, as A had been closed when B opened.
    EXPECT_EQ(TakeLog(), (Strings{"close"}));
    EXPECT_FALSE(Host->WantsPriorityGlobalKey(keys::SDLK_ESCAPE, false, false, false));

    // A removed dropdown that was open leaves nothing to close behind.
    B->SetExpanded(true, false);
    // Removed while open: whatever remembers the open popup has to forget it, or opening A would
    // reach for a widget that is gone.
    Remove(2);
    A->SetExpanded(true, true);
    EXPECT_TRUE(A->bExpanded);
}

// ---- Through the host window ----------------------------------------------------------------

TEST_F(dropdown, PopupRowOverASiblingIsClickedThroughTheHostWindow)
{
    GLDropdown* D = Make({"North", "East", "South", "West", "Up"});
    // The popup starts at 0.12 of the window and has five rows of 0.07, so it ends at 0.47. The
    // centre of row 3 is at 0.12 + 3.5 x 0.07 = 0.365, well inside the sibling's 0.14 to 0.5.
    auto* Sibling = Add<GLButton>(2, 0.1, 0.14, 0.5, 0.5);
    int SiblingClicks = 0;
    Sibling->SignalButtonClick.connect([&] { ++SiblingClicks; });
    Draw();
    ClickAt(CentreX(*D), CentreY(*D));
    ASSERT_TRUE(D->bExpanded);
    EXPECT_EQ(TakeLog(), (Strings{"open"}));

    double X = 0, Y = 0;
    RowCentre(*D, 3, X, Y);
    ASSERT_TRUE(Sibling->ContainsPoint(X, Y)) << "the row lies over the sibling";
    // The pointer moves there without a press first, since HoverIndex follows the pointer and the
    // next draw has to show it.
    Frame(X, Y, false);
    EXPECT_EQ(D->HoverIndex, 3);
    Draw();
    // The popup is drawn after (over) the sibling, with the hovered row.
    const auto Names = Rend.Calls();
    int SiblingAt = -1, PopupAt = -1;
    // Takes the first rectangle in the sibling's colour and the last in the popup's. A later index
    // in the call list is drawn later and so lies on top.
    for (size_t I = 0; I < Names.size(); ++I) {
        if (Names[I].Name == "drawRect" && SameColour(Names[I].Color, *Sibling->pButtonColor) && SiblingAt < 0)
            SiblingAt = int(I);
        if (Names[I].Name == "drawRect" && SameColour(Names[I].Color, *D->pPopupColor))
            PopupAt = int(I);
    }
    ASSERT_GE(SiblingAt, 0);
    EXPECT_GT(PopupAt, SiblingAt);
    // Row 3 is hovered while row 0 is still the selected one, so both colours appear once.
    EXPECT_EQ(CallsIn("drawRect", *D->pRowHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *D->pRowSelectedColor).size(), 1u);

    Frame(X, Y, true);
    // The press is marked as used, which keeps it from the sibling underneath.
    EXPECT_TRUE(PointerMarked());
    Frame(X, Y, false);
    EXPECT_EQ(D->SelectedIndex, 3);
    EXPECT_FALSE(D->bExpanded);
    // The selection is signalled before the closing, so a listener to the closing finds the new
    // index in place.
    EXPECT_EQ(TakeLog(), (Strings{"sel 3", "close"}));
    EXPECT_EQ(SiblingClicks, 0);
    EXPECT_TRUE(D->bHasFocus) << "the row click gives the dropdown the focus";

    // Closed again, the same point belongs to the sibling.
    ClickAt(X, Y);
    EXPECT_EQ(SiblingClicks, 1);
    EXPECT_FALSE(D->bExpanded);
    EXPECT_TRUE(TakeLog().empty());
}

// ---- Saved state ----------------------------------------------------------------------------


TEST_F(dropdown, SavedIndicesWaitForItemsAndAreReadWide)
{
    using lists_test::Arrival;
    using lists_test::StateCase;
    // Both values are valid for ten items: 7 lies within the rows 3 to 8 shown from scroll 3, so
    // they come back unchanged once the items arrive.
    const json Both = {{"selected_index", 7}, {"scroll_index", 3}};
    // The wide values show that clamping comes before narrowing. Cut to 32 bits, 10^12 becomes
    // -727379968 and would select item 0 instead of 9; the largest unsigned read as signed is -1
    // and would do the same. Scroll values clamp to 10 - 6 = 4, and a restored selection alone
    // leaves the scroll at 0.
    const std::vector<StateCase> Cases = {
        {"SetItems", Both, Arrival::SetItems, 7, 3},
        {"AddItem applies them clamped to one item", Both, Arrival::AddItem, 0, 0},
        {"SetModel", Both, Arrival::SetModel, 7, 3},
        {"a shared model filled elsewhere, at the next render", Both, Arrival::SharedModelThenRender, 7, 3},
        {"SetSelectedIndex first discards them", Both, Arrival::SetSelectedIndexFirst, 1, 0},
        {"only the scroll index saved", json{{"scroll_index", 2}}, Arrival::SetItems, 0, 2},
        {"10^12 selects the last item", json{{"selected_index", 1000000000000LL}, {"scroll_index", 1000000000000LL}},
         Arrival::SetItems, 9, 4},
        {"-10^12 selects the first", json{{"selected_index", -1000000000000LL}}, Arrival::SetItems, 0, 0},
        {"the largest unsigned", json{{"selected_index", std::numeric_limits<std::uint64_t>::max()}},
         Arrival::SetItems, 9, 0},
        {"10^12 on a filled list", json{{"selected_index", 1000000000000LL}}, Arrival::AlreadyThere, 9, 0},
        {"floats, strings, booleans and null are ignored",
         json{{"selected_index", 7.0}, {"scroll_index", "3"}}, Arrival::SetItems, 0, 0},
        {"more wrong types", json{{"selected_index", true}, {"scroll_index", nullptr}}, Arrival::SetItems, 0, 0},
        {"not an object", json::array({7, 3}), Arrival::SetItems, 0, 0},
    };
    // Ten items per case; the callback lets the shared runner build its dropdown through Make().
    RunStateCases<GLDropdown>(Cases, 10, [this](const Strings& Items) { return Make(Items); });
}

TEST_F(dropdown, StateRoundTripAndPendingValuesAreSavedAgain)
{
    GLDropdown* D = Make(Numbered(10));
    D->SetSelectedIndex(8, false);
    // Six rows from 3 end at item 8, so the selection is in view and both values can be restored
    // together.
    D->ScrollIndex = 3;
    EXPECT_EQ(D->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));
    json Saved;
    D->SerializeExtraState(Saved);
    EXPECT_EQ(Saved, (json{{"selected_index", 8}, {"scroll_index", 3}}));

    // Restored before the items, then saved again before they came: nothing is lost.
    Remove(1);
    GLDropdown* E = Make({});
    // With no items the values cannot be applied yet. They are kept as they came and not clamped
    // to 0, so saving now writes 8 and 3 again.
    E->ApplyExtraState(Saved);
    json Again;
    E->SerializeExtraState(Again);
    EXPECT_EQ(Again, Saved);

    // Turned off, the dropdown reports no state to keep, so its index is not written.
    E->bPersistSelectionState = false;
    EXPECT_EQ(E->GetStatePersistenceFlags(), 0u);
    EXPECT_FALSE(E->ShouldSerializeState());
}

} // namespace
