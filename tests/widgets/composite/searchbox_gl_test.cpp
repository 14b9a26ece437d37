// GLSearchBox: the two children, their fixed styling and placement, the relays of the
// input's changes and submits, the Clear button's signal counts and focus, SetText with and
// without signals, Escape, a placeholder changed after Init, and the box before Init and
// after Destroy.
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"

namespace {

using widgets_test::SameColour;

// Fixture that writes the box's three signals into one list as text, so a single comparison checks
// which fired, how often and in what order.
class searchbox : public widgets_test::WidgetFixture
{
protected:
    GLSearchBox* Make()
    {
        // The signals are connected before the first Draw, so anything emitted while drawing that
        // frame is recorded too.
        auto* S = Add<GLSearchBox>(1, 0.05, 0.05, 0.6, 0.2);
        S->SignalSearchChanged.connect([this](std::string T) { Heard.push_back("changed:" + T); });
        S->SignalSearchSubmitted.connect([this](std::string T) { Heard.push_back("submitted:" + T); });
        S->SignalSearchCleared.connect([this] { Heard.push_back("cleared"); });
        Draw();
        return S;
    }
    // The cast gives null when child 1 is missing or of another type; ChildrenStyleAndPlacement
    // asserts that it is not.
    static GLButton* ClearButton(GLSearchBox& S) { return dynamic_cast<GLButton*>(S.GetChild(1)); }
    static bool Key(GLTextInput& In, sdl_compat::SDL_Keycode K)
    {
        return In.HandleGlobalKey(int(K), false, false, false);
    }
    // Swapping empties the list, so each check sees just the signals since the previous Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Heard);
        return Out;
    }
    std::vector<std::string> Heard;
};

using Said = std::vector<std::string>;

TEST_F(searchbox, ChildrenStyleAndPlacement)
{
    GLSearchBox* S = Make();
    GLTextInput* In = S->GetInput();
    ASSERT_NE(In, nullptr);
    ASSERT_NE(ClearButton(*S), nullptr);
    EXPECT_EQ(S->GetChild(0), In);
    EXPECT_EQ(In->ChildWindowID, 26000u);
    EXPECT_EQ(ClearButton(*S)->ChildWindowID, 26001u);
    EXPECT_EQ(In->Placeholder, "Search...");
    EXPECT_EQ(ClearButton(*S)->sText, "Clear");
    // Single-precision fractions, widened.
    EXPECT_EQ(In->SX2, 0.8299999833106995);
    // The comparison is exact: 0.85f widened to double is 0.8500000238418579, so the double
    // literal 0.85 would fail here.
    EXPECT_EQ(ClearButton(*S)->SX1, 0.8500000238418579);
    EXPECT_EQ(In->SY1, 0.0);
    EXPECT_EQ(In->SY2, 1.0);
    EXPECT_EQ(S->PaddingPx, 6.0);
    EXPECT_EQ(S->GapPx, 6.0);
    EXPECT_FALSE(S->bClipChildren);
    EXPECT_TRUE(SameColour(*S->pBackgroundColor, GLColor(0.05f, 0.08f, 0.14f, 0.96f)));
    EXPECT_TRUE(SameColour(*S->pBorderColor, GLColor(0.70f, 0.78f, 0.92f, 1.0f)));
    EXPECT_EQ(In->BorderWidth, 4.0);
    EXPECT_EQ(In->PaddingPx, 10.0);
    EXPECT_NEAR(In->pBackColor->R, 0.08f, 1e-6);
    EXPECT_NEAR(In->pPlaceholderColor->B, 0.80f, 1e-6);
    EXPECT_NEAR(ClearButton(*S)->pButtonColorClicked->G, 0.56f, 1e-6);
    EXPECT_EQ(ClearButton(*S)->TextPaddingPx, 6.0);
    // Placement written by other code is overwritten at the next frame.
    In->SX2 = 0.5;
    Draw();
    EXPECT_EQ(In->SX2, 0.8299999833106995);
}

