// What the clip panel shows: time labels and source names, the widget tree Init builds (ids,
// layout hints, texts, the table's headers and the hint), the column widths fitted to the
// texts (with a given cell width, and in a window with the real font), the three live labels
// following a video window with the damage they report, and drawing on the recording
// renderer.
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "recording_rend.h"
#include "video/clip_list_window.h"
#include "video/glclipcontrolpanel.h"
#include "video/gltimecontrol.h"
#include "video/glvideowindow.h"
#include "video_files.h"
#include "video_host.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"
#include "window_env.h"

namespace {

using json = nlohmann::json;
using Panel = GLClipControlPanel;

// Used both for the host and for the frames the column test opens itself, so the two sizes agree.
constexpr int kViewW = 800, kViewH = 600;
constexpr double kViewNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kViewInf = std::numeric_limits<double>::infinity();

// The position in this list is the column number used throughout: 0 is Name, 1 to 4 are the short
// texts, 5 is Source.
const std::vector<std::string> kClipHeaders = {"Name", "In", "Out", "Len", "Color", "Source"};

// The start value 0.0 makes std::accumulate add in double. An integer 0 would cut every partial
// sum to a whole number.
double ClipViewSum(const std::vector<double>& Values)
{
    return std::accumulate(Values.begin(), Values.end(), 0.0);
}

// Runs the panel in a real video host. SetUp stops a test early with the host's own error text if
// the host could not start.
class clip_panel_view : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    // Declared before Host, so it is in place before the host is built and goes away after it.
    video_test::NoPipeWire Silent;
    video_test::VideoHost Host{kViewW, kViewH};
};

// Drawing through the recording renderer on the window tests' core (no GL).
class clip_panel_view_draw : public window_test::WindowTest
{
};

} // namespace

