#pragma once
// Whether a battle's engine, map and game are on this machine, by tolerant name matching
// against the local content scan, and one-line download hints for what is missing.

#include <string>
#include <vector>

#include "spring/springlobby_models.h"

namespace springlobby {

class ContentSyncManager
{
public:
    // The battle with its presence flags, MissingItems and SyncStatus set.
    BattleInfo EvaluateBattle(BattleInfo Battle, const LocalContentDatabase& Content) const;
    // One line per missing named item, from the flags as they stand; never empty.
    std::vector<std::string> BuildExternalDownloadHints(const BattleInfo& Battle) const;
};

// The name forms the module compares. Bytes are classified as unsigned ASCII; bytes above
// 0x7F are kept by Lower and dropped by Compact.
std::string Lower(std::string Text);
std::string Compact(std::string Text);
// Compact, then each "v" followed by a digit dropped ("V2.5" and "2.5" agree).
std::string CompactGameName(std::string Text);
// One trailing ".0" removed from a text of two characters or more.
std::string StripTrailingDotZeroVersion(std::string Text);

// Both true for an empty wanted name.
bool GameMatches(const LocalGame& Game, const std::string& Wanted);
bool MapMatches(const LocalMap& Map, const std::string& Wanted);

} // namespace springlobby
