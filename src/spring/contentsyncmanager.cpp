/*
 * Decides whether a battle's engine, map and game are present locally, and words the download
 * hints for what is not. Names are compared through reduced keys, since servers and archives spell
 * the same content differently. EvaluateBattle writes the three flags, the missing list and the
 * status into its copy of the battle. BuildExternalDownloadHints reads those flags, so it belongs
 * after an evaluation.
 */
#include "spring/contentsyncmanager.h"

#include <cctype>

#include "spring/battle_rejoin.h"
#include "spring/runtime_platform.h"

namespace springlobby {
namespace {

// An engine of unknown platform is accepted; a known one has to fit the rules in force.
bool EngineQualifies(EnginePlatform Platform)
{
    if (Platform == EnginePlatform::Unknown)
        return true;
    return Platform == (ForceWindowsRules() ? EnginePlatform::Windows : EnginePlatform::Linux);
}

// The platform test comes first, so the right version built for another platform does not count.
// The path is compacted whole, so it matches only when the wanted text names the entire path.
bool EngineMatches(const LocalEngine& Engine, const std::string& Wanted)
{
    if (!EngineQualifies(Engine.platform))
        return false;
    if (Lower(Wanted) == Lower(Engine.version))
        return true;
    const std::string Compacted = Compact(Wanted);
    return Compacted == Compact(Engine.version) || Compacted == Compact(Engine.path.string());
}

bool MapMatchesCompacted(const LocalMap& Map, const std::string& Compacted)
{
    // The stem lets a name match an archive without its extension: "My Map" and "my_map.sd7" both
    // give "mymap", while the full archive name gives "mymapsd7".
    return Compacted == Compact(Map.name) || Compacted == Compact(Map.archiveName) ||
           Compacted == Compact(std::filesystem::path(Map.archiveName).stem().string());
}

} // namespace

std::string Lower(std::string Text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& Byte : Text)
        Byte = static_cast<char>(std::tolower(static_cast<unsigned char>(Byte)));
    return Text;
}

std::string Compact(std::string Text) { return NormalizeLobbyIdentity(Text); }

std::string CompactGameName(std::string Text)
{
    const std::string Compacted = Compact(std::move(Text));
    std::string Out;
    Out.reserve(Compacted.size());
    for (std::size_t At = 0; At < Compacted.size(); ++At) {
        const bool bBeforeDigit =
            At + 1 < Compacted.size() && std::isdigit(static_cast<unsigned char>(Compacted[At + 1]));
        // Drops a v directly before a digit, wherever it stands: "Mod v1.2" compacts to "modv12"
        // and ends as "mod12", the same key as "Mod 1.2".
        if (Compacted[At] == 'v' && bBeforeDigit)
            continue;
        Out.push_back(Compacted[At]);
    }
    return Out;
}

std::string StripTrailingDotZeroVersion(std::string Text)
{
    // Removes one ending only: "2.0.0" becomes "2.0".
    if (Text.size() >= 2 && Text.ends_with(".0"))
        Text.resize(Text.size() - 2);
    return Text;
}

bool MapMatches(const LocalMap& Map, const std::string& Wanted)
{
    if (Wanted.empty())
        return true;
    if (MapMatchesCompacted(Map, Compact(Wanted)))
        return true;
    // Only the wanted name is shortened, so "Map 2.0" finds a local "Map 2", but "Map 2" does not
    // find a local "Map 2.0". The inequality avoids repeating a test that has already failed.
    const std::string Stripped = StripTrailingDotZeroVersion(Wanted);
    return Stripped != Wanted && MapMatchesCompacted(Map, Compact(Stripped));
}

bool GameMatches(const LocalGame& Game, const std::string& Wanted)
{
    // No wanted name counts as a match here, yet EvaluateBattle checks for an empty name first and
    // leaves the flag false.
    if (Wanted.empty())
        return true;
    const std::string WantedLower = Lower(Wanted);
    const std::string WantedCompact = Compact(Wanted);
    const std::string WantedGame = CompactGameName(Wanted);
    // One agreeing field is enough, so the wanted text may be a name, an archive or a checksum.
    for (const std::string* Candidate : {&Game.name, &Game.archiveName, &Game.version, &Game.checksum})
        if (Lower(*Candidate) == WantedLower || Compact(*Candidate) == WantedCompact ||
            CompactGameName(*Candidate) == WantedGame)
            return true;
    return false;
}

BattleInfo ContentSyncManager::EvaluateBattle(BattleInfo Battle, const LocalContentDatabase& Content) const
{
    // Flags from an earlier evaluation arrive with the battle and are reset before each search.
    Battle.HasEngine = false;
    if (!Battle.EngineVersion.empty())
        for (const LocalEngine& Engine : Content.Engines)
            if (EngineMatches(Engine, Battle.EngineVersion)) {
                Battle.HasEngine = true;
                break;
            }
    Battle.HasMap = false;
    if (!Battle.MapName.empty())
        for (const LocalMap& Map : Content.Maps)
            if (MapMatches(Map, Battle.MapName)) {
                Battle.HasMap = true;
                break;
            }
    Battle.HasGame = false;
    if (!Battle.GameName.empty())
        for (const LocalGame& Game : Content.Games)
            if (GameMatches(Game, Battle.GameName)) {
                Battle.HasGame = true;
                break;
            }

    // Without this, evaluating the same battle again would add its missing items twice.
    Battle.MissingItems.clear();
    if (!Battle.HasEngine)
        Battle.MissingItems.push_back("engine: " + Battle.EngineVersion);
    if (!Battle.HasMap)
        Battle.MissingItems.push_back("map: " + Battle.MapName);
    if (!Battle.HasGame)
        Battle.MissingItems.push_back("game/mod: " + Battle.GameName);

    // A status naming one kind of content is given only when exactly one item is missing; two or
    // three give PartiallySynced.
    if (Battle.MissingItems.empty())
        Battle.SyncStatus = BattleSyncStatus::Ready;
    else if (Battle.MissingItems.size() > 1)
        Battle.SyncStatus = BattleSyncStatus::PartiallySynced;
    else if (!Battle.HasEngine)
        Battle.SyncStatus = BattleSyncStatus::MissingEngine;
    else if (!Battle.HasMap)
        Battle.SyncStatus = BattleSyncStatus::MissingMap;
    else
        Battle.SyncStatus = BattleSyncStatus::MissingGame;
    return Battle;
}

std::vector<std::string> ContentSyncManager::BuildExternalDownloadHints(const BattleInfo& Battle) const
{
    std::vector<std::string> Lines;
    // Content that is missing but has no name gets no line, since there would be nothing to pass
    // to the downloader.
    if (!Battle.HasEngine && !Battle.EngineVersion.empty())
        Lines.push_back("engine: pr-downloader --download-engine \"" + Battle.EngineVersion + "\"");
    if (!Battle.HasMap && !Battle.MapName.empty())
        Lines.push_back("map: pr-downloader --download-map \"" + Battle.MapName + "\" or mirror " + Battle.MapName +
                        ".sd7/.sdz");
    if (!Battle.HasGame && !Battle.GameName.empty())
        Lines.push_back("game/mod: pr-downloader --download-game \"" + Battle.GameName + "\"");
    if (Lines.empty())
        Lines.push_back("All required content appears local.");
    return Lines;
}

} // namespace springlobby
