/*
 * Applies updates to a LobbyState that the caller owns; the one thing kept between calls here is
 * the cached clock text. Users are found through a name-to-position index stored inside the state,
 * which is rebuilt lazily when the user list no longer matches it. Channels, battles and
 * participants are found by a linear search instead. Chat and log lines are appended first and
 * then trimmed from the front to a shared limit.
 */
#include "spring/lobbystate.h"

#include <algorithm>
#include <ctime>

#include "spring/battle_rejoin.h"

namespace springlobby {
namespace {

template <typename List, typename Key> auto LobbyFindBy(List& Items, Key Matches)
{
    return std::find_if(Items.begin(), Items.end(), Matches);
}

// The histories are deques: dropping the oldest line leaves the others where they are.
void LobbyKeepNewest(std::deque<ChatMessage>& Lines)
{
    while (Lines.size() > kLobbyKeptLines)
        Lines.pop_front();
}

// try_emplace leaves an existing entry alone, so of two users with the same name or identity the
// one indexed first wins. Indexing in list order therefore gives the first user in the list. A
// user whose name normalizes to nothing can be found by name only.
void LobbyIndexUser(LobbyUserIndex& Index, const std::string& Name, std::size_t Position)
{
    Index.ByName.try_emplace(Name, Position);
    if (std::string Key = NormalizeLobbyIdentity(Name); !Key.empty())
        Index.ByIdentity.try_emplace(std::move(Key), Position);
}

void LobbyRebuildUserIndex(const LobbyState& State)
{
    // The index is written through a const state, so even a plain lookup may change it.
    LobbyUserIndex& Index = State.UserIndex;
    Index.ByName.clear();
    Index.ByIdentity.clear();
    for (std::size_t i = 0; i < State.Users.size(); ++i)
        LobbyIndexUser(Index, State.Users[i].Name, i);
    // Size and data pointer are the fingerprint that tells later whether the list has grown,
    // shrunk or moved since it was indexed.
    Index.Size = State.Users.size();
    Index.Storage = State.Users.data();
    Index.bBuilt = true;
}

LobbyUserIndex& LobbyCurrentUserIndex(const LobbyState& State)
{
    const LobbyUserIndex& Index = State.UserIndex;
    // This cheap test does not notice an entry overwritten in place; LobbyUserPosition confirms
    // each hit for that reason.
    if (!Index.bBuilt || Index.Size != State.Users.size() || Index.Storage != State.Users.data())
        LobbyRebuildUserIndex(State);
    return State.UserIndex;
}

// The position Map gives for Key when Fits confirms it; a position that does not fit means
// the list was changed in place, so it is indexed again and asked once more.
template <typename Fits>
std::size_t LobbyUserPosition(const LobbyState& State, std::unordered_map<std::string, std::size_t> LobbyUserIndex::*Map,
                              const std::string& Key, Fits&& Confirm)
{
    // Say the index puts "A" at 3 but Users[3] is now "B": the first pass rebuilds, and the second
    // gives A's new position or npos. Two passes are enough, because a fresh index agrees with the
    // list.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        const auto& Positions = LobbyCurrentUserIndex(State).*Map;
        const auto Found = Positions.find(Key);
        if (Found == Positions.end())
            return std::string::npos;
        // The bounds test has to come before Confirm, which reads the element.
        if (Found->second < State.Users.size() && Confirm(State.Users[Found->second]))
            return Found->second;
        LobbyRebuildUserIndex(State);
    }
    return std::string::npos;
}

} // namespace

void UpsertUser(LobbyState& State, const UserInfo& User)
{
    const std::size_t Position = LobbyUserPosition(State, &LobbyUserIndex::ByName, User.Name,
                                                   [&](const UserInfo& U) { return U.Name == User.Name; });
    if (Position != std::string::npos) {
        // The name stays the same, and both index keys derive from it, so the index remains valid.
        State.Users[Position] = User;
        return;
    }
    // The lookup above has just brought the index up to date, so adding this one entry keeps it
    // complete. Size and Storage must be renewed too, as push_back changes the size and may move
    // the buffer; otherwise each new user would cost a full rebuild at the next lookup.
    State.Users.push_back(User);
    LobbyUserIndex& Index = State.UserIndex;
    LobbyIndexUser(Index, User.Name, State.Users.size() - 1);
    Index.Size = State.Users.size();
    Index.Storage = State.Users.data();
}

void RemoveUser(LobbyState& State, const std::string& Name)
{
    // The rebuild waits for the next lookup, so removing many users in a row costs one rebuild.
    if (std::erase_if(State.Users, [&](const UserInfo& U) { return U.Name == Name; }) > 0)
        State.UserIndex.bBuilt = false; // later users moved up
}

