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
    if (!(MaxHeight > MinHeight))
        return 0;
    const double Share = (double(World) - MinHeight) / (double(MaxHeight) - MinHeight);
    return std::uint16_t(std::lround(std::clamp(Share, 0.0, 1.0) * 65535.0));
}

} // namespace spring_test
