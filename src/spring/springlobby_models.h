#pragma once
// The lobby session's records: local content found on disk, users, chat, the battle room and
// the server state. Plain values copied member by member; text is UTF-8 as received.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "spring/battle_info.h"

namespace springlobby {

enum class EnginePlatform : std::int32_t
{
    Unknown = 0,
    Windows = 1,
    Linux = 2,
};

struct LocalEngine
{
    std::string version;
    std::filesystem::path path;
    EnginePlatform platform = EnginePlatform::Unknown;
};

struct LocalMap
{
    std::string name; // may be empty
    std::string archiveName;
    std::string checksum; // empty when the scan does not know it
    std::filesystem::path path;
};

struct LocalGame
{
    std::string name;
    std::string archiveName;
    std::string version;
    std::string checksum;
    std::filesystem::path path;
    std::vector<std::string> sideNames; // in the game's order
};

// One content scan's result; replaced as a whole by the next.
struct LocalContentDatabase
{
    std::vector<LocalEngine> Engines;
    std::vector<LocalMap> Maps;
    std::vector<LocalGame> Games;
    std::vector<std::filesystem::path> ScannedPaths;
    std::vector<std::string> Warnings;
};

struct UserInfo
{
    std::string Name;
    std::string ClientDescription;
    bool InGame = false;
    bool Away = false;
    int Rank = -1; // 0 to 7; -1 while unknown
};

struct ChatMessage
{
    std::string Channel; // a channel, "battle", or "pm:" and the peer
    std::string Sender;  // "system" for the lobby's own notices
    std::string Text;
    bool IsServer = false;
    std::string Timestamp; // "%H:%M:%S", local time
};

struct ChannelState
{
    std::string Name;
    std::vector<std::string> Users;
    // Oldest first; a deque, so that dropping the oldest of a full history costs no shift.
    std::deque<ChatMessage> Messages;
    // Changes whenever Messages does, so views know when to lay their lines out again.
    std::uint64_t MessageRevision = 0;
};

struct BattleParticipant
{
    std::string Name;
    bool IsSpectator = false;
    int Team = 0;     // 0 to 15
    int AllyTeam = 0; // 0 to 15
    int Side = 0;     // index into the game's side names
    int Rank = -1;
    double Skill = -1.0; // -1 while unreported
    int Bonus = 0;       // 0 to 127
    int SyncStatus = 0;  // the status' two sync bits
    int Color = -1;      // 0xRRGGBB (the wire's 0x00BBGGRR turned round); -1 while unreported
    bool Ready = false;
};

// Where users are in LobbyState::Users, by exact name and by identity (the first user of
// each): a busy server names thousands of users, each line one of them. Kept by the user
// operations; a list changed some other way is indexed again once its size or storage is
// not what the index saw.
struct LobbyUserIndex
{
    std::unordered_map<std::string, std::size_t> ByName;
    std::unordered_map<std::string, std::size_t> ByIdentity;
    std::size_t Size = 0;
    const UserInfo* Storage = nullptr;
    bool bBuilt = false;
};

struct LobbyState
{
    bool Connected = false;
    bool LoggedIn = false;
    std::string ServerHost;
    int ServerPort = 8200;
    std::string Username;
    std::string SelectedChannel = "main";
    std::string StatusText;
    std::vector<UserInfo> Users;
    std::vector<ChannelState> Channels;
    std::vector<BattleInfo> Battles;
    // Every received line lands here and the oldest leaves at the cap, so a deque: dropping
    // the front of a vector would move every kept line for each new one.
    std::deque<ChatMessage> ServerLog;
    std::vector<BattleParticipant> BattleParticipants;
    // Lookups build it, so const readers may too.
    mutable LobbyUserIndex UserIndex;
};

// One protocol line split into words.
struct LobbyMessage
{
    std::string Raw;
    std::string Command;
    std::vector<std::string> Args;
};

// The battle list as the Battles page shows it; replaced whole.
class BattleListModel
{
public:
    // Copies into the rows in place, reusing their storage: room lines republish the list
    // for each change, so a busy server would otherwise rebuild every row each time.
    void SetBattles(const std::vector<BattleInfo>& List);
    // Null when Index is out of range.
    const BattleInfo* GetBattleByIndex(int Index) const;

    std::vector<BattleInfo> Rows;
    int SelectedIndex = -1; // the selected row, an index into the lobby state's Battles
};

// Chat lines in arrival order.
class ChatModel
{
public:
    void AddMessage(ChatMessage Message);

    std::deque<ChatMessage> Messages;
};

} // namespace springlobby

namespace springlobby {

// Short display texts for log lines, the battle list and the sync page.
std::string EnginePlatformText(EnginePlatform Platform);
std::string SyncStatusText(BattleSyncStatus Status);

} // namespace springlobby
