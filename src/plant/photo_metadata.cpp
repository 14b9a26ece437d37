/*
 * Finds the date in a JPEG by reading the head of the file into memory and walking its segments up
 * to the Exif block. That block is a small TIFF structure: a byte-order mark, then directories of
 * 12-byte entries linked by offsets that count from the mark. The capture date in the Exif
 * directory is preferred, with the date in the first directory as fallback. Offsets come from the
 * file, so they are widened to 64 bits where needed and checked against the buffer before use; a
 * failure yields an empty string.
 */
#include "plant/photo_metadata.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The EXIF segment is at most 64 KiB and stands near the start of the file.
constexpr std::size_t kReadLimit = 256 * 1024;

using Bytes = std::vector<unsigned char>;

// Testing P against the size first keeps the subtraction from wrapping. Out of range gives 0,
// which callers see as an empty directory or a tag that does not match. The bytes 01 02 read as
// 0x0201 in little-endian order and 0x0102 in big-endian.
std::uint32_t U16(const Bytes& B, std::size_t P, bool Little)
{
    if (P > B.size() || B.size() - P < 2)
        return 0;
    return Little ? std::uint32_t(B[P]) | std::uint32_t(B[P + 1]) << 8 : std::uint32_t(B[P]) << 8 | std::uint32_t(B[P + 1]);
}

std::uint32_t U32(const Bytes& B, std::size_t P, bool Little)
{
    if (P > B.size() || B.size() - P < 4)
        return 0;
    const std::uint32_t A = U16(B, P, Little), C = U16(B, P + 2, Little);
    return Little ? A | C << 16 : A << 16 | C;
}

bool IsDigit(unsigned char Byte) { return Byte >= '0' && Byte <= '9'; }

// The date of the first entry with the accepted tag whose value reads "YYYY:MM:DD".
std::string FindDate(const Bytes& B, std::size_t Base, std::uint64_t Offset, bool Little, bool Exif)
{
    const std::uint32_t Wanted = Exif ? 0x9003 : 0x0132;
    // Offset is relative to Base. The 64-bit sum cannot wrap, so the range check below holds for
    // any 32-bit offset.
    const std::uint64_t Start = std::uint64_t(Base) + Offset;
    if (Start > B.size() || B.size() - Start < 2)
        return {};
    const std::uint32_t Count = U16(B, Start, Little);
    for (std::uint32_t Index = 0; Index < Count; ++Index) {
        // A directory is a two-byte count followed by entries of 12 bytes: tag at 0, type at 2,
        // value count at 4, value or offset at 8. Entry 3 thus begins at Start + 38.
        const std::uint64_t Entry = Start + 2 + std::uint64_t(Index) * 12;
        if (Entry > B.size() || B.size() - Entry < 12)
            break;
        if (U16(B, Entry, Little) != Wanted)
            continue;
        const std::uint32_t Type = U16(B, Entry + 2, Little), ValueCount = U32(B, Entry + 4, Little);
        const std::uint64_t Value =
            Type == 2 && ValueCount <= 4 ? Entry + 8 : std::uint64_t(Base) + U32(B, Entry + 8, Little);
        if (Value > B.size() || B.size() - Value < 10)
            continue;
        std::string Date(reinterpret_cast<const char*>(&B[Value]), 10);
        if (Date[4] != ':' || Date[7] != ':')
            continue;
        bool Digits = true;
        for (int At : {0, 1, 2, 3, 5, 6, 8, 9})
            Digits = Digits && IsDigit(static_cast<unsigned char>(Date[size_t(At)]));
        if (!Digits)
            continue;
        // Both colons are replaced, so "2023:07:14" is returned as "2023-07-14".
        Date[4] = Date[7] = '-';
        return Date;
    }
    return {};
}

// Segment is the position of the 0xFF marker byte and must lie within B, or the first subtraction
// wraps. Marker, length and the "Exif" signature take 10 bytes, and the 18 required also cover the
// 8-byte TIFF header.
std::string DateFromExif(const Bytes& B, std::size_t Segment)
{
    if (B.size() - Segment < 18)
        return {};
    const std::size_t Base = Segment + 10;
    if (B[Base] != B[Base + 1] || (B[Base] != 'I' && B[Base] != 'M'))
        return {};
    const bool Little = B[Base] == 'I';
    const std::uint32_t Ifd0 = U32(B, Base + 4, Little);
    const std::string Fallback = FindDate(B, Base, Ifd0, Little, false);
    const std::uint64_t Start = std::uint64_t(Base) + Ifd0;
    if (Start <= B.size() && B.size() - Start >= 2) {
        const std::uint32_t Count = U16(B, Start, Little);
        for (std::uint32_t Index = 0; Index < Count; ++Index) {
            const std::uint64_t Entry = Start + 2 + std::uint64_t(Index) * 12;
            if (Entry > B.size() || B.size() - Entry < 12)
                break;
            if (U16(B, Entry, Little) != 0x8769)
                continue;
            const std::string Date = FindDate(B, Base, U32(B, Entry + 8, Little), Little, true);
            if (!Date.empty())
                return Date;
        }
    }
    return Fallback;
}

// At most kReadLimit bytes of a regular file; never blocks on a FIFO or a device.
bool ReadHead(const std::string& Path, Bytes& Out)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0)
        return false;
    struct stat Info = {};
    // The check is made on the open descriptor, so it concerns the same file that is then read,
    // even if the path is replaced meanwhile.
    bool Ok = ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode);
    while (Ok && Out.size() < kReadLimit) {
        unsigned char Chunk[16384];
        const ssize_t Got = ::read(Fd, Chunk, std::min(sizeof Chunk, kReadLimit - Out.size()));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0) {
            // End of file is success with whatever was read; a read error makes the whole call
            // fail.
            Ok = Got == 0;
            break;
        }
        Out.insert(Out.end(), Chunk, Chunk + Got);
    }
    ::close(Fd);
    return Ok;
}

} // namespace

std::string ReadPhotoCaptureDate(const std::string& Path)
{
    Bytes B;
    if (!ReadHead(Path, B) || B.size() < 14 || B[0] != 0xFF || B[1] != 0xD8)
        return {};
    std::size_t At = 2;
    while (At + 4 < B.size()) {
        if (B[At] != 0xFF) {
            ++At;
            continue;
        }
        const unsigned char Marker = B[At + 1];
        if (Marker == 0xD9 || Marker == 0xDA)
            return {};
        const std::uint32_t Length = U16(B, At + 2, false);
        // Length counts its own two bytes, so less than 2 is malformed. A segment that runs past
        // the buffer, also because of the read limit, ends the search.
        if (Length < 2 || At + 2 + Length > B.size())
            return {};
        if (Marker == 0xE1 && Length > 9 && B[At + 4] == 'E' && B[At + 5] == 'x' && B[At + 6] == 'i' &&
            B[At + 7] == 'f' && B[At + 8] == 0 && B[At + 9] == 0)
            return DateFromExif(B, At);
        // The marker's two bytes are added to the length: from At = 2, a length of 16 leads to At
        // = 20.
        At += 2 + Length;
    }
    return {};
}
