#pragma once
// A private LOD cache root per test, model files written into it, and file identity for
// "was this file rewritten" checks.

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "assets/asset_library.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace lod_test {

class CacheTest : public ::testing::Test
{
protected:
    // A grid GLB of CellsX x CellsY quads at Name below the temporary directory.
    std::string WriteGrid(const std::string& Name, int CellsX, int CellsY)
    {
        const std::string Path = Temp / Name;
        tarvik_test::WriteFile(Path, tarvik_test::BuildGridGLB(CellsX, CellsY));
        return Path;
    }
    // A copy of the file at Source named Name below the temporary directory.
    std::string CopyModel(const std::string& Source, const std::string& Name)
    {
        const std::string Path = Temp / Name;
        std::filesystem::copy_file(Source, Path, std::filesystem::copy_options::overwrite_existing);
        return Path;
    }
    std::filesystem::path CacheDirectory(const std::string& Model) const
    {
        namespace al = tarvik::asset_library;
        return al::AssetLODCacheRoot() / al::ComputeAssetLODCacheKey(Model, al::kAssetLODProfileVersion);
    }

    tarvik_test::TempDir Temp{"tarvik-lod"};
    tarvik_test::ScopedEnv Cache{"XDG_CACHE_HOME", Temp / "cache"};
};

struct FileIdentity
{
    ino_t inode = 0;
    std::int64_t mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity Identify(const std::filesystem::path& Path)
{
    struct stat Info{};
    EXPECT_EQ(::stat(Path.c_str(), &Info), 0) << Path;
    return {Info.st_ino, std::int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec};
}

} // namespace lod_test
