#pragma once
// The radio station search's rules, apart from the panel so the tests and the fuzz target
// reach them: the query encoding, the mirror list and the mapping of one Radio Browser answer
// to stations.

#include <set>
#include <string>
#include <vector>

#include "deck/diduro_radio.h"

namespace gldeckpanel_detail {

// Letters, digits and "-._~" kept; every other byte as "%" and two upper-case hex digits.
std::string UrlEncodeQuery(const std::string& Value);

// The mirror base URLs in the order of trial: TARVIK_RADIO_BROWSER_MIRRORS (comma-separated,
// blanks trimmed, empty entries skipped) when it is set, else the built-in HTTPS mirrors.
std::vector<std::string> RadioBrowserMirrors();

// The stations of one answer (a JSON array of objects) appended to Out in order: http(s)
// streams only, url_resolved before url, a stream already in Seen skipped. Bad JSON or a
// value of the wrong type ends the answer (what was taken stays) with the JSON library's
// text in *Error; never throws.
void ParseRadioBrowserAnswer(const std::string& Text, std::set<std::string>& Seen,
                             std::vector<DIDuroRadioStation>& Out, std::string* Error);

// Bytes a client may write for one request before it counts as failed.
inline constexpr std::size_t kRadioSearchMaxAnswerBytes = 4u << 20;

} // namespace gldeckpanel_detail
