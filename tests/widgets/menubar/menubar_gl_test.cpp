// GLMenuBar: loading the menu description (both shapes, every error, identifier defaults,
// the nesting cap), labels and mnemonics, the key table, scripted pointer frames through the
// host window, and drawing read from the recording renderer with the real text renderer.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glmenubar.h"

namespace {

using widgets_test::RendCall;
namespace keys = sdl_compat;
using Path = std::vector<int>;

// File: New, Open, separator, Recent (a.txt, b), Exit (disabled). Edit: only disabled
// entries and a separator, plus a disabled entry with a submenu. View: no entries.
const char* const kMenus = R"({"menus": [
  {"label": "&File", "entries": [
    {"label": "&New", "id": "file.new"},
    {"label": "&Open"},
    {"label": "", "separator": true},
    {"label": "Recent", "entries": [{"label": "a.txt"}, {"label": "b.txt", "id": "b"}]},
    {"label": "E&xit", "enabled": false}
  ]},
  {"label": "&Edit", "entries": [
    {"label": "Undo", "enabled": false},
    {"label": "", "separator": true},
    {"label": "More", "enabled": false, "entries": [{"label": "Deep"}]}
  ]},
  {"label": "&View"},
  {"label": "&Help && Info", "entries": [{"label": "About"}]}
], "version": 3})";

// N levels of menus, each holding the next; the deepest has no entries.
std::string Nested(int Levels)
{
    std::string Text;
    for (int i = 0; i < Levels; ++i)
        Text += i + 1 < Levels ? R"([{"label":"m","entries":)" : R"([{"label":"m"}])";
    for (int i = 0; i + 1 < Levels; ++i)
        Text += "}]";
    return Text;
}

class menubar : public widgets_test::WidgetFixture
{
protected:
    GLMenuBar* MakeBar(const std::string& Json = kMenus)
    {
        GLMenuBar* Bar = Add<GLMenuBar>(1, 0.0, 0.0, 1.0, 0.1);
        std::string Error;
        EXPECT_TRUE(Bar->SetEntriesFromJSON(Json, &Error)) << Error;
        Bar->SignalMenuItemClick.connect([this, Bar](const std::string& Menu, const std::string& Id) {
            Clicks.push_back({Menu, Id});
            OpenAtEmit.push_back(Bar->IsMenuOpen());
        });
        // Apart from the bar's labels, so that text calls tell them apart.
        *Bar->pPopupTextColor = GLColor(0.9f, 0.9f, 0.6f, 1.0f);
        Draw();
        return Bar;
    }

    bool Key(GLMenuBar* Bar, int Sym, bool bAlt = false, bool bShift = false, bool bControl = false)
    {
        return Bar->HandleGlobalKey(Sym, bShift, bControl, bAlt);
    }

    // Centre of top item i.
    static double TopX(const GLMenuBar* Bar, int i) { return 0.5 * (Bar->TopItemX[i] + Bar->TopItemX[i + 1]); }
    static double BarY(const GLMenuBar* Bar) { return 0.5 * (Bar->LY1 + Bar->LY2); }
    // Height of a row and width of a popup in NDC (1000 x 500 screen).
    static double RowH(const GLMenuBar* Bar) { return Bar->RowHeightPx * 2.0 / 500.0; }
    static double PopupW(const GLMenuBar* Bar) { return Bar->PopupWidthPx * 2.0 / 1000.0; }
    // Centre of row j of the popup at depth d whose top lies Rows rows below depth 1's top.
    static double RowX(const GLMenuBar* Bar, int d)
    {
        const int Top = Bar->ActivePath.empty() ? 0 : Bar->ActivePath[0];
        return Bar->TopItemX[size_t(Top)] + (d - 0.5) * PopupW(Bar);
    }
    // The host lays widgets out again before pointer tests and writes the top into LY1 then.
    static double Bottom(const GLMenuBar* Bar) { return std::min(Bar->LY1, Bar->LY2); }
    static double RowY(const GLMenuBar* Bar, double Rows) { return Bottom(Bar) - 0.002 - (Rows + 0.5) * RowH(Bar); }

