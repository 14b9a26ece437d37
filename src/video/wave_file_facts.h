#pragma once
// What a RIFF/WAVE file's own header says, read without a decoder: whether it has the chunks a
// decoder needs and how much audio its data chunk claims. The wave editor names the reason a
// file does not decode, and a file cut short of its claim, from these.

#include <cstdint>
#include <string>

namespace waveedit_internal {

struct WavHeaderFacts
{
    // "RIFF" <size> "WAVE" at its start.
    bool bRiffWave = false;
    // A "fmt " chunk of at least 16 bytes, and its byte rate (0 when it gives none).
    bool bFormatChunk = false;
    std::uint32_t ByteRate = 0;
    // A "data" chunk: the bytes its size claims and the bytes the file holds of them.
    bool bDataChunk = false;
    std::uint64_t DataBytesClaimed = 0;
    std::uint64_t DataBytesHeld = 0;
    // The walk stopped at a chunk that claims past the end of the file: what would follow it
    // is unknown, so a missing chunk is no reason of its own.
    bool bEndsInsideAChunk = false;

    // Seconds the data chunk claims; negative without a data chunk or a byte rate. A size of
    // 0xFFFFFFFF (a stream of unknown length) claims what the file holds.
    double ClaimedSeconds() const;
    // The data chunk claims more bytes than the file holds.
    bool bCutShort() const { return bDataChunk && DataBytesHeld < DataBytesClaimed; }
};

// The facts of the file at Path; all false for a file that cannot be read or is no RIFF/WAVE.
// Reads the chunk headers only (at most 4096 of them), whatever sizes they claim.
WavHeaderFacts ReadWavHeaderFacts(const std::string& Path);

// What the editor says of a file it opened, one clause without a full stop. Not decoded: why,
// by the file's name ("x.wav has no audio format chunk", "x.ogg is empty"), else the name and
// DecoderError (once: a reason that starts with the name stands alone). Decoded in DecodedSec: a note when its header claims more
// ("cut short: its header claims 600.0 s, the file holds 0.282 s"), else empty.
std::string DescribeOpenedAudio(const std::string& Path, bool bDecoded, double DecodedSec,
                                const std::string& DecoderError);

} // namespace waveedit_internal
