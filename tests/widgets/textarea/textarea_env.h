#pragma once
// A text area on the window tests' core (1000 x 500 pixels, recording renderer, no text
// renderer: a column is half the font size), with a settable tick and its signals recorded.
// With FontPx 20 and no padding a column is 0.02 wide and a row 0.1 high (LineSpacing 1.25).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "textarea_access.h"
#include "window_env.h"

namespace textarea_test {

using A = GLTextAreaAccess;
using Strings = std::vector<std::string>;
using Rows = GLTextAreaAccess::Rows;

inline const std::string kE = "\xC3\xA9";        // U+00E9, 1 column
inline const std::string kEuro = "\xE2\x82\xAC"; // U+20AC, 1 column

inline std::uint64_t gTicks = 1000;
inline std::uint64_t Ticks()
{
    return gTicks;
}

class TextAreaTest : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gTicks = 1000;
        sdl_compat::SetTickSource(Ticks);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        T = new GLTextArea(9);
        T->Init();
        T->bHasFocus = true;
        T->FontPx = 20;
        T->PaddingPx = 0.0;
        T->SignalTextChanged.connect([this](std::string S) { Seen.push_back("changed:" + S); });
        T->SignalSubmitted.connect([this](std::string S) { Seen.push_back("submitted:" + S); });
        T->SignalClipboardDebug.connect([this](std::string S) { Seen.push_back("clipboard:" + S); });
        Columns(40, 10);
    }
    void TearDown() override
    {
        T->Destroy();
        delete T;
        sdl_compat::SetTickSource(nullptr);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        WindowTest::TearDown();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }
    // A rectangle of Cols columns and VisibleRows rows (half a column and row to spare).
    void Columns(int Cols, int VisibleRows = 10)
    {
        T->LX1 = -0.9;
        T->LX2 = -0.9 + (Cols + 0.5) * 0.02;
        T->LY1 = 0.9;
        T->LY2 = 0.9 - (VisibleRows + 0.5) * 0.1;
    }
    // Text set silently, the caret kept where it was, the signals forgotten.
    void Load(const std::string& S, GLTextArea::InlineColorMode Mode = GLTextArea::InlineColorsDisabled)
    {
        T->ColorMode = Mode;
        T->SetText(S, false);
        Seen.clear();
    }

    GLTextArea* T = nullptr;
    std::vector<std::string> Seen;
};

} // namespace textarea_test
