// The content sync module's command runner with real processes: exit codes and their texts,
// environment assignments, the logged excerpts, map download progress, the log rendering and
// the text helpers, the empty input, children that outlive or hang a run, and the stop handle.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "spring/contentsyncmanager_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace springlobby;

class runner : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Every run reaps its child.
        int Status = 0;
        // With WNOHANG, waitpid gives 0 for a child still running and a pid for one that has
        // ended; -1 with ECHILD means that the process has no child left at all. A test that forks
        // for itself must therefore reap its own child before it ends.
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    tarvik_test::TempDir Dir{"tarvik-lobby-runner"};
};

void RunnerTestWaitForFile(const std::string& Path)
{
    // Gives up after 6000 turns of 10 ms, about a minute, without reporting it. The caller's later
    // checks have to notice that the file never came.
    for (int Turn = 0; Turn < 6000 && access(Path.c_str(), F_OK) != 0; ++Turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<std::string> RunnerTestLines(int Count, const std::string& Prefix)
{
    std::vector<std::string> Lines;
    // Counts from 1, as the shell loop in the test does: (80, "sync: line") gives "sync: line1" to
    // "sync: line80".
    for (int I = 1; I <= Count; ++I)
        Lines.push_back(Prefix + std::to_string(I));
    return Lines;
}

} // namespace

TEST_F(runner, ExitCodesAndTheirTexts)
{
    // An empty command gives -1 and a text of its own, and a program that cannot be executed gives
    // 127. Death by a signal gives 128 plus its number, so signal 9 becomes 137. A real exit code
    // of 255 stays 255 and is not mixed up with -1. Output also takes in what the program writes
    // to stderr.
    const struct
    {
        std::vector<std::string> Args;
        int ExitCode;
        std::string Output;
    } Cases[] = {
        {{}, -1, "empty command"},
        {{"sh", "-c", "exit 3"}, 3, ""},
        {{"sh", "-c", "kill -9 $$"}, 137, ""},
        {{"tarvik-lobby-no-such-program", "x"}, 127, ""},
        {{Dir.Path()}, 127, ""}, // a folder
        {{"sh", "-c", "echo only-on-stderr >&2"}, 0, "only-on-stderr\n"},
        {{"sh", "-c", "exit 255"}, 255, ""},
    };
    for (const auto& Case : Cases) {
        const CommandResult R = RunCommand(Case.Args);
        EXPECT_EQ(R.ExitCode, Case.ExitCode) << ShellishCommand(Case.Args);
        EXPECT_EQ(R.Output, Case.Output) << ShellishCommand(Case.Args);
    }
}

TEST_F(runner, EnvironmentAssignmentsApplyInOrderAndSkipMalformedEntries)
{
    // An entry counts when it has a name before its first '='. The split is at that first sign, so
    // "C=d=e" gives C the value "d=e"; "=x", "B" and the empty entry are dropped.
    const std::vector<std::string> Env = {"A=1", "=x", "B", "", "C=d=e"};
    const std::vector<std::pair<std::string, std::string>> Expected = {{"A", "1"}, {"C", "d=e"}};
    EXPECT_EQ(ParseEnvironment(Env), Expected);

    // B exists in the parent, so the malformed entry "B" can be seen to neither clear nor change
    // it: the child prints "inherited". Of the two assignments to D the later one wins.
    tarvik_test::ScopedEnv NoB("B", std::string("inherited"));
    const CommandResult R = RunCommand({"sh", "-c", "printf '%s|%s|%s|%s' \"$A\" \"$B\" \"$C\" \"$D\""},
                                       {"A=1", "=x", "B", "", "C=d=e", "D=first", "D=second"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "1|inherited|d=e|second");
    EXPECT_EQ(ShellishCommandWithEnv({"tar", "-xf", "a b"}, {"A=1", "B=x y"}), "A=1 'B=x y' tar -xf 'a b'");
}

TEST_F(runner, AnAssignmentToPathChangesTheSearch)
{
    fs::create_directories(Dir / "bin");
    tarvik_test::WriteFile(Dir / "bin/lobby-probe", "#!/bin/sh\necho found \"$1\"\n");
    chmod((Dir / "bin/lobby-probe").c_str(), 0755);
    // The control run: without the assignment the program is not found, so the success below can
    // come only from the new PATH.
    EXPECT_EQ(RunCommand({"lobby-probe", "x"}).ExitCode, 127);
    // The search uses the PATH meant for the child, not the test's own, and goes on past the
    // folder that does not exist. The / binds tighter than the +, so the folder's full path is
    // joined first and then appended.
    const CommandResult R = RunCommand({"lobby-probe", "x"}, {"PATH=/nonexistent:" + Dir / "bin"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "found x\n");
}

TEST_F(runner, RunLoggedKeepsEightyLinesOfAHundred)
{
    std::vector<std::string> Logs;
    EXPECT_TRUE(RunLogged({"sh", "-c", "i=1; while [ $i -le 100 ]; do echo line$i; i=$((i+1)); done"}, Logs));
    // One line for the command, 80 lines of output and one closing line make 82.
    ASSERT_EQ(Logs.size(), 82u);
    EXPECT_EQ(Logs.front(), "sync running: sh -c 'i=1; while [ $i -le 100 ]; do echo line$i; i=$((i+1)); done'");
    // The excerpt keeps the first 80 lines, not the last.
    const std::vector<std::string> Expected = RunnerTestLines(80, "sync: line");
    EXPECT_EQ(std::vector<std::string>(Logs.begin() + 1, Logs.end() - 1), Expected);
    EXPECT_EQ(Logs.back(), "sync command complete");
}

TEST_F(runner, RunLoggedSkipsEmptyLinesCutsLongOnesAndReportsFailures)
{
    std::vector<std::string> Logs;
    const std::string Long(300, 'x');
    // The doubled backslashes leave the escapes for the child's printf to expand. The logged
    // command therefore shows \r and \n as typed, while the output lines hold the real characters.
    EXPECT_FALSE(RunLogged({"sh", "-c", "printf 'a\\r\\n\\n" + Long + "\\n'; exit 4"}, Logs, {"X=1"}));
    // This log splits at line feeds alone, so the carriage return stays at the end of "a\r". The
    // empty line is skipped, and the 300 characters of the long one are cut to 180 after the
    // "sync: " prefix.
    const std::vector<std::string> Expected = {"sync running: X=1 sh -c 'printf '\\''a\\r\\n\\n" + Long + "\\n'\\''; exit 4'",
                                               "sync: a\r", "sync: " + Long.substr(0, 180),
                                               "sync command failed with exit 4"};
    EXPECT_EQ(Logs, Expected);

    Logs.clear();
    EXPECT_FALSE(RunLogged({}, Logs));
    // Nothing was started here, yet the log keeps its usual form: the runner's own text "empty
    // command" appears as if it were output.
    EXPECT_EQ(Logs, (std::vector<std::string>{"sync running: ", "sync: empty command", "sync command failed with exit -1"}));
    Logs.clear();
    EXPECT_FALSE(RunLogged({"tarvik-lobby-no-such-program"}, Logs));
    EXPECT_EQ(Logs, (std::vector<std::string>{"sync running: tarvik-lobby-no-such-program",
                                              "sync command failed with exit 127"}));
}

TEST_F(runner, MapDownloadReportsEachNewPercentageAndAClosingHundred)
{
    const struct
    {
        // In these scripts %% is how printf writes one percent sign. Repeated values are reported
        // once, and 55.5% is reported as 55%. Success adds a closing 100% unless it was already
        // reported; failure adds none. The third script ends without a line break, and its last
        // percentage still counts.
        std::string Script;
        bool bSuccess;
        std::vector<std::string> Reports;
    } Cases[] = {
        {"printf '10%%\\r10%%\\r 55.5%% \\r'", true, {"10%", "55%", "100%"}},
        {"printf '10%%\\r'; sleep 0.1; printf '100%%\\n'", true, {"10%", "100%"}},
        {"printf '10%%\\r10%%\\r55.5%%'; exit 1", false, {"10%", "55%"}},
        {"echo no progress here", true, {"100%"}},
        {"exit 2", false, {}},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Logs;
        std::vector<std::string> Reports;
        const bool bOk = RunLoggedMapDownload({"sh", "-c", Case.Script}, "Dune Sea", Logs,
                                              [&](const std::string& Report) { Reports.push_back(Report); });
        EXPECT_EQ(bOk, Case.bSuccess) << Case.Script;
        std::vector<std::string> Expected;
        for (const std::string& Percent : Case.Reports)
            Expected.push_back("map download Dune Sea: " + Percent);
        EXPECT_EQ(Reports, Expected) << Case.Script;
        ASSERT_FALSE(Logs.empty());
        EXPECT_EQ(Logs.front(), "sync running: " + ShellishCommand({"sh", "-c", Case.Script}));
        // Unlike RunLogged, a map download does not end its log with the completion line.
        EXPECT_NE(Logs.back(), "sync command complete");
    }
    // Without a callback nothing breaks; the excerpt trims each of the first 20 lines.
    std::vector<std::string> Logs;
    // The first line holds a space, an escape byte, "[1m 5%" and a carriage return. Trimming
    // removes the blanks and control bytes at its ends but leaves the printable rest of the escape
    // sequence, hence "[1m 5%". The command and 20 of the 30 lines make 21 entries.
    EXPECT_TRUE(RunLoggedMapDownload({"sh", "-c", "printf ' \\033[1m 5%%\\r\\n'; i=2; while [ $i -le 30 ]; do echo l$i; i=$((i+1)); done"},
                                     "m", Logs, {}));
    ASSERT_EQ(Logs.size(), 21u);
    EXPECT_EQ(Logs[1], "sync: [1m 5%");
    EXPECT_EQ(Logs[2], "sync: l2");
    EXPECT_EQ(Logs.back(), "sync: l20");
}

TEST_F(runner, NetworkFailuresAreToldApartFromOtherFailures)
{
    // Stand-ins named after the tools, as the reason depends on which tool ran.
    const auto Tool = [&](const std::string& Name, const std::string& Body) {
        // Each case overwrites the script of the same name. The tool is called by its full path,
        // so the reason has to be drawn from the last part of that path.
        const std::string Path = Dir / Name;
        tarvik_test::WriteFile(Path, "#!/bin/sh\n" + Body + "\n");
        chmod(Path.c_str(), 0755);
        return Path;
    };
    // The exit codes are read per tool: 6, 7 and 28 of curl and 4 of wget mean that the host was
    // not reached. 22 of curl and 8 of wget mean that a server answered with an error, so there is
    // no network reason. The host is taken from the address without user, password or path, and
    // with the port when one is written. The message curl printed is used when there is one,
    // otherwise a fixed text for the code.
    const struct
    {
        const char* Tool;
        const char* Body;
        const char* Url;
        const char* Reason;
    } Cases[] = {
        {"curl", "echo 'curl: (7) Failed to connect to m.example port 81: Connection refused' >&2; exit 7",
         "http://m.example:81/maps/", "cannot reach m.example:81: Failed to connect to m.example port 81: Connection refused"},
        {"curl", "exit 6", "https://user:pw@m.example/maps/", "cannot reach m.example: host name not resolved"},
        {"curl", "exit 28", "http://m.example/x", "cannot reach m.example: timed out"},
        {"curl", "echo 'curl: (22) The requested URL returned error: 404' >&2; exit 22", "http://m.example/x", ""},
        {"curl", "exit 0", "http://m.example/x", ""},
        {"wget", "exit 4", "http://m.example/x?y", "cannot reach m.example: network failure"},
        {"wget", "exit 8", "http://m.example/x", ""},
    };
    for (const auto& Case : Cases) {
        const std::vector<std::string> Args = {Tool(Case.Tool, Case.Body), Case.Url};
        EXPECT_EQ(NetworkFailureReason(Args, RunCommand(Args), Case.Url), Case.Reason) << Case.Tool << " " << Case.Body;
    }
    // A program that is not there is no network failure.
    const std::vector<std::string> Missing = {Dir / "none/curl", "http://m.example/"};
    EXPECT_EQ(NetworkFailureReason(Missing, RunCommand(Missing), "http://m.example/"), "");
}

TEST_F(runner, StreamingSplitsAtCarriageReturnsAndLineFeeds)
{
    std::vector<std::string> Lines;
    // Both \r and \n end a line, and blank lines are not passed on. "  c  " has no end yet when
    // the pause comes, so it is held and joined with the "d" that follows, then trimmed to "c  d".
    // The final "e" is delivered when the output ends. R.Output keeps the raw bytes.
    const CommandResult R = RunCommandStreaming({"sh", "-c", "printf 'a\\rb\\n\\r\\n  c  '; sleep 0.1; printf 'd\\re'"},
                                                [&](const std::string& Line) { Lines.push_back(Line); });
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "a\rb\n\r\n  c  d\re");
    EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "c  d", "e"}));
}

