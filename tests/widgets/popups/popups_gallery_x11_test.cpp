// The "popups" page of the widget gallery: an open context menu with a highlighted row, a
// tooltip, two toasts and the notification center, drawn by the shell's renderer under X
// over buttons and a label. Pixels away from text are checked against each popup's colours.
#include <string>

#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glnotificationcenter.h"
#include "widgets/gltoast.h"
#include "widgets/gltooltip.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;

TEST(gallery, Popups)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const GLColor Under(0.20f, 0.30f, 0.45f, 1.0f);

    // Controls underneath: a row of buttons, a wide button under the toasts, a label.
    GLButton* Row[3];
    const char* Names[] = {"Open", "Save", "Export"};
    for (int i = 0; i < 3; ++i) {
        Row[i] = Gallery.Add<GLButton>(1 + i, 0.02 + i * 0.16, 0.03, 0.16 + i * 0.16, 0.13);
        GLThemeStyles::ApplyEditorButtonStyle(Row[i]);
        Row[i]->sText = Names[i];
    }
    auto* Wide = Gallery.Add<GLButton>(4, 0.52, 0.03, 0.98, 0.40);
    *Wide->pButtonColor = Under;
    Wide->sText.clear();
    auto* Body = Gallery.Add<GLLabel>(5, 0.52, 0.45, 0.98, 0.95);
    Body->bHasBackground = true;
    *Body->pBackgroundColor = Under;
    Body->sText.clear();

    auto* Center = Gallery.Add<GLNotificationCenter>(10, 0.02, 0.45, 0.48, 0.95);
    *Center->pBackgroundColor = GLColor(0.05f, 0.08f, 0.14f, 1.0f);
    Center->AddEntry(GLNotificationCenter::LevelSuccess, "Backup finished", "412 files copied");
    Center->AddEntry(GLNotificationCenter::LevelWarning, "Disk almost full", "2 GB left on /home");
    Center->AddEntry(GLNotificationCenter::LevelError, "Sync failed", "The server did not answer");

    auto* Toasts = Gallery.Add<GLToast>(20, 0.52, 0.0, 1.0, 0.40);
    Toasts->AddToast(GLToast::LevelInfo, "Screenshot saved", "~/Pictures/shot.png", 600.0);
    Toasts->AddToast(GLToast::LevelError, "Printer offline", "The job waits in the queue", 600.0);

    auto* Tip = Gallery.Add<GLToolTip>(30, 0, 0, 1, 1);
    *Tip->pBackColor = GLColor(0.04f, 0.06f, 0.11f, 1.0f);

    auto* Menu = Gallery.Add<GLContextMenu>(40, 0, 0, 1, 1);
    Menu->bRenderTrigger = false;
    *Menu->pMenuBackColor = GLColor(0.05f, 0.08f, 0.14f, 1.0f);
    Menu->SetItems({{1, "Cut", true, false},
                    {2, "Copy", true, false},
                    {3, "", true, true},
                    {4, "Paste", false, false},
                    {5, "Rename", true, false}});

    Gallery.Layout();
    // The tooltip below the first button; the menu over the label.
    Tip->ShowNearRect(Row[0]->LX1, Row[0]->LY1, Row[0]->LX2, Row[0]->LY2, "Open a file\nCtrl+O",
                      GLToolTip::AnchorBelow);
    Menu->OpenAt(0.25, -0.1);
    GLGeometry::Rect Popup;
    ASSERT_TRUE(Menu->GetOpenRect(Popup));
    const double PX = 2.0 / 1000, PY = 2.0 / 700;
    const double Row1 = Popup.YTop - (34 + 17) * PY;
    Gallery.PointerFrame(Popup.X1 + 0.05, Row1, false);
    ASSERT_EQ(Menu->GetHoverIndex(), 1);

    const widgets_test::GalleryShot Shot = Gallery.Capture("popups");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    ASSERT_EQ(Shot.W, 1000);

    // Context menu: the highlighted row's fill and a plain row's background, right of text.
    EXPECT_TRUE(Near(Shot.At(Popup.X2 - 8 * PX, Row1), Opaque(*Menu->pMenuHoverColor))) << "highlighted row";
    EXPECT_TRUE(Near(Shot.At(Popup.X2 - 8 * PX, Popup.YTop - 17 * PY), Opaque(*Menu->pMenuBackColor)))
        << "menu row";
    EXPECT_TRUE(Near(Shot.At(Popup.X1, Popup.YTop - 17 * PY, 1, 0), Opaque(*Menu->pMenuBorderColor)))
        << "menu outline";

    // Tooltip: its fill below the text, over the window below the button.
    const GLGeometry::Rect Bubble = Tip->ComputeBubbleRect();
    ASSERT_LT(Bubble.YTop, Row[0]->LY2);
    EXPECT_TRUE(Near(Shot.At(Bubble.X2 - 6 * PX, Bubble.YBottom + 6 * PY), Opaque(*Tip->pBackColor))) << "tooltip";

    // Toasts: two cards' fills over the wide button, their accent stripes.
    for (int i = 0; i < 2; ++i) {
        const GLToast::Level Level = Toasts->GetEntries()[size_t(i)].ToastLevel;
        GLColor Accent, Fill;
        NotificationPalette(Level, Accent, Fill);
        const double Right = Toasts->LX2 - 12 * PX;
        const double Top = Toasts->LY1 - 12 * PY - i * 92 * PY;
        const double Mid = Top - 41 * PY;
        EXPECT_TRUE(Near(Shot.At(Right - 8 * PX, Top - 75 * PY), Over(Fill, Under))) << "toast " << i;
        // The stripe lies over the card's translucent fill.
        const auto Blend = [](float T, float U, float A) { return T * A + U * (1.0f - A); };
        const GLColor Card(Blend(Fill.R, Under.R, Fill.Alpha), Blend(Fill.G, Under.G, Fill.Alpha),
                           Blend(Fill.B, Under.B, Fill.Alpha), 1.0f);
        EXPECT_TRUE(Near(Shot.At(Right - 320 * PX + 3.5 * PX, Mid),
                         Over(GLColor(Accent.R, Accent.G, Accent.B, 0.95f), Card)))
            << "toast stripe " << i;
    }

    // Notification center: each row's fill right of its text over the panel.
    for (int i = 0; i < 3; ++i) {
        GLColor Accent, Fill;
        NotificationPalette(Center->GetEntries()[size_t(i)].NotificationLevel, Accent, Fill);
        const double Inner = (Center->LY1 - Center->LY2) - 24 * PY;
        const double RowH = (Inner - 2 * 8 * PY) / 3;
        const double Top = Center->LY1 - 12 * PY - i * (RowH + 8 * PY);
        EXPECT_TRUE(Near(Shot.At(Center->LX2 - 12 * PX, Top - 0.5 * RowH), Opaque(Fill))) << "entry " << i;
        EXPECT_TRUE(Near(Shot.At(Center->LX1 + 6 * PX + 0.005, Top - 0.5 * RowH), Opaque(Accent)))
            << "stripe " << i;
    }
    EXPECT_TRUE(Near(Shot.At(Center->LX1 + 3 * PX, Center->LY2 + 3 * PY), Opaque(*Center->pBackgroundColor)))
        << "panel";
}

} // namespace
