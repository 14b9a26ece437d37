// The "composite_pickers" page of the widget gallery: a colour picker, a breadcrumb bar for
// "/alpha/beta/gamma" with a hovered segment, and a curve editor with a selected point, drawn
// by the shell's renderer under X. The gradient's top-left and bottom-right pixels are checked
// against its formula, the hovered segment and the selected marker against their colours.
#include <algorithm>
#include <cmath>
#include <string>

#include "widget_gallery.h"
#include "widgets/glbreadcrumbbar.h"
#include "widgets/glcolorpicker.h"
#include "widgets/glcurveeditor.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::RGBA8;

RGBA8 Formula(float U, float V)
{
    float R, G, B;
    GLColorPicker::GradientColour(U, V, R, G, B);
    return RGBA8{static_cast<std::uint8_t>(R * 255.0f), static_cast<std::uint8_t>(G * 255.0f),
                 static_cast<std::uint8_t>(B * 255.0f), 255};
}

::testing::AssertionResult Within2(const RGBA8& Got, const RGBA8& Want)
{
    const int D[3] = {int(Got.R) - int(Want.R), int(Got.G) - int(Want.G), int(Got.B) - int(Want.B)};
    for (int d : D)
        if (d > 2 || d < -2)
            return ::testing::AssertionFailure() << "got " << int(Got.R) << "," << int(Got.G) << "," << int(Got.B)
                                                 << " want " << int(Want.R) << "," << int(Want.G) << ","
                                                 << int(Want.B);
    return ::testing::AssertionSuccess();
}

TEST(screenshot_pickers, Page)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const double PX = 2.0 / 1000, PY = 2.0 / 700;

    auto* Picker = Gallery.Add<GLColorPicker>(1, 0.02, 0.03, 0.62, 0.60);
    auto* Bar = Gallery.Add<GLBreadcrumbBar>(2, 0.02, 0.64, 0.98, 0.72);
    Bar->SetPath("/alpha/beta/gamma", '/');
    auto* Curve = Gallery.Add<GLCurveEditor>(3, 0.65, 0.03, 0.98, 0.60);

    Gallery.Layout();
    // Select the third point of the curve, then hover the breadcrumb's second segment.
    double CX, CY;
    Curve->PointToScreen(Curve->GetPoints()[2], CX, CY);
    Gallery.PointerFrame(CX, CY, false);
    Gallery.PointerFrame(CX, CY, true);
    Gallery.PointerFrame(CX, CY, false);
    ASSERT_EQ(Curve->GetSelectedIndex(), 2);
    const auto Rects = Bar->GetSegmentRects();
    ASSERT_EQ(Rects.size(), 3u);
    const double HX = 0.5 * (Rects[1].X1 + Rects[1].X2), HY = 0.5 * (Rects[1].YTop + Rects[1].YBottom);
    Gallery.PointerFrame(HX, HY, false);
    ASSERT_EQ(Bar->GetHoverIndex(), 1);

    const widgets_test::GalleryShot Shot = Gallery.Capture("composite_pickers");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    double GX1, GTop, GX2, GBottom;
    Picker->GetGradientRect(GX1, GTop, GX2, GBottom);
    // The corner pixels whose centres lie inside the gradient, the bottom one a row further in
    // (the texture keeps the default repeat wrap, so its very edge blends with the top row):
    // the formula at the texture position their centres sample (192 texels, linearly
    // filtered, texel i holding step i of 191).
    const auto Expected = [&](int PXi, int PYi) {
        const double NX = (PXi + 0.5) * 2.0 / 1000 - 1.0, NY = (PYi + 0.5) * 2.0 / 700 - 1.0;
        const double U = (NX - GX1) / (GX2 - GX1), V = (GTop - NY) / (GTop - GBottom);
        const auto Step = [](double T) { return float(std::clamp((T * 192.0 - 0.5) / 191.0, 0.0, 1.0)); };
        return Formula(Step(U), Step(V));
    };
    const int Left = int(std::ceil((GX1 + 1.0) * 500.0 - 0.5)), Top = int(std::floor((GTop + 1.0) * 350.0 - 0.5));
    const int Right = int(std::ceil((GX2 + 1.0) * 500.0 - 0.5)) - 1;
    const int Bottom = int(std::floor((GBottom + 1.0) * 350.0 - 0.5)) + 2;
    const auto Pixel = [&](int PXi, int PYi) { return Shot.Pixels[size_t(PYi) * 1000 + size_t(PXi)]; };
    EXPECT_TRUE(Within2(Pixel(Left, Top), Expected(Left, Top))) << "gradient top-left";
    EXPECT_TRUE(Within2(Pixel(Right, Bottom), Expected(Right, Bottom))) << "gradient bottom-right";
    // The hovered segment's fill, right of its label.
    EXPECT_TRUE(Near(Shot.At(Rects[1].X2 - 3 * PX, Rects[1].YBottom + 4 * PY), Opaque(*Bar->pHoverColor)))
        << "hovered segment";
    // The selected marker (drawn over the curve at its centre).
    EXPECT_TRUE(Near(Shot.At(CX + 4 * PX, CY + 4 * PY), Opaque(*Curve->pPointSelectedColor))) << "selected point";
    EXPECT_EQ(Curve->StatusText().substr(0, 2), "P3");
}

} // namespace
