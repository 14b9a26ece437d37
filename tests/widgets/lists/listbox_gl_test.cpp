// GLListBox: the edge cases as a table (double clicks on the replaced tick, the keyboard
// navigation target, clicks below the last row, the bottom edge), the wheel and the attached
// bar, drawing without a group of its own, saved indices (kept while the list is empty, read
// wide) and the navigation target of a list box deleted without Destroy.
#include <climits>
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
#include "ui/glpanel.h"
#include "widgets/gllistbox.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"

namespace {

namespace keys = sdl_compat;
using json = nlohmann::json;
using widgets_test::SameColour;
using Strings = std::vector<std::string>;
using lists_test::Numbered;

// The test clock, in milliseconds. Nothing advances it on its own: a test adds to it between two
// clicks, so the time between them is exact and does not depend on how fast the test runs.
std::uint64_t gTicks = 1000;
std::uint64_t Ticks()
{
    return gTicks;
}


// Both the tick source and the navigation target live outside the fixture's widgets, so each test
// installs or clears them itself.
class listbox : public lists_test::ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        gTicks = 1000;
        keys::SetTickSource(Ticks);
    }
    // The target is a static pointer. Left set, it would carry over into the next test and let a
    // list box there take keys without having the focus.
    void TearDown() override
    {
        keys::SetTickSource(nullptr);
        GLListBox::SetKeyboardNavigationTarget(nullptr);
        ListFixture::TearDown();
    }
    // A list box in the host window, signals logged, laid out by one frame.
    GLListBox* Make(const Strings& Items, int Key = 1)
    {
        // The signals are connected after SetItems, so Log starts with what the test itself
        // causes. The closing Draw matters too: RowH and RowY read the laid-out bounds.
        auto* L = Add<GLListBox>(Key, 0.1, 0.1, 0.5, 0.7);
        L->SetItems(Items);
        L->SignalSelectionChanged.connect([this](int I) { Log.push_back("sel " + std::to_string(I)); });
        L->SignalItemActivated.connect([this](int I) { Log.push_back("activate " + std::to_string(I)); });
        Draw();
        return L;
    }
    static double RowH(const GLListBox& L) { return (L.LY1 - L.LY2) / L.VisibleRows; }
    // The centre of a row counted from the top of the view, not of an item: the two agree only
    // while ScrollIndex is 0. Y grows upwards, so row 1 lies 1.5 row heights below LY1. Row may
    // lie past the last item, which is how the tests click into the empty part.
    static double RowY(const GLListBox& L, int Row) { return L.LY1 - (Row + 0.5) * RowH(L); }
};

using lists_test::EdgeCase;

