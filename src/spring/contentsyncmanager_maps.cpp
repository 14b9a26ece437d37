// The map mirror index refresh and the map downloads, with the link scan and the name rules
// they share. Downloads land under a ".part" name first, so a cut transfer never counts as
// a map the scan has.
#include "spring/contentsyncmanager_maps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <utility>

#include "spring/contentsyncmanager_discovery.h"
#include "spring/contentsyncmanager_runner.h"

namespace springlobby {
namespace {

namespace fs = std::filesystem;

// The character references a listing may write in a link.
constexpr std::pair<const char*, char> kMirrorCharacterReferences[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#42;", '*'},
};

// The digit's value from 0 to 15, or -1, which the decoder takes as a sign to leave the "%" as
// ordinary text.
int MirrorHexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// The reference starting at At, or nullptr.
const std::pair<const char*, char>* MirrorReferenceAt(const std::string& Text, std::size_t At)
{
    for (const auto& Reference : kMirrorCharacterReferences)
        if (Text.compare(At, std::strlen(Reference.first), Reference.first) == 0)
            return &Reference;
    return nullptr;
}

// One pass, so each sequence is decoded once: "%2526" gives "%26".
std::string MirrorDecodeOnce(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t At = 0; At < Text.size();) {
        // Both digits must lie inside the text, so a "%" near the end, as in "100%", is copied
        // unchanged. "%2A" gives 2 * 16 + 10 = 42, the byte "*".
        if (Text[At] == '%' && At + 2 < Text.size() && MirrorHexValue(Text[At + 1]) >= 0 &&
            MirrorHexValue(Text[At + 2]) >= 0) {
            Out += static_cast<char>(MirrorHexValue(Text[At + 1]) * 16 + MirrorHexValue(Text[At + 2]));
            At += 3;
        } else if (const auto* Reference = Text[At] == '&' ? MirrorReferenceAt(Text, At) : nullptr) {
            Out += Reference->second;
            At += std::strlen(Reference->first);
        } else {
            Out += Text[At++];
        }
    }
    return Out;
}

// The first "?" or "#" that starts a query or fragment; the "#" of "&#42;" does not.
std::size_t MirrorQueryStart(const std::string& Value)
{
    for (std::size_t At = 0; At < Value.size(); ++At) {
        // Steps over the whole reference; the loop's own increment supplies the last step, hence
        // the minus one. In "a&#42;b.sd7?x" the jump goes from index 1 to 5, the scan resumes at
        // "b", and the result is 11.
        if (Value[At] == '&' && MirrorReferenceAt(Value, At))
            At += std::strlen(MirrorReferenceAt(Value, At)->first) - 1;
        else if (Value[At] == '?' || Value[At] == '#')
            return At;
    }
    return std::string::npos;
}

// Drops one trailing slash, so that callers can add "/" and a name: "m/maps/" and "m/maps" both
// give "m/maps".
std::string MirrorUrlPrefix(const std::string& Url)
{
    if (!Url.empty() && Url.back() == '/')
        return Url.substr(0, Url.size() - 1);
    return Url;
}

fs::path MapsFolder(const Settings& S)
{
    return ContentWritePath(S) / "maps";
}

// Marker letters before a digit become Marker.
std::string MapVersionMarker(std::string Text, char Marker)
{
    // The bound At + 1 keeps the look-ahead inside the text and also covers an empty one. Only the
    // letter changes, never the length: with marker 'V', "Cove v2" becomes "Cove V2", because the
    // "v" in "Cove" has no digit after it.
    for (std::size_t At = 0; At + 1 < Text.size(); ++At)
        if ((Text[At] == 'v' || Text[At] == 'V') && std::isdigit(static_cast<unsigned char>(Text[At + 1])))
            Text[At] = Marker;
    return Text;
}

// Removes the last extension only, so "Foo 1.0.sd7" gives "Foo 1.0". It suits archive names, not
// bare map names, where "Foo 1.0" would shrink to "Foo 1".
std::string MapStem(const std::string& Name)
{
    return fs::path(Name).stem().string();
}

} // namespace

