/*
 * Turns the cumulative energy counters of the CPU packages into one power figure, summed over all
 * packages. Sample looks for the domains when it knows none, reads each counter and compares it
 * with the previous round, so the first successful round only sets a baseline and a later one can
 * give watts. The vectors share one index per domain and are resized together. A failed read drops
 * domains and baseline through Forget, so a figure never covers only some of the packages.
 */
#include "monitor/cpu_power_rapl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "monitor/kernel_text.h"
#include "services/system_roots.h"

namespace fs = std::filesystem;

namespace tarvik::cpu_power {

namespace {

constexpr double kRediscoverySeconds = 5.0;

// Looks at the whole path, so a domain below a directory such as "intel-rapl-mmio:0" matches as
// well.
bool IsMmioDomain(const std::string& Path)
{
    return Path.find("mmio") != std::string::npos;
}

// One unsigned decimal number filling the first line, which must not be empty.
std::optional<std::uint64_t> ReadUnsignedFile(const std::string& Path)
{
    const std::optional<std::string> Text = kernel_text::ReadFirstLine(Path);
    if (!Text)
        return std::nullopt;
    return kernel_text::ParseWhole<std::uint64_t>(*Text);
}

} // namespace

void RaplReader::Reset()
{
    // Forget already lifts the wait between searches; Reset also clears the time of the last one.
    Forget();
    LastDiscoveryAttemptSeconds = 0.0;
}

void RaplReader::Forget()
{
    Domains.clear();
    PreviousEnergyMicrojoules.clear();
    EnergyRangesMicrojoules.clear();
    HavePreviousEnergy.clear();
    PreviousTimestampSeconds = 0.0;
    // Without this, the next Sample could be held back by the wait meant for searches that found
    // nothing.
    DiscoveryAttempted = false;
}

std::vector<std::string> RaplReader::DiscoverPackageDomains() const
{
    const std::string Sys = CurrentSystemRoots().Sys;
    // The same package can turn up under both roots and would be counted twice without this map.
    // Its order is that of text, so "package-10" comes before "package-2".
    std::map<std::string, std::string> ByName; // lower-cased package name to directory
    for (const std::string& Root : {Sys + "/devices/virtual/powercap", Sys + "/class/powercap"}) {
        std::error_code Error;
        if (!fs::exists(Root, Error))
            continue;
        fs::recursive_directory_iterator It(Root, fs::directory_options::skip_permission_denied, Error);
        for (; !Error && It != fs::recursive_directory_iterator(); It.increment(Error)) {
            std::error_code Ignored;
            if (!It->is_directory(Ignored)) // follows a link to decide, never walks into one
                continue;
            const std::string Path = It->path().string();
            std::string Name = kernel_text::ReadFirstLine(Path + "/name").value_or("");
            std::transform(Name.begin(), Name.end(), Name.begin(),
                           [](unsigned char Char) { return static_cast<char>(std::tolower(Char)); });
            // Parts of a package such as "core" fail the prefix test, since their energy is
            // already in the package's counter. A package whose counter cannot be read is left out
            // too.
            if (Name.rfind("package-", 0) != 0 || !ReadUnsignedFile(Path + "/energy_uj"))
                continue;
            const std::optional<std::uint64_t> Range = ReadUnsignedFile(Path + "/max_energy_range_uj");
            // Without a range above zero a wrapped counter could not be worked out later.
            if (!Range || *Range == 0)
                continue;
            // The first directory found for a name stays, unless it is an mmio one and the new one
            // is not.
            const auto Known = ByName.find(Name);
            if (Known == ByName.end())
                ByName.emplace(Name, Path);
            else if (IsMmioDomain(Known->second) && !IsMmioDomain(Path))
                Known->second = Path;
        }
    }
    std::vector<std::string> Result;
    for (const auto& [Name, Path] : ByName)
        Result.push_back(Path);
    return Result;
}

bool RaplReader::Sample(double NowSeconds, double& OutWatts)
{
    if (Domains.empty()) {
        // After an empty search at 100 s, a call at 104.9 s returns at once and one at 105 s
        // searches again.
        if (DiscoveryAttempted && NowSeconds - LastDiscoveryAttemptSeconds < kRediscoverySeconds)
            return false;
        DiscoveryAttempted = true;
        LastDiscoveryAttemptSeconds = NowSeconds;
        Domains = DiscoverPackageDomains();
        PreviousEnergyMicrojoules.assign(Domains.size(), 0);
        EnergyRangesMicrojoules.assign(Domains.size(), 0);
        HavePreviousEnergy.assign(Domains.size(), false);
        PreviousTimestampSeconds = 0.0;
        if (Domains.empty())
            return false;
    }

    // Readings are gathered here first, so the stored baseline changes only when each domain was
    // read.
    std::vector<std::uint64_t> Energy(Domains.size());
    std::vector<std::uint64_t> Ranges(Domains.size());
    for (std::size_t Index = 0; Index < Domains.size(); ++Index) {
        const std::optional<std::uint64_t> Now = ReadUnsignedFile(Domains[Index] + "/energy_uj");
        const std::optional<std::uint64_t> Range = ReadUnsignedFile(Domains[Index] + "/max_energy_range_uj");
        if (!Now || !Range || *Range == 0) {
            Forget();
            return false;
        }
        Energy[Index] = *Now;
        Ranges[Index] = *Range;
    }

    const double Elapsed = NowSeconds - PreviousTimestampSeconds;
    const bool bAllPrevious = std::all_of(HavePreviousEnergy.begin(), HavePreviousEnergy.end(), [](bool b) { return b; });
    bool bComputed = false;
    double SumMicrojoules = 0.0;
    // Needs an earlier reading of each domain and a clock that moved forward; a timestamp of 0
    // means no reading yet.
    if (PreviousTimestampSeconds > 0.0 && bAllPrevious && Elapsed > 0.0 && std::isfinite(Elapsed)) {
        bComputed = true;
        for (std::size_t Index = 0; Index < Domains.size() && bComputed; ++Index) {
            const std::uint64_t Previous = PreviousEnergyMicrojoules[Index];
            // A lower value than before means a wrap: with a range of 1000, going from 900 to 50
            // adds 100 + 50 = 150 microjoules.
            if (Energy[Index] >= Previous) {
                SumMicrojoules += static_cast<double>(Energy[Index] - Previous);
            } else if (Previous < Ranges[Index]) {
                // The counter wrapped at its range.
                SumMicrojoules += static_cast<double>(Ranges[Index] - Previous) + static_cast<double>(Energy[Index]);
            } else {
                bComputed = false; // a reading at or beyond the range cannot have wrapped
            }
        }
    }

    // Stored even when no figure came out, so the next call measures from this reading.
    PreviousEnergyMicrojoules = Energy;
    EnergyRangesMicrojoules = Ranges;
    HavePreviousEnergy.assign(Domains.size(), true);
    PreviousTimestampSeconds = NowSeconds;
    if (!bComputed)
        return false;
    // Microjoules per second, scaled to watts: 30000000 over 2 s gives 15 W.
    const double Watts = SumMicrojoules / Elapsed / 1000000.0;
    if (!std::isfinite(Watts))
        return false;
    // The earlier returns leave the caller's value untouched.
    OutWatts = Watts;
    return Watts >= 0.0;
}

} // namespace tarvik::cpu_power
