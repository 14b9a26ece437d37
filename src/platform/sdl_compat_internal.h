#pragma once
// Shared by the sdl_compat sources; not part of the platform interface.

#include <string>

namespace sdl_compat {

// Stores Text in *Error; a null Error (the caller does not want the text) is skipped.
inline void SetError(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
}

} // namespace sdl_compat
