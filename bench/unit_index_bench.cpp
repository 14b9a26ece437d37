// The unit index's Rebuild against two peers on the same files from the tests' Lua writer:
// (a) the same extraction through std::regex (the patterns the scanners stand for; small files
// only, since std::regex recurses per character), (b) lua5.4 loading every file with dofile (a
// real Lua parse: a ceiling to compare with, not the same work). 2,000 files of 4 to 8 KB, then
// ours and lua5.4 on 2,000 files of 20 KB; --quick uses 200 files. Best of three runs each;
// prints files per second and "ratio unit_index <set> ours/<peer>=X" (times, below 1 is faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench_args.h"
#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_index_internal.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace ui = tarvik_spring::unit_index;

namespace {

// Returns the lowest wall time of three runs, in seconds; the minimum is the run least disturbed
// by other load. Run is called three times, so it must be repeatable, and whatever it accumulates
// outside itself keeps growing.
template <typename Fn>
double UnitBenchBest(Fn&& Run)
{
    double Best = 1e30;
    for (int I = 0; I < 3; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Run();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

// Files of the writer with numbers, weapons and references, padded with comment lines.
void UnitBenchWriteCache(const std::string& Root, int Files, std::size_t MinBytes, std::size_t MaxBytes)
{
    tarvik_test::TechACacheBuilder Cache(Root);
    // The only model in the cache; two thirds of the units name it.
    Cache.AddCubeModel("armcom.s3o");
    const char* Factions[] = {"ARM", "CORE", "TLL", "Talon", "GOK", "Rumad"};
    for (int I = 0; I < Files; ++I) {
        tarvik_test::LuaUnitFile Unit;
        Unit.Key = "unit" + std::to_string(I);
        Unit.Name = "Unit number " + std::to_string(I);
        Unit.Description = "Benchmark unit -- with a comment inside";
        Unit.Faction = Factions[I % 6];
        // Every third unit (0, 3, 6 and so on) asks for a model that was not added, such as
        // "missing3", so failed lookups are part of the load too.
        Unit.ObjectName = I % 3 ? "armcom" : "missing" + std::to_string(I);
        Unit.bComments = true;
        Unit.Quote = I % 2 ? '"' : '\'';
        const char* Keys[] = {"buildCostMetal", "buildCostEnergy", "buildTime", "maxDamage", "maxVelocity",
                              "acceleration", "brakerate", "turnrate", "sightDistance", "radarDistance"};
        // The values vary by unit and key: unit 57 gets 100 + 7 + 3 for maxDamage (K = 3), written
        // as "110.5".
        for (int K = 0; K < 10; ++K)
            Unit.Numbers.push_back({Keys[K], std::to_string(100 + I % 50 + K) + ".5"});
        // Three to seven weapons per unit, in a cycle of five. The references are in upper case
        // while the keys are in lower case, so WEAPON0 meets weapon0 only when case is ignored.
        for (int W = 0; W < 3 + I % 5; ++W) {
            tarvik_test::LuaWeaponDef Def;
            Def.Key = "weapon" + std::to_string(W);
            Def.Name = "Weapon " + std::to_string(W);
            Def.Damage = {{"commanders", 50.0 + W}, {"default", 10.0 + W}};
            Def.Numbers = {{"range", 300.0 + W}, {"reloadtime", 1.5}, {"areaofeffect", 16}, {"weaponvelocity", 900}};
            Def.WeaponType = "Cannon";
            Unit.WeaponDefs.push_back(Def);
            Unit.WeaponRefs.push_back("WEAPON" + std::to_string(W));
        }
        // Spreads the sizes over 17 even steps, both ends included: with 4000 and 8000, I = 4
        // gives 4000 + 4000 * 4 / 16 = 5000. The product comes before the division, so that
        // integer rounding does not flatten the steps. Equal bounds give one size.
        Unit.PadTo = MinBytes + (MaxBytes - MinBytes) * std::size_t(I % 17) / 16;
        Cache.AddUnit("f" + std::to_string(I % 8) + "/" + Unit.Key + ".lua", Unit);
    }
}

// The same extraction through std::regex, with the index's brace rule for table bodies.
struct RegexIndex
{
    // The patterns that do not depend on a field name are compiled once here; main builds the
    // object before its timed runs, so this cost is not counted.
    RegexIndex()
        : Block(R"(--\[\[[\s\S]*?\]\])"), Line(R"(--[^\n\r]*)"),
          FirstKey(R"((?:return\s*)?\{\s*\[?([A-Za-z0-9_]+)\]?\s*=)", std::regex::icase),
          Entry(R"(\b([A-Za-z0-9_]+)\b\s*=\s*\{)", std::regex::icase),
          Reference(R"(\b(?:def|weapon)\b\s*=\s*(["'])(.*?)\1)", std::regex::icase),
          FirstNumber(R"((-?[0-9]+(?:\.[0-9]+)?))")
    {
    }

    // Compiles a new expression at each call, so the field lookups below carry that compile time
    // in the measurement.
    static std::regex Icase(const std::string& Pattern) { return std::regex(Pattern, std::regex::icase); }

    // Finds the first assignment of Key anywhere in Text, at whatever depth. Group 1 holds the
    // opening quote and \1 demands the same one at the end, so "it's" is read whole. Key goes into
    // the pattern unescaped and must be plain word characters. Without a match Out keeps its
    // value.
    bool StringField(const std::string& Text, const std::string& Key, std::string& Out) const
    {
        std::smatch M;
        if (!std::regex_search(Text, M, Icase("\\b" + Key + "\\b\\s*=\\s*([\"'])(.*?)\\1")))
            return false;
        Out = M[2].str();
        return true;
    }
    // Like StringField, but for a decimal number with an optional minus sign. An exponent is not
    // part of the pattern: 1e3 reads as 1. A miss leaves Out alone, so a default set earlier
    // survives.
    bool NumberField(const std::string& Text, const std::string& Key, double& Out) const
    {
        std::smatch M;
        if (!std::regex_search(Text, M, Icase("\\b" + Key + "\\b\\s*=\\s*(-?[0-9]+(?:\\.[0-9]+)?)")))
            return false;
        Out = std::strtod(M[1].str().c_str(), nullptr);
        return true;
    }
    // Gives the text between the braces of Key's table, without the braces. For "damage = {a={1}}"
    // the depth goes 1, 2, 1, 0 and Out becomes "a={1}". Returns false, with Out untouched, when
    // the key is missing, or when a brace or string does not close.
    bool TableBody(const std::string& Text, const std::string& Key, std::string& Out) const
    {
        std::smatch M;
        if (!std::regex_search(Text, M, Icase("\\b" + Key + "\\b\\s*=\\s*\\{")))
            return false;
        // The match ends with the opening brace, so this is that brace's index; the scan starts on
        // it and raises Depth to 1 first.
        const std::size_t Open = std::size_t(M.position(0) + M.length(0)) - 1;
        int Depth = 0;
        for (std::size_t I = Open; I < Text.size(); ++I) {
            const char C = Text[I];
            if (C == '{') {
                ++Depth;
            } else if (C == '}' && --Depth == 0) {
                Out = Text.substr(Open + 1, I - Open - 1);
                return true;
            } else if (C == '"' || C == '\'') {
                // Braces inside a quoted string must not count, so the scan jumps to the closing
                // quote. A backslash skips two characters, which keeps an escaped quote from
                // ending the string and can carry J past the end; hence the >= test below.
                std::size_t J = I + 1;
                while (J < Text.size() && Text[J] != C)
                    J += Text[J] == '\\' ? 2 : 1;
                if (J >= Text.size())
                    return false;
                I = J;
            }
        }
        return false;
    }

    // Reads one file and pulls the fields out of it. The unit itself is dropped at the end; the
    // return value, tables found plus the length of the internal name, gives the caller something
    // that depends on the work.
    std::size_t Parse(const std::string& Path) const
    {
        std::ifstream In(Path, std::ios::binary);
        std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        // Block comments must go first: Line also matches the start of one and would remove just
        // its first line, leaving the rest to be read as code.
        Text = std::regex_replace(std::regex_replace(Text, Block, " "), Line, " ");
        TechAUnitDef Unit;
        std::smatch M;
        if (std::regex_search(Text, M, FirstKey))
            Unit.InternalName = M[1].str();
        StringField(Text, "name", Unit.DisplayName);
        StringField(Text, "description", Unit.Description);
        std::string Faction;
        // "side" is tried only when there is no "faction"; if both are missing, the label is made
        // from an empty string and the internal name.
        if (!StringField(Text, "faction", Faction))
            StringField(Text, "side", Faction);
        Unit.Faction = ui::CanonicalFactionLabel(Faction, Unit.InternalName);
        StringField(Text, "objectName", Unit.ObjectName);
        for (const char* Key : {"buildCostMetal", "buildCostEnergy", "buildTime", "maxDamage", "maxVelocity",
                                "acceleration", "brakerate", "turnrate", "sightDistance", "radarDistance"})
            NumberField(Text, Key, Unit.MaxDamage);
        std::string Defs, Weapons;
        std::size_t Found = 0;
        if (TableBody(Text, "weapondefs", Defs)) {
            for (auto It = std::sregex_iterator(Defs.begin(), Defs.end(), Entry); It != std::sregex_iterator(); ++It) {
                std::string Body, Damage;
                // Cutting the text at this match makes TableBody find this very table. Searching
                // the whole of Defs would return the first table of that name, and names such as
                // damage occur once per weapon.
                const std::string Rest = Defs.substr(std::size_t(It->position(0)));
                if (!TableBody(Rest, (*It)[1].str(), Body))
                    break;
                ui::WeaponStats W;
                StringField(Body, "name", W.DisplayName);
                NumberField(Body, "range", W.Range);
                NumberField(Body, "reloadtime", W.ReloadTime);
                NumberField(Body, "areaofeffect", W.AreaOfEffect);
                NumberField(Body, "energypershot", W.EnergyPerShot);
                NumberField(Body, "weaponvelocity", W.WeaponVelocity);
                StringField(Body, "weapontype", W.WeaponType);
                // "default" wins wherever it stands: from commanders = 50 and default = 10 the
                // result is 10. Only a damage table without it falls back to its first number.
                if (TableBody(Body, "damage", Damage) && !NumberField(Damage, "default", W.Damage)) {
                    std::smatch N;
                    if (std::regex_search(Damage, N, FirstNumber))
                        W.Damage = std::strtod(N[1].str().c_str(), nullptr);
                }
                Unit.WeaponDetails.push_back(ui::BuildWeaponStatsLine(W));
                ++Found;
            }
        }
        // Group 2 is the quoted name after def or weapon; the names are joined without a
        // separator.
        if (TableBody(Text, "weapons", Weapons))
            for (auto It = std::sregex_iterator(Weapons.begin(), Weapons.end(), Reference); It != std::sregex_iterator(); ++It)
                Unit.WeaponSummary += (*It)[2].str();
        return Found + Unit.InternalName.size();
    }

    // Members are initialised in this order, whatever the constructor's list says; keep the two
    // alike.
    std::regex Block, Line, FirstKey, Entry, Reference, FirstNumber;
};

// Lists the regular files below units, at any depth and in no fixed order. It runs outside the
// timing, so the peers are not charged for walking the directories.
std::vector<std::string> UnitBenchFiles(const std::string& Root)
{
    std::vector<std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Root + "/units"))
        if (Entry.is_regular_file())
            Files.push_back(Entry.path().string());
    return Files;
}

// One lua5.4 process loads the whole list, so the time includes a single start of the shell and
// the interpreter. ListPath stands inside both shell and Lua quotes and must contain no quote or
// backslash. After a failure the time is still returned, and the figures printed from it describe
// the failed run.
double UnitBenchLua(const std::string& ListPath)
{
    const std::string Command = "lua5.4 -e 'for f in io.lines(\"" + ListPath + "\") do dofile(f) end'";
    return UnitBenchBest([&] {
        if (std::system(Command.c_str()) != 0)
            std::printf("unit_index: lua5.4 failed\n");
    });
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Files = bQuick ? 200 : 2000;
    tarvik_test::TempDir Dir("unit-index-bench");
    struct Set
    {
        const char* Name;
        std::size_t Min, Max;
        bool bRegex;
    } Sets[] = {{"kb8", 4000, 8000, true}, {"kb20", 20000, 20000, false}};
    for (const Set& S : Sets) {
        const std::string Root = Dir / S.Name;
        UnitBenchWriteCache(Root, Files, S.Min, S.Max);
        const std::vector<std::string> Paths = UnitBenchFiles(Root);
        const std::string List = Dir / (std::string(S.Name) + ".list");
        {
            // The inner scope closes the stream, and so flushes the list, before lua5.4 reads it.
            std::ofstream Out(List);
            for (const std::string& P : Paths)
                Out << P << "\n";
        }
        // The same index is rebuilt three times. The count check below therefore also shows
        // whether Rebuild replaces the earlier units: adding to them would give three times Files.
        TechAUnitIndex Index;
        const double Ours = UnitBenchBest([&] { Index.Rebuild(Root); });
        if (Index.Units.size() != std::size_t(Files))
            std::printf("unit_index %s: %zu units indexed of %d\n", S.Name, Index.Units.size(), Files);
        std::printf("unit_index %s ours: %.1f ms, %.0f files/s\n", S.Name, Ours * 1e3, Files / Ours);
        if (S.bRegex) {
            const RegexIndex Regex;
            std::size_t Sink = 0;
            const double Theirs = UnitBenchBest([&] {
                // A new index for each run, so that no run profits from what an earlier one
                // resolved. Only its root is set; Rebuild is not called on it.
                TechAUnitIndex Resolver;
                Resolver.CacheRoot = Root;
                for (const std::string& Path : Paths) {
                    Sink += Regex.Parse(Path);
                    Sink += Resolver.ResolveModelPath("armcom").size();
                }
            });
            // Printing a digit of Sink keeps the results in use, so the compiler cannot drop the
            // parsing.
            std::printf("unit_index %s regex: %.1f ms, %.0f files/s (%zu)\n", S.Name, Theirs * 1e3, Files / Theirs,
                        Sink % 10);
            std::printf("ratio unit_index %s ours/regex=%.3f\n", S.Name, Ours / Theirs);
        }
        const double Lua = UnitBenchLua(List);
        std::printf("unit_index %s lua5.4: %.1f ms, %.0f files/s\n", S.Name, Lua * 1e3, Files / Lua);
        std::printf("ratio unit_index %s ours/lua=%.3f\n", S.Name, Ours / Lua);
    }
    return 0;
}
