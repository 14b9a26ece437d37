// GLButton: line splitting and wrapping, signal order, keyboard activation, and drawing read
// from the recording renderer (image ranges, bevel parts, outline, fitted text), with real
// GL textures and the real text renderer.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "image_bytes.h"
#include "platform/sdl_compat_keys.h"
#include "temp_dir.h"
#include "ui/glutf8.h"
#include "widget_fixture.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glbutton.h"

namespace {

using widgets_test::RendCall;
namespace keys = sdl_compat;

class button : public widgets_test::WidgetFixture
{
protected:
    // All six signals write to the one list, so a test can check the order across different
    // signals and not just how often each fired.
    GLButton* MakeButton()
    {
        GLButton* B = Add<GLButton>(1, 0.1, 0.1, 0.5, 0.3);
        B->SignalButtonClick.connect([this] { Seen.push_back("click"); });
        B->SignalButtonRightClick.connect([this] { Seen.push_back("right"); });
        B->SignalButtonRelease.connect([this] { Seen.push_back("release"); });
        B->SignalButtonDoubleClick.connect([this] { Seen.push_back("double"); });
        B->SignalButtonMouseOver.connect([this] { Seen.push_back("over"); });
        B->SignalButtonMouseOut.connect([this] { Seen.push_back("out"); });
        return B;
    }

    // Hands over the events recorded so far and leaves Seen empty, so each check covers only what
    // happened since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }

    std::vector<std::string> Seen;
};

// ---- Lines ---------------------------------------------------------------------------------

TEST_F(button, SplitLabelLines)
{
    struct Case { std::string Text; std::vector<std::string> Lines; };
    // Only "\n" splits, and n of them give n + 1 lines: the empty text gives one empty line and
    // "a\n" ends in one. A "\r" and surrounding spaces stay in their line.
    const Case Cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb", {"a\r", "b"}},
        {"  x  ", {"  x  "}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SplitLabelLines(C.Text), C.Lines) << C.Text;
}

// True when the valid prefix covers the whole text, that is, when no sequence in it is malformed
// or cut short.
bool IsValidUtf8(const std::string& Text)
{
    return GLUtf8::ValidPrefixLength(Text, int(Text.size())) == int(Text.size());
}

TEST_F(button, WrapLabelLines)
{
    // Max counts bytes, not characters.
    struct Case { std::string Text; int Max; std::vector<std::string> Lines; };
    // With two-byte letters and a limit of 5, two letters (4 bytes) fit and a third would need 6,
    // so the piece ends at 4. With three-byte characters and a limit of 4, one fits per piece.
    // Spaces at a break are dropped, while an explicit empty line is kept.
    const Case Cases[] = {
        {"hello world foo", 5, {"hello", "world", "foo"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},       // a long word: hard cuts of exactly 4
        {"ab", 4, {"ab"}},
        {"", 4, {""}},
        {"      ", 4, {""}},                              // only spaces: no piece, one empty line
        {"  ab cd", 4, {"ab", "cd"}},
        {"abcdefgh\nxy", 4, {"abcd", "efgh", "xy"}},
        {"a\n\nb", 4, {"a", "", "b"}},
        // Multi-byte words end at the last character boundary within the limit.
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 5, {"\xC3\xA4\xC3\xA4", "\xC3\xA4\xC3\xA4"}},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, {"\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E"}},
        // One character per piece at least, even when it is longer than the limit.
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
    };
    for (const Case& C : Cases) {
        const std::vector<std::string> Lines = WrapLabelLines(C.Text, C.Max);
        EXPECT_EQ(Lines, C.Lines) << C.Text << " / " << C.Max;
        for (const std::string& Line : Lines)
            EXPECT_TRUE(IsValidUtf8(Line)) << Line;
    }
    std::vector<std::string> None;
    // WrapLabelLine appends nothing for a line of spaces; the single empty line expected in the
    // table above appears only through WrapLabelLines.
    WrapLabelLine("          ", 4, None);
    EXPECT_TRUE(None.empty());
}

// ---- Events --------------------------------------------------------------------------------

TEST_F(button, InitDefaults)
{
    GLButton* B = Add<GLButton>(7, 0, 0, 1, 1);
    // Without a caption of its own, the button gets one made from its id.
    EXPECT_EQ(B->sText, "ButtonID = 7");
    EXPECT_EQ(B->BorderWidth, 5.0);
    EXPECT_EQ(B->GetStatePersistenceFlags(), 0u);
    // Starts as an object so that the null afterwards can only come from SerializeState: the
    // button has no state to save, in line with its zero persistence flags.
    nlohmann::json j = nlohmann::json::object();
    B->SerializeState(j, nullptr);
    EXPECT_TRUE(j.is_null());
    EXPECT_TRUE(widgets_test::SameColour(*B->pBorderColorFocussed, GLTheme::FocusBorderColor()));
}

