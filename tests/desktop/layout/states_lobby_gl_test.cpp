// Vantrel's pages with the content the scripted lobby server's transcripts carry, applied
// as received lines through the window's own protocol handling on a connection to a server
// that only records (the pages draw the same state a live script would leave): 400 log lines,
// 300 chat lines under long names, 60 battles, a room of 16 with its chat, start boxes and a
// vote, rooms of 16 long non-ASCII names (alike but for their ends, and alike but for their
// middle with a vote running), the sync page with engines and a failed sync, five map
// downloads from a loopback mirror with their log, the downloads page before any index with
// its hint, the settings, a refused connection while the Battles page is shown, and a refused
// Launch on the Battles page and a refused start on the room page. Each state also maximized.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_lobby_server.h"
#include "lobby_room_session.h"
#include "lobbypages_mirror.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

SpringLobbyWindow *Lobby(GLWindow &Window)
{
    auto *W = dynamic_cast<SpringLobbyWindow *>(&Window);
    EXPECT_NE(W, nullptr);
    return W;
}

void Receive(SpringLobbyWindow &W, const std::vector<std::string> &Lines)
{
    for (const std::string &Line : Lines)
        W.ApplyProtocolLine(Line);
}

std::string LongName(int Index)
{
    static const char *const Names[] = {"Commander_of_the_northern_front", "mirela", "x",
                                        "ferro_the_relentless_builder",    "oskar",  "SilentArtilleryOfficer2026"};
    return std::string(Names[Index % 6]) + std::to_string(Index);
}

// Logged in as "tester" on a connection to a scripted server that only records,
// with the users and 60 battles of the battles transcript's form: 60 users named by Name, the
// battles hosted by them but for the first, HostBot's, on maps and engines named by Map and
// Engine.
std::string TranscriptMap(int Index)
{
    static const char *const Maps[] = {"Dune Sea v2", "Glacier", "Comet Catcher Redux v3.1", "Tabula-v6.1",
                                       "Red Comet Remake 1.8"};
    return Maps[Index % 5];
}
std::string TranscriptEngine(int) { return "105.1.1"; }
void LogIn(SpringLobbyWindow &W, std::string (*Name)(int) = LongName, std::string (*Map)(int) = TranscriptMap,
           std::string (*Engine)(int) = TranscriptEngine)
{
    // One server per window, stopped when the state ends, after the window's client is gone.
    tarvik_test::FakeLobbyServer& Server =
        layout_test::HoldUntilTestEnds(std::make_unique<tarvik_test::FakeLobbyServer>());
    std::string Error;
    ASSERT_TRUE(Server.Start({}, &Error)) << Error;
    W.Settings.Username = "tester";
    W.State.Username = "tester";
    W.Client.Connect("127.0.0.1", Server.Port());
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!W.Client.Connected.load() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(W.Client.Connected.load());
    W.State.Connected = W.State.LoggedIn = true;
    // HostBot first, or after the others where their names are the point.
    std::vector<std::string> Lines;
    if (Name == LongName)
        Lines.push_back("ADDUSER Host NL 0 SPADS");
    for (int i = 0; i < 60; ++i)
        Lines.push_back("ADDUSER " + Name(i) + " DE 0 Vantrel");
    if (Name != LongName)
        Lines.push_back("ADDUSER Host NL 0 SPADS");
    static const char *const Titles[] = {"Friendly 2v2 all welcome", "Evening skirmish",
                                         "Team FFA - newcomers welcome, no rush before ten minutes please", "1v1",
                                         "Coop vs AI (hard) with a rather long description of the rules"};
    for (int i = 0; i < 60; ++i) {
        const std::string Id = std::to_string(12 + i);
        const std::string Host = i == 0 ? "Host" : Name(i);
        Lines.push_back("BATTLEOPENED " + Id + " 0 0 " + Host + " 10.0.0." + std::to_string(5 + i % 200) + " 8452 16 "
                        + std::to_string(i % 3 == 0) + " 0 -1207\tSpring\t" + Engine(i) + "\t" + Map(i) + "\t"
                        + Titles[i % 5] + "\tTechA 1.0");
    }
    for (int i = 16; i < 40; ++i)
        Lines.push_back("JOINEDBATTLE " + std::to_string(13 + i % 20) + " " + Name(i + 20));
    Receive(W, Lines);
}

