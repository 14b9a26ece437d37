#pragma once
// GLUtf8: byte-offset helpers for widgets that measure and cut UTF-8 text on the grid of
// text cells (one cell per character, two for wide East Asian and emoji, none for
// combining marks and controls). Lenient: a byte that does not start a complete sequence
// counts as one character of one byte, so every function walks any input.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace GLUtf8 {

namespace detail {

inline unsigned char ByteAt(const std::string& text, int index)
{
    return static_cast<unsigned char>(text[static_cast<size_t>(index)]);
}

// Bytes of the sequence a lead byte announces; 0 for a byte that cannot lead one.
inline int SequenceLength(unsigned char Lead)
{
    if (Lead < 0x80)
        return 1;
    if (Lead >= 0xC0 && Lead <= 0xDF)
        return 2;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 3;
    if (Lead >= 0xF0 && Lead <= 0xF7)
        return 4;
    return 0;
}

inline bool IsContinuation(unsigned char Byte)
{
    return Byte >= 0x80 && Byte <= 0xBF;
}

// Length of the complete sequence at index before end; 0 when there is none.
inline int CompleteLength(const std::string& text, int index, int end)
{
    if (index < 0 || index >= end)
        return 0;
    const int Length = SequenceLength(ByteAt(text, index));
    if (Length == 0 || Length > end - index)
        return 0;
    for (int i = 1; i < Length; ++i)
        if (!IsContinuation(ByteAt(text, index + i)))
            return 0;
    return Length;
}

inline int ClampEnd(const std::string& text, int end)
{
    const int Length = static_cast<int>(text.size());
    return end < 0 || end > Length ? Length : end;
}

} // namespace detail

// The index after the character at index (one byte for anything not a complete sequence).
inline int NextIndex(const std::string& text, int index, int end)
{
    const int Length = detail::CompleteLength(text, index, end);
    return index + (Length > 0 ? Length : 1);
}

// The start of the character holding the byte at index (0..length). A continuation byte
// that no complete sequence before it covers is a character of its own, so stepping never
// stalls on stray bytes.
inline int CharStart(const std::string& text, int index)
{
    const int Length = static_cast<int>(text.size());
    const int i = index < 0 ? 0 : index;
    if (i >= Length)
        return Length;
    for (int k = i; k >= 0 && k >= i - 3; --k) {
        if (detail::IsContinuation(detail::ByteAt(text, k)))
            continue;
        return NextIndex(text, k, Length) > i ? k : i;
    }
    return i;
}

// The start of the character before the one at index; 0 at the start.
inline int PrevCharIndex(const std::string& text, int index)
{
    const int j = CharStart(text, index);
    return j <= 0 ? 0 : CharStart(text, j - 1);
}

// The start of the character after the one at index; the length at the end.
inline int NextCharIndex(const std::string& text, int index)
{
    const int Length = static_cast<int>(text.size());
    const int j = CharStart(text, index);
    return j >= Length ? Length : NextIndex(text, j, Length);
}

// The code point at index; a byte that is not a complete sequence gives its own value.
// Overlong forms, surrogates and values above U+10FFFF are passed through.
inline std::uint32_t DecodeCodepoint(const std::string& text, int index, int end)
{
    if (index < 0 || index >= static_cast<int>(text.size()))
        return 0;
    const int Length = detail::CompleteLength(text, index, end);
    const unsigned char Lead = detail::ByteAt(text, index);
    if (Length <= 1)
        return Lead;
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    std::uint32_t Codepoint = Lead & kLeadMask[Length];
    for (int i = 1; i < Length; ++i)
        Codepoint = (Codepoint << 6) | (detail::ByteAt(text, index + i) & 0x3Fu);
    return Codepoint;
}

// Text cells a code point takes: 0, 1 or 2.
inline int CellWidth(std::uint32_t codepoint)
{
    const auto In = [codepoint](std::uint32_t Low, std::uint32_t High) { return codepoint >= Low && codepoint <= High; };
    if (codepoint < 0x20 || In(0x0300, 0x036F) || In(0x1AB0, 0x1AFF) || In(0x1DC0, 0x1DFF) || In(0x20D0, 0x20FF) ||
        In(0xFE00, 0xFE0F) || In(0xFE20, 0xFE2F))
        return 0;
    if (In(0x1100, 0x115F) || In(0x2329, 0x232A) || In(0x2E80, 0xA4CF) || In(0xAC00, 0xD7A3) || In(0xF900, 0xFAFF) ||
        In(0xFE10, 0xFE6F) || In(0xFF00, 0xFFE6) || In(0x1F300, 0x1FAFF) || In(0x20000, 0x3FFFD))
        return 2;
    return 1;
}

