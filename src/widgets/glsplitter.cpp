// Sections, in order: [Children], [Ratio], [Geometry], [Drawing], [Pointer],
// [Keys, text, children], [State]
#include "widgets/glsplitter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glchild_tree.h"
#include "widgets/glcontainer.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// Keys of the panes in the z-order list (first behind second).
constexpr int kFirstKey = 0;
constexpr int kSecondKey = 1;

// Decides who takes part in pointer routing. Drawing tests bVisible alone, so a visible but
// inactive pane is still drawn while it gets no pointer events.
bool TakesPart(const GLChildWindow* Child)
{
    return Child && Child->bVisible && Child->bActive;
}

} // namespace

GLSplitter::GLSplitter() = default;

GLSplitter::GLSplitter(int iChildWindowID) : GLChildWindow(iChildWindowID) {}

GLSplitter::~GLSplitter() = default;

bool GLSplitter::Init()
{
    GLChildWindow::Init();
    pHandleColor = new GLColor(0.22f, 0.3f, 0.48f, 1.0f);
    pHandleHoverColor = new GLColor(0.35f, 0.5f, 0.78f, 1.0f);
    pBorderColor = new GLColor(0.78f, 0.82f, 0.9f, 1.0f);
    ClampRatio();
    return true;
}

void GLSplitter::Destroy()
{
    for (std::unique_ptr<GLChildWindow>* Child : {&pFirst, &pSecond})
        if (*Child) {
            (*Child)->Destroy();
            // Resetting empties the pane, so a second Destroy finds nothing to do here.
            Child->reset();
        }
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pHandleColor, &pHandleHoverColor, &pBorderColor}) {
        // The null left behind is what Render tests: after Destroy it skips the handle and the
        // border instead of reading a deleted colour.
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Children]
// ----

void GLSplitter::SetChildren(std::unique_ptr<GLChildWindow> pFirstChild, std::unique_ptr<GLChildWindow> pSecondChild,
                             bool bInitChildren)
{
    // Ownership passes through raw pointers to the other overload, which puts both into the
    // unique_ptrs again.
    SetChildren(pFirstChild.release(), pSecondChild.release(), bInitChildren);
}

void GLSplitter::SetChildren(GLChildWindow* pFirstChild, GLChildWindow* pSecondChild, bool bInitChildren)
{
    // One object cannot own two panes (it would be deleted twice).
    if (pSecondChild == pFirstChild)
        pSecondChild = nullptr;
    // Both panes let go before anything is deleted, so the resets below cannot delete a child that
    // merely changes sides. With A and B held, SetChildren(B, A) finds both in the new pair,
    // deletes neither and stores them swapped.
    GLChildWindow* Old[] = {pFirst.release(), pSecond.release()};
    // A child passed again stays alive and initialised; only replaced ones are released.
    for (GLChildWindow* Child : Old)
        if (Child && Child != pFirstChild && Child != pSecondChild) {
            Child->Destroy();
            delete Child;
        }
    pFirst.reset(pFirstChild);
    pSecond.reset(pSecondChild);
    for (GLChildWindow* Child : {pFirstChild, pSecondChild}) {
        if (!Child)
            continue;
        // Kept children get the host window too, and a new child has it before its Init runs.
        PropagateParentWindowRecursive(Child, pParentGLWindow);
        // Old may hold addresses of children deleted above, so its entries are compared here and
        // must not be dereferenced.
        const bool bKept = Child == Old[0] || Child == Old[1];
        if (bInitChildren && !bKept)
            Child->Init();
    }
}

// ----
// [Ratio]
// ----

void GLSplitter::SetSplitRatio(double NewRatio, bool bEmitSignal)
{
    // The change is measured after clamping. With MaxRatio at 0.9 and the ratio already there, a
    // request for 1.3 ends at 0.9 again and emits nothing.
    const double Before = SplitRatio;
    SplitRatio = NewRatio;
    ClampRatio();
    if (bEmitSignal && std::fabs(SplitRatio - Before) > 1e-9)
        SignalSplitChanged.emit(SplitRatio);
}

