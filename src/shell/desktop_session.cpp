#include "shell/desktop_session.h"

#include <algorithm>

#include "core/core.h"
#include "shell/desktop_tarvik.h"
#include "shell/window_registry.h"
#include "ui/glwindow.h"

namespace {

// Default size of a new window in pixels, before it is fitted into the drawable.
constexpr double kDefaultWidthPx = 560.0, kMaxDefaultWidthPx = 960.0;
constexpr double kDefaultHeightPx = 360.0, kMaxDefaultHeightPx = 640.0;
// Each further window opens this far right and down, wrapping after kCascadeSteps.
constexpr double kCascadePx = 32.0;
constexpr int kCascadeSteps = 8;
// Kept free above and below a window as large as the usable area allows.
constexpr double kUsableMarginPx = 8.0;

// Into the usable area, its border too: the border is drawn centred on the window's edge, so
// its outer half lies outside the rectangle, and a window at the area's edge would put it
// past the screen's. Moved where it can be, narrowed where it must.
void KeepOnScreen(GLWindow& Window)
{
    Window.ClampToUsableViewport();
    if (Window.bMaximized || !p || !p->pCoreSDL)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const double Px = Window.bShowBorder ? Window.GetScaledBorderWidthPx() : 0.0;
    const double HX = std::min(Px / W, 0.5), HY = std::min(Px / H, 0.5);
    const auto Inside = [](double& Low, double& High, double Half) {
        const double Shift = std::max(0.0, -1.0 + Half - Low) - std::max(0.0, High + Half - 1.0);
        Low += Shift, High += Shift;
        Low = std::max(Low, -1.0 + Half), High = std::min(High, 1.0 - Half);
    };
    double X1 = Window.X1, X2 = Window.X2, Y2 = Window.Y2, Y1 = Window.Y1;
    Inside(X1, X2, HX);
    Inside(Y2, Y1, HY);
    if (X1 != Window.X1 || X2 != Window.X2 || Y1 != Window.Y1 || Y2 != Window.Y2)
        Window.SetGeometry(X1, Y1, X2, Y2);
}

} // namespace

DesktopSession::DesktopSession(DesktopTarvik& App, const WindowRegistry& Registry) : App(App), Registry(Registry)
{
    App.OnWindowLeaving = LeavingHook{this};
}

DesktopSession::~DesktopSession()
{
    if (const LeavingHook* Hook = App.OnWindowLeaving.target<LeavingHook>(); Hook && Hook->Session == this)
        App.OnWindowLeaving = nullptr;
}

void DesktopSession::KeepLeaving(const GLWindow& Window)
{
    const auto It = Names.find(Window.WindowID);
    if (It != Names.end() && App.GetWindow(Window.WindowID) == &Window)
        Keep(CaptureWindowState(Window, It->second));
}

GLWindow* DesktopSession::Find(const std::string& Name) const
{
    Prune();
    const std::string Registered = Registry.Find(Name);
    for (const auto& [Id, Known] : Names) {
        if (Known == Registered)
            return App.GetWindow(Id);
    }
    return nullptr;
}

std::string DesktopSession::NameOf(std::uint64_t WindowId) const
{
    Prune();
    const auto It = Names.find(WindowId);
    return It == Names.end() ? std::string() : It->second;
}

void DesktopSession::Prune() const
{
    for (auto It = Names.begin(); It != Names.end();) {
        if (App.GetWindow(It->first))
            ++It;
        else
            It = Names.erase(It);
    }
}

std::uint64_t DesktopSession::TakeWindowId(const std::string& RegisteredName)
{
    if (const std::uint64_t Fixed = Registry.FixedWindowId(RegisteredName))
        return Fixed;
    // Numbered from 1 around the ids that registered types keep for themselves, and around
    // windows that others placed.
    while (Registry.IsReservedWindowId(NextWindowId) || App.GetWindow(NextWindowId))
        ++NextWindowId;
    return NextWindowId++;
}

GLWindow* DesktopSession::Create(const std::string& RegisteredName)
{
    const std::uint64_t Id = TakeWindowId(RegisteredName);
    GLWindow* Window = Registry.Create(RegisteredName, App, Id);
    if (!Window) {
        Core::Info("(WW) DesktopSession::Open() - window '%s' could not be created\n", RegisteredName.c_str());
        return nullptr;
    }
    Names[Window->WindowID] = RegisteredName;
    return Window;
}

