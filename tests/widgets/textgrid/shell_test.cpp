// The text grid's shell on the window tests' core (recording renderer, no text renderer, so
// nothing touches GL): Init's grid, the key and typed-text mapping, copy and cut through the
// write provider, paste through a fake read provider landing at the next render, pointer
// placement, drag selection, the wheel and a dragged bar, and Destroy during a read.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"
#include "textgrid_access.h"
#include "widgets/glscrollbarv.h"
#include "window_env.h"

namespace {

namespace keys = sdl_compat;
using A = GLTextAccess;

// What the fake read provider returns. The read runs beside the test's thread and this string has
// no lock, so a test sets it before starting a paste and leaves it alone until that read has
// ended.
std::string gClipboard;
// While false, a started read stays in the provider, which lets a test render a frame with the
// paste still in flight.
std::atomic<bool> gRelease{true};
// Set by the provider on entry and reset in SetUp, so a test can wait until a read has really
// begun.
std::atomic<bool> gEntered{false};
// Makes the provider ignore gRelease, so that a stop request is what ends the read.
std::atomic<bool> gBlockUntilStopping{false};

// Hosts one focused grid in a window and replaces both clipboard directions: writes are collected
// in Written, reads are steered by the globals above. Tests call the key handlers directly, send
// the pointer through the host window, and call Render where placement or a finished paste is
// needed.
class shell : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        keys::SDL_SetModState(keys::SDL_KMOD_NONE);
        // The globals outlive a test, so each one starts from an empty clipboard and a read that
        // finishes at once.
        gClipboard.clear();
        gRelease = true;
        gEntered = false;
        gBlockUntilStopping = false;
        // Captures this, so it must be taken out again in TearDown before the fixture object goes
        // away.
        DesktopClipboard::SetWriteTextProvider([this](const std::string& S) {
            Written.push_back(S);
            return true;
        });
        DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>& Stopping, std::string& Out) {
            gEntered = true;
            // Polls every millisecond. The loop ends on Stopping, or once gRelease is true and
            // gBlockUntilStopping is false.
            while (!Stopping && (!gRelease || gBlockUntilStopping))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Tested again after the loop because either condition may have ended it; a stopped
            // read reports failure and leaves Out untouched.
            if (Stopping)
                return false;
            Out = gClipboard;
            return true;
        });
        Host = App.EmplaceWindow<GLWindow>(1, 1);
        Host->SetGeometry(-0.8, 0.8, 0.8, -0.8);
        Host->bHasFocus = true;
        T = Host->EmplaceChild<GLText>(3, 3);
        // The grid takes up the whole of its host's area.
        T->SX1 = 0.0, T->SY1 = 0.0, T->SX2 = 1.0, T->SY2 = 1.0;
        T->bHasFocus = true;
    }
    void TearDown() override
    {
        // The flags are opened first so that a read still waiting in the provider can finish while
        // the windows are torn down. The providers are removed last, when no widget is left to use
        // them.
        gRelease = true;
        gBlockUntilStopping = false;
        keys::SDL_SetModState(keys::SDL_KMOD_NONE);
        WindowTest::TearDown();
        DesktopClipboard::SetWriteTextProvider(nullptr);
        DesktopClipboard::SetReadTextProvider(nullptr);
    }
