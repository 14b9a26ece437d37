// A menu description is outside data: any bytes go to GLMenuBar::SetEntriesFromJSON, which
// either loads menus or fails with a reason and no menus. Then every menu path (up to a
// budget) is opened, hovered at each popup row, and the whole key table runs from it; an open
// menu must always keep its top index and a row index.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "widgets/glmenubar.h"

namespace {

namespace keys = sdl_compat;

void CheckOpenState(const GLMenuBar& Bar)
{
    if (Bar.IsMenuOpen() && Bar.ActivePath.size() < 2)
        std::abort();
}

std::vector<int> KeyTable()
{
    std::vector<int> Keys = {int(keys::SDLK_RETURN), int(keys::SDLK_KP_ENTER), int(keys::SDLK_ESCAPE),
                             int(keys::SDLK_RIGHT),  int(keys::SDLK_LEFT),     int(keys::SDLK_DOWN),
                             int(keys::SDLK_UP),     int(keys::SDLK_LALT),     int(keys::SDLK_RALT)};
    for (int c = 'a'; c <= 'z'; ++c)
        Keys.push_back(c);
    for (int c = '0'; c <= '9'; ++c)
        Keys.push_back(c);
    return Keys;
}

// Opens the menu at Path (and its submenu when it has entries), hovers each row of the
// deepest popup through the per-frame hook, then runs each key from that state.
void Exercise(GLMenuBar& Bar, const std::vector<int>& Path, Mouse& Pointer)
{
    static const std::vector<int> Keys = KeyTable();
    const GLMenuItem* Item = Bar.GetItemByPath(Path);
    if (!Item)
        std::abort();
    std::vector<int> Open = Path;
    Open.push_back(0);
    const double RowH = Bar.RowHeightPx * 2.0 / 500.0, PopupW = Bar.PopupWidthPx * 2.0 / 1000.0;
    for (size_t Row = 0; Row < Item->Entries.size() && Row < 64; ++Row) {
        Bar.ActivePath = Open;
        Bar.HoverPath = Open;
        // Rows lie below the bar, one popup width further right per level.
        double Top = 0.898;
        for (size_t k = 1; k < Path.size(); ++k)
            Top -= Path[k] * RowH;
        Pointer.X3D = Bar.TopItemX[size_t(Path[0])] + (double(Path.size()) - 0.5) * PopupW;
        Pointer.Y3D = Top - (double(Row) + 0.5) * RowH;
        (void)Bar.ContainsPoint(Pointer.X3D, Pointer.Y3D);
        Bar.MouseProcessing();
        CheckOpenState(Bar);
    }
    for (const int Key : Keys) {
        for (const bool bAlt : {false, true}) {
            Bar.ActivePath = Open;
            Bar.HoverPath = Open;
            Bar.HandleGlobalKey(Key, false, false, bAlt);
            CheckOpenState(Bar);
            // Once more from wherever the key left the menu.
            Bar.HandleGlobalKey(Key, false, false, bAlt);
            CheckOpenState(Bar);
        }
    }
}

void Walk(GLMenuBar& Bar, const std::vector<GLMenuItem>& Items, std::vector<int>& Path, int& Budget, Mouse& Pointer)
{
    for (size_t i = 0; i < Items.size() && Budget > 0; ++i, --Budget) {
        Path.push_back(int(i));
        Exercise(Bar, Path, Pointer);
        Walk(Bar, Items[i].Entries, Path, Budget, Pointer);
        Path.pop_back();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static CoreSDL Screen;
    static Mouse Pointer;
    static Core Root;
    Screen.Width = 1000;
    Screen.Height = 500;
    Root.pCoreSDL = &Screen;
    Root.pMouse = &Pointer;
    p = &Root;

    GLWindow Host(1);
    Host.bHasFocus = true;
    GLMenuBar Bar(1);
    Bar.pParentGLWindow = &Host;
    Bar.Init();
    Bar.SignalMenuItemClick.connect([](const std::string&, const std::string&) {});
    std::string Error;
    const bool bOk = Bar.SetEntriesFromJSON(std::string(reinterpret_cast<const char*>(Data), Size), &Error);
    if (!bOk && (Error.empty() || !Bar.Menus.empty()))
        std::abort();
    // No renderer: nothing is drawn, but the top items are laid out.
    Bar.Render(-1.0, 1.0, 1.0, 0.9, 0.0, 0.0);
    if (Bar.TopItemX.size() != Bar.Menus.size() + 1)
        std::abort();
    int Budget = 256;
    std::vector<int> Path;
    Walk(Bar, Bar.Menus, Path, Budget, Pointer);
    Bar.Destroy();
    p = nullptr;
    return 0;
}
