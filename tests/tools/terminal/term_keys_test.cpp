// Keys and typed text: the KeyToSequence table, what a program in the shell reads for keys
// and text, Control+Z in both line-discipline modes, and Shift+PgUp.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/sdl_compat_keys.h"
#include "term_fixture.h"
#include "term_shell_fixture.h"

namespace {

namespace sc = sdl_compat;

constexpr int kInsert = 0x40000049;

// Runs tput through the shell and returns its raw output, so the expected bytes come from the
// machine's own terminfo entry. Args is pasted into the command line unquoted. If popen fails,
// Pipe stays null, the loop is skipped and the result is empty.
std::string TerminfoString(const std::string& Args)
{
    FILE* Pipe = popen(("tput -T xterm-256color " + Args).c_str(), "r");
    std::string Out;
    char Buffer[64];
    size_t Got = 0;
    // Buffer is never null-terminated, so the bytes are appended by the count fread returned. A
    // count of 0 means end of output and ends the loop.
    while (Pipe && (Got = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
        Out.append(Buffer, Got);
    if (Pipe)
        pclose(Pipe);
    return Out;
}

// One call of KeyToSequence and its expected result. Bytes is a std::string because Control+Space
// is expected to give a single NUL, which a plain C string could not tell from an empty result.
struct KeyCase
{
    int Key;
    bool Shift, Control, Alt;
    std::string Bytes;
};

TEST(keys, KeyToSequenceTable)
{
    // An empty Bytes means the key produces no sequence: a plain 'a' arrives as typed text through
    // HandleTextInput instead. Control+letter keeps the low five bits, so 'c' (0x63) gives 0x03
    // and 'z' (0x7a) gives 0x1a. Alt puts ESC in front unless the sequence already begins with it.
    // The literal "\x1b" "1" is split because a hex escape takes in every hex digit that follows.
    const KeyCase kCases[] = {
        {sc::SDLK_RETURN, false, false, false, "\r"},
        {sc::SDLK_KP_ENTER, false, false, false, "\r"},
        {sc::SDLK_RETURN, false, false, true, "\x1b\r"},
        {sc::SDLK_BACKSPACE, false, false, false, "\x7f"},
        {sc::SDLK_BACKSPACE, false, false, true, "\x1b\x7f"},
        {sc::SDLK_TAB, false, false, false, "\t"},
        {sc::SDLK_TAB, true, false, false, "\x1b[Z"},
        {sc::SDLK_TAB, true, true, false, "\t"},
        {sc::SDLK_ESCAPE, false, false, false, "\x1b"},
        {sc::SDLK_DELETE, false, false, false, "\x1b[3~"},
        {kInsert, false, false, false, "\x1b[2~"},
        {sc::SDLK_HOME, false, false, false, "\x1b[H"},
        {sc::SDLK_END, false, false, false, "\x1b[F"},
        {sc::SDLK_PAGEUP, false, false, false, "\x1b[5~"},
        {sc::SDLK_PAGEDOWN, false, false, false, "\x1b[6~"},
        {sc::SDLK_UP, false, false, false, "\x1b[A"},
        {sc::SDLK_DOWN, false, false, false, "\x1b[B"},
        {sc::SDLK_RIGHT, false, false, false, "\x1b[C"},
        {sc::SDLK_LEFT, false, false, false, "\x1b[D"},
        {sc::SDLK_UP, false, false, true, "\x1b[A"},  // already starts with ESC
        {sc::SDLK_UP, true, true, false, "\x1b[A"},   // no modifier parameters
        {'x', false, false, true, "\x1bx"},
        {'x', true, false, true, "\x1bX"},
        {'1', true, false, true, "\x1b" "1"},
        {'c', false, true, false, "\x03"},
        {'c', false, true, true, "\x1b\x03"},
        {'z', false, true, false, "\x1a"},
        {'a', true, true, false, "\x01"},
        {sc::SDLK_SPACE, false, true, false, std::string(1, '\0')},
        {sc::SDLK_SPACE, true, true, false, ""},
        {'[', false, true, false, ""},
        {'a', false, false, false, ""},
        {'7', false, false, false, ""},
        {static_cast<int>(sc::SDLK_KP_PLUS), false, false, false, ""},
        {static_cast<int>(sc::SDLK_F1), false, false, false, "\x1bOP"},
        {static_cast<int>(sc::SDLK_F1) + 1, false, false, false, "\x1bOQ"},
        {static_cast<int>(sc::SDLK_F1) + 2, false, false, false, "\x1bOR"},
        {static_cast<int>(sc::SDLK_F1) + 3, false, false, false, "\x1bOS"},
        {static_cast<int>(sc::SDLK_F1) + 4, false, false, false, "\x1b[15~"},
        {static_cast<int>(sc::SDLK_F1) + 5, false, false, false, "\x1b[17~"},
        {static_cast<int>(sc::SDLK_F1) + 6, false, false, false, "\x1b[18~"},
        {static_cast<int>(sc::SDLK_F1) + 7, false, false, false, "\x1b[19~"},
        {static_cast<int>(sc::SDLK_F1) + 8, false, false, false, "\x1b[20~"},
        {static_cast<int>(sc::SDLK_F1) + 9, false, false, false, "\x1b[21~"},
        {static_cast<int>(sc::SDLK_F1) + 10, false, false, false, "\x1b[23~"},
        {static_cast<int>(sc::SDLK_F12), false, false, false, "\x1b[24~"},
        {static_cast<int>(sc::SDLK_F12), false, false, true, "\x1b[24~"},
    };
    // The view has no focus and no shell here: the translation depends only on the key, the
    // modifiers and the cursor-key mode.
    GLTerminalView View(1);
    for (const KeyCase& Case : kCases)
        EXPECT_EQ(View.KeyToSequence(Case.Key, Case.Shift, Case.Control, Case.Alt), Case.Bytes)
            << std::hex << Case.Key << " shift " << Case.Shift << " ctrl " << Case.Control << " alt " << Case.Alt;

    // Cursor-key mode: arrows, Home and End as the terminfo's keys after smkx say.
    TermFixture T;
    // smkx is what a full-screen program sends to enter keypad mode. Feeding it through the parser
    // tests the mode switch together with the key table. The assert stops the test if the mode did
    // not change, as the comparisons after it depend on it.
    T.Feed(TerminfoString("smkx"));
    ASSERT_TRUE(T.View.ApplicationCursorKeys);
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_HOME, false, false, false), TerminfoString("khome"));
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_END, false, false, false), TerminfoString("kend"));
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_UP, false, false, false), TerminfoString("kcuu1"));
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_LEFT, false, false, false), TerminfoString("kcub1"));
    // F counts from 1 while the keycodes start at SDLK_F1, hence the - 1: F = 12 gives SDLK_F1 +
    // 11 and is compared with kf12.
    for (int F = 1; F <= 12; ++F)
        EXPECT_EQ(T.View.KeyToSequence(static_cast<int>(sc::SDLK_F1) + F - 1, false, false, false),
                  TerminfoString("kf" + std::to_string(F)))
            << "F" << F;
    // Leaving the mode must bring back the sequences from the table, so the mode cannot be a
    // one-way switch.
    T.Feed(TerminfoString("rmkx"));
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_HOME, false, false, false), "\x1b[H");
    EXPECT_EQ(T.View.KeyToSequence(sc::SDLK_END, false, false, false), "\x1b[F");
}

