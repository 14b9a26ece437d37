#include "services/media_chunk_sizes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <vector>

namespace MediaChunks {

namespace {

bool Is(const std::uint8_t* At, const char* Id) { return std::memcmp(At, Id, 4) == 0; }

std::uint32_t LittleEndian32(const std::uint8_t* At)
{
    return std::uint32_t(At[3]) << 24 | std::uint32_t(At[2]) << 16 | std::uint32_t(At[1]) << 8 | At[0];
}

std::uint32_t BigEndian32(const std::uint8_t* At)
{
    return std::uint32_t(At[0]) << 24 | std::uint32_t(At[1]) << 16 | std::uint32_t(At[2]) << 8 | At[3];
}

// A claim of Size bytes where Left are left of the file: more than kClaimSlack beyond them.
bool FarBeyond(std::uint64_t Size, std::uint64_t Left) { return Size > Left + kClaimSlack; }

// A stream has no end to weigh a claim against: Bound is then the most any claim may set, and
// 0 means a file, whose claims are weighed against what is left of it.
bool Claims(std::uint64_t Size, std::uint64_t Left, std::uint64_t Bound)
{
    return Bound ? Size > Bound : FarBeyond(Size, Left);
}

// The length a stream's walk takes for its unknown end.
constexpr std::uint64_t kEndless = std::uint64_t(1) << 62;

OversizedChunk Oversized(const std::uint8_t* Id, std::uint64_t Size, int IdSize = 4, const char* What = "chunk")
{
    OversizedChunk Out;
    for (int i = 0; i < IdSize; ++i)
        Out.Id += Id[i] >= 0x20 && Id[i] < 0x7F ? char(Id[i]) : '?';
    Out.Size = Size;
    Out.What = What;
    return Out;
}

// The chunks the WAVE and AIFF demuxers take into memory whole, by their declared size: the
// format, tags and text. Any other chunk they skip by seeking, and stop at one that runs past
// the end.
bool IsReadWhole(const std::uint8_t* Id, bool bRiff)
{
    static constexpr const char* kRiff[] = {"fmt ", "LIST", "id3 ", "ID3 ", "bext", "iXML", "axml"};
    static constexpr const char* kAiff[] = {"COMM", "NAME", "AUTH", "(c) ", "ANNO", "COMT",
                                            "ID3 ", "id3 ", "wave", "APPL"};
    const auto Listed = [Id](const auto& Ids) {
        return std::any_of(std::begin(Ids), std::end(Ids), [Id](const char* C) { return Is(Id, C); });
    };
    return bRiff ? Listed(kRiff) : Listed(kAiff);
}

// A size of four bytes of seven bits each, as ID3v2 writes its tag size (and v2.4 its frames').
std::uint32_t Syncsafe32(const std::uint8_t* At)
{
    return std::uint32_t(At[0] & 0x7F) << 21 | std::uint32_t(At[1] & 0x7F) << 14 | std::uint32_t(At[2] & 0x7F) << 7 |
           (At[3] & 0x7F);
}

bool IsSyncsafe(const std::uint8_t* At) { return ((At[0] | At[1] | At[2] | At[3]) & 0x80) == 0; }

// What the demuxer takes for an ID3v2 tag header: "ID3", a version and revision that are not
// 0xFF, and a syncsafe size.
bool IsId3Header(const std::uint8_t* At)
{
    return std::memcmp(At, "ID3", 3) == 0 && At[3] != 0xFF && At[4] != 0xFF && IsSyncsafe(At + 6);
}

// Deflate inflates at most 1032 bytes per byte: a compressed frame that declares more claims
// more than its bytes can hold.
constexpr std::uint64_t kMostInflated = 1032;

// The frames of the ID3v2 tag at At, whose TagSize bytes after the header the file holds. The
// demuxer reads a frame by its declared size only within what is left of the tag, and stops at
// padding or at a frame larger than that; so only a compressed frame can claim more, by the
// length it inflates to, which the demuxer allocates before it inflates a byte. It reads that
// length as four plain bytes right after the frame header, whatever the version and grouping.
std::optional<OversizedChunk> WalkId3Frames(const ByteReader& Read, std::uint64_t At, std::uint32_t TagSize)
{
    std::uint8_t Head[10];
    if (!Read(At, Head, 10))
        return std::nullopt;
    const int Version = Head[3];
    const bool bV22 = Version == 2;
    const std::uint64_t HeaderSize = bV22 ? 6 : 10;
    std::uint64_t Pos = At + 10;
    const std::uint64_t End = Pos + TagSize;
    if (!bV22 && (Head[5] & 0x40)) {
        // An extended header: v2.4 counts its size field, v2.3 does not.
        std::uint8_t Size[4];
        if (!Read(Pos, Size, 4))
            return std::nullopt;
        Pos += Version == 4 ? std::uint64_t(Syncsafe32(Size)) : 4 + std::uint64_t(BigEndian32(Size));
    }
    std::uint8_t Frame[14];
    while (Pos + HeaderSize <= End && Read(Pos, Frame, std::size_t(HeaderSize))) {
        if (Frame[0] == 0)
            break; // padding
        std::uint32_t Size;
        std::uint16_t Flags = 0;
        if (bV22) {
            Size = std::uint32_t(Frame[3]) << 16 | std::uint32_t(Frame[4]) << 8 | Frame[5];
        } else {
            // Some writers put plain sizes in v2.4 frames; such a size is not syncsafe.
            Size = Version == 4 && IsSyncsafe(Frame + 4) ? Syncsafe32(Frame + 4) : BigEndian32(Frame + 4);
            Flags = std::uint16_t(Frame[8] << 8 | Frame[9]);
        }
        const std::uint64_t Data = Pos + HeaderSize;
        if (Size > End - Data)
            break;
        // v2.4's compression with a data length, which the demuxer reads for v2.3 too, and
        // v2.3's own compression: both lead with the inflated length.
        const bool bCompressed = !bV22 && ((Flags & 0x0009) == 0x0009 || (Version == 3 && (Flags & 0x0080)));
        if (bCompressed && Size >= 4 && Read(Data, Frame + 10, 4)) {
            const std::uint32_t Inflated = BigEndian32(Frame + 10);
            if (Inflated > (Size - 4) * kMostInflated)
                return Oversized(Frame, Inflated, bV22 ? 3 : 4, "frame");
        }
        Pos = Data + Size;
    }
    return std::nullopt;
}

// The ID3v2 tags at At, one after another as the demuxer reads them before any other header,
// each held whole by the file: the first byte after them, or the tag or frame that claims more.
std::uint64_t WalkId3Tags(const ByteReader& Read, std::uint64_t At, std::uint64_t FileSize, std::uint64_t Bound,
                          std::optional<OversizedChunk>* Found)
{
    std::uint8_t Head[10];
    while (At + 10 <= FileSize && Read(At, Head, 10) && IsId3Header(Head)) {
        const std::uint32_t TagSize = Syncsafe32(Head + 6);
        // A v2.4 footer repeats the header after the frames.
        const std::uint64_t Footer = Head[3] == 4 && (Head[5] & 0x10) ? 10 : 0;
        const bool bKnown = Head[3] >= 2 && Head[3] <= 4;
        if (bKnown && Claims(TagSize + Footer, FileSize - At - 10, Bound)) {
            *Found = Oversized(Head, TagSize, 3, "tag");
            return At;
        }
        if (bKnown && (*Found = WalkId3Frames(Read, At, TagSize)))
            return At;
        At += 10 + TagSize + Footer;
    }
    return At;
}

// FFmpeg skips a short way (within its read buffer and short-seek size, 96 KiB at most here)
// by reading forward instead of seeking: a skip that meets the end of the file fails where it
// started. The AIFF demuxer then skips an odd chunk's pad byte, which succeeds and clears the
// end of file, and reads on right behind that byte. (The WAVE and AVI demuxers skip chunk and
// pad at once, and stop.)
constexpr std::uint32_t kReadForwardUpTo = 128 * 1024;

std::optional<OversizedChunk> WalkWaveOrAiff(const ByteReader& Read, std::uint64_t FileSize, std::uint64_t Bound,
                                             bool bAiff)
{
    const auto Size32 = bAiff ? BigEndian32 : LittleEndian32;
    // Chunks are padded to an even size. The walk ends where the demuxer's does: at a chunk
    // that runs past the end, which it leaves unread unless it would take that chunk in (then
    // it reads what is there, to the end of the file).
    std::uint64_t At = 12;
    std::uint8_t Chunk[12];
    while (At + 8 <= FileSize && Read(At, Chunk, 8)) {
        const std::uint32_t Size = Size32(Chunk + 4);
        const std::uint64_t Left = FileSize - At - 8;
        const bool bReadWhole = IsReadWhole(Chunk, !bAiff);
        // A stream's header ends at the samples; a chunk skipped before them is read through.
        if (Bound && (Is(Chunk, "data") || Is(Chunk, "SSND")))
            break;
        if ((bReadWhole || Bound) && Claims(Size, Left, Bound))
            return Oversized(Chunk, Size);
        // An ID3v2 tag in a chunk is read from the file in place, by its own sizes.
        if (Is(Chunk, "id3 ") || Is(Chunk, "ID3 ")) {
            std::optional<OversizedChunk> Found;
            (void)WalkId3Tags(Read, At + 8, FileSize, Bound, &Found);
            if (Found)
                return Found;
        }
        if (Size > Left) {
            if (bAiff && (Size & 1) && Size <= kReadForwardUpTo) {
                At += 9;
                continue;
            }
            // The samples cut off, or what follows them (a tag footer, padding, a cut chunk),
            // or a chunk read whole up to the end of the file.
            break;
        }
        // The INFO reader checks an entry only against its list's declared size.
        if (!bAiff && Is(Chunk, "LIST")) {
            const std::uint64_t End = At + 8 + Size;
            for (std::uint64_t Sub = At + 12; Sub + 8 <= End && Read(Sub, Chunk + 4, 8);) {
                const std::uint32_t SubSize = Size32(Chunk + 8);
                if (Claims(SubSize, FileSize - Sub - 8, Bound))
                    return Oversized(Chunk + 4, SubSize);
                Sub += 8 + std::uint64_t(SubSize) + (SubSize & 1);
            }
        }
        At += 8 + std::uint64_t(Size) + (Size & 1);
    }
    // A header cut by the end of the file: the demuxer reads the missing size bytes as zeros,
    // and takes in a chunk of the size that leaves.
    if (At + 4 <= FileSize && At + 8 > FileSize) {
        std::fill(std::begin(Chunk), std::end(Chunk), std::uint8_t(0));
        if (Read(At, Chunk, std::size_t(FileSize - At))) {
            const std::uint32_t Size = Size32(Chunk + 4);
            if (FarBeyond(Size, 0) && IsReadWhole(Chunk, !bAiff))
                return Oversized(Chunk, Size);
        }
    }
    return std::nullopt;
}

// The AVI demuxer reads its header as one run of chunks up to the "movi" list: a list other
// than "INFO" is entered right after its type, whatever size it declares, any other chunk
// skipped by its size, and the stream data and names taken whole. After the frames it reads the
// index and a trailing INFO list, skipping the rest by size. Every INFO entry is allocated by
// its size, checked only against its list's declared size (less 4 for the type, wrapping
// below 4).
std::optional<OversizedChunk> WalkAvi(const ByteReader& Read, std::uint64_t FileSize, std::uint64_t Bound)
{
    static constexpr const char* kReadWhole[] = {"strf", "strd", "strn", "vedt"};
    bool bHeader = true;
    std::uint64_t At = 12;
    std::uint8_t Chunk[12];
    while (At + 8 <= FileSize && Read(At, Chunk, 8)) {
        const std::uint32_t Size = LittleEndian32(Chunk + 4);
        const std::uint64_t Left = FileSize - At - 8;
        const std::uint64_t Next = At + 8 + std::uint64_t(Size) + (Size & 1);
        if (Is(Chunk, "LIST")) {
            std::fill(Chunk + 8, Chunk + 12, std::uint8_t(0)); // a type cut by the end reads as zeros
            (void)Read(At + 8, Chunk + 8, std::size_t(std::min<std::uint64_t>(4, Left)));
            if (Is(Chunk + 8, "INFO")) {
                if (Claims(Size, Left, Bound))
                    return Oversized(Chunk, Size);
                const std::uint64_t End = std::min(At + 12 + std::uint32_t(Size - 4), FileSize);
                for (std::uint64_t Sub = At + 12; Sub + 8 <= End && Read(Sub, Chunk + 4, 8);) {
                    const std::uint32_t SubSize = LittleEndian32(Chunk + 8);
                    if (Claims(SubSize, FileSize - Sub - 8, Bound))
                        return Oversized(Chunk + 4, SubSize);
                    Sub += 8 + std::uint64_t(SubSize) + (SubSize & 1);
                }
                if (Size < 4)
                    break; // the demuxer read the entries to the end of the file
                At = Next;
                continue;
            }
            if (bHeader && !Is(Chunk + 8, "movi")) {
                At += 12;
                continue;
            }
            // The frames (a size of 0 runs them to the end), or a list after them; a stream's
            // header ends at its frames.
            if (Bound || Size == 0 || Size > Left)
                break;
            bHeader = false;
            At = Next;
            continue;
        }
        if (Bound && Claims(Size, Left, Bound))
            return Oversized(Chunk, Size); // a stream reads through a chunk it skips
        if (Size > Left) {
            if (bHeader && FarBeyond(Size, Left) &&
                std::any_of(std::begin(kReadWhole), std::end(kReadWhole),
                            [&Chunk](const char* Id) { return Is(Chunk, Id); }))
                return Oversized(Chunk, Size);
            break; // read to the end, a cut index, junk, or a header chunk the demuxer skips
        }
        At = Next;
    }
    return std::nullopt;
}

// A stream's FLAC metadata blocks, each taken into memory whole by its 24-bit size, up to the
// last one.
std::optional<OversizedChunk> WalkFlacStream(const ByteReader& Read, std::uint64_t Bound)
{
    std::uint8_t Block[4];
    for (std::uint64_t At = 4; Read(At, Block, 4);) {
        const std::uint32_t Size = std::uint32_t(Block[1]) << 16 | std::uint32_t(Block[2]) << 8 | Block[3];
        if (Size > Bound)
            return Oversized(reinterpret_cast<const std::uint8_t*>("fLaC"), Size, 4, "metadata block");
        if (Block[0] & 0x80)
            break;
        At += 4 + std::uint64_t(Size);
    }
    return std::nullopt;
}

// An EBML number at At: its length from the leading zero bits of its first byte, MaxLength at
// most; bKeepMarker keeps that bit (an element ID), else a value of all ones is Unknown.
bool ReadEbmlNumber(const ByteReader& Read, std::uint64_t At, int MaxLength, bool bKeepMarker, std::uint64_t* Value,
                    int* Length, bool* bUnknown)
{
    std::uint8_t Bytes[8];
    if (!Read(At, Bytes, 1) || Bytes[0] == 0)
        return false;
    int Count = 1;
    while (!(Bytes[0] & (0x80 >> (Count - 1))))
        ++Count;
    if (Count > MaxLength || (Count > 1 && !Read(At + 1, Bytes + 1, std::size_t(Count - 1))))
        return false;
    std::uint64_t Number = bKeepMarker ? Bytes[0] : Bytes[0] & (0xFF >> Count);
    bool bAllOnes = Number == (0xFFu >> Count);
    for (int i = 1; i < Count; ++i) {
        Number = Number << 8 | Bytes[i];
        bAllOnes = bAllOnes && Bytes[i] == 0xFF;
    }
    *Value = Number;
    *Length = Count;
    *bUnknown = !bKeepMarker && bAllOnes;
    return true;
}

// The Matroska elements that hold other elements: the demuxer reads into them, whatever size
// they declare. Any other element before the first cluster it reads whole or skips by its size.
bool IsEbmlMaster(std::uint64_t Id)
{
    static constexpr std::uint32_t kMasters[] = {
        0x1A45DFA3, 0x18538067, 0x114D9B74, 0x4DBB,   0x1549A966, 0x1654AE6B, 0xAE,   0xE0,   0xE1,
        0xE2,       0xE3,       0xE4,       0xE9,     0x55B0,     0x55D0,     0x7670, 0x41E4, 0x6D80,
        0x6240,     0x5034,     0x5035,     0x47E7,   0x1C53BB6B, 0xBB,       0xB7,   0xDB,   0x1941A469,
        0x61A7,     0x1043A770, 0x45B9,     0xB6,     0x8F,       0x80,       0x6944, 0x6911, 0x6924,
        0x1254C367, 0x7373,     0x63C0,     0x67C8};
    return std::find(std::begin(kMasters), std::end(kMasters), Id) != std::end(kMasters);
}

constexpr std::uint64_t kEbmlCluster = 0x1F43B675;
constexpr std::uint64_t kEbmlSegment = 0x18538067;
constexpr std::uint32_t kEbmlMagic = 0x1A45DFA3;
constexpr std::uint64_t kEbmlSeekPosition = 0x53AC;

// Outside the segment the demuxer takes only the EBML header and the segment (and void or
// checksum elements): anything else there loses the elements.
bool IsEbmlOutsideTheSegment(std::uint64_t Id)
{
    return Id == 0x1A45DFA3 || Id == kEbmlSegment || Id == 0xEC || Id == 0xBF;
}

// The elements the Matroska demuxer looks for when it has lost the structure: it reads on
// byte by byte to the next of them, and goes on from there.
bool IsEbmlTopLevel(std::uint32_t Id)
{
    static constexpr std::uint32_t kTopLevel[] = {0x1549A966, 0x1654AE6B, 0x1C53BB6B, 0x1254C367,
                                                  0x114D9B74, 0x1941A469, 0x1043A770, kEbmlCluster};
    return std::find(std::begin(kTopLevel), std::end(kTopLevel), Id) != std::end(kTopLevel);
}

// The elements the demuxer takes into memory whole by their size (strings and binary data).
bool IsEbmlReadWhole(std::uint64_t Id)
{
    static constexpr std::uint32_t kReadWhole[] = {
        0x4282, 0x86,   0x63A2, 0x258688, 0x536E, 0x22B59C, 0x22B59D, 0x7BA9,   0x4D80,   0x5741, 0x73A4, 0x3CB923,
        0x3EB923, 0x53AB, 0x45A3, 0x4487, 0x4485, 0x447A,   0x447B,   0x466E,   0x4660,   0x465C, 0x467E, 0x85,
        0x437C, 0x437E, 0x4255, 0x47E2, 0x41ED, 0x41A4,   0x6E67,   0x5654,   0x2EB524, 0x7672};
    return std::find(std::begin(kReadWhole), std::end(kReadWhole), Id) != std::end(kReadWhole);
}

OversizedChunk OversizedElement(std::uint64_t Id, int IdLength, std::uint64_t Size)
{
    std::uint8_t Bytes[4];
    for (int i = 0; i < 4; ++i)
        Bytes[i] = std::uint8_t(Id >> (8 * (3 - i)));
    return Oversized(Bytes + 4 - IdLength, Size, IdLength, "element");
}

// The elements from At to the first cluster, and their claims: with bEvery any element's that
// is not a master (one read through counts too), else only those read whole. *LastAt: the last
// element met, when the walk ended short of a cluster.
std::optional<OversizedChunk> WalkEbmlFrom(const ByteReader& Read, std::uint64_t At, std::uint64_t Bound, bool bEvery,
                                           std::optional<std::uint64_t>* LastAt)
{
    std::uint64_t Id = 0, Size = 0;
    int IdLength = 0, SizeLength = 0;
    bool bUnknown = false;
    EbmlMasters Parents;
    bool bInSegment = At != 0; // a walk after the first starts on a top-level element
    *LastAt = At;
    while (ReadEbmlNumber(Read, At, 4, true, &Id, &IdLength, &bUnknown) &&
           ReadEbmlNumber(Read, At + IdLength, 8, false, &Size, &SizeLength, &bUnknown)) {
        if (Id == kEbmlCluster) {
            LastAt->reset();
            break; // the frames
        }
        *LastAt = At;
        const std::uint64_t Data = At + std::uint64_t(IdLength + SizeLength);
        if (!Parents.Holds(At, Data, Size, bUnknown) ||
            (!bInSegment && Parents.Depth == 0 && !IsEbmlOutsideTheSegment(Id)))
            break;
        bInSegment = bInSegment || Id == kEbmlSegment;
        At = Data;
        if (IsEbmlMaster(Id)) {
            Parents.Enter(Data, Size, bUnknown);
            continue;
        }
        if (bUnknown)
            break;
        if (Size > Bound && (bEvery || IsEbmlReadWhole(Id)))
            return OversizedElement(Id, IdLength, Size);
        At += Size;
    }
    return std::nullopt;
}

// The demuxer follows the elements, and where it loses them (or they end short of a cluster)
// it reads on from just after the last element it met to the next top-level element, and
// goes on from there: so is each walk after the first.
std::optional<OversizedChunk> WalkEbmlStream(const ByteReader& Read, std::uint64_t Bound)
{
    constexpr int kMostWalks = 64;
    std::uint64_t Start = 0;
    for (int Walk = 0; Walk < kMostWalks; ++Walk) {
        std::optional<std::uint64_t> LastAt;
        if (std::optional<OversizedChunk> Found = WalkEbmlFrom(Read, Start, Bound, Walk == 0, &LastAt))
            return Found;
        if (!LastAt)
            break;
        std::uint8_t Id[4];
        std::uint64_t At = *LastAt + 1;
        while (Read(At, Id, 4) && !IsEbmlTopLevel(BigEndian32(Id)))
            ++At;
        if (!Read(At, Id, 4) || BigEndian32(Id) == kEbmlCluster)
            break;
        Start = At;
    }
    return std::nullopt;
}

// The MP4 boxes that hold other boxes (a "meta" box after its version and flags); any other
// box before the media data the demuxer reads whole or skips by its size, and a box inside
// another is held to its parent's size.
std::optional<OversizedChunk> WalkMp4Stream(const ByteReader& Read, std::uint64_t Bound)
{
    static constexpr const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "udta",
                                                  "mvex", "tref", "ilst", "meta", "sinf", "schi", "clip", "matt"};
    std::uint8_t Box[16];
    for (std::uint64_t At = 0; Read(At, Box, 8);) {
        std::uint64_t Size = BigEndian32(Box);
        std::uint64_t Header = 8;
        if (Size == 1) {
            if (!Read(At + 8, Box + 8, 8))
                break;
            Size = std::uint64_t(BigEndian32(Box + 8)) << 32 | BigEndian32(Box + 12);
            Header = 16;
        }
        if (Size == 0 || Is(Box + 4, "mdat") || Is(Box + 4, "moof"))
            break; // to the end, or the media data
        if (std::any_of(std::begin(kContainers), std::end(kContainers),
                        [&Box](const char* Type) { return Is(Box + 4, Type); })) {
            At += Header + (Is(Box + 4, "meta") ? 4 : 0);
            continue;
        }
        if (Size > Bound)
            return Oversized(Box + 4, Size, 4, "box");
        if (Size < Header)
            break;
        At += Size;
    }
    return std::nullopt;
}

// What the MP4 demuxer's probe takes for its own: a run of boxes, one of them of a kind it
// knows, within the first bytes it looks at, whatever the first box is.
bool IsMp4Stream(const ByteReader& Read)
{
    static constexpr const char* kKnown[] = {"moov", "moof", "mdat", "ftyp", "styp", "pnot", "udta",
                                             "wide", "free", "junk", "pict", "skip", "uuid", "prfl"};
    constexpr std::uint64_t kProbed = 1u << 20;
    std::uint8_t Box[16];
    for (std::uint64_t At = 0; At < kProbed && Read(At, Box, 8);) {
        if (std::any_of(std::begin(kKnown), std::end(kKnown), [&Box](const char* Type) { return Is(Box + 4, Type); }))
            return true;
        std::uint64_t Size = BigEndian32(Box);
        if (Size == 1 && Read(At + 8, Box + 8, 8))
            Size = std::uint64_t(BigEndian32(Box + 8)) << 32 | BigEndian32(Box + 12);
        if (Size < 8)
            return false;
        At += Size;
    }
    return false;
}

// Follower over the file, to its end, a claim, or (following only the elements from where it
// starts) where it is lost: whether the file is weighed so.
bool FollowEbmlFile(const ByteReader& Read, std::uint64_t FileSize, EbmlClaimFollower& Follower, bool bEveryLevel1)
{
    // Headers are read a little at a time; a file read through in larger steps.
    const std::size_t Step = bEveryLevel1 ? 64 * 1024 : 4096;
    std::vector<std::uint8_t> Bytes(Step);
    for (std::uint64_t At = 0; (At = Follower.NextWanted()) < FileSize;) {
        Follower.SkipTo(At);
        const std::size_t Count = std::size_t(std::min<std::uint64_t>(Bytes.size(), FileSize - At));
        if (!Read(At, Bytes.data(), Count))
            break;
        (void)Follower.Pass(Bytes.data(), Count);
        if (Follower.Found || (Follower.Lost() && !bEveryLevel1))
            break;
    }
    return !Follower.Lost() && Follower.NextWanted() <= FileSize && !Follower.InHeader();
}

// A Matroska file's claims. Its elements are followed from the first byte, and from where its
// seek heads point, reading only their headers; where the demuxer would lose them (an element
// past the end of the file among them), it looks for a level-1 element to go on from, so then
// every level-1 element the file holds is followed, reading the file through.
std::optional<OversizedChunk> WalkEbmlFile(const ByteReader& Read, std::uint64_t FileSize)
{
    std::vector<std::uint64_t> Starts = {0};
    bool bWeighed = true;
    for (std::size_t Index = 0; Index < Starts.size() && bWeighed; ++Index) {
        EbmlClaimFollower Follower(FileSize, false);
        if (Starts[Index] != 0)
            Follower.FollowFrom(Starts[Index]);
        bWeighed = FollowEbmlFile(Read, FileSize, Follower, false) && (Index > 0 || Follower.SawCluster());
        if (Follower.Found)
            return Follower.Found;
        for (const std::uint64_t Target : Follower.SeekTargets())
            if (Target < FileSize && Starts.size() < 64 &&
                std::find(Starts.begin(), Starts.end(), Target) == Starts.end())
                Starts.push_back(Target);
    }
    if (bWeighed)
        return std::nullopt;
    EbmlClaimFollower Follower(FileSize, true);
    (void)FollowEbmlFile(Read, FileSize, Follower, true);
    return Follower.Found;
}

// FFmpeg's probe may take the bytes for another format than the one their magic names (an MP4
// box run behind EBML magic, a RIFF header whose size reads as a box's type): each format
// they can be taken for is weighed, the first claim found is the one said.
std::optional<OversizedChunk> WalkChunks(const ByteReader& Read, std::uint64_t FileSize, std::uint64_t Bound)
{
    std::uint8_t Head[12];
    if (FileSize < sizeof(Head) || !Read(0, Head, sizeof(Head)))
        return std::nullopt;
    std::optional<OversizedChunk> Found;
    const auto Weigh = [&Found](const std::function<std::optional<OversizedChunk>()>& Walk) {
        if (!Found)
            Found = Walk();
    };
    const bool bRiff = Is(Head, "RIFF") || Is(Head, "RF64") || Is(Head, "BW64");
    if (bRiff && Is(Head + 8, "WAVE"))
        Weigh([&] { return WalkWaveOrAiff(Read, FileSize, Bound, false); });
    if (Is(Head, "FORM") && (Is(Head + 8, "AIFF") || Is(Head + 8, "AIFC")))
        Weigh([&] { return WalkWaveOrAiff(Read, FileSize, Bound, true); });
    // The forms the AVI demuxer takes: "AVI ", "AVIX", "AVI\x19", "AMV ".
    if (Is(Head, "RIFF") && (std::memcmp(Head + 8, "AVI", 3) == 0 || Is(Head + 8, "AMV ")))
        Weigh([&] { return WalkAvi(Read, FileSize, Bound); });
    const bool bEbml = BigEndian32(Head) == kEbmlMagic;
    if (!Bound) {
        // A file's own size bounds the other formats' claims; a Matroska block's it does not.
        if (bEbml)
            Weigh([&] { return WalkEbmlFile(Read, FileSize); });
        return Found;
    }
    if (Is(Head, "fLaC"))
        Weigh([&] { return WalkFlacStream(Read, Bound); });
    if (bEbml)
        Weigh([&] { return WalkEbmlStream(Read, Bound); });
    if (IsMp4Stream(Read))
        Weigh([&] { return WalkMp4Stream(Read, Bound); });
    return Found;
}

// The bytes after the first Start, as a file of their own.
ByteReader From(const ByteReader& Read, std::uint64_t Start)
{
    return [&Read, Start](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
        return Read(Start + Offset, Out, Count);
    };
}

// The ID3v2 tags at the start, then the format's chunks after them; and the chunks from the
// first byte, as the probe takes them when the tags are longer than it looks.
std::optional<OversizedChunk> WalkTagsAndChunks(const ByteReader& Read, std::uint64_t FileSize, std::uint64_t Bound)
{
    std::optional<OversizedChunk> Found;
    const std::uint64_t Start = WalkId3Tags(Read, 0, FileSize, Bound, &Found);
    if (Found || Start == 0)
        return Found ? Found : WalkChunks(Read, FileSize, Bound);
    if (Start < FileSize && (Found = WalkChunks(From(Read, Start), FileSize - Start, Bound)))
        return Found;
    return WalkChunks(Read, FileSize, Bound);
}

} // namespace

