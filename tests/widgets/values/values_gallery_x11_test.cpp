// The "values" page of the widget gallery: progress bars, sliders and scroll bars in both
// orientations, a range slider and the five badge variants, drawn by the shell's renderer
// under X. Fills, thumbs and bands are checked at the positions their values give.
#include <algorithm>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "widget_gallery.h"
#include "widgets/glprogressbar.h"
#include "widgets/glrangeslider.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glslider.h"
#include "widgets/glstatusbadge.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;

TEST(gallery, Values)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    // Row 1: horizontal progress bar (40 %, with its text) and slider.
    auto* Bar = Gallery.Add<GLProgressBar>(1, 0.02, 0.03, 0.48, 0.11);
    Bar->SetValue(40.0);
    Bar->bShowText = true;
    auto* Slider = Gallery.Add<GLSlider>(2, 0.52, 0.03, 0.98, 0.11);
    Slider->SetValue(0.3, false);
    // Row 2: range slider and horizontal scroll bar.
    auto* Range = Gallery.Add<GLRangeSlider>(3, 0.02, 0.15, 0.48, 0.23);
    Range->SetValues(0.2, 0.7, false);
    auto* HBar = Gallery.Add<GLScrollBarH>(4, 0.52, 0.16, 0.98, 0.22);
    HBar->Value = 0.6;
    HBar->ThumbRatio = 0.25;
    // Row 3: the vertical ones.
    auto* VProgress = Gallery.Add<GLProgressBar>(5, 0.02, 0.28, 0.08, 0.62);
    VProgress->Mode = GLProgressBar::Vertical;
    VProgress->SetValue(75.0);
    auto* VSlider = Gallery.Add<GLSlider>(6, 0.14, 0.28, 0.20, 0.62);
    VSlider->Mode = GLSlider::Vertical;
    VSlider->SetValue(0.5, false);
    auto* VBar = Gallery.Add<GLScrollBarV>(7, 0.26, 0.28, 0.29, 0.62);
    VBar->Value = 0.25;
    VBar->ThumbRatio = 0.3;
    // Row 4: the five badges.
    std::vector<GLStatusBadge*> Badges;
    const char* Names[] = {"Idle", "Info", "Done", "Slow", "Failed"};
    for (int V = 0; V < 5; ++V) {
        auto* B = Gallery.Add<GLStatusBadge>(10 + V, 0.36 + V * 0.125, 0.41, 0.475 + V * 0.125, 0.47);
        B->SetVariant(GLStatusBadge::Variant(V));
        B->sText = Names[V];
        Badges.push_back(B);
    }

    const widgets_test::GalleryShot Shot = Gallery.Capture("values");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);
    const double PX = 2.0 / Shot.W, PY = 2.0 / Shot.H;
    const auto MidY = [](const GLChildWindow* W) { return 0.5 * (W->LY1 + W->LY2); };
    const auto MidX = [](const GLChildWindow* W) { return 0.5 * (W->LX1 + W->LX2); };

    // Progress bars: filled up to the value, track after it.
    const double BarEnd = Bar->LX1 + 0.4 * (Bar->LX2 - Bar->LX1);
    EXPECT_TRUE(Near(Shot.At(BarEnd - 12 * PX, Bar->LY1 - 8 * PY), Opaque(*Bar->pFillColor))) << "bar fill";
    EXPECT_TRUE(Near(Shot.At(BarEnd + 12 * PX, Bar->LY1 - 8 * PY), Opaque(*Bar->pTrackColor))) << "bar track";
    const double VTop = VProgress->LY2 + 0.75 * (VProgress->LY1 - VProgress->LY2);
    EXPECT_TRUE(Near(Shot.At(MidX(VProgress), VTop - 12 * PY), Opaque(*VProgress->pFillColor))) << "vertical fill";
    EXPECT_TRUE(Near(Shot.At(MidX(VProgress), VTop + 12 * PY), Opaque(*VProgress->pTrackColor)))
        << "vertical track";

    // Sliders: the thumb where the value puts it (2-pixel inset, ThumbRatio of the track),
    // fill before it, track after it.
    {
        const double X1 = Slider->LX1 + 2 * PX, Span = (Slider->LX2 - Slider->LX1) - 4 * PX;
        const double Length = 0.1 * Span, Left = X1 + (Span - Length) * 0.3;
        EXPECT_TRUE(Near(Shot.At(Left + Length / 2, MidY(Slider)), Opaque(*Slider->pThumbColor))) << "slider thumb";
        EXPECT_TRUE(Near(Shot.At(Left - 6 * PX, MidY(Slider)), Opaque(*Slider->pFillColor))) << "slider fill";
        EXPECT_TRUE(Near(Shot.At(Left + Length + 6 * PX, MidY(Slider)), Opaque(*Slider->pTrackColor)))
            << "slider track";
    }
    {
        const double Y1 = VSlider->LY2 + 2 * PY, Span = (VSlider->LY1 - VSlider->LY2) - 4 * PY;
        const double Length = 0.1 * Span, Bottom = Y1 + (Span - Length) * 0.5;
        EXPECT_TRUE(Near(Shot.At(MidX(VSlider), Bottom + Length / 2), Opaque(*VSlider->pThumbColor)))
            << "vertical slider thumb";
        EXPECT_TRUE(Near(Shot.At(MidX(VSlider), Bottom - 6 * PY), Opaque(*VSlider->pFillColor)))
            << "vertical slider fill";
        EXPECT_TRUE(Near(Shot.At(MidX(VSlider), Bottom + Length + 6 * PY), Opaque(*VSlider->pTrackColor)))
            << "vertical slider track";
    }

    // Range slider: both thumbs (18 pixels, 4 pixels in) and the band between them.
    {
        const double X1 = Range->LX1 + 4 * PX, Travel = (Range->LX2 - Range->LX1) - 8 * PX - 18 * PX;
        const double Low = X1 + 0.2 * Travel, High = X1 + 0.7 * Travel;
        EXPECT_TRUE(Near(Shot.At(Low + 4 * PX, MidY(Range)), Opaque(*Range->pThumbColor))) << "low thumb";
        EXPECT_TRUE(Near(Shot.At(High + 14 * PX, MidY(Range)), Opaque(*Range->pThumbColor))) << "high thumb";
        EXPECT_TRUE(Near(Shot.At(0.5 * (Low + High) + 9 * PX, MidY(Range)), Opaque(*Range->pSelectionColor)))
            << "band";
        EXPECT_TRUE(Near(Shot.At(Low - 8 * PX, MidY(Range)), Opaque(*Range->pTrackColor))) << "range track";
    }

    // Scroll bars: the thumb at the value (3-pixel pads), the track beyond it.
    {
        const double X1 = HBar->LX1 + 3 * PX, Inner = (HBar->LX2 - HBar->LX1) - 6 * PX;
        const double Length = 0.25 * Inner, Left = X1 + (Inner - Length) * 0.6;
        EXPECT_TRUE(Near(Shot.At(Left + Length / 2, MidY(HBar)), Opaque(*HBar->pThumbColor))) << "scroll thumb";
        EXPECT_TRUE(Near(Shot.At(Left - 8 * PX, MidY(HBar)), Opaque(*HBar->pTrackColor))) << "scroll track";
    }
    {
        const double Y1 = VBar->LY2 + 3 * PY, Inner = (VBar->LY1 - VBar->LY2) - 6 * PY;
        const double Length = 0.3 * Inner, Bottom = Y1 + (Inner - Length) * 0.25;
        EXPECT_TRUE(Near(Shot.At(MidX(VBar), Bottom + Length / 2), Opaque(*VBar->pThumbColor)))
            << "vertical scroll thumb";
        EXPECT_TRUE(Near(Shot.At(MidX(VBar), Bottom + Length + 8 * PY), Opaque(*VBar->pTrackColor)))
            << "vertical scroll track";
    }

    // Badges: each variant's fill inside its border, left of its text.
    for (int V = 0; V < 5; ++V) {
        const GLStatusBadge* B = Badges[size_t(V)];
        EXPECT_TRUE(Near(Shot.At(B->LX1 + 8 * PX, B->LY1 - 8 * PY),
                         Over(GLTheme::SemanticFill(GLTheme::SemanticTone(V)), Gallery.Background())))
            << "badge " << V;
    }
}

} // namespace
