#pragma once
// GLNotificationCenter: a panel listing the most recent notifications as rows that share its
// height, each with a severity stripe, a title and a message. Entries never expire: newer
// ones push the oldest out (MaxEntries) or the owner clears the list. A left click marks an
// entry read and reports its index. Drawn in the normal pass inside its own rectangle;
// "No notifications queued." when empty.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLNotificationCenter : public GLChildWindow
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
        Level NotificationLevel = LevelInfo;
        std::string Title;
        std::string Message;
        // Cleared by a click; for owners, the drawing does not show it.
        bool bUnread = true;
    };

    GLNotificationCenter();
    explicit GLNotificationCenter(int iChildWindowID);
    ~GLNotificationCenter() override;

    bool Init() override;
    void Destroy() override;

    // Records the rectangle as passed, then draws the panel.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    // Only button 0; the base's click handling does not run.
    void EventMouseClick(int ButtonID, double x, double y) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    void MouseProcessing() override;

    // Appends an unread entry, pushes the oldest out beyond MaxEntries, emits
    // SignalEntriesChanged once.
    void AddEntry(Level NotificationLevel, const std::string& Title, const std::string& Message);
    // Emits only when something was removed.
    void Clear();
    const std::vector<Entry>& GetEntries() const { return Entries; }
    int GetHoveredIndex() const { return HoveredIndex; }

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pBackgroundColor = nullptr;
    // Outline when neither focused nor hovered.
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Messages and the empty-list text.
    GLColor* pMutedTextColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 12.0;
    // 0 or less: 15 and 13.
    int TitleFontPx = 0;
    int BodyFontPx = 0;
    // Below 1 counts as 1.
    int MaxEntries = 6;
    // The clicked entry's index in GetEntries().
    Signal<int> SignalEntryClicked;
    Signal<> SignalEntriesChanged;

private:
    bool GetEntryRect(int DisplayIndex, double& OutX1, double& OutY1, double& OutX2, double& OutY2) const;
    int FindEntryAt(double X, double Y) const;

    std::vector<Entry> Entries;
    int HoveredIndex = -1;
};