// [SECTION] Mirror index

std::vector<std::string> FetchMirrorArchiveLinks(const std::string& BaseUrl, const std::string& Curl,
                                                 const std::string& Wget, std::vector<std::string>& Logs,
                                                 std::string* Failure)
{
    // Failure may be null. It is written only when the page could not be read; a page that was
    // read but holds no archives returns an empty list and leaves it untouched, which lets
    // RunMapIndexRefresh word the two cases differently.
    const auto Fail = [&](std::string Why) {
        if (Failure)
            *Failure = std::move(Why);
    };
    const std::string CurlArg = CommandPathArg(Curl);
    const std::string WgetArg = CommandPathArg(Wget);
    std::vector<std::string> Args;
    // curl is preferred when both are found. Its -f option turns an HTTP error into a failing exit
    // code, so an error page is not scanned for links. Both commands write the page to standard
    // output, where RunCommand collects it.
    if (!CurlArg.empty())
        Args = {CurlArg, "-fsSL", BaseUrl + "/"};
    else if (!WgetArg.empty())
        Args = {WgetArg, "-qO-", BaseUrl + "/"};
    if (Args.empty()) {
        Logs.push_back("sync: scanning map mirror index with built-in Windows downloader");
        Fail("neither curl nor wget was found to read " + BaseUrl);
        return {};
    }
    Logs.push_back("sync: scanning map mirror index for exact filename casing");
    const CommandResult Result = RunCommand(Args);
    // A page past the output cap is as unreadable as a failed transfer.
    if (Result.ExitCode != 0 || Result.OutputCut) {
        Logs.push_back("sync: failed to read map mirror index");
        // A recognised network reason is the most useful text. Only without one does the message
        // fall back to the size limit or to the plain exit code.
        std::string Why = NetworkFailureReason(Args, Result, Args.back());
        if (Why.empty())
            Why = Result.OutputCut ? "the index at " + BaseUrl + " is too large"
                                   : "could not read " + Args.back() + " (exit " + std::to_string(Result.ExitCode) + ")";
        Fail(std::move(Why));
        return {};
    }
    std::vector<std::string> Links = ExtractMirrorArchiveLinks(Result.Output);
    Logs.push_back("sync: mirror index returned " + std::to_string(Links.size()) + " archive links");
    return Links;
}

// Scans for attribute text instead of parsing HTML, and returns decoded file names in page order.
// The steps depend on their order: the query is cut first, then the folder part, and only then is
// the name decoded, so an encoded "?" or "#" remains part of the name.
std::vector<std::string> ExtractMirrorArchiveLinks(const std::string& Html)
{
    std::vector<std::string> Links;
    std::vector<std::string> Seen;
    std::size_t Position = 0;
    while (Position < Html.size()) {
        const std::size_t Href = Html.find("href=", Position);
        if (Href == std::string::npos)
            break;
        const std::size_t Start = Href + 5;
        if (Start >= Html.size())
            break;
        std::string Value;
        const char Quote = Html[Start];
        if (Quote == '"' || Quote == '\'') {
            const std::size_t Close = Html.find(Quote, Start + 1);
            // A value that never closes ends the scan, and the links found before it are still
            // returned.
            if (Close == std::string::npos)
                break;
            Value = Html.substr(Start + 1, Close - Start - 1);
            Position = Close + 1;
        } else {
            // An unquoted value runs to the next white space or ">". Position moves past that end,
            // so each round makes progress.
            const std::size_t End = Html.find_first_of("\t\n\r >", Start);
            if (End == std::string::npos)
                break;
            Value = Html.substr(Start, End - Start);
            Position = End + 1;
        }
        // With no query found the position is npos, and substr then keeps the whole value.
        Value = Value.substr(0, MirrorQueryStart(Value));
        if (Value.empty())
            continue;
        std::string Raw = Value.substr(Value.rfind('/') == std::string::npos ? 0 : Value.rfind('/') + 1);
        if (Raw.empty() || Raw == "." || Raw == "..")
            continue;
        const std::string Name = MirrorDecodeOnce(Raw);
        // Checked after decoding, because "%2F" becomes a slash only then. Such a name is dropped
        // here.
        if (!IsPlainMapFileName(Name) || !HasKnownArchiveExtension(Name))
            continue;
        // Compared in decoded form, so "a%20b.sd7" and "a b.sd7" count as one archive. Names that
        // differ in letter case stay separate.
        if (std::find(Seen.begin(), Seen.end(), Name) != Seen.end())
            continue;
        Seen.push_back(Name);
        Links.push_back(Name);
    }
    return Links;
}

