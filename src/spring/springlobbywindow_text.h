#pragma once
// Text helpers the lobby window's files share. Bytes are classified by the C library in the
// "C" locale, so UTF-8 text passes through unchanged.

#include <string>
#include <string_view>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

// Leading and trailing isspace bytes removed.
std::string TrimCopy(std::string_view Text);
// Every byte through tolower (ASCII case folding).
std::string LowerText(std::string_view Text);
// The local user's name: the session's when the server has given one, else the configured.
const std::string& LocalUserName(const LobbyState& State, const Settings& S);
// The decimal int at the start of Text (blanks, a sign, digits; the rest ignored); false
// without leading digits or outside the int range.
bool ParseLobbyInt(const std::string& Text, int& Out);

} // namespace springlobby
