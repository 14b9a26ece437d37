/*
 * Plays a scripted lobby server on a loopback port so that a client under test can be driven line
 * by line. Start opens the listener and launches one worker thread, which walks through the steps,
 * announces the end of the script, then keeps answering PING on the connection left open until the
 * client or the destructor ends it. The worker alone uses the connection and its receive buffer;
 * the received lines, the first failure and the two completion flags are shared with the test
 * under Mutex. Finish and WaitForClientClose wait for those flags, so they need a Start that
 * succeeded.
 */
#include "fake_lobby_server.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik_test {
namespace {

// How long a step waits for the client: a connection, an expected line. Generous, since a
// whole desktop on a loaded machine may take that long to start and be typed into; a step
// that is met goes on at once.
constexpr int kFakeLobbyStepMs = 60000;

// "*" matches any run of bytes, every other byte itself.
bool FakeLobbyMatches(const std::string& Pattern, const std::string& Text)
{
    // Going back to the latest star is enough, as earlier ones never need to take more. With
    // "a*bc" and "abbc", the star first takes nothing, "b" matches, then "c" fails on the second
    // "b"; the star then takes one byte and "bc" fits the rest.
    std::size_t P = 0, T = 0, Star = std::string::npos, Mark = 0;
    while (T < Text.size()) {
        if (P < Pattern.size() && Pattern[P] == '*') {
            Star = P++;
            Mark = T;
        } else if (P < Pattern.size() && Pattern[P] == Text[T]) {
            ++P;
            ++T;
        } else if (Star != std::string::npos) {
            P = Star + 1;
            T = ++Mark;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match an empty run, so "LOGIN*" accepts "LOGIN".
    while (P < Pattern.size() && Pattern[P] == '*')
        ++P;
    return P == Pattern.size();
}

bool FakeLobbyWriteAll(int Connection, const std::string& Bytes)
{
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL makes a connection
        // closed by the client an error return here instead of a SIGPIPE that would end the test
        // process.
        const ssize_t Sent = send(Connection, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent <= 0)
            return false;
        Done += static_cast<std::size_t>(Sent);
    }
    return true;
}

} // namespace

FakeLobbyServer::~FakeLobbyServer()
{
    // Must be set before the join: the worker looks at it between waits of at most 100 ms. The
    // listener is closed only after the join, because the worker may still be polling it.
    Stopping = true;
    if (Worker.joinable())
        Worker.join();
    if (Listener >= 0)
        close(Listener);
}

bool FakeLobbyServer::Start(std::vector<Step> Script, Options Behaviour, std::string* Error)
{
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    // The port was left at 0, so bind picks a free one and getsockname reads it back for
    // ListenPort. After a failure here the destructor still closes a listener that was opened.
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(Listener, 4) != 0 || getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
        if (Error)
            *Error = std::string("cannot listen: ") + std::strerror(errno);
        return false;
    }
    ListenPort = ntohs(Address.sin_port);
    // The caller's script needs no Accept for its first connection. This one takes index 0, so
    // failure messages number the caller's own steps from 1.
    Script.insert(Script.begin(), Step{Step::Kind::Accept, "", 0});
    Worker = std::thread(&FakeLobbyServer::Run, this, std::move(Script), Behaviour);
    return true;
}

bool FakeLobbyServer::Finish(std::string* Failure)
{
    // Every step is bounded, so the script ends on its own; the connection it leaves stays
    // served until the server is destroyed.
    std::unique_lock<std::mutex> Lock(Mutex);
    // The predicate also covers a script that ended before this call, and a wake-up meant for the
    // other flag, since both share one condition variable.
    ScriptEnded.wait(Lock, [&] { return bScriptDone; });
    if (Failure)
        *Failure = FirstFailure;
    return FirstFailure.empty();
}

void FakeLobbyServer::WaitForClientClose()
{
    std::unique_lock<std::mutex> Lock(Mutex);
    ScriptEnded.wait(Lock, [&] { return bServed; });
}

// Returns a copy, which includes keep-alives and lines that failed an expectation.
std::vector<std::string> FakeLobbyServer::ClientLines() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Lines;
}

bool FakeLobbyServer::AcceptNext(int& Connection)
{
    // In slices, so that a server ended before its client came does not wait the whole step.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFakeLobbyStepMs);
    for (;;) {
        if (Stopping || std::chrono::steady_clock::now() >= Deadline)
            return false;
        pollfd Wait{Listener, POLLIN, 0};
        if (poll(&Wait, 1, 100) > 0)
            break;
    }
    Connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Bytes left from the previous connection would otherwise be glued to the first line of this
    // one, and an old bPeerClosed would end the serving loop in Run at once.
    Pending.clear();
    bPeerClosed = false;
    return Connection >= 0;
}

bool FakeLobbyServer::ReadLine(int Connection, int Millis, std::string& Line, bool bAnswerPing)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Millis);
    for (;;) {
        const std::size_t End = Pending.find('\n');
        // One recv can bring several lines or a piece of one. After "A\r\nB" this returns "A" and
        // keeps "B" until its newline arrives. Buffered lines are handed out before the deadline
        // is checked.
        if (End != std::string::npos) {
            Line = Pending.substr(0, End);
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Pending.erase(0, End + 1);
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                Lines.push_back(Line);
            }
            // An answered keep-alive is recorded but not returned, and the wait goes on against
            // the same deadline.
            if (bAnswerPing && Line == "PING") {
                FakeLobbyWriteAll(Connection, "PONG\n");
                continue;
            }
            return true;
        }
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0 || Stopping)
            return false;
        pollfd Wait{Connection, POLLIN, 0};
        if (poll(&Wait, 1, static_cast<int>(std::min<long long>(Left.count(), 100))) <= 0)
            continue;
        char Buffer[65536];
        const ssize_t Got = recv(Connection, Buffer, sizeof Buffer, 0);
        if (Got <= 0) {
            bPeerClosed = true;
            return false;
        }
        Pending.append(Buffer, static_cast<std::size_t>(Got));
    }
}

