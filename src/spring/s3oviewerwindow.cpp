/*
 * Builds a window that lists the units of a local asset cache under faction tabs and shows the
 * chosen unit's model and figures. Init creates the widgets and ends by indexing the cache, which
 * fills the lists and picks a unit. Clicks in a list and changes of tab lead to SelectUnit, which
 * loads the model, lines up the tabs and rewrites the stats text. A selection is kept both as a
 * position in the unit index and as an internal name, because positions can shift when the index
 * is rebuilt. Render takes in sync progress and animation first, then fits fonts and row counts to
 * the window before drawing. Destroy drops the borrowed widget pointers, which is why many methods
 * test them for null.
 */
#include "spring/s3oviewerwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/core.h"
#include "spring/s3oviewerwindow_index_internal.h"
#include "spring/s3oviewerwindow_sync.h"
#include "ui/glpanel.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltabs.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"
#include "widgets/gltogglebutton.h"

namespace {

constexpr double S3OViewPi = 3.14159265358979323846;

// The model view's width over its height in pixels; false without a screen to measure.
bool S3OViewAspect(const TechAUnitBrowserWindow& Window, double& OutAspect)
{
    // On false OutAspect is left untouched, and ResetCamera then keeps its 20 degree half-angle.
    if (!p || !p->pCoreSDL)
        return false;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    // The rectangle is in screen units that run two across the whole screen, with Y1 the upper
    // edge, hence Y1 - Y2 and the factor 0.5 below.
    Window.GetChildContentRect(X1, Y1, X2, Y2);
    const double W = std::max(1, p->pCoreSDL->Width);
    const double H = std::max(1, p->pCoreSDL->Height);
    using Browser = TechAUnitBrowserWindow;
    // The view starts at the content's left edge, so kViewRight alone gives its share of the
    // width. A content 1.0 wide on a 1920 pixel screen is 960 pixels before that share is taken.
    // The tiny floor keeps a collapsed window from giving a zero here or a division by zero below.
    const double WidthPx = std::max(Browser::kViewRight * std::max(0.0, X2 - X1) * 0.5 * W, 0.000001);
    const double HeightPx =
        std::max((Browser::kViewBottom - Browser::kViewTop) * std::max(0.0, Y1 - Y2) * 0.5 * H, 0.000001);
    OutAspect = WidthPx / HeightPx;
    return true;
}

// In tab order. FactionTabIndexForName compares these texts exactly with the canonical faction
// label, so a changed spelling here sends that faction's units to the first tab. If
// FactionTabCount grows, a label must be added too, or the last entry is a null pointer.
constexpr const char* S3OViewFactionLabels[TechAUnitBrowserWindow::FactionTabCount] = {"Core", "Arm", "TLL",
                                                                                     "Talon", "GOK", "Rumad"};

// Red, green and blue from 0 to 1, one row for each swatch from left to right. A missing row would
// compile and come out black.
constexpr float S3OViewSwatches[TechAUnitBrowserWindow::TeamColorButtonCount][3] = {
    {1.0f, 0.18f, 0.16f}, {1.0f, 0.5f, 0.1f},   {1.0f, 0.86f, 0.12f}, {0.18f, 0.88f, 0.3f},
    {0.12f, 0.84f, 0.95f}, {0.2f, 0.48f, 1.0f}, {0.72f, 0.28f, 1.0f}};

// A button's caption and the text its click passes on. The table an entry stands in decides who
// receives it: RunSelectedUnitRoutine for the routines, ApplyRigControl for the other two.
struct S3OViewAction
{
    const char* Caption;
    const char* Name;
};

// These fill slots 0 to 5 of pScriptActionButtons. The table sizes are repeated in Init's loops
// and slot offsets, so they have to change together.
constexpr S3OViewAction S3OViewRoutines[6] = {{"Move", "StartMoving"}, {"Halt", "StopMoving"},
                                              {"On", "Activate"},      {"Off", "Deactivate"},
                                              {"Aim", "AimWeapon1"},   {"Fire", "FireWeapon1"}};
// Slots 6 to 13 of pScriptActionButtons, in pairs of opposite movements.
constexpr S3OViewAction S3OViewRigControls[8] = {
    {"Tor <", "torso_left"}, {"Tor >", "torso_right"}, {"Arms+", "arms_up"},   {"Arms-", "arms_down"},
    {"Wing+", "wings_open"}, {"Wing-", "wings_close"}, {"Legs+", "legs_open"}, {"Legs-", "legs_close"}};
// Slots 14 and 15, the last ones Init fills, so pScriptActionButtons needs room for 16.
constexpr S3OViewAction S3OViewTurretControls[2] = {{"Tur <", "turret_left"}, {"Tur >", "turret_right"}};

// Leaves the alpha as it was, while S3OViewSetRgba replaces the whole colour. Both do nothing on a
// null colour.
void S3OViewSetRgb(GLColor* Colour, float R, float G, float B)
{
    if (Colour)
        Colour->R = R, Colour->G = G, Colour->B = B;
}

void S3OViewSetRgba(GLColor* Colour, float R, float G, float B, float A)
{
    if (Colour)
        *Colour = GLColor(R, G, B, A);
}

// Sets a child's corners as fractions of its parent, with Y counted from the top, and hands the
// same pointer back so that creating and placing fit in one expression. The child must not be
// null.
template <typename T>
T* S3OViewPlace(T* Child, double SX1, double SY1, double SX2, double SY2)
{
    Child->SX1 = SX1, Child->SY1 = SY1, Child->SX2 = SX2, Child->SY2 = SY2;
    return Child;
}

void S3OViewInputStyle(GLTextInput* Input)
{
    // The shared style goes first so that the values below have the last word. The 20 pixel font
    // is only a start: Render sets it anew each frame, between 8 and 20.
    GLThemeStyles::ApplyEditorTextInputStyle(Input);
    Input->MaxLength = 1024;
    Input->FontPx = 20;
}

// The buttons drawn over the model view.
void S3OViewControlStyle(GLButton* Button, int FontPx)
{
    // The overrides must follow the shared style, or it could replace them. The alpha of 0.92 lets
    // a little of the model show through the button.
    GLThemeStyles::ApplyEditorButtonStyle(Button);
    S3OViewSetRgba(Button->pButtonColor, 0.22f, 0.28f, 0.38f, 0.92f);
    S3OViewSetRgba(Button->pBorderColor, 0.92f, 0.95f, 1.0f, 0.95f);
    Button->FontPx = FontPx;
    // The action buttons are some 35 pixels wide at the default size: the style's 8-pixel
    // padding left their captions room for "..." alone.
    Button->TextPaddingPx = 2.0;
    Button->bVisible = true;
    Button->bActive = true;
}

} // namespace

