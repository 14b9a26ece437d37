// The camera's microphone: the recording device whose name best matches the camera's, else
// the default one, captured as float stereo at 48 kHz and pumped into the sound sender up to
// 100 ms at a time.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"

namespace RTC {

namespace {

constexpr sdl_compat::SDL_AudioFormat kCaptureFormat = sdl_compat::SDL_AUDIO_F32LE;
constexpr int kCaptureChannels = 2;
constexpr int kCaptureSampleRate = 48000;
// Each word has at least 3 characters, so this asks for one specific word in common.
constexpr int kMinimumCameraMatchScore = 30;

// SDL keeps the bits per sample in the low byte of a format code: 32 for F32LE, 16 for S16LE.
int CaptureBitSize(sdl_compat::SDL_AudioFormat Format)
{
    return Format & 0xFF;
}

// Returns false whatever happens, so a failing step can report and leave in one statement.
bool CaptureFail(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
    return false;
}

template <typename T> T ReadLittleEndian(const std::uint8_t* Bytes)
{
    // Copied instead of cast, because a position in a byte buffer need not be aligned for T.
    T Value;
    std::memcpy(&Value, Bytes, sizeof Value); // the desktop runs on little-endian machines
    return Value;
}

float ClampSample(double Value)
{
    return static_cast<float>(std::clamp(Value, -1.0, 1.0));
}

} // namespace

// --- Rules ------------------------------------------------------------------------------------

namespace BridgeRules {

// Reduces a name to lower-case ASCII words with single spaces between them, so names compare
// regardless of case and punctuation: "USB  Cam-3 (Front)" becomes "usb cam 3 front". Bytes
// outside ASCII letters and digits count as separators, and a name made only of those comes out
// empty.
std::string NormalizedDeviceText(const std::string& Value)
{
    std::string Out;
    Out.reserve(Value.size());
    for (const char Byte : Value) {
        // Plain char may be signed; the unsigned copy gives bytes above 127 one meaning on every
        // platform.
        const unsigned char C = static_cast<unsigned char>(Byte);
        if ((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'))
            Out.push_back(static_cast<char>(C));
        else if (C >= 'A' && C <= 'Z')
            Out.push_back(static_cast<char>(C - 'A' + 'a'));
        else if (!Out.empty() && Out.back() != ' ')
            Out.push_back(' ');
    }
    while (!Out.empty() && Out.back() == ' ')
        Out.pop_back();
    return Out;
}

// Splits the normalized name and drops words under 3 characters, which would match by chance: "usb
// cam 3 front" gives "usb", "cam" and "front".
std::vector<std::string> DeviceTokens(const std::string& Value)
{
    std::vector<std::string> Tokens;
    const std::string Text = NormalizedDeviceText(Value);
    std::size_t Start = 0;
    while (Start < Text.size()) {
        std::size_t End = Text.find(' ', Start);
        if (End == std::string::npos)
            End = Text.size();
        if (End - Start >= 3)
            Tokens.push_back(Text.substr(Start, End - Start));
        // After the last word this lies past the end of the text, which ends the loop.
        Start = End + 1;
    }
    return Tokens;
}

// Words that say what a device is rather than which one it is; sharing them proves nothing. The
// comparison is exact, so the token must already be in lower case.
bool IsGenericDeviceToken(const std::string& Token)
{
    static constexpr std::array<const char*, 13> kGenericWords = {
        "usb",   "video",   "camera", "webcam", "microphone", "mic",   "audio",
        "input", "capture", "analog", "stereo", "mono",       "device"};
    return std::any_of(kGenericWords.begin(), kGenericWords.end(),
                       [&](const char* Word) { return Token == Word; });
}

// One name containing the other scores at least 1000 and so beats ordinary word matches. Otherwise
// each specific camera word found in the audio name adds ten points per character. "Front Cam 4K"
// against "Front Mic" scores 50: "front" is found, "cam" is not, and "4k" is too short to count.
int CameraAudioMatchScore(const std::string& CameraName, const std::string& AudioDeviceName)
{
    const std::string Camera = NormalizedDeviceText(CameraName);
    const std::string Audio = NormalizedDeviceText(AudioDeviceName);
    // An empty text is found in every string and would otherwise score as a full match.
    if (Camera.empty() || Audio.empty())
        return 0;
    if (Camera.find(Audio) != std::string::npos || Audio.find(Camera) != std::string::npos) {
        // Names come from the system; a score past int's range would wrap.
        const std::size_t Shorter = std::min(Camera.size(), Audio.size());
        return static_cast<int>(std::min<std::size_t>(1000 + Shorter, std::numeric_limits<int>::max()));
    }
    long long Score = 0;
    // The word may also lie inside a longer word of the audio name, since this is a substring
    // search.
    for (const std::string& Token : DeviceTokens(Camera))
        if (!IsGenericDeviceToken(Token) && Audio.find(Token) != std::string::npos)
            Score += 10LL * static_cast<long long>(Token.size());
    return static_cast<int>(std::min<long long>(Score, std::numeric_limits<int>::max()));
}

// Returns the best match by score, or an empty string when there are no devices or none is similar
// enough; StartAudioCapture then uses the default device.
std::string SelectCameraAudioCaptureDeviceName(const std::string& CameraName)
{
    std::vector<const char*> Names;
    std::vector<std::string> Storage;
    if (!sdl_compat::ListAudioCaptureDevices(Names, Storage) || Names.empty())
        return {};
    std::string Best;
    // Below any real score, so even a score of 0 is recorded as the best so far; the threshold at
    // the end still rejects it.
    int BestScore = -1;
    for (const char* Name : Names) {
        if (!Name || !*Name)
            continue;
        const int Score = CameraAudioMatchScore(CameraName, Name);
        if (Score > BestScore) { // strictly: the first of equals stays
            BestScore = Score;
            Best = Name;
        }
    }
    return BestScore >= kMinimumCameraMatchScore ? Best : std::string();
}

int AudioBytesPerSample(sdl_compat::SDL_AudioFormat Format)
{
    return CaptureBitSize(Format) / 8;
}

// Turns raw samples of any channel count into floats, keeping their interleaving. Output is
// emptied first, so after a failure it holds nothing from an earlier call.
bool ConvertCapturedAudioToFloat(sdl_compat::SDL_AudioFormat Format, const std::uint8_t* Input, std::size_t Bytes,
                                 std::vector<float>& Output)
{
    Output.clear();
    const int BytesPerSample = AudioBytesPerSample(Format);
    // The zero test has to come first, as the remainder would divide by it. A byte count that cuts
    // a sample in half is refused, and a null input passes only with zero bytes.
    if (BytesPerSample == 0 || Bytes % static_cast<std::size_t>(BytesPerSample) != 0 || (!Input && Bytes != 0))
        return false;
    const std::size_t Count = Bytes / static_cast<std::size_t>(BytesPerSample);
    switch (Format) {
    case sdl_compat::SDL_AUDIO_F32LE:
        Output.resize(Count);
        // With no samples both pointers may be null, which memcpy does not allow even for zero
        // bytes. Float samples are copied as they are, without clamping.
        if (Count)
            std::memcpy(Output.data(), Input, Bytes);
        return true;
    case sdl_compat::SDL_AUDIO_S16LE:
        Output.resize(Count);
        // Dividing by the size of the negative range maps -32768 to exactly -1.0, 16384 to 0.5 and
        // 32767 to just under 1.0.
        for (std::size_t I = 0; I < Count; ++I)
            Output[I] = ClampSample(ReadLittleEndian<std::int16_t>(Input + I * 2) / 32768.0);
        return true;
    case sdl_compat::SDL_AUDIO_S32LE:
        Output.resize(Count);
        // A double holds all 32 bits exactly, so rounding happens only once, in the final step to
        // float.
        for (std::size_t I = 0; I < Count; ++I)
            Output[I] = ClampSample(static_cast<double>(ReadLittleEndian<std::int32_t>(Input + I * 4)) / 2147483648.0);
        return true;
    case sdl_compat::SDL_AUDIO_S8:
        Output.resize(Count);
        for (std::size_t I = 0; I < Count; ++I)
            Output[I] = ClampSample(static_cast<std::int8_t>(Input[I]) / 128.0);
        return true;
    case sdl_compat::SDL_AUDIO_U8:
        Output.resize(Count);
        // Unsigned samples have silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255 about
        // 0.992.
        for (std::size_t I = 0; I < Count; ++I)
            Output[I] = ClampSample((static_cast<int>(Input[I]) - 128) / 128.0);
        return true;
    default:
        return false;
    }
}

} // namespace BridgeRules

// --- Capture ------------------------------------------------------------------------------------

bool RTCVideoBridge::StartAudioCapture(RuntimeState* State, std::string* OutError)
{
    // Ends an earlier capture first, as its stream pointer would otherwise be overwritten and
    // never destroyed.
    StopAudioCapture(State);
    if (!sdl_compat::InitAudio(nullptr))
        return CaptureFail(OutError, "Audio capture unavailable: " + sdl_compat::AudioErrorText());

    std::string Preferred;
    if (!State->CameraCaptureName.empty())
        Preferred = BridgeRules::SelectCameraAudioCaptureDeviceName(State->CameraCaptureName);
    // The list is read afresh before opening, and a microphone that has gone since the choice
    // gives way to the default device.
    if (!Preferred.empty()) {
        std::vector<const char*> Names;
        std::vector<std::string> Storage;
        if (!sdl_compat::ListAudioCaptureDevices(Names, Storage))
            return CaptureFail(OutError, "Could not enumerate camera audio devices: " + sdl_compat::AudioErrorText());
        const bool bListed = std::any_of(Names.begin(), Names.end(),
                                         [&](const char* Name) { return Name && Preferred == Name; });
        if (!bListed)
            Preferred.clear();
    }

    std::string Error;
    sdl_compat::AudioCaptureStream* Stream = sdl_compat::OpenAudioCaptureStream(
        Preferred.empty() ? nullptr : Preferred.c_str(), kCaptureFormat, kCaptureSampleRate, kCaptureChannels, &Error);
    // The matched microphone is only a preference: if it does not open, the default device is
    // tried before giving up. Clearing the name afterwards makes the stored device name tell which
    // of the two is in use.
    if (!Stream && !Preferred.empty()) {
        Stream = sdl_compat::OpenAudioCaptureStream(nullptr, kCaptureFormat, kCaptureSampleRate, kCaptureChannels,
                                                    &Error);
        if (!Stream)
            return CaptureFail(OutError, "Camera mic '" + Preferred + "' unavailable: " + Error);
        Preferred.clear();
    }
    if (!Stream)
        return CaptureFail(OutError, "Audio capture unavailable: " + Error);

    // What counts from here on is the format the stream reports, not the one requested. These
    // checks keep the frame size and the rate from being zero when PumpAudioCapture divides by
    // them.
    if (CaptureBitSize(Stream->Format) < 8 || Stream->Channels < 1 || Stream->SampleRate < 1) {
        // State does not hold the stream yet, so StopAudioCapture could not release it; a failure
        // up to this point has to destroy it here.
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return CaptureFail(OutError, "Audio capture returned an unsupported format.");
    }
    if (Stream->Device == 0) {
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return CaptureFail(OutError, "Audio capture device could not be opened.");
    }

    // From here State owns the stream. All fields are filled in before the device is resumed, so
    // the description is complete when sound begins to arrive.
    State->AudioCaptureStream = Stream;
    State->AudioCaptureDevice = Stream->Device;
    State->AudioCaptureFormat = Stream->Format;
    State->AudioCaptureSampleRate = Stream->SampleRate;
    State->AudioCaptureChannels = Stream->Channels;
    State->AudioCaptureSamplesQueued = 0;
    State->AudioCaptureRawBuffer.clear();
    State->AudioCaptureBuffer.clear();
    State->AudioCaptureDeviceName = Preferred.empty() ? "Default Input" : Preferred;
    State->AudioCaptureActive.store(true);

    if (!sdl_compat::ResumeAudioCaptureStream(Stream)) {
        // Read before the stream is destroyed, since later SDL calls may replace the last error
        // text.
        const std::string Reason = sdl_compat::AudioErrorText();
        State->AudioCaptureStream = nullptr;
        State->AudioCaptureDevice = 0;
        State->AudioCaptureActive.store(false);
        sdl_compat::DestroyAudioCaptureStream(Stream);
        return CaptureFail(OutError, "Audio capture could not start: " + Reason);
    }
    return true;
}

void RTCVideoBridge::StopAudioCapture(RuntimeState* State)
{
    // Without a stream there is nothing to undo, so repeated calls are harmless. No lock is taken:
    // the worker must have ended, or be the caller, because PumpAudioCapture uses the same fields.
    if (!State->AudioCaptureStream)
        return;
    sdl_compat::AudioCaptureStream* Stream = State->AudioCaptureStream;
    // Cleared before the destruction, so State never points at a stream that is already gone.
    State->AudioCaptureStream = nullptr;
    State->AudioCaptureDevice = 0;
    sdl_compat::DestroyAudioCaptureStream(Stream);
    State->AudioCaptureFormat = kCaptureFormat;
    State->AudioCaptureSampleRate = 0;
    State->AudioCaptureChannels = 0;
    State->AudioCaptureSamplesQueued = 0;
    State->AudioCaptureRawBuffer.clear();
    State->AudioCaptureBuffer.clear();
    State->AudioCaptureDeviceName.clear();
    State->AudioCaptureActive.store(false);
}

// Takes one portion of captured sound from the stream, converts it and hands it to
// EncodeAndSendAudio. It returns at once when less than a frame is waiting; anything beyond the
// portion stays in the stream for the next pass.
void RTCVideoBridge::PumpAudioCapture(RuntimeState* State)
{
    if (!State->AudioCaptureStream || State->AudioCaptureDevice == 0)
        return;
    const std::int32_t Rate = State->AudioCaptureSampleRate;
    const std::int32_t Channels = State->AudioCaptureChannels;
    const int BytesPerSample = BridgeRules::AudioBytesPerSample(State->AudioCaptureFormat);
    if (Rate < 1 || Channels < 1 || BytesPerSample == 0)
        return;
    // A frame is one sample for each channel: 4 bytes times 2 channels makes 8 bytes for float
    // stereo.
    const std::size_t BytesPerFrame = static_cast<std::size_t>(BytesPerSample) * static_cast<std::size_t>(Channels);
    const std::size_t Available = sdl_compat::AudioCaptureAvailableBytes(State->AudioCaptureStream);
    if (Available < BytesPerFrame)
        return;

    // 100 ms at most; whole frames only, so a sample is never split between two pumps.
    const std::size_t MaxFrames = Rate > 19 ? static_cast<std::size_t>(Rate / 10) : 1;
    // At 48 kHz float stereo the limit is 4800 frames, or 38400 bytes. With 1003 bytes waiting,
    // 1000 are requested and the 3 bytes of an unfinished frame are left in the stream.
    const std::size_t Wanted = std::min(MaxFrames * BytesPerFrame, Available - Available % BytesPerFrame);
    State->AudioCaptureRawBuffer.resize(Wanted); // kept from pump to pump
    const std::size_t Read =
        sdl_compat::ReadAudioCaptureData(State->AudioCaptureStream, State->AudioCaptureRawBuffer.data(), Wanted);
    if (Read < BytesPerFrame)
        return;
    // The read may deliver less than requested, so the count comes from what arrived, not from
    // what was asked for.
    const std::size_t Frames = Read / BytesPerFrame;
    if (!BridgeRules::ConvertCapturedAudioToFloat(State->AudioCaptureFormat, State->AudioCaptureRawBuffer.data(),
                                                  Frames * BytesPerFrame, State->AudioCaptureBuffer)) {
        SetStatusText("Audio capture format is not supported for streaming.");
        return;
    }
    // The time of the portion's first frame, in microseconds: after 96000 frames at 48 kHz it is
    // 2000000. The counter holds frames, not single channel values, and multiplying before
    // dividing keeps the fraction of a second.
    const std::int64_t PtsUs = State->AudioCaptureSamplesQueued * 1000000 / Rate;
    // Advanced before encoding and whatever its outcome, so a portion that fails leaves a gap
    // instead of shifting all later sound. The picture counter in WorkerLoop differs: it moves
    // only when a frame was sent.
    State->AudioCaptureSamplesQueued += static_cast<std::int64_t>(Frames);

    std::string Error;
    // A failure without a text leaves the status as it was.
    if (!EncodeAndSendAudio(State, State->AudioCaptureBuffer.data(), static_cast<std::int32_t>(Frames), Rate,
                            Channels, PtsUs, &Error) &&
        !Error.empty())
        SetStatusText(Error);
}

} // namespace RTC
