// Battle content evaluation: the tolerant name forms, the engine, map and game tests under
// both rule sets, the missing items and sync status, and the download hints.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/contentsyncmanager.h"
#include "spring/runtime_platform.h"

namespace {

using namespace springlobby;

// Battles and content databases built by hand pass through the matching rules from the bottom up:
// first the reduced name forms, then the single map and game matches, then EvaluateBattle, which
// turns matches into flags, missing items and a status, and last the hints drawn from such a
// battle. The paths in the tables are plain text and no such files are made. Results that depend
// on the platform need the rule set override in place before the evaluation, and the fixture
// clears it after each test.
class eval : public ::testing::Test
{
protected:
    void TearDown() override { SetForceWindowsRulesOverride(std::nullopt); }
    // The test framework builds a new fixture for each test, so no manager is shared between
    // tests.
    ContentSyncManager Manager;
};

TEST_F(eval, NameForms)
{
    struct NameFormCase
    {
        // Each form is computed from the same input. For "vv3 v", Compacted drops the space and
        // gives "vv3v"; Game then drops the v directly before the digit and gives "v3v". It does
        // so once: the v that now stands before the 3 remains, as does the last one.
        std::string Input, Lowered, Compacted, Game, Stripped;
    };
    const std::vector<NameFormCase> Cases = {
        {"", "", "", "", ""},
        {"Alpha Wars V2.5", "alpha wars v2.5", "alphawarsv25", "alphawars25", "Alpha Wars V2.5"},
        {"Map 1.0", "map 1.0", "map10", "map10", "Map 1"},
        {".0", ".0", "0", "0", ""},
        {"0", "0", "0", "0", "0"},
        {"1.0.0", "1.0.0", "100", "100", "1.0"},
        {"vv3 v", "vv3 v", "vv3v", "v3v", "vv3 v"},
        {"\xc3\x89t\xc3\xa9 \xff", "\xc3\x89t\xc3\xa9 \xff", "t", "t", "\xc3\x89t\xc3\xa9 \xff"},
    };
    for (const NameFormCase& Case : Cases) {
        SCOPED_TRACE(Case.Input);
        // Only ASCII letters are lowered: the two bytes of the capital É pass through unchanged,
        // and so does the invalid byte 0xFF. The compact forms drop all of these and keep just the
        // "t".
        EXPECT_EQ(Lower(Case.Input), Case.Lowered);
        EXPECT_EQ(Compact(Case.Input), Case.Compacted);
        EXPECT_EQ(CompactGameName(Case.Input), Case.Game);
        // One trailing ".0" is removed, not every one: "1.0.0" becomes "1.0". A bare "0" has no
        // dot and stays, while ".0" becomes empty.
        EXPECT_EQ(StripTrailingDotZeroVersion(Case.Input), Case.Stripped);
    }
}

TEST_F(eval, EngineTest)
{
    struct EngineCase
    {
        const char* Name;
        bool bWindows;
        // The path can stand in for the version: "/e/105.1.1/spring" and the wanted "e/105.1.1
        // spring" both compact to "e10511spring". The platform is a separate condition: the
        // opposite one is refused even when the version is equal, and Unknown is accepted under
        // both rule sets.
        LocalEngine Engine;
        std::string Wanted;
        bool bHas;
    };
    const std::vector<EngineCase> Cases = {
        {"same", false, {"105.1.1-2590", "/e/spring", EnginePlatform::Linux}, "105.1.1-2590", true},
        {"case", false, {"BAR105", "/e/spring", EnginePlatform::Linux}, "bar105", true},
        {"punctuation", false, {"105.1.1 2590", "/e/spring", EnginePlatform::Linux}, "105.1.1-2590", true},
        {"path", false, {"", "/e/105.1.1/spring", EnginePlatform::Unknown}, "e/105.1.1 spring", true},
        {"windows under linux", false, {"105", "/e", EnginePlatform::Windows}, "105", false},
        {"unknown under linux", false, {"105", "/e", EnginePlatform::Unknown}, "105", true},
        {"unknown under windows", true, {"105", "/e", EnginePlatform::Unknown}, "105", true},
        {"windows under windows", true, {"105", "/e", EnginePlatform::Windows}, "105", true},
        {"linux under windows", true, {"105", "/e", EnginePlatform::Linux}, "105", false},
        {"other version", false, {"104", "/e", EnginePlatform::Linux}, "105", false},
        {"empty wanted", false, {"", "", EnginePlatform::Linux}, "", false},
    };
    for (const EngineCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetForceWindowsRulesOverride(Case.bWindows);
        LocalContentDatabase Content;
        Content.Engines = {Case.Engine};
        BattleInfo Battle;
        Battle.EngineVersion = Case.Wanted;
        // An empty wanted version finds no engine, even beside an engine whose own version and
        // path are empty; without that rule two empty strings would count as equal.
        EXPECT_EQ(Manager.EvaluateBattle(Battle, Content).HasEngine, Case.bHas);
    }
}

TEST_F(eval, MapAndGameTests)
{
    struct MapCase
    {
        // The file name counts without its extension: "alpha_ridge_3.1.sd7" and "Alpha Ridge 3.1"
        // both reduce to "alpharidge31". A trailing ".0" is ignored, so 1 matches 1.0. The last
        // two fields do not count, even when they hold the wanted name. An empty wanted name
        // matches any map.
        LocalMap Map;
        std::string Wanted;
        bool bMatch;
    };
    const std::vector<MapCase> Maps = {
        {{"", "alpha_ridge_3.1.sd7", "", ""}, "Alpha Ridge 3.1", true},
        {{"Alpha Ridge 1", "x.sd7", "", ""}, "Alpha Ridge 1.0", true},
        {{"Alpha Ridge", "alpha_ridge.sdz", "", ""}, "alpharidge", true},
        {{"Alpha Ridge 2", "a.sd7", "Alpha Ridge 3", "/maps/Alpha Ridge 3.sd7"}, "Alpha Ridge 3", false},
        {{"Other", "other.sd7", "", ""}, "", true},
        {{"Other", "other.sd7", "", ""}, "Alpha", false},
    };
    for (const MapCase& Case : Maps)
        EXPECT_EQ(MapMatches(Case.Map, Case.Wanted), Case.bMatch) << Case.Wanted;

    struct GameCase
    {
        // Here the third and fourth fields do count, unlike for maps. Both "Alpha Wars 2.5" and
        // "Alpha Wars V2.5" reduce to "alphawars25", while 2.6 stays different.
        LocalGame Game;
        std::string Wanted;
        bool bMatch;
    };
    const std::vector<GameCase> Games = {
        {{"Alpha Wars 2.5", "", "", "", "", {}}, "Alpha Wars V2.5", true},
        {{"x", "", "", "Alpha Wars test-99", "", {}}, "Alpha Wars test-99", true},
        {{"x", "alpha_wars.sdz", "", "", "", {}}, "Alpha-Wars.sdz", true},
        {{"x", "alpha_wars.sdz", "", "", "", {}}, "Alpha Wars", false}, // no stem for games
        {{"x", "", "ALPHA WARS 3", "", "", {}}, "alpha wars 3", true},
        {{"Alpha Wars 2.6", "", "", "", "", {}}, "Alpha Wars V2.5", false},
        {{"x", "", "", "", "", {}}, "", true},
    };
    for (const GameCase& Case : Games)
        EXPECT_EQ(GameMatches(Case.Game, Case.Wanted), Case.bMatch) << Case.Wanted;
}

TEST_F(eval, MissingItemsAndStatus)
{
    SetForceWindowsRulesOverride(false);
    LocalContentDatabase Full;
    Full.Engines = {{"105", "/e/spring", EnginePlatform::Linux}};
    Full.Maps = {{"Alpha Ridge", "alpha_ridge.sd7", "", ""}};
    Full.Games = {{"Alpha Wars 2.5", "", "", "", "", {}}};
    struct StatusCase
    {
        const char* Name;
        std::string Engine, Map, Game;
        bool bEmptyContent;
        // The order is fixed as engine, map, game, whatever is absent. An empty map name is still
        // listed, as "map: ", although MapMatches accepts an empty name.
        std::vector<std::string> Missing;
        // One missing item has a status of its own; two or three give PartiallySynced, so that
        // status also covers a database with nothing in it.
        BattleSyncStatus Status;
    };
    const std::vector<StatusCase> Cases = {
        {"all there", "105", "Alpha Ridge", "Alpha Wars V2.5", false, {}, BattleSyncStatus::Ready},
        {"map missing", "105", "Beta", "Alpha Wars 2.5", false, {"map: Beta"}, BattleSyncStatus::MissingMap},
        {"engine missing", "104", "Alpha Ridge", "Alpha Wars 2.5", false, {"engine: 104"},
         BattleSyncStatus::MissingEngine},
        {"game missing", "105", "Alpha Ridge", "Gamma", false, {"game/mod: Gamma"}, BattleSyncStatus::MissingGame},
        {"engine and game missing", "104", "Alpha Ridge", "Gamma", false, {"engine: 104", "game/mod: Gamma"},
         BattleSyncStatus::PartiallySynced},
        {"empty map name", "105", "", "Alpha Wars 2.5", false, {"map: "}, BattleSyncStatus::MissingMap},
        {"empty database", "105", "Alpha Ridge", "", true, {"engine: 105", "map: Alpha Ridge", "game/mod: "},
         BattleSyncStatus::PartiallySynced},
    };
    for (const StatusCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        BattleInfo Battle;
        Battle.BattleID = 7;
        Battle.Title = "kept";
        Battle.EngineVersion = Case.Engine;
        Battle.MapName = Case.Map;
        Battle.GameName = Case.Game;
        // A leftover from an earlier evaluation: the list must be replaced, not appended to, or
        // "stale" would show up in each result.
        Battle.MissingItems = {"stale"};
        const LocalContentDatabase Content = Case.bEmptyContent ? LocalContentDatabase{} : Full;
        const BattleInfo Result = Manager.EvaluateBattle(Battle, Content);
        EXPECT_EQ(Result.MissingItems, Case.Missing);
        EXPECT_EQ(Result.SyncStatus, Case.Status);
        // Fields that the evaluation does not judge must come through unchanged.
        EXPECT_EQ(Result.BattleID, 7);
        EXPECT_EQ(Result.Title, "kept");
    }
}

TEST_F(eval, DownloadHints)
{
    BattleInfo Battle;
    Battle.EngineVersion = "105";
    Battle.MapName = "Alpha Ridge";
    Battle.GameName = "Alpha Wars";
    EXPECT_EQ(Manager.BuildExternalDownloadHints(Battle),
              (std::vector<std::string>{"engine: pr-downloader --download-engine \"105\"",
                                        "map: pr-downloader --download-map \"Alpha Ridge\" or mirror Alpha Ridge.sd7/.sdz",
                                        "game/mod: pr-downloader --download-game \"Alpha Wars\""}));
    // The names stay set, so this shows that the flags alone silence the hints.
    Battle.HasEngine = Battle.HasMap = Battle.HasGame = true;
    EXPECT_EQ(Manager.BuildExternalDownloadHints(Battle),
              std::vector<std::string>{"All required content appears local."});
    // A missing map without a name gets no line.
    const BattleInfo Evaluated = Manager.EvaluateBattle(BattleInfo{}, LocalContentDatabase{});
    // The closing sentence stands for "no hint was written", not for "all flags are true":
    // evaluating an empty battle against an empty database finds no engine, yet nameless items
    // produce no lines.
    EXPECT_EQ(Manager.BuildExternalDownloadHints(Evaluated),
              std::vector<std::string>{"All required content appears local."});
    BattleInfo OnlyMap;
    OnlyMap.MapName = "M";
    // The flags are set by hand, without EvaluateBattle, so the map is the only item left to hint
    // at.
    OnlyMap.HasEngine = OnlyMap.HasGame = true;
    EXPECT_EQ(Manager.BuildExternalDownloadHints(OnlyMap),
              std::vector<std::string>{"map: pr-downloader --download-map \"M\" or mirror M.sd7/.sdz"});
}

} // namespace
