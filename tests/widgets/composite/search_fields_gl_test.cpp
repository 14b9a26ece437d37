// The toolkit's search fields (the search box alone, the filter bar's and the command
// palette's) driven through their window's key and text dispatch, as typing reaches them:
// Ctrl+A selects the whole text, and BackSpace, Delete or a typed letter then replaces all of
// it, in Latin and wide text.
#include <string>

#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "widget_fixture.h"
#include "widgets/glcommandpalette.h"
#include "widgets/glfilterbar.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"

namespace {

namespace keys = sdl_compat;

class search_fields : public widgets_test::WidgetFixture
{
protected:
    // The search box of a freshly added field of each kind, focused as a click focuses it.
    GLSearchBox* MakeField(int Kind)
    {
        GLSearchBox* Box = nullptr;
        if (Kind == 0) {
            Box = Add<GLSearchBox>(1, 0.05, 0.05, 0.6, 0.2);
        } else if (Kind == 1) {
            Box = Add<GLFilterBar>(1, 0.05, 0.05, 0.95, 0.2)->pSearch;
        } else {
            auto* Palette = Add<GLCommandPalette>(1, 0.05, 0.05, 0.95, 0.9);
            Palette->SetCommands({{1, "Open", "files", "File", true}});
            Palette->Open();
            Box = Palette->pSearchBox;
        }
        Draw();
        if (Box && Box->GetInput())
            Click(*Box->GetInput());
        return Box;
    }
    bool Key(keys::SDL_Keycode K, bool bControl = false)
    {
        return Host->DispatchGlobalKey(int(K), false, bControl, false);
    }
};

TEST_F(search_fields, CtrlAThenBackspaceDeleteOrTypingReplacesTheWholeText)
{
    // A key, or the text typed when it is 0, and what is left of the field.
    struct Action
    {
        const char* Name;
        keys::SDL_Keycode Key;
        std::string Left;
    };
    const Action Actions[] = {
        {"BackSpace", keys::SDLK_BACKSPACE, ""},
        {"Delete", keys::SDLK_DELETE, ""},
        {"typing", keys::SDL_Keycode(0), "z"},
    };
    const char* Kinds[] = {"search box", "filter bar", "command palette"};
    for (int Kind = 0; Kind < 3; ++Kind)
        for (const Action& A : Actions)
            for (const char* Typed : {"needle in a haystack", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text"}) {
                const std::string Case = std::string(Kinds[Kind]) + ", " + A.Name + ", " + Typed;
                GLSearchBox* Box = MakeField(Kind);
                ASSERT_NE(Box, nullptr) << Case;
                GLTextInput* Input = Box->GetInput();
                ASSERT_NE(Input, nullptr) << Case;
                ASSERT_TRUE(Input->bHasFocus) << Case;
                EXPECT_TRUE(Host->DispatchTextInput(Typed)) << Case;
                Key(keys::SDLK_LEFT);
                Key(keys::SDLK_LEFT);
                ASSERT_EQ(Box->GetText(), Typed) << Case;
                EXPECT_TRUE(Key(keys::SDLK_A, true)) << Case;
                if (A.Key)
                    EXPECT_TRUE(Key(A.Key)) << Case;
                else
                    EXPECT_TRUE(Host->DispatchTextInput("z")) << Case;
                EXPECT_EQ(Box->GetText(), A.Left) << Case;
                EXPECT_EQ(Input->CursorPos, int(A.Left.size())) << Case;
                // Typing goes on after what replaced the selection.
                Host->DispatchTextInput("q");
                EXPECT_EQ(Box->GetText(), A.Left + "q") << Case;
            }
}

} // namespace
