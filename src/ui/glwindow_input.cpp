// GLWindow: the pointer, keys and text.
//
// Sections, in order: [Helpers], [Pointer frame], [Widget editing], [Window events],
// [Keys and text], [Older routine]
//
// Handlers called from here may add or remove widgets, so every pass walks a copy of the
// keys and looks each widget up again after a call that could have removed it.
#include "ui/glwindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glresize_handles.h"
#include "ui/glui_internal.h"

namespace {

// ----
// [Helpers]
// ----
// Application, marks, cursors, hover loss, child order.

// The status bar keeps at least this many pixels, and leaves this many above it.
constexpr double kStatusBarMinPx = 18.0;
constexpr double kStatusBarRoomAbovePx = 24.0;

using GLUiInternal::App;

const Mouse* Pointer()
{
    return p ? p->pMouse : nullptr;
}

void MarkProcessed(Tarvik* A)
{
    if (A)
        A->MarkChildWindowProcessed();
}

void SetCursor(Tarvik* A, int Kind, bool bClaim)
{
    if (A)
        A->SetCursor(Kind, bClaim);
}

// Widget modes: 1 move, else bits 2 left, 4 right, 8 top, 16 bottom.
int CursorFromMode(int Mode)
{
    return GLCursorForHandleMode(Mode);
}

std::vector<int> ChildKeys(const GLChildWindowMapType& Map)
{
    std::vector<int> Keys;
    Keys.reserve(Map.size());
    for (const auto& [Key, Child] : Map)
        Keys.push_back(Key);
    return Keys;
}

// Every widget still marked hovered gets EventMouseOut.
void LoseChildHover(GLWindow& Window)
{
    for (const int Key : ChildKeys(Window.GLChildWindowMap))
        if (GLChildWindow* Child = Window.GetChild(Key); Child && Child->bHasMouseOver)
            Child->EventMouseOut();
}

// A window that is not a native surface and lies under another window at the pointer takes
// the hover away from its widgets; true when it did. A drag begun on the window is not cut
// off: its widgets follow the pointer until the release.
bool LoseHoverWhenCovered(GLWindow& Window, Tarvik* A)
{
    if (Window.bNativeSurface || !A || !A->IsAWindowAboveCoordinate(Window.WindowID) ||
        A->HoldsPointerPress(Window.WindowID))
        return false;
    LoseChildHover(Window);
    return true;
}

// This frame's button presses (each wheel notch one), then its releases, at the pointer;
// stops when a handler removed the widget.
void SendButtonEdges(GLWindow& Window, int Key, GLChildWindow* Child, const Mouse& M)
{
    for (int Button = 0; Button < Mouse::kButtonCount && Window.GetChild(Key) == Child; ++Button)
        for (int Press = M.Presses(Button); Press > 0 && Window.GetChild(Key) == Child; --Press)
            Child->EventMouseClick(Button, M.X3D, M.Y3D);
    for (int Button = 0; Button < Mouse::kButtonCount && Window.GetChild(Key) == Child; ++Button)
        if (!M.pButton[Button] && M.pPrevButton[Button])
            Child->EventMouseRelease(Button, M.X3D, M.Y3D);
}

// Offers a double click to the deepest widget under (x, y): children last to first (front
// to back), recursively; the widget itself when none accepts. False when the point is not
// on an active, visible Widget.
bool DispatchDoubleClickToDeepestChild(GLChildWindow* Widget, int ButtonID, double x, double y)
{
    if (!Widget || !Widget->bActive || !Widget->bVisible)
        return false;
    if (!(Widget->LX1 <= x && x <= Widget->LX2 && Widget->LY2 <= y && y <= Widget->LY1))
        return false;
    std::vector<GLChildWindow*> Children;
    Widget->ForEachDirectChild([&Children](GLChildWindow* Child) {
        if (Child)
            Children.push_back(Child);
    });
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
        if (DispatchDoubleClickToDeepestChild(*It, ButtonID, x, y))
            return true;
    Widget->EventMouseDoubleClick(ButtonID);
    return true;
}

// Offset of a widget anchored by its Justification; unknown names keep Previous.
void AnchorOffset(const GLWindow& W, const std::string& Justification, double& X, double& Y)
{
    const double CX = (W.X1 + W.X2) * 0.5, CY = (W.Y1 + W.Y2) * 0.5;
    struct Anchor
    {
        const char* Name;
        double X, Y;
    };
    const Anchor Anchors[] = {
        {"LeftTop", W.X1, W.Y1},    {"RightTop", W.X2, W.Y1},    {"CenterTop", CX, W.Y1},
        {"LeftMiddle", W.X1, CY},   {"LeftBottom", W.X1, W.Y2},  {"RightMiddle", W.X2, CY},
        {"RightBottom", W.X2, W.Y2}, {"CenterMiddle", CX, CY},   {"CenterBottom", CX, W.Y2},
    };
    for (const Anchor& A : Anchors)
        if (Justification == A.Name) {
            X = A.X;
            Y = A.Y;
            return;
        }
}

} // namespace

