/*
 * Lets the user choose an RGBA colour with four sliders or by dragging over a hue and brightness
 * field, and shows it as a swatch and as hex text that can be copied. Color is the one source of
 * truth: slider changes and gradient picks both go through SetColor, which clamps, updates the
 * children and then signals. Init creates the children and the gradient texture, and Destroy drops
 * both. Render places the children and records the gradient's rectangle, which the mouse handlers
 * use for hit tests, so picking follows the last rendered position.
 */
#include "widgets/glcolorpicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "services/desktop_clipboard.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/glwidget_draw.h"

namespace {

// Keys 2 to 9 belong to the channels: label 2 + 2 * i and slider 3 + 2 * i for channel i. That is
// why the copy button starts at 10.
constexpr int kPreviewKey = 0, kHexKey = 1, kCopyKey = 10;
constexpr int kGradientSize = 192;

using GLComposite::Place;
using GLWidgetDraw::CopyRGB;

float Clamp01(float V)
{
    // NaN would survive std::clamp and later reach an integer conversion.
    return std::isnan(V) ? 0.0f : std::clamp(V, 0.0f, 1.0f);
}

int ToByte(float V)
{
    // Rounds to nearest, with halves going up: 0.5 gives 127.5 and so 128.
    return int(std::lround(double(Clamp01(V)) * 255.0));
}

} // namespace

GLColorPicker::GLColorPicker() = default;

GLColorPicker::GLColorPicker(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLColorPicker::~GLColorPicker() = default;

bool GLColorPicker::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.97f}, {0.68f, 0.76f, 0.92f, 1.0f}, 0.0, false);
    BorderWidth = 4.0;

    AddChild(kPreviewKey, std::make_unique<GLLabel>(32000), true);
    AddChild(kHexKey, std::make_unique<GLLabel>(32001), true);
    AddChild(kCopyKey, std::make_unique<GLButton>(32002), true);
    // The panel receives the children through unique_ptr; these are plain pointers for access. One
    // that is null after the cast is skipped by the checks elsewhere.
    pPreview = dynamic_cast<GLLabel*>(GetChild(kPreviewKey));
    pHex = dynamic_cast<GLLabel*>(GetChild(kHexKey));
    pCopyHex = dynamic_cast<GLButton*>(GetChild(kCopyKey));
    if (pCopyHex) {
        pCopyHex->sText = "Copy";
        pCopyHex->FontPx = 13;
        GLThemeStyles::ApplyEditorButtonStyle(pCopyHex);
        // The text is built at the time of the click, so it holds the current colour, alpha
        // included.
        pCopyHex->SignalButtonClick.connect([this] { (void)DesktopClipboard::WriteText(HexColorString()); });
    }
    // Creates an OpenGL texture, so a context must be current when Init runs.
    BuildGradientTexture();
    for (int i = 0; i < 4; ++i) {
        AddChild(2 + 2 * i, std::make_unique<GLLabel>(32010 + i), true);
        AddChild(3 + 2 * i, std::make_unique<GLSlider>(32020 + i), true);
        ChannelLabels[size_t(i)] = dynamic_cast<GLLabel*>(GetChild(2 + 2 * i));
        GLSlider* Slider = dynamic_cast<GLSlider*>(GetChild(3 + 2 * i));
        ChannelSliders[size_t(i)] = Slider;
        if (!Slider)
            continue;
        Slider->SetRange(0.0, 1.0);
        Slider->Step = 0.01;
        Slider->ThumbRatio = 0.12;
        // Every slider feeds all four: moving one rounds the others to the slider step.
        Slider->SignalValueChanged.connect([this](double) {
            // A channel without a slider keeps its stored value, so it is not reset when another
            // one moves.
            float V[4];
            for (int c = 0; c < 4; ++c)
                V[c] = ChannelSliders[size_t(c)] ? float(ChannelSliders[size_t(c)]->Value) : Color[size_t(c)];
            SetColor(V[0], V[1], V[2], V[3], true);
        });
    }
    // Both calls need the children made above. SetColor carries the initial colour into sliders,
    // swatch and hex text without signalling.
    ApplyStyling();
    SetColor(Color[0], Color[1], Color[2], Color[3], false);
    return true;
}

