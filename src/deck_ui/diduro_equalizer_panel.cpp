/*
 * Shows an on/off toggle, a "Flat" button and one gain slider per frequency band, and reports
 * changes through signals. BandGainsDb and bEnabled hold the state; sliders, labels and colours
 * are views brought in line with it. User input arrives through the handlers or the mouse wheel,
 * is snapped to the gain step, stored, shown and then emitted, while the setters do the same for
 * the owner and emit on request. Init builds the widgets and resets the state, so the owner
 * applies its saved settings after it. Each frame Render refreshes the texts and places the band
 * labels before the base class draws.
 */
#include "deck_ui/diduro_equalizer_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "ui/glutf8.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/gltheme_styles.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;

// Child window ids; band i adds i to the band ones.
constexpr int kEqControlBoxId = 19101;
constexpr int kEqBandRowId = 19102;
constexpr int kEqToggleId = 19104;
constexpr int kEqResetId = 19105;
// The bases lie at least 100 apart, which keeps the ranges from overlapping up to 100 bands: band
// 3 has slider 19403 and frequency label 19503.
constexpr int kEqColumnId = 19200;
constexpr int kEqSliderId = 19400;
constexpr int kEqFreqLabelId = 19500;
constexpr int kEqValueLabelId = 19600;
constexpr int kEqLabelRoomId = 19700;

// Shared by the slider's step, the wheel and SnapBandGainDb, so that all three land on the same
// values.
constexpr double kEqGainStepDb = 0.5;
// Band label sizes (the theme scales them) and the room around a label's text.
constexpr int kEqValueLabelPx = 10, kEqFreqLabelPx = 13;
// The margin is added on both sides of a text; the gap separates texts on the same line.
constexpr double kEqLabelMarginPx = 2.0, kEqLabelGapPx = 4.0;
// Only measured, never shown. It has to stay at least as wide as any text FormatBandGainDb gives
// within the gain range, or labels could shift while a slider moves.
constexpr const char* kEqWidestGain = "-18.0 dB";

const GLColor kEqOnGreen(0.0f, 0.75f, 0.0f, 1.0f);

void StyleEqResetButton(GLButton* Button)
{
    if (!Button)
        return;
    GLThemeStyles::ApplyButtonPalette(Button, GLColor(0.5f, 0.08f, 0.08f, 1.0f), GLColor(0.82f, 0.18f, 0.1f, 1.0f),
                                      &GLTheme::OverlayBorderColor(), &GLTheme::PrimaryTextColor());
    Button->FontPx = 15;
    Button->bScaleFontWithControl = true;
    Button->TextPaddingPx = 5.0;
    Button->bResizable = false;
    Button->bDraggable = false;
    Button->ResizeHandlePx = 0.0;
}

void StyleEqEnableToggle(GLToggleButton* Toggle)
{
    if (!Toggle)
        return;
    Toggle->sTextOn = "EQ On";
    Toggle->sTextOff = "EQ Off";
    Toggle->bAutoText = true;
    Toggle->bShowIndicator = true;
    Toggle->bDrawCheckX = true;
    Toggle->IndicatorRatio = 0.2;
    Toggle->bResizable = false;
    Toggle->bDraggable = false;
    Toggle->FontPx = 14;
    Toggle->bScaleFontWithControl = true;
    Toggle->TextPaddingPx = 5.0;
    Toggle->ResizeHandlePx = 0.0;
    GLThemeStyles::ApplyTogglePalette(Toggle, kEqOnGreen, GLColor(0.42f, 0.1f, 0.1f, 1.0f),
                                      &GLTheme::OverlayBorderColor());
    Draw::CopyColour(Toggle->pButtonColorOnHover, kEqOnGreen);
    Draw::CopyColour(Toggle->pIndicatorColorOn, kEqOnGreen);
    Draw::CopyColour(Toggle->pTextColor, GLColor(0.98f, 0.92f, 0.18f, 1.0f));
    // Comes last, when both texts and bAutoText are in place.
    Toggle->UpdateAutoText();
}

