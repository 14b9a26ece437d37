/*
 * Routes the V4L2 system calls through a table of std::function entries, so that the table can be
 * swapped for a scope. An atomic pointer names the table in force, and null in it stands for the
 * real table, which is built on first use. The free functions fetch the table anew on each call
 * and forward to it; the ioctl one adds a retry loop.
 */
#include "camera/v4l2_device_ops.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

V4L2DeviceOps MakeRealOps()
{
    V4L2DeviceOps Ops;
    Ops.Open = [](const std::string& Path, int Flags) { return ::open(Path.c_str(), Flags); };
    Ops.Close = [](int FD) { return ::close(FD); };
    Ops.Ioctl = [](int FD, unsigned long Request, void* Arg) { return ::ioctl(FD, Request, Arg); };
    Ops.MMap = [](std::size_t Length, int Prot, int Flags, int FD, off_t Offset) {
        return ::mmap(nullptr, Length, Prot, Flags, FD, Offset);
    };
    Ops.MUnmap = [](void* Address, std::size_t Length) { return ::munmap(Address, Length); };
    Ops.Poll = [](pollfd* Fds, nfds_t Count, int TimeoutMs) { return ::poll(Fds, Count, TimeoutMs); };
    Ops.ListDevices = [] {
        std::vector<std::string> Paths;
        std::error_code Error;
        // The error_code overloads keep a failure from throwing: if the directory cannot be
        // opened, the loop is skipped and the list stays empty.
        std::filesystem::directory_iterator It("/dev", Error);
        const std::filesystem::directory_iterator End;
        while (!Error && It != End) {
            Paths.push_back(It->path().string());
            It.increment(Error);
        }
        return Paths;
    };
    return Ops;
}

std::atomic<const V4L2DeviceOps*> CurrentOps{nullptr};

} // namespace

const V4L2DeviceOps& V4L2RealDeviceOps()
{
    static const V4L2DeviceOps Real = MakeRealOps();
    return Real;
}

const V4L2DeviceOps& V4L2CurrentDeviceOps()
{
    const V4L2DeviceOps* Ops = CurrentOps.load();
    return Ops ? *Ops : V4L2RealDeviceOps();
}

// The exchange puts in the new table and yields the old one in a single atomic step. Scopes nest
// as long as they end in reverse order, because the destructor puts back the pointer saved here,
// null included.
ScopedV4L2DeviceOps::ScopedV4L2DeviceOps(const V4L2DeviceOps& Ops) : pPrevious(CurrentOps.exchange(&Ops)) {}

ScopedV4L2DeviceOps::~ScopedV4L2DeviceOps()
{
    CurrentOps.store(pPrevious);
}

int V4L2Open(const std::string& Path, int Flags)
{
    return V4L2CurrentDeviceOps().Open(Path, Flags);
}

int V4L2Close(int FD)
{
    return V4L2CurrentDeviceOps().Close(FD);
}

int V4L2Ioctl(int FD, unsigned long Request, void* Arg)
{
    // Taken once, so that the retries of a request go to the table it started with.
    const V4L2DeviceOps& Ops = V4L2CurrentDeviceOps();
    int Result = 0;
    do {
        Result = Ops.Ioctl(FD, Request, Arg);
    } while (Result == -1 && errno == EINTR);
    return Result;
}

void* V4L2MMap(std::size_t Length, int Prot, int Flags, int FD, off_t Offset)
{
    return V4L2CurrentDeviceOps().MMap(Length, Prot, Flags, FD, Offset);
}

int V4L2MUnmap(void* Address, std::size_t Length)
{
    return V4L2CurrentDeviceOps().MUnmap(Address, Length);
}

int V4L2Poll(pollfd* Fds, nfds_t Count, int TimeoutMs)
{
    return V4L2CurrentDeviceOps().Poll(Fds, Count, TimeoutMs);
}

std::vector<std::string> V4L2ListDevices()
{
    return V4L2CurrentDeviceOps().ListDevices();
}

std::string V4L2ErrorText(int Errno)
{
    return std::generic_category().message(Errno);
}
