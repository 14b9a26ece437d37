// A battle's map hash, map name and options come from the lobby server; archive names from
// disk. Input lines: the map hash, the battle's map name, the water-level option, then local
// maps as "name|archive name|path|checksum" (missing fields empty). The hash parse is checked
// against a plain reading of its decimal and hexadecimal forms; every score is one of the
// table's; the key is its five parts in order and the water-level text trimmed; the local
// map chosen by score and identity is one that scored, and none scores for a name without
// letters or digits.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "spring/battle_rejoin.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow_view_mapviewer.h"

namespace {

std::vector<std::string> MapHashSplit(std::string_view Text, char Separator)
{
    std::vector<std::string> Parts;
    std::size_t Begin = 0;
    for (;;) {
        const std::size_t End = Text.find(Separator, Begin);
        Parts.emplace_back(Text.substr(Begin, End == std::string_view::npos ? std::string_view::npos : End - Begin));
        if (End == std::string_view::npos)
            return Parts;
        Begin = End + 1;
    }
}

// "name|archive name|path|checksum", missing fields empty.
springlobby::LocalMap MapHashLocalMap(const std::string& Line)
{
    const std::vector<std::string> Fields = MapHashSplit(Line, '|');
    springlobby::LocalMap Map;
    Map.name = Fields[0];
    Map.archiveName = Fields.size() > 1 ? Fields[1] : std::string();
    Map.path = Fields.size() > 2 ? Fields[2] : std::string();
    Map.checksum = Fields.size() > 3 ? Fields[3] : std::string();
    return Map;
}

bool MapHashIsSpace(char C)
{
    return std::isspace(static_cast<unsigned char>(C)) != 0;
}

// Digits of Base only, at most 8 significant hexadecimal or 9 decimal digits: a value that
// fits 32 bits whatever the digits.
bool MapHashPlainValue(std::string_view Digits, int Base, std::uint32_t& Out)
{
    std::size_t First = 0;
    while (First + 1 < Digits.size() && Digits[First] == '0')
        ++First;
    if (Digits.empty() || Digits.size() - First > (Base == 16 ? 8u : 9u))
        return false;
    std::uint64_t Value = 0;
    for (const char C : Digits) {
        const unsigned char U = static_cast<unsigned char>(C);
        const int D = std::isdigit(U) ? C - '0' : std::isxdigit(U) ? std::tolower(U) - 'a' + 10 : 99;
        if (D >= Base)
            return false;
        Value = Value * Base + D;
    }
    Out = static_cast<std::uint32_t>(Value);
    return true;
}

void MapHashCheckParse(const std::string& Text)
{
    const std::optional<std::uint32_t> Hash = ParseMapViewerHash(Text);
    if (Hash != ParseMapViewerHash(Text))
        std::abort();
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && MapHashIsSpace(Text[Begin]))
        ++Begin;
    while (End > Begin && MapHashIsSpace(Text[End - 1]))
        --End;
    const std::string_view Core(Text.data() + Begin, End - Begin);
    if (Core.find_first_of("0123456789") == std::string_view::npos && Hash)
        std::abort();
    std::uint32_t Plain = 0;
    const bool bHex = Core.size() > 2 && Core[0] == '0' && (Core[1] == 'x' || Core[1] == 'X');
    const bool bDecimal = !Core.empty() && Core[0] != '0';
    if ((bHex && MapHashPlainValue(Core.substr(2), 16, Plain)) || (bDecimal && MapHashPlainValue(Core, 10, Plain)))
        if (Hash != Plain)
            std::abort();
    if (Core == "0" && Hash != 0u)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > (1u << 16))
        return 0;
    const std::vector<std::string> Lines =
        MapHashSplit(std::string_view(reinterpret_cast<const char*>(Data), Size), '\n');
    springlobby::BattleInfo Battle;
    Battle.MapHash = Lines[0];
    Battle.MapName = Lines.size() > 1 ? Lines[1] : std::string();
    if (Lines.size() > 2)
        Battle.ScriptTags["game/mapoptions/waterlevel"] = Lines[2];
    MapHashCheckParse(Battle.MapHash);

    const std::string Water = MapViewerWaterLevelText(Battle);
    if (!Water.empty() && (MapHashIsSpace(Water.front()) || MapHashIsSpace(Water.back())))
        std::abort();
    const std::string Prefix = Battle.MapName + "|" + Battle.MapHash + "|waterlevel=" + Water + "|local=";
    if (BuildMapViewerKey(Battle, MapViewerChoice{}) != Prefix + "missing")
        std::abort();

    const bool bNoName = springlobby::NormalizeLobbyIdentity(Battle.MapName).empty();
    MapViewerChoice Best;
    for (std::size_t K = 3; K < Lines.size(); ++K) {
        const springlobby::LocalMap Map = MapHashLocalMap(Lines[K]);
        const int Score = MapViewerNameScore(Map, Battle.MapName);
        if (Score != 0 && Score != 850 && Score != 900 && Score != 950 && Score != 1000)
            std::abort();
        if (bNoName && Score != 0)
            std::abort();
        if (Score == 0)
            continue;
        MapViewerChoice Choice;
        Choice.bFound = true;
        Choice.Map = Map;
        Choice.Score = Score;
        if (BuildMapViewerKey(Battle, Choice) != Prefix + LocalMapIdentity(Map))
            std::abort();
        if (!Best.bFound || Score > Best.Score
            || (Score == Best.Score && LocalMapIdentity(Map) < LocalMapIdentity(Best.Map)))
            Best = Choice;
    }
    // Without a hash the choice is score then identity, and it never asks unitsync.
    Battle.MapHash.clear();
    springlobby::LocalContentDatabase Content;
    for (std::size_t K = 3; K < Lines.size(); ++K) {
        Content.Maps.push_back(MapHashLocalMap(Lines[K]));
    }
    const MapViewerChoice Chosen = ChooseMapViewerArchive(Battle, Content, springlobby::Settings{});
    if (Chosen.bFound != Best.bFound || Chosen.Score != Best.Score
        || (Chosen.bFound && LocalMapIdentity(Chosen.Map) != LocalMapIdentity(Best.Map)) || Chosen.bHashMatches)
        std::abort();
    return 0;
}
