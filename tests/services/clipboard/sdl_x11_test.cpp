// The clipboard without providers goes through SDL: with SDL's x11 video driver, other
// clients read what WriteText published (while SDL's events are pumped, since SDL answers
// selection requests from its event loop), and a paste request reads another client's text.
#include <string>

#include <SDL.h>

#include <gtest/gtest.h>

#include "clipboard_peers.h"
#include "platform/sdl_compat.h"
#include "services/desktop_clipboard.h"

using namespace clipboard_test;

namespace {

class x11 : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateDisplay().Ok()) << PrivateDisplay().ErrorText();
        std::string Error;
        ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
        ASSERT_EQ(sdl_compat::VideoDriverName(), "x11");
    }
    void TearDown() override { sdl_compat::ShutdownVideo(); }
};

TEST_F(x11, WriteTextWithoutProviderIsReadByXclipThroughSDL)
{
    const std::string Text = "via SDL: \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    ASSERT_TRUE(DesktopClipboard::WriteText(Text));
    const CommandResult Out = XclipOut("", [] { SDL_PumpEvents(); });
    EXPECT_EQ(Out.ExitCode, 0);
    EXPECT_EQ(Out.Out, Text);
}

TEST_F(x11, RequestWithoutProviderReadsXclipsTextThroughSDL)
{
    const std::string Text = "from xclip \xE2\x9C\x93";
    Peer Xclip(XclipIn(), Text);
    ASSERT_TRUE(Xclip.Started());
    RawClient Client;
    ASSERT_TRUE(WaitUntil([&] { return Client.ClipboardOwner() != None; }));

    DesktopClipboard::TextRequest Request;
    ASSERT_TRUE(Request.Start());
    std::string Pasted;
    ASSERT_TRUE(WaitUntil([&] { return Request.Take(Pasted); }));
    EXPECT_EQ(Pasted, Text);
}

} // namespace
