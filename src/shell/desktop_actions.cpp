/*
 * Turns key presses into desktop-wide actions and defers the work that must wait for a certain
 * point in the frame. HandleKey matches a press against the action ids and calls Run, which
 * dispatches by id. BeginFrame has to come before the frame's input: it clears the once-per-frame
 * set HandleKey relies on, feeds the focus history the switcher uses, and opens what the menu
 * picked. The menu is a window under a fixed id, looked up at each use, so no pointer to it is
 * kept here. A screenshot request sets a flag that AfterRender consumes.
 */
#include "shell/desktop_actions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <GL/gl.h>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_image.h"
#include "services/app_paths.h"
#include "services/input_actions.h"
#include "services/numbered_file.h"
#include "shell/desktop_session.h"
#include "shell/desktop_tarvik.h"
#include "shell/input_events.h"
#include "shell/window_registry.h"
#include "shell/window_state_file.h"
#include "ui/glwindow.h"
#include "widgets/glcontextmenu.h"

namespace {

// Actions the desktop acts on, in the order a press is checked.
const char* const kDesktopActionIds[] = {
    "OpenDIVazaduvud", "ToggleDropDownTerminal", "ToggleDeveloperConsole", "ToggleKeybindEditor", "ToggleHelp",
    "WindowSwitcher",  "TakeScreenshot",         "ToggleDesktopStatusBar", "ToggleStartMenu", "SaveWindowState",
    "LoadWindowState", "QuitApplication",
};

constexpr int kMenuKey = 1;

// A bare host for the popup: no title bar, border or moves, exactly the popup's rectangle.
// Its title, which the global status bar shows while it has the focus, is the desktop's
// label that opens it.
class WindowMenuHost : public GLWindow
{
public:
    bool Init() override
    {
        if (!GLWindow::Init())
            return false;
        sTitleBarText = "Tarvik";
        // Only the popup shows: the window's own fill would peek out beneath it.
        *pColor = GLColor(0.0f, 0.0f, 0.0f, 0.0f);
        bHasTitleBar = false;
        bShowBorder = false;
        bResizable = false;
        bDraggable = false;
        Menu = EmplaceChild<GLContextMenu>(kMenuKey, 18990);
        if (!Menu)
            return false;
        Menu->bRenderTrigger = false;
        Menu->bVisible = false;
        Menu->bActive = false;
        Menu->bClaimOutsideClicks = true;
        // This host sizes itself to the menu (FitToMenu): the screen is the menu's room.
        Menu->bKeepInsideHostWindow = false;
        return true;
    }
    void Destroy() override
    {
        // Cleared before the base tears the children down, so nothing reaches a dead menu through
        // it.
        Menu = nullptr;
        GLWindow::Destroy();
    }
    // Three rows a step, as lists scroll.
    bool HandleMouseWheel(int DX, int DY) override
    {
        (void)DX;
        // The sign flips because rows count downward: DY = 2 scrolls by -6 rows, towards the top.
        if (Menu && DY != 0)
            Menu->ScrollBy(-3 * DY);
        // A wheel event is claimed whenever the menu exists, even with DY = 0, so it does not go
        // on to a window beneath.
        return Menu != nullptr;
    }
    // The popup's rectangle, which changes as the list scrolls to a row of another height.
    void FitToMenu()
    {
        GLGeometry::Rect Rect;
        // Without an open rectangle the host keeps the one it had.
        if (Menu && Menu->GetOpenRect(Rect)) {
            X1 = Rect.X1;
            Y1 = Rect.YTop;
            X2 = Rect.X2;
            Y2 = Rect.YBottom;
        }
    }
    void BackgroundTick() override
    {
        GLWindow::BackgroundTick();
        FitToMenu();
    }
    GLContextMenu* Menu = nullptr;
};

void DamageScreen()
{
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}

} // namespace

