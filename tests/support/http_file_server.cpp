#include "http_file_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "build_paths.h"
#include "test_certificates.h"

extern char** environ;

namespace tarvik_test {

HttpFileServer::HttpFileServer(std::string ServedRoot, Options Behaviour) : Root(std::move(ServedRoot))
{
    const std::string PortFile = Dir / "port";
    bHttps = Behaviour.bHttps;
    if (bHttps && !MakeLoopbackCertificates(Dir.Path(), false, Failure))
        return;
    std::vector<std::string> Args = {"/usr/bin/python3", SourcePath("tests/support/http_file_server.py"), "--root", Root,
                                     "--log", Dir / "requests.log", "--port-file", PortFile};
    for (const std::string& Name : Behaviour.CutFiles)
        Args.insert(Args.end(), {"--cut", Name});
    for (const std::string& Name : Behaviour.StallFiles)
        Args.insert(Args.end(), {"--stall", Name});
    if (bHttps)
        Args.insert(Args.end(), {"--tls-cert", Dir / "server.pem", "--tls-key", Dir / "server.key"});
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, (Dir / "server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
    const int Spawned = posix_spawn(&Server, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) {
        Server = -1;
        Failure = "python3 did not start";
        return;
    }
    // A bounded wait for the port; a server that died says why in its output.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (access(PortFile.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < Deadline) {
        if (waitpid(Server, nullptr, WNOHANG) == Server) {
            Server = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (access(PortFile.c_str(), F_OK) != 0) {
        Failure = "the file server did not start: " + ReadFile(Dir / "server.out");
        return;
    }
    Port = std::atoi(ReadFile(PortFile).c_str());
}

HttpFileServer::~HttpFileServer()
{
    if (Server > 0) {
        kill(Server, SIGKILL);
        waitpid(Server, nullptr, 0);
    }
}

std::vector<std::string> HttpFileServer::Requests() const
{
    std::vector<std::string> Paths;
    if (access((Dir / "requests.log").c_str(), F_OK) != 0)
        return Paths;
    std::istringstream Lines(ReadFile(Dir / "requests.log"));
    for (std::string Line; std::getline(Lines, Line);)
        Paths.push_back(Line);
    return Paths;
}

} // namespace tarvik_test
