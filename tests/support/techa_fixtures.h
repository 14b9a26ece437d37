#pragma once
// TechA content written by the tests: Lua unit definition files (valid Lua, checked with
// luac5.4 in the unit index tests), a TechA asset cache tree (units, objects3d, unittextures,
// scripts, weapons) with real S3O models and DDS textures from the writers where a test needs
// them, and short BOS unit scripts. No game data is taken from anywhere. No test framework in
// it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik_test {

struct LuaWeaponDef
{
    std::string Key = "laser";
    std::optional<std::string> Name;
    std::vector<std::pair<std::string, double>> Damage; // e.g. {"default", 10}, {"commanders", 50}
    std::vector<std::pair<std::string, double>> Numbers; // range, reloadtime, areaofeffect, ...
    std::optional<std::string> WeaponType;
};

struct LuaUnitFile
{
    std::string Key = "armcom";
    bool bReturnForm = true;     // "return { key = {" rather than "unitDef = { key = {"
    bool bBracketKey = false;    // ["key"] is not matched by the index; [key] is written
    std::optional<std::string> Name, Description, Faction, Side, ObjectName;
    // The ten statistics by their keys (buildCostMetal, maxDamage, ...), as written.
    std::vector<std::pair<std::string, std::string>> Numbers;
    std::vector<LuaWeaponDef> WeaponDefs;
    std::vector<std::string> WeaponRefs; // weapons = { { def = "REF" }, ... }
    bool bComments = false;              // a line comment and a multi-line block comment
    char Quote = '"';                    // or '\''
    bool bUpperKeys = false;             // the keys in upper case (Lua keys are case-sensitive)
    std::size_t PadTo = 0;               // comment lines added until the text is this long
};

std::string WriteLuaUnit(const LuaUnitFile& Unit);

// A TechA asset cache below Root; every Add makes the folders it needs.
class TechACacheBuilder
{
public:
    explicit TechACacheBuilder(std::string RootPath);

    // Under units/ (RelativePath may hold sub-folders).
    std::string AddUnit(const std::string& RelativePath, const LuaUnitFile& Unit);
    std::string AddUnitText(const std::string& RelativePath, const std::string& Text);
    // Under objects3d/: Bytes as given, or a textured cube from the S3O writer naming Texture.
    std::string AddModel(const std::string& RelativePath, const std::string& Bytes);
    std::string AddCubeModel(const std::string& RelativePath, const std::string& Texture = "cube.dds",
                             const std::vector<std::string>& PieceNames = {"base"});
    // Under unittextures/: a 4 x 4 DDS of one colour from the DDS writer.
    std::string AddTexture(const std::string& Name, unsigned short Colour565 = 0xF800);
    // Under scripts/ and weapons/.
    std::string AddScript(const std::string& Name, const std::string& Text);
    std::string AddWeapon(const std::string& Name, const std::string& Text);

    const std::string Root;

private:
    std::string Put(const std::string& RelativePath, const std::string& Bytes) const;
};

// A bare Git repository at BarePath whose commits hold the TechA tree below SourceRoot: the
// first on "master", and every further branch of Branches forked from it with one more file,
// "units/<branch>.lua". Made with the real git; false when a git step fails.
bool MakeTechABareRepository(const std::string& SourceRoot, const std::string& BarePath,
                             const std::vector<std::string>& Branches = {});
// Adds a commit writing RelativePath with Text on Branch of the bare repository.
bool CommitToTechABareRepository(const std::string& BarePath, const std::string& Branch,
                                 const std::string& RelativePath, const std::string& Text);
// The GIT_CONFIG_COUNT/KEY/VALUE assignments that make git read addresses starting with
// Prefix from the folder FileBase ("file://" + FileBase + "/" + rest).
std::vector<std::string> TechAGitRedirectEnvironment(const std::string& FileBase, const std::string& Prefix);

// A BOS script of the named routines, each body as given.
std::string BOSScript(const std::vector<std::pair<std::string, std::string>>& Routines);

} // namespace tarvik_test