// ----
// [Pointer frame]
// ----
// MouseProcessing, ChildWindowMouseProcessingScaling.

int GLWindow::CursorFromTopLevelResizeMask(int Mask)
{
    return GLCursorForEdges(false, Mask & Tarvik::PointerResizeLeft, Mask & Tarvik::PointerResizeRight,
                            Mask & Tarvik::PointerResizeTop, Mask & Tarvik::PointerResizeBottom);
}

int GLWindow::TopLevelResizeEdgesAt(double X, double Y) const
{
    if (!bResizable || bIconified || bMaximized)
        return 0;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double HandlePx = GetScaledResizeHandlePx();
    const double HX = 2.0 * HandlePx / W, HY = 2.0 * HandlePx / H;
    const bool bNearL = std::fabs(X - X1) <= HX, bNearR = std::fabs(X - X2) <= HX;
    const bool bNearT = std::fabs(Y - Y1) <= HY, bNearB = std::fabs(Y - Y2) <= HY;
    const bool bInSideBand = (bNearL || bNearR) && Y2 - HY <= Y && Y <= Y1 + HY;
    const bool bInTopBottomBand = (bNearT || bNearB) && X1 + HX <= X && X <= X2 - HX;
    if (!bInSideBand && !bInTopBottomBand)
        return 0;
    return (bNearL ? Tarvik::PointerResizeLeft : 0) | (bNearR ? Tarvik::PointerResizeRight : 0) |
           (bNearT ? Tarvik::PointerResizeTop : 0) | (bNearB ? Tarvik::PointerResizeBottom : 0);
}

bool GLWindow::OnTopLevelMoveHandle(double X, double Y) const
{
    if (!bDraggable || bHasTitleBar || bIconified || bMaximized)
        return false;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double HandlePx = GetScaledResizeHandlePx();
    return std::fabs(X - X1) <= 2.0 * HandlePx / W && std::fabs(Y - Y1) <= 2.0 * HandlePx / H;
}

void GLWindow::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    if (bIconified) {
        LoseChildHover(*this);
        return;
    }
    ChildWindowMouseProcessingScaling();
}

