// SpringLobbyView: word-wrapped text with a line limit and an ellipsis, and the selection of
// drawn chat lines with its copy to the desktop clipboard.
//
// Text here is server text: any length, any bytes. Widths are byte counts times one cell, so
// the wrap measures lengths, never copies, and a 100,000-byte word costs a bisection per part.
// Cuts and selection offsets fall on UTF-8 character boundaries (GLUtf8 stepping, which also
// walks invalid bytes one at a time).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "services/desktop_clipboard.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glutf8.h"

namespace {

bool LobbyTextIsSpace(char c)
{
    // std::isspace is undefined for negative values other than EOF, and bytes of 0x80 and up are
    // negative where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A byte offset moved back to the start of the character holding it.
std::size_t LobbyTextBoundary(const std::string& Text, std::size_t Offset)
{
    if (Offset >= Text.size())
        return Text.size();
    return static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(Offset)));
}

// All of these are ASCII, so a match is a whole UTF-8 character and a cut right after it falls on
// a character boundary.
bool LobbyTextIsCutMark(char c)
{
    switch (c) {
    case '&': case '-': case '.': case '/': case ':': case '=': case '?': case '\\': case '_':
        return true;
    default:
        return false;
    }
}

} // namespace

// [SECTION] Wrapped text

std::vector<std::string> SpringLobbyView::WrapTextLines(const std::string& text, double maxWidth, int px,
                                                        int maxLines) const
{
    std::vector<std::string> Lines;
    if (text.empty() || maxWidth <= 0.0 || maxLines < 1)
        return Lines;
    const double Cell = MeasureTextAdvance("M", px);
    // A multi-byte character counts as several cells. With a cell of 8 and a maxWidth of 100, 12
    // bytes fit (96) and 13 do not (104).
    const auto Fits = [&](std::size_t Bytes) { return double(Bytes) * Cell <= maxWidth; };
    const std::size_t Limit = static_cast<std::size_t>(maxLines);
    const std::size_t N = text.size();

    std::string Current;
    bool bTruncated = false;
    std::size_t i = 0;
    while (true) {
        // The whitespace up to the next word; a line break in it ends a non-empty line.
        bool bBreak = false;
        // Only bBreak survives a run of whitespace: words are rejoined with one space, and several
        // line breaks in a row end just one line, so blank lines vanish.
        while (i < N && LobbyTextIsSpace(text[i])) {
            bBreak = bBreak || text[i] == '\n' || text[i] == '\r';
            ++i;
        }
        // Leaving before the limit test means that trailing whitespace or line breaks never cause
        // an ellipsis.
        if (i >= N)
            break;
        if (bBreak && !Current.empty()) {
            Lines.push_back(std::move(Current));
            // A moved-from string has unspecified content, so clear() is what makes Current empty
            // for the next line.
            Current.clear();
            if (Lines.size() >= Limit) {
                bTruncated = true;
                break;
            }
        }
        std::size_t WordEnd = i;
        while (WordEnd < N && !LobbyTextIsSpace(text[WordEnd]))
            ++WordEnd;
        const std::size_t WordBytes = WordEnd - i;

        const std::size_t Candidate = Current.empty() ? WordBytes : Current.size() + 1 + WordBytes;
        if (Fits(Candidate)) {
            if (!Current.empty())
                Current += ' ';
            Current.append(text, i, WordBytes);
            i = WordEnd;
            continue;
        }
        if (!Current.empty()) {
            Lines.push_back(std::move(Current));
            Current.clear();
            if (Lines.size() >= Limit) {
                bTruncated = true;
                break;
            }
        }
        // Cut the word into parts that fit; the remainder that fits carries on as the line.
        const std::string Word = text.substr(i, WordBytes);
        i = WordEnd;
        std::size_t From = 0;
        bool bStop = false;
        while (From < Word.size()) {
            const std::size_t Left = Word.size() - From;
            if (Fits(Left)) {
                Current.assign(Word, From, Left);
                break;
            }
            std::size_t Lo = 1, Hi = Left; // the longest leading part that fits, at least 1 byte
            while (Lo < Hi) {
                // Mid is rounded up; otherwise Hi = Lo + 1 would give Mid == Lo and the loop would
                // not end. The starting Lo of 1 is taken without a test.
                const std::size_t Mid = (Lo + Hi + 1) / 2;
                if (Fits(Mid))
                    Lo = Mid;
                else
                    Hi = Mid - 1;
            }
            std::size_t Part = LobbyTextBoundary(Word, From + Lo) - From;
            // Part is 0 when the first character has more bytes than fit. It is then taken whole,
            // wider than maxWidth, because a zero part would never advance From.
            if (Part == 0)
                Part = static_cast<std::size_t>(GLUtf8::NextCharIndex(Word, static_cast<int>(From))) - From;
            // Moves the cut back to just after the last mark, if that keeps more than half of a
            // part longer than 3 bytes. In a 10-byte part a mark at index 6 gives 7 (14 > 10) and
            // is used; one at index 4 gives 5 (10 > 10 is false), so all 10 bytes stay.
            for (std::size_t k = Part; k-- > 0;) {
                if (!LobbyTextIsCutMark(Word[From + k]))
                    continue;
                const std::size_t Shortened = k + 1;
                if (Shortened < Part && (Part > 3 ? Shortened * 2 > Part : Shortened > 1))
                    Part = Shortened;
                break;
            }
            Lines.push_back(Word.substr(From, Part));
            From += Part;
            if (Lines.size() >= Limit) {
                // The ellipsis depends on whether anything but whitespace is left, first in this
                // word, then in the text from i, which already points past the word.
                bool bMoreText = From < Word.size();
                for (std::size_t k = i; k < N && !bMoreText; ++k)
                    bMoreText = !LobbyTextIsSpace(text[k]);
                bTruncated = bMoreText;
                bStop = true;
                break;
            }
        }
        if (bStop)
            break;
    }
    if (!Current.empty()) {
        if (Lines.size() < Limit)
            Lines.push_back(std::move(Current));
        else
            bTruncated = true;
    }

    if (bTruncated && !Lines.empty()) {
        std::string& Last = Lines.back();
        if (Fits(Last.size() + 3)) {
            Last += "...";
        } else {
            // For "aaa bbb" with one line and room for 5 bytes, Last is "aaa" and Keep drops to 2,
            // giving "aa...". The boundary step may shorten it further. If not even the dots fit,
            // they stand alone and overrun maxWidth.
            std::size_t Keep = Last.size();
            while (Keep > 0 && !Fits(Keep + 3))
                --Keep;
            Keep = LobbyTextBoundary(Last, Keep);
            Last = Keep > 0 ? Last.substr(0, Keep) + "..." : std::string("...");
        }
    }
    return Lines;
}

