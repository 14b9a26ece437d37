#include "core/mouse.h"

#include <algorithm>

void Mouse::BeginFrame()
{
    PrevX = X;
    PrevY = Y;
    std::copy(pButton, pButton + kButtonCount, pPrevButton);
    // The wheel is no held button: a notch in this frame is new even when the last frame
    // turned it too.
    pButton[kWheelUp] = pPrevButton[kWheelUp] = false;
    pButton[kWheelDown] = pPrevButton[kWheelDown] = false;
    WheelUpNotches = WheelDownNotches = 0;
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
    if (Steps > 0) {
        pButton[kWheelUp] = true;
        WheelUpNotches += Steps;
    } else if (Steps < 0) {
        pButton[kWheelDown] = true;
        WheelDownNotches -= Steps;
    }
}

int Mouse::Presses(int Button) const
{
    if (Button == kWheelUp)
        return pButton[kWheelUp] ? std::max(WheelUpNotches, 1) : 0;
    if (Button == kWheelDown)
        return pButton[kWheelDown] ? std::max(WheelDownNotches, 1) : 0;
    if (Button < 0 || Button >= kButtonCount)
        return 0;
    return pButton[Button] && !pPrevButton[Button] ? 1 : 0;
}
