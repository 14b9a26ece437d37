// The searches against Lua 5.4 itself on the fixture unit definitions: lua5.4 loads each file
// and prints the unit's canfly, objectname and name (keys in any case, as the searches take
// them); the searches must give the same. Definitions with a key inside a comment before the
// real one are listed apart: the searches read comments, so there they find the comment's.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/techa_lua_scan.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace tarvik_spring::techa_scan;

// What one reader made of a definition. LuaRead and ScanRead both fill it, so the tests compare
// the two sides field by field. On Lua's side an optional stays empty when the key is absent or
// its value is not a string.
struct LuaView
{
    bool bCanFly = false;
    std::optional<std::string> ObjectName, Name;
};

// Prints exactly three lines, which LuaRead counts. The "s" before a string and the "-" before
// anything else keep a missing name ("-nil") apart from one spelled nil ("snil"). canfly is
// compared with true and 1 because a plain truth test in Lua would also accept 0. next(t) takes a
// single entry, so a definition must hold one unit.
constexpr const char* kLuaReader = R"(local t = dofile(arg[1])
local _, u = next(t)
local function get(k)
  for key, v in pairs(u) do
    if type(key) == "string" and key:lower() == k then return v end
  end
end
local function show(v)
  if type(v) == "string" then return "s" .. v end
  return "-" .. tostring(v)
end
local c = get("canfly")
print((c == true or c == 1) and "fly" or "ground")
print(show(get("objectname")))
print(show(get("name")))
)";

std::string LuaRun(const std::string& Command)
{
    std::string Out;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[512];
        while (std::fgets(Buffer, sizeof(Buffer), Pipe))
            Out += Buffer;
        ::pclose(Pipe);
    }
    return Out;
}

LuaView LuaRead(const std::string& Script, const std::string& Path)
{
    // 2>&1 brings Lua's own error message into Out, so a definition that fails to load shows its
    // reason in the line count check.
    const std::string Out = LuaRun("lua5.4 '" + Script + "' '" + Path + "' 2>&1");
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t End; (End = Out.find('\n', Start)) != std::string::npos; Start = End + 1)
        Lines.push_back(Out.substr(Start, End - Start));
    LuaView View;
    EXPECT_EQ(Lines.size(), 3u) << Out;
    // The check above records a failure but goes on, so this return keeps Lines[1] and Lines[2]
    // from being read when they do not exist.
    if (Lines.size() != 3)
        return View;
    View.bCanFly = Lines[0] == "fly";
    if (Lines[1][0] == 's')
        View.ObjectName = Lines[1].substr(1);
    if (Lines[2][0] == 's')
        View.Name = Lines[2].substr(1);
    return View;
}

LuaView ScanRead(const std::string& Text)
{
    LuaView View;
    View.bCanFly = FindCanFly(Text);
    // One view serves both searches, so each result is copied into a string before the next search
    // can overwrite it.
    std::string_view Value;
    if (FindObjectName(Text, Value))
        View.ObjectName = std::string(Value);
    if (FindDisplayName(Text, Value))
        View.Name = std::string(Value);
    return View;
}

class lua : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(std::system("lua5.4 -v > /dev/null 2>&1"), 0) << "lua5.4 (package lua5.4) is missing";
        tarvik_test::WriteFile(Script, kLuaReader);
    }
    std::string Write(const std::string& Text)
    {
        const std::string Path = Dir / ("unit" + std::to_string(Count++) + ".lua");
        tarvik_test::WriteFile(Path, Text);
        return Path;
    }

    // Must stay declared above Script, which is built from it: members are initialised in order of
    // declaration.
    tarvik_test::TempDir Dir{"tarvik-techascan-lua"};
    const std::string Script = Dir / "read.lua";
    int Count = 0;
};

TEST_F(lua, FixtureDefinitionsAgreeWithLua54)
{
    std::vector<tarvik_test::LuaUnitFile> Units;
    const char* const Flags[] = {"true", "false", "1", "0", "nil"};
    int Variant = 0;
    for (const char* Flag : Flags)
        for (int Shape = 0; Shape < 8; ++Shape, ++Variant) {
            // Variant runs from 0 to 39 without restarting, while Shape's three bits pick
            // comments, quote and key case. Variant 13 is flag "false" with Shape 5: comments,
            // double quotes, upper keys; 13 % 4 is 1, so it gets no name, and its object name is
            // core/model13.s3o.
            tarvik_test::LuaUnitFile U;
            U.Key = "unit" + std::to_string(Variant);
            U.bComments = Shape & 1;
            U.Quote = Shape & 2 ? '\'' : '"';
            U.bUpperKeys = Shape & 4;
            U.bReturnForm = Variant % 3 != 0;
            if (Variant % 4 != 1)
                U.Name = "Unit " + std::to_string(Variant);
            if (Variant % 5 != 2)
                U.ObjectName = "core/model" + std::to_string(Variant) + ".s3o";
            U.Description = "Flies -- or not";
            U.Numbers = {{"maxVelocity", "9.5"}, {"canFly", Flag}, {"buildCostMetal", "120"}};
            Units.push_back(U);
        }
    for (const tarvik_test::LuaUnitFile& U : Units) {
        const std::string Text = tarvik_test::WriteLuaUnit(U);
        const LuaView Lua = LuaRead(Script, Write(Text));
        const LuaView Ours = ScanRead(Text);
        EXPECT_EQ(Ours.bCanFly, Lua.bCanFly) << Text;
        EXPECT_EQ(Ours.ObjectName, Lua.ObjectName) << Text;
        EXPECT_EQ(Ours.Name, Lua.Name) << Text;
    }
}

// Lua skips comments; the searches read the whole text, so the first key they meet wins.
TEST_F(lua, CommentsBeforeTheKeyDiffer)
{
    struct Case
    {
        const char* Text;
        bool bLuaFly, bOursFly;
        const char *LuaName, *OursName;
    };
    // In the first row the search takes Old from the line comment. In the other two Lua finds
    // canfly off, while the search is satisfied by the commented true or 1.
    const Case Cases[] = {
        {"-- name = 'Old'\nreturn { u = { name = 'New', canfly = true } }", true, true, "New", "Old"},
        {"--[[ canfly = true ]]\nreturn { u = { name = 'A', canfly = false } }", false, true, "A", "A"},
        {"return { u = {\n  -- canfly = 1\n  canfly = 0, name = \"B\" } }", false, true, "B", "B"},
    };
    for (const Case& C : Cases) {
        const LuaView Lua = LuaRead(Script, Write(C.Text));
        const LuaView Ours = ScanRead(C.Text);
        EXPECT_EQ(Lua.bCanFly, C.bLuaFly) << C.Text;
        EXPECT_EQ(Ours.bCanFly, C.bOursFly) << C.Text;
        EXPECT_EQ(Lua.Name, std::optional<std::string>(C.LuaName)) << C.Text;
        EXPECT_EQ(Ours.Name, std::optional<std::string>(C.OursName)) << C.Text;
    }
}

} // namespace