// The steps build on one another through the view's state: no focus, then focus, then keyboard
// grab, then the grab released by Control+Shift+G, then an escape handler. Moving a step changes
// what the later ones test.
TEST(keys, PriorityAndConsumptionNeedFocus)
{
    GLTerminalView View(1);
    EXPECT_FALSE(View.WantsPriorityGlobalKey('a', false, false, false));
    EXPECT_FALSE(View.HandleGlobalKey(sc::SDLK_RETURN, false, false, false));
    EXPECT_FALSE(View.HandleTextInput("a"));
    View.bHasFocus = true;
    EXPECT_TRUE(View.WantsPriorityGlobalKey('a', false, false, false));
    EXPECT_TRUE(View.WantsPriorityGlobalKey(static_cast<int>(sc::SDLK_F5), false, false, false));
    EXPECT_TRUE(View.WantsPriorityGlobalKey('z', false, true, false));
    EXPECT_TRUE(View.WantsPriorityGlobalKey('g', true, true, false));
    // The table above gives bytes for Control+Alt+c, so having a sequence is not enough for a key
    // to be claimed ahead of other shortcuts.
    EXPECT_FALSE(View.WantsPriorityGlobalKey('q', false, true, true)) << "Control+Alt+letter is not terminal input";
    // Keypad plus has an empty sequence in the table, so focus alone does not claim it. Under the
    // grab below, the same key is both claimed and consumed.
    EXPECT_FALSE(View.WantsPriorityGlobalKey(static_cast<int>(sc::SDLK_KP_PLUS), false, false, false));
    EXPECT_TRUE(View.HandleGlobalKey('a', false, false, false)) << "typed keys are kept from other shortcuts";
    EXPECT_FALSE(View.HandleGlobalKey(static_cast<int>(sc::SDLK_KP_PLUS), false, false, false));
    View.SetKeyboardGrab(true);
    EXPECT_TRUE(View.WantsPriorityGlobalKey(static_cast<int>(sc::SDLK_KP_PLUS), false, false, false));
    EXPECT_TRUE(View.HandleGlobalKey(static_cast<int>(sc::SDLK_KP_PLUS), false, false, false));
    // The releasing chord is consumed as well, so it does not go on to another shortcut.
    EXPECT_TRUE(View.HandleGlobalKey('g', true, true, false));
    EXPECT_FALSE(View.KeyboardGrab);

    bool Called = false;
    // The handler returns true to report that it dealt with Escape, and HandleGlobalKey then
    // reports the key as consumed.
    View.SetEscapeHandler([&]() {
        Called = true;
        return true;
    });
    EXPECT_TRUE(View.WantsPriorityGlobalKey(sc::SDLK_ESCAPE, false, false, false));
    EXPECT_TRUE(View.HandleGlobalKey(sc::SDLK_ESCAPE, false, false, false));
    EXPECT_TRUE(Called);
}

