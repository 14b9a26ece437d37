// DOZazView: the CPU, memory, disk, network and GPU panels.

#include "monitor/gltopwindow_view.h"

void DOZazView::DrawCpuPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom,
                             double ChartHeight) const
{
    (void)Snapshot, (void)ChartHeight;
    DrawPanel(X1, YTop, X2, YBottom, "CPU");
}

void DOZazView::DrawMemoryPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2,
                                double YBottom, double ChartHeight) const
{
    (void)Snapshot, (void)ChartHeight;
    DrawPanel(X1, YTop, X2, YBottom, "MEMORY");
}

void DOZazView::DrawGpuPanel(const std::vector<GpuTelemetryHistory>& Histories, const std::string& Status,
                             double X1, double YTop, double X2, double YBottom, double ChartHeight) const
{
    (void)Histories, (void)Status, (void)ChartHeight;
    DrawPanel(X1, YTop, X2, YBottom, "GPU");
}

void DOZazView::DrawIoPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2, double YBottom,
                            bool bNetwork) const
{
    (void)Snapshot;
    DrawPanel(X1, YTop, X2, YBottom, bNetwork ? "NETWORK" : "DISK");
}
