#pragma once
// What the Commander's connect prompt asks of the SFTP layer: the location a person types,
// read into a connection request, and one connect run on a worker thread so that the panel
// keeps drawing while the server answers. The attempt also lists the starting folder, so the
// pane opens without a second wait on the drawing thread. It registers nothing: whoever takes
// the result registers the connection, so a wait given up leaves no connection behind.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudremote.h"

// "sftp://" is added when the text names no scheme. The parser's defaults apply (the USER
// variable, port 22); a location without a path starts in the login directory. The
// parser's sentence on failure.
bool DIVazaduvudParseConnectLocation(const std::string& Text, DIVazaduvudRemoteConnectionRequest& Request,
                                     std::string& ErrorMessage);
// The session's refusal of a host that is not in known_hosts (and only that one): the
// question the user may answer by trusting the key.
bool DIVazaduvudIsUnknownHostKeyError(const std::string& ErrorMessage);
// Overwrites the bytes before the string lets them go, so a password does not linger in
// freed memory.
void DIVazaduvudWipeSecret(std::string& Secret);

class DIVazaduvudConnectAttempt
{
public:
    enum class Outcome
    {
        Running,
        Connected, // Connection proven and its folder listed, not registered
        Failed,
        UnknownHostKey, // HostKey holds what the server presented; nothing was registered
    };
    struct Result
    {
        Outcome State = Outcome::Running;
        std::string ErrorMessage;
        // For Connected: what DIVazaduvudRemoteRegisterConnection takes, with the starting
        // folder's entries (or its ListError).
        DIVazaduvudRemoteProvenConnection Connection;
        DIVazaduvudRemoteHostKey HostKey;
        // For UnknownHostKey only: the request again (password included), for a connect that
        // trusts the key the user was shown.
        DIVazaduvudRemoteConnectionRequest RetryRequest;
    };

    explicit DIVazaduvudConnectAttempt(DIVazaduvudRemoteConnectionRequest Request);
    // A result nobody took takes its password with it.
    ~DIVazaduvudConnectAttempt();
    // The worker's body: blocks for at most the session's limits (twice for an unknown key,
    // whose key is then read). Once per object.
    void Run();
    bool IsFinished() const { return bFinished.load(); }
    // The result once finished (Running before); takes it, so a second call is empty.
    Result TakeResult();
    const std::string& Host() const { return HostText; }
    std::uint16_t Port() const { return PortNumber; }

private:
    std::mutex Mutex;
    // Holds the password until Run has used it.
    DIVazaduvudRemoteConnectionRequest Request;
    std::string HostText;
    std::uint16_t PortNumber = 22;
    Result Output;
    std::atomic<bool> bFinished{false};
};
