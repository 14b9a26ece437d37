/*
 * Turns the search roots into ordered lists of candidate paths for TechA models and unit
 * definitions, then loads the first model on such a list that proves usable. The roots are
 * computed once by the caller and handed to the candidate builders, which only join strings. The
 * disk is first consulted while the finished list is being walked, so list order alone decides
 * which copy wins.
 */
#include "viewport/techa_asset_paths.h"

#include "services/app_paths.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_sync.h"
#include "spring/s3oviewerwindow_texture.h"

namespace {

void TechAPathsAppend(std::vector<std::string>& Out, const std::string& Path)
{
    if (!Path.empty())
        Out.push_back(Path);
}

} // namespace

TechASearchRoots TechAAssetSearchRoots()
{
    TechASearchRoots Roots;
    Roots.Cache = TechAAssetSync::DefaultCachePath();
    // Built on Cache, so an empty cache path empties this root too.
    Roots.SourceTree = TechAJoinPath(Roots.Cache, ".source/techannihilation_TA_master");
    Roots.LocalModels = TechAJoinPath(AppPaths::RuntimeDir(), "s3o");
    return Roots;
}

std::string TechAJoinPath(const std::string& Root, const std::string& Relative)
{
    if (Root.empty())
        return {};
    if (Relative.empty())
        return Root;
    // "/a" and "/a/" joined with "b" both give "/a/b". Calling back() needs the non-empty Root
    // ensured above.
    return Root.back() == '/' ? Root + Relative : Root + "/" + Relative;
}

std::vector<std::string> TechAModelCandidates(const TechASearchRoots& Roots, const std::string& File,
                                              bool bLocalFirst)
{
    std::vector<std::string> Out;
    if (bLocalFirst)
        TechAPathsAppend(Out, TechAJoinPath(Roots.LocalModels, File));
    TechAPathsAppend(Out, TechAJoinPath(Roots.Cache, "objects3d/core/" + File));
    TechAPathsAppend(Out, TechAJoinPath(Roots.SourceTree, "objects3d/core/" + File));
    return Out;
}

std::vector<std::string> TechAUnitDefinitionCandidates(const TechASearchRoots& Roots, const std::string& File)
{
    std::vector<std::string> Out;
    TechAPathsAppend(Out, TechAJoinPath(Roots.Cache, "units/" + File));
    TechAPathsAppend(Out, TechAJoinPath(Roots.SourceTree, "units/" + File));
    return Out;
}

bool LoadTechAModelFromCandidates(TechAUnitBrowserWindow& Loader, const std::vector<std::string>& Candidates)
{
    for (const std::string& Candidate : Candidates) {
        if (!tarvik_spring::IsRegularFileAfterLinks(Candidate))
            continue;
        // A file that parses without geometry does not count: the next candidate is tried.
        if (Loader.LoadModel(Candidate) && !Loader.RenderVertices().empty()) {
            // Done only once a candidate is accepted, so rejected ones cause no upload here.
            Loader.EnsureDiffuseTextureUploaded();
            return true;
        }
    }
    return false;
}