    void Press(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
    }

    std::vector<std::pair<std::string, std::string>> Clicks;
    std::vector<bool> OpenAtEmit;
};

// ---- Loading -------------------------------------------------------------------------------

TEST_F(menubar, LoadingShapesAndErrors)
{
    struct Case { const char* Json; size_t Menus; const char* Error; };
    const Case Cases[] = {
        {"[]", 0, nullptr},
        {R"([{"label":"A"},{"label":"B"}])", 2, nullptr},
        {R"({"menus":[{"label":"A"}],"theme":"dark"})", 1, nullptr},
        {R"({"menus":[]})", 0, nullptr},
        {R"({"menus":3})", 0, "menus must be array"},
        {R"({"menus":{"label":"A"}})", 0, "menus must be array"},
        {R"("File")", 0, "expected array or object with 'menus'"},
        {"42", 0, "expected array or object with 'menus'"},
        {"null", 0, "expected array or object with 'menus'"},
        {R"({"menu":[]})", 0, "expected array or object with 'menus'"},
        {R"([{"label":"A"},3])", 0, "menu item must be object"},
        {R"([{"label":"A","entries":["x"]}])", 0, "menu item must be object"},
        {R"([{"id":"a"}])", 0, "menu item missing string label"},
        {R"([{"label":7}])", 0, "menu item missing string label"},
        {R"([{"label":"A","entries":[{"separator":true}]}])", 0, "menu item missing string label"},
        {R"([{"label":"A","entries":[{"label":"","separator":true}]}])", 1, nullptr},
        {R"([{"label":"A","entries":{}}])", 0, "entries must be array"},
        {R"([{"label":"A","entries":[{"label":"B","entries":"C"}]}])", 0, "entries must be array"},
        {R"([{"label":"A","entries":null}])", 0, "entries must be array"},
    };
    GLMenuBar* Bar = Add<GLMenuBar>(1, 0.0, 0.0, 1.0, 0.1);
    for (const Case& C : Cases) {
        // A good load first: a failing one must leave no menus and a closed menu behind.
        ASSERT_TRUE(Bar->SetEntriesFromJSON(R"([{"label":"Old","entries":[{"label":"x"}]}])", nullptr));
        ASSERT_TRUE(Key(Bar, keys::SDLK_LALT));
        std::string Error = "untouched";
        EXPECT_EQ(Bar->SetEntriesFromJSON(C.Json, &Error), C.Error == nullptr) << C.Json;
        EXPECT_EQ(Error, C.Error ? C.Error : "untouched") << C.Json;
        EXPECT_EQ(Bar->Menus.size(), C.Menus) << C.Json;
        EXPECT_FALSE(Bar->IsMenuOpen()) << C.Json;
        EXPECT_TRUE(Bar->ActivePath.empty() && Bar->HoverPath.empty()) << C.Json;
    }
    // A null error pointer is allowed on failure too.
    EXPECT_FALSE(Bar->SetEntriesFromJSON("[3]", nullptr));
}

TEST_F(menubar, SyntaxErrorsCarryTheLibraryText)
{
    GLMenuBar* Bar = Add<GLMenuBar>(1, 0.0, 0.0, 1.0, 0.1);
    for (const char* Json : {"", "[", R"([{"label":"A"},])", "[/* comment */]", "[1] x", "\xff"}) {
        std::string Error;
        ASSERT_TRUE(Bar->SetEntriesFromJSON(R"([{"label":"Old"}])", nullptr));
        EXPECT_FALSE(Bar->SetEntriesFromJSON(Json, &Error)) << Json;
        EXPECT_EQ(Error.rfind("[json.exception.parse_error", 0), 0u) << Json << ": " << Error;
        EXPECT_TRUE(Bar->Menus.empty()) << Json;
    }
}

