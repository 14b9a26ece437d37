/*
 * Builds a window around one clip panel and wires the panel's callbacks to the status bar, the
 * project link and the video window helper. A status change in the panel updates the bar and
 * offers the clips to the project. State takes one of two routes: through ProjectLink while an
 * owner is linked, otherwise through the window's own state under kStateKey. Methods that can run
 * without a panel test pPanel first, since it is null before Init and after Destroy.
 */
#include "video/clip_list_window.h"

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"
#include "video/glclipcontrolpanel.h"

namespace {

constexpr double kClipListWidthPx = 860.0, kClipListHeightPx = 640.0;

void FillContent(GLClipControlPanel& Panel)
{
    Panel.SX1 = 0.0, Panel.SY1 = 0.0, Panel.SX2 = 1.0, Panel.SY2 = 1.0;
}

} // namespace

bool ClipListWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;
    PlaceWindowCentredPx(*this, kClipListWidthPx, kClipListHeightPx);

    pPanel = EmplaceChild<GLClipControlPanel>(kPanelKey, 2);
    if (!pPanel->pTable || !pPanel->pStatusLabel) {
        Core::Info("(EE) Clip List: the clip panel could not build its widgets\n");
        return false;
    }
    FillContent(*pPanel);
    // Every action that changes the clips reports a status.
    pPanel->SignalStatusChanged.connect([this](const std::string& Text) {
        SetStatusBarText(Text);
        ProjectLink.Offer();
    });
    // Both callbacks reach the panel through pPanel when they are called, so the link has to be
    // detached before that pointer is cleared.
    ProjectLink.Attach([this](nlohmann::json& State) { pPanel->SerializeProjectState(State); },
                       [this](const nlohmann::json& State) { pPanel->ApplyProjectState(State); });
    pPanel->OpenVideoWindow = [this] { VideoFront.Open(); };
    pPanel->SignalVideoWindowActivated.connect([this] { VideoFront.MarkRaised(); });
    SetStatusBarText(pPanel->GetStatusText());
    return true;
}

void ClipListWindow::Destroy()
{
    // The last offer serializes the panel, so it comes first, while the panel and the link both
    // still exist.
    ProjectLink.Offer();
    ProjectLink.Detach();
    pPanel = nullptr;
    GLWindow::Destroy();
}

void ClipListWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    VideoFront.NextFrame();
    // A hidden or iconified window skips the label work, but VideoFront is still advanced every
    // turn.
    if (pPanel && bVisible && !bIconified)
        pPanel->UpdateLiveLabels();
}

void ClipListWindow::EventMouseClick(int ButtonID, double x, double y)
{
    GLWindow::EventMouseClick(ButtonID, x, y);
    VideoFront.AfterPress();
}

void ClipListWindow::SerializeExtraState(nlohmann::json& State) const
{
    GLWindow::SerializeExtraState(State);
    if (pPanel)
        SerializeHostedState(*pPanel, State, kStateKey);
}

void ClipListWindow::ApplyExtraState(const nlohmann::json& State)
{
    GLWindow::ApplyExtraState(State);
    // The panel's own keys only place it, which the window does anyway.
    if (!pPanel || ProjectLink.Linked() || !State.is_object() || !State.contains(kStateKey))
        return;
    ApplyHostedState(*pPanel, State, kStateKey);
    // The window fills itself with the panel whatever geometry the state held.
    FillContent(*pPanel);
}