void GLWindow::ChildWindowMouseProcessingScaling()
{
    const Mouse* M = Pointer();
    if (!M)
        return;
    Tarvik* A = App();
    const std::vector<int> Keys = ChildKeys(GLChildWindowMap);

    // 1. Another window covers the pointer.
    if (LoseHoverWhenCovered(*this, A))
        return;

    // 2. Inputs.
    const bool bAllow = A && A->bAllowTransformEdit;
    const bool bLeftDown = M->pButton[0];
    const bool bLeftPressed = bLeftDown && !M->pPrevButton[0];
    const bool bLeftReleased = !bLeftDown && M->pPrevButton[0];
    const double MX = M->X3D, MY = M->Y3D;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double HandlePx = GetScaledResizeHandlePx();

    // 3. Window edges (the application moves and resizes the window itself).
    bool bInsideTopLevelResizeZone = false;
    if (!bNativeSurface) {
        if (OnTopLevelMoveHandle(MX, MY)) {
            LoseChildHover(*this);
            SetCursor(A, Tarvik::CursorMove, true);
            return;
        }
        if (const int Mask = TopLevelResizeEdgesAt(MX, MY)) {
            if (!bLeftPressed || !A || A->HasTopLevelPointerCapture()) {
                bInsideTopLevelResizeZone = true;
            } else {
                const bool bHorizontal = Mask & (Tarvik::PointerResizeLeft | Tarvik::PointerResizeRight);
                const bool bVertical = Mask & (Tarvik::PointerResizeTop | Tarvik::PointerResizeBottom);
                A->PointerCapture = Tarvik::PointerCaptureResizeWindow;
                A->PointerCaptureWindowID = WindowID;
                A->PointerResizeEdges = Mask;
                A->bPointerResizeCorner = bHorizontal && bVertical;
                A->bPointerResizeEdge = !A->bPointerResizeCorner;
                A->SetCursor(CursorFromTopLevelResizeMask(Mask), false);
                bHasFocus = true;
                TouchBorderAutoHide();
                return;
            }
        }
    }

    // 4. A widget being moved or resized. A release this window did not see (the pointer
    // was over another window or the window was iconified) ends it as well, so the next
    // press does not drag the widget from wherever it is; the status bar drag likewise.
    PointerInteractionState& S = PointerInteraction;
    if (!bAllow) {
        if (S.CaptureMode == PointerCaptureChildInteract) {
            EndChildInteraction();
        } else if (S.CaptureMode == PointerCaptureStatusBarResize) {
            S.CaptureMode = PointerCaptureNone;
            S.StartHeightPx = 0.0;
        }
    } else if (S.CaptureMode == PointerCaptureChildInteract) {
        if (bLeftDown) {
            SetCursor(A, CursorFromMode(S.ChildMode), true);
            UpdateActiveChildInteraction(MX, MY);
            MarkProcessed(A);
            return;
        }
        // The release's place counts too: the last move may have come with it.
        if (bLeftReleased)
            UpdateActiveChildInteraction(MX, MY);
        EndChildInteraction();
        if (bLeftReleased)
            MarkProcessed(A);
    }

    // 5. The status bar's top edge drags its height.
    double BarX1 = 0.0, BarTop = 0.0, BarX2 = 0.0, BarBottom = 0.0;
    const bool bOnStatusBarTopHandle = GetStatusBarRect(BarX1, BarTop, BarX2, BarBottom) && BarX1 <= MX &&
                                       MX <= BarX2 && BarBottom <= MY && MY <= BarTop &&
                                       std::fabs(MY - BarTop) <= 2.0 * HandlePx / H;
    if (S.CaptureMode == PointerCaptureStatusBarResize) {
        if (bLeftDown) {
            SetCursor(A, Tarvik::CursorResizeTop, true);
            const double TotalWindowPx = H / 2.0 * std::fabs(Y1 - Y2);
            // Dragging upwards grows the bar.
            const double DeltaPx = (MY - S.StartMouseY) * H / 2.0;
            const double TitlePx = bHasTitleBar ? H / 2.0 * GetScaledTitleBarHeight() : GetScaledBorderWidthPx();
            const double MaxStatusPx = std::max(TotalWindowPx - TitlePx - kStatusBarRoomAbovePx, kStatusBarMinPx);
            StatusBarHeightPx = std::min(MaxStatusPx, std::max(kStatusBarMinPx, S.StartHeightPx + DeltaPx));
            MarkProcessed(A);
            return;
        }
        S.CaptureMode = PointerCaptureNone;
        S.StartHeightPx = 0.0;
        if (bLeftReleased)
            MarkProcessed(A);
    } else if (bOnStatusBarTopHandle && bAllow && bLeftPressed && S.CaptureMode == PointerCaptureNone) {
        S.CaptureMode = PointerCaptureStatusBarResize;
        bHasFocus = true;
        S.StartMouseX = MX;
        S.StartMouseY = MY;
        S.StartHeightPx = StatusBarHeightPx;
        SetCursor(A, Tarvik::CursorResizeTop, true);
        MarkProcessed(A);
        return;
    }
    const bool bMayBeginInteraction = bLeftPressed && bAllow && !bOnStatusBarTopHandle;

    // 6. The front-most widget under the pointer, and the handle cursor.
    auto Resolve = [this](int Key) { return GetChild(Key); };
    auto Prepare = [this](GLChildWindow* Child) {
        GetChildRectScaling(Child, Child->LX1, Child->LY1, Child->LX2, Child->LY2);
    };
    // An open popup lies above every widget's rectangle.
    const GLDirectChildHit TopHoverHit = FindPointerChildAtPoint(Keys, Resolve, Prepare, MX, MY);
    const int TopHoverKey = TopHoverHit.Child ? TopHoverHit.Key : -1;
    int HoverHandleMode = 0;
    if (!bInsideTopLevelResizeZone && bAllow && TopHoverHit.Child) {
        GLChildWindow* Hit = TopHoverHit.Child;
        HoverHandleMode = HitChildResizeMode(Hit, Hit->LX1, Hit->LY1, Hit->LX2, Hit->LY2, MX, MY);
        if (HoverHandleMode != 0) {
            SetCursor(A, CursorFromMode(HoverHandleMode), true);
            MarkProcessed(A);
        }
    }
    if (HoverHandleMode == 0 && bAllow && bOnStatusBarTopHandle) {
        SetCursor(A, Tarvik::CursorResizeTop, true);
        MarkProcessed(A);
    }

    // 7. Events and per-frame processing, in key order.
    const bool bPointerMoved = M->X != M->PrevX || M->Y != M->PrevY;
    const bool bDragElsewhere = A && A->bPrimaryDragActive;
    bool bInsideAnyChild = false;
    for (const int Key : Keys) {
        GLChildWindow* Child = GetChild(Key);
        if (!Child)
            continue;
        Prepare(Child);
        const bool bInsideChild = !bInsideTopLevelResizeZone && Child->ContainsPoint(MX, MY);
        const bool bBlockedByTopHover = bInsideChild && TopHoverKey >= 0 && Key != TopHoverKey;
        const bool bReceives = bInsideChild && !bBlockedByTopHover;
        if (bReceives)
            bInsideAnyChild = true;
        const int ChildResizeMode =
            bAllow && bInsideChild ? HitChildResizeMode(Child, Child->LX1, Child->LY1, Child->LX2, Child->LY2, MX, MY)
                                   : 0;
        if (!Child->bActive || !Child->bVisible)
            continue;
        if (!bDragElsewhere && Child->bHasMouseOver && !bReceives) {
            Child->EventMouseOut();
            if (GetChild(Key) != Child)
                continue;
        }
        const bool bInteracting = S.CaptureMode == PointerCaptureChildInteract;
        if (!bReceives) {
            if ((ChildResizeMode != 0 && !bInteracting) || bBlockedByTopHover)
                continue;
            Child->MouseProcessing();
            continue;
        }
        if (ChildResizeMode != 0 && bMayBeginInteraction &&
            BeginChildInteraction(Key, Child, ChildResizeMode, MX, MY, Child->LX1, Child->LY1, Child->LX2,
                                  Child->LY2)) {
            // The base click only: focus and double-click memory, not the widget's action.
            Child->GLChildWindow::EventMouseClick(0, MX, MY);
            MarkProcessed(A);
            return;
        }
        const bool bBlockedByDesktopWindow = !bNativeSurface && A && Child->pParentGLWindow &&
                                             A->IsAWindowAboveCoordinate(Child->pParentGLWindow->WindowID);
        if (!bBlockedByDesktopWindow) {
            if (bPointerMoved)
                Child->EventMouseOver();
            SendButtonEdges(*this, Key, Child, *M);
        }
        if (GetChild(Key) == Child &&
            !(ChildResizeMode != 0 && PointerInteraction.CaptureMode != PointerCaptureChildInteract))
            Child->MouseProcessing();
        MarkProcessed(A);
    }

    // 8. Nothing claimed the cursor over a widget: back to the default.
    if (bInsideAnyChild && S.CaptureMode != PointerCaptureChildInteract && HoverHandleMode == 0 && A &&
        !A->IsChildWindowCursorClaimed())
        A->SetCursor(Tarvik::CursorDefault, false);
}

