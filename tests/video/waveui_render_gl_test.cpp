// The wave editor's drawing on the recording renderer with the real text renderer (the
// widget fixture's 1000 x 500 screen and headless GL): the layer order, the grid step and the
// time texts, the waveform reduction and its cache, the dots of short views, the tabs with
// their close boxes and titles, drawing without text, sources without samples, the hover
// tooltip, a view of 10^12 s, and the depth test left as it was found.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/ttf.h"
#include "text_match.h"
#include "waveedit_access.h"
#include "widget_fixture.h"

namespace {

using WA = GLWaveEditAccess;
using tarvik_test::RendCall;
using Samples = std::vector<GLWaveEdit::WaveSample>;
constexpr double kWaveUiNaN = std::numeric_limits<double>::quiet_NaN();

class waveui_render : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        E = Add<GLWaveEdit>(6, 0.0, 0.0, 1.0, 1.0);
    }
    // A host-driven view of Duration seconds whose level-of-detail source answers every call
    // with Count samples of +-0.5 (recording the sample counts asked for).
    void HostWaveform(double Duration)
    {
        E->DurationProvider = [Duration] { return Duration; };
        E->HasWaveformProvider = [] { return true; };
        E->WaveformLodProvider = [this](double A, double B, int N, Samples& Out) {
            Asked.push_back(N);
            for (int I = 0; I < N; ++I)
                Out.push_back({A + (B - A) * (I + 0.5) / N, -0.5, 0.5});
            return true;
        };
    }
    // Draws with a plot PlotPx wide (the editor is 8 px wider: 4 px of padding a side).
    void DrawPlot(double PlotPx)
    {
        const double Half = (PlotPx + 8.0) / Screen.Width;
        DrawAt(*E, -Half, 0.6, Half, -0.6);
    }
    size_t Count(const std::string& Name, const GLColor& C) const { return CallsIn(Name, C).size(); }
    // Whether any text line in colour C shows Text.
    bool Shows(const std::string& Text, const GLColor& C)
    {
        for (const RendCall& Call : TextCalls(C))
            if (video_test::ShowsText(Call, Text, *WidgetFixture::Text, Rend.FontSmallerPx))
                return true;
        return false;
    }
    // The 2-px dots: drawRects in the wave colour 4 px wide.
    size_t Dots() const
    {
        size_t N = 0;
        for (const RendCall& C : CallsIn("drawRect", *E->pWaveColor))
            N += std::fabs((C.Args[2] - C.Args[0]) - 4.0f / Screen.Width) < 1e-6f;
        return N;
    }

    GLWaveEdit* E = nullptr;
    std::vector<int> Asked;
};

} // namespace

TEST_F(waveui_render, GridStepAndTimeTexts)
{
    struct Step
    {
        double Rough, Want;
    };
    for (const auto& [Rough, Want] : std::vector<Step>{
             {0, 0.01}, {0.011, 0.02}, {0.5, 0.5}, {7, 10}, {600, 600}, {601, 600}, {kWaveUiNaN, 600}, {-3, 0.01}})
        EXPECT_DOUBLE_EQ(E->NiceTimeStep(Rough), Want) << Rough;
    struct Label
    {
        double T;
        const char* Want;
    };
    const double Inf = std::numeric_limits<double>::infinity();
    for (const auto& [T, Want] : std::vector<Label>{{0, "00:00.000"},
                                                   {59.9999, "00:59.999"},
                                                   {3599.5, "59:59.500"},
                                                   {3600, "1:00:00.000"},
                                                   {36000.25, "10:00:00.250"},
                                                   {-5, "00:00.000"},
                                                   {kWaveUiNaN, "00:00.000"},
                                                   {Inf, "00:00.000"},
                                                   {-Inf, "00:00.000"},
                                                   // Ticks as the grid makes them, a hair below.
                                                   {12 * 0.1, "00:01.200"},
                                                   {29 * 0.01, "00:00.290"},
                                                   {4 * 0.1 + 0.7, "00:01.100"}})
        EXPECT_EQ(E->FormatTimeLabel(T), Want) << T;
    // Huge times stay bounded texts instead of converting out of range.
    EXPECT_EQ(E->FormatTimeLabel(1e300), E->FormatTimeLabel(1e15));
    EXPECT_LT(E->FormatTimeLabel(1e300).size(), 48u);
}

