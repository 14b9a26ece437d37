// GLWindow's model: life cycle, the state setters (each reports a real change as a
// WindowEvent), geometry, border auto-hide, theme-scaled metrics, derived rectangles, the
// status bar's fields and maximizing within the usable area. Drawing is in glwindow_render.cpp
// and the pointer, keys and text are in glwindow_input.cpp; both work on the state kept here.
//
// Sections, in order: [Life cycle], [State setters], [Geometry], [Border auto-hide], [Metrics],
// [Derived rectangles], [Status bar], [Maximize and the usable area]
#include "ui/glwindow.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glui_internal.h"
#include "ui/window_events.h"

namespace {

// Floors for resizable windows, in drawable pixels: a window's own MinWidthPx or MinHeightPx can
// raise them but not lower them.
constexpr double kDefaultResizableWindowMinWidthPx = 180.0;
constexpr double kDefaultResizableWindowMinHeightPx = 120.0;

using GLUiInternal::App;

// The foot of the status bar that text keeps clear of: the window border's inner half (the
// bar starts inside its outer half) or the inner half of the bar's own outline, the higher.
double StatusBarFootNDC(const GLWindow& Window, double H)
{
    // One pixel is 2 / H in NDC, so width / H is half the border. Taking off the inset where the
    // bar starts leaves the rest of that half: a 4 px border at H = 1000 gives 0.004 - 0.002 =
    // 0.002, one pixel.
    const double BorderInner = Window.GetScaledBorderWidthPx() / H - Window.GetScaledBorderWidthNDCY();
    return std::max(BorderInner, Window.GetScaledStatusBarBorderWidthPx() / H);
}

WindowEvent NewEvent()
{
    // The emitters below fill in just the ID, the type and the pair of values that changed; the
    // timestamp and workspaces are handed on as set here.
    WindowEvent Event;
    Event.TimestampMs = 0;
    Event.OldWorkspace = -1;
    Event.NewWorkspace = -1;
    return Event;
}

void EmitWindowChange(std::uint64_t WindowID, WindowEventType Type, WindowEvent Event)
{
    // With no application the event is dropped, yet the caller's state change stands, so the
    // setters also work before one exists.
    Tarvik* Application = App();
    if (!Application)
        return;
    Event.WindowID = WindowID;
    Event.Type = Type;
    Application->EmitWindowEvent(std::move(Event));
}

void EmitFlagChange(std::uint64_t WindowID, WindowEventType Type, bool bOld, bool bNew)
{
    WindowEvent Event = NewEvent();
    Event.OldValue = bOld;
    Event.NewValue = bNew;
    EmitWindowChange(WindowID, Type, std::move(Event));
}

WindowEventGeometry Geometry(double X1, double Y1, double X2, double Y2)
{
    WindowEventGeometry G;
    G.X1 = X1, G.Y1 = Y1, G.X2 = X2, G.Y2 = Y2;
    return G;
}

void EmitGeometryChange(std::uint64_t WindowID, WindowEventType Type, const WindowEventGeometry& Old,
                        const WindowEventGeometry& New)
{
    WindowEvent Event = NewEvent();
    Event.OldGeometry = Old;
    Event.NewGeometry = New;
    EmitWindowChange(WindowID, Type, std::move(Event));
}

// A NaN on either side counts as a change.
bool SameValue(double A, double B)
{
    // The comparison is exact, so a difference from rounding is reported as a change too.
    return A == B;
}

void DeleteColour(GLColor*& Colour)
{
    // Nulling the pointer lets Destroy be followed by the destructor without a double delete.
    delete Colour;
    Colour = nullptr;
}

// The eight colours Init creates; deleted pointers become null.
void DeletePalette(GLWindow& W)
{
    for (GLColor** Colour : {&W.pColor, &W.pBorderColor, &W.pBorderColorFocussed, &W.pTitleBarColor,
                             &W.pTitleBarTextColor, &W.pStatusBarColor, &W.pStatusBarBorderColor,
                             &W.pStatusBarTextColor})
        DeleteColour(*Colour);
}

// Grows [Low, High] around its centre to at least Min; the result is ordered.
void WidenAxis(double& Low, double& High, double Min)
{
    // An inverted pair has a negative size and is widened as well, while a NaN size fails the test
    // and leaves the pair alone. With Min 0.4, [0.1, 0.2] becomes [-0.05, 0.35] around 0.15.
    const double Size = High - Low;
    if (!(Size < Min))
        return;
    const double Centre = 0.5 * (Low + High);
    Low = Centre - 0.5 * Min;
    High = Centre + 0.5 * Min;
}

bool ScreenHolds(const Tarvik::ViewScreenRect& S, double X, double Y)
{
    // Left and bottom edges count, right and top do not, so a point on the edge shared by two
    // adjoining screens belongs to one of them. Adding in double keeps large int values from
    // overflowing.
    return S.X <= X && X < double(S.X) + S.Width && S.Y <= Y && Y < double(S.Y) + S.Height;
}

// Y grows upwards here: Y1 is the top and Y2 the bottom, as in the window's own coordinates.
struct NDCRect
{
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
};

// Picks a view in pixels, takes the margin and any reserved strips off it, then converts to NDC.
// The window is only read; the callers store the result and send the events.
NDCRect ComputeMaximizedWindowRect(const GLWindow& Window, GLWindow::MaximizeTarget Target, bool UsePointer)
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // The whole drawable is the fallback without an application, and also the view for targets
    // other than MaximizeViewScreen.
    Tarvik::ViewScreenRect View{0, 0, int(W), int(H)};
    Tarvik* Application = App();
    bool bMainView = false;
    if (Application) {
        const Tarvik::ViewScreenRect Main = Application->GetMainViewScreen();
        if (Target == GLWindow::MaximizeViewScreen) {
            View = Main;
            bool bChosen = false;
            const std::vector<Tarvik::ViewScreenRect> Screens = Application->GetViewScreens();
            const Mouse* Pointer = p ? p->pMouse : nullptr;
            // The pointer decides just while it is over this window; otherwise, or with no mouse,
            // the window's centre does.
            if (UsePointer && Pointer && Pointer->X3D >= Window.X1 && Pointer->X3D <= Window.X2 &&
                Pointer->Y3D <= Window.Y1 && Pointer->Y3D >= Window.Y2) {
                // View screens measure Y from the bottom, so the pointer's Y is flipped: at H =
                // 1000, a Y of 100 becomes 900.
                const double PX = Pointer->X, PY = H - Pointer->Y;
                for (const Tarvik::ViewScreenRect& S : Screens) {
                    if (ScreenHolds(S, PX, PY)) {
                        View = S;
                        bChosen = true;
                        break;
                    }
                }
            }
            if (!bChosen) {
                // A maximized window is placed by its remembered windowed rectangle, so the screen
                // choice follows where it stood before maximizing and not the area it fills now.
                double CX1 = Window.X1, CY1 = Window.Y1, CX2 = Window.X2, CY2 = Window.Y2;
                if (Window.bMaximized && Window.bHasWindowedBounds) {
                    CX1 = Window.WindowedX1, CY1 = Window.WindowedY1;
                    CX2 = Window.WindowedX2, CY2 = Window.WindowedY2;
                }
                // Averages the two edges and maps NDC to pixels in one step: edges -1 and 0 at W =
                // 1920 give (-1 + 0 + 2) / 4 * 1920 = 480. If no screen holds the centre, the main
                // view chosen above stays.
                const double CX = std::round((CX1 + CX2 + 2.0) / 4.0 * W);
                const double CY = std::round((CY1 + CY2 + 2.0) / 4.0 * H);
                for (const Tarvik::ViewScreenRect& S : Screens) {
                    if (ScreenHolds(S, CX, CY)) {
                        View = S;
                        break;
                    }
                }
            }
            // Panels and bars are subtracted from the main view alone; other screens lose just the
            // margin.
            bMainView = View == Main;
        } else {
            bMainView = View == Main;
        }
    }
    const double Margin = GLTheme::FixedScalePx(8.0, 4.0, 24.0);
    double TopReserve = 0.0, BottomReserve = 0.0;
    if (Application && bMainView) {
        const double StatusPx = Application->GetGlobalStatusBarRenderedHeightPx();
        if (Application->bTopPanelVisible)
            TopReserve += Application->GetTopPanelHeightPx();
        if (Application->bGlobalStatusBarVisible && Application->bGlobalStatusBarAtTop)
            TopReserve += StatusPx;
        // Reserved pixels count whether or not the panel and the status bar are visible.
        TopReserve += Application->ReservedTopPx;
        if (Application->bGlobalStatusBarVisible && !Application->bGlobalStatusBarAtTop)
            BottomReserve += StatusPx;
        BottomReserve += Application->ReservedBottomPx;
    }
    NDCRect R;
    // Pixels become NDC as value * 2 / size - 1. With a view 1000 px high at Y 0, H = 1000, a top
    // reserve of 30 and a margin of 8, Y1 is 962 * 2 / 1000 - 1 = 0.924 and Y2 is -0.984. Reserves
    // larger than the view give an inverted rectangle.
    R.X1 = (View.X + Margin) * 2.0 / W - 1.0;
    R.X2 = (double(View.X) + View.Width - Margin) * 2.0 / W - 1.0;
    R.Y1 = (double(View.Y) + View.Height - TopReserve - Margin) * 2.0 / H - 1.0;
    R.Y2 = (View.Y + BottomReserve + Margin) * 2.0 / H - 1.0;
    return R;
}

