/*
 * Builds a database of the engines, maps and games found on disk. Scan gathers the data roots,
 * drops those that resolve to the same path, and walks their engine, map, game and rapid folders,
 * with the helpers appending to one database passed by reference. Names and versions of maps and
 * games come from Lua info files, read through libarchive or from unpacked folders and picked
 * apart by a small tokenizer; rapid games come from gzip'd version lists. Unreadable folders and
 * archives become warnings and do not end the scan. The system engine locations and the remembered
 * version answers outlive a scan, each behind its own mutex.
 */
#include "spring/localcontentscanner.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/tool_runner.h"
#include "spring/contentsyncmanager_discovery.h"
#include "spring/localcontentscanner_internal.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"

namespace fs = std::filesystem;

namespace springlobby {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be as plain char. The length never changes, so offsets found in the result
// also fit the original text.
std::string ScanLower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Text;
}

// Lua tokens the table reader cares about.
enum class ScanTokenKind
{
    Name,
    String,
    Number,
    Open,
    Close,
    Equals,
    Other,
    End,
};

// For a string, Text is the content without its quotes and with escapes resolved, so Kind alone
// tells the string "name" from the word name. A default token is End, which is what Next returns
// once the text is used up.
struct ScanToken
{
    ScanTokenKind Kind = ScanTokenKind::End;
    std::string Text;
};

// A tolerant tokenizer, not a Lua parser: it reports no errors, and an unfinished string or
// comment simply ends with its line or the text. It holds a view, so the source text must outlive
// it.
class ScanLuaLexer
{
public:
    explicit ScanLuaLexer(std::string_view Source) : Text(Source) {}

    ScanToken Next()
    {
        SkipBlanksAndComments();
        if (Pos >= Text.size())
            return {};
        const char C = Text[Pos];
        if (C == '"' || C == '\'')
            return {ScanTokenKind::String, QuotedString(C)};
        if (C == '[') {
            // A bracket opens either a long string or an index such as t[1]; only the former has a
            // level.
            const std::size_t Level = LongBracketLevel();
            if (Level != std::string_view::npos)
                return {ScanTokenKind::String, LongString(Level)};
            ++Pos;
            return {ScanTokenKind::Other, "["};
        }
        if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
            const std::size_t Start = Pos;
            while (Pos < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '_'))
                ++Pos;
            return {ScanTokenKind::Name, std::string(Text.substr(Start, Pos - Start))};
        }
        // A dot starts a number only when a digit follows, so ".5" is a number while the dots of
        // "a..b" are not. Letters are taken along, which keeps "0x1F" in one token. The text is
        // not converted: a version written 1.10 stays "1.10".
        if (std::isdigit(static_cast<unsigned char>(C)) || (C == '.' && Pos + 1 < Text.size() &&
                                                             std::isdigit(static_cast<unsigned char>(Text[Pos + 1])))) {
            const std::size_t Start = Pos;
            while (Pos < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '.'))
                ++Pos;
            return {ScanTokenKind::Number, std::string(Text.substr(Start, Pos - Start))};
        }
        ++Pos;
        if (C == '{')
            return {ScanTokenKind::Open, "{"};
        if (C == '}')
            return {ScanTokenKind::Close, "}"};
        if (C == '=') {
            // The two characters are taken together so that a comparison is not mistaken for an
            // assignment to the name before it.
            if (Pos < Text.size() && Text[Pos] == '=') {
                ++Pos;
                return {ScanTokenKind::Other, "=="};
            }
            return {ScanTokenKind::Equals, "="};
        }
        return {ScanTokenKind::Other, std::string(1, C)};
    }

