#pragma once
// The scanner's text readers, open to their tests and the fuzzer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace springlobby {

// The string (or number) values given to Key at table depth Depth (1 = the outermost table),
// in order. Comments, long strings and escapes are understood; anything else is skipped.
std::vector<std::string> ReadLuaTableValues(std::string_view Text, int Depth, std::string_view Key);

struct RapidVersionLine
{
    std::string Tag;
    std::string Hash;
    std::string Depends;
    std::string Name;
};

// "tag,hash,depends,name" lines; lines with fewer fields or an empty hash are skipped. The
// name keeps any further commas.
std::vector<RapidVersionLine> ParseRapidVersions(std::string_view Text);

// The version out of an engine's "--version" output: what follows "version " on the first
// line that has it ("spring version 106.0" gives "106.0"), trimmed; empty when none.
std::string ParseEngineVersionOutput(std::string_view Output);

// Bound on every archive member, Lua file and unpacked versions list the scan reads.
inline constexpr std::size_t kScanMemberBound = 1u << 20;
inline constexpr std::size_t kScanVersionsBound = 16u << 20;

} // namespace springlobby
