/*
 * Builds a window around one file system browser and links the two by signals: status texts go to
 * the status bar, activated paths to the opener. An opening can fail at once, which Open returns
 * as text, or later, which BackgroundTick collects through Reap. Saved state nests the browser's
 * part under one key beside the window's own.
 */
#include "files/file_browser_window.h"

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "files/glfilesystembrowser.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"

namespace {

constexpr double kWidthPx = 1280.0, kHeightPx = 860.0;

} // namespace

bool FileBrowserWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;

    PlaceWindowCentredPx(*this, kWidthPx, kHeightPx);

    pBrowser = EmplaceChild<GLFileSystemBrowser>(kBrowserKey, 2);
    pBrowser->SX1 = 0.0, pBrowser->SY1 = 0.0, pBrowser->SX2 = 1.0, pBrowser->SY2 = 1.0;
    if (!pBrowser->pTree || !pBrowser->pList) {
        Core::Info("(EE) File Browser: the browser could not build its widgets\n");
        return false;
    }
    pBrowser->SetMode(GLFileSystemBrowser::BrowseOnly);
    // Connected after the browser was built, so a status it set while building is missed here; the
    // last step of Init fetches that text directly.
    pBrowser->SignalStatusChanged.connect([this](const std::string& Text) { SetStatusBarText(Text); });
    pBrowser->SignalPathActivated.connect([this](const std::string& Path) {
        const std::string Error = Opener.Open(Path);
        // An empty string from Open means no failure so far, not that the file is open; a later
        // one replaces this text.
        SetStatusBarText(Error.empty() ? "Opening " + Path : Error);
    });
    SetStatusBarText(pBrowser->GetStatusText());
    return true;
}

void FileBrowserWindow::BackgroundTick()
{
    for (const std::string& Failure : Opener.Reap()) {
        // Each failure overwrites the one before: with two in one tick, the second stays in the
        // bar.
        SetStatusBarText(Failure);
        if (Rend* R = p ? p->pRend : nullptr)
            R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
    }
}

void FileBrowserWindow::Render(double DeltaX, double DeltaY)
{
    // Text that already holds a line break is left as it is; only a single line is cut to fit.
    if (!sStatusBarText.empty() && sStatusBarText.find('\n') == std::string::npos)
        FitStatusBarParts({sStatusBarText}, {});
    GLWindow::Render(DeltaX, DeltaY);
}

void FileBrowserWindow::SerializeExtraState(nlohmann::json& State) const
{
    GLWindow::SerializeExtraState(State);
    if (pBrowser)
        SerializeHostedState(*pBrowser, State, kStateKey);
}

void FileBrowserWindow::ApplyExtraState(const nlohmann::json& State)
{
    GLWindow::ApplyExtraState(State);
    // State without this key leaves the browser as Init set it up.
    if (!pBrowser || !State.is_object() || !State.contains(kStateKey))
        return;
    ApplyHostedState(*pBrowser, State, kStateKey);
    // The window fills itself with the browser whatever geometry the state held.
    pBrowser->SX1 = 0.0, pBrowser->SY1 = 0.0, pBrowser->SX2 = 1.0, pBrowser->SY2 = 1.0;
    // Set again after the state is applied, so the window stays browse-only whatever that did.
    pBrowser->SetMode(GLFileSystemBrowser::BrowseOnly);
}
