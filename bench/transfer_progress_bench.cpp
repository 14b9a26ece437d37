// What a transfer's bookkeeping costs: the worker's per-buffer AddBytesDone (alone and from
// several streams at once), the interface's per-frame snapshot, and planning many entries.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "commander/divazaduvudops_plan.h"
#include "commander/divazaduvudtransfer.h"

namespace {

// All threads of a run call AddBytesDone on one shared job, so the four-thread case measures
// contention on its bookkeeping as well as the call itself.
void BM_AddBytesDone(benchmark::State& State)
{
    // Static, so that the threads see the same pointer. Only thread 0 fills it, and the others
    // must not touch it before the loop, whose start the library holds until every thread has
    // arrived. Each run gets a new job.
    static std::unique_ptr<DIVazaduvudTransferJob> Job;
    if (State.thread_index() == 0)
        Job = std::make_unique<DIVazaduvudTransferJob>(false, 1, "Commander");
    for (auto _ : State)
        Job->AddBytesDone(64 * 1024);
    State.SetItemsProcessed(State.iterations());
}
// Wall time is used because CPU time summed over four threads would hide time spent waiting.
BENCHMARK(BM_AddBytesDone)->Threads(1)->Threads(4)->UseRealTime();

void BM_MakeUiSnapshot(benchmark::State& State)
{
    DIVazaduvudTransferJob Job(false, 12, "Commander");
    Job.SetTotals(12, 10 << 20);
    Job.SetStage(DIVazaduvudTransferStage::Copying, "Copying items");
    // The path has 148 characters, past the inline buffer of the usual std::string.
    Job.SetCurrentPath("/home/user/Music/" + std::string(120, 'x') + "/track.flac", 4 << 20);
    Job.AddBytesDone(1 << 20);
    for (auto _ : State)
        benchmark::DoNotOptimize(Job.MakeUiSnapshot());
}
BENCHMARK(BM_MakeUiSnapshot);

void BM_BuildTransferPlan(benchmark::State& State)
{
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* Base = std::getenv("TMPDIR");
    const std::string Dir = std::string(Base && *Base ? Base : "/tmp") + "/tarvik-bench-plan-" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir + "/target");
    std::vector<DIVazaduvudOperationEntry> Entries;
    // The source files are never created; only the empty target directory exists.
    for (int Index = 0; Index < State.range(0); ++Index) {
        const std::string Name = std::string("file").append(std::to_string(Index));
        Entries.push_back({Name, Dir + "/" + Name, false});
    }
    DIVazaduvudTransferPlan Plan;
    std::string Error;
    for (auto _ : State)
        benchmark::DoNotOptimize(DIVazaduvudBuildTransferPlan(Entries, Dir + "/target", Dir, false,
                                                              DIVazaduvudTransferConflictPolicy::Ask, Plan, Error));
    State.SetItemsProcessed(State.iterations() * State.range(0));
    std::filesystem::remove_all(Dir);
}
BENCHMARK(BM_BuildTransferPlan)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
