// GLMenuBar's model and input: loading the JSON menu description, display labels and mnemonics,
// the open path and its selection, keys (Alt, mnemonics, arrows) and the pointer. Geometry, hit
// tests and drawing are in glmenubar_view.cpp.
//
// Sections, in order: [Loading], [Labels and mnemonics], [Paths and selection], [Keys],
// [Pointer]
#include "widgets/glmenubar.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"

namespace keys = sdl_compat;

GLMenuBar::GLMenuBar() = default;

GLMenuBar::GLMenuBar(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLMenuBar::~GLMenuBar() = default;

bool GLMenuBar::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBarColor = new GLColor(0.08f, 0.10f, 0.16f, 0.95f);
    pBorderColor = new GLColor(0.55f, 0.62f, 0.78f, 1.0f);
    pTextColor = new GLColor(0.95f, 0.97f, 1.0f, 1.0f);
    pHoverColor = new GLColor(0.22f, 0.35f, 0.58f, 1.0f);
    pPopupColor = new GLColor(0.08f, 0.10f, 0.16f, 0.98f);
    pPopupHoverColor = new GLColor(0.26f, 0.42f, 0.70f, 1.0f);
    pPopupTextColor = new GLColor(0.95f, 0.97f, 1.0f, 1.0f);
    return true;
}

void GLMenuBar::Destroy()
{
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pBarColor, &pBorderColor, &pTextColor, &pHoverColor, &pPopupColor, &pPopupHoverColor,
                             &pPopupTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Loading]
// ----

bool GLMenuBar::SetEntriesFromJSON(const std::string& JsonText, std::string* pError)
{
    // ActivePath and HoverPath are indices into Menus, so they are dropped along with the old
    // menus. A failed load therefore leaves the bar empty and closed, not showing the previous
    // menus.
    Menus.clear();
    CloseMenu();
    std::string Err;
    std::vector<GLMenuItem> Loaded;
    try {
        const json Root = json::parse(JsonText);
        const json* List = nullptr;
        if (Root.is_array()) {
            List = &Root;
        } else if (Root.is_object() && Root.contains("menus")) {
            // Root is const, and the const operator[] requires the key to exist; the contains test
            // above ensures that.
            List = &Root["menus"];
            if (!List->is_array())
                Err = "menus must be array";
        } else {
            Err = "expected array or object with 'menus'";
        }
        if (Err.empty()) {
            for (const json& Element : *List) {
                GLMenuItem Item;
                // One bad item anywhere rejects the whole description: the items gathered so far
                // stay in Loaded and are discarded.
                if (!ParseMenuItem(Element, Item, true, 1, Err))
                    break;
                Loaded.push_back(std::move(Item));
            }
        }
    } catch (const json::exception& e) {
        // Malformed text makes json::parse throw; the message reaches the caller the same way as
        // the structural errors.
        Err = e.what();
    }
    if (!Err.empty()) {
        if (pError)
            *pError = Err;
        return false;
    }
    Menus = std::move(Loaded);
    return true;
}

// Calls itself for each child with Level + 1, starting from 1 for a top menu. On failure OutItem
// may be half filled, so callers must drop it, as both callers here do.
bool GLMenuBar::ParseMenuItem(const json& j, GLMenuItem& OutItem, bool bTopLevel, int Level, std::string& Err)
{
    // A hostile description could otherwise nest deep enough to overflow the stack.
    if (Level > MaxNestingLevel) {
        Err = "menu nesting too deep";
        return false;
    }
    if (!j.is_object()) {
        Err = "menu item must be object";
        return false;
    }
    const auto Label = j.find("label");
    if (Label == j.end() || !Label->is_string()) {
        Err = "menu item missing string label";
        return false;
    }
    OutItem.Label = Label->get<std::string>();
    // Optional members of the wrong type are ignored and keep their defaults, whereas a wrong type
    // for "label" or "entries" fails the load.
    if (const auto Id = j.find("id"); Id != j.end() && Id->is_string())
        OutItem.ID = Id->get<std::string>();
    if (const auto Enabled = j.find("enabled"); Enabled != j.end() && Enabled->is_boolean())
        OutItem.bEnabled = Enabled->get<bool>();
    if (const auto Separator = j.find("separator"); Separator != j.end() && Separator->is_boolean())
        OutItem.bSeparator = Separator->get<bool>();
    // The fallback is the raw label, ampersand included: an entry "&Open" without an id gets the
    // ID "&Open". Changing a label then changes what the slots of SignalMenuItemClick receive.
    if (!bTopLevel && OutItem.ID.empty())
        OutItem.ID = OutItem.Label;
    const auto Entries = j.find("entries");
    if (Entries == j.end())
        return true;
    if (!Entries->is_array()) {
        Err = "entries must be array";
        return false;
    }
    if (!Entries->empty() && Level + 1 > MaxNestingLevel) {
        Err = "menu nesting too deep";
        return false;
    }
    for (const json& Element : *Entries) {
        GLMenuItem Child;
        if (!ParseMenuItem(Element, Child, false, Level + 1, Err))
            return false;
        OutItem.Entries.push_back(std::move(Child));
    }
    return true;
}

