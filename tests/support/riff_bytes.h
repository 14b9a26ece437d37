#pragma once
// RIFF chunks as bytes, for tests that write WAVE, AVI and AIFF-like files by hand.

#include <cstdint>
#include <string>

namespace tarvik_test {

inline std::string Le32(std::uint32_t Value)
{
    std::string Out;
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<char>(Value >> (8 * i)));
    return Out;
}

// A chunk that claims Size, whatever Body holds.
inline std::string RiffChunk(const char* Id, std::uint32_t Size, const std::string& Body)
{
    return std::string(Id, 4) + Le32(Size) + Body;
}

// A chunk whose size is its body's, padded to an even length.
inline std::string RiffWhole(const char* Id, const std::string& Body)
{
    return RiffChunk(Id, std::uint32_t(Body.size()), Body) + (Body.size() % 2 ? std::string(1, '\0') : "");
}

} // namespace tarvik_test
