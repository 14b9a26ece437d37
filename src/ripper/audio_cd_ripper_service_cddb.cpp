// CDDB over HTTPS, shared by the window's and the service's lookups: the disc identifier,
// the commands and hello, the URL, the reply parsers and the gathering of candidates.
// Replies are network data: any bytes, parsed in linear time, nothing grown beyond the reply.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "services/tool_runner.h"

namespace {

bool IsCddbDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool IsCddbBlank(char C)
{
    // The cast matters: replies may hold bytes above 127, and passing std::isspace a negative char
    // is undefined.
    return std::isspace(static_cast<unsigned char>(C)) != 0;
}

bool IsAsciiLetter(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Calls Each with every line of Text (split at line feeds), trimmed.
template <typename Fn>
void ForEachTrimmedLine(const std::string& Text, Fn&& Each)
{
    std::size_t Start = 0;
    // The test is <= so that the text after the last line feed counts as a line, even when empty.
    // For "a\nb", Start goes 0, 2, 4 and the loop ends; an empty Text gives one empty line.
    while (Start <= Text.size()) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        // Each returns false to stop early, so a callback has to return a bool on every path.
        if (!Each(Trim(Text.substr(Start, End - Start))))
            return;
        Start = End + 1;
    }
}

// The next blank-separated word from Pos.
std::string NextWord(const std::string& Line, std::size_t& Pos)
{
    // Pos is left just past the word, so repeated calls walk along the line. When only blanks
    // remain, the word is empty and Pos equals the line's size, which substr still accepts.
    while (Pos < Line.size() && IsCddbBlank(Line[Pos]))
        ++Pos;
    const std::size_t Start = Pos;
    while (Pos < Line.size() && !IsCddbBlank(Line[Pos]))
        ++Pos;
    return Line.substr(Start, Pos - Start);
}

// "category discid title" from Pos; false when a word is missing.
bool ReadMatch(const std::string& Line, std::size_t Pos, AudioCDRipperService::CddbQueryMatch& Match)
{
    Match.Category = NextWord(Line, Pos);
    Match.DiscID = NextWord(Line, Pos);
    // The title is the whole rest of the line, inner blanks included. It may be empty: only the
    // category and the disc identifier are required.
    Match.DisplayTitle = Trim(Line.substr(Pos));
    return !Match.Category.empty() && !Match.DiscID.empty();
}

} // namespace

std::string CddbServerHost()
{
    // A variable that is set but empty counts as unset.
    const char* Server = std::getenv("TARVIK_CDDB_SERVER");
    return Server && *Server ? Server : "gnudb.gnudb.org";
}

// The identifier packs three values: the digit sum of the start seconds modulo 255 in the top
// byte, the playing seconds in the middle and the track count in the low byte. For starts 0 and
// 15000 with a last length of 15000, the start seconds are 2 and 202 (digit sum 6), the total is
// 402 and the span 400 (hex 190), giving "06019002". Tracks must be in disc order, as front and
// back are used. On failure the result is empty and OutTotalSeconds is 0.
std::string CddbDiscId(const std::vector<CDTrackInfo>& Tracks, int& OutTotalSeconds)
{
    OutTotalSeconds = 0;
    if (Tracks.empty())
        return {};
    long long Checksum = 0;
    for (const CDTrackInfo& Track : Tracks) {
        // CDDB counts from two seconds before the first sector, hence 150 frames at 75 a second.
        // The sum is widened first so a large StartFrame cannot overflow an int.
        for (long long N = (static_cast<long long>(Track.StartFrame) + 150) / 75; N > 0; N /= 10)
            Checksum += N % 10;
    }
    const CDTrackInfo& Last = Tracks.back();
    // The frame count is preferred; whole seconds stand in when it is missing, and a negative
    // duration counts as nothing.
    const long long Length = Last.LengthFrames > 0 ? Last.LengthFrames : std::max(Last.DurationSeconds, 0) * 75LL;
    const long long LeadOut = static_cast<long long>(Last.StartFrame) + Length;
    // A lead-out too far below zero becomes 0 here, so Total is not negative, and a zero Total is
    // refused below.
    const long long Total = LeadOut < -75 ? 0 : (LeadOut + 150) / 75;
    const long long First = (static_cast<long long>(Tracks.front().StartFrame) + 150) / 75;
    if (Total == 0)
        return {};
    const std::uint32_t Id = (static_cast<std::uint32_t>(Checksum % 255) << 24) |
                             (static_cast<std::uint32_t>(Total - First) << 8) | static_cast<std::uint32_t>(Tracks.size());
    char Text[16];
    // The zero padding is part of the identifier: without it a small checksum such as 06 would
    // lose its leading digit.
    std::snprintf(Text, sizeof Text, "%08x", static_cast<unsigned>(Id));
    OutTotalSeconds = static_cast<int>(Total);
    return Text;
}

