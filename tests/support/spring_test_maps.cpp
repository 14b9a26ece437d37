/*
 * Writes Spring maps to disk from a TestMapSpec. WriteTestMap does the writing; the driving maps
 * start from a spec without a minimap, adjust its height range and sampling rule where needed, and
 * pass it on. A rule yields 16-bit samples that span MinHeight to MaxHeight, so a rule and its
 * MaxHeight have to change together.
 */
#include "spring_test_maps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace spring_test {

std::string WriteTestMap(const std::string& Folder, const std::string& Stem, const TestMapSpec& Spec)
{
    const std::string Path = Folder + "/" + Stem + "/maps/" + Stem + ".smf";
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    SmfMap Map;
    Map.SquaresX = Spec.SquaresX;
    Map.SquaresY = Spec.SquaresY;
    Map.SquareSize = Spec.SquareSize;
    Map.MinHeight = Spec.MinHeight;
    Map.MaxHeight = Spec.MaxHeight;
    // Samples sit on the corners of squares, so 64 x 64 squares take 65 x 65 samples, stored row
    // by row.
    Map.Heights.assign(std::size_t(Spec.SquaresX + 1) * std::size_t(Spec.SquaresY + 1), 0);
    if (Spec.Sample) {
        for (int Row = 0; Row <= Spec.SquaresY; ++Row)
            for (int Column = 0; Column <= Spec.SquaresX; ++Column)
                Map.Heights[std::size_t(Row) * std::size_t(Spec.SquaresX + 1) + std::size_t(Column)] =
                    Spec.Sample(Column, Row);
    }
    Map.MinimapBlock = SolidBlock(Spec.MinimapColour);
    Map.Order = {SmfBlock::Heightmap, SmfBlock::TileTable};
    if (Spec.bMinimap)
        Map.Order.push_back(SmfBlock::Minimap);
    // Rounded up so that a partial tile at the edge counts: 64 squares give 16 tiles, 65 give 17.
    // The SMF entry and the SMT file share this count.
    const int Tiles = ((Spec.SquaresX + 3) / 4) * ((Spec.SquaresY + 3) / 4);
    if (Spec.bSMT) {
        Map.TileFiles.push_back({Tiles, Stem + ".smt"});
        SmtFile Smt;
        Smt.Tiles.assign(std::size_t(Tiles), SolidTile(Spec.SMTColour));
        WriteSmt(Folder + "/" + Stem + "/maps/" + Stem + ".smt", Smt);
    }
    WriteSmf(Path, Map);
    if (Spec.bWaterPlane)
        WriteMapInfo(Path, "local mapinfo = { water = { }, hasWaterPlane = true }\nreturn mapinfo\n");
    return Path;
}

std::uint16_t TestMapSampleFor(float World, float MinHeight, float MaxHeight)
{
    // The negated form also catches a NaN bound, besides an empty or reversed range, before the
    // division.
    if (!(MaxHeight > MinHeight))
        return 0;
    const double Share = (double(World) - MinHeight) / (double(MaxHeight) - MinHeight);
    return std::uint16_t(std::lround(std::clamp(Share, 0.0, 1.0) * 65535.0));
}

namespace {

TestMapSpec VehicleTestMapSpec()
{
    TestMapSpec Spec;
    Spec.bMinimap = false;
    return Spec;
}

} // namespace

std::string WriteFlatPlainMap(const std::string& Folder)
{
    return WriteTestMap(Folder, "flat_plain", VehicleTestMapSpec());
}

std::string WriteRidgeWallMap(const std::string& Folder)
{
    TestMapSpec Spec = VehicleTestMapSpec();
    Spec.MaxHeight = kTestRidgeHeight;
    // Rows 30 to 34 are z = −16 to 16; columns 27 to 37 the gap's x = −40 to 40.
    Spec.Sample = [](int Column, int Row) {
        const float X = float(Column) * 8.0f - 256.0f;
        // The comparison is strict: column 27 (x = −40) stays at 0 while column 26 (x = −48) has
        // full height, so the rise lies outside the gap.
        const bool bWall = Row >= 30 && Row <= 34 && std::abs(X) > kTestRidgeGapHalfWidth;
        return std::uint16_t(bWall ? 65535 : 0);
    };
    return WriteTestMap(Folder, "ridge_wall", Spec);
}

std::string WriteTiltedPlaneMap(const std::string& Folder, float SlopeDeg)
{
    // 1023 sample steps a row keep every row's rise the same to float precision.
    TestMapSpec Spec = VehicleTestMapSpec();
    const double RisePerRow = 8.0 * std::tan(double(SlopeDeg) * 3.14159265358979323846 / 180.0);
    // Makes 1023 steps equal one row's rise: at 45 degrees a row rises 8 and MaxHeight is about
    // 512.5. Row 64 holds 65472, which still fits 16 bits; more rows would wrap.
    Spec.MaxHeight = float(RisePerRow * 65535.0 / 1023.0);
    Spec.Sample = [](int, int Row) { return std::uint16_t(Row * 1023); };
    return WriteTestMap(Folder, "tilted_plane_" + std::to_string(int(std::lround(SlopeDeg * 100.0f))), Spec);
}

std::string WriteBowlMap(const std::string& Folder)
{
    TestMapSpec Spec = VehicleTestMapSpec();
    Spec.MaxHeight = 160.0f;
    Spec.Sample = [](int Column, int Row) {
        const double DX = (Column - 32) / 32.0;
        const double DZ = (Row - 32) / 32.0;
        // Halving the sum lets the corners, where it is 2, just reach full scale; column 64, row
        // 32 gives 0.5.
        return std::uint16_t(std::lround(std::min(1.0, (DX * DX + DZ * DZ) / 2.0) * 65535.0));
    };
    return WriteTestMap(Folder, "bowl", Spec);
}

} // namespace spring_test
