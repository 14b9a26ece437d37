/*
 * Makes a throwaway certificate authority and a loopback server certificate by running openssl
 * step by step. The authority's key and certificate have to exist before the server's request can
 * be signed with them, and the first failing step stops the rest. All files go into the caller's
 * folder, and the first failure's output is handed back in Failure.
 */
#include "test_certificates.h"

#include <atomic>
#include <vector>

#include "services/tool_runner.h"
#include "temp_dir.h"

namespace tarvik_test {
namespace {

// Debian's, so a test that narrows PATH to its own tools still finds it.
constexpr const char* kOpenSsl = "/usr/bin/openssl";

} // namespace

bool MakeLoopbackCertificates(const std::string& Folder, bool bUntrusted, std::string& Failure)
{
    const std::string D = Folder + "/";
    // Runs one command and keeps the first failure's output. Args[1] is the openssl subcommand,
    // such as "req", so Args needs at least two entries.
    const auto Run = [&](const std::vector<std::string>& Args) {
        const std::atomic<bool> NoCancel{false};
        const CommandResult R = RunCommand(Args, NoCancel);
        if (R.ExitCode != 0 && Failure.empty())
            Failure = std::string("openssl ") + Args[1] + " failed: " + R.Output;
        return R.ExitCode == 0;
    };
    const std::vector<std::string> EcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Makes a self-signed authority as Name.key and Name.pem. Each call generates its own key, so
    // "ca" and "other" do not vouch for each other's certificates.
    const auto MakeCa = [&](const std::string& Name) {
        std::vector<std::string> Args = {kOpenSsl, "req", "-x509"};
        Args.insert(Args.end(), EcKey.begin(), EcKey.end());
        Args.insert(Args.end(), {"-keyout", D + Name + ".key", "-out", D + Name + ".pem", "-days", "2", "-subj",
                                 "/CN=Tarvik test CA " + Name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"});
        return Run(Args);
    };
    WriteFile(D + "server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    // With bUntrusted, ca.pem is still made for the client to trust, while other.key signs the
    // server certificate, so verification against ca.pem has to fail.
    const std::string Signer = bUntrusted ? "other" : "ca";
    std::vector<std::string> Request = {kOpenSsl, "req"};
    Request.insert(Request.end(), EcKey.begin(), EcKey.end());
    Request.insert(Request.end(), {"-keyout", D + "server.key", "-out", D + "server.csr", "-subj", "/CN=127.0.0.1"});
    return MakeCa("ca") && (!bUntrusted || MakeCa("other")) && Run(Request) &&
           Run({kOpenSsl, "x509", "-req", "-in", D + "server.csr", "-CA", D + Signer + ".pem", "-CAkey",
                D + Signer + ".key", "-CAcreateserial", "-out", D + "server.pem", "-days", "2", "-extfile",
                D + "server.ext"});
}

} // namespace tarvik_test
