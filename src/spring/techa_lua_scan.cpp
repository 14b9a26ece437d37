/*
 * Picks assigned values out of Lua text by plain scanning in the manner of regular expressions.
 * Nothing is parsed, so a key inside a Lua comment counts as well. The Find functions walk the
 * positions from NextCandidate, confirm the key, step over the equals sign with MatchAssign and
 * then test the value, moving on when any step fails. Keys match in either ASCII case. Quoted
 * results are views into the caller's text, which has to outlive them, and an output is left
 * untouched when nothing is found.
 */
#include "spring/techa_lua_scan.h"

namespace tarvik_spring::techa_scan {

namespace {

// Key, \s*=\s*, then one of the quotes and a run of one or more bytes that are no quote: the
// run, or false. bWholeWord asks \b on both sides of the key. A key whose assignment fails
// cannot start a later match inside its own blanks, so each byte is looked at a bounded number
// of times.
bool ScanQuotedRun(std::string_view Text, std::string_view Key, bool bWholeWord, std::string_view Quotes,
                   bool bClosed, std::string_view& Out)
{
    // A rejected candidate resumes one byte further on, so a later assignment still counts: in
    // name = 5, name = "Tank" the first fails at the 5 and the second yields Tank.
    for (std::size_t I = NextCandidate(Text, 0, Key); I < Text.size(); I = NextCandidate(Text, I + 1, Key)) {
        if (!(bWholeWord ? MatchesWordAt(Text, I, Key) : MatchesLettersAt(Text, I, Key)))
            continue;
        const std::size_t Open = MatchAssign(Text, I + Key.size());
        if (Open == NoMatch || Open >= Text.size() || Quotes.find(Text[Open]) == std::string_view::npos)
            continue;
        std::size_t End = Open + 1;
        while (End < Text.size() && Quotes.find(Text[End]) == std::string_view::npos)
            ++End;
        // An empty run is no match. Without bClosed, a run cut off by the end of the text is still
        // accepted.
        if (End == Open + 1 || (bClosed && End >= Text.size()))
            continue;
        Out = Text.substr(Open + 1, End - Open - 1);
        return true;
    }
    return false;
}

} // namespace

bool IsWordChar(char C)
{
    // Explicit ranges keep the answer independent of the locale and defined for negative char
    // values, unlike isalnum.
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

bool IsSpaceChar(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

bool IsDigitChar(char C)
{
    return C >= '0' && C <= '9';
}

char LowerChar(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

bool IsWordBoundary(std::string_view Text, std::size_t At)
{
    // Both ends of the text count as non-word, so At may equal Text.size().
    const bool bBefore = At > 0 && IsWordChar(Text[At - 1]);
    const bool bAfter = At < Text.size() && IsWordChar(Text[At]);
    return bBefore != bAfter;
}

bool MatchesLettersAt(std::string_view Text, std::size_t At, std::string_view Word)
{
    if (Word.empty() || At + Word.size() > Text.size())
        return false;
    for (std::size_t I = 0; I < Word.size(); ++I)
        if (LowerChar(Text[At + I]) != LowerChar(Word[I]))
            return false;
    return true;
}

bool MatchesWordAt(std::string_view Text, std::size_t At, std::string_view Word)
{
    // The letters first: most positions fail there, before any boundary test.
    return MatchesLettersAt(Text, At, Word) && IsWordBoundary(Text, At) && IsWordBoundary(Text, At + Word.size());
}

// Compares the first letter only, so the caller must still check the whole key. Text.size() means
// none left, which ends the callers' loops.
std::size_t NextCandidate(std::string_view Text, std::size_t At, std::string_view Word)
{
    if (Word.empty())
        return Text.size();
    const char Lower = LowerChar(Word[0]);
    const char Upper = Lower >= 'a' && Lower <= 'z' ? char(Lower - 'a' + 'A') : Lower;
    const char* Begin = Text.data();
    for (std::size_t I = At; I < Text.size(); ++I)
        if (Begin[I] == Lower || Begin[I] == Upper)
            return I;
    return Text.size();
}

std::size_t SkipSpaces(std::string_view Text, std::size_t At)
{
    while (At < Text.size() && IsSpaceChar(Text[At]))
        ++At;
    return At;
}

// Returns where the value begins. That may be Text.size() when nothing follows the equals sign, so
// check before reading there.
std::size_t MatchAssign(std::string_view Text, std::size_t At)
{
    At = SkipSpaces(Text, At);
    if (At >= Text.size() || Text[At] != '=')
        return NoMatch;
    return SkipSpaces(Text, At + 1);
}

std::size_t MatchNumber(std::string_view Text, std::size_t At)
{
    std::size_t I = At;
    if (I < Text.size() && Text[I] == '-')
        ++I;
    const std::size_t Digits = I;
    while (I < Text.size() && IsDigitChar(Text[I]))
        ++I;
    if (I == Digits)
        return NoMatch;
    // The point belongs to the number only when a digit follows: "12." stops before it, while
    // "-3.25" is taken whole.
    if (I + 1 < Text.size() && Text[I] == '.' && IsDigitChar(Text[I + 1])) {
        I += 2;
        while (I < Text.size() && IsDigitChar(Text[I]))
            ++I;
    }
    return I;
}

bool FindCanFly(std::string_view Text)
{
    constexpr std::string_view Key = "canfly";
    for (std::size_t I = NextCandidate(Text, 0, Key); I < Text.size(); I = NextCandidate(Text, I + 1, Key)) {
        if (!MatchesLettersAt(Text, I, Key))
            continue;
        const std::size_t Value = MatchAssign(Text, I + Key.size());
        if (Value == NoMatch)
            continue;
        // Any matching assignment is enough, not just the first: canfly = 0 followed by canfly = 1
        // gives true.
        if (MatchesLettersAt(Text, Value, "true") || (Value < Text.size() && Text[Value] == '1'))
            return true;
    }
    return false;
}

bool FindObjectName(std::string_view Text, std::string_view& Out)
{
    return ScanQuotedRun(Text, "objectname", false, "\"'", false, Out);
}

bool FindDisplayName(std::string_view Text, std::string_view& Out)
{
    // Asks for the whole word, since "name" also ends keys such as objectname.
    return ScanQuotedRun(Text, "name", true, "\"'", false, Out);
}

bool FindCollisionVolumeScales(std::string_view Text, std::string_view& Out)
{
    return ScanQuotedRun(Text, "collisionvolumescales", false, "\"", true, Out);
}

bool FindNumberKey(std::string_view Text, std::string_view Key, std::size_t From, NumberMatch& Out)
{
    for (std::size_t I = NextCandidate(Text, From, Key); I < Text.size(); I = NextCandidate(Text, I + 1, Key)) {
        if (!MatchesWordAt(Text, I, Key))
            continue;
        const std::size_t Start = MatchAssign(Text, I + Key.size());
        const std::size_t End = Start == NoMatch ? NoMatch : MatchNumber(Text, Start);
        if (End == NoMatch)
            continue;
        // For the key x in "x = 12," this holds 0, 6 and "12". The end lies just past the number,
        // so it can serve as From for the next search.
        Out = NumberMatch{I, End, Text.substr(Start, End - Start)};
        return true;
    }
    return false;
}

} // namespace tarvik_spring::techa_scan
