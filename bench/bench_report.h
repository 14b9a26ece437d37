#pragma once
// Shared by the benchmarks that compare against a peer library in one run: keeps the median
// real time of every benchmark (run with Repetitions and ReportAggregatesOnly) for the
// "ratio ..." lines printed after the run.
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
