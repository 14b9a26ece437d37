// GLSpinBox: value rules, the inline editor, keys, pointer, hold repeat and saved state.
//
// Sections, in order: [Value], [Inline editor], [Keys], [Pointer], [State]
#include "widgets/glspinbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widgets/glvaluecontrol.h"

namespace {

// The text buffer in FormatValue is one larger, for the terminating zero.
constexpr size_t kMaxFormattedLength = 127;

bool IsDigitKey(int KeySym)
{
    return GLSpinBox::KeyToChar(KeySym, false) >= '0' && GLSpinBox::KeyToChar(KeySym, false) <= '9';
}

} // namespace

GLSpinBox::GLSpinBox() = default;

GLSpinBox::GLSpinBox(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLSpinBox::~GLSpinBox() = default;

bool GLSpinBox::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(0.12f, 0.14f, 0.18f, 1.0f);
    pBorderColor = new GLColor(0.78f, 0.82f, 0.92f, 1.0f);
    pButtonColor = new GLColor(0.20f, 0.28f, 0.45f, 1.0f);
    pButtonHoverColor = new GLColor(0.28f, 0.40f, 0.62f, 1.0f);
    pTextColor = new GLColor(0.98f, 0.98f, 1.00f, 1.0f);
    pButtonTextColor = new GLColor(1.00f, 0.95f, 0.30f, 1.0f);
    ClampValue();
    return true;
}

