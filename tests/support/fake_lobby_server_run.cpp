// Runs the scripted lobby server of one transcript for whole-program tests: prints
// "PORT <n>" once it listens, runs the script, keeps the last connection until the client
// closes it, and exits 0 when every step passed (else 1, with the failure on standard error).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_lobby_server.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_lobby_server_run <transcript>\n");
        return 2;
    }
    std::ifstream File(argv[1], std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<tarvik_test::FakeLobbyServer::Step> Script;
    std::string Error;
    if (!File || !tarvik_test::FakeLobbyServer::ParseTranscript(Text, Script, &Error)) {
        std::fprintf(stderr, "fake_lobby_server_run: %s\n", Error.empty() ? "cannot read the transcript" : Error.c_str());
        return 2;
    }
    tarvik_test::FakeLobbyServer Server;
    if (!Server.Start(Script, {}, &Error)) {
        std::fprintf(stderr, "fake_lobby_server_run: %s\n", Error.c_str());
        return 2;
    }
    std::printf("PORT %d\n", Server.Port());
    std::fflush(stdout);
    if (!Server.Finish(&Error)) {
        std::fprintf(stderr, "fake_lobby_server_run: %s\n", Error.c_str());
        return 1;
    }
    // The client still sees the lobby after the script, as a test looks at it.
    Server.WaitForClientClose();
    return 0;
}
