#pragma once
// MainVideoFront: how a window whose panel loads files into the desktop's main video window
// (id 3) reaches it. The window is opened through the desktop's registry when it is closed and
// brought in front with the keys; the press that loaded must not put the panel's window back
// over it (the desktop raises a pressed window after its widgets acted). The Media Bin and the
// Clip List hold one each and hand Open to their panels.
#include <functional>
#include <string>

class GLWindow;
class GLVideoWindow;

class MainVideoFront
{
public:
    // The desktop's opening of a registered window by name (raised and focused when open).
    // Empty where no desktop session runs: a load then needs the window open.
    std::function<GLWindow*(const std::string& Name)> OpenRegisteredWindow;

    // Opens the main video window through OpenRegisteredWindow; nothing when that is empty.
    void Open() const;
    // The main video window, opened first through Open when it is closed, then in front with
    // the keys; null without an application or when it still is not there.
    static GLVideoWindow* Raise(const std::function<void()>& Open);

    // A load of this frame raised the video window: the owner's next press keeps it in front.
    void MarkRaised() { bRaisedThisFrame = true; }
    // From the owner's EventMouseClick, after the base handling.
    void AfterPress() const;
    // From the owner's BackgroundTick: a new frame.
    void NextFrame() { bRaisedThisFrame = false; }

private:
    bool bRaisedThisFrame = false;
};
