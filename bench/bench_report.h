#pragma once
// Shared by the benchmarks that compare two ways in one run: reporters that keep the times
// the "ratio ..." lines printed after the run are made of.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
                Medians[R.run_name.function_name] = R.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }

    std::map<std::string, double> Medians;
};

// Real and CPU seconds per iteration of every plain run (not aggregates), by benchmark name.
class PerIterationReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs) {
            if (R.run_type != Run::RT_Iteration || R.iterations <= 0 || R.error_occurred)
                continue;
            RealSeconds[R.benchmark_name()] = R.real_accumulated_time / double(R.iterations);
            CpuSeconds[R.benchmark_name()] = R.cpu_accumulated_time / double(R.iterations);
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    // Top over Bottom from one of the maps; false when either is missing or Bottom is 0.
    static bool Ratio(const std::map<std::string, double>& Seconds, const std::string& Top,
                      const std::string& Bottom, double& Out)
    {
        const auto T = Seconds.find(Top), B = Seconds.find(Bottom);
        if (T == Seconds.end() || B == Seconds.end() || B->second <= 0)
            return false;
        Out = T->second / B->second;
        return true;
    }

    std::map<std::string, double> RealSeconds;
    std::map<std::string, double> CpuSeconds;
};
