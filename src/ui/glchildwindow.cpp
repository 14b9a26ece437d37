/*
 * Supplies the default behaviour widgets inherit: fills, click and key entry points, saved state
 * and hit testing. Init creates the colour that both Render overloads need, and Destroy frees it.
 * Keys and text enter through the Dispatch methods, which gate the virtual Handle methods.
 * ApplyState reads back what SerializeState wrote, the common keys first and then the extra state
 * behind a version check. ContainsPoint relies on the rectangle in LX1..LY2, which nothing here
 * writes, so a host or subclass must have stored it before a hit test means anything.
 */
#include "ui/glchildwindow.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glui_internal.h"
#include "ui/glwindow.h"

namespace {

// Adjusting the wall clock does not disturb this time, so click intervals stay true. 12 s and
// 500000000 ns give 12.5.
double MonotonicSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
}

// One clock serves all widgets. Stored click times are readings of it, so after a swap an old
// click is compared on a different scale.
GLChildWindow::ClickClock gClickClock = MonotonicSeconds;

// Clicks of the same button at most this far apart (inclusive) make a double click.
constexpr double kDoubleClickSec = 0.3;

using GLUiInternal::Renderer;

// Fallback rule of the common keys: missing or null keeps the current value; only the
// expected JSON type is taken (any number for placement, a boolean for flags).
void TakeNumber(const nlohmann::json& j, const char* Key, double& Field)
{
    if (!j.is_object())
        return;
    const auto It = j.find(Key);
    if (It != j.end() && It->is_number())
        Field = It->get<double>();
}

void TakeBool(const nlohmann::json& j, const char* Key, bool& Field)
{
    if (!j.is_object())
        return;
    const auto It = j.find(Key);
    if (It != j.end() && It->is_boolean())
        Field = It->get<bool>();
}

// "state_version" when numeric, else 1. Huge values are clamped into the int range before
// the conversion (a float beyond it would be undefined); NaN reads as 1.
int SavedStateVersion(const nlohmann::json& j)
{
    if (!j.is_object())
        return 1;
    const auto It = j.find("state_version");
    if (It == j.end())
        return 1;
    if (It->is_boolean())
        return It->get<bool>() ? 1 : 0;
    // Tested before the signed case because is_number_integer is also true for unsigned values,
    // and one above the int64 range would not survive the signed conversion.
    if (It->is_number_unsigned()) {
        const auto Value = It->get<std::uint64_t>();
        return Value > std::uint64_t(INT_MAX) ? INT_MAX : int(Value);
    }
    if (It->is_number_integer()) {
        const auto Value = It->get<std::int64_t>();
        return Value > INT_MAX ? INT_MAX : (Value < INT_MIN ? INT_MIN : int(Value));
    }
    if (It->is_number_float()) {
        const double Value = It->get<double>();
        // Comparisons with NaN are false, so without this test it would slip past both clamps into
        // the int conversion. Ordinary fractions are cut toward zero: 2.9 reads as 2.
        if (std::isnan(Value))
            return 1;
        if (Value >= double(INT_MAX))
            return INT_MAX;
        if (Value <= double(INT_MIN))
            return INT_MIN;
        return int(Value);
    }
    return 1;
}

} // namespace

void GLChildWindow::SetClickClock(ClickClock Clock)
{
    gClickClock = Clock ? Clock : MonotonicSeconds;
}

GLChildWindow::GLChildWindow() = default;

GLChildWindow::GLChildWindow(unsigned long ID) : ChildWindowID(ID) {}

GLChildWindow::~GLChildWindow() = default;

bool GLChildWindow::Init()
{
    delete pColor; // a second Init starts from the default colour again
    pColor = new GLColor();
    // The window's prefix is read once, here. Without a host, child 7 gets just "7:", and
    // attaching it later does not rebuild the string.
    IDString = (pParentGLWindow ? pParentGLWindow->IDString : std::string()) + std::to_string(ChildWindowID) + ":";
    return true;
}

void GLChildWindow::Destroy()
{
    delete pColor;
    pColor = nullptr;
}

void GLChildWindow::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    Rend* R = Renderer();
    // The negated comparisons also turn away NaN coordinates, which a plain RX1 >= RX2 would let
    // through.
    if (!bVisible || !pColor || pColor->Alpha <= 0.0f || !(RX1 < RX2) || !(RY1 > RY2) || !R)
        return;
    if (!R->beginFrame())
        return;
    R->drawRect(float(RX1 + DeltaX), float(RY1 + DeltaY), float(RX2 + DeltaX), float(RY2 + DeltaY), *pColor);
    R->endFrame();
}

