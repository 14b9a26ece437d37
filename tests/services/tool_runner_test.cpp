// Running outside programs without a shell: output capture, exit codes, arguments taken
// literally, programs that cannot start, cancel, progress calls, no descriptor shared between
// concurrent runs and no child left behind; finding programs on PATH; the log rendering.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

// Starts real programs such as sh, printf, sleep and ls through RunCommand, RunCommandWithProgress
// and StartDetached, and checks what comes back: output, exit code, wait status and the reason for
// a failed start. Runs that must be cancelled either begin with the flag set or have a second
// thread set it, since the call blocks until the program has ended. After each test the fixture
// checks that the process has no child left, so a test that starts a detached program has to reap
// it itself.
class tool_runner : public ::testing::Test
{
protected:
    void TearDown() override
    {
        int Status = 0;
        // With WNOHANG, -1 and ECHILD mean there is no child at all. A program still running would
        // give 0, and one that ended without being reaped would give its pid.
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    // For runs that are not to be cancelled; const, so no test can set it for the others.
    const std::atomic<bool> NoCancel{false};
};

} // namespace

TEST_F(tool_runner, BothStreamsArriveInOneOutputWithTheExitCode)
{
    const CommandResult R = RunCommand({"sh", "-c", "echo out; echo err >&2; echo again; exit 3"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 3);
    EXPECT_FALSE(R.Cancelled);
    // This order comes out because both streams share one pipe. With a pipe for each, a reader
    // could not tell which line was written first.
    EXPECT_EQ(R.Output, "out\nerr\nagain\n");
}

TEST_F(tool_runner, ArgumentsAreTakenLiterally)
{
    // Each entry would change or vanish if a shell or a word split came between: $HOME would
    // expand, "a b\tc" would fall apart and the empty one would be lost.
    const std::vector<std::string> Odd = {"it's", "$HOME", "`id`", "a b\tc", "line\nbreak", "", "*", ";rm -rf /"};
    // printf repeats its format for each further argument, so the brackets show where one ends.
    // The empty argument appears as "[]".
    std::vector<std::string> Args = {"printf", "[%s]"};
    Args.insert(Args.end(), Odd.begin(), Odd.end());
    const CommandResult R = RunCommand(Args, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    std::string Expected;
    for (const std::string& A : Odd)
        Expected += "[" + A + "]";
    EXPECT_EQ(R.Output, Expected);
}

TEST_F(tool_runner, AProgramThatCannotRunExits127WithTheReason)
{
    tarvik_test::TempDir Dir;
    // Written without the execute bit, so the file is found but exec refuses it.
    tarvik_test::WriteFile(Dir / "not-executable", "#!/bin/sh\necho hi\n");
    const struct
    {
        std::string Program;
        std::string Reason;
    } Cases[] = {
        {"tarvik-no-such-program", "No such file or directory"},
        {Dir / "missing", "No such file or directory"},
        {Dir / "not-executable", "Permission denied"},
        {Dir.Path(), "Permission denied"},
    };
    for (const auto& Case : Cases) {
        const CommandResult R = RunCommand({Case.Program, "x"}, NoCancel);
        EXPECT_EQ(R.ExitCode, 127) << Case.Program;
        // The text arrives as ordinary output, with the program as it was given and the system's
        // wording for the exec error. A directory is refused like a file without execute
        // permission.
        EXPECT_EQ(R.Output, "execvp failed for " + Case.Program + ": " + Case.Reason + "\n");
    }
    // An empty command has nothing to execute, so it gives -1 and not the 127 of a failed exec.
    EXPECT_EQ(RunCommand({}, NoCancel).ExitCode, -1);
}

TEST_F(tool_runner, ASignalGives128PlusItsNumber)
{
    // $$ is the shell itself, so the program that was started dies by signal 9: 128 + 9 = 137.
    EXPECT_EQ(RunCommand({"sh", "-c", "kill -9 $$"}, NoCancel).ExitCode, 137);
}

TEST_F(tool_runner, LargeOutputIsReadWhileTheProgramRuns)
{
    // More than a pipe holds: a runner that only read after the exit would hang here.
    const CommandResult R = RunCommand({"head", "-c", "1000000", "/dev/zero"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    // The output is all zero bytes, so this also fails if it is ever handled as a C string, which
    // would end at the first one.
    EXPECT_EQ(R.Output.size(), 1000000u);
}

TEST_F(tool_runner, CancelTerminatesAndThenKills)
{
    // Set before the start: the program is still launched and then ended by SIGTERM, 128 + 15 =
    // 143.
    std::atomic<bool> Cancel{true};
    const CommandResult Term = RunCommand({"sleep", "600"}, Cancel);
    EXPECT_TRUE(Term.Cancelled);
    EXPECT_EQ(Term.ExitCode, 143);

    // Cancelled only once the shell ignores SIGTERM, which it says through a file.
    tarvik_test::TempDir Dir;
    // Passed after the script, so the shell sees the path as $0 and no quoting is needed.
    const std::string Ready = Dir / "ready";
    std::atomic<bool> Later{false};
    std::thread Canceller([&] {
        // If the file never appears, the flag is still set after two minutes. Without this bound
        // the thread would not end and join would hang.
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (access(Ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Later = true;
    });
    // The trap comes before the file is created, so the cancel cannot arrive while SIGTERM would
    // still end the shell. The sleep commands inherit the ignored signal.
    const CommandResult Kill =
        RunCommand({"sh", "-c", "trap '' TERM; : > \"$0\"; while :; do sleep 1; done", Ready}, Later);
    Canceller.join();
    EXPECT_TRUE(Kill.Cancelled);
    // 128 + 9: SIGTERM had no effect, so SIGKILL had to follow.
    EXPECT_EQ(Kill.ExitCode, 137);
}

TEST_F(tool_runner, TheChildGetsAnEmptyInput)
{
    // A tool that asks a question reads end of file instead of waiting on our terminal.
    const CommandResult R = RunCommand({"sh", "-c", "cat; read Answer || echo no-answer"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    // cat ends at once without printing, then read fails and the echo runs. An input left open
    // would block at cat.
    EXPECT_EQ(R.Output, "no-answer\n");
}

TEST_F(tool_runner, AnInheritedErrorStreamStaysOutOfTheOutput)
{
    const CommandResult R = RunCommand({"sh", "-c", "echo out; echo warning >&2; echo again"}, NoCancel,
                                       CommandErrorStream::Inherited);
    EXPECT_EQ(R.ExitCode, 0);
    // The warning goes to this process's own error stream, so only standard output is collected.
    EXPECT_EQ(R.Output, "out\nagain\n");
}

TEST_F(tool_runner, ProgressSeesEveryChunkAndEndsWithOneFinalCall)
{
    // The second script prints nothing, which shows that the final call comes even without output.
    for (const std::string Script : {"printf 'a'; sleep 0.1; printf 'bc'", "true"}) {
        std::string Seen;
        std::vector<bool> Finals;
        const CommandResult R = RunCommandWithProgress({"sh", "-c", Script}, NoCancel, [&](std::string_view Chunk, bool bFinal) {
            Seen.append(Chunk);
            Finals.push_back(bFinal);
            if (bFinal) {
                EXPECT_TRUE(Chunk.empty());
            }
        });
        EXPECT_EQ(R.ExitCode, 0);
        // The chunks joined in order are exactly the stored output. How many there are depends on
        // timing, so it is not checked.
        EXPECT_EQ(Seen, R.Output) << Script;
        // Must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(Finals.empty());
        EXPECT_TRUE(Finals.back());
        // Together with the check of the last entry, this proves that no data follows the final
        // call.
        EXPECT_EQ(std::count(Finals.begin(), Finals.end(), true), 1) << Script;
    }
    // The exec failure text reaches the callback like any output.
    std::string Seen;
    RunCommandWithProgress({"tarvik-no-such-program"}, NoCancel, [&](std::string_view Chunk, bool) { Seen.append(Chunk); });
    EXPECT_EQ(Seen, "execvp failed for tarvik-no-such-program: No such file or directory\n");
}

TEST_F(tool_runner, AHundredMegabytesArriveWhole)
{
    const std::size_t Size = 100u * 1000u * 1000u;
    // The line has 17 bytes with its newline. 100000000 = 17 * 5882352 + 16, so the output ends in
    // a line without its newline. The exit code is that of head, the last command of the pipe.
    const CommandResult R = RunCommand({"sh", "-c", "yes 0123456789abcdef | head -c 100000000"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    // Stops on a short output, since the loop below indexes up to Size.
    ASSERT_EQ(R.Output.size(), Size);
    const std::string Line = "0123456789abcdef\n";
    // Counted and checked once, as a check per byte would mean a hundred million of them. Byte 17
    // is compared with Line[0], the start of the next line.
    std::size_t Wrong = 0;
    for (std::size_t I = 0; I < Size; ++I)
        Wrong += R.Output[I] != Line[I % Line.size()];
    EXPECT_EQ(Wrong, 0u);
}

TEST_F(tool_runner, ConcurrentRunsHoldNoPipeButTheirOwn)
{
    // Each child lists its descriptors; a pipe of a sibling run would show a second inode.
    // Pipes this process inherited from whoever started it are not the runner's.
    std::set<std::string> Inherited;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A link that cannot be read gives an empty path, which the prefix test skips, instead of
        // an exception.
        std::error_code Error;
        const std::string Target = std::filesystem::read_symlink(Entry.path(), Error).string();
        // Kept without the closing bracket, "pipe:[123" for "pipe:[123]", the same form the
        // threads cut from the listing; otherwise the lookup would never match.
        if (Target.rfind("pipe:[", 0) == 0)
            Inherited.insert(Target.substr(0, Target.find(']')));
    }
    // One list per thread, so the threads need no lock.
    std::vector<std::string> Failures[8];
    std::vector<std::thread> Threads;
    for (int T = 0; T < 8; ++T) {
        Threads.emplace_back([&, T] {
            for (int Run = 0; Run < 25; ++Run) {
                // /proc/self is resolved by ls, so these are the child's descriptors and not ours.
                const CommandResult R = RunCommand({"ls", "-l", "/proc/self/fd"}, NoCancel);
                std::set<std::string> Pipes;
                for (std::size_t At = R.Output.find("pipe:["); At != std::string::npos; At = R.Output.find("pipe:[", At + 1))
                    if (const std::string Pipe = R.Output.substr(At, R.Output.find(']', At) - At); !Inherited.count(Pipe))
                        Pipes.insert(Pipe);
                // Output and errors go to the same pipe, and the set counts its inode once. None
                // would mean the listing missed it; two would mean that one of another run slipped
                // in.
                if (R.ExitCode != 0 || Pipes.size() != 1)
                    Failures[T].push_back(R.Output);
            }
        });
    }
    for (std::thread& Thread : Threads)
        Thread.join();
    // The streamed part is evaluated only on failure, so front() is not called on an empty list.
    for (const auto& List : Failures)
        EXPECT_TRUE(List.empty()) << List.front();
}

TEST_F(tool_runner, AThousandRunsLeaveNoZombie)
{
    // The fixture checks afterwards that no child waits to be reaped.
    int Failed = 0;
    for (int Run = 0; Run < 1000; ++Run)
        Failed += RunCommand({"true"}, NoCancel).ExitCode != 0;
    EXPECT_EQ(Failed, 0);
}

TEST_F(tool_runner, FindToolWalksPathDirectoriesInOrder)
{
    tarvik_test::TempDir Dir;
    namespace fs = std::filesystem;
    for (const char* Folder : {"local", "usr", "skip", "cwd"})
        fs::create_directories(Dir / Folder);
    // Sets the mode explicitly, so it does not depend on how the file was created.
    const auto Program = [&](const std::string& Path, bool bExecutable) {
        tarvik_test::WriteFile(Path, "#!/bin/sh\n");
        chmod(Path.c_str(), bExecutable ? 0755 : 0644);
    };
    Program(Dir / "usr/ffmpeg", true);
    Program(Dir / "usr/avconv", true);
    Program(Dir / "local/avconv", true);
    Program(Dir / "skip/ffmpeg", false);     // not executable
    fs::create_directories(Dir / "local/ffmpeg"); // a directory
    Program(Dir / "cwd/ffmpeg", true);         // only an empty component could find it

    const std::string Previous = fs::current_path();
    // An empty PATH component traditionally means the current folder. Moving to one that holds an
    // ffmpeg would expose a search that honours it.
    fs::current_path(Dir / "cwd");
    const struct
    {
        // nullopt stands for an unset PATH, which differs from an empty one; both find nothing. In
        // the rows "/" binds tighter than "+", so whole paths are joined with the colons.
        std::optional<std::string> Path;
        // Directories are the outer loop and names the inner one. With local before usr,
        // local/avconv wins although ffmpeg is named first; in usr, which holds both, the order of
        // the names decides.
        std::vector<std::string> Names;
        std::string Found;
    } Cases[] = {
        {Dir / "local" + "::" + Dir / "skip" + ":" + Dir / "usr", {"ffmpeg"}, Dir / "usr/ffmpeg"},
        {Dir / "local" + "::" + Dir / "usr", {"ffmpeg", "avconv"}, Dir / "local/avconv"},
        {Dir / "usr" + ":" + Dir / "local", {"avconv", "ffmpeg"}, Dir / "usr/avconv"},
        {":" + Dir / "skip" + ":", {"ffmpeg"}, ""},
        {"", {"ffmpeg"}, ""},
        {std::nullopt, {"ffmpeg"}, ""},
        {Dir / "usr/", {"ffmpeg"}, Dir / "usr/ffmpeg"},
    };
    for (const auto& Case : Cases) {
        tarvik_test::ScopedEnv Path("PATH", Case.Path);
        EXPECT_EQ(FindTool(Case.Names), Case.Found) << Case.Path.value_or("(unset)");
    }
    {
        tarvik_test::ScopedEnv Path("PATH", Dir / "usr");
        EXPECT_EQ(FindTool(std::string("ffmpeg")), Dir / "usr/ffmpeg");
    }
    // Later tests must not run inside a folder that belongs to this test.
    fs::current_path(Previous);
}

TEST_F(tool_runner, JoinCommandForLogQuotesOnlyBlanksAndQuotes)
{
    const struct
    {
        std::vector<std::string> Args;
        // Only blanks and quotes cause quoting, and empty arguments are left out. "$HOME;*|&"
        // stays bare, so the line is for reading and is not a faithful shell command.
        std::string Line;
    } Cases[] = {
        {{"cdparanoia", "-d", "/dev/sr0", "-Q"}, "cdparanoia -d /dev/sr0 -Q"},
        {{"ffmpeg", "Track 01"}, "ffmpeg 'Track 01'"},
        {{"echo", "it's"}, "echo 'it'\\''s'"},
        {{"x", "a\tb", "say \"hi\""}, "x 'a\tb' 'say \"hi\"'"},
        {{"x", "$HOME;*|&"}, "x $HOME;*|&"},
        {{"", "a"}, "a"},
        {{}, ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(JoinCommandForLog(Case.Args), Case.Line);
}

TEST_F(tool_runner, OptionsApplyEnvironmentAssignmentsAndSearchTheChildsPath)
{
    tarvik_test::TempDir Dir;
    std::filesystem::create_directories(Dir / "bin");
    // Prints the variable and the argument, so one output shows that both arrived.
    tarvik_test::WriteFile(Dir / "bin/runner-probe", "#!/bin/sh\nprintf '%s %s' \"$RUNNER_A\" \"$1\"\n");
    chmod((Dir / "bin/runner-probe").c_str(), 0755);
    // No "#!": run by the shell, as execvp does.
    tarvik_test::WriteFile(Dir / "bin/runner-plain", "printf plain\n");
    chmod((Dir / "bin/runner-plain").c_str(), 0755);
    CommandOptions Options;
    // Entries without a name or without "=" are skipped, and the last of two assignments wins,
    // hence "two". PATH holds only this folder, which decides what the runs below can find.
    Options.Env = {"RUNNER_A=one", "", "=x", "NOEQUALS", "PATH=" + Dir / "bin", "RUNNER_A=two"};
    const CommandResult R = RunCommandWithProgress({"runner-probe", "arg"}, NoCancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    // The probe is not on our own PATH, so finding it shows that the child's was searched.
    EXPECT_EQ(R.Output, "two arg");
    EXPECT_EQ(RunCommandWithProgress({"runner-plain"}, NoCancel, {}, CommandErrorStream::Captured, Options).Output, "plain");
    // The assignment reached the child only.
    EXPECT_EQ(std::getenv("RUNNER_A"), nullptr);
    // The same narrow PATH hides sh, although this process could find it.
    const CommandResult Missing = RunCommandWithProgress({"sh", "-c", "true"}, NoCancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_EQ(Missing.ExitCode, 127);
    // Tells a failed start from a program that ran and itself returned 127.
    EXPECT_EQ(Missing.StartFailure, CommandStartFailure::Exec);
    EXPECT_EQ(Missing.Output, "execvp failed for sh: No such file or directory\n");
    // Split at the first "=", so "C=d=e" keeps "d=e" as its value.
    const std::vector<std::pair<std::string, std::string>> Pairs = {{"A", "1"}, {"C", "d=e"}};
    EXPECT_EQ(ParseEnvironmentAssignments({"A=1", "=x", "B", "", "C=d=e"}), Pairs);
    EXPECT_EQ(RunCommand({}, NoCancel).StartFailure, CommandStartFailure::EmptyCommand);
}

TEST_F(tool_runner, OptionsSignalTheWholeGroup)
{
    // The shell's helper is in the program's group, so the cancel ends it too.
    tarvik_test::TempDir Dir;
    const std::string Pid = Dir / "pid";
    std::atomic<bool> Cancel{false};
    std::thread Canceller([&] {
        // At most 6000 turns of 10 ms, about a minute, so the thread ends even if the file never
        // appears.
        for (int Turn = 0; Turn < 6000 && access(Pid.c_str(), F_OK) != 0; ++Turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Cancel = true;
    });
    // The pid is written under another name and then renamed, so a file that exists is already
    // complete. The wait keeps the shell alive until the cancel.
    const CommandResult R = RunCommandWithProgress({"sh", "-c", "sleep 1000 & echo $! > \"$0.new\"; mv \"$0.new\" \"$0\"; wait", Pid},
                                                   Cancel, {}, CommandErrorStream::Captured, CommandOptions{});
    Canceller.join();
    EXPECT_TRUE(R.Cancelled);
    EXPECT_EQ(R.ExitCode, 143);
    const std::string Helper = "/proc/" + tarvik_test::ReadFile(Pid);
    bool bGone = false;
    // The helper is the shell's child and not ours, so waitpid cannot report its end. It is polled
    // for, up to about five seconds.
    for (int Turn = 0; Turn < 500 && !bGone; ++Turn) {
        std::string Stat = tarvik_test::ShellOutput("cat " + Helper.substr(0, Helper.find('\n')) + "/stat 2>/dev/null");
        // No stat file means it is gone. State Z also counts: it has ended and only waits for its
        // new parent to reap it.
        bGone = Stat.empty() || Stat.find(") Z") != std::string::npos;
        if (!bGone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bGone);
}

TEST_F(tool_runner, OptionsGiveASessionWithoutTerminalAndItStillEndsOnCancel)
{
    // /proc/<pid>/stat after the ")" holds state, ppid, pgrp, session, tty_nr.
    const std::string Fields = "read -r L < /proc/$$/stat; set -- ${L##*) }; echo \"$$ $3 $4 $5\"";
    CommandOptions Options;
    Options.bOwnSession = true;
    const CommandResult R = RunCommandWithProgress({"sh", "-c", Fields}, NoCancel, {}, CommandErrorStream::Captured, Options);
    // Tty starts at 1 so that the expected 0 can come only from the child.
    unsigned long Pid = 0, Group = 0, Session = 0, Tty = 1;
    ASSERT_EQ(std::sscanf(R.Output.c_str(), "%lu %lu %lu %lu", &Pid, &Group, &Session, &Tty), 4) << R.Output;
    // A process whose pid equals both group and session leads both.
    EXPECT_EQ(Group, Pid);
    EXPECT_EQ(Session, Pid);
    EXPECT_EQ(Tty, 0u);

    // The signal must still reach a program that has a session of its own.
    std::atomic<bool> Cancel{true};
    const CommandResult Ended = RunCommandWithProgress({"sleep", "1000"}, Cancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_TRUE(Ended.Cancelled);
    EXPECT_EQ(Ended.ExitCode, 143);
}

TEST_F(tool_runner, TheWaitStatusTellsASignalFromAnExitOf137)
{
    const CommandResult Killed = RunCommand({"sh", "-c", "kill -9 $$"}, NoCancel);
    const CommandResult Exited = RunCommand({"sh", "-c", "exit 137"}, NoCancel);
    // The exit code alone cannot tell these two apart; only the raw wait status can.
    EXPECT_EQ(Killed.ExitCode, Exited.ExitCode);
    // WTERMSIG has a meaning only if this holds, so the test stops otherwise.
    ASSERT_TRUE(WIFSIGNALED(Killed.WaitStatus));
    EXPECT_EQ(WTERMSIG(Killed.WaitStatus), 9);
    ASSERT_TRUE(WIFEXITED(Exited.WaitStatus));
    EXPECT_EQ(WEXITSTATUS(Exited.WaitStatus), 137);
}

TEST_F(tool_runner, OptionsEndASilentProgramAtTheInactivityBound)
{
    CommandOptions Options;
    Options.InactivityBound = std::chrono::seconds(1);
    const CommandResult Silent = RunCommandWithProgress({"sleep", "1000"}, NoCancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_TRUE(Silent.TimedOut);
    // Ended by SIGTERM as in a cancel, with the same 143, but reported as a timeout only.
    EXPECT_FALSE(Silent.Cancelled);
    EXPECT_EQ(Silent.ExitCode, 143);
    // One that ignores SIGTERM is killed after the grace.
    const CommandResult Stubborn = RunCommandWithProgress({"sh", "-c", "trap '' TERM; while :; do sleep 1; done"}, NoCancel, {},
                                                          CommandErrorStream::Captured, Options);
    EXPECT_TRUE(Stubborn.TimedOut);
    EXPECT_EQ(Stubborn.ExitCode, 137);
    // Output keeps it alive: each line starts the bound anew.
    Options.InactivityBound = std::chrono::seconds(3);
    const CommandResult Talking = RunCommandWithProgress({"sh", "-c", "for i in 1 2 3 4 5 6 7 8; do echo $i; sleep 0.5; done"},
                                                         NoCancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_FALSE(Talking.TimedOut);
    EXPECT_EQ(Talking.ExitCode, 0);
    // The plain form has no bound.
    EXPECT_FALSE(RunCommand({"sh", "-c", "sleep 1.5"}, NoCancel).TimedOut);
}

TEST_F(tool_runner, OptionsCapTheKeptOutputAndReadTheRest)
{
    CommandOptions Options;
    Options.OutputCap = 1000;
    std::size_t Seen = 0;
    const CommandResult R = RunCommandWithProgress({"head", "-c", "1000000", "/dev/zero"}, NoCancel,
                                                   [&](std::string_view Chunk, bool) { Seen += Chunk.size(); },
                                                   CommandErrorStream::Captured, Options);
    // The rest is still read after the cap. Otherwise head would block on a full pipe and not end.
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_TRUE(R.OutputCut);
    EXPECT_EQ(R.Output, std::string(1000, '\0'));
    // The callback gets every byte; the cap applies only to what is stored.
    EXPECT_EQ(Seen, 1000000u);
    // Output of exactly the cap's length is whole, so it is not marked as cut.
    Options.OutputCap = 4;
    const CommandResult Exact = RunCommandWithProgress({"printf", "abcd"}, NoCancel, {}, CommandErrorStream::Captured, Options);
    EXPECT_FALSE(Exact.OutputCut);
    EXPECT_EQ(Exact.Output, "abcd");
}

// The detached start: it returns while the program runs, alone in its group, with empty
// input, none of our descriptors and the given folder; a program or folder that cannot be
// used is reported with the child already reaped.
TEST_F(tool_runner, StartDetachedLeavesTheProgramRunningApart)
{
    tarvik_test::TempDir Dir;
    std::filesystem::create_directory(Dir / "work");
    // Plain pipe ends are inherited across exec, so the program would report them unless the start
    // keeps them out.
    int Leaky[2];
    ASSERT_EQ(pipe(Leaky), 0);
    tarvik_test::ScopedEnv Report("FAKE_ENGINE_REPORT", Dir / "report");
    tarvik_test::ScopedEnv Mode("FAKE_ENGINE_MODE", "ignore-term");
    const DetachedStartResult Started =
        StartDetached({tarvik_test::BuildPath("fake_engine"), "two words", "$HOME;x"}, Dir / "work");
    // Closed only after the start, so that both were open when the child was created.
    close(Leaky[0]);
    close(Leaky[1]);
    // Must stop here on failure: the pid is negated for kill below, and 0 would signal our own
    // group.
    ASSERT_GT(Started.Pid, 0) << Started.Error;
    EXPECT_EQ(Started.StartFailure, CommandStartFailure::None);
    EXPECT_EQ(getpgid(Started.Pid), Started.Pid);
    while (!std::filesystem::exists(Dir / "report")) // written once SIGTERM is ignored
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGTERM is ignored: the program still runs, so the start did not wait for it.
    ASSERT_EQ(kill(-Started.Pid, SIGTERM), 0);
    int Status = 0;
    // 0 means the child exists and has not ended; an ended one would give its pid.
    EXPECT_EQ(waitpid(Started.Pid, &Status, WNOHANG), 0);
    ASSERT_EQ(kill(-Started.Pid, SIGKILL), 0);
    // The start leaves reaping to its caller, and without this the fixture's check would fail.
    ASSERT_EQ(waitpid(Started.Pid, &Status, 0), Started.Pid);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);

    const std::string Text = tarvik_test::ReadFile(Dir / "report");
    EXPECT_NE(Text.find("arg=two words\narg=$HOME;x\n"), std::string::npos) << Text;
    // Compared in canonical form, so a link in the temporary path does not matter.
    EXPECT_NE(Text.find("cwd=" + std::filesystem::canonical(Dir / "work").string() + "\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("pgid_is_pid=1\n"), std::string::npos);
    EXPECT_NE(Text.find("stdin_null=1\n"), std::string::npos);
    EXPECT_EQ(Text.find("fd="), std::string::npos) << Text;
}

TEST_F(tool_runner, StartDetachedReportsWhatCannotStart)
{
    tarvik_test::TempDir Dir;
    struct Row
    {
        std::vector<std::string> Args;
        std::string Folder;
        CommandStartFailure Failure;
        // A part the error text must contain. For the missing folder this is still the program's
        // name.
        std::string Named;
    };
    const std::vector<Row> Rows = {
        {{}, "", CommandStartFailure::EmptyCommand, ""},
        {{Dir / "missing-program"}, "", CommandStartFailure::Exec, "missing-program"},
        {{"tarvik-no-such-tool-anywhere"}, "", CommandStartFailure::Exec, "tarvik-no-such-tool-anywhere"},
        {{tarvik_test::BuildPath("fake_engine")}, Dir / "no-folder", CommandStartFailure::Exec, "fake_engine"},
    };
    for (const Row& R : Rows) {
        const DetachedStartResult Started = StartDetached(R.Args, R.Folder);
        // No usable pid is returned, and the fixture then confirms that the failed child was
        // already reaped.
        EXPECT_LE(Started.Pid, 0);
        EXPECT_EQ(Started.StartFailure, R.Failure) << Started.Error;
        EXPECT_NE(Started.Error.find(R.Named), std::string::npos) << Started.Error;
    }
}