// Bytes of the longest prefix within end made only of complete sequences: cuts input at a
// maximum length without splitting a character.
inline int ValidPrefixLength(const std::string& text, int end)
{
    const int Length = static_cast<int>(text.size());
    const int Limit = end < 0 ? 0 : (end > Length ? Length : end);
    int Index = 0;
    while (Index < Limit) {
        const int Step = detail::CompleteLength(text, Index, Limit);
        if (Step == 0)
            break;
        Index += Step;
    }
    return Index;
}

// The text with every byte that does not start a complete sequence replaced by U+FFFD:
// for names of any bytes that are only shown (the real bytes stay the identity).
inline std::string ReplaceInvalid(const std::string& text)
{
    const int End = static_cast<int>(text.size());
    std::string Shown;
    Shown.reserve(text.size());
    for (int Index = 0; Index < End;) {
        const int Length = detail::CompleteLength(text, Index, End);
        if (Length == 0) {
            Shown += "\xEF\xBF\xBD";
            ++Index;
        } else {
            Shown.append(text, static_cast<size_t>(Index), static_cast<size_t>(Length));
            Index += Length;
        }
    }
    return Shown;
}

// Cells from begin to end; end -1 (or beyond the text) is the text length, and begin is
// moved back to the start of its character.
inline int DisplayWidth(const std::string& text, int begin, int end)
{
    end = detail::ClampEnd(text, end);
    begin = begin < 0 ? 0 : (begin > end ? end : begin);
    while (begin > 0 && begin < static_cast<int>(text.size()) && detail::IsContinuation(detail::ByteAt(text, begin)))
        --begin;
    int Width = 0;
    for (int Index = begin; Index < end; Index = NextIndex(text, Index, end))
        Width += CellWidth(DecodeCodepoint(text, Index, end));
    return Width;
}

inline int DisplayWidth(const std::string& text)
{
    return DisplayWidth(text, 0, -1);
}

// The byte index after the longest start of the text that takes at most maxColumns cells.
inline int PrefixEnd(const std::string& text, int maxColumns)
{
    const int End = static_cast<int>(text.size());
    int Index = 0;
    int Width = 0;
    while (Index < End) {
        const int Cells = CellWidth(DecodeCodepoint(text, Index, End));
        if (Width + Cells > maxColumns)
            break;
        Width += Cells;
        Index = NextIndex(text, Index, End);
    }
    return Index;
}

// The byte index where the longest end of the text that takes at most maxColumns cells
// starts, never before floor.
inline int SuffixStart(const std::string& text, int maxColumns, int floor)
{
    const int End = static_cast<int>(text.size());
    int Tail = End;
    int Width = 0;
    while (Tail > floor) {
        int Start = Tail - 1;
        while (Start > 0 && detail::IsContinuation(detail::ByteAt(text, Start)))
            --Start;
        const int Cells = CellWidth(DecodeCodepoint(text, Start, End));
        if (Start < floor || Width + Cells > maxColumns)
            break;
        Width += Cells;
        Tail = Start;
    }
    return Tail;
}

// The text cut to at most maxColumns cells; with ellipsis (and more than 2 columns) the cut
// text ends in "...". A wide character that would not fit whole is left out.
inline std::string TruncateToWidth(const std::string& text, int maxColumns, bool ellipsis)
{
    if (maxColumns < 1)
        return std::string();
    // No character takes more cells than bytes, so a short text fits without being measured
    // (labels drawn every frame).
    if (text.size() <= static_cast<size_t>(maxColumns) || DisplayWidth(text) <= maxColumns)
        return text;
    const bool bEllipsis = ellipsis && maxColumns > 2;
    const int Content = maxColumns - (bEllipsis ? 3 : 0);
    std::string Result = text.substr(0, static_cast<size_t>(PrefixEnd(text, Content)));
    if (bEllipsis)
        Result += "...";
    return Result;
}

// Where a text cut at end would end on a figure ("100", "100%", "6.1G", "(12"), the start of
// that word: a number is left out whole rather than shown short ("mit …", not "mit 10…").
// end itself when the word is no figure ("#7") or no blank comes before it.
inline int CutBeforeFigure(const std::string& text, int end)
{
    end = detail::ClampEnd(text, end);
    if (end <= 0)
        return end;
    const size_t Blank = text.find_last_of(' ', static_cast<size_t>(end - 1));
    if (Blank == std::string::npos)
        return end;
    size_t Start = Blank + 1, Stop = static_cast<size_t>(end);
    // A unit of up to four letters after it, and brackets, quotes or a sign before it.
    for (int Unit = 0; Unit < 4 && Stop > Start; ++Unit) {
        const char C = text[Stop - 1];
        if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '%'))
            break;
        --Stop;
    }
    while (Start < Stop && (text[Start] == '(' || text[Start] == '[' || text[Start] == '"' || text[Start] == '\''))
        ++Start;
    if (Start < Stop && (text[Start] == '+' || text[Start] == '-'))
        ++Start;
    bool bDigit = false;
    for (size_t Index = Start; Index < Stop; ++Index) {
        const char C = text[Index];
        if (C >= '0' && C <= '9')
            bDigit = true;
        else if (C != '.' && C != ',' && C != ':')
            return end;
    }
    return bDigit ? static_cast<int>(Blank + 1) : end;
}

