#pragma once
// The short texts of the asset library's interface, and the scan panel's bar fraction.
// Internal to the program; the tests reach them through this header.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::asset_library_app {

// Decimal digits with "," between groups of three: 1234567 gives "1,234,567".
std::string FormatCount(std::uint64_t value);
// "-" unless finite and above 0; one decimal below 100, none from 100 up.
std::string FormatFps(double value);
// "-" unless finite and above 0; two decimals below 10, one from 10 up, then " ms".
std::string FormatMilliseconds(double value);
// The text when it has at most maxLength bytes; otherwise a prefix with "..." (when
// maxLength exceeds 3) of at most maxLength bytes in all, never cut inside a UTF-8 character.
std::string Shorten(const std::string& text, std::size_t maxLength);
// A viewport tile's label: the tile number (slot + 1), "  SELECTED  " for the Delete target
// or "  ", the mode text, "  " and the name shortened to the room left, where a tile has
// room for one character per 8 pixels (at least 8) and a name for at least 4.
std::string ViewportLabelText(std::size_t slot, bool selected, const std::string& mode, const std::string& name,
                              float tileWidth);
// The same, with the names of the models it is read against (the catalogue's, the other
// tiles'): a name that would then read like one of them loses its middle together with
// theirs and keeps the part where they differ.
std::string ViewportLabelText(std::size_t slot, bool selected, const std::string& mode, const std::string& name,
                              float tileWidth, const std::vector<std::string>& others);
// shown, followed by the texts of a list (count of them, each through textAt) that could read
// like one of shown once cut: those that share its first and last four bytes without being
// it. A name shown alone is cut together with these, so it reads apart from its list, not only
// from what is in sight.
std::vector<std::string> WithAlikeTexts(std::vector<std::string> shown, std::size_t count,
                                        const std::function<const std::string&(std::size_t)>& textAt);
// The scan bar: e / (e + 512) of the entries visited, at most 0.94, while the walk runs; 1
// once its result waits.
float ScanProgressFraction(std::uint64_t entriesScanned, bool resultReady);

} // namespace tarvik::asset_library_app
