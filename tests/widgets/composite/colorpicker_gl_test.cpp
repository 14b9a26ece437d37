// GLColorPicker: the defaults, the hex code's rounding, clamping and NaN, the sliders' 0.01
// step feeding back into the colour, picks at the gradient's corners and edges, drags held
// at the edge, the preview's alpha floor, "Copy" through a fake clipboard writer, and the
// gradient texture read back from GL against Python's colorsys and deleted in Destroy.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <GL/gl.h>

#include "services/desktop_clipboard.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glcolorpicker.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"

namespace {

using Colour = std::tuple<float, float, float, float>;

// Each test builds its picker through Make and judges it by the colour it holds, its child widgets
// and the signals gathered in Heard. The children are found by fixed keys: 0 is the preview
// swatch, 1 the hex code, 2 to 9 alternate channel label and slider, and 10 is the copy button.
class colorpicker : public widgets_test::WidgetFixture
{
protected:
    GLColorPicker* Make()
    {
        auto* C = Add<GLColorPicker>(1, 0.02, 0.02, 0.98, 0.98);
        // Connected after Add returns, so a signal sent while the picker is being added would not
        // reach Heard.
        C->SignalColorChanged.connect([this](float R, float G, float B, float A) { Heard.emplace_back(R, G, B, A); });
        Draw();
        return C;
    }
    static Colour Get(const GLColorPicker& C)
    {
        float R, G, B, A;
        C.GetColor(R, G, B, A);
        return {R, G, B, A};
    }
    // Channel i counts R, G, B, A from 0, so blue (i = 2) is child 3 + 2 * 2 = 7. The cast gives
    // null if that child is not a slider.
    static GLSlider* Slider(GLColorPicker& C, int i) { return dynamic_cast<GLSlider*>(C.GetChild(3 + 2 * i)); }
    static GLLabel* Label(GLColorPicker& C, int Key) { return dynamic_cast<GLLabel*>(C.GetChild(Key)); }
    void ClickAt(double X, double Y, int Button = 0)
    {
        Frame(X, Y, false);
        if (Button == 0) {
            Frame(X, Y, true);
            Frame(X, Y, false);
        } else {
            PointerFrame(int((X + 1.0) * 500), int((1.0 - Y) * 250), false);
        }
    }
    std::vector<Colour> Heard;
};

// The bound is inclusive, so a Tolerance of 0 demands exactly equal floats.
void ExpectColour(const Colour& Got, float R, float G, float B, float A, float Tolerance = 1e-5f)
{
    EXPECT_NEAR(std::get<0>(Got), R, Tolerance);
    EXPECT_NEAR(std::get<1>(Got), G, Tolerance);
    EXPECT_NEAR(std::get<2>(Got), B, Tolerance);
    EXPECT_NEAR(std::get<3>(Got), A, Tolerance);
}

TEST_F(colorpicker, DefaultsAfterInit)
{
    GLColorPicker* C = Make();
    // Each channel is scaled by 255 and rounded: 0.24 gives 61.2, so 3D, and 0.56 gives 142.8, so
    // 143 or 8F.
    EXPECT_EQ(C->HexColorString(), "#3D8FEBD1");
    EXPECT_EQ(Label(*C, 1)->sText, "#3D8FEBD1");
    const double Want[4] = {0.24, 0.56, 0.92, 0.82};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Slider(*C, i), nullptr);
        // The float nearest 0.92 is off by about 1.7e-8, so this bound holds only if the slider
        // snaps the value to its 0.01 step in double precision.
        EXPECT_NEAR(Slider(*C, i)->Value, Want[i], 1e-9);
        EXPECT_EQ(Slider(*C, i)->Step, 0.01);
        EXPECT_EQ(Slider(*C, i)->ChildWindowID, 32020u + unsigned(i));
        EXPECT_EQ(Label(*C, 2 + 2 * i)->sText, std::string(1, "RGBA"[i]));
    }
    EXPECT_EQ(C->GetChild(10)->ChildWindowID, 32002u);
    EXPECT_TRUE(Heard.empty());
    EXPECT_NE(C->GetGradientTexture(), 0u);
}

