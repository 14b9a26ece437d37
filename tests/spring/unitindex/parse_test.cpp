// One unit file to one record: the first table key, string and number fields with their case
// and word rules, comments, factions, weapons and their texts, and FormatStat.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_index_internal.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace {

// Parses Text as the unit file Name in a fresh folder; the record and whether it parsed.
TechAUnitDef ParseUnitText(const std::string& Text, const std::string& Name = "unit.lua", bool* bParsed = nullptr)
{
    // Each call gets its own folder, so no file from an earlier case can be picked up. Name
    // matters only when the text has no table key, because the record's internal name then comes
    // from the file name.
    tarvik_test::TempDir Dir;
    const std::string Path = Dir / Name;
    tarvik_test::WriteFile(Path, Text);
    TechAUnitIndex Index;
    TechAUnitDef Unit;
    // The result is kept apart from the record so that a caller can tell a refused file from one
    // that parsed to empty fields. A caller that passes no bParsed sees only the record, and a
    // refusal then looks like a default TechAUnitDef.
    const bool bOk = Index.ParseUnitFile(Path, Unit);
    if (bParsed)
        *bParsed = bOk;
    return Unit;
}

// Builds one weapon entry for the Lua writer. Passing std::nullopt as Name leaves the entry
// unnamed, and the texts then fall back to Key, as in the rows that expect "  - w". Damage is a
// list of pairs rather than a map because its order counts: without a "default" entry the first
// number is the one shown.
tarvik_test::LuaWeaponDef ParseWeapon(const std::string& Key, std::optional<std::string> Name,
                                      std::vector<std::pair<std::string, double>> Damage = {},
                                      std::vector<std::pair<std::string, double>> Numbers = {})
{
    tarvik_test::LuaWeaponDef W;
    W.Key = Key;
    W.Name = std::move(Name);
    W.Damage = std::move(Damage);
    W.Numbers = std::move(Numbers);
    return W;
}

} // namespace

// Each row is a whole unit file as text, so the layout, quotes and line breaks are exactly what
// the parser meets, with no writer in between.
TEST(parse, NamesAndStringFields)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        // Used as the internal name when no key is found, and then only the last extension is
        // dropped: "corthud.unit.lua" gives "corthud.unit". The rows with a key use "x.lua", so a
        // wrong fallback would show up as "x".
        const char* File;
        const char* Internal;
        const char* Display;
        // An empty string here or in Display means that the field must stay unset. In the row with
        // "--" inside a description, the cut at "--" comes first and leaves a quote that never
        // closes on its line, so there is no description, yet the name on the next line is still
        // read.
        const char* Description;
    } Cases[] = {
        {"return form", "return {\n  armcom = {\n    name = \"Commander\",\n  },\n}\n", "x.lua", "armcom", "Commander", ""},
        {"no key: the file name", "-- only a comment\nlocal x\n", "corthud.unit.lua", "corthud.unit", "", ""},
        {"bracket key", "return { [armpw] = { name = 'Peewee' } }", "x.lua", "armpw", "Peewee", ""},
        {"single quotes", "return { a = { description = 'Builds things' } }", "x.lua", "a", "", "Builds things"},
        {"mixed quotes are no value", "return { a = { name = \"Half' } }", "x.lua", "a", "", ""},
        {"a quote closes only on its line", "return { a = { name = \"One\nTwo\" } }", "x.lua", "a", "", ""},
        {"keys in any case", "return { a = { NAME = \"Big\", DeScRiPtIoN = \"d\" } }", "x.lua", "a", "Big", "d"},
        {"whole words only", "return { a = { fullname = \"No\", name_x = \"No\", name = \"Yes\" } }", "x.lua", "a", "Yes", ""},
        {"the first key anywhere wins", "return { a = { weapondefs = { w = { name = \"Gun\" } }, name = \"Unit\" } }", "x.lua", "a", "Gun", ""},
        {"a block comment over lines", "--[[ name = \"Hidden\"\n description = \"gone\" ]] return { a = { name = \"Shown\" } }", "x.lua", "a", "Shown", ""},
        {"-- inside a description", "return { a = { description = \"fast -- agile\",\n name = \"N\" } }", "x.lua", "a", "N", ""},
        {"a line comment", "return { a = { -- name = \"Hidden\"\n name = \"Shown\" } }", "x.lua", "a", "Shown", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        bool bParsed = false;
        const TechAUnitDef Unit = ParseUnitText(C.Text, C.File, &bParsed);
        // Even the row with only a comment and a local must parse: a missing key is not a failure,
        // whereas an empty file is.
        EXPECT_TRUE(bParsed);
        EXPECT_EQ(Unit.InternalName, C.Internal);
        EXPECT_EQ(Unit.DisplayName, C.Display);
        EXPECT_EQ(Unit.Description, C.Description);
    }
    // An empty file gives nothing, and leaves the record alone.
    tarvik_test::TempDir Dir;
    tarvik_test::WriteFile(Dir / "empty.lua", "");
    // The record is filled beforehand because a fresh one could not show whether a failed parse
    // had cleared or overwritten it.
    TechAUnitDef Kept;
    Kept.InternalName = "kept";
    EXPECT_FALSE(TechAUnitIndex().ParseUnitFile(Dir / "empty.lua", Kept));
    EXPECT_FALSE(TechAUnitIndex().ParseUnitFile(Dir / "missing.lua", Kept));
    EXPECT_EQ(Kept.InternalName, "kept");
}