public:
    // Public for the key table's lambdas.
    bool Key(keys::SDL_Keycode K, bool Shift = false, bool Control = false, bool Alt = false)
    {
        return T->HandleGlobalKey(int(K), Shift, Control, Alt);
    }
    // One frame of the widget as its window draws it (placement, paste, drawing).
    void Render()
    {
        // Cleared first, so that counts taken after this helper belong to this one frame.
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        T->Render(0.0, 0.0);
        Rend.endFrame();
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    // A pointer frame at the centre of grid cell (Row, Col), through the host window; a wheel
    // step when Wheel is not 0 (positive: up).
    void Frame(int Row, int Col, bool bDown, int Wheel = 0)
    {
        // Uses the rectangle stored by the last render, so a test must call Render before its
        // first Frame. Row and Col may lie outside the grid; the formula then gives a point beyond
        // its edge.
        const double CW = (T->LX2 - T->LX1) / T->NumCols, CH = (T->LY1 - T->LY2) / T->NumRows;
        const double X = T->LX1 + (Col + 0.5) * CW, Y = T->LY1 - (Row + 0.5) * CH;
        // From NDC to pixels: x runs from -1 at the left to 1 at the right, while y is flipped
        // because pixel rows count downwards. The centre, 0, 0, becomes half the width and half
        // the height.
        PointerFrame(int((X + 1.0) * 0.5 * Screen.Width), int((1.0 - Y) * 0.5 * Screen.Height), bDown);
        // Added before MouseProcessing, so that the step belongs to the frame the window is about
        // to handle.
        Pointer.AddWheel(Wheel);
        Host->MouseProcessing();
    }
    // One wheel step over the grid (positive: up), after an idle frame: the window passes a
    // wheel step on as a press edge.
    void Wheel(int Steps)
    {
        Frame(5, 5, false);
        Frame(5, 5, false, Steps);
    }
    void WaitIdle()
    {
        // The deadline turns a read that never ends into a failed test instead of a hanging one.
        // Waiting does not insert anything: the text arrives with the render that follows.
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (A::ReadRunning(*T) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(A::ReadRunning(*T));
    }
    void Select(size_t Anchor, size_t End)
    {
        // The first call drops any older selection and sets the anchor, the second extends from
        // there. End may be smaller than Anchor, and the cursor finishes at End.
        A::SetCursor(*T, Anchor, false);
        A::SetCursor(*T, End, true);
    }

    GLWindow* Host = nullptr;
    GLText* T = nullptr;
    // Every text sent to the clipboard, in order. Comparing the whole list also catches a write
    // that should not have happened.
    std::vector<std::string> Written;
};

TEST_F(shell, InitGivesAnEditable80By24GridWithOneEmptyRow)
{
    EXPECT_EQ(T->NumCols, 80);
    EXPECT_EQ(T->NumRows, 24);
    EXPECT_TRUE(T->bEditable);
    EXPECT_TRUE(T->bHasBorder);
    EXPECT_GT(T->BorderWidth, 0.0);
    for (const GLColor* Colour : {T->pBackgroundColor, T->pTextColor, T->pBorderColor, T->pCursorColor})
        EXPECT_NE(Colour, nullptr);
    EXPECT_EQ(T->WrappedRowCount, 1);
    // The arrays cover the wrapped rows, not all 24 visible ones: an empty text still has one row
    // of 80 cells. Index -1 marks a cell with no text byte behind it.
    EXPECT_EQ(T->GridChars, std::vector<char>(80, ' '));
    EXPECT_EQ(T->GridTextIndex, std::vector<int>(80, -1));
    EXPECT_EQ(T->RowStart, std::vector<size_t>{0});
    EXPECT_EQ(T->RowEnd, std::vector<size_t>{0});
    EXPECT_STREQ(T->GetStateType(), "GLText");
    GLChildWindow::json Extra = GLChildWindow::json::object();
    T->SerializeExtraState(Extra);
    // The grid adds nothing to the saved state.
    EXPECT_TRUE(Extra.empty()) << Extra.dump();

    // The first render lays the grid over the placed rectangle: 80 cells across it.
    T->SetText(std::string(100, 'a') + " " + std::string(70, 'b'));
    // The 100 letters break hard into 80 and 20. The rest of that row has no room for the 70 that
    // follow, as 20 + 1 + 70 is 91, so they wrap to a third row.
    EXPECT_EQ(T->WrappedRowCount, 3);
    Render();
    ASSERT_GT(T->LX2, T->LX1);
    const auto Back = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Back.size(), 1u) << "no text renderer: the background only";
    const double CW = (T->LX2 - T->LX1) / 80.0;
    // The middle of the last of 80 columns, just below the top edge: row 0, column 79.
    EXPECT_EQ(A::Pointer(*T, T->LX1 + 79.5 * CW, T->LY1 - 0.001), 79u);
}

