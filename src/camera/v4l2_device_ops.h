#pragma once
// The one path from the camera code to a V4L2 device: open, close, ioctl, mmap, munmap, poll
// and the listing of the device directory. The default table makes the real system calls on
// "/dev"; tests and fuzz targets install a table of their own for a scope, since machines
// without a camera (and without a way to load a virtual one) must still run the capture code.
//
// Every call answers like the system call it stands for: -1 (or MAP_FAILED) with errno set.

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct V4L2DeviceOps
{
    std::function<int(const std::string& Path, int Flags)> Open;
    std::function<int(int FD)> Close;
    std::function<int(int FD, unsigned long Request, void* Arg)> Ioctl;
    std::function<void*(std::size_t Length, int Prot, int Flags, int FD, off_t Offset)> MMap;
    std::function<int(void* Address, std::size_t Length)> MUnmap;
    std::function<int(pollfd* Fds, nfds_t Count, int TimeoutMs)> Poll;
    // Full paths of the device directory's entries ("/dev/video0", ...), in directory order.
    // An error while reading ends the listing with what was read.
    std::function<std::vector<std::string>()> ListDevices;
};

// The real system calls and "/dev".
const V4L2DeviceOps& V4L2RealDeviceOps();
// The table in force. Installing and removing a table is meant for the test's main thread
// while no camera runs; the capture thread only reads it.
const V4L2DeviceOps& V4L2CurrentDeviceOps();

// Installs Ops (which must outlive the scope) and restores the previous table on destruction.
class ScopedV4L2DeviceOps
{
public:
    explicit ScopedV4L2DeviceOps(const V4L2DeviceOps& Ops);
    ~ScopedV4L2DeviceOps();
    ScopedV4L2DeviceOps(const ScopedV4L2DeviceOps&) = delete;
    ScopedV4L2DeviceOps& operator=(const ScopedV4L2DeviceOps&) = delete;

private:
    const V4L2DeviceOps* pPrevious = nullptr;
};

// Shorthands through the table in force. V4L2Ioctl repeats the request while it fails with
// EINTR (a signal may interrupt any V4L2 request).
int V4L2Open(const std::string& Path, int Flags);
int V4L2Close(int FD);
int V4L2Ioctl(int FD, unsigned long Request, void* Arg);
void* V4L2MMap(std::size_t Length, int Prot, int Flags, int FD, off_t Offset);
int V4L2MUnmap(void* Address, std::size_t Length);
int V4L2Poll(pollfd* Fds, nfds_t Count, int TimeoutMs);
std::vector<std::string> V4L2ListDevices();

// The C library's description of an error number (thread-safe).
std::string V4L2ErrorText(int Errno);
