#pragma once
// Saving float samples held in memory as an Ogg Vorbis or MP3 file (the wave editor's save),
// and the rules it is made of, small enough to test without writing files.

#include <cstdint>
#include <string>
#include <vector>

// Writes Frames (interleaved, Channels values per sample frame, a trailing partial one
// ignored) at SampleRate to Path as Ogg Vorbis (".ogg" or no extension) or MP3 (".mp3"),
// at BitrateKbps clamped to 32..512. The file is written beside Path and renamed over it only
// once complete, so a failed save leaves an existing file as it was. True when the file was
// written whole; otherwise false with the reason in *ErrorMessage (when given). One call on
// the caller's thread, no state kept between calls.
bool TarvikEncodeFloatAudioFile(const std::string& Path, const std::vector<float>& Frames, int SampleRate, int Channels,
                                int BitrateKbps, std::string* ErrorMessage);

namespace audio_codec_internal {

enum class AudioSaveCodec
{
    Vorbis,
    Mp3,
};

// One row of the save formats: what an extension asks for.
struct AudioSaveFormat
{
    const char* Extension;   // lower case, with its dot; "" for none
    AudioSaveCodec Codec;
    const char* Muxer;       // FFmpeg muxer, chosen by name and never guessed from the path
    const char* Label;       // in messages
    const char* EncoderName; // tried first; then FFmpeg's encoder for the codec
};

// The extension of Path's last component with its dot (std::filesystem's rule: none for a
// name like ".ogg"), lower-cased byte by byte.
std::string SaveExtension(const std::string& Path);
// The format saved under a lower-cased extension; null when it is neither ".ogg", ".mp3"
// nor empty.
const AudioSaveFormat* AudioSaveFormatFor(const std::string& Extension);
// The encoder's bit rate in bit/s for a requested kbit/s.
std::int64_t ClampedSaveBitRate(int BitrateKbps);
// The sample frames fed per encoder frame: the encoder's own frame size, or 1024 when it
// reports none.
int SaveFeedFrameSize(int EncoderFrameSize);

// What the MP3 encoder gets for a float sample: libmp3lame aborts the process on NaN,
// infinities and magnitudes near 1e5, so NaN becomes 0 and the rest is held within +-1024
// (60 dB above full scale, far above anything worth keeping). Vorbis takes every value as is.
float Mp3SafeSample(float Sample);

struct SentAudioFrame
{
    int SampleFrames = 0;
    std::int64_t Pts = 0;

    bool operator==(const SentAudioFrame&) const = default;
};

// Test seam, for saves on the thread that installs it: records every frame the encode loop
// sends. A FrameSize above 0 feeds frames of that size instead of the encoder's; those are
// recorded only, not sent (an encoder refuses frames larger than its own), so the file gets
// an empty stream.
struct SaveFrameProbe
{
    int FrameSize = 0;
    std::vector<SentAudioFrame> Sent;
};
// Installs Probe (null removes it) and returns the one it replaces.
SaveFrameProbe* SetSaveFrameProbe(SaveFrameProbe* Probe);

} // namespace audio_codec_internal