TEST_F(menubar, IdentifierDefaultsAndFlags)
{
    GLMenuBar* Bar = Add<GLMenuBar>(1, 0.0, 0.0, 1.0, 0.1);
    ASSERT_TRUE(Bar->SetEntriesFromJSON(R"([
        {"label":"&File","entries":[
            {"label":"&Open"},
            {"label":"Save","id":"file.save"},
            {"label":"Close","id":5,"enabled":"no","separator":1},
            {"label":"Quit","enabled":false},
            {"label":"","separator":true}]},
        {"label":"&Edit","id":"edit","enabled":false,"separator":true}])",
                                        nullptr));
    ASSERT_EQ(Bar->Menus.size(), 2u);
    const GLMenuItem& File = Bar->Menus[0];
    EXPECT_EQ(File.ID, "");
    ASSERT_EQ(File.Entries.size(), 5u);
    EXPECT_EQ(File.Entries[0].ID, "&Open");
    EXPECT_EQ(File.Entries[1].ID, "file.save");
    // Values of another type are ignored.
    EXPECT_EQ(File.Entries[2].ID, "Close");
    EXPECT_TRUE(File.Entries[2].bEnabled);
    EXPECT_FALSE(File.Entries[2].bSeparator);
    EXPECT_FALSE(File.Entries[3].bEnabled);
    EXPECT_TRUE(File.Entries[4].bSeparator);
    // A top-level menu keeps what it names, and still opens and is matched alike.
    const GLMenuItem& Edit = Bar->Menus[1];
    EXPECT_EQ(Edit.ID, "edit");
    EXPECT_FALSE(Edit.bEnabled);
    EXPECT_TRUE(Key(Bar, 'e', true));
    EXPECT_EQ(Bar->ActivePath, (Path{1, 0}));
}

TEST_F(menubar, NestingIsCappedAt32Levels)
{
    GLMenuBar* Bar = Add<GLMenuBar>(1, 0.0, 0.0, 1.0, 0.1);
    std::string Error;
    ASSERT_TRUE(Bar->SetEntriesFromJSON(Nested(32), &Error)) << Error;
    // Walk down: the deepest item is 31 entries below its top-level menu.
    Path Deepest(32, 0);
    ASSERT_NE(Bar->GetItemByPath(Deepest), nullptr);
    EXPECT_TRUE(Bar->GetItemByPath(Deepest)->Entries.empty());

    for (int Levels : {33, 40, 100000}) {
        ASSERT_TRUE(Bar->SetEntriesFromJSON("[{\"label\":\"Old\"}]", nullptr));
        Error.clear();
        EXPECT_FALSE(Bar->SetEntriesFromJSON(Nested(Levels), &Error)) << Levels;
        EXPECT_EQ(Error, "menu nesting too deep") << Levels;
        EXPECT_TRUE(Bar->Menus.empty()) << Levels;
    }
    // An empty list at level 32 adds no level 33.
    std::string Text = Nested(32);
    Text.replace(Text.find(R"({"label":"m"})"), 13, R"({"label":"m","entries":[]})");
    EXPECT_TRUE(Bar->SetEntriesFromJSON(Text, &Error)) << Error;
}

// ---- Labels and mnemonics ------------------------------------------------------------------

TEST_F(menubar, DisplayLabelsAndMnemonics)
{
    struct Case { std::string Label, Shown; char Mnemonic; };
    const Case Cases[] = {
        {"&File", "File", 'f'},
        {"E&xit", "Exit", 'x'},
        {"Save &As", "Save As", 'a'},
        {"Fish && Chips", "Fish & Chips", 'f'},  // "&&" marks nothing that is alphanumeric
        {"&&&Bold", "&Bold", 'b'},
        {"R&&D", "R&D", 'd'},                      // the second '&' still marks the 'D'
        {"Plain", "Plain", 'p'},
        {"  9 lives", "  9 lives", '9'},
        {"&-x", "-x", 'x'},
        {"--", "--", 0},
        {"", "", 0},
        {"a&", "a", 'a'},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", 't'}, // bytes of UTF-8 sequences are never mnemonics
        {"\xff&\xfe", "\xff\xfe", 0},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(GLMenuBar::DisplayLabel(C.Label), C.Shown) << C.Label;
        EXPECT_EQ(GLMenuBar::ExtractMnemonic(C.Label), C.Mnemonic) << C.Label;
    }
}