private:
    void SkipBlanksAndComments()
    {
        // Comments can follow one another with blanks between them, so the loop goes on until
        // neither is next.
        for (;;) {
            while (Pos < Text.size() && std::isspace(static_cast<unsigned char>(Text[Pos])))
                ++Pos;
            if (Text.substr(Pos, 2) != "--")
                return;
            Pos += 2;
            if (Pos < Text.size() && Text[Pos] == '[') {
                // "--[[" or "--[=[" starts a block comment that may span lines; its text is read
                // as a long string and thrown away. With no long bracket, as in "--[x", the rest
                // of the line is skipped instead.
                const std::size_t Level = LongBracketLevel();
                if (Level != std::string_view::npos) {
                    LongString(Level);
                    continue;
                }
            }
            while (Pos < Text.size() && Text[Pos] != '\n')
                ++Pos;
        }
    }

    // At "[", "[=*[" opens a long bracket: its level, else npos (Pos unchanged).
    std::size_t LongBracketLevel() const
    {
        // For "[==[" at Pos 0, At stops at 3 on the second bracket, and 3 - 0 - 1 gives level 2.
        std::size_t At = Pos + 1;
        while (At < Text.size() && Text[At] == '=')
            ++At;
        if (At < Text.size() && Text[At] == '[')
            return At - Pos - 1;
        return std::string_view::npos;
    }

    // Pos must stand on a bracket whose level LongBracketLevel has just given. The closer needs
    // the same number of equals signs, so "]]" inside "[=[...]=]" is plain text. Without a closer
    // the string runs to the end of the text.
    std::string LongString(std::size_t Level)
    {
        // Both opening brackets and the equals signs between them are skipped, four characters at
        // level 2.
        Pos += Level + 2;
        const std::string Closer = "]" + std::string(Level, '=') + "]";
        const std::size_t End = Text.find(Closer, Pos);
        const std::size_t Stop = End == std::string_view::npos ? Text.size() : End;
        std::string Value(Text.substr(Pos, Stop - Pos));
        Pos = End == std::string_view::npos ? Text.size() : End + Closer.size();
        // Lua drops a line break that directly follows the opening bracket.
        if (!Value.empty() && Value.front() == '\n')
            Value.erase(0, 1);
        return Value;
    }

    std::string QuotedString(char Quote)
    {
        ++Pos;
        std::string Value;
        while (Pos < Text.size() && Text[Pos] != Quote && Text[Pos] != '\n') {
            char C = Text[Pos++];
            if (C == '\\' && Pos < Text.size()) {
                const char E = Text[Pos++];
                switch (E) {
                case 'n': C = '\n'; break;
                case 't': C = '\t'; break;
                case 'r': C = '\r'; break;
                default: C = E; break;
                }
            }
            Value += C;
        }
        // Steps over whatever stopped the loop, the closing quote or the line break.
        if (Pos < Text.size())
            ++Pos;
        return Value;
    }

    std::string_view Text;
    // Never exceeds Text.size(); substr would throw beyond it.
    std::size_t Pos = 0;
};

// Reads at most Bound bytes of an open archive's current member.
std::string ScanReadMember(archive* Archive, std::size_t Bound, bool& bFailed)
{
    std::string Data;
    std::array<char, 65536> Buffer{};
    while (Data.size() < Bound) {
        // The request shrinks near the bound, so the result cannot exceed it; a longer member is
        // cut there without counting as a failure. On a read error the bytes already received are
        // still returned. bFailed is only ever set here, so the caller has to start it as false.
        const la_ssize_t Got = archive_read_data(Archive, Buffer.data(), std::min(Buffer.size(), Bound - Data.size()));
        if (Got < 0) {
            bFailed = true;
            break;
        }
        if (Got == 0)
            break;
        Data.append(Buffer.data(), static_cast<std::size_t>(Got));
    }
    return Data;
}

