// The XCF walk: header, property lists, layer and channel offsets, each layer's hierarchy,
// its first level and that level's tiles, in the order and with the arithmetic of
// SDL_image's loader. Anything it would read from outside the file, allocate beyond the
// file's size or the pixel cap, or read more than once is refused before it runs.
#include "gfx/image_decode_xcf.h"

#include <algorithm>
#include <cstring>

namespace image_decode_detail {
namespace {

// Property ids whose payload SDL_image reads at a fixed size, whatever the length field
// says; GIMP writes exactly these lengths, so any other length is damage.
constexpr std::uint32_t kPropEnd = 0;
constexpr std::uint32_t kPropColormap = 1;
constexpr std::uint32_t kPropOpacity = 6;
constexpr std::uint32_t kPropVisible = 8;
constexpr std::uint32_t kPropOffsets = 15;
constexpr std::uint32_t kPropColor = 16;
constexpr std::uint32_t kPropCompression = 17;

constexpr std::uint8_t kCompressionNone = 0;
constexpr std::uint8_t kCompressionRle = 1;

constexpr std::uint64_t kTileSide = 64;
// SDL_image skips a layer whose hierarchy has more bytes per pixel than this.
constexpr std::uint32_t kMaxBytesPerPixel = 4;
// SDL_image keeps offsets in 32 bits; a larger one would be cut to another place.
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

std::uint32_t BigEndian32(const std::uint8_t* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 24) | (std::uint32_t(Bytes[1]) << 16) | (std::uint32_t(Bytes[2]) << 8) |
           std::uint32_t(Bytes[3]);
}

class XcfWalk
{
public:
    XcfWalk(const ReadAtFn& Read, std::uint64_t Size, std::uint64_t MaxSide)
        : Read(Read), Size(Size), MaxSide(MaxSide), Budget(Size / 4 + 4096)
    {
    }

    XcfVerdict Run()
    {
        std::uint8_t Head[26];
        if (!Read(0, Head, 9) || std::memcmp(Head, "gimp xcf ", 9) != 0)
            return XcfVerdict::NotXcf;
        if (!Read(0, Head, sizeof Head))
            return XcfVerdict::Damaged;
        if (Head[9] == 'v' && IsDigit(Head[10]) && IsDigit(Head[11]) && IsDigit(Head[12]))
            Version = (Head[10] - '0') * 100 + (Head[11] - '0') * 10 + (Head[12] - '0');
        if (!Sides(BigEndian32(Head + 14), BigEndian32(Head + 18)))
            return Verdict;

        std::uint64_t Position = Version >= 4 ? 30 : 26; // the precision follows from version 4
        if (!Properties(Position, &Compression))
            return Verdict;
        // SDL_image refuses other compressions (zlib, zstd) before it allocates anything.
        if (Compression != kCompressionNone && Compression != kCompressionRle)
            return XcfVerdict::Fine;
        DataStart = Position;

        // Layer offsets, then channel offsets, each list ending with 0.
        for (bool Channels : {false, true}) {
            for (;;) {
                std::uint64_t Offset = 0;
                if (!ListEntry(Position, Offset))
                    return Verdict;
                if (Offset == 0)
                    break;
                if (!(Channels ? Channel(Offset) : Layer(Offset)))
                    return Verdict;
            }
        }
        return XcfVerdict::Fine;
    }

private:
    static bool IsDigit(std::uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }

    bool Fail(XcfVerdict Why)
    {
        Verdict = Why;
        return false;
    }

    // Every property, list entry and structure read costs one step. A well-formed file
    // reads each of its bytes at most once, so it stays within a quarter of its size;
    // overlapping structures (several layers sharing one tile list, lists running into
    // each other) would make SDL_image read them again for every reference.
    bool Step()
    {
        if (Budget == 0)
            return Fail(XcfVerdict::Damaged);
        --Budget;
        return true;
    }

