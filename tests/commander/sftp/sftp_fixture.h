#pragma once
// Shared pieces of the SFTP tests that talk to a server: a sandboxed HOME and USER, the
// loopback sshd, and the stored connection that reaches it.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_session.h"
#include "sftp_peers.h"
#include "temp_dir.h"

namespace sftp_test {

// One record line of the verbose log.
inline const std::regex kRecordLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} thread=\d+ event=[a-z_]+( .*)?$)");

inline std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find('\n', Start);
        Result.push_back(Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    return Result;
}

inline divazaduvudremote_internal::StoredConnection Connection(const std::string& User, std::uint16_t Port,
                                                               bool bTrust, const std::string& Password = "")
{
    divazaduvudremote_internal::StoredConnection Stored;
    Stored.Request.Host = "127.0.0.1";
    Stored.Request.User = User;
    Stored.Request.Password = Password;
    Stored.Request.RemotePath = "/";
    Stored.Request.Port = Port;
    Stored.Request.TrustUnknownHostKey = bTrust;
    Stored.RootPath = "/";
    return Stored;
}

// The connection registry empty for one test, and put back as the test found it afterwards,
// so the tests of one program may run in any order.
class ScopedRegistry
{
public:
    ScopedRegistry() : Saved(divazaduvudremote_internal::TakeConnections()) {}
    ~ScopedRegistry() { divazaduvudremote_internal::RestoreConnections(Saved); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    std::vector<divazaduvudremote_internal::StoredConnection> Saved;
};

// What a test outside the SFTP layer needs of a server: a registry of its own, a sandbox with
// the verbose log in it, and the tree's sshd registered for the sftp:// operations with key
// login (host key recorded).
struct RegisteredSshd
{
    explicit RegisteredSshd(bool bWithoutExtensions = false) : Sshd(bWithoutExtensions) {}
    // False with the reason in Error.
    bool Start(std::string& Error)
    {
        if (!Sshd.Start(Error))
            return false;
        if (!Sandbox.InstallKey(Sshd.ClientKey(), "id_ed25519")) {
            Error = "the client key could not be installed";
            return false;
        }
        return DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "", "~", Sshd.Port(), true}, Info, Error);
    }

    ScopedRegistry Registry;
    tarvik_test::SshSandbox Sandbox;
    tarvik_test::ScopedEnv LogVariable{"TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/sftp.log"};
    tarvik_test::SshdFixture Sshd;
    DIVazaduvudRemoteConnectionInfo Info;
};

// A sandbox, a running sshd and the verbose log in the sandbox. Key login works once a test
// installs the fixture's client key (InstallClientKey) or adds it to an agent.
class SshdTest : public testing::Test
{
protected:
    explicit SshdTest(bool bWithoutExtensions = false) : Sshd(bWithoutExtensions) {}

    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(Sshd.Start(Error)) << Error;
    }

    void InstallClientKey() { ASSERT_TRUE(Sandbox.InstallKey(Sshd.ClientKey(), "id_ed25519")); }

    divazaduvudremote_internal::StoredConnection Stored(bool bTrust = true, const std::string& Password = "") const
    {
        return Connection(Sandbox.User(), Sshd.Port(), bTrust, Password);
    }

    std::string LogText() const { return tarvik_test::ReadFile(LogPath); }

    // Registers the sshd's connection for the sftp:// operations (host key recorded).
    void Register()
    {
        InstallClientKey();
        DIVazaduvudRemoteConnectionInfo Info;
        std::string Error;
        ASSERT_TRUE(DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "", "~", Sshd.Port(), true}, Info, Error))
            << Error;
    }
    // The canonical login directory and the URI of a path on the sshd.
    std::string Login() const { return std::filesystem::canonical(Sshd.LoginDirectory()).string(); }
    std::string Uri(const std::string& Path) const
    {
        return "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Sshd.Port()) + Path;
    }

    ScopedRegistry Registry;
    tarvik_test::SshSandbox Sandbox;
    std::string LogPath = Sandbox.Home() + "/sftp.log";
    tarvik_test::ScopedEnv LogVariable{"TARVIK_DIVAZADUVUD_LOG_FILE", LogPath};
    tarvik_test::SshdFixture Sshd;
};

} // namespace sftp_test
