#pragma once
// GLColorPicker: chooses one RGBA colour. A preview swatch, the code "#RRGGBBAA" with a
// "Copy" button that puts it on the desktop clipboard, four sliders (step 0.01) for red,
// green, blue and alpha, and a hue and value gradient (a 192 x 192 texture built once) in
// which a click or drag picks red, green and blue, the alpha unchanged. A composite panel;
// the gradient is drawn by the picker itself. The colour is not saved. GUI thread only, the
// texture on the thread that owns the GL context.
#include <array>
#include <string>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLSlider;

class GLColorPicker : public GLPanel
{
public:
    GLColorPicker();
    explicit GLColorPicker(int iChildWindowID);
    ~GLColorPicker() override;

    // Children, the gradient texture, then the default colour without a signal.
    bool Init() override;
    // Observers cleared and the texture deleted, then the panel's Destroy.
    void Destroy() override;
    // Lays out and updates the preview, draws as a panel, then the gradient.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    // A left click in the gradient starts a drag and picks; others go to the panel.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    // The panel's, then the gradient drag, held at the gradient's edge.
    void MouseProcessing() override;

    // NaN components become 0, then each is clamped to 0..1. The sliders take the values
    // rounded to 0.01 (silently); the signal only on a real change.
    void SetColor(float R, float G, float B, float A, bool bEmitSignal);
    void GetColor(float& R, float& G, float& B, float& A) const;
    // "#RRGGBBAA", each component x 255 rounded half away from zero.
    std::string HexColorString() const;
    unsigned GetGradientTexture() const { return GradientTexture; }
    // Gradient rectangle (left, top, right, bottom), from the last render.
    void GetGradientRect(double& X1, double& YTop, double& X2, double& YBottom) const;

    // The gradient's colour at hue u (0..1 from the left) and value row v (0..1 from the top),
    // in single precision as the texture is built.
    static void GradientColour(float U, float V, float& R, float& G, float& B);

    Signal<float, float, float, float> SignalColorChanged;

private:
    void ApplyStyling();
    void UpdateLayout();
    void UpdatePreview();
    void BuildGradientTexture();
    void PickGradientColor(double x, double y);
    bool InGradient(double x, double y) const;

    GLLabel* pPreview = nullptr;
    GLLabel* pHex = nullptr;
    GLButton* pCopyHex = nullptr;
    unsigned GradientTexture = 0;
    double GradientX1 = 0.0, GradientYTop = 0.0, GradientX2 = 0.0, GradientYBottom = 0.0;
    bool bGradientDragging = false;
    std::array<GLLabel*, 4> ChannelLabels{};
    std::array<GLSlider*, 4> ChannelSliders{};
    std::array<float, 4> Color{0.24f, 0.56f, 0.92f, 0.82f};
};
