#include "widgets/gltogglebutton.h"

#include "text/glcolor.h"

GLToggleButton::GLToggleButton(int iChildWindowID) : GLButton(iChildWindowID) {}

bool GLToggleButton::Init()
{
    if (!GLButton::Init())
        return false;
    pButtonColorOn = new GLColor(0.3f, 0.6f, 0.3f, 1.0f);
    pButtonColorOff = new GLColor(0.2f, 0.2f, 0.25f, 1.0f);
    return true;
}

void GLToggleButton::Destroy()
{
    delete pButtonColorOn;
    delete pButtonColorOff;
    pButtonColorOn = pButtonColorOff = nullptr;
    GLButton::Destroy();
}