    bool Sides(std::uint64_t Width, std::uint64_t Height)
    {
        return (Width <= MaxSide && Height <= MaxSide) || Fail(XcfVerdict::TooLarge);
    }

    // A structure's first fields: width and height, judged; one step of the budget.
    bool SidesAt(std::uint64_t Offset, std::uint32_t& Width, std::uint32_t& Height)
    {
        return Step() && U32At(Offset, Width) && U32At(Offset + 4, Height) && Sides(Width, Height);
    }

    bool U32At(std::uint64_t Position, std::uint32_t& Value)
    {
        std::uint8_t Bytes[4];
        if (!Read(Position, Bytes, sizeof Bytes))
            return Fail(XcfVerdict::Damaged);
        Value = BigEndian32(Bytes);
        return true;
    }

    // An offset field: 32-bit, 64-bit from version 11.
    bool OffsetAt(std::uint64_t& Position, std::uint64_t& Offset)
    {
        std::uint8_t Bytes[8];
        const std::size_t Width = Version >= 11 ? 8 : 4;
        if (!Read(Position, Bytes, Width))
            return Fail(XcfVerdict::Damaged);
        Position += Width;
        Offset = Width == 8 ? (std::uint64_t(BigEndian32(Bytes)) << 32) | BigEndian32(Bytes + 4) : BigEndian32(Bytes);
        return true;
    }

    // One entry of a 0-terminated offset list: the list must end inside the file, and every
    // offset point past the header into the file.
    bool ListEntry(std::uint64_t& Position, std::uint64_t& Offset)
    {
        if (!Step() || !OffsetAt(Position, Offset))
            return false;
        return Offset == 0 || Inside(Offset) || Fail(XcfVerdict::Damaged);
    }

    bool Inside(std::uint64_t Offset) const { return Offset >= DataStart && Offset < Size && Offset <= kMaxOffset; }

    // A property list up to PROP_END. Compression, when given, receives the last
    // PROP_COMPRESSION value.
    bool Properties(std::uint64_t& Position, std::uint8_t* CompressionOut)
    {
        for (;;) {
            std::uint8_t Head[8];
            if (!Step())
                return false;
            if (!Read(Position, Head, sizeof Head))
                return Fail(XcfVerdict::Damaged); // the list runs off the end
            const std::uint32_t Id = BigEndian32(Head);
            const std::uint64_t Length = BigEndian32(Head + 4);
            Position += sizeof Head;
            if (Length > Size - std::min(Position, Size))
                return Fail(XcfVerdict::Damaged);
            std::uint64_t Expected = Length;
            switch (Id) {
            case kPropColormap: {
                // SDL_image allocates three bytes per declared colour.
                std::uint32_t Colours = 0;
                if (!U32At(Position, Colours))
                    return false;
                Expected = 4 + 3 * std::uint64_t(Colours);
                break;
            }
            case kPropOffsets: Expected = 8; break;
            case kPropOpacity:
            case kPropVisible: Expected = 4; break;
            case kPropColor: Expected = 3; break;
            case kPropCompression: Expected = 1; break;
            default: break;
            }
            if (Length != Expected)
                return Fail(XcfVerdict::Damaged);
            if (Id == kPropCompression && CompressionOut) {
                std::uint8_t Value = 0;
                if (!Read(Position, &Value, 1))
                    return Fail(XcfVerdict::Damaged);
                *CompressionOut = Value;
            }
            Position += Length;
            if (Id == kPropEnd)
                return true;
        }
    }

    // A name: its length, then that many bytes, all inside the file.
    bool Name(std::uint64_t& Position)
    {
        std::uint32_t Length = 0;
        if (!U32At(Position, Length))
            return false;
        Position += 4;
        if (Length > Size - std::min(Position, Size))
            return Fail(XcfVerdict::Damaged);
        Position += Length;
        return true;
    }

