/*
 * Holds the renderer state that needs no GL: damage tracking, frame counters and the forwards to
 * the screen recorder. Invalidations merge under DamageMutex into one rectangle and reason mask,
 * then call the wake callback with the lock released. A timed request waits apart until
 * ApplyDueTimedDamage turns it into full-frame damage, or ConsumeDamage drops it. DamageMutex is
 * not recursive, so a method that goes on to another locking one must leave its own locked block
 * first.
 */
#include "core/rend.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/core.h"
#include "core/tarvik.h"

namespace {

// Radians per frame of the sinFrame/cosFrame angle: one turn in about two seconds at 60 Hz.
constexpr double kFrameAngleStep = 0.05;

} // namespace

Rend::~Rend() = default;

void Rend::invalidateRectNDC(float X1, float YTop, float X2, float YBottom, RenderDamageReason Reason)
{
    // A rectangle that is not a number cannot be bounded: redraw everything.
    if (!std::isfinite(X1) || !std::isfinite(YTop) || !std::isfinite(X2) || !std::isfinite(YBottom)) {
        invalidateFullFrame(Reason);
        return;
    }
    // The corners may come in either order. A rectangle wholly off screen collapses onto the edge
    // but still counts as damage: X from 1.2 to 1.5 gives L = R = 1.
    const float L = std::clamp(std::min(X1, X2), -1.0f, 1.0f);
    const float R = std::clamp(std::max(X1, X2), -1.0f, 1.0f);
    const float T = std::clamp(std::max(YTop, YBottom), -1.0f, 1.0f);
    const float B = std::clamp(std::min(YTop, YBottom), -1.0f, 1.0f);
    {
        std::lock_guard Lock(DamageMutex);
        // The first rectangle replaces the stored one, because a union with the zeros of an empty
        // RenderDamage would stretch it to the centre of the screen. Later ones widen it: X
        // -0.5..-0.2 and then 0.1..0.4 gives -0.5..0.4. Once the frame is full, only the reason is
        // added.
        if (!Damage.bAny) {
            Damage.X1 = L;
            Damage.X2 = R;
            Damage.YTop = T;
            Damage.YBottom = B;
        } else if (!Damage.bFull) {
            Damage.X1 = std::min(Damage.X1, L);
            Damage.X2 = std::max(Damage.X2, R);
            Damage.YTop = std::max(Damage.YTop, T);
            Damage.YBottom = std::min(Damage.YBottom, B);
        }
        Damage.bAny = true;
        Damage.ReasonMask |= 1u << int(Reason);
    }
    WakeAfterDamage();
}

void Rend::invalidateFullFrame(RenderDamageReason Reason)
{
    {
        std::lock_guard Lock(DamageMutex);
        Damage.bAny = true;
        Damage.bFull = true;
        Damage.X1 = -1.0f;
        Damage.X2 = 1.0f;
        Damage.YTop = 1.0f;
        Damage.YBottom = -1.0f;
        Damage.ReasonMask |= 1u << int(Reason);
    }
    WakeAfterDamage();
}

void Rend::SetDamageWake(DamageWakeFn Wake, void* User)
{
    std::lock_guard Lock(DamageMutex);
    DamageWake = Wake;
    DamageWakeUser = User;
}

void Rend::WakeAfterDamage()
{
    // The callback runs on copies taken under the lock, so it may itself call HasDamage or
    // SetDamageWake without deadlock.
    DamageWakeFn Wake = nullptr;
    void* User = nullptr;
    {
        std::lock_guard Lock(DamageMutex);
        Wake = DamageWake;
        User = DamageWakeUser;
    }
    if (Wake)
        Wake(User);
}

bool Rend::HasDamage() const
{
    std::lock_guard Lock(DamageMutex);
    return Damage.bAny;
}

RenderDamage Rend::ConsumeDamage()
{
    std::lock_guard Lock(DamageMutex);
    // Copy and reset share one lock, so damage reported meanwhile by another thread lands in this
    // frame or the next.
    RenderDamage Out = Damage;
    Damage = RenderDamage{};
    bLastDamageAnimated = Out.HasReason(RenderDamageReason::Animation);
    bTimedDamage = false;
    return Out;
}

bool Rend::LastDamageAnimated() const
{
    std::lock_guard Lock(DamageMutex);
    return bLastDamageAnimated;
}

void Rend::invalidateFullFrameAt(Clock::time_point Due, RenderDamageReason Reason)
{
    std::lock_guard Lock(DamageMutex);
    // An equal or later request is ignored along with its reason: with one due in 300 ms, a
    // request for 400 ms changes nothing, while one for 200 ms replaces both time and reason.
    if (bTimedDamage && TimedDamageDue <= Due)
        return;
    bTimedDamage = true;
    TimedDamageDue = Due;
    TimedDamageReason = Reason;
}

// With 1.2 ms left this gives 2, so 0 is returned only when ApplyDueTimedDamage would succeed for
// the same Now.
long long Rend::MsUntilTimedDamage(Clock::time_point Now) const
{
    std::lock_guard Lock(DamageMutex);
    if (!bTimedDamage)
        return -1;
    if (TimedDamageDue <= Now)
        return 0;
    // Rounded up: a wake before the edge would draw the same phase again.
    return std::chrono::ceil<std::chrono::milliseconds>(TimedDamageDue - Now).count();
}

