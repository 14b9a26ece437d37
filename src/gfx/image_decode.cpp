// Image decoding.
//
// Sections, in order: [Errors], [Header sizes], [SVG by content], [SDL surfaces to RGBA8],
// [SVG through librsvg and cairo], [The bound of one SVG draw], [Entry points]
//
// Every size and offset is computed in 64 bits (uint64_t or size_t): sides are capped at
// kMaxImageSide, so width x height x 4 stays within 2^30 and no product overflows.
#include "gfx/image_decode.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>

#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "gfx/image_decode_xcf.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_image.h"
#include "services/forked_work.h"

namespace {

// ----
// [Errors]
// ----

constexpr const char* kErrorSvgOpen = "could not open SVG";
constexpr const char* kErrorSvgRender = "could not render SVG";
constexpr const char* kErrorInvalidDimensions = "decoded image has invalid dimensions";
constexpr const char* kErrorInvalidBytes = "invalid image bytes";
constexpr const char* kErrorBufferTooLarge = "image byte buffer too large";
constexpr const char* kErrorTooLarge = "image too large";
constexpr const char* kErrorDamaged = "image damaged";
constexpr const char* kErrorSvgUnnamed = "SVG images are decoded only from .svg and .svgz files";
// SDL_image fails some inputs (a GIF without frames) without saying why.
constexpr const char* kErrorUndecodable = "could not decode image";

// SDL2's memory streams take an int length.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 31;

void SetError(std::string* outError, const std::string& Text)
{
    if (outError)
        *outError = Text;
}

// SDL's text for the call that just failed; never empty, so a failure always says something.
std::string SdlError()
{
    std::string Text = sdl_compat::LastError();
    return Text.empty() ? kErrorUndecodable : Text;
}

bool SideTooLarge(std::uint64_t Width, std::uint64_t Height)
{
    return Width > std::uint64_t(kMaxImageSide) || Height > std::uint64_t(kMaxImageSide);
}

// ----
// [Header sizes]
// ----
// Every format SDL_image allocates from its header, read before decoding.
//
// SDL_image allocates a surface of the size a header declares before reading any pixel, so
// a file of a few dozen bytes can ask for gigabytes. Every format it decodes has a reader
// here: PNG, JPEG, BMP, GIF, PCX, PNM, QOI, TGA, TIFF, XCF, ILBM, XPM, XV, ICO/CUR and WebP
// (SVG never reaches it, see [SVG by content]). XCF is walked whole (image_decode_xcf.cpp), since its loader
// also allocates what offsets deep inside the file lead to. Anything malformed yields
// "unknown" and SDL_image gives its own verdict, except a damaged XCF.

using image_decode_detail::ReadAtFn;

// Reads from Count bytes at Bytes, which must outlive the reader.
ReadAtFn MemoryReader(const std::uint8_t* Bytes, std::size_t Count)
{
    return [Bytes, Count](std::uint64_t Offset, std::uint8_t* Out, std::size_t Wanted) {
        if (Offset > Count || Wanted > Count - Offset)
            return false;
        std::memcpy(Out, Bytes + Offset, Wanted);
        return true;
    };
}

ReadAtFn MemoryReader(const std::string& Text)
{
    return MemoryReader(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

struct HeaderSize
{
    bool Known = false;
    std::uint64_t Width = 0;
    std::uint64_t Height = 0;
    bool Damaged = false; // known to lead the loader outside the data
};

std::uint32_t BigEndian32(const std::uint8_t* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 24) | (std::uint32_t(Bytes[1]) << 16) | (std::uint32_t(Bytes[2]) << 8) |
           std::uint32_t(Bytes[3]);
}

std::uint32_t BigEndian16(const std::uint8_t* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 8) | std::uint32_t(Bytes[1]);
}

std::uint32_t LittleEndian16(const std::uint8_t* Bytes)
{
    return std::uint32_t(Bytes[0]) | (std::uint32_t(Bytes[1]) << 8);
}

std::uint32_t LittleEndian32(const std::uint8_t* Bytes)
{
    return std::uint32_t(Bytes[0]) | (std::uint32_t(Bytes[1]) << 8) | (std::uint32_t(Bytes[2]) << 16) |
           (std::uint32_t(Bytes[3]) << 24);
}

// PNG: 8-byte signature, then the IHDR chunk (length, "IHDR", width, height, all big-endian).
HeaderSize ProbePng(const ReadAtFn& Read)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::uint8_t Head[24];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || std::memcmp(Head, kSignature, 8) != 0 ||
        std::memcmp(Head + 12, "IHDR", 4) != 0)
        return Result;
    Result.Known = true;
    Result.Width = BigEndian32(Head + 16);
    Result.Height = BigEndian32(Head + 20);
    return Result;
}

// BMP: "BM", then after the file header the DIB header: its size, then the sides, 16-bit
// unsigned in the 12-byte OS/2 header, else 32-bit signed (a negative height means rows run
// top-down). SDL allocates and clears the whole surface before reading any pixel, so a
// 78-byte file can ask for gigabytes.
HeaderSize ProbeBmp(const ReadAtFn& Read)
{
    std::uint8_t Head[26];
    HeaderSize Result;
    if (!Read(0, Head, 22) || Head[0] != 'B' || Head[1] != 'M')
        return Result;
    const std::uint32_t InfoSize = LittleEndian32(Head + 14);
    if (InfoSize == 12) {
        Result.Known = true;
        Result.Width = LittleEndian16(Head + 18);
        Result.Height = LittleEndian16(Head + 20);
        return Result;
    }
    if (InfoSize < 40 || !Read(22, Head + 22, 4))
        return Result;
    const auto Magnitude = [](std::uint32_t Raw) {
        const std::int64_t Signed = static_cast<std::int32_t>(Raw);
        return static_cast<std::uint32_t>(Signed < 0 ? -Signed : Signed);
    };
    Result.Known = true;
    Result.Width = Magnitude(LittleEndian32(Head + 18));
    Result.Height = Magnitude(LittleEndian32(Head + 22));
    return Result;
}

