// The deck's style sheet (suite styles): theme names and colours read back from a button's
// colour objects, the text presets and size with their clamps, the list metrics, dressing
// with missing colour objects, and the re-dressed radio and edit buttons. The favourite slots
// (suite favourites): labels, captions and boosted colours, clearing, the column's height.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"

namespace {

using deck_panel_test::DeckCoreTest;

// Alpha is left out because StyleColourIs takes it separately, with 1 as default. Being a plain
// aggregate, it lets the tables and calls below write a colour as a brace list.
struct StyleRgb
{
    float R, G, B;
};

::testing::AssertionResult StyleColourIs(const GLColor* C, StyleRgb Want, float Alpha = 1.0f)
{
    // A missing colour object becomes an ordinary test failure instead of a null dereference, so
    // the remaining checks still run.
    if (!C)
        return ::testing::AssertionFailure() << "no colour object";
    // Derived colours pass through float arithmetic and need not hit the written literal exactly.
    // The tolerance absorbs that rounding yet stays far below the 0.01 steps in which the theme
    // colours differ.
    const float Eps = 1e-6f;
    if (std::fabs(C->R - Want.R) > Eps || std::fabs(C->G - Want.G) > Eps || std::fabs(C->B - Want.B) > Eps ||
        std::fabs(C->Alpha - Alpha) > Eps)
        return ::testing::AssertionFailure() << "(" << C->R << ", " << C->G << ", " << C->B << ", " << C->Alpha
                                             << ") instead of (" << Want.R << ", " << Want.G << ", " << Want.B
                                             << ", " << Alpha << ")";
    return ::testing::AssertionSuccess();
}

// An initialised button with its colour objects, outside any panel.
class StyleButtonFixture
{
public:
    StyleButtonFixture() { Button.Init(); }
    // Destroy runs in the destructor body, while the Button member is still alive, and also when a
    // check has failed.
    ~StyleButtonFixture() { Button.Destroy(); }
    GLButton Button;
};

// Adds nothing to its base: TEST_F takes the suite name from the class name, so each suite needs a
// class of its own.
class styles : public DeckCoreTest
{
};
class favourites : public DeckCoreTest
{
};

} // namespace

