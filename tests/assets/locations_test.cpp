// Asset locations: which environment variable wins, the working-directory fallbacks, the
// default root list and the path helpers.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Runs the test inside a fresh working directory and returns to the old one afterwards.
class ScopedWorkingDirectory
{
public:
    // The old directory is stored in the initialiser list, before the body changes to the new one;
    // read any later, it would be the new directory itself.
    explicit ScopedWorkingDirectory(const fs::path& Directory) : Previous(fs::current_path())
    {
        fs::current_path(Directory);
    }
    // Tests declare this guard after the TempDir it enters, so it is destroyed first and the
    // process has left the directory before the TempDir object goes.
    ~ScopedWorkingDirectory() { fs::current_path(Previous); }

private:
    fs::path Previous;
};

using Env = std::optional<std::string>; // nullopt: unset

// HOME and XDG_DATA_HOME in a fresh directory; single cases override them.
class locations : public ::testing::Test
{
protected:
    TempDir Root;
    // Members initialise in declaration order: Root comes before the paths built from it, and the
    // paths before the ScopedEnv members that export them. The canonical form matters because the
    // tests compare these paths with resolved ones, which would differ if the temporary directory
    // were reached through a symlink.
    const fs::path Data = fs::canonical(Root.Path()) / "data";
    const fs::path Home = fs::canonical(Root.Path()) / "home";
    ScopedEnv DataEnv{"XDG_DATA_HOME", Data.string()};
    ScopedEnv HomeEnv{"HOME", Home.string()};

    // Passing the expectations through weakly_canonical keeps them right on a machine where one of
    // these directories is missing or is a symlink.
    static std::vector<fs::path> SystemRoots()
    {
        return {fs::weakly_canonical("/usr/local/share/tarvik/assets"), fs::weakly_canonical("/usr/share/tarvik/assets")};
    }
};


TEST_F(locations, TableOfEnvironmentToLocations)
{
    struct Case
    {
        const char* Name;
        Env DataHome, CacheHome, Home;
        // "<cwd>" stands for the working directory.
        std::string AssetRoot, Config, Thumbnails, LOD;
    };
    // Unset and empty variables are separate rows with the same outcome, so an empty string must
    // count as unset. A relative XDG_DATA_HOME is used as given: "data" yields
    // "data/tarvik/assets", with no working directory put in front.
    const Case Cases[] = {
        {"XDG set", "/x/data", "/x/cache", "/h", "/x/data/tarvik/assets", "/x/data/tarvik/asset-library.json",
         "/x/cache/tarvik/asset-thumbnails", "/x/cache/tarvik/assets/lod"},
        {"XDG empty", "", "", "/h", "/h/.local/share/tarvik/assets", "/h/.local/share/tarvik/asset-library.json",
         "/h/.cache/tarvik/asset-thumbnails", "/h/.cache/tarvik/assets/lod"},
        {"XDG unset", std::nullopt, std::nullopt, "/h", "/h/.local/share/tarvik/assets",
         "/h/.local/share/tarvik/asset-library.json", "/h/.cache/tarvik/asset-thumbnails",
         "/h/.cache/tarvik/assets/lod"},
        {"HOME empty", std::nullopt, std::nullopt, "", "<cwd>/tarvik/assets", "<cwd>/tarvik/asset-library.json",
         "<cwd>/.tarvik-cache/asset-thumbnails", "<cwd>/.tarvik-cache/assets/lod"},
        {"HOME unset", std::nullopt, "", std::nullopt, "<cwd>/tarvik/assets", "<cwd>/tarvik/asset-library.json",
         "<cwd>/.tarvik-cache/asset-thumbnails", "<cwd>/.tarvik-cache/assets/lod"},
        {"relative XDG_DATA_HOME", "data", std::nullopt, "/h", "data/tarvik/assets", "data/tarvik/asset-library.json",
         "/h/.cache/tarvik/asset-thumbnails", "/h/.cache/tarvik/assets/lod"},
        {"XDG set, no HOME", "/x/data", "/x/cache", std::nullopt, "/x/data/tarvik/assets",
         "/x/data/tarvik/asset-library.json", "/x/cache/tarvik/asset-thumbnails", "/x/cache/tarvik/assets/lod"},
    };
    TempDir Work;
    ScopedWorkingDirectory InWork(Work.Path());
    // Read back from the process instead of taken from Work, so it is the resolved name that the
    // library gets when it asks for the working directory.
    const std::string Cwd = fs::current_path().string();
    // Replaces the five characters of a leading "<cwd>": with /tmp/w as the working directory,
    // "<cwd>/tarvik/assets" becomes "/tmp/w/tarvik/assets". Other text passes through unchanged.
    const auto Expand = [&](std::string Text) {
        if (Text.rfind("<cwd>", 0) == 0)
            Text.replace(0, 5, Cwd);
        return Text;
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Built anew for each row, and hiding the fixture's Data and Home inside the loop. All
        // three variables are set in every row, so no result depends on the environment the tests
        // were started from.
        ScopedEnv Data("XDG_DATA_HOME", C.DataHome), Cache("XDG_CACHE_HOME", C.CacheHome), Home("HOME", C.Home);
        // Strings are compared, not paths: path equality works element by element and would accept
        // "a//b" for "a/b".
        EXPECT_EQ(al::UserAssetRoot().string(), Expand(C.AssetRoot));
        EXPECT_EQ(al::UserAssetLibraryConfigPath().string(), Expand(C.Config));
        EXPECT_EQ(al::AssetThumbnailCacheRoot().string(), Expand(C.Thumbnails));
        EXPECT_EQ(al::AssetLODCacheRoot().string(), Expand(C.LOD));
    }
}