// The time axis of any view at any width: labels left to right whose boxes never meet, each
// inside the plot over its own grid tick and reading its time to the millisecond, the last
// the view's end at the right edge; fewer labels where room is short, none where even the
// end's does not fit.
TEST_F(waveui_render, TimeAxisLabelsNeverMeetAndEndAtTheView)
{
    const double Cell = Text->GetCellWidth(Rend.FontSmallerPx);
    struct View
    {
        double Start, End;
    };
    const std::vector<View> Views = {
        {0, 5.846},       {0, 5.9},          {0, 10},          {0, 9.99998},     {0, 0.1},
        {2.37, 2.47},     {1.683, 2.339},    {3.05, 4.6},      {0, 59.9},        {12.3456, 17.0},
        {0, 601},         {3590, 3610.5},    {0, 7300},        {0, 36000.25},    {86399.5, 86400.7},
        {0, 1e12},        {123.456, 123.557}, {0.95, 1.05},    {0, 1.0 / 3.0},   {5.845979, 5.845979 + 0.1},
    };
    size_t Checked = 0;
    for (const double WidthPx : {60.0, 100.0, 240.0, 401.0, 600.0, 968.0, 1000.0, 1456.0, 1900.0}) {
        for (const View& V : Views) {
            SCOPED_TRACE(testing::Message() << V.Start << " - " << V.End << " s over " << WidthPx << " px");
            E->ViewStartSec = V.Start, E->ViewEndSec = V.End;
            const std::vector<GLWaveEdit::TimeAxisLabel> Labels = E->TimeAxisLabels(WidthPx, Cell);
            const std::string EndText = E->FormatTimeLabel(V.End);
            if (EndText.size() * Cell + 8.0 > WidthPx) {
                EXPECT_TRUE(Labels.empty()) << "no room even for the end";
                continue;
            }
            ASSERT_FALSE(Labels.empty());
            const GLWaveEdit::TimeAxisLabel& Last = Labels.back();
            EXPECT_EQ(Last.Text, EndText);
            EXPECT_NEAR(Last.CentrePx + Last.HalfWidthPx, WidthPx, 1e-6) << "the end at the right edge";
            for (size_t I = 0; I < Labels.size(); ++I) {
                const GLWaveEdit::TimeAxisLabel& L = Labels[I];
                EXPECT_NEAR(L.HalfWidthPx, (L.Text.size() * Cell + 8.0) / 2.0, 1e-9) << L.Text;
                EXPECT_GE(L.CentrePx - L.HalfWidthPx, -1e-6) << L.Text << " inside the plot";
                EXPECT_LE(L.CentrePx + L.HalfWidthPx, WidthPx + 1e-6) << L.Text << " inside the plot";
                if (I > 0) {
                    const GLWaveEdit::TimeAxisLabel& Before = Labels[I - 1];
                    EXPECT_GE(L.CentrePx - Before.CentrePx, L.HalfWidthPx + Before.HalfWidthPx + Cell / 2.0 - 1e-6)
                        << Before.Text << " and " << L.Text << " meet";
                }
                if (I + 1 == Labels.size())
                    break;
                // A tick's label: over its tick, reading its time to the millisecond.
                const double X = (L.TimeSec - V.Start) / (V.End - V.Start) * WidthPx;
                EXPECT_LE(std::abs(L.CentrePx - X), L.HalfWidthPx + 1e-6) << L.Text << " away from its tick";
                EXPECT_GE(L.TimeSec, V.Start - 1e-9);
                EXPECT_LT(L.TimeSec, V.End);
                const long long Ms = std::llround(L.TimeSec * 1000.0);
                EXPECT_EQ(L.Text, E->FormatTimeLabel(double(Ms) / 1000.0 + 1e-7)) << L.TimeSec;
            }
            // Room for four end labels shows a tick's label besides the end.
            if (WidthPx >= 4.0 * (EndText.size() * Cell + 8.0 + Cell) && V.End - V.Start < 1e11)
                EXPECT_GE(Labels.size(), 2u);
            ++Checked;
        }
    }
    EXPECT_GT(Checked, 100u);

    // The edited view of 5.846 s at a default window's plot: whole seconds up to 5, then the
    // end; the grid keeps its six lines.
    E->ViewStartSec = 0.0, E->ViewEndSec = 5.846;
    std::vector<std::string> Texts;
    for (const GLWaveEdit::TimeAxisLabel& L : E->TimeAxisLabels(968.0, Cell))
        Texts.push_back(L.Text);
    EXPECT_EQ(Texts.back(), "00:05.846");
    EXPECT_EQ(std::count(Texts.begin(), Texts.end(), "00:06.000"), 0) << "no label past the view";
    EXPECT_EQ(Texts.front(), "00:00.000");
}

