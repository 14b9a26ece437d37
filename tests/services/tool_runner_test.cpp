// Running outside programs without a shell: output capture, exit codes, arguments taken
// literally, programs that cannot start, cancel, and no child left behind.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

class runner : public ::testing::Test
{
protected:
    void TearDown() override
    {
        int Status = 0;
        EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    const std::atomic<bool> NoCancel{false};
};

} // namespace

TEST_F(runner, BothStreamsArriveInOneOutputWithTheExitCode)
{
    const CommandResult R = RunCommand({"sh", "-c", "echo out; echo err >&2; echo again; exit 3"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 3);
    EXPECT_FALSE(R.Cancelled);
    EXPECT_EQ(R.Output, "out\nerr\nagain\n");
}

TEST_F(runner, ArgumentsAreTakenLiterally)
{
    const std::vector<std::string> Odd = {"it's", "$HOME", "`id`", "a b\tc", "line\nbreak", "", "*", ";rm -rf /"};
    std::vector<std::string> Args = {"printf", "[%s]"};
    Args.insert(Args.end(), Odd.begin(), Odd.end());
    const CommandResult R = RunCommand(Args, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    std::string Expected;
    for (const std::string& A : Odd)
        Expected += "[" + A + "]";
    EXPECT_EQ(R.Output, Expected);
}

TEST_F(runner, AProgramThatCannotRunExits127WithTheReason)
{
    tarvik_test::TempDir Dir;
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
        EXPECT_EQ(R.Output, "execvp failed for " + Case.Program + ": " + Case.Reason + "\n");
    }
    EXPECT_EQ(RunCommand({}, NoCancel).ExitCode, -1);
}

TEST_F(runner, ASignalGives128PlusItsNumber)
{
    EXPECT_EQ(RunCommand({"sh", "-c", "kill -9 $$"}, NoCancel).ExitCode, 137);
}

TEST_F(runner, LargeOutputIsReadWhileTheProgramRuns)
{
    // More than a pipe holds: a runner that only read after the exit would hang here.
    const CommandResult R = RunCommand({"head", "-c", "1000000", "/dev/zero"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output.size(), 1000000u);
}

TEST_F(runner, CancelTerminatesAndThenKills)
{
    std::atomic<bool> Cancel{true};
    const CommandResult Term = RunCommand({"sleep", "600"}, Cancel);
    EXPECT_TRUE(Term.Cancelled);
    EXPECT_EQ(Term.ExitCode, 143);

    // Cancelled only once the shell ignores SIGTERM, which it says through a file.
    tarvik_test::TempDir Dir;
    const std::string Ready = Dir / "ready";
    std::atomic<bool> Later{false};
    std::thread Canceller([&] {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (access(Ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Later = true;
    });
    const CommandResult Kill =
        RunCommand({"sh", "-c", "trap '' TERM; : > \"$0\"; while :; do sleep 1; done", Ready}, Later);
    Canceller.join();
    EXPECT_TRUE(Kill.Cancelled);
    EXPECT_EQ(Kill.ExitCode, 137);
}

TEST_F(runner, TheChildGetsAnEmptyInput)
{
    // A tool that asks a question reads end of file instead of waiting on our terminal.
    const CommandResult R = RunCommand({"sh", "-c", "cat; read Answer || echo no-answer"}, NoCancel);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "no-answer\n");
}

TEST_F(runner, AnInheritedErrorStreamStaysOutOfTheOutput)
{
    const CommandResult R = RunCommand({"sh", "-c", "echo out; echo warning >&2; echo again"}, NoCancel,
                                       CommandErrorStream::Inherited);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Output, "out\nagain\n");
}
