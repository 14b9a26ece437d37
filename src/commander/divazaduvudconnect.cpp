/*
 * Turns the location typed in the connect prompt into a request and runs one connect attempt. Run
 * works on a local result, publishes it under the mutex and then raises an atomic flag; TakeResult
 * answers an empty result until that flag is set and then moves the outcome out. A refusal over an
 * unknown host key becomes an outcome of its own, with the key and the request for a retry.
 */
#include "commander/divazaduvudconnect.h"

#include <algorithm>
#include <utility>

namespace {

// A refusal is recognised by this start and the end below; what stands between them is not looked
// at.
const char kUnknownHostKeyStart[] = "SSH host key for ";
const char kUnknownHostKeyEnd[] = " is not in ~/.ssh/known_hosts. Connect once with ssh or sftp to verify it.";

bool ConnectTextEndsWith(const std::string& Text, const std::string& Tail)
{
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

} // namespace

void DIVazaduvudWipeSecret(std::string& Secret)
{
    // The bytes are overwritten first because clear only sets the length and leaves them in the
    // buffer.
    std::fill(Secret.begin(), Secret.end(), '\0');
    Secret.clear();
}

bool DIVazaduvudParseConnectLocation(const std::string& Text, DIVazaduvudRemoteConnectionRequest& Request,
                                     std::string& ErrorMessage)
{
    Request = {};
    ErrorMessage.clear();
    // A location typed after a prefilled one ("sftp://root@sftp://h:2222/") is the one meant:
    // a second scheme inside the authority starts it.
    static const std::string kScheme = "sftp://";
    const std::size_t AuthorityStart = Text.compare(0, kScheme.size(), kScheme) == 0 ? kScheme.size() : 0;
    const std::size_t Again = Text.find(kScheme, AuthorityStart);
    const std::string Typed =
        Again != std::string::npos && Text.find('/', AuthorityStart) > Again ? Text.substr(Again) : Text;
    const std::string Location = Typed.find("://") == std::string::npos ? kScheme + Typed : Typed;
    std::string User, Host, Path;
    std::uint16_t Port = 22;
    if (!DIVazaduvudParseRemotePath(Location, User, Host, Port, Path, ErrorMessage))
        return false;
    Request.User = User;
    Request.Host = Host;
    Request.Port = Port;
    // "sftp://host" names no folder: the login directory, as sftp itself starts there.
    const bool bNamesPath = Location.find('/', 7) != std::string::npos;
    Request.RemotePath = bNamesPath ? Path : "~";
    return true;
}

bool DIVazaduvudIsUnknownHostKeyError(const std::string& ErrorMessage)
{
    return ErrorMessage.rfind(kUnknownHostKeyStart, 0) == 0 && ConnectTextEndsWith(ErrorMessage, kUnknownHostKeyEnd);
}

DIVazaduvudConnectAttempt::DIVazaduvudConnectAttempt(DIVazaduvudRemoteConnectionRequest Request)
    : Request(std::move(Request))
{
    // HostText and PortNumber are set here and never changed, so Host() and Port() need no lock
    // while Run works.
    HostText = this->Request.Host;
    PortNumber = this->Request.Port == 0 ? 22 : this->Request.Port;
}

DIVazaduvudConnectAttempt::~DIVazaduvudConnectAttempt()
{
    DIVazaduvudWipeSecret(Request.Password);
    DIVazaduvudWipeSecret(Output.Connection.Request.Password);
    DIVazaduvudWipeSecret(Output.RetryRequest.Password);
}

void DIVazaduvudConnectAttempt::Run()
{
    Result Work;
    if (DIVazaduvudRemoteProveConnection(Request, true, Work.Connection, Work.ErrorMessage)) {
        Work.State = Outcome::Connected;
    } else if (!Request.TrustUnknownHostKey && DIVazaduvudIsUnknownHostKeyError(Work.ErrorMessage)) {
        std::string KeyError;
        // A key that cannot be read leaves the refusal as it stands.
        if (DIVazaduvudRemoteReadHostKey(Request, Work.HostKey, KeyError)) {
            Work.State = Outcome::UnknownHostKey;
            // Copied before the wipe below, since the retry needs the password again.
            Work.RetryRequest = Request;
        } else {
            Work.State = Outcome::Failed;
        }
    } else {
        Work.State = Outcome::Failed;
    }
    DIVazaduvudWipeSecret(Request.Password);
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Output = std::move(Work);
    }
    // Raised last, so whoever sees the flag finds Output complete.
    bFinished = true;
}

DIVazaduvudConnectAttempt::Result DIVazaduvudConnectAttempt::TakeResult()
{
    if (!bFinished)
        return {};
    std::lock_guard<std::mutex> Lock(Mutex);
    Result Taken = std::move(Output);
    // Moving leaves State as it was; the reset makes a second call report Running.
    Output = {};
    return Taken;
}
