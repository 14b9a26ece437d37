// Long content for the keybind editor: every action bound in both slots to a key with a long
// name under all four modifiers ("Ctrl+Shift+Alt+Super+MediaPreviousTrack"), so every binding
// cell holds about the longest text it can be given.
#include <cstddef>
#include <iterator>
#include <string>

#include "long_content.h"
#include "platform/sdl_compat_keys.h"
#include "services/input_actions.h"
#include "tools/keybind_editor_window.h"
#include "ui/glwindow.h"
#include "widgets/glsearchbox.h"

namespace {

void BindLongKeys(tarvik_test::WindowProbe&, GLWindow& Window)
{
    using namespace sdl_compat;
    const SDL_Keycode LongKeys[] = {SDLK_MEDIA_PREVIOUS_TRACK, SDLK_MEDIA_FAST_FORWARD, SDLK_MEDIA_PLAY_PAUSE,
                                    SDLK_MEDIA_NEXT_TRACK,     SDLK_MEDIA_REWIND,       SDLK_PRINTSCREEN,
                                    SDLK_VOLUMEDOWN,           SDLK_MEDIA_STOP};
    Input::Manager& Manager = Input::GetManager();
    std::size_t Next = 0;
    for (const Input::Action& Action : Manager.GetActions())
        for (std::size_t Slot = 0; Slot < 2; ++Slot) {
            Input::Binding Binding;
            Binding.BindingDevice = Input::Device::Keyboard;
            Binding.Code = LongKeys[Next++ % std::size(LongKeys)];
            Binding.Mods.Ctrl = Binding.Mods.Shift = Binding.Mods.Alt = Binding.Mods.Super = true;
            Manager.SetBinding(Action.ID, Slot, Binding);
        }
    // The editor lists the bindings afresh on every change of its search text, as a user's
    // typing and clearing one would.
    if (auto* Search = dynamic_cast<GLSearchBox*>(Window.GetChild(KeybindEditorWindow::kBaseChildID + 1))) {
        Search->SetText("media", true);
        Search->SetText("", true);
    }
}

const bool kKeybindsLongContentAdded = layout_test::AddLongContent(KeybindEditorWindow::kRegistryName, BindLongKeys);

} // namespace
