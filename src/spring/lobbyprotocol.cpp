// Lobby protocol lines. MD5 follows RFC 1321 (little-endian words, four rounds of sixteen
// steps); it is only the protocol's password form here, not a protection.
#include "spring/lobbyprotocol.h"

#include "services/base64.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace springlobby {
namespace {

// [SECTION] MD5

constexpr std::uint32_t kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                         5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                         4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                         6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), the RFC's table T.
constexpr std::uint32_t kMd5Table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t Md5RotateLeft(std::uint32_t Value, std::uint32_t Count)
{
    return (Value << Count) | (Value >> (32 - Count));
}

void Md5Block(std::uint32_t State[4], const unsigned char* Block)
{
    std::uint32_t Words[16];
    for (int I = 0; I < 16; ++I)
        Words[I] = std::uint32_t(Block[I * 4]) | std::uint32_t(Block[I * 4 + 1]) << 8 |
                   std::uint32_t(Block[I * 4 + 2]) << 16 | std::uint32_t(Block[I * 4 + 3]) << 24;
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    for (std::uint32_t I = 0; I < 64; ++I) {
        std::uint32_t F;
        std::uint32_t G;
        if (I < 16) {
            F = (B & C) | (~B & D);
            G = I;
        } else if (I < 32) {
            F = (D & B) | (~D & C);
            G = (5 * I + 1) % 16;
        } else if (I < 48) {
            F = B ^ C ^ D;
            G = (3 * I + 5) % 16;
        } else {
            F = C ^ (B | ~D);
            G = (7 * I) % 16;
        }
        const std::uint32_t Next = D;
        D = C;
        C = B;
        B = B + Md5RotateLeft(A + F + kMd5Table[I] + Words[G], kMd5Shift[I]);
        A = Next;
    }
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

// [SECTION] Line helpers

bool LobbyIsBlank(char C)
{
    return C == ' ' || C == '\t';
}

// Words of Text split at any of Separators, empty ones skipped.
std::vector<std::string> LobbySplitWords(std::string_view Text, std::string_view Separators)
{
    std::vector<std::string> Words;
    std::size_t At = 0;
    while (At < Text.size()) {
        const std::size_t Start = Text.find_first_not_of(Separators, At);
        if (Start == std::string_view::npos)
            break;
        std::size_t End = Text.find_first_of(Separators, Start);
        if (End == std::string_view::npos)
            End = Text.size();
        Words.emplace_back(Text.substr(Start, End - Start));
        At = End;
    }
    return Words;
}

// A decimal int as strtol reads it; Fallback when none or out of range.
int LobbyInt(const std::string& Text, int Fallback)
{
    errno = 0;
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 10);
    if (End == Text.c_str() || errno == ERANGE || Value < INT_MIN || Value > INT_MAX)
        return Fallback;
    return static_cast<int>(Value);
}

int LobbyClamp(int Value, int High)
{
    return std::clamp(Value, 0, High);
}

std::string LobbyPasswordField(const std::string& Password)
{
    return LobbyProtocol::PasswordHash(Password);
}

} // namespace

