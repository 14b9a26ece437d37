#pragma once
// SDL's clipboard behind the compat layer. SDL3 reports these calls as bool and SDL2 as an
// int status; both need SDL's video subsystem on the calling process, and on X11 SDL
// answers other clients' selection requests only while its events are pumped.

#include <string>

namespace sdl_compat {

// Publishes Text's bytes up to its first NUL (SDL takes a C string). True on success.
bool SetClipboardText(const std::string& Text);

// Whether SDL sees text on the clipboard; false when video is not started.
bool HasClipboardText();

// Fills Text with the clipboard's bytes and releases SDL's buffer. False, with Text empty,
// when SDL gave no buffer at all; an empty clipboard gives true and an empty Text.
bool GetClipboardText(std::string& Text);

} // namespace sdl_compat
