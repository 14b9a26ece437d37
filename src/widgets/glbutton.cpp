#include "widgets/glbutton.h"

#include "text/glcolor.h"

GLButton::GLButton(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

bool GLButton::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBorderColor = new GLColor(0.75f, 0.75f, 0.8f, 1.0f);
    pBorderColorFocussed = new GLColor(1.0f, 1.0f, 0.0f, 1.0f);
    pBorderColorClicked = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pTextColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pButtonColor = new GLColor(0.2f, 0.2f, 0.25f, 1.0f);
    pButtonColorClicked = new GLColor(0.3f, 0.3f, 0.4f, 1.0f);
    pButtonColorFocussed = new GLColor(0.25f, 0.25f, 0.32f, 1.0f);
    pBevelHighlightColor = new GLColor(1.0f, 1.0f, 1.0f, 0.25f);
    pBevelShadowColor = new GLColor(0.0f, 0.0f, 0.0f, 0.35f);
    return true;
}

void GLButton::Destroy()
{
    for (GLColor** p : {&pBorderColor, &pBorderColorFocussed, &pBorderColorClicked, &pTextColor, &pButtonColor,
                        &pButtonColorClicked, &pButtonColorFocussed, &pBevelHighlightColor, &pBevelShadowColor})
    {
        delete *p;
        *p = nullptr;
    }
    GLChildWindow::Destroy();
}