TechAUnitBrowserWindow::TechAUnitBrowserWindow()
    : TechAUnitBrowserWindow(0)
{
}

// The token is shared so that a holder of a copy can still read the flag after the window has
// gone.
TechAUnitBrowserWindow::TechAUnitBrowserWindow(std::uint64_t ID)
    : GLWindow(ID), TechASyncLifetimeToken(std::make_shared<std::atomic<bool>>(true))
{
}

// Destroy makes the same call, so a window that was destroyed before it is deleted runs the
// shutdown twice.
TechAUnitBrowserWindow::~TechAUnitBrowserWindow()
{
    // A sync job still running sees the window gone, and none is halfway through an update.
    ShutdownTechASyncWorker();
}

// Keeps the member and the input field in step. The member alone holds the path while there is no
// field, that is before Init and after Destroy.
void TechAUnitBrowserWindow::SetLoadPathText(const std::string& Path, bool bEmitSignal)
{
    ModelPathText = Path;
    if (pPathInput)
        pPathInput->SetText(Path, bEmitSignal);
}

std::string TechAUnitBrowserWindow::CurrentLoadText() const
{
    // The field wins because text typed into it is not copied back to ModelPathText as it changes.
    return pPathInput ? pPathInput->Text : ModelPathText;
}

// Only raises the signal; choosing a file and loading it is left to whoever is connected.
void TechAUnitBrowserWindow::OpenBrowserForModel()
{
    SignalBrowseRequested.emit();
}

// bAutoRotate is the truth and the button follows it. The caption stays "Rotate" in both states,
// as the checked look tells them apart.
void TechAUnitBrowserWindow::RefreshAutoRotateButton()
{
    if (!pAutoRotateButton)
        return;
    pAutoRotateButton->SetChecked(bAutoRotate, false);
    pAutoRotateButton->sText = "Rotate";
}

void TechAUnitBrowserWindow::RefreshUiText()
{
    RefreshAutoRotateButton();
    RefreshZoomLabel();
}

// Turns the camera to its starting angles and sets it just far enough away for the whole model to
// fit. Bounds of 4 x 2 x 4 have a half diagonal of 3, scaled by 5.75 / 4 to about 4.31. In a wide
// view that gives a distance of 4.31 / sin(20 degrees) * 1.12, about 14.1.
void TechAUnitBrowserWindow::ResetCamera()
{
    OrbitYawDeg = 35.0;
    OrbitPitchDeg = 30.0;
    // Without bounds there is nothing to fit, so the default distance and the zoom limits stay as
    // they were.
    if (!bHasBounds) {
        CameraDistance = DefaultCameraDistance;
        RefreshZoomLabel();
        return;
    }
    double Extent[3] = {};
    double Largest = 0.0;
    for (int Axis = 0; Axis < 3; ++Axis) {
        Extent[Axis] = double(BoundsMax[Axis]) - double(BoundsMin[Axis]);
        Largest = std::max(Largest, Extent[Axis]);
    }
    // Half the box's diagonal is the radius of the sphere around it, so the model stays in view at
    // whatever angle it is orbited to.
    double Radius = 0.5 * std::sqrt(Extent[0] * Extent[0] + Extent[1] * Extent[1] + Extent[2] * Extent[2]);
    // The view draws the model scaled so that its largest side is 5.75.
    if (Largest > 0.000001)
        Radius *= 5.75 / Largest;
    // A scaled radius lies between 2.875, for a model that is a line, and about 4.98, for a cube.
    // The floor therefore matters only for bounds of practically no size, where it keeps the
    // distance above zero.
    Radius = std::max(Radius, 0.25);

    // Taken as half the vertical viewing angle; the horizontal one follows from it and the aspect.
    const double TwentyDeg = 20.0 * S3OViewPi / 180.0;
    double HalfAngle = TwentyDeg;
    double Aspect = 1.0;
    if (S3OViewAspect(*this, Aspect)) {
        // A narrow view fits the model by its horizontal angle.
        const double H = std::atan(std::max(Aspect, 0.05) * std::tan(TwentyDeg));
        // The smaller angle decides. At an aspect of 0.5 the horizontal half-angle is atan(0.5 *
        // 0.364), about 10.3 degrees, and the camera moves back to suit; from 1.0 upwards the 20
        // degrees stand. The lower bound of 0.02 radians keeps the sine below from becoming tiny
        // in a sliver of a view.
        HalfAngle = H > TwentyDeg ? TwentyDeg : (H > 0.02 ? H : 0.02);
    }
    // A sphere just touches the sides of the viewing cone at radius / sin(half-angle), not tan,
    // which would cut its near side. The factor 1.12 leaves a margin around it.
    const double Distance = Radius / std::sin(HalfAngle) * 1.12;
    CameraDistance = Distance;
    DefaultCameraDistance = Distance;
    // The limits scale with the fitted distance: 14.1 gives about 1.7 to 169. The fixed values
    // take over for tiny bounds: a radius of 0.25 in a wide view gives a distance of 0.82 and
    // limits of 0.2 and 20.82.
    MinCameraDistance = std::max(0.12 * Distance, 0.2);
    MaxCameraDistance = std::max(Distance + 20.0, 12.0 * Distance);
    RefreshZoomLabel();
}

