#pragma once
// Searches over the text of TechA Lua unit definitions, without running Lua and without
// std::regex (its engine recurses once per character; one long unterminated quote would end
// the program). Each search gives what an ECMAScript search with the case-insensitive pattern
// beside it gives over the whole text, comments included: the first match wins. All are linear
// in the text and allocate nothing. The unit definition index builds its scanners on the same
// helpers.

#include <cstddef>
#include <string_view>

namespace tarvik_spring::techa_scan {

constexpr std::size_t NoMatch = std::string_view::npos;

// ---- Searches ----------------------------------------------------------------------------
// canfly\s*=\s*(true|1)
bool FindCanFly(std::string_view Text);
// objectname\s*=\s*["']([^"']+)   Out: group 1, the model file below objects3d.
bool FindObjectName(std::string_view Text, std::string_view& Out);
// \bname\b\s*=\s*["']([^"']+)   Out: group 1. Whole word, so "objectname" never counts.
bool FindDisplayName(std::string_view Text, std::string_view& Out);
// collisionvolumescales\s*=\s*"([^"]+)"   Out: group 1.
bool FindCollisionVolumeScales(std::string_view Text, std::string_view& Out);

struct NumberMatch
{
    std::size_t Begin = 0, End = 0; // the whole match, [Begin, End)
    std::string_view Number;        // group 1
};
// \b<Key>\b\s*=\s*(-?[0-9]+(?:\.[0-9]+)?) from From on.
bool FindNumberKey(std::string_view Text, std::string_view Key, std::size_t From, NumberMatch& Out);

// ---- Building blocks (ASCII, as ECMAScript's \w, \s and \b) -------------------------------
bool IsWordChar(char C);
bool IsSpaceChar(char C);
bool IsDigitChar(char C);
char LowerChar(char C);
bool IsWordBoundary(std::string_view Text, std::size_t At);
// Word's letters at At in any case; MatchesWordAt also wants a word boundary on both sides.
bool MatchesLettersAt(std::string_view Text, std::size_t At, std::string_view Word);
bool MatchesWordAt(std::string_view Text, std::size_t At, std::string_view Word);
// The next position from At whose byte is Word's first letter in either case, or the end.
std::size_t NextCandidate(std::string_view Text, std::size_t At, std::string_view Word);
std::size_t SkipSpaces(std::string_view Text, std::size_t At);
// \s*=\s* at At: the position after it, or NoMatch.
std::size_t MatchAssign(std::string_view Text, std::size_t At);
// -?[0-9]+(?:\.[0-9]+)? at At: its end, or NoMatch.
std::size_t MatchNumber(std::string_view Text, std::size_t At);

} // namespace tarvik_spring::techa_scan
