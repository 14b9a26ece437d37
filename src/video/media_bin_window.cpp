#include "video/media_bin_window.h"

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "files/glfiledialogpanel.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"
#include "video/glmediabinpanel.h"

namespace {

constexpr double kMediaBinWidthPx = 980.0, kMediaBinHeightPx = 620.0;
// Narrower, the action row's captions no longer fit their buttons.
constexpr double kMediaBinMinWidthPx = 520.0;
constexpr double kMediaBinDialogWidthPx = 1040.0, kMediaBinDialogHeightPx = 700.0;

} // namespace

bool MediaBinWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;
    MinWidthPx = kMediaBinMinWidthPx;
    PlaceWindowCentredPx(*this, kMediaBinWidthPx, kMediaBinHeightPx);

    pPanel = EmplaceChild<GLMediaBinPanel>(kPanelKey, 8100);
    FillWithPanel();
    pPanel->SignalStatusChanged.connect([this](const std::string& Text) {
        SetStatusBarText(Text);
        Core::Info("Media Bin: %s\n", Text.c_str());
        ProjectLink.Offer();
    });
    ProjectLink.Attach([this](nlohmann::json& State) { pPanel->SerializeProjectState(State); },
                       [this](const nlohmann::json& State) { pPanel->ApplyProjectState(State); });
    pPanel->SignalBrowseRequested.connect([this](const std::string& Seed) { OpenFileDialog(Seed); });
    pPanel->OpenVideoWindow = [this] { VideoFront.Open(); };
    pPanel->SignalVideoWindowActivated.connect([this] { VideoFront.MarkRaised(); });
    SetStatusBarText(pPanel->GetStatusText());
    return true;
}

void MediaBinWindow::Render(double DeltaX, double DeltaY)
{
    if (!sStatusBarText.empty() && sStatusBarText.find('\n') == std::string::npos)
        FitStatusBar();
    GLWindow::Render(DeltaX, DeltaY);
}

void MediaBinWindow::FitStatusBar()
{
    const auto Shown = [this](const std::string& Text) {
        FitStatusBarParts({Text}, {});
        const auto It = StatusBarFields.find("__fit_left");
        return It == StatusBarFields.end() || It->second.Text == Text;
    };
    if (Shown(sStatusBarText))
        return;
    // Too long for the bar: as many of its first sentences as fit whole (the panel's status
    // line above shows the rest); a single sentence, a path, loses its middle.
    for (std::size_t End = sStatusBarText.rfind(". "); End != std::string::npos && End > 0;
         End = sStatusBarText.rfind(". ", End - 1))
        if (Shown(sStatusBarText.substr(0, End + 1)))
            return;
    FitStatusBarParts({sStatusBarText}, {});
}

void MediaBinWindow::Destroy()
{
    // A dialog left open would choose for a window that is gone: hide it (it finds no owner
    // if it is shown again some other way).
    if (p && p->pTarvik)
        if (GLWindow* Dialog = p->pTarvik->GetWindow(DialogWindowId()))
            Dialog->bVisible = false;
    ProjectLink.Offer();
    ProjectLink.Detach();
    pPanel = nullptr;
    GLWindow::Destroy();
}

void MediaBinWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    VideoFront.NextFrame();
    if (pPanel && bVisible && !bIconified)
        pPanel->UpdateCurrentLabel();
}

void MediaBinWindow::EventMouseClick(int ButtonID, double x, double y)
{
    GLWindow::EventMouseClick(ButtonID, x, y);
    // The widgets poll the pointer before the desktop hands the press to the window, and the
    // desktop raises the pressed window first: a row's double click that loaded a file in
    // this frame would otherwise leave the video window behind the bin.
    VideoFront.AfterPress();
}

void MediaBinWindow::FillWithPanel()
{
    if (pPanel)
        pPanel->SX1 = 0.0, pPanel->SY1 = 0.0, pPanel->SX2 = 1.0, pPanel->SY2 = 1.0;
}

GLFileDialogPanel* MediaBinWindow::FindFileDialog() const
{
    GLWindow* Host = p && p->pTarvik ? p->pTarvik->GetWindow(DialogWindowId()) : nullptr;
    return Host ? dynamic_cast<GLFileDialogPanel*>(Host->GetChild(kDialogKey)) : nullptr;
}

void MediaBinWindow::OpenFileDialog(const std::string& SeedPath)
{
    if (!p || !p->pTarvik)
        return;
    Tarvik& App = *p->pTarvik;
    GLFileDialogPanel* Dialog = FindFileDialog();
    if (!Dialog) {
        GLWindow* Host = App.EmplaceWindow<GLWindow>(DialogWindowId(), DialogWindowId());
        Host->SetTitle("Open Media File");
        PlaceWindowCentredPx(*Host, kMediaBinDialogWidthPx, kMediaBinDialogHeightPx);
        Dialog = Host->EmplaceChild<GLFileDialogPanel>(kDialogKey, 8200);
        Dialog->SX1 = 0.0, Dialog->SY1 = 0.0, Dialog->SX2 = 1.0, Dialog->SY2 = 1.0;
        Dialog->SetSelectionMode(GLFileDialogPanel::OpenFile);
        const std::uint64_t OwnerId = WindowID;
        Dialog->SignalFileChosen.connect([OwnerId](const std::string& Path) {
            auto* Owner = p && p->pTarvik ? p->pTarvik->GetWindowAs<MediaBinWindow>(OwnerId) : nullptr;
            if (!Owner || !Owner->GetPanel())
                return;
            Owner->GetPanel()->SetPathInputText(Path, false);
            p->pTarvik->PresentForAnswer(OwnerId);
        });
    }
    Dialog->OpenAtPath(SeedPath);
    if (GLWindow* Host = App.GetWindow(DialogWindowId())) {
        Host->SetVisible(true);
        App.PresentForAnswer(Host->WindowID);
    }
}

void MediaBinWindow::SerializeExtraState(nlohmann::json& State) const
{
    GLWindow::SerializeExtraState(State);
    if (pPanel)
        SerializeHostedState(*pPanel, State, kStateKey);
}

void MediaBinWindow::ApplyExtraState(const nlohmann::json& State)
{
    GLWindow::ApplyExtraState(State);
    // The panel's own keys only place it, which the window does anyway.
    if (!pPanel || ProjectLink.Linked() || !State.is_object() || !State.contains(kStateKey))
        return;
    ApplyHostedState(*pPanel, State, kStateKey);
    // The panel fills the window whatever geometry the state held.
    FillWithPanel();
}
