#pragma once
// The lobby's private-message ring: three 880 Hz beeps made in memory and played on the
// default device through one stream kept open between rings. Main thread only.

#include <chrono>
#include <string>
#include <vector>

#include "platform/sdl_compat_audio.h"

namespace springlobby {

inline constexpr int kVantrelRingSampleRate = 44100;
// How long a ring waits for its device to open before it is given up; the window does not
// draw meanwhile.
inline constexpr std::chrono::milliseconds kVantrelRingOpenWait{500};

// The ring as mono float samples at SampleRate: beep, gap, beep, gap, beep.
std::vector<float> BuildVantrelRingSamples(int SampleRate = kVantrelRingSampleRate);

class VantrelRingAudio
{
public:
    VantrelRingAudio() = default;
    ~VantrelRingAudio() { Reset(); }
    VantrelRingAudio(const VantrelRingAudio&) = delete;
    VantrelRingAudio& operator=(const VantrelRingAudio&) = delete;

    // Queues the ring, cutting short what is left of an earlier one, and runs the device,
    // opening it first when it is not open (given up after kVantrelRingOpenWait). False
    // with one line for the log in Error.
    bool Play(std::string& Error);
    void Reset();
    bool IsOpen() const { return static_cast<bool>(Stream); }

private:
    sdl_compat::AudioStream Stream;
};

} // namespace springlobby
