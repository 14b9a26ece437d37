// The effects panel on the recording renderer with the real text renderer: its ten shapes in
// order with their colours, the seven text lines with their numbers and colours (every failure
// text red, the others green), the cut status, the warm GPU line over budget, no text without
// a text renderer, and a click on each preset button applying its preset.
#include <string>
#include <vector>

#include "ostrel_env.h"
#include "recording_rend.h"
#include "text/ttf.h"

namespace {

using tarvik_test::RendCall;

// One text run as the observer saw it. Top grows downwards, so a later line has the larger value.
struct PnLine
{
    std::string Text;
    float Left, Top, Bottom;
};

// User is the pointer handed to SetDrawObserver and is cast without a check, so it must be a
// vector of PnLine. The run is copied, so the lines can still be read after the draw.
void PnObserve(void* User, const TTF::DrawnRun& Run)
{
    static_cast<std::vector<PnLine>*>(User)->push_back({Run.Text, Run.Left, Run.Top, Run.Bottom});
}

// Compares with a tolerance of 1e-5 per channel, so float rounding passes but two neighbouring
// palette colours do not.
bool PnSameColour(const GLColor& A, float R, float G, float B, float Alpha)
{
    return std::abs(A.R - R) < 1e-5f && std::abs(A.G - G) < 1e-5f && std::abs(A.B - B) < 1e-5f &&
           std::abs(A.Alpha - Alpha) < 1e-5f;
}

// Swaps the scene's renderer for a recording one while the text renderer stays real, so a test can
// read both the shapes and the laid-out text of one Draw.
class panel : public ostrel_test::OstrelScene
{
protected:
    void SetUp() override
    {
        OstrelScene::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // set-up would go on with a half-built scene.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Text.Init());
        Recording.pTTF = &Text;
        Recording.FontSmallerPx = 12;
        Root.pRend = &Recording;
        // The viewport's rectangle: the left half of the screen, a little below its top.
        View.LX1 = -1.0, View.LY1 = 0.9, View.LX2 = 0.0, View.LY2 = -0.9;
        // A hidden panel draws nothing at all, so the tests need it switched on first.
        View.SetJetEffectsPanelVisible(true);
    }
    void TearDown() override
    {
        // Root must let go of the recorder before the base tears down, so that the rest of the
        // teardown sees the scene's own renderer. The text renderer is likewise destroyed while
        // the scene still exists.
        Root.pRend = &Renderer;
        Text.Destroy();
        OstrelScene::TearDown();
    }
    // The panel drawn once: its text lines and the colours of their glyph draws.
    void Draw()
    {
        // Both records are emptied first, so each Draw stands for one frame and a test may call it
        // repeatedly.
        Recording.Clear();
        Lines.clear();
        TTF::SetDrawObserver(PnObserve, &Lines);
        View.RenderJetEffectsOverlay();
        // The observer holds a bare pointer to Lines, so it is removed at once; otherwise later
        // text would be written to a fixture that may be gone.
        TTF::SetDrawObserver(nullptr, nullptr);
        TextColours.clear();
        for (const RendCall& Call : Recording.CallsNamed("drawTexturedQuads"))
            TextColours.push_back(Call.Color);
    }

    TTF Text;
    tarvik_test::RecordingRend Recording;
    std::vector<PnLine> Lines;
    std::vector<GLColor> TextColours;
};

} // namespace

