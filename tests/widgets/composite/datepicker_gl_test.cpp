// GLDatePicker: the date rules (parse, format, month lengths and weekdays against the
// standard library's calendar for every month of 1900..9999), stepping months, the popup's
// placement on a small screen, the click zones through a real GLWindow, a taken press kept
// from the text input's drag selection, what leaves the popup open, and the drawn popup:
// highlight, markers by flag, triangle and text sizes. "Today" is fixed by the tests.
#include <chrono>
#include <string>
#include <vector>

#include "../textinput/textinput_access.h"
#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/gldatepicker.h"

namespace {

namespace chr = std::chrono;

void FixedToday(int& Year, int& Month)
{
    Year = 2026;
    Month = 3;
}

class datepicker : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        GLDatePicker::SetTodaySource(FixedToday);
    }
    void TearDown() override
    {
        GLDatePicker::SetTodaySource(nullptr);
        WidgetFixture::TearDown();
    }
    // A field near the top-left of the host window; the popup opens below it.
    GLDatePicker* Make(const std::string& Text)
    {
        auto* D = Add<GLDatePicker>(1, 0.02, 0.02, 0.42, 0.12);
        D->SetDate(Text, false);
        D->SignalTextChanged.connect([this](std::string S) { Changed.push_back(S); });
        Draw();
        return D;
    }
    void ClickAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
        Frame(X, Y, false);
    }
    // Centre of the popup cell (col, row).
    static void Cell(const GLDatePicker& D, int Col, int Row, double& X, double& Y)
    {
        double X1, Y1, X2, Y2;
        D.GetPopupRect(X1, Y1, X2, Y2);
        const double CW = (X2 - X1) / 7, RH = (Y1 - Y2) / 8;
        X = X1 + (Col + 0.5) * CW;
        Y = Y1 - (Row + 0.5) * RH;
    }
    static double ArrowX(const GLDatePicker& D) { return D.LX2 - 0.01; }
    static double MidY(const GLDatePicker& D) { return 0.5 * (D.LY1 + D.LY2); }
    std::vector<std::string> Changed;
};

TEST_F(datepicker, ParseTable)
{
    struct Case
    {
        const char* Text;
        bool bValid;
        int Y, M, D;
    };
    const Case Cases[] = {
        {"2024-02-29", true, 2024, 2, 29},  {"2023-02-29", false, 0, 0, 0}, {"1899-12-31", false, 0, 0, 0},
        {"2024-13-01", false, 0, 0, 0},     {"2024-01-1", false, 0, 0, 0},  {"2024-01-011", false, 0, 0, 0},
        {"2024-+1-05", true, 2024, 1, 5},   {"2024-ab-01", false, 0, 0, 0}, {"2024-  -01", false, 0, 0, 0},
        {"1900-01-01", true, 1900, 1, 1},   {"9999-12-31", true, 9999, 12, 31}, {"2024-04-31", false, 0, 0, 0},
        {"2024-01-00", false, 0, 0, 0},     {"2024/01/01", false, 0, 0, 0}, {"", false, 0, 0, 0},
        {"2024-01-1x", true, 2024, 1, 1},   {"+024-01-01", false, 0, 0, 0}, {"\xff\xfe\xfd\xfc-\x80\x80-\xc3\xa4", false, 0, 0, 0},
        {"2100-02-29", false, 0, 0, 0},     {"2000-02-29", true, 2000, 2, 29}, {" 999-01-01", false, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        int Y = -1, M = -1, D = -1;
        EXPECT_EQ(GLDatePicker::ParseDate(C.Text, Y, M, D), C.bValid);
        EXPECT_EQ(GLDatePicker::IsValidDate(C.Text), C.bValid);
        if (C.bValid) {
            EXPECT_EQ((std::vector<int>{Y, M, D}), (std::vector<int>{C.Y, C.M, C.D}));
        }
    }
    EXPECT_EQ(GLDatePicker::FormatDate(2024, 1, 5), "2024-01-05");
    EXPECT_EQ(GLDatePicker::FormatDate(123456, 1, 5), "123456-01-"); // cut at 10 characters
}

TEST_F(datepicker, SetDateStoresTheCanonicalFormOrTheTextAsItIs)
{
    GLDatePicker* D = Make("2024-+1-05");
    EXPECT_EQ(D->Text, "2024-01-05");
    EXPECT_EQ(D->DisplayYear, 2024);
    EXPECT_EQ(D->DisplayMonth, 1);
    D->SetDate("next tuesday \xff", true);
    EXPECT_EQ(D->Text, "next tuesday \xff");
    EXPECT_EQ(D->DisplayMonth, 1); // unchanged by an invalid date
    EXPECT_EQ(Changed, (std::vector<std::string>{"next tuesday \xff"}));
}

// Every month of the supported years against the standard library's proleptic Gregorian
// calendar, an independent implementation.
TEST_F(datepicker, MonthLengthsAndWeekdaysMatchTheStandardCalendar)
{
    int Mismatches = 0;
    for (int Y = 1900; Y <= 9999; ++Y)
        for (unsigned M = 1; M <= 12; ++M) {
            const chr::year_month_day First{chr::year{Y}, chr::month{M}, chr::day{1}};
            const chr::weekday Wd{chr::sys_days{First}};
            const int MondayFirst = int((Wd.c_encoding() + 6) % 7);
            const chr::year_month_day_last Last{chr::year{Y}, chr::month_day_last{chr::month{M}}};
            const int Days = int(unsigned(Last.day()));
            if (GLDatePicker::WeekdayMondayFirst(Y, int(M), 1) != MondayFirst ||
                GLDatePicker::DaysInMonth(Y, int(M)) != Days) {
                if (++Mismatches < 5)
                    ADD_FAILURE() << Y << "-" << M;
            }
        }
    EXPECT_EQ(Mismatches, 0);
    EXPECT_EQ(GLDatePicker::WeekdayMondayFirst(2024, 1, 1), 0);
    EXPECT_EQ(GLDatePicker::WeekdayMondayFirst(2026, 3, 1), 6);
    EXPECT_EQ(GLDatePicker::DaysInMonth(2024, 0), 31); // clamped to January
    EXPECT_EQ(GLDatePicker::DaysInMonth(2023, 13), 31);
}

TEST_F(datepicker, StepMonth)
{
    struct Case
    {
        int Y, M, Delta, WantY, WantM;
    };
    const Case Cases[] = {
        {1900, 1, -1, 1900, 12}, {9999, 12, 1, 9999, 1}, {2024, 1, -1, 2023, 12}, {2024, 12, 1, 2025, 1},
        {2024, 5, -25, 2022, 4}, {2024, 5, 0, 2024, 5},  {0, 0, 1, 2026, 4},        {2024, 13, -1, 2026, 2},
    };
    GLDatePicker D(3);
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Y << "-" << C.M << " " << C.Delta);
        D.DisplayYear = C.Y;
        D.DisplayMonth = C.M;
        D.StepMonth(C.Delta);
        EXPECT_EQ(D.DisplayYear, C.WantY);
        EXPECT_EQ(D.DisplayMonth, C.WantM);
    }
}

