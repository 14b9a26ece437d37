// Lists that open over a page, each open in a real window: a drop-down with many entries
// (the selected one far down), the drop-downs of the Streaming Lab's bottom rows, a tile's
// context menu opened near the screen's corners, and the window menu with every window
// over a maximised window. Every entry is drawn at least as tall as its text, none over
// another, and what does not fit scrolls with the selected entry in sight.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop_actions.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "video/glvideopane.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gldropdown.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

// A camera that offers many modes: forty entries, the thirty-second selected.
void OpenManyModes(WindowProbe& Probe, GLWindow& Window)
{
    GLDropdown* Drop = dynamic_cast<GLStreamWindow&>(Window).GetCameraModeDrop();
    ASSERT_NE(Drop, nullptr);
    std::vector<std::string> Modes;
    for (int Index = 0; Index < 40; ++Index)
        Modes.push_back(std::to_string(320 + 32 * Index) + "x" + std::to_string(240 + 18 * Index) + " MJPG " +
                        std::to_string(15 + Index % 4 * 15) + " fps");
    Drop->SetItems(Modes);
    Drop->SetSelectedIndex(31, false);
    Drop->bVisible = true;
    Drop->SetExpanded(true, true);
    Probe.Settle(200);
    EXPECT_GE(Drop->SelectedIndex, Drop->ScrollIndex);
    EXPECT_LT(Drop->SelectedIndex, Drop->ScrollIndex + Drop->MaxVisibleItems) << "the selected mode is in sight";
}

void OpenConnectionMode(WindowProbe& Probe, GLWindow& Window)
{
    GLDropdown* Drop = dynamic_cast<GLStreamWindow&>(Window).GetConnectionModeDrop();
    ASSERT_NE(Drop, nullptr);
    Drop->SetExpanded(true, true);
    Probe.Settle(200);
}

// The context menu of the tile nearest the given corner of the window, opened at that corner.
void OpenTileMenu(WindowProbe& Probe, GLWindow& Window, bool bRight, bool bBottom)
{
    auto& Tiling = dynamic_cast<GLPreviewTilingWindow&>(Window);
    ASSERT_FALSE(Tiling.GetPreviewPanes().empty());
    GLVideoPane* Pane = bBottom ? Tiling.GetPreviewPanes().back() : Tiling.GetPreviewPanes().front();
    ASSERT_NE(Pane, nullptr);
    const double X = bRight ? Pane->LX2 - 0.01 : Pane->LX1 + 0.01;
    const double Y = bBottom ? Pane->LY2 + 0.01 : Pane->LY1 - 0.01;
    Tiling.OpenPreviewContextMenu(Pane, X, Y);
    Probe.Settle(200);
    ASSERT_NE(Tiling.GetContextMenu(), nullptr);
    GLGeometry::Rect Open;
    EXPECT_TRUE(Tiling.GetContextMenu()->GetOpenRect(Open)) << "the menu opened";
}

void OpenWindowMenu(WindowProbe& Probe, GLWindow& Window)
{
    layout_test::Maximize(Window);
    Probe.Settle(200);
    Probe.Actions().OpenWindowMenu();
    Probe.Settle(200);
    EXPECT_TRUE(Probe.Actions().IsWindowMenuOpen());
}

// The list opened in the window at its default place, and in the window maximised first (a
// list opened before would stay where the smaller window had it).
bool AddOpenState(const std::string& Window, const std::string& State, layout_test::Filler Open)
{
    layout_test::AddState(Window, State, Open);
    return layout_test::AddState(Window, State + "-maximized", [Open](WindowProbe& Probe, GLWindow& Shown) {
        layout_test::Maximize(Shown);
        Probe.Settle(200);
        Open(Probe, Shown);
    });
}

const bool kManyModes = AddOpenState("Streaming Lab", "many-camera-modes-open", OpenManyModes);
const bool kConnection = AddOpenState("Streaming Lab", "connection-mode-open", OpenConnectionMode);
const bool kTileMenuTopLeft =
    AddOpenState("Video Tiling", "tile-menu-top-left",
                 [](WindowProbe& Probe, GLWindow& Window) { OpenTileMenu(Probe, Window, false, false); });
const bool kTileMenuBottomRight =
    AddOpenState("Video Tiling", "tile-menu-bottom-right",
                 [](WindowProbe& Probe, GLWindow& Window) { OpenTileMenu(Probe, Window, true, true); });
const bool kWindowMenu = layout_test::AddState("About", "window-menu-over-maximized", OpenWindowMenu);

} // namespace
