#include "video/screen_recorder_window.h"

#include "core/core.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"
#include "video/glaudiocontrolpanel.h"

namespace {

// Tall enough for a recording's status with its cause under the settings and the hint.
constexpr double kScreenRecorderWidthPx = 720.0, kScreenRecorderHeightPx = 540.0;
// Narrower, the device row's caption, drop-down and button no longer fit side by side.
constexpr double kScreenRecorderMinWidthPx = 480.0, kScreenRecorderMinHeightPx = 460.0;

} // namespace

bool ScreenRecorderWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;
    MinWidthPx = kScreenRecorderMinWidthPx;
    MinHeightPx = kScreenRecorderMinHeightPx;
    PlaceWindowCentredPx(*this, kScreenRecorderWidthPx, kScreenRecorderHeightPx);

    pPanel = EmplaceChild<GLAudioControlPanel>(kPanelKey, 2);
    if (!pPanel->pStatusLabel || !pPanel->pSourceDrop) {
        Core::Info("(EE) Screen Recorder: the audio panel could not build its widgets\n");
        return false;
    }
    pPanel->SignalStatusChanged.connect([this](const std::string& Text) { SetStatusBarText(Text); });
    SetStatusBarText(pPanel->GetStatusText());
    return true;
}
