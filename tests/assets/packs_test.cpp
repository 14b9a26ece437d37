// Pack manifests as a user or a download leaves them: what loads, what is refused and with
// which message, and what the record keeps after a refusal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace {

namespace al = tarvik::asset_library;

// The id as read is appended to this text. A missing or numeric id reads as empty, so the message
// then ends right after the colon and space.
const std::string kIdError = "manifest id must contain only letters, numbers, '.', '_' or '-': ";

struct ManifestCase
{
    const char* label;
    std::string text;
    bool loads;
    std::string error; // when it does not load
    // These fields are compared for refused manifests too: a refusal still leaves in the record
    // what was read before it.
    std::string id, name, version;
    std::vector<std::string> assets;
};

// A missing or non-string name falls back to the id, and a missing version to "0.0.0". An id may
// have 96 bytes but not 97, and "." and ".." are refused while "..." passes. Asset entries without
// a usable path are skipped, but an unsafe path ends the load: models a and b before it are kept
// and c after it is never added. A repeated path loads here, although OrganizeRootGLBs refuses
// such a pack.
TEST(packs, ManifestTable)
{
    const std::string Max(96, 'a');
    const std::string TooLong(97, 'a');
    const std::vector<ManifestCase> Cases = {
        {"only id", R"({"id": "props-pack"})", true, "", "props-pack", "props-pack", "0.0.0", {}},
        {"missing id", R"({"name": "x"})", false, kIdError, "", "x", "0.0.0", {}},
        {"numeric id", R"({"id": 7})", false, kIdError, "", "", "0.0.0", {}},
        {"not an object", R"([1, 2])", false, kIdError, "", "", "0.0.0", {}},
        {"96-byte id", "{\"id\": \"" + Max + "\"}", true, "", Max, Max, "0.0.0", {}},
        {"97-byte id", "{\"id\": \"" + TooLong + "\"}", false, kIdError + TooLong, TooLong, TooLong, "0.0.0", {}},
        {"id with space", R"({"id": "a b"})", false, kIdError + "a b", "a b", "a b", "0.0.0", {}},
        {"id above 127", "{\"id\": \"caf\xc3\xa9\"}", false, kIdError + "caf\xc3\xa9", "caf\xc3\xa9",
         "caf\xc3\xa9", "0.0.0", {}},
        {"single dot id", R"({"id": "."})", false, kIdError + ".", ".", ".", "0.0.0", {}},
        {"two dots id", R"({"id": ".."})", false, kIdError + "..", "..", "..", "0.0.0", {}},
        {"three dots id", R"({"id": "..."})", true, "", "...", "...", "0.0.0", {}},
        {"mixed assets",
         R"({"id": "p", "assets": ["models/a.glb", {"path": "models/b.glb"}, 7, {"name": "n"}, ""]})", true, "",
         "p", "p", "0.0.0", {"models/a.glb", "models/b.glb"}},
        {"path twice", R"({"id": "p", "assets": ["m/a.glb", {"path": "m/a.glb"}]})", true, "", "p", "p", "0.0.0",
         {"m/a.glb", "m/a.glb"}},
        {"assets as string", R"({"id": "p", "assets": "models/a.glb"})", true, "", "p", "p", "0.0.0", {}},
        {"unsafe path", R"({"id": "p", "assets": ["m/a.glb", "m/b.glb", "../x.glb", "m/c.glb"]})", false,
         "unsafe asset path in manifest: ../x.glb", "p", "p", "0.0.0", {"m/a.glb", "m/b.glb"}},
        {"numeric version and name", R"({"id": "p", "version": 2, "name": 3})", true, "", "p", "p", "0.0.0", {}},
        {"string members", R"({"id": "p", "name": "N", "version": "2.1", "schema_version": "x"})", true, "", "p",
         "N", "2.1", {}},
    };

    tarvik_test::TempDir Temp("tarvik-packs");
    const std::string Path = Temp / "manifest.json";
    for (const ManifestCase& Case : Cases) {
        SCOPED_TRACE(Case.label);
        tarvik_test::WriteFile(Path, Case.text);
        al::AssetPackManifest Manifest;
        // Filled beforehand so the test notices if a load adds to an old record instead of
        // resetting it. A refused id, for one, must leave the list empty.
        Manifest.assets = {"left over"};
        // On success the error text must not be written, not even cleared, so it starts with a
        // value that would show the change.
        std::string Error = "untouched";
        EXPECT_EQ(al::LoadAssetPackManifest(Path, Manifest, &Error), Case.loads);
        EXPECT_EQ(Error, Case.loads ? "untouched" : Case.error);
        EXPECT_EQ(Manifest.id, Case.id);
        EXPECT_EQ(Manifest.name, Case.name);
        EXPECT_EQ(Manifest.version, Case.version);
        EXPECT_EQ(Manifest.assets, Case.assets);
        // The path is set whether or not the manifest loads, so a caller can still name the file
        // it refused.
        EXPECT_EQ(Manifest.path, Path);
        // No row of the table gives a description or a license, so both must stay empty.
        EXPECT_EQ(Manifest.description, "");
        EXPECT_EQ(Manifest.license, "");
    }
}

