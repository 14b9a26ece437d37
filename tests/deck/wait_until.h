#pragma once
// Waiting in the deck's playback tests: generous deadlines, since the machine may be loaded.

#include <chrono>
#include <functional>
#include <thread>

namespace deck_test {

inline void SleepMs(int Ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

// Polls Condition until it holds; false when Seconds pass first.
inline bool WaitUntil(const std::function<bool()>& Condition, int Seconds = 60)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        SleepMs(5);
    }
    return true;
}

} // namespace deck_test
