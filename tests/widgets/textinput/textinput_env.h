#pragma once
// A text input on the window tests' core (1000 x 500, recording renderer, no text renderer:
// a column is half the font size), with a settable tick and the signals recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "textinput_access.h"
#include "window_env.h"

namespace textinput_test {

namespace keys = sdl_compat;

inline std::uint64_t gTicks = 1000;
inline std::uint64_t Ticks()
{
    return gTicks;
}

class TextInputTest : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gTicks = 1000;
        sdl_compat::SetTickSource(Ticks);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        T = new GLTextInput(7);
        T->Init();
        T->bHasFocus = true;
        T->SignalTextChanged.connect([this](std::string S) { Seen.push_back("changed:" + S); });
        T->SignalSubmitted.connect([this](std::string S) { Seen.push_back("submitted:" + S); });
        T->SignalClipboardDebug.connect([this](std::string S) { Seen.push_back("clipboard:" + S); });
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
    bool Key(keys::SDL_Keycode K, bool Shift = false, bool Control = false, bool Alt = false)
    {
        return T->HandleGlobalKey(int(K), Shift, Control, Alt);
    }
    // The box at NDC (-0.5, 0.1) .. (0.5, -0.1): 500 x 50 pixels.
    void Place()
    {
        T->LX1 = -0.5, T->LY1 = 0.1, T->LX2 = 0.5, T->LY2 = -0.1;
    }

    GLTextInput* T = nullptr;
    std::vector<std::string> Seen;
};

using Strings = std::vector<std::string>;

} // namespace textinput_test