std::optional<OversizedChunk> FindOversizedChunk(const ByteReader& Read, std::uint64_t FileSize)
{
    // Tags at the start are read before any format's header, which then starts after them.
    return WalkTagsAndChunks(Read, FileSize, 0);
}

std::optional<OversizedChunk> FindOversizedClaimInStream(const ByteReader& Read, std::uint64_t Bound)
{
    return WalkTagsAndChunks(Read, kEndless, Bound);
}

bool MayBeMatroskaStream(const ByteReader& Read)
{
    std::optional<OversizedChunk> Found;
    const std::uint64_t Start = WalkId3Tags(Read, 0, kEndless, kStreamClaimBound, &Found);
    std::uint8_t Magic[4];
    return (Start > 0 && Read(Start, Magic, 4) && BigEndian32(Magic) == kEbmlMagic) ||
           (Read(0, Magic, 4) && BigEndian32(Magic) == kEbmlMagic);
}

namespace {

// The elements of a cluster the demuxer reads into, and the blocks it takes in whole.
bool IsEbmlClusterMaster(std::uint64_t Id)
{
    return Id == kEbmlCluster || Id == 0xA0 || Id == 0x75A1 || Id == 0xA6 || Id == 0x8E || Id == 0xE8;
}

bool IsEbmlBlock(std::uint64_t Id) { return Id == 0xA3 || Id == 0xA1 || Id == 0xA5 || Id == 0xA2 || Id == 0xAF; }

// The most the demuxer takes into memory whole by an element's size: it refuses larger ones.
constexpr std::uint64_t kMostEbmlClaim = 0x10000000;

// The length of the EBML number that starts Bytes: 0 when more bytes are needed, -1 when they
// are no number of at most MaxLength bytes.
int EbmlNumberLength(const std::uint8_t* Bytes, int Have, int MaxLength)
{
    if (Have < 1)
        return 0;
    if (Bytes[0] == 0)
        return -1;
    int Count = 1;
    while (!(Bytes[0] & (0x80 >> (Count - 1))))
        ++Count;
    return Count > MaxLength ? -1 : (Have >= Count ? Count : 0);
}

} // namespace

