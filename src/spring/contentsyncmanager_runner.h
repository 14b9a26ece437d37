#pragma once
// The content sync module's command runner: one outside program per call (pr-downloader, curl,
// wget, tar, 7-Zip) through the system's tool runner, without a shell, with bounded excerpts
// of each run for a job's log and percentage reports for map downloads; and the small text
// helpers its callers build arguments and read progress with. Internal to the content sync
// module; its tests include this header. Runs block and belong on worker threads.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/tool_runner.h"

namespace springlobby {

// ExitCode 0 to 255 for a normal exit, 128 + signal, 127 when the program could not be
// started (Output then empty), -1 when the run itself failed ("empty command", "pipe failed",
// "fork failed" in Output).
using CommandResult = ::CommandResult;

// Page fetches are held in memory: anything beyond this is dropped and OutputCut set.
inline constexpr std::size_t kCommandOutputCap = std::size_t(64) << 20;

// The stop handle and inactivity bound of every run on the calling thread while it lives;
// the download manager's worker holds one for the length of a job. Without one a run has no
// stop handle and the default bound. Nests; the innermost wins.
class ScopedCommandControl
{
public:
    explicit ScopedCommandControl(const std::atomic<bool>& Stop,
                                  std::chrono::milliseconds InactivityBound = kDefaultCommandInactivityBound);
    ~ScopedCommandControl();
    ScopedCommandControl(const ScopedCommandControl&) = delete;
    ScopedCommandControl& operator=(const ScopedCommandControl&) = delete;

private:
    const std::atomic<bool>* PreviousStop;
    std::chrono::milliseconds PreviousBound;
};

// [SECTION] Runs
CommandResult RunCommand(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {});
// As RunCommand; the output is also cut at every LF and CR, each piece trimmed and handed over
// when not empty, and a rest without terminator handed over at the end.
CommandResult RunCommandStreaming(const std::vector<std::string>& Args,
                                  const std::function<void(const std::string&)>& OnProgressLine,
                                  const std::vector<std::string>& Env = {});
// Logs the command, at most 80 output lines of 180 bytes, and the outcome. True on exit 0.
bool RunLogged(const std::vector<std::string>& Args, std::vector<std::string>& Logs,
               const std::vector<std::string>& Env = {});
// Logs as RunLogged with 20 trimmed lines; Progress (may be empty) gets "map download
// <MapName>: <n>%" on every change of percentage and a closing 100 % after success. A
// failure for a network reason is also told in NetworkFailure (when given).
bool RunLoggedMapDownload(const std::vector<std::string>& Args, const std::string& MapName,
                          std::vector<std::string>& Logs, const std::function<void(const std::string&)>& Progress,
                          std::string* NetworkFailure = nullptr);

// [SECTION] Transfer failures
// "cannot reach <host>: <reason>" when a curl or wget run (Args[0] names the tool) fetching Url
// failed because the host could not be reached (name lookup, connection, time-out, TLS, a
// reply cut off); the reason is the tool's own message where it gave one. Empty for a run that
// succeeded or failed otherwise (an HTTP error status, a missing program, a local error).
std::string NetworkFailureReason(const std::vector<std::string>& Args, const CommandResult& Result,
                                 const std::string& Url);
// The host (and port, when the URL names one) of Url: "mirror.example:8080"; Url itself when
// it has no "scheme://" form.
std::string UrlHostText(const std::string& Url);

// The line cutting of RunCommandStreaming: text before each LF or CR, trimmed, handed over
// when not empty; Finish hands over the rest. A stream that never ends a line keeps no more
// pending text than the output cap.
class ProgressLineSplitter
{
public:
    using LineHandler = std::function<void(const std::string&)>;
    void Feed(std::string_view Chunk, const LineHandler& OnLine);
    void Finish(const LineHandler& OnLine);

private:
    std::string Pending;
};

// [SECTION] Text helpers
// For logs only: plain arguments as they are, others single-quoted.
std::string ShellishCommand(const std::vector<std::string>& Args);
std::string ShellishCommandWithEnv(const std::vector<std::string>& Args, const std::vector<std::string>& Env);
std::vector<std::pair<std::string, std::string>> ParseEnvironment(const std::vector<std::string>& Env);
std::string CommandPathArg(const std::filesystem::path& Path);
// Letters, digits and "-._~" kept; every other byte as %XX.
std::string UrlEncode(const std::string& Value);
// The number before the line's first "%", truncated and clamped to 0..100; -1 when none.
int ExtractPercent(const std::string& Line);
// Control bytes but TAB removed, then blanks and TABs stripped from both ends.
std::string TrimProgressLine(std::string Line);

} // namespace springlobby