// Lines go down by decreasing y. The result is the y for whatever follows below the text, or y
// itself when there are no lines.
double SpringLobbyView::DrawWrappedText(const std::string& text, double x, double y, double maxWidth, int px,
                                        const GLColor& c, int maxLines) const
{
    const std::vector<std::string> Lines = WrapTextLines(text, maxWidth, px, maxLines);
    const double LineH = WrappedTextLineHeight(px);
    for (std::size_t k = 0; k < Lines.size(); ++k)
        DrawText(Lines[k], x, y - LineH * double(k), px, c);
    return y - LineH * double(Lines.size());
}

// [SECTION] Chat selection

namespace {

// The selection in reading order: first line and offset, last line and offset.
struct LobbyChatSpan
{
    int FirstLine = -1, FirstChar = 0, LastLine = -1, LastChar = 0;
};

bool LobbyChatNormalised(const SpringLobbyView& View, LobbyChatSpan& Out)
{
    if (View.ChatSelectionAnchor < 0 || View.ChatSelectionCursor < 0)
        return false;
    const int A = View.ChatSelectionAnchor, C = View.ChatSelectionCursor;
    const int AC = std::max(View.ChatSelectionAnchorChar, 0), CC = std::max(View.ChatSelectionCursorChar, 0);
    if (A == C)
        Out = {A, std::min(AC, CC), A, std::max(AC, CC)};
    else if (A < C)
        Out = {A, AC, C, CC};
    else
        Out = {C, CC, A, AC};
    return true;
}

// The selected bytes [Begin, End) of one line; empty when the line is not selected.
void LobbyChatLineSpan(const LobbyChatSpan& Span, const SpringLobbyView::SelectableChatLine& Line, std::size_t& Begin,
                       std::size_t& End)
{
    Begin = End = 0;
    if (Line.Id < Span.FirstLine || Line.Id > Span.LastLine)
        return;
    const std::size_t Length = Line.Text.size();
    // Only the two end lines use the stored offsets; lines between them are taken whole. A
    // selected line can still give an empty range, after a click without a drag or when it has no
    // text.
    Begin = Line.Id == Span.FirstLine ? LobbyTextBoundary(Line.Text, static_cast<std::size_t>(Span.FirstChar)) : 0;
    End = Line.Id == Span.LastLine ? LobbyTextBoundary(Line.Text, static_cast<std::size_t>(Span.LastChar)) : Length;
    if (End < Begin)
        End = Begin;
}

} // namespace