void StyleEqBandSlider(GLSlider* Slider)
{
    if (!Slider)
        return;
    Slider->Mode = GLSlider::Vertical;
    Slider->SetRange(DIDuroEqualizerPanel::kMinGainDb, DIDuroEqualizerPanel::kMaxGainDb);
    Slider->Step = kEqGainStepDb;
    Slider->SetValue(0.0, false);
    Slider->PageStep = 0.125;
    Slider->ThumbRatio = 0.14;
    Slider->BorderWidth = 2.0;
    Slider->bDirectTrackClick = true;
    Slider->bResizable = false;
    Slider->bDraggable = false;
    Slider->ResizeHandlePx = 0.0;
    Draw::CopyColour(Slider->pTrackColor, GLColor(0.05f, 0.07f, 0.1f, 1.0f));
    Draw::CopyColour(Slider->pFillColor, kEqOnGreen);
    Draw::CopyColour(Slider->pThumbColor, GLColor(0.98f, 0.88f, 0.2f, 1.0f));
    Draw::CopyColour(Slider->pThumbHoverColor, GLColor(0.18f, 0.92f, 0.98f, 1.0f));
    Draw::CopyColour(Slider->pBorderColor, GLColor(0.52f, 0.64f, 0.82f, 1.0f));
    Draw::CopyColour(Slider->pBorderColorFocussed, GLColor(0.98f, 0.94f, 0.34f, 1.0f));
}

// The value and frequency labels differ only in size, vertical alignment and colour.
void StyleEqBandLabel(GLLabel* Label, int FontPx, GLLabel::VerticalTextAlign Vertical, const GLColor& Text)
{
    if (!Label)
        return;
    // The style helper goes first so that the fields set below win over whatever it assigns.
    GLThemeStyles::ApplyEditorLabelStyle(Label, false, true, FontPx);
    Label->bHasBackground = false;
    Label->bHasBorder = false;
    Label->PaddingPx = 0.0;
    Label->FontPx = FontPx;
    Label->bScaleFontWithControl = true;
    Label->Alignment = GLLabel::AlignCenter;
    Label->VerticalAlignment = Vertical;
    Draw::CopyColour(Label->pTextColor, Text);
}

void SetEqAlpha(GLColor* Colour, float Alpha)
{
    if (Colour)
        Colour->Alpha = Alpha;
}

} // namespace

// The index is a band's identity everywhere: in the gain and widget arrays, in the child ids and
// in SignalBandChanged. Reordering the entries changes what stored gains mean.
const DIDuroEqualizerPanel::BandSpec DIDuroEqualizerPanel::kBandSpecs[BandCount] = {
    {"31 Hz", 31.0},   {"62 Hz", 62.0},   {"125 Hz", 125.0}, {"250 Hz", 250.0}, {"500 Hz", 500.0},
    {"1 kHz", 1000.0}, {"2 kHz", 2000.0}, {"4 kHz", 4000.0}, {"8 kHz", 8000.0}, {"16 kHz", 16000.0},
};

DIDuroEqualizerPanel::DIDuroEqualizerPanel() = default;

DIDuroEqualizerPanel::DIDuroEqualizerPanel(int iChildWindowID) : GLPanel(iChildWindowID) {}

DIDuroEqualizerPanel::~DIDuroEqualizerPanel() = default;

// ---- Values ----------------------------------------------------------------------------

double DIDuroEqualizerPanel::SnapBandGainDb(double GainDb)
{
    // NaN would pass through both round and clamp and end up in the stored gains, so it becomes
    // flat. Infinities need no such test, as clamp brings them to a limit.
    if (std::isnan(GainDb))
        return 0.0;
    // Rounds to the nearest multiple of 0.5, halves away from zero: 3.3 / 0.5 = 6.6 rounds to 7
    // and gives 3.5. Clamping comes after rounding, so the result cannot leave the range.
    return std::clamp(std::round(GainDb / kEqGainStepDb) * kEqGainStepDb, kMinGainDb, kMaxGainDb);
}

