#pragma once
// GLSpinBox: a number between MinValue and MaxValue, shown as text between a decrement button
// at the left end and an increment button at the right end. One step per button press, wheel
// step or arrow key (Shift: ten for keys); holding a button repeats the step on the tick
// clock; a digit key, Return or a click on the field opens an inline editor whose text is
// parsed on commit. SignalValueChanged reports committed changes, SignalValuePreviewChanged
// every parsable number while typing. Drawing (glspinbox_view.cpp) goes straight into the
// caller's renderer group. GUI thread only.

#include <cstdint>
#include <string>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLSpinBox : public GLChildWindow
{
public:
    enum HitPart
    {
        HitNone = 0,
        HitDec = 1,
        HitInc = 2,
        HitField = 3,
    };

    GLSpinBox();
    explicit GLSpinBox(int iChildWindowID);
    ~GLSpinBox() override;

    bool Init() override;
    void Destroy() override;

    // Stores the rectangle, normalises, runs the hold repeat and draws.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;

    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;

    // Only the value is saved.
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    void MouseProcessing() override;

    // Orders the two ends, then ClampValue. Silent.
    void SetRange(double MinV, double MaxV);
    // Rounded in integer mode, then clamped; emits on a change over 1e-12. A NaN leaves the
    // value alone.
    void SetValue(double NewValue, bool bEmitSignal);
    void AdjustValue(double Delta, bool bEmitSignal);
    // Orders the range, clamps Value, Step, ButtonWidthRatio and Precision. Silent.
    void ClampValue();
    // The number alone, at most 127 characters; exponent form where fixed would be longer.
    std::string FormatValue(double v) const;

    void BeginEdit();
    void CancelEdit();
    // The number at the start of the open editor's text, as std::stod reads it.
    bool ParseEditBuffer(double& Out) const;
    void EmitEditPreview();
    bool CommitEditBuffer(bool bEmitSignal);
    // The character a key types into the editor, or 0.
    static char KeyToChar(int KeySym, bool ShiftMod);

    // The widget rectangle and the horizontal extents of the two buttons, without offsets.
    void GetRects(double& BX1, double& BY1, double& BX2, double& BY2, double& DX1, double& DX2, double& IX1,
                  double& IX2) const;
    // One repeat step of a held button when it is due.
    void UpdateHoldRepeat();

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pButtonColor = nullptr;
    GLColor* pButtonHoverColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pButtonTextColor = nullptr;
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double Value = 0.0;
    // 0 or less becomes 1.
    double Step = 1.0;
    // Pixels.
    double BorderWidth = 5.0;
    // 0.1 .. 0.4 of the width.
    double ButtonWidthRatio = 0.18;
    // Decimals, 0 .. 8.
    int Precision = 2;
    bool bIntegerMode = false;
    bool bHasBorder = true;
    bool bShowButtons = true;
    std::string sPrefix;
    std::string sSuffix;
    bool bEditing = false;
    std::string EditBuffer;
    Signal<double> SignalValueChanged;
    Signal<double> SignalValuePreviewChanged;
    HitPart HoverPart = HitNone;
    HitPart HeldPart = HitNone;
    // Ticks (sdl_compat::SDL_GetTicks) of the next repeat; 0: none.
    std::uint64_t NextRepeatMs = 0;
    std::uint64_t RepeatStartMs = 320;
    std::uint64_t RepeatStepMs = 45;

private:
    // The part of the widget (moved by the window's drag offset) under a point.
    HitPart PartAt(double X, double Y) const;
    void EndHold();
    double Rounded(double V) const;
};
