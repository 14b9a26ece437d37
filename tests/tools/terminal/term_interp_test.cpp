// The control-sequence interpreter: charsets, SGR and colour reduction, scroll region,
// status replies, erase, alternate screen, OSC 52, REP, parameter clamping, UTF-8 assembly
// and the buffers' bounds.
#include <gtest/gtest.h>

#include <string>

#include "term_fixture.h"
#include "tools/terminal_osc52.h"

namespace {

TEST(interp, SpecialGraphicsInG0AndG1)
{
    TermFixture T;
    T.Feed("\x1b(0lqqk\x1b(Blqqk");
    const uint32_t kBox[] = {0x250C, 0x2500, 0x2500, 0x2510};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(T.At(0, c).Codepoint, kBox[c]) << c;
    EXPECT_EQ(T.RowText(0).substr(4), "lqqk");

    T.Feed("\r\n\x1b)0\x0exq\x0fxq");
    EXPECT_EQ(T.At(1, 0).Codepoint, 0x2502u);
    EXPECT_EQ(T.At(1, 1).Codepoint, 0x2500u);
    EXPECT_EQ(T.RowText(1).substr(2), "xq");
    EXPECT_FALSE(T.View.G0SpecialGraphics);
    EXPECT_TRUE(T.View.G1SpecialGraphics);
}

TEST(interp, SgrColourReduction)
{
    const struct
    {
        const char* Sequence;
        int Fg, Bg;
        bool Bold;
    } kCases[] = {
        {"\x1b[38;5;196m", 1, 0, false},
        {"\x1b[38;5;208m", 3, 0, false},
        {"\x1b[38;5;244m", 8, 0, false},
        {"\x1b[38;5;231m", 15, 0, false},
        {"\x1b[38;5;9m", 9, 0, false},
        {"\x1b[38;2;0;0;0m", 0, 0, false},
        {"\x1b[38;2;255;0;0m", 1, 0, false},
        {"\x1b[48;2;300;300;300m", 10, 15, false}, // channels clamped to 255
        {"\x1b[48;5;21m", 10, 4, false},
        {"\x1b[38;5m", 10, 0, false},         // a lone 38;5: the 5 is an ignored SGR value
        {"\x1b[38;5;m", 0, 0, false},         // an empty index reads as 0
        {"\x1b[38;2;1;2m", 10, 0, true},      // too few: 38 alone, 2 ignored, 1 bold, 2 ignored
        {"\x1b[>4;1m", 10, 0, true},          // '>' skipped
        {"\x1b[1;31;44m", 1, 4, true},
        {"\x1b[1;31;44;0m", 10, 0, false},
        {"\x1b[93;104m", 11, 12, false},
        {"\x1b[31;39;41;49m", 10, 0, false},
        {"\x1b[1;22m", 10, 0, false},
        {"\x1b[m", 10, 0, false},
    };
    for (const auto& Case : kCases) {
        TermFixture T;
        T.Feed(Case.Sequence);
        EXPECT_EQ(T.View.CurrentFg, Case.Fg) << Case.Sequence + 1;
        EXPECT_EQ(T.View.CurrentBg, Case.Bg) << Case.Sequence + 1;
        EXPECT_EQ(T.View.CurrentBold, Case.Bold) << Case.Sequence + 1;
    }
    TermFixture T;
    T.Feed("\x1b[7mA\x1b[27mB");
    EXPECT_TRUE(T.At(0, 0).Reverse);
    EXPECT_FALSE(T.At(0, 1).Reverse);
}

TEST(interp, ScrollRegionCommand)
{
    const struct
    {
        const char* Sequence;
        bool Origin;
        int Top, Bottom, CursorRow;
    } kCases[] = {
        {"\x1b[5;10r", false, 4, 9, 0},
        {"\x1b[5;10r", true, 4, 9, 4},
        {"\x1b[10;5r", false, 0, 23, 0},
        {"\x1b[1;99r", false, 0, 23, 0},
        {"\x1b[5r", false, 4, 23, 0},
        {"\x1b[5;0r", false, 4, 23, 0},
        {"\x1b[r", false, 0, 23, 0},
        {"\x1b[1;1r", false, 0, 23, 0},
    };
    for (const auto& Case : kCases) {
        TermFixture T;
        T.View.MoveCursor(12, 7);
        if (Case.Origin)
            T.Feed("\x1b[?6h");
        T.Feed(Case.Sequence);
        EXPECT_EQ(T.View.ScrollTop, Case.Top) << Case.Sequence + 1;
        EXPECT_EQ(T.View.ScrollBottom, Case.Bottom) << Case.Sequence + 1;
        EXPECT_EQ(T.View.CursorRow, Case.CursorRow) << Case.Sequence + 1;
        EXPECT_EQ(T.View.CursorCol, 0) << Case.Sequence + 1;
    }
}

TEST(interp, StatusRepliesGoToTheReplyQueue)
{
    TermFixture T;
    T.View.MoveCursor(2, 5);
    T.Feed("\x1b[6n");
    EXPECT_EQ(T.View.TakeReplies(), "\x1b[3;6R");
    EXPECT_EQ(T.View.TakeReplies(), "");
    T.Feed("\x1b[?6n\x1b[c\x1b[>c\x1b[7n");
    EXPECT_EQ(T.View.TakeReplies(), "");
    T.Feed("\x1b[5n");
    EXPECT_EQ(T.View.TakeReplies(), "\x1b[0n");

    // Absolute also in origin mode.
    T.Feed("\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n");
    EXPECT_EQ(T.View.TakeReplies(), "\x1b[6;3R");

    // Bounded: a flood without a reader keeps at most 4 KiB of whole replies.
    T.Feed("\x1b[?6l\x1b[H");
    std::string Flood;
    for (int i = 0; i < 10000; ++i)
        Flood += "\x1b[6n";
    T.Feed(Flood);
    const std::string Replies = T.View.TakeReplies();
    EXPECT_LE(Replies.size(), GLTerminalView::kReplyQueueBytes);
    EXPECT_EQ(Replies.size() % 6, 0u);
    EXPECT_EQ(Replies.substr(0, 6), "\x1b[1;1R");
    EXPECT_EQ(Replies.size(), 4096u / 6u * 6u);
}

TEST(interp, EraseDisplayHomesAndMode3EmptiesTheMainScrollback)
{
    TermFixture T;
    T.NumberRows();
    T.Feed("\x1b[24;1H\n\n");
    ASSERT_EQ(T.View.Scrollback.size(), 2u);
    T.Feed("\x1b[5;5H\x1b[2J");
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(T.RowText(r), "") << r;
    EXPECT_EQ(T.View.CursorRow, 0);
    EXPECT_EQ(T.View.CursorCol, 0);
    EXPECT_EQ(T.View.Scrollback.size(), 2u);

    T.Feed("\x1b[?1049h\x1b[3J");
    EXPECT_EQ(T.View.Scrollback.size(), 2u) << "not on the alternate screen";
    T.Feed("\x1b[?1049l\x1b[3J");
    EXPECT_TRUE(T.View.Scrollback.empty());
}

TEST(interp, AlternateScreenRoundTripAndDoubleEntry)
{
    for (const char* Mode : {"1049", "1047", "47"}) {
        TermFixture T;
        T.NumberRows();
        T.Feed("\x1b[8;4H");
        const auto Main = T.View.Grid;
        T.Feed(std::string("\x1b[?") + Mode + "hfull screen program\x1b[?" + Mode + "h\x1b[10;10Hmore");
        EXPECT_TRUE(T.View.AlternateScreen);
        T.Feed(std::string("\x1b[?") + Mode + "l");
        EXPECT_FALSE(T.View.AlternateScreen);
        ASSERT_EQ(T.View.Grid.size(), Main.size());
        for (size_t i = 0; i < Main.size(); ++i)
            ASSERT_EQ(T.View.Grid[i].Codepoint, Main[i].Codepoint) << Mode << " cell " << i;
        EXPECT_EQ(T.View.CursorRow, 7) << Mode;
        EXPECT_EQ(T.View.CursorCol, 3) << Mode;
    }
}

std::string Osc52(const std::string& Payload, const char* Terminator)
{
    return "\x1b]52;c;" + Payload + Terminator;
}

TEST(interp, Osc52IsDroppedUnlessAllowed)
{
    TermFixture T;
    std::string Text;
    T.Feed(Osc52("aGk=", "\x07"));
    EXPECT_FALSE(T.View.TakeClipboardWrite(Text)) << "off by default";

    T.View.SetClipboardWriteAllowed(true);
    T.Feed(Osc52("aGk=", "\x07"));
    ASSERT_TRUE(T.View.TakeClipboardWrite(Text));
    EXPECT_EQ(Text, "hi");
    EXPECT_FALSE(T.View.TakeClipboardWrite(Text));

    T.Feed(Osc52("Zmlyc3Q=", "\x1b\\") + Osc52("c2Vjb25k", "\x1b\\"));
    ASSERT_TRUE(T.View.TakeClipboardWrite(Text));
    EXPECT_EQ(Text, "second") << "the newest write wins";

    const char* kRefused[] = {
        "\x1b]52;p;aGk=\x07",     // another selection
        "\x1b]52;c;?\x07",        // a query
        "\x1b]52;c;aG\nk=\x07",   // a line break inside
        "\x1b]52;c;aGk=a\x07",    // one dangling character
        "\x1b]52;c;aG=k\x07",     // data after padding
        "\x1b]52;;aGk=\x07",      // no selection
        "\x1b]0;title\x07",       // other OSC strings are consumed
    };
    for (const char* Sequence : kRefused) {
        T.Feed(Sequence);
        EXPECT_FALSE(T.View.TakeClipboardWrite(Text)) << Sequence + 2;
        EXPECT_EQ(T.View.State, GLTerminalView::ParserState::Normal);
    }
    EXPECT_EQ(T.RowText(0), "") << "nothing of an OSC string is printed";
    EXPECT_EQ(T.View.TakeReplies(), "");

    T.Feed(Osc52("aGk=", "\x07"));
    T.View.SetClipboardWriteAllowed(false);
    EXPECT_FALSE(T.View.TakeClipboardWrite(Text)) << "switching off drops a pending write";
}

TEST(interp, Osc52Decoder)
{
    const struct
    {
        std::string Osc;
        bool Accepted;
        std::string Text;
    } kCases[] = {
        {"52;c;aGk=", true, "hi"},
        {"52;c;aGk", true, "hi"},
        {"52;c;aA==", true, std::string("h")},
        {"52;c;AAEC/w==", true, std::string("\x00\x01\x02\xff", 4)},
        {"52;c;+/+/", true, "\xfb\xff\xbf"},
        {"52;c;", false, ""},
        {"52;c;a", false, ""},
        {"52;c;aGk=a", false, ""},
        {"52;c;aG k=", false, ""},
        {"52;s;aGk=", false, ""},
        {"52;c;?", false, ""},
        {"52;cc;aGk=", false, ""},
    };
    for (const auto& Case : kCases) {
        std::string Text = "stale";
        EXPECT_EQ(GLTerminalOsc52::DecodeClipboardWrite(Case.Osc, Text), Case.Accepted) << Case.Osc;
        EXPECT_EQ(Text, Case.Text) << Case.Osc;
    }
    // Size limits: a payload of 1,398,104 bytes is read, one more refused; decoded texts stop
    // at 1 MiB.
    std::string Text;
    EXPECT_TRUE(GLTerminalOsc52::DecodeClipboardWrite("52;c;" + std::string(1398100, 'A') + "AA==", Text));
    EXPECT_EQ(Text.size(), 1048576u);
    EXPECT_FALSE(GLTerminalOsc52::DecodeClipboardWrite("52;c;" + std::string(1398100, 'A') + "AAA=", Text));
    EXPECT_TRUE(Text.empty());
    EXPECT_FALSE(GLTerminalOsc52::DecodeClipboardWrite("52;c;" + std::string(1398105, 'A'), Text));
    EXPECT_TRUE(Text.empty());
    EXPECT_EQ(GLTerminalOsc52::Base64Value('='), -1);
    EXPECT_EQ(GLTerminalOsc52::Base64Value('/'), 63);
}

TEST(interp, OscBufferIsBounded)
{
    TermFixture T;
    T.View.SetClipboardWriteAllowed(true);
    T.Feed("\x1b]52;c;");
    std::string Big(3 * 1024 * 1024, 'A');
    T.Feed(Big);
    EXPECT_EQ(T.View.OscBuffer.size(), GLTerminalView::kOscBufferBytes);
    T.Feed("\x1b" "x");
    EXPECT_EQ(T.View.OscBuffer.size(), GLTerminalView::kOscBufferBytes);
    T.Feed("\x07");
    std::string Text;
    EXPECT_FALSE(T.View.TakeClipboardWrite(Text)) << "a payload over the limit is refused";
    EXPECT_EQ(T.View.State, GLTerminalView::ParserState::Normal);
    T.Feed("ok");
    EXPECT_EQ(T.RowText(0), "ok");
}

TEST(interp, CsiBufferIsBounded)
{
    TermFixture T;
    T.Feed("\x1b[" + std::string(200, '1'));
    EXPECT_EQ(T.View.CsiBuffer.size(), GLTerminalView::kCsiBufferBytes);
    T.Feed("Cx");
    EXPECT_EQ(T.View.CursorCol, 80 - 1) << "the clamped count moved to the edge, then x wrapped pending";
    EXPECT_EQ(T.At(0, 79).Codepoint, static_cast<uint32_t>('x'));
    // Control bytes inside CSI are appended, not acted on.
    TermFixture U;
    U.Feed("\x1b[2\n;5H");
    EXPECT_EQ(U.View.CursorRow, 1);
    EXPECT_EQ(U.View.CursorCol, 4);
}

TEST(interp, RepeatsTheLastPrintedCharacter)
{
    TermFixture T;
    T.Feed("\x1b[5b");
    EXPECT_EQ(T.RowText(0), "") << "nothing before the first print";
    T.Feed("a\x1b[3b");
    EXPECT_EQ(T.RowText(0), "aaaa");
    T.Feed("\x1b(0q\x1b(B\x1b[b");
    EXPECT_EQ(T.At(0, 5).Codepoint, 0x2500u) << "as stored, after translation";
    T.Feed("\x1b[0b");
    EXPECT_EQ(T.At(0, 6).Codepoint, 0x2500u) << "0 counts as 1";
    T.Feed("\xe4\xb8\x80\x1b[2b");
    EXPECT_EQ(T.At(0, 9).Codepoint, 0x4E00u);
    EXPECT_EQ(T.At(0, 11).Codepoint, 0x4E00u);
    EXPECT_EQ(T.View.CursorCol, 13);
    T.Feed("\x1b" "c\x1b[4b");
    EXPECT_EQ(T.RowText(0), "") << "nothing after a reset";
    EXPECT_EQ(T.View.CursorCol, 0);
}

TEST(interp, HugeParametersAreClamped)
{
    const char* kHuge[] = {"2147483647", "4294967296", "99999999999999999999999", "65536"};
    const struct
    {
        const char* Final;
        int Row, Col;
    } kMoves[] = {
        {"A", 0, 40}, {"B", 23, 40}, {"C", 12, 79}, {"D", 12, 0}, {"E", 23, 0},
        {"F", 0, 0},  {"G", 12, 79}, {"d", 23, 40},
    };
    for (const char* Huge : kHuge) {
        for (const auto& Move : kMoves) {
            TermFixture T;
            T.View.MoveCursor(12, 40);
            T.Feed(std::string("\x1b[") + Huge + Move.Final);
            EXPECT_EQ(T.View.CursorRow, Move.Row) << Huge << Move.Final;
            EXPECT_EQ(T.View.CursorCol, Move.Col) << Huge << Move.Final;
        }
        TermFixture T;
        T.Feed(std::string("\x1b[") + Huge + ";" + Huge + "H");
        EXPECT_EQ(T.View.CursorRow, 23) << Huge;
        EXPECT_EQ(T.View.CursorCol, 79) << Huge;
        T.Feed(std::string("\x1b[5;10r\x1b[?6h\x1b[") + Huge + "H");
        EXPECT_EQ(T.View.CursorRow, 9) << "origin mode keeps the cursor in the region";
        T.Feed(std::string("\x1b[-") + Huge + "H");
        EXPECT_EQ(T.View.CursorRow, 4) << "negative values count as 0";
    }

    // The editing finals with the largest count.
    const struct
    {
        const char* Final;
        int BlankFromRow; // rows from here on are blank
        int KeptRow;      // a row that still shows its number, -1 when none
        size_t Scrollback;
    } kEdits[] = {{"L", 5, 4, 0}, {"M", 5, 4, 0}, {"S", 0, -1, 24}, {"T", 0, -1, 0}};
    for (const auto& Edit : kEdits) {
        TermFixture T;
        T.NumberRows();
        T.View.MoveCursor(5, 0);
        T.Feed(std::string("\x1b[2147483647") + Edit.Final);
        for (int r = Edit.BlankFromRow; r < 24; ++r)
            EXPECT_EQ(T.RowText(r), "") << Edit.Final << " row " << r;
        if (Edit.KeptRow >= 0) {
            EXPECT_EQ(T.RowText(Edit.KeptRow), "r" + std::to_string(Edit.KeptRow)) << Edit.Final;
        }
        EXPECT_EQ(T.View.Scrollback.size(), Edit.Scrollback) << Edit.Final;
    }
    for (const char* Final : {"@", "P", "X"}) {
        TermFixture T;
        T.Feed("abcdef\x1b[1;3H\x1b[2147483647");
        T.Feed(Final);
        EXPECT_EQ(T.RowText(0), "ab") << Final;
        EXPECT_EQ(T.View.CursorCol, 2) << Final;
    }

    // REP with the largest count prints 65535 more characters, no more.
    TermFixture T;
    T.Feed("x\x1b[2147483647b");
    EXPECT_EQ(T.View.CursorRow, 23);
    EXPECT_EQ(T.View.CursorCol, 65536 % 80);
    EXPECT_EQ(T.View.Scrollback.size(), 65535u / 80u - 23u);
}

TEST(interp, ParameterParsing)
{
    const struct
    {
        const char* Buffer;
        std::vector<int> Params;
    } kCases[] = {
        {"", {7}},
        {"1;2", {1, 2}},
        {";5", {7, 5}},
        {"38:2:1:2:3", {38, 2, 1, 2, 3}},
        {"?1049", {1049}},
        {" +4;-3", {4, 0}},
        {"12ab;x", {12, 0}},
        {"=5", {0}},
        {"99999999999", {65535}},
    };
    for (const auto& Case : kCases) {
        GLTerminalView View(1);
        View.CsiBuffer = Case.Buffer;
        EXPECT_EQ(View.ParseCsiParams(7), Case.Params) << Case.Buffer;
    }
    EXPECT_TRUE(HasPrivateMode("?1049", 1049));
    EXPECT_TRUE(HasPrivateMode("?1;1049", 1049));
    EXPECT_TRUE(HasPrivateMode("?1000;1006", 1000));
    EXPECT_FALSE(HasPrivateMode("1049", 1049));
    EXPECT_FALSE(HasPrivateMode("?10490", 1049));
    EXPECT_FALSE(HasPrivateMode("?1 ;1049", 1049)) << "a stray byte closes the private section";
    EXPECT_TRUE(HasPrivateMode("?1 ;?1049", 1049));
    EXPECT_FALSE(HasPrivateMode("?99999999999999999999", 1049));
}

TEST(interp, Modes)
{
    TermFixture T;
    T.Feed("\x1b[?1h\x1b[?2004h\x1b[?1000;1006h\x1b[?25l\x1b[4h");
    EXPECT_TRUE(T.View.ApplicationCursorKeys);
    EXPECT_TRUE(T.View.BracketedPaste);
    EXPECT_TRUE(T.View.MouseBasicTracking);
    EXPECT_TRUE(T.View.MouseSgrMode);
    EXPECT_TRUE(T.View.MouseTracking);
    EXPECT_FALSE(T.View.CursorVisible);
    EXPECT_TRUE(T.View.InsertMode);
    T.Feed("ab\x1b[Hc");
    EXPECT_EQ(T.RowText(0), "cab") << "insert mode shifts the line";
    T.Feed("\x1b[?1000l\x1b[?1002h");
    EXPECT_TRUE(T.View.MouseTracking);
    EXPECT_TRUE(T.View.MouseButtonMotion);
    T.Feed("\x1b[?1002l");
    EXPECT_FALSE(T.View.MouseTracking);
    T.Feed("\x1b[?7l\x1b[?5h\x1b[?12h\x1b[1h");
    EXPECT_FALSE(T.View.MouseTracking) << "other modes are ignored";

    // ESC c resets attributes and modes but keeps the region, the scrollback and the grab.
    T.View.KeyboardGrab = true;
    T.Feed("\x1b[5;10r\x1b[1;7;31;44m\x1b(0\x0e\x1b" "c");
    EXPECT_EQ(T.View.CurrentFg, 10);
    EXPECT_EQ(T.View.CurrentBg, 0);
    EXPECT_FALSE(T.View.CurrentBold);
    EXPECT_FALSE(T.View.CurrentReverse);
    EXPECT_FALSE(T.View.InsertMode);
    EXPECT_TRUE(T.View.CursorVisible);
    EXPECT_FALSE(T.View.ApplicationCursorKeys);
    EXPECT_FALSE(T.View.BracketedPaste);
    EXPECT_FALSE(T.View.MouseSgrMode);
    EXPECT_FALSE(T.View.UseG1Charset);
    EXPECT_FALSE(T.View.G0SpecialGraphics);
    EXPECT_EQ(T.View.ScrollTop, 4);
    EXPECT_EQ(T.View.ScrollBottom, 9);
    EXPECT_TRUE(T.View.KeyboardGrab);
    EXPECT_EQ(T.At(0, 0).Bg, 4) << "blanked in the attributes in force when ESC c arrived";
}

TEST(interp, Utf8Assembly)
{
    TermFixture T;
    // A character split by an escape sequence still completes; a broken one is dropped and
    // the breaking byte judged alone.
    T.Feed("\xe4\xb8\x1b[1m\x80");
    EXPECT_EQ(T.At(0, 0).Codepoint, 0x4E00u);
    EXPECT_TRUE(T.At(0, 0).Bold);
    T.Feed("\xe4Z\xc3\xc3\xa9\xc3\xa9\xff\xc0\x80\x7f");
    EXPECT_EQ(T.At(0, 2).Codepoint, static_cast<uint32_t>('Z'));
    EXPECT_EQ(T.At(0, 3).Codepoint, 0xE9u);
    EXPECT_EQ(T.At(0, 4).Codepoint, 0x7Fu) << "DEL is printed";
    EXPECT_EQ(T.View.CursorCol, 5);
    T.Feed("\xf0\x9f\x98\x80");
    EXPECT_EQ(T.At(0, 5).Codepoint, 0x1F600u);
    T.Feed("\x0b\x0c\x18\x1a\x07");
    EXPECT_EQ(T.View.CursorRow, 0) << "VT, FF, CAN, SUB and BEL are dropped";
    EXPECT_EQ(T.View.CursorCol, 7);
}

TEST(interp, EscapeFinals)
{
    TermFixture T;
    T.NumberRows();
    T.Feed("\x1b[6;8H\x1b" "7\x1b[H\x1b" "8");
    EXPECT_EQ(T.View.CursorRow, 5);
    EXPECT_EQ(T.View.CursorCol, 7);
    T.Feed("\x1b" "E");
    EXPECT_EQ(T.View.CursorRow, 6);
    EXPECT_EQ(T.View.CursorCol, 0);
    T.Feed("\x1b[3;4H\x1b[s\x1b[20;20H\x1b[u");
    EXPECT_EQ(T.View.CursorRow, 2);
    EXPECT_EQ(T.View.CursorCol, 3);
    T.Feed("\x1b[H\x1b" "M");
    EXPECT_EQ(T.RowText(0), "");
    EXPECT_EQ(T.RowText(1), "r0");
    T.Feed("\x1b[24;1H\x1b" "D");
    EXPECT_EQ(T.View.Scrollback.size(), 1u);
    T.Feed("\x1b\x1b" "Q\x1b#8");
    EXPECT_EQ(T.RowText(23), "Q8") << "unknown ESC bytes (ESC itself included) are consumed";
}

} // namespace
