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

// The maps the vehicle, route and viewport tests drive on: 64 × 64 squares of 8 units (x and z
// from −256 to 256), no texture, each written to <Folder>/<name>/maps/<name>.smf.
// Flat ground at height 0.
std::string WriteFlatPlainMap(const std::string& Folder);
// A wall 120 high and 32 thick (z from −16 to 16) across the map, far too steep to climb,
// with one gap of level ground from x = −GapHalfWidth to GapHalfWidth.
constexpr float kTestRidgeGapHalfWidth = 40.0f;
constexpr float kTestRidgeHeight = 120.0f;
std::string WriteRidgeWallMap(const std::string& Folder);
// A plane rising towards +z at SlopeDeg (height 0 at z = −256).
std::string WriteTiltedPlaneMap(const std::string& Folder, float SlopeDeg);
// A round bowl: 0 at the centre, rising with the square of the distance to 80 at the middle of
// each edge (a slope of 32 degrees there) and 160 at the corners.
std::string WriteBowlMap(const std::string& Folder);

// The raw sample that stands for World height on a map of the given range.
std::uint16_t TestMapSampleFor(float World, float MinHeight, float MaxHeight);

} // namespace spring_test
