// The "composite_strip" page of the widget gallery: a split button with its menu open, a tool
// strip with a checked toggle and a separator, and an accordion with one open section, drawn
// by the shell's renderer under X. Pixels away from text are checked against the colours of
// the open menu's surface, the split button's faces, the checked toggle and the open section.
#include <memory>

#include "widget_gallery.h"
#include "widgets/glaccordion.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glsplitbutton.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gltoolstrip.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(screenshot_strip, Page)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const double PX = 2.0 / 1000, PY = 2.0 / 700;

    auto* Split = Gallery.Add<GLSplitButton>(1, 0.03, 0.04, 0.33, 0.14);
    Split->SetPrimaryText("Export");
    Split->SetMenuItems({{1, "Export as PNG", true}, {2, "Export as SVG", true}, {3, "Print", false}});

    auto* Strip = Gallery.Add<GLToolStrip>(2, 0.38, 0.04, 0.97, 0.14);
    Strip->AddButton(10, "Open", true);
    Strip->AddButton(11, "Save", true);
    Strip->AddSeparator();
    Strip->AddToggle(12, "Grid", true, true);
    Strip->AddToggle(13, "Snap", false, true);
    Strip->AddButton(14, "Undo", false);

    auto* Accordion = Gallery.Add<GLAccordion>(3, 0.38, 0.20, 0.97, 0.95);
    Accordion->AddSection("General", nullptr, false, 110.0);
    auto Body = std::make_unique<GLPanel>(500);
    GLPanel* BodyRaw = Body.get();
    Accordion->AddSection("Appearance", std::move(Body), true, 180.0);
    Accordion->AddSection("Advanced", nullptr, false, 110.0);
    auto* Note = BodyRaw->EmplaceChild<GLLabel>(1, 501);
    Note->sText = "Theme: dark";
    Note->SX1 = 0.05, Note->SY1 = 0.1, Note->SX2 = 0.95, Note->SY2 = 0.4;

    Gallery.Layout();
    // Open the menu through the arrow face, as a user does.
    const double AX = 0.5 * (Split->pArrowButton->LX1 + Split->pArrowButton->LX2);
    const double AY = 0.5 * (Split->pArrowButton->LY1 + Split->pArrowButton->LY2);
    Gallery.PointerFrame(AX, AY, false);
    Gallery.PointerFrame(AX, AY, true);
    Gallery.PointerFrame(AX, AY, false);
    ASSERT_TRUE(Split->pMenu->bOpen);
    GLGeometry::Rect Popup;
    ASSERT_TRUE(Split->pMenu->GetOpenRect(Popup));
    EXPECT_NEAR(Popup.X1, Split->pArrowButton->LX1, 1e-9);
    EXPECT_NEAR(Popup.YTop, Split->pArrowButton->LY2, 1e-9);

    const widgets_test::GalleryShot Shot = Gallery.Capture("composite_strip");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    // The open menu's surface, right of the first row's text.
    EXPECT_TRUE(Near(Shot.At(Popup.X2 - 10 * PX, Popup.YTop - 17 * PY), Opaque(*Split->pMenu->pMenuBackColor)))
        << "menu surface";
    // The primary face left of its text.
    const GLButton* Primary = Split->pPrimaryButton;
    EXPECT_TRUE(Near(Shot.At(Primary->LX1 + 10 * PX, 0.5 * (Primary->LY1 + Primary->LY2)), Opaque(*Primary->pButtonColor)))
        << "primary face";
    // The checked toggle's body, right of its text.
    auto* Grid = dynamic_cast<GLToggleButton*>(Strip->ItemWidgets[3].pWidget);
    ASSERT_NE(Grid, nullptr);
    ASSERT_TRUE(Grid->bChecked);
    EXPECT_TRUE(Near(Shot.At(Grid->LX2 - 8 * PX, Grid->LY2 + 8 * PY), Opaque(*Grid->pButtonColorOn)))
        << "checked toggle";
    // The open section's header and the content panel below it.
    const GLAccordion::Section& Open = Accordion->Sections[1];
    EXPECT_TRUE(Open.pContent->bVisible);
    EXPECT_FALSE(Accordion->Sections[0].pContent->bVisible);
    EXPECT_TRUE(Near(Shot.At(Open.pHeader->LX2 - 10 * PX, Open.pHeader->LY2 + 8 * PY),
                     Opaque(*Open.pHeader->pButtonColorOn)))
        << "open header";
    EXPECT_EQ(Open.pHeader->sText, "v Appearance");
    EXPECT_EQ(Accordion->Sections[2].pHeader->sText, "> Advanced");
}

} // namespace