void GLChildWindow::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& W = *pParentGLWindow;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const double InsetX = W.bInsetChildContentByBorder ? 0.5 * W.BorderWidth / Width : 0.0;
    const double InsetY = W.bInsetChildContentByBorder ? 0.5 * W.BorderWidth / Height : 0.0;
    // The insets enter the two edges of an axis differently; the whole system places
    // widgets this way.
    const double Left = W.X1 + InsetX + (W.X2 - W.X1) * SX1;
    // With X1 = -0.5, X2 = 0.5 and InsetX = 0.01, a full-width widget spans -0.49 to 0.49. Two
    // neighbours meeting at fraction 0.5 do not touch: the left one ends at -0.005 and the right
    // one starts at 0.01.
    const double Right = W.X1 + (W.X2 - W.X1 - InsetX) * SX2;
    // Y2 - Y1 is negative, so growing fractions move down. The title bar shifts the top edge only:
    // Y1 = 0.8, Y2 = -0.2 and a bar of 0.1 put a full-height widget between 0.7 and -0.2 when
    // there is no inset.
    const double Top = W.Y1 + (W.Y2 - W.Y1) * SY1 - (W.bHasTitleBar ? W.TitleBarHeight : InsetY);
    const double Bottom = W.Y1 + (W.Y2 - W.Y1 + InsetY) * SY2;
    Rend* R = Renderer();
    if (!pColor || pColor->Alpha <= 0.0f || !(Right > Left) || !(Top > Bottom) || !R)
        return;
    if (!R->beginFrame())
        return;
    R->drawRect(float(Left + DeltaX), float(Top + DeltaY), float(Right + DeltaX), float(Bottom + DeltaY), *pColor);
    R->endFrame();
}

void GLChildWindow::EventMouseOver()
{
    bHasMouseOver = true;
}

void GLChildWindow::EventMouseOut()
{
    if (p)
        Core::Info("GLChildWindow::EventMouseOut(), ChildWindowID = %ld\n", long(ChildWindowID));
    bHasMouseOver = false;
}

void GLChildWindow::EventMouseClick(int ButtonID, double x, double y)
{
    (void)x, (void)y;
    if (p)
        Core::Info("GLChildWindow::EventMouseClick(), ChildWindowID = %ld\n", long(ChildWindowID));
    if (pParentGLWindow)
        pParentGLWindow->TouchBorderAutoHide();
    const double Now = gClickClock();
    // The negative start value keeps the first click from pairing with anything. A double click
    // does not reset the memory, so clicks at 1.0, 1.2 and 1.4 s give two double clicks, at 1.2
    // and at 1.4.
    const bool bDouble = ButtonID == LastMouseClickButton && LastMouseClickTimeSec >= 0.0 &&
                         Now - LastMouseClickTimeSec <= kDoubleClickSec;
    // Stored before the focus and double-click calls, so code run by them already sees this click
    // as the last one.
    LastMouseClickTimeSec = Now;
    LastMouseClickButton = ButtonID;
    // Only the primary button focuses, and only inside a window.
    if (ButtonID == 0 && pParentGLWindow && p && p->pTarvik && !p->pTarvik->IsChildFocusRaiseSuppressed())
        p->pTarvik->FocusChildWindow(pParentGLWindow->WindowID, this);
    if (bDouble)
        EventMouseDoubleClick(ButtonID);
}

void GLChildWindow::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)ButtonID, (void)x, (void)y;
    if (p)
        Core::Info("GLChildWindow::EventMouseRelease(), ChildWindowID = %ld\n", long(ChildWindowID));
}

void GLChildWindow::EventMouseDoubleClick(int ButtonID)
{
    (void)ButtonID;
    if (p)
        Core::Info("GLChildWindow::EventMouseDoubleClick(), ChildWindowID = %ld\n", long(ChildWindowID));
}

bool GLChildWindow::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)KeySym, (void)ShiftMod, (void)ControlMod, (void)AltMod;
    return false;
}

bool GLChildWindow::HandleTextInput(const char* Text)
{
    (void)Text;
    return false;
}

bool GLChildWindow::HandleTextInputChar(char c)
{
    (void)c;
    return false;
}

