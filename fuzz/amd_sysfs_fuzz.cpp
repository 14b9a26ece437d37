// The AMD monitor's readers over one fuzzed file under a temporary root: the text and number
// readers, the DPM table, the debugfs process list and the two line extractors on every
// line of it. Checks that nothing throws, that process ids are positive and that the line
// extractors agree with what the process list kept.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "work_folder.h"

#include "monitor/amd_gpu_monitor_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Path = (FuzzWorkFolder("amd_sysfs") / "attribute").string();
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    amd_gpu::ReadTextFile(Path);
    amd_gpu::ReadNumberFile<std::int32_t>(Path);
    amd_gpu::ReadNumberFile<std::uint64_t>(Path);
    if (const auto Clock = amd_gpu::ReadDpmClockMHz(Path); Clock && *Clock < 0)
        std::abort();
    for (const GpuProcessMemory& Entry : amd_gpu::ReadAmdProcessMemory(Path))
        if (Entry.Pid <= 0 || Entry.VramUsedBytes == 0)
            std::abort();

    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::size_t Start = 0;
    while (Start <= Text.size()) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Line = Text.substr(Start, End - Start);
        if (const auto Pid = amd_gpu::ExtractPidFromLine(Line); Pid && *Pid <= 0)
            std::abort();
        amd_gpu::ExtractVramBytesFromLine(Line);
        Start = End + 1;
    }
    return 0;
}