DesktopActions::DesktopActions(DesktopTarvik& App, DesktopSession& Session, const WindowRegistry& Registry,
                               WindowNames Names)
    : App(App), Session(Session), Registry(Registry), Names(std::move(Names))
{
}

DesktopActions::~DesktopActions() = default;

// The list is built on the first call and lives until exit, so callers may hold the reference.
const std::vector<std::string>& DesktopActions::UnboundActions()
{
    static const std::vector<std::string> Ids = {
        "OverviewMode", "VorirIduradedMode", "RivurozarivuMode", "RozuvaZurivMode", "LockScreen",
        "VolumeUp",     "VolumeDown",        "VolumeMute",       "MediaPlayPause",  "MediaStop",
        "MediaNext",    "MediaPrevious",     "MediaRewind",      "MediaFastForward",
    };
    return Ids;
}

bool DesktopActions::HandleKey(const sdl_compat::DesktopEvent& Event)
{
    shell_input::KeyPress Key;
    if (!shell_input::KeyPressOf(Event, Key) || !Key.bDown)
        return false;
    bool bTaken = false;
    for (const char* Id : kDesktopActionIds) {
        // The order of the two tests matters: an id enters RanThisFrame only when its action is
        // pressed. A second key event in the same frame may still find the action pressed, but the
        // insert then fails and it does not run twice.
        if (!Input::WasActionPressed(Id) || !RanThisFrame.insert(Id).second)
            continue;
        // Run stands on the left so that it is called even when bTaken is already true; the other
        // way round, a second action on the same key would be skipped.
        bTaken = Run(Id, Key.bShift) || bTaken;
    }
    // Pressed but not acted on: the key still reaches the window.
    for (const std::string& Id : UnboundActions()) {
        if (Input::WasActionPressed(Id) && RanThisFrame.insert(Id).second)
            Run(Id);
    }
    return bTaken;
}

// Dispatches by id and gives true when a branch took the action, even if its work failed and only
// a notification says so. SaveWindowState and LoadWindowState without a StateFile fail their
// conditions and end in the last branch, like an unknown id.
bool DesktopActions::Run(const std::string& ActionId, bool bShift)
{
    if (ActionId == "OpenDIVazaduvud") {
        // Unlike the toggles, this action only shows its window: a second press does not hide it.
        if (GLWindow* Window = Session.Find(Names.Commander); Window && !Window->bVisible)
            Window->SetVisible(true);
        Session.Open(Names.Commander);
    } else if (ActionId == "ToggleDropDownTerminal") {
        ToggleWindow(Names.Terminal);
    } else if (ActionId == "ToggleDeveloperConsole") {
        ToggleWindow(Names.Console);
    } else if (ActionId == "ToggleKeybindEditor") {
        ToggleWindow(Names.Keybinds);
    } else if (ActionId == "ToggleHelp") {
        ToggleWindow(Names.Help);
    } else if (ActionId == "WindowSwitcher") {
        SwitchWindow(bShift);
    } else if (ActionId == "TakeScreenshot") {
        RequestScreenshot();
    } else if (ActionId == "ToggleDesktopStatusBar") {
        App.bGlobalStatusBarVisible = !App.bGlobalStatusBarVisible;
        // The bar takes room from maximized windows, so they are refitted when it comes or goes.
        App.RefreshMaximizedWindows();
        DamageScreen();
    } else if (ActionId == "SaveWindowState" && !StateFile.empty()) {
        std::string Reason;
        if (Session.SaveTo(StateFile, &Reason))
            App.QueueNotification(Tarvik::NotificationSuccess, "Window state", "Saved", 0);
        else
            App.QueueNotification(Tarvik::NotificationError, "Window state", "Not saved: " + Reason, 0);
    } else if (ActionId == "LoadWindowState" && !StateFile.empty()) {
        WindowStateLoadResult Loaded = LoadWindowStateFile(StateFile);
        if (Loaded.Status == WindowStateLoadStatus::Damaged) {
            App.QueueNotification(Tarvik::NotificationError, "Window state", "Not loaded: " + Loaded.Error, 0);
        } else if (Loaded.Windows.empty()) {
            App.QueueNotification(Tarvik::NotificationInfo, "Window state", "Nothing saved yet", 0);
        } else {
            // The closed windows' saved state comes along, kept for when they open.
            Loaded.Windows.insert(Loaded.Windows.end(), Loaded.Closed.begin(), Loaded.Closed.end());
            // The count comes from Restore, not from the list's length, which now includes the
            // closed windows.
            const size_t Count = Session.Restore(Loaded.Windows);
            App.QueueNotification(Tarvik::NotificationSuccess, "Window state",
                                  "Restored " + std::to_string(Count) + (Count == 1 ? " window" : " windows"), 0);
        }
        DamageScreen();
    } else if (ActionId == "QuitApplication") {
        // Windows holding unsaved work ask first; the frame loop ends once all agreed.
        App.RequestUserQuit();
    } else if (ActionId == "ToggleStartMenu") {
        if (IsWindowMenuOpen())
            CloseWindowMenu();
        else
            OpenWindowMenu();
    } else {
        // The insert succeeds once for each id, so a key pressed repeatedly logs a single line.
        if (LoggedUnbound.insert(ActionId).second)
            Core::Info("tarvik_desktop: '%s' does nothing on this desktop\n", ActionId.c_str());
        return false;
    }
    Core::Info("tarvik_desktop: action %s\n", ActionId.c_str());
    return true;
}

