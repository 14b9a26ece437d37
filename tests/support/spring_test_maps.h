#pragma once
// Small Spring maps written for the terrain, vehicle, route and viewport tests through the SMF
// writer: a heightmap from a rule, a solid minimap, optionally a full SMT tile set and a
// water-plane hint. Each map gets a folder of its own, so hint files never meet.

#include <cstdint>
#include <functional>
#include <string>

#include "spring_map_fixtures.h"

namespace spring_test {

struct TestMapSpec
{
    int SquaresX = 64;
    int SquaresY = 64;
    int SquareSize = 8;
    float MinHeight = 0.0f;
    float MaxHeight = 100.0f;
    // Raw sample (0 to 65535) at heightmap column and row; empty: every sample 0.
    std::function<std::uint16_t(int Column, int Row)> Sample;
    bool bMinimap = true;
    std::uint16_t MinimapColour = RGB565(31, 0, 0);
    // One tile per 4 × 4 squares in one SMT file, all of SMTColour.
    bool bSMT = false;
    std::uint16_t SMTColour = RGB565(0, 63, 0);
    bool bWaterPlane = false; // a mapinfo.lua saying hasWaterPlane = true
};

// Writes <Folder>/<Stem>/maps/<Stem>.smf (and .smt, mapinfo.lua); returns the SMF path.
std::string WriteTestMap(const std::string& Folder, const std::string& Stem, const TestMapSpec& Spec);

// The raw sample that stands for World height on a map of the given range.
std::uint16_t TestMapSampleFor(float World, float MinHeight, float MaxHeight);

} // namespace spring_test
