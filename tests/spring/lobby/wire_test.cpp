// The protocol's line forms: the serializers with the password digest, the battle status
// word with its sync bits, the colour order on the wire, the line splitter and the battle
// announcement reader; MD5 and base64 against the vectors of RFC 1321 and RFC 4648.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/lobbyprotocol.h"

namespace {

using springlobby::LobbyProtocol;

// Md5Digest returns raw bytes, so they are spelled out here, high half first: byte 0xd4 gives (212
// >> 4) & 15 = 13, "d", then 212 & 15 = 4, "4".
std::string WireTestHex(const std::string& Bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string Out;
    for (const char C : Bytes) {
        Out += kDigits[(static_cast<unsigned char>(C) >> 4) & 15];
        Out += kDigits[static_cast<unsigned char>(C) & 15];
    }
    return Out;
}

} // namespace

TEST(proto_wire, DigestAndEncoderMatchTheirReferenceVectors)
{
    // MD5 works on 64-byte blocks and adds at least 9 bytes of padding and length. Texts up to 26
    // bytes fit one block; the 62-byte one spills only padding and length into a second (62 + 9 =
    // 71), the 80-byte one its own bytes too.
    const std::pair<std::string, std::string> Md5[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [Text, Hex] : Md5)
        EXPECT_EQ(WireTestHex(springlobby::Md5Digest(Text)), Hex) << Text;
    // Lengths 1 to 6 meet each kind of padding twice. The last row needs its explicit length, as a
    // plain literal would end at the NUL; its 24 bits split into 63, 63, 56 and 0, hence //4A.
    const std::pair<std::string, std::string> Base64[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [Bytes, Text] : Base64)
        EXPECT_EQ(springlobby::Base64Encode(Bytes), Text);
}

TEST(proto_wire, SerializersWriteOneLineEach)
{
    springlobby::Settings S;
    S.Username = "alice";
    S.Password = "password";
    S.RegistrationEmail = "a@example.org";
    // An empty password is still digested, so LOGIN and REGISTER keep that word; an empty address
    // is left out together with its blank.
    springlobby::Settings Empty = S;
    Empty.Password.clear();
    Empty.RegistrationEmail.clear();
    // Only four fields are set; the 8452, the 16 and the engine name in the expected OPENBATTLE
    // line are filled in without them.
    springlobby::BattleInfo Battle;
    Battle.EngineVersion = "105.1.1";
    Battle.MapName = "Dune Sea";
    Battle.Title = "My game";
    Battle.GameName = "TechA 1.0";
    // The words of JOINBATTLE go by position: an empty room password is written as * so that the
    // script password stays third, while an empty script password is simply dropped. OPENBATTLE
    // puts TABs around its sentences because names such as "Dune Sea" hold blanks.
    const std::pair<std::string, std::string> Cases[] = {
        {LobbyProtocol::SerializeLogin(S), "LOGIN alice X03MO1qnZdYdgyfeuILPmQ== 0 * Vantrel 1.0\t0\tsp"},
        {LobbyProtocol::SerializeLogin(Empty), "LOGIN alice 1B2M2Y8AsgTpgAmY7PhCfg== 0 * Vantrel 1.0\t0\tsp"},
        {LobbyProtocol::SerializeRegister(S), "REGISTER alice X03MO1qnZdYdgyfeuILPmQ== a@example.org"},
        {LobbyProtocol::SerializeRegister(Empty), "REGISTER alice 1B2M2Y8AsgTpgAmY7PhCfg=="},
        {LobbyProtocol::SerializeConfirmAgreement("1234"), "CONFIRMAGREEMENT 1234"},
        {LobbyProtocol::SerializeJoinChannel("main"), "JOIN main"},
        {LobbyProtocol::SerializeJoinBattle(12, "", "s3cret"), "JOINBATTLE 12 * s3cret"},
        {LobbyProtocol::SerializeJoinBattle(12, "pw", "s3cret"), "JOINBATTLE 12 pw s3cret"},
        {LobbyProtocol::SerializeJoinBattle(12, "", ""), "JOINBATTLE 12 *"},
        {LobbyProtocol::SerializeLeaveBattle(), "LEAVEBATTLE"},
        {LobbyProtocol::SerializeSay("main", "hello all"), "SAY main hello all"},
        {LobbyProtocol::SerializeSayBattle("gl hf"), "SAYBATTLE gl hf"},
        {LobbyProtocol::SerializeSayPrivate("bob", "hi there"), "SAYPRIVATE bob hi there"},
        {LobbyProtocol::SerializeSetScriptTag("game/players/alice/side", "Blue Team"),
         "SETSCRIPTTAGS game/players/alice/side=Blue Team"},
        {LobbyProtocol::SerializeHostBattlePlaceholder(Battle),
         "OPENBATTLE 0 0 * 8452 16 0 0 0\tSpring\t105.1.1\tDune Sea\tMy game\tTechA 1.0"},
        // Ready player, team 2, ally 1, side 1; 0xE53935 goes out blue first.
        {LobbyProtocol::SerializeMyBattleStatus(true, false, 2, 1, 1, 0xE53935), "MYBATTLESTATUS 16778314 3488229"},
        {LobbyProtocol::SerializeMyBattleStatus(true, false, 2, 1, 1, 0xE53935, 1), "MYBATTLESTATUS 20972618 3488229"},
        {LobbyProtocol::SerializeMyBattleStatus(false, true, 0, 0, 0, 0, 2), "MYBATTLESTATUS 8388608 0"},
    };
    for (const auto& [Line, Expected] : Cases)
        EXPECT_EQ(Line, Expected);
}

