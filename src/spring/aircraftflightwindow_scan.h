#pragma once
// The flying TechA units whose models are mirrored locally, for the flight demonstration
// window's aircraft choice. The unit definitions are read as plain text (no Lua is run) with
// the searches of techa_lua_scan; the window fills its dropdown from the result and loads the
// preferred entry.

#include <string>
#include <vector>

struct AircraftModel
{
    std::string Label; // display name (definition file stem)
    std::string Path;  // the S3O model file
};

// Shown when the scan finds nothing: the window then draws its built-in shape.
inline constexpr const char* kNoAircraftModelsStatus = "No fly-capable TechA models found; showing debug aircraft";

// Scans <root>/units/*.lua (one level; root is <Cache>/.source/techannihilation_TA_master when
// that is a folder, else Cache) for units with canfly true or 1 and an objectname whose file
// exists below <root>/objects3d, sorted by label, byte-wise. Definitions above 16 MiB, files
// that cannot be read, model names leaving objects3d and models that are no regular file give
// no entry; missing folders give an empty list. Nothing throws.
std::vector<AircraftModel> ScanTechAAircraftModels(const std::string& CachePath);

// The first entry whose path holds "core/corveng.s3o", else 0; -1 for an empty list.
int PreferredAircraftModel(const std::vector<AircraftModel>& Models);