void GLSplitter::ClampRatio()
{
    if (MinRatio < 0.0)
        MinRatio = 0.0;
    if (MaxRatio > 1.0)
        MaxRatio = 1.0;
    // std::clamp needs its lower bound to be no greater than the upper one, so limits crossed as
    // 0.7 and 0.2 become 0.2 and 0.7 before the ratio is clamped.
    if (MaxRatio < MinRatio)
        std::swap(MinRatio, MaxRatio);
    SplitRatio = std::clamp(SplitRatio, MinRatio, MaxRatio);
    if (HandlePx < 2.0)
        HandlePx = 2.0;
}

// ----
// [Geometry]
// ----

void GLSplitter::GetRects(double& AX1, double& AY1, double& AX2, double& AY2, double& HX1, double& HY1, double& HX2,
                          double& HY2, double& BX1, double& BY1, double& BX2, double& BY2) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    if (Mode == SplitHorizontal) {
        const double HandleH = HandlePx / H;
        // The floor of 1e-9 keeps the length positive when the splitter is thinner than its
        // handle. The second pane then comes out with its top below its bottom, which the drawing
        // code takes as empty.
        const double Usable = std::max(std::max(LY1 - LY2, 1e-9) - HandleH, 1e-9);
        // Y grows upwards, so the first pane's share is taken down from the top edge.
        const double SplitY = LY1 - Usable * SplitRatio;
        AX1 = HX1 = BX1 = LX1;
        AX2 = HX2 = BX2 = LX2;
        AY1 = LY1, AY2 = SplitY;
        HY1 = SplitY, HY2 = SplitY - HandleH;
        BY1 = SplitY - HandleH, BY2 = LY2;
        return;
    }
    const double HandleW = HandlePx / W;
    const double Usable = std::max(std::max(LX2 - LX1, 1e-9) - HandleW, 1e-9);
    // From -1 to 1 with W = 1000, HandlePx = 10 and a ratio of 0.25, HandleW is 0.01 and Usable
    // 1.99. The split lies at -1 + 0.4975 = -0.5025, the handle ends at -0.4925 and the second
    // pane fills the rest up to 1.
    const double SplitX = LX1 + Usable * SplitRatio;
    AY1 = HY1 = BY1 = LY1;
    AY2 = HY2 = BY2 = LY2;
    AX1 = LX1, AX2 = SplitX;
    HX1 = SplitX, HX2 = SplitX + HandleW;
    BX1 = SplitX + HandleW, BX2 = LX2;
}

bool GLSplitter::PointInRect(double X, double Y, double X1, double Y1, double X2, double Y2)
{
    // Y1 is the top edge and Y2 the bottom one. All four edges count as inside, so a point on a
    // shared edge lies in both rectangles.
    return X1 <= X && X <= X2 && Y2 <= Y && Y <= Y1;
}

GLSplitter::PaneLayout GLSplitter::GetPaneLayout() const
{
    PaneLayout L;
    // These are references to the rows of L, so GetRects writes straight into the result.
    double(&A)[4] = L.Pane[0];
    double(&B)[4] = L.Pane[1];
    double(&H)[4] = L.Handle;
    GetRects(A[0], A[1], A[2], A[3], H[0], H[1], H[2], H[3], B[0], B[1], B[2], B[3]);
    return L;
}

bool GLSplitter::TakeRect(double X1, double YTop, double X2, double YBottom)
{
    LX1 = X1;
    LY1 = YTop;
    LX2 = X2;
    LY2 = YBottom;
    // The rectangle has been stored even when this returns false, so MouseProcessing, which makes
    // the same test, also stops for a hidden or empty splitter.
    if (!bVisible || !(LX1 < LX2) || !(LY1 > LY2))
        return false;
    // The limits and the ratio are public fields that can be changed without SetSplitRatio, so
    // they are put in order before GetRects reads them.
    ClampRatio();
    return true;
}

void GLSplitter::GetShiftedHandle(double& X1, double& Y1, double& X2, double& Y2) const
{
    const PaneLayout L = GetPaneLayout();
    double DeltaX = 0.0, DeltaY = 0.0;
    // While the host window is being dragged the handle is drawn away from its stored place; hit
    // tests have to use the place the user sees.
    GetActiveWindowPreviewDelta(DeltaX, DeltaY);
    X1 = L.Handle[0] + DeltaX, Y1 = L.Handle[1] + DeltaY, X2 = L.Handle[2] + DeltaX, Y2 = L.Handle[3] + DeltaY;
}

