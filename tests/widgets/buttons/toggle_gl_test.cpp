// GLToggleButton and GLMultiToggleButton: state changes and their signals from pointer
// frames, keys and applied state; slot layout and hit tests; what they draw.
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::RendCall;
using widgets_test::SameColour;
namespace keys = sdl_compat;
using json = nlohmann::json;

// Drives the two-state toggle and the multi-state toggle through pointer frames, keys, saved JSON
// state and the recording renderer, and checks the state, the signals and the drawing calls that
// result. In both fixtures Make() builds the widget and connects its signals to one shared list,
// Seen, so the order between different signals can be compared. Take() hands that list out and
// empties it, so an assertion covers just the events since the previous Take(). The second
// argument of SetChecked() and SetSelectedIndex() decides whether a change is signalled, which
// lets tests prepare a state without filling the list.
class toggle : public widgets_test::WidgetFixture
{
protected:
    GLToggleButton* Make()
    {
        GLToggleButton* T = Add<GLToggleButton>(1, 0.1, 0.1, 0.5, 0.3);
        T->SignalButtonClick.connect([this] { Seen.push_back("click"); });
        T->SignalButtonRightClick.connect([this] { Seen.push_back("right"); });
        T->SignalButtonRelease.connect([this] { Seen.push_back("release"); });
        T->SignalToggled.connect([this](bool b) { Seen.push_back(b ? "on" : "off"); });
        return T;
    }
    std::vector<std::string> Take()
    {
        // The swap leaves Seen empty, so events already checked cannot turn up in a later
        // comparison.
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }
    std::vector<std::string> Seen;
};

TEST_F(toggle, SetCheckedAndAutoText)
{
    GLToggleButton* T = Make();
    EXPECT_EQ(T->sText, "OFF");
    T->SetChecked(true, true);
    // Setting the state the toggle already has emits nothing: two calls, one "on" in the list.
    T->SetChecked(true, true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"on"}));
    EXPECT_EQ(T->sText, "ON");
    T->SetChecked(false, false);
    EXPECT_TRUE(Take().empty());
    // With bAutoText off, SetChecked() must leave the caller's text alone instead of writing ON or
    // OFF over it.
    T->bAutoText = false;
    T->sText = "Mine";
    T->SetChecked(true, false);
    EXPECT_EQ(T->sText, "Mine");
}

TEST_F(toggle, PointerFrames)
{
    GLToggleButton* T = Make();
    Draw();
    const double X = CentreX(*T), Y = CentreY(*T);
    // Press inside, leave, release outside: nothing flips.
    Frame(X, Y, false);
    // A press is the change from an up frame to a down frame at the same place. It emits the click
    // at once, while the flip waits for the release.
    Frame(X, Y, true);
    Frame(0.9, 0.9, true);
    // Letting go outside emits no release signal either, so the list below holds the click alone.
    Frame(0.9, 0.9, false);
    EXPECT_FALSE(T->bChecked);
    EXPECT_EQ(Take(), (std::vector<std::string>{"click"}));
    // Press and release inside: one flip, after the release signal.
    Now = 5.0;
    Frame(X, Y, false);
    Frame(X, Y, true);
    EXPECT_FALSE(T->bChecked);
    Frame(X, Y, false);
    EXPECT_TRUE(T->bChecked);
    // With the pointer, a release listener runs before the toggled one. The key path has another
    // order, see Keys.
    EXPECT_EQ(Take(), (std::vector<std::string>{"click", "release", "on"}));

    // The right button does nothing at all.
    T->EventMouseClick(2, X, Y);
    T->EventMouseRelease(2, X, Y);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(T->LastMouseClickButton, 0);
}

TEST_F(toggle, Momentary)
{
    GLToggleButton* T = Make();
    T->bMomentary = true;
    Draw();
    const double X = CentreX(*T), Y = CentreY(*T);
    Frame(X, Y, false);
    Frame(X, Y, true);
    // A momentary toggle is checked while the button is held: on at the press, after the click
    // signal, and off at the release, after the release signal.
    EXPECT_TRUE(T->bChecked);
    EXPECT_EQ(Take(), (std::vector<std::string>{"click", "on"}));
    Frame(X, Y, false);
    EXPECT_FALSE(T->bChecked);
    EXPECT_EQ(Take(), (std::vector<std::string>{"release", "off"}));
    // Keys do not change a momentary toggle.
    T->bHasFocus = true;
    // The key is still taken (true) and still emits click and release; just the state change and
    // its signal are left out.
    EXPECT_TRUE(T->HandleGlobalKey(keys::SDLK_SPACE, false, false, false));
    EXPECT_FALSE(T->bChecked);
    EXPECT_EQ(Take(), (std::vector<std::string>{"click", "release"}));
}

