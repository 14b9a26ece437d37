#pragma once
// The desktop's own surfaces over its windows, wired into the desktop's frame: the top panel
// takes the pointer first and its label opens the window menu; after the windows come the
// panel, the global status bar and the toasts, then a screenshot that was asked for. The
// desktop program and the layout tests wire them the same way.

class DesktopActions;
class DesktopTarvik;
class ToastStack;
class TopPanel;

void InstallDesktopSurfaces(DesktopTarvik& App, TopPanel& Panel, ToastStack& Toasts, DesktopActions& Actions);