// The named members (lower-case, relative) of an archive, each bounded. False with Error
// when the archive cannot be read through.
bool ScanReadArchiveMembers(const fs::path& Path, const std::vector<std::string>& Wanted,
                            std::vector<std::string>& Contents, std::string& Error)
{
    // Contents runs parallel to Wanted, and it keeps that length even when reading fails. A member
    // that is missing leaves an empty string in its slot and is not an error.
    Contents.assign(Wanted.size(), {});
    archive* Archive = archive_read_new();
    archive_read_support_format_zip(Archive);
    archive_read_support_format_7zip(Archive);
    bool bOk = archive_read_open_filename(Archive, Path.c_str(), 65536) == ARCHIVE_OK;
    std::size_t Found = 0;
    // Stopping once enough members have been read spares walking the rest of a large archive.
    while (bOk && Found < Wanted.size()) {
        archive_entry* Entry = nullptr;
        const int Status = archive_read_next_header(Archive, &Entry);
        if (Status == ARCHIVE_EOF)
            break;
        // libarchive's codes become more negative as they get worse; after a mere warning the
        // header is still usable, so only codes below that end the reading.
        if (Status < ARCHIVE_WARN) {
            bOk = false;
            break;
        }
        const char* RawName = archive_entry_pathname(Entry);
        // Both sides must be lower-case to match: "./MapInfo.lua" is folded, loses its "./" and
        // then equals "mapinfo.lua". An entry may have no readable name, hence the null test.
        std::string Name = ScanLower(RawName ? RawName : "");
        if (Name.rfind("./", 0) == 0)
            Name.erase(0, 2);
        const auto Match = std::find(Wanted.begin(), Wanted.end(), Name);
        if (Match == Wanted.end() || archive_entry_filetype(Entry) != AE_IFREG)
            continue;
        bool bFailed = false;
        Contents[static_cast<std::size_t>(Match - Wanted.begin())] = ScanReadMember(Archive, kScanMemberBound, bFailed);
        if (bFailed) {
            bOk = false;
            break;
        }
        ++Found;
    }
    if (!bOk) {
        // The error text belongs to the archive object, so it has to be copied before the object
        // is freed.
        const char* Why = archive_error_string(Archive);
        Error = Why ? Why : "unreadable archive";
    }
    archive_read_free(Archive);
    return bOk;
}

