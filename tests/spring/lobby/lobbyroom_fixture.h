#pragma once
// The lobby window fixture with a battle room at hand: listed battles and participants made
// in one call, a window marked logged in on a real connection to a scripted server that only
// records (so sent lines can be read back in order), and the content and engine that make a
// battle's sync status Ready with the fake engine.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "lobbywindow_fixture.h"
#include "spring/lobbyprotocol.h"

namespace lobbywin_test {

class LobbyRoomTest : public LobbyWindowTest
{
protected:
    static springlobby::BattleInfo RoomBattle(int Id, const std::string& Host, const std::string& Game = "TechA")
    {
        springlobby::BattleInfo B;
        B.BattleID = Id;
        B.Host = Host;
        B.Title = "room " + std::to_string(Id);
        B.GameName = Game;
        return B;
    }
    static springlobby::BattleParticipant RoomPlayer(const std::string& Name, int Team, int Ally, bool Spectator = false)
    {
        springlobby::BattleParticipant P;
        P.Name = Name;
        P.Team = Team;
        P.AllyTeam = Ally;
        P.IsSpectator = Spectator;
        return P;
    }
    // Engine 105.1.1 (the fake engine), map "Dune Sea v2" and game "TechA 1.0" on disk.
    static springlobby::LocalContentDatabase RoomContent()
    {
        springlobby::LocalContentDatabase Db;
        Db.Engines = {{"105.1.1", tarvik_test::BuildPath("fake_engine"), springlobby::EnginePlatform::Linux}};
        Db.Maps = {{"Dune Sea v2", "dune_sea_v2.sd7", "", "/maps/dune_sea_v2.sd7"}};
        Db.Games = {{"TechA 1.0", "techa-1.0.sdz", "1.0", "", "/games/techa-1.0.sdz", {}}};
        return Db;
    }
    // Battle Id of Host for that content, evaluated against the window's content.
    springlobby::BattleInfo RoomReadyBattle(SpringLobbyWindow& W, int Id, const std::string& Host)
    {
        springlobby::BattleInfo B = RoomBattle(Id, Host, "TechA 1.0");
        B.EngineName = "Spring";
        B.EngineVersion = "105.1.1";
        B.MapName = "Dune Sea v2";
        B.Ip = "127.0.0.1";
        B.Port = 8452;
        B.ScriptPassword = "0badf00d";
        return W.SyncManager.EvaluateBattle(B, W.ContentDb);
    }
    // A window named alice, logged in on a connection to a server that records every line.
    SpringLobbyWindow& MakeOnline()
    {
        StartServer("");
        SpringLobbyWindow& W = Make();
        W.Settings.Username = "alice";
        W.State.Username = "alice";
        W.Client.Connect("127.0.0.1", Server.Port());
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!W.Client.Connected.load() && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(W.Client.Connected.load());
        W.State.Connected = true;
        W.State.LoggedIn = true;
        return W;
    }
    // The lines sent since the last call: a marker is sent and waited for, so every line the
    // window queued before it has arrived.
    std::vector<std::string> Sent()
    {
        Window->Client.SendCommand("MARK");
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> Lines;
        while (std::chrono::steady_clock::now() < Deadline) {
            Lines = Server.ClientLines();
            if (Lines.size() > SentSeen && Lines.back() == "MARK")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::vector<std::string> Fresh(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(SentSeen, Lines.size())),
                                       Lines.end());
        SentSeen = Lines.size();
        if (!Fresh.empty() && Fresh.back() == "MARK")
            Fresh.pop_back();
        return Fresh;
    }
    // The status line the window sends for these values (unsynced unless said).
    static std::string StatusLine(bool Ready, bool Spectator, int Team, int Ally, int Side, int Color, int Sync = 2)
    {
        return springlobby::LobbyProtocol::SerializeMyBattleStatus(Ready, Spectator, Team, Ally, Side, Color, Sync);
    }
    static springlobby::ChatMessage RoomLine(const std::string& Sender, const std::string& Text)
    {
        springlobby::ChatMessage M;
        M.Channel = "battle";
        M.Sender = Sender;
        M.Text = Text;
        return M;
    }

    std::size_t SentSeen = 0;
};

} // namespace lobbywin_test
