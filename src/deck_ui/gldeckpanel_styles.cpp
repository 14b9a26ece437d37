// The deck panel's style sheet: the twelve playlist button themes, the text colour presets and
// size, one dressing function per kind of widget, the re-dressing of the edit and radio
// buttons, and the favourite slots' captions and layout. Every function takes a null widget
// or a missing colour object and skips it; none creates or deletes a widget.
#include <algorithm>
#include <string>

#include "core/core.h"
#include "core/rend.h"
#include "deck/desktop_media_service.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/gldeckpanel.h"
#include "text/ttf.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glslider.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"

namespace {

// Holds no alpha; DeckSetThemeColour adds an alpha of 1 when it writes one of these to a widget.
struct DeckRgb
{
    float R, G, B;
};

// One row of the theme table: button idle and active faces, hover, pressed, the three
// borders, the bevel's highlight and shadow, and its style, inset and line width.
struct DeckButtonTheme
{
    // A string literal that PlaylistButtonThemeName hands out as it is, so the pointer stays valid
    // for the whole run and nobody frees it.
    const char* Name;
    DeckRgb Idle, Active, Hover, Pressed, Border, BorderHover, BorderPressed, Highlight, Shadow;
    // When false, ApplyPlaylistButtonThemeStyle stops before it reads Highlight, Shadow, Bevel,
    // InsetPx and LinePx, so the zeros in Classic's row never reach a widget.
    bool bBevel;
    GLButton::BevelStyle Bevel;
    double InsetPx, LinePx;
};

constexpr GLButton::BevelStyle kDeckRaised = GLButton::BevelStyleRaised;
constexpr GLButton::BevelStyle kDeckEdge = GLButton::BevelStyleEdgeOnly;

// Indexed by PlaylistButtonTheme; Classic has no bevel and writes no bevel colours.
const DeckButtonTheme kDeckButtonThemes[DIDuroPanel::PlaylistButtonThemeCount] = {
    {"Classic", {0.5f, 0.02f, 0.02f}, {0.8f, 0.1f, 0.1f}, {0.08f, 0.78f, 0.08f}, {1.0f, 0.18f, 0.18f},
     {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}, false, kDeckRaised, 2.0, 2.0},
    {"Bevel", {0.54f, 0.03f, 0.03f}, {0.8f, 0.1f, 0.1f}, {0.08f, 0.78f, 0.08f}, {1.0f, 0.18f, 0.18f},
     {1.0f, 0.78f, 0.18f}, {1.0f, 0.92f, 0.34f}, {1.0f, 0.84f, 0.2f}, {0.98f, 0.8f, 0.42f}, {0.12f, 0.02f, 0.02f}, true,
     kDeckRaised, 2.0, 3.0},
    {"Steel", {0.14f, 0.18f, 0.24f}, {0.22f, 0.28f, 0.38f}, {0.34f, 0.46f, 0.62f}, {0.76f, 0.84f, 0.92f},
     {0.84f, 0.76f, 0.26f}, {0.98f, 0.96f, 0.52f}, {0.96f, 0.88f, 0.44f}, {0.86f, 0.92f, 0.98f}, {0.05f, 0.06f, 0.09f},
     true, kDeckEdge, 2.0, 2.5},
    {"Neon", {0.03f, 0.04f, 0.05f}, {0.07f, 0.1f, 0.08f}, {0.1f, 0.7f, 0.28f}, {0.98f, 0.94f, 0.18f},
     {0.2f, 1.0f, 0.82f}, {0.98f, 1.0f, 0.34f}, {0.34f, 1.0f, 0.56f}, {0.18f, 1.0f, 0.72f}, {0.0f, 0.36f, 0.3f}, true,
     kDeckEdge, 1.5, 4.5},
    {"Ember", {0.58f, 0.12f, 0.05f}, {0.78f, 0.22f, 0.08f}, {0.98f, 0.54f, 0.12f}, {1.0f, 0.86f, 0.24f},
     {1.0f, 0.74f, 0.18f}, {1.0f, 0.9f, 0.42f}, {1.0f, 0.82f, 0.24f}, {1.0f, 0.82f, 0.4f}, {0.2f, 0.06f, 0.02f}, true,
     kDeckEdge, 2.0, 4.0},
    {"Rainbow Red", {0.62f, 0.03f, 0.03f}, {0.74f, 0.1f, 0.1f}, {0.96f, 0.22f, 0.18f}, {1.0f, 0.38f, 0.3f},
     {1.0f, 0.8f, 0.24f}, {1.0f, 0.88f, 0.34f}, {1.0f, 0.7f, 0.24f}, {1.0f, 0.78f, 0.5f}, {0.16f, 0.02f, 0.02f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Orange", {0.52f, 0.12f, 0.04f}, {0.74f, 0.3f, 0.06f}, {0.98f, 0.5f, 0.1f}, {1.0f, 0.72f, 0.18f},
     {1.0f, 0.76f, 0.24f}, {1.0f, 0.86f, 0.34f}, {1.0f, 0.66f, 0.18f}, {1.0f, 0.84f, 0.44f}, {0.2f, 0.08f, 0.02f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Yellow", {0.5f, 0.2f, 0.04f}, {0.72f, 0.54f, 0.06f}, {0.98f, 0.82f, 0.1f}, {1.0f, 0.94f, 0.26f},
     {1.0f, 0.9f, 0.26f}, {1.0f, 0.96f, 0.38f}, {1.0f, 0.82f, 0.22f}, {1.0f, 0.94f, 0.48f}, {0.18f, 0.12f, 0.02f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Green", {0.05f, 0.22f, 0.08f}, {0.1f, 0.62f, 0.16f}, {0.18f, 0.86f, 0.24f}, {0.28f, 1.0f, 0.34f},
     {0.82f, 1.0f, 0.36f}, {0.92f, 1.0f, 0.48f}, {0.7f, 0.98f, 0.28f}, {0.82f, 1.0f, 0.58f}, {0.02f, 0.24f, 0.04f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Cyan", {0.04f, 0.12f, 0.18f}, {0.06f, 0.4f, 0.5f}, {0.1f, 0.7f, 0.86f}, {0.18f, 0.9f, 1.0f},
     {0.2f, 1.0f, 0.92f}, {0.34f, 1.0f, 0.96f}, {0.16f, 0.82f, 0.88f}, {0.68f, 1.0f, 1.0f}, {0.02f, 0.14f, 0.18f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Blue", {0.04f, 0.08f, 0.18f}, {0.06f, 0.16f, 0.56f}, {0.2f, 0.38f, 0.96f}, {0.3f, 0.58f, 1.0f},
     {0.24f, 0.72f, 1.0f}, {0.34f, 0.84f, 1.0f}, {0.18f, 0.62f, 0.88f}, {0.74f, 0.9f, 1.0f}, {0.02f, 0.06f, 0.18f}, true,
     kDeckRaised, 2.0, 3.2},
    {"Rainbow Purple", {0.14f, 0.04f, 0.18f}, {0.24f, 0.08f, 0.56f}, {0.54f, 0.16f, 0.88f}, {0.76f, 0.28f, 1.0f},
     {0.82f, 0.5f, 1.0f}, {0.92f, 0.66f, 1.0f}, {0.72f, 0.38f, 0.92f}, {0.9f, 0.72f, 1.0f}, {0.08f, 0.02f, 0.18f}, true,
     kDeckRaised, 2.0, 3.2},
};

// Guards the table index. A number outside the table falls back to Classic rather than to the
// nearest end, so both -1 and PlaylistButtonThemeCount give Classic.
DIDuroPanel::PlaylistButtonTheme ClampPlaylistButtonTheme(int Theme)
{
    return Theme >= 0 && Theme < DIDuroPanel::PlaylistButtonThemeCount
               ? static_cast<DIDuroPanel::PlaylistButtonTheme>(Theme)
               : DIDuroPanel::PlaylistButtonThemeClassic;
}

// Accepts any number. Yellow is matched by equality before the range test, so its place in the
// enum does not matter; after that everything below White, negatives included, is green, and White
// and everything above it is the near-white.
GLColor PlaylistButtonTextColorForPreset(int Preset)
{
    if (Preset == DIDuroPanel::PlaylistButtonTextColorPresetYellow)
        return {1.0f, 1.0f, 0.0f, 1.0f};
    if (Preset < DIDuroPanel::PlaylistButtonTextColorPresetWhite)
        return {0.0f, 1.0f, 0.0f, 1.0f};
    return {0.96f, 0.98f, 1.0f, 1.0f};
}

// Overwrites the whole colour, alpha included, inside the object the widget already points to; the
// pointer itself is not changed.
void DeckSetRgba(GLColor* Colour, float R, float G, float B, float A)
{
    if (Colour)
        *Colour = GLColor(R, G, B, A);
}
// Leaves Alpha as it was. Use it where the base style's alpha should stay, or set the alpha
// separately as StylePanel does.
void DeckSetRgb(GLColor* Colour, float R, float G, float B)
{
    if (Colour)
        Colour->R = R, Colour->G = G, Colour->B = B;
}
void DeckSetThemeColour(GLColor* Colour, const DeckRgb& C)
{
    DeckSetRgba(Colour, C.R, C.G, C.B, 1.0f);
}
void DeckCopy(GLColor* Colour, const GLColor& Value)
{
    if (Colour)
        *Colour = Value;
}

// Writes the full look of a themed button, so whatever a caller wants different (font, padding,
// face colours) has to be set after this call or it is overwritten. bActive picks the resting face
// only; hover, pressed and border colours are the same for both states.
void ApplyPlaylistButtonThemeStyle(GLButton* Button, int Theme, bool bActive, const GLColor& TextColor)
{
    if (!Button)
        return;
    // The general editor style goes first because the lines below replace parts of it.
    GLThemeStyles::ApplyEditorButtonStyle(Button);
    Button->FontPx = 22;
    Button->bUseCustomHoverButtonColor = true;
    Button->BorderWidth = 3.0;
    Button->TextPaddingPx = 7.0;
    // Puts the bevel back to plain defaults before the theme is read. A button going from Neon to
    // Classic needs this: Classic returns early below, and without the reset it would keep Neon's
    // bevel with its line width of 4.5.
    Button->bUseBevel = false;
    Button->ButtonBevelStyle = GLButton::BevelStyleRaised;
    Button->BevelInsetPx = 2.0;
    Button->BevelLineWidth = 2.0;
    DeckCopy(Button->pTextColor, TextColor);
    // The clamp keeps the index inside the table even when Theme arrives as a raw int.
    const DeckButtonTheme& T = kDeckButtonThemes[ClampPlaylistButtonTheme(Theme)];
    DeckSetThemeColour(Button->pButtonColor, bActive ? T.Active : T.Idle);
    DeckSetThemeColour(Button->pButtonColorFocussed, T.Hover);
    DeckSetThemeColour(Button->pButtonColorClicked, T.Pressed);
    DeckSetThemeColour(Button->pBorderColor, T.Border);
    DeckSetThemeColour(Button->pBorderColorFocussed, T.BorderHover);
    DeckSetThemeColour(Button->pBorderColorClicked, T.BorderPressed);
    // The bevel colours keep their earlier values here, which does not show because bUseBevel is
    // already false.
    if (!T.bBevel)
        return;
    DeckSetThemeColour(Button->pBevelHighlightColor, T.Highlight);
    DeckSetThemeColour(Button->pBevelShadowColor, T.Shadow);
    Button->bUseBevel = true;
    Button->ButtonBevelStyle = T.Bevel;
    Button->BevelInsetPx = T.InsetPx;
    Button->BevelLineWidth = T.LinePx;
}

// The edit buttons of the lower transport row share their size and border.
void DeckStyleEditButton(GLButton* Button)
{
    // Must run after StyleRedButton, which sets the font to 22, the border to 3 and the padding to
    // 7. Button is not tested for null here; RefreshPlaylistButtonStyles has done that already.
    Button->FontPx = 28;
    Button->bScaleFontWithControl = true;
    Button->BorderWidth = 2.0;
    Button->TextPaddingPx = 5.0;
}

// An empty favourite slot's face, hover and pressed colours, brightened from the theme's.
void DeckBoostColour(GLColor* Colour, float Gain, float Lift)
{
    if (!Colour)
        return;
    // Lift brightens even a channel that is 0, which a gain alone would leave dark. Classic's idle
    // red with gain 2.8 and lift 0.04 gives 0.5 * 2.8 + 0.04 = 1.44, cut to 1.0, while its green
    // gives 0.02 * 2.8 + 0.04 = 0.096.
    for (float* C : {&Colour->R, &Colour->G, &Colour->B})
        *C = std::clamp(*C * Gain + Lift, 0.0f, 1.0f);
    Colour->Alpha = 1.0f;
}

// The row height and the gap feed every height in UpdateFavouriteLayout, so the rows and the space
// reserved for them change together.
constexpr double kFavouriteRowHeightPx = 44.0;
constexpr double kFavouriteRowGapPx = 2.0;

} // namespace

// ---------------------------------------------------------------------------------------------
// Themes, presets and the text size
// ---------------------------------------------------------------------------------------------

const char* DIDuroPanel::PlaylistButtonThemeName(PlaylistButtonTheme Theme)
{
    return kDeckButtonThemes[ClampPlaylistButtonTheme(Theme)].Name;
}

// Uses the same tests in the same order as PlaylistButtonTextColorForPreset; change both together,
// or a name will stop matching its colour.
const char* DIDuroPanel::PlaylistButtonTextColorPresetName(int Preset)
{
    if (Preset == PlaylistButtonTextColorPresetYellow)
        return "Yellow";
    return Preset < PlaylistButtonTextColorPresetWhite ? "Green" : "White";
}

// Colour of the text on buttons. It has its own preset index, apart from the one for lists and
// header labels.
GLColor DIDuroPanel::GetPlaylistButtonTextColor() const
{
    return PlaylistButtonTextColorForPreset(PlaylistButtonTextColorPresetIndex);
}

// Colour for the lists, the labels dressed by StyleLabel and the playlist display toggle.
GLColor DIDuroPanel::GetPlaylistNormalTextColor() const
{
    return PlaylistButtonTextColorForPreset(PlaylistNormalTextColorPresetIndex);
}

// Redresses the buttons even when the theme is unchanged; the comparison decides only whether the
// deck state is marked as changed. Pass bPersist as false to apply a theme without marking the
// state.
void DIDuroPanel::SetPlaylistButtonTheme(PlaylistButtonTheme Theme, bool bPersist)
{
    const PlaylistButtonTheme Clamped = ClampPlaylistButtonTheme(Theme);
    // Compared before the member is overwritten, and against the clamped value, so an out-of-range
    // theme given while Classic is set does not count as a change.
    const bool bChanged = Clamped != PlaylistTheme;
    // Stored before the refreshes, because StyleRedButton reads PlaylistTheme and would otherwise
    // dress the buttons in the old theme.
    PlaylistTheme = Clamped;
    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistButtonStyles();
    if (bChanged && bPersist)
        MarkDeckStateChanged();
}

void DIDuroPanel::SetPlaylistButtonTextColorPreset(int Preset, bool bPersist)
{
    (void)Preset; // the button text is always yellow
    // True only while the stored preset is something other than yellow, so repeated calls do not
    // mark the state again.
    const bool bChanged = PlaylistButtonTextColorPresetIndex != PlaylistButtonTextColorPresetYellow;
    PlaylistButtonTextColorPresetIndex = PlaylistButtonTextColorPresetYellow;
    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistButtonStyles();
    if (bChanged && bPersist)
        MarkDeckStateChanged();
}

void DIDuroPanel::SetPlaylistNormalTextColorPreset(int Preset, bool bPersist)
{
    // Unlike a theme number, an out-of-range preset goes to the nearest end: -5 becomes 0, and
    // anything above White becomes White.
    const int Clamped = std::clamp(Preset, 0, static_cast<int>(PlaylistButtonTextColorPresetWhite));
    const bool bChanged = Clamped != PlaylistNormalTextColorPresetIndex;
    // Must be stored before the styling calls below, which read it through
    // GetPlaylistNormalTextColor.
    PlaylistNormalTextColorPresetIndex = Clamped;
    StyleLabel(pPlaylistHeader, true);
    StyleLabel(pBrowserHeader, true);
    // StyleLabel has just set this header's font to 24, so its own alignment and size are put back
    // afterwards.
    if (pBrowserHeader) {
        pBrowserHeader->Alignment = GLLabel::AlignLeft;
        pBrowserHeader->FontPx = 0; // the folder line follows the row's height
    }
    if (pPlaylistDisplayToggle)
        DeckCopy(pPlaylistDisplayToggle->pTextColor, GetPlaylistNormalTextColor());
    // Both lists are dressed again in full, since their secondary text colour is derived from the
    // normal one.
    StyleList(pPlaylistList);
    StyleList(pBrowserList);
    if (bChanged && bPersist)
        MarkDeckStateChanged();
}

// Sets the text size of both lists. There is no test for a change, so with bPersist the state is
// marked even when the size stays the same.
void DIDuroPanel::SetTextSizePx(int TextPx, bool bPersist)
{
    const int Clamped = std::clamp(TextPx, 8, 220);
    PlaylistTextPx = Clamped;
    // Secondary text is 2 px smaller but never below 8: a size of 24 gives 22, and a size of 8
    // gives 8 rather than 6.
    PlaylistSecondaryTextPx = std::max(Clamped - 2, 8);
    StyleList(pPlaylistList);
    StyleList(pBrowserList);
    // Comes after StyleList because the row height is worked out there from the new text size, and
    // the view has to be clamped against the new rows.
    for (DIVazaduvudListView* List : {pPlaylistList, pBrowserList})
        if (List)
            List->ClampView();
    if (bPersist)
        MarkDeckStateChanged();
}

// ---------------------------------------------------------------------------------------------
// Dressing
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::StylePanel(GLPanel* Panel, bool bStrong) const
{
    if (!Panel)
        return;
    Panel->bHasBackground = true;
    Panel->bHasBorder = true;
    Panel->BorderWidth = 3.0;
    Panel->PaddingPx = 0.0;
    // The strong variant is the darker one. Only the background depends on bStrong; the border is
    // the same for both.
    if (bStrong)
        DeckSetRgb(Panel->pBackgroundColor, 0.045f, 0.06f, 0.085f);
    else
        DeckSetRgb(Panel->pBackgroundColor, 0.065f, 0.08f, 0.115f);
    // DeckSetRgb above did not touch the alpha, so it is set here for both variants.
    if (Panel->pBackgroundColor)
        Panel->pBackgroundColor->Alpha = 0.98f;
    DeckSetRgba(Panel->pBorderColor, 0.36f, 0.48f, 0.62f, 1.0f);
}

// Uses the strong panel's background colour, but fully opaque and without border, padding or gap.
void DIDuroPanel::StyleBackdropPanel(GLPanel* Panel) const
{
    if (!Panel)
        return;
    Panel->bHasBackground = true;
    Panel->bHasBorder = false;
    Panel->PaddingPx = 0.0;
    Panel->GapPx = 0.0;
    DeckSetRgba(Panel->pBackgroundColor, 0.045f, 0.06f, 0.085f, 1.0f);
}

void DIDuroPanel::StyleLabel(GLLabel* Label, bool bHeader) const
{
    if (!Label)
        return;
    GLThemeStyles::ApplyEditorLabelStyle(Label, bHeader, false, 22);
    // Replaces the size of 22 handed to the editor style, so that headers come out at 24.
    Label->FontPx = bHeader ? 24 : 22;
    Label->PaddingPx = 8.0;
    DeckSetRgba(Label->pBackgroundColor, 0.08f, 0.12f, 0.17f, 0.96f);
    // The border's alpha stays whatever the editor style left there.
    DeckSetRgb(Label->pBorderColor, 0.46f, 0.58f, 0.72f);
    // Takes the list text colour, not the button text colour, so labels follow
    // SetPlaylistNormalTextColorPreset.
    DeckCopy(Label->pTextColor, GetPlaylistNormalTextColor());
}

// The look that ignores the playlist theme: a blue face at rest and a green one when active. Only
// the text colour comes from a preset.
void DIDuroPanel::StyleButton(GLButton* Button, bool bActive_) const
{
    if (!Button)
        return;
    GLThemeStyles::ApplyEditorButtonStyle(Button);
    Button->FontPx = 22;
    Button->BorderWidth = 3.0;
    Button->TextPaddingPx = 7.0;
    if (bActive_)
        DeckSetRgb(Button->pButtonColor, 0.16f, 0.36f, 0.25f);
    else
        DeckSetRgb(Button->pButtonColor, 0.11f, 0.19f, 0.31f);
    DeckSetRgb(Button->pButtonColorClicked, 0.78f, 0.6f, 0.2f);
    // Themed buttons turn this on, so it has to be cleared here in case the same button was
    // dressed by StyleRedButton before.
    Button->bUseCustomHoverButtonColor = false;
    DeckCopy(Button->pTextColor, GetPlaylistButtonTextColor());
}

// The colours come from the current PlaylistTheme, so the button is not necessarily red: Steel's
// idle face is {0.14, 0.18, 0.24}, a dark blue-grey.
void DIDuroPanel::StyleRedButton(GLButton* Button, bool bActive_) const
{
    ApplyPlaylistButtonThemeStyle(Button, PlaylistTheme, bActive_, GetPlaylistButtonTextColor());
}

// Shows an on or off state in green or red whatever the theme is. The border, bevel and text still
// come from the theme; only the three face colours are replaced.
void DIDuroPanel::StyleRedGreenButton(GLButton* Button, bool bEnabled) const
{
    if (!Button)
        return;
    ApplyPlaylistButtonThemeStyle(Button, PlaylistTheme, false, GetPlaylistButtonTextColor());
    Button->FontPx = 22;
    Button->bUseCustomHoverButtonColor = true;
    Button->BorderWidth = 3.0;
    Button->TextPaddingPx = 7.0;
    // Has to follow the theme call, which writes the same three colours.
    if (bEnabled) {
        DeckSetRgba(Button->pButtonColor, 0.10f, 0.58f, 0.12f, 1.0f);
        DeckSetRgba(Button->pButtonColorFocussed, 0.16f, 0.76f, 0.18f, 1.0f);
        DeckSetRgba(Button->pButtonColorClicked, 0.22f, 0.90f, 0.24f, 1.0f);
    } else {
        DeckSetRgba(Button->pButtonColor, 0.74f, 0.08f, 0.08f, 1.0f);
        DeckSetRgba(Button->pButtonColorFocussed, 0.90f, 0.18f, 0.18f, 1.0f);
        DeckSetRgba(Button->pButtonColorClicked, 1.0f, 0.18f, 0.18f, 1.0f);
    }
}

void DIDuroPanel::StyleRadioButton(GLButton* Button, bool bActive_) const
{
    if (!Button)
        return;
    // Sets the font to 22, so the radio buttons' own size of 24 is applied after it.
    StyleRedButton(Button, bActive_);
    Button->FontPx = 24;
    // Keeps the font at a fixed size, unlike the edit buttons, whose text scales with the control.
    Button->bScaleFontWithControl = false;
    Button->TextPaddingPx = 7.0;
    DeckCopy(Button->pTextColor, GetPlaylistButtonTextColor());
}

void DIDuroPanel::StyleTextInput(GLTextInput* Input) const
{
    if (!Input)
        return;
    // The colours are left to the editor style; only sizes are changed after it.
    GLThemeStyles::ApplyEditorTextInputStyle(Input);
    Input->FontPx = 20;
    Input->BorderWidth = 3.0;
    Input->PaddingPx = 8.0;
}

// Derives the row geometry from PlaylistTextPx and the colours from the normal text preset, so it
// must run again after either changes, as both setters do.
void DIDuroPanel::StyleList(DIVazaduvudListView* List) const
{
    if (!List)
        return;
    const GLColor Normal = GetPlaylistNormalTextColor();
    // Secondary text is the normal colour at 82 percent: near-white's red of 0.96 becomes about
    // 0.787. The alpha is kept.
    const GLColor Secondary(std::clamp(Normal.R * 0.82f, 0.0f, 1.0f), std::clamp(Normal.G * 0.82f, 0.0f, 1.0f),
                            std::clamp(Normal.B * 0.82f, 0.0f, 1.0f), Normal.Alpha);
    List->FontPx = PlaylistTextPx;
    List->SecondaryFontPx = PlaylistSecondaryTextPx;
    List->bShowHeader = true;
    List->RowGapPx = 0.0;
    List->HeaderHeightPx = PlaylistTextPx + 4.0;
    // A row holds a whole text cell: glyphs beyond ASCII (accents above capitals, CJK) fill
    // it, and on shorter rows they would reach into the next one.
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    // With no renderer or font the cell counts as 0, and the row height falls back to the text
    // size plus 5.
    const double CellPx = Font ? double(Font->GetCellHeight(PlaylistTextPx)) : 0.0;
    // The taller of two heights wins. With 20 px text, a 22 px cell gives max(25, 23) = 25, while
    // a 27 px cell gives max(25, 28) = 28.
    List->RowHeightPx = std::max(PlaylistTextPx + 5.0, CellPx + 1.0);
    // Grows with the text but keeps at least 3 px: 20 px text would give 2.8 and gets 3, and 50 px
    // text gets 7.
    List->RowPaddingPx = std::max(0.14 * PlaylistTextPx, 3.0);
    DeckSetRgb(List->pBackColor, 0.035f, 0.045f, 0.065f);
    for (GLColor* Text : {List->pHeaderTextColor, List->pTextColor, List->pDirectoryTextColor})
        DeckCopy(Text, Normal);
    DeckCopy(List->pSecondaryTextColor, Secondary);
    DeckSetRgb(List->pSelectedColor, 0.2f, 0.42f, 0.62f);
    DeckSetRgba(List->pActiveSelectedColor, 0.0f, 0.78f, 0.84f, 1.0f);
    DeckSetRgba(List->pActiveMarkedSelectedColor, 0.0f, 0.68f, 0.58f, 1.0f);
    // The two selection fills above are bright, so text on an active selection turns nearly black
    // instead of using the preset.
    DeckSetRgba(List->pActiveSelectedTextColor, 0.01f, 0.04f, 0.10f, 1.0f);
    DeckSetRgba(List->pActiveSelectedSecondaryTextColor, 0.02f, 0.12f, 0.18f, 1.0f);
    List->bUseActiveSelectionColor = true;
}

// Sets the look, direction and page step and leaves the slider's value alone. bLarge changes only
// the border width and the fill colour.
void DIDuroPanel::StyleSlider(GLSlider* Slider, bool bLarge) const
{
    if (!Slider)
        return;
    Slider->Mode = GLSlider::Horizontal;
    Slider->PageStep = 0.1;
    Slider->BorderWidth = bLarge ? 3.0 : 2.0;
    DeckSetRgba(Slider->pTrackColor, 0.08f, 0.10f, 0.14f, 1.0f);
    if (bLarge)
        DeckSetRgba(Slider->pFillColor, 0.18f, 0.60f, 0.82f, 1.0f);
    else
        DeckSetRgba(Slider->pFillColor, 0.16f, 0.42f, 0.70f, 1.0f);
    DeckSetRgba(Slider->pThumbColor, 0.92f, 0.76f, 0.10f, 1.0f);
    DeckSetRgba(Slider->pThumbHoverColor, 0.10f, 0.90f, 1.0f, 1.0f);
    DeckSetRgba(Slider->pBorderColor, 0.34f, 0.46f, 0.58f, 1.0f);
}

// Uses the same thumb and hover colours as StyleSlider; change them together to keep the seek bar
// matching the sliders.
void DIDuroPanel::StyleSeekScrollBar(GLScrollBarH* ScrollBar) const
{
    if (!ScrollBar)
        return;
    ScrollBar->PageStep = 0.08;
    ScrollBar->ThumbRatio = 0.1;
    ScrollBar->BorderWidth = 3.0;
    DeckSetRgba(ScrollBar->pTrackColor, 0.04f, 0.07f, 0.04f, 1.0f);
    DeckSetRgba(ScrollBar->pThumbColor, 0.92f, 0.76f, 0.10f, 1.0f);
    DeckSetRgba(ScrollBar->pThumbColorHover, 0.10f, 0.90f, 1.0f, 1.0f);
    DeckSetRgba(ScrollBar->pBorderColor, 0.12f, 0.36f, 0.16f, 1.0f);
}

void DIDuroPanel::StyleNowPlayingStrip()
{
    if (pNowPlayingRow) {
        pNowPlayingRow->bDrawBorderInside = true;
        pNowPlayingRow->bHasBackground = true;
        pNowPlayingRow->bHasBorder = true;
        pNowPlayingRow->BorderWidth = 3.0;
        pNowPlayingRow->PaddingPx = 0.0;
        pNowPlayingRow->GapPx = 0.0;
        DeckSetRgba(pNowPlayingRow->pBackgroundColor, 1.0f, 1.0f, 0.0f, 1.0f);
        DeckSetRgba(pNowPlayingRow->pBorderColor, 0.0f, 0.0f, 0.0f, 1.0f);
        // Applied to the deck panel's own layout, not the row's, and only when the row exists.
        SetChildLayoutFixedPx(2, 48.0);
    }
    const std::pair<GLLabel*, double> Labels[] = {{pNowPlayingLabel, 10.0}, {pNowPlayingTrackLabel, 12.0}};
    for (const auto& [Label, PaddingPx] : Labels) {
        // Either label may be missing, and the other one is still dressed.
        if (!Label)
            continue;
        Label->FontPx = 20;
        Label->bHasBackground = false;
        Label->bHasBorder = false;
        Label->bScaleFontWithControl = false;
        Label->PaddingPx = PaddingPx;
        Label->Alignment = GLLabel::AlignLeft;
        // A long title (a radio stream's) ends in "..." inside the strip.
        Label->bElideLines = true;
    }
    // Dark text is fixed here because the strip is yellow; neither label takes its colour from the
    // text presets.
    if (pNowPlayingLabel)
        DeckSetRgba(pNowPlayingLabel->pTextColor, 0.0f, 0.0f, 0.0f, 1.0f);
    if (pNowPlayingTrackLabel)
        DeckSetRgba(pNowPlayingTrackLabel->pTextColor, 0.1f, 0.28f, 0.58f, 1.0f);
}

// Sets captions, sizes and lit states as well as colours, and reads the undo stacks, the selected
// station and the recording state at the time of the call. Call it again after any of these
// change, or the buttons keep showing the old state.
void DIDuroPanel::RefreshPlaylistButtonStyles()
{
    const std::pair<GLButton*, const char*> EditButtons[] = {
        {pUndoButton, "Undo"},     {pRedoButton, "Redo"},     {pEnqueueButton, "Enqueue"},
        {pRemoveButton, "Remove"}, {pRenameButton, "Rename"}, {pDeleteButton, "Delete"},
    };
    for (const auto& [Button, Text] : EditButtons) {
        if (!Button)
            continue;
        // Undo and Redo are lit only while their stack holds something; the other edit buttons use
        // the active face all the time.
        const bool bActive_ = Button == pUndoButton ? !UndoStack.empty()
                              : Button == pRedoButton ? !RedoStack.empty()
                                                      : true;
        StyleRedButton(Button, bActive_);
        Button->sText = Text;
        // Comes after StyleRedButton, which would otherwise reset the font, border and padding.
        DeckStyleEditButton(Button);
    }
    for (GLButton* Scroll : {pPlaylistTabScrollLeftButton, pPlaylistTabScrollRightButton}) {
        if (!Scroll)
            continue;
        StyleRedButton(Scroll, true);
        // The loop variable is compared with the member to choose the caption, so both buttons
        // share one body.
        Scroll->sText = Scroll == pPlaylistTabScrollLeftButton ? "<" : ">";
        Scroll->bResizable = false;
        Scroll->bDraggable = false;
        Scroll->MinWidthPx = 34.0;
        Scroll->MinHeightPx = 30.0;
    }
    if (pRefreshPlaylistButton) {
        pRefreshPlaylistButton->Icon = DIDuroIconButton::IconRescan;
        StyleRedButton(pRefreshPlaylistButton, true);
        // This button shows its icon only, so any caption is removed.
        pRefreshPlaylistButton->sText.clear();
        pRefreshPlaylistButton->bResizable = false;
        pRefreshPlaylistButton->bDraggable = false;
        pRefreshPlaylistButton->MinWidthPx = 78.0;
        pRefreshPlaylistButton->MinHeightPx = 30.0;
    }
    if (pAddFavouriteButton) {
        pAddFavouriteButton->sText = "+";
        StyleRedButton(pAddFavouriteButton, true);
    }
    // No null test is needed in these loops, since StyleRadioButton returns at once for a missing
    // button.
    for (GLButton* Button : {pRadioAddButton, pRadioFindButton, pRadioPlayButton})
        StyleRadioButton(Button, true);
    for (GLButton* Button : {pRadioRenameButton, pRadioStopButton, pRadioDeleteButton})
        StyleRadioButton(Button, false);
    // Both bounds are tested before the station is read, so an index of -1, or one left over from
    // a longer list, simply leaves the button unlit.
    const bool bFavouriteStation = SelectedRadioStationIndex >= 0 &&
                                   SelectedRadioStationIndex < static_cast<int>(RadioStore.Stations.size()) &&
                                   RadioStore.Stations[static_cast<std::size_t>(SelectedRadioStationIndex)].bFavourite;
    StyleRadioButton(pRadioFavouriteButton, bFavouriteStation);
    // Without a media service the recording button counts as inactive, and the snapshot is not
    // requested.
    StyleRadioButton(pRadioRecordButton, MediaService && MediaService->GetRadioRecordingSnapshot().Active);
    UpdateUndoRedoButtons();
}

// ---------------------------------------------------------------------------------------------
// Favourites
// ---------------------------------------------------------------------------------------------

std::string DIDuroPanel::FavouriteLabelForPath(const std::filesystem::path& Path) const
{
    std::filesystem::path Trimmed = Path;
    // A path with a trailing separator has an empty filename, so "/music/jazz/" is first cut to
    // "/music/jazz" and gives "jazz". The has_relative_path test ends the loop at a root, whose
    // parent is itself and would keep it going forever.
    while (Trimmed.has_relative_path() && Trimmed.filename().empty())
        Trimmed = Trimmed.parent_path();
    std::string Label = Trimmed.filename().string();
    // A bare root has no filename, so the whole path serves as the label: "/" stays "/".
    if (Label.empty())
        Label = Trimmed.string();
    return Label.empty() ? std::string("/") : Label;
}

// Rebuilds the captions and colours of all slots from FavouritePaths, then updates the layout.
// Call it after any change to the paths or to the theme.
void DIDuroPanel::RefreshFavouriteButtons()
{
    for (std::size_t i = 0; i < FavouriteButtons.size(); ++i) {
        GLButton* Button = FavouriteButtons[i];
        if (!Button)
            continue;
        // The path list may be shorter than the button list; a slot past its end counts as empty,
        // just like one with an empty path. The third slot then reads "<Favourite 3>".
        const bool bHasPath = i < FavouritePaths.size() && !FavouritePaths[i].empty();
        Button->sText = bHasPath ? FavouriteLabelForPath(FavouritePaths[i]) : "<Favourite " + std::to_string(i + 1) + ">";
        StyleRedButton(Button, bHasPath);
        if (!bHasPath) {
            // StyleRedButton has just written fresh theme colours, so repeated refreshes do not
            // brighten the slot further and further.
            DeckBoostColour(Button->pButtonColor, 2.8f, 0.04f);
            DeckBoostColour(Button->pButtonColorFocussed, 2.0f, 0.04f);
            DeckBoostColour(Button->pButtonColorClicked, 2.2f, 0.05f);
        }
        // Set after StyleRedButton, which puts the font at 22 and the padding at 7.
        Button->FontPx = 18;
        Button->bScaleFontWithControl = true;
        Button->bWrapText = false;
        Button->MaxVisibleLines = 1;
        Button->Alignment = GLButton::TextAlignCenter;
        Button->TextPaddingPx = 12.0;
    }
    UpdateFavouriteLayout();
}

void DIDuroPanel::ClearFavourite(int Index)
{
    // An index outside the list is ignored without a status message and without marking the state.
    if (Index < 0 || Index >= static_cast<int>(FavouritePaths.size()))
        return;
    // The entry is emptied, not erased, so the favourites after it keep their slot numbers.
    FavouritePaths[static_cast<std::size_t>(Index)].clear();
    RefreshFavouriteButtons();
    // Slots are numbered from 1 for the user, so index 0 is reported as F1.
    SetStatus("Favourite F" + std::to_string(Index + 1) + " cleared.");
    MarkDeckStateChanged();
}

// Fixes the height of each favourite row and of the column entry that holds them. Every widget
// involved may be missing.
void DIDuroPanel::UpdateFavouriteLayout()
{
    std::size_t Rows = pBrowserFavouriteRows.size();
    // With neither rows nor their container, the column still reserves room for two rows: 2 * 44 +
    // 2 = 90 px.
    if (Rows == 0 && !pBrowserFavouriteRow) {
        if (pBrowserColumn)
            pBrowserColumn->SetChildLayoutFixedPx(1, 2 * kFavouriteRowHeightPx + kFavouriteRowGapPx);
        return;
    }
    // Assumes two rows while the container is still without any. It also keeps Rows - 1 below from
    // wrapping around, since Rows is unsigned.
    if (Rows == 0)
        Rows = 2;
    if (pBrowserFavouriteRow) {
        // Row entries in the container are numbered from 1, so the loop includes Rows itself.
        for (std::size_t Row = 1; Row <= Rows; ++Row)
            pBrowserFavouriteRow->SetChildLayoutFixedPx(static_cast<int>(Row), kFavouriteRowHeightPx);
        pBrowserFavouriteRow->SetChildLayoutFixedPx(99, 0.0);
    }
    // There is one gap fewer than there are rows: three rows need 3 * 44 + 2 * 2 = 136 px.
    if (pBrowserColumn)
        pBrowserColumn->SetChildLayoutFixedPx(1, double(Rows) * kFavouriteRowHeightPx +
                                                     double(Rows - 1) * kFavouriteRowGapPx);
}