TEST_F(panel, ShapesInOrderWithTheirColours)
{
    // Medium makes the middle button the bright one in the expected list below; the other two keep
    // the dim colour.
    View.JetExhausts.Debug().Quality = JetExhaustQuality::Medium;
    View.JetPostProcessRenderScale = 0.75f;
    Draw();
    EXPECT_TRUE(Recording.IsBalanced()) << Recording.ErrorText();
    // Left = −1 + 0.6, Right = −1 + 0.98, Top = 0.9 − 1.8 × 0.02, Bottom = 0.9 − 1.8 × 0.36.
    const float Left = -0.4f, Right = -0.02f, Top = 0.864f, Bottom = 0.252f, L = Left + 0.012f;
    // Three equal buttons: (0.38 − 0.04) / 3 = 0.1133 each. With the 0.012 left margin and two
    // gaps of 0.006 they use 0.364 of the width, leaving 0.016 on the right.
    const float BW = (Right - Left - 0.04f) / 3.0f;
    struct Shape
    {
        const char* Name;
        std::vector<float> Args;
        float R, G, B, A;
    };
    const std::vector<Shape> Want = {
        {"drawRect", {Left, Top, Right, Bottom}, 0.025f, 0.045f, 0.075f, 0.9f},
        {"drawLine", {Left, Top, Right, Top, 1.5f}, 0.25f, 0.88f, 1.0f, 0.95f},
        {"drawLine", {Right, Top, Right, Bottom, 1.0f}, 0.25f, 0.88f, 1.0f, 0.75f},
        {"drawLine", {Right, Bottom, Left, Bottom, 1.0f}, 0.25f, 0.88f, 1.0f, 0.75f},
        {"drawLine", {Left, Bottom, Left, Top, 1.0f}, 0.25f, 0.88f, 1.0f, 0.75f},
        {"drawRect", {L, Top - 0.095f, L + 0.39f * 0.66f, Top - 0.108f}, 0.2f, 0.78f, 1.0f, 0.85f},
        {"drawRect", {L, Top - 0.15f, L + 0.39f * 0.75f, Top - 0.163f}, 0.96f, 0.6f, 0.18f, 0.85f},
        {"drawRect", {L, Top - 0.07f, L + BW, Top - 0.09f}, 0.12f, 0.18f, 0.26f, 0.85f},
        {"drawRect", {L + BW + 0.006f, Top - 0.07f, L + 2 * BW + 0.006f, Top - 0.09f}, 0.18f, 0.7f, 1.0f, 0.82f},
        {"drawRect", {L + 2 * (BW + 0.006f), Top - 0.07f, L + 2 * (BW + 0.006f) + BW, Top - 0.09f}, 0.12f, 0.18f, 0.26f,
         0.85f},
    };
    const std::vector<RendCall>& Calls = Recording.Calls();
    // Ten shapes plus the opening and closing of their group make twelve calls, which keeps the
    // indices below in range. More calls may follow, because the text is drawn after the group has
    // closed.
    ASSERT_GE(Calls.size(), Want.size() + 2);
    EXPECT_EQ(Calls[0].Name, "beginFrame");
    for (std::size_t I = 0; I < Want.size(); ++I) {
        const RendCall& Got = Calls[I + 1];
        ASSERT_EQ(Got.Name, Want[I].Name) << I;
        // The argument counts must agree before the inner loop, which indexes both lists by the
        // same number.
        ASSERT_EQ(Got.Args.size(), Want[I].Args.size()) << I;
        for (std::size_t A = 0; A < Got.Args.size(); ++A)
            EXPECT_NEAR(Got.Args[A], Want[I].Args[A], 1e-5) << I << "." << A;
        EXPECT_TRUE(PnSameColour(Got.Color, Want[I].R, Want[I].G, Want[I].B, Want[I].A)) << I;
        // Each shape lies directly in the one open group, not in a nested one.
        EXPECT_EQ(Got.GroupDepth, 1) << I;
    }
    EXPECT_EQ(Calls[Want.size() + 1].Name, "endFrame");
}