// ----
// [Widget editing]
// ----
// HitChildResizeMode, Begin/Update/EndChildInteraction.

int GLWindow::HitChildResizeMode(const GLChildWindow* pChild, double CX1, double CY1, double CX2, double CY2,
                                 double mx, double my) const
{
    if (!pChild)
        return 0;
    // Unlike the panel's, the window's handle follows the UI scale, up to 128 pixels.
    return GLHitResizeHandles(pChild, GLTheme::ScalePx(pChild->ResizeHandlePx, 2.0, 128.0), CX1, CY1, CX2, CY2, mx,
                              my);
}

bool GLWindow::BeginChildInteraction(int Key, GLChildWindow* pChild, int Mode, double MouseX, double MouseY,
                                     double CX1, double CY1, double CX2, double CY2)
{
    if (!pChild || Mode == 0)
        return false;
    PointerInteractionState& S = PointerInteraction;
    S.CaptureMode = PointerCaptureChildInteract;
    S.ChildKey = Key;
    S.ChildMode = Mode;
    S.StartMouseX = MouseX;
    S.StartMouseY = MouseY;
    S.StartX1 = CX1;
    S.StartY1 = CY1;
    S.StartX2 = CX2;
    S.StartY2 = CY2;
    return true;
}

bool GLWindow::UpdateActiveChildInteraction(double MouseX, double MouseY)
{
    PointerInteractionState& S = PointerInteraction;
    if (S.CaptureMode != PointerCaptureChildInteract || S.ChildKey < 0 || S.ChildMode == 0)
        return false;
    GLChildWindow* Child = GetChild(S.ChildKey);
    if (!Child || !Child->bVisible || !Child->bActive) {
        EndChildInteraction();
        return false;
    }
    double CX1 = 0.0, CTop = 0.0, CX2 = 0.0, CBottom = 0.0;
    GetChildContentRect(CX1, CTop, CX2, CBottom);
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double AvailW = std::max(CX2 - CX1, 0.0), AvailH = std::max(CTop - CBottom, 0.0);
    // Never below 0.2 % of the drawable, never above the content area.
    const double MinW = std::min(AvailW, std::max(0.002, 2.0 / W * Child->MinWidthPx));
    const double MinH = std::min(AvailH, std::max(0.002, 2.0 / H * Child->MinHeightPx));
    double NX1 = S.StartX1, NY1 = S.StartY1, NX2 = S.StartX2, NY2 = S.StartY2;

    if (S.ChildMode == GLHandleMove) {
        const double Width = std::min(std::max(S.StartX2 - S.StartX1, MinW), AvailW);
        const double Height = std::min(std::max(S.StartY1 - S.StartY2, MinH), AvailH);
        NX1 = std::clamp(S.StartX1 + (MouseX - S.StartMouseX), CX1, std::max(CX2 - Width, CX1));
        NY1 = std::min(CTop, std::max(CBottom + Height, S.StartY1 + (MouseY - S.StartMouseY)));
        NX2 = NX1 + Width;
        NY2 = NY1 - Height;
    } else {
        if (S.ChildMode & GLHandleLeft)
            NX1 = std::clamp(MouseX, CX1, std::max(NX2 - MinW, CX1));
        if (S.ChildMode & GLHandleRight)
            NX2 = std::min(CX2, std::max(std::min(CX2, NX1 + MinW), MouseX));
        if (S.ChildMode & GLHandleTop)
            NY1 = std::min(CTop, std::max(std::min(CTop, NY2 + MinH), MouseY));
        if (S.ChildMode & GLHandleBottom)
            NY2 = std::clamp(MouseY, CBottom, std::max(NY1 - MinH, CBottom));
    }

    const double SW = std::max(CX2 - CX1, 1e-9), SH = std::max(CTop - CBottom, 1e-9);
    Child->SX1 = std::clamp((NX1 - CX1) / SW, 0.0, 1.0);
    Child->SY1 = std::clamp((CTop - NY1) / SH, 0.0, 1.0);
    Child->SX2 = std::clamp((NX2 - CX1) / SW, 0.0, 1.0);
    Child->SY2 = std::clamp((CTop - NY2) / SH, 0.0, 1.0);
    return true;
}

