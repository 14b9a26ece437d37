// GLViewport's Ostrel effects panel: a translucent box in the upper right of the view with the
// preset buttons, the quality and render-scale bars, the effect switches, the target size, the
// CPU and GPU milliseconds per pass against the budget, the targets' memory and the last
// shader status. The pointer handling uses the same button boxes.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"

namespace {

// The panel as fractions of the viewport from its left and top edges.
constexpr double kFxPanelX1 = 0.60, kFxPanelY1 = 0.02, kFxPanelX2 = 0.98, kFxPanelY2 = 0.36;
// The longest piece of the shader status that the last row prints. A shorter or empty status is
// taken whole.
constexpr std::size_t kFxStatusChars = 56;

struct FxPanelBox
{
    // NDC edges with y pointing up, so Top is the larger number and every row of the panel is
    // placed by subtracting from Top.
    float Left, Top, Right, Bottom;
};

// The panel's NDC box inside the widget rectangle (LX1, LY1 top, LX2, LY2 bottom).
FxPanelBox FxPanelOnScreen(double LX1, double LY1, double LX2, double LY2, double X1, double Y1, double X2, double Y2)
{
    // The fractions run down while NDC runs up; LY2 - LY1 is negative and turns the direction. In
    // a widget that fills the view (-1, 1, 1, -1), the panel fractions 0.60, 0.02, 0.98, 0.36 give
    // Left 0.20, Top 0.96, Right 0.96 and Bottom 0.28.
    return {float(LX1 + (LX2 - LX1) * X1), float(LY1 + (LY2 - LY1) * Y1), float(LX1 + (LX2 - LX1) * X2),
            float(LY1 + (LY2 - LY1) * Y2)};
}

// Preset button B: x from Left + 0.012 + B × (BW + 0.006) over BW, y from Top − 0.09 to
// Top − 0.07.
float FxButtonWidth(const FxPanelBox& Box)
{
    // The 0.04 pays for the left margin of 0.012, two gaps of 0.006 and 0.016 at the right. A box
    // 0.76 wide gets buttons of 0.24.
    return (Box.Right - Box.Left - 0.04f) / 3.0f;
}

float FxButtonLeft(const FxPanelBox& Box, int B)
{
    // With Left 0.20 and a width of 0.24 the buttons start at 0.212, 0.458 and 0.704.
    return Box.Left + 0.012f + float(B) * (FxButtonWidth(Box) + 0.006f);
}

std::string FxRounded(double V)
{
    // Whole numbers only: a pass of 0.4 ms reads 0, one of 0.5 ms reads 1.
    return std::to_string(std::lround(V));
}

const char* FxQualityName(JetExhaustQuality Q)
{
    switch (Q) {
    case JetExhaustQuality::Low: return "Low";
    case JetExhaustQuality::Medium: return "Medium";
    default: return "High";
    }
}

// Failures read red: shader compile errors, link errors of any program, incomplete targets.
bool FxStatusIsFailure(const std::string& Status)
{
    return Status.rfind("Shader", 0) == 0 || Status.find(" link: ") != std::string::npos ||
           Status.rfind("Post-process framebuffer incomplete", 0) == 0;
}

} // namespace

bool GLViewport::GetJetEffectsPanelRect(double& X1, double& Y1, double& X2, double& Y2) const
{
    // The outputs stay untouched when the panel is hidden, so callers must test the result before
    // they use them.
    if (!bShowJetEffectsPanel)
        return false;
    X1 = kFxPanelX1, Y1 = kFxPanelY1, X2 = kFxPanelX2, Y2 = kFxPanelY2;
    return true;
}

int GLViewport::HitJetEffectsPresetButton(double LocalX01, double LocalY01) const
{
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    if (!GetJetEffectsPanelRect(X1, Y1, X2, Y2))
        return -1;
    const FxPanelBox Box = FxPanelOnScreen(LX1, LY1, LX2, LY2, X1, Y1, X2, Y2);
    // The pointer takes the same mapping as the box, which keeps the hit areas on the drawn
    // buttons at any widget size.
    const float Mx = float(LX1 + (LX2 - LX1) * LocalX01), My = float(LY1 + (LY2 - LY1) * LocalY01);
    const float Row = Box.Top - 0.07f, BW = FxButtonWidth(Box);
    for (int B = 0; B < 3; ++B) {
        const float Left = FxButtonLeft(Box, B);
        // Edges count as hits; a point in the 0.006 gap between two buttons matches neither and
        // ends in -1.
        if (Mx >= Left && Mx <= Left + BW && My >= Row - 0.02f && My <= Row)
            return B;
    }
    return -1;
}

bool GLViewport::ClickJetEffectsPanel(double LocalX01, double LocalY01)
{
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    // True means the point was in the panel, whether or not it met a button, so the space between
    // buttons also takes the click.
    if (!GetJetEffectsPanelRect(X1, Y1, X2, Y2) || LocalX01 < X1 || LocalX01 > X2 || LocalY01 < Y1 || LocalY01 > Y2)
        return false;
    struct FxPreset
    {
        JetExhaustQuality Quality;
        float Scale;
        const char* Name;
    };
    // Indexed by the button number from the hit test, so the order here must be the order of the
    // buttons from left to right.
    static constexpr FxPreset kPresets[3] = {{JetExhaustQuality::Low, 0.5f, "Low"},
                                             {JetExhaustQuality::Medium, 0.75f, "Medium"},
                                             {JetExhaustQuality::High, 1.0f, "High"}};
    const int B = HitJetEffectsPresetButton(LocalX01, LocalY01);
    if (B >= 0)
        ApplyJetEffectsPreset(kPresets[B].Quality, kPresets[B].Scale, kPresets[B].Name);
    return true;
}

