#pragma once
// Mouse: the pointer state windows read, refreshed by the main loop once per frame before
// windows process input. Button 0 is the primary button, 1 the middle, 2 the secondary,
// 3 and 4 the wheel (up, down: pressed in each frame in which the wheel turned, never held
// over from the frame before), 5 and 6 the side buttons. Every notch counts: notches that
// arrive together (while the desktop sleeps, between two frames) add up in Presses.

class Mouse
{
public:
    static constexpr int kButtonCount = 7;
    static constexpr int kWheelUp = 3;
    static constexpr int kWheelDown = 4;

    // Starts a frame: this frame's state becomes the previous one; wheel buttons release and
    // their notches start again from 0.
    void BeginFrame();
    // Pointer at pixel (PixelX, PixelY) from the top-left of a ViewWidth x ViewHeight drawable.
    void SetPosition(int PixelX, int PixelY, int ViewWidth, int ViewHeight);
    void SetButton(int Index, bool bDown);
    // Positive: away from the user (up).
    void AddWheel(int Steps);

    // Presses of Button this frame for a handler to act on, one at a time: the wheel's
    // notches in that direction, else 1 when the button went down, 0 otherwise.
    int Presses(int Button) const;
    static bool IsWheel(int Button) { return Button == kWheelUp || Button == kWheelDown; }

    // Pixels from the top-left, this frame and last.
    unsigned X = 0, Y = 0;
    unsigned PrevX = 0, PrevY = 0;
    // Normalised device coordinates, y up.
    double X3D = 0.0, Y3D = 0.0;
    bool pButton[kButtonCount] = {};
    bool pPrevButton[kButtonCount] = {};
    // Notches turned this frame, up and down.
    int WheelUpNotches = 0, WheelDownNotches = 0;
};