// TotalSeconds and DiscId should come from one CddbDiscId call on these same tracks. With the disc
// of that example the result is "cddb query 06019002 2 150 15150 402": identifier, track count,
// each start with the 150-frame offset, then total seconds.
std::string CddbQueryCommand(const std::vector<CDTrackInfo>& Tracks, const std::string& DiscId, int TotalSeconds)
{
    // Appends only: GCC 12 misreads the inlined temporaries of "literal" + string as an overflow.
    std::string Command = "cddb query ";
    Command.append(DiscId).append(" ").append(std::to_string(Tracks.size()));
    for (const CDTrackInfo& Track : Tracks)
        Command.append(" ").append(std::to_string(static_cast<long long>(Track.StartFrame) + 150));
    Command.append(" ").append(std::to_string(TotalSeconds));
    return Command;
}

std::string CddbReadCommand(const std::string& Category, const std::string& DiscId)
{
    return "cddb read " + Category + " " + DiscId;
}

// The identity is split at its first '@': "a@b" gives "a b libcddb 1.3.2". Without an '@' the
// whole text is the user, and a missing host part becomes "localhost".
std::string CddbHello(const std::string& Identity)
{
    std::string User = Identity;
    std::string Host = "localhost";
    const std::size_t At = Identity.find('@');
    if (At != std::string::npos) {
        User = Identity.substr(0, At);
        if (At + 1 < Identity.size())
            Host = Identity.substr(At + 1);
    }
    return User + " " + Host + " libcddb 1.3.2";
}

std::string UrlEncode(const std::string& Text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string Encoded;
    Encoded.reserve(Text.size());
    for (const char C : Text) {
        // Without the unsigned byte, a negative char would shift to a negative index into kHex.
        // Byte C3 gives indexes 12 and 3, so "%C3".
        const unsigned char Byte = static_cast<unsigned char>(C);
        if (IsAsciiLetter(C) || IsCddbDigit(C) || C == '-' || C == '.' || C == '_' || C == '~') {
            Encoded += C;
        } else if (C == ' ') {
            // A blank becomes '+', as in form-encoded query strings; a literal '+' falls to the
            // branch below and becomes "%2B", so the two stay distinct.
            Encoded += '+';
        } else {
            Encoded += '%';
            Encoded += kHex[Byte >> 4];
            Encoded += kHex[Byte & 15];
        }
    }
    return Encoded;
}

// Command and hello are encoded separately, so an '&' or '=' inside either cannot begin another
// parameter.
std::string CddbUrl(const std::string& Host, const std::string& Command, const std::string& Hello)
{
    return "https://" + Host + "/~cddb/cddb.cgi?cmd=" + UrlEncode(Command) + "&hello=" + UrlEncode(Hello) + "&proto=6";
}

