// GLTheme's style functions on the widget shells: fields written, colour objects kept,
// alphas kept where the style says so, null widgets ignored.
#include <vector>

#include <gtest/gtest.h>

#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glpanel.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

// Init creates the colours the style functions write into; Destroy releases them.
template <typename T>
struct Initialised
{
    // Declared as a local, so Destroy also runs when a failed ASSERT makes the test return early.
    T W{7};
    Initialised() { W.Init(); }
    ~Initialised() { W.Destroy(); }
};

// ASSERT_NE returns from this helper only: a null colour is reported without being dereferenced,
// and the calling test goes on with its next check. Failures carry this helper's line numbers, so
// loops that call it need a trace to tell their passes apart.
void ExpectColour(const GLColor* C, float R, float G, float B, float A)
{
    ASSERT_NE(C, nullptr);
    EXPECT_FLOAT_EQ(C->R, R);
    EXPECT_FLOAT_EQ(C->G, G);
    EXPECT_FLOAT_EQ(C->B, B);
    EXPECT_FLOAT_EQ(C->Alpha, A);
}

// The actual colour comes as a pointer and the wanted one as a reference, so a widget field that
// is null ends up in the null check above.
void ExpectColour(const GLColor* C, const GLColor& Want) { ExpectColour(C, Want.R, Want.G, Want.B, Want.Alpha); }

// Both rows with Header set expect identical results, which is how the precedence over Status is
// proved.
TEST(styles, LabelVariantsHeaderWinsOverStatus)
{
    struct Case { bool Header, Status; int Font; GLLabel::TextAlign Align; double Padding; GLColor Back; bool OverlayBorder; };
    const Case Cases[] = {
        {true, true, 18, GLLabel::AlignCenter, 8.0, {0.08f, 0.12f, 0.19f, 0.94f}, true},
        {true, false, 18, GLLabel::AlignCenter, 8.0, {0.08f, 0.12f, 0.19f, 0.94f}, true},
        {false, true, 14, GLLabel::AlignLeft, 10.0, {0.08f, 0.11f, 0.17f, 0.92f}, false},
        {false, false, 12, GLLabel::AlignLeft, 10.0, {0.09f, 0.12f, 0.18f, 0.92f}, false},
    };
    for (const Case& C : Cases)
    {
        // Message prints a bool as a word, so the header-only case is traced as "truefalse".
        SCOPED_TRACE(testing::Message() << C.Header << C.Status);
        // A new label for each case, so no value set by an earlier case can satisfy a later one.
        Initialised<GLLabel> L;
        // Taken after Init has made the colour and before the style runs; the pointer comparison
        // below depends on that order.
        GLColor* const Back = L.W.pBackgroundColor;
        // The last argument shows up only in the plain case, which expects 12; the header and
        // status cases expect 18 and 14 despite it.
        GLThemeStyles::ApplyEditorLabelStyle(&L.W, C.Header, C.Status, 12);
        EXPECT_EQ(L.W.FontPx, C.Font);
        EXPECT_EQ(L.W.Alignment, C.Align);
        EXPECT_EQ(L.W.BorderWidth, 4.0);
        EXPECT_EQ(L.W.PaddingPx, C.Padding);
        EXPECT_TRUE(L.W.bHasBackground);
        EXPECT_TRUE(L.W.bHasBorder);
        EXPECT_EQ(L.W.pBackgroundColor, Back); // restyled in place
        ExpectColour(L.W.pBackgroundColor, C.Back);
        if (C.OverlayBorder)
            ExpectColour(L.W.pBorderColor, GLTheme::OverlayBorderColor());
        else
            ExpectColour(L.W.pBorderColor, 0.62f, 0.7f, 0.86f, 1.0f);
        ExpectColour(L.W.pTextColor, GLTheme::PrimaryTextColor());
    }
}

TEST(styles, BodyLabelTakesTheCallersFontSize)
{
    // 23 matches none of the sizes in the table above, so a fixed size in the style would fail
    // here.
    Initialised<GLLabel> L;
    GLThemeStyles::ApplyEditorLabelStyle(&L.W, false, false, 23);
    EXPECT_EQ(L.W.FontPx, 23);
}

