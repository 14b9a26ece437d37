// The widget gallery's text input page: a focused field with a selection and the caret, a
// placeholder field, a password field and a field whose text runs past its right edge.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "textinput_access.h"
#include "ui/glutf8.h"
#include "widget_gallery.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

std::uint64_t FixedTicks()
{
    return 5000;
}

TEST(screenshot, TextInputPage)
{
    sdl_compat::SetTickSource(FixedTicks);
    {
        widgets_test::WidgetGallery Gallery(1000, 700);
        ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

        auto* Focused = Gallery.Add<GLTextInput>(1, 0.03, 0.05, 0.60, 0.17);
        Focused->SetText("Hello, w\xC3\xB6rld", false);
        Focused->bHasFocus = true;

        auto* Empty = Gallery.Add<GLTextInput>(2, 0.03, 0.25, 0.60, 0.37);
        Empty->Placeholder = "Search files...";

        auto* Password = Gallery.Add<GLTextInput>(3, 0.03, 0.45, 0.60, 0.57);
        Password->bPasswordMode = true;
        Password->SetText("hunter2", false);

        auto* Long = Gallery.Add<GLTextInput>(4, 0.03, 0.65, 0.30, 0.77);
        Long->SetText(std::string(80, 'W'), false);

        Gallery.Layout();
        // "rld" selected from the end: the caret stands at its left edge.
        Focused->SetCursorToEnd();
        Focused->HandleGlobalKey(int(sdl_compat::SDLK_LEFT), true, false, false);
        Focused->HandleGlobalKey(int(sdl_compat::SDLK_LEFT), true, false, false);
        Focused->HandleGlobalKey(int(sdl_compat::SDLK_LEFT), true, false, false);
        const widgets_test::GalleryShot Shot = Gallery.Capture("textinput");

        const double Adv = GLTextInputAccess::Advance(*Focused);
        const double CaretX = Focused->LX1 + 2.0 * Focused->PaddingPx / Shot.W +
                              GLUtf8::DisplayWidth(Focused->Text, 0, Focused->CursorPos) * Adv;
        const double MidY = 0.5 * (Focused->LY1 + Focused->LY2);
        const auto Caret = Opaque(*Focused->pCaretColor);
        EXPECT_TRUE(Near(Shot.At(CaretX, MidY), Caret) || Near(Shot.At(CaretX, MidY, -1), Caret));

        // Right of the long field: the window's fill, not its text.
        const double LongMid = 0.5 * (Long->LY1 + Long->LY2);
        for (int DX : {2, 6, 20, 60})
            EXPECT_TRUE(Near(Shot.At(Long->LX2, LongMid, DX), Opaque(Gallery.Background()))) << DX;
        // Inside the long field the text shows somewhere along its middle.
        int TextPixels = 0;
        for (int DX = 10; DX < 200; ++DX)
            TextPixels += Near(Shot.At(Long->LX1, LongMid, DX), Opaque(*Long->pTextColor)) ? 1 : 0;
        EXPECT_GT(TextPixels, 0);
        EXPECT_FALSE(Gallery.ShotPath().empty());
    }
    sdl_compat::SetTickSource(nullptr);
}

} // namespace
