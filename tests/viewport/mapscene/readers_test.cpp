// The viewport's TechA unit-definition readers on hand-written definitions (a table per
// reader), the file rules (missing, a folder, above 16 MiB, 100 KB values that never end), and
// the fixture definitions read by lua5.4 (test-only) against the readers: the same numbers,
// except where a key stands in a comment before the real one, which the readers take.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "techa_fixtures.h"
#include "temp_dir.h"
#include "viewport/glviewport_readers_internal.h"

namespace {

using tarvik_viewport::LoadTechACollisionRadius;
using tarvik_viewport::LoadTechAMovementStats;
using tarvik_viewport::TechAMovementStats;

// What a caller put in before reading: every field distinct, so an overwrite shows.
constexpr TechAMovementStats kRdSeed{7.0f, 8.0f, 9.0f, 10.0f};

class readers : public testing::Test
{
protected:
    std::string Write(const std::string& Text)
    {
        const std::string Path = Dir / ("unit" + std::to_string(Count++) + ".lua");
        tarvik_test::WriteFile(Path, Text);
        return Path;
    }

    // The Lua side of the comparison, written once; empty without lua5.4.
    std::string LuaScript();

    tarvik_test::TempDir Dir{"tarvik-mapscene-readers"};
    int Count = 0;
};

void RdExpectStats(const TechAMovementStats& Got, const TechAMovementStats& Want, const std::string& Text)
{
    EXPECT_FLOAT_EQ(Got.MaxVelocity, Want.MaxVelocity) << Text;
    EXPECT_FLOAT_EQ(Got.Acceleration, Want.Acceleration) << Text;
    EXPECT_FLOAT_EQ(Got.BrakeRate, Want.BrakeRate) << Text;
    EXPECT_FLOAT_EQ(Got.TurnRate, Want.TurnRate) << Text;
}

TEST_F(readers, MovementStatsTable)
{
    struct Case
    {
        const char* Text;
        bool bFound;
        TechAMovementStats Want; // the seed where a key is not taken
    };
    const std::string Digits41(41, '9');
    const std::string Huge = "maxvelocity = " + Digits41 + ",\nacceleration = 0.1,\n";
    const Case Cases[] = {
        // Lower and mixed case, no blanks around "=".
        {"return { u = { maxvelocity=2.53, turnRate=512 } }", true, {2.53f, 8.0f, 9.0f, 512.0f}},
        {"return { u = { maxvelocity = -1.5 } }", true, {-1.5f, 8.0f, 9.0f, 10.0f}},
        // The comment's value comes first in the text, so it is taken.
        {"return { u = {\n  -- acceleration = 0.5\n  acceleration = 0.25,\n} }", true, {7.0f, 0.5f, 9.0f, 10.0f}},
        {"return { u = { name = \"Raider\", buildcostmetal = 120 } }", false, kRdSeed},
        // Beyond the float range: that key counts as missing, the others are read.
        {Huge.c_str(), true, {7.0f, 0.1f, 9.0f, 10.0f}},
        {"MAXVELOCITY = 1.25 BrakeRate = 0.5", true, {1.25f, 8.0f, 0.5f, 10.0f}},
        // Line breaks around "=" are blanks too.
        {"turnrate\n=\n\t300", true, {7.0f, 8.0f, 9.0f, 300.0f}},
        // Glued to other word characters the key does not count.
        {"maxvelocity2 = 5, mymaxvelocity = 6, turnrate_x = 1", false, kRdSeed},
        // A bare leading point, a quoted or a non-numeric value: the search goes on.
        {"maxvelocity = .5, maxvelocity = 3", true, {3.0f, 8.0f, 9.0f, 10.0f}},
        {"maxvelocity = \"4\", acceleration = x, acceleration = 0.02", true, {7.0f, 0.02f, 9.0f, 10.0f}},
        // No exponent, no trailing point: 1e3 reads 1, "2." reads 2.
        {"maxvelocity = 1e3, brakerate = 2.", true, {1.0f, 8.0f, 2.0f, 10.0f}},
        // The first occurrence wins, also inside a nested table.
        {"weapons = { x = { turnrate = 40 } }, turnrate = 500", true, {7.0f, 8.0f, 9.0f, 40.0f}},
    };
    for (const Case& C : Cases) {
        TechAMovementStats Stats = kRdSeed;
        EXPECT_EQ(LoadTechAMovementStats(Write(C.Text), Stats), C.bFound) << C.Text;
        RdExpectStats(Stats, C.Want, C.Text);
    }
}

TEST_F(readers, CollisionRadiusTable)
{
    struct Case
    {
        const char* Text;
        std::optional<float> Radius; // none: false and the output untouched
    };
    const float R3036 = 0.5f * std::hypot(30.0f, 36.0f);
    const Case Cases[] = {
        {"collisionVolumeScales = \"30 20 36\",", R3036},
        {"collisionvolumescales=\"30 20\"", std::nullopt},
        {"collisionvolumescales = \"0 20 36\"", std::nullopt},
        {"collisionvolumescales = \"30 0 36\"", R3036},
        {"collisionvolumescales = {30, 20, 36}", std::nullopt},
        {"collisionvolumescales = \"30 20 -1\"", std::nullopt},
        {"collisionvolumescales = \"30,20,36\"", std::nullopt},
        // Blanks as a stream skips them; what follows the third number plays no part.
        {"collisionvolumescales = \"  30\t20\n 36 99 junk\"", R3036},
        // An empty quote is no volume; the search goes on to the next.
        {"collisionvolumescales = \"\", collisionvolumescales = \"6 1 8\"", 5.0f},
        // No word boundary is asked for this key; the first quoted value wins.
        {"xcollisionvolumescales = \"6 1 8\" collisionvolumescales = \"30 20 36\"", 5.0f},
        {"collisionvolumescales = \"30 20 36", std::nullopt},
        {"return { u = { maxvelocity = 1 } }", std::nullopt},
    };
    for (const Case& C : Cases) {
        float Radius = -42.0f;
        EXPECT_EQ(LoadTechACollisionRadius(Write(C.Text), Radius), C.Radius.has_value()) << C.Text;
        EXPECT_FLOAT_EQ(Radius, C.Radius.value_or(-42.0f)) << C.Text;
    }
    EXPECT_NEAR(R3036, 23.43f, 0.005f); // the figure to two places
}

// Files that are not there, are no file, or are larger than a unit definition can be read as
// missing; values that never end cost one pass and end in false.
TEST_F(readers, UnreadableLargeAndEndlessFilesReadAsMissing)
{
    const std::string Folder = Dir / "folder.lua";
    std::filesystem::create_directories(Folder);
    std::string Large = "maxvelocity = 3\ncollisionvolumescales = \"30 20 36\"\n";
    Large.resize((std::size_t(16) << 20) + 1, '-');
    std::vector<std::string> Paths = {Dir / "missing.lua", Folder, Write(Large)};
    // 100 KB inside a quote that is never closed, and a 100 KB number.
    Paths.push_back(Write("collisionvolumescales = \"" + std::string(100 * 1024, '7')));
    Paths.push_back(Write("maxvelocity = " + std::string(100 * 1024, '7')));
    for (const std::string& Path : Paths) {
        TechAMovementStats Stats = kRdSeed;
        float Radius = -42.0f;
        EXPECT_FALSE(LoadTechAMovementStats(Path, Stats)) << Path;
        EXPECT_FALSE(LoadTechACollisionRadius(Path, Radius)) << Path;
        RdExpectStats(Stats, kRdSeed, Path);
        EXPECT_EQ(Radius, -42.0f) << Path;
    }
    // Exactly 16 MiB is still a unit definition.
    Large.resize(std::size_t(16) << 20);
    TechAMovementStats Stats = kRdSeed;
    EXPECT_TRUE(LoadTechAMovementStats(Write(Large), Stats));
    EXPECT_FLOAT_EQ(Stats.MaxVelocity, 3.0f);
}

// ---- Against Lua 5.4 ----------------------------------------------------------------------

// Prints the four movement keys (any case, as the readers take them) and the radius of the
// collision volume the way the reader derives it, "nil" for what is not there.
constexpr const char* kRdLuaReader = R"(local t = dofile(arg[1])
local _, u = next(t)
local function get(k)
  for key, v in pairs(u) do
    if type(key) == "string" and key:lower() == k then return v end
  end
end
for _, k in ipairs({"maxvelocity", "acceleration", "brakerate", "turnrate"}) do
  local v = get(k)
  print(type(v) == "number" and string.format("%.17g", v) or "nil")
end
local s = get("collisionvolumescales")
local r = "nil"
if type(s) == "string" then
  local n = {}
  for w in s:gmatch("%S+") do n[#n + 1] = tonumber(w) end
  if n[1] and n[2] and n[3] and n[1] > 0 and n[3] > 0 then
    r = string.format("%.17g", 0.5 * math.sqrt(n[1] * n[1] + n[3] * n[3]))
  end
end
print(r)
)";

std::string readers::LuaScript()
{
    if (std::system("lua5.4 -v > /dev/null 2>&1") != 0)
        return {};
    const std::string Script = Dir / "read.lua";
    tarvik_test::WriteFile(Script, kRdLuaReader);
    return Script;
}

struct RdView
{
    std::optional<float> Keys[4];
    std::optional<float> Radius;
};

RdView RdLuaRead(const std::string& Script, const std::string& Path)
{
    std::string Out;
    if (FILE* Pipe = ::popen(("lua5.4 '" + Script + "' '" + Path + "' 2>&1").c_str(), "r")) {
        char Buffer[512];
        while (std::fgets(Buffer, sizeof(Buffer), Pipe))
            Out += Buffer;
        ::pclose(Pipe);
    }
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t End; (End = Out.find('\n', Start)) != std::string::npos; Start = End + 1)
        Lines.push_back(Out.substr(Start, End - Start));
    RdView View;
    EXPECT_EQ(Lines.size(), 5u) << Out;
    if (Lines.size() != 5)
        return View;
    for (int I = 0; I < 4; ++I)
        if (Lines[I] != "nil")
            View.Keys[I] = float(std::strtod(Lines[I].c_str(), nullptr));
    if (Lines[4] != "nil")
        View.Radius = float(std::strtod(Lines[4].c_str(), nullptr));
    return View;
}

