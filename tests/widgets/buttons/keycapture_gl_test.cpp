// GLKeyCaptureInput: key names as SDL3 gives them, the capture cycle from clicks and keys,
// and the keys that can never be bound.
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glkeycaptureinput.h"

namespace {

namespace keys = sdl_compat;

// Records what the control signals as strings in one shared list, so a test can check the order of
// events as well as their presence. A step that should signal nothing shows up as an empty list.
class keycapture : public widgets_test::WidgetFixture
{
protected:
    // Sets focus directly, because HandleGlobalKey refuses keys without it. The handlers hold this
    // fixture's pointer and append to Seen.
    GLKeyCaptureInput* Make()
    {
        GLKeyCaptureInput* K = Add<GLKeyCaptureInput>(1, 0.1, 0.1, 0.7, 0.3);
        K->SignalKeyCaptured.connect([this](int Key, std::string Name) {
            Seen.push_back("captured " + std::to_string(Key) + " " + Name);
        });
        K->SignalCaptureStarted.connect([this] { Seen.push_back("started"); });
        K->SignalCaptureCanceled.connect([this] { Seen.push_back("canceled"); });
        K->bHasFocus = true;
        return K;
    }
    // Swapping with an empty vector clears the log, so each check covers just the events since the
    // previous call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }
    // The text as the next draw shows it.
    std::string Shown(GLKeyCaptureInput* K)
    {
        // Drawing rebuilds sText from the control's state, so the text must be read after a draw,
        // not straight after a key.
        DrawAt(*K, -0.5, 0.1, 0.5, -0.1);
        return K->sText;
    }
    std::vector<std::string> Seen;
};

TEST_F(keycapture, ComposeKeyName)
{
    // Modifiers come out in the fixed order Ctrl, Alt, Shift, and a key without a name still keeps
    // its prefix: key 0 with Shift gives "Shift+Unknown".
    struct Case { int Key; bool Shift, Control, Alt; const char* Name; };
    const Case Cases[] = {
        {int(keys::SDLK_F5), true, true, true, "Ctrl+Alt+Shift+F5"},
        {int(keys::SDLK_A), true, false, false, "Shift+A"},
        {int(keys::SDLK_RETURN), false, false, false, "Return"},
        {int(keys::SDLK_KP_ENTER), false, true, false, "Ctrl+Keypad Enter"},
        {int(keys::SDLK_MEDIA_PLAY), false, false, true, "Alt+MediaPlay"},
        {0x40000200, false, false, false, "Unknown"},
        {0, true, false, false, "Shift+Unknown"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLKeyCaptureInput::ComposeKeyName(C.Key, C.Shift, C.Control, C.Alt), C.Name) << C.Key;
    // These eight codes are SDL's left and right Ctrl, Shift, Alt and GUI keys. The two GUI keys,
    // ending in E3 and E7, don't count as modifiers.
    for (int Key = 0x400000E0; Key <= 0x400000E7; ++Key)
        EXPECT_EQ(GLKeyCaptureInput::IsModifierKey(Key), Key != 0x400000E3 && Key != 0x400000E7) << Key;
}

TEST_F(keycapture, InitAndPlaceholder)
{
    GLKeyCaptureInput* K = Make();
    EXPECT_EQ(K->Alignment, GLButton::TextAlignLeft);
    EXPECT_EQ(K->BorderWidth, 4.0);
    EXPECT_EQ(K->TextPaddingPx, 10.0);
    EXPECT_EQ(K->GetStatePersistenceFlags(), 0u);
    EXPECT_EQ(K->sText, "Hotkey: Click to bind key");
    K->sText = "overwritten";
    EXPECT_EQ(Shown(K), "Hotkey: Click to bind key");
}

TEST_F(keycapture, CaptureCycle)
{
    GLKeyCaptureInput* K = Make();
    Draw();
    Click(*K);
    EXPECT_TRUE(K->bCapturing);
    EXPECT_EQ(Take(), (std::vector<std::string>{"started"}));
    EXPECT_EQ(Shown(K), "Hotkey: [press key]");
    // A second click does not start again.
    Now = 5.0;
    // The control is still capturing from the first click, so no second "started" is logged.
    Click(*K);
    EXPECT_TRUE(Take().empty());
    // Modifiers alone keep capturing.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_LSHIFT, true, false, false));
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_RCTRL, true, true, false));
    EXPECT_TRUE(K->bCapturing);
    EXPECT_EQ(Shown(K), "Hotkey: [press key]");
    // The modifiers in the name come from this call's flags, not from earlier key events: Alt
    // appears although no Alt key was sent.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_F5, true, true, true));
    EXPECT_FALSE(K->bCapturing);
    EXPECT_EQ(K->CapturedKeySym, int(keys::SDLK_F5));
    EXPECT_EQ(Take(), (std::vector<std::string>{"captured " + std::to_string(keys::SDLK_F5) + " Ctrl+Alt+Shift+F5"}));
    EXPECT_EQ(Shown(K), "Hotkey: Ctrl+Alt+Shift+F5");

