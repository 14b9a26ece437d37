#pragma once
// TopPanel: the strip along the top of the desktop (Tarvik::TopPanelHeightPx high) that
// lists every registered application window; a primary press on a name opens that window,
// or raises it when it is open. Drawn after the windows, so nothing covers it.

#include <functional>
#include <string>
#include <vector>

class DesktopSession;
class Tarvik;
class WindowRegistry;

// One name on the panel, in pixels from the left edge of the drawable.
struct TopPanelEntry
{
    std::string Name;
    double LeftPx = 0.0, RightPx = 0.0;
};

// Left to right after the desktop's own label, each name padded; CellWidthPx is the text
// cell width of the panel font (every character one cell).
std::vector<TopPanelEntry> LayoutTopPanel(const std::vector<std::string>& Names, int CellWidthPx);

class TopPanel
{
public:
    static constexpr const char* kLabel = "Tarvik";

    TopPanel(DesktopSession& Session, const WindowRegistry& Registry) : Session(Session), Registry(Registry) {}

    // Needs p with its renderer; nothing while the panel is hidden.
    void Render(const Tarvik& App) const;
    // For DesktopTarvik::OnPointerBeforeWindows: true (the windows do not see the pointer
    // this frame) while the pointer is on the visible panel; a new primary press there
    // goes to HandlePress.
    bool TakePointer(const Tarvik& App);
    // A primary press at a pixel (from the top-left): opens the entry under it, or runs
    // OnLabelPressed on the desktop's label. True when the press lay on the visible panel,
    // whether or not it hit a name.
    bool HandlePress(const Tarvik& App, double PixelX, double PixelY);
    // Index into the registry's names of the entry under the pixel; -1 for none.
    int EntryAt(const Tarvik& App, double PixelX, double PixelY) const;

    // The desktop's own label at the left edge was pressed (the desktop opens its menu).
    std::function<void()> OnLabelPressed;

private:
    int FontPx() const;
    int CellWidthPx() const;

    DesktopSession& Session;
    const WindowRegistry& Registry;
};
