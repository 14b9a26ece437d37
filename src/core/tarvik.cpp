/*
 * Keeps the cursor choice, drag offset, screen geometry and toast queue that windows share.
 * BeginPointerFrame resets the choice for each pointer pass, and SetCursor calls after it
 * overwrite one another, so the last kind wins. Only the notification queue is locked.
 */
#include "core/tarvik.h"

#include <algorithm>

#include "core/core.h"

Tarvik::~Tarvik() = default;

void Tarvik::BeginPointerFrame()
{
    bChildWindowProcessed = false;
    bChildWindowCursorClaimed = false;
    // The cursor shows what this frame's pointer processing chose; nothing chosen is default.
    CursorKindNow = CursorDefault;
}

void Tarvik::SetCursor(int Kind, bool bClaim)
{
    // Values 9 and 10 belong to no CursorKind, so a plain range check up to CursorHand would let
    // them through.
    const bool bKnown = (Kind >= CursorDefault && Kind <= CursorResizeBottom) || Kind == CursorMove || Kind == CursorHand;
    CursorKindNow = bKnown ? Kind : CursorDefault;
    if (bClaim)
        bChildWindowCursorClaimed = true;
}

void Tarvik::GetDragPreviewOffset(std::uint64_t WindowId, double& OutX, double& OutY) const
{
    const bool bDragged = PointerCapture == PointerCaptureMoveWindow && PointerCaptureWindowID == WindowId;
    OutX = bDragged ? DragPreviewOffsetX : 0.0;
    OutY = bDragged ? DragPreviewOffsetY : 0.0;
}

std::vector<Tarvik::ViewScreenRect> Tarvik::GetViewScreens() const
{
    if (!ViewScreens.empty())
        return ViewScreens;
    return {GetMainViewScreen()};
}

Tarvik::ViewScreenRect Tarvik::GetMainViewScreen() const
{
    // MainViewScreen 0 fails this test while ViewScreens is empty, which leads to the whole
    // drawable.
    if (MainViewScreen < ViewScreens.size())
        return ViewScreens[MainViewScreen];
    ViewScreenRect Whole;
    if (p && p->pCoreSDL) {
        Whole.Width = std::max(p->pCoreSDL->Width, 1);
        Whole.Height = std::max(p->pCoreSDL->Height, 1);
    }
    return Whole;
}

void Tarvik::SetViewScreens(std::vector<ViewScreenRect> Screens, size_t MainIndex)
{
    ViewScreens = std::move(Screens);
    MainViewScreen = MainIndex < ViewScreens.size() ? MainIndex : 0;
}

void Tarvik::QueueNotification(NotificationType Type, const std::string& Title, const std::string& Text,
                               int DurationMs)
{
    std::lock_guard Lock(NotificationMutex);
    // A negative duration is stored as 0.
    Notifications.push_back(Notification{Type, Title, Text, std::max(DurationMs, 0)});
}

std::vector<Tarvik::Notification> Tarvik::TakeNotifications()
{
    std::lock_guard Lock(NotificationMutex);
    std::vector<Notification> Out;
    // Swapping with an empty vector empties the queue without copying texts, so the lock is held
    // only briefly.
    Out.swap(Notifications);
    return Out;
}