TEST_F(button, PointerFramesEmitInOrder)
{
    GLButton* B = MakeButton();
    // Drawn before the centre is taken, because rendering is what gives the button its LX and LY
    // edges.
    Draw();
    EXPECT_FALSE(B->bHasFocus);
    const double X = CentreX(*B), Y = CentreY(*B);
    // The first frame puts the pointer outside, so that the next one is a move onto the button and
    // raises "over".
    Frame(0.9, 0.9, false);
    Frame(X, Y, false);
    Frame(X, Y, true);
    EXPECT_TRUE(B->bClicked);
    EXPECT_TRUE(B->bHasFocus); // a left press focuses: keys reach the button from now on
    Frame(X, Y, false);
    EXPECT_FALSE(B->bClicked);
    Frame(0.9, 0.9, false);
    // The five frames are outside, on, pressed, released and outside; each change gives exactly
    // one event, and the first frame gives none.
    EXPECT_EQ(Take(), (std::vector<std::string>{"over", "click", "release", "out"}));
    const auto Lines = LogLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "GLButton::EventMouseClick(), ChildWindowID = 1"), Lines.end());
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "GLButton::EventMouseOut(), ChildWindowID = 1"), Lines.end());

    // Leaving while pressed clears the pressed state.
    Frame(X, Y, false);
    Frame(X, Y, true);
    // The mouse button is still held here, so the pressed state is cleared by leaving and not by a
    // release.
    Frame(0.9, 0.9, true);
    EXPECT_FALSE(B->bClicked);
}

