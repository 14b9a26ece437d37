// GLPanel: the pointer. Routing of hover, clicks and releases to children, and moving and
// resizing children and the panel itself while transform editing is allowed.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "ui/glchild_tree.h"
#include "ui/glpanel.h"
#include "ui/glresize_handles.h"
#include "ui/glui_internal.h"
#include "ui/glwindow.h"

namespace {

using GLUiInternal::App;

// App() may return null; this helper and MarkProcessed then do nothing, so their callers need no
// test.
void SetCursorOf(int Mode)
{
    if (Tarvik* A = App())
        A->SetCursor(GLCursorForHandleMode(Mode), true);
}

void MarkProcessed()
{
    if (Tarvik* A = App())
        A->MarkChildWindowProcessed();
}

// Smallest size as a fraction of a reference length; never under 0.2 %.
double MinFraction(double MinPx, double DrawablePx, double Reference)
{
    // The formula takes the drawable as 2 units across, so 40 pixels of 800 are 0.1; over a
    // reference of 1.6 that is 0.0625. Callers keep Reference at 1e-9 or more, which rules out a
    // division by zero.
    return std::max(2.0 / std::max(DrawablePx, 1.0) * MinPx / Reference, 0.002);
}

// Limits a placement to the unit square and repairs a size below the minimum.
void LimitPlacement(double& X1, double& Y1, double& X2, double& Y2, double MinW, double MinH)
{
    X1 = std::clamp(X1, 0.0, 1.0);
    X2 = std::clamp(X2, 0.0, 1.0);
    Y1 = std::clamp(Y1, 0.0, 1.0);
    Y2 = std::clamp(Y2, 0.0, 1.0);
    // Growth goes right and down and stops at 1: 0.4..0.42 with a minimum of 0.1 becomes 0.4..0.5.
    // A pair that came out reversed, such as 0.6 and 0.3, is repaired the same way to 0.6..0.7.
    if (X2 - X1 < MinW)
        X2 = std::min(X1 + MinW, 1.0);
    if (Y2 - Y1 < MinH)
        Y2 = std::min(Y1 + MinH, 1.0);
}

// A move keeping the start size (at least the minimum) inside the unit square. Dx and Dy are
// fractions, Dy positive downwards.
void MovePlacement(const GLPanel::PointerInteractionState& S, double Dx, double Dy, double MinW, double MinH,
                   GLChildWindow* Target)
{
    const double W = std::max(S.StartSX2 - S.StartSX1, MinW);
    const double H = std::max(S.StartSY2 - S.StartSY1, MinH);
    // A start of 0.7..0.9 moved by 0.3 gives W = 0.2 and X = 0.8, so the target stops at 0.8..1.0.
    // The inner max keeps the upper bound from going negative when W exceeds 1, since std::clamp
    // needs its lower bound not above the upper.
    const double X = std::clamp(S.StartSX1 + Dx, 0.0, std::max(1.0 - W, 0.0));
    const double Y = std::clamp(S.StartSY1 + Dy, 0.0, std::max(1.0 - H, 0.0));
    Target->SX1 = X;
    Target->SY1 = Y;
    Target->SX2 = X + W;
    Target->SY2 = Y + H;
}

} // namespace

int GLPanel::HitChildResizeMode(const GLChildWindow* pChild, double CX1, double CY1, double CX2, double CY2,
                                double mx, double my) const
{
    if (!pChild)
        return InteractNone;
    // The panel takes the raw handle size, at least 2 pixels.
    return GLHitResizeHandles(pChild, std::max(pChild->ResizeHandlePx, 2.0), CX1, CY1, CX2, CY2, mx, my);
}

bool GLPanel::BeginChildInteraction(int Key, GLChildWindow* pChild, int Mode, double MouseX, double MouseY)
{
    if (!pChild || Mode == InteractNone)
        return false;
    PointerInteraction.CaptureMode = PointerCaptureChildInteract;
    PointerInteraction.ChildKey = Key;
    PointerInteraction.InteractMode = Mode;
    PointerInteraction.StartMouseX = MouseX;
    PointerInteraction.StartMouseY = MouseY;
    // The placement at the press is kept, and updates work from it and not from the last frame, so
    // limiting at an edge does not add up as drift.
    PointerInteraction.StartSX1 = pChild->SX1;
    PointerInteraction.StartSY1 = pChild->SY1;
    PointerInteraction.StartSX2 = pChild->SX2;
    PointerInteraction.StartSY2 = pChild->SY2;
    return true;
}

