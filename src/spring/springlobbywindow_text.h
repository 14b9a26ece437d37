#pragma once
// Text helpers the lobby window's files share. Bytes are classified by the C library in the
// "C" locale, so UTF-8 text passes through unchanged.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

// Leading and trailing isspace bytes removed.
std::string TrimCopy(std::string_view Text);
// Every byte through tolower (ASCII case folding).
std::string LowerText(std::string_view Text);
// The first MaxBytes bytes, shortened to end on a UTF-8 character boundary: names, titles and
// values from the server cut to a column without half a character.
std::string Utf8Head(const std::string& Text, std::size_t MaxBytes);
// At most MaxBytes bytes with the middle left out and marked by "...", start and end whole
// characters: names that differ only at their end stay apart. At most 3 bytes: Utf8Head.
std::string Utf8ElideMiddle(const std::string& Text, std::size_t MaxBytes);
// The local user's name: the session's when the server has given one, else the configured.
const std::string& LocalUserName(const LobbyState& State, const Settings& S);
// The decimal int at the start of Text (blanks, a sign, digits; the rest ignored); false
// without leading digits or outside the int range.
bool ParseLobbyInt(const std::string& Text, int& Out);

// NormalizeLobbyIdentity(Name) == Key, without building the key: lookups by identity run
// over every known user or status.
bool LobbyIdentityEquals(std::string_view Name, std::string_view Key);
// The Rank of the first user whose identity is Name's; -1 when none is.
int FindUserRank(const LobbyState& State, const std::string& Name);

// [SECTION] Script values (battle script tags and autohost replies)
// A skill as hosts write it ("[25.3]", "~25", "#30,"): the number after stripping those marks;
// false without one, out of range, or for "nan" and "inf", which are no skill.
bool TryParseSkillValue(const std::string& Value, double& Skill);
// The identity form of Value is exactly "1", "true", "yes", "on" or "enabled".
bool IsTruthyScriptValue(const std::string& Value);
// The identity form of Value is exactly "0", "false", "no", "off" or "disabled".
bool IsFalsyScriptValue(const std::string& Value);
// The value of the first tag (in key order) whose identity form is that of a candidate key,
// candidates tried in order; empty when none matches.
std::string FindScriptTagValue(const BattleInfo& Battle, std::initializer_list<const char*> Keys);
// Digit runs, each with a "-" right before it; a lone "-" stays a token. Kept as text, so any
// number of digits is fine.
std::vector<std::string> ExtractIntegerTokens(std::string_view Text);
// Autohost announcements of automatic balancing being switched on or off.
bool LooksLikeAutobalanceEnabled(std::string_view Text);
bool LooksLikeAutobalanceDisabled(std::string_view Text);
// [END SECTION] Script values

} // namespace springlobby

namespace springlobby {

// [SECTION] Chat names and times
// "pm:" and at least one byte: a private conversation, named after its peer.
bool IsPrivateChannelName(std::string_view Channel);
// The peer of a private channel name; empty for any other name.
std::string PrivatePeerName(std::string_view Channel);
// The local wall-clock time as "%H:%M:%S".
std::string CurrentChatTimestamp();

} // namespace springlobby
