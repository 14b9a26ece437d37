#pragma once
// Shared by the benchmarks that compare two ways in one run: reporters that keep the times
// the "ratio ..." lines printed after the run are made of.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Medians of repeated runs, and the best of those that add a "min" statistic (BestOfRuns).
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs) {
            if (R.run_type != Run::RT_Aggregate)
                continue;
            if (R.aggregate_name == "median")
                Medians[R.run_name.function_name] = R.GetAdjustedRealTime();
            else if (R.aggregate_name == "min")
                Bests[R.run_name.function_name] = R.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    // The "min" statistic of a benchmark's repetitions.
    static double BestOfRuns(const std::vector<double>& Values)
    {
        return Values.empty() ? 0.0 : *std::min_element(Values.begin(), Values.end());
    }

    std::map<std::string, double> Medians;
    std::map<std::string, double> Bests;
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