TEST_F(button, DoubleAndRightClicks)
{
    GLButton* B = MakeButton();
    Draw();
    // The test sets the clock itself: the two clicks lie 0.2 s apart without any waiting.
    Now = 10.0;
    B->EventMouseClick(0, 0, 0);
    B->EventMouseRelease(0, 0, 0);
    Now = 10.2;
    B->EventMouseClick(0, 0, 0);
    // The double click is reported before the second press's own "click", so a handler for both
    // signals sees "double" first.
    EXPECT_EQ(Take(), (std::vector<std::string>{"click", "release", "double", "click"}));

    // 9.8 s after the last press, so the right clicks that follow cannot pair with it. The
    // "release" that opens the next list belongs to the left press still held from 10.2.
    Now = 20.0;
    B->EventMouseRelease(0, 0, 0);
    B->EventMouseClick(2, 0, 0);
    B->EventMouseRelease(2, 0, 0);
    Now = 20.1;
    B->EventMouseClick(2, 0, 0);
    // Releasing the right button emits nothing, and two quick right clicks raise the same
    // double-click signal as two left ones.
    EXPECT_EQ(Take(), (std::vector<std::string>{"release", "right", "double", "right"}));
    EXPECT_FALSE(B->bClicked); // the right button never presses
    Now = 30.0;
    // Button 1 is neither the left (0) nor the right (2) and raises no signal.
    B->EventMouseClick(1, 0, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(button, KeyboardActivation)
{
    GLButton* B = MakeButton();
    struct Case
    {
        const char* Name;
        int Key;
        bool Shift, Control, Alt, Focus, Visible, Active, Taken;
    };
    // Shift does not matter, while Control or Alt leaves the key to others. Each refused row
    // differs from an accepted one in a single condition, so a failure names the check that broke.
    const Case Cases[] = {
        {"Return", keys::SDLK_RETURN, false, false, false, true, true, true, true},
        {"Shift+Return", keys::SDLK_RETURN, true, false, false, true, true, true, true},
        {"Space", keys::SDLK_SPACE, false, false, false, true, true, true, true},
        {"keypad Enter", keys::SDLK_KP_ENTER, false, false, false, true, true, true, true},
        {"Control+Return", keys::SDLK_RETURN, false, true, false, true, true, true, false},
        {"Alt+Space", keys::SDLK_SPACE, false, false, true, true, true, true, false},
        {"unfocused", keys::SDLK_RETURN, false, false, false, false, true, true, false},
        {"hidden", keys::SDLK_RETURN, false, false, false, true, false, true, false},
        {"inactive", keys::SDLK_RETURN, false, false, false, true, true, false, false},
        {"A", keys::SDLK_A, false, false, false, true, true, true, false},
    };
    for (const Case& C : Cases) {
        // Every flag a row depends on is set again, so no row inherits from the one before.
        B->bHasFocus = C.Focus;
        B->bVisible = C.Visible;
        B->bActive = C.Active;
        B->bClicked = false;
        EXPECT_EQ(B->HandleGlobalKey(C.Key, C.Shift, C.Control, C.Alt), C.Taken) << C.Name;
        // An accepted key acts as a whole press: click and release both come from this one call
        // and the button ends unpressed. A refused key must stay silent.
        const std::vector<std::string> Want =
            C.Taken ? std::vector<std::string>{"click", "release"} : std::vector<std::string>{};
        EXPECT_EQ(Take(), Want) << C.Name;
        EXPECT_FALSE(B->bClicked) << C.Name;
    }
}

// ---- Drawing -------------------------------------------------------------------------------

// On the 1000 x 500 screen: 200 x 100 pixels.
constexpr double kL = -0.2, kT = 0.2, kR = 0.2, kB = -0.2;

// Compares only the leading arguments, so a recorded call may carry more than Want lists. The
// tolerance allows for arguments stored as float.
void ExpectArgs(const RendCall& Call, const std::vector<float>& Want, const char* What)
{
    ASSERT_GE(Call.Args.size(), Want.size()) << What;
    for (size_t i = 0; i < Want.size(); ++i)
        EXPECT_NEAR(Call.Args[i], Want[i], 1e-5) << What << " argument " << i;
}

TEST_F(button, ImageFitRanges)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    struct Case
    {
        const char* Name;
        GLButton::ImageFitMode Fit;
        int ImageW, ImageH;
        std::vector<float> Quad; // x1, y1, x2, y2, u1, v1, u2, v2
    };
    // The area is 200 x 100 px and a 400 x 100 image has aspect 4. Contain keeps the width and
    // draws 50 px high, which is 0.2 NDC or -0.1 to 0.1. Cover fills the area and shows 2 / 4 of
    // the image's width, u from 0.25 to 0.75. For the square image the same sums apply to the
    // other axis.
    const Case Cases[] = {
        {"stretch", GLButton::ImageFitStretch, 400, 100, {-0.2f, 0.2f, 0.2f, -0.2f, 0, 0, 1, 1}},
        // Area aspect 2: a wider image keeps the width, a square one the height.
        {"contain wide", GLButton::ImageFitContain, 400, 100, {-0.2f, 0.1f, 0.2f, -0.1f, 0, 0, 1, 1}},
        {"contain square", GLButton::ImageFitContain, 100, 100, {-0.1f, 0.2f, 0.1f, -0.2f, 0, 0, 1, 1}},
        {"cover wide", GLButton::ImageFitCover, 400, 100, {-0.2f, 0.2f, 0.2f, -0.2f, 0.25f, 0, 0.75f, 1}},
        {"cover square", GLButton::ImageFitCover, 100, 100, {-0.2f, 0.2f, 0.2f, -0.2f, 0, 0.25f, 1, 0.75f}},
    };
    for (const Case& C : Cases) {
        // The fit is worked out from the width and height passed here; no texture 77 is created,
        // and the recording renderer only notes the number.
        B->SetSharedImageTexture(77, C.ImageW, C.ImageH, "shared");
        B->SetImageFitMode(C.Fit);
        DrawAt(*B, kL, kT, kR, kB);
        // Each DrawAt starts a new recording, which is why one quad is expected on every pass.
        const auto Quads = Rend.CallsNamed("drawTexturedQuad");
        ASSERT_EQ(Quads.size(), 1u) << C.Name;
        EXPECT_EQ(Quads[0].Texture, 77u);
        EXPECT_TRUE(widgets_test::SameColour(Quads[0].Color, GLColor(1, 1, 1, 1)));
        ExpectArgs(Quads[0], C.Quad, C.Name);
    }
}

TEST_F(button, LeftPlacedImageIsASquare)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    // The 3:1 image still fills a square with its full texture range: left placement does not keep
    // the aspect ratio.
    B->SetSharedImageTexture(77, 30, 10, "shared");
    B->SetImagePlacement(GLButton::ImagePlacementLeft);
    B->ImagePaddingPx = 4.0;
    // The last two arguments shift the drawing, here by 0.1 to the right. On this screen 4 px are
    // 4 * 2 / 1000 = 0.008 across and 4 * 2 / 500 = 0.016 down; 92 px across are 0.184.
    DrawAt(*B, kL, kT, kR, kB, 0.1, 0.0);
    const auto Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), 1u);
    // 100 px high less twice the padding: a 92 px square, 4 px in from the left, top and bottom.
    ExpectArgs(Quads[0], {float(kL + 0.1 + 0.008), float(kT - 0.016), float(kL + 0.1 + 0.008 + 0.184),
                          float(kB + 0.016), 0, 0, 1, 1},
               "left square");
}

