// The widget gallery's dropdown page: a dropdown opened by a real click, its popup lying over
// a sibling button; the selected row shows its colour and the covered button does not show
// through anywhere under the popup.
#include <string>

#include <gtest/gtest.h>

#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot, DropdownPopupCoversSibling)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    auto* Drop = Gallery.Add<GLDropdown>(1, 0.05, 0.05, 0.45, 0.13);
    Drop->SetItems({"Low", "Medium", "High", "Ultra", "Custom"});
    Drop->SetSelectedIndex(2, false);
    Drop->MaxVisibleItems = 3;
    auto* Covered = Gallery.Add<GLButton>(2, 0.05, 0.16, 0.45, 0.48);
    Covered->sText = "Covered";
    Covered->pButtonColor->R = 0.9f, Covered->pButtonColor->G = 0.1f, Covered->pButtonColor->B = 0.1f;
    auto* Beside = Gallery.Add<GLDropdown>(3, 0.55, 0.05, 0.95, 0.13);
    Beside->SetItems({"Closed neighbour"});

    Gallery.Layout();
    const double HX = 0.5 * (Drop->LX1 + Drop->LX2), HY = 0.5 * (Drop->LY1 + Drop->LY2);
    Gallery.PointerFrame(HX, HY, false);
    Gallery.PointerFrame(HX, HY, true);
    Gallery.PointerFrame(HX, HY, false);
    ASSERT_TRUE(Drop->bExpanded);

    const widgets_test::GalleryShot Shot = Gallery.Capture("dropdown");
    double PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;
    Drop->GetPopupRect(PX1, PY1, PX2, PY2);
    const double RowH = Drop->LY1 - Drop->LY2;
    const double CX = 0.5 * (PX1 + PX2);
    const double SelectedY = PY1 - 2.5 * RowH;
    ASSERT_TRUE(Covered->ContainsPoint(CX, SelectedY)) << "the selected row lies over the sibling";
    EXPECT_TRUE(Near(Shot.At(CX, SelectedY), Opaque(*Drop->pRowSelectedColor)));

    // Over the sibling, the popup's own fill; the sibling's red nowhere under the popup.
    const double FreeY = PY1 - 1.5 * RowH;
    EXPECT_TRUE(Near(Shot.At(CX, FreeY), Opaque(*Drop->pPopupColor)));
    int Red = 0;
    for (double Y = PY1 - 0.02; Y > PY2 + 0.02; Y -= 0.01)
        for (double X = PX1 + 0.02; X < PX2 - 0.02; X += 0.01)
            Red += Near(Shot.At(X, Y), Opaque(*Covered->pButtonColor)) ? 1 : 0;
    EXPECT_EQ(Red, 0);
    // Below the popup the sibling still shows.
    ASSERT_GT(PY2, Covered->LY2 + 0.04);
    EXPECT_TRUE(Near(Shot.At(CX, 0.5 * (PY2 + Covered->LY2)), Opaque(*Covered->pButtonColor)));
    EXPECT_FALSE(Gallery.ShotPath().empty());
}

} // namespace