bool EbmlMasters::Holds(std::uint64_t At, std::uint64_t Data, std::uint64_t Size, bool bUnknown)
{
    while (Depth > 0 && Ends[Depth - 1] <= At)
        --Depth;
    return bUnknown || Depth == 0 || Size <= Ends[Depth - 1] - std::min(Data, Ends[Depth - 1]);
}

void EbmlMasters::Enter(std::uint64_t Data, std::uint64_t Size, bool bUnknown)
{
    if (!bUnknown && Depth < int(std::size(Ends)))
        Ends[Depth++] = Data + Size;
}

int EbmlMasters::DepthAt(std::uint64_t At) const
{
    int Open = Depth;
    while (Open > 0 && Ends[Open - 1] <= At)
        --Open;
    return Open;
}

EbmlClaimFollower::EbmlClaimFollower(std::uint64_t Bound) : Bound(Bound) {}

EbmlClaimFollower::EbmlClaimFollower(std::uint64_t FileSize, bool bEveryLevel1)
    : FileSize(FileSize), bEveryLevel1(bEveryLevel1)
{
}

std::uint64_t EbmlClaimFollower::WalksNext() const
{
    std::uint64_t Next = UINT64_MAX;
    for (int i = 0; i < WalkCount; ++i)
        Next = std::min(Next, Walks[i].Have > 0 || Walks[i].Capture > 0 ? At : std::max(At, Walks[i].NextAt));
    return Next;
}