void GLChildWindow::TakeKeyboardFocus()
{
    // The flag is set after the clearing call, so this widget ends up focused whatever that call
    // does to its flag.
    if (pParentGLWindow)
        pParentGLWindow->ClearWidgetFocus(this);
    bHasFocus = true;
}

bool GLChildWindow::HostTakesKeys() const
{
    const GLWindow* Focused = p && p->pTarvik ? p->pTarvik->GetFocusedWindow() : nullptr;
    // A widget without a host, or an application without a focused window, counts as taking keys,
    // so only a different focused window gives false.
    return !pParentGLWindow || !Focused || Focused == pParentGLWindow;
}

bool GLChildWindow::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    (void)KeySym, (void)ShiftMod, (void)ControlMod, (void)AltMod;
    return false;
}

bool GLChildWindow::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    // The handler is not even called for a hidden or inactive widget, and the false result leaves
    // the key unconsumed for the caller.
    return bVisible && bActive && HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

bool GLChildWindow::DispatchTextInput(const char* Text)
{
    return bVisible && bActive && HandleTextInput(Text);
}

bool GLChildWindow::DispatchTextInputChar(char c)
{
    return bVisible && bActive && HandleTextInputChar(c);
}

void GLChildWindow::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    (void)SerializeChild;
    // The null replaces all of j, including keys the caller had put there.
    if (!ShouldSerializeState()) {
        j = nullptr;
        return;
    }
    const unsigned Flags = GetStatePersistenceFlags();
    j["id"] = ChildWindowID;
    j["type"] = GetStateType();
    j["state_version"] = GetStateVersion();
    if (Flags & PersistGeometry) {
        j["sx1"] = SX1;
        j["sy1"] = SY1;
        j["sx2"] = SX2;
        j["sy2"] = SY2;
    }
    if (Flags & PersistActivity)
        j["active"] = bActive;
    if (Flags & PersistVisibility)
        j["visible"] = bVisible;
    if (Flags & PersistDebugOverlay)
        j["debug_overlay"] = bDebugOverlay;
    // Runs last, so a subclass finds the common keys already in j and can add to them or overwrite
    // them.
    if (Flags & PersistExtraState)
        SerializeExtraState(j);
}

void GLChildWindow::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    (void)ApplyChild;
    const unsigned Flags = GetStatePersistenceFlags();
    if (Flags & PersistGeometry) {
        TakeNumber(j, "sx1", SX1);
        TakeNumber(j, "sy1", SY1);
        TakeNumber(j, "sx2", SX2);
        TakeNumber(j, "sy2", SY2);
    }
    if (Flags & PersistActivity)
        TakeBool(j, "active", bActive);
    if (Flags & PersistVisibility)
        TakeBool(j, "visible", bVisible);
    if (Flags & PersistDebugOverlay)
        TakeBool(j, "debug_overlay", bDebugOverlay);
    // Placement and flags are already applied at this point, so they are restored even when the
    // extra state is refused below.
    const int Saved = SavedStateVersion(j);
    if (!(Flags & PersistExtraState))
        return;
    const int Current = GetStateVersion();
    if (Saved == Current) {
        ApplyExtraState(j);
        return;
    }
    // Migration edits a copy because j is the caller's and const. If it is refused, the
    // half-changed copy is dropped and ApplyExtraState is not called.
    json Copy = j;
    if (MigrateExtraState(Copy, Saved)) {
        if (p)
            Core::Info("(II) GLChildWindow::ApplyState() migrated widget state type='%s' id=%lu from v%d to v%d\n",
                       GetStateType(), static_cast<unsigned long>(ChildWindowID), Saved, Current);
        ApplyExtraState(Copy);
    } else if (p) {
        Core::Info("(WW) GLChildWindow::ApplyState() skipped incompatible widget state type='%s' id=%lu saved_v=%d "
                   "current_v=%d\n",
                   GetStateType(), static_cast<unsigned long>(ChildWindowID), Saved, Current);
    }
}

bool GLChildWindow::MigrateExtraState(json& j, int SavedVersion) const
{
    // ApplyState asks only when the versions differ, so there this base version refuses. A
    // subclass that raises its version to 2 must override it, or extra state saved as version 1 is
    // skipped.
    if (SavedVersion != GetStateVersion())
        return false;
    j["state_version"] = GetStateVersion();
    return true;
}