void GLSplitter::FollowHostWindow()
{
    // The comparison avoids walking a child's whole subtree in frames where the host window has
    // not changed.
    for (GLChildWindow* Child : {pFirst.get(), pSecond.get()})
        if (Child && Child->pParentGLWindow != pParentGLWindow)
            PropagateParentWindowRecursive(Child, pParentGLWindow);
}

// ----
// [Drawing]
// ----

void GLSplitter::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                        double DeltaY)
{
    if (!TakeRect(OffsetX1, OffsetY1, OffsetX2, OffsetY2))
        return;
    FollowHostWindow();
    const PaneLayout L = GetPaneLayout();
    GLChildWindow* Children[] = {pFirst.get(), pSecond.get()};
    for (int i = 0; i < 2; ++i) {
        GLChildWindow* Child = Children[i];
        const double* R = L.Pane[i];
        // A pane squeezed to nothing is skipped, as is an empty or hidden one.
        if (!Child || !Child->bVisible || !(R[0] < R[2]) || !(R[1] > R[3]))
            continue;
        // The clip needs the shifted rectangle, while the child gets the plain one and the delta
        // apart; adding the delta to both would move the child twice. The clip ends with the loop
        // pass, before the next pane is drawn.
        StencilClip Clip(R[0] + DeltaX, R[1] + DeltaY, R[2] + DeltaX, R[3] + DeltaY);
        Child->Render(R[0], R[1], R[2], R[3], DeltaX, DeltaY);
    }
    // Handle and border come after the panes, so they lie on top of them.
    const double* H = L.Handle;
    if (pHandleColor && pHandleHoverColor)
        DrawRect(H[0] + DeltaX, H[1] + DeltaY, H[2] + DeltaX, H[3] + DeltaY,
                 PointerInteraction.bHandleHover ? *pHandleHoverColor : *pHandleColor);
    if (bDrawBorder && pBorderColor)
        GLContainer::DrawFrame(LX1 + DeltaX, LY1 + DeltaY, LX2 + DeltaX, LY2 + DeltaY,
                               bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor, BorderWidth);
}

void GLSplitter::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    if (!TakeRect(OffsetX1, OffsetY1, OffsetX2, OffsetY2))
        return;
    const PaneLayout L = GetPaneLayout();
    GLChildWindow* Children[] = {pFirst.get(), pSecond.get()};
    for (int i = 0; i < 2; ++i) {
        const double* R = L.Pane[i];
        // No clip is set here, unlike in Render, so an overlay may reach beyond its pane.
        if (Children[i] && Children[i]->bVisible && R[0] < R[2] && R[1] > R[3])
            Children[i]->RenderOverlay(R[0], R[1], R[2], R[3], DeltaX, DeltaY);
    }
}

