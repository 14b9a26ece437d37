/*
 * Builds a tool window whose controls change the global DebugDraw settings and show its item
 * counts. Init creates the controls, loads their values from DebugDraw and connects their signals
 * to DebugDraw calls; the window keeps no copy of the settings beyond what the controls display.
 * Render reloads the controls before drawing, so a change made elsewhere shows up. Between draws,
 * BackgroundTick compares the toggles and the counts with DebugDraw and asks for a repaint only
 * when they differ.
 */
#include "viewport/debugdraw_window.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/core.h"
#include "core/debug_draw.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/gltheme_styles.h"
#include "widgets/gltogglebutton.h"

namespace {

// A row's position in the table is also the toggle's id offset, its slot in CategoryToggles and
// its place in the grid, so moving a row moves all of these together.
struct DDWindowCategoryRow
{
    DebugDraw::Category Cat;
    const char* Name;
};

// The toggles' order and labels, two to a row.
constexpr DDWindowCategoryRow kDDWindowCategories[DebugDrawWindow::kCategoryCount] = {
    {DebugDraw::General, "General"},         {DebugDraw::Gameplay, "Gameplay"},   {DebugDraw::Rendering, "Rendering"},
    {DebugDraw::AI, "AI"},                   {DebugDraw::Pathfinding, "Pathfinding"},
    {DebugDraw::Selection, "Selection"},     {DebugDraw::Terrain, "Terrain"},     {DebugDraw::Networking, "Networking"},
    {DebugDraw::Aircraft, "Aircraft"},
};

// The labels keep their 13 px whatever the window's size; their rows leave the descenders
// ("Circle segments") room inside the border.
void DDWindowLabel(GLLabel* Label, bool bStatus, const char* Text)
{
    GLThemeStyles::ApplyEditorLabelStyle(Label, false, bStatus, 13);
    Label->bScaleFontWithControl = false;
    Label->sText = Text;
}

// Light captions: the toolkit's black text all but vanished on the off state's maroon.
void DDWindowToggleText(GLToggleButton* Toggle)
{
    if (Toggle->pTextColor)
        *Toggle->pTextColor = GLColor(0.94f, 0.96f, 1.0f, 1.0f);
}

// Range and step, a narrow thumb, a click on the track jumps there; the value without a signal.
void DDWindowSlider(GLSlider* Slider, double Min, double Max, double Step, double Value)
{
    Slider->SetRange(Min, Max);
    Slider->Step = Step;
    Slider->ThumbRatio = 0.08;
    Slider->bDirectTrackClick = true;
    Slider->SetValue(Value, false);
}

} // namespace

