#pragma once
// A transfer job test's clock and completion sound: time moves only when the test says so,
// and the sound is counted instead of played.

#include <atomic>
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer_internal.h"

namespace transfer_test {

inline std::atomic<std::int64_t> gNowNs{0};
inline std::atomic<int> gSoundCalls{0};
// The job whose lock the sound checks, and what it found.
inline std::atomic<DIVazaduvudTransferJob*> gSoundJob{nullptr};
inline std::atomic<bool> gSoundFoundLockFree{false};
inline std::atomic<bool> gSoundFoundFinished{false};

inline DIVazaduvudTransferJob::Clock::time_point FakeNow()
{
    return DIVazaduvudTransferJob::Clock::time_point(std::chrono::nanoseconds(gNowNs.load()));
}

inline void CountingSound()
{
    ++gSoundCalls;
    if (DIVazaduvudTransferJob* Job = gSoundJob.load()) {
        const bool bFree = Job->Mutex.try_lock();
        if (bFree)
            Job->Mutex.unlock();
        gSoundFoundLockFree = bFree;
        gSoundFoundFinished = Job->IsFinished();
    }
}

inline void Advance(std::chrono::nanoseconds Step)
{
    gNowNs += Step.count();
}

// Installs both seams for one test and puts them back afterwards. Done in the constructor
// so that jobs held by a derived fixture start on the test's clock.
class SeamsTest : public testing::Test
{
protected:
    SeamsTest()
    {
        gNowNs = std::int64_t(1000) * 1000 * 1000 * 1000; // any fixed point: 1000 s
        gSoundCalls = 0;
        gSoundJob = nullptr;
        PreviousClock = divazaduvudtransfer_internal::SetClock(&FakeNow);
        PreviousSound = divazaduvudtransfer_internal::SetCompletionSound(&CountingSound);
    }
    ~SeamsTest() override
    {
        divazaduvudtransfer_internal::SetClock(PreviousClock);
        divazaduvudtransfer_internal::SetCompletionSound(PreviousSound);
        gSoundJob = nullptr;
    }

private:
    divazaduvudtransfer_internal::ClockFunction PreviousClock = nullptr;
    divazaduvudtransfer_internal::SoundFunction PreviousSound = nullptr;
};

} // namespace transfer_test
