/*
 * Bounded line reading and word splitting for kernel text. ReadFirstLine runs ReadBoundedLine once
 * and trims with IsWhite, which Words also uses to find its breaks. ReadBoundedLine takes
 * characters straight from the stream buffer, so its return value, not the stream's state flags,
 * tells the end. Words returns views into the caller's text, which must outlive them.
 */
#include "monitor/kernel_text.h"

#include <fstream>

namespace kernel_text {

bool ReadBoundedLine(std::istream& Stream, std::string& Line)
{
    Line.clear();
    std::streambuf* Buffer = Stream.rdbuf();
    if (!Buffer)
        return false;
    bool bAny = false;
    for (;;) {
        const int Char = Buffer->sbumpc();
        if (Char == std::char_traits<char>::eof())
            return bAny;
        bAny = true;
        if (Char == '\n')
            return true;
        // Surplus bytes are still consumed, so the next call starts at the next line.
        if (Line.size() < kMaxLineBytes)
            Line.push_back(static_cast<char>(Char));
    }
}

bool IsWhite(char Char)
{
    return Char == ' ' || Char == '\t' || Char == '\n' || Char == '\r' || Char == '\v' || Char == '\f';
}

std::optional<std::string> ReadFirstLine(const std::string& Path)
{
    std::ifstream File(Path);
    if (!File)
        return std::nullopt;
    std::string Line;
    ReadBoundedLine(File, Line);
    while (!Line.empty() && IsWhite(Line.back()))
        Line.pop_back();
    return Line;
}

std::vector<std::string_view> Words(std::string_view Line)
{
    std::vector<std::string_view> Result;
    std::size_t At = 0;
    while (At < Line.size()) {
        while (At < Line.size() && IsWhite(Line[At]))
            ++At;
        std::size_t End = At;
        while (End < Line.size() && !IsWhite(Line[End]))
            ++End;
        if (End > At)
            Result.push_back(Line.substr(At, End - At));
        At = End;
    }
    return Result;
}

} // namespace kernel_text