TEST_F(listbox, EdgeCases)
{
    const std::vector<EdgeCase> Cases = {
        {"three items start without a selection; Down selects 0, Up selects 2", [this] {
             GLListBox* L = Make({"a", "b", "c"});
             // Set directly rather than by a click, which would also select a row and spoil the
             // start at -1.
             L->bHasFocus = true;
             EXPECT_EQ(L->SelectedIndex, -1);
             EXPECT_TRUE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
             EXPECT_EQ(L->SelectedIndex, 0);
             // Written to the field, past SetSelectedIndex, so this reset leaves no entry in the
             // log.
             L->SelectedIndex = -1;
             EXPECT_TRUE(L->HandleGlobalKey(keys::SDLK_UP, false, false, false));
             EXPECT_EQ(L->SelectedIndex, 2);
             // The key counts as handled even though the selection cannot move, and no second "sel
             // 2" is emitted.
             EXPECT_TRUE(L->HandleGlobalKey(keys::SDLK_DOWN, true, false, false)) << "Shift is ignored";
             EXPECT_EQ(L->SelectedIndex, 2) << "the last stays";
             EXPECT_EQ(TakeLog(), (Strings{"sel 0", "sel 2"}));
         }},
        {"the other keys are passed on", [this] {
             GLListBox* L = Make({"a", "b", "c"});
             L->bHasFocus = true;
             for (int Key : {keys::SDLK_RETURN, keys::SDLK_KP_ENTER, keys::SDLK_HOME, keys::SDLK_END,
                             keys::SDLK_PAGEUP, keys::SDLK_PAGEDOWN, keys::SDLK_LEFT, keys::SDLK_RIGHT})
                 EXPECT_FALSE(L->HandleGlobalKey(Key, false, false, false)) << Key;
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, true, false)) << "Control";
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, true)) << "Alt";
             L->bHasFocus = false;
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false)) << "no focus";
             // The focus comes back before the items go, so that the refusal below can only be due
             // to the empty list.
             L->bHasFocus = true;
             L->ClearItems();
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false)) << "empty";
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"SetSelectedIndex(-5) on a filled list selects 0 and emits it", [this] {
             GLListBox* L = Make({"a", "b"});
             // A negative index passed here is clamped to the first item; it does not clear the
             // selection. The second call finds 0 already selected and emits nothing, so the log
             // holds one entry.
             L->SetSelectedIndex(-5, true);
             EXPECT_EQ(L->SelectedIndex, 0);
             L->SetSelectedIndex(-5, true);
             EXPECT_EQ(TakeLog(), (Strings{"sel 0"}));
         }},
        {"ten items in eight rows: MaxScrollIndex 2, the selection kept in view, the bar's thumb", [this] {
             GLListBox* L = Make(Numbered(10));
             auto* Bar = Add<GLScrollBarV>(3, 0.52, 0.1, 0.56, 0.7);
             // Hidden before it is attached, so the check at the end covers attaching as well as
             // all the scrolling in between.
             Bar->bVisible = false;
             L->AttachScrollBar(Bar);
             EXPECT_EQ(L->MaxScrollIndex(), 2);
             EXPECT_DOUBLE_EQ(Bar->ThumbRatio, 0.8);
             EXPECT_DOUBLE_EQ(Bar->PageStep, 0.72);
             // Item 9 has to be in the last of eight rows, so the view starts at 9 - 8 + 1 = 2.
             // The bar's Value runs the other way from ScrollIndex: 1 at the top of the list, 0 at
             // the end.
             L->SetSelectedIndex(9, true);
             EXPECT_EQ(L->ScrollIndex, 2);
             EXPECT_DOUBLE_EQ(Bar->Value, 0.0);
             L->SetSelectedIndex(0, true);
             EXPECT_EQ(L->ScrollIndex, 0);
             EXPECT_DOUBLE_EQ(Bar->Value, 1.0);
             // With ScrollIndex 0 the rows show items 0 to 7, so item 5 needs no scrolling. The
             // false argument keeps the change out of the log.
             L->SetSelectedIndex(5, false);
             EXPECT_EQ(L->ScrollIndex, 0) << "already in view";
             EXPECT_FALSE(Bar->bVisible) << "the list box never shows the bar";
             EXPECT_EQ(TakeLog(), (Strings{"sel 9", "sel 0"}));
         }},
        {"three items in eight rows: three drawn; a click below them selects nothing, takes no focus",
         [this] {
             GLListBox* L = Make({"a", "b", "c"});
             L->bKeyboardNavigationEnabled = true;
             Draw();
             EXPECT_EQ(TextCalls(*L->pTextColor).size(), 3u);
             // Row 5 lies inside the box but past the last item, 2.
             ClickAt(CentreX(*L), RowY(*L, 5));
             EXPECT_EQ(L->SelectedIndex, -1);
             EXPECT_FALSE(L->bHasFocus);
             EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, L) << "still the navigation target";
             ClickAt(CentreX(*L), RowY(*L, 1));
             EXPECT_EQ(L->SelectedIndex, 1);
             EXPECT_TRUE(L->bHasFocus);
             EXPECT_EQ(TakeLog(), (Strings{"sel 1"}));
         }},
        {"two clicks 350 ms apart activate, 351 ms apart do not, on different rows do not", [this] {
             GLListBox* L = Make({"a", "b", "c"});
             const double X = CentreX(*L);
             // The clock over this case, counted from its first click: 0 selects, 350 activates,
             // 450 activates again because each click on a row starts a new interval, and 801 is
             // 351 after the last one and does nothing. The click at 811 is quick enough but on
             // another row, so it selects.
             ClickAt(X, RowY(*L, 1));
             gTicks += 350;
             ClickAt(X, RowY(*L, 1));
             EXPECT_EQ(TakeLog(), (Strings{"sel 1", "activate 1"}));
             gTicks += 100;
             ClickAt(X, RowY(*L, 1));
             EXPECT_EQ(TakeLog(), (Strings{"activate 1"})) << "a third quick click activates again";
             gTicks += 351;
             ClickAt(X, RowY(*L, 1));
             EXPECT_TRUE(TakeLog().empty());
             gTicks += 10;
             ClickAt(X, RowY(*L, 2));
             EXPECT_EQ(TakeLog(), (Strings{"sel 2"}));
             // A click below the rows between two on one row does not count as one of them.
             gTicks += 10;
             // This click hits no item and must leave the remembered row and time alone. The next
             // click is then 20 ms after the one on row 2 and completes the pair.
             ClickAt(X, RowY(*L, 6));
             gTicks += 10;
             ClickAt(X, RowY(*L, 2));
             EXPECT_EQ(TakeLog(), (Strings{"activate 2"}));
         }},
        {"SetItems with fewer items selects the new last silently", [this] {
             GLListBox* L = Make(Numbered(6));
             // Selected silently, so the empty log at the end speaks for SetItems alone: index 5
             // is clamped to 1, and to -1 once no items are left.
             L->SetSelectedIndex(5, false);
             L->SetItems({"a", "b"});
             EXPECT_EQ(L->SelectedIndex, 1);
             L->SetItems({});
             EXPECT_EQ(L->SelectedIndex, -1);
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"the navigation target takes Up and Down while another widget has the focus", [this] {
             GLListBox* L = Make({"a", "b", "c"});
             auto* Other = Add<GLTextInput>(2, 0.6, 0.1, 0.9, 0.2);
             Draw();
             ClickAt(CentreX(*Other), CentreY(*Other));
             ASSERT_TRUE(Other->bHasFocus);
             // The control check: with neither the focus nor the target role the key is refused,
             // so the acceptance below comes from being the target.
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
             GLListBox::SetKeyboardNavigationTarget(L);
             EXPECT_TRUE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
             EXPECT_TRUE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
             EXPECT_EQ(L->SelectedIndex, 1);
             auto* Second = Add<GLListBox>(4, 0.6, 0.3, 0.9, 0.6);
             GLListBox::SetKeyboardNavigationTarget(Second);
             EXPECT_FALSE(L->HandleGlobalKey(keys::SDLK_DOWN, false, false, false)) << "taken by another";
             // L is made the target again first, so that the null pointer after Destroy is the
             // work of Destroy.
             GLListBox::SetKeyboardNavigationTarget(L);
             L->Destroy();
             EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, nullptr);
             // L has already been destroyed, so its entry is taken straight out of the map. The
             // other two widgets are still live and go through Remove.
             Host->GLChildWindowMap.erase(1);
             Remove(2);
             Remove(4);
         }},
        {"a saved selected_index of 12 in a five-item list becomes 4", [this] {
             GLListBox* L = Make(Numbered(5));
             L->ApplyExtraState(json{{"selected_index", 12}});
             EXPECT_EQ(L->SelectedIndex, 4);
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"a point on the bottom edge hits no row", [this] {
             // Eight items fill all eight rows, so a result of -1 comes from the geometry and not
             // from a row without an item. Each row owns its top edge but not its bottom one: LY2
             // would be row 8, a hair above it is row 7.
             GLListBox* L = Make(Numbered(8));
             EXPECT_EQ(L->RowIndexFromMouse(CentreX(*L), L->LY2), -1);
             EXPECT_EQ(L->RowIndexFromMouse(CentreX(*L), L->LY2 + 1e-6), 7);
             EXPECT_EQ(L->RowIndexFromMouse(CentreX(*L), L->LY1), 0) << "the top edge is row 0";
             EXPECT_EQ(L->RowIndexFromMouse(L->LX2 + 1e-6, L->LY1 - 1e-3), -1);
         }},
    };
    for (const EdgeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Cleaning up before a case, not after it, also covers a case that a failed ASSERT left
        // early. A case may only add widgets under keys 1 to 4, or they stay in the host for the
        // next one. The log is cleared last, after the removals. The clock is not reset between
        // cases, so they must work with time differences.
        for (int Key : {1, 2, 3, 4})
            Remove(Key);
        GLListBox::SetKeyboardNavigationTarget(nullptr);
        Log.clear();
        Case.Run();
    }
}

