// Pasting and copying: the exact bytes of a bracketed paste, an empty clipboard, paste
// markers inside the clipboard text (with a property test), and copies of wide characters
// and trailing blanks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "term_shell_fixture.h"

namespace {

TEST(paste, BracketedBytesAndEmptyClipboard)
{
    ShellTerm T;
    T.SetPaste("ab");
    EXPECT_EQ(T.ChildReceives(14,
                              [&]() {
                                  T.Feed("\x1b[?2004h");
                                  T.PasteNow();
                              }),
              ShellTerm::Hex("\x1b[200~ab\x1b[201~"));

    T.SetPaste("line one\nline\ttwo\x01");
    EXPECT_EQ(T.ChildReceives(18, [&]() { T.PasteNow(); }), ShellTerm::Hex("line one\nline\ttwo\x01"))
        << "unbracketed: line feeds and control bytes unchanged";

    T.SetPaste("");
    EXPECT_EQ(T.ChildReceives(1,
                              [&]() {
                                  T.PasteNow();
                                  T.View.WriteToPty("Z");
                              }),
              "5a")
        << "an empty clipboard writes nothing";
}

TEST(paste, MarkersInsideTheTextCannotEndTheBracket)
{
    ShellTerm T;
    const std::string Hostile = std::string("echo a") + "\x1b[201~" + "touch x\n";
    T.SetPaste(Hostile);
    EXPECT_EQ(T.ChildReceives(26,
                              [&]() {
                                  T.Feed("\x1b[?2004h");
                                  T.PasteNow();
                              }),
              ShellTerm::Hex("\x1b[200~echo atouch x\n\x1b[201~"));

    // Into bash's own line editor, which brackets pastes: the text stays one line to edit.
    // Bash leaves bracketed pastes off while it runs clear: wait for clear to have run (the
    // markers of the read above gone, a new prompt drawn) and bracketed pastes asked for again.
    // Bash switches them off before clear's output, so once the old lines are gone the flag
    // can only be bash's own (the one fed above no longer counts).
    T.Type("clear\r");
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() {
        const std::string Shown = T.Screen();
        if (Shown.find("QE") != std::string::npos || Shown.find_first_not_of('\n') == std::string::npos)
            return false;
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        return T.View.BracketedPaste;
    })) << "bash asks for bracketed pastes after clear\n" << T.Screen();
    T.PasteNow();
    T.Type("\r");
    EXPECT_TRUE(T.WaitForScreen("atouch x")) << T.Screen();
    EXPECT_EQ(T.Run("ls"), "") << "no file x";
    EXPECT_NE(access((T.Dir / "x").c_str(), F_OK), 0);
}

// The bytes a paste writes, read back through a pipe standing in for the pseudo-terminal.
std::string PastedBytes(GLTerminalView& View, ShellTerm& T, const std::string& Text, int ReadFd)
{
    T.SetPaste(Text);
    T.PasteNow();
    std::string Out;
    char Buffer[4096];
    ssize_t Got = 0;
    while ((Got = read(ReadFd, Buffer, sizeof(Buffer))) > 0)
        Out.append(Buffer, static_cast<size_t>(Got));
    (void)View;
    return Out;
}

size_t Count(const std::string& Haystack, const std::string& Needle)
{
    size_t N = 0;
    for (size_t At = Haystack.find(Needle); At != std::string::npos; At = Haystack.find(Needle, At + 1))
        ++N;
    return N;
}

TEST(paste, PropertyFragmentsOfMarkersNeverMakeAThirdMarker)
{
    ShellTerm T(false);
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_NONBLOCK | O_CLOEXEC), 0);
    T.View.PtyFd = Pipe[1]; // closed by the view when it stops
    T.Feed("\x1b[?2004h");

    const std::string kStart = "\x1b[200~";
    const std::string kEnd = "\x1b[201~";
    const std::string kPieces[] = {"\x1b", "[", "2", "0", "1", "~", "\x1b[", "20", "\x1b[20", "0~", "1~", "x", "\n",
                                   kStart, kEnd, kStart.substr(0, 3), kEnd.substr(3)};
    std::mt19937 Random(116);
    for (int Case = 0; Case < 400; ++Case) {
        std::string Text;
        const int Pieces = 1 + static_cast<int>(Random() % 12);
        for (int i = 0; i < Pieces; ++i)
            Text += kPieces[Random() % std::size(kPieces)];
        const std::string Bytes = PastedBytes(T.View, T, Text, Pipe[0]);
        ASSERT_GE(Bytes.size(), 12u) << Case;
        EXPECT_EQ(Bytes.substr(0, 6), kStart);
        EXPECT_EQ(Bytes.substr(Bytes.size() - 6), kEnd);
        ASSERT_EQ(Count(Bytes, kStart) + Count(Bytes, kEnd), 2u) << ShellTerm::Hex(Text);
    }
    close(Pipe[0]);
}

TEST(paste, CopiesSkipRightHalvesAndTrimBlanks)
{
    ShellTerm T(false);
    // "a", a wide character, "b", trailing blanks in another colour; é and an emoji.
    T.Feed("a\xe4\xb8\x80" "b\x1b[44m   \x1b[m\r\n\xc3\xa9\xf0\x9f\x98\x80 x\r\n");
    T.View.CopyVisibleTextToClipboard();
    auto Copies = T.TakeCopies();
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0], "a\xe4\xb8\x80" "b\n\xc3\xa9\xf0\x9f\x98\x80 x\n" + std::string(22, '\n'));

    T.View.HaveSelection = true;
    T.View.SelectionAnchorRow = 1;
    T.View.SelectionAnchorCol = 3;
    T.View.SelectionFocusRow = 0;
    T.View.SelectionFocusCol = 1;
    T.View.CopySelectedTextToClipboard();
    Copies = T.TakeCopies();
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0], "\xe4\xb8\x80" "b\n\xc3\xa9\xf0\x9f\x98\x80");

    // Scrolled back, the shown rows come from the scrollback.
    {
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        T.View.MoveCursor(23, 0);
    }
    T.Feed("\r\n\r\n");
    {
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        ASSERT_EQ(T.View.Scrollback.size(), 2u);
        T.View.ScrollbackOffset = 2;
    }
    T.View.SelectionAnchorRow = 0;
    T.View.SelectionAnchorCol = 0;
    T.View.SelectionFocusRow = 0;
    T.View.SelectionFocusCol = 79;
    T.View.CopySelectedTextToClipboard();
    Copies = T.TakeCopies();
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0], "a\xe4\xb8\x80" "b");

    T.View.HaveSelection = false;
    T.View.CopySelectedTextToClipboard();
    Copies = T.TakeCopies();
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0], "") << "without a selection the copy is empty";
}

} // namespace