TEST_F(waveui_render, LayersInOrder)
{
    E->NewUntitledDocument();
    E->NewUntitledDocument();
    WA::SetPcm(*E, std::vector<float>(48000 * 2 * 4, 0.25f));
    E->FitViewToData();
    WA::SetSelection(*E, 1.0, 2.0);
    WA::SetHoverState(*E, true, 1.5, 0.25);
    WA::OpenTabMenu(*E, -0.2, 0.55, 0);
    DrawPlot(800);
    ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    const auto& Calls = Rend.Calls();
    const auto First = [&](const std::string& Name, const GLColor& C) {
        for (size_t I = 0; I < Calls.size(); ++I)
            if (Calls[I].Name == Name && widgets_test::SameColour(Calls[I].Color, C))
                return int(I);
        return -1;
    };
    const GLColor Menu(0.04f, 0.05f, 0.07f, 0.98f), Info(0.03f, 0.05f, 0.08f, 0.90f);
    const GLColor Tip(0.03f, 0.05f, 0.08f, 0.94f);
    const std::vector<std::pair<const char*, int>> Layers = {
        {"background", First("drawRect", *E->pBackgroundColor)},
        {"inactive tab", First("drawRect", *E->pTabBackColor)},
        {"active tab", First("drawRect", *E->pTabActiveColor)},
        {"plot", First("drawRect", *E->pPlotBackColor)},
        {"selection", First("drawRect", *E->pSelectionFillColor)},
        {"grid", First("drawLine", *E->pGridColor)},
        {"waveform fill", First("drawTriangles", GLColor(E->pWaveFillColor->R, E->pWaveFillColor->G,
                                                          E->pWaveFillColor->B, E->pWaveFillColor->Alpha + 0.08f))},
        {"waveform", First("drawPolyline", *E->pWaveColor)},
        {"playhead", First("drawLine", *E->pPlayheadColor)},
        {"hover", First("drawLine", GLColor(E->pHoverColor->R, E->pHoverColor->G, E->pHoverColor->B, 0.9f))},
        {"tab menu", First("drawRect", Menu)},
        {"info box", First("drawRect", Info)},
        {"tooltip", First("drawRect", Tip)},
        {"frame", First("drawLine", *E->pBorderColor)},
    };
    for (size_t I = 0; I < Layers.size(); ++I) {
        EXPECT_GE(Layers[I].second, 0) << Layers[I].first;
        if (I > 0)
            EXPECT_LT(Layers[I - 1].second, Layers[I].second) << Layers[I - 1].first << " before " << Layers[I].first;
    }
    // The frame is the last thing drawn.
    size_t Last = Calls.size();
    while (Last > 0 && Calls[Last - 1].Name.rfind("draw", 0) != 0)
        --Last;
    ASSERT_GT(Last, 0u);
    EXPECT_TRUE(widgets_test::SameColour(Calls[Last - 1].Color, *E->pBorderColor));
    EXPECT_TRUE(Shows("Close tab", *E->pTextColor));
    EXPECT_TRUE(Shows("Sel 00:01.000 - 00:02.000  Len 00:01.000", *E->pTextColor));
}

