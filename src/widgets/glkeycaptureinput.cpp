/*
 * Records one key combination by switching between idle and capturing, as held in bCapturing. A
 * click or an activation key leads to BeginCapture; HandleGlobalKey then ends the capture with a
 * new binding, a clearing or a cancel. State is changed before the matching signal goes out. The
 * caption is not touched at those points, because Render derives it from the state each time.
 */
#include "widgets/glkeycaptureinput.h"

#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace keys = sdl_compat;
using GLWidgetDraw::CopyRGB;

} // namespace

GLKeyCaptureInput::GLKeyCaptureInput() = default;

GLKeyCaptureInput::GLKeyCaptureInput(int iChildWindowID) : GLButton(iChildWindowID) {}

GLKeyCaptureInput::~GLKeyCaptureInput() = default;

bool GLKeyCaptureInput::Init()
{
    GLButton::Init();
    Alignment = TextAlignLeft;
    BorderWidth = 4.0;
    TextPaddingPx = 10.0;
    CopyRGB(pButtonColor, 0.1f, 0.14f, 0.22f);
    CopyRGB(pButtonColorClicked, 0.24f, 0.42f, 0.7f);
    CopyRGB(pBorderColor, 0.66f, 0.74f, 0.92f);
    CopyRGB(pTextColor, 0.97f, 0.98f, 1.0f);
    UpdateButtonText();
    return true;
}

void GLKeyCaptureInput::BeginCapture()
{
    // A second click while waiting changes nothing, so SignalCaptureStarted fires once per
    // capture.
    if (bCapturing)
        return;
    bCapturing = true;
    SignalCaptureStarted.emit();
}

void GLKeyCaptureInput::CancelCapture()
{
    if (!bCapturing)
        return;
    // The earlier binding was not cleared by BeginCapture, so after a cancel the button shows the
    // former key again.
    bCapturing = false;
    SignalCaptureCanceled.emit();
}

void GLKeyCaptureInput::ClearBinding(bool bEmitSignal)
{
    // Everything is reset before the signal, so a listener that reads the fields finds an idle,
    // unbound button.
    bCapturing = false;
    CapturedKeySym = 0;
    CapturedText.clear();
    if (bEmitSignal)
        SignalKeyCaptured.emit(0, std::string());
}

void GLKeyCaptureInput::UpdateButtonText()
{
    if (bCapturing)
        sText = PrefixText + "[press key]";
    else
        sText = PrefixText + (CapturedText.empty() ? Placeholder : CapturedText);
}

bool GLKeyCaptureInput::IsModifierKey(int KeySym)
{
    switch (keys::SDL_Keycode(KeySym)) {
    case keys::SDLK_LCTRL:
    case keys::SDLK_LSHIFT:
    case keys::SDLK_LALT:
    case keys::SDLK_RCTRL:
    case keys::SDLK_RSHIFT:
    case keys::SDLK_RALT:
        return true;
    default:
        return false;
    }
}

std::string GLKeyCaptureInput::ComposeKeyName(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    std::string Name;
    // The order is fixed whatever was pressed first: Control and Shift with F5 give
    // "Ctrl+Shift+F5".
    if (ControlMod)
        Name += "Ctrl+";
    if (AltMod)
        Name += "Alt+";
    if (ShiftMod)
        Name += "Shift+";
    const std::string Key = keys::SDL_GetKeyName(keys::SDL_Keycode(KeySym));
    return Name + (Key.empty() ? "Unknown" : Key);
}

void GLKeyCaptureInput::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    UpdateButtonText();
    GLButton::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLKeyCaptureInput::EventMouseClick(int ButtonID, double x, double y)
{
    GLButton::EventMouseClick(ButtonID, x, y);
    if (ButtonID == 0)
        BeginCapture();
}

bool GLKeyCaptureInput::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    // Applies during capture too: without focus the key is refused and bCapturing stays as it is,
    // so capture can go on once focus is back.
    if (!bActive || !bVisible || !bHasFocus)
        return false;
    const auto Key = keys::SDL_Keycode(KeySym);
    const bool bClearKey = Key == keys::SDLK_BACKSPACE || Key == keys::SDLK_DELETE;
    if (bCapturing) {
        if (bClearKey) {
            ClearBinding(true);
        } else if (Key == keys::SDLK_ESCAPE) {
            CancelCapture();
        } else if (!IsModifierKey(KeySym)) {
            CapturedKeySym = KeySym;
            CapturedText = ComposeKeyName(KeySym, ShiftMod, ControlMod, AltMod);
            // Ended before the emit, so a listener may call BeginCapture at once; set afterwards,
            // this line would undo that.
            bCapturing = false;
            SignalKeyCaptured.emit(CapturedKeySym, CapturedText);
        }
        // Every key is consumed while capturing, a lone modifier too: Control alone keeps the
        // capture waiting, and F5 pressed with it then completes the binding.
        return true;
    }
    if (bClearKey) {
        ClearBinding(true);
        return true;
    }
    // Reached only when idle. During capture an activation key is an ordinary key and can be
    // bound.
    if (IsActivationKey(KeySym)) {
        BeginCapture();
        return true;
    }
    return false;
}
