# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_rend_batch_bench tarvik_shell tarvik_test_support)
set(TARVIK_BENCH_LIBS_immediate_batch_bench tarvik_gfx tarvik_test_support)