std::string Md5Digest(std::string_view Text)
{
    std::uint32_t State[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string Padded(Text);
    const std::uint64_t Bits = std::uint64_t(Text.size()) * 8;
    Padded += static_cast<char>(0x80);
    while (Padded.size() % 64 != 56)
        Padded += '\0';
    for (int I = 0; I < 8; ++I)
        Padded += static_cast<char>((Bits >> (8 * I)) & 0xFF);
    for (std::size_t At = 0; At < Padded.size(); At += 64)
        Md5Block(State, reinterpret_cast<const unsigned char*>(Padded.data() + At));
    std::string Digest;
    for (const std::uint32_t Word : State)
        for (int I = 0; I < 4; ++I)
            Digest += static_cast<char>((Word >> (8 * I)) & 0xFF);
    return Digest;
}

std::string Base64Encode(std::string_view Bytes)
{
    return tarvik_io::Base64Encode(Bytes);
}

LobbyMessage LobbyProtocol::ParseLine(const std::string& Line)
{
    LobbyMessage Message;
    Message.Raw = Line;
    std::size_t Start = 0;
    while (Start < Line.size() && LobbyIsBlank(Line[Start]))
        ++Start;
    std::size_t End = Start;
    while (End < Line.size() && !LobbyIsBlank(Line[End]))
        ++End;
    Message.Command = Line.substr(Start, End - Start);
    const std::string_view Rest = std::string_view(Line).substr(End);
    if (Message.Command == "SETSCRIPTTAGS") {
        // Tags are TAB-separated; the blanks between the command and the first tag are not
        // part of it.
        const std::size_t First = Rest.find_first_not_of(" \t");
        if (First != std::string_view::npos)
            Message.Args = LobbySplitWords(Rest.substr(First), "\t");
    } else {
        Message.Args = LobbySplitWords(Rest, " \t");
    }
    return Message;
}

BattleInfo LobbyProtocol::ParseBattle(const LobbyMessage& Message)
{
    BattleInfo Battle;
    // The ten words come from the raw line, so that the sentences after them keep their blanks.
    const std::string& Raw = Message.Raw;
    std::size_t At = Raw.find_first_not_of(" \t");
    At = At == std::string::npos ? Raw.size() : Raw.find_first_of(" \t", At); // past the command word
    std::vector<std::string> Words;
    while (Words.size() < 10 && At != std::string::npos && At < Raw.size()) {
        const std::size_t Start = Raw.find_first_not_of(" \t", At);
        if (Start == std::string::npos)
            break;
        std::size_t End = Raw.find_first_of(" \t", Start);
        Words.push_back(Raw.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
        At = End;
    }
    if (Words.size() < 10)
        return Battle;
    Battle.BattleID = LobbyInt(Words[0], -1);
    if (Battle.BattleID < 0) {
        Battle.BattleID = -1;
        return Battle;
    }
    Battle.NatType = LobbyInt(Words[2], 0);
    Battle.Host = Words[3];
    Battle.Ip = Words[4];
    Battle.Port = LobbyInt(Words[5], 0);
    Battle.MaxPlayers = LobbyInt(Words[6], 0);
    Battle.Passworded = LobbyInt(Words[7], 0) != 0;
    Battle.Rank = LobbyInt(Words[8], 0);
    Battle.MapHash = Words[9];
    // One separator after the map hash, then TAB-separated sentences.
    std::vector<std::string> Sentences;
    if (At != std::string::npos && At < Raw.size()) {
        const std::string Tail = Raw.substr(At + 1);
        std::size_t Start = 0;
        for (;;) {
            const std::size_t Tab = Tail.find('\t', Start);
            Sentences.push_back(Tail.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
            if (Tab == std::string::npos)
                break;
            Start = Tab + 1;
        }
    }
    Sentences.resize(std::max<std::size_t>(Sentences.size(), 5));
    Battle.EngineName = Sentences[0];
    Battle.EngineVersion = Sentences[1];
    Battle.MapName = Sentences[2];
    Battle.Title = Sentences[3];
    Battle.GameName = Sentences[4];
    return Battle;
}

std::string LobbyProtocol::SerializeLogin(const Settings& S)
{
    return "LOGIN " + S.Username + " " + LobbyPasswordField(S.Password) + " 0 * Vantrel " + kLobbyClientVersion +
           "\t0\tsp";
}

std::string LobbyProtocol::SerializeRegister(const Settings& S)
{
    std::string Line = "REGISTER " + S.Username + " " + LobbyPasswordField(S.Password);
    if (!S.RegistrationEmail.empty())
        Line += " " + S.RegistrationEmail;
    return Line;
}

std::string LobbyProtocol::SerializeConfirmAgreement(const std::string& Code)
{
    return "CONFIRMAGREEMENT " + Code;
}

std::string LobbyProtocol::SerializeJoinChannel(const std::string& Name)
{
    return "JOIN " + Name;
}

std::string LobbyProtocol::SerializeJoinBattle(int BattleID, const std::string& Password, const std::string& ScriptPassword)
{
    std::string Line = "JOINBATTLE " + std::to_string(BattleID) + " " + (Password.empty() ? std::string("*") : Password);
    if (!ScriptPassword.empty())
        Line += " " + ScriptPassword;
    return Line;
}

std::string LobbyProtocol::SerializeLeaveBattle()
{
    return "LEAVEBATTLE";
}

std::uint32_t LobbyProtocol::BattleStatusWord(bool bReady, bool bSpectator, int Team, int AllyTeam, int Side, int Sync)
{
    std::uint32_t Word = 0;
    if (bReady)
        Word |= 1u << 1;
    Word |= std::uint32_t(LobbyClamp(Team, 15)) << 2;
    Word |= std::uint32_t(LobbyClamp(AllyTeam, 15)) << 6;
    if (!bSpectator)
        Word |= 1u << 10;
    Word |= std::uint32_t(LobbyClamp(Sync, 3)) << 22;
    Word |= std::uint32_t(LobbyClamp(Side, 15)) << 24;
    return Word;
}

int LobbyProtocol::LobbyColorToWire(int Color)
{
    const std::uint32_t Rgb = static_cast<std::uint32_t>(Color) & 0xFFFFFFu;
    return static_cast<int>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

int LobbyProtocol::WireColorToLobby(int Wire)
{
    // The same byte swap: red and blue trade places.
    return LobbyColorToWire(Wire);
}

std::string LobbyProtocol::SerializeMyBattleStatus(bool bReady, bool bSpectator, int Team, int AllyTeam, int Side, int Color,
                                                   int Sync)
{
    return "MYBATTLESTATUS " + std::to_string(BattleStatusWord(bReady, bSpectator, Team, AllyTeam, Side, Sync)) + " " +
           std::to_string(LobbyColorToWire(Color));
}

std::string LobbyProtocol::SerializeSay(const std::string& Channel, const std::string& Text)
{
    return "SAY " + Channel + " " + Text;
}

std::string LobbyProtocol::SerializeSayBattle(const std::string& Text)
{
    return "SAYBATTLE " + Text;
}

std::string LobbyProtocol::SerializeSayPrivate(const std::string& User, const std::string& Text)
{
    return "SAYPRIVATE " + User + " " + Text;
}

std::string LobbyProtocol::SerializeSetScriptTag(const std::string& Key, const std::string& Value)
{
    return "SETSCRIPTTAGS " + Key + "=" + Value;
}

std::string LobbyProtocol::SerializeHostBattlePlaceholder(const BattleInfo& Battle)
{
    // OPENBATTLE type NAT password port maxplayers gamehash rank maphash, then the engine,
    // its version, the map, the title and the game as TAB-separated sentences.
    const auto Word = [](const std::string& Text, const char* Fallback) { return Text.empty() ? std::string(Fallback) : Text; };
    return "OPENBATTLE 0 " + std::to_string(Battle.NatType) + " " + Word(Battle.JoinPassword, "*") + " " +
           std::to_string(Battle.Port > 0 ? Battle.Port : 8452) + " " +
           std::to_string(Battle.MaxPlayers > 0 ? Battle.MaxPlayers : 16) + " " + Word(Battle.GameHash, "0") + " " +
           std::to_string(Battle.Rank) + " " + Word(Battle.MapHash, "0") + "\t" + Word(Battle.EngineName, "Spring") +
           "\t" + Battle.EngineVersion + "\t" + Battle.MapName + "\t" + Battle.Title + "\t" + Battle.GameName;
}

std::string LobbyProtocol::PasswordHash(std::string_view Text)
{
    return Base64Encode(Md5Digest(Text));
}

} // namespace springlobby