TEST(clip_panel_view_text, TimeLabelsAndSourceNames)
{
    // Seconds are rounded to a whole number before they are split, so 59.5 becomes 60 and shows
    // 01:00 rather than 00:60. Hours appear from 3600 s on and are not padded: 3723 = 3600 + 2 *
    // 60 + 3 gives 1:02:03. Negative and non-finite times fall back to 00:00.
    const struct
    {
        double Sec;
        const char* Want;
    } Times[] = {
        {0.0, "00:00"},     {0.49, "00:00"},     {0.5, "00:01"},       {59.5, "01:00"},   {307.0, "05:07"},
        {3599.4, "59:59"},  {3599.5, "1:00:00"}, {3600.0, "1:00:00"}, {3723.0, "1:02:03"}, {-4.0, "00:00"},
        {kViewNaN, "00:00"},    {kViewInf, "00:00"},     {-kViewInf, "00:00"},
    };
    for (const auto& T : Times)
        EXPECT_EQ(Panel::FormatTimeLabel(T.Sec), T.Want) << T.Sec;

    // The part after the last slash is taken. If nothing follows that slash the whole path is
    // kept, so the label is not blank, and an empty path gets the fixed text.
    const struct
    {
        const char* Path;
        const char* Want;
    } Names[] = {
        {"", "Unknown Source"},
        {"/videos/a b.mp4", "a b.mp4"},
        {"relative/clip.mkv", "clip.mkv"},
        {"/videos/", "/videos/"},
        {"plain", "plain"},
    };
    for (const auto& N : Names)
        EXPECT_EQ(Panel::BaseNameFromPath(N.Path), N.Want) << N.Path;

    const auto& Palette = Panel::ClipPalette();
    ASSERT_EQ(Palette.size(), 6u);
    // The order is part of the contract here, as the palette is read by index. The names are C
    // strings, so they are compared by content, not by pointer.
    const char* Order[] = {"Amber", "Cyan", "Green", "Yellow", "Pink", "Violet"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(Palette[i].Name, Order[i]);
    EXPECT_FLOAT_EQ(Palette[5].B, 1.0f);
}

TEST(clip_panel_view_text, ColumnsFitTheirTextsThenShrinkTowardTheirFloors)
{
    const std::string LongName(200, 'n');
    // One call of FitColumnWidthsPx: the rows, the width of a text cell, the column padding and
    // the space to fill, with the six widths expected back.
    struct Case
    {
        const char* What;
        std::vector<std::vector<std::string>> Rows;
        int CellW;
        double ColPadding;
        double Available;
        std::vector<double> Want;
    };
    // Name 214 px = 200 cells + 14; shrinking 114 px from 156 px of room above the floors
    // takes 114/156 of each column's room.
    const double S = 114.0 / 156.0;
    // With 10 px cells and 3 px padding, Color needs 5 * 10 + 14 + 2 * 3 = 70. The floors are 68,
    // 50, 50, 50, 44 and 96, together 358, so at 300 px the widths run past the space instead of
    // going lower. With the 300-letter source the first five drop to their floors, 262 in all, and
    // Source keeps 500 - 262 = 238.
    const std::vector<Case> Cases = {
        {"start widths", {}, 1, 0.0, 1000.0, {72, 52, 52, 52, 48, 96}},
        {"cell width and column padding", {}, 10, 3.0, 2000.0, {120, 70, 70, 70, 70, 96}},
        {"a long name grows Name", {{LongName, "00:01", "00:02", "00:01", "Amber", "a.mp4"}}, 1, 0.0, 1000.0,
         {214, 52, 52, 52, 48, 96}},
        {"then the first five shrink",
         {{LongName, "00:01", "00:02", "00:01", "Amber", "a.mp4"}},
         1,
         0.0,
         400.0,
         {214 - 146 * S, 52 - 2 * S, 52 - 2 * S, 52 - 2 * S, 48 - 4 * S, 96}},
        {"narrower than the floors: Source stays at 96",
         {{LongName, "00:01", "00:02", "00:01", "Amber", "a.mp4"}},
         1,
         0.0,
         300.0,
         {68, 50, 50, 50, 44, 96}},
        {"a long source widens Source, which gives up only the rest",
         {{"x", "00:01", "00:02", "00:01", "Amber", std::string(300, 's')}},
         1,
         0.0,
         500.0,
         {68, 50, 50, 50, 44, 238}},
    };
    for (const Case& C : Cases) {
        Panel::ColumnFit Fit;
        Fit.Headers = kClipHeaders;
        Fit.Rows = C.Rows;
        Fit.CellWidthPx = C.CellW;
        Fit.ColPaddingPx = C.ColPadding;
        Fit.AvailablePx = C.Available;
        const std::vector<double> Got = Panel::FitColumnWidthsPx(Fit);
        ASSERT_EQ(Got.size(), 6u) << C.What;
        // The shared shrink factor 114/156 has no exact binary form, so the widths are compared
        // with a small tolerance.
        for (size_t Col = 0; Col < 6; ++Col)
            EXPECT_NEAR(Got[Col], C.Want[Col], 1e-9) << C.What << ", column " << Col;
    }
}

TEST_F(clip_panel_view, InitBuildsTheTreeWithItsIdsHintsAndTexts)
{
    // Init is not called here: the tree already exists when Add returns, which the table check
    // below confirms before anything is read through the panel.
    Panel* Clip = Host.Add<Panel>(5, 0.0, 0.0, 1.0, 1.0);
    ASSERT_NE(Clip->pTable, nullptr);
    EXPECT_EQ(Clip->Layout, GLPanel::LayoutVertical);
    EXPECT_TRUE(Clip->bAutoLayout);
    EXPECT_DOUBLE_EQ(Clip->BorderWidth, 4.0);
    EXPECT_DOUBLE_EQ(Clip->PaddingPx, 12.0);
    EXPECT_DOUBLE_EQ(Clip->GapPx, 10.0);
    EXPECT_FLOAT_EQ(Clip->pBorderColor->R, 0.72f);
    EXPECT_FLOAT_EQ(Clip->pBorderColor->G, 0.80f);
    EXPECT_FLOAT_EQ(Clip->pBorderColor->B, 0.92f);

    // Each child has either a fixed height or a weight, and FixedPx 0 means that the weight is
    // checked. Key 7, the row with the table, is the one weighted child and so takes the height
    // the others leave.
    const struct
    {
        int Key;
        std::uint64_t Id;
        double FixedPx, Weight;
    } Children[] = {
        {0, 7000, 28, 0}, {1, 7001, 26, 0}, {2, 7002, 26, 0}, {3, 7003, 26, 0}, {4, 7020, 34, 0},
        {5, 7021, 32, 0}, {6, 7022, 32, 0}, {7, 7023, 0, 1},  {8, 7017, 28, 0},
    };
    for (const auto& C : Children) {
        ASSERT_NE(Clip->GetChild(C.Key), nullptr) << C.Key;
        EXPECT_EQ(Clip->GetChild(C.Key)->ChildWindowID, C.Id) << C.Key;
        if (C.FixedPx > 0)
            EXPECT_DOUBLE_EQ(Clip->AutoLayoutFixedPx[C.Key], C.FixedPx) << C.Key;
        else
            EXPECT_DOUBLE_EQ(Clip->AutoLayoutWeights[C.Key], C.Weight) << C.Key;
    }
    // Row is the key of the parent row in the list above, Key the place within it. In the two
    // button rows the last button weighs 1.05 against 1 for the others, so it gets 1.05 / 4.05,
    // about 26 percent of the shared width.
    const struct
    {
        int Row, Key;
        std::uint64_t Id;
        const char* Text;
        double FixedPx, Weight;
    } RowChildren[] = {
        {4, 0, 7004, "Name", 84, 0},      {4, 1, 7005, "", 0, 1},          {4, 2, 7006, "Save Range", 144, 0},
        {5, 0, 7007, "Rename", 0, 1},     {5, 1, 7008, "Mark Now", 0, 1},  {5, 2, 7009, "Clear I/O", 0, 1},
        {5, 3, 7010, "Load", 0, 1.05},    {6, 0, 7011, "Jump In", 0, 1},   {6, 1, 7012, "Jump Out", 0, 1},
        {6, 2, 7013, "Export", 0, 1},     {6, 3, 7014, "Delete", 0, 1.05}, {7, 0, 7015, "", 0, 1},
        {7, 1, 7016, "", 14, 0},
    };
    for (const auto& R : RowChildren) {
        auto* Row = dynamic_cast<GLPanel*>(Clip->GetChild(R.Row));
        ASSERT_NE(Row, nullptr);
        EXPECT_FALSE(Row->bHasBackground);
        EXPECT_FALSE(Row->bHasBorder);
        EXPECT_EQ(Row->Layout, GLPanel::LayoutHorizontal);
        // Row 7 has no gap, so the table and the 14 px child beside it touch. The other rows keep
        // 8 px between their children.
        EXPECT_DOUBLE_EQ(Row->GapPx, R.Row == 7 ? 0.0 : 8.0);
        GLChildWindow* Child = Row->GetChild(R.Key);
        ASSERT_NE(Child, nullptr) << R.Id;
        EXPECT_EQ(Child->ChildWindowID, R.Id);
        // Text is compared for buttons and labels. For any other widget the empty Text in the list
        // is a filler and is not checked.
        if (auto* Button = dynamic_cast<GLButton*>(Child)) {
            EXPECT_EQ(Button->sText, R.Text);
        }
        if (auto* Label = dynamic_cast<GLLabel*>(Child)) {
            EXPECT_EQ(Label->sText, R.Text);
        }
        if (R.FixedPx > 0)
            EXPECT_DOUBLE_EQ(Row->AutoLayoutFixedPx[R.Key], R.FixedPx) << R.Id;
        else
            EXPECT_DOUBLE_EQ(Row->AutoLayoutWeights[R.Key], R.Weight) << R.Id;
    }
    EXPECT_EQ(Clip->pHeaderLabel->sText, "Clip Workflow");
    EXPECT_EQ(Clip->pNameInput->Placeholder, "Clip name...");
    EXPECT_EQ(Clip->pTableModel->Headers, kClipHeaders);
    EXPECT_TRUE(Clip->pTableModel->Rows.empty());
    EXPECT_FALSE(Clip->pTable->bEditable);
    EXPECT_DOUBLE_EQ(Clip->pTable->HeaderRatio, 0.16);
    EXPECT_EQ(Clip->GetStatusText(), "Save timeline In/Out as clips, add markers, then reload or export them.");
    EXPECT_EQ(Clip->pStatusLabel->sText, Clip->GetStatusText());
    // The count and both ends are fixed here. The order of the stops between them is not checked.
    ASSERT_EQ(Clip->TabFocusOrder.size(), 11u);
    EXPECT_EQ(Clip->TabFocusOrder.front(), Clip->pNameInput);
    EXPECT_EQ(Clip->TabFocusOrder.back(), Clip->pTable);

    // Without any video window the live labels say so.
    EXPECT_EQ(Clip->pSourceLabel->sText, "Source: No active video source");
    EXPECT_EQ(Clip->pRangeLabel->sText, "Current Range: Set In/Out on the video timeline first.");
    EXPECT_EQ(Clip->pMarkerLabel->sText, "Markers: video timeline unavailable.");
}

TEST_F(clip_panel_view, LiveLabelsFollowTheVideoWindowAndReportDamage)
{
    tarvik_test::TempDir Files("tarvik-clip-view");
    ASSERT_TRUE(video_test::MakeQuadrants(Files / "thirty.mp4", 30.0, true));
    Panel* Clip = Host.Add<Panel>(5, 0.0, 0.0, 1.0, 1.0);
    Host.Draw("clip_panel_empty");

    auto* Video = Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId, GLVideoWindow::kMainWindowId,
                                                        std::string(Files / "thirty.mp4"));
    // The window is hidden, yet the labels below still follow it: being listed by the shell is
    // enough.
    Video->bVisible = false;
    auto* Time = dynamic_cast<GLTimeControl*>(Video->GetChild(0));
    ASSERT_NE(Time, nullptr);
    // The second value is the length, so the range from 5 to 65 s and the last marker at 90 s all
    // lie within the 120 s timeline.
    Time->SetPlaybackState(0.0, 120.0);
    Time->SetRangeSelection(5.0, 65.0, false);
    // Set directly: before the control is laid out its hit tolerance spans the whole track.
    for (double At : {10.0, 40.0, 90.0})
        Time->Markers.push_back({At, "M", 1.0f, 1.0f, 1.0f, 1.0f});
    Time->SetPlaybackState(75.2, 120.0);

    (void)Host.Renderer.ConsumeDamage();
    Clip->UpdateLiveLabels();
    // The source shows just the file name, the range length is 65 - 5 = 60 s, and the position
    // 75.2 s rounds to 01:15.
    EXPECT_EQ(Clip->pSourceLabel->sText, "Source: thirty.mp4");
    EXPECT_EQ(Clip->pRangeLabel->sText, "Current Range: 00:05 -> 01:05   LEN 01:00");
    EXPECT_EQ(Clip->pMarkerLabel->sText, "Markers: 3   Current: 01:15");
    // Reading the damage also empties it, so one copy is kept for all the checks that follow.
    const RenderDamage Changed = Host.Renderer.ConsumeDamage();
    EXPECT_TRUE(Changed.bAny);
    EXPECT_TRUE(Changed.HasReason(RenderDamageReason::Animation));
    EXPECT_FLOAT_EQ(Changed.X1, float(Clip->LX1)) << "the panel's rectangle";
    EXPECT_FLOAT_EQ(Changed.X2, float(Clip->LX2));

    // Unchanged labels report nothing; the frame calls keep them current.
    Clip->UpdateLiveLabels();
    // The texts are the same as before, so no damage may be reported. Otherwise an idle panel
    // would ask for a redraw on every update.
    EXPECT_FALSE(Host.Renderer.ConsumeDamage().bAny);
    Time->SetPlaybackState(76.0, 120.0);
    // No direct update this time: MouseProcessing has to refresh the labels itself, and with the
    // same damage reason.
    Clip->MouseProcessing();
    EXPECT_EQ(Clip->pMarkerLabel->sText, "Markers: 3   Current: 01:16");
    EXPECT_TRUE(Host.Renderer.ConsumeDamage().HasReason(RenderDamageReason::Animation));
    Host.Draw("clip_panel_live_labels");

    // No range: the hint; the window gone: all three fall back.
    Time->ClearRangeSelection(false);
    Clip->UpdateLiveLabels();
    EXPECT_EQ(Clip->pRangeLabel->sText, "Current Range: Set In/Out on the video timeline first.");
    // Video and its child Time are gone after this call, so neither pointer may be used below. The
    // panel has to look the window up again instead of keeping it.
    Host.App.DestroyWindow(GLVideoWindow::kMainWindowId);
    Clip->UpdateLiveLabels();
    EXPECT_EQ(Clip->pSourceLabel->sText, "Source: No active video source");
    EXPECT_EQ(Clip->pMarkerLabel->sText, "Markers: video timeline unavailable.");
}

