#include "core/mouse.h"

#include <algorithm>

void Mouse::BeginFrame()
{
    PrevX = X;
    PrevY = Y;
    std::copy(pButton, pButton + kButtonCount, pPrevButton);
    pButton[kWheelUp] = false;
    pButton[kWheelDown] = false;
}

void Mouse::SetPosition(int PixelX, int PixelY, int ViewWidth, int ViewHeight)
{
    const int W = std::max(ViewWidth, 1);
    const int H = std::max(ViewHeight, 1);
    // Outside the drawable (a grab dragging past the edge) the pixel stays on the edge.
    X = unsigned(std::clamp(PixelX, 0, W - 1));
    Y = unsigned(std::clamp(PixelY, 0, H - 1));
    X3D = (double(PixelX) + 0.5) * 2.0 / W - 1.0;
    Y3D = 1.0 - (double(PixelY) + 0.5) * 2.0 / H;
}

void Mouse::SetButton(int Index, bool bDown)
{
    if (Index >= 0 && Index < kButtonCount)
        pButton[Index] = bDown;
}

void Mouse::AddWheel(int Steps)
{
    if (Steps > 0)
        pButton[kWheelUp] = true;
    else if (Steps < 0)
        pButton[kWheelDown] = true;
}