// ----
// [Labels and mnemonics]
// ----

std::string GLMenuBar::DisplayLabel(const std::string& Label)
{
    std::string Out;
    Out.reserve(Label.size());
    bool bDroppedBefore = false;
    for (const char c : Label) {
        // A single ampersand marks the mnemonic and is dropped; of a pair the second is kept.
        // "&File" becomes "File" and "Save && Exit" becomes "Save & Exit".
        if (c == '&' && !bDroppedBefore) {
            bDroppedBefore = true;
            continue;
        }
        Out.push_back(c);
        bDroppedBefore = false;
    }
    return Out;
}

namespace {

bool IsAlnum(char c)
{
    // Bytes of multi-byte characters are never mnemonics.
    const unsigned char u = static_cast<unsigned char>(c);
    // The range test comes first, and the unsigned cast matters because std::isalnum is undefined
    // for negative values other than EOF.
    return u < 0x80 && std::isalnum(u) != 0;
}

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// The character after an ampersand wins, else the first letter or digit of the label: "E&xit"
// gives 'x', "Open" gives 'o', and a label with neither gives 0. The result is in lower case, so
// callers must compare it with a lower-case key.
char GLMenuBar::ExtractMnemonic(const std::string& Label)
{
    for (size_t i = 0; i + 1 < Label.size(); ++i)
        if (Label[i] == '&' && IsAlnum(Label[i + 1]))
            return Lower(Label[i + 1]);
    for (const char c : Label)
        if (IsAlnum(c))
            return Lower(c);
    return 0;
}

bool GLMenuBar::TryOpenTopByMnemonic(char cLower)
{
    for (size_t i = 0; i < Menus.size(); ++i) {
        // When several menus share a mnemonic, the leftmost one opens.
        if (ExtractMnemonic(Menus[i].Label) == cLower) {
            OpenTopMenu(int(i));
            return true;
        }
    }
    return false;
}

bool GLMenuBar::TryPickCurrentLevelByMnemonic(char cLower)
{
    const std::vector<GLMenuItem>* Entries = CurrentLevel();
    if (!Entries)
        return false;
    for (size_t i = 0; i < Entries->size(); ++i) {
        const GLMenuItem& Entry = (*Entries)[i];
        // Skipped entries do not end the search, so a later enabled entry with the same mnemonic
        // can still be picked.
        if (!Entry.bEnabled || Entry.bSeparator || ExtractMnemonic(Entry.Label) != cLower)
            continue;
        // The selection must move first: both calls below act on ActivePath rather than on Entry.
        ActivePath.back() = int(i);
        HoverPath = ActivePath;
        if (Entry.Entries.empty())
            ActivateCurrentSelection();
        else
            OpenCurrentSubmenu();
        return true;
    }
    return false;
}

// ----
// [Paths and selection]
// ----

bool GLMenuBar::IsMenuOpen() const
{
    // ActivePath[0] is the top menu, and each later element is a row in the popup of the element
    // before it; the last one is the selected row. Checking the first against Menus guards the
    // code that indexes Menus with it.
    return !ActivePath.empty() && ActivePath[0] >= 0 && size_t(ActivePath[0]) < Menus.size();
}

void GLMenuBar::CloseMenu()
{
    ActivePath.clear();
    HoverPath.clear();
}

void GLMenuBar::OpenTopMenu(int Index)
{
    // The 0 stands for a row in the menu's popup, giving the path the two elements CurrentLevel
    // needs. It stays 0 when the menu has no selectable entry, even if it has no entries at all.
    ActivePath = {Index, 0};
    SelectFirstEnabledInCurrentLevel();
    HoverPath = ActivePath;
}

const GLMenuItem* GLMenuBar::GetItemByPath(const std::vector<int>& Path) const
{
    if (Path.empty())
        return nullptr;
    const std::vector<GLMenuItem>* List = &Menus;
    const GLMenuItem* Item = nullptr;
    // Each index picks from the list of the item before it: {1, 2, 0} is the first entry of the
    // third entry of the second menu. The returned pointer leads into Menus and goes stale when
    // the menus are replaced.
    for (const int Index : Path) {
        if (!List || Index < 0 || size_t(Index) >= List->size())
            return nullptr;
        Item = &(*List)[size_t(Index)];
        List = &Item->Entries;
    }
    return Item;
}

const std::vector<GLMenuItem>* GLMenuBar::GetEntriesForPathDepth(int Depth) const
{
    // Depth counts the leading path elements to follow. For ActivePath {0, 2, 1}, depth 1 gives
    // the entries of menu 0 and depth 2 those of its entry 2. Depth 3 is refused, since the last
    // element is a row, not an opened popup.
    if (Depth <= 0 || size_t(Depth) >= ActivePath.size())
        return nullptr;
    const GLMenuItem* Item = GetItemByPath(std::vector<int>(ActivePath.begin(), ActivePath.begin() + Depth));
    return Item ? &Item->Entries : nullptr;
}

const std::vector<GLMenuItem>* GLMenuBar::CurrentLevel() const
{
    if (!IsMenuOpen() || ActivePath.size() < 2)
        return nullptr;
    return GetEntriesForPathDepth(int(ActivePath.size()) - 1);
}

// When nothing can be selected the path stays as it was; OpenTopMenu and OpenCurrentSubmenu rely
// on the 0 they put there.
bool GLMenuBar::SelectFirstEnabledInCurrentLevel()
{
    const std::vector<GLMenuItem>* Entries = CurrentLevel();
    if (!Entries)
        return false;
    for (size_t i = 0; i < Entries->size(); ++i) {
        if ((*Entries)[i].bEnabled && !(*Entries)[i].bSeparator) {
            ActivePath.back() = int(i);
            HoverPath = ActivePath;
            return true;
        }
    }
    return false;
}

bool GLMenuBar::MoveCurrentSelection(int Delta)
{
    const std::vector<GLMenuItem>* Entries = CurrentLevel();
    if (Delta == 0 || !Entries || Entries->empty())
        return false;
    const int n = int(Entries->size());
    int Index = ActivePath.back();
    // A row outside the list counts as row 0, so that the wrapping below starts from a valid
    // index.
    if (Index < 0 || Index >= n)
        Index = 0;
    const int Step = Delta > 0 ? 1 : -1;
    for (int Tries = 0; Tries < n; ++Tries) {
        // Adding n keeps the remainder non-negative: from row 0 of 4, a step of -1 gives 3. The
        // n-th try returns to the starting row, so a lone selectable entry is found again and the
        // key counts as handled.
        Index = (Index + Step + n) % n;
        const GLMenuItem& Entry = (*Entries)[size_t(Index)];
        if (Entry.bEnabled && !Entry.bSeparator) {
            ActivePath.back() = Index;
            HoverPath = ActivePath;
            return true;
        }
    }
    return false;
}

bool GLMenuBar::OpenCurrentSubmenu()
{
    if (!IsMenuOpen() || ActivePath.size() < 2)
        return false;
    const GLMenuItem* Selected = GetItemByPath(ActivePath);
    if (!Selected || Selected->Entries.empty())
        return false;
    // The new level must exist before the selection call, which works on the deepest level of
    // ActivePath.
    ActivePath.push_back(0);
    SelectFirstEnabledInCurrentLevel();
    HoverPath = ActivePath;
    return true;
}

bool GLMenuBar::ActivateCurrentSelection()
{
    if (!CurrentLevel())
        return false;
    const GLMenuItem* Selected = GetItemByPath(ActivePath);
    // Returning true on a disabled entry or separator uses up the key and leaves the menu open.
    if (!Selected || !Selected->bEnabled || Selected->bSeparator)
        return true;
    if (!Selected->Entries.empty())
        return OpenCurrentSubmenu();
    // Passes the member itself by reference, so EmitAndClose must be done with Path before
    // CloseMenu clears it.
    EmitAndClose(ActivePath);
    return true;
}

void GLMenuBar::EmitAndClose(const std::vector<int>& Path)
{
    // Path must not be empty, as front() needs an element. The top menu's label is sent as
    // written, with its ampersand.
    const GLMenuItem* Top = GetItemByPath({Path.front()});
    const GLMenuItem* Leaf = GetItemByPath(Path);
    if (!Top || !Leaf)
        return;
    // Copies: a slot may load new menus.
    const std::string MenuLabel = Top->Label;
    const std::string Id = Leaf->ID.empty() ? Leaf->Label : Leaf->ID;
    SignalMenuItemClick.emit(MenuLabel, Id);
    // Runs after the slots, so a menu that a slot opens on this bar is closed again.
    CloseMenu();
}

// ----
// [Keys]
// ----

bool GLMenuBar::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (!bVisible || !bActive || ControlMod)
        return false;
    const bool bAltKey = KeySym == keys::SDLK_LALT || KeySym == keys::SDLK_RALT;
    if (pParentGLWindow) {
        if (bAltKey) {
            // Several windows may each have a menu bar; the Alt key goes to the one in the focused
            // window.
            if (!pParentGLWindow->bHasFocus)
                return false;
            if (IsMenuOpen())
                CloseMenu();
            else if (!Menus.empty())
                OpenTopMenu(0);
            return true;
        }
        if (AltMod && !ShiftMod) {
            if (!pParentGLWindow->bHasFocus)
                return false;
            // Letter key codes are lower-case characters here, which is the form ExtractMnemonic
            // returns. Other keys pressed with Alt fall through to the navigation below.
            const bool bLetter = KeySym >= 'a' && KeySym <= 'z';
            const bool bDigit = KeySym >= '0' && KeySym <= '9';
            if (bLetter || bDigit) {
                const char c = char(KeySym);
                // Top menus take precedence: if a top menu and an entry of the open popup share a
                // letter, the top menu opens.
                return TryOpenTopByMnemonic(c) || TryPickCurrentLevelByMnemonic(c);
            }
        }
    } else if (bAltKey || (AltMod && !ShiftMod)) {
        // Without a parent window there is no focus to check, so Alt combinations are refused,
        // while an open menu can still be steered with the arrows.
        return false;
    }

