#pragma once
// DIDuroWindow: the "DIDuro" window, whose whole content area is one deck panel. The window
// keeps the panel at its content rectangle and its own colour every frame (restored state may
// have moved either), and a primary click hands keyboard focus to one of the panel's lists.
// Its status bar shows the panel's sentence whole, wrapped over up to three lines.

#include <cstdint>
#include <functional>

#include "ui/glwindow.h"

class DesktopMediaService;
class DIDuroPanel;

class DIDuroWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "DIDuro";
    static constexpr int kPanelKey = 0;

    DIDuroWindow() = default;
    explicit DIDuroWindow(std::uint64_t iWindowID) : GLWindow(iWindowID) {}
    ~DIDuroWindow() override = default;

    // The base, then the deck's colour, no border inset and the title; false (nothing
    // changed) when the base fails.
    bool Init() override;
    // The panel under key 0; null before AttachPanel.
    DIDuroPanel* Panel();
    // Creates the panel once, over Service (null: the panel makes its own); a second call
    // returns the same panel and ignores its argument.
    DIDuroPanel* AttachPanel(DesktopMediaService* Service);
    // The same, with BeforeInit run on a new panel before its Init, so the host's slots
    // also hear the start-up status.
    DIDuroPanel* AttachPanel(DesktopMediaService* Service, const std::function<void(DIDuroPanel&)>& BeforeInit);

    // The duration scan's results reach the rows and the heading here, not only when drawn.
    void BackgroundTick() override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOver() override;
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
};
