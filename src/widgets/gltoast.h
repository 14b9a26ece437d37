#pragma once
// GLToast: a stack of short-lived notification cards hanging from the top-right corner of
// the widget's rectangle, oldest on top. Each card has a severity colour, a title and a
// message, fades during its last second and leaves after its duration, except while the
// pointer rests on it; a left click dismisses it. Beyond MaxEntries the oldest card is
// pushed out silently. Drawn in the overlay pass; only the cards take the pointer.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

// Accent and dark fill of a severity (0 info, 1 success, 2 warning, 3 error; others info),
// shared by the toasts and the notification center.
void NotificationPalette(int Level, GLColor& OutAccent, GLColor& OutFill);

class GLToast : public GLChildWindow
{
public:
    enum Level : std::int32_t
    {
        LevelInfo = 0,
        LevelSuccess = 1,
        LevelWarning = 2,
        LevelError = 3,
    };
    struct Entry
    {
        int ID = 0;
        Level ToastLevel = LevelInfo;
        std::string Title;
        std::string Message;
        // Clock reading when added, seconds.
        double CreatedSec = 0.0;
        // At least 0.5 s.
        double DurationSec = 3.5;
    };

    // Seconds on CLOCK_MONOTONIC; tests replace it to step time exactly.
    using Clock = double (*)();
    // Null restores the monotonic clock.
    static void SetClock(Clock NewClock);

    GLToast();
    explicit GLToast(int iChildWindowID);
    ~GLToast() override;

    bool Init() override;
    void Destroy() override;

    // Records the rectangle as passed; nothing is drawn in the normal pass.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Records the rectangle, expires cards and draws them.
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    // Button 0 dismisses the card under the point.
    void EventMouseClick(int ButtonID, double x, double y) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    // Only on a card: clicks between and around cards reach the widgets below.
    bool ContainsPoint(double X, double Y) const override { return FindEntryAt(X, Y) >= 0; }
    void MouseProcessing() override;

    // Emits nothing; pushes the oldest cards out beyond MaxEntries.
    void AddToast(Level ToastLevel, const std::string& Title, const std::string& Message, double DurationSec);
    // SignalToastDismissed for every card, in order.
    void Clear();
    const std::vector<Entry>& GetEntries() const { return Entries; }
    int GetHoveredIndex() const { return HoveredIndex; }

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pTextColor = nullptr;
    GLColor* pMutedTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    // Distance of the stack from the right and top edges.
    double PaddingPx = 12.0;
    double GapPx = 10.0;
    double CardWidthPx = 320.0;
    double CardHeightPx = 82.0;
    // 0 or less: 15 and 12.
    int TitleFontPx = 0;
    int BodyFontPx = 0;
    // Below 1 counts as 1.
    int MaxEntries = 5;
    Signal<int> SignalToastClicked;
    // Expiry, click or Clear; not when pushed out by a newer card.
    Signal<int> SignalToastDismissed;

private:
    static double Now();
    void PurgeExpired();
    bool GetEntryRect(int DisplayIndex, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;
    int FindEntryAt(double X, double Y) const;

    std::vector<Entry> Entries;
    int HoveredIndex = -1;
    int NextEntryID = 1;
};
