#include "widgets/glcontextmenu.h"

GLContextMenu::GLContextMenu(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}
