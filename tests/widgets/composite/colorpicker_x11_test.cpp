// GLColorPicker's "Copy" against the real desktop clipboard on a private Xvfb: xclip reads
// back exactly the code the picker shows.
#include <string>

#include <SDL.h>

#include <gtest/gtest.h>

#include "clipboard_peers.h"
#include "platform/sdl_compat.h"
#include "widgets/glbutton.h"
#include "widgets/glcolorpicker.h"
#include "widgets/gllabel.h"

using namespace clipboard_test;

namespace {

TEST(colorpicker_x11, CopyIsReadByXclip)
{
    ASSERT_TRUE(PrivateDisplay().Ok()) << PrivateDisplay().ErrorText();
    std::string Error;
    ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
    GLColorPicker Picker(5);
    ASSERT_TRUE(Picker.Init());
    Picker.SetColor(0.2f, 0.4f, 0.6f, 0.5f, false);
    auto* Copy = dynamic_cast<GLButton*>(Picker.GetChild(10));
    ASSERT_NE(Copy, nullptr);
    Copy->SignalButtonClick.emit();
    const CommandResult Out = XclipOut("", [] { SDL_PumpEvents(); });
    EXPECT_EQ(Out.ExitCode, 0);
    EXPECT_EQ(Out.Out, "#336699" "80");
    EXPECT_EQ(Out.Out, dynamic_cast<GLLabel*>(Picker.GetChild(1))->sText);
    Picker.Destroy();
    sdl_compat::ShutdownVideo();
}

} // namespace