// ChildReceives gets the number of bytes the child is to read and a callback that sends them. The
// count must match the input exactly: a key that sent too much or too little would shift or cut
// what is compared.
TEST(keys, ProgramReadsKeysAndTypedText)
{
    ShellTerm T;
    // Keys: Up, Control+C (raw mode passes it as a byte), Alt+x, F5, Control+Space.
    const std::string Keys = T.ChildReceives(12, [&]() {
        // The five keys send 3 + 1 + 2 + 5 + 1 = 12 bytes, the count passed above.
        EXPECT_TRUE(T.View.HandleGlobalKey(sc::SDLK_UP, false, false, false));
        EXPECT_TRUE(T.View.HandleGlobalKey('c', false, true, false));
        EXPECT_TRUE(T.View.HandleGlobalKey('x', false, false, true));
        EXPECT_TRUE(T.View.HandleGlobalKey(static_cast<int>(sc::SDLK_F5), false, false, false));
        EXPECT_TRUE(T.View.HandleGlobalKey(sc::SDLK_SPACE, false, true, false));
    });
    // The final NUL is added as its own string, because building a std::string from a literal
    // stops at the first NUL.
    EXPECT_EQ(Keys, ShellTerm::Hex(std::string("\x1b[A\x03\x1bx\x1b[15~") + std::string(1, '\0')));

    // Typed text keeps bytes of 0x20 and above and HT (UTF-8 whole), drops DEL and controls.
    const std::string Typed = T.ChildReceives(7, [&]() {
        // 0x01 and 0x7f are dropped, which leaves five bytes: a, tab, b and the two bytes of
        // U+00E9. With the 'c' and the tab sent further down that makes the 7 the child waits for.
        EXPECT_TRUE(T.View.HandleTextInput("a\x01\tb\x7f\xc3\xa9"));
        EXPECT_TRUE(T.View.HandleTextInput("\x7f")) << "a lone DEL counts as consumed";
        EXPECT_FALSE(T.View.HandleTextInput("\x02"));
        EXPECT_FALSE(T.View.HandleTextInput(""));
        EXPECT_FALSE(T.View.HandleTextInput(nullptr));
        // The return value tells whether the input was consumed, not whether a byte was sent: DEL
        // returns true here and yet is absent from what the child reads.
        EXPECT_TRUE(T.View.HandleTextInputChar('\x7f'));
        EXPECT_FALSE(T.View.HandleTextInputChar('\x03'));
        EXPECT_TRUE(T.View.HandleTextInputChar('c'));
        EXPECT_TRUE(T.View.HandleTextInputChar('\t'));
    });
    // The literal is split before "c" because c is a hex digit and would otherwise become part of
    // the \xa9 escape.
    EXPECT_EQ(Typed, ShellTerm::Hex("a\tb\xc3\xa9" "c\t"));
}