std::vector<std::string> CddbCurlArgs(const std::string& Curl, const std::string& Url)
{
    // With --fail an HTTP error status becomes a nonzero exit code, which is what
    // GatherCddbCandidates tests. The 20 seconds bound each transfer, not the whole lookup.
    return {Curl, "--fail", "--silent", "--show-error", "--max-time", "20", Url};
}

bool IsUsableCddbEntry(const CDRipCddbEntry& Entry)
{
    // An artist, year or genre alone is not enough. TrackTitles is judged by its size, not by the
    // text in its slots.
    return !Entry.AlbumTitle.empty() || !Entry.TrackTitles.empty();
}

std::vector<AudioCDRipperService::CddbQueryMatch> AudioCDRipperService::ParseCddbQueryResponse(const std::string& Response)
{
    std::vector<CddbQueryMatch> Matches;
    ForEachTrimmedLine(Response, [&](const std::string& Line) {
        if (Line.empty() || Line == ".")
            return true;
        CddbQueryMatch Match;
        if (IsCddbDigit(Line[0])) {
            std::size_t Pos = 0;
            long long Code = 0;
            // Code stops growing at six digits, so a long run of digits cannot overflow. The
            // second loop skips the rest, leaving Pos just after the number for ReadMatch.
            while (Pos < Line.size() && IsCddbDigit(Line[Pos]) && Code < 100000)
                Code = Code * 10 + (Line[Pos++] - '0');
            while (Pos < Line.size() && IsCddbDigit(Line[Pos]))
                ++Pos;
            if (Code == 200) {
                // An exact match: the one answer, whatever follows.
                if (ReadMatch(Line, Pos, Match))
                    Matches.push_back(std::move(Match));
                // The scan stops even when the 200 line lacks a word; the list is then empty and
                // the caller sees no match.
                return false;
            }
            return true; // 210/211 headers, 202, errors
        }
        // In a list reply each match line begins with its category, so lines opening with another
        // character, such as markup, are passed over.
        if (IsAsciiLetter(Line[0]) && ReadMatch(Line, 0, Match))
            Matches.push_back(std::move(Match));
        return true;
    });
    return Matches;
}

CDRipCddbEntry AudioCDRipperService::ParseCddbReadResponse(const std::string& Response, const std::string& Category,
                                                           const std::string& DiscID)
{
    // A disc holds at most 99 tracks: a larger index is a broken or hostile reply.
    static constexpr long long kMaxTrackIndex = 98;
    // Category and identifier come from the query's match line, not from this reply.
    CDRipCddbEntry Entry;
    Entry.Category = Category;
    Entry.DiscId = DiscID;
    std::string Title;
    ForEachTrimmedLine(Response, [&](const std::string& Line) {
        // This drops the status line, the comments and the closing dot, leaving the key=value
        // lines.
        if (Line.empty() || Line == "." || Line[0] == '#' || IsCddbDigit(Line[0]))
            return true;
        // Only the first '=' separates, so a title may contain more of them.
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string::npos)
            return true;
        const std::string Key = Line.substr(0, Equals);
        std::string Value = Line.substr(Equals + 1);
        if (Key == "DTITLE") {
            // A long value is spread over several lines with the same key, so DTITLE and TTITLE
            // pieces are appended. For DYEAR and DGENRE the last line wins.
            Title += Value;
        } else if (Key == "DYEAR") {
            Entry.Year = std::move(Value);
        } else if (Key == "DGENRE") {
            Entry.Genre = std::move(Value);
        } else if (Key.size() > 6 && Key.compare(0, 6, "TTITLE") == 0) {
            long long Index = -1;
            std::size_t Pos = 0;
            // Track keys count from zero: "TTITLE0" is the first track. ReadInt leaves Index at -1
            // when it fails, and an index outside 0 to 98 is ignored.
            if (ReadInt(std::string_view(Key).substr(6), Pos, Index) == IntRead::Read && Index >= 0 &&
                Index <= kMaxTrackIndex) {
                // Titles can arrive in any order. Gaps stay as empty strings, which
                // ApplyMetadataCandidate skips.
                if (Entry.TrackTitles.size() < static_cast<std::size_t>(Index) + 1)
                    Entry.TrackTitles.resize(static_cast<std::size_t>(Index) + 1);
                Entry.TrackTitles[static_cast<std::size_t>(Index)] += Value;
            }
        }
        return true;
    });
    Title = Trim(Title);
    if (!Title.empty()) {
        // The blanks are part of the separator, so "A/B / C" gives artist "A/B" and album "C". The
        // first separator wins: "A / B / C" gives album "B / C".
        const std::size_t Slash = Title.find(" / ");
        if (Slash != std::string::npos) {
            Entry.AlbumArtist = Trim(Title.substr(0, Slash));
            Entry.AlbumTitle = Trim(Title.substr(Slash + 3));
        } else {
            Entry.AlbumArtist = "Unknown Artist";
            Entry.AlbumTitle = Title;
        }
    }
    return Entry;
}