TEST_F(styles, ThemeNamesAndColoursReadBackFromTheButton)
{
    struct Theme
    {
        const char* Name;
        StyleRgb Idle, Active, Hover, Border, Shadow;
        // Style, LinePx and Shadow are compared only when this is true. In the Classic row they
        // are filler and assert nothing.
        bool bBevel;
        GLButton::BevelStyle Style;
        double LinePx;
    };
    const GLButton::BevelStyle Raised = GLButton::BevelStyleRaised, Edge = GLButton::BevelStyleEdgeOnly;
    // The row order is part of the test: the loop casts the row index to the theme enum, so row 3
    // must be the theme numbered 3. A new theme needs its row at the matching position and a
    // higher loop bound.
    const Theme Themes[] = {
        {"Classic", {0.5f, 0.02f, 0.02f}, {0.8f, 0.1f, 0.1f}, {0.08f, 0.78f, 0.08f}, {1, 1, 0}, {0, 0, 0}, false, Raised, 2.0},
        {"Bevel", {0.54f, 0.03f, 0.03f}, {0.8f, 0.1f, 0.1f}, {0.08f, 0.78f, 0.08f}, {1, 0.78f, 0.18f}, {0.12f, 0.02f, 0.02f}, true, Raised, 3.0},
        {"Steel", {0.14f, 0.18f, 0.24f}, {0.22f, 0.28f, 0.38f}, {0.34f, 0.46f, 0.62f}, {0.84f, 0.76f, 0.26f}, {0.05f, 0.06f, 0.09f}, true, Edge, 2.5},
        {"Neon", {0.03f, 0.04f, 0.05f}, {0.07f, 0.1f, 0.08f}, {0.1f, 0.7f, 0.28f}, {0.2f, 1, 0.82f}, {0, 0.36f, 0.3f}, true, Edge, 4.5},
        {"Ember", {0.58f, 0.12f, 0.05f}, {0.78f, 0.22f, 0.08f}, {0.98f, 0.54f, 0.12f}, {1, 0.74f, 0.18f}, {0.2f, 0.06f, 0.02f}, true, Edge, 4.0},
        {"Rainbow Red", {0.62f, 0.03f, 0.03f}, {0.74f, 0.1f, 0.1f}, {0.96f, 0.22f, 0.18f}, {1, 0.8f, 0.24f}, {0.16f, 0.02f, 0.02f}, true, Raised, 3.2},
        {"Rainbow Orange", {0.52f, 0.12f, 0.04f}, {0.74f, 0.3f, 0.06f}, {0.98f, 0.5f, 0.1f}, {1, 0.76f, 0.24f}, {0.2f, 0.08f, 0.02f}, true, Raised, 3.2},
        {"Rainbow Yellow", {0.5f, 0.2f, 0.04f}, {0.72f, 0.54f, 0.06f}, {0.98f, 0.82f, 0.1f}, {1, 0.9f, 0.26f}, {0.18f, 0.12f, 0.02f}, true, Raised, 3.2},
        {"Rainbow Green", {0.05f, 0.22f, 0.08f}, {0.1f, 0.62f, 0.16f}, {0.18f, 0.86f, 0.24f}, {0.82f, 1, 0.36f}, {0.02f, 0.24f, 0.04f}, true, Raised, 3.2},
        {"Rainbow Cyan", {0.04f, 0.12f, 0.18f}, {0.06f, 0.4f, 0.5f}, {0.1f, 0.7f, 0.86f}, {0.2f, 1, 0.92f}, {0.02f, 0.14f, 0.18f}, true, Raised, 3.2},
        {"Rainbow Blue", {0.04f, 0.08f, 0.18f}, {0.06f, 0.16f, 0.56f}, {0.2f, 0.38f, 0.96f}, {0.24f, 0.72f, 1}, {0.02f, 0.06f, 0.18f}, true, Raised, 3.2},
        {"Rainbow Purple", {0.14f, 0.04f, 0.18f}, {0.24f, 0.08f, 0.56f}, {0.54f, 0.16f, 0.88f}, {0.82f, 0.5f, 1}, {0.08f, 0.02f, 0.18f}, true, Raised, 3.2},
    };
    DIDuroPanel Deck;
    for (int i = 0; i < 12; ++i) {
        const Theme& T = Themes[i];
        SCOPED_TRACE(T.Name);
        EXPECT_STREQ(DIDuroPanel::PlaylistButtonThemeName(static_cast<DIDuroPanel::PlaylistButtonTheme>(i)), T.Name);
        Deck.SetPlaylistButtonTheme(static_cast<DIDuroPanel::PlaylistButtonTheme>(i), false);
        EXPECT_EQ(Deck.GetPlaylistButtonTheme(), i);
        for (bool bActive : {false, true}) {
            // A fresh button for each state, so no colour left from the previous dressing can
            // satisfy a check. The active flag changes only the expected body colour; hover,
            // border and bevel are expected to be the same in both states.
            StyleButtonFixture B;
            Deck.StyleRedButton(&B.Button, bActive);
            EXPECT_TRUE(StyleColourIs(B.Button.pButtonColor, bActive ? T.Active : T.Idle)) << bActive;
            EXPECT_TRUE(StyleColourIs(B.Button.pButtonColorFocussed, T.Hover));
            EXPECT_TRUE(StyleColourIs(B.Button.pBorderColor, T.Border));
            EXPECT_TRUE(StyleColourIs(B.Button.pTextColor, {1, 1, 0})); // the button text is yellow
            EXPECT_EQ(B.Button.bUseBevel, T.bBevel);
            EXPECT_EQ(B.Button.FontPx, 22);
            EXPECT_EQ(B.Button.BorderWidth, 3.0);
            EXPECT_TRUE(B.Button.bUseCustomHoverButtonColor);
            if (T.bBevel) {
                EXPECT_EQ(B.Button.ButtonBevelStyle, T.Style);
                EXPECT_EQ(B.Button.BevelLineWidth, T.LinePx);
                EXPECT_TRUE(StyleColourIs(B.Button.pBevelShadowColor, T.Shadow));
            }
        }
    }
    // 12 is the first number past the last theme, -1 lies below the first and 99 is far outside.
    for (int Outside : {12, -1, 99}) {
        EXPECT_STREQ(DIDuroPanel::PlaylistButtonThemeName(static_cast<DIDuroPanel::PlaylistButtonTheme>(Outside)),
                     "Classic");
        // Neon goes in first so that reading Classic afterwards proves a fallback. Without it the
        // second and third rounds would start from Classic, and a setter that merely ignored the
        // bad number would pass.
        Deck.SetPlaylistButtonTheme(DIDuroPanel::PlaylistButtonThemeNeon, false);
        Deck.SetPlaylistButtonTheme(static_cast<DIDuroPanel::PlaylistButtonTheme>(Outside), false);
        EXPECT_EQ(Deck.GetPlaylistButtonTheme(), DIDuroPanel::PlaylistButtonThemeClassic) << Outside;
    }
}

