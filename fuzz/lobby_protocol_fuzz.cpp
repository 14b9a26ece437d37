// Lobby server lines are outside data: whatever their bytes (NUL, invalid UTF-8, any
// length), splitting them, reading battle announcements from them and converting the status
// and colour values they carry never fails, and the results keep their own rules. The input's
// lines are also applied, in order, to one lobby window (no core object, no connection, a
// stepped clock, settings under a private HOME) that lives across inputs: its log, channels
// and chat model stay within their caps, the texts being typed are never touched and the
// room keeps its ranges.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl_compat_keys.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "work_folder.h"

namespace {

std::uint64_t gLobbyFuzzTicks = 1000;

std::uint64_t LobbyFuzzTicks()
{
    return gLobbyFuzzTicks;
}

SpringLobbyWindow& LobbyFuzzWindow()
{
    static SpringLobbyWindow* Window = [] {
        // Logins save the settings: into a private folder, never the real home.
        ::setenv("HOME", FuzzWorkFolder("lobby-protocol-fuzz").c_str(), 1);
        // Rings and private messages ask for a tone; no device is wanted here.
        ::setenv("SDL_AUDIODRIVER", "tarvik-fuzz-no-audio", 1);
        sdl_compat::SetTickSource(&LobbyFuzzTicks);
        static SpringLobbyWindow Lobby(1);
        Lobby.State.Username = "alice";
        Lobby.Settings.Username = "alice";
        Lobby.ChatDraft = "draft";
        return &Lobby;
    }();
    return *Window;
}

void LobbyFuzzApplyLines(const std::string& Input)
{
    SpringLobbyWindow& W = LobbyFuzzWindow();
    std::size_t Begin = 0;
    while (Begin <= Input.size()) {
        const std::size_t End = std::min(Input.find('\n', Begin), Input.size());
        W.ApplyProtocolLine(Input.substr(Begin, End - Begin));
        gLobbyFuzzTicks += 700; // rings land inside and outside their 2 s gap
        Begin = End + 1;
    }
    if (W.State.ServerLog.size() > springlobby::kLobbyKeptLines || W.Chat.Messages.size() > springlobby::kLobbyKeptLines)
        std::abort();
    for (const springlobby::ChannelState& Channel : W.State.Channels)
        if (Channel.Messages.size() > springlobby::kLobbyKeptLines)
            std::abort();
    using Field = SpringLobbyWindow::LoginField;
    if (W.ChatDraft != "draft" || (W.ActiveLoginField != Field::None && W.ActiveLoginField != Field::Chat))
        std::abort();
    for (const SpringLobbyWindow::StartBox& Box : W.StartBoxes)
        for (const int Edge : {Box.Left, Box.Top, Box.Right, Box.Bottom})
            if (Edge < 0 || Edge > 200)
                std::abort();
    for (const int Slot : {W.LocalTeam, W.LocalAllyTeam})
        if (Slot < 0 || Slot > 15)
            std::abort();
    if (W.Battles.Rows.size() != W.State.Battles.size())
        std::abort();
    if (const springlobby::BattleInfo* Current = W.GetCurrentBattle(); Current && W.CurrentBattleID >= 0 &&
        Current->BattleID != W.CurrentBattleID && W.Battles.SelectedIndex < 0)
        std::abort();
    if (W.GetBattleSideNames().empty())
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
    LobbyFuzzApplyLines(Line);
    return 0;
}
