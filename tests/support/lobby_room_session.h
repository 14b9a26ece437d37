#pragma once
// A full battle room for whole-program tests and benchmarks: the scripted lobby server on
// 127.0.0.1 plays a room of Players players with long non-ASCII names, a few chat lines and
// start boxes, then stays quiet; the settings written into a sandbox's HOME make the "Vantrel"
// window log in and rejoin that room by itself. Header only: the desktop tests and the idle
// benchmark share it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_lobby_server.h"

namespace tarvik_test {

class LobbyRoomSession
{
public:
    // "Ünïcødé_Commander_Alpha_01": names alike but for their ends, as the room lists them.
    static std::string PlayerName(int Index)
    {
        static const char* const kWords[] = {"Alpha", "Bravo", "Charlie", "Delta"};
        return std::string("\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9_Commander_") + kWords[Index % 4] + "_"
               + (Index < 9 ? "0" : "") + std::to_string(Index + 1);
    }

    static std::string Transcript(int Players)
    {
        std::string T = "S: TASSERVER 0.38 * 8201 0\nC: LOGIN tester *\nS: ACCEPTED tester\nC: MYSTATUS 0\n"
                        "C: JOIN main\nC: CHANNELS\nS: ADDUSER Host NL 0 SPADS\n";
        for (int i = 0; i < Players; ++i)
            T += "S: ADDUSER " + PlayerName(i) + " DE 0 Vantrel\n";
        for (int i = 0; i <= Players; ++i)
            T += "C: GETUSERINFO *\n";
        T += "S: BATTLEOPENED 12 0 0 Host 10.0.0.5 8452 16 0 0 -1207\tSpring\t105.1.1\tGlass Flats\t"
             "Evening skirmish\tOutpost Wars\n";
        for (int i = 0; i < Players; ++i)
            T += "S: JOINEDBATTLE 12 " + PlayerName(i) + "\n";
        T += "C: JOINBATTLE 12 * *\nS: JOINBATTLE 12 -1207 __battle__12\nS: JOINEDBATTLE 12 tester\n"
             "S: CLIENTBATTLESTATUS Host 4194304 16777215\n";
        for (int i = 0; i < Players; ++i) {
            // Synced players, team i, ally i % 2, every other one ready; colours from a palette.
            const int Status = 0x400000 | 0x400 | (i % 2 == 0 ? 2 : 0) | ((i & 15) << 2) | ((i % 2) << 6);
            static const int kColours[] = {1334015, 15255584, 16728256, 3488229};
            T += "S: CLIENTBATTLESTATUS " + PlayerName(i) + " " + std::to_string(Status) + " "
                 + std::to_string(kColours[i % 4]) + "\n";
        }
        T += "S: ADDSTARTRECT 0 0 0 60 200\nS: ADDSTARTRECT 1 140 0 200 200\n";
        for (int i = 0; i < 6; ++i)
            T += "S: SAIDBATTLE " + PlayerName(i) + " gl hf, line " + std::to_string(i + 1) + " of the room's chat\n";
        return T;
    }

    // Listens and plays the room; false with the reason when it cannot listen.
    bool Start(int Players, std::string* Error = nullptr)
    {
        std::vector<FakeLobbyServer::Step> Script;
        return FakeLobbyServer::ParseTranscript(Transcript(Players), Script, Error) && Server.Start(Script, Error);
    }

    // The account, the server, no content and no map mirror, and the room's host as the last
    // one joined, into Home's lobby settings.
    void WriteSettings(const std::filesystem::path& Home) const
    {
        const std::filesystem::path Path = Home / ".config" / "tarvik" / "vantrel.json";
        std::filesystem::create_directories(Path.parent_path());
        nlohmann::json Root;
        Root["server_host"] = "127.0.0.1";
        Root["server_port"] = Server.Port();
        Root["username"] = "tester";
        Root["password"] = "room-pass";
        Root["content_paths"] = nlohmann::json::array();
        Root["map_mirror_url"] = "";
        Root["last_battle_host"] = "Host";
        std::ofstream(Path) << Root.dump();
    }

    FakeLobbyServer Server;
};

} // namespace tarvik_test
