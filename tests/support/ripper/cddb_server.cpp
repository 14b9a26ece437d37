#include "build_paths.h"
#include "ripper/cddb_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ripper/fake_drives.h"
#include "test_certificates.h"
#include "services/tool_runner.h"

extern char** environ;

namespace tarvik_test {

namespace {

nlohmann::json ReplyJson(const CddbServer::Reply& R)
{
    return {{"status", R.Status}, {"body", R.Body}};
}

} // namespace

CddbServer::CddbServer(bool bUntrusted)
{
    const std::string D = Dir.Path() + "/";
    if (!MakeLoopbackCertificates(Dir.Path(), bUntrusted, Failure))
        return;
    Script({200, "202 No match found.\r\n"}, {});

    std::vector<std::string> Args = {"/usr/bin/python3", tarvik_test::SourcePath("tests/support/ripper/cddb_server.py"), D + "server.pem", D + "server.key",
                                     D + "script.json", D + "requests.log", D + "port"};
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, (D + "server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
    const int Spawned = posix_spawn(&Server, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) {
        Server = -1;
        Failure = "python3 did not start";
        return;
    }
    bool bDied = false;
    WaitUntil(
        [&] {
            bDied = waitpid(Server, nullptr, WNOHANG) == Server;
            return bDied || access((D + "port").c_str(), F_OK) == 0;
        },
        60);
    if (bDied)
        Server = -1;
    if (access((D + "port").c_str(), F_OK) != 0) {
        Failure = "the CDDB server did not start: " + ReadFile(D + "server.out");
        return;
    }
    Port = std::atoi(ReadFile(D + "port").c_str());
}

CddbServer::~CddbServer()
{
    if (Server > 0) {
        kill(Server, SIGKILL);
        waitpid(Server, nullptr, 0);
    }
}

void CddbServer::Script(const Reply& Query, const std::vector<std::pair<std::string, Reply>>& Reads,
                        const Reply& ReadDefault, bool bStall)
{
    nlohmann::json Root = {{"query", ReplyJson(Query)}, {"read_default", ReplyJson(ReadDefault)}, {"stall", bStall}};
    Root["reads"] = nlohmann::json::object();
    for (const auto& [Key, R] : Reads)
        Root["reads"][Key] = ReplyJson(R);
    const std::string Path = Dir / "script.json";
    WriteFile(Path + ".tmp", Root.dump());
    std::rename((Path + ".tmp").c_str(), Path.c_str());
}

std::vector<CddbServer::Request> CddbServer::Requests() const
{
    std::vector<Request> Requests;
    std::istringstream Lines(ReadFile(Dir / "requests.log"));
    for (std::string Line; std::getline(Lines, Line);) {
        const nlohmann::json Entry = nlohmann::json::parse(Line, nullptr, false);
        if (Entry.is_object())
            Requests.push_back({Entry.value("path", ""), Entry.value("cmd", ""), Entry.value("hello", ""),
                                Entry.value("proto", "")});
    }
    return Requests;
}

} // namespace tarvik_test