// A 600 x 400 screen: the 448 x 336 popup is 1.4933 wide and 1.68 high in NDC.
TEST_F(datepicker, PopupBelowAboveAndShiftedLeft)
{
    Screen.Width = 600;
    Screen.Height = 400;
    const double PW = 2.0 * 448 / 600, PH = 2.0 * 336 / 400;
    struct Case
    {
        const char* Name;
        double L, T, R, B;
        double X1, Y1;
    };
    const Case Cases[] = {
        {"below", -0.9, 0.9, -0.5, 0.8, -0.9, 0.8},
        {"above", -0.9, -0.7, -0.5, -0.8, -0.9, -0.7 + PH},
        {"above, held at the top", -0.9, 0.1, -0.5, 0.0, -0.9, 1.0},
        {"shifted left", 0.5, 0.9, 0.9, 0.8, 1.0 - PW, 0.8},
        {"left edge", -1.3, 0.9, -0.9, 0.8, -1.0, 0.8},
    };
    GLDatePicker D(3);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        D.LX1 = C.L, D.LY1 = C.T, D.LX2 = C.R, D.LY2 = C.B;
        double X1, Y1, X2, Y2;
        D.GetPopupRect(X1, Y1, X2, Y2);
        EXPECT_NEAR(X1, C.X1, 1e-12);
        EXPECT_NEAR(Y1, C.Y1, 1e-12);
        EXPECT_NEAR(X2 - X1, PW, 1e-12);
        EXPECT_NEAR(Y1 - Y2, PH, 1e-12);
        EXPECT_GE(X1, -1.0);
        EXPECT_LE(X2, 1.0 + 1e-12);
    }
    // Wider than the screen: the whole width from the left edge.
    Screen.Width = 300;
    D.LX1 = 0.2;
    double X1, Y1, X2, Y2;
    D.GetPopupRect(X1, Y1, X2, Y2);
    EXPECT_EQ(X1, -1.0);
    EXPECT_EQ(X2, 1.0);
    // Larger rows make it larger.
    Screen.Width = 600;
    D.PopupRowHeightPx = 80;
    D.GetPopupRect(X1, Y1, X2, Y2);
    EXPECT_NEAR(X2 - X1, 2.0 * 560 / 600, 1e-12);
    EXPECT_NEAR(Y1 - Y2, 2.0, 1e-12); // at most the screen
}

