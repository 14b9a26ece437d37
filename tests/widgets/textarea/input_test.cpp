// GLTextArea's input: the key table (movement, deletion, Tab and Enter, submit, select all,
// copy, cut, paste, Escape), the mouse (click, Shift+click, right click, drag past the
// bottom edge, the wheel) and the asynchronous paste landing at the next render.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/desktop_clipboard.h"
#include "textarea_env.h"
#include "widgets/glscrollbarv.h"

namespace {

using namespace textarea_test;
namespace keys = sdl_compat;

std::string gClipboard;

class input : public TextAreaTest
{
protected:
    void SetUp() override
    {
        TextAreaTest::SetUp();
        gClipboard = "pasted";
        DesktopClipboard::SetWriteTextProvider([this](const std::string& S) {
            Written.push_back(S);
            return true;
        });
        DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>&, std::string& Out) {
            Out = gClipboard;
            return true;
        });
    }
    void TearDown() override
    {
        DesktopClipboard::SetWriteTextProvider(nullptr);
        DesktopClipboard::SetReadTextProvider(nullptr);
        TextAreaTest::TearDown();
    }
    bool Key(keys::SDL_Keycode K, bool Shift = false, bool Control = false, bool Alt = false)
    {
        return T->HandleGlobalKey(int(K), Shift, Control, Alt);
    }
    void Caret(int Raw)
    {
        T->CursorPos = Raw;
        A::ClearSelection(*T, true);
    }
    std::pair<int, int> RowCol() const { return A::RowCol(*T, T->CursorPos); }
    // NDC of the middle of a shown row's column (FontPx 20, no padding).
    double X(double Column) const { return T->LX1 + Column * 0.02; }
    double Y(int ShownRow) const { return T->LY1 - (ShownRow + 0.5) * 0.1; }
    void Render() { T->Render(T->LX1, T->LY1, T->LX2, T->LY2, 0.0, 0.0); }
    void WaitForRead()
    {
        for (int i = 0; i < 10000 && A::ReadRunning(*T); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(A::ReadRunning(*T));
    }
    Strings Written;
};

TEST_F(input, KeysThatAreNotUsed)
{
    Load("abc");
    EXPECT_FALSE(Key(keys::SDLK_LEFT, false, false, true)); // Alt
    EXPECT_FALSE(Key(keys::SDLK_A, false, true, true));
    EXPECT_FALSE(Key(keys::SDLK_B, false, true));         // Ctrl+b: not listed
    EXPECT_FALSE(Key(keys::SDLK_F1));
    EXPECT_TRUE(Key(keys::SDLK_B));                       // printable: arrives as text
    EXPECT_TRUE(Key(keys::SDLK_SPACE));
    EXPECT_EQ(T->Text, "abc");
    T->bHasFocus = false;
    EXPECT_FALSE(Key(keys::SDLK_LEFT));
    EXPECT_FALSE(Key(keys::SDLK_BACKSPACE));
    T->bHasFocus = true;
    T->bVisible = false;
    EXPECT_FALSE(Key(keys::SDLK_RIGHT));
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(input, HorizontalMovesAndSelection)
{
    Load("a\xC3\xA9" "b\ncd");
    Caret(0);
    ASSERT_TRUE(Key(keys::SDLK_RIGHT));
    ASSERT_TRUE(Key(keys::SDLK_RIGHT, true));
    EXPECT_EQ(T->SelectedText(), "\xC3\xA9");
    ASSERT_TRUE(Key(keys::SDLK_END, true));
    EXPECT_EQ(T->SelectedText(), "\xC3\xA9" "b");
    ASSERT_TRUE(Key(keys::SDLK_END, true, true));
    EXPECT_EQ(T->SelectedText(), "\xC3\xA9" "b\ncd");
    ASSERT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_FALSE(T->HasTextSelection());
    EXPECT_EQ(T->CursorPos, 6);
    ASSERT_TRUE(Key(keys::SDLK_HOME, false, true));
    EXPECT_EQ(T->CursorPos, 0);
    ASSERT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorPos, 0);
    // Display mode: the caret steps over tokens and over whole multi-byte characters.
    Load("{red}\xC3\xA9{-}x", GLTextArea::InlineColorsDisplay);
    Caret(0);
    ASSERT_TRUE(Key(keys::SDLK_RIGHT));
    EXPECT_EQ(T->CursorPos, 7);
    ASSERT_TRUE(Key(keys::SDLK_RIGHT));
    EXPECT_EQ(T->CursorPos, 11);
    ASSERT_TRUE(Key(keys::SDLK_RIGHT));
    EXPECT_EQ(T->CursorPos, 11);
    ASSERT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorPos, 10);
    ASSERT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorPos, 5);
    ASSERT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorPos, 5); // the first visible position
    ASSERT_TRUE(Key(keys::SDLK_HOME, false, true));
    EXPECT_EQ(T->CursorPos, 5);
}

