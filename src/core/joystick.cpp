#include "core/joystick.h"

#include <algorithm>

void Joystick::SetAxisRaw(int Axis, int Value)
{
    if (Axis < 0 || Axis >= kAxisCount)
        return;
    // The raw range is -32768..32767; dividing by 32767 and clamping makes both ends +-1.
    Axes[Axis] = std::clamp(float(Value) / 32767.0f, -1.0f, 1.0f);
}

float Joystick::GetAxis(int Axis) const
{
    return Axis >= 0 && Axis < kAxisCount ? Axes[Axis] : 0.0f;
}

void Joystick::Reset()
{
    std::fill(Axes, Axes + kAxisCount, 0.0f);
}