std::string DIDuroEqualizerPanel::FormatBandGainDb(double GainDb)
{
    // Rounding to tenths first decides what counts as zero: -0.04 becomes -0.0 and reads "0 dB"
    // rather than "-0.0 dB", while 3.5 reads "+3.5 dB". The negated comparison also sends NaN to
    // "0 dB".
    const double Rounded = std::round(10.0 * GainDb) / 10.0;
    if (!(std::fabs(Rounded) >= 0.05))
        return "0 dB";
    char Text[48];
    std::snprintf(Text, sizeof(Text), "%+.1f dB", Rounded);
    return Text;
}

// ---- Life cycle ------------------------------------------------------------------------

bool DIDuroEqualizerPanel::Init()
{
    // When the base fails nothing is built and the widget pointers stay as they were.
    if (!GLPanel::Init())
        return false;
    Layout = LayoutHorizontal;
    bAutoLayout = true;
    PaddingPx = 4.0;
    GapPx = 6.0;
    GLThemeStyles::ApplyEditorPanelSurface(this);
    // Set after ApplyEditorPanelSurface so that these values hold whatever the helper assigns.
    bHasBackground = true;
    bHasBorder = true;
    GapPx = 4.0;
    bClipChildren = true;
    BorderWidth = 3.0;
    PaddingPx = 4.0;
    BuildUi();
    // Runs after BuildUi because it also updates the widgets. Every Init starts enabled and flat
    // without emitting, so gains set earlier are lost.
    SetEnabled(true, false);
    ResetFlat(false);
    return true;
}

// The widget pointers are borrowed from the child tree. Once the base has torn that down they are
// cleared, and the null checks in the setters and view updates then skip the missing widgets. The
// gains and bEnabled stay readable until the next Init.
void DIDuroEqualizerPanel::Destroy()
{
    GLPanel::Destroy();
    pControlBox = nullptr;
    pBandRow = nullptr;
    pResetButton = nullptr;
    pEnableToggle = nullptr;
    BandColumns.fill(nullptr);
    BandSliders.fill(nullptr);
    BandValueLabels.fill(nullptr);
    BandFreqLabels.fill(nullptr);
}