bool GLPanel::BeginSelfInteraction(int Mode, double MouseX, double MouseY)
{
    if (Mode == InteractNone)
        return false;
    PointerInteraction.CaptureMode = PointerCaptureSelfInteract;
    PointerInteraction.ChildKey = -1;
    PointerInteraction.InteractMode = Mode;
    PointerInteraction.StartMouseX = MouseX;
    PointerInteraction.StartMouseY = MouseY;
    PointerInteraction.StartSX1 = SX1;
    PointerInteraction.StartSY1 = SY1;
    PointerInteraction.StartSX2 = SX2;
    PointerInteraction.StartSY2 = SY2;
    return true;
}

void GLPanel::EndChildInteraction()
{
    // The capture ends only if it belongs to a child. The start values stay behind, since the
    // Begin methods overwrite them all.
    if (PointerInteraction.CaptureMode == PointerCaptureChildInteract)
        PointerInteraction.CaptureMode = PointerCaptureNone;
    PointerInteraction.ChildKey = -1;
    PointerInteraction.InteractMode = InteractNone;
}

void GLPanel::EndSelfInteraction()
{
    if (PointerInteraction.CaptureMode == PointerCaptureSelfInteract)
    {
        PointerInteraction.CaptureMode = PointerCaptureNone;
        PointerInteraction.ChildKey = -1;
    }
    else if (PointerInteraction.CaptureMode == PointerCaptureNone)
        PointerInteraction.ChildKey = -1;
    PointerInteraction.InteractMode = InteractNone;
}

bool GLPanel::UpdateActiveChildInteraction(double MouseX, double MouseY)
{
    PointerInteractionState& S = PointerInteraction;
    if (S.CaptureMode != PointerCaptureChildInteract)
        return false;
    GLChildWindow* Child = S.ChildKey >= 0 ? GetChild(S.ChildKey) : nullptr;
    if (S.InteractMode == InteractNone || !Child || !Child->bVisible || !Child->bActive)
    {
        EndChildInteraction();
        return false;
    }
    double IX1 = 0.0, IYTop = 0.0, IX2 = 0.0, IYBottom = 0.0;
    GetInnerRect(IX1, IYTop, IX2, IYBottom);
    const double InnerW = std::max(IX2 - IX1, 1e-9);
    // Coordinates grow upwards, so the height is top minus bottom; the floor guards the divisions
    // below against an empty inner rectangle.
    const double InnerH = std::max(IYTop - IYBottom, 1e-9);
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double MinW = MinFraction(Child->MinWidthPx, W, InnerW);
    const double MinH = MinFraction(Child->MinHeightPx, H, InnerH);

    // The move bit is tested first, so it wins over resize bits set with it. The Y difference is
    // start minus current because fractions grow downwards.
    if (S.InteractMode & InteractMove)
    {
        // The layout owns positions while it runs.
        if (bAutoLayout)
            return false;
        MovePlacement(S, (MouseX - S.StartMouseX) / InnerW, (S.StartMouseY - MouseY) / InnerH, MinW, MinH, Child);
        return true;
    }

    // The dragged edge goes to the pointer itself, not by the pointer's offset: with IX1 = -0.8
    // and InnerW = 1.6, a MouseX of 0 gives FX = 0.5.
    const double FX = std::clamp((MouseX - IX1) / InnerW, 0.0, 1.0);
    const double FY = std::clamp((IYTop - MouseY) / InnerH, 0.0, 1.0);
    // The opposite edge stays and holds the minimum: for a start of 0.2..0.6 and MinW = 0.1,
    // dragging the left edge to 0.9 stops it at 0.5, and dragging the right edge to 0.1 stops it
    // at 0.3.
    double X1 = (S.InteractMode & InteractResizeLeft) ? std::min(S.StartSX2 - MinW, FX) : S.StartSX1;
    double X2 = (S.InteractMode & InteractResizeRight) ? std::max(X1 + MinW, FX) : S.StartSX2;
    double Y1 = (S.InteractMode & InteractResizeTop) ? std::min(S.StartSY2 - MinH, FY) : S.StartSY1;
    double Y2 = (S.InteractMode & InteractResizeBottom) ? std::max(Y1 + MinH, FY) : S.StartSY2;
    LimitPlacement(X1, Y1, X2, Y2, MinW, MinH);
    Child->SX1 = X1;
    Child->SY1 = Y1;
    Child->SX2 = X2;
    Child->SY2 = Y2;
    // Under auto layout the dragged size becomes the child's fixed size in pixels.
    if (bAutoLayout)
    {
        // The next layout pass would overwrite the fractions, so the size has to be stored as a
        // hint. It is the width in coordinates times half the drawable width: W = 800, InnerW =
        // 1.6 and a span of 0.25 give 800 * 1.6 * 0.5 * 0.25 = 160 pixels.
        if (Layout == LayoutHorizontal)
            SetChildLayoutFixedPx(S.ChildKey, std::max(W * InnerW * 0.5 * (X2 - X1), Child->MinWidthPx));
        else if (Layout == LayoutVertical)
            SetChildLayoutFixedPx(S.ChildKey, std::max(H * InnerH * 0.5 * (Y2 - Y1), Child->MinHeightPx));
    }
    return true;
}

