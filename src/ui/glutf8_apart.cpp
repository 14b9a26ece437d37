// Middle elision that keeps rows apart: names alike but for their middle ("Clip 01 ... for
// the columns", "Clip 02 ...") would all read "Clip 0...columns" when cut in the middle.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ui/glutf8.h"

namespace GLUtf8 {
namespace {

// Forward to the end of the character that holds the byte before index.
int CharEnd(const std::string& text, int index)
{
    const int End = static_cast<int>(text.size());
    index = std::clamp(index, 0, End);
    while (index > 0 && index < End && detail::IsContinuation(detail::ByteAt(text, index)))
        ++index;
    return index;
}

// Back from index to the start of its word ("1001" in "Album 1001"), at most a few
// characters, so a kept part reads with its context.
int WordStart(const std::string& text, int index)
{
    int Start = CharStart(text, index);
    for (int Steps = 0; Steps < 8 && Start > 0; ++Steps) {
        const int Before = PrevCharIndex(text, Start);
        const char Byte = text[static_cast<size_t>(Before)];
        if (Byte == ' ' || Byte == '_' || Byte == '/' || Byte == '(' || Byte == '[')
            return Start;
        Start = Before;
    }
    return CharStart(text, index);
}

// On from index to the end of its word, at most a few characters on.
int WordEnd(const std::string& text, int index)
{
    const int End = static_cast<int>(text.size());
    int Stop = CharEnd(text, index + 1);
    for (int Steps = 0; Steps < 12 && Stop < End; ++Steps) {
        const char Byte = text[static_cast<size_t>(Stop)];
        if (Byte == ' ' || Byte == '_' || Byte == '/' || Byte == '.' || Byte == ')' || Byte == ']')
            return Stop;
        Stop = NextIndex(text, Stop, End);
    }
    return Stop;
}

std::string Piece(const std::string& text, int begin, int end)
{
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(std::max(end - begin, 0)));
}

} // namespace

std::string ElideMiddleKeeping(const std::string& text, int maxColumns, int keepBegin, int keepEnd)
{
    if ((maxColumns > 0 && text.size() <= static_cast<size_t>(maxColumns)) || DisplayWidth(text) <= maxColumns)
        return text;
    if (maxColumns <= 3)
        return TruncateToWidth(text, maxColumns, false);
    const int End = static_cast<int>(text.size());
    keepBegin = CharStart(text, std::clamp(keepBegin, 0, End));
    keepEnd = std::max(CharEnd(text, keepEnd), keepBegin);
    const int Room = maxColumns - 3;
    // Each end keeps a little, so that no cut text starts or ends in its mark.
    const int Least = std::clamp(Room / 5, 1, 3);

    // Kept near the start: the start runs through the kept part, the end takes what is left
    // (at least ElideMiddle's share for the start, so a short kept part changes nothing else).
    if (DisplayWidth(text, 0, keepEnd) <= Room - Least) {
        const int Head = std::max(PrefixEnd(text, std::max(DisplayWidth(text, 0, keepEnd), Room / 3)), keepEnd);
        const int Tail = SuffixStart(text, Room - DisplayWidth(text, 0, Head), Head);
        return Piece(text, 0, Head) + "..." + Piece(text, Tail, End);
    }
    // Kept near the end: the end runs from the kept part, the start takes what is left.
    if (DisplayWidth(text, keepBegin, -1) <= Room - Least) {
        const int Tail = SuffixStart(text, std::max(DisplayWidth(text, keepBegin, -1), Room - Room / 3), 0);
        const int Head = std::min(PrefixEnd(text, Room - DisplayWidth(text, Tail, -1)), Tail);
        return Piece(text, 0, Head) + "..." + Piece(text, Tail, End);
    }
    // Kept in the middle: a little of the start, the kept part from its start, a little of
    // the end, with a mark on either side of the kept part.
    const int Avail = maxColumns - 6;
    if (Avail < 5)
        return ElideMiddle(text, maxColumns);
    const int Side = std::max(1, Avail / 5);
    const int Head = std::min(PrefixEnd(text, Side), keepBegin);
    // A kept part longer than the room keeps its end, where the difference lies ("a12" of
    // "Alpha12" beside "a16" of "Alpha16").
    const int Span = Avail - 2 * Side;
    if (DisplayWidth(text, keepBegin, keepEnd) > Span)
        keepBegin = std::max(keepBegin, SuffixStart(text.substr(0, static_cast<size_t>(keepEnd)), Span, keepBegin));
    const int SpanEnd = keepBegin + PrefixEnd(text.substr(static_cast<size_t>(keepBegin)), Span);
    const int Tail = SuffixStart(text, Avail - DisplayWidth(text, 0, Head) - DisplayWidth(text, keepBegin, SpanEnd),
                                 SpanEnd);
    if (Tail <= SpanEnd)
        return Piece(text, 0, Head) + "..." + Piece(text, keepBegin, End);
    return Piece(text, 0, Head) + "..." + Piece(text, keepBegin, SpanEnd) + "..." + Piece(text, Tail, End);
}

std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, int maxColumns)
{
    std::vector<std::string> Shown;
    Shown.reserve(texts.size());
    for (const std::string& Text : texts)
        Shown.push_back(ElideMiddle(Text, maxColumns));
    if (texts.size() < 2 || maxColumns <= 3)
        return Shown;

    // Rows that read alike are taken as a group: each keeps the part from where the group's
    // texts first differ to where their common end starts. Those that still read alike (they
    // differ further on than the room shows) form a smaller group with a longer common start
    // next round, so the rounds end.
    for (int Round = 0; Round < 8; ++Round) {
        std::unordered_map<std::string_view, std::vector<size_t>> Alike;
        for (size_t Index = 0; Index < Shown.size(); ++Index)
            Alike[Shown[Index]].push_back(Index);
        std::vector<std::pair<size_t, std::string>> Changes;
        for (const auto& [Reads, Rows] : Alike) {
            if (Rows.size() < 2)
                continue;
            const std::string& First = texts[Rows.front()];
            size_t Prefix = First.size(), Suffix = First.size();
            bool bDiffer = false;
            for (size_t Row : Rows) {
                const std::string& Text = texts[Row];
                bDiffer = bDiffer || Text != First;
                const size_t Limit = std::min(Text.size(), First.size());
                size_t Same = 0;
                while (Same < std::min(Prefix, Limit) && Text[Same] == First[Same])
                    ++Same;
                Prefix = Same;
                size_t Back = 0;
                while (Back < std::min(Suffix, Limit) && Text[Text.size() - 1 - Back] == First[First.size() - 1 - Back])
                    ++Back;
                Suffix = Back;
            }
            if (!bDiffer)
                continue;
            for (size_t Row : Rows) {
                const std::string& Text = texts[Row];
                const int First = static_cast<int>(std::min(Prefix, Text.size()));
                const int Begin = WordStart(Text, First);
                // Through the word of the first difference: that tells these rows apart; rows
                // alike there too meet again next round with a longer common start.
                const int Differ = std::max(First + 1, static_cast<int>(Text.size() - std::min(Suffix, Text.size() - First)));
                const int Keep = std::min(Differ, WordEnd(Text, First));
                std::string Apart = ElideMiddleKeeping(Text, maxColumns, Begin, Keep);
                if (Apart != Shown[Row])
                    Changes.emplace_back(Row, std::move(Apart));
            }
        }
        if (Changes.empty())
            break;
        for (auto& [Row, Apart] : Changes)
            Shown[Row] = std::move(Apart);
    }
    return Shown;
}

} // namespace GLUtf8