TEST(proto_wire, StatusWordAndColourOrder)
{
    // Ready is bit 1, team starts at bit 2, ally at 6, the player flag is bit 10, sync starts at
    // 22 and side at 24. First row: 2 + (2 << 2) + (1 << 6) + 1024 + (1 << 24) = 16778314. A
    // spectator lacks the 1024. In the last row 99 becomes 15 and -4 becomes 0; unclamped, 99 << 2
    // = 396 would set bits 7 and 8, which belong to the ally.
    const struct
    {
        bool bReady, bSpectator;
        int Team, Ally, Side, Sync;
        std::uint32_t Word;
    } Words[] = {
        {true, false, 2, 1, 1, 0, 16778314u},
        {true, false, 2, 1, 1, 1, 16778314u + 4194304u},
        {false, false, 0, 0, 0, 2, 1024u + (2u << 22)},
        {false, true, 15, 15, 15, 3, (15u << 2) | (15u << 6) | (3u << 22) | (15u << 24)},
        {false, true, 99, -4, 40, 9, (15u << 2) | (15u << 24) | (3u << 22)}, // clamped, never spilling over
    };
    for (const auto& W : Words)
        EXPECT_EQ(LobbyProtocol::BattleStatusWord(W.bReady, W.bSpectator, W.Team, W.Ally, W.Side, W.Sync), W.Word);
    // Red and blue swap places: 0xE53935 becomes 0x3539E5, which is 3488229. Swapping again
    // restores the colour.
    EXPECT_EQ(LobbyProtocol::LobbyColorToWire(0xE53935), 3488229);
    EXPECT_EQ(LobbyProtocol::WireColorToLobby(255), 0xFF0000);
    EXPECT_EQ(LobbyProtocol::WireColorToLobby(LobbyProtocol::LobbyColorToWire(0x123456)), 0x123456);
    // Only the low 24 bits count, so a negative number still gives a colour in range.
    EXPECT_EQ(LobbyProtocol::WireColorToLobby(-1), 0xFFFFFF);
}