TEST_F(searchbox, TypingAndBackspaceRelay)
{
    GLSearchBox* S = Make();
    GLTextInput* In = S->GetInput();
    In->bHasFocus = true;
    EXPECT_TRUE(In->HandleTextInput("a"));
    EXPECT_TRUE(Key(*In, sdl_compat::SDLK_BACKSPACE));
    // Deleting the last character counts as clearing: the empty change is reported first, then the
    // clear.
    EXPECT_EQ(Take(), (Said{"changed:a", "changed:", "cleared"}));
    EXPECT_EQ(S->GetText(), "");
}

TEST_F(searchbox, ClearButtonCountsAndFocus)
{
    struct Case
    {
        const char* Text;
        Said Want;
    };
    // Clear reports an empty change even when there was no text. With "abc" in the box "cleared"
    // arrives twice, with an empty box once, so a listener has to tolerate the repeat.
    const Case Cases[] = {
        {"abc", {"changed:", "cleared", "cleared"}},
        {"", {"changed:", "cleared"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        GLSearchBox* S = Make();
        S->SetText(C.Text, false);
        // Focus is taken away first, so that finding it set after the click shows the button gave
        // it back.
        S->GetInput()->bHasFocus = false;
        // Drops whatever was heard during setup; the comparison below covers the click alone.
        Take();
        Click(*ClearButton(*S));
        EXPECT_EQ(Take(), C.Want);
        EXPECT_EQ(S->GetText(), "");
        EXPECT_TRUE(S->GetInput()->bHasFocus);
    }
}

TEST_F(searchbox, SetTextSignals)
{
    GLSearchBox* S = Make();
    S->SetText("quiet", false);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(S->GetText(), "quiet");
    S->SetText("loud", true);
    EXPECT_EQ(Take(), (Said{"changed:loud"}));
    // Setting an empty text with signals on gives the same pair, in the same order, as deleting by
    // hand.
    S->SetText("", true);
    EXPECT_EQ(Take(), (Said{"changed:", "cleared"}));
    S->SetText("", false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(searchbox, ReturnSubmitsAlsoWhenEmptyAndEscapeDropsFocus)
{
    GLSearchBox* S = Make();
    GLTextInput* In = S->GetInput();
    In->bHasFocus = true;
    EXPECT_TRUE(Key(*In, sdl_compat::SDLK_RETURN));
    // Set silently, so that the list holds the two submits and no change between them.
    S->SetText("find me", false);
    EXPECT_TRUE(Key(*In, sdl_compat::SDLK_KP_ENTER));
    EXPECT_EQ(Take(), (Said{"submitted:", "submitted:find me"}));
    // Through the panel's dispatch, as the window passes keys on.
    EXPECT_TRUE(S->DispatchGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false));
    // Escape gives up the focus but keeps the text, and none of the three signals fires.
    EXPECT_FALSE(In->bHasFocus);
    EXPECT_EQ(S->GetText(), "find me");
    EXPECT_TRUE(Take().empty());
}

TEST_F(searchbox, PlaceholderFollowsFromTheNextFrame)
{
    GLSearchBox* S = Make();
    // The field is written directly, with no setter to pass it on; the input keeps the old text
    // until a frame is drawn.
    S->Placeholder = "Filter log";
    EXPECT_EQ(S->GetInput()->Placeholder, "Search...");
    Draw();
    EXPECT_EQ(S->GetInput()->Placeholder, "Filter log");
    // The box is empty, so the placeholder is what shows; its draw calls are found by the
    // placeholder colour.
    const auto Shown = TextCalls(*S->GetInput()->pPlaceholderColor);
    EXPECT_FALSE(Shown.empty());
}

TEST_F(searchbox, BeforeInitAndAfterDestroy)
{
    // Never initialised, so it has no input to hold text: SetText is accepted and the text is
    // dropped.
    GLSearchBox Loose(7);
    EXPECT_EQ(Loose.GetInput(), nullptr);
    Loose.SetText("x", true);
    EXPECT_EQ(Loose.GetText(), "");
    GLSearchBox* S = Make();
    S->SetText("kept", false);
    // The text lived in the input, so "kept" is gone once the children are destroyed. The object
    // itself stays usable, and a later SetText stores nothing and emits nothing.
    S->Destroy();
    EXPECT_EQ(S->GetInput(), nullptr);
    EXPECT_EQ(S->GetChild(0), nullptr);
    S->SetText("y", true);
    EXPECT_EQ(S->GetText(), "");
    EXPECT_TRUE(Take().empty());
}

} // namespace