// SDL_image's LZW decoder pushes each code's pixels on a stack of 8192 entries without a
// bound, and its table takes whatever a code names, defined or not, so a crafted stream
// builds a chain that loops (12 -> 11 -> 10 -> 12) and the decoder writes past its stack
// into its own state. This follows its table and its reading of the codes (least
// significant bit first across sub-blocks) up to the frame's last pixel, and is true when
// some code would push more than the stack holds. While every new entry's prefix is an older entry, as in every
// well-formed stream, no chain is longer than the table and none is walked. Once a code
// names an entry not made yet, chains are walked as the decoder walks them, within a
// budget past which the frame counts as damaged too.
bool GifCodesOverrunDecoder(const std::vector<std::uint8_t>& Data, std::uint8_t MinCodeSize, std::uint64_t Pixels,
                            std::uint64_t& Budget)
{
    constexpr int kTableSize = 1 << 12;
    constexpr std::uint64_t kStack = 2 * kTableSize;
    const std::uint64_t Bits = std::uint64_t(Data.size()) * 8;
    std::uint64_t Bit = 0;
    const auto NextCode = [&](int Size) {
        if (Bit + std::uint64_t(Size) >= Bits)
            return -1;
        int Code = 0;
        for (int Index = 0; Index < Size; ++Index, ++Bit)
            Code |= ((Data[Bit / 8] >> (Bit % 8)) & 1) << Index;
        return Code;
    };
    const int Clear = 1 << MinCodeSize;
    const int End = Clear + 1;
    // Prefix[k] is the code entry k continues (0 until it is made); Depth[k] the pixels its
    // chain pushes while no entry leads forward: 1 for a colour, 2 for an entry not made yet.
    std::vector<int> Prefix(kTableSize, 0);
    std::vector<int> Depth(kTableSize, 2);
    std::fill(Depth.begin(), Depth.begin() + std::min(Clear, kTableSize), 1);
    int CodeSize = MinCodeSize + 1;
    int MaxCodeSize = 2 * Clear;
    int MaxCode = Clear + 2;
    bool Forward = false; // some entry's prefix is not older than the entry
    const auto Reset = [&] {
        const int From = std::min(Clear, kTableSize), To = std::min(MaxCode, kTableSize);
        std::fill(Prefix.begin() + From, Prefix.begin() + To, 0);
        std::fill(Depth.begin() + From, Depth.begin() + To, 2);
        CodeSize = MinCodeSize + 1;
        MaxCodeSize = 2 * Clear;
        MaxCode = Clear + 2;
        Forward = false;
    };

    int Old = 0;
    do
        Old = NextCode(CodeSize);
    while (Old == Clear);
    if (Old < 0)
        return false;
    for (std::uint64_t Out = 1; Out < Pixels;) {
        int Code = NextCode(CodeSize);
        // Where the data ends (or its last block is cut short) the decoder still takes one
        // code from what its buffer holds, so any code at all: harmless unless a chain loops.
        if (Code < 0)
            return Forward;
        if (Code == End)
            return false;
        if (Code == Clear) {
            Reset();
            if ((Old = NextCode(CodeSize)) < 0)
                return false;
            ++Out;
            continue;
        }
        const int Incoming = Code;
        std::uint64_t Pushed = 0;
        if (Code >= MaxCode) {
            ++Pushed;
            Code = Old;
        }
        if (!Forward) {
            // Chains only lead to older entries: no longer than the table, and no loop.
            if (Code >= kTableSize)
                return false; // the decoder gives up here
            Pushed += static_cast<std::uint64_t>(Depth[Code]);
        } else {
            while (Code >= Clear) {
                if (Code >= kTableSize)
                    return false; // the decoder gives up here
                if (++Pushed > kStack || Budget == 0)
                    return true;
                --Budget;
                if (Code == Prefix[Code])
                    return false; // and here
                Code = Prefix[Code];
            }
            if (++Pushed > kStack)
                return true;
        }
        if (MaxCode < kTableSize) {
            Forward = Forward || Old >= MaxCode;
            if (!Forward)
                Depth[MaxCode] = Depth[Old] + 1;
            Prefix[MaxCode++] = Old;
            if (MaxCode >= MaxCodeSize && MaxCodeSize < kTableSize) {
                MaxCodeSize *= 2;
                ++CodeSize;
            }
        }
        Old = Incoming;
        Out += Pushed;
    }
    return false;
}

// GIF: the logical screen's sides follow the signature, then blocks. The walk mirrors
// SDL_image's: extension blocks are stepped over, any other byte is skipped, the trailer ends
// it. SDL_image passes over a frame whose LZW code size exceeds 12 bits, or whose width or
// height is 0, right after its code size byte and takes the next one it finds, so every
// image descriptor is judged, not only the first: its sides and its place on the canvas
// against the size cap, its pixels against the bytes after it, and its codes against the
// decoder's stack. Little-endian 16-bit throughout. A frame larger than those bytes could
// ever hold is damaged: LZW codes take at least 3 bits and none stands for more than 4096
// pixels, and SDL_image would allocate the whole frame for a few bytes.
HeaderSize ProbeGif(const ReadAtFn& Read, std::uint64_t Size)
{
    constexpr std::uint8_t kMaxLzwCodeSize = 12;
    std::uint8_t Head[13];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) ||
        (std::memcmp(Head, "GIF87a", 6) != 0 && std::memcmp(Head, "GIF89a", 6) != 0))
        return Result;
    Result.Known = true;
    Result.Width = LittleEndian16(Head + 6);
    Result.Height = LittleEndian16(Head + 8);

    std::uint64_t Offset = sizeof Head;
    if (Head[10] & 0x80)
        Offset += 3u << ((Head[10] & 0x07) + 1); // global colour table
    // Chains walked in frames whose codes name entries not made yet, for the whole file.
    std::uint64_t WalkBudget = std::uint64_t(1) << 26;
    // Steps over sub-blocks up to an empty one, keeping their bytes in Kept when given;
    // false at the end of the data. A block cut short is not kept: SDL_image drops it too.
    const auto SkipSubBlocks = [&](std::vector<std::uint8_t>* Kept = nullptr) {
        for (std::uint8_t Length = 1; Length != 0; Offset += Length) {
            if (!Read(Offset++, &Length, 1))
                return false;
            if (Kept && Length != 0) {
                const std::size_t At = Kept->size();
                Kept->resize(At + Length);
                if (!Read(Offset, Kept->data() + At, Length)) {
                    Kept->resize(At);
                    return false;
                }
            }
        }
        return true;
    };
    // Every read moves on, so the walk ends at the end of the data.
    std::uint8_t Introducer = 0;
    while (Read(Offset++, &Introducer, 1)) {
        if (Introducer == 0x3B) // trailer
            return Result;
        if (Introducer == 0x21) { // extension: label, then sub-blocks
            ++Offset;
            if (!SkipSubBlocks())
                return Result;
        } else if (Introducer == 0x2C) { // image descriptor: left, top, width, height, flags
            std::uint8_t Descriptor[9];
            if (!Read(Offset, Descriptor, sizeof Descriptor))
                return Result;
            Offset += sizeof Descriptor;
            const std::uint64_t FrameWidth = LittleEndian16(Descriptor + 4);
            const std::uint64_t FrameHeight = LittleEndian16(Descriptor + 6);
            Result.Width = std::max({Result.Width, FrameWidth, LittleEndian16(Descriptor) + FrameWidth});
            Result.Height = std::max({Result.Height, FrameHeight, LittleEndian16(Descriptor + 2) + FrameHeight});
            if (SideTooLarge(Result.Width, Result.Height))
                return Result;
            const std::uint64_t After = Size > Offset ? Size - Offset : 0;
            if (FrameWidth * FrameHeight > After * 8 / 3 * 4096) {
                Result.Damaged = true;
                return Result;
            }
            if (Descriptor[8] & 0x80)
                Offset += 3u << ((Descriptor[8] & 0x07) + 1); // local colour table
            std::uint8_t CodeSize = 0;
            if (!Read(Offset++, &CodeSize, 1))
                return Result;
            // A frame SDL_image passes over (its code size is invalid, or it has no pixels, so
            // no surface is made) is left right there: its search goes on byte by byte.
            const bool PassedOver = CodeSize > kMaxLzwCodeSize || FrameWidth == 0 || FrameHeight == 0;
            if (PassedOver)
                continue;
            std::vector<std::uint8_t> Codes;
            const bool Whole = SkipSubBlocks(&Codes);
            if (GifCodesOverrunDecoder(Codes, CodeSize, FrameWidth * FrameHeight, WalkBudget)) {
                Result.Damaged = true;
                return Result;
            }
            if (!Whole)
                return Result;
        }
    }
    return Result;
}

