// Lobby server lines are outside data: whatever their bytes (NUL, invalid UTF-8, any
// length), splitting them, reading battle announcements from them and converting the status
// and colour values they carry never fails, and the results keep their own rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "spring/lobbyprotocol.h"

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
    return 0;
}
