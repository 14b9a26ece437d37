// Bytes from SetText and from the clipboard driven through the text grid's logic: the input
// gives the columns, the rows, a text and a script of cursor moves, edits, inserted (pasted)
// bytes, pointer positions, geometry changes without a re-wrap, scrolling and Clear. After
// every step the wrap result is shaped by WrappedRowCount, every index lies within the text,
// ScrollRow lies within its range, and every lookup returns a value inside the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/widgets/textgrid/textgrid_access.h"

namespace {

using A = GLTextAccess;

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// bWrapped: the last step wrapped with the current column count (SetText). Other steps may
// follow a column change that did not re-wrap, so only the shape by rows is checked then.
void Check(const GLText& T, bool bWrapped)
{
    const size_t Size = T.Text.size();
    const int W = T.WrappedRowCount;
    Require(W >= 0);
    Require(T.RowStart.size() == size_t(W) && T.RowEnd.size() == size_t(W));
    Require(T.GridChars.size() == T.GridTextIndex.size());
    if (W == 0)
        Require(T.GridChars.empty());
    else
        Require(!T.GridChars.empty() && T.GridChars.size() % size_t(W) == 0);
    if (bWrapped)
        Require(W >= 1 && T.GridChars.size() == size_t(W) * size_t(T.NumCols));
    for (int r = 0; r < W; ++r) {
        Require(T.RowStart[r] <= T.RowEnd[r] && T.RowEnd[r] <= Size);
        if (r + 1 < W)
            Require(T.RowEnd[r] <= T.RowStart[r + 1]);
    }
    for (size_t i = 0; i < T.GridTextIndex.size(); ++i) {
        const int t = T.GridTextIndex[i];
        Require(t >= -1 && (t < 0 || size_t(t) < Size));
        if (t >= 0)
            Require(T.GridChars[i] == T.Text[size_t(t)] && T.Text[size_t(t)] != '\n' && T.Text[size_t(t)] != '\r');
    }
    Require(T.CursorIndex <= Size);
    Require(T.ScrollRow >= 0 && T.ScrollRow <= A::MaxScrollRow(T));
    Require(T.NumCols >= 1 && T.NumRows >= 1);

    int Row = -1, Col = -1;
    A::Cell(T, Row, Col);
    Require(Row >= 0 && Row <= std::max(W - 1, 0) && Col >= 0 && Col <= T.NumCols);
    for (const int r : {-1, 0, Row, W - 1, W, W + 3})
        for (const int c : {-2, 0, Col, T.NumCols - 1, T.NumCols, T.NumCols + 5}) {
            Require(A::FromCell(T, r, c, true) <= Size);
            Require(A::FromCell(T, r, c, false) <= Size);
        }
    Require(A::LineEnd(T, Row) <= Size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 3)
        return 0;
    std::size_t Pos = 3;
    const auto Byte = [&]() -> std::uint8_t { return Pos < Size ? Data[Pos++] : 0; };
    const auto Take = [&](std::size_t N) {
        N = std::min(N, Size - Pos);
        std::string S(reinterpret_cast<const char*>(Data + Pos), N);
        Pos += N;
        return S;
    };
    // Zero and negative counts too: the setters make them 1.
    const int Cols = int(Data[0] % 40) - 2;
    const int Rows = int(Data[1] % 20) - 2;
    GLText T;
    T.SetFromLX1LX2_NumCols(-1.0, 1.0, Cols);
    T.SetFromLY1LY2_NumRows(1.0, -1.0, Rows);
    T.SetText(Take(Data[2]));
    Check(T, true);

    while (Pos < Size) {
        const std::uint8_t Op = Byte();
        const bool Shift = (Op & 0x80) != 0;
        bool bWrapped = false;
        switch (Op % 20) {
        case 0: A::Left(T, Shift); break;
        case 1: A::Right(T, Shift); break;
        case 2: A::Up(T, Shift); break;
        case 3: A::Down(T, Shift); break;
        case 4: A::Home(T, Shift); break;
        case 5: A::End(T, Shift); break;
        case 6: A::Backspace(T); break;
        case 7: A::DeleteForward(T); break;
        case 8: A::Insert(T, Take((Op >> 5) * 3)); break;
        case 9: {
            // Pointers inside, outside and on the edges of the widget.
            const double X = (Byte() - 128) / 64.0, Y = (Byte() - 128) / 64.0;
            const size_t Index = A::Pointer(T, X, Y);
            Require(Index <= T.Text.size());
            A::SetCursor(T, Index, Shift);
            break;
        }
        case 10: {
            const int N = int(Byte()) - 8;
            const double Width = (Byte() - 64) / 256.0;
            switch (Op >> 5) {
            case 0: T.SetFromLX1LX2_NumCols(-1.0, 1.0, N); break;
            case 1: T.SetFromLX1LX2_CellWidth(-1.0, 1.0, Width); break;
            case 2: T.SetFromLX1_NumCols_CellWidth(-1.0, N, Width); break;
            default: T.SetFromLX2_NumCols_CellWidth(1.0, N, Width); break;
            }
            break;
        }
        case 11: {
            const int N = int(Byte()) - 8;
            const double Height = (Byte() - 64) / 256.0;
            switch (Op >> 5) {
            case 0: T.SetFromLY1LY2_NumRows(1.0, -1.0, N); break;
            case 1: T.SetFromLY1LY2_CellHeight(1.0, -1.0, Height); break;
            case 2: T.SetFromLY1_NumRows_CellHeight(1.0, N, Height); break;
            default: T.SetFromLY2_NumRows_CellHeight(-1.0, N, Height); break;
            }
            // Fewer rows can leave ScrollRow above its new limit until the next sync.
            A::Sync(T);
            break;
        }
        case 12:
            T.SetText(T.Text);
            bWrapped = true;
            break;
        case 13: T.Clear(); break;
        case 14:
            T.ScrollRow = int(Byte()) - 128;
            A::Sync(T);
            break;
        case 15:
            T.SetText(Take(Op >> 3));
            bWrapped = true;
            break;
        case 16:
            A::SetCursor(T, 0, false);
            A::SetCursor(T, T.Text.size(), true);
            break;
        case 17: A::DeleteSelection(T); break;
        case 18: A::SetCursor(T, size_t(Byte()) * 3, Shift); break;
        default: A::EnsureVisible(T); break;
        }
        Check(T, bWrapped);
    }
    return 0;
}