// Builds two children: the control box, fixed at 164 pixels, and the band row, which takes the
// remaining width. Each band is a vertical column in that row. All widgets must exist before the
// styling and the first sync at the end, which work through the stored pointers.
void DIDuroEqualizerPanel::BuildUi()
{
    pControlBox = EmplaceChild<GLPanel>(1, kEqControlBoxId);
    pControlBox->Layout = LayoutVertical;
    pControlBox->bAutoLayout = true;
    pControlBox->bHasBackground = false;
    pControlBox->bHasBorder = false;
    pControlBox->PaddingPx = 6.0;
    pControlBox->GapPx = 6.0;

    pBandRow = EmplaceChild<GLPanel>(2, kEqBandRowId);
    pBandRow->Layout = LayoutHorizontal;
    pBandRow->bAutoLayout = true;
    pBandRow->bHasBackground = false;
    pBandRow->bHasBorder = false;
    pBandRow->PaddingPx = 0.0;
    pBandRow->GapPx = 4.0;

    SetChildLayoutFixedPx(1, 164.0);
    SetChildLayoutWeight(2, 1.0);

    GLThemeStyles::ApplyEditorPanelSurface(pControlBox);
    pControlBox->bHasBackground = true;
    pControlBox->bHasBorder = true;
    pControlBox->BorderWidth = 3.0;
    pControlBox->PaddingPx = 6.0;
    pControlBox->GapPx = 6.0;
    pControlBox->MinWidthPx = 164.0;
    pControlBox->MinHeightPx = 100.0;
    pEnableToggle = pControlBox->EmplaceChild<GLToggleButton>(1, kEqToggleId);
    pResetButton = pControlBox->EmplaceChild<GLButton>(2, kEqResetId);
    pControlBox->SetChildLayoutFixedPx(1, 46.0);
    pControlBox->SetChildLayoutFixedPx(2, 38.0);

    for (std::size_t i = 0; i < BandCount; ++i) {
        // Layout keys count from 1 and id offsets from 0: the first band has key 1 and column id
        // 19200.
        const int Key = int(i) + 1, Offset = int(i);
        GLPanel* Column = pBandRow->EmplaceChild<GLPanel>(Key, kEqColumnId + Offset);
        Column->Layout = LayoutVertical;
        Column->bAutoLayout = true;
        Column->bHasBackground = false;
        Column->bHasBorder = false;
        Column->PaddingPx = 0.0;
        Column->GapPx = 2.0;
        pBandRow->SetChildLayoutWeight(Key, 1.0);
        BandColumns[i] = Column;
        BandSliders[i] = Column->EmplaceChild<GLSlider>(1, kEqSliderId + Offset);
        BandValueLabels[i] = Column->EmplaceChild<GLLabel>(2, kEqValueLabelId + Offset);
        BandFreqLabels[i] = Column->EmplaceChild<GLLabel>(3, kEqFreqLabelId + Offset);
        // The labels sit in the room below the slider, placed by PlaceBandLabels: a label
        // wider than its column spans its neighbours' halves, on a line of its own.
        GLPanel* Room = Column->EmplaceChild<GLPanel>(4, kEqLabelRoomId + Offset);
        // The room is an empty panel that only reserves height, so the slider above it ends where
        // the labels begin.
        Room->bHasBackground = false;
        Room->bHasBorder = false;
        // Exempt from the column's layout, the two labels keep the rectangles PlaceBandLabels
        // gives them. Clipping is off because these may reach beyond the column.
        Column->SetChildLayoutExempt(2, true);
        Column->SetChildLayoutExempt(3, true);
        Column->bClipChildren = false;
        Column->SetChildLayoutWeight(1, 1.0);
        // A starting height; PlaceBandLabels replaces it with the measured one.
        Column->SetChildLayoutFixedPx(4, 48.0);
        // i is captured by value, so each slider reports its own band after the loop has ended.
        BandSliders[i]->SignalValueChanged.connect([this, i](double Value) { HandleBandSliderChanged(i, Value); });
    }

    StyleControlBox();
    for (std::size_t i = 0; i < BandCount; ++i)
        StyleBandColumn(i);
    SyncBandViews();
}

// Connects signals as well as styling, so it must run once per set of widgets: a second call would
// make one press of "Flat" emit the reset twice.
void DIDuroEqualizerPanel::StyleControlBox()
{
    if (pResetButton) {
        StyleEqResetButton(pResetButton);
        pResetButton->sText = "Flat";
        pResetButton->SignalButtonClick.connect([this] { HandleResetPressed(); });
    }
    if (pEnableToggle) {
        StyleEqEnableToggle(pEnableToggle);
        pEnableToggle->SignalToggled.connect([this](bool bOn) { HandleEnableToggled(bOn); });
    }
}

void DIDuroEqualizerPanel::StyleBandColumn(std::size_t BandIndex)
{
    if (BandIndex >= BandCount)
        return;
    StyleEqBandSlider(BandSliders[BandIndex]);
    StyleEqBandLabel(BandValueLabels[BandIndex], kEqValueLabelPx, GLLabel::VerticalAlignCenter,
                     GLColor(0.98f, 0.92f, 0.18f, 1.0f));
    StyleEqBandLabel(BandFreqLabels[BandIndex], kEqFreqLabelPx, GLLabel::VerticalAlignTop,
                     GLColor(0.92f, 0.98f, 0.18f, 1.0f));
    if (BandFreqLabels[BandIndex])
        BandFreqLabels[BandIndex]->sText = kBandSpecs[BandIndex].Label;
}

// ---- Views -----------------------------------------------------------------------------

void DIDuroEqualizerPanel::SyncBandViews()
{
    // Refreshes texts and dimming only. The slider positions are set by ApplyBandVisualState,
    // which a change of gain from code has to call as well.
    for (std::size_t i = 0; i < BandCount; ++i)
        UpdateBandValueLabel(i);
}

