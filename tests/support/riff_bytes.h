#pragma once
// RIFF chunks as bytes, for tests that write WAVE, AVI and AIFF-like files by hand, and a WAVE
// whose header claims far more than it holds.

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

// A LIST that claims 2 GB holding an INFO title that claims 1.75 GB with 16 bytes of text.
inline std::string ClaimingInfoList()
{
    return RiffChunk("LIST", 0x7FFFFFF0u, "INFO" + RiffChunk("INAM", 0x70000000u, "A title, 16 byte"));
}

// A 144-byte WAVE of 8 kHz mono 16-bit PCM whose INFO list (above) claims 2 GB.
inline std::string ClaimingInfoWav()
{
    const std::string Format = Le32(1u | 1u << 16) + Le32(8000) + Le32(16000) + Le32(2u | 16u << 16);
    const std::string Body = "WAVE" + RiffChunk("fmt ", 16, Format) + ClaimingInfoList() +
                             RiffChunk("data", 64, std::string(64, '\0'));
    return "RIFF" + Le32(std::uint32_t(Body.size())) + Body;
}

} // namespace tarvik_test
