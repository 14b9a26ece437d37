// The shell session on a real pseudo-terminal: environment, prompt, start-up branches, window
// size, exit, stopping a shell that ignores signals, and an interface that never waits on
// the pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/core.h"
#include "recording_rend.h"
#include "term_shell_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPrompt = "\\[\\e[1;36m\\]\\u@\\h\\[\\e[0m\\]:\\[\\e[1;33m\\]\\w\\[\\e[0m\\]\\n"
                                "\\[\\e[1;32m\\]tarvik $ \\[\\e[0m\\]";

TEST(session, EnvironmentAndPrompt)
{
    tarvik_test::ScopedEnv Browser("BROWSER", std::string("foo"));
    ShellTerm T;
    EXPECT_EQ(T.Run("echo \"T=$TERM C=$COLORTERM H=$HOSTFILE B=$BROWSER\""),
              "T=xterm-256color C=truecolor H=/etc/hosts B=foo");
    // Debian's /etc/bash.bashrc, which bash reads before the start-up file, sets a prompt of
    // its own; the shell was still given ours.
    EXPECT_EQ(T.Run("tr '\\0' '\\n' < /proc/$$/environ | grep -c -x -F 'PS1=" + std::string(kPrompt) + "'"), "1");
    EXPECT_EQ(T.Run("echo \"$BASH_COMPLETION_USER_FILE $BASH_COMPLETION_USER_DIR\""), "/dev/null /dev/null");
    EXPECT_EQ(T.Run("complete -p | grep -c . | sed 's/^[1-9][0-9]*$/some/'"), "some") << "the start-up file ran";
}

TEST(session, NoStartupFileRunsWithNorc)
{
    ShellTerm T(false);
    T.View.StartupFileCandidates = {T.Dir / "missing"};
    T.StartInDir();
    EXPECT_EQ(T.Run("echo \"[$BASH_COMPLETION_USER_FILE]\"; complete -p | grep -c ."), "[]\n0");
    EXPECT_EQ(T.Run("echo $TERM"), "xterm-256color");

    // Without a start-up file the prompt is ours: the second line in bold green, the first in
    // bold cyan. (The fixture had set a plain one of its own.)
    T.Type("PS1=$ShellPrompt; clear\r");
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() {
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        return T.View.CursorRow == 1 && T.View.CursorCol == 9 &&
               T.View.Grid[static_cast<size_t>(T.View.Cols)].Codepoint == 't';
    })) << T.Screen();
    std::lock_guard<std::mutex> Lock(T.View.Mutex);
    const auto& Green = T.View.Grid[static_cast<size_t>(T.View.Cols)];
    EXPECT_EQ(Green.Fg, 2);
    EXPECT_TRUE(Green.Bold);
    const auto& Cyan = T.View.Grid[0];
    EXPECT_EQ(Cyan.Fg, 6);
    EXPECT_TRUE(Cyan.Bold);
}

TEST(session, SizeFollowsTheGrid)
{
    ShellTerm T;
    EXPECT_EQ(T.Run("stty size"), "24 80");
    {
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        T.View.ResizeGrid(30, 100);
    }
    T.View.ResizePty();
    EXPECT_EQ(T.Run("stty size"), "30 100");
    EXPECT_EQ(T.Run("echo $COLUMNS $LINES"), "100 30") << "the shell got SIGWINCH";
}

TEST(session, ExitSetsShellExited)
{
    ShellTerm T;
    EXPECT_FALSE(T.View.HasShellExited());
    T.Type("exit\r");
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return T.View.HasShellExited(); }));
    EXPECT_FALSE(T.View.Running.load());
}

// Damage reports that note whether the view's shell had already ended when they came.
class ExitWatchRend : public tarvik_test::RecordingRend
{
public:
    void invalidateFullFrame(RenderDamageReason Reason) override
    {
        if (Watched && Watched->HasShellExited())
            ReportsAfterExit.fetch_add(1);
        RecordingRend::invalidateFullFrame(Reason);
    }

    const GLTerminalView* Watched = nullptr;
    std::atomic<int> ReportsAfterExit{0};
};

// The end of the shell wakes the interface (so the window closes at once, not at its next
// idle turn): the reader reports damage after it set ShellExited.
TEST(session, ExitIsReportedAsDamage)
{
    struct Rig
    {
        Rig()
        {
            Root.pRend = &Rend;
            p = &Root;
        }
        ~Rig() { p = nullptr; }
        Core Root;
        ExitWatchRend Rend;
    } R; // outlives the shell below, whose reader reaches it through p
    ShellTerm T(false);
    R.Rend.Watched = &T.View;
    T.StartInDir();
    EXPECT_EQ(R.Rend.ReportsAfterExit.load(), 0);
    T.Type("exit\r");
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() { return T.View.HasShellExited(); }));
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return R.Rend.ReportsAfterExit.load() > 0; }));
}

