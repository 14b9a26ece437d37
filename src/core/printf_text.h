#pragma once
// printf-style formatting into a std::string, for the log calls.

#include <cstdarg>
#include <string>

// Args is consumed as by vsnprintf. An invalid format gives an empty text.
std::string VFormatText(const char* Format, va_list Args);