// Works in pixels in two passes: the first measures all texts of both kinds and settles their
// lines and the room's height, the second writes each label's rectangle as fractions of its
// column. It relies on the label texts being current. Without a font, a band row or a rectangle of
// positive size it leaves the labels as they are.
void DIDuroEqualizerPanel::PlaceBandLabels(double X1, double YTop, double X2, double YBottom)
{
    TTF* Text = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!Text || !pBandRow || !(X2 > X1) || !(YTop > YBottom))
        return;
    // This frame's layout of the panel and the band row, so that the first frame is right.
    LX1 = X1, LY1 = YTop, LX2 = X2, LY2 = YBottom;
    // The order matters: the panel's layout gives the band row its rectangle, and the row's own
    // layout then gives the columns the SX1 and SX2 read below.
    ApplyLinearLayout();
    GetChildRect(pBandRow, pBandRow->LX1, pBandRow->LY1, pBandRow->LX2, pBandRow->LY2);
    pBandRow->ApplyLinearLayout();
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // Half the drawable width is one NDC unit: a row from -0.5 to 0.5 on a 1920-pixel drawable is
    // 960 pixels.
    const double RowPx = (pBandRow->LX2 - pBandRow->LX1) * W * 0.5;
    if (!(RowPx > 0.0))
        return;

    // Each kind of label on one line while every text fits its column, else on two: even
    // bands above, odd below, each text centred on its column (held inside the row, and kept
    // kEqLabelGapPx from the next text of its line), so it may reach over its neighbours,
    // whose texts are on the other line.
    struct Kind
    {
        // The address also tells the kinds apart below, where only gains reserve the widest text
        // and only frequencies have theirs rewritten.
        std::array<GLLabel*, BandCount>* Labels;
        int FontPx;
        bool bTwoLines = false;
        double LinePx = 0.0;
        // At first the column's edges; with two lines they become the edges of the text itself.
        std::array<double, BandCount> Left{}, Right{}; // in pixels from the row's left edge
    };
    // This order is the stacking order: gains on top, frequencies below them.
    Kind Kinds[] = {{&BandValueLabels, kEqValueLabelPx}, {&BandFreqLabels, kEqFreqLabelPx}};
    double RoomPx = 0.0;
    for (Kind& K : Kinds) {
        std::array<double, BandCount> Width{};
        for (std::size_t i = 0; i < BandCount; ++i) {
            GLLabel* Label = (*K.Labels)[i];
            if (!Label || !BandColumns[i])
                continue;
            if (K.Labels == &BandFreqLabels)
                Label->sText = kBandSpecs[i].Label;
            Label->FontPx = K.FontPx;
            // The label's rectangle is derived from its text size here, so the size must not
            // follow the rectangle in turn.
            Label->bScaleFontWithControl = false;
            const int Px = Label->TextPxFor(0.0);
            // The tallest label sets the line height, with 15 percent to spare: a 13-pixel cell
            // gives 14.95, rounded up to 15.
            K.LinePx = std::max(K.LinePx, std::ceil(1.15 * Text->GetCellHeight(Px)));
            // A gain is as wide as the widest it can read, so that moving a slider moves no label.
            const int Cells = std::max(GLUtf8::DisplayWidth(Label->sText),
                                       K.Labels == &BandValueLabels ? GLUtf8::DisplayWidth(kEqWidestGain) : 0);
            // Eight cells of 6 pixels plus two margins make 52. The limit of RowPx keeps the upper
            // bound of the clamp below from falling under 0, for which std::clamp is undefined.
            Width[i] = std::min(Text->GetCellWidth(Px) * double(Cells) + 2.0 * kEqLabelMarginPx, RowPx);
            K.Left[i] = BandColumns[i]->SX1 * RowPx, K.Right[i] = BandColumns[i]->SX2 * RowPx;
            // One text too wide for its column moves its whole kind to two lines; the other kind
            // decides for itself.
            if (Width[i] > K.Right[i] - K.Left[i])
                K.bTwoLines = true;
        }
        if (K.bTwoLines) {
            for (std::size_t i = 0; i < BandCount; ++i) {
                const double Centre = (K.Left[i] + K.Right[i]) / 2.0;
                // A 52-pixel text over a first column of 0 to 22 would start at -15; it is held at
                // 0 and ends at 52.
                K.Left[i] = std::clamp(Centre - Width[i] / 2.0, 0.0, RowPx - Width[i]);
                K.Right[i] = K.Left[i] + Width[i];
            }
            // Each line pushed apart from its ends inwards where two texts would meet.
            for (std::size_t i = 2; i < BandCount; ++i)
                if (K.Left[i] < K.Right[i - 2] + kEqLabelGapPx) {
                    // Compares with i - 2, the previous text on the same line. With 22-pixel
                    // columns 4 pixels apart, band 2 would start at 37 but band 0 ends at 52, so
                    // it moves to 56 and ends at 108. The last texts stop at the row's right edge
                    // and may still overlap, which the next pass resolves.
                    K.Left[i] = std::min(K.Right[i - 2] + kEqLabelGapPx, RowPx - Width[i]);
                    K.Right[i] = K.Left[i] + Width[i];
                }
            // Runs from BandCount - 3 down to 0, so i + 2 stays in range and the unsigned index is
            // tested before it can wrap.
            for (std::size_t i = BandCount - 2; i-- > 0;)
                if (K.Right[i] > K.Left[i + 2] - kEqLabelGapPx) {
                    // On a 256-pixel row band 8 is held at 204 to 256, so band 6 moves from
                    // 168-220 back to 148-200. The lower limit keeps the left edge at 0 or above:
                    // when a line is too short for its texts they overlap inside the row instead
                    // of leaving it.
                    K.Right[i] = std::max(K.Left[i + 2] - kEqLabelGapPx, Width[i]);
                    K.Left[i] = K.Right[i] - Width[i];
                }
        }
        RoomPx += K.LinePx * (K.bTwoLines ? 2.0 : 1.0);
    }
    RoomPx = std::ceil(RoomPx);
    for (std::size_t i = 0; i < BandCount; ++i) {
        GLPanel* Column = BandColumns[i];
        if (!Column)
            continue;
        // A second loop is needed because the height depends on the texts of all bands. Each
        // column gets the same room, which keeps the sliders equally long.
        Column->SetChildLayoutFixedPx(4, RoomPx);
        pBandRow->GetChildRect(Column, Column->LX1, Column->LY1, Column->LX2, Column->LY2);
        const double HeightPx = (Column->LY1 - Column->LY2) * H * 0.5;
        const double ColumnLeft = Column->SX1 * RowPx, ColumnPx = (Column->SX2 - Column->SX1) * RowPx;
        if (!(HeightPx > 0.0) || !(ColumnPx > 0.0))
            continue;
        // The labels fill the bottom of the column; when it is shorter than the room they start at
        // its top.
        double TopPx = std::max(HeightPx - RoomPx, 0.0);
        for (const Kind& K : Kinds) {
            if (GLLabel* Label = (*K.Labels)[i]) {
                // Odd bands go one line down when their kind uses two.
                const double LineTop = TopPx + (K.bTwoLines && i % 2 == 1 ? K.LinePx : 0.0);
                // The fractions may lie outside 0 to 1: a text from 36 to 88 over a column from 52
                // to 74 runs from about -0.73 to 1.64.
                Label->SX1 = (K.Left[i] - ColumnLeft) / ColumnPx, Label->SX2 = (K.Right[i] - ColumnLeft) / ColumnPx;
                // Measured from the column's top downwards, with the lower edge held at its
                // bottom.
                Label->SY1 = LineTop / HeightPx, Label->SY2 = std::min(LineTop + K.LinePx, HeightPx) / HeightPx;
                Label->Alignment = GLLabel::AlignCenter;
                Label->VerticalAlignment = GLLabel::VerticalAlignCenter;
            }
            TopPx += K.LinePx * (K.bTwoLines ? 2.0 : 1.0);
        }
    }
}

