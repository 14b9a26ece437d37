#pragma once
// DesktopActions: what the desktop itself does for the desktop-wide input actions (opening
// and toggling the named windows, the window switcher, screenshots, the status bar, the
// window menu, the quit). The desktop program hands each key press here (DesktopTarvik::OnDesktopKey)
// after the input actions saw it; a press that runs one of these actions is not delivered
// to the focused window. A window taking raw input (the Keybinds capture) gets its keys
// before this, so nothing here runs while it captures.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sdl_compat_desktop_events.h"

class DesktopSession;
class DesktopTarvik;
class GLWindow;
class WindowRegistry;

class DesktopActions
{
public:
    // The registry names the actions open.
    struct WindowNames
    {
        std::string Commander = "Commander";
        std::string Terminal = "Terminal";
        std::string Console = "Debug Console";
        std::string Keybinds = "Keybinds";
        std::string Help = "About";
    };
    // Reads the drawn frame as tight RGBA8 rows, top row first; false when it cannot.
    using ScreenReader = std::function<bool(std::vector<std::uint8_t>& Rgba, int& Width, int& Height)>;

    DesktopActions(DesktopTarvik& App, DesktopSession& Session, const WindowRegistry& Registry, WindowNames Names);
    DesktopActions(DesktopTarvik& App, DesktopSession& Session, const WindowRegistry& Registry)
        : DesktopActions(App, Session, Registry, WindowNames{})
    {
    }
    ~DesktopActions();

    // For DesktopTarvik::OnDesktopKey: runs the desktop actions this press made pressed
    // (each once per frame); true when one ran.
    bool HandleKey(const sdl_compat::DesktopEvent& Event);
    // Runs one action by id; bShift picks the reverse direction of the switcher. True when
    // the desktop defines it (an action it leaves alone is logged once and gives false).
    bool Run(const std::string& ActionId, bool bShift = false);
    // Once per frame before the input: forgets which actions ran, notes the focused window
    // for the switcher, and closes the menu once it has closed itself.
    void BeginFrame();
    // At the end of drawing, before the swap: a screenshot that was asked for is taken.
    void AfterRender();

    // ---- The pieces, callable on their own ----------------------------------------------
    // Shows Name (opening it when needed), or hides it when it is open and shown.
    void ToggleWindow(const std::string& Name);
    // Brings the next window of the most-recently-used order to the front (bReverse: the
    // least recent one) and focuses it.
    void SwitchWindow(bool bReverse);
    // Window ids, most recently focused first (visible windows only).
    std::vector<std::uint64_t> RecentOrder() const;
    // Opens the window menu under the top panel's label; it lists every registered window.
    // Never taller than the screen between the top panel and the global status bar: a longer
    // list scrolls (wheel, arrow keys, Page Up/Down); Escape closes it.
    void OpenWindowMenu();
    // The same menu listing only Names (registered names), its left edge LeftPx pixels from
    // the screen's: the top panel's overflow entry.
    void OpenWindowMenu(const std::vector<std::string>& Names, double LeftPx);
    bool IsWindowMenuOpen() const;
    // The labels of the open menu, in order; empty when it is closed.
    std::vector<std::string> WindowMenuLabels() const;
    // Picks a row of the open menu, as a click would.
    void PickWindowMenuItem(size_t Index);
    // Saves the next frame drawn (AfterRender) as a numbered PNG.
    void RequestScreenshot();
    // Takes the screenshot now; the file's path, or empty with a logged reason.
    std::string SaveScreenshot();

    // The window menu's own window id.
    static constexpr std::uint64_t kMenuWindowId = 0x7ffffff0ull;
    // Where screenshots go; the runtime folder's "screenshots" unless set.
    std::string ScreenshotDir;
    ScreenReader ReadScreen;
    // The session's window-state file SaveWindowState writes and LoadWindowState restores;
    // without one they do nothing.
    std::string StateFile;
    // A ScreenReader over the current GL context's drawable (the frame before its swap).
    static bool ReadGLDrawable(std::vector<std::uint8_t>& Rgba, int& Width, int& Height);
    // Catalogue actions the desktop has no behaviour for (logged once when pressed).
    static const std::vector<std::string>& UnboundActions();

private:
    void Remember(std::uint64_t WindowId);
    void CloseWindowMenu();

    DesktopTarvik& App;
    DesktopSession& Session;
    const WindowRegistry& Registry;
    WindowNames Names;
    std::vector<std::uint64_t> Recent;
    std::set<std::string> RanThisFrame;
    std::set<std::string> LoggedUnbound;
    std::string PendingOpen;
    bool bScreenshotPending = false;
};