// Case is ignored, so "X.SD7" passes. A name that is nothing but ".sd7" fails, since the file
// system library sees no extension in it.
bool HasKnownArchiveExtension(const std::string& Name)
{
    const std::string Extension = Lower(fs::path(Name).extension().string());
    return Extension == ".sd7" || Extension == ".sdz" || Extension == ".sdd" || Extension == ".sdp" ||
           Extension == ".7z";
}

void AddUnique(std::vector<std::string>& Values, const std::string& Value)
{
    if (!Value.empty() && std::find(Values.begin(), Values.end(), Value) == Values.end())
        Values.push_back(Value);
}

// Sorts by the lower-cased name but keeps the listing's own casing in FileName and Url. The names
// arrive decoded, so each is encoded exactly once here. Names equal apart from case have no
// promised order, because std::sort is not stable.
std::vector<DownloadManager::MapMirrorEntry> BuildMirrorEntries(const std::string& BaseUrl,
                                                                const std::vector<std::string>& Links)
{
    const std::string Base = MirrorUrlPrefix(BaseUrl);
    // Lower-cased keys made once; std::string compares bytes as unsigned, a strict weak order.
    std::vector<std::pair<std::string, DownloadManager::MapMirrorEntry>> Keyed;
    Keyed.reserve(Links.size());
    for (const std::string& Link : Links)
        Keyed.push_back({Lower(Link), {Link, Base + "/" + UrlEncode(Link), ""}});
    std::sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<DownloadManager::MapMirrorEntry> Entries;
    Entries.reserve(Keyed.size());
    for (auto& Entry : Keyed)
        Entries.push_back(std::move(Entry.second));
    return Entries;
}

void DownloadManager::RunMapIndexRefresh(Settings S)
{
    PushEvent({State::Queued, "map mirror refresh started: " + S.MapMirrorUrl, false});
    const std::string Curl = FindHostExecutable(S.CurlExecutable, {"curl"});
    const std::string Wget = FindHostExecutable(S.WgetExecutable, {"wget"});
    std::vector<std::string> Logs;
    std::string Failure;
    const std::vector<std::string> Links = FetchMirrorArchiveLinks(S.MapMirrorUrl, Curl, Wget, Logs, &Failure);
    // The fetch collects its log lines, and they are pushed only after it has returned.
    for (const std::string& Line : Logs)
        PushEvent({State::Queued, Line, false});
    // On failure the entries of an earlier refresh stay in place, so the window keeps its list.
    if (Links.empty()) {
        PushEvent({State::Failed,
                   "map mirror refresh failed: "
                       + (Failure.empty() ? "no archive links found at " + S.MapMirrorUrl : Failure),
                   false});
        FinishJob(State::Failed);
        return;
    }
    {
        // Entries, state and slot change under one lock, so whoever sees Complete can already read
        // the new list. FinishJob is not used because it would lock Mutex a second time.
        std::lock_guard<std::mutex> Lock(Mutex);
        MapMirrorEntries = BuildMirrorEntries(S.MapMirrorUrl, Links);
        CurrentState = State::Complete;
        JobRunning = false;
    }
    // Pushed after the lock is released, since PushEvent takes it. The slot is already free, but a
    // new claim joins this worker before BeginJob, so the event still reaches this job's record.
    PushEvent({State::Complete, "map mirror refresh complete: " + std::to_string(Links.size()) + " maps", false});
}