// The number of draw calls expected for a style, split by primitive and by highlight or shadow
// colour.
struct BevelCase
{
    int Style;
    size_t LightRects, DarkRects, LightLines, DarkLines, LightTris, DarkTris;
};

TEST_F(button, BevelPartsBySizeAndStyle)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    // Background, outline and caption are switched off, so every rectangle, line or triangle
    // recorded below belongs to the bevel.
    B->bUseBevel = true;
    B->bDrawButtonBackground = false;
    B->BorderWidth = 0.0;
    B->BevelLineWidth = 3.0;
    B->sText.clear();
    // Two colours used by nothing else here, so calls can be sorted into light and dark by colour
    // alone.
    const GLColor Light(0.9f, 0.8f, 0.7f, 1.0f), Dark(0.1f, 0.2f, 0.3f, 1.0f);
    *B->pBevelHighlightColor = Light;
    *B->pBevelShadowColor = Dark;
    const auto Count = [&](const char* Name, const GLColor& C) { return CallsIn(Name, C).size(); };

    // 43 px high: only the four edges, at most 2 px thick, whatever the style.
    for (int Style : {0, 1, 2, 3, 4, 5, 9}) {
        B->ButtonBevelStyle = GLButton::BevelStyle(Style);
        DrawAt(*B, -0.5, 0.5, 0.5, 0.5 - 43 * 2.0 / 500);
        EXPECT_EQ(Count("drawRect", Light) + Count("drawRect", Dark), 4u) << Style;
        EXPECT_EQ(Rend.Count("drawLine") + Rend.Count("drawTriangles"), 0u) << Style;
        const auto Rects = Rend.CallsNamed("drawRect");
        ASSERT_FALSE(Rects.empty());
        // The top edge: 2 px = 0.008 NDC, 2 px (inset) below the top.
        EXPECT_NEAR(Rects[0].Args[1], 0.5 - 0.008, 1e-5) << Style;
        // 2 px although BevelLineWidth asks for 3: below 44 px of height the thickness is limited.
        EXPECT_NEAR(Rects[0].Args[1] - Rects[0].Args[3], 0.008, 1e-5) << Style;
    }

    // 44 px: 3-px edges and the style's extra parts.
    const BevelCase Cases[] = {
        {0, 2, 2, 0, 0, 0, 0}, {1, 2, 2, 4, 0, 0, 0}, {2, 2, 3, 4, 0, 0, 0}, {3, 2, 2, 0, 0, 1, 1},
        {4, 2, 2, 4, 4, 0, 0}, {5, 2, 2, 0, 0, 0, 0}, {9, 2, 2, 0, 0, 0, 0},
    };
    // One pixel more than in the loop above, which is enough to bring in the style's own parts.
    // Styles 0, 5 and 9 still draw only the four edges.
    for (const BevelCase& C : Cases) {
        B->ButtonBevelStyle = GLButton::BevelStyle(C.Style);
        DrawAt(*B, -0.5, 0.5, 0.5, 0.5 - 44 * 2.0 / 500);
        EXPECT_EQ(Count("drawRect", Light), C.LightRects) << C.Style;
        EXPECT_EQ(Count("drawRect", Dark), C.DarkRects) << C.Style;
        EXPECT_EQ(Count("drawLine", Light), C.LightLines) << C.Style;
        EXPECT_EQ(Count("drawLine", Dark), C.DarkLines) << C.Style;
        EXPECT_EQ(Count("drawTriangles", Light), C.LightTris) << C.Style;
        EXPECT_EQ(Count("drawTriangles", Dark), C.DarkTris) << C.Style;
        // The checks rely on the drawing order: the first rectangle is the top edge, the second a
        // vertical one. 3 px are 0.012 NDC in height but 0.006 in width, as the screen is twice as
        // wide as high.
        const auto Rects = Rend.CallsNamed("drawRect");
        EXPECT_NEAR(Rects[0].Args[1] - Rects[0].Args[3], 0.012, 1e-5) << C.Style; // 3 px
        EXPECT_NEAR(Rects[1].Args[2] - Rects[1].Args[0], 0.006, 1e-5) << C.Style;
        // Inset swaps the edge colours.
        EXPECT_TRUE(widgets_test::SameColour(Rects[0].Color, C.Style == 1 ? Dark : Light)) << C.Style;
        // The fifth argument of a line is its width; these extra lines are thinner than the 3 px
        // edges.
        for (const RendCall& Line : Rend.CallsNamed("drawLine"))
            EXPECT_FLOAT_EQ(Line.Args[4], 1.95f) << C.Style;
    }
}