// Keeps (X1, Y1, X2, Y2) inside Area, shrinking it to the area when larger.
void ClampInto(const NDCRect& Area, double& X1, double& Y1, double& X2, double& Y2)
{
    // The size is limited first, then the left and bottom edges are moved and the others rebuilt
    // from them. In an area from -1 to 1, X from 0.8 to 1.4 keeps its 0.6 width and becomes 0.4 to
    // 1.0. The area must be ordered; the inner max keeps clamp's bounds in order if rounding makes
    // the upper one smaller.
    const double W = std::min(std::max(X2 - X1, 0.0), Area.X2 - Area.X1);
    const double H = std::min(std::max(Y1 - Y2, 0.0), Area.Y1 - Area.Y2);
    X1 = std::clamp(X1, Area.X1, std::max(Area.X1, Area.X2 - W));
    X2 = X1 + W;
    Y2 = std::clamp(Y2, Area.Y2, std::max(Area.Y2, Area.Y1 - H));
    Y1 = Y2 + H;
}

std::string TrimSpace(const std::string& Text)
{
    // The cast matters because isspace is undefined for negative char values, which UTF-8 bytes
    // can be.
    size_t Begin = 0, End = Text.size();
    while (Begin < End && std::isspace(static_cast<unsigned char>(Text[Begin])))
        ++Begin;
    while (End > Begin && std::isspace(static_cast<unsigned char>(Text[End - 1])))
        --End;
    return Text.substr(Begin, End - Begin);
}

} // namespace

