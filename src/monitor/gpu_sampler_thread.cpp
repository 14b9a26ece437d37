/*
 * Runs a pass callback on a worker thread and lets other threads stop or retime it without waiting
 * out an interval. Pause and SetInterval change fields under the shared mutex, raise the
 * generation and notify; the loop compares that counter with the value it read earlier.
 * StartLocked begins a loop that ends once Pause has cleared the running flag.
 */
#include "monitor/gpu_sampler_thread.h"

#include <algorithm>
#include <utility>

#include "gfx/gpu_profiler.h"

double GpuSampleNowSeconds()
{
    const auto Now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Now).count()) / 1e9;
}

double LatestGpuFrameTimeMs()
{
    GPUProfiler* Profiler = GPUProfiler::Get();
    GPUProfiler::FrameSnapshot Frame{};
    if (Profiler && Profiler->GetLatestSnapshot(&Frame) && Frame.GpuFrameTimeMs > 0.0)
        return Frame.GpuFrameTimeMs;
    return -1.0;
}

// An earlier thread must have been joined by Pause first: assigning to a std::thread that is still
// joinable terminates the program.
void GpuSamplerThread::StartLocked(std::function<void()> PassLocked)
{
    bRunning = true;
    Thread = std::thread([this, Pass = std::move(PassLocked)] { Loop(Pass); });
}

void GpuSamplerThread::Pause()
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        ++WakeGeneration;
        bRunning = false;
    }
    WakeCv.notify_all();
    // Joined with the mutex released, because the loop must take it to see bRunning false; holding
    // it here would deadlock.
    if (Thread.joinable())
        Thread.join();
}

void GpuSamplerThread::SetInterval(std::chrono::milliseconds Interval)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        SampleInterval = std::clamp(Interval, std::chrono::milliseconds(100), std::chrono::milliseconds(10000));
        ++WakeGeneration;
    }
    WakeCv.notify_all();
}

void GpuSamplerThread::SetInitialDelay(std::chrono::milliseconds Delay)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    InitialSampleDelay = std::clamp(Delay, std::chrono::milliseconds(0), std::chrono::milliseconds(10000));
}

void GpuSamplerThread::Loop(const std::function<void()>& PassLocked)
{
    using Clock = std::chrono::steady_clock;
    // Initial delay; a wake-up request during it starts it over with the delay then in force.
    for (;;) {
        std::unique_lock<std::mutex> Lock(Mutex);
        if (!bRunning)
            return;
        const auto Delay = InitialSampleDelay;
        const std::uint64_t Generation = WakeGeneration;
        if (Delay < std::chrono::milliseconds(1))
            break;
        const auto Deadline = Clock::now() + Delay;
        WakeCv.wait_until(Lock, Deadline, [&] { return !bRunning || WakeGeneration != Generation; });
        if (!bRunning)
            return;
        if (WakeGeneration == Generation)
            break;
    }
    // Passes; the interval counts from the end of a pass.
    for (;;) {
        std::unique_lock<std::mutex> Lock(Mutex);
        if (!bRunning)
            return;
        const auto Interval = SampleInterval;
        // Read before the pass: a SetInterval blocked on the mutex meanwhile raises the counter
        // once the lock is free, so the wait ends early and the next pass reads the new interval.
        const std::uint64_t Generation = WakeGeneration;
        PassLocked();
        Lock.unlock();
        Lock.lock();
        const auto Deadline = Clock::now() + Interval;
        if (bRunning)
            WakeCv.wait_until(Lock, Deadline, [&] { return !bRunning || WakeGeneration != Generation; });
    }
}
