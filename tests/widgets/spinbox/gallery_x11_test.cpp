// The widget gallery's list box and spin box page: a list box with a selected row (picked by
// a real click) and a spin box whose increment button the pointer rests on.
#include <gtest/gtest.h>

#include "widget_gallery.h"
#include "widgets/gllistbox.h"
#include "widgets/glspinbox.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot, ListBoxAndSpinBoxPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    auto* List = Gallery.Add<GLListBox>(1, 0.05, 0.05, 0.45, 0.75);
    List->SetItems({"Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"});
    auto* Spin = Gallery.Add<GLSpinBox>(2, 0.55, 0.05, 0.95, 0.15);
    Spin->SetRange(0, 60);
    Spin->SetValue(24, false);
    Spin->sSuffix = " fps";
    auto* Whole = Gallery.Add<GLSpinBox>(3, 0.55, 0.25, 0.95, 0.35);
    Whole->bIntegerMode = true;
    Whole->SetRange(-10, 10);
    Whole->SetValue(-3, false);

    Gallery.Layout();
    const double RowH = (List->LY1 - List->LY2) / List->VisibleRows;
    const double RowY = List->LY1 - 2.5 * RowH;
    const double ListX = 0.5 * (List->LX1 + List->LX2);
    Gallery.PointerFrame(ListX, RowY, false);
    Gallery.PointerFrame(ListX, RowY, true);
    Gallery.PointerFrame(ListX, RowY, false);
    ASSERT_EQ(List->SelectedIndex, 2);

    const double BW = Spin->ButtonWidthRatio * (Spin->LX2 - Spin->LX1);
    const double IncX = Spin->LX2 - 0.5 * BW, SpinY = 0.5 * (Spin->LY1 + Spin->LY2);
    Gallery.PointerFrame(IncX, SpinY, false);
    ASSERT_EQ(Spin->HoverPart, GLSpinBox::HitInc);

    const widgets_test::GalleryShot Shot = Gallery.Capture("listbox_spinbox");
    // Right of the row's text, left of the border.
    EXPECT_TRUE(Near(Shot.At(List->LX2 - 0.05, RowY), Opaque(*List->pRowSelectedColor)));
    EXPECT_TRUE(Near(Shot.At(List->LX2 - 0.05, RowY - RowH), Opaque(*List->pBackColor)));
    // Between the plus sign's arms and the border.
    const double Quarter = 0.25 * (Spin->LY1 - Spin->LY2);
    EXPECT_TRUE(Near(Shot.At(Spin->LX2 - 0.75 * BW, SpinY + Quarter), Opaque(*Spin->pButtonHoverColor)));
    EXPECT_TRUE(Near(Shot.At(Spin->LX1 + 0.25 * BW, SpinY + Quarter), Opaque(*Spin->pButtonColor)));
    EXPECT_FALSE(Gallery.ShotPath().empty());
}

} // namespace
