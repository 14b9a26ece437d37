#pragma once
// AboutWindow: the desktop's own small window, shown when no application window is open.
// A title, a few lines of text and a status bar: enough to show that drawing, text, input
// and the saved window state work.

#include "ui/glwindow.h"

class AboutWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "About";
    static constexpr const char* kTitle = "About Tarvik";

    bool Init() override;
    void RenderBeforeChildWindows(double DeltaX, double DeltaY) override;
};
