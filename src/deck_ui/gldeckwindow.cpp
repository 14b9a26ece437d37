/*
 * Sets up the deck window's look and size, gives its one panel the whole content area and passes
 * mouse events on to the base window. Init makes no panel: that comes with AttachPanel, so the
 * other methods look the panel up by key on every call and do without it when it is null. Render
 * puts the panel's rectangle and the window colour back before the base draws.
 */
#include "deck_ui/gldeckwindow.h"

#include <algorithm>

#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/gldeckpanel.h"
#include "text/glcolor.h"
#include "ui/glwindow_placement.h"

namespace {

const GLColor kDIDuroWindowColour(0.045f, 0.06f, 0.085f, 0.98f);
constexpr double kDefaultWidthPx = 1200.0, kDefaultHeightPx = 700.0;
constexpr double kMinWidthPx = 960.0, kMinHeightPx = 600.0;

void DeckWindowFillPanel(DIDuroPanel* Panel)
{
    if (Panel)
        Panel->SX1 = 0.0, Panel->SY1 = 0.0, Panel->SX2 = 1.0, Panel->SY2 = 1.0;
}

} // namespace

bool DIDuroWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    if (pColor)
        *pColor = kDIDuroWindowColour;
    bInsetChildContentByBorder = false;
    sTitleBarText = "DIDuro";
    // Playlist, browser and favourites need this room for their rows: the window opens with it
    // and does not shrink below it (nor past the screen on a small one).
    const double ScreenW = p && p->pCoreSDL ? p->pCoreSDL->Width : 0, ScreenH = p && p->pCoreSDL ? p->pCoreSDL->Height : 0;
    // Screen size unknown (0): the minimum stays as the base left it. On 1280x720 the limits are
    // 1228.8 and 633.6, so 960x600 holds; on 800x600 the minimum drops to 768x528.
    if (ScreenW > 0 && ScreenH > 0) {
        MinWidthPx = std::min(kMinWidthPx, 0.96 * ScreenW);
        MinHeightPx = std::min(kMinHeightPx, 0.88 * ScreenH);
    }
    PlaceWindowCentredPx(*this, kDefaultWidthPx, kDefaultHeightPx);
    return true;
}

DIDuroPanel* DIDuroWindow::Panel()
{
    return dynamic_cast<DIDuroPanel*>(GetChild(kPanelKey));
}

DIDuroPanel* DIDuroWindow::AttachPanel(DesktopMediaService* Service)
{
    return AttachPanel(Service, {});
}

DIDuroPanel* DIDuroWindow::AttachPanel(DesktopMediaService* Service,
                                       const std::function<void(DIDuroPanel&)>& BeforeInit)
{
    // With a panel already there, BeforeInit is not run either.
    if (DIDuroPanel* Existing = Panel())
        return Existing;
    DIDuroPanel* Created = EmplaceChildPrepared<DIDuroPanel>(kPanelKey, BeforeInit, 0, Service);
    DeckWindowFillPanel(Created);
    return Created;
}

void DIDuroWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    DIDuroPanel* Deck = Panel();
    // ApplyDurationProbeResults stands before the visibility tests on purpose: a hidden or
    // iconified window still takes in the results and only goes without the redraw.
    if (Deck && Deck->ApplyDurationProbeResults() && bVisible && !bIconified && p && p->pRend)
        p->pRend->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}

void DIDuroWindow::Render(double DeltaX, double DeltaY)
{
    DeckWindowFillPanel(Panel());
    if (pColor)
        *pColor = kDIDuroWindowColour;
    // The panel's sentences name files and causes: one too long for the bar's line goes on
    // over further lines rather than losing its end.
    if (bHasStatusBar)
        WrapStatusBarText();
    GLWindow::Render(DeltaX, DeltaY);
}

void DIDuroWindow::EventMouseOver()
{
    GLWindow::EventMouseOver();
}

void DIDuroWindow::EventMouseOut()
{
    GLWindow::EventMouseOut();
}

void DIDuroWindow::EventMouseClick(int ButtonID, double x, double y)
{
    // The base handles the click first, so the panel settles its keyboard focus on top of whatever
    // the base did.
    GLWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    if (DIDuroPanel* Deck = Panel())
        Deck->EnsureKeyboardPaneFocus();
}

void DIDuroWindow::EventMouseRelease(int ButtonID, double x, double y)
{
    GLWindow::EventMouseRelease(ButtonID, x, y);
}
