// The "buttons" page of the widget gallery: push buttons with text, an image and every bevel
// style, checked and unchecked toggles, a multi-state toggle, a key capture input and
// labels, drawn by the shell's renderer under X. Pixels inside each control, away from its
// text, are checked against that control's colours.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "image_bytes.h"
#include "platform/sdl_compat_keys.h"
#include "temp_dir.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/glkeycaptureinput.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;
using widgets_test::RGBA8;

TEST(gallery, Buttons)
{
    tarvik_test::TempDir Dir("tarvik-gallery");
    // A teal image with a darker lower half.
    std::vector<std::uint8_t> Pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (std::uint8_t C : {std::uint8_t(20), std::uint8_t(y < 16 ? 190 : 120), std::uint8_t(y < 16 ? 200 : 130),
                                   std::uint8_t(255)})
                Pixels.push_back(C);
    const std::string ImagePath = Dir / "teal.png";
    std::ofstream(ImagePath, std::ios::binary) << tarvik_test::EncodePNG(32, 32, Pixels);

    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    // Row 1: a text button (hovered below), an image button, a left-placed image button.
    auto* Text = Gallery.Add<GLButton>(1, 0.02, 0.03, 0.30, 0.15);
    GLThemeStyles::ApplyEditorButtonStyle(Text);
    Text->sText = "Save";
    auto* Hovered = Gallery.Add<GLButton>(2, 0.34, 0.03, 0.62, 0.15);
    GLThemeStyles::ApplyEditorButtonStyle(Hovered);
    Hovered->sText = "Hovered";
    auto* Image = Gallery.Add<GLButton>(3, 0.66, 0.03, 0.80, 0.15);
    ASSERT_TRUE(Image->SetImage(ImagePath));
    Image->sText.clear();
    auto* ImageLeft = Gallery.Add<GLButton>(4, 0.82, 0.03, 0.98, 0.15);
    GLThemeStyles::ApplyEditorButtonStyle(ImageLeft);
    ASSERT_TRUE(ImageLeft->SetImage(ImagePath));
    ImageLeft->SetImagePlacement(GLButton::ImagePlacementLeft);
    ImageLeft->ImagePaddingPx = 6.0;
    ImageLeft->TextLeadingInsetPx = 40.0;
    ImageLeft->Alignment = GLButton::TextAlignLeft;
    ImageLeft->sText = "Open";

    // Row 2: the six bevel styles.
    std::vector<GLButton*> Bevels;
    const char* Names[] = {"Raised", "Inset", "Split", "Diagonal", "Frame", "Edge"};
    for (int Style = 0; Style < 6; ++Style) {
        auto* B = Gallery.Add<GLButton>(10 + Style, 0.02 + Style * 0.163, 0.19, 0.17 + Style * 0.163, 0.33);
        B->bUseBevel = true;
        B->ButtonBevelStyle = GLButton::BevelStyle(Style);
        B->BevelLineWidth = 3.0;
        B->BorderWidth = 2.0;
        *B->pBevelHighlightColor = GLColor(0.95f, 0.9f, 0.75f, 1.0f);
        *B->pBevelShadowColor = GLColor(0.15f, 0.08f, 0.02f, 1.0f);
        *B->pTextColor = GLColor(1.0f, 1.0f, 1.0f, 1.0f);
        B->sText = Names[Style];
        Bevels.push_back(B);
    }

    // Row 3: toggles and a multi-state toggle.
    auto* On = Gallery.Add<GLToggleButton>(20, 0.02, 0.37, 0.24, 0.49);
    On->SetChecked(true, false);
    auto* Off = Gallery.Add<GLToggleButton>(21, 0.26, 0.37, 0.48, 0.49);
    auto* Multi = Gallery.Add<GLMultiToggleButton>(22, 0.52, 0.37, 0.98, 0.49);
    Multi->SetOptions(std::vector<GLMultiToggleButton::Option>{{"Low", GLColor(0.34f, 0.92f, 0.56f, 1.0f)},
                                                               {"Mid", GLColor(1.0f, 0.82f, 0.28f, 1.0f)},
                                                               {"High", GLColor(1.0f, 0.44f, 0.44f, 1.0f)}});
    Multi->SetSelectedIndex(1, false);

    // Row 4: a key capture input with a binding and one capturing.
    auto* Bound = Gallery.Add<GLKeyCaptureInput>(30, 0.02, 0.53, 0.48, 0.63);
    Bound->bHasFocus = true;
    Bound->BeginCapture();
    Bound->HandleGlobalKey(sdl_compat::SDLK_S, false, true, false);
    auto* Capturing = Gallery.Add<GLKeyCaptureInput>(31, 0.52, 0.53, 0.98, 0.63);
    Capturing->BeginCapture();

    // Row 5: labels.
    auto* Header = Gallery.Add<GLLabel>(40, 0.02, 0.68, 0.48, 0.80);
    GLThemeStyles::ApplyEditorLabelStyle(Header, true, false, 14);
    Header->sText = "Header";
    auto* Body = Gallery.Add<GLLabel>(41, 0.52, 0.68, 0.98, 0.80);
    GLThemeStyles::ApplyEditorLabelStyle(Body, false, false, 14);
    Body->bScaleFontWithControl = false;
    Body->sText = "Body text, left";
    auto* Wrapped = Gallery.Add<GLLabel>(42, 0.02, 0.84, 0.98, 0.98);
    Wrapped->bHasBackground = true;
    Wrapped->bHasBorder = true;
    Wrapped->BorderWidth = 2.0;
    Wrapped->FontPx = 16;
    Wrapped->bScaleFontWithControl = false;
    Wrapped->bWrapText = true;
    Wrapped->Alignment = GLLabel::AlignRight;
    Wrapped->VerticalAlignment = GLLabel::VerticalAlignBottom;
    Wrapped->sText = "A right-aligned label at the bottom, wrapped at spaces when its line is longer than the room";

    Gallery.Layout();
    const double HoverX = Hovered->LX1 + 0.02, HoverY = Hovered->LY2 + 0.02;
    Gallery.PointerFrame(HoverX, HoverY, false);
    ASSERT_TRUE(Hovered->bHasMouseOver);
    const widgets_test::GalleryShot Shot = Gallery.Capture("buttons");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    const double PX = 2.0 / Shot.W, PY = 2.0 / Shot.H;
    const auto MidY = [](const GLChildWindow* W) { return 0.5 * (W->LY1 + W->LY2); };
    const GLColor& Fill = Gallery.Background();

    // Push buttons: the body left of the text, the hovered one brightened.
    EXPECT_TRUE(Near(Shot.At(Text->LX1 + 12 * PX, MidY(Text)), Opaque(*Text->pButtonColor))) << "text button";
    GLColor Bright = *Hovered->pButtonColor;
    Bright.R += 0.08f, Bright.G += 0.08f, Bright.B += 0.08f;
    EXPECT_TRUE(Near(Shot.At(Hovered->LX1 + 12 * PX, MidY(Hovered)), Opaque(Bright))) << "hovered button";
    EXPECT_TRUE(Near(Shot.At(Hovered->LX1 + 0.5 * PX, MidY(Hovered)), Opaque(*Hovered->pBorderColorFocussed)))
        << "hovered outline";
    // The image: its light upper half and dark lower half.
    const double ImgX = 0.5 * (Image->LX1 + Image->LX2);
    EXPECT_TRUE(Near(Shot.At(ImgX, Image->LY1 - 12 * PY), RGBA8{20, 190, 200, 255})) << "image top";
    EXPECT_TRUE(Near(Shot.At(ImgX, Image->LY2 + 12 * PY), RGBA8{20, 120, 130, 255})) << "image bottom";
    // The left-placed image is a square beside the text; the body shows right of the text.
    EXPECT_TRUE(Near(Shot.At(ImageLeft->LX1 + 12 * PX, ImageLeft->LY1 - 12 * PY), RGBA8{20, 190, 200, 255}))
        << "left image";
    EXPECT_TRUE(Near(Shot.At(ImageLeft->LX2 - 8 * PX, MidY(ImageLeft)), Opaque(*ImageLeft->pButtonColor)))
        << "left image body";

    // Bevels: 3-pixel edges 2 pixels in; inset swaps light and dark.
    for (int Style = 0; Style < 6; ++Style) {
        const GLButton* B = Bevels[size_t(Style)];
        const double X = B->LX1 + 0.25 * (B->LX2 - B->LX1);
        const GLColor& TopEdge = Style == 1 ? *B->pBevelShadowColor : *B->pBevelHighlightColor;
        const GLColor& BottomEdge = Style == 1 ? *B->pBevelHighlightColor : *B->pBevelShadowColor;
        EXPECT_TRUE(Near(Shot.At(X, B->LY1, 0, -4), Opaque(TopEdge))) << "bevel top " << Style;
        EXPECT_TRUE(Near(Shot.At(X, B->LY2, 0, 3), Opaque(BottomEdge))) << "bevel bottom " << Style;
        EXPECT_TRUE(Near(Shot.At(B->LX1 + 16 * PX, B->LY2 + 14 * PY), Opaque(*B->pButtonColor)))
            << "bevel body " << Style;
    }

    // Toggles: the indicator by state (clear of the cross) and the body right of the label.
    for (const GLToggleButton* T : {On, Off}) {
        const double BoxL = T->LX1 + 4.0 / Shot.W;
        EXPECT_TRUE(Near(Shot.At(BoxL + 4 * PX, MidY(T)), Opaque(T->bChecked ? *T->pIndicatorColorOn
                                                                             : *T->pIndicatorColorOff)))
            << "indicator " << T->bChecked;
        EXPECT_TRUE(Near(Shot.At(T->LX2 - 10 * PX, MidY(T)), Opaque(T->bChecked ? *T->pButtonColorOn
                                                                               : *T->pButtonColorOff)))
            << "toggle body " << T->bChecked;
    }

    // Multi-state: the selected slot in its accent, another darkened over the body, the text
    // box right of its text.
    double Size, Gap, PadX, PadY, StartX, CenterY;
    Multi->GetIndicatorLayout(Multi->LX1, Multi->LY1, Multi->LX2, Multi->LY2, 0.0, Size, Gap, PadX, PadY, StartX,
                              CenterY);
    const GLColor Accent = Multi->GetSelectedAccentColor();
    const double Slot1 = StartX + 1 * (Gap + Size);
    EXPECT_TRUE(Near(Shot.At(Slot1 + 0.5 * Size, CenterY + 0.5 * Size, 0, -5), Opaque(Accent))) << "selected slot";
    const GLColor Dim(0.34f - 0.48f < 0 ? 0.0f : 0.34f - 0.48f, 0.92f - 0.48f, 0.56f - 0.48f, 0.9f);
    EXPECT_TRUE(Near(Shot.At(StartX + 0.5 * Size, CenterY + 0.5 * Size, 0, -5), Over(Dim, Accent)))
        << "other slot";
    GLColor Box(Accent.R - 0.3f, Accent.G - 0.3f, std::max(0.0f, Accent.B - 0.3f), Accent.Alpha * 0.92f);
    EXPECT_TRUE(Near(Shot.At(Multi->LX2 - 10 * PX, MidY(Multi)), Over(Box, Accent))) << "text box";

    // Key capture inputs: their body right of the left-aligned text.
    EXPECT_EQ(Bound->sText, "Hotkey: Ctrl+S");
    EXPECT_EQ(Capturing->sText, "Hotkey: [press key]");
    for (const GLKeyCaptureInput* K : {Bound, Capturing})
        EXPECT_TRUE(Near(Shot.At(K->LX2 - 10 * PX, MidY(K)),
                         Opaque(K->bHasFocus ? GLColor(0.18f, 0.22f, 0.3f, 1.0f) : *K->pButtonColor)))
            << "key capture " << K->ChildWindowID;

    // Labels: translucent backgrounds over the window, clear of their text.
    EXPECT_TRUE(Near(Shot.At(Header->LX1 + 12 * PX, MidY(Header)), Over(*Header->pBackgroundColor, Fill)))
        << "header label";
    EXPECT_TRUE(Near(Shot.At(Body->LX2 - 12 * PX, MidY(Body)), Over(*Body->pBackgroundColor, Fill))) << "body label";
    EXPECT_TRUE(Near(Shot.At(Wrapped->LX1 + 12 * PX, Wrapped->LY1 - 12 * PY), Over(*Wrapped->pBackgroundColor, Fill)))
        << "wrapped label";
}

} // namespace
