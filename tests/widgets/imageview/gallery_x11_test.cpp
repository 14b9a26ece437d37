// The "imageview" page of the widget gallery: an image view of the 200 x 100 fixture at zoom 3
// with its minimap and scroll bars, and a button matrix with image cells, drawn by the
// shell's renderer under X. The fixture's two colours are checked where they are drawn.
#include <string>

#include "image_fixtures.h"
#include "widget_gallery.h"
#include "widgets/glbuttonmatrix.h"
#include "widgets/glimage.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

namespace {

using widgets_test::Near;

TEST(screenshot, ImageViewPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    tarvik_test::TempDir Dir;
    const image_test::Fixtures Files(Dir);

    auto* View = Gallery.Add<GLImage>(1, 0.02, 0.03, 0.58, 0.88);
    auto* HBar = Gallery.Add<GLScrollBarH>(2, 0.02, 0.90, 0.58, 0.96);
    auto* VBar = Gallery.Add<GLScrollBarV>(3, 0.59, 0.03, 0.62, 0.88);
    ASSERT_TRUE(View->SetImage(Files.Halves));
    View->FitMode = GLImage::FitContain;
    View->bShowMiniMap = true;
    View->AttachScrollBars(HBar, VBar);

    auto* Matrix = Gallery.Add<GLButtonMatrix>(4, 0.66, 0.03, 0.98, 0.60);
    Matrix->SetGridSize(2, 2);
    ASSERT_TRUE(Matrix->SetCellImage(0, 0, Files.Halves, GLButtonMatrix::ImageFitContain, false));
    ASSERT_TRUE(Matrix->SetCellImage(0, 1, Files.Wide, GLButtonMatrix::ImageFitCover, false));
    ASSERT_TRUE(Matrix->SetCellImage(1, 0, Files.Halves, GLButtonMatrix::ImageFitStretch, false));
    Matrix->SetCellText(1, 1, "Text");

    // Zoom 3 about the centre once the view knows its rectangle.
    Gallery.Layout();
    View->ZoomAt(3.0, 0.5, 0.5);
    ASSERT_DOUBLE_EQ(View->Zoom, 3.0);
    const widgets_test::GalleryShot Shot = Gallery.Capture("imageview");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    const auto Opaque8 = [](const tarvik_test::RGBA8& C) { return C; };
    // The view: the image's middle third across; red left of the centre, blue right of it.
    const double CX = 0.5 * (View->LX1 + View->LX2), CY = 0.5 * (View->LY1 + View->LY2);
    const double W = View->LX2 - View->LX1;
    EXPECT_TRUE(Near(Shot.At(CX - 0.2 * W, CY), Opaque8(image_test::kLeftRed))) << "view, left";
    EXPECT_TRUE(Near(Shot.At(CX + 0.1 * W, CY + 0.2 * (View->LY1 - View->LY2)), Opaque8(image_test::kRightBlue)))
        << "view, right";
    // The bars show a third of the image, centred.
    EXPECT_NEAR(HBar->ThumbRatio, 1.0 / 3.0, 1e-9);
    EXPECT_NEAR(HBar->Value, 0.5, 1e-9);
    EXPECT_NEAR(VBar->Value, 0.5, 1e-9);
    // The minimap's view rectangle in its fill colour, over the view.
    GLImage::MiniMapRects M;
    ASSERT_TRUE(View->ComputeMiniMap(View->LX1, View->LY1, View->LX2, View->LY2, M));
    ASSERT_TRUE(M.bView);
    EXPECT_FALSE(Near(Shot.At(0.5 * (M.VX1 + M.VX2), 0.5 * (M.VYTop + M.VYBottom)),
                      Opaque8(image_test::kRightBlue)));

    // The contained cell: red in its left half, blue in its right half.
    double X1, Y1, X2, Y2;
    ASSERT_TRUE(Matrix->GetCellRect(0, 0, X1, Y1, X2, Y2));
    const auto Q = Matrix->CellImageQuad(*Matrix->GetCell(0, 0), X1, Y1, X2, Y2);
    const double QY = 0.5 * (Q.Y1 + Q.Y2);
    EXPECT_TRUE(Near(Shot.At(Q.X1 + 0.2 * (Q.X2 - Q.X1), QY), Opaque8(image_test::kLeftRed))) << "cell, left";
    EXPECT_TRUE(Near(Shot.At(Q.X1 + 0.8 * (Q.X2 - Q.X1), QY), Opaque8(image_test::kRightBlue))) << "cell, right";
    // The stretched cell's lower half too.
    ASSERT_TRUE(Matrix->GetCellRect(1, 0, X1, Y1, X2, Y2));
    EXPECT_TRUE(Near(Shot.At(X1 + 0.25 * (X2 - X1), 0.5 * (Y1 + Y2)), Opaque8(image_test::kLeftRed)));
    EXPECT_TRUE(Near(Shot.At(X1 + 0.75 * (X2 - X1), 0.5 * (Y1 + Y2)), Opaque8(image_test::kRightBlue)));
    std::printf("screenshot: %s\n", Gallery.ShotPath().c_str());
}

} // namespace
