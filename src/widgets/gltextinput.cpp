#include "widgets/gltextinput.h"

#include "text/glcolor.h"

GLTextInput::GLTextInput(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

bool GLTextInput::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBackColor = new GLColor(0.1f, 0.1f, 0.12f, 1.0f);
    pBorderColor = new GLColor(0.75f, 0.75f, 0.8f, 1.0f);
    pBorderFocusColor = new GLColor(1.0f, 1.0f, 0.0f, 1.0f);
    pTextColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pPlaceholderColor = new GLColor(0.6f, 0.6f, 0.6f, 1.0f);
    pCaretColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pSelectionColor = new GLColor(0.3f, 0.5f, 0.9f, 0.45f);
    return true;
}

void GLTextInput::Destroy()
{
    for (GLColor** p : {&pBackColor, &pBorderColor, &pBorderFocusColor, &pTextColor, &pPlaceholderColor,
                        &pCaretColor, &pSelectionColor})
    {
        delete *p;
        *p = nullptr;
    }
    GLChildWindow::Destroy();
}
