// GLSpinBox: the edge cases as a table, both key tables with the Shift factor, the mouse and
// the wheel, holding a button over a second of replaced ticks, the draw calls on the
// recording renderer, and the guarded numbers: NaN, four hundred typed digits, 1e300 through
// the editor, saved values of every JSON number kind.
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glspinbox.h"

namespace {

namespace keys = sdl_compat;
using json = nlohmann::json;
using Strings = std::vector<std::string>;

// The clock the tests move by hand. Starting at 1000 keeps a repeat deadline distinct from the 0
// that NextRepeatMs holds when no button is held.
std::uint64_t gTicks = 1000;
std::uint64_t Ticks()
{
    return gTicks;
}

// The %g format drops trailing zeros and keeps the sign of zero, so 3.0 logs as "3" and a parsed
// "-0." logs as "-0". Expected log strings have to be written in that form.
std::string Num(double V)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%g", V);
    return Text;
}

// Fixture shared by all the spin box tests. Make builds the widget and wires its signals to Log,
// Key feeds the keyboard handler directly, and the pointer goes through the base's Frame with
// positions from DecX and IncX. Time passes only when a test changes gTicks.
class spin : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // gTicks is a global, so a test that moved it would otherwise hand its time on to the next
        // one.
        gTicks = 1000;
        keys::SetTickSource(Ticks);
    }
    void TearDown() override
    {
        // The replaced tick source is removed before the base tears down, so it does not stay in
        // force after the test.
        keys::SetTickSource(nullptr);
        WidgetFixture::TearDown();
    }
    // A spin box in the host window with its signals logged, laid out by one frame.
    GLSpinBox* Make(int Key = 1)
    {
        // A table test calls Make once per row with the same key, so the previous widget is
        // destroyed and its map entry erased before the new one is added. Do not use a pointer
        // from an earlier call after this.
        if (GLChildWindow* Old = Host->GetChild(Key)) {
            Old->Destroy();
            Host->GLChildWindowMap.erase(Key);
        }
        auto* S = Add<GLSpinBox>(Key, 0.1, 0.1, 0.6, 0.2);
        // Both signals go into one list with different prefixes, so a test can check their order
        // relative to each other as well as their values.
        S->SignalValueChanged.connect([this](double V) { Log.push_back("value " + Num(V)); });
        S->SignalValuePreviewChanged.connect([this](double V) { Log.push_back("preview " + Num(V)); });
        // The frame fills in LX1 to LY2, which DecX, IncX and the centre helpers read. Without it,
        // pointer positions would be computed from a rectangle that has not been laid out.
        Draw();
        return S;
    }
    Strings TakeLog()
    {
        // Swapping empties Log, so each call returns only the signals since the previous one.
        Strings Out;
        Out.swap(Log);
        return Out;
    }
    bool Key(GLSpinBox& S, int KeySym, bool bShift = false) { return S.HandleGlobalKey(KeySym, bShift, false, false); }
    // Centres of the parts.
    static double DecX(const GLSpinBox& S) { return S.LX1 + 0.5 * S.ButtonWidthRatio * (S.LX2 - S.LX1); }
    // Half a button width in from the right edge: a widget 1.0 wide with a ratio of 0.18 has this
    // centre 0.09 from its edge. DecX mirrors it from the left.
    static double IncX(const GLSpinBox& S) { return S.LX2 - 0.5 * S.ButtonWidthRatio * (S.LX2 - S.LX1); }
    Strings Log;
};

// ---- Edge cases -----------------------------------------------------------------------------

struct EdgeCase
{
    const char* Name;
    // Each body captures the fixture and builds its own spin box, so no case depends on the values
    // an earlier one left in its widget.
    std::function<void()> Run;
};