void GLWindow::EndChildInteraction()
{
    if (PointerInteraction.CaptureMode == PointerCaptureChildInteract)
        PointerInteraction.CaptureMode = PointerCaptureNone;
    PointerInteraction.ChildKey = -1;
    PointerInteraction.ChildMode = 0;
}

// ----
// [Window events]
// ----
// EventMouseOver/Out/Click/Release/DoubleClick, title-bar double click.

void GLWindow::EventMouseOver()
{
    bHasMouseOver = true;
}

void GLWindow::EventMouseOut()
{
    Core::Info("GLWindow::EventMouseOut(), WindowID = %ld\n", long(WindowID));
    if (pBorderColor) {
        pBorderColor->R = 0.5f;
        pBorderColor->G = 0.5f;
        pBorderColor->B = 0.5f;
        pBorderColor->Alpha = 1.0f;
    }
    bHasMouseOver = false;
}

void GLWindow::EventMouseClick(int ButtonID, double x, double y)
{
    Core::Info("GLWindow::EventMouseClick(), WindowID = %ld\n", long(WindowID));
    TouchBorderAutoHide();
    if (ButtonID != 0)
        return;
    const GLDirectChildHit Hit = FindPointerChildAtPoint(
        ChildKeys(GLChildWindowMap), [this](int Key) { return GetChild(Key); },
        [this](GLChildWindow* Child) { GetChildRectScaling(Child, Child->LX1, Child->LY1, Child->LX2, Child->LY2); },
        x, y);
    // Widgets get their clicks from the pointer frame; the window takes focus on empty space.
    if (!Hit.Child)
        bHasFocus = true;
}

