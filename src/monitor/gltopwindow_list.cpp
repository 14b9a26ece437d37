// DOZazView: the process list panel, its scrolling and the process actions.

#include "monitor/gltopwindow_view.h"

void DOZazView::DrawProcessPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2,
                                 double YBottom)
{
    (void)Snapshot;
    DrawPanel(X1, YTop, X2, YBottom, "PROCESSES");
    ProcessButtonHits.clear();
    ProcessScrollbarVisible = false;
}

void DOZazView::DrawProcessActionButton(const ProcessButtonHit& Hit, bool bHovered) const
{
    (void)Hit;
    (void)bHovered;
}

void DOZazView::MouseProcessing()
{
}

void DOZazView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
}

void DOZazView::InvokeProcessAction(const ProcessButtonHit& Hit)
{
    (void)Hit;
}

const char* DOZazView::SortModeName() const
{
    return "CPU";
}

void DOZazView::SetSortMode(SortMode Mode)
{
    CurrentSortMode = Mode;
    ProcessScroll = 0;
}

DOZazView::SortMode DOZazView::GetSortMode() const
{
    return CurrentSortMode;
}