// ----
// [Life cycle]
// ----

GLWindow::GLWindow() = default;

// Only the ID is set here; the palette, the default title and IDString come from Init.
GLWindow::GLWindow(std::uint64_t ID) : WindowID(ID) {}

GLWindow::~GLWindow()
{
    // A window deleted without Destroy would otherwise leak its palette.
    DeletePalette(*this);
}

bool GLWindow::Init()
{
    // A second Init keeps the palette objects, so cached pointers stay valid.
    auto Make = [](GLColor*& Colour, const GLColor& Value) {
        if (!Colour)
            Colour = new GLColor(Value);
        else
            *Colour = Value;
    };
    Make(pColor, GLColor());
    Make(pBorderColor, GLColor(0.5f, 0.5f, 0.5f, 1.0f));
    // The theme's focus colour is copied as it is at this call.
    Make(pBorderColorFocussed, GLTheme::FocusBorderColor());
    Make(pTitleBarColor, GLColor(0.75f, 0.75f, 0.0f, 1.0f));
    Make(pTitleBarTextColor, GLColor(0.0f, 0.0f, 0.0f, 1.0f));
    Make(pStatusBarColor, GLColor(0.1f, 0.1f, 0.14f, 0.95f));
    Make(pStatusBarBorderColor, GLColor(0.55f, 0.55f, 0.62f, 1.0f));
    Make(pStatusBarTextColor, GLColor(0.92f, 0.92f, 0.96f, 1.0f));
    // The title is assigned directly, so no TitleChanged event is sent, and a second Init puts
    // this default back over a title set since. snprintf cuts the text to the buffer if needed.
    std::snprintf(sTBText, sizeof(sTBText), "WindowID = %lu", static_cast<unsigned long>(WindowID));
    sTitleBarText = sTBText;
    IDString = std::to_string(WindowID) + ":";
    return true;
}

void GLWindow::Destroy()
{
    // Children are destroyed while the map still holds them; clearing it first could free them
    // before their own Destroy ran. Null entries are skipped.
    for (auto& [Key, Child] : GLChildWindowMap) {
        if (Child)
            Child->Destroy();
    }
    GLChildWindowMap.clear();
    DeletePalette(*this);
}

GLChildWindow* GLWindow::GetChild(int Key)
{
    // Uses find because operator[] would insert an empty entry for an unknown key. The pointer
    // returned does not own the child.
    const auto It = GLChildWindowMap.find(Key);
    return It == GLChildWindowMap.end() ? nullptr : It->second.get();
}

const GLChildWindow* GLWindow::GetChild(int Key) const
{
    const auto It = GLChildWindowMap.find(Key);
    return It == GLChildWindowMap.end() ? nullptr : It->second.get();
}

void GLWindow::SetColor(GLColor* pNewColor)
{
    // Channels are copied into the existing object, so pointers to pColor stay valid and the
    // caller keeps ownership of its colour. Before Init or after Destroy there is no object and
    // the call does nothing.
    if (!pNewColor || !pColor)
        return;
    pColor->R = pNewColor->R;
    pColor->G = pNewColor->G;
    pColor->B = pNewColor->B;
    pColor->Alpha = pNewColor->Alpha;
}

// ----
// [State setters]
// ----