TEST_F(spin, EdgeCases)
{
    const std::vector<EdgeCase> Cases = {
        {"SetRange(10, 0) orders the ends and clamps silently", [this] {
             GLSpinBox* S = Make();
             // 50 fits the default range of 0 to 100, so it is the later SetRange that has to pull
             // the value down to 10.
             S->SetValue(50, false);
             S->SetRange(10, 0);
             EXPECT_EQ(S->MinValue, 0.0);
             EXPECT_EQ(S->MaxValue, 10.0);
             EXPECT_EQ(S->Value, 10.0);
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"integer mode rounds halves away from zero before clamping", [this] {
             GLSpinBox* S = Make();
             S->bIntegerMode = true;
             S->SetRange(-10, 10);
             S->SetValue(2.5, true);
             EXPECT_EQ(S->Value, 3.0);
             S->SetValue(-2.5, true);
             EXPECT_EQ(S->Value, -3.0);
             S->SetRange(0, 100);
             S->SetValue(250, true);
             // The repeat clamps to the 100 already stored. No change means no signal, hence a
             // single "value 100" in the log.
             S->SetValue(250, true);
             EXPECT_EQ(S->Value, 100.0);
             EXPECT_EQ(TakeLog(), (Strings{"value 3", "value -3", "value 100"}));
             // Fractional bounds can still give a fractional value.
             S->SetRange(0.5, 1.5);
             // 3.0 is already whole, and clamping it to 1.5 happens after the rounding, so integer
             // mode alone does not guarantee a whole value.
             S->SetValue(3.0, false);
             EXPECT_EQ(S->Value, 1.5);
         }},
        {"a change of 1e-13 emits nothing", [this] {
             GLSpinBox* S = Make();
             S->SetValue(5, false);
             // Changes this small count as none, so rounding noise in a computed value does not
             // reach the listeners.
             S->SetValue(5 + 1e-13, true);
             EXPECT_TRUE(TakeLog().empty());
         }},
        {"with MinValue 0 the minus key is swallowed while editing and steps down outside", [this] {
             GLSpinBox* S = Make();
             S->bHasFocus = true;
             S->SetValue(1, false);
             EXPECT_TRUE(Key(*S, keys::SDLK_MINUS));
             // The value is already 0 after the first minus, so this step changes nothing and
             // emits nothing, yet the key still counts as handled.
             EXPECT_TRUE(Key(*S, keys::SDLK_KP_MINUS));
             EXPECT_EQ(S->Value, 0.0) << "clamped at 0";
             EXPECT_TRUE(Key(*S, keys::SDLK_RETURN));
             ASSERT_TRUE(S->bEditing);
             const std::string Before = S->EditBuffer;
             EXPECT_TRUE(Key(*S, keys::SDLK_MINUS));
             EXPECT_EQ(S->EditBuffer, Before);
             EXPECT_EQ(TakeLog(), (Strings{"value 0"}));
         }},
        {"5, 0, 0, Return on 0 .. 100: previews 50 and 500, stores and emits 100", [this] {
             GLSpinBox* S = Make();
             S->bHasFocus = true;
             // The digit that opens the editor replaces the old text and sends no preview, so the
             // log starts with "preview 50". Previews are not clamped, which lets 500 appear
             // although the commit stores 100.
             EXPECT_TRUE(Key(*S, keys::SDLK_5));
             EXPECT_EQ(S->EditBuffer, "5");
             EXPECT_TRUE(Key(*S, keys::SDLK_0));
             EXPECT_TRUE(Key(*S, keys::SDLK_KP_0));
             EXPECT_TRUE(Key(*S, keys::SDLK_RETURN));
             EXPECT_EQ(S->Value, 100.0);
             EXPECT_FALSE(S->bEditing);
             EXPECT_EQ(TakeLog(), (Strings{"preview 50", "preview 500", "value 100"}));
         }},
        {"committing \"-\" or an empty buffer keeps the value and closes the editor", [this] {
             GLSpinBox* S = Make();
             S->SetRange(-10, 10);
             S->SetValue(4, false);
             S->bHasFocus = true;
             EXPECT_TRUE(Key(*S, keys::SDLK_RETURN));
             // The editor opens with "4.00". Three of the four deletions leave text that parses as
             // 4, and the last leaves an empty buffer, which sends no preview.
             while (!S->EditBuffer.empty())
                 EXPECT_TRUE(Key(*S, keys::SDLK_BACKSPACE));
             EXPECT_TRUE(Key(*S, keys::SDLK_MINUS));
             EXPECT_EQ(S->EditBuffer, "-");
             EXPECT_FALSE(S->CommitEditBuffer(true));
             EXPECT_FALSE(S->bEditing);
             S->BeginEdit();
             // The buffer is cleared directly, without a key, so this checks the commit path for
             // empty text on its own.
             S->EditBuffer.clear();
             EXPECT_FALSE(S->CommitEditBuffer(true));
             EXPECT_FALSE(S->bEditing);
             EXPECT_FALSE(S->CommitEditBuffer(true)) << "not editing";
             EXPECT_EQ(S->Value, 4.0);
             EXPECT_EQ(TakeLog(), (Strings{"preview 4", "preview 4", "preview 4"})) << "4.0, 4. and 4; nothing for \"\" and \"-\"";
         }},
        {"Shift with Page Up on a step of 0.5 adds 50", [this] {
             GLSpinBox* S = Make();
             S->Step = 0.5;
             S->bHasFocus = true;
             // Page Up moves ten steps and Shift multiplies by ten again: 0.5 * 10 * 10 = 50.
             EXPECT_TRUE(Key(*S, keys::SDLK_PAGEUP, true));
             EXPECT_EQ(S->Value, 50.0);
         }},
        {"without buttons a click anywhere opens the editor and the text is centred on the widget",
         [this] {
             GLSpinBox* S = Make();
             S->bShowButtons = false;
             // Pointer away from a press, then down, then up: the click is the change from up to
             // down. This x lies just inside the left edge, where the minus button would be if
             // buttons were shown.
             Frame(S->LX1 + 0.005, CentreY(*S), false);
             Frame(S->LX1 + 0.005, CentreY(*S), true);
             Frame(S->LX1 + 0.005, CentreY(*S), false);
             EXPECT_TRUE(S->bEditing);
             EXPECT_EQ(S->HeldPart, GLSpinBox::HitNone);
             Draw();
             const auto Drawn = TextCalls(*S->pTextColor);
             ASSERT_EQ(Drawn.size(), 1u);
             // The expected text is drawn by hand on the same renderer, with the editor's trailing
             // "_" included because it widens the string and so shifts its centred start.
             // Comparing the first glyph's left edge is then enough to check the centring.
             Rend.Clear();
             ASSERT_TRUE(Rend.beginFrame());
             Text->Text3DC((S->EditBuffer + "_").c_str(), float(CentreX(*S)), float(CentreY(*S)), 0.04f,
                           std::max(Rend.FontSmallerPx, 8), *S->pTextColor);
             Rend.endFrame();
             const auto Want = TextCalls(*S->pTextColor);
             ASSERT_EQ(Want.size(), 1u);
             ASSERT_EQ(Drawn[0].Quads.size(), Want[0].Quads.size());
             EXPECT_FLOAT_EQ(Drawn[0].Quads.front().X1, Want[0].Quads.front().X1);
         }},
        {"a saved value of 42 (an integer) is applied as 42.0 silently", [this] {
             GLSpinBox* S = Make();
             S->ApplyExtraState(json{{"value", 42}});
             EXPECT_EQ(S->Value, 42.0);
             EXPECT_TRUE(TakeLog().empty());
             json Out;
             S->SerializeExtraState(Out);
             // The value came in as an integer, but it is written back as a floating-point number.
             EXPECT_TRUE(Out["value"].is_number_float());
             EXPECT_EQ(S->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));
         }},
        {"focus loss does not close the editor; the wheel and the buttons still move the value", [this] {
             GLSpinBox* S = Make();
             S->bHasFocus = true;
             EXPECT_TRUE(Key(*S, keys::SDLK_7));
             S->bHasFocus = false;
             EXPECT_TRUE(S->bEditing);
             // Code 3 is a wheel step up. It raises the stored value from 0 to 1 and leaves the
             // typed "7" in the buffer, so the two can differ while the editor is open.
             S->EventMouseClick(3, CentreX(*S), CentreY(*S));
             EXPECT_EQ(S->Value, 1.0);
             EXPECT_TRUE(S->bEditing);
             EXPECT_EQ(S->EditBuffer, "7");
         }},
    };
    for (const EdgeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Some cases do not collect their signals, such as the Page Up one, and the next case must
        // not find them in its log.
        Log.clear();
        Case.Run();
    }
}

