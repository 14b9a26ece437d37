/*
 * Gives tests a real mount and a real change of user through system calls. ScopedTmpfs ties a
 * mount to an object's lifetime, while RunAsUser forks, drops privileges in the child and carries
 * a text back over a pipe. Memory that Work changes stays changed in the child alone; the caller
 * sees just the returned string.
 */
#include "system_sandbox.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik_test {

ScopedTmpfs::ScopedTmpfs(const std::string& Directory, std::uint64_t SizeBytes, bool bReadOnly)
    : Directory(Directory)
{
    const std::string Options = "size=" + std::to_string(SizeBytes) + ",mode=0755";
    if (::mount("tarvik-test", Directory.c_str(), "tmpfs", bReadOnly ? MS_RDONLY : 0, Options.c_str()) != 0)
        throw std::runtime_error("mount tmpfs on " + Directory + ": " + std::strerror(errno));
}

ScopedTmpfs::~ScopedTmpfs()
{
    ::umount2(Directory.c_str(), MNT_DETACH);
}

std::string RunAsUser(unsigned Uid, unsigned Gid, const std::function<std::string()>& Work)
{
    int Ends[2];
    if (::pipe(Ends) != 0)
        return "child failed";
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Ends[0]);
        std::string Text = "child failed";
        // The user id goes last: once root is given up, the groups can no longer be changed.
        if (::setgroups(0, nullptr) == 0 && ::setgid(Gid) == 0 && ::setuid(Uid) == 0) {
            try {
                Text = Work();
            } catch (...) {
            }
        }
        std::size_t Written = 0;
        while (Written < Text.size()) {
            const ssize_t Count = ::write(Ends[1], Text.data() + Written, Text.size() - Written);
            if (Count <= 0)
                break;
            Written += static_cast<std::size_t>(Count);
        }
        ::_exit(0);
    }
    ::close(Ends[1]);
    std::string Text;
    char Buffer[4096];
    ssize_t Count;
    // Read to the end before waiting: a child with more text than the pipe holds would block in
    // write and never exit.
    while ((Count = ::read(Ends[0], Buffer, sizeof(Buffer))) > 0 || (Count < 0 && errno == EINTR))
        if (Count > 0)
            Text.append(Buffer, static_cast<std::size_t>(Count));
    ::close(Ends[0]);
    if (Child > 0)
        ::waitpid(Child, nullptr, 0);
    return Child > 0 ? Text : "child failed";
}

} // namespace tarvik_test