namespace {

// Stores a flag and reports the change; nothing when it is equal.
void SetFlag(std::uint64_t WindowID, bool& Field, bool bState, WindowEventType WhenTrue, WindowEventType WhenFalse)
{
    if (Field == bState)
        return;
    const bool bOld = Field;
    // The field is stored before the event goes out, so a listener that reads the window back sees
    // the new state.
    Field = bState;
    EmitFlagChange(WindowID, bState ? WhenTrue : WhenFalse, bOld, bState);
}

} // namespace

void GLWindow::SetVisible(bool bState)
{
    SetFlag(WindowID, bVisible, bState, WindowEventType::Shown, WindowEventType::Hidden);
}

void GLWindow::SetActive(bool bState)
{
    SetFlag(WindowID, bActive, bState, WindowEventType::Activated, WindowEventType::Deactivated);
}

void GLWindow::SetIconified(bool bState)
{
    // Restored is also sent by SetMaximized when a window leaves the maximized state, so the type
    // alone does not tell which of the two ended.
    SetFlag(WindowID, bIconified, bState, WindowEventType::Minimized, WindowEventType::Restored);
}

void GLWindow::SetSticky(bool bState)
{
    // Both directions share one event type; NewValue tells whether the flag was set or cleared.
    SetFlag(WindowID, bSticky, bState, WindowEventType::StateChanged, WindowEventType::StateChanged);
}

void GLWindow::SetAlwaysOnTop(bool bState)
{
    SetFlag(WindowID, bAlwaysOnTop, bState, WindowEventType::AlwaysOnTopChanged, WindowEventType::AlwaysOnTopChanged);
}

void GLWindow::SetWindowOpacity(float Opacity)
{
    // NaN reads as fully opaque rather than poisoning the colour.
    const float Clamped = std::isnan(Opacity) ? 1.0f : std::clamp(Opacity, 0.2f, 1.0f);
    // The clamped value is compared, so asking for 0.1 when the opacity is already 0.2 changes
    // nothing and sends nothing.
    if (std::fabs(Clamped - WindowOpacity) < 0.0001f)
        return;
    const float Old = WindowOpacity;
    WindowOpacity = Clamped;
    if (pColor)
        pColor->Alpha = Clamped;
    // The event has flags and no number: they tell on which side of one half the old and new
    // opacity lie. A step from 0.9 to 0.6 is still sent, as true to true.
    EmitFlagChange(WindowID, WindowEventType::OpacityChanged, Old > 0.5f, Clamped > 0.5f);
}

void GLWindow::SetTitle(const std::string& Title)
{
    if (sTitleBarText == Title)
        return;
    // The old title has to be copied before the assignment below overwrites it.
    WindowEvent Event = NewEvent();
    Event.OldTitle = sTitleBarText;
    Event.NewTitle = Title;
    sTitleBarText = Title;
    EmitWindowChange(WindowID, WindowEventType::TitleChanged, std::move(Event));
}

// ----
// [Geometry]
// ----

void GLWindow::SetGeometry(double NewX1, double NewY1, double NewX2, double NewY2)
{
    // Only a resizable window has its corners put in order and its size raised to the minimum; any
    // other takes the coordinates exactly as given.
    if (bResizable) {
        if (NewX1 > NewX2)
            std::swap(NewX1, NewX2);
        if (NewY1 < NewY2)
            std::swap(NewY1, NewY2);
        // Widening comes before the comparison, so a request that is too small but grows back to
        // the current rectangle sends no event. The Y pair is passed bottom first because
        // WidenAxis expects the lower value first.
        WidenAxis(NewX1, NewX2, GetMinWidthNDC());
        WidenAxis(NewY2, NewY1, GetMinHeightNDC());
    }
    if (SameValue(NewX1, X1) && SameValue(NewY1, Y1) && SameValue(NewX2, X2) && SameValue(NewY2, Y2))
        return;
    const WindowEventGeometry Old = Geometry(X1, Y1, X2, Y2);
    // The top left corner decides the event type: if it stays, this is Resized, otherwise Moved,
    // even when the size changed with it, as when the left edge is dragged. GeometryChanged
    // follows in both cases.
    const bool bCornerKept = SameValue(NewX1, X1) && SameValue(NewY1, Y1);
    X1 = NewX1, Y1 = NewY1, X2 = NewX2, Y2 = NewY2;
    const WindowEventGeometry New = Geometry(X1, Y1, X2, Y2);
    EmitGeometryChange(WindowID, bCornerKept ? WindowEventType::Resized : WindowEventType::Moved, Old, New);
    EmitGeometryChange(WindowID, WindowEventType::GeometryChanged, Old, New);
}

void GLWindow::SetPresentationGeometry(double NewX1, double NewY1, double NewX2, double NewY2)
{
    // These coordinates are kept apart from X1 to Y2: no minimum size is applied, no event is sent
    // and the real geometry stays as it was.
    PresentationX1 = NewX1, PresentationY1 = NewY1, PresentationX2 = NewX2, PresentationY2 = NewY2;
    bHasPresentationGeometry = true;
}

