#pragma once
// Spring maps written by the tests: SMF map files with every header field settable and blocks
// that can be cut short or pointed past the end, SMT tile files, DXT1 blocks, and the
// mapinfo.lua and .smd texts beside a map. The same settings always give the same bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spring_test {

// One DXT1 block: c0, c1 (RGB565) and sixteen 2-bit palette indices, pixel 0 lowest.
using DXT1Block = std::array<std::uint8_t, 8>;

constexpr std::uint16_t RGB565(unsigned R5, unsigned G6, unsigned B5)
{
    return static_cast<std::uint16_t>((R5 & 31) << 11 | (G6 & 63) << 5 | (B5 & 31));
}
// Every pixel c0.
DXT1Block SolidBlock(std::uint16_t Colour);
// Indices holds pixel (row r, column c) at bits 2 × (4r + c).
DXT1Block TwoColourBlock(std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices);
// The RGBA bytes the four-colour rule gives palette entry Entry (0 to 3) of C0 and C1.
std::array<std::uint8_t, 4> PaletteColour(std::uint16_t C0, std::uint16_t C1, int Entry);

// The SMF blocks a writer can place; they follow the 84-byte header in the order given.
enum class SmfBlock
{
    Heightmap,
    TileTable, // the table, its entries and the tile index map
    Minimap,
};

struct SmfTileFile
{
    std::int32_t TileCount = 0;
    std::string Name;
    bool bTerminated = true; // false: no NUL after the name
};

struct SmfMap
{
    std::string Magic = "spring map file"; // padded with NULs to 16 bytes
    std::int32_t Version = 1;
    std::int32_t MapId = 0;
    std::int32_t SquaresX = 8;
    std::int32_t SquaresY = 8;
    std::int32_t SquareSize = 8;
    std::int32_t TexelsPerSquare = 8;
    std::int32_t TileSize = 32;
    float MinHeight = 0.0f;
    float MaxHeight = 100.0f;

    // Empty: a ramp, sample i = i × 97 mod 65536.
    std::vector<std::uint16_t> Heights;
    // Empty: every block MinimapBlock; else written as given (524,288 bytes for a whole one).
    std::vector<std::uint8_t> Minimap;
    DXT1Block MinimapBlock = SolidBlock(RGB565(31, 0, 0));
    std::vector<SmfTileFile> TileFiles;
    // Empty: 0, 1, 2, ... for ⌈X/4⌉ × ⌈Y/4⌉ tiles; else written as given.
    std::vector<std::uint32_t> TileIndices;
    bool bWriteTileIndices = true;

    std::vector<SmfBlock> Order = {SmfBlock::Heightmap, SmfBlock::TileTable, SmfBlock::Minimap};
    // Header fields written instead of the real offsets and tile-file count (a block left out
    // of Order has offset 0).
    std::optional<std::int32_t> HeightmapOffset;
    std::optional<std::int32_t> TileTableOffset;
    std::optional<std::int32_t> MinimapOffset;
    std::optional<std::int32_t> TileFileCount;
    // Bytes dropped from the end of the file (cuts the last block in Order short).
    std::size_t CutBytes = 0;
    // Exactly this many bytes: cut or padded with zeros.
    std::optional<std::size_t> TotalBytes;
};

// Where the writer put each block (0 when not written) and the file's length.
struct SmfLayout
{
    std::size_t Heightmap = 0;
    std::size_t TileTable = 0;
    std::size_t TileIndices = 0;
    std::size_t Minimap = 0;
    std::size_t Size = 0;
};

std::string BuildSmf(const SmfMap& Map, SmfLayout* Layout = nullptr);
// BuildSmf written to Path (parent folders created).
SmfLayout WriteSmf(const std::string& Path, const SmfMap& Map);

struct SmtFile
{
    std::string Magic = "spring tilefile";
    std::int32_t Version = 1;
    std::optional<std::int32_t> TileCountField; // empty: the number of Tiles
    std::int32_t TileSize = 32;
    std::int32_t Compression = 1;
    // Each tile's 64 blocks, row by row; written as 680-byte records (the mip bytes zero).
    std::vector<std::array<DXT1Block, 64>> Tiles;
    // Exactly this many bytes: cut, or extended as a sparse file.
    std::optional<std::uint64_t> TotalBytes;
};

std::array<DXT1Block, 64> SolidTile(std::uint16_t Colour);
std::string BuildSmt(const SmtFile& File);
void WriteSmt(const std::string& Path, const SmtFile& File);

// The map's hint files: mapinfo.lua in the folder above the map's folder, the .smd beside it.
std::string MapInfoPathFor(const std::string& MapPath);
std::string SmdPathFor(const std::string& MapPath);
void WriteMapInfo(const std::string& MapPath, const std::string& Text);
void WriteSmd(const std::string& MapPath, const std::string& Text);

// Map archives written in-process with libarchive's writer. Names are stored exactly as given
// ("/abs.smf", "../x.smf" included), so the reader's guards meet them.
enum class MapArchiveFormat
{
    SevenZip, // .sd7
    Zip,      // .sdz
    TarGz,
    Tar,
};

enum class MapArchiveEntryKind
{
    File,
    Directory,
    SymbolicLink, // Target is the link text
    HardLink,     // Target is the entry name it links to
};

struct MapArchiveEntry
{
    std::string Name;
    std::string Data;
    MapArchiveEntryKind Kind = MapArchiveEntryKind::File;
    std::string Target = "";
};

std::string BuildMapArchive(MapArchiveFormat Format, const std::vector<MapArchiveEntry>& Entries);
void WriteMapArchive(const std::string& Path, MapArchiveFormat Format, const std::vector<MapArchiveEntry>& Entries);
// The entry names of the archive at Path as libarchive reads them back, in order.
std::vector<std::string> MapArchiveEntryNames(const std::string& Path);
// Runs the real "7z a" on Names, files or folders directly in SourceDir, stored under their
// names (a folder with all below it) into ArchivePath.
// False with the tool's output in Output when it fails.
bool PackMapArchiveWith7z(const std::string& ArchivePath, const std::string& SourceDir,
                          const std::vector<std::string>& Names, std::string* Output = nullptr);
// A small map with one SMT tile file and a mapinfo.lua giving hasWaterPlane:
// maps/<Stem>.smf, maps/<Stem>.smt and mapinfo.lua at the root.
std::vector<MapArchiveEntry> SmallMapArchiveEntries(const std::string& Stem, bool bHasWaterPlane);

// Seeds of the map_archive fuzz target: small 7-Zip, zip and tar archives, name and bytes.
std::vector<std::pair<std::string, std::string>> MapArchiveFuzzSeeds();

// Input of the smf_map fuzz target: a kind byte (0 no hint, 1 mapinfo.lua, 2 .smd), the SMF
// and the hint text each behind a 32-bit little-endian length, then the SMT file.
std::string PackSmfMapFuzzInput(const std::string& Smf, int HintKind, const std::string& Hint,
                                const std::string& Smt);
// The fuzz target's seeds, file name and bytes, built with the writers above.
std::vector<std::pair<std::string, std::string>> SmfMapFuzzSeeds();

} // namespace spring_test
