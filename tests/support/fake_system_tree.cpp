#include "fake_system_tree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "services/system_roots.h"

namespace fs = std::filesystem;

namespace tarvik_test {

FakeSystemTree::FakeSystemTree() : Previous(CurrentSystemRoots())
{
    SystemRoots Roots;
    Roots.Proc = Proc();
    Roots.Sys = Sys();
    Roots.Run = Folder / "run";
    Roots.Dev = Folder / "dev";
    Roots.Debug = Debug();
    for (const std::string& Directory : {Roots.Proc, Roots.Sys, Roots.Run, Roots.Dev, Roots.Debug})
        fs::create_directories(Directory);
    SetSystemRoots(Roots);
}

FakeSystemTree::~FakeSystemTree()
{
    SetSystemRoots(Previous);
}

void FakeSystemTree::Write(const std::string& Path, const std::string& Content) const
{
    fs::create_directories(fs::path(Path).parent_path());
    const std::string Temporary = Path + ".new";
    {
        std::ofstream File(Temporary, std::ios::binary | std::ios::trunc);
        File << Content;
        if (!File)
            throw std::runtime_error("cannot write " + Temporary);
    }
    // The block above has closed the stream, so the content is flushed before the file takes its
    // real name.
    fs::rename(Temporary, Path);
}

void FakeSystemTree::Link(const std::string& Path, const std::string& Target) const
{
    fs::create_directories(fs::path(Path).parent_path());
    std::error_code Ignored;
    // create_symlink fails on a name that exists, so an old link goes first. Target is not checked
    // and may dangle.
    fs::remove(Path, Ignored);
    fs::create_symlink(Target, Path);
}

void FakeSystemTree::MakeDirectory(const std::string& Path) const
{
    fs::create_directories(Path);
}

void FakeSystemTree::Remove(const std::string& Path) const
{
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
}

void FakeSystemTree::OpenToEveryone(const std::string& Except) const
{
    const auto Open = [&](const fs::path& Path, bool bDirectory) {
        if (!Except.empty() && Path == fs::path(Except))
            return;
        fs::permissions(Path, bDirectory ? fs::perms(0755) : fs::perms(0644));
    };
    Open(Root(), true);
    for (auto It = fs::recursive_directory_iterator(Root()); It != fs::recursive_directory_iterator(); ++It) {
        // Setting permissions follows links and would throw on one that dangles, such as
        // AddAmdCard's driver link when its target was not created.
        if (It->is_symlink())
            continue;
        if (!Except.empty() && It->path() == fs::path(Except)) {
            // Except keeps its mode, and so does everything below it. Paths are compared as
            // written, so Except has to be spelled as the walk from Root() spells it.
            if (It->is_directory())
                It.disable_recursion_pending();
            continue;
        }
        Open(It->path(), It->is_directory());
    }
}

std::string FakeSystemTree::AmdHwmon(int Number) const
{
    return Sys("class/drm/card" + std::to_string(Number) + "/device/hwmon/hwmon5");
}

std::string FakeSystemTree::AddAmdCard(const AmdCard& Card) const
{
    const std::string N = std::to_string(Card.Number);
    const std::string Drm = Sys("class/drm");
    const std::string Device = Drm + "/card" + N + "/device";
    Write(Device + "/vendor", Card.Vendor);
    // Four steps up from the device folder is the Sys root, so this names bus/pci/drivers under
    // it.
    Link(Device + "/driver", "../../../../bus/pci/drivers/" + Card.Driver);
    Write(Device + "/uevent", "DRIVER=" + Card.Driver + "\nPCI_CLASS=30000\nPCI_ID=1002:744C\n");
    if (!Card.ProductName.empty())
        Write(Device + "/product_name", Card.ProductName);
    Write(Device + "/device", "0x744c\n");
    Write(Device + "/gpu_busy_percent", "37\n");
    Write(Device + "/mem_busy_percent", "12\n");
    Write(Device + "/mem_info_vram_used", "2147483648\n");
    Write(Device + "/mem_info_vram_total", "25753026560\n");
    Write(Device + "/pp_dpm_sclk", "0: 500Mhz\n1: 1800Mhz *\n2: 2500Mhz\n");
    Write(Device + "/pp_dpm_mclk", "0: 96Mhz\n1: 1249Mhz *\n");
    MakeDirectory(Drm + "/card" + N + "-DP-1");
    // Card 0 gets renderD128 and card 1 renderD129. Like the connector folder above, it is left
    // empty, with no device folder inside.
    MakeDirectory(Drm + "/renderD" + std::to_string(128 + Card.Number));
    if (Card.bHwmon) {
        // A sensor folder that is not the card's: a reader that skips the name check could report
        // 38 degrees instead of 52.
        Write(Device + "/hwmon/hwmon3/name", "nvme\n");
        Write(Device + "/hwmon/hwmon3/temp1_input", "38000\n");
        const std::string H = AmdHwmon(Card.Number);
        Write(H + "/name", "amdgpu\n");
        Write(H + "/temp1_input", "52000\n");
        Write(H + "/power1_average", "145000000\n");
        Write(H + "/power1_cap", "300000000\n");
        Write(H + "/power1_cap_max", "339000000\n");
        Write(H + "/pwm1", "128\n");
        // In hertz, so 2100 MHz. It differs from the starred 1800 in pp_dpm_sclk, which shows
        // where a reading came from.
        Write(H + "/freq1_input", "2100000000\n");
        Write(H + "/freq2_input", "1249000000\n");
    }
    if (Card.bVmInfo)
        Write(Debug("dri/" + N + "/amdgpu_vm_info"),
              "pid 1234 command Xorg:\n\tvram usage: 12 MiB\n\tVRAM 4096 KiB\n");
    return Device;
}

std::string FakeSystemTree::AddThermalZone(int Zone, const std::string& Type, const std::string& Temperature) const
{
    const std::string Directory = Sys("class/thermal/thermal_zone" + std::to_string(Zone));
    Write(Directory + "/type", Type + "\n");
    Write(Directory + "/temp", Temperature + "\n");
    return Directory;
}

std::string FakeSystemTree::AddCpu(int Cpu, const std::string& CurrentKHz) const
{
    const std::string Directory = Sys("devices/system/cpu/cpu" + std::to_string(Cpu));
    MakeDirectory(Directory);
    // Without a frequency the CPU folder exists but gets no cpufreq folder.
    if (!CurrentKHz.empty())
        Write(Directory + "/cpufreq/scaling_cur_freq", CurrentKHz + "\n");
    return Directory;
}

std::string FakeSystemTree::AddBlockDevice(const std::string& Name) const
{
    const std::string Directory = Sys("block/" + Name);
    // Counted in 512-byte sectors, so 512000000 bytes.
    Write(Directory + "/size", "1000000\n");
    return Directory;
}

std::string FakeSystemTree::AddPowercapDomain(const std::string& Relative, const std::string& Name,
                                              std::uint64_t EnergyUj, std::uint64_t RangeUj) const
{
    // A second call with the same Relative overwrites the counter. With RangeUj 1000, going from
    // 900 to 100 looks like a wrap after 200.
    const std::string Directory = Sys(Relative);
    Write(Directory + "/name", Name + "\n");
    Write(Directory + "/energy_uj", std::to_string(EnergyUj) + "\n");
    Write(Directory + "/max_energy_range_uj", std::to_string(RangeUj) + "\n");
    return Directory;
}

} // namespace tarvik_test