    bool Layer(std::uint64_t Offset)
    {
        std::uint32_t Width = 0, Height = 0;
        if (!SidesAt(Offset, Width, Height))
            return false;
        std::uint64_t Position = Offset + 12; // sides, then the layer type
        std::uint64_t Hierarchy = 0, Mask = 0;
        if (!Name(Position) || !Properties(Position, nullptr) || !OffsetAt(Position, Hierarchy) ||
            !OffsetAt(Position, Mask))
            return false;
        // The mask is never read; the hierarchy always is.
        if (!Inside(Hierarchy))
            return Fail(XcfVerdict::Damaged);
        return HierarchyAt(Hierarchy);
    }

    bool HierarchyAt(std::uint64_t Offset)
    {
        std::uint32_t Width = 0, Height = 0, BytesPerPixel = 0;
        if (!SidesAt(Offset, Width, Height) || !U32At(Offset + 8, BytesPerPixel))
            return false;
        if (BytesPerPixel > kMaxBytesPerPixel)
            return true; // SDL_image skips the layer
        // Every level offset is looked at; only the first level is read.
        std::uint64_t Position = Offset + 12, First = 0;
        for (;;) {
            std::uint64_t Level = 0;
            if (!ListEntry(Position, Level))
                return false;
            if (Level == 0)
                break;
            if (First == 0)
                First = Level;
        }
        return First == 0 || LevelAt(First, BytesPerPixel);
    }

    // The tiles cover the level in rows of 64 x 64 pixels (narrower at the right and bottom
    // edges). SDL_image reads each tile's bytes up to the next tile's offset when that lies
    // further on, else six bytes per pixel, and copies BytesPerPixel bytes per pixel out of
    // an uncompressed tile.
    bool LevelAt(std::uint64_t Offset, std::uint32_t BytesPerPixel)
    {
        std::uint32_t Width = 0, Height = 0;
        if (!SidesAt(Offset, Width, Height))
            return false;
        std::uint64_t Position = Offset + 8, Tile = 0, TileX = 0, TileY = 0;
        bool Covered = false;
        if (!ListEntry(Position, Tile))
            return false;
        while (Tile != 0) {
            std::uint64_t Next = 0;
            if (!ListEntry(Position, Next))
                return false;
            if (!Covered) {
                const std::uint64_t TileWidth = TileX + kTileSide > Width ? Width % kTileSide : kTileSide;
                const std::uint64_t TileHeight = TileY + kTileSide > Height ? Height % kTileSide : kTileSide;
                const std::uint64_t Length = Next > Tile ? Next - Tile : TileWidth * TileHeight * 6;
                const std::uint64_t Needed = TileWidth * TileHeight * BytesPerPixel;
                if (Compression == kCompressionNone && (Length < Needed || Needed > Size - Tile))
                    return Fail(XcfVerdict::Damaged);
                TileX += kTileSide;
                if (TileX >= Width) {
                    TileX = 0;
                    TileY += kTileSide;
                }
                Covered = TileY >= Height;
            }
            Tile = Next;
        }
        return true;
    }

    bool Channel(std::uint64_t Offset)
    {
        std::uint32_t Width = 0, Height = 0;
        if (!SidesAt(Offset, Width, Height))
            return false;
        std::uint64_t Position = Offset + 8, Hierarchy = 0;
        // SDL_image reads the channel's hierarchy offset but never what lies there.
        return Name(Position) && Properties(Position, nullptr) && OffsetAt(Position, Hierarchy);
    }

    const ReadAtFn& Read;
    const std::uint64_t Size;
    const std::uint64_t MaxSide;
    std::uint64_t Budget;
    int Version = 0;
    std::uint8_t Compression = kCompressionNone;
    std::uint64_t DataStart = 0;
    XcfVerdict Verdict = XcfVerdict::Fine;
};

} // namespace

XcfVerdict JudgeXcf(const ReadAtFn& Read, std::uint64_t FileSize, std::uint64_t MaxSide)
{
    return XcfWalk(Read, FileSize, MaxSide).Run();
}

} // namespace image_decode_detail