// The text cut at its end to at most maxColumns cells, "…" (one cell) included, never
// ending on a number (CutBeforeFigure).
inline std::string CutAtEnd(const std::string& text, int maxColumns)
{
    if (DisplayWidth(text) <= maxColumns)
        return text;
    if (maxColumns < 1)
        return std::string();
    return text.substr(0, static_cast<size_t>(CutBeforeFigure(text, PrefixEnd(text, maxColumns - 1)))) + "\u2026";
}

// The text cut to at most maxColumns cells by leaving out its middle, marked by "...": for
// paths, whose start and file name both matter. The end keeps two thirds of the room. At
// most 3 columns: TruncateToWidth.
inline std::string ElideMiddle(const std::string& text, int maxColumns)
{
    if ((maxColumns > 0 && text.size() <= static_cast<size_t>(maxColumns)) || DisplayWidth(text) <= maxColumns)
        return text;
    if (maxColumns <= 3)
        return TruncateToWidth(text, maxColumns, false);
    const int Room = maxColumns - 3;
    const int HeadRoom = Room / 3, TailRoom = Room - HeadRoom;
    const int Head = PrefixEnd(text, HeadRoom);
    const int Tail = SuffixStart(text, TailRoom, Head);
    return text.substr(0, static_cast<size_t>(Head)) + "..." + text.substr(static_cast<size_t>(Tail));
}

// Cut to at most maxColumns cells like ElideMiddle, but keeping the bytes from keepBegin to
// keepEnd where the room allows (as much of them from keepBegin as fits): the part of a name
// that tells it from its neighbours, through the start or from it to the end. One "..." marks
// the cut, in one place, and the cut shows as much of the text as ElideMiddle's: a part that
// neither end can reach is not kept.
std::string ElideMiddleKeeping(const std::string& text, int maxColumns, int keepBegin, int keepEnd);

// Each text cut like ElideMiddle, except where two cut texts would read alike while the texts
// differ: those keep the part where they differ ("Clip 01...columns" and "Clip 02...columns",
// not "Clip 0...olumns" twice). Texts that differ only by a letter or two a mark cuts from the
// word where they differ ("cam...e_take_4", "cam...o_take_4") read alike, and so does a text
// whose cut hides where it differs from one shown whole. Every cut has one "..." and shows
// maxColumns - 3 cells of its text (less a wide character that does not fit), so a shorter
// text never shows less of itself than a longer one; texts whose difference neither end of
// that room reaches stay cut as ElideMiddle cuts them. For the texts in sight of a list's
// rows or a table's column, which share one width.
std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, int maxColumns);
// How a cut may keep the part where alike texts differ. AsNeeded: as above. Fewest: one mark
// wherever a cut with one (through the start or from the kept part to the end) keeps the rows
// apart, such a cut keeping a file name's extension, and a second only where none does; never
// the one-cell mark. Every one-mark cut then shows maxColumns - 3 cells of its text (less a
// wide character that does not fit), so that a shorter text shows no less of itself than a
// longer one. For names a reader scans by their ends, such as a file manager's.
enum class CutMarks
{
    AsNeeded,
    Fewest,
};
std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, int maxColumns, CutMarks marks);

// Each text followed by its mark (" game", " away", a bot's tag), shown whole where both fit
// and otherwise cut as above without the marks, so that a marked name is cut together with
// its neighbours, then given its mark back whole. marks holds one per text, or is empty.
std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, std::span<const std::string> marks,
                                          int maxColumns);

// A single-line field's line seen through a box fitColumns cells wide while the caret stands
// at caretColumn (cells from the line's start): the scroll and the run to draw.
struct ScrolledLine
{
    // Cells of the line scrolled out at the left.
    double ScrollColumns = 0.0;
    // Whole characters inside the box, each side where the line goes on ending in the mark
    // (a wide character the mark half covers gives way to a space).
    std::string Shown;
    // The line's cell where Shown starts (drawn at the box's start + that less ScrollColumns).
    int ShownColumn = 0;
};
// Scrolls as little as possible from scrollColumns so that the caret keeps the width of its
// three neighbouring cells and of the mark (more where a wide character stands) from each
// side where the line goes on: the caret's neighbours are always drawn as themselves. A box
// too narrow for that keeps the caret in view, halfway between. A line that fits shows whole.
ScrolledLine ScrollToCaret(const std::string& line, int caretColumn, double fitColumns, double scrollColumns,
                           const std::string& mark = "...");

} // namespace GLUtf8
