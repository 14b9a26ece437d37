// The interpreter fed in pieces: however the shell's output is cut into reads (1 byte to
// 64 KiB, cut anywhere: inside a UTF-8 character, a CSI sequence or a run of text), the
// screen, the scrollback and the interpreter's state end up as after one feed of it all, and
// as after feeding it one byte at a time through ProcessByte.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "term_streams.h"
#include "tools/glterminalwindow.h"

namespace {

using ChunkCell = GLTerminalView::Cell;

// Everything the interpreter leaves behind, as one comparable record.
struct Outcome
{
    std::vector<ChunkCell> Grid;
    std::vector<std::vector<ChunkCell>> Scrollback;
    int CursorRow = 0, CursorCol = 0, ScrollTop = 0, ScrollBottom = 0;
    bool PendingAutoWrap = false, AlternateScreen = false, InsertMode = false, OriginMode = false;
    int Fg = 0, Bg = 0;
    bool Bold = false, Reverse = false, Underline = false;
    int State = 0;
    std::string CsiBuffer;
    std::string Replies;
};

Outcome Capture(GLTerminalView& View)
{
    Outcome Out;
    Out.Grid = View.Grid;
    Out.Scrollback.assign(View.Scrollback.begin(), View.Scrollback.end());
    Out.CursorRow = View.CursorRow;
    Out.CursorCol = View.CursorCol;
    Out.ScrollTop = View.ScrollTop;
    Out.ScrollBottom = View.ScrollBottom;
    Out.PendingAutoWrap = View.PendingAutoWrap;
    Out.AlternateScreen = View.AlternateScreen;
    Out.InsertMode = View.InsertMode;
    Out.OriginMode = View.OriginMode;
    Out.Fg = View.CurrentFg;
    Out.Bg = View.CurrentBg;
    Out.Bold = View.CurrentBold;
    Out.Reverse = View.CurrentReverse;
    Out.Underline = View.CurrentUnderline;
    Out.State = static_cast<int>(View.State);
    Out.CsiBuffer = View.CsiBuffer;
    Out.Replies = View.TakeReplies();
    return Out;
}

bool SameCell(const ChunkCell& A, const ChunkCell& B)
{
    return A.Codepoint == B.Codepoint && A.Fg == B.Fg && A.Bg == B.Bg && A.Bold == B.Bold && A.Reverse == B.Reverse &&
           A.Width == B.Width && A.Underline == B.Underline;
}

// The first difference between two lines of cells, or empty when they are the same.
std::string LineDifference(const std::vector<ChunkCell>& A, const std::vector<ChunkCell>& B, int Cols)
{
    if (A.size() != B.size())
        return "sizes " + std::to_string(A.size()) + " and " + std::to_string(B.size());
    for (size_t i = 0; i < A.size(); ++i)
        if (!SameCell(A[i], B[i]))
            return "row " + std::to_string(i / static_cast<size_t>(Cols)) + " column " +
                   std::to_string(i % static_cast<size_t>(Cols)) + ": code points " + std::to_string(A[i].Codepoint) +
                   " and " + std::to_string(B[i].Codepoint);
    return {};
}

void ExpectSame(const Outcome& Want, const Outcome& Got, const std::string& How)
{
    SCOPED_TRACE(How);
    EXPECT_EQ(LineDifference(Want.Grid, Got.Grid, 80), "") << "screen";
    ASSERT_EQ(Want.Scrollback.size(), Got.Scrollback.size()) << "scrollback lines";
    for (size_t Line = 0; Line < Want.Scrollback.size(); ++Line)
        ASSERT_EQ(LineDifference(Want.Scrollback[Line], Got.Scrollback[Line], 80), "") << "scrollback line " << Line;
    EXPECT_EQ(Want.CursorRow, Got.CursorRow);
    EXPECT_EQ(Want.CursorCol, Got.CursorCol);
    EXPECT_EQ(Want.ScrollTop, Got.ScrollTop);
    EXPECT_EQ(Want.ScrollBottom, Got.ScrollBottom);
    EXPECT_EQ(Want.PendingAutoWrap, Got.PendingAutoWrap);
    EXPECT_EQ(Want.AlternateScreen, Got.AlternateScreen);
    EXPECT_EQ(Want.InsertMode, Got.InsertMode);
    EXPECT_EQ(Want.OriginMode, Got.OriginMode);
    EXPECT_EQ(Want.Fg, Got.Fg);
    EXPECT_EQ(Want.Bg, Got.Bg);
    EXPECT_EQ(Want.Bold, Got.Bold);
    EXPECT_EQ(Want.Reverse, Got.Reverse);
    EXPECT_EQ(Want.Underline, Got.Underline);
    EXPECT_EQ(Want.State, Got.State);
    EXPECT_EQ(Want.CsiBuffer, Got.CsiBuffer);
    EXPECT_EQ(Want.Replies, Got.Replies);
}

// Random pieces of everything the screen model does, so that scrolling, line and character
// editing, both screens, wide characters, charsets and replies meet chunk boundaries.
std::string MixedStream()
{
    const std::vector<std::string> kPieces = {
        "plain text that runs on past the end of the line and wraps to the next one ",
        "\r\n", "\n", "\r", "\t", "\b", "\x1b[5;20r", "\x1b[r", "\x1b[3;1H", "\x1b[24;80H", "\x1b[L",
        "\x1b[3M", "\x1b[2S", "\x1b[T", "\x1b[2L", "\x1b[3T", "\x1bM", "\x1b" "D", "\x1b" "E", "\x1b[?1049h", "\x1b[?1049l",
        "\x1b[J", "\x1b[1J", "\x1b[2J", "\x1b[K", "\x1b[1K", "\x1b(0lqqkxmj\x1b(B", "\x1b)0\x0eqqq\x0f",
        "\x1b[4hinserted\x1b[4l", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80", "e\xcc\x81",
        // Text over the left and over the right half of a wide character.
        "\x1b[1G\xe4\xb8\xadx\x1b[1Gy\x1b[5G", "\x1b[1G\xe4\xb8\xad\x1b[2Gz\x1b[5G",
        "\x1b[3@", "\x1b[2P", "\x1b[5X", "\x1b[38;5;100;48;2;10;200;30m", "\x1b[1;4;7m", "\x1b[0m",
        "\x1b[?6h", "\x1b[?6l", "\x1b[10b", "\x1b[6n", "\x1b[5n", "\x1b" "7", "\x1b" "8", "\x1b[s",
        "\x1b[u", "\x1b]0;title\x07", "\x1b]52;c;aGk=\x1b\\", "\x1b[12;40f", "\x1b[A", "\x1b[5B",
        "\x1b[C", "\x1b[20D", "\x1b[G", "\x1b[3d",
        // Longer than the CSI buffer holds: the 7 at its end is dropped.
        "\x1b[0;2;3;5;6;8;9;21;23;24;25;26;28;29;50;51;52;53;54;55;56;57;58;59;7m",
        "\xc3", "\x80", "\x1b[?25l\x1b[?25h", "\x1b" "c", "\x1b[3J", "\x7f",
    };
    std::mt19937 Random(143u);
    std::uniform_int_distribution<size_t> Pick(0, kPieces.size() - 1);
    std::string Out;
    while (Out.size() < 400000)
        Out += kPieces[Pick(Random)];
    return Out;
}

// Chunk sizes from 1 byte to 64 KiB, spread evenly over their logarithm so that small cuts
// (inside sequences) are as common as large ones.
std::vector<size_t> RandomCuts(size_t Total, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<double> Exponent(0.0, 16.0);
    std::vector<size_t> Sizes;
    for (size_t Fed = 0; Fed < Total;) {
        const size_t Size = std::min(Total - Fed, static_cast<size_t>(std::exp2(Exponent(Random))));
        Sizes.push_back(std::max<size_t>(Size, 1));
        Fed += Sizes.back();
    }
    return Sizes;
}

TEST(chunks, AnyCuttingGivesTheSameScreenAndScrollback)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
    } kStreams[] = {
        {"seq", term_streams::Seq()},
        {"dense", term_streams::Dense()},
        {"region", term_streams::Region()},
        {"cjk", term_streams::Cjk()},
        {"mixed", MixedStream()},
    };
    for (const auto& Stream : kStreams) {
        SCOPED_TRACE(Stream.Name);
        GLTerminalView Whole(1);
        Whole.ResizeGrid(24, 80);
        Whole.SetClipboardWriteAllowed(true);
        Whole.ProcessBytes(Stream.Bytes.data(), Stream.Bytes.size());
        const Outcome Want = Capture(Whole);
        ASSERT_FALSE(Want.Grid.empty());

        for (const unsigned Seed : {1u, 2u, 3u}) {
            GLTerminalView Cut(1);
            Cut.ResizeGrid(24, 80);
            Cut.SetClipboardWriteAllowed(true);
            size_t At = 0;
            for (const size_t Size : RandomCuts(Stream.Bytes.size(), Seed)) {
                Cut.ProcessBytes(Stream.Bytes.data() + At, Size);
                At += Size;
            }
            ExpectSame(Want, Capture(Cut), "random cuts, seed " + std::to_string(Seed));
        }

        // One byte at a time through ProcessByte, which scrolls and prints cell by cell.
        GLTerminalView Bytewise(1);
        Bytewise.ResizeGrid(24, 80);
        Bytewise.SetClipboardWriteAllowed(true);
        for (const char Byte : Stream.Bytes)
            Bytewise.ProcessByte(static_cast<unsigned char>(Byte));
        ExpectSame(Want, Capture(Bytewise), "byte by byte");
    }
}

} // namespace
