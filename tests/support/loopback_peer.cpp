/*
 * Spawns a peer with its input from /dev/null and both output streams in one file, then polls for
 * the port file every 20 ms for up to 60 seconds. PortFile must not exist beforehand, because its
 * mere existence counts as the sign that the peer is ready.
 */
#include "loopback_peer.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

extern char** environ;

namespace tarvik_test {

pid_t StartLoopbackPeer(std::vector<std::string> Args, const std::string& OutputFile, const std::string& PortFile,
                        std::string& Failure)
{
    std::vector<char*> Argv;
    // posix_spawn takes writable char pointers, so these point into the by-value Args, which must
    // stay unchanged until the spawn.
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t Peer = -1;
    const int Spawned = posix_spawn(&Peer, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) {
        Failure = Args[0] + " did not start";
        return -1;
    }
    // A loaded machine may take a while to start the interpreter; a peer that died says why.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (access(PortFile.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < Deadline) {
        if (waitpid(Peer, nullptr, WNOHANG) == Peer) {
            // A match means the peer has exited and is now reaped, so the pid is cleared to keep
            // the kill below from hitting an unrelated process.
            Peer = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (access(PortFile.c_str(), F_OK) != 0) {
        Failure = "the peer did not start: " + ReadFile(OutputFile);
        if (Peer > 0) {
            kill(Peer, SIGKILL);
            waitpid(Peer, nullptr, 0);
        }
        return -1;
    }
    return Peer;
}

} // namespace tarvik_test