bool GLPanel::UpdateSelfInteraction(double MouseX, double MouseY)
{
    PointerInteractionState& S = PointerInteraction;
    if (S.CaptureMode != PointerCaptureSelfInteract || S.InteractMode == InteractNone)
        return false;
    double WX1 = 0.0, WY1 = 0.0, WX2 = 0.0, WY2 = 0.0;
    if (pParentGLWindow)
    {
        WX1 = pParentGLWindow->X1;
        WY1 = pParentGLWindow->Y1;
        WX2 = pParentGLWindow->X2;
        WY2 = pParentGLWindow->Y2;
    }
    const double ParentW = std::max(WX2 - WX1, 1e-9);
    const double ParentH = std::max(std::fabs(WY1 - WY2), 1e-9);
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    const double MinW = MinFraction(MinWidthPx, W, ParentW);
    const double MinH = MinFraction(MinHeightPx, H, ParentH);
    const double Dx = (MouseX - S.StartMouseX) / ParentW;
    const double Dy = (S.StartMouseY - MouseY) / ParentH;

    if (S.InteractMode & InteractMove)
    {
        MovePlacement(S, Dx, Dy, MinW, MinH, this);
        return true;
    }
    // Unlike a child's edge, the panel's edge moves by the pointer's offset from the press, so it
    // keeps its distance to the pointer until a limit stops it.
    double X1 = (S.InteractMode & InteractResizeLeft) ? std::min(S.StartSX2 - MinW, S.StartSX1 + Dx) : S.StartSX1;
    double X2 = (S.InteractMode & InteractResizeRight) ? std::max(X1 + MinW, S.StartSX2 + Dx) : S.StartSX2;
    double Y1 = (S.InteractMode & InteractResizeTop) ? std::min(S.StartSY2 - MinH, S.StartSY1 + Dy) : S.StartSY1;
    double Y2 = (S.InteractMode & InteractResizeBottom) ? std::max(Y1 + MinH, S.StartSY2 + Dy) : S.StartSY2;
    LimitPlacement(X1, Y1, X2, Y2, MinW, MinH);
    SX1 = X1;
    SY1 = Y1;
    SX2 = X2;
    SY2 = Y2;
    return true;
}

void GLPanel::EventMouseOut()
{
    bHasMouseOver = false;
    // A held button keeps the drag alive while the pointer is outside; without a mouse the button
    // counts as released.
    const bool bLeftHeld = p && p->pMouse && p->pMouse->pButton[0];
    if (!bLeftHeld)
    {
        EndChildInteraction();
        EndSelfInteraction();
    }
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotKeys())
        if (IsLiveChild(Key, Child) && Child->bHasMouseOver)
            Child->EventMouseOut();
}

void GLPanel::EventMouseClick(int ButtonID, double x, double y)
{
    // The base test covers the panel's own rectangle; this class's ContainsPoint also accepts
    // points on children that reach outside.
    if (ButtonID != 0 || !GLChildWindow::ContainsPoint(x, y))
        return;
    const GLDirectChildHit Hit = FindPointerChildAtPoint(
        ChildOrder, [this](int Key) { return GetChild(Key); },
        [this](GLChildWindow* Child) { GetChildRect(Child, Child->LX1, Child->LY1, Child->LX2, Child->LY2); }, x, y);
    // A child under the pointer is served by MouseProcessing.
    if (Hit.Child)
        return;
    GLChildWindow::EventMouseClick(ButtonID, x, y);
}

