#pragma once
// One Spring RTS map read from disk: the SMF file (header, heightmap, DXT1 minimap, tile-file
// table and tile index map) and the water and height hints beside it (the game's
// mapinfo.lua, else the map's .smd). A plain value without handles or GL work: it loads on a
// worker thread, and other windows copy it to sample heights on their own threads.

#include <cstdint>
#include <string>
#include <vector>

class SpringMapLoader
{
public:
    struct TileFileReference
    {
        std::string Path;            // the name exactly as stored in the map
        std::uint32_t TileCount = 0; // tiles the map takes from that file
    };

    // Clear, then read the map. True when the header and heightmap are usable; LastError then
    // holds the last warning (minimap, tile table) or is empty.
    bool Load(const std::string& Path);
    // Empties the data and the texts; dimensions, square and tile size and heights stay.
    void Clear();
    // MinHeight takes the smaller, MaxHeight the larger of A and B.
    void SetHeightRange(float A, float B);

    // The full terrain texture from the map's SMT tile files: 8 texels per square, RGBA8, row
    // 0 first. False (use the minimap) for maps without tiles, wider or deeper than 2048
    // squares, unreadable or short tile files, or more than 2 GiB of tile data.
    bool ReconstructSMTTerrainTexture(std::vector<std::uint8_t>& RGBA, int& Width, int& Height) const;

    bool IsLoaded() const { return bLoaded; }
    const std::string& GetLastError() const { return LastError; }
    const std::string& GetPath() const { return SourcePath; }
    int GetMapSquaresX() const { return MapSquaresX; }
    int GetMapSquaresY() const { return MapSquaresY; }
    int GetSquareSize() const { return SquareSize; }
    float GetMinHeight() const { return MinHeight; }
    float GetMaxHeight() const { return MaxHeight; }
    bool HasWaterPlane() const { return bHasWaterPlane; }
    // (X + 1) × (Y + 1) samples, one row per z position; a sample s stands at
    // MinHeight + s × (MaxHeight − MinHeight) / 65535.
    const std::vector<std::uint16_t>& GetHeightMap() const { return HeightMap; }
    // Empty, or 1024 × 1024 RGBA8 pixels from the top row.
    const std::vector<std::uint8_t>& GetMinimapRGBA() const { return MinimapRGBA; }
    const std::vector<TileFileReference>& GetTileFiles() const { return TileFiles; }
    // Empty, or one global tile number per 32 × 32-texel tile, row-major.
    const std::vector<std::uint32_t>& GetTileIndices() const { return TileIndices; }

    bool bLoaded = false;
    std::string SourcePath;
    std::string LastError;
    int MapSquaresX = 0;
    int MapSquaresY = 0;
    int SquareSize = 8;
    int TileSize = 32;
    float MinHeight = 0.0f;
    float MaxHeight = 0.0f;
    bool bHasWaterPlane = false;
    std::vector<std::uint16_t> HeightMap;
    std::vector<std::uint8_t> MinimapRGBA;
    std::vector<TileFileReference> TileFiles;
    std::vector<std::uint32_t> TileIndices;

private:
    bool LoadFile(const std::string& Path);
    void ReadWaterHints();
};

// The rules under Load, apart for their tests.
namespace springmap_detail {

// ASCII letters lower-cased byte by byte; every other byte kept.
std::string LowerCopy(const std::string& Text);
// Key = true/false within the 16 characters after the first "=" behind an occurrence of Key
// (a plain substring, case folded); an occurrence without either word passes to the next.
// Out is written only on true.
bool TryParseLuaBoolField(const std::string& Text, const std::string& Key, bool& Out);
// The number after the first "=" behind the first occurrence of Key: the longest decimal
// prefix of its run of "+-.0123456789" (no exponent). Never throws.
bool ParseSmdFloatField(const std::string& Text, const std::string& Key, float& Out);
// DXT1 with the four-colour palette whatever the order of c0 and c1, alpha 255. Block holds
// 8 bytes; Out receives 16 RGBA pixels, row by row.
void DecodeDXT1Block(const std::uint8_t* Block, std::uint8_t Out[64]);

} // namespace springmap_detail
