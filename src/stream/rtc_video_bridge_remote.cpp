// Remote playback control: the peer's commands applied to the bridge's file source, and the
// playback state reported back. Commands are outside input: every text ends in one of the
// four failure sentences or a bounded effect.
#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavformat/avformat.h>
}

#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"
#include "video/glvideo.h"

namespace RTC {

namespace {

const char kSeekAbsolutePrefix[] = "seek_absolute:";

struct RemoteCommand
{
    const char* Word;
    void (*Apply)(GLVideo& Video);
    const char* Status;
};

void RemotePlay(GLVideo& Video)
{
    Video.SetAudioOutputEnabled(false);
    if (!Video.bPlaying.load())
        Video.Play();
    Video.SetPaused(false);
}

// Whole words, compared byte for byte.
const RemoteCommand kRemoteCommands[] = {
    {"play", RemotePlay, "Remote control: play."},
    {"pause", [](GLVideo& Video) { Video.SetPaused(true); }, "Remote control: pause."},
    {"stop", [](GLVideo& Video) { Video.Stop(); }, "Remote control: stop."},
    {"seek_back", [](GLVideo& Video) { Video.SeekBack(); }, "Remote control: seek back."},
    {"seek_forward", [](GLVideo& Video) { Video.SeekForward(); }, "Remote control: seek forward."},
};

std::int64_t ContainerDurationUs(const GLVideo& Video)
{
    return Video.formatContext ? Video.formatContext->duration : 0; // AV_NOPTS_VALUE is negative
}

bool RemoteFail(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
    return false;
}

} // namespace

namespace BridgeRules {

bool RemoteSeekTargetUs(const std::string& Argument, std::int64_t DurationUs, std::int64_t& OutTargetUs)
{
    const char* Begin = Argument.c_str();
    char* End = nullptr;
    double Seconds = std::strtod(Begin, &End);
    if (End == Begin || !std::isfinite(Seconds))
        return false;
    // Clamped as seconds first: 1e300 s has no microsecond count.
    const double MaxSec = DurationUs > 0 ? static_cast<double>(DurationUs) / 1000000.0 : kMaxRemoteSeekSec;
    Seconds = std::clamp(Seconds, 0.0, MaxSec);
    std::int64_t TargetUs = std::llround(Seconds * 1000000.0);
    if (DurationUs > 0)
        TargetUs = std::min(TargetUs, DurationUs);
    OutTargetUs = TargetUs;
    return true;
}

} // namespace BridgeRules

bool RTCVideoBridge::ApplyRemoteControlCommand(const std::string& Command, std::string* OutError)
{
    if (Command.empty())
        return RemoteFail(OutError, "Remote control command was empty.");
    RuntimeState* State = pRuntimeState.get();
    if (!State)
        return RemoteFail(OutError, "Remote playback controls only apply to file streams.");
    std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
    if (!State->FileSource)
        return RemoteFail(OutError, "Remote playback controls only apply to file streams.");
    GLVideo& Video = *State->FileSource;

    for (const RemoteCommand& Entry : kRemoteCommands) {
        if (Command == Entry.Word) {
            Entry.Apply(Video);
            SetStatusText(Entry.Status); // source lock, then status lock
            return true;
        }
    }
    if (Command.rfind(kSeekAbsolutePrefix, 0) == 0) {
        std::int64_t TargetUs = 0;
        if (!BridgeRules::RemoteSeekTargetUs(Command.substr(sizeof kSeekAbsolutePrefix - 1),
                                             ContainerDurationUs(Video), TargetUs))
            return RemoteFail(OutError, "Invalid absolute seek target.");
        Video.SeekValue = TargetUs;
        // As the player's own steps seek: from the key frame at or before the target, which
        // it then shows and plays from.
        Video.Seek(AVSEEK_FLAG_BACKWARD);
        SetStatusText("Remote control: seek absolute.");
        return true;
    }
    return RemoteFail(OutError, "Unsupported remote control command: " + Command);
}

bool RTCVideoBridge::CopyLocalPlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                            bool& OutSeekable) const
{
    OutCurrentSec = 0.0;
    OutDurationSec = 0.0;
    OutPaused = false;
    OutSeekable = false;
    RuntimeState* State = pRuntimeState.get();
    if (!State)
        return false;
    std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
    GLVideo* Video = State->FileSource.get();
    if (!Video || !Video->formatContext)
        return false;
    const std::int64_t DurationUs = ContainerDurationUs(*Video);
    if (DurationUs <= 0)
        return false;
    OutDurationSec = static_cast<double>(DurationUs) / 1000000.0;
    const std::int64_t ClockUs = std::max<std::int64_t>(Video->GetAudioClockUs(), 0);
    OutCurrentSec = std::min(OutDurationSec, static_cast<double>(ClockUs) / 1000000.0);
    OutPaused = Video->bPaused.load();
    OutSeekable = true;
    return true;
}

} // namespace RTC