// A file below an unpacked folder, bounded; links are not followed.
std::string ScanReadFolderMember(const fs::path& Folder, const std::string& Relative)
{
    // O_NONBLOCK keeps the open from waiting forever if the name turns out to be a FIFO without a
    // writer. A file that cannot be opened gives an empty string, just like a member missing from
    // an archive.
    const int Fd = open((Folder / Relative).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return {};
    std::string Data;
    std::array<char, 65536> Buffer{};
    while (Data.size() < kScanMemberBound) {
        const ssize_t Got = read(Fd, Buffer.data(), std::min(Buffer.size(), kScanMemberBound - Data.size()));
        // A read interrupted by a signal is tried again; any other error ends the reading with
        // what has arrived so far.
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Data.append(Buffer.data(), static_cast<std::size_t>(Got));
    }
    close(Fd);
    return Data;
}

// Depth 1 means directly inside the outermost braces: in { name = "X", sub = { name = "Y" } } the
// answer for "name" is "X". Empty when there is no such value.
std::string ScanFirstValue(std::string_view Lua, std::string_view Key)
{
    std::vector<std::string> Values = ReadLuaTableValues(Lua, 1, Key);
    return Values.empty() ? std::string() : Values.front();
}

// symlink_status looks at the entry itself, so a link to a folder is not a folder here, whereas
// ScanIsFile does accept links.
bool ScanIsFolder(const fs::directory_entry& Entry)
{
    std::error_code Error;
    return Entry.symlink_status(Error).type() == fs::file_type::directory;
}

// Regular files, a link to one included.
bool ScanIsFile(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_regular_file(fs::status(Path, Error));
}

// Sub-entries of a folder; an unreadable folder adds a warning and gives none.
std::vector<fs::directory_entry> ScanList(const fs::path& Folder, LocalContentDatabase& Db)
{
    std::vector<fs::directory_entry> Entries;
    std::error_code Error;
    // A folder that is absent, or is a link, gives an empty list without a warning, since a data
    // root need not have each of the subfolders asked for.
    if (fs::symlink_status(Folder, Error).type() != fs::file_type::directory)
        return Entries;
    fs::directory_iterator It(Folder, Error);
    if (Error) {
        Db.Warnings.push_back("unreadable folder: " + Folder.string() + ": " + Error.message());
        return Entries;
    }
    for (; It != fs::directory_iterator(); It.increment(Error)) {
        if (Error)
            break;
        Entries.push_back(*It);
    }
    // An iterator that fails to advance becomes the end iterator, which ends the loop before its
    // own test can run; the error is therefore looked at again here. Entries read before the
    // failure are kept.
    if (Error)
        Db.Warnings.push_back("unreadable folder: " + Folder.string() + ": " + Error.message());
    return Entries;
}

// Decides by the first bytes of the file and not by its extension: ELF's magic number for Linux,
// "MZ" for Windows. A file that cannot be opened, or is too short, is Unknown.
EnginePlatform ScanPlatformOf(const fs::path& Program)
{
    const int Fd = open(Program.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return EnginePlatform::Unknown;
    unsigned char Head[4] = {};
    const ssize_t Got = read(Fd, Head, sizeof Head);
    close(Fd);
    // The literal is split because E is a hex digit: written as one, the escape would swallow it.
    if (Got == 4 && std::memcmp(Head, "\x7f" "ELF", 4) == 0)
        return EnginePlatform::Linux;
    if (Got >= 2 && Head[0] == 'M' && Head[1] == 'Z')
        return EnginePlatform::Windows;
    return EnginePlatform::Unknown;
}

void ScanEnginesIn(const fs::path& Folder, LocalContentDatabase& Db)
{
    // The order is the preference: the first program found in a folder is taken and the break
    // below ends the search, so a folder holding both names gives one engine.
    const std::vector<std::string> Programs =
        ForceWindowsRules() ? std::vector<std::string>{"spring.exe", "spring"} : std::vector<std::string>{"spring"};
    for (const fs::directory_entry& Entry : ScanList(Folder, Db)) {
        if (!ScanIsFolder(Entry))
            continue;
        for (const std::string& Program : Programs) {
            const fs::path Candidate = Entry.path() / Program;
            if (!ScanIsFile(Candidate))
                continue;
            // The name of the folder serves as the engine's version; the program is not started to
            // ask.
            Db.Engines.push_back({Entry.path().filename().string(), Candidate, ScanPlatformOf(Candidate)});
            break;
        }
    }
}

// Guards ScanSystemLocations, which is copied in and out whole, so no caller works on it unlocked.
std::mutex ScanSystemLock;
SystemEngineLocations ScanSystemLocations;

// A system engine's "--version" answer, kept per program file (path, size, change time) so
// that rescans do not start it again.
std::string ScanSystemEngineVersion(const fs::path& Program)
{
    struct stat Info{};
    if (stat(Program.c_str(), &Info) != 0)
        return {};
    // A path cannot contain a zero byte, so the parts of the key cannot run together. Replacing
    // the program changes its size or time and thereby the key, which leads to a new question.
    const std::string Key = Program.string() + '\0' + std::to_string(Info.st_size) + '\0' +
                            std::to_string(Info.st_mtim.tv_sec) + '.' + std::to_string(Info.st_mtim.tv_nsec);
    static std::mutex MemoLock;
    static std::map<std::string, std::string> Memo;
    {
        // The lock is released while the program runs, so a slow engine does not hold up other
        // lookups. Two threads may then ask the same program at once; the later answer just
        // overwrites the earlier.
        std::lock_guard<std::mutex> Guard(MemoLock);
        if (const auto Found = Memo.find(Key); Found != Memo.end())
            return Found->second;
    }
    CommandOptions Options;
    Options.bOwnSession = true;
    Options.InactivityBound = std::chrono::seconds(10);
    Options.OutputCap = 4096;
    const std::atomic<bool> Never{false};
    const CommandResult Run =
        RunCommandWithProgress({Program.string(), "--version"}, Never, {}, CommandErrorStream::Captured, Options);
    const std::string Version = Run.ExitCode == 0 ? ParseEngineVersionOutput(Run.Output) : std::string();
    std::lock_guard<std::mutex> Guard(MemoLock);
    // An empty answer is remembered too, so a program that fails is not started again until its
    // file changes.
    Memo[Key] = Version;
    return Version;
}

// Linux engine programs outside the engine folders: the package's, then PATH's, once each.
std::vector<fs::path> ScanSystemEnginePrograms(const SystemEngineLocations& Where)
{
    std::vector<fs::path> Candidates;
    // An empty Root leaves the packaged location out; joined to an empty path, the name would be
    // relative to the working folder.
    if (!Where.Root.empty())
        Candidates.push_back(Where.Root / "usr" / "games" / "spring");
    if (const char* Path = std::getenv("PATH"); Where.bSearchPath && Path) {
        const std::string_view All(Path);
        // "/a::/b" has length 6 and gives "/a" (0 to 2), an empty element at 3 that is skipped,
        // and "/b" (4 to 6); From then becomes 7 and the loop ends.
        for (std::size_t From = 0; From <= All.size();) {
            std::size_t To = All.find(':', From);
            if (To == std::string_view::npos)
                To = All.size();
            // An empty element is the working folder: not a place an engine is installed to.
            if (To > From)
                Candidates.push_back(fs::path(std::string(All.substr(From, To - From))) / "spring");
            From = To + 1;
        }
    }
    std::vector<fs::path> Programs;
    std::set<fs::path> Seen;
    for (const fs::path& Candidate : Candidates) {
        std::error_code Error;
        const fs::path Canonical = fs::weakly_canonical(Candidate, Error);
        // The insert comes last, so a candidate claims its canonical path only after passing the
        // other tests. Where two PATH folders are links to one place, the program is listed once,
        // under the path met first. The ELF test keeps out wrapper scripts named "spring".
        if (Error || !ScanIsFile(Candidate) || access(Candidate.c_str(), X_OK) != 0 ||
            ScanPlatformOf(Candidate) != EnginePlatform::Linux || !Seen.insert(Canonical).second)
            continue;
        Programs.push_back(Candidate);
    }
    return Programs;
}

// A system engine's data folder: PREFIX/share/games/spring beside PREFIX/games or PREFIX/bin.
fs::path ScanSystemEngineData(const fs::path& Program)
{
    return Program.parent_path().parent_path() / "share" / "games" / "spring";
}

enum class ScanArchiveKind
{
    None,
    Packed,
    Folder,
};

// The extension is compared without regard to case and must agree with what is on disk: a plain
// file called x.sdd or a folder called x.sd7 is no archive.
ScanArchiveKind ScanKindOf(const fs::directory_entry& Entry)
{
    const std::string Extension = ScanLower(Entry.path().extension().string());
    if (Extension == ".sdd")
        return ScanIsFolder(Entry) ? ScanArchiveKind::Folder : ScanArchiveKind::None;
    if (Extension == ".sd7" || Extension == ".sdz")
        return ScanIsFile(Entry.path()) ? ScanArchiveKind::Packed : ScanArchiveKind::None;
    return ScanArchiveKind::None;
}

// The wanted members of a map or game, from an archive or an unpacked folder.
bool ScanMembers(const fs::path& Path, ScanArchiveKind Kind, const std::vector<std::string>& Wanted,
                 std::vector<std::string>& Contents, LocalContentDatabase& Db)
{
    // This branch cannot fail: a file that is missing or unreadable becomes an empty string, and
    // Contents ends up as long as Wanted, as it does for archives.
    if (Kind == ScanArchiveKind::Folder) {
        Contents.clear();
        for (const std::string& Name : Wanted)
            Contents.push_back(ScanReadFolderMember(Path, Name));
        return true;
    }
    std::string Error;
    if (ScanReadArchiveMembers(Path, Wanted, Contents, Error))
        return true;
    Db.Warnings.push_back("unreadable archive: " + Path.string() + ": " + Error);
    return false;
}

void ScanMapsIn(const fs::path& Folder, LocalContentDatabase& Db)
{
    for (const fs::directory_entry& Entry : ScanList(Folder, Db)) {
        const ScanArchiveKind Kind = ScanKindOf(Entry);
        if (Kind == ScanArchiveKind::None)
            continue;
        std::vector<std::string> Contents;
        // The result is ignored because an unreadable archive is still listed. ScanMembers has
        // added the warning, and the empty name then falls back to the file's stem, "Foo" for
        // "Foo.sd7".
        ScanMembers(Entry.path(), Kind, {"mapinfo.lua"}, Contents, Db);
        LocalMap Map;
        Map.name = Contents.empty() ? std::string() : ScanFirstValue(Contents[0], "name");
        if (Map.name.empty())
            Map.name = Entry.path().stem().string();
        Map.archiveName = Entry.path().filename().string();
        Map.path = Entry.path();
        Db.Maps.push_back(std::move(Map));
    }
}

void ScanGamesIn(const fs::path& Folder, LocalContentDatabase& Db)
{
    for (const fs::directory_entry& Entry : ScanList(Folder, Db)) {
        const ScanArchiveKind Kind = ScanKindOf(Entry);
        if (Kind == ScanArchiveKind::None)
            continue;
        std::vector<std::string> Contents;
        // The order of this list fixes the indexes used below: 0 is the game's info, 1 its sides.
        ScanMembers(Entry.path(), Kind, {"modinfo.lua", "gamedata/sidedata.lua"}, Contents, Db);
        LocalGame Game;
        if (Contents.size() == 2) {
            Game.name = ScanFirstValue(Contents[0], "name");
            Game.version = ScanFirstValue(Contents[0], "version");
            // Sides are tables inside a table, { { name = "A" }, { name = "B" } }, so their names
            // sit at depth 2 and come out in file order.
            Game.sideNames = ReadLuaTableValues(Contents[1], 2, "name");
        }
        if (Game.name.empty())
            Game.name = Entry.path().stem().string();
        Game.archiveName = Entry.path().filename().string();
        Game.path = Entry.path();
        Db.Games.push_back(std::move(Game));
    }
}

// A gzip'd versions list, unpacked up to its bound.
bool ScanReadGzip(const fs::path& Path, std::string& Text, std::string& Error)
{
    archive* Archive = archive_read_new();
    // Gzip is a filter to libarchive, not an archive format. The raw format presents the unpacked
    // stream as one nameless member, so a single header is read before the data.
    archive_read_support_filter_gzip(Archive);
    archive_read_support_format_raw(Archive);
    bool bOk = archive_read_open_filename(Archive, Path.c_str(), 65536) == ARCHIVE_OK;
    archive_entry* Entry = nullptr;
    if (bOk)
        bOk = archive_read_next_header(Archive, &Entry) == ARCHIVE_OK;
    if (bOk) {
        bool bFailed = false;
        // Text is set even if the reading fails partway, which lets the caller use the part that
        // was unpacked.
        Text = ScanReadMember(Archive, kScanVersionsBound, bFailed);
        bOk = !bFailed;
    }
    if (!bOk) {
        const char* Why = archive_error_string(Archive);
        Error = Why ? Why : "unreadable list";
    }
    archive_read_free(Archive);
    return bOk;
}

// Expects rapid/HOST/REPO/versions.gz below the root and the packages themselves in the root's
// shared packages folder. A list may name versions that were not downloaded, so a line becomes a
// game only when its .sdp file exists.
void ScanRapidIn(const fs::path& Root, LocalContentDatabase& Db)
{
    const fs::path Packages = Root / "packages";
    for (const fs::directory_entry& Host : ScanList(Root / "rapid", Db)) {
        if (!ScanIsFolder(Host))
            continue;
        for (const fs::directory_entry& Repo : ScanList(Host.path(), Db)) {
            if (!ScanIsFolder(Repo))
                continue;
            const fs::path List = Repo.path() / "versions.gz";
            if (!ScanIsFile(List))
                continue;
            std::string Text;
            std::string Error;
            if (!ScanReadGzip(List, Text, Error)) {
                Db.Warnings.push_back("unreadable archive: " + List.string() + ": " + Error);
                // A damaged list still contributes the lines unpacked before the damage; it is
                // passed over only when nothing came out.
                if (Text.empty())
                    continue;
            }
            for (RapidVersionLine& Line : ParseRapidVersions(Text)) {
                const fs::path Package = Packages / (Line.Hash + ".sdp");
                // A hash containing a slash would name a file outside the packages folder, so that
                // line is skipped before the disk is asked.
                if (Line.Hash.find('/') != std::string::npos || !ScanIsFile(Package))
                    continue;
                LocalGame Game;
                Game.name = std::move(Line.Name);
                Game.archiveName = Line.Hash + ".sdp";
                Game.version = std::move(Line.Tag);
                // Hash is moved from last, because the archive name above is still built from it.
                Game.checksum = std::move(Line.Hash);
                Game.path = Package;
                Db.Games.push_back(std::move(Game));
            }
        }
    }
}

// Visits each line of Text (a CR before its LF dropped) until Visit returns true.
template <typename Visitor> void ScanEachLine(std::string_view Text, Visitor Visit)
{
    // Blank lines are visited too, but a final line break adds no extra line: "a\r\n\nb" gives
    // "a", "" and "b".
    std::size_t Start = 0;
    while (Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos)
            End = Text.size();
        std::string_view Line = Text.substr(Start, End - Start);
        Start = End + 1;
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        if (Visit(Line))
            return;
    }
}

// The sort is stable, so entries with equal paths stay in the order they were found.
template <typename T> void ScanSortByPath(std::vector<T>& Items)
{
    std::stable_sort(Items.begin(), Items.end(), [](const T& A, const T& B) { return A.path < B.path; });
}

} // namespace

