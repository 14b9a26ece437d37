#pragma once
// A folder in which no name can be made, removed or renamed, for root too: the immutable flag
// where the test runs as root (a read-only folder does not stop root), else no write
// permission. Put back as it was when it goes.

#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik_test {

class LockedFolder
{
public:
    explicit LockedFolder(const std::string& Path) : Path(Path)
    {
        if (::geteuid() != 0) {
            bLocked = ::chmod(Path.c_str(), 0555) == 0;
            return;
        }
        Fd = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0) {
            int Locked = Flags | FS_IMMUTABLE_FL;
            bLocked = ::ioctl(Fd, FS_IOC_SETFLAGS, &Locked) == 0;
        }
    }
    ~LockedFolder()
    {
        if (bLocked && Fd < 0)
            ::chmod(Path.c_str(), 0755);
        else if (bLocked)
            ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
        if (Fd >= 0)
            ::close(Fd);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool Locked() const { return bLocked; }

private:
    std::string Path;
    int Fd = -1;
    int Flags = 0;
    bool bLocked = false;
};

} // namespace tarvik_test
