// The "svg" page of the widget gallery: the fixture drawing (red square, blue ring with its
// hole, green stroke) and a row of theme icons, drawn by the shell's renderer under X.
#include <string>
#include <vector>

#include "svg_draw_env.h"
#include "svg_test_util.h"
#include "widget_gallery.h"
#include "widgets/glsvg.h"
#include "widgets/glsvg_internal.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot, SvgPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    tarvik_test::TempDir Dir;

    auto* Fixture = Gallery.Add<GLSVG>(1, 0.02, 0.03, 0.48, 0.70);
    Fixture->BackdropColor = GLColor(0.05f, 0.05f, 0.08f, 1.0f);
    Fixture->SetSVGPath(svg_test::WriteDrawing(Dir, "fixture.svg", svg_test::kFixtureDrawing));

    const std::vector<std::string> Icons = {
        "places/folder-symbolic.svg",         "actions/document-open-symbolic.svg",
        "actions/edit-copy-symbolic.svg",     "actions/document-save-symbolic.svg",
        "places/folder-music-symbolic.svg",   "actions/edit-cut-symbolic.svg",
    };
    std::vector<GLSVG*> Row;
    for (std::size_t I = 0; I < Icons.size(); ++I) {
        const double X = 0.02 + 0.16 * double(I);
        auto* Icon = Gallery.Add<GLSVG>(int(10 + I), X, 0.76, X + 0.14, 0.97);
        Icon->BackdropColor = GLColor(0.86f, 0.88f, 0.90f, 1.0f);
        Icon->SetSVGPath("/usr/share/icons/Adwaita/scalable/" + Icons[I]);
        Row.push_back(Icon);
    }

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("svg");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_TRUE(Fixture->bLoaded);

    // Where the fit puts drawing units on this screen.
    const GLSVGInternal::Fit F =
        GLSVGInternal::ComputeFit(Fixture->LX1, Fixture->LY1, Fixture->LX2, Fixture->LY2, Shot.W, Shot.H, *Fixture);
    EXPECT_TRUE(Near(Shot.At(F.X(6), F.Y(6)), Opaque(GLColor(1, 0, 0, 1)))) << "red square";
    EXPECT_TRUE(Near(Shot.At(F.X(13), F.Y(3)), Opaque(GLColor(0, 0, 1, 1)))) << "ring";
    EXPECT_TRUE(Near(Shot.At(F.X(17), F.Y(7)), Opaque(Fixture->BackdropColor))) << "hole";
    EXPECT_TRUE(Near(Shot.At(F.X(12), F.Y(18)), Opaque(GLColor(0, 1, 0, 1)))) << "stroke";

    // Every icon is loaded and draws something of its own over its backdrop.
    for (std::size_t I = 0; I < Row.size(); ++I) {
        ASSERT_TRUE(Row[I]->bLoaded) << Icons[I];
        int Inked = 0;
        for (int GX = 1; GX < 20; ++GX)
            for (int GY = 1; GY < 20; ++GY) {
                const double X = Row[I]->LX1 + (Row[I]->LX2 - Row[I]->LX1) * GX / 20.0;
                const double Y = Row[I]->LY2 + (Row[I]->LY1 - Row[I]->LY2) * GY / 20.0;
                if (!Near(Shot.At(X, Y), Opaque(Row[I]->BackdropColor)))
                    ++Inked;
            }
        EXPECT_GT(Inked, 20) << Icons[I];
    }
    std::printf("screenshot: %s\n", Gallery.ShotPath().c_str());
}

} // namespace