TEST_F(styles, TextPresetsAndSizeClamp)
{
    DIDuroPanel Deck;
    // 2 is a valid preset for the list text further down, yet the button text getter still answers
    // yellow, in line with the yellow text read back in the theme test.
    Deck.SetPlaylistButtonTextColorPreset(2, true);
    EXPECT_EQ(Deck.GetPlaylistButtonTextColorPreset(), DIDuroPanel::PlaylistButtonTextColorPresetYellow);
    EXPECT_FALSE(Deck.bDeckStateSavePending); // nothing changed, nothing to save
    EXPECT_STREQ(DIDuroPanel::PlaylistButtonTextColorPresetName(1), "Yellow");
    // Names clamp to the nearest end: -4 gives the name of preset 0, and 9 that of preset 2. The
    // list text setter below clamps its number in the same way.
    EXPECT_STREQ(DIDuroPanel::PlaylistButtonTextColorPresetName(-4), "Green");
    EXPECT_STREQ(DIDuroPanel::PlaylistButtonTextColorPresetName(9), "White");

    struct Preset
    {
        int Given, Stored;
        StyleRgb Colour;
    };
    for (const Preset& P : {Preset{7, 2, {0.96f, 0.98f, 1.0f}}, Preset{-3, 0, {0, 1, 0}}, Preset{1, 1, {1, 1, 0}}}) {
        Deck.SetPlaylistNormalTextColorPreset(P.Given, false);
        EXPECT_EQ(Deck.GetPlaylistNormalTextColorPreset(), P.Stored) << P.Given;
        const GLColor C = Deck.GetPlaylistNormalTextColor();
        EXPECT_TRUE(StyleColourIs(&C, P.Colour)) << P.Given;
    }

    struct Size
    {
        int Given, Primary, Secondary;
    };
    // The given size is clamped to 8..220 first; the secondary size is then 2 px less, but never
    // under 8. So 300 gives 220 and 218, 9 gives 9 and 8 (not 7), and 4 gives 8 and 8. Subtracting
    // before the upper clamp would make the secondary size 220 for 300.
    for (const Size& S : {Size{4, 8, 8}, Size{300, 220, 218}, Size{9, 9, 8}, Size{22, 22, 20}}) {
        Deck.SetTextSizePx(S.Given, false);
        EXPECT_EQ(Deck.GetTextSizePx(), S.Primary) << S.Given;
        EXPECT_EQ(Deck.PlaylistSecondaryTextPx, S.Secondary) << S.Given;
    }
}

TEST_F(styles, ListMetricsAndMissingColourObjects)
{
    // A built panel is needed here because the checks read the list widgets, whereas the two tests
    // above use a bare DIDuroPanel.
    DIDuroPanel& Deck = MakePanel();
    struct Metric
    {
        int TextPx;
        double Header, Row, Padding;
    };
    // Header is text size + 4 and row is text size + 5. Padding fits 14 % of the text size with a
    // floor of 3: 22 gives 3.08, while 10 would give 1.4 and is raised to 3.
    for (const Metric& M : {Metric{22, 26, 27, 3.08}, Metric{10, 14, 15, 3.0}}) {
        // No refresh follows, so the setter itself must bring the new size to both existing lists.
        Deck.SetTextSizePx(M.TextPx, false);
        EXPECT_EQ(Deck.pPlaylistList->HeaderHeightPx, M.Header);
        EXPECT_EQ(Deck.pPlaylistList->RowHeightPx, M.Row);
        EXPECT_NEAR(Deck.pPlaylistList->RowPaddingPx, M.Padding, 1e-12);
        EXPECT_EQ(Deck.pBrowserList->FontPx, M.TextPx);
        EXPECT_TRUE(Deck.pBrowserList->bShowHeader);
        EXPECT_TRUE(Deck.pBrowserList->bUseActiveSelectionColor);
    }
    // Secondary text is the normal colour at 82 %.
    EXPECT_TRUE(StyleColourIs(Deck.pPlaylistList->pSecondaryTextColor, {0.0f, 0.82f, 0.0f}));

    // A button without its hover and bevel colour objects is dressed in all the others.
    StyleButtonFixture B;
    // The loop holds the addresses of the button's own pointers, so that it can clear the members
    // and not copies of them. Setting them to null after the delete leaves no dangling pointer for
    // the dressing or for Destroy at the end of the scope.
    for (GLColor** Missing : {&B.Button.pButtonColorFocussed, &B.Button.pBevelHighlightColor}) {
        delete *Missing;
        *Missing = nullptr;
    }
    // Steel is a bevel theme, so its dressing has a use for the bevel colours, one of which is now
    // gone. The shadow colour must arrive all the same.
    Deck.SetPlaylistButtonTheme(DIDuroPanel::PlaylistButtonThemeSteel, false);
    Deck.StyleRedButton(&B.Button, true);
    EXPECT_TRUE(StyleColourIs(B.Button.pButtonColor, {0.22f, 0.28f, 0.38f}));
    EXPECT_TRUE(StyleColourIs(B.Button.pBevelShadowColor, {0.05f, 0.06f, 0.09f}));
    EXPECT_TRUE(B.Button.bUseBevel);
    // And every dressing takes a null widget.
    Deck.StyleRedButton(nullptr, true);
    // These calls have no expectation: returning without a crash is the whole check.
    Deck.StyleButton(nullptr, true);
    Deck.StyleLabel(nullptr, true);
    Deck.StyleList(nullptr);
    Deck.StylePanel(nullptr, true);
    Deck.StyleSlider(nullptr, true);
    Deck.StyleSeekScrollBar(nullptr);
    Deck.StyleTextInput(nullptr);
    Deck.StyleRadioButton(nullptr, true);
    Deck.StyleRedGreenButton(nullptr, true);
}