TEST_F(listbox, WheelScrollsThroughClicksAndTheBarBothWays)
{
    // Twenty items in eight rows give a largest ScrollIndex of 12.
    GLListBox* L = Make(Numbered(20));
    auto* Bar = Add<GLScrollBarV>(3, 0.52, 0.1, 0.56, 0.7);
    L->AttachScrollBar(Bar);
    L->SetSelectedIndex(3, false);
    Wheel(CentreX(*L), CentreY(*L), false);
    EXPECT_EQ(L->ScrollIndex, 1);
    L->MouseWheelRows = 0;
    Wheel(CentreX(*L), CentreY(*L), false);
    EXPECT_EQ(L->ScrollIndex, 2) << "at least one row";
    // From 2, fifty rows down would be 52 and stops at 12; fifty rows up from there stops at 0.
    L->MouseWheelRows = 50;
    Wheel(CentreX(*L), CentreY(*L), false);
    EXPECT_EQ(L->ScrollIndex, 12) << "clamped";
    EXPECT_DOUBLE_EQ(Bar->Value, 0.0);
    Wheel(CentreX(*L), CentreY(*L), true);
    EXPECT_EQ(L->ScrollIndex, 0);
    EXPECT_EQ(L->SelectedIndex, 3) << "the wheel does not move the selection";

    // Dragging the thumb to the bottom scrolls to the end.
    Draw();
    double TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;
    // The thumb's bounds are read after the Draw above, when the list is back at the top, so the
    // press lands on the thumb where it now is.
    Bar->GetThumbBounds(TX1, TY1, TX2, TY2);
    const double TX = 0.5 * (TX1 + TX2);
    PressAt(TX, 0.5 * (TY1 + TY2));
    // The pointer is held below the bar's lower edge: the drag goes on outside the bar and stops
    // at the end of its range.
    Frame(TX, Bar->LY2 - 0.1, true);
    Frame(TX, Bar->LY2 - 0.1, true);
    EXPECT_EQ(L->ScrollIndex, 12);
    Frame(TX, Bar->LY2 - 0.1, false);
    // The selection was set silently, so an empty log shows that neither the wheel nor the drag
    // emits anything.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(listbox, DrawsRowsInTheCallersGroupWithTheTextRule)
{
    GLListBox* L = Make(Numbered(12));
    L->SetSelectedIndex(2, false);
    // Hover, scroll position and focus are set by hand, and Render is then called directly, so no
    // mouse input can change them before the drawing. With ScrollIndex 1 the rows show items 1 to
    // 8: selected item 2 is in row 1, hovered item 4 in row 3.
    L->HoverIndex = 4;
    L->ScrollIndex = 1;
    L->bHasFocus = true;
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    // Called straight inside the frame with no group opened around it. The shapes are expected at
    // depth 1; a group opened by the list box would put them at 2.
    L->Render(-0.5, 0.5, 0.5, -0.3, 0.0, 0.0);
    Rend.endFrame();
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // No group of its own: every shape lies in the caller's group (text opens its own).
    for (const char* Shape : {"drawRect", "drawPolyline"})
        for (const auto& Call : Rend.CallsNamed(Shape))
            EXPECT_EQ(Call.GroupDepth, 1) << Shape;
    // The box runs from 0.5 down to -0.3, so a row is 0.1 high. The selected row's top is at 0.4,
    // the hovered row's at 0.2.
    const double H = 0.8 / 8;
    const auto Selected = CallsIn("drawRect", *L->pRowSelectedColor);
    ASSERT_EQ(Selected.size(), 1u);
    EXPECT_FLOAT_EQ(Selected[0].Args[1], float(0.5 - 1 * H)) << "item 2 in row 1";
    const auto Hovered = CallsIn("drawRect", *L->pRowHoverColor);
    ASSERT_EQ(Hovered.size(), 1u);
    EXPECT_FLOAT_EQ(Hovered[0].Args[1], float(0.5 - 3 * H));
    EXPECT_EQ(TextCalls(*L->pTextSelectedColor).size(), 1u);
    // Eight rows are drawn, one of them in the selected colour. The hovered row keeps the normal
    // text colour, hence seven.
    EXPECT_EQ(TextCalls(*L->pTextColor).size(), 7u);
    const auto Border = CallsIn("drawPolyline", GLTheme::FocusBorderColor());
    ASSERT_EQ(Border.size(), 1u);
    std::string LastDraw;
    for (const std::string& N : Rend.Names())
        if (N.rfind("draw", 0) == 0)
            LastDraw = N;
    EXPECT_EQ(LastDraw, "drawPolyline") << "the border last";

    // Texts that are not UTF-8 draw like any other.
    L->SetItems({"\xFF\xFE", "\xC3", "ok\xE2\x82", std::string("nul\0in", 6)});
    DrawAt(*L, -0.5, 0.5, 0.5, -0.3);
    // Both colours are added up because a selection may survive SetItems, and its row is then
    // drawn in the other colour.
    EXPECT_EQ(TextCalls(*L->pTextColor).size() + TextCalls(*L->pTextSelectedColor).size(), 4u);

        // Text size: FontPx when set, else floor(sh x h x 0.5 x 0.62), within 8 .. 220.
    struct SizeCase
    {
        int FontPx;
        int Rows;
        int Want;
    } Sizes[] = {{0, 8, 15}, {0, 2, 62}, {0, 1, 124}, {0, 40, 8}, {14, 8, 14}, {400, 8, 220}, {3, 8, 8}};
    // For eight rows: 500 x 0.1 x 0.5 x 0.62 = 15.5, cut to 15. Forty rows give 3.1, raised to 8.
    // The limits hold for a set FontPx as well: 400 becomes 220 and 3 becomes 8.
    for (const SizeCase& C : Sizes) {
        L->FontPx = C.FontPx;
        L->VisibleRows = C.Rows;
        // 200 px tall on the 500 px screen.
        DrawAt(*L, -0.5, 0.5, 0.5, -0.3);
        EXPECT_EQ(L->TextPx(), C.Want) << C.FontPx << " px, " << C.Rows << " rows";
    }
}

// ---- Saved state ----------------------------------------------------------------------------


TEST_F(listbox, SavedIndicesWaitForItemsAndAreReadWide)
{
    using lists_test::Arrival;
    using lists_test::StateCase;
    // Both values are valid for the twenty items used below, where the largest ScrollIndex is 12,
    // so a restore that works returns them unchanged.
    const json Both = {{"selected_index", 15}, {"scroll_index", 9}};
    // The last two numbers are the expected selection and scroll position. 10^12 does not fit an
    // int: cut to 32 bits it would become -727379968 and lose the selection, so it has to be
    // limited while still wide. The largest unsigned value would likewise turn into -1 if read as
    // signed. Where only the selection is saved, item 19 is selected while the scroll position
    // stays 0: restoring does not scroll it into view.
    const std::vector<StateCase> Cases = {
        {"SetItems", Both, Arrival::SetItems, 15, 9},
        {"AddItem applies them clamped to one item", Both, Arrival::AddItem, 0, 0},
        {"SetModel", Both, Arrival::SetModel, 15, 9},
        {"a shared model filled elsewhere, at the next render", Both, Arrival::SharedModelThenRender, 15, 9},
        {"SetSelectedIndex first discards them", Both, Arrival::SetSelectedIndexFirst, 1, 0},
        {"10^12 selects the last item", json{{"selected_index", 1000000000000LL}, {"scroll_index", 1000000000000LL}},
         Arrival::SetItems, 19, 12},
        {"-10^12 is no selection", json{{"selected_index", -1000000000000LL}}, Arrival::SetItems, INT_MIN, 0},
        {"the largest unsigned", json{{"selected_index", std::numeric_limits<std::uint64_t>::max()}},
         Arrival::SetItems, 19, 0},
        {"10^12 on a filled list", json{{"selected_index", 1000000000000LL}}, Arrival::AlreadyThere, 19, 0},
        {"floats and other types are ignored", json{{"selected_index", 3.0}, {"scroll_index", "2"}}, Arrival::SetItems,
         -1, 0},
        {"not an object", json(7), Arrival::SetItems, -1, 0},
    };
    RunStateCases<GLListBox>(Cases, 20, [this](const Strings& Items) { return Make(Items); });

    // Saved again before the items came: what was restored, not -1 and 0.
    Remove(1);
    GLListBox* L = Make({});
    L->ApplyExtraState(Both);
    json Again;
    L->SerializeExtraState(Again);
    // The whole object is compared, so an extra key written by SerializeExtraState would fail here
    // too.
    EXPECT_EQ(Again, Both);
    EXPECT_EQ(L->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));
}