CddbGathering GatherCddbCandidates(const std::string& Curl, const std::string& QueryCommand, const std::string& Hello,
                                   const std::atomic<bool>& Cancel)
{
    CddbGathering Gathering;
    const std::string Host = CddbServerHost();
    const CommandResult Query = RunCommand(CddbCurlArgs(Curl, CddbUrl(Host, QueryCommand, Hello)), Cancel);
    // Stored before any return, since RunMetadataLookup quotes it when the query fails or finds
    // nothing.
    Gathering.QueryOutput = Query.Output;
    if (Query.Cancelled) {
        Gathering.Result = CddbGathering::Outcome::Cancelled;
        return Gathering;
    }
    if (Query.ExitCode != 0) {
        Gathering.Result = CddbGathering::Outcome::QueryFailed;
        return Gathering;
    }
    const std::vector<AudioCDRipperService::CddbQueryMatch> Matches =
        AudioCDRipperService::ParseCddbQueryResponse(Query.Output);
    // Counts all parsed matches, including those past the kMaxCddbReads limit that are not read.
    Gathering.MatchCount = Matches.size();
    if (Matches.empty()) {
        Gathering.Result = CddbGathering::Outcome::NoMatch;
        return Gathering;
    }
    for (std::size_t I = 0; I < Matches.size() && I < kMaxCddbReads; ++I) {
        const AudioCDRipperService::CddbQueryMatch& Match = Matches[I];
        // Catches a cancel that arrives between two commands, before another one is started.
        // Entries already gathered are dropped, so a cancelled result carries none.
        if (Cancel.load()) {
            Gathering.Result = CddbGathering::Outcome::Cancelled;
            Gathering.Entries.clear();
            return Gathering;
        }
        const CommandResult Read =
            RunCommand(CddbCurlArgs(Curl, CddbUrl(Host, CddbReadCommand(Match.Category, Match.DiscID), Hello)), Cancel);
        if (Read.Cancelled) {
            Gathering.Result = CddbGathering::Outcome::Cancelled;
            Gathering.Entries.clear();
            return Gathering;
        }
        if (Read.ExitCode != 0) {
            // Only the first failure is kept for the message; later matches are still tried, and
            // one usable entry is enough for Found.
            if (!Gathering.bReadFailed) {
                Gathering.bReadFailed = true;
                Gathering.ReadFailure = FirstLine(Read.Output);
            }
            continue;
        }
        CDRipCddbEntry Entry = AudioCDRipperService::ParseCddbReadResponse(Read.Output, Match.Category, Match.DiscID);
        // The read parser does not set DisplayTitle; it exists only on the query's match line.
        Entry.DisplayTitle = Match.DisplayTitle;
        if (IsUsableCddbEntry(Entry))
            Gathering.Entries.push_back(std::move(Entry));
    }
    Gathering.Result = Gathering.Entries.empty() ? CddbGathering::Outcome::NoUsable : CddbGathering::Outcome::Found;
    return Gathering;
}
