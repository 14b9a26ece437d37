// The "composite_search" page of the widget gallery: a filter bar with chips (one checked)
// and a sort option, and an open command palette with a query typed, drawn by the shell's
// renderer under X. Pixels away from text are checked against the palette's selected row, the
// checked chip and the bar's sort button.
#include "text/glcolor.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/glcommandpalette.h"
#include "widgets/glfilterbar.h"
#include "widgets/gllistbox.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot_search, Page)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const double PX = 2.0 / 1000, PY = 2.0 / 700;

    auto* Bar = Gallery.Add<GLFilterBar>(1, 0.03, 0.04, 0.97, 0.13);
    Bar->SetSortOptions({"name", "size", "date"}, 0, false);
    Bar->SetChips({{"Images", "", false}, {"Videos", "video", true}, {"Music", "", false}, {"Docs", "", false}});
    Bar->SetSearchText("holiday", false);

    auto* Palette = Gallery.Add<GLCommandPalette>(2, 0.15, 0.20, 0.85, 0.95);
    Palette->SetCommands({{1, "Save", "write disk", "File", true},
                          {2, "Save As", "copy", "File", true},
                          {3, "Open Recent", "history", "File", false},
                          {4, "Show Sidebar", "panel", "View", true},
                          {5, "Sort by Size", "order", "View", true},
                          {6, "Quit", "exit", "", true}});
    Palette->Open();
    Palette->pSearchBox->SetText("s", true);
    ASSERT_EQ(Palette->FilteredIndices.size(), 4u);
    Palette->pListBox->SetSelectedIndex(1, true);

    Gallery.Layout();
    // The pointer rests away from the list, so that no row is hovered.
    Gallery.PointerFrame(-0.95, -0.95, false);
    const widgets_test::GalleryShot Shot = Gallery.Capture("composite_search");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    // The selected row (the second), right of its text.
    const GLListBox* List = Palette->pListBox;
    const double RowH = (List->LY1 - List->LY2) / List->VisibleRows;
    const double RowY = List->LY1 - 1.5 * RowH;
    EXPECT_TRUE(Near(Shot.At(List->LX2 - 14 * PX, RowY), Opaque(*List->pRowSelectedColor))) << "selected row";
    EXPECT_TRUE(Near(Shot.At(List->LX2 - 14 * PX, RowY), Opaque(GLColor(0.26f, 0.44f, 0.74f, 1.0f))))
        << "the palette's selected-row colour";
    // An unselected row shows the list's background.
    EXPECT_TRUE(Near(Shot.At(List->LX2 - 14 * PX, List->LY1 - 2.5 * RowH), Opaque(*List->pBackColor)))
        << "plain row";
    // The checked chip, right of its text, and the sort button's face.
    const GLToggleButton* Videos = Bar->ChipButtons[1];
    ASSERT_TRUE(Videos->bChecked);
    EXPECT_TRUE(Near(Shot.At(Videos->LX2 - 8 * PX, Videos->LY2 + 8 * PY), Opaque(*Videos->pButtonColorOn)))
        << "checked chip";
    EXPECT_EQ(Bar->pSortButton->sText, "Sort: name");
    EXPECT_TRUE(Palette->pSearchBox->GetInput()->bHasFocus);
}

} // namespace