TEST(session, StopEndsAShellThatIgnoresHangupAndTerminate)
{
    ShellTerm T;
    // The shell and a foreground job in its own group both ignore SIGHUP and SIGTERM.
    T.Type("trap '' HUP TERM; sh -c 'trap \"\" HUP TERM; echo JO''B-UP; sleep 300'\r");
    ASSERT_TRUE(T.WaitForScreen("JOB-UP")) << T.Screen();
    const pid_t Shell = T.View.ChildPid;
    const pid_t Job = tcgetpgrp(T.View.PtyFd);
    ASSERT_GT(Job, 0);
    ASSERT_NE(Job, Shell);

    const auto Start = Clock::now();
    T.View.StopShell();
    const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    std::printf("StopShell took %.2f s\n", Seconds);
    EXPECT_GE(Seconds, 1.0) << "SIGHUP and SIGTERM were ignored, so only SIGKILL ends them";
    EXPECT_LT(Seconds, 30.0);
    // Killed processes outside our own children are reaped by init, which may take a moment.
    const auto Gone = [](pid_t Group) { return kill(-Group, 0) == -1 && errno == ESRCH; };
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return Gone(Shell) && Gone(Job); }, 10.0)) << "no process left";
    EXPECT_EQ(T.View.PtyFd, -1);
    EXPECT_EQ(T.View.ChildPid, -1);
    EXPECT_FALSE(T.View.ReaderThread.joinable());
}

// The interface must never wait on the pseudo-terminal: a program floods status requests
// without reading its input, so the replies can never be written.
TEST(session, FloodOfStatusRequestsNeverBlocksTheInterface)
{
    ShellTerm T;
    T.Type("yes $'\\e[6n' | head -n 1000000 | tr -d '\\n'; touch flood-done; sleep 100\r");

    std::atomic<bool> Stop{false};
    std::atomic<long> LongestWaitMs{0};
    std::thread Probe([&]() {
        while (!Stop) {
            const auto Before = Clock::now();
            { std::lock_guard<std::mutex> Lock(T.View.Mutex); }
            const long Waited =
                static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Before).count());
            if (Waited > LongestWaitMs)
                LongestWaitMs = Waited;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The terminal echoes the replies it could write, so the screen scrolls: a file marks the end.
    const bool Done = ShellTerm::WaitUntil([&]() { return access((T.Dir / "flood-done").c_str(), F_OK) == 0; }, 120.0);
    Stop = true;
    Probe.join();
    EXPECT_TRUE(Done) << T.Screen();
    std::printf("longest wait for the view's mutex: %ld ms\n", LongestWaitMs.load());
    EXPECT_LT(LongestWaitMs.load(), 500);
    EXPECT_LE(T.View.QueuedOutputBytes(), GLTerminalView::kOutgoingQueueBytes);

    const auto Start = Clock::now();
    T.View.StopShell();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - Start).count(), 30.0);
    EXPECT_EQ(T.View.QueuedOutputBytes(), 0u) << "stopping drops what is queued";
}

TEST(session, LargePasteIntoABusyShellReturnsAtOnce)
{
    ShellTerm T;
    T.Type("sleep 100\r");
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() { return T.ForegroundIs("sleep"); }));
    T.SetPaste(std::string(4 * 1024 * 1024, 'p'));
    T.View.PasteClipboardToPty();
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() { return !T.View.ClipboardRequest.Running(); }));
    const auto Start = Clock::now();
    T.View.ApplyClipboardRequest();
    const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    std::printf("ApplyClipboardRequest of 4 MiB took %.3f s\n", Seconds);
    EXPECT_LT(Seconds, 5.0) << "the shell reads nothing for 100 s";
    EXPECT_GT(T.View.QueuedOutputBytes(), 0u) << "the rest waits in the queue";

    // A write that does not fit into the 8 MiB queue is dropped whole.
    const size_t Before = T.View.QueuedOutputBytes();
    T.View.WriteToPty(std::string(GLTerminalView::kOutgoingQueueBytes, 'q'));
    EXPECT_LE(T.View.QueuedOutputBytes(), Before) << "the queue only shrank";
}

TEST(session, StartsOnceAndStops)
{
    GLTerminalView View(1);
    {
        std::lock_guard<std::mutex> Lock(View.Mutex);
        View.ResizeGrid(24, 80);
    }
    ASSERT_TRUE(View.StartShell());
    const int Fd = View.PtyFd;
    EXPECT_GE(Fd, 0);
    EXPECT_GT(View.ChildPid, 0);
    EXPECT_TRUE(View.StartShell());
    EXPECT_EQ(View.PtyFd, Fd) << "a second start finds the shell running";
    View.StopShell();
    EXPECT_EQ(View.PtyFd, -1);
    View.StopShell(); // nothing left to stop
}

} // namespace
