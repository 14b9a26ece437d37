#include "shell/desktop_surfaces.h"

#include "shell/desktop_actions.h"
#include "shell/desktop_tarvik.h"
#include "shell/global_status_bar.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"

void InstallDesktopSurfaces(DesktopTarvik& App, TopPanel& Panel, ToastStack& Toasts, DesktopActions& Actions)
{
    Panel.OnLabelPressed = [&Actions] { Actions.OpenWindowMenu(); };
    App.OnPointerBeforeWindows = [&App, &Panel] { return Panel.TakePointer(App); };
    App.OnRenderAfterWindows = [&App, &Panel, &Toasts, &Actions] {
        Panel.Render(App);
        RenderGlobalStatusBar(App);
        Toasts.Render(App);
        Actions.AfterRender();
    };
}
