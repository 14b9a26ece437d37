#include "core/printf_text.h"

#include <cstdio>

std::string VFormatText(const char* Format, va_list Args)
{
    // Most lines fit the stack buffer; longer ones are formatted a second time at full size.
    char Small[512];
    va_list Copy;
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(Small, sizeof Small, Format, Copy);
    va_end(Copy);
    if (Needed < 0)
        return {};
    if (size_t(Needed) < sizeof Small)
        return std::string(Small, size_t(Needed));
    std::string Text(size_t(Needed) + 1, '\0');
    std::vsnprintf(Text.data(), Text.size(), Format, Args);
    Text.resize(size_t(Needed));
    return Text;
}
