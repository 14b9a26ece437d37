// The GPU monitor window in-process: the widget tests' host (recording renderer, the shell's
// application object, headless GL with the real text renderer), the stand-in NVIDIA library
// and a fake AMD tree, and the tick clock stepped by the test.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "fake_system_tree.h"
#include "gpu_test_util.h"
#include "monitor/gpumonitorwindow.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gllinechart.h"
#include "widgets/glspinbox.h"

// Opens the GPU monitor window over scripted hardware and checks what reaches its widgets. A
// scenario is read by the monitor's sampling threads, the window copies their histories through
// Snapshot when a drawn frame finds a refresh due, and that copy becomes the summary text and the
// chart's series. The samplers run in real time while the window's clock moves only when a test
// sets it, so tests first wait for samples and then draw at a chosen tick. The accessors here hand
// out the window's own monitor, widgets and chart model. The scenario belongs in place before the
// window opens, since the first sample may be the only one a test waits for.
struct GpuMonitorWindowAccess
{
    static GpuMonitor& Monitor(GpuMonitorWindow& W) { return W.Monitor; }
    static GLLabel* Summary(GpuMonitorWindow& W) { return W.pSummary; }
    static GLLabel* SampleLabel(GpuMonitorWindow& W) { return W.pSampleLabel; }
    static GLSpinBox* Spin(GpuMonitorWindow& W) { return W.pSampleSpin; }
    static GLLineChart* Chart(GpuMonitorWindow& W) { return W.pChart; }
    static std::shared_ptr<GLLineChartModel> Model(GpuMonitorWindow& W) { return W.ChartModel; }
};

namespace {

using namespace std::chrono_literals;
using A = GpuMonitorWindowAccess;
using tarvik_test::FakeNvml;
using tarvik_test::FakeSystemTree;

const std::string kNoNvml = "NVML unavailable / NVIDIA GPU monitoring disabled.";
const std::string kNoDrm = "AMD GPU monitoring unavailable: /sys/class/drm not found.";
const std::string kFakeName = "NVIDIA GeForce RTX Fake";

// Milliseconds, at namespace scope because the tick source is a plain function that carries no
// state of its own. Atomic, so a read from another thread stays well defined while a test moves
// the clock.
std::atomic<std::uint64_t> gTicks{0};

std::uint64_t TestTicks()
{
    return gTicks.load();
}

// The one-device scenario with some keys replaced or removed.
std::string Scenario(const std::map<std::string, std::string>& Changes)
{
    return gpu_test::EditScenario(tarvik_test::FakeNvmlOneDevice(), Changes);
}

// The summary's five lines, joined as the window joins them.
std::string Five(const std::string& Name, const std::string& Second, const std::string& Third,
                 const std::string& Fourth, const std::string& Fifth)
{
    return Name + "\n" + Second + "\n" + Third + "\n" + Fourth + "\n" + Fifth;
}

// The text after the last line feed.
std::string LastLine(const std::string& Text)
{
    // Without a line feed rfind gives npos, and npos + 1 wraps to 0, so the whole text comes back.
    return Text.substr(Text.rfind('\n') + 1);
}

// Counts this process's threads: Linux keeps one directory per thread under /proc/self/task, and
// the iterator leaves out the dot entries.
std::size_t Threads()
{
    std::size_t Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)Entry;
        ++Count;
    }
    return Count;
}

