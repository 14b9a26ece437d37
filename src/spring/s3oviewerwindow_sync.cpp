// The TechA asset mirror.
//
// [SECTION] Text helpers: quotes, home expansion, shell quoting, tokens, output lines
// [SECTION] Source classification: the GitHub address matcher and the branch check
// [SECTION] Command runner: one shell command with its output streamed to the status
// [SECTION] TechAAssetSync: defaults and the synchronous local mirror
// [SECTION] Window side: the job, its publishing, the poll and the shutdown
//
// Commands go through "/bin/sh -c" with every name ShellQuote'd, run by tool_runner: stdin
// from /dev/null, close-on-exec pipes, a session of their own (no terminal to prompt on) and,
// for git, an environment that refuses prompts and bounds a stalled transfer.

#include "spring/s3oviewerwindow_sync.h"

#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "services/app_paths.h"
#include "services/tool_runner.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_sync_internal.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

// [SECTION] Text helpers -----------------------------------------------------------------------

namespace tarvik_spring {

const std::string& TechAGitHost()
{
    // Built on first use and kept for the life of the process, so a later change to the variable
    // has no effect. An empty value counts as unset.
    static const std::string Host = [] {
        const char* Value = std::getenv("TARVIK_TECHA_GIT_HOST");
        return std::string(Value && *Value ? Value : "github.com");
    }();
    return Host;
}

// Trims the outside first, then takes off one layer of quotes when both ends carry the same mark.
// Space inside the quotes stays, and a lone quote mark is left alone because two characters are
// needed.
std::string StripMatchingQuotes(std::string_view Text)
{
    std::string T = TrimCopy(Text);
    if (T.size() >= 2 && (T.front() == '\'' || T.front() == '"') && T.back() == T.front())
        return T.substr(1, T.size() - 2);
    return T;
}

// Only a leading home reference followed by "/" or by nothing is expanded: with HOME at /home/u,
// "~/ta" becomes "/home/u/ta", while "~ta" stays as it is. Quotes come off even when HOME is
// unset.
std::string ExpandUserPath(std::string_view RawPath)
{
    std::string T = StripMatchingQuotes(RawPath);
    const char* Home = std::getenv("HOME");
    if (!Home || !*Home)
        return T;
    for (const char* Alone : {"~", "$HOME", "${HOME}"}) {
        const std::string Prefix = std::string(Alone) + "/";
        if (T == Alone)
            return Home;
        if (T.rfind(Prefix, 0) == 0)
            return (fs::path(Home) / T.substr(Prefix.size())).string();
    }
    return T;
}

// Inside single quotes the shell treats each character literally except the quote itself, so a
// quote closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'. An empty
// value becomes '' and remains an argument.
std::string ShellQuote(std::string_view Value)
{
    std::string Out = "'";
    for (char C : Value) {
        if (C == '\'')
            Out += "'\\''";
        else
            Out += C;
    }
    Out += "'";
    return Out;
}

std::string SanitizePathToken(std::string_view Value)
{
    if (Value.empty())
        return "repo";
    std::string Out(Value);
    for (char& C : Out) {
        const unsigned char U = static_cast<unsigned char>(C);
        // The range test comes before isalnum so that the locale cannot let bytes above 0x7f
        // through; a two-byte UTF-8 letter becomes two underscores.
        const bool bKeep = (U < 0x80 && std::isalnum(U)) || C == '-' || C == '.' || C == '_';
        if (!bKeep)
            C = '_';
    }
    return Out;
}

// Removes line ends at the back and carriage returns at the front, but leaves spaces, so indented
// output keeps its shape.
std::string TrimSyncOutputLine(std::string_view Line)
{
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
        Line.remove_suffix(1);
    while (!Line.empty() && Line.front() == '\r')
        Line.remove_prefix(1);
    return std::string(Line);
}

std::string CompactSyncOutputLine(std::string_view Line)
{
    if (Line.size() <= 96)
        return std::string(Line);
    // The tail is kept, where a long path has its file name. Three dots and 93 bytes make 96, the
    // same length as the longest line passed through whole.
    return "..." + std::string(Line.substr(Line.size() - 93));
}

// Status is the raw word from wait, not an exit code: on Linux an exit with code 1 arrives as 256
// and prints as exit=1. The -1 test must come first, as -1 is not a wait status to decode.
std::string ProcessExitStatusText(int Status)
{
    if (Status == -1)
        return "process failed to close";
    if (WIFEXITED(Status))
        return "exit=" + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status))
        return "signal=" + std::to_string(WTERMSIG(Status));
    return "status=" + std::to_string(Status);
}

// [SECTION] Source classification ----------------------------------------------------------------

namespace {

// ASCII case folding only: addresses are matched byte by byte.
char SyncLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

bool SyncStartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (std::size_t I = 0; I < Prefix.size(); ++I)
        if (SyncLower(Text[I]) != SyncLower(Prefix[I]))
            return false;
    return true;
}