TEST_F(input, VerticalMovesKeepTheColumn)
{
    Columns(10);
    Load("0123456789\nab\n0123456789");
    Caret(8);
    ASSERT_TRUE(Key(keys::SDLK_DOWN));
    EXPECT_EQ(RowCol(), std::make_pair(1, 2));
    ASSERT_TRUE(Key(keys::SDLK_DOWN));
    EXPECT_EQ(RowCol(), std::make_pair(2, 8));
    ASSERT_TRUE(Key(keys::SDLK_DOWN)); // the last row: the same row, the preferred column
    EXPECT_EQ(RowCol(), std::make_pair(2, 8));
    ASSERT_TRUE(Key(keys::SDLK_PAGEUP));
    EXPECT_EQ(RowCol(), std::make_pair(0, 8));
    Caret(4);
    ASSERT_TRUE(Key(keys::SDLK_LEFT)); // unsets the column
    ASSERT_TRUE(Key(keys::SDLK_UP));   // the first row: the same row, column 3
    EXPECT_EQ(RowCol(), std::make_pair(0, 3));
    EXPECT_EQ(A::PreferredColumn(*T), 3);
    ASSERT_TRUE(Key(keys::SDLK_RIGHT));
    EXPECT_EQ(A::PreferredColumn(*T), -1);
    ASSERT_TRUE(Key(keys::SDLK_DOWN, true));
    EXPECT_EQ(T->SelectedText(), "456789\nab");
}

TEST_F(input, HomeAndEndActOnTheLogicalLine)
{
    Columns(4);
    Load("abcdefghij\nxy");
    Caret(9); // the third row of the first line
    ASSERT_EQ(RowCol().first, 2);
    ASSERT_TRUE(Key(keys::SDLK_HOME));
    EXPECT_EQ(T->CursorPos, 0);
    ASSERT_TRUE(Key(keys::SDLK_END));
    EXPECT_EQ(T->CursorPos, 10);
    ASSERT_TRUE(Key(keys::SDLK_END, false, true));
    EXPECT_EQ(T->CursorPos, 13);
}

TEST_F(input, Deleting)
{
    struct Case
    {
        const char* Name;
        GLTextArea::InlineColorMode Mode;
        std::string Before;
        int Caret;
        keys::SDL_Keycode Key;
        std::string After;
        int NewCaret;
    };
    const std::vector<Case> Cases = {
        {"backspace", GLTextArea::InlineColorsDisabled, "ab\xE2\x82\xAC", 5, keys::SDLK_BACKSPACE, "ab", 2},
        {"delete", GLTextArea::InlineColorsDisabled, "a\xE2\x82\xAC" "b", 1, keys::SDLK_DELETE, "ab", 1},
        {"backspace joins lines", GLTextArea::InlineColorsDisabled, "a\nb", 2, keys::SDLK_BACKSPACE, "ab", 1},
        {"display backspace", GLTextArea::InlineColorsDisplay, "a{red}b", 7, keys::SDLK_BACKSPACE, "a{red}", 6},
        {"display delete skips tokens", GLTextArea::InlineColorsDisplay, "a{red}b", 1, keys::SDLK_DELETE, "a{red}", 6},
        {"display multi-byte", GLTextArea::InlineColorsDisplay, "{-}\xC3\xA9x", 5, keys::SDLK_BACKSPACE, "{-}x", 3},
        {"tab", GLTextArea::InlineColorsDisabled, "ab", 1, keys::SDLK_TAB, "a\tb", 2},
        {"enter", GLTextArea::InlineColorsDisabled, "ab", 1, keys::SDLK_RETURN, "a\nb", 2},
        {"keypad enter", GLTextArea::InlineColorsDisabled, "ab", 2, keys::SDLK_KP_ENTER, "ab\n", 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Load(C.Before, C.Mode);
        Caret(C.Caret);
        ASSERT_TRUE(Key(C.Key));
        EXPECT_EQ(T->Text, C.After);
        EXPECT_EQ(T->CursorPos, C.NewCaret);
        EXPECT_EQ(Take(), Strings{"changed:" + C.After});
    }
    // A selection goes whole, once.
    Load("hello");
    T->SetTextSelection(1, 4);
    ASSERT_TRUE(Key(keys::SDLK_DELETE));
    EXPECT_EQ(T->Text, "ho");
    EXPECT_EQ(Take(), Strings{"changed:ho"});
}

TEST_F(input, BackspaceAtTheStartStillRestartsTheBlink)
{
    Load("abc");
    Caret(0);
    gTicks = 7777;
    ASSERT_TRUE(Key(keys::SDLK_BACKSPACE));
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), Strings{});
    EXPECT_EQ(A::LastBlink(*T), 7777u);
    EXPECT_TRUE(A::CaretVisible(*T));
}