TEST(keys, ControlZIsAByteWithoutIsigAndStopsAJobWithIt)
{
    ShellTerm T;
    // bash's own `read -n1` switches ISIG back on while it reads, so a plain child reads.
    T.Type("stty -isig -icanon min 1; echo QZ''READY; head -c1 | od -An -tu1 | tr -d ' ' | sed 's/^/GOT/'; stty sane\r");
    // The typed command appears on the screen as QZ''READY, so QZREADY can only be echo's output,
    // printed after stty has turned ISIG off. A Control+Z sent before that could still raise a
    // signal.
    ASSERT_TRUE(T.WaitForScreen("QZREADY"));
    EXPECT_TRUE(T.View.HandleGlobalKey('z', false, true, false));
    // od prints the byte in decimal, and 0x1a is 26. The echoed command contains GOT/ but not
    // GOT26, so it cannot satisfy this wait.
    EXPECT_TRUE(T.WaitForScreen("GOT26")) << T.Screen();

    // stty sane at the end of the previous command has turned ISIG back on, so the same key now
    // raises SIGTSTP. The signal goes to the foreground process group, so the test waits until
    // sleep is there; an earlier key would reach the shell instead.
    T.Type("clear; sleep 100\r");
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() { return T.ForegroundIs("sleep"); }));
    EXPECT_TRUE(T.View.HandleGlobalKey('z', false, true, false));
    EXPECT_TRUE(T.WaitForScreen("Stopped")) << T.Screen();
    // Polled because the shell takes the terminal back only after it has noticed that the job
    // stopped.
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return tcgetpgrp(T.View.PtyFd) == T.View.ChildPid; }))
        << "the shell took the terminal back";
    EXPECT_EQ(T.Run("jobs -s | grep -c 'sleep 100'"), "1");
}

TEST(keys, ShiftPageUpPagesTheScrollbackOrGoesToTheProgram)
{
    TermFixture M;
    M.View.bHasFocus = true;
    // On the last of the 24 rows each line feed scrolls the screen, so the five lines fed next put
    // exactly five rows into the scrollback.
    M.View.MoveCursor(23, 0);
    M.Feed("1\r\n2\r\n3\r\n4\r\n5\r\n");
    ASSERT_EQ(M.View.Scrollback.size(), 5u);
    EXPECT_TRUE(M.View.HandleGlobalKey(sc::SDLK_PAGEUP, true, false, false));
    EXPECT_EQ(M.View.ScrollbackOffset, 5) << "one page is 22 lines, clamped to the 5 there are";
    EXPECT_TRUE(M.View.HandleGlobalKey(sc::SDLK_PAGEDOWN, true, false, false));
    EXPECT_EQ(M.View.ScrollbackOffset, 0);
    // Set directly to scroll the view back again, since the page down above has already returned
    // it to 0.
    M.View.ScrollbackOffset = 5;
    EXPECT_TRUE(M.View.HandleTextInput("x"));
    EXPECT_EQ(M.View.ScrollbackOffset, 0) << "typing returns to the live view";

    ShellTerm T;
    const std::string Sent = T.ChildReceives(4, [&]() {
        // Fed straight to the view, this switches it to the alternate screen without the child's
        // help. There Shift+PgUp is no longer a paging key and goes out as the four bytes of plain
        // PgUp.
        T.Feed("\x1b[?1049h");
        EXPECT_TRUE(T.View.HandleGlobalKey(sc::SDLK_PAGEUP, true, false, false));
    });
    EXPECT_EQ(Sent, ShellTerm::Hex("\x1b[5~"));
}

} // namespace
