#pragma once
// The deck panel's text rules for sizes, durations, file names and program lookup: plain
// functions over outside data (playlist files, cached duration texts, file names), so they
// never throw and keep to defined arithmetic for any input.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gldeckpanel_detail {

// Every byte through the C library's tolower, in the C locale (ASCII only).
std::string LowercaseCopy(std::string Text);

// The browser's and the enqueue's ordering: LowercaseCopy of both, compared byte by byte (a
// prefix first). Texts equal when lower-cased have no defined order.
bool LowercaseLess(const std::string& A, const std::string& B);

// "0 B" ... "1023 B", then one decimal in KB, MB, GB or TB ("TB" for anything larger).
std::string FormatTrackSize(std::uint64_t Size);

// "m:ss" or "h:mm:ss" of the rounded seconds; "--:--" for a value that is not finite,
// negative or above DurationDisplayLimitSeconds.
inline constexpr double DurationDisplayLimitSeconds = 1e9;
std::string FormatDurationSeconds(double Seconds);

// Digit groups joined by single colons, each group times 60 into the next ("1:02:03" is
// 3723); 0 for anything else. Summed in double, so any length of digits stays defined.
double ParseDurationTextSeconds(const std::string& Text);

// The artist and title a file stem names: split at the first " - ", both trimmed; without
// one, no artist and the stem (or the whole name when the stem is empty) as the title.
struct TrackNameParts
{
    std::string Artist;
    std::string Title;
};
TrackNameParts SplitTrackArtistTitle(const std::string& FileName);

// The deck's tool lookup is the project's one rule (FindTool): empty PATH elements are
// skipped, so nothing runs from the working directory.
std::string FindExecutableOnPath(const std::vector<std::string>& Names);

// Shares of the playlist list's five columns: name, (hidden) extension, size, length,
// (hidden) permissions.
inline constexpr std::array<double, 5> kPlaylistColumnFractions{0.78, 0.01, 0.11, 0.11, 0.01};

// Trimmed and lower-cased, the text starts with "http://" or "https://".
bool LooksLikeHttpUrl(const std::string& Text);

// Text in single quotes, every "'" written as '\'': one POSIX shell word of any bytes.
std::string ShellQuote(const std::string& Text);

// At most MaxBytes of Text, cut at the last character boundary within them.
std::string CutUtf8(const std::string& Text, std::size_t MaxBytes);

// What a start that failed says: "Failed to open audio file NAME: REASON", the file's name cut
// in its middle beyond FailedStartNameCells cells so that the reason, whole, still finds room on
// the status bar's lines; a reason that already starts "Failed to open audio file: " (the
// player's own words) is not said twice. "Failed to start playback." when there is no reason.
inline constexpr int FailedStartNameCells = 80;
std::string FailedStartText(const std::string& FileName, const std::string& Reason);

// "%+.1f dB" of the gain rounded to one decimal; "0 dB" when that is within 0.05 of zero.
std::string FormatEqualizerBandGain(double GainDb);

// A playlist tab's preferred width in pixels: the label's terminal-cell width (at least one
// cell) times CellWidthPx (at least 1), plus PaddingPx and the 18 px of its menu mark, never
// below the 112 px minimum.
double MeasurePlaylistTabPreferredWidthPx(const std::string& Label, double CellWidthPx, double PaddingPx);

} // namespace gldeckpanel_detail