// A port nothing listens on: bound, never listened to, then released.
int ClosedPort()
{
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(S, reinterpret_cast<sockaddr *>(&Address), sizeof Address);
    socklen_t Size = sizeof Address;
    ::getsockname(S, reinterpret_cast<sockaddr *>(&Address), &Size);
    ::close(S);
    return ntohs(Address.sin_port);
}

// "Ünïcødé_Alpha0_of_the_northern_front_Indeed": long non-ASCII names alike but for their
// middle.
std::string AlikeName(int Index)
{
    static const char *const Words[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    return "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9_" + std::string(Words[Index % 4]) + std::to_string(Index)
           + "_of_the_northern_front_Indeed";
}

// The room of the tester and 15 players named by Name, with its chat and a vote running.
void FillRoom(SpringLobbyWindow &W, std::string (*Name)(int) = LongName)
{
    LogIn(W);
    std::vector<std::string> Lines = {"JOINBATTLE 12 -1207 __battle__12", "JOINEDBATTLE 12 tester",
                                      "CLIENTBATTLESTATUS Host 4194304 16777215"};
    for (int i = 0; i < 15; ++i) {
        const std::string Player = Name(i);
        Lines.push_back("JOINEDBATTLE 12 " + Player);
        // Team i, ally i % 4, ready on even players, spectators from the
        // thirteenth.
        const int Status = (i % 2 ? 0 : 2) | (i << 2) | ((i % 4) << 6) | (i >= 12 ? 0 : 1024) | (1 << 22);
        Lines.push_back("CLIENTBATTLESTATUS " + Player + " " + std::to_string(Status) + " "
                        + std::to_string(0x1334015 + i * 0x10203));
    }
    Lines.push_back("ADDSTARTRECT 0 0 0 60 200");
    Lines.push_back("ADDSTARTRECT 1 140 0 200 200");
    for (int i = 0; i < 40; ++i)
        Lines.push_back("SAIDBATTLE " + Name(i % 15) + " line " + std::to_string(i)
                        + " of the room's chat, long enough to wrap at least once in "
                          "the narrow chat column");
    Lines.push_back("SAIDBATTLE Host Welcome tester! House rules: https://example.org/rules");
    Lines.push_back("SAIDBATTLE Host Vote in progress: change map to Glacier, "
                    "say !vote y or !vote n");
    Receive(W, Lines);
    W.SetActiveTab(4);
}

void FillSync(SpringLobbyWindow &W)
{
    springlobby::LocalContentDatabase Db;
    Db.ScannedPaths = {"/home/tester/.spring", "/usr/share/games/spring"};
    Db.Engines = {
        {"105.1.1", tarvik_test::BuildPath("fake_engine"), springlobby::EnginePlatform::Linux},
        {"2025.04.01-recoil-with-a-long-version-name", "/opt/recoil/2025.04.01/spring",
         springlobby::EnginePlatform::Linux},
        {"104.0.1", "/home/tester/.spring/engine/windows64/104.0.1/spring.exe", springlobby::EnginePlatform::Windows}};
    Db.Maps = {{"Dune Sea v2", "dune_sea_v2.sd7", "", "/maps/dune_sea_v2.sd7"}};
    Db.Games = {{"TechA 1.0", "techa-1.0.sdz", "1.0", "", "/games/techa-1.0.sdz", {}}};
    W.LocalScanBody = [Db](const springlobby::Settings &) { return Db; };
    W.ContentDb = Db;
    W.LastSyncMessage = "Downloading map Comet Catcher Redux v3.1 from the rapid "
                        "mirror: 47% of 38.2 MB";
    W.SetActiveTab(5);
}

void OpenTab(WindowProbe &, GLWindow &Window, int Tab)
{
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        W->SetActiveTab(Tab);
    }
}