std::uint64_t EbmlClaimFollower::NextWanted() const
{
    if (Found)
        return UINT64_MAX;
    return bEveryLevel1 ? At : WalksNext();
}

void EbmlClaimFollower::FollowFrom(std::uint64_t Offset)
{
    At = Offset;
    WalkCount = 1;
    Walks[0] = Walk{};
    Walks[0].NextAt = Offset;
    Walks[0].bInSegment = true;
}

bool EbmlClaimFollower::InHeader() const
{
    return std::any_of(Walks, Walks + WalkCount, [](const Walk& W) { return W.Have > 0; });
}

void EbmlClaimFollower::SkipTo(std::uint64_t Offset) { At = std::max(At, std::min(Offset, NextWanted())); }

std::size_t EbmlClaimFollower::Pass(const std::uint8_t* Bytes, std::size_t Count)
{
    if (Found)
        return 0;
    for (std::size_t Index = 0; Index < Count;) {
        if (const std::uint64_t Next = WalksNext(); Next > At) {
            // No walk reads these bytes: only the level-1 elements are looked for in them.
            const std::size_t Run = std::size_t(std::min<std::uint64_t>(Count - Index, Next - At));
            std::size_t Skip = Run;
            for (std::size_t k = 0; bEveryLevel1 && k < Run; ++k) {
                Recent = Recent << 8 | Bytes[Index + k];
                // Every level-1 ID starts with 0x1-.
                if ((Recent >> 29) == 0 && At + k >= 3 && IsEbmlTopLevel(Recent)) {
                    Follow(At + k);
                    if (Found)
                        return Index + k;
                    Skip = k + 1;
                    break;
                }
            }
            Index += Skip;
            At += Skip;
            continue;
        }
        const std::uint8_t Byte = Bytes[Index];
        for (int i = 0; i < WalkCount;) {
            Walk& W = Walks[i];
            if (W.Capture > 0) {
                W.Value = W.Value << 8 | Byte;
                if (--W.Capture == 0 && SegmentData != UINT64_MAX && Seeks.size() < 64)
                    Seeks.push_back(SegmentData + W.Value);
                ++i;
                continue;
            }
            if (W.Have == 0 && At < W.NextAt) {
                ++i;
                continue;
            }
            const Outcome Result = Feed(W, Byte, At);
            if (Result == Outcome::Claimed)
                return Index; // the last byte of its size is withheld
            bool bDrop = Result == Outcome::Lost;
            bLost = bLost || bDrop;
            // Two walks that reach the same state go on as one.
            for (int j = 0; Result == Outcome::Moved && j < WalkCount && !bDrop; ++j)
                bDrop = j != i && SameAs(Walks[j], W);
            if (bDrop) {
                Walks[i] = Walks[--WalkCount];
                continue;
            }
            ++i;
        }
        for (int i = 0; i < PendingCount; ++i)
            Add(Pending[i]);
        PendingCount = 0;
        Recent = Recent << 8 | Byte;
        if (bEveryLevel1 && At >= 3 && IsEbmlTopLevel(Recent))
            Follow(At);
        if (Found)
            return Index;
        ++Index;
        ++At;
    }
    return Count;
}