TEST_F(colorpicker, SetColorClampsRoundsAndReports)
{
    GLColorPicker* C = Make();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float In[4];
        float Out[4];
        const char* Hex;
    };
    // The fourth row sits close to rounding limits: 0.998 * 255 = 254.49 goes down to FE, while
    // 0.002 * 255 = 0.51 goes up to 01.
    const Case Cases[] = {
        {{1.5f, -1.0f, 0.5f, 2.0f}, {1.0f, 0.0f, 0.5f, 1.0f}, "#FF0080FF"}, // 127.5 rounds up
        {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, "#FFFFFFFF"},
        {{NaN, 0.25f, NaN, NaN}, {0.0f, 0.25f, 0.0f, 0.0f}, "#00400000"},     // NaN becomes 0
        {{0.998f, 0.002f, 0.501f, 0.499f}, {0.998f, 0.002f, 0.501f, 0.499f}, "#FE01807F"},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "#00000000"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Hex);
        C->SetColor(K.In[0], K.In[1], K.In[2], K.In[3], false);
        // No tolerance: the picker keeps 0.998 as given, although its slider can only stand on
        // steps of 0.01.
        ExpectColour(Get(*C), K.Out[0], K.Out[1], K.Out[2], K.Out[3], 0.0f);
        EXPECT_EQ(C->HexColorString(), K.Hex);
        EXPECT_EQ(Label(*C, 1)->sText, K.Hex);
    }
    EXPECT_TRUE(Heard.empty());
    // Only a real change is reported, with all four components.
    C->SetColor(0.0f, 0.0f, 0.0f, 0.0f, true);
    // The last table row left the colour at all zeros, so neither this call nor the one before it
    // changes anything.
    C->SetColor(0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_TRUE(Heard.empty());
    C->SetColor(0.0f, 0.5f, 0.0f, 0.0f, true);
    ASSERT_EQ(Heard.size(), 1u);
    ExpectColour(Heard[0], 0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
}

TEST_F(colorpicker, PreviewAlphaFloor)
{
    GLColorPicker* C = Make();
    C->SetColor(0.3f, 0.4f, 0.5f, 0.0f, false);
    const GLColor& Swatch = *Label(*C, 0)->pBackgroundColor;
    EXPECT_TRUE(widgets_test::SameColour(Swatch, GLColor(0.3f, 0.4f, 0.5f, 0.2f)));
    // Seven characters are the # and six RGB digits, so the rest is the alpha. The floor of 0.2
    // applies to the swatch alone and the code still says 00.
    EXPECT_EQ(C->HexColorString().substr(7), "00");
    C->SetColor(0.3f, 0.4f, 0.5f, 0.7f, false);
    EXPECT_FLOAT_EQ(Label(*C, 0)->pBackgroundColor->Alpha, 0.7f);
}

TEST_F(colorpicker, SliderStepRoundsTheOtherChannels)
{
    GLColorPicker* C = Make();
    C->SetColor(0.123f, 0.5f, 0.5f, 1.0f, false);
    EXPECT_FLOAT_EQ(std::get<0>(Get(*C)), 0.123f);
    EXPECT_NEAR(Slider(*C, 0)->Value, 0.12, 1e-9);
    // The user moves the green slider: red comes back from its slider as 0.12.
    Slider(*C, 1)->SetValue(0.7, true);
    // One slider's change reads all four back, so red drops from 0.123 to 0.12. Blue and alpha
    // already lie on a step and stay put.
    ExpectColour(Get(*C), 0.12f, 0.7f, 0.5f, 1.0f);
    // One report for the whole change, though two channels moved.
    ASSERT_EQ(Heard.size(), 1u);
    ExpectColour(Heard[0], 0.12f, 0.7f, 0.5f, 1.0f);
}

TEST_F(colorpicker, PicksAtTheGradientsCornersAndEdges)
{
    GLColorPicker* C = Make();
    double X1, YTop, X2, YBottom;
    C->GetGradientRect(X1, YTop, X2, YBottom);
    ASSERT_LT(X1, X2);
    ASSERT_GT(YTop, YBottom);
    struct Case
    {
        const char* Name;
        double X, Y;
        float R, G, B;
    };
    // Saturation is 0.92 throughout, so the weakest channel is 0.08 of the brightest. Brightness
    // falls from 1 at the top to 0.18 at the bottom, where that gives 0.18 * 0.08 = 0.0144. Hue
    // runs a full circle, so both top corners are the same red.
    const Case Cases[] = {
        {"top-left", X1, YTop, 1.0f, 0.08f, 0.08f},
        {"bottom-left", X1, YBottom, 0.18f, 0.0144f, 0.0144f},
        {"top middle", 0.5 * (X1 + X2), YTop, 0.08f, 1.0f, 1.0f},
        {"top-right", X2, YTop, 1.0f, 0.08f, 0.08f},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Starting from grey makes every pick a real change, and the odd alpha shows that a pick
        // leaves it alone.
        C->SetColor(0.5f, 0.5f, 0.5f, 0.33f, false);
        Heard.clear();
        // Exact corners: straight to the picker, the pointer frames round to pixels.
        C->EventMouseClick(0, K.X, K.Y);
        C->EventMouseRelease(0, K.X, K.Y);
        ExpectColour(Get(*C), K.R, K.G, K.B, 0.33f, 1e-4f);
        // Press and release together report once.
        EXPECT_EQ(Heard.size(), 1u);
    }
    // The colour that is already current: nothing heard.
    Heard.clear();
    // The loop ended on the top-right red, which equals the top-left one, so this pick changes
    // nothing.
    C->EventMouseClick(0, X1, YTop);
    C->EventMouseRelease(0, X1, YTop);
    EXPECT_TRUE(Heard.empty());
    // Through the window, inside the gradient.
    ClickAt(0.5 * (X1 + X2), 0.5 * (YTop + YBottom));
    EXPECT_EQ(Heard.size(), 1u);
    // A right click goes to the panel and picks nothing.
    C->SetColor(0.5f, 0.5f, 0.5f, 0.5f, false);
    Frame(0.5 * (X1 + X2), 0.5 * (YTop + YBottom), false);
    C->EventMouseClick(2, 0.5 * (X1 + X2), 0.5 * (YTop + YBottom));
    ExpectColour(Get(*C), 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
}

TEST_F(colorpicker, DragHeldAtTheEdgeAndEndedByRelease)
{
    GLColorPicker* C = Make();
    double X1, YTop, X2, YBottom;
    C->GetGradientRect(X1, YTop, X2, YBottom);
    const double MidY = 0.5 * (YTop + YBottom);
    Frame(0.5 * (X1 + X2), MidY, false);
    Frame(0.5 * (X1 + X2), MidY, true);
    // Far to the right of the gradient: hue 6 (red) at the pointer's height.
    Frame(X2 + 0.4, MidY, true);
    float R, G, B;
    // Arguments are fractions across and down the gradient. Half way down, brightness is 1 - 0.82
    // * 0.5 = 0.59.
    GLColorPicker::GradientColour(1.0f, 0.5f, R, G, B);
    // The pointer stands on a pixel centre, so the row is only near the middle.
    ExpectColour(Get(*C), R, G, B, 0.82f, 1e-2f);
    EXPECT_FLOAT_EQ(std::get<1>(Get(*C)), std::get<2>(Get(*C))); // pure red hue: green = blue
    Frame(X2 + 0.4, YBottom - 0.3, true); // below: the bottom row
    GLColorPicker::GradientColour(1.0f, 1.0f, R, G, B);
    ExpectColour(Get(*C), R, G, B, 0.82f, 1e-4f);
    // The button comes up outside the gradient, and that must still end the drag, or the moves
    // below would go on picking.
    Frame(X2 + 0.4, YBottom - 0.3, false);
    const Colour Ended = Get(*C);
    Frame(X1, YTop, false);
    Frame(X1 + 0.01, YTop, false);
    EXPECT_EQ(Get(*C), Ended);
}

TEST_F(colorpicker, CopyWritesTheShownCode)
{
    std::vector<std::string> Written;
    DesktopClipboard::SetWriteTextProvider([&Written](const std::string& Text) {
        Written.push_back(Text);
        return true;
    });
    GLColorPicker* C = Make();
    C->SetColor(0.5f, 0.25f, 1.0f, 0.0f, false);
    Draw();
    Click(*C->GetChild(10));
    // Reset before the first ASSERT: an early return there would leave a provider holding a
    // reference to the dead Written.
    DesktopClipboard::SetWriteTextProvider(nullptr);
    ASSERT_EQ(Written.size(), 1u);
    EXPECT_EQ(Written[0], "#8040FF00");
    EXPECT_EQ(Written[0], Label(*C, 1)->sText);
}

// Python's colorsys is the oracle: every texel within one of hsv_to_rgb(c / 191, 0.92, V).
TEST_F(colorpicker, GradientTextureMatchesColorsys)
{
    // Rows run from the top, brightness 1, to 0.18 in row 191. int() truncates, so a texture that
    // rounds may differ by one. The script must stay free of double quotes, because the shell
    // command wraps it in them.
    const char* Script =
        "import colorsys\n"
        "for r in range(192):\n"
        "    v = 1.0 - 0.82 * r / 191\n"
        "    print(' '.join('%d %d %d' % tuple(int(x * 255) for x in colorsys.hsv_to_rgb(c / 191, 0.92, v))"
        " for c in range(192)))\n";
    FILE* Pipe = popen(("python3 -c \"" + std::string(Script) + "\"").c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::vector<int> Want;
    int V = 0;
    while (std::fscanf(Pipe, "%d", &V) == 1)
        Want.push_back(V);
    // A non-zero status means python3 was missing or failed. The size check after it catches
    // output that stopped early.
    ASSERT_EQ(pclose(Pipe), 0);
    ASSERT_EQ(Want.size(), size_t(192 * 192 * 3));

    GLColorPicker* C = Make();
    // glGetTexImage writes the whole level whatever the buffer's length, so this size must follow
    // the texture's if that grows.
    std::vector<unsigned char> Got(192 * 192 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, C->GetGradientTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Got.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Counts every mismatch but prints only the first four, so a wholly wrong texture does not
    // flood the log.
    int Off = 0;
    for (size_t i = 0; i < size_t(192 * 192); ++i) {
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(int(Got[i * 4 + k]) - Want[i * 3 + k]) > 1 && ++Off < 5)
                ADD_FAILURE() << "texel " << i << " channel " << k << ": " << int(Got[i * 4 + k]) << " vs "
                              << Want[i * 3 + k];
        if (Got[i * 4 + 3] != 255 && ++Off < 5)
            ADD_FAILURE() << "alpha of texel " << i;
    }
    EXPECT_EQ(Off, 0);

    const unsigned Texture = C->GetGradientTexture();
    // Without this, the check after Destroy would also pass for a name that never was a texture.
    ASSERT_TRUE(glIsTexture(Texture));
    C->Destroy();
    EXPECT_FALSE(glIsTexture(Texture));
    EXPECT_EQ(C->GetGradientTexture(), 0u);
}

} // namespace