// Collects the values of "Key = value" pairs that lie exactly Depth braces deep, with the key
// compared without regard to case. Working on tokens means that braces and equals signs inside
// strings or comments do not disturb the depth. A key written as ["name"] is not matched, because
// the token before its equals sign is a bracket and not a name.
std::vector<std::string> ReadLuaTableValues(std::string_view Text, int Depth, std::string_view Key)
{
    std::vector<std::string> Values;
    ScanLuaLexer Lexer(Text);
    int Level = 0;
    ScanToken Previous;
    ScanToken Current = Lexer.Next();
    while (Current.Kind != ScanTokenKind::End) {
        if (Current.Kind == ScanTokenKind::Open) {
            ++Level;
        } else if (Current.Kind == ScanTokenKind::Close) {
            // A stray closing brace must not push the level below zero, or the tables after it
            // would be counted one level too shallow.
            Level = std::max(0, Level - 1);
        } else if (Current.Kind == ScanTokenKind::Equals && Level == Depth && Previous.Kind == ScanTokenKind::Name &&
                   ScanLower(Previous.Text) == ScanLower(std::string(Key))) {
            ScanToken Value = Lexer.Next();
            // Only literals count; a value that starts with a variable or a function call is left
            // out.
            if (Value.Kind == ScanTokenKind::String || Value.Kind == ScanTokenKind::Number)
                Values.push_back(std::move(Value.Text));
            Previous = Value;
            Current = Lexer.Next();
            continue;
        }
        Previous = std::move(Current);
        Current = Lexer.Next();
    }
    return Values;
}

