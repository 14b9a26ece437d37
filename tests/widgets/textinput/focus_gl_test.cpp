// One widget of a window has the keyboard: a field that takes it as a prompt opens, after the
// button that opened the prompt was clicked, gets Space, Return and letters alone (the button
// is not pressed); a click, Tab or a field taking the keyboard leaves exactly one widget of
// the window focused, whichever way the one before got its focus.
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "ui/glpanel.h"
#include "ui/glwindow.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

namespace keys = sdl_compat;

class focus : public widgets_test::WidgetFixture
{
protected:
    // Widgets of the window holding the focus.
    std::vector<const GLChildWindow*> Focused() const
    {
        std::vector<const GLChildWindow*> Out;
        std::vector<const GLChildWindow*> Todo;
        for (const auto& [Key, Child] : Host->GLChildWindowMap)
            Todo.push_back(Child.get());
        while (!Todo.empty()) {
            const GLChildWindow* W = Todo.back();
            Todo.pop_back();
            if (!W)
                continue;
            if (W->bHasFocus)
                Out.push_back(W);
            W->ForEachDirectChild([&Todo](const GLChildWindow* Child) { Todo.push_back(Child); });
        }
        return Out;
    }
    bool Key(keys::SDL_Keycode K) { return Host->DispatchGlobalKey(int(K), false, false, false); }
};

TEST_F(focus, AFieldThatTakesTheKeyboardGetsTheKeysAloneAfterItsButtonWasClicked)
{
    auto* Open = Add<GLButton>(1, 0.05, 0.05, 0.3, 0.2);
    auto* Field = Add<GLTextInput>(2, 0.05, 0.4, 0.9, 0.55);
    int Presses = 0;
    Open->SignalButtonClick.connect([&] {
        ++Presses;
        // The prompt opens with its old text and the field takes the keyboard.
        Field->SetText("#hash.mp3", false);
        Field->TakeKeyboardFocus();
        Field->SetCursorToEnd();
    });
    Draw();
    Click(*Open);
    ASSERT_EQ(Presses, 1);
    EXPECT_EQ(Focused(), (std::vector<const GLChildWindow*>{Field}));
    ASSERT_TRUE(Host->DispatchGlobalKey(int(keys::SDLK_A), false, true, false));
    // Each key as the shell delivers it: the key press, then its text.
    for (const char C : std::string("my tune.mp3")) {
        Key(keys::SDL_Keycode(C));
        Host->DispatchTextInput(std::string(1, C).c_str());
    }
    EXPECT_EQ(Field->Text, "my tune.mp3");
    Key(keys::SDLK_RETURN);
    EXPECT_EQ(Presses, 1) << "the button took a key meant for the field";
    EXPECT_EQ(Field->Text, "my tune.mp3");
}

TEST_F(focus, OneWidgetKeepsTheFocusWhateverGaveItTheLastTime)
{
    auto* Panel = Add<GLPanel>(1, 0.05, 0.05, 0.95, 0.45);
    auto* Inner = Panel->EmplaceChild<GLTextInput>(1, 11);
    auto* InnerButton = Panel->EmplaceChild<GLButton>(2, 12);
    Panel->SetTabFocusOrder({Inner, InnerButton});
    auto* Outer = Add<GLTextInput>(2, 0.05, 0.6, 0.9, 0.75);
    auto* Button = Add<GLButton>(3, 0.05, 0.8, 0.3, 0.95);
    Draw();
    struct Step
    {
        const char* What;
        std::function<void()> Do;
        const GLChildWindow* Holder;
    };
    const Step Steps[] = {
        {"the outer field takes the keyboard", [&] { Outer->TakeKeyboardFocus(); }, Outer},
        {"a click on the button", [&] { Click(*Button); }, Button},
        {"the inner field takes the keyboard", [&] { Inner->TakeKeyboardFocus(); }, Inner},
        {"Tab in the panel", [&] { Key(keys::SDLK_TAB); }, InnerButton},
        {"a click on the outer field", [&] { Click(*Outer); }, Outer},
        {"the outer field focused by hand, then the inner takes the keyboard",
         [&] {
             Outer->bHasFocus = true;
             Inner->TakeKeyboardFocus();
         },
         Inner},
        {"the button focused by hand, then a click on the outer field",
         [&] {
             Button->bHasFocus = true;
             Click(*Outer);
         },
         Outer},
    };
    for (const Step& S : Steps) {
        S.Do();
        Draw();
        EXPECT_EQ(Focused(), (std::vector<const GLChildWindow*>{S.Holder})) << S.What;
    }
}

} // namespace