void GLSplitter::Render(double DeltaX, double DeltaY)
{
    double X1, YTop, X2, YBottom;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

// ----
// [Pointer]
// ----

void GLSplitter::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX1 < LX2) || !(LY1 > LY2) || !p || !p->pMouse)
        return;
    FollowHostWindow();
    const Mouse& M = *p->pMouse;
    const double MX = M.X3D, MY = M.Y3D;
    const bool bLeftDown = M.pButton[0];
    // A press is the change from up to down between two frames. Moving onto the handle with the
    // button already held therefore starts no drag.
    const bool bLeftPressed = bLeftDown && !M.pPrevButton[0];
    const bool bLeftReleased = !bLeftDown && M.pPrevButton[0];

    PaneLayout L = GetPaneLayout();
    double SX1, SY1, SX2, SY2;
    GetShiftedHandle(SX1, SY1, SX2, SY2);
    const bool bInside = ContainsPoint(MX, MY);
    const bool bOnHandle = bInside && PointInRect(MX, MY, SX1, SY1, SX2, SY2);
    PointerInteraction.bHandleHover = bOnHandle;

    // The order runs from back to front. It holds keys rather than pointers because handlers
    // called below may replace the children.
    std::vector<int> Order;
    if (TakesPart(pFirst.get()))
        Order.push_back(kFirstKey);
    if (TakesPart(pSecond.get()))
        Order.push_back(kSecondKey);
    const auto Resolve = [this](int Key) -> GLChildWindow* {
        return Key == kFirstKey ? pFirst.get() : (Key == kSecondKey ? pSecond.get() : nullptr);
    };
    // L is captured by reference, so once the panes are taken again after a drag step, the same
    // lambda places the children by the new layout.
    const auto Place = [&](GLChildWindow* Child) {
        const double* R = L.Pane[Child == pFirst.get() ? 0 : 1];
        GLContainer::SetRect(*Child, R[0], R[1], R[2], R[3]);
    };
    GLChildWindow* TopHover = nullptr;
    // The handle wins over the panes: while the pointer is on it, no child is looked up as the
    // hover target.
    if (!bOnHandle)
        TopHover = FindPointerChildAtPoint(Order, Resolve, Place, MX, MY).Child;

    // The drag keeps the pointer wherever it goes until the left release.
    if (bLeftPressed && bOnHandle) {
        PointerInteraction.CaptureMode = PointerCaptureHandleDrag;
        GLContainer::MarkPointerConsumed();
    }
    // The frame of the release sees its place too: the last move may have come with it.
    if (PointerInteraction.CaptureMode == PointerCaptureHandleDrag && (bLeftDown || bLeftReleased)) {
        double W = 1.0, Hgt = 1.0;
        ScreenSize(W, Hgt);
        double IX1, IYTop, IX2, IYBottom;
        GetInteractiveRect(IX1, IYTop, IX2, IYBottom);
        // The reverse of GetRects: the pointer's distance from the left or top edge, divided by
        // the length without the handle. In a rectangle from -1 to 1 with W = 1000 and HandlePx =
        // 10, MX = -0.5025 gives 0.4975 / 1.99 = 0.25. The handle's left or top edge thus lands on
        // the pointer.
        const double Ratio = Mode == SplitHorizontal
                                 ? (IYTop - MY) / std::max(IYTop - IYBottom - HandlePx / Hgt, 1e-9)
                                 : (MX - IX1) / std::max(IX2 - IX1 - HandlePx / W, 1e-9);
        // A pointer outside the splitter gives a ratio below 0 or above 1, which the clamp inside
        // pulls back. The signal runs handlers at this point, so children must be resolved again
        // afterwards.
        SetSplitRatio(Ratio, true);
        GLContainer::MarkPointerConsumed();
    }
    // Ends the drag after the ratio was updated; ending it earlier would lose a move that came in
    // the same frame as the release.
    if (bLeftReleased)
        EndHandleDrag();

    // Routing, first pane before second; the ratio may have moved, so the panes are taken
    // again.
    L = GetPaneLayout();
    // At most one pane is handed the pointer frame, even if both contain the point.
    bool bReceived = false;
    for (const int Key : Order) {
        GLChildWindow* Child = Resolve(Key);
        if (!TakesPart(Child))
            continue;
        Place(Child);
        const bool bReceives = bInside && Child->ContainsPoint(MX, MY) && (!TopHover || TopHover == Child);
        if (!bReceives) {
            // A child the pointer has left is told so if it still counts itself as hovered.
            if (Child->bHasMouseOver)
                Child->EventMouseOut();
            continue;
        }
        // This also holds the frame back from the panes during a handle drag, which marked the
        // pointer as consumed above.
        if (bReceived || GLContainer::PointerConsumed())
            continue;
        bReceived = true;
        GLContainer::DeliverPointerFrame(*Child);
    }
    // A second pass, because MouseProcessing goes to children away from the pointer too. A nested
    // splitter, for one, needs it to go on with a drag, or to end it, once the pointer has left
    // its rectangle.
    for (const int Key : Order) {
        // A handler may have replaced the children.
        GLChildWindow* Child = Resolve(Key);
        if (!TakesPart(Child))
            continue;
        Place(Child);
        // A child that contains the point but lies behind the hovered one is left out, so it does
        // not react through the child in front.
        if (bInside && TopHover && TopHover != Child && Child->ContainsPoint(MX, MY))
            continue;
        Child->MouseProcessing();
    }
    // Marked last: done before the loop above, it would make a nested splitter withhold the frame
    // from its own panes.
    if (bReceived)
        GLContainer::MarkPointerConsumed();
}