// ---- Keys -----------------------------------------------------------------------------------

struct ClosedKey
{
    const char* Name;
    int Key;
    bool bShift;
    // Whether the handler reports the key as consumed. False means the key is left for others, as
    // with a letter while the editor is closed.
    bool Result;
    double Value;
    bool bEditing;
    std::string Buffer;
};

TEST_F(spin, KeysWithTheEditorClosed)
{
    using namespace sdl_compat;
    // Range -100 .. 100, value 10, step 1.
    const std::vector<ClosedKey> Cases = {
        {"Return opens the editor", SDLK_RETURN, false, true, 10, true, "10.00"},
        {"keypad Enter too", SDLK_KP_ENTER, false, true, 10, true, "10.00"},
        {"Home", SDLK_HOME, false, true, -100, false, ""},
        {"End", SDLK_END, false, true, 100, false, ""},
        {"Page Up", SDLK_PAGEUP, false, true, 20, false, ""},
        {"Shift Page Up, clamped", SDLK_PAGEUP, true, true, 100, false, ""},
        {"Page Down", SDLK_PAGEDOWN, false, true, 0, false, ""},
        {"Shift Page Down", SDLK_PAGEDOWN, true, true, -90, false, ""},
        {"Right", SDLK_RIGHT, false, true, 11, false, ""},
        {"Up", SDLK_UP, false, true, 11, false, ""},
        {"Shift Up", SDLK_UP, true, true, 20, false, ""},
        {"keypad plus", SDLK_KP_PLUS, false, true, 11, false, ""},
        {"plus", SDLK_PLUS, false, true, 11, false, ""},
        {"equals", SDLK_EQUALS, false, true, 11, false, ""},
        {"Left", SDLK_LEFT, false, true, 9, false, ""},
        {"Down", SDLK_DOWN, false, true, 9, false, ""},
        {"Shift Down", SDLK_DOWN, true, true, 0, false, ""},
        {"keypad minus", SDLK_KP_MINUS, false, true, 9, false, ""},
        {"minus", SDLK_MINUS, false, true, 9, false, ""},
        {"a digit", SDLK_7, false, true, 10, true, "7"},
        {"a keypad digit", SDLK_KP_3, false, true, 10, true, "3"},
        {"keypad zero", SDLK_KP_0, false, true, 10, true, "0"},
        {"period", SDLK_PERIOD, false, true, 10, true, "0."},
        {"keypad period", SDLK_KP_PERIOD, false, true, 10, true, "0."},
        {"a letter", SDLK_A, false, false, 10, false, ""},
        {"Escape", SDLK_ESCAPE, false, false, 10, false, ""},
        {"Backspace", SDLK_BACKSPACE, false, false, 10, false, ""},
    };
    for (const ClosedKey& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLSpinBox* S = Make();
        // The range is wide enough for Shift Page Down to land unclamped at 10 - 100 = -90, while
        // Shift Page Up would reach 110 and stops at 100.
        S->SetRange(-100, 100);
        S->SetValue(10, false);
        S->bHasFocus = true;
        EXPECT_EQ(Key(*S, C.Key, C.bShift), C.Result);
        EXPECT_EQ(S->Value, C.Value);
        EXPECT_EQ(S->bEditing, C.bEditing);
        EXPECT_EQ(S->EditBuffer, C.Buffer);
        const Strings Got = TakeLog();
        // An unchanged 10 stands for "no signal", so a row that moves the value and ends at 10
        // again cannot be expressed in this table.
        EXPECT_EQ(Got, C.Value == 10 ? Strings{} : Strings{"value " + Num(C.Value)}) << "no preview";
    }
    GLSpinBox* S = Make();
    S->bHasFocus = true;
    // The flags after the key are Shift, Control and Alt in that order. Up would step the value if
    // neither of the last two were set.
    EXPECT_FALSE(S->HandleGlobalKey(keys::SDLK_UP, false, true, false)) << "Control";
    EXPECT_FALSE(S->HandleGlobalKey(keys::SDLK_UP, false, false, true)) << "Alt";
    S->bHasFocus = false;
    EXPECT_FALSE(Key(*S, keys::SDLK_UP)) << "no focus";
    EXPECT_EQ(S->Value, 0.0);
}

