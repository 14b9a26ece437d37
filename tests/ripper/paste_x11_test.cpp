// Pasting into the ripper window from another client's clipboard (xclip) on a private
// display: tabs and line ends dropped, one settings write per paste, and a read that
// finishes while no field is active is dropped.
#include <string>

#include "platform/sdl_compat_keys.h"
#include "services/x11_clipboard.h"
#include "window_env.h"
// Last: it brings Xlib's macros.
#include "clipboard_peers.h"

namespace {

using namespace clipboard_test;
using ripper_test::RipperWindowTest;
using ripper_test::WindowPtr;
using TF = AudioCDRipperWindow::TextField;

class paste : public RipperWindowTest
{
protected:
    void SetUp() override
    {
        RipperWindowTest::SetUp();
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        ASSERT_TRUE(DesktopClipboard::InstallX11Providers());
    }
    void TearDown() override
    {
        DesktopClipboard::SetWriteTextProvider({});
        RipperWindowTest::TearDown();
    }
    // xclip owns CLIPBOARD with Text until the test ends.
    void Offer(const std::string& Text)
    {
        Owner = std::make_unique<Peer>(XclipIn(), Text);
        ASSERT_TRUE(Owner->Started());
        ASSERT_TRUE(clipboard_test::WaitUntil([&] { return XclipOut().Out == Text; }, 20000ms));
    }

    const tarvik_test::TestDisplay& Display = PrivateDisplay();
    std::unique_ptr<Peer> Owner;
};

TEST_F(paste, ControlVAppendsTheLettersAndSavesOnce)
{
    Offer("a\tb\nc\r");
    WindowPtr W = Open();
    W->SelectTab(static_cast<int>(W->Drives.size()));
    W->SetActiveField(TF::NamingTemplate);
    const std::string Before = W->Settings.NamingTemplate;
    Saves.Take();

    EXPECT_TRUE(W->HandleGlobalKey(sdl_compat::SDLK_V, false, true, false));
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        W->Render(0.0, 0.0);
        return W->Settings.NamingTemplate != Before;
    }));
    EXPECT_EQ(W->Settings.NamingTemplate, Before + "abc");
    EXPECT_EQ(Saves.Take(), 1);
    EXPECT_EQ(SettingsFile()["naming_template"], Before + "abc");
    for (int I = 0; I < 10; ++I)
        W->Render(0.0, 0.0);
    EXPECT_EQ(W->Settings.NamingTemplate, Before + "abc");
}

TEST_F(paste, AReadFinishingWithoutAFieldIsDropped)
{
    Offer("a\tb\nc\r");
    WindowPtr W = Open();
    W->SelectTab(static_cast<int>(W->Drives.size()));
    W->SetActiveField(TF::NamingTemplate);
    const std::string Before = W->Settings.NamingTemplate;
    EXPECT_TRUE(W->PasteClipboard());
    W->HandleGlobalKey(sdl_compat::SDLK_ESCAPE, false, false, false);
    ASSERT_EQ(W->ActiveField, TF{}); // no field (Xlib takes the name None)
    ASSERT_TRUE(tarvik_test::WaitUntil([&] { return !W->ClipboardRequest.Running(); }));
    Saves.Take();
    W->Render(0.0, 0.0);

    // Back in the field, nothing of the old read arrives.
    W->SetActiveField(TF::NamingTemplate);
    for (int I = 0; I < 10; ++I)
        W->Render(0.0, 0.0);
    EXPECT_EQ(W->Settings.NamingTemplate, Before);
    EXPECT_EQ(Saves.Take(), 0);
}

} // namespace
