#pragma once
// Joystick: the axes of the first game controller, refreshed with the mouse.

class Joystick
{
public:
    // Left x, left y, right x, right y, left trigger, right trigger.
    static constexpr int kAxisCount = 6;

    // Raw signed 16-bit controller value; stored as -1..1.
    void SetAxisRaw(int Axis, int Value);
    // -1..1; 0 for an unknown axis.
    float GetAxis(int Axis) const;
    void Reset();

    bool bConnected = false;
    float Axes[kAxisCount] = {};
};