// Start-of-frame markers carry the frame size; C4 (DHT), C8 (JPG) and CC (DAC) do not.
bool IsStartOfFrame(std::uint8_t Marker)
{
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

// JPEG: walk the marker segments after SOI up to the first SOF (precision, height, width).
// Stops at the scan or the end of the image, so a file without a frame header is unknown.
// The decoder reads every segment before the frame, however many, and so does this.
HeaderSize ProbeJpeg(const ReadAtFn& Read)
{
    HeaderSize Result;
    std::uint64_t Offset = 2;
    // Each step moves at least two bytes on, so the walk ends with the data.
    for (;;) {
        std::uint8_t Byte = 0;
        if (!Read(Offset, &Byte, 1) || Byte != 0xFF)
            return Result;
        // Any number of 0xFF fill bytes may precede the marker.
        do {
            if (!Read(++Offset, &Byte, 1))
                return Result;
        } while (Byte == 0xFF);
        const std::uint8_t Marker = Byte;
        ++Offset;
        if (Marker == 0x01 || Marker == 0xD8 || (Marker >= 0xD0 && Marker <= 0xD7))
            continue; // standalone markers have no length
        if (Marker == 0xD9 || Marker == 0xDA)
            return Result;
        std::uint8_t Length[2];
        if (!Read(Offset, Length, 2))
            return Result;
        const std::uint32_t SegmentLength = BigEndian16(Length);
        if (SegmentLength < 2)
            return Result;
        if (IsStartOfFrame(Marker)) {
            std::uint8_t Frame[5];
            if (!Read(Offset + 2, Frame, 5))
                return Result;
            Result.Known = true;
            Result.Height = BigEndian16(Frame + 1);
            Result.Width = BigEndian16(Frame + 3);
            return Result;
        }
        Offset += SegmentLength;
    }
}

// A cursor over ReadAtFn for the text headers (PNM, XPM, XV), one byte at a time.
struct ByteCursor
{
    const ReadAtFn& Read;
    std::uint64_t Offset = 0;

    bool Next(std::uint8_t& Byte) { return Read(Offset++, &Byte, 1); }
};

// The C locale's isspace, as SDL_image's text readers use it.
bool IsSpace(std::uint8_t Byte)
{
    return Byte == ' ' || (Byte >= '\t' && Byte <= '\r');
}

bool IsDigit(std::uint8_t Byte)
{
    return Byte >= '0' && Byte <= '9';
}

// Saturates here: any side past this is too large whatever the reader would make of it.
constexpr std::uint64_t kSaturatedSide = std::uint64_t(1) << 40;

// The decimal digits starting at Byte, saturating; Byte ends as the first byte after them,
// or 0 where the data ends.
std::uint64_t ReadDigits(ByteCursor& Cursor, std::uint8_t& Byte)
{
    std::uint64_t Value = 0;
    while (IsDigit(Byte)) {
        Value = std::min(Value * 10 + (Byte - '0'), kSaturatedSide);
        if (!Cursor.Next(Byte))
            Byte = 0;
    }
    return Value;
}

// sscanf's "%d" as SDL_image uses it: spaces, an optional sign, digits. A negative number
// yields false (the loaders refuse it); one too long for an int saturates, so it is refused
// here rather than wrapped as sscanf would.
bool ScanDecimal(ByteCursor& Cursor, std::uint8_t& Byte, std::uint64_t& Value)
{
    while (IsSpace(Byte))
        if (!Cursor.Next(Byte))
            return false;
    bool Negative = false;
    if (Byte == '+' || Byte == '-') {
        Negative = Byte == '-';
        if (!Cursor.Next(Byte))
            return false;
    }
    if (!IsDigit(Byte))
        return false;
    Value = ReadDigits(Cursor, Byte);
    return !Negative || Value == 0;
}

// PCX: manufacturer 10, version 5, encoding 0 or 1, then Xmin, Ymin, Xmax, Ymax as
// little-endian 16-bit; each side is max - min + 1. The fields are read signed, as SDL_image
// reads them, and unsigned, as some writers mean them; the larger side counts.
HeaderSize ProbePcx(const ReadAtFn& Read)
{
    std::uint8_t Head[12];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || Head[0] != 10 || Head[1] != 5 || Head[2] > 1)
        return Result;
    const auto Side = [&Head](int Min, int Max) {
        const std::int64_t Unsigned = std::int64_t(LittleEndian16(Head + Max)) - LittleEndian16(Head + Min) + 1;
        const std::int64_t Signed = std::int64_t(static_cast<std::int16_t>(LittleEndian16(Head + Max))) -
                                    static_cast<std::int16_t>(LittleEndian16(Head + Min)) + 1;
        return static_cast<std::uint64_t>(std::max<std::int64_t>({Unsigned, Signed, 0}));
    };
    Result.Known = true;
    Result.Width = Side(4, 8);
    Result.Height = Side(6, 10);
    return Result;
}

// PNM (P1 to P6, ASCII and binary): width and height are the first two decimal numbers
// after the magic, with spaces and "#" comments (to the end of the line) between them,
// read the way SDL_image reads them.
HeaderSize ProbePnm(const ReadAtFn& Read)
{
    std::uint8_t Magic[2];
    HeaderSize Result;
    if (!Read(0, Magic, 2) || Magic[0] != 'P' || Magic[1] < '1' || Magic[1] > '6')
        return Result;
    ByteCursor Cursor{Read, 2};
    std::uint64_t Sides[2] = {0, 0};
    for (std::uint64_t& Side : Sides) {
        std::uint8_t Byte = 0;
        do {
            if (!Cursor.Next(Byte))
                return Result;
            if (Byte == '#')
                do {
                    if (!Cursor.Next(Byte))
                        return Result;
                } while (Byte != '\r' && Byte != '\n');
        } while (IsSpace(Byte));
        if (!IsDigit(Byte))
            return Result;
        Side = ReadDigits(Cursor, Byte);
    }
    Result.Known = true;
    Result.Width = Sides[0];
    Result.Height = Sides[1];
    return Result;
}

// QOI: "qoif", then width and height as big-endian 32-bit.
HeaderSize ProbeQoi(const ReadAtFn& Read)
{
    std::uint8_t Head[12];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || std::memcmp(Head, "qoif", 4) != 0)
        return Result;
    Result.Known = true;
    Result.Width = BigEndian32(Head + 4);
    Result.Height = BigEndian32(Head + 8);
    return Result;
}

// TGA has no magic: SDL_image takes a file for TGA only by its ".tga" name, and then tries
// nothing else. Width and height are little-endian 16-bit at 12 and 14.
HeaderSize ProbeTga(const ReadAtFn& Read)
{
    std::uint8_t Head[18];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head))
        return Result;
    Result.Known = true;
    Result.Width = LittleEndian16(Head + 12);
    Result.Height = LittleEndian16(Head + 14);
    return Result;
}

