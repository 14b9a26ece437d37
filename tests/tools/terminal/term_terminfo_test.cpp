// What programs send under TERM=xterm-256color, read from the terminfo with tput at run time,
// against the screen the interpreter leaves. Each capability is marked supported (its check
// runs) or refused (consumed: screen, cursor, attributes and replies stay as they were).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "term_fixture.h"

namespace {

// Runs tput through the shell, so the words of Args are split there: "cup 5 10" becomes the
// capability name and its two parameters. Returns the raw bytes it printed, or an empty string
// when the pipe cannot be opened or nothing is printed; the loop over the table turns an empty
// result into a failure.
std::string Tput(const std::string& Args)
{
    const std::string Command = "tput -T xterm-256color " + Args;
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        return std::string();
    std::string Out;
    char Buffer[256];
    // Appending by count keeps any zero byte, and output longer than the buffer is gathered over
    // several turns.
    size_t Got = 0;
    while ((Got = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
        Out.append(Buffer, Got);
    pclose(Pipe);
    return Out;
}

struct Capability
{
    const char* Args;
    // Chooses the branch in the loop below. A supported entry must have a Check, since calling an
    // empty std::function throws; refused entries pass nullptr.
    bool Supported;
    // Zero-based, as the view counts: the u7 entry starts at row 4, column 9 and expects the
    // one-based reply 5;10.
    int Row = 0, Col = 0; // cursor before the sequence
    // Called after the entry's own sequence was fed, on a fixture no other entry shares, so it may
    // feed more and change modes freely.
    std::function<void(TermFixture&)> Check;
};

// Both values are zero-based. A failure is reported at these lines whichever entry called, so the
// SCOPED_TRACE in the loop is what names the capability.
void Cursor(TermFixture& T, int Row, int Col)
{
    EXPECT_EQ(T.View.CursorRow, Row);
    EXPECT_EQ(T.View.CursorCol, Col);
}

TEST(interp, TerminfoTable)
{
    // Parameters in Args are terminfo's, which count from zero for cup, hpa, vpa and csr; the
    // terminfo string adds the one that the wire format wants. "cup 5 10" therefore sends
    // ESC[6;11H and has to land on row 5, column 10. Colours are checked as the view stores them:
    // 196 is expected as 1, while 9 stays 9.
    const Capability kCapabilities[] = {
        {"cup 5 10", true, 0, 0, [](TermFixture& T) { Cursor(T, 5, 10); }},
        {"home", true, 7, 7, [](TermFixture& T) { Cursor(T, 0, 0); }},
        {"cuu 2", true, 5, 5, [](TermFixture& T) { Cursor(T, 3, 5); }},
        {"cud 2", true, 5, 5, [](TermFixture& T) { Cursor(T, 7, 5); }},
        {"cuf 3", true, 5, 5, [](TermFixture& T) { Cursor(T, 5, 8); }},
        {"cub 3", true, 5, 5, [](TermFixture& T) { Cursor(T, 5, 2); }},
        {"cub1", true, 5, 5, [](TermFixture& T) { Cursor(T, 5, 4); }},
        {"cuf1", true, 5, 5, [](TermFixture& T) { Cursor(T, 5, 6); }},
        {"cuu1", true, 5, 5, [](TermFixture& T) { Cursor(T, 4, 5); }},
        {"cud1", true, 5, 5, [](TermFixture& T) { Cursor(T, 6, 5); }},
        {"hpa 7", true, 3, 0, [](TermFixture& T) { Cursor(T, 3, 7); }},
        {"vpa 3", true, 0, 5, [](TermFixture& T) { Cursor(T, 3, 5); }},
        {"cr", true, 5, 5, [](TermFixture& T) { Cursor(T, 5, 0); }},
        {"ht", true, 5, 3, [](TermFixture& T) { Cursor(T, 5, 8); }},
        {"csr 4 9", true, 5, 5,
         [](TermFixture& T) {
             // Both margins are stored zero-based, and setting them also moves the cursor from 5,5
             // to the top left.
             EXPECT_EQ(T.View.ScrollTop, 4);
             EXPECT_EQ(T.View.ScrollBottom, 9);
             Cursor(T, 0, 0);
         }},
        {"ed", true, 5, 1,
         [](TermFixture& T) {
             // Erasing starts at the cursor cell, column 1: the "r" of row 5 stays, its "5" and
             // all rows below go.
             EXPECT_EQ(T.RowText(4), "r4");
             EXPECT_EQ(T.RowText(5), "r");
             EXPECT_EQ(T.RowText(6), "");
             EXPECT_EQ(T.RowText(23), "");
         }},
        {"el", true, 5, 1,
         [](TermFixture& T) {
             EXPECT_EQ(T.RowText(5), "r");
             EXPECT_EQ(T.RowText(6), "r6");
         }},
        {"el1", true, 10, 0, [](TermFixture& T) { EXPECT_EQ(T.RowText(10), " 10"); }},
        {"ech 2", true, 12, 0,
         [](TermFixture& T) {
             // Erasing blanks cells in place, so "r12" keeps its "2" in column 2; dch below closes
             // the gap instead.
             EXPECT_EQ(T.RowText(12), "  2");
             Cursor(T, 12, 0);
         }},
        {"ich 2", true, 5, 0, [](TermFixture& T) { EXPECT_EQ(T.RowText(5), "  r5"); }},
        {"dch 1", true, 12, 0, [](TermFixture& T) { EXPECT_EQ(T.RowText(12), "12"); }},
        {"il 2", true, 5, 0,
         [](TermFixture& T) {
             // Two blank rows push r5 down to row 7, and r22 and r23 fall off the bottom, which
             // leaves r21 last.
             EXPECT_EQ(T.RowText(5), "");
             EXPECT_EQ(T.RowText(6), "");
             EXPECT_EQ(T.RowText(7), "r5");
             EXPECT_EQ(T.RowText(23), "r21");
         }},
        {"dl 2", true, 5, 0,
         [](TermFixture& T) {
             EXPECT_EQ(T.RowText(5), "r7");
             EXPECT_EQ(T.RowText(21), "r23");
             EXPECT_EQ(T.RowText(22), "");
         }},
        {"indn 2", true, 0, 0,
         [](TermFixture& T) {
             EXPECT_EQ(T.RowText(0), "r2");
             // The size is asserted before the index is used. Lines are stored oldest first: r0,
             // then r1.
             ASSERT_EQ(T.View.Scrollback.size(), 2u);
             EXPECT_EQ(TermFixture::LineText(T.View.Scrollback[1]), "r1");
         }},
        {"ind", true, 23, 0,
         [](TermFixture& T) {
             // ind scrolls only from the bottom row, hence the start on row 23.
             EXPECT_EQ(T.RowText(0), "r1");
             EXPECT_EQ(T.View.Scrollback.size(), 1u);
         }},
        {"rin 2", true, 0, 0,
         [](TermFixture& T) {
             // Scrolling down brings in blank rows and puts nothing into the scrollback.
             EXPECT_EQ(T.RowText(0), "");
             EXPECT_EQ(T.RowText(2), "r0");
             EXPECT_TRUE(T.View.Scrollback.empty());
         }},
        {"ri", true, 0, 0, [](TermFixture& T) { EXPECT_EQ(T.RowText(1), "r0"); }},
        {"nel", true, 5, 5, [](TermFixture& T) { Cursor(T, 6, 0); }},
        {"clear", true, 5, 5,
         [](TermFixture& T) {
             EXPECT_EQ(T.RowText(5), "");
             Cursor(T, 0, 0);
         }},
        {"E3", true, 5, 5, [](TermFixture& T) { EXPECT_EQ(T.RowText(5), ""); }},
        {"smcup", true, 5, 5,
         [](TermFixture& T) {
             EXPECT_TRUE(T.View.AlternateScreen);
             EXPECT_EQ(T.RowText(5), "");
             T.Feed(Tput("rmcup"));
             EXPECT_FALSE(T.View.AlternateScreen);
             EXPECT_EQ(T.RowText(5), "r5");
             Cursor(T, 5, 5);
         }},
        {"smacs", true, 0, 0,
         [](TermFixture& T) {
             // Inside the line-drawing set l, q and k become a corner, a line and a corner; after
             // rmacs the same q is a plain letter again.
             T.Feed("lqk");
             T.Feed(Tput("rmacs") + "q");
             EXPECT_EQ(T.At(0, 0).Codepoint, 0x250Cu);
             EXPECT_EQ(T.At(0, 1).Codepoint, 0x2500u);
             EXPECT_EQ(T.At(0, 2).Codepoint, 0x2510u);
             EXPECT_EQ(T.At(0, 3).Codepoint, static_cast<uint32_t>('q'));
         }},
        {"setaf 196", true, 0, 0, [](TermFixture& T) { EXPECT_EQ(T.View.CurrentFg, 1); }},
        {"setaf 9", true, 0, 0, [](TermFixture& T) { EXPECT_EQ(T.View.CurrentFg, 9); }},
        {"setab 4", true, 0, 0, [](TermFixture& T) { EXPECT_EQ(T.View.CurrentBg, 4); }},
        {"setab 12", true, 0, 0, [](TermFixture& T) { EXPECT_EQ(T.View.CurrentBg, 12); }},
        {"bold", true, 0, 0, [](TermFixture& T) { EXPECT_TRUE(T.View.CurrentBold); }},
        {"rev", true, 0, 0, [](TermFixture& T) { EXPECT_TRUE(T.View.CurrentReverse); }},
        {"smul", true, 0, 0,
         [](TermFixture& T) {
             EXPECT_TRUE(T.View.CurrentUnderline);
             // Cells keep the attribute that was current when they were written: "u" stays
             // underlined after rmul, "p" is not.
             T.Feed("u" + Tput("rmul") + "p");
             EXPECT_TRUE(T.At(0, 0).Underline);
             EXPECT_FALSE(T.At(0, 1).Underline);
             T.Feed(Tput("smul") + Tput("sgr0"));
             EXPECT_FALSE(T.View.CurrentUnderline);
         }},
        {"sgr0", true, 0, 0,
         [](TermFixture& T) {
             // The sgr0 already fed had nothing to reset, so attributes are set first. It must
             // also leave the line-drawing set, or the "q" would show as a line.
             T.Feed(Tput("bold") + Tput("setaf 1") + Tput("smacs") + Tput("sgr0") + "q");
             EXPECT_FALSE(T.View.CurrentBold);
             EXPECT_EQ(T.View.CurrentFg, 10);
             EXPECT_EQ(T.At(0, 0).Codepoint, static_cast<uint32_t>('q'));
         }},
        {"op", true, 0, 0,
         [](TermFixture& T) {
             T.Feed(Tput("setaf 3") + Tput("setab 5") + Tput("op"));
             EXPECT_EQ(T.View.CurrentFg, 10);
             EXPECT_EQ(T.View.CurrentBg, 0);
         }},
        {"rep 120 5", true, 0, 0,
         [](TermFixture& T) {
             // 120 is the code of "x": terminfo sends one x and a request to repeat it four more
             // times.
             EXPECT_EQ(T.RowText(0), "xxxxx");
             Cursor(T, 0, 5);
         }},
        {"sc", true, 6, 8,
         [](TermFixture& T) {
             T.Feed(Tput("home") + Tput("rc"));
             Cursor(T, 6, 8);
         }},
        {"civis", true, 0, 0, [](TermFixture& T) { EXPECT_FALSE(T.View.CursorVisible); }},
        {"cnorm", true, 0, 0,
         [](TermFixture& T) {
             T.Feed(Tput("civis") + Tput("cvvis"));
             EXPECT_TRUE(T.View.CursorVisible);
         }},
        {"smir", true, 5, 0,
         [](TermFixture& T) {
             // In insert mode "ab" shifts "r5" right; after rmir the "c" in column 2 overwrites
             // the "r".
             T.Feed("ab");
             EXPECT_EQ(T.RowText(5), "abr5");
             T.Feed(Tput("rmir") + "c");
             EXPECT_EQ(T.RowText(5), "abc5");
         }},
        {"smkx", true, 0, 0,
         [](TermFixture& T) {
             EXPECT_TRUE(T.View.ApplicationCursorKeys);
             T.Feed(Tput("rmkx"));
             EXPECT_FALSE(T.View.ApplicationCursorKeys);
         }},
        {"u7", true, 4, 9, [](TermFixture& T) { EXPECT_EQ(T.View.TakeReplies(), "\x1b[5;10R"); }},
        {"bel", true, 3, 3, [](TermFixture& T) { Cursor(T, 3, 3); }},
        // Refused: consumed without reply or effect.
        {"u9", false, 3, 3, nullptr},    // device attributes
        {"cbt", false, 3, 12, nullptr},  // back tab
        {"hts", false, 3, 3, nullptr},   // set a tab stop
        {"tbc", false, 3, 3, nullptr},   // clear tab stops
        {"flash", false, 3, 3, nullptr}, // reverse screen
        {"sitm", false, 3, 3, nullptr},  // italics
        {"dim", false, 3, 3, nullptr},
        {"blink", false, 3, 3, nullptr},
        {"invis", false, 3, 3, nullptr},
        {"smxx", false, 3, 3, nullptr},  // crossed out
        {"initc 1 1000 0 0", false, 3, 3, nullptr},
        {"oc", false, 3, 3, nullptr},
        {"Ms c aGk=", false, 3, 3, nullptr}, // OSC 52 while clipboard writes are off
    };

    for (const Capability& Cap : kCapabilities) {
        SCOPED_TRACE(Cap.Args);
        const std::string Bytes = Tput(Cap.Args);
        // Without this a refused entry would pass with nothing sent. A failure ends the whole
        // test, not just this entry.
        ASSERT_FALSE(Bytes.empty()) << "tput gives nothing for " << Cap.Args;
        TermFixture T;
        T.NumberRows();
        T.View.MoveCursor(Cap.Row, Cap.Col);
        const GLTerminalView& V = T.View;
        // A copy, not a reference: the refused branch compares it with the grid after the
        // sequence.
        const auto Grid = V.Grid;
        T.Feed(Bytes);
        // Holds for both kinds: a sequence left half parsed would swallow the text that follows
        // it.
        EXPECT_EQ(V.State, GLTerminalView::ParserState::Normal);
        if (Cap.Supported) {
            Cap.Check(T);
            continue;
        }
        Cursor(T, Cap.Row, Cap.Col);
        // Compares characters only, and stops at the first difference rather than reporting every
        // shifted cell.
        for (size_t i = 0; i < Grid.size(); ++i)
            ASSERT_EQ(V.Grid[i].Codepoint, Grid[i].Codepoint) << "cell " << i;
        // 10 and 0 are the same values that op has to restore.
        EXPECT_EQ(V.CurrentFg, 10);
        EXPECT_EQ(V.CurrentBg, 0);
        EXPECT_FALSE(V.CurrentBold);
        EXPECT_FALSE(V.CurrentReverse);
        EXPECT_FALSE(V.CurrentUnderline);
        // Matters most for u9, a request that a terminal would normally answer.
        EXPECT_TRUE(T.View.TakeReplies().empty());
        std::string Clip;
        EXPECT_FALSE(T.View.TakeClipboardWrite(Clip));
    }
}

} // namespace
