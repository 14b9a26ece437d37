#pragma once
// GLSearchBox: a search field. A composite panel holding a text input (key 0, id 26000) and a
// "Clear" button (key 1, id 26001) side by side, restyled and laid out again every frame; it
// turns the input's changes into search signals. The filter bar, the command palette, the
// debug console and the key-binding editor filter with it. Saves nothing of its own: the
// panel saves the input's text and caret under key 0. GUI thread only.
#include <string>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLTextInput;

class GLSearchBox : public GLPanel
{
public:
    GLSearchBox();
    explicit GLSearchBox(int iChildWindowID);
    ~GLSearchBox() override;

    // The panel dressed, the input and the button created, styled, placed and connected.
    bool Init() override;
    // Observers cleared, then the panel's Destroy (which destroys the children).
    void Destroy() override;
    // Copies the placeholder and lays out, then draws as a panel. Windows and panels draw
    // their children through this form; the two-argument one of the panel reaches it too.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    // The input's SetText; with bEmitSignal the relay reports the change (and an empty text as
    // cleared). Nothing before Init or after Destroy.
    void SetText(const std::string& Text, bool bEmitSignal);
    // Empty before Init and after Destroy.
    std::string GetText() const;
    // Null before Init and after Destroy.
    GLTextInput* GetInput() { return pInput; }

    // Copied into the input in Init and every frame.
    std::string Placeholder = "Search...";
    // The whole text after every change.
    Signal<std::string> SignalSearchChanged;
    // Return or keypad Enter in the input, with its text (also when empty).
    Signal<std::string> SignalSearchSubmitted;
    // The text became empty, or Clear emptied a non-empty text (then it fires twice).
    Signal<> SignalSearchCleared;

private:
    void ApplyStyling();
    void UpdateLayout();
    void ClearFromButton();

    // Observers of the children the panel owns.
    GLTextInput* pInput = nullptr;
    GLButton* pClearButton = nullptr;
};
