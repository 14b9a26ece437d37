#pragma once
// The AMD monitor's file readers and parsers, reachable from its tests and fuzz target. They
// keep no state, open their file afresh on every call and never throw for a missing,
// unreadable, malformed or oversized file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/amd_gpu_monitor.h"

namespace amd_gpu {

// The first line, trailing white space removed (present and empty for an empty file);
// absent when the file cannot be opened. Lines longer than 64 KiB are cut there.
std::optional<std::string> ReadTextFile(const std::string& Path);
// A decimal number from the first character on (an optional minus sign for the signed type,
// no white space, no plus sign); what follows the digits is ignored; absent when there is no
// digit or the value does not fit.
template <typename T>
std::optional<T> ReadNumberFile(const std::string& Path);
extern template std::optional<std::int32_t> ReadNumberFile<std::int32_t>(const std::string&);
extern template std::optional<std::uint64_t> ReadNumberFile<std::uint64_t>(const std::string&);

bool PathExists(const std::string& Path);
bool IsAmdGpuDevice(const std::string& DeviceDirectory);
std::optional<std::string> FindHwmonPath(const std::string& DeviceDirectory);
std::string DebugfsVmInfoPathForCard(const std::string& EntryName);
std::string BuildDeviceName(const std::string& CardPath, const std::string& DevicePath);
// The clock of the level marked with an asterisk in a DPM table (pp_dpm_sclk, pp_dpm_mclk).
std::optional<std::int32_t> ReadDpmClockMHz(const std::string& Path);

GpuTelemetrySample ReadAmdSample(const AmdGpuMonitor::DevicePaths& Device);
// Per-process VRAM from a card's amdgpu_vm_info; sums saturate at the largest 64-bit value.
std::vector<GpuProcessMemory> ReadAmdProcessMemory(const std::string& VmInfoPath);
std::optional<std::int32_t> ExtractPidFromLine(const std::string& Line);
// The largest VRAM figure after the first "vram" of a line, in bytes; a figure of 2^64 bytes
// or more is passed over.
std::optional<std::uint64_t> ExtractVramBytesFromLine(const std::string& Line);
double UnitMultiplier(const std::string& Unit);
std::string LowerCopy(const std::string& Text);

} // namespace amd_gpu