TEST_F(menubar, AltLetterOpensTheFirstMatchingMenu)
{
    GLMenuBar* Bar = MakeBar(R"([{"label":"&Save","entries":[{"label":"x"}]},
                                 {"label":"&Search","entries":[{"label":"y"}]},
                                 {"label":"Tools","entries":[{"label":"z"}]}])");
    EXPECT_TRUE(Key(Bar, 's', true));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
    // The fallback letter of "Tools", from another open menu.
    EXPECT_TRUE(Key(Bar, 't', true));
    EXPECT_EQ(Bar->ActivePath, (Path{2, 0}));
    EXPECT_EQ(Bar->HoverPath, Bar->ActivePath);
    // Digits and letters nobody has.
    EXPECT_FALSE(Key(Bar, 'q', true));
    EXPECT_FALSE(Key(Bar, '1', true));
    EXPECT_EQ(Bar->ActivePath, (Path{2, 0}));
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(menubar, AltTogglesOnlyInAFocusedWindow)
{
    GLMenuBar* Bar = MakeBar();
    for (int Alt : {int(keys::SDLK_LALT), int(keys::SDLK_RALT)}) {
        Host->bHasFocus = false;
        EXPECT_FALSE(Key(Bar, Alt, true));
        EXPECT_FALSE(Key(Bar, 'f', true));
        EXPECT_FALSE(Bar->IsMenuOpen());
        Host->bHasFocus = true;
        EXPECT_TRUE(Key(Bar, Alt, true));
        EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
        EXPECT_TRUE(Key(Bar, Alt, true));
        EXPECT_FALSE(Bar->IsMenuOpen());
    }
    // Control held: nothing at all.
    EXPECT_FALSE(Key(Bar, keys::SDLK_LALT, true, false, true));
    EXPECT_FALSE(Key(Bar, 'f', true, false, true));
    EXPECT_FALSE(Bar->IsMenuOpen());
    ASSERT_TRUE(Key(Bar, keys::SDLK_LALT));
    EXPECT_FALSE(Key(Bar, keys::SDLK_DOWN, false, false, true));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));

    // No menus: Alt is still taken and opens nothing.
    ASSERT_TRUE(Bar->SetEntriesFromJSON("[]", nullptr));
    EXPECT_TRUE(Key(Bar, keys::SDLK_LALT));
    EXPECT_FALSE(Bar->IsMenuOpen());
    // Hidden or inactive bars take no keys.
    ASSERT_TRUE(Bar->SetEntriesFromJSON(kMenus, nullptr));
    Bar->bActive = false;
    EXPECT_FALSE(Key(Bar, keys::SDLK_LALT));
    Bar->bActive = true;
    Bar->bVisible = false;
    EXPECT_FALSE(Key(Bar, keys::SDLK_LALT));
}

TEST_F(menubar, WithoutAHostAltIsNotTaken)
{
    GLMenuBar Bar(7);
    ASSERT_TRUE(Bar.Init());
    ASSERT_TRUE(Bar.SetEntriesFromJSON(kMenus, nullptr));
    EXPECT_FALSE(Bar.HandleGlobalKey(keys::SDLK_LALT, false, false, true));
    EXPECT_FALSE(Bar.HandleGlobalKey('f', false, false, true));
    EXPECT_FALSE(Bar.IsMenuOpen());
    Bar.Destroy();
}

