// Clock and power-limit control of the NVIDIA monitor against the stand-in library, which
// logs every set and reset call it receives.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_nvml/fake_nvml_scenario.h"
#include "monitor/nvml_gpu_monitor.h"

namespace {

using tarvik_test::FakeNvml;
using tarvik_test::FakeNvmlOneDevice;
using R = GpuClockOperationResult;

// Memory clocks 10501, 5001 and 405; 2100 twice and a 0 at 10501; nothing usable at 405.
std::string WithClocks()
{
    // The 405 memory clock gets no graphics_clocks line, so it can form no pair. The repeated 2100
    // and the 0 are there to be filtered out by the monitor.
    return FakeNvmlOneDevice() +
           "dev0.mem_clocks 10501 5001 405\n"
           "dev0.graphics_clocks.10501 2520 2100 2100 0 1500\n"
           "dev0.graphics_clocks.5001 1500\n";
}

// The control calls the library received, without init and shutdown.
std::vector<std::string> Calls(const FakeNvml& Fake)
{
    std::vector<std::string> Lines;
    std::string Log = Fake.Log();
    std::size_t Start = 0;
    // Works with or without a final newline. For "ab\ncd", Start goes 0, 3, 6: the second search
    // finds nothing, End becomes the size 5, and Start = 6 ends the loop.
    while (Start < Log.size()) {
        std::size_t End = Log.find('\n', Start);
        if (End == std::string::npos)
            End = Log.size();
        const std::string Line = Log.substr(Start, End - Start);
        // rfind with position 0 matches only at the start of the line, so this drops lines
        // beginning with "nvml" and keeps names such as SetGpuLockedClocks.
        if (Line.rfind("nvml", 0) != 0)
            Lines.push_back(Line);
        Start = End + 1;
    }
    return Lines;
}

} // namespace