void GLWindow::ClearPresentationGeometry()
{
    // The old coordinates remain stored, so readers must test the flag before using them.
    bHasPresentationGeometry = false;
}

// Corrects the rectangle in place without an event; SetMaximized, which calls it while restoring,
// reports the final geometry itself.
void GLWindow::EnforceMinimumSize()
{
    const double MinW = GetMinWidthNDC(), MinH = GetMinHeightNDC();
    const double Width = X2 - X1, Height = Y1 - Y2;
    if (!(Width < MinW) && !(Height < MinH))
        return;
    const double CX = 0.5 * (X1 + X2), CY = 0.5 * (Y1 + Y2);
    // The absolute value keeps the extent of an inverted rectangle while putting it in order: a
    // width of -0.5 with a minimum of 0.3 becomes 0.5, not 0.3. Both axes are rebuilt around the
    // centre even if just one was short.
    const double NewW = std::max(std::fabs(Width), MinW), NewH = std::max(std::fabs(Height), MinH);
    X1 = CX - 0.5 * NewW, X2 = CX + 0.5 * NewW;
    Y2 = CY - 0.5 * NewH, Y1 = CY + 0.5 * NewH;
}

// ----
// [Border auto-hide]
// ----

void GLWindow::SetBorderAutoHideEnabled(bool bEnabled, double DelaySec)
{
    // Turning auto-hide on does not show the border by itself: with no deadline set, the next
    // UpdateBorderAutoHide hides it until TouchBorderAutoHide is called. Turning it off shows the
    // border at once and forgets the deadline.
    bBorderAutoHideEnabled = bEnabled;
    BorderAutoHideDelaySec = DelaySec < 0.0 ? 0.0 : DelaySec;
    if (!bEnabled) {
        BorderAutoHideUntilMs = 0;
        bShowBorder = true;
    }
}

std::uint64_t GLWindow::NowMs()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set, which could otherwise hold the
    // border or hide it early. Its values mean nothing outside this run.
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void GLWindow::TouchBorderAutoHide()
{
    if (!bBorderAutoHideEnabled)
        return;
    bShowBorder = true;
    // A negative or non-finite delay shows the border only until now.
    const double DelayMs = std::round(BorderAutoHideDelaySec * 1000.0);
    // The cap keeps the conversion to an integer within range for huge delays. A delay of 1.5 s
    // gives 1500.
    const std::uint64_t Extra = std::isfinite(DelayMs) && DelayMs > 0.0 ? std::uint64_t(std::fmin(DelayMs, 1e15)) : 0;
    BorderAutoHideUntilMs = NowMs() + Extra;
}

void GLWindow::UpdateBorderAutoHide()
{
    if (!bBorderAutoHideEnabled)
        return;
    // Zero means no touch has happened yet. Nothing here runs on a timer, so the border disappears
    // only when this is called after the deadline.
    bShowBorder = BorderAutoHideUntilMs != 0 && BorderAutoHideUntilMs >= NowMs();
}

// ----
// [Metrics]
// ----

double GLWindow::GetScaledBorderWidthPx() const
{
    return GLTheme::ScalePx(BorderWidth, 1.0, 256.0);
}

double GLWindow::GetScaledBorderWidthNDCX() const
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // A pixel is 2 / W in NDC, so this inset is a quarter of the border's width: 4 px at W = 1000
    // gives 0.002, one pixel. The derived rectangles below start from it.
    return GetScaledBorderWidthPx() * 0.5 / W;
}

double GLWindow::GetScaledBorderWidthNDCY() const
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    return GetScaledBorderWidthPx() * 0.5 / H;
}

double GLWindow::GetMinWidthNDC() const
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // The result depends on the current drawable size, so it must be asked for again after a
    // resize: 180 px is 0.1875 at W = 1920 and twice that at 960.
    const double Px = bResizable ? std::max(MinWidthPx, kDefaultResizableWindowMinWidthPx) : std::max(MinWidthPx, 0.0);
    return 2.0 / W * Px;
}

double GLWindow::GetMinHeightNDC() const
{
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double Px =
        bResizable ? std::max(MinHeightPx, kDefaultResizableWindowMinHeightPx) : std::max(MinHeightPx, 0.0);
    return 2.0 / H * Px;
}

double GLWindow::GetScaledResizeHandlePx() const
{
    return GLTheme::ScalePx(ResizeHandlePx, 2.0, 128.0);
}

double GLWindow::GetScaledTitleBarHeight() const
{
    // The bar takes at most 45 percent of the window's height, so a very low window keeps room for
    // content: at a height of 0.1 it is no taller than 0.045.
    const double Available = std::max(0.45 * std::fabs(Y1 - Y2), 0.0);
    const double Wanted = std::max(GLTheme::GetUIScale() * std::max(TitleBarHeight, 0.0), 0.0);
    return std::min(Available, Wanted);
}

