// The SMF reader on maps the fixture writers put in a temporary folder: header and dimension
// rules, the heightmap, the DXT1 minimap with its exact bytes, the tile-file table with its
// cut and hostile entries, the water and height hints of mapinfo.lua and the .smd, copies, and
// paths that are not regular files.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "spring/springmap_loader.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;

// The texts are compared whole, so new wording in the loader breaks these tests. The first three
// come with a failed load; the three warnings are left by a load that returned true, so a
// non-empty GetLastError doesn't mean failure.
const std::string kHeaderError = "Unsupported map: expected classic Spring SMF header";
const std::string kDimensionError = "Unsupported or invalid SMF dimensions/version";
const std::string kHeightmapError = "Missing or truncated SMF heightmap";
const std::string kMinimapWarning =
    "SMF minimap is missing or not classic DXT1; terrain will use a fallback colour";
const std::string kTableWarning = "Unsupported SMF tile-file table";
const std::string kEntryWarning = "Truncated SMF tile-file reference";

class loader : public ::testing::Test
{
protected:
    tarvik_test::TempDir Dir{"tarvik-smf"};
    // Declared after Dir because members are initialised in order and the path is built from it.
    // gtest makes a new fixture for each test, while the cases looped inside one test overwrite
    // this same file.
    const std::string MapPath = Dir / "maps/test.smf";

    SmfLayout Write(const SmfMap& Map) { return WriteSmf(MapPath, Map); }
    bool Load(SpringMapLoader& Loader, const SmfMap& Map)
    {
        Write(Map);
        return Loader.Load(MapPath);
    }
};

struct MapCase
{
    const char* Name;
    // Changes a default map in place, so a case names just what differs from a valid file.
    std::function<void(SmfMap&)> Edit;
    bool bLoads;
    std::string Error;
};

TEST_F(loader, HeaderAndDimensionRulesDecideTheLoad)
{
    // The default map has 8 × 8 squares, so 9 × 9 = 81 samples of two bytes. The header takes 84
    // bytes: a file of 83 fails on it, one of 84 gets as far as the heightmap. With the heightmap
    // as the only block the file ends at 84 + 162 = 246, an offset that leaves no sample. A range
    // of 3e38 − (−3e38) = 6e38 exceeds a float's maximum of about 3.4e38, while 1.5e38 on both
    // sides gives 3e38 and loads.
    const std::vector<MapCase> Cases = {
        {"83 bytes with the magic", [](SmfMap& M) { M.Order = {}; M.TotalBytes = 83; }, false, kHeaderError},
        {"wrong magic", [](SmfMap& M) { M.Magic = "spring map fil3"; }, false, kHeaderError},
        {"byte 15 not examined", [](SmfMap& M) { M.Magic = "spring map fileX"; }, true, ""},
        {"84 bytes, heightmap past the end",
         [](SmfMap& M) { M.Order = {}; M.HeightmapOffset = 1000; M.TotalBytes = 84; }, false, kHeightmapError},
        {"version 1", [](SmfMap& M) { M.Version = 1; }, true, ""},
        {"version 2", [](SmfMap& M) { M.Version = 2; }, true, ""},
        {"version 3", [](SmfMap& M) { M.Version = 3; }, false, kDimensionError},
        {"version 0", [](SmfMap& M) { M.Version = 0; }, false, kDimensionError},
        {"width 16384", [](SmfMap& M) { M.SquaresX = 16384; M.SquaresY = 1; }, true, ""},
        {"width 16385", [](SmfMap& M) { M.SquaresX = 16385; M.SquaresY = 1; }, false, kDimensionError},
        {"depth 16385", [](SmfMap& M) { M.SquaresX = 1; M.SquaresY = 16385; }, false, kDimensionError},
        {"width 0", [](SmfMap& M) { M.SquaresX = 0; }, false, kDimensionError},
        {"negative depth", [](SmfMap& M) { M.SquaresY = -4; }, false, kDimensionError},
        {"square size 0", [](SmfMap& M) { M.SquareSize = 0; }, false, kDimensionError},
        {"square size -8", [](SmfMap& M) { M.SquareSize = -8; }, false, kDimensionError},
        // A NaN passes any ordering test; heights from an infinite range are infinite.
        {"NaN minimum height", [](SmfMap& M) { M.MinHeight = std::nanf(""); }, false, kDimensionError},
        {"NaN maximum height", [](SmfMap& M) { M.MaxHeight = -std::nanf(""); }, false, kDimensionError},
        {"infinite maximum height", [](SmfMap& M) { M.MaxHeight = INFINITY; }, false, kDimensionError},
        {"infinite minimum height", [](SmfMap& M) { M.MinHeight = -INFINITY; }, false, kDimensionError},
        {"range wider than a float", [](SmfMap& M) { M.MinHeight = -3e38f; M.MaxHeight = 3e38f; }, false,
         kDimensionError},
        {"largest finite range", [](SmfMap& M) { M.MinHeight = -1.5e38f; M.MaxHeight = 1.5e38f; }, true, ""},
        {"negative heightmap offset", [](SmfMap& M) { M.HeightmapOffset = -2; }, false, kHeightmapError},
        {"heightmap one byte short", [](SmfMap& M) { M.Order = {SmfBlock::Heightmap}; M.CutBytes = 1; }, false,
         kHeightmapError},
        {"heightmap exactly at the end", [](SmfMap& M) { M.Order = {SmfBlock::Heightmap}; }, true, ""},
        {"heightmap offset at the end", [](SmfMap& M) { M.Order = {SmfBlock::Heightmap}; M.HeightmapOffset = 84 + 2 * 81; },
         false, kHeightmapError},
    };
    for (const MapCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SmfMap Map;
        Case.Edit(Map);
        SpringMapLoader Loader;
        EXPECT_EQ(Load(Loader, Map), Case.bLoads);
        EXPECT_EQ(Loader.IsLoaded(), Case.bLoads);
        EXPECT_EQ(Loader.GetLastError(), Case.Error);
        if (Case.bLoads) {
            EXPECT_EQ(Loader.GetMapSquaresX(), Map.SquaresX);
            EXPECT_EQ(Loader.GetMapSquaresY(), Map.SquaresY);
            // Samples sit on the corners of the squares, hence one more than the squares along
            // each axis: 16384 × 1 gives 16385 × 2 = 32770. Casting first forms the product in
            // size_t.
            EXPECT_EQ(Loader.GetHeightMap().size(), std::size_t(Map.SquaresX + 1) * std::size_t(Map.SquaresY + 1));
            EXPECT_EQ(Loader.GetPath(), MapPath);
        } else {
            EXPECT_TRUE(Loader.GetHeightMap().empty());
            EXPECT_TRUE(Loader.GetPath().empty());
        }
    }
}