TEST_F(menubar, AltLetterPicksEntries)
{
    GLMenuBar* Bar = MakeBar();
    ASSERT_TRUE(Key(Bar, 'f', true));
    // Plain letters never pick.
    EXPECT_FALSE(Key(Bar, 'n'));
    EXPECT_TRUE(Clicks.empty());
    // A disabled entry cannot be picked; one with a submenu opens it.
    EXPECT_FALSE(Key(Bar, 'x', true));
    EXPECT_TRUE(Key(Bar, 'r', true));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3, 0}));
    EXPECT_TRUE(Key(Bar, 'b', true));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], (std::pair<std::string, std::string>{"&File", "b"}));
    EXPECT_FALSE(Bar->IsMenuOpen());

    ASSERT_TRUE(Key(Bar, 'f', true));
    EXPECT_TRUE(Key(Bar, 'n', true));
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_EQ(Clicks[1], (std::pair<std::string, std::string>{"&File", "file.new"}));
    EXPECT_EQ(OpenAtEmit, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Bar->IsMenuOpen());
}

TEST_F(menubar, ArrowsWalkMenusAndSubmenus)
{
    GLMenuBar* Bar = MakeBar();
    EXPECT_FALSE(Key(Bar, keys::SDLK_DOWN)); // closed
    ASSERT_TRUE(Key(Bar, keys::SDLK_LALT));
    // Down skips the separator; Up wraps to the last enabled entry.
    EXPECT_TRUE(Key(Bar, keys::SDLK_DOWN));
    EXPECT_TRUE(Key(Bar, keys::SDLK_DOWN));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3}));
    EXPECT_TRUE(Key(Bar, keys::SDLK_DOWN)); // Exit is disabled: wraps to New
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
    EXPECT_TRUE(Key(Bar, keys::SDLK_UP));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3}));
    // Right opens the submenu, Left closes it, Left again goes to the previous menu, wrapping.
    EXPECT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3, 0}));
    EXPECT_EQ(Bar->HoverPath, Bar->ActivePath);
    EXPECT_TRUE(Key(Bar, keys::SDLK_LEFT));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3}));
    EXPECT_TRUE(Key(Bar, keys::SDLK_LEFT));
    EXPECT_EQ(Bar->ActivePath, (Path{3, 0}));
    // Right on a leaf moves to the next menu, wrapping; View has no entries and still opens.
    EXPECT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
    EXPECT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    EXPECT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    EXPECT_EQ(Bar->ActivePath, (Path{2, 0}));
    EXPECT_FALSE(Key(Bar, keys::SDLK_DOWN));
    EXPECT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    EXPECT_EQ(Bar->ActivePath, (Path{3, 0}));
    // Return on a leaf activates it; other keys are not taken.
    EXPECT_FALSE(Key(Bar, keys::SDLK_A));
    EXPECT_TRUE(Key(Bar, keys::SDLK_KP_ENTER));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], (std::pair<std::string, std::string>{"&Help && Info", "About"}));
    EXPECT_FALSE(Bar->IsMenuOpen());
}

TEST_F(menubar, AllDisabledMenuChangesNothing)
{
    GLMenuBar* Bar = MakeBar();
    ASSERT_TRUE(Key(Bar, 'e', true));
    EXPECT_EQ(Bar->ActivePath, (Path{1, 0}));
    EXPECT_TRUE(Key(Bar, keys::SDLK_RETURN));
    EXPECT_EQ(Bar->ActivePath, (Path{1, 0}));
    EXPECT_FALSE(Key(Bar, keys::SDLK_DOWN));
    EXPECT_FALSE(Key(Bar, keys::SDLK_UP));
    EXPECT_EQ(Bar->ActivePath, (Path{1, 0}));
    EXPECT_TRUE(Clicks.empty());
    EXPECT_TRUE(Key(Bar, keys::SDLK_ESCAPE));
    EXPECT_FALSE(Bar->IsMenuOpen());
    EXPECT_FALSE(Key(Bar, keys::SDLK_ESCAPE));
}

// ---- Pointer -------------------------------------------------------------------------------