// Zoom is the fitted distance over the present one, so half the distance reads 200%. Only the
// shown figure is held to 10 to 500: the camera's own limits reach about 833% up close and 8% far
// out.
void TechAUnitBrowserWindow::RefreshZoomLabel()
{
    if (!pZoomLabel)
        return;
    double Zoom = 100.0;
    if (DefaultCameraDistance > 0.000001)
        Zoom = std::clamp(DefaultCameraDistance / std::max(CameraDistance, 0.000001) * 100.0, 10.0, 500.0);
    char Text[64];
    std::snprintf(Text, sizeof(Text), "Zoom: %.0f%%", Zoom);
    pZoomLabel->sText = Text;
}

// [SECTION] Window protocol ----------------------------------------------------------------------

bool TechAUnitBrowserWindow::Init()
{
    // The base window comes first, since the colours and children set below belong to it.
    if (!GLWindow::Init())
        return false;
    // Destroy drops the sync token, so a window built again needs a live one.
    if (!TechASyncLifetimeToken)
        TechASyncLifetimeToken = std::make_shared<std::atomic<bool>>(true);

    sTitleBarText = "TechA Unit Browser";
    bOcclusionOpaque = true;
    bHasStatusBar = true;
    StatusBarPaddingPx = 7.0;
    StatusBarFontPx = 11;
    MinWidthPx = 760.0;
    MinHeightPx = 460.0;
    // At the minimum size the path fields' font shrinks to a third less and the unit list shows
    // two rows; the desktop holds this to the screen.
    DefaultWidthPx = 1180.0;
    DefaultHeightPx = 740.0;
    S3OViewSetRgba(pColor, 0.035f, 0.042f, 0.055f, 1.0f);
    S3OViewSetRgb(pTitleBarColor, 0.10f, 0.14f, 0.20f);
    S3OViewSetRgb(pTitleBarTextColor, 0.90f, 0.96f, 1.0f);
    S3OViewSetRgb(pBorderColor, 0.42f, 0.58f, 0.70f);
    S3OViewSetRgb(pBorderColorFocussed, 0.90f, 0.86f, 0.34f);

    // These must be set before the input fields are made, as the fields take their first text from
    // them. A window built again starts from the defaults, not from the paths typed earlier.
    TechARepoPath = TechAAssetSync::DefaultSourceRepoPath();
    TechACachePath = TechAAssetSync::DefaultCachePath();
    SetStatusBarText("TechA Unit Browser: sync or index a local TechA cache, then select a unit.");

    // The path field, its Browse and Load buttons and the zoom label are created hidden and
    // inactive. They are still kept up to date: SelectUnit writes the model's path here and
    // RefreshZoomLabel writes the label.
    pPathInput = S3OViewPlace(EmplaceChild<GLTextInput>(9300, 9300), 0.02, 0.812, 0.435, 0.854);
    S3OViewInputStyle(pPathInput);
    pPathInput->Placeholder = "Manual .s3o path...";
    pPathInput->bVisible = false;
    pPathInput->bActive = false;
    pPathInput->SignalSubmitted.connect([this](std::string Text) { LoadModel(Text); });

    // The source and cache paths take the whole width above the view and the side panel: in
    // the side panel alone a home folder's cache path showed cut even maximised.
    pRepoPathInput = S3OViewPlace(EmplaceChild<GLTextInput>(9305, 9305), 0.02, 0.02, 0.98, 0.058);
    S3OViewInputStyle(pRepoPathInput);
    pRepoPathInput->Placeholder = "TechA repo path";
    pRepoPathInput->SetText(TechARepoPath, false);
    // Connected after the first SetText, so only later edits arrive here.
    pRepoPathInput->SignalTextChanged.connect([this](std::string Text) { TechARepoPath = std::move(Text); });

    pCachePathInput = S3OViewPlace(EmplaceChild<GLTextInput>(9306, 9306), 0.02, 0.066, 0.98, 0.104);
    S3OViewInputStyle(pCachePathInput);
    pCachePathInput->Placeholder = "TechA cache path";
    pCachePathInput->SetText(TechACachePath, false);
    // Holds the text exactly as typed; RefreshUnitIndex expands it and fills in the default for an
    // empty one.
    pCachePathInput->SignalTextChanged.connect([this](std::string Text) { TechACachePath = std::move(Text); });

    pSyncButton = S3OViewPlace(EmplaceChild<GLButton>(9307, 9307), 0.53, 0.116, 0.785, 0.165);
    GLThemeStyles::ApplyEditorButtonStyle(pSyncButton);
    pSyncButton->FontPx = 20;
    pSyncButton->sText = "Sync TechA Assets";
    pSyncButton->SignalButtonClick.connect([this] { SyncTechAAssets(); });

    pRefreshUnitsButton = S3OViewPlace(EmplaceChild<GLButton>(9308, 9308), 0.78, 0.116, 0.98, 0.165);
    GLThemeStyles::ApplyEditorButtonStyle(pRefreshUnitsButton);
    pRefreshUnitsButton->FontPx = 20;
    pRefreshUnitsButton->sText = "Refresh Units";
    pRefreshUnitsButton->SignalButtonClick.connect([this] { RefreshUnitIndex(); });

    pSyncInfoBar = S3OViewPlace(EmplaceChild<GLLabel>(9314, 9314), 0.53, 0.175, 0.98, 0.214);
    GLThemeStyles::ApplyEditorLabelStyle(pSyncInfoBar, false, true, 20);
    pSyncInfoBar->PaddingPx = 6.0;
    pSyncInfoBar->Alignment = GLLabel::AlignLeft;
    pSyncInfoBar->bHasBackground = true;
    pSyncInfoBar->bHasBorder = true;
    S3OViewSetRgba(pSyncInfoBar->pBackgroundColor, 0.075f, 0.105f, 0.135f, 0.95f);
    S3OViewSetRgba(pSyncInfoBar->pBorderColor, 0.40f, 0.56f, 0.70f, 1.0f);
    S3OViewSetRgb(pSyncInfoBar->pTextColor, 0.88f, 0.94f, 1.0f);
    // One line: a status longer than the bar ends in "..." inside its border.
    pSyncInfoBar->bElideLines = true;
    pSyncInfoBar->sText = "Sync: idle";

    pBrowseButton = S3OViewPlace(EmplaceChild<GLButton>(9302, 9302), 0.45, 0.812, 0.515, 0.854);
    GLThemeStyles::ApplyEditorButtonStyle(pBrowseButton);
    pBrowseButton->FontPx = 20;
    pBrowseButton->sText = "Browse";
    pBrowseButton->bVisible = false;
    pBrowseButton->bActive = false;
    pBrowseButton->SignalButtonClick.connect([this] { OpenBrowserForModel(); });

    pLoadButton = S3OViewPlace(EmplaceChild<GLButton>(9303, 9303), 0.525, 0.812, 0.595, 0.854);
    GLThemeStyles::ApplyEditorButtonStyle(pLoadButton);
    pLoadButton->FontPx = 20;
    pLoadButton->sText = "Load";
    pLoadButton->bVisible = false;
    pLoadButton->bActive = false;
    pLoadButton->SignalButtonClick.connect([this] { LoadModel(pPathInput ? pPathInput->Text : std::string()); });

    pAutoRotateButton = S3OViewPlace(EmplaceChild<GLToggleButton>(9399, 9399), 0.415, 0.925, 0.525, 0.97);
    GLThemeStyles::ApplyEditorButtonStyle(pAutoRotateButton);
    // Keeps the toggle from choosing its own caption by state; the text is set by hand here and in
    // RefreshAutoRotateButton.
    pAutoRotateButton->bAutoText = false;
    pAutoRotateButton->sText = "Rotate";
    pAutoRotateButton->FontPx = 16;
    pAutoRotateButton->bVisible = true;
    pAutoRotateButton->bActive = true;
    pAutoRotateButton->SetChecked(bAutoRotate, false);
    pAutoRotateButton->SignalToggled.connect([this](bool bOn) {
        // The flag changes first, because RefreshAutoRotateButton reads it back into the button.
        bAutoRotate = bOn;
        RefreshAutoRotateButton();
        SetStatusBarText(std::string("TechA Unit Browser: auto rotate ") + (bOn ? "on" : "off"));
    });

    pPlayScriptButton = S3OViewPlace(EmplaceChild<GLButton>(9400, 9400), 0.285, 0.925, 0.35, 0.97);
    S3OViewControlStyle(pPlayScriptButton, 16);
    pPlayScriptButton->sText = "Play";
    pPlayScriptButton->SignalButtonClick.connect([this] { PlaySelectedUnitScript(); });

    pStopScriptButton = S3OViewPlace(EmplaceChild<GLButton>(9401, 9401), 0.352, 0.925, 0.417, 0.97);
    S3OViewControlStyle(pStopScriptButton, 16);
    pStopScriptButton->sText = "Stop";
    pStopScriptButton->SignalButtonClick.connect([this] { StopSelectedUnitScript(); });

    for (int i = 0; i < TeamColorButtonCount; ++i) {
        // Seven swatches of 0.035 with gaps of 0.004: the last runs from 0.246 to 0.281 and ends
        // just before Play at 0.285. An eighth would lie over that button.
        const double SX1 = 0.012 + 0.039 * i;
        GLButton* Swatch = S3OViewPlace(EmplaceChild<GLButton>(9420 + i, 9420 + i), SX1, 0.925, SX1 + 0.035, 0.97);
        GLThemeStyles::ApplyEditorButtonStyle(Swatch);
        const GLColor Colour(S3OViewSwatches[i][0], S3OViewSwatches[i][1], S3OViewSwatches[i][2], 1.0f);
        S3OViewSetRgba(Swatch->pButtonColor, Colour.R, Colour.G, Colour.B, 1.0f);
        S3OViewSetRgba(Swatch->pBorderColor, 0.95f, 0.97f, 1.0f, 0.95f);
        Swatch->sText.clear();
        // The colour is captured by value, since the local one ends with this pass of the loop.
        Swatch->SignalButtonClick.connect([this, Colour] { SetTeamColor(Colour); });
        pTeamColorButtons[size_t(i)] = Swatch;
    }

    for (int i = 0; i < 6; ++i) {
        // The row is shared with the two turret buttons, which end at 0.162, just left of this
        // start at 0.165.
        const double SX1 = 0.165 + 0.05 * i;
        GLButton* Button = S3OViewPlace(EmplaceChild<GLButton>(9402 + i, 9402 + i), SX1, 0.875, SX1 + 0.048, 0.92);
        S3OViewControlStyle(Button, 14);
        Button->sText = S3OViewRoutines[i].Caption;
        // Copied into a string so that the handler owns its text.
        const std::string Routine = S3OViewRoutines[i].Name;
        Button->SignalButtonClick.connect([this, Routine] { RunSelectedUnitRoutine(Routine); });
        pScriptActionButtons[size_t(i)] = Button;
    }
    // The rig row spans the view's width from the left edge: at 0.045 each its five-character
    // captions did not fit a window of the default size.
    for (int i = 0; i < 8; ++i) {
        // The last of the eight runs from 0.46 to 0.522, close to the side panel's left edge at
        // 0.53.
        const double SX1 = 0.012 + 0.064 * i;
        GLButton* Button = S3OViewPlace(EmplaceChild<GLButton>(9408 + i, 9408 + i), SX1, 0.825, SX1 + 0.062, 0.87);
        S3OViewControlStyle(Button, 13);
        Button->sText = S3OViewRigControls[i].Caption;
        const std::string Control = S3OViewRigControls[i].Name;
        Button->SignalButtonClick.connect([this, Control] { ApplyRigControl(Control); });
        pScriptActionButtons[size_t(6 + i)] = Button;
    }
    for (int i = 0; i < 2; ++i) {
        const double SX1 = 0.045 + 0.06 * i;
        GLButton* Button = S3OViewPlace(EmplaceChild<GLButton>(9416 + i, 9416 + i), SX1, 0.875, SX1 + 0.057, 0.92);
        S3OViewControlStyle(Button, 14);
        Button->sText = S3OViewTurretControls[i].Caption;
        const std::string Control = S3OViewTurretControls[i].Name;
        Button->SignalButtonClick.connect([this, Control] { ApplyRigControl(Control); });
        // After six routine buttons and eight rig buttons.
        pScriptActionButtons[size_t(14 + i)] = Button;
    }

    pZoomLabel = S3OViewPlace(EmplaceChild<GLLabel>(9304, 9304), 0.235, 0.748, 0.435, 0.788);
    GLThemeStyles::ApplyEditorLabelStyle(pZoomLabel, false, true, 20);
    pZoomLabel->Alignment = GLLabel::AlignRight;
    pZoomLabel->bVisible = false;
    pZoomLabel->bActive = false;

    pFactionTabs = S3OViewPlace(EmplaceChild<GLTabs>(9310, 9310), 0.53, 0.225, 0.98, 0.455);
    pFactionTabs->HeaderRatio = 0.18;
    // The strip is short at the default size; its faction names keep the theme's text size.
    pFactionTabs->HeaderTextPaddingPx = 6.0;
    pFactionTabs->HeaderGapPx = 4.0;
    S3OViewSetRgb(pFactionTabs->pHeaderBackColor, 0.06f, 0.09f, 0.14f);
    S3OViewSetRgb(pFactionTabs->pHeaderBorderColor, 0.48f, 0.62f, 0.82f);
    S3OViewSetRgb(pFactionTabs->pTabColor, 0.12f, 0.16f, 0.24f);
    S3OViewSetRgb(pFactionTabs->pTabHoverColor, 0.18f, 0.24f, 0.34f);
    S3OViewSetRgb(pFactionTabs->pTabActiveColor, 0.24f, 0.36f, 0.56f);
    S3OViewSetRgb(pFactionTabs->pTabTextColor, 0.96f, 0.98f, 1.0f);
    S3OViewSetRgb(pFactionTabs->pContentBorderColor, 0.52f, 0.68f, 0.86f);
    for (int i = 0; i < FactionTabCount; ++i) {
        // The tab state only borrows the panel, list and scroll bar pointers stored below; Destroy
        // resets it.
        FactionTabState& Tab = FactionTabs[size_t(i)];
        Tab.Label = S3OViewFactionLabels[i];
        auto Panel = std::make_unique<GLPanel>(9400 + i);
        // Taken before the move into AddTab, which leaves the unique_ptr empty.
        GLPanel* RawPanel = Panel.get();
        pFactionTabs->AddTab(Tab.Label, std::move(Panel));
        RawPanel->bHasBackground = false;
        RawPanel->bHasBorder = false;
        RawPanel->PaddingPx = 0.0;
        RawPanel->GapPx = 0.0;
        RawPanel->Layout = GLPanel::LayoutNone;
        Tab.pPanel = RawPanel;

        auto* List = new GLListBox(9500 + 10 * i);
        S3OViewPlace(List, 0.0, 0.0, 0.97, 1.0);
        RawPanel->AddChild(9500 + 10 * i, List, true);
        List->bKeyboardNavigationEnabled = true;
        List->FontPx = 20;
        // "Internal - Display name": the name's end tells units of one family apart.
        List->bElideMiddle = true;
        List->VisibleRows = 10;
        auto* Scroll = new GLScrollBarV(9501 + 10 * i);
        S3OViewPlace(Scroll, 0.97, 0.0, 1.0, 1.0);
        RawPanel->AddChild(9501 + 10 * i, Scroll, true);
        List->AttachScrollBar(Scroll);
        Tab.pList = List;
        Tab.pScroll = Scroll;

        // A row number means nothing outside its tab: UnitIndices turns it into a position in the
        // unit index. The bounds test also covers -1, a list with nothing selected. The tab is
        // brought forward and given the keyboard before the unit is chosen.
        List->SignalSelectionChanged.connect([this, i](int Row) {
            FactionTabState& State = FactionTabs[size_t(i)];
            bUnitListKeyboardActive = true;
            if (pFactionTabs && pFactionTabs->ActiveTab != i)
                pFactionTabs->SetActiveTab(i, false);
            GLListBox::SetKeyboardNavigationTarget(State.pList);
            if (Row >= 0 && Row < int(State.UnitIndices.size()))
                SelectUnit(State.UnitIndices[size_t(Row)]);
        });
        // Activating the row that is already selected does not load the model again, as SelectUnit
        // sees the same index and only refreshes the tabs and stats.
        List->SignalItemActivated.connect([this, i](int Row) {
            const FactionTabState& State = FactionTabs[size_t(i)];
            if (Row >= 0 && Row < int(State.UnitIndices.size()))
                SelectUnit(State.UnitIndices[size_t(Row)]);
        });
    }
    // Done before the handler is connected, so that setting the first tab cannot start a selection
    // while the unit index is still to be built.
    pFactionTabs->SetActiveTab(0, false);
    pFactionTabs->SignalTabChanged.connect([this](int Tab) { HandleFactionTabChanged(Tab); });

    // Left of its scroll bar, so that the bar covers no wrapped line's last character.
    pStatsText = S3OViewPlace(EmplaceChild<GLTextArea>(9312, 9312), 0.53, 0.47, 0.96, 0.98);
    pStatsText->bReadOnly = true;
    pStatsText->bWrapAtSpaces = true;
    pStatsText->ForceScrollBarVisible = true;
    pStatsText->bHasBorder = true;
    pStatsText->PaddingPx = 8.0;
    pStatsText->FontPx = 20;
    pStatsText->LineSpacing = 1.15;
    S3OViewSetRgb(pStatsText->pBackColor, 0.07f, 0.095f, 0.13f);
    S3OViewSetRgb(pStatsText->pBorderColor, 0.38f, 0.52f, 0.66f);
    S3OViewSetRgb(pStatsText->pTextColor, 0.92f, 0.96f, 1.0f);
    // A placeholder: RefreshUnitIndex below replaces it through RefreshStatsPanel.
    pStatsText->SetText("TechA assets not synced yet.", false);

    pStatsScroll = S3OViewPlace(EmplaceChild<GLScrollBarV>(9313, 9313), 0.963, 0.475, 0.978, 0.975);
    pStatsText->AttachScrollBar(pStatsScroll);

    RefreshAutoRotateButton();
    RefreshUiText();
    // Has to stay last. It fills the lists and the stats text and may load a model at once, so the
    // widgets and their handlers must all exist.
    RefreshUnitIndex();
    return true;
}

