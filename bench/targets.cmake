# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_rend_batch_bench tarvik_shell tarvik_test_support)
set(TARVIK_BENCH_LIBS_immediate_batch_bench tarvik_gfx tarvik_test_support)
set(TARVIK_BENCH_LIBS_text_bench tarvik_text tarvik_test_support)
set_source_files_properties(text_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARVIK_BUILD_ASSETS_DIR=\"${TARVIK_BUILD_ASSETS_DIR}\"")
