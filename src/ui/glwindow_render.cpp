#include "ui/glwindow.h"

// Drawing of the top-level window; filled in by the rendering work.

void GLWindow::Render(double DeltaX, double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
}

void GLWindow::RenderChildWindows(double DeltaX, double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
}

void GLWindow::RenderStatusBar(double DeltaX, double DeltaY) const
{
    (void)DeltaX, (void)DeltaY;
}