TEST_F(loader, HeaderFieldsAreStoredWithSwappedHeightsAndTileSizeAtLeastOne)
{
    struct Case
    {
        float Min, Max;
        std::int32_t Tile, Square;
        float WantMin, WantMax;
        int WantTile;
    };
    // Reversed heights are exchanged, not refused: 200/100 is stored as 100/200. Tile sizes 0 and
    // −7 become 1, whereas a square size below 1 fails the load in the test above. Equal heights
    // are valid.
    const Case Cases[] = {
        {200.0f, 100.0f, 0, 8, 100.0f, 200.0f, 1},
        {-50.0f, 300.0f, 32, 16, -50.0f, 300.0f, 32},
        {5.0f, 5.0f, -7, 1, 5.0f, 5.0f, 1},
        {0.0f, 1.0f, 64, 512, 0.0f, 1.0f, 64},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Min << "/" << C.Max << " tile " << C.Tile);
        SmfMap Map;
        Map.MinHeight = C.Min;
        Map.MaxHeight = C.Max;
        Map.TileSize = C.Tile;
        Map.SquareSize = C.Square;
        SpringMapLoader Loader;
        ASSERT_TRUE(Load(Loader, Map));
        EXPECT_EQ(Loader.GetMinHeight(), C.WantMin);
        EXPECT_EQ(Loader.GetMaxHeight(), C.WantMax);
        EXPECT_EQ(Loader.TileSize, C.WantTile);
        EXPECT_EQ(Loader.GetSquareSize(), C.Square);
        EXPECT_FALSE(Loader.HasWaterPlane());
    }
}

TEST_F(loader, HeightmapSamplesAreCopiedInFileOrder)
{
    SmfMap Map;
    Map.SquaresX = 2;
    Map.SquaresY = 1;
    // Two by one squares need 3 × 2 = 6 samples. 0x0102 would come out as 0x0201 if its two bytes
    // were read in the wrong order.
    Map.Heights = {0, 1, 0x0102, 0xFFFF, 0x8000, 42};
    SpringMapLoader Loader;
    ASSERT_TRUE(Load(Loader, Map));
    EXPECT_EQ(Loader.GetHeightMap(), Map.Heights);
}

