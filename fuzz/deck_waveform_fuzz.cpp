// Outside bytes as a track of a music folder: the deck's waveform generation opens the file by
// name and reads its samples in whatever planar or packed format the decoder gives. Nothing
// may crash or leak; the peaks are always the fixed count, each a level from 0 to 1, and all
// zero when nothing decoded.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "fuzz_check.h"
#include "quiet_ffmpeg.h"
#include "work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();
    // The first byte picks the file's name ending, which some checks and demuxers look at.
    static const char* const kEndings[] = {".wav", ".flac", ".mp3", ".ogg", ".m4a", ".opus", ".aiff", ".mka"};
    const std::string Ending = Size > 0 ? kEndings[Data[0] % 8] : ".wav";
    if (Size > 0) {
        ++Data;
        --Size;
    }
    const std::string Path = (FuzzWorkFolder("deck-waveform") / ("track" + Ending)).string();
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        FUZZ_CHECK(File.good());
    }
    std::vector<float> Peaks;
    const bool bDecoded = DIDuroWaveform::GenerateWaveform(Path, Peaks);
    FUZZ_CHECK(Peaks.size() == static_cast<std::size_t>(kWaveformBins));
    for (const float Peak : Peaks) {
        FUZZ_CHECK(std::isfinite(Peak) && Peak >= 0.0f && Peak <= 1.0f);
        FUZZ_CHECK(bDecoded || Peak == 0.0f);
    }
    std::filesystem::remove(Path);
    return 0;
}
