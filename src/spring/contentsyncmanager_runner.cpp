/*
 * Runs outside programs and turns what they print into log lines, percentage reports and failure
 * reasons. Plain and streaming runs meet in one helper that takes its stop flag and inactivity
 * bound from thread-local state, so a ScopedCommandControl must be alive on the thread that starts
 * the run. RunLogged builds on the plain run and RunLoggedMapDownload on the streaming one, where
 * the splitter cuts chunks into lines and ExtractPercent reads them. After a failed download the
 * exit status and the captured output together decide whether a network reason is given.
 */
#include "spring/contentsyncmanager_runner.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

namespace springlobby {
namespace {

// Per worker thread, so a stop request of one job never reaches a run of another thread.
thread_local const std::atomic<bool>* RunnerCurrentStop = nullptr;
thread_local std::chrono::milliseconds RunnerCurrentBound = kDefaultCommandInactivityBound;

constexpr std::size_t kRunnerLoggedLineBytes = 180;
// Both line limits count lines looked at, not lines logged: blank ones use up the allowance too.
constexpr std::size_t kRunnerLoggedLines = 80;
constexpr std::size_t kRunnerLoggedMapLines = 20;

// The thread's stop flag and bound are read once, as the run starts. Failures to start are given a
// uniform Output here, so callers can log it without looking at StartFailure.
CommandResult RunnerRunWithControl(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                             const CommandProgress& Chunks)
{
    if (Args.empty()) {
        CommandResult Empty;
        Empty.StartFailure = CommandStartFailure::EmptyCommand;
        Empty.Output = "empty command";
        return Empty;
    }
    // Static because the run takes a reference to a flag; with no scope active it needs one that
    // exists and stays false.
    static const std::atomic<bool> kNeverStop{false};
    CommandOptions Options;
    Options.Env = Env;
    Options.InactivityBound = RunnerCurrentBound;
    Options.OutputCap = kCommandOutputCap;
    CommandResult Result = RunCommandWithProgress(Args, RunnerCurrentStop ? *RunnerCurrentStop : kNeverStop, Chunks,
                                                  CommandErrorStream::Captured, Options);
    // A program that never started says nothing: its exit code is the whole report.
    switch (Result.StartFailure) {
    case CommandStartFailure::Exec:
        Result.Output.clear();
        break;
    case CommandStartFailure::Pipe:
        Result.Output = "pipe failed";
        break;
    case CommandStartFailure::Fork:
        Result.Output = "fork failed";
        break;
    default:
        break;
    }
    return Result;
}

// The pieces are views into Text, which must outlive them. Text ending in LF yields a last empty
// piece, and empty Text yields one empty piece: "a\nb\n" gives "a", "b", "".
std::vector<std::string_view> RunnerSplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos) {
            Lines.push_back(Text.substr(Start));
            return Lines;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
}

// The cut counts bytes, so a multi-byte UTF-8 character at the limit can be split.
void RunnerAppendCut(std::vector<std::string>& Logs, std::string_view Line)
{
    Logs.push_back("sync: " + std::string(Line.substr(0, kRunnerLoggedLineBytes)));
}

// Anything outside this set makes ShellishCommand quote the argument, for example a space, "$",
// "&" or "?"; a URL with a query is therefore quoted.
bool RunnerShellSafe(unsigned char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
           std::string_view("_+-=.,/:@%").find(static_cast<char>(C)) != std::string_view::npos;
}

} // namespace

// Only the address of Stop is kept, so the flag must outlive this object.
ScopedCommandControl::ScopedCommandControl(const std::atomic<bool>& Stop, std::chrono::milliseconds InactivityBound)
    : PreviousStop(RunnerCurrentStop), PreviousBound(RunnerCurrentBound)
{
    RunnerCurrentStop = &Stop;
    RunnerCurrentBound = InactivityBound;
}

