// SpringMapLoader::ReconstructSMTTerrainTexture: the full terrain texture from the SMT tile
// files the map names, 8 texels per square. Every tile file is held in memory until the
// texture is done, so their total is bounded.
#include "spring/springmap_loader.h"

#include <cstring>
#include <new>

#include "spring/springmap_files.h"

namespace {

constexpr std::uint64_t kSmtHeaderBytes = 32;
constexpr std::uint64_t kSmtTileRecordBytes = 680; // 512 of DXT1, then smaller mip levels
constexpr std::uint64_t kSmtTileBlockBytes = 512;  // 8 × 8 blocks of 8 bytes
constexpr std::uint64_t kSmtMaxHeldBytes = std::uint64_t(2) << 30;
constexpr int kSmtMaxSquares = 2048;
constexpr int kSmtTexelsPerSquare = 8;
constexpr int kSmtTileTexels = 32;

struct SmtHeldFile
{
    std::vector<std::uint8_t> Bytes;
    std::uint64_t First = 0;
    std::uint64_t Count = 0;
};

std::int32_t SmtReadInt32(const std::uint8_t* At)
{
    return static_cast<std::int32_t>(std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 |
                                     std::uint32_t(At[2]) << 16 | std::uint32_t(At[3]) << 24);
}

// A stored name tried as it stands only when it stays inside the map's folder: relative and
// without a ".." component.
bool SmtNameStaysInFolder(const std::string& Name)
{
    if (Name.empty() || Name[0] == '/')
        return false;
    std::size_t Start = 0;
    while (Start <= Name.size()) {
        std::size_t End = Name.find_first_of("/\\", Start);
        if (End == std::string::npos)
            End = Name.size();
        if (Name.compare(Start, End - Start, "..") == 0)
            return false;
        Start = End + 1;
    }
    return true;
}

bool SmtReadTileFile(const std::string& Folder, const std::string& Name, std::uint64_t Wanted,
                     std::vector<std::uint8_t>& Out)
{
    if (SmtNameStaysInFolder(Name) && tarvik_spring::ReadMapFileBytes(Folder + Name, Wanted, false, Out))
        return true;
    const std::size_t Slash = Name.find_last_of("/\\");
    const std::string Last = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
    return tarvik_spring::ReadMapFileBytes(Folder + Last, Wanted, false, Out);
}

bool SmtHeaderFits(const std::vector<std::uint8_t>& File, std::uint32_t TileCount)
{
    if (File.size() < kSmtHeaderBytes || std::memcmp(File.data(), "spring tilefile", 15) != 0)
        return false;
    return SmtReadInt32(&File[16]) == 1 && std::int64_t(SmtReadInt32(&File[20])) >= std::int64_t(TileCount) &&
           SmtReadInt32(&File[24]) == kSmtTileTexels && SmtReadInt32(&File[28]) == 1 &&
           File.size() >= kSmtHeaderBytes + std::uint64_t(TileCount) * kSmtTileRecordBytes;
}

} // namespace

bool SpringMapLoader::ReconstructSMTTerrainTexture(std::vector<std::uint8_t>& RGBA, int& Width, int& Height) const
{
    std::vector<std::uint8_t>().swap(RGBA);
    Width = 0;
    Height = 0;
    if (!bLoaded || TileFiles.empty() || TileIndices.empty() || MapSquaresX < 1 || MapSquaresX > kSmtMaxSquares ||
        MapSquaresY < 1 || MapSquaresY > kSmtMaxSquares)
        return false;
    Width = kSmtTexelsPerSquare * MapSquaresX;
    Height = kSmtTexelsPerSquare * MapSquaresY;
    const int TilesX = (MapSquaresX + 3) / 4;
    const int TilesY = (MapSquaresY + 3) / 4;
    if (TileIndices.size() < std::size_t(TilesX) * std::size_t(TilesY))
        return false;

    // Only the records the map takes are read of each file; their total, like the tile count,
    // is settled before any file is read.
    std::uint64_t TotalTiles = 0;
    std::uint64_t HeldBytes = 0;
    for (const TileFileReference& Reference : TileFiles) {
        TotalTiles += Reference.TileCount;
        HeldBytes += kSmtHeaderBytes + std::uint64_t(Reference.TileCount) * kSmtTileRecordBytes;
    }
    if (TotalTiles > 0xFFFFFFFFull || HeldBytes > kSmtMaxHeldBytes)
        return false;

    std::string Folder = SourcePath;
    const std::size_t Slash = Folder.find_last_of('/');
    Folder = Slash == std::string::npos ? std::string() : Folder.substr(0, Slash + 1);

    std::vector<SmtHeldFile> Files(TileFiles.size());
    std::uint64_t First = 0;
    for (std::size_t Index = 0; Index < TileFiles.size(); ++Index) {
        const TileFileReference& Reference = TileFiles[Index];
        const std::uint64_t Wanted = kSmtHeaderBytes + std::uint64_t(Reference.TileCount) * kSmtTileRecordBytes;
        SmtHeldFile& Held = Files[Index];
        if (!SmtReadTileFile(Folder, Reference.Path, Wanted, Held.Bytes) || !SmtHeaderFits(Held.Bytes, Reference.TileCount))
            return false;
        Held.First = First;
        Held.Count = Reference.TileCount;
        First += Reference.TileCount;
    }

    // Each tile of the terrain resolved to its 512 bytes of DXT1 blocks.
    std::vector<const std::uint8_t*> Tiles(std::size_t(TilesX) * std::size_t(TilesY), nullptr);
    for (std::size_t Index = 0; Index < Tiles.size(); ++Index) {
        const std::uint64_t Number = TileIndices[Index];
        for (const SmtHeldFile& Held : Files) {
            if (Number < Held.First || Number - Held.First >= Held.Count)
                continue;
            const std::uint64_t Offset = kSmtHeaderBytes + (Number - Held.First) * kSmtTileRecordBytes;
            if (Offset + kSmtTileBlockBytes <= Held.Bytes.size())
                Tiles[Index] = Held.Bytes.data() + Offset;
            break;
        }
        if (Tiles[Index] == nullptr)
            return false;
    }

    try {
        RGBA.assign(std::size_t(Width) * std::size_t(Height) * 4, 0);
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(RGBA);
        return false;
    }
    // Each block decoded once; the last tile column and row of a map whose size is not a
    // multiple of 4 squares are clipped at the texture's edge.
    std::uint8_t Pixels[64];
    for (int TY = 0; TY < TilesY; ++TY) {
        for (int TX = 0; TX < TilesX; ++TX) {
            const std::uint8_t* Tile = Tiles[std::size_t(TY) * TilesX + TX];
            for (int Block = 0; Block < 64; ++Block) {
                const int X0 = TX * kSmtTileTexels + (Block % 8) * 4;
                const int Y0 = TY * kSmtTileTexels + (Block / 8) * 4;
                if (X0 >= Width || Y0 >= Height)
                    continue;
                springmap_detail::DecodeDXT1Block(Tile + Block * 8, Pixels);
                for (int Row = 0; Row < 4 && Y0 + Row < Height; ++Row) {
                    const int Columns = Width - X0 < 4 ? Width - X0 : 4;
                    std::memcpy(&RGBA[(std::size_t(Y0 + Row) * Width + X0) * 4], Pixels + Row * 16,
                                std::size_t(Columns) * 4);
                }
            }
        }
    }
    return true;
}
