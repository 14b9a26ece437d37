#pragma once
// The application windows tarvik_desktop opens, registered under their stable names. The
// program and the layout tests register the same list, so a new window is audited as soon as
// it can be opened.
#include <cstdint>
#include <functional>

class WindowRegistry;

// CloseWindow destroys the window of an id (the terminal asks for it once its shell ends).
void RegisterDesktopWindows(WindowRegistry& Registry, std::function<void(std::uint64_t)> CloseWindow);
