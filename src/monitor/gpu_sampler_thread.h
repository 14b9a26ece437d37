#pragma once
// The sampler thread both GPU monitors run: an initial delay, then one pass per interval.
// It shares its owner's mutex: the owner's fields and this record's are guarded by the same
// lock, and a pass runs with it held. A wake-up is carried by a generation counter, not by
// the notification alone, so a request made while a pass runs is never lost.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class GpuSamplerThread
{
public:
    explicit GpuSamplerThread(std::mutex& OwnerMutex) : Mutex(OwnerMutex) {}
    GpuSamplerThread(const GpuSamplerThread&) = delete;
    GpuSamplerThread& operator=(const GpuSamplerThread&) = delete;

    // With the owner's mutex held.
    bool IsWantedLocked() const { return bRunning; }
    std::chrono::milliseconds IntervalLocked() const { return SampleInterval; }
    std::chrono::milliseconds InitialDelayLocked() const { return InitialSampleDelay; }
    // With the owner's mutex held: marks the sampler wanted and starts the thread, which makes
    // its first pass after the initial delay; PassLocked runs with the mutex held.
    void StartLocked(std::function<void()> PassLocked);

    // Without the lock: ends the wait at once, tells the thread to stop and joins it.
    void Pause();
    // Clamped to 100 to 10000 ms; wakes the sampler, which passes at once.
    void SetInterval(std::chrono::milliseconds Interval);
    // Clamped to 0 to 10000 ms; wakes nobody (it applies when a thread starts, or when a
    // thread still in its delay is woken by another request).
    void SetInitialDelay(std::chrono::milliseconds Delay);

private:
    void Loop(const std::function<void()>& PassLocked);

    std::mutex& Mutex;
    bool bRunning = false;
    std::chrono::milliseconds SampleInterval{1000};
    std::chrono::milliseconds InitialSampleDelay{0};
    std::uint64_t WakeGeneration = 0;
    std::condition_variable WakeCv;
    std::thread Thread;
};

// What every sample of either monitor carries: the steady clock in seconds, and the
// desktop's own latest GPU frame time from the GPU profiler (-1.0 when there is none).
double GpuSampleNowSeconds();
double LatestGpuFrameTimeMs();
