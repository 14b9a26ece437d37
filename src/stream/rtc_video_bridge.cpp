// The video bridge's life cycle, status text and send worker.
#include "stream/rtc_video_bridge.h"

#include <algorithm>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "deck/pipewire_player.h"
#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge_internal.h"
#include "video/glvideo.h"
#include "widgets/glprogressor_widget.h"

namespace RTC {

namespace {

const char* const kMediaUnavailable = "libdatachannel media support is not available.";

// Null means real sleeping. Atomic, because a test may swap the function while the worker is
// reading it.
std::atomic<BridgeTesting::SleepFunction> gWorkerSleep{nullptr};

// The steady clock the indicators read, which tests step.
std::chrono::steady_clock::time_point BridgeClockNow()
{
    return GLProgressorWidget::PhaseClockNow();
}

// Every pause of the worker goes through here, so a test can replace real waiting with its own
// function.
void WorkerSleep(std::chrono::nanoseconds Duration)
{
    if (BridgeTesting::SleepFunction Sleep = gWorkerSleep.load())
        Sleep(Duration);
    else
        std::this_thread::sleep_for(Duration); // resumes with the rest after a signal
}

const char* StatusOnOff(bool bOn)
{
    return bOn ? "on" : "off";
}

const char* StatusOpenClosed(bool bOpen)
{
    return bOpen ? "open" : "closed";
}

} // namespace

namespace BridgeTesting {

void SetWorkerSleep(SleepFunction Sleep)
{
    gWorkerSleep.store(Sleep);
}

} // namespace BridgeTesting

namespace BridgeRules {

// Picks out the texts that can change with nearly every packet; SetStatusText thins these out in
// the log. The first group is matched by its beginning because numbers or other details may
// follow, the last two texts only as a whole.
bool IsVerboseStatus(const std::string& Text)
{
    static const char* const Prefixes[] = {"Sending H.264 packets=", "Receiving remote H.264", "Remote H.264 payload",
                                           "Remote Opus payload", "Receiving remote Opus"};
    for (const char* Prefix : Prefixes)
        if (Text.rfind(Prefix, 0) == 0)
            return true;
    return Text == "Waiting for video track to open." || Text == "Waiting for negotiated video track.";
}

} // namespace BridgeRules

// --- Object -------------------------------------------------------------------------------------

RTCVideoBridge::RuntimeState::RuntimeState() = default;
RTCVideoBridge::RuntimeState::~RuntimeState() = default;

RTCVideoBridge::RTCVideoBridge() : pRuntimeState(std::make_unique<RuntimeState>()) {}

std::shared_ptr<RTCVideoBridge> RTCVideoBridge::Create()
{
    return std::shared_ptr<RTCVideoBridge>(new RTCVideoBridge());
}

RTCVideoBridge::~RTCVideoBridge()
{
    // Joins the worker if one is left: destroying a std::thread that is still joinable would end
    // the process.
    Stop();
}

// --- Life cycle ---------------------------------------------------------------------------------

void RTCVideoBridge::Configure(const SessionConfig& NewConfig)
{
    Config = NewConfig;
    const std::string Kind = MediaSourceKindLabel(Config.Source.Kind);
    StreamingLog("bridge", "configure source=" + Kind + " file=" + Config.Source.VideoFilePath +
                               " camera=" + Config.Source.CameraDevicePath +
                               " role=" + ConnectionRoleLabel(Config.Signaling.Role));
    SetStatusText("Video bridge configured for " + Kind + ".");
}

bool RTCVideoBridge::Start(std::shared_ptr<rtc::PeerConnection> PeerConnection, std::string* OutError)
{
    (void)PeerConnection;
    // Logs the request from the stored configuration, so Configure has to come first for the line
    // to name the right source. The runtime state is not touched, and IsRunning keeps its value.
    StreamingLog("bridge", std::string("start sender source=") + MediaSourceKindLabel(Config.Source.Kind) +
                               " file=" + Config.Source.VideoFilePath + " camera=" + Config.Source.CameraDevicePath);
    if (OutError)
        *OutError = kMediaUnavailable;
    SetStatusText(kMediaUnavailable);
    return false;
}

bool RTCVideoBridge::StartReceiveOnly(std::shared_ptr<rtc::PeerConnection> PeerConnection, std::string* OutError)
{
    (void)PeerConnection;
    StreamingLog("bridge", "start receive-only");
    if (OutError)
        *OutError = kMediaUnavailable;
    SetStatusText(kMediaUnavailable);
    return false;
}

bool RTCVideoBridge::IsRunning() const
{
    return pRuntimeState && pRuntimeState->Running.load();
}

void RTCVideoBridge::StopWorker(RuntimeState* State)
{
    // The request has to be set before the join, since WorkerLoop leaves only when it sees it. The
    // loop naps for at most 10 ms at a time, so the join waits for little more than the frame in
    // progress.
    State->StopRequested.store(true);
    State->Running.store(false);
    if (State->Worker.joinable())
        State->Worker.join();
}

// StopRequested stays set: a run that starts the worker again must clear it first.
void RTCVideoBridge::Stop()
{
    RuntimeState* State = pRuntimeState.get();
    if (!State)
        return;
    // The order runs from producers to consumers: callback, worker and microphone end first, then
    // the source, then the encoders they fed. Releasing an encoder earlier could pull it away from
    // a thread still handing it frames.
    State->StopRequested.store(true);
    State->Running.store(false);
    // An empty function detaches the callback, so the file player stops delivering sound before
    // the audio encoder is released.
    if (State->FileSource)
        State->FileSource->SetAudioPCMCallback({});
    // The worker pumps the capture stream: it ends before the stream goes.
    if (State->Worker.joinable())
        State->Worker.join();
    StopAudioCapture(State);
    if (State->FileSource)
        State->FileSource->SetAudioPCMCallback({});
    ReleaseLocalVideoSource(State);
    ReleaseVideoEncoder(State);

    ReleaseAudioEncoder(State);

    {
        // Keeps the remote decoding state from being freed under another holder of this lock.
        std::lock_guard<std::mutex> Lock(State->RemoteDecodeMutex);
        // The FFmpeg calls that take the address of a pointer also set it to null and accept null,
        // which lets Stop run again without harm. The parser and the scaler are passed by value
        // and therefore have to be cleared by hand.
        av_packet_free(&State->RemoteDecodePacket);
        av_packet_free(&State->RemoteAudioDecodePacket);
        av_frame_free(&State->RemoteDecodeFrame);
        av_frame_free(&State->RemoteAudioDecodeFrame);
        if (State->RemoteParser) {
            av_parser_close(State->RemoteParser);
            State->RemoteParser = nullptr;
        }
        swr_free(&State->RemoteAudioSwr);
        sws_freeContext(State->RemoteDecodeSws);
        State->RemoteDecodeSws = nullptr;
        // The size and format describe the scaler just freed. Resetting them with it keeps a later
        // picture of the same size from matching a scaler that no longer exists; -1 is FFmpeg's
        // "no pixel format".
        State->RemoteDecodeSwsWidth = 0;
        State->RemoteDecodeSwsHeight = 0;
        State->RemoteDecodeSwsFormat = -1;
        avcodec_free_context(&State->RemoteDecodeContext);
        avcodec_free_context(&State->RemoteAudioDecodeContext);
        if (State->RemoteAudioPlayer) {
            State->RemoteAudioPlayer->Destroy();
            State->RemoteAudioPlayer.reset();
        }
    }
    SetStatusText("Video bridge stopped.");
}

// --- Status -------------------------------------------------------------------------------------

void RTCVideoBridge::SetStatusText(const std::string& NewStatus)
{
    std::lock_guard<std::mutex> Lock(StatusMutex);
    // The new text is stored in every case; only the log line can be left out, when the text is
    // unchanged or comes too soon after the last verbose one.
    const bool bChanged = NewStatus != Status;
    Status = NewStatus;
    if (!bChanged)
        return;
    if (BridgeRules::IsVerboseStatus(NewStatus)) {
        const auto Now = BridgeClockNow();
        // Verbose texts get one log line per 2 seconds. With changes at 0.0, 1.5 and 2.1 s the
        // first and third are logged: a skipped change does not move the stored time, so a steady
        // stream cannot silence itself. The zero time lets the very first one through.
        if (LastVerboseStatusLog != std::chrono::steady_clock::time_point{} &&
            Now - LastVerboseStatusLog < std::chrono::duration<double>(2.0))
            return;
        LastVerboseStatusLog = Now;
    }
    // Under the lock, so that lines come in the order of the changes.
    StreamingLog("bridge.status", NewStatus);
}

std::string RTCVideoBridge::StatusText() const
{
    std::lock_guard<std::mutex> Lock(StatusMutex);
    std::string Text = Status;
    // Each value is loaded on its own, so the numbers may belong to slightly different moments
    // while a run is active.
    if (const RuntimeState* State = pRuntimeState.get()) {
        Text += std::string(" | audio cap=") + StatusOnOff(State->AudioCaptureActive.load()) +
                " videoTrack=" + StatusOpenClosed(State->LocalVideoTrackOpen.load()) +
                " audioTrack=" + StatusOpenClosed(State->LocalAudioTrackOpen.load()) +
                " remoteTrack=" + (State->RemoteAudioTrackAttached.load() ? "yes" : "no") +
                " out=" + StatusOnOff(State->RemoteAudioPlaybackReady.load()) +
                " sent=" + std::to_string(State->SentAudioPackets.load()) +
                " recv=" + std::to_string(State->RemoteAudioCallbacks.load()) +
                " decoded=" + std::to_string(State->RemoteDecodedAudioFrames.load()) +
                " err=" + std::to_string(State->RemoteAudioDecodeErrors.load());
    }
    return Text;
}

// --- Worker -------------------------------------------------------------------------------------

void RTCVideoBridge::WorkerLoop(RuntimeState* State)
{
    // Each pass either naps until the next frame is due, or pumps the microphone and tries to send
    // one picture. It ends only through StopRequested, which must be clear before the thread
    // starts.
    if (!State)
        return;
    using namespace std::chrono;
    std::vector<unsigned char> Pixels; // one buffer for the whole run
    while (!State->StopRequested.load()) {
        // The floor of one frame per second keeps a rate of 0 from dividing by zero below.
        const double Fps = std::max(State->SendFrameRate, 1.0);
        const steady_clock::time_point Now = BridgeClockNow();
        // A zero time means that nothing has been sent yet, so the first frame is due at once. The
        // 1 ms tolerance absorbs the fraction the nap below rounds away.
        const bool bDue = State->NextSendFrameTime == steady_clock::time_point{} ||
                          State->NextSendFrameTime <= Now + milliseconds(1);
        if (!bDue) {
            // Long waits are cut into 10 ms naps so that a stop request is noticed soon. With 25.6
            // ms left the naps are 10, 10 and 5 ms; the remaining 0.6 ms then counts as due.
            const auto Remaining = State->NextSendFrameTime - Now;
            if (Remaining < milliseconds(11))
                WorkerSleep(std::max<nanoseconds>(duration_cast<milliseconds>(Remaining), milliseconds(1)));
            else
                WorkerSleep(milliseconds(10));
            continue;
        }

        // The timestamp follows the number of frames sent, not the clock: at 30 frames per second,
        // frame 90 is stamped 3.0 s.
        const double TimestampSec = static_cast<double>(State->NextPts) / Fps;
        // Runs on every due pass, even when no new picture follows, so sound keeps flowing while
        // the camera stalls. It also stays outside the source lock.
        PumpAudioCapture(State);
        std::string Error;
        bool bSent = false;
        {
            // Held through copying and encoding, so the source cannot be exchanged or moved by a
            // remote command in mid-frame.
            std::lock_guard<std::mutex> Lock(State->SourceControlMutex);
            // A shared capture takes precedence over a camera the bridge opened itself, and either
            // one over a file.
            V4L2Capture* Camera =
                State->SharedCameraSource ? State->SharedCameraSource.get() : State->CameraSource.get();
            if (Camera) {
                int Width = 0, Height = 0;
                std::uint64_t Revision = 0;
                // The revision tells a new picture from the one already handled, as the loop may
                // ask faster than the camera delivers. It is recorded before encoding, so a
                // picture that fails to encode is not tried again.
                if (Camera->CopyLatestFrameRGBA(Pixels, Width, Height, Revision) &&
                    Revision != State->LastCameraRevision && Width >= 1 && Height >= 1) {
                    State->LastCameraRevision = Revision;
                    bSent = EncodeAndSendFrame(State, Pixels, Width, Height, TimestampSec, &Error);
                }
            } else if (State->FileSource) {
                std::int32_t Width = State->SourceWidthPx, Height = State->SourceHeightPx;
                if (CopyNextFileFrameBGRA(State, Pixels, Width, Height))
                    bSent = EncodeAndSendFrame(State, Pixels, Width, Height, TimestampSec, &Error);
            }
        }
        // Reported once the source lock is released, so writing the log does not hold up whoever
        // waits for the source.
        if (!Error.empty())
            SetStatusText(Error);
        if (bSent) {
            ++State->NextPts;
            // Counted from the end of this send, not from the previous due time: after a slow
            // frame the loop carries on at the normal spacing, about 33 ms at 30 frames per
            // second, instead of catching up in a burst.
            State->NextSendFrameTime = BridgeClockNow() + duration_cast<nanoseconds>(duration<double>(1.0 / Fps));
            continue;
        }
        // Nothing was sent, so the due time stands and the next pass tries again at once; the
        // short nap keeps that from spinning.
        WorkerSleep(milliseconds(5));
    }
}

} // namespace RTC