// Puts back what the constructor found, which makes nesting work. Scopes must therefore end in
// reverse order and on the thread that created them.
ScopedCommandControl::~ScopedCommandControl()
{
    RunnerCurrentStop = PreviousStop;
    RunnerCurrentBound = PreviousBound;
}

CommandResult RunCommand(const std::vector<std::string>& Args, const std::vector<std::string>& Env)
{
    return RunnerRunWithControl(Args, Env, {});
}

CommandResult RunCommandStreaming(const std::vector<std::string>& Args,
                                  const std::function<void(const std::string&)>& OnProgressLine,
                                  const std::vector<std::string>& Env)
{
    ProgressLineSplitter Splitter;
    return RunnerRunWithControl(Args, Env, [&](std::string_view Chunk, bool bFinal) {
        if (bFinal)
            Splitter.Finish(OnProgressLine);
        else
            Splitter.Feed(Chunk, OnProgressLine);
    });
}

// Text after the last terminator waits in Pending for the next chunk: "10%\r20" hands over "10%"
// and keeps "20", and a following "%\n" completes "20%".
void ProgressLineSplitter::Feed(std::string_view Chunk, const LineHandler& OnLine)
{
    // The unfinished text is dropped as a whole, so the next line handed over may begin in the
    // middle of a real one.
    if (Pending.size() + Chunk.size() > kCommandOutputCap)
        Pending.clear();
    Pending.append(Chunk);
    std::size_t Start = 0;
    // CRLF produces an empty piece between its two bytes, which the emptiness test below discards.
    for (std::size_t End; (End = Pending.find_first_of("\r\n", Start)) != std::string::npos; Start = End + 1) {
        const std::string Line = TrimProgressLine(Pending.substr(Start, End - Start));
        if (!Line.empty() && OnLine)
            OnLine(Line);
    }
    // Start is just past the last terminator, or 0 when none was found, in which case nothing is
    // erased.
    Pending.erase(0, Start);
}

void ProgressLineSplitter::Finish(const LineHandler& OnLine)
{
    const std::string Line = TrimProgressLine(std::move(Pending));
    // A moved-from string has an unspecified value; clearing it lets the splitter be used again.
    Pending.clear();
    if (!Line.empty() && OnLine)
        OnLine(Line);
}

bool RunLogged(const std::vector<std::string>& Args, std::vector<std::string>& Logs, const std::vector<std::string>& Env)
{
    Logs.push_back("sync running: " + (Env.empty() ? ShellishCommand(Args) : ShellishCommandWithEnv(Args, Env)));
    const CommandResult Result = RunCommand(Args, Env);
    if (!Result.Output.empty()) {
        const std::vector<std::string_view> Lines = RunnerSplitLines(Result.Output);
        for (std::size_t I = 0; I < Lines.size() && I < kRunnerLoggedLines; ++I)
            if (!Lines[I].empty())
                RunnerAppendCut(Logs, Lines[I]);
    }
    if (Result.ExitCode != 0) {
        Logs.push_back("sync command failed with exit " + std::to_string(Result.ExitCode));
        return false;
    }
    Logs.push_back("sync command complete");
    return true;
}