TEST_F(toggle, Keys)
{
    GLToggleButton* T = Make();
    T->bHasFocus = true;
    EXPECT_TRUE(T->HandleGlobalKey(keys::SDLK_SPACE, false, false, false));
    EXPECT_TRUE(T->bChecked);
    // From a key, "on" comes between click and release, whereas a pointer release emits "release"
    // first. Listeners that depend on the order see this difference.
    EXPECT_EQ(Take(), (std::vector<std::string>{"click", "on", "release"}));
    // Shift, the first flag, does not block the key, and the second accepted key flips the state
    // back.
    EXPECT_TRUE(T->HandleGlobalKey(keys::SDLK_KP_ENTER, true, false, false));
    EXPECT_FALSE(T->bChecked);
    // Control or Alt, each alone, makes the toggle refuse the key, so the caller gets false and
    // can use it elsewhere.
    EXPECT_FALSE(T->HandleGlobalKey(keys::SDLK_RETURN, false, true, false));
    EXPECT_FALSE(T->HandleGlobalKey(keys::SDLK_RETURN, false, false, true));
    EXPECT_FALSE(T->HandleGlobalKey(keys::SDLK_A, false, false, false));
    T->bHasFocus = false;
    EXPECT_FALSE(T->HandleGlobalKey(keys::SDLK_RETURN, false, false, false));
    EXPECT_FALSE(T->bChecked);
}

TEST_F(toggle, StateRoundTrip)
{
    GLToggleButton* T = Make();
    T->SetChecked(true, false);
    json j = json::object();
    T->SerializeState(j, nullptr);
    EXPECT_EQ(j["checked"], true);
    // Position and visibility stay out of the saved state, so applying it changes neither where
    // the widget sits nor whether it is shown.
    EXPECT_FALSE(j.contains("sx1"));
    EXPECT_FALSE(j.contains("visible"));
    EXPECT_EQ(j["type"], "widget");

    GLToggleButton* U = Add<GLToggleButton>(2, 0, 0, 1, 1);
    // U reports into the same list, which lets the last check show that ApplyState() is silent
    // even when it really changes the state.
    U->SignalToggled.connect([this](bool) { Seen.push_back("toggled"); });
    // A value counts only if it is a JSON boolean under "checked": a string, the number 1, null,
    // an array at the root or a missing key leave the toggle unchecked. The "visible" entry is
    // ignored too.
    for (const json& Wrong : {json{{"checked", "yes"}}, json{{"checked", 1}}, json{{"checked", nullptr}},
                              json::array({true}), json{{"visible", false}}}) {
        U->ApplyState(Wrong, nullptr);
        EXPECT_FALSE(U->bChecked) << Wrong.dump();
        EXPECT_TRUE(U->bVisible) << Wrong.dump();
    }
    U->ApplyState(j, nullptr);
    EXPECT_TRUE(U->bChecked);
    EXPECT_EQ(U->sText, "ON");
    EXPECT_TRUE(Take().empty());
}