void DIDuroEqualizerPanel::UpdateBandValueLabel(std::size_t BandIndex)
{
    if (BandIndex >= BandCount || !BandSliders[BandIndex] || !BandValueLabels[BandIndex])
        return;
    GLLabel* Label = BandValueLabels[BandIndex];
    Label->bActive = true;
    Label->bVisible = true;
    Label->sText = FormatBandGainDb(BandGainsDb[BandIndex]);
    // Dimmed, not hidden, while off: the gains stay readable and movable.
    GLSlider* Slider = BandSliders[BandIndex];
    // The alphas are set, not multiplied, so calling this every frame does not dim the slider
    // further.
    SetEqAlpha(Slider->pTrackColor, bEnabled ? 1.0f : 0.55f);
    SetEqAlpha(Slider->pFillColor, bEnabled ? 1.0f : 0.45f);
    SetEqAlpha(Slider->pThumbColor, bEnabled ? 1.0f : 0.55f);
    SetEqAlpha(Slider->pThumbHoverColor, bEnabled ? 1.0f : 0.65f);
    SetEqAlpha(Slider->pBorderColor, bEnabled ? 1.0f : 0.55f);
    SetEqAlpha(Slider->pBorderColorFocussed, bEnabled ? 1.0f : 0.55f);
}