TEST_F(locations, RemovedWorkingDirectoryGivesRelativeLocationsInsteadOfThrowing)
{
    ScopedEnv Data("XDG_DATA_HOME", std::nullopt), Cache("XDG_CACHE_HOME", std::nullopt), Home("HOME", std::nullopt);
    TempDir Work;
    const fs::path Gone = Work / "gone";
    fs::create_directory(Gone);
    // The directory has to be entered before it is removed. Linux lets a process delete its own
    // empty working directory, after which asking for the current path fails, and that failure is
    // what the library must absorb.
    ScopedWorkingDirectory InGone(Gone);
    fs::remove(Gone);
    // These are the "<cwd>" results of the table above with the prefix dropped:
    // "<cwd>/tarvik/assets" turns into "tarvik/assets".
    EXPECT_EQ(al::UserAssetRoot(), fs::path("tarvik/assets"));
    EXPECT_EQ(al::AssetLODCacheRoot(), fs::path(".tarvik-cache/assets/lod"));
}

TEST_F(locations, DefaultRootsInOrderWithAndWithoutHome)
{
    std::vector<fs::path> Expected = {Data / "tarvik/assets", Home / "tarvik/assets"};
    for (const fs::path& System : SystemRoots())
        Expected.push_back(System);
    EXPECT_EQ(al::DefaultAssetRoots(), Expected);

    ScopedEnv NoHome("HOME", std::nullopt);
    // Index 1 is the root below HOME. The data root stays because the fixture still sets
    // XDG_DATA_HOME, so four roots become three in the same order.
    Expected.erase(Expected.begin() + 1);
    EXPECT_EQ(al::DefaultAssetRoots(), Expected);
}