bool SpringLobbyView::IsChatLineSelected(int Id) const
{
    LobbyChatSpan Span;
    return LobbyChatNormalised(*this, Span) && Id >= Span.FirstLine && Id <= Span.LastLine;
}

int SpringLobbyView::ChatLineAt(double x, double y) const
{
    // Searched from the back, so where two boxes overlap the later entry wins.
    for (auto Line = SelectableChatLines.rbegin(); Line != SelectableChatLines.rend(); ++Line)
        if (PointIn(x, y, Line->X1, Line->YTop, Line->X2, Line->YBottom))
            return Line->Id;
    return -1;
}

int SpringLobbyView::ChatCharAt(int Id, double x) const
{
    for (const SelectableChatLine& Line : SelectableChatLines) {
        if (Line.Id != Id)
            continue;
        // The size 13 must match DrawChatSelectionHighlight, or the band and the picked offset
        // drift apart. The lower bound prevents a division by zero.
        const double Cell = std::max(MeasureTextAdvance("M", 13), 0.0001);
        // Rounds to the nearest gap between cells: with a cell of 8, a distance of 21 gives 2.625
        // and so offset 3. The clamp below handles positions beside the text.
        const long Raw = std::lround((x - Line.TextX) / Cell);
        const std::size_t Offset =
            static_cast<std::size_t>(std::clamp<long>(Raw, 0, static_cast<long>(Line.Text.size())));
        // Inside a character: the nearer of its two boundaries.
        const std::size_t Start = LobbyTextBoundary(Line.Text, Offset);
        if (Start == Offset)
            return static_cast<int>(Offset);
        const std::size_t Next = static_cast<std::size_t>(GLUtf8::NextCharIndex(Line.Text, static_cast<int>(Start)));
        // For a three-byte character at bytes 3 to 5, offset 4 goes back to 3 and offset 5 on to
        // 6. Halfway into a two-byte character, the start wins.
        return static_cast<int>(Next - Offset < Offset - Start ? Next : Start);
    }
    return 0;
}

void SpringLobbyView::BeginChatSelection(int Id, int CharIndex)
{
    // A miss from ChatLineAt (-1) leaves the old selection and the menu state as they were.
    if (Id < 0)
        return;
    ChatContextLink.clear();
    ChatSelecting = true;
    ChatContextMenuOpen = false;
    ChatSelectionAnchor = ChatSelectionCursor = Id;
    ChatSelectionAnchorChar = ChatSelectionCursorChar = std::max(CharIndex, 0);
}

