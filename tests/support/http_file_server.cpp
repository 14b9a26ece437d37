/*
 * Runs a Python file server as a child process and talks to it through files in a temporary
 * directory. The constructor makes certificates if asked, starts the child and reads its port from
 * the port file; a failed step ends it early with Port still 0. Requests reads back the log the
 * child was told to write, and the destructor ends the child.
 */
#include "http_file_server.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "build_paths.h"
#include "loopback_peer.h"
#include "test_certificates.h"

namespace tarvik_test {

HttpFileServer::HttpFileServer(std::string ServedRoot, Options Behaviour) : Root(std::move(ServedRoot))
{
    const std::string PortFile = Dir / "port";
    bHttps = Behaviour.bHttps;
    // The certificates come first, since their paths go on the child's command line.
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
    Server = StartLoopbackPeer(Args, Dir / "server.out", PortFile, Failure);
    if (Server < 0)
        return;
    Port = std::atoi(ReadFile(PortFile).c_str());
}

HttpFileServer::~HttpFileServer()
{
    // Server is still -1 after an early return, and kill(-1, ...) would signal every process this
    // user may signal.
    if (Server > 0) {
        kill(Server, SIGKILL);
        waitpid(Server, nullptr, 0);
    }
}

std::vector<std::string> HttpFileServer::Requests() const
{
    std::vector<std::string> Paths;
    // Without a log file, as when the child never started, the answer is an empty list.
    if (access((Dir / "requests.log").c_str(), F_OK) != 0)
        return Paths;
    std::istringstream Lines(ReadFile(Dir / "requests.log"));
    for (std::string Line; std::getline(Lines, Line);)
        Paths.push_back(Line);
    return Paths;
}

} // namespace tarvik_test
