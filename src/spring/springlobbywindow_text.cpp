/*
 * Cleans, cuts, compares and reads the loose text that servers, hosts and players send. The
 * functions keep no state between calls, and the number readers write their out parameter only on
 * success. Tag keys, yes/no values and autobalance phrases are first reduced by
 * NormalizeLobbyIdentity to lower-case letters and digits, so case, blanks and punctuation do not
 * affect a match. Lengths and limits are in bytes, not characters.
 */
#include "spring/springlobbywindow_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spring/battle_rejoin.h"
#include "spring/lobbystate.h"
#include "ui/glutf8.h"

namespace springlobby {

std::string TrimCopy(std::string_view Text)
{
    std::size_t Begin = 0;
    std::size_t End = Text.size();
    // The cast matters: isspace is undefined for the negative values that bytes from 0x80 up have
    // where char is signed.
    while (Begin < End && std::isspace(static_cast<unsigned char>(Text[Begin])))
        ++Begin;
    while (End > Begin && std::isspace(static_cast<unsigned char>(Text[End - 1])))
        --End;
    return std::string(Text.substr(Begin, End - Begin));
}

std::string LowerText(std::string_view Text)
{
    std::string Out(Text);
    for (char& c : Out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Out;
}

std::string Utf8Head(const std::string& Text, std::size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return Text;
    return Text.substr(0, static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(MaxBytes))));
}

std::string Utf8ElideMiddle(const std::string& Text, std::size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return Text;
    if (MaxBytes <= 3)
        return Utf8Head(Text, MaxBytes);
    // The end gets about two thirds of the room. For MaxBytes 20, Room is 17, split into 5 for the
    // head and 12 for the tail, and 5 + 3 + 12 is 20 again.
    const std::size_t Room = MaxBytes - 3, HeadRoom = Room / 3, TailRoom = Room - HeadRoom;
    const std::string Head = Utf8Head(Text, HeadRoom);
    const int From = static_cast<int>(Text.size() - TailRoom);
    int Tail = GLUtf8::CharStart(Text, From);
    // From may fall inside a character. The tail then starts at the next one, since stepping back
    // would take the result past MaxBytes.
    if (Tail < From)
        Tail = GLUtf8::NextCharIndex(Text, From);
    return Head + "..." + Text.substr(static_cast<std::size_t>(Tail));
}

const std::string& LocalUserName(const LobbyState& State, const Settings& S)
{
    // Returns a reference into State or S, so it is valid only while that object lives and its
    // name is unchanged.
    return State.Username.empty() ? S.Username : State.Username;
}

bool ParseLobbyInt(const std::string& Text, int& Out)
{
    const char* Begin = Text.c_str();
    char* End = nullptr;
    errno = 0;
    const long Value = std::strtol(Begin, &End, 10);
    // The int limits matter where long is wider: "3000000000" reads without ERANGE but exceeds
    // 2147483647, so it is refused. errno is cleared first because strtol does not reset it.
    if (End == Begin || errno == ERANGE || Value < INT_MIN || Value > INT_MAX)
        return false;
    Out = static_cast<int>(Value);
    return true;
}

// Key must already be in identity form, as only Name is folded: "[ABC]Tom" equals "abctom", but a
// Key with a capital never matches.
bool LobbyIdentityEquals(std::string_view Name, std::string_view Key)
{
    std::size_t k = 0;
    for (const char c : Name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u))
            continue;
        if (k >= Key.size() || static_cast<char>(std::tolower(u)) != Key[k])
            return false;
        ++k;
    }
    // Name may run out first: "tom" against "tommy" stops at 3 of 5 and is no match.
    return k == Key.size();
}

int FindUserRank(const LobbyState& State, const std::string& Name)
{
    const UserInfo* User = FindUserByIdentity(State, NormalizeLobbyIdentity(Name));
    return User ? User->Rank : -1;
}

// [SECTION] Script values