// Each state as the window opens it and maximized.
bool AddLobbyState(const std::string &State, const layout_test::Filler &Enter, int SettleMs = 600)
{
    return layout_test::AddStateAndMaximized("Vantrel", State, Enter, SettleMs);
}

const bool kLoginAdded = AddLobbyState("login", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->Settings.ServerHost = "lobby.example-community-server.org";
        W->Settings.ServerPort = 18200;
        W->Settings.Username = "Commander_of_the_northern_front";
        W->SetActiveTab(0);
    }
});
const bool kLogAdded = AddLobbyState("log", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        for (int i = 0; i < 400; ++i)
            W->AddLog("SAIDBATTLE " + LongName(i) + " line " + std::to_string(i)
                          + " of a long log whose lines are wider than any window: "
                            "/very/long/path/segment",
                      i % 2 == 0);
        W->SetActiveTab(1);
    }
});
const bool kChatAdded = AddLobbyState("chat", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        std::vector<std::string> Lines = {"JOIN main"};
        for (int i = 0; i < 24; ++i)
            Lines.push_back("JOINED main " + LongName(i));
        for (int i = 0; i < 300; ++i)
            Lines.push_back("SAID main " + LongName(i % 24) + " message " + std::to_string(i)
                            + (i % 3 ? " short"
                                     : " which is long enough to wrap over more than one line of "
                                       "the chat page, with a link "
                                       "https://example.org/a/rather/long/path"));
        Receive(*W, Lines);
        W->SelectChannel("main");
    }
});
const bool kBattlesAdded =
    AddLobbyState("battles", [](WindowProbe &Probe, GLWindow &Window) { OpenTab(Probe, Window, 3); });