// Callers store the gain first. Should the slider's signal reach HandleBandSliderChanged, it finds
// no difference and emits nothing.
void DIDuroEqualizerPanel::ApplyBandVisualState(std::size_t BandIndex)
{
    if (BandIndex < BandCount && BandSliders[BandIndex])
        BandSliders[BandIndex]->SetValue(BandGainsDb[BandIndex], false);
}

// ---- Setters ---------------------------------------------------------------------------

void DIDuroEqualizerPanel::SetBandGain(std::size_t BandIndex, double GainDb, bool bEmitSignal)
{
    // An index out of range is ignored without a signal. Otherwise the gain is stored and shown
    // before the signal goes out, so a listener calling GetBandGain reads the new value. The
    // signal is sent even when snapping or clamping left the gain unchanged.
    if (BandIndex >= BandCount)
        return;
    BandGainsDb[BandIndex] = SnapBandGainDb(GainDb);
    ApplyBandVisualState(BandIndex);
    UpdateBandValueLabel(BandIndex);
    if (bEmitSignal)
        SignalBandChanged.emit(std::uint64_t(BandIndex), BandGainsDb[BandIndex]);
}

double DIDuroEqualizerPanel::GetBandGain(std::size_t BandIndex) const
{
    // A band out of range reads as 0.0, the same as a flat one.
    return BandIndex < BandCount ? BandGainsDb[BandIndex] : 0.0;
}

// Signals go out in a loop of their own, after all gains are stored, so that a listener sees the
// complete new set from the first signal on.
void DIDuroEqualizerPanel::SetAllBandGains(const std::array<double, BandCount>& GainsDb, bool bEmitSignal)
{
    for (std::size_t i = 0; i < BandCount; ++i) {
        BandGainsDb[i] = SnapBandGainDb(GainsDb[i]);
        ApplyBandVisualState(i);
    }
    SyncBandViews();
    if (bEmitSignal)
        for (std::size_t i = 0; i < BandCount; ++i)
            SignalBandChanged.emit(std::uint64_t(i), BandGainsDb[i]);
}

// Emits one reset signal and no SignalBandChanged, so a listener has to take the reset as 0 dB for
// every band. The on/off state is not touched.
void DIDuroEqualizerPanel::ResetFlat(bool bEmitSignal)
{
    for (std::size_t i = 0; i < BandCount; ++i) {
        BandGainsDb[i] = 0.0;
        ApplyBandVisualState(i);
    }
    SyncBandViews();
    if (bEmitSignal)
        SignalResetRequested.emit();
}

