#pragma once
// One listed battle as the server announced it, with the result of the last evaluation
// against the local content.

#include <map>
#include <string>
#include <vector>

namespace springlobby {

enum class BattleSyncStatus : int
{
    Unknown = 0,
    Ready = 1,
    MissingEngine = 2,
    MissingMap = 3,
    MissingGame = 4,
    PartiallySynced = 5,
};

struct BattleInfo
{
    int BattleID = -1;
    std::string Host;
    std::string Title;
    std::string EngineName;
    std::string MapName;
    std::string GameName;
    std::string EngineVersion; // the engine test works on this alone
    std::string Ip;
    int Port = 0;
    std::string MapHash;
    std::string GameHash;
    std::string ScriptPassword;
    std::string JoinPassword;
    int PlayerCount = 0;
    int SpectatorCount = 0;
    int MaxPlayers = 0;
    int Rank = 0;
    int NatType = 0;
    bool Locked = false;
    bool Passworded = false;
    bool IsBattleRoom = false;
    BattleSyncStatus SyncStatus = BattleSyncStatus::Unknown;
    bool HasEngine = false;
    bool HasMap = false;
    bool HasGame = false;
    std::vector<std::string> MissingItems;
    std::map<std::string, std::string> ScriptTags;
};

} // namespace springlobby
