// GLTextArea's text model and editing: UTF-8 stepping, display widths, the line index,
// line/column and visual-row mapping, the colour-token grammar and visible-text projection,
// the selection primitives, and the operations that change text and selection.
//
// Sections, in order: [Invariants and the line index], [Visual rows], [Selection and caret],
// [Public text and selection operations], [Editing]
#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/gltextarea.h"
#include "widgets/gltext_selection.h"
#include "widgets/gltextarea_internal.h"

namespace GLTextAreaText {

// Adds up the cell widths of the characters in the range. A sequence that End cuts is counted byte
// by byte, each byte as its own code point, so pass an End on a character start where exact
// columns matter.
int DisplayColumnsForRange(const std::string& Value, int Start, int End)
{
    const int Size = static_cast<int>(Value.size());
    Start = std::clamp(Start, 0, Size);
    End = std::clamp(End, Start, Size);
    // Tested before Start moves back to its character: in a two-byte character at 0, the empty
    // range 1..1 gives 0, while 1..2 measures the whole character.
    if (Start >= End)
        return 0;
    Start = NormalizeUtf8Index(Value, Start);
    int Columns = 0;
    for (int i = Start; i < End; i = NextUtf8Index(Value, i, End))
        Columns += UnicodeColumnWidth(DecodeUtf8Codepoint(Value, i, End));
    return Columns;
}

int FindInlineColorTokenClose(const std::string& Text, int Open, int End)
{
    // Limit is exclusive: for "{#RRGGBB}" opened at 0 it is 9, so the brace at index 8 is still
    // found. A token that End cuts gives -1 and stays ordinary text.
    const int Limit = std::min({End, static_cast<int>(Text.size()), Open + kMaxInlineColorTokenBytes});
    for (int i = Open + 1; i < Limit; ++i)
        if (Text[static_cast<size_t>(i)] == '}')
            return i;
    return -1;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Takes "#" and six hex digits of either case and writes OutColor only on success. "#FF8000" gives
// the channels 255, 128 and 0, stored as 1.0, about 0.502 and 0.0, with alpha 1.
bool TryParseHexColor(const std::string& Token, GLColor& OutColor)
{
    if (Token.size() != 7 || Token[0] != '#')
        return false;
    int Channels[3] = {};
    for (int k = 0; k < 3; ++k) {
        // Digit pairs start at 1, 3 and 5, after the "#"; the size test above keeps the last read,
        // index 6, in bounds.
        const int High = HexDigit(Token[static_cast<size_t>(1 + 2 * k)]);
        const int Low = HexDigit(Token[static_cast<size_t>(2 + 2 * k)]);
        if (High < 0 || Low < 0)
            return false;
        Channels[k] = High * 16 + Low;
    }
    OutColor = GLColor(Channels[0] / 255.0f, Channels[1] / 255.0f, Channels[2] / 255.0f, 1.0f);
    return true;
}

// Compares without regard to ASCII case, so "Red" and "RED" both match. An unknown name returns
// false and leaves OutColor alone.
bool TryResolveNamedColor(const std::string& Token, GLColor& OutColor)
{
    struct Named
    {
        const char* Name;
        float R, G, B;
    };
    static constexpr Named kNames[] = {
        {"red", 1.0f, 0.24f, 0.24f},     {"green", 0.28f, 0.96f, 0.40f},  {"blue", 0.34f, 0.66f, 1.0f},
        {"cyan", 0.24f, 0.96f, 1.0f},    {"lime", 0.70f, 1.0f, 0.20f},    {"yellow", 1.0f, 0.88f, 0.20f},
        {"orange", 1.0f, 0.62f, 0.16f},  {"magenta", 0.96f, 0.36f, 0.90f}, {"white", 1.0f, 1.0f, 1.0f},
        {"black", 0.05f, 0.05f, 0.05f},  {"grey", 0.72f, 0.74f, 0.78f},   {"gray", 0.72f, 0.74f, 0.78f},
    };
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes from 0x80 up become where char is signed.
    std::string Lower = Token;
    for (char& c : Lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& N : kNames)
        if (Lower == N.Name) {
            OutColor = GLColor(N.R, N.G, N.B, 1.0f);
            return true;
        }
    return false;
}

bool MatchInlineColorToken(const std::string& Text, int Start, int EndExclusive, GLColor* pColor, bool* pReset)
{
    if (Start < 0 || EndExclusive > static_cast<int>(Text.size()) || Start >= EndExclusive)
        return false;
    if (Text[static_cast<size_t>(Start)] != '{' || Text[static_cast<size_t>(EndExclusive - 1)] != '}')
        return false;
    if (EndExclusive - Start > kMaxInlineColorTokenBytes)
        return false;
    // The length cannot be negative here: a one-byte range cannot be both "{" and "}", so it has
    // already failed. "{}" leaves an empty content, which is neither a reset nor a colour, and so
    // remains text.
    const std::string Content = Text.substr(static_cast<size_t>(Start + 1), static_cast<size_t>(EndExclusive - Start - 2));
    GLColor Colour;
    bool bReset = false;
    if (Content == "-")
        bReset = true;
    else if (!TryParseHexColor(Content, Colour) && !TryResolveNamedColor(Content, Colour))
        return false;
    // The outputs are written only after a match, so a failed call leaves the caller's values
    // unchanged.
    if (pReset)
        *pReset = bReset;
    if (pColor && !bReset)
        *pColor = Colour;
    return true;
}

// Walks the raw bytes, jumps over each complete token and copies the rest. "a{red}b" gives "ab"
// with the raw indices 0 and 6. Both outputs get one entry per visible byte, so a position in one
// is a position in the other.
void BuildDisplayProjectionForRange(const std::string& Text, int Start, int End, std::string* pVisibleText,
                                    std::vector<int>* pVisibleCharRawIndices)
{
    if (pVisibleText)
        pVisibleText->clear();
    if (pVisibleCharRawIndices)
        pVisibleCharRawIndices->clear();
    const int Size = static_cast<int>(Text.size());
    Start = std::clamp(Start, 0, Size);
    End = std::clamp(End, Start, Size);
    for (int i = Start; i < End;) {
        if (Text[static_cast<size_t>(i)] == '{') {
            // When the span up to the first "}" is no token, only the "{" is copied and the walk
            // resumes one byte later, so a token further in is still found: "{x{red}y" shows as
            // "{xy".
            const int Close = FindInlineColorTokenClose(Text, i, End);
            if (Close >= 0 && MatchInlineColorToken(Text, i, Close + 1)) {
                i = Close + 1;
                continue;
            }
        }
        if (pVisibleText)
            pVisibleText->push_back(Text[static_cast<size_t>(i)]);
        if (pVisibleCharRawIndices)
            pVisibleCharRawIndices->push_back(i);
        ++i;
    }
}

} // namespace GLTextAreaText

using namespace GLTextAreaText;

namespace {

bool UsesInlineColorDisplayMode(const GLTextArea::InlineColorMode Mode)
{
    return Mode == GLTextArea::InlineColorsDisplay;
}

} // namespace

// ----
// [Invariants and the line index]
// ----

void GLTextArea::ClampState()
{
    // The steps depend on each other: MaxLength must be positive before it limits Text, Text must
    // have its final size before the cursor is clamped to it, and the cursor must be valid before
    // an unset selection collapses onto it.
    if (MaxLength <= 0)
        MaxLength = 1;
    // The cut falls between characters: with MaxLength 4, three letters followed by a two-byte
    // character keep 3 bytes, not 4.
    if (static_cast<int>(Text.size()) > MaxLength)
        Text.resize(static_cast<size_t>(ValidUtf8PrefixLength(Text, MaxLength)));
    CursorPos = NormalizeUtf8Index(CursorPos);
    BlinkIntervalMs = std::clamp<std::uint64_t>(BlinkIntervalMs, 120, 2000);
    // Written as a negation so that NaN also lands on the lower bound.
    if (!(LineSpacing >= 1.0))
        LineSpacing = 1.0;
    if (LineSpacing > 2.0)
        LineSpacing = 2.0;
    if (MouseWheelRows <= 0)
        MouseWheelRows = 1;
    RebuildLineStarts();
    // A negative end means that no selection is set; both ends then go to the cursor, so one valid
    // end is not paired with an unset one.
    if (SelectionAnchor < 0 || SelectionCaret < 0)
        SelectionAnchor = SelectionCaret = CursorPos;
    SelectionAnchor = NormalizeUtf8Index(SelectionAnchor);
    SelectionCaret = NormalizeUtf8Index(SelectionCaret);
}

void GLTextArea::RebuildLineStarts()
{
    LineStarts.clear();
    LineStarts.push_back(0);
    const char* Data = Text.data();
    const size_t Size = Text.size();
    // After a newline in the last byte the remaining length is 0, so memchr returns null and the
    // loop ends.
    for (const char* At = Data; (At = static_cast<const char*>(std::memchr(At, '\n', Size - (At - Data))));) {
        ++At;
        LineStarts.push_back(static_cast<int>(At - Data));
    }
}

int GLTextArea::NormalizeUtf8Index(int Index) const
{
    return GLTextAreaText::NormalizeUtf8Index(Text, Index);
}

int GLTextArea::PreviousUtf8Index(int Index) const
{
    // j - 1 lies in the character before j, and normalizing moves it to that character's start.
    // With j at 0 or 1 the answer can only be 0.
    const int j = NormalizeUtf8Index(Index);
    return j < 2 ? 0 : NormalizeUtf8Index(j - 1);
}

// From a stray continuation byte the step is that byte, so every walk moves forward.
int GLTextArea::NextUtf8Index(int Index) const
{
    const int Size = static_cast<int>(Text.size());
    const int j = NormalizeUtf8Index(Index);
    return std::max(GLTextAreaText::NextUtf8Index(Text, j, Size), std::min(std::max(Index, 0) + 1, Size));
}

int GLTextArea::DisplayColumnsForRange(const std::string& Value, int Start, int End) const
{
    return GLTextAreaText::DisplayColumnsForRange(Value, Start, End);
}

// At least 1, even before the index is built, so callers can clamp a line to 0..LineCount() - 1
// without an inverted range.
int GLTextArea::LineCount() const
{
    return std::max(static_cast<int>(LineStarts.size()), 1);
}

// Clamped to the text as well: after a direct write to Text the index may be stale until
// the next clamp, and no query may then reach past the end.
int GLTextArea::LineStart(int Line) const
{
    if (LineStarts.empty())
        return 0;
    const int Clamped = std::clamp(Line, 0, static_cast<int>(LineStarts.size()) - 1);
    return std::clamp(LineStarts[static_cast<size_t>(Clamped)], 0, static_cast<int>(Text.size()));
}

int GLTextArea::LineEnd(int Line) const
{
    if (LineStarts.empty())
        return 0;
    const int Count = static_cast<int>(LineStarts.size());
    const int Size = static_cast<int>(Text.size());
    const int Clamped = std::clamp(Line, 0, Count - 1);
    int End = Size;
    if (Clamped < Count - 1) {
        End = LineStarts[static_cast<size_t>(Clamped + 1)];
        // The byte is checked rather than assumed, because a stale index may point at something
        // other than a newline.
        if (End > 0 && End <= Size && Text[static_cast<size_t>(End - 1)] == '\n')
            --End;
    }
    return std::clamp(End, LineStart(Clamped), Size);
}

int GLTextArea::LineLength(int Line) const
{
    return std::max(LineEnd(Line) - LineStart(Line), 0);
}

// The column's unit depends on ColorMode: visible bytes in Display mode, cell columns otherwise.
// Columns from one mode must not be used in the other.
void GLTextArea::GetLineColFromIndex(int Index, int& OutLine, int& OutCol) const
{
    Index = std::clamp(Index, 0, static_cast<int>(Text.size()));
    const auto It = std::upper_bound(LineStarts.begin(), LineStarts.end(), Index);
    OutLine = std::clamp(static_cast<int>(It - LineStarts.begin()) - 1, 0, LineCount() - 1);
    OutCol = DisplayColFromRawIndex(OutLine, Index);
}

// The reverse of GetLineColFromIndex. A column past the line's end gives LineEnd, so the result
// does not run into the next line.
int GLTextArea::IndexFromLineCol(int Line, int Col) const
{
    Line = std::clamp(Line, 0, LineCount() - 1);
    Col = std::clamp(Col, 0, DisplayLineLength(Line));
    return RawIndexFromDisplayCol(Line, Col);
}

std::string GLTextArea::DisplayLineText(int Line) const
{
    std::string Visible;
    BuildDisplayProjectionForRange(Text, LineStart(Line), LineEnd(Line), &Visible, nullptr);
    return Visible;
}

// For the line "{red}ab" this is 2 in Display mode and 7 otherwise, where the token's characters
// count as text.
int GLTextArea::DisplayLineLength(int Line) const
{
    if (UsesInlineColorDisplayMode(ColorMode))
        return static_cast<int>(DisplayLineText(Line).size());
    return DisplayColumnsForRange(Text, LineStart(Line), LineEnd(Line));
}

int GLTextArea::DisplayColFromRawIndex(int Line, int RawIndex) const
{
    const int Start = LineStart(Line), End = LineEnd(Line);
    RawIndex = std::clamp(RawIndex, Start, End);
    if (UsesInlineColorDisplayMode(ColorMode)) {
        std::string Visible;
        std::vector<int> Raw;
        BuildDisplayProjectionForRange(Text, Start, End, &Visible, &Raw);
        // Counts the visible bytes before RawIndex. In "a{red}b" the raw indices 1 to 6 all give
        // column 1, because a token takes up no column.
        const int Before = static_cast<int>(std::lower_bound(Raw.begin(), Raw.end(), RawIndex) - Raw.begin());
        return GLTextAreaText::NormalizeUtf8Index(Visible, Before);
    }
    // RawIndex is moved to its character's start first; a range ending inside a sequence would
    // count the lead byte as a character.
    return DisplayColumnsForRange(Text, Start, NormalizeUtf8Index(RawIndex));
}

int GLTextArea::RawIndexFromDisplayCol(int Line, int DisplayCol) const
{
    DisplayCol = std::max(DisplayCol, 0);
    const int Start = LineStart(Line), End = LineEnd(Line);
    if (UsesInlineColorDisplayMode(ColorMode)) {
        std::string Visible;
        std::vector<int> Raw;
        BuildDisplayProjectionForRange(Text, Start, End, &Visible, &Raw);
        // A column maps to the raw index of its visible byte, hence to the far side of a token:
        // column 1 of "a{red}b" gives 6, not 1. Going from raw index to column and back can
        // therefore move an index past a token. At or beyond the last column the result is the
        // line's end, after any trailing tokens.
        if (DisplayCol < static_cast<int>(Raw.size()))
            return Raw[static_cast<size_t>(GLTextAreaText::NormalizeUtf8Index(Visible, DisplayCol))];
        return End;
    }
    int Total = 0;
    for (int i = Start; i < End; i = GLTextAreaText::NextUtf8Index(Text, i, End)) {
        Total += UnicodeColumnWidth(DecodeUtf8Codepoint(Text, i, End));
        // Returns the character that covers DisplayCol, so the second column of a double-width
        // character gives its start. Zero-width characters do not raise Total and are passed over
        // together with the character before them.
        if (Total > DisplayCol)
            return i;
    }
    return End;
}

// Gives the raw index of the visible character before RawIndex, skipping tokens. At the start of a
// line it is the newline that ends the line before, and -1 at the start of the text.
int GLTextArea::PreviousDisplayCharRawIndex(int RawIndex) const
{
    RawIndex = std::clamp(RawIndex, 0, static_cast<int>(Text.size()));
    int Line = 0, Col = 0;
    GetLineColFromIndex(RawIndex, Line, Col);
    if (Col > 0) {
        if (!UsesInlineColorDisplayMode(ColorMode))
            return RawIndexFromDisplayCol(Line, Col - 1);
        // The whole character before the caret, also when it is several bytes long.
        const std::string Visible = DisplayLineText(Line);
        return RawIndexFromDisplayCol(Line, GLTextAreaText::NormalizeUtf8Index(Visible, Col - 1));
    }
    if (Line > 0 && LineStart(Line) > 0)
        return LineStart(Line) - 1;
    return -1;
}

// Gives the raw index of the visible character at or after RawIndex: from index 1 in "a{red}b" it
// is 6. At a line's end it is that line's newline, and -1 when no line follows.
int GLTextArea::NextDisplayCharRawIndex(int RawIndex) const
{
    RawIndex = std::clamp(RawIndex, 0, static_cast<int>(Text.size()));
    int Line = 0, Col = 0;
    GetLineColFromIndex(RawIndex, Line, Col);
    if (Col < DisplayLineLength(Line))
        return RawIndexFromDisplayCol(Line, Col);
    if (Line + 1 < LineCount() && LineStart(Line + 1) > 0)
        return LineStart(Line + 1) - 1;
    return -1;
}

// ----
// [Visual rows]
// ----

int GLTextArea::DisplayColsPerVisualRow(int pixelHeight) const
{
    if (!RectValid())
        return 1;
    const double W = (p && p->pCoreSDL && p->pCoreSDL->Width > 0) ? p->pCoreSDL->Width : 1.0;
    // Dividing by W brings the padding, taken off both sides, into the units of LX1 and LX2. The
    // 1e-9 floors below cover a rectangle narrower than its padding and a zero advance; the result
    // is then still at least 1.
    const double Inner = LX2 - LX1 - 2.0 * PaddingPx / W;
    const double Columns = std::max(Inner, 1e-9) / std::max(CharAdvanceNorm(pixelHeight), 1e-9);
    // Far beyond any text: keeps the conversion defined for absurd rectangles.
    return static_cast<int>(std::clamp(std::floor(Columns), 1.0, 1e9));
}

// Rows as (start, length) in the line's positions. A row closes before a character that
// would take it past the limit; a character wider than the limit gets a row of its own and
// zero-width characters stay with the character before them. In Display mode the walk goes
// over the visible text: tokens take no room, lengths are visible bytes.
std::vector<std::pair<int, int>> GLTextArea::WrappedRowsForLine(int Line, int ColumnsPerRow) const
{
    const int Limit = std::max(ColumnsPerRow, 1);
    const bool bDisplay = UsesInlineColorDisplayMode(ColorMode);
    std::string Visible;
    if (bDisplay)
        Visible = DisplayLineText(Line);
    const std::string& Source = bDisplay ? Visible : Text;
    const int Begin = bDisplay ? 0 : LineStart(Line);
    const int End = bDisplay ? static_cast<int>(Visible.size()) : LineEnd(Line);

    std::vector<std::pair<int, int>> Rows;
    // Rows count from the line's first display position, not from Begin, so a row's start can be
    // passed to RawIndexFromDisplayCol as a column.
    int RowStart = 0, RowLength = 0, RowColumns = 0;
    // The row as far as its last space (bWrapAtSpaces): where the next character does not
    // fit, the row ends there and its last word starts the next one.
    int BreakLength = 0, BreakColumns = 0;
    for (int i = Begin; i < End;) {
        const int Next = GLTextAreaText::NextUtf8Index(Source, i, End);
        const int w = UnicodeColumnWidth(DecodeUtf8Codepoint(Source, i, End));
        // Two measures run side by side: Advance is the length in the line's positions, w the
        // width tested against the limit. They differ in Display mode, where a three-byte
        // character two columns wide adds 3 to the length and 2 to the width.
        const int Advance = bDisplay ? Next - i : w;
        // With a limit of 5 and bWrapAtSpaces, "ab cde" overflows at "e". The row closes after the
        // space as (0, 3), "cd" is carried over, and the last row becomes (3, 3). Without
        // bWrapAtSpaces the rows are (0, 5) and (5, 1).
        if (RowColumns > 0 && w > 0 && RowColumns + w > Limit) {
            const bool bAtSpace = bWrapAtSpaces && BreakLength > 0;
            const int Kept = bAtSpace ? BreakLength : RowLength;
            Rows.emplace_back(RowStart, Kept);
            RowStart += Kept;
            RowLength = RowLength - Kept + Advance;
            RowColumns = (bAtSpace ? RowColumns - BreakColumns : 0) + w;
            BreakLength = BreakColumns = 0;
            // With a limit of 3, " ab" followed by a double-width character closes (0, 1) at the
            // space and carries "ab", but 2 + 2 columns exceed 3. So "ab" becomes a row of its own
            // and the wide character starts another.
            if (RowColumns > Limit && RowLength > Advance) {
                // A wide character after the carried word: the word keeps a row of its own.
                Rows.emplace_back(RowStart, RowLength - Advance);
                RowStart += RowLength - Advance;
                RowLength = Advance;
                RowColumns = w;
            }
        } else {
            RowLength += Advance;
            RowColumns += w;
        }
        // Runs after the character is placed, so a space stays at the end of its row, and one that
        // did not fit is recorded as a break in the row it starts.
        if (Source[static_cast<std::size_t>(i)] == ' ')
            BreakLength = RowLength, BreakColumns = RowColumns;
        i = Next;
    }
    // An empty line yields the single row (0, 0). Callers rely on at least one row per line when
    // they use front() or index the result.
    if (Rows.empty() || RowLength > 0)
        Rows.emplace_back(RowStart, RowLength);
    return Rows;
}

// Returns a reference to the shared RowCache. A later call with another column count, or after the
// text changed, overwrites what it refers to, so do not hold it across calls.
const GLTextArea::RowTable& GLTextArea::WrappedRows(int Columns) const
{
    RowTable& C = RowCache;
    // The contents are compared, not a dirty flag, so a direct write to Text is noticed as well.
    // The short comparisons come first and skip the long ones when they fail.
    if (C.Columns == Columns && C.Mode == ColorMode && C.LineStarts == LineStarts && C.Text == Text)
        return C;
    C.Text = Text;
    C.LineStarts = LineStarts;
    C.Mode = ColorMode;
    C.Columns = Columns;
    C.LineFirstRow.clear();
    C.Rows.clear();
    for (int Line = 0, Count = LineCount(); Line < Count; ++Line) {
        C.LineFirstRow.push_back(static_cast<int>(C.Rows.size()));
        const auto Rows = WrappedRowsForLine(Line, Columns);
        C.Rows.insert(C.Rows.end(), Rows.begin(), Rows.end());
    }
    // The closing entry is the total row count, so line L owns the rows from LineFirstRow[L] up to
    // LineFirstRow[L + 1], the last line included. Lines of 2 and 1 rows give 0, 2, 3.
    C.LineFirstRow.push_back(static_cast<int>(C.Rows.size()));
    return C;
}

int GLTextArea::WrappedDisplayRowCount(int pixelHeight) const
{
    if (!bWordWrap)
        return LineCount();
    const int Columns = DisplayColsPerVisualRow(pixelHeight);
    if (bRowCacheEnabled)
        return std::max(static_cast<int>(WrappedRows(Columns).Rows.size()), 1);
    int Total = 0;
    for (int Line = 0, Count = LineCount(); Line < Count; ++Line)
        Total += static_cast<int>(WrappedRowsForLine(Line, Columns).size());
    return std::max(Total, 1);
}

void GLTextArea::GetWrappedRowInfo(int VisualRow, int pixelHeight, int& OutLine, int& OutStartDisplayCol,
                                   int& OutRowDisplayLen) const
{
    const int Columns = DisplayColsPerVisualRow(pixelHeight);
    if (!bWordWrap) {
        OutLine = std::clamp(VisualRow, 0, LineCount() - 1);
        OutStartDisplayCol = 0;
        // Without wrapping, the length is limited to what fits in one row. In Display mode it
        // counts bytes while Columns counts cells, so the first wrapped row supplies it instead of
        // a plain minimum.
        if (UsesInlineColorDisplayMode(ColorMode))
            OutRowDisplayLen = WrappedRowsForLine(OutLine, Columns).front().second;
        else
            OutRowDisplayLen = std::min(DisplayLineLength(OutLine), Columns);
        return;
    }
    int Row = std::clamp(VisualRow, 0, WrappedDisplayRowCount(pixelHeight) - 1);
    if (bRowCacheEnabled) {
        const RowTable& Table = WrappedRows(Columns);
        if (Row < static_cast<int>(Table.Rows.size())) {
            const auto It = std::upper_bound(Table.LineFirstRow.begin(), Table.LineFirstRow.end() - 1, Row);
            OutLine = static_cast<int>(It - Table.LineFirstRow.begin()) - 1;
            OutStartDisplayCol = Table.Rows[static_cast<size_t>(Row)].first;
            OutRowDisplayLen = Table.Rows[static_cast<size_t>(Row)].second;
            return;
        }
    } else {
        for (int Line = 0, Count = LineCount(); Line < Count; ++Line) {
            const auto Rows = WrappedRowsForLine(Line, Columns);
            if (Row < static_cast<int>(Rows.size())) {
                OutLine = Line;
                OutStartDisplayCol = Rows[static_cast<size_t>(Row)].first;
                OutRowDisplayLen = Rows[static_cast<size_t>(Row)].second;
                return;
            }
            // Row becomes relative to the next line, which makes it a direct index into the rows
            // of the line that holds it.
            Row -= static_cast<int>(Rows.size());
        }
    }
    OutLine = LineCount() - 1;
    OutStartDisplayCol = 0;
    OutRowDisplayLen = DisplayLineLength(OutLine);
}

void GLTextArea::GetWrappedRowColFromRawIndex(int RawIndex, int pixelHeight, int& OutVisualRow,
                                              int& OutColWithinRow) const
{
    int Line = 0, Col = 0;
    GetLineColFromIndex(RawIndex, Line, Col);
    if (!bWordWrap) {
        OutVisualRow = Line;
        OutColWithinRow = Col;
        return;
    }
    const int Columns = DisplayColsPerVisualRow(pixelHeight);
    int Before = 0;
    std::vector<std::pair<int, int>> Rows;
    if (bRowCacheEnabled) {
        const RowTable& Table = WrappedRows(Columns);
        Before = Table.LineFirstRow[static_cast<size_t>(Line)];
        Rows.assign(Table.Rows.begin() + Before, Table.Rows.begin() + Table.LineFirstRow[static_cast<size_t>(Line) + 1]);
    } else {
        for (int k = 0; k < Line; ++k)
            Before += static_cast<int>(WrappedRowsForLine(k, Columns).size());
        Rows = WrappedRowsForLine(Line, Columns);
    }
    size_t j = 0;
    // The strict comparison keeps a caret on a row boundary at the end of the earlier row. With
    // the rows (0, 3) and (3, 3), column 3 is row 0, column 3, and column 4 is row 1, column 1.
    while (j + 1 < Rows.size() && Rows[j].first + Rows[j].second < Col)
        ++j;
    OutVisualRow = Before + static_cast<int>(j);
    OutColWithinRow = std::clamp(Col - Rows[j].first, 0, Rows[j].second);
}

int GLTextArea::RawIndexFromWrappedRowCol(int VisualRow, int ColWithinRow, int pixelHeight) const
{
    int Line = 0, Start = 0, Width = 0;
    GetWrappedRowInfo(VisualRow, pixelHeight, Line, Start, Width);
    // The column is limited to the row's length, so a position right of a short row gives the
    // row's end instead of running into the next row.
    return RawIndexFromDisplayCol(Line, Start + std::min(Width, std::max(ColWithinRow, 0)));
}

// ----
// [Selection and caret]
// ----

bool GLTextArea::HasSelection() const
{
    return GLTextSelection::Exists(SelectionAnchor, SelectionCaret);
}

void GLTextArea::GetSelectionRange(int& Start, int& End) const
{
    GLTextSelection::Range(SelectionAnchor, SelectionCaret, [this](int i) { return NormalizeUtf8Index(i); }, Start, End);
}

// An empty selection has two forms: both ends on the cursor, or both -1, which ClampState later
// turns into the cursor. When collapsing, set CursorPos first.
void GLTextArea::ClearSelection(bool bCollapseToCursor)
{
    SelectionAnchor = SelectionCaret = bCollapseToCursor ? CursorPos : -1;
}

void GLTextArea::MoveCursorTo(int NewCursor, bool ShiftMod)
{
    GLTextSelection::MoveCaret(CursorPos, SelectionAnchor, SelectionCaret, NewCursor, ShiftMod,
                               [this](int i) { return NormalizeUtf8Index(i); });
}

void GLTextArea::GetCursorLineColumn(int& Line, int& Column) const
{
    GetLineColFromIndex(CursorPos, Line, Column);
}

// ----
// [Public text and selection operations]
// ----

void GLTextArea::SetText(const std::string& NewText, bool bEmitSignal)
{
    Text = NewText;
    if (MaxLength < static_cast<int>(Text.size()))
        Text.resize(static_cast<size_t>(ValidUtf8PrefixLength(Text, MaxLength)));
    // The cursor keeps its raw index where the new text allows and is otherwise clamped. Cursor,
    // selection and line index are all brought in step with the new text before the signal goes
    // out.
    CursorPos = NormalizeUtf8Index(CursorPos);
    ClearSelection(true);
    RebuildLineStarts();
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

bool GLTextArea::HasTextSelection() const
{
    return HasSelection();
}

// Without a selection both outputs are the cursor, so a caller still gets a usable insertion
// point.
void GLTextArea::GetTextSelection(int& Start, int& End) const
{
    if (HasSelection()) {
        GetSelectionRange(Start, End);
        return;
    }
    Start = End = CursorPos;
}

void GLTextArea::SetTextSelection(int Anchor, int Caret)
{
    SelectionAnchor = NormalizeUtf8Index(Anchor);
    // The cursor goes with the caret end. Anchor may lie after it, which describes a selection
    // made backwards.
    SelectionCaret = CursorPos = NormalizeUtf8Index(Caret);
    PreferredColumn = -1;
    const int Px = ResolvedFontPx();
    EnsureCursorVisible(Px);
    SyncScrollBarFromView(Px);
}

void GLTextArea::ClearTextSelection()
{
    ClearSelection(true);
}

std::string GLTextArea::SelectedText() const
{
    if (!HasSelection())
        return std::string();
    int Start = 0, End = 0;
    GetSelectionRange(Start, End);
    // These are raw bytes: in Display mode too, the colour tokens inside the range are part of the
    // result.
    return Text.substr(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
}

void GLTextArea::ReplaceTextSelection(const std::string& Replacement, bool bEmitSignal)
{
    InsertTextAtCursor(Replacement, bEmitSignal);
    const int Px = ResolvedFontPx();
    EnsureCursorVisible(Px);
    SyncScrollBarFromView(Px);
}

// ----
// [Editing]
// ----

void GLTextArea::DeleteSelection(bool bEmitSignal)
{
    if (!HasSelection())
        return;
    int Start = 0, End = 0;
    GetSelectionRange(Start, End);
    if (Start >= End)
        return;
    // In Display mode, tokens inside the range must outlive the visible text around them, which a
    // plain erase of the range would not allow.
    if (UsesInlineColorDisplayMode(ColorMode)) {
        DeleteDisplayCharsInRawRange(Start, End, bEmitSignal);
        return;
    }
    Text.erase(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    // Stray bytes on both sides may have joined into one character.
    CursorPos = NormalizeUtf8Index(Start);
    ClearSelection(true);
    RebuildLineStarts();
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

// Tokens anywhere in the text are copied whole, so the colours inside the range survive;
// the ends are moved to character starts so no sequence is cut.
void GLTextArea::DeleteDisplayCharsInRawRange(int RawStart, int RawEnd, bool bEmitSignal)
{
    const int Size = static_cast<int>(Text.size());
    // Both ends move back to a character start, with different effects. In "a" followed by a
    // two-byte character, the range 2..3 removes that whole character, while 0..2 removes only the
    // "a".
    RawStart = NormalizeUtf8Index(std::clamp(RawStart, 0, Size));
    RawEnd = NormalizeUtf8Index(std::clamp(RawEnd, RawStart, Size));
    if (RawStart >= RawEnd)
        return;
    std::string Kept;
    Kept.reserve(Text.size());
    // The walk starts at 0 rather than RawStart so that a range beginning inside a token still
    // meets its "{" and keeps it whole. Deleting 0..7 from "a{red}bc" leaves "{red}c".
    for (int i = 0; i < Size;) {
        if (Text[static_cast<size_t>(i)] == '{') {
            const int Close = FindInlineColorTokenClose(Text, i, Size);
            if (Close >= 0 && MatchInlineColorToken(Text, i, Close + 1)) {
                Kept.append(Text, static_cast<size_t>(i), static_cast<size_t>(Close + 1 - i));
                i = Close + 1;
                continue;
            }
        }
        if (i < RawStart || i >= RawEnd)
            Kept.push_back(Text[static_cast<size_t>(i)]);
        ++i;
    }
    Text.swap(Kept);
    // Bytes before RawStart are all kept, so the index still marks the same place in the new text.
    CursorPos = NormalizeUtf8Index(std::min(RawStart, static_cast<int>(Text.size())));
    ClearSelection(true);
    RebuildLineStarts();
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

// The whole character at RawIndex, also when it is several bytes long.
void GLTextArea::DeleteDisplayCharAtRawIndex(int RawIndex, bool bEmitSignal)
{
    // Also turns away the -1 that PreviousDisplayCharRawIndex and NextDisplayCharRawIndex return
    // when there is no character. Tokens are not recognised here: an index inside one would remove
    // a single character of it.
    if (RawIndex < 0 || RawIndex >= static_cast<int>(Text.size()))
        return;
    const int Start = NormalizeUtf8Index(RawIndex);
    const int End = NextUtf8Index(Start);
    Text.erase(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    CursorPos = NormalizeUtf8Index(std::min(Start, static_cast<int>(Text.size())));
    ClearSelection(true);
    RebuildLineStarts();
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

void GLTextArea::InsertTextAtCursor(const std::string& s, bool bEmitSignal)
{
    // Tested before the selection is touched: a read-only area or an empty string leaves text and
    // selection as they were.
    if (bReadOnly || s.empty())
        return;
    if (HasSelection())
        DeleteSelection(false);
    const bool bDisplay = UsesInlineColorDisplayMode(ColorMode);
    int Line = 0, Col = 0;
    // The position is taken after the selection is gone and before the insertion, as a visible
    // line and column to which the inserted text is added below.
    if (bDisplay)
        GetLineColFromIndex(CursorPos, Line, Col);
    // Measured after the selection is deleted, so its bytes are available to the replacement.
    const int Room = MaxLength - static_cast<int>(Text.size());
    if (Room <= 0)
        return;
    const size_t PieceSize = static_cast<int>(s.size()) > Room ? static_cast<size_t>(ValidUtf8PrefixLength(s, Room))
                                                               : s.size();
    // Not even one character fits: nothing changed, nothing to announce.
    if (PieceSize == 0)
        return;
    CursorPos = NormalizeUtf8Index(CursorPos);
    Text.insert(static_cast<size_t>(CursorPos), s, 0, PieceSize);
    // Must come before IndexFromLineCol, which finds the caret through the line index.
    RebuildLineStarts();
    if (bDisplay) {
        // The caret goes after the inserted visible text, on the line its last break starts.
        std::string Visible;
        BuildDisplayProjectionForRange(s.substr(0, PieceSize), 0, static_cast<int>(PieceSize), &Visible, nullptr);
        const size_t LastBreak = Visible.rfind('\n');
        if (LastBreak == std::string::npos) {
            Col += static_cast<int>(Visible.size());
        } else {
            Line += static_cast<int>(std::count(Visible.begin(), Visible.end(), '\n'));
            Col = static_cast<int>(Visible.size() - LastBreak - 1);
        }
        // Mapping back from the column puts the caret behind an inserted token. "{red}" typed
        // between "a" and "b" leaves the column at 1, which is raw index 6, so the next character
        // takes the new colour.
        CursorPos = NormalizeUtf8Index(IndexFromLineCol(Line, Col));
    } else {
        // The inserted bytes may complete a character together with those after them; the caret
        // then goes to its start instead of staying inside it.
        CursorPos = NormalizeUtf8Index(CursorPos + static_cast<int>(PieceSize));
    }
    ClearSelection(true);
    if (bEmitSignal)
        SignalTextChanged.emit(Text);
}

// Turns "\r\n" and a lone "\r" into "\n" and drops the other control bytes below 0x20 except tab:
// "a\r\nb\rc" becomes "a\nb\nc". Comparing as unsigned keeps the bytes of multi-byte characters,
// which would be negative where char is signed.
std::string GLTextArea::SanitizeClipboardText(const std::string& raw) const
{
    std::string Out;
    Out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto Byte = static_cast<unsigned char>(raw[i]);
        if (Byte == '\r') {
            Out.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (Byte == '\t' || Byte == '\n' || Byte >= 0x20) {
            Out.push_back(raw[i]);
        }
    }
    return Out;
}

void GLTextArea::AfterTyping()
{
    const int Px = ResolvedFontPx();
    EnsureCursorVisible(Px);
    SyncScrollBarFromView(Px);
    // Showing the caret and restarting its timer together keeps it from blinking off right after a
    // keystroke.
    bCaretVisible = true;
    LastBlinkToggleMs = sdl_compat::SDL_GetTicks();
}

bool GLTextArea::HandleTextInputChar(char c)
{
    if (!AcceptsTyping())
        return false;
    const auto Byte = static_cast<unsigned char>(c);
    // True means the input was consumed, even if nothing was inserted: read-only areas, line
    // breaks and other controls end here, and tab goes through.
    if (bReadOnly || Byte == '\r' || Byte == '\n' || (Byte < 0x20 && Byte != '\t'))
        return true;
    // A multi-byte character arrives here as separate bytes. Each is inserted behind the one
    // before, and they measure as single units until the sequence is complete.
    InsertTextAtCursor(std::string(1, c), true);
    AfterTyping();
    return true;
}

bool GLTextArea::HandleTextInput(const char* Input)
{
    if (!AcceptsTyping())
        return false;
    if (bReadOnly)
        return true;
    // A null Input counts as empty text. Unlike HandleTextInputChar, this path lets line breaks
    // in, as "\n".
    const std::string Clean = SanitizeClipboardText(Input ? std::string(Input) : std::string());
    if (!Clean.empty()) {
        InsertTextAtCursor(Clean, true);
        AfterTyping();
    }
    return true;
}
