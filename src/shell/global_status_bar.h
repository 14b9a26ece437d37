#pragma once
// The desktop's global status bar: a strip Tarvik::GlobalStatusBarHeightPx high along the
// bottom of the drawable (the top, below the panel, with bGlobalStatusBarAtTop) showing the
// focused window's title on the left and how many windows are open on the right.

#include <string>

class DesktopTarvik;

struct GlobalStatusBarTexts
{
    std::string Left;
    std::string Right;
};

GlobalStatusBarTexts ComposeGlobalStatusBar(const DesktopTarvik& App);
// Needs p with its renderer; nothing while the bar is hidden.
void RenderGlobalStatusBar(const DesktopTarvik& App);
