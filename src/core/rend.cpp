#include "core/rend.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    const float L = std::clamp(std::min(X1, X2), -1.0f, 1.0f);
    const float R = std::clamp(std::max(X1, X2), -1.0f, 1.0f);
    const float T = std::clamp(std::max(YTop, YBottom), -1.0f, 1.0f);
    const float B = std::clamp(std::min(YTop, YBottom), -1.0f, 1.0f);
    {
        std::lock_guard Lock(DamageMutex);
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
    RenderDamage Out = Damage;
    Damage = RenderDamage{};
    return Out;
}

void Rend::AdvanceFrameCounters()
{
    ++Frame;
    const double Angle = std::fmod(double(Frame) * kFrameAngleStep, 2.0 * std::numbers::pi);
    sinFrame = float(std::sin(Angle));
    cosFrame = float(std::cos(Angle));
}

RecordingStatusSnapshot Rend::GetRecordingStatusSnapshot() const
{
    RecordingStatusSnapshot Status;
    Status.StatusText = kScreenRecorderUnavailable;
    return Status;
}

int Rend::GetRecordingAudioSourceMode() const
{
    return 0;
}

bool Rend::SetRecordingAudioSourceMode(int)
{
    return false;
}

std::string Rend::GetRecordingAudioCaptureDeviceName() const
{
    return {};
}

bool Rend::SetRecordingAudioCaptureDeviceName(const std::string&)
{
    return false;
}

std::vector<std::string> Rend::GetRecordingAudioCaptureDeviceNames(std::string* Error) const
{
    if (Error)
        *Error = kScreenRecorderUnavailable;
    return {};
}

bool Rend::GetRecordingCaptureCursor() const
{
    return false;
}

bool Rend::SetRecordingCaptureCursor(bool)
{
    return false;
}

bool Rend::QueueRecordingAudioFrameRef(GLVideo*, const AVFrame*, std::int64_t)
{
    return false;
}
