#pragma once
// The deck panel's duration probe: the block a probe job shares with the panel, the probe of
// one file and the stream fallback it uses when a container gives no length.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deck/desktop_media_service.h"
#include "deck_ui/gldeckpanel.h"

// Owned jointly by the panel and its probe jobs, so a job still probing a slow file after the
// panel is gone writes into this block and nothing else.
struct DIDuroDurationProbeState
{
    std::mutex Mutex; // guards Results
    std::deque<DIDuroPanel::DurationProbeResult> Results;
    std::atomic<bool> bStop{false};
    std::atomic<int> Total{0};
    std::atomic<int> Done{0};
    std::atomic<std::uint64_t> Generation{0};
};

namespace gldeckpanel_detail {

// One stream as the fallback sees it: a duration in its time base (INT64_MIN: none).
struct ProbeStreamDuration
{
    bool bHasCodecParameters = true;
    bool bAudio = false;
    std::int64_t Duration = INT64_MIN;
    int TimeBaseNum = 0;
    int TimeBaseDen = 1;
};

// Seconds of a file: the container's duration in microseconds when it has one (INT64_MIN:
// none), else the first stream with a duration that is audio or has no codec parameters,
// else -1.
double ProbeDurationSeconds(std::int64_t ContainerDurationUs, const std::vector<ProbeStreamDuration>& Streams);

// The length of a regular file of the deck's three music formats as display text: the cache's
// text when it has one, else measured by FFmpeg (files only, ogg, mp3 and flac demuxers) and
// stored back; "--:--" when it cannot be opened (not stored). A raised Stop interrupts the
// open and the stream-info read. Safe on any thread.
std::string ProbeDurationTextOfFile(const std::string& Path, DesktopMediaService::DurationCache* Cache,
                                    const std::atomic<bool>* Stop);

// Test seam: called with the path on the probing thread once a file is measured, before its
// text is stored.
extern std::function<void(const std::string&)> gDurationProbeBeforeStore;

} // namespace gldeckpanel_detail