bool SyncEndsWithNoCase(std::string_view Text, std::string_view Suffix)
{
    return Text.size() >= Suffix.size() && SyncStartsWithNoCase(Text.substr(Text.size() - Suffix.size()), Suffix);
}

// The white space of the address pattern's character classes (the C locale's isspace).
bool SyncIsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

// One or more bytes that are neither "/" nor white space, from Pos; its length, 0 for none.
std::size_t SyncSegmentLength(std::string_view Text, std::size_t Pos)
{
    std::size_t End = Pos;
    while (End < Text.size() && Text[End] != '/' && !SyncIsSpace(Text[End]))
        ++End;
    return End - Pos;
}

// Views into the text being matched, so they hold only as long as that text does. After a failed
// match some may already be set; use them only when the matcher returned true.
struct SyncAddressParts
{
    std::string_view Scheme, Host, Owner, Repo, Branch;
};

// The whole text against
//   (https?)://HOST/([^/\s]+)/([^/\s]+?)(\.git)?(/tree/([^/\s]+).*)?/?   (letter case ignored)
// where "." never matches a line feed or a carriage return. The repository segment ends at
// the first "/" or white space; being lazy, it gives up a final ".git" when something is
// left before it.
bool SyncMatchGitHubAddress(std::string_view S, const std::string& Host, SyncAddressParts& Out)
{
    std::size_t Pos = 0;
    if (SyncStartsWithNoCase(S, "https://"))
        Pos = 8;
    else if (SyncStartsWithNoCase(S, "http://"))
        Pos = 7;
    else
        return false;
    // Pos stands after "://", so three less leaves the scheme: 8 - 3 = 5 for https and 7 - 3 = 4
    // for http.
    Out.Scheme = S.substr(0, Pos - 3);
    // The slash is part of the comparison, so a longer host name that merely begins with Host does
    // not match.
    if (Host.empty() || !SyncStartsWithNoCase(S.substr(Pos), Host + "/"))
        return false;
    Out.Host = S.substr(Pos, Host.size());
    Pos += Host.size() + 1;
    const std::size_t OwnerLength = SyncSegmentLength(S, Pos);
    if (OwnerLength == 0 || Pos + OwnerLength >= S.size() || S[Pos + OwnerLength] != '/')
        return false;
    Out.Owner = S.substr(Pos, OwnerLength);
    Pos += OwnerLength + 1;
    std::size_t RepoLength = SyncSegmentLength(S, Pos);
    if (RepoLength == 0)
        return false;
    const std::string_view Segment = S.substr(Pos, RepoLength);
    Pos += RepoLength;
    // Longer than four means something is left before the suffix; a repository named just ".git"
    // keeps its name.
    if (RepoLength > 4 && SyncEndsWithNoCase(Segment, ".git"))
        RepoLength -= 4;
    // Pos has already moved past the whole segment, suffix included, so the start is found by
    // stepping back its full length and only the shortened length is taken.
    Out.Repo = S.substr(Pos - Segment.size(), RepoLength);
    Out.Branch = {};
    const std::string_view Rest = S.substr(Pos);
    if (Rest.empty() || Rest == "/")
        return true;
    if (!SyncStartsWithNoCase(Rest, "/tree/"))
        return false;
    // Counting starts at 6, the length of "/tree/", and stops at the next slash, so
    // "/tree/master/" gives "master".
    const std::size_t BranchLength = SyncSegmentLength(Rest, 6);
    if (BranchLength == 0)
        return false;
    Out.Branch = Rest.substr(6, BranchLength);
    // ".*" then "/?": anything but a line break up to the end.
    return Rest.find_first_of("\n\r", 6 + BranchLength) == std::string_view::npos;
}

} // namespace

// Sorts a source into local or remote by its prefix alone; no file or network is touched. An
// address on the configured host is rebuilt as a plain clone address with its branch split off:
// owner O, repository R and branch dev give the key O_R_dev.
GitRemoteSource ClassifyTechASource(std::string_view Source)
{
    GitRemoteSource Out;
    const bool bGitAt = SyncStartsWithNoCase(Source, "git@");
    // Anything without one of the three prefixes is left for the caller to treat as a local
    // folder.
    if (!bGitAt && !SyncStartsWithNoCase(Source, "https://") && !SyncStartsWithNoCase(Source, "http://"))
        return Out;
    Out.bRemote = true;
    SyncAddressParts Parts;
    if (!bGitAt && SyncMatchGitHubAddress(Source, TechAGitHost(), Parts)) {
        Out.CloneUrl = std::string(Parts.Scheme) + "://" + std::string(Parts.Host) + "/" + std::string(Parts.Owner) +
                       "/" + std::string(Parts.Repo) + ".git";
        Out.Branch = std::string(Parts.Branch);
        std::string Key = std::string(Parts.Owner) + "_" + std::string(Parts.Repo);
        if (!Out.Branch.empty())
            Key += "_" + Out.Branch;
        Out.CacheKey = SanitizePathToken(Key);
        return Out;
    }
    // Remote addresses the matcher does not know are handed to git as typed, with no branch set
    // here, and the whole text makes the cache key.
    Out.CloneUrl = std::string(Source);
    Out.CacheKey = SanitizePathToken(Source);
    return Out;
}