// [SECTION] Map downloads

bool IsPlainMapFileName(const std::string& Name)
{
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    for (const char C : Name) {
        // Without the unsigned cast, bytes above 0x7F could be negative and fall below 0x20, and
        // names with UTF-8 letters would be refused.
        const auto Byte = static_cast<unsigned char>(C);
        if (C == '/' || C == '\\' || Byte < 0x20 || Byte == 0x7F)
            return false;
    }
    return true;
}

// The URL comes last and the destination just before it. curl gets -f, so an HTTP error fails
// instead of being saved as a map, and -L, so redirects are followed. An empty result means there
// is no tool.
std::vector<std::string> MapDownloadCommand(const std::string& Curl, const std::string& Wget,
                                            const fs::path& Destination, const std::string& Url)
{
    if (!Curl.empty())
        return {CommandPathArg(Curl), "-fL", "--retry", "2", "--progress-bar", "--create-dirs", "-o",
                CommandPathArg(Destination), Url};
    if (!Wget.empty())
        return {CommandPathArg(Wget), "--show-progress", "--progress=bar:force:noscroll", "-O",
                CommandPathArg(Destination), Url};
    return {};
}

bool DownloadMapArchive(const std::string& Curl, const std::string& Wget, const fs::path& MapsDir,
                        const std::string& FileName, const std::string& Url, const std::string& Label,
                        std::vector<std::string>& Logs, const std::function<void(const std::string&)>& Progress,
                        std::string* NetworkFailure)
{
    // Must come before the paths are built: joining an absolute name would discard MapsDir, and a
    // separator would lead to another folder.
    if (!IsPlainMapFileName(FileName)) {
        Logs.push_back("sync: skipped unsafe map file name: " + FileName);
        return false;
    }
    const fs::path Destination = MapsDir / FileName;
    // The suffix follows the full name, so "Foo.sd7" is fetched as "Foo.sd7.part" and does not end
    // in an archive extension. Both paths share a folder, so the rename stays on one file system
    // and does not copy.
    const fs::path Partial = MapsDir / (FileName + ".part");
    const std::vector<std::string> Args = MapDownloadCommand(Curl, Wget, Partial, Url);
    if (Args.empty())
        return false;
    std::error_code Error;
    if (RunLoggedMapDownload(Args, Label, Logs, Progress, NetworkFailure)) {
        fs::rename(Partial, Destination, Error);
        if (!Error)
            return true;
        Logs.push_back("sync: failed to move downloaded map into place: " + Error.message());
    }
    // Reached after a failed transfer and after a failed rename, so neither leaves a partial file
    // behind. This call reuses Error, which is why the rename's message is logged above it.
    fs::remove(Partial, Error);
    return false;
}