bool DesktopSession::Keep(const SavedWindow& Entry)
{
    const std::string Registered = Registry.Find(Entry.Name);
    if (Registered.empty())
        return false;
    SavedWindow Closed = Entry;
    Closed.bOpen = false;
    for (auto& [Name, Held] : Kept) {
        if (Name == Registered) {
            Held = std::move(Closed);
            return true;
        }
    }
    Kept.emplace_back(Registered, std::move(Closed));
    return true;
}

bool DesktopSession::TakeKept(const std::string& RegisteredName, SavedWindow& Out)
{
    for (auto It = Kept.begin(); It != Kept.end(); ++It) {
        if (It->first == RegisteredName) {
            Out = std::move(It->second);
            Kept.erase(It);
            return true;
        }
    }
    return false;
}

GLWindow* DesktopSession::Open(const std::string& Name)
{
    const std::string Registered = Registry.Find(Name);
    if (Registered.empty()) {
        Core::Info("(WW) DesktopSession::Open() - unknown window '%s' skipped\n", Name.c_str());
        return nullptr;
    }
    if (GLWindow* Existing = Find(Registered)) {
        App.ActivateWindow(Existing->WindowID, true, true, true);
        return Existing;
    }
    GLWindow* Window = Create(Registered);
    if (!Window)
        return nullptr;
    // A window with a kept state comes back as it was saved (its place, its content).
    SavedWindow Entry;
    if (TakeKept(Registered, Entry))
        ApplyWindowState(*Window, Entry);
    if (Window->X1 == Window->X2 || Window->Y1 == Window->Y2)
        PlaceNew(*Window);
    KeepOnScreen(*Window);
    App.ActivateWindow(Window->WindowID, true, true, false);
    return Window;
}

void DesktopSession::PlaceNew(GLWindow& Window) const
{
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    // The area between the top panel and the global status bar.
    const double PanelPx = App.bTopPanelVisible ? App.GetTopPanelHeightPx() : 0.0;
    const double BarPx = App.GetGlobalStatusBarRenderedHeightPx();
    const double TopPx = PanelPx + (App.bGlobalStatusBarAtTop ? BarPx : 0.0);
    const double BottomPx = App.bGlobalStatusBarAtTop ? 0.0 : BarPx;
    // A window that asks for more room gets it, up to the usable area less a margin.
    const double UsableHeightPx = std::max(H - TopPx - BottomPx - 2.0 * kUsableMarginPx, 1.0);
    const double WidthPx = std::min(
        std::max({std::clamp(W * 0.5, kDefaultWidthPx, kMaxDefaultWidthPx), Window.DefaultWidthPx, Window.MinWidthPx}),
        W * 0.92);
    const double HeightPx = std::min(std::max({std::clamp(H * 0.5, kDefaultHeightPx, kMaxDefaultHeightPx),
                                               Window.DefaultHeightPx, Window.MinHeightPx}),
                                     Window.DefaultHeightPx > 0.0 ? UsableHeightPx : std::min(H * 0.8, UsableHeightPx));
    const double CentreXPx = W * 0.5;
    const double CentreYPx = TopPx + (H - TopPx - BottomPx) * 0.5;

    // Names already holds this window.
    const int Step = int(Names.size() > 0 ? (Names.size() - 1) % kCascadeSteps : 0);
    const double LeftPx = CentreXPx - WidthPx * 0.5 + Step * kCascadePx;
    const double TopEdgePx = CentreYPx - HeightPx * 0.5 + Step * kCascadePx;
    const double X1 = LeftPx * 2.0 / W - 1.0;
    const double X2 = (LeftPx + WidthPx) * 2.0 / W - 1.0;
    const double Y1 = 1.0 - TopEdgePx * 2.0 / H;
    const double Y2 = 1.0 - (TopEdgePx + HeightPx) * 2.0 / H;
    Window.SetGeometry(X1, Y1, X2, Y2);
}