TEST_F(locations, DefaultRootsEndWithAdditionalRootsAndListASymlinkToABuiltInRootOnce)
{
    const fs::path UserRoot = Data / "tarvik/assets";
    const fs::path Extra = Root / "extra";
    fs::create_directories(UserRoot);
    fs::create_directories(Extra);
    fs::create_directory_symlink(UserRoot, Root / "link-to-user-root");
    // The configuration file sits beside the user asset root, below XDG_DATA_HOME. Two of its
    // three entries repeat built-in roots, one through the symlink and one literally.
    WriteFile(Data / "tarvik/asset-library.json",
              R"({"additional_roots": [")" + (Root / "link-to-user-root") + R"(", ")" + Extra.string() +
                  R"(", "/usr/share/tarvik/assets"]})");

    const std::vector<fs::path> Roots = al::DefaultAssetRoots();
    // Four built-in roots plus three additional ones, less the two repeats, make five. An ASSERT,
    // because the lines below index up to 4.
    ASSERT_EQ(Roots.size(), 5u);
    EXPECT_EQ(Roots[0], UserRoot);
    EXPECT_EQ(Roots[1], Home / "tarvik/assets");
    EXPECT_EQ(Roots[4], fs::canonical(Extra));
}

TEST_F(locations, RelativeDataHomeRootBecomesAbsoluteOnlyWhenItExists)
{
    TempDir Work;
    ScopedWorkingDirectory InWork(Work.Path());
    ScopedEnv Relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(al::DefaultAssetRoots().front(), fs::path("data/tarvik/assets"));
    // Only "data" is created; "data/tarvik/assets" is still missing. An existing leading part is
    // enough for the path to be resolved to an absolute one.
    fs::create_directory(Work / "data");
    EXPECT_EQ(al::DefaultAssetRoots().front(), fs::canonical(Work.Path()) / "data/tarvik/assets");
}

TEST_F(locations, IsGLBPathLooksAtTheLastExtensionOnly)
{
    struct Case
    {
        const char* Path;
        bool Expected;
    };
    // Case is ignored, and only the last component counts, so "dir.glb/model" fails. A name that
    // is nothing but ".glb" is a stem without an extension under the std::filesystem rules, which
    // is why ".glb" and "a/.glb" are refused.
    const Case Cases[] = {
        {"Model.GLB", true},        {"a/b/c.glb", true},    {"model.glb.bak", false}, {"model.gltf", false},
        {"model.", false},          {".glb", false},        {"a/.glb", false},        {"dir.glb/model", false},
        {"x.tar.glb", true},        {"", false},            {"..", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(al::IsGLBPath(C.Path), C.Expected) << C.Path;
}

TEST_F(locations, CanonicalOrOriginalResolvesTheExistingPartAndNormalisesTheRest)
{
    TempDir Dir;
    const fs::path Base = fs::canonical(Dir.Path());
    // ".." through the missing "x" is removed lexically once the existing part is resolved.
    const fs::path Through = Base / ".." / Base.filename() / "x/../y.glb";
    EXPECT_EQ(al::CanonicalOrOriginal(Through), Base / "y.glb");

    fs::create_directory(Base / "real");
    fs::create_directory_symlink(Base / "real", Base / "link");
    EXPECT_EQ(al::CanonicalOrOriginal(Base / "link/./m.glb"), Base / "real/m.glb");

    // A symlink loop cannot be resolved: the lexical normal form is returned.
    fs::create_symlink("loop", Base / "loop");
    // The link's target is its own name, so following it never ends. The result keeps "loop"
    // unresolved, while "." and "a/.." are still removed.
    EXPECT_EQ(al::CanonicalOrOriginal(Base / "loop/./a/../b.glb"), Base / "loop/b.glb");
}

TEST_F(locations, AddUniquePathComparesCanonicalFormsAndSkipsEmpty)
{
    TempDir Dir;
    const fs::path Base = fs::canonical(Dir.Path());
    fs::create_directory(Base / "a");
    fs::create_directory_symlink(Base / "a", Base / "alias");
    std::vector<fs::path> Paths;
    // Five candidates leave two entries: the empty path is skipped, "alias" and "a/../a/." both
    // resolve to "a", and "b" is added although it does not exist.
    for (const fs::path& Candidate : {Base / "a", fs::path(), Base / "alias", Base / "a/../a/.", Base / "b"})
        al::AddUniquePath(Paths, Candidate);
    EXPECT_EQ(Paths, (std::vector<fs::path>{Base / "a", Base / "b"}));
}

} // namespace