void TechAUnitBrowserWindow::Destroy()
{
    // First, so that no sync job is at work while the state below is taken apart.
    ShutdownTechASyncWorker();
    ReleaseGPUMesh();
    ReleaseTexture();
    // ClearMesh releases the shared renderer's entry for these arrays first.
    ClearMesh();
    // The window only borrows these pointers. They are cleared before the base class tears down,
    // so a late call to one of the refresh methods returns early and does not reach a dead widget.
    pPathInput = pRepoPathInput = pCachePathInput = nullptr;
    pZoomLabel = nullptr;
    pBrowseButton = pLoadButton = nullptr;
    pTeamColorButtons.fill(nullptr);
    pAutoRotateButton = nullptr;
    pPlayScriptButton = pStopScriptButton = nullptr;
    pScriptActionButtons.fill(nullptr);
    pSyncButton = pRefreshUnitsButton = nullptr;
    pSyncInfoBar = nullptr;
    pFactionTabs = nullptr;
    pStatsText = nullptr;
    pStatsScroll = nullptr;
    // The index and both forms of the selection go together; a leftover name would be looked up
    // again by the next RefreshUnitList.
    UnitIndex.Clear();
    SelectedUnitIndex = -1;
    SelectedUnitInternalName.clear();
    for (FactionTabState& Tab : FactionTabs)
        Tab = FactionTabState{};
    LoadedModel = S3OModel{};
    Animation.Clear();
    AnimationLastUpdateSec = 0.0;
    ErrorMessage.clear();
    ModelPathText.clear();
    GLWindow::Destroy();
}

