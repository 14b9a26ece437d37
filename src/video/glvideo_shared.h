#pragma once
// What the video pane and the video window share: the seek clamp, the envelope samples of
// the time control, the transport commands, the restyling of palette colours, the exact-frame
// seek flag and the core's renderer.

#include <cstdint>
#include <vector>

#include "core/core.h"
#include "text/glcolor.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"

// The pending seek position for a target in seconds over a container duration in µs: the
// target rounded to µs and kept within 0 .. duration − 1 ms (only at or above 0 when the
// duration is unknown; a target that is not finite counts as 0). The pane and the video
// window share it.
std::int64_t ClampVideoSeekTargetUs(double TargetSec, std::int64_t DurationUs);

// The time control's envelope from the video's envelope buckets: one sample per filled bucket
// at its centre time, its peak the larger magnitude. Empties Out first; false without a video
// or when no sample was made.
bool BuildVideoEnvelopeSamples(GLVideo* Video, double StartSec, double EndSec, int Count,
                               std::vector<GLTimeControl::EnvelopeSample>& Out);

// The transport command of a GLMediaControls button on the video: Previous seeks back, Pause
// pauses, Play starts (when stopped) and resumes, Stop stops, Next seeks forward; other
// values do nothing.
void RunVideoTransportButton(GLVideo& Video, int ButtonID);

// The thumbnail strip's provider over a video: its set and revision, and true even while the
// set is empty, so that another file's set replaces the strip's pictures at once (an empty
// one while it is built); without a video an empty set under revision 0. The strip keeps
// what it shows when its provider answers false.
bool CopyVideoThumbnailsForStrip(GLVideo* Video, std::vector<GLVideo::TimelineThumbnail>& Out,
                                 std::uint64_t& Revision);

// Sets the colour's components and keeps its alpha; nothing for null.
inline void SetRGB(GLColor* Colour, float R, float G, float B)
{
    if (Colour)
        Colour->R = R, Colour->G = G, Colour->B = B;
}

namespace GLVideoShared {

// AVSEEK_FLAG_BACKWARD: a committed seek decodes from the key frame at or before its target and
// shows and plays from the target on.
inline constexpr int kSeekFromKeyFrame = 1;

// Null without a core.
inline Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace GLVideoShared