// Hides the window only when it is visible, not iconified and focused. In other states, such as
// shown but behind another window, the call goes on to show it, so one press brings it up and the
// next hides it.
void DesktopActions::ToggleWindow(const std::string& Name)
{
    GLWindow* Window = Session.Find(Name);
    const bool bShown = Window && Window->bVisible && !Window->bIconified;
    if (bShown && App.GetFocusedWindow() == Window) {
        // Hidden, not closed: the terminal keeps its shell, every window its state.
        const std::uint64_t Id = Window->WindowID;
        Window->SetVisible(false);
        const std::vector<std::uint64_t>& Order = App.GetStackingOrder();
        std::uint64_t Next = 0;
        // The stacking order runs from back to front, so the walk starts at its end and stops at
        // the first usable window; 0 means none found. With {5, 7, 9}, hiding 9 while 7 is
        // iconified gives the focus to 5.
        for (auto It = Order.rbegin(); It != Order.rend() && !Next; ++It) {
            const GLWindow* Other = App.GetWindow(*It);
            if (*It != Id && *It != kMenuWindowId && Other && Other->bVisible && Other->bActive && !Other->bIconified)
                Next = *It;
        }
        if (Next)
            App.ActivateWindow(Next, false, true, false);
        else
            App.ClearWindowFocus();
        Core::Info("tarvik_desktop: '%s' hidden\n", Name.c_str());
        DamageScreen();
        return;
    }
    if (Window && !Window->bVisible)
        Window->SetVisible(true);
    if (GLWindow* Shown = Session.Open(Name))
        Remember(Shown->WindowID);
    Core::Info("tarvik_desktop: '%s' shown\n", Name.c_str());
}

void DesktopActions::Remember(std::uint64_t WindowId)
{
    // Id 0 means no window, and the menu must not become a switcher target.
    if (!WindowId || WindowId == kMenuWindowId)
        return;
    // Removing the id before putting it in front keeps entries unique: {4, 7, 9} becomes {9, 4, 7}
    // after Remember(9).
    Recent.erase(std::remove(Recent.begin(), Recent.end(), WindowId), Recent.end());
    Recent.insert(Recent.begin(), WindowId);
}

