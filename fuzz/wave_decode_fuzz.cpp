// Outside bytes as an audio file opened in the wave editor: written to a file and decoded
// whole with a short length bound. Nothing may crash, hang or allocate without bound; a decode
// gives whole 48 kHz stereo frames within the bound, a refusal one of the decoder's messages
// and no samples.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "video/glwaveedit_internal.h"
#include "work_folder.h"
#include "quiet_ffmpeg.h"

namespace wi = waveedit_internal;

namespace {

constexpr double kFuzzMaxSeconds = 20.0;

bool IsDecoderMessage(std::string_view Text)
{
    static constexpr std::string_view kMessages[] = {
        "Failed to open audio file.",        "Failed to read audio stream info.", "No audio stream found.",
        "No decoder found for audio stream.", "Failed to allocate decoder.",       "Failed to open decoder.",
        "Failed to configure audio resampler.", "Failed to allocate decode buffers.", "Failed while resampling audio.",
        "No decoded PCM audio produced.",    "Audio file is too long to edit.",
    };
    for (std::string_view Message : kMessages)
        if (Text == Message)
            return true;
    return Text == "input claims more data than the file holds.";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();

    const std::string Path = (FuzzWorkFolder("wave-decode") / "input").string();
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        if (!Out)
            return 0;
    }
    std::vector<float> Frames;
    double Duration = -1.0;
    std::string Error;
    if (wi::DecodeAudioFileToFloatStereo(Path, Frames, Duration, &Error, kFuzzMaxSeconds)) {
        if (Frames.size() < 2 || Frames.size() % 2 != 0 || Duration != static_cast<double>(Frames.size() / 2) / 48000.0 ||
            Duration > kFuzzMaxSeconds)
            __builtin_trap();
        volatile float Sink = Frames.front() + Frames.back();
        (void)Sink;
    } else if (!Frames.empty() || Duration != 0.0 || !IsDecoderMessage(Error)) {
        __builtin_trap();
    }
    return 0;
}
