#pragma once
// A loopback HTTP file server for download tests (http_file_server.py on Debian's python3):
// serves a folder with its directory listings, whose links are percent-encoded as real
// mirrors write them, logs every request path, and on request cuts a file half way (the
// connection closes) or stalls it half way (the connection stays open, nothing more comes).

#include <string>
#include <vector>

#include <sys/types.h>

#include "temp_dir.h"

namespace tarvik_test {

struct HttpFileServerOptions
{
    std::vector<std::string> CutFiles;   // file names sent half, then closed
    std::vector<std::string> StallFiles; // file names sent half, then held open
    bool bHttps = false;                 // TLS with a certificate for 127.0.0.1 signed by CaFile()
};

class HttpFileServer
{
public:
    using Options = HttpFileServerOptions;

    // Serves Root (which the test fills) from a free port of 127.0.0.1.
    explicit HttpFileServer(std::string Root, Options Behaviour = {});
    // Stops the server and reaps it.
    ~HttpFileServer();
    HttpFileServer(const HttpFileServer&) = delete;
    HttpFileServer& operator=(const HttpFileServer&) = delete;

    // Empty when the server runs; what went wrong otherwise.
    const std::string& Error() const { return Failure; }
    // "http://127.0.0.1:<port>", or "https://…" for an HTTPS server
    std::string BaseUrl() const { return (bHttps ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Port); }
    // The CA to trust (CURL_CA_BUNDLE, wget's ca_certificate) for an HTTPS server.
    std::string CaFile() const { return Dir / "ca.pem"; }
    // Request paths as sent, in arrival order.
    std::vector<std::string> Requests() const;

private:
    TempDir Dir{"http-file-server"};
    std::string Root;
    pid_t Server = -1;
    int Port = 0;
    bool bHttps = false;
    std::string Failure;
};

} // namespace tarvik_test
