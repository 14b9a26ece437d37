#include "spring/lobbystate.h"

#include <algorithm>
#include <ctime>

namespace springlobby {
namespace {

template <typename List, typename Key> auto LobbyFindBy(List& Items, Key Matches)
{
    return std::find_if(Items.begin(), Items.end(), Matches);
}

template <typename Container> void LobbyKeepNewest(Container& Lines)
{
    if (Lines.size() > kLobbyKeptLines)
        Lines.erase(Lines.begin(), Lines.begin() + static_cast<std::ptrdiff_t>(Lines.size() - kLobbyKeptLines));
}

} // namespace

void UpsertUser(LobbyState& State, const UserInfo& User)
{
    const auto Found = LobbyFindBy(State.Users, [&](const UserInfo& U) { return U.Name == User.Name; });
    if (Found != State.Users.end())
        *Found = User;
    else
        State.Users.push_back(User);
}

void RemoveUser(LobbyState& State, const std::string& Name)
{
    std::erase_if(State.Users, [&](const UserInfo& U) { return U.Name == Name; });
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
    if (std::find(Target.Users.begin(), Target.Users.end(), User) == Target.Users.end())
        Target.Users.push_back(User);
}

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
    ++Target.MessageRevision;
}

void UpsertBattle(LobbyState& State, const BattleInfo& Battle)
{
    const auto Found = LobbyFindBy(State.Battles, [&](const BattleInfo& B) { return B.BattleID == Battle.BattleID; });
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
