// The main of the benchmarks that define none: the shared command line (bench_args.h), then
// every registered benchmark.
#include "bench_args.h"

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