// TIFF (classic, "II*\0" or "MM\0*"): ImageWidth (256) and ImageLength (257) of the first
// image file directory, the only one SDL_image decodes; later pages are never allocated, so
// their sizes are not judged. Every entry of that directory is read (at most 65535), and a
// tag given twice counts with its larger value.
HeaderSize ProbeTiff(const ReadAtFn& Read)
{
    std::uint8_t Head[8];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head))
        return Result;
    const bool Little = std::memcmp(Head, "II*\0", 4) == 0;
    if (!Little && std::memcmp(Head, "MM\0*", 4) != 0)
        return Result;
    const auto U16 = [Little](const std::uint8_t* B) { return Little ? LittleEndian16(B) : BigEndian16(B); };
    const auto U32 = [Little](const std::uint8_t* B) { return Little ? LittleEndian32(B) : BigEndian32(B); };

    const std::uint64_t Directory = U32(Head + 4);
    std::uint8_t Count[2];
    if (!Read(Directory, Count, 2))
        return Result;
    const std::uint32_t Entries = U16(Count);
    bool HasWidth = false, HasHeight = false;
    for (std::uint32_t Index = 0; Index < Entries; ++Index) {
        std::uint8_t Entry[12];
        if (!Read(Directory + 2 + std::uint64_t(Index) * 12, Entry, sizeof Entry))
            break;
        const std::uint32_t Tag = U16(Entry);
        if (Tag != 256 && Tag != 257)
            continue;
        // libtiff takes the value from any integer type; LONG8 (16 to 18) lies elsewhere.
        std::uint64_t Value = 0;
        switch (U16(Entry + 2)) {
        case 1: case 6: Value = Entry[8]; break;
        case 3: case 8: Value = U16(Entry + 8); break;
        case 4: case 9: Value = U32(Entry + 8); break;
        case 16: case 17: case 18: {
            std::uint8_t Wide[8];
            if (!Read(U32(Entry + 8), Wide, sizeof Wide))
                continue;
            const std::uint64_t High = U32(Little ? Wide + 4 : Wide), Low = U32(Little ? Wide : Wide + 4);
            Value = High ? kSaturatedSide : Low;
            break;
        }
        default: continue;
        }
        if (Tag == 256) {
            Result.Width = std::max(Result.Width, Value);
            HasWidth = true;
        } else {
            Result.Height = std::max(Result.Height, Value);
            HasHeight = true;
        }
    }
    Result.Known = HasWidth || HasHeight;
    return Result;
}

// XCF: judged by the whole walk, which knows the pixel cap; the sides it reports only say
// whether they fit.
HeaderSize ProbeXcf(const ReadAtFn& Read, std::uint64_t Size)
{
    HeaderSize Result;
    switch (image_decode_detail::JudgeXcf(Read, Size, kMaxImageSide)) {
    case image_decode_detail::XcfVerdict::NotXcf: break;
    case image_decode_detail::XcfVerdict::Fine: {
        // The loader makes its surfaces of the canvas's sides, which the walk has read.
        std::uint8_t Sides[8];
        Result.Known = Read(14, Sides, sizeof Sides);
        Result.Width = BigEndian32(Sides);
        Result.Height = BigEndian32(Sides + 4);
        break;
    }
    case image_decode_detail::XcfVerdict::TooLarge:
        Result.Known = true;
        Result.Width = Result.Height = kSaturatedSide;
        break;
    case image_decode_detail::XcfVerdict::Damaged:
        Result.Known = true;
        Result.Damaged = true;
        break;
    }
    return Result;
}

// ILBM and PBM ("FORM", size, "ILBM" or "PBM "): the BMHD chunk holds width and height as
// big-endian 16-bit. The chunks up to BODY are walked by their (even-padded) sizes; every
// BMHD met counts.
HeaderSize ProbeLbm(const ReadAtFn& Read)
{
    std::uint8_t Head[12];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || std::memcmp(Head, "FORM", 4) != 0 ||
        (std::memcmp(Head + 8, "ILBM", 4) != 0 && std::memcmp(Head + 8, "PBM ", 4) != 0))
        return Result;
    // Each chunk moves on at least 8 bytes, so the walk ends with the data.
    std::uint64_t Offset = 12;
    std::uint8_t Chunk[12];
    while (Read(Offset, Chunk, 8) && std::memcmp(Chunk, "BODY", 4) != 0) {
        const std::uint64_t Size = BigEndian32(Chunk + 4);
        if (std::memcmp(Chunk, "BMHD", 4) == 0 && Read(Offset + 8, Chunk + 8, 4)) {
            Result.Known = true;
            Result.Width = std::max<std::uint64_t>(Result.Width, BigEndian16(Chunk + 8));
            Result.Height = std::max<std::uint64_t>(Result.Height, BigEndian16(Chunk + 10));
        }
        Offset += 8 + Size + (Size & 1);
    }
    return Result;
}

// SDL_image's XPM loader trusts what the header says of the colour lines and rows:
// - it allocates the colours' keys and table (colours x characters per pixel) and each row
//   buffer (width x characters per pixel) before reading them;
// - it copies a colour line's first characters-per-pixel bytes as its key and reads on
//   past them, whatever the line's length (a read past the line's buffer);
// - with at most 256 colours of one character, it looks each pixel up in its table without
//   checking that the character was defined (a null read that ends the process).
// Such a file is damaged. Strings are read as the loader reads them: each starts after the
// next '"'; the header and colour lines end at the following '"', and a pixel row is the
// next width x characters-per-pixel + 3 bytes, taken only when all of them are there.
bool XpmDamaged(const ReadAtFn& Read, std::uint64_t Size)
{
    ByteCursor Cursor{Read, 0};
    const auto SkipToQuote = [&Cursor] {
        std::uint8_t Byte = 0;
        do {
            if (!Cursor.Next(Byte))
                return false;
        } while (Byte != '"');
        return true;
    };
    const auto QuotedLine = [&](std::string& Line) {
        Line.clear();
        if (!SkipToQuote())
            return false;
        for (std::uint8_t Byte = 0;;) {
            if (!Cursor.Next(Byte))
                return false;
            if (Byte == '"')
                return true;
            Line.push_back(static_cast<char>(Byte));
        }
    };
    std::string Header;
    if (!QuotedLine(Header))
        return false;
    const ReadAtFn FromHeader = MemoryReader(Header);
    ByteCursor InHeader{FromHeader, 0};
    std::uint64_t Fields[4] = {0, 0, 0, 0}; // width, height, colours, characters per pixel
    std::uint8_t Byte = 0;
    if (!InHeader.Next(Byte))
        return false;
    for (std::uint64_t& Field : Fields)
        if (!ScanDecimal(InHeader, Byte, Field))
            return false; // the loader refuses the header itself
    const std::uint64_t Width = Fields[0], Height = Fields[1], Colours = Fields[2], Chars = Fields[3];
    if (Width == 0 || Height == 0 || Colours == 0 || Chars == 0)
        return false;
    if (Colours > Size / Chars || Width > Size / Chars || Width * Chars + 3 > Size)
        return true;
    const bool LookedUpUnchecked = Chars == 1 && Colours <= 256;
    bool Defined[256] = {};
    std::string Line;
    for (std::uint64_t Index = 0; Index < Colours; ++Index) {
        if (!QuotedLine(Line))
            return false;
        if (Line.size() < Chars + 1)
            return true;
        Defined[static_cast<std::uint8_t>(Line[0])] = true;
    }
    if (!LookedUpUnchecked)
        return false;
    std::vector<std::uint8_t> Row(static_cast<std::size_t>(Width) + 3);
    for (std::uint64_t Y = 0; Y < Height; ++Y) {
        if (!SkipToQuote() || !Read(Cursor.Offset, Row.data(), Row.size()))
            return false;
        Cursor.Offset += Row.size();
        for (std::uint64_t X = 0; X < Width; ++X)
            if (!Defined[Row[static_cast<std::size_t>(X)]])
                return true;
    }
    return false;
}