TEST_F(button, OutlineBodyAndStateColours)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    B->sText.clear();
    B->BorderWidth = 0.0;
    DrawAt(*B, kL, kT, kR, kB);
    EXPECT_EQ(Rend.Count("drawLine"), 0u);
    B->BorderWidth = 5.0;
    DrawAt(*B, kL, kT, kR, kB);
    // The outline runs clockwise from the top left, so the fourth line goes up the left side and
    // closes the shape.
    const auto Lines = CallsIn("drawLine", *B->pBorderColor);
    ASSERT_EQ(Lines.size(), 4u);
    ExpectArgs(Lines[0], {float(kL), float(kT), float(kR), float(kT), 5.0f}, "top");
    ExpectArgs(Lines[3], {float(kL), float(kB), float(kL), float(kT), 5.0f}, "left");
    EXPECT_EQ(Rend.Count("DefineStencil"), 1u);

    // Pressed wins over hovered for body and outline.
    B->bClicked = true;
    // Both flags are set together, since the order of precedence shows only when they compete.
    B->bHasMouseOver = true;
    DrawAt(*B, kL, kT, kR, kB);
    EXPECT_EQ(CallsIn("drawRect", *B->pButtonColorClicked).size(), 1u);
    EXPECT_EQ(CallsIn("drawLine", *B->pBorderColorClicked).size(), 4u);
    // Hovered: the body brightened by 0.08.
    B->bClicked = false;
    DrawAt(*B, kL, kT, kR, kB);
    const auto Body = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Body.size(), 1u);
    EXPECT_NEAR(Body[0].Color.R, B->pButtonColor->R + 0.08f, 1e-6);
    // Hovering alone gives the outline the "focussed" colour; the button is not given the focus
    // here.
    EXPECT_EQ(CallsIn("drawLine", *B->pBorderColorFocussed).size(), 4u);

    // No background: no body, the outline is still drawn.
    B->bHasMouseOver = false;
    B->bDrawButtonBackground = false;
    DrawAt(*B, kL, kT, kR, kB);
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_EQ(Rend.Count("drawLine"), 4u);

    // An inactive button looks exactly like an active one.
    B->bDrawButtonBackground = true;
    B->sText = "Same";
    DrawAt(*B, kL, kT, kR, kB);
    // A copy, needed because the next DrawAt replaces the recording.
    const auto Active = Rend.Calls();
    B->bActive = false;
    DrawAt(*B, kL, kT, kR, kB);
    const auto Inactive = Rend.Calls();
    ASSERT_EQ(Active.size(), Inactive.size());
    for (size_t i = 0; i < Active.size(); ++i) {
        EXPECT_EQ(Active[i].Name, Inactive[i].Name);
        EXPECT_EQ(Active[i].Args, Inactive[i].Args);
        EXPECT_TRUE(widgets_test::SameColour(Active[i].Color, Inactive[i].Color));
    }

    // Hidden: nothing at all.
    B->bVisible = false;
    DrawAt(*B, kL, kT, kR, kB);
    // These two come from the frame around the drawing, so the button itself added nothing.
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
}

// The vertical middle of the line's first glyph. The line must have at least one quad, which the
// caller checks beforehand.
double LineMidY(const RendCall& Call)
{
    return 0.5 * (Call.Quads.front().Y1 + Call.Quads.front().Y2);
}

