// The "composite_date_tags" page of the widget gallery: a date picker set to 2026-03-14 with
// its calendar open (a fixed "today") and markers on three days, and a tag editor with five
// tags, drawn by the shell's renderer under X. The highlighted day's cell, a marker and the
// popup's background are checked away from text.
#include <string>

#include "widget_gallery.h"
#include "widgets/glbutton.h"
#include "widgets/gldatepicker.h"
#include "widgets/gltageditor.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;

void FixedToday(int& Year, int& Month)
{
    Year = 2026;
    Month = 3;
}

TEST(screenshot_date_tags, Page)
{
    GLDatePicker::SetTodaySource(FixedToday);
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const double PX = 2.0 / 1000, PY = 2.0 / 700;

    auto* Date = Gallery.Add<GLDatePicker>(1, 0.03, 0.04, 0.50, 0.12);
    Date->SetDate("2026-03-14", false);
    Date->DayMarkerProvider = [](const std::string& Day) -> unsigned {
        if (Day == "2026-03-03")
            return 2;
        if (Day == "2026-03-17")
            return 4;
        if (Day == "2026-03-26")
            return 1;
        return 0;
    };
    auto* Tags = Gallery.Add<GLTagEditor>(2, 0.55, 0.04, 0.97, 0.60);
    Tags->SetTags({"garden", "tomato", "indoor", "week 12", "\xc3\xa9t\xc3\xa9"}, false);

    Gallery.Layout();
    const double ArrowX = Date->LX2 - 0.01, MidY = 0.5 * (Date->LY1 + Date->LY2);
    Gallery.PointerFrame(ArrowX, MidY, false);
    Gallery.PointerFrame(ArrowX, MidY, true);
    Gallery.PointerFrame(ArrowX, MidY, false);
    ASSERT_TRUE(Date->bCalendarOpen);

    const widgets_test::GalleryShot Shot = Gallery.Capture("composite_date_tags");
    GLDatePicker::SetTodaySource(nullptr);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    double X1, Y1, X2, Y2;
    Date->GetPopupRect(X1, Y1, X2, Y2);
    const double CW = (X2 - X1) / 7, RH = (Y1 - Y2) / 8;
    // The cell of day d: March 2026 starts on a Sunday (column 6).
    auto CellTopLeft = [&](int Day, double& CX, double& CY) {
        const int K = Day + 6 - 1;
        CX = X1 + (K % 7) * CW;
        CY = Y1 - (2 + K / 7) * RH;
    };
    double CX, CY;
    CellTopLeft(14, CX, CY);
    // Left part of the cell: the number is drawn from the cell's centre rightwards.
    EXPECT_TRUE(Near(Shot.At(CX + 0.2 * CW, CY - 0.3 * RH), Opaque(GLColor(0.16f, 0.38f, 0.24f, 1.0f))))
        << "highlighted day";
    CellTopLeft(3, CX, CY);
    EXPECT_TRUE(Near(Shot.At(CX + 0.5 * CW, CY - RH + 0.1 * RH + 1 * PY), Opaque(GLColor(0.95f, 0.28f, 0.25f, 1.0f))))
        << "red marker";
    CellTopLeft(4, CX, CY);
    EXPECT_TRUE(Near(Shot.At(CX + 0.2 * CW, CY - 0.3 * RH), Opaque(GLColor(0.055f, 0.075f, 0.12f, 1.0f))))
        << "popup background";
    // A chip's body right of its text.
    ASSERT_EQ(Tags->GetTags().size(), 5u);
    const auto* Chip = dynamic_cast<const GLButton*>(Tags->GetChild(1000));
    ASSERT_NE(Chip, nullptr);
    EXPECT_TRUE(Near(Shot.At(Chip->LX2 - 6 * PX, Chip->LY2 + 6 * PY), Opaque(*Chip->pButtonColor))) << "chip";
}

} // namespace