// Applies main parts of git's naming rules before a name reaches a command line. ShellQuote stops
// the shell from splitting a name, but git would still take a leading "-" as an option.
// "feature/x" passes, "v1..v2" does not.
bool IsValidTechABranch(std::string_view Branch)
{
    if (Branch.empty() || Branch.front() == '-' || Branch.back() == '/' || SyncEndsWithNoCase(Branch, ".lock"))
        return false;
    if (Branch.find("..") != std::string_view::npos || Branch.find("@{") != std::string_view::npos)
        return false;
    for (char C : Branch) {
        const unsigned char U = static_cast<unsigned char>(C);
        // The unsigned copy matters: with a signed char, bytes above 0x7f would be negative and
        // count as control characters.
        if (U < 0x20 || U == 0x7f || C == ' ' || std::string_view("~^:?*[\\").find(C) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace tarvik_spring

using namespace tarvik_spring;

// [SECTION] Command runner --------------------------------------------------------------------------

namespace {

// The order is part of the logic: required folders stand first, and SyncRunSteps tells them from
// optional ones by index. Here only "weapons" may be missing.
constexpr const char* kTechAFolders[] = {"objects3d", "unittextures", "units", "weapons"};
// Must equal the length of the array above, as SyncRunSteps loops by this number and shows it in
// its progress text.
constexpr int kTechAFolderCount = 4;
constexpr int kTechARequiredFolders = 3; // the first three

// Never set: a disowned job lets its commands end on their own.
const std::atomic<bool> kSyncNeverCancel{false};

// The extra environment of a git run; rsync between local folders needs none of it.
std::vector<std::string> SyncGitEnvironment(bool bSshAddress)
{
    // With prompts off, git fails on a private repository instead of waiting for a password. The
    // other two make an HTTP transfer give up after 60 seconds below 1000 bytes per second.
    std::vector<std::string> Env = {"GIT_TERMINAL_PROMPT=0", "GIT_HTTP_LOW_SPEED_LIMIT=1000",
                                    "GIT_HTTP_LOW_SPEED_TIME=60"};
    const char* UserSsh = std::getenv("GIT_SSH_COMMAND");
    // A command the user has set is kept. Otherwise batch mode forbids questions, and four
    // unanswered probes 15 seconds apart end a dead connection after about a minute.
    if (bSshAddress && !(UserSsh && *UserSsh))
        Env.push_back("GIT_SSH_COMMAND=ssh -o BatchMode=yes -o ServerAliveInterval=15 -o ServerAliveCountMax=4");
    return Env;
}

// Output pieces as fgets with a 1024-byte buffer gives them: up to and with a line feed, or
// 1023 bytes of a longer line.
class SyncLineSplitter
{
public:
    explicit SyncLineSplitter(std::function<void(const std::string&)> OnPiece) : OnPiece(std::move(OnPiece)) {}

    // Chunks may break anywhere, so an unfinished line waits in Pending: "ab" and then "c\nd"
    // delivers "abc" and keeps "d".
    void Feed(std::string_view Chunk)
    {
        for (char C : Chunk) {
            Pending += C;
            if (C == '\n' || Pending.size() == 1023)
                Flush();
        }
    }
    // Hands over what is pending and drops lines that are blank once trimmed. Calling it with
    // nothing pending does nothing, so the final flush is harmless after a complete last line.
    void Flush()
    {
        if (Pending.empty())
            return;
        // Trimmed before it is shortened, so line ends do not use up any of the 96 bytes.
        const std::string Line = CompactSyncOutputLine(TrimSyncOutputLine(Pending));
        Pending.clear();
        if (!Line.empty())
            OnPiece(Line);
    }

private:
    std::function<void(const std::string&)> OnPiece;
    std::string Pending;
};

// Runs Command + " 2>&1" through the shell; OnLine sees each non-empty output line. The
// program's wait status, or -1 when the shell could not be started (OutStarted false). The
// shell execs the program, so a signal that ends it is not turned into the shell's exit 128+N.
int SyncRunShell(const std::string& Command, const std::vector<std::string>& Env, bool bBounded,
                 const std::function<void(const std::string&)>& OnLine, bool& OutStarted)
{
    CommandOptions Options;
    Options.Env = Env;
    Options.bOwnSession = true;
    // The git steps pass true and keep the default bound; the rsync callers pass false, as a local
    // copy may be silent for long.
    if (!bBounded)
        Options.InactivityBound = std::chrono::milliseconds::zero();
    SyncLineSplitter Lines(OnLine);
    // Because of exec, Command must be one simple command: in "a && b" the shell would be replaced
    // by a, and b would never run.
    const CommandResult R = RunCommandWithProgress(
        {"/bin/sh", "-c", "exec " + Command + " 2>&1"}, kSyncNeverCancel,
        [&](std::string_view Chunk, bool bFinal) {
            // Fed before the flush, so a last line without a line feed is still delivered.
            Lines.Feed(Chunk);
            if (bFinal)
                Lines.Flush();
        },
        CommandErrorStream::Captured, Options);
    OutStarted = R.StartFailure == CommandStartFailure::None;
    return OutStarted ? R.WaitStatus : -1;
}

// The -1 for a shell that did not start is ruled out before the macros see it.
bool SyncExitedZero(int Status)
{
    return Status != -1 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Regular files below Root, links counted by their targets; folders that may not be opened
// and entries of unknown type are skipped, any other error ends the count.
unsigned long long SyncCountFiles(const fs::path& Root)
{
    unsigned long long Count = 0;
    std::error_code Ec;
    // A Root that is missing or fails to open sets Ec, and the count stays 0. Linked directories
    // are not entered, since the option to follow them is not given.
    fs::recursive_directory_iterator It(Root, fs::directory_options::skip_permission_denied, Ec);
    for (; !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec)) {
        // A separate error code keeps one entry whose type cannot be read from ending the walk,
        // which the loop condition would do if Ec were reused.
        std::error_code TypeEc;
        if (It->is_regular_file(TypeEc) && !TypeEc)
            ++Count;
    }
    return Count;
}

// Damage from the job: the status texts change without input.
void SyncReportDamage()
{
    // With no application object or renderer there is nothing to redraw. The publisher calls this
    // from the job while it holds the record's mutex.
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Telemetry);
}

} // namespace

// [SECTION] TechAAssetSync ---------------------------------------------------------------------

std::string TechAAssetSync::DefaultSourceRepoPath()
{
    // This is a web address, which the worker can clone; TechAAssetSync::Sync takes only an
    // existing folder and refuses it.
    return "https://" + TechAGitHost() + "/techannihilation/TA/tree/master/";
}

std::string TechAAssetSync::DefaultCachePath()
{
    const char* Home = std::getenv("HOME");
    if (Home && *Home)
        return (fs::path(Home) / ".local" / "share" / "tarvik" / "TechA").string();
    return (fs::path(AppPaths::RuntimeDir()) / "TechA").string();
}

// Copies from a local folder and blocks until done. OutLog is replaced on each return: a single
// message when the paths fail, the running report afterwards. It stops at the first failed copy,
// and folders already mirrored stay updated.
bool TechAAssetSync::Sync(const std::string& SourceRepoPath, const std::string& CachePath, std::string& OutLog)
{
    OutLog.clear();
    const std::string Source = ExpandUserPath(SourceRepoPath);
    const std::string Cache = ExpandUserPath(CachePath);
    if (Source.empty()) {
        OutLog = "TechA source repo path is empty.";
        return false;
    }
    if (Cache.empty()) {
        OutLog = "TechA cache path is empty.";
        return false;
    }
    std::error_code Ec;
    if (!fs::is_directory(Source, Ec)) {
        OutLog = "TechA source repo path is not a directory: " + Source;
        // The typed text is added only when trimming or expansion changed it, to show where the
        // tested path came from.
        if (Source != SourceRepoPath)
            OutLog += "\nraw source=" + SourceRepoPath;
        if (Ec)
            OutLog += "\nfilesystem error=" + Ec.message();
        return false;
    }
    Ec.clear();
    fs::create_directories(Cache, Ec);
    if (Ec) {
        OutLog = "Failed to create TechA cache path: " + Ec.message();
        return false;
    }
    std::string Log = "TechA sync\nsource=" + Source + "\ncache=" + Cache + "\n";
    for (const char* Folder : kTechAFolders) {
        const std::string From = (fs::path(Source) / Folder).string();
        const std::string To = (fs::path(Cache) / Folder).string();
        Ec.clear();
        // Here any missing folder is merely skipped, so a source with none of the four still
        // returns true; SyncRunSteps is stricter.
        if (!fs::is_directory(From, Ec)) {
            Log += "skip missing folder: " + From + "\n";
            continue;
        }
        Ec.clear();
        fs::create_directories(To, Ec);
        if (Ec) {
            Log += "failed to create destination: " + To + " -> " + Ec.message() + "\n";
            OutLog = Log;
            return false;
        }
        // The slash after the source makes rsync copy the folder's contents; without it the result
        // would land in units/units. With --delete, files gone from the source also vanish from
        // the cache, so nothing else should be kept in these folders.
        const std::string Command = "rsync -av --delete " + ShellQuote(From + "/") + " " + ShellQuote(To + "/");
        Log += "run: " + Command + "\n";
        // Only the status goes into this report; the output is dropped.
        bool bStarted = false;
        const int Status = SyncRunShell(Command, {}, false, [](const std::string&) {}, bStarted);
        Log += "result: " + std::to_string(Status) + "\n";
        // Covers a failed start as well, since SyncRunShell reports that as -1.
        if (Status != 0) {
            OutLog = Log;
            return false;
        }
    }
    OutLog = Log;
    return true;
}

// [SECTION] Window side --------------------------------------------------------------------------

void TechAUnitBrowserWindow::RefreshUnitIndex()
{
    UnitIndex.Rebuild(TechACachePath);
}

// Both texts change under one lock, so a poll cannot see a new status beside an old log.
void TechAUnitBrowserWindow::SetTechASyncProgress(const std::string& Status, const std::string& Log)
{
    std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
    TechASync->TechASyncStatus = Status;
    TechASync->TechASyncLog = Log;
}

void TechAUnitBrowserWindow::FinishTechASync(bool bSucceeded, const std::string& Status, const std::string& Log)
{
    std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
    TechASync->bTechASyncRunning = false;
    TechASync->bTechASyncFinished = true;
    TechASync->bTechASyncSucceeded = bSucceeded;
    // Left unconsumed so that the next poll reports the result exactly once.
    TechASync->bTechASyncResultConsumed = false;
    TechASync->TechASyncStatus = Status;
    TechASync->TechASyncLog = Log;
}

namespace {

// The job's view of its window: every publish runs the alive test and the update under the
// record's mutex, so the window cannot go between the two.
class SyncPublisher
{
public:
    SyncPublisher(std::weak_ptr<std::atomic<bool>> Token, std::uint64_t Generation,
                  std::shared_ptr<TechASyncRecord> Record, TechAUnitBrowserWindow* Owner)
        : Token(std::move(Token)), Generation(Generation), Record(std::move(Record)), Owner(Owner)
    {
    }

    // Belongs to the job and is extended without a lock; the window sees only the copy that
    // Publish puts into the record.
    std::string Log;

    void Status(const std::string& Text) { Publish(false, false, Text); }
    // Logs Message and ends the job with it; false for the caller's return.
    bool Fail(const std::string& Message)
    {
        Log += Message + "\n";
        Publish(true, false, Message);
        return false;
    }
    void Succeed(const std::string& Message) { Publish(true, true, Message); }

private:
    // Record mutex held.
    bool AliveLocked() const
    {
        // The token is tested first because Owner is a plain pointer that may dangle once the
        // window has gone; its generation is read only after the token says the window lives. A
        // different generation means a newer sync has started or shutdown has run.
        const std::shared_ptr<std::atomic<bool>> Alive = Token.lock();
        return Alive && Alive->load() && Owner && Owner->TechASyncGeneration.load() == Generation;
    }
    // Once the window is gone or has moved on, the update is dropped without a word. The job
    // itself runs on, only unheard.
    void Publish(bool bFinish, bool bSucceeded, const std::string& Text)
    {
        if (!Record)
            return;
        std::lock_guard<std::mutex> Lock(Record->TechASyncMutex);
        if (!AliveLocked())
            return;
        // The flags change in the same locked step as the texts, so a poll that sees the job
        // finished also sees its final message and log.
        if (bFinish) {
            Record->bTechASyncRunning = false;
            Record->bTechASyncFinished = true;
            Record->bTechASyncSucceeded = bSucceeded;
            Record->bTechASyncResultConsumed = false;
        }
        Record->TechASyncStatus = Text;
        Record->TechASyncLog = Log;
        SyncReportDamage();
    }

    std::weak_ptr<std::atomic<bool>> Token;
    std::uint64_t Generation;
    std::shared_ptr<TechASyncRecord> Record;
    TechAUnitBrowserWindow* Owner;
};

// The job's steps after the path checks; false once it has failed.
bool SyncRunSteps(SyncPublisher& Job, const std::string& Source, const std::string& RawSource,
                  const std::string& Cache)
{
    std::error_code Ec;
    fs::create_directories(Cache, Ec);
    if (Ec)
        return Job.Fail("Failed to create TechA cache path: " + Ec.message());

    // Runs a command whose output goes to the log and the status.
    const auto RunStreaming = [&Job](const std::string& Command, const std::string& Prefix,
                                     const std::vector<std::string>& Env) {
        // Logged before the start, so the command shows in the log even when it cannot be
        // launched.
        Job.Log += "run: " + Command + "\n";
        Job.Status(Prefix + " running...");
        bool bStarted = false;
        // Each line goes to the log as well as the status, unlike the rsync output further down.
        const int Status = SyncRunShell(Command, Env, true, [&](const std::string& Line) {
            Job.Log += Line + "\n";
            Job.Status(Prefix + " | " + Line);
        }, bStarted);
        if (!bStarted) {
            Job.Log += "failed to start command\n";
            return false;
        }
        Job.Log += "result: " + ProcessExitStatusText(Status) + "\n";
        return SyncExitedZero(Status);
    };

    // Root is where the folders are copied from: the source itself when local, or the clone once
    // git has finished. The mirroring below is the same for both.
    std::string Root = Source;
    const GitRemoteSource Remote = ClassifyTechASource(StripMatchingQuotes(Source));
    if (Remote.bRemote) {
        // Checked before any directory is made or command run. An empty branch is allowed and
        // means the remote's default.
        if (!Remote.Branch.empty() && !IsValidTechABranch(Remote.Branch))
            return Job.Fail("Invalid branch in TechA source URL: " + Remote.Branch);
        // The clone lives inside the cache but beside the mirrored folders, so rsync's deletions
        // never reach it, and the key lets the next sync find it again.
        const fs::path Clone = fs::path(Cache) / ".source" / Remote.CacheKey;
        const std::string CloneText = Clone.string();
        Job.Log += "remote source=" + Remote.CloneUrl + "\n";
        if (!Remote.Branch.empty())
            Job.Log += "remote branch=" + Remote.Branch + "\n";
        Job.Log += "remote local clone=" + CloneText + "\n";
        Ec.clear();
        // Only the parent is created; git clone makes the last directory itself.
        fs::create_directories(Clone.parent_path(), Ec);
        if (Ec)
            return Job.Fail("Failed to create TechA source clone parent: " + Ec.message());
        const std::vector<std::string> Env = SyncGitEnvironment(SyncStartsWithNoCase(Remote.CloneUrl, "git@"));
        const std::string Q = ShellQuote(CloneText);
        Ec.clear();
        if (fs::is_directory(Clone / ".git", Ec)) {
            // Without a branch, a fast-forward pull refuses to merge if the histories have parted.
            // With one, only the branch tip is fetched, and it lands in FETCH_HEAD.
            const std::string Update = Remote.Branch.empty()
                                           ? "git -C " + Q + " pull --ff-only"
                                           : "git -C " + Q + " fetch --depth 1 -- origin " + ShellQuote(Remote.Branch);
            if (!RunStreaming(Update, "TechA source update", Env))
                return Job.Fail("Failed to update TechA source clone: " + CloneText);
            // Needs the fetch just done. -B moves the local branch to the fetched commit even when
            // it is no descendant of the old one, and the closing "--" makes git read FETCH_HEAD
            // as a revision, not a file.
            if (!Remote.Branch.empty() &&
                !RunStreaming("git -C " + Q + " checkout -B " + ShellQuote(Remote.Branch) + " FETCH_HEAD --",
                              "TechA source checkout", Env))
                return Job.Fail("Failed to checkout TechA source branch: " + Remote.Branch);
        } else {
            std::string Command = "git clone --depth 1 ";
            if (!Remote.Branch.empty())
                Command += "--branch " + ShellQuote(Remote.Branch) + " ";
            // The "--" ends the options, so an address can never be read as one.
            Command += "-- " + ShellQuote(Remote.CloneUrl) + " " + Q;
            if (!RunStreaming(Command, "TechA source clone", Env))
                return Job.Fail("Failed to clone TechA source URL: " + Remote.CloneUrl);
        }
        Root = CloneText;
    }

    Ec.clear();
    // Reached by both kinds of source, so a mistyped local path ends here with the raw text and
    // the system's error in the message.
    if (!fs::is_directory(Root, Ec)) {
        std::string Message = "TechA source repo path is not a directory: " + Root;
        if (Source != RawSource)
            Message += " (raw: " + RawSource + ")";
        if (Ec)
            Message += " [" + Ec.message() + "]";
        return Job.Fail(Message);
    }

    for (int I = 0; I < kTechAFolderCount; ++I) {
        const std::string Folder = kTechAFolders[I];
        const bool bRequired = I < kTechARequiredFolders;
        const std::string Prefix = "TechA sync " + std::to_string(I + 1) + "/" + std::to_string(kTechAFolderCount) +
                                   ": " + Folder;
        Job.Status(Prefix + " preparing...");
        const std::string From = (fs::path(Root) / Folder).string();
        const std::string To = (fs::path(Cache) / Folder).string();
        Ec.clear();
        if (!fs::is_directory(From, Ec)) {
            Job.Log += "skip missing folder: " + From + "\n";
            Job.Status(Prefix + " skipped; source folder missing.");
            // Ends the loop instead of moving on, which is enough while the only optional folder
            // is the last. A second optional folder would be skipped whenever the one before it is
            // missing.
            if (!bRequired)
                break;
            return Job.Fail("Missing required TechA folder: " + From + ". Check the repo path.");
        }
        Ec.clear();
        fs::create_directories(To, Ec);
        if (Ec)
            return Job.Fail("failed to create destination: " + To + " -> " + Ec.message());
        const std::string Command = "rsync -av --delete " + ShellQuote(From + "/") + " " + ShellQuote(To + "/");
        Job.Log += "run: " + Command + " 2>&1\n";
        Job.Status(Prefix + " running rsync...");
        bool bStarted = false;
        // The file names pass through the status only; the log keeps the command, its result and
        // the count.
        const int Status =
            SyncRunShell(Command, {}, false, [&](const std::string& Line) { Job.Status(Prefix + " | " + Line); }, bStarted);
        if (!bStarted)
            return Job.Fail(Prefix + " failed; could not start rsync.");
        const std::string StatusText = ProcessExitStatusText(Status);
        Job.Log += "result: " + StatusText + "\n";
        if (!SyncExitedZero(Status))
            return Job.Fail(Prefix + " failed; rsync " + StatusText);
        // Counted in the cache after the copy. A required folder that exists but holds no files is
        // treated as a wrong source, although rsync itself succeeded.
        const unsigned long long Count = SyncCountFiles(To);
        Job.Log += "cached files in " + Folder + ": " + std::to_string(Count) + "\n";
        if (Count == 0 && bRequired)
            return Job.Fail(Prefix + " completed but cached 0 files. Check the TechA repo path/source contents.");
        Job.Status(Prefix + " complete; cached " + std::to_string(Count) + " files.");
    }
    return true;
}

} // namespace

// Runs on a job thread, or on the caller's when no job could be queued. It gets copies of the
// paths and shares the record, because the window may be destroyed meanwhile; Owner is passed on
// to the publisher and not followed here.
void TechAUnitBrowserWindow::SyncTechAAssetsWorker(std::string SourceRepoPath, std::string CachePath,
                                                   std::weak_ptr<std::atomic<bool>> LifetimeToken,
                                                   std::uint64_t SyncGeneration,
                                                   std::shared_ptr<TechASyncRecord> Record,
                                                   TechAUnitBrowserWindow* Owner)
{
    SyncPublisher Job(std::move(LifetimeToken), SyncGeneration, std::move(Record), Owner);
    const std::string RawSource = SourceRepoPath;
    const std::string RawCache = CachePath;
    const std::string Source = ExpandUserPath(SourceRepoPath);
    const std::string Cache = ExpandUserPath(CachePath);
    // Written before the first check, so even a refused path ends with a log that shows what was
    // tried.
    Job.Log = "TechA sync\nsource=" + Source + "\ncache=" + Cache + "\n";
    if (Source != RawSource)
        Job.Log += "raw source=" + RawSource + "\n";
    if (Cache != RawCache)
        Job.Log += "raw cache=" + RawCache + "\n";
    if (Source.empty()) {
        Job.Fail("TechA source repo path is empty.");
        return;
    }
    if (Cache.empty()) {
        Job.Fail("TechA cache path is empty.");
        return;
    }
    // SyncRunSteps has already published its own failure, so only success is left to report. The
    // re-indexing the message speaks of is done by PollTechASyncProgress.
    if (SyncRunSteps(Job, Source, RawSource, Cache))
        Job.Succeed("TechA sync complete. Re-indexing units...");
}

// Starts one sync: refuses while another runs, settles the paths, marks the record as running,
// then queues the worker.
void TechAUnitBrowserWindow::SyncTechAAssets()
{
    {
        // The lock ends with this block. The same mutex is taken again below, and locking a
        // std::mutex twice on one thread is undefined.
        std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
        if (TechASync->bTechASyncRunning) {
            SetStatusBarText(TechASync->TechASyncStatus.empty() ? "TechA sync is already running."
                                                                : TechASync->TechASyncStatus);
            return;
        }
    }
    // A missing or empty input falls back to the default, so the worker gets a path to try.
    TechARepoPath = pRepoPathInput ? ExpandUserPath(pRepoPathInput->Text) : std::string();
    if (TechARepoPath.empty())
        TechARepoPath = TechAAssetSync::DefaultSourceRepoPath();
    TechACachePath = pCachePathInput ? ExpandUserPath(pCachePathInput->Text) : std::string();
    if (TechACachePath.empty())
        TechACachePath = TechAAssetSync::DefaultCachePath();
    // The expanded path or the default is written back, so the field shows what is really used.
    if (pRepoPathInput && pRepoPathInput->Text != TechARepoPath)
        pRepoPathInput->SetText(TechARepoPath, false);
    if (pCachePathInput && pCachePathInput->Text != TechACachePath)
        pCachePathInput->SetText(TechACachePath, false);
    {
        std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
        // Set before the job is queued; done afterwards, it could overwrite the result of a job
        // that had already finished.
        TechASync->bTechASyncRunning = true;
        TechASync->bTechASyncFinished = false;
        TechASync->bTechASyncSucceeded = false;
        TechASync->bTechASyncResultConsumed = false;
        TechASync->TechASyncLog.clear();
        TechASync->TechASyncStatus = "TechA sync starting...";
    }
    if (pSyncButton)
        pSyncButton->sText = "Syncing...";
    if (pSyncInfoBar)
        pSyncInfoBar->sText = "Sync: starting...";
    SetStatusBarText("TechA sync starting...");

    // fetch_add returns the old value, so one more is this run's own number: from 4 the counter
    // goes to 5 and the job carries 5. Jobs with a lower number can no longer publish.
    const std::uint64_t Generation = TechASyncGeneration.fetch_add(1) + 1;
    // A weak reference, so that a running job does not keep the token alive after the window lets
    // go of it.
    std::weak_ptr<std::atomic<bool>> Token = TechASyncLifetimeToken;
    if (p && p->pJobSystem && p->pJobSystem->IsRunning()) {
        const bool bQueued = p->pJobSystem->Enqueue(
            [Source = TechARepoPath, Cache = TechACachePath, Token, Generation, Record = TechASync, Owner = this] {
                SyncTechAAssetsWorker(Source, Cache, Token, Generation, Record, Owner);
            },
            "techa asset sync");
        if (bQueued)
            return;
    }
    // With no running job system, or when the queue refuses the job, the sync runs here and blocks
    // the caller until it ends. The record's mutex must be free at this point, as the publisher
    // locks it.
    SyncTechAAssetsWorker(TechARepoPath, TechACachePath, Token, Generation, TechASync, this);
}

// Carries the job's state into the widgets. The record is copied under the lock and the widgets
// are changed after it, so a slow redraw or index rebuild does not hold up the job.
void TechAUnitBrowserWindow::PollTechASyncProgress()
{
    bool bRunning = false;
    bool bConsumedNow = false;
    bool bSucceeded = false;
    std::string Status, Log;
    {
        std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
        bRunning = TechASync->bTechASyncRunning;
        Status = TechASync->TechASyncStatus;
        Log = TechASync->TechASyncLog;
        // Taking the result and marking it consumed in one locked step makes the log and the
        // re-indexing happen once per sync.
        if (TechASync->bTechASyncFinished && !TechASync->bTechASyncResultConsumed) {
            bSucceeded = TechASync->bTechASyncSucceeded;
            TechASync->bTechASyncResultConsumed = true;
            bConsumedNow = true;
        }
    }
    if (bConsumedNow && !bRunning) {
        bTechASyncShownResult = true;
        if (pSyncButton)
            pSyncButton->sText = "Sync TechA Assets";
        if (pSyncInfoBar)
            pSyncInfoBar->sText = "Sync: " + (Status.empty() ? std::string(bSucceeded ? "complete." : "failed.") : Status);
        // The log holds file names and command output, so it goes in as an argument; as the format
        // string, a percent sign in it would be interpreted.
        Core::Info("%s", Log.c_str());
        SetStatusBarText(Status);
        // The index is rebuilt on the polling thread, and only after success, so a failed sync
        // leaves the current index in place.
        if (bSucceeded)
            RefreshUnitIndex();
        return;
    }
    if (bRunning) {
        if (pSyncButton)
            pSyncButton->sText = "Syncing...";
        if (pSyncInfoBar)
            pSyncInfoBar->sText = "Sync: " + (Status.empty() ? std::string("running...") : Status);
        if (!Status.empty())
            SetStatusBarText(Status);
        return;
    }
    // After the first result, idle polls keep restoring the button text and the last status.
    // Before any sync has ended, the widgets keep the texts they were given elsewhere.
    if (bTechASyncShownResult) {
        if (pSyncButton)
            pSyncButton->sText = "Sync TechA Assets";
        if (pSyncInfoBar && !Status.empty())
            pSyncInfoBar->sText = "Sync: " + Status;
    }
}

// Cuts the window off from a job that may still be running. Taking the record's mutex waits for a
// publish in progress; after this returns, no later publish touches the window. The job is not
// waited for, and its commands run to their own end.
void TechAUnitBrowserWindow::ShutdownTechASyncWorker()
{
    std::lock_guard<std::mutex> Lock(TechASync->TechASyncMutex);
    TechASyncGeneration.fetch_add(1);
    // Storing false also reaches a job that has just locked the token, which the reset alone would
    // not.
    if (TechASyncLifetimeToken)
        TechASyncLifetimeToken->store(false);
    TechASyncLifetimeToken.reset();
    // Cleared here because the job, now refused by the alive test, can no longer do it.
    TechASync->bTechASyncRunning = false;
}