TEST_F(button, TextLinesBlockAndAlignment)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    *B->pTextColor = GLColor(0.2f, 0.9f, 0.4f, 1.0f);
    B->sText = "one\ntwo\nthree\nfour\nfive";
    // Only the first two of the five lines may be drawn; "one" and "two" have three glyphs each,
    // which the quad counts confirm.
    B->MaxVisibleLines = 2;
    DrawAt(*B, kL, kT, kR, kB, 0.0, 0.05);
    auto Lines = TextCalls(*B->pTextColor);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].Quads.size(), 3u);
    EXPECT_EQ(Lines[1].Quads.size(), 3u);
    // Centred as a two-line block around the shifted middle.
    EXPECT_NEAR(0.5 * (LineMidY(Lines[0]) + LineMidY(Lines[1])), 0.05, 0.004);
    // Y grows upwards, so the first line has the larger value.
    EXPECT_GT(LineMidY(Lines[0]), LineMidY(Lines[1]));
    // Centred horizontally: the line's quads straddle the middle evenly.
    EXPECT_NEAR(0.5 * (Lines[0].Quads.front().X1 + Lines[0].Quads.back().X2), 0.0, 0.004);

    // 17 bytes: drawn left-aligned at the padded left edge, though centring was asked.
    B->MaxVisibleLines = 0;
    B->sText = "abcdefghijklmnopq";
    DrawAt(*B, kL, kT, kR, kB, 0.1, 0.0);
    Lines = TextCalls(*B->pTextColor);
    ASSERT_EQ(Lines.size(), 1u);
    // 8.0 / 1000 NDC is 4 px on this screen, the gap between the button's left edge and the text.
    EXPECT_NEAR(Lines[0].Quads.front().X1, kL + 0.1 + 8.0 / 1000, 0.0025);
    // 16 bytes stay centred.
    B->sText = "abcdefghijklmnop";
    DrawAt(*B, kL, kT, kR, kB, 0.1, 0.0);
    Lines = TextCalls(*B->pTextColor);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_NEAR(0.5 * (Lines[0].Quads.front().X1 + Lines[0].Quads.back().X2), 0.1, 0.004);
    // Widths are estimated in bytes: six CJK characters are 18 bytes, so left-aligned too.
    // Drawn where a left-aligned button draws it, at the padded edge (the glyph's own
    // bearing within its cell aside).
    B->sText = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    // The smallest left edge over all glyphs. It starts from 1.0, the right edge of the screen, so
    // a drawing without text cannot pass the checks below.
    const auto LeftmostDrawn = [&] {
        DrawAt(*B, kL, kT, kR, kB);
        double Leftmost = 1.0;
        for (const RendCall& Call : TextCalls(*B->pTextColor))
            for (const RendTexturedQuad& Q : Call.Quads)
                Leftmost = std::min<double>(Leftmost, Q.X1);
        return Leftmost;
    };
    // The left-aligned position is measured first as the reference; the centred setting must then
    // land on the same spot.
    B->Alignment = GLButton::TextAlignLeft;
    const double LeftAligned = LeftmostDrawn();
    B->Alignment = GLButton::TextAlignCenter;
    const double Leftmost = LeftmostDrawn();
    EXPECT_NEAR(Leftmost, LeftAligned, 1e-4);
    EXPECT_NEAR(Leftmost, kL + 8.0 / 1000, 0.012);
    // Text drawing leaves the scissor test as it found it.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

    // Not valid UTF-8, wrapped: drawn without harm.
    B->bWrapText = true;
    // The literal has 15 bytes, so the length 16 takes in its closing zero and the label also
    // holds a NUL. 0xFF and 0xFE never occur in UTF-8, and 0xC3, 0xE2 0x82 and 0xF0 0x9F begin
    // sequences that are not completed.
    B->sText = std::string("\xFF\xFE ab \xC3 cd\xE2\x82 \xF0\x9F", 16) + " long words here";
    DrawAt(*B, kL, kT, kR, kB);
    EXPECT_FALSE(TextCalls(*B->pTextColor).empty());
}

TEST_F(button, ALabelTooWideAtTheSmallestSizeEndsInDotsInsideTheButton)
{
    std::vector<int> Sizes;
    // The observer notes the pixel height of each text run. It is given the address of the local
    // Sizes, so it has to be removed before this test ends.
    TTF::SetDrawObserver([](void* User, const TTF::DrawnRun& Run) {
        static_cast<std::vector<int>*>(User)->push_back(Run.PixelHeight);
    }, &Sizes);
    // A narrow button: even at the theme's smallest text size the path does not fit. It
    // shrinks no further than that size, the theme's own, and is cut there.
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    *B->pTextColor = GLColor(0.2f, 0.9f, 0.4f, 1.0f);
    B->sText = "/media/usb/a-rather-long-mount-point/build-output";
    // 0.12 NDC is 60 px.
    const double Right = kL + 0.12;
    for (const int Smaller : {14, 10}) {
        // Run with two theme sizes to show that the lower limit follows the theme and is not a
        // fixed number.
        Rend.FontSmallerPx = Smaller;
        Sizes.clear();
        DrawAt(*B, kL, kT, Right, kB);
        const auto Lines = TextCalls(*B->pTextColor);
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_LT(Lines[0].Quads.size(), B->sText.size()) << "cut";
        EXPECT_LE(Lines[0].Quads.back().X2, Right + 1e-4) << "inside the button";
        EXPECT_GE(Lines[0].Quads.front().X1, kL - 1e-4);
        // Compared with a list of one: the text is drawn in a single run at the final size, with
        // no trial runs before it.
        EXPECT_EQ(Sizes, std::vector<int>{GLTheme::ScaleTextPx(Smaller, 8, 256)});
    }
    Rend.FontSmallerPx = 14;
    // A caption that fits keeps the size its height gives it (a 100 px tall button).
    B->sText = "OK";
    Sizes.clear();
    DrawAt(*B, kL, kT, kR, kB);
    // A short caption takes its size from the button's height, 56 here before scaling, and not
    // from the theme's smaller size.
    EXPECT_EQ(Sizes, std::vector<int>{GLTheme::ScaleTextPx(56, 8, 256)});
    // Removed here because Sizes is about to go out of scope.
    TTF::SetDrawObserver(nullptr, nullptr);
}