// The URL for the failure reason is taken from the last argument, so callers must put it there.
bool RunLoggedMapDownload(const std::vector<std::string>& Args, const std::string& MapName,
                          std::vector<std::string>& Logs, const std::function<void(const std::string&)>& Progress,
                          std::string* NetworkFailure)
{
    Logs.push_back("sync running: " + ShellishCommand(Args));
    // -1 is no valid percentage, so a first "0%" still counts as a change and is reported.
    int LastPercent = -1;
    const auto Tell = [&](int Percent) {
        if (Progress)
            Progress("map download " + MapName + ": " + std::to_string(Percent) + "%");
    };
    const CommandResult Result = RunCommandStreaming(Args, [&](const std::string& Line) {
        const int Percent = ExtractPercent(Line);
        if (Percent == -1 || Percent == LastPercent)
            return;
        LastPercent = Percent;
        Tell(Percent);
    });
    if (!Result.Output.empty()) {
        const std::vector<std::string_view> Lines = RunnerSplitLines(Result.Output);
        for (std::size_t I = 0; I < Lines.size() && I < kRunnerLoggedMapLines; ++I) {
            // Output is split at LF only, so a progress display redrawn with CR arrives as one
            // long line; trimming removes the CRs and the cut then keeps its beginning.
            const std::string Line = TrimProgressLine(std::string(Lines[I]));
            if (!Line.empty())
                RunnerAppendCut(Logs, Line);
        }
    }
    if (Result.ExitCode != 0) {
        Logs.push_back("sync command failed with exit " + std::to_string(Result.ExitCode));
        // Also assigned, as an empty string, when the failure had no network cause; after a
        // success the caller's string is left untouched.
        if (NetworkFailure)
            *NetworkFailure = NetworkFailureReason(Args, Result, Args.empty() ? std::string() : Args.back());
        return false;
    }
    // Tools may finish without printing 100 %; the test avoids telling it twice when they did.
    if (LastPercent < 100)
        Tell(100);
    return true;
}

std::string UrlHostText(const std::string& Url)
{
    const std::size_t Scheme = Url.find("://");
    if (Scheme == std::string::npos)
        return Url;
    const std::size_t Start = Scheme + 3;
    std::size_t End = Url.find_first_of("/?#", Start);
    if (End == std::string::npos)
        End = Url.size();
    std::string Host = Url.substr(Start, End - Start);
    // Credentials are nobody's business in a message.
    const std::size_t At = Host.rfind('@');
    return At == std::string::npos ? Host : Host.substr(At + 1);
}

std::string NetworkFailureReason(const std::vector<std::string>& Args, const CommandResult& Result,
                                 const std::string& Url)
{
    // A program that never started has an exit code that says nothing about the network.
    if (Args.empty() || Result.ExitCode == 0 || Result.StartFailure != CommandStartFailure::None)
        return {};
    const std::string Tool = std::filesystem::path(Args.front()).filename().string();
    // Matches anywhere in the file name, so "wget2" counts as well; any other name is read by the
    // curl table. The tables must stay apart because the same status, such as 5, means different
    // things in each.
    const bool bWget = Tool.find("wget") != std::string::npos;
    // The exit statuses each tool documents for a host that could not be reached.
    struct Reason
    {
        int Code;
        const char* Text;
    };
    static constexpr Reason kCurl[] = {
        {5, "proxy name not resolved"},  {6, "host name not resolved"}, {7, "connection failed"},
        {28, "timed out"},               {35, "TLS handshake failed"},  {52, "empty reply"},
        {55, "send failed"},             {56, "connection lost"},       {60, "certificate not trusted"},
    };
    static constexpr Reason kWget[] = {{4, "network failure"}, {5, "TLS certificate not verified"}};
    const char* Fallback = nullptr;
    for (const Reason& R : bWget ? std::span<const Reason>(kWget) : std::span<const Reason>(kCurl))
        if (R.Code == Result.ExitCode)
            Fallback = R.Text;
    // A run stopped for inactivity counts as a network failure even if its exit status is in
    // neither table.
    if (!Result.TimedOut && !Fallback)
        return {};
    std::string Said;
    // curl's own words, "curl: (7) Failed to connect to ...": more exact than the status.
    for (const std::string_view Line : RunnerSplitLines(Result.Output)) {
        // Mark is passed on as npos when the prefix is missing, so Close is npos too and the line
        // is skipped. In "curl: (7) Failed to connect", Close is at the ")" and the text starts
        // two bytes later. With several such lines the last one wins.
        const std::size_t Mark = Line.find("curl: (");
        const std::size_t Close = Mark == std::string_view::npos ? Mark : Line.find(") ", Mark);
        if (Close != std::string_view::npos)
            Said = TrimProgressLine(std::string(Line.substr(Close + 2, kRunnerLoggedLineBytes)));
    }
    // "no answer" is left for a timed-out run whose status has no text of its own.
    if (Said.empty())
        Said = Fallback ? Fallback : "no answer";
    return "cannot reach " + UrlHostText(Url) + ": " + Said;
}

