#pragma once
// GLKeyCaptureInput: a GLButton for choosing a key binding. A left click, Return, Space or
// keypad Enter starts capture; the next non-modifier key pressed while it has focus becomes
// the binding, shown as "Ctrl+Alt+Shift+F5" after PrefixText. Escape cancels capture,
// Backspace or Delete clear the binding (so neither of the three can be bound). Keeps no
// saved state: owners store the binding from SignalKeyCaptured.

#include <string>

#include "widgets/glbutton.h"

class GLKeyCaptureInput : public GLButton
{
public:
    GLKeyCaptureInput();
    explicit GLKeyCaptureInput(int iChildWindowID);
    ~GLKeyCaptureInput() override;

    bool Init() override;
    // Shows the current mode: text written into sText directly is replaced here.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLButton::Render;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    void BeginCapture();
    void CancelCapture();
    // Ends capture without SignalCaptureCanceled; emits SignalKeyCaptured(0, "") when asked.
    void ClearBinding(bool bEmitSignal);
    void UpdateButtonText();

    // Left and right Control, Shift and Alt; not the GUI keys.
    static bool IsModifierKey(int KeySym);
    // "Ctrl+", "Alt+", "Shift+" for those held, then the key's name ("Unknown" without one).
    static std::string ComposeKeyName(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod);

    // ---- Fields --------------------------------------------------------------------------
    bool bCapturing = false;
    // Key code of the binding; 0 when none.
    int CapturedKeySym = 0;
    std::string CapturedText;
    std::string Placeholder = "Click to bind key";
    std::string PrefixText = "Hotkey: ";
    // Key code and name of a new binding; 0 and "" when cleared.
    Signal<int, std::string> SignalKeyCaptured;
    Signal<> SignalCaptureStarted;
    Signal<> SignalCaptureCanceled;
};