void TechAUnitBrowserWindow::Render(double DeltaX, double DeltaY)
{
    // Both run before anything is measured or drawn, so what they change shows in this same frame.
    PollTechASyncProgress();
    UpdateAnimation();
    // The inputs' rows are 3.8 % of the content height: in a small window a 20 px font would
    // spill onto the row below, so it shrinks to what the row holds.
    const double ScreenH = p && p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 0.0;
    for (GLTextInput* Input : {pPathInput, pRepoPathInput, pCachePathInput}) {
        if (!Input || ScreenH <= 0.0)
            continue;
        double IX1 = 0.0, IY1 = 0.0, IX2 = 0.0, IY2 = 0.0;
        GetChildRectScaling(Input, IX1, IY1, IX2, IY2);
        // The font takes 62% of the row. With content 1.3 units high on a 1080 pixel screen a row
        // is 0.038 * 1.3 * 0.5 * 1080, about 26.7 pixels, which gives a font of 16. The result is
        // held to 8 to 20.
        const int Fit = int(std::floor(0.62 * std::fabs(IY1 - IY2) * 0.5 * ScreenH));
        Input->FontPx = std::clamp(Fit, 8, 20);
    }
    // A unit list holds the rows its height has room for at its font (as last drawn): a fixed
    // ten rows ran into each other in a small window.
    for (FactionTabState& Tab : FactionTabs) {
        GLListBox* List = Tab.pList;
        // A list that has not been laid out yet has no height and keeps the row count it has.
        if (!List || ScreenH <= 0.0 || !(List->LY1 > List->LY2))
            continue;
        const double HeightPx = (List->LY1 - List->LY2) * 0.5 * ScreenH;
        // A row takes 1.3 times the font size: 200 pixels at a font of 20 hold 200 / 26, so 7
        // whole rows. At least one row is kept however small the window.
        const int Rows = std::max(1, int(HeightPx / (std::max(List->FontPx, 8) * 1.3)));
        // The view is clamped only when the count changes, and after the new count is stored, so
        // an ordinary frame leaves the scroll position alone.
        if (Rows != List->VisibleRows) {
            List->VisibleRows = Rows;
            List->ClampView();
        }
    }
    // The model view is drawn between the frame and the widgets: the controls that lie on it
    // are drawn once, over it.
    GLWindow::Render(DeltaX, DeltaY);
}

