// The widget gallery's text area page: a wrapped read-only log with colour tokens and its
// attached scroll bar, and a focused editable area with a selection.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "textarea_access.h"
#include "widget_gallery.h"
#include "widgets/glscrollbarv.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;

// A constant clock for the page's screenshot, so that whatever is drawn from elapsed time, such as
// the blinking caret, comes out the same on every run.
std::uint64_t FixedTicks()
{
    return 5000;
}

TEST(screenshot, TextAreaPage)
{
    sdl_compat::SetTickSource(FixedTicks);
    {
        // The gallery lives in this inner block, so it is destroyed while the fixed clock is still
        // installed.
        widgets_test::WidgetGallery Gallery(1000, 700);
        ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

        auto* Log = Gallery.Add<GLTextArea>(1, 0.03, 0.04, 0.90, 0.46);
        auto* Bar = Gallery.Add<GLScrollBarV>(2, 0.91, 0.04, 0.96, 0.46);
        Log->bReadOnly = true;
        Log->ColorMode = GLTextArea::InlineColorsDisplay;
        Log->FontPx = 16;
        std::string Text;
        for (int i = 0; i < 30; ++i)
            Text += "{grey}[12:00:" + std::to_string(10 + i) + "]{-} " +
                    (i % 3 == 0 ? std::string("{red}error{-} ") : i % 3 == 1 ? "{yellow}warn{-} " : "{green}ok{-} ") +
                    "frame " + std::to_string(i) + " took a long time to render because the text wraps here\n";
        Log->SetText(Text, false);

        auto* Edit = Gallery.Add<GLTextArea>(3, 0.03, 0.52, 0.96, 0.95);
        Edit->FontPx = 18;
        // "Notes:" and its line break take 7 bytes and "select" 6, so the four spaces occupy
        // offsets 13 to 17, the range selected below.
        Edit->SetText("Notes:\nselect    these spaces\nand a third line with \xC3\xA9 and \xE4\xB8\xAD", false);
        Edit->bHasFocus = true;

        Gallery.Layout();
        Log->AttachScrollBar(Bar);
        Log->ScrollToEnd();
        // The four spaces after "select" on the second line.
        Edit->SetTextSelection(13, 17);
        // The pixel checks read this one picture, so every change to the widgets has to come
        // before it.
        const widgets_test::GalleryShot Shot = Gallery.Capture("textarea");

        EXPECT_TRUE(Bar->bVisible);
        EXPECT_GT(Log->ScrollRow, 0);
        double TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;
        Bar->GetThumbBounds(TX1, TY1, TX2, TY2);
        const auto Thumb = Shot.At(0.5 * (TX1 + TX2), 0.5 * (TY1 + TY2));
        // The middle of the thumb must differ from both the page and the log's background, which
        // shows that the thumb was really drawn.
        EXPECT_FALSE(Near(Thumb, Opaque(Gallery.Background())));
        EXPECT_FALSE(Near(Thumb, Opaque(*Log->pBackColor)));

        // Selection: the middle of the four selected spaces on the second row.
        double W = 1.0, H = 1.0;
        W = Shot.W, H = Shot.H;
        const double Adv = GLTextAreaAccess::Advance(*Edit), RowH = GLTextAreaAccess::RowHeight(*Edit);
        // "select" fills columns 0 to 5 and the spaces 6 to 9, so 8 advances reach the middle of
        // the spaces; 1.5 row heights down is the middle of the second row.
        const double X = Edit->LX1 + Edit->PaddingPx / W + 8.0 * Adv;
        const double Y = Edit->LY1 - Edit->PaddingPx / H - 1.5 * RowH;
        // A space draws no glyph, so the pixel holds just the selection colour blended over the
        // background.
        EXPECT_TRUE(Near(Shot.At(X, Y), Over(*Edit->pSelectionColor, *Edit->pBackColor)));
        EXPECT_FALSE(Gallery.ShotPath().empty());
    }
    // Removes the fixed clock so that it does not carry over into later tests of the same process.
    sdl_compat::SetTickSource(nullptr);
}

} // namespace