// A number is read from its first character for as long as it looks like a plain decimal. "1.5e3"
// therefore stops at the "e" and gives 1.5, while ".5" and "+7" do not start with a digit or a
// minus and give 0. The 400 nines are too large for a double and also give 0, not infinity.
TEST(parse, NumbersAsWritten)
{
    struct Case
    {
        const char* Name;
        // Pasted unquoted after "maxDamage =", so the string case has to carry its own quotes.
        std::string Value;
        double Expected;
    } Cases[] = {
        {"integer", "1200", 1200.0},     {"decimal", "12.5", 12.5},     {"negative", "-3.25", -3.25},
        {"exponent dropped", "1.5e3", 1.5}, {"leading dot", ".5", 0.0}, {"leading plus", "+7", 0.0},
        {"dot without digits", "7.", 7.0},  {"string", "\"7\"", 0.0},
        {"beyond double", std::string(400, '9'), 0.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TechAUnitDef Unit =
            ParseUnitText("return { a = { maxDamage = " + C.Value + ", buildtime = 9 } }");
        EXPECT_DOUBLE_EQ(Unit.MaxDamage, C.Expected);
        // The field after the odd value must still be read, so a bad number costs only its own
        // field.
        EXPECT_DOUBLE_EQ(Unit.BuildTime, 9.0);
    }
    // All ten, in any case.
    tarvik_test::LuaUnitFile File;
    File.bUpperKeys = true;
    // The order must match Values below, since both are walked with the same index: Keys[3] is
    // "maxDamage", is written as 4 and must come back in Unit.MaxDamage. The ten values all
    // differ, so two swapped fields cannot pass.
    const char* Keys[] = {"buildCostMetal", "buildCostEnergy", "buildTime", "maxDamage", "maxVelocity",
                          "acceleration", "brakerate", "turnrate", "sightDistance", "radarDistance"};
    for (int I = 0; I < 10; ++I)
        File.Numbers.push_back({Keys[I], std::to_string(I + 1)});
    const TechAUnitDef Unit = ParseUnitText(tarvik_test::WriteLuaUnit(File));
    const double Values[] = {Unit.BuildCostMetal, Unit.BuildCostEnergy, Unit.BuildTime, Unit.MaxDamage,
                             Unit.MaxVelocity, Unit.Acceleration, Unit.BrakeRate, Unit.TurnRate,
                             Unit.SightDistance, Unit.RadarDistance};
    for (int I = 0; I < 10; ++I)
        EXPECT_DOUBLE_EQ(Values[I], I + 1) << Keys[I];
}

// The rows fix the order of the sources: a recognised faction or side text beats the key, and an
// empty or unknown text falls through to the key's prefix, so "unknown" with "talonx" gives Talon.
// With no match at all the label is Core, as for "xyz". The name may sit inside a longer text
// ("the GOK"), and "ArmCore", which holds two names, gives Core.
TEST(parse, Factions)
{
    struct Case
    {
        const char* Faction;
        const char* Side;
        const char* Key;
        const char* Label;
    } Cases[] = {
        {"ARM", nullptr, "corak", "Arm"},        {nullptr, nullptr, "corak", "Core"},
        {nullptr, nullptr, "tllcom", "TLL"},     {nullptr, nullptr, "xyz", "Core"},
        {nullptr, nullptr, "armpw", "Arm"},      {nullptr, "Talon", "armpw", "Talon"},
        {" cor ", nullptr, "x", "Core"},         {"Rumad Empire", nullptr, "x", "Rumad"},
        {"the GOK", nullptr, "x", "GOK"},        {"", nullptr, "gokmech", "GOK"},
        {"unknown", nullptr, "talonx", "Talon"}, {"ArmCore", nullptr, "x", "Core"},
    };
    for (const Case& C : Cases) {
        tarvik_test::LuaUnitFile File;
        File.Key = C.Key;
        // Null skips the assignment, while "" is assigned and tests a faction that is present but
        // empty. A null char pointer must not reach a string in any case.
        if (C.Faction)
            File.Faction = C.Faction;
        if (C.Side)
            File.Side = C.Side;
        EXPECT_EQ(ParseUnitText(tarvik_test::WriteLuaUnit(File)).Faction, C.Label)
            << (C.Faction ? C.Faction : "-") << " " << C.Key;
    }
}

// Details holds one text for each reference that finds an entry, and in each row the summary has
// as many names as there are texts. With "missile", "rocket" and "gun" where only gun is defined,
// there is one text, so the summary is one name, the first reference. With only "ghost" there are
// no texts and the summary is empty.
TEST(parse, WeaponTextsAndSummary)
{
    using tarvik_test::LuaUnitFile;
    struct Case
    {
        const char* Name;
        std::vector<tarvik_test::LuaWeaponDef> Defs;
        std::vector<std::string> Refs;
        std::vector<std::string> Details;
        std::string Summary;
    } Cases[] = {
        {"a reference in capitals finds its entry",
         {ParseWeapon("laser", "Heavy Laser", {{"default", 120}}, {{"range", 400}})},
         {"LASER"},
         {"  - Heavy Laser\n    dmg 120, rng 400"},
         "Heavy Laser"},
        {"three references, only the third defined",
         {ParseWeapon("gun", "Gun", {{"default", 5}})},
         {"missile", "rocket", "gun"},
         {"  - Gun\n    dmg 5"},
         "missile"},
        {"no weapons table: every entry in order",
         {ParseWeapon("a", "Alpha", {{"default", 1}}), ParseWeapon("b", "Beta")},
         {},
         {"  - Alpha\n    dmg 1", "  - Beta\n    -"},
         "Alpha, Beta"},
        {"nothing defined", {}, {"ghost"}, {}, ""},
        {"damage default over commanders", {ParseWeapon("w", std::nullopt, {{"commanders", 50}, {"default", 10}})}, {}, {"  - w\n    dmg 10"}, "w"},
        {"damage without default: the first number", {ParseWeapon("w", std::nullopt, {{"commanders", 50}})}, {}, {"  - w\n    dmg 50"}, "w"},
        {"a reference used twice gives two texts", {ParseWeapon("w", "W")}, {"w", "W"}, {"  - W\n    -", "  - W\n    -"}, "W, W"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        LuaUnitFile File;
        File.WeaponDefs = C.Defs;
        File.WeaponRefs = C.Refs;
        const TechAUnitDef Unit = ParseUnitText(tarvik_test::WriteLuaUnit(File));
        EXPECT_EQ(Unit.WeaponDetails, C.Details);
        EXPECT_EQ(Unit.WeaponSummary, C.Summary);
    }
    // Every item of the stats line, and the type.
    tarvik_spring::unit_index::WeaponStats W;
    W.InternalName = "plasma";
    // EnergyPerShot is 0 and so has no item in the expected line, while 12.5 is printed with two
    // decimals as "12.50". DisplayName is left unset, which makes the heading fall back to
    // "plasma".
    W.Damage = 12.5, W.Range = 300, W.ReloadTime = 0.25, W.AreaOfEffect = 48, W.EnergyPerShot = 0, W.WeaponVelocity = 900;
    W.WeaponType = "Cannon";
    EXPECT_EQ(tarvik_spring::unit_index::BuildWeaponStatsLine(W),
              "  - plasma\n    dmg 12.50, rng 300, reload 0.25, aoe 48, vel 900, type Cannon");
    // Resets the fields, so the values of the first line cannot leak into the second.
    W = {};
    W.DisplayName = "Laser";
    W.Damage = 120;
    W.Range = 400;
    // A type of "-" counts as no type and is left out, like a number that is zero.
    W.WeaponType = "-";
    EXPECT_EQ(tarvik_spring::unit_index::BuildWeaponStatsLine(W), "  - Laser\n    dmg 120, rng 400");
}

TEST(parse, FormatStatAndTrim)
{
    const std::pair<double, const char*> Cases[] = {
        {2.9995, "3"},   {0.25, "0.25"}, {0.0, "-"},     {-1.0, "-"},    {12.5, "12.50"},
        {1000.0, "1000"}, {0.0005, "0"}, {std::nan(""), "-"}, {7.0011, "7.00"},
    };
    for (const auto& [Value, Text] : Cases)
        EXPECT_EQ(tarvik_spring::FormatStat(Value), Text) << Value;
    // Covers the six white space characters of the C locale. The blank between "b" and "c" must
    // survive, as only the ends are trimmed.
    EXPECT_EQ(tarvik_spring::TrimCopy(" \t\n\v\f\rab c\r\n"), "ab c");
    EXPECT_EQ(tarvik_spring::TrimCopy(" \t "), "");
}