TEST_F(waveui_render, ReductionSampleCountsAndCache)
{
    HostWaveform(10.0);
    struct Case
    {
        double PlotPx;
        int Want;
    };
    for (const auto& [Px, Want] : std::vector<Case>{{100, 240}, {1000, 1100}, {2000, 2048}}) {
        Asked.clear();
        E->ViewStartSec += 0.5; // a new view each time
        DrawPlot(Px);
        ASSERT_EQ(Asked.size(), 1u) << Px;
        EXPECT_EQ(Asked[0], Want) << Px;
        EXPECT_EQ(Count("drawPolyline", *E->pWaveColor), 2u);
    }
    // With the count unchanged (240), 0.4 px of width reuses the samples, 0.6 px does not;
    // a moved view and the model's invalidation reduce again.
    DrawPlot(100);
    Asked.clear();
    DrawPlot(100);
    DrawPlot(100.4);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Count("drawPolyline", *E->pWaveColor), 2u) << "the reused samples are drawn";
    DrawPlot(100.6);
    EXPECT_EQ(Asked.size(), 1u);
    E->ViewStartSec += 1e-6;
    DrawPlot(100.6);
    EXPECT_EQ(Asked.size(), 2u);
    E->SetHostedSelection(1.0, 2.0);
    DrawPlot(100.6);
    EXPECT_EQ(Asked.size(), 3u);
}

TEST_F(waveui_render, DotsOnlyOnShortViews)
{
    HostWaveform(10.0);
    DrawPlot(300);
    E->ViewStartSec = 1.0, E->ViewEndSec = 4.0;
    DrawPlot(300);
    EXPECT_EQ(Dots(), 2u * 330u) << "a dot at both ends of every sample";
    E->ViewStartSec = 1.0, E->ViewEndSec = 4.01;
    DrawPlot(300);
    EXPECT_EQ(Dots(), 0u);
    // More than 2048 samples from the source: no dots either.
    E->WaveformLodProvider = [](double A, double B, int, Samples& Out) {
        for (int I = 0; I < 3000; ++I)
            Out.push_back({A + (B - A) * I / 3000.0, -0.1, 0.1});
        return true;
    };
    E->ViewEndSec = 2.0;
    DrawPlot(300);
    EXPECT_EQ(Count("drawPolyline", *E->pWaveColor), 2u);
    EXPECT_EQ(Dots(), 0u);
}