std::vector<std::uint64_t> DesktopActions::RecentOrder() const
{
    std::vector<std::uint64_t> Out;
    // Recent may still hold ids of closed or hidden windows, so each is looked up again. Iconified
    // windows pass here, unlike in ToggleWindow's search for the next focus.
    auto Usable = [this](std::uint64_t Id) {
        const GLWindow* Window = App.GetWindow(Id);
        return Id != kMenuWindowId && Window && Window->bVisible && Window->bActive;
    };
    for (std::uint64_t Id : Recent)
        if (Usable(Id))
            Out.push_back(Id);
    // Windows never focused since they opened follow, front-most first.
    const std::vector<std::uint64_t>& Order = App.GetStackingOrder();
    for (auto It = Order.rbegin(); It != Order.rend(); ++It)
        if (Usable(*It) && std::find(Out.begin(), Out.end(), *It) == Out.end())
            Out.push_back(*It);
    return Out;
}

void DesktopActions::SwitchWindow(bool bReverse)
{
    // Noting the focused window first puts it at index 0 when it is usable, which is what makes
    // Order[1] the one used before it.
    if (const GLWindow* Focused = App.GetFocusedWindow())
        Remember(Focused->WindowID);
    // Holds usable windows only. As it replaces Recent below, ids of closed or hidden windows drop
    // out of the history.
    const std::vector<std::uint64_t> Order = RecentOrder();
    if (Order.size() < 2)
        return;
    // From {1, 2, 3} a forward press picks 2 and leaves {2, 1, 3}, so the next one returns to 1. A
    // reverse press picks 3 and leaves {3, 1, 2}, so the next one picks 2.
    const std::uint64_t Target = bReverse ? Order.back() : Order[1];
    App.ActivateWindow(Target, true, true, true);
    // The target goes first, the rest keep their order: repeated reverse presses walk back
    // through the list, a forward press returns to the window just left.
    Recent = Order;
    Remember(Target);
    Core::Info("tarvik_desktop: switched to '%s'\n", Session.NameOf(Target).c_str());
}

void DesktopActions::BeginFrame()
{
    RanThisFrame.clear();
    if (const GLWindow* Focused = App.GetFocusedWindow())
        Remember(Focused->WindowID);
    // The cast gives null when there is no such window, which skips the check.
    auto* Host = dynamic_cast<WindowMenuHost*>(App.GetWindow(kMenuWindowId));
    if (Host && (!Host->Menu || !Host->Menu->bOpen))
        CloseWindowMenu();
    if (!PendingOpen.empty()) {
        // The name is taken out before anything is opened, so a pick is acted on once. A
        // moved-from string has no specified content, hence the clear.
        const std::string Name = std::move(PendingOpen);
        PendingOpen.clear();
        if (GLWindow* Window = Session.Find(Name); Window && !Window->bVisible)
            Window->SetVisible(true);
        if (GLWindow* Opened = Session.Open(Name))
            Remember(Opened->WindowID);
        Core::Info("tarvik_desktop: window menu picked '%s'\n", Name.c_str());
    }
}

void DesktopActions::OpenWindowMenu()
{
    OpenWindowMenu(Registry.Names(), 0.0);
}