TEST_F(shell, KeysAndTypedText)
{
    using Edit = bool (*)(shell&);
    // One key or typed text applied to a fresh text. Act is a plain function pointer, so the
    // lambdas in the table cannot capture and receive the fixture as an argument.
    struct Case
    {
        std::string Name;
        std::string Text;
        // Used when Selection is empty; otherwise the cursor starts at Selection.second.
        size_t From;
        std::pair<size_t, size_t> Selection; // equal ends: none
        Edit Act;
        bool Consumed;
        std::string WantText;
        size_t WantCursor;
        std::pair<size_t, size_t> WantSelection; // equal ends: none
    };
// Variadic because the number of modifiers differs from row to row; those left out keep Key's
// default of false.
#define KEY(...) [](shell& S) { return S.Key(__VA_ARGS__); }
    // Offsets count bytes, newlines included: in "ab\ncd" the second row starts at 3, so down from
    // index 1 lands on 4. Typed text drops tabs, newlines and high bytes, so of the seven bytes in
    // the "typed printable ascii" row three are inserted and the cursor goes from 1 to 4.
    const std::vector<Case> Cases = {
        {"left", "abcd", 2, {0, 0}, KEY(keys::SDLK_LEFT), true, "abcd", 1, {0, 0}},
        {"shift right", "abcd", 1, {0, 0}, KEY(keys::SDLK_RIGHT, true), true, "abcd", 2, {1, 2}},
        {"shift left extends", "abcd", 2, {3, 2}, KEY(keys::SDLK_LEFT, true), true, "abcd", 1, {3, 1}},
        {"plain move clears", "abcd", 2, {3, 2}, KEY(keys::SDLK_RIGHT), true, "abcd", 3, {0, 0}},
        {"down", "ab\ncd", 1, {0, 0}, KEY(keys::SDLK_DOWN), true, "ab\ncd", 4, {0, 0}},
        {"shift up", "ab\ncd", 4, {0, 0}, KEY(keys::SDLK_UP, true), true, "ab\ncd", 1, {4, 1}},
        {"home", "ab\ncd", 5, {0, 0}, KEY(keys::SDLK_HOME), true, "ab\ncd", 3, {0, 0}},
        {"shift end", "ab\ncd", 3, {0, 0}, KEY(keys::SDLK_END, true), true, "ab\ncd", 5, {3, 5}},
        {"backspace", "abcd", 2, {0, 0}, KEY(keys::SDLK_BACKSPACE), true, "acd", 1, {0, 0}},
        {"delete", "abcd", 2, {0, 0}, KEY(keys::SDLK_DELETE), true, "abd", 2, {0, 0}},
        {"delete a selection", "abcd", 3, {1, 3}, KEY(keys::SDLK_DELETE), true, "ad", 1, {0, 0}},
        {"return", "ab", 1, {0, 0}, KEY(keys::SDLK_RETURN), true, "a\nb", 2, {0, 0}},
        {"keypad enter", "ab", 2, {0, 0}, KEY(keys::SDLK_KP_ENTER), true, "ab\n", 3, {0, 0}},
        {"tab", "ab", 1, {0, 0}, KEY(keys::SDLK_TAB), true, "a\tb", 2, {0, 0}},
        {"return replaces", "abcd", 3, {1, 3}, KEY(keys::SDLK_RETURN), true, "a\nd", 2, {0, 0}},
        // Printable keys come again as typed text: consumed, nothing inserted yet.
        {"printable key", "ab", 1, {0, 0}, KEY(keys::SDL_Keycode('x')), true, "ab", 1, {0, 0}},
        {"alt is not ours", "ab", 1, {0, 0}, KEY(keys::SDLK_LEFT, false, false, true), false, "ab", 1, {0, 0}},
        {"unknown key", "ab", 1, {0, 0}, KEY(keys::SDLK_F1), false, "ab", 1, {0, 0}},
        {"ctrl+a", "abcd", 2, {0, 0}, KEY(keys::SDLK_A, false, true), true, "abcd", 4, {0, 4}},
        {"ctrl+c keeps", "abcd", 3, {1, 3}, KEY(keys::SDLK_C, false, true), true, "abcd", 3, {1, 3}},
        {"ctrl+x cuts", "abcd", 3, {1, 3}, KEY(keys::SDLK_X, false, true), true, "ad", 1, {0, 0}},
        {"typed printable ascii", "ab", 1, {0, 0},
         [](shell& S) { return S.T->HandleTextInput("x\xC3\xA9\ty\n~"); }, true, "axy~b", 4, {0, 0}},
        {"typed text replaces", "abcd", 3, {1, 3}, [](shell& S) { return S.T->HandleTextInput("Z"); }, true, "aZd",
         2, {0, 0}},
        {"typed char", "ab", 2, {0, 0}, [](shell& S) { return S.T->HandleTextInputChar('!'); }, true, "ab!", 3,
         {0, 0}},
        {"typed control char", "ab", 2, {0, 0}, [](shell& S) { return S.T->HandleTextInputChar('\x7f'); }, true,
         "ab", 2, {0, 0}},
        {"typed high byte", "ab", 2, {0, 0}, [](shell& S) { return S.T->HandleTextInputChar('\xE9'); }, true, "ab",
         2, {0, 0}},
    };
#undef KEY
    // All cases share one widget, so text, cursor and selection are set anew for each. Written is
    // not cleared and is checked once after the loop.
    for (const Case& C : Cases) {
        T->SetText(C.Text);
        A::SetCursor(*T, C.Selection.first != C.Selection.second ? C.Selection.first : C.From, false);
        if (C.Selection.first != C.Selection.second)
            A::SetCursor(*T, C.Selection.second, true);
        EXPECT_EQ(C.Act(*this), C.Consumed) << C.Name;
        EXPECT_EQ(T->Text, C.WantText) << C.Name;
        EXPECT_EQ(T->CursorIndex, C.WantCursor) << C.Name;
        const bool bWantSelection = C.WantSelection.first != C.WantSelection.second;
        EXPECT_EQ(T->bHasSelection, bWantSelection) << C.Name;
        if (bWantSelection) {
            // Compared as anchor and end, not as a sorted range, so an extension to the left must
            // come out as {3, 1}. Without a wanted selection the two values are not looked at.
            EXPECT_EQ(std::make_pair(T->SelectionAnchor, T->SelectionEnd), C.WantSelection) << C.Name;
        }
    }
    EXPECT_EQ(Written, (std::vector<std::string>{"bc", "bc"})) << "ctrl+c and ctrl+x";
}

