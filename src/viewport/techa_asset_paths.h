#pragma once
// Where the viewport looks for TechA unit files: the local asset cache, the game sources
// mirrored below it, and the folder of models placed by hand in the runtime directory. All
// read only. A root that cannot be named (no runtime directory configured) gives no
// candidate, so nothing is ever looked up relative to the working directory.

#include <string>
#include <vector>

class TechAUnitBrowserWindow;

struct TechASearchRoots
{
    std::string Cache;       // TechAAssetSync::DefaultCachePath()
    std::string SourceTree;  // Cache/.source/techannihilation_TA_master
    std::string LocalModels; // AppPaths::RuntimeDir()/s3o
};

// Resolved afresh on every call, so a changed HOME or runtime directory takes effect.
TechASearchRoots TechAAssetSearchRoots();

// Root joined with the "/"-separated Relative; empty when Root is empty.
std::string TechAJoinPath(const std::string& Root, const std::string& Relative);

// The model File ("corveng.s3o") in search order: with bLocalFirst the local model folder,
// then Cache/objects3d/core and SourceTree/objects3d/core. Empty roots are left out.
std::vector<std::string> TechAModelCandidates(const TechASearchRoots& Roots, const std::string& File,
                                              bool bLocalFirst);
// The unit definition File ("corraid.lua"): Cache/units, then SourceTree/units.
std::vector<std::string> TechAUnitDefinitionCandidates(const TechASearchRoots& Roots, const std::string& File);

// The first candidate that is a regular file (after links) and loads into Loader with mesh
// vertices; its diffuse texture is then uploaded (GL context current). False when none does;
// the loader logs why each one failed.
bool LoadTechAModelFromCandidates(TechAUnitBrowserWindow& Loader, const std::vector<std::string>& Candidates);