TEST_F(input, ReadOnlyKeys)
{
    T->bReadOnly = true;
    Load("abc");
    Caret(1);
    for (keys::SDL_Keycode K : {keys::SDLK_BACKSPACE, keys::SDLK_DELETE, keys::SDLK_TAB, keys::SDLK_RETURN})
        EXPECT_TRUE(Key(K));
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), Strings{});
    EXPECT_TRUE(Key(keys::SDLK_RETURN, false, true));
    EXPECT_TRUE(Key(keys::SDLK_KP_ENTER, false, true));
    EXPECT_EQ(Take(), (Strings{"submitted:abc", "submitted:abc"}));
    // Ctrl+X only copies; Ctrl+V reads the clipboard but inserts nothing.
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(Written, Strings{"abc"});
    EXPECT_TRUE(Key(keys::SDLK_V, false, true));
    WaitForRead();
    Render();
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), (Strings{"clipboard:abc", "clipboard:pasted"}));
    // Movement and selection still work.
    EXPECT_TRUE(Key(keys::SDLK_A, false, true));
    EXPECT_EQ(T->SelectedText(), "abc");
}

TEST_F(input, EscapeGivesUpFocus)
{
    EXPECT_TRUE(Key(keys::SDLK_ESCAPE));
    EXPECT_FALSE(T->bHasFocus);
    EXPECT_FALSE(Key(keys::SDLK_ESCAPE));
}

TEST_F(input, CopyAndCut)
{
    // Display mode: copy leaves the tokens out, cut keeps them on the clipboard and in the text.
    Load("{red}err{-} ok", GLTextArea::InlineColorsDisplay);
    ASSERT_TRUE(Key(keys::SDLK_C, false, true));
    ASSERT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(Written, (Strings{"err ok", "{red}err{-} ok"}));
    EXPECT_EQ(T->Text, "{red}{-}");
    EXPECT_EQ(Take(), (Strings{"clipboard:err ok", "clipboard:{red}err{-} ok", "changed:{red}{-}"}));
    // A selection in Display mode: copy the visible part of it.
    Load("a{red}bc{-}d", GLTextArea::InlineColorsDisplay);
    T->SetTextSelection(1, 8);
    Written.clear();
    ASSERT_TRUE(Key(keys::SDLK_C, false, true));
    EXPECT_EQ(Written, Strings{"bc"});
    // No selection on an editable area: the whole text goes, one signal with the empty text.
    Load("line one\nline two");
    Written.clear();
    ASSERT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(Written, Strings{"line one\nline two"});
    EXPECT_EQ(T->Text, "");
    EXPECT_EQ(Take(), (Strings{"clipboard:line one\nline two", "changed:"}));
    // Select all, then cut.
    Load("xyz");
    ASSERT_TRUE(Key(keys::SDLK_A, false, true));
    Written.clear();
    ASSERT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(Written, Strings{"xyz"});
    EXPECT_EQ(T->Text, "");
}

TEST_F(input, PasteLandsAtTheNextRender)
{
    Load("ab");
    Caret(1);
    gClipboard = "x\r\ny\x01";
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    WaitForRead();
    EXPECT_EQ(T->Text, "ab");
    Caret(2); // where the caret is when the paste lands
    Render();
    EXPECT_EQ(T->Text, "abx\ny");
    EXPECT_EQ(T->CursorPos, 5);
    EXPECT_EQ(Take(), (Strings{"clipboard:x\r\ny\x01", "changed:abx\ny"}));
    // Without focus the text is announced and dropped.
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    WaitForRead();
    T->bHasFocus = false;
    Render();
    EXPECT_EQ(T->Text, "abx\ny");
    EXPECT_EQ(Take(), Strings{"clipboard:x\r\ny\x01"});
}

