// GLTextInput's model: keys, typed text, limits, read-only, copy and cut, saved state,
// pointer placement of the caret and the blink clamps.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/desktop_clipboard.h"
#include "textinput_env.h"

namespace {

using namespace textinput_test;
using A = GLTextInputAccess;
using json = nlohmann::json;

// Adds a recording clipboard to the shared fixture, so copy and cut can be checked without a
// desktop. Take() yields the signals since its last call, which is why many tests call it after
// each stage.
class model : public TextInputTest
{
protected:
    void SetUp() override
    {
        TextInputTest::SetUp();
        // The provider reports success, so the field goes on as after a real copy. It captures
        // this, which ties it to the life of the fixture.
        DesktopClipboard::SetWriteTextProvider([this](const std::string& S) {
            Written.push_back(S);
            return true;
        });
    }
    void TearDown() override
    {
        // The hook is static and would outlast the test, leaving a lambda that points to a
        // destroyed fixture.
        DesktopClipboard::SetWriteTextProvider(nullptr);
        TextInputTest::TearDown();
    }
    // Texts handed to the clipboard, in order, kept apart from the signals so that a test can
    // check both.
    Strings Written;
};

TEST_F(model, ConstructedValues)
{
    // Fresh never gets Init(), so its colours are still null, while the fixture's T already has
    // them.
    GLTextInput Fresh;
    EXPECT_EQ(Fresh.Placeholder, "Type here...");
    EXPECT_EQ(Fresh.MaxLength, 256);
    EXPECT_EQ(Fresh.BorderWidth, 5.0);
    EXPECT_EQ(Fresh.PaddingPx, 6.0);
    EXPECT_EQ(Fresh.BlinkIntervalMs, 530u);
    EXPECT_EQ(Fresh.PasswordMask, '*');
    EXPECT_EQ(A::Anchor(Fresh), -1);
    EXPECT_EQ(A::Caret(Fresh), -1);
    EXPECT_EQ(Fresh.pBackColor, nullptr);
    ASSERT_NE(T->pCaretColor, nullptr);
    EXPECT_FLOAT_EQ(T->pCaretColor->G, 0.98f);
    EXPECT_FLOAT_EQ(T->pSelectionColor->Alpha, 0.65f);
}

TEST_F(model, TypingIntoTheLimit)
{
    // The limit counts bytes. With 3 of 4 used, the three-byte U+65E5 does not fit and nothing of
    // it enters, yet the input counts as consumed and no signal is sent. The one-byte d then fills
    // the last place.
    T->MaxLength = 4;
    T->SetText("abc", false);
    T->SetCursorToEnd();
    EXPECT_TRUE(T->HandleTextInput("\xE6\x97\xA5"));
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Take(), Strings{});
    EXPECT_TRUE(T->HandleTextInput("d"));
    EXPECT_EQ(T->Text, "abcd");
    EXPECT_EQ(Take(), Strings{"changed:abcd"});
    EXPECT_TRUE(T->HandleTextInputChar('e'));
    EXPECT_EQ(T->Text, "abcd");
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(model, TypedTextDropsControlBytes)
{
    // Tab, newline and 0x7F are dropped; a, b, c and the two bytes of U+00E9 remain, which puts
    // the caret at 5.
    EXPECT_TRUE(T->HandleTextInput("a\tb\nc\x7f\xC3\xA9"));
    EXPECT_EQ(T->Text, "abc\xC3\xA9");
    EXPECT_EQ(T->CursorPos, 5);
    // Input that is dropped whole still returns true but sends no signal: the list at the end of
    // the test holds just two changes.
    EXPECT_TRUE(T->HandleTextInput("\t"));
    EXPECT_TRUE(T->HandleTextInputChar('\n'));
    EXPECT_TRUE(T->HandleTextInputChar('\x80'));
    EXPECT_EQ(T->Text, "abc\xC3\xA9");
    // Malformed typed bytes: only the valid prefix enters.
    EXPECT_TRUE(T->HandleTextInput("x\xFFy"));
    EXPECT_EQ(T->Text, "abc\xC3\xA9x");
    EXPECT_EQ(Take(), Strings({"changed:abc\xC3\xA9", "changed:abc\xC3\xA9x"}));
}

TEST_F(model, KeyTable)
{
    // Byte offsets: h is 0, U+00E9 is 1 and 2, the rest 3 to 5, and the end is 6. That is why
    // Right goes from 1 to 3.
    T->SetText("h\xC3\xA9llo", false);
    T->CursorPos = 3;
    struct Step { keys::SDL_Keycode Key; bool Shift, Control, Alt; bool Consumed; int Caret; };
    const Step Steps[] = {
        {keys::SDLK_HOME, false, false, false, true, 0},
        {keys::SDLK_RIGHT, false, true, false, true, 1},
        {keys::SDLK_RIGHT, false, false, false, true, 3},
        {keys::SDLK_END, false, false, false, true, 6},
        {keys::SDLK_LEFT, false, false, false, true, 5},
        {keys::SDLK_TAB, false, false, false, false, 5},
        {keys::SDLK_UP, false, false, false, false, 5},
        {keys::SDLK_F5, false, false, false, false, 5},
        {keys::SDLK_Q, false, false, false, true, 5},    // arrives as text
        {keys::SDLK_Q, false, true, false, false, 5},    // unknown Ctrl key
        {keys::SDLK_HOME, false, false, true, false, 5}, // Alt is never ours
    };
    // The caret carries over from one step to the next, so adding or moving a row changes what the
    // later rows must expect.
    for (const Step& S : Steps) {
        EXPECT_EQ(Key(S.Key, S.Shift, S.Control, S.Alt), S.Consumed) << S.Key;
        EXPECT_EQ(T->CursorPos, S.Caret) << S.Key;
    }
    EXPECT_EQ(T->Text, "h\xC3\xA9llo");
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(model, ShiftSelectsAndLeftCollapsesFromTheCaret)
{
    T->SetText("h\xC3\xA9llo", false);
    T->CursorPos = 0;
    EXPECT_TRUE(Key(keys::SDLK_RIGHT, true));
    EXPECT_TRUE(Key(keys::SDLK_RIGHT, true));
    EXPECT_EQ(A::Anchor(*T), 0);
    EXPECT_EQ(A::Caret(*T), 3);
    EXPECT_EQ(T->CursorPos, 3);
    // Left without Shift steps one character back from the caret at 3, giving 1, and does not jump
    // to the start of the selection at 0.
    EXPECT_TRUE(Key(keys::SDLK_LEFT));
    EXPECT_EQ(T->CursorPos, 1);
    EXPECT_FALSE(A::HasSelection(*T));
    // Shift+End then Backspace removes the selection only.
    EXPECT_TRUE(Key(keys::SDLK_END, true));
    EXPECT_TRUE(Key(keys::SDLK_BACKSPACE));
    EXPECT_EQ(T->Text, "h");
    EXPECT_EQ(Take(), Strings{"changed:h"});
}

TEST_F(model, BackspaceAndDelete)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    T->SetText("a\xC3\xA9" "b", false);
    // Backspace at the start and Delete at the end are consumed, but change nothing and send no
    // signal.
    T->CursorPos = 0;
    EXPECT_TRUE(Key(keys::SDLK_BACKSPACE));
    T->CursorPos = 4;
    EXPECT_TRUE(Key(keys::SDLK_DELETE));
    EXPECT_EQ(Take(), Strings{});
    // Offset 3 lies just after U+00E9, so Backspace takes both its bytes and the caret goes to 1.
    T->CursorPos = 3;
    EXPECT_TRUE(Key(keys::SDLK_BACKSPACE));
    EXPECT_EQ(T->Text, "ab");
    EXPECT_EQ(T->CursorPos, 1);
    EXPECT_TRUE(Key(keys::SDLK_DELETE));
    EXPECT_EQ(T->Text, "a");
    EXPECT_EQ(T->CursorPos, 1);
    EXPECT_EQ(Take(), Strings({"changed:ab", "changed:a"}));
}

TEST_F(model, ReturnEscapeAndFocus)
{
    EXPECT_TRUE(Key(keys::SDLK_RETURN));
    EXPECT_TRUE(Key(keys::SDLK_KP_ENTER));
    EXPECT_EQ(Take(), Strings({"submitted:", "submitted:"}));
    T->SetText("x", false);
    EXPECT_TRUE(Key(keys::SDLK_ESCAPE));
    EXPECT_FALSE(T->bHasFocus);
    EXPECT_FALSE(Key(keys::SDLK_BACKSPACE));
    EXPECT_FALSE(T->HandleTextInput("y"));
    EXPECT_FALSE(T->HandleTextInputChar('y'));
    EXPECT_EQ(T->Text, "x");
    T->bHasFocus = true;
    // Focus alone is not enough: an inactive field refuses Return and submits nothing.
    T->bActive = false;
    EXPECT_FALSE(Key(keys::SDLK_RETURN));
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(model, ReadOnly)
{
    T->SetText("abc", false);
    T->SetCursorToEnd();
    T->bReadOnly = true;
    EXPECT_TRUE(T->HandleTextInput("d"));
    EXPECT_TRUE(T->HandleTextInputChar('d'));
    EXPECT_TRUE(Key(keys::SDLK_BACKSPACE));
    EXPECT_TRUE(Key(keys::SDLK_HOME));
    EXPECT_TRUE(Key(keys::SDLK_DELETE));
    // Cut in a read-only field acts as a copy. Nothing is selected here, so the whole text goes to
    // the clipboard and stays in the field.
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(Written, Strings{"abc"});
    EXPECT_TRUE(Key(keys::SDLK_A, false, true));
    EXPECT_TRUE(Key(keys::SDLK_C, false, true));
    EXPECT_TRUE(Key(keys::SDLK_RETURN));
    EXPECT_EQ(Take(), Strings({"clipboard:abc", "clipboard:abc", "submitted:abc"}));
}

TEST_F(model, CopyAndCut)
{
    T->SetText("hello", false);
    // With no selection, copy takes the whole text, and so does the second cut below, which
    // empties the field.
    EXPECT_TRUE(Key(keys::SDLK_C, false, true));
    EXPECT_EQ(Take(), Strings{"clipboard:hello"});
    Key(keys::SDLK_HOME);
    Key(keys::SDLK_RIGHT);
    Key(keys::SDLK_RIGHT, true);
    Key(keys::SDLK_RIGHT, true);
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(T->Text, "hlo");
    EXPECT_EQ(T->CursorPos, 1);
    EXPECT_EQ(Take(), Strings({"clipboard:el", "changed:hlo"}));
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(T->Text, "");
    EXPECT_EQ(T->CursorPos, 0);
    EXPECT_EQ(Take(), Strings({"clipboard:hlo", "changed:"}));
    // Cutting an empty field still writes an empty string and signals the clipboard, but sends no
    // change signal.
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(Take(), Strings{"clipboard:"});
    EXPECT_EQ(Written, Strings({"hello", "el", "hlo", ""}));
}

TEST_F(model, SelectAllAndTypeReplaces)
{
    T->SetText("abc", false);
    EXPECT_TRUE(Key(keys::SDLK_A, false, true));
    EXPECT_TRUE(T->HandleTextInput("\xC3\xA9"));
    EXPECT_EQ(T->Text, "\xC3\xA9");
    EXPECT_EQ(T->CursorPos, 2);
    // Replacing a selection sends one change signal, with the final text, and none for the state
    // in between.
    EXPECT_EQ(Take(), Strings{"changed:\xC3\xA9"});
}

TEST_F(model, SetTextCutsAndAlwaysEmits)
{
    T->SetText("abc", true);
    T->SetText("abc", true);
    EXPECT_EQ(Take(), Strings({"changed:abc", "changed:abc"}));
    T->MaxLength = 3;
    T->CursorPos = 3;
    // The text is 4 bytes and the limit 3. Cutting at 3 would split U+00E9, so the whole character
    // goes and 2 bytes stay; the caret at 3 is pulled back to the new end.
    T->SetText("ab\xC3\xA9", false);
    EXPECT_EQ(T->Text, "ab");
    EXPECT_EQ(T->CursorPos, 2);
    T->MaxLength = 0;
    T->SetText("xyz", false);
    EXPECT_EQ(T->Text, "");
    // SetText took the limit of 0 as it stood and kept no text; the clamp is what raises it to 1.
    A::Clamp(*T);
    EXPECT_EQ(T->MaxLength, 1);
}

TEST_F(model, SavedState)
{
    T->SetText("h\xC3\xA9llo", false);
    T->CursorPos = 3;
    json Saved = json::object();
    T->SerializeExtraState(Saved);
    EXPECT_EQ(Saved, json({{"text", "h\xC3\xA9llo"}, {"cursor_pos", 3}}));

    // Offset 2 falls inside U+00E9 and moves back to its start at 1; 99 and -7 are held to the
    // ends of the text.
    struct Case { json State; std::string Text; int Caret; };
    const Case Cases[] = {
        {{{"text", "h\xC3\xA9llo"}, {"cursor_pos", 2}}, "h\xC3\xA9llo", 1},
        {{{"text", "h\xC3\xA9llo"}, {"cursor_pos", 99}}, "h\xC3\xA9llo", 6},
        {{{"text", "abc"}, {"cursor_pos", -7}}, "abc", 0},
        {{{"text", "abc"}, {"cursor_pos", 1.5}}, "abc", 0},      // a float is ignored
        {{{"text", 12}, {"cursor_pos", 1}}, "", 0},               // wrong type keeps the text
        {{{"cursor_pos", 18446744073709551615ull}}, "", 0},
        {json::array({1, 2}), "", 0},
    };
    for (const Case& C : Cases) {
        // Starting from an empty field makes a rejected value visible: the text stays empty and
        // the caret at 0.
        T->SetText("", false);
        T->CursorPos = 0;
        T->ApplyExtraState(C.State);
        EXPECT_EQ(T->Text, C.Text) << C.State.dump();
        EXPECT_EQ(T->CursorPos, C.Caret) << C.State.dump();
        EXPECT_FALSE(A::HasSelection(*T));
    }
    // Applying saved state is silent: no case above sent a change signal.
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(model, StateVersionsAndMigration)
{
    EXPECT_EQ(T->GetStateVersion(), 2);
    EXPECT_TRUE(T->CanApplyStateVersion(1));
    EXPECT_TRUE(T->CanApplyStateVersion(2));
    EXPECT_FALSE(T->CanApplyStateVersion(3));
    EXPECT_EQ(T->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));

    // A version 1 state without a caret gets the text's length, here 3; one that already has a
    // caret keeps it.
    json V1 = {{"text", "abc"}};
    EXPECT_TRUE(T->MigrateExtraState(V1, 1));
    EXPECT_EQ(V1["cursor_pos"], 3);
    EXPECT_EQ(V1["state_version"], 2);
    json V1Caret = {{"text", "abc"}, {"cursor_pos", 1}};
    EXPECT_TRUE(T->MigrateExtraState(V1Caret, 1));
    EXPECT_EQ(V1Caret["cursor_pos"], 1);
    json V3 = {{"text", "abc"}};
    EXPECT_FALSE(T->MigrateExtraState(V3, 3));
    json NotObject = json::array();
    EXPECT_TRUE(T->MigrateExtraState(NotObject, 1));

    // Through the base: version 1 state lands with the caret at the end; version 3 is skipped.
    T->ApplyState({{"state_version", 1}, {"text", "abc"}}, nullptr);
    EXPECT_EQ(T->Text, "abc");
    EXPECT_EQ(T->CursorPos, 3);
    T->ApplyState({{"state_version", 3}, {"text", "zzz"}}, nullptr);
    EXPECT_EQ(T->Text, "abc");
}

TEST_F(model, PasswordModeSavesNothing)
{
    T->SetText("secret", false);
    // The mode is set after the text, so both answers depend on the flag at the time of the call.
    T->bPasswordMode = true;
    EXPECT_EQ(T->GetStatePersistenceFlags(), 0u);
    EXPECT_FALSE(T->ShouldSerializeState());
}

TEST_F(model, HitCursorPos)
{
    Place();
    T->FontPx = 20; // no text renderer: 10 pixels a column, 0.02 NDC
    ASSERT_NEAR(A::Advance(*T), 0.02, 1e-12);
    T->SetText("a\xE6\x97\xA5" "b", false); // a, U+65E5 (two columns), b
    // The text starts 6 pixels of padding right of the box edge at -0.5; at 0.002 NDC a pixel that
    // is 0.012.
    const double X0 = -0.5 + 0.012;
    const auto At = [&](double Column) { return A::Hit(*T, X0 + Column * 0.02); };
    EXPECT_EQ(At(-3.0), 0);
    EXPECT_EQ(At(0.4), 0);  // left half of a
    EXPECT_EQ(At(0.6), 1);  // right half of a
    EXPECT_EQ(At(1.4), 1);  // left quarter of the wide character
    // The caret passes a character half a column after its left edge, even a wide one: U+65E5
    // covers columns 1 to 3, yet 1.6 already gives the offset behind it.
    EXPECT_EQ(At(1.6), 4);
    EXPECT_EQ(At(2.9), 4);
    EXPECT_EQ(At(3.4), 4);
    EXPECT_EQ(At(3.6), 5);
    EXPECT_EQ(At(40.0), 5); // right of the text
    // A column far beyond the range of int must still end at the text's length.
    EXPECT_EQ(A::Hit(*T, 1e300), 5);
    // The prefix shifts the text.
    T->sPrefix = "$$";
    EXPECT_EQ(At(2.4), 0);
    EXPECT_EQ(At(2.6), 1);
    // Combining marks stay with their character; stray bytes end the walk.
    T->sPrefix.clear();
    T->SetText("e\xCC\x81x\x80\x80", false);
    // The letter and its two-byte accent share one column, so passing its middle skips 3 bytes.
    EXPECT_EQ(At(0.6), 3);
    // The stray bytes sit at 4 and 5: column 2.6 lands after the first, and column 9 stops at the
    // text's length, 6.
    EXPECT_EQ(At(2.6), 5);
    EXPECT_EQ(At(9.0), 6);
    // An empty rectangle gives 0.
    T->LX2 = T->LX1;
    EXPECT_EQ(At(2.0), 0);
}

TEST_F(model, ClickPlacesTheCaretAndShiftExtends)
{
    Place();
    T->FontPx = 20;
    T->SetText("hello", false);
    T->bHasFocus = false;
    const double X0 = -0.5 + 0.012;
    T->EventMouseClick(0, X0 + 1.1 * 0.02, 0.0);
    EXPECT_EQ(T->CursorPos, 1);
    // EventMouseClick takes no modifiers, so Shift is set in the global key state, and has to be
    // cleared again below. The caret of the first click, 1, becomes the anchor.
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_RSHIFT);
    T->EventMouseClick(0, X0 + 3.9 * 0.02, 0.0);
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(T->CursorPos, 4);
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
    T->EventMouseClick(2, X0, 0.0); // other buttons are ignored
    EXPECT_EQ(T->CursorPos, 4);
}

TEST_F(model, DragSelects)
{
    Place();
    T->FontPx = 20;
    T->SetText("hello", false);
    const int Y = 250;
    // Turns a text column into a window pixel, 500 pixels to one NDC unit: column 1 is about 266.
    // Truncation loses less than a pixel, a tenth of a column, too little to change the caret.
    const auto PxAt = [](double Column) { return int((-0.5 + 0.012 + Column * 0.02 + 1.0) * 500.0); };
    PointerFrame(PxAt(1.0), Y, true);
    T->MouseProcessing();
    EXPECT_EQ(T->CursorPos, 1);
    PointerFrame(PxAt(3.0), Y, true);
    T->MouseProcessing();
    EXPECT_EQ(A::Anchor(*T), 1);
    EXPECT_EQ(T->CursorPos, 3);
    PointerFrame(PxAt(40.0), 10, true); // outside the box, still dragging
    T->MouseProcessing();
    EXPECT_EQ(T->CursorPos, 5);
    // The release ends the drag. Without this frame the next one would count as the same held
    // button and the caret would follow the pointer.
    PointerFrame(PxAt(40.0), 10, false);
    T->MouseProcessing();
    PointerFrame(PxAt(0.0), 10, true); // a press outside does not start a drag
    T->MouseProcessing();
    EXPECT_EQ(T->CursorPos, 5);
    EXPECT_EQ(A::Anchor(*T), 1);
}

TEST_F(model, BlinkIntervalClampedAtNextRender)
{
    Place();
    // BlinkIntervalMs is a plain field that can be set to anything, so Render pulls it into 120 to
    // 2000: 50 rises to 120 and 5000 drops to 2000.
    T->BlinkIntervalMs = 50;
    Rend.beginFrame();
    T->Render(-0.5, 0.1, 0.5, -0.1, 0.0, 0.0);
    EXPECT_EQ(T->BlinkIntervalMs, 120u);
    T->BlinkIntervalMs = 5000;
    T->Render(-0.5, 0.1, 0.5, -0.1, 0.0, 0.0);
    EXPECT_EQ(T->BlinkIntervalMs, 2000u);
    Rend.endFrame();
}

} // namespace