void GLColorPicker::Destroy()
{
    // The child pointers are dropped before the panel is torn down, so no later call can reach a
    // child through them.
    pPreview = pHex = nullptr;
    pCopyHex = nullptr;
    // Needs a current context. Zero means no texture, so a repeated Destroy does not delete the
    // name twice.
    if (GradientTexture != 0) {
        const GLuint Name = GradientTexture;
        glDeleteTextures(1, &Name);
        GradientTexture = 0;
    }
    ChannelLabels.fill(nullptr);
    ChannelSliders.fill(nullptr);
    GLPanel::Destroy();
}

// Maps U from 0 to 1 around the hue circle and V to brightness from 1.0 down to 0.18, at a fixed
// saturation of 0.92. For example U = 0.25, V = 0 gives H = 1.5, C = 0.92, X = 0.46 and M = 0.08,
// so the result is (0.54, 1.0, 0.08). It serves both the texture and the picking, which keeps the
// picked colour in line with the one shown.
void GLColorPicker::GradientColour(float U, float V, float& R, float& G, float& B)
{
    const float H = U * 6.0f;
    const float Value = 1.0f - 0.82f * V;
    const float C = 0.92f * Value;
    const float X = C * (1.0f - std::fabs(std::fmod(H, 2.0f) - 1.0f));
    const float M = Value - C;
    float R0, G0, B0;
    // One branch per sixth of the circle. U = 1 gives H = 6 and falls into the last one with X =
    // 0, the same red as U = 0.
    if (H < 1.0f)
        R0 = C, G0 = X, B0 = 0.0f;
    else if (H < 2.0f)
        R0 = X, G0 = C, B0 = 0.0f;
    else if (H < 3.0f)
        R0 = 0.0f, G0 = C, B0 = X;
    else if (H < 4.0f)
        R0 = 0.0f, G0 = X, B0 = C;
    else if (H < 5.0f)
        R0 = X, G0 = 0.0f, B0 = C;
    else
        R0 = C, G0 = 0.0f, B0 = X;
    R = R0 + M, G = G0 + M, B = B0 + M;
}

void GLColorPicker::BuildGradientTexture()
{
    std::vector<unsigned char> Texels(size_t(kGradientSize) * kGradientSize * 4);
    // Dividing by 191 instead of 192 makes the last column and row reach exactly 1.
    const float Last = float(kGradientSize - 1);
    for (int Row = 0; Row < kGradientSize; ++Row)
        for (int Col = 0; Col < kGradientSize; ++Col) {
            float R, G, B;
            GradientColour(float(Col) / Last, float(Row) / Last, R, G, B);
            unsigned char* T = &Texels[(size_t(Row) * kGradientSize + size_t(Col)) * 4];
            // Truncated toward zero, as the bytes were always made.
            T[0] = static_cast<unsigned char>(R * 255.0f);
            T[1] = static_cast<unsigned char>(G * 255.0f);
            T[2] = static_cast<unsigned char>(B * 255.0f);
            T[3] = 255;
        }
    GLuint Name = 0;
    glGenTextures(1, &Name);
    // GradientTexture stays 0 here, which Render takes as nothing to draw.
    if (Name == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, Name);
    // The default minifying filter expects mipmaps; with just level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kGradientSize, kGradientSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    GradientTexture = Name;
}

void GLColorPicker::SetColor(float R, float G, float B, float A, bool bEmitSignal)
{
    const std::array<float, 4> Previous = Color;
    Color = {Clamp01(R), Clamp01(G), Clamp01(B), Clamp01(A)};
    // A change signal from a slider at this point would lead back into SetColor while the
    // remaining sliders still hold old values, hence the false.
    for (size_t i = 0; i < 4; ++i)
        if (ChannelSliders[i])
            ChannelSliders[i]->SetValue(Color[i], false);
    UpdatePreview();
    bool bChanged = false;
    for (size_t i = 0; i < 4; ++i)
        bChanged = bChanged || !(Color[i] == Previous[i]);
    // Emitted last, so listeners find the colour, sliders and preview already up to date.
    if (bEmitSignal && bChanged)
        SignalColorChanged.emit(Color[0], Color[1], Color[2], Color[3]);
}

