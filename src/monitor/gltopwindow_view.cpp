// DOZazView: data refresh, page layout, drawing primitives and number formats.

#include "monitor/gltopwindow_view.h"

const GLColor kTopTextPrimary(0.08f, 1.0f, 0.2f, 1.0f);
const GLColor kTopTextSecondary(0.06f, 0.88f, 0.16f, 1.0f);
const GLColor kTopTextHeader(0.0f, 1.0f, 0.1f, 1.0f);
const GLColor kTopTextDim(0.02f, 0.62f, 0.1f, 0.9f);
const GLColor kTopTextHot(0.38f, 1.0f, 0.08f, 1.0f);
const GLColor kTopPanelTitle(1.0f, 0.05f, 0.04f, 1.0f);
const GLColor kTopTextValue(1.0f, 0.95f, 0.02f, 1.0f);

DOZazView::DOZazView(unsigned long ChildID) : GLChildWindow(ChildID) {}

DOZazView::~DOZazView() = default;

DOZazView::DataRefreshResult DOZazView::RefreshData(double NowSeconds)
{
    (void)NowSeconds;
    return {};
}

void DOZazView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
    LX1 = RX1;
    LY1 = RY1;
    LX2 = RX2;
    LY2 = RY2;
}

DOZazView::LeftPanelLayout DOZazView::ComputeLeftPanelLayout(const SystemStatsSnapshot& Snapshot, double X1,
                                                             double Y1, double X2, double Y2) const
{
    (void)Snapshot, (void)X1, (void)Y1, (void)X2, (void)Y2;
    return {};
}

int DOZazView::CpuCoreColumnCount(std::size_t Cores)
{
    return Cores > 7 ? 4 : 2;
}

double DOZazView::CpuCoreRowPitch()
{
    return kCpuCoreRowPitchMinimum;
}

double DOZazView::ScreenWidthPx()
{
    return 1920.0;
}

double DOZazView::ScreenHeightPx()
{
    return 1080.0;
}

void DOZazView::DrawRect(double, double, double, double, const GLColor&) const {}
void DOZazView::DrawLine(double, double, double, double, const GLColor&, double) const {}
void DOZazView::DrawText(const std::string&, double, double, int, const GLColor&) const {}

double DOZazView::MeasureTextNdc(const std::string& Text, int FontPx) const
{
    (void)FontPx;
    return 0.001 * static_cast<double>(Text.size());
}

std::string DOZazView::ElideText(const std::string& Text, int FontPx, double MaxWidth) const
{
    (void)FontPx, (void)MaxWidth;
    return Text;
}

double DOZazView::LabelGap(int FontPx) const
{
    (void)FontPx;
    return 0.006;
}

void DOZazView::DrawPanel(double, double, double, double, const std::string&) const {}
void DOZazView::DrawBar(double, double, double, double, double, const GLColor&) const {}
void DOZazView::DrawHistory(const std::deque<double>&, double, double, double, double, double, const GLColor&,
                            bool) const
{
}
void DOZazView::DrawChartGrid(double, double, double, double, double) const {}
void DOZazView::DrawChartGridLines(double, double, double, double) const {}

std::string DOZazView::FormatBytesPerSec(double) { return {}; }
std::string DOZazView::FormatProcessVram(std::uint64_t) { return {}; }
std::string DOZazView::FormatProcessMemory(std::uint64_t) { return {}; }
std::string DOZazView::FormatUptime(double) { return {}; }
std::string DOZazView::FormatGpuClock(int) { return {}; }