// XPM: "/* XPM */", then the first quoted string holds "width height colours chars".
// SDL_image skips to the first double quote whatever comes before it, and so does this.
HeaderSize ProbeXpm(const ReadAtFn& Read, std::uint64_t Size)
{
    std::uint8_t Magic[9];
    HeaderSize Result;
    if (!Read(0, Magic, sizeof Magic) || std::memcmp(Magic, "/* XPM */", 9) != 0)
        return Result;
    ByteCursor Cursor{Read, 9};
    std::uint8_t Byte = 0;
    do {
        if (!Cursor.Next(Byte))
            return Result;
    } while (Byte != '"');
    if (!Cursor.Next(Byte) || !ScanDecimal(Cursor, Byte, Result.Width) ||
        !ScanDecimal(Cursor, Byte, Result.Height))
        return Result;
    Result.Known = true;
    if (!SideTooLarge(Result.Width, Result.Height))
        Result.Damaged = XpmDamaged(Read, Size);
    return Result;
}

// XV thumbnails: the line "P7 332", comment lines up to "#END_OF_COMMENTS", then the line
// "width height". Lines are read as SDL_image reads them: carriage returns dropped, at most
// 1023 bytes each; "#BUILTIN:" ends the header without an image.
HeaderSize ProbeXv(const ReadAtFn& Read)
{
    std::uint8_t Magic[6];
    HeaderSize Result;
    if (!Read(0, Magic, sizeof Magic) || std::memcmp(Magic, "P7 332", 6) != 0)
        return Result;
    ByteCursor Cursor{Read, 0};
    std::string Line;
    const auto NextLine = [&] {
        Line.clear();
        std::uint8_t Byte = 0;
        while (Line.size() < 1024) {
            if (!Cursor.Next(Byte))
                return false;
            if (Byte == '\n')
                return true;
            if (Byte != '\r')
                Line.push_back(static_cast<char>(Byte));
        }
        return false;
    };
    if (!NextLine())
        return Result;
    while (NextLine()) {
        if (Line.compare(0, 9, "#BUILTIN:") == 0)
            return Result;
        if (Line.compare(0, 16, "#END_OF_COMMENTS") != 0)
            continue;
        if (!NextLine())
            return Result;
        const ReadAtFn FromLine = MemoryReader(Line);
        ByteCursor InLine{FromLine, 0};
        std::uint8_t Byte = 0;
        if (InLine.Next(Byte) && ScanDecimal(InLine, Byte, Result.Width) && ScanDecimal(InLine, Byte, Result.Height))
            Result.Known = true;
        return Result;
    }
    return Result;
}

// ICO and CUR: a directory of up to 65535 entries, each pointing at a BITMAPINFOHEADER
// whose signed width and height (twice the rows: colour and mask) SDL_image allocates. It
// picks one entry; every entry is judged.
HeaderSize ProbeIco(const ReadAtFn& Read)
{
    std::uint8_t Head[6];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || LittleEndian16(Head) != 0 ||
        (LittleEndian16(Head + 2) != 1 && LittleEndian16(Head + 2) != 2) || LittleEndian16(Head + 4) == 0)
        return Result;
    const std::uint32_t Entries = LittleEndian16(Head + 4);
    for (std::uint32_t Index = 0; Index < Entries; ++Index) {
        std::uint8_t Entry[16], Info[12];
        if (!Read(6 + std::uint64_t(Index) * 16, Entry, sizeof Entry))
            break;
        if (!Read(LittleEndian32(Entry + 12), Info, sizeof Info) || LittleEndian32(Info) != 40)
            continue;
        const std::int64_t Width = static_cast<std::int32_t>(LittleEndian32(Info + 4));
        const std::int64_t Height = static_cast<std::int32_t>(LittleEndian32(Info + 8)) / 2;
        Result.Known = true;
        Result.Width = std::max<std::uint64_t>(Result.Width, static_cast<std::uint64_t>(std::max<std::int64_t>(Width, 0)));
        Result.Height = std::max<std::uint64_t>(Result.Height, static_cast<std::uint64_t>(std::max<std::int64_t>(Height, 0)));
    }
    return Result;
}

// WebP: the extended format's canvas (VP8X, 24-bit sides minus one), else the sides of a
// lone lossless (VP8L, 14-bit sides minus one after its signature byte) or lossy (VP8, 14-bit
// sides after its start code) bitstream.
HeaderSize ProbeWebp(const ReadAtFn& Read)
{
    std::uint8_t Head[30];
    HeaderSize Result;
    if (!Read(0, Head, 16) || std::memcmp(Head, "RIFF", 4) != 0 || std::memcmp(Head + 8, "WEBP", 4) != 0)
        return Result;
    if (std::memcmp(Head + 12, "VP8X", 4) == 0 && Read(16, Head + 16, 14)) {
        const auto Little24 = [](const std::uint8_t* B) {
            return std::uint64_t(B[0]) | (std::uint64_t(B[1]) << 8) | (std::uint64_t(B[2]) << 16);
        };
        Result.Known = true;
        Result.Width = Little24(Head + 24) + 1;
        Result.Height = Little24(Head + 27) + 1;
    } else if (std::memcmp(Head + 12, "VP8L", 4) == 0 && Read(16, Head + 16, 9) && Head[20] == 0x2F) {
        const std::uint32_t Bits = LittleEndian32(Head + 21);
        Result.Known = true;
        Result.Width = (Bits & 0x3FFF) + 1;
        Result.Height = ((Bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(Head + 12, "VP8 ", 4) == 0 && Read(16, Head + 16, 14) && Head[23] == 0x9D &&
               Head[24] == 0x01 && Head[25] == 0x2A) {
        Result.Known = true;
        Result.Width = LittleEndian16(Head + 26) & 0x3FFF;
        Result.Height = LittleEndian16(Head + 28) & 0x3FFF;
    }
    return Result;
}

// ----
// [SVG by content]
// ----
// SDL_image takes data for SVG when "<svg" comes before the first NUL of its first 4095
// bytes, and rasterises it at whatever size it declares (leaking a little on the way). No
// SVG reaches it: in memory it is refused, and a file holding one takes the librsvg route
// whatever its name. Besides SDL_image's own rule, XML text (after a byte order mark and
// white space, in UTF-8 or UTF-16) with an svg element further on counts as SVG, and so
// does gzip data (SVGZ) whose text does, so that every SVG gets the same clear answer.

constexpr std::size_t kSvgSniffBytes = 8192;

bool MentionsSvgElement(const std::uint8_t* Bytes, std::size_t Count)
{
    const std::size_t End = std::find(Bytes, Bytes + Count, std::uint8_t(0)) - Bytes;
    static constexpr char kMark[] = "<svg";
    return std::search(Bytes, Bytes + End, kMark, kMark + 4) != Bytes + End;
}

// Text in one byte per character: UTF-8 as it is, UTF-16 (told by its mark, or by a "<"
// beside a NUL) with every other byte kept.
std::string NarrowText(const std::uint8_t* Bytes, std::size_t Count)
{
    const bool Little = Count >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == '<' && Bytes[1] == 0));
    const bool Big = Count >= 2 && ((Bytes[0] == 0xFE && Bytes[1] == 0xFF) || (Bytes[0] == 0 && Bytes[1] == '<'));
    if (!Little && !Big)
        return std::string(reinterpret_cast<const char*>(Bytes), Count);
    const bool Marked = Bytes[0] == 0xFF || Bytes[0] == 0xFE;
    const std::size_t Low = Little ? 0 : 1;
    std::string Text;
    for (std::size_t At = Marked ? 2 : 0; At + 1 < Count; At += 2)
        Text.push_back(Bytes[At + 1 - Low] == 0 ? char(Bytes[At + Low]) : '?');
    return Text;
}