TEST_F(shell, KeysNeedFocusAndEditsNeedEditable)
{
    T->SetText("abcd");
    A::SetCursor(*T, 2, false);
    T->bHasFocus = false;
    EXPECT_FALSE(Key(keys::SDLK_LEFT));
    EXPECT_FALSE(T->HandleTextInput("x"));
    EXPECT_EQ(T->CursorIndex, 2u);

    T->bHasFocus = true;
    T->bEditable = false;
    // False means the key was not consumed, which differs from a key that is taken but has no
    // effect.
    EXPECT_FALSE(Key(keys::SDLK_BACKSPACE));
    EXPECT_FALSE(Key(keys::SDLK_RETURN));
    EXPECT_FALSE(Key(keys::SDLK_V, false, true));
    EXPECT_FALSE(T->HandleTextInput("x"));
    // Ctrl+X is still consumed here, yet the text stays whole; with nothing selected it also
    // writes nothing, as the list at the end shows.
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(T->Text, "abcd");
    EXPECT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorIndex, 1u) << "moves still work";
    Select(0, 2);
    EXPECT_TRUE(Key(keys::SDLK_C, false, true));
    EXPECT_EQ(Written, std::vector<std::string>{"ab"}) << "copying still works";
}

TEST_F(shell, PasteLandsAtTheNextRenderReplacingTheSelection)
{
    T->SetText("<selected>");
    // Covers the word between the angle brackets: byte 0 is "<" and byte 9 is ">".
    Select(1, 9);
    // Pasted bytes go in unchanged: newlines, tabs and UTF-8 included.
    gClipboard = "a\tb\n\xC3\xA9";
    // Must come before the key press, or the read could finish before the first render looks for
    // it.
    gRelease = false;
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    Render();
    EXPECT_EQ(T->Text, "<selected>") << "the read is still running";
    EXPECT_EQ(Rend.Count("invalidateFullFrame"), 1u) << "a frame is asked for while the paste is in flight";
    gRelease = true;
    WaitIdle();
    EXPECT_EQ(T->Text, "<selected>") << "nothing lands before the render";
    Render();
    EXPECT_EQ(T->Text, "<a\tb\n\xC3\xA9>");
    // Six bytes went in at index 1, the accented letter counting as two, so the cursor stands at
    // 7, before the ">".
    EXPECT_EQ(T->CursorIndex, 7u);
    EXPECT_FALSE(T->bHasSelection);
    EXPECT_EQ(T->WrappedRowCount, 2);
    EXPECT_EQ(Rend.Count("invalidateFullFrame"), 0u);

    // Collected while hidden too; an empty clipboard changes nothing.
    gClipboard = "!";
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    WaitIdle();
    T->bVisible = false;
    // Called directly and outside a frame, since a hidden grid is expected to collect the paste
    // without drawing.
    T->Render(0.0, 0.0);
    EXPECT_EQ(T->Text, "<a\tb\n\xC3\xA9!>");
    T->bVisible = true;
    // The earlier read was waited for and collected, so the string can be changed again.
    gClipboard.clear();
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    WaitIdle();
    Render();
    EXPECT_EQ(T->Text, "<a\tb\n\xC3\xA9!>");
}

