// Lobby server lines are outside data: whatever their bytes (NUL, invalid UTF-8, any
// length), splitting them, reading battle announcements from them and converting the status
// and colour values they carry never fails, and the results keep their own rules. The input's
// lines, in order, then go to a lobby window's ApplyProtocolLine (no core object, a stepped
// clock, settings under a private HOME): every handled word runs, and the room keeps its
// ranges.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl_compat_keys.h"
#include "spring/lobbyprotocol.h"
#include "spring/springlobbywindow.h"
#include "work_folder.h"

namespace {

std::uint64_t gLobbyFuzzTicks = 100000;

std::uint64_t LobbyFuzzTicks()
{
    return gLobbyFuzzTicks += 250;
}

void LobbyFuzzWindow(const std::string& Input)
{
    static const bool bReady = [] {
        ::setenv("HOME", FuzzWorkFolder("lobby-protocol-fuzz").c_str(), 1);
        sdl_compat::SetTickSource(&LobbyFuzzTicks);
        return true;
    }();
    (void)bReady;
    SpringLobbyWindow Window(1);
    Window.State.Username = "alice";
    Window.Settings.Username = "alice";
    std::size_t Start = 0;
    while (Start <= Input.size()) {
        std::size_t End = Input.find('\n', Start);
        if (End == std::string::npos)
            End = Input.size();
        Window.ApplyProtocolLine(Input.substr(Start, End - Start));
        Start = End + 1;
    }
    for (const SpringLobbyWindow::StartBox& Box : Window.StartBoxes)
        for (const int Edge : {Box.Left, Box.Top, Box.Right, Box.Bottom})
            if (Edge < 0 || Edge > 200)
                std::abort();
    for (const int Slot : {Window.LocalTeam, Window.LocalAllyTeam})
        if (Slot < 0 || Slot > 15)
            std::abort();
    if (Window.Battles.Rows.size() != Window.State.Battles.size())
        std::abort();
    if (const springlobby::BattleInfo* Current = Window.GetCurrentBattle(); Current && Window.CurrentBattleID >= 0
        && Current->BattleID != Window.CurrentBattleID && Window.Battles.SelectedIndex < 0)
        std::abort();
    if (Window.GetBattleSideNames().empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using springlobby::LobbyProtocol;
    const std::string Line(reinterpret_cast<const char*>(Data), Size);
    const springlobby::LobbyMessage Message = LobbyProtocol::ParseLine(Line);
    if (Message.Raw != Line || Message.Command.find_first_of(" \t") != std::string::npos)
        std::abort();
    const bool bTags = Message.Command == "SETSCRIPTTAGS";
    for (const std::string& Arg : Message.Args)
        if (Arg.empty() || Arg.find('\t') != std::string::npos || (!bTags && Arg.find(' ') != std::string::npos))
            std::abort();
    const springlobby::BattleInfo Battle = LobbyProtocol::ParseBattle(Message);
    if (Battle.BattleID < -1)
        std::abort();
    for (const std::string* Sentence : {&Battle.EngineName, &Battle.EngineVersion, &Battle.MapName, &Battle.Title})
        if (Sentence->find('\t') != std::string::npos)
            std::abort();
    // Status words and colours from the line's leading bytes.
    std::uint32_t Word = 0;
    std::memcpy(&Word, Data, Size < sizeof Word ? Size : sizeof Word);
    const int Value = static_cast<int>(Word);
    if (LobbyProtocol::WireColorToLobby(LobbyProtocol::LobbyColorToWire(Value)) != (Value & 0xFFFFFF))
        std::abort();
    const std::uint32_t Status =
        LobbyProtocol::BattleStatusWord(Word & 1, Word & 2, Value, Value >> 8, Value >> 16, Value >> 24);
    if (Status & ~((15u << 2) | (15u << 6) | (1u << 1) | (1u << 10) | (3u << 22) | (15u << 24)))
        std::abort();
    LobbyFuzzWindow(Line);
    return 0;
}
