#include "ui/glwindow.h"

// Pointer, key and text handling of the top-level window; filled in by the input work.

void GLWindow::EventMouseOver()
{
    bHasMouseOver = true;
}

void GLWindow::EventMouseOut()
{
    bHasMouseOver = false;
}

void GLWindow::EventMouseClick(int ButtonID, double x, double y)
{
    (void)ButtonID, (void)x, (void)y;
}

void GLWindow::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)ButtonID, (void)x, (void)y;
}

void GLWindow::EventMouseDoubleClick(int ButtonID)
{
    (void)ButtonID;
}

void GLWindow::MouseProcessing() {}

void GLWindow::ChildWindowMouseProcessingScaling() {}

void GLWindow::ChildWindowMouseProcessing() {}

int GLWindow::HitChildResizeMode(const GLChildWindow* pChild, double CX1, double CY1, double CX2, double CY2,
                                 double mx, double my) const
{
    (void)pChild, (void)CX1, (void)CY1, (void)CX2, (void)CY2, (void)mx, (void)my;
    return 0;
}

bool GLWindow::BeginChildInteraction(int Key, GLChildWindow* pChild, int Mode, double MouseX, double MouseY,
                                     double CX1, double CY1, double CX2, double CY2)
{
    (void)Key, (void)pChild, (void)Mode, (void)MouseX, (void)MouseY, (void)CX1, (void)CY1, (void)CX2, (void)CY2;
    return false;
}

bool GLWindow::UpdateActiveChildInteraction(double MouseX, double MouseY)
{
    (void)MouseX, (void)MouseY;
    return false;
}

void GLWindow::EndChildInteraction() {}

bool GLWindow::HandleTitleBarDoubleClick(int ButtonID, double mx, double my)
{
    (void)ButtonID, (void)mx, (void)my;
    return false;
}

bool GLWindow::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)KeySym, (void)ShiftMod, (void)ControlMod, (void)AltMod;
    return false;
}

bool GLWindow::DispatchPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)KeySym, (void)ShiftMod, (void)ControlMod, (void)AltMod;
    return false;
}

bool GLWindow::DispatchTextInput(const char* Text)
{
    (void)Text;
    return false;
}

bool GLWindow::DispatchTextInputChar(char c)
{
    (void)c;
    return false;
}