bool DebugDrawWindow::Init()
{
    // The base window comes first; if it fails, no controls have been created and the child
    // pointers are left untouched.
    if (!GLWindow::Init())
        return false;
    SetTitle("DebugDraw");
    bHasStatusBar = true;
    StatusBarHeightPx = 24.0;
    SetStatusBarText("Alt+0");
    MinWidthPx = 320.0;
    MinHeightPx = 360.0;
    // Both lines of the counts in the stats strip, whole, the first unwrapped with four-digit
    // line and two-digit text counts (a wrapped third line would not fit); held to the screen.
    DefaultWidthPx = 720.0;
    DefaultHeightPx = 540.0;
    // A dark tool window, as the other tool windows are.
    for (auto [Colour, Value] : {std::pair{pColor, GLColor(0.035f, 0.055f, 0.09f, 1.0f)},
                                 {pBorderColor, GLColor(0.3f, 0.46f, 0.68f, 1.0f)},
                                 {pTitleBarColor, GLColor(0.08f, 0.16f, 0.28f, 1.0f)},
                                 {pTitleBarTextColor, GLColor(0.92f, 0.96f, 1.0f, 1.0f)}})
        if (Colour)
            *Colour = Value;

    pEnabledToggle = EmplaceChild<GLToggleButton>(kEnabledToggleId, kEnabledToggleId);
    GLComposite::Place(pEnabledToggle, 0.04, 0.06, 0.38, 0.13);
    pEnabledToggle->sTextOn = "Enabled";
    pEnabledToggle->sTextOff = "Disabled";
    pEnabledToggle->bAutoText = true;
    DDWindowToggleText(pEnabledToggle);
    // The state is loaded before the signal is connected and with signalling off, so opening the
    // window changes no setting. The handler captures nothing and does not depend on this window.
    pEnabledToggle->SetChecked(DebugDraw::IsEnabled(), false);
    pEnabledToggle->UpdateAutoText();
    pEnabledToggle->SignalToggled.connect([](bool bState) { DebugDraw::SetEnabled(bState); });

    pClearButton = EmplaceChild<GLButton>(kClearButtonId, kClearButtonId);
    GLComposite::Place(pClearButton, 0.42, 0.06, 0.66, 0.13);
    GLThemeStyles::ApplyEditorButtonStyle(pClearButton);
    pClearButton->sText = "Clear";
    pClearButton->FontPx = 14;
    pClearButton->SignalButtonClick.connect([] { DebugDraw::Clear(); });

    pDemoButton = EmplaceChild<GLButton>(kDemoButtonId, kDemoButtonId);
    GLComposite::Place(pDemoButton, 0.70, 0.06, 0.96, 0.13);
    GLThemeStyles::ApplyEditorButtonStyle(pDemoButton);
    pDemoButton->sText = "Demo";
    pDemoButton->FontPx = 14;
    // Around the world origin with size 12, for 5 seconds; a second press within that time adds a
    // second set of items.
    pDemoButton->SignalButtonClick.connect([] { DebugDraw::SubmitDemo(Vec3D{0, 0, 0}, 12.0, 5.0f); });

    auto* WidthLabel = EmplaceChild<GLLabel>(kLineWidthLabelId, kLineWidthLabelId);
    GLComposite::Place(WidthLabel, 0.04, 0.148, 0.42, 0.212);
    DDWindowLabel(WidthLabel, false, "Line width");

    pLineWidthSlider = EmplaceChild<GLSlider>(kLineWidthSliderId, kLineWidthSliderId);
    GLComposite::Place(pLineWidthSlider, 0.44, 0.165, 0.96, 0.195);
    DDWindowSlider(pLineWidthSlider, 1.0, 12.0, 0.25, DebugDraw::GetLineWidth());
    pLineWidthSlider->SignalValueChanged.connect([](double Value) { DebugDraw::SetLineWidth(float(Value)); });

    auto* SegmentsLabel = EmplaceChild<GLLabel>(kCircleSegmentsLabelId, kCircleSegmentsLabelId);
    GLComposite::Place(SegmentsLabel, 0.04, 0.22, 0.42, 0.284);
    DDWindowLabel(SegmentsLabel, false, "Circle segments");

    pCircleSegmentsSlider = EmplaceChild<GLSlider>(kCircleSegmentsSliderId, kCircleSegmentsSliderId);
    GLComposite::Place(pCircleSegmentsSlider, 0.44, 0.237, 0.96, 0.267);
    DDWindowSlider(pCircleSegmentsSlider, 8.0, 128.0, 1.0, DebugDraw::GetCircleSegments());
    // The slider delivers a double, so it is rounded to the nearest count: 23.9999 gives 24, where
    // a plain cast would give 23.
    pCircleSegmentsSlider->SignalValueChanged.connect(
        [](double Value) { DebugDraw::SetCircleSegments(int(std::lround(Value))); });

    for (int i = 0; i < kCategoryCount; ++i)
        CreateCategoryToggle(i, kDDWindowCategories[i].Name);

    pStatsLabel = EmplaceChild<GLLabel>(kStatsLabelId, kStatsLabelId);
    GLComposite::Place(pStatsLabel, 0.04, 0.83, 0.96, 0.96);
    DDWindowLabel(pStatsLabel, true, "");
    pStatsLabel->Alignment = GLLabel::AlignLeft;
    pStatsLabel->bWrapText = true;
    // 12 px, which the status style would raise to 14, and little padding: at 13 px the box
    // of the default size held one line, and the wrapped rest of the statistics was lost.
    pStatsLabel->FontPx = 12;
    pStatsLabel->PaddingPx = 2.0;
    pStatsLabel->VerticalAlignment = GLLabel::VerticalAlignTop;

    // Fills the still empty statistics label, so the text is there before the first draw.
    RefreshControls();
    return true;
}