void GLPanel::MouseProcessing()
{
    ReapRetiredChildren();
    // The negated comparisons also reject NaN coordinates, for which LX2 > LX1 is false.
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !p || !p->pMouse)
        return;
    // Must come before the hit tests below, so that they see this frame's placement.
    if (bAutoLayout)
        ApplyLinearLayout();

    const Mouse& M = *p->pMouse;
    const double MX = M.X3D, MY = M.Y3D;
    double DeltaX = 0.0, DeltaY = 0.0;
    GetActiveWindowPreviewDelta(DeltaX, DeltaY);
    const bool bLeftDown = M.pButton[0];
    // Edges compare this frame with the previous one: a button held for three frames counts as
    // pressed in the first only.
    const bool bLeftPressed = M.pButton[0] && !M.pPrevButton[0];
    const bool bLeftReleased = !M.pButton[0] && M.pPrevButton[0];
    const bool bWheelUp = M.pButton[Mouse::kWheelUp] && !M.pPrevButton[Mouse::kWheelUp];
    const bool bWheelDown = M.pButton[Mouse::kWheelDown] && !M.pPrevButton[Mouse::kWheelDown];
    const bool bAnyEdge = bLeftPressed || bLeftReleased || bWheelUp || bWheelDown;
    const bool bInside = GLChildWindow::ContainsPoint(MX, MY);
    Tarvik* A = App();
    const bool bAllow = A && A->bAllowTransformEdit;

    double PX1 = 0.0, PY1 = 0.0, PX2 = 0.0, PY2 = 0.0;
    GetInteractiveRect(PX1, PY1, PX2, PY2);

    bool bStartAllowed = false;
    if (bAllow)
    {
        // While the button is down this branch returns early, so children get no hover, click or
        // processing during a move or resize of the panel.
        if (PointerInteraction.CaptureMode == PointerCaptureSelfInteract)
        {
            if (bLeftDown)
            {
                SetCursorOf(PointerInteraction.InteractMode);
                UpdateSelfInteraction(MX, MY);
                MarkProcessed();
                return;
            }
            if (bLeftReleased)
            {
                // On release the code does not return: the final placement is applied, and the
                // routing below still gives the release to the child under the pointer.
                UpdateSelfInteraction(MX, MY);
                EndSelfInteraction();
                MarkProcessed();
            }
        }
        else if (bLeftPressed)
        {
            if (bInside)
            {
                // The panel's own handles are tried before the children's, so where both lie under
                // the pointer the panel takes the press.
                const int Mode = HitChildResizeMode(this, PX1, PY1, PX2, PY2, MX, MY);
                if (Mode != InteractNone)
                {
                    GLChildWindow::EventMouseClick(0, MX, MY);
                    BeginSelfInteraction(Mode, MX, MY);
                    MarkProcessed();
                    return;
                }
            }
            // From here a child may take the press as the start of an interaction. The flag stays
            // false on frames without a left press, so a held button dragged over an edge starts
            // nothing.
            bStartAllowed = true;
        }
        if (PointerInteraction.CaptureMode == PointerCaptureChildInteract)
        {
            if (bLeftDown)
            {
                SetCursorOf(PointerInteraction.InteractMode);
                UpdateActiveChildInteraction(MX, MY);
                MarkProcessed();
                return;
            }
            if (bLeftReleased)
            {
                // The release's place counts too: the last move may have come with it.
                UpdateActiveChildInteraction(MX, MY);
                EndChildInteraction();
                MarkProcessed();
            }
        }
    }
    else
    {
        // Editing switched off ends whatever ran.
        EndChildInteraction();
        EndSelfInteraction();
    }

    auto Resolve = [this](int Key) { return GetChild(Key); };
    auto Prepare = [this](GLChildWindow* Child) {
        GetChildRect(Child, Child->LX1, Child->LY1, Child->LX2, Child->LY2);
    };
    // An open popup of a child (a drop-down's list) lies above every sibling's rectangle.
    const GLDirectChildHit Hit = FindPointerChildAtPoint(ChildOrder, Resolve, Prepare, MX, MY);
    const int TopKey = Hit.Child ? Hit.Key : -1;

    int HoverMode = InteractNone;
    if (bAllow && bInside)
    {
        int Mode = HitChildResizeMode(this, PX1, PY1, PX2, PY2, MX, MY);
        if (Mode == InteractNone && Hit.Child)
            Mode = HitChildResizeMode(Hit.Child, Hit.Child->LX1 + DeltaX, Hit.Child->LY1 + DeltaY,
                                      Hit.Child->LX2 + DeltaX, Hit.Child->LY2 + DeltaY, MX, MY);
        if (Mode != InteractNone)
        {
            HoverMode = Mode;
            SetCursorOf(Mode);
            MarkProcessed();
        }
    }

    // Routing, front to back, over a snapshot: the handlers may reorder, remove or replace
    // children, and a child retired meanwhile gets nothing more.
    ChildWalk Walk(*this);
    const std::vector<std::pair<int, GLChildWindow*>> Order = SnapshotOrder();
    bool bReceived = false;
    bool bStartedInteraction = false;
    // Raising waits until the handlers are done: BringChildToFront does not check its key, so
    // raising a child that removed itself would leave a stale key in the order.
    int RaiseKey = -1;
    const GLChildWindow* RaiseChild = nullptr;
    bool bRaise = false;
    const bool bMoved = M.X != M.PrevX || M.Y != M.PrevY;
    for (auto It = Order.rbegin(); It != Order.rend(); ++It)
    {
        const int Key = It->first;
        GLChildWindow* Child = It->second;
        if (!IsLiveChild(Key, Child) || !Child->bActive || !Child->bVisible)
            continue;
        Prepare(Child);
        const bool bIn = Child->ContainsPoint(MX, MY);
        // Say children 3 and 7 overlap under the pointer and TopKey is 7: child 3 is not served
        // and loses its hover. With no TopKey, the frontmost child containing the point is served.
        const bool bReceives = bIn && (TopKey < 0 || Key == TopKey);
        if (!bReceives)
        {
            if (Child->bHasMouseOver)
                Child->EventMouseOut();
            continue;
        }
        if (bReceived)
            continue;
        // A release goes to the child under the pointer now, even if the button went down over
        // another one.
        bReceived = true;
        if (bMoved)
            Child->EventMouseOver();
        if (bStartAllowed)
        {
            const int Mode = HitChildResizeMode(Child, Child->LX1 + DeltaX, Child->LY1 + DeltaY, Child->LX2 + DeltaX,
                                                Child->LY2 + DeltaY, MX, MY);
            if (Mode != InteractNone && BeginChildInteraction(Key, Child, Mode, MX, MY))
            {
                // The base click only: focus and double-click memory, not the widget's action.
                Child->GLChildWindow::EventMouseClick(0, MX, MY);
                // The linear layout places children in ChildOrder, so raising one under auto
                // layout would move it to the end of the line.
                if (!bAutoLayout && Key >= 0)
                    BringChildToFront(Key);
                bStartedInteraction = true;
                break;
            }
        }
        // Each wheel notch of the frame is a press of its own.
        for (int Button = 0; Button < Mouse::kButtonCount && IsLiveChild(Key, Child); ++Button)
            for (int Press = M.Presses(Button); Press > 0 && IsLiveChild(Key, Child); --Press)
            {
                // Liveness is tested before each press: with three wheel notches, a child that
                // removes itself on the first does not get the other two.
                Child->EventMouseClick(Button, MX, MY);
                if (Button == 0)
                {
                    RaiseKey = Key;
                    RaiseChild = Child;
                    bRaise = true;
                }
            }
        // The click handler may have retired the child.
        for (int Button = 0; Button < Mouse::kButtonCount && IsLiveChild(Key, Child); ++Button)
            if (!M.pButton[Button] && M.pPrevButton[Button])
                Child->EventMouseRelease(Button, MX, MY);
    }
    if (!bStartedInteraction && bRaise && !bAutoLayout && IsLiveChild(RaiseKey, RaiseChild))
        BringChildToFront(RaiseKey);

    // Processing, back to front.
    for (const auto& [Key, Child] : SnapshotOrder())
    {
        // Once the frame is marked as processed and a button or the wheel changed, the remaining
        // children are skipped; without such a change the mark does not stop the pass.
        if (A && A->IsChildWindowProcessed() && bAnyEdge)
            break;
        if (!IsLiveChild(Key, Child) || !Child->bActive || !Child->bVisible)
            continue;
        // Handlers may have moved children since the routing, so the rectangles are computed
        // again.
        Prepare(Child);
        // A covered child under the pointer sits this frame out.
        if (TopKey >= 0 && Key != TopKey && Child->ContainsPoint(MX, MY))
            continue;
        // A nested panel runs this whole procedure for its own children here.
        Child->MouseProcessing();
    }

    // Marked after the processing pass: done earlier, it would stop that pass on a frame with a
    // click.
    if (bReceived)
        MarkProcessed();

    if (bInside && HoverMode == InteractNone && PointerInteraction.CaptureMode == PointerCaptureNone && A &&
        !A->IsChildWindowCursorClaimed())
        A->SetCursor(Tarvik::CursorDefault, false);
}