TEST_F(shell, ClickDragSelectsAndShiftClickExtends)
{
    T->SetText("first line\nsecond line\nthird");
    // Places the grid first, because Frame works from the stored rectangle.
    Render();
    // A frame with the button up comes first, so that the next one is a press and not the
    // continuation of a drag.
    Frame(0, 3, false);
    Frame(0, 3, true);
    EXPECT_EQ(T->CursorIndex, 3u);
    EXPECT_FALSE(T->bHasSelection);
    Frame(1, 4, true); // drag
    // Row 1 starts at 11, behind ten letters and a newline, so column 4 is index 15. The row's end
    // is 22 and row 2 starts at 23.
    EXPECT_EQ(T->CursorIndex, 15u);
    EXPECT_TRUE(T->bHasSelection);
    EXPECT_EQ(std::make_pair(T->SelectionAnchor, T->SelectionEnd), std::make_pair(size_t(3), size_t(15)));
    Frame(1, 40, true); // right of the row: its end
    EXPECT_EQ(T->SelectionEnd, 22u);
    Frame(1, 40, false);
    Frame(2, 1, false); // moving without the button changes nothing
    EXPECT_EQ(T->SelectionEnd, 22u);
    // A new press starts afresh; with Shift held it extends from the cursor.
    Frame(2, 1, true);
    EXPECT_FALSE(T->bHasSelection);
    EXPECT_EQ(T->CursorIndex, 24u);
    Frame(2, 1, false);
    // The click takes Shift from the modifier state, not from an argument. It stays set for the
    // rest of the test and is cleared in TearDown.
    keys::SDL_SetModState(keys::SDL_KMOD_LSHIFT);
    Frame(0, 0, true);
    EXPECT_TRUE(T->bHasSelection);
    // The anchor is the cursor's old place, 24, and the end is the clicked cell, so the selection
    // runs backwards.
    EXPECT_EQ(std::make_pair(T->SelectionAnchor, T->SelectionEnd), std::make_pair(size_t(24), size_t(0)));
    // Above and right of the widget the drag clamps to its edges: the first row's end.
    Frame(-3, 85, true);
    EXPECT_EQ(T->SelectionEnd, 10u);
}