TEST(styles, TextInputKeepsAlphaExceptSelection)
{
    Initialised<GLTextInput> In;
    // Same order as Alphas below: entry i gets alpha i, and the checks at the end rely on that
    // pairing. A new field needs an entry in both arrays and a higher loop bound.
    GLColor* const Fields[] = {In.W.pBackColor, In.W.pBorderColor, In.W.pBorderFocusColor, In.W.pTextColor,
                               In.W.pPlaceholderColor, In.W.pCaretColor, In.W.pSelectionColor};
    // All different, so an alpha that is overwritten or copied from another field shows up. For
    // example, the back colour must come out with new RGB but still 0.2.
    const float Alphas[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (size_t i = 0; i < 7; ++i)
        Fields[i]->Alpha = Alphas[i];
    GLThemeStyles::ApplyEditorTextInputStyle(&In.W);
    EXPECT_EQ(In.W.BorderWidth, 4.0);
    EXPECT_EQ(In.W.PaddingPx, 8.0);
    const GLColor& Text = GLTheme::PrimaryTextColor();
    ExpectColour(In.W.pBackColor, 0.1f, 0.14f, 0.21f, 0.2f);
    ExpectColour(In.W.pBorderColor, 0.62f, 0.7f, 0.86f, 0.3f);
    ExpectColour(In.W.pBorderFocusColor, 0.98f, 0.94f, 0.32f, 0.4f);
    // Only the RGB of the theme's text colour is expected; the alpha stays the 0.5 set above.
    ExpectColour(In.W.pTextColor, Text.R, Text.G, Text.B, 0.5f);
    ExpectColour(In.W.pPlaceholderColor, 0.6f, 0.66f, 0.78f, 0.6f);
    ExpectColour(In.W.pCaretColor, 1.0f, 0.9f, 0.28f, 0.7f);
    // The one alpha that must change: 0.8 went in, 0.45 comes out.
    ExpectColour(In.W.pSelectionColor, 0.24f, 0.48f, 0.84f, 0.45f);
}

TEST(styles, ButtonPaletteWithAndWithoutBorderAndText)
{
    // The two fills differ in every channel, so swapping them cannot pass.
    const GLColor Fill(0.1f, 0.2f, 0.3f, 0.4f), Pressed(0.5f, 0.6f, 0.7f, 0.8f);
    const GLColor Border(0.9f, 0.1f, 0.1f, 1.0f), Text(0.2f, 0.9f, 0.2f, 0.5f);
    struct Case { const GLColor* Border; const GLColor* Text; };
    // Null means "not given" and must fall back to the theme's colour. The four rows cover each
    // combination, so one fallback cannot hide behind the other.
    const Case Cases[] = {{nullptr, nullptr}, {&Border, nullptr}, {nullptr, &Text}, {&Border, &Text}};
    for (const Case& C : Cases)
    {
        Initialised<GLButton> B;
        // A copy, not the pointer: through the pointer the later check would compare the colour
        // with itself.
        const GLColor Untouched = *B.W.pButtonColorFocussed;
        GLThemeStyles::ApplyButtonPalette(&B.W, Fill, Pressed, C.Border, C.Text);
        EXPECT_EQ(B.W.BorderWidth, 4.0);
        ExpectColour(B.W.pButtonColor, Fill);
        ExpectColour(B.W.pButtonColorClicked, Pressed);
        ExpectColour(B.W.pBorderColor, C.Border ? *C.Border : GLTheme::OverlayBorderColor());
        ExpectColour(B.W.pTextColor, C.Text ? *C.Text : GLTheme::PrimaryTextColor());
        ExpectColour(B.W.pButtonColorFocussed, Untouched);
    }
}

TEST(styles, EditorButtonStyle)
{
    Initialised<GLButton> B;
    GLThemeStyles::ApplyEditorButtonStyle(&B.W);
    ExpectColour(B.W.pButtonColor, 0.15f, 0.23f, 0.36f, 1.0f);
    ExpectColour(B.W.pButtonColorClicked, 0.26f, 0.4f, 0.6f, 1.0f);
    // Border and text are the same fallbacks ApplyButtonPalette gives when both are null.
    ExpectColour(B.W.pBorderColor, GLTheme::OverlayBorderColor());
    ExpectColour(B.W.pTextColor, GLTheme::PrimaryTextColor());
}

TEST(styles, TogglePaletteWithAndWithoutBorder)
{
    const GLColor On(0.1f, 0.8f, 0.1f, 1.0f), Off(0.3f, 0.3f, 0.3f, 0.9f), Border(1.0f, 0.0f, 1.0f, 1.0f);
    // The cast gives both list entries one type; a bare nullptr beside &Border would not deduce.
    for (const GLColor* Given : {static_cast<const GLColor*>(nullptr), &Border})
    {
        Initialised<GLToggleButton> T;
        GLThemeStyles::ApplyTogglePalette(&T.W, On, Off, Given);
        EXPECT_EQ(T.W.BorderWidth, 4.0);
        ExpectColour(T.W.pButtonColorOn, On);
        ExpectColour(T.W.pButtonColorOff, Off);
        ExpectColour(T.W.pBorderColor, Given ? *Given : GLTheme::OverlayBorderColor());
    }
}

TEST(styles, PanelSurfacesRestyleInPlace)
{
    // Separate panels, so the editor style cannot pass on a border colour left by the overlay
    // style.
    Initialised<GLPanel> Overlay, Editor;
    GLColor* const Back = Overlay.W.pBackgroundColor;
    GLThemeStyles::ApplyOverlayPanelSurface(&Overlay.W);
    EXPECT_EQ(Overlay.W.pBackgroundColor, Back);
    ExpectColour(Overlay.W.pBackgroundColor, GLTheme::OverlaySurfaceColor());
    ExpectColour(Overlay.W.pBorderColor, GLTheme::OverlayBorderColor());
    GLThemeStyles::ApplyEditorPanelSurface(&Editor.W);
    ExpectColour(Editor.W.pBackgroundColor, 0.06f, 0.08f, 0.13f, 0.96f);
    ExpectColour(Editor.W.pBorderColor, GLTheme::OverlayBorderColor());
}

TEST(styles, NullWidgetsAreIgnored)
{
    // What the calls could wrongly touch: the shared colour roles, the scales and the
    // colours handed in.
    const auto Roles = [] {
        // The vector holds copies, so the snapshot taken before the calls cannot change along with
        // the theme.
        return std::vector<GLColor>{GLTheme::DefaultBorderColor(),   GLTheme::FocusBorderColor(),
                                    GLTheme::PrimaryTextColor(),     GLTheme::MutedTextColor(),
                                    GLTheme::OverlaySurfaceColor(),  GLTheme::OverlayBorderColor(),
                                    GLTheme::OverlayHoverColor(),    GLTheme::OverlayDisabledTextColor()};
    };
    const std::vector<GLColor> RolesBefore = Roles();
    const double UIScale = GLTheme::GetUIScale(), TextScale = GLTheme::GetTextScale();
    const GLColor C(0.25f, 0.5f, 0.75f, 1.0f);
    GLColor Border(0.1f, 0.2f, 0.3f, 0.4f);

    GLThemeStyles::ApplyOverlayPanelSurface(nullptr);
    GLThemeStyles::ApplyEditorPanelSurface(nullptr);
    GLThemeStyles::ApplyEditorLabelStyle(nullptr, true, false, 12);
    GLThemeStyles::ApplyEditorTextInputStyle(nullptr);
    GLThemeStyles::ApplyButtonPalette(nullptr, C, C, &Border, &Border);
    GLThemeStyles::ApplyEditorButtonStyle(nullptr);
    GLThemeStyles::ApplyTogglePalette(nullptr, C, C, &Border);
    GLTheme::ApplyBorderColor(nullptr, true);
    GLTheme::ApplyBorderColor(&Border, true);
    GLTheme::ApplyBorderColor(&Border, false);

    const std::vector<GLColor> RolesAfter = Roles();
    // Fatal on a mismatch, because the loop indexes both vectors by the first one's size.
    ASSERT_EQ(RolesAfter.size(), RolesBefore.size());
    for (std::size_t Index = 0; Index < RolesBefore.size(); ++Index) {
        // The index follows the list in Roles: 0 is DefaultBorderColor, 5 is OverlayBorderColor.
        SCOPED_TRACE(Index);
        ExpectColour(&RolesAfter[Index], RolesBefore[Index]);
    }
    EXPECT_EQ(GLTheme::GetUIScale(), UIScale);
    EXPECT_EQ(GLTheme::GetTextScale(), TextScale);
    ExpectColour(&C, 0.25f, 0.5f, 0.75f, 1.0f);
    // Also covers the two ApplyBorderColor calls that got a real pointer: the colour must keep all
    // four channels with either flag.
    ExpectColour(&Border, 0.1f, 0.2f, 0.3f, 0.4f);
}

} // namespace