void DesktopActions::OpenWindowMenu(const std::vector<std::string>& Names, double LeftPx)
{
    // An earlier menu goes first, which frees the fixed window id for the new host.
    CloseWindowMenu();
    auto* Host = App.EmplaceWindow<WindowMenuHost>(kMenuWindowId);
    if (!Host || !Host->Menu) {
        Core::Info("(WW) tarvik_desktop: the window menu could not be made\n");
        App.DestroyWindow(kMenuWindowId);
        return;
    }
    std::vector<GLContextMenu::Item> Items;
    const std::vector<std::string>& All = Registry.Names();
    // Rows follow the registry's order, not that of Names, and names that are not registered are
    // left out. An item's id is its registry position plus one, even in a filtered list: with A,
    // B, C registered and only C asked for, the single row has id 3.
    for (size_t Index = 0; Index < All.size(); ++Index)
        if (std::find(Names.begin(), Names.end(), All[Index]) != Names.end())
            Items.push_back({int(Index) + 1, All[Index], true, false});
    Host->Menu->SetItems(Items);
    // The handler only records the name; BeginFrame opens the window later, so the menu is not
    // destroyed from inside its own signal. It captures this, so these actions must outlive the
    // menu window.
    Host->Menu->SignalItemSelected.connect([this](int Id) {
        const std::vector<std::string>& Names = Registry.Names();
        if (Id >= 1 && size_t(Id) <= Names.size())
            PendingOpen = Names[size_t(Id) - 1];
    });
    // Just under the panel's label (or the entry that opened it), down to the global status
    // bar at most.
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    const double PanelPx = App.bTopPanelVisible ? App.GetTopPanelHeightPx() : 0.0;
    const double BarPx = App.GetGlobalStatusBarRenderedHeightPx();
    // The menu starts below whatever sits at the top and ends above whatever sits at the bottom.
    // With H = 1000, a 30 px panel and a 20 px bar at the bottom, TopPx is 30 and BottomPx 20.
    const double TopPx = PanelPx + (App.bGlobalStatusBarAtTop ? BarPx : 0.0);
    const double BottomPx = App.bGlobalStatusBarAtTop ? 0.0 : BarPx;
    constexpr double kGapPx = 2.0;
    // A gap is kept at both ends: the example leaves 1000 - 30 - 20 - 4 = 946 px. The floor of 1
    // keeps the height positive on a tiny screen.
    Host->Menu->MaxMenuHeightPx = std::max(H - TopPx - BottomPx - 2.0 * kGapPx, 1.0);
    // Pixels become screen units from -1 to 1 with y upward: a top 32 px down at H = 1000 is 1 -
    // 0.064 = 0.936. LeftPx = 0 would give -1, which the limit moves to -0.995, just inside the
    // edge.
    Host->Menu->OpenAt(std::max(-0.995, LeftPx * 2.0 / W - 1.0), 1.0 - 2.0 * (TopPx + kGapPx) / H, false);
    // Fitted at once, so the host has the popup's rectangle before its first background tick.
    Host->FitToMenu();
    App.ActivateWindow(kMenuWindowId, true, true, false);
    Core::Info("tarvik_desktop: window menu open (%zu windows)\n", Items.size());
    DamageScreen();
}

bool DesktopActions::IsWindowMenuOpen() const
{
    // The host can outlast its menu until the next BeginFrame, so finding the window is not
    // enough: bOpen decides.
    auto* Host = dynamic_cast<WindowMenuHost*>(App.GetWindow(kMenuWindowId));
    return Host && Host->Menu && Host->Menu->bOpen;
}

std::vector<std::string> DesktopActions::WindowMenuLabels() const
{
    std::vector<std::string> Out;
    auto* Host = dynamic_cast<WindowMenuHost*>(App.GetWindow(kMenuWindowId));
    if (Host && Host->Menu && Host->Menu->bOpen)
        for (const GLContextMenu::Item& Item : Host->Menu->GetItems())
            Out.push_back(Item.Label);
    return Out;
}

void DesktopActions::PickWindowMenuItem(size_t Index)
{
    // The labels are copies, so they stay valid after the menu is destroyed. A closed menu gives
    // none, and every Index is then out of range.
    const std::vector<std::string> Labels = WindowMenuLabels();
    if (Index >= Labels.size())
        return;
    PendingOpen = Labels[Index];
    CloseWindowMenu();
    // Called here so that the pick is opened before returning. It also clears the set of actions
    // that ran this frame.
    BeginFrame();
}

void DesktopActions::CloseWindowMenu()
{
    // With no menu there is nothing to log or redraw, so callers need not check first.
    if (App.GetWindow(kMenuWindowId)) {
        App.DestroyWindow(kMenuWindowId);
        Core::Info("tarvik_desktop: window menu closed\n");
        DamageScreen();
    }
}