TEST_F(datepicker, ArrowZoneOpensOnTheFieldsMonthOrToday)
{
    GLDatePicker* D = Make("2024-07-09");
    // Left of the zone: the text input's own click, nothing opens.
    ClickAt(D->LX2 - 0.3 * (D->LX2 - D->LX1), MidY(*D));
    EXPECT_FALSE(D->bCalendarOpen);
    ClickAt(ArrowX(*D), MidY(*D));
    EXPECT_TRUE(D->bCalendarOpen);
    EXPECT_EQ(D->DisplayYear, 2024);
    EXPECT_EQ(D->DisplayMonth, 7);
    double CX, CY;
    Cell(*D, 3, 4, CX, CY);
    EXPECT_TRUE(D->ContainsPoint(CX, CY)); // widened to the popup
    ClickAt(ArrowX(*D), MidY(*D));
    EXPECT_FALSE(D->bCalendarOpen);
    EXPECT_FALSE(D->ContainsPoint(CX, CY));

    // An invalid text opens on the current month without a highlight.
    D->SetDate("2024-ab-01", false);
    ClickAt(ArrowX(*D), MidY(*D));
    ASSERT_TRUE(D->bCalendarOpen);
    EXPECT_EQ(D->DisplayYear, 2026);
    EXPECT_EQ(D->DisplayMonth, 3);
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", GLColor(0.16f, 0.38f, 0.24f, 1.0f)).empty());
    EXPECT_EQ(D->Text, "2024-ab-01");
}

// A day chosen through the host window's routing (the popup lies outside the field).
TEST_F(datepicker, ClickOnADayThroughTheWindowSetsTheField)
{
    GLDatePicker* D = Make("2026-03-14");
    ClickAt(ArrowX(*D), MidY(*D));
    ASSERT_TRUE(D->bCalendarOpen);
    Draw();
    // March 2026 starts on a Sunday: the 31st is in column 1 of the sixth week row.
    double X, Y;
    Cell(*D, 1, 7, X, Y);
    ASSERT_LT(Y, D->LY2);
    ClickAt(X, Y);
    EXPECT_EQ(D->Text, "2026-03-31");
    EXPECT_FALSE(D->bCalendarOpen);
    EXPECT_EQ(Changed, (std::vector<std::string>{"2026-03-31"}));
}

TEST_F(datepicker, HeaderArrowsAndInertZones)
{
    GLDatePicker* D = Make("2026-03-14");
    ClickAt(ArrowX(*D), MidY(*D));
    ASSERT_TRUE(D->bCalendarOpen);
    Draw();
    double X, Y;
    struct Inert
    {
        const char* Name;
        int Col, Row;
    };
    // Header between the arrows, a weekday label, empty cells before the 1st and after the 31st.
    for (const Inert& Z : {Inert{"header middle", 3, 0}, Inert{"weekday row", 2, 1}, Inert{"before the 1st", 0, 2},
                           Inert{"after the 31st", 6, 7}}) {
        SCOPED_TRACE(Z.Name);
        Cell(*D, Z.Col, Z.Row, X, Y);
        ClickAt(X, Y);
        EXPECT_TRUE(D->bCalendarOpen);
        EXPECT_EQ(D->DisplayMonth, 3);
        EXPECT_EQ(D->Text, "2026-03-14");
    }
    Cell(*D, 0, 0, X, Y);
    ClickAt(X, Y);
    EXPECT_EQ(D->DisplayMonth, 2);
    Cell(*D, 6, 0, X, Y);
    ClickAt(X, Y);
    ClickAt(X, Y);
    EXPECT_EQ(D->DisplayMonth, 4);
    EXPECT_TRUE(D->bCalendarOpen);
    EXPECT_TRUE(Changed.empty());
}

TEST_F(datepicker, OutsideClicksEscapeAndFocusLossLeaveItOpen)
{
    GLDatePicker* D = Make("2026-03-14");
    ClickAt(ArrowX(*D), MidY(*D));
    ASSERT_TRUE(D->bCalendarOpen);
    auto* Other = Add<GLTextInput>(2, 0.6, 0.8, 0.95, 0.9);
    Draw();
    Click(*Other);
    EXPECT_TRUE(D->bCalendarOpen);
    D->bHasFocus = true;
    D->HandleGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false);
    EXPECT_TRUE(D->bCalendarOpen);
    D->bHasFocus = false;
    Draw();
    EXPECT_TRUE(D->bCalendarOpen);
    // A click on the field outside the arrow zone closes it.
    ClickAt(D->LX1 + 0.02, MidY(*D));
    EXPECT_FALSE(D->bCalendarOpen);
}