void TechAUnitBrowserWindow::RenderBeforeChildWindows(double DeltaX, double DeltaY)
{
    RenderModelInContent(DeltaX, DeltaY);
}

// [SECTION] Unit index, list and selection -------------------------------------------------------

void TechAUnitBrowserWindow::RefreshUnitIndex()
{
    // While the field exists its text decides. It is expanded, replaced by the default if empty,
    // and written back only if that changed it, without a signal, so the user sees the folder
    // really used.
    if (pCachePathInput) {
        TechACachePath = tarvik_spring::ExpandUserPath(pCachePathInput->Text);
        if (TechACachePath.empty())
            TechACachePath = TechAAssetSync::DefaultCachePath();
        if (pCachePathInput->Text != TechACachePath)
            pCachePathInput->SetText(TechACachePath, false);
    } else if (TechACachePath.empty()) {
        TechACachePath = TechAAssetSync::DefaultCachePath();
    }
    // From here until RefreshUnitList has run, the positions held in the tabs and in
    // SelectedUnitIndex may belong to the previous index.
    const bool bIndexed = UnitIndex.Rebuild(TechACachePath);
    // The log goes through "%s" because a percent sign in it would otherwise be read as a format.
    Core::Info("%s", UnitIndex.LastLog.c_str());
    SetStatusBarText(bIndexed ? "TechA Unit Browser: unit index refreshed."
                              : std::string("TechA Unit Browser: ") + "no units indexed.");
    // Also runs when nothing was indexed, so the lists match what the index holds now. The stats
    // follow last, as they read the selection made here.
    RefreshUnitList();
    RefreshStatsPanel();
}