struct OpenKey
{
    const char* Name;
    // The text put into the buffer before the key is pressed. It need not match the stored value,
    // which starts at 10 in each row.
    std::string Start;
    // The lower bound decides whether a minus sign can be typed: with 0 the key is consumed but
    // the text stays as it was.
    double Min;
    bool bInteger;
    int Key;
    bool Result;
    std::string Buffer;
    bool bEditing;
    // The stored value after the key. It stays 10 in the rows that only edit text, because a
    // preview does not store anything; a commit does.
    double Value;
    Strings Signals;
};

TEST_F(spin, KeysWithTheEditorOpen)
{
    using namespace sdl_compat;
    // Value 10 in -100 (or the row's minimum) .. 100.
    const std::vector<OpenKey> Cases = {
        {"Return commits", "12", -100, false, SDLK_RETURN, true, "", false, 12, {"value 12"}},
        {"keypad Enter commits", "12", -100, false, SDLK_KP_ENTER, true, "", false, 12, {"value 12"}},
        {"Escape cancels", "12", -100, false, SDLK_ESCAPE, true, "", false, 10, {}},
        {"Backspace", "12", -100, false, SDLK_BACKSPACE, true, "1", true, 10, {"preview 1"}},
        {"Backspace on nothing", "", -100, false, SDLK_BACKSPACE, true, "", true, 10, {}},
        {"minus puts a sign in front", "12", -100, false, SDLK_MINUS, true, "-12", true, 10, {"preview -12"}},
        {"minus takes it away again", "-12", -100, false, SDLK_KP_MINUS, true, "12", true, 10, {"preview 12"}},
        {"minus without negative numbers is swallowed", "12", 0, false, SDLK_MINUS, true, "12", true, 10, {}},
        {"period", "12", -100, false, SDLK_PERIOD, true, "12.", true, 10, {"preview 12"}},
        {"a second period is swallowed", "1.2", -100, false, SDLK_KP_PERIOD, true, "1.2", true, 10, {}},
        {"period in integer mode is swallowed", "12", -100, true, SDLK_PERIOD, true, "12", true, 10, {}},
        {"period on nothing", "", -100, false, SDLK_PERIOD, true, "0.", true, 10, {"preview 0"}},
        {"period after a bare sign", "-", -100, false, SDLK_PERIOD, true, "-0.", true, 10, {"preview -0"}},
        {"a digit", "12", -100, false, SDLK_3, true, "123", true, 10, {"preview 123"}},
        {"a keypad digit", "12", -100, false, SDLK_KP_9, true, "129", true, 10, {"preview 129"}},
        {"integer mode previews rounded", "2.", -100, true, SDLK_5, true, "2.5", true, 10, {"preview 3"}},
        {"Up is passed on", "12", -100, false, SDLK_UP, false, "12", true, 10, {}},
        {"Home is passed on", "12", -100, false, SDLK_HOME, false, "12", true, 10, {}},
        {"Page Down is passed on", "12", -100, false, SDLK_PAGEDOWN, false, "12", true, 10, {}},
        {"plus is passed on", "12", -100, false, SDLK_PLUS, false, "12", true, 10, {}},
    };
    for (const OpenKey& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLSpinBox* S = Make();
        S->SetRange(C.Min, 100);
        S->SetValue(10, false);
        S->bIntegerMode = C.bInteger;
        S->bHasFocus = true;
        // BeginEdit has to come before the assignment, because it fills the buffer with the
        // formatted value and would overwrite the row's text.
        S->BeginEdit();
        S->EditBuffer = C.Start;
        EXPECT_EQ(Key(*S, C.Key), C.Result);
        EXPECT_EQ(S->EditBuffer, C.Buffer);
        EXPECT_EQ(S->bEditing, C.bEditing);
        EXPECT_EQ(S->Value, C.Value);
        EXPECT_EQ(TakeLog(), C.Signals);
    }
}