TEST_F(datepicker, TakenPressStartsNoDragSelection)
{
    GLDatePicker* D = Make("2026-03-14");
    D->bHasFocus = true;
    // A press in the arrow zone dragged across the text.
    Frame(ArrowX(*D), MidY(*D), false);
    Frame(ArrowX(*D), MidY(*D), true);
    for (double X = ArrowX(*D); X > D->LX1; X -= 0.05)
        Frame(X, MidY(*D), true);
    Frame(D->LX1 + 0.01, MidY(*D), false);
    EXPECT_TRUE(D->bCalendarOpen);
    EXPECT_FALSE(GLTextInputAccess::HasSelection(*D));
    // The same drag starting on the text selects.
    ClickAt(ArrowX(*D), MidY(*D)); // closed again
    const double Start = D->LX1 + 0.03;
    Frame(Start, MidY(*D), false);
    Frame(Start, MidY(*D), true);
    for (double X = Start; X < D->LX1 + 0.25; X += 0.05)
        Frame(X, MidY(*D), true);
    Frame(D->LX1 + 0.25, MidY(*D), false);
    EXPECT_TRUE(GLTextInputAccess::HasSelection(*D));
    EXPECT_FALSE(D->bCalendarOpen);
}

TEST_F(datepicker, OpenedFromAnOwnersButton)
{
    GLDatePicker* D = Make("2026-03-14");
    D->OpenCalendarFromButton();
    EXPECT_TRUE(D->bCalendarOpen);
    Frame(D->LX1 + 0.02, MidY(*D), true); // the same press held over the text
    Frame(D->LX1 + 0.1, MidY(*D), true);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_FALSE(GLTextInputAccess::HasSelection(*D));
}

TEST_F(datepicker, PopupDrawsHighlightMarkersAndTriangle)
{
    GLDatePicker* D = Make("2026-03-14");
    std::vector<std::string> Asked;
    D->DayMarkerProvider = [&Asked](const std::string& Day) -> unsigned {
        Asked.push_back(Day);
        if (Day == "2026-03-02")
            return 3; // contains 2: red
        if (Day == "2026-03-10")
            return 5; // contains 4: yellow
        if (Day == "2026-03-20")
            return 1;
        return 0;
    };
    const GLColor Triangle(1.0f, 0.95f, 0.25f, 1.0f);
    Draw();
    auto Tri = CallsIn("drawTriangles", Triangle);
    ASSERT_EQ(Tri.size(), 1u);
    ASSERT_EQ(Tri[0].Points.size(), 6u);
    EXPECT_LT(Tri[0].Points[5], Tri[0].Points[1]); // closed: pointing down
    EXPECT_EQ(Tri[0].GroupDepth, 2); // a group of its own inside the window's

    ClickAt(ArrowX(*D), MidY(*D));
    Draw();
    Tri = CallsIn("drawTriangles", Triangle);
    ASSERT_EQ(Tri.size(), 1u);
    EXPECT_GT(Tri[0].Points[5], Tri[0].Points[1]); // open: pointing up
    EXPECT_EQ(Asked.size(), 31u);
    EXPECT_EQ(Asked.front(), "2026-03-01");

    const auto Highlight = CallsIn("drawRect", GLColor(0.16f, 0.38f, 0.24f, 1.0f));
    ASSERT_EQ(Highlight.size(), 1u);
    // The 14th: March 2026 starts in column 6, so k = 14 + 6 - 1.
    double X, Y;
    const int K = 14 + 6 - 1;
    Cell(*D, K % 7, 2 + K / 7, X, Y);
    const auto& A = Highlight[0].Args;
    ASSERT_EQ(A.size(), 4u);
    EXPECT_NEAR(0.5 * (A[0] + A[2]), X, 1e-5);
    EXPECT_NEAR(0.5 * (A[1] + A[3]), Y, 1e-5);
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.95f, 0.28f, 0.25f, 1.0f)).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", GLColor(1.0f, 0.84f, 0.24f, 1.0f)).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.28f, 0.82f, 0.98f, 1.0f)).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.055f, 0.075f, 0.12f, 1.0f)).size(), 1u);
    // Forty-two grid segments and four border lines in the field's border colour.
    EXPECT_EQ(CallsIn("drawLine", *D->pBorderColor).size(), 46u);
    EXPECT_TRUE(Rend.IsBalanced());
}

} // namespace
