#include "display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik_test {

TestDisplay::TestDisplay(const std::string& Screen)
{
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    if (const char* Existing = std::getenv("DISPLAY"); Existing && *Existing) {
        DisplayName = Existing;
        return;
    }

    // Xvfb picks a free display number and writes it to the -displayfd pipe once ready.
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) {
        Error = "pipe failed";
        return;
    }
    XvfbPid = ::fork();
    if (XvfbPid == 0) {
        ::dup2(Pipe[1], 3);
        const int Null = ::open("/dev/null", O_WRONLY);
        if (Null >= 0)
            ::dup2(Null, 2);
        // -noreset: a server whose last client leaves would otherwise refuse the next test's
        // connection while it resets. -r: no auto-repeat, so a key a test holds down (for a
        // slow frame of a loaded machine to see it) is one press however long it is held.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", Screen.c_str(), "-nolisten", "tcp", "-noreset",
                 "-r", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(Pipe[1]);
    if (XvfbPid < 0) {
        ::close(Pipe[0]);
        Error = "fork failed";
        return;
    }
    std::string Number;
    pollfd Poll{Pipe[0], POLLIN, 0};
    // A loaded machine (sanitizer builds, parallel ctest) can take well over 10 s to start it.
    while (::poll(&Poll, 1, 30000) > 0) {
        char Buffer[32];
        const ssize_t Got = ::read(Pipe[0], Buffer, sizeof Buffer);
        if (Got <= 0)
            break;
        Number.append(Buffer, static_cast<std::size_t>(Got));
        if (Number.find('\n') != std::string::npos)
            break;
    }
    ::close(Pipe[0]);
    while (!Number.empty() && (Number.back() == '\n' || Number.back() == '\r'))
        Number.pop_back();
    if (Number.empty()) {
        Error = "Xvfb did not start within 30 s (is the xvfb package installed?)";
        return;
    }
    DisplayName = ":" + Number;
    ::setenv("DISPLAY", DisplayName.c_str(), 1);
}

TestDisplay::~TestDisplay()
{
    if (XvfbPid > 0) {
        ::kill(XvfbPid, SIGTERM);
        int Status = 0;
        while (::waitpid(XvfbPid, &Status, 0) < 0 && errno == EINTR) {
        }
        ::unsetenv("DISPLAY");
    }
}

} // namespace tarvik_test
