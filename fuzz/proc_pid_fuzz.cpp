// ReadProcessRaw over fuzzed /proc/<pid> files: the input is split at 0x1e bytes into stat,
// cmdline and status, written under a temporary root that the reader sees as /proc.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "work_folder.h"

#include "monitor/systemstatssampler_internal.h"
#include "services/system_roots.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::filesystem::path Root = FuzzWorkFolder("proc_pid");
    static const bool bRoots = [&] {
        SystemRoots Roots;
        Roots.Proc = (Root / "proc").string();
        SetSystemRoots(Roots);
        std::filesystem::create_directories(Root / "proc/42");
        return true;
    }();
    (void)bRoots;

    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    std::size_t Start = 0;
    for (const char* File : {"stat", "cmdline", "status"}) {
        std::size_t End = Input.find('\x1e', Start);
        if (End == std::string::npos)
            End = Input.size();
        std::ofstream Out(Root / "proc/42" / File, std::ios::binary | std::ios::trunc);
        if (Start <= Input.size())
            Out << Input.substr(Start, End - Start);
        Start = End + 1;
    }
    system_stats::ProcessRaw Raw;
    Raw.Pid = 42;
    if (system_stats::ReadProcessRaw(42, Raw) && Raw.Name.size() > 4096 + 64 * 1024)
        std::abort();
    return 0;
}
