/*
 * Starts xdg-open for a path and keeps one record for each started process until its exit has been
 * collected. Open adds a record, Reap drops the records of ended processes and turns nonzero exit
 * statuses into sentences, and the destructor hands whatever is left to a detached thread. No lock
 * guards the list of records, so the calls belong on one thread.
 */
#include "services/file_opener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

FileOpener::~FileOpener()
{
    // Collects the ended openers first, so a thread is started only while one still runs.
    Reap();
    if (Children.empty())
        return;
    // The list is moved into the lambda because the thread outlives this object and must not touch
    // its members.
    std::thread([Left = std::move(Children)] {
        for (const Running& Child : Left)
            while (::waitpid(Child.Pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }).detach();
}

std::string FileOpener::Open(const std::string& Path)
{
    // Absolute, so that the opener never reads the argument as an option.
    std::error_code Ignored;
    const std::string Target = Path.empty() ? Path : std::filesystem::absolute(Path, Ignored).string();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char Program[] = "xdg-open";
    char* const Argv[] = {Program, const_cast<char*>(Target.c_str()), nullptr};
    pid_t Pid = -1;
    // posix_spawnp returns the error number itself and does not report through errno.
    const int Error = posix_spawnp(&Pid, Program, &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error == ENOENT)
        return "Could not open " + Target + ": xdg-open is not installed (package xdg-utils)";
    if (Error != 0 || Pid <= 0)
        return "Could not open " + Target + ": xdg-open: " + std::strerror(Error ? Error : EINVAL);
    Children.push_back({Pid, Target});
    return {};
}

std::vector<std::string> FileOpener::Reap()
{
    std::vector<std::string> Failures;
    Children.erase(std::remove_if(Children.begin(), Children.end(),
                                  [&Failures](const Running& Child) {
                                      int Status = 0;
                                      // 0 means still running, and the record stays. Status is
                                      // meaningful only when the child's own id comes back, hence
                                      // the comparison before it is decoded.
                                      const pid_t Done = ::waitpid(Child.Pid, &Status, WNOHANG);
                                      if (Done == Child.Pid && WIFEXITED(Status) && WEXITSTATUS(Status) != 0)
                                          Failures.push_back("xdg-open could not open " + Child.Path +
                                                             " (exit status " + std::to_string(WEXITSTATUS(Status)) +
                                                             ")");
                                      // Ended, or no longer ours to wait for.
                                      return Done == Child.Pid || Done < 0;
                                  }),
                   Children.end());
    return Failures;
}

std::vector<int> FileOpener::Pids() const
{
    std::vector<int> Out;
    for (const Running& Child : Children)
        Out.push_back(Child.Pid);
    return Out;
}
