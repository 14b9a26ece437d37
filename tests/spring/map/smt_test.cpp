// The terrain texture rebuilt from SMT tile files the fixture writers put beside a map: the
// refusals, the header checks, global tile numbering over several files, tile names kept
// inside the map's folder, the texel layout against a texel-by-texel reference, and the bounds
// on tile counts and held bytes (sparse files).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "spring/springmap_loader.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;

// A colour of its own for each (tile, block), as two-colour blocks whose pixels run through
// all four palette entries, so that a texel shows which tile, block and pixel it came from.
std::uint16_t SmtTestColour(int Tile, int Block)
{
    return RGB565(unsigned(Tile * 7 + Block) & 31, unsigned(Block) & 63, unsigned(Tile) & 31);
}

std::array<DXT1Block, 64> PatternTile(int Tile)
{
    std::array<DXT1Block, 64> Out;
    for (int Block = 0; Block < 64; ++Block)
        Out[Block] = TwoColourBlock(SmtTestColour(Tile, Block), std::uint16_t(~SmtTestColour(Tile, Block)),
                                    0x1B6C93E4u ^ (std::uint32_t(Block) * 0x9E3779B9u));
    return Out;
}

SmtFile PatternSmt(int Tiles, int FirstTile = 0)
{
    SmtFile File;
    for (int Tile = 0; Tile < Tiles; ++Tile)
        File.Tiles.push_back(PatternTile(FirstTile + Tile));
    return File;
}

// The colour the texel rule gives texel (X, Y) of a block taken from a tile.
std::array<std::uint8_t, 4> ReferenceTexel(const std::array<DXT1Block, 64>& Tile, int X, int Y)
{
    const DXT1Block& Block = Tile[((Y / 4) % 8) * 8 + (X / 4) % 8];
    const std::uint16_t C0 = std::uint16_t(Block[0] | Block[1] << 8);
    const std::uint16_t C1 = std::uint16_t(Block[2] | Block[3] << 8);
    const std::uint32_t Indices =
        std::uint32_t(Block[4]) | std::uint32_t(Block[5]) << 8 | std::uint32_t(Block[6]) << 16 | std::uint32_t(Block[7]) << 24;
    return PaletteColour(C0, C1, int(Indices >> (2 * (4 * (Y % 4) + X % 4))) & 3);
}

std::array<std::uint8_t, 4> Texel(const std::vector<std::uint8_t>& RGBA, int Width, int X, int Y)
{
    const std::size_t At = (std::size_t(Y) * Width + X) * 4;
    return {RGBA[At], RGBA[At + 1], RGBA[At + 2], RGBA[At + 3]};
}

class smt : public ::testing::Test
{
protected:
    tarvik_test::TempDir Dir{"tarvik-smt"};
    const std::string MapPath = Dir / "maps/test.smf";
    const std::string MapFolder = Dir / "maps";

    // An 8 × 8-square map (2 × 2 tiles) naming Files, with Indices (empty: 0, 1, 2, 3).
    SpringMapLoader LoadMap(const std::vector<SmfTileFile>& Files, const std::vector<std::uint32_t>& Indices = {},
                            int SquaresX = 8, int SquaresY = 8)
    {
        SmfMap Map;
        Map.SquaresX = SquaresX;
        Map.SquaresY = SquaresY;
        Map.TileFiles = Files;
        Map.TileIndices = Indices;
        Map.Order = {SmfBlock::Heightmap, SmfBlock::TileTable};
        WriteSmf(MapPath, Map);
        SpringMapLoader Loader;
        EXPECT_TRUE(Loader.Load(MapPath)) << Loader.GetLastError();
        return Loader;
    }

    static bool Rebuild(const SpringMapLoader& Loader, std::vector<std::uint8_t>& RGBA, int& Width, int& Height)
    {
        RGBA.assign(16, 1);
        Width = Height = -1;
        const bool Ok = Loader.ReconstructSMTTerrainTexture(RGBA, Width, Height);
        if (Ok) {
            EXPECT_EQ(RGBA.size(), std::size_t(Width) * std::size_t(Height) * 4);
        }
        return Ok;
    }
    static bool Rebuild(const SpringMapLoader& Loader)
    {
        std::vector<std::uint8_t> RGBA;
        int Width = 0;
        int Height = 0;
        return Rebuild(Loader, RGBA, Width, Height);
    }
    // The solid colour of the texel at the centre of terrain tile (TX, TY), as RGBA bytes.
    static std::array<std::uint8_t, 4> TileColour(const std::vector<std::uint8_t>& RGBA, int Width, int TX, int TY)
    {
        return Texel(RGBA, Width, TX * 32 + 16, TY * 32 + 16);
    }
};