// The first three commas separate fields and the remainder is kept whole, so the last field may
// contain commas itself: "a:b,12ab,,Game, v2" gives "a:b", "12ab", "" and "Game, v2". The visitor
// returns false throughout, so a line with too few commas is skipped and the next one is read.
std::vector<RapidVersionLine> ParseRapidVersions(std::string_view Text)
{
    std::vector<RapidVersionLine> Lines;
    ScanEachLine(Text, [&](std::string_view Line) {
        std::array<std::string_view, 3> Fields;
        for (std::string_view& Field : Fields) {
            const std::size_t Comma = Line.find(',');
            if (Comma == std::string_view::npos)
                return false;
            Field = Line.substr(0, Comma);
            Line.remove_prefix(Comma + 1);
        }
        if (!Fields[1].empty())
            Lines.push_back({std::string(Fields[0]), std::string(Fields[1]), std::string(Fields[2]), std::string(Line)});
        return false;
    });
    return Lines;
}

std::string ParseEngineVersionOutput(std::string_view Output)
{
    std::string Version;
    ScanEachLine(Output, [&](std::string_view Line) {
        const std::size_t At = ScanLower(std::string(Line)).find("version ");
        if (At == std::string::npos)
            return false;
        // Eight is the length of "version ". In "Spring Version 105.0" it is found at 7, so 15
        // characters go and "105.0" remains, cut from the original line and not from its
        // lower-case copy.
        Line.remove_prefix(At + 8);
        while (!Line.empty() && std::isspace(static_cast<unsigned char>(Line.front())))
            Line.remove_prefix(1);
        while (!Line.empty() && std::isspace(static_cast<unsigned char>(Line.back())))
            Line.remove_suffix(1);
        Version = Line;
        // If nothing follows the word, the search goes on with the next line.
        return !Version.empty();
    });
    return Version;
}

