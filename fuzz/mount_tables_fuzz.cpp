// Arbitrary text as a mountinfo file, as a udev record and as udisksctl's output.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "commander/divazaduvudmounts_internal.h"

using namespace divazaduvudmounts_internal;

// Feeds one text to four parsers in turn, none using another's result, and traps when an output
// breaks a bound taken from the input. Parsed and decoded paths may not outgrow the text, and keys
// and the mount point may not hold their own separators.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    {
        std::istringstream In(Text);
        for (const MountEntry& Entry : ParseMountInfo(In))
            if (Entry.MountPoint.size() + Entry.Root.size() > Text.size())
                __builtin_trap();
    }
    if (DecodeMountInfoPath(Text).size() > Text.size())
        __builtin_trap();
    {
        std::istringstream In(Text);
        for (const auto& [Key, Value] : ParseUdevRecord(In))
            if (Key.empty() || Key.find('=') != std::string::npos || Key.find('\n') != std::string::npos)
                __builtin_trap();
    }
    // An empty path passes these checks, so text without a mount point is accepted.
    const std::string Path = ParseUdisksMountPoint(Text);
    if (Path.size() > Text.size() || Path.find('\n') != std::string::npos || Path.find('\r') != std::string::npos)
        __builtin_trap();
    return 0;
}
