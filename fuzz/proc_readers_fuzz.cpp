// The statistics readers over fuzzed kernel files: the input is split at 0x1e bytes into
// the contents of stat, meminfo, loadavg, uptime, diskstats, net/dev, mounts, a thermal
// zone's temp and a powercap energy_uj, written under a temporary root that the readers
// see as /proc and /sys. Every reader and one package energy sample run over them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "work_folder.h"

#include "monitor/cpu_power_rapl.h"
#include "monitor/systemstatssampler_internal.h"
#include "services/system_roots.h"

namespace {

// Creates missing parent folders first, since opening an ofstream doesn't. Truncation keeps the
// tail of a longer earlier input out of a shorter new one.
void WriteFile(const std::filesystem::path& Path, const std::string& Content)
{
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File << Content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::filesystem::path Root = FuzzWorkFolder("proc_readers");
    // Runs once per process, before the first reader call. The files written here stay the same
    // for every input; only those in kFiles are rewritten each time.
    static const bool bRoots = [&] {
        SystemRoots Roots;
        Roots.Proc = (Root / "proc").string();
        Roots.Sys = (Root / "sys").string();
        SetSystemRoots(Roots);
        WriteFile(Root / "sys/block/sda/size", "1\n");
        WriteFile(Root / "sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
        WriteFile(Root / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
        WriteFile(Root / "sys/class/powercap/intel-rapl:0/name", "package-0\n");
        WriteFile(Root / "sys/class/powercap/intel-rapl:0/max_energy_range_uj", "262143328850\n");
        return true;
    }();
    (void)bRoots;

    static const char* const kFiles[] = {"proc/stat",     "proc/meminfo",  "proc/loadavg",
                                         "proc/uptime",   "proc/diskstats", "proc/net/dev",
                                         "proc/mounts",   "sys/class/thermal/thermal_zone0/temp",
                                         "sys/class/powercap/intel-rapl:0/energy_uj"};
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    std::size_t Start = 0;
    // For the three bytes 'a', 0x1e, 'b', stat gets "a" and Start becomes 2, then meminfo gets "b"
    // and Start becomes 4. That is past the size of 3, so each later file is written empty; substr
    // would throw there.
    for (const char* File : kFiles) {
        std::size_t End = Input.find('\x1e', Start);
        if (End == std::string::npos)
            End = Input.size();
        WriteFile(Root / File, Start <= Input.size() ? Input.substr(Start, End - Start) : std::string());
        Start = End + 1;
    }

    using namespace system_stats;
    std::vector<CpuTimes> Times;
    if (ReadCpuTimes(Times) && Times.size() >= 1) {
        // Measured from a default-constructed CpuTimes, so one reading is enough. The negated
        // range test also aborts on NaN, which a plain "below 0 or above 100" would let through.
        const double Percent = CpuUsagePercent(CpuTimes{}, Times[0]);
        if (!(Percent >= 0.0 && Percent <= 100.0))
            std::abort();
    }
    // These results are not checked; the calls only have to return.
    SystemMemoryStats Memory;
    ReadMemory(Memory);
    double L1 = 0, L5 = 0, L15 = 0;
    ReadLoadAverage(L1, L5, L15);
    ReadUptimeSeconds();
    ReadDiskTotals();
    ReadNetTotals();
    if (ReadFilesystems().size() > 6)
        std::abort();
    const double Celsius = ReadCpuTemperatureC();
    if (Celsius != -1.0 && !(Celsius >= -20.0 && Celsius <= 150.0))
        std::abort();
    ReadCpuFrequencyMHz();

    // Reader and clock outlive the call: samples are taken at 2.0, 3.0 and so on, so time always
    // advances between inputs.
    static tarvik::cpu_power::RaplReader Reader;
    static double Now = 1.0;
    Now += 1.0;
    double Watts = 0.0;
    // Watts counts only when Sample returns true; false is an accepted outcome.
    if (Reader.Sample(Now, Watts) && !(std::isfinite(Watts) && Watts >= 0.0))
        std::abort();
    return 0;
}