double GLWindow::GetScaledStatusBarBorderWidthPx() const
{
    return GLTheme::ScalePx(StatusBarBorderWidth, 1.0, 128.0);
}

double GLWindow::GetScaledStatusBarPaddingPx() const
{
    return GLTheme::ScalePx(StatusBarPaddingPx, 0.0, 256.0);
}

int GLWindow::GetStatusBarFontPx() const
{
    const double SetPx = GLTheme::ScalePx(std::max(StatusBarHeightPx, 0.0), 0.0, 512.0);
    // An explicit font size wins; without one the text takes 60 percent of the set bar height,
    // rounded down, so 24 gives 14 before text scaling.
    const int Size = StatusBarFontPx >= 1 ? StatusBarFontPx : int(std::floor(0.6 * SetPx));
    return GLTheme::ScaleTextPx(Size, 8, 256);
}

double GLWindow::GetStatusBarShownHeightPx() const
{
    const double SetPx = GLTheme::ScalePx(std::max(StatusBarHeightPx, 0.0), 0.0, 512.0);
    const Rend* R = GLUiInternal::Renderer();
    // A height of zero stays zero and is not grown to fit text, which is how it hides the bar.
    // Without a renderer or font there is nothing to measure, so the set height is used.
    if (!(SetPx > 0.0) || !R || !R->pTTF)
        return SetPx;
    // The outline is drawn centred on the bar's top edge; its lower half lies on the bar.
    // Further lines are a line step (RenderStatusBar's 1.15 cells) each.
    const double CellPx = R->pTTF->GetCellHeight(GetStatusBarFontPx());
    // With a 16 px cell, three lines and a 2 px outline this is 16 * 3.3 + 1 = 53.8 px, and a bar
    // set lower than that grows to it.
    const double TextPx = CellPx * (1.0 + 1.15 * double(std::max(StatusBarTextLines, 1) - 1)) +
                          0.5 * GetScaledStatusBarBorderWidthPx();
    return std::max(SetPx, TextPx);
}

double GLWindow::GetStatusBarHeightNDC() const
{
    // Zero means no bar, and both GetStatusBarRect and GetChildContentRect rely on that.
    if (!bHasStatusBar)
        return 0.0;
    const double ShownPx = GetStatusBarShownHeightPx();
    if (!(ShownPx > 0.0))
        return 0.0;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // The foot is added to the shown height, so keeping text clear of the border does not eat into
    // the room measured for it.
    return 2.0 / H * ShownPx + StatusBarFootNDC(*this, H);
}

// ----
// [Derived rectangles]
// ----

bool GLWindow::GetStatusBarRect(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    // On the early return the outputs are left untouched; if the last test fails they are already
    // written, so use them only when the result is true.
    const double BarH = GetStatusBarHeightNDC();
    if (!bHasStatusBar || bIconified || !(BarH > 0.0))
        return false;
    const double BX = GetScaledBorderWidthNDCX(), BY = GetScaledBorderWidthNDCY();
    OutX1 = X1 + BX;
    OutYTop = Y2 + BY + BarH;
    OutX2 = X2 - BX;
    OutYBottom = Y2 + BY;
    return OutX2 > OutX1 && OutYTop > OutYBottom;
}

bool GLWindow::GetStatusBarTextRect(double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    double L = 0.0, T = 0.0, R = 0.0, B = 0.0;
    if (!GetStatusBarRect(L, T, R, B))
        return false;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // Both outlines are centred on their edges: half of each lies inside.
    const double OutlinePx = GetScaledStatusBarBorderWidthPx(), BorderPx = GetScaledBorderWidthPx();
    // Outline pixels over W are half the outline in NDC. The bar's outline and the window border
    // can both reach in here, so the edge further inside wins on each side.
    OutX1 = std::max(L + OutlinePx / W, X1 + BorderPx / W);
    OutX2 = std::min(R - OutlinePx / W, X2 - BorderPx / W);
    OutYTop = T - OutlinePx / H;
    OutYBottom = B + StatusBarFootNDC(*this, H);
    return OutX2 > OutX1 && OutYTop > OutYBottom;
}

bool GLWindow::GetTitleBarControlRect(TitleBarControlType Type, double& OutX1, double& OutYTop, double& OutX2,
                                      double& OutYBottom) const
{
    const double TH = GetScaledTitleBarHeight();
    if (!bHasTitleBar || !bVisible || !(TH > 0.0))
        return false;
    // Slots count from the right edge leftwards, with close outermost.
    int Slot = 0;
    switch (Type) {
    case TitleBarControlClose: Slot = 0; break;
    case TitleBarControlWindowed: Slot = 1; break;
    case TitleBarControlMaximize: Slot = 2; break;
    case TitleBarControlMinimize: Slot = 3; break;
    default: return false;
    }
    const double BX = GetScaledBorderWidthNDCX(), BY = GetScaledBorderWidthNDCY();
    // All sizes are fractions of the title bar height. Slots are 0.56 apart and a button is 0.55
    // wide, leaving a gap of 0.01; at TH = 0.1 the close button starts 0.018 inside the border
    // inset and is 0.055 wide.
    OutX2 = X2 - BX - (0.56 * Slot + 0.18) * TH;
    OutX1 = OutX2 - 0.55 * TH;
    OutYTop = Y1 - BY - 0.18 * TH;
    OutYBottom = Y1 - BY - TH + 0.18 * TH;
    return true;
}