void DIDuroEqualizerPanel::SetEnabled(bool bNewEnabled, bool bEmitSignal)
{
    // Stored before the toggle is set: if that reaches HandleEnableToggled, the values already
    // match and no second signal follows.
    bEnabled = bNewEnabled;
    if (pEnableToggle)
        pEnableToggle->SetChecked(bEnabled, false);
    SyncBandViews();
    if (bEmitSignal)
        SignalEnabledChanged.emit(bEnabled);
}

// Reports the rectangle from the slider's latest layout. An invalid band leaves the outputs
// untouched; a slider without a positive area still fills them but returns false.
bool DIDuroEqualizerPanel::GetBandSliderBounds(std::size_t BandIndex, double& OutX1, double& OutYTop, double& OutX2,
                                               double& OutYBottom) const
{
    if (BandIndex >= BandCount || !BandSliders[BandIndex])
        return false;
    const GLSlider& Slider = *BandSliders[BandIndex];
    OutX1 = Slider.LX1;
    OutYTop = Slider.LY1;
    OutX2 = Slider.LX2;
    OutYBottom = Slider.LY2;
    return Slider.LX2 > Slider.LX1 && Slider.LY2 < Slider.LY1;
}

// ---- Handlers --------------------------------------------------------------------------

void DIDuroEqualizerPanel::HandleBandSliderChanged(std::size_t BandIndex, double GainDb)
{
    if (BandIndex >= BandCount)
        return;
    const double Snapped = SnapBandGainDb(GainDb);
    // A drag can move the slider within one step: from 3.5 to 3.6 the snapped gain remains 3.5, so
    // only the label is refreshed and listeners hear nothing. The slider itself is not moved to
    // the snapped value here.
    if (std::fabs(Snapped - BandGainsDb[BandIndex]) <= 1e-9) {
        UpdateBandValueLabel(BandIndex);
        return;
    }
    BandGainsDb[BandIndex] = Snapped;
    UpdateBandValueLabel(BandIndex);
    SignalBandChanged.emit(std::uint64_t(BandIndex), Snapped);
}

void DIDuroEqualizerPanel::HandleResetPressed()
{
    ResetFlat(true);
}

void DIDuroEqualizerPanel::HandleEnableToggled(bool bNewEnabled)
{
    // Equal values mean the state was already stored, as SetEnabled does before it sets the
    // toggle; emitting here would report a change that is not one.
    if (bNewEnabled == bEnabled) {
        SyncBandViews();
        return;
    }
    bEnabled = bNewEnabled;
    SyncBandViews();
    SignalEnabledChanged.emit(bEnabled);
}

// ---- Frame -----------------------------------------------------------------------------

void DIDuroEqualizerPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                  double DeltaY)
{
    // The texts come first because PlaceBandLabels measures them, and both come before the base
    // draws, so a changed gain appears in its place in the same frame.
    SyncBandViews();
    PlaceBandLabels(OffsetX1, OffsetY1, OffsetX2, OffsetY2);
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void DIDuroEqualizerPanel::MouseProcessing()
{
    GLPanel::MouseProcessing();
    const Mouse* M = p ? p->pMouse : nullptr;
    if (M) {
        // Every notch of the frame counts.
        const int Up = M->Presses(Mouse::kWheelUp), Down = M->Presses(Mouse::kWheelDown);
        if (Up > 0 || Down > 0) {
            for (std::size_t i = 0; i < BandCount; ++i) {
                const GLSlider* Slider = BandSliders[i];
                if (!Slider || !Slider->bVisible || !Slider->bActive || !Slider->ContainsPoint(M->X3D, M->Y3D))
                    continue;
                // Opposite notches cancel: three up and one down raise the gain by 1 dB. At a
                // limit SetBandGain clamps the result but still emits.
                SetBandGain(i, BandGainsDb[i] + (Up - Down) * kEqGainStepDb, true);
                // p needs no test here, since M is only set when p is.
                if (p->pTarvik)
                    p->pTarvik->MarkChildWindowProcessed();
                // One frame's notches change at most one band, the first whose slider contains the
                // pointer.
                break;
            }
        }
    }
    SyncBandViews();
}
