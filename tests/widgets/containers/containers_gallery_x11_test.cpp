// The "containers" page of the widget gallery: a tab container with two pages (the first
// active, holding a button) and a splitter with a checked toggle in its first pane and a
// button in its second, drawn by the shell's renderer under X. Pixels of the tabs, the active
// page's control, the handle and both panes are checked against their colours.
#include <string>

#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/glsplitter.h"
#include "widgets/gltabs.h"
#include "widgets/gltogglebutton.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

TEST(gallery, Containers)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    auto* Tabs = Gallery.Add<GLTabs>(1, 0.02, 0.03, 0.98, 0.48);
    Tabs->AddTab("General");
    Tabs->AddTab("Advanced");
    auto* Apply = Tabs->Tabs[0].Content->EmplaceChild<GLButton>(1, 11);
    GLThemeStyles::ApplyEditorButtonStyle(Apply);
    Apply->sText = "Apply";
    Apply->SX1 = 0.05, Apply->SY1 = 0.2, Apply->SX2 = 0.4, Apply->SY2 = 0.6;
    auto* Hidden = Tabs->Tabs[1].Content->EmplaceChild<GLButton>(1, 12);
    Hidden->sText = "Hidden";

    auto* Split = Gallery.Add<GLSplitter>(2, 0.02, 0.52, 0.98, 0.97);
    auto* Left = new GLToggleButton(21);
    auto* Right = new GLButton(22);
    Split->SetChildren(Left, Right, true);
    Left->SetChecked(true, false);
    GLThemeStyles::ApplyEditorButtonStyle(Right);
    Right->sText = "Right pane";
    Split->SetSplitRatio(0.4, false);

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("containers");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);
    const double PX = 2.0 / Shot.W;
    const auto MidY = [](const GLChildWindow* W) { return 0.5 * (W->LY1 + W->LY2); };

    // The header: the active tab and the other one, left of their centred labels.
    for (int i = 0; i < 2; ++i) {
        double X1, Y1, X2, Y2;
        Tabs->GetTabRect(i, X1, Y1, X2, Y2);
        const GLColor& Want = i == Tabs->ActiveTab ? *Tabs->pTabActiveColor : *Tabs->pTabColor;
        EXPECT_TRUE(Near(Shot.At(X1 + 0.15 * (X2 - X1), 0.5 * (Y1 + Y2)), Opaque(Want))) << "tab " << i;
    }
    // The active page's button; the page itself leaves the window's fill; the other page's
    // button is nowhere.
    EXPECT_TRUE(Near(Shot.At(Apply->LX1 + 12 * PX, MidY(Apply)), Opaque(*Apply->pButtonColor))) << "page button";
    double CX1, CY1, CX2, CY2;
    Tabs->GetContentRect(CX1, CY1, CX2, CY2);
    EXPECT_TRUE(Near(Shot.At(CX2 - 0.1 * (CX2 - CX1), CY2 + 0.2 * (CY1 - CY2)), Opaque(Gallery.Background())))
        << "page area";
    EXPECT_EQ(Hidden->LX1, 0.0) << "an inactive page is not drawn";

    // The splitter: its handle, the checked toggle left of it, the button right of it.
    double A[4], H[4], B[4];
    Split->GetRects(A[0], A[1], A[2], A[3], H[0], H[1], H[2], H[3], B[0], B[1], B[2], B[3]);
    EXPECT_TRUE(Near(Shot.At(0.5 * (H[0] + H[2]), 0.5 * (H[1] + H[3])), Opaque(*Split->pHandleColor))) << "handle";
    EXPECT_EQ(Left->LX2, A[2]);
    EXPECT_EQ(Right->LX1, B[0]);
    EXPECT_TRUE(Near(Shot.At(Left->LX2 - 14 * PX, MidY(Left)), Opaque(*Left->pButtonColorOn))) << "first pane";
    EXPECT_TRUE(Near(Shot.At(Right->LX1 + 14 * PX, MidY(Right)), Opaque(*Right->pButtonColor))) << "second pane";
}

} // namespace
