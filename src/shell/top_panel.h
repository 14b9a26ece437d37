#pragma once
// TopPanel: the strip along the top of the desktop (Tarvik::TopPanelHeightPx high) that
// lists every registered application window; a primary press on a name opens that window,
// or raises it when it is open. When the names do not fit the screen's width, the panel
// ends in an overflow entry ("More (n)") whose press lists the rest in a menu. Drawn after
// the windows, so nothing covers it.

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
    // The overflow entry: it stands for the names after the last one shown.
    bool bOverflow = false;
};

// Left to right after the desktop's own label, each name padded; CellWidthPx is the text
// cell width of the panel font (every character one cell). With WidthPx above 0, only the
// names that fit it are laid out, followed by an overflow entry when some do not.
std::vector<TopPanelEntry> LayoutTopPanel(const std::vector<std::string>& Names, int CellWidthPx,
                                          double WidthPx = 0.0);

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
    // Index into the registry's names of the entry under the pixel; -1 for none, kOverflow
    // for the overflow entry.
    int EntryAt(const Tarvik& App, double PixelX, double PixelY) const;
    static constexpr int kOverflow = -2;
    // The entries as drawn on the current screen.
    std::vector<TopPanelEntry> Entries() const;
    // The names the overflow entry stands for; empty when all fit.
    std::vector<std::string> OverflowNames() const;

    // The desktop's own label at the left edge was pressed (the desktop opens its menu).
    std::function<void()> OnLabelPressed;
    // The overflow entry was pressed: the names it stands for and the entry's left edge.
    std::function<void(const std::vector<std::string>& Names, double LeftPx)> OnOverflowPressed;

private:
    int FontPx() const;
    int CellWidthPx() const;

    DesktopSession& Session;
    const WindowRegistry& Registry;
};
