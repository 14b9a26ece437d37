// The telemetry service over the real sampler on the machine's /proc.
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "monitor/desktop_system_telemetry_service.h"

using namespace std::chrono_literals;

// One service walks through its whole life, so each block relies on the state the block before it
// left.
TEST(service, StartPauseResumeStop)
{
    DesktopSystemTelemetryService Service;
    EXPECT_FALSE(Service.IsStarted());
    EXPECT_FALSE(Service.IsRunning());
    // With no sample yet the age is infinite rather than zero, so it cannot pass for fresh data.
    EXPECT_TRUE(std::isinf(Service.SecondsSinceLastSample()));

    ASSERT_TRUE(Service.Start());
    EXPECT_TRUE(Service.IsStarted());
    EXPECT_TRUE(Service.IsRunning());
    EXPECT_TRUE(Service.IsFastCpuMode());
    EXPECT_FALSE(Service.GpuStatus().empty());

    // The first full sample arrives (generous deadline for a loaded machine).
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    // Waits on the process table's own time stamp, because a CPU-only sample does not fill that
    // table. If the deadline passes, the checks below fail instead of the loop hanging.
    while (Service.Snapshot().ProcessTimestampSeconds <= 0.0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(Service.Snapshot().TimestampSeconds, 0.0);
    EXPECT_FALSE(Service.Snapshot().Processes.empty());

    Service.Pause();
    EXPECT_TRUE(Service.IsPaused());
    EXPECT_FALSE(Service.IsRunning());
    const double Frozen = Service.Snapshot().TimestampSeconds;
    // Longer than the 100 ms interval of fast CPU sampling, so a sampler still at work would have
    // moved the stamp.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Service.Snapshot().TimestampSeconds, Frozen) << "nothing samples while paused";

    Service.Resume();
    EXPECT_FALSE(Service.IsPaused());
    EXPECT_TRUE(Service.IsRunning());

    Service.SetSampleInterval(50ms);
    // Intervals are clamped to 100 to 5000 ms: 50 ms becomes 100, one hour becomes 5000.
    EXPECT_EQ(Service.SampleInterval(), 100ms);
    Service.SetSampleInterval(1h);
    EXPECT_EQ(Service.SampleInterval(), 5000ms);
    Service.SetFastCpuMode(false);
    EXPECT_FALSE(Service.IsFastCpuMode());

    Service.Stop();
    EXPECT_FALSE(Service.IsRunning());
    EXPECT_FALSE(Service.IsStarted());
    // A sampler stopped by itself (here: by Stop) comes back with Resume.
    Service.Resume();
    EXPECT_TRUE(Service.IsRunning());
}