const bool kBattlesRefusedAdded = AddLobbyState("battles-refused", [](WindowProbe &Probe, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->Settings.ServerHost = "127.0.0.1";
        W->Settings.ServerPort = ClosedPort();
        W->SetActiveTab(3);
        W->ConnectToServer();
        Probe.Settle(800);
    }
});
// A Launch refused on the Battles page (a battle with none of its content here) and a start
// the host refuses on the room page, each said on its page's notice line.
const bool kBattlesLaunchRefusedAdded = AddLobbyState("battles-launch-refused", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        W->SetActiveTab(3);
        W->SelectBattle(2);
        const SpringLobbyWindow::PageActionScope Scope(*W, SpringLobbyWindow::PageAction::Launch);
        W->LaunchSelectedBattle();
    }
});
const bool kRoomStartRefusedAdded = AddLobbyState("room-start-refused", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        FillRoom(*W);
        {
            const SpringLobbyWindow::PageActionScope Scope(*W, SpringLobbyWindow::PageAction::Launch);
            W->StartOrLaunchBattle();
        }
        Receive(*W, {"SAIDBATTLE Host Not enough players to start this game: at least 4 players must be ready, "
                     "only 2 of the 15 in the room are ready right now"});
    }
});
const bool kRoomAdded = AddLobbyState("room", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window))
        FillRoom(*W);
});
// 16 players whose long non-ASCII names differ only at their ends, as the scripted server's
// room of 16 sends them.
const bool kRoomUnicodeAdded = AddLobbyState("room-unicode", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        std::istringstream In(tarvik_test::LobbyRoomSession::Transcript(16));
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            if (Line.rfind("S: ", 0) == 0 && Line.rfind("S: TASSERVER", 0) != 0 && Line.rfind("S: ACCEPTED", 0) != 0)
                Lines.push_back(Line.substr(3));
        Receive(*W, Lines);
        W->SetActiveTab(4);
    }
});
// 16 long non-ASCII names alike but for their middle, in the table and the chat, while the
// host runs a vote: the vote buttons stand over the battle buttons.
const bool kRoomAlikeVoteAdded = AddLobbyState("room-alike-vote", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        FillRoom(*W, AlikeName);
        EXPECT_TRUE(W->IsVoteInProgress());
    }
});
const bool kSyncAdded = AddLobbyState("sync", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        FillSync(*W);
    }
});
const bool kSyncFailedAdded = AddLobbyState("sync-failed", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W);
        FillSync(*W);
        W->ShowSyncErrorModal("Map download failed: Comet Catcher Redux v3.1 (HTTP 404 from the "
                              "mirror)\n"
                              "Game download failed: TechA 1.0 has no rapid tag techa:stable\n"
                              "Engine 105.1.1 is not offered for this platform");
    }
});
const bool kDownloadsAdded = AddLobbyState("downloads", [](WindowProbe &Probe, GLWindow &Window) {
    SpringLobbyWindow *W = Lobby(Window);
    if (!W)
        return;
    // Kept for the frames drawn after this returns, with its PATH of only the stand-in curl,
    // which must not outlive the state: later states run ffmpeg and rsync.
    lobbyview_test::LobbyPagesMirror& Mirror =
        layout_test::HoldUntilTestEnds(std::make_unique<lobbyview_test::LobbyPagesMirror>());
    std::vector<std::string> Files;
    for (int i = 0; i < 60; ++i)
        Files.push_back("map_number_" + std::to_string(i) + (i % 4 ? "" : "_with_a_longer_archive_name") + "_v"
                        + std::to_string(i % 7) + ".sd7");
    const auto Until = [&](const std::function<bool()> &Done) {
        for (int i = 0; i < 100 && !Done(); ++i)
            Probe.Settle(50);
        return Done();
    };
    ASSERT_TRUE(Mirror.Serve(*W, Files, Until));
    for (int i = 0; i < 5; ++i) {
        std::string Message;
        W->Downloader.QueueMapDownload(W->Settings, Files[std::size_t(i * 3)], Message);
        Until([&] { return W->Downloader.GetState() != springlobby::DownloadManager::State::Queued; });
    }
    W->SetActiveTab(6);
});
// No mirror index yet: the list says how to get one, from a mirror with a long address.
const bool kDownloadsHintAdded = AddLobbyState("downloads-hint", [](WindowProbe &Probe, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->Settings.MapMirrorUrl = "http://springfiles.springrts.com/files/springrts/maps/with/a/rather/long/path";
        OpenTab(Probe, Window, 6);
    }
});
const bool kSettingsAdded =
    AddLobbyState("settings", [](WindowProbe &Probe, GLWindow &Window) { OpenTab(Probe, Window, 7); });

// [SECTION] Rows alike but for their middle, the pages' notes and fields with a refused connection