bool GLChildWindow::ContainsPoint(double X, double Y) const
{
    // A widget not yet laid out has an all-zero rectangle. As edges count as inside, it still
    // contains the single point (0, 0) while no drag offset applies.
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    return X1 <= X && X <= X2 && Y2 <= Y && Y <= Y1;
}

void GLChildWindow::GetActiveWindowPreviewDelta(double& OutDeltaX, double& OutDeltaY) const
{
    // Zeroed first, so callers can add the result without checking whether a drag is going on.
    OutDeltaX = 0.0;
    OutDeltaY = 0.0;
    if (pParentGLWindow && pParentGLWindow->bMoving && p && p->pTarvik)
        p->pTarvik->GetDragPreviewOffset(pParentGLWindow->WindowID, OutDeltaX, OutDeltaY);
}

void GLChildWindow::GetInteractiveRect(double& OutX1, double& OutY1, double& OutX2, double& OutY2) const
{
    double DeltaX = 0.0, DeltaY = 0.0;
    GetActiveWindowPreviewDelta(DeltaX, DeltaY);
    // The offset goes into the outputs and not into LX1..LY2, so repeated calls during a drag do
    // not accumulate it.
    OutX1 = LX1 + DeltaX;
    OutY1 = LY1 + DeltaY;
    OutX2 = LX2 + DeltaX;
    OutY2 = LY2 + DeltaY;
}

void GLChildWindow::SetColor(GLColor* pNewColor)
{
    // Before Init there is no own colour to copy into.
    if (!pNewColor || !pColor || pNewColor == pColor)
        return;
    // Copying values leaves ownership alone: Destroy deletes only the widget's own object, and the
    // caller keeps pNewColor.
    pColor->R = pNewColor->R;
    pColor->G = pNewColor->G;
    pColor->B = pNewColor->B;
    pColor->Alpha = pNewColor->Alpha;
}

void GLChildWindow::RenderDebugOverlay(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const
{
    if (!bDebugOverlay || !bVisible || !(X1 < X2) || !(Y1 > Y2))
        return;
    // Remembered so that the end of the method turns the depth test back on only if it was on
    // before.
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DEPTH_TEST);

    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    // One pixel.
    const double PadX = 2.0 / Width;
    // NDC spans 2 units, so at a height of 800 one pixel is 0.0025. All four edges move inward by
    // one pixel, which keeps the outline's centre line inside the widget.
    const double PadY = 2.0 / Height;
    const double OX1 = X1 + DeltaX + PadX;
    const double OX2 = X2 + DeltaX - PadX;
    const double OY1 = Y1 + DeltaY - PadY;
    const double OY2 = Y2 + DeltaY + PadY;
    Rend* R = Renderer();
    // A widget two pixels wide or less has nothing left after the padding, so neither outline nor
    // label is drawn.
    if (R && OX1 < OX2 && OY1 > OY2) {
        const GLColor Outline(0.72f, 0.8f, 0.92f, 0.88f);
        constexpr float kLinePx = 3.5f;
        if (R->beginFrame()) {
            const float L = float(OX1), T = float(OY1), Rt = float(OX2), B = float(OY2);
            R->drawLine(L, T, Rt, T, Outline, kLinePx);
            R->drawLine(Rt, T, Rt, B, Outline, kLinePx);
            R->drawLine(Rt, B, L, B, Outline, kLinePx);
            R->drawLine(L, B, L, T, Outline, kLinePx);
            R->endFrame();
        }
        // The label lies outside the frame pair above, so it does not depend on beginFrame
        // succeeding.
        if (R->pTTF)
            R->pTTF->Text3DL(IDString.c_str(), float(OX1 + PadX), float(OY1 - 2.5 * PadY), 0.0f, R->FontSmallerPx,
                             GLColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

void SerializeHostedState(const GLChildWindow& Widget, nlohmann::json& State, const char* Key)
{
    nlohmann::json Own = nlohmann::json::object();
    // A widget that persists nothing turns Own into null. That null is stored under Key, and
    // ApplyHostedState later passes over it as a non-object.
    Widget.SerializeState(Own, [](const GLChildWindow*) { return nlohmann::json(); });
    State[Key] = std::move(Own);
}

void ApplyHostedState(GLChildWindow& Widget, const nlohmann::json& State, const char* Key)
{
    if (!State.is_object())
        return;
    const auto It = State.find(Key);
    if (It == State.end() || !It->is_object())
        return;
    Widget.ApplyState(*It, [](GLChildWindow*, const nlohmann::json&) {});
}