// MinCaptionWidthPx: a button that wide shows its caption whole at the theme's smallest text,
// one a cell narrower elides it; a caption of several lines is as wide as its longest.
TEST_F(button, MinCaptionWidthShowsTheCaptionWhole)
{
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    *B->pTextColor = GLColor(0.2f, 0.9f, 0.4f, 1.0f);
    B->sText = "Add Current";
    const int Cell = Text->GetCellWidth(GLButton::SmallestCaptionPx());
    const double Need = B->MinCaptionWidthPx();
    // "Add Current" is 11 characters with the space, so 11 cells plus the padding, with up to 2 px
    // on top.
    EXPECT_GE(Need, 11.0 * Cell + B->TextPaddingPx);
    EXPECT_LE(Need, 11.0 * Cell + B->TextPaddingPx + 2.0);
    // Draws the button at a given pixel width (1 px is 2 / 1000 NDC) and counts the glyph quads
    // over all lines. The space counts as a quad as well.
    const auto Glyphs = [&](double WidthPx) {
        DrawAt(*B, kL, kT, kL + WidthPx * 2.0 / 1000, kB);
        std::size_t Count = 0;
        for (const RendCall& Line : TextCalls(*B->pTextColor))
            Count += Line.Quads.size();
        return Count;
    };
    EXPECT_EQ(Glyphs(Need), 11u) << "whole";
    // One cell less leaves room for 10: seven letters and the three dots.
    EXPECT_EQ(Glyphs(Need - Cell), 10u) << "7 + \"...\"";
    B->sText = "Add\nCurrent";
    // The longest line is now "Current" with 7 characters, 11 - 7 = 4 cells less; the padding and
    // the extra pixels are unchanged.
    EXPECT_NEAR(B->MinCaptionWidthPx(), Need - 4.0 * Cell, 1e-9);
}

TEST_F(button, SetImageFromFiles)
{
    tarvik_test::TempDir Dir("tarvik-button");
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // its path is returned.
    const auto Write = [&](const std::string& Name, const std::string& Bytes) {
        std::ofstream(Dir / Name, std::ios::binary) << Bytes;
        return Dir / Name;
    };
    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    // Width and height differ, so swapping them would be noticed.
    const std::string Png = Write("red.png", tarvik_test::SolidPNG(6, 3, 255, 0, 0));
    ASSERT_TRUE(B->SetImage(Png));
    EXPECT_TRUE(B->bUseImage && B->bImageLoaded && B->bOwnsImageTexture);
    EXPECT_EQ(glIsTexture(B->ImageTexID), GL_TRUE);
    EXPECT_EQ(B->ImageWidth, 6);
    EXPECT_EQ(B->ImageHeight, 3);
    EXPECT_EQ(B->sImagePath, Png);
    // Kept because the failed loads below reset ImageTexID to 0, and the old name is needed to see
    // that its texture was deleted.
    const GLuint Owned = B->ImageTexID;

    // Missing, corrupt and over-large files: the error line, false, and the text drawn.
    std::string Header = tarvik_test::PngHeader(20000, 20000);
    // Only a header and the end chunk, so the file is tiny while it claims 20000 x 20000 pixels,
    // 1.6 GB at four bytes each.
    tarvik_test::PutPngChunk(Header, "IEND", "");
    const std::string Bad[] = {Dir / "missing.png", Write("corrupt.png", "not an image at all"),
                               Write("huge.png", Header)};
    for (const std::string& Path : Bad) {
        EXPECT_FALSE(B->SetImage(Path)) << Path;
        EXPECT_FALSE(B->bUseImage || B->bImageLoaded) << Path;
        EXPECT_EQ(B->ImageTexID, 0u);
        const auto Lines = LogLines();
        ASSERT_FALSE(Lines.empty());
        // The reason in brackets is not fixed, so only the text before it and the closing bracket
        // are compared.
        const std::string Prefix = "<Error> GLButton::SetImage() - Could not load image '" + Path + "' (";
        EXPECT_EQ(Lines.back().rfind(Prefix, 0), 0u) << Lines.back();
        EXPECT_EQ(Lines.back().back(), ')');
        B->sText = "Fallback";
        DrawAt(*B, kL, kT, kR, kB);
        // With no usable image the button falls back to its caption.
        EXPECT_EQ(Rend.Count("drawTexturedQuad"), 0u);
        EXPECT_FALSE(TextCalls(*B->pTextColor).empty()) << Path;
    }
    // The first image's texture went with it.
    EXPECT_EQ(glIsTexture(Owned), GL_FALSE);
    EXPECT_FALSE(B->SetImage(""));

    // Set before Init: loaded by Init.
    GLButton Early(3);
    // This button is not added to the host, so the test calls Init and Destroy on it directly;
    // Destroy also deletes the texture that Init loaded.
    Early.sImagePath = Png;
    Early.Init();
    EXPECT_TRUE(Early.bImageLoaded);
    const GLuint EarlyTexture = Early.ImageTexID;
    Early.Destroy();
    EXPECT_EQ(glIsTexture(EarlyTexture), GL_FALSE);
}

