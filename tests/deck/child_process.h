#pragma once
// Runs a check in a forked child, for what must not touch the test process: dropped
// privileges, resource limits. The child reports through its exit status only.

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace deck_test {

// The unprivileged user a root test drops to.
constexpr uid_t kNobody = 65534;

inline bool InChild(const std::function<bool()>& Check)
{
    const pid_t Pid = ::fork();
    if (Pid == 0)
        ::_exit(Check() ? 0 : 1);
    int Status = 0;
    return Pid > 0 && ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// In a child: becomes nobody when running as root, so file modes apply.
inline bool DropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

} // namespace deck_test
