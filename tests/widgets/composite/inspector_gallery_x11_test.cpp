// The "composite_inspector" page of the widget gallery: a property section holding a
// two-column property grid (read-only, spin box, text input, toggle and dropdown rows) and a
// vector inspector, drawn by the shell's renderer under X. Pixels away from text are checked
// against a spin box button in the grid's colour and the checked toggle.
#include <memory>
#include <vector>

#include "text/glcolor.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/glinspectorvector.h"
#include "widgets/gllabel.h"
#include "widgets/glpropertygrid.h"
#include "widgets/glpropertysection.h"
#include "widgets/glspinbox.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot_inspector, Page)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const double PX = 2.0 / 1000, PY = 2.0 / 700;

    auto* Section = Gallery.Add<GLPropertySection>(1, 0.03, 0.03, 0.97, 0.97);
    Section->SetTitle("Transform");
    GLPanel* Content = Section->GetContentPanel();
    ASSERT_NE(Content, nullptr);
    auto* Grid = Content->EmplaceChild<GLPropertyGrid>(1, 600);
    Grid->SX1 = 0.02, Grid->SY1 = 0.03, Grid->SX2 = 0.98, Grid->SY2 = 0.70;
    Grid->ColumnCount = 2;
    GLLabel* Name = Grid->AddReadOnlyRow("Name", "Crate_01", 40);
    GLSpinBox* Mass = Grid->AddSpinBoxRow("Mass", 12.5, 0, 100, 0.5, 1, 40);
    Grid->AddTextInputRow("Tag", "prop", 40);
    GLToggleButton* Shadows = Grid->AddToggleRow("Shadows", true, "On", "Off", 40);
    auto Drop = std::make_unique<GLDropdown>(601);
    GLDropdown* Material = Drop.get();
    Grid->AddCustomRow("Material", std::move(Drop), 40);
    Material->SetItems({"Wood", "Metal", "Glass"});
    Material->SetSelectedIndex(1, false);
    auto* Position = Content->EmplaceChild<GLInspectorVector>(2, 602);
    Position->SX1 = 0.02, Position->SY1 = 0.76, Position->SX2 = 0.98, Position->SY2 = 0.96;
    Position->SetValues({1.25, -3.5, 10}, false);

    Gallery.Layout();
    Gallery.PointerFrame(-0.99, -0.99, false);
    const widgets_test::GalleryShot Shot = Gallery.Capture("composite_inspector");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    // The spin box's decrement button, right of its glyph and below its border, in the grid's
    // button colour.
    const double ButtonW = (Mass->LX2 - Mass->LX1) * Mass->ButtonWidthRatio;
    EXPECT_TRUE(Near(Shot.At(Mass->LX1 + 0.85 * ButtonW, Mass->LY1 - 8 * PY), Opaque(GLColor(0.24f, 0.34f, 0.54f, 1.0f))))
        << "spin box button";
    ASSERT_EQ(Position->GetValues(), (std::vector<double>{1.25, -3.5, 10}));
    // The checked toggle's body, right of its text.
    ASSERT_TRUE(Shadows->bChecked);
    EXPECT_TRUE(Near(Shot.At(Shadows->LX2 - 8 * PX, Shadows->LY2 + 8 * PY), Opaque(*Shadows->pButtonColorOn)))
        << "checked toggle";
    EXPECT_EQ(Name->sText, "Crate_01");
    // The two-column grid: the spin box row sits right of the read-only row.
    EXPECT_GT(Mass->LX1, 0.5 * (Grid->LX1 + Grid->LX2));
}

} // namespace
