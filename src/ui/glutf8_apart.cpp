// Middle elision that keeps rows apart: names alike but for their middle ("Clip 01 ... for
// the columns", "Clip 02 ...") would all read "Clip 0...columns" when cut in the middle.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ui/glutf8.h"

namespace GLUtf8 {
namespace {

// The usual mark, and the one-cell mark taken where "..." leaves the difference no room.
constexpr std::string_view kDots = "...";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// A letter or digit, or a byte of a character beyond ASCII: what a word is made of.
bool IsLetter(std::string_view text, int index)
{
    const unsigned char Byte = static_cast<unsigned char>(text[static_cast<size_t>(index)]);
    return Byte >= 0x80 || (Byte >= '0' && Byte <= '9') || ((Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z');
}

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
    return Start == 0 ? 0 : CharStart(text, index);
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

// Cells of the end a cut keeps at least: with bExtension a file name's extension (".log", up to
// eight cells, the name not all extension), else its last character.
int EndToKeep(const std::string& text, bool bExtension)
{
    const int Last = DisplayWidth(text, PrevCharIndex(text, static_cast<int>(text.size())), -1);
    const size_t Dot = text.rfind('.');
    if (!bExtension || Dot == std::string::npos || Dot == 0)
        return Last;
    const int Extension = DisplayWidth(text, static_cast<int>(Dot), -1);
    return Extension <= 8 ? std::max(Extension, Last) : Last;
}

// The index after the longest run from `from` that takes at most `cells`, never past limit.
int RunEnd(const std::string& text, int from, int cells, int limit)
{
    int Index = from, Width = 0;
    while (Index < limit) {
        const int Cells = CellWidth(DecodeCodepoint(text, Index, limit));
        if (Width + Cells > cells)
            break;
        Width += Cells;
        Index = NextIndex(text, Index, limit);
    }
    return Index;
}

int CharsOn(const std::string& text, int from, int count)
{
    const int End = static_cast<int>(text.size());
    for (; count > 0 && from < End; --count)
        from = NextIndex(text, from, End);
    return from;
}

int CharsBack(const std::string& text, int from, int count, int floor)
{
    for (; count > 0 && from > floor; --count)
        from = PrevCharIndex(text, from);
    return std::max(from, floor);
}

// Where a kept part shorter than three cells starts once it takes in up to three cells of
// the letters before it: a mark inside a word, right before one or two letters, leaves
// nothing a reader can take as a word.
int WidenIntoWord(const std::string& text, int keepBegin, int keepEnd)
{
    while (keepBegin > 0 && DisplayWidth(text, keepBegin, keepEnd) < 3) {
        const int Before = PrevCharIndex(text, keepBegin);
        if (!IsLetter(text, Before) || !IsLetter(text, keepBegin) || DisplayWidth(text, Before, keepEnd) > 3)
            break;
        keepBegin = Before;
    }
    return keepBegin;
}

// The part kept whole near the start, near the end or (bOneMark false) in the middle with
// "..." marks; none when it does not fit. With bExtension the end keeps the extension.
std::optional<std::string> KeepWhole(const std::string& text, int maxColumns, int keepBegin, int keepEnd,
                                     bool bOneMark, bool bExtension = false)
{
    const int End = static_cast<int>(text.size());
    const int Room = maxColumns - 3;
    // Each end keeps a little, so that no cut text starts or ends in its mark.
    const int Least = std::max(std::clamp(Room / 5, 1, 3), EndToKeep(text, bExtension));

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
    if (Avail < 5 || bOneMark)
        return std::nullopt;
    const int Side = std::max(1, Avail / 5);
    // Between two marks a kept part reads as a word: three characters at least, back into
    // its word when a mark would cut that ("e02" of "charlie02_of"), else on into what follows
    // ("00n" of "player_00name").
    keepBegin = WidenIntoWord(text, keepBegin, keepEnd);
    keepEnd = std::max(keepEnd, CharsOn(text, keepBegin, 3));
    keepBegin = std::min(keepBegin, CharsBack(text, keepEnd, 3, 0));
    const int Head = std::min(PrefixEnd(text, Side), keepBegin);
    const int Span = Avail - 2 * Side;
    if (DisplayWidth(text, keepBegin, keepEnd) > Span)
        return std::nullopt;
    const int SpanEnd = keepBegin + PrefixEnd(text.substr(static_cast<size_t>(keepBegin)), Span);
    const int Tail = SuffixStart(text, Avail - DisplayWidth(text, 0, Head) - DisplayWidth(text, keepBegin, SpanEnd),
                                 SpanEnd);
    if (Tail <= SpanEnd)
        return Piece(text, 0, Head) + "..." + Piece(text, keepBegin, End);
    return Piece(text, 0, Head) + "..." + Piece(text, keepBegin, SpanEnd) + "..." + Piece(text, Tail, End);
}

// Rows that read alike, with what they share: the same bytes before Differ (a character's
// start in every row), where the word of the difference starts, and per row where the part
// that tells it apart ends and where the common end starts.
struct AlikeRows
{
    std::vector<size_t> Rows;
    int Differ = 0;
    int Word = 0;
    std::vector<int> KeepEnd, SameEnd;
};

// The start, a mark, the kept part from `begin` to `end` and, past a second mark, the end
// from `tail`. A start that reaches the kept part runs into it; a kept part that reaches the
// end runs on to it.
std::string Compose(const std::string& text, int head, int begin, int end, int tail, std::string_view mark)
{
    std::string Out = head >= begin ? Piece(text, 0, end) : Piece(text, 0, head) + std::string(mark) + Piece(text, begin, end);
    if (end < tail)
        Out += mark;
    return Out + Piece(text, std::max(end, tail), static_cast<int>(text.size()));
}

// Every row of the group cut to keep the characters of its difference with as much of their
// word as fits: through the start ("player01...x"), from the kept part to the end, or in the
// middle ("p...r01...xx"). The start and where the kept part begins are the same in every
// row, so rows whose kept parts differ read apart. None when even three characters of the
// difference do not fit with this mark.
std::optional<std::vector<std::string>> KeepDifference(std::span<const std::string> texts, const AlikeRows& G,
                                                       int maxColumns, std::string_view mark, bool bOneMark,
                                                       bool bExtension = false)
{
    const int Mark = DisplayWidth(std::string(mark));
    const std::string& First = texts[G.Rows.front()];
    const int P = G.Differ;
    // A kept part reads as a word: three cells of the difference, or fewer and those before
    // it that make three, or those after it.
    int DiffCells = 1;
    for (size_t k = 0; k < G.Rows.size(); ++k)
        DiffCells = std::max(DiffCells, DisplayWidth(texts[G.Rows[k]], P, RunEnd(texts[G.Rows[k]], P, 3, G.KeepEnd[k])));
    int CoreBegin = P;
    while (CoreBegin > 0 && DisplayWidth(First, PrevCharIndex(First, CoreBegin), P) <= 3 - DiffCells)
        CoreBegin = PrevCharIndex(First, CoreBegin);
    std::vector<int> CoreEnd(G.Rows.size());
    for (size_t k = 0; k < G.Rows.size(); ++k) {
        const std::string& Text = texts[G.Rows[k]];
        CoreEnd[k] = CharsOn(Text, P, 1);
        while (CoreEnd[k] < static_cast<int>(Text.size()) && DisplayWidth(Text, CoreBegin, CoreEnd[k]) < 3 &&
               DisplayWidth(Text, CoreBegin, CharsOn(Text, CoreEnd[k], 1)) <= 3)
            CoreEnd[k] = CharsOn(Text, CoreEnd[k], 1);
    }
    const auto Each = [&](auto&& Test) {
        for (size_t k = 0; k < G.Rows.size(); ++k)
            if (!Test(texts[G.Rows[k]], k))
                return false;
        return true;
    };
    const auto LastWidth = [&](const std::string& Text) { return EndToKeep(Text, bExtension); };
    const int FirstWidth = DisplayWidth(First, 0, CharsOn(First, 0, 1));
    std::vector<std::string> Out(G.Rows.size());

    // Through the start, one mark, a little of the end.
    if (Each([&](const std::string& Text, size_t k) {
            return DisplayWidth(Text, 0, CoreEnd[k]) + Mark + LastWidth(Text) <= maxColumns;
        })) {
        for (size_t k = 0; k < G.Rows.size(); ++k) {
            const std::string& Text = texts[G.Rows[k]];
            const int Room = maxColumns - Mark - LastWidth(Text);
            const int Want = std::min(Room, std::max(DisplayWidth(Text, 0, G.KeepEnd[k]), (maxColumns - Mark) / 3));
            const int Head = std::max(CoreEnd[k], RunEnd(Text, 0, Want, static_cast<int>(Text.size())));
            const int Tail = SuffixStart(Text, maxColumns - Mark - DisplayWidth(Text, 0, Head), Head);
            Out[k] = Compose(Text, Head, Head, Head, Tail, mark);
        }
        return Out;
    }
    // A little of the start, one mark, the end from the kept part on: the kept part starts
    // as early in its word as the room allows, the start taking a third at most.
    const auto EndFrom = [&](int Begin) {
        int Widest = 0;
        for (size_t k = 0; k < G.Rows.size(); ++k)
            Widest = std::max(Widest, DisplayWidth(texts[G.Rows[k]], Begin, -1));
        return Widest;
    };
    if (FirstWidth + Mark + EndFrom(CoreBegin) <= maxColumns) {
        const int Room = maxColumns - Mark - std::max(FirstWidth, (maxColumns - Mark) / 3);
        int Begin = CoreBegin;
        while (Begin > G.Word && EndFrom(PrevCharIndex(First, Begin)) <= Room)
            Begin = PrevCharIndex(First, Begin);
        // Each row's start takes what its own end leaves (the rows share it up to Begin), so
        // that a shorter row shows no less of itself than a longer one.
        for (size_t k = 0; k < G.Rows.size(); ++k) {
            const std::string& Text = texts[G.Rows[k]];
            const int Head = RunEnd(Text, 0, maxColumns - Mark - DisplayWidth(Text, Begin, -1), Begin);
            Out[k] = Compose(Text, Head, Begin, static_cast<int>(Text.size()), static_cast<int>(Text.size()), mark);
        }
        return Out;
    }
    if (bOneMark)
        return std::nullopt;
    // In the middle: the ends keep a fifth of the room each, down to a character, while the
    // kept part needs it.
    const int Avail = maxColumns - 2 * Mark;
    int WordWidth = 0, CoreWidth = 0;
    for (size_t k = 0; k < G.Rows.size(); ++k) {
        WordWidth = std::max(WordWidth, DisplayWidth(texts[G.Rows[k]], G.Word, G.KeepEnd[k]));
        CoreWidth = std::max(CoreWidth, DisplayWidth(texts[G.Rows[k]], CoreBegin, CoreEnd[k]));
    }
    int Side = std::max(1, Avail / 5);
    while (Side > 1 && Avail - 2 * Side < WordWidth)
        --Side;
    const int Head = std::min(std::max(RunEnd(First, 0, Side, P), CharsOn(First, 0, 1)), CoreBegin);
    if (Head <= 0)
        return std::nullopt;
    std::vector<int> Tail(G.Rows.size());
    int Window = maxColumns;
    for (size_t k = 0; k < G.Rows.size(); ++k) {
        const std::string& Text = texts[G.Rows[k]];
        const int End = static_cast<int>(Text.size());
        Tail[k] = SuffixStart(Text, std::max(Side, LastWidth(Text)), CoreEnd[k]);
        if (Tail[k] >= End)
            return std::nullopt;
        Window = std::min(Window, maxColumns - DisplayWidth(First, 0, Head) - 2 * Mark - DisplayWidth(Text, Tail[k], -1));
    }
    if (Window < CoreWidth)
        return std::nullopt;
    // More of the word before the difference, once the end has two cells.
    const int Context = Window - (Side == 1 && Window > CoreWidth ? 1 : 0);
    int Begin = CoreBegin;
    while (Begin > std::max(G.Word, Head)) {
        const int Earlier = PrevCharIndex(First, Begin);
        if (!Each([&](const std::string& Text, size_t k) {
                return DisplayWidth(Text, Earlier, std::max(G.KeepEnd[k], CoreEnd[k])) <= Context;
            }))
            break;
        Begin = Earlier;
    }
    for (size_t k = 0; k < G.Rows.size(); ++k) {
        const std::string& Text = texts[G.Rows[k]];
        // The kept part as far as the word goes; the end takes what is left.
        const int Room = maxColumns - DisplayWidth(First, 0, Head) - 2 * Mark - DisplayWidth(Text, Tail[k], -1);
        const int Want = std::max(G.KeepEnd[k], CoreEnd[k]);
        const int End = std::max(RunEnd(Text, Begin, Room, std::min(Tail[k], Want)), CoreEnd[k]);
        const int Rest = maxColumns - DisplayWidth(First, 0, Head) - 2 * Mark - DisplayWidth(Text, Begin, End);
        Out[k] = Compose(Text, Head, Begin, End, SuffixStart(Text, Rest, End), mark);
    }
    return Out;
}

// The pieces of a cut text between its marks, in order; one piece for a text not cut.
std::vector<std::string_view> CutPieces(std::string_view shown)
{
    std::vector<std::string_view> Pieces;
    size_t Start = 0;
    for (size_t At = 0; At < shown.size();) {
        if (shown.substr(At).starts_with(kDots) || shown.substr(At).starts_with(kEllipsis)) {
            Pieces.push_back(shown.substr(Start, At - Start));
            At += 3;
            Start = At;
        } else {
            ++At;
        }
    }
    Pieces.push_back(shown.substr(Start));
    return Pieces;
}

// The letters a piece starts (or ends) with, in bytes.
size_t LetterRun(std::string_view piece, bool bFromEnd)
{
    size_t Run = 0;
    while (Run < piece.size() && IsLetter(piece, static_cast<int>(bFromEnd ? piece.size() - 1 - Run : Run)))
        ++Run;
    return Run;
}

// Cells of the letters a piece starts (or ends) with.
int RunCells(std::string_view piece, bool bFromEnd)
{
    const size_t Run = LetterRun(piece, bFromEnd);
    return DisplayWidth(std::string(bFromEnd ? piece.substr(piece.size() - Run) : piece.substr(0, Run)));
}

// Whether a cut row shows some of the part that tells it from another, from differ to same,
// as more than a letter or two that a mark cuts from a word of that part: "cam...e_take_4"
// keeps only "e" of "one" and reads as "cam...o_take_4" does. A piece found more than once in
// the text counts where it shows most.
bool ShowsDifference(const std::string& text, const std::string& shown, int differ, int same)
{
    const std::vector<std::string_view> Pieces = CutPieces(shown);
    const int Size = static_cast<int>(text.size());
    if (differ >= same || Pieces.size() < 2 || !text.starts_with(Pieces.front()) || !text.ends_with(Pieces.back()))
        return true;
    const int Floor = static_cast<int>(Pieces.front().size()), Ceiling = Size - static_cast<int>(Pieces.back().size());
    for (size_t K = 0; K < Pieces.size(); ++K) {
        const int Length = static_cast<int>(Pieces[K].size());
        const bool bFirst = K == 0, bLast = K + 1 == Pieces.size();
        for (int Begin = bFirst ? 0 : bLast ? Ceiling : Floor; Begin + Length <= (bFirst || bLast ? Size : Ceiling);
             ++Begin) {
            if (!bFirst && !bLast && text.compare(static_cast<size_t>(Begin), Pieces[K].size(), Pieces[K]) != 0)
                continue;
            const int End = Begin + Length;
            int From = std::max(Begin, differ), To = std::min(End, same);
            // A mark that hides some of the part inside one of its words leaves a run of
            // letters that must read as one.
            if (!bFirst && differ < Begin && From < To && IsLetter(text, Begin - 1) && IsLetter(text, Begin) &&
                RunCells(Pieces[K], false) < 3)
                while (From < To && IsLetter(text, From))
                    ++From;
            if (!bLast && same > End && From < To && IsLetter(text, End) && IsLetter(text, End - 1) &&
                RunCells(Pieces[K], true) < 3)
                while (To > From && IsLetter(text, To - 1))
                    --To;
            if (From < To)
                return true;
            if (bFirst || bLast)
                break;
        }
    }
    return false;
}

// The pieces of a cut text less any run of letters under three cells beside a mark: what the
// text reads as.
std::vector<std::string_view> ReadPieces(const std::string& shown)
{
    std::vector<std::string_view> Pieces = CutPieces(shown);
    for (size_t K = 0; K < Pieces.size() && Pieces.size() > 1; ++K) {
        if (K > 0 && RunCells(Pieces[K], false) < 3)
            Pieces[K].remove_prefix(LetterRun(Pieces[K], false));
        if (K + 1 < Pieces.size() && RunCells(Pieces[K], true) < 3)
            Pieces[K].remove_suffix(LetterRun(Pieces[K], true));
    }
    return Pieces;
}

// Two rows read alike: the same cut of different texts, or one of them keeps of where they
// differ no more than a letter or two beside a mark.
bool ReadAlike(const std::string& a, const std::string& shownA, const std::string& b, const std::string& shownB)
{
    if (a == b)
        return false;
    if (shownA == shownB)
        return true;
    const size_t Limit = std::min(a.size(), b.size());
    size_t Prefix = 0;
    while (Prefix < Limit && a[Prefix] == b[Prefix])
        ++Prefix;
    size_t Suffix = 0;
    while (Suffix < Limit - Prefix && a[a.size() - 1 - Suffix] == b[b.size() - 1 - Suffix])
        ++Suffix;
    const int Differ = std::min(CharStart(a, static_cast<int>(Prefix)), CharStart(b, static_cast<int>(Prefix)));
    const auto Same = [&](const std::string& Text) { return CharEnd(Text, static_cast<int>(Text.size() - Suffix)); };
    return !ShowsDifference(a, shownA, Differ, Same(a)) || !ShowsDifference(b, shownB, Differ, Same(b));
}

// The rows that read like another row whose text differs, in groups: rows read alike with any
// row of their group. Rows are compared only within one reading, so the cost stays near a
// row's.
std::vector<std::vector<size_t>> AlikeGroups(std::span<const std::string> texts, const std::vector<std::string>& shown)
{
    // Rows that read alike either share a cut, or read the same once the runs of letters
    // beside their marks are left out, or one of them is whole and holds the other's ends.
    std::unordered_map<std::string, std::vector<size_t>> ByReading, ByShown;
    std::vector<size_t> WholeRows;
    std::vector<std::pair<size_t, std::vector<std::string_view>>> CutRows;
    for (size_t Row = 0; Row < shown.size(); ++Row) {
        ByShown[shown[Row]].push_back(Row);
        if (shown[Row] == texts[Row]) {
            WholeRows.push_back(Row);
            continue;
        }
        std::vector<std::string_view> Pieces = ReadPieces(shown[Row]);
        std::string Reads;
        for (size_t K = 0; K < Pieces.size(); ++K)
            (Reads += K == 0 ? "" : "\x01") += Pieces[K];
        ByReading[Reads].push_back(Row);
        if (Pieces.size() > 1)
            CutRows.emplace_back(Row, std::move(Pieces));
    }
    std::vector<size_t> Root(shown.size());
    for (size_t Row = 0; Row < Root.size(); ++Row)
        Root[Row] = Row;
    const auto Find = [&](size_t Row) {
        while (Root[Row] != Row)
            Row = Root[Row] = Root[Root[Row]];
        return Row;
    };
    std::vector<bool> bAlike(shown.size(), false);
    for (const auto* Within : {&ByShown, &ByReading})
        for (const auto& [Reads, Rows] : *Within)
        for (size_t I = 0; I < Rows.size(); ++I)
            for (size_t J = I + 1; J < Rows.size(); ++J) {
                const size_t A = Rows[I], B = Rows[J];
                if (Find(A) == Find(B) && bAlike[A] && bAlike[B])
                    continue;
                if (ReadAlike(texts[A], shown[A], texts[B], shown[B])) {
                    Root[Find(A)] = Find(B);
                    bAlike[A] = bAlike[B] = true;
                }
            }
    for (const auto& [Cut, Pieces] : CutRows)
        for (size_t Whole : WholeRows)
            if (texts[Whole].starts_with(Pieces.front()) && texts[Whole].ends_with(Pieces.back()) &&
                ReadAlike(texts[Whole], shown[Whole], texts[Cut], shown[Cut])) {
                Root[Find(Whole)] = Find(Cut);
                bAlike[Whole] = bAlike[Cut] = true;
            }
    std::unordered_map<size_t, std::vector<size_t>> Groups;
    for (size_t Row = 0; Row < shown.size(); ++Row)
        if (bAlike[Row])
            Groups[Find(Row)].push_back(Row);
    std::vector<std::vector<size_t>> Out;
    for (auto& [Top, Rows] : Groups)
        Out.push_back(std::move(Rows));
    std::sort(Out.begin(), Out.end());
    return Out;
}

// How many rows read like another row whose text differs.
size_t AlikeCount(std::span<const std::string> texts, const std::vector<std::string>& shown)
{
    size_t Count = 0;
    for (const std::vector<size_t>& Rows : AlikeGroups(texts, shown))
        Count += Rows.size();
    return Count;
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
    if (std::optional<std::string> Whole = KeepWhole(text, maxColumns, keepBegin, keepEnd, false))
        return *Whole;
    // Too wide to keep whole: as much of it from its start as fits.
    const std::string Texts[1] = {text};
    AlikeRows One;
    One.Rows = {0};
    One.Differ = One.Word = keepBegin;
    One.KeepEnd = {keepEnd};
    One.SameEnd = {End};
    for (std::string_view Mark : {kDots, kEllipsis})
        if (std::optional<std::vector<std::string>> Kept = KeepDifference(Texts, One, maxColumns, Mark, false))
            return Kept->front();
    return ElideMiddle(text, maxColumns);
}

namespace {

// The rows cut apart; bFewest tries every way with one mark first, bEllipsis allows the
// one-cell mark where "..." leaves no room.
std::vector<std::string> CutApart(std::span<const std::string> texts, int maxColumns, bool bFewest, bool bEllipsis)
{
    std::vector<std::string> Shown;
    Shown.reserve(texts.size());
    for (const std::string& Text : texts)
        Shown.push_back(ElideMiddle(Text, maxColumns));
    if (texts.size() < 2 || maxColumns <= 3)
        return Shown;

    size_t Fewest = AlikeCount(texts, Shown);
    std::vector<std::string> Best = Shown;
    // Rows that read alike are taken as a group: each keeps the part from where the group's
    // texts first differ to where their common end starts. Those that still read alike (they
    // differ further on than the room shows) form a smaller group with a longer common start
    // next round, so the rounds end.
    for (int Round = 0; Round < 12; ++Round) {
        std::vector<std::pair<size_t, std::string>> Changes;
        for (const std::vector<size_t>& Rows : AlikeGroups(texts, Shown)) {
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
            // Whole characters: "Ü" and "Ö" share their first byte.
            AlikeRows G;
            G.Differ = CharStart(First, static_cast<int>(Prefix));
            G.Word = WordStart(First, G.Differ);
            for (size_t Row : Rows) {
                const std::string& Text = texts[Row];
                const int Size = static_cast<int>(Text.size());
                const int First = G.Differ;
                int SameEnd = std::max(First, Size - static_cast<int>(std::min(Suffix, Text.size())));
                while (SameEnd < Size && detail::IsContinuation(detail::ByteAt(Text, SameEnd)))
                    ++SameEnd;
                // Through the word of the first difference: that tells these rows apart; rows
                // alike there too meet again next round with a longer common start.
                const int Keep = std::min(std::max(CharEnd(Text, First + 1), SameEnd), WordEnd(Text, First));
                G.Rows.push_back(Row);
                G.KeepEnd.push_back(Keep);
                G.SameEnd.push_back(SameEnd);
            }
            // Each row's word of the difference kept whole (one mark only, or with a second
            // where its place needs one); a row without room for it gets an empty text.
            const auto KeepWords = [&](bool bOne, bool bExtension, bool& bAllWhole) {
                std::vector<std::string> Whole;
                bAllWhole = true;
                for (size_t k = 0; k < G.Rows.size(); ++k) {
                    const std::string& Text = texts[G.Rows[k]];
                    if (DisplayWidth(Text) <= maxColumns) {
                        Whole.push_back(Text);
                        continue;
                    }
                    // A kept part reads as a word: three characters at least, on into the
                    // common end ("00n" of "player_00name") or back before the difference.
                    const int KeepBegin = WordStart(Text, G.Differ);
                    std::optional<std::string> Kept =
                        KeepWhole(Text, maxColumns, KeepBegin, std::max(CharEnd(Text, G.KeepEnd[k]), KeepBegin), bOne,
                                  bExtension);
                    bAllWhole = bAllWhole && Kept.has_value();
                    Whole.push_back(Kept.value_or(std::string()));
                }
                return Whole;
            };
            // Where the word does not fit, the characters of the difference with what of
            // their word fits, in every row of the group alike. Fewest marks: every way with
            // one mark first (keeping the extension, then not), and never the one-cell mark,
            // which would show more of some rows than of others.
            std::optional<std::vector<std::string>> Apart;
            std::vector<std::string> Whole;
            const bool Passes[][2] = {{true, true}, {true, false}, {false, false}};
            for (const auto& [bOne, bExtension] : Passes) {
                if (Apart || (bOne && !bFewest))
                    continue;
                bool bAllWhole = true;
                Whole = KeepWords(bOne, bExtension, bAllWhole);
                if (bAllWhole)
                    Apart = Whole;
                for (std::string_view Mark : {kDots, kEllipsis})
                    if (!Apart && (bEllipsis || Mark == kDots))
                        Apart = KeepDifference(texts, G, maxColumns, Mark, bOne, bExtension);
            }
            // No room for the difference with either mark: the rows whose word fits keep it.
            if (!Apart) {
                for (size_t k = 0; k < Rows.size(); ++k)
                    if (Whole[k].empty())
                        Whole[k] = Shown[Rows[k]];
                Apart = std::move(Whole);
            }
            for (size_t k = 0; k < Rows.size(); ++k) {
                std::string& Cut = (*Apart)[k];
                // A row that is the others less their difference ("build.log" beside
                // "build-address.log") has no part of its own to keep: the others' parts tell
                // them apart, and its plain cut shows the most of it.
                if (G.SameEnd[k] <= G.Differ)
                    Cut = ElideMiddle(texts[Rows[k]], maxColumns);
                if (DisplayWidth(texts[Rows[k]]) <= maxColumns)
                    Cut = texts[Rows[k]];
                if (Cut != Shown[Rows[k]])
                    Changes.emplace_back(Rows[k], std::move(Cut));
            }
        }
        if (Changes.empty())
            break;
        for (auto& [Row, Apart] : Changes)
            Shown[Row] = std::move(Apart);
        // Rows that differ in two places far apart can trade one reading for another from
        // round to round: the fewest rows alike wins.
        const size_t Left = AlikeCount(texts, Shown);
        if (Left < Fewest)
            Fewest = Left, Best = Shown;
    }
    return Fewest == AlikeCount(texts, Shown) ? Shown : Best;
}

} // namespace

std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, int maxColumns)
{
    return CutApart(texts, maxColumns, false, true);
}

std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, int maxColumns, CutMarks marks)
{
    if (marks == CutMarks::AsNeeded)
        return ElideMiddleApart(texts, maxColumns);
    // One mark first can leave rows alike that the cut taking the first way that keeps each
    // group apart would not (a group split by one mark through its start may not split
    // further): the one with fewer rows alike wins, one marks' on a tie.
    std::vector<std::string> Fewest = CutApart(texts, maxColumns, true, false);
    if (texts.size() < 2)
        return Fewest;
    std::vector<std::string> Plain = CutApart(texts, maxColumns, false, false);
    return AlikeCount(texts, Plain) < AlikeCount(texts, Fewest) ? Plain : Fewest;
}

std::vector<std::string> ElideMiddleApart(std::span<const std::string> texts, std::span<const std::string> marks,
                                          int maxColumns)
{
    if (marks.size() != texts.size())
        return ElideMiddleApart(texts, maxColumns);
    int Widest = 0;
    for (const std::string& Mark : marks)
        Widest = std::max(Widest, DisplayWidth(Mark));
    std::vector<std::string> Shown = ElideMiddleApart(texts, std::max(maxColumns - Widest, 0));
    for (size_t Row = 0; Row < texts.size(); ++Row)
        Shown[Row] = DisplayWidth(texts[Row]) + DisplayWidth(marks[Row]) <= maxColumns ? texts[Row] + marks[Row]
                                                                                      : Shown[Row] + marks[Row];
    return Shown;
}

} // namespace GLUtf8
