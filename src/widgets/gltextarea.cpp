// GLTextArea's life cycle: construction, colours and the clipboard read's end.
#include "widgets/gltextarea.h"

#include "text/gltheme.h"

GLTextArea::GLTextArea() = default;

GLTextArea::GLTextArea(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(static_cast<long>(iChildWindowID)))
{
}

GLTextArea::~GLTextArea()
{
    ClipboardRequest.Stop();
}

bool GLTextArea::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBackColor = new GLColor(0.09f, 0.11f, 0.16f, 1.0f);
    pBorderColor = new GLColor(0.70f, 0.76f, 0.88f, 1.0f);
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    pTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pPlaceholderColor = new GLColor(0.62f, 0.66f, 0.75f, 1.0f);
    pCaretColor = new GLColor(1.0f, 0.98f, 0.35f, 1.0f);
    pSelectionColor = new GLColor(0.25f, 0.45f, 0.90f, 0.60f);
    ClampState();
    return true;
}

void GLTextArea::Destroy()
{
    ClipboardRequest.Stop();
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pBackColor, &pBorderColor, &pBorderFocusColor, &pTextColor, &pPlaceholderColor,
                             &pCaretColor, &pSelectionColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}
