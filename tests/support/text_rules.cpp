/*
 * Judges whether a drawn text is an acceptable cut of a longer one. Number checks first turn the
 * text into code points with both spellings of the elision mark folded into one, then look at the
 * words around each mark. The comparisons between a shown text and its source work on bytes
 * instead, which is sound because both spellings of the mark are three bytes long. The functions
 * share no mutable state.
 */
#include "text_rules.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/glutf8.h"

namespace tarvik_test {

namespace {

constexpr std::uint32_t kMark = 0x2026;

// The code points of Text, each "..." taken as one "…".
std::u32string MarkedCodepoints(const std::string& Text)
{
    // For "a...b" the result is a, the mark, b. A fourth dot in a row stays an ordinary dot.
    std::u32string Out;
    const int End = int(Text.size());
    for (int Index = 0; Index < End; Index = GLUtf8::NextIndex(Text, Index, End)) {
        if (Text.compare(size_t(Index), 3, "...") == 0) {
            Out.push_back(kMark);
            // Skips two of the three dots; the loop's own step passes the third.
            Index += 2;
            continue;
        }
        Out.push_back(GLUtf8::DecodeCodepoint(Text, Index, End));
    }
    return Out;
}

bool IsDigit(std::uint32_t C)
{
    return C >= '0' && C <= '9';
}

bool IsLetter(std::uint32_t C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// A figure with at most a short unit stuck to it: "200", "200.", "6.1G", "12:3", "98%", also
// opened by a bracket or quote: "(10", "[3".
bool IsFigure(const std::u32string& Word)
{
    // Strips up to four letters or percent signs from the end, then an opening bracket or quote
    // and a sign. "6.1G" leaves "6.1" and passes; "MB" leaves nothing and fails for want of a
    // digit; "12hours" leaves "12h" and fails on the h.
    size_t End = Word.size(), Unit = 0;
    while (End > 0 && Unit < 4 && (IsLetter(Word[End - 1]) || Word[End - 1] == '%'))
        --End, ++Unit;
    size_t Start = 0;
    while (Start < End && (Word[Start] == '(' || Word[Start] == '[' || Word[Start] == '"' || Word[Start] == '\''))
        ++Start;
    if (Start < End && (Word[Start] == '+' || Word[Start] == '-'))
        ++Start;
    bool bDigit = false;
    for (size_t Index = Start; Index < End; ++Index) {
        const std::uint32_t C = Word[Index];
        if (IsDigit(C))
            bDigit = true;
        else if (C != '.' && C != ',' && C != ':')
            return false;
    }
    return bDigit;
}

// A unit of measure cut short ("M" of "MB"): what follows a number it belongs to.
bool IsCutUnit(const std::u32string& Word)
{
    static const char* const kUnits[] = {"B",   "KB", "MB",  "GB",  "TB",  "KiB", "MiB", "GiB", "TiB", "kB",
                                         "ms",  "s",  "sec", "min", "h",   "Hz",  "kHz", "MHz", "fps", "px",
                                         "dB",  "kbps", "Mbps", "%",  "deg"};
    if (Word.empty())
        return false;
    return std::any_of(std::begin(kUnits), std::end(kUnits), [&Word](const char* Unit) {
        const std::string Text = Unit;
        // Only a strictly shorter start counts: "M" matches "MB", while "MB" itself is whole and
        // does not. The comparison is case-sensitive.
        if (Word.size() >= Text.size())
            return false;
        for (size_t Index = 0; Index < Word.size(); ++Index)
            if (Word[Index] != std::uint32_t(static_cast<unsigned char>(Text[Index])))
                return false;
        return true;
    });
}

// The last word of Text before End and the word before that.
void LastWords(const std::u32string& Text, size_t End, std::u32string& Last, std::u32string& Before)
{
    // For "took 200 M" followed by the mark, Last becomes "M" and Before "200". Either is empty
    // when there is no such word.
    size_t Stop = End;
    while (Stop > 0 && IsBlank(Text[Stop - 1]))
        --Stop;
    size_t Start = Stop;
    while (Start > 0 && !IsBlank(Text[Start - 1]))
        --Start;
    Last = Text.substr(Start, Stop - Start);
    size_t PrevStop = Start;
    while (PrevStop > 0 && IsBlank(Text[PrevStop - 1]))
        --PrevStop;
    size_t PrevStart = PrevStop;
    while (PrevStart > 0 && !IsBlank(Text[PrevStart - 1]))
        --PrevStart;
    Before = Text.substr(PrevStart, PrevStop - PrevStart);
}

// Nothing but blanks and closing brackets after Index: the mark there ends the text.
bool EndsAfter(const std::u32string& Text, size_t Index)
{
    return std::all_of(Text.begin() + std::ptrdiff_t(Index) + 1, Text.end(),
                       [](std::uint32_t C) { return IsBlank(C) || C == ')' || C == ']'; });
}

} // namespace

bool IsBlank(std::uint32_t C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == 0xA0 || C == 0x3000;
}

bool HasElisionMark(const std::string& Text)
{
    return Text.find("\xE2\x80\xA6") != std::string::npos || Text.find("...") != std::string::npos;
}

bool ElisionCutsNumber(const std::string& Text, bool bMiddleToo)
{
    const std::u32string Marked = MarkedCodepoints(Text);
    for (size_t Index = 0; Index < Marked.size(); ++Index) {
        if (Marked[Index] != kMark)
            continue;
        // A mark in the last place always takes this branch, since nothing follows it. That keeps
        // the look at Index + 1 in the other branch inside the text.
        if (EndsAfter(Marked, Index)) {
            // A blank before the mark: the word before it is whole.
            if (Index > 0 && IsBlank(Marked[Index - 1]))
                continue;
            std::u32string Last, Before;
            LastWords(Marked, Index, Last, Before);
            // "200…", "6.1G…"; "200 M…": the unit after a number.
            if (IsFigure(Last) || (IsCutUnit(Last) && IsFigure(Before)))
                return true;
        } else if (bMiddleToo && Index > 0 && IsDigit(Marked[Index - 1]) && IsDigit(Marked[Index + 1])) {
            return true;
        }
    }
    return false;
}

bool LessAPiece(const std::string& Short, const std::string& Long)
{
    if (Short.size() >= Long.size())
        return false;
    // The common start is taken as long as possible, and what remains of Short must be Long's end.
    // For "abef" and "abcdef" the start is 2 bytes and the remaining "ef" equals Long from byte 4.
    size_t Prefix = 0;
    while (Prefix < Short.size() && Short[Prefix] == Long[Prefix])
        ++Prefix;
    return Long.compare(Long.size() - (Short.size() - Prefix), std::string::npos, Short, Prefix) == 0;
}

bool CouldBeCutFrom(const std::string& Shown, const std::string& Whole)
{
    if (Shown == Whole)
        return true;
    // Splits Shown at its marks, so a leading or trailing mark leaves an empty first or last part,
    // which fits anywhere. With no mark there is one part, and only equality, tested above, could
    // have passed.
    std::vector<std::string> Parts(1);
    for (size_t Index = 0; Index < Shown.size();) {
        if (Shown.compare(Index, 3, "...") == 0 || Shown.compare(Index, 3, "\xE2\x80\xA6") == 0) {
            Parts.emplace_back();
            Index += 3;
        } else {
            Parts.back() += Shown[Index++];
        }
    }
    if (Parts.size() < 2)
        return false;
    const std::string& First = Parts.front();
    const std::string& Last = Parts.back();
    // The length test keeps start and end from sharing bytes: "aba...ba" is no cut of "aba", as 3
    // + 2 exceeds 3.
    if (First.size() + Last.size() > Whole.size() || Whole.compare(0, First.size(), First) != 0 ||
        Whole.compare(Whole.size() - Last.size(), Last.size(), Last) != 0)
        return false;
    size_t From = First.size();
    const size_t Stop = Whole.size() - Last.size();
    // Places each middle part at its leftmost fit after the previous one, which leaves the most
    // room for the rest. For "ab...cd...ef" and "abXcdYef", From is 2 and Stop 6; "cd" is found at
    // 3 and ends at 5, within Stop.
    for (size_t Part = 1; Part + 1 < Parts.size(); ++Part) {
        const size_t At = Whole.find(Parts[Part], From);
        if (At == std::string::npos || At + Parts[Part].size() > Stop)
            return false;
        From = At + Parts[Part].size();
    }
    return true;
}

bool EndsInElisionMark(const std::string& Text)
{
    const auto EndsWith = [&Text](const char* Mark) {
        const size_t N = std::char_traits<char>::length(Mark);
        return Text.size() >= N && Text.compare(Text.size() - N, N, Mark) == 0;
    };
    return EndsWith("\xE2\x80\xA6") || EndsWith("...");
}

} // namespace tarvik_test
