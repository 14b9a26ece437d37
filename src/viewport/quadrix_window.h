#pragma once
// QuadrixWindow: the "Quadrix" window, owner of the renderer's text grid (p->pRend->pQuadrix).
// It creates and initialises the grid once, with the text saved last when there is one, lays
// it flat in its content area every frame, maps the editing keys (arrows, Home, End, Page
// Up/Down, Return, Backspace, Delete, typed ASCII, Ctrl+S to save) and, while it draws the
// grid, asks for the frame at the cursor's next blink edge, both when it is due to show and
// when it is due to hide.

#include <cstdint>

#include "ui/glwindow.h"

class Quadrix;

class QuadrixWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Quadrix";

    QuadrixWindow() = default;
    explicit QuadrixWindow(std::uint64_t inWindowID) : GLWindow(inWindowID) {}

    bool Init() override;
    // Deletes the grid it created and clears the renderer's member.
    void Destroy() override;
    void RenderBeforeChildWindows(double DeltaX, double DeltaY) override;
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override;
    bool HandleTextInput(const char* Text) override;

    // The grid this window works on; null before Init or without a renderer.
    Quadrix* Grid() const;

private:
    Quadrix* pOwned = nullptr;
};
