#include "build_paths.h"
#include "fake_nvml/fake_nvml_scenario.h"

#include <filesystem>
#include <stdexcept>

#include "monitor/nvml_gpu_monitor.h"
#include "services/json_file_utils.h"

namespace tarvik_test {

std::string FakeNvmlDirectory(const std::string& Variant)
{
    return std::string(tarvik_test::BuildPath("fake_nvml_dir")) + "/" + Variant;
}

std::string FakeNvmlLibrary(const std::string& Variant)
{
    return FakeNvmlDirectory(Variant) + "/libnvidia-ml.so.1";
}

namespace {
// The library path the live stand-ins set, so that one made over another puts it back.
std::string gInstalledNvmlLibrary;
} // namespace

// PreviousLibrary copies the global here, before the body overwrites it. Scenario relies on Folder
// being declared ahead of it in the class.
FakeNvml::FakeNvml(const std::string& Variant)
    : Scenario(Folder / "scenario.txt"), PreviousLibrary(gInstalledNvmlLibrary)
{
    Environment = std::make_unique<ScopedEnv>("FAKE_NVML_SCENARIO", Scenario);
    gInstalledNvmlLibrary = FakeNvmlLibrary(Variant);
    SetNvmlLibraryPathForTesting(gInstalledNvmlLibrary);
}

FakeNvml::~FakeNvml()
{
    gInstalledNvmlLibrary = PreviousLibrary;
    SetNvmlLibraryPathForTesting(PreviousLibrary);
}

void FakeNvml::Write(const std::string& Text)
{
    // Each call replaces the whole scenario, so Text has to hold every setting and not just the
    // changed ones.
    const std::string Full = "log " + LogPath() + "\n" + Text;
    if (!tarvik_io::WriteFileAtomically(Scenario, Full.data(), Full.size()))
        throw std::runtime_error("cannot write the NVML scenario");
}

std::string FakeNvml::Log() const
{
    std::error_code Ignored;
    // A log that does not exist yet gives an empty string, the same as an empty one.
    return std::filesystem::exists(LogPath(), Ignored) ? ReadFile(LogPath()) : std::string();
}

void FakeNvml::ClearLog()
{
    std::error_code Ignored;
    std::filesystem::remove(LogPath(), Ignored);
}

std::string FakeNvmlOneDevice()
{
    // The sizes agree: 20000000000 plus 5769803776 is the first dev0.mem figure, and 200000000
    // plus 68435456 the first dev0.bar1 figure.
    return "driver 550.54.14\n"
           "count 1\n"
           "dev0.name NVIDIA GeForce RTX Fake\n"
           "dev0.uuid GPU-8a1f0c2e-1111-2222-3333-444455556666\n"
           "dev0.vbios 95.02.18.80.5F\n"
           "dev0.pci_bus_id 00000000:01:00.0\n"
           "dev0.pci_bus_id_legacy 0000:01:00.0\n"
           "dev0.arch 8\n"
           "dev0.mem 25769803776 20000000000 5769803776\n"
           "dev0.bar1 268435456 200000000 68435456\n"
           "dev0.temp 61\n"
           "dev0.util 42 17\n"
           "dev0.power_usage 500\n"
           "dev0.enforced_limit 450000\n"
           "dev0.pm_limit 400000\n"
           "dev0.default_limit 450000\n"
           "dev0.limit_constraints 150000 600000\n"
           "dev0.fan 35\n"
           "dev0.clock.0 2520\n"
           "dev0.clock.1 2505\n"
           "dev0.clock.2 10501\n"
           "dev0.clock.3 1950\n"
           "dev0.pstate 2\n"
           "dev0.encoder 5\n"
           "dev0.decoder 7\n"
           "dev0.pcie_gen 4\n"
           "dev0.pcie_width 16\n"
           "dev0.pcie_rx 2048\n"
           "dev0.pcie_tx 1024\n"
           "dev0.throttle 0x4\n";
}

} // namespace tarvik_test