TEST_F(spin, KeyToCharIgnoresShift)
{
    using namespace sdl_compat;
    // A Want of 0 marks a key that produces no editor character. Plus is among them: it steps the
    // value while the editor is closed and is passed on while it is open.
    const struct
    {
        int Key;
        char Want;
    } Cases[] = {{SDLK_0, '0'}, {SDLK_9, '9'}, {SDLK_KP_0, '0'}, {SDLK_KP_1, '1'}, {SDLK_KP_9, '9'},
                 {SDLK_MINUS, '-'}, {SDLK_KP_MINUS, '-'}, {SDLK_PERIOD, '.'}, {SDLK_KP_PERIOD, '.'},
                 {SDLK_PLUS, 0}, {SDLK_A, 0}, {SDLK_KP_ENTER, 0}};
    for (const auto& C : Cases) {
        EXPECT_EQ(GLSpinBox::KeyToChar(C.Key, false), C.Want) << C.Key;
        EXPECT_EQ(GLSpinBox::KeyToChar(C.Key, true), C.Want) << C.Key;
    }
}

// ---- Pointer ---------------------------------------------------------------------------------

TEST_F(spin, ButtonsFieldAndWheel)
{
    GLSpinBox* S = Make();
    S->SetValue(50, false);
    const double Y = CentreY(*S);
    // The pointer first rests on the button without a press, so the next frame with the button
    // down is seen as a new press.
    Frame(DecX(*S), Y, false);
    EXPECT_EQ(S->HoverPart, GLSpinBox::HitDec);
    Frame(DecX(*S), Y, true);
    EXPECT_EQ(S->Value, 49.0);
    EXPECT_EQ(S->HeldPart, GLSpinBox::HitDec);
    // The press itself takes one step at once, and the first repeat is due 320 ms later on the
    // replaced clock.
    EXPECT_EQ(S->NextRepeatMs, gTicks + 320);
    Frame(DecX(*S), Y, false);
    EXPECT_EQ(S->HeldPart, GLSpinBox::HitNone) << "released";
    EXPECT_EQ(S->NextRepeatMs, 0u);
    Frame(IncX(*S), Y, false);
    EXPECT_EQ(S->HoverPart, GLSpinBox::HitInc);
    Frame(IncX(*S), Y, true);
    Frame(IncX(*S), Y, false);
    EXPECT_EQ(S->Value, 50.0);
    Frame(CentreX(*S), Y, false);
    EXPECT_EQ(S->HoverPart, GLSpinBox::HitField);
    Frame(CentreX(*S), Y, true);
    EXPECT_TRUE(S->bEditing);
    EXPECT_TRUE(S->bHasFocus);
    Frame(CentreX(*S), Y, false);
    // This point lies outside the widget, so the hover has to clear. The wheel check further down
    // uses the same point.
    Frame(0.7, -0.7, false);
    EXPECT_EQ(S->HoverPart, GLSpinBox::HitNone);

    // The wheel on the widget: one step, no Shift factor; elsewhere nothing.
    keys::SDL_SetModState(keys::SDL_KMOD_SHIFT);
    // Codes 3 and 4 are wheel up and wheel down. Shift is held here, and the value still moves by
    // one, from 50 to 51.
    S->EventMouseClick(3, CentreX(*S), Y);
    EXPECT_EQ(S->Value, 51.0);
    S->EventMouseClick(4, CentreX(*S), Y);
    S->EventMouseClick(4, CentreX(*S), Y);
    EXPECT_EQ(S->Value, 49.0);
    S->EventMouseClick(3, 0.7, -0.7);
    EXPECT_EQ(S->Value, 49.0);
    // The modifier state is not part of the widget, so it is put back or later code would still
    // see Shift held.
    keys::SDL_SetModState(keys::SDL_KMOD_NONE);
    EXPECT_TRUE(S->bEditing) << "the editor stays open";
    EXPECT_EQ(TakeLog(), (Strings{"value 49", "value 50", "value 51", "value 50", "value 49"}));
}