TEST_F(menubar, PressesOnTopItemsToggleMenus)
{
    GLMenuBar* Bar = MakeBar();
    ASSERT_EQ(Bar->TopItemX.size(), 5u);
    // The bar keeps its bottom edge in LY1.
    EXPECT_LT(Bar->LY1, Bar->LY2);
    Press(TopX(Bar, 0), BarY(Bar));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
    EXPECT_EQ(Bar->HoverTopIndex, 0);
    // Moving along the bar does not switch the open menu; a press on another item does.
    Frame(TopX(Bar, 1), BarY(Bar), false);
    EXPECT_EQ(Bar->ActivePath, (Path{0, 0}));
    EXPECT_EQ(Bar->HoverTopIndex, 1);
    Frame(TopX(Bar, 1), BarY(Bar), true);
    EXPECT_EQ(Bar->ActivePath, (Path{1, 0}));
    // A press on the open item closes it.
    Press(TopX(Bar, 1), BarY(Bar));
    EXPECT_FALSE(Bar->IsMenuOpen());
    // Routed clicks of other buttons do nothing.
    Bar->EventMouseClick(1, TopX(Bar, 0), BarY(Bar));
    EXPECT_FALSE(Bar->IsMenuOpen());
}

TEST_F(menubar, HoverOpensSubmenusAtTheirRow)
{
    GLMenuBar* Bar = MakeBar();
    Press(TopX(Bar, 0), BarY(Bar));
    Frame(TopX(Bar, 0), BarY(Bar), false);
    // Over "Recent" (row 3): its submenu opens with its first row at the height of row 3.
    Frame(RowX(Bar, 1), RowY(Bar, 3), false);
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3, 0}));
    EXPECT_TRUE(Bar->bHasMouseOver);
    Frame(RowX(Bar, 2), RowY(Bar, 4), false);
    EXPECT_EQ(Bar->HoverPath, (Path{0, 3, 1}));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3, 1}));
    // ContainsPoint covers the popups and no more.
    EXPECT_TRUE(Bar->ContainsPoint(RowX(Bar, 1), RowY(Bar, 0)));
    EXPECT_TRUE(Bar->ContainsPoint(RowX(Bar, 2), RowY(Bar, 3)));
    EXPECT_FALSE(Bar->ContainsPoint(RowX(Bar, 2), RowY(Bar, 2)));
    EXPECT_FALSE(Bar->ContainsPoint(RowX(Bar, 2), RowY(Bar, 5)));
    EXPECT_FALSE(Bar->ContainsPoint(RowX(Bar, 3), RowY(Bar, 3)));

    // The drawn submenu: two rows starting three rows below the first popup's top, the
    // hovered one lit.
    Draw();
    const double Top2 = Bottom(Bar) - 0.002 - 3 * RowH(Bar);
    const double Left2 = Bar->TopItemX[0] + PopupW(Bar);
    const std::vector<RendCall> Lit = CallsIn("drawRect", *Bar->pPopupHoverColor);
    bool bFound = false;
    for (const RendCall& Call : Lit)
        if (std::abs(Call.Args[0] - Left2) < 1e-4 && std::abs(Call.Args[1] - (Top2 - RowH(Bar))) < 1e-4)
            bFound = true;
    EXPECT_TRUE(bFound) << "lit submenu row";

    // Hovering a disabled entry with entries opens its submenu too.
    Press(TopX(Bar, 1), BarY(Bar));
    Frame(RowX(Bar, 1), RowY(Bar, 2), false);
    EXPECT_EQ(Bar->ActivePath, (Path{1, 2, 0}));
    // Leaving keeps the menu open.
    Frame(0.5, -0.5, false);
    EXPECT_FALSE(Bar->bHasMouseOver);
    EXPECT_EQ(Bar->HoverTopIndex, -1);
    EXPECT_TRUE(Bar->HoverPath.empty());
    EXPECT_TRUE(Bar->IsMenuOpen());
}