// No minimap problem fails the load. An offset of zero or below counts as no minimap and stays
// silent; a positive one with too few bytes behind it leaves the warning and an empty image. The
// full size is 256 × 256 blocks of 8 bytes = 524,288. The minimap ends the default file, so
// cutting one byte shortens just that block.
TEST_F(loader, MinimapIsDecodedOnlyWhenWholeAndShortOnesWarn)
{
    const struct
    {
        const char* Name;
        std::function<void(SmfMap&)> Edit;
        std::string Warning;
        bool bDecoded;
    } Cases[] = {
        {"offset 0", [](SmfMap& M) { M.Order = {SmfBlock::Heightmap, SmfBlock::TileTable}; }, "", false},
        {"negative offset", [](SmfMap& M) { M.MinimapOffset = -1; }, "", false},
        {"524,287 bytes behind it", [](SmfMap& M) { M.CutBytes = 1; }, kMinimapWarning, false},
        {"offset past the end", [](SmfMap& M) { M.MinimapOffset = 0x7FFFFFFF; }, kMinimapWarning, false},
        {"exactly 524,288 bytes", [](SmfMap&) {}, "", true},
        {"mip levels behind it ignored", [](SmfMap& M) { M.TotalBytes = BuildSmf(M).size() + 1000; }, "", true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SmfMap Map;
        Case.Edit(Map);
        SpringMapLoader Loader;
        EXPECT_TRUE(Load(Loader, Map));
        EXPECT_EQ(Loader.GetLastError(), Case.Warning);
        if (!Case.bDecoded) {
            EXPECT_TRUE(Loader.GetMinimapRGBA().empty());
            continue;
        }
        // Solid red blocks everywhere, down to the last pixel.
        const std::vector<std::uint8_t>& RGBA = Loader.GetMinimapRGBA();
        ASSERT_EQ(RGBA.size(), 4194304u);
        EXPECT_EQ(std::vector<std::uint8_t>(RGBA.begin(), RGBA.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(std::vector<std::uint8_t>(RGBA.end() - 4, RGBA.end()), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    }
}

using Pixel = std::array<int, 4>;

// Pixel (0, 4) starts at byte (4 × 1024 + 0) × 4 = 16384. The index isn't checked, so the caller
// confirms the image size first.
Pixel MinimapPixel(const SpringMapLoader& Loader, int X, int Y)
{
    const auto& RGBA = Loader.GetMinimapRGBA();
    const std::size_t At = (std::size_t(Y) * 1024 + X) * 4;
    return {RGBA[At], RGBA[At + 1], RGBA[At + 2], RGBA[At + 3]};
}

TEST_F(loader, DXT1BlocksAlwaysUseFourOpaqueColoursWithFlooredExpansion)
{
    // c0 < c1, which a three-colour decoder would turn into a transparent fourth entry. Red
    // 16 and green 32 expand to 131 and 129 by ⌊x·255/31⌋ and ⌊x·255/63⌋ (bit replication
    // would give 132 and 130).
    const std::uint16_t C0 = RGB565(16, 32, 16);
    const std::uint16_t C1 = RGB565(31, 63, 31);
    // Guards the premise: C0 packs to 33808 and C1 to 65535. In the other order a decoder with the
    // three-colour mode would pass as well.
    ASSERT_LT(C0, C1);
    // Row 0 takes entries 0, 1, 2, 3; rows 1 to 3 entry 3.
    const std::uint32_t Indices = 0xFFFFFFE4u;
    // In the index word above a pixel takes two bits, lowest first: the low byte 0xE4 is 11 10 01
    // 00, which reads as entries 0, 1, 2, 3, and the 0xFF bytes give entry 3.
    std::vector<std::uint8_t> Minimap;
    // Blocks run row by row, 256 to a row, so block 1 covers x 4 to 7 at the top and block 256
    // covers x 0 to 3, y 4 to 7. In 0x55555555 each two-bit index is 1, so block 256 shows its
    // second colour, blue.
    for (int Index = 0; Index < 256 * 256; ++Index) {
        const DXT1Block Block = Index == 0     ? TwoColourBlock(C0, C1, Indices)
                                : Index == 1   ? SolidBlock(RGB565(0, 63, 0))
                                : Index == 256 ? TwoColourBlock(RGB565(31, 0, 0), RGB565(0, 0, 31), 0x55555555u)
                                               : SolidBlock(0);
        Minimap.insert(Minimap.end(), Block.begin(), Block.end());
    }
    SmfMap Map;
    Map.Minimap = Minimap;
    SpringMapLoader Loader;
    ASSERT_TRUE(Load(Loader, Map));
    ASSERT_EQ(Loader.GetMinimapRGBA().size(), 4194304u);
    // Entries 2 and 3 lie at the thirds between the end colours, rounded down: red (2 × 131 + 255)
    // / 3 = 172 and (131 + 2 × 255) / 3 = 213, green (2 × 129 + 255) / 3 = 171 and (129 + 2 × 255)
    // / 3 = 213. Pixels (4, 0) and (7, 3) are opposite corners of one block.
    const struct
    {
        int X, Y;
        Pixel Want;
    } Cases[] = {
        {0, 0, {131, 129, 131, 255}}, {1, 0, {255, 255, 255, 255}}, {2, 0, {172, 171, 172, 255}},
        {3, 0, {213, 213, 213, 255}}, {0, 1, {213, 213, 213, 255}}, {3, 3, {213, 213, 213, 255}},
        {4, 0, {0, 255, 0, 255}},     {7, 3, {0, 255, 0, 255}},     {0, 4, {0, 0, 255, 255}},
        {3, 7, {0, 0, 255, 255}},     {8, 0, {0, 0, 0, 255}},       {1023, 1023, {0, 0, 0, 255}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << C.X << "," << C.Y);
        EXPECT_EQ(MinimapPixel(Loader, C.X, C.Y), C.Want);
    }
}

TEST_F(loader, TileTableEntriesAndIndexMapFollowTheFileAndHostileTablesWarn)
{
    struct Case
    {
        const char* Name;
        std::function<void(SmfMap&)> Edit;
        std::string Warning;
        std::vector<SpringMapLoader::TileFileReference> Files;
        std::vector<std::uint32_t> Indices;
    };
    // The default map's index has four entries, written as 0 to 3. A file that holds fewer gives
    // an empty index without a warning, not a partial one.
    const std::vector<std::uint32_t> Ramp = {0, 1, 2, 3};
    // Puts the table at the end of the file, so cut or added bytes leave the heightmap and the
    // minimap whole.
    const auto Tail = [](SmfMap& M) { M.Order = {SmfBlock::Heightmap, SmfBlock::Minimap, SmfBlock::TileTable}; };
    // A file count out of range or a table without its first 8 bytes gives the table warning and
    // no entries. A cut entry gives the entry warning but keeps those before it. A negative tile
    // count is stored as 0, and indices aren't checked against the tile counts: 0xFFFFFFFF stays
    // with two tiles. There is one text for the whole load, so in the last case the table's
    // warning replaces the minimap's.
    const std::vector<Case> Cases = {
        {"two files", [](SmfMap& M) { M.TileFiles = {{3, "a.smt"}, {1, "sub/b.smt"}}; }, "",
         {{"a.smt", 3}, {"sub/b.smt", 1}}, Ramp},
        {"indices as stored", [](SmfMap& M) { M.TileFiles = {{2, "a.smt"}}; M.TileIndices = {5, 6, 7, 0xFFFFFFFFu}; }, "",
         {{"a.smt", 2}}, {5, 6, 7, 0xFFFFFFFFu}},
        {"count -5 stored as 0", [](SmfMap& M) { M.TileFiles = {{-5, "a.smt"}}; }, "", {{"a.smt", 0}}, Ramp},
        {"1025 files", [](SmfMap& M) { M.TileFiles = {{1, "a.smt"}}; M.TileFileCount = 1025; }, kTableWarning, {}, {}},
        {"file count -1", [](SmfMap& M) { M.TileFiles = {{1, "a.smt"}}; M.TileFileCount = -1; }, kTableWarning, {}, {}},
        {"table offset past the end", [](SmfMap& M) { M.TileFiles = {{1, "a.smt"}}; M.TileTableOffset = 0x7FFFFFF0; },
         kTableWarning, {}, {}},
        {"7 bytes of table",
         [Tail](SmfMap& M) { Tail(M); M.bWriteTileIndices = false; M.CutBytes = 1; }, kTableWarning, {}, {}},
        {"no table", [](SmfMap& M) { M.Order = {SmfBlock::Heightmap}; }, "", {}, {}},
        {"last name without NUL runs to the end",
         [Tail](SmfMap& M) {
             Tail(M);
             // The third member leaves out the terminating NUL, and with no indices written the
             // name's last letter is the file's last byte, where the reader has to stop.
             M.TileFiles = {{4, "a.smt"}, {2, "tail.smt", false}};
             M.bWriteTileIndices = false;
         },
         "", {{"a.smt", 4}, {"tail.smt", 2}}, {}},
        {"entry cut in its count",
         [Tail](SmfMap& M) {
             Tail(M);
             M.TileFiles = {{4, "a.smt"}, {2, "b.smt"}};
             M.TileFileCount = 3;
             M.bWriteTileIndices = false;
             // The table claims three entries and holds two. Three more bytes can't hold the third
             // entry's four-byte count. The size is computed last because the edits above change
             // the length of what BuildSmf returns.
             M.TotalBytes = BuildSmf(M).size() + 3;
         },
         kEntryWarning, {{"a.smt", 4}, {"b.smt", 2}}, {}},
        {"index map one entry short",
         [Tail](SmfMap& M) { Tail(M); M.TileFiles = {{4, "a.smt"}}; M.TileIndices = {0, 1, 2}; }, "", {{"a.smt", 4}},
         {}},
        {"index map one byte short", [Tail](SmfMap& M) { Tail(M); M.TileFiles = {{4, "a.smt"}}; M.CutBytes = 1; }, "",
         {{"a.smt", 4}}, {}},
        {"a later warning overwrites the minimap's",
         [](SmfMap& M) { M.TileFiles = {{1, "a.smt"}}; M.TileFileCount = 2000; M.MinimapOffset = 0x7FFFFFFF; },
         kTableWarning, {}, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SmfMap Map;
        C.Edit(Map);
        SpringMapLoader Loader;
        ASSERT_TRUE(Load(Loader, Map));
        EXPECT_EQ(Loader.GetLastError(), C.Warning);
        ASSERT_EQ(Loader.GetTileFiles().size(), C.Files.size());
        for (std::size_t Index = 0; Index < C.Files.size(); ++Index) {
            EXPECT_EQ(Loader.GetTileFiles()[Index].Path, C.Files[Index].Path);
            EXPECT_EQ(Loader.GetTileFiles()[Index].TileCount, C.Files[Index].TileCount);
        }
        EXPECT_EQ(Loader.GetTileIndices(), C.Indices);
    }
}

TEST_F(loader, TileTableTakesUpTo1024Files)
{
    SmfMap Map;
    Map.TileFiles.assign(1024, SmfTileFile{1, "t.smt"});
    SpringMapLoader Loader;
    ASSERT_TRUE(Load(Loader, Map));
    EXPECT_EQ(Loader.GetLastError(), "");
    EXPECT_EQ(Loader.GetTileFiles().size(), 1024u);
    EXPECT_EQ(Loader.GetTileIndices().size(), 4u);
}

struct HintCase
{
    const char* Name;
    // nullopt means that the file doesn't exist, which differs from a file without hints: an
    // existing mapinfo.lua keeps the .smd from being read.
    std::optional<std::string> MapInfo;
    std::optional<std::string> Smd;
    bool bWater;
    float Min = 10.0f; // the header's heights unless a .smd replaces them
    float Max = 90.0f;
};

TEST_F(loader, WaterAndHeightHintsComeFromMapInfoElseTheSmd)
{
    // In mapinfo.lua a true voidWater decides first, then a readable hasWaterPlane, then an
    // assignment to water. The matching is textual: -- cuts the line even inside quotes, so the
    // water behind a--b is lost. An occurrence of hasWaterPlane without a readable value is passed
    // over for the next. In the .smd both heights must parse before either is taken: with
    // minheight alone, the header's 10 and 90 stay.
    const std::vector<HintCase> Cases = {
        {"no hint files", std::nullopt, std::nullopt, false},
        {"voidWater true beats hasWaterPlane", "voidWater = true,\nhasWaterPlane = true,\n", std::nullopt, false},
        {"voidWater false leaves hasWaterPlane", "voidWater = false,\nhasWaterPlane = true,\n", std::nullopt, true},
        {"hasWaterPlane false beats a water table", "hasWaterPlane = false,\nwater = { damage = 0 },\n",
         std::nullopt, false},
        {"a water table", "local mapinfo = {\n  water = {\n    damage = 0,\n  },\n}\n", std::nullopt, true},
        {"water at the very start with a tab", "water\t= {}", std::nullopt, true},
        {"commented hasWaterPlane", "name = 'x',\n-- hasWaterPlane = true,\n", std::nullopt, false},
        {"comment cuts a quoted string", "name = \"a--b\", water = {},\n", std::nullopt, false},
        {"mywater alone", "mywater = { damage = 1 },\n", std::nullopt, false},
        {"water_level is no assignment to water", "water_level = 3\n", std::nullopt, false},
        {"water compared, not assigned", "if water then x = 1 end\n", std::nullopt, false},
        {"a value beyond the 16-character window", "hasWaterPlane =             \t   true\n", std::nullopt, false},
        {"next occurrence after one without a value", "hasWaterPlane = nil,\nhasWaterPlane = TRUE\n", std::nullopt,
         true},
        {"smd [WATER]", std::nullopt, "[MAP]\n{\n}\n[WATER]\n{\n}\n", true},
        {"smd heights swapped", std::nullopt, "[MAP]\n{\n  MinHeight = 300;\n  MaxHeight = -50;\n}\n", false, -50.0f,
         300.0f},
        {"smd minheight alone", std::nullopt, "MinHeight=300;\n", false},
        {"smd maxheight unparsable", std::nullopt, "minheight = 1; maxheight = -;\n", false},
        {"both files: the smd is not read", "name = 'x'\n", "[WATER]\nMinHeight = 300;\nMaxHeight = -50;\n", false},
    };
    for (const HintCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The cases share MapPath, so a hint left by the previous one would decide this one.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(MapInfoPathFor(MapPath));
        std::filesystem::remove(SmdPathFor(MapPath));
        if (Case.MapInfo)
            WriteMapInfo(MapPath, *Case.MapInfo);
        if (Case.Smd)
            WriteSmd(MapPath, *Case.Smd);
        SmfMap Map;
        Map.MinHeight = 10.0f;
        Map.MaxHeight = 90.0f;
        SpringMapLoader Loader;
        ASSERT_TRUE(Load(Loader, Map));
        EXPECT_EQ(Loader.HasWaterPlane(), Case.bWater);
        EXPECT_EQ(Loader.GetMinHeight(), Case.Min);
        EXPECT_EQ(Loader.GetMaxHeight(), Case.Max);
        EXPECT_EQ(Loader.GetLastError(), "");
    }
}

TEST_F(loader, HintFilesThatAreNotRegularOrTooLargeCountAsNotOpened)
{
    const std::string MapInfo = MapInfoPathFor(MapPath);
    const std::string Huge = Dir / "huge.lua";
    tarvik_test::WriteFile(Huge, "water = {}\n");
    // truncate lengthens the file with zero bytes, so it still begins with the water line but lies
    // one byte above the limit of 16 << 20 = 16,777,216.
    ASSERT_EQ(::truncate(Huge.c_str(), (16 << 20) + 1), 0);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a plain
    // open and read would hang on the first two.
    const struct
    {
        const char* Name;
        std::function<void()> Make;
    } Cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(MapInfo.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", MapInfo); }},
        {"a directory", [&] { std::filesystem::create_directory(MapInfo); }},
        {"above 16 MiB", [&] { std::filesystem::create_symlink(Huge, MapInfo); }},
    };
    // Both hint files would report water, so the heights tell them apart: −5 and 5 can come from
    // the .smd alone.
    WriteSmd(MapPath, "[WATER]\nminheight = -5;\nmaxheight = 5;\n");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The name is reused for another file type, so the old one must go, a directory with it.
        // For a link this removes the link and leaves its target.
        std::filesystem::remove_all(MapInfo);
        Write(SmfMap{});
        Case.Make();
        SpringMapLoader Loader;
        ASSERT_TRUE(Loader.Load(MapPath));
        // The .smd, next in line, decided.
        EXPECT_TRUE(Loader.HasWaterPlane());
        EXPECT_EQ(Loader.GetMinHeight(), -5.0f);
        EXPECT_EQ(Loader.GetMaxHeight(), 5.0f);
    }
    // A hint of exactly 16 MiB is still read.
    std::filesystem::remove_all(MapInfo);
    // One byte shorter, and the hint is accepted. The minimum then stays at the header's 0 where
    // the .smd would have given −5, which shows that the .smd was not read.
    ASSERT_EQ(::truncate(Huge.c_str(), 16 << 20), 0);
    std::filesystem::create_symlink(Huge, MapInfo);
    SpringMapLoader Loader;
    ASSERT_TRUE(Loader.Load(MapPath));
    EXPECT_TRUE(Loader.HasWaterPlane());
    EXPECT_EQ(Loader.GetMinHeight(), 0.0f);
}

TEST_F(loader, MapsThatAreNotRegularFilesFailAtOnceWithTheOpenMessage)
{
    // Starts as a valid map and is lengthened with zeros to 1 GiB + 1 = 1,073,741,825 bytes, so
    // its size alone is the reason for the refusal.
    const std::string Big = Dir / "maps/big.smf";
    WriteSmf(Big, SmfMap{});
    ASSERT_EQ(::truncate(Big.c_str(), (off_t(1) << 30) + 1), 0);
    const std::string Fifo = Dir / "maps/fifo.smf";
    // No process opens the other end, so Load has to return without waiting for a writer.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Zero = Dir / "maps/zero.smf";
    std::filesystem::create_symlink("/dev/zero", Zero);
    const std::string Folder = Dir / "maps/folder.smf";
    std::filesystem::create_directories(Folder);
    const std::string Dangling = Dir / "maps/dangling.smf";
    std::filesystem::create_symlink(Dir / "nowhere.smf", Dangling);
    // One message serves all six, with the path as it was passed and not a link's target.
    for (const std::string& Path : {Fifo, Zero, Folder, Dangling, Dir / "maps/missing.smf", Big}) {
        SCOPED_TRACE(Path);
        SpringMapLoader Loader;
        EXPECT_FALSE(Loader.Load(Path));
        EXPECT_FALSE(Loader.IsLoaded());
        EXPECT_EQ(Loader.GetLastError(), "Unable to open SMF map: " + Path);
    }
    // A link to a regular map is followed.
    Write(SmfMap{});
    const std::string Link = Dir / "maps/link.smf";
    std::filesystem::create_symlink(MapPath, Link);
    SpringMapLoader Loader;
    EXPECT_TRUE(Loader.Load(Link));
}

TEST_F(loader, CopiesStayIndependentAndClearKeepsTheDimensions)
{
    SmfMap Map;
    Map.TileFiles = {{4, "a.smt"}};
    SpringMapLoader Source;
    ASSERT_TRUE(Load(Source, Map));
    SpringMapLoader Copy = Source;
    EXPECT_EQ(Copy.GetHeightMap(), Source.GetHeightMap());
    EXPECT_EQ(Copy.GetMinimapRGBA(), Source.GetMinimapRGBA());
    const std::vector<std::uint16_t> Heights = Source.GetHeightMap();

    // Source is changed before it is cleared: if the two loaders shared buffers, Copy would show
    // the change, whereas a Clear that merely let go of a shared buffer would not reveal it.
    Source.HeightMap[0] = 65535;
    Source.TileFiles[0].Path = "changed";
    Source.Clear();
    EXPECT_TRUE(Copy.IsLoaded());
    EXPECT_EQ(Copy.GetHeightMap(), Heights);
    EXPECT_EQ(Copy.GetTileFiles()[0].Path, "a.smt");
    EXPECT_EQ(Copy.GetMinimapRGBA().size(), 4194304u);

    // Clear empties data and texts, keeps dimensions and heights.
    EXPECT_FALSE(Source.IsLoaded());
    EXPECT_TRUE(Source.GetHeightMap().empty());
    EXPECT_TRUE(Source.GetMinimapRGBA().empty());
    EXPECT_TRUE(Source.GetTileFiles().empty());
    EXPECT_TRUE(Source.GetTileIndices().empty());
    EXPECT_TRUE(Source.GetPath().empty());
    // A cleared loader still answers with the last map's size and height range, so IsLoaded, not
    // the dimensions, tells whether there is a map.
    EXPECT_EQ(Source.GetMapSquaresX(), 8);
    EXPECT_EQ(Source.GetMaxHeight(), 100.0f);

    SpringMapLoader Moved = std::move(Copy);
    EXPECT_EQ(Moved.GetHeightMap(), Heights);
    Moved.SetHeightRange(7.0f, -3.0f);
    EXPECT_EQ(Moved.GetMinHeight(), -3.0f);
    EXPECT_EQ(Moved.GetMaxHeight(), 7.0f);
}

TEST_F(loader, SmdFloatFieldsReadTheLongestDecimalPrefix)
{
    // Reading stops at the first character that can't continue a plain decimal: 1e3 gives 1
    // because exponents aren't read, and 1.2.3 gives 1.2. At least one digit is needed, so a lone
    // sign or point fails, as does a number too large for a float. The name matches even inside
    // maxminheight, but its first occurrence decides: the x there ends the search although a 5
    // follows later.
    const struct
    {
        const char* Text;
        bool bFound;
        float Want;
    } Cases[] = {
        {"minheight = 12.5;", true, 12.5f},
        {"MinHeight=+7", true, 7.0f},
        {"minheight =\t -.5;", true, -0.5f},
        {"minheight = 1e3", true, 1.0f},
        {"minheight = 1.2.3", true, 1.2f},
        {"minheight = 5.", true, 5.0f},
        {"minheight = 3-4", true, 3.0f},
        {"minheight = -", false, 0},
        {"minheight = .", false, 0},
        {"minheight = +-1", false, 0},
        {"minheight = --1", false, 0},
        {"minheight 5", false, 0},
        {"minheight =   ", false, 0},
        {"minheight = abc", false, 0},
        {"minheight = 1000000000000000000000000000000000000000000000", false, 0},
        {"minheight = x; minheight = 5", false, 0},
        {"maxminheight=3", true, 3.0f},
        {"minheight", false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // A value that no case yields, so a failed parse is seen to leave the caller's variable
        // untouched.
        float Out = -99.0f;
        EXPECT_EQ(springmap_detail::ParseSmdFloatField(C.Text, "minheight", Out), C.bFound);
        EXPECT_EQ(Out, C.bFound ? C.Want : -99.0f);
    }
}

TEST_F(loader, LuaBoolFieldsLookSixteenCharactersBehindTheEquals)
{
    // Twelve blanks and the word true fill the 16 characters exactly; one more blank makes 17 and
    // cuts the word to tru.
    const std::string Twelve(12, ' ');
    // The window opens behind the first equals sign after the name, even across a line break and
    // another name. Inside it true wins over a false that stands before it. With neither word
    // there, the search goes on at the next occurrence of the name, not at the next equals sign,
    // which is why the last case finds nothing.
    const struct
    {
        std::string Text;
        bool bFound;
        bool Want;
    } Cases[] = {
        {"voidwater = true", true, true},
        {"VoidWater=FALSE", true, false},
        {"voidwater =" + Twelve + "true", true, true},
        {"voidwater =" + Twelve + " true", false, false},
        {"voidwater = 1", false, false},
        {"voidwater", false, false},
        {"voidwater\nx = true", true, true},
        {"voidwater = false, true", true, true},
        {"voidwater = nil; voidwater = false", true, false},
        {"voidwaterplane = true", true, true},
        {"voidwater = nil, " + std::string(20, ' ') + "= true", false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Starts as the opposite of the expected value, so a field reported as found must also
        // have been written.
        bool Out = !C.Want;
        const bool Before = Out;
        EXPECT_EQ(springmap_detail::TryParseLuaBoolField(C.Text, "voidWater", Out), C.bFound);
        EXPECT_EQ(Out, C.bFound ? C.Want : Before);
    }
    EXPECT_EQ(springmap_detail::LowerCopy("AbC_\xC3\x84-Z9"), "abc_\xC3\x84-z9");
}

// The smf_map fuzz target's seeds are the writers' output; with SPRING_MAP_SEEDS_OUT set to a
// folder they are written there instead (to refresh fuzz/seeds/smf_map_fuzz after a change).
TEST_F(loader, FuzzSeedsAreTheFixtureWritersOutput)
{
    const char* Out = std::getenv("SPRING_MAP_SEEDS_OUT");
    const std::string Seeds = tarvik_test::SourcePath("fuzz/seeds/smf_map_fuzz");
    for (const auto& [Name, Bytes] : SmfMapFuzzSeeds()) {
        SCOPED_TRACE(Name);
        // An unset and an empty variable both mean compare. While seeds are written nothing is
        // compared, so such a run says nothing about the stored ones.
        if (Out != nullptr && *Out != '\0') {
            tarvik_test::WriteFile(std::string(Out) + "/" + Name, Bytes);
            continue;
        }
        // Compared inside EXPECT_TRUE, so a mismatch prints the hint and not two binary contents.
        EXPECT_TRUE(tarvik_test::ReadFile(Seeds + "/" + Name) == Bytes) << "refresh the seed";
    }
}

} // namespace
