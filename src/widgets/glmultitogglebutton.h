#pragma once
// GLMultiToggleButton: a GLButton selecting one of several options, each with a text and an
// accent colour. Draws a row of square slots (the selected one in its accent with a cross)
// and the selected text in a framed box to the right. A click on a slot selects it, a click
// elsewhere cycles; arrows, Return and Space step (Shift steps by two). The selected index
// is saved as "selected_index".

#include <string>
#include <vector>

#include "text/glcolor.h"
#include "widgets/glbutton.h"

class GLMultiToggleButton : public GLButton
{
public:
    struct Option
    {
        std::string Text;
        GLColor AccentColor;
    };

    GLMultiToggleButton();
    explicit GLMultiToggleButton(int iChildWindowID);
    ~GLMultiToggleButton() override;

    // Palette; one option "One" when there is none yet.
    bool Init() override;
    void Destroy() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLButton::Render;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    const char* GetStateType() const override { return "multi_toggle_button"; }
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    void SerializeExtraState(json& j) const override;
    // Takes "selected_index" only as a JSON integer, without a signal.
    void ApplyExtraState(const json& j) override;

    // None of these emit.
    void AddOption(const std::string& Text, const GLColor& AccentColor);
    void AddOption(const std::string& Text);
    // An empty list becomes the one option "One"; the index is clamped.
    void SetOptions(const std::vector<std::string>& Texts);
    void SetOptions(const std::vector<Option>& NewOptions);
    void ClearOptions();

    // Clamped to the options; emits only when asked and only on a change.
    void SetSelectedIndex(int Index, bool bEmitSignal);
    int GetSelectedIndex() const { return SelectedIndex; }
    std::string GetSelectedText() const;
    GLColor GetSelectedAccentColor() const;
    // Moves by Delta, wrapping both ways.
    void AdvanceSelection(int Delta, bool bEmitSignal);
    void UpdateAutoText();

    // The slot under an NDC point of the last drawn rectangle; -1 for none.
    int HitOptionIndex(double x, double y) const;
    // The slot row inside a rectangle (NDC): slot size, gap, paddings, the first slot's left
    // edge and the row's centre.
    void GetIndicatorLayout(double X1, double YTop, double X2, double YBottom, double DeltaX, double& OutSlotSize,
                            double& OutGap, double& OutPadX, double& OutPadY, double& OutStartX,
                            double& OutCenterY) const;

    static GLColor DefaultAccentColor() { return GLColor(0.98f, 0.88f, 0.24f, 1.0f); }

    // ---- Fields --------------------------------------------------------------------------
    std::vector<Option> Options;
    int SelectedIndex = 0;
    bool bAutoText = true;
    bool bCycleOnBodyClick = true;
    bool bReserveTextSpaceForIndicators = true;
    // Pixels.
    double IndicatorGapPx = 4.0;
    double IndicatorPaddingPx = 4.0;
    // Of the usable height, clamped to 0.1..1.
    double IndicatorMaxHeightRatio = 1.0;
    double IndicatorTextGapPx = 8.0;
    // Owned; from Init to Destroy.
    GLColor* pIndicatorBorderColor = nullptr;
    GLColor* pIndicatorMarkColor = nullptr;
    Signal<int> SignalSelectionChanged;
};