void GLWindow::GetChildContentRect(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const
{
    const double BX = bInsetChildContentByBorder ? GetScaledBorderWidthNDCX() : 0.0;
    const double BY = bInsetChildContentByBorder ? GetScaledBorderWidthNDCY() : 0.0;
    OutX1 = X1 + BX;
    OutX2 = X2 - BX;
    // The title bar is measured from the window's outer edge, so the border inset is not added to
    // it.
    OutY1 = bHasTitleBar ? Y1 - GetScaledTitleBarHeight() : Y1 - BY;
    // Above the status bar's top however the content is inset: the bar starts inside the border.
    const double BarH = GetStatusBarHeightNDC();
    OutY2 = BarH > 0.0 ? Y2 + GetScaledBorderWidthNDCY() + BarH : Y2 + BY;
}

void GLWindow::GetChildRectScaling(const GLChildWindow* pChild, double& X1Out, double& Y1Out, double& X2Out,
                                   double& Y2Out) const
{
    if (!pChild) {
        X1Out = Y1Out = X2Out = Y2Out = 0.0;
        return;
    }
    double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    GetChildContentRect(Left, Top, Right, Bottom);
    X1Out = Left + pChild->SX1 * (Right - Left);
    X2Out = Left + pChild->SX2 * (Right - Left);
    // SY runs from the top down, and Bottom - Top is negative because NDC Y grows upwards: with
    // Top 0.8 and Bottom -0.2, an SY1 of 0.25 gives 0.55.
    Y1Out = Top + pChild->SY1 * (Bottom - Top);
    Y2Out = Top + pChild->SY2 * (Bottom - Top);
}

// ----
// [Status bar]
// ----

void GLWindow::SetStatusBarField(const std::string& Key, const std::string& Text, StatusBarAlign Align, int Order)
{
    if (Key.empty())
        return;
    // Creates the field or overwrites the one with the same key. Empty text keeps the entry but
    // hides it, whereas ClearStatusBarField removes it.
    StatusBarField& Field = StatusBarFields[Key];
    Field.Key = Key;
    Field.Text = Text;
    Field.Align = Align;
    Field.Order = Order;
    Field.bVisible = !Text.empty();
}

void GLWindow::ClearStatusBarField(const std::string& Key)
{
    if (Key.empty())
        return;
    StatusBarFields.erase(Key);
}

void GLWindow::ClearStatusBarFields()
{
    StatusBarFields.clear();
}

void GLWindow::SetStatusBarText(const std::string& Text)
{
    sStatusBarText = Text;
    // The three fields this method owns are removed first, so a shorter text leaves no old centre
    // or right part behind. Fields set under other keys stay.
    StatusBarFields.erase("__legacy_left");
    StatusBarFields.erase("__legacy_center");
    StatusBarFields.erase("__legacy_right");
    // Text with a line break is kept whole in sStatusBarText and not split into fields.
    if (Text.empty() || Text.find('\n') != std::string::npos)
        return;
    std::vector<std::string> Tokens;
    size_t Start = 0;
    while (true) {
        const size_t Bar = Text.find('|', Start);
        std::string Token = TrimSpace(Text.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start));
        // Blank parts are dropped and do not hold a place: "Ready||Ln 3" has two parts and goes
        // left and right, with nothing in the centre.
        if (!Token.empty())
            Tokens.push_back(std::move(Token));
        if (Bar == std::string::npos)
            break;
        Start = Bar + 1;
    }
    if (Tokens.empty())
        return;
    SetStatusBarField("__legacy_left", Tokens[0], StatusBarAlignLeft, 0);
    if (Tokens.size() == 2) {
        SetStatusBarField("__legacy_right", Tokens[1], StatusBarAlignRight, 0);
    } else if (Tokens.size() >= 3) {
        SetStatusBarField("__legacy_center", Tokens[1], StatusBarAlignCenter, 0);
        std::string Right = Tokens[2];
        // Parts beyond the third are joined back on the right, so "a|b|c|d" shows a, b and "c |
        // d".
        for (size_t I = 3; I < Tokens.size(); ++I)
            Right += " | " + Tokens[I];
        SetStatusBarField("__legacy_right", Right, StatusBarAlignRight, 0);
    }
}