TEST_F(toggle, Drawing)
{
    GLToggleButton* T = Make();
    *T->pTextColor = GLColor(0.3f, 0.2f, 0.9f, 1.0f);
    T->SetChecked(true, false);
    // 200 x 50 pixels on the 1000 x 500 screen.
    DrawAt(*T, -0.2, 0.1, 0.2, -0.1);
    const auto Rects = Rend.CallsNamed("drawRect");
    ASSERT_GE(Rects.size(), 2u);
    // The body is drawn before the indicator, so the first rectangle is the body.
    EXPECT_TRUE(SameColour(Rects[0].Color, *T->pButtonColorOn));
    EXPECT_NEAR(T->pButtonColorClicked->G, T->pButtonColorOn->G + 0.12f, 1e-6);
    // The indicator: 4 px in, 16 % of the width, with a cross.
    const auto Box = CallsIn("drawRect", *T->pIndicatorColorOn);
    ASSERT_EQ(Box.size(), 1u);
    // Args holds left, top, right. The inset is 4 / 1000 = 0.004 across and 4 / 500 = 0.008 down:
    // different numbers, but the same distance on the screen.
    EXPECT_NEAR(Box[0].Args[0], -0.2 + 0.004, 1e-6);
    // The 16 % counts from the button's edge and not from the inset: the right side is at -0.2 +
    // 0.064 = -0.136, so the box is 0.06 wide.
    EXPECT_NEAR(Box[0].Args[2], -0.2 + 0.4 * 0.16, 1e-6);
    EXPECT_NEAR(Box[0].Args[1], 0.1 - 0.008, 1e-6);
    EXPECT_EQ(CallsIn("drawLine", *T->pIndicatorMarkColor).size(), 2u);
    // Text is picked out by its colour, which is why the test gives the label a colour of its own.
    auto Text = TextCalls(*T->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    EXPECT_EQ(Text[0].Quads.size(), 2u); // "ON", only once: the button's own text is set aside
    // 6 / W after the indicator.
    EXPECT_NEAR(Text[0].Quads.front().X1, Box[0].Args[2] + 0.006, 0.002);
    // Drawing sets sText aside for a while, so it has to be back afterwards, or the next frame
    // would have no label.
    EXPECT_EQ(T->sText, "ON");

    // Unchecked and hovered.
    T->SetChecked(false, false);
    T->bHasMouseOver = true;
    DrawAt(*T, -0.2, 0.1, 0.2, -0.1);
    // Hovering lightens the hover colour once more, by 0.08 a channel with a ceiling of 1: 0.95
    // gives 1.0, not 1.03. Alpha stays as it is.
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawRect")[0].Color, [&] {
        GLColor C = *T->pButtonColorOffHover;
        C.R = std::min(1.0f, C.R + 0.08f), C.G = std::min(1.0f, C.G + 0.08f), C.B = std::min(1.0f, C.B + 0.08f);
        return C;
    }()));
    EXPECT_EQ(CallsIn("drawLine", *T->pIndicatorMarkColor).size(), 0u);

    // No room for the label: 10 px wide. The indicator is still drawn.
    T->bHasMouseOver = false;
    DrawAt(*T, -0.2, 0.1, -0.2 + 0.02, -0.1);
    EXPECT_EQ(CallsIn("drawRect", *T->pIndicatorColorOff).size(), 1u);
    EXPECT_TRUE(TextCalls(*T->pTextColor).empty());
}

// ---- Multi-state ---------------------------------------------------------------------------

class multitoggle : public widgets_test::WidgetFixture
{
protected:
    // Clicks are logged as -100, a value no option index can have, so they share the list with the
    // selected indices. The signals are connected after SetOptions(), so filling the list of
    // options logs nothing.
    GLMultiToggleButton* Make(int Count)
    {
        GLMultiToggleButton* M = Add<GLMultiToggleButton>(1, 0.1, 0.1, 0.6, 0.4);
        std::vector<std::string> Texts;
        for (int i = 0; i < Count; ++i)
            Texts.push_back("Option " + std::to_string(i));
        M->SetOptions(Texts);
        M->SignalSelectionChanged.connect([this](int i) { Seen.push_back(i); });
        M->SignalButtonClick.connect([this] { Seen.push_back(-100); });
        return M;
    }
    std::vector<int> Take()
    {
        std::vector<int> Out;
        Out.swap(Seen);
        return Out;
    }
    std::vector<int> Seen;
};