TEST_F(runner, ShellishCommandGivesBackTheSameArgumentsThroughAShell)
{
    // Arguments made of plain characters stay bare, and others go into single quotes. An empty
    // argument needs '' or the shell would lose it. An apostrophe closes the quotes, is written as
    // \' and opens them again.
    const struct
    {
        std::vector<std::string> Args;
        std::string Line;
    } Cases[] = {
        {{"tar", "-xf", "/tmp/my map.sd7", ""}, "tar -xf '/tmp/my map.sd7' ''"},
        {{"echo", "it's"}, "echo 'it'\\''s'"},
        {{"curl", "-o", "a_b+c-d=e.f,g/h:i@j%k"}, "curl -o a_b+c-d=e.f,g/h:i@j%k"},
        {{"x", "$HOME", "*", "a;b", "\t"}, "x '$HOME' '*' 'a;b' '\t'"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ShellishCommand(Case.Args), Case.Line);

    const std::vector<std::string> Odd = {"it's", "$HOME", "`id`", "a b", "", "*", "\"q\"", "x'y'z", "é"};
    // printf repeats its format for each further argument, so the brackets show where every
    // argument begins and ends, even an empty one. Lost or merged arguments would change the
    // output.
    std::vector<std::string> Args = {"printf", "[%s]"};
    Args.insert(Args.end(), Odd.begin(), Odd.end());
    const CommandResult Direct = RunCommand(Args);
    const CommandResult ThroughShell = RunCommand({"sh", "-c", ShellishCommand(Args)});
    EXPECT_EQ(ThroughShell.ExitCode, 0);
    EXPECT_EQ(ThroughShell.Output, Direct.Output);
}

TEST_F(runner, TextHelpers)
{
    // Letters, digits and - . _ ~ stay as they are. Every other byte, the slash included, becomes
    // % and two upper-case hex digits, so a UTF-8 character turns into one group per byte.
    EXPECT_EQ(UrlEncode("a b&c~"), "a%20b%26c~");
    EXPECT_EQ(UrlEncode("Az09-._~/\x80\xff%"), "Az09-._~%2F%80%FF%25");
    EXPECT_EQ(CommandPathArg("/tmp/my map.sd7"), "/tmp/my map.sd7");
    EXPECT_EQ(CommandPathArg(fs::path()), "");

    // The number must stand directly before the first percent sign; "ab%c 40%" gives -1 although a
    // good number comes later. Fractions are cut, so 12.7 gives 12, and values above 100 become
    // 100. "1.2.3%" is read as 1.2. The 400 nines exceed the range of a double and count as no
    // number, while twenty nines still fit and are limited to 100.
    const struct
    {
        std::string Line;
        int Percent;
    } Percents[] = {
        {"100%", 100}, {"%", -1},     {".%", -1},   {"0.5%", 0},     {"", -1},      {"no sign", -1},
        {"ab%c 40%", -1}, {"50 %", -1}, {"[ 45%]", 45}, {"12.7%", 12}, {"250%", 100}, {"1.2.3%", 1},
        {"..%", -1},   {"1e999%", 100}, {"99999999999999999999%", 100}, {"x 7%", 7}, {"0%", 0},
        {std::string(400, '9') + "%", -1},
    };
    for (const auto& Case : Percents)
        EXPECT_EQ(ExtractPercent(Case.Line), Case.Percent) << Case.Line;

    // Blanks and control bytes go from both ends, while a tab inside the text stays. 0x7f is kept,
    // and so are bytes from 0x80 up; treated as signed and negative, the first byte of "é" would
    // be cut. The third case gives its length because the literal begins with a zero byte.
    const struct
    {
        std::string Line;
        std::string Trimmed;
    } Trims[] = {
        {"  \x1b[1m 42% \r", "[1m 42%"},
        {"\t a\tb \t", "a\tb"},
        {std::string("\0\x01x\x7f", 4), "x\x7f"},
        {" \r\n ", ""},
        {"é 3%", "é 3%"},
    };
    for (const auto& Case : Trims)
        EXPECT_EQ(TrimProgressLine(Case.Line), Case.Trimmed) << Case.Line;
}

TEST_F(runner, TheChildReadsAnEmptyInput)
{
    // cat copies its input until the end, so the run can finish only if the child's input is at
    // its end from the start rather than shared with the test's.
    const CommandResult R = RunCommand({"cat"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "");
}

TEST_F(runner, ChildrenOutsideTheRunDoNotHoldItOpen)
{
    // A program of the test, forked while the run is going, and a helper the program left
    // behind in the background: neither keeps the run from returning when the program ends.
    const std::string Started = Dir / "started";
    // The two files put the steps in order: the shell creates Started, the thread then forks, and
    // Go lets the shell continue. The fork thus falls inside the run, when the new process can
    // inherit the run's open descriptors.
    const std::string Go = Dir / "go";
    pid_t Outsider = -1;
    std::thread Forker([&] {
        RunnerTestWaitForFile(Started);
        Outsider = fork();
        // After a fork in a threaded process the child may use only async-signal-safe calls, so it
        // goes straight to execl. _exit keeps a failed exec from running the test program's exit
        // handlers.
        if (Outsider == 0) {
            execl("/bin/sh", "sh", "-c", "exec sleep 60", static_cast<char*>(nullptr));
            _exit(127);
        }
        tarvik_test::WriteFile(Go, "");
    });
    // The words after the script become $0 and $1, here Started and Go. The background sleep sends
    // its output elsewhere, so the pid from $! is all that the run captures.
    const CommandResult R = RunCommand(
        {"sh", "-c", ": > \"$0\"; while [ ! -e \"$1\" ]; do sleep 0.02; done; sleep 60 > /dev/null 2>&1 & echo $!", Started, Go});
    // Joined before Outsider is read, since the thread writes it without a lock.
    Forker.join();
    EXPECT_EQ(R.ExitCode, 0);
    // Both are still alive: the run did not wait for them.
    ASSERT_GT(Outsider, 0);
    // A result of 0 means that the child exists and has not ended.
    EXPECT_EQ(waitpid(Outsider, nullptr, WNOHANG), 0);
    const pid_t Helper = std::stoi(R.Output);
    // Signal 0 is not delivered; the call only checks that the process exists.
    EXPECT_EQ(kill(Helper, 0), 0);
    kill(Helper, SIGKILL);
    kill(Outsider, SIGKILL);
    // Outsider is the test's own child and must be reaped, or TearDown finds it. The helper was
    // the shell's child, so it cannot be waited for here.
    waitpid(Outsider, nullptr, 0);
}

TEST_F(runner, ASilentProgramEndsAtTheInactivityBound)
{
    const std::atomic<bool> NeverStop{false};
    // The control is not passed to any run; it applies to the runs made while it is in scope, both
    // RunCommand and RunLogged below. The flag is never set, so the one second without output is
    // what ends them. 143 is 128 plus 15, the number of SIGTERM.
    ScopedCommandControl Control(NeverStop, std::chrono::seconds(1));
    const CommandResult R = RunCommand({"sleep", "1000"});
    EXPECT_EQ(R.ExitCode, 143);
    EXPECT_TRUE(R.TimedOut);
    std::vector<std::string> Logs;
    EXPECT_FALSE(RunLogged({"sleep", "1000"}, Logs));
    EXPECT_EQ(Logs.back(), "sync command failed with exit 143");
}

TEST_F(runner, AStopRequestEndsTheRunWithItsHelpers)
{
    // The stop reaches the program's whole group: the shell's helper ends too.
    std::atomic<bool> Stop{false};
    const std::string Pid = Dir / "pid";
    // Waiting for the pid file makes sure that the helper has been started before the stop is
    // requested.
    std::thread Stopper([&] {
        RunnerTestWaitForFile(Pid);
        Stop = true;
    });
    CommandResult R;
    {
        // Stop is declared outside this block and so outlives the control that refers to it.
        ScopedCommandControl Control(Stop);
        // wait keeps the shell alive beside its helper, so the stop has two processes to end.
        R = RunCommand({"sh", "-c", "sleep 1000 & echo $! > \"$0\"; wait", Pid});
    }
    Stopper.join();
    EXPECT_EQ(R.ExitCode, 143);
    EXPECT_TRUE(R.Cancelled);
    const pid_t Helper = std::stoi(tarvik_test::ReadFile(Pid));
    // The helper was the shell's child; it is gone (or a zombie of init) once signalled.
    bool bGone = false;
    // Up to 500 turns of 10 ms, as the signal and the reaping by init take a moment.
    for (int Turn = 0; Turn < 500 && !bGone; ++Turn) {
        const std::string Stat = tarvik_test::ShellOutput("cat /proc/" + std::to_string(Helper) + "/stat 2>/dev/null");
        // In /proc the state letter follows the program name in parentheses, so ") Z" marks a
        // zombie. An empty text means that the process is gone altogether.
        bGone = Stat.empty() || Stat.find(") Z") != std::string::npos;
        if (!bGone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bGone);
}
