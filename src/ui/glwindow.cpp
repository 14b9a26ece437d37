#include "ui/glwindow.h"

#include <nlohmann/json.hpp>

GLWindow::~GLWindow() = default;

bool GLWindow::Init()
{
    IDString = std::to_string(WindowID) + ":";
    return true;
}

void GLWindow::Destroy()
{
    for (auto& [Key, Child] : GLChildWindowMap) {
        if (Child)
            Child->Destroy();
    }
    GLChildWindowMap.clear();
}
