#pragma once
// GLDatePicker: a text input for a date written "YYYY-MM-DD" with a calendar popup. The field
// stays freely editable; a triangle at its right end marks the zone that opens and closes the
// popup. The popup, drawn in the overlay pass below the field (above it when there is no room,
// shifted left to stay on screen), shows one month as a Monday-first grid with arrows to step
// months, the field's day highlighted and coloured marks from DayMarkerProvider. Choosing a
// day writes it into the field and closes the popup; clicks elsewhere in the window, Escape
// and focus loss leave it open. Text, keys, clipboard and saved state are the text input's.
// GUI thread only.
#include <functional>
#include <string>

#include "widgets/gltextinput.h"

class GLDatePicker : public GLTextInput
{
public:
    GLDatePicker();
    explicit GLDatePicker(int iChildWindowID);
    ~GLDatePicker() override;

    // The field, then the triangle in a draw group of its own.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLTextInput::Render;
    // The open popup.
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    // The field, or the open popup.
    bool ContainsPoint(double X, double Y) const override;
    // Keeps the text input's drag selection away from a press the picker took.
    void MouseProcessing() override;

    // A valid date is stored in its canonical form and shown in the popup; anything else goes
    // into the field as it is.
    void SetDate(const std::string& Date, bool bEmitSignal);
    static bool IsValidDate(const std::string& Date);
    // For an owner's own calendar button pressed in the same frame.
    void OpenCalendarFromButton();

    // Exactly 10 bytes with '-' at 4 and 7; year 1900..9999, month 1..12, day within the
    // month. Each part is read as std::stoi does (leading blanks and a sign allowed, stops at
    // the first non-digit); a part without a leading number fails. Never throws.
    static bool ParseDate(const std::string& Text, int& Year, int& Month, int& Day);
    // "%04d-%02d-%02d", at most 10 characters.
    static std::string FormatDate(int Year, int Month, int Day);
    // Gregorian; months outside 1..12 are clamped.
    static int DaysInMonth(int Year, int Month);
    // Sakamoto's method; 0 Monday .. 6 Sunday. Months 1..12.
    static int WeekdayMondayFirst(int Year, int Month, int Day);

    // Where "today" comes from: null restores the system clock in local time.
    using TodaySource = void (*)(int& Year, int& Month);
    static void SetTodaySource(TodaySource Source);

    // Popup rectangle (left, top, right, bottom) without the move-preview offset.
    void GetPopupRect(double& X1, double& Y1, double& X2, double& Y2) const;
    void StepMonth(int Delta);
    void NormalizeDisplayMonth();

    bool bCalendarOpen = false;
    // The month the popup shows; 0 (or out of range) until chosen: today then.
    int DisplayYear = 0;
    int DisplayMonth = 0;
    int PopupMinWidthPx = 448;
    // Eight rows: header, weekday labels, six weeks.
    int PopupRowHeightPx = 42;
    // Marker flags of a day given as FormatDate; 0 no mark.
    std::function<unsigned int(const std::string&)> DayMarkerProvider;

private:
    void UseToday();
    bool bPickerClickConsumed = false;
};
