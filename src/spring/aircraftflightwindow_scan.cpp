/*
 * Walks a folder of Lua unit definitions, turns the qualifying files into pairs of label and model
 * path, and sorts them by label. AircraftScanUnit judges one file and leaves its output untouched
 * when it refuses, so the walk appends just the entries it accepted. File system queries use their
 * error_code forms, so a missing folder leads to an empty list. PreferredAircraftModel returns an
 * index into the list it is given, so that list must not be reordered before the index is used.
 */
#include "spring/aircraftflightwindow_scan.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_texture.h"
#include "spring/springmap_files.h"
#include "spring/techa_lua_scan.h"

namespace fs = std::filesystem;

namespace {

bool AircraftScanIsFolder(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_directory(Path, Error);
}

// One definition file to its entry; false when it gives none.
bool AircraftScanUnit(const fs::path& File, const fs::path& Objects, AircraftModel& Out)
{
    std::vector<std::uint8_t> Bytes;
    // A file that cannot be read (or is too large to be a unit definition) reads as no text.
    if (!tarvik_spring::ReadMapFileBytes(File.string(), tarvik_spring::UnitFileMaxBytes, true, Bytes))
        Bytes.clear();
    // Text borrows the storage of Bytes, so Bytes must stay unchanged until the names found in it
    // have been copied into strings.
    const std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    using namespace tarvik_spring::techa_scan;
    std::string_view ObjectName;
    if (!FindCanFly(Text) || !FindObjectName(Text, ObjectName))
        return false;
    // The name comes from outside data: it may not lead out of the model folder.
    const std::string Model = tarvik_spring::PathInsideFolder(Objects.string(), std::string(ObjectName));
    if (Model.empty() || !tarvik_spring::IsRegularFileAfterLinks(Model))
        return false;
    const std::string Stem = File.stem().string();
    std::string_view DisplayName;
    const std::string Name = FindDisplayName(Text, DisplayName) ? std::string(DisplayName) : Stem;
    // A file hawk.lua with the display name Hawk II gives "Hawk II (hawk)"; without a display name
    // it gives "hawk (hawk)".
    Out = AircraftModel{Name + " (" + Stem + ")", Model};
    return true;
}

} // namespace

std::vector<AircraftModel> ScanTechAAircraftModels(const std::string& CachePath)
{
    std::vector<AircraftModel> Models;
    const fs::path Cache(CachePath);
    const fs::path Repo = Cache / ".source" / "techannihilation_TA_master";
    const fs::path Root = AircraftScanIsFolder(Repo) ? Repo : Cache;
    const fs::path Units = Root / "units", Objects = Root / "objects3d";
    if (!AircraftScanIsFolder(Units) || !AircraftScanIsFolder(Objects))
        return Models;

    std::error_code Error;
    fs::directory_iterator It(Units, Error), End;
    // A failed increment ends the loop and keeps the entries found so far.
    for (; !Error && It != End; It.increment(Error)) {
        std::error_code StatusError;
        if (!fs::is_regular_file(It->path(), StatusError) || StatusError || It->path().extension() != ".lua")
            continue;
        AircraftModel Entry;
        if (AircraftScanUnit(It->path(), Objects, Entry))
            Models.push_back(std::move(Entry));
    }
    // Directory order is unspecified, so the sort is what makes the list repeatable; equal labels
    // stay in the order they were read.
    std::stable_sort(Models.begin(), Models.end(),
                     [](const AircraftModel& A, const AircraftModel& B) { return A.Label < B.Label; });
    return Models;
}

int PreferredAircraftModel(const std::vector<AircraftModel>& Models)
{
    if (Models.empty())
        return -1;
    for (std::size_t I = 0; I < Models.size(); ++I)
        if (Models[I].Path.find("core/corveng.s3o") != std::string::npos)
            return int(I);
    return 0;
}