RdView RdOursRead(const std::string& Path)
{
    // A seed no fixture writes, so an untouched field reads as missing.
    constexpr float kUnset = -12345.0f;
    TechAMovementStats Stats{kUnset, kUnset, kUnset, kUnset};
    LoadTechAMovementStats(Path, Stats);
    RdView View;
    const float Values[4] = {Stats.MaxVelocity, Stats.Acceleration, Stats.BrakeRate, Stats.TurnRate};
    for (int I = 0; I < 4; ++I)
        if (Values[I] != kUnset)
            View.Keys[I] = Values[I];
    float Radius = 0.0f;
    if (LoadTechACollisionRadius(Path, Radius))
        View.Radius = Radius;
    return View;
}

void RdExpectSame(const RdView& Ours, const RdView& Lua, const std::string& Text)
{
    for (int I = 0; I < 4; ++I) {
        ASSERT_EQ(Ours.Keys[I].has_value(), Lua.Keys[I].has_value()) << "key " << I << "\n" << Text;
        if (Ours.Keys[I]) {
            EXPECT_FLOAT_EQ(*Ours.Keys[I], *Lua.Keys[I]) << "key " << I << "\n" << Text;
        }
    }
    ASSERT_EQ(Ours.Radius.has_value(), Lua.Radius.has_value()) << Text;
    if (Ours.Radius) {
        EXPECT_FLOAT_EQ(*Ours.Radius, *Lua.Radius) << Text;
    }
}

