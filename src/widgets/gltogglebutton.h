#pragma once
// GLToggleButton: a GLButton with a checked state, shown by the body colour, an indicator box
// with a check mark on the left and optionally an "ON"/"OFF" label. A normal toggle flips on
// a left release over the button; a momentary one is checked only while held. The checked
// state is its only saved state ("checked").

#include <string>

#include "widgets/glbutton.h"

class GLToggleButton : public GLButton
{
public:
    GLToggleButton();
    explicit GLToggleButton(int iChildWindowID);
    ~GLToggleButton() override;

    bool Init() override;
    void Destroy() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLButton::Render;
    // Only the left button; the right button does nothing at all.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    // Takes "checked" only as a boolean, without a signal.
    void ApplyExtraState(const json& j) override;

    // Emits SignalToggled only when asked and only on a change.
    void SetChecked(bool bState, bool bEmitSignal);
    // With bAutoText, sText follows the state.
    void UpdateAutoText();

    // ---- Fields --------------------------------------------------------------------------
    bool bChecked = false;
    bool bMomentary = false;
    std::string sTextOn = "ON";
    std::string sTextOff = "OFF";
    bool bAutoText = true;
    // Owned; from Init to Destroy.
    GLColor* pButtonColorOn = nullptr;
    GLColor* pButtonColorOff = nullptr;
    GLColor* pButtonColorOnHover = nullptr;
    GLColor* pButtonColorOffHover = nullptr;
    GLColor* pIndicatorColorOn = nullptr;
    GLColor* pIndicatorColorOff = nullptr;
    GLColor* pIndicatorMarkColor = nullptr;
    bool bShowIndicator = true;
    bool bDrawCheckX = true;
    // Indicator width over the button width.
    double IndicatorRatio = 0.16;
    Signal<bool> SignalToggled;
};