void FakeLobbyServer::Run(std::vector<Step> Script, Options Behaviour)
{
    RunScript(std::move(Script), Behaviour);
    {
        // Set under the mutex so that a waiter cannot miss the notification between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> Lock(Mutex);
        bScriptDone = true;
    }
    ScriptEnded.notify_all();
    // Keep the last connection answering keep-alives until the client or the test is done.
    while (Connection >= 0 && !Stopping && !bPeerClosed) {
        std::string Line;
        ReadLine(Connection, 100, Line, true);
    }
    if (Connection >= 0)
        close(Connection);
    Connection = -1;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        bServed = true;
    }
    ScriptEnded.notify_all();
}

void FakeLobbyServer::RunScript(std::vector<Step> Script, Options Behaviour)
{
    const auto Failed = [&](const std::string& Why) {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Only the first failure is kept. A failed send or expectation does not stop the script,
        // while a failed accept does.
        if (FirstFailure.empty())
            FirstFailure = Why;
    };
    for (std::size_t Index = 0; Index < Script.size() && !Stopping; ++Index) {
        const Step& S = Script[Index];
        const std::string Where = "step " + std::to_string(Index) + ": ";
        switch (S.Type) {
        case Step::Kind::Accept:
            if (Connection >= 0)
                close(Connection);
            Connection = -1;
            if (!AcceptNext(Connection)) {
                Failed(Where + "no connection within " + std::to_string(kFakeLobbyStepMs / 1000) + " s");
                return;
            }
            break;
        case Step::Kind::Send: {
            const std::string Bytes = S.Text + (Behaviour.bCrLf ? "\r\n" : "\n");
            bool bOk = true;
            // Makes the client cope with lines that arrive in pieces. After a failed byte nothing
            // more is sent.
            if (Behaviour.bByteByByte) {
                for (const char C : Bytes) {
                    bOk = bOk && FakeLobbyWriteAll(Connection, std::string(1, C));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            } else {
                bOk = FakeLobbyWriteAll(Connection, Bytes);
            }
            if (!bOk)
                Failed(Where + "could not send " + S.Text);
            break;
        }
        case Step::Kind::Expect: {
            std::string Line;
            // A keep-alive the pattern does not ask for is answered and passed over.
            bool bGot = false;
            // A pattern that matches PING itself, such as "*", gets the keep-alive back as its
            // line, and no PONG is sent.
            while ((bGot = ReadLine(Connection, kFakeLobbyStepMs, Line, !FakeLobbyMatches(S.Text, "PING")))) {
                if (Line != "PING" || FakeLobbyMatches(S.Text, Line))
                    break;
            }
            if (!bGot)
                Failed(Where + "expected \"" + S.Text + "\", got nothing within " + std::to_string(kFakeLobbyStepMs / 1000) +
                           " s");
            else if (!FakeLobbyMatches(S.Text, Line))
                Failed(Where + "expected \"" + S.Text + "\", got \"" + Line + "\"");
            break;
        }
        case Step::Kind::ExpectNothing: {
            std::string Line;
            // A PING counts as a line here, so it fails the step. A client that closes the
            // connection ends the wait early and passes.
            if (ReadLine(Connection, std::min(S.Millis, kFakeLobbyStepMs), Line, false))
                Failed(Where + "expected nothing, got \"" + Line + "\"");
            break;
        }
        case Step::Kind::Close:
            if (Connection >= 0)
                close(Connection);
            // With -1 a later Send fails, and Run has no connection to keep serving.
            Connection = -1;
            break;
        }
    }
}

// Steps are appended to Script, and those read before a bad line stay in it.
bool FakeLobbyServer::ParseTranscript(const std::string& Text, std::vector<Step>& Script, std::string* Error)
{
    std::istringstream Input(Text);
    std::string Line;
    int Number = 0;
    while (std::getline(Input, Line)) {
        ++Number;
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.empty() || Line[0] == '#')
            continue;
        // rfind with position 0 tests the prefix only. The space belongs to the marker, and the
        // text after it is kept as it stands: "S: OK " sends "OK " with its trailing space.
        if (Line.rfind("S: ", 0) == 0) {
            Script.push_back({Step::Kind::Send, Line.substr(3), 0});
        } else if (Line.rfind("C: ", 0) == 0) {
            Script.push_back({Step::Kind::Expect, Line.substr(3), 0});
        } else if (Line.rfind("N: ", 0) == 0) {
            // The wait is in milliseconds, so "N: 200" expects 200 ms of silence. Text that is no
            // number gives 0.
            Script.push_back({Step::Kind::ExpectNothing, "", std::atoi(Line.c_str() + 3)});
        } else if (Line == "CLOSE") {
            Script.push_back({Step::Kind::Close, "", 0});
        } else if (Line == "ACCEPT") {
            Script.push_back({Step::Kind::Accept, "", 0});
        } else {
            // Number also counts blank and comment lines, so it agrees with the line an editor
            // shows.
            if (Error)
                *Error = "line " + std::to_string(Number) + ": not a step: " + Line;
            return false;
        }
    }
    return true;
}

} // namespace tarvik_test