void GLViewport::RenderJetEffectsOverlay() const
{
    if (!bShowJetEffectsPanel || !p || !p->pRend)
        return;
    Rend& R = *p->pRend;
    if (!R.beginFrame())
        return;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    if (!GetJetEffectsPanelRect(X1, Y1, X2, Y2)) {
        // The frame is already open at this point and has to be closed before leaving.
        R.endFrame();
        return;
    }
    const FxPanelBox Box = FxPanelOnScreen(LX1, LY1, LX2, LY2, X1, Y1, X2, Y2);
    const float Left = Box.Left, Top = Box.Top, Right = Box.Right, Bottom = Box.Bottom;
    const float L = Left + 0.012f;
    const JetExhaustDebugSettings& S = JetExhausts.Debug();

    R.drawRect(Left, Top, Right, Bottom, GLColor(0.025f, 0.045f, 0.075f, 0.9f));
    const GLColor Edge(0.25f, 0.88f, 1.0f, 0.75f);
    R.drawLine(Left, Top, Right, Top, GLColor(0.25f, 0.88f, 1.0f, 0.95f), 1.5f);
    R.drawLine(Right, Top, Right, Bottom, Edge, 1.0f);
    R.drawLine(Right, Bottom, Left, Bottom, Edge, 1.0f);
    R.drawLine(Left, Bottom, Left, Top, Edge, 1.0f);
    // Low, Medium and High fill a third, two thirds and all of a bar 0.39 long.
    const float Q = S.Quality == JetExhaustQuality::Low ? 0.33f : S.Quality == JetExhaustQuality::Medium ? 0.66f : 1.0f;
    R.drawRect(L, Top - 0.095f, L + 0.39f * Q, Top - 0.108f, GLColor(0.2f, 0.78f, 1.0f, 0.85f));
    // The render scale is the filled share itself: 0.75 draws 0.2925 of the 0.39.
    R.drawRect(L, Top - 0.15f, L + 0.39f * JetPostProcessRenderScale, Top - 0.163f, GLColor(0.96f, 0.6f, 0.18f, 0.85f));
    const float BW = FxButtonWidth(Box);
    for (int B = 0; B < 3; ++B) {
        const float Xb = FxButtonLeft(Box, B);
        // Lights the button whose number equals the quality's integer value, so Low, Medium and
        // High must stay 0, 1 and 2.
        const GLColor Colour =
            B == int(S.Quality) ? GLColor(0.18f, 0.7f, 1.0f, 0.82f) : GLColor(0.12f, 0.18f, 0.26f, 0.85f);
        R.drawRect(Xb, Top - 0.07f, Xb + BW, Top - 0.09f, Colour);
    }
    // The shapes' frame ends before the text starts; without a font the box and bars still show,
    // only unlabelled.
    R.endFrame();

    if (!R.pTTF)
        return;
    TTF& Text = *R.pTTF;
    const int Px = std::max(9, R.FontSmallerPx);
    const GLColor Plain(0.75f, 0.88f, 0.96f, 1.0f);
    // S is the row's text here and hides the settings of the same name. Dy is the distance below
    // the panel's top.
    const auto Line = [&](const std::string& S, float Dy, const GLColor& C) {
        Text.Text3DL(S.c_str(), L, Top - Dy, 0.02f, Px, C);
    };
    const auto OnOff = [](bool B) { return B ? "ON" : "OFF"; };
    Line("OSTREL EFFECTS", 0.03f, GLColor(0.72f, 0.94f, 1.0f, 1.0f));
    Line(std::string("Preset ") + FxQualityName(S.Quality) + " | target " + std::to_string(JetTargetWidth) + "x" +
             std::to_string(JetTargetHeight),
         0.06f, GLColor(0.95f, 0.96f, 1.0f, 1.0f));
    Line(std::string("Shimmer ") + OnOff(S.ShimmerEnabled) + "  Bloom " + OnOff(S.BloomEnabled) + "  Fog " +
             OnOff(S.DepthFogEnabled) + "  Trails " + OnOff(S.ContrailsEnabled),
         0.12f, Plain);
    Line("Click presets/toggles; lower rows: scale then fog | Ctrl+Shift+R shaders | Ctrl+Shift+L effect", 0.19f,
         Plain);
    Line("CPU ms scene " + FxRounded(JetSceneCpuMs) + " mask " + FxRounded(JetShimmerCpuMs) + " bloom " +
             FxRounded(JetBloomCpuMs) + " composite " + FxRounded(JetCompositeCpuMs),
         0.22f, Plain);
    // Adds every timed entry, including index 1, which the row below does not print, so the colour
    // can turn to the warning although the printed figures add up to less than the budget.
    double GpuSum = 0.0;
    for (double Ms : JetGpuMs)
        GpuSum += Ms;
    Line("GPU ms scene " + FxRounded(JetGpuMs[0]) + " mask " + FxRounded(JetGpuMs[2]) + " bloom " +
             FxRounded(JetGpuMs[3]) + " comp " + FxRounded(JetGpuMs[4]) + " | " + FxRounded(JetFramebufferMiB) + " MiB",
         0.25f, GpuSum > JetFrameBudgetMs ? GLColor(1.0f, 0.42f, 0.22f, 1.0f) : Plain);
    // The failure test reads the full status, so a link error named beyond the cut still colours
    // the row red.
    Line(JetShaderStatus.substr(0, kFxStatusChars), 0.28f,
         FxStatusIsFailure(JetShaderStatus) ? GLColor(1.0f, 0.35f, 0.25f, 1.0f) : GLColor(0.55f, 1.0f, 0.7f, 1.0f));
}
