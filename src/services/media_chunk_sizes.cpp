#include "services/media_chunk_sizes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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

OversizedChunk Oversized(const std::uint8_t* Id, std::uint32_t Size)
{
    OversizedChunk Out;
    for (int i = 0; i < 4; ++i)
        Out.Id += Id[i] >= 0x20 && Id[i] < 0x7F ? char(Id[i]) : '?';
    Out.Size = Size;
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

std::optional<OversizedChunk> WalkWaveOrAiff(const ByteReader& Read, std::uint64_t FileSize, bool bAiff)
{
    const auto Size32 = bAiff ? BigEndian32 : LittleEndian32;
    // Chunks are padded to an even size. The walk ends where the demuxer's does: at a chunk
    // that runs past the end, which it leaves unread unless it would take that chunk in.
    std::uint64_t At = 12;
    std::uint8_t Chunk[12];
    while (At + 8 <= FileSize && Read(At, Chunk, 8)) {
        const std::uint32_t Size = Size32(Chunk + 4);
        const std::uint64_t Left = FileSize - At - 8;
        if (Size > Left) {
            if (IsReadWhole(Chunk, !bAiff))
                return Oversized(Chunk, Size);
            break; // the samples cut off, or what follows them: a tag footer, padding, a cut chunk
        }
        // The INFO reader checks an entry only against its list's declared size.
        if (!bAiff && Is(Chunk, "LIST")) {
            const std::uint64_t End = At + 8 + Size;
            for (std::uint64_t Sub = At + 12; Sub + 8 <= End && Read(Sub, Chunk + 4, 8);) {
                const std::uint32_t SubSize = Size32(Chunk + 8);
                if (SubSize > FileSize - Sub - 8)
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
            if (Size > 0 && IsReadWhole(Chunk, !bAiff))
                return Oversized(Chunk, Size);
        }
    }
    return std::nullopt;
}

// An AVI's list type, or zeros when the list is too short to hold one.
void ListType(const ByteReader& Read, std::uint64_t At, std::uint32_t Size, std::uint8_t* Out)
{
    std::fill(Out, Out + 4, std::uint8_t(0));
    if (Size >= 4)
        (void)Read(At + 8, Out, 4);
}

// Every chunk of an AVI list other than "movi" is header the demuxer reads: stream headers,
// their format and data (taken whole into the codec's extradata), names and INFO entries (each
// allocated by its size, checked only against the list's declared size). All of it must lie
// within the file.
std::optional<OversizedChunk> WalkAviList(const ByteReader& Read, std::uint64_t FileSize, std::uint64_t Begin,
                                          std::uint64_t End, int Depth)
{
    std::uint8_t Chunk[8], Type[4];
    for (std::uint64_t At = Begin; At + 8 <= End && At + 8 <= FileSize && Read(At, Chunk, 8);) {
        const std::uint32_t Size = LittleEndian32(Chunk + 4);
        if (Size > FileSize - At - 8)
            return Oversized(Chunk, Size);
        if (Is(Chunk, "LIST") && Depth < 8) {
            ListType(Read, At, Size, Type);
            if (!Is(Type, "movi"))
                if (auto Found = WalkAviList(Read, FileSize, At + 12, At + 8 + Size, Depth + 1))
                    return Found;
        }
        At += 8 + std::uint64_t(Size) + (Size & 1);
    }
    return std::nullopt;
}

std::optional<OversizedChunk> WalkAvi(const ByteReader& Read, std::uint64_t FileSize)
{
    // Chunks the demuxer takes whole wherever it meets them.
    static constexpr const char* kReadWhole[] = {"strf", "strd", "strn", "vedt"};
    std::uint64_t At = 12;
    std::uint8_t Chunk[8], Type[4];
    while (At + 8 <= FileSize && Read(At, Chunk, 8)) {
        const std::uint32_t Size = LittleEndian32(Chunk + 4);
        // An OpenDML file goes on in "RIFF" "AVIX" parts, each holding more lists.
        if (Is(Chunk, "RIFF")) {
            At += 12;
            continue;
        }
        const bool bList = Is(Chunk, "LIST");
        if (bList)
            ListType(Read, At, Size, Type);
        const bool bMovi = bList && Is(Type, "movi");
        if (Size > FileSize - At - 8) {
            if (bList ? !bMovi : std::any_of(std::begin(kReadWhole), std::end(kReadWhole),
                                             [&Chunk](const char* Id) { return Is(Chunk, Id); }))
                return Oversized(Chunk, Size);
            break; // the frames cut off, or a cut index or chunk after them
        }
        if (bList && !bMovi)
            if (auto Found = WalkAviList(Read, FileSize, At + 12, At + 8 + Size, 1))
                return Found;
        At += 8 + std::uint64_t(Size) + (Size & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<OversizedChunk> FindOversizedChunk(const ByteReader& Read, std::uint64_t FileSize)
{
    std::uint8_t Head[12];
    if (FileSize < sizeof(Head) || !Read(0, Head, sizeof(Head)))
        return std::nullopt;
    const bool bRiff = Is(Head, "RIFF") || Is(Head, "RF64") || Is(Head, "BW64");
    if (bRiff && Is(Head + 8, "WAVE"))
        return WalkWaveOrAiff(Read, FileSize, false);
    if (Is(Head, "FORM") && (Is(Head + 8, "AIFF") || Is(Head + 8, "AIFC")))
        return WalkWaveOrAiff(Read, FileSize, true);
    // The forms the AVI demuxer takes: "AVI ", "AVIX", "AVI\x19", "AMV ".
    if (Is(Head, "RIFF") && (std::memcmp(Head + 8, "AVI", 3) == 0 || Is(Head + 8, "AMV ")))
        return WalkAvi(Read, FileSize);
    return std::nullopt;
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
