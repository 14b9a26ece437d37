#pragma once
// Drives the stand-in NVIDIA library from a test: a scenario file in a temporary folder,
// named by FAKE_NVML_SCENARIO, and the monitor's library path pointed at one variant
// ("full", "plain" or "bare"). Restores both on destruction (a stand-in made while another
// is live puts that one's back).

#include <memory>
#include <string>

#include "temp_dir.h"

namespace tarvik_test {

// Folder holding the variant's "libnvidia-ml.so.1" (for LD_LIBRARY_PATH).
std::string FakeNvmlDirectory(const std::string& Variant);
std::string FakeNvmlLibrary(const std::string& Variant);

class FakeNvml
{
public:
    explicit FakeNvml(const std::string& Variant = "full");
    ~FakeNvml();
    FakeNvml(const FakeNvml&) = delete;
    FakeNvml& operator=(const FakeNvml&) = delete;

    // Replaces the scenario (by rename, so the library never reads half a file); a "log"
    // line naming LogPath() is added.
    void Write(const std::string& Scenario);
    // What the library logged: init, shutdown and every control call, one per line.
    std::string Log() const;
    void ClearLog();
    const std::string& ScenarioPath() const { return Scenario; }
    std::string LogPath() const { return Folder / "calls.log"; }

private:
    TempDir Folder{"fake-nvml"};
    std::string Scenario;
    std::string PreviousLibrary;
    std::unique_ptr<ScopedEnv> Environment;
};

// One healthy device, dev0, with every figure set (a starting point for scenarios).
std::string FakeNvmlOneDevice();

} // namespace tarvik_test
