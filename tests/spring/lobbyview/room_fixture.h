#pragma once
// The battle room page's state: one joined battle in the window's lobby state, its
// participants, and the room tab shown. Cases change the returned records before drawing.
#include <string>
#include <vector>

#include "lobbyview_fixture.h"
#include "spring/battle_info.h"
#include "spring/springlobby_models.h"

namespace lobbyview_test {

struct RoomPlayer
{
    std::string Name;
    int Team = 0, AllyTeam = 0;
    bool Spectator = false, Ready = false;
    int Color = -1;
};

template <typename Base>
class RoomPageFixture : public Base
{
protected:
    // Joins battle 7 hosted by "Host" with the given participants; the local user is "me"
    // (the lobby state's name) unless LocalName says otherwise.
    springlobby::BattleInfo& JoinRoom(const std::vector<RoomPlayer>& Players, const std::string& LocalName = "me")
    {
        SpringLobbyWindow& W = *this->Window;
        W.State.Username = LocalName;
        springlobby::BattleInfo Battle;
        Battle.BattleID = 7;
        Battle.Host = "Host";
        Battle.Title = "Room test";
        Battle.MaxPlayers = 8;
        Battle.EngineVersion = "105.1.1";
        Battle.GameName = "Test Game 1.0";
        Battle.MapName = "Test Map";
        Battle.IsBattleRoom = true;
        W.State.Battles.clear();
        W.State.Battles.push_back(Battle);
        W.CurrentBattleID = 7;
        W.State.BattleParticipants.clear();
        for (const RoomPlayer& P : Players) {
            springlobby::BattleParticipant Part;
            Part.Name = P.Name;
            Part.Team = P.Team;
            Part.AllyTeam = P.AllyTeam;
            Part.IsSpectator = P.Spectator;
            Part.Ready = P.Ready;
            Part.Color = P.Color;
            W.State.BattleParticipants.push_back(Part);
        }
        W.ActiveTab = 4;
        return W.State.Battles.back();
    }
    // The page rectangle the view's frame gives the room tab for the whole drawable.
    void DrawRoomPage()
    {
        this->Draw();
    }
};

} // namespace lobbyview_test
