#include "commander/commander_window.h"

#include "commander/divazaduvudpanel.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"
#include <nlohmann/json.hpp>

namespace {

// Large enough for both panes with their eight mount slots and the action row.
constexpr double kWidthPx = 1280.0, kHeightPx = 860.0;

} // namespace

bool CommanderWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.015f, 0.075f, 0.54f, 1.0f);
    bHasStatusBar = true;

    PlaceWindowCentredPx(*this, kWidthPx, kHeightPx);

    // EmplaceChild runs the panel's Init; its listing reports before these connections exist,
    // which only loses start-up status lines.
    pPanel = EmplaceChild<DIVazaduvudPanel>(kPanelKey, 1);
    pPanel->SX1 = 0.0, pPanel->SY1 = 0.0, pPanel->SX2 = 1.0, pPanel->SY2 = 1.0;
    // Each outcome also goes to the log, as the file browser's do: the status bar keeps only
    // the last one.
    pPanel->SignalStatusChanged.connect([this](const std::string& Text) {
        Core::Info("Commander: %s\n", Text.c_str());
        SetStatusBarText(Text);
    });
    pPanel->SignalOpenImageRequested.connect([this](const std::string& Path) { OpenFile(Path); });
    pPanel->SignalEditFileRequested.connect([this](const std::string& Path) { OpenFile(Path); });
    if (!pPanel->pContentLayout || !pPanel->LeftPane.pListView || !pPanel->RightPane.pListView) {
        Core::Info("(EE) Commander: the panel could not build its widgets\n");
        return false;
    }
    SetStatusBarText("Ready");
    return true;
}

void CommanderWindow::OpenFile(const std::string& Path)
{
    if (const std::string Error = Opener.Open(Path); !Error.empty())
        SetStatusBarText(Error);
}

void CommanderWindow::BackgroundTick()
{
    for (const std::string& Failure : Opener.Reap()) {
        SetStatusBarText(Failure);
        if (Rend* R = p ? p->pRend : nullptr)
            R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
    }
}

void CommanderWindow::SerializeExtraState(nlohmann::json& State) const
{
    if (!pPanel)
        return;
    nlohmann::json PanelState = nlohmann::json::object();
    pPanel->SerializeState(PanelState, nullptr);
    State[kPanelStateKey] = std::move(PanelState);
}

void CommanderWindow::ApplyExtraState(const nlohmann::json& State)
{
    if (!pPanel || !State.is_object())
        return;
    const auto It = State.find(kPanelStateKey);
    if (It != State.end() && It->is_object())
        pPanel->ApplyState(*It, nullptr);
}