bool TryParseSkillValue(const std::string& Value, double& Skill)
{
    std::string Text = TrimCopy(Value);
    std::size_t Begin = 0;
    // strchr also finds the terminating zero, so a zero byte in the text has to be ruled out
    // separately.
    while (Begin < Text.size() && std::strchr("#(:=[~", Text[Begin]) && Text[Begin] != '\0')
        ++Begin;
    std::size_t End = Text.size();
    while (End > Begin && std::strchr("#),;]", Text[End - 1]) && Text[End - 1] != '\0')
        --End;
    // Trimmed again for blanks inside the marks: "[~ 25.3 ]" loses "[~" and "]", then its blanks,
    // and leaves "25.3".
    Text = TrimCopy(std::string_view(Text).substr(Begin, End - Begin));
    if (Text.empty())
        return false;
    const char* First = Text.c_str();
    char* Stop = nullptr;
    errno = 0;
    const double Read = std::strtod(First, &Stop);
    if (Stop == First || errno == ERANGE || !std::isfinite(Read))
        return false;
    Skill = Read;
    return true;
}

bool IsTruthyScriptValue(const std::string& Value)
{
    const std::string Key = NormalizeLobbyIdentity(Value);
    return Key == "1" || Key == "true" || Key == "yes" || Key == "on" || Key == "enabled";
}

bool IsFalsyScriptValue(const std::string& Value)
{
    const std::string Key = NormalizeLobbyIdentity(Value);
    return Key == "0" || Key == "false" || Key == "no" || Key == "off" || Key == "disabled";
}

std::string FindScriptTagValue(const BattleInfo& Battle, std::initializer_list<const char*> Keys)
{
    for (const char* Candidate : Keys) {
        const std::string Wanted = NormalizeLobbyIdentity(Candidate ? Candidate : "");
        // A matching tag with an empty value also ends the search, and the caller cannot tell it
        // from no match.
        for (const auto& [Key, Value] : Battle.ScriptTags)
            if (NormalizeLobbyIdentity(Key) == Wanted)
                return Value;
    }
    return {};
}

std::vector<std::string> ExtractIntegerTokens(std::string_view Text)
{
    std::vector<std::string> Tokens;
    std::string Current;
    for (const char c : Text) {
        if (c >= '0' && c <= '9') {
            // A "-" counts as a sign only when no token is open; right after digits it just ends
            // them. So "a-5" gives "-5", but "3-4" gives "3" and "4".
            Current += c;
        } else if (!Current.empty()) {
            Tokens.push_back(std::move(Current));
            Current.clear();
        } else if (c == '-') {
            Current = "-";
        }
    }
    if (!Current.empty())
        Tokens.push_back(std::move(Current));
    return Tokens;
}

namespace {

bool LobbyTextHasAny(const std::string& Compact, std::initializer_list<const char*> Phrases)
{
    // Phrases must be written as the identity form leaves them, lower case without blanks: "is on"
    // is found as "ison".
    for (const char* Phrase : Phrases)
        if (Compact.find(Phrase) != std::string::npos)
            return true;
    return false;
}

} // namespace

// A refusal to change teams also counts as enabled, through words such as "cannot". This test and
// the next are independent, so one text can pass both or neither.
bool LooksLikeAutobalanceEnabled(std::string_view Text)
{
    const std::string Compact = NormalizeLobbyIdentity(Text);
    return LobbyTextHasAny(Compact, {"autobalance", "autobalancing"})
           && LobbyTextHasAny(Compact, {"enabled", "cannot", "cant", "denied", "disabledteamselection", "ison",
                                        "turnedon", "settoon", "autobalanceon", "autobalancingon", "autobalance1"});
}

bool LooksLikeAutobalanceDisabled(std::string_view Text)
{
    const std::string Compact = NormalizeLobbyIdentity(Text);
    return LobbyTextHasAny(Compact, {"autobalance", "autobalancing"})
           && LobbyTextHasAny(Compact, {"disabled", "isoff", "turnedoff", "settooff", "autobalanceoff",
                                        "autobalancingoff", "autobalance0"});
}

} // namespace springlobby

namespace springlobby {

bool IsPrivateChannelName(std::string_view Channel)
{
    return Channel.size() >= 4 && Channel.substr(0, 3) == "pm:";
}

std::string PrivatePeerName(std::string_view Channel)
{
    // An empty result always means the channel is not private, because a bare "pm:" is not
    // accepted as one.
    return IsPrivateChannelName(Channel) ? std::string(Channel.substr(3)) : std::string();
}

std::string CurrentChatTimestamp()
{
    return LobbyTimestampNow();
}

} // namespace springlobby