TEST_F(clip_panel_view, ColumnsFitTheRealFontInTheirWindow)
{
    // Hides the host's own window, as this test draws the panel in a window of its own.
    Host.Window->bVisible = false;
    auto* Window = Host.App.EmplaceWindow<ClipListWindow>(20);
    Window->SetGeometry(-0.9, 0.9, 0.9, -0.9);
    Panel* Clip = Window->GetPanel();
    ASSERT_NE(Clip, nullptr);
    Clip->ApplyProjectState({{"clips", json::array({{{"name", "Opening titles"}, {"start_sec", 1}, {"end_sec", 9},
                                                      {"source_path", "/videos/holiday.mp4"}}})},
                             {"selected_row", 0}});
    // One hand-driven frame: the panel's per-frame work first, then drawing. EndScreenFrame is
    // called just when the frame was opened.
    const auto Frame = [&] {
        if (Host.Renderer.BeginScreenFrame(kViewW, kViewH)) {
            Clip->MouseProcessing();
            Window->Render(0.0, 0.0);
            Host.Renderer.EndScreenFrame();
        }
    };
    Frame();
    Frame();
    // A copy, because later frames overwrite the table's fractions and both sets are compared at
    // the end.
    const std::vector<double> Short = Clip->pTable->ColumnFractions;
    ASSERT_EQ(Short.size(), 6u);
    // The table takes shares of its width rather than pixels, so whatever the fit yields must add
    // up to 1.
    EXPECT_NEAR(ClipViewSum(Short), 1.0, 1e-9);
    // 44 px is also the lowest floor in the fitting test, that of Color. A larger minimum would
    // keep that column from reaching its floor.
    EXPECT_DOUBLE_EQ(Clip->pTable->MinColumnWidthPx, 44.0);
    // The text is as large as leaves the times and the colour whole; Source, then Name, take
    // the rest.
    for (std::size_t Col = 1; Col < 5; ++Col)
        EXPECT_GT(Short[5], Short[Col]) << "Source takes the room the short texts leave, column " << Col;

    // A long name takes a larger share.
    Clip->Clips[0].Name = std::string(60, 'L');
    Clip->RebuildTableModel();
    Frame();
    const std::vector<double> Long = Clip->pTable->ColumnFractions;
    EXPECT_NEAR(ClipViewSum(Long), 1.0, 1e-9);
    EXPECT_GT(Long[0], Short[0]);

    // An empty rectangle changes nothing.
    const std::vector<double> Marker = {0.1, 0.1, 0.1, 0.1, 0.1, 0.5};
    // Both values are ones the fit did not produce, 48 instead of 44 for the minimum, so any write
    // by the update would show.
    Clip->pTable->SetColumnFractions(Marker);
    Clip->pTable->MinColumnWidthPx = 48.0;
    // The window now has no width. The update is called directly, without a frame, so that nothing
    // else can change the columns.
    Window->X2 = Window->X1;
    Clip->UpdateTableColumnLayout();
    EXPECT_EQ(Clip->pTable->ColumnFractions, Marker);
    EXPECT_DOUBLE_EQ(Clip->pTable->MinColumnWidthPx, 48.0);
}

