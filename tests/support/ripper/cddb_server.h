#pragma once
// A loopback CDDB server over HTTPS for the ripper's tests (cddb_server.py on Debian's
// python3): a CA and a server certificate for 127.0.0.1 made with openssl when it starts,
// replies scripted per command, a log of every request, and a stalled mode. Tests point
// TARVIK_CDDB_SERVER at HostPort() and trust CaFile() through CURL_CA_BUNDLE.

#include <string>
#include <vector>

#include <sys/types.h>

#include "temp_dir.h"

namespace tarvik_test {

class CddbServer
{
public:
    struct Reply
    {
        int Status = 200;
        std::string Body;
    };
    struct Request
    {
        std::string Path;
        std::string Command;
        std::string Hello;
        std::string Proto;
    };

    // bUntrusted: the server's certificate is signed by a CA other than CaFile().
    explicit CddbServer(bool bUntrusted = false);
    // Stops the server and reaps it.
    ~CddbServer();
    CddbServer(const CddbServer&) = delete;
    CddbServer& operator=(const CddbServer&) = delete;

    // Empty when the server runs; what went wrong otherwise.
    const std::string& Error() const { return Failure; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(Port); }
    std::string CaFile() const { return Dir / "ca.pem"; }

    // The replies, taking effect with the next request. Reads not named get ReadDefault.
    void Script(const Reply& Query, const std::vector<std::pair<std::string, Reply>>& Reads,
                const Reply& ReadDefault = {200, "401 Entry not found.\r\n"}, bool bStall = false);
    std::vector<Request> Requests() const;

private:
    TempDir Dir{"ripper-cddb"};
    pid_t Server = -1;
    int Port = 0;
    std::string Failure;
};

} // namespace tarvik_test
