#include "spring/springmap_files.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik_spring {

bool ReadMapFileBytes(const std::string& Path, std::uint64_t MaxSize, bool bRefuseLarger,
                      std::vector<std::uint8_t>& Out)
{
    Out.clear();
    struct stat Info = {};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    // Non-blocking, so that a FIFO put in its place since the stat cannot hold the open.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0)
        return false;
    bool Ok = ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size >= 0;
    const std::uint64_t Size = Ok ? static_cast<std::uint64_t>(Info.st_size) : 0;
    if (Ok && bRefuseLarger && Size > MaxSize)
        Ok = false;
    if (Ok) {
        const std::uint64_t Wanted = Size < MaxSize ? Size : MaxSize;
        try {
            Out.resize(static_cast<std::size_t>(Wanted));
        } catch (const std::bad_alloc&) {
            Ok = false;
        }
        // A file that shrank since the fstat keeps what was there; one that grew is cut.
        std::size_t Done = 0;
        while (Ok && Done < Out.size()) {
            const ::ssize_t Got = ::read(Fd, Out.data() + Done, Out.size() - Done);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0)
                Ok = false;
            else if (Got == 0)
                break;
            else
                Done += static_cast<std::size_t>(Got);
        }
        if (Ok)
            Out.resize(Done);
    }
    ::close(Fd);
    if (!Ok)
        std::vector<std::uint8_t>().swap(Out);
    return Ok;
}

} // namespace tarvik_spring
