// Pasting into the lobby's fields from another client's clipboard (xclip) on a private display:
// Control+V and Shift+Insert start a read, the cleaned text arrives frames later in the active
// field and asks for a frame; a read that finishes with no field active is dropped; Control+C
// copies a field's selection, never a password.
#include <memory>
#include <string>

#include "lobbychat_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"
#include "services/desktop_clipboard.h"
#include "services/x11_clipboard.h"
// Last: it brings Xlib's macros.
#include "clipboard_peers.h"

namespace {

using LF = SpringLobbyWindow::LoginField;

class chat_paste : public lobbychat_test::LobbyChatTest
{
protected:
    void SetUp() override
    {
        LobbyChatTest::SetUp();
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        ASSERT_TRUE(DesktopClipboard::InstallX11Providers());
        Root.pRend = &Rend;
    }
    // xclip owns CLIPBOARD with Text until the test ends.
    void Offer(const std::string& Text)
    {
        Owner = std::make_unique<clipboard_test::Peer>(clipboard_test::XclipIn(), Text);
        ASSERT_TRUE(Owner->Started());
        ASSERT_TRUE(clipboard_test::WaitUntil([&] { return clipboard_test::XclipOut().Out == Text; },
                                              std::chrono::milliseconds(20000)));
    }
    // Frames until Done says so; 10 s of real time at most.
    bool FramesUntil(const std::function<bool()>& Done)
    {
        return clipboard_test::WaitUntil([&] {
            Window->BackgroundTick();
            return Done();
        }, std::chrono::milliseconds(10000));
    }

    const tarvik_test::TestDisplay& Display = clipboard_test::PrivateDisplay();
    std::unique_ptr<clipboard_test::Peer> Owner;
    tarvik_test::RecordingRend Rend;
};

TEST_F(chat_paste, ControlVPastesIntoTheChatFieldFramesLater)
{
    Offer("lobby\ttext\r\n\nmore");
    SpringLobbyWindow& W = Offline();
    W.SetActiveLoginField(LF::Chat);
    W.ChatDraft = "[]";
    W.ChatDraftCursor = 1;
    Rend.ConsumeDamage();
    EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_V), false, true, false));
    EXPECT_EQ(W.ChatDraft, "[]") << "the text comes on a later frame";
    ASSERT_TRUE(FramesUntil([&] { return W.ChatDraft != "[]"; }));
    EXPECT_EQ(W.ChatDraft, "[lobby text more]");
    EXPECT_EQ(W.ChatDraftCursor, 16);
    const RenderDamage Damage = Rend.ConsumeDamage();
    EXPECT_TRUE(Damage.bAny) << "the arrived text asks for a frame";
    EXPECT_TRUE(Damage.ReasonMask & (1u << int(RenderDamageReason::Telemetry)));
    for (int i = 0; i < 10; ++i)
        W.BackgroundTick();
    EXPECT_EQ(W.ChatDraft, "[lobby text more]") << "one paste, one insertion";
}

TEST_F(chat_paste, ShiftInsertPastesThePortsDigits)
{
    Offer("80 80\n");
    SpringLobbyWindow& W = Offline();
    W.SetActiveLoginField(LF::Port);
    W.Settings.ServerPort = 0;
    EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_INSERT), true, false, false));
    ASSERT_TRUE(FramesUntil([&] { return W.Settings.ServerPort != 0; }));
    EXPECT_EQ(W.Settings.ServerPort, 8080);
    EXPECT_EQ(W.State.ServerPort, 8080);
}

TEST_F(chat_paste, AReadFinishingWithoutAFieldIsDropped)
{
    Offer("late");
    SpringLobbyWindow& W = Offline();
    W.SetActiveLoginField(LF::Email);
    W.Settings.RegistrationEmail.clear();
    EXPECT_TRUE(W.PasteClipboardIntoActiveField());
    EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false));
    ASSERT_EQ(W.ActiveLoginField, LF{}); // no field (Xlib takes the name None)
    ASSERT_TRUE(clipboard_test::WaitUntil([&] { return !W.ClipboardRequest.Running(); }));
    W.BackgroundTick();
    W.SetActiveLoginField(LF::Email);
    for (int i = 0; i < 10; ++i)
        W.BackgroundTick();
    EXPECT_EQ(W.Settings.RegistrationEmail, "");

    W.SetActiveLoginField(LF{});
    EXPECT_FALSE(W.PasteClipboardIntoActiveField());
    EXPECT_FALSE(W.ClipboardRequest.Running()) << "no field, no read";
}

} // namespace

TEST_F(chat_paste, ControlCCopiesTheFieldsSelectionAndNeverThePassword)
{
    // Another client reads what Control+C put on the clipboard.
    SpringLobbyWindow& W = Offline();
    const auto Key = [&](int Sym, bool Shift, bool Control) { return W.HandleGlobalKey(Sym, Shift, Control, false); };
    const auto Holds = [](const std::string& Text) {
        return clipboard_test::WaitUntil([&] { return clipboard_test::XclipOut().Out == Text; },
                                         std::chrono::milliseconds(10000));
    };
    W.SetActiveLoginField(LF::Host);
    W.Settings.ServerHost = "lobby.example.org";
    EXPECT_TRUE(Key('a', false, true));
    EXPECT_TRUE(Key('c', false, true));
    EXPECT_TRUE(Holds("lobby.example.org"));
    // The caret's end of a Shift selection.
    Key(int(sdl_compat::SDLK_END), false, false);
    for (int i = 0; i < 3; ++i)
        Key(int(sdl_compat::SDLK_LEFT), true, false);
    Key('c', false, true);
    EXPECT_TRUE(Holds("org"));
    // A password stays in its field: neither copy nor cut takes it.
    W.SetActiveLoginField(LF::Password);
    W.Settings.Password = "secret";
    Key('a', false, true);
    Key('c', false, true);
    Key('x', false, true);
    EXPECT_EQ(W.Settings.Password, "secret");
    EXPECT_TRUE(Holds("org"));
}