TEST_F(multitoggle, OptionsAndSelection)
{
    GLMultiToggleButton* M = Add<GLMultiToggleButton>(1, 0, 0, 1, 1);
    ASSERT_EQ(M->Options.size(), 1u);
    EXPECT_EQ(M->sText, "One");
    EXPECT_EQ(M->GetStateType(), std::string("multi_toggle_button"));
    // An empty list passed to SetOptions() brings back the single default option. ClearOptions()
    // below is the way to have no options at all.
    M->SetOptions(std::vector<std::string>{});
    ASSERT_EQ(M->Options.size(), 1u);
    EXPECT_EQ(M->Options[0].Text, "One");
    EXPECT_TRUE(SameColour(M->Options[0].AccentColor, GLMultiToggleButton::DefaultAccentColor()));
    M->ClearOptions();
    EXPECT_TRUE(M->Options.empty());
    EXPECT_EQ(M->sText, "");
    EXPECT_EQ(M->SelectedIndex, 0);
    EXPECT_EQ(M->GetSelectedText(), "");
    EXPECT_TRUE(SameColour(M->GetSelectedAccentColor(), GLMultiToggleButton::DefaultAccentColor()));
    // With no options there is nothing to wrap around or clamp to, so both calls must leave the
    // index at 0.
    M->AdvanceSelection(1, true);
    M->SetSelectedIndex(3, true);
    EXPECT_EQ(M->SelectedIndex, 0);
    M->AddOption("Red", GLColor(1, 0, 0, 1));
    M->AddOption("Green");
    // The first option added to an empty list supplies the text, since the index is already 0; the
    // second leaves it alone.
    EXPECT_EQ(M->sText, "Red");

    M = Make(4);
    M->SetSelectedIndex(-5, true);
    EXPECT_EQ(M->SelectedIndex, 0);
    EXPECT_TRUE(Take().empty()); // already 0
    // SetSelectedIndex() clamps (99 becomes 3, the last of four), while AdvanceSelection() wraps
    // (3 + 1 becomes 0).
    M->SetSelectedIndex(99, true);
    EXPECT_EQ(M->SelectedIndex, 3);
    EXPECT_EQ(M->sText, "Option 3");
    M->SetSelectedIndex(3, true);
    EXPECT_EQ(Take(), (std::vector<int>{3}));
    M->AdvanceSelection(1, true);
    EXPECT_EQ(M->SelectedIndex, 0);
    // From 0, six steps back among four options: -6 leaves -2, and -2 + 4 = 2.
    M->AdvanceSelection(-6, false);
    EXPECT_EQ(M->SelectedIndex, 2);
    // 2 + 2147483647 does not fit a 32-bit int. The test asks just that the index does not turn
    // negative, not for a particular option.
    M->AdvanceSelection(2147483647, false);
    EXPECT_GE(M->SelectedIndex, 0);
    EXPECT_EQ(Take(), (std::vector<int>{0}));
    // Replacing the list clamps the index and emits nothing.
    M->SetSelectedIndex(3, false);
    M->SetOptions(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(M->SelectedIndex, 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(multitoggle, KeysStep)
{
    GLMultiToggleButton* M = Make(3);
    M->bHasFocus = true;
    struct Case { int Key; bool Shift; int Want; };
    // Right, Down, Return and keypad Enter step forward, Left and Up step back, and Shift reverses
    // the direction, as the Space row shows too. With three options a step from 0 ends at 1 or,
    // wrapped, at 2, so the two directions can be told apart; with two options they could not.
    const Case Cases[] = {
        {int(keys::SDLK_LEFT), false, 2},  {int(keys::SDLK_RIGHT), true, 2}, {int(keys::SDLK_LEFT), true, 1},
        {int(keys::SDLK_UP), false, 2},    {int(keys::SDLK_DOWN), false, 1}, {int(keys::SDLK_RETURN), false, 1},
        {int(keys::SDLK_SPACE), true, 2},  {int(keys::SDLK_KP_ENTER), false, 1},
    };
    for (const Case& C : Cases) {
        M->SetSelectedIndex(0, false);
        EXPECT_TRUE(M->HandleGlobalKey(C.Key, C.Shift, false, false)) << C.Key;
        EXPECT_EQ(M->SelectedIndex, C.Want) << C.Key << (C.Shift ? " with Shift" : "");
    }
    // Control and Alt are not looked at.
    M->SetSelectedIndex(0, false);
    // Unlike GLToggleButton, which refuses a key pressed with Control or Alt.
    EXPECT_TRUE(M->HandleGlobalKey(keys::SDLK_RIGHT, false, true, true));
    EXPECT_EQ(M->SelectedIndex, 1);
    EXPECT_FALSE(M->HandleGlobalKey(keys::SDLK_A, false, false, false));
    M->bHasFocus = false;
    EXPECT_FALSE(M->HandleGlobalKey(keys::SDLK_RIGHT, false, false, false));
    EXPECT_EQ(M->SelectedIndex, 1);
}

TEST_F(multitoggle, LayoutReserveAndHitTest)
{
    GLMultiToggleButton* M = Make(3);
    // 400 x 250 pixels; a 60-byte label reserves at most 0.46 of the width.
    M->bAutoText = false;
    M->sText = std::string(60, 'x');
    double Size, Gap, PadX, PadY, StartX, CenterY;
    M->GetIndicatorLayout(-0.4, 0.5, 0.4, -0.5, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    // Of the width 0.8, padding takes 0.008, the two gaps 0.008 and the label 0.368, which leaves
    // 0.416 / 3, about 0.139, for a slot.
    EXPECT_NEAR(Size, (0.8 - 0.008 - 0.008 - 0.46 * 0.8) / 3.0, 1e-9);
    EXPECT_NEAR(StartX, -0.4 + 0.004, 1e-12);
    EXPECT_NEAR(CenterY, 0.0, 1e-12);
    // A short label reserves 0.28 of the width at least.
    M->sText = "ab";
    M->GetIndicatorLayout(-0.4, 0.5, 0.4, -0.5, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    EXPECT_NEAR(Size, (0.8 - 0.008 - 0.008 - 0.28 * 0.8) / 3.0, 1e-9);
    // Without a label the slots use the whole width.
    M->sText.clear();
    M->GetIndicatorLayout(-0.4, 0.5, 0.4, -0.5, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    EXPECT_NEAR(Size, (0.8 - 0.008 - 0.008) / 3.0, 1e-9);
    // Height-limited: a flat button.
    M->GetIndicatorLayout(-0.4, 0.05, 0.4, -0.05, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    // The smaller limit wins: the height 0.1 less 0.016 of padding gives 0.084, while the width
    // would allow 0.784 / 3, about 0.261.
    EXPECT_NEAR(Size, 0.1 - 0.016, 1e-9);

    M->bAutoText = true;
    // The text was cleared above. Writing the option's text again makes the layout reserve the
    // label area that the hit test checks further down.
    M->UpdateAutoText();
    DrawAt(*M, -0.4, 0.1, 0.4, -0.1, 0.05, 0.0);
    // The layout is taken from the rectangle that drawing recorded, LX1 to LY2, so the slots
    // computed here must match those HitOptionIndex() finds.
    M->GetIndicatorLayout(M->LX1, M->LY1, M->LX2, M->LY2, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    for (int i = 0; i < 3; ++i) {
        const double Left = StartX + i * (Gap + Size);
        EXPECT_EQ(M->HitOptionIndex(Left + Size / 2, CenterY), i);
        // This point is the slot's top left corner, so it tests two edges at once.
        EXPECT_EQ(M->HitOptionIndex(Left, CenterY + Size / 2), i); // edges count
    }
    EXPECT_EQ(M->HitOptionIndex(StartX + Size + Gap / 2, CenterY), -1); // between slots
    EXPECT_EQ(M->HitOptionIndex(StartX + Size / 2, CenterY + Size / 2 + 0.01), -1);
    EXPECT_EQ(M->HitOptionIndex(M->LX2 - 0.01, CenterY), -1); // the text box
    EXPECT_EQ(M->HitOptionIndex(M->LX1 - 0.01, CenterY), -1);
}

TEST_F(multitoggle, PointerFrames)
{
    GLMultiToggleButton* M = Make(3);
    Draw();
    double Size, Gap, PadX, PadY, StartX, CenterY;
    // Draw() has to come first, because the slot positions are computed from the rectangle it
    // records.
    M->GetIndicatorLayout(M->LX1, M->LY1, M->LX2, M->LY2, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    const double SlotX = StartX + 2 * (Gap + Size) + Size / 2;
    // Close to the right edge, past the slots and over the text, so a click here hits the body and
    // no slot.
    const double BodyX = M->LX2 - 0.02;
    // A slot selects it.
    Frame(SlotX, CenterY, false);
    Frame(SlotX, CenterY, true);
    Frame(SlotX, CenterY, false);
    EXPECT_EQ(M->SelectedIndex, 2);
    // The click signal comes before the selection, and a press with its release selects once.
    EXPECT_EQ(Take(), (std::vector<int>{-100, 2}));
    // The body cycles and wraps.
    Now = 10.0;
    Frame(BodyX, CenterY, false);
    Frame(BodyX, CenterY, true);
    Frame(BodyX, CenterY, false);
    EXPECT_EQ(M->SelectedIndex, 0);
    // Without cycling the body does nothing.
    M->bCycleOnBodyClick = false;
    Now = 20.0;
    Frame(BodyX, CenterY, true);
    Frame(BodyX, CenterY, false);
    EXPECT_EQ(M->SelectedIndex, 0);
    // Press, leave, release: unchanged.
    Now = 30.0;
    Frame(SlotX, CenterY, true);
    Frame(0.95, 0.95, true);
    // The pointer is back over the slot when the button goes up, yet nothing is selected: leaving
    // while the button was held has cancelled the press. Otherwise the index would be 2.
    Frame(SlotX, CenterY, false);
    Frame(SlotX, CenterY, false);
    EXPECT_EQ(M->SelectedIndex, 0);
}

TEST_F(multitoggle, StateRoundTrip)
{
    GLMultiToggleButton* M = Make(4);
    M->SetSelectedIndex(3, false);
    json j = json::object();
    M->SerializeState(j, nullptr);
    EXPECT_EQ(j["type"], "multi_toggle_button");
    // The number has to be written as an integer, because ApplyState() ignores even 2.0.
    ASSERT_TRUE(j["selected_index"].is_number_integer());
    EXPECT_EQ(j["selected_index"], 3);
    EXPECT_FALSE(j.contains("sx1"));

    GLMultiToggleButton* N = Make(4);
    // Starts with an empty list, so the last check covers just the ApplyState() calls.
    Take();
    for (const json& Wrong : {json{{"selected_index", 2.0}}, json{{"selected_index", "2"}}, json{{"selected_index", true}},
                              json::array({2})}) {
        N->ApplyState(Wrong, nullptr);
        EXPECT_EQ(N->SelectedIndex, 0) << Wrong.dump();
    }
    N->ApplyState(json{{"selected_index", 2}}, nullptr);
    EXPECT_EQ(N->SelectedIndex, 2);
    EXPECT_EQ(N->sText, "Option 2");
    N->ApplyState(j, nullptr);
    EXPECT_EQ(N->SelectedIndex, 3);
    // Too large for a 32-bit int. Cut down to one it would become -294967296 and be clamped to 0,
    // so the index staying at 3 shows that this does not happen.
    N->ApplyState(json{{"selected_index", 4000000000u}}, nullptr);
    EXPECT_EQ(N->SelectedIndex, 3);
    // A negative index that fits is not ignored but clamped to 0.
    N->ApplyState(json{{"selected_index", -7}}, nullptr);
    EXPECT_EQ(N->SelectedIndex, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(multitoggle, Drawing)
{
    GLMultiToggleButton* M = Make(3);
    M->Options[1].AccentColor = GLColor(0.2f, 0.6f, 1.0f, 1.0f);
    M->SetSelectedIndex(1, false);
    DrawAt(*M, -0.4, 0.1, 0.4, -0.1);
    const GLColor Accent = M->Options[1].AccentColor;
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawRect")[0].Color, Accent)); // the body
    // The selected slot in its accent, the others darkened.
    EXPECT_EQ(CallsIn("drawRect", Accent).size(), 2u);
    // Options 0 and 2 keep the default accent. Darkening takes 0.48 off a channel, so red 0.98
    // becomes 0.50 and green 0.88 becomes 0.40.
    const GLColor Dim(0.98f - 0.48f, 0.88f - 0.48f, 0.0f, 0.9f);
    EXPECT_EQ(CallsIn("drawRect", Dim).size(), 2u);
    // Three slots with four border lines each. The two mark lines below are the cross in the
    // selected slot.
    EXPECT_EQ(CallsIn("drawLine", *M->pIndicatorBorderColor).size(), 12u);
    EXPECT_EQ(CallsIn("drawLine", *M->pIndicatorMarkColor).size(), 2u);
    const auto Text = TextCalls(*M->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    // One quad a character, the space included: 8 for "Option 1". A label drawn twice would not
    // pass this check and the one above.
    EXPECT_EQ(Text[0].Quads.size(), std::string("Option 1").size());
    EXPECT_EQ(M->sText, "Option 1");
}

} // namespace