// "player_Alpha0_of_the_northern_front_xx": hosts alike but for their middle, as a real server's
// list of players of one clan reads.
std::string AlikeHost(int Index)
{
    static const char *const Words[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    return "player_" + std::string(Words[Index % 4]) + std::to_string(Index) + "_of_the_northern_front_xx";
}
std::string AlikeMap(int Index)
{
    return "The_Cold_Place_" + std::to_string(Index % 7) + "_of_the_Acidic";
}
std::string AlikeEngine(int Index)
{
    return "105.1.1-" + std::to_string(2300 + Index % 9) + "-g3e5f77ca";
}

// Connected nowhere: the failed connection's line stands at the page's foot.
void Refuse(WindowProbe &Probe, SpringLobbyWindow &W)
{
    W.Settings.ServerHost = "127.0.0.1";
    W.Settings.ServerPort = ClosedPort();
    W.ConnectToServer();
    Probe.Settle(800);
}

// Ten users in sight whose long non-ASCII names differ only in their middle, each saying
// something in the channel.
const bool kChatAlikeAdded = AddLobbyState("chat-alike", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W, AlikeName);
        std::vector<std::string> Lines = {"JOIN main"};
        for (int i = 0; i < 12; ++i)
            Lines.push_back("JOINED main " + AlikeName(i));
        for (int i = 0; i < 60; ++i)
            Lines.push_back("SAID main " + AlikeName(i % 12) + " message " + std::to_string(i) + " from one of them");
        Receive(*W, Lines);
        W->SelectChannel("main");
    }
});
// 60 battles hosted by players alike but for their middle, on maps and engines alike but for
// theirs.
const bool kBattlesAlikeAdded = AddLobbyState("battles-alike", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W, AlikeHost, AlikeMap, AlikeEngine);
        W->SetActiveTab(3);
    }
});
// Hosts whose names differ only in two digits inside their first word, with no separator
// before them: "player01name_xx" ... "player60name_xx".
std::string InWordHost(int Index)
{
    return "player" + std::string(Index < 9 ? "0" : "") + std::to_string(Index + 1) + "name_xx";
}
const bool kBattlesInWordAdded = AddLobbyState("battles-alike-inside-a-word", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W, InWordHost);
        W->SetActiveTab(3);
    }
});
// Chat users alike but for a number, one of them in a game and one away: their marks are
// not what tells them apart.
std::string NumberedName(int Index)
{
    return "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9" + std::string(Index < 10 ? "0" : "") + std::to_string(Index)
           + "_With_the_same_long_end_Indeed";
}
const bool kChatInGameAdded = AddLobbyState("chat-alike-in-game", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        LogIn(*W, NumberedName);
        std::vector<std::string> Lines = {"JOIN main"};
        for (int i = 0; i < 12; ++i)
            Lines.push_back("JOINED main " + NumberedName(i));
        Lines.push_back("CLIENTSTATUS " + NumberedName(2) + " 1");
        Lines.push_back("CLIENTSTATUS " + NumberedName(5) + " 2");
        for (int i = 0; i < 24; ++i)
            Lines.push_back("SAID main " + NumberedName(i % 12) + " message " + std::to_string(i));
        Receive(*W, Lines);
        W->SelectChannel("main");
    }
});
const bool kLoginRefusedAdded = AddLobbyState("login-refused", [](WindowProbe &Probe, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->Settings.Username = "Commander_of_the_northern_front";
        W->SetActiveTab(0);
        Refuse(Probe, *W);
    }
});
const bool kSettingsRefusedAdded = AddLobbyState("settings-refused", [](WindowProbe &Probe, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->SetActiveTab(7);
        Refuse(Probe, *W);
    }
});
// The tester in the last team and ally of 16: the team and ally fields hold "16" in the
// player's row and in the controls below the table; the same while the host has not yet
// confirmed an edit (the fields shown, not clickable).
void FillRoomLastTeam(SpringLobbyWindow &W, bool bPending)
{
    FillRoom(W);
    W.SetLocalTeamFromServer(15);
    W.SetLocalAllyTeamFromServer(15);
    W.PendingTeamAllyEdit = bPending;
}
const bool kRoomLastTeamAdded = AddLobbyState("room-team-16", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window))
        FillRoomLastTeam(*W, false);
});
const bool kRoomTeamPendingAdded = AddLobbyState("room-team-pending", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window))
        FillRoomLastTeam(*W, true);
});
// A join the server refused: the room page shows the chosen battle with nobody in its table,
// whose headings stand apart as they do over players. With the room of 16, also at the
// narrowest width the window allows, where the table's headings are read from the frame: each
// whole, inside the table and clear of the next (columns go rather than run into each other).
void JoinRefused(SpringLobbyWindow &W)
{
    LogIn(W);
    W.SetActiveTab(3);
    W.SelectBattle(2);
    W.JoinSelectedBattle();
    Receive(W, {"JOINBATTLEFAILED You are banned from this battle"});
    W.SetActiveTab(4);
    EXPECT_TRUE(W.State.BattleParticipants.empty());
    EXPECT_NE(W.GetCurrentBattle(), nullptr);
}
void FillRoomOf16(SpringLobbyWindow &W)
{
    FillRoom(W);
}
void ExpectRoomHeadingsApart(WindowProbe &Probe, SpringLobbyWindow &W)
{
    Probe.Settle(200);
    const tarvik_test::FrameText Frame = Probe.Draw();
    const SpringLobbyView &V = *W.pView;
    const auto PxX = [&](double X) { return float((X + 1.0) * 0.5 * Probe.Width()); };
    const auto PxY = [&](double Y) { return float((1.0 - Y) * 0.5 * Probe.Height()); };
    const float Left = PxX(V.RoomPlayerListX1), Right = PxX(V.RoomPlayerListX2);
    // The title band lies between the list's top and its scroll track's.
    const float Top = PxY(V.RoomPlayerListYTop), Bottom = PxY(V.RoomPlayerScrollTrackTop);
    static const std::vector<std::string> kHeadings = {"Status", "In",   "Sync", "Color", "C",  "Faction",
                                                       "Side",   "Rank", "R",    "Skill", "Sk", "Bonus",
                                                       "%",      "Nickname", "Name", "Team", "T", "Ally", "A"};
    std::vector<tarvik_test::TextRunBox> Runs;
    for (const tarvik_test::TextRunBox &Run : Frame.Runs) {
        const float Mid = (Run.Top + Run.Bottom) / 2.0f;
        if (!Run.Text.empty() && Mid > Top && Mid < Bottom && Run.Right > Left && Run.Left < Right)
            Runs.push_back(Run);
    }
    std::sort(Runs.begin(), Runs.end(), [](const auto &A, const auto &B) { return A.Left < B.Left; });
    EXPECT_GE(Runs.size(), 6u) << "the table's headings are not drawn"; // the six that never go
    for (std::size_t i = 0; i < Runs.size(); ++i) {
        const tarvik_test::TextRunBox &Run = Runs[i];
        EXPECT_NE(std::find(kHeadings.begin(), kHeadings.end(), Run.Text), kHeadings.end())
            << "\"" << Run.Text << "\" is no whole heading";
        EXPECT_GE(Run.Left, Left - 1.0f) << Run.Text;
        EXPECT_LE(Run.Right, Right + 1.0f) << "\"" << Run.Text << "\" runs out of the table";
        if (i + 1 < Runs.size())
            EXPECT_LE(Run.Right, Runs[i + 1].Left + 1.0f)
                << "\"" << Run.Text << "\" runs into \"" << Runs[i + 1].Text << "\"";
    }
}
bool AddRoomTableState(const std::string &State, void (*Fill)(SpringLobbyWindow &), bool bDefaultAndMaximized)
{
    if (bDefaultAndMaximized)
        AddLobbyState(State, [Fill](WindowProbe &, GLWindow &Window) {
            if (SpringLobbyWindow *W = Lobby(Window))
                Fill(*W);
        });
    return layout_test::AddState("Vantrel", State + "-narrowest", [Fill](WindowProbe &Probe, GLWindow &Window) {
        if (SpringLobbyWindow *W = Lobby(Window)) {
            Fill(*W);
            layout_test::Narrowest(Window);
            ExpectRoomHeadingsApart(Probe, *W);
        }
    });
}
const bool kRoomJoinRefusedAdded = AddRoomTableState("room-join-refused", JoinRefused, true);
// "room" and its maximized twin stand above.
const bool kRoomNarrowestAdded = AddRoomTableState("room", FillRoomOf16, false);
// The status line of a run that keeps its settings in memory, with the longer of its notices.
const bool kSettingsHeldAdded = AddLobbyState("settings-held", [](WindowProbe &, GLWindow &Window) {
    if (SpringLobbyWindow *W = Lobby(Window)) {
        W->SettingsNotice = "Settings kept in memory: the damaged settings file cannot be kept aside.";
        W->SetActiveTab(0);
    }
});

} // namespace