bool TextIsSvg(const std::string& Text)
{
    std::size_t At = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (At < Text.size() && IsSpace(static_cast<std::uint8_t>(Text[At])))
        ++At;
    return At < Text.size() && Text[At] == '<' &&
           MentionsSvgElement(reinterpret_cast<const std::uint8_t*>(Text.data()) + At, Text.size() - At);
}

// The first Wanted bytes that gzip data inflates to (fewer when it ends or is damaged).
std::string InflatedHead(const std::uint8_t* Bytes, std::size_t Count, std::size_t Wanted)
{
    GZlibDecompressor* Inflater = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
    std::string Out(Wanted, '\0');
    std::size_t InAt = 0, OutAt = 0;
    while (OutAt < Wanted) {
        gsize Read = 0, Written = 0;
        GError* Error = nullptr;
        const GConverterResult Result =
            g_converter_convert(G_CONVERTER(Inflater), Bytes + InAt, Count - InAt, Out.data() + OutAt, Wanted - OutAt,
                                G_CONVERTER_INPUT_AT_END, &Read, &Written, &Error);
        g_clear_error(&Error);
        InAt += Read;
        OutAt += Written;
        if (Result != G_CONVERTER_CONVERTED || (Read == 0 && Written == 0))
            break;
    }
    g_object_unref(Inflater);
    Out.resize(OutAt);
    return Out;
}

// Count bytes from the start of an image (a file's first kSvgSniffBytes will do).
bool IsSvgContent(const std::uint8_t* Bytes, std::size_t Count)
{
    // SDL_image reads a PNM before it looks for SVG (its other text formats come after).
    if (Count >= 3 && Bytes[0] == 'P' && Bytes[1] >= '1' && Bytes[1] <= '6' && IsSpace(Bytes[2]))
        return false;
    if (MentionsSvgElement(Bytes, std::min<std::size_t>(Count, 4095)))
        return true;
    const std::size_t Head = std::min(Count, kSvgSniffBytes);
    if (Head >= 3 && Bytes[0] == 0x1F && Bytes[1] == 0x8B && Bytes[2] == 8) {
        const std::string Inflated = InflatedHead(Bytes, Count, kSvgSniffBytes);
        const auto* Text = reinterpret_cast<const std::uint8_t*>(Inflated.data());
        return MentionsSvgElement(Text, std::min<std::size_t>(Inflated.size(), 4095)) ||
               TextIsSvg(NarrowText(Text, Inflated.size()));
    }
    return TextIsSvg(NarrowText(Bytes, Head));
}

// Each reader checks its own magic, and no two magics overlap, so the order is free; a file
// taken for TGA by its name is read as TGA only, as SDL_image does.
HeaderSize ProbeHeaderSize(const ReadAtFn& Read, std::uint64_t Size, bool NamedTga)
{
    if (NamedTga)
        return ProbeTga(Read);
    // These three also judge what lies past the header, for which they need the size.
    if (HeaderSize Xcf = ProbeXcf(Read, Size); Xcf.Known)
        return Xcf;
    if (HeaderSize Xpm = ProbeXpm(Read, Size); Xpm.Known)
        return Xpm;
    if (HeaderSize Gif = ProbeGif(Read, Size); Gif.Known)
        return Gif;
    using Probe = HeaderSize (*)(const ReadAtFn&);
    static constexpr Probe kProbes[] = {ProbePng, ProbeBmp, ProbePcx, ProbePnm, ProbeQoi,
                                        ProbeTiff, ProbeLbm, ProbeXv,  ProbeIco, ProbeWebp};
    for (const Probe Reader : kProbes)
        if (const HeaderSize Size = Reader(Read); Size.Known)
            return Size;
    std::uint8_t Soi[2];
    if (Read(0, Soi, 2) && Soi[0] == 0xFF && Soi[1] == 0xD8)
        return ProbeJpeg(Read);
    return {};
}

// The error for a header that refuses the image of HeldBytes bytes; empty when none does.
std::string HeaderVerdict(const HeaderSize& Size, std::uint64_t HeldBytes)
{
    if (!Size.Known)
        return {};
    if (Size.Damaged)
        return kErrorDamaged;
    if (SideTooLarge(Size.Width, Size.Height))
        return kErrorTooLarge;
    const std::int64_t Held = static_cast<std::int64_t>(std::min<std::uint64_t>(HeldBytes, INT64_MAX));
    if (PictureClaimsMoreThanHeld(Size.Width, Size.Height, Held))
        return "image header claims " + std::to_string(Size.Width) + " × " + std::to_string(Size.Height) +
               " pixels but holds " + std::to_string(HeldBytes) + " bytes";
    return {};
}

std::string JudgeBeforeDecoding(const std::uint8_t* Bytes, std::size_t ByteCount)
{
    return HeaderVerdict(ProbeHeaderSize(MemoryReader(Bytes, ByteCount), ByteCount, false), ByteCount);
}

// SDL_image hands IMG_Load the text after the path's last dot as the type, compared without
// case; "tga" is the only type it decodes by that name alone.
bool NamedTga(const std::string& Path)
{
    const std::size_t Dot = Path.rfind('.');
    if (Dot == std::string::npos || Path.size() - Dot != 4)
        return false;
    for (std::size_t Index = 0; Index < 3; ++Index)
        if (std::tolower(static_cast<unsigned char>(Path[Dot + 1 + Index])) != "tga"[Index])
            return false;
    return true;
}

// A file that cannot be opened is not judged here; SDL_image reports it. The stream's buffer
// serves the byte-by-byte reads of the text headers.
std::string JudgeBeforeDecoding(const std::string& Path)
{
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
        return {};
    const auto Read = [&](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
        if (Offset > std::uint64_t(INT64_MAX) || ::fseeko(File, static_cast<off_t>(Offset), SEEK_SET) != 0)
            return false;
        return std::fread(Out, 1, Count, File) == Count;
    };
    std::uint64_t Size = 0;
    if (::fseeko(File, 0, SEEK_END) == 0) {
        const off_t End = ::ftello(File);
        Size = End > 0 ? static_cast<std::uint64_t>(End) : 0;
    }
    std::string Error = HeaderVerdict(ProbeHeaderSize(Read, Size, NamedTga(Path)), Size);
    if (Error.empty()) {
        std::vector<std::uint8_t> Head(static_cast<std::size_t>(std::min<std::uint64_t>(Size, kSvgSniffBytes)));
        if (Read(0, Head.data(), Head.size()) && IsSvgContent(Head.data(), Head.size()))
            Error = kErrorSvgUnnamed;
    }
    std::fclose(File);
    return Error;
}

// ----
// [SDL surfaces to RGBA8]
// ----