void GLSplitter::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    double SX1, SY1, SX2, SY2;
    GetShiftedHandle(SX1, SY1, SX2, SY2);
    if (ContainsPoint(x, y) && PointInRect(x, y, SX1, SY1, SX2, SY2))
        GLChildWindow::EventMouseClick(ButtonID, x, y);
}

void GLSplitter::EventMouseOut()
{
    bHasMouseOver = false;
    PointerInteraction.bHandleHover = false;
    // If no mouse can be reached the button counts as up, so the drag ends. With the button held
    // the drag goes on, and MouseProcessing ends it at the release.
    const bool bLeftHeld = p && p->pMouse && p->pMouse->pButton[0];
    if (!bLeftHeld)
        EndHandleDrag();
    for (GLChildWindow* Child : {pFirst.get(), pSecond.get()})
        if (Child && Child->bHasMouseOver)
            Child->EventMouseOut();
}

void GLSplitter::EndHandleDrag()
{
    PointerInteraction.CaptureMode = PointerCaptureNone;
}

// ----
// [Keys, text, children]
// ----

bool GLSplitter::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    // The first one to take the key ends the search, so a key used by the splitter or the first
    // pane does not reach the second.
    if (GLChildWindow::DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;
    if (pFirst && pFirst->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;
    return pSecond && pSecond->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

bool GLSplitter::DispatchTextInput(const char* Text)
{
    if (GLChildWindow::DispatchTextInput(Text))
        return true;
    if (pFirst && pFirst->DispatchTextInput(Text))
        return true;
    // An empty second pane gives false, which tells the caller that nobody took the text.
    return pSecond && pSecond->DispatchTextInput(Text);
}

bool GLSplitter::DispatchTextInputChar(char c)
{
    if (GLChildWindow::DispatchTextInputChar(c))
        return true;
    if (pFirst && pFirst->DispatchTextInputChar(c))
        return true;
    return pSecond && pSecond->DispatchTextInputChar(c);
}

void GLSplitter::ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn)
{
    // Calling an empty std::function would throw, so it is turned away before the loop.
    if (!Fn)
        return;
    for (GLChildWindow* Child : {pFirst.get(), pSecond.get()})
        if (Child)
            Fn(Child);
}

void GLSplitter::ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const
{
    if (!Fn)
        return;
    for (const GLChildWindow* Child : {pFirst.get(), pSecond.get()})
        if (Child)
            Fn(Child);
}

// ----
// [State]
// ----

void GLSplitter::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLChildWindow::SerializeState(j, SerializeChild);
    j["split_ratio"] = SplitRatio;
    // An empty pane leaves its key out instead of writing null; ApplyState accepts the missing
    // key.
    if (pFirst && SerializeChild)
        j["first"] = SerializeChild(pFirst.get());
    if (pSecond && SerializeChild)
        j["second"] = SerializeChild(pSecond.get());
}

void GLSplitter::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLChildWindow::ApplyState(j, ApplyChild);
    // Starts from the present ratio, so a missing or non-numeric "split_ratio" leaves it in place,
    // apart from the clamping.
    double Ratio = SplitRatio;
    if (j.is_object())
        if (const auto It = j.find("split_ratio"); It != j.end() && It->is_number())
            Ratio = It->get<double>();
    // The loaded value meets the present limits: 0.95 with MaxRatio at 0.9 becomes 0.9. No signal
    // goes out, so listeners do not take a load for a drag.
    SetSplitRatio(Ratio, false);
    if (!j.is_object() || !ApplyChild)
        return;
    // State is applied to children that already exist; an entry for an empty pane is passed over
    // and creates no widget.
    if (const auto It = j.find("first"); It != j.end() && It->is_object() && pFirst)
        ApplyChild(pFirst.get(), *It);
    if (const auto It = j.find("second"); It != j.end() && It->is_object() && pSecond)
        ApplyChild(pSecond.get(), *It);
}