void EbmlClaimFollower::Follow(std::uint64_t Offset)
{
    const std::uint64_t Start = Offset - 3;
    for (int i = 0; i < WalkCount; ++i) {
        const Walk& W = Walks[i];
        // One reading this header outside any master of known size goes where the new walk would.
        if (W.Have == 4 && W.HeaderAt == Start && W.bInSegment && W.Parents.DepthAt(Start) == 0)
            return;
    }
    // After it finds one the demuxer reads on in a segment of unknown size.
    Walk W;
    for (int i = 0; i < 4; ++i)
        W.Header[i] = std::uint8_t(Recent >> (8 * (3 - i)));
    W.Have = 4;
    W.HeaderAt = Start;
    W.NextAt = Start;
    W.bInSegment = true;
    Add(W);
}

void EbmlClaimFollower::Add(const Walk& Candidate)
{
    for (int i = 0; i < WalkCount; ++i)
        if (SameAs(Walks[i], Candidate))
            return;
    if (WalkCount < int(std::size(Walks))) {
        Walks[WalkCount++] = Candidate;
        return;
    }
    // No media file's elements can be read so many ways at once: the element whose path cannot
    // be followed is refused, with how far it would be skipped.
    if (!Found) {
        const int IdLength = std::max(1, EbmlNumberLength(Candidate.Header, 4, 4));
        std::uint64_t Id = 0;
        for (int i = 0; i < IdLength; ++i)
            Id = Id << 8 | Candidate.Header[i];
        Found = OversizedElement(Id, IdLength, Candidate.NextAt - std::min(Candidate.NextAt, At));
    }
}