size_t DesktopSession::Restore(const std::vector<SavedWindow>& Saved)
{
    size_t Restored = 0;
    for (const SavedWindow& Entry : Saved) {
        const std::string Registered = Registry.Find(Entry.Name);
        if (Registered.empty()) {
            Core::Info("(WW) DesktopSession::Restore() - unknown window '%s' skipped\n", Entry.Name.c_str());
            continue;
        }
        if (!Entry.bOpen) {
            // An open window's present state wins over the saved one of a closed window.
            if (!Find(Registered))
                Keep(Entry);
            continue;
        }
        SavedWindow Stale;
        TakeKept(Registered, Stale);
        GLWindow* Window = Find(Registered);
        if (!Window)
            Window = Create(Registered);
        if (!Window)
            continue;
        if (!Window->bVisible)
            Window->SetVisible(true);
        ApplyWindowState(*Window, Entry);
        KeepOnScreen(*Window);
        App.ActivateWindow(Window->WindowID, true, true, false);
        ++Restored;
    }
    Prune();
    return Restored;
}

void DesktopSession::Start(const std::string& WindowsSpec, const std::vector<SavedWindow>& Saved,
                           const std::string& DefaultName)
{
    auto SavedEntry = [&](const std::string& Registered) -> const SavedWindow* {
        for (const SavedWindow& Entry : Saved) {
            if (Registry.Find(Entry.Name) == Registered)
                return &Entry;
        }
        return nullptr;
    };
    auto OpenRestored = [&](const std::string& Name, const SavedWindow* Entry) {
        const std::string Registered = Registry.Find(Name);
        if (Registered.empty()) {
            Core::Info("(WW) DesktopSession::Start() - unknown window '%s' skipped\n", Name.c_str());
            return;
        }
        if (Find(Registered)) {
            Core::Info("(WW) DesktopSession::Start() - window '%s' named twice; the second skipped\n",
                       Registered.c_str());
            return;
        }
        if (!Entry) {
            Open(Registered);
            return;
        }
        GLWindow* Window = Create(Registered);
        if (!Window)
            return;
        ApplyWindowState(*Window, *Entry);
        KeepOnScreen(*Window);
        App.ActivateWindow(Window->WindowID, true, true, false);
    };

    if (!WindowsSpec.empty()) {
        for (const std::string& Name : SplitWindowList(WindowsSpec)) {
            const std::string Registered = Registry.Find(Name);
            OpenRestored(Name, Registered.empty() ? nullptr : SavedEntry(Registered));
        }
    } else {
        for (const SavedWindow& Entry : Saved) {
            if (Entry.bOpen)
                OpenRestored(Entry.Name, &Entry);
        }
    }
    Prune();
    // What did not open keeps its saved state (the first entry of a name, as it was read).
    for (const SavedWindow& Entry : Saved) {
        const std::string Registered = Registry.Find(Entry.Name);
        if (Registered.empty() || Find(Registered))
            continue;
        const bool bHeld = std::any_of(Kept.begin(), Kept.end(), [&](const auto& Held) { return Held.first == Registered; });
        if (!bHeld)
            Keep(Entry);
    }
    if (Names.empty() && !DefaultName.empty())
        Open(DefaultName);
}

std::vector<SavedWindow> DesktopSession::Capture() const
{
    Prune();
    std::vector<SavedWindow> Out;
    for (std::uint64_t Id : App.GetStackingOrder()) {
        const auto It = Names.find(Id);
        const GLWindow* Window = App.GetWindow(Id);
        if (It == Names.end() || !Window)
            continue;
        SavedWindow Entry = CaptureWindowState(*Window, It->second);
        // A window hidden with its key (the Terminal, the Debug Console) stays hidden after a
        // restart: its entry keeps its place for when the key shows it again.
        Entry.bOpen = Window->bVisible;
        Out.push_back(std::move(Entry));
    }
    for (const auto& [Name, Entry] : Kept) {
        if (!Find(Name))
            Out.push_back(Entry);
    }
    return Out;
}

bool DesktopSession::SaveTo(const std::string& StateFile, std::string* Reason) const
{
    if (SaveWindowStateFile(StateFile, Capture()))
        return true;
    if (Reason)
        *Reason = "Could not write the window state to '" + StateFile + "'.";
    return false;
}
