# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_rend_batch_bench tarvik_shell tarvik_test_support)
set(TARVIK_BENCH_LIBS_asset_scan_bench tarvik_assets tarvik_glb_builder)
set(TARVIK_BENCH_LIBS_glb_import_bench tarvik_mesh tarvik_glb_builder TinyGLTF::TinyGLTF)
set(TARVIK_BENCH_LIBS_lod_simplify_bench tarvik_assets tarvik_mesh meshoptimizer::meshoptimizer)
