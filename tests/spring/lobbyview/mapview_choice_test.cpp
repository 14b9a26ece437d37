// Which local archive the map viewer shows for a battle: the name scores, the tie-break on the
// identity text, the forms a battle's map hash takes, a hash match beating a better name
// (through the scanned checksum and through unitsync, the stand-in library asked for real),
// and the key one preparation stands for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapview_fixture.h"

namespace {

using namespace mapview_test;

springlobby::LocalMap ChoiceMap(const std::string& Name, const std::string& Archive, const std::string& Path,
                                const std::string& Checksum = {})
{
    springlobby::LocalMap Map;
    Map.name = Name;
    Map.archiveName = Archive;
    Map.path = Path;
    Map.checksum = Checksum;
    return Map;
}

springlobby::BattleInfo ChoiceBattle(const std::string& MapName, const std::string& Hash = {})
{
    springlobby::BattleInfo Battle;
    Battle.MapName = MapName;
    Battle.MapHash = Hash;
    return Battle;
}

class mapview_choice : public ::testing::Test
{
protected:
    springlobby::Settings NoEngine;
};

TEST_F(mapview_choice, NameScoreTable)
{
    const struct
    {
        const char* Name;
        const char* Archive;
        const char* BattleMap;
        int Score;
    } Cases[] = {
        {"Delta Siege Dry", "other.sd7", "Delta Siege Dry", 1000},
        {"DeltaSiegeDry", "other.sd7", "delta_siege-dry", 1000},  // identity form on both sides
        {"", "delta_siege_dry.sd7", "Delta Siege Dry", 1000},     // the archive's stem
        {"", "deltasiege.dry", "Delta Siege Dry", 950},          // the whole archive name
        {"Tempest 1.0", "", "Tempest 1.0", 1000},
        {"Tempest 1", "x.sdz", "Tempest 1.0", 900},              // ".0" stripped: the name
        {"", "tempest_1.sdz", "Tempest 1.0", 900},               // ".0" stripped: the stem
        {"", "tempest.1", "Tempest 1.0", 850},                   // ".0" stripped: the archive
        {"Tempest 1", "x.sdz", "Tempest 1.5", 0},
        {"Other", "other.sd7", "Delta Siege Dry", 0},
        {"Delta", "delta.sd7", "Delta Siege", 0},                // no partial names
        {"", "", "Delta", 0},
        {"Delta", "delta.sd7", "", 0},                           // an empty battle map finds nothing
        {"Delta", "delta.sd7", "!!! ---", 0},                    // nor one that normalises to empty
        {"", "", ".0", 0},                                       // stripped to empty: no key
        {"", "x.sd7", "_.0", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " / " + C.Archive + " for " + C.BattleMap);
        EXPECT_EQ(MapViewerNameScore(ChoiceMap(C.Name, C.Archive, "/maps/x"), C.BattleMap), C.Score);
    }
}

TEST_F(mapview_choice, BestScoreThenSmallerIdentityWins)
{
    springlobby::LocalContentDatabase Content;
    Content.Maps = {
        ChoiceMap("Delta 1", "b.sd7", "/maps/b.sd7"),          // 900 through the stripped name
        ChoiceMap("Delta 1.0", "c.sd7", "/maps/c.sd7", "9"),    // 1000
        ChoiceMap("Delta 1.0", "a.sd7", "/maps/./a.sd7", "9"),  // 1000, identity "/maps/a.sd7|checksum=9"
        ChoiceMap("Unrelated", "u.sd7", "/maps/u.sd7"),
    };
    const MapViewerChoice Choice = ChooseMapViewerArchive(ChoiceBattle("Delta 1.0"), Content, NoEngine);
    ASSERT_TRUE(Choice.bFound);
    EXPECT_EQ(Choice.Map.archiveName, "a.sd7");
    EXPECT_EQ(Choice.Score, 1000);
    EXPECT_FALSE(Choice.bHashMatches);

    // The same maps in the other order choose the same one.
    std::swap(Content.Maps[1], Content.Maps[2]);
    EXPECT_EQ(ChooseMapViewerArchive(ChoiceBattle("Delta 1.0"), Content, NoEngine).Map.archiveName, "a.sd7");

    EXPECT_FALSE(ChooseMapViewerArchive(ChoiceBattle("--"), Content, NoEngine).bFound);
    EXPECT_FALSE(ChooseMapViewerArchive(ChoiceBattle("Epsilon"), Content, NoEngine).bFound);
}

TEST_F(mapview_choice, HashFormTable)
{
    const struct
    {
        const char* Text;
        std::optional<std::uint32_t> Hash;
    } Cases[] = {
        {"12345", 12345u},
        {"  4294967295\t", 4294967295u},
        {"0", 0u},
        {"0x1F", 31u},
        {"0XdeadBEEF", 0xDEADBEEFu},
        {"017", 15u},                             // leading zero: octal
        {"-1", 0xFFFFFFFFu},                      // signed, low 32 bits
        {"-2147483648", 0x80000000u},
        {"4294967296", 0u},                       // past 32 bits: the signed reading's low bits
        {"9223372036854775807", 0xFFFFFFFFu},
        {"-0x10", 0xFFFFFFF0u},
        {"+7", 7u},
        {"18446744073709551615", std::nullopt},   // beyond both readings
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 34", std::nullopt},
        {"12abc", std::nullopt},
        {"0x", std::nullopt},
        {"089", std::nullopt},                    // not octal, not whole
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"1e5", std::nullopt},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ParseMapViewerHash(C.Text), C.Hash) << '"' << C.Text << '"';
}