void DesktopActions::RequestScreenshot()
{
    bScreenshotPending = true;
    // An idle desktop draws nothing, so damage is added to get the frame that AfterRender waits
    // for.
    DamageScreen();
}

void DesktopActions::AfterRender()
{
    if (!bScreenshotPending)
        return;
    // Cleared before saving, so a failed screenshot is not tried again on every later frame.
    bScreenshotPending = false;
    SaveScreenshot();
}

std::string DesktopActions::SaveScreenshot()
{
    const std::string Dir = ScreenshotDir.empty() ? AppPaths::RuntimeDir() + "/screenshots" : ScreenshotDir;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    // ReadScreen is tested before the call because calling an empty std::function throws. The size
    // check keeps the PNG writer within the buffer: a 2 by 2 picture needs 16 bytes. The casts
    // come before the products, which could overflow an int.
    if (!ReadScreen || !ReadScreen(Pixels, Width, Height) || Width <= 0 || Height <= 0 ||
        Pixels.size() < size_t(Width) * size_t(Height) * 4) {
        Core::Info("(WW) tarvik_desktop: no screenshot: the screen could not be read\n");
        return {};
    }
    std::error_code Ec;
    // This overload reports through Ec instead of throwing; a folder that could not be made shows
    // up when the file is reserved.
    std::filesystem::create_directories(Dir, Ec);
    NumberedFile File;
    int Errno = 0;
    if (!ReserveNumberedFile(Dir, "screenshot", ".png", File, &Errno)) {
        Core::Info("(WW) tarvik_desktop: no screenshot in '%s': %s\n", Dir.c_str(), std::strerror(Errno));
        App.QueueNotification(Tarvik::NotificationError, "Screenshot", std::string("Not saved: ") + std::strerror(Errno), 0);
        return {};
    }
    if (sdl_compat::SavePNGFile(Pixels.data(), Width, Height, File.Path.c_str()) != sdl_compat::SavePNGResult::Saved) {
        Core::Info("(WW) tarvik_desktop: screenshot '%s' could not be written\n", File.Path.c_str());
        App.QueueNotification(Tarvik::NotificationError, "Screenshot", "Not saved: " + File.FileName, 0);
        return {};
    }
    Core::Info("tarvik_desktop: screenshot saved to '%s'\n", File.Path.c_str());
    App.QueueNotification(Tarvik::NotificationSuccess, "Screenshot", "Saved " + File.FileName, 0);
    return File.Path;
}

bool DesktopActions::ReadGLDrawable(std::vector<std::uint8_t>& Rgba, int& Width, int& Height)
{
    if (!p || !p->pCoreSDL)
        return false;
    Width = p->pCoreSDL->Width;
    Height = p->pCoreSDL->Height;
    if (Width <= 0 || Height <= 0)
        return false;
    const size_t Row = size_t(Width) * 4;
    std::vector<std::uint8_t> BottomUp(Row * size_t(Height));
    // Alignment 1 means no padding after a row, so each is exactly Row bytes, as the copy below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.data());
    // On an error Rgba is left untouched, though Width and Height are already set.
    if (glGetError() != GL_NO_ERROR)
        return false;
    Rgba.resize(BottomUp.size());
    // OpenGL gives the bottom row first and the caller expects the top one, so rows are copied in
    // reverse: with Height = 3, row 0 comes from row 2 and row 2 from row 0.
    for (int Y = 0; Y < Height; ++Y)
        std::memcpy(Rgba.data() + size_t(Y) * Row, BottomUp.data() + size_t(Height - 1 - Y) * Row, Row);
    // The desktop draws opaque; a stray alpha would make the file see-through.
    for (size_t Index = 3; Index < Rgba.size(); Index += 4)
        Rgba[Index] = 255;
    return true;
}