TEST_F(styles, ButtonsRedressedFromTheirState)
{
    DIDuroPanel& Deck = MakePanel();
    const StyleRgb ClassicIdle{0.5f, 0.02f, 0.02f}, ClassicActive{0.8f, 0.1f, 0.1f};
    // Only station 1 is a favourite, so the selections below cover none (-1), a favourite (1), a
    // plain station (0) and an index past the end of the list (5), which must count as no
    // favourite.
    Deck.RadioStore.Stations.assign(2, DIDuroRadioStation{});
    Deck.RadioStore.Stations[1].bFavourite = true;

    struct Case
    {
        int Selected;
        bool bRecording;
        bool bFavouriteActive;
    };
    // The order matters: the second case lights both buttons and the third must bring both back to
    // idle. The last case records without a favourite, which shows that the two colours depend on
    // separate states.
    for (const Case& C : {Case{-1, false, false}, Case{1, true, true}, Case{0, false, false}, Case{5, true, false}}) {
        Deck.SelectedRadioStationIndex = C.Selected;
        DesktopMediaService::RadioRecordingSnapshot Recording;
        Recording.Active = C.bRecording;
        Media.SetRadioRecording(Recording);
        // Selection and recording state must both be in place before this call, which turns them
        // into button colours.
        Deck.RefreshPlaylistButtonStyles();
        EXPECT_TRUE(StyleColourIs(Deck.pRadioFavouriteButton->pButtonColor,
                                  C.bFavouriteActive ? ClassicActive : ClassicIdle))
            << C.Selected;
        EXPECT_TRUE(StyleColourIs(Deck.pRadioRecordButton->pButtonColor, C.bRecording ? ClassicActive : ClassicIdle))
            << C.Selected;
        EXPECT_EQ(Deck.pRadioRecordButton->FontPx, 24);
    }
    // Undo and redo follow their stacks (empty: greyed); the other edit buttons can always act.
    EXPECT_TRUE(StyleColourIs(Deck.pUndoButton->pButtonColor, {0.18f, 0.18f, 0.18f}));
    EXPECT_TRUE(StyleColourIs(Deck.pEnqueueButton->pButtonColor, ClassicActive));
    EXPECT_EQ(Deck.pUndoButton->sText, "Undo");
    EXPECT_EQ(Deck.pUndoButton->FontPx, 28);
    EXPECT_EQ(Deck.pUndoButton->BorderWidth, 2.0);
    EXPECT_TRUE(Deck.pRefreshPlaylistButton->sText.empty());
    EXPECT_FALSE(Deck.pPlaylistTabScrollLeftButton->bResizable);

    // The now-playing strip: yellow with black text and a blue track name.
    EXPECT_TRUE(StyleColourIs(Deck.pNowPlayingRow->pBackgroundColor, {1, 1, 0}));
    EXPECT_TRUE(StyleColourIs(Deck.pNowPlayingLabel->pTextColor, {0, 0, 0}));
    EXPECT_TRUE(StyleColourIs(Deck.pNowPlayingTrackLabel->pTextColor, {0.1f, 0.28f, 0.58f}));
}