TEST_F(button, SharedTextureIsNeverDeleted)
{
    GLuint Shared = 0;
    glGenTextures(1, &Shared);
    // glGenTextures only reserves a name; it becomes a texture for glIsTexture when it is first
    // bound.
    glBindTexture(GL_TEXTURE_2D, Shared);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(glIsTexture(Shared), GL_TRUE);

    GLButton* B = Add<GLButton>(1, 0, 0, 1, 1);
    // A zero width is refused: no image is used, and the button does not count as the texture's
    // owner either.
    B->SetSharedImageTexture(Shared, 0, 10, "zero width");
    EXPECT_FALSE(B->bUseImage);
    EXPECT_FALSE(B->bOwnsImageTexture);
    B->SetSharedImageTexture(Shared, 10, 10, "shared");
    EXPECT_TRUE(B->bUseImage && B->bImageLoaded);
    B->ClearImage();
    EXPECT_EQ(glIsTexture(Shared), GL_TRUE);
    // Clearing returns the flag to owning, so that an image the button later loads itself will be
    // deleted with it.
    EXPECT_TRUE(B->bOwnsImageTexture);
    B->SetSharedImageTexture(Shared, 10, 10, "shared");
    // The second way to let go of a shared texture, after ClearImage; destroying the host with the
    // texture still set is the third. None may delete it.
    B->SetImage("");
    B->SetSharedImageTexture(Shared, 10, 10, "shared");
    Host->Destroy();
    EXPECT_EQ(glIsTexture(Shared), GL_TRUE);
    // The test created the texture, so the test deletes it.
    glDeleteTextures(1, &Shared);
}

TEST_F(button, PlacedInTheHostWindow)
{
    Host->BorderWidth = 20.0;
    Host->bHasTitleBar = false;
    GLButton* B = Add<GLButton>(1, 0.25, 0.5, 0.75, 1.0);
    // Render and not DrawAt, because here the host window decides where the button goes.
    B->Render(0.0, 0.0);
    // hx = 10 / 1000 and hy = 10 / 500, whatever the window's content inset says.
    const double HX = 0.01, HY = 0.02;
    // The inset enters each edge differently. LX1 and LY1 take it whole, while LX2 and LY2 have it
    // inside the scaled extent: at 0.75 the right edge moves by 0.75 * 0.01 = 0.0075 only.
    EXPECT_NEAR(B->LX1, Host->X1 + HX + (Host->X2 - Host->X1) * 0.25, 1e-9);
    EXPECT_NEAR(B->LX2, Host->X1 + (Host->X2 - HX - Host->X1) * 0.75, 1e-9);
    EXPECT_NEAR(B->LY1, Host->Y1 + (Host->Y2 - Host->Y1) * 0.5 - HY, 1e-9);
    EXPECT_NEAR(B->LY2, Host->Y1 + (Host->Y2 - Host->Y1 + HY) * 1.0, 1e-9);
}

} // namespace