std::string ShellishCommand(const std::vector<std::string>& Args)
{
    std::string Line;
    for (const std::string& Arg : Args) {
        if (!Line.empty())
            Line += ' ';
        // An empty argument is not plain, so it shows up as '' instead of vanishing from the line.
        bool bPlain = !Arg.empty();
        for (const char C : Arg)
            bPlain = bPlain && RunnerShellSafe(static_cast<unsigned char>(C));
        if (bPlain) {
            Line += Arg;
            continue;
        }
        Line += '\'';
        // A quote cannot be escaped inside single quotes, so each one closes the string, adds \'
        // and reopens it: it's becomes 'it'\''s'.
        for (const char C : Arg)
            Line += C == '\'' ? std::string("'\\''") : std::string(1, C);
        Line += '\'';
    }
    return Line;
}

std::string ShellishCommandWithEnv(const std::vector<std::string>& Args, const std::vector<std::string>& Env)
{
    std::vector<std::string> All(Env);
    All.insert(All.end(), Args.begin(), Args.end());
    return ShellishCommand(All);
}

std::vector<std::pair<std::string, std::string>> ParseEnvironment(const std::vector<std::string>& Env)
{
    return ParseEnvironmentAssignments(Env);
}

// native() is a std::string on POSIX systems only; on Windows it is a wide string and this would
// not compile.
std::string CommandPathArg(const std::filesystem::path& Path)
{
    return Path.native();
}

// Meant for one path segment or value: "/" becomes "%2F", and text that is already encoded is
// encoded again, "%20" to "%2520".
std::string UrlEncode(const std::string& Value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Value.size());
    for (const char Byte : Value) {
        // With a signed char, bytes from 0x80 up would be negative and the shift would index
        // outside kHex.
        const auto C = static_cast<unsigned char>(Byte);
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
            C == '_' || C == '~') {
            Out += Byte;
            continue;
        }
        Out += '%';
        Out += kHex[C >> 4];
        Out += kHex[C & 0x0F];
    }
    return Out;
}

// Only the first "%" is looked at and the number must touch it: " 45.7%" gives 45, while "45 %"
// gives -1.
int ExtractPercent(const std::string& Line)
{
    const std::size_t Sign = Line.find('%');
    if (Sign == std::string::npos || Sign == 0)
        return -1;
    std::size_t Begin = Sign;
    while (Begin > 0 && ((Line[Begin - 1] >= '0' && Line[Begin - 1] <= '9') || Line[Begin - 1] == '.'))
        --Begin;
    if (Begin == Sign)
        return -1;
    // from_chars reads the longest valid prefix ("1.2.3" as 1.2) and ignores the locale.
    double Value = 0.0;
    // A lone "." or a number too large for a double sets Error and so counts as no percentage.
    const auto [End, Error] = std::from_chars(Line.data() + Begin, Line.data() + Sign, Value);
    if (Error != std::errc() || End == Line.data() + Begin || !std::isfinite(Value))
        return -1;
    // Clamped before the cast, since converting a double outside the range of int is undefined.
    if (Value >= 100.0)
        return 100;
    if (Value <= 0.0)
        return 0;
    return static_cast<int>(Value);
}

std::string TrimProgressLine(std::string Line)
{
    std::string Kept;
    Kept.reserve(Line.size());
    // The cast keeps bytes from 0x80 up, and with them UTF-8 text, where char is signed. Removing
    // control bytes before trimming also strips blanks that stood next to them at either end.
    for (const char C : Line)
        if (static_cast<unsigned char>(C) >= 0x20 || C == '\t')
            Kept += C;
    const std::size_t First = Kept.find_first_not_of(" \t");
    if (First == std::string::npos)
        return {};
    const std::size_t Last = Kept.find_last_not_of(" \t");
    return Kept.substr(First, Last - First + 1);
}

} // namespace springlobby
