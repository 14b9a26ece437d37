#pragma once
// The scripted lobby server's runner (fake_lobby_server_run) as a child process of a
// whole-program test, its output in a file: the port it listens on, and its exit status (0
// once every step of the transcript passed and the client closed the connection).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "temp_dir.h"

extern char** environ;

namespace lobbyview_test {

class LobbyRunner
{
public:
    LobbyRunner(const std::string& Transcript, const std::string& Output) : Output(Output)
    {
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&Actions, 1, 2);
        const std::string Binary = tarvik_test::BuildPath("fake_lobby_server_run");
        std::vector<char*> Argv = {const_cast<char*>(Binary.c_str()), const_cast<char*>(Transcript.c_str()), nullptr};
        if (posix_spawn(&Pid, Binary.c_str(), &Actions, nullptr, Argv.data(), environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&Actions);
    }
    ~LobbyRunner()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    LobbyRunner(const LobbyRunner&) = delete;
    LobbyRunner& operator=(const LobbyRunner&) = delete;

    // The port from its "PORT <n>" line, once printed within Limit; 0 otherwise.
    int WaitForPort(std::chrono::milliseconds Limit = std::chrono::seconds(10)) const
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < End) {
            const std::string Text = tarvik_test::ReadFile(Output);
            if (const std::size_t At = Text.find("PORT "); At != std::string::npos && Text.find('\n', At) != std::string::npos)
                return std::atoi(Text.c_str() + At + 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    // Its exit status once it ended within Limit; -1 otherwise.
    int Wait(std::chrono::milliseconds Limit)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (Pid > 0) {
            int Status = 0;
            if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
            }
            if (std::chrono::steady_clock::now() > End)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string Text() const { return tarvik_test::ReadFile(Output); }

    pid_t Pid = -1;

private:
    std::string Output;
};

} // namespace lobbyview_test