// ---- The navigation target outlives no list box ---------------------------------------------

TEST_F(listbox, DeletedThroughItsPanelWithoutDestroyIsNoLongerTheTarget)
{
    {
        GLPanel Panel(50);
        // On the heap because the panel takes ownership and deletes it.
        auto* L = new GLListBox(51);
        Panel.AddChild(1, L, false);
        L->SetItems({"a", "b"});
        GLListBox::SetKeyboardNavigationTarget(L);
        ASSERT_EQ(GLListBox::pKeyboardNavigationTarget, L);
        // The panel's destructor deletes the child; nobody calls Destroy.
    }
    EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, nullptr);

    // A list box allocated afterwards (perhaps where the old one lay) is not the target.
    auto Next = std::make_unique<GLListBox>(52);
    // The items matter: an empty list refuses Down anyway. This box has no focus either, so it
    // could only accept the key if the target still pointed at its address.
    Next->SetItems({"x", "y"});
    EXPECT_FALSE(Next->HandleGlobalKey(keys::SDLK_DOWN, false, false, false));
    EXPECT_EQ(Next->SelectedIndex, -1);

    // Deleting a list box that is not the target leaves the target alone.
    GLListBox::SetKeyboardNavigationTarget(Next.get());
    {
        // The destructor may clear the target only when it is the object being destroyed; clearing
        // it regardless would take the keys away from Next.
        GLListBox Other(53);
    }
    EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, Next.get());
    Next.reset();
    EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, nullptr);
}

} // namespace