// Tries the listed archives that match first, because the listing gives the exact spelling, and
// then the guessed names. The first success ends the search. An unreadable listing is not fatal:
// its loop has nothing to do and the guesses are still tried.
bool DownloadMapFromMirror(const BattleInfo& Battle, const Settings& S, const std::string& Curl,
                           const std::string& Wget, std::vector<std::string>& Logs,
                           const std::function<void(const std::string&)>& Progress, std::string* NetworkFailure)
{
    if (S.MapMirrorUrl.empty() || Battle.MapName.empty())
        return false;
    const fs::path MapsDir = MapsFolder(S);
    std::error_code Error;
    fs::create_directories(MapsDir, Error);
    if (Error) {
        Logs.push_back("sync: failed to create map directory: " + Error.message());
        return false;
    }
    const std::string Prefix = MirrorUrlPrefix(S.MapMirrorUrl);
    const std::vector<std::string> DirectCandidates = MapArchiveCandidates(Battle.MapName);
    const auto Tell = [&](const std::string& Line) {
        if (Progress)
            Progress(Line);
    };
    const auto Note = [&](const std::string& Why) {
        // Keeps the first reason that says the host could not be reached and ignores others, such
        // as an HTTP error for a guessed name, which is expected while guessing. A reason the
        // caller already holds is not replaced.
        if (NetworkFailure && NetworkFailure->empty() && Why.starts_with("cannot reach "))
            *NetworkFailure = Why;
    };
    const auto Fetch = [&](const std::string& Name) {
        std::string Why;
        const bool bOk = DownloadMapArchive(Curl, Wget, MapsDir, Name, Prefix + "/" + UrlEncode(Name), Battle.MapName,
                                            Logs, Progress, &Why);
        Note(Why);
        return bOk;
    };
    std::string IndexFailure;
    const std::vector<std::string> Listed = FetchMirrorArchiveLinks(Prefix, Curl, Wget, Logs, &IndexFailure);
    Note(IndexFailure);
    for (const std::string& Archive : Listed) {
        if (!MirrorArchiveMatchesMap(Archive, Battle.MapName, DirectCandidates))
            continue;
        Tell("map download " + Battle.MapName + ": matched mirror file " + Archive);
        if (Fetch(Archive))
            return true;
    }
    for (const std::string& Name : DirectCandidates) {
        Tell("map download " + Battle.MapName + ": trying " + Name);
        if (Fetch(Name))
            return true;
    }
    return false;
}

// Builds the spellings to guess, most faithful first, with repeats removed. "Foo Bar v1.0" gives
// six forms, from the name itself through "Foo_Bar_v1.0" and "Foo Bar V1.0" to "foo_bar_v1.0".
// Without the trailing ".0" come six more, and with three extensions each that makes 36 names.
std::vector<std::string> MapArchiveCandidates(const std::string& MapName)
{
    std::vector<std::string> Bases;
    const auto AddVariants = [&](const std::string& M) {
        const std::string Underscored = ReplaceChar(M, ' ', '_');
        for (const std::string& Variant :
             {M, Underscored, UppercaseVersionMarker(M), UppercaseVersionMarker(Underscored), LowercaseVersionMarker(M),
              LowercaseVersionMarker(Underscored), Lower(M), Lower(Underscored)})
            AddUnique(Bases, Variant);
    };
    AddVariants(MapName);
    const std::string Stripped = StripTrailingDotZeroVersion(MapName);
    if (Stripped != MapName)
        AddVariants(Stripped);
    std::vector<std::string> Names;
    for (const std::string& Base : Bases) {
        // A map name that already ends in an archive extension is used as it is, so no "x.sd7.sdz"
        // is tried.
        if (HasKnownArchiveExtension(Base)) {
            AddUnique(Names, Base);
            continue;
        }
        for (const char* Extension : {".sd7", ".sdz", ".7z"})
            AddUnique(Names, Base + Extension);
    }
    return Names;
}

// Compares compact forms from strictest to widest: the map name against the archive with and
// without its extension, then the name without a trailing ".0", then each guessed file name. An
// empty map name matches nothing.
bool MirrorArchiveMatchesMap(const std::string& Archive, const std::string& MapName,
                             const std::vector<std::string>& DirectCandidates)
{
    if (MapName.empty())
        return false;
    const std::string ArchiveCompact = Compact(Archive);
    const std::string ArchiveStemCompact = Compact(MapStem(Archive));
    const std::string MapCompact = Compact(MapName);
    // The second comparison serves a map name that carries its own archive extension.
    if (ArchiveStemCompact == MapCompact || ArchiveCompact == MapCompact)
        return true;
    const std::string Stripped = StripTrailingDotZeroVersion(MapName);
    // The inequality limits this test to names that really ended in ".0": "Foo 1.0" then also
    // accepts "Foo 1.sd7".
    if (Stripped != MapName && Compact(Stripped) == ArchiveStemCompact)
        return true;
    for (const std::string& Candidate : DirectCandidates)
        if (Compact(Candidate) == ArchiveCompact || Compact(MapStem(Candidate)) == ArchiveStemCompact)
            return true;
    return false;
}