// Converts a decoded surface, dropping any row padding; Surface stays owned by the caller.
bool SurfaceToRGBA(SDL_Surface* Surface, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
                   std::string* outError)
{
    outPixels.clear();
    outWidth = 0;
    outHeight = 0;

    // What the header readers could not judge is caught here, before the conversion allocates.
    const sdl_compat::SurfacePixels Decoded = sdl_compat::PixelsOf(Surface);
    if (SideTooLarge(static_cast<std::uint32_t>(std::max(Decoded.Width, 0)),
                     static_cast<std::uint32_t>(std::max(Decoded.Height, 0)))) {
        SetError(outError, kErrorTooLarge);
        return false;
    }

    SDL_Surface* Converted = sdl_compat::ConvertToRGBA32(Surface);
    if (!Converted) {
        SetError(outError, SdlError());
        return false;
    }
    const sdl_compat::SurfacePixels Rgba = sdl_compat::PixelsOf(Converted);
    outWidth = Rgba.Width;
    outHeight = Rgba.Height;
    if (Rgba.Width <= 0 || Rgba.Height <= 0 || !Rgba.Pixels) {
        SetError(outError, kErrorInvalidDimensions);
        sdl_compat::DestroySurface(Converted);
        return false;
    }

    const std::size_t Width = static_cast<std::size_t>(Rgba.Width);
    const std::size_t Height = static_cast<std::size_t>(Rgba.Height);
    const std::size_t RowBytes = Width * 4;
    outPixels.resize(RowBytes * Height);
    for (std::size_t Row = 0; Row < Height; ++Row)
        std::memcpy(outPixels.data() + Row * RowBytes, Rgba.Pixels + Row * static_cast<std::size_t>(Rgba.Pitch),
                    RowBytes);
    sdl_compat::DestroySurface(Converted);
    return true;
}

// ----
// [SVG through librsvg and cairo]
// ----

// The extension as std::filesystem defines it (".svg" as a whole name has none), lowered
// byte by byte.
bool HasSvgExtension(const std::string& Path)
{
    std::string Extension = std::filesystem::path(Path).extension().string();
    for (char& Byte : Extension)
        Byte = static_cast<char>(std::tolower(static_cast<unsigned char>(Byte)));
    return Extension == ".svg" || Extension == ".svgz";
}

bool UsableSide(double Side)
{
    return std::isfinite(Side) && Side > 0.0;
}

// Intrinsic pixel size, else the viewBox, else 512 x 512.
void ChooseSvgSize(RsvgHandle* Handle, double& Width, double& Height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(Handle, &Width, &Height) && UsableSide(Width) &&
        UsableSide(Height))
        return;
    gboolean HasViewBox = FALSE;
    RsvgRectangle ViewBox{};
    rsvg_handle_get_intrinsic_dimensions(Handle, nullptr, nullptr, nullptr, nullptr, &HasViewBox, &ViewBox);
    if (HasViewBox && UsableSide(ViewBox.width) && UsableSide(ViewBox.height)) {
        Width = ViewBox.width;
        Height = ViewBox.height;
        return;
    }
    Width = 512.0;
    Height = 512.0;
}

// Only larger documents shrink; a side that rounds to 0 becomes 1.
int ScaledSvgSide(double Side, double Scale)
{
    return static_cast<int>(std::clamp(std::lround(Side * Scale), 1L, long(kMaxSvgSide)));
}

// The draw itself; only ever run in a forked child (DrawSvgBounded), since a small document
// can expand to billions of shapes or filter passes.
bool DrawSvg(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
             std::string* outError)
{
    outPixels.clear();
    outWidth = 0;
    outHeight = 0;

    GError* Error = nullptr;
    RsvgHandle* Handle = rsvg_handle_new_from_file(Path.c_str(), &Error);
    if (!Handle) {
        SetError(outError, Error && Error->message ? Error->message : kErrorSvgOpen);
        g_clear_error(&Error);
        return false;
    }
    g_clear_error(&Error);

    double DocWidth = 0.0, DocHeight = 0.0;
    ChooseSvgSize(Handle, DocWidth, DocHeight);
    const double Scale = std::min(double(kMaxSvgSide) / std::max(DocWidth, DocHeight), 1.0);
    const int Width = ScaledSvgSide(DocWidth, Scale);
    const int Height = ScaledSvgSide(DocHeight, Scale);

    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* Context = cairo_create(Surface);
    cairo_set_source_rgba(Context, 0.0, 0.0, 0.0, 0.0);
    cairo_set_operator(Context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(Context);
    cairo_set_operator(Context, CAIRO_OPERATOR_OVER);
    const RsvgRectangle Viewport{0.0, 0.0, double(Width), double(Height)};
    const bool Rendered = rsvg_handle_render_document(Handle, Context, &Viewport, &Error);
    cairo_destroy(Context);

    if (!Rendered || cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
        SetError(outError, Error && Error->message ? Error->message : kErrorSvgRender);
        g_clear_error(&Error);
        cairo_surface_destroy(Surface);
        g_object_unref(Handle);
        return false;
    }
    g_clear_error(&Error);

    // ARGB32 is a native-endian word per pixel (alpha in the high byte), already
    // premultiplied; the bytes are reordered only, never divided.
    cairo_surface_flush(Surface);
    const unsigned char* Source = cairo_image_surface_get_data(Surface);
    const std::size_t Stride = static_cast<std::size_t>(cairo_image_surface_get_stride(Surface));
    const std::size_t Columns = static_cast<std::size_t>(Width);
    const std::size_t Rows = static_cast<std::size_t>(Height);
    outPixels.resize(Columns * Rows * 4);
    std::uint8_t* Out = outPixels.data();
    for (std::size_t Row = 0; Row < Rows; ++Row, Source += Stride) {
        for (std::size_t Column = 0; Column < Columns; ++Column) {
            std::uint32_t Pixel;
            std::memcpy(&Pixel, Source + Column * 4, 4);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 16);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 8);
            *Out++ = static_cast<std::uint8_t>(Pixel);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 24);
        }
    }
    outWidth = Width;
    outHeight = Height;
    cairo_surface_destroy(Surface);
    g_object_unref(Handle);
    return true;
}

// ----
// [The bound of one SVG draw]
// ----
// A few kilobytes of SVG can ask for billions of shapes (<use> of <use>), filter passes over
// huge areas or hundreds of megabytes of inflated text, and librsvg draws them all. So the
// draw runs in a forked child with a deadline and an address-space limit; past either the
// document is refused, and the caller goes on as for any image that fails. The child answers
// "E" and the error text, or "O", the width and height (4 bytes each, native order) and the
// pixels.
//
// The parent never draws an SVG itself, so no thread pool of librsvg's (rayon) exists in it
// when a child is forked: a child starts its own, of a fixed small size.

constexpr const char* kErrorSvgTooLong = "SVG takes too long to draw";
constexpr const char* kErrorSvgTooLarge = "SVG takes too much memory to draw";

// About what a 2048 x 2048 draw needs with a layer or a filter pass beside its target surface
// (16 MiB each), and what is left of a second for the caller.
constexpr std::chrono::milliseconds kSvgDrawDeadline{1000};
constexpr std::size_t kSvgDrawAddressSpace = std::size_t(96) << 20;
constexpr unsigned kSvgDrawCpuSeconds = 3;
constexpr const char* kSvgDrawThreads = "2";
constexpr std::size_t kSvgDrawThreadStack = std::size_t(1) << 20;

// Files refused by the bound, so that a folder shown twice costs the wait once: the file's
// identity (path, device, inode, size, change and modification times) and why. A changed
// file is drawn anew.
constexpr std::size_t kRememberedRefusals = 64;

