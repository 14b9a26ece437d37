/*
 * Turns file names, sizes, durations and gains into the short texts the deck shows, and reads
 * durations, track names and URLs back out of text. The functions work on their arguments and
 * share no changing state, so they can be called in any order. Input that cannot be shown or
 * parsed yields a fixed fallback such as "--:--", 0 or "0 dB".
 */
#include "deck_ui/gldeckpanel_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "commander/divazaduvudops.h"
#include "services/tool_runner.h"
#include "ui/glutf8.h"

namespace gldeckpanel_detail {

std::string LowercaseCopy(std::string Text)
{
    // The cast matters: std::tolower is undefined for negative values, which bytes above 127
    // become where char is signed.
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

bool LowercaseLess(const std::string& A, const std::string& B)
{
    return LowercaseCopy(A) < LowercaseCopy(B);
}

std::string ShellQuote(const std::string& Text)
{
    std::string Word = "'";
    for (const char C : Text) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (C == '\'')
            Word += "'\\''";
        else
            Word += C;
    }
    return Word + "'";
}

std::string FailedStartText(const std::string& FileName, const std::string& Reason)
{
    static const std::string kOpen = "Failed to open audio file";
    if (Reason.empty())
        return "Failed to start playback.";
    const std::string Said = kOpen + ": ";
    // A reason that already opens with this phrase has it cut off, so the message does not say it
    // twice.
    const bool bOwnWords = Reason.compare(0, Said.size(), Said) == 0;
    return kOpen + " " + GLUtf8::ElideMiddle(FileName, FailedStartNameCells) + ": " +
           (bOwnWords ? Reason.substr(Said.size()) : Reason);
}

std::string CutUtf8(const std::string& Text, std::size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return Text;
    return Text.substr(0, static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(MaxBytes))));
}

std::string FormatTrackSize(std::uint64_t Size)
{
    static const char* const Units[] = {"KB", "MB", "GB", "TB"};
    char Buffer[64];
    double Value = static_cast<double>(Size);
    if (Value < 1024.0) {
        std::snprintf(Buffer, sizeof(Buffer), "%.0f %s", Value, "B");
        return Buffer;
    }
    // Starts at -1 because the loop runs at least once here and its first division brings the
    // index to KB: 1536 gives "1.5 KB". It stops at TB, so larger sizes just show a bigger number.
    int Unit = -1;
    while (Unit < 3 && Value >= 1024.0) {
        Value *= 1.0 / 1024.0;
        ++Unit;
    }
    std::snprintf(Buffer, sizeof(Buffer), "%.1f %s", Value, Units[Unit]);
    return Buffer;
}

std::string FormatDurationSeconds(double Seconds)
{
    // The limit keeps the rounding inside long long; no real track comes near it.
    if (!std::isfinite(Seconds) || Seconds < 0.0 || Seconds > DurationDisplayLimitSeconds)
        return "--:--";
    // Rounded before it is split, so 59.6 becomes 60 and shows as "1:00" rather than "0:60".
    const long long S = std::llround(Seconds);
    char Buffer[64];
    if (S >= 3600)
        std::snprintf(Buffer, sizeof(Buffer), "%lld:%02lld:%02lld", S / 3600, (S / 60) % 60, S % 60);
    else
        std::snprintf(Buffer, sizeof(Buffer), "%lld:%02lld", S / 60, S % 60);
    return Buffer;
}

double ParseDurationTextSeconds(const std::string& Text)
{
    if (Text.empty() || Text == "-" || Text == "--:--")
        return 0.0;
    double Total = 0.0;
    double Group = 0.0;
    bool bGroupHasDigit = false;
    for (const char C : Text) {
        if (C >= '0' && C <= '9') {
            Group = Group * 10.0 + static_cast<double>(C - '0');
            bGroupHasDigit = true;
        } else if (C == ':' && bGroupHasDigit) {
            // Each colon moves the total up by a factor of 60: "1:02:03" goes 1, then 62, then 62
            // * 60 + 3 = 3723.
            Total = Total * 60.0 + Group;
            Group = 0.0;
            bGroupHasDigit = false;
        } else {
            return 0.0;
        }
    }
    // Text ending in a colon, such as "3:", counts as unreadable and gives 0.
    if (!bGroupHasDigit)
        return 0.0;
    return Total * 60.0 + Group;
}

TrackNameParts SplitTrackArtistTitle(const std::string& FileName)
{
    const std::filesystem::path Name(FileName);
    const std::string Stem = Name.stem().string();
    TrackNameParts Parts;
    Parts.Title = Stem.empty() ? FileName : Stem;
    // Only the first separator splits, so "A - B - C.mp3" gives artist "A" and title "B - C".
    // Without one, Artist stays empty.
    const std::size_t At = Stem.find(" - ");
    if (At != std::string::npos) {
        Parts.Artist = DIVazaduvudTrimText(Stem.substr(0, At));
        Parts.Title = DIVazaduvudTrimText(Stem.substr(At + 3));
    }
    return Parts;
}

std::string FindExecutableOnPath(const std::vector<std::string>& Names)
{
    return FindTool(Names);
}

bool LooksLikeHttpUrl(const std::string& Text)
{
    const std::string Lower = LowercaseCopy(DIVazaduvudTrimText(Text));
    return Lower.rfind("http://", 0) == 0 || Lower.rfind("https://", 0) == 0;
}

std::string FormatEqualizerBandGain(double GainDb)
{
    const double Rounded = std::isfinite(GainDb) ? std::round(GainDb * 10.0) / 10.0 : 0.0;
    // Catches values that round to zero, including negative zero, which would otherwise print with
    // a sign as "-0.0 dB".
    if (std::fabs(Rounded) < 0.05)
        return "0 dB";
    char Buffer[48];
    std::snprintf(Buffer, sizeof(Buffer), "%+.1f dB", Rounded);
    return Buffer;
}

double MeasurePlaylistTabPreferredWidthPx(const std::string& Label, double CellWidthPx, double PaddingPx)
{
    // An empty label counts as one cell. Ten cells of 9 px with 14 px padding give 90 + 14 + 18 =
    // 122 px; three cells give 59, raised to the minimum of 112.
    const double Cells = std::max(GLUtf8::DisplayWidth(Label), 1);
    return std::max(std::max(CellWidthPx, 1.0) * Cells + PaddingPx + 18.0, 112.0);
}

} // namespace gldeckpanel_detail
