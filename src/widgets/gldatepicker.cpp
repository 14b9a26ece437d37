/*
 * Extends a text field with a month popup for dates written as YYYY-MM-DD. A left click either
 * toggles the popup in the arrow zone, steps the month or picks a day inside the popup, or closes
 * it and goes on to the text field. DisplayYear and DisplayMonth hold the month on show, apart
 * from the date in the text. RenderOverlay draws and EventMouseClick hit-tests with the same
 * GetPopupRect and the same grid of seven columns and eight rows, so a change to the layout must
 * be made in both.
 */
#include "widgets/gldatepicker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

namespace {

using GLWidgetDraw::DrawLine;
using GLWidgetDraw::DrawRect;
using GLWidgetDraw::ScreenSize;

// Monday comes first to match WeekdayMondayFirst, which returns 0 for Monday.
const char* const kWeekdays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

const GLColor kPopupBack(0.055f, 0.075f, 0.12f, 1.0f);
const GLColor kHeaderBack(0.14f, 0.26f, 0.40f, 1.0f);
const GLColor kHighlight(0.16f, 0.38f, 0.24f, 1.0f);
const GLColor kWeekdayText(0.43f, 0.49f, 0.60f, 1.0f);
const GLColor kTriangle(1.0f, 0.95f, 0.25f, 1.0f);

// The order of the tests sets the priority when several bits are set: 6 contains both 2 and 4 and
// gives the first colour. Other nonzero values, such as 1, get the last one.
GLColor MarkerColour(unsigned Flags)
{
    if (Flags & 2u)
        return GLColor(0.95f, 0.28f, 0.25f, 1.0f);
    if (Flags & 4u)
        return GLColor(1.0f, 0.84f, 0.24f, 1.0f);
    return GLColor(0.28f, 0.82f, 0.98f, 1.0f);
}

void SystemToday(int& Year, int& Month)
{
    const std::time_t Now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime_r fills this local structure rather than a shared static one. Its years count from
    // 1900 and its months from 0, hence the offsets below.
    std::tm Local{};
    localtime_r(&Now, &Local);
    Year = Local.tm_year + 1900;
    Month = Local.tm_mon + 1;
}

// One source for all pickers; null selects the system clock.
GLDatePicker::TodaySource gToday = nullptr;

// std::stoi of a part: a part without a leading number (or out of range) fails instead of
// throwing out of the widget.
bool ToInt(const std::string& Part, int& Out)
{
    try {
        Out = std::stoi(Part, nullptr, 10);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

GLDatePicker::GLDatePicker() = default;

GLDatePicker::GLDatePicker(int iChildWindowID) : GLTextInput(iChildWindowID) {}

GLDatePicker::~GLDatePicker()
{
    DayMarkerProvider = nullptr;
}

void GLDatePicker::SetTodaySource(TodaySource Source)
{
    gToday = Source;
}

// The outputs are written only after all checks pass, so on failure the caller's values are
// unchanged.
bool GLDatePicker::ParseDate(const std::string& Text, int& Year, int& Month, int& Day)
{
    if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-')
        return false;
    int Y = 0, M = 0, D = 0;
    if (!ToInt(Text.substr(0, 4), Y) || !ToInt(Text.substr(5, 2), M) || !ToInt(Text.substr(8, 2), D))
        return false;
    // The month is checked before DaysInMonth is asked, and the day against the real month length:
    // 2023-02-29 fails and 2024-02-29 passes.
    if (Y < 1900 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > DaysInMonth(Y, M))
        return false;
    Year = Y, Month = M, Day = D;
    return true;
}

std::string GLDatePicker::FormatDate(int Year, int Month, int Day)
{
    // Room for any int, then cut on purpose at the ten characters a date has.
    char Buffer[40];
    // Zero padding gives the fixed width that ParseDate requires: 2024, 3, 5 becomes 2024-03-05.
    std::snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d", Year, Month, Day);
    return std::string(Buffer, std::min<std::size_t>(std::strlen(Buffer), 10));
}

int GLDatePicker::DaysInMonth(int Year, int Month)
{
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    const bool bLeap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    if (Month == 2 && bLeap)
        return 29;
    return Days[std::clamp(Month, 1, 12) - 1];
}

// January and February count as part of the previous year, which puts the leap day at the year's
// end. The sum modulo 7 has Sunday as 0, and adding 6 shifts that to Monday as 0. For 2024-03-01:
// 2024 + 506 - 20 + 5 + 2 + 1 = 2518, remainder 5, result 4, a Friday.
int GLDatePicker::WeekdayMondayFirst(int Year, int Month, int Day)
{
    static const int T[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int M = std::clamp(Month, 1, 12);
    const int Y = M < 3 ? Year - 1 : Year;
    const int W = (Y + Y / 4 - Y / 100 + Y / 400 + T[M - 1] + Day) % 7;
    return (W + 6) % 7;
}

bool GLDatePicker::IsValidDate(const std::string& Date)
{
    int Y = 0, M = 0, D = 0;
    return ParseDate(Date, Y, M, D);
}

void GLDatePicker::SetDate(const std::string& Date, bool bEmitSignal)
{
    int Y = 0, M = 0, D = 0;
    // A valid date also turns the popup to its month. Other text is stored as given and leaves the
    // month on show alone.
    if (ParseDate(Date, Y, M, D)) {
        DisplayYear = Y;
        DisplayMonth = M;
        SetText(FormatDate(Y, M, D), bEmitSignal);
    } else {
        SetText(Date, bEmitSignal);
    }
}

void GLDatePicker::OpenCalendarFromButton()
{
    bCalendarOpen = true;
    // Treated like a click on the arrow, so the press that opened the calendar is kept from the
    // text field's mouse handling.
    bPickerClickConsumed = true;
}

void GLDatePicker::UseToday()
{
    (gToday ? gToday : SystemToday)(DisplayYear, DisplayMonth);
}

// Guards the lookup in kMonths and the day calculations, which need a month of 1 to 12. One bad
// value replaces both year and month with today's.
void GLDatePicker::NormalizeDisplayMonth()
{
    if (DisplayYear < 1900 || DisplayYear > 9999 || DisplayMonth < 1 || DisplayMonth > 12)
        UseToday();
}

void GLDatePicker::StepMonth(int Delta)
{
    NormalizeDisplayMonth();
    DisplayMonth += Delta;
    // Carries into the year: January 2024 with Delta -1 gives month 0, which becomes December
    // 2023. The loops also handle steps of more than a year.
    while (DisplayMonth <= 0) {
        DisplayMonth += 12;
        --DisplayYear;
    }
    while (DisplayMonth > 12) {
        DisplayMonth -= 12;
        ++DisplayYear;
    }
    // Keeps the year within the range ParseDate accepts, so a day picked from the popup forms a
    // valid date.
    DisplayYear = std::clamp(DisplayYear, 1900, 9999);
}

void GLDatePicker::GetPopupRect(double& X1, double& Y1, double& X2, double& Y2) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double WidthPx = std::max(7.0 * std::max(PopupRowHeightPx, 32), double(PopupMinWidthPx));
    // The limit of 2, the full screen width, also keeps 1 - Width from falling below -1, as
    // std::clamp needs its bounds in order on the next line.
    const double Width = std::min(2.0 * WidthPx / W, 2.0);
    X1 = std::clamp(LX1, -1.0, 1.0 - Width);
    X2 = X1 + Width;
    const double Height = std::min(2.0 * 8.0 * std::max(PopupRowHeightPx, 28) / H, 2.0);
    // The popup hangs below the field by default. If it would cross the bottom edge it moves above
    // the field, and if it does not fit there either it is pinned to the top of the screen. With a
    // height of 0.448 and a field bottom at -0.7, the lower edge would be -1.148, so it goes
    // above.
    Y1 = LY2;
    Y2 = LY2 - Height;
    if (Y2 < -1.0) {
        Y2 = LY1;
        Y1 = LY1 + Height;
        if (Y1 > 1.0) {
            Y1 = 1.0;
            Y2 = 1.0 - Height;
        }
    }
}

bool GLDatePicker::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    // The open popup lies outside the field's own rectangle and has to count as part of the widget
    // for its points to be accepted.
    if (!bCalendarOpen || !p)
        return false;
    double X1, Y1, X2, Y2;
    GetPopupRect(X1, Y1, X2, Y2);
    return X >= X1 && X <= X2 && Y <= Y1 && Y >= Y2;
}

void GLDatePicker::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0) {
        GLTextInput::EventMouseClick(ButtonID, x, y);
        return;
    }
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // The arrow zone: the right 28 % of the field, at least 12 pixels.
    if (GLChildWindow::ContainsPoint(x, y) && x >= LX2 - std::max((LX2 - LX1) * 0.28, 24.0 / W)) {
        // The month follows the text on each toggle, so the popup opens on the date in the field,
        // or on today when the text is no date.
        int Y = 0, M = 0, D = 0;
        if (ParseDate(Text, Y, M, D))
            DisplayYear = Y, DisplayMonth = M;
        else
            UseToday();
        bCalendarOpen = !bCalendarOpen;
        bPickerClickConsumed = true;
        return;
    }
    double X1, Y1, X2, Y2;
    GetPopupRect(X1, Y1, X2, Y2);
    if (bCalendarOpen && x >= X1 && x <= X2 && y <= Y1 && y >= Y2) {
        bPickerClickConsumed = true;
        const double CW = (X2 - X1) / 7.0, RH = (Y1 - Y2) / 8.0;
        // Row 0 is the header, row 1 the weekday names and rows 2 to 7 the days. A click exactly
        // on the lower edge gives 8 and does nothing.
        const int Row = int((Y1 - y) / RH);
        if (Row == 0) {
            if (x < X1 + 1.2 * CW)
                StepMonth(-1);
            else if (x > X2 - 1.2 * CW)
                StepMonth(1);
        } else if (Row >= 2 && Row <= 7) {
            NormalizeDisplayMonth();
            // A click exactly on the right edge would give column 7, hence the clamp.
            const int Col = std::clamp(int((x - X1) / CW), 0, 6);
            // Inverts the cell placement in RenderOverlay. March 2024 starts on a Friday (4), so
            // row 2, column 4 gives day 1 and row 3, column 0 gives day 4. Cells before the first
            // or after the last day fall out of range and leave the popup open.
            const int Day = 7 * (Row - 2) + Col - WeekdayMondayFirst(DisplayYear, DisplayMonth, 1) + 1;
            if (Day >= 1 && Day <= DaysInMonth(DisplayYear, DisplayMonth)) {
                SetDate(FormatDate(DisplayYear, DisplayMonth, Day), true);
                bCalendarOpen = false;
            }
        }
        return;
    }
    bCalendarOpen = false;
    GLTextInput::EventMouseClick(ButtonID, x, y);
}

