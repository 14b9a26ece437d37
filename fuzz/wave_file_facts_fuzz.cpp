// Outside bytes as a file the wave editor opened: its RIFF walk (ReadWavHeaderFacts) and the
// sentence it says of the file (DescribeOpenedAudio), decoded or not. Nothing may crash, hang
// or allocate by what a chunk claims; the facts agree with each other and with the bytes, and
// every sentence names the file as it is called, in its own case.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "video/wave_file_facts.h"
#include "work_folder.h"

namespace wi = waveedit_internal;

namespace {

bool StartsWith(const std::string& Text, const std::string& Head)
{
    return Text.compare(0, Head.size(), Head) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // A lower-case name: what the editor says keeps it so.
    static const std::string Name = "oom-list_info_huge.wav";
    static const std::string Path = (FuzzWorkFolder("wave-file-facts") / Name).string();
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        if (!Out)
            return 0;
    }

    const wi::WavHeaderFacts Facts = wi::ReadWavHeaderFacts(Path);
    const bool bRiff = Size >= 12 && std::memcmp(Data, "RIFF", 4) == 0 && std::memcmp(Data + 8, "WAVE", 4) == 0;
    FUZZ_CHECK(Facts.bRiffWave == bRiff);
    if (!Facts.bRiffWave)
        FUZZ_CHECK(!Facts.bFormatChunk && !Facts.bDataChunk && Facts.ByteRate == 0);
    if (!Facts.bFormatChunk)
        FUZZ_CHECK(Facts.ByteRate == 0);
    if (!Facts.bDataChunk)
        FUZZ_CHECK(Facts.DataBytesClaimed == 0 && Facts.DataBytesHeld == 0);
    // A chunk's bytes lie behind the 12-byte head and its own 8-byte header.
    FUZZ_CHECK(Facts.DataBytesHeld <= Facts.DataBytesClaimed);
    FUZZ_CHECK(!Facts.bDataChunk || Facts.DataBytesHeld + 20 <= Size);
    FUZZ_CHECK(Facts.bCutShort() == (Facts.bDataChunk && Facts.DataBytesHeld < Facts.DataBytesClaimed));
    const double Claimed = Facts.ClaimedSeconds();
    FUZZ_CHECK((Claimed < 0.0) == (!Facts.bDataChunk || Facts.ByteRate == 0));
    FUZZ_CHECK(Claimed < 0.0 || (std::isfinite(Claimed) && Claimed <= double(Facts.DataBytesClaimed)));

    // Not decoded: why, starting with the file's own name, one clause without a full stop.
    const std::string Why = wi::DescribeOpenedAudio(Path, false, 0.0, "Failed to open audio file.");
    FUZZ_CHECK(StartsWith(Why, Name + " ") || StartsWith(Why, Name + ": "));
    FUZZ_CHECK(Why.back() != '.');
    if (Size == 0)
        FUZZ_CHECK(Why == Name + " is empty");
    else if (Facts.bEndsInsideAChunk)
        FUZZ_CHECK(Why == Name + ": Failed to open audio file");
    else if (Facts.bRiffWave && !Facts.bFormatChunk)
        FUZZ_CHECK(Why == Name + " has no audio format chunk");
    else if (Facts.bRiffWave && !Facts.bDataChunk)
        FUZZ_CHECK(Why == Name + " has no audio data chunk");
    else
        FUZZ_CHECK(Why == Name + ": Failed to open audio file");

    // Decoded: a note only for a data chunk that claims more than the file holds.
    const double DecodedSec = Size > 0 ? Data[0] / 16.0 : 0.0;
    const std::string Note = wi::DescribeOpenedAudio(Path, true, DecodedSec, "");
    FUZZ_CHECK(Note.empty() == (!Facts.bCutShort() || Claimed < 0.0));
    FUZZ_CHECK(Note.empty() || StartsWith(Note, "cut short: its header claims "));
    return 0;
}
