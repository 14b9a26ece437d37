#pragma once
// ToastStack: the desktop's toast notifications. Takes what windows queued through
// Tarvik::QueueNotification, shows up to kMaxShown at a time in the bottom-right corner
// (above the global status bar), newest at the top, and lets each go DurationMs after it
// appeared. The main loop asks MsUntilChange so that it can sleep until the next expiry
// instead of drawing frames to find out.

#include <cstdint>
#include <deque>

#include "core/tarvik.h"

class ToastStack
{
public:
    // For notifications queued with a duration of 0 or less.
    static constexpr int kDefaultDurationMs = 4000;
    static constexpr size_t kMaxShown = 4;

    struct Toast
    {
        Tarvik::Notification Note;
        // When it appeared; 0 while it waits for a free place.
        std::uint64_t ShownAtMs = 0;
    };

    // Takes App's queued notifications, drops expired toasts and shows waiting ones in their
    // place. True when what is shown changed (the screen needs drawing).
    bool Update(Tarvik& App, std::uint64_t NowMs);
    // Milliseconds until the next shown toast expires (0 when overdue); -1 with none shown.
    std::int64_t MsUntilChange(std::uint64_t NowMs) const;
    // Needs p with its renderer.
    void Render(const Tarvik& App) const;

    // Oldest first: shown ones, then waiting ones.
    const std::deque<Toast>& Toasts() const { return Queue; }

private:
    static std::uint64_t DurationOf(const Toast& Item);

    std::deque<Toast> Queue;
};
