#pragma once
// The rules of the lobby's battle map viewer apart from the view, so that each can be driven
// on its own: which local archive shows the battle's map, the key one preparation stands for,
// the battle's water level and the camera's projection. No GL call, no view state.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

class SpringMapLoader;

// The local archive chosen for a battle's map; a copy, so that it outlives the content
// database it came from.
struct MapViewerChoice
{
    bool bFound = false;
    springlobby::LocalMap Map;
    int Score = 0;
    bool bHashMatches = false;
};

// How well a local map names the battle's map: 1000, 950, 900 or 850; 0 is no candidate.
int MapViewerNameScore(const springlobby::LocalMap& Map, const std::string& BattleMapName);
// The battle's map hash: the whole trimmed text as an unsigned number of automatic base
// (decimal, "0x" hexadecimal, leading-zero octal) within 32 bits, else as a signed 64-bit
// number cut to its low 32 bits; none for anything else.
std::optional<std::uint32_t> ParseMapViewerHash(std::string_view Text);
// The best local archive for the battle: a hash match first, then the higher score, then the
// smaller identity text. With a hash and two candidates or more, each candidate's checksum is
// asked of unitsync (loaded with these settings and content) before the scanned one counts.
MapViewerChoice ChooseMapViewerArchive(const springlobby::BattleInfo& Battle,
                                       const springlobby::LocalContentDatabase& Content,
                                       const springlobby::Settings& Settings);
// The first water-level script tag present, trimmed; empty when none is.
std::string MapViewerWaterLevelText(const springlobby::BattleInfo& Battle);
// "<map>|<hash>|waterlevel=<option>|local=<identity or missing>".
std::string BuildMapViewerKey(const springlobby::BattleInfo& Battle, const MapViewerChoice& Choice);
// The water plane's height for the battle: only "tempestv3" follows its option (1 no water,
// 2 high, any other value the default); every other map 0.
float MapViewerWaterLevel(const springlobby::BattleInfo& Battle, const SpringMapLoader& Map);
// The viewer's perspective, 16 column-major floats.
std::array<float, 16> MapViewerPerspective(double FovYDeg, double Aspect, double NearClip, double FarClip);
// Half the diagonal of the map's box (width, length and height of at least 1).
double MapViewerMapRadius(const SpringMapLoader& Map);
