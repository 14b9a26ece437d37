#pragma once
// GLMediaControls: one row of five transport buttons (previous, pause, play, stop, next)
// drawn as vector icons. Tracks hover and press per button and reports through three
// signals carrying the button's index; it plays nothing itself.
//
// A press is taken from the routed EventMouseClick; its end from whichever comes first of
// EventMouseRelease and the MouseProcessing frame that sees the button up, so one press
// yields at most one click, in either order.
//
// Pixel sizes are n / screen width (height), not 2n: PaddingPx 4 is 4 half-pixels. Drawing
// opens no group of its own: the host's frame encloses it. The base state protocol is kept.
// Main thread only.

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLMediaControls : public GLChildWindow
{
public:
    enum ButtonID
    {
        ButtonNone = -1,
        ButtonPrevious = 0,
        ButtonPause = 1,
        ButtonPlay = 2,
        ButtonStop = 3,
        ButtonNext = 4,
        ButtonCount = 5,
    };

    GLMediaControls();
    explicit GLMediaControls(int iChildWindowID);
    ~GLMediaControls() override;

    // The eight colours; hover, press and capture cleared. Always true.
    bool Init() override;
    void Destroy() override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Placement in the host window (half its border inset), then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Clears hover only; a press and its capture go on.
    void EventMouseOut() override;
    // Left button: captures and, over a button, emits SignalButtonPress.
    void EventMouseClick(int ButtonId, double x, double y) override;
    // Left button while captured: the click (over the pressed button) and the release.
    void EventMouseRelease(int ButtonId, double x, double y) override;
    // Hover, and the end of a captured press.
    void MouseProcessing() override;

    // One button's rectangle (top BY1 above bottom BY2) from LX1..LY2; any index extends
    // the row.
    void GetButtonBounds(int Index, double& BX1, double& BY1, double& BX2, double& BY2) const;
    // The lowest index whose rectangle (moved with a dragged host) holds the point, edges
    // included; ButtonNone otherwise.
    int HitTest(double X, double Y) const;
    // "Previous" .. "Next"; "None" for anything else.
    static const char* ButtonName(int Index);
    // The icon colour of a button when rainbow icons are on: red, orange, yellow, green,
    // blue, violet in turn.
    static const GLColor& RainbowColor(int Index);

    // ---- Fields (owners restyle them directly) ---------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pPanelColor = nullptr;
    GLColor* pPanelBorderColor = nullptr;
    GLColor* pButtonColor = nullptr;
    GLColor* pButtonHoverColor = nullptr;
    GLColor* pButtonPressedColor = nullptr;
    GLColor* pIconColor = nullptr;
    GLColor* pButtonBorderColor = nullptr;
    // The hovered button's outline (with bLightHoverBorder) and icon (without rainbow).
    GLColor* pButtonBorderHoverColor = nullptr;
    bool bDrawPanelBorder = true;
    bool bDrawButtonBorders = true;
    bool bLightHoverBorder = true;
    bool bRainbowIcons = true;
    double PanelBorderWidth = 5.0;
    double ButtonBorderWidth = 5.0;
    double PaddingPx = 4.0;
    double GapPx = 4.0;
    double IconPaddingPx = 8.0;
    int HoverButton = ButtonNone;
    int PressedButton = ButtonNone;
    bool bCaptured = false;
    Signal<int> SignalButtonPress;
    Signal<int> SignalButtonRelease;
    Signal<int> SignalButtonClick;

private:
    void DrawButtonIcon(int Index, double BX1, double BY1, double BX2, double BY2, double DeltaX, double DeltaY);
    // The end of a captured press with the pointer over Hovered: click (when it is the pressed
    // button), release, capture over.
    void FinishPress(int Hovered);
    void DeleteColours();
};
