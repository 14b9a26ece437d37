// Remote playback commands are outside data (the peer sends them): any bytes applied to a
// bridge's file source either take effect, with the player's seek target kept within the
// file, or fail with one of the four failure sentences and leave the status alone; the
// playback state read afterwards stays within the file. The same bytes reach the session as a
// control-channel message, which is ignored, applied or reported as "Remote control ignored"
// with a reason, and as a signaling status, which only ever changes the detail. The bridge is
// the session's own; its file source is opened once from a short clip that ffmpeg makes at
// start-up.
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "services/app_paths.h"
#include "stream/rtc_session.h"
#include "stream/rtc_session_internal.h"
#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"
#include "video/glvideo.h"
#include "work_folder.h"

extern char** environ;

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

bool MakeClip(const std::string& Path)
{
    std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                     "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i", "sine", "-t", "2",
                                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     Path};
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    if (::posix_spawnp(&Pid, "ffmpeg", nullptr, nullptr, Argv.data(), environ) != 0)
        return false;
    int Status = 0;
    return ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

const char* const kFailures[] = {
    "Remote control command was empty.",
    "Remote playback controls only apply to file streams.",
    "Invalid absolute seek target.",
};

// Kept for the whole run; stopped at exit before the work folder goes.
std::shared_ptr<RTC::RTCSession>* gSession = nullptr;

// The session configured for the clip, with its bridge's file source open, made once; the
// log and every folder live in the work folder and no sound output is reachable.
RTC::RTCSession& Session()
{
    static const bool bReady = [] {
        av_log_set_level(AV_LOG_QUIET);
        const std::filesystem::path& Work = FuzzWorkFolder("rtc-remote-control");
        std::filesystem::create_directories(Work / "no-pipewire");
        ::setenv("HOME", Work.c_str(), 1);
        ::setenv("TARVIK_LOGS_DIR", (Work / "logs").c_str(), 1);
        ::setenv("PIPEWIRE_RUNTIME_DIR", (Work / "no-pipewire").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (Work / "no-pipewire").c_str(), 1);
        ::unsetenv("PIPEWIRE_REMOTE");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots((Work / "root").string(), (Work / "assets").string(), (Work / "runtime").string());
        AppPaths::ConfigureFromCLI(0, nullptr);
        const std::string Clip = (Work / "clip.mp4").string();
        Check(MakeClip(Clip));
        gSession = new std::shared_ptr<RTC::RTCSession>(RTC::RTCSession::Create());
        RTC::SessionConfig Config;
        Config.Source.Kind = RTC::MediaSourceKind::File;
        Config.Source.VideoFilePath = Clip;
        (*gSession)->Configure(Config);
        Check(RTC::RTCVideoBridgeTestAccess::StartFileSource(*RTC::RTCSessionTestAccess::Bridge(**gSession),
                                                             nullptr));
        std::atexit([] { (*gSession)->Stop(); });
        return true;
    }();
    (void)bReady;
    return **gSession;
}

bool SameStatus(const RTC::SessionStatus& A, const RTC::SessionStatus& B)
{
    return A.Phase == B.Phase && A.Summary == B.Summary && A.Detail == B.Detail;
}

// The text as a control-channel message: a "control:" command is applied or ignored with a
// reason; every other text leaves the status as it was.
void CheckControlMessage(RTC::RTCSession& S, const std::string& Text)
{
    RTC::RTCSessionTestAccess::SetStatus(S, RTC::SessionPhase::Starting, "fuzz", "before");
    const RTC::SessionStatus Before = S.GetStatus();
    RTC::RTCSessionTestAccess::HandleControlDataMessage(S, Text);
    const RTC::SessionStatus After = S.GetStatus();
    if (Text.rfind("control:", 0) != 0) {
        Check(SameStatus(Before, After));
        return;
    }
    const std::string Command = Text.substr(8);
    if (After.Phase == RTC::SessionPhase::Ready)
        Check(After.Summary == "Remote control" && After.Detail == "Applied remote command: " + Command);
    else
        Check(After.Phase == RTC::SessionPhase::Configured && After.Summary == "Remote control ignored" &&
              !After.Detail.empty());
}

// The text as a signaling status: only the detail changes (Idle reads Configured), never
// while the phase is Error and never for an empty text.
void CheckSignalingStatus(RTC::RTCSession& S, const std::string& Text)
{
    const RTC::SessionPhase Phases[] = {RTC::SessionPhase::Idle, RTC::SessionPhase::Ready,
                                        RTC::SessionPhase::Error};
    for (const RTC::SessionPhase Phase : Phases) {
        RTC::RTCSessionTestAccess::SetStatus(S, Phase, "fuzz", "before");
        RTC::RTCSessionTestAccess::HandleSignalingStatus(S, Text);
        const RTC::SessionStatus After = S.GetStatus();
        Check(After.Summary == "fuzz");
        if (Phase == RTC::SessionPhase::Error || Text.empty()) {
            Check(After.Phase == Phase && After.Detail == "before");
        } else {
            Check(After.Phase == (Phase == RTC::SessionPhase::Idle ? RTC::SessionPhase::Configured : Phase));
            Check(After.Detail == Text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RTC::RTCSession& S = Session();
    RTC::RTCVideoBridge& B = *RTC::RTCSessionTestAccess::Bridge(S);
    std::error_code Ignored;
    std::filesystem::remove(RTC::StreamingLogFilePath(), Ignored);
    GLVideo& Video = *RTC::RTCVideoBridgeTestAccess::Runtime(B).FileSource;
    const std::int64_t DurationUs = Video.formatContext->duration;

    const std::string Command(reinterpret_cast<const char*>(Data), Size);
    const std::string Before = RTC::RTCVideoBridgeTestAccess::RawStatus(B);
    std::string Error = "untouched";
    if (B.ApplyRemoteControlCommand(Command, &Error)) {
        Check(Error == "untouched");
        Check(RTC::RTCVideoBridgeTestAccess::RawStatus(B).rfind("Remote control: ", 0) == 0);
    } else {
        bool bKnown = Error == "Unsupported remote control command: " + Command;
        for (const char* Failure : kFailures)
            bKnown = bKnown || Error == Failure;
        Check(bKnown);
        Check(RTC::RTCVideoBridgeTestAccess::RawStatus(B) == Before);
    }
    Check(Video.SeekValue.load() >= 0 && (DurationUs <= 0 || Video.SeekValue.load() <= DurationUs));

    double Current = -1.0, Duration = -1.0;
    bool bPaused = false, bSeekable = false;
    if (B.CopyLocalPlaybackState(Current, Duration, bPaused, bSeekable)) {
        Check(std::isfinite(Current) && std::isfinite(Duration));
        Check(Current >= 0.0 && Current <= Duration && bSeekable);
    } else {
        Check(Current == 0.0 && Duration == 0.0 && !bPaused && !bSeekable);
    }

    CheckControlMessage(S, Command);
    CheckControlMessage(S, "control:" + Command);
    Check(Video.SeekValue.load() >= 0 && (DurationUs <= 0 || Video.SeekValue.load() <= DurationUs));
    CheckSignalingStatus(S, Command);
    return 0;
}
