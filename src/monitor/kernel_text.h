#pragma once
// Reading the kernel's text files (/proc, /sys, debugfs) as outside data: lines are cut at
// 64 KiB (an attribute file is one page), numbers are parsed without exceptions, and nothing
// here keeps state, since such files must be reopened to show a fresh value.

#include <charconv>
#include <cstdint>
#include <limits>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kernel_text {

inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// One line without its line feed, at most kMaxLineBytes of it kept; false at the end.
bool ReadBoundedLine(std::istream& Stream, std::string& Line);
// The file's first line with trailing white space removed (present and empty for an empty
// file); absent when the file cannot be opened.
std::optional<std::string> ReadFirstLine(const std::string& Path);
bool IsWhite(char Char);
// Counters from outside data never wrap: sums and products stop at the largest value.
inline std::uint64_t SaturatingAdd(std::uint64_t A, std::uint64_t B)
{
    return A > std::numeric_limits<std::uint64_t>::max() - B ? std::numeric_limits<std::uint64_t>::max() : A + B;
}
inline std::uint64_t SaturatingMultiply(std::uint64_t A, std::uint64_t B)
{
    return B != 0 && A > std::numeric_limits<std::uint64_t>::max() / B ? std::numeric_limits<std::uint64_t>::max() : A * B;
}

// The white-space separated words of a line.
std::vector<std::string_view> Words(std::string_view Line);

// A number that spans the whole text (no sign for unsigned types, no white space).
template <typename T>
std::optional<T> ParseWhole(std::string_view Text)
{
    T Value{};
    const char* End = Text.data() + Text.size();
    const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
    if (Error != std::errc() || Stop != End || Text.empty())
        return std::nullopt;
    return Value;
}

// A number at the start of the text, what follows ignored.
template <typename T>
std::optional<T> ParseLeading(std::string_view Text)
{
    T Value{};
    const auto [Stop, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc())
        return std::nullopt;
    return Value;
}

} // namespace kernel_text