TEST_F(panel, SevenLinesWithTheirNumbers)
{
    // The values probe the rounding to whole milliseconds: halves go up, so 2.5 shows as 3 and 3.5
    // as 4, while 0.4 shows as 0 and 1.49 as 1.
    View.JetSceneCpuMs = 2.5, View.JetShimmerCpuMs = 0.4, View.JetBloomCpuMs = 1.49, View.JetCompositeCpuMs = 3.5;
    // The second entry, 9.2, is the soft particles' time. It has no number of its own in the GPU
    // line and shows only through the total that picks the colour.
    View.JetGpuMs = {1.5, 9.2, 2.49, 0.5, 3.0};
    View.JetFramebufferMiB = 12.6;
    View.JetTargetWidth = 0, View.JetTargetHeight = 0;
    JetExhaustDebugSettings& S = View.JetExhausts.Debug();
    S.ShimmerEnabled = true, S.BloomEnabled = false, S.DepthFogEnabled = false, S.ContrailsEnabled = true;
    Draw();
    // Preset and shader status are not set by this test, so "High" and "Built-in fallback" are
    // what the scene starts with.
    const std::vector<std::string> Want = {
        "OSTREL EFFECTS",
        "Preset High | target 0x0",
        "Shimmer ON  Bloom OFF  Fog OFF  Trails ON",
        "Click presets/toggles; lower rows: scale then fog | Ctrl+Shift+R shaders | Ctrl+Shift+L effect",
        "CPU ms scene 3 mask 0 bloom 1 composite 4",
        "GPU ms scene 2 mask 2 bloom 1 comp 3 | 13 MiB",
        "Built-in fallback",
    };
    ASSERT_EQ(Lines.size(), Want.size());
    for (std::size_t I = 0; I < Want.size(); ++I)
        EXPECT_EQ(Lines[I].Text, Want[I]) << I;
    // Top to bottom, from the same left margin.
    for (std::size_t I = 1; I < Lines.size(); ++I) {
        EXPECT_GT(Lines[I].Top, Lines[I - 1].Top) << I;
        EXPECT_NEAR(Lines[I].Left, Lines[0].Left, 1.0f) << I;
    }
    // Each line is one glyph draw, so a colour's index is also its line's index. The equal counts
    // here are what make that pairing valid.
    ASSERT_EQ(TextColours.size(), Want.size());
    EXPECT_TRUE(PnSameColour(TextColours[0], 0.72f, 0.94f, 1.0f, 1.0f));
    EXPECT_TRUE(PnSameColour(TextColours[1], 0.95f, 0.96f, 1.0f, 1.0f));
    // 16.69 ms of GPU time (the soft particles count too) against the budget of 16.6: warm.
    EXPECT_TRUE(PnSameColour(TextColours[5], 1.0f, 0.42f, 0.22f, 1.0f));
    // The last pass drops to 2.61, so the total is 16.30, just under the budget, and the line
    // returns to its normal colour.
    View.JetGpuMs = {1.5, 9.2, 2.49, 0.5, 3.0 - 0.39};
    Draw();
    EXPECT_TRUE(PnSameColour(TextColours[5], 0.75f, 0.88f, 0.96f, 1.0f));
}

TEST_F(panel, StatusCutAndFailuresRed)
{
    struct Case
    {
        std::string Status;
        bool bRed;
    };
    // Red does not hang on the word "error" alone: the incomplete framebuffer is red without it.
    // Only the first status is longer than 56 characters; its 67 are cut right after "unexpected".
    const Case Cases[] = {
        {"Shader compile: 0:2(14): error: syntax error, unexpected IDENTIFIER", true},
        {"Composite link: error: vertex shader output missing", true},
        {"Soft-particle link: unknown error", true},
        {"Bloom link: error: fragment shader input not written", true},
        {"Post-process framebuffer incomplete", true},
        {"External shaders loaded", false},
        {"Built-in fallback", false},
    };
    for (const Case& C : Cases) {
        View.JetShaderStatus = C.Status;
        Draw();
        ASSERT_EQ(Lines.size(), 7u) << C.Status;
        // For a status shorter than 56 characters substr returns it whole, so one expression
        // covers both the cut and the uncut cases.
        EXPECT_EQ(Lines[6].Text, C.Status.substr(0, 56)) << C.Status;
        const GLColor& Got = TextColours[6];
        EXPECT_TRUE(C.bRed ? PnSameColour(Got, 1.0f, 0.35f, 0.25f, 1.0f) : PnSameColour(Got, 0.55f, 1.0f, 0.7f, 1.0f))
            << C.Status;
    }
    // Sixty equal characters show that exactly 56 remain, with no dots or other mark added for the
    // cut.
    View.JetShaderStatus = std::string(60, 'x');
    Draw();
    EXPECT_EQ(Lines[6].Text, std::string(56, 'x'));
}