TEST_F(favourites, LabelsFromPaths)
{
    // A const, unbuilt panel is enough, since the label depends on the path text alone.
    const DIDuroPanel Deck;
    // One trailing slash does not change the label, which is the last path component. Paths
    // without a component still get a visible label: "/" and "//" come back unchanged, and the
    // empty path becomes "/".
    const std::pair<const char*, const char*> Cases[] = {
        {"/home/user/Music/", "Music"}, {"/home/user/Music", "Music"}, {"Music/", "Music"},
        {"/", "/"},                     {"", "/"},                     {"//", "//"},
    };
    for (const auto& [Path, Label] : Cases)
        EXPECT_EQ(Deck.FavouriteLabelForPath(Path), Label) << Path;
}

TEST_F(favourites, CaptionsBoostedEmptySlotsClearingAndHeight)
{
    DIDuroPanel& Deck = MakePanel();
    std::vector<std::string> Status;
    Deck.SignalStatusChanged.connect([&Status](std::string Text) { Status.push_back(Text); });
    // Assigning the paths leaves the captions alone until RefreshFavouriteButtons runs. Slot 0 is
    // empty; slot 1 has a trailing slash that its caption must drop.
    Deck.FavouritePaths = {"", "/srv/music/Jazz/"};
    Deck.RefreshFavouriteButtons();

    // Both pointers are used again after a later refresh, so the test relies on the refresh
    // updating the buttons in place. Captions count from 1, indices from 0.
    GLButton* Empty = Deck.FavouriteButtons[0];
    GLButton* Set = Deck.FavouriteButtons[1];
    EXPECT_EQ(Empty->sText, "<Favourite 1>");
    EXPECT_EQ(Set->sText, "Jazz");
    // Classic idle (0.5, 0.02, 0.02) x 2.8 + 0.04; hover (0.08, 0.78, 0.08) x 2 + 0.04;
    // pressed (1, 0.18, 0.18) x 2.2 + 0.05; all clamped to 1.
    EXPECT_TRUE(StyleColourIs(Empty->pButtonColor, {1.0f, 0.096f, 0.096f}));
    // Red is 0.08 x 2 + 0.04 = 0.2, while green would be 0.78 x 2 + 0.04 = 1.6 and is cut to 1.
    EXPECT_TRUE(StyleColourIs(Empty->pButtonColorFocussed, {0.2f, 1.0f, 0.2f}));
    EXPECT_TRUE(StyleColourIs(Empty->pButtonColorClicked, {1.0f, 0.446f, 0.446f}));
    // A slot with a path wears the plain Classic active red, without the boost.
    EXPECT_TRUE(StyleColourIs(Set->pButtonColor, {0.8f, 0.1f, 0.1f}));
    for (GLButton* B : {Empty, Set}) {
        EXPECT_EQ(B->FontPx, 18);
        EXPECT_EQ(B->MaxVisibleLines, 1);
        EXPECT_FALSE(B->bWrapText);
        EXPECT_EQ(B->Alignment, GLButton::TextAlignCenter);
        EXPECT_EQ(B->TextPaddingPx, 12.0);
    }
    // More buttons than paths: the extra ones are empty slots.
    Deck.FavouritePaths.resize(1);
    Deck.RefreshFavouriteButtons();
    EXPECT_EQ(Set->sText, "<Favourite 2>");
    // Both slots are filled again, so index 1 has something to clear and index 2 is the first one
    // outside.
    Deck.FavouritePaths = {"/a", "/b"};

    // Lowered here so that finding it raised later can only be due to the clearing calls.
    Deck.bDeckStateSavePending = false;
    // Indices outside the list, on either side, are ignored: no status text, and the list does not
    // grow.
    Deck.ClearFavourite(-1);
    Deck.ClearFavourite(2);
    EXPECT_TRUE(Status.empty());
    EXPECT_EQ(Deck.FavouritePaths.size(), 2u);
    Deck.ClearFavourite(1);
    EXPECT_EQ(Status, (std::vector<std::string>{"Favourite F2 cleared."}));
    EXPECT_TRUE(Deck.bDeckStateSavePending);
    // The entry is blanked and keeps its place, so its button falls back to the numbered caption.
    EXPECT_TRUE(Deck.FavouritePaths[1].empty());
    EXPECT_EQ(Deck.FavouriteButtons[1]->sText, "<Favourite 2>");

    // Two rows of 44 px and one gap.
    EXPECT_EQ(Deck.pBrowserColumn->AutoLayoutFixedPx.at(1), 90.0);
    // Each row is 44 px, which leaves 90 - 2 x 44 = 2 px for the gap within the column's fixed
    // height.
    EXPECT_EQ(Deck.pBrowserFavouriteRow->AutoLayoutFixedPx.at(1), 44.0);
    EXPECT_EQ(Deck.pBrowserFavouriteRow->AutoLayoutFixedPx.at(2), 44.0);
}