void GLDatePicker::MouseProcessing()
{
    // A click used by the picker must not also act on the text field, so the base class is skipped
    // until a pass finds the button up. That pass still skips it; the next one runs it again.
    if (!bPickerClickConsumed) {
        GLTextInput::MouseProcessing();
        return;
    }
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
    if (!p || !p->pMouse || !p->pMouse->pButton[0])
        bPickerClickConsumed = false;
}

void GLDatePicker::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                          double DeltaY)
{
    GLTextInput::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    Rend* R = Renderer();
    if (!R)
        return;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // The arrow scales with the field but is at least 7 pixels wide, as 14 / W covers 7 pixels on
    // a screen 2 units across.
    const double TW = std::max((LX2 - LX1) * 0.07, 14.0 / W);
    const double TH = std::max((LY1 - LY2) * 0.22, 8.0 / H);
    const double CX = LX2 + DeltaX - 1.5 * TW;
    const double CY = 0.5 * (LY1 + LY2) + DeltaY;
    const double Sign = bCalendarOpen ? -1.0 : 1.0; // open: pointing up
    // Two corners form the flat side and the third the tip. Y grows upward, so Sign 1 puts the tip
    // below and -1 turns the triangle over.
    const std::vector<float> Points = {float(CX - TW / 2), float(CY + Sign * 0.3 * TH), float(CX + TW / 2),
                                       float(CY + Sign * 0.3 * TH), float(CX), float(CY - Sign * TH / 2)};
    if (!R->beginFrame())
        return;
    R->drawTriangles(Points, kTriangle);
    R->endFrame();
}

