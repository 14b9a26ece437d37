/*
 * Fills the panel's and the frame's callback slots, so that input and drawing reach these surfaces
 * during App's frame; the callbacks hold references, so the objects passed in must outlive their
 * use.
 */
#include "shell/desktop_surfaces.h"

#include "shell/desktop_actions.h"
#include "shell/desktop_tarvik.h"
#include "shell/global_status_bar.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"

#include <string>
#include <vector>

void InstallDesktopSurfaces(DesktopTarvik& App, TopPanel& Panel, ToastStack& Toasts, DesktopActions& Actions)
{
    Panel.OnLabelPressed = [&Actions] { Actions.OpenWindowMenu(); };
    Panel.OnOverflowPressed = [&Actions](const std::vector<std::string>& Names, double LeftPx) {
        Actions.OpenWindowMenu(Names, LeftPx);
    };
    App.OnPointerBeforeWindows = [&App, &Panel] { return Panel.TakePointer(App); };
    App.OnRenderAfterWindows = [&App, &Panel, &Toasts, &Actions] {
        // Later calls draw over earlier ones, so toasts cover the panel and bar.
        Panel.Render(App);
        RenderGlobalStatusBar(App);
        Toasts.Render(App);
        Actions.AfterRender();
    };
}