// Separates "no device", where the call returns false, from "device without clock control", where
// it returns true with CanControl false, no pairs and a status giving the reason.
TEST(nvml_control, ClockCapabilities)
{
    struct Case
    {
        const char* What;
        std::string Variant;
        std::string Scenario;
        bool bResult;
        bool bCanControl;
        std::vector<GpuClockPair> Pairs;
        std::string Status;
    };
    // Pairs are written graphics clock first, then memory clock. In the first row the five values
    // at 10501 shrink to 1500, 2100 and 2520; with the single 1500 at 5001 that makes four pairs,
    // expected in ascending order.
    const Case Cases[] = {
        {"duplicates and zeros", "full", WithClocks(), true, true,
         {{1500, 5001}, {1500, 10501}, {2100, 10501}, {2520, 10501}}, "NVML active: 1 NVIDIA GPU(s)."},
        {"no reset functions", "bare", WithClocks(), true, false, {},
         "NVML locked-clock control is not supported by this driver."},
        {"5000 memory clocks", "full", WithClocks() + "dev0.mem_clocks.count 5000\n", true, false, {},
         "NVML did not expose supported memory clocks."},
        {"memory clock count refused", "full", WithClocks() + "dev0.mem_clocks.result 3\n", true, false, {},
         "NVML did not expose supported memory clocks."},
        {"no pairs at all", "full", FakeNvmlOneDevice() + "dev0.mem_clocks 405\n", true, false, {},
         "NVML returned no supported locked-clock pairs."},
        {"no device", "full", "count 0\n", false, false, {}, "No NVIDIA GPU found."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake(C.Variant);
        Fake.Write(C.Scenario);
        NvmlGpuMonitor Monitor;
        GpuClockCapabilities Caps;
        // A leftover text shows that the call overwrites the status in each row, including the one
        // where it returns false.
        Caps.Status = "stale";
        EXPECT_EQ(Monitor.GetClockCapabilities(&Caps), C.bResult);
        EXPECT_EQ(Caps.CanControl, C.bCanControl);
        EXPECT_EQ(Caps.SupportedPairs, C.Pairs);
        EXPECT_EQ(Caps.Status, C.Status);
        // Name, UUID and current clocks are filled in even when control is impossible. A clock
        // that cannot be read is -1, as with the bare library.
        if (C.bResult) {
            EXPECT_EQ(Caps.DeviceName, "NVIDIA GeForce RTX Fake");
            // The bare library has no UUID query.
            EXPECT_EQ(Caps.DeviceUuid, C.Variant == "bare" ? "" : "GPU-8a1f0c2e-1111-2222-3333-444455556666");
            EXPECT_EQ(Caps.CurrentGraphicsClockMHz, C.Variant == "bare" ? -1 : 2520);
            EXPECT_EQ(Caps.CurrentMemoryClockMHz, C.Variant == "bare" ? -1 : 10501);
        }
        EXPECT_FALSE(Monitor.GetClockCapabilities(nullptr));
    }
}

TEST(nvml_control, CaptureClockState)
{
    FakeNvml Fake;
    Fake.Write(WithClocks());
    NvmlGpuMonitor Monitor;
    GpuClockState State;
    ASSERT_TRUE(Monitor.CaptureClockState(&State));
    EXPECT_TRUE(State.Valid);
    EXPECT_EQ(State.GraphicsClockMHz, 2520);
    EXPECT_EQ(State.MemoryClockMHz, 10501);

    // Rewrites the scenario under a living monitor, which must notice the change on its next call.
    // The current clocks are still in the scenario, but without a usable memory clock list the
    // capture fails.
    Fake.Write(WithClocks() + "dev0.mem_clocks.count 5000\n");
    EXPECT_FALSE(Monitor.CaptureClockState(&State));
    // The same State held 2520 and 10501 a moment ago. A failed capture must clear it, so that a
    // caller cannot restore from old values.
    EXPECT_FALSE(State.Valid);
    EXPECT_EQ(State.GraphicsClockMHz, -1);
}

// Pins the order of a lock: the pair is checked against the offered ones, then the graphics clock
// is locked, then the memory clock. If the memory lock fails, both are reset so that no
// half-applied lock remains; if the graphics lock fails, nothing further is called.
TEST(nvml_control, SetLockedClock)
{
    struct Case
    {
        const char* What;
        std::string Variant;
        std::string Extra;
        GpuClockPair Pair;
        R Result;
        std::string Error;
        std::vector<std::string> Calls;
    };
    // An empty call list means the request was turned down before reaching the library. {2100,
    // 5001} is such a case: both clocks exist, but 5001 is offered only with 1500. The rows also
    // fix how library results map: 3 to Unsupported, 4 to NoPermission, 999 to Error.
    const Case Cases[] = {
        {"supported pair", "full", "", {2100, 10501}, R::Success, "untouched",
         {"SetGpuLockedClocks 0 2100 2100 -> 0", "SetMemoryLockedClocks 0 10501 10501 -> 0"}},
        {"pair not offered", "full", "", {2100, 5001}, R::Unsupported,
         "Requested clock pair is not supported by NVML.", {}},
        {"zero graphics clock never offered", "full", "", {0, 10501}, R::Unsupported,
         "Requested clock pair is not supported by NVML.", {}},
        {"no reset functions", "bare", "", {2100, 10501}, R::Unsupported,
         "Requested clock pair is not supported by NVML.", {}},
        {"memory lock refused", "full", "dev0.set_mem_locked.result 4\n", {2100, 10501}, R::NoPermission,
         "NVML denied memory locked-clock control for this user.",
         {"SetGpuLockedClocks 0 2100 2100 -> 0", "SetMemoryLockedClocks 0 10501 10501 -> 4",
          "ResetGpuLockedClocks 0 -> 0", "ResetMemoryLockedClocks 0 -> 0"}},
        {"graphics lock unsupported", "full", "dev0.set_gpu_locked.result 3\n", {2520, 10501}, R::Unsupported,
         "The NVIDIA driver does not support GPU locked-clock control.", {"SetGpuLockedClocks 0 2520 2520 -> 3"}},
        {"graphics lock fails otherwise", "full", "dev0.set_gpu_locked.result 999\n", {2520, 10501}, R::Error,
         "NVML GPU locked-clock control failed.", {"SetGpuLockedClocks 0 2520 2520 -> 999"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake(C.Variant);
        Fake.Write(WithClocks() + C.Extra);
        NvmlGpuMonitor Monitor;
        // On success the error string must not be written, not even cleared, so the success row
        // expects this marker back.
        std::string Error = "untouched";
        EXPECT_EQ(Monitor.SetLockedClock(C.Pair, &Error), C.Result);
        EXPECT_EQ(Error, C.Error);
        EXPECT_EQ(Calls(Fake), C.Calls);
        // A null error string is allowed.
        Fake.ClearLog();
        // Goes through the overload that takes a device index. With index 0 it must give the same
        // result as the one above.
        EXPECT_EQ(Monitor.SetLockedClock(0, C.Pair, nullptr), C.Result);
    }

    FakeNvml Fake;
    Fake.Write("count 0\n");
    NvmlGpuMonitor Monitor;
    std::string Error;
    // A missing device is an Error, not Unsupported, which is kept for a pair or driver that
    // cannot do what was asked.
    EXPECT_EQ(Monitor.SetLockedClock({2100, 10501}, &Error), R::Error);
    EXPECT_EQ(Error, "No NVIDIA GPU found.");
}

// Restoring resets the memory clock first and then the graphics clock, the reverse of locking. The
// second reset is tried even when the first fails, so one refusal does not leave the other lock in
// place.
TEST(nvml_control, RestoreDefaultClocks)
{
    struct Case
    {
        const char* What;
        std::string Variant;
        std::string Extra;
        R Result;
        std::string Error;
        std::vector<std::string> Calls;
    };
    // With two failures the memory one decides both result and text: memory result 5 and graphics
    // result 4 give Error, not NoPermission. The bare library is turned down without a call.
    const Case Cases[] = {
        {"both reset", "full", "", R::Success, "untouched",
         {"ResetMemoryLockedClocks 0 -> 0", "ResetGpuLockedClocks 0 -> 0"}},
        {"memory reset unsupported", "full", "dev0.reset_mem_locked.result 3\n", R::Unsupported,
         "The NVIDIA driver does not support memory locked-clock reset.",
         {"ResetMemoryLockedClocks 0 -> 3", "ResetGpuLockedClocks 0 -> 0"}},
        {"graphics reset refused", "full", "dev0.reset_gpu_locked.result 4\n", R::NoPermission,
         "NVML denied GPU locked-clock reset for this user.",
         {"ResetMemoryLockedClocks 0 -> 0", "ResetGpuLockedClocks 0 -> 4"}},
        {"both fail: the memory one is told", "full",
         "dev0.reset_mem_locked.result 5\ndev0.reset_gpu_locked.result 4\n", R::Error,
         "NVML memory locked-clock reset failed.",
         {"ResetMemoryLockedClocks 0 -> 5", "ResetGpuLockedClocks 0 -> 4"}},
        {"no reset functions", "bare", "", R::Unsupported, "NVML locked-clock reset is unavailable.", {}},
        {"no device", "full", "count 0\n", R::Error, "No NVIDIA GPU found.", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake(C.Variant);
        Fake.Write(WithClocks() + C.Extra);
        NvmlGpuMonitor Monitor;
        std::string Error = "untouched";
        EXPECT_EQ(Monitor.RestoreDefaultClocks(&Error), C.Result);
        EXPECT_EQ(Error, C.Error);
        EXPECT_EQ(Calls(Fake), C.Calls);
    }
}

TEST(nvml_control, RestoreClockStateResetsDeviceZeroWhateverTheState)
{
    FakeNvml Fake;
    // The second device is there so that a reset reaching it would show up in the log as an extra
    // call.
    Fake.Write(WithClocks() + "count 2\ndev1.name Second\n");
    NvmlGpuMonitor Monitor;
    // One state is default-constructed, the other is marked valid with 1500 and 5001. Both must
    // lead to the same two resets: the captured clocks are not locked again, control goes back to
    // the driver.
    for (const GpuClockState& State : {GpuClockState{}, GpuClockState{true, 1500, 5001}}) {
        Fake.ClearLog();
        std::string Error = "untouched";
        EXPECT_EQ(Monitor.RestoreClockState(State, &Error), R::Success);
        EXPECT_EQ(Error, "untouched");
        const std::vector<std::string> Expected = {"ResetMemoryLockedClocks 0 -> 0", "ResetGpuLockedClocks 0 -> 0"};
        EXPECT_EQ(Calls(Fake), Expected);
    }
}

// Checks how separate readings combine into one capability state. A reading that fails leaves its
// own figure at -1 and does not disturb the others, so a caller can still show what is known.
TEST(nvml_control, PowerCapabilities)
{
    struct Case
    {
        const char* What;
        std::string Variant;
        std::string Extra;
        bool bResult;
        GpuCapabilityState State;
        double Current, Default, Minimum, Maximum;
        std::string Status;
    };
    const std::string Supported = "Power-limit control supported; authorization may be required to apply.";
    const std::string Unavailable = "Power-limit constraints are temporarily unavailable.";
    const std::string NotSupported = "Power-limit control is not supported by this GPU.";
    // The scenario gives limits in milliwatts and the monitor reports watts, so 300000 becomes
    // 300. The current limit is the enforced one, 450, or the configured 400 if that cannot be
    // read. Result 3 for the current limit or the constraints means Unsupported, while 999 or an
    // unusable range means Unavailable. A missing default alone does not prevent Supported.
    const Case Cases[] = {
        {"supported", "full", "", true, GpuCapabilityState::Supported, 450, 450, 150, 600, Supported},
        {"configured limit when the enforced one fails", "full", "dev0.enforced_limit.result 999\n", true,
         GpuCapabilityState::Supported, 400, 450, 150, 600, Supported},
        {"0 W minimum", "full", "dev0.limit_constraints 0 600000\n", true, GpuCapabilityState::Unavailable, 450,
         450, 0, 600, Unavailable},
        {"maximum below minimum", "full", "dev0.limit_constraints 300000 200000\n", true,
         GpuCapabilityState::Unavailable, 450, 450, 300, 200, Unavailable},
        {"current limit unsupported", "full",
         "dev0.enforced_limit.result 3\ndev0.pm_limit.result 3\n", true, GpuCapabilityState::Unsupported, -1,
         450, 150, 600, NotSupported},
        {"current limit fails", "full", "dev0.enforced_limit.result 999\ndev0.pm_limit.result 999\n", true,
         GpuCapabilityState::Unavailable, -1, 450, 150, 600, Unavailable},
        {"constraints unsupported", "full", "dev0.limit_constraints.result 3\n", true,
         GpuCapabilityState::Unsupported, 450, 450, -1, -1, NotSupported},
        {"constraints fail", "full", "dev0.limit_constraints.result 999\n", true, GpuCapabilityState::Unavailable,
         450, 450, -1, -1, Unavailable},
        {"unreadable default", "full", "dev0.default_limit.result 3\n", true, GpuCapabilityState::Supported, 450,
         -1, 150, 600, Supported},
        {"driver without the functions", "bare", "", true, GpuCapabilityState::DriverLimitation, -1, -1, -1, -1,
         "Power-limit control is not exposed by this NVIDIA driver."},
        {"no device", "full", "count 0\n", false, GpuCapabilityState::Unavailable, -1, -1, -1, -1,
         "No NVIDIA GPU found."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake(C.Variant);
        Fake.Write(FakeNvmlOneDevice() + C.Extra);
        NvmlGpuMonitor Monitor;
        GpuPowerCapabilities Caps;
        EXPECT_EQ(Monitor.GetPowerCapabilities(0, &Caps), C.bResult);
        EXPECT_EQ(Caps.State, C.State);
        EXPECT_DOUBLE_EQ(Caps.CurrentWatts, C.Current);
        EXPECT_DOUBLE_EQ(Caps.DefaultWatts, C.Default);
        EXPECT_DOUBLE_EQ(Caps.MinimumWatts, C.Minimum);
        EXPECT_DOUBLE_EQ(Caps.MaximumWatts, C.Maximum);
        EXPECT_EQ(Caps.Status, C.Status);
        // The UUID is expected only when a device was found and the library can be asked for it;
        // otherwise the field stays empty.
        const bool bHasUuid = C.bResult && C.Variant != "bare";
        EXPECT_EQ(Caps.DeviceUuid, bHasUuid ? "GPU-8a1f0c2e-1111-2222-3333-444455556666" : "");
    }

    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    GpuPowerCapabilities Caps;
    // One device exists, so index 5 is out of range. The requested index is still reported back,
    // and the text differs from the one for a machine with no NVIDIA GPU.
    EXPECT_FALSE(Monitor.GetPowerCapabilities(5, &Caps));
    EXPECT_EQ(Caps.DeviceIndex, 5u);
    EXPECT_EQ(Caps.Status, "NVIDIA GPU is unavailable.");
    EXPECT_FALSE(Monitor.GetPowerCapabilities(0, nullptr));
}

TEST(nvml_control, SetPowerLimit)
{
    // NaN compares false with any number, so a plain "below minimum or above maximum" test would
    // let it through. Its row requires it to be refused like the infinities.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    const std::string OutOfRange = "Requested power limit is outside the driver-supported range.";
    struct Case
    {
        const char* What;
        std::string Extra;
        double Watts;
        R Result;
        std::string Error;
        std::vector<std::string> Calls;
    };
    // Watts are rounded to the nearest milliwatt: 200.0625 W is 200062.5 mW and becomes 200063,
    // while 200.03125 W is 200031.25 mW and becomes 200031. These fractions are exact in binary,
    // so the rounding itself is tested. The range is 150 to 600 W, and 149.999 and 600.001 miss it
    // by one milliwatt. In the last row 300 W lies between 0 and 600, but the constraints count as
    // unavailable, so no call is made.
    const Case Cases[] = {
        {"whole watts", "", 250.0, R::Success, "untouched", {"SetPowerManagementLimit 0 250000 -> 0"}},
        {"half a milliwatt rounds up", "", 200.0625, R::Success, "untouched",
         {"SetPowerManagementLimit 0 200063 -> 0"}},
        {"a quarter rounds down", "", 200.03125, R::Success, "untouched",
         {"SetPowerManagementLimit 0 200031 -> 0"}},
        {"three quarters round up", "", 200.09375, R::Success, "untouched",
         {"SetPowerManagementLimit 0 200094 -> 0"}},
        {"range ends included", "", 600.0, R::Success, "untouched", {"SetPowerManagementLimit 0 600000 -> 0"}},
        {"NaN", "", NaN, R::Unsupported, OutOfRange, {}},
        {"infinity", "", Inf, R::Unsupported, OutOfRange, {}},
        {"minus infinity", "", -Inf, R::Unsupported, OutOfRange, {}},
        {"below the minimum", "", 149.999, R::Unsupported, OutOfRange, {}},
        {"above the maximum", "", 600.001, R::Unsupported, OutOfRange, {}},
        {"refused", "dev0.set_power_limit.result 4\n", 300.0, R::NoPermission,
         "NVML denied power-limit control for this user.", {"SetPowerManagementLimit 0 300000 -> 4"}},
        {"0 W minimum", "dev0.limit_constraints 0 600000\n", 300.0, R::Unsupported,
         "Power-limit constraints are temporarily unavailable.", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + C.Extra);
        NvmlGpuMonitor Monitor;
        std::string Error = "untouched";
        EXPECT_EQ(Monitor.SetPowerLimit(0, C.Watts, &Error), C.Result);
        EXPECT_EQ(Error, C.Error);
        // The logged value shows the rounded milliwatts that reached the library; an empty list
        // shows that a refused value never got there.
        EXPECT_EQ(Calls(Fake), C.Calls);
    }

    FakeNvml Fake;
    Fake.Write(FakeNvmlOneDevice());
    NvmlGpuMonitor Monitor;
    std::string Error;
    // The only device has index 0. An index past the end is an Error with its own text, unlike a
    // value out of range, which is Unsupported.
    EXPECT_EQ(Monitor.SetPowerLimit(1, 300.0, &Error), R::Error);
    EXPECT_EQ(Error, "NVIDIA GPU is unavailable.");
}

TEST(nvml_control, RestoreDefaultPowerLimit)
{
    struct Case
    {
        const char* What;
        std::string Extra;
        R Result;
        std::string Error;
        std::vector<std::string> Calls;
    };
    // The default of 450 W is sent as an ordinary limit of 450000 mW and has to pass the same
    // range check, so 700 W is refused with the same text as in SetPowerLimit. A default that is
    // unreadable or 0 is refused without a call, and the error then carries the capability status
    // text.
    const Case Cases[] = {
        {"default applied", "", R::Success, "untouched", {"SetPowerManagementLimit 0 450000 -> 0"}},
        {"unreadable default", "dev0.default_limit.result 3\n", R::Unsupported,
         "Power-limit control supported; authorization may be required to apply.", {}},
        {"default of 0 W", "dev0.default_limit 0\n", R::Unsupported,
         "Power-limit control supported; authorization may be required to apply.", {}},
        {"default outside the range", "dev0.default_limit 700000\n", R::Unsupported,
         "Requested power limit is outside the driver-supported range.", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeNvml Fake;
        Fake.Write(FakeNvmlOneDevice() + C.Extra);
        NvmlGpuMonitor Monitor;
        std::string Error = "untouched";
        EXPECT_EQ(Monitor.RestoreDefaultPowerLimit(0, &Error), C.Result);
        EXPECT_EQ(Error, C.Error);
        EXPECT_EQ(Calls(Fake), C.Calls);
    }
}