bool EbmlClaimFollower::SameAs(const Walk& A, const Walk& B) const
{
    if (A.Have != 0 || B.Have != 0 || A.Capture != 0 || B.Capture != 0 || A.NextAt != B.NextAt ||
        A.bInSegment != B.bInSegment)
        return false;
    const int Depth = A.Parents.DepthAt(At);
    return Depth == B.Parents.DepthAt(At) && std::equal(A.Parents.Ends, A.Parents.Ends + Depth, B.Parents.Ends);
}

bool EbmlClaimFollower::Claims(std::uint64_t Id, std::uint64_t Size, std::uint64_t Data) const
{
    if (Bound)
        return Size > Bound;
    const std::uint64_t Left = FileSize - std::min(Data, FileSize);
    return Size > Left + (IsEbmlBlock(Id) ? kBlockClaimSlack : kClaimSlack);
}

EbmlClaimFollower::Outcome EbmlClaimFollower::Feed(Walk& W, std::uint8_t Byte, std::uint64_t Offset)
{
    if (W.Have == 0)
        W.HeaderAt = Offset;
    W.Header[W.Have++] = Byte;
    const int IdLength = EbmlNumberLength(W.Header, W.Have, 4);
    const int SizeLength = IdLength > 0 ? EbmlNumberLength(W.Header + IdLength, W.Have - IdLength, 8) : IdLength;
    if (IdLength < 0 || SizeLength < 0)
        return Outcome::Lost; // no EBML number: the demuxer fails there
    if (SizeLength == 0)
        return Outcome::Reading;
    const ByteReader FromHeader = [&W](std::uint64_t From, std::uint8_t* Out, std::size_t Size) {
        if (From + Size > std::uint64_t(W.Have))
            return false;
        std::memcpy(Out, W.Header + From, Size);
        return true;
    };
    std::uint64_t Id = 0, Size = 0;
    int Length = 0;
    bool bUnknown = false;
    (void)ReadEbmlNumber(FromHeader, 0, 4, true, &Id, &Length, &bUnknown);
    (void)ReadEbmlNumber(FromHeader, std::uint64_t(IdLength), 8, false, &Size, &Length, &bUnknown);
    W.Have = 0;
    const std::uint64_t Data = Offset + 1;
    // Skipping past the end of a file, the demuxer fails there.
    const auto SkipTo = [this, &W](std::uint64_t Next) {
        W.NextAt = Next;
        return !Bound && Next > FileSize ? Outcome::Lost : Outcome::Moved;
    };
    // Past its master's end, or of unknown size inside a master of known size: the demuxer
    // fails there.
    if (!W.Parents.Holds(W.HeaderAt, Data, Size, bUnknown) || (bUnknown && W.Parents.Depth > 0))
        return Outcome::Lost;
    // After the EBML header the demuxer reads one element for the segment: any other (a void
    // element too) it skips, and then looks for a level-1 element from before it.
    if (!W.bInSegment && W.Parents.Depth == 0 && Id != kEbmlMagic && Id != kEbmlSegment)
        return Outcome::Lost;
    W.bInSegment = W.bInSegment || Id == kEbmlSegment;
    bSawCluster = bSawCluster || Id == kEbmlCluster;
    if (Id == kEbmlSegment && SegmentData == UINT64_MAX)
        SegmentData = Data;
    // A file's seek head: the demuxer reads the level-1 elements at the positions it gives.
    if (Id == kEbmlSeekPosition && !Bound && !bUnknown && Size >= 1 && Size <= 8) {
        W.Capture = int(Size);
        W.Value = 0;
        return SkipTo(Data + Size);
    }
    if (IsEbmlMaster(Id) || IsEbmlClusterMaster(Id)) {
        // In a file, what a master of known size holds that ends further than any claim the
        // demuxer takes from the end of the file can claim no more than the file holds.
        if (!Bound && !bEveryLevel1 && !bUnknown && FileSize > kMostEbmlClaim &&
            Data + Size <= FileSize - kMostEbmlClaim) {
            W.NextAt = Data + Size;
            return Outcome::Moved;
        }
        // The demuxer skips a master it does not know where it stands, by its size: that
        // path is followed too.
        if (!bUnknown && (Bound || Data + Size <= FileSize)) {
            Walk& Past = Pending[PendingCount++];
            Past = W;
            Past.NextAt = Data + Size;
        }
        W.Parents.Enter(Data, Size, bUnknown);
        W.NextAt = Data;
        return Outcome::Moved;
    }
    if (bUnknown)
        return Outcome::Lost; // only a master may be of unknown size
    if ((IsEbmlBlock(Id) || IsEbmlReadWhole(Id)) && Claims(Id, Size, Data)) {
        Found = OversizedElement(Id, IdLength, Size);
        return Outcome::Claimed;
    }
    return SkipTo(Data + Size);
}