    if (!IsMenuOpen())
        return false;
    const int n = int(Menus.size());
    // IsMenuOpen has just shown that this element exists and is below n, so n is at least 1 and
    // the remainders below are defined.
    const int t = ActivePath[0];
    switch (KeySym) {
    case keys::SDLK_RETURN:
    case keys::SDLK_KP_ENTER:
        return ActivateCurrentSelection();
    case keys::SDLK_ESCAPE:
        CloseMenu();
        return true;
    case keys::SDLK_RIGHT:
        // Right enters a submenu if the selected entry has one, otherwise it moves to the next top
        // menu, wrapping from the last to the first.
        if (!OpenCurrentSubmenu())
            OpenTopMenu((t + 1) % n);
        return true;
    case keys::SDLK_LEFT:
        // More than two elements means a submenu is open: Left turns {0, 2, 1} into {0, 2}, back
        // on the parent row. At the first level it goes to the previous top menu; from 0 of 3, (0
        // + 3 - 1) % 3 gives 2.
        if (ActivePath.size() > 2) {
            ActivePath.pop_back();
            HoverPath = ActivePath;
        } else {
            OpenTopMenu((t + n - 1) % n);
        }
        return true;
    case keys::SDLK_DOWN:
        return MoveCurrentSelection(+1);
    case keys::SDLK_UP:
        return MoveCurrentSelection(-1);
    default:
        return false;
    }
}