TEST_F(waveui_render, TabsCloseBoxesAndTitles)
{
    const double CellW = Text->GetCellWidth(Rend.FontSmallerPx), CellH = Text->GetCellHeight(Rend.FontSmallerPx);
    // The close box: its width from the tab's height at the vertical scale.
    const double TabBarPx = std::max(CellH + 12.0, 26.0);
    const double H = TabBarPx - 4.0;
    const double Size = std::min(18.0, std::max(10.0, 0.42 * std::max(14.0, 1.56 * H)));
    const double BoxPx = Size * Screen.Width / Screen.Height;
    // One tab whose title holds 10 bytes left of its close box (6 px inside the tab's right
    // edge) with 2 px on either side, plus 8 px of padding.
    const double TabPx = 10.5 * CellW + 4.0 + BoxPx + 6.0;
    const auto DrawOneTab = [&] {
        const double Half = (TabPx + 8.0) / Screen.Width;
        DrawAt(*E, -Half, 0.6, Half, -0.6);
    };
    struct Case
    {
        std::string Path, Want;
    };
    const std::vector<Case> Cases = {
        {"", "Untitled"},
        {"/music/", ""},
        {"/music/abcdefghij", "abcdefghij"},
        {"/music/abcdefghijk", "abcdefghi\u2026"},
        {"/music/abcdefgh\u00e9z", "abcdefgh\u2026"},
        {"plain.ogg", "plain.ogg"},
    };
    for (const Case& C : Cases) {
        E->SetExternalPeakWaveform(C.Path, std::vector<float>(10, 0.3f), 1.0);
        if (WA::Documents(*E).size() > 1)
            WA::Close(*E, 0);
        ASSERT_EQ(WA::Documents(*E).size(), 1u);
        DrawOneTab();
        if (C.Want.empty())
            EXPECT_FALSE(Shows("Untitled", *E->pTextColor)) << C.Path;
        else
            EXPECT_TRUE(Shows(C.Want, *E->pTextColor)) << C.Path;
    }

    // The close box: 6 px inside the tab's right edge.
    const auto Boxes = CallsIn("drawRect", GLColor(0.20f, 0.08f, 0.08f, 0.95f));
    ASSERT_EQ(Boxes.size(), 1u);
    const double Right = (TabPx + 8.0) / Screen.Width - 8.0 / Screen.Width - 12.0 / Screen.Width;
    EXPECT_NEAR(Boxes[0].Args[2], Right, 1e-5);
    EXPECT_NEAR(Boxes[0].Args[2] - Boxes[0].Args[0], Size * 2.0 / Screen.Height, 1e-5);
    EXPECT_EQ(Count("drawLine", *E->pTextColor), 2u) << "the X";

    // Two tabs: the active one in its colour, the other in the back colour; the last ends at
    // the band's right edge. No documents: no tabs.
    E->NewUntitledDocument();
    DrawPlot(600);
    EXPECT_EQ(Count("drawRect", *E->pTabActiveColor), 1u);
    EXPECT_EQ(Count("drawRect", *E->pTabBackColor), 1u);
    EXPECT_NEAR(CallsIn("drawRect", *E->pTabActiveColor)[0].Args[2], 600.0 / Screen.Width, 1e-5);
    GLWaveEdit* Bare = Add<GLWaveEdit>(7, 0.0, 0.0, 1.0, 1.0);
    DrawAt(*Bare, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Count("drawRect", *Bare->pTabBackColor) + Count("drawRect", *Bare->pTabActiveColor), 0u);
}