// The pointer leads into State.Users and must not be kept across a call that adds or removes
// users.
const UserInfo* FindUserByName(const LobbyState& State, const std::string& Name)
{
    const std::size_t Position =
        LobbyUserPosition(State, &LobbyUserIndex::ByName, Name, [&](const UserInfo& U) { return U.Name == Name; });
    return Position == std::string::npos ? nullptr : &State.Users[Position];
}

const UserInfo* FindUserByIdentity(const LobbyState& State, const std::string& Key)
{
    if (Key.empty())
        return nullptr;
    const std::size_t Position = LobbyUserPosition(State, &LobbyUserIndex::ByIdentity, Key, [&](const UserInfo& U) {
        return NormalizeLobbyIdentity(U.Name) == Key;
    });
    return Position == std::string::npos ? nullptr : &State.Users[Position];
}

ChannelState& EnsureChannel(LobbyState& State, const std::string& Name)
{
    const auto Found = LobbyFindBy(State.Channels, [&](const ChannelState& C) { return C.Name == Name; });
    if (Found != State.Channels.end())
        return *Found;
    ChannelState Channel;
    Channel.Name = Name;
    State.Channels.push_back(std::move(Channel));
    return State.Channels.back();
}

void AddChannelUser(LobbyState& State, const std::string& Channel, const std::string& User)
{
    ChannelState& Target = EnsureChannel(State, Channel);
    // A user already listed is not added twice, so a repeated join is harmless.
    if (std::find(Target.Users.begin(), Target.Users.end(), User) == Target.Users.end())
        Target.Users.push_back(User);
}

// Unlike adding, removing from an unknown channel does not create it.
void RemoveChannelUser(LobbyState& State, const std::string& Channel, const std::string& User)
{
    const auto Found = LobbyFindBy(State.Channels, [&](const ChannelState& C) { return C.Name == Channel; });
    if (Found != State.Channels.end())
        std::erase(Found->Users, User);
}

void AddChannelMessage(LobbyState& State, const ChatMessage& Message)
{
    ChannelState& Target = EnsureChannel(State, Message.Channel);
    Target.Messages.push_back(Message);
    LobbyKeepNewest(Target.Messages);
    // Once a channel is full, a new line leaves the count at 5,000, so the size cannot show that
    // something changed; the revision does.
    ++Target.MessageRevision;
}

void UpsertBattle(LobbyState& State, const BattleInfo& Battle)
{
    const auto Found = LobbyFindBy(State.Battles, [&](const BattleInfo& B) { return B.BattleID == Battle.BattleID; });
    // The whole record is replaced, so a caller that wants to change one field has to pass the
    // others along unchanged.
    if (Found != State.Battles.end())
        *Found = Battle;
    else
        State.Battles.push_back(Battle);
}

void UpsertBattleParticipant(LobbyState& State, const BattleParticipant& Participant)
{
    const auto Found = LobbyFindBy(State.BattleParticipants,
                                   [&](const BattleParticipant& P) { return P.Name == Participant.Name; });
    if (Found != State.BattleParticipants.end())
        *Found = Participant;
    else
        State.BattleParticipants.push_back(Participant);
}

void RemoveBattleParticipant(LobbyState& State, const std::string& Name)
{
    std::erase_if(State.BattleParticipants, [&](const BattleParticipant& P) { return P.Name == Name; });
}

void AddLog(LobbyState& State, const std::string& Line, bool bServer)
{
    ChatMessage Message;
    Message.Channel = "log";
    Message.Sender = bServer ? "server" : "system";
    Message.Text = Line;
    Message.IsServer = bServer;
    Message.Timestamp = LobbyTimestampNow();
    State.ServerLog.push_back(std::move(Message));
    LobbyKeepNewest(State.ServerLog);
}

std::string LobbyTimestampNow()
{
    // Every logged line is stamped; the local time is worked out once per second.
    thread_local std::time_t Last = -1;
    // "HH:MM:SS" needs nine bytes with its terminator. The buffer is per thread like Last, so the
    // pair cannot be torn between threads.
    thread_local char Text[16] = {};
    const std::time_t Now = std::time(nullptr);
    if (Now != Last) {
        std::tm Local{};
        localtime_r(&Now, &Local);
        std::strftime(Text, sizeof Text, "%H:%M:%S", &Local);
        Last = Now;
    }
    return Text;
}

void BattleListModel::SetBattles(const std::vector<BattleInfo>& List)
{
    Rows = List;
}

// The pointer lasts until the next SetBattles, which overwrites the rows.
const BattleInfo* BattleListModel::GetBattleByIndex(int Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= Rows.size())
        return nullptr;
    return &Rows[static_cast<std::size_t>(Index)];
}

void ChatModel::AddMessage(ChatMessage Message)
{
    Messages.push_back(std::move(Message));
    LobbyKeepNewest(Messages);
}

} // namespace springlobby