// An unknown or empty faction falls to the first tab, not to -1. Callers can therefore use the
// result as an index unchecked, and a unit with an odd faction still shows up somewhere.
int TechAUnitBrowserWindow::FactionTabIndexForName(const std::string& Name) const
{
    const std::string Label = tarvik_spring::unit_index::CanonicalFactionLabel(Name, "");
    for (int i = 0; i < FactionTabCount; ++i)
        if (FactionTabs[size_t(i)].Label == Label)
            return i;
    return 0;
}

int TechAUnitBrowserWindow::FactionTabIndexForUnit(const TechAUnitDef& Def) const
{
    return FactionTabIndexForName(Def.Faction);
}

void TechAUnitBrowserWindow::RefreshUnitList()
{
    if (!pFactionTabs)
        return;
    // The unit is looked for by name because its position can change: one that stood at 7 may
    // stand at 9 after a rebuild. The position serves only when no name is stored.
    std::string Wanted = SelectedUnitInternalName;
    if (Wanted.empty())
        if (const TechAUnitDef* Def = UnitIndex.UnitAt(SelectedUnitIndex))
            Wanted = Def->InternalName;

    // The first unit in tab order, not simply position 0. If unit 0 belongs to the second tab and
    // unit 4 is the first one of the first tab, this becomes 4.
    int FirstPosition = -1;
    int WantedPosition = -1;
    for (FactionTabState& Tab : FactionTabs) {
        Tab.UnitIndices.clear();
        std::vector<std::string> Rows;
        int WantedRow = -1;
        int RememberedRow = -1;
        for (int u = 0; u < int(UnitIndex.Units.size()); ++u) {
            const TechAUnitDef& Def = UnitIndex.Units[size_t(u)];
            if (FactionTabs[size_t(FactionTabIndexForUnit(Def))].Label != Tab.Label)
                continue;
            // UnitIndices and Rows grow together, one entry each per unit, so a list row can be
            // used directly as an index into UnitIndices. A unit skipped in one must be skipped in
            // the other.
            const int Row = int(Tab.UnitIndices.size());
            Tab.UnitIndices.push_back(u);
            std::string Text = Def.InternalName;
            if (!Def.DisplayName.empty() && Def.DisplayName != Def.InternalName)
                Text += " - " + Def.DisplayName;
            Rows.push_back(std::move(Text));
            if (FirstPosition < 0)
                FirstPosition = u;
            // If several units share a name, the first one wins, both for the position and for the
            // row.
            if (!Wanted.empty() && Def.InternalName == Wanted) {
                if (WantedPosition < 0)
                    WantedPosition = u;
                if (WantedRow < 0)
                    WantedRow = Row;
            }
            // The unit last chosen in this tab. It is used only if the wanted unit is not here, so
            // that each tab keeps its own place.
            if (RememberedRow < 0 && !Tab.SelectedInternalName.empty() && Def.InternalName == Tab.SelectedInternalName)
                RememberedRow = Row;
        }
        if (!Tab.pList)
            continue;
        // The items go in before the selection, since the row number refers to the new ones.
        Tab.pList->SetItems(Rows);
        const int Row = WantedRow >= 0 ? WantedRow : RememberedRow;
        Tab.pList->SetSelectedIndex(Row, false);
        // With no row left to select, the remembered name is dropped too, so a unit that has gone
        // from the index is not looked for again.
        Tab.SelectedInternalName =
            Row >= 0 ? UnitIndex.Units[size_t(Tab.UnitIndices[size_t(Row)])].InternalName : std::string();
    }

    // The unit selected before, or else the first one in the tabs; -1 is left only when no tab has
    // a unit.
    const int Target = WantedPosition >= 0 ? WantedPosition : FirstPosition;
    if (Target < 0) {
        SelectedUnitIndex = -1;
        SelectedUnitInternalName.clear();
        RefreshStatsPanel();
    } else if (Target == SelectedUnitIndex) {
        SyncFactionTabsToSelection(UnitIndex.UnitAt(Target));
    } else {
        SelectUnit(Target);
    }
}

void TechAUnitBrowserWindow::SelectUnit(int Index)
{
    const TechAUnitDef* Def = UnitIndex.UnitAt(Index);
    // The same unit again: its model is not loaded a second time, only the name, tabs and stats
    // are brought up to date.
    if (Index == SelectedUnitIndex) {
        if (Def) {
            SelectedUnitInternalName = Def->InternalName;
            SyncFactionTabsToSelection(Def);
        }
    } else {
        // Stored before the tabs and lists are touched. If one of them calls back with the same
        // index, that call takes the short branch above and does not load the model again.
        SelectedUnitIndex = Index;
        if (Def) {
            SelectedUnitInternalName = Def->InternalName;
            Core::Info("TechA selected unit='%s' model='%s'\n", Def->InternalName.c_str(),
                       Def->ResolvedModelPath.c_str());
            SyncFactionTabsToSelection(Def);
            if (!Def->ResolvedModelPath.empty()) {
                // Shows the path without raising the field's signal; the load is the explicit call
                // below.
                SetLoadPathText(Def->ResolvedModelPath, false);
                if (!LoadModel(Def->ResolvedModelPath)) {
                    // The unit's own model would not load: the view empties rather than go on
                    // showing the unit before, and the status says why.
                    ClearMesh();
                    ReleaseGPUMesh();
                    ReleaseTexture();
                    SetStatusBarText("TechA Unit Browser: model failed for " + Def->InternalName + ": " + LastError());
                }
            } else {
                // ClearMesh releases the renderer's cache entry before the arrays go.
                ClearMesh();
                ReleaseGPUMesh();
                ReleaseTexture();
                SetStatusBarText("TechA Unit Browser: model missing for " + Def->InternalName);
            }
        } else {
            // No unit has this index, so the name goes as well, and RefreshStatsPanel below finds
            // no unit and shows a general message.
            SelectedUnitInternalName.clear();
        }
    }
    RefreshStatsPanel();
}

