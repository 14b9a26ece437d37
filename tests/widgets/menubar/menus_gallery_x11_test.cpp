// The "menus" page of the widget gallery: a menu bar over a button, a toggle and a label, its
// File menu opened by a press and its Recent submenu by hovering, drawn by the shell's
// renderer under X. The submenu and the File menu's last row lie over the other controls.
#include <algorithm>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmenubar.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;
using widgets_test::RGBA8;

TEST(gallery, Menus)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    // Controls first, so that the popups have something to cover.
    auto* Save = Gallery.Add<GLButton>(2, 0.22, 0.09, 0.90, 0.32);
    GLThemeStyles::ApplyEditorButtonStyle(Save);
    Save->sText = "Save";
    auto* Toggle = Gallery.Add<GLToggleButton>(3, 0.02, 0.23, 0.20, 0.33);
    Toggle->SetChecked(true, false);
    auto* Note = Gallery.Add<GLLabel>(4, 0.02, 0.34, 0.98, 0.46);
    GLThemeStyles::ApplyEditorLabelStyle(Note, false, false, 14);
    Note->sText = "Controls under the menus";
    auto* Bar = Gallery.Add<GLMenuBar>(10, 0.0, 0.0, 1.0, 0.07);
    std::string Error;
    ASSERT_TRUE(Bar->SetEntriesFromJSON(R"({"menus": [
        {"label": "&File", "entries": [
            {"label": "&New", "id": "file.new"},
            {"label": "&Open..."},
            {"label": "", "separator": true},
            {"label": "&Recent", "entries": [{"label": "scene.glb"}, {"label": "notes.txt"}]},
            {"label": "E&xit", "enabled": false}]},
        {"label": "&Edit", "entries": [{"label": "&Undo"}, {"label": "&Redo"}]},
        {"label": "&View"},
        {"label": "&Help"}]})",
                                        &Error))
        << Error;

    Gallery.Layout();
    ASSERT_EQ(Bar->TopItemX.size(), 5u);
    const double FileX = 0.5 * (Bar->TopItemX[0] + Bar->TopItemX[1]);
    const double BarY = 0.5 * (Bar->LY1 + Bar->LY2);
    const double BarBottom = std::min(Bar->LY1, Bar->LY2);
    Gallery.PointerFrame(FileX, BarY, false);
    Gallery.PointerFrame(FileX, BarY, true);
    Gallery.PointerFrame(FileX, BarY, false);
    ASSERT_TRUE(Bar->IsMenuOpen());

    const double PX = 2.0 / 1000.0, PY = 2.0 / 700.0;
    const double RowH = Bar->RowHeightPx * PY, PopupW = Bar->PopupWidthPx * PX;
    const double Left1 = Bar->TopItemX[0], Top1 = BarBottom - 0.002;
    const auto RowMid = [&](double Top, int Row) { return Top - (Row + 0.5) * RowH; };
    // Hover "Recent" (clear of the other controls: the host gives the pointer to the
    // front-most widget whose rectangle holds it); its submenu opens with its first row
    // selected.
    const double HoverX = Left1 + 0.5 * PopupW, HoverY = RowMid(Top1, 3);
    ASSERT_FALSE(Save->ContainsPoint(HoverX, HoverY) || Toggle->ContainsPoint(HoverX, HoverY))
        << "hover point on another control";
    Gallery.PointerFrame(HoverX, HoverY, false);
    ASSERT_EQ(Bar->ActivePath, (std::vector<int>{0, 3, 0}));
    const double Top2 = Top1 - 3 * RowH, Left2 = Left1 + PopupW;

    const widgets_test::GalleryShot Shot = Gallery.Capture("menus");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    // The open File item is lit on the bar, right of its label.
    EXPECT_TRUE(Near(Shot.At(Bar->TopItemX[1] - 3 * PX, BarY), Opaque(*Bar->pHoverColor))) << "open top item";
    // The bar beyond the last item.
    EXPECT_TRUE(Near(Shot.At(Bar->TopItemX[4] + 20 * PX, BarY), Over(*Bar->pBarColor, Gallery.Background())))
        << "bar";
    // Row "Recent" and the selected submenu row are lit, right of their text and clear of the
    // arrow.
    EXPECT_TRUE(Near(Shot.At(Left1 + PopupW - 40 * PX, RowMid(Top1, 3)), Opaque(*Bar->pPopupHoverColor)))
        << "lit row";
    EXPECT_TRUE(Near(Shot.At(Left2 + PopupW - 20 * PX, RowMid(Top2, 0)), Opaque(*Bar->pPopupHoverColor)))
        << "lit submenu row";
    // The submenu lies over the Save button's body: nearly opaque popup colour on top of it.
    const GLColor ButtonBody = *Save->pButtonColor;
    const double SubX = Left2 + PopupW - 20 * PX;
    ASSERT_TRUE(Save->ContainsPoint(SubX, RowMid(Top2, 1)));
    EXPECT_TRUE(Near(Shot.At(SubX, RowMid(Top2, 1)), Over(*Bar->pPopupColor, ButtonBody))) << "unlit submenu row";
    const RGBA8 Fill = Over(*Bar->pPopupColor, Gallery.Background());
    EXPECT_TRUE(Near(Shot.At(Left1 + PopupW - 20 * PX, RowMid(Top1, 1)), Fill)) << "unlit row";
    // The separator's rule at the middle of row 2, and the row's fill beside it.
    const GLColor Rule(Bar->pBorderColor->R, Bar->pBorderColor->G, Bar->pBorderColor->B, 0.8f);
    const GLColor RowColour(Fill.R / 255.0f, Fill.G / 255.0f, Fill.B / 255.0f, 1.0f);
    bool bRule = false;
    for (int dy = -2; dy <= 2 && !bRule; ++dy)
        bRule = Near(Shot.At(Left1 + 0.5 * PopupW, RowMid(Top1, 2), 0, dy), Over(Rule, RowColour));
    EXPECT_TRUE(bRule) << "separator rule";
    // Below the submenu the Save button shows again.
    ASSERT_TRUE(Save->ContainsPoint(SubX, Top2 - 2 * RowH - 12 * PY));
    EXPECT_TRUE(Near(Shot.At(SubX, Top2 - 2 * RowH - 12 * PY), Opaque(ButtonBody))) << "button below the submenu";
    // The File menu's disabled last row covers the toggle.
    const double ToggleX = Toggle->LX2 - 8 * PX;
    ASSERT_TRUE(Toggle->ContainsPoint(ToggleX, RowMid(Top1, 4)) && ToggleX < Left1 + PopupW);
    EXPECT_TRUE(Near(Shot.At(ToggleX, RowMid(Top1, 4)),
                     Over(*Bar->pPopupColor, *Toggle->pButtonColorOn)))
        << "row over the toggle";
}

} // namespace