TEST_F(panel, HiddenOrWithoutTextRenderer)
{
    // Without a text renderer: the boxes and bars, no text.
    Recording.pTTF = nullptr;
    Draw();
    // The backdrop, two bars and three preset buttons make six rectangles; the border makes the
    // four lines.
    EXPECT_EQ(Recording.Count("drawRect"), 6u);
    EXPECT_EQ(Recording.Count("drawLine"), 4u);
    EXPECT_TRUE(Lines.empty());
    EXPECT_TRUE(Recording.IsBalanced()) << Recording.ErrorText();
    // A refused draw group: nothing at all.
    Recording.bFailAllBeginFrames = true;
    Draw();
    // Reset before the next part, so that an empty recording there is due to the hidden panel and
    // not to a refused group.
    Recording.bFailAllBeginFrames = false;
    EXPECT_EQ(Recording.Count("drawRect"), 0u);
    // Hidden: no rectangle, nothing drawn.
    View.SetJetEffectsPanelVisible(false);
    // The sevens are markers: a refused query must leave the caller's values untouched.
    double X1 = 7, Y1 = 7, X2 = 7, Y2 = 7;
    EXPECT_FALSE(View.GetJetEffectsPanelRect(X1, Y1, X2, Y2));
    EXPECT_EQ(X1, 7.0);
    Draw();
    // A hidden panel does not even open a draw group, unlike the cases above.
    EXPECT_TRUE(Recording.Calls().empty());
    EXPECT_EQ(View.HitJetEffectsPresetButton(0.7, 0.22), -1);
    View.SetJetEffectsPanelVisible(true);
    ASSERT_TRUE(View.GetJetEffectsPanelRect(X1, Y1, X2, Y2));
    EXPECT_EQ(X1, 0.60);
    EXPECT_EQ(Y1, 0.02);
    EXPECT_EQ(X2, 0.98);
    EXPECT_EQ(Y2, 0.36);
}

TEST_F(panel, ClickOnEachPresetButtonAppliesItsPreset)
{
    // The buttons' centres from the drawn boxes, in local 01 coordinates of the viewport.
    View.JetExhausts.Debug().Quality = JetExhaustQuality::High;
    Draw();
    const std::vector<RendCall> Rects = Recording.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 6u);
    struct Case
    {
        JetExhaustQuality Quality;
        float Scale;
        const char* Message;
    };
    const Case Cases[] = {{JetExhaustQuality::Low, 0.5f, "Ostrel effects: Low (50%)."},
                          {JetExhaustQuality::Medium, 0.75f, "Ostrel effects: Medium (75%)."},
                          {JetExhaustQuality::High, 1.0f, "Ostrel effects: High (100%)."}};
    const double W = View.LX2 - View.LX1, H = View.LY1 - View.LY2;
    for (int B = 0; B < 3; ++B) {
        // The rectangles come in draw order: 0 is the backdrop, 1 and 2 are the bars, and the
        // buttons start at 3.
        const RendCall& Box = Rects[std::size_t(3 + B)];
        // For the first button the box runs from −0.388 to −0.2747, so its centre is at 0.669 of
        // the width. Y01 counts down from the top edge: (0.9 − 0.784) / 1.8 = 0.064.
        const double X01 = ((Box.Args[0] + Box.Args[2]) * 0.5 - View.LX1) / W;
        const double Y01 = (View.LY1 - (Box.Args[1] + Box.Args[3]) * 0.5) / H;
        ASSERT_EQ(View.HitJetEffectsPresetButton(X01, Y01), B);
        // Starts from a quality other than the button's own, so the click has to change it for the
        // check to pass.
        View.JetExhausts.Debug().Quality = B == 0 ? JetExhaustQuality::High : JetExhaustQuality::Low;
        ASSERT_TRUE(View.ClickJetEffectsPanel(X01, Y01)) << B;
        EXPECT_EQ(View.JetExhausts.Debug().Quality, Cases[B].Quality) << B;
        EXPECT_FLOAT_EQ(View.JetPostProcessRenderScale, Cases[B].Scale) << B;
        EXPECT_EQ(Host.sStatusBarText, Cases[B].Message) << B;
        // The edges count as inside; just beyond the right edge is the gap to the next one.
        const double Right01 = (Box.Args[2] - View.LX1) / W;
        // The box holds floats, so the test stays 1e-6 inside instead of on the edge itself. The
        // step of 0.002 outwards is smaller than the gap of 0.006 and cannot reach the next
        // button.
        EXPECT_EQ(View.HitJetEffectsPresetButton(Right01 - 1e-6, Y01), B);
        EXPECT_EQ(View.HitJetEffectsPresetButton(Right01 + 0.002, Y01), -1);
    }
    // Over the panel but off the buttons: no preset, the click is still the panel's.
    Host.sStatusBarText = "before";
    EXPECT_TRUE(View.ClickJetEffectsPanel(0.7, 0.3));
    EXPECT_EQ(Host.sStatusBarText, "before");
    // This point is left of 0.60 and below 0.36, outside the panel, so the click is left for
    // others to handle.
    EXPECT_FALSE(View.ClickJetEffectsPanel(0.3, 0.5));
}