// Makes the lists, the active tab and the keyboard agree with a unit chosen elsewhere. It loads
// nothing, so SelectUnit and RefreshUnitList can both call it.
void TechAUnitBrowserWindow::SyncFactionTabsToSelection(const TechAUnitDef* Def)
{
    if (!Def)
        return;
    SelectedUnitInternalName = Def->InternalName;
    const int T = FactionTabIndexForUnit(*Def);
    for (FactionTabState& Tab : FactionTabs) {
        if (!Tab.pList)
            continue;
        for (int Row = 0; Row < int(Tab.UnitIndices.size()); ++Row) {
            const TechAUnitDef* RowDef = UnitIndex.UnitAt(Tab.UnitIndices[size_t(Row)]);
            // Compared by name, and the first match is taken. Tabs without the unit keep their own
            // selected row, which HandleFactionTabChanged goes back to.
            if (RowDef && RowDef->InternalName == Def->InternalName) {
                Tab.pList->SetSelectedIndex(Row, false);
                break;
            }
        }
    }
    FactionTabState& Tab = FactionTabs[size_t(T)];
    Tab.SelectedInternalName = Def->InternalName;
    // Left alone when the right tab is already in front, so a selection made inside it causes no
    // change of tab.
    if (pFactionTabs && pFactionTabs->ActiveTab != T)
        pFactionTabs->SetActiveTab(T, false);
    bUnitListKeyboardActive = true;
    GLListBox::SetKeyboardNavigationTarget(Tab.pList);
}

// Changing the tab also changes the unit: the tab's own selected row comes back, or its first unit
// if it has none. A tab without units takes the keyboard but leaves the present unit selected.
void TechAUnitBrowserWindow::HandleFactionTabChanged(int TabIndex)
{
    if (TabIndex < 0 || TabIndex >= FactionTabCount)
        return;
    const FactionTabState& Tab = FactionTabs[size_t(TabIndex)];
    bUnitListKeyboardActive = true;
    GLListBox::SetKeyboardNavigationTarget(Tab.pList);
    const int Row = Tab.pList ? Tab.pList->SelectedIndex : -1;
    if (Row >= 0 && Row < int(Tab.UnitIndices.size()))
        SelectUnit(Tab.UnitIndices[size_t(Row)]);
    else if (!Tab.UnitIndices.empty())
        SelectUnit(Tab.UnitIndices.front());
}

void TechAUnitBrowserWindow::RefreshStatsPanel()
{
    if (!pStatsText)
        return;
    std::string Text;
    if (const TechAUnitDef* Def = UnitIndex.UnitAt(SelectedUnitIndex)) {
        // An empty text shows as a dash, so that no line ends right after its label.
        const auto Value = [](const std::string& V) { return V.empty() ? std::string("-") : V; };
        using tarvik_spring::FormatStat;
        Text += "Internal: " + Value(Def->InternalName) + "\n";
        Text += "Faction: " + Value(Def->Faction) + "\n";
        Text += "Name: " + Value(Def->DisplayName) + "\n";
        Text += "Description: " + Value(Def->Description) + "\n";
        Text += "Object: " + Value(Def->ObjectName) + "\n";
        Text += "Model: " + (Def->ResolvedModelPath.empty() ? std::string("missing") : Def->ResolvedModelPath) + "\n\n";
        Text += "Health: " + FormatStat(Def->MaxDamage) + "\n";
        Text += "Metal: " + FormatStat(Def->BuildCostMetal) + "\n";
        Text += "Energy: " + FormatStat(Def->BuildCostEnergy) + "\n";
        Text += "Build time: " + FormatStat(Def->BuildTime) + "\n";
        Text += "Speed: " + FormatStat(Def->MaxVelocity) + "\n";
        Text += "Accel: " + FormatStat(Def->Acceleration) + "\n";
        Text += "Brake: " + FormatStat(Def->BrakeRate) + "\n";
        Text += "Turn: " + FormatStat(Def->TurnRate) + "\n";
        Text += "Sight: " + FormatStat(Def->SightDistance) + "\n";
        Text += "Radar: " + FormatStat(Def->RadarDistance) + "\n";
        Text += "Weapons: " + Value(Def->WeaponSummary) + "\n";
        if (!Def->WeaponDetails.empty()) {
            Text += "Weapon stats:\n";
            // Numbered from 1 for the reader, while the vector counts from 0.
            for (size_t i = 0; i < Def->WeaponDetails.size(); ++i)
                Text += "  " + std::to_string(i + 1) + ". " + Def->WeaponDetails[i] + "\n";
        }
        Text += "\nLua: " + Value(Def->SourceLuaPath);
    } else if (!UnitIndex.Units.empty()) {
        Text = "Select a unit.";
    } else {
        std::error_code Error;
        // With the error_code a missing or unreadable folder gives false and throws nothing. The
        // folder's presence tells a cache without unit definitions from one that was not synced.
        const bool bUnitsFolder = std::filesystem::is_directory(std::filesystem::path(TechACachePath) / "units", Error);
        Text = bUnitsFolder ? "No unit definitions found." : "TechA assets not synced yet.";
    }
    // Back to the top, since a position in the last unit's text may lie past the end of a shorter
    // one.
    pStatsText->CursorPos = 0;
    pStatsText->ScrollRow = 0;
    pStatsText->SetText(Text, false);
}