TEST_F(spin, HoldingAButtonRepeatsOnTheTickClock)
{
    GLSpinBox* S = Make();
    S->SetRange(0, 1000);
    const double X = IncX(*S), Y = CentreY(*S);
    // Step times are recorded relative to the press, so they do not depend on where the clock
    // starts.
    const std::uint64_t Start = gTicks;
    Frame(X, Y, false);
    Frame(X, Y, true);
    Draw();
    std::vector<std::uint64_t> StepsAt = {0};
    double Last = S->Value;
    ASSERT_EQ(Last, 1.0) << "one step at the press";
    // One frame every 10 ms for a second, the button held.
    for (std::uint64_t T = 10; T <= 1000; T += 10) {
        // The clock moves before the frame runs, so a deadline that falls exactly on T is met in
        // that frame, as at 320.
        gTicks = Start + T;
        Frame(X, Y, true);
        Draw();
        ASSERT_LE(S->Value - Last, 1.0) << "never two in one frame, at " << T;
        if (S->Value != Last)
            StepsAt.push_back(T);
        Last = S->Value;
    }
    // Due at 320 and every 45 ms after; each runs at the first frame that reaches it.
    const std::vector<std::uint64_t> Want = {0,   320, 370, 410, 460, 500, 550, 590, 640,
                                             680, 730, 770, 820, 860, 910, 950, 1000};
    // The next deadline counts from the previous deadline, not from the frame that served it. The
    // step due at 365 runs at 370, and the next is still due at 410; counting from the frame would
    // give 415 and a step at 420.
    EXPECT_EQ(StepsAt, Want);
    EXPECT_TRUE(Rend.Count("invalidateRectNDC") > 0) << "held, it asks for the next frame";

    // Moving off the widget ends the hold, even with the button still down.
    Frame(0.7, -0.7, true);
    gTicks += 500;
    Draw();
    EXPECT_EQ(S->HeldPart, GLSpinBox::HitNone);
    const double Stopped = S->Value;
    // Here the button was already down when the pointer returned, so there is no new press and
    // nothing to repeat.
    Frame(X, Y, true);
    gTicks += 500;
    Draw();
    EXPECT_EQ(S->Value, Stopped) << "coming back with the button down does not restart it";

    // A stalled frame gives one step, not a burst.
    Frame(X, Y, false);
    Frame(X, Y, true);
    const double Pressed = S->Value;
    // This skips more than a hundred repeat intervals of 45 ms. The frame 10 ms later must not add
    // another step, so the overdue repeats are dropped instead of being worked off one per frame.
    gTicks += 5000;
    Draw();
    gTicks += 10;
    Frame(X, Y, true);
    Draw();
    EXPECT_EQ(S->Value, Pressed + 1);
    Frame(X, Y, false);
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST_F(spin, DrawCalls)
{
    GLSpinBox* S = Make();
    S->SetValue(12.5, false);
    S->sPrefix = "x ";
    S->sSuffix = " ms";
    // Hover and focus are written directly because this test draws the widget without sending it
    // pointer frames.
    S->HoverPart = GLSpinBox::HitInc;
    S->bHasFocus = true;
    // 1.0 wide and 0.2 tall: buttons 0.18 wide.
    DrawAt(*S, -0.5, 0.1, 0.5, -0.1);
    // Only drawing and the text's stencil are kept, so other recorded calls do not affect the
    // order check. The expected list is three rectangles for the background and the two buttons,
    // three lines for the signs, the border, then the text.
    std::vector<std::string> Names;
    for (const std::string& N : Rend.Names())
        if (N.rfind("draw", 0) == 0 || N == "DefineStencil")
            Names.push_back(N);
    EXPECT_EQ(Names, (Strings{"drawRect", "drawRect", "drawRect", "drawLine", "drawLine", "drawLine", "drawPolyline",
                              "DefineStencil", "drawTexturedQuads"}));
    // No group of its own: every shape lies in the caller's group (text opens its own).
    for (const char* Shape : {"drawRect", "drawLine", "drawPolyline"})
        for (const auto& Call : Rend.CallsNamed(Shape))
            EXPECT_EQ(Call.GroupDepth, 1) << Shape;
    EXPECT_EQ(CallsIn("drawRect", *S->pButtonHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *S->pButtonColor).size(), 1u);
    const auto Lines = CallsIn("drawLine", *S->pButtonTextColor);
    ASSERT_EQ(Lines.size(), 3u);
    const float BW = 0.18f;
    // Horizontal strokes scale with the button's width, 0.44 * 0.18 = 0.0792, while the plus
    // sign's upright scales with the height, 0.44 * 0.2 = 0.088. The arms of the plus can
    // therefore differ in length.
    EXPECT_NEAR(Lines[0].Args[2] - Lines[0].Args[0], 0.44f * BW, 1e-6) << "minus";
    EXPECT_NEAR(0.5f * (Lines[0].Args[0] + Lines[0].Args[2]), -0.5f + 0.5f * BW, 1e-6);
    EXPECT_NEAR(Lines[1].Args[2] - Lines[1].Args[0], 0.44f * BW, 1e-6) << "plus, across";
    EXPECT_NEAR(Lines[2].Args[3] - Lines[2].Args[1], 0.44f * 0.2f, 1e-6) << "plus, up";
    EXPECT_NEAR(Lines[2].Args[0], 0.5f - 0.5f * BW, 1e-6);
    for (const auto& L : Lines) {
        EXPECT_FLOAT_EQ(L.Args[4], 2.0f) << "line width";
        EXPECT_NEAR(0.5f * (L.Args[1] + L.Args[3]), 0.0f, 1e-6) << "on the vertical middle";
    }
    // Focus changes the border's colour to the theme's; once focus is gone, the border further
    // down is expected in pBorderColor.
    const auto Border = CallsIn("drawPolyline", GLTheme::FocusBorderColor());
    ASSERT_EQ(Border.size(), 1u);
    EXPECT_TRUE(Border[0].bFlag) << "closed";
    EXPECT_FLOAT_EQ(Border[0].Args[0], 5.0f);

    // The text: prefix, value, suffix, centred on the field at max(FontSmallerPx, 8).
    for (int Smaller : {14, 3}) {
        SCOPED_TRACE(Smaller);
        // The two sizes cover both sides of the minimum: 14 is used as it is, and 3 is raised to
        // 8.
        Rend.FontSmallerPx = Smaller;
        DrawAt(*S, -0.5, 0.1, 0.5, -0.1);
        const auto Drawn = TextCalls(*S->pTextColor);
        ASSERT_EQ(Drawn.size(), 1u);
        // The widget's text calls were copied into Drawn beforehand, so clearing the record leaves
        // only the hand-drawn text for Want.
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        Text->Text3DC("x 12.50 ms", 0.0f, 0.0f, 0.04f, std::max(Smaller, 8), *S->pTextColor);
        Rend.endFrame();
        const auto Want = TextCalls(*S->pTextColor);
        ASSERT_EQ(Want.size(), 1u);
        ASSERT_EQ(Drawn[0].Quads.size(), Want[0].Quads.size());
        for (size_t I = 0; I < Want[0].Quads.size(); ++I) {
            EXPECT_FLOAT_EQ(Drawn[0].Quads[I].X1, Want[0].Quads[I].X1);
            EXPECT_FLOAT_EQ(Drawn[0].Quads[I].Y1, Want[0].Quads[I].Y1);
            EXPECT_FLOAT_EQ(Drawn[0].Quads[I].Y2, Want[0].Quads[I].Y2);
        }
    }
    // The loop ends with the font size at 3, so the usual size is set again before the remaining
    // draw.
    Rend.FontSmallerPx = 14;

    S->bHasFocus = false;
    S->bShowButtons = false;
    S->bHasBorder = true;
    DrawAt(*S, -0.5, 0.1, 0.5, -0.1);
    EXPECT_EQ(CallsIn("drawPolyline", *S->pBorderColor).size(), 1u);
    EXPECT_TRUE(Rend.CallsNamed("drawLine").empty()) << "no signs without buttons";
}

// ---- Guarded numbers --------------------------------------------------------------------------

TEST_F(spin, NaNFourHundredDigitsAndHugeNumbers)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    GLSpinBox* S = Make();
    S->SetValue(7, false);
    // A NaN argument is ignored before it reaches the stored value, both as a new value and as an
    // adjustment.
    S->SetValue(NaN, true);
    S->AdjustValue(NaN, true);
    EXPECT_EQ(S->Value, 7.0);
    S->SetRange(-Inf, Inf);
    // With infinite bounds, clamping does not reduce the value, so it really is infinite when the
    // adjustment is made.
    S->SetValue(Inf, false);
    S->AdjustValue(-Inf, true);
    EXPECT_EQ(S->Value, Inf) << "inf - inf is NaN: kept";
    EXPECT_TRUE(TakeLog().empty());
    S->SetRange(0, 100);
    // Writing the field skips the check in SetValue. Ordered comparisons with NaN are false, so a
    // plain clamp could let it through, and ClampValue has to treat it separately.
    S->Value = NaN;
    S->ClampValue();
    EXPECT_EQ(S->Value, 0.0) << "a NaN written directly falls to the minimum";
    EXPECT_NE(S->FormatValue(S->Value), "nan");

    // Four hundred typed digits are out of a double's range: nothing is committed.
    S->SetValue(5, false);
    S->bHasFocus = true;
    // The first 9 opens the editor with that digit as its text, and the other 399 are appended.
    // The buffer has no length limit that would stop them.
    for (int I = 0; I < 400; ++I)
        ASSERT_TRUE(Key(*S, keys::SDLK_9));
    EXPECT_EQ(S->EditBuffer.size(), 400u);
    double Out = 0;
    EXPECT_FALSE(S->ParseEditBuffer(Out));
    EXPECT_TRUE(Key(*S, keys::SDLK_RETURN));
    EXPECT_FALSE(S->bEditing);
    EXPECT_EQ(S->Value, 5.0);
    // Previews from the second digit up to 308 digits; longer texts do not parse.
    const Strings Previews = TakeLog();
    // 308 nines are just under 1e308 and fit in a double, whose maximum is about 1.8e308; 309
    // nines do not. Lengths 2 to 308 make 307 previews.
    EXPECT_EQ(Previews.size(), 307u);

    // 1e300 through the editor comes back as 1e300.
    S->SetRange(-1e305, 1e305);
    S->SetValue(1e300, false);
    // In plain decimal notation 1e300 needs 301 digits before the point, so huge values switch to
    // exponent notation, and the parser has to read that form back.
    const std::string Text = S->FormatValue(S->Value);
    EXPECT_LE(Text.size(), 127u);
    EXPECT_EQ(Text, "1.00e+300");
    ASSERT_TRUE(Key(*S, keys::SDLK_RETURN));
    // The commit reports success because the text parsed, even though the value is the same and
    // therefore no signal follows.
    ASSERT_TRUE(S->CommitEditBuffer(true));
    EXPECT_EQ(S->Value, 1e300);
    EXPECT_TRUE(TakeLog().empty());
    S->bIntegerMode = true;
    // Integer mode also switches to exponent form for huge numbers, while an ordinary whole number
    // such as 123456 is printed in full without decimals.
    EXPECT_EQ(S->FormatValue(-1e300), "-1.00e+300");
    EXPECT_EQ(S->FormatValue(123456.0), "123456");
    S->bIntegerMode = false;
    S->Precision = 20;
    // ClampValue limits Precision as well as Value, so 20 becomes 8 and 0.5 is then printed with
    // eight decimals.
    S->ClampValue();
    EXPECT_EQ(S->Precision, 8);
    EXPECT_EQ(S->FormatValue(0.5), "0.50000000");
}