TEST_F(mapview_choice, ScannedChecksumMatchBeatsAHigherScore)
{
    springlobby::LocalContentDatabase Content;
    Content.Maps = {
        ChoiceMap("Delta", "delta.sd7", "/maps/delta.sd7", "111"),     // 1000, another version
        ChoiceMap("", "delta.sdz", "/maps/old/delta.sdz", " ABCdef "), // 1000 through the stem
        ChoiceMap("", "del.ta", "/maps/z/del.ta", "deadbeef"),         // 950
    };
    const struct
    {
        const char* Hash;
        const char* Archive;
        bool bMatch;
    } Cases[] = {
        {"abcDEF", "delta.sdz", true},   // compared as trimmed lower-case text, no number needed
        {" DeadBeef ", "del.ta", true},  // the lower score wins by the hash
        {"111", "delta.sd7", true},
        {"222", "delta.sd7", false},     // nothing matches: the name and identity decide
        {"", "delta.sd7", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Hash);
        const MapViewerChoice Choice = ChooseMapViewerArchive(ChoiceBattle("Delta", C.Hash), Content, NoEngine);
        ASSERT_TRUE(Choice.bFound);
        EXPECT_EQ(Choice.Map.archiveName, C.Archive);
        EXPECT_EQ(Choice.bHashMatches, C.bMatch);
    }

    // One candidate is shown whatever its checksum says.
    Content.Maps.resize(1);
    const MapViewerChoice Single = ChooseMapViewerArchive(ChoiceBattle("Delta", "abcdef"), Content, NoEngine);
    EXPECT_EQ(Single.Map.archiveName, "delta.sd7");
    EXPECT_FALSE(Single.bHashMatches);
    // The scan fills checksums as unsigned decimal; servers may send the same value signed.
    Content.Maps = {ChoiceMap("Delta", "delta.sd7", "/maps/delta.sd7", "1"),
                    ChoiceMap("", "delta.sdz", "/maps/old/delta.sdz", "3735928559")};
    const MapViewerChoice Signed = ChooseMapViewerArchive(ChoiceBattle("Delta", "-559038737"), Content, NoEngine);
    EXPECT_EQ(Signed.Map.archiveName, "delta.sdz");
    EXPECT_TRUE(Signed.bHashMatches);
}

