/*
 * Runs a Python server as a child process and exchanges files with it in Dir: script.json carries
 * the replies in, requests.log brings the requests back, and port holds the number it listens on.
 * The constructor makes the certificates, writes a default script and only then starts the child,
 * giving up at the first step that fails.
 */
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
#include "loopback_peer.h"
#include "test_certificates.h"
#include "services/tool_runner.h"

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
    Server = StartLoopbackPeer(Args, D + "server.out", D + "port", Failure);
    if (Server < 0)
        return;
    Port = std::atoi(ReadFile(D + "port").c_str());
}

CddbServer::~CddbServer()
{
    // Server stays -1 when startup stops early, and kill(-1) would signal every process this user
    // may signal.
    if (Server > 0) {
        kill(Server, SIGKILL);
        waitpid(Server, nullptr, 0);
    }
}

void CddbServer::Script(const Reply& Query, const std::vector<std::pair<std::string, Reply>>& Reads,
                        const Reply& ReadDefault, bool bStall)
{
    nlohmann::json Root = {{"query", ReplyJson(Query)}, {"read_default", ReplyJson(ReadDefault)}, {"stall", bStall}};
    // Keeps "reads" an object even when Reads is empty. A key given twice keeps its last reply.
    Root["reads"] = nlohmann::json::object();
    for (const auto& [Key, R] : Reads)
        Root["reads"][Key] = ReplyJson(R);
    const std::string Path = Dir / "script.json";
    // The rename swaps the file in one step, so a reader gets the old or the new script whole.
    // dump() throws if a body is not valid UTF-8.
    WriteFile(Path + ".tmp", Root.dump());
    std::rename((Path + ".tmp").c_str(), Path.c_str());
}

std::vector<CddbServer::Request> CddbServer::Requests() const
{
    std::vector<Request> Requests;
    std::istringstream Lines(ReadFile(Dir / "requests.log"));
    for (std::string Line; std::getline(Lines, Line);) {
        // With exceptions off, a malformed or half-written line parses to a discarded value, which
        // is_object() rejects.
        const nlohmann::json Entry = nlohmann::json::parse(Line, nullptr, false);
        if (Entry.is_object())
            Requests.push_back({Entry.value("path", ""), Entry.value("cmd", ""), Entry.value("hello", ""),
                                Entry.value("proto", "")});
    }
    return Requests;
}

} // namespace tarvik_test
