#pragma once
// SDL's audio start held until LetGo (or a minute), as it was held when the helper its D-Bus
// connection forks hung; then Then runs in its place (by default it fails as SDL's would).
// Audio is stopped first, so the next start is the held one. Let go when it goes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sdl_compat_audio.h"

namespace tarvik_test {

class HeldAudioStart
{
public:
    explicit HeldAudioStart(std::function<int()> Then = [] { return -1; })
    {
        sdl_compat::ShutdownAudio();
        sdl_compat::SetAudioSubsystemStarterForTesting([State = State, Then = std::move(Then)] {
            {
                std::unique_lock<std::mutex> Guard(State->Lock);
                ++State->Starts;
                State->Wake.wait_for(Guard, std::chrono::minutes(1), [&] { return State->bLetGo; });
            }
            const int Result = Then();
            std::lock_guard<std::mutex> Guard(State->Lock);
            ++State->Returned;
            State->Wake.notify_all();
            return Result;
        });
    }
    ~HeldAudioStart() { LetGo(); }
    HeldAudioStart(const HeldAudioStart&) = delete;
    HeldAudioStart& operator=(const HeldAudioStart&) = delete;

    // Returns once the start under way, if any, has returned.
    void LetGo()
    {
        sdl_compat::SetAudioSubsystemStarterForTesting(nullptr);
        std::unique_lock<std::mutex> Guard(State->Lock);
        State->bLetGo = true;
        State->Wake.notify_all();
        State->Wake.wait_for(Guard, std::chrono::minutes(1), [&] { return State->Returned == State->Starts; });
    }
    int Starts() const
    {
        std::lock_guard<std::mutex> Guard(State->Lock);
        return State->Starts;
    }

private:
    // Shared with the start, which may outlive a failed test's object by a moment.
    struct Gate
    {
        mutable std::mutex Lock;
        std::condition_variable Wake;
        bool bLetGo = false;
        int Starts = 0;
        int Returned = 0;
    };
    std::shared_ptr<Gate> State = std::make_shared<Gate>();
};

} // namespace tarvik_test
