// The search filter (category and free text over name, path, category and tags) and the
// lookup of a model by file name below the roots.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_library.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Checks two entry points: MatchesFilter on records built in memory, and FindAssetByFilename on
// real files in a temporary folder. Record fills the searched fields from its arguments, but puts
// fixed words into the creator and the absolute path, so a query for "hidden" or "secret" can
// match only if one of those two is searched by mistake. The fixture builds the file trees: Put
// creates a file and returns the canonical path a lookup should give, while Path only names a
// place, which need not exist.
al::AssetRecord Record(const std::string& Name, const std::string& Relative, const std::string& Category,
                       std::vector<std::string> Tags = {})
{
    al::AssetRecord Asset;
    Asset.name = Name;
    Asset.relativePath = Relative;
    Asset.category = Category;
    Asset.tags = std::move(Tags);
    Asset.metadata.creator = "Hidden Creator"; // metadata is never searched
    Asset.path = "/srv/secret-path/" + Relative;
    return Asset;
}

class search : public testing::Test
{
protected:
    // The parent folders must exist before the write, and the file before canonical, which throws
    // on a missing path. Lookups are compared with canonical paths, so the result holds even if
    // the temporary folder is itself reached through a link.
    fs::path Put(const std::string& Relative)
    {
        const fs::path File = fs::path(Dir.Path()) / Relative;
        fs::create_directories(File.parent_path());
        WriteFile(File.string(), "x");
        return fs::canonical(File);
    }
    fs::path Path(const std::string& Relative) const { return fs::path(Dir.Path()) / Relative; }

    TempDir Dir{"tarvik-lookup"};
};

TEST_F(search, FilterTable)
{
    const al::AssetRecord RaceCar = Record("Race car", "cars/race.glb", "vehicles");
    const al::AssetRecord Tagged = Record("Box", "box.glb", "props", {"car"});
    const al::AssetRecord SubCategory = Record("Taxi", "taxi.glb", "vehicles/cars");
    const al::AssetRecord Armchair = Record("armchair", "armchair.glb", "misc");
    const al::AssetRecord ChairRed = Record("chair red", "c.glb", "misc");
    const al::AssetRecord Accent = Record("caf\xC3\xA9", "cafe.glb", "misc");
    const al::AssetRecord Wooden = Record("Stool", "stool.glb", "furniture", {"wooden", "old"});
    struct Case
    {
        const char* Label;
        // A reference, so the records above must outlive the table.
        const al::AssetRecord& Asset;
        const char* Query;
        const char* Category;
        bool Match;
    };
    // The rows that span fields show that the fields are searched as one text with single spaces
    // between them: Wooden ends in "furniture wooden old", so "wooden old" matches and "wooden
    // furniture" does not. In the accent row, lower-casing A to Z turns the query into "caf" plus
    // C3 89, which still differs from the stored C3 A9.
    const Case Cases[] = {
        {"empty query and category match all", RaceCar, "", "", true},
        {"white space only is empty", RaceCar, " \t\n", "", true},
        {"white space only leaves the category test", RaceCar, "  ", "props", false},
        {"category is case-insensitive", RaceCar, "", "Vehicles", true},
        {"category is exact, not a prefix", SubCategory, "", "Vehicles", false},
        {"category is exact, not a substring", SubCategory, "", "cars", false},
        {"query folds case", RaceCar, "CAR", "", true},
        {"query finds a tag", Tagged, "CAR", "", true},
        {"query finds the relative path", RaceCar, "cars/race", "", true},
        {"query finds the category", RaceCar, "hicle", "", true},
        {"metadata is not searched", RaceCar, "hidden", "", false},
        {"the path is not searched", RaceCar, "secret", "", false},
        {"query is trimmed", Armchair, "  chair  ", "", true},
        {"inner white space stays", ChairRed, "chair  red", "", false},
        {"single space matches", ChairRed, "chair red", "", true},
        {"same UTF-8 bytes match", Accent, "caf\xC3\xA9", "", true},
        {"no folding outside A to Z", Accent, "CAF\xC3\x89", "", false},
        {"query spans category and first tag", Wooden, "furniture wooden", "", true},
        {"query spans the two tags", Wooden, "wooden old", "", true},
        {"order matters", Wooden, "wooden furniture", "", false},
        {"both tests must hold", Wooden, "wooden", "props", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(al::MatchesFilter(C.Asset, C.Query, C.Category), C.Match) << C.Label;
}

TEST_F(search, EarlierRootWinsOverAShallowerMatchInALaterRoot)
{
    // The match lies three folders below the first root, the other directly in the second.
    // Swapping the roots must swap the result, so depth cannot be what decides.
    const fs::path Deep = Put("one/a/b/c/model.glb");
    Put("two/model.glb");
    EXPECT_EQ(al::FindAssetByFilename("model.glb", {Path("one"), Path("two")}), Deep);
    EXPECT_EQ(al::FindAssetByFilename("model.glb", {Path("two"), Path("one")}), fs::canonical(Path("two/model.glb")));
}

TEST_F(search, NamesMatchExactlyAndOnlyRegularFiles)
{
    const fs::path Nested = Put("root/sub/Model.glb");
    fs::create_directories(Path("root/dir/model.glb"));
    Put("elsewhere/linked/model.glb");
    // The search does not descend into this link, so a bare "model.glb" stays unfound, yet
    // "link/model.glb" joined to the root resolves through it.
    fs::create_symlink(Path("elsewhere/linked"), Path("root/link"));
    struct Case
    {
        const char* Name;
        fs::path Expected;
    };
    const Case Cases[] = {
        {"", fs::path()},
        {"Model.glb", Nested},
        {"model.glb", fs::path()}, // a directory, or only below a folder link
        {"sub/Model.glb", Nested}, // a directory part works only directly below a root
        {"link/model.glb", fs::canonical(Path("elsewhere/linked/model.glb"))},
        {"Model", fs::path()},
    };
    // The root "missing" is never created and comes first: it must be passed over without ending
    // the search.
    for (const Case& C : Cases)
        EXPECT_EQ(al::FindAssetByFilename(C.Name, {Path("missing"), Path("root")}), C.Expected) << C.Name;
}

TEST_F(search, NoRootsMeansTheDefaultRoots)
{
    // The test main points XDG_DATA_HOME at a private folder: its user root is the first default.
    const fs::path UserRoot = al::UserAssetRoot();
    fs::create_directories(UserRoot / "pack");
    WriteFile((UserRoot / "pack/only-here.glb").string(), "x");
    EXPECT_EQ(al::FindAssetByFilename("only-here.glb", {}), fs::canonical(UserRoot / "pack/only-here.glb"));
    // The user root outlives this test, so the folder is removed for the tests after it. The check
    // above is an EXPECT, so a mismatch still reaches this line.
    fs::remove_all(UserRoot / "pack");
}

} // namespace