TEST_F(waveui_render, WithoutTextOnlyShapes)
{
    E->NewUntitledDocument();
    WA::SetPcm(*E, std::vector<float>(48000 * 2, 0.25f));
    E->FitViewToData();
    WA::SetSelection(*E, 0.2, 0.4);
    WA::SetHoverState(*E, true, 0.5, 0.25);
    WA::OpenTabMenu(*E, -0.2, 0.55, 0);
    Rend.pTTF = nullptr;
    DrawPlot(600);
    Rend.pTTF = Text;
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
    EXPECT_EQ(Count("drawRect", GLColor(0.03f, 0.05f, 0.08f, 0.90f)), 0u) << "no information box";
    EXPECT_EQ(Count("drawRect", GLColor(0.03f, 0.05f, 0.08f, 0.94f)), 0u) << "no tooltip";
    for (const GLColor* C : {E->pTabActiveColor, E->pPlotBackColor, E->pSelectionFillColor, E->pBackgroundColor})
        EXPECT_EQ(Count("drawRect", *C), 1u);
    EXPECT_EQ(Count("drawRect", GLColor(0.04f, 0.05f, 0.07f, 0.98f)), 1u) << "the tab menu's box";
    EXPECT_EQ(Count("drawPolyline", *E->pWaveColor), 2u);
    EXPECT_GT(Count("drawLine", *E->pGridColor), 2u);
    EXPECT_EQ(Count("drawLine", *E->pPlayheadColor), 1u);
    EXPECT_EQ(Count("drawLine", *E->pBorderColor), 4u);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(waveui_render, SourcesWithoutSamplesAndEmptyStates)
{
    // Data reported but every source empty: neither waveform nor centre line.
    E->HasWaveformProvider = [] { return true; };
    E->DurationProvider = [] { return 5.0; };
    E->WaveformLodProvider = [](double, double, int, Samples&) { return false; };
    E->WaveformRangeProvider = [](double, double, float&, float&) { return false; };
    DrawPlot(500);
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
    EXPECT_EQ(Count("drawLine", *E->pAxisColor), 0u);
    EXPECT_FALSE(WA::RenderCacheValid(*E));
    // Data reported with no source at all: the centre line only.
    E->WaveformLodProvider = nullptr;
    E->WaveformRangeProvider = nullptr;
    DrawPlot(500);
    EXPECT_EQ(Count("drawLine", *E->pAxisColor), 1u);
    // No waveform: the centre line and the message, or the loading progress.
    E->HasWaveformProvider = [] { return false; };
    DrawPlot(500);
    EXPECT_EQ(Count("drawLine", *E->pAxisColor), 1u);
    const GLColor Faded(E->pTextColor->R, E->pTextColor->G, E->pTextColor->B, 0.86f);
    EXPECT_TRUE(Shows("No waveform available", Faded));
    E->IsPreloadingProvider = [] { return true; };
    E->PreloadProgressProvider = [] { return 0.426; };
    DrawPlot(500);
    EXPECT_TRUE(Shows("Loading waveform 43%", *E->pTextColor));
    E->PreloadProgressProvider = [] { return kWaveUiNaN; };
    DrawPlot(500);
    EXPECT_TRUE(Shows("Loading waveform 0%", *E->pTextColor));
}

TEST_F(waveui_render, HoverTooltipTexts)
{
    HostWaveform(10.0);
    DrawPlot(600);
    WA::SetHoverState(*E, true, 1.0, 0.426);
    DrawPlot(600);
    EXPECT_TRUE(Shows("00:01.000  Amp 43", *E->pTextColor));
    WA::SetHoverState(*E, true, 1.0, -1.0);
    DrawPlot(600);
    EXPECT_TRUE(Shows("00:01.000", *E->pTextColor));
    EXPECT_FALSE(Shows("00:01.000  Amp 0", *E->pTextColor));
    EXPECT_TRUE(Shows("View 00:00.000 - 00:10.000  Span 00:10.000", *E->pTextColor));
    // Not hovering and not dragging: no hover line, no tooltip.
    WA::SetHoverState(*E, false, 1.0, 0.4);
    DrawPlot(600);
    EXPECT_EQ(Count("drawRect", GLColor(0.03f, 0.05f, 0.08f, 0.94f)), 0u);
}

TEST_F(waveui_render, HugeViewDrawsBoundedTicks)
{
    HostWaveform(1e12);
    DrawPlot(900);
    ASSERT_DOUBLE_EQ(E->ViewEndSec, 1e12);
    const size_t Grid = Count("drawLine", *E->pGridColor);
    EXPECT_GE(Grid, 100u);
    EXPECT_LE(Grid, 1001u) << "at most 1000 ticks and the centre line";
    // Labels: as many as have room (every tick's would meet), then the information box's text.
    const size_t Labels = E->TimeAxisLabels(900.0, Text->GetCellWidth(Rend.FontSmallerPx)).size();
    EXPECT_GE(Labels, 2u);
    EXPECT_LT(Labels, Grid - 1);
    EXPECT_EQ(TextCalls(*E->pTextColor).size(), Labels + 1);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // A claimed duration far beyond that still draws, bounded.
    E->DurationProvider = [] { return 1e300; };
    E->FitViewToData();
    DrawPlot(900);
    EXPECT_LE(Count("drawLine", *E->pGridColor), 1001u);
}

TEST_F(waveui_render, DepthTestRestored)
{
    HostWaveform(10.0);
    for (const bool bOn : {true, false, true}) {
        if (bOn)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        DrawPlot(500);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bOn);
    }
    glDisable(GL_DEPTH_TEST);
    // Invisible or empty: nothing drawn, the rectangle still stored.
    E->bVisible = false;
    DrawAt(*E, -0.3, 0.3, 0.3, -0.3);
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
    EXPECT_DOUBLE_EQ(E->LX1, -0.3);
    E->bVisible = true;
    DrawAt(*E, 0.3, 0.3, -0.3, -0.3);
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
}