void GLDatePicker::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    // Stored even while the popup is closed, because GetPopupRect and the click tests work from
    // this rectangle without the deltas.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bCalendarOpen)
        return;
    // The popup reaches beyond the field, so a stencil clip still active from earlier drawing
    // would cut it off.
    if (glIsEnabled(GL_STENCIL_TEST))
        glDisable(GL_STENCIL_TEST);
    // Must come before the title and the day grid, which index by DisplayMonth.
    NormalizeDisplayMonth();
    double X1, Y1, X2, Y2;
    GetPopupRect(X1, Y1, X2, Y2);
    X1 += DeltaX, X2 += DeltaX, Y1 += DeltaY, Y2 += DeltaY;
    const double CW = (X2 - X1) / 7.0, RH = (Y1 - Y2) / 8.0;
    const GLColor TextColour = pTextColor ? *pTextColor : GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    const GLColor Border = pBorderColor ? *pBorderColor : GLColor(0.5f, 0.5f, 0.5f, 1.0f);

    DrawRect(X1, Y1, X2, Y2, kPopupBack);
    DrawRect(X1, Y1, X2, Y1 - RH, kHeaderBack);
    for (int Col = 0; Col < 7; ++Col)
        for (int Row = 2; Row <= 7; ++Row)
            DrawLine(X1 + Col * CW, Y1 - Row * RH, X1 + (Col + 1) * CW, Y1 - Row * RH, Border, 1.0);

    // The days, the highlight and the markers depend on the font; without one only the background,
    // lines and border appear.
    TTF* Font = GLWidgetDraw::Text();
    if (Font) {
        const int Px = FontPx <= 0 ? 16 : std::max(FontPx, 12);
        const float Z = 0.02f;
        const double HeaderY = Y1 - 0.5 * RH;
        Font->Text3DL("<", float(X1 + 0.35 * CW), float(HeaderY), Z, Px, TextColour);
        const std::string Title = std::string(kMonths[DisplayMonth - 1]) + " " + std::to_string(DisplayYear);
        Font->Text3DL(Title.c_str(), float(0.5 * (X1 + X2)), float(HeaderY), Z, Px, TextColour);
        Font->Text3DL(">", float(X2 - 0.35 * CW), float(HeaderY), Z, Px, TextColour);
        for (int i = 0; i < 7; ++i)
            Font->Text3DL(kWeekdays[i], float(X1 + (i + 0.5) * CW), float(Y1 - 1.5 * RH), Z, Px, kWeekdayText);

        int FY = 0, FM = 0, FD = 0;
        // The highlight needs the field's date to fall in the month on show; otherwise the same
        // day number would light up in other months.
        const bool bFieldDate = ParseDate(Text, FY, FM, FD) && FY == DisplayYear && FM == DisplayMonth;
        const int First = WeekdayMondayFirst(DisplayYear, DisplayMonth, 1);
        const int Days = DaysInMonth(DisplayYear, DisplayMonth);
        for (int Day = 1; Day <= Days; ++Day) {
            // The cell index counts from the Monday of the first row. With First = 4, day 1 is
            // cell 4 and day 31 is cell 34: column 6 of the fifth day row. The largest index, 36,
            // still fits the six day rows.
            const int K = Day + First - 1;
            const double CX1 = X1 + (K % 7) * CW, CTop = Y1 - (2 + K / 7) * RH;
            const double CBottom = CTop - RH;
            if (bFieldDate && FD == Day)
                DrawRect(CX1, CTop, CX1 + CW, CBottom, kHighlight);
            Font->Text3DL(std::to_string(Day).c_str(), float(CX1 + 0.5 * CW), float(CTop - 0.5 * RH), Z, Px,
                          TextColour);
            if (!DayMarkerProvider)
                continue;
            // Called for each day of the month on every overlay draw while the popup is open, so a
            // slow provider delays drawing.
            const unsigned Flags = DayMarkerProvider(FormatDate(DisplayYear, DisplayMonth, Day));
            if (Flags == 0)
                continue;
            const double Half = std::max(0.16 * CW, 0.004);
            const double Mid = CX1 + 0.5 * CW, Bottom = CBottom + 0.1 * RH;
            DrawRect(Mid - Half, Bottom + std::max(0.06 * RH, 0.002), Mid + Half, Bottom, MarkerColour(Flags));
        }
        // Switched off again in case the text drawing or the provider enabled it, so that the
        // border below is not clipped.
        glDisable(GL_STENCIL_TEST);
    }

    // The border comes last so that the header, highlight and grid lines do not cover it.
    DrawLine(X1, Y1, X2, Y1, Border, 2.0);
    DrawLine(X2, Y1, X2, Y2, Border, 2.0);
    DrawLine(X2, Y2, X1, Y2, Border, 2.0);
    DrawLine(X1, Y2, X1, Y1, Border, 2.0);
}
