// One sampling pass of the NVIDIA monitor against the stand-in library (no machine here has
// the driver): about twenty symbol look-ups and calls per device plus the two process
// queries. The counter "per_device" is the pass time divided by the device count.
#include <benchmark/benchmark.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "monitor/nvml_gpu_monitor.h"

namespace {

void BM_NvmlSamplingPass(benchmark::State& State)
{
    const int Devices = static_cast<int>(State.range(0));
    tarvik_test::FakeNvml Fake;
    std::string Scenario = tarvik_test::FakeNvmlOneDevice() + "count " + std::to_string(Devices) + "\n";
    for (int Index = 1; Index < Devices; ++Index)
        Scenario += "dev" + std::to_string(Index) + ".name Device " + std::to_string(Index) + "\n";
    Scenario += "dev0.compute_procs 1001:104857600 1002:209715200\ndev0.graphics_procs 1001:314572800\n";
    Fake.Write(Scenario);
    NvmlGpuMonitor Monitor;
    GpuTelemetrySample Probe;
    if (!Monitor.ReadCurrentSample(&Probe)) {
        State.SkipWithError("the stand-in library did not initialise");
        return;
    }
    for (auto _ : State)
        Monitor.RunSamplingPassForTesting();
    // Seconds per device and pass.
    State.counters["per_device"] = benchmark::Counter(static_cast<double>(State.iterations()) * Devices,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NvmlSamplingPass)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