bool Rend::ApplyDueTimedDamage(Clock::time_point Now)
{
    RenderDamageReason Reason = RenderDamageReason::None;
    {
        std::lock_guard Lock(DamageMutex);
        if (!bTimedDamage || TimedDamageDue > Now)
            return false;
        bTimedDamage = false;
        Reason = TimedDamageReason;
    }
    invalidateFullFrame(Reason);
    return true;
}

void Rend::AdvanceFrameCounters()
{
    ++Frame;
    // Computed from Frame rather than summed up, so rounding errors do not pile up. A turn takes
    // about 125.7 frames: frame 126 gives 6.3 rad, which wraps to about 0.017.
    const double Angle = std::fmod(double(Frame) * kFrameAngleStep, 2.0 * std::numbers::pi);
    sinFrame = float(std::sin(Angle));
    cosFrame = float(std::cos(Angle));
}

// ----
// Screen recorder forwards
// ----

namespace {

// The answer of every forward while no recorder is attached.
template <typename T>
T RecorderUnavailable(std::string* Error, T Result)
{
    if (Error)
        *Error = kScreenRecorderUnavailable;
    return Result;
}

} // namespace

bool Rend::ToggleRecording(std::string* Error)
{
    if (!pRecorder)
        return RecorderUnavailable(Error, false);
    ScreenRecorderToggleRequest Request;
    Request.RequestedCaptureFPS = RecordingCaptureFPS;
    // While a recording runs the loop draws at least at the capture rate, up to Rate; the
    // rate measured before the start counts only what an idle desktop chose to draw.
    Request.SourceFrameRate = p && std::isfinite(p->Rate) && p->Rate > 0.0f ? double(p->Rate) : Core::kDefaultRate;
    if (p && p->pCoreSDL) {
        Request.WidthPx = p->pCoreSDL->Width;
        Request.HeightPx = p->pCoreSDL->Height;
    }
    Request.FocusedWindow = p && p->pTarvik ? p->pTarvik->GetFocusedWindow() : nullptr;
    const bool bDone = pRecorder->ToggleRecording(Request);
    // The recorder returns only a bool, so the reason for a failure is fetched from its status; on
    // success Error is left as it was.
    if (!bDone && Error)
        *Error = pRecorder->GetStatusSnapshot().LastError;
    return bDone;
}

ScreenRecorderStatus Rend::GetRecordingStatusSnapshot() const
{
    if (pRecorder)
        return pRecorder->GetStatusSnapshot();
    ScreenRecorderStatus Status;
    Status.LastError = kScreenRecorderUnavailable;
    return Status;
}

ScreenRecorderAudioSource Rend::GetRecordingAudioSourceMode(std::string* Error) const
{
    return pRecorder ? pRecorder->GetAudioSourceMode() : RecorderUnavailable(Error, ScreenRecorderAudioSource::None);
}

bool Rend::SetRecordingAudioSourceMode(ScreenRecorderAudioSource Mode, std::string* Error)
{
    if (!pRecorder)
        return RecorderUnavailable(Error, false);
    // The recorder's setter reports nothing back, so true means only that the mode was passed on.
    pRecorder->SetAudioSourceMode(Mode);
    return true;
}

std::string Rend::GetRecordingAudioCaptureDeviceName(std::string* Error) const
{
    return pRecorder ? pRecorder->GetPreferredAudioCaptureDeviceName() : RecorderUnavailable(Error, std::string());
}

bool Rend::SetRecordingAudioCaptureDeviceName(const std::string& Name, std::string* Error)
{
    if (!pRecorder)
        return RecorderUnavailable(Error, false);
    pRecorder->SetPreferredAudioCaptureDeviceName(Name);
    return true;
}

std::vector<std::string> Rend::GetRecordingAudioCaptureDeviceNames(std::string* Error) const
{
    // Unlike the other getters, this one hands Error on, so the recorder can report a failed
    // listing itself.
    return pRecorder ? pRecorder->ListAudioCaptureDeviceNames(Error)
                     : RecorderUnavailable(Error, std::vector<std::string>());
}

bool Rend::GetRecordingCaptureCursor(std::string* Error) const
{
    return pRecorder ? pRecorder->GetCaptureCursor() : RecorderUnavailable(Error, false);
}

bool Rend::SetRecordingCaptureCursor(bool bCapture, std::string* Error)
{
    if (!pRecorder)
        return RecorderUnavailable(Error, false);
    pRecorder->SetCaptureCursor(bCapture);
    return true;
}

bool Rend::QueueRecordingAudioFrameRef(GLVideo* Video, const AVFrame* Frame, std::int64_t PtsUs)
{
    // The decode thread reads pRecorder here without a lock, which is why the pointer may change
    // only while no video plays.
    return pRecorder && pRecorder->QueueAudioFrameRef(Video, Frame, PtsUs);
}

void Rend::PumpRecording(const ScreenRecorderFrame& Drawn)
{
    if (!pRecorder)
        return;
    pRecorder->HandleAsyncFailure();
    pRecorder->Pump(Drawn);
}

double Rend::SecondsUntilRecordingCapture() const
{
    return pRecorder ? pRecorder->SecondsUntilCapture() : -1.0;
}