class window : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        gTicks = 1000;
        sdl_compat::SetTickSource(&TestTicks);
        Fake.Write(tarvik_test::FakeNvmlOneDevice());
    }
    void TearDown() override
    {
        // The base fixture goes down while the test clock is still installed. Only then is
        // TestTicks taken out, so that the next test does not inherit it.
        WidgetFixture::TearDown();
        sdl_compat::SetTickSource(nullptr);
    }

    // Every helper below works through Window, so this comes first in a test that uses them. After
    // App.DestroyWindow the pointer is stale until the next call here replaces it. The geometry
    // has Y growing upwards: 0.9 is the top edge and -0.9 the bottom.
    GpuMonitorWindow& Open()
    {
        Window = App.EmplaceWindow<GpuMonitorWindow>(9);
        Window->SetGeometry(-0.9, 0.9, 0.9, -0.9);
        return *Window;
    }
    // One drawn frame at a tick count.
    void FrameAt(std::uint64_t Ms)
    {
        gTicks = Ms;
        // Cleared before drawing, so that call counts and the balance check speak of this frame
        // alone.
        Rend.Clear();
        Window->Render(0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    // Waits until the window's monitor holds a first history with Count samples, then draws
    // a frame a refresh later than the last one.
    bool SamplesThenFrame(std::size_t Count = 1)
    {
        const bool bOk = gpu_test::WaitFor([&] {
            const auto Histories = A::Monitor(*Window).Snapshot();
            return !Histories.empty() && Histories.front().Samples.size() >= Count;
        });
        // The clock moves only after the wait. Drawn the other way round, the frame could take its
        // snapshot before any sample existed, and the refresh gate would then hold that text. The
        // frame is drawn even when the wait timed out; the caller learns of it from the result.
        FrameAt(gTicks + GpuMonitorWindow::kRefreshIntervalMs);
        return bOk;
    }
    std::string Summary() { return A::Summary(*Window)->sText; }
    const std::vector<GLLineChartSeries>& Series() { return A::Model(*Window)->GetSeries(); }

    FakeNvml Fake;
    FakeSystemTree Tree;
    GpuMonitorWindow* Window = nullptr;
};

// No frame is drawn here, so these are the values the window has from its creation, before any
// layout pass moves a child.
TEST_F(window, ChildrenSettingsAndColours)
{
    GpuMonitorWindow& W = Open();
    EXPECT_EQ(W.sTitleBarText, "GPU Monitor");
    EXPECT_TRUE(W.bHasStatusBar);
    EXPECT_TRUE(widgets_test::SameColour(*W.pColor, GLColor(0.035f, 0.055f, 0.09f, 1.0f)));
    // The alpha is compared with itself, so only red, green and blue are pinned. The button and
    // text colours of the spin box are checked the same way.
    EXPECT_TRUE(widgets_test::SameColour(*W.pTitleBarColor, GLColor(0.08f, 0.16f, 0.28f, W.pTitleBarColor->Alpha)));

    struct Placement
    {
        int Id;
        double SX1, SY1, SX2, SY2;
    };
    for (const Placement& P : {Placement{1, 0.03, 0.03, 0.76, 0.205}, Placement{2, 0.03, 0.225, 0.97, 0.96},
                               Placement{3, 0.77, 0.035, 0.87, 0.09}, Placement{4, 0.87, 0.03, 0.97, 0.095}}) {
        const GLChildWindow* Child = W.GetChild(P.Id);
        ASSERT_NE(Child, nullptr) << P.Id;
        // Compared exactly, which holds only while the fractions are stored as given. After a
        // layout pass the places are compared within 1e-9 instead.
        EXPECT_EQ(std::vector<double>({Child->SX1, Child->SY1, Child->SX2, Child->SY2}),
                  std::vector<double>({P.SX1, P.SY1, P.SX2, P.SY2}))
            << P.Id;
    }
    EXPECT_EQ(W.GetChild(1), A::Summary(W));
    EXPECT_EQ(W.GetChild(2), A::Chart(W));
    EXPECT_EQ(W.GetChild(3), A::SampleLabel(W));
    EXPECT_EQ(W.GetChild(4), A::Spin(W));

    const GLLabel& Summary = *A::Summary(W);
    EXPECT_EQ(Summary.FontPx, 15);
    EXPECT_EQ(Summary.MaxVisibleLines, 5);
    EXPECT_EQ(Summary.VerticalAlignment, GLLabel::VerticalAlignTop);
    EXPECT_FALSE(Summary.bScaleFontWithControl);
    EXPECT_EQ(Summary.sText, ""); // until the first refresh
    EXPECT_EQ(A::SampleLabel(W)->sText, "Sample");

    const GLSpinBox& Spin = *A::Spin(W);
    EXPECT_EQ(Spin.MinValue, 100.0);
    EXPECT_EQ(Spin.MaxValue, 1000.0);
    EXPECT_EQ(Spin.Step, 50.0);
    EXPECT_TRUE(Spin.bIntegerMode);
    EXPECT_EQ(Spin.sSuffix, " ms");
    EXPECT_EQ(Spin.Value, 250.0);
    EXPECT_TRUE(widgets_test::SameColour(*Spin.pButtonColor, GLColor(0.18f, 0.26f, 0.4f, Spin.pButtonColor->Alpha)));
    EXPECT_TRUE(widgets_test::SameColour(*Spin.pTextColor, GLColor(0.96f, 0.98f, 1.0f, Spin.pTextColor->Alpha)));

    const GLLineChart& Chart = *A::Chart(W);
    EXPECT_EQ(Chart.pModel, A::Model(W));
    EXPECT_TRUE(Chart.bInfiniteMode);
    EXPECT_TRUE(Chart.bFollowToEnd);
    EXPECT_FALSE(Chart.bSmoothLines);

    EXPECT_EQ(W.sStatusBarText, "GPU telemetry sampling every 250 ms.");
    // The status text and the spin box could both say 250 while the sampler ran at another rate,
    // so the sampler itself is asked.
    EXPECT_EQ(A::Monitor(W).NvidiaMonitor()->SampleIntervalForTesting(), 250ms);
}

TEST_F(window, SummaryLinesOfTheNewestSample)
{
    const std::string Second = "GPU 42%  |  Temp 61 C  |  Fan 35%  |  Perf State P2";
    const std::string Third = "VRAM 5502 / 24576 MB  |  Power 0.5 W";
    const std::string Fourth = "Graphics Clock 2520 MHz  |  SM Clock 2505 MHz";
    const std::string Fifth = "Memory Clock 10501 MHz  |  Frame Time -";
    struct Case
    {
        const char* What;
        std::map<std::string, std::string> Changes;
        std::string Text;
    };
    // Memory figures are cut to whole MB, not rounded: 1572864 / 1048576 = 1.5 prints as 1, and
    // the default 5769803776 bytes are 5502.5 MB and print as 5502. A missing fan removes its
    // whole part of the line, a missing clock or performance state leaves a dash, and a missing
    // temperature, load or power shows its -1.
    const Case Cases[] = {
        {"every figure", {}, Five(kFakeName, Second, Third, Fourth, Fifth)},
        {"no fan, no performance state, clocks of -1 and 1500, 1.5 MiB in use",
         {{"dev0.fan", ""},
          {"dev0.pstate", ""},
          {"dev0.clock.0", ""},
          {"dev0.clock.1", "1500"},
          {"dev0.mem", "25769803776 25768230912 1572864"}},
         Five(kFakeName, "GPU 42%  |  Temp 61 C  |  Perf State -", "VRAM 1 / 24576 MB  |  Power 0.5 W",
              "Graphics Clock -  |  SM Clock 1500 MHz", Fifth)},
        {"missing integers and power print as -1 and -1.0",
         {{"dev0.temp", ""}, {"dev0.util", ""}, {"dev0.power_usage", ""}, {"dev0.mem", ""}},
         Five(kFakeName, "GPU -1%  |  Temp -1 C  |  Fan 35%  |  Perf State P2", "VRAM 0 / 0 MB  |  Power -1.0 W",
              Fourth, Fifth)},
        // Names are the driver's bytes: not valid UTF-8, control characters, a cut sequence.
        {"a name of raw bytes",
         {{"dev0.name", "\xff\xfe\x01 GPU \xc3"}},
         Five("\xff\xfe\x01 GPU \xc3", Second, Third, Fourth, Fifth)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // Written before the window opens, because the wait below is content with a single sample
        // and that one must already carry this case's figures.
        Fake.Write(Scenario(C.Changes));
        Open();
        ASSERT_TRUE(SamplesThenFrame());
        EXPECT_EQ(Summary(), C.Text);
        // The label drew the text (one quad batch per line) without breaking the frame.
        EXPECT_GE(Rend.Count("drawTexturedQuads"), 5u);
        // Each case needs a window with an empty history; samples left from the previous case
        // would satisfy the wait at once.
        App.DestroyWindow(Window->WindowID);
    }
}

TEST_F(window, LayoutKeepsTheFixedPlacesWhereTheTextFitsAndMeasuresWhereNot)
{
    // On a tall screen the fixed fractions hold the summary and the controls. On the
    // fixture's 1000 x 500 the five lines need more than 0.175 of the height and a 60-character
    // name more than the summary's width: the summary wraps and grows down, the chart starts
    // under it, and the controls keep to their own room.
    const std::string LongName = "NVIDIA GeForce RTX Fake With A Name Of Sixty Characters 0001";
    // Guards the premise of the second case: a shorter name might fit and leave the wrapping
    // untested.
    ASSERT_EQ(LongName.size(), 60u);
    struct Case
    {
        const char* What;
        int Width, Height;
        std::string Name;
        bool bFixed;
    };
    const Case Cases[] = {
        {"a tall screen", 2560, 1600, kFakeName, true},
        {"a short screen and a long name", 1000, 500, LongName, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Screen.Width = C.Width;
        Screen.Height = C.Height;
        Fake.Write(Scenario({{"dev0.name", C.Name}}));
        GpuMonitorWindow& W = Open();
        ASSERT_TRUE(SamplesThenFrame());
        const GLLabel& Summary = *A::Summary(W);
        const GLLabel& Caption = *A::SampleLabel(W);
        const GLSpinBox& Spin = *A::Spin(W);
        const GLLineChart& Chart = *A::Chart(W);
        EXPECT_EQ(Chart.XAxisLabel, "Time (s)");
        EXPECT_EQ(Chart.YAxisLabel, "Value");
        if (C.bFixed) {
            // The layout pass has run by now, so the fractions may have been through arithmetic
            // and are compared with a tolerance.
            for (const auto& [Child, Want] :
                 {std::pair<const GLChildWindow*, std::vector<double>>{&Summary, {0.03, 0.03, 0.76, 0.205}},
                  {&Caption, {0.77, 0.035, 0.87, 0.09}},
                  {&Spin, {0.87, 0.03, 0.97, 0.095}},
                  {&Chart, {0.03, 0.225, 0.97, 0.96}}}) {
                const std::vector<double> Got = {Child->SX1, Child->SY1, Child->SX2, Child->SY2};
                for (std::size_t I = 0; I < 4; ++I)
                    EXPECT_NEAR(Got[I], Want[I], 1e-9) << Child->ChildWindowID << " " << I;
            }
        } else {
            EXPECT_GT(Summary.SY2, 0.205);
            EXPECT_GT(Summary.MaxVisibleLines, 5);
        }

        // The spin box holds its widest value between its buttons, the caption its text.
        const double PxW = 2.0 / Screen.Width;
        double BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2;
        Spin.GetRects(BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2);
        // DX2 to IX1 is the room between the two buttons. The widest value, "1000 ms", has 7
        // characters, and 12 pixels more must be left over.
        EXPECT_GE((IX1 - DX2) / PxW, 7 * Text->GetCellWidth(Rend.FontSmallerPx) + 12.0 - 1e-6) << "\"1000 ms\"";
        const int CaptionPx = GLTheme::ScaleTextPx(Caption.FontPx, 8, 256);
        // 6 is the number of characters in "Sample"; the padding counts on both sides.
        EXPECT_GE((Caption.LX2 - Caption.LX1) / PxW, 6 * Text->GetCellWidth(CaptionPx) + 2 * Caption.PaddingPx);
        EXPECT_LE(Caption.LX2, Spin.LX1 + 1e-9);
        EXPECT_LT(Summary.LX2, Caption.LX1);

        // Every summary line is drawn whole inside the summary, above the chart.
        std::vector<std::string> Lines;
        const int SummaryPx = GLTheme::ScaleTextPx(Summary.FontPx, 8, 256);
        const double Usable = (Summary.LX2 - Summary.LX1) / PxW - 2.0 * Summary.PaddingPx;
        // Repeats the label's wrapping from its final width: the usable pixels divided by the cell
        // width, cut to whole characters per line. The result says how many lines the frame should
        // have drawn.
        const auto Wrapped = WrapLabelLines(Summary.sText, int(Usable / Text->GetCellWidth(SummaryPx)));
        std::size_t Drawn = 0;
        // Text is picked out by colour, and the caption shares the summary's. The left edge of a
        // line tells them apart, which works because the summary was just shown to end left of the
        // caption.
        for (const tarvik_test::RendCall& Line : TextCalls(*Summary.pTextColor)) {
            if (Line.Quads.front().X1 >= Caption.LX1)
                continue; // the caption
            ++Drawn;
            EXPECT_GE(Line.Quads.front().X1, Summary.LX1);
            EXPECT_LE(Line.Quads.back().X2, Summary.LX2 + 1e-6);
            // Y grows upwards, so LY2 is the summary's bottom edge and no line may reach below it.
            EXPECT_GE(Line.Quads.front().Y1, Summary.LY2 - 1e-6);
        }
        EXPECT_EQ(Drawn, Wrapped.size());
        // The line limit has to grow with the wrapping. Were it still 5 on the short screen, the
        // lines after the fifth would be cut.
        EXPECT_EQ(Drawn, std::size_t(Summary.MaxVisibleLines));
        // The chart's top edge lies at or under the summary's bottom, also after the summary has
        // grown.
        EXPECT_LE(Chart.LY1, Summary.LY2);
        App.DestroyWindow(W.WindowID);
    }
}

TEST_F(window, SixSeriesWithTheirColoursAndFilters)
{
    // No fan: its series stays empty while the others grow; the desktop gives no frame time.
    Fake.Write(Scenario({{"dev0.fan", ""}}));
    GpuMonitorWindow& W = Open();
    // The shortest interval the window accepts, so that three samples arrive quickly.
    W.ApplySampleIntervalMs(100);
    ASSERT_TRUE(SamplesThenFrame(3));
    const std::vector<GpuTelemetryHistory> Histories = A::Monitor(W).Snapshot();
    // The series were built from the snapshot the frame took: at most as many samples.
    struct Expect
    {
        const char* Name;
        GLColor Colour;
        bool bPoints;
    };
    const Expect Table[] = {
        {"GPU %", {0.25f, 0.85f, 1.0f, 1.0f}, true},  {"Temp C", {1.0f, 0.45f, 0.2f, 1.0f}, true},
        {"Power W", {0.95f, 0.82f, 0.25f, 1.0f}, true}, {"Fan %", {0.78f, 0.54f, 1.0f, 1.0f}, false},
        {"VRAM GB", {0.55f, 0.95f, 0.45f, 1.0f}, true}, {"Frame ms", {1.0f, 0.78f, 0.2f, 1.0f}, false},
    };
    const std::vector<GLLineChartSeries>& All = Series();
    ASSERT_EQ(All.size(), 6u);
    // The load series has a point for each sample in this scenario, so its length stands for the
    // number of samples the frame saw.
    const std::size_t Count = All[0].Points.size();
    ASSERT_GE(Count, 3u);
    ASSERT_LE(Count, Histories[0].Samples.size());
    for (std::size_t I = 0; I < 6; ++I) {
        SCOPED_TRACE(Table[I].Name);
        const GLLineChartSeries& S = All[I];
        EXPECT_EQ(S.Name, Table[I].Name);
        EXPECT_TRUE(widgets_test::SameColour(S.LineColor, Table[I].Colour));
        GLColor Fill = Table[I].Colour;
        // The fill under a line is the line's own colour at a tenth of the opacity.
        Fill.Alpha = 0.1f;
        EXPECT_TRUE(widgets_test::SameColour(S.FillColor, Fill));
        EXPECT_TRUE(S.bVisible);
        EXPECT_EQ(S.Points.size(), Table[I].bPoints ? Count : 0u);
        for (std::size_t P = 0; P < S.Points.size(); ++P) {
            // Compares by index, which works because no sample is filtered out of the series that
            // have points here, so point P comes from sample P.
            EXPECT_EQ(S.Points[P].X, Histories[0].Samples[P].TimestampSeconds);
            EXPECT_TRUE(S.Points[P].Label.empty());
            if (P > 0) {
                EXPECT_GT(S.Points[P].X, S.Points[P - 1].X);
            }
        }
    }
    EXPECT_EQ(All[0].Points[0].Y, 42.0);
    EXPECT_EQ(All[1].Points[0].Y, 61.0);
    EXPECT_EQ(All[2].Points[0].Y, 0.5);
    // The series divides by 2^30, so 5769803776 bytes are drawn at about 5.37.
    EXPECT_EQ(All[4].Points[0].Y, 5769803776.0 / 1073741824.0);
    // The chart drew the data: lines in the series' colours, none in the empty ones'.
    EXPECT_EQ(CallsIn("drawPolyline", Table[0].Colour).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", Table[4].Colour).size(), 1u);
    // The fan series is present in the model but has no points, and an empty series must not reach
    // the renderer as a polyline.
    EXPECT_EQ(CallsIn("drawPolyline", Table[3].Colour).size(), 0u);
}

// ChartSeries and SummaryText are called on a history made by hand, so no window, sampler or clock
// takes part and each figure can be set to its edge.
TEST_F(window, FiltersKeepNegativeFiguresOutOfEverySeriesButVram)
{
    GpuTelemetryHistory History;
    const double Nan = std::nan("");
    auto Add = [&](double T, int Util, int Temp, double Power, int Fan, std::uint64_t Vram, double Frame) {
        GpuTelemetrySample S;
        S.TimestampSeconds = T;
        S.GpuUtilizationPercent = Util;
        S.TemperatureC = Temp;
        S.PowerWatts = Power;
        S.FanPercent = Fan;
        S.VramUsedBytes = Vram;
        S.FrameTimeMs = Frame;
        History.Samples.push_back(S);
    };
    // Zero is a real reading and stays, as the load and the memory here show; -1 and -5 are
    // dropped. Memory is unsigned and has no negative value to filter, so it gives a point for
    // each sample.
    Add(10.0, 0, -1, -1.0, -5, 0, 16.5);
    // NaN must go as the negatives do. 3 << 29 is 1610612736 bytes, which is 1.5 on the chart.
    Add(10.5, -1, 70, Nan, 0, 3ull << 29, -1.0);
    Add(11.0, 100, 71, 250.5, 40, 1ull << 30, Nan);
    const std::vector<GLLineChartSeries> All = GpuMonitorWindow::ChartSeries(History);
    auto Points = [&](std::size_t I) {
        std::vector<std::pair<double, double>> Out;
        for (const GLLineChartPoint& P : All[I].Points)
            Out.push_back({P.X, P.Y});
        return Out;
    };
    using V = std::vector<std::pair<double, double>>;
    // A dropped sample leaves no placeholder: the points at 10.0 and 11.0 become neighbours and
    // keep their own times.
    EXPECT_EQ(Points(0), (V{{10.0, 0.0}, {11.0, 100.0}}));
    EXPECT_EQ(Points(1), (V{{10.5, 70.0}, {11.0, 71.0}}));
    EXPECT_EQ(Points(2), (V{{11.0, 250.5}}));
    EXPECT_EQ(Points(3), (V{{10.5, 0.0}, {11.0, 40.0}}));
    EXPECT_EQ(Points(4), (V{{10.0, 0.0}, {10.5, 1.5}, {11.0, 1.0}}));
    EXPECT_EQ(Points(5), (V{{10.0, 16.5}}));
    // The summary reads the last sample, the one at 11.0. A negative frame time prints as a dash,
    // while 16.66 is rounded to one decimal and prints as 16.7.
    History.Samples.back().FrameTimeMs = -1.0;
    EXPECT_EQ(LastLine(GpuMonitorWindow::SummaryText(History)), "Memory Clock -  |  Frame Time -");
    History.Samples.back().FrameTimeMs = 16.66;
    EXPECT_EQ(LastLine(GpuMonitorWindow::SummaryText(History)), "Memory Clock -  |  Frame Time 16.7 ms");
}

TEST_F(window, WaitingForTheFirstSample)
{
    // Built by hand, so that the first pass can be held back before sampling starts.
    GpuMonitorWindow W(9);
    // Has to come between construction and Init, since sampling starts in Init. Ten seconds is far
    // longer than the test needs, so the refresh below finds a device with a name but no sample.
    A::Monitor(W).SetInitialSampleDelay(10000ms);
    ASSERT_TRUE(W.Init());
    W.SetGeometry(-0.9, 0.9, 0.9, -0.9);
    W.RefreshTelemetry();
    EXPECT_EQ(A::Summary(W)->sText, kFakeName + " \xE2\x80\x94 waiting for telemetry");
    EXPECT_TRUE(A::Model(W)->GetSeries().empty());
    // The application object does not own this window, so the test ends it itself.
    W.Destroy();
}

TEST_F(window, NoGpuShowsTheFacadeStatus)
{
    // Set before the window opens, because the monitor looks for the library while it starts. The
    // fake tree has no AMD card either, so both halves of the status are reasons for failure.
    SetNvmlLibraryPathForTesting("/nonexistent/libnvidia-ml.so.1");
    GpuMonitorWindow& W = Open();
    const std::string Status = kNoNvml + "  " + kNoDrm;
    EXPECT_EQ(A::Monitor(W).Status(), Status);
    EXPECT_EQ(W.sStatusBarText, Status);
    FrameAt(2000);
    EXPECT_EQ(Summary(), Status);
    EXPECT_TRUE(Series().empty());
    // A second refresh, a full second later, must leave the status standing and not blank it or
    // replace it with empty figures.
    FrameAt(3000);
    EXPECT_EQ(Summary(), Status);
}

TEST_F(window, SpinBoxClickSetsTheSamplingInterval)
{
    GpuMonitorWindow& W = Open();
    W.bHasFocus = true;
    FrameAt(2000); // lays the spin box out
    GLSpinBox& Spin = *A::Spin(W);
    double BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2;
    Spin.GetRects(BX1, BY1, BX2, BY2, DX1, DX2, IX1, IX2);
    // The middle of the button that raises the value, which lies between IX1 and IX2.
    const double X = 0.5 * (IX1 + IX2), Y = 0.5 * (BY1 + BY2);
    // Turns window coordinates into a pixel index. The 0.5 taken off accounts for pixel centres:
    // on a width of 1000, X = 0.801 gives 900.5 - 0.5 = 900. The row below is flipped because
    // pixel rows count downwards.
    const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
    const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
    // Pointer over the button, then pressed, then released. The three frames must make exactly one
    // step of 50, from 250 to 300.
    for (bool bDown : {false, true, false}) {
        PointerFrame(PX, PY, bDown);
        W.MouseProcessing();
    }
    EXPECT_EQ(Spin.Value, 300.0);
    EXPECT_EQ(A::Monitor(W).NvidiaMonitor()->SampleIntervalForTesting(), 300ms);
    EXPECT_EQ(W.sStatusBarText, "GPU telemetry sampling every 300 ms.");
}

TEST_F(window, IntervalsAreRoundedAndClampedAndNamed)
{
    GpuMonitorWindow& W = Open();
    // Values are rounded to whole milliseconds and held within 100 to 1000: 349.5 becomes 350, 20
    // becomes 100 and 5000 becomes 1000. 612.2 becomes 612, so the spin box's step of 50 is not
    // forced on a value that comes from elsewhere.
    const std::pair<double, int> Cases[] = {{99.6, 100}, {1000.4, 1000}, {349.5, 350}, {20.0, 100},
                                            {5000.0, 1000}, {612.2, 612}};
    for (const auto& [Given, Applied] : Cases) {
        SCOPED_TRACE(Given);
        // Emitting the signal goes past the spin box's own limits, so the clamping seen here is
        // the handler's.
        A::Spin(W)->SignalValueChanged.emit(Given);
        EXPECT_EQ(A::Monitor(W).NvidiaMonitor()->SampleIntervalForTesting(), std::chrono::milliseconds(Applied));
        EXPECT_EQ(W.sStatusBarText, "GPU telemetry sampling every " + std::to_string(Applied) + " ms.");
    }
    // The handler refreshes at once, without waiting for a frame.
    ASSERT_TRUE(gpu_test::WaitFor([&] { return gpu_test::SampleCount(*A::Monitor(W).NvidiaMonitor()) >= 1; }));
    W.ApplySampleIntervalMs(250);
    const std::string Text = Summary();
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 4) << Text;
}

TEST_F(window, RefreshGateInWholeMilliseconds)
{
    constexpr std::uint64_t k32 = 1ull << 32;
    struct Case
    {
        std::uint64_t Now;
        double Last;
        bool bDue;
    };
    // Now is in milliseconds and Last in seconds. The gate opens at a difference of exactly 100
    // ms: 2^32 + 60 less 2^32 - 40 is 100 and due, one less is 99 and not. Seconds held in a
    // double carry rounding errors, so the comparison has to be made in whole milliseconds to give
    // these answers.
    const Case Cases[] = {
        {0, 0.0, false},
        {99, 0.0, false},
        {100, 0.0, true},
        {1100, 1.0, true},
        {1099, 1.0, false},
        // Past 2^32 ms (49.7 days), where a 32-bit tick would have wrapped to small values.
        {k32 + 60, double(k32 - 40) * 0.001, true},
        {k32 + 59, double(k32 - 40) * 0.001, false},
        {k32 + 1100, double(k32 + 1000) * 0.001, true},
        {k32 + 1099, double(k32 + 1000) * 0.001, false},
        {(1ull << 40) + 100, double(1ull << 40) * 0.001, true},
        // A tick source set back starts afresh.
        {500, double(k32) * 0.001, true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GpuMonitorWindow::IsRefreshDue(C.Now, C.Last), C.bDue) << C.Now << " after " << C.Last;
}

TEST_F(window, FramesWithinATenthOfASecondTakeOneSnapshot)
{
    GpuMonitorWindow& W = Open();
    W.ApplySampleIntervalMs(100);
    // Above 2^32, so the gate is also tried through real frames at ticks that no longer fit 32
    // bits.
    const std::uint64_t T = (1ull << 32) + 1000;
    ASSERT_TRUE(gpu_test::WaitFor([&] { return gpu_test::SampleCount(*A::Monitor(W).NvidiaMonitor()) >= 1; }));
    FrameAt(T);
    ASSERT_NE(Summary().find("Temp 61 C"), std::string::npos) << Summary();

    Fake.Write(Scenario({{"dev0.temp", "77"}}));
    // Waits until the monitor itself holds the new temperature. If the window still shows 61
    // afterwards, the gate is the reason and not a slow sampler.
    ASSERT_TRUE(gpu_test::WaitFor([&] {
        const auto Histories = A::Monitor(W).Snapshot();
        return !Histories.empty() && Histories[0].Samples.back().TemperatureC == 77;
    }));
    for (std::uint64_t Later : {T + 1, T + 50, T + 99}) {
        FrameAt(Later);
        EXPECT_NE(Summary().find("Temp 61 C"), std::string::npos) << Later - T << " ms: " << Summary();
    }
    FrameAt(T + 100);
    EXPECT_NE(Summary().find("Temp 77 C"), std::string::npos) << Summary();
    // The gate counts from the refresh, not from the frames between.
    Fake.Write(Scenario({{"dev0.temp", "33"}}));
    ASSERT_TRUE(gpu_test::WaitFor([&] {
        const auto Histories = A::Monitor(W).Snapshot();
        return !Histories.empty() && Histories[0].Samples.back().TemperatureC == 33;
    }));
    // 99 ms after the refresh at T + 100, and so too early, though 199 ms after the first one. The
    // next frame completes the 100 ms.
    FrameAt(T + 199);
    EXPECT_NE(Summary().find("Temp 77 C"), std::string::npos) << Summary();
    FrameAt(T + 200);
    EXPECT_NE(Summary().find("Temp 33 C"), std::string::npos) << Summary();
}

TEST_F(window, BothVendorsShowTheFirstNvidiaDevice)
{
    Fake.Write(Scenario({{"count", "2"}, {"dev1.name", "Second"}, {"dev1.temp", "90"}}));
    Tree.AddAmdCard();
    GpuMonitorWindow& W = Open();
    W.ApplySampleIntervalMs(100);
    // Two NVIDIA devices and one AMD card make three histories. Waiting until each has samples
    // means that any of them could show up in the chart if the window picked wrongly.
    ASSERT_TRUE(gpu_test::WaitFor([&] {
        const auto Histories = A::Monitor(W).Snapshot();
        return Histories.size() == 3 && Histories[0].Samples.size() >= 2 && Histories[1].Samples.size() >= 2 &&
               Histories[2].Samples.size() >= 2;
    }));
    FrameAt(5000);
    EXPECT_EQ(Summary().substr(0, Summary().find('\n')), kFakeName);
    EXPECT_NE(Summary().find("Temp 61 C"), std::string::npos) << Summary();
    ASSERT_EQ(Series().size(), 6u);
    // Keeps the loop below from passing over an empty series. The second device reports 90, so a
    // single point from it would fail the loop.
    ASSERT_FALSE(Series()[1].Points.empty());
    for (const GLLineChartPoint& P : Series()[1].Points)
        EXPECT_EQ(P.Y, 61.0);
}

TEST_F(window, TelemetryDamageOnlyWhileShown)
{
    GpuMonitorWindow& W = Open();
    auto Damage = [&] {
        // Clears the recording first, so that only what this tick asks for is counted.
        Rend.Clear();
        W.BackgroundTick();
        return Rend.CallsNamed("invalidateRectNDC");
    };
    const std::vector<tarvik_test::RendCall> Shown = Damage();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Reason, RenderDamageReason::Telemetry);
    // The damaged area is the whole window.
    EXPECT_EQ(Shown[0].Args, (std::vector<float>{float(W.X1), float(W.Y1), float(W.X2), float(W.Y2)}));
    // Every frame, not once.
    EXPECT_EQ(Damage().size(), 1u);
    W.SetIconified(true);
    EXPECT_TRUE(Damage().empty());
    W.SetIconified(false);
    W.SetVisible(false);
    EXPECT_TRUE(Damage().empty());
    W.SetVisible(true);
    EXPECT_EQ(Damage().size(), 1u);
}

TEST_F(window, WithoutAGpuItDrawsTheStatusOnceAndRests)
{
    SetNvmlLibraryPathForTesting("/nonexistent/libnvidia-ml.so.1");
    GpuMonitorWindow& W = Open();
    auto Damage = [&] {
        Rend.Clear();
        W.BackgroundTick();
        return Rend.CallsNamed("invalidateRectNDC").size();
    };
    // One tick has to ask for a frame even without a GPU, or the status text would never get onto
    // the screen.
    EXPECT_EQ(Damage(), 1u) << "the status is not drawn yet";
    FrameAt(2000);
    EXPECT_EQ(Summary(), kNoNvml + "  " + kNoDrm);
    for (int Tick = 0; Tick < 5; ++Tick)
        EXPECT_EQ(Damage(), 0u) << "nothing to sample, nothing new to draw";
    W.SetVisible(false);
    W.SetVisible(true);
    // Hiding and showing again must not restart the requests. What SetVisible itself may
    // invalidate is not counted, because the recording is cleared before the tick.
    EXPECT_EQ(Damage(), 0u);
}

TEST_F(window, DestroyStopsBothSamplers)
{
    Tree.AddAmdCard();
    // Taken before the window exists, so that the count after Destroy can be compared with a state
    // without samplers.
    const std::size_t Before = Threads();
    // Allocated by hand because the object has to stay alive after Destroy, to be inspected and
    // called once more before it is deleted.
    auto* W = new GpuMonitorWindow(9);
    ASSERT_TRUE(W->Init());
    W->ApplySampleIntervalMs(100);
    ASSERT_TRUE(gpu_test::WaitFor([&] {
        const auto Histories = A::Monitor(*W).Snapshot();
        return Histories.size() == 2 && Histories[0].Samples.size() >= 1 && Histories[1].Samples.size() >= 1;
    }));
    // One thread for each vendor's sampler at the least. Both histories have samples by now, so
    // both threads have run.
    EXPECT_GE(Threads(), Before + 2);
    W->Destroy();
    // A joined thread leaves /proc/self/task a moment after the join returns (the kernel wakes
    // the joiner before it drops the task), so the count is waited for: a thread that was not
    // stopped never goes.
    EXPECT_TRUE(gpu_test::WaitFor([&] { return Threads() == Before; }, 10s)) << Threads() << " vs " << Before;
    EXPECT_FALSE(A::Monitor(*W).IsAvailable());
    // Forgotten widgets: a late refresh does nothing.
    EXPECT_EQ(A::Summary(*W), nullptr);
    EXPECT_EQ(A::Model(*W), nullptr);
    // Destroy has set the summary and the model to null, and a refresh or a new interval arriving
    // now must cope with that and start no thread. The count after the delete would show one.
    W->RefreshTelemetry();
    W->ApplySampleIntervalMs(300);
    delete W;
    EXPECT_TRUE(gpu_test::WaitFor([&] { return Threads() == Before; }, 10s)) << Threads() << " vs " << Before;
    EXPECT_NE(Fake.Log().find("nvmlShutdown"), std::string::npos) << Fake.Log();
}

} // namespace
