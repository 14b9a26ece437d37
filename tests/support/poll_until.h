#pragma once
// Waiting in tests for something another process or thread does: Done polled every 100 ms
// until it holds, bounded by a generous limit since the machine may be loaded.
#include <chrono>
#include <functional>
#include <thread>

namespace tarvik_test {

// Whether Done held within Limit; it is asked once more at the end.
inline bool PollUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(60))
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        if (Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Done();
}

} // namespace tarvik_test