TEST_F(clip_panel_view_draw, DrawsItsSurfaceInBalancedGroups)
{
    auto* Window = App.EmplaceWindow<GLWindow>(4);
    Window->SetGeometry(-0.8, 0.8, 0.8, -0.8);
    Panel* Clip = Window->EmplaceChild<Panel>(1, 2);
    ASSERT_NE(Clip->pTable, nullptr);
    Clip->ApplyProjectState(json::parse(R"({"clips": [{"name": "Shown", "start_sec": 1, "end_sec": 3}], "selected_row": 0})"));
    // Drops the calls recorded while the window was set up, so the checks see this one render.
    Rend.Clear();
    Window->Render(0.0, 0.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // The panel's background over its rectangle, and its border in the panel's blue-grey.
    bool bBackground = false, bBorder = false;
    for (const tarvik_test::RendCall& Call : Rend.Calls()) {
        // Compares red, green and blue with a small tolerance and leaves out alpha.
        const auto Is = [&](const GLColor& C) {
            return std::abs(Call.Color.R - C.R) < 1e-6 && std::abs(Call.Color.G - C.G) < 1e-6 &&
                   std::abs(Call.Color.B - C.B) < 1e-6;
        };
        // Arguments 0 and 2 are the left and right edges. They tie the fill to the panel's own
        // rectangle, since another widget could use the same colour. The border check below
        // accepts any kind of call in its colour.
        if (Call.Name == "drawRect" && Is(*Clip->pBackgroundColor) && std::abs(Call.Args[0] - float(Clip->LX1)) < 1e-5 &&
            std::abs(Call.Args[2] - float(Clip->LX2)) < 1e-5)
            bBackground = true;
        if (Is(GLColor(0.72f, 0.80f, 0.92f, 1.0f)))
            bBorder = true;
    }
    EXPECT_TRUE(bBackground);
    EXPECT_TRUE(bBorder);
    EXPECT_GT(Clip->LX2, Clip->LX1);
    // Y grows upward, so the first corner is the top one and has the larger value.
    EXPECT_GT(Clip->LY1, Clip->LY2);
    // The table was laid out inside the panel.
    EXPECT_GE(Clip->pTable->LX1, Clip->LX1);
    EXPECT_LE(Clip->pTable->LX2, Clip->LX2);
    EXPECT_GT(Clip->pTable->LY1, Clip->pTable->LY2);
}