void GLWindow::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)ButtonID, (void)x, (void)y;
    Core::Info("GLWindow::EventMouseRelease(), WindowID = %ld\n", long(WindowID));
}

void GLWindow::EventMouseDoubleClick(int ButtonID)
{
    const Mouse* M = Pointer();
    const double MX = M ? M->X3D : 0.0, MY = M ? M->Y3D : 0.0;
    if (HandleTitleBarDoubleClick(ButtonID, MX, MY))
        return;
    const std::vector<int> Keys = ChildKeys(GLChildWindowMap);
    for (auto It = Keys.rbegin(); It != Keys.rend(); ++It)
        if (DispatchDoubleClickToDeepestChild(GetChild(*It), ButtonID, MX, MY))
            return;
    Core::Info("GLWindow::EventMouseDoubleClick(), WindowID = %ld\n", long(WindowID));
}

bool GLWindow::HandleTitleBarDoubleClick(int ButtonID, double mx, double my)
{
    if (ButtonID != 0 || !bDraggable || !bHasTitleBar || bIconified)
        return false;
    const double BX = GetScaledBorderWidthNDCX(), BY = GetScaledBorderWidthNDCY();
    const double TH = GetScaledTitleBarHeight();
    if (!(X1 + BX / 2.0 <= mx && mx <= X2 - BX / 2.0 && Y1 - TH <= my && my <= Y1 - BY / 2.0))
        return false;
    // The controls have their own clicks.
    for (const TitleBarControlType Type :
         {TitleBarControlClose, TitleBarControlMinimize, TitleBarControlWindowed, TitleBarControlMaximize}) {
        double CX1 = 0.0, CTop = 0.0, CX2 = 0.0, CBottom = 0.0;
        if (GetTitleBarControlRect(Type, CX1, CTop, CX2, CBottom) && CX1 <= mx && mx <= CX2 && CBottom <= my &&
            my <= CTop)
            return false;
    }
    ToggleMaximized();
    return true;
}

// ----
// [Keys and text]
// ----
// DispatchGlobalKey, DispatchPriorityGlobalKey, DispatchTextInput(Char).