void DebugDrawWindow::CreateCategoryToggle(int index, const char* name)
{
    // The index addresses both the category table and CategoryToggles, so one out of range must
    // stop here.
    if (index < 0 || index >= kCategoryCount)
        return;
    // Even indices go left and odd ones right. Index 5 is in row 2 on the right: Top is 0.3 +
    // 0.095 * 2 = 0.49 and the bottom 0.555. The last one, index 8, ends at 0.745, above the
    // statistics at 0.83.
    const int Row = index / 2;
    const bool bLeft = index % 2 == 0;
    const double Top = 0.3 + 0.095 * Row;
    auto* Toggle = EmplaceChild<GLToggleButton>(kFirstCategoryToggleId + index, kFirstCategoryToggleId + index);
    GLComposite::Place(Toggle, bLeft ? 0.04 : 0.52, Top, bLeft ? 0.48 : 0.96, Top + 0.065);
    Toggle->sTextOn = name;
    Toggle->sTextOff = name;
    Toggle->bAutoText = true;
    DDWindowToggleText(Toggle);
    // Copied into the handler by value, so a click needs neither the index nor this window to find
    // its category.
    const DebugDraw::Category Cat = kDDWindowCategories[index].Cat;
    Toggle->SetChecked(DebugDraw::IsCategoryEnabled(Cat), false);
    Toggle->UpdateAutoText();
    Toggle->SignalToggled.connect([Cat](bool bState) { DebugDraw::SetCategoryEnabled(Cat, bState); });
    CategoryToggles[size_t(index)] = Toggle;
}

void DebugDrawWindow::Destroy()
{
    // The pointers are cleared before the base class tears the window down. RefreshControls and
    // ControlsStale test them for null, so a call after this finds nothing to touch.
    pEnabledToggle = nullptr;
    pClearButton = nullptr;
    pDemoButton = nullptr;
    pLineWidthSlider = nullptr;
    pCircleSegmentsSlider = nullptr;
    pStatsLabel = nullptr;
    CategoryToggles.fill(nullptr);
    GLWindow::Destroy();
}

void DebugDrawWindow::Render(double deltaX, double deltaY)
{
    RefreshControls();
    GLWindow::Render(deltaX, deltaY);
}

// Values are set without a signal: otherwise each refresh would run the handlers and write the
// displayed value back to DebugDraw. That matters for the sliders, whose ranges are narrower than
// what the overlay accepts: 8 to 128 segments here against 3 to 1024 there.
void DebugDrawWindow::RefreshControls()
{
    if (pEnabledToggle)
        pEnabledToggle->SetChecked(DebugDraw::IsEnabled(), false);
    if (pLineWidthSlider)
        pLineWidthSlider->SetValue(DebugDraw::GetLineWidth(), false);
    if (pCircleSegmentsSlider)
        pCircleSegmentsSlider->SetValue(DebugDraw::GetCircleSegments(), false);
    for (int i = 0; i < kCategoryCount; ++i)
        if (GLToggleButton* Toggle = CategoryToggles[size_t(i)])
            Toggle->SetChecked(DebugDraw::IsCategoryEnabled(kDDWindowCategories[i].Cat), false);
    if (pStatsLabel)
        pStatsLabel->sText = StatsLine();
}

std::string DebugDrawWindow::StatsLine()
{
    const DebugDraw::Stats S = DebugDraw::GetStats();
    // Large enough for any counts: eight numbers of up to 20 digits make 160 characters and the
    // fixed text adds 67, so 227 plus the terminator fit in 256.
    char Buffer[256];
    std::snprintf(Buffer, sizeof Buffer,
                  "Lines %zu (%zu timed, %zu frame)  Text %zu (%zu timed, %zu frame)\nChannels %zu disabled %zu",
                  S.LineCount, S.TimedLineCount, S.OneFrameLineCount, S.TextCount, S.TimedTextCount,
                  S.OneFrameTextCount, S.ChannelCount, S.DisabledChannelCount);
    return Buffer;
}

bool DebugDrawWindow::ControlsStale() const
{
    if (pEnabledToggle && pEnabledToggle->bChecked != DebugDraw::IsEnabled())
        return true;
    for (int i = 0; i < kCategoryCount; ++i)
        if (const GLToggleButton* Toggle = CategoryToggles[size_t(i)];
            Toggle && Toggle->bChecked != DebugDraw::IsCategoryEnabled(kDDWindowCategories[i].Cat))
            return true;
    // Compares the finished text, so any change of a count shows, including timed items that ran
    // out without a new submission.
    return pStatsLabel && pStatsLabel->sText != StatsLine();
}

// Only requests a repaint of the window's rectangle; the Render that follows reloads the controls.
// The cheap visibility tests come first, so a hidden or iconified window does not even format the
// statistics.
void DebugDrawWindow::BackgroundTick()
{
    if (!bVisible || bIconified || !ControlsStale())
        return;
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}
