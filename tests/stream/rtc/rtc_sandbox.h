#pragma once
// The runtime and logs folders of the streaming tests, in a fresh temporary directory, and the
// streaming log read back as records.

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "services/app_paths.h"
#include "sftp_peers.h"
#include "stream/rtc_stream_log.h"
#include "temp_dir.h"

namespace rtc_test {

// Waits (generously; the machine may be loaded) until Condition holds.
template <typename F> bool WaitFor(F Condition, double Seconds = 30.0)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One line of the streaming log below the header.
struct LogRecord
{
    std::string Component;
    std::string Message;
    bool operator==(const LogRecord&) const = default;
};

inline const std::regex& LogLinePattern()
{
    static const std::regex Pattern(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[[^\]]*\] \[tid \d+\] .*$)");
    return Pattern;
}

inline const std::regex& HeaderLinePattern()
{
    static const std::regex Pattern(R"(^==== streaming log start \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ====$)");
    return Pattern;
}

// The lines of Text without their line feeds; a last line without one is kept.
inline std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    std::istringstream Stream(Text);
    for (std::string Line; std::getline(Stream, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Paths resolve into the sandbox while it lives; each test makes its own.
class Sandbox
{
public:
    Sandbox() { AppPaths::ConfigureFromCLI(0, nullptr); }

    std::string Path(const std::string& Relative) const { return Dir / Relative; }
    std::string LogFile() const { return RTC::StreamingLogFilePath(); }
    std::string LogText() const { return tarvik_test::ReadFile(LogFile()); }

    // The log's records in order, header and blank lines left out; a line of another shape
    // reads as the component "<malformed>" with the line as its message.
    std::vector<LogRecord> Records() const
    {
        static const std::regex Parts(R"(^[^\[]*\[([^\]]*)\] \[tid \d+\] (.*)$)");
        std::vector<LogRecord> Result;
        for (const std::string& Line : SplitLines(LogText())) {
            if (Line.empty() || std::regex_match(Line, HeaderLinePattern()))
                continue;
            std::smatch Match;
            if (std::regex_match(Line, LogLinePattern()) && std::regex_match(Line, Match, Parts))
                Result.push_back({Match[1], Match[2]});
            else
                Result.push_back({"<malformed>", Line});
        }
        return Result;
    }

    // Records of one component, from Start on.
    std::vector<std::string> Messages(const std::string& Component, std::size_t Start = 0) const
    {
        std::vector<std::string> Result;
        const std::vector<LogRecord> All = Records();
        for (std::size_t Index = Start; Index < All.size(); ++Index)
            if (All[Index].Component == Component)
                Result.push_back(All[Index].Message);
        return Result;
    }

    // Runs the probe program with the sandbox's folders; its standard output.
    std::string Probe(const std::vector<std::string>& Arguments) const
    {
        std::vector<std::string> Command{tarvik_test::BuildPath("rtc_probe")};
        Command.insert(Command.end(), Arguments.begin(), Arguments.end());
        std::string Output;
        tarvik_test::RunProgram(Command, &Output);
        return Output;
    }

private:
    tarvik_test::TempDir Dir{"tarvik-rtc"};
    tarvik_test::ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
    tarvik_test::ScopedEnv Logs{"TARVIK_LOGS_DIR", Dir / "logs"};
};

} // namespace rtc_test