std::string ReplaceChar(std::string Text, char From, char To)
{
    std::replace(Text.begin(), Text.end(), From, To);
    return Text;
}

std::string UppercaseVersionMarker(std::string Text)
{
    return MapVersionMarker(std::move(Text), 'V');
}

std::string LowercaseVersionMarker(std::string Text)
{
    return MapVersionMarker(std::move(Text), 'v');
}

void DownloadManager::RunMapDownloads(Settings S, std::vector<std::string> Files)
{
    // The tools are looked up once and serve the whole batch.
    const std::string Curl = FindHostExecutable(S.CurlExecutable, {"curl"});
    const std::string Wget = FindHostExecutable(S.WgetExecutable, {"wget"});
    const fs::path MapsDir = MapsFolder(S);
    std::error_code Error;
    fs::create_directories(MapsDir, Error);
    // Without the folder no file can be stored, so the job ends before the first transfer, with a
    // final event and then FinishJob.
    if (Error) {
        PushEvent({State::Failed, "map download failed: could not create map directory: " + Error.message(), false});
        FinishJob(State::Failed);
        return;
    }
    const std::string Prefix = MirrorUrlPrefix(S.MapMirrorUrl);
    const std::string Count = std::to_string(Files.size());
    std::size_t Completed = 0;
    bool bAllOk = true;
    std::string FirstUnreachable;
    for (std::size_t Index = 0; Index < Files.size(); ++Index) {
        const std::string& Name = Files[Index];
        std::vector<std::string> Logs;
        PushEvent({State::Queued, "map download started " + std::to_string(Index + 1) + "/" + Count + ": " + Name, false});
        bool bOk = false;
        std::string Unreachable;
        if (!Curl.empty() || !Wget.empty()) {
            bOk = DownloadMapArchive(Curl, Wget, MapsDir, Name, Prefix + "/" + UrlEncode(Name), Name, Logs,
                                     [&](const std::string& Line) {
                                         // Progress lines go out while the transfer runs, unlike
                                         // those in Logs, which follow when it is over. A line
                                         // that already starts with "map download " passes
                                         // unchanged; others get that prefix and the map's name,
                                         // so the window can tell which map they concern.
                                         PushEvent({State::Queued,
                                                    Line.rfind("map download ", 0) == 0 ? Line
                                                                                        : "map download " + Name + ": " + Line,
                                                    false});
                                     },
                                     &Unreachable);
        } else {
            Logs.push_back("sync: curl/wget not found and built-in downloader failed for " + Name);
        }
        for (const std::string& Line : Logs)
            PushEvent({State::Queued, Line, false});
        if (bOk) {
            ++Completed;
            PushEvent({State::Queued, "map download complete: " + Name, false});
        } else {
            PushEvent({State::Failed, "map download failed: " + Name + (Unreachable.empty() ? "" : ": " + Unreachable),
                       false});
            // Only the first network reason is kept for the closing message. One failed map does
            // not stop the batch; the loop goes on to the next.
            if (FirstUnreachable.empty())
                FirstUnreachable = Unreachable;
            bAllOk = false;
        }
    }
    // A rescan is asked for as soon as one file arrived, even if the job failed: with 2 of 3 maps
    // the closing event is Failed, reads "2/3" and still sets RescanContent. With none completed
    // there is nothing new to scan.
    const bool bAnyComplete = Completed != 0;
    if (bAllOk)
        PushEvent({State::Complete,
                   "map download complete: " + std::to_string(Completed) + "/" + Count + " maps; rescanning local content",
                   bAnyComplete});
    else
        PushEvent({State::Failed,
                   "map download incomplete: " + std::to_string(Completed) + "/" + Count + " maps downloaded"
                       + (FirstUnreachable.empty() ? "" : "; " + FirstUnreachable),
                   bAnyComplete});
    // Comes last, so that the slot stays taken until the closing event is queued.
    FinishJob(bAllOk ? State::Complete : State::Failed);
}

} // namespace springlobby