// ----
// [Pointer]
// ----

void GLMenuBar::PressTopItem(int Index)
{
    // Pressing the title of the open menu closes it, even when a submenu is open; pressing another
    // title switches menus.
    if (IsMenuOpen() && ActivePath[0] == Index)
        CloseMenu();
    else
        OpenTopMenu(Index);
}

void GLMenuBar::PressPopupRow(const std::vector<int>& Path)
{
    const GLMenuItem* Entry = GetItemByPath(Path);
    // Such a row swallows the press without closing the menu, since both callers still mark the
    // press as processed.
    if (!Entry || !Entry->bEnabled || Entry->bSeparator)
        return;
    if (Entry->Entries.empty()) {
        EmitAndClose(Path);
        return;
    }
    // The path is rebuilt from the pressed row, which drops deeper levels left open under another
    // entry.
    ActivePath = Path;
    ActivePath.push_back(0);
    SelectFirstEnabledInCurrentLevel();
}

void GLMenuBar::MouseProcessing()
{
    if (!bVisible || !bActive || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double x = M.X3D, y = M.Y3D;
    HoverTopIndex = PointInRect(x, y, LX1, LY1, LX2, LY2) ? HitTopItem(x) : -1;
    const std::vector<int> Hit = HitPopupPath(x, y);
    // Hit stays separate because opening a submenu below may extend HoverPath to its first row,
    // while the press must act on the row under the pointer.
    HoverPath = Hit;
    bHasMouseOver = HoverTopIndex >= 0 || !Hit.empty();

    if (!Hit.empty()) {
        // Hovering moves the keyboard selection too and opens submenus without a click. Off the
        // popups ActivePath is left alone, so the menu stays open as the pointer wanders.
        ActivePath = Hit;
        const GLMenuItem* Hovered = GetItemByPath(Hit);
        if (Hovered && !Hovered->Entries.empty()) {
            ActivePath.push_back(0);
            SelectFirstEnabledInCurrentLevel();
        }
    }

    // True in the one pass where the button goes down, so holding it does not toggle a menu
    // repeatedly.
    const bool bPress = M.pButton[0] && !M.pPrevButton[0];
    Tarvik* App = p->pTarvik;
    // EventMouseClick leaves the same mark, so a press it has handled is not taken again here,
    // which would close the menu it just opened.
    if (!bPress || (App && App->IsChildWindowProcessed()))
        return;
    if (HoverTopIndex >= 0) {
        PressTopItem(HoverTopIndex);
    } else if (Hit.empty()) {
        // With no menu open, a press elsewhere is not marked and remains available to other
        // windows. With one open, the press closes it and is used up.
        if (!IsMenuOpen())
            return;
        CloseMenu();
    } else {
        PressPopupRow(Hit);
    }
    if (App)
        App->MarkChildWindowProcessed();
}

void GLMenuBar::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    // Fetched before the press is handled, because that may run slots through EmitAndClose.
    Tarvik* App = p ? p->pTarvik : nullptr;
    const int Top = PointInRect(x, y, LX1, LY1, LX2, LY2) ? HitTopItem(x) : -1;
    if (Top >= 0) {
        HoverTopIndex = Top;
        PressTopItem(Top);
    } else {
        const std::vector<int> Hit = HitPopupPath(x, y);
        if (Hit.empty()) {
            if (!IsMenuOpen())
                return;
            CloseMenu();
        } else {
            HoverPath = Hit;
            PressPopupRow(Hit);
        }
    }
    if (App)
        App->MarkChildWindowProcessed();
}

void GLMenuBar::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    bHasMouseOver = false;
    HoverTopIndex = -1;
    // ActivePath is kept, so an open menu survives the pointer leaving; just the highlights go.
    HoverPath.clear();
}

bool GLMenuBar::ContainsPoint(double X, double Y) const
{
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    // Popup rows count as part of the bar even outside its own rectangle. The rectangle is shifted
    // by the drag preview, whereas HitPopupPath gets the point unshifted.
    return PointInRect(X, Y, LX1 + DX, LY1 + DY, LX2 + DX, LY2 + DY) || !HitPopupPath(X, Y).empty();
}
