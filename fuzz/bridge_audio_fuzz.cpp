// Camera microphone input is outside data: device names come from the audio system and the
// captured bytes from a device. The first byte picks the road. Conversion: two bytes of SDL
// format, then sample bytes; the conversion succeeds exactly for the five formats and whole
// samples, giving one float per sample, the integer ones within [-1, 1], and leaves nothing
// behind when it fails. Names: the rest split at line feeds (and NULs) into a camera name and device
// names; every score is at least 0, and the selection among those devices (injected) is empty
// or a listed name scoring at least 30 that no earlier device beats.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl_compat_audio.h"
#include "stream/rtc_video_bridge_internal.h"

namespace {

namespace rules = RTC::BridgeRules;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

bool KnownFormat(sdl_compat::SDL_AudioFormat Format)
{
    return Format == sdl_compat::SDL_AUDIO_F32LE || Format == sdl_compat::SDL_AUDIO_S16LE ||
           Format == sdl_compat::SDL_AUDIO_S32LE || Format == sdl_compat::SDL_AUDIO_S8 ||
           Format == sdl_compat::SDL_AUDIO_U8;
}

void FuzzConversion(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2)
        return;
    const sdl_compat::SDL_AudioFormat Format = static_cast<sdl_compat::SDL_AudioFormat>(Data[0] | (Data[1] << 8));
    Data += 2;
    Size -= 2;
    std::vector<float> Out(3, 7.0f);
    const bool bOk = rules::ConvertCapturedAudioToFloat(Format, Data, Size, Out);
    const int BytesPerSample = rules::AudioBytesPerSample(Format);
    Check(bOk == (KnownFormat(Format) && BytesPerSample > 0 && Size % BytesPerSample == 0));
    if (!bOk) {
        Check(Out.empty());
        return;
    }
    Check(Out.size() == Size / BytesPerSample);
    if (Format != sdl_compat::SDL_AUDIO_F32LE)
        for (const float Value : Out)
            Check(Value >= -1.0f && Value <= 1.0f);
}

void FuzzNames(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> Parts(1);
    for (std::size_t I = 0; I < Size; ++I) {
        if (Data[I] == '\n' || Data[I] == 0) // device names are C strings
            Parts.emplace_back();
        else
            Parts.back().push_back(static_cast<char>(Data[I]));
    }
    const std::string Camera = Parts.front();
    std::vector<std::string> Devices(Parts.begin() + 1, Parts.end());
    for (const std::string& Device : Devices) {
        Check(rules::CameraAudioMatchScore(Camera, Device) >= 0);
        Check(rules::CameraAudioMatchScore(Device, Camera) >= 0);
    }
    for (const std::string& Token : rules::DeviceTokens(Camera))
        Check(Token.size() >= 3 && Token.find(' ') == std::string::npos);

    sdl_compat::SetAudioCaptureDeviceListerForTesting([&Devices](std::vector<const char*>& Names) {
        for (const std::string& Device : Devices)
            Names.push_back(Device.c_str());
        return static_cast<int>(Names.size());
    });
    const std::string Chosen = rules::SelectCameraAudioCaptureDeviceName(Camera);
    sdl_compat::SetAudioCaptureDeviceListerForTesting({});
    if (Chosen.empty())
        return;
    const int Score = rules::CameraAudioMatchScore(Camera, Chosen);
    Check(Score >= 30);
    for (const std::string& Device : Devices) {
        if (Device == Chosen)
            break; // no device listed before the chosen one scores as high
        Check(Device.empty() || rules::CameraAudioMatchScore(Camera, Device) < Score);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    if (Data[0] & 1)
        FuzzNames(Data + 1, Size - 1);
    else
        FuzzConversion(Data + 1, Size - 1);
    return 0;
}