bool GLWindow::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (!bVisible || !bActive)
        return false;
    if (HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;
    for (const int Key : ChildKeys(GLChildWindowMap))
        if (GLChildWindow* Child = GetChild(Key); Child && Child->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
            return true;
    return false;
}

namespace {

bool ChildWantsPriorityKey(const GLChildWindow* Child, int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    return Child && Child->bVisible && Child->bActive && Child->WantsPriorityGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

} // namespace

bool GLWindow::DispatchPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (!bVisible || !bActive)
        return false;
    for (const int Key : ChildKeys(GLChildWindowMap)) {
        GLChildWindow* Child = GetChild(Key);
        if (ChildWantsPriorityKey(Child, KeySym, ShiftMod, ControlMod, AltMod) &&
            Child->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
            return true;
    }
    return false;
}

bool GLWindow::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    if (!bVisible || !bActive)
        return false;
    for (const int Key : ChildKeys(GLChildWindowMap))
        if (ChildWantsPriorityKey(GetChild(Key), KeySym, ShiftMod, ControlMod, AltMod))
            return true;
    return false;
}

namespace {

void ClearFocusBelow(GLChildWindow* Widget, const GLChildWindow* Keeper)
{
    if (!Widget)
        return;
    if (Widget != Keeper)
        Widget->bHasFocus = false;
    Widget->ForEachDirectChild([Keeper](GLChildWindow* Child) { ClearFocusBelow(Child, Keeper); });
}

} // namespace

void GLWindow::ClearWidgetFocus(const GLChildWindow* Keeper)
{
    for (auto& [Key, Child] : GLChildWindowMap)
        ClearFocusBelow(Child.get(), Keeper);
}

bool GLWindow::DispatchTextInput(const char* Text)
{
    // Null is no text: handlers are never handed a null string.
    if (!bVisible || !bActive || !Text)
        return false;
    if (HandleTextInput(Text))
        return true;
    for (const int Key : ChildKeys(GLChildWindowMap))
        if (GLChildWindow* Child = GetChild(Key); Child && Child->DispatchTextInput(Text))
            return true;
    // Nobody took the text whole: offer its ASCII characters one by one. The bytes of a
    // multi-byte character mean nothing alone, so they are never offered.
    bool bConsumed = false;
    for (const char* C = Text; *C; ++C)
        if (static_cast<unsigned char>(*C) < 0x80)
            bConsumed = DispatchTextInputChar(*C) || bConsumed;
    return bConsumed;
}

bool GLWindow::DispatchTextInputChar(char c)
{
    if (!bVisible || !bActive)
        return false;
    // The first widget that takes the character ends it, so two inputs never both insert it.
    for (const int Key : ChildKeys(GLChildWindowMap))
        if (GLChildWindow* Child = GetChild(Key); Child && Child->DispatchTextInputChar(c))
            return true;
    return false;
}

// ----
// [Older routine]
// ----
// ChildWindowMouseProcessing (placement by Justification; not called).

void GLWindow::ChildWindowMouseProcessing()
{
    const Mouse* M = Pointer();
    if (!M)
        return;
    Tarvik* A = App();
    const std::vector<int> Keys = ChildKeys(GLChildWindowMap);
    if (LoseHoverWhenCovered(*this, A))
        return;
    const double MX = M->X3D, MY = M->Y3D;
    const bool bPointerMoved = M->X != M->PrevX || M->Y != M->PrevY;
    double OffsetX = 0.0, OffsetY = 0.0;
    for (const int Key : Keys) {
        GLChildWindow* Child = GetChild(Key);
        if (!Child || !Child->bActive || !Child->bVisible)
            continue;
        AnchorOffset(*this, Child->Justification, OffsetX, OffsetY);
        if (A && A->IsChildWindowProcessed())
            continue;
        const bool bInside = Child->LX1 + OffsetX <= MX && MX <= Child->LX2 + OffsetX && Child->LY2 + OffsetY <= MY &&
                             MY <= Child->LY1 + OffsetY;
        if (!(A && A->bPrimaryDragActive) && Child->bHasMouseOver && !bInside) {
            Child->EventMouseOut();
            MarkProcessed(A);
            continue;
        }
        if (!bInside)
            continue;
        if (bPointerMoved)
            Child->EventMouseOver();
        SendButtonEdges(*this, Key, Child, *M);
        MarkProcessed(A);
    }
}