void GLColorPicker::GetColor(float& R, float& G, float& B, float& A) const
{
    R = Color[0], G = Color[1], B = Color[2], A = Color[3];
}

std::string GLColorPicker::HexColorString() const
{
    // The text takes nine characters and a terminator. The colour (1, 0.5, 0, 1) becomes
    // #FF8000FF.
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "#%02X%02X%02X%02X", ToByte(Color[0]), ToByte(Color[1]), ToByte(Color[2]),
                  ToByte(Color[3]));
    return Buffer;
}

void GLColorPicker::UpdatePreview()
{
    // The swatch is the label's background. The hex text keeps the true alpha even where the
    // swatch uses the 0.2 floor.
    if (pPreview && pPreview->pBackgroundColor) {
        CopyRGB(pPreview->pBackgroundColor, Color[0], Color[1], Color[2]);
        // A nearly transparent colour still shows a faint swatch.
        pPreview->pBackgroundColor->Alpha = Color[3] > 0.2f ? Color[3] : 0.2f;
    }
    if (pHex)
        pHex->sText = HexColorString();
}

void GLColorPicker::ApplyStyling()
{
    if (GLLabel* L = pPreview) {
        L->bHasBackground = L->bHasBorder = true;
        L->BorderWidth = 4.0;
        L->sText.clear();
        CopyRGB(L->pBorderColor, 0.92f, 0.94f, 1.0f);
    }
    if (GLLabel* L = pHex) {
        L->Alignment = GLLabel::AlignCenter;
        L->bHasBackground = L->bHasBorder = false;
        L->FontPx = 16;
        CopyRGB(L->pTextColor, 0.98f, 0.98f, 1.0f);
    }
    // Names and fill colours follow the channel order of Color, so the index must mean the same
    // channel in all of these arrays.
    const char* const Names[4] = {"R", "G", "B", "A"};
    const float Fills[4][3] = {{0.90f, 0.26f, 0.22f}, {0.22f, 0.78f, 0.34f}, {0.26f, 0.50f, 0.96f}, {0.86f, 0.86f, 0.92f}};
    for (size_t i = 0; i < 4; ++i) {
        if (GLLabel* L = ChannelLabels[i]) {
            L->Alignment = GLLabel::AlignLeft;
            L->bHasBackground = L->bHasBorder = false;
            L->FontPx = 16;
            L->sText = Names[i];
            CopyRGB(L->pTextColor, 0.95f, 0.97f, 1.0f);
        }
        if (GLSlider* S = ChannelSliders[i]) {
            S->BorderWidth = 4.0;
            CopyRGB(S->pTrackColor, 0.12f, 0.16f, 0.24f);
            CopyRGB(S->pThumbColor, 0.94f, 0.96f, 1.0f);
            CopyRGB(S->pThumbHoverColor, 1.0f, 0.86f, 0.24f);
            CopyRGB(S->pBorderColor, 0.62f, 0.70f, 0.90f);
            CopyRGB(S->pFillColor, Fills[i][0], Fills[i][1], Fills[i][2]);
        }
    }
}

// Coordinates are fractions of the panel, with Y counted down from the top. The left column from
// 0.03 to 0.25 is shared with the gradient, which Render puts at 0.70 to 0.94, below the hex text.
void GLColorPicker::UpdateLayout()
{
    Place(pPreview, 0.03, 0.08, 0.25, 0.52);
    Place(pHex, 0.03, 0.56, 0.18, 0.65);
    Place(pCopyHex, 0.185, 0.56, 0.25, 0.65);
    for (size_t i = 0; i < 4; ++i) {
        // Rows start at 0.13, 0.31, 0.49 and 0.67; each is 0.10 high, leaving gaps of 0.08.
        const double Top = 0.13 + 0.18 * double(i);
        Place(ChannelLabels[i], 0.31, Top, 0.40, Top + 0.10);
        Place(ChannelSliders[i], 0.43, Top, 0.97, Top + 0.10);
    }
}