void GLSpinBox::Destroy()
{
    GLChildWindow::Destroy();
    // Each pointer is nulled after its delete, so another pass over the members would only delete
    // nulls.
    for (GLColor** Colour :
         {&pBackColor, &pBorderColor, &pButtonColor, &pButtonHoverColor, &pTextColor, &pButtonTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Value]
// ----

void GLSpinBox::ClampValue()
{
    // The range is put in order first because std::clamp needs its lower bound not above the
    // upper. Only NaN ends go to OrderRange with the default range; infinite ends are kept and
    // leave that side open.
    if (std::isnan(MinValue) || std::isnan(MaxValue))
        GLValueControl::OrderRange(MinValue, MaxValue, 0.0, 100.0);
    else if (MinValue > MaxValue)
        std::swap(MinValue, MaxValue);
    // A NaN written into Value directly has no place in the range: the minimum takes it.
    Value = std::isnan(Value) ? MinValue : std::clamp(Value, MinValue, MaxValue);
    // The negated test also catches NaN. A negative step would swap the directions of the buttons,
    // and zero would make them do nothing.
    if (!(Step > 0.0))
        Step = 1.0;
    ButtonWidthRatio = std::isnan(ButtonWidthRatio) ? 0.18 : std::clamp(ButtonWidthRatio, 0.1, 0.4);
    Precision = std::clamp(Precision, 0, 8);
}

void GLSpinBox::SetRange(double MinV, double MaxV)
{
    MinValue = std::min(MinV, MaxV);
    MaxValue = std::max(MinV, MaxV);
    ClampValue();
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double GLSpinBox::Rounded(double V) const
{
    return bIntegerMode ? std::round(V) : V;
}

void GLSpinBox::SetValue(double NewValue, bool bEmitSignal)
{
    // NaN is no number to show or clamp: the value stays and nothing is reported.
    if (std::isnan(NewValue))
        return;
    // The comparison uses the value after rounding and clamping, so a step at the end of the range
    // reports nothing.
    const double Old = Value;
    Value = Rounded(NewValue);
    ClampValue();
    if (bEmitSignal && GLValueControl::Moved(Old, Value))
        SignalValueChanged.emit(Value);
}

// Buttons, wheel, arrow keys and page keys all come through here, so SetValue's rounding and
// clamping hold for them too: 99 plus 10 with a maximum of 100 stores and reports 100.
void GLSpinBox::AdjustValue(double Delta, bool bEmitSignal)
{
    SetValue(Value + Delta, bEmitSignal);
}

std::string GLSpinBox::FormatValue(double v) const
{
    char Text[kMaxFormattedLength + 1] = {};
    // Clamped here as well, since owners may set Precision directly and this const method cannot
    // correct the member.
    const int Decimals = std::clamp(Precision, 0, 8);
    // snprintf returns the length the full text would need, which is how a cut is noticed. 1e200
    // with two decimals needs 204 characters, so it is written again as 1.00e+200.
    const int Length = bIntegerMode ? std::snprintf(Text, sizeof Text, "%.0f", Rounded(v))
                                    : std::snprintf(Text, sizeof Text, "%.*f", Decimals, v);
    // Fixed notation past the cap would be cut into another number: exponent form instead.
    if (Length < 0 || size_t(Length) > kMaxFormattedLength)
        std::snprintf(Text, sizeof Text, "%.*e", Decimals, bIntegerMode ? Rounded(v) : v);
    return Text;
}

// ----
// [Inline editor]
// ----

void GLSpinBox::BeginEdit()
{
    bEditing = true;
    // The text carries no prefix or suffix, so it can be parsed back as it stands. Key handling
    // that opens the editor with a typed character overwrites it right after this call.
    EditBuffer = FormatValue(Value);
}

void GLSpinBox::CancelEdit()
{
    bEditing = false;
    EditBuffer.clear();
}

// Out is written only on success. An editor that is closed, holds no digits yet or holds a number
// too large for a double gives false instead of an exception.
bool GLSpinBox::ParseEditBuffer(double& Out) const
{
    if (!bEditing || EditBuffer.empty() || EditBuffer == "-" || EditBuffer == "." || EditBuffer == "-.")
        return false;
    try {
        Out = std::stod(EditBuffer);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// The preview is rounded in integer mode but not clamped: with a maximum of 100, typing 250
// previews 250, while committing it stores 100.
void GLSpinBox::EmitEditPreview()
{
    double Number = 0.0;
    if (ParseEditBuffer(Number))
        SignalValuePreviewChanged.emit(Rounded(Number));
}

// Parsing has to come before CancelEdit, which clears the text and the flag that ParseEditBuffer
// checks. The editor closes either way; text that is no number leaves Value alone. The result
// tells whether a number was read, not whether the value changed.
bool GLSpinBox::CommitEditBuffer(bool bEmitSignal)
{
    if (!bEditing)
        return false;
    double Number = 0.0;
    const bool bParsed = ParseEditBuffer(Number);
    if (bParsed)
        SetValue(Number, bEmitSignal);
    CancelEdit();
    return bParsed;
}

char GLSpinBox::KeyToChar(int KeySym, bool ShiftMod)
{
    (void)ShiftMod;
    namespace K = sdl_compat;
    if (KeySym >= int(K::SDLK_0) && KeySym <= int(K::SDLK_9))
        return char('0' + (KeySym - int(K::SDLK_0)));
    // Relies on keypad 1 to 9 having consecutive codes, so keypad 7 gives '1' + 6 = '7'. Keypad 0
    // is outside that run and is tested by itself.
    if (KeySym >= int(K::SDLK_KP_1) && KeySym <= int(K::SDLK_KP_9))
        return char('1' + (KeySym - int(K::SDLK_KP_1)));
    if (KeySym == int(K::SDLK_KP_0))
        return '0';
    if (KeySym == int(K::SDLK_MINUS) || KeySym == int(K::SDLK_KP_MINUS))
        return '-';
    if (KeySym == int(K::SDLK_PERIOD) || KeySym == int(K::SDLK_KP_PERIOD))
        return '.';
    return 0;
}

// ----
// [Keys]
// ----

bool GLSpinBox::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    namespace K = sdl_compat;
    // False tells the caller that the key was not used. Control and Alt combinations are left to
    // others even while the editor is open.
    if (!bActive || !bVisible || !bHasFocus || ControlMod || AltMod)
        return false;
    const double M = ShiftMod ? 10.0 : 1.0;
    const char Typed = KeyToChar(KeySym, ShiftMod);
    const bool bEnter = KeySym == int(K::SDLK_RETURN) || KeySym == int(K::SDLK_KP_ENTER);

    if (!bEditing) {
        if (bEnter) {
            BeginEdit();
        } else if (KeySym == int(K::SDLK_HOME)) {
            SetValue(MinValue, true);
        } else if (KeySym == int(K::SDLK_END)) {
            SetValue(MaxValue, true);
        } else if (KeySym == int(K::SDLK_PAGEUP)) {
            // The page and Shift factors multiply: with Step 0.5, Page Up adds 5 and Shift with
            // Page Up adds 50.
            AdjustValue(10.0 * Step * M, true);
        } else if (KeySym == int(K::SDLK_PAGEDOWN)) {
            AdjustValue(-10.0 * Step * M, true);
        } else if (KeySym == int(K::SDLK_RIGHT) || KeySym == int(K::SDLK_UP) || KeySym == int(K::SDLK_KP_PLUS) ||
                   KeySym == int(K::SDLK_PLUS) || KeySym == int(K::SDLK_EQUALS)) {
            AdjustValue(Step * M, true);
        } else if (KeySym == int(K::SDLK_LEFT) || KeySym == int(K::SDLK_DOWN) || Typed == '-') {
            // With the editor closed, minus steps down instead of starting a negative number. To
            // type one, open the editor first and press minus there, which toggles the sign.
            AdjustValue(-Step * M, true);
        } else if (IsDigitKey(KeySym)) {
            // BeginEdit fills in the current value; the typed digit then replaces it, so typing
            // starts a new number instead of extending the old one.
            BeginEdit();
            EditBuffer = std::string(1, Typed);
        } else if (Typed == '.') {
            BeginEdit();
            EditBuffer = "0.";
        } else {
            return false;
        }
        return true;
    }

    // From here on the editor is open. A key it knows but refuses, such as a second period, still
    // returns true and so goes no further.
    if (bEnter) {
        CommitEditBuffer(true);
    } else if (KeySym == int(K::SDLK_ESCAPE)) {
        CancelEdit();
    } else if (KeySym == int(K::SDLK_BACKSPACE)) {
        if (!EditBuffer.empty())
            EditBuffer.pop_back();
        EmitEditPreview();
    } else if (Typed == '-') {
        // A sign only where the range has negative numbers.
        if (MinValue < 0.0) {
            // Minus works as a toggle wherever typing has got to: 12 becomes -12, and pressing it
            // again gives 12.
            if (EditBuffer.find('-') != std::string::npos)
                EditBuffer.erase(std::remove(EditBuffer.begin(), EditBuffer.end(), '-'), EditBuffer.end());
            else
                EditBuffer.insert(EditBuffer.begin(), '-');
            EmitEditPreview();
        }
    } else if (Typed == '.') {
        if (!bIntegerMode && EditBuffer.find('.') == std::string::npos) {
            // A leading zero is put in so that the text reads 0. or -0. and already parses as a
            // number.
            if (EditBuffer.empty() || EditBuffer == "-")
                EditBuffer += '0';
            EditBuffer += '.';
            EmitEditPreview();
        }
    } else if (IsDigitKey(KeySym)) {
        EditBuffer += Typed;
        EmitEditPreview();
    } else {
        return false;
    }
    return true;
}

// ----
// [Pointer]
// ----

void GLSpinBox::GetRects(double& BX1, double& BY1, double& BX2, double& BY2, double& DX1, double& DX2, double& IX1,
                         double& IX2) const
{
    BX1 = LX1, BY1 = LY1, BX2 = LX2, BY2 = LY2;
    // With the widget from -0.5 to 0.5 and a ratio of 0.18, the decrement button ends at -0.32 and
    // the increment button starts at 0.32. Hidden buttons get zero width.
    const double BW = bShowButtons ? std::max(LX2 - LX1, 1e-9) * ButtonWidthRatio : 0.0;
    DX1 = LX1;
    DX2 = LX1 + BW;
    IX1 = LX2 - BW;
    IX2 = LX2;
}

GLSpinBox::HitPart GLSpinBox::PartAt(double X, double Y) const
{
    // Once the point is known to be inside, X alone decides the part. The rectangles lack the
    // window's drag offset, so it is added to the button edges. bShowButtons is tested again
    // because a zero-width button would still match a point exactly on the edge.
    if (!ContainsPoint(X, Y))
        return HitNone;
    double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0, DX1 = 0, DX2 = 0, IX1 = 0, IX2 = 0;
    GetRects(BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2);
    double OX = 0.0, OY = 0.0;
    GetActiveWindowPreviewDelta(OX, OY);
    if (bShowButtons && X <= DX2 + OX)
        return HitDec;
    if (bShowButtons && X >= IX1 + OX)
        return HitInc;
    return HitField;
}

void GLSpinBox::EndHold()
{
    HeldPart = HitNone;
    NextRepeatMs = 0;
}

void GLSpinBox::UpdateHoldRepeat()
{
    if ((HeldPart != HitDec && HeldPart != HitInc) || !(LX2 > LX1) || !(LY1 > LY2))
        return;
    const GLValueControl::PointerFrame Pointer = GLValueControl::ReadPointer();
    // Only leaving the widget or letting go ends the hold. Sliding from the button onto the field
    // keeps repeating in the direction first pressed, since HeldPart does not change.
    if (!Pointer.bValid || !Pointer.bDown || PartAt(Pointer.X, Pointer.Y) == HitNone) {
        EndHold();
        return;
    }
    // Held without input, the repeat still needs frames.
    if (p && p->pRend)
        p->pRend->invalidateRectNDC(float(LX1), float(LY1), float(LX2), float(LY2), RenderDamageReason::Animation);
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (NextRepeatMs == 0 || Now < NextRepeatMs)
        return;
    AdjustValue(HeldPart == HitInc ? Step : -Step, true);
    // On the schedule, so frames that come late do not stretch the interval; after a stall
    // the next step waits a whole interval instead of catching up.
    NextRepeatMs += RepeatStepMs;
    // With a step at 1000 due and a 45 ms interval, a frame at 1010 sets the next to 1045; a frame
    // at 1200 finds 1045 already past and sets 1245.
    if (NextRepeatMs <= Now)
        NextRepeatMs = Now + RepeatStepMs;
}

// Tracks hover, consumption and release only; presses and wheel steps are acted on in
// EventMouseClick.
void GLSpinBox::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2))
        return;
    const GLValueControl::PointerFrame Pointer = GLValueControl::ReadPointer();
    if (!Pointer.bValid)
        return;
    const HitPart Part = PartAt(Pointer.X, Pointer.Y);
    HoverPart = Part;
    // A held button keeps consuming the pointer after it has slid off, so the same press does not
    // act on a widget beside this one.
    if (Pointer.bDown && (Part != HitNone || HeldPart == HitDec || HeldPart == HitInc))
        GLValueControl::MarkConsumed();
    if (Pointer.bReleased)
        EndHold();
}

void GLSpinBox::EventMouseClick(int ButtonID, double x, double y)
{
    // Wheel steps arrive as button numbers and return early, so they neither start a hold nor
    // reach the base class's click handling.
    if (ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown) {
        if (ContainsPoint(x, y))
            AdjustValue(ButtonID == Mouse::kWheelUp ? Step : -Step, true);
        return;
    }
    if (ButtonID != 0)
        return;
    GLChildWindow::EventMouseClick(0, x, y);
    const HitPart Part = PartAt(x, y);
    if (Part == HitNone)
        return;
    if (Part == HitDec || Part == HitInc) {
        // The first step comes at once and the repeat follows from UpdateHoldRepeat: by default a
        // press at tick 1000 steps then, at 1320 and at 1365, given frames at those times.
        AdjustValue(Part == HitInc ? Step : -Step, true);
        HeldPart = Part;
        NextRepeatMs = sdl_compat::SDL_GetTicks() + RepeatStartMs;
        return;
    }
    EndHold();
    BeginEdit();
}

void GLSpinBox::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoverPart = HitNone;
    // With the left button still down the hold survives this event; UpdateHoldRepeat checks the
    // pointer itself and decides whether it has left.
    const Mouse* M = p ? p->pMouse : nullptr;
    if (!M || !M->pButton[0])
        EndHold();
}

// ----
// [State]
// ----

void GLSpinBox::SerializeExtraState(json& j) const
{
    j["value"] = Value;
}

void GLSpinBox::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        // A missing or non-numeric entry keeps the current value. A stored number is clamped to
        // the range in force now, so a wider range has to be set before the state is applied.
        // Nothing is emitted.
        const auto It = j.find("value");
        if (It != j.end() && It->is_number())
            SetValue(It->get<double>(), false);
    }
    // Runs whatever the saved state held, so an open editor or a running repeat cannot act on the
    // restored value.
    CancelEdit();
    HoverPart = HitNone;
    EndHold();
}
