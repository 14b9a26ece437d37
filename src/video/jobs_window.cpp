/*
 * Builds a window around one panel and keeps it current: Init lays the panel out and mirrors its
 * status text in the status bar, and each background turn while the window shows lets the panel
 * refresh, then damages the window only when the panel's row revision has moved.
 */
#include "video/jobs_window.h"

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"
#include "video/gljobspanel.h"

namespace {

constexpr double kJobsWidthPx = 1240.0, kJobsHeightPx = 640.0;

} // namespace

bool JobsWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;
    PlaceWindowCentredPx(*this, kJobsWidthPx, kJobsHeightPx);

    pPanel = EmplaceChild<GLJobsPanel>(kPanelKey, 2);
    if (!pPanel->pTable || !pPanel->pStatusLabel) {
        Core::Info("(EE) Jobs: the jobs panel could not build its widgets\n");
        return false;
    }
    pPanel->SX1 = 0.0, pPanel->SY1 = 0.0, pPanel->SX2 = 1.0, pPanel->SY2 = 1.0;
    pPanel->SignalStatusChanged.connect([this](const std::string& Text) { SetStatusBarText(Text); });
    SetStatusBarText(pPanel->GetStatusText());
    // The rows as built count as shown, so the first turn redraws only if they change after this.
    ShownRevision = pPanel->GetRowsRevision();
    return true;
}

void JobsWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    if (!pPanel || !bVisible || bIconified || !p)
        return;
    pPanel->EnsureUiUpToDate(false);
    // Asked before the revision check can return, so an unchanged table still gets its next turn.
    p->RequestTurnWithin(GLJobsPanel::kRefreshInterval);
    if (pPanel->GetRowsRevision() == ShownRevision)
        return;
    ShownRevision = pPanel->GetRowsRevision();
    if (p->pRend)
        p->pRend->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}