struct SavedCase
{
    const char* Name;
    // Rows that expect 3 hold data that is not a number or not an object, so the value set before
    // applying has to survive.
    json Saved;
    double Want;
};

TEST_F(spin, SavedValueOfEveryNumberKind)
{
    const std::vector<SavedCase> Cases = {
        {"integer", json{{"value", 42}}, 42},
        {"negative integer, clamped", json{{"value", -5}}, -1},
        {"unsigned, clamped", json{{"value", std::numeric_limits<std::uint64_t>::max()}}, 50},
        {"float", json{{"value", 2.25}}, 2.25},
        {"huge float", json{{"value", 1e308}}, 50},
        {"huge negative float", json{{"value", -1e308}}, -1},
        {"string ignored", json{{"value", "12"}}, 3},
        {"null ignored", json{{"value", nullptr}}, 3},
        {"boolean ignored", json{{"value", true}}, 3},
        {"not an object", json::array({12}), 3},
    };
    for (const SavedCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLSpinBox* S = Make();
        S->SetRange(-1, 50);
        S->SetValue(3, false);
        // An open editor and a held button are set up first, so the checks below show that
        // applying state resets them even in the rows whose saved value is ignored.
        S->BeginEdit();
        S->HeldPart = GLSpinBox::HitInc;
        S->NextRepeatMs = 99;
        S->ApplyExtraState(C.Saved);
        // The bounds -1 and 50 are both reached from integers and floats. The largest unsigned
        // 64-bit number must end at 50, which it would not if it were first read as a signed -1.
        EXPECT_EQ(S->Value, C.Want);
        EXPECT_FALSE(S->bEditing) << "applying closes the editor";
        EXPECT_EQ(S->HeldPart, GLSpinBox::HitNone);
        EXPECT_EQ(S->NextRepeatMs, 0u);
        EXPECT_TRUE(TakeLog().empty());
    }
}

} // namespace