void GLColorPicker::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    // Placement comes before the panel's Render so that the children are drawn at their current
    // positions.
    UpdateLayout();
    UpdatePreview();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    // Y points up here, so fractions from the top are subtracted: with LY1 = 0.5 and LY2 = -0.5
    // the gradient spans -0.20 to -0.44. The drag offset is included, which makes the stored
    // rectangle match what is on screen.
    const double W = LX2 - LX1, H = LY1 - LY2;
    GradientX1 = LX1 + 0.03 * W + DeltaX;
    GradientX2 = LX1 + 0.25 * W + DeltaX;
    GradientYTop = LY1 - 0.70 * H + DeltaY;
    GradientYBottom = LY1 - 0.94 * H + DeltaY;
    Rend* R = p ? p->pRend : nullptr;
    // The rectangle is already stored by now, so hit testing does not depend on the texture or the
    // renderer.
    if (GradientTexture == 0 || !R || !R->beginFrame())
        return;
    R->drawTexturedQuad(GradientTexture, float(GradientX1), float(GradientYTop), float(GradientX2),
                        float(GradientYBottom), 0.0f, 0.0f, 1.0f, 1.0f, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
    R->endFrame();
}

void GLColorPicker::Render(double DeltaX, double DeltaY)
{
    GLPanel::Render(DeltaX, DeltaY);
}

void GLColorPicker::GetGradientRect(double& X1, double& YTop, double& X2, double& YBottom) const
{
    X1 = GradientX1, YTop = GradientYTop, X2 = GradientX2, YBottom = GradientYBottom;
}

bool GLColorPicker::InGradient(double x, double y) const
{
    return x >= GradientX1 && x <= GradientX2 && y <= GradientYTop && y >= GradientYBottom;
}

void GLColorPicker::PickGradientColor(double x, double y)
{
    // The floor of 1e-9 avoids a division by zero for an empty rectangle. V runs down from the top
    // edge, like the texture rows.
    const double U = std::clamp((x - GradientX1) / std::max(GradientX2 - GradientX1, 1e-9), 0.0, 1.0);
    const double V = std::clamp((GradientYTop - y) / std::max(GradientYTop - GradientYBottom, 1e-9), 0.0, 1.0);
    float R, G, B;
    GradientColour(float(U), float(V), R, G, B);
    // Alpha is kept, since the gradient carries none.
    SetColor(R, G, B, Color[3], true);
}

void GLColorPicker::EventMouseClick(int ButtonID, double x, double y)
{
    // A left press on the gradient starts a drag, picks at once and is not passed on to the panel.
    if (ButtonID == 0 && InGradient(x, y)) {
        bGradientDragging = true;
        PickGradientColor(x, y);
        return;
    }
    GLPanel::EventMouseClick(ButtonID, x, y);
}

void GLColorPicker::EventMouseRelease(int ButtonID, double x, double y)
{
    // Ends the drag wherever the pointer is, inside the gradient or not.
    if (ButtonID == 0)
        bGradientDragging = false;
    GLChildWindow::EventMouseRelease(ButtonID, x, y);
}

void GLColorPicker::MouseProcessing()
{
    GLPanel::MouseProcessing();
    if (!bGradientDragging || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    // The button state is polled as well, so a drag also ends when no release event arrived here.
    if (!M.pButton[0]) {
        bGradientDragging = false;
        return;
    }
    // Held at the nearest edge point; min/max so that an empty rectangle cannot invert a clamp.
    PickGradientColor(std::max(GradientX1, std::min(M.X3D, GradientX2)),
                      std::max(GradientYBottom, std::min(M.Y3D, GradientYTop)));
}