void SpringLobbyView::UpdateChatSelection(int Id, int CharIndex)
{
    if (Id < 0)
        return;
    // The anchor stays put; the cursor may pass it in either direction because LobbyChatNormalised
    // sorts the ends at every read.
    ChatSelectionCursor = Id;
    ChatSelectionCursorChar = std::max(CharIndex, 0);
}

void SpringLobbyView::ClearChatSelection()
{
    ChatContextLink.clear();
    ChatSelecting = false;
    ChatContextMenuOpen = false;
    ChatSelectionAnchor = ChatSelectionCursor = -1;
    ChatSelectionAnchorChar = ChatSelectionCursorChar = 0;
}

void SpringLobbyView::DrawChatSelectionHighlight(const SelectableChatLine& Line) const
{
    static const GLColor Band(0.15f, 0.26f, 0.34f, 0.62f);
    LobbyChatSpan Span;
    if (!LobbyChatNormalised(*this, Span))
        return;
    std::size_t Begin = 0, End = 0;
    LobbyChatLineSpan(Span, Line, Begin, End);
    if (End <= Begin)
        return;
    const double Cell = MeasureTextAdvance("M", 13);
    const double HX1 = std::max(Line.X1, Line.TextX + Cell * double(Begin));
    const double HX2 = std::min(Line.X2, Line.TextX + Cell * double(End));
    if (HX2 > HX1)
        DrawRect(HX1, Line.YTop, HX2, Line.YBottom, Band);
}

std::string SpringLobbyView::SelectedChatText() const
{
    std::string Text;
    LobbyChatSpan Span;
    if (!LobbyChatNormalised(*this, Span))
        return Text;
    std::vector<const SelectableChatLine*> InOrder;
    for (const SelectableChatLine& Line : SelectableChatLines)
        InOrder.push_back(&Line);
    // Copying needs id order, whatever order the lines were stored in; entries with equal ids keep
    // their stored order.
    std::stable_sort(InOrder.begin(), InOrder.end(),
                     [](const SelectableChatLine* A, const SelectableChatLine* B) { return A->Id < B->Id; });
    for (const SelectableChatLine* Line : InOrder) {
        std::size_t Begin = 0, End = 0;
        LobbyChatLineSpan(Span, *Line, Begin, End);
        // The id is tested again because an empty range does not mean unselected: an empty line
        // between "ab" and "cd" keeps its line break. Empty lines before the first text add
        // nothing.
        if (Line->Id < Span.FirstLine || Line->Id > Span.LastLine)
            continue;
        if (!Text.empty())
            Text += '\n';
        Text.append(Line->Text, Begin, End - Begin);
    }
    return Text;
}

bool SpringLobbyView::CopySelectedChatToClipboard()
{
    const std::string Text = SelectedChatText();
    // An empty selection must not overwrite what the clipboard holds.
    if (Text.empty())
        return false;
    DesktopClipboard::WriteText(Text);
    return true;
}

void SpringLobbyView::InvalidateChatViewport() const
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    const bool bRoom = Window && Window->ActiveTab == 4;
    double X1 = bRoom ? RoomChatX1 : MainChatX1, YTop = bRoom ? RoomChatYTop : MainChatYTop;
    double X2 = bRoom ? RoomChatX2 : MainChatX2, YBottom = bRoom ? RoomChatYBottom : MainChatYBottom;
    // A chat rectangle without positive width and height (y grows upwards, so the top is the
    // larger value) is replaced by the whole parent window.
    if (!(X2 > X1 && YTop > YBottom) && pParentGLWindow) {
        X1 = pParentGLWindow->X1, YTop = pParentGLWindow->Y1;
        X2 = pParentGLWindow->X2, YBottom = pParentGLWindow->Y2;
    }
    R->invalidateRectNDC(float(X1), float(YTop), float(X2), float(YBottom), RenderDamageReason::Input);
}