TEST_F(menubar, PressOutsideClosesAndIsConsumed)
{
    GLMenuBar* Bar = MakeBar();
    Press(0.5, -0.5);
    EXPECT_FALSE(App.IsChildWindowProcessed()) << "closed: not consumed";
    Press(TopX(Bar, 0), BarY(Bar));
    ASSERT_TRUE(Bar->IsMenuOpen());
    Press(0.5, -0.5);
    EXPECT_TRUE(App.IsChildWindowProcessed()) << "open: consumed";
    EXPECT_FALSE(Bar->IsMenuOpen());
    // A press that another widget already took is left alone.
    Press(TopX(Bar, 0), BarY(Bar));
    Frame(0.5, -0.5, false);
    Pointer.BeginFrame();
    Pointer.SetButton(0, true);
    App.BeginPointerFrame();
    App.MarkChildWindowProcessed();
    Bar->MouseProcessing();
    EXPECT_TRUE(Bar->IsMenuOpen());
}

TEST_F(menubar, LeafClicksEmitBeforeClosing)
{
    GLMenuBar* Bar = MakeBar();
    Press(TopX(Bar, 0), BarY(Bar));
    // "Open" carries no id: its label, markers included.
    Press(RowX(Bar, 1), RowY(Bar, 1));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], (std::pair<std::string, std::string>{"&File", "&Open"}));
    EXPECT_EQ(OpenAtEmit, (std::vector<bool>{true}));
    EXPECT_FALSE(Bar->IsMenuOpen());
    EXPECT_TRUE(App.IsChildWindowProcessed());

    // Disabled entries and separators: consumed, no signal, still open.
    Press(TopX(Bar, 0), BarY(Bar));
    for (double Row : {2.0, 4.0}) {
        Press(RowX(Bar, 1), RowY(Bar, Row));
        EXPECT_TRUE(App.IsChildWindowProcessed()) << Row;
        EXPECT_TRUE(Bar->IsMenuOpen()) << Row;
    }
    // Routed directly as the host does, on the disabled entry with a submenu.
    Press(TopX(Bar, 1), BarY(Bar));
    App.BeginPointerFrame();
    Bar->EventMouseClick(0, RowX(Bar, 1), RowY(Bar, 2));
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_EQ(Clicks.size(), 1u);
    EXPECT_TRUE(Bar->IsMenuOpen());
    // A routed click into a nested leaf.
    Press(TopX(Bar, 0), BarY(Bar));
    Press(RowX(Bar, 1), RowY(Bar, 3));
    EXPECT_EQ(Bar->ActivePath, (Path{0, 3, 0}));
    Bar->EventMouseClick(0, RowX(Bar, 2), RowY(Bar, 3));
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_EQ(Clicks[1], (std::pair<std::string, std::string>{"&File", "a.txt"}));
    EXPECT_FALSE(Bar->IsMenuOpen());
}

// ---- Drawing -------------------------------------------------------------------------------

TEST_F(menubar, EmptyBarDrawsBackgroundAndOutline)
{
    GLMenuBar* Bar = MakeBar("[]");
    EXPECT_EQ(CallsIn("drawRect", *Bar->pBarColor).size(), 1u);
    const std::vector<RendCall> Outline = CallsIn("drawPolyline", *Bar->pBorderColor);
    ASSERT_EQ(Outline.size(), 1u);
    EXPECT_EQ(Outline[0].Args[0], 5.0f);
    EXPECT_EQ(Outline[0].Points.size(), 8u);
    EXPECT_TRUE(Outline[0].bFlag);
    EXPECT_TRUE(CallsIn("drawRect", *Bar->pHoverColor).empty());
    EXPECT_TRUE(TextCalls(*Bar->pTextColor).empty());
}

