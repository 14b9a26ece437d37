#pragma once
// The Spring lobby protocol's text forms: received lines split into words, battle
// announcements read into battle records, and one serializer per command the lobby sends.
// Each serializer returns one line without its line feed. Passwords go out as the base64 of
// their MD5 digest, as the protocol wants them.

#include <cstdint>
#include <string>
#include <string_view>

#include "spring/battle_info.h"
#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

// The version the lobby names itself with at login.
inline constexpr const char* kLobbyClientVersion = "1.0";

class LobbyProtocol
{
public:
    // Words split at blanks and TABs (runs count once); "SETSCRIPTTAGS" splits its
    // arguments at TABs only, since tag values hold blanks.
    static LobbyMessage ParseLine(const std::string& Line);
    // A "BATTLEOPENED" or "ADDOPENBATTLE" line: ten words (id, type, NAT, founder, IP, port,
    // max players, passworded, rank, map hash), then the TAB-separated engine, version, map,
    // title and game. BattleID -1 when the id or the ten words are missing.
    static BattleInfo ParseBattle(const LobbyMessage& Message);

    // [SECTION] Serializers
    static std::string SerializeLogin(const Settings& S);
    static std::string SerializeRegister(const Settings& S);
    static std::string SerializeConfirmAgreement(const std::string& Code);
    static std::string SerializeJoinChannel(const std::string& Name);
    // An empty join password goes out as "*", so the script password stays third.
    static std::string SerializeJoinBattle(int BattleID, const std::string& Password, const std::string& ScriptPassword);
    static std::string SerializeLeaveBattle();
    // Color is the lobby's 0xRRGGBB; the line carries the protocol's 0x00BBGGRR. Sync is the
    // status' two sync bits: 0 unknown, 1 synced, 2 unsynced.
    static std::string SerializeMyBattleStatus(bool bReady, bool bSpectator, int Team, int AllyTeam, int Side, int Color,
                                               int Sync = 0);
    static std::string SerializeSay(const std::string& Channel, const std::string& Text);
    static std::string SerializeSayBattle(const std::string& Text);
    static std::string SerializeSayPrivate(const std::string& User, const std::string& Text);
    static std::string SerializeSetScriptTag(const std::string& Key, const std::string& Value);
    static std::string SerializeHostBattlePlaceholder(const BattleInfo& Battle);

    // [SECTION] Value forms
    // The battle status word: ready bit 1, team bits 2-5, ally team 6-9, player bit 10, sync
    // 22-23, side 24-27; numbers outside 0..15 (sync 0..3) are clamped.
    static std::uint32_t BattleStatusWord(bool bReady, bool bSpectator, int Team, int AllyTeam, int Side, int Sync = 0);
    // 0xRRGGBB to the wire's 0x00BBGGRR and back; only the low 24 bits count.
    static int LobbyColorToWire(int Color);
    static int WireColorToLobby(int Wire);
    // base64 (RFC 4648, with padding) of the MD5 digest (RFC 1321) of Text.
    static std::string PasswordHash(std::string_view Text);
};

// The digest and the encoder the password form is made of.
std::string Md5Digest(std::string_view Text); // 16 raw bytes
std::string Base64Encode(std::string_view Bytes);

} // namespace springlobby