TEST_F(readers, FixtureDefinitionsAgreeWithLua54)
{
    const std::string Script = LuaScript();
    ASSERT_FALSE(Script.empty()) << "lua5.4 (package lua5.4) is missing";
    const char* const Velocities[] = {"2.53", "-1.5", "3", "0.125", "12.0"};
    const char* const Volumes[] = {"\"30 20 36\"", "\"30 0 36\"", "\"0 20 36\"", "\"30 20\"", "\" 12.5  9 40 \""};
    int Variant = 0;
    for (int Shape = 0; Shape < 8; ++Shape)
        for (int Keys = 0; Keys < 16; ++Keys, ++Variant) {
            tarvik_test::LuaUnitFile U;
            U.Key = "unit" + std::to_string(Variant);
            U.bComments = Shape & 1; // comments that name none of the keys
            U.bUpperKeys = Shape & 2;
            U.bReturnForm = Shape & 4;
            U.Name = "Unit " + std::to_string(Variant);
            U.ObjectName = "core/unit" + std::to_string(Variant) + ".s3o";
            U.Numbers = {{"buildCostMetal", "120"}};
            if (Keys & 1)
                U.Numbers.push_back({"maxVelocity", Velocities[Variant % 5]});
            if (Keys & 2)
                U.Numbers.push_back({"acceleration", "0.0" + std::to_string(1 + Variant % 9)});
            if (Keys & 4)
                U.Numbers.push_back({"brakeRate", std::to_string(Variant) + ".75"});
            if (Keys & 8)
                U.Numbers.push_back({"turnRate", std::to_string(100 + 37 * Variant)});
            if (Variant % 3 != 1)
                U.Numbers.push_back({"collisionVolumeScales", Volumes[Variant % 5]});
            // A weapon after the unit's own keys, with keys of its own the readers never ask.
            tarvik_test::LuaWeaponDef W;
            W.Numbers = {{"range", 300.0}, {"weaponvelocity", 400.0}};
            U.WeaponDefs = {W};
            const std::string Path = Write(tarvik_test::WriteLuaUnit(U));
            RdExpectSame(RdOursRead(Path), RdLuaRead(Script, Path), tarvik_test::WriteLuaUnit(U));
        }
}

// Lua skips comments and reads the outer table; the readers take the first key in the text.
TEST_F(readers, CommentsBeforeTheKeyDiffer)
{
    const std::string Script = LuaScript();
    ASSERT_FALSE(Script.empty()) << "lua5.4 (package lua5.4) is missing";
    struct Case
    {
        const char* Text;
        float LuaTurn, OursTurn;
    };
    const Case Cases[] = {
        {"-- turnrate = 1\nreturn { u = { turnrate = 500 } }", 500.0f, 1.0f},
        {"--[[ turnRate = 2 ]]\nreturn { u = { turnRate = 600 } }", 600.0f, 2.0f},
        {"return { u = {\n  -- turnrate = 3\n  turnrate = 700 } }", 700.0f, 3.0f},
    };
    for (const Case& C : Cases) {
        const std::string Path = Write(C.Text);
        const RdView Lua = RdLuaRead(Script, Path), Ours = RdOursRead(Path);
        ASSERT_TRUE(Lua.Keys[3] && Ours.Keys[3]) << C.Text;
        EXPECT_FLOAT_EQ(*Lua.Keys[3], C.LuaTurn) << C.Text;
        EXPECT_FLOAT_EQ(*Ours.Keys[3], C.OursTurn) << C.Text;
    }
}

} // namespace
