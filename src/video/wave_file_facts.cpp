/*
 * Reads the chunk headers of a WAV file without decoding it, and words what is wrong with an audio
 * file that was opened or failed to open. ReadWavHeaderFacts collects how much audio the header
 * claims and how much the file holds; DescribeOpenedAudio combines that with the decoder's result.
 * Its text has no closing period of its own, and is empty when there is nothing to tell.
 */
#include "video/wave_file_facts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace waveedit_internal {

namespace {

constexpr int kWavMaxChunks = 4096;
// A data chunk with this size has no stated length and is taken to run to the end of the file.
constexpr std::uint32_t kWavUnknownSize = 0xFFFFFFFFu;

// Assembled byte by byte, so the host's byte order does not matter. Each byte is widened to
// unsigned before the shift, since a high byte shifted by 24 as an int could overflow.
std::uint32_t WavLe32(const unsigned char* B)
{
    return std::uint32_t(B[0]) | std::uint32_t(B[1]) << 8 | std::uint32_t(B[2]) << 16 | std::uint32_t(B[3]) << 24;
}

struct WavFileCloser
{
    void operator()(std::FILE* F) const { std::fclose(F); }
};

} // namespace

// Seconds by the header alone: 1,764,000 bytes at 176,400 per second give 10. The result is -1
// when there is no data chunk or no byte rate to divide by.
double WavHeaderFacts::ClaimedSeconds() const
{
    if (!bDataChunk || ByteRate == 0)
        return -1.0;
    return double(DataBytesClaimed) / double(ByteRate);
}

// Failures are not reported as such: the facts gathered up to that point are returned, all
// defaults if the file could not be read.
WavHeaderFacts ReadWavHeaderFacts(const std::string& Path)
{
    WavHeaderFacts Facts;
    struct stat Status{};
    // Regular files only: a pipe named *.wav would block the read.
    if (Path.empty() || ::stat(Path.c_str(), &Status) != 0 || !S_ISREG(Status.st_mode))
        return Facts;
    const std::uint64_t FileBytes = std::uint64_t(Status.st_size);
    std::unique_ptr<std::FILE, WavFileCloser> File(std::fopen(Path.c_str(), "rb"));
    if (!File)
        return Facts;
    unsigned char Head[12];
    if (std::fread(Head, 1, sizeof(Head), File.get()) != sizeof(Head) || std::memcmp(Head, "RIFF", 4) != 0 ||
        std::memcmp(Head + 8, "WAVE", 4) != 0)
        return Facts;
    Facts.bRiffWave = true;

    std::uint64_t Offset = 12;
    // Room for a whole chunk header is checked first, so FileBytes - Body below cannot wrap.
    // Offsets are 64-bit, as a chunk size near 4 GB added to one would overflow 32 bits.
    for (int Chunk = 0; Chunk < kWavMaxChunks && Offset + 8 <= FileBytes; ++Chunk) {
        unsigned char Header[8];
        if (::fseeko(File.get(), off_t(Offset), SEEK_SET) != 0 ||
            std::fread(Header, 1, sizeof(Header), File.get()) != sizeof(Header))
            break;
        const std::uint32_t Size = WavLe32(Header + 4);
        const std::uint64_t Body = Offset + 8;
        // The part of the chunk that is really in the file; less than Size when the file was cut
        // off.
        const std::uint64_t Held = std::min<std::uint64_t>(Size, FileBytes - Body);
        if (std::memcmp(Header, "fmt ", 4) == 0 && Size >= 16 && Held >= 16) {
            unsigned char Format[16];
            if (std::fread(Format, 1, sizeof(Format), File.get()) != sizeof(Format))
                break;
            Facts.bFormatChunk = true;
            Facts.ByteRate = WavLe32(Format + 8);
            if (Facts.ByteRate == 0) {
                // Some writers leave it out: the rate times the frame size gives it.
                const std::uint64_t Rate = WavLe32(Format + 4), Align = std::uint32_t(Format[12] | Format[13] << 8);
                // 44,100 Hz with 4-byte frames gives 176,400. The product is formed in 64 bits and
                // capped, so that a nonsense header cannot wrap to a small rate.
                Facts.ByteRate = std::uint32_t(std::min<std::uint64_t>(Rate * Align, 0xFFFFFFFFu));
            }
        } else if (std::memcmp(Header, "data", 4) == 0 && !Facts.bDataChunk) {
            // Only the first data chunk counts. For one of unknown size the claim is set to what
            // the file holds, so the two agree.
            Facts.bDataChunk = true;
            Facts.DataBytesClaimed = Size;
            Facts.DataBytesHeld = Size == kWavUnknownSize ? FileBytes - Body : Held;
            if (Size == kWavUnknownSize)
                Facts.DataBytesClaimed = Facts.DataBytesHeld;
        }
        if (Held < Size) {
            // The file ends inside this chunk.
            Facts.bEndsInsideAChunk = std::memcmp(Header, "data", 4) != 0;
            break;
        }
        // Chunks are padded to an even length.
        Offset = Body + Size + (Size & 1u);
    }
    return Facts;
}

namespace {

// A path ending in a slash has no last part and is shown whole.
std::string WavFileNameOf(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    return Name.empty() ? Path : Name;
}

std::string WavSeconds(double Seconds, int Decimals)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), "%.*f s", Decimals, Seconds);
    return Buffer;
}

} // namespace

// Causes are tried from the outside in: unreadable, not a regular file, empty, chunks missing, and
// last the decoder's own reason.
std::string DescribeOpenedAudio(const std::string& Path, bool bDecoded, double DecodedSec,
                                const std::string& DecoderError)
{
    const std::string Name = WavFileNameOf(Path);
    const WavHeaderFacts Facts = ReadWavHeaderFacts(Path);
    if (bDecoded) {
        if (!Facts.bCutShort() || Facts.ClaimedSeconds() < 0.0)
            return {};
        return "cut short: its header claims " + WavSeconds(Facts.ClaimedSeconds(), 1) + ", the file holds " +
               WavSeconds(DecodedSec, 3);
    }
    // Examined again because ReadWavHeaderFacts does not say why it gave up, and errno is wanted
    // for the message.
    struct stat Status{};
    if (::stat(Path.c_str(), &Status) != 0)
        return Name + " cannot be read (" + std::strerror(errno) + ")";
    if (!S_ISREG(Status.st_mode))
        return Name + " is not a file";
    if (Status.st_size == 0)
        return Name + " is empty";
    // Behind a chunk that claims past the end, the decoder's reason says more than a missing
    // chunk would.
    const bool bWalkedWhole = !Facts.bEndsInsideAChunk || DecoderError.empty();
    if (Facts.bRiffWave && !Facts.bFormatChunk && bWalkedWhole)
        return Name + " has no audio format chunk";
    if (Facts.bRiffWave && !Facts.bDataChunk && bWalkedWhole)
        return Name + " has no audio data chunk";
    // A closing period is dropped so that the caller can go on with the sentence or end it.
    std::string Why = DecoderError.empty() ? std::string("it does not decode") : DecoderError;
    if (!Why.empty() && Why.back() == '.')
        Why.pop_back();
    // A reason that already starts with the file's name is used as it is, avoiding "a.wav: a.wav
    // is damaged".
    if (Why.compare(0, Name.size() + 1, Name + " ") == 0)
        return Why;
    return Name + ": " + Why;
}

} // namespace waveedit_internal
