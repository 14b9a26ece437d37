#include "widgets/gllabel.h"

#include "text/glcolor.h"

GLLabel::GLLabel(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

bool GLLabel::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pTextColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pBackgroundColor = new GLColor(0.0f, 0.0f, 0.0f, 0.0f);
    pBorderColor = new GLColor(0.75f, 0.75f, 0.8f, 1.0f);
    return true;
}

void GLLabel::Destroy()
{
    delete pTextColor;
    delete pBackgroundColor;
    delete pBorderColor;
    pTextColor = pBackgroundColor = pBorderColor = nullptr;
    GLChildWindow::Destroy();
}
