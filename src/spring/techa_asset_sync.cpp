/*
 * Joins the mirror's root path afresh from the environment on each call, without checking that the
 * folder exists.
 */
#include "spring/techa_asset_sync.h"

#include <cstdlib>
#include <filesystem>

#include "services/app_paths.h"

std::string TechAAssetSync::DefaultCachePath()
{
    const char* Home = std::getenv("HOME");
    if (Home && *Home)
        return (std::filesystem::path(Home) / ".local" / "share" / "tarvik" / "TechA").string();
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "TechA").string();
}