TEST_F(input, MouseClicks)
{
    Columns(10, 5);
    Load("hello\nworld, wide\nx");
    T->bHasFocus = false;
    // A right click neither focuses nor moves the caret.
    Caret(2);
    T->EventMouseClick(1, X(4), Y(0));
    EXPECT_EQ(T->CursorPos, 2);
    EXPECT_FALSE(A::Dragging(*T));
    // A click places the caret (the right half of a column puts it after the character).
    T->EventMouseClick(0, X(3.6), Y(1));
    EXPECT_EQ(T->CursorPos, 10);
    EXPECT_TRUE(A::Dragging(*T));
    T->EventMouseRelease(0, X(3.6), Y(1));
    EXPECT_FALSE(A::Dragging(*T));
    // Shift+click extends from the previous caret; a plain click collapses.
    keys::SDL_SetModState(keys::SDL_KMOD_LSHIFT);
    T->EventMouseClick(0, X(2), Y(0));
    EXPECT_EQ(T->SelectedText(), "llo\nworl");
    keys::SDL_SetModState(keys::SDL_KMOD_NONE);
    T->EventMouseClick(0, X(1), Y(0));
    EXPECT_FALSE(T->HasTextSelection());
    EXPECT_EQ(T->CursorPos, 1);
    // Right of a short line: its end; above the area: the first row; below: the last shown.
    T->EventMouseClick(0, X(9), Y(0));
    EXPECT_EQ(T->CursorPos, 5);
    EXPECT_EQ(A::Hit(*T, X(1), T->LY1 + 0.3), 1);
    EXPECT_EQ(A::Hit(*T, X(0), T->LY2 - 0.3), A::LineStart(*T, 2) + 0); // row 3: "x"
    // The left edge of the second row of a wrapped line: its first character, shown at
    // the end of the first row.
    Load("world, wide");
    const int Raw = A::Hit(*T, X(0), Y(1));
    EXPECT_EQ(Raw, 10);
    EXPECT_EQ(A::RowCol(*T, Raw), std::make_pair(0, 10));
}

TEST_F(input, DragPastTheBottomEdge)
{
    Columns(10, 3);
    std::string Text;
    for (int i = 0; i < 10; ++i)
        Text += "row" + std::to_string(i) + "\n";
    Load(Text);
    const int Px = 50, Py = int((1.0 - Y(0)) * 250.0);
    PointerFrame(Px, Py, false);
    T->MouseProcessing();
    PointerFrame(Px, Py, true);
    T->EventMouseClick(0, Pointer.X3D, Pointer.Y3D);
    T->MouseProcessing();
    EXPECT_EQ(T->CursorPos, 0);
    // Far below the area: the selection reaches the last shown row, and does not scroll.
    PointerFrame(Px, 480, true);
    T->MouseProcessing();
    EXPECT_EQ(RowCol().first, 2);
    EXPECT_EQ(T->ScrollRow, 0);
    EXPECT_TRUE(T->HasTextSelection());
    EXPECT_EQ(A::Anchor(*T), 0);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    PointerFrame(Px, 480, false);
    T->MouseProcessing();
    EXPECT_FALSE(A::Dragging(*T));
    PointerFrame(Px, 300, false);
    T->MouseProcessing();
    EXPECT_EQ(RowCol().first, 2);
}

TEST_F(input, WheelMovesTheViewNotTheCaret)
{
    Columns(10, 5);
    std::string Text;
    for (int i = 0; i < 9; ++i)
        Text += "r" + std::to_string(i) + "\n";
    Load(Text); // 10 rows, 5 shown: at most 5
    Caret(1);
    PointerFrame(100, int((1.0 - Y(1)) * 250.0), false);
    for (int Notch = 0; Notch < 2; ++Notch) {
        Pointer.BeginFrame();
        Pointer.SetButton(4, true);
        App.BeginPointerFrame();
        T->MouseProcessing();
        Pointer.BeginFrame();
        Pointer.SetButton(4, false);
        App.BeginPointerFrame();
        T->MouseProcessing();
    }
    EXPECT_EQ(T->ScrollRow, 5);
    EXPECT_EQ(T->CursorPos, 1);
    T->MouseWheelRows = 1;
    Pointer.BeginFrame();
    Pointer.SetButton(3, true);
    App.BeginPointerFrame();
    T->MouseProcessing();
    EXPECT_EQ(T->ScrollRow, 4);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

} // namespace