TEST_F(mapview_choice, UnitsyncChecksumMatchBeatsAHigherScore)
{
    tarvik_test::TempDir Root{"tarvik-mapview-choice"};
    const std::string LogPath = Root / "calls.log";
    tarvik_test::ScopedEnv Log{"STUB_UNITSYNC_LOG", LogPath};
    tarvik_test::ScopedEnv VfsRoot{"STUB_UNITSYNC_ROOT", Root.Path()};
    springlobby::Settings S;
    S.EngineExecutable = InstallStubUnitsync(Root.Path());
    S.ContentPaths.clear();

    // Both are "Delta 1.0" to unitsync; only the one scored lower has the battle's checksum.
    const std::string Better = Root / "delta.sdd", Matching = Root / "delta_1.sdd";
    MakeStubArchive(Better, "Delta 1.0", 1111u);
    MakeStubArchive(Matching, "Delta 1.0", 3735928559u);
    springlobby::LocalContentDatabase Content;
    Content.Maps = {ChoiceMap("Delta 1.0", "delta.sdd", Better), ChoiceMap("", "delta_1.sdd", Matching)};

    MapViewerChoice Choice = ChooseMapViewerArchive(ChoiceBattle("Delta 1.0", "3735928559"), Content, S);
    ASSERT_TRUE(Choice.bFound);
    EXPECT_EQ(Choice.Map.path, Matching);
    EXPECT_EQ(Choice.Score, 900);
    EXPECT_TRUE(Choice.bHashMatches);
    // The same checksum as a negative 32-bit number, as some servers send it.
    Choice = ChooseMapViewerArchive(ChoiceBattle("Delta 1.0", "-559038737"), Content, S);
    EXPECT_EQ(Choice.Map.path, Matching);
    EXPECT_TRUE(Choice.bHashMatches);
    // A hash neither reports: the name decides, and nothing stays mounted.
    Choice = ChooseMapViewerArchive(ChoiceBattle("Delta 1.0", "42"), Content, S);
    EXPECT_EQ(Choice.Map.path, Better);
    EXPECT_FALSE(Choice.bHashMatches);
    const std::string Calls = tarvik_test::ReadFile(LogPath);
    EXPECT_EQ(Calls.substr(Calls.rfind('\n', Calls.size() - 2) + 1), "RemoveAllArchives\n");
    EXPECT_GE(MapViewStubCallCount(LogPath, "AddAllArchives " + Matching), 3);
}

TEST_F(mapview_choice, KeyNamesMapHashWaterLevelAndArchive)
{
    MapViewerChoice Chosen;
    Chosen.bFound = true;
    Chosen.Map = ChoiceMap("Tempest", "tempest.sd7", "/maps/x/../tempest.sd7", "77");
    springlobby::BattleInfo Battle = ChoiceBattle("TempestV3", " 0x4D ");
    EXPECT_EQ(BuildMapViewerKey(Battle, Chosen), "TempestV3| 0x4D |waterlevel=|local=/maps/tempest.sd7|checksum=77");
    EXPECT_EQ(BuildMapViewerKey(Battle, MapViewerChoice{}), "TempestV3| 0x4D |waterlevel=|local=missing");

    // The option comes from the first of its tags present, trimmed; any change is a new key.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> Tags;
        const char* Option;
    } Cases[] = {
        {{{"game/waterlevel", " 3 "}}, "3"},
        {{{"game/options/waterlevel", "2"}, {"game/waterlevel", "3"}}, "2"},
        {{{"game/modoptions/waterlevel", "1"}, {"game/options/waterlevel", "2"}}, "1"},
        {{{"game/mapoptions/water_level", "high"}, {"game/modoptions/waterlevel", "1"}}, "high"},
        {{{"game/mapoptions/waterlevel", "0"}, {"game/modoptions/waterlevel", "1"}}, "0"},
        {{{"game/mapoptions/other", "5"}}, ""},
    };
    std::vector<std::string> Keys;
    for (const auto& C : Cases) {
        Battle.ScriptTags.clear();
        for (const auto& [Tag, Value] : C.Tags)
            Battle.ScriptTags[Tag] = Value;
        EXPECT_EQ(MapViewerWaterLevelText(Battle), C.Option);
        const std::string Key = BuildMapViewerKey(Battle, Chosen);
        EXPECT_NE(Key.find(std::string("|waterlevel=") + C.Option + "|local="), std::string::npos) << Key;
        Keys.push_back(Key);
    }
    for (std::size_t i = 0; i + 1 < Keys.size(); ++i)
        EXPECT_NE(Keys[i], Keys[i + 1]);
}

} // namespace
