#include "video/main_video_front.h"

#include "core/core.h"
#include "core/tarvik.h"
#include "video/glvideowindow.h"

void MainVideoFront::Open() const
{
    if (OpenRegisteredWindow)
        OpenRegisteredWindow(GLVideoWindow::kRegistryName);
}

GLVideoWindow* MainVideoFront::Raise(const std::function<void()>& Open)
{
    if (!p || !p->pTarvik)
        return nullptr;
    Tarvik& App = *p->pTarvik;
    GLVideoWindow* Window = App.GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
    if (!Window && Open) {
        Open();
        Window = App.GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
    }
    // In front and given the keys, also when the load that follows fails: the window then
    // says why.
    if (Window)
        App.ActivateWindow(GLVideoWindow::kMainWindowId, true, true, true);
    return Window;
}

void MainVideoFront::AfterPress() const
{
    if (bRaisedThisFrame && p && p->pTarvik)
        p->pTarvik->ActivateWindow(GLVideoWindow::kMainWindowId, true, true, true);
}
