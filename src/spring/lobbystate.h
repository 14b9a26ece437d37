#pragma once
// The lobby state's operations: users, channels and their chat, battles, the battle room's
// participants and the log. Upserts replace the entry of the same name (battles: the same
// BattleID) or append one. The log, each channel and the chat model keep their newest 5,000
// lines, so a chatty server cannot grow them without end. Main thread only.

#include <cstddef>
#include <string>

#include "spring/springlobby_models.h"

namespace springlobby {

inline constexpr std::size_t kLobbyKeptLines = 5000;

void UpsertUser(LobbyState& State, const UserInfo& User);
void RemoveUser(LobbyState& State, const std::string& Name);
// The first user of exactly this name; null when there is none.
const UserInfo* FindUserByName(const LobbyState& State, const std::string& Name);
// The first user whose NormalizeLobbyIdentity is Key; null for an empty key or none.
const UserInfo* FindUserByIdentity(const LobbyState& State, const std::string& Key);
// The channel of that name, made when missing. The reference lasts until the next channel is
// made.
ChannelState& EnsureChannel(LobbyState& State, const std::string& Name);
void AddChannelUser(LobbyState& State, const std::string& Channel, const std::string& User);
void RemoveChannelUser(LobbyState& State, const std::string& Channel, const std::string& User);
// Into the channel named by Message.Channel; its MessageRevision changes, also when the
// oldest line makes room.
void AddChannelMessage(LobbyState& State, const ChatMessage& Message);
void UpsertBattle(LobbyState& State, const BattleInfo& Battle);
void UpsertBattleParticipant(LobbyState& State, const BattleParticipant& Participant);
void RemoveBattleParticipant(LobbyState& State, const std::string& Name);
// One ServerLog line stamped with the local time; bServer for lines from the server.
void AddLog(LobbyState& State, const std::string& Line, bool bServer);

// The local wall-clock time as "%H:%M:%S".
std::string LobbyTimestampNow();

} // namespace springlobby