TEST_F(shell, WheelScrollsThreeRowsAndADraggedBarIsFollowed)
{
    std::string Lines;
    for (int i = 0; i < 40; ++i)
        Lines += "line " + std::to_string(i) + "\n";
    // The trailing newline opens an empty row 41, and 41 - 24 leaves 17 as the largest scroll.
    T->SetText(Lines); // 41 rows in 24: up to 17
    GLScrollBarV Bar;
    T->AttachScrollBars(&Bar, nullptr);
    Render();
    ASSERT_EQ(A::MaxScrollRow(*T), 17);
    Wheel(-1);
    EXPECT_EQ(T->ScrollRow, 3);
    Wheel(-1);
    EXPECT_EQ(T->ScrollRow, 6);
    // The bar's scale is upside down compared with the rows: 1 is the top and 0 the bottom, so row
    // 6 of 17 is about 0.647.
    EXPECT_DOUBLE_EQ(Bar.Value, 1.0 - 6.0 / 17.0);
    Wheel(1);
    EXPECT_EQ(T->ScrollRow, 3);
    Wheel(1);
    Wheel(1);
    EXPECT_EQ(T->ScrollRow, 0) << "clamped at the top";
    EXPECT_EQ(T->CursorIndex, 0u) << "the wheel does not move the cursor";
    // Ten steps would be 30 rows, well past the limit of 17.
    for (int i = 0; i < 10; ++i)
        Wheel(-1);
    EXPECT_EQ(T->ScrollRow, 17) << "clamped at the bottom";

    // The bar's thumb dragged to a quarter from the bottom: read back into the scroll.
    Bar.bDragging = true;
    Bar.Value = 0.25;
    Frame(5, 5, false);
    // (1 - 0.25) * 17 is 12.75, which is rounded to 13, not cut to 12.
    EXPECT_EQ(T->ScrollRow, 13);
    // This time a render, without a pointer frame, picks the dragged value up.
    Bar.Value = 1.0;
    Render();
    EXPECT_EQ(T->ScrollRow, 0);
    // A released bar is written, not read.
    Bar.bDragging = false;
    // Read back, this value would scroll to row 17. The scroll stays at 0, and Sync then
    // overwrites the bar with 1.
    Bar.Value = 0.0;
    Frame(5, 5, false);
    EXPECT_EQ(T->ScrollRow, 0);
    A::Sync(*T);
    EXPECT_DOUBLE_EQ(Bar.Value, 1.0);
}

TEST_F(shell, DestroyStopsAReadThatBlocksUntilStopping)
{
    T->SetText("keep");
    // Set before the paste starts, so that the read cannot slip through with an empty result.
    gBlockUntilStopping = true;
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the provider itself to be running; otherwise Destroy might come before the read
    // had begun and the blocking case would go untested.
    while (!gEntered && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gEntered);
    EXPECT_TRUE(A::ReadRunning(*T));
    T->Destroy();
    // Destroy has to signal the stop and see the read ended before it returns, as there is no
    // waiting here. The colour pointers are null afterwards while the text is kept.
    EXPECT_FALSE(A::ReadRunning(*T));
    EXPECT_EQ(T->pBackgroundColor, nullptr);
    EXPECT_EQ(T->pCursorColor, nullptr);
    EXPECT_EQ(T->Text, "keep");
    // The window destroys its children again at teardown: a second Destroy is harmless.
}

} // namespace