std::optional<OversizedChunk> FindOversizedChunk(const std::uint8_t* Bytes, std::size_t Size)
{
    return FindOversizedChunk(
        [Bytes, Size](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
            if (Offset > Size || Size - Offset < Count)
                return false;
            std::memcpy(Out, Bytes + Offset, Count);
            return true;
        },
        Size);
}

std::optional<OversizedChunk> FindOversizedChunkInFile(const std::string& Path)
{
    std::error_code Error;
    if (Path.empty() || !std::filesystem::is_regular_file(Path, Error))
        return std::nullopt;
    const std::uintmax_t Size = std::filesystem::file_size(Path, Error);
    if (Error)
        return std::nullopt;
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return std::nullopt;
    return FindOversizedChunk(
        [&In](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
            In.clear();
            In.seekg(static_cast<std::streamoff>(Offset));
            In.read(reinterpret_cast<char*>(Out), static_cast<std::streamsize>(Count));
            return In.gcount() == static_cast<std::streamsize>(Count);
        },
        Size);
}

std::string ClaimsMoreThanHeldText(const std::string& Path)
{
    const std::string Name = std::filesystem::path(Path).filename().string();
    return (Name.empty() ? Path : Name) + " " + kClaimsMoreThanHeld;
}

std::string RefusalForFile(const std::string& Path)
{
    return FindOversizedChunkInFile(Path) ? ClaimsMoreThanHeldText(Path) : std::string();
}

} // namespace MediaChunks
