// GLTextInput against the real desktop clipboard on a private Xvfb, with xclip as the other
// client: copy read back by xclip, a password field that never publishes, and pasted or set
// bytes that are not UTF-8 saved through the window-state file as U+FFFD.
#include <string>

#include <SDL.h>

#include <gtest/gtest.h>

#include "shell/window_state_file.h"
#include "ui/glwindow.h"

namespace {

// Before Xlib, whose Status macro hides the load result's field: the "field" state of the
// one window of a state file, null when the file did not load.
nlohmann::json LoadFieldState(const std::string& Path)
{
    const WindowStateLoadResult Loaded = LoadWindowStateFile(Path);
    if (Loaded.Status != WindowStateLoadStatus::Loaded || Loaded.Windows.size() != 1)
        return nullptr;
    return Loaded.Windows[0].Extra->value("field", nlohmann::json());
}

} // namespace

#include "clipboard_peers.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"
#include "temp_dir.h"
#include "textinput_access.h"

using namespace clipboard_test;

namespace {

namespace keys = sdl_compat;

class FieldWindow : public GLWindow
{
public:
    void SerializeExtraState(nlohmann::json& State) const override
    {
        nlohmann::json Field = nlohmann::json::object();
        Input.SerializeState(Field, nullptr);
        State["field"] = Field;
    }
    GLTextInput Input;
};

class x11 : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateDisplay().Ok()) << PrivateDisplay().ErrorText();
        std::string Error;
        ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
        ASSERT_EQ(sdl_compat::VideoDriverName(), "x11");
        Field.Input.Init();
        Field.Input.bHasFocus = true;
    }
    void TearDown() override
    {
        Field.Input.Destroy();
        sdl_compat::ShutdownVideo();
    }
    bool CtrlKey(keys::SDL_Keycode K) { return Field.Input.HandleGlobalKey(int(K), false, true, false); }
    std::string Xclip()
    {
        const CommandResult Out = XclipOut("", [] { SDL_PumpEvents(); });
        EXPECT_EQ(Out.ExitCode, 0);
        return Out.Out;
    }
    FieldWindow Field;
};

TEST_F(x11, CopyIsReadByXclip)
{
    const std::string Text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    Field.Input.SetText(Text, false);
    ASSERT_TRUE(CtrlKey(keys::SDLK_C));
    EXPECT_EQ(Xclip(), Text);
}

TEST_F(x11, PasswordCopyLeavesTheClipboardAlone)
{
    ASSERT_TRUE(DesktopClipboard::WriteText("before"));
    Field.Input.bPasswordMode = true;
    Field.Input.SetText("hunter2", false);
    Field.Input.SelectAll();
    ASSERT_TRUE(CtrlKey(keys::SDLK_C));
    ASSERT_TRUE(CtrlKey(keys::SDLK_X));
    EXPECT_EQ(Field.Input.Text, "hunter2");
    EXPECT_EQ(Xclip(), "before");
}

// Bytes that are no UTF-8 reach the state file as U+FFFD instead of failing the save.
TEST_F(x11, InvalidBytesSavedAsReplacementCharacters)
{
    Peer Xclip(XclipIn(), "\xED\xA0\x80");
    ASSERT_TRUE(Xclip.Started());
    RawClient Client;
    ASSERT_TRUE(WaitUntil([&] { return Client.ClipboardOwner() != None; }));
    ASSERT_TRUE(CtrlKey(keys::SDLK_V));
    ASSERT_TRUE(WaitUntil([&] {
        GLTextInputAccess::Collect(Field.Input);
        return !Field.Input.Text.empty();
    }));
    EXPECT_EQ(Field.Input.Text, "\xED\xA0\x80");

    tarvik_test::TempDir Dir;
    const std::string Pasted = Dir / "pasted.json";
    ASSERT_TRUE(SaveWindowStateFile(Pasted, {CaptureWindowState(Field, "Field")}));
    Field.Input.SetText("\xff", false);
    const std::string Set = Dir / "set.json";
    ASSERT_TRUE(SaveWindowStateFile(Set, {CaptureWindowState(Field, "Field")}));

    for (const std::string& Path : {Pasted, Set}) {
        const nlohmann::json State = LoadFieldState(Path);
        ASSERT_TRUE(State.is_object() && State.contains("text")) << Path;
        const std::string Text = State["text"].get<std::string>();
        EXPECT_NE(Text.find("\xEF\xBF\xBD"), std::string::npos) << Path;
        EXPECT_EQ(Text.find('\xFF'), std::string::npos);
        EXPECT_EQ(Text.find('\xED'), std::string::npos);
        // And it applies back to a field.
        GLTextInput Restored;
        Restored.Init();
        Restored.ApplyState(State, nullptr);
        EXPECT_EQ(Restored.Text, Text);
        Restored.Destroy();
    }
}

} // namespace