TEST(proto_wire, ParseLineSplitsWordsAndKeepsTagValues)
{
    using Args = std::vector<std::string>;
    // Blanks and TABs both separate words, and a run of them counts once. After SETSCRIPTTAGS only
    // TABs separate, so a value may hold blanks, and the empty piece between two TABs is dropped.
    // A NUL is an ordinary character, so that row states its length of 9.
    const struct
    {
        std::string Line, Command;
        Args Arguments;
    } Cases[] = {
        {"TASSERVER 0.38 * 8201 0", "TASSERVER", {"0.38", "*", "8201", "0"}},
        {"SAID  main\tbob hi   there", "SAID", {"main", "bob", "hi", "there"}},
        {"", "", {}},
        {"   ", "", {}},
        {"PONG", "PONG", {}},
        {"  ACCEPTED alice ", "ACCEPTED", {"alice"}},
        {"SETSCRIPTTAGS game/hosttitle=Team Game night\tgame/modoptions/x=1", "SETSCRIPTTAGS",
         {"game/hosttitle=Team Game night", "game/modoptions/x=1"}},
        {"SETSCRIPTTAGS  a=b c\t\td=e", "SETSCRIPTTAGS", {"a=b c", "d=e"}},
        {std::string("SAY a\0b c", 9), "SAY", {std::string("a\0b", 3), "c"}},
    };
    for (const auto& Case : Cases) {
        const springlobby::LobbyMessage M = LobbyProtocol::ParseLine(Case.Line);
        // Raw keeps the exact spacing, which Args loses: the three blanks in the SAID row are gone
        // there.
        EXPECT_EQ(M.Raw, Case.Line);
        EXPECT_EQ(M.Command, Case.Command) << Case.Line;
        EXPECT_EQ(M.Args, Case.Arguments) << Case.Line;
    }
}

TEST(proto_wire, ParseBattleReadsTenWordsAndTheSentences)
{
    // Args no longer tells a TAB from a blank, so "Dune Sea v2" cannot be bounded from it; Raw
    // still has the TABs that end each sentence.
    const auto Battle = [](const std::string& Line) { return LobbyProtocol::ParseBattle(LobbyProtocol::ParseLine(Line)); };
    const springlobby::BattleInfo Full = Battle("BATTLEOPENED 12 0 2 HostBot 10.0.0.5 8452 16 1 3 -1706632985\tSpring\t"
                                                "105.1.1\tDune Sea v2\tFriendly 2v2 all welcome\tTechA 1.0");
    EXPECT_EQ(Full.BattleID, 12);
    EXPECT_EQ(Full.NatType, 2);
    EXPECT_EQ(Full.Host, "HostBot");
    EXPECT_EQ(Full.Ip, "10.0.0.5");
    EXPECT_EQ(Full.Port, 8452);
    EXPECT_EQ(Full.MaxPlayers, 16);
    EXPECT_TRUE(Full.Passworded);
    EXPECT_EQ(Full.Rank, 3);
    // The hash stays text, sign included.
    EXPECT_EQ(Full.MapHash, "-1706632985");
    EXPECT_EQ(Full.EngineName, "Spring");
    EXPECT_EQ(Full.EngineVersion, "105.1.1");
    EXPECT_EQ(Full.MapName, "Dune Sea v2");
    EXPECT_EQ(Full.Title, "Friendly 2v2 all welcome");
    EXPECT_EQ(Full.GameName, "TechA 1.0");

    // Sentences missing at the end stay empty and the room still gets its number; the ten words
    // alone are enough, as room 14 shows.
    const springlobby::BattleInfo Short = Battle("ADDOPENBATTLE 13 0 0 Other 10.0.0.6 8452 8 0 0 17\tSpring\t105.1.1\tGlacier");
    EXPECT_EQ(Short.BattleID, 13);
    EXPECT_EQ(Short.MapName, "Glacier");
    EXPECT_EQ(Short.Title, "");
    EXPECT_EQ(Short.GameName, "");
    const springlobby::BattleInfo Bare = Battle("BATTLEOPENED 14 0 0 Bare 10.0.0.7 8452 8 0 0 17");
    EXPECT_EQ(Bare.BattleID, 14);
    EXPECT_EQ(Bare.EngineName, "");
    // A blank instead of a TAB before the engine still gives the engine sentence.
    EXPECT_EQ(Battle("BATTLEOPENED 15 0 0 H 1.2.3.4 1 2 0 0 5 Spring\t104.0").EngineVersion, "104.0");
    // A bad number, too few words and a negative id all come back as -1, so -5 is not passed on.
    // ParseBattle reports failure through the id, which a caller has to check before using the
    // rest.
    for (const std::string Unreadable : {"BATTLEOPENED x1 0 0 H 1.2.3.4 8452 8 0 0 17\tSpring", "BATTLEOPENED 1 0 0",
                                         "BATTLEOPENED", "BATTLEOPENED -5 0 0 H 1.2.3.4 8452 8 0 0 17"})
        EXPECT_EQ(Battle(Unreadable).BattleID, -1) << Unreadable;
}