// A missing file and broken JSON are both refused with a message that holds the file's path, and
// the error pointer may be left out.
TEST(packs, UnreadableFilesFailWithTheReadersMessage)
{
    tarvik_test::TempDir Temp("tarvik-packs");
    al::AssetPackManifest Manifest;
    std::string Error;
    EXPECT_FALSE(al::LoadAssetPackManifest(Temp / "missing.json", Manifest, &Error));
    EXPECT_EQ(Error, "could not open " + (Temp / "missing.json"));

    tarvik_test::WriteFile(Temp / "broken.json", "{\"id\": ");
    EXPECT_FALSE(al::LoadAssetPackManifest(Temp / "broken.json", Manifest, &Error));
    // The wanted prefix is the file's path with ": " added, built in one step by Temp's slash
    // operator. What follows it is left open.
    EXPECT_EQ(Error.rfind(Temp / "broken.json: ", 0), 0u) << Error;
    EXPECT_FALSE(al::LoadAssetPackManifest(Temp / "broken.json", Manifest)); // no error output
}

// The unknown member "extra" must be ignored and not refused.
TEST(packs, DescriptionAndLicenseAreRead)
{
    tarvik_test::TempDir Temp("tarvik-packs");
    tarvik_test::WriteFile(Temp / "manifest.json",
                           R"({"id": "p", "description": "Trees", "license": "CC0-1.0", "extra": [1]})");
    al::AssetPackManifest Manifest;
    ASSERT_TRUE(al::LoadAssetPackManifest(Temp / "manifest.json", Manifest));
    EXPECT_EQ(Manifest.description, "Trees");
    EXPECT_EQ(Manifest.license, "CC0-1.0");
}

// The rule looks at the text one component at a time. An empty path, a leading slash and a
// component that is exactly "." or ".." are refused wherever they stand, so "models/.." and
// "x/../" fail. "..." is an ordinary name, and doubled or trailing slashes pass. A backslash does
// not separate components, so "a\..\b.glb" is a single name here.
TEST(packs, SafeAssetRelativePathTable)
{
    const struct
    {
        const char* path;
        bool safe;
    } Cases[] = {
        {"models/x.glb", true},   {"/models/x.glb", false}, {"./x.glb", false}, {"models/./x.glb", false},
        {"a/../b.glb", false},    {".", false},             {"..", false},      {"", false},
        {"...", true},            {"models/x.glb/", true},  {"a//b.glb", true}, {"a\\..\\b.glb", true},
        {"models/..", false},     {"x/../", false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(al::IsSafeAssetRelativePath(Case.path), Case.safe) << Case.path;
}

} // namespace