TEST_F(menubar, PopupsDrawRowsSeparatorsAndDimmedText)
{
    GLMenuBar* Bar = MakeBar();
    EXPECT_EQ(TextCalls(*Bar->pTextColor).size(), 4u);
    ASSERT_TRUE(Key(Bar, 'f', true));
    Draw();
    // The open top item is lit; five rows, the selected one lit; the separator's rule.
    EXPECT_EQ(CallsIn("drawRect", *Bar->pHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *Bar->pPopupColor).size(), 4u);
    EXPECT_EQ(CallsIn("drawRect", *Bar->pPopupHoverColor).size(), 1u);
    const GLColor Rule(Bar->pBorderColor->R, Bar->pBorderColor->G, Bar->pBorderColor->B, 0.8f);
    EXPECT_EQ(CallsIn("drawLine", Rule).size(), 1u);
    // Four labels (New, Open, Recent and its arrow) bright, Exit dimmed.
    EXPECT_EQ(TextCalls(*Bar->pPopupTextColor).size(), 4u);
    const GLColor Dim(Bar->pPopupTextColor->R, Bar->pPopupTextColor->G, Bar->pPopupTextColor->B, 0.45f);
    EXPECT_EQ(TextCalls(Dim).size(), 1u);

    // All disabled: row 0 is still drawn as selected.
    ASSERT_TRUE(Key(Bar, 'e', true));
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *Bar->pPopupHoverColor).size(), 1u);
    // View has no entries: its item is lit and no popup shows.
    ASSERT_TRUE(Key(Bar, 'v', true));
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *Bar->pHoverColor).size(), 1u);
    EXPECT_TRUE(CallsIn("drawRect", *Bar->pPopupColor).empty());
    EXPECT_TRUE(CallsIn("drawRect", *Bar->pPopupHoverColor).empty());
}

// A font larger than the rows were set for: each row grows to hold its text, so no entry's
// text meets the next one's.
TEST_F(menubar, RowsAreAtLeastAsTallAsTheirText)
{
    GLMenuBar* Bar = MakeBar();
    Bar->FontPx = 40;
    ASSERT_TRUE(Key(Bar, 'f', true));
    Draw();
    const auto Rows = CallsIn("drawRect", *Bar->pPopupColor);
    const auto Lines = TextCalls(*Bar->pPopupTextColor);
    ASSERT_FALSE(Rows.empty());
    ASSERT_FALSE(Lines.empty());
    ASSERT_FALSE(Lines[0].Quads.empty());
    const float TextH = std::fabs(Lines[0].Quads[0].Y1 - Lines[0].Quads[0].Y2);
    for (const auto& Row : Rows)
        EXPECT_GE(std::fabs(Row.Args[1] - Row.Args[3]) + 1e-4f, TextH);
}

TEST_F(menubar, SubmenusAreNotMovedOntoTheScreen)
{
    GLMenuBar* Bar = MakeBar(Nested(8));
    ASSERT_TRUE(Key(Bar, keys::SDLK_LALT));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Key(Bar, keys::SDLK_RIGHT));
    ASSERT_EQ(Bar->ActivePath.size(), 8u);
    Draw();
    // Seven popups, 0.4 wide each, from the first item's left edge: the last ones lie beyond
    // the right edge of the screen, each a row's width further right.
    const std::vector<RendCall> Rows = CallsIn("drawRect", *Bar->pPopupHoverColor);
    ASSERT_EQ(Rows.size(), 7u);
    for (size_t d = 0; d < Rows.size(); ++d)
        EXPECT_NEAR(Rows[d].Args[0], Bar->TopItemX[0] + d * PopupW(Bar), 1e-4) << d;
    EXPECT_GT(Rows.back().Args[2], 1.0f);
}

TEST_F(menubar, LabelsThatAreNotUtf8StillDraw)
{
    GLMenuBar* Bar = MakeBar();
    Bar->Menus[0].Label = "\xff&\xfe\xc3";
    Bar->Menus[0].Entries[0].Label = "\x80\xbf&x";
    ASSERT_TRUE(Key(Bar, keys::SDLK_LALT));
    Draw();
    EXPECT_EQ(TextCalls(*Bar->pTextColor).size(), 4u);
    EXPECT_GE(TextCalls(*Bar->pPopupTextColor).size(), 1u);
    EXPECT_TRUE(Key(Bar, 'x', true));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].first, "\xff&\xfe\xc3");
}

} // namespace