TEST_F(smt, MapsWithoutTilesOrTooLargeAreRefusedAtOnce)
{
    WriteSmt(MapFolder + "/tiles.smt", PatternSmt(4));
    const struct
    {
        const char* Name;
        std::function<SpringMapLoader()> Make;
    } Cases[] = {
        {"not loaded", [] { return SpringMapLoader(); }},
        {"no tile files", [&] { return LoadMap({}); }},
        {"no tile index map",
         [&] {
             SmfMap Map;
             Map.TileFiles = {{4, "tiles.smt"}};
             Map.bWriteTileIndices = false;
             WriteSmf(MapPath, Map);
             SpringMapLoader Loader;
             Loader.Load(MapPath);
             return Loader;
         }},
        {"2049 squares wide", [&] { return LoadMap({{4, "tiles.smt"}}, std::vector<std::uint32_t>(513, 0), 2049, 4); }},
        {"2049 squares deep", [&] { return LoadMap({{4, "tiles.smt"}}, std::vector<std::uint32_t>(513, 0), 4, 2049); }},
        {"fewer indices than tiles",
         [&] {
             SpringMapLoader Loader = LoadMap({{4, "tiles.smt"}});
             Loader.TileIndices.pop_back();
             return Loader;
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const SpringMapLoader Loader = Case.Make();
        std::vector<std::uint8_t> RGBA;
        int Width = 0;
        int Height = 0;
        EXPECT_FALSE(Rebuild(Loader, RGBA, Width, Height));
        EXPECT_TRUE(RGBA.empty());
    }
    // The same map at 2048 squares and with every index is rebuilt.
    const SpringMapLoader Wide = LoadMap({{4, "tiles.smt"}}, std::vector<std::uint32_t>(512, 3), 2048, 4);
    std::vector<std::uint8_t> RGBA;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(Rebuild(Wide, RGBA, Width, Height));
    EXPECT_EQ(Width, 16384);
    EXPECT_EQ(Height, 32);
}

TEST_F(smt, TileFilesMustMatchTheLayoutAndHoldTheTilesAsked)
{
    const struct
    {
        const char* Name;
        std::function<void(SmtFile&)> Edit;
        std::int32_t Asked;
        bool bBuilt;
    } Cases[] = {
        {"8 asked of 8", [](SmtFile&) {}, 8, true},
        {"fewer asked than held", [](SmtFile&) {}, 4, true},
        {"10 asked of 8", [](SmtFile&) {}, 10, false},
        {"header claims 10, records for 8", [](SmtFile& F) { F.TileCountField = 10; }, 10, false},
        {"negative tile count in the header", [](SmtFile& F) { F.TileCountField = -1; }, 4, false},
        {"compression 2", [](SmtFile& F) { F.Compression = 2; }, 8, false},
        {"tile size 64", [](SmtFile& F) { F.TileSize = 64; }, 8, false},
        {"version 2", [](SmtFile& F) { F.Version = 2; }, 8, false},
        {"wrong magic", [](SmtFile& F) { F.Magic = "spring tilefil3"; }, 8, false},
        {"byte 15 not examined", [](SmtFile& F) { F.Magic = "spring tilefile!"; }, 8, true},
        {"last record cut by a byte", [](SmtFile& F) { F.TotalBytes = 32 + 8 * 680 - 1; }, 8, false},
        {"31 bytes", [](SmtFile& F) { F.TotalBytes = 31; }, 0, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SmtFile File = PatternSmt(8);
        Case.Edit(File);
        WriteSmt(MapFolder + "/tiles.smt", File);
        const SpringMapLoader Loader = LoadMap({{Case.Asked, "tiles.smt"}}, {0, 0, 0, 0});
        EXPECT_EQ(Rebuild(Loader), Case.bBuilt);
    }
}

TEST_F(smt, GlobalTileNumbersRunOverTheFilesInTableOrder)
{
    // Tile i of the first file is solid colour i, tile j of the second 100 + j.
    const auto SolidSmt = [](int Count, int First) {
        SmtFile File;
        for (int Tile = 0; Tile < Count; ++Tile)
            File.Tiles.push_back(SolidTile(std::uint16_t((First + Tile) * 331)));
        return File;
    };
    WriteSmt(MapFolder + "/first.smt", SolidSmt(100, 0));
    WriteSmt(MapFolder + "/second.smt", SolidSmt(50, 100));
    const std::vector<SmfTileFile> Files = {{100, "first.smt"}, {50, "second.smt"}};
    const struct
    {
        std::vector<std::uint32_t> Indices;
        bool bBuilt;
    } Cases[] = {
        {{120, 0, 99, 149}, true},
        {{100, 5, 5, 5}, true},
        {{150, 0, 0, 0}, false},
        {{0, 0, 0, 0xFFFFFFFFu}, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "first index " << Case.Indices[0]);
        const SpringMapLoader Loader = LoadMap(Files, Case.Indices);
        std::vector<std::uint8_t> RGBA;
        int Width = 0;
        int Height = 0;
        ASSERT_EQ(Rebuild(Loader, RGBA, Width, Height), Case.bBuilt);
        if (!Case.bBuilt)
            continue;
        for (int Tile = 0; Tile < 4; ++Tile) {
            const std::uint16_t Colour = std::uint16_t(Case.Indices[Tile] * 331);
            EXPECT_EQ(TileColour(RGBA, Width, Tile % 2, Tile / 2), PaletteColour(Colour, Colour, 0)) << "tile " << Tile;
        }
    }
}

TEST_F(smt, TileNamesAreReadOnlyFromInsideTheMapsFolder)
{
    // Each candidate file shows a colour of its own: inside the folder green, outside red.
    const auto Solid = [](std::uint16_t Colour) {
        SmtFile File;
        File.Tiles.push_back(SolidTile(Colour));
        return File;
    };
    const std::uint16_t Inside = RGB565(0, 63, 0);
    const std::uint16_t Nested = RGB565(0, 0, 31);
    const std::uint16_t Outside = RGB565(31, 0, 0);
    WriteSmt(MapFolder + "/tiles.smt", Solid(Inside));
    WriteSmt(MapFolder + "/sub/tiles.smt", Solid(Nested));
    WriteSmt(Dir / "tiles.smt", Solid(Outside));
    WriteSmt(Dir / "elsewhere/only.smt", Solid(Outside));
    ASSERT_EQ(::mkfifo((MapFolder + "/sub/fifo.smt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", MapFolder + "/sub/zero.smt");
    std::filesystem::create_symlink(MapFolder + "/tiles.smt", MapFolder + "/sub/link.smt");
    const struct
    {
        std::string Name;
        bool bBuilt;
        std::uint16_t Colour;
    } Cases[] = {
        {"tiles.smt", true, Inside},
        {"sub/tiles.smt", true, Nested},
        {"sub\\tiles.smt", true, Inside},    // no such name: the last component beside the map
        {"maps\\sub\\tiles.smt", true, Inside},
        {"../tiles.smt", true, Inside},       // ".." never tried as stored
        {"sub/../../tiles.smt", true, Inside},
        {Dir / "tiles.smt", true, Inside},    // absolute: its last component beside the map
        {Dir / "elsewhere/only.smt", false, 0},
        {"../elsewhere/only.smt", false, 0},
        {"sub/link.smt", true, Inside},       // a link to a regular file is followed
        {"sub/fifo.smt", false, 0},           // neither a FIFO nor its missing fallback
        {"sub/zero.smt", false, 0},
        {"missing.smt", false, 0},
        {"", false, 0},
        {"sub/..", false, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const SpringMapLoader Loader = LoadMap({{1, Case.Name}}, {0, 0, 0, 0});
        std::vector<std::uint8_t> RGBA;
        int Width = 0;
        int Height = 0;
        ASSERT_EQ(Rebuild(Loader, RGBA, Width, Height), Case.bBuilt);
        if (Case.bBuilt) {
            EXPECT_EQ(TileColour(RGBA, Width, 1, 1), PaletteColour(Case.Colour, Case.Colour, 0));
        }
    }
    // A FIFO named as stored falls back to its last component beside the map.
    std::filesystem::rename(MapFolder + "/tiles.smt", MapFolder + "/fifo2.smt");
    ASSERT_EQ(::mkfifo((MapFolder + "/sub/fifo2.smt").c_str(), 0600), 0);
    const SpringMapLoader Loader = LoadMap({{1, "sub/fifo2.smt"}}, {0, 0, 0, 0});
    EXPECT_TRUE(Rebuild(Loader));
}

TEST_F(smt, TexelsFollowTilesBlocksAndPixelsOnASixSquareMap)
{
    const SmtFile File = PatternSmt(4);
    WriteSmt(MapFolder + "/tiles.smt", File);
    const std::vector<std::uint32_t> Indices = {3, 1, 0, 2};
    const SpringMapLoader Loader = LoadMap({{4, "tiles.smt"}}, Indices, 6, 6);
    std::vector<std::uint8_t> RGBA;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(Rebuild(Loader, RGBA, Width, Height));
    ASSERT_EQ(Width, 48);
    ASSERT_EQ(Height, 48);
    // Texel by texel: the right and bottom tiles show only their first 16 columns and rows.
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            ASSERT_EQ(Texel(RGBA, Width, X, Y), ReferenceTexel(File.Tiles[Indices[(Y / 32) * 2 + X / 32]], X, Y))
                << "texel " << X << "," << Y;
    // (0, 0): pixel (0, 0) of block 0 of tile Indices[0]; (35, 4): pixel (row 0, column 3) of
    // block 8 of tile Indices[1].
    const auto Entry = [](const DXT1Block& Block, int Row, int Column) {
        const std::uint32_t Bits = std::uint32_t(Block[4]) | std::uint32_t(Block[5]) << 8 |
                                   std::uint32_t(Block[6]) << 16 | std::uint32_t(Block[7]) << 24;
        return PaletteColour(std::uint16_t(Block[0] | Block[1] << 8), std::uint16_t(Block[2] | Block[3] << 8),
                             int(Bits >> (2 * (4 * Row + Column))) & 3);
    };
    EXPECT_EQ(Texel(RGBA, Width, 0, 0), Entry(File.Tiles[3][0], 0, 0));
    EXPECT_EQ(Texel(RGBA, Width, 35, 4), Entry(File.Tiles[1][8], 0, 3));
}

TEST_F(smt, TileCountTotalsAndHeldBytesAreBounded)
{
    // Tile counts whose total passes 32 bits: no file is needed to refuse them.
    EXPECT_FALSE(Rebuild(LoadMap({{0x7FFFFFFF, "a.smt"}, {0x7FFFFFFF, "b.smt"}, {2, "c.smt"}}, {0, 0, 0, 0})));

    // Two valid sparse files of 1,600,000 tiles each: 2.18 GB together, more than may be held.
    constexpr std::int32_t kTiles = 1600000;
    for (const char* Name : {"big1.smt", "big2.smt"}) {
        SmtFile File = PatternSmt(1);
        File.TileCountField = kTiles;
        File.TotalBytes = 32 + std::uint64_t(kTiles) * 680;
        WriteSmt(MapFolder + "/" + Name, File);
    }
    EXPECT_FALSE(Rebuild(LoadMap({{kTiles, "big1.smt"}, {kTiles, "big2.smt"}}, {0, 0, 0, 0})));

    // Of a file only the records the map takes are read: a 3 GiB sparse tail changes nothing.
    SmtFile Tail = PatternSmt(8);
    Tail.TotalBytes = std::uint64_t(3) << 30;
    WriteSmt(MapFolder + "/tail.smt", Tail);
    std::vector<std::uint8_t> RGBA;
    int Width = 0;
    int Height = 0;
    ASSERT_TRUE(Rebuild(LoadMap({{2, "tail.smt"}}, {1, 0, 1, 1}), RGBA, Width, Height));
    EXPECT_EQ(Texel(RGBA, Width, 0, 0), ReferenceTexel(Tail.Tiles[1], 0, 0));
    EXPECT_EQ(Texel(RGBA, Width, 32, 0), ReferenceTexel(Tail.Tiles[0], 0, 0));
}

} // namespace
