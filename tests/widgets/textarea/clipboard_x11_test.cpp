// GLTextArea against the real desktop clipboard on a private Xvfb, with xclip as the other
// client: a pasted "a\tb\r\nc" arrives as "a\tb\nc", and Ctrl+C in Display mode publishes
// the text without its colour tokens.
#include <string>

#include <SDL.h>

#include <gtest/gtest.h>

// Before Xlib, whose None macro hides the key actions' value of that name.
#include "textarea_access.h"

#include "clipboard_peers.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"

using namespace clipboard_test;

namespace {

namespace keys = sdl_compat;

class x11 : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateDisplay().Ok()) << PrivateDisplay().ErrorText();
        std::string Error;
        ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
        ASSERT_EQ(sdl_compat::VideoDriverName(), "x11");
        Area.Init();
        Area.bHasFocus = true;
    }
    void TearDown() override
    {
        Area.Destroy();
        sdl_compat::ShutdownVideo();
    }
    bool CtrlKey(keys::SDL_Keycode K) { return Area.HandleGlobalKey(int(K), false, true, false); }
    GLTextArea Area;
};

TEST_F(x11, PasteNormalisesLineBreaks)
{
    Peer Xclip(XclipIn(), "a\tb\r\nc");
    ASSERT_TRUE(Xclip.Started());
    RawClient Client;
    ASSERT_TRUE(WaitUntil([&] { return Client.ClipboardOwner() != None; }));
    ASSERT_TRUE(CtrlKey(keys::SDLK_V));
    ASSERT_TRUE(WaitUntil([&] {
        GLTextAreaAccess::Collect(Area);
        return !Area.Text.empty();
    }));
    EXPECT_EQ(Area.Text, "a\tb\nc");
    EXPECT_EQ(Area.CursorPos, 5);
}

TEST_F(x11, DisplayModeCopyLeavesTheTokensOut)
{
    Area.ColorMode = GLTextArea::InlineColorsDisplay;
    Area.SetText("{red}error{-}: disk \xC3\xA9t\xC3\xA9 {#00ff80}ok{-}\nnext line", false);
    ASSERT_TRUE(CtrlKey(keys::SDLK_C));
    const CommandResult Out = XclipOut("", [] { SDL_PumpEvents(); });
    EXPECT_EQ(Out.ExitCode, 0);
    EXPECT_EQ(Out.Out, "error: disk \xC3\xA9t\xC3\xA9 ok\nnext line");
}

} // namespace