    // Escape cancels and keeps the binding; Escape while idle is not taken.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_RETURN, false, false, false));
    // The Return just before arrived while idle, so it began a capture instead of being bound;
    // that is why "started" precedes "canceled".
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_ESCAPE, false, false, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"started", "canceled"}));
    EXPECT_EQ(Shown(K), "Hotkey: Ctrl+Alt+Shift+F5");
    EXPECT_FALSE(K->HandleGlobalKey(keys::SDLK_ESCAPE, false, false, false));
    EXPECT_FALSE(K->HandleGlobalKey(keys::SDLK_A, false, false, false));

    // Return while capturing becomes the binding.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_SPACE, false, false, false));
    // The Space before this began the capture, as Return does when idle. Return's key code is 13.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_RETURN, false, false, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"started", "captured 13 Return"}));
    EXPECT_EQ(Shown(K), "Hotkey: Return");

    // Backspace while idle clears; Delete while capturing clears without a cancel.
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_BACKSPACE, false, false, false));
    // Clearing goes through the captured signal with key 0 and an empty name, so listeners must
    // read 0 as no binding.
    EXPECT_EQ(Take(), (std::vector<std::string>{"captured 0 "}));
    EXPECT_EQ(Shown(K), "Hotkey: Click to bind key");
    K->BeginCapture();
    EXPECT_TRUE(K->HandleGlobalKey(keys::SDLK_DELETE, false, false, false));
    EXPECT_FALSE(K->bCapturing);
    EXPECT_EQ(K->CapturedKeySym, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"started", "captured 0 "}));
}

TEST_F(keycapture, KeysNeedFocusVisibleActive)
{
    GLKeyCaptureInput* K = Make();
    // Each pass switches off one condition: focus, then visibility, then the active flag.
    for (int Which = 0; Which < 3; ++Which) {
        K->bHasFocus = Which != 0;
        K->bVisible = Which != 1;
        K->bActive = Which != 2;
        EXPECT_FALSE(K->HandleGlobalKey(keys::SDLK_RETURN, false, false, false)) << Which;
        // Set directly instead of through BeginCapture, so no "started" reaches the log and the
        // empty check after the loop holds.
        K->bCapturing = true;
        EXPECT_FALSE(K->HandleGlobalKey(keys::SDLK_A, false, false, false)) << Which;
        // The key was refused and left the capture state alone, so it is reset for the next pass
        // to begin idle.
        K->bCapturing = false;
    }
    EXPECT_TRUE(Take().empty());
    // Owners change the prefix and placeholder, not the text.
    K->bHasFocus = K->bVisible = K->bActive = true;
    // With an empty prefix the placeholder stands alone, without a leading separator.
    K->PrefixText = "";
    K->Placeholder = "none";
    EXPECT_EQ(Shown(K), "none");
    // The right button does not start capture.
    K->EventMouseClick(2, 0, 0);
    EXPECT_FALSE(K->bCapturing);
}

} // namespace