void SetSystemEngineLocations(const SystemEngineLocations& Locations)
{
    std::lock_guard<std::mutex> Guard(ScanSystemLock);
    ScanSystemLocations = Locations;
}

SystemEngineLocations GetSystemEngineLocations()
{
    std::lock_guard<std::mutex> Guard(ScanSystemLock);
    return ScanSystemLocations;
}

// Works in a fixed order: roots first, then engine folders, then system engines, and last the
// maps, games and rapid packages of each root. System engines have to come after the engine
// folders, since they are checked against the engines already found.
LocalContentDatabase LocalContentScanner::Scan(const Settings& S) const
{
    LocalContentDatabase Db;
    const SystemEngineLocations System = GetSystemEngineLocations();
    // The engine folders' programs are version-named; a system engine says its version.
    const std::vector<fs::path> SystemPrograms =
        ForceWindowsRules() ? std::vector<fs::path>{} : ScanSystemEnginePrograms(System);
    std::vector<fs::path> Candidates;
    // The order counts for duplicates and for ScannedPaths: the write folder comes first, then the
    // configured paths, then the defaults.
    Candidates.push_back(ContentWritePath(S));
    Candidates.insert(Candidates.end(), S.ContentPaths.begin(), S.ContentPaths.end());
    Candidates.push_back(DefaultSpringDataDir());
    if (!System.Root.empty())
        Candidates.push_back(System.Root / "usr" / "share" / "games" / "spring");
    for (const fs::path& Program : SystemPrograms)
        Candidates.push_back(ScanSystemEngineData(Program));

    std::vector<fs::path> Roots;
    std::set<fs::path> Seen;
    for (const fs::path& Candidate : Candidates) {
        if (Candidate.empty())
            continue;
        std::error_code Error;
        const fs::file_status Status = fs::status(Candidate, Error);
        if (Error || !fs::is_directory(Status)) {
            // A folder that does not exist is an ordinary case and stays silent; other errors,
            // such as denied access, are reported.
            if (Error && Error != std::errc::no_such_file_or_directory)
                Db.Warnings.push_back("unreadable folder: " + Candidate.string() + ": " + Error.message());
            continue;
        }
        const fs::path Canonical = fs::weakly_canonical(Candidate, Error);
        // If the path cannot be resolved, the spelling given is used for both the comparison and
        // the scan.
        if (!Seen.insert(Error ? Candidate : Canonical).second)
            continue;
        Roots.push_back(Error ? Candidate : Canonical);
    }

    std::vector<fs::path> EngineFolders = DefaultEngineSearchRoots();
    for (const fs::path& Root : Roots) {
        EngineFolders.push_back(Root / "engine");
        EngineFolders.push_back(Root / "engines");
    }
    // The default search roots may overlap the data roots, or "engines" may be a link to "engine";
    // comparing resolved paths keeps an engine from being listed twice.
    std::set<fs::path> SeenEngineFolders;
    for (const fs::path& Folder : EngineFolders) {
        std::error_code Error;
        const fs::path Key = fs::weakly_canonical(Folder, Error);
        // The resolved path is handed on because ScanList returns nothing for a link, so a linked
        // engine folder would otherwise look empty.
        if (SeenEngineFolders.insert(Error ? Folder : Key).second)
            ScanEnginesIn(Error ? Folder : Key, Db);
    }
    for (const fs::path& Program : SystemPrograms) {
        std::error_code Error;
        const fs::path Canonical = fs::weakly_canonical(Program, Error);
        // An engine already found in a folder is not started just to learn its version.
        const bool bKnown = std::any_of(Db.Engines.begin(), Db.Engines.end(), [&](const LocalEngine& Engine) {
            std::error_code Ignored;
            return fs::weakly_canonical(Engine.path, Ignored) == Canonical;
        });
        if (bKnown)
            continue;
        std::string Version = ScanSystemEngineVersion(Program);
        // Without a version there is nothing to list the engine under, so it is left out with a
        // warning.
        if (Version.empty()) {
            Db.Warnings.push_back("engine without a version: " + Program.string());
            continue;
        }
        Db.Engines.push_back({std::move(Version), Program, EnginePlatform::Linux});
    }
    for (const fs::path& Root : Roots) {
        Db.ScannedPaths.push_back(Root);
        ScanMapsIn(Root / "maps", Db);
        ScanGamesIn(Root / "games", Db);
        ScanRapidIn(Root, Db);
    }
    // Folder iteration has no defined order; sorting keeps the result the same from one scan to
    // the next while the content is unchanged.
    ScanSortByPath(Db.Engines);
    ScanSortByPath(Db.Maps);
    ScanSortByPath(Db.Games);
    return Db;
}

} // namespace springlobby