struct RefusedSvg
{
    std::string Key;
    std::string Error;
};

std::mutex gRefusedSvgMutex;
std::deque<RefusedSvg> gRefusedSvgs;

std::string SvgFileKey(const std::string& Path)
{
    struct stat Info{};
    if (::stat(Path.c_str(), &Info) != 0)
        return {};
    return Path + '\n' + std::to_string(Info.st_dev) + ':' + std::to_string(Info.st_ino) + ':' +
           std::to_string(Info.st_size) + ':' + std::to_string(Info.st_mtim.tv_sec) + '.' +
           std::to_string(Info.st_mtim.tv_nsec) + ':' + std::to_string(Info.st_ctim.tv_sec) + '.' +
           std::to_string(Info.st_ctim.tv_nsec);
}

std::string RememberedRefusal(const std::string& Key)
{
    const std::lock_guard<std::mutex> Lock(gRefusedSvgMutex);
    for (const RefusedSvg& Refused : gRefusedSvgs)
        if (Refused.Key == Key)
            return Refused.Error;
    return {};
}

void RememberRefusal(const std::string& Key, const std::string& Error)
{
    const std::lock_guard<std::mutex> Lock(gRefusedSvgMutex);
    if (gRefusedSvgs.size() >= kRememberedRefusals)
        gRefusedSvgs.pop_front();
    gRefusedSvgs.push_back({Key, Error});
}

// Runs in the child. Its limit counts address space, so what a thread reserves and never
// uses is kept small: one malloc arena (each further one reserves 64 MiB) and 1 MiB stacks
// for the threads librsvg and pango start (8 MiB each by default).
std::string DrawSvgAnswer(const std::string& Path)
{
    ::setenv("RAYON_NUM_THREADS", kSvgDrawThreads, 1);
    ::mallopt(M_ARENA_MAX, 1);
    pthread_attr_t Threads;
    if (::pthread_attr_init(&Threads) == 0) {
        ::pthread_attr_setstacksize(&Threads, kSvgDrawThreadStack);
        ::pthread_setattr_default_np(&Threads);
        ::pthread_attr_destroy(&Threads);
    }
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    if (!DrawSvg(Path, Pixels, Width, Height, &Error))
        return "E" + (Error.empty() ? std::string(kErrorSvgRender) : Error);
    std::string Answer(1 + 2 * sizeof(int), 'O');
    std::memcpy(Answer.data() + 1, &Width, sizeof Width);
    std::memcpy(Answer.data() + 1 + sizeof Width, &Height, sizeof Height);
    Answer.append(reinterpret_cast<const char*>(Pixels.data()), Pixels.size());
    return Answer;
}

// The child's answer into the outputs; false with the error when it is one or is malformed.
bool TakeSvgAnswer(const std::string& Answer, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
                   std::string& Error)
{
    if (!Answer.empty() && Answer[0] == 'E') {
        Error = Answer.size() > 1 ? Answer.substr(1) : kErrorSvgRender;
        return false;
    }
    constexpr std::size_t kHead = 1 + 2 * sizeof(int);
    int Width = 0, Height = 0;
    if (Answer.size() >= kHead && Answer[0] == 'O') {
        std::memcpy(&Width, Answer.data() + 1, sizeof Width);
        std::memcpy(&Height, Answer.data() + 1 + sizeof Width, sizeof Height);
    }
    if (Width < 1 || Height < 1 || Width > kMaxSvgSide || Height > kMaxSvgSide ||
        Answer.size() - kHead != std::size_t(Width) * std::size_t(Height) * 4) {
        Error = kErrorSvgRender;
        return false;
    }
    outPixels.assign(Answer.begin() + kHead, Answer.end());
    outWidth = Width;
    outHeight = Height;
    return true;
}

bool LoadSvg(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
             std::string* outError)
{
    outPixels.clear();
    outWidth = 0;
    outHeight = 0;
    const std::string Key = SvgFileKey(Path);
    if (!Key.empty()) {
        if (std::string Error = RememberedRefusal(Key); !Error.empty()) {
            SetError(outError, Error);
            return false;
        }
    }

    ForkedWorkLimits Limits;
    Limits.Deadline = kSvgDrawDeadline;
    Limits.AddedAddressSpace = kSvgDrawAddressSpace;
    Limits.CpuSeconds = kSvgDrawCpuSeconds;
    const ForkedWorkResult Child = RunForkedWork([&] { return DrawSvgAnswer(Path); }, Limits);
    std::string Error;
    bool bBound = false;
    if (Child.End == ForkedWorkEnd::StartFailed) {
        Error = kErrorSvgRender;
    } else if (Child.End == ForkedWorkEnd::Deadline ||
               (WIFSIGNALED(Child.WaitStatus) && WTERMSIG(Child.WaitStatus) == SIGXCPU)) {
        Error = kErrorSvgTooLong;
        bBound = true;
    } else if (!WIFEXITED(Child.WaitStatus) || WEXITSTATUS(Child.WaitStatus) != 0 || Child.Answer.empty()) {
        // Ended without its answer: an allocation past the limit aborted it.
        Error = kErrorSvgTooLarge;
        bBound = true;
    } else if (TakeSvgAnswer(Child.Answer, outPixels, outWidth, outHeight, Error)) {
        return true;
    }
    if (bBound && !Key.empty())
        RememberRefusal(Key, Error);
    SetError(outError, Error);
    return false;
}

} // namespace

// ----
// [Entry points]
// ----

bool LoadImageRGBAFromFile(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth,
                           int& outHeight, std::string* outError)
{
    if (HasSvgExtension(Path))
        return LoadSvg(Path, outPixels, outWidth, outHeight, outError);

    if (const std::string Error = JudgeBeforeDecoding(Path); !Error.empty()) {
        SetError(outError, Error);
        return false;
    }
    SDL_Surface* Decoded = sdl_compat::LoadImageFile(Path.c_str());
    if (!Decoded) {
        SetError(outError, SdlError());
        return false;
    }
    const bool Ok = SurfaceToRGBA(Decoded, outPixels, outWidth, outHeight, outError);
    sdl_compat::DestroySurface(Decoded);
    return Ok;
}

bool LoadImageRGBAFromMemory(const void* Bytes, std::size_t ByteCount, std::vector<std::uint8_t>& outPixels,
                             int& outWidth, int& outHeight, std::string* outError)
{
    if (!Bytes || ByteCount == 0) {
        SetError(outError, kErrorInvalidBytes);
        return false;
    }
    if (ByteCount >= kMaxImageBytes) {
        SetError(outError, kErrorBufferTooLarge);
        return false;
    }
    if (IsSvgContent(static_cast<const std::uint8_t*>(Bytes), ByteCount)) {
        SetError(outError, kErrorSvgUnnamed);
        return false;
    }
    if (const std::string Error = JudgeBeforeDecoding(static_cast<const std::uint8_t*>(Bytes), ByteCount); !Error.empty()) {
        SetError(outError, Error);
        return false;
    }
    SDL_Surface* Decoded = sdl_compat::LoadImageMemory(Bytes, ByteCount);
    if (!Decoded) {
        SetError(outError, SdlError());
        return false;
    }
    const bool Ok = SurfaceToRGBA(Decoded, outPixels, outWidth, outHeight, outError);
    sdl_compat::DestroySurface(Decoded);
    return Ok;
}