// ----
// [Maximize and the usable area]
// ----

void GLWindow::SetWindowedBounds(double NX1, double NY1, double NX2, double NY2)
{
    WindowedX1 = NX1, WindowedY1 = NY1, WindowedX2 = NX2, WindowedY2 = NY2;
    bHasWindowedBounds = true;
}

void GLWindow::GetWindowedBounds(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const
{
    // The stored values are returned even if none were ever set; bHasWindowedBounds tells whether
    // they mean anything.
    OutX1 = WindowedX1, OutY1 = WindowedY1, OutX2 = WindowedX2, OutY2 = WindowedY2;
}

void GLWindow::ClampToUsableViewport()
{
    // Returning here leaves bNeedsUsableViewportClamp as it was, so a pending clamp is not lost
    // while the core is absent.
    if (!p || !p->pCoreSDL)
        return;
    NDCRect Area{-1.0, 1.0, 1.0, -1.0};
    Tarvik* Application = App();
    // With several view screens the window may lie anywhere in the drawable, across screens too;
    // with one or none it is held inside the area a maximized window would fill.
    if (!(Application && Application->GetViewScreens().size() > 1)) {
        Area = ComputeMaximizedWindowRect(*this, MaximizeViewScreen, true);
        // ClampInto needs an ordered area, so when bars and margins leave no room the window stays
        // put and the pending flag stays set.
        if (!(Area.X2 > Area.X1) || !(Area.Y1 > Area.Y2))
            return;
    }
    ClampInto(Area, X1, Y1, X2, Y2);
    if (bHasWindowedBounds)
        ClampInto(Area, WindowedX1, WindowedY1, WindowedX2, WindowedY2);
    bNeedsUsableViewportClamp = false;
}

void GLWindow::SetMaximized(bool bState, MaximizeTarget Target, bool UsePointer)
{
    // Repeating the current state does nothing when windowed and just refits the rectangle when
    // maximized for the same target. A new target goes on below and places the window again.
    if (bState == bMaximized) {
        if (!bState)
            return;
        if (Target == MaximizedTarget) {
            RefreshMaximizedGeometry();
            return;
        }
    }
    const WindowEventGeometry Old = Geometry(X1, Y1, X2, Y2);
    const bool bWasMaximized = bMaximized;
    if (bState) {
        // Changing target while maximized must not store the maximized rectangle as the one to
        // return to.
        if (!bMaximized)
            SetWindowedBounds(X1, Y1, X2, Y2);
        MaximizedTarget = Target;
        const NDCRect R = ComputeMaximizedWindowRect(*this, Target, UsePointer);
        X1 = R.X1, Y1 = R.Y1, X2 = R.X2, Y2 = R.Y2;
        bMaximized = true;
        // An iconified window sends its own Restored event here, before Maximized; the new
        // rectangle and bMaximized are already in place for listeners.
        SetIconified(false);
    } else {
        if (bHasWindowedBounds) {
            X1 = WindowedX1, Y1 = WindowedY1, X2 = WindowedX2, Y2 = WindowedY2;
            // The minimum in NDC may have grown since the bounds were stored, for instance in a
            // smaller drawable. Clamping comes last, so fitting the area wins over the minimum
            // size.
            EnforceMinimumSize();
            ClampToUsableViewport();
        }
        bMaximized = false;
    }
    // A change of target alone keeps the flag, so it sends only the geometry event.
    if (bWasMaximized != bMaximized)
        EmitFlagChange(WindowID, bMaximized ? WindowEventType::Maximized : WindowEventType::Restored, bWasMaximized,
                       bMaximized);
    EmitGeometryChange(WindowID, WindowEventType::GeometryChanged, Old, Geometry(X1, Y1, X2, Y2));
}

void GLWindow::ToggleMaximized()
{
    // Reuses the last target, so toggling twice brings the window back to the same kind of
    // maximizing.
    SetMaximized(!bMaximized, MaximizedTarget, true);
}

void GLWindow::RefreshMaximizedGeometry()
{
    if (!bMaximized)
        return;
    // The pointer is ignored, so a refit does not move the window to another screen because the
    // mouse is there.
    const NDCRect R = ComputeMaximizedWindowRect(*this, MaximizedTarget, false);
    // An unchanged rectangle sends no event, so this can be called repeatedly without flooding
    // listeners.
    if (SameValue(R.X1, X1) && SameValue(R.Y1, Y1) && SameValue(R.X2, X2) && SameValue(R.Y2, Y2))
        return;
    const WindowEventGeometry Old = Geometry(X1, Y1, X2, Y2);
    X1 = R.X1, Y1 = R.Y1, X2 = R.X2, Y2 = R.Y2;
    EmitGeometryChange(WindowID, WindowEventType::GeometryChanged, Old, Geometry(X1, Y1, X2, Y2));
}
