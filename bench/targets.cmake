# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_lod_simplify_bench tarvik_assets tarvik_mesh meshoptimizer::meshoptimizer)
